// Element-wise elementary functions: hyperbolic tangent, exponential, natural logarithm. The run time holds no
// complex numbers: the logarithm of a negative number is a run-time error instead of a complex value.

#include "platform/mx/mxBuiltinsHelpers.h"

#include <cmath>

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

} // extern "C"
