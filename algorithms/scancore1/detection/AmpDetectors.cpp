// The amplification detectors and what they build on: the saturating fit (discrete logistic growth,
// closed-form rate and plateau, bisection for the start), the current detector (two screening tests, the
// crossing-point check, looser sets and the growth rate of the fit), the first-generation detector (screens,
// boundary test and a weighted feature score), the weight rows per instrument, and the melt-curve presence
// detector.

#include "algorithms/common/CurveScreen.h"
#include "algorithms/scancore1/detection/AmpDetection.h"
#include "algorithms/scancore1/detection/WellWorkers.h"

#include <algorithm>
#include <cmath>

namespace ScanCore::Detection {

namespace {

// Cycles are numbered from 1, so index 0 is cycle 1. Fits and crossing points in this file are
// expressed in these cycle numbers rather than in array indices.
TVec CycleColumn(std::size_t m) {
    TVec c(m);
    for (std::size_t i = 0; i < m; ++i)
        c[i] = static_cast<double>(i + 1);
    return c;
}

// (v - min) / (max - min), extremes NaN-ignoring.
void ScaleUnit(double* v, std::size_t n) {
    // Both extremes are taken before the loop overwrites the values they come from. A flat column
    // gives 0/0, so each of its values becomes NaN; callers rely on NaN failing every threshold
    // comparison.
    const double lo = Extreme<false>(v, n).first, hi = Extreme<true>(v, n).first;
    for (std::size_t i = 0; i < n; ++i)
        v[i] = (v[i] - lo) / (hi - lo);
}

// A run-time error's trap: errors inside are the routine's own and do not reach the error handler.
template <class F> bool Trapped(F&& f) {
    // Each way out of the trap closes the context with the token opened here. What f wrote before
    // the error stays written, so callers keep their own markers (haveFixed, started) to learn how
    // far it got.
    const int token = mclEnterTryContext();
    try {
        f();
        mclLeaveTryContext(token);
        return true;
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        return false;
    }
}

} // namespace

// ---- the saturating fit

void Dfdt(double z0, double a, const TVec& x, double& vener, double& dVenergy) {
    // Runs the map z + a z (1 - z) from z0 and compares it with x after each step, so z0 is the
    // value one cycle before the first reading. vener is the weighted squared error; dVenergy is
    // minus half its derivative with respect to z0, so a positive value means that a larger z0
    // fits better.
    vener = 0;
    dVenergy = 0;
    double z = z0, zp = 1;
    for (std::size_t n = 0; n < x.size(); ++n) {
        // zp is the derivative of z with respect to z0, carried along by the chain rule. It needs
        // the z from before this step, so it must be updated ahead of z.
        zp = (1 + a * (1 - 2 * z)) * zp;
        z = z + a * z * (1 - z);
        // The weight x (1 - x) is 0 at 0 and at 1 and largest at 0.5, so the rise decides the fit
        // while baseline and plateau hardly count.
        const double d = x[n] - z, w = x[n] * (1 - x[n]);
        vener += d * d * w;
        dVenergy += d * w * zp;
    }
}

// The model for one step is x[i+1] - x[i] = Rate x[i] (1 - Scales x[i]), which is linear in Rate
// and in Rate * Scales. Both therefore come straight from least-squares sums, and only the start
// value Z0 has to be searched for.
TSatFit SaturatingFit(const TVec& u) {
    const std::size_t M = u.size();
    if (M < 2) mlfError("Index exceeds matrix dimensions.");
    const double lo = Extreme<false>(u.data(), M).first;
    TVec x(M);
    for (std::size_t i = 0; i < M; ++i)
        x[i] = u[i] - lo;
    TVec xj(x.begin(), x.end() - 1), xdf(M - 1), mask(M - 1);
    // A falling step has its level and its difference set to 0, which takes it out of all the sums
    // below.
    for (std::size_t i = 0; i + 1 < M; ++i) {
        xdf[i] = x[i + 1] - x[i];
        mask[i] = xdf[i] >= 0 ? 1 : 0;
        xj[i] *= mask[i];
    }
    // The level is zeroed from its highest point onward, that point included, so the plateau does
    // not enter the estimate. Every sum below has v as a factor, so a zeroed entry adds nothing.
    const std::size_t top = Extreme<true>(xj.data(), xj.size()).second;
    for (std::size_t i = top; i < xj.size(); ++i)
        xj[i] = 0;
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, t2 = 0;
    for (std::size_t i = 0; i + 1 < M; ++i) {
        const double v = xj[i], d = mask[i] * xdf[i];
        s1 += v * d;
        s2 += v * v;
        s3 += v * v * v;
        s4 += v * v * v * v;
        t2 += v * v * d;
    }
    // Eliminating Rate from the two normal equations leaves Scales = -c0 / c1. For levels 2 and 5
    // with steps 0.8 and 1.25 the sums are s1 = 7.85, s2 = 29, s3 = 133, s4 = 641 and t2 = 34.45;
    // then c0 = 45, c1 = -450, Scales = 0.1 (a plateau of 10) and Rate = 34.45 / 68.9 = 0.5.
    const double c0 = s1 * s3 - s2 * t2, c1 = t2 * s3 - s4 * s1;
    TSatFit r;
    r.Scales = c1 == 0 ? 1 : -c0 / c1;
    r.Rate = t2 / (s3 - r.Scales * s4);
    TVec cleaned(M);
    for (std::size_t i = 0; i < M; ++i)
        cleaned[i] = r.Scales * x[i];
    // za is the upper end of the bracket and zb the lower. Forty halvings of [0, 1] leave a width
    // of about 1e-12. A dv of 0 or more means the error does not grow with z0, so the lower end
    // moves up.
    double za = 1, zb = 0, z0 = 0;
    for (int k = 0; k < 40; ++k) {
        z0 = (za + zb) / 2;
        double v = 0, dv = 0;
        Dfdt(z0, r.Rate, cleaned, v, dv);
        if (dv >= 0)
            zb = z0;
        else
            za = z0;
    }
    r.Z0 = z0;
    r.Fit.resize(M);
    // The curve is stepped before it is stored, as in Dfdt, so Fit[n] lines up with reading n and
    // Z0 itself is not part of Fit.
    double z = z0;
    for (std::size_t n = 0; n < M; ++n) {
        z = z + r.Rate * z * (1 - z);
        r.Fit[n] = z;
    }
    // Each crossing point is the last cycle whose fitted value is below the level, or M if there
    // is none. A fit of 0.05, 0.2, 0.6, 0.95 gives 1, 2, 2 and 3 for the four levels.
    for (double level : {0.1, 0.25, 0.5, 0.9}) {
        double cp = static_cast<double>(M);
        for (std::size_t n = M; n-- > 0;)
            if (r.Fit[n] < level) {
                cp = static_cast<double>(n + 1);
                break;
            }
        r.Cp.push_back(cp);
    }
    return r;
}

// Removes the background estimated from the first ten cycles, scales the rest to 0..1 and fits it.
// The argument is taken by value because it is rewritten in place.
TSatFit ProjectF(TVec f) {
    const std::size_t M = f.size();
    if (M < 10) mlfError("Index exceeds matrix dimensions.");
    const double dF = f[0] - Extreme<false>(f.data(), M).first;
    for (double& v : f)
        v += 0.9 * dF;
    const TVec c = CycleColumn(M);
    // The exponential background is fitted as a line through logarithms, so it is tried only when
    // none of the first ten readings is negative. Otherwise only the straight line below is
    // removed.
    bool real = true;
    for (std::size_t i = 0; i < 10; ++i)
        if (f[i] < 0) real = false;
    if (real) {
        double lf[10];
        for (std::size_t i = 0; i < 10; ++i)
            lf[i] = std::log(f[i]);
        const TLine l = LineFit(c.data(), lf, 10);
        for (std::size_t i = 0; i < M; ++i)
            f[i] -= std::exp(l.At(c[i]));
    }
    // This line is fitted to what the exponential step left, so it has to come second. It also
    // runs when that step was skipped.
    const TLine l = LineFit(c.data(), f.data(), 10);
    for (std::size_t i = 0; i < M; ++i)
        f[i] -= l.At(c[i]);
    ScaleUnit(f.data(), M);
    return SaturatingFit(f);
}

// ---- the current detector

TCalls Detector2(const TMat& raw) {
    // Curves pass through ever costlier stages: two thresholds, the crossing point, the looser
    // sets and last the growth rate of the fit. NaN in signal means still undecided. A call from
    // the first two stages scores 5 or -5, a later one 1 or -1.
    const std::size_t M = raw.M, S = raw.S;
    TCalls r;
    r.Call.assign(S, 0.0);
    r.CallScore.assign(S, 0.0);
    r.Early.assign(S, 0.0);
    if (S == 0) return r;
    const TMat smooth = TwelvePass(raw);
    TVec nm(S), t1(S), t2(S), signal(S, NaN());
    for (std::size_t k = 0; k < S; ++k) {
        TVec noise(M);
        for (std::size_t i = 0; i < M; ++i)
            noise[i] = std::fabs(raw(i, k) - smooth(i, k));
        // The noise is the median distance between raw and smoothed readings, so a few outlying
        // cycles hardly move it.
        nm[k] = MedianOf(noise);
        TVec t = Detrend2(raw.Col(k), M);
        ScaleUnit(t.data(), M);
        double worst = NaN();
        // t1 is the largest second difference of the detrended curve on its 0..1 scale. A straight
        // run gives 0 and a one-cycle spike from 0 to 1 and back gives 2, so a small value means a
        // smooth curve. NaN triples are passed over.
        for (std::size_t i = 1; i + 1 < M; ++i) {
            const double v = std::fabs(t[i - 1] - 2 * t[i] + t[i + 1]);
            if (!std::isnan(v) && (std::isnan(worst) || v > worst)) worst = v;
        }
        t1[k] = worst;
        const auto [fmax, jmax] = Extreme<true>(smooth.Col(k), M);
        const auto [fmin, jmin] = Extreme<false>(smooth.Col(k), M);
        // The range counts as signal only when the maximum comes after the minimum; a curve that
        // mainly falls gets 0 and so fails the t2 test below.
        t2[k] = jmax > jmin ? (fmax - fmin) / nm[k] : 0;
        // The order matters because a later line overrides an earlier one, which lets t2 outrank
        // t1. With t1 = 0.8 and t2 = 300 the signal is first -1 and then 1.
        if (t1[k] <= 0.1) signal[k] = 1;
        if (t1[k] >= 0.75) signal[k] = -1;
        if (t2[k] >= 280) signal[k] = 1;
        if (t2[k] <= 19) signal[k] = -1;
    }
    r.T1 = t1;
    r.T2 = t2;
    r.NoiseMagnitude = nm;
    const TVec cycle = CycleColumn(M);
    // The undecided curves' crossing points, one curve a call (the wells may be shared among threads), then
    // taken in order.
    std::vector<std::size_t> undecided;
    for (std::size_t k = 0; k < S; ++k)
        if (std::isnan(signal[k])) undecided.push_back(k);
    std::vector<TFinderResult> found(undecided.size());
    ForEachWell(undecided.size(),
                [&](std::size_t q) { found[q] = CPFinder2(cycle, raw.Column(undecided[q]), M, 1, M, 1); });
    // Scanning from the back reports one trapped error only, that of the last curve in order,
    // whatever order the threads finished in.
    for (std::size_t q = found.size(); q-- > 0;)
        if (!found[q].Trapped.empty()) {
            NoteTrappedError(found[q].Trapped);
            break;
        }
    for (std::size_t q = 0; q < undecided.size(); ++q) {
        const TFinderResult& f = found[q];
        // ErrMsg is overwritten by each undecided curve in turn, so the last one's text remains,
        // even if it is empty. A crossing point at cycle 15 or earlier makes the curve negative.
        r.ErrMsg = f.ErrMsg;
        if (!f.Empty && !f.CP.empty() && f.CP[0] <= 15) signal[undecided[q]] = -1;
    }
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < S; ++k) {
        if (std::isnan(signal[k])) {
            open.push_back(k);
        } else {
            r.Call[k] = signal[k];
            r.CallScore[k] = 5 * signal[k];
        }
    }
    if (open.empty()) return r;
    // pu collects the likely positives and nu the likely negatives, with looser limits than the
    // first screen. A curve that meets both tests of a set is entered twice here; without() drops
    // the repeats.
    std::vector<std::size_t> pu, nu, pnu, both;
    for (std::size_t k : open)
        if (t1[k] < 0.24) pu.push_back(k);
    for (std::size_t k : open)
        if (t2[k] > 136) pu.push_back(k);
    for (std::size_t k : open)
        if (t2[k] < 32) nu.push_back(k);
    for (std::size_t k : open)
        if (t1[k] > 0.4) nu.push_back(k);
    const auto has = [](const std::vector<std::size_t>& v, std::size_t k) {
        return std::find(v.begin(), v.end(), k) != v.end();
    };
    // A curve in neither set, or in both, is left to the growth rate. For example t1 = 0.2 with t2
    // = 30 is smooth yet weak, so it is in pu and nu at once.
    for (std::size_t k : open) {
        const bool p = has(pu, k), n = has(nu, k);
        if (!p && !n) pnu.push_back(k);
        if (p && n) both.push_back(k);
    }
    const auto without = [&](const std::vector<std::size_t>& v) {
        std::vector<std::size_t> o;
        for (std::size_t k : v)
            if (!has(both, k) && !has(o, k)) o.push_back(k);
        std::sort(o.begin(), o.end());
        return o;
    };
    pu = without(pu);
    nu = without(nu);
    pnu.insert(pnu.end(), both.begin(), both.end());
    std::sort(pnu.begin(), pnu.end());
    for (std::size_t k : pnu) {
        r.Call[k] = 0;
        r.CallScore[k] = 0;
    }
    for (std::size_t k : pnu) {
        // The fit starts from the raw curve, not the smoothed one. A rate from 0.2 to 0.52, or a
        // NaN rate, passes neither test and the call stays 0.
        const double effic = ProjectF(raw.Column(k)).Rate;
        if (effic < 0.2) {
            r.Call[k] = -1;
            r.CallScore[k] = -1;
        } else if (effic > 0.52) {
            r.Call[k] = 1;
            r.CallScore[k] = 1;
        }
    }
    for (std::size_t k : pu) {
        r.Call[k] = 1;
        r.CallScore[k] = 1;
    }
    for (std::size_t k : nu) {
        r.Call[k] = -1;
        r.CallScore[k] = -1;
    }
    // A likely negative whose smoothed curve strays far from a straight line goes back to
    // undecided. Only the call changes; the score keeps its -1.
    for (std::size_t k : nu)
        if (LineDeparture(smooth.Col(k), M, nm[k]) > 100) r.Call[k] = 0;
    return r;
}

