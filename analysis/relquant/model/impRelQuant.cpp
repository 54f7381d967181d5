#include "analysis/relquant/model/impRelQuant.h"

#include "analysis/relquant/model/impRelQuantSetup.h"

#include "foundation/base/objects/QblDataList.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"
#include "model/uModelClassIds.h"

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::Intf;

namespace RelQuantModel {

namespace {
Intf<IIntegerList> NewIntegerList() { return Intf<IIntegerList>(static_cast<IIntegerList*>(Rtl::New<TIntegerList>())); }

IQblStreamable* Streamable(Rtl::IInterface* x) {
    Intf<IQblStreamable> s = x ? Rtl::Supports<IQblStreamable>(x) : nullptr;
    return s.get(); // held by the caller's reference to x
}

Intf<IExperimentDataSource> DataSourceOf(Rtl::TObject* context) {
    return context ? context->GetInterface<IExperimentDataSource>() : nullptr;
}

Intf<IDetectionFormat> FormatOf(IExperimentDataSource* data) {
    Intf<IBaseRunProgramList> programs = RunProgramsOf(data);
    return programs ? programs->GetDetectionFormat() : nullptr;
}
} // namespace

// ---- TGeneInfo

void TGeneInfo::Constructed() {
    TEMRoot::Constructed();
    FChannelRatio = Rtl::As<IChannelRatio>(intDUDuvModelSvc::ExpModel()->CreateObject("ChannelRatio", AsEMRoot(), ""));
    FSamplePositions = NewIntegerList();
}

bool TGeneInfo::EquivalentTo(IIntfPersistent* other) {
    if (!TEMRoot::EquivalentTo(other)) return false;
    Intf<IGeneInfo> info = other ? Rtl::Supports<IGeneInfo>(other) : nullptr;
    if (!info || info->GetDataType() != FDataType || info->GetTargetName() != FTargetName) return false;
    Intf<IIntegerList> positions = info->GetSamplePositions();
    return positions && FSamplePositions->EquivalentTo(positions.get());
}

void TGeneInfo::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // The channel ratio's channels resolve against the experiment's detection format.
    if (Intf<IExperimentDataSource> data = DataSourceOf(owner))
        if (Intf<IDetectionFormat> format = FormatOf(data.get())) FChannelRatio->Initialize(format.get(), true, false);
    reader->ReadObject(Streamable(FChannelRatio.get()), this, "ChannelRatio");
    FDataType = static_cast<TRelQuantDataType>(reader->ReadEnum(Rtl::TypeInfo<TRelQuantDataType>(), "RQDataType", FDataType));
    reader->ReadObject(Streamable(FSamplePositions.get()), this, "RQSamplePositions");
    FTargetName = reader->ReadString("RQTargetName", FTargetName);
    FExternalData = reader->ReadBoolean("ExternalData", FExternalData);
}

void TGeneInfo::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteObject(Streamable(FChannelRatio.get()), this, "ChannelRatio");
    writer->WriteEnum(Rtl::TypeInfo<TRelQuantDataType>(), FDataType, "RQDataType");
    writer->WriteObject(Streamable(FSamplePositions.get()), this, "RQSamplePositions");
    writer->WriteString(FTargetName, "RQTargetName");
    writer->WriteBoolean(FExternalData, "ExternalData");
}

// ---- TGeneInfoList

Intf<IGeneInfo> TGeneInfoList::GetGeneInfo(std::int32_t index) { return Rtl::Supports<IGeneInfo>(GetItems(index)); }

std::int32_t TGeneInfoList::IndexOfGeneInfo(const std::string& targetName, std::int32_t numeratorIndex,
                                            TRelQuantDataType dataType, bool externalData) {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
        Intf<IGeneInfo> info = GetGeneInfo(i);
        Intf<IChannelRatio> ratio = info ? info->GetChannelRatio() : nullptr;
        if (ratio && info->GetTargetName() == targetName && ratio->GetNumeratorIndex() == numeratorIndex &&
            info->GetDataType() == dataType && info->GetExternalData() == externalData)
            return i;
    }
    return -1;
}

