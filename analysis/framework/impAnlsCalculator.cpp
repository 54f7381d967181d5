/*
 * Sorts the melt readings of each sample by temperature, then smooths the sorted curves into
 * melting and derivative curves. In both calculators BeforeCalculate copies what is needed from
 * the request into fields, DoCalculate turns those fields into a results object, and CreateOutput
 * turns the results into one output item per position. DoAlreadyCalculated refills the fields when
 * results exist already, so anything CreateOutput reads from a field must be set on both paths.
 * The smoothing side gets its data by running the sorting calculator from BeforeCalculate. Row k
 * of the data belongs to entry k of the stored positions.
 */
#include "analysis/framework/impAnlsCalculator.h"

#include "model/samples/impZDSample.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace BaseModel;
using BaseRuntime::TtcDoubleArray;

namespace AnalysisModel {

namespace {

const Rtl::TClassRegistrar RegisterSortCalculator(TSortMeltDataCalculator::StaticClass());
// The alias is the same string that RegistrationName returns and that
// TMeltCalculator::GetSortOutput passes to the manager, so the three have to change together.
const Rtl::TClassAliasRegistrar SortCalculatorAlias(TSortMeltDataCalculator::StaticClass(), "SortMeltCalculator");

TtcDoubleArray ArrayOf(const std::vector<double>& v) {
    TtcDoubleArray a;
    a.SetLength(static_cast<std::int32_t>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) a[static_cast<std::int32_t>(i)] = v[i];
    return a;
}

// |a - b| / max(max(a, b), 1) < 0.001
bool AlmostEqual(double a, double b) {
    // The floor of 1 makes the tolerance absolute for small values and relative for larger ones,
    // and keeps the divisor above zero. For example, 100.00 and 100.05 give 0.05 / 100.05, about
    // 0.0005, and match, while 0.500 and 0.502 give 0.002 / 1 and do not.
    return std::fabs(a - b) / std::max(std::max(a, b), 1.0) < 0.001;
}

bool AlmostEqual(const TtcDoubleArray& a, const TtcDoubleArray& b) {
    // The loop indexes both arrays by the length of a, so the lengths have to agree first. Two
    // empty arrays count as equal.
    if (a.Length() != b.Length()) return false;
    for (std::int32_t i = 0; i < a.Length(); ++i)
        if (!AlmostEqual(a[i], b[i])) return false;
    return true;
}

} // namespace

// ---- input

void TSortMeltInput::Constructed() {
    TChannelCalcInput::Constructed();
    FOutputAllSamples = false;
}

void TSortMeltInput::SetOutputAllSamples(bool value) {
    // A calculated input describes results that exist, so a late change is reported before the
    // field is touched.
    if (GetCalculated()) CalcAlreadyError("OutputAllSamples");
    FOutputAllSamples = value;
}

// ---- output

bool TSortMeltData::DataSame(ISortMeltData* other) {
    // A missing partner is never the same data. The position, data flag and error text must match
    // exactly, while the curves are compared point by point within the tolerance of AlmostEqual.
    if (!other) return false;
    return other->GetPosition() == GetPosition() && other->GetHasData() == GetHasData() &&
           other->GetError() == GetError() && AlmostEqual(FMeltingCurve, other->GetMeltingCurve()) &&
           AlmostEqual(FTemperatures, other->GetTemperatures());
}

Rtl::Intf<ISortMeltData> TSortMeltDataOutput::GetData(std::int32_t index) {
    return Rtl::Supports<ISortMeltData>(GetItems(index));
}

void TSortMeltDataOutput::AddData(const TtcDoubleArray& meltingCurve, const TtcDoubleArray& temperatures,
                                  std::int32_t position, bool hasData) {
    // The local reference holds the new item while Add runs.
    Rtl::Intf<ISortMeltData> item(
        static_cast<ISortMeltData*>(Rtl::New<TSortMeltData>(meltingCurve, temperatures, position, hasData)));
    Add(item.get());
}

void TSortMeltDataOutput::SetMinMaxTemp(double minTemp, double maxTemp) {
    FMinTemp = minTemp;
    FMaxTemp = maxTemp;
}

// ---- calculator

Rtl::Intf<ICalcInput> TSortMeltDataCalculator::CreateInput() {
    return Rtl::Intf<ICalcInput>(static_cast<ICalcInput*>(Rtl::New<TSortMeltInput>()));
}

// Loads the readings into FFluors and FTemps and leaves one row per entry of FSamplesWithData, in
// the same order. DoCalculate and CreateOutput depend on that pairing.
void TSortMeltDataCalculator::BeforeCalculate(ICalcInput* input) {
    TChannelCalculator::BeforeCalculate(input);
    Rtl::Intf<ISortMeltInput> sortInput = Rtl::Supports<ISortMeltInput>(input);
    // InvalidInput must not return here, since the next statement reads through sortInput.
    if (!sortInput) InvalidInput("ISortMeltInput");
    FOutputAllSamples = sortInput->GetOutputAllSamples();
    Rtl::Intf<IAcqProvCalcInput> source = Rtl::Supports<IAcqProvCalcInput>(input);
    Rtl::Intf<ISampleSubset> subset = source ? source->GetSampleSubset() : nullptr;
    Rtl::Intf<ISampleList> samples;
    // UseSubset is false in this class, so the master list is read whatever the flag says. The
    // flag therefore changes which positions CreateOutput lists, not what is sorted.
    if (subset) samples = UseSubset() && !FOutputAllSamples ? subset->GetSampleList() : subset->GetMasterList();
    FFluors.clear();
    FTemps.clear();
    TSampleNoArray sampleNos;
    Rtl::Intf<IAcquisitionProvider> provider = source ? source->GetAcquisitionProvider() : nullptr;
    if (provider && samples) provider->GetFluorTemp(ProgramNo(), samples.get(), FFluors, FTemps, sampleNos);
    const std::int32_t channel = NumeratorIndex();
    FSamplesWithData.clear();
    // The first reading of the first sample decides whether the channel exists at all. The
    // emptiness tests come first because the size test indexes into that reading. Later readings
    // may still be shorter, which DoCalculate checks one by one.
    if (channel >= 0 && !FFluors.empty() && !FFluors[0].empty() &&
        static_cast<std::int32_t>(FFluors[0][0].size()) > channel) {
        // A row whose number came before belongs to a sample the store had no readings of: it is left out, so
        // that no position is listed twice and every kept row stays with its own number.
        BaseModel::TFloatCube fluors, temps;
        // With sample numbers 3, 5, 5, 7 the rows 0, 1 and 3 are kept and FSamplesWithData becomes
        // 3, 5, 7. The loop stops at the shorter of the two lists.
        for (std::size_t i = 0; i < sampleNos.size() && i < FFluors.size(); ++i) {
            const auto n = static_cast<std::int32_t>(sampleNos[i]);
            // A negative number ends the list; rows after it are dropped as well.
            if (n < 0) break;
            if (std::find(FSamplesWithData.begin(), FSamplesWithData.end(), n) != FSamplesWithData.end()) continue;
            FSamplesWithData.push_back(n);
            fluors.push_back(std::move(FFluors[i]));
            // A sample without a temperature row gets an empty one, so that both cubes keep the
            // same number of rows and index i means the same sample in each.
            temps.push_back(i < FTemps.size() ? std::move(FTemps[i]) : BaseModel::TFloatCube::value_type());
        }
        FFluors = std::move(fluors);
        FTemps = std::move(temps);
    } else {
        // Without the wanted channel both cubes are emptied and FSamplesWithData is already empty.
        // DoCalculate then produces results without series, and CreateOutput marks any position it
        // lists as having no data.
        FFluors.clear();
        FTemps.clear();
    }
}

// Takes the numerator channel out of each reading and orders the points of every sample by
// temperature. A sample with no usable reading still gets an empty series, so that series i stays
// with position i.
void TSortMeltDataCalculator::DoCalculate(Rtl::Intf<ICalcResults>& results) {
    const std::int32_t channel = NumeratorIndex();
    TMeltSeriesList data(FFluors.size());
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < FFluors.size(); ++i) {
        // Only readings that carry the channel in both cubes give a point; nothing is read past a cube.
        TMeltSeries raw;
        const std::size_t readings = i < FTemps.size() ? std::min(FFluors[i].size(), FTemps[i].size()) : 0;
        for (std::size_t j = 0; channel >= 0 && j < readings; ++j) {
            const auto c = static_cast<std::size_t>(channel);
            if (c >= FFluors[i][j].size() || c >= FTemps[i][j].size()) continue;
            raw.Temps.push_back(FTemps[i][j][c]);
            raw.Fluors.push_back(FFluors[i][j][c]);
        }
        order.resize(raw.Temps.size());
        // The index list is shared between samples, so it is resized and renumbered for each one
        // before sorting.
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Indexes are sorted instead of values so that temperature and fluorescence move together.
        // Temperatures 61, 60, 61 give the order 1, 0, 2: the sort is stable, so equal
        // temperatures keep the order in which they were read.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return raw.Temps[a] < raw.Temps[b]; });
        for (std::size_t k : order) {
            data[i].Temps.push_back(raw.Temps[k]);
            data[i].Fluors.push_back(raw.Fluors[k]);
        }
    }
    auto* made = Rtl::New<TSortMeltResults>();
    results = Rtl::Intf<ICalcResults>(static_cast<ICalcResults*>(made));
    made->SetData(std::move(data));
    // The positions go into the results because DoAlreadyCalculated has nothing else to restore
    // FSamplesWithData from.
    made->SetPositions(FSamplesWithData);
}

