/*
 * Implements two linked calculation steps for melting curves: one shifts normalised curves with a
 * library algorithm, the other subtracts shifted curves from a chosen base curve. The shift step's
 * output is the difference step's input. In both, ReadyToCalculate vets the input, BeforeCalculate
 * copies it into the calculator, DoCalculate fills a results object from these copies, and
 * CreateOutput turns its rows into one item per sample. The copies and FSamplesWithData are state
 * that the later calls depend on, so the order of the calls is fixed. Inputs and results can also
 * be streamed.
 */
#include "analysis/melting/scanning/ScanCalcSupport.h"
#include "analysis/melting/scanning/impScanCalculators.h"
#include "analysis/melting/scanning/intScanAlgorithms.h"

#include "analysis/melting/melt/MeltArrays.h"
#include "model/tcStream.h"
#include "model/uModelClassIds.h"
#include "model/uZDutils.h"

#include <algorithm>
#include <unordered_set>

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseModel::uZDutils;
using namespace ScanModel::Support;
using MeltModel::FromTc;
using MeltModel::ToTc;
using Rtl::Intf;

namespace ScanModel {

namespace {


} // namespace

// ---- TScanTmShiftInput

void TScanTmShiftInput::SetCalls(const MeltModel::TMeltDetectorCallArray& value) {
    // The check comes before the assignment, so if it throws the field keeps its old value. The
    // other setters of both input classes follow the same order.
    CalcAlreadyError("Calls");
    FCalls = value;
}
void TScanTmShiftInput::SetNormalizedOutput(IScanNormalizeOutput* value) {
    CalcAlreadyError("NormalizedOutput");
    FNormalizedOutput = value;
}
void TScanTmShiftInput::SetTmShiftLevel(double value) {
    CalcAlreadyError("TmShiftLevel");
    FTmShiftLevel = value;
}

// Gathers the reasons instead of stopping at the first, so one message can name both a missing
// normalised output and a missing level.
bool TScanTmShiftInput::ReadyToCalculate(std::string& message) {
    bool ready = TProgramChannelCalcInput::ReadyToCalculate(message);
    if (!FNormalizedOutput) {
        AddReason(message, "Normalized Output not set");
        ready = false;
    }
    // A level below 0 is not set; 0 is a level.
    if (FTmShiftLevel < 0.0) {
        AddReason(message, "TM Shift Level not set");
        ready = false;
    }
    return ready;
}

bool TScanTmShiftInput::InputSame(ICalcInput* input) {
    if (!TProgramChannelCalcInput::InputSame(input)) return false;
    auto* other = dynamic_cast<TScanTmShiftInput*>(input);
    return other && SameComputation(*other);
}

// Levels are compared within Tolerance and the normalised outputs by content, so two inputs built
// separately from equal data count as the same computation.
bool TScanTmShiftInput::SameComputation(TCalcInput& other) {
    if (!TProgramChannelCalcInput::SameComputation(other)) return false;
    auto* s = dynamic_cast<TScanTmShiftInput*>(&other);
    if (!s || !IsAlmostEqual(s->FTmShiftLevel, FTmShiftLevel, Tolerance)) return false;
    // Two inputs that both lack a normalised output match on this point; if just one lacks it they
    // differ. The line returns in both cases, so the comparison below has two outputs to work
    // with.
    if (!FNormalizedOutput || !s->FNormalizedOutput) return !FNormalizedOutput && !s->FNormalizedOutput;
    return s->FNormalizedOutput->SameAs(Rtl::As<ICalcOutput>(FNormalizedOutput).get());
}

void TScanTmShiftInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TProgramChannelCalcInput::LoadFromStream(reader, owner, version);
    FTmShiftLevel = reader->ReadDouble("TmShiftLevel", FTmShiftLevel);
    // An existing output object is filled in place, so other holders of it see the loaded data.
    // Without one the reader has to supply the object.
    if (FNormalizedOutput) {
        reader->ReadObject(Rtl::As<IQblStreamable>(FNormalizedOutput).get(), this, "NormalizedOutput");
        return;
    }
    // Holding the plain interface first allows a null answer; the cast to IScanNormalizeOutput is
    // done only for a real object.
    Intf<IInterface> stored = reader->ReadObject(this, "NormalizedOutput", nullptr);
    FNormalizedOutput = stored ? Rtl::As<IScanNormalizeOutput>(stored) : nullptr;
}

void TScanTmShiftInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TProgramChannelCalcInput::SaveToStream(writer, owner);
    writer->WriteDouble(FTmShiftLevel, "TmShiftLevel");
    writer->WriteObject(FNormalizedOutput ? Rtl::As<IQblStreamable>(FNormalizedOutput).get() : nullptr, this,
                        "NormalizedOutput");
}

// ---- TScanTmShiftResults

void TScanTmShiftResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleResults::LoadFromStream(reader, owner, version);
    // The names must stay paired with those in SaveToStream. The curves go as a matrix, the common
    // temperature axis as one array.
    tcStream::ReadMatrix("ShiftedMeltCurves", FCurves, reader);
    tcStream::ReadArray("ShiftedMeltTemps", FTemps, reader);
}

void TScanTmShiftResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleResults::SaveToStream(writer, owner);
    tcStream::WriteMatrix("ShiftedMeltCurves", FCurves, tcStream::RawExponent, writer);
    tcStream::WriteArray("ShiftedMeltTemps", FTemps, writer);
}

// ---- data and output

bool TScanTmShiftData::SameAs(IBaseOutputData* other) {
    // Null or an object of another class gives a null o and so false. Error text, data flag and
    // position must match exactly, and a mismatch there spares the comparison of the three
    // vectors, which may differ within Tolerance.
    Intf<IScanTmShiftData> o = other ? Rtl::Supports<IScanTmShiftData>(other) : nullptr;
    return o && o->GetError() == GetError() && o->GetHasData() == GetHasData() && o->GetPosition() == GetPosition() &&
           IsAlmostEqual(o->GetShiftedMeltCurve(), FCurve, Tolerance) &&
           IsAlmostEqual(o->GetShiftedDCurve(), FDCurve, Tolerance) &&
           IsAlmostEqual(o->GetShiftedMeltTemps(), FTemps, Tolerance);
}

Intf<IScanTmShiftData> TScanTmShiftOutput::GetShiftedData(std::int32_t index) {
    return Rtl::As<IScanTmShiftData>(GetItems(index));
}

// Compares by index, so outputs with the same items in a different order are not the same. The
// count is checked first, which keeps every index valid in both lists.
bool TScanTmShiftOutput::SameAs(ICalcOutput* other) {
    Intf<IScanTmShiftOutput> o = other ? Rtl::Supports<IScanTmShiftOutput>(other) : nullptr;
    if (!o || o->GetCount() != GetCount()) return false;
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (!GetShiftedData(i)->SameAs(Intf<IBaseOutputData>(o->GetShiftedData(i)).get())) return false;
    return true;
}

void TScanTmShiftOutput::AddData(const TScanVector& curve, const TScanVector& dcurve, const TScanVector& temps,
                                 std::int32_t position, bool hasData, const std::string& error) {
    Add(static_cast<TBaseOutputData*>(Rtl::New<TScanTmShiftData>(curve, dcurve, temps, position, hasData, error)));
}

// ---- TScanTmShiftCalculator

Intf<ICalcInput> TScanTmShiftCalculator::CreateInput() { return InputOf(Rtl::New<TScanTmShiftInput>()); }

// Copies what DoCalculate needs out of the input. It expects an input that passed
// ReadyToCalculate, because the normalised output is used without a null test.
void TScanTmShiftCalculator::BeforeCalculate(ICalcInput* input) {
    TProgramCalculator::BeforeCalculate(input);
    Intf<IScanTmShiftInput> s = input ? Rtl::Supports<IScanTmShiftInput>(input) : nullptr;
    // InvalidInput has to leave by throwing, as s is dereferenced on the next line.
    if (!s) InvalidInput("IScanTmShiftInput");
    TmShiftLevel = s->GetTmShiftLevel();
    Calls = s->GetCalls();
    Intf<IScanNormalizeOutput> normalized = s->GetNormalizedOutput();
    // The temperature axis is read from the first item and stands for every curve, so the items
    // are expected to share one axis.
    const std::int32_t count = normalized->GetCount();
    // An empty normalised output gives an empty axis, which the library answers with its dimension error.
    Temps = count > 0 ? normalized->GetNormalizedData(0)->GetNormalizedMeltTemps() : TScanVector();
    NormalizedFlors.assign(static_cast<std::size_t>(count), {});
    // The set makes the test per item a hash lookup. Begin and end come from two calls of
    // SubsetPositions, which therefore must refer to the same container.
    const std::unordered_set<std::int32_t> wanted(SubsetPositions().begin(), SubsetPositions().end());
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IScanNormalizeData> item = normalized->GetNormalizedData(i);
        NormalizedFlors[static_cast<std::size_t>(i)] = item->GetNormalizedMeltCurve();
        if (wanted.count(item->GetPosition())) FSamplesWithData.push_back(item->GetPosition());
    }
}

