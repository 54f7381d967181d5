#pragma once
// The scanning entry's last ordering without internal standards: the variant sub-groups renumbered by size (the
// larger first; of equal sizes the higher old number first) with the standards table's rows in the same order, and
// the exchange of roles when the largest sub-group outnumbers the main group. Plain values by columns; an index
// outside a table is the run time's error.

#include "platform/mx/mx.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace ScanCore::MeltEntries {

struct TScanTable {
    std::size_t M = 0, N = 0;
    std::vector<double> V; // by columns
    double& operator()(std::size_t i, std::size_t j) { return V[i + M * j]; } // 0-based
    double operator()(std::size_t i, std::size_t j) const { return V[i + M * j]; }
};

inline std::size_t CountInGroup(const TScanTable& info, std::size_t K, double g) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < K; ++i)
        if (info(i, 0) == g) ++n;
    return n;
}

// Rows 1..K of info (columns group, class, call, score, resolution); stdSet has three columns.
inline void OrderVariantsBySize(TScanTable& info, std::size_t K, TScanTable& stdSet) {
    std::vector<double> numbers;
    for (std::size_t i = 0; i < K; ++i)
        if (info(i, 0) > 1) numbers.push_back(info(i, 0));
    if (numbers.empty()) return;
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<double> counts;
    for (double g : numbers) counts.push_back(static_cast<double>(CountInGroup(info, K, g)));
    std::vector<std::size_t> order(numbers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return counts[a] < counts[b]; });
    const std::size_t n = numbers.size();
    // Row 1, the sub-groups' rows from the largest to the smallest, then the rows not yet placed.
    std::vector<std::size_t> rows = {0};
    for (auto it = order.rbegin(); it != order.rend(); ++it) rows.push_back(*it + 1);
    for (std::size_t r = n + 1; r < stdSet.M; ++r) rows.push_back(r);
    TScanTable reordered{rows.size(), stdSet.N, std::vector<double>(rows.size() * stdSet.N, 0.0)};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (rows[k] >= stdSet.M) mlfError("Index exceeds matrix dimensions.");
        for (std::size_t c = 0; c < stdSet.N; ++c) reordered(k, c) = stdSet(rows[k], c);
    }
    stdSet = reordered;
    const TScanTable before = info;
    double next = 2;
    for (auto it = order.rbegin(); it != order.rend(); ++it, next += 1)
        for (std::size_t i = 0; i < K; ++i)
            if (before(i, 0) == numbers[*it]) info(i, 0) = info(i, 2) = next;
}

// After the ordering: when the main group has fewer samples than group 2, the two exchange roles. Samples of no
// group that score above 1 - resolution against a member of group 2 are close to it (class and call 0); the
// others become variants without a sub-group (class 2, call -4).
inline void ExchangeWithLargerSubGroup(TScanTable& info, std::size_t K, TScanTable& stdSet, const TScanTable& scores,
                                       double resolution) {
    if (CountInGroup(info, K, 1) >= CountInGroup(info, K, 2)) return;
    std::vector<bool> close(K, false);
    for (std::size_t i = 0; i < K; ++i) {
        if (info(i, 0) != 0) continue;
        for (std::size_t k = 0; k < K; ++k)
            if (info(k, 0) == 2 && scores(i, k) > 1 - resolution) close[i] = true;
    }
    for (std::size_t i = 0; i < K; ++i) {
        const double g = info(i, 0);
        if (g == 1) info(i, 0) = info(i, 1) = info(i, 2) = 2;
        else if (g == 2) info(i, 0) = info(i, 1) = info(i, 2) = 1;
        else if (g == 0) {
            info(i, 1) = close[i] ? 0 : 2;
            info(i, 2) = close[i] ? 0 : -4;
        }
    }
    if (stdSet.M < 2 || stdSet.N < 3) mlfError("Index exceeds matrix dimensions.");
    const double saved = stdSet(0, 0), second = stdSet(1, 0);
    for (std::size_t c = 0; c < 3; ++c) stdSet(0, c) = second;
    stdSet(1, 0) = stdSet(1, 2) = saved;
    OrderVariantsBySize(info, K, stdSet);
}

} // namespace ScanCore::MeltEntries
