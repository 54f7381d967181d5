/*
 * Runs the two calculations behind melt genotyping: a detection pass that turns raw fluorescence
 * and temperature readings into a call and a derivative curve for each sample, and a grouping pass
 * that sorts already smoothed samples into groups with scores. Both calculators work in the same
 * order: BeforeCalculate copies the input's settings into members, DoCalculate feeds those to a
 * named algorithm and fills a results object, and CreateOutput turns the results into one data
 * item per sample. The arrays passed along are parallel, so a row index must mean the same sample
 * in each of them. The results objects and the grouping input can also be written to a stream and
 * read back.
 */
#include "analysis/melting/meltgeno/impMeltGenoCalc.h"

#include "analysis/melting/melt/MeltArrays.h"
#include "analysis/melting/melt/intMeltCurveValidate.h"
#include "analysis/melting/melt/intMeltDetectorAlgorithm.h"
#include "analysis/melting/meltgeno/intMeltTyperAlgorithm.h"
#include "model/tcStream.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace BaseModel;
using namespace BaseRuntime;
using MeltModel::FromTc;
using MeltModel::ToTc;
using Rtl::Intf;

namespace MeltGenoModel {

namespace {
constexpr const char* CalcUnit = "impMeltGenoCalc";
// Both calculators pass this same pair to GetSmoothedData, so curves smoothed during grouping are
// made with the settings used in detection. Changing one value changes both passes.
constexpr std::int32_t NumPoints = 128;
constexpr std::int32_t Sensitivity = 2;

// Does not return: the text and number travel in an exception of warning severity, so code after a
// failed check may rely on the check having held.
[[noreturn]] void CalcWarning(const std::string& text, std::int32_t number) {
    throw ECalcException(text, number, NelkoES_Warning);
}

// Creates the algorithm by its alias and asks it for interface I. A missing interface raises error
// 1115 here, so callers use the result without testing it for null.
template <class I> Intf<I> NewAlgorithm(const char* alias) {
    Intf<I> algorithm = Rtl::Supports<I>(CreateAlgorithm(alias));
    if (!algorithm) throw EEMException(std::string(alias) + " class doesn't implement its algorithm interface", 1115);
    return algorithm;
}

// A row past the end comes back empty instead of failing, which lets callers handle results
// holding fewer rows than there are positions.
template <class T> std::vector<T> RowOf(const std::vector<std::vector<T>>& m, std::size_t r) {
    return r < m.size() ? m[r] : std::vector<T>();
}
template <class T> T ItemOf(const std::vector<T>& v, std::size_t r, T fallback) { return r < v.size() ? v[r] : fallback; }

// Linear search that gives the index of the first match, or -1. For the list {3, 5, 9}, the value
// 5 gives 1 and the value 7 gives -1.
std::int32_t IndexIn(const TPositions& list, std::int32_t value) {
    const auto at = std::find(list.begin(), list.end(), value);
    return at == list.end() ? -1 : static_cast<std::int32_t>(at - list.begin());
}
} // namespace

// ---- TGenoDetectInput

bool TGenoDetectInput::InputSame(ICalcInput* input) {
    // The base comparison comes first, then the chemistry, since the same readings give a
    // different detector setting under another chemistry. An input without IGenoDetectInput counts
    // as different.
    if (!TMeltInput::InputSame(input)) return false;
    Intf<IGenoDetectInput> other = input ? Rtl::Supports<IGenoDetectInput>(input) : nullptr;
    return other && other->GetChemistry() == FChemistry;
}

// The same rule as InputSame, but between calculator input objects: another concrete class makes
// the cast null and the answer false.
bool TGenoDetectInput::SameComputation(TCalcInput& other) {
    if (!TMeltInput::SameComputation(other)) return false;
    auto* detect = dynamic_cast<TGenoDetectInput*>(&other);
    return detect && detect->FChemistry == FChemistry;
}

// ---- TGenoDetectResults

void TGenoDetectResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // Streams of version 1 are refused, not converted.
    Rtl::Assert(version >= 2, "Cannot read old version.", CalcUnit);
    TSampleResults::LoadFromStream(reader, owner, version);
    const std::int32_t count = reader->ReadInteger("CallLength", 0);
    // A negative count is treated as zero, and the buffer starts as mdcNone. With no calls the
    // block read is skipped, just as SaveToStream skips the write.
    std::vector<std::uint8_t> calls(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)), MeltModel::mdcNone);
    if (!calls.empty()) reader->Read(calls.data(), static_cast<std::int32_t>(calls.size()), "MeltCall", nullptr);
    // Cleared first because the loop appends; loading into a used object would otherwise keep the
    // old calls in front of the new ones.
    FCalls.clear();
    for (std::uint8_t c : calls) FCalls.push_back(static_cast<MeltModel::TMeltDetectorCall>(c));
    tcStream::ReadArray("DiffTemps", FDiffTemps, reader);
    tcStream::ReadMatrix("DiffCurves", FDiffCurves, reader);
    tcStream::ReadArray("MeltNoise", FMeltNoise, reader);
}

void TGenoDetectResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleResults::SaveToStream(writer, owner);
    writer->WriteInteger(static_cast<std::int32_t>(FCalls.size()), "CallLength");
    // Each call is narrowed to one byte, so the enumeration's values have to stay within 0 to 255.
    // The count is written separately because the reader sizes its buffer from it.
    std::vector<std::uint8_t> calls(FCalls.begin(), FCalls.end());
    if (!calls.empty()) writer->Write(calls.data(), static_cast<std::int32_t>(calls.size()), "MeltCall");
    tcStream::WriteArray("DiffTemps", FDiffTemps, writer);
    tcStream::WriteMatrix("DiffCurves", FDiffCurves, tcStream::RawExponent, writer);
    tcStream::WriteArray("MeltNoise", FMeltNoise, writer);
}

// ---- TGenoDetectOutput

Intf<IGenoDetectData> TGenoDetectOutput::GetData(std::int32_t index) { return Rtl::As<IGenoDetectData>(GetItems(index)); }

void TGenoDetectOutput::AddData(MeltModel::TMeltDetectorCall call, const std::vector<double>& diffCurve,
                                const std::vector<double>& diffTemps, double noise, std::int32_t position, bool hasData,
                                const std::string& error) {
    Add(static_cast<TBaseOutputData*>(Rtl::New<TGenoDetectData>(call, diffCurve, diffTemps, noise, position, hasData, error)));
}

// ---- TGenoDetectorCalculator

Intf<ICalcInput> TGenoDetectorCalculator::CreateInput() {
    // The cast goes by way of TCalcInput, which fixes which path to the ICalcInput base is taken.
    return Intf<ICalcInput>(static_cast<ICalcInput*>(static_cast<TCalcInput*>(Rtl::New<TGenoDetectInput>())));
}

// The detector algorithm takes the chemistry as text. A chemistry other than the two named cases
// falls back to "Normal".
std::string TGenoDetectorCalculator::GetChemistryString() const {
    switch (FChemistry) {
    case MeltModel::mcSyberGreen: return "SYBR";
    case MeltModel::mcSolomark: return "Simple";
    default: return "Normal";
    }
}

// The chemistry is copied into a member because DoCalculate has no access to the input;
// GetChemistryString reads it from there.
void TGenoDetectorCalculator::BeforeCalculate(ICalcInput* input) {
    TNeedMeltSmoothCalculator::BeforeCalculate(input);
    Intf<IGenoDetectInput> detect = input ? Rtl::Supports<IGenoDetectInput>(input) : nullptr;
    if (!detect) InvalidInput("IGenoDetectInput");
    FChemistry = detect->GetChemistry();
}

