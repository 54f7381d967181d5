// Element-wise tangent of real arrays (the result keeps the argument's shape; NaN stays NaN). The arctangent is
// with the other elementary functions (mxBuiltinsElementary.cpp).

#include "platform/mx/mx.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

template <class F> mxArray* MapReal(mxArray* a, F f) {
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
    mxArray* r = mxCreateNumericArray(mxGetNumberOfDimensions(a), mxGetDimensions(a), mxDOUBLE_CLASS, mxREAL);
    double* p = mxGetPr(r);
    for (mwSize i = 0; i < n; ++i)
        p[i] = f(v[i]);
    return r;
}

} // namespace

extern "C" {

mxArray* mlfTan(mxArray* a) {
    return MapReal(a, [](double x) { return std::tan(x); });
}

} // extern "C"
