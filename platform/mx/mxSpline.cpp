// The cubic smoothing spline with weights and its evaluation. For sites x, values y, weights w and a
// parameter p in [0, 1] the spline minimises p * sum w (y - f(x))^2 + (1 - p) * integral f''^2 (natural ends;
// p = 1 interpolates, p = 0 is the straight line of least squares). Its piecewise form runs on linearly
// beyond the first and the last site, so that an evaluation outside the sites continues the end slopes.

#include "platform/mx/mx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace MxSpline {

namespace {

std::vector<double> Values(const mxArray* a, const char* what) {
    if (!a) mlfError((std::string("csaps: no ") + what + ".").c_str());
    if (!mxIsDouble(a)) mlfError((std::string("csaps: the ") + what + " must be numbers.").c_str());
    const mwSize n = mxGetNumberOfElements(a);
    const double* p = mxGetPr(a);
    return n ? std::vector<double>(p, p + n) : std::vector<double>();
}

bool IsVector(const mxArray* a) {
    return mxGetNumberOfDimensions(a) == 2 && (mxGetM(a) == 1 || mxGetN(a) == 1);
}

// The piecewise cubic: breaks b(0..P) and per piece the coefficients of t^3, t^2, t, 1 (t from the piece's
// start).
// Solves the symmetric positive definite band system of two diagonals above the main one (column-major upper band
// storage, three rows a column: ab[2 + 3j] the diagonal, ab[1 + 3j] and ab[3j] the entries one and two rows above
// it) in place of u; false when the matrix is not positive definite or holds NaN. The steps are those of the
// reference band Cholesky (factor, then the transposed and the plain triangular solve), in the same order, so
// the figures are those the reference library gives; the call of a library for a band this narrow cost more than
// the arithmetic.
bool SolveBand2(double* ab, double* u, std::size_t m, bool nan) {
    // nan: the band or u holds NaN (the caller looked as it formed them).
    if (nan) return false;
    // Factor U'U: row j of U beyond the diagonal is scaled, then the trailing block (at most 2 x 2) updated;
    // x0 = U(j, j + 1) at ab[1 + 3 (j + 1)], x1 = U(j, j + 2) at ab[3 (j + 2)].
    for (std::size_t j = 0; j < m; ++j) {
        double ajj = ab[2 + 3 * j];
        if (ajj <= 0) return false;
        ajj = std::sqrt(ajj);
        ab[2 + 3 * j] = ajj;
        if (j + 1 >= m) continue;
        const double scale = 1 / ajj;
        double& x0 = ab[1 + 3 * (j + 1)];
        x0 = scale * x0;
        if (j + 2 >= m) {
            if (x0 != 0) {
                const double temp = -x0;
                double& a = ab[2 + 3 * (j + 1)];
                a = a + x0 * temp;
            }
            continue;
        }
        double& x1 = ab[3 * (j + 2)];
        x1 = scale * x1;
        if (x0 != 0) {
            const double temp = -x0;
            double& a = ab[2 + 3 * (j + 1)];
            a = a + x0 * temp;
        }
        if (x1 != 0) {
            const double temp = -x1;
            double& a01 = ab[1 + 3 * (j + 2)];
            a01 = a01 + x0 * temp;
            double& a11 = ab[2 + 3 * (j + 2)];
            a11 = a11 + x1 * temp;
        }
    }
    // U' z = u, then U v = z.
    for (std::size_t j = 0; j < m; ++j) {
        double temp = u[j];
        if (j >= 2) temp = temp - ab[3 * j] * u[j - 2];
        if (j >= 1) temp = temp - ab[1 + 3 * j] * u[j - 1];
        u[j] = temp / ab[2 + 3 * j];
    }
    for (std::size_t j = m; j-- > 0;) {
        if (u[j] == 0) continue;
        u[j] = u[j] / ab[2 + 3 * j];
        const double temp = u[j];
        if (j >= 1) u[j - 1] = u[j - 1] - temp * ab[1 + 3 * j];
        if (j >= 2) u[j - 2] = u[j - 2] - temp * ab[3 * j];
    }
    return true;
}

struct TPieces {
    std::vector<double> Breaks;
    std::vector<double> Coefs; // P x 4, stored by columns as the pp form holds them
    std::size_t Count() const { return Breaks.size() - 1; }
};

// The fit's working rows, kept per thread and reused: the smoother fits hundreds of curves a plate, and rows of
// a curve's length are above the heap's quick sizes.
struct TFitRows {
    std::vector<std::size_t> Order;
    std::vector<double> Sorted; // sites, values and weights in site order when they came unordered
    std::vector<double> H, R, C1, Iw, Ab, U, A, C;
};

// The spline's band system, its solution and the pieces, for sites sx (ascending, distinct) with steps h and
// their reciprocals r; iw: the reciprocal weights (Unit: all 1, and a product with 1 is the factor itself). Each
// figure is formed by the reference formulation's operations in its order; loops that it runs one after another
// run here as one where a figure needs only those formed before it.
template <bool Unit>
void Solve(const double* sx, const double* sy, const double* iw, const double* h, const double* r, std::size_t n,
           double p, TPieces& pp, TFitRows& rows) {
    const auto W = [iw](std::size_t k) { return Unit ? 1.0 : iw[k]; };
    const std::size_t m = n - 2;
    // QT (m x n): row i has c0 = 1/h_i, c1 = -(1/h_i + 1/h_{i+1}), c2 = 1/h_{i+1} at columns i, i+1, i+2; c0 and
    // c2 are read from r.
    rows.C1.resize(m);
    rows.U.resize(m);
    double *c1 = rows.C1.data(), *u = rows.U.data();
    if (m > 0) {
        // The band of 6(1-p) QT W^-1 QT' + p R (symmetric, two diagonals above the main one), upper storage; the
        // entries above the band's first rows are zeros.
        constexpr std::size_t ldab = 3;
        rows.Ab.resize(ldab * m);
        double* ab = rows.Ab.data();
        const double f = 6 * (1 - p);
        bool nan = false;
        for (std::size_t j = 0; j < m; ++j) {
            const double c1j = -(r[j] + r[j + 1]);
            c1[j] = c1j;
            const double d = f * (r[j] * r[j] * W(j) + c1j * c1j * W(j + 1) + r[j + 1] * r[j + 1] * W(j + 2)) +
                             p * 2 * (h[j] + h[j + 1]);
            const double o1 = j >= 1 ? f * (c1[j - 1] * r[j] * W(j) + r[j] * c1j * W(j + 1)) + p * h[j] : 0.0;
            const double o2 = j >= 2 ? f * (r[j - 1] * r[j] * W(j)) : 0.0;
            const double uj = r[j] * sy[j] + c1j * sy[j + 1] + r[j + 1] * sy[j + 2];
            ab[ldab * j] = o2;
            ab[1 + ldab * j] = o1;
            ab[2 + ldab * j] = d;
            u[j] = uj;
            nan |= std::isnan(d) | std::isnan(o1) | std::isnan(o2) | std::isnan(uj);
        }
        if (!SolveBand2(ab, u, m, nan)) mlfError("csaps: the smoothing system could not be solved.");
    }
    // Values a at the sites (y less 6(1-p) W^-1 QT' u), second derivatives c (0 at both ends) and, one site
    // behind, the pieces: piece k starts at site k - 1 and its linear coefficient is the first derivative there.
    rows.A.resize(n);
    rows.C.resize(n);
    double *a = rows.A.data(), *c = rows.C.data();
    const double g = 6 * (1 - p), e = 6 * p;
    const double dminus = std::nextafter(sx[0], -INFINITY), dplus = std::nextafter(sx[n - 1], INFINITY);
    pp.Breaks.resize(n + 2);
    pp.Breaks[0] = dminus;
    std::copy(sx, sx + n, pp.Breaks.begin() + 1);
    pp.Breaks[n + 1] = dplus;
    const std::size_t P = n + 1;
    pp.Coefs.resize(P * 4);
    double* coefs = pp.Coefs.data();
    for (std::size_t k = 0; k < n; ++k) {
        double qu = 0;
        if (k >= 2 && k < m) {
            qu += r[k] * u[k];
            qu += c1[k - 1] * u[k - 1];
            qu += r[k - 1] * u[k - 2];
        } else {
            if (k < m) qu += r[k] * u[k];
            if (k >= 1 && k - 1 < m) qu += c1[k - 1] * u[k - 1];
            if (k >= 2 && k - 2 < m) qu += r[k - 1] * u[k - 2];
        }
        a[k] = sy[k] - g * qu * W(k);
        c[k] = k >= 1 && k + 1 < n ? e * u[k - 1] : 0.0;
        if (k >= 1) {
            const std::size_t i = k - 1;
            coefs[k] = (c[k] - c[i]) / h[i] / 6;
            coefs[k + P] = c[i] / 2;
            coefs[k + 2 * P] = (a[k] - a[i]) / h[i] - h[i] / 3 * (c[i] + c[k] / 2);
            coefs[k + 3 * P] = a[i];
        }
    }
    const double hl = h[n - 2];
    const double slopeMinus = coefs[1 + 2 * P];
    const double slopePlus = coefs[n - 1 + 2 * P] + c[n - 2] * hl + ((c[n - 1] - c[n - 2]) / hl / 2) * hl * hl;
    coefs[0] = 0;
    coefs[P] = 0;
    coefs[2 * P] = slopeMinus;
    coefs[3 * P] = a[0] - (sx[0] - dminus) * slopeMinus;
    coefs[n] = 0;
    coefs[n + P] = 0;
    coefs[n + 2 * P] = slopePlus;
    coefs[n + 3 * P] = a[n - 1];
}

// Fits the spline to n sites x with values y and weights w (null: all 1) into pp. The figures are those of the
// reference formulation step for step (the same operations in the same order on every element).
void FitInto(const double* x, const double* y, const double* w, std::size_t n, double p, TPieces& pp) {
    if (n < 2) mlfError("csaps: at least two data sites are needed.");
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(x[i]) || std::isnan(y[i]) || (w && std::isnan(w[i])))
            mlfError("csaps: the data hold NaN values.");
        if (w && !(w[i] > 0)) mlfError("csaps: the weights must be positive.");
    }
    if (!(p >= 0 && p <= 1)) mlfError("csaps: the smoothing parameter must lie in [0, 1].");
    thread_local TFitRows rows;
    const double *sx = x, *sy = y, *sw = w;
    // Sites usually come ascending already: the sort is skipped then.
    if (!std::is_sorted(x, x + n)) {
        std::vector<std::size_t>& order = rows.Order;
        order.resize(n);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
        rows.Sorted.resize(3 * n);
        double* s = rows.Sorted.data();
        for (std::size_t i = 0; i < n; ++i) {
            s[i] = x[order[i]];
            s[n + i] = y[order[i]];
            s[2 * n + i] = w ? w[order[i]] : 1.0;
        }
        sx = s;
        sy = s + n;
        sw = w ? s + 2 * n : nullptr;
    }
    rows.H.resize(n - 1);
    rows.R.resize(n - 1);
    double *h = rows.H.data(), *r = rows.R.data();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!(sx[i + 1] > sx[i])) mlfError("csaps: the data sites must be distinct.");
        h[i] = sx[i + 1] - sx[i];
        r[i] = 1 / h[i];
    }
    if (sw) {
        rows.Iw.resize(n);
        double* iw = rows.Iw.data();
        for (std::size_t k = 0; k < n; ++k)
            iw[k] = 1 / sw[k];
        Solve<false>(sx, sy, iw, h, r, n, p, pp, rows);
    } else {
        Solve<true>(sx, sy, nullptr, h, r, n, p, pp, rows);
    }
}

