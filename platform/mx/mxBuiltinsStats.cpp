// Rounding toward zero and the standard deviation (two passes: the mean, then the squared deviations, normalised
// by N - 1).

#include "platform/mx/mxArrayData.h"

#include <cmath>
#include <vector>

extern "C" {

// Truncates elements, or reduces an array to its standard deviation along the first dimension
// whose length is not 1. Both accept double arrays only and return a new array, leaving the
// argument unchanged.
mxArray* mlfFix(mxArray* a) {
    if (!a || !mxIsDouble(a)) mlfError("fix: the data must be double.");
    mxArray* r = mxCreateNumericArray(mxGetNumberOfDimensions(a), mxGetDimensions(a), mxDOUBLE_CLASS, mxREAL);
    for (std::size_t i = 0; i < a->Doubles.size(); ++i) r->Doubles[i] = std::trunc(a->Doubles[i]);
    return r;
}

mxArray* mlfStd(mxArray* a) {
    if (!a || !mxIsDouble(a)) mlfError("std: the data must be double.");
    std::vector<mwSize> dims = a->Dims;
    // A 0 x 0 input gives NaN here; the general path would return an empty 1 x 0 array.
    if (a->Doubles.empty() && dims.size() == 2 && dims[0] == 0 && dims[1] == 0) return mlfScalar(std::nan(""));
    std::size_t d = 0;
    while (d < dims.size() && dims[d] == 1) ++d;
    // A scalar has no longer dimension, so the first one is used.
    if (d == dims.size()) d = 0;
    const std::size_t len = dims[d];
    std::size_t inner = 1, outer = 1;
    for (std::size_t k = 0; k < d; ++k) inner *= dims[k];
    for (std::size_t k = d + 1; k < dims.size(); ++k) outer *= dims[k];
    std::vector<mwSize> rd = dims;
    rd[d] = 1;
    mxArray* r = mxCreateNumericArray(rd.size(), rd.data(), mxDOUBLE_CLASS, mxREAL);
    for (std::size_t o = 0; o < outer; ++o)
        for (std::size_t i = 0; i < inner; ++i) {
            // Elements of one line lie inner apart; a 2 x 3 matrix has inner = 1 and len = 2, so
            // column o starts at 2 * o.
            const double* p = a->Doubles.data() + o * len * inner + i;
            double mean = 0;
            for (std::size_t k = 0; k < len; ++k) mean += p[k * inner];
            mean /= static_cast<double>(len);
            double ss = 0;
            for (std::size_t k = 0; k < len; ++k) ss += (p[k * inner] - mean) * (p[k * inner] - mean);
            // A single value gives 0 instead of 0 / 0. For 1 2 3 4, ss is 5 and the result is the
            // root of 5 / 3.
            r->Doubles[o * inner + i] = len <= 1 ? 0.0 : std::sqrt(ss / static_cast<double>(len - 1));
        }
    return r;
}

} // extern "C"
