#include "foundation/util/memory/tcMD5.h"

#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <memory>

namespace BaseRuntime {

namespace {

constexpr std::uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                       14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                       4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::uint32_t Rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

} // namespace

void TCustomMD5::Reset() {
    FState[0] = 0x67452301;
    FState[1] = 0xefcdab89;
    FState[2] = 0x98badcfe;
    FState[3] = 0x10325476;
    FBitCount = 0;
    FBufferFill = 0;
    FDigestValid = false;
}

void TCustomMD5::Transform(const std::uint8_t block[64]) { tcMD5::CompressBlock(FState, block); }

void tcMD5::CompressBlock(std::uint32_t state[4], const std::uint8_t block[64]) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(block[4 * i]) | (std::uint32_t(block[4 * i + 1]) << 8) |
               (std::uint32_t(block[4 * i + 2]) << 16) | (std::uint32_t(block[4 * i + 3]) << 24);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + K[i] + m[g], S[i]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void TCustomMD5::Update(const void* data, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    FDigestValid = false;
    FBitCount += static_cast<std::uint64_t>(count) * 8;
    while (count > 0) {
        const std::size_t n = std::min(count, sizeof FBuffer - FBufferFill);
        std::memcpy(FBuffer + FBufferFill, p, n);
        FBufferFill += n;
        p += n;
        count -= n;
        if (FBufferFill == sizeof FBuffer) {
            Transform(FBuffer);
            FBufferFill = 0;
        }
    }
}

std::array<std::uint8_t, 16> TCustomMD5::Digest() const {
    if (FDigestValid) return FDigest;
    // Finish a copy, so that this engine can go on hashing.
    TCustomMD5 copy(*this);
    const std::uint64_t bits = FBitCount;
    static const std::uint8_t pad[64] = {0x80};
    const std::size_t padLen = copy.FBufferFill < 56 ? 56 - copy.FBufferFill : 120 - copy.FBufferFill;
    copy.Update(pad, padLen);
    std::uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    copy.Update(len, 8);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) FDigest[4 * i + k] = static_cast<std::uint8_t>(copy.FState[i] >> (8 * k));
    FDigestValid = true;
    return FDigest;
}

TDigestStr TCustomMD5::DigestStr() const {
    static const char hex[] = "0123456789ABCDEF";
    const auto d = Digest();
    TDigestStr s;
    for (std::uint8_t b : d) {
        s += hex[b >> 4];
        s += hex[b & 15];
    }
    return s;
}

namespace tcMD5 {

TDigestStr StringMD5Digest(const std::string& text) {
    TMD5 md5;
    md5.Update(text.data(), text.size());
    return md5.DigestStr();
}

TDigestStr FileMD5Digest(const std::string& fileName) {
    Rtl::TOwned<Rtl::TFileStream> file(
        Rtl::New<Rtl::TFileStream>(fileName, static_cast<std::uint16_t>(Rtl::fmOpenRead | Rtl::fmShareDenyWrite)));
    // A folder opens like a file here but has no bytes to read: refuse it as the open would elsewhere.
    struct stat st {};
    if (::fstat(file->Handle(), &st) == 0 && S_ISDIR(st.st_mode))
        throw Rtl::EFOpenError(Rtl::Format(Rtl::Messages::FOpenError, fileName, Rtl::SysErrorMessage(EISDIR)));
    TMD5 md5;
    std::uint8_t block[8192];
    for (;;) {
        // Read here rather than through the stream, so that a failing read is an error and not an early end.
        std::size_t got = 0;
        while (got < sizeof block) {
            const ssize_t n = ::read(file->Handle(), block + got, sizeof block - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw Rtl::EReadError(Rtl::Messages::ReadError);
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        md5.Update(block, got);
        if (got < sizeof block) break;
    }
    return md5.DigestStr();
}

} // namespace tcMD5
} // namespace BaseRuntime
