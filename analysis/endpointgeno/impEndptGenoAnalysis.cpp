/*
 * Turns the readings of a run's selected program into one wildtype and one mutant peak per sample,
 * has a calculator assign genotype calls to them, and keeps calls, names and statistics in step
 * with later changes. Readings are fetched into a cube, peaks are the last reading less a
 * baseline, and the extremes follow from the peaks, so these three steps keep that order. A
 * calculation sends the peaks and baselines out, takes the calls back into the samples, renames
 * the calls after the standards and then rebuilds the statistics. Changes of settings, sample
 * types or genotypes invalidate the result, while a change of channels recomputes the peaks from
 * the cube already held. The samples cache their sample properties and stream their own results.
 */
#include "analysis/endpointgeno/impEndptGenoAnalysis.h"

#include "analysis/endpointgeno/intEndptGenoCalc.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace EndpointGenoModel {

namespace {
constexpr const char* Unit = "impEndptGenoAnalysis";

// A read or write section of a data guard, left also when an exception passes.
struct TReadSection {
    // Keeps the bare pointer, so the guard must outlive the section; the section is entered here
    // and left in the destructor, which ties it to the enclosing braces.
    explicit TReadSection(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartReading(); }
    ~TReadSection() { Sync->StopReading(); }
    TRTL_MREWSync* Sync;
};
struct TWriteSection {
    explicit TWriteSection(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartWriting(); }
    ~TWriteSection() { Sync->StopWriting(); }
    TRTL_MREWSync* Sync;
};

// Reaches the implementing object through its root interface and casts it to the list interface;
// null for no list or for an object of another kind. The pointer is not counted, so it is good
// only while the analysis holds its sample list.
IEMList* ListOf(const Intf<AnalysisModel::IAnalysisSampleList>& list) {
    Intf<IEMRoot> root = list ? Rtl::Supports<IEMRoot>(list.get()) : nullptr;
    return root ? dynamic_cast<IEMList*>(root->GetObject()) : nullptr;
}

// Whether the comma-separated names hold the name exactly.
bool NamesInclude(const std::string& names, const std::string& name) {
    // Walks the text segment by segment and trims blanks only, so "Score, Genotype" yields "Score"
    // and then "Genotype", while "Geno" matches neither. The last segment sets start to size + 1,
    // which ends the loop; an empty text is one empty segment and matches only an empty name.
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find(',', start);
        if (end == std::string::npos) end = names.size();
        std::size_t b = start, e = end;
        while (b < e && names[b] == ' ') ++b;
        while (e > b && names[e - 1] == ' ') --e;
        if (names.compare(b, e - b, name) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string Upper(const std::string& text) {
    std::string r = text;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold for bytes above 127.
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// A value of an array, 0 outside it: baselines taken from external data may be shorter than the channel
// indexes read from them.
double At(const TFloatArray& values, std::int32_t index) {
    // The sign is tested before the cast: -1, used for a ratio that is not there, would become a
    // huge index.
    return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : 0.0;
}
// Rows are acquisitions and columns are channels, so the endpoint value is the channel's entry in
// the last row. No rows, a negative channel or a short row gives 0, which makes the peak 0 less
// its baseline.
double LastReading(const TAcquisitionRows& rows, std::int32_t channel) {
    if (rows.empty() || channel < 0) return 0.0;
    const auto& last = rows[rows.size() - 1];
    return static_cast<std::size_t>(channel) < last.size() ? last[static_cast<std::size_t>(channel)] : 0.0;
}

// Indexed by the value of TEndptGenoCall, so the order must follow that enumeration. The last,
// empty name belongs to epgcNone.
const TEndptGenoCallNames DefaultNames = {"Allele X", "Both Alleles", "Allele Y", "Unknown", "Negative", ""};
} // namespace

// ---- TEndptGenoAnalysis

const TEndptGenoCallNames& TEndptGenoAnalysis::DefaultCallNames() { return DefaultNames; }

void TEndptGenoAnalysis::Constructed() {
    // The text is a class id, registered at the end of this unit, and not a C++ class name; the
    // two have to change together. The statistics are made ahead of the inherited step, so
    // whatever that step calls here already finds them.
    FStatistics = Rtl::As<IEndptGenoStatistics>(intDUDuvModelSvc::ExpModel()->CreateObject("EndptGenoStats", nullptr, ""));
    TSampleProgramAnalysis::Constructed();
    FCallNames = DefaultNames;
    FStandardMode = epNotSet;
    FMutRatio = Rtl::As<IChannelRatio>(intDUDuvModelSvc::ExpModel()->CreateObject("ChannelRatio", AsEMRoot(), ""));
    // Opposite infinities mean that no extremes are known yet: the first real peak replaces both,
    // and the getters test for infinity to decide whether to calculate.
    FMutMax = -std::numeric_limits<double>::infinity();
    FMutMin = std::numeric_limits<double>::infinity();
    FWtRatio = Rtl::As<IChannelRatio>(intDUDuvModelSvc::ExpModel()->CreateObject("ChannelRatio", AsEMRoot(), ""));
    FWtMax = -std::numeric_limits<double>::infinity();
    FWtMin = std::numeric_limits<double>::infinity();
    // Written straight to the field, since nothing is calculated yet and nobody has to be told.
    FReagent = rVeltra;
}

void TEndptGenoAnalysis::BeforeDestruction() {
    // The controllers hold the analysis without a count: they let go of it first.
    for (const Intf<AnalysisModel::IAnalysisFilterController>& controller : {FCallFilter, FSampleTypeFilter})
        if (controller) controller->SetAnalysis(nullptr);
    if (FSocketInfoList) FSocketInfoList->SetController(nullptr);
    TSampleProgramAnalysis::BeforeDestruction();
}

std::int32_t TEndptGenoAnalysis::SampleCount() {
    IEMList* list = ListOf(GetSampleList());
    return list ? list->GetCount() : 0;
}

// The result has exactly one entry per list index, null where the item is absent or of another
// class. Callers use list indexes on it directly, so null entries must not be dropped. The
// pointers are not counted and last only as long as the list keeps the samples.
std::vector<TEndptGenoAnalysisSample*> TEndptGenoAnalysis::GenoSamples() {
    IEMList* list = ListOf(GetSampleList());
    const std::int32_t n = list ? list->GetCount() : 0;
    std::vector<TEndptGenoAnalysisSample*> samples(static_cast<std::size_t>(n), nullptr);
    for (std::int32_t i = 0; i < n; ++i)
        if (Intf<IEMRoot> item = list->GetItems(i))
            samples[static_cast<std::size_t>(i)] = dynamic_cast<TEndptGenoAnalysisSample*>(item->GetObject());
    return samples;
}

Intf<IEndptGenoAnalysisSample> TEndptGenoAnalysis::GetEndptGenoSample(std::int32_t index) {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    Intf<AnalysisModel::IAnalysisSample> sample = list ? list->GetSample(index) : nullptr;
    return sample ? Rtl::Supports<IEndptGenoAnalysisSample>(sample) : nullptr;
}

// Position and index are two numberings: the position is what the readings and output data carry,
// the index is the place in the sample list. A position the list does not hold gives null.
Intf<IEndptGenoAnalysisSample> TEndptGenoAnalysis::GetEndptGenoSampleByPosition(std::int32_t position) {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    const std::int32_t k = list ? list->IndexOfPosition(position) : -1;
    return k >= 0 ? GetEndptGenoSample(k) : nullptr;
}

Intf<IEndptGenoStatistics> TEndptGenoAnalysis::GetStatistics() { return FStatistics; }

// Compares with the names now in force, which may be genotypes taken from standards. When two
// calls share a name, the one earlier in the enumeration wins; a name not found gives epgcNone.
TEndptGenoCall TEndptGenoAnalysis::StrToCall(const std::string& name) {
    for (int c = epgcWT; c <= epgcNone; ++c)
        if (FCallNames[c] == name) return static_cast<TEndptGenoCall>(c);
    return epgcNone;
}

void TEndptGenoAnalysis::SetReagent(TReagent value) {
    // Setting the same value again must not throw away a finished calculation, so it ends here. A
    // real change invalidates first and notifies afterwards, so that whoever reacts to the notice
    // already sees the analysis as not calculated.
    if (value == FReagent) return;
    FReagent = value;
    InvalidateCalculation();
    Modified(AsEMRoot(), "Reagent", mtUpdate);
}

void TEndptGenoAnalysis::SetStandardMode(TEndptGenoStandardMode value) {
    if (value == FStandardMode) return;
    FStandardMode = value;
    // The mode decides which groups the samples are sent with, so calls made under the former mode
    // no longer apply.
    InvalidateCalculation();
    Modified(AsEMRoot(), "StandardMode", mtUpdate);
}

// The experiment data are tested before the run programs are asked for. Null stands for no data or
// no program list, and callers treat it as a run without active channels.
Intf<IDetectionFormat> TEndptGenoAnalysis::RunFormat() {
    Intf<IBaseRunProgramList> programs = ExpData() ? RunPrograms() : nullptr;
    return programs ? programs->GetDetectionFormat() : nullptr;
}

// The selection is a program number, negative for none, and has to be translated to a list index
// before use. The index is checked against the list as well, since the number may stand for a
// program the list does not hold.
Intf<IEMRunProgram> TEndptGenoAnalysis::SelectedRunProgram() {
    Intf<AnalysisModel::IProgramAware> info = GetProgramInfo();
    Intf<AnalysisModel::IProgramAwareImpl> impl = info ? Rtl::Supports<AnalysisModel::IProgramAwareImpl>(info) : nullptr;
    Intf<IBaseRunProgramList> programs = ExpData() ? RunPrograms() : nullptr;
    if (!impl || !programs || info->GetSelectedProgram() < 0) return nullptr;
    const std::int32_t index = impl->ProgramNumberToProgramIndex(info->GetSelectedProgram());
    return index >= 0 && index < programs->GetCount() ? programs->GetPrograms(index) : nullptr;
}

std::string TEndptGenoAnalysis::SelectedAnalysisMode() {
    Intf<IEMRunProgram> program = SelectedRunProgram();
    return program ? program->GetAnalysisMode() : std::string();
}

// Static because it is also registered as the class's program test at package load, where no
// analysis exists yet. Both modes are accepted, but only a "Quantification" program can take
// baselines from its own readings.
bool TEndptGenoAnalysis::ValidEndptProgram(IEMRunProgram* program) {
    if (!program || !program->GetHasAcquisitions()) return false;
    const std::string mode = program->GetAnalysisMode();
    return mode == "Quantification" || mode == "Melting Curves";
}

bool TEndptGenoAnalysis::ValidProgram(IEMRunProgram* program) { return ValidEndptProgram(program); }

// ---- Data, peaks and baselines

void TEndptGenoAnalysis::InitializeData() {
    Intf<AnalysisModel::IProgramAware> info = GetProgramInfo();
    Intf<IAcquisitionProvider> provider = GetAcquisitionProvider();
    Intf<ISampleSubset> subset = GetSubset();
    // Tested before anything is cleared: without a provider or a selected program, the former
    // cubes, peaks and extremes all stay as they were.
    if (!provider || !info || info->GetSelectedProgram() < 0) return;
    FFluorCube.clear();
    FTempCube.clear();
    FSampleNumbers.clear();
    // A run without readings yet (not started) has nothing to fetch: the peaks stay as they are.
    Intf<IBaseRun> run = Run();
    Intf<IRunAcquisitions> acquisitions = run ? Rtl::Supports<IRunAcquisitions>(run) : nullptr;
    if (subset && acquisitions && acquisitions->GetAcquisitionStore()) {
        Intf<ISampleList> samples = subset->GetSampleList();
        // The three results belong together: row r of both cubes is the sample at position
        // FSampleNumbers[r]. The rows need not be in the order of the sample list, so readers map
        // them through the position.
        provider->GetFluorTemp(info->GetSelectedProgram(), samples.get(), FFluorCube, FTempCube, FSampleNumbers);
    }
    // With the cubes empty this visits no row and shifts nothing, so peaks loaded from a stream
    // survive. The extremes come second because they are read from the peaks.
    SetPeakFluors();
    CalcMinMaxFlors();
}

// X is the wildtype channel and Y the mutant one. Each peak is the last reading less the baseline;
// if any peak of an axis is below 0, the whole axis is then raised so that its lowest new peak
// becomes 0.
void TEndptGenoAnalysis::SetPeakFluors() {
    const std::int32_t x = FWtRatio ? FWtRatio->GetNumeratorIndex() : -1;
    const std::int32_t y = FMutRatio ? FMutRatio->GetNumeratorIndex() : -1;
    // The minima start at 0 and not at infinity, so an axis with only positive peaks is left
    // unshifted. Wildtype peaks of -2, 3 and 5 give a minimum of -2 and become 0, 5 and 7.
    double minX = 0, minY = 0;
    const std::size_t rows = std::min(FFluorCube.size(), FSampleNumbers.size());
    const TBaselineContext context = BaselineContext();
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    const std::vector<TEndptGenoAnalysisSample*> samples = GenoSamples();
    for (std::size_t r = 0; r < rows; ++r) {
        const auto position = static_cast<std::int32_t>(FSampleNumbers[r]);
        // Gives -1 for a position outside the sample list; such a row of the cube is skipped.
        const std::int32_t index = list ? list->IndexOfPosition(position) : -1;
        TEndptGenoAnalysisSample* sample = index >= 0 ? samples[static_cast<std::size_t>(index)] : nullptr;
        if (!sample) continue;
        const TFloatArray baseline = BaselineOf(context, index, FFluorCube[r]);
        const double wt = LastReading(FFluorCube[r], x) - At(baseline, x);
        const double mut = LastReading(FFluorCube[r], y) - At(baseline, y);
        sample->SetPeakWtFluor(wt);
        sample->SetPeakMutFluor(mut);
        minX = std::min(minX, wt);
        minY = std::min(minY, mut);
    }
    if (minX >= 0 && minY >= 0) return;
    // A second pass is needed because the minimum is known only after all rows are read. Each axis
    // is shifted on its own, which keeps the distances between samples on that axis.
    for (TEndptGenoAnalysisSample* sample : samples) {
        if (!sample) continue;
        if (minX < 0) sample->SetPeakWtFluor(sample->GetPeakWtFluor() - minX);
        if (minY < 0) sample->SetPeakMutFluor(sample->GetPeakMutFluor() - minY);
    }
}

// Counts samples whether or not they are included in the analysis. With no samples the infinities
// remain, which the getters take as not yet calculated.
void TEndptGenoAnalysis::CalcMinMaxFlors() {
    FMutMax = FWtMax = -std::numeric_limits<double>::infinity();
    FMutMin = FWtMin = std::numeric_limits<double>::infinity();
    for (TEndptGenoAnalysisSample* sample : GenoSamples()) {
        if (!sample) continue;
        FMutMax = std::max(FMutMax, sample->GetPeakMutFluor());
        FMutMin = std::min(FMutMin, sample->GetPeakMutFluor());
        FWtMax = std::max(FWtMax, sample->GetPeakWtFluor());
        FWtMin = std::min(FWtMin, sample->GetPeakWtFluor());
    }
}

// Calculates on demand while the value is still infinite. For an analysis without samples that
// happens at each call, and the answer is negative infinity, so a caller scaling an axis has to
// expect it.
double TEndptGenoAnalysis::GetMutMaxFluor() {
    if (std::isinf(FMutMax)) CalcMinMaxFlors();
    return FMutMax;
}
double TEndptGenoAnalysis::GetMutMinFluor() {
    if (std::isinf(FMutMin)) CalcMinMaxFlors();
    return FMutMin;
}
double TEndptGenoAnalysis::GetWtMaxFluor() {
    if (std::isinf(FWtMax)) CalcMinMaxFlors();
    return FWtMax;
}
double TEndptGenoAnalysis::GetWtMinFluor() {
    if (std::isinf(FWtMin)) CalcMinMaxFlors();
    return FWtMin;
}

// Works from the cube already fetched, which holds the readings by channel; another numerator only
// picks another column, so the provider is not asked again.
void TEndptGenoAnalysis::ChannelRatioChanged() {
    SetPeakFluors();
    CalcMinMaxFlors();
}

// Collects what is the same for every sample of a pass, so loops fetch it once and hand it to
// BaselineOf. It holds for the current format, program and external experiment only and should not
// be kept across changes of these.
TEndptGenoAnalysis::TBaselineContext TEndptGenoAnalysis::BaselineContext() {
    TBaselineContext context;
    Intf<IDetectionFormat> format = RunFormat();
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    const std::int32_t active = channels ? channels->GetActiveCount() : 0;
    for (std::int32_t c = 0; c < active; ++c) context.Descriptions.push_back(channels->GetActiveItems(c)->GetWaveLengthsDescription());
    // An external experiment takes precedence: once it is set, the run's own early readings are
    // not used, not even for samples the external data lack.
    context.OwnReadings = !FExtExperiment && SelectedAnalysisMode() == "Quantification";
    return context;
}

// Chooses one of three baselines: the mean of the run's own early readings, the row of the
// external experiment, or zeros, which leave the readings uncorrected. The index is the place in
// the sample list and also picks the external row, so the external rows must follow that order.
// The length differs between the cases, which is why callers read the result through At.
TFloatArray TEndptGenoAnalysis::BaselineOf(const TBaselineContext& context, std::int32_t index,
                                           const TAcquisitionRows& acquisitions) {
    const std::size_t active = context.Descriptions.size();
    // At least 11 readings are required; a run of 10 falls through to the zeros below.
    if (context.OwnReadings && acquisitions.size() > 10) {
        // The mean of readings 2 to 6 of each channel (the cube's rows are all of one length).
        const std::size_t channels = acquisitions[0].size();
        TFloatArray mean(channels, 0.0);
        // Indexes 1 to 5 are added and the sum divided by 5. A channel reading 10, 2, 3, 4, 5, 6
        // at the start gives 20 / 5 = 4; the first reading, 10, is left out.
        for (std::size_t a = 1; a < 6; ++a)
            for (std::size_t c = 0; c < channels && c < acquisitions[a].size(); ++c) mean[c] += acquisitions[a][c];
        for (double& m : mean) m /= 5;
        return mean;
    }
    if (!FExtExperiment || index < 0) return TFloatArray(active, 0.0);
    // External data without a row for the sample, or with rows shorter than a channel index, give no value
    // there: such entries stay 0 (the array has at least one entry per active channel).
    const TDoubleDynMatrix& data =
        dynamic_cast<TEndptGenoExtExperiment*>(Rtl::As<IVodRoot>(FExtExperiment)->GetObject())->ExpAcqs();
    const std::size_t width = data.empty() ? 0 : data.front().size();
    // Wide enough for both uses: 2 external columns with 4 active channels give 4 entries, 6
    // columns with 4 channels give 6. Entries that find no match below stay 0.
    TFloatArray result(std::max(width, active), 0.0);
    if (static_cast<std::size_t>(index) >= data.size()) return result;
    const std::vector<double>& row = data[static_cast<std::size_t>(index)];
    Rtl::TStrings* descriptions = FExtExperiment->GetWLDescs();
    // Columns are matched to channels by wavelength description, not by place, as the external
    // experiment may list its channels in another order. If a description occurs twice, the later
    // column wins.
    for (std::size_t c = 0; c < active; ++c)
        for (int d = 0; descriptions && d < descriptions->Count(); ++d)
            if (descriptions->Get(d) == context.Descriptions[c] && static_cast<std::size_t>(d) < row.size())
                result[c] = row[static_cast<std::size_t>(d)];
    return result;
}

TFloatArray TEndptGenoAnalysis::GetBaselineCorrectionArray(std::int32_t position, const TAcquisitionRows& acquisitions) {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    // An unknown position becomes index -1. The run's own readings can still be averaged then, as
    // they need no index, while external data give zeros.
    return BaselineOf(BaselineContext(), list ? list->IndexOfPosition(position) : -1, acquisitions);
}

bool TEndptGenoAnalysis::BaselineAvailable() {
    // Repeats the conditions of BaselineOf without looking for a matching row: an external
    // experiment counts as available even if a given sample gets zeros from it. The reading limit
    // of more than 10 has to stay the same in both places.
    if (FExtExperiment) return true;
    return SelectedAnalysisMode() == "Quantification" && !FFluorCube.empty() && FFluorCube.front().size() > 10;
}

// ---- Standards and calculation

void TEndptGenoAnalysis::DoSubsetChanged() {
    TSampleProgramAnalysis::DoSubsetChanged();
    // The mode is chosen only while it is unset. SetStandardMode below replaces epNotSet, so later
    // changes of the subset, or of the standards in it, never override the mode in force.
    if (!GetSubset() || FStandardMode != epNotSet) return;
    bool standards = false;
    for (TEndptGenoAnalysisSample* s : GenoSamples())
        if (s && s->GetIsStdControl()) {
            standards = true;
            break;
        }
    SetStandardMode(standards ? epUseInternal : epNoStds);
}

// Returns an empty text when the standards can be used, else one message that joins the findings.
// Only included standards count, and at most three different genotype names are accepted among
// them.
std::string TEndptGenoAnalysis::CheckStandards() {
    const std::string noteStart = "\r\n   ";
    std::string missing, count;
    std::vector<std::string> names; // upper case: names that differ only in case are one
    for (TEndptGenoAnalysisSample* s : GenoSamples()) {
        if (!s || !s->GetIsIncluded() || !s->GetIsStdControl()) continue;
        const std::string genotype = s->GetGenotype();
        // The heading is written once, for the first nameless standard; the others only add their
        // positions after it.
        if (genotype.empty()) {
            if (missing.empty()) missing = noteStart + "Internal standard(s) with no Genotype name:";
            missing += " " + s->GetPosAsStr();
        }
        // An empty genotype is entered as a name too, so a single nameless standard is reported as
        // nameless and not as if no standards were defined. "wt" and "WT" share one key; WT, HET,
        // MUT and a fourth name exceed the limit, and the search stops there.
        const std::string key = Upper(genotype);
        if (std::find(names.begin(), names.end(), key) == names.end()) names.push_back(key);
        if (names.size() > 3) {
            count = noteStart + "Too many standards";
            break;
        }
    }
    if (names.empty())
        count = noteStart + "There are no standards defined. Switch to Auto-Group or define standards in the sample editor";
    if (count.empty() && missing.empty()) return {};
    return "Control(s) failed" + count + missing;
}

void TEndptGenoAnalysis::DoCalculate() {
    TSampleProgramAnalysis::DoCalculate();
    Intf<AnalysisModel::IProgramAware> info = GetProgramInfo();
    // Leaves quietly, without an error, when there is nothing to calculate: no program chosen, no
    // samples, or a first sample without a valid position.
    if (!info || info->GetSelectedProgram() < 0 || SampleCount() == 0 || GetSampleList()->GetSample(0)->GetPosition() < 0)
        return;
    if (FStandardMode == epUseInternal) {
        // Checked before a calculator is requested, so unusable standards end the calculation as a
        // warning with no output applied.
        const std::string message = CheckStandards();
        if (!message.empty()) throw AnalysisModel::EBaseAnalysis(message, 7019, NelkoES_Warning);
    }
    Intf<ICalculatorMgrAware> aware = ExpData() ? Rtl::Supports<ICalculatorMgrAware>(ExpData()) : nullptr;
    Intf<ICalculatorMgr> manager = aware ? aware->GetCalculatorMgr() : nullptr;
    if (!manager) throw ECalcException("No calculator manager for TEndptGenoAnalysis to get TEndptGenoCalc from", 1135,
                                       NelkoES_Warning);
    Intf<ICalculator> calculator = manager->GetCalculator("TEndptGenoCalc");
    Intf<ICalcInput> input = calculator->CreateInput();
    // All inputs are copied out of the analysis before the guard is entered; the calculator then
    // works from the input object.
    SetCalcInputs(input.get());
    Intf<ICalcOutput> output;
    {
        TReadSection read(GetDataGuard());
        output = calculator->Calculate(input.get());
    }
    {
        // The read section has closed at the brace above, so writing never starts inside this
        // method's own reading. Only the step that changes the samples runs under the write
        // section.
        TWriteSection write(GetDataGuard());
        UseOutput(output.get());
    }
    auto* statistics = dynamic_cast<Rtl::TPersistent*>(Rtl::As<IVodRoot>(FStatistics)->GetObject());
    // The statistics draw on the samples' new calls, so they are filled after the output is used,
    // first taking the data over and then calculating.
    statistics->Assign(this);
    Rtl::As<AnalysisModel::IAnlsStatList>(FStatistics)->Calculate();
}

// Fills the calculator's input with parallel lists: entry i of positions, fluorescences,
// baselines, groups and names is the sample at list index i. The included list differs, as it
// holds the indexes of the samples that take part, so excluded samples are still sent but not
// listed there.
void TEndptGenoAnalysis::SetCalcInputs(ICalcInput* input) {
    TSampleProgramAnalysis::SetCalcInputs(input);
    Intf<IEndptGenoInput> geno = input ? Rtl::Supports<IEndptGenoInput>(input) : nullptr;
    // The wildtype ratio travels in the general channel input, the mutant ratio in the genotyping
    // input below. An input without the genotyping interface gets only the former.
    if (Intf<IChannelCalcInput> channel = input ? Rtl::Supports<IChannelCalcInput>(input) : nullptr) {
        channel->SetNumerator(FWtRatio->GetNumerator().get());
        channel->SetDenominator(FWtRatio->GetDenominator().get());
    }
    if (!geno) return;
    geno->SetMutNumerator(FMutRatio->GetNumerator().get());
    geno->SetMutDenominator(FMutRatio->GetDenominator().get());
    geno->SetReagent(FReagent);
    Intf<IIntegerList> included = geno->GetIncludedLocations();
    Intf<IIntegerList> positions = geno->GetSamplePositionList();
    Intf<IIntegerList> groups = geno->GetSampleGroups();
    Rtl::TStringList* names = geno->GetSampleNames();
    included->Clear();
    positions->Clear();
    const std::int32_t n = SampleCount();
    TtcFloatMatrix fluors, baselines;
    fluors.SetLength(n);
    baselines.SetLength(n);
    const std::int32_t x = FWtRatio->GetNumeratorIndex();
    const std::int32_t y = FMutRatio->GetNumeratorIndex();
    std::vector<std::string> genotypes; // upper case, in the order first met
    std::unordered_map<std::int32_t, std::size_t> rowOf;
    // Maps a position to its row in the cube; emplace keeps the first row if a position occurs
    // twice. The smaller of the two sizes protects against lists of unequal length.
    for (std::size_t r = 0; r < std::min(FFluorCube.size(), FSampleNumbers.size()); ++r)
        rowOf.emplace(static_cast<std::int32_t>(FSampleNumbers[r]), r);
    const TAcquisitionRows none;
    const TBaselineContext context = BaselineContext();
    const std::vector<TEndptGenoAnalysisSample*> samples = GenoSamples();
    for (std::int32_t i = 0; i < n; ++i) {
        TEndptGenoAnalysisSample* s = samples[static_cast<std::size_t>(i)];
        const std::int32_t position = s->GetPosition();
        if (s->GetIsIncluded()) included->AddInteger(i);
        positions->AddInteger(position);
        // Wildtype comes first and mutant second, and the baselines below must use the same order.
        // The peaks are already baseline-corrected and shifted; the baselines are sent in
        // addition.
        fluors[i] = TtcDoubleArray::FromSpan(std::span<const double>(std::vector<double>{s->GetPeakWtFluor(), s->GetPeakMutFluor()}));
        const auto row = rowOf.find(position);
        // A sample without a row in the cube gets no acquisitions, so its baseline comes from the
        // external data or is 0.
        const TFloatArray b = BaselineOf(context, i, row == rowOf.end() ? none : FFluorCube[row->second]);
        baselines[i] = TtcDoubleArray::FromSpan(std::span<const double>(std::vector<double>{At(b, x), At(b, y)}));
        // Group 0 means neither standard nor negative control, and is what every sample gets
        // unless internal standards are used. Standards are numbered by the order in which their
        // genotypes are first met: "wt", "Mut", "WT" give 1, 2, 1. A negative control gets 4.
        std::int32_t group = 0;
        if (FStandardMode == epUseInternal) {
            if (s->GetIsStdControl()) {
                const std::string key = Upper(s->GetGenotype());
                auto at = std::find(genotypes.begin(), genotypes.end(), key);
                if (at == genotypes.end()) at = genotypes.insert(genotypes.end(), key);
                // The position is taken after the insertion, from the iterator insert returned;
                // the earlier one is no longer valid once the vector has grown.
                group = 1 + static_cast<std::int32_t>(at - genotypes.begin());
            } else if (s->GetIsNegControl()) {
                group = 4;
            }
        }
        groups->AddInteger(group);
        names->Add(s->GetPosAsStr());
    }
    geno->SetEpFluors(fluors);
    geno->SetSampleBaselines(baselines);
}

// Names calls after the standards: the call the calculator gave an included standard takes that
// standard's genotype as its name. A standard "AA" called epgcWT makes "AA" the name passed on for
// epgcWT. In the other modes the names stay as they are.
void TEndptGenoAnalysis::AfterUseOutputData(std::int32_t k, AnalysisModel::IAnalysisSample* sample, std::int32_t index,
                                            IBaseOutputData* data) {
    TSampleProgramAnalysis::AfterUseOutputData(k, sample, index, data);
    if (FStandardMode != epUseInternal || !sample) return;
    Intf<IEndptGenoAnalysisSample> s = Rtl::Supports<IEndptGenoAnalysisSample>(sample);
    if (s && s->GetIsIncluded() && s->GetIsStdControl()) SetCallNames(s->GetCall(), s->GetGenotype());
}

void TEndptGenoAnalysis::AfterUseOutput(ICalcOutput* output) {
    TSampleProgramAnalysis::AfterUseOutput(output);
    // Done in a pass of its own and not sample by sample, because a standard further down the list
    // can still rename a call already given to an earlier sample.
    for (TEndptGenoAnalysisSample* s : GenoSamples())
        if (s) s->SetCallName(FCallNames[s->GetAlgoCall()]);
}

void TEndptGenoAnalysis::DoInvalidateCalculation() {
    TSampleProgramAnalysis::DoInvalidateCalculation();
    // The names may be genotypes learned from standards of the calculation now dropped, so they go
    // back to the defaults with it.
    FCallNames = DefaultNames;
    if (FStatistics) Rtl::As<AnalysisModel::IAnlsStatList>(FStatistics)->ClearCalculations();
}

void TEndptGenoAnalysis::DoSamplePropertyChanged(ISampleProperty* property, const std::string& propertyName,
                                                 TModificationType type) {
    TSampleProgramAnalysis::DoSamplePropertyChanged(property, propertyName, type);
    // Sample type and genotype determine the groups sent to the calculator, so results based on
    // the former ones are dropped. The name may be a list of several properties, hence the search
    // by whole names.
    if (GetCalculated() && (NamesInclude(propertyName, "GroupSampleType") || NamesInclude(propertyName, "Genotype")))
        InvalidateCalculation();
}

void TEndptGenoAnalysis::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    // These are the properties of a channel ratio. The peaks are recomputed before the inherited
    // step passes the notice on, so that listeners already read the new values.
    if (type == mtUpdate && (propertyName == "NumeratorIndex" || propertyName == "UseReciprocal" ||
                             propertyName == "DenominatorIndex" || propertyName == "DenomIsBackOne"))
        ChannelRatioChanged();
    TSampleProgramAnalysis::DoModified(target, propertyName, type);
}

bool TEndptGenoAnalysis::IsSamplePropertyUsed(ISampleProperty* property) {
    if (!TSampleProgramAnalysis::IsSamplePropertyUsed(property)) return false;
    Intf<IChannelProperty> channel = Rtl::Supports<IChannelProperty>(property);
    // Of the properties tied to a channel, only those of the two numerator channels matter here; a
    // property without a channel follows the inherited answer alone.
    return !channel || channel->GetChannel() == FMutRatio->GetNumeratorIndex() ||
           channel->GetChannel() == FWtRatio->GetNumeratorIndex();
}

void TEndptGenoAnalysis::ExpDataChanged() {
    TSampleProgramAnalysis::ExpDataChanged();
    Intf<IDetectionFormat> format = ExpData() ? RunFormat() : nullptr;
    for (const Intf<IChannelRatio>& ratio : {FMutRatio, FWtRatio}) {
        if (!ratio) continue;
        // Bound again to the format it already has (the experiment binds its analyses once more after
        // loading them), a ratio keeps its channels; only a new format brings the default channels.
        const bool sameFormat = format && ratio->GetDetectionFormat().get() == format.get();
        // The second argument asks for default channels. It is false without a format and for the
        // format already bound, and true only for a different one; passing true every time would
        // overwrite channels restored from a stream.
        ratio->Initialize(format.get(), format && !sameFormat, false);
    }
}

void TEndptGenoAnalysis::DoCCChanged() {
    TSampleProgramAnalysis::DoCCChanged();
    // Fetches the readings anew, since those in the cube were delivered before the change;
    // recomputing the peaks from the old cube would not be enough.
    InitializeData();
}

std::string TEndptGenoAnalysis::GetInformation() {
    const std::string text = TSampleProgramAnalysis::GetInformation();
    if (!FExtExperiment) return text;
    return text + ", External Baseline Experiment: " + FExtExperiment->GetExpName();
}

// ---- Streaming

void TEndptGenoAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // The keys here must match those in LoadFromStream. The call names are stored under keys built
    // from the enumeration's member names, so renaming a member changes the format.
    TSampleProgramAnalysis::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FMutRatio).get(), this, "MutantChannelRatio");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FWtRatio).get(), this, "WildtypeChannelRatio");
    writer->WriteEnum(Rtl::TypeInfo<TEndptGenoStandardMode>(), FStandardMode, "StandardMode");
    writer->WriteEnum(Rtl::TypeInfo<TReagent>(), FReagent, "Reagent");
    const Rtl::TTypeInfo* calls = Rtl::TypeInfo<TEndptGenoCall>();
    for (int c = epgcWT; c <= epgcNone; ++c)
        writer->WriteString(FCallNames[c], "CallNames" + Rtl::GetEnumName(calls, c));
    // Tells the loader whether an external experiment follows. Statistics are results of a run and
    // are therefore left out of templates.
    writer->WriteBoolean(FExtExperiment.get() != nullptr, "ExternalExpAvailable");
    if (FExtExperiment) writer->WriteObject(Rtl::Supports<IQblStreamable>(FExtExperiment).get(), this, "ExternalExperimentObj");
    if (!writer->OptionsAreSet(TemplateOption))
        writer->WriteObject(Rtl::Supports<IQblStreamable>(FStatistics).get(), this, "Statistics");
}

void TEndptGenoAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProgramAnalysis::LoadFromStream(reader, owner, version);
    const bool isTemplate = reader->OptionsAreSet(TemplateOption);
    // The ratios get the run's format before their own data are read, so the channels read next
    // have a format to belong to; defaults are not requested. A template has no run to take a
    // format from.
    if (ExpData() && !isTemplate) {
        Intf<IDetectionFormat> format = RunFormat();
        FMutRatio->Initialize(format.get(), false, false);
        FWtRatio->Initialize(format.get(), false, false);
    }
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FMutRatio).get(), this, "MutantChannelRatio");
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FWtRatio).get(), this, "WildtypeChannelRatio");
    // Written to the fields and not through the setters, which would invalidate the calculation
    // being loaded and send notices. A key that is absent leaves the current value, passed as the
    // default.
    FStandardMode = static_cast<TEndptGenoStandardMode>(
        reader->ReadEnum(Rtl::TypeInfo<TEndptGenoStandardMode>(), "StandardMode", FStandardMode));
    FReagent = static_cast<TReagent>(reader->ReadEnum(Rtl::TypeInfo<TReagent>(), "Reagent", FReagent));
    const Rtl::TTypeInfo* calls = Rtl::TypeInfo<TEndptGenoCall>();
    for (int c = epgcWT; c <= epgcNone; ++c)
        FCallNames[c] = reader->ReadString("CallNames" + Rtl::GetEnumName(calls, c), FCallNames[c]);
    if (reader->ReadBoolean("ExternalExpAvailable", FExtExperiment.get() != nullptr)) {
        Intf<IEndptGenoExtExperiment> external = Rtl::As<IEndptGenoExtExperiment>(
            intDUDuvModelSvc::ExpModel()->CreateObject(&TEndptGenoExtExperiment::StaticClass(), AsEMRoot(), ""));
        reader->ReadObject(Rtl::Supports<IQblStreamable>(external).get(), this, "ExternalExperimentObj");
        // Assigned only after the object has been read, so an error while reading does not leave a
        // half-filled experiment in use.
        FExtExperiment = external;
    }
    if (!isTemplate) reader->ReadObject(Rtl::Supports<IQblStreamable>(FStatistics).get(), this, "Statistics");
}

void TEndptGenoAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProgramAnalysis::AfterLoad(reader, owner, version);
    for (TEndptGenoAnalysisSample* s : GenoSamples()) {
        if (!s) continue;
        // Samples stream their calls as enumeration values, so the display names are filled in
        // here, once the analysis has its own names.
        s->SetCallName(FCallNames[s->GetAlgoCall()]);
        s->SetManualCallName(FCallNames[s->GetManualCall()]);
    }
    // The cubes are not streamed and have to be fetched again, which also recomputes the peaks if
    // the run has readings. Templates carry no data to fetch.
    if (!reader->OptionsAreSet(TemplateOption)) InitializeData();
}

// ---- Filter controllers and plate information

Intf<AnalysisModel::IAnalysisFilterController> TEndptGenoAnalysis::GetItems(std::int32_t index) {
    // Stores the controller on first use and attaches it to this analysis. The controller is
    // created before this function is entered, so the field is tested again: if it has been filled
    // meanwhile, the new object is freed and the existing one returned.
    auto make = [this](Intf<AnalysisModel::IAnalysisFilterController>& field, auto* controller) {
        if (!field) {
            field = Intf<AnalysisModel::IAnalysisFilterController>(
                static_cast<AnalysisModel::IAnalysisFilterController*>(controller));
            // A plain pointer back to the analysis, which BeforeDestruction has to clear.
            field->SetAnalysis(static_cast<AnalysisModel::IDataAwareAnalysis*>(this));
        } else {
            controller->Free();
        }
        return field;
    };
    // Index 0 is the filter by call and 1 the filter by sample type. Each is made once and then
    // shared, so a filter setting lasts as long as the analysis; other indexes give null.
    if (index == 0) return FCallFilter ? FCallFilter : make(FCallFilter, Rtl::New<TEndptGenoFilterController>());
    if (index == 1)
        return FSampleTypeFilter ? FSampleTypeFilter : make(FSampleTypeFilter, Rtl::New<TEndPtSampleTypeFilterController>());
    return nullptr;
}