std::int32_t TGeneInfoList::IndexOfGeneInfo(const std::string& targetName, const std::string& numeratorName,
                                            TRelQuantDataType dataType, bool externalData) {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i) {
        Intf<IGeneInfo> info = GetGeneInfo(i);
        Intf<IChannelRatio> ratio = info ? info->GetChannelRatio() : nullptr;
        Intf<IChannel> numerator = ratio ? ratio->GetNumerator() : nullptr;
        if (numerator && info->GetTargetName() == targetName && numerator->GetWaveLengthsDescription() == numeratorName &&
            info->GetDataType() == dataType && info->GetExternalData() == externalData)
            return i;
    }
    return -1;
}

Intf<IGeneInfo> TGeneInfoList::FindGeneInfo(const std::string& targetName, std::int32_t numeratorIndex,
                                            TRelQuantDataType dataType, bool externalData) {
    const std::int32_t index = IndexOfGeneInfo(targetName, numeratorIndex, dataType, externalData);
    return index >= 0 ? GetGeneInfo(index) : nullptr;
}

std::int32_t TGeneInfoList::AddGeneInfo(const std::string& targetName, IDetectionFormat* format,
                                        std::int32_t numeratorIndex, TRelQuantDataType dataType, bool externalData) {
    if (FindGeneInfo(targetName, numeratorIndex, dataType, externalData))
        throw EBaseAnalysis(NelkoFmt, "A Gene Info with Target Name %s, NumeratorIndex %d and DataType %s already exists",
                            {targetName, numeratorIndex, DataTypeMessageText(dataType)}, 7179, NelkoES_Warning,
                            "Cannot add a duplicate GeneInfo.");
    Intf<IEMRoot> item = intDUDuvModelSvc::ExpModel()->CreateObject("GeneInfo", nullptr, "");
    Intf<IGeneInfo> info = Rtl::As<IGeneInfo>(item);
    info->GetChannelRatio()->Initialize(format, true, false);
    info->GetChannelRatio()->SetNumeratorIndex(numeratorIndex);
    info->SetDataType(dataType);
    info->SetTargetName(targetName);
    info->SetExternalData(externalData);
    return Add(item.get(), true);
}

// ---- TUpdateGroupInfo and TRelQuantCalibratorInfo

TUpdateGroupInfo::TUpdateGroupInfo(TRelQuantDataType dataType, std::string targetName, std::int32_t channel)
    : FDataType(dataType), FTargetName(std::move(targetName)), FChannel(channel), FSamplePositions(NewIntegerList()) {}

void TRelQuantCalibratorInfo::Initialize(const std::string& samplePosition, const std::string& sampleName,
                                         const std::string& targetName, std::int32_t cpHigh, std::int32_t cpLow,
                                         std::int32_t channel, bool isExternal) {
    FSamplePosition = samplePosition;
    FSampleName = sampleName;
    FTargetName = targetName;
    FCpHigh = cpHigh;
    FCpLow = cpLow;
    FChannel = channel;
    FIsExternal = isExternal;
}

// ---- TRelQuantExpDataSource

void TRelQuantExpDataSource::Wrap(IExperimentDataSource* source) {
    if (source == FSource.get()) return;
    if (Intf<IExperimentDataSourceImpl> old = FSource ? Rtl::Supports<IExperimentDataSourceImpl>(FSource) : nullptr)
        old->ReleaseDataSource();
    FSource = source;
    if (Intf<IExperimentDataSourceImpl> impl = source ? Rtl::Supports<IExperimentDataSourceImpl>(source) : nullptr)
        impl->UseDataSource();
}

void TRelQuantExpDataSource::BeforeDestruction() {
    Wrap(nullptr);
    TEMRoot::BeforeDestruction();
}

void TRelQuantExpDataSource::Initialize(IExperimentDataSource* source, ISampleSubset* subset) {
    Wrap(source);
    // A subset list of the same class as the source's.
    Intf<IEMList> theirs = source ? source->GetSubsets() : nullptr;
    Intf<IObjectClass> listClass = theirs ? theirs->GetObjectClass() : nullptr;
    Intf<IEMRoot> made = listClass ? intDUDuvModelSvc::ExpModel()->CreateObject(listClass.get(), AsEMRoot(), "")
                                   : intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubsetList", AsEMRoot(), "");
    FSubsets = Rtl::As<IEMList>(made);
    // The default subset over the chosen samples: all of its master list, which is the given subset's samples.
    Intf<ISampleList> master = subset ? subset->GetSampleList() : nullptr;
    if (!master && source) master = Rtl::Supports<ISampleList>(source->GetSamples());
    if (master) Rtl::As<ISampleSubsetList>(FSubsets)->CreateDefaultSubset(master.get(), SubsetName);
}

