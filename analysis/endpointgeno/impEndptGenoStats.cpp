// What the endpoint genotyping analysis offers its views: the peak statistics of each replicate group, the call
// and sample-type filter controllers, the plate information and the sample-type property type of its standards.

#include "analysis/endpointgeno/impEndptGenoAnalysis.h"

#include "model/uZDutils.h"

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace EndpointGenoModel {

namespace {
// Turns the results of the endpoint genotyping analysis into what its views show. The statistics
// list passes its mean-or-median choice to its items, and each item gathers the wild-type and
// mutant peaks of its samples and reduces them to a centre and a deviation. The two filter
// controllers use a number, the call or the sample type, as the common index into captions, check
// marks and colours, so these must stay in the same order. The call captions come from the
// analysis and are rebuilt when its calculation state changes, while the sample-type captions are
// set once at construction.
Intf<IEndptGenoAnalysisSample> GenoSampleOf(const Intf<AnalysisModel::IAnalysisSample>& sample) {
    return sample ? Rtl::Supports<IEndptGenoAnalysisSample>(sample) : nullptr;
}
// The analysis sample at an index of the sample list; nil outside it.
Intf<IEndptGenoAnalysisSample> SampleAt(IEndptGenoAnalysis* analysis, std::int32_t index) {
    // The index is a place in the sample list, not a plate position; code that has a position
    // looks the sample up through the analysis by position instead.
    Intf<AnalysisModel::IAnalysisSampleList> list = analysis ? analysis->GetSampleList() : nullptr;
    Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return items && index >= 0 && index < items->GetCount() ? analysis->GetEndptGenoSample(index) : nullptr;
}
} // namespace

// ---- TEndptGenoStatistics

void TEndptGenoStatistics::SetStatMethod(TEndptGenoStatMethod value) {
    // An unchanged value ends here, so the items are not set again. The new value is stored as
    // well as passed on, because Add gives it to items that join later.
    if (value == FStatMethod) return;
    FStatMethod = value;
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEndptGenoStatistic> stat = Rtl::Supports<IEndptGenoStatistic>(GetItems(i))) stat->SetStatMethod(value);
}

// A joining item takes over the list's method. Otherwise an item still on the mean could stand in
// a list that is set to the median. The result is the index given by the base list.
std::int32_t TEndptGenoStatistics::Add(IEMRoot* item, bool notify) {
    const std::int32_t index = TAnlsStatList::Add(item, notify);
    if (Intf<IEndptGenoStatistic> stat = item ? Rtl::Supports<IEndptGenoStatistic>(item) : nullptr)
        stat->SetStatMethod(FStatMethod);
    return index;
}

// ---- TEndptGenoStatistic

const Rtl::TPropertyTable& TEndptGenoStatistic::PublishedProperties() {
    // Built once, on the first call, and shared by all instances. These names are not the ones
    // used in the stream: VarMean here is stored as MutantMean, and WTMean as WildTypeMean.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TEndptGenoStatistic>()
            // The group's samples as the statistics table lists them ("A1, A2").
            .ReadOnly("SampleIDs", [](TEndptGenoStatistic& s) { return s.GetSampleIDs(); })
            .ReadOnly("WTMean", [](TEndptGenoStatistic& s) { return s.GetWTMean(); })
            .ReadOnly("WTDeviation", [](TEndptGenoStatistic& s) { return s.GetWTDeviation(); })
            .ReadOnly("VarMean", [](TEndptGenoStatistic& s) { return s.GetVarMean(); })
            .ReadOnly("VarDeviation", [](TEndptGenoStatistic& s) { return s.GetVarDeviation(); })
            .Build();
    return table;
}

// Reduces one channel's peaks to two figures. For 1, 2 and 6 the centre is 2 with the median
// method and 3 otherwise. The method affects only the centre: the deviation is the helper's
// standard deviation in both cases. No values give 0 and 0.
void TEndptGenoStatistic::SeriesFigures(const std::vector<double>& values, TEndptGenoStatMethod method,
                                        Extended& centre, Extended& deviation) {
    centre = deviation = 0;
    if (values.empty()) return;
    double median = 0, sd = 0;
    uZDutils::MedianAndStdDev(values, median, sd);
    if (method == epMedian) {
        centre = median;
    } else {
        Extended sum = 0;
        for (double v : values) sum += v;
        centre = sum / static_cast<Extended>(values.size());
    }
    // A single value has no spread, so the deviation is set to 0 without using the helper's
    // figure: a group with the one peak 5 gives centre 5, deviation 0.
    deviation = values.size() == 1 ? 0 : sd;
}

