// Tiling and sorting along a chosen dimension: repmat of a matrix into m x n copies, and the stable ascending
// sort (NaN after every number) along dimension 1 or 2 of a matrix, with the permutation of each sorted line.

#include "platform/mx/mx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Lets both built-ins work on one plain form of their input: RealValues copies a double, logical
// or character array into a column-major vector of doubles and rejects null and every other class.
// It has to run before RequireMatrix and the size queries, because only it checks for null. Each
// built-in then fills a new double matrix from that copy, so the result is double even for logical
// or character input.
std::vector<double> RealValues(const mxArray* a) {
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

// A count argument: a non-negative whole number (a negative count gives no copies, as the run time does).
mwSize Count(const mxArray* a, const char* what) {
    const std::vector<double> v = RealValues(a);
    if (v.size() != 1 || std::isnan(v[0]) || std::floor(v[0]) != v[0])
        mlfError((std::string("repmat: ") + what + " must be a whole-number scalar.").c_str());
    return v[0] < 0 ? 0 : static_cast<mwSize>(v[0]);
}

void RequireMatrix(const mxArray* a, const char* name) {
    if (mxGetNumberOfDimensions(a) > 2)
        mlfError((std::string(name) + ": the argument must be a matrix.").c_str());
}

} // namespace

extern "C" {

mxArray* mlfRepmat(mxArray* a, mxArray* m, mxArray* n) {
    const std::vector<double> v = RealValues(a);
    RequireMatrix(a, "repmat");
    const mwSize rm = Count(m, "the row count"), rn = Count(n, "the column count");
    const mwSize am = mxGetM(a), an = mxGetN(a);
    const mwSize M = am * rm, N = an * rn;
    mxArray* r = mxCreateDoubleMatrix(M, N, mxREAL);
    double* p = mxGetPr(r);
    // The remainders wrap each result index back into the source tile: with am = 2 and rm = 2, row
    // i = 3 reads source row 1. An empty source or a zero count makes M or N zero, so the
    // remainder by zero is never reached.
    for (mwSize j = 0; j < N; ++j)
        for (mwSize i = 0; i < M; ++i)
            p[i + M * j] = v[(i % am) + am * (j % an)];
    return r;
}

// Sorts positions rather than values, so one ordering yields both the sorted line and its
// permutation. A null permutation pointer means that only the sorted matrix is wanted.
mxArray* mlfSortDim(mxArray** permutation, mxArray* a, mxArray* dim) {
    const std::vector<double> v = RealValues(a);
    RequireMatrix(a, "sort");
    const std::vector<double> d = RealValues(dim);
    if (d.size() != 1 || (d[0] != 1 && d[0] != 2))
        mlfError("sort: the dimension must be 1 or 2 for a matrix.");
    const mwSize M = mxGetM(a), N = mxGetN(a);
    const bool rows = d[0] == 2; // each row sorted along the columns
    const mwSize lines = rows ? M : N, len = rows ? N : M;
    std::vector<double> out(v.size()), perm(v.size());
    std::vector<mwSize> order(len);
    for (mwSize l = 0; l < lines; ++l) {
        // Maps place j of line l to its column-major index. In a 2 x 3 matrix sorted by rows, l =
        // 1 and j = 2 give 1 + 2 * 2 = 5, the last element.
        const auto at = [&](mwSize j) { return rows ? l + M * j : j + M * l; };
        std::iota(order.begin(), order.end(), mwSize{0});
        std::stable_sort(order.begin(), order.end(), [&](mwSize p, mwSize q) {
            const double x = v[at(p)], y = v[at(q)];
            return std::isnan(y) ? !std::isnan(x) : x < y;
        });
        for (mwSize j = 0; j < len; ++j) {
            out[at(j)] = v[at(order[j])];
            // Positions are handed out counted from 1.
            perm[at(j)] = static_cast<double>(order[j] + 1);
        }
    }
    mxArray* r = mxCreateDoubleMatrix(M, N, mxREAL);
    if (!out.empty()) std::memcpy(mxGetPr(r), out.data(), out.size() * sizeof(double));
    if (permutation) {
        *permutation = mxCreateDoubleMatrix(M, N, mxREAL);
        if (!perm.empty()) std::memcpy(mxGetPr(*permutation), perm.data(), perm.size() * sizeof(double));
    }
    return r;
}

} // extern "C"
