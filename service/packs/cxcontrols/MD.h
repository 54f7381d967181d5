#pragma once
// Unit MD: the MD2 (RFC 1319), MD4 (RFC 1320) and MD5 (RFC 1321) digests, delivered as 32 lower-case
// hexadecimal digits. MD4 and MD5 share their state, buffering and final padding and differ in the 64-byte
// block function; MD5's is the utility library's digest engine.

#include <cstddef>
#include <cstdint>
#include <string>

namespace CXControls::MD {

struct TMD2CTX {
    std::uint8_t X[48];
    std::uint8_t Checksum[16];
    std::uint8_t Count; // bytes waiting in the current 16-byte block
    std::uint8_t L;     // the last checksum byte
};

struct TMD4Ctx {
    std::uint32_t State[4];
    std::uint32_t Count[2]; // the message length in bits, low word first
    std::uint8_t Buffer[64];
};

using TTransform = void (*)(std::uint32_t state[4], const std::uint8_t block[64]);
void MD4Transform(std::uint32_t state[4], const std::uint8_t block[64]);
void MD5Transform(std::uint32_t state[4], const std::uint8_t block[64]);

void MD2Init(TMD2CTX& ctx);
void MD2Update(TMD2CTX& ctx, const void* buffer, std::size_t length);
std::string MD2Final(TMD2CTX& ctx);

void MDInit(TMD4Ctx& ctx);
void MDUpdate(TMD4Ctx& ctx, const void* buffer, std::size_t length, TTransform transform);
std::string MDFinal(TMD4Ctx& ctx, TTransform transform);

} // namespace CXControls::MD
