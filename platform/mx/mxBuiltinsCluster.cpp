// Single-linkage hierarchical clustering of a condensed distance vector and the cut of its tree into at most a
// given number of clusters; the identity matrix and running sums that the clustering helpers build on.

#include "platform/mx/mx.h"
#include "platform/mx/mxBuiltinsHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <numeric>
#include <string>
#include <vector>

using namespace MxHelpers;

namespace {

bool VectorShaped(const TDims& d) {
    return d.size() == 2 && (d[0] == 1 || d[1] == 1);
}

} // namespace

namespace {

// The number of points m whose condensed vector has n = m (m - 1) / 2 pairs; 0 when n is no such count.
mwSize PointsOf(mwSize n) {
    const auto m = static_cast<mwSize>(std::llround((1 + std::sqrt(1.0 + 8.0 * static_cast<double>(n))) / 2));
    return m * (m - 1) / 2 == n ? m : 0;
}

mwSize Find(std::vector<mwSize>& parent, mwSize a) {
    while (parent[a] != a) {
        parent[a] = parent[parent[a]];
        a = parent[a];
    }
    return a;
}

} // namespace

extern "C" {

void mclSingleLinkage(const double* y, mwSize m, double* z) {
    if (m < 2) return;
    // Every pair in condensed order; a NaN distance joins last.
    std::vector<mwSize> first, second;
    std::vector<double> dist;
    for (mwSize i = 0; i + 1 < m; ++i)
        for (mwSize j = i + 1; j < m; ++j) {
            first.push_back(i);
            second.push_back(j);
            dist.push_back(y[dist.size()]);
        }
    // Ascending distance, ties in condensed order (the position breaks them), NaN last.
    std::vector<std::pair<double, mwSize>> keyed(dist.size());
    for (mwSize e = 0; e < dist.size(); ++e)
        keyed[e] = {std::isnan(dist[e]) ? std::numeric_limits<double>::infinity() : dist[e], e};
    std::sort(keyed.begin(), keyed.end(), [&](const auto& p, const auto& q) {
        if (p.first != q.first) return p.first < q.first;
        const bool pn = std::isnan(dist[p.second]), qn = std::isnan(dist[q.second]);
        if (pn != qn) return qn; // an infinite distance before a NaN
        return p.second < q.second;
    });
    std::vector<mwSize> order(dist.size());
    for (mwSize e = 0; e < dist.size(); ++e) order[e] = keyed[e].second;
    // Kruskal's walk: the edges of the minimum spanning tree in ascending order are the merges of the tree.
    std::vector<mwSize> parent(m), label(m);
    std::iota(parent.begin(), parent.end(), mwSize{0});
    std::iota(label.begin(), label.end(), mwSize{1});
    mwSize row = 0;
    const mwSize rows = m - 1;
    for (mwSize e : order) {
        if (row == rows) break;
        const mwSize a = Find(parent, first[e]), b = Find(parent, second[e]);
        if (a == b) continue;
        const mwSize la = label[a], lb = label[b];
        z[row] = static_cast<double>(std::min(la, lb));
        z[row + rows] = static_cast<double>(std::max(la, lb));
        z[row + 2 * rows] = dist[e];
        parent[b] = a;
        label[a] = m + 1 + row;
        ++row;
    }
}

void mclClusterCut(const double* z, mwSize m, mwSize maxclust, double* clusters) {
    if (m == 0) return;
    const mwSize n = std::max<mwSize>(1, std::min(maxclust, m));
    // The first m - n merges form the n clusters.
    std::vector<mwSize> parent(2 * m);
    std::iota(parent.begin(), parent.end(), mwSize{0});
    const mwSize rows = m - 1;
    for (mwSize r = 0; r < m - n; ++r) {
        const auto a = static_cast<mwSize>(z[r]) - 1, b = static_cast<mwSize>(z[r + rows]) - 1;
        parent[Find(parent, a)] = m + r;
        parent[Find(parent, b)] = m + r;
    }
    // Clusters numbered in the order in which their first point comes.
    std::vector<double> number(2 * m, 0.0);
    double next = 0;
    for (mwSize i = 0; i < m; ++i) {
        const mwSize root = Find(parent, i);
        if (number[root] == 0) number[root] = ++next;
        clusters[i] = number[root];
    }
}

mxArray* mlfSingleLinkage(mxArray* y) {
    const std::vector<double> v = Values(y);
    if (!VectorShaped(DimsOf(y)) && !v.empty()) mlfError("linkage: the distances must be a vector.");
    const mwSize m = PointsOf(v.size());
    if (m < 2) mlfError("linkage: the distances must be a vector of m(m-1)/2 values for m of at least 2.");
    std::vector<double> z((m - 1) * 3);
    mclSingleLinkage(v.data(), m, z.data());
    return NewDouble({m - 1, 3}, z);
}

mxArray* mlfClusterMaxclust(mxArray* z, mxArray* maxclust) {
    const TDims d = DimsOf(z);
    if (d.size() != 2 || d[1] != 3) mlfError("cluster: the tree must have three columns.");
    const std::vector<double> v = Values(z), n = Values(maxclust);
    if (n.size() != 1 || !(n[0] >= 1) || n[0] != std::floor(n[0]))
        mlfError("cluster: the number of clusters must be a positive whole number.");
    const mwSize m = d[0] + 1;
    for (mwSize r = 0; r + 1 < m; ++r)
        for (int c = 0; c < 2; ++c) {
            const double x = v[r + static_cast<mwSize>(c) * (m - 1)];
            if (!(x >= 1) || x != std::floor(x) || x > static_cast<double>(m + r))
                mlfError("cluster: the tree is not a tree of merges.");
        }
    std::vector<double> clusters(m);
    mclClusterCut(v.data(), m, static_cast<mwSize>(std::min(n[0], static_cast<double>(m))), clusters.data());
    return NewDouble({m, 1}, clusters);
}

mxArray* mlfEye(mxArray* m, mxArray* n) {
    const std::vector<double> vm = Values(m), vn = n ? Values(n) : vm;
    double rows = vm.empty() ? 0 : vm[0], cols = vn.empty() ? 0 : vn[0];
    if (!n && vm.size() == 2) cols = vm[1];
    if (std::isnan(rows) || std::isnan(cols) || std::isinf(rows) || std::isinf(cols))
        mlfError("eye: the dimensions must be finite.");
    const auto r = static_cast<mwSize>(std::max(0.0, std::floor(rows)));
    const auto c = static_cast<mwSize>(std::max(0.0, std::floor(cols)));
    std::vector<double> v(r * c, 0.0);
    for (mwSize i = 0; i < std::min(r, c); ++i) v[i + r * i] = 1;
    return NewDouble({r, c}, v);
}

mxArray* mlfCumsum(mxArray* a) {
    const TDims d = DimsOf(a);
    std::vector<double> v = Values(a);
    // Along the first dimension whose size is not 1.
    std::size_t dim = 0;
    while (dim < d.size() && d[dim] == 1) ++dim;
    if (dim == d.size()) return NewDouble(d, v);
    mwSize inner = 1;
    for (std::size_t k = 0; k < dim; ++k) inner *= d[k];
    const mwSize len = d[dim], outer = len ? v.size() / (inner * len) : 0;
    for (mwSize o = 0; o < outer; ++o)
        for (mwSize i = 0; i < inner; ++i) {
            double s = 0;
            for (mwSize k = 0; k < len; ++k) {
                double& x = v[i + inner * (k + len * o)];
                s += x;
                x = s;
            }
        }
    return NewDouble(d, v);
}

} // extern "C"
