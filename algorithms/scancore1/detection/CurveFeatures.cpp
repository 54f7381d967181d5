// The numbers that reduce one amplification curve to its feature scores (rise, scatter about a line, steepest
// logit slope, departure from the flattest stretch, scatter about a smoothing spline, path length per rise,
// the sharpest bend), and the small numerics the detectors share.

#include "algorithms/scancore1/detection/AmpDetection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ScanCore::Detection {

namespace {
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double Floor = 1000 * Eps;

// max(a, b) of two scalars, a NaN operand ignored.
double Max2(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}
} // namespace

// Least squares by sums about the means: x = 1, 2, 3 with y = 2, 4, 6 gives sxy 4 and sxx 2, so
// slope 2 and intercept 4 - 2 * 2 = 0. A NaN in y reaches the slope without an error.
TLine LineFit(const double* x, const double* y, std::size_t n) {
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    if (n < 2 || sxx == 0)
        mlfError("polyfit: the data hold fewer distinct points than the fit has coefficients.");
    const double slope = sxy / sxx;
    return {slope, my - slope * mx};
}

// Divides by n - 1, so 1, 2, 3 gives 1. No values give 0, and so does a single one unless it is
// NaN.
double SampleStd(const double* v, std::size_t n) {
    if (n <= 1) return n == 1 && std::isnan(v[0]) ? v[0] : 0.0;
    double m = 0;
    for (std::size_t i = 0; i < n; ++i)
        m += v[i];
    m /= static_cast<double>(n);
    double s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += (v[i] - m) * (v[i] - m);
    return std::sqrt(s / static_cast<double>(n - 1));
}

