/*
 * Runs every array conversion through one shared loop, Convert, and gives it a small function for
 * the pair of types at hand. That function is a plain cast, Checked for 64-bit integers going to
 * smaller ones, or Round64 followed by Checked for floating-point sources going to smaller
 * integers. Extended values enter and leave as long double by way of TExtended::Value and
 * TExtended::From. No state is kept between calls, and an exception from the element function ends
 * the loop at that element.
 */
#include "foundation/util/arrays/tcCvtArr.h"

#include "platform/rtl/Exceptions.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace BaseRuntime::tcCvtArr {

namespace {

// Works on a local copy of the element, with memcpy on both sides because neither pointer has to
// be aligned for its type. The store comes after f has returned, so when f throws at index i,
// dest[i] still has its old bytes.
template <class S, class D, class F>
void Convert(const S* source, D* dest, std::uint32_t count, F f) {
    const auto* in = reinterpret_cast<const unsigned char*>(source);
    auto* out = reinterpret_cast<unsigned char*>(dest);
    for (std::uint32_t i = 0; i < count; ++i) {
        S s;
        std::memcpy(&s, in + std::size_t(i) * sizeof(S), sizeof(S));
        const D d = f(s);
        std::memcpy(out + std::size_t(i) * sizeof(D), &d, sizeof(D));
    }
}

// Compares the limits as signed 64-bit numbers, so D must be a type whose whole range fits in
// std::int64_t. For std::uint8_t, 255 passes while 256 and -1 raise.
template <class D>
D Checked(std::int64_t v) {
    if (v < static_cast<std::int64_t>(std::numeric_limits<D>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<D>::max()))
        throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return static_cast<D>(v);
}

// Round half to even into 64 bits; outside that range (or NaN) the platform's invalid-operation error.
std::int64_t Round64(long double v) {
    // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5
    // gives 4.
    const long double r = std::nearbyint(v);
    // The in-range test is negated as a whole so that NaN, for which both comparisons are false,
    // raises too. The upper bound is exclusive because 2^63 is one more than the largest
    // std::int64_t.
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L))
        throw Rtl::EInvalidOp("Invalid floating point operation");
    return static_cast<std::int64_t>(r);
}

TExtended Ext(long double v) { return TExtended::From(v); }

// Infinities and NaN skip the range test and convert as they are; the overflow error is for finite
// input.
double NarrowToDouble(long double v) {
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<double>::max()) {
        // Rounding may still land on the largest double; only what would become infinite overflows.
        const double d = static_cast<double>(v);
        if (std::isinf(d)) throw Rtl::EOverflow("Floating point overflow");
        return d;
    }
    return static_cast<double>(v);
}

