/*
 * Narrows the interval FLow..FHigh for each symbol in proportion to its count, and writes leading
 * bits as soon as both ends agree on them. Encode and Decode run the same cycle, coding a symbol
 * first and then adapting the counts with it, so both sides stay in step only if they start from
 * the same alphabet size and state. Neither passes the end symbol to UpdateModel, so it keeps the
 * last index and a count of 1.
 */
#include "foundation/util/compression/tcAAC.h"

#include "foundation/util/compression/tcBR1.h"
#include "foundation/util/compression/tcBitStream.h"

#include <string>

namespace BaseRuntime {

TAdaptiveArithmeticCoder::TAdaptiveArithmeticCoder() { SetNumCharacters(256); }

void TAdaptiveArithmeticCoder::SetNumCharacters(std::int32_t n) {
    if (n < 0 || n > 256)
        throw Rtl::ERangeError("TAdaptiveArithmeticCoder.SetNumCharacters: " + std::to_string(n) +
                               " characters, only [0..256]");
    FNumCharacters = n;
    FNumSymbols = n + 1;
    Reset();
}

void TAdaptiveArithmeticCoder::Reset() {
    const std::size_t c = static_cast<std::size_t>(FNumCharacters);
    const std::size_t s = static_cast<std::size_t>(FNumSymbols);
    FCharToIndex.assign(c + 1, 0);
    FIndexToChar.assign(s + 1, 0);
    // FFreq[0] stays 0 while real symbols count at least 1; UpdateModel relies on this to stop its
    // search at index 1.
    FFreq.assign(s + 1, 0);
    FCumFreq.assign(s + 1, 0);
    for (std::size_t i = 0; i <= c; ++i) FCharToIndex[i] = static_cast<std::int32_t>(i + 1);
    for (std::size_t i = 1; i <= s; ++i) FIndexToChar[i] = static_cast<std::int32_t>(i - 1);
    for (std::size_t i = 1; i <= s; ++i) FFreq[i] = 1;
    // Each entry is the sum of the counts at higher indices: two characters make three symbols and
    // the table 3, 2, 1, 0.
    for (std::size_t i = 0; i <= s; ++i) FCumFreq[i] = static_cast<std::int32_t>(s - i);
    FLow = 0;
    FHigh = CodeValueTop;
    FBitsToFollow = 0;
}

void TAdaptiveArithmeticCoder::UpdateModel(std::int32_t symbol) {
    // After scaling, the interval spans at least 16386 values; a larger total could leave a symbol
    // an empty share. Halving rounds up so that no count drops to zero, while index 0 stays at 0.
    if (FCumFreq[0] == MaxFrequency) {
        std::int32_t cum = 0;
        for (std::int32_t i = FNumSymbols; i >= 0; --i) {
            FFreq[i] = (FFreq[i] + 1) / 2;
            FCumFreq[i] = cum;
            cum += FFreq[i];
        }
    }
    // Finds the first symbol with the same count, which can grow without breaking the falling
    // order, and swaps the two characters. With counts 3, 2, 2, 2 and symbol 4, i becomes 2 and
    // the counts end as 3, 3, 2, 2.
    std::int32_t i = symbol;
    while (FFreq[i] == FFreq[i - 1]) --i;
    if (i < symbol) {
        const std::int32_t chI = FIndexToChar[i];
        const std::int32_t chSymbol = FIndexToChar[symbol];
        FIndexToChar[i] = chSymbol;
        FIndexToChar[symbol] = chI;
        FCharToIndex[chI] = symbol;
        FCharToIndex[chSymbol] = i;
    }
    FFreq[i] += 1;
    while (i > 0) {
        --i;
        FCumFreq[i] += 1;
    }
}

void TAdaptiveArithmeticCoder::DumpAllBits(bool bit, TBitStream* stream) {
    stream->WriteBits(bit ? 1 : 0, 1);
    const std::uint32_t opposite = bit ? 0 : 0xFFFFFFFFu;
    while (FBitsToFollow > 0) {
        const int n = FBitsToFollow > 32 ? 32 : static_cast<int>(FBitsToFollow);
        stream->WriteBits(opposite, n);
        FBitsToFollow -= n;
    }
}

void TAdaptiveArithmeticCoder::EncodeSymbol(std::int32_t symbol, TBitStream* stream) {
    const std::int64_t range = std::int64_t(FHigh) - FLow + 1;
    // FHigh comes first because both formulas need the old FLow. In a fresh model of two
    // characters, symbol 1 gets 43690..65535; the loop writes a 1 and widens this to 21844..65535.
    FHigh = static_cast<std::int32_t>(FLow + range * FCumFreq[symbol - 1] / FCumFreq[0] - 1);
    FLow = static_cast<std::int32_t>(FLow + range * FCumFreq[symbol] / FCumFreq[0]);
    for (;;) {
        if (FHigh < Half) {
            DumpAllBits(false, stream);
        } else if (FLow >= Half) {
            DumpAllBits(true, stream);
            FLow -= Half;
            FHigh -= Half;
        } else if (FLow >= FirstQuarter && FHigh < ThirdQuarter) {
            // The interval straddles the middle, so the next bit is still open, but the one after
            // it will be its opposite. It is only counted until DumpAllBits can write it.
            ++FBitsToFollow;
            FLow -= FirstQuarter;
            FHigh -= FirstQuarter;
        } else {
            break;
        }
        FLow = 2 * FLow;
        FHigh = 2 * FHigh + 1;
    }
}

void TAdaptiveArithmeticCoder::Encode(std::span<const std::uint8_t> data, TBitStream* stream) {
    for (const std::uint8_t b : data) {
        if (b >= FNumCharacters)
            throw Rtl::ERangeError("TAdaptiveArithmeticCoder.Encode: Byte " + std::to_string(b) +
                                   " is outside the alphabet of " + std::to_string(FNumCharacters));
        const std::int32_t symbol = FCharToIndex[b];
        EncodeSymbol(symbol, stream);
        UpdateModel(symbol);
    }
    EncodeSymbol(EOFSymbol(), stream);
    // The last bit and its pending opposite pick a quarter wholly inside the interval: 01 if FLow
    // is below the first quarter, otherwise 10.
    ++FBitsToFollow;
    DumpAllBits(FLow >= FirstQuarter, stream);
}

std::uint32_t TAdaptiveArithmeticCoder::NextBit(TBitStream* stream) {
    ++FBitsRead;
    return stream->ReadBits(1);
}

std::int32_t TAdaptiveArithmeticCoder::DecodeSymbol(std::int32_t& value, TBitStream* stream) {
    const std::int64_t range = std::int64_t(FHigh) - FLow + 1;
    // Inverts the narrowing done by EncodeSymbol: the symbol sought is the first whose cumulative
    // count is not above this target.
    const std::int64_t target = ((std::int64_t(value) - FLow + 1) * FCumFreq[0] - 1) / range;
    std::int32_t symbol = 1;
    // A sound code keeps the value inside low..high; the end of the table also stops a damaged one.
    while (symbol < FNumSymbols && FCumFreq[symbol] > target) ++symbol;
    FHigh = static_cast<std::int32_t>(FLow + range * FCumFreq[symbol - 1] / FCumFreq[0] - 1);
    FLow = static_cast<std::int32_t>(FLow + range * FCumFreq[symbol] / FCumFreq[0]);
    for (;;) {
        if (FHigh < Half) {
            // nothing to subtract
        } else if (FLow >= Half) {
            value -= Half;
            FLow -= Half;
            FHigh -= Half;
        } else if (FLow >= FirstQuarter && FHigh < ThirdQuarter) {
            value -= FirstQuarter;
            FLow -= FirstQuarter;
            FHigh -= FirstQuarter;
        } else {
            break;
        }
        FLow = 2 * FLow;
        FHigh = 2 * FHigh + 1;
        value = 2 * value + static_cast<std::int32_t>(NextBit(stream));
    }
    return symbol;
}

TtcByteArray TAdaptiveArithmeticCoder::Decode(TBitStream* stream) {
    // Bits a sound code may take beyond the stream's data: the 16 the decoder reads ahead, with room to spare.
    constexpr std::int64_t Slack = 32;
    // Taken before the 16 bits of read-ahead, which count towards FBitsRead too.
    const std::int64_t bitLimit = stream->BitsLeft() + Slack;
    const std::size_t limit = ExpandedSizeLimit();
    FBitsRead = 0;
    std::vector<std::uint8_t> out;
    out.reserve(32768);
    std::int32_t value = 0;
    for (int i = 0; i < 16; ++i) value = 2 * value + static_cast<std::int32_t>(NextBit(stream));
    for (;;) {
        const std::int32_t symbol = DecodeSymbol(value, stream);
        if (symbol == EOFSymbol()) break;
        if (FBitsRead > bitLimit)
            throw Rtl::ERangeError("TAdaptiveArithmeticCoder.Decode: The code runs past the end of its data");
        if (out.size() >= limit) CheckExpandedSize(out.size() + 1, "TAdaptiveArithmeticCoder.Decode");
        // Looked up before UpdateModel, which may move the character to another index.
        out.push_back(static_cast<std::uint8_t>(FIndexToChar[symbol]));
        UpdateModel(symbol);
    }
    return TtcByteArray::FromSpan(std::span<const std::uint8_t>(out.data(), out.size()));
}

} // namespace BaseRuntime
