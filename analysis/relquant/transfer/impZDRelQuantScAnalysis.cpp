#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"

#include "analysis/framework/impStandard.h"
#include "analysis/quantification/quant/intBaseQuantCalculators.h"
#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "foundation/util/numerics/tcData.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intObjectConversionManager.h"
#include "model/uModelClassIds.h"
#include "platform/core/DebugOutput.h"

#include <cmath>

namespace RelQuantTransfer {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace QuantModel;
using RelQuantModel::rtReferenceCalibrator;
using RelQuantModel::rtReferenceNegative;
using RelQuantModel::rtReferenceStandard;
using RelQuantModel::rtReferenceUnknown;
using RelQuantModel::rtTargetCalibrator;
using RelQuantModel::rtTargetNegative;
using RelQuantModel::rtTargetStandard;
using RelQuantModel::rtTargetUnknown;
using Rtl::Intf;

namespace {

bool IsOnly(const TRQSampleTypeSet& types, TRQSampleType type) { return types.Bits() == (1u << type); }

void RecordSilently(std::uint32_t errorNo, const std::string& text) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, NelkoES_Unknown, text, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + text);
}

} // namespace

// ---- TRQSCSample

const Rtl::TPropertyTable& TRQSCSample::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TRQSCSample>()
            .ReadOnly("Call", [](TRQSCSample& s) { return static_cast<std::int32_t>(s.GetCall()); })
            .ReadOnly("Concentration", [](TRQSCSample& s) { return s.GetConcentration(); })
            .ReadOnly("CP", [](TRQSCSample& s) { return s.GetCP(); })
            .ReadOnly("DisplayCp", [](TRQSCSample& s) { return s.GetDisplayCp(); })
            .ReadOnly("Incomplete", [](TRQSCSample& s) { return s.GetIncomplete(); })
            .Build();
    return table;
}

void TRQSCSample::Constructed() {
    TRQSample::Constructed();
    FCall = pdcNegative;
}

bool TRQSCSample::GetIsCalibrator() {
    return FSampleType.Contains(rtTargetCalibrator) || FSampleType.Contains(rtReferenceCalibrator);
}

bool TRQSCSample::GetIsNegativeControl() {
    return FSampleType.Contains(rtTargetNegative) || FSampleType.Contains(rtReferenceNegative);
}

bool TRQSCSample::GetIsStandard() {
    return IsOnly(FSampleType, rtTargetStandard) || IsOnly(FSampleType, rtReferenceStandard);
}

bool TRQSCSample::GetIsValid() {
    if (FSampleType.Contains(rtTargetStandard) || FSampleType.Contains(rtReferenceStandard))
        return FCall == pdcPositive && FConcentration > 0 && FCrossingPoint > 0 && FCrossingPoint < 1000;
    if (!TRQSample::GetIsValid()) return false;
    if (IsOnly(FSampleType, rtTargetNegative) || IsOnly(FSampleType, rtReferenceNegative)) return FCall == pdcNegative;
    return FCall != pdcNegative;
}

void TRQSCSample::Invalidate(bool announce) {
    FCall = pdcNotCalculated;
    FCrossingPoint = 0;
    TRQSample::Invalidate(announce);
}

double TRQSCSample::GetDisplayCp() {
    if (!FIsIncluded || FCrossingPoint == -1.0) return 0;
    return FCall == pdcUncertain ? -FCrossingPoint : FCrossingPoint;
}

void TRQSCSample::Initialize(IRQSampleData* sampleData, const TRQSampleTypeSet& types, double concentration) {
    TRQSample::Initialize(sampleData, types);
    FConcentration = concentration;
}

void TRQSCSample::SetConcentration(double value) {
    if (value == FConcentration) return;
    FConcentration = value;
    Modified(AsEMRoot(), "Concentration", mtUpdate);
}

void TRQSCSample::SetIncomplete(bool value) {
    if (value == FIncomplete) return;
    FIncomplete = value;
    Modified(AsEMRoot(), "Incomplete", mtUpdate);
}

std::string TRQSCSample::SetupErrorMessage() { return std::string(ClassName()) + " is not setup property"; }

