#include "model/support/uObjectFileTrailer.h"

#include "foundation/util/memory/tcMD5.h"

#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace BaseModelSupport::uObjectFileTrailer {

namespace {

std::array<std::uint32_t, 4> WordsOf(const std::array<std::uint8_t, 16>& d) {
    std::array<std::uint32_t, 4> w{};
    for (int i = 0; i < 4; ++i)
        w[i] = std::uint32_t(d[4 * i]) | std::uint32_t(d[4 * i + 1]) << 8 | std::uint32_t(d[4 * i + 2]) << 16 |
               std::uint32_t(d[4 * i + 3]) << 24;
    return w;
}

// One MD5 compression step (RFC 1321), for the earlier digest whose tail handling differs from the standard.
void Compress(std::uint32_t state[4], const std::uint8_t block[64]) {
    static const std::uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                              14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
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
        const std::uint32_t x = a + f + K[i] + m[g];
        b = b + ((x << S[i]) | (x >> (32 - S[i])));
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

bool IsBlank(unsigned char c) { return (c >= 9 && c <= 13) || c == 32; }

// The 8 characters as a hexadecimal number (either case); false when any is no hexadecimal digit.
bool ReadHex(const char* p, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = p[i];
        std::uint32_t v;
        if (c >= '0' && c <= '9') v = std::uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f') v = std::uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v = std::uint32_t(c - 'A' + 10);
        else return false;
        value = value << 4 | v;
    }
    return true;
}

} // namespace

std::array<std::uint32_t, 4> DigestWords(const std::string& content) {
    BaseRuntime::TMD5 md5;
    md5.Update(content.data(), content.size());
    return WordsOf(md5.Digest());
}

std::array<std::uint32_t, 4> EarlierDigestWords(const std::string& content) {
    std::uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const std::size_t full = content.size() / 64 * 64;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
    for (std::size_t i = 0; i < full; i += 64) Compress(state, bytes + i);
    std::uint8_t tail[128] = {};
    const std::size_t rest = content.size() - full;
    if (rest) std::memcpy(tail, bytes + full, rest);
    tail[rest] = 0x80;
    const std::size_t tailSize = rest < 56 ? 64 : 128;
    const std::uint64_t bits = std::uint64_t(content.size()) * 8;
    for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = std::uint8_t(bits >> (8 * i));
    Compress(state, tail); // only the first 64 bytes of the padded tail
    return {state[0], state[1], state[2], state[3]};
}

std::uint32_t Crc32Of(const std::string& content) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(content.data());
    std::size_t left = content.size();
    while (left > 0) {
        const uInt chunk = left > (1u << 30) ? (1u << 30) : uInt(left);
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return std::uint32_t(crc);
}

std::string TrailerOf(const std::string& content) {
    const auto w = DigestWords(content);
    char buf[40];
    std::snprintf(buf, sizeof buf, "$%08X-%08X-%08X-%08X\r\n", unsigned(w[0]), unsigned(w[1]), unsigned(w[2]),
                  unsigned(w[3]));
    return buf;
}

TCheckResult Check(const std::string& data, std::string* content) {
    if (data.size() <= 11) return TCheckResult::TooShort;
    std::size_t end = data.size();
    while (end > 0 && IsBlank(static_cast<unsigned char>(data[end - 1]))) --end;
    if (end == 0) return TCheckResult::OnlyWhitespace;
    // Never read before the start: a field needs 9 bytes.
    if (end < 9) return TCheckResult::NoChecksum;
    const char* field = data.data() + end - 9;
    if (field[0] == '$') {
        const std::string rest = data.substr(0, end - 9);
        std::uint32_t value;
        if (ReadHex(field + 1, value) && value != Crc32Of(rest)) return TCheckResult::OldMismatch;
        if (content) *content = rest;
        return TCheckResult::Ok;
    }
    if (field[0] != '-') return TCheckResult::NoChecksum;
    // Four fields: H3 (just read), then H2, H1, H0 further back; a field that is not there at all cannot match.
    if (end < 36) return TCheckResult::Mismatch;
    std::uint32_t h[4];
    for (int i = 0; i < 4; ++i) {
        const char* f = data.data() + end - 9 * (i + 1);
        if (!ReadHex(f + 1, h[3 - i])) h[3 - i] = 0;
    }
    const std::string rest = data.substr(0, end - 36);
    const auto now = DigestWords(rest);
    bool ok = now[0] == h[0] && now[1] == h[1] && now[2] == h[2] && now[3] == h[3];
    if (!ok) {
        const auto old = EarlierDigestWords(rest);
        ok = old[0] == h[0] && old[1] == h[1] && old[2] == h[2] && old[3] == h[3];
    }
    if (!ok) return TCheckResult::Mismatch;
    if (content) *content = rest;
    return TCheckResult::Ok;
}

} // namespace BaseModelSupport::uObjectFileTrailer
