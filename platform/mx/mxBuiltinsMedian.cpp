// median along a given dimension: per line NaN when the line holds a NaN, the middle value (the mean of the
// two middle values for an even count) otherwise; a line of no values gives NaN, an empty 0-by-0 array gives
// [].

#include "platform/mx/mxBuiltinsHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace MxHelpers;

extern "C" {

mxArray* mlfMedianDim(mxArray* a, mxArray* dim) {
    TDims d = DimsOf(a);
    const std::vector<double> v = Values(a);
    if (!dim || mxGetNumberOfElements(dim) != 1) mlfError("median: DIM must be a valid dimension.");
    const double kd = mxGetScalar(dim);
    if (!(kd >= 1) || kd != std::floor(kd)) mlfError("median: DIM must be a valid dimension.");
    if (d.size() == 2 && d[0] == 0 && d[1] == 0) return mxCreateDoubleMatrix(0, 0, mxREAL);
    const auto k = static_cast<std::size_t>(kd) - 1;
    while (d.size() <= k)
        d.push_back(1);
    mwSize inner = 1, outer = 1;
    for (std::size_t i = 0; i < k; ++i)
        inner *= d[i];
    for (std::size_t i = k + 1; i < d.size(); ++i)
        outer *= d[i];
    const mwSize len = d[k];
    TDims rd = d;
    rd[k] = 1;
    while (rd.size() > 2 && rd.back() == 1)
        rd.pop_back();
    std::vector<double> out(inner * outer), line(len);
    for (mwSize o = 0; o < outer; ++o)
        for (mwSize i = 0; i < inner; ++i) {
            bool nan = len == 0;
            for (mwSize j = 0; j < len; ++j) {
                line[j] = v[i + inner * (j + len * o)];
                nan = nan || std::isnan(line[j]);
            }
            double m = std::numeric_limits<double>::quiet_NaN();
            if (!nan) {
                std::sort(line.begin(), line.end());
                m = len % 2 ? line[len / 2] : (line[len / 2 - 1] + line[len / 2]) / 2.0;
            }
            out[i + inner * o] = m;
        }
    return NewDouble(rd, out);
}

} // extern "C"
