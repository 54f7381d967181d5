#pragma once
// The melt-genotyping entry's last ordering: groups renumbered by size, the largest first (of equal sizes the
// higher old number first), the representatives reordered to match. Plain values; an index outside the
// representatives is the run time's error.

#include "platform/mx/mx.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace ScanCore::MeltEntries {

// groups: the group number of every positive sample (0 for none); stdSet: the representatives in group order.
inline void OrderGroupsBySize(std::vector<double>& groups, std::vector<double>& stdSet) {
    std::vector<double> numbers;
    for (double g : groups)
        if (g >= 1) numbers.push_back(g);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<double> lengths;
    for (double g : numbers) lengths.push_back(static_cast<double>(std::count(groups.begin(), groups.end(), g)));
    std::vector<std::size_t> sortNdx(numbers.size());
    std::iota(sortNdx.begin(), sortNdx.end(), std::size_t{0});
    std::stable_sort(sortNdx.begin(), sortNdx.end(), [&](std::size_t a, std::size_t b) { return lengths[a] < lengths[b]; });
    // Positions in the list of group numbers, which are the group numbers when every group has members.
    std::vector<double> reordered;
    for (auto it = sortNdx.rbegin(); it != sortNdx.rend(); ++it) {
        if (*it >= stdSet.size()) mlfError("Index exceeds matrix dimensions.");
        reordered.push_back(stdSet[*it]);
    }
    const std::vector<double> before = groups;
    const std::size_t n = numbers.size();
    for (std::size_t i = n; i >= 1; --i)
        for (std::size_t r = 0; r < groups.size(); ++r)
            if (before[r] == numbers[sortNdx[i - 1]]) groups[r] = static_cast<double>(n - i + 1);
    stdSet = reordered;
}

} // namespace ScanCore::MeltEntries