// Samples that are not endpoint genotyping samples are skipped. Both peaks of a sample are added
// together, so the two series always have the same length.
void TEndptGenoStatistic::DoCalculate() {
    TAnlsStatistic::DoCalculate();
    std::vector<double> wt, mut;
    Intf<AnalysisModel::IAnalysisSampleList> samples = GetSamples();
    const std::int32_t n = GetSampleCount();
    for (std::int32_t i = 0; i < n; ++i) {
        if (Intf<IEndptGenoAnalysisSample> s = GenoSampleOf(samples->GetSample(i))) {
            wt.push_back(s->GetPeakWtFluor());
            mut.push_back(s->GetPeakMutFluor());
        }
    }
    SeriesFigures(wt, FMethod, FWTMean, FWTDeviation);
    // The fields named Var hold the mutant channel's figures.
    SeriesFigures(mut, FMethod, FVarMean, FVarDeviation);
}

// Sets the figures to zero but keeps the chosen method, so a recalculation uses it again; DoClear
// is what puts the method back to the mean.
void TEndptGenoStatistic::DoClearCalculations() {
    TAnlsStatistic::DoClearCalculations();
    FWTMean = FWTDeviation = FVarMean = FVarDeviation = 0;
}

void TEndptGenoStatistic::DoClear(bool notify, bool deep) {
    TAnlsStatistic::DoClear(notify, deep);
    FMethod = epMean;
}

// Two statistics are equivalent when they describe the same group: same base position, same stored
// sample count and same sample IDs. The means, deviations and method are not compared here. The
// stored count is read through the concrete class, so an object built on another class is not
// equivalent.
bool TEndptGenoStatistic::EquivalentTo(IIntfPersistent* other) {
    if (!TAnlsStatistic::EquivalentTo(other)) return false;
    Intf<IEndptGenoStatistic> geno = other ? Rtl::Supports<IEndptGenoStatistic>(other) : nullptr;
    Intf<AnalysisModel::IAnlsStatistic> stat = other ? Rtl::Supports<AnalysisModel::IAnlsStatistic>(other) : nullptr;
    auto* theirs = stat ? dynamic_cast<TAnlsStatistic*>(Rtl::As<IVodRoot>(stat)->GetObject()) : nullptr;
    return geno && stat && stat->GetBasePosition() == GetBasePosition() && theirs &&
           theirs->GetStoredSampleCount() == GetStoredSampleCount() && stat->GetSampleIDs() == GetSampleIDs();
}

// The figures are narrowed from Extended to double for the stream, so a reloaded value can differ
// in its last digits. LoadFromStream relies on the same four names.
void TEndptGenoStatistic::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAnlsStatistic::SaveToStream(writer, owner);
    writer->WriteDouble(static_cast<double>(FVarMean), "MutantMean");
    writer->WriteDouble(static_cast<double>(FVarDeviation), "MutantSTD");
    writer->WriteDouble(static_cast<double>(FWTMean), "WildTypeMean");
    writer->WriteDouble(static_cast<double>(FWTDeviation), "WildTypeSTD");
}

// A figure missing from the stream becomes 0, the same value that clearing gives.
void TEndptGenoStatistic::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAnlsStatistic::LoadFromStream(reader, owner, version);
    FVarMean = reader->ReadDouble("MutantMean", 0);
    FVarDeviation = reader->ReadDouble("MutantSTD", 0);
    FWTMean = reader->ReadDouble("WildTypeMean", 0);
    FWTDeviation = reader->ReadDouble("WildTypeSTD", 0);
}

// ---- TEndptGenoFilterController

Intf<IEndptGenoAnalysis> TEndptGenoFilterController::GenoAnalysis() {
    // Null stands both for no analysis and for one of another kind; the callers treat the two
    // alike.
    return FAnalysis ? Rtl::Supports<IEndptGenoAnalysis>(FAnalysis) : nullptr;
}

