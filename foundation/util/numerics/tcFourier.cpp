/*
 * Smooths and transforms real curves by way of one in-place radix-2 FFT. A smoothing call
 * stretches the curve to a power-of-two length, takes a cosine transform, zeroes some
 * coefficients, transforms back and shrinks to the old length. Both cosine transforms run through
 * FFT, which fills in a missing real or imaginary part before the butterfly loop sees the data.
 * Lengths must match along that chain, since the inverse cosine transform undoes exactly the
 * reordering and scaling that the forward one applied.
 */
#include "foundation/util/numerics/tcFourier.h"


#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace BaseRuntime::tcFourier {

namespace {

constexpr const char* kUnit = "tcFourier";
constexpr long double kPi = std::numbers::pi_v<long double>;

// A power of two when log2 has no fractional part (so 1 counts).
bool IsPowerOfTwo(std::int64_t n) {
    if (n <= 0) return false;
    double whole;
    return std::modf(std::log2(static_cast<double>(n)), &whole) == 0;
}

// Truncates, so a length between two powers gives the lower exponent: 1000 gives 9.
std::int32_t Bits(std::int64_t n) { return static_cast<std::int32_t>(std::log2(static_cast<double>(n))); }

// Mirrors the lowest Bits bits of V: with 3 bits, 3 (011) becomes 6 (110).
std::uint32_t Reverse(std::uint32_t v, std::int32_t bits) {
    std::uint32_t r = 0;
    for (std::int32_t b = 0; b < bits; ++b, v >>= 1) r = (r << 1) | (v & 1);
    return r;
}

void Core(const TtcDoubleArray& re, const TtcDoubleArray& im, TtcDoubleArray& realOut, TtcDoubleArray& imagOut,
          bool inverse) {
    Rtl::Assert(re.Length() == im.Length(), "Error in procedure Fourier:  RealIn and ImagIn differ in length.", kUnit);
    const std::int32_t n = re.Length();
    Rtl::Assert(IsPowerOfTwo(n) && n >= 2,
                "Error in procedure Fourier:  NumSamples=" + std::to_string(n) +
                    " is not a positive integer power of 2.",
                kUnit);
    // The result is built in local arrays and assigned at the end, so a failed assertion leaves
    // the caller's outputs untouched.
    TtcDoubleArray ro, io;
    ro.SetLength(n);
    io.SetLength(n);
    double* xr = ro.Data();
    double* xi = io.Data();
    const std::int32_t bits = Bits(n);
    for (std::int32_t k = 0; k < n; ++k) {
        // Samples go in at bit-reversed positions so that the butterflies can work in place and
        // finish in natural order.
        const std::uint32_t r = Reverse(static_cast<std::uint32_t>(k), bits);
        xr[r] = re.Data()[k];
        xi[r] = im.Data()[k];
    }
    // Decimation in time; the twiddle factor advances by the recurrence w <- w (cos d + i sin d), written as
    // w - (alpha w - i beta w) with alpha = 2 sin^2(d/2), which loses less than multiplying by cos d directly.
    const long double angle = inverse ? -2 * kPi : 2 * kPi;
    // Half the block size, which is the distance between the two partners of a butterfly. For n =
    // 8 the stages use 1, 2 and 4.
    std::int32_t blockEnd = 1;
    for (std::int32_t blockSize = 2; blockSize <= n; blockSize <<= 1) {
        const long double delta = angle / blockSize;
        const long double half = std::sin(delta / 2);
        const double alpha = static_cast<double>(2 * half * half);
        const double beta = static_cast<double>(std::sin(delta));
        for (std::int32_t s = 0; s < n; s += blockSize) {
            double wr = 1, wi = 0;
            for (std::int32_t j = s; j < s + blockEnd; ++j) {
                const std::int32_t k = j + blockEnd;
                // The product is taken before either partner is overwritten, and element k is
                // written first because it needs the old element j.
                const double tr = wr * xr[k] - wi * xi[k];
                const double ti = wr * xi[k] + wi * xr[k];
                xr[k] = xr[j] - tr;
                xi[k] = xi[j] - ti;
                xr[j] += tr;
                xi[j] += ti;
                // Both parts are computed from the old wr and wi; assigning wr early would spoil
                // ni.
                const double nr = wr - (alpha * wr + beta * wi);
                const double ni = wi - (alpha * wi - beta * wr);
                wr = nr;
                wi = ni;
            }
        }
        blockEnd = blockSize;
    }
    if (inverse) {
        const double scale = 1.0 / n;
        for (std::int32_t k = 0; k < n; ++k) {
            xr[k] *= scale;
            xi[k] *= scale;
        }
    }
    realOut = ro;
    imagOut = io;
}

// From L = Length(A) points to M points on the same span: the first and last values kept, the others
// interpolated at positions advanced by one step (L-1)/(M-1) each.
TtcDoubleArray Resample(const TtcDoubleArray& a, std::int32_t m) {
    const std::int32_t l = a.Length();
    TtcDoubleArray r;
    r.SetLength(m);
    if (m == 0) return r;
    r[0] = a[0];
    r[m - 1] = a[l - 1];
    // ExpandArray asks for at least 4 points, and ContractArray returns early for a length of 1,
    // so M-1 is not zero here. Going from 3 points to 4 gives a step of 2/3.
    const double step = static_cast<double>(l - 1) / static_cast<double>(m - 1);
    double p = 0;
    for (std::int32_t i = 1; i <= m - 2; ++i) {
        p += step;
        // Rounding of the accumulated position never reaches past the last interval.
        const std::int32_t d = std::min(static_cast<std::int32_t>(std::floor(p)), l - 2);
        // The fraction weights the right-hand neighbour: position 1.333 gives d = 1 and f = 0.333,
        // so two thirds of a[1] and one third of a[2].
        const double f = p - d;
        r[i] = (1 - f) * a[d] + f * a[d + 1];
    }
    return r;
}

// Drop edits the coefficients in place. The original length is passed to ContractArray because the
// expanded one no longer shows it; a power-of-two length passes both resampling steps as a plain
// copy.
template <class Drop>
TtcDoubleArray Smooth(const TtcDoubleArray& a, Drop drop) {
    if (a.Empty()) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    TtcDoubleArray c = CosineTransform(ExpandArray(a));
    drop(c);
    return ContractArray(InverseCosineTransform(c), a.Length());
}

} // namespace