void TScanTmShiftCalculator::DoCalculate(Intf<ICalcResults>& results) {
    Intf<IScanTempShiftAlgorithm> a = NewAlgorithm<IScanTempShiftAlgorithm>("ScanTempShiftAlgorithm");
    a->SetCall(Calls);
    a->SetShiftLevel(TmShiftLevel);
    a->SetTemps(ToTc(Temps));
    a->SetNormalizedFlors(ToTc(NormalizedFlors));
    a->SetMaxSamples(MaxPossibleSamples());
    // CalcWarning is expected to throw, so after a failed run no results object is made from the
    // algorithm's arrays.
    if (!a->Calculate()) CalcWarning(a->GetErrorMessage(), 7070, a->GetUserMessage());
    auto* made = Rtl::New<TScanTmShiftResults>();
    // results takes hold of the new object at once, so it is released if one of the conversions
    // below throws; made stays as a plain pointer to reach the setters.
    results = ResultsOf(made);
    made->SetShiftedMeltTemps(FromTc(a->GetShiftedTemps()));
    made->SetShiftedMeltCurves(FromTc(a->GetShiftedFlors()));
    made->SetShiftedDCurves(FromTc(a->GetShiftedDFlors()));
    made->SetPositions(FSamplesWithData);
}

// Curves and axis come from the results, not from the calculator's own copies. FSamplesWithData,
// left by BeforeCalculate, decides which samples appear and in which order.
Intf<ICalcOutput> TScanTmShiftCalculator::CreateOutput(ICalcResults* results) {
    Intf<IScanTmShiftResults> s = results ? Rtl::Supports<IScanTmShiftResults>(results) : nullptr;
    if (!s) InvalidResults("IScanTmShiftResults");
    auto* output = Rtl::New<TScanTmShiftOutput>();
    Intf<ICalcOutput> result = OutputOf(output);
    const TErrorTexts errors(results);
    // Maps a position to its row number. If errors.Positions() gives 4, 9 and 12, looking up 9
    // yields 1, and row 1 of both matrices is used.
    const auto stored = FirstIndexes(errors.Positions());
    const TScanMatrix curves = s->GetShiftedMeltCurves(), dcurves = s->GetShiftedDCurves();
    const TScanVector temps = s->GetShiftedMeltTemps();
    for (std::int32_t p : FSamplesWithData) {
        const auto at = stored.find(p);
        // A sample without a row still gets an item, with empty vectors and the data flag false,
        // which tells it apart from a sample whose curve is zero.
        if (at == stored.end()) {
            output->AddData({}, {}, {}, p, false, std::string());
            continue;
        }
        const auto k = static_cast<std::size_t>(at->second);
        output->AddData(MeltModel::RowOf(curves, k), MeltModel::RowOf(dcurves, k), temps, p, true, errors.For(p));
    }
    return result;
}

// ---- TDifferenceInput

void TDifferenceInput::SetBasisIndex(std::int32_t value) {
    CalcAlreadyError("BasisIndex");
    FBasisIndex = value;
}
void TDifferenceInput::SetTmShiftOutput(IScanTmShiftOutput* value) {
    CalcAlreadyError("TmShiftOutput");
    FTmShiftOutput = value;
}

// A basis index below 0 means none was chosen, while 0 is the first curve. The upper limit is not
// tested here; DoCalculate compares the index with the number of curves.
bool TDifferenceInput::ReadyToCalculate(std::string& message) {
    bool ready = TProgramChannelCalcInput::ReadyToCalculate(message);
    if (FBasisIndex < 0) {
        AddReason(message, "Basis index not set");
        ready = false;
    }
    if (!FTmShiftOutput) {
        AddReason(message, "No shifted data");
        ready = false;
    }
    return ready;
}

bool TDifferenceInput::InputSame(ICalcInput* input) {
    if (!TProgramChannelCalcInput::InputSame(input)) return false;
    auto* other = dynamic_cast<TDifferenceInput*>(input);
    return other && SameComputation(*other);
}

