/*
 * Turns measured curves into crossing points and a standard line. Ttn3_Quantification::Calc passes
 * the data set through background correction, noise-band trimming, crossing-point finding and the
 * results step, each output serving as the next input. The first-N-points step and the results
 * step also work in a loop: to find an automatic threshold, the former writes trial crossing
 * points into the latter and reads back the fit error. Sample count, flags and concentrations must
 * be set before Calc, because the standard line is built from them.
 */
#include "analysis/quantification/fitpoints/uTN3QuantAnalysis.h"

#include "analysis/quantification/fitpoints/uTN3QuantDerivative.h"
#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "model/samples/intCalculator.h"

#include <algorithm>
#include <cmath>

namespace FitPointsModel {

using namespace BaseRuntime;
using AnalysisModel::EBaseAnalysis;
using Rtl::Intf;

namespace {

constexpr double LogOfNothing = -30; // log10 of a reading of 0 or below

// Keeps the line fit finite: log10 of 0 is minus infinity and that of a negative reading is not a
// number, so both become -30.
double Log10OrFloor(double y) { return y > 0 ? std::log10(y) : LogOfNothing; }

template <class T>
Intf<T> Make() {
    return Intf<T>(Rtl::New<T>());
}

[[noreturn]] void NotSupported(const Rtl::TObject& step, std::int32_t ordinal, std::int32_t errorNo) {
    throw EBaseAnalysis(NelkoFmt, "%s.Calc: Method not supported (Ord=%d).",
                        {std::string(step.ClassName()), static_cast<std::int64_t>(ordinal)}, errorNo,
                        NelkoES_Warning);
}

std::vector<double> Values(const Intf<ItcVecFloat>& v) {
    TtcDoubleArray a;
    v->GetData(a);
    return std::vector<double>(a.begin(), a.end());
}

} // namespace

// Solves the normal equations from running sums; y must be at least as long as x. The points
// (1,1), (2,3), (3,5) give det = 3*14 - 6*6 = 6, b = (3*22 - 6*9)/6 = 2 and a = (14*9 - 22*6)/6 =
// -1.
bool FitPointsLine(std::span<const double> x, std::span<const double> y, double& a, double& b) {
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
        syy += y[i] * y[i];
    }
    const double det = n * sxx - sx * sx;
    // The two factors grow with the spread of x and of y, so equal x values and entirely flat y
    // values are both refused. The negated comparison also refuses NaN. On false, a and b stay
    // untouched.
    if (det == 0 || !(det * (n * syy - sy * sy) > 0)) return false;
    a = (sxx * sy - sxy * sx) / det;
    b = (n * sxy - sx * sy) / det;
    return true;
}

// ---- background

void Ttn3_QuantBaseLine::Calc() {
    // Here the output is the very same object as the input, so a later step must not change its
    // input in place.
    if (Background == bgNone || FDSIn->IsEmpty()) {
        FDSOut = FDSIn;
        return;
    }
    FDSOut = CotcDataSet::CreateInstance();
    for (std::int32_t s = 0; s < FDSIn->GetSize(); ++s) {
        TtcDoubleArray x, y;
        CurveOf(FDSIn.get(), s, x, y);
        double base = 0;
        // The base is the mean of the second to sixth points; shorter curves keep 0. Readings 9,
        // 10, 11, 12, 13, 14, 50 give 60/5 = 12, so the arithmetic mode turns 50 into 38.
        if (y.Length() >= 7) {
            for (std::size_t i = 1; i <= 5; ++i)
                base += y[i];
            base /= 5;
        }
        switch (Background) {
        case bgArithmetic:
            for (double& v : y)
                v -= base;
            break;
        case bgProportional:
            // With a base of 12 a reading of 18 becomes 0.5. For a negative base the sign is
            // turned, so a rise stays positive: base -10 and reading -5 also give 0.5. A zero base
            // leaves the curve as it is.
            if (base != 0)
                for (double& v : y)
                    v = (v / base - 1) * (base > 0 ? 1 : -1);
            break;
        case bgNormalized: {
            double top = -MaxDouble;
            for (double& v : y) {
                v -= base;
                top = std::max(top, v);
            }
            // The factor maps top to ScaleValue; a top of 0 or an empty curve must not reach the
            // division.
            const double scale = top != 0 && !y.Empty() ? ScaleValue / top : ScaleValue;
            for (double& v : y)
                v *= scale;
            break;
        }
        case bgNone: break;
        }
        FDSOut->AppendArray(x, y);
    }
}