// Works in stages, each ending in a numbered warning if it fails: check the raw data, validate the
// curves, smooth them, then run the detector on the smoothed and the raw data together. The
// results object is made only after the detector has succeeded, so a failure leaves the caller's
// reference as it was.
void TGenoDetectorCalculator::DoCalculate(Intf<ICalcResults>& results) {
    if (!FSortOutput || FSortOutput->Count() == 0) CalcWarning("No Fluoresence and Temperature data", 7101);
    AnalysisModel::TMeltMatrix fluor, temp;
    GetFluorTemp(fluor, temp);
    const std::vector<double> first = temp.empty() ? std::vector<double>() : temp[0];
    // The span is last minus first of the first temperature row only, so it relies on that row
    // ascending. A row from 60.0 to 74.5 spans 14.5 and is refused; one from 60.0 to 75.0 spans
    // exactly 15.0 and passes.
    if (first.empty() || first.back() - first.front() < 15.0)
        CalcWarning("There must be at least 15 degrees of temperature data to create a genotyping analysis.", 7254);

    Intf<MeltModel::IMeltCurveValidate> validate = NewAlgorithm<MeltModel::IMeltCurveValidate>("MeltCurveValidateAlgorithm");
    validate->SetTemps(ToTc(temp));
    validate->SetFluors(ToTc(fluor));
    if (!validate->Calculate()) CalcWarning(validate->GetErrorMessage(), 7097);
    const TtcIntegerArray codes = validate->GetErrCodes();
    const TtcStringArray messages = validate->GetErrMsgs();
    // A negative code stops the whole calculation with the message at the same index, or an empty
    // text if there are fewer messages. Codes of zero or above do not stop it here; their messages
    // are kept for the results below.
    for (std::int32_t k = 0; k < codes.Length(); ++k)
        if (codes[k] < 0) CalcWarning(k < messages.Length() ? messages[k] : std::string(), 7098);
    // One code is expected per faulty sample, so equal counts mean nothing usable is left. With 8
    // samples, 8 codes stop the run, while 7 codes let it go on.
    if (codes.Length() == static_cast<std::int32_t>(SamplesWithData().size()))
        CalcWarning("All samples contain errors", 7099);

    Intf<AnalysisModel::ISmoothOutput> smoothed = GetSmoothedData(NumPoints, Sensitivity);
    if (!smoothed) InvalidResults("ISmoothOutput");
    Intf<MeltModel::IMeltDetectorAlgorithm> detector = NewAlgorithm<MeltModel::IMeltDetectorAlgorithm>("MeltDetectorAlgorithm");
    detector->SetSmoothTemps(ToTc(smoothed->GetMeltingTemps()));
    detector->SetSmoothFlors(ToTc(smoothed->GetMeltingCurves()));
    detector->SetMeltNoise(ToTc(smoothed->GetMeltNoise()));
    detector->SetMaxPossibleSamples(MaxPossibleSamples());
    detector->SetChemistry(GetChemistryString());
    detector->SetFluors(ToTc(fluor));
    detector->SetTemps(ToTc(temp));
    if (!detector->Calculate()) CalcWarning(detector->GetErrorMessage(), 7100);

    // The caller's reference takes hold of the new object at once; the plain pointer is only used
    // to reach the setters of the concrete class.
    auto* made = Rtl::New<TGenoDetectResults>();
    results = Intf<ICalcResults>(static_cast<ICalcResults*>(static_cast<TSampleResults*>(made)));
    made->SetCalls(detector->GetCall());
    made->SetDiffMeltingCurves(smoothed->GetDiffMeltingCurves());
    // The derivative curves share the temperature axis of the smoothed curves, so the smoothed
    // temperatures serve for both.
    made->SetDiffMeltingTemps(smoothed->GetMeltingTemps());
    // The flagged indexes and the messages are paired entry by entry: CreateOutput finds an entry
    // in the first list and takes the text at the same index in the second.
    const TtcIntegerArray flagged = validate->GetSampleIdx();
    TPositions errorPositions(flagged.begin(), flagged.end());
    std::vector<std::string> errorTexts(messages.begin(), messages.end());
    made->SetErrorInfo(errorPositions, errorTexts);
    made->SetMeltNoise(smoothed->GetMeltNoise());
    // These positions name the rows of the calls, curves and noise set above. CreateOutput finds a
    // sample's row through them, so their order has to follow that of the rows.
    made->SetPositions(UseSubset() ? SubsetPositions() : SamplesWithData());
}