Intf<AnalysisModel::IAnlsSocketInfoList> TEndptGenoAnalysis::GetSocketInfoList() {
    // Built once around the sample list present at the first request and returned unchanged
    // afterwards.
    if (!FSocketInfoList)
        FSocketInfoList = Intf<AnalysisModel::IAnlsSocketInfoList>(
            static_cast<AnalysisModel::IAnlsSocketInfoList*>(Rtl::New<TEndPtGenoInfoList>(GetSampleList().get())));
    return FSocketInfoList;
}

// ---- TEndptGenoAnalysisSample

const Rtl::TPropertyTable& TEndptGenoAnalysisSample::PublishedProperties() {
    // Built once, at the first request, and shared by all samples. Peaks and score can be written
    // by name, while the call is offered for reading only.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TEndptGenoAnalysisSample>()
            .Property("PeakMutFluor", [](TEndptGenoAnalysisSample& s) { return s.GetPeakMutFluor(); },
                      [](TEndptGenoAnalysisSample& s, double v) { s.SetPeakMutFluor(v); })
            .Property("PeakWtFluor", [](TEndptGenoAnalysisSample& s) { return s.GetPeakWtFluor(); },
                      [](TEndptGenoAnalysisSample& s, double v) { s.SetPeakWtFluor(v); })
            .ReadOnly("Call", [](TEndptGenoAnalysisSample& s) { return s.GetCall(); })
            .Property("Score", [](TEndptGenoAnalysisSample& s) { return s.GetScore(); },
                      [](TEndptGenoAnalysisSample& s, double v) { s.SetScore(v); })
            .Build();
    return table;
}

