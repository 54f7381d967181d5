#pragma once
// What the Tm-calling routines share besides the library's helpers: fields of the parameter structure, calls of
// the library's routines by name, derivative rules and small vector operations as the run time computes them.

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace ScanCore::Tm {

using TVec = std::vector<double>;

// The value of s.name, read in place (null: the field holds nothing); the run time's errors of a field read.
inline const mxArray* FieldValue(mxArray* s, const char* name) {
    // A set field of a one-element structure: found by one search.
    if (mxIsStruct(s) && mxGetNumberOfElements(s) == 1)
        if (const mxArray* v = mxGetField(s, 0, name)) return v;
    if (!mxIsStruct(s)) mlfError("Attempt to reference a field of a non-structure array.");
    if (mxGetFieldNumber(s, name) < 0)
        mlfError((std::string("Reference to non-existent field '") + (name ? name : "") + "'.").c_str());
    if (mxGetNumberOfElements(s) != 1) mlfError("A field is read from a structure of one element only.");
    return mxGetField(s, 0, name);
}

// s.name as a double (the run time's error for a missing field).
inline double Field(mxArray* s, const char* name) {
    const mxArray* v = FieldValue(s, name);
    if (!v || mxIsEmpty(v))
        mlfError((std::string("Index exceeds matrix dimensions (the field ") + name + " is empty).").c_str());
    if (mxIsDouble(v)) return mxGetPr(v)[0];
    return Doubles(v)[0];
}

inline TVec FieldValues(mxArray* s, const char* name) {
    const mxArray* v = FieldValue(s, name);
    return v ? Doubles(v) : TVec();
}

// Calls a routine of the started library by name; outputs are bound to the given variables.
inline void Call(const char* routine, std::initializer_list<TVar*> outs, std::initializer_list<mxArray*> ins) {
    std::vector<mxArray*> in(ins), out(outs.size(), nullptr);
    mclFeval(routine, static_cast<int>(out.size()), out.data(), static_cast<int>(in.size()), in.data());
    std::size_t k = 0;
    for (TVar* v : outs) {
        if (v) *v = out[k];
        else mxDestroyArray(out[k]);
        ++k;
    }
}

// v = the values of a, reusing v's room (the same values Doubles gives).
inline void AssignValues(TVec& v, const mxArray* a) {
    if (mxIsDouble(a)) {
        const double* p = mxGetPr(a);
        v.assign(p, p + mxGetNumberOfElements(a));
    } else {
        v = Doubles(a);
    }
}

inline double Sum(const TVec& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

// The run time's max and min: NaN ignored (all NaN gives NaN).
inline double Max(const TVec& v) { return Extreme<true>(v.data(), v.size()).first; }
inline double Min(const TVec& v) { return Extreme<false>(v.data(), v.size()).first; }

// Both in one pass: {Min(v), Max(v)}.
// Not inlined: inlined, the running extremes would live where the caller keeps the result (often memory that a
// lambda reads), one store and load per value.
[[gnu::noinline]] inline std::pair<double, double> MinMaxOf(const double* v, std::size_t n) {
    // From the first number on, a NaN never compares smaller or larger: the extremes stay in registers.
    std::size_t i = 0;
    while (i < n && std::isnan(v[i])) ++i;
    if (i == n) return {NaN(), NaN()};
    double lo = v[i], hi = v[i];
    for (++i; i < n; ++i) {
        const double x = v[i];
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    return {lo, hi};
}
inline std::pair<double, double> MinMax(const TVec& v) { return MinMaxOf(v.data(), v.size()); }

// The largest value, NaN ignored (NaN when all are), the first of equal ones: Extreme<true>'s value.
[[gnu::noinline]] inline double MaxOf(const TVec& v) {
    std::size_t i = 0;
    while (i < v.size() && std::isnan(v[i])) ++i;
    if (i == v.size()) return NaN();
    double hi = v[i];
    for (++i; i < v.size(); ++i) hi = v[i] > hi ? v[i] : hi;
    return hi;
}

// Rows 2..M-1 get (F(r+1) - F(r-1)) / (2 step); the first and last rows copy their neighbours.
inline TVec CentralDerivative(const TVec& f, double step) {
    const std::size_t m = f.size();
    TVec d(m, 0.0);
    if (m < 3) mlfError("Index exceeds matrix dimensions.");
    for (std::size_t r = 1; r + 1 < m; ++r) d[r] = (f[r + 1] - f[r - 1]) / (2 * step);
    d[0] = d[1];
    d[m - 1] = d[m - 2];
    return d;
}

// Euclidean norm without overflow (NaN gives NaN).
inline double Norm(const TVec& v) {
    double scale = 0;
    for (double x : v) {
        if (std::isnan(x)) return x;
        scale = std::max(scale, std::fabs(x));
    }
    if (scale == 0 || std::isinf(scale)) return scale;
    double s = 0;
    for (double x : v) s += (x / scale) * (x / scale);
    return scale * std::sqrt(s);
}

// Halves away from zero.
inline double RoundAway(double x) { return std::round(x); }

// Stable ascending order (NaN last) as 0-based positions.
inline std::vector<std::size_t> AscendingOrder(const TVec& v) {
    std::vector<std::size_t> o(v.size());
    std::iota(o.begin(), o.end(), std::size_t{0});
    std::stable_sort(o.begin(), o.end(), [&](std::size_t a, std::size_t b) {
        return std::isnan(v[b]) ? !std::isnan(v[a]) : v[a] < v[b];
    });
    return o;
}

inline TVec Pick(const TVec& v, const std::vector<std::size_t>& at) {
    TVec r;
    r.reserve(at.size());
    for (std::size_t i : at) {
        if (i >= v.size()) mlfError("Index exceeds matrix dimensions.");
        r.push_back(v[i]);
    }
    return r;
}

// v(1..n) with the run time's index check.
inline TVec Head(const TVec& v, double n) {
    if (n > static_cast<double>(v.size())) mlfError("Index exceeds matrix dimensions.");
    if (!(n >= 0)) return {};
    return TVec(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
}

// The 5 x cols matrix of a results block (column order) and back.
inline mxArray* NewBlock(const TVec& v, std::size_t cols) { return NewMatrix(5, cols, v); }

} // namespace ScanCore::Tm
