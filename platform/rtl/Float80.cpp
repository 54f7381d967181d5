#include "platform/rtl/Float80.h"

#include <cmath>
#include <limits>

namespace Rtl {

void ExtendedToBytes(long double value, std::uint8_t bytes[10]) {
    std::uint64_t mantissa = 0;
    std::uint16_t signExp = 0;
    if (std::signbit(value)) signExp = 0x8000;
    if (std::isnan(value)) {
        signExp |= 0x7FFF;
        mantissa = 0xC000000000000000ull; // the quiet "real indefinite" pattern
    } else if (std::isinf(value)) {
        signExp |= 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (value != 0) {
        int e = 0;
        long double m = std::frexp(std::fabs(value), &e); // value = m * 2^e, m in [0.5, 1)
        // Normalised 80-bit form: 1.fff * 2^(e-1), biased exponent e - 1 + 16383.
        int biased = e - 1 + 16383;
        int shift = 64;
        if (biased <= 0) {
            // Below the normal range: denormal with exponent field 0 (scale 2^-16382).
            shift = 64 + (biased - 1);
            biased = 0;
        }
        if (biased >= 0x7FFF) {
            signExp |= 0x7FFF;
            mantissa = 0x8000000000000000ull;
        } else if (shift > 0) {
            long double scaled = std::ldexp(m, shift); // < 2^64
            scaled = std::nearbyint(scaled);
            if (scaled >= 18446744073709551616.0L) {
                // Rounding carried into a new bit (only with wider long doubles).
                scaled = std::ldexp(scaled, -1);
                if (biased == 0) biased = 1; else ++biased;
            }
            mantissa = static_cast<std::uint64_t>(scaled);
            signExp |= static_cast<std::uint16_t>(biased);
        }
    }
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    bytes[8] = static_cast<std::uint8_t>(signExp);
    bytes[9] = static_cast<std::uint8_t>(signExp >> 8);
}

long double BytesToExtended(const std::uint8_t bytes[10]) {
    std::uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i) mantissa |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    const std::uint16_t signExp = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
    const bool negative = (signExp & 0x8000) != 0;
    const int exponent = signExp & 0x7FFF;
    long double v;
    if (exponent == 0x7FFF) {
        if ((mantissa << 1) == 0)
            v = std::numeric_limits<long double>::infinity();
        else
            v = std::numeric_limits<long double>::quiet_NaN();
    } else {
        // The integer bit is explicit; exponent field 0 scales like 1 (denormals).
        const int e = (exponent == 0 ? 1 : exponent) - 16383 - 63;
        v = std::ldexp(static_cast<long double>(mantissa), e);
    }
    return negative ? -v : v;
}

} // namespace Rtl
