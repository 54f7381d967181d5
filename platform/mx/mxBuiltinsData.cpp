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

// The shape-preserving derivative at the nodes (three-point ends, harmonic means inside; zero at a turn).
std::vector<double> HermiteSlopes(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = x.size();
    std::vector<double> d(n, 0.0), h(n - 1), del(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        h[k] = x[k + 1] - x[k];
        del[k] = (y[k + 1] - y[k]) / h[k];
    }
    if (n == 2) {
        d[0] = d[1] = del[0];
        return d;
    }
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
    d[0] = end(h[0], h[1], del[0], del[1]);
    d[n - 1] = end(h[n - 2], h[n - 3], del[n - 2], del[n - 3]);
    for (std::size_t k = 1; k + 1 < n; ++k) {
        if (!sameSign(del[k - 1], del[k])) continue;
        const double h1 = h[k - 1], h2 = h[k], hsum = h1 + h2;
        const double w1 = (hsum + h1) / (3 * hsum), w2 = (hsum + h2) / (3 * hsum);
        const double dmax = std::max(std::fabs(del[k - 1]), std::fabs(del[k]));
        const double dmin = std::min(std::fabs(del[k - 1]), std::fabs(del[k]));
        d[k] = dmin / (w1 * (del[k - 1] / dmax) + w2 * (del[k] / dmax));
    }
    return d;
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
    const std::vector<double> vx = Values(x), vy = Values(y), vq = Values(xi);
    const mwSize n = vx.size();
    if (n < 2) mlfError("interp1: at least two nodes are needed.");
    if (vy.size() != n || !IsVector(DimsOf(y)))
        mlfError("interp1: the nodes and the values differ in length.");
    std::vector<mwSize> order(n);
    std::iota(order.begin(), order.end(), mwSize{0});
    // Nodes usually come ascending already: their order is then the sort's (the checks below refuse the rest).
    if (!std::is_sorted(vx.begin(), vx.end()))
        std::sort(order.begin(), order.end(), [&](mwSize p, mwSize q) { return vx[p] < vx[q]; });
    std::vector<double> sx(n), sy(n);
    for (mwSize i = 0; i < n; ++i) {
        sx[i] = vx[order[i]];
        sy[i] = vy[order[i]];
        if (std::isnan(sx[i])) mlfError("interp1: the nodes must not be NaN.");
        if (i > 0 && sx[i] == sx[i - 1]) mlfError("interp1: the nodes must be distinct.");
    }
    const std::vector<double> d = HermiteSlopes(sx, sy);
    std::vector<double> out(vq.size());
    for (std::size_t k = 0; k < vq.size(); ++k) {
        const double t = vq[k];
        if (!(t >= sx.front() && t <= sx.back())) {
            out[k] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        std::size_t j = static_cast<std::size_t>(std::upper_bound(sx.begin(), sx.end(), t) - sx.begin());
        j = std::min<std::size_t>(std::max<std::size_t>(j, 1), n - 1) - 1;
        const double h = sx[j + 1] - sx[j], s = t - sx[j];
        const double del = (sy[j + 1] - sy[j]) / h;
        const double c2 = (3 * del - 2 * d[j] - d[j + 1]) / h, c3 = (d[j] - 2 * del + d[j + 1]) / (h * h);
        out[k] = sy[j] + s * (d[j] + s * (c2 + s * c3));
    }
    return NewDouble(DimsOf(xi), out);
}

} // extern "C"
