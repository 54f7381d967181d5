// Built-ins over the values of an array: stable sorting with its permutation, distinct values with the last
// occurrence of each, histogram counts over edges, rounding halves away from zero, signs, and one-dimensional
// interpolation by method ("linear", or "cubic": the shape-preserving piecewise cubic Hermite interpolant).

#include "platform/mx/mx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace MxBuiltinsData {

namespace {

using TDims = std::vector<mwSize>;

TDims DimsOf(const mxArray* a) {
    if (!a) mlfError("A null array was passed to a built-in.");
    return TDims(mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a));
}

std::vector<double> Values(const mxArray* a) {
    if (!a) mlfError("A null array was passed to a built-in.");
    const mwSize n = mxGetNumberOfElements(a);
    std::vector<double> v(n);
    if (mxIsDouble(a)) {
        if (n) std::memcpy(v.data(), mxGetPr(a), n * sizeof(double));
    } else if (mxIsLogical(a)) {
        for (mwSize i = 0; i < n; ++i)
            v[i] = mxGetLogicals(a)[i];
    } else if (mxIsChar(a)) {
        for (mwSize i = 0; i < n; ++i)
            v[i] = static_cast<unsigned char>(static_cast<const char*>(mxGetData(a))[i]);
    } else {
        mlfError("The built-in takes numeric, logical or character arrays only.");
    }
    return v;
}

mxArray* NewDouble(const TDims& d, const std::vector<double>& v) {
    mxArray* r = mxCreateNumericArray(d.size(), d.data(), mxDOUBLE_CLASS, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(r), v.data(), v.size() * sizeof(double));
    return r;
}

bool IsVector(const TDims& d) {
    return d.size() == 2 && (d[0] == 1 || d[1] == 1);
}

template <class F> mxArray* Map(mxArray* a, F f) {
    std::vector<double> v = Values(a);
    for (double& x : v)
        x = f(x);
    return NewDouble(DimsOf(a), v);
}

// Ascending order with NaN after every number; equal values keep their order.
bool Before(double x, double y) {
    if (std::isnan(y)) return !std::isnan(x);
    return x < y;
}

// The shape-preserving derivative at node k of n nodes x, y (three-point ends, harmonic means inside; zero at a
// turn). Each node's slope depends on its neighbouring steps only, so one node's slope is the same figure whether
// it is formed alone or with all the others.
double HermiteSlope(const double* x, const double* y, std::size_t n, std::size_t k) {
    const auto h = [&](std::size_t i) { return x[i + 1] - x[i]; };
    const auto del = [&](std::size_t i) { return (y[i + 1] - y[i]) / h(i); };
    if (n == 2) return del(0);
    const auto sameSign = [](double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0); };
    const auto sign = [](double a) { return a > 0 ? 1.0 : (a < 0 ? -1.0 : 0.0); };
    const auto end = [&](double h1, double h2, double del1, double del2) {
        const double hsum = h1 + h2;
        double v = (h1 + hsum) / hsum * del1 - h1 / hsum * del2;
        if (sign(v) * sign(del1) <= 0)
            v = 0;
        else if (sign(del1) * sign(del2) < 0) {
            const double dmax = 3 * del1;
            if (std::fabs(v) > std::fabs(dmax)) v = dmax;
        }
        return v;
    };
    if (k == 0) return end(h(0), h(1), del(0), del(1));
    if (k == n - 1) return end(h(n - 2), h(n - 3), del(n - 2), del(n - 3));
    const double dl = del(k - 1), dr = del(k);
    if (!sameSign(dl, dr)) return 0;
    const double h1 = h(k - 1), h2 = h(k), hsum = h1 + h2;
    const double w1 = (hsum + h1) / (3 * hsum), w2 = (hsum + h2) / (3 * hsum);
    const double dmax = std::max(std::fabs(dl), std::fabs(dr));
    const double dmin = std::min(std::fabs(dl), std::fabs(dr));
    return dmin / (w1 * (dl / dmax) + w2 * (dr / dmax));
}

