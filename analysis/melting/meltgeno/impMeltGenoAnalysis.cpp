/*
 * Assigns the samples of a melting run to genotype groups and keeps the settings, standards and
 * saved form this needs. A settings change drops the old result; DoCalculate then runs a detector
 * calculator, a typer pass over standards and controls when standards are in use, and a typer pass
 * over the whole run. SetCalcInputs feeds these passes, and the group numbers that come back are
 * matched to genotypes before samples are put into groups. Setters, the calculation and standard
 * copies share the data guard: calculators run under its read side, results and groups change
 * under its write side. The standard is one object owned by the analysis, filled by copying, which
 * passes on questions about its origin to a helper object.
 */
#include "analysis/melting/meltgeno/impMeltGenoAnalysis.h"

#include "analysis/framework/intAnlsCalculator.h"
#include "analysis/melting/meltgeno/intMeltGenoCalc.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "model/uModelClassIds.h"
#include "platform/core/DebugOutput.h"
#include "foundation/framework/services/intService.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

using namespace BaseModel;
using namespace BaseRuntime;
using namespace GroupingModel;
using AnalysisModel::EBaseAnalysis;
using AnalysisModel::IExternalStandard;
using AnalysisModel::IExternalStandardSource;
using AnalysisModel::IGroupingGroup;
using AnalysisModel::IStandard;
using Rtl::Intf;

