// The screens that settle the obvious amplification curves of a run before any scoring: curves that never
// rise, straight lines (whose trend is taken out), smooth curves and early dips, large and tiny rises around
// the steepest bend, and kinked curves; with the cycle of the largest second difference that the rise screen
// uses.

#include "algorithms/scancore1/detection/AmpDetection.h"

#include <algorithm>
#include <cmath>

namespace ScanCore::Detection {

namespace {

// The largest singular value of an m x s matrix: the root of the largest eigenvalue of its smaller Gram
// matrix (cyclic Jacobi rotations).
double SpectralNorm(const TMat& a) {
    if (a.M == 0 || a.S == 0) return 0;
    if (a.S == 1) {
        double s = 0;
        for (double v : a.V)
            s += v * v;
        return std::sqrt(s);
    }
    // A matrix and its transpose have the same singular values, so the smaller Gram matrix is
    // enough: 45 x 96 needs only 45 x 45.
    const bool byCols = a.S <= a.M;
    const std::size_t k = byCols ? a.S : a.M;
    TVec g(k * k, 0.0);
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = i; j < k; ++j) {
            double s = 0;
            if (byCols)
                for (std::size_t r = 0; r < a.M; ++r)
                    s += a(r, i) * a(r, j);
            else
                for (std::size_t c = 0; c < a.S; ++c)
                    s += a(i, c) * a(j, c);
            g[i + j * k] = g[j + i * k] = s;
        }
    // A NaN has to be caught here: it makes every later comparison false, so the final maximum
    // would silently pass over it.
    for (double v : g)
        if (std::isnan(v)) return NaN();
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0, diag = 0;
        for (std::size_t i = 0; i < k; ++i) {
            diag += g[i + i * k] * g[i + i * k];
            for (std::size_t j = i + 1; j < k; ++j)
                off += g[i + j * k] * g[i + j * k];
        }
        // The limit is relative to the diagonal, so it does not depend on the scale of the data;
        // an all-zero matrix stops at once, since 0 <= 0.
        if (off <= 1e-32 * diag) break;
        for (std::size_t p = 0; p < k; ++p)
            for (std::size_t q = p + 1; q < k; ++q) {
                const double apq = g[p + q * k];
                if (apq == 0) continue;
                const double theta = (g[q + q * k] - g[p + p * k]) / (2 * apq);
                // The smaller root for the tangent, which keeps the rotation within 45 degrees.
                // For [2 1; 1 2], theta is 0 and t is 1, and the rotation leaves 1 and 3 on the
                // diagonal.
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (std::size_t r = 0; r < k; ++r) {
                    const double grp = g[r + p * k], grq = g[r + q * k];
                    g[r + p * k] = c * grp - s * grq;
                    g[r + q * k] = s * grp + c * grq;
                }
                // The rows are turned after the columns and read what that loop wrote; both halves
                // are needed to keep the matrix symmetric and its eigenvalues unchanged.
                for (std::size_t r = 0; r < k; ++r) {
                    const double gpr = g[p + r * k], gqr = g[q + r * k];
                    g[p + r * k] = c * gpr - s * gqr;
                    g[q + r * k] = s * gpr + c * gqr;
                }
            }
    }
    // Starting from 0 keeps a slightly negative eigenvalue, left by rounding, out of the square
    // root.
    double best = 0;
    for (std::size_t i = 0; i < k; ++i)
        best = std::max(best, g[i + i * k]);
    return std::sqrt(best);
}

// Per sample: the mean of |input - smoothed|.
TVec MeanNoise(const TMat& f, const TMat& s) {
    TVec n(f.S, 0.0);
    for (std::size_t j = 0; j < f.S; ++j) {
        double sum = 0;
        for (std::size_t i = 0; i < f.M; ++i)
            sum += std::fabs(f(i, j) - s(i, j));
        n[j] = sum / static_cast<double>(f.M);
    }
    return n;
}

TVec Cycles(std::size_t from, std::size_t to) {
    TVec c;
    for (std::size_t i = from; i <= to; ++i)
        c.push_back(static_cast<double>(i));
    return c;
}

double RoundHalfAway(double x) {
    return std::round(x);
}

} // namespace

