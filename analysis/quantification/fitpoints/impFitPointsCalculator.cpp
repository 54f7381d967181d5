/*
 * Turns the fluorescence curves of the input samples into a call, a crossing point and fit points
 * per sample. BeforeCalculate copies the settings out of the input and builds one curve per
 * sample, DoCalculate feeds these to a Ttn3_Quantification and stores what it returns, and
 * CreateOutput turns the stored results into one item per subset position. The three steps share
 * the calculator's fields and must run in that order. Their common key is the row number of a
 * sample in the input: data set, concentrations, flags, calls and crossing points are all indexed
 * by it, and FSamplesWithData translates a position into that row.
 */
#include "analysis/quantification/fitpoints/impFitPointsCalculator.h"

#include "analysis/quantification/fitpoints/uTN3QuantAnalysis.h"
#include "platform/rtl/Classes.h"

#include <algorithm>

namespace FitPointsModel {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// Linear search that gives the first match when a position occurs twice, and -1 when it is absent,
// so callers must test the sign before using the result as an index.
std::int32_t IndexIn(const TPositions& list, std::int32_t position) {
    const auto it = std::find(list.begin(), list.end(), position);
    return it == list.end() ? -1 : static_cast<std::int32_t>(it - list.begin());
}

} // namespace

// ---- input

Intf<IFitPointsInputData> TFitPointsInput::GetInputData(std::int32_t index) {
    // The range is tested while the index is still signed; a negative one cast to size_t would
    // turn into a huge value.
    if (index < 0 || index >= GetInputCount()) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return FInputs[static_cast<std::size_t>(index)];
}

// Like the other setters and AddSample, this calls CalcAlreadyError before it stores anything, so
// an exception raised there leaves the input as it was.
void TFitPointsInput::SetAutoFitThreshold(bool value) {
    CalcAlreadyError("AutoFitThreshold");
    FAutoFitThreshold = value;
}
void TFitPointsInput::SetBackgroundOffsetStart(std::int32_t value) {
    CalcAlreadyError("BackgroundOffsetStart");
    FBackgroundOffsetStart = value;
}
void TFitPointsInput::SetBackgroundOffsetStop(std::int32_t value) {
    CalcAlreadyError("BackgroundOffsetStop");
    FBackgroundOffsetStop = value;
}
void TFitPointsInput::SetCycleCount(std::int32_t value) {
    CalcAlreadyError("CycleCount");
    FCycleCount = value;
}
void TFitPointsInput::SetFirstCycle(std::int32_t value) {
    CalcAlreadyError("FirstCycle");
    FFirstCycle = value;
}
void TFitPointsInput::SetLastCycle(std::int32_t value) {
    CalcAlreadyError("LastCycle");
    FLastCycle = value;
}
void TFitPointsInput::SetMinimizeError(bool value) {
    CalcAlreadyError("MinimizeError");
    FMinimizeError = value;
}
void TFitPointsInput::SetNoiseband(double value) {
    CalcAlreadyError("Noiseband");
    FNoiseband = value;
}
void TFitPointsInput::SetNumFitPoints(std::int32_t value) {
    CalcAlreadyError("NumFitPoints");
    const std::string name(ClassName());
    // Both limits are inclusive: 2 and 10 are stored, 1 raises 7094 and 11 raises 7095. The field
    // keeps its former value when either is thrown.
    if (value < 2)
        throw ECalcException(NelkoFmt, "%d is not a valid value for %s.NumFitPoints. It should be no less than %d.",
                             {static_cast<std::int64_t>(value), name, static_cast<std::int64_t>(2)}, 7094,
                             NelkoES_Warning);
    if (value > 10)
        throw ECalcException(NelkoFmt, "%d is not a valid value for %s.NumFitPoints. It should be no more than %d.",
                             {static_cast<std::int64_t>(value), name, static_cast<std::int64_t>(10)}, 7095,
                             NelkoES_Warning);
    FNumFitPoints = value;
}
void TFitPointsInput::SetStdCurve(QuantModel::IStdCurve* value) {
    CalcAlreadyError("StdCurve");
    FStdCurve = value;
}
void TFitPointsInput::SetThreshold(double value) {
    CalcAlreadyError("Threshold");
    FThreshold = value;
}
void TFitPointsInput::AddSample(IFitPointsInputData* sample) {
    CalcAlreadyError("AddSample");
    FInputs.emplace_back(sample);
}

