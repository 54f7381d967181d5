// Element-wise arctangent and decimal logarithm, the range (largest less smallest value) along the first
// dimension whose size is not 1, and left division of small systems: square ones by elimination with row
// pivoting (a singular matrix is warned about and gives infinite or NaN values), taller ones in the
// least-squares sense by Householder reflections.

#include "platform/mx/mxArrayData.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace MxElementary {

namespace {

template <class F> mxArray* Map(mxArray* a, const char* fn, F f) {
    if (!a || !mxIsDouble(a)) mlfError((std::string(fn) + ": the data must be double.").c_str());
    mxArray* r = mxCreateNumericArray(mxGetNumberOfDimensions(a), mxGetDimensions(a), mxDOUBLE_CLASS, mxREAL);
    for (std::size_t i = 0; i < a->Doubles.size(); ++i)
        r->Doubles[i] = f(a->Doubles[i]);
    return r;
}

} // namespace

} // namespace MxElementary

using namespace MxElementary;

extern "C" {

mxArray* mlfAtan(mxArray* a) {
    return Map(a, "atan", [](double x) { return std::atan(x); });
}

// The logarithm of a negative value is complex; only real logarithms are given here.
mxArray* mlfLog10(mxArray* a) {
    return Map(a, "log10", [](double x) {
        if (x < 0) mlfError("log10: the logarithm of a negative value is not real.");
        return std::log10(x);
    });
}

mxArray* mlfRange(mxArray* a) {
    if (!a || !mxIsDouble(a)) mlfError("range: the data must be double.");
    std::vector<mwSize> dims = a->Dims;
    std::size_t d = 0;
    while (d < dims.size() && dims[d] == 1)
        ++d;
    if (d == dims.size()) d = 0;
    const std::size_t len = dims[d];
    std::size_t inner = 1, outer = 1;
    for (std::size_t k = 0; k < d; ++k)
        inner *= dims[k];
    for (std::size_t k = d + 1; k < dims.size(); ++k)
        outer *= dims[k];
    std::vector<mwSize> rd = dims;
    rd[d] = len ? 1 : 0;
    if (a->Doubles.empty() && dims.size() == 2 && dims[0] == 0 && dims[1] == 0)
        return mxCreateDoubleMatrix(0, 0, mxREAL);
    mxArray* r = mxCreateNumericArray(rd.size(), rd.data(), mxDOUBLE_CLASS, mxREAL);
    if (!len) return r;
    for (std::size_t o = 0; o < outer; ++o)
        for (std::size_t i = 0; i < inner; ++i) {
            const double* p = a->Doubles.data() + o * len * inner + i;
            double lo = NAN, hi = NAN;
            for (std::size_t k = 0; k < len; ++k) {
                const double x = p[k * inner];
                if (std::isnan(x)) continue;
                if (std::isnan(lo) || x < lo) lo = x;
                if (std::isnan(hi) || x > hi) hi = x;
            }
            r->Doubles[o * inner + i] = hi - lo;
        }
    return r;
}

mxArray* mlfMldivide(mxArray* a, mxArray* b) {
    if (!a || !b || !mxIsDouble(a) || !mxIsDouble(b)) mlfError("mldivide: the operands must be double.");
    if (mxGetNumberOfDimensions(a) != 2 || mxGetNumberOfDimensions(b) != 2)
        mlfError("mldivide: the operands must be matrices.");
    const std::size_t m = mxGetM(a), n = mxGetN(a), k = mxGetN(b);
    if (mxGetM(b) != m) mlfError("mldivide: operator \\: nonconformant arguments.");
    if (m < n) mlfError("mldivide: systems with fewer equations than unknowns are not solved.");
    std::vector<double> A = a->Doubles, B = b->Doubles;
    mxArray* x = mxCreateDoubleMatrix(n, k, mxREAL);
    if (m == n) {
        bool singular = false;
        for (std::size_t c = 0; c < n; ++c) {
            std::size_t piv = c;
            for (std::size_t r = c + 1; r < n; ++r)
                if (std::fabs(A[r + c * n]) > std::fabs(A[piv + c * n])) piv = r;
            if (piv != c) {
                for (std::size_t j = 0; j < n; ++j)
                    std::swap(A[c + j * n], A[piv + j * n]);
                for (std::size_t j = 0; j < k; ++j)
                    std::swap(B[c + j * n], B[piv + j * n]);
            }
            if (A[c + c * n] == 0) {
                singular = true;
                continue;
            }
            for (std::size_t r = c + 1; r < n; ++r) {
                const double f = A[r + c * n] / A[c + c * n];
                if (f == 0) continue;
                for (std::size_t j = c; j < n; ++j)
                    A[r + j * n] -= f * A[c + j * n];
                for (std::size_t j = 0; j < k; ++j)
                    B[r + j * n] -= f * B[c + j * n];
            }
        }
        if (singular) mlfWarning("Warning: Matrix is singular to working precision.");
        for (std::size_t j = 0; j < k; ++j)
            for (std::size_t c = n; c-- > 0;) {
                double v = B[c + j * n];
                for (std::size_t r = c + 1; r < n; ++r)
                    v -= A[c + r * n] * x->Doubles[r + j * n];
                x->Doubles[c + j * n] = v / A[c + c * n];
            }
        return x;
    }
    // Householder QR of the tall matrix, applied to the right-hand sides.
    for (std::size_t c = 0; c < n; ++c) {
        double norm = 0;
        for (std::size_t r = c; r < m; ++r)
            norm += A[r + c * m] * A[r + c * m];
        norm = std::sqrt(norm);
        if (norm == 0) continue;
        const double alpha = A[c + c * m] > 0 ? -norm : norm;
        std::vector<double> v(m, 0.0);
        for (std::size_t r = c; r < m; ++r)
            v[r] = A[r + c * m];
        v[c] -= alpha;
        double vv = 0;
        for (std::size_t r = c; r < m; ++r)
            vv += v[r] * v[r];
        if (vv == 0) continue;
        const auto reflect = [&](double* col) {
            double s = 0;
            for (std::size_t r = c; r < m; ++r)
                s += v[r] * col[r];
            s = 2 * s / vv;
            for (std::size_t r = c; r < m; ++r)
                col[r] -= s * v[r];
        };
        for (std::size_t j = c; j < n; ++j)
            reflect(A.data() + j * m);
        for (std::size_t j = 0; j < k; ++j)
            reflect(B.data() + j * m);
    }
    bool deficient = false;
    for (std::size_t c = 0; c < n; ++c)
        if (A[c + c * m] == 0) deficient = true;
    if (deficient) mlfWarning("Warning: Matrix is rank deficient.");
    for (std::size_t j = 0; j < k; ++j)
        for (std::size_t c = n; c-- > 0;) {
            double v = B[c + j * m];
            for (std::size_t r = c + 1; r < n; ++r)
                v -= A[c + r * m] * x->Doubles[r + j * n];
            x->Doubles[c + j * n] = v / A[c + c * m];
        }
    return x;
}

} // extern "C"
