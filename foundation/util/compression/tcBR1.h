#pragma once
// ByteRun1 run-length packets: a signed header byte n, then n + 1 literal bytes (n = 0..127) or one byte
// repeated 1 - n times (n = -1..-127); -128 is invalid. The encoder holds back up to three packets so that
// it can join neighbouring literals and swallow two-byte runs into them.

#include "foundation/util/arrays/tcUtil.h"

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <span>

namespace BaseRuntime {

// Corrupt compressed input.
class ECompression : public Rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "ECompression"; }
};

namespace tcBR1 {

TtcByteArray CompressBR1(std::span<const std::uint8_t> data);
// Raises ECompression for a header of -128 and for a packet that runs past the end of the data.
TtcByteArray DecompressBR1(std::span<const std::uint8_t> data);

} // namespace tcBR1
} // namespace BaseRuntime