void FFT(const TtcDoubleArray& realIn, const TtcDoubleArray& imagIn, TtcDoubleArray& realOut, TtcDoubleArray& imagOut,
         bool inverse) {
    TtcDoubleArray re = realIn, im = imagIn; // the outputs may be the input variables
    if (re.Empty() && im.Empty()) {
        realOut = TtcDoubleArray();
        imagOut = TtcDoubleArray();
        return;
    }
    if (re.Empty()) {
        re = TtcDoubleArray();
        re.SetLength(im.Length());
    } else if (im.Empty()) {
        // Nothing is written to the new elements here, so the missing part relies on SetLength
        // supplying zeros.
        im.SetLength(re.Length());
    }
    Core(re, im, realOut, imagOut, inverse);
}

TtcDoubleArray ExpandArray(const TtcDoubleArray& a) {
    const std::int32_t l = a.Length();
    if (l == 0) return TtcDoubleArray();
    if (IsPowerOfTwo(l)) return a.Copy();
    // Length 5 has exponent 2, so the target is 1 << 3 = 8.
    return Resample(a, std::int32_t(1) << (Bits(l) + 1));
}

TtcDoubleArray ContractArray(const TtcDoubleArray& a, std::int32_t newLength) {
    Rtl::Assert(IsPowerOfTwo(a.Length()),
                "ContractArray: Length " + std::to_string(a.Length()) + " is not a power of 2.", kUnit);
    if (newLength == 0) return TtcDoubleArray();
    // The copy keeps A's own length, which equals NewLength when A came from expanding an array of
    // that length.
    if (IsPowerOfTwo(newLength)) return a.Copy();
    return Resample(a, newLength);
}

