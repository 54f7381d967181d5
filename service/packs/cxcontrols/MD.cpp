#include "service/packs/cxcontrols/MD.h"

#include "foundation/util/memory/tcMD5.h"
#include "service/packs/cxcontrols/CryptoUtils.h"

#include <cstring>

namespace CXControls::MD {

namespace {

// RFC 1319's permutation of 0..255, made from the digits of pi.
const std::uint8_t kPiSubst[256] = {
    41, 46, 67, 201, 162, 216, 124, 1, 61, 54, 84, 161, 236, 240, 6, 19,
    98, 167, 5, 243, 192, 199, 115, 140, 152, 147, 43, 217, 188, 76, 130, 202,
    30, 155, 87, 60, 253, 212, 224, 22, 103, 66, 111, 24, 138, 23, 229, 18,
    190, 78, 196, 214, 218, 158, 222, 73, 160, 251, 245, 142, 187, 47, 238, 122,
    169, 104, 121, 145, 21, 178, 7, 63, 148, 194, 16, 137, 11, 34, 95, 33,
    128, 127, 93, 154, 90, 144, 50, 39, 53, 62, 204, 231, 191, 247, 151, 3,
    255, 25, 48, 179, 72, 165, 181, 209, 215, 94, 146, 42, 172, 86, 170, 198,
    79, 184, 56, 210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4, 241,
    69, 157, 112, 89, 100, 113, 135, 32, 134, 91, 207, 101, 230, 45, 168, 2,
    27, 96, 37, 173, 174, 176, 185, 246, 28, 70, 97, 105, 52, 64, 126, 15,
    85, 71, 163, 35, 221, 81, 175, 58, 195, 92, 249, 206, 186, 197, 234, 38,
    44, 83, 13, 110, 133, 40, 132, 9, 211, 223, 205, 244, 65, 129, 77, 82,
    106, 220, 55, 200, 108, 193, 171, 250, 36, 225, 123, 8, 12, 189, 177, 74,
    120, 136, 149, 139, 227, 99, 232, 109, 233, 203, 213, 254, 59, 0, 29, 57,
    242, 239, 183, 14, 102, 88, 208, 228, 166, 119, 114, 248, 235, 117, 75, 10,
    49, 68, 80, 180, 143, 237, 31, 26, 219, 153, 141, 51, 159, 17, 131, 20,
};

void MD2Transform(TMD2CTX& ctx) {
    unsigned t = 0;
    for (int j = 0; j < 18; ++j) {
        for (int k = 0; k < 48; ++k) t = ctx.X[k] ^= kPiSubst[t];
        t = (t + static_cast<unsigned>(j)) & 0xFF;
    }
}

void MD2Byte(TMD2CTX& ctx, std::uint8_t b) {
    ctx.X[16 + ctx.Count] = b;
    ctx.X[32 + ctx.Count] = static_cast<std::uint8_t>(b ^ ctx.X[ctx.Count]);
    ctx.L = ctx.Checksum[ctx.Count] ^= kPiSubst[b ^ ctx.L];
    if (++ctx.Count == 16) {
        ctx.Count = 0;
        MD2Transform(ctx);
    }
}

std::string Hex(const std::uint8_t* bytes, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += CryptoUtils::IntToHex(bytes[i], 2);
    return r;
}

inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
inline std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (x & z) | (y & z); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }

} // namespace

void MD2Init(TMD2CTX& ctx) {
    std::memset(ctx.X, 0, 16);
    std::memset(ctx.Checksum, 0, sizeof ctx.Checksum);
    ctx.Count = 0;
    ctx.L = 0;
}

void MD2Update(TMD2CTX& ctx, const void* buffer, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < length; ++i) MD2Byte(ctx, p[i]);
}

std::string MD2Final(TMD2CTX& ctx) {
    const auto n = static_cast<std::uint8_t>(16 - ctx.Count);
    for (int i = 0; i < n; ++i) MD2Byte(ctx, n);
    std::uint8_t checksum[16];
    std::memcpy(checksum, ctx.Checksum, 16);
    for (std::uint8_t b : checksum) MD2Byte(ctx, b);
    return Hex(ctx.X, 16);
}

void MD4Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<std::uint32_t>(block[4 * i]) | (static_cast<std::uint32_t>(block[4 * i + 1]) << 8) |
               (static_cast<std::uint32_t>(block[4 * i + 2]) << 16) | (static_cast<std::uint32_t>(block[4 * i + 3]) << 24);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    using CryptoUtils::rol;
    static const int r1[4] = {3, 7, 11, 19}, r2[4] = {3, 5, 9, 13}, r3[4] = {3, 9, 11, 15};
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t t = rol(a + F(b, c, d) + x[i], static_cast<unsigned>(r1[i % 4]));
        a = d, d = c, c = b, b = t;
    }
    for (int i = 0; i < 16; ++i) {
        const int k = (i % 4) * 4 + i / 4;
        const std::uint32_t t = rol(a + G(b, c, d) + x[k] + 0x5A827999u, static_cast<unsigned>(r2[i % 4]));
        a = d, d = c, c = b, b = t;
    }
    static const int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t t = rol(a + H(b, c, d) + x[order3[i]] + 0x6ED9EBA1u, static_cast<unsigned>(r3[i % 4]));
        a = d, d = c, c = b, b = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
    BaseRuntime::tcMD5::CompressBlock(state, block);
}

void MDInit(TMD4Ctx& ctx) {
    ctx.State[0] = 0x67452301u;
    ctx.State[1] = 0xEFCDAB89u;
    ctx.State[2] = 0x98BADCFEu;
    ctx.State[3] = 0x10325476u;
    ctx.Count[0] = ctx.Count[1] = 0;
}

void MDUpdate(TMD4Ctx& ctx, const void* buffer, std::size_t length, TTransform transform) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    std::size_t have = (ctx.Count[0] >> 3) & 63;
    const std::uint64_t bits = ((static_cast<std::uint64_t>(ctx.Count[1]) << 32) | ctx.Count[0]) +
                               (static_cast<std::uint64_t>(length) << 3);
    ctx.Count[0] = static_cast<std::uint32_t>(bits);
    ctx.Count[1] = static_cast<std::uint32_t>(bits >> 32);
    if (have) {
        const std::size_t take = std::min(length, 64 - have);
        std::memcpy(ctx.Buffer + have, p, take);
        p += take;
        length -= take;
        have += take;
        if (have < 64) return;
        transform(ctx.State, ctx.Buffer);
    }
    for (; length >= 64; p += 64, length -= 64) transform(ctx.State, p);
    std::memcpy(ctx.Buffer, p, length);
}

std::string MDFinal(TMD4Ctx& ctx, TTransform transform) {
    std::uint8_t bits[8];
    for (int i = 0; i < 4; ++i) {
        bits[i] = static_cast<std::uint8_t>(ctx.Count[0] >> (8 * i));
        bits[4 + i] = static_cast<std::uint8_t>(ctx.Count[1] >> (8 * i));
    }
    const std::size_t have = (ctx.Count[0] >> 3) & 63;
    static const std::uint8_t padding[64] = {0x80};
    MDUpdate(ctx, padding, have < 56 ? 56 - have : 120 - have, transform);
    MDUpdate(ctx, bits, 8, transform);
    std::uint8_t digest[16];
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(ctx.State[i / 4] >> (8 * (i % 4)));
    return Hex(digest, 16);
}

} // namespace CXControls::MD