// Builds the number from its bytes in memory order, so the host's own byte order does not matter:
// bytes 12 34 give 0x1234.
std::uint16_t BigEndian16(std::uint16_t raw) {
    unsigned char b[2];
    std::memcpy(b, &raw, 2);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t BigEndian32(std::uint32_t raw) {
    unsigned char b[4];
    std::memcpy(b, &raw, 4);
    // The bytes are widened before shifting, because a plain byte promotes to int and one of 0x80
    // or more shifted by 24 would reach the sign bit.
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

} // namespace

void Byte2Bool(const std::uint8_t* s, bool* d, std::uint32_t n) {
    Convert(s, d, n, [](std::uint8_t v) { return v != 0; });
}
void Byte2Word(const std::uint8_t* s, std::uint16_t* d, std::uint32_t n) {
    Convert(s, d, n, [](std::uint8_t v) { return static_cast<std::uint16_t>(v); });
}
void Byte2Long(const std::uint8_t* s, std::int32_t* d, std::uint32_t n) {
    Convert(s, d, n, [](std::uint8_t v) { return static_cast<std::int32_t>(v); });
}
void Byte2Quad(const std::uint8_t* s, std::int64_t* d, std::uint32_t n) {
    Convert(s, d, n, [](std::uint8_t v) { return static_cast<std::int64_t>(v); });
}
void Byte2Dbl(const std::uint8_t* s, double* d, std::uint32_t n) {
    Convert(s, d, n, [](std::uint8_t v) { return static_cast<double>(v); });
}
void Byte2Ext(const std::uint8_t* s, TExtended* d, std::uint32_t n) {
    Convert(s, d, n, [](std::uint8_t v) { return Ext(v); });
}

void Word2Byte(const std::uint16_t* s, std::uint8_t* d, std::uint32_t n) {
    Convert(s, d, n, [](std::uint16_t v) { return static_cast<std::uint8_t>(v); });
}
void Word2Long(const std::uint16_t* s, std::int32_t* d, std::uint32_t n) {
    Convert(s, d, n, [](std::uint16_t v) { return static_cast<std::int32_t>(v); });
}
void Word2Quad(const std::uint16_t* s, std::int64_t* d, std::uint32_t n) {
    Convert(s, d, n, [](std::uint16_t v) { return static_cast<std::int64_t>(v); });
}
void Word2Dbl(const std::uint16_t* s, double* d, std::uint32_t n) {
    Convert(s, d, n, [](std::uint16_t v) { return static_cast<double>(v); });
}
void Word2Ext(const std::uint16_t* s, TExtended* d, std::uint32_t n) {
    Convert(s, d, n, [](std::uint16_t v) { return Ext(v); });
}

void Long2Byte(const std::int32_t* s, std::uint8_t* d, std::uint32_t n) {
    Convert(s, d, n, [](std::int32_t v) { return static_cast<std::uint8_t>(v); });
}
void Long2Word(const std::int32_t* s, std::uint16_t* d, std::uint32_t n) {
    // The value is kept modulo 65536: 65537 becomes 1 and -1 becomes 65535.
    Convert(s, d, n, [](std::int32_t v) { return static_cast<std::uint16_t>(v); });
}
void Long2Quad(const std::int32_t* s, std::int64_t* d, std::uint32_t n) {
    Convert(s, d, n, [](std::int32_t v) { return static_cast<std::int64_t>(v); });
}
void Long2Dbl(const std::int32_t* s, double* d, std::uint32_t n) {
    Convert(s, d, n, [](std::int32_t v) { return static_cast<double>(v); });
}
void Long2Ext(const std::int32_t* s, TExtended* d, std::uint32_t n) {
    Convert(s, d, n, [](std::int32_t v) { return Ext(v); });
}

// An integer source needs no rounding, so Checked serves directly as the element function.
void Quad2Byte(const std::int64_t* s, std::uint8_t* d, std::uint32_t n) { Convert(s, d, n, Checked<std::uint8_t>); }
void Quad2Word(const std::int64_t* s, std::uint16_t* d, std::uint32_t n) {
    Convert(s, d, n, Checked<std::uint16_t>);
}
void Quad2Long(const std::int64_t* s, std::int32_t* d, std::uint32_t n) { Convert(s, d, n, Checked<std::int32_t>); }
void Quad2Dbl(const std::int64_t* s, double* d, std::uint32_t n) {
    // A double has 53 significant bits, so larger values may be rounded: 2^53 + 1 becomes 2^53.
    Convert(s, d, n, [](std::int64_t v) { return static_cast<double>(v); });
}
void Quad2Ext(const std::int64_t* s, TExtended* d, std::uint32_t n) {
    Convert(s, d, n, [](std::int64_t v) { return Ext(static_cast<long double>(v)); });
}

void Dbl2Byte(const double* s, std::uint8_t* d, std::uint32_t n) {
    // Rounding comes before the range check: 255.4 is stored as 255, while 255.5 rounds to 256 and
    // raises the range error.
    Convert(s, d, n, [](double v) { return Checked<std::uint8_t>(Round64(v)); });
}
void Dbl2Word(const double* s, std::uint16_t* d, std::uint32_t n) {
    Convert(s, d, n, [](double v) { return Checked<std::uint16_t>(Round64(v)); });
}
void Dbl2Long(const double* s, std::int32_t* d, std::uint32_t n) {
    Convert(s, d, n, [](double v) { return Checked<std::int32_t>(Round64(v)); });
}
void Dbl2Quad(const double* s, std::int64_t* d, std::uint32_t n) {
    // Round64 has already limited the result to 64 bits, so no further check is needed.
    Convert(s, d, n, [](double v) { return Round64(v); });
}
void Dbl2Ext(const double* s, TExtended* d, std::uint32_t n) {
    Convert(s, d, n, [](double v) { return Ext(v); });
}

void Ext2Byte(const TExtended* s, std::uint8_t* d, std::uint32_t n) {
    Convert(s, d, n, [](const TExtended& v) { return Checked<std::uint8_t>(Round64(v.Value())); });
}
void Ext2Word(const TExtended* s, std::uint16_t* d, std::uint32_t n) {
    Convert(s, d, n, [](const TExtended& v) { return Checked<std::uint16_t>(Round64(v.Value())); });
}
void Ext2Long(const TExtended* s, std::int32_t* d, std::uint32_t n) {
    Convert(s, d, n, [](const TExtended& v) { return Checked<std::int32_t>(Round64(v.Value())); });
}
void Ext2Quad(const TExtended* s, std::int64_t* d, std::uint32_t n) {
    Convert(s, d, n, [](const TExtended& v) { return Round64(v.Value()); });
}
void Ext2Dbl(const TExtended* s, double* d, std::uint32_t n) {
    Convert(s, d, n, [](const TExtended& v) { return NarrowToDouble(v.Value()); });
}

void NBOL2Long(const std::uint32_t* s, std::uint32_t* d, std::uint32_t n) { Convert(s, d, n, BigEndian32); }
void NBOW2Word(const std::uint16_t* s, std::uint16_t* d, std::uint32_t n) { Convert(s, d, n, BigEndian16); }
void NBOW2Long(const std::uint16_t* s, std::uint32_t* d, std::uint32_t n) {
    // The 16-bit result is unsigned and gains zero bits when widened: bytes FF FE give 65534, not
    // -2.
    Convert(s, d, n, [](std::uint16_t v) { return static_cast<std::uint32_t>(BigEndian16(v)); });
}

} // namespace BaseRuntime::tcCvtArr