namespace MeltGenoModel {

namespace {
const char* const UnitName = "impMeltGenoAnalysis";
// Tested with OptionsAreSet on load. When set, LoadFromStream fits the two temperature limits to
// the experiment one by one, and AfterLoad leaves out its range resets.
constexpr std::uint32_t TemplateOption = 16;
// The one negative number that GroupOf lets through. Samples with it go into the last group of the
// list.
constexpr std::int32_t NegativeGroup = -3;
const char* const TooManyStandards = "Experiment has too many melt standards";
const char* const ThresholdOrder = "Resolution threshold must be lower than the score threshold.";
// Starts with an empty line so that it stands as a paragraph of its own after the message it is
// appended to.
const char* const AutoGroupHint = "\r\n\r\nUse Auto-Group to see the auto-called groups.";

// A write or read section of a data guard, left also when an exception passes.
struct TWriteSection {
    // The guard is held as a plain pointer and used without a null test, so it must exist and
    // outlive the section.
    explicit TWriteSection(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartWriting(); }
    ~TWriteSection() { Sync->StopWriting(); }
    TRTL_MREWSync* Sync;
};
struct TReadSection {
    explicit TReadSection(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartReading(); }
    ~TReadSection() { Sync->StopReading(); }
    TRTL_MREWSync* Sync;
};

// Between BeginUpdate and EndUpdate of a list, the end also on failure.
struct TUpdateSection {
    // Holds no reference to the list. The callers keep it alive through an interface variable
    // declared before the section, which is therefore released after EndUpdate.
    explicit TUpdateSection(IEMRoot* root) : Root(root) { Root->BeginUpdate(); }
    ~TUpdateSection() { Root->EndUpdate(); }
    IEMRoot* Root;
};

// Goes from an interface to the object behind it, so that Assign can be called on it. Null comes
// back for a null input, for an object without IVodRoot and for one that is not a TPersistent. The
// result holds no reference: the caller's interface has to keep the object alive.
Rtl::TPersistent* PersistentOf(Rtl::IInterface* x) {
    Intf<IVodRoot> root = x ? Rtl::Supports<IVodRoot>(x) : nullptr;
    return root ? dynamic_cast<Rtl::TPersistent*>(root->GetObject()) : nullptr;
}

// Null and objects without a name both give an empty string, so messages can use the result
// unchecked.
std::string NameOf(Rtl::IInterface* x) {
    Intf<IEMNamedObject> named = x ? Rtl::Supports<IEMNamedObject>(x) : nullptr;
    return named ? named->GetName() : std::string();
}

// A missing list counts as empty, so loops bounded by this count simply do not run.
std::int32_t CountOf(AnalysisModel::IAnalysisSampleList* list) {
    Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return items ? items->GetCount() : 0;
}

// "%s" replaced by the values in their order.
std::string Fmt(const std::string& pattern, const std::vector<std::string>& values) {
    // The search goes on in the pattern and not in the output, so a sample name that itself holds
    // "%s" is not expanded. Missing values become empty and surplus ones are ignored: "a %s b %s"
    // with the single value x gives "a x b ".
    std::string out;
    std::size_t next = 0, from = 0;
    for (std::size_t at = pattern.find("%s"); at != std::string::npos; at = pattern.find("%s", from)) {
        out += pattern.substr(from, at - from);
        out += next < values.size() ? values[next++] : std::string();
        from = at + 2;
    }
    return out + pattern.substr(from);
}

// Being noreturn, this ends the checks that call it; the code after them relies on the checked
// condition. Note that the exception takes the text before the number.
[[noreturn]] void Raise(std::int32_t number, const std::string& text, TNelkoExceptionSeverity severity = NelkoES_Warning) {
    throw EBaseAnalysis(text, number, severity);
}

// Used where loading repairs a value and goes on. Without an installed Nelko, or when it has no
// error handler, the message goes to the debug output instead.
void ReportSilently(std::uint32_t number, TNelkoExceptionSeverity severity, const std::string& text) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(number, severity, text, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(number) + ": " + text);
}

// Genotypes are told apart without regard to letter case.
bool SameGenotype(const std::string& a, const std::string& b) {
    // The lengths are compared first because std::equal with one end iterator reads as many
    // characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts are needed because tolower is undefined for negative values, which a
               // plain char can have for letters outside ASCII.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
// Gives the first match or -1. DoCalculate uses the index for its group table too, so both must
// keep the same order.
std::int32_t IndexOfGenotype(const std::vector<std::string>& list, const std::string& genotype) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (SameGenotype(list[i], genotype)) return static_cast<std::int32_t>(i);
    return -1;
}

// The calculator answers a positive group, 0 (unknown) or -3 (negative); any other number counts as unknown.
std::int32_t GroupOf(IGenotypeData* data) {
    // Examples: 4 stays 4, -3 stays -3, while -1 and -7 become 0. Callers can therefore test for
    // "no real group" with G <= 0.
    const std::int32_t g = data->GetGroup();
    return g == NegativeGroup || g >= 0 ? g : 0;
}
// The wording for messages: -3 gives "Negative", 0 gives "Unknown" and 4 gives "4".
std::string GroupText(std::int32_t group) { return group == NegativeGroup ? "Negative" : group <= 0 ? "Unknown" : std::to_string(group); }

bool Contains(const std::vector<std::int32_t>& values, std::int32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::int32_t PositionOf(IGenotypeData* data) { return Rtl::As<IBaseOutputData>(Intf<Rtl::IInterface>(data))->GetPosition(); }

bool SameWaveLengths(IChannel* a, IChannel* b) {
    // With a null on either side the pointers themselves are compared, so two missing channels are
    // the same and one missing channel is a difference.
    if (!a || !b) return a == b;
    return a->GetEmissionWL() == b->GetEmissionWL() && a->GetExcitationWL() == b->GetExcitationWL();
}

Intf<IStandard> StandardOf(Rtl::IInterface* standard) { return standard ? Rtl::Supports<IStandard>(standard) : nullptr; }

// A null standard and one without samples both give 0, so one test covers both cases.
std::int32_t SampleCountOf(Rtl::IInterface* standard) {
    Intf<IStandard> s = StandardOf(standard);
    return s ? s->GetSampleCount() : 0;
}

// The first sample of the standard has its smoothed curve.
bool FirstSampleSmoothed(Rtl::IInterface* standard) {
    // Looks at the first sample alone and lets it speak for the whole standard. An empty standard,
    // or a first sample of another kind, gives false. The count is tested before GetSample(0) is
    // called.
    Intf<IStandard> s = StandardOf(standard);
    Intf<IGenotypeStandardSample> first =
        s && s->GetSampleCount() > 0 ? Rtl::Supports<IGenotypeStandardSample>(s->GetSample(0)) : nullptr;
    return first && !first->GetSmoothedMeltingCurve().empty();
}
} // namespace

// ---- TMeltGenoAnalysis

void TMeltGenoAnalysis::Constructed() {
    TGroupingAnalysis::Constructed();
    FScoreThreshold = 0.7;
    FResThreshold = 0.1;
    FMinTemp = 0;
    // Stands for "no upper limit yet". Initialize lowers it to the top of the melt data once that
    // is known, for example from INT_MAX to 95.
    FMaxTemp = INT_MAX;
    CreateDefaultGroups(true);
    // The analysis gets its own standard object at once. Later code copies into this object and
    // does not replace it, so it has to exist before UseStandard or a calculation runs.
    Intf<IEMRoot> standard = intDUDuvModelSvc::ExpModel()->CreateObject("GenoStd", AsEMRoot(), std::string());
    SetStandard(Rtl::As<IGroupingStandard>(standard).get());
}

// Writes the fields directly, so the threshold checks and notifications of the setters do not run
// here. The temperature window is not touched by this method.
void TMeltGenoAnalysis::DoClear(bool notify, bool deep) {
    TGroupingAnalysis::DoClear(notify, deep);
    FScoreThreshold = 0.7;
    FResThreshold = 0.1;
    FSensitivity = gsNormal;
}

std::int32_t TMeltGenoAnalysis::MinR() { return static_cast<std::int32_t>(std::nearbyint(GetMinMeltTemp())); }
std::int32_t TMeltGenoAnalysis::MaxR() { return static_cast<std::int32_t>(std::nearbyint(GetMaxMeltTemp())); }

// The index is a place in the sample list, not a plate position; DoCalculate translates positions
// with IndexOfPosition first.
Intf<IGenotypeSample> TMeltGenoAnalysis::GetSample(std::int32_t index) {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    if (!list) throw Rtl::EIntfCastError("Interface not supported: the analysis has no samples");
    return Rtl::As<IGenotypeSample>(list->GetSample(index));
}

// The order matters: DoCalculate finds "Unknown" as the last but one group and "Negative" as the
// last. Groups already in the list count towards the six, so after two genotype groups the loop
// adds "3" to "6", which makes eight groups with the two special ones.
void TMeltGenoAnalysis::CreateDefaultGroups(bool addNumbered) {
    Intf<IEMList> groups = GetGroups();
    if (addNumbered)
        while (groups->GetCount() < 6) AddGroup(std::to_string(groups->GetCount() + 1), true);
    if (addNumbered && FSensitivity == gsHigh)
        for (const char* name : {"7", "8", "9"}) AddGroup(name, true);
    AddGroup("Unknown", true);
    AddGroup("Negative", true);
}

// Keeps at least 3 degrees between the limits by pushing the maximum up. With a maximum of 70, a
// new minimum of 68 moves the maximum to 71, provided the data reach that far. Otherwise the
// result is false and nothing has changed.
bool TMeltGenoAnalysis::SetMinTempImpl(std::int32_t value, bool notify) {
    if (value < MinR()) return false;
    // Computed in 64 bits because value + 3 would overflow for a value close to INT_MAX.
    if (static_cast<std::int64_t>(FMaxTemp) < static_cast<std::int64_t>(value) + 3) {
        if (static_cast<std::int64_t>(value) + 3 > MaxR()) return false;
        FMaxTemp = value + 3;
        // The pushed limit is announced whatever notify says, and before the new minimum is
        // stored.
        Announce("MaxTemp");
    }
    FMinTemp = value;
    InformationChanged();
    if (notify) Announce("MinTemp");
    return true;
}

// The mirror of SetMinTempImpl: a maximum of 62 with a minimum of 60 pushes the minimum down to
// 59, or is refused if the data begin at 60. The upper bound is checked only when the melt data
// give a positive maximum.
bool TMeltGenoAnalysis::SetMaxTempImpl(std::int32_t value, bool notify) {
    if (value > MaxR() && GetMaxMeltTemp() > 0) return false;
    if (static_cast<std::int64_t>(value) - 3 < FMinTemp) {
        if (static_cast<std::int64_t>(value) - 3 < MinR()) return false;
        FMinTemp = value - 3;
        Announce("MinTemp");
    }
    FMaxTemp = value;
    InformationChanged();
    if (notify) Announce("MaxTemp");
    return true;
}

// The upper bound is applied last and wins when the data span less than 3 degrees. For data from
// 60 to 62 the value becomes 59, which SetMinTempImpl refuses, so nothing changes. std::clamp
// would not do here, as it requires the lower bound not to exceed the upper one.
void TMeltGenoAnalysis::SetMinTemp(std::int32_t value) {
    const std::int32_t lower = MinR(), upper = MaxR() - 3;
    if (value < lower) value = lower;
    if (value > upper) value = upper;
    if (value != FMinTemp && SetMinTempImpl(value, true)) {
        InvalidateCalculation();
        // A limit set by hand switches the algorithm's own choice off; while that is on,
        // SetCalcInputs sends zeros and the chosen limits would have no effect.
        SetAlgoOptimizeMeltTemp(false);
    }
}

// Works like SetMinTemp with the bounds shifted: the lowest maximum is 3 degrees above the start
// of the data. A span under 3 degrees again ends in a refusal by the Impl method.
void TMeltGenoAnalysis::SetMaxTemp(std::int32_t value) {
    const std::int32_t lower = MinR() + 3, upper = MaxR();
    if (value < lower) value = lower;
    if (value > upper) value = upper;
    if (value != FMaxTemp && SetMaxTempImpl(value, true)) {
        InvalidateCalculation();
        SetAlgoOptimizeMeltTemp(false);
    }
}

// The value is first brought into 0 to 1, then has to be strictly below the score threshold. The
// negated comparison also catches NaN, which passes through clamp. The exception comes before any
// field changes.
void TMeltGenoAnalysis::SetResThreshold(double value) {
    const double v = std::clamp(value, 0.0, 1.0);
    if (v == FResThreshold) return;
    if (!(v < FScoreThreshold)) Raise(7053, ThresholdOrder);
    FResThreshold = v;
    InvalidateCalculation();
    InformationChanged();
    Announce("ResThreshold");
}

// Strictly above the resolution threshold, tested against the current one. Whoever changes both
// must pick an order in which the pair is valid after the first call too; ResetSettings shows how.
void TMeltGenoAnalysis::SetScoreThreshold(double value) {
    const double v = std::clamp(value, 0.0, 1.0);
    if (v == FScoreThreshold) return;
    if (!(v > FResThreshold)) Raise(7054, ThresholdOrder);
    FScoreThreshold = v;
    InvalidateCalculation();
    InformationChanged();
    Announce("ScoreThreshold");
}

void TMeltGenoAnalysis::SetSensitivity(TgtSensitivity value) {
    if (value == FSensitivity) return;
    FSensitivity = value;
    // Called before the write section below, because DoInvalidateCalculation enters a write
    // section of its own.
    InvalidateCalculation();
    {
        // The groups are the calculation's too: they change only under the data guard.
        TWriteSection write(GetDataGuard());
        Intf<IEMRoot> groups = Rtl::As<IEMRoot>(GetGroups());
        // Declared after the write section and so destroyed before it: EndUpdate runs while the
        // guard is still held.
        TUpdateSection update(groups.get());
        groups->Clear(true, true);
        // The number of groups depends on the sensitivity, with nine numbered ones for gsHigh and
        // six otherwise, so the list is built anew from the value just stored.
        CreateDefaultGroups(true);
    }
    InformationChanged();
    Announce("Sensitivity");
}

void TMeltGenoAnalysis::ResetSettings() {
    // The window is set one degree inside each end of the data: 61 to 94 for data from 60 to 95.
    SetMinTemp(MinR() + 1);
    SetMaxTemp(MaxR() - 1);
    // Has to follow the two temperature setters, since each of them switches this option off when
    // it changes a limit.
    SetAlgoOptimizeMeltTemp(true);
    // The order keeps the thresholds valid in between. With a score threshold of 0.05, setting the
    // resolution to 0.1 first would raise 7053. With a score of 0.9 and a resolution of 0.8,
    // setting the score to 0.7 first would raise 7054.
    if (FScoreThreshold <= 0.1) {
        SetScoreThreshold(0.7);
        SetResThreshold(0.1);
    } else {
        SetResThreshold(0.1);
        SetScoreThreshold(0.7);
    }
    SetSensitivity(gsNormal);
}

void TMeltGenoAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    TGroupingAnalysis::Initialize(setupInfo);
    if (GetMinMeltTemp() >= 0 && GetMaxMeltTemp() >= 0) {
        // Narrows the window to the data and does not widen it: limits of 0 and INT_MAX become 60
        // and 95 for such data, while 65 and 90 stay. A negative temperature on either side leaves
        // both limits alone.
        FMinTemp = std::max(MinR(), FMinTemp.load());
        FMaxTemp = std::min(MaxR(), FMaxTemp.load());
    }
}

