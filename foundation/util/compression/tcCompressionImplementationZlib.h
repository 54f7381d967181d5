#pragma once
// The zlib scheme: a zlib stream (RFC 1950: header, deflate data at level 6, Adler-32), so that the bytes
// also open with any zlib reader.

#include "foundation/util/arrays/tcUtil.h"

#include <cstdint>
#include <span>

namespace BaseRuntime::tcCompressionImplementationZlib {

inline constexpr int ZLibLevel = 6;

// An empty source gives an empty result.
TtcByteArray CompressZLib(std::span<const std::uint8_t> source);
// A damaged or truncated stream raises ECompression.
TtcByteArray DecompressZLib(std::span<const std::uint8_t> source);

} // namespace BaseRuntime::tcCompressionImplementationZlib