void TRQSCSample::Assign(Rtl::TPersistent* source) {
    TRQSample::Assign(source);
    Intf<ICyclingData> output = source ? source->GetInterface<ICyclingData>() : nullptr;
    if (!output) return;
    if (FIsIncluded && output->GetHasData()) {
        FCall = output->GetCall();
        FCrossingPoint = FCall != pdcNegative ? output->GetCp() : 0;
        FCpState = output->GetCpState();
        FCpUncertain = output->GetCpUncertain();
    } else {
        Invalidate(false);
    }
}

void TRQSCSample::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQSample::AfterLoad(reader, owner, version);
    if (!GetIsValid() && FCrossingPoint > 0) FCrossingPoint = 0;
}

void TRQSCSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQSample::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(TemplateOption)) return;
    FCrossingPoint = reader->ReadDouble("RQSampleCrossingPoint", FCrossingPoint);
    std::uint8_t call = FCall;
    const std::uint8_t current = call;
    reader->Read(&call, 1, "RQSampleCall", &current);
    if (call > pdcNotCalculated)
        throw ERelQuantException(std::string(ClassName()) + ": the stored call " + std::to_string(call) +
                                     " is outside 0 to 3.",
                                 7000, NelkoES_Warning);
    FCall = static_cast<TPCRDetectorCall>(call);
    FConcentration = reader->ReadDouble("RQSampleConcentration", FConcentration);
    FIncomplete = reader->ReadBoolean("Incomplete", FIncomplete);
}

void TRQSCSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TRQSample::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateOption)) return;
    writer->WriteDouble(FCrossingPoint, "RQSampleCrossingPoint");
    const std::uint8_t call = FCall;
    writer->Write(&call, 1, "RQSampleCall");
    writer->WriteDouble(FConcentration, "RQSampleConcentration");
    writer->WriteBoolean(FIncomplete, "Incomplete");
}

void TRQSCSample::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TRQSample::SaveSummary(verbosity, writer);
    writer->WriteDouble(FCrossingPoint, "RQSampleCrossingPoint");
    writer->WriteEnum(Rtl::TypeInfo<TPCRDetectorCall>(), FCall, "RQSampleCall");
    writer->WriteDouble(FConcentration, "RQSampleConcentration");
    writer->WriteBoolean(FIncomplete, "Incomplete");
}

// ---- TRQSCSampleList

Intf<IRQSCSample> TRQSCSampleList::GetSCSample(std::int32_t index) { return Rtl::Supports<IRQSCSample>(GetItems(index)); }

void TRQSCSampleList::GetAllCPs(IIntegerList* positions, Intf<ItcVecFloat>& cps) {
    cps = CotcVecFloat::CreateInstance();
    const std::int32_t count = positions ? positions->GetCount() : 0;
    for (std::int32_t p = 0; p < count; ++p) {
        Intf<IRQSampleList> group;
        GetReplicateGroup(positions->GetItems(p), true, group);
        for (std::int32_t i = 0; i < group->GetSampleCount(); ++i) {
            Intf<IRQSample> sample = group->GetSample(i);
            Intf<IRQSCSample> member = Rtl::Supports<IRQSCSample>(sample);
            if (!member) continue;
            if (member->GetCall() == pdcNegative) {
                // A negative replicate makes the Cps of everything before it meaningless.
                cps->SetSize(0);
                break;
            }
            if (sample->GetIsIncluded()) cps->Append(member->GetCP());
        }
    }
    cps->Sort();
}

double TRQSCSampleList::GetMedianCrossingPoint(IIntegerList* positions) {
    Intf<ItcVecFloat> cps;
    GetAllCPs(positions, cps);
    return FindMedianCrossingPoint(cps.get());
}

TPCRDetectorCall TRQSCSampleList::GetCallFromBasePositions(IIntegerList* positions) {
    if (!positions || positions->GetCount() == 0) return pdcNegative;
    TPCRDetectorCall result = pdcPositive;
    for (std::int32_t p = 0; p < positions->GetCount(); ++p) {
        Intf<IRQSampleList> group;
        GetReplicateGroup(positions->GetItems(p), true, group);
        for (std::int32_t i = 0; i < group->GetSampleCount(); ++i) {
            Intf<IRQSample> sample = group->GetSample(i);
            Intf<IRQSCSample> member = Rtl::Supports<IRQSCSample>(sample);
            if (!member) {
                RecordSilently(7227,
                               "There was a problem getting the call for position " + sample->GetPosAsStr() + ".");
                continue;
            }
            if (member->GetCall() == pdcNegative) return pdcNegative;
            if (member->GetCall() == pdcUncertain) result = pdcUncertain;
        }
    }
    return result;
}

