#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"

#include "analysis/framework/impStandard.h"
#include "analysis/quantification/quant/intBaseQuantCalculators.h"
#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "foundation/base/strings/QblStrings.h"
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

// ---- TRQScGroupData

namespace {
bool IsReferenceType(TRQSampleType t) { return t >= rtReferenceUnknown && t <= rtReferenceNegative; }
bool IsTargetType(TRQSampleType t) { return t <= rtTargetNegative; }
bool Meets(const TRQSampleTypeSet& types, std::initializer_list<TRQSampleType> some) {
    for (TRQSampleType t : some)
        if (types.Contains(t)) return true;
    return false;
}
// The positions of a subset's samples in list order.
std::vector<std::int32_t> PositionsOf(ISampleList* samples) {
    std::vector<std::int32_t> positions;
    const std::int32_t count = Rtl::As<IEMList>(Intf<ISampleList>(samples))->GetCount();
    for (std::int32_t i = 0; i < count; ++i)
        if (Intf<IEMSample> sample = samples->GetSampleItems(i)) positions.push_back(sample->GetPosition());
    return positions;
}
Intf<IIntegerList> NewIntegerList() {
    Intf<IIntegerList> list(static_cast<IIntegerList*>(Rtl::New<TIntegerList>()));
    list->SetSorted(false);
    Rtl::As<IQblDataList>(list)->SetDuplicates(Rtl::dupAccept);
    return list;
}
} // namespace

void TRQScGroupData::Constructed() {
    FGroupType = gtNone;
    TRQGroupData::Constructed();
    FChannelRatio = Rtl::As<IChannelRatio>(intDUDuvModelSvc::ExpModel()->CreateObject("ChannelRatio", AsEMRoot(), ""));
}

Intf<IRQSCSampleList> TRQScGroupData::GetSamples() {
    Intf<IRQSampleList> list = GetSampleList();
    return list ? Rtl::Supports<IRQSCSampleList>(list) : nullptr;
}

Intf<IRQScStandard> TRQScGroupData::GetStandard() {
    Intf<IRQStandard> standard = GetRQStandard();
    return standard ? Rtl::Supports<IRQScStandard>(standard) : nullptr;
}

std::int32_t TRQScGroupData::NumeratorIndex() { return FChannelRatio ? FChannelRatio->GetNumeratorIndex() : -1; }

Intf<IRQSampleData> TRQScGroupData::SampleDataAt(std::int32_t sampleNo) {
    Intf<IRQExp> exp = GetSampleExperiment();
    if (!exp || sampleNo < 0 || sampleNo >= exp->GetSampleDataCount()) return nullptr;
    return exp->GetSampleData(sampleNo);
}

Intf<IRQSampleList> TRQScGroupData::CreateSampleList() {
    return Rtl::As<IRQSampleList>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantSampleList", AsEMRoot(), ""));
}

Intf<IRQStandard> TRQScGroupData::CreateStandard() {
    return Rtl::As<IRQStandard>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantStandard", AsEMRoot(), ""));
}

Intf<IRQSample> TRQScGroupData::CreateSample(IRQSampleData* sampleData) {
    const std::int32_t channel = NumeratorIndex();
    TRQSampleTypeSet types;
    types.Include(sampleData->GetSampleType(channel));
    Intf<IRQSCSample> sample =
        Rtl::As<IRQSCSample>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantSample", AsEMRoot(), ""));
    sample->Initialize(sampleData, types, sampleData->GetConcentration(channel));
    return Rtl::As<IRQSample>(sample);
}

void TRQScGroupData::SetGroupType(TGroupDataType value) {
    FGroupType = value;
    Intf<IRQScStandard> standard = GetStandard();
    if (!standard) return;
    if (value == gtReference)
        standard->SetSampleType(rtReferenceStandard);
    else if (value == gtTarget)
        standard->SetSampleType(rtTargetStandard);
}

bool TRQScGroupData::UseSampleType(TRQSampleType type) {
    switch (FGroupType) {
    case gtReference: return IsReferenceType(type);
    case gtTarget: return IsTargetType(type);
    default: return false;
    }
}