std::string TMeltGenoAnalysis::GetInformation() {
    std::string text = TGroupingAnalysis::GetInformation() + ", Standard: ";
    switch (GetStandardMode()) {
    case smAutoGroup: return text + "Auto Group";
    case smUseInternal: return text + "In-run";
    case smUseExternal: return text + NameOf(GetStandard().get());
    default: return text;
    }
}

GroupingModel::TGroupingFilterControllerClass TMeltGenoAnalysis::GetGroupingFilterControllerClass() {
    return &TMeltGenoAnlsFilterController::StaticClass();
}

// ---- External standards

void TMeltGenoAnalysis::UseStandard(IGroupingStandard* standard) {
    // Copies the given standard into the analysis's own one, so the caller's object is not kept.
    // If both are already equivalent, the call ends before any check, invalidation or
    // notification.
    Intf<IGroupingStandard> own = GetStandard();
    Rtl::TPersistent* mine = PersistentOf(own.get());
    Intf<IIntfPersistent> theirs = standard ? Rtl::Supports<IIntfPersistent>(standard) : nullptr;
    if (own && theirs)
        if (auto* equivalent = dynamic_cast<TGenotypeStandard*>(mine); equivalent && equivalent->EquivalentTo(theirs.get()))
            return;
    // Both checks come before the copy, so a refused standard leaves the current one as it was. A
    // null argument has a sample count of 0 and is refused here as well.
    if (SampleCountOf(standard) == 0) Raise(7055, "Unable to use this standard: standard has no samples.");
    if (!FirstSampleSmoothed(standard))
        Raise(7056, "Unable to use this standard: standard samples are missing the smoothed data.");
    {
        TWriteSection write(GetDataGuard());
        mine->Assign(PersistentOf(standard));
    }
    // The mode must change before the invalidation. DoInvalidateCalculation clears the standard in
    // any mode but smUseExternal and would otherwise wipe the samples just copied.
    SetStandardMode(smUseExternal);
    InvalidateCalculation();
    InformationChanged();
    Announce("Standard");
}

Intf<IGroupingStandard> TMeltGenoAnalysis::CreateStandard() {
    if (!GetCalculated()) Raise(7025, "Analysis is not calculated, cannot create an external standard");
    // Created without an owner, unlike the analysis's own standard, because it is handed to the
    // caller.
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("GenoStd", nullptr, std::string());
    Intf<IGroupingStandard> standard = Rtl::As<IGroupingStandard>(root);
    {
        // Copying from the analysis needs just the read side, as the new object is not yet shared
        // with anyone.
        TReadSection read(GetDataGuard());
        PersistentOf(standard.get())->Assign(this);
    }
    // The checks run on the finished copy. The count has to come first, since the next statement
    // reads sample 0.
    if (SampleCountOf(standard.get()) == 0) Raise(7026, "Standard has no samples, cannot create an external standard");
    Rtl::Assert(static_cast<bool>(Rtl::Supports<IGenotypeStandardSample>(StandardOf(standard.get())->GetSample(0))),
                "Created Standard has samples that do not support the IMeltGenoStandardSample interface", UnitName);
    if (!FirstSampleSmoothed(standard.get()))
        Raise(7027, "Standard has no smoothed data, please re-calculate before creating an external standard");
    return standard;
}

// Falls back to auto-grouping when the run no longer fits the external standard. In the other
// modes there is nothing to give up. The copied samples are not cleared here.
void TMeltGenoAnalysis::InvalidateStandard() {
    if (GetStandardMode() != smUseExternal) return;
    SetStandardMode(smAutoGroup);
    Announce("Std Invalid");
}

void TMeltGenoAnalysis::DoCCChanged() {
    TGroupingAnalysis::DoCCChanged();
    SortData();
    if (GetStandardMode() != smUseExternal) return;
    Intf<IExternalStandard> ext = Rtl::Supports<IExternalStandard>(GetStandard());
    // Compares whether the standard was made with a CC with whether one is set now; which one it
    // is plays no part in this test.
    if (ext && ext->GetCCUsed() != static_cast<bool>(GetCC())) InvalidateStandard();
}

void TMeltGenoAnalysis::DoNumeratorChanged() {
    TGroupingAnalysis::DoNumeratorChanged();
    SortData();
    if (GetStandardMode() != smUseExternal) return;
    Intf<IExternalStandard> ext = Rtl::Supports<IExternalStandard>(GetStandard());
    Intf<IChannelRatio> ratio = GetChannelRatio();
    // The channels are compared by wavelengths because the standard brings its own channel
    // objects. If the standard's record or the current ratio is missing, no comparison is possible
    // and the standard stays.
    if (ext && ratio && !SameWaveLengths(ext->GetNumerator().get(), ratio->GetNumerator().get())) InvalidateStandard();
}

// The same test as for the numerator, made on the denominator; unlike there, the data are not
// sorted again.
void TMeltGenoAnalysis::DoDenominatorChanged() {
    TGroupingAnalysis::DoDenominatorChanged();
    if (GetStandardMode() != smUseExternal) return;
    Intf<IExternalStandard> ext = Rtl::Supports<IExternalStandard>(GetStandard());
    Intf<IChannelRatio> ratio = GetChannelRatio();
    if (ext && ratio && !SameWaveLengths(ext->GetDenominator().get(), ratio->GetDenominator().get()))
        InvalidateStandard();
}

void TMeltGenoAnalysis::DoInvalidateCalculation() {
    TGroupingAnalysis::DoInvalidateCalculation();
    // The standard the last calculation built from the run goes with it; an external one stays.
    if (GetStandardMode() != smUseExternal)
        if (Intf<IEMRoot> standard = GetStandard() ? Rtl::Supports<IEMRoot>(GetStandard()) : nullptr) {
            TWriteSection write(GetDataGuard());
            // Empties the object but keeps it, so that the next calculation can copy its standards
            // into it.
            standard->Clear(true, true);
        }
}

// ---- Calculator inputs

void TMeltGenoAnalysis::SetCalcInputs(ICalcInput* input) {
    // Serves both calculators. The interfaces of the input decide what is set: an input without
    // IGenotypeInput, such as the detector's, leaves after the chemistry. For the typer,
    // FIncludeAllSamples picks the samples, so DoCalculate sets it before each typer call.
    TGroupingAnalysis::SetCalcInputs(input);
    if (Intf<IGenoDetectInput> detect = Rtl::Supports<IGenoDetectInput>(input)) detect->SetChemistry(GetChemistryType());
    Intf<IGenotypeInput> g = Rtl::Supports<IGenotypeInput>(input);
    if (!g) return;
    const bool algorithmChooses = GetAlgoOptimizeMeltTemp();
    // Zero for both limits stands for "the algorithm chooses"; DoCalculate takes over the window
    // it reports at the end.
    g->SetMaxTemp(algorithmChooses ? 0 : FMaxTemp.load());
    g->SetMinTemp(algorithmChooses ? 0 : FMinTemp.load());
    g->SetResThreshold(FResThreshold);
    g->SetScoreThreshold(FScoreThreshold);
    g->SetSensitivity(FSensitivity);
    std::vector<std::int32_t>& locations = g->GetStandardLocations();
    locations.clear();
    Intf<IEMList> inputs = g->GetInputSamples();
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    const TgrStandardMode mode = GetStandardMode();
    // Adds the samples of the standard to the input and, if asked, notes their places. Places
    // count from 0: the first sample added after ten others gets 10. A missing standard adds
    // nothing.
    auto appendStandard = [&](bool located) {
        Intf<IStandard> standard = StandardOf(GetStandard().get());
        for (std::int32_t i = 0; standard && i < standard->GetSampleCount(); ++i) {
            inputs->Add(Rtl::As<IEMRoot>(standard->GetSample(i)).get(), false);
            if (located) locations.push_back(inputs->GetCount() - 1);
        }
    };
    if (FIncludeAllSamples) {
        g->SetInputFromSubset(true);
        for (std::int32_t i = 0; i < CountOf(list.get()); ++i) {
            Intf<IGenotypeSample> s = GetSample(i);
            if (!s->GetIsIncluded()) continue;
            inputs->Add(Rtl::As<IEMRoot>(s).get(), false);
            // A standard of the run goes in twice, once as a sample and once as a reference, and
            // the location names the second entry. For a standard A followed by a plain sample B
            // the input is A, A, B with location 1. GetIsStandard reflects what the first pass
            // marked, so that pass has to come earlier.
            if (mode == smUseInternal && s->GetIsStandard()) {
                inputs->Add(Rtl::As<IEMRoot>(s).get(), false);
                locations.push_back(inputs->GetCount() - 1);
            }
        }
        if (mode == smUseExternal) appendStandard(true);
        return;
    }
    g->SetInputFromSubset(false);
    if (mode == smUseInternal) {
        for (std::int32_t i = 0; i < CountOf(list.get()); ++i) {
            Intf<IGenotypeSample> s = GetSample(i);
            // For the first pass just the samples with a known genotype are of use: standards and
            // positive controls that are included.
            if (s->GetIsIncluded() && (s->GetIsStandardControl() || s->GetIsPositiveControl()))
                inputs->Add(Rtl::As<IEMRoot>(s).get(), false);
        }
    } else if (mode == smUseExternal) {
        // No locations are passed here. The standard's samples go in by their own order, on which
        // DoCalculate relies when it pairs result row i with standard sample i.
        appendStandard(false);
    } else {
        // Auto-grouping has no first pass, so a call in that mode is an error of the caller.
        Raise(7058, "Standard must be internal or external to call SetupInto with IncludeAllSamples false");
    }
}

