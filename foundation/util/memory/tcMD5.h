#pragma once
// MD5 digests (RFC 1321) of texts and files as 32 upper-case hexadecimal digits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace BaseRuntime {

// A digest as 32 upper-case hexadecimal digits: the 16 digest bytes in order, high nibble first.
using TDigestStr = std::string;

// The incremental digest engine. Taking the digest works on a copy of the state: hashing may go on
// afterwards, and a later digest covers every byte hashed so far.
class TCustomMD5 {
public:
    TCustomMD5() { Reset(); }
    virtual ~TCustomMD5() = default;

    void Reset();
    void Update(const void* data, std::size_t count);
    std::array<std::uint8_t, 16> Digest() const;
    TDigestStr DigestStr() const;

private:
    void Transform(const std::uint8_t block[64]);

    std::uint32_t FState[4];
    std::uint64_t FBitCount = 0;
    std::uint8_t FBuffer[64];
    std::size_t FBufferFill = 0;
    mutable std::array<std::uint8_t, 16> FDigest{};
    mutable bool FDigestValid = false;
};

class TMD5 : public TCustomMD5 {};

namespace tcMD5 {

// One compression step of the digest (RFC 1321) on a 64-byte block: for readers of an earlier digest whose tail
// handling differs from the standard.
void CompressBlock(std::uint32_t state[4], const std::uint8_t block[64]);
// The digest of the text's bytes (no terminator).
TDigestStr StringMD5Digest(const std::string& text);
// The digest of the file's bytes; a file that cannot be opened raises Rtl::EFOpenError naming it.
TDigestStr FileMD5Digest(const std::string& fileName);

} // namespace tcMD5
} // namespace BaseRuntime
