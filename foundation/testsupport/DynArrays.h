#pragma once
// Test aid: plain vectors to and from the dynamic arrays the algorithm bindings and calculators take.

#include "foundation/util/arrays/tcUtil.h"

#include <cstddef>
#include <vector>

namespace TnTest {

inline BaseRuntime::TtcDoubleArray ArrayOf(const std::vector<double>& v) { return BaseRuntime::TtcDoubleArray::FromSpan(v); }

// One array per row.
inline BaseRuntime::TtcFloatMatrix MatrixOf(const std::vector<std::vector<double>>& rows) {
    BaseRuntime::TtcFloatMatrix m;
    m.SetLength(static_cast<std::ptrdiff_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) m[static_cast<std::ptrdiff_t>(i)] = ArrayOf(rows[i]);
    return m;
}

inline std::vector<double> VectorOf(const BaseRuntime::TtcDoubleArray& a) { return {a.begin(), a.end()}; }
inline std::vector<int> IntsOf(const BaseRuntime::TtcIntegerArray& a) { return {a.begin(), a.end()}; }

} // namespace TnTest