TPieces Fit(std::vector<double> x, std::vector<double> y, std::vector<double> w, double p) {
    const std::size_t n = x.size();
    if (n < 2) mlfError("csaps: at least two data sites are needed.");
    if (y.size() != n) mlfError("csaps: the data sites and the values differ in length.");
    if (!w.empty() && w.size() != n) mlfError("csaps: the data sites and the weights differ in length.");
    TPieces pp;
    FitInto(x.data(), y.data(), w.empty() ? nullptr : w.data(), n, p, pp);
    return pp;
}

// The piece whose start is the last break not above t (the end pieces go on beyond the breaks); hint: the
// piece of the previous point, as points mostly come in order.
double Evaluate(const TPieces& pp, double t, std::size_t& hint) {
    if (std::isnan(t)) return t;
    const std::size_t P = pp.Count();
    const std::vector<double>& b = pp.Breaks;
    std::size_t j = hint < P ? hint : 0;
    if (t >= b[j] && (j + 1 == P || t < b[j + 1])) {
    } else if (j + 1 < P && t >= b[j + 1] && (j + 2 >= P || t < b[j + 2])) {
        ++j;
    } else {
        j = static_cast<std::size_t>(std::upper_bound(b.begin(), b.end(), t) - b.begin());
        j = std::min<std::size_t>(std::max<std::size_t>(j, 1), P) - 1;
    }
    hint = j;
    const double s = t - b[j];
    return ((pp.Coefs[j] * s + pp.Coefs[j + P]) * s + pp.Coefs[j + 2 * P]) * s + pp.Coefs[j + 3 * P];
}

