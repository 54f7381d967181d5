/*
 * Runs the analysis that sorts samples into groups by their melting curves. The chain is
 * smoothing, normalisation, temperature shift, and then difference curves or the grouping itself;
 * SetCalcInputs fetches a missing output by running the step before. Outputs are cached in fields
 * guarded by FStateLock and dropped when something they depend on changes, while they are applied
 * to the samples under the data guard. Samples ask for curves through a handler set by the
 * analysis, so reading a curve can start a calculation. Automatic normalisation also finds the
 * temperature windows and the positive or negative calls.
 */
#include "analysis/melting/scanning/impScanningAnalysis.h"

#include "analysis/melting/scanning/intScanCalculators.h"
#include "foundation/base/strings/QblStrings.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ScanModel {

using namespace BaseModel;
using namespace BaseRuntime;
using MeltModel::TMeltDetectorCall;
using Rtl::Intf;

namespace {
const char* const AnalysisUnit = "impScanningAnalysis";
} // namespace

// The mode is compared as exact text, and evaluation stops at the first false, so a null program
// is answered with false.
bool ValidScanningProgram(IEMRunProgram* program) {
    return program && program->GetAnalysisMode() == "Melting Curves" && program->GetHasAcquisitions();
}

// ---- TScanningSample

void TScanningSample::Constructed() {
    TGroupingSample::Constructed();
    SetDataAccessHandler(nullptr);
    // A sample counts as positive until an automatic normalisation or a loaded call says
    // otherwise.
    FNormalizedCall = MeltModel::mdcPositive;
}

void TScanningSample::SetDataAccessHandler(TDataAccessEvent handler) {
    std::lock_guard<std::mutex> hold(FCurveLock);
    FDataAccessHandler = std::move(handler);
}

// Returns a copy of a curve after giving the analysis a chance to calculate it. field refers to a
// member of this sample, so it shows the new data once the handler has come back.
std::vector<double> TScanningSample::Curve(TDataAccessType type, const std::vector<double>& field) {
    TDataAccessEvent handler;
    {
        std::lock_guard<std::mutex> hold(FCurveLock);
        handler = FDataAccessHandler;
    }
    // The handler runs without the lock, because a calculation ends in Assign, which takes
    // FCurveLock, and the same thread must not lock a std::mutex twice. Calling the copy also
    // keeps the function alive if SetDataAccessHandler replaces the member meanwhile.
    if (handler) handler(type);
    std::lock_guard<std::mutex> hold(FCurveLock);
    // The copy is made before hold is released, so an Assign in another thread cannot change the
    // vector halfway.
    return field;
}

// Takes over one kind of result, chosen by the interface the source offers. The kinds are tested
// in the same order for the check and for the copy, and the first match wins; a source of none of
// these kinds goes just to the base class.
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
    // The position is read through IBaseOutputData, which is asked for separately for this kind.
    // If the source lacks it, the null pointer fails the assertion in check.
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
    // The inherited step runs before FCurveLock is taken, so it may call methods of this sample
    // that need the lock.
    TGroupingSample::Assign(source);
    // From the grouping result only the score is taken here; the group is set by the analysis in
    // BeforeUseOutputData.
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
        // Only automatic normalisation brings a call. Plain normalisation leaves the stored one
        // alone, which SetCalls relies on when it runs both in turn.
        if (Intf<IScanAutoNormalizeData> automatic = Rtl::Supports<IScanAutoNormalizeData>(normalized))
            FNormalizedCall = automatic->GetCall();
    } else if (shifted) {
        FShiftedCurve = shifted->GetShiftedMeltCurve();
        FShiftedDCurve = shifted->GetShiftedDCurve();
        FShiftedTemps = shifted->GetShiftedMeltTemps();
    } else if (detected) {
        // Detection data replaces the smoothed curve and its axis and leaves the derivative as it
        // was.
        FSmoothCurve = detected->GetSmoothCurve();
        FSmoothTemps = detected->GetSmoothTemps();
    }
}

// The smoothed curve and FNormalizedCall survive this. DoInvalidateCalculation still reads the
// call afterwards to place the samples in groups.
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
    // The stored name must equal the one in SaveToStream letter for letter. The present call is
    // handed in as the default.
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
    // The link is replaced only by a source that offers IScanningSampleData; another source, or
    // null, leaves the earlier link.
    if (Intf<IScanningSampleData> data = source ? source->GetInterface<IScanningSampleData>() : nullptr) FLinked = data;
}

Intf<IEMRoot> TScanningStandard::CreateStandardSample(const std::string& name) {
    // The class id must match the one registered for TScanningStandardSample at the end of this
    // file.
    return intDUDuvModelSvc::ExpModel()->CreateObject("ScanningStdSample", AsEMRoot(), name);
}

// ---- Pre-smoothing

bool TScanningSmoothRequestor::ValidProgram(IEMRunProgram* program) {
    // Beyond being a melting program, it needs at least one high-resolution segment. The segments
    // object is used through two interfaces, one for the count and one for the items; a missing
    // object gives a count of 0, so list is then not touched.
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
    // Once the number of colours has changed, the last entry is replaced on every call, for
    // example entry 7 of 8. The test for an empty list keeps back() from being called on nothing.
    if (FNegativeColored && !colors.empty()) colors.back() = static_cast<std::int32_t>(DefaultColors[9]);
    return colors;
}

std::int32_t TScanningAnlsFilterController::GetSampleColor(std::int32_t index) {
    Intf<GroupingModel::IGroupingSample> s = GroupingSample(index);
    // A missing sample goes the same way as an included one, with clNoColor as the fallback; for
    // an excluded sample the base class decides.
    if (!s || s->GetIsIncluded()) return GroupingSampleColor(index, AnalysisModel::clNoColor);
    return TGroupingAnlsFilterController::GetSampleColor(index);
}

// ---- TScanningAnalysis

namespace {
// Option that marks a stream as a template. The basis position, which belongs to one set of
// samples, is then left out.
constexpr std::uint32_t TemplateOption = 16;
// Stands for a basis that has not been chosen. GetBasisPosition searches for one as long as the
// field has this value.
constexpr std::int32_t NoBasis = std::numeric_limits<std::int32_t>::max();
// Slack for comparing temperature limits, so that a neighbour placed exactly 0.1 or 1.0 away is
// not pushed again because of rounding.
constexpr double WindowTolerance = 0.0001;

// Holds the read side of the lock for the life of the object, so it is given back on return and on
// an exception alike. The lock object itself is not owned.
struct TScanReadSection {
    explicit TScanReadSection(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartReading(); }
    ~TScanReadSection() { Sync->StopReading(); }
    TRTL_MREWSync* Sync;
};
struct TScanWriteSection {
    explicit TScanWriteSection(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartWriting(); }
    ~TScanWriteSection() { Sync->StopWriting(); }
    TRTL_MREWSync* Sync;
};

// Reports without interrupting the calculation: to the installed error handler, or to the debug
// output when no handler can be had.
void ReportScanError(std::uint32_t errorNo, const std::string& text) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, NelkoES_Warning, text, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + text);
}

// Takes an exception_ptr so that the handler can get at the original exception; the debug text
// carries no detail of it.
void ReportScanException(std::exception_ptr e) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentException(0, NelkoES_Warning, e, 0);
            return;
        }
    Core::OutputDebugString("Silent exception of a scanning calculation step");
}

// Gives the implementing object behind an interface, or null. The pointer carries no reference, so
// the caller has to keep the interface alive while using it.
Rtl::TObject* ObjectOfIntf(Rtl::IInterface* x) {
    Intf<IVodRoot> root = x ? Rtl::Supports<IVodRoot>(x) : nullptr;
    return root ? root->GetObject() : nullptr;
}

std::string GroupTitle(Rtl::IInterface* group) {
    Intf<IEMNamedObject> named = group ? Rtl::Supports<IEMNamedObject>(group) : nullptr;
    return named ? named->GetName() : std::string();
}

// An output that is no list gives -1, which cannot equal a sample count, so RunStep does not apply
// it.
std::int32_t ItemCount(ICalcOutput* output) {
    Intf<IListCalcOutput> items = output ? Rtl::Supports<IListCalcOutput>(output) : nullptr;
    return items ? items->GetCount() : -1;
}