Ttn3_QuantReshapeData::Ttn3_QuantReshapeData() : BaseLine(Make<Ttn3_QuantBaseLine>()) {}

void Ttn3_QuantReshapeData::Calc() {
    BaseLine->SetDSIn(FDSIn.get());
    BaseLine->Calc();
    FDSOut = BaseLine->GetDSOut();
}

void Ttn3_QuantReshapeData::Clear() {
    Ttn3_TNAnalysis::Clear();
    // The baseline step has no Clear of its own, so only its data sets are emptied; Background and
    // ScaleValue survive.
    BaseLine->Clear();
}

// ---- noise band

void Ttn3_QuantHorizontalNoiseBand::Calc() {
    if (FDSIn->IsEmpty()) {
        FDSOut = FDSIn;
        return;
    }
    FDSOut = CotcDataSet::CreateInstance();
    for (std::int32_t s = 0; s < FDSIn->GetSize(); ++s) {
        TtcDoubleArray x, y;
        CurveOf(FDSIn.get(), s, x, y);
        std::int32_t start = -1;
        // Walks back from the end to find where the last unbroken run at or above the band begins.
        // With a band of 10 and readings 12, 3, 11, 8, 15, 40, 9, the trailing 9 is passed over,
        // 40 and 15 move start to index 4, and 8 ends the search. The points 15, 40, 9 are kept
        // and the early spikes dropped.
        for (std::int32_t i = y.High(); i >= 0; --i) {
            if (y[i] >= NoiseBand)
                start = i;
            else if (start >= 0)
                break;
        }
        // A curve that never reaches the band still yields an empty pair, so that curve numbers go
        // on matching sample numbers.
        Intf<ItcVecFloatPair> kept = CotcVecFloatPair::CreateInstance();
        if (start >= 0) {
            const auto from = static_cast<std::size_t>(start);
            kept->AppendArray(x.Span().subspan(from), y.Span().subspan(from));
            kept->Compact();
        }
        FDSOut->Append(kept.get());
    }
}

void Ttn3_QuantHorizontalNoiseBand::Clear() {
    Ttn3_TNAnalysis::Clear();
    NoiseBand = 0;
}

Ttn3_QuantRemoveNoise::Ttn3_QuantRemoveNoise() : Horizontal(Make<Ttn3_QuantHorizontalNoiseBand>()) {}

void Ttn3_QuantRemoveNoise::Calc() {
    switch (NoiseMode) {
    case nbNone: FDSOut = FDSIn; break;
    case nbHorizontal:
        Horizontal->SetDSIn(FDSIn.get());
        Horizontal->Calc();
        FDSOut = Horizontal->GetDSOut();
        break;
    default: NotSupported(*this, NoiseMode, 7248);
    }
}

void Ttn3_QuantRemoveNoise::Clear() {
    Ttn3_TNAnalysis::Clear();
    NoiseMode = nbNone;
    Horizontal->Clear();
}

// ---- first N points

void Ttn3_QuantFirstNPoints::Initialise() {
    IsLog = true;
    NumFitPoints = 0;
    SetNumSamples(0);
    Threshold = 0;
    Valid = false;
    Prepared = false;
}

// Prepared means that the fitted lines belong to the current input and number of points, so
// changing either drops it. The threshold may change freely, since the lines do not depend on it.
void Ttn3_QuantFirstNPoints::SetDSIn(ItcDataSet* value) {
    Ttn3_qcpAnalysis::SetDSIn(value);
    Prepared = false;
}

void Ttn3_QuantFirstNPoints::SetNumFitPoints(std::int32_t n) {
    NumFitPoints = n;
    Prepared = false;
}

