#pragma once
// Test aid: one well of a plate broken the way instruments break one (a NaN or an infinite reading, a well of NaN
// only, a spike), the wells to break (the first, one in the middle, the last) and a comparison of outputs to the
// last bit, for the tests that a broken well changes no other well's answers.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace TnTest {

enum class EBreak { NaNReading, InfReading, AllNaN, Spike };

struct TBreak {
    EBreak Kind;
    const char* Name;
};

inline const std::vector<TBreak>& Breaks() {
    static const std::vector<TBreak> all = {{EBreak::NaNReading, "a NaN reading"},
                                            {EBreak::InfReading, "an infinite reading"},
                                            {EBreak::AllNaN, "NaN only"},
                                            {EBreak::Spike, "a spike"}};
    return all;
}

// The first well, one in the middle and the last.
inline std::vector<std::size_t> WellsToBreak(std::size_t wells) {
    return {0, wells / 2, wells - 1};
}

// One curve broken: the NaN at its middle reading, the infinite reading a third of the way in, the spike at its
// middle reading, ten times the curve's range above it.
inline std::vector<double> BrokenCurve(std::vector<double> c, EBreak kind) {
    if (c.empty()) return c;
    const std::size_t mid = c.size() / 2;
    switch (kind) {
    case EBreak::NaNReading: c[mid] = std::numeric_limits<double>::quiet_NaN(); break;
    case EBreak::InfReading: c[c.size() / 3] = std::numeric_limits<double>::infinity(); break;
    case EBreak::AllNaN: std::fill(c.begin(), c.end(), std::numeric_limits<double>::quiet_NaN()); break;
    case EBreak::Spike: {
        const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
        c[mid] += 10 * (*hi - *lo);
        break;
    }
    }
    return c;
}

// Columns of m values each, laid one after the other: column w broken.
inline std::vector<double> WithBrokenColumn(std::vector<double> all, std::size_t m, std::size_t w, EBreak kind) {
    const std::vector<double> col(all.begin() + static_cast<std::ptrdiff_t>(m * w),
                                  all.begin() + static_cast<std::ptrdiff_t>(m * (w + 1)));
    const std::vector<double> broken = BrokenCurve(col, kind);
    std::copy(broken.begin(), broken.end(), all.begin() + static_cast<std::ptrdiff_t>(m * w));
    return all;
}

// The same values to the last bit (NaN included).
inline bool SameBits(const double* a, const double* b, std::size_t n) {
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}

// Column w (of m values) of two matrices laid out by columns, to the last bit.
inline bool SameColumn(const std::vector<double>& a, const std::vector<double>& b, std::size_t m, std::size_t w) {
    return a.size() >= m * (w + 1) && b.size() >= m * (w + 1) && SameBits(a.data() + m * w, b.data() + m * w, m);
}

} // namespace TnTest
