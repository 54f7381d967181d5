/*
 * Normalizes the smoothed and sorted melt curves of chosen positions and hands them out one item
 * per position. BeforeCalculate lines up the input's curves in rows that follow the position list,
 * DoCalculate passes these rows to the algorithm object and packs its answer, and CreateOutput
 * turns the packed results into items. The calculator's members carry the data between these
 * steps, so they must run in that order, and FSamplesWithData ties rows to positions throughout.
 * Both calculators share the path through FillOutput and differ in whether an item carries its
 * detector call. Inputs and outputs also compare themselves within tolerances, and inputs and
 * results can be streamed.
 */
#include "analysis/melting/scanning/ScanCalcSupport.h"
#include "analysis/melting/scanning/impScanCalculators.h"
#include "analysis/melting/scanning/intScanAlgorithms.h"

#include "analysis/melting/melt/MeltArrays.h"
#include "model/tcStream.h"
#include "model/uModelClassIds.h"
#include "model/uZDutils.h"

#include <algorithm>
#include <cmath>

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseModel::uZDutils;
using namespace ScanModel::Support;
using MeltModel::FromTc;
using MeltModel::ToTc;
using Rtl::Intf;

namespace ScanModel {

namespace {


// A smoothing output's arrays: the smoother's own by reference, another's as the copies its interface hands out.
class TSmoothView {
public:
    // The output must not be null, since a failed cast goes straight on to its getters. After a
    // successful cast the view points into the output itself, so the output has to outlive the
    // view.
    explicit TSmoothView(AnalysisModel::ISmoothOutput* output) {
        if (auto* own = dynamic_cast<AnalysisModel::TSmoothOutput*>(output)) {
            Curves = &own->Curves;
            Diff = &own->Diff;
            Temps = &own->Temps;
            Noise = &own->Noise;
            return;
        }
        FCurves = output->GetMeltingCurves();
        FDiff = output->GetDiffMeltingCurves();
        FTemps = output->GetMeltingTemps();
        FNoise = output->GetMeltNoise();
    }
    // Each pointer starts at the private copy below it, and the constructor either redirects it or
    // fills that copy. A copied view would still point into the first one's arrays, so build each
    // view in place.
    const TScanMatrix* Curves = &FCurves;
    const TScanMatrix* Diff = &FDiff;
    const TScanVector* Temps = &FTemps;
    const TScanVector* Noise = &FNoise;

private:
    TScanMatrix FCurves, FDiff;
    TScanVector FTemps, FNoise;
};

// The array comparison of the model (relative to the larger value, or to 1 below 1), without its division.
bool AlmostEqual(const TScanVector& a, const TScanVector& b) {
    // Arrays of different length are unequal; two empty ones are equal because the loop finds
    // nothing to reject.
    if (a.size() != b.size()) return false;
    // The limit grows with the values: 200 against 201 may differ by less than 201 * Tolerance,
    // while 0.2 against 0.3 is held to Tolerance itself, as is any pair of negative values. The
    // test is written as a negated "less than" so that a NaN on either side counts as a
    // difference.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) < Tolerance * std::max(std::max(a[i], b[i]), 1.0))) return false;
    return true;
}

bool SameSmoothing(AnalysisModel::ISmoothOutput* a, AnalysisModel::ISmoothOutput* b) {
    // A missing output matches nothing, not even another missing one.
    if (!a || !b) return false;
    // The same object needs no reading of its arrays, which may mean copying them.
    if (a == b) return true;
    const TSmoothView va(a), vb(b);
    // The row counts of both matrices must agree before the loops below, which index the second
    // matrix with the first one's count. Row lengths are left to AlmostEqual.
    if (va.Diff->size() != vb.Diff->size() || va.Temps->size() != vb.Temps->size()) return false;
    if (!AlmostEqual(*va.Temps, *vb.Temps) || !AlmostEqual(*va.Noise, *vb.Noise)) return false;
    if (va.Curves->size() != vb.Curves->size()) return false;
    for (std::size_t r = 0; r < va.Curves->size(); ++r)
        if (!AlmostEqual((*va.Curves)[r], (*vb.Curves)[r])) return false;
    for (std::size_t r = 0; r < va.Diff->size(); ++r)
        if (!AlmostEqual((*va.Diff)[r], (*vb.Diff)[r])) return false;
    return true;
}

// Temperatures are compared by absolute difference with the limit included, so the allowance does
// not grow with the value as it does in AlmostEqual.
bool SameWindow(double a, double b) { return std::fabs(a - b) <= Tolerance; }
} // namespace

// ---- TScanNormalizeInput

void TScanNormalizeInput::SetCalls(const MeltModel::TMeltDetectorCallArray& value) {
    // In each setter the guard comes before the assignment, so if it throws the stored value is
    // left as it was.
    CalcAlreadyError("Calls");
    FCalls = value;
}
void TScanNormalizeInput::SetPositionsLength(std::int32_t count) {
    CalcAlreadyError("PositionsLength");
    // A negative count is treated as zero: -3 gives an empty list. Growing or shrinking keeps the
    // entries that still fit.
    FPositions.resize(static_cast<std::size_t>(std::max(count, 0)));
}
void TScanNormalizeInput::SetPostmeltMaxTemp(double value) {
    CalcAlreadyError("PostmeltMaxTemp");
    FPostmeltMaxTemp = value;
}
void TScanNormalizeInput::SetPostmeltMinTemp(double value) {
    CalcAlreadyError("PostmeltMinTemp");
    FPostmeltMinTemp = value;
}
void TScanNormalizeInput::SetPremeltMaxTemp(double value) {
    CalcAlreadyError("PremeltMaxTemp");
    FPremeltMaxTemp = value;
}
void TScanNormalizeInput::SetPremeltMinTemp(double value) {
    CalcAlreadyError("PremeltMinTemp");
    FPremeltMinTemp = value;
}
void TScanNormalizeInput::SetSmoothOutput(AnalysisModel::ISmoothOutput* value) {
    CalcAlreadyError("SmoothOutput");
    FSmoothOutput = value;
}
void TScanNormalizeInput::SetSortOutput(AnalysisModel::ISortMeltDataOutput* value) {
    CalcAlreadyError("SortOutput");
    FSortOutput = value;
}

bool TScanNormalizeInput::ReadyToCalculate(std::string& message) {
    // The base class's verdict is kept and can only be turned to false below, never back to true.
    bool ready = TProgramChannelCalcInput::ReadyToCalculate(message);
    // A negative temperature stands for "not set", so 0.0 is accepted as a real limit while -1.0
    // is refused. The table is evaluated here, before the first reason is added.
    const std::pair<bool, const char*> checks[] = {
        {FCalls.empty(), "Calls not set"},
        {!FSmoothOutput, "Smooth output not set"},
        {!FSortOutput, "Sort output not set"},
        {FPremeltMinTemp < 0.0, "Premelt Min Temp not set"},
        {FPremeltMaxTemp < 0.0, "Premelt Max Temp not set"},
        {FPostmeltMinTemp < 0.0, "Postmelt Min Temp not set"},
        {FPostmeltMaxTemp < 0.0, "Postmelt Max Temp not set"},
    };
    // The loop does not stop at the first failure, so the message gathers a reason for each
    // missing item.
    for (const auto& [failed, reason] : checks)
        if (failed) {
            AddReason(message, reason);
            ready = false;
        }
    return ready;
}

bool TScanNormalizeInput::InputSame(ICalcInput* input) {
    if (!TProgramChannelCalcInput::InputSame(input)) return false;
    // The interface is cast back to this class because the comparison reads the other input's
    // fields directly; an input of another class is not the same.
    auto* other = dynamic_cast<TScanNormalizeInput*>(input);
    return other && SameComputation(*other);
}

bool TScanNormalizeInput::SameComputation(TCalcInput& other) {
    if (!TProgramChannelCalcInput::SameComputation(other)) return false;
    auto* n = dynamic_cast<TScanNormalizeInput*>(&other);
    // Calls must match exactly and in order, while curves and temperature limits may differ within
    // tolerance. The short-circuit order avoids touching the smoothing arrays when the calls
    // already differ.
    return n && n->FCalls == FCalls && SameSmoothing(FSmoothOutput.get(), n->FSmoothOutput.get()) &&
           SameWindow(n->FPremeltMinTemp, FPremeltMinTemp) && SameWindow(n->FPremeltMaxTemp, FPremeltMaxTemp) &&
           SameWindow(n->FPostmeltMinTemp, FPostmeltMinTemp) && SameWindow(n->FPostmeltMaxTemp, FPostmeltMaxTemp);
}

void TScanNormalizeInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TProgramChannelCalcInput::LoadFromStream(reader, owner, version);
    FPremeltMinTemp = reader->ReadDouble("PremeltMinTemp", FPremeltMinTemp);
    FPremeltMaxTemp = reader->ReadDouble("PremeltMaxTemp", FPremeltMaxTemp);
    FPostmeltMinTemp = reader->ReadDouble("PostmeltMinTemp", FPostmeltMinTemp);
    FPostmeltMaxTemp = reader->ReadDouble("PostmeltMaxTemp", FPostmeltMaxTemp);
}

void TScanNormalizeInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // The base part goes first and the four limits follow in the order LoadFromStream reads them;
    // keep names and order alike in both methods.
    TProgramChannelCalcInput::SaveToStream(writer, owner);
    writer->WriteDouble(FPremeltMinTemp, "PremeltMinTemp");
    writer->WriteDouble(FPremeltMaxTemp, "PremeltMaxTemp");
    writer->WriteDouble(FPostmeltMinTemp, "PostmeltMinTemp");
    writer->WriteDouble(FPostmeltMaxTemp, "PostmeltMaxTemp");
}

// ---- TScanNormalizeResults

void TScanNormalizeResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleResults::LoadFromStream(reader, owner, version);
    FPremeltMinTemp = reader->ReadDouble("PremeltMinTemp", FPremeltMinTemp);
    FPremeltMaxTemp = reader->ReadDouble("PremeltMaxTemp", FPremeltMaxTemp);
    FPostmeltMinTemp = reader->ReadDouble("PostmeltMinTemp", FPostmeltMinTemp);
    FPostmeltMaxTemp = reader->ReadDouble("PostmeltMaxTemp", FPostmeltMaxTemp);
    tcStream::ReadMatrix("NormalizedMeltCurves", FCurves, reader);
    tcStream::ReadArray("NormalizedMeltTemps", FTemps, reader);
}

void TScanNormalizeResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // Keep the sequence in step with LoadFromStream: base part, four limits, curve matrix, then
    // the temperature axis shared by its rows.
    TSampleResults::SaveToStream(writer, owner);
    writer->WriteDouble(FPremeltMinTemp, "PremeltMinTemp");
    writer->WriteDouble(FPremeltMaxTemp, "PremeltMaxTemp");
    writer->WriteDouble(FPostmeltMinTemp, "PostmeltMinTemp");
    writer->WriteDouble(FPostmeltMaxTemp, "PostmeltMaxTemp");
    tcStream::WriteMatrix("NormalizedMeltCurves", FCurves, tcStream::RawExponent, writer);
    tcStream::WriteArray("NormalizedMeltTemps", FTemps, writer);
}

// ---- data and outputs

bool TScanNormalizeData::SameAs(IBaseOutputData* other) {
    // Any object offering the interface can be compared, whatever its class; null or another kind
    // of data gives false. Flags, position and error text must match exactly, the three arrays
    // within Tolerance.
    Intf<IScanNormalizeData> o = other ? Rtl::Supports<IScanNormalizeData>(other) : nullptr;
    return o && o->GetError() == GetError() && o->GetHasData() == GetHasData() && o->GetPosition() == GetPosition() &&
           IsAlmostEqual(o->GetNormalizedMeltCurve(), FCurve, Tolerance) &&
           IsAlmostEqual(o->GetNormalizedMeltTemps(), FTemps, Tolerance) &&
           IsAlmostEqual(o->GetNormalizedDCurve(), FDCurve, Tolerance);
}

Intf<IScanNormalizeData> TScanNormalizeOutput::GetNormalizedData(std::int32_t index) {
    return Rtl::As<IScanNormalizeData>(GetItems(index));
}

