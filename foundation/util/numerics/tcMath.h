#pragma once
// The numerical objects and routines the analyses smooth and measure curves with:
// - a least-squares polynomial (ImathPolynomial) and a Savitzky-Golay filter that fits such a polynomial in a
//   moving window to smooth a curve or take its derivatives (ImathSavitzkyGolay);
// - a Gaussian peak estimated from samples by moments, optionally refined by a Levenberg-Marquardt fit, with the
//   standard normal distribution function and its inverse by table (ImathGaussianCurve);
// - routines for equally spaced samples: differences, a diffusion smoothing filter, a noise measure, means and a
//   weighted standard deviation, the greatest common divisor and a table of primes.
// All arithmetic is double precision. Degenerate input (too few distinct points, zero sums) gives a false result
// or zero coefficients; floating-point faults (invalid operation, division by zero, overflow) raise the
// platform's errors unless a routine says otherwise.

#include "foundation/util/arrays/tcUtil.h"
#include "platform/rtl/Interface.h"

#include <array>
#include <cstdint>
#include <span>

namespace BaseRuntime {

// A polynomial of degree Order >= 0, fitted by least squares. Coefficients are numbered from 1: coefficient 1
// belongs to the highest power x^Order and coefficient Order+1 is the constant term; coefficient 0 is always 0.
// A new polynomial has order 0 and evaluates to 0 everywhere.
struct ImathPolynomial : Rtl::IInterface {
    TN_INTERFACE(ImathPolynomial, "{557197D1-533C-11D4-944F-00105A73B4EC}");
    // Reset, then the order and coefficients of Source (nil leaves it reset). Source must be a polynomial made
    // by ComathPolynomial (Rtl::EIntfCastError otherwise).
    virtual void Assign(ImathPolynomial* source) = 0;
    // BestFitXYRange over all points.
    virtual bool BestFit(std::span<const double> x, std::span<const double> y) = 0;
    // Fits the current order to the points LowIndex..HighIndex. Clears first; an empty X gives false.
    // Rtl::EInvalidCast when X and Y differ in length; Rtl::ERangeError for indexes outside X or
    // LowIndex > HighIndex. False (coefficients 0) when the points cannot determine the polynomial: order 1
    // through equal X or equal Y values, order n >= 2 through fewer than n + 1 distinct X values.
    virtual bool BestFitXYRange(std::span<const double> x, std::span<const double> y, std::int32_t lowIndex,
                                std::int32_t highIndex) = 0;
    // Fits the current order to the points (i, Data[i]) whose Valid[i] is set; a degenerate fit leaves the
    // coefficients 0. Arrays of different lengths fail an assertion.
    virtual void BestFitValid(std::span<const double> data, std::span<const bool> valid) = 0;
    virtual void Clear() = 0; // every coefficient 0
    virtual void Reset() = 0; // order 0, coefficients 0
    // Replaces the polynomial by its N-th derivative (the order falls by one each time, down to 0). A negative
    // N fails an assertion.
    virtual void Derivative(std::int32_t n) = 0;
    // 0 for Index < 1; Rtl::ERangeError beyond the coefficients.
    virtual double GetCoefficient(std::int32_t index) = 0;
    virtual std::int32_t GetOrder() = 0;
    // Index must be >= 1 (assertion); Rtl::ERangeError beyond the coefficients.
    virtual void SetCoefficient(std::int32_t index, double value) = 0;
    // Order >= 0 (assertion); the coefficients are kept, new ones are 0.
    virtual void SetOrder(std::int32_t newOrder) = 0;
    virtual double Evaluate(double x) = 0;
};

class ComathPolynomial {
public:
    static Rtl::Intf<ImathPolynomial> CreateInstance();
};

// Smoothing and differentiation by local polynomials: every output point is the value (or derivative) at that
// point of a polynomial of degree Order fitted to Window neighbouring points. Near the ends the window stays
// inside the data and the polynomial is evaluated off-centre. A filter needs Order >= 2, Window >= 2 Order + 1
// and at least Window points; otherwise the output is an unfiltered copy and Done stays false. A disabled filter
// copies its input and reports Done. All settings are 0 (false) when created and after Clear.
struct ImathSavitzkyGolay : Rtl::IInterface {
    TN_INTERFACE(ImathSavitzkyGolay, "{557197D2-533C-11D4-944F-00105A73B4EC}");
    // Equally spaced samples: the sample index is the abscissa.
    virtual void SmoothY(const TtcDoubleArray& y, TtcDoubleArray& result) = 0;
    // Samples at the abscissae X; X and Y of different lengths fail an assertion.
    virtual void Calc(const TtcDoubleArray& x, const TtcDoubleArray& y, TtcDoubleArray& result) = 0;
    virtual void Clear() = 0;
    virtual bool GetEnabled() = 0;
    virtual std::uint16_t GetOrder() = 0;
    virtual std::uint16_t GetDerivative() = 0;
    virtual bool GetDone() = 0;
    virtual std::uint16_t GetWindow() = 0;
    virtual void SetEnabled(bool value) = 0;
    virtual void SetOrder(std::uint16_t value) = 0;
    virtual void SetDerivative(std::uint16_t value) = 0; // 0 smooths; 1, 2, ... differentiate
    virtual void SetWindow(std::uint16_t value) = 0;
};

class ComathSavitzkyGolay {
public:
    static Rtl::Intf<ImathSavitzkyGolay> CreateInstance();
};

// One Gaussian peak: area, mean and standard deviation, with the height Area / (SD sqrt(2 pi)), the coefficient of
// variation 100 SD / Mean and the bounds Mean -/+ 3 SD and 5 SD. Valid tells whether the last estimate or
// update completed. Everything is 0 (false) when created and after Clear.
struct ImathGaussianCurve : Rtl::IInterface {
    TN_INTERFACE(ImathGaussianCurve, "{557197D3-533C-11D4-944F-00105A73B4EC}");
    virtual void Assign(ImathGaussianCurve* source) = 0;
    // Moments of Y[Lo..Hi] with the sample index as abscissa. A non-positive sum leaves the curve cleared
    // except the area, which holds that sum. Rtl::ERangeError for indexes outside Y.
    virtual void EstimateFromSamples(std::int32_t lo, std::int32_t hi, std::span<const double> y) = 0;
    // Moments of (X, Y)[Lo..Hi], the area from the highest sample, then refined by a Levenberg-Marquardt fit of
    // one Gaussian (whose log lines go to the global log). A non-positive sum leaves the curve cleared.
    virtual void EstimateFromXY(std::int32_t lo, std::int32_t hi, std::span<const double> x,
                                std::span<const double> y) = 0;
    virtual void Clear() = 0;
    virtual Rtl::Intf<ImathGaussianCurve> Clone() = 0;
    virtual double GetArea() = 0;
    virtual double GetCV() = 0;
    virtual double GetMean() = 0;
    virtual double GetSD() = 0;
    virtual bool GetValid() = 0;
    // The standard normal distribution function by table (resolution 1/256; 0 below -5, 1 above 5).
    virtual double GS(double x) = 0;
    // Its inverse by binary search in the table; Rtl::ERangeError "igs1: y<0; must be 0<=y<=1" or
    // "igs1: y>1; must be 0<=y<=1" outside 0..1.
    virtual double igs1(double y) = 0;
    virtual double GetLower5SD() = 0;
    virtual double GetLower3SD() = 0;
    virtual double GetUpper5SD() = 0;
    virtual double GetUpper3SD() = 0;
    // Each setter stores its value, updates the dependent field (CV from SD and Mean, SD from CV and Mean, CV
    // being -1 for a mean of 0) and the height and bounds; a floating-point fault leaves Valid false.
    virtual void SetArea(double value) = 0;
    virtual void SetCV(double value) = 0;
    virtual void SetMean(double value) = 0;
    virtual void SetSD(double value) = 0;
    // The curve at X; 0 when SD is 0 or the value cannot be computed (Valid false then).
    virtual double Evaluate(double x) = 0;
};

class ComathGaussianCurve {
public:
    static Rtl::Intf<ImathGaussianCurve> CreateInstance();
};

namespace tcMath {

// 1 / sqrt(2 pi), written with these digits wherever a Gaussian is evaluated.
inline constexpr double InvSqrt2Pi = 0.398942280401432678;

// Element n - 2 (n = 2..63) is the largest prime below 2^n.
inline constexpr std::array<std::int64_t, 62> LARGEST_PRIMES_N_BITS = {
    3LL, 7LL, 13LL, 31LL, 61LL, 127LL, 251LL, 509LL, 1021LL, 2039LL,
    4093LL, 8191LL, 16381LL, 32749LL, 65521LL, 131071LL, 262139LL, 524287LL, 1048573LL, 2097143LL,
    4194301LL, 8388593LL, 16777213LL, 33554393LL, 67108859LL, 134217689LL, 268435399LL, 536870909LL,
    1073741789LL, 2147483647LL, 4294967291LL, 8589934583LL, 17179869143LL, 34359738337LL, 68719476731LL,
    137438953447LL, 274877906899LL, 549755813881LL, 1099511627689LL, 2199023255531LL, 4398046511093LL,
    8796093022151LL, 17592186044399LL, 35184372088777LL, 70368744177643LL, 140737488355213LL,
    281474976710597LL, 562949953421231LL, 1125899906842597LL, 2251799813685119LL, 4503599627370449LL,
    9007199254740881LL, 18014398509481951LL, 36028797018963913LL, 72057594037927931LL,
    144115188075855859LL, 288230376151711717LL, 576460752303423433LL, 1152921504606846883LL,
    2305843009213693951LL, 4611686018427387847LL, 9223372036854775783LL};

// The greatest common divisor of |A| and |B|; 0 whenever B = 0.
std::int32_t GCD(std::int32_t a, std::int32_t b);
// The mean of A[Lo..Hi]; 0 when Hi < Lo; Rtl::ERangeError for indexes outside A.
double MeanIndexed(std::span<const double> a, std::int32_t lo, std::int32_t hi);
// The weighted mean and (population) standard deviation. False, Mean and SD untouched, when the arrays differ
// in length or the weights sum to exactly 0; false with SD holding the negative variance that only negative
// weights can produce.
bool PairedMeanSD(std::span<const double> values, std::span<const double> weights, double& mean, double& sd);
// Passes explicit steps of the one-dimensional heat equation; the end points never change.
TtcDoubleArray DifusionFilter(std::span<const double> a, std::int32_t passes, double coefficient);
// Central first differences (A[i+1] - A[i-1]) / 2, the ends copied from their neighbours; zeros for up to two
// samples.
TtcDoubleArray SampledFirstDerivative(std::span<const double> a);
// Second differences A[i-1] - 2 A[i] + A[i+1], the ends copied from their neighbours; zeros for up to two
// samples.
TtcDoubleArray SampledSecondDerivative(std::span<const double> a);
// The total variation over the net change (1 for a monotonic series, larger the noisier; 1.7e308 when the net
// change is 0). Rtl::ERangeError for an empty array.
double SampledSNRatio(std::span<const double> a);

} // namespace tcMath
} // namespace BaseRuntime
