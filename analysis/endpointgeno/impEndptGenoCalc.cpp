/*
 * Feeds the samples chosen by an input to the endpoint genotyping algorithm and turns its answer
 * into one output entry per requested position. BeforeCalculate copies the included rows into the
 * calculator's own fields, DoCalculate hands them to the algorithm and stores calls and scores,
 * and CreateOutput matches them to positions. What ties the steps together is order: index k means
 * the k-th included location in the copied data, in the results and in FSamplesWithData. When kept
 * results are reused, DoAlreadyCalculated renews FSamplesWithData so that the match still holds.
 * The input's comparison methods decide whether two inputs count as equal.
 */
#include "analysis/endpointgeno/impEndptGenoCalc.h"

#include "analysis/endpointgeno/intEndPointGenotypingAlgorithm.h"
#include "model/intChannel.h"
#include "model/uZDutils.h"

using namespace BaseModel;
using namespace BaseRuntime;

namespace EndpointGenoModel {

namespace {
// The calculator's class name is the name it is found by.
const Rtl::TClassRegistrar RegisterCalculator(TEndptGenoCalc::StaticClass());
// These constants register their classes while the module's static objects are set up, so nothing
// has to call a registration function.
const Rtl::TClassRegistrar RegisterInput(TEndptGenoInput::StaticClass());
const Rtl::TClassRegistrar RegisterResult(TEndptGenoResult::StaticClass());
const Rtl::TClassRegistrar RegisterData(TEndptGenoData::StaticClass());
const Rtl::TClassRegistrar RegisterDataOutput(TEndptGenoDataOutput::StaticClass());

// Input values closer than this (relative to the larger of the two, at least 1) are the same.
constexpr double SameValueTolerance = 0.001;

// The list stays unsorted because its items are read by index next to other lists; sorting would
// pair a sample with another sample's group or position. With duplicates true, equal values are
// accepted, which group numbers need since several samples can share a group.
Rtl::Intf<IIntegerList> NewIntegerList(bool duplicates) {
    auto* list = Rtl::New<TIntegerList>();
    Rtl::Intf<IIntegerList> result(static_cast<IIntegerList*>(list));
    list->SetSorted(false);
    if (duplicates) list->SetDuplicates(Rtl::dupAccept);
    return result;
}

// A null list gives no items, so null and empty lists look the same to the comparisons.
TPositions ItemsOf(IIntegerList* list) {
    TPositions items;
    const std::int32_t n = list ? list->GetCount() : 0;
    items.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) items.push_back(list->GetItems(i));
    return items;
}

// Channels are compared by their two wavelengths, not by object, so channels from two separate
// detection formats can be the same. Two nulls are equal; a null and a channel are not.
bool SameChannels(IChannel* a, IChannel* b) {
    if (!a || !b) return !a && !b;
    return a->GetEmissionWL() == b->GetEmissionWL() && a->GetExcitationWL() == b->GetExcitationWL();
}

// Rows of different length differ at once, which also keeps b[i] in range. With the tolerance of
// 0.001, 2000 and 2001 are the same (difference 1, limit about 2), while 2000 and 2010 are not.
// Near zero the limit is 0.001 itself.
bool RowsAlmostEqual(const TtcDoubleArray& a, const TtcDoubleArray& b) {
    if (a.Length() != b.Length()) return false;
    for (std::int32_t i = 0; i < a.Length(); ++i)
        if (!uZDutils::IsAlmostEqual(a[i], b[i], SameValueTolerance)) return false;
    return true;
}

bool MatricesAlmostEqual(const TtcFloatMatrix& a, const TtcFloatMatrix& b) {
    if (a.Length() != b.Length()) return false;
    for (std::int32_t i = 0; i < a.Length(); ++i)
        if (!RowsAlmostEqual(a[i], b[i])) return false;
    return true;
}

// Names are compared in list order, so the same names in another order make a different input. A
// null list counts as an empty one.
bool SameNames(const Rtl::TStringList* a, const Rtl::TStringList* b) {
    const int n = a ? a->Count() : 0;
    if (n != (b ? b->Count() : 0)) return false;
    for (int i = 0; i < n; ++i)
        if (a->Get(i) != b->Get(i)) return false; // letter case counts: the names go to the library as they are
    return true;
}

// A null format, a format without a channel list, or a null channel gives false rather than an
// error.
bool IsActiveChannel(IDetectionFormat* format, IChannel* channel) {
    Rtl::Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(Rtl::Intf<IDetectionFormat>(format)) : nullptr;
    return channel && channels && channels->ActiveIndexOf(channel) >= 0;
}
} // namespace