TRQSampleType TRQScGroupData::GetSampleType(const TRQSampleTypeSet& types) {
    TRQSampleType target = RelQuantModel::rtInvalid, reference = RelQuantModel::rtInvalid;
    SplitSampleTypes(types, target, reference);
    if (FGroupType == gtReference && target == RelQuantModel::rtInvalid) return reference;
    if (FGroupType == gtTarget && reference == RelQuantModel::rtInvalid) return target;
    return RelQuantModel::rtInvalid;
}

bool TRQScGroupData::IsSampleStandard(IRQSample* sample) {
    if (!sample || !Rtl::Supports<IRQSCSample>(Intf<IRQSample>(sample))) return false;
    if (FGroupType == gtReference) return IsOnly(sample->GetSampleType(), rtReferenceStandard);
    if (FGroupType == gtTarget) return IsOnly(sample->GetSampleType(), rtTargetStandard);
    return false;
}

bool TRQScGroupData::SampleAffectsPolicy(IRQSample* sample) {
    if (FGroupType == gtReference)
        return Meets(sample->GetSampleType(), {rtReferenceUnknown, rtReferenceCalibrator, rtReferenceStandard});
    if (FGroupType == gtTarget)
        return Meets(sample->GetSampleType(), {rtTargetUnknown, rtTargetCalibrator, rtTargetStandard});
    return true;
}

bool TRQScGroupData::IsValidNegative(IRQSample* sample) {
    Intf<IRQSCSample> sc = sample ? Rtl::Supports<IRQSCSample>(Intf<IRQSample>(sample)) : nullptr;
    return sc && sc->GetCall() == pdcNegative && !sample->GetHasError();
}

bool TRQScGroupData::IsValidCalibrator(IRQSample* sample, TSampleStatus& status) {
    status = ssValid;
    Intf<IRQSCSample> sc = sample ? Rtl::Supports<IRQSCSample>(Intf<IRQSample>(sample)) : nullptr;
    if (!sc) return true;
    Intf<IRQSampleData> data = SampleDataAt(sample->GetSampleNo());
    const std::int32_t channel = NumeratorIndex();
    if (sc->GetCall() != pdcPositive || sample->GetHasError()) {
        status = ssCalibratorInvalid;
    } else if (data && data->GetCPRangeHigh(channel) >= 1) {
        const double cp = sc->GetCP();
        if (static_cast<double>(data->GetCPRangeLow(channel)) > cp || static_cast<double>(data->GetCPRangeHigh(channel)) < cp)
            status = ssCalibratorOutOfRange;
    }
    return status == ssValid;
}

bool TRQScGroupData::CalibratorInRange(std::int32_t sampleNo) {
    Intf<IRQSampleData> data = SampleDataAt(sampleNo);
    if (!data) return true;
    const std::int32_t channel = NumeratorIndex();
    const double low = data->GetCPRangeLow(channel), high = data->GetCPRangeHigh(channel);
    if (high <= 0) return true;
    Intf<IRQSampleList> group;
    GetSampleList()->GetReplicateGroup(sampleNo, true, group);
    for (std::int32_t i = 0; group && i < group->GetSampleCount(); ++i) {
        Intf<IRQSCSample> member = Rtl::Supports<IRQSCSample>(group->GetSample(i));
        const double cp = member ? member->GetCP() : 0;
        if (cp < low || cp > high) return false;
    }
    return true;
}

