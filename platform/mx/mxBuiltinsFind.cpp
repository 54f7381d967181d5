// find(a, n): the first n positions (1-based, column order) of the nonzero elements; a row gives a row, any
// other shape a column, a 0-by-0 array with no hit a 0-by-0 result. n must be a non-negative integer; 0 gives
// an empty result of the same orientation.

#include "platform/mx/mxBuiltinsHelpers.h"

#include <cmath>

using namespace MxHelpers;

extern "C" {

mxArray* mlfFindCount(mxArray* a, mxArray* n) {
    if (!n || mxGetNumberOfElements(n) != 1) mlfError("find: N must be a non-negative integer");
    const double limit = mxGetScalar(n);
    if (!(limit >= 0) || limit != std::floor(limit)) mlfError("find: N must be a non-negative integer");
    const TDims d = DimsOf(a);
    const std::vector<double> v = Values(a);
    std::vector<double> out;
    for (std::size_t i = 0; i < v.size() && static_cast<double>(out.size()) < limit; ++i)
        if (v[i] != 0) out.push_back(static_cast<double>(i + 1));
    if (d.size() == 2 && d[0] == 1) return NewDouble({1, out.size()}, out);
    if (out.empty() && d.size() == 2 && d[0] == 0 && d[1] == 0) return NewDouble({0, 0}, {});
    return NewDouble({out.size(), 1}, out);
}

} // extern "C"
