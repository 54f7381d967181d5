/*
 * Turns a standard curve, or plain arrays of standards, into concentrations for a set of Cps. An
 * input collects the request and checks it in ReadyToCalculate; BeforeCalculate copies what is
 * needed into the calculator's working vectors, DoCalculate produces a results object, and
 * CreateOutput turns that into the caller's output. The steps depend on this order, because each
 * reads members the earlier one has filled. Internal and external curves go through the fitting
 * algorithm, while an efficiency curve is solved here as a straight line of Cp against log
 * concentration.
 */
#include "analysis/quantification/quant/impStdCurveCalc.h"

#include "analysis/quantification/quant/intStdCurveAlgorithm.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/uZDutils.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace QuantModel {

namespace {
// The cast names the way through TCalcInput, so it stays unambiguous even where T reaches
// ICalcInput along another base as well.
template <class T>
Intf<ICalcInput> NewInput() {
    return Intf<ICalcInput>(static_cast<ICalcInput*>(static_cast<TCalcInput*>(Rtl::New<T>())));
}
// Callers wrap a new output before filling it, so the counted reference releases the object if
// filling it raises.
template <class T>
Intf<ICalcOutput> OutputOf(T* output) {
    return Intf<ICalcOutput>(static_cast<ICalcOutput*>(static_cast<TCalcOutput*>(output)));
}
} // namespace

// ---- inputs

void TBaseStdCurveInput::SetStdCurve(IStdCurve* value) {
    // The check comes before the store, so when it raises, the earlier curve is kept.
    CalcAlreadyError("StdCurve");
    FStdCurve = value;
}

// Each check only has to write a text: an empty message at the end means ready. The checks form
// one chain, so the first failing one decides what the caller reads.
bool TBaseStdCurveInput::ReadyToCalculate(std::string& message) {
    if (!TCalcInput::ReadyToCalculate(message)) return false;
    // The null test has to lead the chain, since the later conditions all call the curve.
    if (!FStdCurve) {
        message = "No Standard Curve.";
    } else if (!FStdCurve->GetIsValid()) {
        message = "Standard Curve is not valid.";
    } else if (FStdCurve->GetIsExternal() && FStdCurve->GetAnchorConcentration().empty() &&
               FStdCurve->GetExtStdReqAnchor()) {
        message = "No anchor concentrations.";
    } else if (FStdCurve->GetIsExternal() &&
               FStdCurve->GetAnchorConcentration().size() != FStdCurve->GetAnchorCps().size()) {
        // Two concentrations against three Cps are refused, while two empty vectors pass when the
        // curve needs no anchor. Only external curves are compared; for an efficiency curve,
        // CalculateEfficiencyCurve copes with a shorter list of concentrations.
        message = "Must have the same number of anchor concentrations as anchor CPs.";
    }
    return message.empty();
}

void TStdCurveSampleInput::SetSampleList(IEMList* value) {
    CalcAlreadyError("SampleList");
    FSampleList = value;
}

// The curve is checked first, then the list. BeforeCalculate of the sample calculator uses the
// list without a null test and relies on this check.
bool TStdCurveSampleInput::ReadyToCalculate(std::string& message) {
    if (!TBaseStdCurveInput::ReadyToCalculate(message)) return false;
    if (!FSampleList)
        message = "No sample list";
    else if (FSampleList->GetCount() == 0)
        message = "No Samples";
    return message.empty();
}

// Any number is accepted; for a count below 1 the calculator produces no points.
void TStdCurveCountInput::SetCpCount(std::int32_t value) {
    CalcAlreadyError("CpCount");
    FCpCount = value;
}

void TStdCurveCpInput::SetCps(const std::vector<double>& value) {
    CalcAlreadyError("Cp");
    FCps = value;
}

void TNoStdCurveInput::SetCpsToCalc(const std::vector<double>& value) {
    CalcAlreadyError("CpsToCalc");
    FCpsToCalc = value;
}

void TNoStdCurveInput::SetKnownConcentrations(const std::vector<double>& value) {
    CalcAlreadyError("KnownConcentrations");
    FKnownConcentrations = value;
}

