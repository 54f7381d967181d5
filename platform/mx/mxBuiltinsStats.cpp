// Statistics built-ins: the standard deviation (divided by n - 1) along the first dimension that is not 1, and
// the correlation coefficients of two vectors.

#include "platform/mx/mx.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace MxBuiltinsStats {

namespace {

std::vector<double> Values(const mxArray* a) {
    if (!a) mlfError("A null array was passed to a built-in.");
    const mwSize n = mxGetNumberOfElements(a);
    std::vector<double> v(n);
    if (mxIsDouble(a)) {
        if (n) std::memcpy(v.data(), mxGetPr(a), n * sizeof(double));
    } else if (mxIsLogical(a)) {
        for (mwSize i = 0; i < n; ++i)
            v[i] = mxGetLogicals(a)[i];
    } else {
        mlfError("The built-in takes numeric or logical arrays only.");
    }
    return v;
}

double Mean(const double* p, std::size_t n, std::size_t stride) {
    double s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += p[i * stride];
    return s / static_cast<double>(n);
}

// Two passes (the mean first): no cancellation for values far from zero. One value gives 0.
double Deviation(const double* p, std::size_t n, std::size_t stride) {
    if (n == 0) return std::numeric_limits<double>::quiet_NaN();
    if (n == 1) return std::isfinite(p[0]) ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    const double m = Mean(p, n, stride);
    double s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += (p[i * stride] - m) * (p[i * stride] - m);
    return std::sqrt(s / static_cast<double>(n - 1));
}

} // namespace

} // namespace MxBuiltinsStats

using namespace MxBuiltinsStats;

extern "C" {

mxArray* mlfStd(mxArray* a) {
    const std::vector<double> v = Values(a);
    const mwSize nd = mxGetNumberOfDimensions(a);
    const mwSize* d = mxGetDimensions(a);
    // [] gives NaN, as a reduction of no values.
    if (v.empty() && nd == 2 && d[0] == 0 && d[1] == 0) return mxCreateDoubleScalar(Deviation(nullptr, 0, 1));
    std::vector<mwSize> dims(d, d + nd);
    mwSize k = 0;
    while (k < nd && dims[k] == 1)
        ++k;
    if (k == nd) k = 0;
    const mwSize len = dims[k];
    mwSize inner = 1, outer = 1;
    for (mwSize i = 0; i < k; ++i)
        inner *= dims[i];
    for (mwSize i = k + 1; i < nd; ++i)
        outer *= dims[i];
    dims[k] = 1;
    mxArray* r = mxCreateNumericArray(nd, dims.data(), mxDOUBLE_CLASS, mxREAL);
    double* out = mxGetPr(r);
    for (mwSize o = 0; o < outer; ++o)
        for (mwSize i = 0; i < inner; ++i)
            out[i + inner * o] = Deviation(v.data() + i + inner * len * o, len, inner);
    return r;
}

mxArray* mlfCorrcoef(mxArray* x, mxArray* y) {
    const std::vector<double> a = Values(x), b = Values(y);
    if (a.size() != b.size()) mlfError("corrcoef: X and Y must be the same size");
    const std::size_t n = a.size();
    mxArray* r = mxCreateDoubleMatrix(2, 2, mxREAL);
    double* c = mxGetPr(r);
    if (n == 0) {
        for (int i = 0; i < 4; ++i)
            c[i] = std::numeric_limits<double>::quiet_NaN();
        return r;
    }
    const double ma = Mean(a.data(), n, 1), mb = Mean(b.data(), n, 1);
    double saa = 0, sbb = 0, sab = 0;
    for (std::size_t i = 0; i < n; ++i) {
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
        sab += (a[i] - ma) * (b[i] - mb);
    }
    const double rho = sab / std::sqrt(saa * sbb);
    // The diagonal is the variable's correlation with itself: 1, or NaN for a constant one.
    c[0] = saa / saa;
    c[3] = sbb / sbb;
    c[1] = c[2] = rho;
    return r;
}

} // extern "C"