bool TRQScGroupData::PositionsValid(IIntegerList* positions, TRQSampleType sampleType, IRQSCGroupData* other) {
    if (!positions) throw Rtl::EAssertionFailed("aPositions cannot be nil when calling TRQScGroup.PositionsValid");
    Intf<IRQExp> exp = GetSampleExperiment();
    if (!exp) return false;
    std::int32_t channel = NumeratorIndex();
    if (other) {
        Intf<IChannelRatio> theirs = other->GetChannelRatio();
        Intf<IChannel> numerator = theirs ? theirs->GetNumerator() : nullptr;
        Intf<IDetectionFormat> format = exp->GetDetectionFormat();
        if (numerator)
            channel = format ? Rtl::As<IChannelList>(format)->ActiveIndexOfFilter(numerator->GetEmissionWL(), numerator->GetExcitationWL()) : -1;
        else
            channel = theirs ? theirs->GetNumeratorIndex() : -1;
    }
    Intf<IIntegerList> held(positions);
    for (std::int32_t i = 0; i < Rtl::As<IQblDataList>(held)->GetCount(); ++i) {
        const std::int32_t position = positions->GetItems(i);
        if (position < 0 || position >= exp->GetSampleDataCount()) return false;
        if (exp->GetSampleData(position)->GetSampleType(channel) != sampleType) return false;
    }
    return true;
}

void TRQScGroupData::GetPairTypes(Intf<IIntegerList>& types) {
    types = NewIntegerList();
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> primary = subset ? subset->GetSampleList() : nullptr;
    if (!primary) return;
    Intf<IRQSampleList> list = GetSampleList();
    for (std::int32_t position : PositionsOf(primary.get())) {
        const std::int32_t at = list ? list->IndexOfPosition(position) : -1;
        if (at < 0) {
            types->AddInteger(0);
            continue;
        }
        Intf<IRQSample> sample = list->GetSample(at);
        if (!Meets(sample->GetSampleType(), {rtTargetUnknown, rtReferenceUnknown}))
            types->AddInteger(3);
        else
            types->AddInteger(sample->GetReplicateOf() == 0 ? 1 : 2);
    }
}

void TRQScGroupData::UpdateSampleList() {
    TRQGroupData::UpdateSampleList();
    const std::int32_t channel = NumeratorIndex();
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    Intf<IRQSampleList> list = GetSampleList();
    if (channel < 0 || !samples || !list) return;
    Intf<IEMList> items = Rtl::As<IEMList>(list);
    items->BeginUpdate();
    items->Clear(false, true);
    for (std::int32_t position : PositionsOf(samples.get())) {
        Intf<IRQSampleData> data = SampleDataAt(position);
        if (data && UseSampleType(data->GetSampleType(channel))) list->AddSample(CreateSample(data.get()).get(), false);
    }
    items->EndUpdate();
}

bool TRQScGroupData::DoUpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                               const Rtl::Variant& channel, TRQSampleProperty property) {
    bool changed = TRQGroupData::DoUpdateSampleInformation(exp, sampleData, position, channel, property);
    const std::int32_t numerator = NumeratorIndex();
    if (channel.AsInteger() != numerator) return changed;
    Intf<IRQSampleList> list = GetSampleList();
    const std::int32_t at = list ? list->IndexOfPosition(position.AsInteger()) : -1;
    if (at >= 0) {
        changed = changed || property != spNone;
        if (property == spConcentration)
            Rtl::As<IRQSCSample>(list->GetSample(at))->SetConcentration(sampleData->GetConcentration(numerator));
    }
    if (property == spSampleType && !changed) {
        const TRQSampleType type = sampleData->GetSampleType(numerator);
        if (FGroupType == gtReference) changed = IsReferenceType(type);
        else if (FGroupType == gtTarget) changed = IsTargetType(type);
    }
    if (changed && property == spSampleType) InvalidateCalculation();
    return changed;
}

void TRQScGroupData::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TRQGroupData::DoModified(target, propertyName, type);
    if (type != mtUpdate) return;
    // The parent rebuilds the sample list on a numerator change already.
    const int which = QblStrings::GetStringIndex(propertyName, {"NumeratorIndex", "DenominatorIndex"}, false);
    if (which < 0) return;
    InvalidateCalculation();
    Intf<IRQStandard> standard = GetRQStandard();
    if (standard && standard->GetStandardType() == rstCurve && standard->GetIsExternalCurve()) standard->ResetCurveAfterChange();
}

TRQGroupData::TSampleSettingsFactory TRQScGroupData::SampleSettingsClass() { return {}; }