// Runs when results exist already, so no readings are loaded. It restores the two things
// CreateOutput needs besides the series: the positions from the results and the output flag from
// the current request, which may differ from the one that produced the results.
void TSortMeltDataCalculator::DoAlreadyCalculated(ICalcInput* input, ICalcResults* results) {
    TChannelCalculator::DoAlreadyCalculated(input, results);
    Rtl::Intf<ISampleResults> sampleResults = Rtl::Supports<ISampleResults>(results);
    if (!sampleResults) InvalidResults("ISampleResults");
    FSamplesWithData = sampleResults->GetPositions();
    Rtl::Intf<ISortMeltInput> sortInput = Rtl::Supports<ISortMeltInput>(input);
    if (!sortInput) InvalidInput("ISortMeltInput");
    FOutputAllSamples = sortInput->GetOutputAllSamples();
}

// Lists either all samples with data or the positions of the subset. Each position is looked up in
// the stored positions to find its series, so the output order follows the chosen list and not the
// stored one.
Rtl::Intf<ICalcOutput> TSortMeltDataCalculator::CreateOutput(ICalcResults* results) {
    Rtl::Intf<ISortMeltResults> sorted = Rtl::Supports<ISortMeltResults>(results);
    if (!sorted) InvalidResults("ISortMeltResults");
    const TMeltSeriesList& data = sorted->GetData();
    auto* output = Rtl::New<TSortMeltDataOutput>();
    Rtl::Intf<ICalcOutput> result(static_cast<ICalcOutput*>(output));
    const TPositions& list = FOutputAllSamples ? SamplesWithData() : SubsetPositions();
    for (std::int32_t p : list) {
        const auto at = std::find(SamplesWithData().begin(), SamplesWithData().end(), p);
        const auto k = static_cast<std::size_t>(at - SamplesWithData().begin());
        // A position that was not measured stays in the list with empty curves and its data flag
        // off. The size test guards against results that hold fewer series than positions.
        if (at == SamplesWithData().end() || k >= data.size())
            output->AddData(TtcDoubleArray(), TtcDoubleArray(), p, false);
        else
            output->AddData(ArrayOf(data[k].Fluors), ArrayOf(data[k].Temps), p, true);
    }
    // The limits start at opposite extremes so that the first temperature replaces both. They
    // cover every series in the results, including samples that the output does not list.
    double lo = 1.7e308, hi = -1.7e308;
    for (const TMeltSeries& s : data)
        for (double t : s.Temps) {
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
    output->SetMinMaxTemp(lo, hi);
    return result;
}

} // namespace AnalysisModel

