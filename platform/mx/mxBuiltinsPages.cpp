// Three-dimensional arrays by pages: page k of an m x n x p array (a(:, :, k)) as an m x n matrix, and the
// assignment of a matrix to page k, which makes the pages up to k (zeros) when the array is smaller.

#include "platform/mx/mxBuiltinsHelpers.h"

#include <algorithm>
#include <cmath>

using namespace MxHelpers;

namespace {

mwSize PageNumber(double k) {
    if (!(k >= 1) || k != std::floor(k)) mlfError("Subscript indices must either be real positive integers or logicals.");
    return static_cast<mwSize>(k);
}

} // namespace

extern "C" {

mxArray* mlfPage(mxArray* a, double k) {
    const TDims d = DimsOf(a);
    const mwSize page = PageNumber(k);
    const mwSize m = d[0], n = d.size() > 1 ? d[1] : 1;
    mwSize pages = 1;
    for (std::size_t i = 2; i < d.size(); ++i) pages *= d[i];
    if (page > pages) mlfError("Index exceeds matrix dimensions.");
    const std::vector<double> v = Values(a);
    return NewDouble({m, n}, std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>((page - 1) * m * n),
                                                 v.begin() + static_cast<std::ptrdiff_t>(page * m * n)));
}

void mlfSetPage(mxArray** var, double k, mxArray* src) {
    if (!var) mlfError("Indexed assignment needs a variable.");
    const mwSize page = PageNumber(k);
    const TDims ds = DimsOf(src);
    if (ds.size() != 2) mlfError("A page takes a matrix.");
    // A page of a real array that already holds it is written in place: a plate of results filled page by page
    // does not copy the whole array once per page.
    if (*var && mxIsDouble(*var) && !mxIsComplex(*var) && mxIsDouble(src)) {
        const TDims d = DimsOf(*var);
        mwSize pages = 1;
        for (std::size_t i = 2; i < d.size(); ++i) pages *= d[i];
        if (d.size() <= 3 && d[0] == ds[0] && d[1] == ds[1] && page <= pages && mxGetNumberOfElements(*var) != 0) {
            const mwSize n = ds[0] * ds[1];
            std::copy(mxGetPr(src), mxGetPr(src) + n, mxGetPr(*var) + (page - 1) * n);
            return;
        }
    }
    const std::vector<double> sv = Values(src);
    TDims d = *var ? DimsOf(*var) : TDims{0, 0};
    std::vector<double> v = *var ? Values(*var) : std::vector<double>{};
    mwSize pages = 1;
    for (std::size_t i = 2; i < d.size(); ++i) pages *= d[i];
    if (v.empty()) {
        d = {ds[0], ds[1], page};
        v.assign(ds[0] * ds[1] * page, 0.0);
    } else {
        if (d[0] != ds[0] || d[1] != ds[1])
            mlfError("=: nonconformant arguments: a page must have the sizes of the array's pages.");
        if (d.size() > 3) mlfError("A page assignment takes an array of three dimensions at most.");
        if (page > pages) {
            v.resize(ds[0] * ds[1] * page, 0.0);
            pages = page;
        }
        d = {ds[0], ds[1], pages};
    }
    std::copy(sv.begin(), sv.end(), v.begin() + static_cast<std::ptrdiff_t>((page - 1) * ds[0] * ds[1]));
    TDims shape = d;
    while (shape.size() > 2 && shape.back() == 1) shape.pop_back();
    mlfAssign(var, NewDouble(shape, v));
}

} // extern "C"