// Median distance of the smoothed curve from its own straight-line fit, in units of the noise. A
// median distance of 5 with noise 0.02 gives 250, above the limit of 100 used in Detector2.
double LineDeparture(const double* smooth, std::size_t m, double noiseMagnitude) {
    const TVec cycle = CycleColumn(m);
    const TLine l = LineFit(cycle.data(), smooth, m);
    TVec res(m);
    for (std::size_t i = 0; i < m; ++i)
        res[i] = std::fabs(smooth[i] - l.At(cycle[i]));
    return MedianOf(res) / noiseMagnitude;
}

// ---- the first-generation detector

namespace {
// Lower and upper limits of the nine features, in the order of the array t in Detector. The three
// tables (these two and the weight columns) must be reordered together.
const double Lb[9] = {-0.9088, 0.002438, 0, 0.000164, 2.0735e-07, 1, 0.0008367, 0.04447, 17.66};
const double Ub[9] = {0.9945, 0.3339, 1.119, 9.211, 0.1719, 25.09, 0.3981, 4.233, 2115};

double Norm2(const double* a, const double* b, std::size_t n) {
    double s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s);
}
} // namespace

// w holds nine feature weights and then the offset subtracted from their sum. The screens settle
// what they can in signal; the curves they leave at NaN get the weighted score.
TCalls Detector(const TVec& w, const TMat& input) {
    if (w.size() < 10) mlfError("Index exceeds matrix dimensions.");
    const std::size_t M = input.M, S = input.S;
    TCalls r;
    r.Call.assign(S, 0.0);
    r.CallScore.assign(S, 0.0);
    r.Early.assign(S, 0.0);
    TVec signal(S, NaN());
    const TVec cycle = CycleColumn(M);
    TMat fluor = input, fixed;
    bool haveFixed = false;
    double noiseMeasure = NaN();
    // An error inside ends the screening but not the detector: the marks already made in signal
    // stand, and scoring goes on as long as fixed was stored.
    Trapped([&] {
        for (std::size_t k = 0; k < S; ++k) {
            TVec col = fluor.Column(k);
            const TVec smooth = SmoothAtSites(cycle, col, nullptr, 0.3);
            noiseMeasure = 2 * Norm2(col.data(), smooth.data(), M) / static_cast<double>(M);
            if (FilterOutliers(cycle, col, smooth, noiseMeasure))
                std::copy(col.begin(), col.end(), fluor.Col(k));
        }
        // The outlier-corrected curves are kept before LinearSignal replaces fluor. The boundary
        // test and the scoring both start from fixed.
        fixed = fluor;
        haveFixed = true;
        TMat f = fluor;
        for (std::size_t k = 0; k < S; ++k)
            ScaleUnit(f.Col(k), M);
        DecreaseAll(f, signal);
        fluor = LinearSignal(fluor);
        SNCall(fluor, signal);
        ObviousCall(fluor, signal);
        for (std::size_t k = 0; k < S; ++k) {
            TVec s = fixed.Column(k);
            ScaleUnit(s.data(), M);
            // BoundaryCp sees the corrected curve on a 0..1 scale, not the output of LinearSignal.
            // With Flag 1, a Cout of exactly 10 matches neither branch and leaves the signal as it
            // was.
            const TBoundary b = BoundaryCp(s);
            if (b.Flag == -1)
                signal[k] = 1;
            else if (b.Flag == 1 && noiseMeasure < 0.005 && b.Cout < 10)
                signal[k] = 1;
            else if (b.Flag == 1 && b.Cout > 10)
                signal[k] = 1;
            r.Early[k] = 0;
            if (b.Cout < 5) r.Early[k] = 1;
        }
        D2Call(fluor, signal);
    });
    // Without the corrected curves there is nothing to score, so this error is raised outside the
    // trap and reaches the caller.
    if (!haveFixed) mlfError("Undefined function or variable 'FixedFluor'.");
    bool anyOpen = false;
    for (std::size_t k = 0; k < S; ++k) {
        if (std::isnan(signal[k])) {
            anyOpen = true;
        } else {
            r.Call[k] = signal[k];
            r.CallScore[k] = 5 * signal[k];
        }
    }
    if (!anyOpen) return r;
    TMat f = fixed;
    for (std::size_t k = 0; k < S; ++k) {
        double* c = f.Col(k);
        const double lo = Extreme<false>(c, M).first;
        for (std::size_t i = 0; i < M; ++i)
            c[i] -= lo;
        double hi = Extreme<true>(c, M).first;
        // Dividing a flat curve by 1 keeps it at zeros, where ScaleUnit would turn it into NaN.
        if (hi == 0) hi = 1;
        for (std::size_t i = 0; i < M; ++i)
            c[i] /= hi;
    }
    for (std::size_t k = 0; k < S; ++k) {
        if (!std::isnan(signal[k])) continue;
        TVec col = f.Column(k);
        const TVec smooth = SmoothAtSites(cycle, col, nullptr, 0.3);
        // The outlier filter runs again on the scaled curve and corrects col in place, so its
        // return value is not needed. The noise is recomputed because the scale has changed.
        FilterOutliers(cycle, col, smooth, 2 * Norm2(col.data(), smooth.data(), M) / static_cast<double>(M));
        const TVec infl = Inflection(col);
        if (infl.size() != 3)
            mlfError("One or more output arguments not assigned during call to 'Inflection'.");
        // The order is fixed by Lb, Ub and the weight columns, and by the three indices that get a
        // logarithm below.
        double t[9] = {Change(col),           NonLinearity(col), Efficiency(col), BrantTest(col), Noise(col),
                       NoiseSignalRatio(col), infl[0],           infl[1],         infl[2]};
        double score = 0;
        for (std::size_t i = 0; i < 9; ++i) {
            // A NaN feature takes its lower limit and the others are clamped. The logarithm's
            // argument is then at least 1, so it starts from 0 at the lower limit. A fourth
            // feature of 100 becomes 9.211 and then log(10.2108), about 2.32.
            double v = std::isnan(t[i]) ? Lb[i] : std::max(Lb[i], t[i]);
            v = std::min(Ub[i], v);
            if (i == 3 || i == 4 || i == 7) v = std::log(v - Lb[i] + 1);
            score += w[i] * v;
        }
        r.CallScore[k] = score - w[9];
    }
    // Curves settled by the screens pass through unchanged with their 5 or -5. A score strictly
    // between -1 and 1 leaves the call at 0; a score of 7.3 gives call 1 and is cut to 5.
    for (std::size_t k = 0; k < S; ++k) {
        if (r.CallScore[k] >= 1) r.Call[k] = 1;
        if (r.CallScore[k] <= -1) r.Call[k] = -1;
        r.CallScore[k] = std::min(5.0, std::max(-5.0, r.CallScore[k]));
    }
    return r;
}