// The sample joins the group as its calculated group.
void Join(GroupingModel::IGroupingSample* sample, AnalysisModel::IGroupingGroup* group) {
    // SetGroup is reached on the class, not on the interface. A sample of another class is left
    // unchanged without an error.
    if (auto* s = dynamic_cast<GroupingModel::TGroupingSample*>(ObjectOfIntf(sample))) s->SetGroup(group);
}
} // namespace

const Rtl::TPropertyTable& TScanningAnalysis::PublishedProperties() {
    using A = TScanningAnalysis;
    // Built on the first call and shared after that. Writing through the table goes by the
    // setters, so a window set this way also moves its neighbours and drops stale outputs.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<A>()
            .Property("PremeltMinTemp", [](A& a) { return a.GetPremeltMinTemp(); }, [](A& a, double v) { a.SetPremeltMinTemp(v); })
            .Property("PremeltMaxTemp", [](A& a) { return a.GetPremeltMaxTemp(); }, [](A& a, double v) { a.SetPremeltMaxTemp(v); })
            .Property("PostmeltMinTemp", [](A& a) { return a.GetPostmeltMinTemp(); }, [](A& a, double v) { a.SetPostmeltMinTemp(v); })
            .Property("PostmeltMaxTemp", [](A& a) { return a.GetPostmeltMaxTemp(); }, [](A& a, double v) { a.SetPostmeltMaxTemp(v); })
            .Property("TmShiftLevel", [](A& a) { return a.GetTmShiftLevel(); }, [](A& a, double v) { a.SetTmShiftLevel(v); })
            .Build();
    return table;
}

void TScanningAnalysis::Constructed() {
    TGroupingAnalysis::Constructed();
    // The defaults come before the groups and the standard are made, so windows and cached outputs
    // have known values while those calls run.
    SetDefaults();
    CreateDefaultGroups(0, false, true, true);
    FBaseCurveUpdating = false;
    FNormalizationUpdateCount = 0;
    FCallsPending = false;
    FNormalizationFailed = false;
    Intf<IEMRoot> standard = intDUDuvModelSvc::ExpModel()->CreateObject("ScanningStandard", AsEMRoot(), "");
    SetStandard(Rtl::As<GroupingModel::IGroupingStandard>(standard).get());
}

void TScanningAnalysis::SetDefaults() {
    std::lock_guard<std::mutex> hold(FStateLock);
    // NoBasis and the negative windows mean not determined yet. The first read of a window through
    // Window then starts SetTemperatureRanges, and the first read of the basis picks a sample.
    FBasisPosition = NoBasis;
    FPremeltMinTemp = FPremeltMaxTemp = FPostmeltMinTemp = FPostmeltMaxTemp = -1.0;
    FTmShiftLevel = 5.0;
    FAnalysisMode = amExpert;
    FSensitivity = 0.3;
    FDifferenceStale = true;
    FNormalizedOutput = nullptr;
    FShiftOutput = nullptr;
    FSmoothOutput = nullptr;
    FSortOutput = nullptr;
    FNormalizationFailed = false;
}

void TScanningAnalysis::DoClear(bool notify, bool deep) {
    TGroupingAnalysis::DoClear(notify, deep);
    SetDefaults();
}

Intf<GroupingModel::IGroupingSample> TScanningAnalysis::GetSample(std::int32_t index) {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    // Loops bounded by SampleCount do not get here without a list, as the count is then 0.
    if (!list) throw Rtl::EIntfCastError("Interface not supported: the analysis has no samples");
    return Rtl::As<GroupingModel::IGroupingSample>(list->GetSample(index));
}

std::int32_t TScanningAnalysis::SampleCount() {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return items ? items->GetCount() : 0;
}

// Counts from the end because the negative group is the last and the positive group the one before
// it, however many numbered groups stand in front. With 8 groups, 0 gives index 7 and 1 gives
// index 6; a list that is missing or too short gives null.
Intf<AnalysisModel::IGroupingGroup> TScanningAnalysis::GroupFromEnd(std::int32_t fromEnd) {
    Intf<IEMList> groups = GetGroups();
    const std::int32_t k = groups ? groups->GetCount() - 1 - fromEnd : -1;
    return k >= 0 ? Rtl::Supports<AnalysisModel::IGroupingGroup>(groups->GetItems(k)) : nullptr;
}

// ---- Settings

void TScanningAnalysis::SetAnalysisMode(TAnalysisMode value) {
    if (Read(FAnalysisMode) == value) return;
    Publish(FAnalysisMode, value);
    InvalidateCalculation();
    Announce("AnalysisMode");
}

void TScanningAnalysis::SetSensitivity(double value) {
    if (Read(FSensitivity) == value) return;
    // Values outside 0 to 1 are pulled to the nearer end, so 1.4 is stored as 1.0.
    Publish(FSensitivity, std::clamp(value, 0.0, 1.0));
    InvalidateCalculation();
    Announce("Sensitivity");
}

void TScanningAnalysis::SetTmShiftLevel(double value) {
    // Written as not greater than, so NaN also returns here, since comparisons of this kind with
    // NaN are false. Changes of up to 1e-6 are ignored.
    if (!(std::fabs(value - Read(FTmShiftLevel)) > 1e-6)) return;
    {
        // Level and shift output change under one lock, so a reader holding it cannot see the new
        // level together with a shift made for the old one.
        std::lock_guard<std::mutex> hold(FStateLock);
        FTmShiftLevel = value;
        FShiftOutput = nullptr;
    }
    InvalidateCalculation();
    Announce("TmShiftLevel");
}

// A new basis makes only the difference curves stale, so the grouping is not invalidated. Between
// BeginBaseCurveUpdate and its end the announcement is held back.
void TScanningAnalysis::SetBasisPosition(std::int32_t position) {
    bool updating = false;
    {
        std::lock_guard<std::mutex> hold(FStateLock);
        if (FBasisPosition == position) return;
        FBasisPosition = position;
        FDifferenceStale = true;
        updating = FBaseCurveUpdating;
    }
    // Announced after the lock is released, since a listener may read the analysis straight away.
    if (!updating) Announce("");
}

// Without a chosen basis, takes the sample whose curve has the largest area above its own last
// point. A curve of 9, 5, 1 scores 8 + 4 + 0 = 12. If nothing qualifies, the field stays at
// NoBasis and the next call searches again.
std::int32_t TScanningAnalysis::GetBasisPosition() {
    if (Read(FBasisPosition) != NoBasis) return Read(FBasisPosition);
    if (Intf<AnalysisModel::ISortMeltDataOutput> sorted = SortData()) {
        // Starting from the smallest positive double means that a curve with an area of 0 or less
        // cannot win. Of equal areas the first is kept.
        double best = std::numeric_limits<double>::denorm_min();
        std::int32_t winner = -1;
        for (std::int32_t i = 0; i < sorted->Count(); ++i) {
            Intf<AnalysisModel::ISortMeltData> data = sorted->GetData(i);
            const TtcDoubleArray c = data ? data->GetMeltingCurve() : TtcDoubleArray();
            // An empty curve has no area.
            double area = 0;
            for (std::int32_t j = 0; j < c.Length(); ++j) area += c[j] - c[c.Length() - 1];
            if (area > best) {
                best = area;
                winner = i;
            }
        }
        Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
        // The index in the sorted data is used as an index in the sample list, so both must have
        // the same order. The bound covers sorted data that is longer than the list.
        if (winner >= 0 && winner < SampleCount()) Publish(FBasisPosition, list->GetSample(winner)->GetPosition());
    }
    Publish(FDifferenceStale, true);
    return Read(FBasisPosition);
}

// Remembers the basis so that CancelBaseCurveUpdate can restore it and EndBaseCurveUpdate can tell
// whether it moved. Until then SetBasisPosition stores each new position but announces nothing.
void TScanningAnalysis::BeginBaseCurveUpdate() {
    std::lock_guard<std::mutex> hold(FStateLock);
    FSavedBasisPosition = FBasisPosition;
    FBaseCurveUpdating = true;
    FDifferenceStale = true;
}