void Ttn3_QuantFirstNPoints::SetNumSamples(std::int32_t n) {
    NumSamples = n;
    // Fresh arrays are assigned before sizing, so no line of an earlier input is carried over.
    Intercepts = TtcDoubleArray();
    Intercepts.SetLength(n);
    Slopes = TtcDoubleArray();
    Slopes.SetLength(n);
    Prepared = false;
    Valid = false;
}

// Fits one line per sample and marks the sample complete. A sample with too few points or no
// usable line is skipped without failing the others; false comes back only when the results step
// is missing or fewer than two points are asked for.
bool Ttn3_QuantFirstNPoints::Prepare() {
    Prepared = false;
    SetNumSamples(FDSIn->GetSize());
    InitCrossingPoints(CrossingPoints, NumSamples);
    if (!Results || NumFitPoints < 2) return false;
    const auto n = static_cast<std::size_t>(NumFitPoints);
    std::vector<double> x(n), y(n);
    for (std::int32_t s = 0; s < NumSamples; ++s) {
        TtcDoubleArray xs, ys;
        CurveOf(FDSIn.get(), s, xs, ys);
        if (xs.Length() < NumFitPoints) continue;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = xs[static_cast<std::ptrdiff_t>(i)];
            y[i] = Log10OrFloor(ys[static_cast<std::ptrdiff_t>(i)]);
        }
        double a = 0, b = 0;
        // Only a rising line can reach the threshold from below, and a slope above 0 also makes
        // the division in Calc possible.
        if (FitPointsLine(x, y, a, b) && b > 0) {
            CrossingPoints[s].Status = {cpsComplete};
            Slopes[s] = b;
            Intercepts[s] = a;
        }
    }
    Prepared = true;
    return true;
}

void Ttn3_QuantFirstNPoints::Calc() {
    Valid = false;
    if (!Prepared && !Prepare()) return;
    // Solves a + b x = t for x. A threshold of 10 gives t = 1, and with a = -8 and b = 0.3 the
    // crossing point is 9/0.3 = 30. Samples without a line get 0.
    const double t = std::max(LogOfNothing, Threshold > 0 ? std::log10(Threshold) : LogOfNothing);
    for (std::int32_t s = 0; s < NumSamples; ++s)
        CrossingPoints[s].Value = CrossingPoints[s].Status.Has(cpsComplete) ? (t - Intercepts[s]) / Slopes[s] : 0;
    Valid = true;
}

// Searches in two passes: ten coarse steps over the whole range, then a hundred fine ones around
// the best coarse value.
bool Ttn3_QuantFirstNPoints::FindMinError() {
    if (!Prepared && !Prepare()) return false;
    // The points of an external curve do not move with the threshold, so its fit error could not
    // rank the trials.
    if (Results->ExternalCurve)
        throw ENoThreshold("Cannot Call FindMinError with an external curve.", 7246, -1);
    double lo = -MaxDouble;
    double hi = 3 * FDSIn->MaxY();
    for (std::int32_t i = 0; i < NumSamples; ++i) {
        if (static_cast<std::size_t>(i) >= IsStandard.size() || !IsStandard[static_cast<std::size_t>(i)]) continue;
        const double a = Intercepts[i], b = Slopes[i];
        if ((b == 0 && a == 0) || b < 0)
            throw ENoThreshold(NelkoFmt, "Standard in position %d has no possible threshold.",
                               {static_cast<std::int64_t>(i)}, 7247, i);
        // Narrows the range until every standard crosses between cycle 1 and LastCycle. With a =
        // -2, b = 0.1 and LastCycle = 45 the threshold must lie between 10^-1.9 = 0.013 and 10^2.5
        // = 316.
        lo = std::max(lo, std::pow(10.0, a + b * 1));
        hi = std::min(hi, std::pow(10.0, a + b * LastCycle));
    }
    double width = 0;
    if (!FindMinErrorPrim(10, lo, hi, width)) return false;
    const double found = Threshold;
    // Looks one coarse step to either side, within the old limits. For a range of 1 to 101 and a
    // best value of 41, the second pass covers 31 to 51 in steps of 0.2.
    hi = std::min(found + width, hi);
    lo = std::max(found - width, lo);
    return FindMinErrorPrim(100, lo, hi, width);
}