// ---- Melt calculators

#include "analysis/framework/intMeltSmootherAlgorithm.h"
#include "model/tcStream.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"

namespace AnalysisModel {

namespace {

const Rtl::TClassRegistrar RegisterMeltInput(TMeltInput::StaticClass());
const Rtl::TClassRegistrar RegisterSmoothInput(TSmoothInput::StaticClass());
const Rtl::TClassRegistrar RegisterSmoothResults(TMeltSmoothResults::StaticClass());
const Rtl::TClassRegistrar RegisterSmoothCalculator(TMeltSmoothCalculator::StaticClass());
const Rtl::TClassRegistrar Register13Calculator(T13MeltSmoothCalculator::StaticClass());
const Rtl::TClassAliasRegistrar SmoothCalculatorAlias(TMeltSmoothCalculator::StaticClass(), "MeltSmoothCalculator");
const Rtl::TClassAliasRegistrar Smooth13CalculatorAlias(T13MeltSmoothCalculator::StaticClass(),
                                                        "TMeltSmooth13Calculator");
// SmoothInput and TSmooth13Input both lead to TSmoothInput, since the older and the current
// smoothing calculator share one input class.
const BaseModel::TModelClassIdsRegistrar MeltClassIds({
    {"MeltInput", "Input to Melt Curve Calculator", "Other", &TMeltInput::StaticClass()},
    {"MeltSmoothCalculator", "Melt Smooth Calculator", "Other", &TMeltSmoothCalculator::StaticClass()},
    {"TMeltSmooth13Calculator", "1.3 Melt Smooth Calculator", "Other", &T13MeltSmoothCalculator::StaticClass()},
    {"SmoothInput", "Input to Melt Smooth Calculator", "Other", &TSmoothInput::StaticClass()},
    {"TSmooth13Input", "Input to Melt Smooth Calculator", "Other", &TSmoothInput::StaticClass()},
    {"SmoothResults", "Melt Smooth Results", "Other", &TMeltSmoothResults::StaticClass()},
});

// Ends the calculation by throwing, so callers use it as an early exit and need no return after
// it.
[[noreturn]] void Warning(const std::string& text, std::int32_t number) {
    throw ECalcException(text, number, BaseRuntime::NelkoES_Warning);
}

} // namespace

// ---- inputs

void TSmoothInput::Constructed() {
    TMeltInput::Constructed();
    // Zero stands for "not set" in both settings; ReadyToCalculate refuses to go on until each has
    // another value.
    FNumPoints = 0;
    FSensitivity = 0;
    FPositionsWithData.clear();
}

void TSmoothInput::SetNumPoints(std::int32_t value) {
    if (GetCalculated()) CalcAlreadyError("NumPoints");
    FNumPoints = value;
}

void TSmoothInput::SetSensitivity(std::int32_t value) {
    if (GetCalculated()) CalcAlreadyError("Sensitivity");
    FSensitivity = value;
}

// Reports one missing setting at a time, the number of points first. The last line depends on the
// base leaving the message empty when it returns true, because any text left in it counts as a
// refusal.
bool TSmoothInput::ReadyToCalculate(std::string& message) {
    if (!TMeltInput::ReadyToCalculate(message)) return false;
    if (FNumPoints == 0) message = "NumPoints must be set";
    else if (FSensitivity == 0) message = "Sensitivity must be set";
    return message.empty();
}

// Two inputs are the same only if both smoothing settings agree as well, because the same readings
// smoothed with other settings give other curves.
bool TSmoothInput::InputSame(ICalcInput* input) {
    if (!TMeltInput::InputSame(input)) return false;
    Rtl::Intf<ISmoothInput> other = Rtl::Supports<ISmoothInput>(input);
    return other && other->GetNumPoints() == FNumPoints && other->GetSensitivity() == FSensitivity;
}

bool TSmoothInput::SameComputation(TCalcInput& o) {
    // The class test has to precede the cast below, which does no checking of its own.
    if (!TMeltInput::SameComputation(o) || !o.InheritsFrom(TSmoothInput::StaticClass())) return false;
    auto& other = static_cast<TSmoothInput&>(o);
    return other.FNumPoints == FNumPoints && other.FSensitivity == FSensitivity;
}

// Decides whether existing output can serve a request for other positions. An empty
// FPositionsWithData means no restriction is known. With 0, 1, 3 recorded, a request for 0 and 3
// is accepted and one for 0 and 2 is refused, because position 2 has no stored curve.
bool TSmoothInput::DoCanUseOutput(ICalcInput* input) {
    if (!TMeltInput::DoCanUseOutput(input)) return false;
    Rtl::Intf<ISubsetCalcInputImpl> request = Rtl::Supports<ISubsetCalcInputImpl>(input);
    if (!request) return false;
    if (FPositionsWithData.empty()) return true;
    for (std::int32_t p : request->GetSamplePositions())
        if (std::find(FPositionsWithData.begin(), FPositionsWithData.end(), p) == FPositionsWithData.end()) return false;
    return true;
}

// FPositionsWithData is not part of the stream. VerifyStreamedData works it out from the positions
// stored with the results, and may also replace the two settings read here.
void TSmoothInput::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TMeltInput::LoadFromStream(reader, owner, version);
    FNumPoints = reader->ReadInteger("NumPoints", FNumPoints);
    FSensitivity = reader->ReadInteger("Sensitivity", FSensitivity);
}