// ---- TEndptGenoInput

void TEndptGenoInput::Constructed() {
    // The three integer lists and the name list are created here because the class has no setters
    // for them; callers fill the ones they get from the getters.
    TChannelCalcInput::Constructed();
    FIncludedLocations = NewIntegerList(false);
    FSampleGroups = NewIntegerList(true);
    FSampleNames = Rtl::NewOwned<Rtl::TStringList>();
    FSamplePositions = NewIntegerList(false);
}

// Gathers all the gaps found by this class before answering, so the user sees them together, as in
// "No included samples", a line break, then "No baseline values". The base is asked only when
// nothing is missing here, and then its answer and message stand.
bool TEndptGenoInput::ReadyToCalculate(std::string& message) {
    std::vector<std::string> missing;
    if (!FIncludedLocations || FIncludedLocations->GetCount() == 0) missing.emplace_back("No included samples");
    IDetectionFormat* format = GetDetectionFormat().get();
    // The numerator channel is required, whereas the denominator may be null. If a denominator is
    // set, it must be active in the detection format as well.
    if (!IsActiveChannel(format, FMutNumerator.get()) ||
        (FMutDenominator && !IsActiveChannel(format, FMutDenominator.get())))
        missing.emplace_back("Mutant channel not set correctly");
    if (FSampleBaselines.Length() == 0) missing.emplace_back("No baseline values");
    if (FEpFluors.Length() == 0) missing.emplace_back("No end point fluorescences");
    if (missing.empty()) return TChannelCalcInput::ReadyToCalculate(message);
    message = missing.front();
    for (std::size_t i = 1; i < missing.size(); ++i) message += "\r\n " + missing[i];
    return false;
}

// InputSame and SameComputation both rest on this comparison. A new field that influences the
// calls or scores has to be added here, or inputs that differ in it would count as equal.
bool TEndptGenoInput::SameEndptGenoFields(IEndptGenoInput* other) {
    return ListsSame(ItemsOf(other->GetIncludedLocations().get()), ItemsOf(FIncludedLocations.get())) &&
           SameChannels(other->GetMutDenominator().get(), FMutDenominator.get()) &&
           SameChannels(other->GetMutNumerator().get(), FMutNumerator.get()) &&
           MatricesAlmostEqual(other->GetSampleBaselines(), FSampleBaselines) &&
           MatricesAlmostEqual(other->GetEpFluors(), FEpFluors) &&
           ListsSame(ItemsOf(other->GetSampleGroups().get()), ItemsOf(FSampleGroups.get())) &&
           ListsSame(ItemsOf(other->GetSamplePositionList().get()), ItemsOf(FSamplePositions.get())) &&
           SameNames(other->GetSampleNames(), FSampleNames.get()) && other->GetReagent() == FReagent;
}

bool TEndptGenoInput::InputSame(ICalcInput* input) {
    if (!TChannelCalcInput::InputSame(input)) return false;
    Rtl::Intf<IEndptGenoInput> other = Rtl::Supports<IEndptGenoInput>(input);
    return other && SameEndptGenoFields(other.get());
}

// The class test must come before the static_cast, which does no check of its own. The || stops at
// a failed base comparison or a foreign class, so the cast is reached with a TEndptGenoInput only.
bool TEndptGenoInput::SameComputation(TCalcInput& o) {
    if (!TChannelCalcInput::SameComputation(o) || !o.InheritsFrom(TEndptGenoInput::StaticClass())) return false;
    return SameEndptGenoFields(static_cast<IEndptGenoInput*>(&static_cast<TEndptGenoInput&>(o)));
}

// ---- TEndptGenoDataOutput

