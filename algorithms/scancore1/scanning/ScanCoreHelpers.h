#pragma once
// What the routines of the melt-analysis library share besides the frame: the name under which the library
// that carries them started (each library copying the routines defines its own), and the array helpers the
// routines compute with (values as doubles, the run time's NaN-ignoring extremes with the first index, ranges
// a:1:b, histogram counts).

#include "algorithms/common/CalibFrame.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace ScanCore {

// Defined by each library that carries the routines ("ScanCore1", ...): their calls need it started.
extern const char LibraryName[];

using namespace CalibFrame;

constexpr double Eps = 2.220446049250313e-16;
inline double NaN() {
    return std::numeric_limits<double>::quiet_NaN();
}

// The values of a numeric, logical or character array, into v (its room is reused).
inline void DoublesInto(const mxArray* a, std::vector<double>& v) {
    const mwSize n = mxGetNumberOfElements(a);
    if (mxIsDouble(a)) { // copied as they are, without clearing the room first
        const double* p = mxGetPr(a);
        if (n) v.assign(p, p + n);
        else v.clear();
        return;
    }
    v.assign(n, 0.0);
    if (mxIsLogical(a)) {
        for (mwSize i = 0; i < n; ++i)
            v[i] = mxGetLogicals(a)[i];
    } else if (mxIsChar(a)) {
        for (mwSize i = 0; i < n; ++i)
            v[i] = static_cast<unsigned char>(static_cast<const char*>(mxGetData(a))[i]);
    } else {
        mlfError("Operands must be numeric, logical or character arrays.");
    }
}

// The values of a numeric, logical or character array.
inline std::vector<double> Doubles(const mxArray* a) {
    std::vector<double> v;
    DoublesInto(a, v);
    return v;
}

// Plate-sized copies of a routine's inputs kept per thread for its next call: mapped afresh each call, such blocks
// cost more than their filling. A call within a call on the same thread takes copies of its own.
template <std::size_t N> class TKeptInputs {
public:
    TKeptInputs() : Reuse(!Slot().InUse) {
        if (Reuse) Slot().InUse = true;
    }
    ~TKeptInputs() {
        if (Reuse) Slot().InUse = false;
    }
    TKeptInputs(const TKeptInputs&) = delete;
    TKeptInputs& operator=(const TKeptInputs&) = delete;
    // Input k's values.
    const std::vector<double>& Of(std::size_t k, const mxArray* a) {
        std::vector<double>& v = Reuse ? Slot().Values[k] : Own[k];
        DoublesInto(a, v);
        return v;
    }

private:
    struct TSlot {
        std::vector<double> Values[N];
        bool InUse = false;
    };
    static TSlot& Slot() {
        thread_local TSlot slot;
        return slot;
    }
    const bool Reuse;
    std::vector<double> Own[N];
};

inline mxArray* NewMatrix(mwSize m, mwSize n, const std::vector<double>& v) {
    return mclCreateDoubleMatrixFrom(m, n, m != 0 && n != 0 ? v.data() : nullptr);
}
inline mxArray* NewRow(const std::vector<double>& v) {
    return NewMatrix(1, v.size(), v);
}
inline mxArray* NewColumn(const std::vector<double>& v) {
    return NewMatrix(v.size(), 1, v);
}
// A scalar, or [] for "no value".
inline mxArray* ScalarOrEmpty(const std::vector<double>& v) {
    return v.empty() ? mclCreateEmptyArray() : mlfScalar(v[0]);
}

// The largest (smallest) of n values, NaN ignored, with its 1-based position (the first on ties); all NaN
// gives NaN at 1, no values (NaN, 0).
template <bool Largest>
std::pair<double, std::size_t> Extreme(const double* p, std::size_t n, std::size_t stride = 1) {
    double best = NaN();
    std::size_t at = n ? 1 : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = p[i * stride];
        if (std::isnan(x)) continue;
        if (std::isnan(best) || (Largest ? x > best : x < best)) {
            best = x;
            at = i + 1;
        }
    }
    return {best, at};
}

// a:1:b (empty when b < a or either is not a number).
inline std::vector<double> Range(double a, double b) {
    std::vector<double> r;
    if (!std::isfinite(a) || !std::isfinite(b) || b < a) return r;
    const double count = std::floor((b - a) + 1e-10);
    if (count > 1e7) mlfError("Out of memory: a range is too long.");
    for (double k = 0; k <= count; ++k)
        r.push_back(a + k);
    return r;
}

// Counts of values v with e(k) <= v < e(k+1); the last count holds those equal to the last edge.
inline std::vector<double> Histc(const std::vector<double>& v, const std::vector<double>& e) {
    std::vector<double> c(e.size(), 0.0);
    if (e.empty()) return c;
    for (double x : v) {
        if (!(x >= e.front()) || !(x <= e.back())) continue;
        std::size_t lo = 0, hi = e.size();
        while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            if (e[mid] <= x)
                lo = mid;
            else
                hi = mid;
        }
        c[lo] += 1;
    }
    return c;
}

// The element at 1-based position k of a value list, as the run time indexes it.
inline double At(const std::vector<double>& v, double k) {
    if (!(k >= 1) || k != std::floor(k))
        mlfError("Subscript indices must either be real positive integers or logicals.");
    if (k > static_cast<double>(v.size())) mlfError("Index exceeds matrix dimensions.");
    return v[static_cast<std::size_t>(k) - 1];
}

} // namespace ScanCore

namespace ScanCore::Toolbox {
// Single linkage and its cut (ToolboxClustering.cpp), under the name of the library that carries them.
extern const CalibFrame::TRoutine Linkage, Cluster;
} // namespace ScanCore::Toolbox
