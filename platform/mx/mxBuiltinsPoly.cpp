// Polynomials: the least-squares fit of a given degree (Householder QR of the Vandermonde matrix, so that a fit
// over cycle numbers far from zero keeps its digits) with the residual norm, and the evaluation by Horner's
// scheme.

#include "platform/mx/mx.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace MxBuiltinsPoly {

namespace {

std::vector<double> PolyArgValues(const mxArray* a, const char* what) {
    if (!a) mlfError((std::string(what) + ": a null array was passed.").c_str());
    if (!mxIsDouble(a)) mlfError((std::string(what) + ": the values must be double.").c_str());
    const mwSize n = mxGetNumberOfElements(a);
    std::vector<double> v(n);
    if (n) std::memcpy(v.data(), mxGetPr(a), n * sizeof(double));
    return v;
}

bool IsPolyVector(const mxArray* a) {
    return mxGetNumberOfDimensions(a) == 2 && (mxGetM(a) <= 1 || mxGetN(a) <= 1);
}

// Householder QR of A (m x c, by columns, overwritten): above the diagonal R, on it R's diagonal, below it each
// reflector v without its first element, which goes to head[k]; vv[k] = v'v. Rank deficiency is refused.
void FactorQR(double* A, std::size_t m, std::size_t c, double* head, double* vv) {
    double largest = 0;
    for (std::size_t k = 0; k < c; ++k) {
        double* ak = &A[k * m];
        double norm = 0;
        for (std::size_t i = k; i < m; ++i) norm = std::hypot(norm, ak[i]);
        if (k == 0) largest = norm;
        if (!(norm > largest * 64 * static_cast<double>(m) * 2.220446049250313e-16) || norm == 0)
            mlfError("polyfit: fewer distinct points than coefficients (the fit is not unique).");
        const double alpha = ak[k] > 0 ? -norm : norm;
        // v = a_k(k:m) - alpha e_1, stored in place; beta = 2 / (v'v)
        ak[k] -= alpha;
        double s2 = 0;
        for (std::size_t i = k; i < m; ++i) s2 += ak[i] * ak[i];
        vv[k] = s2;
        for (std::size_t j = k + 1; j < c; ++j) {
            double* aj = &A[j * m];
            double s = 0;
            for (std::size_t i = k; i < m; ++i) s += ak[i] * aj[i];
            s = 2 * s / s2;
            for (std::size_t i = k; i < m; ++i) aj[i] -= s * ak[i];
        }
        head[k] = ak[k];
        ak[k] = alpha; // the diagonal of R
    }
}

// The least-squares solution from a factorisation: b (m values, overwritten) gives it in its first c values. Each
// reflector acts on b as it would have within the factorisation (a reflector only ever meets b after the columns
// it changes, so the order of operations on b is the same).
void SolveFactored(const double* A, std::size_t m, std::size_t c, const double* head, const double* vv, double* b) {
    for (std::size_t k = 0; k < c; ++k) {
        const double* ak = &A[k * m];
        double s = 0;
        s += head[k] * b[k];
        for (std::size_t i = k + 1; i < m; ++i) s += ak[i] * b[i];
        s = 2 * s / vv[k];
        b[k] -= s * head[k];
        for (std::size_t i = k + 1; i < m; ++i) b[i] -= s * ak[i];
    }
    for (std::size_t k = c; k-- > 0;) {
        double s = b[k];
        for (std::size_t j = k + 1; j < c; ++j) s -= A[j * m + k] * b[j];
        b[k] = s / A[k * m + k];
    }
}

void Vandermonde(const double* x, std::size_t n, std::size_t c, double* A) {
    for (std::size_t i = 0; i < n; ++i) {
        double v = 1;
        for (std::size_t j = c; j-- > 0;) {
            A[j * n + i] = v;
            v *= x[i];
        }
    }
}

// The factorisations of the abscissae this thread fitted lately. A plate's curves share their cycles, so its fits
// meet the same few stretches of abscissae again and again; the factorisation depends on them and the degree only.
struct TFactored {
    std::size_t N = 0, C = 0;
    std::vector<double> X, A, Head, VV;
};

constexpr std::size_t KeptFactorisations = 128;

std::size_t Slot(const double* x, std::size_t n, std::size_t c) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, &x[0], sizeof a);
    std::memcpy(&b, &x[n - 1], sizeof b);
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) ^ (n * 131 + c);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h % KeptFactorisations);
}

