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
bool SolveBand2(std::vector<double>& ab, std::vector<double>& u) {
    const std::size_t m = u.size();
    for (std::size_t j = 0; j < m; ++j) {
        if (std::isnan(u[j]) || std::isnan(ab[2 + 3 * j])) return false;
        if (j >= 1 && std::isnan(ab[1 + 3 * j])) return false;
        if (j >= 2 && std::isnan(ab[3 * j])) return false;
    }
    // Factor U'U: row j of U beyond the diagonal is scaled, then the trailing block (at most 2 x 2) updated.
    for (std::size_t j = 0; j < m; ++j) {
        double ajj = ab[2 + 3 * j];
        if (ajj <= 0) return false;
        ajj = std::sqrt(ajj);
        ab[2 + 3 * j] = ajj;
        const std::size_t kn = std::min<std::size_t>(2, m - 1 - j);
        if (kn == 0) continue;
        const double scale = 1 / ajj;
        // x[p] = U(j, j + 1 + p) at ab[(1 - p) + 3 (j + 1 + p)].
        double* x[2] = {&ab[1 + 3 * (j + 1)], kn > 1 ? &ab[3 * (j + 2)] : nullptr};
        for (std::size_t q = 0; q < kn; ++q) *x[q] = scale * *x[q];
        for (std::size_t q = 0; q < kn; ++q) {
            if (*x[q] == 0) continue;
            const double temp = -*x[q];
            for (std::size_t p = 0; p <= q; ++p) {
                // Entry (j + 1 + p, j + 1 + q) of the trailing block.
                double& a = ab[(2 + p - q) + 3 * (j + 1 + q)];
                a = a + *x[p] * temp;
            }
        }
    }
    // U' z = u, then U v = z.
    for (std::size_t j = 0; j < m; ++j) {
        double temp = u[j];
        for (std::size_t i = j >= 2 ? j - 2 : 0; i < j; ++i) temp = temp - ab[(2 + i - j) + 3 * j] * u[i];
        u[j] = temp / ab[2 + 3 * j];
    }
    for (std::size_t j = m; j-- > 0;) {
        if (u[j] == 0) continue;
        u[j] = u[j] / ab[2 + 3 * j];
        const double temp = u[j];
        for (std::size_t i = j; i-- > (j >= 2 ? j - 2 : 0);) u[i] = u[i] - temp * ab[(2 + i - j) + 3 * j];
    }
    return true;
}

struct TPieces {
    std::vector<double> Breaks;
    std::vector<double> Coefs; // P x 4, stored by columns as the pp form holds them
    std::size_t Count() const { return Breaks.size() - 1; }
};