// Produces one item for each subset position, in subset order, by looking the position up among
// the stored ones and reading that row from the parallel arrays.
Intf<ICalcOutput> TGenoDetectorCalculator::CreateOutput(ICalcResults* results) {
    Intf<IGenoDetectResults> detect = results ? Rtl::Supports<IGenoDetectResults>(results) : nullptr;
    if (!detect) InvalidResults("IGenoDetectResults");
    Intf<ISampleResults> sample = Rtl::Supports<ISampleResults>(results);
    auto* output = Rtl::New<TGenoDetectOutput>();
    Intf<ICalcOutput> result(static_cast<ICalcOutput*>(static_cast<TCalcOutput*>(output)));
    const TPositions stored = sample ? sample->GetPositions() : TPositions();
    const TPositions errorPositions = sample ? sample->GetErrorPositions() : TPositions();
    const std::vector<std::string> errors = sample ? sample->GetErrors() : std::vector<std::string>();
    const MeltModel::TMeltDetectorCallArray calls = detect->GetCalls();
    const TGenoMatrix diff = detect->GetDiffMeltingCurves();
    const std::vector<double> temps = detect->GetDiffMeltingTemps();
    const std::vector<double> noise = detect->GetMeltNoise();
    const TPositions& wanted = SubsetPositions();
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        const std::int32_t p = wanted[k];
        const std::int32_t i = IndexIn(stored, p);
        // A position without results still gets an item, marked as having no data, so the output
        // stays aligned with the subset. With stored {3, 5, 9} and wanted {5, 7}, position 5 reads
        // row 1 and position 7 becomes an empty item.
        if (i < 0) {
            output->AddData(MeltModel::mdcNone, {}, {}, 0.0, p, false, std::string());
            continue;
        }
        const std::int32_t e = IndexIn(errorPositions, static_cast<std::int32_t>(k));
        const std::string error = e >= 0 ? ItemOf(errors, static_cast<std::size_t>(e), std::string()) : std::string();
        const auto r = static_cast<std::size_t>(i);
        const std::vector<double> curve = RowOf(diff, r);
        // Curve and temperatures must have equal length in the item. If the shared axis does not
        // fit this curve, zeros of the curve's length take its place; an empty curve then gets
        // empty temperatures.
        output->AddData(ItemOf(calls, r, MeltModel::mdcNone), curve, curve.size() == temps.size() ? temps : std::vector<double>(curve.size()),
                        ItemOf(noise, r, 0.0), p, true, error);
    }
    return result;
}

// ---- TGenotypeInput

void TGenotypeInput::Constructed() {
    TMeltInput::Constructed();
    FInputSamples = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("EMList", nullptr, std::string()));
    // The list only refers to the samples, so taking standards out of it in BeforeCalculate does
    // not destroy them.
    FInputSamples->SetOwnsItems(false);
    // Insertion order has to be kept, because the standard locations are indexes into this list.
    FInputSamples->SetSorted(false);
    FInputSamples->SetDuplicates(Rtl::dupAccept);
}

// In this and the following setters CalcAlreadyError is called before the assignment, so if it
// raises, the old value stays in place.
void TGenotypeInput::SetInputFromSubset(bool value) {
    CalcAlreadyError("InputFromSubset");
    FInputFromSubset = value;
}
void TGenotypeInput::SetMaxTemp(std::int32_t value) {
    CalcAlreadyError("MaxTemp");
    FMaxTemp = value;
}
void TGenotypeInput::SetMinTemp(std::int32_t value) {
    CalcAlreadyError("MinTemp");
    FMinTemp = value;
}
void TGenotypeInput::SetResThreshold(double value) {
    CalcAlreadyError("ResThreshold");
    FResThreshold = value;
}
void TGenotypeInput::SetScoreThreshold(double value) {
    CalcAlreadyError("ScoreThreshold");
    FScoreThreshold = value;
}
void TGenotypeInput::SetSensitivity(TgtSensitivity value) {
    CalcAlreadyError("Sensitivity");
    FSensitivity = value;
}

// The base check comes first; after that the first failing entry of the table supplies the
// message, so the order of entries decides which reason the user sees.
bool TGenotypeInput::ReadyToCalculate(std::string& message) {
    if (!TMeltInput::ReadyToCalculate(message)) return false;
    // A temperature of -1 and a negative threshold mean "not set". Zero counts as a set value for
    // each of the four.
    const std::pair<bool, const char*> checks[] = {
        {FMinTemp == -1, "Min Temp not set"},
        {FMaxTemp == -1, "MaxTemp not set"},
        {FResThreshold < 0.0, "Resolution Threshold not set"},
        {FScoreThreshold < 0.0, "Score Threshold not set"},
        {FMinTemp >= FMaxTemp + 3, "MaxTemp must be >= MinTemp + 3"},
    };
    for (const auto& [failed, reason] : checks)
        if (failed) {
            message = reason;
            return false;
        }
    return true;
}