void TSmoothInput::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TMeltInput::SaveToStream(writer, owner);
    writer->WriteInteger(FNumPoints, "NumPoints");
    writer->WriteInteger(FSensitivity, "Sensitivity");
}

// ---- results and outputs

void TMeltSmoothResults::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                        std::uint16_t version) {
    // The base part comes first, then the fields under the same names and in the same order as
    // SaveToStream writes them. A change to one method needs the same change in the other.
    TSampleResults::LoadFromStream(reader, owner, version);
    tcStream::ReadMatrix("DiffMeltCurve", FDiff, reader);
    tcStream::ReadMatrix("MeltCurve", FCurves, reader);
    tcStream::ReadArray("MeltTemp", FTemps, reader);
    tcStream::ReadArray("MeltNoise", FNoise, reader);
}

void TMeltSmoothResults::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleResults::SaveToStream(writer, owner);
    tcStream::WriteMatrix("DiffMeltCurve", FDiff, tcStream::RawExponent, writer);
    tcStream::WriteMatrix("MeltCurve", FCurves, tcStream::RawExponent, writer);
    tcStream::WriteArray("MeltTemp", FTemps, writer);
    tcStream::WriteArray("MeltNoise", FNoise, writer);
}

TSmoothedData::TSmoothedData(const std::vector<double>& derivative, const std::vector<double>& grid,
                             const std::vector<double>& curve, std::int32_t position, bool hasData)
    : TBaseOutputData(position, hasData, std::string()), FTemps(grid), FCurve(curve) {
    FDiff.reserve(derivative.size());
    // The sign is turned so that falling fluorescence shows as a positive peak: a derivative of
    // -2.5 is kept as 2.5. The Diff matrix of TSmoothOutput is not turned, so the two have
    // opposite signs.
    for (double d : derivative) FDiff.push_back(-d);
}