bool Ttn3_QuantFirstNPoints::FindMinErrorPrim(std::int32_t steps, double lo, double hi, double& width) {
    if (!Prepared && !Prepare()) return false;
    // Trial thresholds must stay above 0 to have a logarithm.
    lo = std::max(lo, 1e-7);
    width = (hi - lo) / steps;
    if (lo >= hi) return false;
    double best = MaxDouble, bestT = lo;
    // The grid points are lo + k w and hi itself, so that rounding loses none of the steps + 1 points.
    for (std::int32_t k = 0; k <= steps; ++k) {
        const double t = k == steps ? hi : lo + k * width;
        Threshold = t;
        Calc();
        Results->CrossingPoints = CrossingPoints;
        Results->CalcStdLine();
        Valid = Results->StdLineValid && Prepared;
        // The strict comparison keeps the lowest threshold when several give the same error.
        if (Valid && Results->FitError < best) {
            best = Results->FitError;
            bestT = t;
        }
    }
    if (!Valid || best == MaxDouble) return false;
    // The loop leaves the state of its last trial behind, so the best threshold is run once more
    // to bring the crossing points and the results step in line with it.
    Threshold = bestT;
    Calc();
    Results->CrossingPoints = CrossingPoints;
    Results->CalcStdLine();
    Valid = Results->StdLineValid;
    return true;
}

// ---- crossing-point dispatch

Ttn3_QuantFindCrossingPoints::Ttn3_QuantFindCrossingPoints()
    : ThresholdStep(Make<Ttn3_QuantThreshold>()), FirstN(Make<Ttn3_QuantFirstNPoints>()),
      FitRegion(Make<Ttn3_QuantFitRegion>()), SecondDerivative(Make<Ttn3_QuantSecondDerivative>()),
      FirstDerivative(Make<Ttn3_QuantFirstDerivative>()) {}

// Defined here because the header only declares Ttn3_QuantSecondDerivative, whose full type comes
// from uTN3QuantDerivative.h.
Ttn3_QuantFindCrossingPoints::~Ttn3_QuantFindCrossingPoints() = default;

void Ttn3_QuantFindCrossingPoints::Calc() {
    Ttn3_qcpAnalysis* step = nullptr;
    switch (Method) {
    case amThreshold: step = ThresholdStep.get(); break;
    case amFirstN:
    case amFirstNAuto: step = FirstN.get(); break;
    case amRegion: step = FitRegion.get(); break;
    case am2ndDerivative: step = SecondDerivative.get(); break;
    case am1stDerivative: step = FirstDerivative.get(); break;
    default: NotSupported(*this, Method, 7245);
    }
    // Handing over the input makes the first-N step fit its lines anew on each run, even when the
    // set is the same object.
    step->SetDSIn(FDSIn.get());
    step->Calc();
    CrossingPoints = step->CrossingPoints;
}

void Ttn3_QuantFindCrossingPoints::Clear() {
    Ttn3_qcpAnalysis::Clear();
    Method = amFirstN;
    ThresholdStep->Clear();
    FirstN->Clear();
    FitRegion->Clear();
    SecondDerivative->Clear();
    FirstDerivative->Clear();
}

// ---- standard line

