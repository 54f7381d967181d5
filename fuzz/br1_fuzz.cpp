// ByteRun1: any bytes decode or raise ECompression, and any bytes survive a round trip through the encoder.
#include "foundation/util/compression/tcBR1.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace BaseRuntime;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    try {
        const auto decoded = tcBR1::DecompressBR1(input);
        if (static_cast<std::size_t>(decoded.Length()) > size * 64) std::abort(); // two bytes make at most 128
    } catch (const ECompression&) {
    }
    const auto packed = tcBR1::CompressBR1(input);
    const auto back = tcBR1::DecompressBR1(packed);
    if (static_cast<std::size_t>(back.Length()) != size || (size > 0 && std::memcmp(back.Data(), data, size) != 0))
        std::abort();
    return 0;
}