// Reports the first unmet condition of the chain, not a list of them. The inherited check comes
// first, and the chain is skipped when that one fails, so its message survives up to the cycle
// test at the end.
bool TFitPointsInput::ReadyToCalculate(std::string& message) {
    bool ready = TChannelCalcInput::ReadyToCalculate(message);
    if (ready) {
        // The offsets must differ as well as be in order: start 5 with stop 5 is refused. The
        // negated comparisons on noise band and threshold turn away NaN along with zero and
        // negative values, and a positive threshold is required even when the automatic one is
        // asked for.
        if (FBackgroundOffsetStart >= FBackgroundOffsetStop)
            message = "BackgroundOffsetStop <= BackgroundOffsetStart";
        else if (FInputs.empty())
            message = "No Input Samples";
        else if (!(FNoiseband > 0))
            message = "No Noiseband";
        else if (!(FThreshold > 0))
            message = "No Threshold";
        else if (FNumFitPoints < 2 || FNumFitPoints > 10)
            message = "Invalid number of fit points";
        // Readiness is read off the text, so the message has to be empty when the chain starts;
        // text left in it would count as a failure.
        ready = message.empty();
    }
    // Tested even after an earlier failure, whose message it then replaces. With 40 cycles a last
    // cycle of 40 passes and 45 does not.
    if (FLastCycle > FCycleCount) {
        message = "CycleCount must be >= LastCycle";
        ready = false;
    }
    return ready;
}

// ---- output

Intf<IFitPointsData> TFitPointsOutput::GetFitPointsData(std::int32_t index) {
    // The inherited list stores its items as base output data, so the item has to be converted
    // back to the interface that carries the fit points.
    return Rtl::As<IFitPointsData>(GetItems(index));
}

void TFitPointsOutput::AddData(TPCRDetectorCall call, double cp, const TtcFloatMatrix& fitPoints,
                               std::int32_t position, bool hasData, const std::string& error) {
    auto* data = Rtl::New<TFitPointsData>(call, cp, fitPoints, position, hasData, error);
    // Add receives the item as TBaseOutputData, the base it shares with the other kinds of output
    // item.
    Add(static_cast<TBaseOutputData*>(data));
}

// ---- calculator

Intf<ICalcInput> TFitPointsCalculator::CreateInput() {
    // The cast names the route through TCalcInput, since the class inherits from an implementation
    // base and an interface side by side.
    return Intf<ICalcInput>(static_cast<ICalcInput*>(static_cast<TCalcInput*>(Rtl::New<TFitPointsInput>())));
}

