/*
 * Builds and checks the checksum line at the end of an object file. Check works backwards from the
 * last non-blank byte, picks the older or the current form by the character before the last eight
 * digits, and recomputes the sum over the bytes in front. For the current form it tries the
 * standard digest first and the earlier one second. Nothing is kept between calls.
 */
#include "model/support/uObjectFileTrailer.h"

#include "foundation/util/memory/tcMD5.h"

#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace BaseModelSupport::uObjectFileTrailer {

namespace {

// Low byte first: 01 02 03 04 becomes 0x04030201. Each byte is widened before the shift, since a
// shift by 24 in signed int could overflow.
std::array<std::uint32_t, 4> WordsOf(const std::array<std::uint8_t, 16>& d) {
    std::array<std::uint32_t, 4> w{};
    for (int i = 0; i < 4; ++i)
        w[i] = std::uint32_t(d[4 * i]) | std::uint32_t(d[4 * i + 1]) << 8 | std::uint32_t(d[4 * i + 2]) << 16 |
               std::uint32_t(d[4 * i + 3]) << 24;
    return w;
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
        // Each digit moves the earlier ones up four bits, so "0000001F" gives 1, then 31.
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
    for (std::size_t i = 0; i < full; i += 64) BaseRuntime::tcMD5::CompressBlock(state, bytes + i);
    std::uint8_t tail[128] = {};
    const std::size_t rest = content.size() - full;
    if (rest) std::memcpy(tail, bytes + full, rest);
    tail[rest] = 0x80;
    // The 0x80 mark and the 8 length bytes need 9 bytes. With 55 left over they just fit in one
    // block; with 56 a second is needed.
    const std::size_t tailSize = rest < 56 ? 64 : 128;
    const std::uint64_t bits = std::uint64_t(content.size()) * 8;
    for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = std::uint8_t(bits >> (8 * i));
    // With 60 bytes left over, the length lands at 120 to 127 and is not hashed. With 10 left over
    // it lies at 56 to 63, and the result equals DigestWords.
    BaseRuntime::tcMD5::CompressBlock(state, tail); // only the first 64 bytes of the padded tail
    return {state[0], state[1], state[2], state[3]};
}

std::uint32_t Crc32Of(const std::string& content) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(content.data());
    std::size_t left = content.size();
    while (left > 0) {
        // zlib takes the length as uInt, which may be narrower than size_t, so 2.5 GiB goes in as
        // 1, 1 and 0.5 GiB with the running value carried on. Empty content gives 0.
        const uInt chunk = left > (1u << 30) ? (1u << 30) : uInt(left);
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return std::uint32_t(crc);
}

std::string TrailerOf(const std::string& content) {
    const auto w = DigestWords(content);
    // 1 + 4 * 8 + 3 + 2 = 38 characters plus the closing zero fit in 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "$%08X-%08X-%08X-%08X\r\n", unsigned(w[0]), unsigned(w[1]), unsigned(w[2]),
                  unsigned(w[3]));
    return buf;
}

TCheckResult Check(const std::string& data, std::string* content) {
    // An older trailer with its CR LF is exactly 11 bytes, so a file holding nothing else counts
    // as too short.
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
        // Pass 0 reads the field at end - 9 into h[3], pass 3 the one at end - 36 into h[0].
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