// The cast from the interface gives null for a null or foreign input, which then counts as
// different. The settings themselves are compared in SameComputation.
bool TGenotypeInput::InputSame(ICalcInput* input) {
    if (!TMeltInput::InputSame(input)) return false;
    auto* other = dynamic_cast<TGenotypeInput*>(input);
    return other && SameComputation(*other);
}

bool TGenotypeInput::SameComputation(TCalcInput& other) {
    if (!TMeltInput::SameComputation(other)) return false;
    auto* g = dynamic_cast<TGenotypeInput*>(&other);
    // Temperatures and sensitivity must match exactly, while thresholds may differ by up to 0.001
    // so that rounding does not force a new calculation. Score thresholds 0.7 and 0.7005 count as
    // the same; 0.7 and 0.702 do not.
    return g && g->FMaxTemp == FMaxTemp && g->FMinTemp == FMinTemp && std::abs(g->FResThreshold - FResThreshold) <= 0.001 &&
           std::abs(g->FScoreThreshold - FScoreThreshold) <= 0.001 && g->FSensitivity == FSensitivity &&
           ListsSame(g->FStandardLocations, FStandardLocations);
}

// Each read passes the field's present value as the default for its entry.
void TGenotypeInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TMeltInput::LoadFromStream(reader, owner, version);
    FMaxTemp = reader->ReadInteger("MaxTemp", FMaxTemp);
    FMinTemp = reader->ReadInteger("MinTemp", FMinTemp);
    FResThreshold = reader->ReadDouble("ResThreshold", FResThreshold);
    FScoreThreshold = reader->ReadDouble("ScoreThreshold", FScoreThreshold);
    // Goes through a one-byte local because the stream holds one byte, whatever size the
    // enumeration has in memory.
    std::uint8_t sensitivity = FSensitivity;
    const std::uint8_t current = sensitivity;
    reader->Read(&sensitivity, 1, "Sensitivity", &current);
    FSensitivity = static_cast<TgtSensitivity>(sensitivity);
    FInputFromSubset = reader->ReadBoolean("InputFromSubset", FInputFromSubset);
}

void TGenotypeInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TMeltInput::SaveToStream(writer, owner);
    writer->WriteInteger(FMaxTemp, "MaxTemp");
    writer->WriteInteger(FMinTemp, "MinTemp");
    writer->WriteDouble(FResThreshold, "ResThreshold");
    writer->WriteDouble(FScoreThreshold, "ScoreThreshold");
    const std::uint8_t sensitivity = FSensitivity;
    writer->Write(&sensitivity, 1, "Sensitivity");
    writer->WriteBoolean(FInputFromSubset, "InputFromSubset");
}

// ---- TGenotypeResults

void TGenotypeResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleResults::LoadFromStream(reader, owner, version);
    TIntegerDynArray groups;
    tcStream::ReadArray("Group", groups, reader);
    // The stream helpers work on TIntegerDynArray, so integer lists are copied across in both
    // directions.
    FGroup.assign(groups.begin(), groups.end());
    FNumGroups = reader->ReadInteger("NumGroups", FNumGroups);
    tcStream::ReadArray("Resolution", FResolution, reader);
    tcStream::ReadArray("Score", FScore, reader);
    TIntegerDynArray locations;
    tcStream::ReadArray("StdLocations", locations, reader);
    FStandardLocations.assign(locations.begin(), locations.end());
    FInputFromSubset = reader->ReadBoolean("InputFromSubset", FInputFromSubset);
    // The spelling of this key is part of the stored format. It has to stay equal to the one in
    // SaveToStream, or existing streams would no longer be read correctly.
    tcStream::ReadMatrix("SmothedCurves", FSmoothedCurves, reader);
}

void TGenotypeResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleResults::SaveToStream(writer, owner);
    tcStream::WriteArray("Group", TIntegerDynArray(FGroup.begin(), FGroup.end()), writer);
    writer->WriteInteger(FNumGroups, "NumGroups");
    tcStream::WriteArray("Resolution", FResolution, writer);
    tcStream::WriteArray("Score", FScore, writer);
    tcStream::WriteArray("StdLocations", TIntegerDynArray(FStandardLocations.begin(), FStandardLocations.end()), writer);
    writer->WriteBoolean(FInputFromSubset, "InputFromSubset");
    tcStream::WriteMatrix("SmothedCurves", FSmoothedCurves, tcStream::RawExponent, writer);
}

// ---- TGenotypeOutput

Intf<IGenotypeData> TGenotypeOutput::GetGenotypeData(std::int32_t index) { return Rtl::As<IGenotypeData>(GetItems(index)); }

void TGenotypeOutput::AddData(std::int32_t group, double resolution, double score, const std::vector<double>& curve,
                              std::int32_t position, bool hasData, const std::string& error) {
    Add(static_cast<TBaseOutputData*>(Rtl::New<TGenotypeData>(group, resolution, score, curve, position, hasData, error)));
}

// ---- TGenotypeCalculator

Intf<ICalcInput> TGenotypeCalculator::CreateInput() {
    // The object is created by class name through the schema; the name must agree with the one
    // registered at the end of this unit.
    return Rtl::As<ICalcInput>(Schema()->CreateObject("GenotypeInput", nullptr, ""));
}

// Copies the settings, then splits the input list in two: the samples at the standard locations
// become the standard curves, and the rest become the parallel arrays that DoCalculate gives to
// the typer. The standards are read before they are deleted, since their locations are valid only
// for the complete list.
void TGenotypeCalculator::BeforeCalculate(ICalcInput* input) {
    TNeedMeltSmoothCalculator::BeforeCalculate(input);
    Intf<IGenotypeInput> g = input ? Rtl::Supports<IGenotypeInput>(input) : nullptr;
    if (!g) InvalidInput("IGenotypeInput");
    FMaxTemp = g->GetMaxTemp();
    FMinTemp = g->GetMinTemp();
    FResThreshold = g->GetResThreshold();
    FScoreThreshold = g->GetScoreThreshold();
    FSensitivity = g->GetSensitivity();
    FInputFromSubset = g->GetInputFromSubset();
    Intf<IEMList> samples = g->GetInputSamples();
    const std::vector<std::int32_t>& locations = g->GetStandardLocations();
    // Locations must lie within 0 to count - 1; others raise a range error before the list is
    // touched. With 10 samples, location 9 is accepted and location 10 is not.
    auto sampleAt = [&](std::int32_t index) {
        if (index < 0 || index >= samples->GetCount())
            throw Rtl::ERangeError("Range check error: standard location " + std::to_string(index) + " of " +
                                   std::to_string(samples->GetCount()) + " input samples");
        return Rtl::As<IGenotypeInputData>(samples->GetItems(index));
    };
    // Cleared even when there are no locations, so that standards from an earlier run cannot reach
    // the typer.
    FStdCurves.clear();
    FStdTemps.clear();
    if (!locations.empty()) {
        FStdCurves.assign(locations.size(), {});
        // One temperature row serves every standard and is taken from the first, so the standards
        // have to share its temperature axis.
        FStdTemps.assign(1, {});
        for (std::size_t r = 0; r < locations.size(); ++r) {
            Intf<IGenotypeInputData> standard = sampleAt(locations[r]);
            FStdCurves[r] = standard->GetSmoothedMeltingCurve();
            if (r == 0) FStdTemps[0] = standard->GetDiffMeltingTemps();
        }
        // Taken out from the highest index down whatever the order of the locations, each index once, so that
        // every deletion leaves the indexes still to come valid.
        const std::set<std::int32_t> descending(locations.begin(), locations.end());
        // A repeated location is deleted once but keeps its rows among the standards. With 10
        // samples and locations {4, 1, 4}, entries 4 and 1 go, 8 samples remain, and FStdCurves
        // has three rows.
        for (auto it = descending.rbegin(); it != descending.rend(); ++it) samples->Delete(*it, false);
    }
    // Counted after the deletions, so from here on index j refers to the remaining samples only,
    // and row j of each array below belongs to the same sample.
    const auto m = static_cast<std::size_t>(samples->GetCount());
    FCalls.assign(m, MeltModel::mdcNone);
    FSmoothedCurves.assign(m, {});
    FTms.assign(m, {});
    FHeights.assign(m, {});
    FNoise.assign(m, 0.0);
    FTemps.clear();
    FSamplesWithData.clear();
    for (std::size_t j = 0; j < m; ++j) {
        Intf<IGenotypeInputData> s = Rtl::As<IGenotypeInputData>(samples->GetItems(static_cast<std::int32_t>(j)));
        FSmoothedCurves[j] = s->GetSmoothedMeltingCurve();
        // The first sample's temperatures stand for all rows, as with the standards.
        if (j == 0) FTemps = s->GetDiffMeltingTemps();
        FCalls[j] = s->GetCall();
        FTms[j] = s->GetTms();
        FHeights[j] = s->GetHeights();
        FNoise[j] = s->GetMeltNoise();
        // Records which position row j belongs to; DoCalculate and CreateOutput use it to get from
        // rows back to positions.
        FSamplesWithData.push_back(s->GetPosition());
    }
}