// Prepares the fields DoCalculate works on. The inherited call must come first, because the
// fluorescence, cycle and position lists read below are inherited members that are not filled
// here.
void TFitPointsCalculator::BeforeCalculate(ICalcInput* input) {
    TBaseCyclingCalculator::BeforeCalculate(input);
    if (FFluors.Empty()) throw ECalcException("No fluoresence data, unable to calculate.", 7258, NelkoES_Warning);
    // Only the first curve is measured, and the Empty test above makes index 0 valid. Ten readings
    // are refused, eleven are enough.
    if (FFluors[0].Length() < 11)
        throw ECalcException(NelkoFmt, "Acquisition data does not contain at least %d cycles.",
                             {static_cast<std::int64_t>(11)}, 7257, NelkoES_Warning);
    Intf<IFitPointsInput> in = Rtl::Supports<IFitPointsInput>(input);
    if (!in) InvalidInput("ICalcInput");
    // The settings are copied into fields because DoCalculate and CreateOutput are not given the
    // input.
    FFirstCycle = in->GetFirstCycle();
    FLastCycle = in->GetLastCycle();
    FNoiseband = in->GetNoiseband();
    FThreshold = in->GetThreshold();
    FNumFitPoints = in->GetNumFitPoints();
    FBackgroundOffsetStart = in->GetBackgroundOffsetStart();
    FBackgroundOffsetStop = in->GetBackgroundOffsetStop();
    FMinimizeError = in->GetMinimizeError();
    FCycleCount = in->GetCycleCount();
    FAutoFitThreshold = in->GetAutoFitThreshold();
    const std::int32_t count = in->GetInputCount();
    FDataSet = CotcDataSet::CreateInstance();
    // Sized up front with neutral values, so a sample skipped by the continue below still has its
    // row and the indices of later samples do not shift.
    FConcentrations.assign(static_cast<std::size_t>(count), 0.0);
    FIsStandard.assign(static_cast<std::size_t>(count), false);
    FHasData.assign(static_cast<std::size_t>(count), false);
    TPositions positions;
    for (std::int32_t r = 0; r < count; ++r) {
        Intf<IFitPointsInputData> sample = in->GetInputData(r);
        FConcentrations[static_cast<std::size_t>(r)] = sample->GetStandard();
        FIsStandard[static_cast<std::size_t>(r)] = sample->GetIsStandard();
        positions.push_back(sample->GetPosition());
        Intf<ItcVecFloatPair> pair;
        // Add hands the new, still empty curve back through pair; the points appended below go
        // straight into the data set.
        FDataSet->Add(pair);
        // A sample without data keeps an empty pair: a negative call with Cp 0.
        const std::int32_t k = IndexIn(FSamplesWithData, sample->GetPosition());
        // Here FSamplesWithData still holds the inherited list, whose index selects the curve in
        // FFluors. With a list of {3, 7} and input samples at 7, 5 and 3, row 0 takes curve 1, row
        // 1 has none and row 2 takes curve 0.
        if (k < 0 || k >= FFluors.Length()) continue;
        FHasData[static_cast<std::size_t>(r)] = true;
        const TtcDoubleArray &fluor = FFluors[k], &cycles = FCycles[k];
        // The cycle limits count from 1 while the stored cycle values count from 0, hence the -1
        // on both. First cycle 2 and last cycle 40 keep the stored values 1 to 39, both ends
        // included.
        for (std::int32_t c = 0; c < cycles.Length(); ++c)
            if (cycles[c] >= FFirstCycle - 1 && cycles[c] <= FLastCycle - 1) pair->Append(cycles[c], fluor[c]);
        // The adjustment is negated because it is to be taken off the curve: 0.5 shifts the
        // fluorescence by -0.5.
        pair->TranslateY(-sample->GetBaselineAdjustment());
    }
    // Cleared first, so a curve from an earlier run cannot linger when this input has no external
    // one. Points are added as (concentration, crossing point).
    FExternalCurve = nullptr;
    Intf<QuantModel::IStdCurve> curve = in->GetStdCurve();
    if (curve && curve->GetIsExternal()) {
        FExternalCurve = CotcVecFloatPair::CreateInstance();
        for (std::int32_t i = 0; i < curve->GetSampleCount(); ++i) {
            Intf<QuantModel::IStdCurveSample> point = curve->GetStdCurveSample(i);
            FExternalCurve->Append(point->GetConcentration(), point->GetCp());
        }
    }
    // From here on the list holds the positions of all input samples in input order, so that an
    // index found in it is a result row. It may only be replaced after the loop, which needs the
    // inherited list to find the curves; in the example above it becomes {7, 5, 3}.
    FSamplesWithData = positions;
}

void TFitPointsCalculator::DoCalculate(Intf<ICalcResults>& results) {
    auto* made = Rtl::New<TFitPointsResults>();
    // The results object is handed to its owner before anything can throw; made is only a borrowed
    // pointer for filling it in.
    results = Intf<ICalcResults>(static_cast<ICalcResults*>(static_cast<TSampleResults*>(made)));
    Intf<Ttn3_Quantification> q(Rtl::New<Ttn3_Quantification>());
    const auto count = static_cast<std::size_t>(FDataSet->GetSize());
    // A sample without data takes no part, so that its empty pair does not stop everyone's crossing points.
    q->SetActiveSamples(FHasData);
    q->AutoThreshold = FAutoFitThreshold;
    q->SetMethod(amFirstN);
    // The baseline shift was already applied to the curves in BeforeCalculate, so no background
    // method is requested here.
    q->SetBackground(bgNone);
    q->SetNumFitPoints(FNumFitPoints);
    q->SetNumSamples(static_cast<std::int32_t>(count));
    // The quantification is given plain pointers here and for the external curve; the calculator's
    // own fields hold the objects during Calc.
    q->SetDSIn(FDataSet.get());
    q->SetSampleConcentration(FConcentrations);
    q->SetSampleIsStandard(FIsStandard);
    q->SetNoiseBandYPosition(FNoiseband);
    q->SetThreshold(FThreshold);
    q->SetExternalData(FExternalCurve.get());
    // This takes the full cycle count, not FLastCycle; the curves themselves were already cut to
    // the analysed range.
    q->LastCycle = FCycleCount;
    try {
        q->Calc();
    } catch (const ENoThreshold& e) {
        throw EThresholdCalcException(e.Message(), 7184, e.Position);
    }
    Intf<ItcDataSet> kept = q->GetFPDSPostNoiseBand();
    const TtcDoubleArray cps = q->GetCrossingPoint();
    TPCRCallArray calls(count, pdcNegative);
    std::vector<double> values(count, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        const auto s = static_cast<std::ptrdiff_t>(i);
        // A crossing-point array shorter than the sample list reads as 0 for the remaining rows,
        // which the test below turns into a negative call.
        const double c = s < cps.Length() ? cps[s] : 0;
        values[i] = c;
        std::int32_t points = 0;
        if (static_cast<std::int32_t>(i) < kept->GetSize()) {
            Intf<ItcVecFloatPair> pair;
            kept->GetItem(static_cast<std::int32_t>(i), pair);
            points = pair->GetSize();
        }
        // Positive needs a crossing point from 1 to the last analysed cycle and enough points
        // left. With 3 fit points and last cycle 40, a value of 25.3 with 3 points is positive,
        // with 2 points negative, and 40.2 is negative in either case. The crossing point stays in
        // values even when the call is negative.
        if (c >= 1 && c <= FLastCycle && points >= FNumFitPoints) calls[i] = pdcPositive;
    }
    made->SetFitPoints(kept.get());
    made->SetCps(values);
    made->SetCalls(calls);
    made->SetPositions(FSamplesWithData);
    made->SetErrorInfo({}, {});
    // Read back from the quantification rather than from FThreshold, since an automatic threshold
    // is only known after Calc.
    made->SetThreshold(q->GetThreshold());
}