void TScanningAnalysis::CancelBaseCurveUpdate() {
    std::lock_guard<std::mutex> hold(FStateLock);
    FBasisPosition = FSavedBasisPosition;
    // Difference curves for a position tried in between may have been calculated, so they do not
    // fit the restored basis.
    FDifferenceStale = true;
    FBaseCurveUpdating = false;
}

void TScanningAnalysis::EndBaseCurveUpdate() {
    bool changed = false;
    {
        std::lock_guard<std::mutex> hold(FStateLock);
        // Compares with the saved position, so moving from 12 to 15 and back to 12 announces
        // nothing.
        changed = FBasisPosition != FSavedBasisPosition;
        if (changed) FDifferenceStale = true;
        FBaseCurveUpdating = false;
    }
    if (changed) Announce("");
}

void TScanningAnalysis::BeginNormalizationUpdate() {
    std::lock_guard<std::mutex> hold(FStateLock);
    ++FNormalizationUpdateCount;
}

void TScanningAnalysis::EndNormalizationUpdate() {
    std::lock_guard<std::mutex> hold(FStateLock);
    if (--FNormalizationUpdateCount <= 0) {
        // Without these outputs the next access to normalised or shifted data calculates again;
        // clearing the failure mark lets that attempt happen.
        FNormalizedOutput = nullptr;
        FShiftOutput = nullptr;
        FNormalizationFailed = false;
    }
    FNormalizationUpdateCount = 0;
}

void TScanningAnalysis::CheckCalls() {
    if (Read(FCallsPending)) SetCalls();
}

// ---- Windows

double TScanningAnalysis::Window(double& field) {
    // A negative window has not been determined, so the ranges are found first. Otherwise calls
    // left pending by a template or a loaded document are settled. field is a reference to a
    // member, so the final read sees what either call stored.
    if (Read(field) < 0)
        SetTemperatureRanges();
    else if (Read(FCallsPending))
        SetCalls();
    return Read(field);
}

Intf<IScanAutoNormalizeOutput> TScanningAnalysis::RunAutoNorm() {
    {
        std::lock_guard<std::mutex> hold(FStateLock);
        // Zero instead of a negative value tells Window that the search is under way: the windows
        // are read while inputs are being filled, and a negative one would start the search again.
        // On success StoreWindows replaces the zeros; otherwise the callers put in values of their
        // own.
        FPremeltMinTemp = FPremeltMaxTemp = FPostmeltMinTemp = FPostmeltMaxTemp = 0.0;
    }
    return CalcAutoNormalizedData();
}

void TScanningAnalysis::SetTemperatureRanges() {
    // A result means that StoreWindows has already filled the windows. Otherwise, also when
    // Precondition fails, the fixed ranges 72 to 75 and 85 to 87 are stored and plain
    // normalisation is run with them.
    if (RunAutoNorm()) return;
    {
        std::lock_guard<std::mutex> hold(FStateLock);
        FPremeltMinTemp = 72.0;
        FPremeltMaxTemp = 75.0;
        FPostmeltMinTemp = 85.0;
        FPostmeltMaxTemp = 87.0;
    }
    Intf<IScanNormalizeOutput> normalized = CalcNormalizedData();
    Publish(FNormalizedOutput, normalized);
}

// Refreshes the positive and negative calls while keeping the windows. Only automatic
// normalisation yields calls, but it overwrites the windows, so they are saved, put back and used
// for a plain normalisation. With a stored range of 70 to 73, a newly found 71 to 74 is discarded.
void TScanningAnalysis::SetCalls() {
    double windows[4];
    {
        std::lock_guard<std::mutex> hold(FStateLock);
        windows[0] = FPremeltMinTemp;
        windows[1] = FPremeltMaxTemp;
        windows[2] = FPostmeltMinTemp;
        windows[3] = FPostmeltMaxTemp;
        // Cleared before the run, since a Window call on the way would see the mark still set and
        // enter SetCalls again.
        FCallsPending = false;
    }
    // Runs outside the lock, because the step itself stores its windows under FStateLock.
    RunAutoNorm();
    {
        std::lock_guard<std::mutex> hold(FStateLock);
        FPremeltMinTemp = windows[0];
        FPremeltMaxTemp = windows[1];
        FPostmeltMinTemp = windows[2];
        FPostmeltMaxTemp = windows[3];
    }
    Intf<IScanNormalizeOutput> normalized = CalcNormalizedData();
    Publish(FNormalizedOutput, normalized);
    Announce("", mtRefresh);
}

// Common end of the four window setters. The outputs are dropped before the change is announced,
// so a listener that asks for a curve gets one for the new window.
void TScanningAnalysis::SetWindow(double& field, double value, const char* name) {
    {
        std::lock_guard<std::mutex> hold(FStateLock);
        field = value;
    }
    SetAlgoOptimizeMeltTemp(false);
    {
        // A new window makes the normalisation, and the shift made from it, stale.
        std::lock_guard<std::mutex> hold(FStateLock);
        FNormalizedOutput = nullptr;
        FShiftOutput = nullptr;
        FNormalizationFailed = false;
    }
    InvalidateCalculation();
    Announce(name);
}

// Each setter first settles undetermined windows, so the automatic windows cannot overwrite the value stored.
void TScanningAnalysis::SetPremeltMinTemp(double value) {
    if (Read(FPremeltMinTemp) == value) return;
    GetPremeltMinTemp();
    {
        std::lock_guard<std::mutex> hold(FStateLock);
        FPremeltMinTemp = value;
    }
    const double minimum = GetMinMeltTemp();
    // A start below the measured range is moved up to its lowest temperature: with a minimum of
    // 65, 60 becomes 65. value is changed too, so the checks after this use the corrected number.
    if (value < minimum - WindowTolerance) Publish(FPremeltMinTemp, value = minimum);
    // The range is kept at least 0.1 wide. Setting 76 while the upper end is 75 moves that end to
    // 76.1 through its own setter, which may push the next limit in turn.
    if (value > GetPremeltMaxTemp() - 0.1 + WindowTolerance) SetPremeltMaxTemp(value + 0.1);
    SetWindow(FPremeltMinTemp, value, "PremeltMinTemp");
}

void TScanningAnalysis::SetPremeltMaxTemp(double value) {
    if (Read(FPremeltMaxTemp) == value) return;
    GetPremeltMaxTemp();
    {
        std::lock_guard<std::mutex> hold(FStateLock);
        FPremeltMaxTemp = value;
    }
    // An end of 70 with a start of 72 moves the start to 69.9.
    if (value < GetPremeltMinTemp() + 0.1 - WindowTolerance) SetPremeltMinTemp(value - 0.1);
    // Keeps 1.0 between the two ranges. With an upper range of 85 to 87, an end of 86 here moves
    // that range's start to 87.0, which then moves its end to 87.1 if the measured maximum allows
    // it.
    if (value > GetPostmeltMinTemp() - 1.0 + WindowTolerance) SetPostmeltMinTemp(value + 1.0);
    SetWindow(FPremeltMaxTemp, value, "PremeltMaxTemp");
}

void TScanningAnalysis::SetPostmeltMinTemp(double value) {
    if (Read(FPostmeltMinTemp) == value) return;
    GetPostmeltMinTemp();
    {
        std::lock_guard<std::mutex> hold(FStateLock);
        FPostmeltMinTemp = value;
    }
    // The same gap seen from the other side: a start of 74 with the lower range ending at 75 moves
    // that end to 73.
    if (value < GetPremeltMaxTemp() + 1.0 - WindowTolerance) SetPremeltMaxTemp(value - 1.0);
    if (value > GetPostmeltMaxTemp() - 0.1 + WindowTolerance) SetPostmeltMaxTemp(value + 0.1);
    SetWindow(FPostmeltMinTemp, value, "PostmeltMinTemp");
}