void Ttn3_QuantMakeResults::CalcStdLine() {
    // The results are reset first, so every early return below leaves an invalid line with an
    // error of 0, which the threshold search skips.
    ClearDSOut();
    FitError = 0;
    StdLineValid = false;
    if (NumSamples <= 0 || CrossingPoints.Length() < NumSamples) return;
    KnownConcentrations.clear();
    KnownCrossingPoints.clear();
    if (ExternalCurve) {
        Intf<ItcVecFloat> xv, yv;
        ExternalCurve->GetX(xv);
        ExternalCurve->GetY(yv);
        KnownConcentrations = Values(xv);
        KnownCrossingPoints = Values(yv);
    } else {
        for (std::int32_t s = 0; s < NumSamples; ++s) {
            const auto i = static_cast<std::size_t>(s);
            const bool active = i < ActiveSamples.size() && ActiveSamples[i];
            const bool standard = i < SampleIsStandard.size() && SampleIsStandard[i];
            if (!active || !standard) continue;
            const double conc = i < SampleConcentration.size() ? SampleConcentration[i] : 0;
            // One active standard without a complete crossing point or a positive concentration
            // voids the whole line, not just its own point: the emptied lists fail the size check
            // below. A missing concentration counts as 0.
            if (!CrossingPoints[s].Status.Has(cpsComplete) || !(conc > 0)) {
                KnownConcentrations.clear();
                KnownCrossingPoints.clear();
                break;
            }
            KnownConcentrations.push_back(conc);
            KnownCrossingPoints.push_back(CrossingPoints[s].Value);
        }
    }
    if (KnownCrossingPoints.size() < 3) return;
    for (double cp : KnownCrossingPoints)
        if (!(cp > 0)) return;
    // The fit error that ranks thresholds is the standard-curve library's, so the line is that library's too.
    Intf<BaseModel::ICalculator> calculator = BaseModel::CreateCalculator("NoStdCurveCalc");
    Intf<QuantModel::INoStdCurveInput> input = Rtl::As<QuantModel::INoStdCurveInput>(calculator->CreateInput());
    input->SetKnownConcentrations(KnownConcentrations);
    input->SetKnownCrossingPoints(KnownCrossingPoints);
    input->SetCpsToCalc(KnownCrossingPoints);
    if (ExternalCurve) input->DefineAnchorStandards(KnownCrossingPoints, KnownConcentrations);
    input->SetMethod(QuantModel::scmLinear);
    Intf<QuantModel::IStdCurveConcOutput> output =
        Rtl::As<QuantModel::IStdCurveConcOutput>(calculator->Calculate(input.get()));
    FitError = output->GetFitError();
    // Set last, so that an exception from the calculator leaves the line invalid.
    StdLineValid = true;
}

// ---- the pipeline

Ttn3_Quantification::Ttn3_Quantification()
    : FReshapeData(Make<Ttn3_QuantReshapeData>()), FRemoveNoise(Make<Ttn3_QuantRemoveNoise>()),
      FFindCrossingPoints(Make<Ttn3_QuantFindCrossingPoints>()), FMakeResults(Make<Ttn3_QuantMakeResults>()) {
    // These are plain pointers to a step this object holds. FirstN needs it to rate trial
    // thresholds, and its Prepare fails without it.
    FFindCrossingPoints->Results = FMakeResults.get();
    FFindCrossingPoints->FirstN->Results = FMakeResults.get();
}

void Ttn3_Quantification::Clear() {
    Ttn3_TNAnalysis::Clear();
    FReshapeData->Clear();
    FRemoveNoise->Clear();
    FFindCrossingPoints->Clear();
    FMakeResults->Clear();
}

void Ttn3_Quantification::SetMethod(Ttn3_QVMethod m) {
    FFindCrossingPoints->Method = m;
    const bool horizontal = m == amThreshold || m == amFirstN || m == amPolygon || m == amFirstNAuto;
    FRemoveNoise->NoiseMode = horizontal ? nbHorizontal : nbNone;
    // Choosing another method later does not switch this off again; the caller has to reset
    // AutoThreshold.
    if (m == amFirstNAuto) AutoThreshold = true;
}

void Ttn3_Quantification::SetBackground(Ttn3_QVBackground b) {
    Ttn3_QuantBaseLine& line = *FReshapeData->BaseLine;
    if (line.Background == b) return;
    line.Background = b;
    // Reruns the baseline alone, on the input it already holds; noise band and crossing points
    // follow at the next Calc.
    line.Calc();
}

void Ttn3_Quantification::SetNoiseBandYPosition(double x) {
    FRemoveNoise->Horizontal->NoiseBand = x;
    FRemoveNoise->Calc();
}

void Ttn3_Quantification::SetRegion(double y1, double y2) {
    FFindCrossingPoints->FitRegion->SetYPosition(1, y1);
    FFindCrossingPoints->FitRegion->SetYPosition(2, y2);
}