// The values of a double array in place, or of another numeric one through a copy held in keep.
const double* ValuesAt(const mxArray* a, std::vector<double>& keep) {
    if (!a) mlfError("A null array was passed to a built-in.");
    if (mxIsDouble(a) && mxGetNumberOfElements(a) > 0) return mxGetPr(a);
    keep = Values(a);
    return keep.data();
}

} // namespace

} // namespace MxBuiltinsData

using namespace MxBuiltinsData;

extern "C" {

mxArray* mlfSort(mxArray** permutation, mxArray* a) {
    TDims d = DimsOf(a);
    const std::vector<double> v = Values(a);
    mwSize k = 0;
    while (k < d.size() && d[k] == 1)
        ++k;
    if (k == d.size()) k = 0;
    mwSize inner = 1, outer = 1;
    for (mwSize i = 0; i < k; ++i)
        inner *= d[i];
    for (mwSize i = k + 1; i < d.size(); ++i)
        outer *= d[i];
    const mwSize len = d[k];
    std::vector<double> out(v.size()), perm(v.size());
    std::vector<mwSize> order(len);
    for (mwSize o = 0; o < outer; ++o)
        for (mwSize i = 0; i < inner; ++i) {
            const auto at = [&](mwSize j) { return i + inner * (j + len * o); };
            std::iota(order.begin(), order.end(), mwSize{0});
            std::stable_sort(order.begin(), order.end(),
                             [&](mwSize p, mwSize q) { return Before(v[at(p)], v[at(q)]); });
            for (mwSize j = 0; j < len; ++j) {
                out[at(j)] = v[at(order[j])];
                perm[at(j)] = static_cast<double>(order[j] + 1);
            }
        }
    if (permutation) *permutation = NewDouble(d, perm);
    return NewDouble(d, out);
}

mxArray* mlfUnique(mxArray** lastIndex, mxArray* a) {
    const TDims d = DimsOf(a);
    const std::vector<double> v = Values(a);
    std::vector<mwSize> order(v.size());
    std::iota(order.begin(), order.end(), mwSize{0});
    std::stable_sort(order.begin(), order.end(), [&](mwSize p, mwSize q) { return Before(v[p], v[q]); });
    std::vector<double> values, index;
    for (std::size_t j = 0; j < order.size(); ++j) {
        const double x = v[order[j]];
        // Equal values are neighbours after the stable sort; the last of a run is the last occurrence.
        const bool lastOfRun = j + 1 == order.size() || !(v[order[j + 1]] == x);
        if (lastOfRun) {
            values.push_back(x);
            index.push_back(static_cast<double>(order[j] + 1));
        }
    }
    // A row gives rows; anything else columns.
    const bool row = d.size() == 2 && d[0] == 1 && d[1] > 0;
    const TDims rd = v.empty() ? d : (row ? TDims{1, values.size()} : TDims{values.size(), 1});
    if (lastIndex) *lastIndex = NewDouble(v.empty() ? TDims{0, 1} : TDims{index.size(), 1}, index);
    return NewDouble(rd, values);
}

mxArray* mlfHistc(mxArray* values, mxArray* edges) {
    const std::vector<double> v = Values(values), e = Values(edges);
    for (std::size_t k = 1; k < e.size(); ++k)
        if (!(e[k] > e[k - 1])) mlfError("histc: the edges must increase.");
    std::vector<double> counts(e.size(), 0.0);
    if (!e.empty())
        for (double x : v) {
            if (!(x >= e.front()) || !(x <= e.back())) continue;
            if (x == e.back()) {
                counts.back() += 1;
                continue;
            }
            const auto it = std::upper_bound(e.begin(), e.end(), x);
            counts[static_cast<std::size_t>(it - e.begin()) - 1] += 1;
        }
    // A column of values (or of edges when the values are a scalar) gives a column of counts.
    const TDims dv = DimsOf(values), de = DimsOf(edges);
    const TDims like = IsVector(dv) && v.size() > 1 ? dv : de;
    const bool column = IsVector(like) && like[1] == 1 && like[0] != 1;
    return NewDouble(column ? TDims{e.size(), 1} : TDims{1, e.size()}, counts);
}

mxArray* mlfRound(mxArray* a) {
    return Map(a, [](double x) { return std::round(x); });
}

mxArray* mlfSign(mxArray* a) {
    return Map(a, [](double x) { return std::isnan(x) ? x : (x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0)); });
}

