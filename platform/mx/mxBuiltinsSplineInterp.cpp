// One-dimensional interpolation by the not-a-knot cubic spline through the nodes, extrapolated by the end
// pieces: two nodes give the line, three the parabola through them.

#include "platform/mx/mx.h"
#include "platform/mx/mxBuiltinsHelpers.h"

#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace MxHelpers;

namespace {

// Computes a slope at every node and then evaluates a cubic in each interval from its two end
// values and end slopes. mlfInterp1Spline sorts and checks the nodes, calls mclSplineSlopes once
// per series of values, and evaluates all query points with the slopes it gets back. The slopes
// need strictly ascending nodes, which the sorting and the duplicate check provide.
bool IsSplineVector(const TDims& d) {
    return d.size() == 2 && (d[0] == 1 || d[1] == 1);
}

} // namespace

extern "C" {

// Expects x strictly ascending, since its gaps are divisors, and room for n slopes in s. With
// fewer than two nodes s is left untouched.
void mclSplineSlopes(const double* x, const double* y, mwSize n, double* s) {
    if (n < 2) return;
    std::vector<double> h(n - 1), del(n - 1);
    for (mwSize i = 0; i + 1 < n; ++i) {
        h[i] = x[i + 1] - x[i];
        del[i] = (y[i + 1] - y[i]) / h[i];
    }
    if (n == 2) {
        s[0] = s[1] = del[0];
        return;
    }
    if (n == 3) { // the parabola through the three nodes
        // c is the second divided difference. Nodes 0 1 2 with values 0 1 4 give del = 1 3 and c =
        // 1, so the slopes are 0 2 4, the derivative of x squared.
        const double c = (del[1] - del[0]) / (x[2] - x[0]);
        s[0] = del[0] - c * h[0];
        s[1] = del[0] + c * h[0];
        s[2] = del[1] + c * h[1];
        return;
    }
    std::vector<double> lower(n - 1), diag(n), upper(n - 1);
    const double x31 = x[2] - x[0], xn = x[n - 1] - x[n - 3];
    // The first row makes the third derivative continuous at x[1], combined with the next row so
    // that s[2] drops out and the matrix stays tridiagonal. The last row mirrors it at x[n - 2].
    diag[0] = h[1];
    upper[0] = x31;
    s[0] = ((h[0] + 2 * x31) * h[1] * del[0] + h[0] * h[0] * del[1]) / x31;
    for (mwSize i = 1; i + 1 < n; ++i) {
        // Row i makes the second derivative continuous at x[i]; with unit gaps it reads s[i-1] + 4
        // s[i] + s[i+1] = 3 (del[i-1] + del[i]).
        lower[i - 1] = h[i];
        diag[i] = 2 * (h[i - 1] + h[i]);
        upper[i] = h[i - 1];
        s[i] = 3 * (h[i] * del[i - 1] + h[i - 1] * del[i]);
    }
    lower[n - 2] = xn;
    diag[n - 1] = h[n - 3];
    s[n - 1] = (h[n - 2] * h[n - 2] * del[n - 3] + (2 * xn + h[n - 2]) * h[n - 3] * del[n - 2]) / xn;
    // The solver overwrites its inputs: s goes in as the right-hand side and comes out as the
    // slopes.
    const lapack_int info = LAPACKE_dgtsv(LAPACK_COL_MAJOR, static_cast<lapack_int>(n), 1, lower.data(),
                                          diag.data(), upper.data(), s, static_cast<lapack_int>(n));
    if (info != 0) mlfError("interp1: the spline's system is singular.");
}

mxArray* mlfInterp1Spline(mxArray* x, mxArray* y, mxArray* xi) {
    const std::vector<double> vx = Values(x), vy = Values(y), vq = Values(xi);
    const TDims dy = DimsOf(y), dq = DimsOf(xi);
    const mwSize n = vx.size();
    if (n < 2) mlfError("interp1: at least two nodes are needed.");
    mwSize series = 1;
    if (IsSplineVector(dy)) {
        if (vy.size() != n) mlfError("interp1: the nodes and the values differ in length.");
    } else {
        if (dy.size() != 2 || dy[0] != n) mlfError("interp1: the nodes and the values differ in length.");
        series = dy[1];
    }
    std::vector<mwSize> order(n);
    std::iota(order.begin(), order.end(), mwSize{0});
    std::sort(order.begin(), order.end(), [&](mwSize p, mwSize q) { return vx[p] < vx[q]; });
    std::vector<double> sx(n);
    for (mwSize i = 0; i < n; ++i) {
        sx[i] = vx[order[i]];
        if (!std::isfinite(sx[i])) mlfError("interp1: the nodes must be finite.");
        // Equal nodes are neighbours after the sort, so one comparison finds them before they
        // become a zero gap.
        if (i > 0 && sx[i] == sx[i - 1]) mlfError("interp1: the nodes must be distinct.");
    }
    const mwSize q = vq.size();
    std::vector<double> out(q * series), sy(n), d(n);
    for (mwSize s = 0; s < series; ++s) {
        for (mwSize i = 0; i < n; ++i) sy[i] = vy[order[i] + n * s];
        mclSplineSlopes(sx.data(), sy.data(), n, d.data());
        for (mwSize k = 0; k < q; ++k) {
            const double t = vq[k];
            if (std::isnan(t)) {
                out[k + q * s] = t;
                continue;
            }
            // The piece holding t; beyond the ends the end pieces continue.
            std::size_t j = static_cast<std::size_t>(std::upper_bound(sx.begin(), sx.end(), t) - sx.begin());
            // With nodes 0 1 2 3, t = 1.5 gives j = 1, t = -1 is raised to piece 0, and t = 3 or
            // beyond is held at piece 2.
            j = std::min<std::size_t>(std::max<std::size_t>(j, 1), n - 1) - 1;
            const double h = sx[j + 1] - sx[j], u = t - sx[j];
            const double del = (sy[j + 1] - sy[j]) / h;
            // For x squared between 1 and 2, the slopes 2 and 4 with del = 3 give c2 = 1 and c3 =
            // 0, so u = 0.5 yields 2.25.
            const double c2 = (3 * del - 2 * d[j] - d[j + 1]) / h, c3 = (d[j] - 2 * del + d[j + 1]) / (h * h);
            out[k + q * s] = sy[j] + u * (d[j] + u * (c2 + u * c3));
        }
    }
    // A single series takes the shape of the query; otherwise each series fills one column.
    return NewDouble(series == 1 ? dq : TDims{q, series}, out);
}

} // extern "C"
