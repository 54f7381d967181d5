#pragma once
// LZSS over a 4096-byte ring buffer with binary search trees: a zero-filled window, matches of 3 to 18 bytes
// coded in two bytes (absolute window position and length - 3), literals in one byte, eight items per flag
// byte (bit 0 first, 1 = literal). No header and no end marker; the encoder always writes its last group, so
// an item count that is a multiple of 8 is followed by a lone zero flag byte.
//
// Every call works in state of its own, so any number of threads may compress and expand at once.

#include "foundation/util/arrays/tcUtil.h"

#include <cstdint>
#include <span>

namespace BaseRuntime::tcCompressionImplementationLZSS {

inline constexpr int LZSSWindowSize = 4096;
inline constexpr int LZSSLongestMatch = 18;
inline constexpr int LZSSShortestMatch = 3;
inline constexpr int LZSSFirstWritePosition = LZSSWindowSize - LZSSLongestMatch; // 4078

// An empty source gives an empty result.
TtcByteArray CompressLZSS(std::span<const std::uint8_t> source);
// Corrupt input is not detected: it expands to whatever its items say; a truncated item ends the output.
TtcByteArray DecompressLZSS(std::span<const std::uint8_t> source);

} // namespace BaseRuntime::tcCompressionImplementationLZSS