double MedianOf(TVec v) {
    if (v.empty()) return NaN();
    // NaN has to be caught before the sort, because it breaks the ordering that std::sort relies
    // on.
    for (double x : v)
        if (std::isnan(x)) return x;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Values of the cubic smoothing spline at its own sites: solves a banded system for u, one unknown
// per inner site, then subtracts a correction from y. With p = 1 the correction is zero and y
// comes back; two sites leave nothing to solve and also return y. A null w means unit weights.
TVec SmoothAtSites(const TVec& x, const TVec& y, const TVec* w, double p) {
    const std::size_t n = x.size();
    if (n < 2) mlfError("csaps: at least two data sites are needed.");
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(x[i]) || std::isnan(y[i])) mlfError("csaps: the data hold NaN values.");
        // The sites must ascend strictly, since the spacings h are divided by below; UniqueRuns
        // delivers them in that order.
        if (i && !(x[i] > x[i - 1])) mlfError("csaps: the data sites must be distinct.");
    }
    TVec iw(n, 1.0);
    if (w)
        for (std::size_t i = 0; i < n; ++i)
            iw[i] = 1 / (*w)[i];
    const std::size_t m = n - 2;
    TVec h(n - 1), c0(m), c1(m), c2(m), u(m);
    for (std::size_t i = 0; i + 1 < n; ++i)
        h[i] = x[i + 1] - x[i];
    // The entries that take a second difference over sites i to i + 2; unit spacing gives 1, -2,
    // 1.
    for (std::size_t i = 0; i < m; ++i) {
        c0[i] = 1 / h[i];
        c2[i] = 1 / h[i + 1];
        c1[i] = -(c0[i] + c2[i]);
    }
    if (m > 0) {
        // The symmetric band (main diagonal d0, first and second off-diagonals d1, d2) of
        // 6(1-p) QT W^-1 QT' + p R, solved by its banded Cholesky factor.
        const double f = 6 * (1 - p);
        TVec d0(m), d1(m, 0.0), d2(m, 0.0);
        for (std::size_t j = 0; j < m; ++j) {
            // With unit spacing, unit weights and p = 0.5, f is 3: the diagonal is 3 * (1 + 4 + 1)
            // + 0.5 * 2 * 2 = 20, the first off-diagonal 3 * (-2 - 2) + 0.5 = -11.5 and the second
            // 3.
            d0[j] = f * (c0[j] * c0[j] * iw[j] + c1[j] * c1[j] * iw[j + 1] + c2[j] * c2[j] * iw[j + 2]) +
                    p * 2 * (h[j] + h[j + 1]);
            if (j >= 1) d1[j] = f * (c1[j - 1] * c0[j] * iw[j] + c2[j - 1] * c1[j] * iw[j + 1]) + p * h[j];
            if (j >= 2) d2[j] = f * (c2[j - 2] * c0[j] * iw[j]);
            u[j] = c0[j] * y[j] + c1[j] * y[j + 1] + c2[j] * y[j + 2];
        }
        // L with diagonal l0 and sub-diagonals l1 (j, j-1), l2 (j, j-2).
        TVec l0(m), l1(m, 0.0), l2(m, 0.0);
        for (std::size_t j = 0; j < m; ++j) {
            if (j >= 2) l2[j] = d2[j] / l0[j - 2];
            if (j >= 1) l1[j] = (d1[j] - (j >= 2 ? l2[j] * l1[j - 1] : 0)) / l0[j - 1];
            const double s = d0[j] - l1[j] * l1[j] - l2[j] * l2[j];
            // Written as a negation so that a NaN pivot is stopped as well as a zero or negative
            // one.
            if (!(s > 0)) mlfError("csaps: the smoothing system could not be solved.");
            l0[j] = std::sqrt(s);
        }
        for (std::size_t j = 0; j < m; ++j) {
            double v = u[j];
            if (j >= 1) v -= l1[j] * u[j - 1];
            if (j >= 2) v -= l2[j] * u[j - 2];
            u[j] = v / l0[j];
        }
        // Runs backwards because row k needs the finished u[k + 1] and u[k + 2]. The test k-- > 0
        // lets the unsigned index reach 0 and then stop.
        for (std::size_t k = m; k-- > 0;) {
            double v = u[k];
            if (k + 1 < m) v -= l1[k + 1] * u[k + 1];
            if (k + 2 < m) v -= l2[k + 2] * u[k + 2];
            u[k] = v / l0[k];
        }
    }
    TVec a(n);
    for (std::size_t k = 0; k < n; ++k) {
        // An inner site can touch three columns, but the first site has only column 0 and the last
        // only column m - 1; the tests on k drop the others.
        double qu = 0;
        if (k < m) qu += c0[k] * u[k];
        if (k >= 1 && k - 1 < m) qu += c1[k - 1] * u[k - 1];
        if (k >= 2 && k - 2 < m) qu += c2[k - 2] * u[k - 2];
        a[k] = y[k] - 6 * (1 - p) * qu * iw[k];
    }
    return a;
}

// Each pass moves an inner row by an eighth of its second difference, so a column 0, 8, 0 becomes
// 0, 6, 0 and then 0, 4.5, 0. The end rows stay fixed, and prev keeps a row from reading a
// neighbour already changed in the same pass.
TMat TwelvePass(const TMat& f) {
    TMat s = f;
    if (f.M < 3) return s;
    TVec prev(f.M);
    for (std::size_t j = 0; j < f.S; ++j) {
        double* c = s.Col(j);
        for (int pass = 0; pass < 12; ++pass) {
            std::copy(c, c + f.M, prev.begin());
            for (std::size_t r = 1; r + 1 < f.M; ++r)
                c[r] = prev[r] + 0.125 * (prev[r - 1] - 2 * prev[r] + prev[r + 1]);
        }
    }
    return s;
}

TVec Detrend2(const double* f, std::size_t m) {
    TVec x(m);
    for (std::size_t i = 0; i < m; ++i)
        x[i] = static_cast<double>(i + 1);
    double p[3];
    mclPolyfit(x.data(), f, m, 2, p, nullptr);
    TVec r(m);
    for (std::size_t i = 0; i < m; ++i)
        r[i] = f[i] - mclPolyval(p, 2, x[i]);
    return r;
}

// ---- feature scores

double Change(const TVec& f) {
    const std::size_t m = f.size();
    if (m < 8) mlfError("Index exceeds matrix dimensions.");
    // Mean of seven late points less mean of seven early ones, leaving out the very last and the
    // very first. For 40 points these are indices 32 to 38 and 1 to 7.
    double late = 0, early = 0;
    for (std::size_t i = m - 8; i < m - 1; ++i)
        late += f[i];
    for (std::size_t i = 1; i < 8; ++i)
        early += f[i];
    return late / 7 - early / 7;
}