void TScanningAnalysis::SetPostmeltMaxTemp(double value) {
    if (Read(FPostmeltMaxTemp) == value) return;
    GetPostmeltMaxTemp();
    {
        std::lock_guard<std::mutex> hold(FStateLock);
        FPostmeltMaxTemp = value;
    }
    const double maximum = GetMaxMeltTemp();
    // A maximum of 0 or less sets no limit. Otherwise a higher value is cut, so 97 becomes 95 with
    // a maximum of 95, and the next check works with 95.
    if (maximum > 0 && value > maximum + WindowTolerance) Publish(FPostmeltMaxTemp, value = maximum);
    if (value < GetPostmeltMinTemp() + 0.1 - WindowTolerance) SetPostmeltMinTemp(value - 0.1);
    SetWindow(FPostmeltMaxTemp, value, "PostmeltMaxTemp");
}

// ---- The calculation chain

bool TScanningAnalysis::Precondition() {
    // The steps need a selected program and at least one sample, and the first sample has to have
    // a position of 0 or more. SampleCount is tested before list is used, so a missing list is not
    // touched.
    Intf<AnalysisModel::IProgramAware> program = GetProgramInfo();
    if (!program || program->GetSelectedProgram() < 0) return false;
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    return SampleCount() > 0 && list->GetSample(0)->GetPosition() >= 0;
}

// One call per sample in list order, so index i means the same sample here and in the calculator
// inputs. Positive is the default, also for a sample that does not offer IScanningSampleData.
MeltModel::TMeltDetectorCallArray TScanningAnalysis::SampleCalls() {
    const std::int32_t count = SampleCount();
    MeltModel::TMeltDetectorCallArray calls(static_cast<std::size_t>(count), MeltModel::mdcPositive);
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IScanningSampleData> s = Rtl::Supports<IScanningSampleData>(list->GetSample(i));
        if (s && s->GetIsNegative()) calls[static_cast<std::size_t>(i)] = MeltModel::mdcNegative;
    }
    return calls;
}

void TScanningAnalysis::StoreWindows(IScanBaseNormalizeOutput* output) {
    if (!output) return;
    // The four limits are stored under one lock, so SetCalls, which copies them together, gets a
    // matching set.
    std::lock_guard<std::mutex> hold(FStateLock);
    FPremeltMinTemp = output->GetPremeltMinTemp();
    FPremeltMaxTemp = output->GetPremeltMaxTemp();
    FPostmeltMinTemp = output->GetPostmeltMinTemp();
    FPostmeltMaxTemp = output->GetPostmeltMaxTemp();
}

// Common course of the steps in the chain: fill the input, ask ready, calculate, apply. The
// callbacks may be empty; failed is called after a calculation exception, beforeApply and
// afterApply around the update of the samples. The output is returned even if it was not applied,
// while null can mean that ready refused or the calculation failed.
Intf<ICalcOutput> TScanningAnalysis::RunStep(const std::string& calculatorName,
                                             const std::function<bool(ICalcInput*)>& ready,
                                             const std::function<void()>& failed,
                                             const std::function<void(ICalcOutput*)>& beforeApply,
                                             const std::function<void(ICalcOutput*, bool)>& afterApply) {
    Intf<ICalculator> calculator = CalculatorNamed(calculatorName);
    Intf<ICalcInput> input = calculator->CreateInput();
    // Comes before the read section because it may run earlier steps, and those end in a write
    // section of their own.
    SetCalcInputs(input.get());
    if (ready && !ready(input.get())) return nullptr;
    Intf<ICalcOutput> output;
    try {
        TScanReadSection read(GetDataGuard());
        output = calculator->Calculate(input.get());
    } catch (const ECalcException&) {
        ReportScanException(std::current_exception());
        if (failed) failed();
        return nullptr;
    }
    // Taken after the read section has ended, so this step does not ask to write while it is still
    // reading.
    TScanWriteSection write(GetDataGuard());
    if (beforeApply) beforeApply(output.get());
    // Results are applied only as a complete set: 95 items for 96 samples are returned but not
    // written to the samples.
    const bool apply = ItemCount(output.get()) == SampleCount();
    if (apply) UseOutput(output.get());
    if (afterApply) afterApply(output.get(), apply);
    return output;
}

Intf<AnalysisModel::ISmoothOutput> TScanningAnalysis::CalcSmoothedData() {
    if (!Precondition()) return nullptr;
    // The cached normalisation was made from the smoothing that is being replaced.
    Publish(FNormalizedOutput, nullptr);
    Intf<ICalcOutput> output = RunStep("MeltSmoothCalculator", nullptr, nullptr, nullptr, nullptr);
    return output ? Rtl::As<AnalysisModel::ISmoothOutput>(output) : nullptr;
}

Intf<IScanNormalizeOutput> TScanningAnalysis::CalcNormalizedData() {
    if (!Precondition()) return nullptr;
    // A shift belongs to the normalisation it was made from, so it is dropped first. If the step
    // fails, FNormalizationFailed keeps HandleDataAccess from trying again on each read of a
    // curve.
    Publish(FShiftOutput, nullptr);
    Intf<ICalcOutput> output = RunStep(
        "ScanNormalizeCalculator", nullptr, [this] { Publish(FNormalizationFailed, true); },
        [this](ICalcOutput* o) { StoreWindows(Rtl::Supports<IScanBaseNormalizeOutput>(o).get()); }, nullptr);
    return output ? Rtl::As<IScanNormalizeOutput>(output) : nullptr;
}

Intf<IScanAutoNormalizeOutput> TScanningAnalysis::CalcAutoNormalizedData() {
    if (!Precondition()) return nullptr;
    Publish(FShiftOutput, nullptr);
    // The groups are looked up before the calculation and used in the callbacks below. Those run
    // before RunStep returns, so the variables they capture by reference still exist.
    Intf<AnalysisModel::IGroupingGroup> last = GroupFromEnd(0);
    Intf<AnalysisModel::IGroupingGroup> secondLast = GroupFromEnd(1);
    // Without a normalisation the samples cannot be told apart, so each is called negative and
    // joins the last group.
    auto failed = [&] {
        Publish(FNormalizationFailed, true);
        // RunStep calls this from its exception handler, after its read section has ended, so the
        // write section can be taken here.
        TScanWriteSection write(GetDataGuard());
        for (std::int32_t i = 0; i < SampleCount(); ++i) {
            Intf<GroupingModel::IGroupingSample> s = GetSample(i);
            Rtl::As<IScanningSampleData>(s)->SetNormalizedCall(MeltModel::mdcNegative);
            Join(s.get(), last.get());
        }
    };
    auto applied = [&](ICalcOutput* o, bool used) {
        // An output that was not applied covers a different number of samples, so the groups are
        // left alone too.
        if (!used) return;
        Intf<IScanAutoNormalizeOutput> automatic = Rtl::Supports<IScanAutoNormalizeOutput>(o);
        Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
        for (std::int32_t i = 0; i < automatic->GetCount(); ++i) {
            Intf<IScanAutoNormalizeData> data = automatic->GetNormalizedData(i);
            const std::int32_t k = list->IndexOfPosition(data->GetPosition());
            Rtl::Assert(k >= 0,
                        "aData passed to " + std::string(ClassName()) +
                            ".NormalizedData is for a position not included in the analysis",
                        AnalysisUnit);
            Intf<GroupingModel::IGroupingSample> s = GetSample(k);
            // Negative samples go to the last group in any case. Positive ones join the second
            // last only while there are exactly two groups; with calculated groups present they
            // keep the one they have.
            if (data->GetCall() == MeltModel::mdcNegative)
                Join(s.get(), last.get());
            else if (GetGroups()->GetCount() == 2)
                Join(s.get(), secondLast.get());
        }
    };
    Intf<ICalcOutput> output = RunStep(
        "ScanAutoNormalizeCalculator", nullptr, failed,
        [this](ICalcOutput* o) { StoreWindows(Rtl::Supports<IScanBaseNormalizeOutput>(o).get()); }, applied);
    return output ? Rtl::As<IScanAutoNormalizeOutput>(output) : nullptr;
}