void TNoStdCurveInput::SetKnownCrossingPoints(const std::vector<double>& value) {
    CalcAlreadyError("KnownCrossingPoints");
    FKnownCrossingPoints = value;
}

void TNoStdCurveInput::SetMethod(TStdCurveMethod value) {
    CalcAlreadyError("Method");
    FMethod = value;
}

// Sets both anchor vectors of this input together, which keeps their lengths equal. Anchors are
// optional: without this call both vectors stay empty and the fit gets none. Three Cps with two
// concentrations raise 7093.
void TNoStdCurveInput::DefineAnchorStandards(const std::vector<double>& crossingPoints,
                                             const std::vector<double>& concentrations) {
    const std::string name(ClassName());
    if (crossingPoints.empty())
        throw ECalcException(NelkoFmt, "%s.DefineAnchorStandards requires a crossing point", {name}, 7091,
                             NelkoES_Warning);
    if (concentrations.empty())
        throw ECalcException(NelkoFmt, "%s.DefineAnchorStandards requires a concentration", {name}, 7092,
                             NelkoES_Warning);
    if (crossingPoints.size() != concentrations.size())
        throw ECalcException(NelkoFmt,
                             "%s.DefineAnchorStandards: (aCrossingPoints, aConcentrations) data points do not match "
                             "up. \r\nLength(aCrossingPoints)=%d; Length(aConcentrations)=%d",
                             {name, static_cast<std::int64_t>(crossingPoints.size()),
                              static_cast<std::int64_t>(concentrations.size())},
                             7093, NelkoES_Warning);
    // All checks lie above, so a refused call leaves the earlier pair of vectors untouched.
    FAnchorCps = crossingPoints;
    FAnchorConc = concentrations;
}

// ---- outputs

Intf<IStdCurveData> TStdCurveSampleOutput::GetData(std::int32_t index) {
    // Gives null both for a missing item and for an item that is not standard-curve data.
    Intf<IBaseOutputData> item = GetItems(index);
    return item ? Rtl::Supports<IStdCurveData>(item) : nullptr;
}

void TStdCurveSampleOutput::AddData(double concentration, TConcentrationState state, std::int32_t position,
                                    bool hasData, const std::string& error) {
    auto* data = Rtl::New<TStdCurveData>(concentration, state, position, hasData, error);
    Add(static_cast<IBaseOutputData*>(static_cast<TBaseOutputData*>(data)));
}

// ---- calculators

double TBaseStdCurveCalculator::Median(std::vector<double> values) {
    // This test must come first: with no values, n / 2 - 1 would wrap around to a huge index.
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    // Sorts the by-value copy, so the caller's order is kept. The values must hold no NaN, which
    // breaks the ordering std::sort relies on; CalculateEfficiencyCurve filters before it calls.
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // {24, 20, 22} gives 22, and {20, 21, 23, 24} gives (21 + 23) / 2 = 22.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void TBaseStdCurveCalculator::DoCalculate(Intf<ICalcResults>& results) {
    Intf<IStdCurveAlgorithm> algorithm = Rtl::As<IStdCurveAlgorithm>(CreateAlgorithm("StdCurveAlgorithm"));
    // Works on a copy because FAnchorCp is still needed afterwards: CreateOutput of the sample
    // calculator tests whether it is empty.
    std::vector<double> anchorCps = FAnchorCp;
    // The linear fit is anchored at one point: the median of the anchors' Cps.
    if (FMethod == scmLinear && !anchorCps.empty()) anchorCps = {Median(anchorCps)};
    algorithm->SetAnchorCrossingPoints(anchorCps);
    algorithm->SetAnchorConcentrations(FAnchorConc);
    algorithm->SetMethod(FMethod);
    algorithm->SetCrossingPointsToCalculate(FCpsToCalc);
    algorithm->SetKnownConcentrations(FKnownConcs);
    algorithm->SetKnownCrossingPoints(FKnownCps);
    // Raised before a results object exists, so a failed fit leaves the caller's results as they
    // were.
    if (!algorithm->Calculate()) throw ECalcException(algorithm->GetErrorMessage(), 7090, NelkoES_Warning);
    auto* r = Rtl::New<TStdCurveResults>();
    // The counted reference takes over the object; r remains usable below because results keeps it
    // alive.
    results = Intf<ICalcResults>(static_cast<ICalcResults*>(static_cast<TCalcResults*>(r)));
    r->Concentrations = algorithm->GetCalculatedConcentrations();
    const std::vector<double> efficiencies = algorithm->GetEfficiencies();
    // The algorithm returns a list of efficiencies, of which the first is kept, or 0 when the list
    // is empty.
    r->Efficiency = efficiencies.empty() ? 0 : efficiencies.front();
    r->FitError = algorithm->GetFitError();
    r->Extrapolated = algorithm->GetExtrapolated();
    r->LinkConc = algorithm->GetLinkConc();
    r->Slope = algorithm->GetSlope();
    r->YIntercept = algorithm->GetYIntercept();
}

