#pragma once
// The per-sample steps of the Tm editing around its refit, on plain values (TmEditSteps.cpp): the user's values of
// one sample, and the page kept from the refit's answer.

#include <cstddef>
#include <vector>

namespace TmEditor1::Steps {

// The values greater than 0 of one sample's column (zero, negative and not-a-number mean none), ascending.
std::vector<double> UserValues(const double* column, std::size_t K);

// The refit's 5 x 6 page as kept: negative elements set to 0; when the refit found nothing (flag 3 of its warnings
// set) the user's values stand in the Tm row.
std::vector<double> KeptPage(std::vector<double> page, const std::vector<double>& warningFlags,
                             const std::vector<double>& userValues);

} // namespace TmEditor1::Steps