Intf<IScanTmShiftOutput> TScanningAnalysis::CalcShiftedData() {
    if (!Precondition()) return nullptr;
    // Difference curves are made from the shift, so they are stale from here on, whether or not
    // the new shift succeeds.
    Publish(FDifferenceStale, true);
    Intf<ICalcOutput> output = RunStep(
        "ScanTmShiftCalculator",
        [](ICalcInput* input) -> bool {
            Intf<IScanTmShiftInput> shift = Rtl::Supports<IScanTmShiftInput>(input);
            // SetCalcInputs has already tried to make the normalised output. Without one the step
            // is skipped here and the calculator is not started.
            return shift && shift->GetNormalizedOutput();
        },
        nullptr, nullptr, nullptr);
    return output ? Rtl::As<IScanTmShiftOutput>(output) : nullptr;
}

void TScanningAnalysis::CalcDifferenceData() {
    if (!Precondition()) return;
    RunStep(
        "DifferenceCalculator",
        [this](ICalcInput*) {
            // Cleared in ready, that is after SetCalcInputs, because searching for the basis or
            // making a new shift sets the mark again; and before the calculation, so a failing
            // difference is not repeated on each access.
            Publish(FDifferenceStale, false);
            return true;
        },
        nullptr, nullptr, nullptr);
}

// Fills an input according to the interfaces it offers; the tests are independent, so an input
// with several gets the values of each. A missing output of an earlier step is calculated here and
// cached, which lets one request pull the whole chain from smoothing onwards.
void TScanningAnalysis::SetCalcInputs(ICalcInput* input) {
    TGroupingAnalysis::SetCalcInputs(input);
    if (Intf<AnalysisModel::ISmoothInput> smooth = Rtl::Supports<AnalysisModel::ISmoothInput>(input)) {
        smooth->SetNumPoints(512);
        smooth->SetSensitivity(1);
    }
    if (Intf<IDifferenceInput> difference = Rtl::Supports<IDifferenceInput>(input)) {
        Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
        // A missing list gives -1, which ReadyToCalculate of the difference input refuses.
        difference->SetBasisIndex(list ? list->IndexOfPosition(GetBasisPosition()) : -1);
        if (!Read(FShiftOutput)) Publish(FShiftOutput, CalcShiftedData());
        difference->SetTmShiftOutput(Read(FShiftOutput).get());
    }
    if (Intf<IScanNormalizeInput> normalize = Rtl::Supports<IScanNormalizeInput>(input)) {
        if (!Read(FSmoothOutput)) Publish(FSmoothOutput, CalcSmoothedData());
        normalize->SetSmoothOutput(Read(FSmoothOutput).get());
        if (!Read(FSortOutput)) Publish(FSortOutput, SortData());
        normalize->SetSortOutput(Read(FSortOutput).get());
        const MeltModel::TMeltDetectorCallArray calls = SampleCalls();
        // The array is set to its length first and then filled through GetCalls, like the
        // positions, so entry i of both describes sample i.
        normalize->SetCalls(MeltModel::TMeltDetectorCallArray(calls.size()));
        normalize->SetPositionsLength(SampleCount());
        Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
        for (std::int32_t i = 0; i < SampleCount(); ++i) {
            normalize->GetPositions()[static_cast<std::size_t>(i)] = list->GetSample(i)->GetPosition();
            normalize->GetCalls()[static_cast<std::size_t>(i)] = calls[static_cast<std::size_t>(i)];
        }
        normalize->SetPremeltMinTemp(GetPremeltMinTemp());
        normalize->SetPremeltMaxTemp(GetPremeltMaxTemp());
        normalize->SetPostmeltMinTemp(GetPostmeltMinTemp());
        normalize->SetPostmeltMaxTemp(GetPostmeltMaxTemp());
    }
    if (Intf<IScanTmShiftInput> shift = Rtl::Supports<IScanTmShiftInput>(input)) {
        shift->SetCalls(SampleCalls());
        if (!Read(FNormalizedOutput)) Publish(FNormalizedOutput, CalcNormalizedData());
        shift->SetNormalizedOutput(Read(FNormalizedOutput).get());
        shift->SetTmShiftLevel(GetTmShiftLevel());
    }
    if (Intf<IScanningInput> scanning = Rtl::Supports<IScanningInput>(input)) {
        Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
        scanning->SetCalls(SampleCalls());
        // Included samples are passed as indexes into the sample list, not as positions. With
        // samples 0 and 2 included the list is 0, 2.
        scanning->GetIncludedLocations().clear();
        for (std::int32_t i = 0; i < SampleCount(); ++i)
            if (list->GetSample(i)->GetIsIncluded()) scanning->GetIncludedLocations().push_back(i);
        scanning->SetKindOfStandard(GetStandardMode());
        // The grouping gets the span from the start of the lower range to the end of the upper
        // one, so both ranges lie inside it.
        scanning->SetMaxTemp(GetPostmeltMaxTemp());
        scanning->SetMinTemp(GetPremeltMinTemp());
        scanning->SetSensitivity(GetSensitivity());
        if (!Read(FShiftOutput)) Publish(FShiftOutput, CalcShiftedData());
        scanning->SetTmShiftOutput(Read(FShiftOutput).get());
        if (GetStandardMode() == GroupingModel::smUseInternal) {
            std::vector<std::string> genotypes;
            for (std::int32_t i = 0; i < SampleCount(); ++i) {
                Intf<GroupingModel::IGroupingSample> s = GetSample(i);
                if (!s->GetIsIncluded() || !s->GetIsStandardControl()) continue;
                scanning->GetStandardLocations().push_back(i);
                const std::string genotype = s->GetGenotype();
                // Standards with the same genotype share a group number, counted from 1 in order
                // of appearance and compared without regard to case: WT, Het, wt gives 1, 2, 1.
                // The location, group and name lists grow together, so their entries belong
                // together by index.
                auto at = std::find_if(genotypes.begin(), genotypes.end(),
                                       [&](const std::string& g) { return Rtl::SameText(g, genotype); });
                // insert returns the place of the new entry, which is needed because growing the
                // vector can invalidate the old iterator.
                if (at == genotypes.end()) at = genotypes.insert(genotypes.end(), genotype);
                scanning->GetStandardGroups().push_back(static_cast<std::int32_t>(at - genotypes.begin()) + 1);
                scanning->GetStandardNames().push_back(s->GetPosAsStr());
            }
        }
    }
}

// Returns an empty string if the controls fit, otherwise one text with a paragraph for each kind
// of problem found. A paragraph is begun by the first sample that has the problem, and excluded
// samples are not looked at.
std::string TScanningAnalysis::CheckControls() {
    std::string standards, negatives, notPositive, noGenotype;
    std::vector<std::string> names;
    const std::string lead = "\r\n   ";
    for (std::int32_t i = 0; i < SampleCount(); ++i) {
        Intf<GroupingModel::IGroupingSample> s = GetSample(i);
        if (!s->GetIsIncluded()) continue;
        Intf<IScanningSampleData> data = Rtl::As<IScanningSampleData>(s);
        if (s->GetIsStandardControl()) {
            const std::string genotype = s->GetGenotype();
            if (genotype.empty()) {
                if (noGenotype.empty()) noGenotype = lead + "Internal standard(s) with no Genotype name:";
                noGenotype += " " + s->GetPosAsStr();
            }
            if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return Rtl::SameText(n, genotype); }))
                names.push_back(genotype);
            // Six genotypes fit into the six groups that BeforeUseOutput creates; the seventh
            // different one sets the message. An empty genotype counts as a name too.
            if (names.size() > 6 && standards.empty()) standards = lead + "Too many melt standards";
            if (data->GetNormalizedCall() != MeltModel::mdcPositive) {
                if (notPositive.empty()) notPositive = lead + "Internal standard(s) not called positive:";
                notPositive += " " + s->GetPosAsStr();
            }
        } else if (s->GetIsNegativeControl() && data->GetNormalizedCall() != MeltModel::mdcNegative) {
            if (negatives.empty()) negatives = lead + "Negative control(s) not called negative:";
            negatives += " " + s->GetPosAsStr();
        }
    }
    // No included standard was found at all. Since a standard without a genotype also puts an
    // entry in names, this message and the one on missing genotypes exclude each other.
    if (names.empty())
        standards = lead + "There are no melt standards defined. Switch to Auto-Group or define melt standards in "
                           "the sample editor";
    if (standards.empty() && negatives.empty() && notPositive.empty() && noGenotype.empty()) return std::string();
    return "Control(s) failed" + standards + negatives + notPositive + noGenotype;
}

