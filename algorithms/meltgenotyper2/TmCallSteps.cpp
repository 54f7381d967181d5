// A group's shared shoulder marks, the clean-up and the melt call of the block Tm calling, on plain values.

#include "algorithms/meltgenotyper2/TmCallSteps.h"

#include "algorithms/common/ArrayValues.h"

#include <algorithm>
#include <cmath>

namespace MeltGenotyper2::TmSteps {

// Results is flat: 30 values per sample, five per peak, with the shoulder mark fifth. Member 3's
// second peak therefore has its mark at 30 * 2 + 4 + 5 = 69.
void AverageShoulders(std::vector<double>& results, const std::vector<double>& accepted, std::size_t peaks) {
    if (accepted.size() < 2) return;
    // Every member is checked before the first write, so a bad number leaves no page half
    // averaged. The negated test also catches NaN.
    for (double a : accepted)
        if (!(a >= 1) || 30 * static_cast<std::size_t>(a) > results.size())
            mlfError("Index exceeds matrix dimensions.");
    for (std::size_t p = 0; p < peaks && p < 6; ++p) {
        double mean = 0;
        for (double a : accepted) mean += results[30 * (static_cast<std::size_t>(a) - 1) + 4 + 5 * p];
        // Marks 0 and 1 average to 0.5 and become 1; marks 0, 0 and 1 become 0.
        mean = std::round(mean / static_cast<double>(accepted.size())); // halves away from zero
        for (double a : accepted) results[30 * (static_cast<std::size_t>(a) - 1) + 4 + 5 * p] = mean;
    }
}

void CleanUp(std::vector<double>& results, std::vector<double>& numMelts) {
    const std::size_t S = numMelts.size();
    if (results.size() < 30 * S) mlfError("Index exceeds matrix dimensions.");
    for (std::size_t j = 0; j < S; ++j) {
        double* page = &results[30 * j];
        // The argument order matters for NaN: both comparisons are then false and 0.0 is returned,
        // so the cast never sees NaN.
        const std::size_t n = static_cast<std::size_t>(std::max(0.0, std::min(numMelts[j], 6.0)));
        std::vector<bool> drop(6, false);
        bool remove = false;
        for (std::size_t p = 0; p < n; ++p)
            if (page[5 * p + 1] <= 0 || page[5 * p + 2] <= 0 || page[5 * p + 3] <= 0) drop[p] = remove = true;
        if (!remove) continue;
        std::vector<double> kept;
        // This scans all six columns, so a positive Tm beyond the old count is kept and counted
        // too. The copy in kept lets the page be zeroed before it is refilled.
        for (std::size_t p = 0; p < 6; ++p)
            if (!drop[p] && page[5 * p] > 0) kept.insert(kept.end(), page + 5 * p, page + 5 * p + 5);
        std::fill_n(page, 30, 0.0);
        std::copy(kept.begin(), kept.end(), page);
        numMelts[j] = static_cast<double>(kept.size() / 5);
    }
}

std::vector<double> MeltCall(const std::vector<double>& callIn, const std::vector<double>& numMelts,
                             const std::vector<double>& dFluors, std::size_t M, const std::vector<double>& noise) {
    const std::size_t S = numMelts.size();
    if (dFluors.size() < M * S) mlfError("Index exceeds matrix dimensions.");
    std::vector<double> call(callIn);
    call.resize(std::max(call.size(), S), 0.0);
    for (std::size_t j = 0; j < S; ++j)
        if (numMelts[j] == 0) call[j] = 1;
    // An incoming 2 is reset here as well, so it must be earned again below; samples already at 1
    // are skipped there.
    for (double& c : call)
        if (c != 1) c = 0;
    for (std::size_t j = 0; j < S; ++j) {
        if (call[j] != 0) continue;
        std::vector<double> col(dFluors.begin() + static_cast<std::ptrdiff_t>(M * j),
                                dFluors.begin() + static_cast<std::ptrdiff_t>(M * (j + 1)));
        // Starting from NaN lets the first real reading set both limits, and NaN readings never
        // move them.
        double lo = NAN, hi = NAN;
        for (double v : col) {
            if (std::isnan(v)) continue;
            if (std::isnan(lo) || v < lo) lo = v;
            if (std::isnan(hi) || v > hi) hi = v;
        }
        for (double& v : col) v = (v - lo) / (hi - lo);
        std::vector<double> second;
        // Measures point-to-point jaggedness: a straight run 0.2, 0.3, 0.4 gives about 0, a spike
        // 0, 0.5, 0 gives 1. Writing r + 1 < M avoids unsigned wrap-around when M is 0.
        for (std::size_t r = 1; r + 1 < M; ++r) second.push_back(std::fabs(col[r - 1] - 2 * col[r] + col[r + 1]));
        // A flat derivative scales to not-a-number: its median is not a number and the sample is not weak.
        const double d2FS = ArrayValues::Median(second);
        if (d2FS > 0.02 && j < noise.size() && noise[j] > 0.1) call[j] = 2; // a shorter noise list finds none beyond it
    }
    return call;
}

} // namespace MeltGenotyper2::TmSteps