// Slides an eight-cycle window along each undecided curve and stops at the first slope above 0.01.
// A NaN slope compares false and so counts as no rise.
void DecreaseAll(const TMat& f, TVec& signal) {
    for (std::size_t j = 0; j < f.S; ++j) {
        if (signal[j] == -1) continue;
        bool rises = false;
        for (std::size_t k = 0; k + 8 < f.M && !rises; ++k) {
            double sv = 0, sav = 0;
            for (std::size_t a = 0; a < 8; ++a) {
                sv += f(k + a, j);
                sav += static_cast<double>(a + 1) * f(k + a, j);
            }
            // Second row of inv([8 36; 36 204]) applied to (sum, sum of abscissa times value).
            const double slope = (-36.0 / 336.0) * sv + (8.0 / 336.0) * sav;
            // For the values 1 to 8 the sums are 36 and 204, giving (-1296 + 1632) / 336 = 1, the
            // slope per cycle.
            rises = slope > 0.01;
        }
        if (!rises) signal[j] = -1;
    }
}

TMat LinearSignal(const TMat& f) {
    TMat keep = f;
    const TMat s = TwelvePass(f);
    TMat noise(f.M, f.S);
    for (std::size_t i = 0; i < f.V.size(); ++i)
        noise.V[i] = f.V[i] - s.V[i];
    // One noise level for the whole plate: every sample enters the norm, so a noisy sample raises
    // the limit for the others too.
    const double nm = SpectralNorm(noise) / static_cast<double>(f.M);
    if (f.M < 5) mlfError("Index exceeds matrix dimensions.");
    const TVec x = Cycles(5, f.M);
    for (std::size_t j = 0; j < f.S; ++j) {
        double p[2], normr = 0;
        // The offset of 4 pairs row index 4 with cycle 5; the first four cycles take no part in
        // the fit.
        mclPolyfit(x.data(), s.Col(j) + 4, x.size(), 1, p, &normr);
        // The line is judged on the smoothed curve but subtracted from the input values, over all
        // cycles including the first four.
        if (normr / static_cast<double>(f.M - 4) < 32 * nm)
            for (std::size_t i = 0; i < f.M; ++i)
                keep(i, j) -= mclPolyval(p, 1, static_cast<double>(i + 1));
    }
    return keep;
}

void SNCall(const TMat& f, TVec& signal) {
    const TMat s = TwelvePass(f);
    const TVec nm = MeanNoise(f, s);
    if (f.M < 5) mlfError("Index exceeds matrix dimensions.");
    const TVec x = Cycles(5, f.M);
    for (std::size_t j = 0; j < f.S; ++j) {
        // Only undecided samples are tested for a good quadratic fit; the dip test further down
        // visits every sample and can replace a -1 set here with 0.
        if (!(std::isnan(signal[j]) || signal[j] == 0)) continue;
        double p[3];
        mclPolyfit(x.data(), s.Col(j) + 4, x.size(), 2, p, nullptr);
        double worst = NaN();
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double r = std::fabs(s(i + 4, j) - mclPolyval(p, 2, x[i]));
            if (!std::isnan(r) && (std::isnan(worst) || r > worst)) worst = r;
        }
        // A largest residual of 0.4 over a mean noise of 0.1 gives 4, below 8, so the curve is no
        // more than a parabola. A NaN ratio leaves the signal as it is.
        if (worst / nm[j] < 8) signal[j] = -1;
    }
    if (f.M < 3) return;
    TVec d2(f.M - 2);
    for (std::size_t j = 0; j < f.S; ++j) {
        for (std::size_t r = 0; r + 2 < f.M; ++r)
            d2[r] = s(r + 2, j) - 2 * s(r + 1, j) + s(r, j);
        const auto [mn, at] = Extreme<false>(d2.data(), d2.size());
        const double mx = Extreme<true>(d2.data(), d2.size()).first;
        if (std::fabs(mn) > 2 * mx && at < 7) signal[j] = 0;
    }
}