mxArray* ToStruct(const TPieces& pp) {
    const char* names[] = {"form", "breaks", "coefs", "pieces", "order", "dim"};
    mxArray* s = mxCreateStructMatrix(1, 1, 6, names);
    mxSetField(s, 0, "form", mxCreateString("pp"));
    mxArray* breaks = mxCreateDoubleMatrix(1, pp.Breaks.size(), mxREAL);
    std::memcpy(mxGetPr(breaks), pp.Breaks.data(), pp.Breaks.size() * sizeof(double));
    mxSetField(s, 0, "breaks", breaks);
    mxArray* coefs = mxCreateDoubleMatrix(pp.Count(), 4, mxREAL);
    std::memcpy(mxGetPr(coefs), pp.Coefs.data(), pp.Coefs.size() * sizeof(double));
    mxSetField(s, 0, "coefs", coefs);
    mxSetField(s, 0, "pieces", mxCreateDoubleScalar(static_cast<double>(pp.Count())));
    mxSetField(s, 0, "order", mxCreateDoubleScalar(4));
    mxSetField(s, 0, "dim", mxCreateDoubleScalar(1));
    return s;
}

TPieces FromStruct(const mxArray* s) {
    if (!mxIsStruct(s) || mxGetNumberOfElements(s) != 1)
        mlfError("fnval: the function must be a piecewise polynomial.");
    const mxArray* form = mxGetField(s, 0, "form");
    const mxArray* breaks = mxGetField(s, 0, "breaks");
    const mxArray* coefs = mxGetField(s, 0, "coefs");
    char* f = form ? mxArrayToString(form) : nullptr;
    const bool pp = f && std::string(f) == "pp";
    mxFree(f);
    if (!pp || !mxIsDouble(breaks) || !mxIsDouble(coefs))
        mlfError("fnval: the function must be a piecewise polynomial.");
    TPieces r;
    r.Breaks.assign(mxGetPr(breaks), mxGetPr(breaks) + mxGetNumberOfElements(breaks));
    if (r.Breaks.size() < 2 || mxGetM(coefs) != r.Breaks.size() - 1 || mxGetN(coefs) != 4)
        mlfError("fnval: only cubic piecewise polynomials of one value are evaluated.");
    r.Coefs.assign(mxGetPr(coefs), mxGetPr(coefs) + mxGetNumberOfElements(coefs));
    return r;
}