// Reports at most once, at the first included, non-negative sample without a usable shifted curve.
// An empty curve counts as well, since all_of is true for an empty range. The calculation goes on
// after the report.
void TScanningAnalysis::CheckNormalization() {
    for (std::int32_t i = 0; i < SampleCount(); ++i) {
        Intf<GroupingModel::IGroupingSample> s = GetSample(i);
        Intf<IScanningSampleData> data = Rtl::As<IScanningSampleData>(s);
        if (!s->GetIsIncluded() || data->GetIsNegative()) continue;
        const std::vector<double> curve = data->GetShiftedCurve();
        if (std::all_of(curve.begin(), curve.end(), [](double v) { return v == 0.0; })) {
            ReportScanError(7249, "Some samples could not be normalized.");
            return;
        }
    }
}

void TScanningAnalysis::DoCalculate() {
    if (!Precondition()) return;
    // The controls are checked before an input is filled, so a failed control ends the run without
    // calculating the grouping.
    if (GetStandardMode() == GroupingModel::smUseInternal) {
        const std::string failed = CheckControls();
        if (!failed.empty()) throw AnalysisModel::EBaseAnalysis(failed, 7068, NelkoES_Warning);
    }
    Intf<ICalculator> calculator = CalculatorNamed("ScanningCalculator");
    Intf<ICalcInput> input = calculator->CreateInput();
    Rtl::As<IScanningInput>(input);
    // Outside the read section, as in RunStep, because missing steps are calculated and applied on
    // the way. The check after it then looks at curves for which a shift has been attempted.
    SetCalcInputs(input.get());
    CheckNormalization();
    Intf<IScanningOutput> output;
    {
        TScanReadSection read(GetDataGuard());
        // There is no catch here: unlike in RunStep, a calculation error leaves the method, and no
        // output is stored or applied.
        output = Rtl::As<IScanningOutput>(calculator->Calculate(input.get()));
    }
    // Stored before it is applied, since BeforeUseOutputData reads the group standards from this
    // field.
    Publish(FScanningOutput, output);
    TScanWriteSection write(GetDataGuard());
    UseOutput(Rtl::As<ICalcOutput>(output).get());
}

// Called by a sample that is about to return a curve. Only a missing or stale output is
// calculated; applying it to the samples then fills the curve the caller is waiting for.
void TScanningAnalysis::HandleDataAccess(TDataAccessType type) {
    switch (type) {
    case datDifference:
        // The failure mark stops repeated attempts at normalisation and what follows from it.
        // Smoothing comes earlier in the chain and is tried regardless.
        if (Read(FDifferenceStale) && !Read(FNormalizationFailed)) CalcDifferenceData();
        break;
    case datNormalize:
        if (!Read(FNormalizedOutput) && !Read(FNormalizationFailed)) Publish(FNormalizedOutput, CalcNormalizedData());
        break;
    case datShift:
        if (!Read(FShiftOutput) && !Read(FNormalizationFailed)) Publish(FShiftOutput, CalcShiftedData());
        break;
    case datSmooth:
        if (!Read(FSmoothOutput)) Publish(FSmoothOutput, CalcSmoothedData());
        break;
    }
}

bool TScanningAnalysis::DoPrepare() {
    const bool prepared = TGroupingAnalysis::DoPrepare();
    // The smoothing is only dropped and made again when it is asked for, while the sort data is
    // fetched at once.
    Publish(FSmoothOutput, nullptr);
    Publish(FSortOutput, SortData());
    return prepared;
}

// ---- Applying the scanning output

void TScanningAnalysis::BeforeUseOutput(ICalcOutput* output) {
    TGroupingAnalysis::BeforeUseOutput(output);
    Intf<IScanningOutput> scanning = output ? Rtl::Supports<IScanningOutput>(output) : nullptr;
    if (!scanning) return;
    Publish(FScanningOutput, scanning);
    // Kept before the list is cleared: AfterUseOutputData uses these two to recognise samples
    // placed there by hand and moves them to the new group at the same place.
    Publish(FPreviousLastGroup, GroupFromEnd(0));
    Publish(FPreviousSecondLastGroup, GroupFromEnd(1));
    for (std::int32_t i = 0; i < SampleCount(); ++i) {
        Intf<GroupingModel::IGroupingSample> s = GetSample(i);
        if (!s->GetIsManualGroup()) continue;
        const std::string manual = GroupTitle(s->GetManualGroup().get());
        // Manual placement in Negative survives, as does Positive for an excluded sample. Other
        // manual groups are cleared, as the list they belong to is about to be rebuilt.
        if (manual == "Negative" || (!s->GetIsIncluded() && manual == "Positive")) continue;
        s->ClearManualGroup();
    }
    Intf<IEMList> groups = GetGroups();
    // BeginUpdate needs its EndUpdate on every way out, so the catch block closes the update and
    // passes the exception on.
    groups->BeginUpdate();
    try {
        groups->Clear(true, true);
        if (GetStandardMode() == GroupingModel::smCanonicalGroup) {
            CreateDefaultGroups(2, false, true, true);
            // The names go to items 0 and 1, so the numbered groups have to stand before the
            // positive and negative ones.
            Rtl::As<IEMNamedObject>(groups->GetItems(0))->SetName("Common");
            Rtl::As<IEMNamedObject>(groups->GetItems(1))->SetName("Variants");
        } else {
            CreateDefaultGroups(6, false, true, true);
        }
        if (GetStandardMode() == GroupingModel::smUseInternal) {
            Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
            // With internal standards a numbered group takes the genotype of a standard that fell
            // into it. Group 2 becomes item 1; numbers outside 1 to 6 are passed over, and if
            // several standards share a group the last one names it.
            for (std::int32_t i = 0; i < scanning->GetCount(); ++i) {
                Intf<IScanningData> data = scanning->GetScanningData(i);
                const std::int32_t k = data ? list->IndexOfPosition(data->GetPosition()) : -1;
                if (k < 0) continue;
                Intf<GroupingModel::IGroupingSample> s = GetSample(k);
                const std::int32_t g = data->GetGroup() - 1;
                if (s->GetIsIncluded() && s->GetIsStandardControl() && g >= 0 && g <= 5)
                    Rtl::As<IEMNamedObject>(groups->GetItems(g))->SetName(s->GetGenotype());
            }
        }
    } catch (...) {
        groups->EndUpdate();
        throw;
    }
    groups->EndUpdate();
}

void TScanningAnalysis::BeforeUseOutputData(std::int32_t k, AnalysisModel::IAnalysisSample* sample,
                                            std::int32_t index, IBaseOutputData* data) {
    TGroupingAnalysis::BeforeUseOutputData(k, sample, index, data);
    Intf<IScanningData> scanning = data ? Rtl::Supports<IScanningData>(data) : nullptr;
    Intf<GroupingModel::IGroupingSample> s = sample ? Rtl::Supports<GroupingModel::IGroupingSample>(sample) : nullptr;
    if (!scanning || !s) return;
    // In these three modes the result decides whether a sample is a standard; in another mode the
    // flag is left as it was.
    const GroupingModel::TgrStandardMode mode = GetStandardMode();
    if (mode == GroupingModel::smAutoGroup || mode == GroupingModel::smUseInternal ||
        mode == GroupingModel::smCanonicalGroup) {
        const std::vector<std::int32_t> standards = Read(FScanningOutput) ? Read(FScanningOutput)->GetGroupStandards()
                                                                          : std::vector<std::int32_t>();
        s->SetIsStandard(std::find(standards.begin(), standards.end(), s->GetPosition()) != standards.end());
    }
    const std::int32_t group = scanning->GetGroup();
    Intf<IEMList> groups = GetGroups();
    // Groups are counted from 1, so group 3 is item 2. A number of 0 or below, or beyond the list,
    // leaves the sample in its present group.
    if (group > 0 && group <= groups->GetCount())
        Join(s.get(), Rtl::As<AnalysisModel::IGroupingGroup>(groups->GetItems(group - 1)).get());
}

