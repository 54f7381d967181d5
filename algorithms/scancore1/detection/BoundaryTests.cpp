// The spike filter that replaces isolated outliers of one curve by a local median, and the boundary test that
// recognises rises at the very start or the very end of a run by fitting the scaled curve to fixed model
// curves.

#include "algorithms/scancore1/detection/AmpDetection.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ScanCore::Detection {

namespace {

// The early and late sigmoids of the first stage: 45 points from the first to the last cycle.
const double EarlyModels[45][4] = {
    {0.0376, 0.0566, -0.0080, -0.0119}, {0.0685, 0.0893, -0.0074, -0.0063},
    {0.1243, 0.1400, -0.0059, -0.0014}, {0.2122, 0.2113, -0.0051, 0.0028},
    {0.3382, 0.3062, -0.0044, 0.0055},  {0.4924, 0.4216, -0.0036, 0.0058},
    {0.6478, 0.5454, -0.0026, 0.0046},  {0.7782, 0.6641, -0.0011, 0.0028},
    {0.8682, 0.7663, -0.0031, 0.0015},  {0.9270, 0.8439, -0.0077, 0.0011},
    {0.9600, 0.8993, -0.0103, 0.0010},  {0.9784, 0.9352, -0.0074, 0.0005},
    {0.9885, 0.9607, -0.0019, -0.0010}, {0.9936, 0.9752, -0.0008, -0.0018},
    {0.9977, 0.9851, -0.0042, -0.0016}, {0.9977, 0.9905, -0.0085, -0.0010},
    {0.9997, 0.9941, -0.0088, -0.0004}, {1.0002, 0.9965, -0.0065, -0.0001},
    {0.9994, 0.9977, -0.0033, -0.0003}, {1.0006, 0.9986, 0.0000, -0.0002},
    {0.9990, 0.9992, 0.0006, 0.0006},   {1.0005, 0.9992, -0.0020, 0.0014},
    {0.9999, 1.0000, -0.0034, 0.0020},  {1.0002, 1.0004, -0.0004, 0.0015},
    {1.0003, 0.9995, 0.0029, -0.0011},  {0.9994, 1.0001, 0.0033, -0.0034},
    {1.0010, 1.0004, 0.0005, -0.0040},  {1.0000, 1.0001, -0.0058, -0.0026},
    {1.0008, 0.9998, -0.0084, -0.0014}, {1.0010, 1.0010, -0.0012, -0.0015},
    {1.0007, 1.0002, 0.0214, -0.0032},  {1.0009, 1.0001, 0.0655, -0.0052},
    {0.9994, 0.9998, 0.1367, -0.0058},  {1.0001, 1.0005, 0.2362, -0.0030},
    {1.0006, 0.9998, 0.3607, 0.0055},   {1.0006, 0.9997, 0.5025, 0.0259},
    {1.0001, 0.9999, 0.6475, 0.0665},   {1.0000, 1.0002, 0.7793, 0.1352},
    {1.0008, 0.9998, 0.8826, 0.2357},   {0.9991, 1.0000, 0.9519, 0.3643},
    {0.9993, 1.0000, 0.9903, 0.5088},   {0.9994, 1.0001, 1.0043, 0.6518},
    {1.0003, 0.9999, 1.0023, 0.7809},   {0.9993, 1.0003, 0.9923, 0.8944},
    {1.0007, 0.9994, 0.9786, 0.9998},
};

// NaN is passed on instead of becoming 0, so a NaN reading spoils the sign sums it touches in
// FilterOutliers and those rows fail the comparison with 1.
double Sign(double v) {
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : (std::isnan(v) ? NaN() : 0.0));
}

// Each model column fitted on the regressors 1, cycle / M and the curve: the fitted curves (M x K) and the
// curve's coefficient of every model.
void FitModels(const TVec& s, const TMat& model, TMat& fits, TVec& coefS) {
    const std::size_t M = s.size(), K = model.S;
    double sc = 0, scc = 0, ss = 0, sss = 0, scs = 0;
    TVec c(M);
    for (std::size_t n = 0; n < M; ++n) {
        // Scaling the cycle to at most 1 keeps sc and scc in the order of M instead of M squared
        // and M cubed.
        c[n] = static_cast<double>(n + 1) / static_cast<double>(M);
        sc += c[n];
        scc += c[n] * c[n];
        ss += s[n];
        sss += s[n] * s[n];
        scs += c[n] * s[n];
    }
    // The least-squares normal equations, shared by all model columns. The matrix is symmetric, so
    // Solve3's column layout reads the same by rows. A NaN reading makes every coefficient NaN,
    // which BoundaryCp skips through !(coefS > 0).
    const std::array<double, 9> a = {static_cast<double>(M), sc, ss, sc, scc, scs, ss, scs, sss};
    TVec rhs(3 * K, 0.0);
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t n = 0; n < M; ++n) {
            rhs[3 * k] += model(n, k);
            rhs[1 + 3 * k] += c[n] * model(n, k);
            rhs[2 + 3 * k] += s[n] * model(n, k);
        }
    const TVec coef = Solve3(a, rhs, K);
    fits = TMat(M, K);
    coefS.assign(K, 0.0);
    for (std::size_t k = 0; k < K; ++k) {
        // The intercept and slope absorb the baseline and a straight drift, so a positive curve
        // coefficient means the model rises with what remains of the curve.
        coefS[k] = coef[2 + 3 * k];
        for (std::size_t n = 0; n < M; ++n)
            fits(n, k) = coef[3 * k] + c[n] * coef[1 + 3 * k] + s[n] * coef[2 + 3 * k];
    }
}

