#pragma once
// Unit CryptoAPI: one entry point for the MD2, MD4 and MD5 digests chosen by hash type, answering numeric
// result codes (HashErrorToStr gives their texts), and the digests of files, whole or by byte range, read in
// blocks of 4,096 bytes. An empty file or range gives the digest of no bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace CXControls::CryptoAPI {

inline constexpr std::uint32_t HashTypeMD2 = 257;
inline constexpr std::uint32_t HashTypeMD4 = 258;
inline constexpr std::uint32_t HashTypeMD5 = 259;

inline constexpr std::uint32_t HASH_NOERROR = 0;
inline constexpr std::uint32_t HASH_UNK_TYPE = 1;
inline constexpr std::uint32_t HASH_NIL_CONTEXT = 2;
inline constexpr std::uint32_t HASH_INV_CONTEXT = 3;
inline constexpr std::uint32_t HASH_FR_ERROR = 4;
inline constexpr std::uint32_t HASH_FO_ERROR = 5;
inline constexpr std::uint32_t HASH_TEST_FAILED = 6;

struct THashContext {
    void* Context = nullptr; // the algorithm's state, from HashInit to HashFinal
    std::uint32_t HashType = 0;
};

std::uint32_t HashInit(THashContext* ctx, std::uint32_t hashType);
std::uint32_t HashUpdate(THashContext* ctx, const void* buffer, std::size_t length);
std::uint32_t HashFinal(THashContext* ctx, std::string& digest);
// Frees a context's state without a digest (a caller that gives up half way).
void HashAbort(THashContext* ctx);

std::uint32_t HashStr(std::uint32_t hashType, const std::string& s, std::string& digest);
std::uint32_t HashBuf(std::uint32_t hashType, const void* buffer, std::size_t length, std::string& digest);
std::uint32_t HashFile(std::uint32_t hashType, const std::string& fileName, std::string& digest);
// Bytes fromPos to toPos, both included; toPos beyond the file is its last byte.
std::uint32_t HashFilePartial(std::uint32_t hashType, const std::string& fileName, std::int64_t fromPos,
                              std::int64_t toPos, std::string& digest);
// The first min(count, 3) of 257, 258, 259; returns how many were written.
std::uint32_t EnumHashTypes(std::uint32_t* types, std::uint32_t count);
std::string HashErrorToStr(std::uint32_t code);

} // namespace CXControls::CryptoAPI