void TRQScGroupData::SetupStandardCurve() {
    TRQGroupData::SetupStandardCurve();
    Intf<IRQStandard> standard = GetRQStandard();
    if (!standard) return;
    standard->SetStandardType(rstCurve);
    standard->SetInternal();
    if (Intf<IStdCurve> curve = GetStandard()->GetStdCurve())
        dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(curve)->GetObject())
            ->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(GetSampleList())->GetObject()));
}

void TRQScGroupData::ImportStandard(IStdCurve* curve) {
    BeforeImportStdCurve();
    GetStandard()->ImportStdCurve(curve);
}

void TRQScGroupData::ExtractExternalCurve(Intf<IStdCurve>& curve) {
    curve = nullptr;
    Intf<IRQStandard> standard = GetRQStandard();
    if (!standard || standard->GetStandardType() != rstCurve || standard->GetIsExternalCurve()) return;
    curve = Rtl::As<IStdCurve>(intDUDuvModelSvc::ExpModel()->CreateObject("StdCurve", nullptr, ""));
    Intf<IStdCurve> mine = GetStandard()->GetStdCurve();
    if (!mine || !mine->GetIsValid()) return;
    Rtl::As<IIntfPersistent>(curve)->AssignIntf(Rtl::As<IIntfPersistent>(mine).get());
    Intf<IExternalStandard> external = Rtl::Supports<IExternalStandard>(curve);
    if (!external) return;
    external->SetAnalysisNotes(GetAnalysisNotes());
    external->SetCCID(GetCCID());
    external->SetCCName(GetCCName());
    external->SetCCUsed(GetCCUsed());
    external->SetChemistryTag(GetChemistryTag());
    external->SetDenominator(GetDenominator().get());
    external->SetInstrumentID(GetInstrumentID());
    external->SetLotNo(GetLotNo());
    external->SetNumerator(GetNumerator().get());
    external->SetSourceExpName(GetSourceExpName());
    external->SetSourceExpRunTime(GetSourceExpRunTime());
    external->SetTechnician(GetTechnician());
}

void TRQScGroupData::AfterTemplate(IRQGroupData* aTemplate) {
    TRQGroupData::AfterTemplate(aTemplate);
    Intf<IRQSCGroupData> theirs = aTemplate ? Rtl::Supports<IRQSCGroupData>(Intf<IRQGroupData>(aTemplate)) : nullptr;
    if (!theirs || !FChannelRatio) return;
    Intf<IChannelRatio> ratio = theirs->GetChannelRatio();
    Intf<IDetectionFormat> format = FChannelRatio->GetDetectionFormat();
    auto indexOf = [&](const Intf<IChannel>& c) {
        return format ? Rtl::As<IChannelList>(format)->ActiveIndexOfFilter(c->GetEmissionWL(), c->GetExcitationWL()) : -1;
    };
    Intf<IChannel> denominator = ratio ? ratio->GetDenominator() : nullptr;
    if (denominator) FChannelRatio->SetDenominatorIndex(indexOf(denominator));
    else FChannelRatio->SetDenominator(nullptr);
    Intf<IChannel> numerator = ratio ? ratio->GetNumerator() : nullptr;
    if (numerator) FChannelRatio->SetNumeratorIndex(indexOf(numerator));
    else FChannelRatio->SetNumerator(nullptr);
    if (aTemplate->GetSelectedProgramNumber() != GetSelectedProgramNumber()) SelectProgramNumber(aTemplate->GetSelectedProgramNumber());
}

void TRQScGroupData::BeforeImportExperiment(IRQExp* exp, bool formatChanged) {
    TRQGroupData::BeforeImportExperiment(exp, formatChanged);
    if (!formatChanged || !FChannelRatio) return;
    Intf<IDetectionFormat> format = exp->GetDetectionFormat();
    FChannelRatio->Initialize(format.get(), true, true);
    if (!FChannelRatio->GetNumerator() && format) FChannelRatio->SetNumerator(format->GetDefaultChannel().get());
    if (!FChannelRatio->GetNumerator() && format) FChannelRatio->SetNumerator(Rtl::As<IChannelList>(format)->GetActiveItems(0).get());
}