// Each active curve needs at least 10 points. Inactive samples, and those beyond the end of the
// flags, are not checked, so a set without active samples passes.
bool Ttn3_Quantification::HasSufficientData() {
    const std::vector<bool>& active = FMakeResults->ActiveSamples;
    for (std::int32_t s = 0; s < FDSIn->GetSize(); ++s) {
        if (static_cast<std::size_t>(s) >= active.size() || !active[static_cast<std::size_t>(s)]) continue;
        Intf<ItcVecFloatPair> pair;
        FDSIn->GetItem(s, pair);
        if (pair->GetSize() < 10) return false;
    }
    return true;
}

void Ttn3_Quantification::Calc() {
    // Returns without an error and leaves the results of the previous run in place.
    if (!HasSufficientData()) return;
    FReshapeData->SetDSIn(FDSIn.get());
    FReshapeData->Calc();
    FRemoveNoise->SetDSIn(FReshapeData->GetDSOut().get());
    FRemoveNoise->Calc();
    FFindCrossingPoints->SetDSIn(FRemoveNoise->GetDSOut().get());
    FFindCrossingPoints->Calc();
    // The dispatch above has already given FirstN its input. The search then replaces the
    // threshold, so the crossing points copied by the dispatch are out of date and must be fetched
    // again.
    if (AutoThreshold) {
        Ttn3_QuantFirstNPoints& firstN = *FFindCrossingPoints->FirstN;
        firstN.IsStandard = FMakeResults->SampleIsStandard;
        firstN.LastCycle = LastCycle;
        if (!firstN.FindMinError()) throw ENoThreshold("Unable to auto-calculate threshold.", 7242, -1);
        FFindCrossingPoints->CrossingPoints = firstN.CrossingPoints;
    }
    FMakeResults->CrossingPoints = FFindCrossingPoints->CrossingPoints;
    FMakeResults->Calc();
    FMakeResults->CalcStdLine();
    // CalcStdLine puts a new empty set here, so callers read the results through the getters.
    FDSOut = FMakeResults->GetDSOut();
}

std::vector<bool> Ttn3_Quantification::StatusArray(bool (*test)(const Ttn3_cpStatuses&)) {
    const Ttn3_CrossingPoints& cps = FMakeResults->CrossingPoints;
    const std::int32_t n = FMakeResults->NumSamples;
    std::vector<bool> result(static_cast<std::size_t>(std::max(n, 0)), false);
    // Before the first run there may be fewer records than samples; the answer is then false for
    // every sample instead of an access past the end.
    if (cps.Length() < n) return result;
    for (std::int32_t s = 0; s < n; ++s)
        result[static_cast<std::size_t>(s)] = test(cps[s].Status);
    return result;
}

TtcDoubleArray Ttn3_Quantification::GetCrossingPoint() {
    const Ttn3_CrossingPoints& cps = FMakeResults->CrossingPoints;
    const std::int32_t n = FMakeResults->NumSamples;
    TtcDoubleArray result;
    result.SetLength(std::max(n, 0));
    if (cps.Length() < n) return result;
    for (std::int32_t s = 0; s < n; ++s)
        if (cps[s].Status.Has(cpsIncomplete) || cps[s].Status.Has(cpsComplete)) result[s] = cps[s].Value;
    return result;
}

std::vector<bool> Ttn3_Quantification::GetIsCPHigh() {
    return StatusArray([](const Ttn3_cpStatuses& s) { return s.Has(cpsIncomplete); });
}
std::vector<bool> Ttn3_Quantification::GetIsCPLow() {
    return StatusArray([](const Ttn3_cpStatuses& s) { return s.Has(cpsComplete) && s.Has(cpsPunt); });
}
// Uses the same condition as GetCrossingPoint, so a false entry here goes with a value that was
// not filled in there.
std::vector<bool> Ttn3_Quantification::GetIsCPValid() {
    return StatusArray([](const Ttn3_cpStatuses& s) { return s.Has(cpsIncomplete) || s.Has(cpsComplete); });
}

} // namespace FitPointsModel
