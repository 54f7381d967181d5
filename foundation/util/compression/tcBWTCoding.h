#pragma once
// Block-sorting compression of a whole array: an optional ByteRun1 pre-pass, the Burrows-Wheeler transform,
// reduction to the byte values that occur, move-to-front, an optional ByteRun1 post-pass and adaptive
// arithmetic coding, each stage kept only where it helps. A CRC-32 of the input guards the result.
//
// Layout: flags (bit 7 pre-pass, bit 6 coded, bit 5 post-pass; bits 1 and 0 zero), header length h, h header
// bytes (a bit stream: CRC-32, primary index, the occurring values), then the arithmetic code; or, when not
// coded, flags, 00 and the bytes that were to be transformed.

#include "foundation/util/arrays/tcUtil.h"

#include <cstdint>
#include <span>

namespace BaseRuntime::tcBWTCoding {

// An empty input gives an empty result.
TtcByteArray CompressBWT(std::span<const std::uint8_t> data);
// Raises Rtl::EConvertError "DecompressBWT: Unknown format." for a malformed layout and "DecompressBWT: BAD CRC
// check. The data are bad." when the result does not match its CRC; ECompression from the ByteRun1 passes and
// Rtl::ERangeError for impossible indexes.
TtcByteArray DecompressBWT(std::span<const std::uint8_t> data);

// The transform alone: L (the last bytes of the sorted rotations) and the primary index (the sorted position
// of rotation 1, or of rotation 0 for a single byte). Exposed for tests.
TtcByteArray BlockSort(std::span<const std::uint8_t> block, std::int32_t& primaryIndex);
// Its inverse; a primary index outside the block raises Rtl::ERangeError.
TtcByteArray InverseBlockSort(std::span<const std::uint8_t> last, std::int32_t primaryIndex);

} // namespace BaseRuntime::tcBWTCoding