// The version reported is that of the fitting library, for efficiency curves too, although they
// are solved without it.
std::string TStdCurveCalculator::GetDataVersion() { return CreateAlgorithm("StdCurveAlgorithm")->GetVersion(); }

TStdCurveResults& TStdCurveCalculator::ResultsOf(ICalcResults* results) {
    Intf<IStdCurveResults> r = results ? Rtl::Supports<IStdCurveResults>(Intf<ICalcResults>(results)) : nullptr;
    // InvalidResults has to raise, because the next line dereferences r.
    if (!r) InvalidResults("IStdCurveResults");
    // The cast down is valid as long as TStdCurveResults is the only class implementing
    // IStdCurveResults.
    return *static_cast<TStdCurveResults*>(r.get());
}

// Copies the curve into the working vectors. They are members and outlive a request, so each is
// cleared or replaced here; a leftover from the previous curve would otherwise enter the next
// calculation.
void TStdCurveCalculator::BeforeCalculate(ICalcInput* input) {
    TBaseStdCurveCalculator::BeforeCalculate(input);
    Intf<IStdCurveInput> in = input ? Rtl::Supports<IStdCurveInput>(Intf<ICalcInput>(input)) : nullptr;
    if (!in) InvalidInput("IStdCurveInput");
    Intf<IStdCurve> curve = in->GetStdCurve();
    FCurveType = curve->GetCurveType();
    FKnownCps.clear();
    FKnownConcs.clear();
    FSamplesWithData.clear();
    // An efficiency curve has no fit, so the known vectors stay empty and FMethod keeps its old
    // value, which that path does not read.
    if (FCurveType == ctEfficiency) {
        FCurveEff = curve->GetEfficiency();
    } else {
        FMethod = curve->GetMethod();
        for (std::int32_t i = 0; i < curve->GetSampleCount(); ++i) {
            Intf<IStdCurveSample> s = curve->GetStdCurveSample(i);
            // Both vectors grow in the same pass, so index i is one standard in each. The
            // standard's call is not consulted.
            FKnownCps.push_back(s->GetCp());
            FKnownConcs.push_back(s->GetConcentration());
        }
    }
    // Anchors matter to external and efficiency curves; an internal curve is fitted on its own
    // standards alone.
    if (FCurveType != ctInternal) {
        FAnchorCp = curve->GetAnchorCps();
        FAnchorConc = curve->GetAnchorConcentration();
    } else {
        FAnchorCp.clear();
        FAnchorConc.clear();
    }
}