double NonLinearity(const TVec& f) {
    const std::size_t m = f.size();
    TVec c(m), r(m);
    for (std::size_t i = 0; i < m; ++i)
        c[i] = static_cast<double>(i + 1);
    const TLine l = LineFit(c.data(), f.data(), m);
    for (std::size_t i = 0; i < m; ++i)
        r[i] = f[i] - l.At(c[i]);
    return SampleStd(r.data(), m);
}

double Efficiency(const TVec& fin) {
    const std::size_t m = fin.size();
    double score = 0;
    if (m == 0) return score;
    const double lo = Extreme<false>(fin.data(), m).first;
    TVec f(m);
    for (std::size_t i = 0; i < m; ++i)
        f[i] = fin[i] - lo;
    const double hi = Extreme<true>(f.data(), m).first;
    if (hi == 0) return score;
    // Kept points: cycle and logit, where the logit's magnitude is at most 4 (a negative ratio has the
    // complex logarithm ln|r| + i pi).
    TVec kc, kl;
    for (std::size_t i = 0; i < m; ++i) {
        // The net shift of minus Eps keeps the peak's ratio below 1, so 1 - v is not zero. The
        // limit of 4 on the logit keeps ratios between about 0.018 and 0.982, the rising part of
        // the curve.
        const double v = f[i] / hi - 2 * Eps + Eps;
        const double r = v / (1 - v);
        const double l = std::log(std::fabs(r));
        const double mag = r < 0 ? std::hypot(l, M_PI) : std::fabs(l);
        if (mag > 4) continue;
        kc.push_back(static_cast<double>(i + 1));
        // NaN makes the slope of any window holding this point NaN, and Max2 then passes that
        // window over.
        kl.push_back(r < 0 ? NaN() : l);
    }
    TVec wc, wl;
    for (std::size_t i = 1; i + 7 <= m; ++i) {
        wc.clear();
        wl.clear();
        for (std::size_t k = 0; k < kc.size(); ++k)
            if (kc[k] >= static_cast<double>(i) && kc[k] <= static_cast<double>(i + 7)) {
                wc.push_back(kc[k]);
                wl.push_back(kl[k]);
            }
        // A window spans eight cycles and needs at least six kept points. Points are matched by
        // cycle number, as dropped ones leave gaps in kc. The score starts at 0, so falling
        // windows cannot lower it.
        if (wc.size() > 5) score = Max2(score, LineFit(wc.data(), wl.data(), wc.size()).Slope);
    }
    return score;
}

double BrantTest(const TVec& f) {
    const std::size_t m = f.size();
    TVec c(m);
    for (std::size_t i = 0; i < m; ++i)
        c[i] = static_cast<double>(i + 1);
    TLine flat{Inf, Inf};
    std::size_t first = 0; // 1-based start of the flattest window; 0: none
    // Windows hold nine points and the last one tried ends a cycle before the curve does, so ten
    // points are the minimum. The strict comparison keeps the earlier of equally flat windows and
    // skips NaN slopes.
    for (std::size_t i = 1; i + 9 <= m; ++i) {
        const TLine l = LineFit(c.data() + i - 1, f.data() + i - 1, 9);
        if (std::fabs(l.Slope) < std::fabs(flat.Slope)) {
            flat = l;
            first = i;
        }
    }
    if (first == 0) mlfError("Index exceeds matrix dimensions.");
    double res[9];
    for (std::size_t k = 0; k < 9; ++k)
        res[k] = f[first - 1 + k] - flat.At(c[first - 1 + k]);
    // Floor keeps the division below defined when the flattest window lies exactly on its line.
    const double noise = SampleStd(res, 9) + Floor;
    double score = NaN();
    bool any = false;
    // Starts at the window's own last cycle, so first = 1 scores cycles 9 to m. The score stays
    // NaN if no departure is a number.
    for (std::size_t i = first + 8; i <= m; ++i) {
        const double v = (f[i - 1] - flat.At(c[i - 1])) / noise;
        if (std::isnan(v)) continue;
        if (!any || v > score) score = v;
        any = true;
    }
    return score;
}