// ---- Readiness and the calculation's checks

// Steps shared by readiness (raise false: the last failing reason, not ready) and the calculation (raise true: the
// first failure raises).
void TMeltGenoAnalysis::CheckGenotypes(bool raise, std::string* reason) {
    bool ready = true;
    // With raise set this does not return. Otherwise it notes the reason and the checks go on, so
    // a later failure overwrites an earlier one and code after a call must cope with both. reason
    // may be null only when raise is set.
    auto fail = [&](std::int32_t number, const std::string& text, TNelkoExceptionSeverity severity = NelkoES_Warning) {
        if (raise) Raise(number, text, severity);
        *reason = text;
        ready = false;
    };
    const TgrStandardMode mode = GetStandardMode();
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    const std::int32_t count = CountOf(list.get());
    Intf<IStandard> standard = StandardOf(GetStandard().get());
    // 1. Standards to group by.
    if (mode == smUseInternal) {
        // One included standard is enough and ends the loop; a positive control does not count as
        // one.
        bool any = false;
        for (std::int32_t i = 0; i < count && !any; ++i) {
            Intf<IGenotypeSample> s = GetSample(i);
            any = s->GetIsIncluded() && s->GetIsStandardControl();
        }
        if (!any)
            fail(7028,
                 "There are no melt standards defined.  Switch to Auto-Group or define melt standards in the sample editor",
                 NelkoES_Info);
    } else if (mode == smUseExternal) {
        if (!standard || standard->GetSampleCount() == 0) {
            // The calculation treats an empty external standard as a broken assumption, whereas
            // readiness reports it as an ordinary reason.
            if (raise) Rtl::Assert(false, "External Standard has no samples", UnitName);
            fail(0, "External Standard has no samples");
        } else if (!FirstSampleSmoothed(standard.get())) {
            fail(7029, "External standard has no smoothed data. Please re-apply external standard.");
        }
    }
    // Auto-grouping uses no genotypes, so the remaining checks do not apply.
    if (mode != smUseInternal && mode != smUseExternal) return;
    // 2. Every standard and positive control has its genotype.
    std::vector<std::string> genotypes;
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IGenotypeSample> s = GetSample(i);
        if (!s->GetIsIncluded()) continue;
        const std::string genotype = s->GetGenotype();
        if (mode == smUseInternal && s->GetIsStandardControl()) {
            // Collects the distinct genotypes without regard to case: standards "AA", "aa" and
            // "AB" count as two. In external mode the list stays empty here and is filled in step
            // 3.
            if (genotype.empty())
                fail(7030, Fmt("Sample \"%s\" in position %s is a Melt Standard with no genotype", {s->GetName(), s->GetPosAsStr()}));
            else if (IndexOfGenotype(genotypes, genotype) < 0)
                genotypes.push_back(genotype);
        }
        // Not an else branch, because a sample can be a standard and a positive control at once
        // and then has to pass both tests.
        if (s->GetIsPositiveControl() && genotype.empty())
            fail(7031, Fmt("Sample \"%s\" in position %s is a Positive Control with no genotype", {s->GetName(), s->GetPosAsStr()}));
    }
    // 3. Not more genotypes than the sensitivity can group; an external standard brings its own.
    if (ready) {
        if (mode == smUseInternal) {
            // Read once into a local, so that both comparisons see the same value even if the
            // setting changes meanwhile. The limits 6 and 9 match the numbered groups that
            // CreateDefaultGroups makes.
            const TgtSensitivity sensitivity = FSensitivity;
            if (sensitivity == gsNormal) {
                if (genotypes.size() > 6) fail(7032, TooManyStandards);
            } else if (sensitivity == gsHigh) {
                if (genotypes.size() > 9) fail(7033, TooManyStandards);
            } else {
                fail(7034, Fmt("Sensitivity enumeration changed with  no changes in %s.ClassName", {std::string(ClassName())}));
            }
        } else {
            // Fills the list from the external standard so that step 4 can compare the run's
            // positive controls with it.
            for (std::int32_t i = 0; standard && i < standard->GetSampleCount(); ++i) {
                const std::string genotype = GetStandard()->GetStdSample(i)->GetGenotype();
                if (IndexOfGenotype(genotypes, genotype) < 0) genotypes.push_back(genotype);
            }
        }
    }
    // 4. Every positive control has a standard of its genotype.
    if (ready)
        for (std::int32_t i = 0; i < count; ++i) {
            Intf<IGenotypeSample> s = GetSample(i);
            if (s->GetIsIncluded() && s->GetIsPositiveControl() && IndexOfGenotype(genotypes, s->GetGenotype()) < 0)
                fail(7035, Fmt("Sample \"%s\" in position %s is a positive control with no matching melt standard",
                               {s->GetName(), s->GetPosAsStr()}));
        }
}

bool TMeltGenoAnalysis::ReadyToCalculate(std::string& reason) {
    if (!TGroupingAnalysis::ReadyToCalculate(reason)) return false;
    // An empty text means no check failed. The caller's reason is overwritten only on failure.
    std::string why;
    CheckGenotypes(false, &why);
    if (why.empty()) return true;
    reason = why;
    return false;
}

// ---- The calculation