// Climbs the chain of owners until one is implemented by the analysis. Null means the sample
// stands outside an analysis, a case the loading of older samples provides for.
TEndptGenoAnalysis* TEndptGenoAnalysisSample::OwnerAnalysis() {
    for (IEMRoot* owner = GetOwner().get(); owner; owner = owner->GetOwner().get())
        if (auto* analysis = dynamic_cast<TEndptGenoAnalysis*>(owner->GetObject())) return analysis;
    return nullptr;
}

void TEndptGenoAnalysisSample::LookupGenotypingProperties() {
    if (FGenotypingLooked) return;
    Intf<IProperty> type = GetSampleProperty("EndPt Sample Type");
    FSampleTypeProperty = type ? Rtl::Supports<AnalysisModel::IGroupingSampleTypeProperty>(type) : nullptr;
    Intf<IProperty> genotype = GetSampleProperty("EndPt Genotype");
    FGenotypeProperty = genotype ? Rtl::Supports<AnalysisModel::IGenotypeSampleProperty>(genotype) : nullptr;
    // The search counts as done only if the sample information was there. Before that, a fruitless
    // search is repeated at the next request; afterwards even a missing property is remembered and
    // not looked for again.
    FGenotypingLooked = GetSampleInfo().get() != nullptr;
}