void TScanningAnalysis::AfterUseOutputData(std::int32_t k, AnalysisModel::IAnalysisSample* sample,
                                           std::int32_t index, IBaseOutputData* data) {
    TGroupingAnalysis::AfterUseOutputData(k, sample, index, data);
    Intf<IScanningData> scanning = data ? Rtl::Supports<IScanningData>(data) : nullptr;
    Intf<GroupingModel::IGroupingSample> s = sample ? Rtl::Supports<GroupingModel::IGroupingSample>(sample) : nullptr;
    if (!scanning || !s || !s->GetIsManualGroup()) return;
    Intf<AnalysisModel::IGroupingGroup> manual = s->GetManualGroup();
    // Compares by object identity. The two fields still hold the old groups, so a new group cannot
    // have the same address. The manual group is then replaced by its counterpart at the same
    // place from the end.
    if (manual && manual.get() == Read(FPreviousLastGroup).get())
        s->SetManualGroup(GroupFromEnd(0).get());
    else if (manual && manual.get() == Read(FPreviousSecondLastGroup).get())
        s->SetManualGroup(GroupFromEnd(1).get());
}

void TScanningAnalysis::AfterUseOutput(ICalcOutput* output) {
    TGroupingAnalysis::AfterUseOutput(output);
    Intf<IScanningOutput> scanning = output ? Rtl::Supports<IScanningOutput>(output) : nullptr;
    if (!scanning) return;
    const std::vector<std::int32_t> standards = scanning->GetGroupStandards();
    // The first group standard becomes the base curve, and a change of basis marks the differences
    // as stale. Without any standard the present basis stays.
    if (!standards.empty()) SetBasisPosition(standards.front());
    // In these modes the standard is filled from the analysis after the output has been used, when
    // the samples have their standard flags and groups.
    const GroupingModel::TgrStandardMode mode = GetStandardMode();
    if (mode == GroupingModel::smAutoGroup || mode == GroupingModel::smUseInternal ||
        mode == GroupingModel::smCanonicalGroup)
        if (Intf<GroupingModel::IGroupingStandard> standard = GetStandard())
            if (auto* persistent = dynamic_cast<Rtl::TPersistent*>(ObjectOfIntf(standard.get()))) persistent->Assign(this);
}

// ---- Reactions to model changes

void TScanningAnalysis::RebuildPosNegGroups() {
    // Leaves the positive group second last and the negative group last, the order that
    // GroupFromEnd callers depend on. The update is closed on both ways out.
    Intf<IEMList> groups = GetGroups();
    groups->BeginUpdate();
    try {
        groups->Clear(true, true);
        CreateDefaultGroups(0, false, true, true);
    } catch (...) {
        groups->EndUpdate();
        throw;
    }
    groups->EndUpdate();
}

// Goes back to the positive and negative groups while respecting earlier manual placement. What a
// sample was is noted first, because the groups it refers to are removed below; afterwards its
// group and manual mark are set from the notes and the normalised call.
void TScanningAnalysis::DoInvalidateCalculation() {
    enum TTri : std::uint8_t { triNotSet, triYes, triNo };
    const std::int32_t count = SampleCount();
    // Each sample gets an entry in just one of the two vectors. triNotSet in the other keeps a
    // value that was not noted from being read as a no.
    std::vector<TTri> manualNegative(static_cast<std::size_t>(count), triNotSet);
    std::vector<TTri> wasNegative(static_cast<std::size_t>(count), triNotSet);
    const bool internal = GetStandardMode() == GroupingModel::smUseInternal;
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<GroupingModel::IGroupingSample> s = GetSample(i);
        Intf<IScanningSampleData> data = Rtl::As<IScanningSampleData>(s);
        // With internal standards a control is judged by its call, not by hand, so its manual
        // group goes before the notes are taken.
        if (internal && s->GetIsControl()) s->SetManualGroup(nullptr);
        const auto k = static_cast<std::size_t>(i);
        if (s->GetIsManualGroup()) {
            manualNegative[k] = GroupTitle(s->GetManualGroup().get()) == "Negative" ? triYes : triNo;
        } else if (internal && s->GetIsControl()) {
            wasNegative[k] = data->GetNormalizedCall() == MeltModel::mdcNegative ? triYes : triNo;
        } else {
            // A sample without a group is noted as not negative.
            wasNegative[k] = s->GetGroup() && GroupTitle(s->GetGroup().get()) == "Negative" ? triYes : triNo;
        }
    }
    TGroupingAnalysis::DoInvalidateCalculation();
    SortData();
    if (Intf<GroupingModel::IGroupingStandard> standard = GetStandard())
        Rtl::As<IEMList>(Rtl::As<AnalysisModel::IStandard>(standard)->GetSampleList())->Clear(true, true);
    RebuildPosNegGroups();
    Intf<AnalysisModel::IGroupingGroup> positive = GroupFromEnd(1);
    Intf<AnalysisModel::IGroupingGroup> negative = GroupFromEnd(0);
    // The number of samples is read again after the base class step; taking the smaller count
    // keeps the index inside the noted vectors.
    for (std::int32_t i = 0; i < std::min(count, SampleCount()); ++i) {
        Intf<GroupingModel::IGroupingSample> s = GetSample(i);
        const bool callNegative = Rtl::As<IScanningSampleData>(s)->GetNormalizedCall() == MeltModel::mdcNegative;
        Join(s.get(), callNegative ? negative.get() : positive.get());
        const auto k = static_cast<std::size_t>(i);
        AnalysisModel::IGroupingGroup* manual = nullptr;
        // A manual Negative stays. A sample called negative that stood in another group, by hand
        // or by calculation, is set to Positive by hand so that the call does not overrule it.
        // Call negative after manual group 2 gives manual Positive; call positive after the same
        // group gives no manual group.
        if (manualNegative[k] == triYes)
            manual = negative.get();
        else if (callNegative && (manualNegative[k] == triNo || wasNegative[k] == triNo))
            manual = positive.get();
        s->SetManualGroup(manual);
    }
    std::lock_guard<std::mutex> hold(FStateLock);
    // FSmoothOutput is not dropped here, so the next request can start again from normalisation.
    FNormalizedOutput = nullptr;
    FShiftOutput = nullptr;
    FNormalizationFailed = false;
}

// Puts each sample into the group of its normalised call and forgets manual placement, in contrast
// to DoInvalidateCalculation.
void TScanningAnalysis::ResetPosNegCalls() {
    Intf<AnalysisModel::IGroupingGroup> last = GroupFromEnd(0);
    Intf<AnalysisModel::IGroupingGroup> secondLast = GroupFromEnd(1);
    for (std::int32_t i = 0; i < SampleCount(); ++i) {
        Intf<GroupingModel::IGroupingSample> s = GetSample(i);
        s->ClearManualGroup();
        const bool positive = Rtl::As<IScanningSampleData>(s)->GetNormalizedCall() == MeltModel::mdcPositive;
        Join(s.get(), positive ? secondLast.get() : last.get());
    }
}

void TScanningAnalysis::DoSamplePropertyChanged(ISampleProperty* property, const std::string& propertyName,
                                                TModificationType type) {
    TGroupingAnalysis::DoSamplePropertyChanged(property, propertyName, type);
    if (!QblStrings::AnyStringInSet(propertyName, {"GroupSampleType", "Genotype"})) return;
    // The defaults mark the windows as undetermined, and SetTemperatureRanges then finds them
    // again for the changed samples. Windows, shift level and sensitivity entered earlier are
    // lost, which is why each of them is announced below.
    SetDefaults();
    ResetPosNegCalls();
    SetTemperatureRanges();
    for (const char* name : {"AnalysisMode", "PremeltMinTemp", "PremeltMaxTemp", "PostmeltMinTemp", "PostmeltMaxTemp",
                             "TmShiftLevel", "Sensitivity", "ScanningSample"})
        Announce(name);
}