TCPScore CPScore(const TVec& cycle, const TVec& fluor, double deltaF) {
    (void)cycle;
    const std::size_t n = fluor.size();
    TVec d2(n, 0.0);
    for (std::size_t k = 1; k + 1 < n; ++k)
        d2[k] = fluor[k - 1] - 2 * fluor[k] + fluor[k + 1];
    const auto sgn = [](double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : (std::isnan(v) ? NaN() : 0.0)); };
    // Allowed: positions 6 .. with the sign sum of the three second differences around them at 3.
    TVec kept(n, 0.0);
    for (std::size_t k = 5; k + 1 < n; ++k) {
        const double sum = sgn(d2[k - 1]) + sgn(d2[k]) + sgn(d2[k + 1]);
        if (!(sum < 3)) kept[k] = d2[k];
    }
    auto [top, at] = Extreme<true>(kept.data(), n);
    (void)top;
    double j = static_cast<double>(at ? at : 1);
    const std::size_t lo = std::max<std::size_t>(1, static_cast<std::size_t>(j) - 1);
    const std::size_t hi = std::min<std::size_t>(n, static_cast<std::size_t>(j) + 1);
    double zero = NaN();
    // Two differences fix the line exactly. With j = 20 and kept values 1, 3, 1 at positions 19 to
    // 21, they are 2 at 19 and -2 at 20, so zero is 19.5. At either end of the curve zero stays
    // NaN and j stays whole.
    if (hi - lo >= 2) {
        TVec xs, ys;
        for (std::size_t r = lo; r < hi; ++r) {
            xs.push_back(static_cast<double>(r));
            ys.push_back(kept[r] - kept[r - 1]);
        }
        const TLine l = LineFit(xs.data(), ys.data(), xs.size());
        zero = -l.Intercept / l.Slope;
    }
    if (j - 1 < zero && zero < j + 1) j = zero;
    // The floor of 0.01 keeps the logarithm finite for a zero or negative deltaF. For j = 15 and
    // deltaF = 10 the score is 4 * (1 - 0.5) = 2.
    return {4 * (std::log10(std::max(0.01, (j / 15) * deltaF)) - 0.5), j};
}

TVec ObviousCall(const TMat& f, TVec& signal) {
    const TMat s = TwelvePass(f);
    const TVec nm = MeanNoise(f, s);
    const std::size_t M = f.M;
    TVec fmax(f.S, 0.0), fmin(f.S, 0.0);
    const TVec cyc = Cycles(1, M);
    for (std::size_t i = 0; i < f.S; ++i) {
        const TVec col = s.Column(i);
        // Only the position is used, so the deltaF of 1 has no effect on the result.
        const double d = CPScore(cyc, col, 1).Cp;
        const double dr = RoundHalfAway(d);
        if (d >= static_cast<double>(M) - 5) {
            signal[i] = 0;
            fmin[i] = At(col, dr);
            fmax[i] = col[M - 1];
        } else if (d > 5) {
            // Two cycles before the bend to five after it, cut to the curve: d = 20.4 with M = 40
            // gives 18 to 25. A d of 5 or less gets no window; both extremes stay 0 and the sample
            // ends as -1 below.
            const std::size_t a = static_cast<std::size_t>(std::max(dr - 2, 1.0));
            const std::size_t b = static_cast<std::size_t>(std::min(dr + 5, static_cast<double>(M)));
            const auto [mn, imin] = Extreme<false>(col.data() + a - 1, b - a + 1);
            const auto [mx, imax] = Extreme<true>(col.data() + a - 1, b - a + 1);
            // A minimum after the maximum means the curve falls, so the rise is made 0.
            fmin[i] = imin > imax ? mx : mn;
            fmax[i] = mx;
        }
    }
    TVec change(f.S);
    for (std::size_t i = 0; i < f.S; ++i) {
        change[i] = (fmax[i] - fmin[i]) / nm[i];
        if (change[i] <= 0) change[i] = 0;
        if (change[i] > 23) signal[i] = 1;
        // Comes last so that a tiny rise overrules a high ratio: 0.009 over a noise of 0.0003 is
        // 30, which sets 1, and then becomes -1.
        if (fmax[i] - fmin[i] < 0.01) signal[i] = -1;
    }
    return change;
}

void D2Call(const TMat& f, TVec& signal) {
    for (std::size_t i = 0; i < f.S; ++i) {
        TVec t = Detrend2(f.Col(i), f.M);
        const double lo = Extreme<false>(t.data(), t.size()).first,
                     hi = Extreme<true>(t.data(), t.size()).first;
        // Scaling to 0..1 makes the 0.65 limit relative to the curve's own extent: 0.2, 0.9, 0.8
        // bends by 0.8 and is rejected. A constant curve turns into NaN, which the loop skips, so
        // its signal is unchanged.
        for (double& v : t)
            v = (v - lo) / (hi - lo);
        double worst = NaN();
        for (std::size_t r = 1; r + 1 < f.M; ++r) {
            const double v = std::fabs(t[r - 1] - 2 * t[r] + t[r + 1]);
            if (!std::isnan(v) && (std::isnan(worst) || v > worst)) worst = v;
        }
        if (worst > 0.65) signal[i] = -1;
    }
}

} // namespace ScanCore::Detection