Rtl::Intf<ISmoothedData> TSmoothOutput::GetData(std::int32_t index) {
    return Rtl::Supports<ISmoothedData>(GetItems(index));
}

void TSmoothOutput::AddData(const std::vector<double>& derivative, const std::vector<double>& grid,
                            const std::vector<double>& curve, std::int32_t position, bool hasData) {
    Rtl::Intf<ISmoothedData> item(
        static_cast<ISmoothedData*>(Rtl::New<TSmoothedData>(derivative, grid, curve, position, hasData)));
    Add(item.get());
}

// ---- the melt calculator base

void TMeltCalculator::CopySources(ICalcInput* input) {
    Rtl::Intf<IChannelCalcInput> channel = Rtl::Supports<IChannelCalcInput>(input);
    if (!Rtl::Supports<IMeltInput>(input) || !channel) InvalidInput("IMeltInput");
    FProvider = channel->GetAcquisitionProvider();
    FSubset = channel->GetSampleSubset();
    FFormat = channel->GetDetectionFormat();
    FNumerator = channel->GetNumerator();
    FDenominator = channel->GetDenominator();
    FProgram = channel->GetProgramNo();
    FMaxSamples = channel->GetMaxPossibleSamples();
}

// The order matters: CopySources fills the fields that GetSortOutput reads, and the sort output
// supplies the positions collected below.
void TMeltCalculator::BeforeCalculate(ICalcInput* input) {
    TChannelCalculator::BeforeCalculate(input);
    CopySources(input);
    FSortOutput = GetSortOutput();
    FSamplesWithData.clear();
    Rtl::Intf<ISampleList> subsetList = FSubset ? FSubset->GetSampleList() : nullptr;
    for (std::int32_t i = 0; FSortOutput && i < FSortOutput->Count(); ++i) {
        const std::int32_t p = FSortOutput->GetData(i)->GetPosition();
        // Without a subset every sorted position is taken. With one, positions outside its list
        // are skipped, and if there is no list nothing is taken.
        if (!UseSubset() || (subsetList && subsetList->IndexOfPosition(p) >= 0)) FSamplesWithData.push_back(p);
    }
}

// The sorter is not run on this path, because the positions come from the existing results. The
// sources are still copied so that derived calculators can make requests of their own.
void TMeltCalculator::DoAlreadyCalculated(ICalcInput* input, ICalcResults* results) {
    TChannelCalculator::DoAlreadyCalculated(input, results);
    CopySources(input);
    Rtl::Intf<ISampleResults> sampleResults = Rtl::Supports<ISampleResults>(results);
    if (!sampleResults) InvalidResults("ISampleResults");
    FSamplesWithData = sampleResults->GetPositions();
}

// Builds a sorting request from the copied sources and returns its output. With a manager the
// shared sorter is used; without one a temporary calculator does the work, so this class also runs
// on its own.
Rtl::Intf<ISortMeltDataOutput> TMeltCalculator::GetSortOutput() {
    Rtl::Intf<ICalculator> sorter;
    if (FMgr) sorter = FMgr->GetCalculator("SortMeltCalculator");
    else sorter = Rtl::Intf<ICalculator>(static_cast<ICalculator*>(Rtl::New<TSortMeltDataCalculator>()));
    Rtl::Intf<ICalcInput> request = sorter->CreateInput();
    Rtl::Intf<ISortMeltInput> sortRequest = Rtl::Supports<ISortMeltInput>(request);
    Rtl::Intf<IChannelCalcInput> channel = Rtl::Supports<IChannelCalcInput>(request);
    if (!sortRequest || !channel) InvalidInput("ISortMeltInput");
    channel->Initialize(FProvider.get(), FSubset.get());
    channel->SetDetectionFormat(FFormat.get());
    // A negative program number is stopped here, before it reaches the request.
    if (FProgram < 0) throw Rtl::ERangeError("Range check error: program number " + std::to_string(FProgram));
    channel->SetProgramNo(FProgram);
    channel->SetNumerator(FNumerator.get());
    channel->SetDenominator(FDenominator.get());
    // A calculator that ignores the subset needs every sample with data; one that uses it gets the
    // subset positions, including those without data.
    sortRequest->SetOutputAllSamples(!UseSubset());
    channel->SetMaxPossibleSamples(FMaxSamples);
    return Rtl::Supports<ISortMeltDataOutput>(sorter->Calculate(request.get()));
}

