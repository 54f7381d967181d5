// The per-sample steps of the Tm editing on plain values.

#include "algorithms/tmeditor1/TmEditSteps.h"

#include <algorithm>

namespace TmEditor1::Steps {

std::vector<double> UserValues(const double* column, std::size_t K) {
    std::vector<double> v;
    for (std::size_t k = 0; k < K; ++k)
        if (column[k] > 0) v.push_back(column[k]);
    // The filter above must run first: a NaN would break the ordering std::sort relies on. Equal
    // values all stay.
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<double> KeptPage(std::vector<double> page, const std::vector<double>& warningFlags,
                             const std::vector<double>& userValues) {
    for (double& x : page)
        if (x < 0) x = 0;
    // Each peak takes five consecutive elements, Tm first, so user values 72 and 84 go to elements
    // 0 and 5; the other rows stay as clamped above.
    if (warningFlags.size() >= 3 && warningFlags[2] == 1)
        for (std::size_t p = 0; p < userValues.size() && 5 * p < page.size(); ++p) page[5 * p] = userValues[p];
    return page;
}

} // namespace TmEditor1::Steps