void TMeltGenoAnalysis::DoCalculate() {
    // The qualified call goes straight to TEMThreadedAnalysis, so an override in TGroupingAnalysis
    // does not run. The steps below depend on each other's results and have to stay in this order.
    AnalysisModel::TEMThreadedAnalysis::DoCalculate();
    Intf<AnalysisModel::IProgramAware> program = GetProgramInfo();
    if (!program || program->GetSelectedProgram() < 0 || !GetIsDirty()) return;
    // Asked after the base call, so that an abort, an error or a closing application ends the work
    // before the groups are touched.
    const AnalysisModel::TEMCalculationState state = GetCalculationState();
    if (state == AnalysisModel::csAborted || state == AnalysisModel::csError || (Rtl::Application() && Rtl::Application()->Terminated())) return;
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    // Holds the read side for the whole run of a calculator, so standards and groups cannot change
    // under it. The write sections of this method are therefore opened after a call to it, not
    // around it.
    auto run = [&](ICalculator* calculator, ICalcInput* input) {
        TReadSection read(GetDataGuard());
        return calculator->Calculate(input);
    };
    // Calculator rows name a sample by position. This turns the position into a list index and
    // asserts that the sample exists, as GetSample would otherwise get a negative index.
    auto sampleAt = [&](std::int32_t position, const char* assertion) {
        const std::int32_t k = list->IndexOfPosition(position);
        Rtl::Assert(k >= 0, assertion, UnitName);
        return GetSample(k);
    };
    auto describe = [](IGenotypeSample* s) { return std::vector<std::string>{s->GetName(), s->GetPosAsStr()}; };
    auto use = [&](std::int32_t index, IGenotypeData* data) {
        UseOutputData(index, Rtl::As<IBaseOutputData>(Intf<Rtl::IInterface>(data)).get());
    };

    // 1. Detector: calls, peak curves, Tms and noise of every sample.
    Intf<ICalculator> detector = CalculatorNamed("S_GenoDetectCalc");
    Intf<ICalcInput> detectInput = detector->CreateInput();
    // The result is dropped: the cast is there for its interface check. The same holds for the
    // other casts in this method whose result is not used.
    Rtl::As<IGenoDetectInput>(detectInput);
    SetCalcInputs(detectInput.get());
    Intf<ICalcOutput> detected = run(detector.get(), detectInput.get());
    Rtl::As<IGenoDetectOutput>(detected);
    {
        // The section ends with this block, so that later calculator runs can take the read side.
        TWriteSection write(GetDataGuard());
        UseOutput(detected.get());
    }

    // 2. The groups are rebuilt from scratch; observers see one change.
    Intf<IEMRoot> groupsRoot = Rtl::As<IEMRoot>(GetGroups());
    // Lives until the method ends, also when a check below raises. It is declared before the write
    // section of the second pass and thus closes after the guard has been released.
    TUpdateSection update(groupsRoot.get());
    {
        TWriteSection write(GetDataGuard());
        groupsRoot->Clear(true, true);
    }
    const TgrStandardMode mode = GetStandardMode();
    const bool standards = mode == smUseInternal || mode == smUseExternal;
    // 3., 4. Standards and controls.
    CheckGenotypes(true, nullptr);

    Intf<ICalculator> typer = CalculatorNamed("S_GenoTypeCalc");
    // The group of each genotype by its place in the genotype list; it grows with the genotypes.
    std::vector<std::int32_t> table;
    // Runs parallel to the table: genotypes[i] belongs to table[i].
    std::vector<std::string> genotypes;
    Intf<IStandard> standard = StandardOf(GetStandard().get());
    // Enforces that a genotype has one group and a group one genotype. After AA in 1 and AB in 2,
    // a further AA in 1 passes, AA in 2 calls differs, and a new genotype CC in 1 calls
    // usedByOther. Both callbacks raise, so a conflicting entry is not used any further.
    auto lookUp = [&](const std::string& genotype, std::int32_t group, std::vector<std::int32_t>& used,
                      const std::function<void()>& usedByOther, const std::function<void()>& differs) {
        const std::int32_t at = IndexOfGenotype(genotypes, genotype);
        if (at < 0) {
            genotypes.push_back(genotype);
            table.push_back(group);
            if (Contains(used, group)) usedByOther();
            used.push_back(group);
        } else if (group != table[static_cast<std::size_t>(at)]) {
            differs();
        }
    };

    // 6. First pass, standards and controls only.
    if (standards) {
        Intf<ICalcInput> input = typer->CreateInput();
        Intf<IGenotypeInput> g = Rtl::As<IGenotypeInput>(input);
        // Tells SetCalcInputs to send the standards and controls alone. If their groups already
        // contradict the genotypes, the calculation ends here, before the second pass.
        FIncludeAllSamples = false;
        SetCalcInputs(input.get());
        Intf<ICalcOutput> output = run(typer.get(), input.get());
        Intf<IGenotypeOutput> first = Rtl::As<IGenotypeOutput>(output);
        Intf<IEMList> inputs = g->GetInputSamples();
        // Row numbers counted from 1, hence the j + 1 below, whereas the locations sent with the
        // input count from 0.
        const std::vector<std::int32_t> chosen = first->GetStandardLocations();
        std::vector<std::int32_t> used;
        TWriteSection write(GetDataGuard());
        if (mode == smUseInternal) {
            // Rows and inputs are paired by index in the loop, which is valid only if there are as
            // many of one as of the other.
            Rtl::Assert(first->GetCount() == inputs->GetCount(),
                        "Received results for a different number of samples than requested", UnitName);
            for (std::int32_t j = 0; j < inputs->GetCount(); ++j) {
                Intf<IGenotypeData> row = first->GetGenotypeData(j);
                const std::int32_t G = GroupOf(row.get());
                Intf<IGenotypeSample> s =
                    sampleAt(Rtl::As<IGenotypeInputData>(inputs->GetItems(j))->GetPosition(), "Sample in input not found in analysis");
                if (!s->GetIsIncluded()) continue;
                std::vector<std::string> facts = describe(s.get());
                if (s->GetIsPositiveControl() || s->GetIsStandardControl()) {
                    // The third text is for the two messages that name the group. Messages with
                    // two placeholders ignore it.
                    facts.push_back(GroupText(G));
                    // Unknown and negative both fail here. A sample that is a control and a
                    // standard gets the positive control message, since that test comes first.
                    if (G <= 0 && s->GetIsPositiveControl())
                        Raise(7036, Fmt("Sample \"%s\" in position %s is a positive control in the %s group", facts));
                    if (G <= 0) Raise(7037, Fmt("Sample \"%s\" in position %s is a melt standard in the %s group", facts));
                    use(j, row.get());
                    const std::string genotype = s->GetGenotype();
                    lookUp(
                        genotype, G, used,
                        [&] {
                            Raise(7038, Fmt("Sample \"%s\" in position %s is in the same group as other standard(s)/control(s) "
                                            "for a different genotype",
                                            facts) +
                                            AutoGroupHint);
                        },
                        [&] {
                            Raise(7039, Fmt("Sample \"%s\" in position %s is in a different group than other "
                                            "standard(s)/control(s) with genotype %s",
                                            {facts[0], facts[1], genotype}) +
                                            AutoGroupHint);
                        });
                    // Marks the samples the typer picked as references. SetCalcInputs reads this
                    // mark when it builds the input of the second pass.
                    s->SetIsStandard(Contains(chosen, j + 1));
                } else if (s->GetIsNegativeControl() && G != NegativeGroup) {
                    Raise(7040, Fmt("Sample \"%s\" in position %s is a negative control not in the negative group", facts));
                }
            }
        } else {
            // With an external standard the rows belong to its samples, not to samples of the run,
            // so nothing is stored in the analysis here.
            const std::int32_t n = standard ? standard->GetSampleCount() : 0;
            Rtl::Assert(first->GetCount() == n, "Received results for a different number of samples than requested", UnitName);
            for (std::int32_t i = 0; i < n; ++i) {
                Intf<IGenotypeData> row = first->GetGenotypeData(i);
                const std::int32_t G = GroupOf(row.get());
                Intf<AnalysisModel::IStandardSample> ss = standard->GetSample(i);
                // Guards the pairing by index: row and standard sample must have the same
                // position.
                Rtl::Assert(ss->GetPosition() == PositionOf(row.get()), "Assertion failure", UnitName);
                if (G <= 0)
                    Raise(7041, Fmt("Sample \"%s\" in position %s is a melt standard in the %s group",
                                    {NameOf(ss.get()), ss->GetPosAsStr(), GroupText(G)}));
                const std::string genotype = GetStandard()->GetStdSample(i)->GetGenotype();
                lookUp(
                    genotype, G, used, [&] { Raise(7042, "Standards for multiple genotypes are in the same group"); },
                    [&] { Raise(7043, Fmt("Standards for genotype %s are in different groups", {genotype})); });
            }
            // Checks the inputs once more, this time pairing them with the standard by position.
            // The inner loop does not stop at a match, so standard samples that share a position
            // are all compared with the row.
            for (std::int32_t j = 0; j < inputs->GetCount() && j < first->GetCount(); ++j) {
                const std::int32_t position = Rtl::As<IGenotypeInputData>(inputs->GetItems(j))->GetPosition();
                const std::int32_t G = GroupOf(first->GetGenotypeData(j).get());
                for (std::int32_t k = 0; k < n; ++k) {
                    Intf<AnalysisModel::IStandardSample> ss = standard->GetSample(k);
                    if (ss->GetPosition() != position) continue;
                    const std::string genotype = GetStandard()->GetStdSample(k)->GetGenotype();
                    lookUp(
                        genotype, G, used,
                        [&] {
                            Raise(7044, Fmt("Sample \"%s\" in position %s is in the same group as other control(s) for a "
                                            "different genotype",
                                            {NameOf(ss.get()), ss->GetPosAsStr()}) +
                                            AutoGroupHint);
                        },
                        [&] {
                            Raise(7045, Fmt("Sample \"%s\" in position %s is in a different group than other control(s) "
                                            "with genotype %s",
                                            {NameOf(ss.get()), ss->GetPosAsStr(), genotype}) +
                                            AutoGroupHint);
                        });
                }
            }
        }
    }

    // 7. Second pass over all samples.
    Intf<ICalcInput> input = typer->CreateInput();
    Rtl::As<IGenotypeInput>(input);
    // From here SetCalcInputs sends the included samples of the run along with the located
    // standards.
    FIncludeAllSamples = true;
    SetCalcInputs(input.get());
    Intf<ICalcOutput> output = run(typer.get(), input.get());
    Intf<IGenotypeOutput> second = Rtl::As<IGenotypeOutput>(output);
    const std::vector<std::int32_t> chosen = second->GetStandardLocations();
    const std::int32_t rows = second->GetCount();
    // Taken after the run, which needs the read side, and held to the end: groups, marks,
    // temperature window and the run's standard change as one step for readers.
    TWriteSection write(GetDataGuard());
    auto rowSample = [&](std::int32_t r) {
        return sampleAt(PositionOf(second->GetGenotypeData(r).get()), "Sample returned by calculator not in analysis subset");
    };
    if (!standards) {
        // Without standards the group number itself decides the place in the list: group 1 goes to
        // index 0, named "1".
        CreateDefaultGroups(true);
        for (std::int32_t r = 0; r < rows; ++r) rowSample(r)->SetIsStandard(Contains(chosen, r + 1));
    } else {
        // The second pass decides anew, so the control rules are tested again on its groups;
        // having passed the first time is not enough.
        for (std::int32_t r = 0; r < rows; ++r) {
            Intf<IGenotypeSample> s = rowSample(r);
            const std::int32_t G = GroupOf(second->GetGenotypeData(r).get());
            std::vector<std::string> facts = describe(s.get());
            facts.push_back(GroupText(G));
            if (s->GetIsPositiveControl() || s->GetIsStandardControl()) {
                if (G <= 0 && s->GetIsPositiveControl())
                    Raise(7046, Fmt("Sample \"%s\" in position %s is a positive control in the %s group.", facts));
                // Matters in internal mode alone: with an external standard, the run's own
                // standards do not define the groups.
                if (G <= 0 && mode == smUseInternal)
                    Raise(7047, Fmt("Sample \"%s\" in position %s is a melt standard in the %s group.", facts));
            } else if (s->GetIsNegativeControl() && G != NegativeGroup) {
                Raise(7048, Fmt("Sample \"%s\" in position %s is a negative control not in the negative group.", facts));
            }
        }
        // The numbers of the first pass are not reused. Genotypes and table are rebuilt from the
        // second pass, since the same genotype may now have another number.
        genotypes.clear();
        if (mode == smUseInternal) {
            // INT_MAX marks an entry whose group is not known yet.
            std::fill(table.begin(), table.end(), INT_MAX);
            // Ties the genotype of one standard row to its group. The first row of a genotype sets
            // the entry and later ones must agree: AA in group 2 stores 2, and another AA in group
            // 3 raises. Rows that are not standards are skipped.
            auto place = [&](std::int32_t r, std::int32_t number, const char* text) {
                Intf<IGenotypeSample> s = rowSample(r);
                if (!s->GetIsStandardControl()) return;
                const std::string genotype = s->GetGenotype();
                std::int32_t at = IndexOfGenotype(genotypes, genotype);
                if (at < 0) {
                    genotypes.push_back(genotype);
                    at = static_cast<std::int32_t>(genotypes.size()) - 1;
                }
                // The table keeps its length from the first pass and grows only if the list of
                // genotypes has become longer.
                if (static_cast<std::size_t>(at) >= table.size()) table.resize(static_cast<std::size_t>(at) + 1, INT_MAX);
                std::int32_t& entry = table[static_cast<std::size_t>(at)];
                const std::int32_t G = GroupOf(second->GetGenotypeData(r).get());
                if (entry == INT_MAX)
                    entry = G;
                else if (G != entry)
                    Raise(number, Fmt(text, {genotype}));
            };
            // The chosen rows count from 1 and place wants them from 0. Numbers outside the
            // returned rows are skipped.
            for (std::int32_t L : chosen)
                if (L >= 1 && L <= rows) place(L - 1, 7049, "Standards/Postive controls with genotype %s are in multiple groups.");
            // If none of the chosen rows was a standard with a genotype entry, the standards among
            // all returned rows define the groups instead.
            if (genotypes.empty())
                for (std::int32_t r = 0; r < rows; ++r) place(r, 7050, "Standards with genotype %s are in multiple groups.");
        } else {
            for (std::int32_t i = 0; standard && i < standard->GetSampleCount(); ++i) {
                const std::string genotype = GetStandard()->GetStdSample(i)->GetGenotype();
                if (IndexOfGenotype(genotypes, genotype) < 0) genotypes.push_back(genotype);
            }
            // With an external standard, group numbers are taken to follow the order in which
            // genotypes first occur in it. For AA and AB the table is 1, 2, 3 up to 12, so group 2
            // is AB. The extra entries send higher groups to the index one below their number.
            table.assign(std::max<std::size_t>(genotypes.size(), 12), 0);
            for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::int32_t>(i) + 1;
        }
        for (std::int32_t r = 0; r < rows; ++r) {
            Intf<IGenotypeSample> s = rowSample(r);
            if (!s->GetIsPositiveControl()) continue;
            const std::int32_t G = GroupOf(second->GetGenotypeData(r).get());
            const std::int32_t at = IndexOfGenotype(genotypes, s->GetGenotype());
            if (at < 0)
                Raise(7051, Fmt("Sample \"%s\" in position %s is a positive control with a genotype that does not match any "
                                "standards.",
                                describe(s.get())));
            // The bounds test comes first so that the table is not read past its end.
            if (static_cast<std::size_t>(at) >= table.size() || G != table[static_cast<std::size_t>(at)])
                Raise(7052, Fmt("Sample \"%s\" in position %s is in a different group than the standard for genotype %s.",
                                {s->GetName(), s->GetPosAsStr(), s->GetGenotype()}));
        }
        // Genotype groups come before the default ones, so that index i in the table is also index
        // i in the group list. Swapping the two calls would put samples into wrongly named groups
        // and move "Unknown" and "Negative" away from the end.
        for (const std::string& genotype : genotypes) AddGroup(genotype, true);
        CreateDefaultGroups(true);
    }

    // 8. Every row's sample into its group.
    Intf<IEMList> groups = GetGroups();
    for (std::int32_t r = 0; r < rows; ++r) {
        Intf<IGenotypeData> row = second->GetGenotypeData(r);
        Intf<IGenotypeSample> s = rowSample(r);
        use(r, row.get());
        const std::int32_t G = GroupOf(row.get());
        std::int32_t t = 0;
        if (G == NegativeGroup) {
            // Relies on CreateDefaultGroups having added "Unknown" and "Negative" last.
            t = groups->GetCount() - 1;
        } else if (G == 0) {
            t = groups->GetCount() - 2;
        } else {
            // The table lookup overrides this default. With genotypes AA, AB and table 2, 1, group
            // 2 lands in index 0, the group "AA". Group 3 is not in the table and stays at index
            // 2, the numbered group "3".
            t = G - 1;
            if (standards)
                for (std::size_t i = 0; i < table.size(); ++i)
                    if (table[i] == G) {
                        t = static_cast<std::int32_t>(i);
                        break;
                    }
        }
        Rtl::Assert(t != -1, "Unable to find a group for sample " + s->GetPosAsStr(), UnitName);
        auto* sample = dynamic_cast<TGenotypeSample*>(Rtl::As<IVodRoot>(s)->GetObject());
        // An index beyond the list gives the sample no group and raises nothing: group 9 has index
        // 8, which is outside a list of eight.
        sample->SetGroup(t >= 0 && t < groups->GetCount() ? Rtl::As<IGroupingGroup>(groups->GetItems(t)).get() : nullptr);
    }

    // 9. The window the algorithm chose.
    if (GetAlgoOptimizeMeltTemp() && second->GetMaxTemp() > 0 && second->GetMinTemp() > 0) {
        // Rounds inwards so that the whole degrees lie within the algorithm's window: 62.3 to 88.7
        // becomes 63 to 88. The Impl methods are used because the public setters would invalidate
        // the calculation just made and switch the optimisation off.
        SetMaxTempImpl(static_cast<std::int32_t>(std::floor(second->GetMaxTemp())), true);
        SetMinTempImpl(static_cast<std::int32_t>(std::ceil(second->GetMinTemp())), true);
    }
    // 10. The run's own standard: the samples the calculation made standards.
    if (mode == smAutoGroup || mode == smUseInternal)
        if (Rtl::TPersistent* own = PersistentOf(GetStandard().get())) own->Assign(this);
}

