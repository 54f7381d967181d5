#pragma once
// A signal modelled as a sum of Gaussian peaks, each given by the triplet area, mean, standard deviation
// ("AMS"), and the Levenberg-Marquardt fit of such a sum to data; with the vocabulary of lists of Gaussian
// curves.

#include "foundation/util/arrays/tcUtil.h"
#include "foundation/util/numerics/tcMath.h"

#include <cstdint>
#include <span>

namespace BaseRuntime {

using TvecmathGaussianCurve = TtcDynArray<Rtl::Intf<ImathGaussianCurve>>;
// How a curve is estimated: by moments alone, or by moments refined by a Levenberg-Marquardt fit.
enum TvecGaussianGuess : std::uint8_t { vggStatistical, vggMarquardt };
// Orders for lists of curves.
enum TvecGaussianSortOrder : std::uint8_t { vgsoNone, vgsoByMean, vgsoByArea, vgsoByStdDev, vgsoByCV };

namespace tcSoG {

// Y[k] = sum over the triplets of Area / (SD sqrt(2 pi)) exp(-((X[k] - Mean) / SD)^2 / 2); Y gets X's length.
// AMS must hold whole triplets (assertion); an SD of 0 raises Rtl::EZeroDivide. The signature is that of a
// fitting model (TMarquardtModel).
void CreateSOGCurveFromAMS(std::span<const double> x, TtcDoubleArray& y, std::span<const double> ams);
// Fits the triplets A (start values in, fitted values out: the last accepted ones in every case) to (X, Y)
// with forward differences and a tolerance of 1e-10; MaxIterations <= 0 means 100. Every point has the same
// weight: with NormalErrors the errors are taken as normally distributed with one common deviation, for which
// equal weights are the maximum-likelihood fit too; only the log line differs. True when the fit ended within
// the iteration limit without an error; X and Y of different lengths raise.
bool SOGMarquardt(const TtcDoubleArray& x, const TtcDoubleArray& y, TtcDoubleArray& a, bool normalErrors,
                  std::int32_t maxIterations);

} // namespace tcSoG
} // namespace BaseRuntime
