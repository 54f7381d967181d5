#pragma once
// Values of arrays as the routines of the quantification libraries compute with them: the elements as doubles,
// new arrays from values, texts, the run time's median, indexing checks, and the least-squares straight line with
// its evaluation (polyfit and polyval of degree 1).

#include "platform/mx/mx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace ArrayValues {

inline double NaN() {
    return std::numeric_limits<double>::quiet_NaN();
}

// The values of a numeric, logical or character array; anything else is a run-time error.
inline std::vector<double> Doubles(const mxArray* a) {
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
        mlfError("Operands must be numeric, logical or character arrays.");
    }
    return v;
}

inline std::vector<mwSize> DimsOf(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}

inline mxArray* NewArray(const std::vector<mwSize>& dims, const std::vector<double>& v) {
    mxArray* a = mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
inline mxArray* NewMatrix(mwSize m, mwSize n, const std::vector<double>& v) {
    return NewArray({m, n}, v);
}
inline mxArray* NewRow(const std::vector<double>& v) {
    return NewMatrix(1, v.size(), v);
}
inline mxArray* NewColumn(const std::vector<double>& v) {
    return NewMatrix(v.size(), 1, v);
}
// zeros of the given sizes.
inline mxArray* Zeros(const std::vector<mwSize>& dims) {
    return mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, mxREAL);
}

// The text of a character array (its bytes in storage order); "" for anything else.
inline std::string Text(const mxArray* a) {
    if (!a || !mxIsChar(a)) return {};
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}

// The run time's median of a value list: NaN when any value is NaN or there is none; the mean of the two middle
// values of an even count.
inline double Median(std::vector<double> v) {
    if (v.empty()) return NaN();
    for (double x : v)
        if (std::isnan(x)) return NaN();
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The element at 1-based position k of a value list, as the run time indexes it.
inline double At(const std::vector<double>& v, std::size_t k) {
    if (k < 1) mlfError("Subscript indices must either be real positive integers or logicals.");
    if (k > v.size()) mlfError("Index exceeds matrix dimensions.");
    return v[k - 1];
}

// True when the value decides an if or while as the run time does: not empty and every element nonzero.
inline bool IsTrue(const std::vector<double>& v) {
    if (v.empty()) return false;
    for (double x : v)
        if (x == 0) return false;
    return true;
}

// The least-squares straight line y = Slope * x + Intercept through the points (polyfit of degree 1, highest
// power first). Centred sums: the same solution as the orthogonal factorisation, without its cancellation for
// values far from zero. Points of unequal count, no points and points that share one x (no line is determined
// by them) are run-time errors.
struct TLine {
    double Slope = 0;
    double Intercept = 0;
};
inline TLine PolyfitLine(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size()) mlfError("polyfit: X and Y must have the same number of points");
    if (x.empty()) mlfError("polyfit: there are no points to fit a line through.");
    const double n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    if (!(sxx > 0)) mlfError("polyfit: the points share one x value; no line is determined by them.");
    TLine l;
    l.Slope = sxy / sxx;
    l.Intercept = my - l.Slope * mx;
    return l;
}

inline double Polyval(const TLine& l, double x) {
    return l.Slope * x + l.Intercept;
}

} // namespace ArrayValues