void TGenotypeCalculator::DoCalculate(Intf<ICalcResults>& results) {
    auto* made = Rtl::New<TGenotypeResults>();
    results = Intf<ICalcResults>(static_cast<ICalcResults*>(static_cast<TSampleResults*>(made)));
    Intf<IMeltTyperAlgorithm> typer = NewAlgorithm<IMeltTyperAlgorithm>("MeltTyperAlgorithm");
    typer->SetSmoothTemps(ToTc(FTemps));
    // One missing curve is enough to smooth again. The loop then replaces curve and noise for each
    // sample found in the subset, including those that already had a curve, so these rows come
    // from one smoothing run.
    if (std::any_of(FSmoothedCurves.begin(), FSmoothedCurves.end(), [](const auto& row) { return row.empty(); })) {
        Intf<AnalysisModel::ISmoothOutput> smoothed = GetSmoothedData(NumPoints, Sensitivity);
        if (!smoothed) InvalidResults("ISmoothOutput");
        const TGenoMatrix curves = smoothed->GetMeltingCurves();
        const std::vector<double> noise = smoothed->GetMeltNoise();
        const TPositions& subset = SubsetPositions();
        for (std::size_t k = 0; k < subset.size(); ++k) {
            // Smoothed rows follow the subset order, which can differ from the sample order. With
            // subset {4, 8} and samples at {8, 4}, smoothed row 0 goes to sample row 1. Subset
            // positions that are not among the samples, such as removed standards, are passed
            // over.
            const std::int32_t i = IndexIn(FSamplesWithData, subset[k]);
            if (i < 0) continue;
            FSmoothedCurves[static_cast<std::size_t>(i)] = RowOf(curves, k);
            FNoise[static_cast<std::size_t>(i)] = ItemOf(noise, k, 0.0);
        }
    }
    typer->SetSmoothFlors(ToTc(FSmoothedCurves));
    typer->SetCall(FCalls);
    typer->SetMinTemp(FMinTemp);
    typer->SetMaxTemp(FMaxTemp);
    typer->SetResolution(FResThreshold);
    typer->SetThreshold(FScoreThreshold);
    // The typer takes a number here: 1.0 for gsHigh and 3.0 for any other setting.
    typer->SetSensitivity(FSensitivity == gsHigh ? 1.0 : 3.0);
    // Without standard locations both arrays are empty, and the typer groups without standards.
    typer->SetStdTemps(ToTc(FStdTemps));
    typer->SetStdFlors(ToTc(FStdCurves));
    typer->SetMaxPossibleSamples(MaxPossibleSamples());
    typer->SetTm(ToTc(FTms));
    typer->SetHeight(ToTc(FHeights));
    typer->SetMeltNoise(ToTc(FNoise));
    if (!typer->Calculate()) CalcWarning(typer->GetErrorMessage(), 7096);
    // Groups, scores and resolutions are taken in the row order of the curves handed in, which is
    // why FSamplesWithData can serve as their positions below.
    const TtcIntegerArray groups = typer->GetGroup();
    made->SetGroup(std::vector<std::int32_t>(groups.begin(), groups.end()));
    made->SetScore(FromTc(typer->GetScore()));
    made->SetResolution(FromTc(typer->GetResolution()));
    made->SetNumGroups(typer->GetNumGroups());
    const TtcIntegerArray standards = typer->GetStdSet();
    made->AddStandardLocations(std::vector<std::int32_t>(standards.begin(), standards.end()));
    made->SetPositions(FSamplesWithData);
    made->SetInputFromSubset(FInputFromSubset);
    // Stores the curves actually used, including those filled in by the smoothing above, so the
    // output can show them without smoothing again.
    made->SetSmoothedMeltCurves(FSmoothedCurves);
    // The window kept is the one the typer reports back, not the one requested in the input.
    made->SetMaxTemp(typer->GetOutMaxTemp());
    made->SetMinTemp(typer->GetOutMinTemp());
}

