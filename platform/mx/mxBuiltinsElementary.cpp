// Element-wise elementary functions: hyperbolic tangent, exponential, natural and decimal logarithms, arctangent;
// the range (largest less smallest value) along the first dimension whose size is not 1. The run time holds no
// complex numbers: the logarithm of a negative number is a run-time error instead of a complex value.

#include "platform/mx/mxArrayData.h"
#include "platform/mx/mxBuiltinsHelpers.h"

#include <cmath>
#include <string>
#include <vector>

using namespace MxHelpers;

namespace {

template <class F> mxArray* Map(mxArray* a, F f) {
    std::vector<double> v = Values(a);
    for (double& x : v) x = f(x);
    return NewDouble(DimsOf(a), v);
}

} // namespace

extern "C" {

mxArray* mlfTanh(mxArray* a) { return Map(a, [](double x) { return std::tanh(x); }); }

mxArray* mlfExp(mxArray* a) { return Map(a, [](double x) { return std::exp(x); }); }

mxArray* mlfLog(mxArray* a) {
    return Map(a, [](double x) {
        if (x < 0) mlfError("log: the logarithm of a negative number is complex, which this run time does not hold.");
        return std::log(x);
    });
}

mxArray* mlfAtan(mxArray* a) { return Map(a, [](double x) { return std::atan(x); }); }

// The logarithm of a negative value is complex; only real logarithms are given here.
mxArray* mlfLog10(mxArray* a) {
    return Map(a, [](double x) {
        if (x < 0) mlfError("log10: the logarithm of a negative value is not real.");
        return std::log10(x);
    });
}

mxArray* mlfRange(mxArray* a) {
    if (!a || !mxIsDouble(a)) mlfError("range: the data must be double.");
    std::vector<mwSize> dims = a->Dims;
    std::size_t d = 0;
    while (d < dims.size() && dims[d] == 1)
        ++d;
    if (d == dims.size()) d = 0;
    const std::size_t len = dims[d];
    std::size_t inner = 1, outer = 1;
    for (std::size_t k = 0; k < d; ++k)
        inner *= dims[k];
    for (std::size_t k = d + 1; k < dims.size(); ++k)
        outer *= dims[k];
    std::vector<mwSize> rd = dims;
    rd[d] = len ? 1 : 0;
    if (a->Doubles.empty() && dims.size() == 2 && dims[0] == 0 && dims[1] == 0)
        return mxCreateDoubleMatrix(0, 0, mxREAL);
    mxArray* r = mxCreateNumericArray(rd.size(), rd.data(), mxDOUBLE_CLASS, mxREAL);
    if (!len) return r;
    for (std::size_t o = 0; o < outer; ++o)
        for (std::size_t i = 0; i < inner; ++i) {
            const double* p = a->Doubles.data() + o * len * inner + i;
            double lo = NAN, hi = NAN;
            for (std::size_t k = 0; k < len; ++k) {
                const double x = p[k * inner];
                if (std::isnan(x)) continue;
                if (std::isnan(lo) || x < lo) lo = x;
                if (std::isnan(hi) || x > hi) hi = x;
            }
            r->Doubles[o * inner + i] = hi - lo;
        }
    return r;
}

} // extern "C"