double Noise(const TVec& f) {
    const std::size_t m = f.size();
    TVec c(m);
    for (std::size_t i = 0; i < m; ++i)
        c[i] = static_cast<double>(i + 1);
    const TVec s = SmoothAtSites(c, f, nullptr, 0.5);
    TVec d(m);
    for (std::size_t i = 0; i < m; ++i)
        d[i] = s[i] - f[i];
    return Max2(SampleStd(d.data(), m), Floor);
}

// Smallest ratio of path length to net rise over seven neighbouring points. A steady rise gives 1;
// 0, 1, 3, 2, 4, 5, 6 gives 8 / 6. Windows that do not rise are skipped, so a curve without any
// rise, or with under eight points, returns infinity.
double NoiseSignalRatio(const TVec& f) {
    double score = Inf;
    const std::size_t n = f.size();
    for (std::size_t k = 4; k + 4 <= n; ++k) {
        double noise = 0;
        for (std::size_t i = k - 3; i < k + 3; ++i)
            noise += std::fabs(f[i] - f[i - 1]);
        const double signal = f[k + 2] - f[k - 4];
        if (signal > 0 && noise / signal < score) score = noise / signal;
    }
    return score;
}

TVec Inflection(const TVec& f) {
    const std::size_t m = f.size();
    double angle = -Inf, change = -Inf, cpx = -Inf;
    TVec c(m);
    for (std::size_t i = 0; i < m; ++i)
        c[i] = static_cast<double>(i + 1);
    bool ran = false;
    // Cycle i ends the first five-point line and begins the second, so nine points are needed;
    // shorter curves return an empty vector.
    for (std::size_t i = 5; i + 4 <= m; ++i) {
        ran = true;
        const TLine p1 = LineFit(c.data() + i - 5, f.data() + i - 5, 5);
        const TLine p2 = LineFit(c.data() + i - 1, f.data() + i - 1, 5);
        const double t = std::atan(p2.Slope - p1.Slope);
        if (t > angle) angle = t;
        // How far the later line has left the earlier one at the window's end: a flat line
        // followed by slope 1 from the same point gives 4.
        double d = p2.At(static_cast<double>(i + 4)) - p1.At(static_cast<double>(i + 4));
        double res[10];
        for (std::size_t k = 0; k < 5; ++k) {
            res[k] = p1.At(c[i - 5 + k]) - f[i - 5 + k];
            res[5 + k] = p2.At(c[i - 1 + k]) - f[i - 1 + k];
        }
        const double n = SampleStd(res, 10);
        // Without scatter the gap has no scale, so such a cycle counts for the angle only. If no
        // cycle has scatter, change and cpx stay at minus infinity.
        if (n > 0) {
            d = d / n;
            if (d > change) {
                change = d;
                cpx = static_cast<double>(i) * change;
            }
        }
    }
    if (!ran) return {};
    return {angle, change, cpx};
}

// Sorts by x and merges equal x into one site with the mean y and the count as weight: x = 2, 1, 2
// with y = 4, 1, 6 gives X 1, 2, Y 1, 5 and W 1, 2.
TSmoothFit UniqueRuns(const TVec& x, const TVec& y) {
    const std::size_t n = x.size();
    if (y.size() < n) mlfError("Index exceeds matrix dimensions.");
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    TSmoothFit r;
    // Larger than the largest x, so the last run also sees a change and is written out.
    const double sentinel = n ? Extreme<true>(x.data(), n).first + 1 : 0;
    double weight = 0, sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double here = x[order[k]];
        weight += 1;
        sum += y[order[k]];
        const double next = k + 1 < n ? x[order[k + 1]] : sentinel;
        if (next != here) {
            r.X.push_back(here);
            r.Y.push_back(sum / weight);
            r.W.push_back(weight);
            weight = 0;
            sum = 0;
        }
    }
    return r;
}

} // namespace ScanCore::Detection
