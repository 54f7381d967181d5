#pragma once
// The adaptive order-0 arithmetic coder of Witten, Neal and Cleary with 16-bit code values: bytes of an
// alphabet of C characters (symbols 1..C, the end symbol C + 1) coded into a bit stream.

#include "foundation/util/arrays/tcUtil.h"

#include "platform/rtl/Object.h"

#include <cstdint>
#include <span>
#include <vector>

namespace BaseRuntime {

class TBitStream;

class TAdaptiveArithmeticCoder : public Rtl::TObject {
    TN_CLASS(TAdaptiveArithmeticCoder, Rtl::TObject)
public:
    static constexpr std::int32_t CodeValueTop = 0xFFFF;
    static constexpr std::int32_t FirstQuarter = 0x4000;
    static constexpr std::int32_t Half = 0x8000;
    static constexpr std::int32_t ThirdQuarter = 0xC000;
    static constexpr std::int32_t MaxFrequency = 16383;

    // 256 characters.
    TAdaptiveArithmeticCoder();

    // N characters (0..256; anything else raises Rtl::ERangeError), N + 1 symbols, then Reset.
    void SetNumCharacters(std::int32_t n);
    std::int32_t NumCharacters() const { return FNumCharacters; }
    // The initial model and coder state.
    void Reset();
    std::int32_t EOFSymbol() const { return FNumCharacters + 1; }
    // The model's total count (the cumulative frequency of index 0).
    std::int32_t TotalFrequency() const { return FCumFreq[0]; }

    // Codes every byte, then the end symbol and the final bits. A byte outside the alphabet raises
    // Rtl::ERangeError. The coder is not reset: a second call continues from the state the first one left.
    void Encode(std::span<const std::uint8_t> data, TBitStream* stream);
    // Decodes up to the end symbol. A code that would need more bits than the stream holds is corrupt and
    // raises Rtl::ERangeError (a sound code never reads more than 16 bits past its last one).
    TtcByteArray Decode(TBitStream* stream);

    void EncodeSymbol(std::int32_t symbol, TBitStream* stream);
    std::int32_t DecodeSymbol(std::int32_t& value, TBitStream* stream);
    void UpdateModel(std::int32_t symbol);
    // Writes Bit, then the pending opposite bits.
    void DumpAllBits(bool bit, TBitStream* stream);

private:
    std::uint32_t NextBit(TBitStream* stream);

    std::int64_t FBitsToFollow = 0;
    std::vector<std::int32_t> FCharToIndex;
    std::vector<std::int32_t> FCumFreq;
    std::vector<std::int32_t> FFreq;
    std::int32_t FHigh = CodeValueTop;
    std::vector<std::int32_t> FIndexToChar;
    std::int32_t FLow = 0;
    std::int32_t FNumCharacters = 0;
    std::int32_t FNumSymbols = 0;
    std::int64_t FBitsRead = 0; // bits the decoder took from the stream
};

} // namespace BaseRuntime