Intf<ICalcOutput> TFitPointsCalculator::CreateOutput(ICalcResults* results) {
    // Null results and results of another kind both end in InvalidResults.
    Intf<IFitPointsResults> r = results ? Rtl::Supports<IFitPointsResults>(results) : nullptr;
    if (!r) InvalidResults("IFitPointsResults");
    auto* output = Rtl::New<TFitPointsOutput>();
    // This reference owns the output while the plain pointer fills it, so an exception in the loop
    // does not leak it.
    Intf<ICalcOutput> made(static_cast<ICalcOutput*>(static_cast<TCalcOutput*>(output)));
    output->SetThreshold(r->GetThreshold());
    const TPCRCallArray calls = r->GetCalls();
    const std::vector<double> cps = r->GetCps();
    Intf<ItcDataSet> kept = r->GetFitPoints();
    for (std::int32_t p : SubsetPositions()) {
        // Relies on the list BeforeCalculate left behind, in which the index of a position is its
        // row in the results.
        const std::int32_t k = IndexIn(FSamplesWithData, p);
        const auto at = static_cast<std::size_t>(k);
        // The sign test has to precede the use of at, because -1 cast to size_t is a huge number.
        // A row missing from one of the arrays sends the position to the empty item below.
        if (k >= 0 && at < calls.size() && at < cps.size() && kept && k < kept->GetSize()) {
            Intf<ItcVecFloatPair> pair;
            kept->GetItem(k, pair);
            // The leading points are taken, at most as many as were asked for: 5 kept with 3
            // wanted gives 3 rows, 2 kept gives 2.
            const std::int32_t n = std::min(FNumFitPoints, pair->GetSize());
            TtcFloatMatrix points;
            points.SetLength(n);
            for (std::int32_t i = 0; i < n; ++i) {
                Intf<ItcFloatPair> point;
                pair->GetItem(i, point);
                points[i] = TtcDoubleArray{point->GetX(), point->GetY()};
            }
            output->AddData(calls[at], cps[at], points, p, true, "");
            continue;
        }
        // A position without a result row still gets an item, so the output has one item per
        // subset position, in the same order.
        output->AddData(pdcNegative, 0, {}, p, false, "");
    }
    return made;
}

namespace {
// These constants exist for their constructors, which run at static initialization and register
// the classes. The calculator's alias is the same text RegistrationName returns, so the two must
// change together.
const Rtl::TClassRegistrar RegisterInput(TFitPointsInput::StaticClass());
const Rtl::TClassRegistrar RegisterResults(TFitPointsResults::StaticClass());
const Rtl::TClassRegistrar RegisterData(TFitPointsData::StaticClass());
const Rtl::TClassRegistrar RegisterOutput(TFitPointsOutput::StaticClass());
const Rtl::TClassAliasRegistrar CalculatorAlias(TFitPointsCalculator::StaticClass(), "FitPointsCalculator");
} // namespace

} // namespace FitPointsModel