// The captions are added in call order, since the place of an entry is later compared with a
// sample's call number. The update bracket keeps clearing and refilling together as one change.
void TEndptGenoFilterController::updateFilters() {
    Intf<IEndptGenoAnalysis> analysis = GenoAnalysis();
    Rtl::TStrings* captions = GetCaptions();
    captions->BeginUpdate();
    captions->Clear();
    if (analysis)
        for (int c = epgcWT; c <= epgcNeg; ++c) captions->Add(analysis->GetCallNames(static_cast<TEndptGenoCall>(c)));
    captions->EndUpdate();
    // Every refresh checks all calls again, so a call the user had unchecked is shown once more.
    // Without an analysis there are no check marks at all.
    SetCheckedValues(std::vector<bool>(analysis ? epgcNeg + 1 : 0, true));
}

void TEndptGenoFilterController::AnalysisChanged() {
    TBaseFilterController::AnalysisChanged();
    updateFilters();
}

// Of the changes to the calculation state, only reaching "not calculated" or "calculated" rebuilds
// the filters; states in between are passed over. As a rebuild also resets the check marks, a
// finished calculation starts with all calls checked.
void TEndptGenoFilterController::HandleAnalysisModifications(Rtl::TObject* sender, IEMRoot* item,
                                                             const std::string& propertyName, TModificationType type) {
    TBaseFilterController::HandleAnalysisModifications(sender, item, propertyName, type);
    if (propertyName != "CalcState" || !FAnalysis) return;
    const TEMCalculationState state = FAnalysis->GetCalculationState();
    if (state == csNotCalculated || state == csCalculated) updateFilters();
}

// The index is the filter entry and the position is the place on the plate. The sample belongs to
// the entry when its call number equals the index; a position without a genotyping sample belongs
// to none.
bool TEndptGenoFilterController::FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) {
    if (!TBaseFilterController::FilterIncludesSamplePrim(index, position)) return false;
    Intf<IEndptGenoAnalysisSample> sample = GenoSampleOf(AnalysisSampleAtPosition(position));
    return sample && static_cast<std::int32_t>(sample->GetCall()) == index;
}

std::int32_t TEndptGenoFilterController::GetSampleColor(std::int32_t index) {
    const std::int32_t color = TBaseFilterController::GetSampleColor(index);
    Intf<IEndptGenoAnalysis> analysis = GenoAnalysis();
    Intf<IEndptGenoAnalysisSample> sample = SampleAt(analysis.get(), index);
    // A sample without a call keeps the base colour, as does one whose call lies beyond the colour
    // table.
    if (!sample || sample->GetCall() == epgcNone) return color;
    const std::vector<std::int32_t> colors = GetColors();
    // The unsigned cast makes one comparison enough: a negative number would become a very large
    // one and fail the size test.
    const auto call = static_cast<std::size_t>(sample->GetCall());
    return call < colors.size() ? colors[call] : color;
}

// For a sample with a call, the check mark of that call alone gives the answer. The base answer
// stands only where there is no genotyping sample or no call yet.
bool TEndptGenoFilterController::IsSampleSelected(IEMSample* sample) {
    const bool selected = TBaseFilterController::IsSampleSelected(sample);
    Intf<IEndptGenoAnalysis> analysis = GenoAnalysis();
    Intf<IEndptGenoAnalysisSample> own = analysis && sample ? analysis->GetEndptGenoSampleByPosition(sample->GetPosition()) : nullptr;
    if (!own || own->GetCall() == epgcNone) return selected;
    const std::vector<bool> checked = GetCheckedValues();
    const auto call = static_cast<std::size_t>(own->GetCall());
    return call < checked.size() && checked[call];
}

// ---- TEndPtSampleTypeFilterController

TEndPtSampleTypeFilterController::TEndPtSampleTypeFilterController() {
    // The sample types 0 to 3 need no analysis for their names, so the captions are filled here.
    // The number of check marks must equal the number of captions, so both counts of 4 change
    // together.
    Rtl::TStrings* captions = GetCaptions();
    captions->BeginUpdate();
    for (std::int32_t type = 0; type < 4; ++type) captions->Add(TEndptGenoAnalysisSample::SampleTypeDesc(type));
    captions->EndUpdate();
    SetCheckedValues(std::vector<bool>(4, true));
}

bool TEndPtSampleTypeFilterController::FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) {
    if (!TBaseFilterController::FilterIncludesSamplePrim(index, position)) return false;
    Intf<IEndptGenoAnalysisSample> sample = GenoSampleOf(AnalysisSampleAtPosition(position));
    return sample && sample->GetSampleType() == index;
}

