#pragma once
// Unit CryptoUtils: bit rotations, byte-order reversal and fixed-width lower-case hexadecimal text.

#include <cstdint>
#include <string>

namespace CXControls::CryptoUtils {

// Exactly digits lower-case hexadecimal digits of the low 4 * digits bits of value, most significant first.
std::string IntToHex(std::uint64_t value, std::uint8_t digits);
inline std::uint32_t ror(std::uint32_t v, unsigned n) { n &= 31; return n ? (v >> n) | (v << (32 - n)) : v; }
inline std::uint32_t rol(std::uint32_t v, unsigned n) { n &= 31; return n ? (v << n) | (v >> (32 - n)) : v; }
inline std::uint64_t ror64(std::uint64_t v, unsigned n) { n &= 63; return n ? (v >> n) | (v << (64 - n)) : v; }
inline std::uint32_t Endian(std::uint32_t v) { return __builtin_bswap32(v); }
inline std::uint64_t Endian64(std::uint64_t v) { return __builtin_bswap64(v); }

} // namespace CXControls::CryptoUtils
