/*
 * Packs a block with a single deflate call and unpacks one in a loop over a growing buffer,
 * because the expanded size is not known beforehand. Each call keeps its own z_stream, and
 * expansion also obeys the limit from ExpandedSizeLimit. z_stream has no destructor, so the error
 * paths end the stream before they throw.
 */
#include "foundation/util/compression/tcCompressionImplementationZlib.h"

#include "foundation/util/compression/tcBR1.h"

#include <zlib.h>

#include <string>
#include <vector>

namespace BaseRuntime::tcCompressionImplementationZlib {

namespace {

TtcByteArray ToArray(const std::vector<std::uint8_t>& bytes, std::size_t n) {
    return TtcByteArray::FromSpan(std::span<const std::uint8_t>(bytes.data(), n));
}

[[noreturn]] void Fail(const char* routine, const z_stream& z, int code) {
    std::string reason = z.msg ? z.msg : zError(code);
    throw ECompression(std::string(routine) + ": " + reason);
}

} // namespace

TtcByteArray CompressZLib(std::span<const std::uint8_t> source) {
    if (source.empty()) return {};
    z_stream z{};
    int rc = deflateInit(&z, ZLibLevel);
    if (rc != Z_OK) Fail("CompressZLib", z, rc);
    // deflateBound covers the worst case, so one deflate with Z_FINISH has room to reach
    // Z_STREAM_END; any other result is a failure.
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(source.size())));
    z.next_in = const_cast<Bytef*>(source.data());
    z.avail_in = static_cast<uInt>(source.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    rc = deflate(&z, Z_FINISH);
    const std::size_t n = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) Fail("CompressZLib", z, rc);
    return ToArray(out, n);
}

TtcByteArray DecompressZLib(std::span<const std::uint8_t> source) {
    if (source.empty()) return {};
    z_stream z{};
    int rc = inflateInit(&z);
    if (rc != Z_OK) Fail("DecompressZLib", z, rc);
    // The inner max keeps one byte of room when the limit is 0.
    std::vector<std::uint8_t> out(std::min(std::max<std::size_t>(source.size() * 4, 4096), std::max<std::size_t>(ExpandedSizeLimit(), 1)));
    z.next_in = const_cast<Bytef*>(source.data());
    z.avail_in = static_cast<uInt>(source.size());
    for (;;) {
        if (z.total_out == out.size()) {
            // With a limit of 16384, a 1000-byte source grows through 4096, 8192 and 16384, then
            // raises if the stream still goes on.
            if (out.size() >= ExpandedSizeLimit()) {
                inflateEnd(&z);
                CheckExpandedSize(out.size() + 1, "DecompressZLib");
            }
            out.resize(std::min(out.size() * 2, ExpandedSizeLimit()));
        }
        // resize may move the storage, so next_out is rebuilt from total_out in each round.
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        // The buffer has room here, so no progress with no input left means a truncated stream.
        if (rc == Z_BUF_ERROR && z.avail_in == 0) {
            inflateEnd(&z);
            throw ECompression("DecompressZLib: The data end before the stream does.");
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            const std::string reason = z.msg ? z.msg : zError(rc);
            inflateEnd(&z);
            throw ECompression("DecompressZLib: " + reason);
        }
    }
    const std::size_t n = z.total_out;
    const bool trailing = z.avail_in != 0;
    inflateEnd(&z);
    if (trailing) throw ECompression("DecompressZLib: Bytes follow the end of the stream.");
    return ToArray(out, n);
}

} // namespace BaseRuntime::tcCompressionImplementationZlib