// Solves Cp = slope * log10(concentration) + b for each Cp. The slope follows from the given
// efficiency, and b comes from the anchors or, without any, from the samples themselves.
void TStdCurveCalculator::CalculateEfficiencyCurve(TStdCurveResults& r) {
    // An efficiency of 2 gives about -3.32 Cp per tenfold concentration, and 10 gives -1. An
    // efficiency of 1 has the logarithm 0 and no finite slope.
    const double slope = -1 / std::log10(FCurveEff);
    // Drops the NaN entries, which Median cannot sort.
    auto known = [](const std::vector<double>& cps) {
        std::vector<double> out;
        for (double cp : cps)
            if (!std::isnan(cp)) out.push_back(cp);
        return out;
    };
    double b = 0;
    // Without anchors, Cps of 20, 22 and 24 at efficiency 2 give b = 22, and so the concentrations
    // 4, 1 and 0.25.
    if (FAnchorCp.empty()) {
        // The samples' own median stands at log concentration 0: the concentrations are relative.
        b = Median(known(FCpsToCalc));
    } else {
        // Anchors with the same concentration are replicates and are gathered into one group. Each
        // concentration then counts once for b, however many replicates it has.
        std::vector<double> groupConcs;
        std::vector<std::vector<double>> groupCps;
        for (std::size_t i = 0; i < FAnchorCp.size(); ++i) {
            // When there are fewer concentrations than Cps, the last one serves for the rest:
            // three Cps with the single concentration 100 all count as 100.
            const double c = i < FAnchorConc.size() ? FAnchorConc[i] : FAnchorConc.empty() ? 0 : FAnchorConc.back();
            // Looks for the first group whose concentration is nearly equal; an exact comparison
            // would split replicates that differ by rounding. If g ends at the group count, none
            // matched and a new group is opened.
            std::size_t g = 0;
            while (g < groupConcs.size() && !uZDutils::IsAlmostEqual(groupConcs[g], c, 0.001)) ++g;
            if (g == groupConcs.size()) {
                groupConcs.push_back(c);
                groupCps.emplace_back();
            }
            groupCps[g].push_back(FAnchorCp[i]);
        }
        // Each group gives its own intercept. With efficiency 10 (slope -1), Cps 24, 25 and 26 at
        // concentration 100 give 25 + 2 = 27; a second group giving 27.2 makes b = 27.1.
        std::vector<double> intercepts;
        for (std::size_t g = 0; g < groupConcs.size(); ++g)
            intercepts.push_back(Median(known(groupCps[g])) - slope * std::log10(groupConcs[g]));
        b = Median(intercepts);
    }
    r.Concentrations.clear();
    // A Cp of 0 or NaN yields concentration 0 and keeps its place, so the results stay aligned
    // with FCpsToCalc. With slope -1 and b = 27, a Cp of 25 gives 10^2 = 100.
    for (double cp : FCpsToCalc)
        r.Concentrations.push_back(cp == 0 || std::isnan(cp) ? 0 : std::pow(10.0, (cp - b) / slope));
    r.Extrapolated.assign(FCpsToCalc.size(), false);
    // The given efficiency is passed on as the result. Nothing is fitted, so the error is 0, and
    // the slope, intercept and link concentration of the results keep their initial 0.
    r.Efficiency = FCurveEff;
    r.FitError = 0;
}

void TStdCurveCalculator::DoCalculate(Intf<ICalcResults>& results) {
    if (FCurveType == ctEfficiency) {
        auto* r = Rtl::New<TStdCurveResults>();
        results = Intf<ICalcResults>(static_cast<ICalcResults*>(static_cast<TCalcResults*>(r)));
        CalculateEfficiencyCurve(*r);
    } else {
        TBaseStdCurveCalculator::DoCalculate(results);
    }
    // Both paths meet here. The positions are in the order of the Cps for the sample calculator
    // and empty for the others.
    ResultsOf(results.get()).SetPositions(FSamplesWithData);
}

Intf<ICalcInput> TSampleStdCurveCalculator::CreateInput() { return NewInput<TStdCurveSampleInput>(); }

void TSampleStdCurveCalculator::BeforeCalculate(ICalcInput* input) {
    // The base call must come first: it clears FSamplesWithData, which the loop below fills.
    TStdCurveCalculator::BeforeCalculate(input);
    Intf<IStdCurveSampleInput> in = Rtl::Supports<IStdCurveSampleInput>(Intf<ICalcInput>(input));
    if (!in) InvalidInput("IStdCurveSampleInput");
    Intf<IEMList> list = in->GetSampleList();
    FCpsToCalc.clear();
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
        Intf<IStdCurveSampleSource> item = Rtl::As<IStdCurveSampleSource>(list->GetItems(i));
        // Every list item adds one Cp and one position, whatever its Cp is, so the same index
        // leads back to the sample.
        FCpsToCalc.push_back(item->GetCp());
        FSamplesWithData.push_back(item->GetPosition());
    }
}

