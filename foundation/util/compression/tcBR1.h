#pragma once
// ByteRun1 run-length packets: a signed header byte n, then n + 1 literal bytes (n = 0..127) or one byte
// repeated 1 - n times (n = -1..-127); -128 is invalid. The encoder holds back up to three packets so that
// it can join neighbouring literals and swallow two-byte runs into them.

#include "foundation/util/arrays/tcUtil.h"

#include "platform/rtl/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <span>

namespace BaseRuntime {

// Corrupt compressed input.
class ECompression : public Rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "ECompression"; }
};

// No block expands beyond a limit (1 GiB unless set otherwise): a few bytes of hostile data could otherwise ask
// for all the memory there is, as every decompressor can multiply its input many times over.
inline constexpr std::size_t DefaultExpandedSizeLimit = std::size_t(1) << 30;
std::size_t ExpandedSizeLimit();
void SetExpandedSizeLimit(std::size_t limit);
// Raises ECompression when an expansion would reach Size bytes, more than the limit.
void CheckExpandedSize(std::size_t size, const char* operation);

namespace tcBR1 {

TtcByteArray CompressBR1(std::span<const std::uint8_t> data);
// Raises ECompression for a header of -128 and for a packet that runs past the end of the data.
TtcByteArray DecompressBR1(std::span<const std::uint8_t> data);

} // namespace tcBR1
} // namespace BaseRuntime
