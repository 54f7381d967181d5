#pragma once
// The checksum line that closes an object file: "$" and the four words of the content's MD5 digest as
// 8 upper-case hexadecimal digits each, separated by "-", then CR LF. Older files close with "$" and the
// CRC-32 value of the content. Pure byte work, no files, so the fuzz target and the importer share it.

#include <array>
#include <cstdint>
#include <string>

namespace BaseModelSupport::uObjectFileTrailer {

// The 38-byte trailer of the content.
std::string TrailerOf(const std::string& content);
// The four digest words (word i = digest bytes 4i..4i+3 read little-endian) of RFC 1321.
std::array<std::uint32_t, 4> DigestWords(const std::string& content);
// The words as the earlier digest component gave them: the padded tail beyond its first 64 bytes was never
// hashed, so contents whose length leaves 56 or more over a multiple of 64 digest differently.
std::array<std::uint32_t, 4> EarlierDigestWords(const std::string& content);
// zlib's CRC-32 of the content.
std::uint32_t Crc32Of(const std::string& content);

enum class TCheckResult {
    Ok,             // a current trailer that matches, or an older one whose value is not hexadecimal
    TooShort,       // 11 bytes or fewer (1342)
    OldMismatch,    // older trailer, CRC-32 differs (1339)
    Mismatch,       // current trailer, digest differs (1340)
    NoChecksum,     // no trailer at all (1341)
    OnlyWhitespace  // more than 11 bytes, nothing but white space
};

// Checks the file's bytes; content gets the bytes before the trailer when the result is Ok.
TCheckResult Check(const std::string& data, std::string* content = nullptr);

} // namespace BaseModelSupport::uObjectFileTrailer
