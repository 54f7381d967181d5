// Set operations on the values of arrays: sorted distinct values of both (union), of the first without the second
// (setdiff), and membership with the position of the match (ismember). NaN equals nothing, itself included, so
// every NaN stays in a union or difference and is a member of nothing.

#include "platform/mx/mxBuiltinsHelpers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace MxHelpers;

namespace {

// Ascending, NaN last, equal numbers once.
std::vector<double> SortedDistinct(std::vector<double> v) {
    std::stable_sort(v.begin(), v.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    std::vector<double> r;
    for (double x : v)
        if (r.empty() || !(r.back() == x)) r.push_back(x);
    return r;
}

} // namespace

extern "C" {

mxArray* mlfUnion(mxArray* a, mxArray* b) {
    const TDims da = DimsOf(a), db = DimsOf(b);
    std::vector<double> v = Values(a);
    const std::vector<double> w = Values(b);
    v.insert(v.end(), w.begin(), w.end());
    const std::vector<double> r = SortedDistinct(v);
    // Rows when both are rows (scalars count as rows), else a column.
    const bool row = IsRow(da) && IsRow(db);
    return NewDouble(row ? TDims{1, r.size()} : TDims{r.size(), 1}, r);
}

mxArray* mlfSetdiff(mxArray* a, mxArray* b) {
    const TDims da = DimsOf(a);
    const std::vector<double> v = Values(a);
    std::vector<double> w = Values(b);
    if (v.empty()) return NewDouble(da, {});
    w.erase(std::remove_if(w.begin(), w.end(), [](double v) { return std::isnan(v); }), w.end()); // NaN removes nothing
    std::sort(w.begin(), w.end());
    std::vector<double> r;
    for (double x : SortedDistinct(v))
        if (std::isnan(x) || !std::binary_search(w.begin(), w.end(), x)) r.push_back(x);
    // The first operand's orientation: a row stays a row, anything else gives a column.
    return NewDouble(IsRow(da) ? TDims{1, r.size()} : TDims{r.size(), 1}, r);
}

mxArray* mlfIsmember(mxArray** loc, mxArray* a, mxArray* s) {
    const TDims da = DimsOf(a);
    const std::vector<double> v = Values(a), set = Values(s);
    std::vector<mwSize> order(set.size());
    std::iota(order.begin(), order.end(), mwSize{0});
    std::stable_sort(order.begin(), order.end(), [&](mwSize p, mwSize q) { return set[p] < set[q]; });
    mxArray* tf = mxCreateLogicalArray(da.size(), da.data());
    std::vector<double> where(v.size(), 0.0);
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (std::isnan(v[i])) continue;
        // The last of the equal elements in sorted order: the match with the highest position.
        auto it = std::upper_bound(order.begin(), order.end(), v[i], [&](double x, mwSize p) { return x < set[p]; });
        if (it == order.begin() || !(set[*(it - 1)] == v[i])) continue;
        mxGetLogicals(tf)[i] = 1;
        where[i] = static_cast<double>(*(it - 1) + 1);
    }
    if (loc) *loc = NewDouble(da, where);
    return tf;
}

} // extern "C"