Intf<ICalcOutput> TSampleStdCurveCalculator::CreateOutput(ICalcResults* results) {
    TStdCurveResults& r = ResultsOf(results);
    auto* output = Rtl::New<TStdCurveSampleOutput>();
    Intf<ICalcOutput> result = OutputOf(output);
    // An external or efficiency curve without anchors has no absolute scale, so its concentrations
    // are only relative to each other.
    const bool relative = FCurveType != ctInternal && FAnchorCp.empty();
    const TPositions positions = r.GetPositions();
    for (std::size_t p = 0; p < r.Concentrations.size(); ++p) {
        // The flags may be fewer than the concentrations; a missing flag counts as not
        // extrapolated.
        const bool extrapolated = p < r.Extrapolated.size() && r.Extrapolated[p];
        // Extrapolation outranks the rest: an extrapolated sample on an unanchored curve is
        // csUncertain, not csRelative.
        const TConcentrationState state = extrapolated ? csUncertain : relative ? csRelative : csNormal;
        // A concentration without a matching position gets -1.
        output->AddData(r.Concentrations[p], state, p < positions.size() ? positions[p] : -1, true, std::string());
    }
    // Filled by place, so the values must follow the field order of TStdCurveStats, which differs
    // from the order in TStdCurveResults.
    output->Stats = {r.Efficiency, r.FitError, r.LinkConc, r.Slope, r.YIntercept};
    return result;
}

void TConcStdCurveCalculator::FillOutput(TStdCurveConcOutput& output, ICalcResults* results) {
    TStdCurveResults& r = ResultsOf(results);
    output.Concentration = r.Concentrations;
    output.Stats = {r.Efficiency, r.FitError, r.LinkConc, r.Slope, r.YIntercept};
}

Intf<ICalcOutput> TConcStdCurveCalculator::CreateOutput(ICalcResults* results) {
    auto* output = Rtl::New<TStdCurveConcOutput>();
    Intf<ICalcOutput> result = OutputOf(output);
    FillOutput(*output, results);
    return result;
}

Intf<ICalcInput> TCpCountStdCurveCalculator::CreateInput() { return NewInput<TStdCurveCountInput>(); }

void TCpCountStdCurveCalculator::BeforeCalculate(ICalcInput* input) {
    TConcStdCurveCalculator::BeforeCalculate(input);
    Intf<IStdCurveCountInput> in = Rtl::Supports<IStdCurveCountInput>(Intf<ICalcInput>(input));
    if (!in) InvalidInput("IStdCurveCountInput");
    FCpsToCalc.clear();
    const std::int32_t n = in->GetCpCount();
    // An efficiency curve leaves FKnownCps empty, so it gets no points here, whatever the count.
    if (FKnownCps.empty() || n < 1) return;
    const auto [low, high] = std::minmax_element(FKnownCps.begin(), FKnownCps.end());
    // Fewer than two points have no step: the one point is the smallest Cp.
    const double step = n > 1 ? (*high - *low) / (n - 1) : 0;
    // Known Cps from 18 to 30 and a count of 5 give a step of 3 and the points 18, 21, 24, 27 and
    // 30. Multiplying by i instead of adding the step repeatedly keeps rounding errors from piling
    // up.
    for (std::int32_t i = 0; i < n; ++i) FCpsToCalc.push_back(*low + i * step);
}

Intf<ICalcOutput> TCpCountStdCurveCalculator::CreateOutput(ICalcResults* results) {
    auto* output = Rtl::New<TStdCurveCountOutput>();
    Intf<ICalcOutput> result = OutputOf(output);
    FillOutput(*output, results);
    // The Cps come from the calculator and not from the results, so they match the concentrations
    // only while FCpsToCalc is still that of the same request.
    output->Cps = FCpsToCalc;
    return result;
}

Intf<ICalcInput> TCpStdCurveCalculator::CreateInput() { return NewInput<TStdCurveCpInput>(); }

void TCpStdCurveCalculator::BeforeCalculate(ICalcInput* input) {
    TConcStdCurveCalculator::BeforeCalculate(input);
    Intf<IStdCurveCpInput> in = Rtl::Supports<IStdCurveCpInput>(Intf<ICalcInput>(input));
    if (!in) InvalidInput("IStdCurveCpInput");
    FCpsToCalc = in->GetCps();
}

