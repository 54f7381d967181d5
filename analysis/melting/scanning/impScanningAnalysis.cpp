#include "analysis/melting/scanning/impScanningAnalysis.h"

#include "analysis/melting/scanning/intScanCalculators.h"
#include "model/intDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"

namespace ScanModel {

using namespace BaseModel;
using namespace BaseRuntime;
using MeltModel::TMeltDetectorCall;
using Rtl::Intf;

namespace {
const char* const AnalysisUnit = "impScanningAnalysis";
} // namespace

bool ValidScanningProgram(IEMRunProgram* program) {
    return program && program->GetAnalysisMode() == "Melting Curves" && program->GetHasAcquisitions();
}

// ---- TScanningSample

void TScanningSample::Constructed() {
    TGroupingSample::Constructed();
    SetDataAccessHandler(nullptr);
    FNormalizedCall = MeltModel::mdcPositive;
}

void TScanningSample::SetDataAccessHandler(TDataAccessEvent handler) {
    std::lock_guard<std::mutex> hold(FCurveLock);
    FDataAccessHandler = std::move(handler);
}

std::vector<double> TScanningSample::Curve(TDataAccessType type, const std::vector<double>& field) {
    TDataAccessEvent handler;
    {
        std::lock_guard<std::mutex> hold(FCurveLock);
        handler = FDataAccessHandler;
    }
    if (handler) handler(type);
    std::lock_guard<std::mutex> hold(FCurveLock);
    return field;
}

void TScanningSample::Assign(Rtl::TPersistent* source) {
    Intf<IScanningData> scanning = source ? source->GetInterface<IScanningData>() : nullptr;
    Intf<AnalysisModel::ISmoothedData> smoothed = source ? source->GetInterface<AnalysisModel::ISmoothedData>() : nullptr;
    Intf<IDifferenceData> difference = source ? source->GetInterface<IDifferenceData>() : nullptr;
    Intf<IScanBaseNormalizeData> normalized = source ? source->GetInterface<IScanBaseNormalizeData>() : nullptr;
    Intf<IScanTmShiftData> shifted = source ? source->GetInterface<IScanTmShiftData>() : nullptr;
    Intf<IScanDetectData> detected = source ? source->GetInterface<IScanDetectData>() : nullptr;
    // Checked before the inherited step, whose own position checks would otherwise answer first.
    auto check = [&](IBaseOutputData* data, const char* kind) {
        Rtl::Assert(data && data->GetPosition() == GetPosition(),
                    std::string(ClassName()) + ".Assign was passed an " + kind + " with a different position",
                    AnalysisUnit);
    };
    Intf<IBaseOutputData> detectedData = detected ? source->GetInterface<IBaseOutputData>() : nullptr;
    if (scanning)
        check(scanning.get(), "IScanningData");
    else if (smoothed)
        check(smoothed.get(), "ISmoothedData");
    else if (difference)
        check(difference.get(), "IDifferenceData");
    else if (normalized)
        check(normalized.get(), "IScanNormalizeData");
    else if (shifted)
        check(shifted.get(), "IScanTmShiftData");
    else if (detected)
        check(detectedData.get(), "IScanDetectData");
    TGroupingSample::Assign(source);
    if (scanning) {
        SetScore(scanning->GetScore());
        return;
    }
    std::lock_guard<std::mutex> hold(FCurveLock);
    if (smoothed) {
        FSmoothCurve = smoothed->GetSmoothedCurve();
        FSmoothTemps = smoothed->GetDiffMeltingTemps();
        FDerivCurve = smoothed->GetDiffMeltingCurve();
        FDerivTemps = smoothed->GetDiffMeltingTemps();
    } else if (difference) {
        FDifferenceCurve = difference->GetDifferenceMeltCurve();
        FDifferenceTemps = difference->GetDifferenceMeltTemps();
    } else if (normalized) {
        FNormalizedCurve = normalized->GetNormalizedMeltCurve();
        FNormalizedTemps = normalized->GetNormalizedMeltTemps();
        if (Intf<IScanAutoNormalizeData> automatic = Rtl::Supports<IScanAutoNormalizeData>(normalized))
            FNormalizedCall = automatic->GetCall();
    } else if (shifted) {
        FShiftedCurve = shifted->GetShiftedMeltCurve();
        FShiftedDCurve = shifted->GetShiftedDCurve();
        FShiftedTemps = shifted->GetShiftedMeltTemps();
    } else if (detected) {
        FSmoothCurve = detected->GetSmoothCurve();
        FSmoothTemps = detected->GetSmoothTemps();
    }
}

void TScanningSample::ClearCalculations() {
    TGroupingSample::ClearCalculations();
    std::lock_guard<std::mutex> hold(FCurveLock);
    FDifferenceCurve.clear();
    FDifferenceTemps.clear();
    FNormalizedCurve.clear();
    FNormalizedTemps.clear();
    FShiftedCurve.clear();
    FShiftedTemps.clear();
}

void TScanningSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TGroupingSample::LoadFromStream(reader, owner, version);
    FNormalizedCall = static_cast<TMeltDetectorCall>(
        reader->ReadEnum(Rtl::TypeInfo<TMeltDetectorCall>(), "MormalizeCall", FNormalizedCall));
}

void TScanningSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TGroupingSample::SaveToStream(writer, owner);
    writer->WriteEnum(Rtl::TypeInfo<TMeltDetectorCall>(), FNormalizedCall, "MormalizeCall");
}

// ---- The standard

void TScanningStandardSample::Assign(Rtl::TPersistent* source) {
    TGroupingStandardSample::Assign(source);
    if (Intf<IScanningSampleData> data = source ? source->GetInterface<IScanningSampleData>() : nullptr) FLinked = data;
}

Intf<IEMRoot> TScanningStandard::CreateStandardSample(const std::string& name) {
    return intDUDuvModelSvc::ExpModel()->CreateObject("ScanningStdSample", AsEMRoot(), name);
}

// ---- Pre-smoothing

bool TScanningSmoothRequestor::ValidProgram(IEMRunProgram* program) {
    if (!ValidScanningProgram(program)) return false;
    Intf<IEMList> segments = Rtl::Supports<IEMList>(program->GetSegments());
    Intf<IEMRunSegmentList> list = program->GetSegments();
    const std::int32_t count = segments ? segments->GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (Intf<IEMRunSegment> segment = list->GetSegments(i); segment && segment->GetIsHighResolution()) return true;
    return false;
}

// ---- The group filter

std::vector<std::int32_t> TScanningAnlsFilterController::GetColors() {
    std::vector<std::int32_t> colors = TGroupingAnlsFilterController::GetColors();
    // The base keeps its colours while the group count stays; so does the colour of "Negative", the last group.
    if (colors.size() != FColorCount) {
        FColorCount = colors.size();
        FNegativeColored = !colors.empty();
    }
    if (FNegativeColored && !colors.empty()) colors.back() = static_cast<std::int32_t>(DefaultColors[9]);
    return colors;
}

std::int32_t TScanningAnlsFilterController::GetSampleColor(std::int32_t index) {
    Intf<GroupingModel::IGroupingSample> s = GroupingSample(index);
    if (!s || s->GetIsIncluded()) return GroupingSampleColor(index, AnalysisModel::clNoColor);
    return TGroupingAnlsFilterController::GetSampleColor(index);
}

// ---- Registration while the package is loaded

namespace {
const Rtl::TClassRegistrar RegisterScanningSample(TScanningSample::StaticClass());
const Rtl::TClassRegistrar RegisterScanningStandardSample(TScanningStandardSample::StaticClass());
const Rtl::TClassRegistrar RegisterScanningStandard(TScanningStandard::StaticClass());
const Rtl::TClassRegistrar RegisterScanningRequestor(TScanningSmoothRequestor::StaticClass());
const Rtl::TClassRegistrar RegisterScanningFilter(TScanningAnlsFilterController::StaticClass());
const BaseModel::TModelClassIdsRegistrar ScanningAnalysisClassIds({
    {"ScanningStdSample", "Scanning Standard Sample", "Other", &TScanningStandardSample::StaticClass()},
    {"ScanningStandard", "Scanning Standard", "Melt Standard", &TScanningStandard::StaticClass()},
    {"ScanningSmoothingRequestor", "ScanningSmoothingRequestor", "Pre-Calc Requestor",
     &TScanningSmoothRequestor::StaticClass()},
});
} // namespace

} // namespace ScanModel