bool TScanNormalizeOutput::SameAs(ICalcOutput* other) {
    Intf<IScanNormalizeOutput> o = other ? Rtl::Supports<IScanNormalizeOutput>(other) : nullptr;
    // The limits are compared exactly here, unlike in the input. The count test must stay ahead of
    // the loop, which uses one index for both outputs.
    if (!o || o->GetPremeltMinTemp() != GetPremeltMinTemp() || o->GetPremeltMaxTemp() != GetPremeltMaxTemp() ||
        o->GetPostmeltMinTemp() != GetPostmeltMinTemp() || o->GetPostmeltMaxTemp() != GetPostmeltMaxTemp() ||
        o->GetCount() != GetCount())
        return false;
    // Items are compared pairwise by index, so the same items in another order make the outputs
    // differ.
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (!GetNormalizedData(i)->SameAs(Intf<IBaseOutputData>(o->GetNormalizedData(i)).get())) return false;
    return true;
}

void TScanNormalizeOutput::AddData(const TScanVector& curve, const TScanVector& temps, const TScanVector& dcurve,
                                   std::int32_t position, bool hasData, const std::string& error) {
    Add(static_cast<TBaseOutputData*>(Rtl::New<TScanNormalizeData>(curve, temps, dcurve, position, hasData, error)));
}

Intf<IScanAutoNormalizeData> TScanAutoNormalizeOutput::GetNormalizedData(std::int32_t index) {
    return Rtl::As<IScanAutoNormalizeData>(GetItems(index));
}

void TScanAutoNormalizeOutput::AddData(MeltModel::TMeltDetectorCall call, const TScanVector& curve,
                                       const TScanVector& temps, const TScanVector& dcurve, std::int32_t position,
                                       bool hasData, const std::string& error) {
    Add(static_cast<TBaseOutputData*>(
        Rtl::New<TScanAutoNormalizeData>(call, curve, temps, dcurve, position, hasData, error)));
}

// ---- the calculators

Intf<ICalcInput> TScanBaseNormalizeCalculator::CreateInput() { return InputOf(Rtl::New<TScanNormalizeInput>()); }

void TScanBaseNormalizeCalculator::BeforeCalculate(ICalcInput* input) {
    TProgramCalculator::BeforeCalculate(input);
    Intf<IScanNormalizeInput> n = input ? Rtl::Supports<IScanNormalizeInput>(input) : nullptr;
    // The next line uses n without a test, so InvalidInput has to leave by throwing.
    if (!n) InvalidInput("IScanNormalizeInput");
    Calls = n->GetCalls();
    PremeltMinTemp = n->GetPremeltMinTemp();
    PremeltMaxTemp = n->GetPremeltMaxTemp();
    PostmeltMinTemp = n->GetPostmeltMinTemp();
    PostmeltMaxTemp = n->GetPostmeltMaxTemp();
    const std::vector<std::int32_t>& positions = n->GetPositions();
    const std::size_t count = positions.size();
    // Row i of each array belongs to positions[i]. Sizing them up front also drops the previous
    // contents and leaves an empty row and a noise of 0.0 for a position that has no match.
    Flors.assign(count, {});
    SmoothFlors.assign(count, {});
    SmoothDFlors.assign(count, {});
    MeltNoise.assign(count, 0.0);
    // Both outputs are used without a null test, so this relies on the conditions that
    // ReadyToCalculate checks.
    Intf<AnalysisModel::ISmoothOutput> smooth = n->GetSmoothOutput();
    Intf<AnalysisModel::ISortMeltDataOutput> sorted = n->GetSortOutput();
    SmoothTemps = smooth->GetMeltingTemps();
    // An empty sorting output gives an empty axis, which the library answers with its dimension error.
    Temps = sorted->Count() > 0 ? FromTc(sorted->GetData(0)->GetTemperatures()) : TScanVector();
    // Each matrix read once: the outputs hand out copies.
    const TScanMatrix curves = smooth->GetMeltingCurves(), derivatives = smooth->GetDiffMeltingCurves();
    const TScanVector noise = smooth->GetMeltNoise();
    // The outputs list their items in their own order, so rows are found by position instead of
    // index. With smoothing positions 5, 2, 9 and requested positions 9, 5, row 0 takes index 2
    // and row 1 takes index 0.
    std::vector<std::int32_t> smoothPositions, sortPositions;
    for (std::int32_t j = 0; j < smooth->Count(); ++j) smoothPositions.push_back(smooth->GetData(j)->GetPosition());
    for (std::int32_t j = 0; j < sorted->Count(); ++j) sortPositions.push_back(sorted->GetData(j)->GetPosition());
    const auto smoothAt = FirstIndexes(smoothPositions), sortAt = FirstIndexes(sortPositions);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t p = positions[i];
        if (const auto at = smoothAt.find(p); at != smoothAt.end()) {
            const auto j = static_cast<std::size_t>(at->second);
            // Each array is checked separately, because one with fewer rows than the output has
            // items would otherwise be read past its end; the row then stays empty.
            if (j < curves.size()) SmoothFlors[i] = curves[j];
            if (j < derivatives.size()) SmoothDFlors[i] = derivatives[j];
            if (j < noise.size()) MeltNoise[i] = noise[j];
        }
        if (const auto at = sortAt.find(p); at != sortAt.end())
            Flors[i] = FromTc(sorted->GetData(at->second)->GetMeltingCurve());
        // The position is recorded even when neither output has it, which keeps this list in step
        // with the rows built above.
        FSamplesWithData.push_back(p);
    }
}

