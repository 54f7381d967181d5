#pragma once
// The scanning normalisation's computations on plain values (curves as columns of a matrix stored by
// columns): the normalisation between two temperature windows, the fit objective of a set of normalised
// curves and the automatic choice of the windows. Run-time errors are the array run time's (mlfError), so a
// caller's trap sees them as it would see the run time's own.

#include "algorithms/scancore1/detection/AmpDetection.h"

#include <optional>
#include <string>
#include <vector>

namespace ScanNormalize {

using ScanCore::Detection::TMat;
using TVec = std::vector<double>;

extern const char CannotNormalize[]; // "Normalization cannot be computed"

struct TNormalized {
    TVec Temps; // the points from the first usable point of the low window to the last of the high window
    TMat Fluors, DFluors;
    std::string Err;
};
// Windows [low start, low end, high start, high end] in degrees; refused (a run-time error) when they are not
// in increasing order or the axis gives no usable blend width.
TNormalized NormalizeFluors(const TVec& limits, const TVec& temps, const TMat& fluors);

// The score of a set of normalised curves and their differences; no value when no row of the median curve
// lies strictly between 0.02 and 0.98 (or there are no curves).
std::optional<double> FitObjective(const TMat& fluors, const TMat& dFluors);

struct TAutoWindows {
    TVec TempLimits;
    bool LimitsAsColumn = false;
    std::optional<TVec> TmRange; // no value when the peak range was not reached
    bool TmRangeAsColumn = false;
    TVec Negs; // empty after a failure
    bool Failed = false;
    std::string Err;
};
TAutoWindows AutoNormalizeFluors(const TVec& temps, bool tempsColumn, const TMat& fluors,
                                 const TMat& dFluors);

} // namespace ScanNormalize