// ---- weight rows per instrument type

namespace {
// Three rows for each of three instrument groups, one per bias step; rows 7 to 9 repeat rows 1 to
// 3. The tenth column is the offset, not a feature weight.
const double ScoreMatrix[9][10] = {
    {4.0339, 16.5447, -1.1264, 1.7978, -122.0665, -0.0852, 31.8088, -1.0077, 0.0044, 7.4899},
    {3.6596, 31.2528, 3.2644, 1.2167, -125.5088, -0.062, 17.3323, -3.3114, 0.0039, 3.6942},
    {4.7079, 9.0137, 3.1057, 3.0258, -127.3717, 0.1209, 25.2548, -6.0692, 0.0012, -2.6251},
    {-0.576, 26.6576, 5.3012, 5.7761, -82.301, -0.0289, -6.9863, -3.4204, 0.0059, 9.0639},
    {3.2004, 58.621, -1.7784, 2.6048, -124.3739, -0.1354, -9.207, -5.2259, 0.0046, 1.955},
    {0.0131, 0.3176, 2.8663, 7.2551, -89.7605, -0.0419, 7.5673, 2.9575, 0.0035, 18.1218},
    {4.0339, 16.5447, -1.1264, 1.7978, -122.0665, -0.0852, 31.8088, -1.0077, 0.0044, 7.4899},
    {3.6596, 31.2528, 3.2644, 1.2167, -125.5088, -0.062, 17.3323, -3.3114, 0.0039, 3.6942},
    {4.7079, 9.0137, 3.1057, 3.0258, -127.3717, 0.1209, 25.2548, -6.0692, 0.0012, -2.6251},
};
const char* const MachineNames[] = {"PELTO", "MIRDA", "TN 1.1", "TN 1.2", "TN 1.3", "VKT"};
} // namespace