void TEndptGenoAnalysisSample::ClearSampleProperties() {
    TAnalysisSample::ClearSampleProperties();
    FSampleTypeProperty = nullptr;
    FGenotypeProperty = nullptr;
    // Must be reset along with the two properties, or the next request would take the cleared
    // pointers for a finished search and report type 0 and no genotype.
    FGenotypingLooked = false;
}

std::int32_t TEndptGenoAnalysisSample::GetSampleType() {
    LookupGenotypingProperties();
    // Without the property the type is 0, which SampleTypeDesc shows as "Unknown".
    return FSampleTypeProperty ? static_cast<std::int32_t>(FSampleTypeProperty->GetSampleType()) : 0;
}

std::string TEndptGenoAnalysisSample::GetGenotype() {
    LookupGenotypingProperties();
    return FGenotypeProperty ? FGenotypeProperty->GetText() : std::string();
}

std::string TEndptGenoAnalysisSample::SampleTypeDesc(std::int32_t type) {
    // The order must follow the numeric sample types; a number outside 0 to 3 gives an empty text.
    static const char* const texts[] = {"Unknown", "PosControl", "NegControl", "MeltStd"};
    return type >= 0 && type < 4 ? texts[type] : std::string();
}

std::string TEndptGenoAnalysisSample::GetSampleTypeDesc() { return SampleTypeDesc(GetSampleType()); }