// ---- Streams

void TMeltGenoAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // LoadFromStream reads these values in the same order and under the same names, so a change
    // here needs its counterpart there and a new version.
    TGroupingAnalysis::SaveToStream(writer, owner);
    writer->WriteInteger(FMinTemp, "MinTemp");
    writer->WriteInteger(FMaxTemp, "MaxTemp");
    // Stored as its number, so the existing values of the enumeration must keep their numbers for
    // saved files to stay readable.
    writer->WriteByte(static_cast<std::uint8_t>(FSensitivity.load()), "Sensitivity");
    writer->WriteDouble(FScoreThreshold, "ScoreThreshold");
    writer->WriteDouble(FResThreshold, "ResThreshold");
}

void TMeltGenoAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TGroupingAnalysis::LoadFromStream(reader, owner, version);
    // Streams up to version 4 are not asked for these settings, and the fields keep their current
    // values.
    if (version <= 4) return;
    const double minMelt = GetMinMeltTemp(), maxMelt = GetMaxMeltTemp();
    if (reader->OptionsAreSet(TemplateOption)) {
        const std::int32_t prevMin = FMinTemp, prevMax = FMaxTemp;
        std::int32_t lo = reader->ReadInteger("MinTemp", FMinTemp);
        std::int32_t hi = reader->ReadInteger("MaxTemp", FMaxTemp);
        // Without experiment data there is no range to check against, and the stored limits are
        // taken as they are.
        if (ExpData()) {
            auto inside = [&](std::int32_t v) { return v >= minMelt && v <= maxMelt; };
            // A stored limit outside the data gives way to the previous one, or to the end of the
            // data if that does not fit either. For data from 60 to 95 a stored 50 becomes 65 if
            // that was the limit before, and 60 if it was 0. The upper limit is then tested
            // against the corrected lower one.
            if (minMelt >= 0 && !inside(lo)) lo = inside(prevMin) ? prevMin : MinR();
            if (maxMelt >= 0 && !(hi <= maxMelt && hi >= lo)) hi = inside(prevMax) ? prevMax : MaxR();
        }
        FMinTemp = lo;
        FMaxTemp = hi;
    } else {
        const std::int32_t lower = minMelt > 0 ? MinR() : FMinTemp.load();
        const std::int32_t upper = maxMelt > 0 ? MaxR() : FMaxTemp.load();
        // Outside templates each limit is simply cut to the data, with 50 becoming 60 in the same
        // example. Without a positive data temperature the current field serves as the bound.
        FMinTemp = std::max(reader->ReadInteger("MinTemp", FMinTemp), lower);
        FMaxTemp = std::min(reader->ReadInteger("MaxTemp", FMaxTemp), upper);
    }
    FSensitivity = static_cast<TgtSensitivity>(reader->ReadByte("Sensitivity", static_cast<std::uint8_t>(FSensitivity.load())));
    FScoreThreshold = reader->ReadDouble("ScoreThreshold", 0.0);
    FResThreshold = reader->ReadDouble("ResThreshold", 0.0);
    // A calculated analysis that refers to a standard without samples cannot keep that mode. It is
    // switched to auto-grouping and reported silently, and loading goes on.
    if (GetStandardMode() != smAutoGroup && SampleCountOf(GetStandard().get()) == 0 && GetCalculated()) {
        if (Intf<IEMRoot> standard = GetStandard() ? Rtl::Supports<IEMRoot>(GetStandard()) : nullptr)
            standard->Clear(false, true);
        SetStandardMode(smAutoGroup);
        ReportSilently(7224, NelkoES_Warning, "Error reading standard, standard set to Auto Group.");
    }
}

void TMeltGenoAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TGroupingAnalysis::AfterLoad(reader, owner, version);
    ResolveStandardSamples(version);
    // Loading writes the thresholds directly, past the setters that keep them in order, so the
    // order is restored here. Equal values count as wrong too: 0.5 and 0.5 become 0.5 and 0.49.
    if (!(FScoreThreshold > FResThreshold)) {
        FResThreshold = FScoreThreshold - 0.01;
        ReportSilently(7222, NelkoES_Warning,
                       "Resolution threshold was higher than score threshold. Resolution threshold changed to score "
                       "thresold - 0.01.");
    }
    // A calculated analysis is left out, so its result keeps the window that was loaded with it.
    if (!reader->OptionsAreSet(TemplateOption) && !GetCalculated()) {
        auto outside = [](const std::string& end) {
            return end + " melt temperature outside the valid range. Reset to the " + end + " temperature in the melt data.";
        };
        if (GetMinMeltTemp() > 0 && FMinTemp < GetMinMeltTemp()) {
            // Passing false suppresses the announcement of this limit; the other one is still
            // announced if it has to move.
            SetMinTempImpl(MinR(), false);
            ReportSilently(7221, NelkoES_Warning, outside("Minimum"));
        }
        if (GetMaxMeltTemp() > 0 && FMaxTemp > GetMaxMeltTemp()) {
            SetMaxTempImpl(MaxR(), false);
            ReportSilently(7221, NelkoES_Warning, outside("Maximum"));
        }
    }
    // For streams before version 6 the sample list is updated again, and a stored result is
    // dropped with a silent report. An empty list needs neither.
    if (version < 6 && CountOf(GetSampleList().get()) > 0) {
        UpdateSampleList(true);
        if (GetCalculated()) {
            InvalidateCalculation();
            ReportSilently(7223, NelkoES_Warning, "MeltGeno analysis calculation was lost because of version issues");
        }
    }
}

// ---- TGenotypeSample

void TGenotypeSample::Assign(Rtl::TPersistent* source) {
    // A row of the typer brings just resolution, score and curve. It returns before the base
    // Assign, so the rest of the sample stays as the detector left it.
    if (Intf<IGenotypeData> genotype = source ? source->GetInterface<IGenotypeData>() : nullptr) {
        // The group comes separately from the analysis.
        SetResolution(genotype->GetResolution());
        SetScore(genotype->GetScore());
        FSmoothedMeltingCurve = genotype->GetSmoothedCurve();
        return;
    }
    if (Intf<MeltModel::IBaseTMData> tm = source ? source->GetInterface<MeltModel::IBaseTMData>() : nullptr)
        FHeights = tm->GetHeights();
    TGroupingSample::Assign(source);
    if (!source) return;
    // The interfaces are asked for one by one, so a source contributes whichever parts it has and
    // leaves the other fields alone.
    if (Intf<IGenoDetectData> detect = source->GetInterface<IGenoDetectData>()) FMeltNoise = detect->GetMeltNoise();
    if (Intf<AnalysisModel::ISmoothedData> smoothed = source->GetInterface<AnalysisModel::ISmoothedData>())
        FSmoothedMeltingCurve = smoothed->GetSmoothedCurve();
}

void TGenotypeSample::ClearCalculations() {
    TGroupingSample::ClearCalculations();
    FSmoothedMeltingCurve.clear();
    FHeights.clear();
}

void TGenotypeSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TGroupingSample::SaveToStream(writer, owner);
    writer->WriteBoolean(!FHeights.empty(), "HasHeights");
    writer->WriteDoubleArray(FHeights, "Heights");
    writer->WriteDouble(FMeltNoise, "MeltNoise");
}

void TGenotypeSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TGroupingSample::LoadFromStream(reader, owner, version);
    // Cleared first, so that a stream without heights does not leave those the object had before.
    FHeights.clear();
    if (version >= 2 && reader->ReadBoolean("HasHeights", false)) FHeights = reader->ReadDoubleArray("Heights", 0);
    FMeltNoise = reader->ReadDouble("MeltNoise", FMeltNoise);
}

// ---- TGenotypeStandardSample