// Returns 1 for an unknown machine and leaves weights untouched; otherwise fills in ten weights
// and returns 0. A bias outside the table or with a fraction is raised as an error instead.
int ScoreWeights(const std::string& machine, double bias, TVec& weights) {
    int index = 0;
    for (int i = 0; i < 6; ++i)
        if (machine == MachineNames[i]) {
            index = i + 1;
            break;
        }
    if (index == 0) return 1;
    // Names from the third onward share the third group. "TN 1.2" is index 4, cut to 3; with bias
    // -1 the row is 2 * 3 - 1 + 2 = 7.
    index = std::min(index, 3);
    const double row = (index - 1) * 3 + bias + 2;
    // Written as a negated comparison so that a NaN bias is refused too.
    if (!(row >= 1) || row != std::floor(row))
        mlfError("Subscript indices must either be real positive integers or logicals.");
    if (row > 9) mlfError("Index exceeds matrix dimensions.");
    const auto& w = ScoreMatrix[static_cast<std::size_t>(row) - 1];
    weights.assign(w, w + 10);
    return 0;
}

// ---- melt-curve presence

TMeltThresholds MeltThresholds(const std::string& chemistry) {
    if (chemistry == "SYBR") return {1.0, 0.83, 0.29};
    if (chemistry == "Simple") return {1.0, 0.59, 0.59};
    if (chemistry == "DyvoraPlus") return {0.9, 0.96, 0.96};
    if (chemistry == "DyvoraPlus_Restriction") return {0.9, 0.65, 0.65};
    if (chemistry == "Scanning") return {0.95, 0.8, 0.8};
    return {0.95, 0.59, 0.59}; // "Normal" and every other key
}