// Records a call chosen by hand beside the algorithm's own, which stays untouched. Choosing
// epgcHet marks the sample with "*"; going on to epgcVar adds no second mark, since a status is
// already there; epgcNone withdraws the choice and clears the status.
void TEndptGenoAnalysisSample::SetManualCall(TEndptGenoCall value) {
    if (value == FManualCall) return;
    FManualCall = value;
    if (value == epgcNone)
        ClearStatus();
    else if (GetStatusCodes().empty())
        AddStatus("*", "Manually edited");
    Modified(AsEMRoot(), "ManualCall", mtUpdate);
}

void TEndptGenoAnalysisSample::ClearCalculations() {
    TAnalysisSample::ClearCalculations();
    // The peaks are not reset: they come from the readings and are inputs of the next calculation,
    // not results of the last.
    FAlgoCall = epgcNone;
    FScore = 0;
    ClearManualGroup();
}

void TEndptGenoAnalysisSample::Assign(Rtl::TPersistent* source) {
    Intf<IEndptGenoData> data = source ? source->GetInterface<IEndptGenoData>() : nullptr;
    // Checked before the inherited step, which would refuse the datum with an error of its own.
    if (data)
        Rtl::Assert(data->GetPosition() == GetPosition(),
                    "TEndptGenoAnalysisSample.Assign was passed an IEndptGenoData with a different position.", Unit);
    TAnalysisSample::Assign(source);
    // An excluded sample does not take over the call and score even if the calculator supplied
    // them. A source that is no genotyping datum goes through the inherited step only.
    if (data && GetIsIncluded()) {
        FAlgoCall = data->GetCall();
        FScore = data->GetScore();
    }
}

void TEndptGenoAnalysisSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAnalysisSample::SaveToStream(writer, owner);
    const Rtl::TTypeInfo* calls = Rtl::TypeInfo<TEndptGenoCall>();
    // Stored as an enumeration value, so that a later change of the display names does not alter
    // the call. Loading relies on the class version to tell this from older text under the same
    // key.
    writer->WriteEnum(calls, FAlgoCall, "Call");
    writer->WriteDouble(FScore, "Score");
    writer->WriteDouble(FPeakWtFluor, "PeakWtFluor");
    writer->WriteDouble(FPeakMutFluor, "PeakMutFluor");
    writer->WriteEnum(calls, FManualCall, "ManualCall");
}

void TEndptGenoAnalysisSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAnalysisSample::LoadFromStream(reader, owner, version);
    FScore = reader->ReadDouble("Score", FScore);
    FPeakMutFluor = reader->ReadDouble("PeakMutFluor", FPeakMutFluor);
    FPeakWtFluor = reader->ReadDouble("PeakWtFluor", FPeakWtFluor);
    // From version 2 on, the calls are enumeration values and the work ends here.
    if (version >= 2) {
        const Rtl::TTypeInfo* calls = Rtl::TypeInfo<TEndptGenoCall>();
        FAlgoCall = static_cast<TEndptGenoCall>(reader->ReadEnum(calls, "Call", FAlgoCall));
        FManualCall = static_cast<TEndptGenoCall>(reader->ReadEnum(calls, "ManualCall", FManualCall));
        return;
    }
    // Older samples kept the calls' display names.
    TEndptGenoAnalysis* analysis = OwnerAnalysis();
    // Translates a stored name with the names of the owning analysis if there is one, else with
    // the defaults, where the place in the list is the value of the call.
    auto toCall = [&](const std::string& name) {
        if (analysis) return analysis->StrToCall(name);
        const TEndptGenoCallNames& names = TEndptGenoAnalysis::DefaultCallNames();
        const auto at = std::find(names.begin(), names.end(), name);
        return static_cast<TEndptGenoCall>(at - names.begin());
    };
    FAlgoCall = toCall(reader->ReadString("Call", std::string()));
    FManualCall = toCall(reader->ReadString("ManualCall", std::string()));
    // In these samples an equal manual call means no choice by hand: "Allele X" stored for both
    // leaves epgcWT from the algorithm under the default names, and epgcNone as the manual call.
    if (FManualCall == FAlgoCall) FManualCall = epgcNone;
}

void TEndptGenoAnalysisSample::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TAnalysisSample::SaveSummary(verbosity, writer);
    // The summary is meant for reading, so it holds the display name, the manual one if the call
    // was set by hand. "ManualCall" is a yes or no here, unlike the enumeration value that
    // SaveToStream writes under that key.
    writer->WriteString(GetIsManualGroup() ? FManualCallName : FCallName, "Call");
    writer->WriteDouble(FScore, "Score");
    writer->WriteDouble(FPeakWtFluor, "PeakWtFluor");
    writer->WriteDouble(FPeakMutFluor, "PeakMutFluor");
    writer->WriteBoolean(GetIsManualGroup(), "ManualCall");
}

// ---- Registration while the package is loaded

namespace {
// Objects at namespace scope in one unit are constructed in the order written and destroyed in
// reverse, so the classes are registered before the ids and settings that build on them.
const Rtl::TClassRegistrar RegisterAnalysisClass(TEndptGenoAnalysis::StaticClass());
const Rtl::TClassRegistrar RegisterSampleClass(TEndptGenoAnalysisSample::StaticClass());
// These ids are what CreateObject and the schema's class list look up, "EndptGenoStats" in
// Constructed for one. Changing an id means changing its users too.
const TModelClassIdsRegistrar EndptGenoClassIds({
    {"EndPtSampleTypePropertyType", "Sample Type Property Type for End Point Analysis", "Other",
     &TEndptGenoSampleTypePropertyType::StaticClass()},
    {"EndPtGenotyping", "Endpoint Genotyping", "Analysis", &TEndptGenoAnalysis::StaticClass()},
    {"EndPtGenoSample", "Endpoint Genotyping Sample", "Other", &TEndptGenoAnalysisSample::StaticClass()},
    {"EndptGenoStats", "Endpoint Genotyping Statistic list", "Other", &TEndptGenoStatistics::StaticClass()},
    {"EndptGenoStat", "Endpoint Genotyping Sample Stat", "Other", &TEndptGenoStatistic::StaticClass()},
    {"EndptGenoSetup", "Endpoint Genotyping Setup", "Other", &TEndptGenoSetup::StaticClass()},
});
// The analysis is the one templateable class of the six; its program test is the class's own.
struct TEndptGenoClassSettings {
    TEndptGenoClassSettings() {
        Intf<ISchemaRegistryImpl> registry = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
        // Finds the class by the id registered just above, so this object has to stay below the id
        // registrar; if the registry or the class is absent, the flag is simply not set.
        if (Intf<IObjectClass> cls = registry ? registry->GetClassList()->FindObjectClass("EndPtGenotyping") : nullptr)
            cls->SetTemplateable(true);
        AnalysisModel::RegisterValidProgram(&TEndptGenoAnalysis::StaticClass(), &TEndptGenoAnalysis::ValidEndptProgram);
    }
    // Takes the program test back at unload, so that no pointer to a function of an unloaded
    // package remains registered.
    ~TEndptGenoClassSettings() { AnalysisModel::UnregisterValidProgram(&TEndptGenoAnalysis::StaticClass()); }
} EndptGenoClassSettings;
} // namespace

} // namespace EndpointGenoModel