void TRQSCSampleList::GetBaseSamples(TRQSampleType sampleType, Intf<IRQSCSampleList>& list) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantSampleList", nullptr, "");
    Rtl::As<IEMList>(root)->SetOwnsItems(false);
    list = Rtl::As<IRQSCSampleList>(root);
    Intf<IRQSampleList> samples = Rtl::As<IRQSampleList>(root);
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQSample> sample = GetSample(i);
        if (sample && sample->GetReplicateOf() == 0 && IsOnly(sample->GetSampleType(), sampleType))
            samples->AddSample(sample.get(), false);
    }
}

bool TRQSCSampleList::UpdateSample(IRQSampleData* sampleData, TRQSampleType sampleType, double concentration) {
    const std::int32_t index = IndexOfPosition(sampleData->GetPosition());
    if (index < 0) return false;
    Intf<IRQSample> sample = GetSample(index);
    TRQSampleTypeSet types;
    types.Include(sampleType);
    sample->SetSampleType(types);
    Rtl::As<IRQSCSample>(sample)->SetConcentration(concentration);
    sample->Invalidate(true);
    return true;
}

// ---- TRQScStandard

const Rtl::TPropertyTable& TRQScStandard::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TRQScStandard>()
            .Property("SampleType", [](TRQScStandard& s) { return static_cast<std::int32_t>(s.GetSampleType()); },
                      [](TRQScStandard& s, std::int32_t v) {
                          if (v < 0 || v > RelQuantModel::rtInvalid)
                              throw ERelQuantException("SampleType " + std::to_string(v) + " is outside 0 to 8.",
                                                       7000, NelkoES_Warning);
                          s.SetSampleType(static_cast<TRQSampleType>(v));
                      })
            .Build();
    return table;
}

Intf<IStdCurve> TRQScStandard::GetStdCurve() { return FStandardType == rstCurve ? FStdCurve : nullptr; }

bool TRQScStandard::GetIsExternalCurve() { return FStandardType == rstCurve && FStdCurve && FStdCurve->GetIsExternal(); }

bool TRQScStandard::DoIsCurveValid() { return FStdCurve && FStdCurve->GetIsValid(); }

void TRQScStandard::CreateInternalCurve() {
    FStdCurve = Rtl::As<IStdCurve>(intDUDuvModelSvc::ExpModel()->CreateObject("StdCurve", AsEMRoot(), ""));
}

void TRQScStandard::SetInternal() { CreateInternalCurve(); }

void TRQScStandard::ImportStdCurve(IStdCurve* curve) {
    BeforeImportStdCurve();
    FStdCurve = curve;
    if (FStdCurve) FStdCurve->SetCurveType(ctExternal);
    AfterImportStdCurve();
}

void TRQScStandard::AfterSetStandardType() {
    TRQStandard::AfterSetStandardType();
    if (FStandardType == rstCurve && !FStdCurve) CreateInternalCurve();
}

void TRQScStandard::BeforeSetStandardType() {
    if (FStandardType == rstCurve) FStdCurve = nullptr;
}

void TRQScStandard::SetSampleType(TRQSampleType value) {
    if (value == rtTargetUnknown || value == rtTargetCalibrator || value == rtReferenceUnknown ||
        value == rtReferenceCalibrator) {
        Intf<IObjectClass> schemaClass = GetObjectClass();
        throw EBaseAnalysis(NelkoFmt, "%s is an invalid sample type for %s.",
                            {GetTRQSampleTypeName(value), schemaClass ? schemaClass->GetName() : std::string(ClassName())},
                            7150, NelkoES_Warning);
    }
    if (value == FSampleType) return;
    Clear(false, false);
    FSampleType = value;
}

Intf<Rtl::IInterface> TRQScStandard::CalculateCp(double cp) {
    if (!FCalculator) FCalculator = CreateCalculator("StdCurveCpCalc");
    Intf<IStdCurveCpInput> input = Rtl::As<IStdCurveCpInput>(FCalculator->CreateInput());
    input->SetStdCurve(FStdCurve.get());
    input->SetCps({cp});
    return FCalculator->Calculate(input.get());
}

