/*
 * Moves bit fields through a 32-bit accumulator backed by a growable byte array. Writes fill it
 * from bit 0 and store it once a further field does not fit; FlushBuffer stores the partly filled
 * rest, and GetData runs it first. SetData switches the object to reading, where a load refills
 * the accumulator four bytes at a time. Nothing here switches back, so later writes are ignored,
 * even after Reset.
 */
#include "foundation/util/compression/tcBitStream.h"

#include <algorithm>
#include <string>

namespace BaseRuntime {

void TBitStream::Reset() {
    FBytes.clear();
    FBytes.shrink_to_fit();
    FSize = 0;
    FPosition = 0;
    FBitsHeld = 0;
    FAccumulator = 0;
}

void TBitStream::SetCapacity(std::int32_t n) { FBytes.resize(static_cast<std::size_t>(std::max(n, MinCapacity))); }

void TBitStream::SetSize(std::int32_t n) {
    // The product is taken in 64 bits because 2n no longer fits 32 bits from n = 2^30 on.
    if (n > Capacity()) SetCapacity(static_cast<std::int32_t>(std::min<std::int64_t>(2 * std::int64_t(n), INT32_MAX)));
    FSize = n;
}

void TBitStream::StoreAccumulator() {
    SetSize(FPosition + 4);
    for (int i = 0; i < 4; ++i) FBytes[static_cast<std::size_t>(FPosition++)] = static_cast<std::uint8_t>(FAccumulator >> (8 * i));
    FAccumulator = 0;
    FBitsHeld = 0;
}

void TBitStream::LoadAccumulator() {
    FAccumulator = 0;
    // FPosition advances by four even past the end, since BitsLeft derives the consumed bits from
    // it; missing bytes stay zero.
    for (int i = 0; i < 4; ++i, ++FPosition)
        if (FPosition < FSize) FAccumulator |= std::uint32_t(FBytes[static_cast<std::size_t>(FPosition)]) << (8 * i);
    FBitsHeld = 32;
}

void TBitStream::WriteBits(std::uint32_t value, std::int32_t n) {
    if (n < 0 || n > 32)
        throw Rtl::ERangeError("TBitStream.WriteBits: Cannot write " + std::to_string(n) + " bits, only [1..32]");
    if (FMode != bsWriting || n == 0) return;
    std::uint64_t v = value & ((std::uint64_t(1) << n) - 1);
    // A field that does not fit is split: with 30 bits held and n = 5, its low 2 bits complete the
    // word, which is stored, and the other 3 start the next one. With 32 held, first is 0 and the
    // whole field moves on.
    if (FBitsHeld + n > 32) {
        const int first = 32 - FBitsHeld;
        FAccumulator |= static_cast<std::uint32_t>((v & ((std::uint64_t(1) << first) - 1)) << FBitsHeld);
        StoreAccumulator();
        v >>= first;
        n -= first;
    }
    FAccumulator |= static_cast<std::uint32_t>(v << FBitsHeld);
    FBitsHeld = static_cast<std::uint16_t>(FBitsHeld + n);
}

std::uint32_t TBitStream::ReadBits(std::int32_t n) {
    if (n < 0 || n > 32)
        throw Rtl::ERangeError("TBitStream.ReadBits: Cannot read " + std::to_string(n) + " bits, only [1..32]");
    if (FMode != bsReading || n == 0) return 0;
    std::uint64_t result = 0;
    int have = 0;
    // The held bits are the low part of the field: with 3 held and n = 5 they give bits 0 to 2,
    // and the next word gives bits 3 and 4.
    if (FBitsHeld < n) {
        result = FAccumulator & ((std::uint64_t(1) << FBitsHeld) - 1);
        have = FBitsHeld;
        n -= FBitsHeld;
        LoadAccumulator();
    }
    result |= (std::uint64_t(FAccumulator) & ((std::uint64_t(1) << n) - 1)) << have;
    FAccumulator = static_cast<std::uint32_t>(std::uint64_t(FAccumulator) >> n);
    FBitsHeld = static_cast<std::uint16_t>(FBitsHeld - n);
    return static_cast<std::uint32_t>(result);
}

void TBitStream::SetNextLELong(std::uint32_t value) {
    // For 5 the search stops at j = 2, as 7 >= 5, so 5 + 3 bits are written; 0 still takes one
    // value bit.
    int j = 0;
    while (j < 31 && ((std::uint64_t(1) << (j + 1)) - 1) < value) ++j;
    WriteBits(static_cast<std::uint32_t>(j), 5);
    WriteBits(value, j + 1);
}

std::int32_t TBitStream::GetNextLELong() {
    const int j = static_cast<int>(ReadBits(5));
    const std::uint32_t value = ReadBits(j + 1);
    if (value > static_cast<std::uint32_t>(INT32_MAX))
        throw Rtl::ERangeError("TBitStream.GetNextLELong: Value " + std::to_string(value) + " is out of range");
    return static_cast<std::int32_t>(value);
}

void TBitStream::FlushBuffer() {
    if (FMode != bsWriting || FBitsHeld == 0) return;
    // With 11 bits held, 2 bytes are stored; the next write then starts on a byte boundary.
    const int bytes = (FBitsHeld + 7) / 8;
    SetSize(FPosition + bytes);
    for (int i = 0; i < bytes; ++i) FBytes[static_cast<std::size_t>(FPosition++)] = static_cast<std::uint8_t>(FAccumulator >> (8 * i));
    FAccumulator = 0;
    FBitsHeld = 0;
}

void TBitStream::Compact() {
    FlushBuffer();
    FBytes.resize(static_cast<std::size_t>(FSize));
    FBytes.shrink_to_fit();
}

TtcByteArray TBitStream::GetData() {
    Compact();
    return TtcByteArray::FromSpan(std::span<const std::uint8_t>(FBytes.data(), static_cast<std::size_t>(FSize)));
}

void TBitStream::SetData(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX - 4)) throw Rtl::ERangeError("TBitStream.SetData: Data too long");
    FMode = bsReading;
    FSize = static_cast<std::int32_t>(bytes.size());
    FBytes.assign(bytes.begin(), bytes.end());
    // Whole four-byte loads at the end see zeros.
    if (FSize % 4 != 0) FBytes.resize(bytes.size() + 4, 0);
    FPosition = 0;
    FBitsHeld = 0;
    FAccumulator = 0;
}

std::int64_t TBitStream::BitsLeft() const {
    if (FMode != bsReading) return 0;
    // After 3 bits of a 5-byte array, FPosition is 4 and 29 bits are held: 32 - 29 = 3 consumed,
    // 37 left.
    const std::int64_t consumed = 8 * std::int64_t(FPosition) - FBitsHeld;
    return std::max<std::int64_t>(0, 8 * std::int64_t(FSize) - consumed);
}

} // namespace BaseRuntime
