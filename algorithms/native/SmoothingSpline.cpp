/*
 * Fits a natural cubic smoothing spline to weighted points and evaluates it or its derivatives at
 * any position. Fit sets up a five-band linear system for the second derivatives at the inner
 * knots, SolvePenta solves it, and the smoothed knot values follow from the solution. Value works
 * from the knots, values and second derivatives that Fit stored, so Fit must come first. The C
 * routines wrap this: gcvspl_ writes out knot values, and splder_ rebuilds the spline from them.
 */
#include "algorithms/native/SmoothingSpline.h"

#include <algorithm>
#include <cmath>

namespace NativeMath {

namespace {

// Solves the symmetric positive definite pentadiagonal system A z = r (diagonal d, first off-diagonal e,
// second off-diagonal f) by its LDL' factors, in place of r.
void SolvePenta(std::vector<double> d, std::vector<double> e, std::vector<double> f, std::vector<double>& r) {
    const int m = static_cast<int>(d.size());
    // Factor: L unit lower with two sub-diagonals (l1, l2), D diagonal.
    std::vector<double> D(m), l1(m, 0.0), l2(m, 0.0);
    for (int i = 0; i < m; ++i) {
        double di = d[i];
        if (i >= 1) di -= l1[i - 1] * l1[i - 1] * D[i - 1];
        if (i >= 2) di -= l2[i - 2] * l2[i - 2] * D[i - 2];
        D[i] = di;
        if (i + 1 < m) {
            double v = e[i];
            if (i >= 1) v -= l1[i - 1] * l2[i - 1] * D[i - 1];
            // A zero pivot gives zero factors here and a zero component in the division by D
            // below, instead of infinity or NaN.
            l1[i] = di != 0.0 ? v / di : 0.0;
        }
        if (i + 2 < m) l2[i] = di != 0.0 ? f[i] / di : 0.0;
    }
    for (int i = 0; i < m; ++i) {
        if (i >= 1) r[i] -= l1[i - 1] * r[i - 1];
        if (i >= 2) r[i] -= l2[i - 2] * r[i - 2];
    }
    for (int i = 0; i < m; ++i) r[i] = D[i] != 0.0 ? r[i] / D[i] : 0.0;
    for (int i = m - 1; i >= 0; --i) {
        if (i + 1 < m) r[i] -= l1[i] * r[i + 1];
        if (i + 2 < m) r[i] -= l2[i] * r[i + 2];
    }
}

} // namespace

bool TSmoothingSpline::Fit(const double* x, const double* y, int n, double p, const double* w) {
    FX.assign(x, x + std::max(n, 0));
    FG.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    FGamma.assign(FG.size(), 0.0);
    FHint = 0;
    if (n < 1 || !(p >= 0.0) || !std::isfinite(p)) return false;
    for (int i = 0; i + 1 < n; ++i)
        if (!(x[i + 1] > x[i])) return false;
    if (w)
        for (int i = 0; i < n; ++i)
            if (!(w[i] > 0.0)) return false;
    // One or two points already lie on a straight line, so the values stay as given, the second
    // derivatives stay 0 and p has no effect.
    if (n <= 2) {
        FG.assign(y, y + n);
        return true;
    }
    const int m = n - 2;
    std::vector<double> h(n - 1);
    for (int i = 0; i + 1 < n; ++i) h[i] = x[i + 1] - x[i];
    // Q (n x m): column j has 1/h(j), -1/h(j) - 1/h(j+1), 1/h(j+1) in rows j, j+1, j+2.
    auto q0 = [&](int j) { return 1.0 / h[j]; };
    auto q1 = [&](int j) { return -1.0 / h[j] - 1.0 / h[j + 1]; };
    auto q2 = [&](int j) { return 1.0 / h[j + 1]; };
    auto winv = [&](int i) { return w ? 1.0 / w[i] : 1.0; };
    std::vector<double> d(m), e(m, 0.0), f(m, 0.0), r(m);
    for (int j = 0; j < m; ++j) {
        // The system is (R + p Q' W^-1 Q) gamma = Q' y, where R holds the terms in h alone. For
        // knots 0, 1, 2, values 0, 1, 0, unit weights and p = 1, d = 2/3 + 6 and r = -2, so gamma
        // = -0.3.
        d[j] = (h[j] + h[j + 1]) / 3.0 + p * (q0(j) * q0(j) * winv(j) + q1(j) * q1(j) * winv(j + 1) +
                                              q2(j) * q2(j) * winv(j + 2));
        if (j + 1 < m) e[j] = h[j + 1] / 6.0 + p * (q1(j) * q0(j + 1) * winv(j + 1) + q2(j) * q1(j + 1) * winv(j + 2));
        if (j + 2 < m) f[j] = p * q2(j) * q0(j + 2) * winv(j + 2);
        r[j] = q0(j) * y[j] + q1(j) * y[j + 1] + q2(j) * y[j + 2];
    }
    SolvePenta(d, e, f, r);
    for (int i = 0; i < n; ++i) FG[i] = y[i];
    for (int j = 0; j < m; ++j) {
        // The smoothed values are y - p W^-1 Q gamma, here 0.3, 0.4, 0.3 for the same example.
        // FGamma keeps its 0 at both end knots, which makes the spline natural.
        FG[j] -= p * winv(j) * q0(j) * r[j];
        FG[j + 1] -= p * winv(j + 1) * q1(j) * r[j];
        FG[j + 2] -= p * winv(j + 2) * q2(j) * r[j];
        FGamma[j + 1] = r[j];
    }
    return true;
}

double TSmoothingSpline::Value(double t, int derivative) const {
    const int n = static_cast<int>(FX.size());
    if (n == 0) return 0.0;
    if (n == 1) return derivative == 0 ? FG[0] : 0.0;
    // Beyond the ends the natural spline is the straight line of the end slope.
    auto interval = [&](double v) {
        int i = std::clamp(FHint, 0, n - 2);
        // Successive arguments in one interval skip the binary search. For the last knot
        // upper_bound returns the end, and the clamp brings the index back to n - 2.
        if (!(v >= FX[i] && v <= FX[i + 1])) {
            const auto it = std::upper_bound(FX.begin(), FX.end(), v);
            i = std::clamp(static_cast<int>(it - FX.begin()) - 1, 0, n - 2);
        }
        FHint = i;
        return i;
    };
    auto piece = [&](int i, double v, int der) {
        const double hh = FX[i + 1] - FX[i];
        const double a = (FX[i + 1] - v) / hh, b = (v - FX[i]) / hh;
        const double g0 = FG[i], g1 = FG[i + 1], c0 = FGamma[i], c1 = FGamma[i + 1];
        switch (der) {
        case 0: return a * g0 + b * g1 + ((a * a * a - a) * c0 + (b * b * b - b) * c1) * hh * hh / 6.0;
        case 1: return (g1 - g0) / hh + ((1.0 - 3.0 * a * a) * c0 + (3.0 * b * b - 1.0) * c1) * hh / 6.0;
        case 2: return a * c0 + b * c1;
        case 3: return (c1 - c0) / hh;
        default: return 0.0;
        }
    };
    if (t < FX[0] || t > FX[n - 1]) {
        const bool left = t < FX[0];
        const int i = left ? 0 : n - 2;
        const double end = left ? FX[0] : FX[n - 1];
        const double slope = piece(i, end, 1);
        if (derivative == 0) return piece(i, end, 0) + slope * (t - end);
        return derivative == 1 ? slope : 0.0;
    }
    return piece(interval(t), t, derivative);
}

void NaturalSecondDerivatives(const double* x, const double* g, int n, std::vector<double>& gamma) {
    gamma.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    if (n < 3) return;
    TSmoothingSpline s;
    // With p = 0 the fit interpolates g; rejected knots leave gamma all zeros.
    if (!s.Fit(x, g, n, 0.0)) return;
    for (int i = 0; i < n; ++i) gamma[i] = s.Value(x[i], 2);
}

} // namespace NativeMath

