#pragma once
// What the run time's later built-in files share: the sizes and values of an array as plain vectors and new
// double arrays from them. For the run time's own sources only.

#include "platform/mx/mx.h"

#include <cstring>
#include <vector>

namespace MxHelpers {

using TDims = std::vector<mwSize>;

inline TDims DimsOf(const mxArray* a) {
    if (!a) mlfError("A null array was passed to a built-in.");
    return TDims(mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a));
}

inline std::vector<double> Values(const mxArray* a) {
    if (!a) mlfError("A null array was passed to a built-in.");
    const mwSize n = mxGetNumberOfElements(a);
    if (mxIsDouble(a)) { // copied as they are, without clearing the room first
        const double* p = mxGetPr(a);
        return n ? std::vector<double>(p, p + n) : std::vector<double>();
    }
    std::vector<double> v(n);
    if (mxIsLogical(a)) {
        for (mwSize i = 0; i < n; ++i) v[i] = mxGetLogicals(a)[i];
    } else if (mxIsChar(a)) {
        for (mwSize i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(static_cast<const char*>(mxGetData(a))[i]);
    } else {
        mlfError("The built-in takes numeric, logical or character arrays only.");
    }
    return v;
}

inline mxArray* NewDouble(const TDims& d, const std::vector<double>& v) {
    mwSize n = 1;
    for (mwSize x : d) n *= x;
    // The values fill the array as it is made when they are as many as its elements.
    if (!v.empty() && v.size() == n) return mclCreateDoubleArrayFrom(d.size(), d.data(), v.data());
    mxArray* r = mxCreateNumericArray(d.size(), d.data(), mxDOUBLE_CLASS, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(r), v.data(), v.size() * sizeof(double));
    return r;
}

inline bool IsRow(const TDims& d) { return d.size() == 2 && d[0] == 1; }
inline bool IsColumn(const TDims& d) { return d.size() == 2 && d[1] == 1; }

} // namespace MxHelpers