void TScanBaseNormalizeCalculator::DoCalculate(Intf<ICalcResults>& results) {
    Intf<IScanNormalizeAlgorithm> a = NewAlgorithm<IScanNormalizeAlgorithm>("ScanNormalizeAlgorithm");
    a->SetCall(Calls);
    a->SetSmoothFlors(ToTc(SmoothFlors));
    a->SetSmoothTemps(ToTc(SmoothTemps));
    a->SetDFlors(ToTc(SmoothDFlors));
    a->SetMeltNoise(ToTc(MeltNoise));
    a->SetPremeltMinTemp(PremeltMinTemp);
    a->SetPremeltMaxTemp(PremeltMaxTemp);
    a->SetPostmeltMinTemp(PostmeltMinTemp);
    a->SetPostmeltMaxTemp(PostmeltMaxTemp);
    a->SetTemps(ToTc(Temps));
    a->SetFlors(ToTc(Flors));
    a->SetMaxSamples(MaxPossibleSamples());
    // All inputs have to be set before this call, and the getters below are read after it. If
    // CalcWarning returns, the results are still filled with whatever the algorithm holds.
    if (!a->Calculate()) CalcWarning(a->GetErrorMessage(), 7069, a->GetUserMessage());
    auto* made = Rtl::New<TScanNormalizeResults>();
    // The reference is taken before filling, so the object already has a holder if one of the
    // following calls throws.
    results = ResultsOf(made);
    // The limits are read back from the algorithm, so the results carry the ones it reports even
    // where they differ from those passed in.
    made->SetPremeltMinTemp(a->GetPremeltMinTemp());
    made->SetPremeltMaxTemp(a->GetPremeltMaxTemp());
    made->SetPostmeltMinTemp(a->GetPostmeltMinTemp());
    made->SetPostmeltMaxTemp(a->GetPostmeltMaxTemp());
    made->SetNormalizedMeltTemps(FromTc(a->GetNormalizedTemps()));
    made->SetNormalizedMeltCurves(FromTc(a->GetNormalizedFlors()));
    made->SetNormalizedDCurves(FromTc(a->GetNormalizedDFlors()));
    made->SetCalls(a->GetCall());
    made->SetPositions(FSamplesWithData);
}