// The smallest, over the model columns, of the squared differences to fitted curve m summed over cycles
// lo .. hi (1-based), divided by 128; NaN sums are passed over.
double NormDiff(const TMat& model, const TMat& fits, std::size_t m, double from, double to) {
    // The bound is raised to 1 before the cast because a negative double has no valid unsigned
    // value: 4 - 7 = -3 becomes cycle 1. The upper bound is not checked against the rows here;
    // callers cap it at M.
    const std::size_t lo = static_cast<std::size_t>(std::max(from, 1.0));
    const std::size_t hi = to < 1 ? 0 : static_cast<std::size_t>(to);
    double best = NaN();
    // Fitted curve m is compared with every model, so its best match may be a column other than m.
    for (std::size_t k = 0; k < model.S; ++k) {
        double sum = 0;
        for (std::size_t n = lo - 1; n < hi; ++n) {
            const double d = model(n, k) - fits(n, m);
            sum += d * d;
        }
        if (!std::isnan(sum) && (std::isnan(best) || sum < best)) best = sum;
    }
    // The divisor is fixed whatever the window length: a limit of 0.0009 means a squared sum below
    // 0.1152. If all sums are NaN the result is NaN and fails any "less than" test.
    return best / 128;
}

} // namespace

// Solves the 3 x 3 system a x = b for k right-hand sides (b 3 x k by columns) by elimination with row
// pivoting; a singular system gives infinite or NaN coefficients.
TVec Solve3(std::array<double, 9> a, TVec b, std::size_t k) {
    for (std::size_t c = 0; c < 3; ++c) {
        std::size_t piv = c;
        for (std::size_t r = c + 1; r < 3; ++r)
            if (std::fabs(a[r + 3 * c]) > std::fabs(a[piv + 3 * c])) piv = r;
        if (piv != c) {
            for (std::size_t j = 0; j < 3; ++j)
                std::swap(a[c + 3 * j], a[piv + 3 * j]);
            for (std::size_t j = 0; j < k; ++j)
                std::swap(b[c + 3 * j], b[piv + 3 * j]);
        }
        for (std::size_t r = c + 1; r < 3; ++r) {
            // The factor is taken first because the loop below overwrites a[r + 3 * c] on its
            // first pass.
            const double f = a[r + 3 * c] / a[c + 3 * c];
            for (std::size_t j = c; j < 3; ++j)
                a[r + 3 * j] -= f * a[c + 3 * j];
            for (std::size_t j = 0; j < k; ++j)
                b[r + 3 * j] -= f * b[c + 3 * j];
        }
    }
    // Back substitution runs from the last unknown to the first, so the rows of b below c already
    // hold solutions.
    for (std::size_t j = 0; j < k; ++j)
        for (std::size_t c = 3; c-- > 0;) {
            double v = b[c + 3 * j];
            for (std::size_t r = c + 1; r < 3; ++r)
                v -= a[c + 3 * r] * b[r + 3 * j];
            b[c + 3 * j] = v / a[c + 3 * c];
        }
    return b;
}

// Candidates are found by the sign pattern of the second difference, then confirmed by their
// distance from the smoothed curve. Returns true only if a reading was replaced; fewer than five
// readings are left alone.
bool FilterOutliers(const TVec& cycle, TVec& fluor, const TVec& smooth, double noise) {
    const std::size_t n = fluor.size();
    if (n < 5) return false;
    TVec sign(n, 0.0);
    for (std::size_t k = 1; k + 1 < n; ++k)
        sign[k] = Sign(fluor[k - 1] - 2 * fluor[k] + fluor[k + 1]);
    TVec two;
    // A lone spike on a flat curve gives signs 0, 1, -1, 1, 0: the sum at the spike is 1, at its
    // direct neighbours 0. The cycle value is stored and later used as a 1-based row, so cycle
    // must count 1, 2, 3 and so on. The loop limits leave two readings on either side for the
    // median.
    for (std::size_t k = 2; k + 2 < n; ++k)
        if (std::fabs(sign[k - 1] + sign[k] + sign[k + 1]) == 1) two.push_back(cycle.at(k));
    if (two.empty()) return false;
    // Medians are taken from this untouched copy, so one replacement cannot influence the next.
    const TVec keep = fluor;
    TVec outliers;
    for (double o : two) {
        const double residue = std::fabs(At(keep, o) - At(smooth, o));
        if (residue > 4 * noise) outliers.push_back(o);
    }
    for (double o : outliers) {
        TVec five;
        for (double d = -2; d <= 2; ++d)
            five.push_back(At(keep, o + d));
        fluor[static_cast<std::size_t>(o) - 1] = MedianOf(five);
    }
    return !outliers.empty();
}