// Another channel brings other curves, so the settings go back to their defaults and the windows
// are found again before anything is announced.
void TScanningAnalysis::ChannelChanged() {
    SetDefaults();
    SetTemperatureRanges();
    Announce("", mtRefresh);
    for (const char* name :
         {"PremeltMinTemp", "PremeltMaxTemp", "PostmeltMinTemp", "PostmeltMaxTemp", "TmShiftLevel", "Sensitivity"})
        Announce(name);
}

void TScanningAnalysis::DoNumeratorChanged() {
    TGroupingAnalysis::DoNumeratorChanged();
    ChannelChanged();
}

void TScanningAnalysis::DoDenominatorChanged() {
    TGroupingAnalysis::DoDenominatorChanged();
    ChannelChanged();
}

void TScanningAnalysis::DoSubsetChanged() {
    TGroupingAnalysis::DoSubsetChanged();
    // Samples new to the subset may have no handler yet, and without one Curve returns what is
    // stored and calculates nothing. The failure mark is cleared so that the new set gets its own
    // attempt.
    SetSampleDataAccessHandler();
    Publish(FNormalizationFailed, false);
}

void TScanningAnalysis::DoSampleTemplateApplied() {
    TGroupingAnalysis::DoSampleTemplateApplied();
    ResetPosNegCalls();
}

void TScanningAnalysis::AfterApplyTemplate(IEMTemplate* aTemplate) {
    // A calculated analysis keeps its groups. The calls are only marked as pending here; the next
    // window read or save runs SetCalls, which works with the windows the template has set.
    if (!GetCalculated()) RebuildPosNegGroups();
    Publish(FCallsPending, true);
    TGroupingAnalysis::AfterApplyTemplate(aTemplate);
}

void TScanningAnalysis::SetSampleDataAccessHandler() {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    if (!list) return;
    // The handler holds a plain pointer to this analysis, so it must not be called after the
    // analysis is gone.
    for (std::int32_t i = 0; i < SampleCount(); ++i)
        if (Intf<IScanningDataAccess> access = Rtl::Supports<IScanningDataAccess>(list->GetSample(i)))
            access->SetDataAccessHandler([this](TDataAccessType type) { HandleDataAccess(type); });
    std::lock_guard<std::mutex> hold(FStateLock);
    // These outputs were made for the earlier set of samples.
    FSortOutput = nullptr;
    FSmoothOutput = nullptr;
    FNormalizedOutput = nullptr;
}

// ---- Stream

void TScanningAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // Pending calls are settled before the base class writes, so the stream is not written with
    // calls still waiting to be worked out.
    CheckCalls();
    TGroupingAnalysis::SaveToStream(writer, owner);
    // The fields are written without going through Window, so an undetermined range is saved as -1
    // and no search starts during saving.
    writer->WriteDouble(Read(FPremeltMinTemp), "PremeltMinTemp");
    writer->WriteDouble(Read(FPremeltMaxTemp), "PremeltMaxTemp");
    writer->WriteDouble(Read(FPostmeltMinTemp), "PostmeltMinTemp");
    writer->WriteDouble(Read(FPostmeltMaxTemp), "PostmeltMaxTemp");
    writer->WriteDouble(Read(FTmShiftLevel), "TmShiftLevel");
    writer->WriteEnum(Rtl::TypeInfo<TAnalysisMode>(), Read(FAnalysisMode), "AnalysisMode");
    writer->WriteDouble(Read(FSensitivity), "Sensitivity");
    // A template is applied to other samples, for which a basis chosen here has no meaning.
    if (!writer->OptionsAreSet(TemplateOption)) writer->WriteInteger(Read(FBasisPosition), "BasisPosition");
}

void TScanningAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // Kept aside because the load may leave the analysis without a standard; the one it had before
    // is then put back.
    Intf<GroupingModel::IGroupingStandard> standard = GetStandard();
    TGroupingAnalysis::LoadFromStream(reader, owner, version);
    if (!GetStandard()) SetStandard(standard.get());
    std::lock_guard<std::mutex> hold(FStateLock);
    FPremeltMinTemp = reader->ReadDouble("PremeltMinTemp", FPremeltMinTemp);
    FPremeltMaxTemp = reader->ReadDouble("PremeltMaxTemp", FPremeltMaxTemp);
    FPostmeltMinTemp = reader->ReadDouble("PostmeltMinTemp", FPostmeltMinTemp);
    FPostmeltMaxTemp = reader->ReadDouble("PostmeltMaxTemp", FPostmeltMaxTemp);
    FTmShiftLevel = reader->ReadDouble("TmShiftLevel", FTmShiftLevel);
    FAnalysisMode =
        static_cast<TAnalysisMode>(reader->ReadEnum(Rtl::TypeInfo<TAnalysisMode>(), "AnalysisMode", FAnalysisMode));
    if (!reader->OptionsAreSet(TemplateOption)) FBasisPosition = reader->ReadInteger("BasisPosition", FBasisPosition);
    // The sensitivity has another name in older data: version 2 is read from SensitivityValue,
    // version 3 from Sensitivity.
    FSensitivity = reader->ReadDouble(version >= 3 ? "Sensitivity" : "SensitivityValue", FSensitivity);
}

void TScanningAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TGroupingAnalysis::AfterLoad(reader, owner, version);
    // The loaded samples need their handler before their curves are asked for.
    SetSampleDataAccessHandler();
    const bool templated = reader->OptionsAreSet(TemplateOption);
    Intf<GroupingModel::IGroupingStandard> standard = GetStandard();
    // Reconnects the loaded standard samples with the analysis samples at the same position, where
    // TScanningStandardSample::Assign keeps the link. A position that is not in the list is passed
    // over.
    if (GetCalculated() && standard && !templated) {
        Intf<AnalysisModel::IStandard> samples = Rtl::As<AnalysisModel::IStandard>(standard);
        Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
        for (std::int32_t i = 0; i < samples->GetSampleCount(); ++i) {
            Intf<AnalysisModel::IStandardSample> stdSample = samples->GetSample(i);
            const std::int32_t k = list ? list->IndexOfPosition(stdSample->GetPosition()) : -1;
            auto* target = dynamic_cast<Rtl::TPersistent*>(ObjectOfIntf(stdSample.get()));
            if (k >= 0 && target) target->Assign(dynamic_cast<Rtl::TPersistent*>(ObjectOfIntf(list->GetSample(k).get())));
        }
    }
    ResolveStandardSamples(version);
    // For data before version 4 the calls are worked out again at the next window read or save,
    // with the stored windows kept. Templates are left out here, as AfterApplyTemplate marks the
    // calls itself.
    if (version < 4 && !templated) {
        Publish(FCallsPending, true);
        if (!GetCalculated()) RebuildPosNegGroups();
    }
}

// ---- Registration while the package is loaded

namespace {
// The constructors of these constants register the classes while the package loads, before an
// analysis can create its standard by class id.
const Rtl::TClassRegistrar RegisterScanningSample(TScanningSample::StaticClass());
const Rtl::TClassRegistrar RegisterScanningStandardSample(TScanningStandardSample::StaticClass());
const Rtl::TClassRegistrar RegisterScanningStandard(TScanningStandard::StaticClass());
const Rtl::TClassRegistrar RegisterScanningRequestor(TScanningSmoothRequestor::StaticClass());
const Rtl::TClassRegistrar RegisterScanningFilter(TScanningAnlsFilterController::StaticClass());
const Rtl::TClassRegistrar RegisterScanningAnalysis(TScanningAnalysis::StaticClass());
// TScanningAnalysis::Constructed and CreateStandardSample create their objects by the
// ScanningStandard and ScanningStdSample ids, so a change has to be made in both places.
const BaseModel::TModelClassIdsRegistrar ScanningAnalysisClassIds({
    {"ScanningStdSample", "Scanning Standard Sample", "Other", &TScanningStandardSample::StaticClass()},
    {"ScanningStandard", "Scanning Standard", "Melt Standard", &TScanningStandard::StaticClass()},
    {"ScanningSmoothingRequestor", "ScanningSmoothingRequestor", "Pre-Calc Requestor",
     &TScanningSmoothRequestor::StaticClass()},
});
} // namespace

} // namespace ScanModel