// Both inputs need a shift output to count as equal here: two inputs without one are different,
// unlike in TScanTmShiftInput.
bool TDifferenceInput::SameComputation(TCalcInput& other) {
    if (!TProgramChannelCalcInput::SameComputation(other)) return false;
    auto* d = dynamic_cast<TDifferenceInput*>(&other);
    return d && d->FBasisIndex == FBasisIndex && FTmShiftOutput && d->FTmShiftOutput &&
           d->FTmShiftOutput->SameAs(Rtl::As<ICalcOutput>(FTmShiftOutput).get());
}

// Only the index is read by this class. The shift output keeps whatever was set and must be
// supplied before ReadyToCalculate can succeed.
void TDifferenceInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TProgramChannelCalcInput::LoadFromStream(reader, owner, version);
    FBasisIndex = reader->ReadInteger("BasisIndex", FBasisIndex);
}

void TDifferenceInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TProgramChannelCalcInput::SaveToStream(writer, owner);
    writer->WriteInteger(FBasisIndex, "BasisIndex");
}

// ---- TDifferenceResults, output

void TDifferenceResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleResults::LoadFromStream(reader, owner, version);
    tcStream::ReadMatrix("DifferenceMeltCurves", FCurves, reader);
    tcStream::ReadArray("DifferenceMeltTemps", FTemps, reader);
}

void TDifferenceResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleResults::SaveToStream(writer, owner);
    tcStream::WriteMatrix("DifferenceMeltCurves", FCurves, tcStream::RawExponent, writer);
    tcStream::WriteArray("DifferenceMeltTemps", FTemps, writer);
}

Intf<IDifferenceData> TDifferenceOutput::GetDifferenceData(std::int32_t index) {
    return Rtl::As<IDifferenceData>(GetItems(index));
}

void TDifferenceOutput::AddData(const TScanVector& curve, const TScanVector& temps, std::int32_t position,
                                bool hasData, const std::string& error) {
    Add(static_cast<TBaseOutputData*>(Rtl::New<TDifferenceData>(curve, temps, position, hasData, error)));
}

// ---- TDifferenceCalculator

Intf<ICalcInput> TDifferenceCalculator::CreateInput() { return InputOf(Rtl::New<TDifferenceInput>()); }

// With no items the axis and the rows are empty, and DoCalculate then refuses any index, since
// even 0 is not below a row count of 0.
void TDifferenceCalculator::BeforeCalculate(ICalcInput* input) {
    TProgramCalculator::BeforeCalculate(input);
    Intf<IDifferenceInput> d = input ? Rtl::Supports<IDifferenceInput>(input) : nullptr;
    if (!d) InvalidInput("IDifferenceInput");
    BasisIndex = d->GetBasisIndex();
    Intf<IScanTmShiftOutput> shifted = d->GetTmShiftOutput();
    Temps = shifted->GetCount() > 0 ? shifted->GetShiftedData(0)->GetShiftedMeltTemps() : TScanVector();
    const std::unordered_set<std::int32_t> wanted(SubsetPositions().begin(), SubsetPositions().end());
    ShiftedCurves.assign(static_cast<std::size_t>(shifted->GetCount()), {});
    for (std::int32_t i = 0; i < shifted->GetCount(); ++i) {
        Intf<IScanTmShiftData> item = shifted->GetShiftedData(i);
        ShiftedCurves[static_cast<std::size_t>(i)] = item->GetShiftedMeltCurve();
        if (wanted.count(item->GetPosition())) FSamplesWithData.push_back(item->GetPosition());
    }
}