namespace {

// The quadratic background c1 + c2 tau + c3 tau^2 of every column by the normal equations: the coefficients
// (3 x K by columns).
TVec QuadraticBackground(const TMat& f, const TVec& tau) {
    // s[p] is the sum of tau to the power p. For tau 0, 0.5, 1 the sums are 3, 1.5, 1.25, 1.125
    // and 1.0625. The matrix depends on tau alone, so one matrix serves all K right-hand sides,
    // and being symmetric it reads the same by rows or by columns.
    const std::size_t M = f.M, K = f.S;
    double s[5] = {0, 0, 0, 0, 0};
    for (double t : tau) {
        double p = 1;
        for (double& v : s) {
            v += p;
            p *= t;
        }
    }
    const std::array<double, 9> a = {s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]};
    TVec rhs(3 * K, 0.0);
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t n = 0; n < M; ++n) {
            const double t = tau[n], v = f(n, k);
            rhs[3 * k] += v;
            rhs[1 + 3 * k] += t * v;
            rhs[2 + 3 * k] += t * t * v;
        }
    return Solve3(a, rhs, K);
}

} // namespace

// Measures how far each curve lies from a plain background, quadratic or exponential; a curve
// close to either has no transition. NegFlag is 1 for negative, 2 for weakly negative and 0
// otherwise. flors is a copy because it may be shifted; realFlors is used only for the jaggedness
// test.
TMeltCalls MeltCurveDetector(const TMat& realFlors, TMat flors, const TMeltThresholds& th, bool sybr) {
    const std::size_t M = flors.M, K = flors.S;
    TMeltCalls r;
    r.NegFlag.assign(K, 0.0);
    r.NegDist.assign(K, 0.0);
    r.NegScore.assign(K, 1.0);
    const double root = std::sqrt(Eps);
    double lowest = Extreme<false>(flors.V.data(), flors.V.size()).first - root;
    if (flors.V.empty()) lowest = NaN(); // the minimum of nothing is empty: the test fails
    // The logarithms below need positive values. One shift for the whole matrix lifts a minimum of
    // -3 by about 6, to about 3; a minimum of 0 ends up slightly above 0.
    if (lowest <= 0)
        for (double& v : flors.V)
            v -= 2 * lowest;
    // Guards the unsigned M - 11 below, which would wrap around for a shorter run.
    if (M < 11) mlfError("Index exceeds matrix dimensions.");
    TVec tau(M), weight(M, 1.0);
    for (std::size_t n = 0; n < M; ++n)
        tau[n] = static_cast<double>(n) / static_cast<double>(M - 1);
    // The first ten and the last eleven readings do not count in the distances, though they do
    // take part in the background fits. Only runs longer than 21 readings keep any weight.
    for (std::size_t n = 0; n < 10; ++n)
        weight[n] = 0;
    for (std::size_t n = M - 11; n < M; ++n)
        weight[n] = 0;
    TMat scaled = flors;
    // A curve of constant fluorescence has no transition at all: it scales to NaN, which passes no threshold,
    // so it is called negative like an exact background.
    std::vector<bool> constant(K, false);
    for (std::size_t k = 0; k < K; ++k) {
        const double lo = Extreme<false>(scaled.Col(k), M).first, hi = Extreme<true>(scaled.Col(k), M).first;
        constant[k] = lo == hi;
        ScaleUnit(scaled.Col(k), M);
    }
    const TVec x = QuadraticBackground(scaled, tau);
    // The exponential background: log of the raised curves by a line in tau (the upper-left block of the
    // quadratic's normal equations).
    double s0 = static_cast<double>(M), s1 = 0, s2 = 0;
    for (double t : tau) {
        s1 += t;
        s2 += t * t;
    }
    // Determinant of the two-by-two system for the line through the logarithms; y1 and y2 below
    // solve it by Cramer's rule for each curve.
    const double det = s0 * s2 - s1 * s1;
    for (std::size_t k = 0; k < K; ++k) {
        double q = 0;
        for (std::size_t n = 0; n < M; ++n) {
            const double fit = x[3 * k] + x[1 + 3 * k] * tau[n] + x[2 + 3 * k] * tau[n] * tau[n];
            const double d = weight[n] * (scaled(n, k) - fit);
            q += d * d;
        }
        const double normQ = std::sqrt(q);
        double b0 = 0, b1 = 0;
        for (std::size_t n = 0; n < M; ++n) {
            const double l = std::log(flors(n, k));
            b0 += l;
            b1 += tau[n] * l;
        }
        const double y1 = (s2 * b0 - s1 * b1) / det, y2 = (s0 * b1 - s1 * b0) / det;
        TVec e(M);
        for (std::size_t n = 0; n < M; ++n)
            e[n] = std::exp(y1 + y2 * tau[n]);
        // The exponential is brought to the scale of the curve. The small margin on both sides
        // keeps the divisor above 0 when the fitted exponential is flat.
        const double lo = Extreme<false>(e.data(), M).first - root,
                     hi = Extreme<true>(e.data(), M).first + root;
        double se = 0;
        for (std::size_t n = 0; n < M; ++n) {
            const double d = weight[n] * (scaled(n, k) - (e[n] - lo) / (hi - lo));
            se += d * d;
        }
        // The exponential's distance is halved before the two are compared, so it wins unless it
        // is more than twice the quadratic's. A NaN distance gives way to the other one.
        const double normE = std::sqrt(se) / 2;
        const double normR = std::isnan(normQ) ? normE : (std::isnan(normE) ? normQ : std::min(normQ, normE));
        // The factor 128 / M puts runs of different length on one scale. With a norm of 0.1 and M
        // = 128 the distance is 0.1 and the score exp(-0.35 * 0.35), about 0.885; a perfect
        // background scores 1.
        r.NegDist[k] = 128 * normR / static_cast<double>(M);
        r.NegScore[k] = std::exp(-(3.5 * r.NegDist[k]) * (3.5 * r.NegDist[k]));
        // The weak test comes first so that the stricter one can override it. A weak negative
        // becomes a full one when its quadratic term bends downward by more than th.Curve.
        if (r.NegScore[k] > th.WeakScore) r.NegFlag[k] = 2;
        if (r.NegScore[k] > th.NegScore) r.NegFlag[k] = 1;
        if (r.NegFlag[k] == 2 && x[2 + 3 * k] < -th.Curve) r.NegFlag[k] = 1;
        if (constant[k]) {
            r.NegFlag[k] = 1;
            r.NegDist[k] = 0;
            r.NegScore[k] = 1;
        }
    }
    // Jaggedness of the measured curves once their quadratic background is gone.
    if (realFlors.M != M || realFlors.S != K) mlfError("Matrix dimensions must agree.");
    TMat js = realFlors;
    for (std::size_t k = 0; k < K; ++k) {
        double* c = js.Col(k);
        const double lo = Extreme<false>(c, M).first;
        for (std::size_t n = 0; n < M; ++n)
            c[n] -= lo;
        const double hi = Extreme<true>(c, M).first;
        for (std::size_t n = 0; n < M; ++n)
            c[n] /= hi;
    }
    const TVec jx = QuadraticBackground(js, tau);
    for (std::size_t k = 0; k < K; ++k) {
        // Curves already negative need no further test, and the flag can only change to 1 here.
        if (r.NegFlag[k] == 1) continue;
        TVec d(M);
        for (std::size_t n = 0; n < M; ++n)
            d[n] = js(n, k) - (jx[3 * k] + jx[1 + 3 * k] * tau[n] + jx[2 + 3 * k] * tau[n] * tau[n]);
        double worst = NaN();
        for (std::size_t n = 1; n + 1 < M; ++n) {
            const double v = std::fabs(d[n - 1] - 2 * d[n] + d[n + 1]);
            if (!std::isnan(v) && (std::isnan(worst) || v > worst)) worst = v;
        }
        // On a 0..1 scale a second difference above 1 is a jump rather than a melt: residuals 0,
        // 0.6, 0 give 1.2. If worst is NaN the flag stays as it is.
        if (worst > 1) r.NegFlag[k] = 1;
    }
    if (sybr) {
        std::vector<std::size_t> nonNeg;
        for (std::size_t k = 0; k < K; ++k)
            if (r.NegFlag[k] != 1) nonNeg.push_back(k);
        // Every second reading is taken with its sign reversed, so a falling melt curve rises like
        // an amplification curve and can be judged by that detector.
        const std::size_t half = M / 2;
        TMat f(half, nonNeg.size());
        for (std::size_t j = 0; j < nonNeg.size(); ++j) {
            for (std::size_t i = 0; i < half; ++i)
                f(i, j) = -flors(2 * i + 1, nonNeg[j]);
            // Each column's minimum is added to it.
            const double lo = Extreme<false>(f.Col(j), half).first;
            for (std::size_t i = 0; i < half; ++i)
                f(i, j) += lo;
        }
        // This runs the first-generation detector without the curve screens. A curve stays
        // non-negative only if it is called positive; an undecided call counts as negative here.
        const TPcrResult calls = PCRDetectorRun(f, "TN 1.2", -1, false, {}, false);
        for (std::size_t j = 0; j < nonNeg.size(); ++j)
            if (calls.Call[j] < 1) r.NegFlag[nonNeg[j]] = 1;
    }
    return r;
}

