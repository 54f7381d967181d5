/*
 * Sorts the shifted melt curves of the included samples into groups with scores, and calls each
 * high-resolution melt of a subset with a melt detector. Both calculators hand an algorithm its
 * data, keep its answers in a results object and then turn that object into an output with one
 * data object per sample. The grouping calculator first copies its input into members in
 * BeforeCalculate; DoCalculate and CreateOutput read those members, so the three must run in that
 * order for the same input. Results are tied to samples by position, so a sample without a stored
 * result still gets an entry marked as having no data.
 */
#include "analysis/melting/scanning/ScanCalcSupport.h"
#include "analysis/melting/scanning/impScanCalculators.h"
#include "analysis/melting/scanning/intScanAlgorithms.h"

#include "analysis/melting/melt/MeltArrays.h"
#include "analysis/melting/melt/intMeltDetectorAlgorithm.h"
#include "model/uModelClassIds.h"
#include "model/uZDutils.h"
#include "platform/rtl/Exceptions.h"

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseModel::uZDutils;
using namespace ScanModel::Support;
using GroupingModel::TgrStandardMode;
using MeltModel::FromTc;
using MeltModel::ToTc;
using Rtl::Intf;

namespace ScanModel {

namespace {


// The item of the shift output at a location; a location outside it is a range error.
Intf<IScanTmShiftData> ShiftedAt(IScanTmShiftOutput* output, std::int32_t location) {
    // Locations come from the caller's lists and index the shift output directly, so both ends are
    // checked here, before the lookup, and the message names the location and the count.
    if (location < 0 || location >= output->GetCount())
        throw Rtl::ERangeError("Range check error: location " + std::to_string(location) + " of " +
                               std::to_string(output->GetCount()) + " shifted curves");
    return output->GetShiftedData(location);
}
} // namespace

// ---- TScanningInput

void TScanningInput::SetCalls(const MeltModel::TMeltDetectorCallArray& value) {
    // CalcAlreadyError comes before the assignment here and in the setters below, with the name of
    // the value; a new setter should keep that order, so that a refusal comes before the field
    // changes.
    CalcAlreadyError("Calls");
    FCalls = value;
}
void TScanningInput::SetKindOfStandard(TgrStandardMode value) {
    CalcAlreadyError("StandardsType");
    // Three standard modes are accepted, and the check stands before the assignment. A new mode
    // has to be added here as well as wherever the mode is used.
    Rtl::Assert(value == GroupingModel::smAutoGroup || value == GroupingModel::smUseInternal ||
                    value == GroupingModel::smCanonicalGroup,
                "Illegal Standard Mode in " + std::string(ClassName()), "impScanningCalculator");
    FKindOfStandard = value;
}
void TScanningInput::SetMaxTemp(double value) {
    CalcAlreadyError("MaxTemp");
    FMaxTemp = value;
}
void TScanningInput::SetMinTemp(double value) {
    CalcAlreadyError("MinTemp");
    FMinTemp = value;
}
void TScanningInput::SetSensitivity(double value) {
    CalcAlreadyError("Sensitivity");
    FSensitivity = value;
}
void TScanningInput::SetTmShiftOutput(IScanTmShiftOutput* value) {
    CalcAlreadyError("TmShiftOutput");
    FTmShiftOutput = value;
}

// Collects the reasons instead of stopping at the first, so that one call tells the user all that
// is wanting. The base class's check runs first, and its refusal stands even when the checks below
// pass.
bool TScanningInput::ReadyToCalculate(std::string& message) {
    bool ready = TProgramChannelCalcInput::ReadyToCalculate(message);
    // A negative number marks a value as not set: -1.0 is refused, 0.0 passes. Missing standards
    // are a reason only with smUseInternal; the other modes can run without them.
    const std::pair<bool, const char*> checks[] = {
        {FCalls.empty(), "Calls not set"},
        {FIncludedLocations.empty(), "No included samples"},
        {FMaxTemp < 0.0, "Postmelt Max Temp not set"},
        {FMinTemp < 0.0, "Postmelt Min Temp not set"},
        {FSensitivity < 0.0, "Sensitivity not set"},
        {!FTmShiftOutput, "No shifted data"},
        {FStandardLocations.empty() && FKindOfStandard == GroupingModel::smUseInternal, "No Standards set"},
    };
    for (const auto& [failed, reason] : checks)
        if (failed) {
            AddReason(message, reason);
            ready = false;
        }
    return ready;
}

// A null input or one of another class fails the cast and counts as different.
bool TScanningInput::InputSame(ICalcInput* input) {
    if (!TProgramChannelCalcInput::InputSame(input)) return false;
    auto* other = dynamic_cast<TScanningInput*>(input);
    return other && SameComputation(*other);
}

// Decides whether two inputs would give the same result. A setting that influences the calculation
// has to be compared here too, or inputs that differ in it would count as equal.
bool TScanningInput::SameComputation(TCalcInput& other) {
    if (!TProgramChannelCalcInput::SameComputation(other)) return false;
    auto* s = dynamic_cast<TScanningInput*>(&other);
    // The two temperatures may differ within Tolerance, but the sensitivity must match exactly.
    // Two inputs that both lack a shift output are not the same, because both must be present
    // before SameAs is asked. The lists are compared in order, so the same locations in another
    // sequence count as a different computation.
    return s && s->FCalls == FCalls && s->FIncludedLocations == FIncludedLocations &&
           s->FKindOfStandard == FKindOfStandard && IsAlmostEqual(s->FMaxTemp, FMaxTemp, Tolerance) &&
           IsAlmostEqual(s->FMinTemp, FMinTemp, Tolerance) && s->FSensitivity == FSensitivity && FTmShiftOutput &&
           s->FTmShiftOutput && s->FTmShiftOutput->SameAs(Rtl::As<ICalcOutput>(FTmShiftOutput).get()) &&
           s->FStandardLocations == FStandardLocations && s->FStandardGroups == FStandardGroups &&
           s->FStandardNames == FStandardNames;
}

// ---- TScanningOutput

Intf<IScanningData> TScanningOutput::GetScanningData(std::int32_t index) {
    return Rtl::As<IScanningData>(GetItems(index));
}

void TScanningOutput::AddData(std::int32_t group, double score, std::int32_t position, bool hasData,
                              const std::string& error) {
    Add(static_cast<TBaseOutputData*>(Rtl::New<TScanningData>(group, score, position, hasData, error)));
}

// ---- TScanningCalculator

Intf<ICalcInput> TScanningCalculator::CreateInput() { return InputOf(Rtl::New<TScanningInput>()); }

// Turns the input's location-based data into arrays indexed by included sample. With included
// locations {2, 5}, Flors[1], Calls[1] and FSamplesWithData[1] all belong to location 5. The rest
// of the calculator relies on these arrays staying parallel.
void TScanningCalculator::BeforeCalculate(ICalcInput* input) {
    TProgramCalculator::BeforeCalculate(input);
    Intf<IScanningInput> s = input ? Rtl::Supports<IScanningInput>(input) : nullptr;
    // The lines below use s without another test, so they rely on InvalidInput not returning.
    if (!s) InvalidInput("IScanningInput");
    KindOfStandard = s->GetKindOfStandard();
    MaxTemp = s->GetMaxTemp();
    MinTemp = s->GetMinTemp();
    Sensitivity = s->GetSensitivity();
    Intf<IScanTmShiftOutput> shifted = s->GetTmShiftOutput();
    // The axis of the first shifted curve, whether or not that sample is included, serves all
    // included curves. An empty shift output gives an empty axis, and ShiftedAt then refuses the
    // first included location.
    Temps = shifted->GetCount() > 0 ? shifted->GetShiftedData(0)->GetShiftedMeltTemps() : TScanVector();
    IncludedLocations = s->GetIncludedLocations();
    const MeltModel::TMeltDetectorCallArray calls = s->GetCalls();
    Calls.assign(IncludedLocations.size(), MeltModel::mdcNone);
    Flors.assign(IncludedLocations.size(), {});
    FSamplesWithData.clear();
    for (std::size_t i = 0; i < IncludedLocations.size(); ++i) {
        const std::int32_t location = IncludedLocations[i];
        Intf<IScanTmShiftData> item = ShiftedAt(shifted.get(), location);
        // The calls are a list of their own whose length may differ from the shift output's, hence
        // a second check. ShiftedAt has already refused negative locations, so the cast cannot
        // wrap round.
        if (static_cast<std::size_t>(location) >= calls.size())
            throw Rtl::ERangeError("Range check error: location " + std::to_string(location) + " of " +
                                   std::to_string(calls.size()) + " calls");
        Calls[i] = calls[static_cast<std::size_t>(location)];
        Flors[i] = item->GetShiftedMeltCurve();
        // Keeps the sample's position, which may differ from its location in the shift output; the
        // results and the output are keyed by it.
        FSamplesWithData.push_back(item->GetPosition());
    }
    StandardLocations = s->GetStandardLocations();
    // Emptied before the early return below, so that a run without standards does not see those of
    // the run before.
    StdFlors.clear();
    StdTemps.clear();
    StdGroups.clear();
    StdNames.clear();
    if (StandardLocations.empty()) return;
    StdGroups = s->GetStandardGroups();
    StdNames = s->GetStandardNames();
    // Unlike the included samples, each standard brings its own temperature axis. StdFlors and
    // StdTemps follow the order of StandardLocations.
    for (std::int32_t location : StandardLocations) {
        Intf<IScanTmShiftData> item = ShiftedAt(shifted.get(), location);
        StdFlors.push_back(item->GetShiftedMeltCurve());
        StdTemps.push_back(item->GetShiftedMeltTemps());
    }
}

void TScanningCalculator::DoCalculate(Intf<ICalcResults>& results) {
    Intf<IScanningAlgorithm> a = NewAlgorithm<IScanningAlgorithm>("ScanningAlgorithm");
    a->SetTemps(ToTc(Temps));
    a->SetFlors(ToTc(Flors));
    a->SetCall(Calls);
    a->SetStdTemps(ToTc(StdTemps));
    a->SetStdFluors(ToTc(StdFlors));
    a->SetStdGroups(StdGroups);
    a->SetStdNames(StdNames);
    a->SetMinTemp(MinTemp);
    a->SetMaxTemp(MaxTemp);
    a->SetSensitivity(Sensitivity);
    // The standard mode chosen in the input selects the algorithm's method.
    a->SetMethod(KindOfStandard);
    a->SetMaxSamples(MaxPossibleSamples());
    if (!a->Calculate()) CalcWarning(a->GetErrorMessage(), 7071, a->GetUserMessage());
    auto* made = Rtl::New<TScanningResults>();
    results = ResultsOf(made);
    made->SetGroup(a->GetGroups());
    made->SetGroupStandards(a->GetGroupStandards());
    made->SetNumGroups(a->GetNumGroups());
    made->SetScore(a->GetScores());
    // The positions are in the same order as the curves given to the algorithm, so CreateOutput
    // can find a sample's group and score through its position.
    made->SetPositions(FSamplesWithData);
}

// Picks the standard that represents each group, then writes one data object per included sample.
// It reads IncludedLocations, StandardLocations and FSamplesWithData as BeforeCalculate left them,
// so they must still belong to the run that made these results.
Intf<ICalcOutput> TScanningCalculator::CreateOutput(ICalcResults* results) {
    Intf<IScanningResults> s = results ? Rtl::Supports<IScanningResults>(results) : nullptr;
    if (!s) InvalidResults("IScanningResults");
    auto* output = Rtl::New<TScanningOutput>();
    Intf<ICalcOutput> result = OutputOf(output);
    const std::vector<std::int32_t> groups = s->GetGroup();
    const std::vector<double> scores = s->GetScore();
    const std::int32_t numGroups = s->GetNumGroups();
    std::vector<std::int32_t> standards = s->GetGroupStandards();
    // The best-scoring standard of each group stands for it, ties to the first; a standard in a group outside
    // the list (the "Unknown" and "Negative" codes) takes no part.
    std::vector<double> best(static_cast<std::size_t>(std::max(numGroups, 0)), -1.0);
    // Suppose the included locations are {3, 7, 9}, the standards {7, 9}, all three in group 1
    // with scores 0.9, 0.8 and 0.95. Location 3 is skipped as no standard, location 7 sets entry 0
    // to 2, and location 9 beats it and sets 3. That becomes FSamplesWithData[2], the position of
    // location 9.
    for (std::size_t i = 0; i < IncludedLocations.size() && i < groups.size() && i < scores.size(); ++i) {
        if (IndexIn(StandardLocations, IncludedLocations[i]) < 0) continue;
        // Group numbers count from 1 and the lists from 0. A code of zero or below turns negative
        // here and is skipped by the next test.
        const std::int32_t g = groups[i] - 1;
        if (g < 0 || static_cast<std::size_t>(g) >= best.size() || static_cast<std::size_t>(g) >= standards.size())
            continue;
        // The strict comparison keeps the first of equal scores, and the start value of -1.0 lets
        // a score of 0 win. A group in which no standard takes part keeps the algorithm's own
        // entry.
        if (scores[i] > best[static_cast<std::size_t>(g)]) {
            best[static_cast<std::size_t>(g)] = scores[i];
            standards[static_cast<std::size_t>(g)] = static_cast<std::int32_t>(i) + 1;
        }
    }
    // Included indexes (from 1) become sample positions; an entry that is no included index becomes -1.
    for (std::int32_t& entry : standards)
        entry = entry >= 1 && static_cast<std::size_t>(entry) <= FSamplesWithData.size()
                    ? FSamplesWithData[static_cast<std::size_t>(entry - 1)]
                    : -1;
    output->SetGroupStandards(standards);
    output->SetNumGroups(numGroups);
    const TErrorTexts errors(results);
    const auto stored = FirstIndexes(errors.Positions());
    for (std::int32_t p : FSamplesWithData) {
        const auto at = stored.find(p);
        // A position without a stored result gets an index just past the groups, which leads to
        // the branch for no data: group -1 and score 0.0. A sample with a group but no score keeps
        // its group and gets 0.0.
        const auto i = at == stored.end() ? groups.size() : static_cast<std::size_t>(at->second);
        if (i >= groups.size()) output->AddData(-1, 0.0, p, false, std::string());
        else output->AddData(groups[i], i < scores.size() ? scores[i] : 0.0, p, true, errors.For(p));
    }
    return result;
}

// ---- the scan detector

Intf<IScanDetectData> TScanDetectOutput::GetData(std::int32_t index) { return Rtl::As<IScanDetectData>(GetItems(index)); }

void TScanDetectOutput::AddData(MeltModel::TMeltDetectorCall call, const TScanVector& diffCurve,
                                const TScanVector& diffTemps, const TScanVector& smoothCurve,
                                const TScanVector& smoothTemps, std::int32_t position, bool hasData,
                                const std::string& error) {
    // The constructor takes the smoothed pair before the call and the difference pair, the reverse
    // of this method's order. All four are TScanVector, so a swapped pair would compile unnoticed.
    Add(static_cast<TBaseOutputData*>(static_cast<MeltModel::TTMData*>(
        Rtl::New<TScanDetectData>(smoothCurve, smoothTemps, call, diffCurve, diffTemps, position, hasData, error))));
}

Intf<ICalcInput> TScanDetectorCalculator::CreateInput() { return InputOf(Rtl::New<AnalysisModel::TMeltInput>()); }

// Smooths the sorted melts, lets the detector call them from both the smoothed and the measured
// data, and stores the calls beside the curves.
void TScanDetectorCalculator::DoCalculate(Intf<ICalcResults>& results) {
    bool anyCurve = false;
    // Stops at the first curve that holds data; a missing or empty sort output leaves anyCurve
    // false and leads to the warning.
    for (std::int32_t i = 0; FSortOutput && i < FSortOutput->Count() && !anyCurve; ++i)
        anyCurve = FSortOutput->GetData(i)->GetMeltingCurve().Length() > 0;
    if (!anyCurve) CalcWarning("No Fluoresence and Temperature data", 7073);
    AnalysisModel::TMeltMatrix fluor, temp;
    GetFluorTemp(fluor, temp);
    // These are the figures TScanningSmoothRequestor answers when it has melts smoothed in
    // advance; keep the two in step, or the advance work no longer matches this request.
    Intf<AnalysisModel::ISmoothOutput> smoothed = GetSmoothedData(512, 1);
    if (!smoothed) InvalidResults("ISmoothOutput");
    const TScanVector smoothTemps = smoothed->GetMeltingTemps();
    const TScanMatrix smoothCurves = smoothed->GetMeltingCurves();
    Intf<MeltModel::IMeltDetectorAlgorithm> detector =
        NewAlgorithm<MeltModel::IMeltDetectorAlgorithm>("MeltDetectorAlgorithm");
    detector->SetSmoothTemps(ToTc(smoothTemps));
    detector->SetSmoothFlors(ToTc(smoothCurves));
    detector->SetMeltNoise(ToTc(smoothed->GetMeltNoise()));
    detector->SetMaxPossibleSamples(MaxPossibleSamples());
    detector->SetChemistry("SYBR");
    TtcFloatMatrix detectorFluors, detectorTemps;
    MeltModel::MeasuredForDetector(FSortOutput.get(), fluor, temp, smoothTemps, detectorFluors, detectorTemps);
    detector->SetFluors(detectorFluors);
    detector->SetTemps(detectorTemps);
    if (!detector->Calculate()) CalcWarning(detector->GetErrorMessage(), 7072);
    auto* made = Rtl::New<TScanDetectResults>();
    results = ResultsOf(made);
    made->SetCalls(detector->GetCall());
    made->SetDiffMeltingCurves(smoothed->GetDiffMeltingCurves());
    // The difference curves are stored with the smoothed axis, so both kinds of curve share one
    // set of temperatures.
    made->SetDiffMeltingTemps(smoothTemps);
    made->SetSmoothTemps(smoothTemps);
    made->SetSmoothCurves(smoothCurves);
    // CreateOutput uses a position's place in this list as the index of its call and curve rows,
    // so the order must match the order of the smoothed rows.
    made->SetPositions(SubsetPositions());
}

Intf<ICalcOutput> TScanDetectorCalculator::CreateOutput(ICalcResults* results) {
    Intf<IScanDetectResults> d = results ? Rtl::Supports<IScanDetectResults>(results) : nullptr;
    if (!d) InvalidResults("IScanDetectResults");
    auto* output = Rtl::New<TScanDetectOutput>();
    Intf<ICalcOutput> result = OutputOf(output);
    const TErrorTexts errors(results);
    const auto stored = FirstIndexes(errors.Positions());
    const MeltModel::TMeltDetectorCallArray calls = d->GetCalls();
    const TScanMatrix diff = d->GetDiffMeltingCurves(), smooth = d->GetSmoothCurves();
    const TScanVector diffTemps = d->GetDiffMeltingTemps(), smoothTemps = d->GetSmoothTemps();
    // Each position of the subset gets an entry, in subset order. One that is not among the stored
    // results gets mdcNone, empty curves and no data.
    for (std::int32_t p : SubsetPositions()) {
        const auto at = stored.find(p);
        if (at == stored.end()) {
            output->AddData(MeltModel::mdcNone, {}, {}, {}, {}, p, false, std::string());
            continue;
        }
        const auto k = static_cast<std::size_t>(at->second);
        // When the lengths differ, the axis is replaced by a new one as long as the curve: 511
        // values against 512 temperatures are stored with 511 entries that are not taken from the
        // smoothed axis.
        const TScanVector curve = MeltModel::RowOf(diff, k);
        // A curve and its axis are of one length (a detector data object refuses others).
        output->AddData(k < calls.size() ? calls[k] : MeltModel::mdcNone, curve,
                        curve.size() == diffTemps.size() ? diffTemps : TScanVector(curve.size()),
                        MeltModel::RowOf(smooth, k), smoothTemps, p, true, errors.For(p));
    }
    return result;
}

// ---- registration while the package is loaded

namespace {
// The constructors of these constants do the registering, so they matter although no code refers
// to them by name. The aliases are further names for the calculators; the detector's is
// "ScanDetectCalculator", not its class name without the T.
const Rtl::TClassRegistrar RegisterScanning(TScanningCalculator::StaticClass());
const Rtl::TClassAliasRegistrar ScanningAlias(TScanningCalculator::StaticClass(), "ScanningCalculator");
const Rtl::TClassRegistrar RegisterDetector(TScanDetectorCalculator::StaticClass());
const Rtl::TClassAliasRegistrar DetectorAlias(TScanDetectorCalculator::StaticClass(), "ScanDetectCalculator");
const Rtl::TClassRegistrar RegisterScanningInput(TScanningInput::StaticClass());
const Rtl::TClassRegistrar RegisterScanningResults(TScanningResults::StaticClass());
const Rtl::TClassRegistrar RegisterDetectResults(TScanDetectResults::StaticClass());
// The detector has no input class in this table because it takes the general TMeltInput.
const BaseModel::TModelClassIdsRegistrar ScanningClassIds({
    {"ScanningInput", "Scanning Calculator Input", "Other", &TScanningInput::StaticClass()},
    {"ScanningResults", "Scanning Calculator Results", "Other", &TScanningResults::StaticClass()},
    {"ScanDetectResults", "Scanning Detector Calculator Results", "Other", &TScanDetectResults::StaticClass()},
});
} // namespace

} // namespace ScanModel
