// Set operations on the values of numeric arrays: union, intersection and difference, each sorted and without
// repeats (NaN values are distinct from each other and come last). The result is a row when the inputs that
// shape it are rows (both for union and intersection, the first for the difference), else a column; and
// membership with the position of the match (ismember: NaN is a member of nothing).

#include "platform/mx/mxArrayData.h"
#include "platform/mx/mxBuiltinsHelpers.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace MxSets {

namespace {

std::vector<double> Values(const mxArray* a, const char* fn) {
    if (!a) mlfError((std::string(fn) + ": an argument is missing.").c_str());
    if (!mxIsDouble(a)) mlfError((std::string(fn) + ": the values must be double.").c_str());
    return a->Doubles;
}

bool IsRow(const mxArray* a) {
    return mxGetNumberOfDimensions(a) == 2 && mxGetM(a) == 1;
}

// Sorted, without repeats; NaN values kept, each on its own, at the end.
std::vector<double> Distinct(std::vector<double> v) {
    std::vector<double> nan;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](double x) {
                               if (std::isnan(x)) nan.push_back(x);
                               return std::isnan(x);
                           }),
            v.end());
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    v.insert(v.end(), nan.begin(), nan.end());
    return v;
}

mxArray* Make(const std::vector<double>& v, bool row) {
    mxArray* r = row ? mxCreateDoubleMatrix(1, v.size(), mxREAL) : mxCreateDoubleMatrix(v.size(), 1, mxREAL);
    std::copy(v.begin(), v.end(), r->Doubles.begin());
    return r;
}

bool Contains(const std::vector<double>& sorted, double x) {
    return !std::isnan(x) && std::binary_search(sorted.begin(), sorted.end(), x);
}

std::vector<double> Finite(const std::vector<double>& v) {
    std::vector<double> r;
    for (double x : v)
        if (!std::isnan(x)) r.push_back(x);
    return r;
}

} // namespace

} // namespace MxSets

using namespace MxSets;

extern "C" {

mxArray* mlfUnion(mxArray* a, mxArray* b) {
    std::vector<double> v = Values(a, "union");
    const std::vector<double> w = Values(b, "union");
    v.insert(v.end(), w.begin(), w.end());
    const bool row = (IsRow(a) || mxIsEmpty(a)) && (IsRow(b) || mxIsEmpty(b));
    return Make(Distinct(v), row);
}

mxArray* mlfIntersect(mxArray* a, mxArray* b) {
    const std::vector<double> v = Distinct(Values(a, "intersect"));
    const std::vector<double> w = Finite(Distinct(Values(b, "intersect")));
    std::vector<double> r;
    for (double x : v)
        if (Contains(w, x)) r.push_back(x);
    const bool row = (IsRow(a) || mxIsEmpty(a)) && (IsRow(b) || mxIsEmpty(b));
    return Make(r, row);
}

mxArray* mlfSetdiff(mxArray* a, mxArray* b) {
    const std::vector<double> v = Distinct(Values(a, "setdiff"));
    const std::vector<double> w = Finite(Distinct(Values(b, "setdiff")));
    std::vector<double> r;
    for (double x : v)
        if (!Contains(w, x)) r.push_back(x);
    return Make(r, IsRow(a) || mxIsEmpty(a));
}

mxArray* mlfIsmember(mxArray** loc, mxArray* a, mxArray* s) {
    const MxHelpers::TDims da = MxHelpers::DimsOf(a);
    const std::vector<double> v = MxHelpers::Values(a), set = MxHelpers::Values(s);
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
    if (loc) *loc = MxHelpers::NewDouble(da, where);
    return tf;
}

} // extern "C"