mxArray* EvaluateAt(const TPieces& pp, const mxArray* at) {
    if (!at || !mxIsDouble(at)) mlfError("fnval: the points must be numbers.");
    mxArray* r =
        mxCreateNumericArray(mxGetNumberOfDimensions(at), mxGetDimensions(at), mxDOUBLE_CLASS, mxREAL);
    const mwSize n = mxGetNumberOfElements(at);
    std::size_t hint = 0;
    const double* in = mxGetPr(at);
    double* out = mxGetPr(r);
    for (mwSize i = 0; i < n; ++i)
        out[i] = Evaluate(pp, in[i], hint);
    return r;
}

} // namespace

} // namespace MxSpline

using namespace MxSpline;

extern "C" {

mxArray* mclSmoothingSpline(mxArray* x, mxArray* y, mxArray* p, mxArray* xi, mxArray* w) {
    std::vector<double> vx = Values(x, "data sites"), vy = Values(y, "values");
    if (!IsVector(x) || !IsVector(y)) mlfError("csaps: the data sites and the values must be vectors.");
    std::vector<double> vw = w && !mxIsEmpty(w) ? Values(w, "weights") : std::vector<double>();
    if (!p || mxIsEmpty(p)) mlfError("csaps: the smoothing parameter must be given.");
    const TPieces pp = Fit(std::move(vx), std::move(vy), std::move(vw), mxGetScalar(p));
    // Without points (or with none) the piecewise form itself.
    if (xi && !mxIsEmpty(xi)) return EvaluateAt(pp, xi);
    return ToStruct(pp);
}

mxArray* mclPpval(mxArray* f, mxArray* x) {
    return EvaluateAt(FromStruct(f), x);
}

void mclSmoothingSplineValues(mwSize n, const double* x, const double* y, const double* w, double p, mwSize count,
                              const double* xi, double* values) {
    thread_local TPieces pp;
    FitInto(x, y, w, n, p, pp);
    // Evaluate's choice of piece, with the pieces' rows at hand: points mostly come in order, so the pieces from
    // the previous point's on are tried before a search.
    const std::size_t P = pp.Count();
    const double* b = pp.Breaks.data();
    const double *k3 = pp.Coefs.data(), *k2 = k3 + P, *k1 = k2 + P, *k0 = k1 + P;
    std::size_t j = 0;
    for (mwSize i = 0; i < count; ++i) {
        const double t = xi[i];
        if (std::isnan(t)) {
            values[i] = t;
            continue;
        }
        // The piece is the last whose start is not above t (the end pieces go on beyond the breaks).
        bool found = false;
        if (t >= b[j])
            for (int step = 0; step < 4; ++step) {
                if (j + 1 == P || t < b[j + 1]) {
                    found = true;
                    break;
                }
                ++j;
            }
        if (!found) {
            j = static_cast<std::size_t>(std::upper_bound(b, b + P + 1, t) - b);
            j = std::min<std::size_t>(std::max<std::size_t>(j, 1), P) - 1;
        }
        const double s = t - b[j];
        values[i] = ((k3[j] * s + k2[j]) * s + k1[j]) * s + k0[j];
    }
}

} // extern "C"
