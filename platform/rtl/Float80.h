#pragma once
// The 80-bit extended-precision float of the platform's streams (little-endian: a 64-bit mantissa with an explicit
// integer bit, then the 15-bit biased exponent and the sign), whatever the width of long double on this machine.

#include <cstdint>

namespace Rtl {

void ExtendedToBytes(long double value, std::uint8_t bytes[10]);
long double BytesToExtended(const std::uint8_t bytes[10]);

} // namespace Rtl