extern "C" {

void gcvspl_(const double* X, const double* Y, const int* NY, const double* WX, const double* WY, const int* M,
             const int* N, const int* K, const int* MD, const double* VAL, double* C, const int* NC, double* WK,
             int* IER) {
    (void)WY;
    (void)WK;
    const int n = *N, k = *K, ny = *NY, nc = *NC;
    if (*M != 2 || std::abs(*MD) != 2) {
        *IER = 3;
        return;
    }
    if (n < 2 * *M || k < 1 || ny < n || nc < n) {
        *IER = 1;
        return;
    }
    NativeMath::TSmoothingSpline s;
    for (int col = 0; col < k; ++col) {
        // Fit's checks do not look at the y values, so a rejection comes at the first column,
        // before anything is written to C. Columns of Y lie ny apart, those of C nc apart.
        if (!s.Fit(X, Y + static_cast<long>(col) * ny, n, *VAL, WX)) {
            *IER = 2;
            return;
        }
        std::copy(s.KnotValues().begin(), s.KnotValues().end(), C + static_cast<long>(col) * nc);
    }
    *IER = 0;
}

double splder_(const int* IDER, const int* M, const int* N, const double* T, const double* X, const double* C,
               int* L, double* Q) {
    (void)M;
    (void)Q;
    NativeMath::TSmoothingSpline s;
    // Knot values determine a natural cubic spline, so interpolating C restores the fitted curve.
    // It is refitted on each call; rejected knots return 0 and leave L untouched.
    if (!s.Fit(X, C, *N, 0.0)) return 0.0;
    // L receives the number of knots not above T: 2 for X = 1, 2, 3 and T = 2.5, and 0 left of the
    // first knot.
    if (L) {
        const double* end = X + *N;
        *L = static_cast<int>(std::upper_bound(X, end, *T) - X);
    }
    return s.Value(*T, *IDER);
}

}
