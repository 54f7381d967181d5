// Block sorting: any bytes decode or raise one of the documented errors (format, CRC, ByteRun1, range), and
// any bytes survive a round trip through the encoder.
#include "foundation/util/compression/tcBR1.h"
#include "foundation/util/compression/tcBWTCoding.h"

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace BaseRuntime;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    try {
        tcBWTCoding::DecompressBWT(input);
    } catch (const Rtl::EConvertError&) {
    } catch (const Rtl::ERangeError&) {
    } catch (const ECompression&) {
    }
    const auto packed = tcBWTCoding::CompressBWT(input);
    const auto back = tcBWTCoding::DecompressBWT(packed);
    if (static_cast<std::size_t>(back.Length()) != size || (size > 0 && std::memcmp(back.Data(), data, size) != 0))
        std::abort();
    return 0;
}