mxArray* mlfInterp1Method(mxArray* x, mxArray* y, mxArray* xi, const char* method) {
    const std::string m = method ? method : "linear";
    if (m == "linear") return mlfInterp1(x, y, xi);
    if (m == "spline") return mlfInterp1Spline(x, y, xi);
    if (m != "cubic" && m != "pchip") mlfError(("interp1: unknown method '" + m + "'.").c_str());
    std::vector<double> keepX, keepY, keepQ;
    const double* vx = ValuesAt(x, keepX);
    const double* vy = ValuesAt(y, keepY);
    const double* vq = ValuesAt(xi, keepQ);
    const mwSize n = mxGetNumberOfElements(x), nq = mxGetNumberOfElements(xi);
    if (n < 2) mlfError("interp1: at least two nodes are needed.");
    if (mxGetNumberOfElements(y) != n || !IsVector(DimsOf(y)))
        mlfError("interp1: the nodes and the values differ in length.");
    // Nodes usually come ascending already: they are then read in place (the checks below refuse the rest).
    const double *sx = vx, *sy = vy;
    std::vector<double> sorted;
    if (!std::is_sorted(vx, vx + n)) {
        std::vector<mwSize> order(n);
        std::iota(order.begin(), order.end(), mwSize{0});
        std::sort(order.begin(), order.end(), [&](mwSize p, mwSize q) { return vx[p] < vx[q]; });
        sorted.resize(2 * n);
        for (mwSize i = 0; i < n; ++i) {
            sorted[i] = vx[order[i]];
            sorted[n + i] = vy[order[i]];
        }
        sx = sorted.data();
        sy = sorted.data() + n;
    }
    for (mwSize i = 0; i < n; ++i) {
        if (std::isnan(sx[i])) mlfError("interp1: the nodes must not be NaN.");
        if (i > 0 && sx[i] == sx[i - 1]) mlfError("interp1: the nodes must be distinct.");
    }
    // The slopes of the nodes the points fall between (all of them for many points).
    std::vector<double> d;
    const bool few = nq * 4 < n;
    if (!few) {
        d.resize(n);
        for (mwSize k = 0; k < n; ++k) d[k] = HermiteSlope(sx, sy, n, k);
    }
    std::vector<double> out(nq);
    for (std::size_t k = 0; k < nq; ++k) {
        const double t = vq[k];
        if (!(t >= sx[0] && t <= sx[n - 1])) {
            out[k] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        std::size_t j = static_cast<std::size_t>(std::upper_bound(sx, sx + n, t) - sx);
        j = std::min<std::size_t>(std::max<std::size_t>(j, 1), n - 1) - 1;
        const double dj = few ? HermiteSlope(sx, sy, n, j) : d[j], dj1 = few ? HermiteSlope(sx, sy, n, j + 1) : d[j + 1];
        const double h = sx[j + 1] - sx[j], s = t - sx[j];
        const double del = (sy[j + 1] - sy[j]) / h;
        const double c2 = (3 * del - 2 * dj - dj1) / h, c3 = (dj - 2 * del + dj1) / (h * h);
        out[k] = sy[j] + s * (dj + s * (c2 + s * c3));
    }
    return NewDouble(DimsOf(xi), out);
}

} // extern "C"

extern "C" double mclHermiteSlope(const double* x, const double* y, mwSize n, mwSize k) {
    return MxBuiltinsData::HermiteSlope(x, y, n, k);
}
