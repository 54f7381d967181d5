#pragma once
// Bit fields of 1 to 32 bits packed into a byte array, least significant bit first: bit k of the stream is
// bit (k mod 8) of byte (k div 8). Bits are gathered in a 32-bit accumulator that is stored (and loaded) as
// four little-endian bytes at a time. Reading past the end of the data gives zero bits.

#include "foundation/util/arrays/tcUtil.h"

#include "platform/rtl/Object.h"

#include <cstdint>
#include <span>
#include <vector>

namespace BaseRuntime {

enum TBitStreamMode : std::uint8_t { bsReading, bsWriting };

class TBitStream : public Rtl::TObject {
    TN_CLASS(TBitStream, Rtl::TObject)
public:
    static constexpr std::int32_t MinCapacity = 166378;

    // Writing mode, empty.
    TBitStream() = default;

    // Empty byte array, capacity 0, no bits held; the mode stays.
    void Reset();
    // Writing mode only (nothing happens while reading); N = 0 writes nothing; N outside 0..32 raises
    // Rtl::ERangeError. Appends the low N bits of Value.
    void WriteBits(std::uint32_t value, std::int32_t n);
    // Reading mode only (0 while writing, and for N = 0); N outside 0..32 raises Rtl::ERangeError.
    std::uint32_t ReadBits(std::int32_t n);
    void SetNextBoolean(bool value) { WriteBits(value ? 1 : 0, 1); }
    bool GetNextBoolean() { return ReadBits(1) == 1; }
    // The smallest j >= 0 with 2^(j+1) - 1 >= V in 5 bits, then V in j + 1 bits.
    void SetNextLELong(std::uint32_t value);
    // A value of 2^31 or more raises Rtl::ERangeError.
    std::int32_t GetNextLELong();
    // Writing mode: pads with zero bits to a byte boundary and stores the held bits.
    void FlushBuffer();
    // FlushBuffer, then the byte array is cut to the bytes in use.
    void Compact();
    // Compact, then a copy of the bytes in use.
    TtcByteArray GetData();
    // Starts reading the bytes from the beginning; an empty array is ignored.
    void SetData(std::span<const std::uint8_t> bytes);
    // 8 x size + the bits held (meaningful while writing).
    std::int64_t GetNumBits() const { return 8 * std::int64_t(FSize) + FBitsHeld; }
    // The byte array gets max(N, MinCapacity) bytes.
    void SetCapacity(std::int32_t n);
    // Size := N, doubling the capacity to 2N first when it is too small.
    void SetSize(std::int32_t n);

    TBitStreamMode Mode() const { return FMode; }
    std::int32_t Size() const { return FSize; }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(FBytes.size()); }
    // While reading: the bits of the data not yet read (0 once reading has run past the end).
    std::int64_t BitsLeft() const;

private:
    void StoreAccumulator();
    void LoadAccumulator();

    std::uint16_t FBitsHeld = 0;
    std::uint32_t FAccumulator = 0;
    std::vector<std::uint8_t> FBytes; // its length is the capacity
    std::int32_t FPosition = 0;       // the next byte to store or to load
    TBitStreamMode FMode = bsWriting;
    std::int32_t FSize = 0;
};

} // namespace BaseRuntime