double TRQScStandard::GetConcentration(double cp) {
    switch (FStandardType) {
    case rstEfficiency: return std::pow(10.0, 12 - cp * std::log10(2.0));
    case rstCurve: {
        const std::vector<double> concentrations = Rtl::As<IStdCurveConcOutput>(CalculateCp(cp))->GetConcentration();
        if (concentrations.empty())
            throw EBaseAnalysis("The standard curve gave no concentration.", 7148, NelkoES_Warning);
        return concentrations.front();
    }
    default: throw EBaseAnalysis("Standard Not Setup Correctly.", 7148, NelkoES_Warning);
    }
}

double TRQScStandard::GetEfficiency(double cp) {
    switch (FStandardType) {
    case rstEfficiency: return 2.0;
    case rstCurve: return Rtl::As<IStdCurveConcOutput>(CalculateCp(cp))->GetEfficiency();
    default: throw EBaseAnalysis("Standard Not Setup Correctly.", 7149, NelkoES_Warning);
    }
}

std::string TRQScStandard::ErrorMessage() {
    if (GetCurveType() == rctQuant && FStdCurve) return StdCurveStateToString(FStdCurve->GetState());
    return TRQStandard::ErrorMessage();
}

void TRQScStandard::VerifyCurveAfterCC(bool flag, Rtl::IInterface*) {
    if (FStandardType != rstCurve || !FStdCurve || FStdCurve->GetIsExternal()) return;
    Intf<IExternalStandard> external = Rtl::Supports<IExternalStandard>(FStdCurve);
    if (external && external->GetCCUsed() == flag) ResetCurveAfterChange();
}

void TRQScStandard::Assign(Rtl::TPersistent* source) {
    TRQStandard::Assign(source);
    auto* standard = dynamic_cast<TRQScStandard*>(source);
    if (!standard) return;
    FSampleType = standard->FSampleType;
    if (standard->GetCurveType() == rctQuant) ImportStdCurve(standard->GetStdCurve().get());
}

void TRQScStandard::DoClear(bool notify, bool deep) {
    if (FStdCurve) Rtl::As<IEMRoot>(FStdCurve)->Clear(notify, deep);
    TRQStandard::DoClear(notify, deep);
}

void TRQScStandard::BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQStandard::BeforeLoad(reader, owner, version);
    if (FStandardType == rstCurve) FStdCurve = nullptr;
}

void TRQScStandard::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQStandard::LoadFromStream(reader, owner, version);
    if (FStandardType != rstCurve) return;
    Intf<IQblStreamable> stored = reader->ReadObject(this, "RQStandardStdCurve", nullptr);
    if (!stored) return;
    if (Intf<IStdCurve> curve = Rtl::Supports<IStdCurve>(stored)) {
        FStdCurve = curve;
        return;
    }
    Intf<Rtl::IInterface> converted;
    ConversionManager()->Convert(std::string(stored->GetAsObject()->ClassName()), "StdCurve", stored.get(), converted);
    FStdCurve = Rtl::As<IStdCurve>(converted);
}

void TRQScStandard::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TRQStandard::SaveToStream(writer, owner);
    if (FStandardType == rstCurve && FStdCurve)
        writer->WriteObject(Rtl::As<IQblStreamable>(FStdCurve).get(), this, "RQStandardStdCurve");
}

namespace {
const Rtl::TClassRegistrar RegisterScSample(TRQSCSample::StaticClass());
const Rtl::TClassRegistrar RegisterScSampleList(TRQSCSampleList::StaticClass());
const Rtl::TClassRegistrar RegisterScStandard(TRQScStandard::StaticClass());
const TModelClassIdsRegistrar ScClassIds({
    {"RelQuantSampleList", "Relative Quantification Sample List", "Other", &TRQSCSampleList::StaticClass()},
    {"RelQuantSample", "RelQuantSample", "Other", &TRQSCSample::StaticClass()},
    {"RelQuantStandard", "Relative Quantification Standard", "Other", &TRQScStandard::StaticClass()},
});
} // namespace

} // namespace RelQuantTransfer
