// The correlation coefficients of two vectors.

#include "platform/mx/mx.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace MxBuiltinsCorrcoef {

namespace {

// Characters are refused here; logical values become 0 or 1. The copy is skipped when there are no
// elements to read.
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

// The divisor must not be zero; the caller deals with empty input before it gets here.
double Mean(const double* p, std::size_t n, std::size_t stride) {
    double s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += p[i * stride];
    return s / static_cast<double>(n);
}

} // namespace

} // namespace MxBuiltinsCorrcoef

using namespace MxBuiltinsCorrcoef;

extern "C" {

mxArray* mlfCorrcoef(mxArray* x, mxArray* y) {
    const std::vector<double> a = Values(x), b = Values(y);
    // Only element counts are compared, so a row can be paired with a column.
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
    // The usual divisor n - 1 would cancel, so plain sums suffice. For (1, 2, 3) and (3, 1, 2) saa
    // and sbb are 2 and sab is -1, giving -0.5. A constant vector or a single point makes this 0 /
    // 0, hence NaN.
    const double rho = sab / std::sqrt(saa * sbb);
    // The diagonal is the variable's correlation with itself: 1, or NaN for a constant one.
    c[0] = saa / saa;
    c[3] = sbb / sbb;
    c[1] = c[2] = rho;
    return r;
}

} // extern "C"
