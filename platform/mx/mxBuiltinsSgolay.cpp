// Savitzky-Golay filters: the design over a frame in natural order (the projection B and the differentiation
// filters G = X (X'X)^-1) and the smoothing filter whose first and last values come from the polynomial fitted to
// the first and last frame.

#include "platform/mx/mx.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace MxBuiltinsSgolay {

namespace {

// Both entry paths go through this check, so the rest may rely on an odd frame with a centre
// sample, and on at most as many coefficients (k + 1) as samples (f).
void CheckDesign(int k, int f) {
    if (f < 1 || f % 2 == 0) mlfError("sgolay: the frame length must be odd.");
    if (k < 0 || k >= f) mlfError("sgolay: the order must be less than the frame length.");
}

int IntegerOf(mxArray* a, const char* what) {
    if (!a || mxGetNumberOfElements(a) != 1) mlfError((std::string("sgolay: ") + what + " must be a scalar.").c_str());
    const double v = mxGetScalar(a);
    // NaN fails the floor comparison, and infinity passes it but exceeds the bound, so the cast to
    // int below only meets values that fit.
    if (!(v == std::floor(v)) || std::fabs(v) > 1e6)
        mlfError((std::string("sgolay: ") + what + " must be an integer.").c_str());
    return static_cast<int>(v);
}

// The inverse of a small symmetric positive definite matrix (Gauss-Jordan with partial pivoting).
std::vector<double> Inverse(std::vector<double> a, int n) {
    std::vector<double> inv(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i) inv[static_cast<std::size_t>(i * n + i)] = 1;
    // Column order, like the arrays of the run time: row r of column c is at r + c * n.
    auto at = [n](std::vector<double>& m, int r, int c) -> double& { return m[static_cast<std::size_t>(r + c * n)]; };
    // Each pass turns column c of a into a unit column and applies the same row operations to inv,
    // which starts as the identity and ends as the inverse.
    for (int c = 0; c < n; ++c) {
        int piv = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(at(a, r, c)) > std::fabs(at(a, piv, c))) piv = r;
        if (at(a, piv, c) == 0) mlfError("sgolay: the design matrix is singular.");
        for (int j = 0; j < n; ++j) {
            std::swap(at(a, c, j), at(a, piv, j));
            std::swap(at(inv, c, j), at(inv, piv, j));
        }
        // Copied before the loop, because the division at j == c overwrites the pivot itself; the
        // multiplier m below is a copy for the same reason.
        const double d = at(a, c, c);
        for (int j = 0; j < n; ++j) {
            at(a, c, j) /= d;
            at(inv, c, j) /= d;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double m = at(a, r, c);
            if (m == 0) continue;
            for (int j = 0; j < n; ++j) {
                at(a, r, j) -= m * at(a, c, j);
                at(inv, r, j) -= m * at(inv, c, j);
            }
        }
    }
    return inv;
}

} // namespace

} // namespace MxBuiltinsSgolay

using namespace MxBuiltinsSgolay;