// Shared by both CreateOutput methods: the limits go through the common base interface, while the
// items go through the callable, since the two outputs' AddData methods take different arguments.
template <class Add>
void TScanBaseNormalizeCalculator::FillOutput(ICalcResults* results, IScanBaseNormalizeOutput* output, Add add) {
    Intf<IScanNormalizeResults> n = results ? Rtl::Supports<IScanNormalizeResults>(results) : nullptr;
    if (!n) InvalidResults("IScanNormalizeResults");
    output->SetPremeltMinTemp(n->GetPremeltMinTemp());
    output->SetPremeltMaxTemp(n->GetPremeltMaxTemp());
    output->SetPostmeltMinTemp(n->GetPostmeltMinTemp());
    output->SetPostmeltMaxTemp(n->GetPostmeltMaxTemp());
    const TErrorTexts errors(results);
    // Maps a position to its row in the results. With stored positions 3, 7 and samples 7, 4,
    // position 7 takes row 1 and position 4 is not found.
    const auto stored = FirstIndexes(errors.Positions());
    const TScanMatrix curves = n->GetNormalizedMeltCurves(), dcurves = n->GetNormalizedDCurves();
    const TScanVector temps = n->GetNormalizedMeltTemps();
    const MeltModel::TMeltDetectorCallArray calls = n->GetCalls();
    for (std::int32_t p : FSamplesWithData) {
        const auto at = stored.find(p);
        // A position without a stored row still gets an item, marked as having no data, so the
        // loop adds exactly one item per entry of FSamplesWithData.
        if (at == stored.end()) {
            add(MeltModel::mdcNegative, TScanVector(), TScanVector(), TScanVector(), p, false, std::string());
            continue;
        }
        const auto k = static_cast<std::size_t>(at->second);
        // A call list shorter than the rows falls back to negative instead of being read past its
        // end. The same temperature axis goes to every item with data.
        add(k < calls.size() ? calls[k] : MeltModel::mdcNegative, MeltModel::RowOf(curves, k), temps,
            MeltModel::RowOf(dcurves, k), p, true, errors.For(p));
    }
}

Intf<ICalcOutput> TScanNormalizeCalculator::CreateOutput(ICalcResults* results) {
    auto* output = Rtl::New<TScanNormalizeOutput>();
    // The reference is held before FillOutput runs, since that may throw on unsuitable results.
    Intf<ICalcOutput> result = OutputOf(output);
    // The lambda receives the call but leaves it unnamed, because this output's items have no
    // place for it. Capturing by reference is enough, as FillOutput uses the lambda only while it
    // runs.
    FillOutput(results, static_cast<IScanNormalizeOutput*>(output),
               [&](MeltModel::TMeltDetectorCall, const TScanVector& c, const TScanVector& t, const TScanVector& d,
                   std::int32_t p, bool has, const std::string& e) { output->AddData(c, t, d, p, has, e); });
    return result;
}

Intf<ICalcOutput> TScanAutoNormalizeCalculator::CreateOutput(ICalcResults* results) {
    auto* output = Rtl::New<TScanAutoNormalizeOutput>();
    Intf<ICalcOutput> result = OutputOf(output);
    // Same path as above, except that the detector call is passed on into each item.
    FillOutput(results, static_cast<IScanAutoNormalizeOutput*>(output),
               [&](MeltModel::TMeltDetectorCall call, const TScanVector& c, const TScanVector& t, const TScanVector& d,
                   std::int32_t p, bool has, const std::string& e) { output->AddData(call, c, t, d, p, has, e); });
    return result;
}

// ---- registration while the package is loaded

namespace {
// These constants are not referred to elsewhere here; constructing them is what registers the
// classes, so they must stay although they look idle.
const Rtl::TClassRegistrar RegisterNormalize(TScanNormalizeCalculator::StaticClass());
const Rtl::TClassAliasRegistrar NormalizeAlias(TScanNormalizeCalculator::StaticClass(), "ScanNormalizeCalculator");
const Rtl::TClassRegistrar RegisterAutoNormalize(TScanAutoNormalizeCalculator::StaticClass());
const Rtl::TClassAliasRegistrar AutoNormalizeAlias(TScanAutoNormalizeCalculator::StaticClass(),
                                                   "ScanAutoNormalizeCalculator");
const Rtl::TClassRegistrar RegisterInput(TScanNormalizeInput::StaticClass());
const Rtl::TClassRegistrar RegisterResults(TScanNormalizeResults::StaticClass());
// The table holds the addresses of the StaticClass functions and does not call them while it is
// being built.
const BaseModel::TModelClassIdsRegistrar NormalizeClassIds({
    {"ScanNormalizeInput", "Scanning Normalization Calculator Input", "Other", &TScanNormalizeInput::StaticClass()},
    {"ScanNormalizeResults", "Scanning Normalization Calculator Results", "Other",
     &TScanNormalizeResults::StaticClass()},
});
} // namespace

} // namespace ScanModel