// Turns the sorted curves into two rectangular matrices with one row per output item. Curves may
// differ in length, so shorter ones are filled with zeros at the end: lengths 3 and 5 give rows of
// 5, the first ending in two zeros. Without sort output both matrices stay empty.
void TMeltCalculator::GetFluorTemp(TMeltMatrix& fluor, TMeltMatrix& temp) {
    fluor.clear();
    temp.clear();
    if (!FSortOutput) return;
    const std::int32_t n = FSortOutput->Count();
    std::size_t fc = 0, tc = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        Rtl::Intf<ISortMeltData> item = FSortOutput->GetData(i);
        fc = std::max(fc, static_cast<std::size_t>(item->GetMeltingCurve().Length()));
        tc = std::max(tc, static_cast<std::size_t>(item->GetTemperatures().Length()));
    }
    fluor.assign(static_cast<std::size_t>(n), std::vector<double>(fc, 0.0));
    temp.assign(static_cast<std::size_t>(n), std::vector<double>(tc, 0.0));
    for (std::int32_t i = 0; i < n; ++i) {
        Rtl::Intf<ISortMeltData> item = FSortOutput->GetData(i);
        const TtcDoubleArray c = item->GetMeltingCurve(), t = item->GetTemperatures();
        for (std::int32_t j = 0; j < c.Length(); ++j) fluor[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = c[j];
        for (std::int32_t j = 0; j < t.Length(); ++j) temp[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = t[j];
    }
}

// ---- the melt smooth calculator

Rtl::Intf<ICalcInput> TMeltSmoothCalculator::CreateInput() {
    return Rtl::Intf<ICalcInput>(static_cast<ICalcInput*>(Rtl::New<TSmoothInput>()));
}

// Called on both the fresh and the already calculated path, so that the settings match the current
// request either way.
void TMeltSmoothCalculator::TakeSettings(ICalcInput* input) {
    Rtl::Intf<ISmoothInput> smooth = Rtl::Supports<ISmoothInput>(input);
    if (!smooth) InvalidInput("ISmoothInput");
    FNumPoints = smooth->GetNumPoints();
    FSensitivity = smooth->GetSensitivity();
}

void TMeltSmoothCalculator::BeforeCalculate(ICalcInput* input) {
    TMeltCalculator::BeforeCalculate(input);
    TakeSettings(input);
}

void TMeltSmoothCalculator::DoAlreadyCalculated(ICalcInput* input, ICalcResults* results) {
    TMeltCalculator::DoAlreadyCalculated(input, results);
    TakeSettings(input);
}

// Passes the padded matrices to the smoothing algorithm and stores the curves, derivatives,
// temperature grid and noise it returns. Each failure leaves through Warning with a number of its
// own, before any results object is made.
void TMeltSmoothCalculator::DoCalculate(Rtl::Intf<ICalcResults>& results) {
    if (!FSortOutput || FSortOutput->Count() == 0 || FSortOutput->GetMaxTemp() == 0.0)
        Warning("No Fluoresence and Temperature data", 7062);
    TMeltMatrix fluor, temp;
    GetFluorTemp(fluor, temp);
    auto toMatrix = [](const TMeltMatrix& m) {
        BaseRuntime::TtcFloatMatrix r;
        r.SetLength(static_cast<std::int32_t>(m.size()));
        for (std::size_t i = 0; i < m.size(); ++i) {
            r[static_cast<std::int32_t>(i)].SetLength(static_cast<std::int32_t>(m[i].size()));
            for (std::size_t j = 0; j < m[i].size(); ++j)
                r[static_cast<std::int32_t>(i)][static_cast<std::int32_t>(j)] = m[i][j];
        }
        return r;
    };
    auto fromMatrix = [](const BaseRuntime::TtcFloatMatrix& m) {
        TMeltMatrix r(static_cast<std::size_t>(m.Length()));
        for (std::int32_t i = 0; i < m.Length(); ++i)
            for (std::int32_t j = 0; j < m[i].Length(); ++j) r[static_cast<std::size_t>(i)].push_back(m[i][j]);
        return r;
    };
    auto fromArray = [](const TtcDoubleArray& a) {
        std::vector<double> r;
        for (std::int32_t j = 0; j < a.Length(); ++j) r.push_back(a[j]);
        return r;
    };
    Rtl::Intf<IMeltSmootherAlgorithm> smoother =
        Rtl::Supports<IMeltSmootherAlgorithm>(BaseModel::CreateAlgorithm("MeltSmootherAlgorithm"));
    smoother->SetTemps(toMatrix(temp));
    smoother->SetFluors(toMatrix(fluor));
    smoother->SetNumPoints(FNumPoints);
    smoother->SetSensitivity(FSensitivity);
    if (!smoother->Calculate()) Warning(smoother->GetErrorMessage(), 7060);
    // The positions are attached by index further down, so there must be exactly one smoothed row
    // for each row passed in.
    if (smoother->GetSmoothDFluors().Length() != static_cast<std::int32_t>(fluor.size()))
        Warning("Melt Smoother algorithm returned smoothed fluoresence for less samples than was requested", 7061);
    auto* made = Rtl::New<TMeltSmoothResults>();
    // The cast goes by way of TSampleResults to choose the base through which ICalcResults is
    // reached.
    results = Rtl::Intf<ICalcResults>(static_cast<ICalcResults*>(static_cast<BaseModel::TSampleResults*>(made)));
    made->SetDiffMeltingCurves(fromMatrix(smoother->GetSmoothDFluors()));
    made->SetMeltingCurves(fromMatrix(smoother->GetSmoothFluors()));
    made->SetMeltingTemps(fromArray(smoother->GetSmoothTemps()));
    made->SetMeltNoise(fromArray(smoother->GetMeltNoise()));
    // UseSubset is false here, so the positions gathered from the sort output in BeforeCalculate
    // are stored. They follow the order of its items, which is also the row order of the matrices.
    made->SetPositions(UseSubset() ? SubsetPositions() : SamplesWithData());
}

// Hands out the stored rows for the positions of the current subset, both as whole matrices and as
// single items. The results may cover more or other positions than those wanted.
Rtl::Intf<ICalcOutput> TMeltSmoothCalculator::CreateOutput(ICalcResults* results) {
    Rtl::Intf<IMeltSmoothResults> smooth = Rtl::Supports<IMeltSmoothResults>(results);
    if (!smooth) InvalidResults("IMeltSmoothResults");
    Rtl::Intf<ISampleResults> sampleResults = Rtl::Supports<ISampleResults>(results);
    const TPositions stored = sampleResults ? sampleResults->GetPositions() : TPositions();
    const TMeltMatrix diff = smooth->GetDiffMeltingCurves(), curves = smooth->GetMeltingCurves();
    const std::vector<double> grid = smooth->GetMeltingTemps(), noise = smooth->GetMeltNoise();
    auto* output = Rtl::New<TSmoothOutput>();
    Rtl::Intf<ICalcOutput> result(static_cast<ICalcOutput*>(static_cast<BaseModel::TListOutput*>(output)));
    const TPositions& wanted = SubsetPositions();
    auto indexOf = [&](std::int32_t p) -> std::ptrdiff_t {
        const auto at = std::find(stored.begin(), stored.end(), p);
        return at == stored.end() ? -1 : at - stored.begin();
    };
    if (stored.size() == wanted.size()) {
        output->Diff = diff;
        output->Curves = curves;
        output->Noise = noise;
    } else {
        // With differing counts the rows are lined up with the wanted positions. If 0, 1, 2, 3 are
        // stored and 1, 3 are wanted, the output rows are the stored rows 1 and 3. A wanted
        // position that is not stored keeps its row of zeros, as wide as the first stored curve.
        const std::size_t n = wanted.size(), m = curves.empty() ? 0 : curves[0].size();
        output->Diff.assign(n, std::vector<double>(m, 0.0));
        output->Curves.assign(n, std::vector<double>(m, 0.0));
        output->Noise.assign(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::ptrdiff_t k = indexOf(wanted[i]);
            if (k < 0) continue;
            const auto kk = static_cast<std::size_t>(k);
            if (kk < diff.size()) output->Diff[i] = diff[kk];
            if (kk < curves.size()) output->Curves[i] = curves[kk];
            if (kk < noise.size()) output->Noise[i] = noise[kk];
        }
    }
    output->Temps = grid;
    for (std::int32_t p : wanted) {
        const std::ptrdiff_t k = indexOf(p);
        const auto kk = static_cast<std::size_t>(k);
        // For a missing position k is -1 and kk wraps to a huge number, so the sign is tested
        // first. Such a position is still listed, with empty curves and no data.
        if (k < 0 || kk >= diff.size() || kk >= curves.size())
            output->AddData({}, {}, {}, p, false);
        else
            output->AddData(diff[kk], grid, curves[kk], p, true);
    }
    return result;
}

// Results made for a subset alone also count as old, because this calculator works on all samples.
bool TMeltSmoothCalculator::IsOldData(ICalcInput* input) {
    if (TMeltCalculator::IsOldData(input)) return true;
    Rtl::Intf<ISubsetCalcInputImpl> impl = Rtl::Supports<ISubsetCalcInputImpl>(input);
    return impl && impl->GetSubsetOnly();
}

// One stored input that carries the name of another calculator is enough to make the whole store
// obsolete.
bool TMeltSmoothCalculator::Obsolete() {
    if (TMeltCalculator::Obsolete()) return true;
    for (std::int32_t i = 0; i < Store().GetDataCount(); ++i) {
        Rtl::Intf<ICalcInputImpl> input = Rtl::Supports<ICalcInputImpl>(Store().GetInput(i));
        if (input && input->GetCalculatorName() != RegistrationName()) return true;
    }
    return false;
}

// Accepts data saved by the older calculator as well as its own. T13MeltSmoothCalculator refuses
// all data, so the transfer goes one way.
bool TMeltSmoothCalculator::UseDataFrom(const std::string& name) {
    return name == "TMeltSmooth13Calculator" || name == RegistrationName();
}

// Checks loaded data and clears keep for anything that cannot be matched to positions and
// settings. A rejection by the base is final.
void TMeltSmoothCalculator::VerifyStreamedData(ICalcInput* input, ICalcResults* results, bool& keep) {
    TMeltCalculator::VerifyStreamedData(input, results, keep);
    if (!keep) return;
    Rtl::Intf<ISmoothInputImpl> smooth = Rtl::Supports<ISmoothInputImpl>(input);
    Rtl::Intf<IMeltSmoothResults> data = Rtl::Supports<IMeltSmoothResults>(results);
    Rtl::Intf<ISampleResults> sampleResults = Rtl::Supports<ISampleResults>(results);
    if (!smooth || !data || !sampleResults) {
        keep = false;
        return;
    }
    const TMeltMatrix curves = data->GetMeltingCurves();
    const TPositions positions = sampleResults->GetPositions();
    // Rows are found by the index of their position, so the two counts must agree. Testing for an
    // empty matrix also allows curves[0] to be read below.
    if (curves.empty() || positions.size() != curves.size()) {
        keep = false;
        return;
    }
    Rtl::Intf<ISubsetCalcInputImpl> subset = Rtl::Supports<ISubsetCalcInputImpl>(input);
    // When the stored positions differ from the master list, they are recorded so that
    // DoCanUseOutput refuses requests for samples without a curve.
    if (subset && !subset->GetSubsetOnly() && subset->GetMasterSamplePositions() != positions)
        smooth->SetPositionsWithData(positions);
    // The settings are derived from the length of the first curve: 128 points mean sensitivity 2
    // and 512 points mean sensitivity 1. Any other length is rejected. The Prim setters are used
    // because the ordinary ones refuse changes to a calculated input.
    if (curves[0].size() == 128) {
        smooth->SetNumPointsPrim(128);
        smooth->SetSensitivityPrim(2);
    } else if (curves[0].size() == 512) {
        smooth->SetNumPointsPrim(512);
        smooth->SetSensitivityPrim(1);
    } else {
        keep = false;
        return;
    }
    // Passes on the current calculator name, the one Obsolete compares with the name held by each
    // stored input.
    Rtl::As<ICalcInputImpl>(Rtl::Intf<ICalcInput>(input))->CalculatorUpdated("MeltSmoothCalculator");
}

std::string TMeltSmoothCalculator::GetDataVersion() {
    // The version comes from the algorithm itself, so a new algorithm version changes the data
    // version without an edit here.
    return BaseModel::CreateAlgorithm("MeltSmootherAlgorithm")->GetVersion();
}

// ---- calculators that need smoothed data

Rtl::Intf<ISmoothOutput> TNeedMeltSmoothCalculator::GetSmoothedData(std::int32_t numPoints, std::int32_t sensitivity) {
    Rtl::Intf<ICalculator> smoother;
    if (FMgr) smoother = FMgr->GetCalculator("MeltSmoothCalculator");
    else smoother = Rtl::Intf<ICalculator>(static_cast<ICalculator*>(Rtl::New<TMeltSmoothCalculator>()));
    Rtl::Intf<ICalcInput> request = smoother->CreateInput();
    Rtl::Intf<ISmoothInput> smoothRequest = Rtl::Supports<ISmoothInput>(request);
    Rtl::Intf<IChannelCalcInput> channel = Rtl::Supports<IChannelCalcInput>(request);
    if (!smoothRequest || !channel) InvalidInput("ISmoothInput");
    channel->Initialize(FProvider.get(), FSubset.get());
    if (FProgram < 0) throw Rtl::ERangeError("Range check error: program number " + std::to_string(FProgram));
    channel->SetProgramNo(FProgram);
    channel->SetDetectionFormat(FFormat.get());
    channel->SetNumerator(FNumerator.get());
    channel->SetDenominator(FDenominator.get());
    channel->SetMaxPossibleSamples(FMaxSamples);
    smoothRequest->SetNumPoints(numPoints);
    smoothRequest->SetSensitivity(sensitivity);
    return Rtl::Supports<ISmoothOutput>(smoother->Calculate(request.get()));
}

} // namespace AnalysisModel