const Rtl::TPropertyTable& TMeltGenoAnalysis::PublishedProperties() {
    // Writing a property goes through the public setters, so bounds, invalidation and the switch
    // away from the optimised window apply here as well. The table is built once, on the first
    // call.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TMeltGenoAnalysis>()
            .Property("MinTemp", [](TMeltGenoAnalysis& a) { return a.GetMinTemp(); },
                      [](TMeltGenoAnalysis& a, std::int32_t v) { a.SetMinTemp(v); })
            .Property("MaxTemp", [](TMeltGenoAnalysis& a) { return a.GetMaxTemp(); },
                      [](TMeltGenoAnalysis& a, std::int32_t v) { a.SetMaxTemp(v); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TGenotypeStandardSample::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TGenotypeStandardSample>()
                                                 .ReadOnly("Name", [](TGenotypeStandardSample& s) { return s.GetName(); })
                                                 .ReadOnly("PosAsStr", [](TGenotypeStandardSample& s) { return s.GetPosAsStr(); })
                                                 .ReadOnly("Position", [](TGenotypeStandardSample& s) { return s.GetPosition(); })
                                                 .ReadOnly("Genotype", [](TGenotypeStandardSample& s) { return s.GetGenotype(); })
                                                 .Build();
    return table;
}

// Takes its curve data from a sample of the run or from another standard sample. Any other source,
// null included, gets no further than the base class.
void TGenotypeStandardSample::Assign(Rtl::TPersistent* source) {
    TGroupingStandardSample::Assign(source);
    if (auto* sample = dynamic_cast<TGenotypeSample*>(source)) {
        FSmoothedMeltingCurve = sample->GetSmoothedMeltingCurve();
        FTms = sample->GetTms();
        FHeights = sample->GetHeights();
        FMeltNoise = sample->GetMeltNoise();
    } else if (auto* other = dynamic_cast<TGenotypeStandardSample*>(source)) {
        FSmoothedMeltingCurve = other->FSmoothedMeltingCurve;
        FTms = other->FTms;
        FHeights = other->FHeights;
        FMeltNoise = other->FMeltNoise;
    }
}

void TGenotypeStandardSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TGroupingStandardSample::SaveToStream(writer, owner);
    writer->WriteDoubleArray(FTms, "Tms");
    writer->WriteDoubleArray(FSmoothedMeltingCurve, "SmoothedMeltingCurve");
    writer->WriteDoubleArray(FHeights, "Heights");
    writer->WriteDouble(FMeltNoise, "MeltNoise");
}

void TGenotypeStandardSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TGroupingStandardSample::LoadFromStream(reader, owner, version);
    FTms = reader->ReadDoubleArray("Tms", 0);
    // Version 1 is refused outright: the smoothed curve is read from version 2 on, and UseStandard
    // does not accept a standard whose first sample lacks it.
    if (version < 2) Raise(7057, "Standard sample is too old to read. Please re-create standard.");
    FSmoothedMeltingCurve = reader->ReadDoubleArray("SmoothedMeltingCurve", 0);
    // Version 2 has no heights. One zero for each melting temperature keeps both arrays equally
    // long: three temperatures give three zeros.
    if (version < 3)
        FHeights.assign(FTms.size(), 0.0);
    else
        FHeights = reader->ReadDoubleArray("Heights", 0);
    FMeltNoise = reader->ReadDouble("MeltNoise", FMeltNoise);
}

// ---- TGenotypeStandard

Rtl::HRESULT TGenotypeStandard::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    // Lets the standard answer for its helper, which is how the analysis gets IExternalStandard
    // from GetStandard. Until Constructed has set the helper, the question goes to the base class.
    if ((iid == IExternalStandard::IID || iid == IExternalStandardSource::IID) && FExtData)
        return FExtData->QueryInterface(iid, obj);
    return TGroupingStandard::QueryInterface(iid, obj);
}

void TGenotypeStandard::Constructed() {
    TGroupingStandard::Constructed();
    // Other methods use the helper without a null test, so it has to be in place before the
    // standard is copied, compared or saved.
    Intf<IEMRoot> helper =
        intDUDuvModelSvc::ExpModel()->CreateObject(&AnalysisModel::TExternalStdHelper::StaticClass(), AsEMRoot(), "");
    FExtData = Rtl::As<IExternalStandard>(helper);
}

Intf<IEMRoot> TGenotypeStandard::CreateStandardSample(const std::string& name) {
    Intf<IEMRoot> sample = intDUDuvModelSvc::ExpModel()->CreateObject("GenoStdSample", AsEMRoot(), name);
    // Checks that the registered class really is a standard sample before the object is named and
    // returned.
    Rtl::As<AnalysisModel::IStandardSample>(sample);
    Rtl::As<IEMNamedObject>(sample)->SetName(name);
    return sample;
}

void TGenotypeStandard::Assign(Rtl::TPersistent* source) {
    TGroupingStandard::Assign(source);
    Rtl::TPersistent* ext = PersistentOf(FExtData.get());
    // The helper needs a source of the right kind. An analysis can be read directly, while for
    // another standard its helper is the source. A null source matches none of the branches, and
    // the record stays as it is.
    if (dynamic_cast<TMeltGenoAnalysis*>(source))
        ext->Assign(source);
    else if (auto* other = dynamic_cast<TGenotypeStandard*>(source))
        ext->Assign(PersistentOf(other->FExtData.get()));
    else if (source && source->GetInterface<IExternalStandardSource>())
        ext->Assign(source);
}

bool TGenotypeStandard::EquivalentTo(IIntfPersistent* other) {
    if (!TGroupingStandard::EquivalentTo(other)) return false;
    Intf<IExternalStandard> them = other ? Rtl::Supports<IExternalStandard>(other) : nullptr;
    if (!them) return false;
    IExternalStandard* me = FExtData.get();
    if (me->GetAnalysisNotes() != them->GetAnalysisNotes() || me->GetCCID() != them->GetCCID() ||
        me->GetChemistryTag() != them->GetChemistryTag())
        return false;
    Intf<IChannel> myDen = me->GetDenominator(), theirDen = them->GetDenominator();
    // A missing channel on either side makes the standards different, even if it is missing on
    // both.
    if (!myDen || !theirDen || myDen->GetWaveLengthsDescription() != theirDen->GetWaveLengthsDescription()) return false;
    if (me->GetInstrumentID() != them->GetInstrumentID() || me->GetLotNo() != them->GetLotNo()) return false;
    Intf<IChannel> myNum = me->GetNumerator(), theirNum = them->GetNumerator();
    if (!myNum || !theirNum || myNum->GetWaveLengthsDescription() != theirNum->GetWaveLengthsDescription()) return false;
    if (me->GetSourceExpName() != them->GetSourceExpName()) return false;
    const double a = me->GetSourceExpRunTime(), b = them->GetSourceExpRunTime();
    // Run times count as equal within a relative difference of 0.001: 1000 and 1000.5 match, 1000
    // and 1002 do not. The 1.0 in the divisor prevents a division by zero when both are 0.
    return std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), 1.0}) < 0.001;
}

void TGenotypeStandard::DoClear(bool notify, bool deep) {
    TGroupingStandard::DoClear(notify, deep);
    // A shallow clear keeps the record of where the standard came from.
    if (deep && FExtData) Rtl::As<IEMRoot>(FExtData)->Clear(notify, deep);
}

void TGenotypeStandard::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TGroupingStandard::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::As<IQblStreamable>(FExtData).get(), this, "ExtData");
}

void TGenotypeStandard::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TGroupingStandard::LoadFromStream(reader, owner, version);
    if (version >= 4) {
        reader->ReadObject(Rtl::As<IQblStreamable>(FExtData).get(), this, "ExtData");
        return;
    }
    // Older streams kept the record flat, and none for a run's own standard.
    auto* analysis = dynamic_cast<TMeltGenoAnalysis*>(owner);
    // Depends on the analysis having read its standard mode before it loads the standard. If the
    // owner is not an analysis, the flat record is read below.
    if (analysis && analysis->GetStandardMode() != smUseExternal) {
        Rtl::As<IEMRoot>(FExtData)->Clear(false, true);
        return;
    }
    // The helper's own stream holds the flat keys in the same order.
    dynamic_cast<AnalysisModel::TExternalStdHelper*>(PersistentOf(FExtData.get()))->LoadFromStream(reader, this, version);
    if (version < 3)
        ReportSilently(7225, NelkoES_Info, "This standard is outdated, calculations using it may not be accurate.");
}

// ---- Registration while the package is loaded

namespace {
// Nothing refers to these objects by name: constructing them is what registers the classes. The
// class ids below have to match the strings "GenoStd" and "GenoStdSample" passed to CreateObject
// above.
const Rtl::TClassRegistrar RegisterAnalysis(TMeltGenoAnalysis::StaticClass());
const Rtl::TClassRegistrar RegisterSample(TGenotypeSample::StaticClass());
const Rtl::TClassRegistrar RegisterStandardSample(TGenotypeStandardSample::StaticClass());
const Rtl::TClassRegistrar RegisterStandard(TGenotypeStandard::StaticClass());
const Rtl::TClassRegistrar RegisterFilter(TMeltGenoAnlsFilterController::StaticClass());
// The melt classes come with the melt package's own registration.
const BaseModel::TModelClassIdsRegistrar GenotypeStandardClassIds({
    {"GenoStdSample", "GenotypeStdSample", "Other", &TGenotypeStandardSample::StaticClass()},
    {"GenoStd", "Melt Standard Object", "Melt Standard", &TGenotypeStandard::StaticClass()},
});
} // namespace

} // namespace MeltGenoModel
