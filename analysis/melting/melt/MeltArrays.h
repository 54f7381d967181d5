#pragma once
// The melt calculators' conversions between the model's arrays and plain vectors (one row per position).

#include "analysis/melting/melt/intMeltCalculator.h"
#include "foundation/util/arrays/tcUtil.h"

#include <cmath>
#include <span>
#include <vector>

namespace MeltModel {

// The nearest integer, halves to the even one, whatever rounding mode the thread runs in: the libraries' numbers
// read as calls and group numbers.
inline double NearestEven(double v) {
    double r = std::floor(v + 0.5);
    if (r - v == 0.5 && std::fmod(r, 2.0) != 0) r -= 1;
    return r;
}

inline BaseRuntime::TtcDoubleArray ToTc(const std::vector<double>& a) {
    return BaseRuntime::TtcDoubleArray::FromSpan(std::span<const double>(a));
}

inline BaseRuntime::TtcFloatMatrix ToTc(const TTmMatrix& m) {
    BaseRuntime::TtcFloatMatrix r;
    r.SetLength(static_cast<std::ptrdiff_t>(m.size()));
    for (std::size_t i = 0; i < m.size(); ++i) r[static_cast<std::int32_t>(i)] = ToTc(m[i]);
    return r;
}

inline std::vector<double> FromTc(const BaseRuntime::TtcDoubleArray& a) { return {a.begin(), a.end()}; }

inline TTmMatrix FromTc(const BaseRuntime::TtcFloatMatrix& m) {
    TTmMatrix r(static_cast<std::size_t>(m.Length()));
    for (std::int32_t i = 0; i < m.Length(); ++i) r[static_cast<std::size_t>(i)] = FromTc(m[i]);
    return r;
}

inline TTmBoolMatrix FromTc(const BaseRuntime::TtcBooleanMatrix& m) {
    TTmBoolMatrix r(static_cast<std::size_t>(m.Length()));
    for (std::int32_t i = 0; i < m.Length(); ++i)
        for (std::int32_t j = 0; j < m[i].Length(); ++j) r[static_cast<std::size_t>(i)].push_back(m[i][j]);
    return r;
}

// Row r, or an empty row past the end.
template <class T>
std::vector<T> RowOf(const std::vector<std::vector<T>>& m, std::size_t r) {
    return r < m.size() ? m[r] : std::vector<T>();
}

} // namespace MeltModel