Rtl::Intf<IEndptGenoData> TEndptGenoDataOutput::GetData(std::int32_t index) {
    return Rtl::Supports<IEndptGenoData>(GetItems(index));
}

void TEndptGenoDataOutput::AddData(TEndptGenoCall call, double score, std::int32_t position, bool hasData,
                                   const std::string& error) {
    Add(static_cast<IEndptGenoData*>(Rtl::New<TEndptGenoData>(call, score, position, hasData, error)));
}

// ---- TEndptGenoCalc

void TEndptGenoCalc::Constructed() {
    TChannelCalculator::Constructed();
    // BeforeCalculate clears this list instead of making a new one, so it has to exist from
    // construction on.
    FSampleNames = Rtl::NewOwned<Rtl::TStringList>();
    FSampleGroups = NewIntegerList(true);
}

Rtl::Intf<ICalcInput> TEndptGenoCalc::CreateInput() {
    return Rtl::Intf<ICalcInput>(static_cast<ICalcInput*>(Rtl::New<TEndptGenoInput>()));
}

// Translates included locations to positions: included {0, 2} with positions {5, 6, 9} gives {5,
// 9}. The order must be that of the included list, since CreateOutput uses the index found here to
// read calls and scores.
void TEndptGenoCalc::TakeCalculatedPositions(IEndptGenoInput* input) {
    FSamplesWithData.clear();
    Rtl::Intf<IIntegerList> included = input->GetIncludedLocations();
    Rtl::Intf<IIntegerList> positions = input->GetSamplePositionList();
    for (std::int32_t i = 0; i < included->GetCount(); ++i) FSamplesWithData.push_back(positions->GetItems(included->GetItems(i)));
}

void TEndptGenoCalc::BeforeCalculate(ICalcInput* input) {
    TChannelCalculator::BeforeCalculate(input);
    Rtl::Intf<IEndptGenoInput> genoInput = Rtl::Supports<IEndptGenoInput>(input);
    if (!genoInput) InvalidInput("IEndptGenoInput");
    Rtl::Intf<IChannelCalcInput> channelInput = Rtl::Supports<IChannelCalcInput>(input);
    Rtl::Intf<IDetectionFormat> format = channelInput->GetDetectionFormat();
    Rtl::Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    // Looks the channel up by wavelengths among the active ones; -1 stands for no channel or no
    // channel list.
    const auto index = [&](const Rtl::Intf<IChannel>& c) {
        return c && channels ? channels->ActiveIndexOfFilter(c->GetEmissionWL(), c->GetExcitationWL()) : -1;
    };
    FMutNumeratorIndex = index(genoInput->GetMutNumerator());
    FMutDenominatorIndex = genoInput->GetMutDenominator() ? index(genoInput->GetMutDenominator()) : -1;
    FReagent = genoInput->GetReagent();

    // A location is an index into the fluorescences, baselines, groups, names and positions alike,
    // so each of these must reach as far as the highest included location.
    Rtl::Intf<IIntegerList> included = genoInput->GetIncludedLocations();
    const TtcFloatMatrix fluors = genoInput->GetEpFluors();
    const TtcFloatMatrix baselines = genoInput->GetSampleBaselines();
    Rtl::Intf<IIntegerList> groups = genoInput->GetSampleGroups();
    Rtl::Intf<IIntegerList> positions = genoInput->GetSamplePositionList();
    const Rtl::TStringList* names = genoInput->GetSampleNames();
    const std::int32_t n = included->GetCount();
    // Starting from empty matrices leaves no row of the previous calculation behind.
    FEpFluors = TtcFloatMatrix();
    FEpFluors.SetLength(n);
    FSampleBaselines = TtcFloatMatrix();
    FSampleBaselines.SetLength(n);
    // A new list is made rather than the old one cleared, because GetSampleGroups hands out the
    // list itself and an earlier caller may still hold it.
    FSampleGroups = NewIntegerList(true);
    FSampleNames->Clear();
    FSamplesWithData.clear();
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t location = included->GetItems(k);
        // With included {1, 3}, row 0 comes from location 1 and row 1 from location 3. The five
        // additions in this loop must stay together, or the k-th call would be given to the wrong
        // sample.
        FEpFluors[k] = fluors[location].Copy();
        FSampleBaselines[k] = baselines[location].Copy();
        FSampleGroups->AddInteger(groups->GetItems(location));
        FSampleNames->Add(names->Get(location));
        FSamplesWithData.push_back(positions->GetItems(location));
    }
}

