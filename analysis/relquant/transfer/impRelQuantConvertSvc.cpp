/*
 * Reads the older analysis from the stream into a temporary object and passes it, with the
 * experiment its owner offers, to ConvertRelQuant; the alias at the end registers the service
 * class under a second name.
 */
#include "analysis/relquant/transfer/impRelQuantConvertSvc.h"

#include "analysis/relquant/transfer/impRelQuantConverter.h"
#include "model/intDUDuvModelSvc.h"

namespace RelQuantTransfer {

void TRelQuantConversionService::ConvertOldRelQuant(RelQuantModel::IRelQuantAnalysis* analysis,
                                                    BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                                    std::uint16_t classVersion) {
    Rtl::Intf<BaseStore::IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TEMRelQuantSCAnalysis::StaticClass(), nullptr, "");
    Rtl::Intf<IEMRelQuantSCAnalysis> older = Rtl::As<IEMRelQuantSCAnalysis>(root);
    // Loading comes first because the conversion reads the group, pairings and experiment copy
    // from this object.
    Rtl::As<BaseRuntime::IQblStreamable>(older)->LoadFromStream(reader, owner, classVersion);
    Rtl::Intf<BaseModel::IEMExperiment> experiment = owner ? owner->GetInterface<BaseModel::IEMExperiment>() : nullptr;
    ConvertRelQuant(older.get(), analysis, experiment.get());
}

namespace {
const Rtl::TClassAliasRegistrar ServiceAlias(TRelQuantConversionService::StaticClass(), "KORAL_RelQuantConversion");
} // namespace

} // namespace RelQuantTransfer