// Each point of a difference is base minus sample at the same index. With base 1.0, 0.8, 0.1 and
// sample 1.0, 0.5, 0.1 the result is 0, 0.3, 0; the base curve against itself gives zeros.
void TDifferenceCalculator::DoCalculate(Intf<ICalcResults>& results) {
    // The base curve must be one of the rows, and as long as every curve taken from it.
    if (BasisIndex < 0 || static_cast<std::size_t>(BasisIndex) >= ShiftedCurves.size())
        CalcWarning("Basis index " + std::to_string(BasisIndex) + " is not one of the " +
                        std::to_string(ShiftedCurves.size()) + " shifted curves",
                    0);
    // The reference may be formed only for a valid index, so the CalcWarning above must not
    // return.
    const TScanVector& base = ShiftedCurves[static_cast<std::size_t>(BasisIndex)];
    TScanMatrix difference(ShiftedCurves.size());
    for (std::size_t i = 0; i < ShiftedCurves.size(); ++i) {
        const TScanVector& curve = ShiftedCurves[i];
        TScanVector& d = difference[i];
        // Each row gets the length of its own curve and starts at zero, so the skip below leaves a
        // full row of zeros, or an empty row for an empty curve, for which all_of is true as well.
        d.assign(curve.size(), 0.0);
        // A sample without a usable curve (all exactly 0) keeps a zero difference, not the base curve.
        if (std::all_of(curve.begin(), curve.end(), [](double v) { return v == 0.0; })) continue;
        // A base longer than the sample is accepted and its extra points are ignored: 120 base
        // points against 100 use the first 100. The other way round the loop would read past the
        // end of base.
        if (base.size() < curve.size())
            CalcWarning("The base curve has " + std::to_string(base.size()) + " points, a sample curve " +
                            std::to_string(curve.size()),
                        0);
        for (std::size_t j = 0; j < curve.size(); ++j) d[j] = base[j] - curve[j];
    }
    auto* made = Rtl::New<TDifferenceResults>();
    results = ResultsOf(made);
    made->SetDifferenceMeltTemps(Temps);
    made->SetDifferenceMeltCurves(difference);
    made->SetPositions(FSamplesWithData);
}

// Walks the subset positions themselves, where the shift calculator walks FSamplesWithData.
Intf<ICalcOutput> TDifferenceCalculator::CreateOutput(ICalcResults* results) {
    Intf<IDifferenceResults> d = results ? Rtl::Supports<IDifferenceResults>(results) : nullptr;
    if (!d) InvalidResults("IDifferenceResults");
    auto* output = Rtl::New<TDifferenceOutput>();
    Intf<ICalcOutput> result = OutputOf(output);
    const TErrorTexts errors(results);
    const auto stored = FirstIndexes(errors.Positions());
    const TScanMatrix curves = d->GetDifferenceMeltCurves();
    const TScanVector temps = d->GetDifferenceMeltTemps();
    // One item per subset sample, also for one without a shifted curve.
    for (std::int32_t p : SubsetPositions()) {
        const auto at = stored.find(p);
        if (at == stored.end()) output->AddData({}, {}, p, false, std::string());
        else output->AddData(MeltModel::RowOf(curves, static_cast<std::size_t>(at->second)), temps, p, true, errors.For(p));
    }
    return result;
}

// ---- registration while the package is loaded

namespace {
// These constants exist for what their constructors do when the package is loaded. Within this
// file they are built in the order written, so a class is registered before its alias.
const Rtl::TClassRegistrar RegisterShift(TScanTmShiftCalculator::StaticClass());
// The alias is the name by which the analysis asks for this step in RunStep, so a change has to be
// made in both places.
const Rtl::TClassAliasRegistrar ShiftAlias(TScanTmShiftCalculator::StaticClass(), "ScanTmShiftCalculator");
const Rtl::TClassRegistrar RegisterShiftInput(TScanTmShiftInput::StaticClass());
const Rtl::TClassRegistrar RegisterShiftResults(TScanTmShiftResults::StaticClass());
// The shift input streams its normalised output, so the classes of that step are registered beside
// it.
const Rtl::TClassRegistrar RegisterNormalizeOutput(TScanNormalizeOutput::StaticClass());
const Rtl::TClassRegistrar RegisterNormalizeData(TScanNormalizeData::StaticClass());
const Rtl::TClassRegistrar RegisterDifference(TDifferenceCalculator::StaticClass());
const Rtl::TClassAliasRegistrar DifferenceAlias(TDifferenceCalculator::StaticClass(), "DifferenceCalculator");
const Rtl::TClassRegistrar RegisterDifferenceInput(TDifferenceInput::StaticClass());
const Rtl::TClassRegistrar RegisterDifferenceResults(TDifferenceResults::StaticClass());
const BaseModel::TModelClassIdsRegistrar ShiftClassIds({
    {"ScanTmShiftInput", "Scanning Tm Shift Calculator Input", "Other", &TScanTmShiftInput::StaticClass()},
    {"ScanTmShiftResults", "Scanning Tm Shift Calculator Results", "Other", &TScanTmShiftResults::StaticClass()},
    {"DifferenceInput", "Difference Curve Calculator Input", "Other", &TDifferenceInput::StaticClass()},
    {"DifferenceResults", "Difference Curve Calculator Results", "Other", &TDifferenceResults::StaticClass()},
});
} // namespace

} // namespace ScanModel