// The colour follows the sample type whether or not the sample has a call. The base colour is used
// only for an index without a sample or a type beyond the colour table.
std::int32_t TEndPtSampleTypeFilterController::GetSampleColor(std::int32_t index) {
    Intf<IEndptGenoAnalysis> analysis = FAnalysis ? Rtl::Supports<IEndptGenoAnalysis>(FAnalysis) : nullptr;
    Intf<IEndptGenoAnalysisSample> sample = SampleAt(analysis.get(), index);
    if (!sample) return TBaseFilterController::GetSampleColor(index);
    const std::vector<std::int32_t> colors = GetColors();
    const auto type = static_cast<std::size_t>(sample->GetSampleType());
    return type < colors.size() ? colors[type] : TBaseFilterController::GetSampleColor(index);
}

// The sample passed in must itself be a genotyping sample; it is not looked up by position as in
// the call filter, and any other sample gets the base answer.
bool TEndPtSampleTypeFilterController::IsSampleSelected(IEMSample* sample) {
    const bool selected = TBaseFilterController::IsSampleSelected(sample);
    Intf<IEndptGenoAnalysisSample> own = sample ? Rtl::Supports<IEndptGenoAnalysisSample>(sample) : nullptr;
    if (!own) return selected;
    const std::vector<bool> checked = GetCheckedValues();
    const auto type = static_cast<std::size_t>(own->GetSampleType());
    // Here both must agree: the base selection and the check mark of the type. A type without a
    // check mark counts as not selected.
    return selected && type < checked.size() && checked[type];
}

// ---- Plate information

TEndPtGenoInfo::TEndPtGenoInfo(AnalysisModel::IAnalysisSample* sample, AnalysisModel::IAnalysisFilterController* controller)
    : TAnalysisInfo(sample, controller), FSample(sample ? Rtl::Supports<IEndptGenoAnalysisSample>(sample) : nullptr) {}

// Offers three items, 0 to 2: name, call and sample type. Any other index gives null, and so does
// every index when the sample is not a genotyping sample.
Intf<ISocketInfoItem> TEndPtGenoInfo::GetSocketItems(std::int32_t index) {
    if (!FSample || index < 0 || index > 2) return nullptr;
    std::string name, text;
    if (index == 0) {
        name = "Sample name";
        text = FSample->GetName();
    } else if (index == 1) {
        name = "Call";
        Intf<AnalysisModel::IDataAwareAnalysis> analysis = FController ? FController->GetAnalysis() : nullptr;
        Intf<IEndptGenoAnalysis> geno = analysis ? Rtl::Supports<IEndptGenoAnalysis>(analysis) : nullptr;
        // The call's text comes from the analysis behind the filter controller; without one the
        // item is still returned, with an empty text.
        text = geno ? geno->GetCallNames(FSample->GetCall()) : std::string();
    } else {
        name = "Sample type";
        text = FSample->GetSampleTypeDesc();
    }
    return Intf<ISocketInfoItem>(static_cast<ISocketInfoItem*>(
        Rtl::New<AnalysisModel::TAnalysisInfoItem>(name, text, calcColor(index, FSample->GetPosition()))));
}

// ---- The sample-type property type

void TEndptGenoSampleTypePropertyType::InitProperties(Rtl::TStringList* descriptions, std::vector<std::int32_t>& colors) {
    // The base fills the list first, and only then is there an entry to rename. The object slot of
    // an entry holds the sample type as a number, not a pointer, so it must be compared and never
    // dereferenced. Searching by that number keeps the renaming right if the order of the entries
    // changes.
    TGroupingSampleTypeNoPosPropertyType::InitProperties(descriptions, colors);
    for (int i = 0; i < descriptions->Count(); ++i)
        if (reinterpret_cast<std::intptr_t>(descriptions->Objects(i)) == AnalysisModel::mstMeltStd) {
            descriptions->Put(i, "Standard");
            return;
        }
}

namespace {
// Registers the classes during static initialisation; a new persistent or name-created class of
// this kind needs its own line here.
const Rtl::TClassRegistrar RegisterStatistics(TEndptGenoStatistics::StaticClass());
const Rtl::TClassRegistrar RegisterStatistic(TEndptGenoStatistic::StaticClass());
const Rtl::TClassRegistrar RegisterCallFilter(TEndptGenoFilterController::StaticClass());
const Rtl::TClassRegistrar RegisterTypeFilter(TEndPtSampleTypeFilterController::StaticClass());
const Rtl::TClassRegistrar RegisterSampleType(TEndptGenoSampleTypePropertyType::StaticClass());
} // namespace

} // namespace EndpointGenoModel
