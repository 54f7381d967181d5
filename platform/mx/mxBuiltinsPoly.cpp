// Polynomial fits with the fit's structure: [p, S] = polyfit(x, y, n), the least-squares polynomial of degree n
// (coefficients highest power first) solved by a QR factorisation of the Vandermonde matrix, and S with the fit's
// values (yf), the matrix (X), its triangular factor (R), the unscaled covariance inv(R' R) (C), the degrees of
// freedom (df) and the norm of the residuals (normr).

#include "platform/mx/mxBuiltinsHelpers.h"

#include <lapacke.h>

#include <algorithm>
#include <cmath>

using namespace MxHelpers;

extern "C" {

mxArray* mlfPolyfitS(mxArray** S, mxArray* x, mxArray* y, mxArray* degree) {
    const std::vector<double> xv = Values(x), yv = Values(y);
    const double nd = mxGetScalar(degree);
    if (!(nd >= 0) || nd != std::floor(nd)) mlfError("polyfit: N must be a non-negative integer");
    if (xv.size() != yv.size()) mlfError("polyfit: X and Y must be vectors of the same size");
    const mwSize m = xv.size(), cols = static_cast<mwSize>(nd) + 1;
    // Vandermonde matrix, highest power first (column order).
    std::vector<double> A(m * cols);
    for (mwSize i = 0; i < m; ++i) {
        double p = 1;
        for (mwSize j = cols; j-- > 0;) {
            A[i + m * j] = p;
            p *= xv[i];
        }
    }
    if (m < cols) mlfError("polyfit: the fit needs at least as many points as coefficients.");
    std::vector<double> qr = A, tau(cols), qty = yv;
    const auto lm = static_cast<lapack_int>(m), lc = static_cast<lapack_int>(cols);
    if (LAPACKE_dgeqrf(LAPACK_COL_MAJOR, lm, lc, qr.data(), lm, tau.data()) != 0) mlfError("polyfit: the factorisation failed.");
    if (LAPACKE_dormqr(LAPACK_COL_MAJOR, 'L', 'T', lm, 1, lc, qr.data(), lm, tau.data(), qty.data(), lm) != 0)
        mlfError("polyfit: the factorisation failed.");
    std::vector<double> R(cols * cols, 0.0);
    for (mwSize j = 0; j < cols; ++j)
        for (mwSize i = 0; i <= j; ++i) R[i + cols * j] = qr[i + m * j];
    std::vector<double> p(qty.begin(), qty.begin() + static_cast<std::ptrdiff_t>(cols));
    for (mwSize i = cols; i-- > 0;) {
        double v = p[i];
        for (mwSize j = i + 1; j < cols; ++j) v -= R[i + cols * j] * p[j];
        p[i] = v / R[i + cols * i];
    }
    if (S) {
        std::vector<double> yf(m, 0.0);
        double ss = 0, scale = 0;
        for (mwSize i = 0; i < m; ++i) {
            for (mwSize j = 0; j < cols; ++j) yf[i] += A[i + m * j] * p[j];
            scale = std::max(scale, std::fabs(yf[i] - yv[i]));
        }
        for (mwSize i = 0; i < m; ++i)
            if (scale > 0) ss += ((yf[i] - yv[i]) / scale) * ((yf[i] - yv[i]) / scale);
        // C = inv(R' R) = inv(R) inv(R)'.
        std::vector<double> Ri(cols * cols, 0.0);
        for (mwSize c = 0; c < cols; ++c) {
            for (mwSize i = cols; i-- > 0;) {
                double v = i == c ? 1.0 : 0.0;
                for (mwSize j = i + 1; j < cols; ++j) v -= R[i + cols * j] * Ri[j + cols * c];
                Ri[i + cols * c] = v / R[i + cols * i];
            }
        }
        std::vector<double> C(cols * cols, 0.0);
        for (mwSize i = 0; i < cols; ++i)
            for (mwSize j = 0; j < cols; ++j)
                for (mwSize k = 0; k < cols; ++k) C[i + cols * j] += Ri[i + cols * k] * Ri[j + cols * k];
        const char* names[] = {"yf", "X", "R", "C", "df", "normr"};
        mxArray* s = mxCreateStructMatrix(1, 1, 6, names);
        const TDims dy = DimsOf(y);
        mxSetField(s, 0, "yf", NewDouble(IsRow(dy) ? TDims{1, m} : TDims{m, 1}, yf));
        mxSetField(s, 0, "X", NewDouble({m, cols}, A));
        mxSetField(s, 0, "R", NewDouble({cols, cols}, R));
        mxSetField(s, 0, "C", NewDouble({cols, cols}, C));
        mxSetField(s, 0, "df", mxCreateDoubleScalar(static_cast<double>(m) - static_cast<double>(cols)));
        mxSetField(s, 0, "normr", mxCreateDoubleScalar(scale * std::sqrt(ss)));
        *S = s;
    }
    return NewDouble({1, cols}, p);
}

} // extern "C"