const TFactored& Factored(const double* x, std::size_t n, std::size_t c) {
    thread_local std::vector<TFactored> kept(KeptFactorisations);
    TFactored& f = kept[Slot(x, n, c)];
    if (f.N == n && f.C == c && std::memcmp(f.X.data(), x, n * sizeof(double)) == 0) return f;
    // Built aside first: a refused fit leaves the slot as it was.
    std::vector<double> A(n * c), head(c), vv(c);
    Vandermonde(x, n, c, A.data());
    FactorQR(A.data(), n, c, head.data(), vv.data());
    f.X.assign(x, x + n);
    f.A = std::move(A);
    f.Head = std::move(head);
    f.VV = std::move(vv);
    f.N = n;
    f.C = c;
    return f;
}

void FitPolynomial(const double* x, const double* y, std::size_t n, int degree, double* p, double* normr,
                   double* R) {
    if (degree < 0) mlfError("polyfit: the degree must be a non-negative integer.");
    const std::size_t c = static_cast<std::size_t>(degree) + 1;
    if (n < c) mlfError("polyfit: fewer distinct points than coefficients (the fit is not unique).");
    thread_local std::vector<double> b;
    b.assign(y, y + n);
    if (R) {
        std::vector<double> A(n * c), head(c), vv(c);
        Vandermonde(x, n, c, A.data());
        FactorQR(A.data(), n, c, head.data(), vv.data());
        SolveFactored(A.data(), n, c, head.data(), vv.data(), b.data());
        for (std::size_t j = 0; j < c; ++j)
            for (std::size_t i = 0; i < c; ++i) R[i + j * c] = i <= j ? A[j * n + i] : 0.0;
    } else {
        const TFactored& f = Factored(x, n, c);
        SolveFactored(f.A.data(), n, c, f.Head.data(), f.VV.data(), b.data());
    }
    for (std::size_t j = 0; j < c; ++j) p[j] = b[j];
    if (normr) {
        double s = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double r = y[i] - mclPolyval(p, degree, x[i]);
            s += r * r;
        }
        *normr = std::sqrt(s);
    }
}

} // namespace

} // namespace MxBuiltinsPoly

using namespace MxBuiltinsPoly;

extern "C" {

void mclPolyfit(const double* x, const double* y, mwSize n, int degree, double* p, double* normr) {
    FitPolynomial(x, y, n, degree, p, normr, nullptr);
}

double mclPolyval(const double* p, int degree, double x) {
    double v = 0;
    for (int k = 0; k <= degree; ++k) v = v * x + p[k];
    return v;
}

mxArray* mlfPolyfit(mxArray** S, mxArray* x, mxArray* y, mxArray* n) {
    const std::vector<double> xv = PolyArgValues(x, "polyfit"), yv = PolyArgValues(y, "polyfit");
    if (!IsPolyVector(x) || !IsPolyVector(y) || xv.size() != yv.size())
        mlfError("polyfit: X and Y must be vectors of the same size.");
    const double d = n ? mxGetScalar(n) : std::nan("");
    if (!n || mxGetNumberOfElements(n) != 1 || !(d >= 0) || d != std::floor(d) || d > 100)
        mlfError("polyfit: N must be a non-negative integer.");
    const int degree = static_cast<int>(d);
    const std::size_t c = static_cast<std::size_t>(degree) + 1;
    std::vector<double> p(c), R(c * c);
    double normr = 0;
    FitPolynomial(xv.data(), yv.data(), xv.size(), degree, p.data(), &normr, R.data());
    mxArray* r = mxCreateDoubleMatrix(1, c, mxREAL);
    std::memcpy(mxGetPr(r), p.data(), c * sizeof(double));
    if (S) {
        const char* fields[] = {"R", "df", "normr"};
        mxArray* s = mxCreateStructMatrix(1, 1, 3, fields);
        mxArray* rr = mxCreateDoubleMatrix(c, c, mxREAL);
        std::memcpy(mxGetPr(rr), R.data(), c * c * sizeof(double));
        mxSetField(s, 0, "R", rr);
        mxSetField(s, 0, "df", mlfScalar(static_cast<double>(xv.size()) - static_cast<double>(c)));
        mxSetField(s, 0, "normr", mlfScalar(normr));
        *S = s;
    }
    return r;
}

mxArray* mlfPolyval(mxArray* p, mxArray* x) {
    const std::vector<double> pv = PolyArgValues(p, "polyval"), xv = PolyArgValues(x, "polyval");
    if (!IsPolyVector(p)) mlfError("polyval: P must be a vector.");
    mxArray* r = mxCreateNumericArray(mxGetNumberOfDimensions(x), mxGetDimensions(x), mxDOUBLE_CLASS, mxREAL);
    for (std::size_t i = 0; i < xv.size(); ++i)
        mxGetPr(r)[i] = pv.empty() ? 0.0 : mclPolyval(pv.data(), static_cast<int>(pv.size()) - 1, xv[i]);
    return r;
}

} // extern "C"