// ---- the amplification entry's work

extern const TPcrTexts PcrTexts __attribute__((weak)) = {"Error 6201: Unknown instrument type specified.",
                                                         "Error 6200: Matlab Error occured in PCR_Detector", "\r\n"};

// Screens the curves, runs one of the two detectors on those that pass and puts the results back
// at their own positions. Run-time errors do not leave this function: they become ErrMsg with
// every curve undecided.
TPcrResult PCRDetectorRun(const TMat& fluor, const std::string& machine, double bias, bool highConfidence,
                          const std::function<void()>& beforeWork, bool screenCurves) {
    // Fewer readings than the shortest run the detectors judge: the user's words, every curve undecided.
    constexpr std::size_t MinCycles = 11;
    TPcrResult r;
    const std::size_t S = fluor.S, M = fluor.M;
    bool started = false;
    const bool ok = Trapped([&] {
        mlfWarningState("off");
        // The callback runs inside the trap, so a run-time error it raises is reported like one
        // from the detectors.
        if (beforeWork) beforeWork();
        r.Call.assign(S, 0.0);
        r.CallScore.assign(S, 0.0);
        r.Early.assign(S, 0.0);
        r.Certainty.assign(S, 0.0);
        r.SampleFlag.assign(S, 1.0);
        started = true;
        TVec weights;
        if (ScoreWeights(machine, bias, weights) != 0) {
            // Returning from the lambda counts as success, so this text is kept and the zeros and
            // flags set above stand as the result.
            r.ErrMsg = PcrTexts.Unknown;
            return;
        }
        if (screenCurves && S > 0 && M < MinCycles) {
            r.ErrMsg = "At least 11 cycles of data are required";
            return;
        }
        // Each curve is screened on its own first. Readings that cannot be judged (not a number, infinite, a
        // spike, a clipped top, a fall through the run) leave the curve undecided and uncertain; a curve whose
        // shape shows no reaction is negative. Neither goes to the detectors, which see the other curves as they
        // would without them.
        enum TScreened { Judged, Unsound, NoReaction };
        std::vector<TScreened> screened(S, Judged);
        std::vector<std::size_t> judged;
        for (std::size_t j = 0; j < S; ++j) {
            const double* f = fluor.Col(j);
            if (!screenCurves)
                judged.push_back(j);
            else if (CurveScreen::Fault(f, M) != CurveScreen::TFault::None)
                screened[j] = Unsound;
            else if (CurveScreen::ShowsNoReaction(f, M))
                screened[j] = NoReaction;
            else
                judged.push_back(j);
        }
        if (highConfidence) {
            TMat some(M, judged.size());
            for (std::size_t q = 0; q < judged.size(); ++q)
                std::copy(fluor.Col(judged[q]), fluor.Col(judged[q]) + M, some.Col(q));
            // Detector2 takes all judged curves in one call, so its column q belongs to curve
            // judged[q]. An error here reaches the outer trap and leaves the whole plate
            // undecided.
            TCalls c = Detector2(some);
            for (std::size_t q = 0; q < judged.size(); ++q) {
                r.Call[judged[q]] = c.Call[q];
                r.CallScore[judged[q]] = c.CallScore[q];
                r.Early[judged[q]] = c.Early[q];
            }
            r.ErrMsg = c.ErrMsg;
        } else {
            // One curve at a time, each in its own trap: a curve the detector fails on is that curve's
            // (undecided and uncertain), never the plate's.
            for (std::size_t j : judged) {
                TMat one(M, 1);
                std::copy(fluor.Col(j), fluor.Col(j) + M, one.Col(0));
                TCalls c;
                if (!Trapped([&] { c = Detector(weights, one); })) continue;
                r.Call[j] = c.Call[0];
                r.CallScore[j] = c.CallScore[0];
                r.Early[j] = c.Early[0];
                r.ErrMsg = c.ErrMsg;
            }
        }
        for (std::size_t j = 0; j < S; ++j) {
            if (screened[j] == NoReaction) {
                r.Call[j] = -1;
                r.CallScore[j] = -5;
            }
            // Certainty is the score on a scale from 0 to 1: a score of -1 gives 0.2, a curve
            // without reaction gives 1 and an unsound curve gives 0. SampleFlag is 1 exactly where
            // the call is 0.
            r.Certainty[j] = std::fabs(r.CallScore[j] / 5);
            r.SampleFlag[j] = r.Call[j] == 0 ? 1 : 0;
        }
    });
    if (!ok) {
        // The message of the trapped error is read back through mlfLasterr. Calls already filled
        // in are cleared so that no partial plate is returned.
        r.ErrMsg = std::string(PcrTexts.Failure) + PcrTexts.Separator + mlfLasterr();
        r.Call.assign(S, 0.0);
        r.CallScore.assign(S, 0.0);
        r.Certainty.assign(S, 0.0);
        r.SampleFlag.assign(S, 1.0);
        // Early has no size yet if the failure came before the arrays were set up; after that it
        // keeps the values it had.
        if (!started) r.Early.assign(S, 0.0);
    }
    return r;
}

} // namespace ScanCore::Detection