// Returns the first match in list order, not the best one; 0 with NaN means that no model matched.
TBoundary BoundaryCp(const TVec& s) {
    const std::size_t M = s.size();
    TBoundary r{0, NaN()};
    if (M < 2) mlfError("Index exceeds matrix dimensions.");
    // First stage: the table's sigmoids laid over the run.
    {
        TMat model(M, 4);
        // Cycles per table interval: with M = 89 it is 2, so cycle 2 lies halfway between the
        // first two table rows.
        const double step = static_cast<double>(M - 1) / 44;
        for (std::size_t n = 0; n < M; ++n) {
            const double t = static_cast<double>(n) / step; // position on the table, from 0
            // The last cycle gives t = 44; capping i at 43 keeps row i + 1 inside the table, and w
            // = 1 then yields its last row.
            std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(t), 43);
            const double x0 = 1 + static_cast<double>(i) * step, x1 = 1 + static_cast<double>(i + 1) * step;
            const double w = (static_cast<double>(n + 1) - x0) / (x1 - x0);
            for (std::size_t k = 0; k < 4; ++k)
                model(n, k) = EarlyModels[i][k] + w * (EarlyModels[i + 1][k] - EarlyModels[i][k]);
        }
        // The crossing point reported for each table column, which also places its comparison
        // window: 38 with M = 45 compares cycles 31 to 45.
        const double cp[4] = {4, 4, 33, 38};
        TMat fits;
        TVec coefS;
        FitModels(s, model, fits, coefS);
        for (std::size_t m = 0; m < 4; ++m) {
            if (!(coefS[m] > 0)) continue;
            if (NormDiff(model, fits, m, cp[m] - 7, std::min(cp[m] + 9, static_cast<double>(M))) < 0.0009)
                return {1, cp[m]};
        }
    }
    // Second stage: logistic rises near both ends and late ramps.
    double best = -1, x = 0;
    // Searches for the level f at which a logistic curve's second derivative, proportional to f(1
    // - f)(1 - 2f), is largest; on this grid that is 0.21.
    for (int g = 0; g <= 100; ++g) {
        const double f = g * 0.01;
        const double v = f * (1 - f) * (1 - f) - f * f * (1 - f);
        if (v > best) {
            best = v;
            x = f;
        }
    }
    const double y = x / (1 - x);
    // The order matters: the first ten entries become logistic columns and the rest ramps, told
    // apart below by k < 10.
    TVec cp = {2, 3, 4, 5, 6, 7};
    for (double d : {5.0, 4.0, 3.0, 2.0})
        cp.push_back(static_cast<double>(M) - d);
    const double dM = static_cast<double>(M);
    // With M = 45 the ramps start at 15, 17 and so on to 29; below 30 cycles there are none.
    for (double N = 15; N <= dM - 15; N += 2)
        cp.push_back(N);
    TMat model(M, cp.size());
    for (std::size_t k = 0; k < cp.size(); ++k) {
        if (k < 10) {
            // The factor makes the column equal y, about 0.266, at cycle cp[k].
            const double c = std::exp(-cp[k]) * y / (1 - y);
            for (std::size_t n = 0; n < M; ++n) {
                const double e = std::exp(static_cast<double>(n + 1)) * c;
                model(n, k) = e / (1 + e);
            }
        } else {
            const double N = cp[k];
            for (std::size_t n = 0; n < M; ++n) {
                const double cyc = static_cast<double>(n + 1);
                // The ramp is 0 up to N and reaches 1 at the last cycle; N is at most M - 15, so
                // the divisor is never 0.
                model(n, k) = cyc < N ? 0 : (cyc - N) / (dM - N);
            }
        }
    }
    TMat fits;
    TVec coefS;
    FitModels(s, model, fits, coefS);
    for (std::size_t m = 0; m < cp.size(); ++m) {
        if (!(coefS[m] > 0)) continue;
        const double nd = NormDiff(model, fits, m, cp[m] - 3, std::min(cp[m] + 5, dM));
        if (cp[m] > dM - 10 && nd < 0.00005) return {-1, cp[m]};
        if (cp[m] < 10 && nd < 0.0001) return {1, cp[m]};
        // Only ramps can succeed here: a logistic column this close would already have met one of
        // the looser limits above.
        if (nd < 0.00003 && s[M - 1] > s[0]) return {-1, cp[m]};
    }
    return r;
}

} // namespace ScanCore::Detection