TPieces Fit(std::vector<double> x, std::vector<double> y, std::vector<double> w, double p) {
    const std::size_t n = x.size();
    if (n < 2) mlfError("csaps: at least two data sites are needed.");
    if (y.size() != n) mlfError("csaps: the data sites and the values differ in length.");
    if (w.empty()) w.assign(n, 1.0);
    if (w.size() != n) mlfError("csaps: the data sites and the weights differ in length.");
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(x[i]) || std::isnan(y[i]) || std::isnan(w[i]))
            mlfError("csaps: the data hold NaN values.");
        if (!(w[i] > 0)) mlfError("csaps: the weights must be positive.");
    }
    if (!(p >= 0 && p <= 1)) mlfError("csaps: the smoothing parameter must lie in [0, 1].");
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sites usually come ascending already: the sort is skipped then.
    if (!std::is_sorted(x.begin(), x.end()))
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    std::vector<double> sx(n), sy(n), sw(n);
    for (std::size_t i = 0; i < n; ++i) {
        sx[i] = x[order[i]];
        sy[i] = y[order[i]];
        sw[i] = w[order[i]];
        if (i > 0 && !(sx[i] > sx[i - 1])) mlfError("csaps: the data sites must be distinct.");
    }
    std::vector<double> h(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i)
        h[i] = sx[i + 1] - sx[i];
    const std::size_t m = n - 2;
    std::vector<double> u(m, 0.0);
    // QT (m x n): row i has c0 = 1/h_i, c1 = -(1/h_i + 1/h_{i+1}), c2 = 1/h_{i+1} at columns i, i+1, i+2.
    std::vector<double> c0(m), c1(m), c2(m), iw(n);
    for (std::size_t k = 0; k < n; ++k)
        iw[k] = 1 / sw[k];
    for (std::size_t i = 0; i < m; ++i) {
        const double a0 = 1 / h[i], a2 = 1 / h[i + 1];
        c0[i] = a0;
        c1[i] = -(a0 + a2);
        c2[i] = a2;
    }
    if (m > 0) {
        // The band of 6(1-p) QT W^-1 QT' + p R (symmetric, two diagonals above the main one), upper storage.
        const std::size_t ldab = 3;
        std::vector<double> ab(static_cast<std::size_t>(ldab) * m, 0.0);
        const double f = 6 * (1 - p);
        for (std::size_t j = 0; j < m; ++j) {
            ab[2 + ldab * j] =
                f * (c0[j] * c0[j] * iw[j] + c1[j] * c1[j] * iw[j + 1] + c2[j] * c2[j] * iw[j + 2]) +
                p * 2 * (h[j] + h[j + 1]);
            if (j >= 1) {
                const std::size_t i = j - 1;
                ab[1 + ldab * j] = f * (c1[i] * c0[j] * iw[j] + c2[i] * c1[j] * iw[j + 1]) + p * h[j];
            }
            if (j >= 2) {
                const std::size_t i = j - 2;
                ab[ldab * j] = f * (c2[i] * c0[j] * iw[j]);
            }
        }
        for (std::size_t i = 0; i < m; ++i)
            u[i] = c0[i] * sy[i] + c1[i] * sy[i + 1] + c2[i] * sy[i + 2];
        if (!SolveBand2(ab, u)) mlfError("csaps: the smoothing system could not be solved.");
    }
    // Values a at the sites (y less 6(1-p) W^-1 QT' u) and second derivatives c (0 at both ends).
    std::vector<double> a(n), c(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        double qu = 0;
        if (k < m) qu += c0[k] * u[k];
        if (k >= 1 && k - 1 < m) qu += c1[k - 1] * u[k - 1];
        if (k >= 2 && k - 2 < m) qu += c2[k - 2] * u[k - 2];
        a[k] = sy[k] - 6 * (1 - p) * qu * iw[k];
    }
    for (std::size_t i = 0; i < m; ++i)
        c[i + 1] = 6 * p * u[i];
    TPieces pp;
    const double dminus = std::nextafter(sx[0], -INFINITY), dplus = std::nextafter(sx[n - 1], INFINITY);
    pp.Breaks.push_back(dminus);
    pp.Breaks.insert(pp.Breaks.end(), sx.begin(), sx.end());
    pp.Breaks.push_back(dplus);
    const std::size_t P = n + 1;
    pp.Coefs.assign(P * 4, 0.0);
    const auto set = [&](std::size_t piece, double c3, double c2, double c1, double c0) {
        pp.Coefs[piece] = c3;
        pp.Coefs[piece + P] = c2;
        pp.Coefs[piece + 2 * P] = c1;
        pp.Coefs[piece + 3 * P] = c0;
    };
    std::vector<double> b(n, 0.0);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        b[k] = (a[k + 1] - a[k]) / h[k] - h[k] / 3 * (c[k] + c[k + 1] / 2);
        set(k + 1, (c[k + 1] - c[k]) / h[k] / 6, c[k] / 2, b[k], a[k]);
    }
    const double hl = h[n - 2];
    const double slopeMinus = b[0];
    const double slopePlus = b[n - 2] + c[n - 2] * hl + ((c[n - 1] - c[n - 2]) / hl / 2) * hl * hl;
    set(0, 0, 0, slopeMinus, a[0] - (sx[0] - dminus) * slopeMinus);
    set(n, 0, 0, slopePlus, a[n - 1]);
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

} // extern "C"
