// Left division (a \ b: the solution of a square system by LU factorisation with row exchanges, least squares by
// QR for other shapes) and the reciprocal condition number in the 1-norm (LAPACK's dgecon on the LU factors), on
// reference LAPACK for results that do not depend on the machine.

#include "platform/mx/mxBuiltinsHelpers.h"

#include <lapacke.h>

#include <cmath>
#include <limits>

using namespace MxHelpers;

namespace {

bool AllFinite(const std::vector<double>& v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// 1-norm reciprocal condition estimate of an n x n matrix (column order); 0 when it is exactly singular.
double Rcond(std::vector<double> a, mwSize n) {
    if (n == 0) return std::numeric_limits<double>::infinity();
    if (!AllFinite(a)) return 0;
    const auto ln = static_cast<lapack_int>(n);
    const double anorm = LAPACKE_dlange(LAPACK_COL_MAJOR, '1', ln, ln, a.data(), ln);
    std::vector<lapack_int> piv(n);
    if (LAPACKE_dgetrf(LAPACK_COL_MAJOR, ln, ln, a.data(), ln, piv.data()) != 0) return 0;
    double rc = 0;
    if (LAPACKE_dgecon(LAPACK_COL_MAJOR, '1', ln, a.data(), ln, anorm, &rc) != 0) return 0;
    return rc;
}

} // namespace

extern "C" {

mxArray* mlfRcond(mxArray* a) {
    const TDims d = DimsOf(a);
    if (d.size() != 2 || d[0] != d[1]) mlfError("rcond: A must be a square matrix.");
    return mxCreateDoubleScalar(Rcond(Values(a), d[0]));
}

mxArray* mlfMldivide(mxArray* a, mxArray* b) {
    const TDims da = DimsOf(a), db = DimsOf(b);
    if (mxGetNumberOfElements(a) == 1) return mlfRdivide(b, a);
    if (da.size() != 2 || db.size() != 2) mlfError("mldivide: the operands must be matrices.");
    const mwSize m = da[0], n = da[1], k = db[1];
    if (db[0] != m) mlfError("operator \\: nonconformant arguments.");
    std::vector<double> av = Values(a), bv = Values(b);
    if (m == 0 || n == 0 || k == 0) return NewDouble({n, k}, std::vector<double>(n * k, 0.0));
    const auto lm = static_cast<lapack_int>(m), ln = static_cast<lapack_int>(n), lk = static_cast<lapack_int>(k);
    if (m == n) {
        // The condition number only decides the warnings: it is not estimated while warnings are off.
        const bool warn = mclWarningsOn() != 0;
        const double rc = warn ? Rcond(av, n) : 1.0;
        std::vector<lapack_int> piv(n);
        const lapack_int info = LAPACKE_dgetrf(LAPACK_COL_MAJOR, ln, ln, av.data(), ln, piv.data());
        if (info > 0 || rc == 0) {
            if (warn) mlfWarning("matrix singular to machine precision");
            if (info > 0) return NewDouble({n, k}, std::vector<double>(n * k, std::numeric_limits<double>::infinity()));
        } else if (rc < std::numeric_limits<double>::epsilon()) {
            if (warn) mlfWarning("matrix singular to machine precision");
        }
        if (LAPACKE_dgetrs(LAPACK_COL_MAJOR, 'N', ln, lk, av.data(), ln, piv.data(), bv.data(), ln) != 0)
            mlfError("mldivide: the solution failed.");
        return NewDouble({n, k}, bv);
    }
    // Least squares (or the minimum-norm solution of an underdetermined system).
    const mwSize ldb = std::max(m, n);
    std::vector<double> work(ldb * k, 0.0);
    for (mwSize j = 0; j < k; ++j)
        for (mwSize i = 0; i < m; ++i) work[i + ldb * j] = bv[i + m * j];
    if (LAPACKE_dgels(LAPACK_COL_MAJOR, 'N', lm, ln, lk, av.data(), lm, work.data(), static_cast<lapack_int>(ldb)) != 0)
        mlfError("mldivide: the matrix does not have full rank.");
    std::vector<double> x(n * k);
    for (mwSize j = 0; j < k; ++j)
        for (mwSize i = 0; i < n; ++i) x[i + n * j] = work[i + ldb * j];
    return NewDouble({n, k}, x);
}

} // extern "C"