Intf<ICalcInput> TNoStdCurveCalculator::CreateInput() { return NewInput<TNoStdCurveInput>(); }

std::string TNoStdCurveCalculator::GetDataVersion() { return CreateAlgorithm("StdCurveAlgorithm")->GetVersion(); }

void TNoStdCurveCalculator::BeforeCalculate(ICalcInput* input) {
    TBaseStdCurveCalculator::BeforeCalculate(input);
    Intf<INoStdCurveInput> in = input ? Rtl::Supports<INoStdCurveInput>(Intf<ICalcInput>(input)) : nullptr;
    if (!in) InvalidInput("INoStdCurveInput");
    // All six working members are replaced, so nothing of an earlier request remains and no
    // clearing is needed.
    FKnownConcs = in->GetKnownConcentrations();
    FKnownCps = in->GetKnownCrossingPoints();
    FAnchorCp = in->GetAnchorCps();
    FAnchorConc = in->GetAnchorConc();
    FCpsToCalc = in->GetCpsToCalc();
    FMethod = in->GetMethod();
}

Intf<ICalcOutput> TNoStdCurveCalculator::CreateOutput(ICalcResults* results) {
    Intf<IStdCurveResults> r = results ? Rtl::Supports<IStdCurveResults>(Intf<ICalcResults>(results)) : nullptr;
    if (!r) InvalidResults("IStdCurveResults");
    // Repeats the check and cast of ResultsOf, which belongs to TStdCurveCalculator and is not
    // inherited here.
    auto& values = *static_cast<TStdCurveResults*>(r.get());
    auto* output = Rtl::New<TStdCurveConcOutput>();
    Intf<ICalcOutput> result = OutputOf(output);
    output->Concentration = values.Concentrations;
    // Only these two statistics are passed on; the link concentration, slope and intercept of this
    // output stay 0.
    output->Stats.FitError = values.FitError;
    output->Stats.Efficiency = values.Efficiency;
    return result;
}

namespace {
// Lists the inputs, results, outputs and the four calculators that have a name of their own. The
// calculators that serve as their bases are left out.
const Rtl::TClassRegistrar RegisterClasses[] = {
    Rtl::TClassRegistrar(TBaseStdCurveInput::StaticClass()),   Rtl::TClassRegistrar(TStdCurveSampleInput::StaticClass()),
    Rtl::TClassRegistrar(TStdCurveCountInput::StaticClass()),  Rtl::TClassRegistrar(TStdCurveCpInput::StaticClass()),
    Rtl::TClassRegistrar(TNoStdCurveInput::StaticClass()),     Rtl::TClassRegistrar(TStdCurveResults::StaticClass()),
    Rtl::TClassRegistrar(TStdCurveData::StaticClass()),        Rtl::TClassRegistrar(TStdCurveSampleOutput::StaticClass()),
    Rtl::TClassRegistrar(TStdCurveConcOutput::StaticClass()),  Rtl::TClassRegistrar(TStdCurveCountOutput::StaticClass()),
    Rtl::TClassRegistrar(TSampleStdCurveCalculator::StaticClass()),
    Rtl::TClassRegistrar(TCpCountStdCurveCalculator::StaticClass()),
    Rtl::TClassRegistrar(TCpStdCurveCalculator::StaticClass()),
    Rtl::TClassRegistrar(TNoStdCurveCalculator::StaticClass()),
};
// Each alias equals the RegistrationName() of its class; the two have to be kept in step.
const Rtl::TClassAliasRegistrar CalculatorAliases[] = {
    Rtl::TClassAliasRegistrar(TSampleStdCurveCalculator::StaticClass(), "StdCurveCalc"),
    Rtl::TClassAliasRegistrar(TCpStdCurveCalculator::StaticClass(), "StdCurveCpCalc"),
    Rtl::TClassAliasRegistrar(TCpCountStdCurveCalculator::StaticClass(), "StdCurveCountCalc"),
    Rtl::TClassAliasRegistrar(TNoStdCurveCalculator::StaticClass(), "NoStdCurveCalc"),
};
} // namespace

} // namespace QuantModel