extern "C" {

// Fills B (f x f) and G (f x (k + 1)), both by columns; either may be null. Column b of G holds
// the weights that give coefficient b of the fitted polynomial, in powers of the offset from the
// frame's centre.
void mclSgolay(int k, int f, double* B, double* G) {
    CheckDesign(k, f);
    const int c = k + 1, h = (f - 1) / 2;
    std::vector<double> X(static_cast<std::size_t>(f * c));
    for (int i = 0; i < f; ++i) {
        double v = 1;
        for (int j = 0; j < c; ++j) {
            X[static_cast<std::size_t>(i + j * f)] = v;
            // The offsets run from -h to h, so for f = 5 and k = 2 the first row of X is 1, -2, 4
            // and the centre row is 1, 0, 0.
            v *= static_cast<double>(i - h);
        }
    }
    std::vector<double> xtx(static_cast<std::size_t>(c * c), 0.0);
    for (int a = 0; a < c; ++a)
        for (int b = 0; b < c; ++b) {
            double s = 0;
            for (int i = 0; i < f; ++i) s += X[static_cast<std::size_t>(i + a * f)] * X[static_cast<std::size_t>(i + b * f)];
            xtx[static_cast<std::size_t>(a + b * c)] = s;
        }
    const std::vector<double> inv = Inverse(xtx, c);
    std::vector<double> g(static_cast<std::size_t>(f * c), 0.0);
    for (int i = 0; i < f; ++i)
        for (int b = 0; b < c; ++b) {
            double s = 0;
            for (int a = 0; a < c; ++a) s += X[static_cast<std::size_t>(i + a * f)] * inv[static_cast<std::size_t>(a + b * c)];
            g[static_cast<std::size_t>(i + b * f)] = s;
        }
    if (G) std::memcpy(G, g.data(), g.size() * sizeof(double));
    if (B)
        for (int i = 0; i < f; ++i)
            for (int j = 0; j < f; ++j) {
                // B = G X', so row i weighs the frame's samples into the fitted value at position
                // i. For f = 5 and k = 2 the centre row is -3, 12, 17, 12, -3, each over 35.
                double s = 0;
                for (int a = 0; a < c; ++a) s += g[static_cast<std::size_t>(i + a * f)] * X[static_cast<std::size_t>(j + a * f)];
                B[i + j * f] = s;
            }
}

// y must not overlap x: the frames are read again after earlier results have been written.
void mclSgolayfilt(const double* x, mwSize n, int k, int f, double* y) {
    CheckDesign(k, f);
    if (n < static_cast<mwSize>(f)) mlfError("sgolayfilt: the data must be at least as long as the frame.");
    const std::size_t F = static_cast<std::size_t>(f), h = (F - 1) / 2;
    // The design of the order and frame this thread last used is kept: a plate filters every curve with one.
    struct TDesign {
        // No checked design has these values, so the first call on a thread builds B.
        int K = -1, F = -1;
        std::vector<double> B;
    };
    thread_local TDesign last;
    if (last.K != k || last.F != f) {
        last.B.assign(F * F, 0.0);
        mclSgolay(k, f, last.B.data(), nullptr);
        last.K = k;
        last.F = f;
    }
    const std::vector<double>& B = last.B;
    auto row = [&](std::size_t r, const double* w) {
        double s = 0;
        for (std::size_t j = 0; j < F; ++j) s += B[r + j * F] * w[j];
        return s;
    };
    // With n = 7 and f = 5, values 0 and 1 use rows 0 and 1 on the first frame, 2 to 4 use the
    // centre row on a sliding frame, and 5 and 6 use rows 3 and 4 on the last frame.
    for (std::size_t i = 0; i < h; ++i) y[i] = row(i, x);
    for (std::size_t i = h; i + h < n; ++i) y[i] = row(h, x + (i - h));
    for (std::size_t i = n - h; i < n; ++i) y[i] = row(i - (n - F), x + (n - F));
}

mxArray* mlfSgolay(mxArray** G, mxArray* k, mxArray* f) {
    const int kk = IntegerOf(k, "the order"), ff = IntegerOf(f, "the frame length");
    // Checked before the matrices are made, since their sizes come from these numbers.
    CheckDesign(kk, ff);
    mxArray* b = mxCreateDoubleMatrix(static_cast<mwSize>(ff), static_cast<mwSize>(ff), mxREAL);
    mxArray* g = G ? mxCreateDoubleMatrix(static_cast<mwSize>(ff), static_cast<mwSize>(kk + 1), mxREAL) : nullptr;
    mclSgolay(kk, ff, mxGetPr(b), g ? mxGetPr(g) : nullptr);
    if (G) *G = g;
    return b;
}

mxArray* mlfSgolayfilt(mxArray* x, mxArray* k, mxArray* f) {
    const int kk = IntegerOf(k, "the order"), ff = IntegerOf(f, "the frame length");
    if (!x || !mxIsDouble(x)) mlfError("sgolayfilt: the data must be double.");
    if (mxGetNumberOfDimensions(x) != 2) mlfError("sgolayfilt: the data must be a vector or a matrix.");
    // A single row is filtered along its length as one series; otherwise each column is a series
    // of its own, with its own end frames.
    const bool row = mxGetM(x) == 1;
    const mwSize n = row ? mxGetN(x) : mxGetM(x), cols = row ? 1 : mxGetN(x);
    mxArray* r = mxCreateDoubleMatrix(mxGetM(x), mxGetN(x), mxREAL);
    for (mwSize c = 0; c < cols; ++c) mclSgolayfilt(mxGetPr(x) + c * n, n, kk, ff, mxGetPr(r) + c * n);
    return r;
}

} // extern "C"