TtcDoubleArray CosineTransform(const TtcDoubleArray& x) {
    const std::int32_t n = x.Length();
    TtcDoubleArray v, zeros, re, im;
    v.SetLength(n);
    zeros.SetLength(n);
    // Even samples ascending, then odd samples descending: for n = 8 the order is 0 2 4 6 7 5 3 1.
    // This lets a single n-point transform do the work.
    for (std::int32_t j = 0; j < n / 2; ++j) {
        v[j] = x[2 * j];
        v[n / 2 + j] = x[n - 2 * j - 1];
    }
    FFT(v, zeros, re, im, false);
    TtcDoubleArray c;
    c.SetLength(n);
    const long double root2n = std::sqrt(2.0L * n);
    c[0] = 2 * (re[0] * static_cast<double>(1 / (2 * std::sqrt(static_cast<long double>(n)))));
    for (std::int32_t k = 1; k < n; ++k) {
        const long double theta = k * kPi / (2.0L * n);
        const double wr = static_cast<double>(std::cos(theta) / root2n);
        const double wi = static_cast<double>(-std::sin(theta) / root2n);
        // The angle for n-k is pi/2 minus the angle for k, so c[k] and c[n-k] are a rotation of
        // re[k] and im[k]. That is why n real coefficients hold the whole spectrum.
        c[k] = 2 * (re[k] * wr - im[k] * wi);
    }
    return c;
}

TtcDoubleArray InverseCosineTransform(const TtcDoubleArray& c) {
    const std::int32_t n = c.Length();
    TtcDoubleArray zr, zi, re, im;
    zr.SetLength(n);
    zi.SetLength(n);
    if (n > 0) zr[0] = c[0] * static_cast<double>(std::sqrt(static_cast<long double>(n)));
    const long double root2n = std::sqrt(2.0L * n);
    for (std::int32_t k = 1; k < n; ++k) {
        const long double theta = k * kPi / (2.0L * n);
        zr[k] = c[k] * static_cast<double>(root2n * std::cos(theta));
        zi[k] = c[k] * static_cast<double>(root2n * std::sin(theta));
    }
    // Only the real output is used. Taking it amounts to averaging entry k with the conjugate of
    // entry n-k, which restores the spectrum of the reordered samples.
    FFT(zr, zi, re, im, true);
    TtcDoubleArray x;
    x.SetLength(n);
    for (std::int32_t j = 0; j < n / 2; ++j) {
        x[2 * j] = re[j];
        x[n - 2 * j - 1] = re[n / 2 + j];
    }
    return x;
}

TtcDoubleArray FourierSmoothingThreshold(const TtcDoubleArray& a, double threshold) {
    return Smooth(a, [threshold](TtcDoubleArray& c) {
        double e = 0;
        // Index 0 holds the scaled sum of the curve and would swamp the level, so it is left out
        // here, yet it is still compared below. Coefficients 10, 3, 4, 0 with threshold 0.7 give
        // level 3.5: the 3 is dropped, 10 and 4 stay.
        for (std::int32_t k = 1; k < c.Length(); ++k) e += c[k] * c[k];
        const double level = std::sqrt(e) * threshold;
        for (double& v : c)
            if (std::fabs(v) < level) v = 0;
    });
}

TtcDoubleArray FourierSmoothingNodes(const TtcDoubleArray& a, std::int32_t nodes) {
    if (nodes < 0) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return Smooth(a, [nodes](TtcDoubleArray& c) {
        // Nodes 0 clears every coefficient, so the smoothed curve is all zeros.
        for (std::int32_t k = nodes; k < c.Length(); ++k) c[k] = 0;
    });
}

} // namespace BaseRuntime::tcFourier
