#pragma once
// A radix-2 fast Fourier transform, linear resampling to and from a power-of-two length, and two smoothing
// filters that work on a cosine transform of the curve: one drops the small coefficients, the other keeps only
// the lowest ones. All arithmetic is double precision.

#include "foundation/util/arrays/tcUtil.h"

#include <cstdint>

namespace BaseRuntime::tcFourier {

// The discrete Fourier transform of (RealIn + i ImagIn). Forward: Out[k] = sum x[n] exp(+2 pi i n k / N);
// inverse: Out[n] = (1/N) sum X[k] exp(-2 pi i n k / N), so the two are exact inverses. An empty part counts
// as zeros of the other part's length; both empty give empty outputs. Parts of different lengths, or a length
// that is not a power of two of at least 2, fail an assertion. The outputs are new arrays (they may be the
// input variables).
void FFT(const TtcDoubleArray& realIn, const TtcDoubleArray& imagIn, TtcDoubleArray& realOut, TtcDoubleArray& imagOut,
         bool inverse);
// Resampled linearly to the next power of two above the length (a copy when the length is already one; empty
// for empty input). The first and last values are kept.
TtcDoubleArray ExpandArray(const TtcDoubleArray& a);
// The reverse of ExpandArray: A (whose length must be a power of two: assertion) resampled linearly to
// NewLength points. Empty for NewLength 0; a copy of A when NewLength is itself a power of two.
TtcDoubleArray ContractArray(const TtcDoubleArray& a, std::int32_t newLength);
// Expand, cosine transform, drop every coefficient smaller in magnitude than Threshold times the root of the
// summed squares of the coefficients from index 1 on, transform back, contract. Rtl::ERangeError for an empty A;
// a single value fails the transform's power-of-two assertion.
TtcDoubleArray FourierSmoothingThreshold(const TtcDoubleArray& a, double threshold);
// As FourierSmoothingThreshold, keeping the coefficients 0..Nodes-1 (all when Nodes reaches the expanded
// length). Rtl::ERangeError for a negative Nodes or an empty A.
TtcDoubleArray FourierSmoothingNodes(const TtcDoubleArray& a, std::int32_t nodes);

// The orthonormal cosine transform the smoothing filters work in (A's length a power of two of at least 2), and
// its inverse: the inverse of the forward transform returns the input up to rounding, and the sum of squares is
// kept. It is computed through FFT; its coefficients equal those of the textbook DCT-II only at index 0.
TtcDoubleArray CosineTransform(const TtcDoubleArray& x);
TtcDoubleArray InverseCosineTransform(const TtcDoubleArray& c);

} // namespace BaseRuntime::tcFourier
