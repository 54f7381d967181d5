// LZSS: any bytes decode without fault (corrupt input is not detected, only bounded), and any bytes survive
// a round trip through the encoder.
#include "foundation/util/compression/tcCompressionImplementationLZSS.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace BaseRuntime::tcCompressionImplementationLZSS;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto decoded = DecompressLZSS(input);
    // Each flag byte announces at most eight items of at most 18 bytes.
    if (static_cast<std::size_t>(decoded.Length()) > size * 18) std::abort();

    const auto packed = CompressLZSS(input);
    const auto back = DecompressLZSS(packed);
    if (static_cast<std::size_t>(back.Length()) != size || (size > 0 && std::memcmp(back.Data(), data, size) != 0))
        std::abort();
    return 0;
}