bool TRQScGroupData::CanApplyTemplateGroupData(IRQGroupData* aTemplate, std::string& whyNot) {
    Intf<IRQSCGroupData> theirs = aTemplate ? Rtl::Supports<IRQSCGroupData>(Intf<IRQGroupData>(aTemplate)) : nullptr;
    if (theirs) {
        Rtl::TStringList reasons;
        const bool compatible = ChannelRatioCompatable(theirs->GetChannelRatio().get(), &reasons);
        whyNot += reasons.Text();
        return compatible;
    }
    Intf<IObjectClass> schemaClass = GetObjectClass();
    whyNot += "Template object does not contain a " + (schemaClass ? schemaClass->GetDescription() : std::string(ClassName()));
    return false;
}

std::string TRQScGroupData::GetCCName() {
    Intf<IColorCompensation> cc = GetCC();
    return cc ? cc->GetSourceName() : std::string();
}
std::string TRQScGroupData::GetChemistryTag() { return GetSampleExperiment() ? GetSampleExperiment()->GetChemistryTag() : ""; }
std::string TRQScGroupData::GetInstrumentID() { return GetSampleExperiment() ? GetSampleExperiment()->GetInstrumentID() : ""; }
std::string TRQScGroupData::GetLotNo() { return GetSampleExperiment() ? GetSampleExperiment()->GetLotNo() : ""; }
std::string TRQScGroupData::GetTechnician() { return GetSampleExperiment() ? GetSampleExperiment()->GetTechnician() : ""; }
std::string TRQScGroupData::GetSourceExpName() { return GetSampleExperiment() ? GetSampleExperiment()->GetName() : ""; }
double TRQScGroupData::GetSourceExpRunTime() {
    return GetSampleExperiment() ? GetSampleExperiment()->GetExperimentRunEndTime() : 0;
}
Intf<IChannel> TRQScGroupData::GetNumerator() { return FChannelRatio ? FChannelRatio->GetNumerator() : nullptr; }
Intf<IChannel> TRQScGroupData::GetDenominator() { return FChannelRatio ? FChannelRatio->GetDenominator() : nullptr; }

void TRQScGroupData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TRQGroupData::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::As<IQblStreamable>(FChannelRatio).get(), this, "RGQgroupDataChannelRatio");
    writer->WriteByte(static_cast<std::uint8_t>(FGroupType), "RQGroupDataGroupType");
}

void TRQScGroupData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQGroupData::LoadFromStream(reader, owner, version);
    if (Intf<IRQExp> exp = GetSampleExperiment()) FChannelRatio->Initialize(exp->GetDetectionFormat().get(), true, false);
    if (version < 4) return;
    reader->ReadObject(Rtl::As<IQblStreamable>(FChannelRatio).get(), this, "RGQgroupDataChannelRatio");
    const std::uint8_t type = reader->ReadByte("RQGroupDataGroupType", static_cast<std::uint8_t>(FGroupType));
    if (type > gtNone) impZDRelQuantAnalysis::BadStoredValue(std::string(ClassName()), "group type", type, gtNone);
    FGroupType = static_cast<TGroupDataType>(type);
}

namespace {
const Rtl::TClassRegistrar RegisterScSample(TRQSCSample::StaticClass());
const Rtl::TClassRegistrar RegisterScSampleList(TRQSCSampleList::StaticClass());
const Rtl::TClassRegistrar RegisterScStandard(TRQScStandard::StaticClass());
const Rtl::TClassRegistrar RegisterScGroupData(TRQScGroupData::StaticClass());
const TModelClassIdsRegistrar ScClassIds({
    {"RelQuantSampleList", "Relative Quantification Sample List", "Other", &TRQSCSampleList::StaticClass()},
    {"RelQuantSample", "RelQuantSample", "Other", &TRQSCSample::StaticClass()},
    {"RelQuantStandard", "Relative Quantification Standard", "Other", &TRQScStandard::StaticClass()},
    {"TRQScGroupData", "Relative Quantification Single Color Group Data", "Other", &TRQScGroupData::StaticClass()},
});
} // namespace

} // namespace RelQuantTransfer