// Copies the overall values first, then adds one item per row. The number of items follows the
// positions, not the length of the result arrays.
Intf<ICalcOutput> TGenotypeCalculator::CreateOutput(ICalcResults* results) {
    Intf<IGenotypeResults> g = results ? Rtl::Supports<IGenotypeResults>(results) : nullptr;
    if (!g) InvalidResults("IGenotypeResults");
    Intf<ISampleResults> sample = Rtl::Supports<ISampleResults>(results);
    auto* output = Rtl::New<TGenotypeOutput>();
    Intf<ICalcOutput> result(static_cast<ICalcOutput*>(static_cast<TCalcOutput*>(output)));
    output->SetNumGroups(g->GetNumGroups());
    output->SetMaxTemp(g->GetMaxTemp());
    output->SetMintemp(g->GetMinTemp());
    output->SetStandardLocations(g->GetStandardLocations());
    // For subset input, or results without sample information, the positions gathered by
    // BeforeCalculate are used, so that call must have been made for the present input. Otherwise
    // the positions stored with the results apply.
    const TPositions rows = g->GetInputFromSubset() || !sample ? FSamplesWithData : sample->GetPositions();
    const std::vector<std::int32_t> groups = g->GetGroup();
    const std::vector<double> resolution = g->GetResolution(), score = g->GetScore();
    const TGenoMatrix curves = g->GetSmoothedMeltCurves();
    // Arrays shorter than the positions are filled out with group 0, zero resolution and score,
    // and an empty curve.
    for (std::size_t k = 0; k < rows.size(); ++k)
        output->AddData(ItemOf(groups, k, 0), ItemOf(resolution, k, 0.0), ItemOf(score, k, 0.0), RowOf(curves, k), rows[k],
                        true, std::string());
    return result;
}

// ---- Registration while the package is loaded

namespace {
// These constants do their work in their constructors while the package loads, so the classes and
// the two calculator aliases are registered before a calculation asks for them.
const Rtl::TClassRegistrar RegisterDetector(TGenoDetectorCalculator::StaticClass());
const Rtl::TClassAliasRegistrar DetectorAlias(TGenoDetectorCalculator::StaticClass(), "S_GenoDetectCalc");
const Rtl::TClassRegistrar RegisterGenotype(TGenotypeCalculator::StaticClass());
const Rtl::TClassAliasRegistrar GenotypeAlias(TGenotypeCalculator::StaticClass(), "S_GenoTypeCalc");
const Rtl::TClassRegistrar RegisterDetectResults(TGenoDetectResults::StaticClass());
const Rtl::TClassRegistrar RegisterGenotypeResults(TGenotypeResults::StaticClass());
const Rtl::TClassRegistrar RegisterGenotypeInput(TGenotypeInput::StaticClass());
// Lists the two grouping classes under their model names; "GenotypeInput" is the string that
// CreateInput passes to the schema.
const BaseModel::TModelClassIdsRegistrar GenotypeClassIds({
    {"GenotypeResults", "MeltGeno Calculator Results", "Other", &TGenotypeResults::StaticClass()},
    {"GenotypeInput", "MeltGeno Calculator Input", "Other", &TGenotypeInput::StaticClass()},
});
} // namespace

} // namespace MeltGenoModel