Intf<IAnlsAndSampleInfo> TRelQuantExpDataSource::GetAnlsAndSampleInfo() {
    return FSource ? FSource->GetAnlsAndSampleInfo() : nullptr;
}
Intf<IBaseRun> TRelQuantExpDataSource::GetRun() { return FSource ? FSource->GetRun() : nullptr; }
Intf<IEMList> TRelQuantExpDataSource::GetSamples() { return FSource ? FSource->GetSamples() : nullptr; }
Intf<IEMList> TRelQuantExpDataSource::GetColorCompensations() {
    return FSource ? FSource->GetColorCompensations() : nullptr;
}
Intf<Rtl::IInterface> TRelQuantExpDataSource::GetSelectorInfo() { return FSource ? FSource->GetSelectorInfo() : nullptr; }
void TRelQuantExpDataSource::AddExtData(IExperimentDataSource* data) {
    if (FSource) FSource->AddExtData(data);
}
Intf<IExperimentDataSource> TRelQuantExpDataSource::FindExtData(const std::string& name, double time) {
    return FSource ? FSource->FindExtData(name, time) : nullptr;
}

bool TRelQuantExpDataSource::GetIsPersistent() { return intExternalData::SourceIsPersistent(FSource.get()); }
double TRelQuantExpDataSource::GetLastModified() { return intExternalData::SourceLastModified(FSource.get()); }
std::string TRelQuantExpDataSource::GetName() { return intExternalData::SourceName(FSource.get()); }
std::string TRelQuantExpDataSource::GetUID() { return intExternalData::SourceUID(FSource.get()); }

Intf<ICalculator> TRelQuantExpDataSource::GetCalculator(const std::string& name) {
    Intf<IExperimentDataSourceInfo> info = FSource ? Rtl::Supports<IExperimentDataSourceInfo>(FSource) : nullptr;
    if (info) return info->GetCalculator(name);
    Intf<ICalculatorMgrAware> aware = FSource ? Rtl::Supports<ICalculatorMgrAware>(FSource) : nullptr;
    Intf<ICalculatorMgr> manager = aware ? aware->GetCalculatorMgr() : nullptr;
    return manager ? manager->GetCalculator(name) : nullptr;
}

Intf<IExpModelExtension> TRelQuantExpDataSource::GetModelExtension() {
    Intf<IEMRoot> root = FSource ? Rtl::Supports<IEMRoot>(FSource) : nullptr;
    return root ? root->GetModelExtension() : TEMRoot::GetModelExtension();
}

Intf<ISampleList> TRelQuantExpDataSource::GetMasterList() {
    Intf<IMasterListSource> source = FSource ? Rtl::Supports<IMasterListSource>(FSource) : nullptr;
    if (source) return source->GetMasterList();
    return FSource ? Rtl::Supports<ISampleList>(FSource->GetSamples()) : nullptr;
}

void TRelQuantExpDataSource::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    if (Intf<IExperimentDataSource> data = DataSourceOf(owner)) Wrap(data.get());
    if (!FSubsets) FSubsets = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubsetList", AsEMRoot(), ""));
    reader->ReadObject(Streamable(FSubsets.get()), this, version < 2 ? "Samples" : "SubsetList");
}

void TRelQuantExpDataSource::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteObject(Streamable(FSubsets.get()), this, "SubsetList");
}

namespace {
const Rtl::TClassRegistrar RegisterGeneInfo(TGeneInfo::StaticClass());
const Rtl::TClassRegistrar RegisterGeneInfoList(TGeneInfoList::StaticClass());
const Rtl::TClassRegistrar RegisterCalibratorInfo(TRelQuantCalibratorInfo::StaticClass());
const Rtl::TClassRegistrar RegisterExpDataSource(TRelQuantExpDataSource::StaticClass());
const TModelClassIdsRegistrar GeneInfoClassIds({
    {"GeneInfo", "Gene Info", "Other", &TGeneInfo::StaticClass()},
    {"GeneInfoList", "Gene Info List", "Other", &TGeneInfoList::StaticClass()},
    {"RelQuantCalibratorInfo", "Rel Quant Calibrator Info", "Other", &TRelQuantCalibratorInfo::StaticClass()},
    {"RelQuantExpDataSource", "Rel Quant Experiment Data Source", "Other", &TRelQuantExpDataSource::StaticClass()},
});
} // namespace

} // namespace RelQuantModel
