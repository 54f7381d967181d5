#pragma once
// Steps of the block Tm calling on plain values (TmCallSteps.cpp): a group's shared shoulder marks, the clean-up of
// impossible peaks and the melt call. Pages are 5 x 6 per sample, by columns; sample numbers are 0-based here.

#include <cstddef>
#include <vector>

namespace MeltGenotyper2::TmSteps {

// With more than one accepted member of a group (1-based sample numbers), the shoulder mark of each of the
// standard's first `peaks` peaks becomes the members' mean mark, rounded with halves away from zero, on every
// accepted member's page.
void AverageShoulders(std::vector<double>& results, const std::vector<double>& accepted, std::size_t peaks);

// Peaks among the first NumMelts(j) of page j whose width, area or height is not above 0 are removed; the peaks
// with a positive Tm are then kept left-aligned and counted. Pages without such a peak stay as they are.
void CleanUp(std::vector<double>& results, std::vector<double>& numMelts);

// The melt call of every sample from its incoming call: 1 without a peak, every call other than 1 becomes 0, and 2
// for such a positive whose derivative curve (scaled to 0..1) has a median absolute second difference above 0.02
// while its noise is above 0.1. dFluors is M x S.
std::vector<double> MeltCall(const std::vector<double>& callIn, const std::vector<double>& numMelts,
                             const std::vector<double>& dFluors, std::size_t M, const std::vector<double>& noise);

} // namespace MeltGenotyper2::TmSteps