void TEndptGenoCalc::DoAlreadyCalculated(ICalcInput* input, ICalcResults* results) {
    TChannelCalculator::DoAlreadyCalculated(input, results);
    // The output spreads the kept results over the positions of this input, not of the last one calculated.
    Rtl::Intf<IEndptGenoInput> genoInput = Rtl::Supports<IEndptGenoInput>(input);
    if (!genoInput) InvalidInput("IEndptGenoInput");
    // Just the positions are renewed, as CreateOutput takes the calls and scores from the results
    // it is given.
    TakeCalculatedPositions(genoInput.get());
}

// Needs the fields filled by BeforeCalculate. The result is handed to the caller's reference
// before the algorithm runs, so that reference owns it even if an exception follows.
void TEndptGenoCalc::DoCalculate(Rtl::Intf<ICalcResults>& results) {
    auto* result = Rtl::New<TEndptGenoResult>();
    results = Rtl::Intf<ICalcResults>(static_cast<ICalcResults*>(result));
    Rtl::Intf<IEndPointGenotypingAlgorithm> algorithm =
        Rtl::As<IEndPointGenotypingAlgorithm>(CreateAlgorithm("EndPointGenotypingAlgorithm"));
    // All inputs are set before Calculate. The groups and names are passed as plain pointers to
    // objects this calculator keeps, which outlive the local algorithm.
    algorithm->SetEPFlors(FEpFluors);
    algorithm->SetBaseline(FSampleBaselines);
    algorithm->SetReagent(FReagent);
    algorithm->SetStdClass(FSampleGroups.get());
    algorithm->SetSampleNames(FSampleNames.get());
    algorithm->SetMaxSamples(MaxPossibleSamples());
    // A refusal by the algorithm ends the calculation with the algorithm's own message, raised at
    // warning level; calls and scores are not read in that case.
    if (!algorithm->Calculate()) throw ECalcException(algorithm->GetErrorMessage(), 7075, NelkoES_Warning);
    result->SetCalls(algorithm->GetCall());
    const TtcDoubleArray scores = algorithm->GetScore();
    result->SetScores(std::vector<double>(scores.begin(), scores.end()));
}

// Gives one entry per subset position, in subset order. With calculated positions {5, 9} and
// subset {5, 6, 9}, position 5 reads index 0, position 6 gets an entry without data, and position
// 9 reads index 1.
Rtl::Intf<ICalcOutput> TEndptGenoCalc::CreateOutput(ICalcResults* results) {
    Rtl::Intf<IEndptGenoResults> genoResults =
        results ? Rtl::Supports<IEndptGenoResults>(Rtl::Intf<ICalcResults>(results)) : nullptr;
    if (!genoResults) InvalidResults("IEndptGenoResults");
    auto* output = Rtl::New<TEndptGenoDataOutput>();
    Rtl::Intf<ICalcOutput> result(static_cast<ICalcOutput*>(output));
    const TEndptGenoCallDynArray calls = genoResults->GetCalls();
    const std::vector<double> scores = genoResults->GetScores();
    for (std::int32_t position : SubsetPositions()) {
        // If a position occurs twice among the calculated ones, the first occurrence supplies the
        // call and score.
        const auto at = std::find(FSamplesWithData.begin(), FSamplesWithData.end(), position);
        const auto k = static_cast<std::size_t>(at - FSamplesWithData.begin());
        // A library that answers fewer values than it was given samples leaves the rest without data.
        if (at == FSamplesWithData.end() || k >= calls.size() || k >= scores.size())
            output->AddData(epgcNone, 0, position, false, std::string());
        else
            output->AddData(calls[k], scores[k], position, true, std::string());
    }
    return result;
}

} // namespace EndpointGenoModel
