/*
 * Computes a crossing point per sample curve in one of three ways: interpolation at a threshold, a
 * line fitted over a band of y values, or the peak of the second derivative. The last way runs
 * through a cache that smooths the curves, finds and subtracts a straight background and pools its
 * noise, and only then are samples judged one by one. A sample whose preparation fails is marked
 * in its record, and the later stages skip it. The cache's extreme positions are shared fields
 * that describe the sample last measured, so they must be renewed before they are read for
 * another. The two-line model gives an independent estimate against which the second-derivative
 * peak is checked.
 */
#include "analysis/quantification/fitpoints/uTN3QuantDerivative.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/numerics/tcBestFit.h"
#include "foundation/util/numerics/tcFourier.h"
#include "foundation/util/numerics/tcMath.h"
#include "foundation/util/numerics/tcUtilScalar.h"
#include "platform/core/Format.h"

#include <algorithm>
#include <cmath>

namespace FitPointsModel {

using namespace BaseRuntime;
using AnalysisModel::EBaseAnalysis;
using Rtl::Intf;

namespace {


// Both bounds are inclusive and clipped to the array, so lo = -2, hi = 3 on ten values gives
// elements 0 to 3. A range that is empty after clipping gives an empty array. Index 0 of the
// result is lo of the source, so callers must add the offset back.
TtcDoubleArray Slice(const TtcDoubleArray& a, std::int32_t lo, std::int32_t hi) {
    lo = std::max(lo, 0);
    hi = std::min(hi, a.High());
    TtcDoubleArray r;
    if (hi >= lo) r = TtcDoubleArray::FromSpan(std::span<const double>(a).subspan(static_cast<std::size_t>(lo),
                                                                                 static_cast<std::size_t>(hi - lo + 1)));
    return r;
}

struct TLine {
    bool Ok = false;
    double Slope = 0, Intercept = 0, ResidualSS = MaxDouble;
};

TLine Line(std::span<const double> x, std::span<const double> y) {
    TLine l;
    double mx = 0, my = 0;
    l.Ok = tcBestFit::LinearRegression(x, y, l.Slope, l.Intercept, mx, my, l.ResidualSS);
    return l;
}

TLine LineOver(const TtcDoubleArray& x, const TtcDoubleArray& y, std::int32_t lo, std::int32_t hi) {
    return Line(Slice(x, lo, hi), Slice(y, lo, hi));
}

// An empty range reports MaxDouble, which passes as "above the limit" in the callers' comparisons.
double SNRatio(const TtcDoubleArray& y, std::int32_t lo, std::int32_t hi) {
    const TtcDoubleArray part = Slice(y, lo, hi);
    return part.Empty() ? MaxDouble : tcMath::SampledSNRatio(part);
}

// The index returned counts from `from`, not from the start: with from = 5 and the peak at 8 it is
// 3.
std::int32_t MaxIndexFrom(const TtcDoubleArray& a, std::int32_t from) {
    return tcUtil::MaxIndex(Slice(a, from, a.High()));
}

// Overwrites the four values at each end with the fifth one from that end; with n = 20, indices 0
// to 3 take d1[4] and 16 to 19 take d1[15]. Both sources are read before any write because on
// arrays shorter than nine they lie inside the overwritten stretches. At least five values are
// required.
void ReplaceEdges(TtcDoubleArray& d1) {
    const std::int32_t n = d1.Length();
    const double head = d1[4], tail = d1[n - 5];
    for (std::int32_t i = 0; i < 4; ++i) {
        d1[i] = head;
        d1[n - 1 - i] = tail;
    }
}

} // namespace

// ---- threshold crossing and fit region

void Ttn3_QuantThreshold::Calc() {
    // A sample that never meets the threshold keeps the unknown status and value 0 set here.
    InitCrossingPoints(CrossingPoints, FDSIn->GetSize());
    for (std::int32_t s = 0; s < FDSIn->GetSize(); ++s) {
        TtcDoubleArray x, y;
        CurveOf(FDSIn.get(), s, x, y);
        for (std::int32_t j = 0; j + 1 < x.Length(); ++j) {
            const std::int32_t s1 = tcUtil::Sgn(Threshold - y[j]), s2 = tcUtil::Sgn(Threshold - y[j + 1]);
            // Skips pairs strictly on one side of the threshold, pairs lying on it at both ends,
            // and pairs with equal x, which have no slope. A pair with just one end on the
            // threshold counts as a crossing.
            if (s1 * s2 > 0 || (s1 == 0 && s2 == 0) || x[j] == x[j + 1]) continue;
            double slope = 0, intercept = 0, mx = 0, my = 0;
            tcBestFit::TwoPointRegression(x[j], x[j + 1], y[j], y[j + 1], slope, intercept, mx, my);
            // A flat pair only touches T at both ends, which the sign test has excluded.
            CrossingPoints[s].Status = {cpsComplete};
            // For T = 5 and points (10, 3) and (11, 7) the slope is 4 and the intercept -37,
            // giving 10.5. The loop goes on after a hit, so a later crossing replaces an earlier
            // one.
            CrossingPoints[s].Value = slope != 0 ? (Threshold - intercept) / slope : x[j];
        }
    }
}

void Ttn3_QuantThreshold::Clear() {
    Ttn3_qcpAnalysis::Clear();
    Threshold = 0;
    Flag = true;
}

void Ttn3_QuantFitRegion::Calc() {
    // The swap changes the fields themselves, so the bounds stay in ascending order after the
    // call.
    if (FY2 < FY1) std::swap(FY1, FY2);
    InitCrossingPoints(CrossingPoints, FDSIn->GetSize());
    for (std::int32_t s = 0; s < FDSIn->GetSize(); ++s) {
        TtcDoubleArray x, y;
        CurveOf(FDSIn.get(), s, x, y);
        const std::int32_t n = x.Length();
        std::int32_t start = -1;
        // The last point cannot be a start, as a line needs a second point after it.
        for (std::int32_t i = 0; i < n - 1 && start < 0; ++i)
            if (y[i] >= FY1) start = i;
        if (start < 0) continue;
        std::int32_t end = n - 1;
        // The region ends just before the first later point that reaches FY2, or at the curve's
        // end if none does. With FY1 = 1, FY2 = 8 and y = 0.2, 0.5, 1.2, 2.5, 5, 9 it covers
        // indices 2 to 4.
        for (std::int32_t i = start + 1; i < n; ++i)
            if (y[i] >= FY2) {
                end = i - 1;
                break;
            }
        if (end - start + 1 <= 1) continue;
        try {
            TtcDoubleArray fx = Slice(x, start, end), fy = Slice(y, start, end);
            // Values without a logarithm become -30, which keeps the fit's input finite.
            if (IsLog)
                for (double& v : fy)
                    v = v > 0 ? std::log10(v) : -30;
            double a = 0, b = 0;
            if (FitPointsLine(fx, fy, a, b)) {
                const double level = IsLog && FY1 > 0 ? std::log10(FY1) : FY1;
                // The crossing is where the fitted line a + b x meets the lower bound. In log mode
                // with FY1 = 1 the level is 0, so a = -6 and b = 0.3 give 20.
                CrossingPoints[s].Status = {cpsComplete};
                CrossingPoints[s].Value = (level - a) / b;
            }
        } catch (const Rtl::Exception&) {
            // a failing fit leaves the sample as it was
        }
    }
}

void Ttn3_QuantFitRegion::Clear() {
    Ttn3_qcpAnalysis::Clear();
    IsLog = true;
    FY1 = FY2 = 0;
}

// ---- statistics

void Ttn3_Quant2DStats::SetNumSamples(std::int32_t n) {
    // assign replaces the old contents even when the count is unchanged, so no value of an earlier
    // data set survives.
    const auto m = static_cast<std::size_t>(n);
    BgFirst.assign(m, 0);
    BgLast.assign(m, 0);
    BgIntercept.assign(m, 0);
    BgSlope.assign(m, 0);
    BgDeviation.assign(m, 0);
    X.assign(m, {});
    Y.assign(m, {});
    F.assign(m, {});
    D1.assign(m, {});
    D2.assign(m, {});
    NumPoints.assign(m, 0);
}

// SetNumSamples must have run first, since it creates the entries indexed here.
void Ttn3_Quant2DStats::SetNumPoints(std::int32_t sample, std::int32_t n) {
    const auto s = static_cast<std::size_t>(sample);
    NumPoints[s] = n;
    for (auto* a : {&X[s], &Y[s], &F[s], &D1[s], &D2[s]})
        a->SetLength(n);
}

void Ttn3_Quant2DStats::Flush() {
    SetNumSamples(0);
    PooledDeviation = 0;
}

// ---- the derivative cache

Ttn3_QuantDerivativeCache::Ttn3_QuantDerivativeCache() : Stats(Rtl::New<Ttn3_Quant2DStats>()) {}

void Ttn3_QuantDerivativeCache::FlushCache() {
    Prepared = false;
    Records.clear();
    Stats->Flush();
}

// Smoothing (when asked), then the first and second derivative of the smoothed curve.
bool Ttn3_QuantDerivativeCache::Estimate(std::int32_t s, bool smooth) {
    const auto i = static_cast<std::size_t>(s);
    TquantDerivativeRecord& rec = Records[i];
    Intf<ImathSavitzkyGolay> filter = ComathSavitzkyGolay::CreateInstance();
    filter->SetEnabled(true);
    filter->SetOrder(static_cast<std::uint16_t>(PolyOrder));
    filter->SetWindow(static_cast<std::uint16_t>(Window));
    const struct {
        std::uint16_t Order;
        TtcDoubleArray* Out;
        const char* Failure;
    } steps[] = {{0, &Stats->F[i], "Unexpected error: Data smoothing failed."},
                 {1, &Stats->D1[i], "Unexpected error: First derivative estimate failed."},
                 {2, &Stats->D2[i], "Unexpected error: Second derivative estimate failed."}};
    // The smoothing step comes first because both derivatives are taken from F, not from the raw
    // Y. Without smoothing, F is used as it stands.
    for (const auto& step : steps) {
        if (step.Order == 0 && !smooth) continue;
        filter->SetDerivative(step.Order);
        TtcDoubleArray out;
        filter->Calc(Stats->X[i], step.Order == 0 ? Stats->Y[i] : Stats->F[i], out);
        // The return value may be ignored, as Prepare does: the error in the record is what keeps
        // later stages away from the sample.
        if (!filter->GetDone()) {
            rec.Cache = cseError;
            rec.Message = step.Failure;
            return false;
        }
        *step.Out = out;
    }
    const std::int32_t n = Stats->NumPoints[i];
    // The curve must be longer than the filter window: with a window of 9, ten points pass and
    // nine are rejected, even if the filter itself succeeded.
    if (n > Window) {
        ReplaceEdges(Stats->D1[i]);
        return true;
    }
    rec.Cache = cseError;
    rec.Message = "Insufficient number of data points for quantification analysis.";
    return false;
}

// The order matters: the background search needs the smoothed curve and its second derivative, the
// subtraction needs the background, and the pooled noise is measured on corrected curves. Prepared
// is set last, so it stays false when there are no samples.
void Ttn3_QuantDerivativeCache::Prepare() {
    FlushCache();
    if (!FSamples || FSamples->IsEmpty()) return;
    const std::int32_t count = FSamples->GetSize();
    Stats->SetNumSamples(count);
    Records.assign(static_cast<std::size_t>(count), {});
    for (std::int32_t s = 0; s < count; ++s) {
        TtcDoubleArray x, y;
        CurveOf(FSamples.get(), s, x, y);
        Stats->SetNumPoints(s, x.Length());
        Stats->X[static_cast<std::size_t>(s)] = x;
        Stats->Y[static_cast<std::size_t>(s)] = y;
        Estimate(s, true);
    }
    FindBackground();
    AdjustLinearBackground();
    // Subtracting the line changed F but not the derivatives, so they are taken again. Smoothing
    // is left out because F is already smooth and has had the same line removed.
    for (std::int32_t s = 0; s < count; ++s)
        if (Records[static_cast<std::size_t>(s)].Cache == cseOK) Estimate(s, false);
    PrepareStatistics();
    Prepared = true;
}

// Renews slope and intercept after the background range has been widened. BgDeviation keeps the
// value of the earlier fit.
void Ttn3_QuantDerivativeCache::FitBackground(std::int32_t s) {
    const auto i = static_cast<std::size_t>(s);
    const TLine l = LineOver(Stats->X[i], Stats->F[i], Stats->BgFirst[i], Stats->BgLast[i]);
    Stats->BgSlope[i] = l.Slope;
    Stats->BgIntercept[i] = l.Intercept;
}

// Works per sample in two stages. The first looks for the straightest stretch from point 2 onwards
// and lengthens it while the signal stays noisy; the second, which needs the value range over all
// usable curves, widens the background of curves that are nearly straight throughout.
void Ttn3_QuantDerivativeCache::FindBackground() {
    const std::int32_t count = static_cast<std::int32_t>(Records.size());
    for (std::int32_t s = 0; s < count; ++s) {
        const auto i = static_cast<std::size_t>(s);
        if (Records[i].Cache != cseOK) continue;
        const TtcDoubleArray &x = Stats->X[i], &y = Stats->Y[i], &f = Stats->F[i], &d2 = Stats->D2[i];
        const std::int32_t n = Stats->NumPoints[i];
        std::int32_t p = 0;
        bool fallen = false;
        // Finds the peak of the second derivative. During the opening climb a tie moves p forward;
        // after the first fall only a greater value does. For 1, 2, 2, 1, 3 p goes to 1, then 2,
        // and ends at 4.
        for (std::int32_t k = 1; k < n; ++k) {
            if (!fallen) {
                if (d2[k] >= d2[k - 1])
                    p = k;
                else
                    fallen = true;
            }
            if (fallen && d2[k] > d2[p]) p = k;
        }
        // The search starts six points before the peak, so the bend itself is not in the shortest
        // candidate by default; the floor of 2 covers early peaks. With p = 20 the limit is 14 and
        // the first fit covers points 2 to 15.
        const std::int32_t limit = std::max(2, p - 6);
        const std::int32_t ws = 2;
        std::int32_t we = std::max(limit, ws + 4);
        std::int32_t m = limit;
        const TLine first = LineOver(x, f, ws, ws + m - 1);
        const double r0 = first.ResidualSS / m;
        double best = MaxDouble;
        std::int32_t bestEnd = we;
        for (std::int32_t k = we; k <= n - 1; ++k, ++m) {
            const TtcDoubleArray px = Slice(x, ws, ws + m - 1), pf = Slice(f, ws, ws + m - 1);
            const double l = 1 - std::fabs(tcBestFit::PearsonsR(px, pf));
            const double r = Line(px, pf).ResidualSS / m;
            // l is 0 for a perfectly straight stretch. Correlation alone could favour a long,
            // steep stretch with large scatter, so the mean squared residual must also stay below
            // ten times that of the first stretch. If no candidate qualifies, the starting end is
            // kept.
            if (l < best && 10 * r0 > r) {
                best = l;
                bestEnd = k;
            }
        }
        we = bestEnd;
        Stats->BgFirst[i] = ws;
        // A short background with a low ratio over points 2 to 7 shrinks to a single point, with a
        // flat line at the first raw value. Its zero deviation also keeps the curve out of the
        // widening stage below.
        if (we - ws < 5 && SNRatio(y, ws, ws + 5) < 1.25) {
            Stats->BgLast[i] = ws;
            Stats->BgIntercept[i] = y[0];
            Stats->BgSlope[i] = 0;
            Stats->BgDeviation[i] = 0;
            continue;
        }
        // A nine-point window slides right while its ratio stays above 1.25, and the background
        // end follows its start. From we = 14 two steps move the window from 14-22 to 16-24 and
        // the end to 16. It stops when the window touches the last point.
        std::int32_t a = we, e = std::min(n - 1, we + 8);
        while (SNRatio(y, a, e) > 1.25 && e < n - 1) {
            ++a;
            ++e;
        }
        if (a > we) we = a;
        Stats->BgLast[i] = we;
        const TLine l = LineOver(x, f, ws, we);
        Stats->BgSlope[i] = l.Slope;
        Stats->BgIntercept[i] = l.Intercept;
        // The root mean square residual, divided by the number of points rather than by degrees of
        // freedom.
        Stats->BgDeviation[i] = l.Ok ? std::sqrt(l.ResidualSS / (we - ws + 1)) : 0;
    }
    // Curves that are nothing but background over most of their length take it all as background.
    double lowest = MaxDouble, highest = -MaxDouble;
    // The common range lets the rise of one curve be judged against the highest and lowest values
    // of the whole set.
    for (std::int32_t s = 0; s < count; ++s)
        if (Records[static_cast<std::size_t>(s)].Cache == cseOK)
            for (double v : Stats->F[static_cast<std::size_t>(s)]) {
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
    for (std::int32_t s = 0; s < count; ++s) {
        const auto i = static_cast<std::size_t>(s);
        if (Records[i].Cache != cseOK || !(Stats->BgDeviation[i] > 0)) continue;
        const std::int32_t n = Stats->NumPoints[i];
        // Leaves out a tenth of the points at the start and at least eight at the end: for n = 45
        // the part runs from 4 to 37.
        const std::int32_t a = n / 10, b = n - std::max(n / 10, 8);
        const TtcDoubleArray part = Slice(Stats->F[i], a, b);
        const double r = tcBestFit::PearsonsR(Slice(Stats->X[i], a, b), part);
        double lo = 0, hi = 0;
        tcUtil::MinMaxVal(part, lo, hi);
        const double rise = tcUtil::SafeDiv(hi - lo, highest - lowest);
        // A nearly perfect line qualifies whatever its height; a somewhat rougher one only if it
        // rises by less than a tenth of the common range. The end is only ever moved to the right.
        if (r * r > 0.99 || (r * r > 0.95 && rise < 0.1)) {
            Stats->BgLast[i] = std::max(Stats->BgLast[i], b);
            FitBackground(s);
        }
    }
}

// Takes the same line off raw and smoothed values so that they stay comparable. It must run once
// per preparation: the coefficients are kept, and a second run would subtract them again.
void Ttn3_QuantDerivativeCache::AdjustLinearBackground() {
    for (std::size_t i = 0; i < Records.size(); ++i) {
        if (Records[i].Cache != cseOK) continue;
        for (std::int32_t k = 0; k < Stats->NumPoints[i]; ++k) {
            const double line = Stats->BgIntercept[i] + Stats->BgSlope[i] * Stats->X[i][k];
            Stats->Y[i][k] -= line;
            Stats->F[i][k] -= line;
        }
    }
}

// Puts the background points of all usable samples together and measures their scatter around one
// common line. This works because each curve has already lost its own background, so different
// base levels do not count as noise. With no points or a failed fit the deviation is 0.
void Ttn3_QuantDerivativeCache::PrepareStatistics() {
    std::vector<double> x, y;
    for (std::size_t i = 0; i < Records.size(); ++i) {
        if (Records[i].Cache != cseOK) continue;
        for (std::int32_t k = Stats->BgFirst[i]; k <= Stats->BgLast[i] && k < Stats->NumPoints[i]; ++k) {
            x.push_back(Stats->X[i][k]);
            y.push_back(Stats->Y[i][k]);
        }
    }
    const TLine l = Line(x, y);
    Stats->PooledDeviation = l.Ok && !x.empty() ? std::sqrt(l.ResidualSS / static_cast<double>(x.size())) : 0;
}

// Drops the first five values, then also the run that continues from there in one direction with
// one sign. If values 5 to 9 are 9, 6, 3, 4, 8 the run falls until index 7, so offset is 7. A
// short array keeps at least its last value, and an empty one gives offset 0.
TtcDoubleArray Ttn3_QuantDerivativeCache::TrimInitialGarbage(const TtcDoubleArray& values, std::int32_t& offset) {
    std::int32_t s = 5;
    const std::int32_t last = values.High();
    auto sameSign = [&](std::int32_t k) { return tcUtil::Sgn(values[k]) == tcUtil::Sgn(values[k + 1]); };
    if (last >= 6) {
        const bool falling = values[5] >= values[6];
        while (s < last - 1 && sameSign(s) && (falling ? values[s] >= values[s + 1] : values[s] <= values[s + 1]))
            ++s;
    }
    offset = std::min(s, std::max(last, 0));
    return Slice(values, offset, last);
}

// Fills the five shared positions for one sample. They are indices into the full curve, so the
// offsets of the trimmed arrays are added back.
void Ttn3_QuantDerivativeCache::CalculateMinMax(std::int32_t i) {
    const auto k = static_cast<std::size_t>(i);
    const TtcDoubleArray &f = Stats->F[k], &d2 = Stats->D2[k];
    const std::int32_t n = Stats->NumPoints[k];
    tcUtil::MinMaxIndex(f, MinF, MaxF);
    std::int32_t offset = 0;
    const TtcDoubleArray d1t = TrimInitialGarbage(Stats->D1[k], offset);
    MaxD1 = offset + tcUtil::MaxIndex(d1t);
    // This overwrites offset, so MaxD1 has to be worked out before it.
    const TtcDoubleArray d2t = TrimInitialGarbage(d2, offset);
    std::int32_t lo = 0, hi = 0;
    tcUtil::MinMaxIndex(d2t, lo, hi);
    MinD2 = offset + lo;
    MaxD2 = offset + hi;
    // A minimum before the peak cannot be the dip that follows it. If the fall from the peak runs
    // on into the last five points, the lowest value after the peak is taken instead; otherwise
    // the early minimum stays and the order test in CheckCompleteReaction fails.
    if (MinD2 < MaxD2) {
        std::int32_t j = MaxD2;
        while (j < n - 1 && d2[j + 1] < d2[j])
            ++j;
        if (j >= n - 5) MinD2 = MaxD2 + tcUtil::MinIndex(Slice(d2, MaxD2, n - 1));
    }
}

bool Ttn3_QuantDerivativeCache::CheckSanity(std::int32_t i, Ttn3_CrossingPoint& cp) {
    // A greatest slope below zero means the curve falls everywhere, so there is no growth to
    // measure.
    if (tcUtil::MaxVal(Stats->D1[static_cast<std::size_t>(i)]) < 0) {
        cp.Status = {cpsNegative};
        return false;
    }
    return true;
}

// Leaves the status unknown when the curve stands out from its background, and negative when it
// does not. Callers read unknown as permission to go on.
void Ttn3_QuantDerivativeCache::CheckSignificance(std::int32_t i, Ttn3_CrossingPoint& cp) {
    if (!CheckSanity(i, cp)) return;
    CalculateMinMax(i);
    const auto k = static_cast<std::size_t>(i);
    const TtcDoubleArray &x = Stats->X[k], &y = Stats->Y[k], &f = Stats->F[k];
    const std::int32_t n = Stats->NumPoints[k];
    const TLine bg = LineOver(x, y, Stats->BgFirst[k], Stats->BgLast[k]);
    std::int32_t b = MaxF;
    // A maximum in the first three points is taken as a starting artefact: the loop walks down to
    // the first dip and the highest point from there on is used. For 9, 5, 2, 4, 7 b goes to 2 and
    // then to 4.
    if (b < 3) {
        while (b < n - 1 && f[b] > f[b + 1])
            ++b;
        b += MaxIndexFrom(f, b);
    }
    // The background line is extended to the highest point, which must rise above it by more than
    // four pooled deviations. With a line value of 0.1 and a deviation of 0.05 the limit is 0.3,
    // so 0.25 is negative and 0.5 is not.
    cp.Status = bg.Slope * x[b] + bg.Intercept + 4 * Stats->PooledDeviation >= f[b] ? Ttn3_cpStatuses{cpsNegative}
                                                                                  : Ttn3_cpStatuses{cpsUnknown};
    const TLine all = Line(x, y);
    double far = 0;
    for (std::int32_t j = 0; j < n; ++j)
        far = std::max(far, std::fabs(y[j] - (all.Intercept + all.Slope * x[j])));
    // A second test that can overrule the first: if no point strays from one straight line through
    // the whole curve by 6% of that line's final value, there is no bend. A line ending at 10 with
    // a largest departure of 0.5 gives 0.05 and is negative.
    if (tcUtil::SafeDiv(far, std::fabs(all.Intercept + all.Slope * x[n - 1])) < 0.06) cp.Status = {cpsNegative};
}

bool Ttn3_QuantDerivativeCache::CheckCompleteReaction(std::int32_t i, bool strict, Ttn3_CrossingPoint& cp) {
    TquantDerivativeRecord& rec = Records[static_cast<std::size_t>(i)];
    // The verdict is stored once per preparation. A later call returns it whatever its strict
    // argument, and neither renews the shared positions nor adds to the diagnosis.
    if (rec.Reaction != rsUnknown) return rec.Reaction == rsPassed;
    CalculateMinMax(i);
    const TtcDoubleArray& x = Stats->X[static_cast<std::size_t>(i)];
    TtcDoubleArray& diag = cp.Diagnosis.D6;
    for (std::int32_t p : {MinF, MaxF, MaxD1, MinD2, MaxD2}) {
        diag.SetLength(diag.Length() + 1);
        diag[diag.High()] = x[p];
    }
    // A finished curve passes its low point, the peak of the second derivative, the steepest slope
    // and then the dip of the second derivative. The strict form leaves the steepest slope out of
    // the comparison.
    const bool ordered = strict ? MinF <= MaxD2 && MaxD2 <= MinD2 : MinF <= MaxD2 && MaxD2 <= MaxD1 && MaxD1 <= MinD2;
    const bool passed = MaxF >= MinD2 && ordered;
    rec.Reaction = passed ? rsPassed : rsFailed;
    // Stored even when the test fails, because Evaluate uses the peak without regard to the
    // verdict.
    rec.PeakPosition = MaxD2;
    return passed;
}

// The curve counts as still climbing when its highest value is the last point and both derivative
// peaks coincide within the last five points.
bool Ttn3_QuantDerivativeCache::CheckIncompleteReaction(std::int32_t i, Ttn3_CrossingPoint& cp) {
    CheckCompleteReaction(i, false, cp);
    const std::int32_t last = Stats->F[static_cast<std::size_t>(i)].High();
    return MaxF == last && MaxD1 == MaxD2 && MaxD1 >= last - 4;
}

// ---- saturation

void Ttn3_Quant2DScale::Calc(ItcDataSet* samples) {
    const std::int32_t rows = samples->GetSize();
    // The longest curve sets the width, so that all rows fit one rectangular matrix.
    std::int32_t m = 0;
    for (std::int32_t r = 0; r < rows; ++r) {
        Intf<ItcVecFloatPair> pair;
        samples->GetItem(r, pair);
        m = std::max(m, pair->GetSize());
    }
    Y = tcUtil::CreateTtcFloatMatrix(rows, m, 0);
    Saturation = TtcDoubleArray();
    Saturation.SetLength(rows);
    SignalToNoise = TtcDoubleArray();
    SignalToNoise.SetLength(rows);
    if (rows == 0 || m == 0) return;
    double top = 0;
    for (std::int32_t r = 0; r < rows; ++r) {
        Intf<ItcVecFloatPair> pair;
        samples->GetItem(r, pair);
        Intf<ItcVecFloat> yv;
        pair->GetY(yv);
        TtcDoubleArray y;
        yv->GetData(y);
        // Shorter curves are extended with their last value, and an empty curve becomes a row of
        // zeros.
        for (std::int32_t j = 0; j < m; ++j)
            Y[r][j] = y.Empty() ? 0 : y[std::min(j, y.High())];
        // Each row loses its own minimum, but all are divided by one common top, which preserves
        // the relative heights of the samples.
        const double low = tcUtil::MinVal(Y[r]);
        for (double& v : Y[r]) {
            v -= low;
            top = std::max(top, v);
        }
    }
    if (top != 0)
        for (std::int32_t r = 0; r < rows; ++r)
            for (double& v : Y[r])
                v /= top;
    // A logistic step per cycle, v' - v = k v (1 - c v), fitted by gradient steps.
    std::vector<double> c(static_cast<std::size_t>(rows), 1.0), rowTop(static_cast<std::size_t>(rows));
    for (std::int32_t r = 0; r < rows; ++r)
        rowTop[static_cast<std::size_t>(r)] = tcUtil::MaxVal(Y[r]);
    double k = 0.6, previous = MaxDouble;
    const double cells = static_cast<double>(rows) * m;
    for (std::int32_t pass = 0; pass < 20002; ++pass) {
        // gk and gc collect the downhill direction of the squared error, without its factor 2, so
        // adding them below reduces the error. k is shared by all rows, while c belongs to one
        // row.
        double gk = 0, e2 = 0;
        std::vector<double> gc(static_cast<std::size_t>(rows), 0.0);
        for (std::int32_t r = 0; r < rows; ++r) {
            const double cr = c[static_cast<std::size_t>(r)];
            for (std::int32_t j = 0; j < m - 1; ++j) {
                const double v = Y[r][j];
                const double e = (Y[r][j + 1] - v) - k * v * (1 - cr * v);
                gc[static_cast<std::size_t>(r)] += -e * k * v * v;
                gk += e * v * (1 - cr * v);
                e2 += e * e;
            }
        }
        gk /= cells;
        e2 /= cells;
        for (std::int32_t r = 0; r < rows; ++r) {
            const auto i = static_cast<std::size_t>(r);
            // Keeps c v at or below 1 for the row's highest value, so the growth term cannot turn
            // negative. A row top of 0.5 limits c to 2; a row of zeros has no effective limit.
            const double upper = rowTop[i] > 0 ? 1 / rowTop[i] : MaxDouble;
            c[i] = tcUtil::Bound(c[i] + 0.002 * gc[i] / cells, 0.0, upper);
        }
        k = std::max(0.6, k + 0.002 * gk);
        // Stops once the mean squared error changes by less than 0.000002 between passes;
        // otherwise the pass limit ends the loop.
        const bool settled = std::fabs(previous - e2) / 0.002 < 0.001;
        previous = e2;
        if (settled) break;
    }
    for (std::int32_t r = 0; r < rows; ++r) {
        // v is the share of its own ceiling that the row has reached. A row below 0.35 is run
        // forward at a fixed rate to estimate when it would get there: m = 45 and v = 0.3 give
        // 0.3735 after one step, so 46. A row of zeros never grows and stops at the counter limit.
        double v = rowTop[static_cast<std::size_t>(r)] * c[static_cast<std::size_t>(r)];
        std::int32_t counter = m;
        bool stepped = false;
        while (v < 0.35 && counter <= 100) {
            v += 0.35 * v * (1 - v);
            ++counter;
            stepped = true;
        }
        // -MaxDouble marks a row that needed no projection; Evaluate recognises it by its sign and
        // treats the sample as saturated.
        Saturation[r] = stepped ? counter : -MaxDouble;
    }
}

// ---- two-line model

void Ttn3_Quant2DSpline::Keep(const TtcDoubleArray& x, const TtcDoubleArray& y) {
    // Copies are taken because the arrays share storage with the caller.
    N = x.Length();
    X = x.Copy();
    Y = y.Copy();
    // Points are weighted by the size of the second derivative, so the fit follows the bends more
    // closely than the straight parts.
    Weights = tcMath::SampledSecondDerivative(tcFourier::FourierSmoothingThreshold(Y, 0));
    if (N >= 3) {
        Weights[0] = 0;
        Weights[N - 2] = Weights[N - 3] / 2;
        Weights[N - 1] = 0;
    }
    double mean = 0;
    for (double& w : Weights) {
        w = std::fabs(w);
        mean += w;
    }
    mean = N > 0 ? mean / N : 0;
    // A quarter of the mean is added so that flat stretches still count. With a mean of 0.8 a zero
    // weight becomes 0.2.
    for (double& w : Weights)
        w += mean / 4;
}

TquantD2SplineData Ttn3_Quant2DSpline::StartEstimate(double knot1) {
    Smoothed = Fourier ? tcFourier::FourierSmoothingNodes(Y, 7) : tcMath::DifusionFilter(Y, 10, 0.125);
    TquantD2SplineData p;
    p.Knot1 = std::isnan(knot1) ? tcUtil::MaxIndex(tcMath::SampledSecondDerivative(Smoothed)) : knot1;
    p.Knot2 = (p.Knot1 + X[N - 1]) / 2;
    const auto b = static_cast<std::int32_t>(std::trunc((p.Knot2 + X[N - 1]) * 0.25));
    const TLine line2 = LineOver(X, Smoothed, std::clamp(b, 0, N - 2), N - 1);
    // Line 1 over one common range of both arrays, from the start to three quarters of knot 1.
    const auto e = static_cast<std::int32_t>(std::trunc(0.75 * p.Knot1));
    const TLine line1 = LineOver(X, Smoothed, 0, std::clamp(e, 0, N - 1));
    p.Slope1 = line1.Slope;
    p.Intercept1 = line1.Intercept;
    p.Slope2 = line2.Slope;
    p.Intercept2 = line2.Intercept;
    return p;
}

// Two straight lines joined by a fifth-degree blend that matches their values and slopes at the
// knots and has zero curvature there, so the joins are smooth. The slopes are multiplied by d
// because h runs from 0 to 1. Crossed knots never reach the blend, and coinciding knots give h =
// 0.
double Ttn3_Quant2DSpline::C2Fit(const TquantD2SplineData& p, double x) const {
    if (x < p.Knot1) return p.Intercept1 + p.Slope1 * x;
    if (x > p.Knot2) return p.Intercept2 + p.Slope2 * x;
    const double d = p.Knot2 - p.Knot1;
    const double h = d != 0 ? (x - p.Knot1) / d : 0;
    const double y1 = p.Intercept1 + p.Slope1 * p.Knot1, y2 = p.Intercept2 + p.Slope2 * p.Knot2;
    const double h3 = h * h * h, h4 = h3 * h, h5 = h4 * h;
    const double H0 = -6 * h5 + 15 * h4 - 10 * h3 + 1, H1 = -3 * h5 + 8 * h4 - 6 * h3 + h;
    const double H2 = 6 * h5 - 15 * h4 + 10 * h3, H3 = -3 * h5 + 7 * h4 - 4 * h3;
    return y1 * H0 + d * p.Slope1 * H1 + y2 * H2 + d * p.Slope2 * H3;
}

double Ttn3_Quant2DSpline::Err(const TquantD2SplineData& p) const {
    double e = 0;
    for (std::int32_t i = 0; i < N; ++i)
        e += std::fabs((Y[i] - C2Fit(p, X[i])) * Weights[i]);
    // The minimiser knows no bounds, so crossed knots or knots outside the data cost the distance
    // by which they offend. A first knot at -3 with data starting at 1 adds 4.
    if (p.Knot2 < p.Knot1) e += std::fabs(p.Knot2 - p.Knot1);
    if (N > 0 && p.Knot1 < X[0]) e += std::fabs(p.Knot1 - X[0]);
    if (N > 0 && p.Knot2 > X[N - 1]) e += std::fabs(p.Knot2 - X[N - 1]);
    return e;
}

double Ttn3_Quant2DSpline::D2Max(const TquantD2SplineData& p) {
    const double y1 = p.Intercept1 + p.Slope1 * p.Knot1, y2 = p.Intercept2 + p.Slope2 * p.Knot2;
    const double q2 = -360 * y1 - 180 * p.Slope1 + 360 * y2 - 180 * p.Slope2;
    const double q1 = 360 * y1 + 192 * p.Slope1 - 360 * y2 + 168 * p.Slope2;
    const double q0 = -60 * y1 - 36 * p.Slope1 + 60 * y2 - 24 * p.Slope2;
    const double disc = q1 * q1 - 4 * q2 * q0;
    // No real root means no peak; the extreme return value then lies far from any crossing point
    // it is compared with.
    if (disc < 0) return -MaxDouble;
    double h = 0;
    if (q2 != 0) {
        const double r1 = -(q1 + std::sqrt(disc)) / (2 * q2), r2 = -(q1 - std::sqrt(disc)) / (2 * q2);
        // Of the two roots, the one where the quadratic is falling marks a maximum. For q2 = 1, q1
        // = -3, q0 = 2 the roots are 1 and 2, the slope at 1 is -1, and 1 is chosen.
        h = q1 + 2 * q2 * r1 >= 0 ? r2 : r1;
    } else if (q1 != 0) {
        h = -q0 / q1;
    } else {
        return -MaxDouble; // a constant third derivative has no root
    }
    // Turns the fraction between the knots into an x position: knots 20 and 30 with h = 0.25 give
    // 22.5.
    return p.Knot1 + (p.Knot2 - p.Knot1) * h;
}

double Ttn3_Quant2DSpline::Fit(const TquantD2SplineData& start, bool forward) {
    auto toArray = [](const TquantD2SplineData& p) {
        return TtcDoubleArray{p.Slope1, p.Intercept1, p.Slope2, p.Intercept2, p.Knot1, p.Knot2};
    };
    auto fromArray = [](const TtcDoubleArray& a) { return TquantD2SplineData{a[0], a[1], a[2], a[3], a[4], a[5]}; };
    const TtcDoubleArray base = toArray(start);
    // The start and six shifted copies make the seven corners needed for six parameters. Index 1
    // and 3 are the intercepts, 4 and 5 the knots, in the order used by toArray; forward decides
    // which way the first knot is tried.
    const struct {
        std::int32_t Index;
        double Step;
    } moves[] = {{1, 0.5}, {1, -0.5}, {3, 0.5}, {3, -0.5}, {4, forward ? 1.0 : -1.0}, {5, 1.0}};
    TtcFloatMatrix simplex;
    simplex.SetLength(7);
    TtcDoubleArray values;
    values.SetLength(7);
    simplex[0] = base.Copy();
    for (std::int32_t v = 0; v < 6; ++v) {
        // Each corner needs its own copy, or shifting one would shift them all.
        simplex[v + 1] = base.Copy();
        simplex[v + 1][moves[v].Index] += moves[v].Step;
    }
    const TAmoebaFunction error = [&](const TtcDoubleArray& a) { return Err(fromArray(a)); };
    for (std::int32_t v = 0; v < 7; ++v)
        values[v] = error(simplex[v]);
    std::int32_t evaluations = 0;
    tcBestFit::Amoeba(simplex, values, 1e-6, error, evaluations);
    Data = fromArray(simplex[0]);
    return D2Max(Data);
}

double Ttn3_Quant2DSpline::Calc(const TtcDoubleArray& x, const TtcDoubleArray& y, bool fourier) {
    if (x.Length() != y.Length())
        throw EBaseAnalysis(NelkoFmt, "%s.Calc:  aX and aY parameters lengths are different.",
                            {std::string(ClassName())}, 7243, NelkoES_Warning);
    Fourier = fourier;
    Keep(x, y);
    return Fit(StartEstimate(std::nan("")), false);
}

double Ttn3_Quant2DSpline::Calc2(const TtcDoubleArray& x, const TtcDoubleArray& y, double start) {
    if (x.Length() != y.Length())
        throw EBaseAnalysis(NelkoFmt, "%s.Calc2:  aX and aY parameters lengths are different.",
                            {std::string(ClassName())}, 7244, NelkoES_Warning);
    // Fourier has to be set before StartEstimate, which chooses the smoothing by it.
    Fourier = false;
    Keep(x, y);
    return Fit(StartEstimate(start), true);
}

// ---- the second-derivative step

Ttn3_QuantSecondDerivative::Ttn3_QuantSecondDerivative() : Cache(Rtl::New<Ttn3_QuantDerivativeCache>()) {}

void Ttn3_QuantSecondDerivative::SetDSIn(ItcDataSet* value) {
    // The comparison must come before the base class takes the new set. An equal set keeps the
    // finished results; a null one always discards them.
    const bool same = value && FDSIn->IsEqual(value);
    Ttn3_qcpAnalysis::SetDSIn(value);
    if (!same) Prepared = false;
}

void Ttn3_QuantSecondDerivative::Clear() {
    Ttn3_qcpAnalysis::Clear();
    Cache->FlushCache();
    Value = 0;
    Prepared = false;
}

void Ttn3_QuantSecondDerivative::Calc() {
    if (Prepared) return;
    const std::int32_t count = FDSIn->GetSize();
    // The extra last record carries the pooled background points, so sample s keeps index s.
    InitCrossingPoints(CrossingPoints, count + 1);
    if (count == 0) return;
    Cache->SetSamples(FDSIn.get());
    Cache->Prepare();
    Intf<Ttn3_Quant2DScale> scale(Rtl::New<Ttn3_Quant2DScale>());
    scale->Calc(FDSIn.get());
    Ttn3_Quant2DStats& st = *Cache->Stats;
    TtcDoubleArray bx, by;
    for (std::int32_t s = 0; s < count; ++s) {
        const auto i = static_cast<std::size_t>(s);
        if (Cache->Records[i].Cache != cseOK) continue;
        for (std::int32_t k = st.BgFirst[i]; k <= st.BgLast[i] && k < st.NumPoints[i]; ++k) {
            bx.SetLength(bx.Length() + 1);
            by.SetLength(by.Length() + 1);
            bx[bx.High()] = st.X[i][k];
            by[by.High()] = st.Y[i][k];
        }
    }
    // The points were appended sample by sample, so x starts over with each one until they are
    // sorted together.
    tcUtil::PairedSort(bx, by);
    Ttn3_CrossingPoint& background = CrossingPoints[count];
    background.Diagnosis.D1 = bx;
    background.Diagnosis.D2 = by;
    background.Diagnosis.Text = "Data used in F background statistics. SD=" + Core::Format("%g", {st.PooledDeviation});
    background.Text = "BG Data";
    // Evaluate relies on the prepared cache and on the saturation values, so both are computed
    // above.
    for (std::int32_t s = 0; s < count; ++s)
        Evaluate(s, *scale);
    Prepared = true;
}

void Ttn3_QuantSecondDerivative::Evaluate(std::int32_t s, Ttn3_Quant2DScale& scale) {
    const auto i = static_cast<std::size_t>(s);
    Ttn3_CrossingPoint& cp = CrossingPoints[s];
    // Error is the starting status, so a sample the cache rejected leaves with it;
    // CheckSignificance replaces it for the others.
    cp.Status = {cpsError};
    cp.Diagnosis.Text.clear();
    if (Cache->Records[i].Cache != cseOK) return;
    Ttn3_Quant2DStats& st = *Cache->Stats;
    const std::int32_t n = st.NumPoints[i];
    const TtcDoubleArray &x = st.X[i], &y = st.Y[i], &d2 = st.D2[i];
    const double snr = SNRatio(y, n - 10, n - 1);
    scale.SignalToNoise[s] = snr;
    const double sat = scale.Saturation[s];
    const bool saturated = sat < 0 || !tcUtil::IsValidFloat(sat);
    cp.Diagnosis.Text = (saturated ? std::string("Saturated ")
                                   : sat >= 100 ? std::string("Unsaturated ") : "sat=" + Core::Format("%g", {sat}) + " ") +
                        "S:N=" + tcUtil::PrettySigFigs(snr, 0, 4) + " ";
    Cache->CheckSignificance(s, cp);
    if (cp.Status.Has(cpsError) || cp.Status.Has(cpsNegative)) return;
    Intf<Ttn3_Quant2DSpline> spline(Rtl::New<Ttn3_Quant2DSpline>());
    // Renews the shared positions for this sample before testing them. CheckIncompleteReaction is
    // not used because it would store the loose verdict, which the strict call further down would
    // then get back.
    auto incomplete = [&] {
        Cache->CalculateMinMax(s);
        const std::int32_t last = st.F[i].High();
        if (Cache->MaxF == last && Cache->MaxD1 == Cache->MaxD2 && Cache->MaxD1 >= last - 4) {
            cp.Value = x[n - 5];
            cp.Status = {cpsIncomplete};
            return true;
        }
        return false;
    };
    double a = 0;
    if (saturated) {
        a = spline->Calc(x, y, false);
    } else {
        // Looks at eight points from the second-derivative peak onwards, searching from six points
        // before the background's end. With BgLast = 20, the peak at 24 and n = 45, u is 14 and v
        // is 31, so the ratio covers 24 to 31.
        const std::int32_t u = tcUtil::Bound(st.BgLast[i] - 6, 3, n - 1);
        const std::int32_t v = tcUtil::Bound(u + MaxIndexFrom(d2, u) + 7, 8, n - 1);
        if (SNRatio(y, v - 7, v) > 1.5) {
            cp.Status = {cpsNegative};
            return;
        }
        if (incomplete()) return;
        a = spline->Calc(x, y, true);
        // The model's peak and the projected saturation must roughly agree: a = 30 and sat = 75
        // differ by 45 and make the sample negative. A fit without a peak fails here too.
        if (std::fabs(a - sat) > 40) {
            cp.Status = {cpsNegative};
            return;
        }
    }
    // Saturated samples meet this test here for the first time; the others have already passed it.
    if (incomplete()) return;
    Cache->CheckCompleteReaction(s, true, cp);
    const std::int32_t peak = Cache->Records[i].PeakPosition;
    bool refined = false;
    // Starts a five-point window centred on the peak, moved inwards near the ends: a peak at 24
    // gives 22 to 26.
    const std::int32_t k = tcUtil::Bound(peak - 2, 0, n - 5);
    // The window's right neighbour k + 5 must exist; at the curve's end the refinement fails.
    if (k + 5 <= n - 1 && d2[k] < d2[peak] && d2[peak] > d2[k + 5]) {
        Intf<ImathPolynomial> parabola = ComathPolynomial::CreateInstance();
        parabola->SetOrder(2);
        if (parabola->BestFitXYRange(x, d2, k, k + 4) && parabola->GetCoefficient(1) != 0) {
            // Coefficient 1 is the quadratic term and 2 the linear one: -0.5 and 24.2 put the
            // vertex at 24.2. Only a parabola that opens downwards has a peak there.
            const double vertex = -parabola->GetCoefficient(2) / (2 * parabola->GetCoefficient(1));
            if (parabola->GetCoefficient(1) < 0 && vertex >= x[0]) {
                refined = true;
                // A vertex among the last points is not reported as found; the value is held at
                // x[n - 5] and marked incomplete.
                if (vertex > x[n - 5]) {
                    cp.Value = x[n - 5];
                    cp.Status = {cpsIncomplete};
                } else {
                    cp.Value = vertex;
                    cp.Status = {cpsComplete};
                }
            }
        }
    }
    if (refined && std::fabs(a - cp.Value) <= 2) return;
    // The model disagreed or the parabola failed, so the model is fitted again from a knot 2
    // beyond the current value, and the closer of the two estimates is kept.
    const double b = spline->Calc2(x, y, cp.Value + 2);
    if (std::fabs(a - cp.Value) > std::fabs(b - cp.Value)) a = b;
    // If they still differ by more than 2, an unsaturated sample takes the model's value and a
    // saturated one keeps its own; both are flagged as a punt. With a value of 24 and estimates 29
    // and 27.5, an unsaturated sample reports 27.5.
    if (std::fabs(a - cp.Value) > 2) {
        if (!saturated) cp.Value = a;
        cp.Status = {cpsComplete, cpsPunt};
        cp.Diagnosis.D6 = TtcDoubleArray{a};
    }
}

} // namespace FitPointsModel
