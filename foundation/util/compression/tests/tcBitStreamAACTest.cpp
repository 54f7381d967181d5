/*
 * Pins down the exact bits that the bit stream and the adaptive arithmetic coder produce, and how
 * both treat bad input. A round trip writes through one stream, takes its bytes with GetData and
 * passes them to Reader, which gives a second stream in reading mode. The coder tests put a coder
 * on each side: encoding and decoding use separate objects, so that both models start from the
 * same state. Results are compared as hex strings, bit counts, decoded bytes or raised range
 * errors.
 */
#include "foundation/util/compression/tcAAC.h"
#include "foundation/util/compression/tcBitStream.h"

#include "foundation/util/compression/tests/CompressionTestData.h"
#include "platform/rtl/Owned.h"

#include <gtest/gtest.h>

#include <memory>

namespace TcBitStreamAACTests {

using namespace BaseRuntime;
using namespace CompressionTest;

namespace {

using Stream = Rtl::TOwned<TBitStream>;
using Coder = Rtl::TOwned<TAdaptiveArithmeticCoder>;
Stream NewStream() { return Stream(Rtl::New<TBitStream>()); }
Coder NewCoder() { return Coder(Rtl::New<TAdaptiveArithmeticCoder>()); }

// SetData turns a new stream from writing to reading only when the array holds something; with an
// empty one the stream returned here would still be in writing mode.
Stream Reader(const TtcByteArray& bytes) {
    Stream s = NewStream();
    s->SetData(bytes);
    return s;
}

} // namespace

TEST(tcBitStream, FieldsArePackedLowBitFirst) {
    Stream s = NewStream();
    EXPECT_EQ(s->Mode(), bsWriting);
    s->WriteBits(1, 3);
    s->WriteBits(0, 2);
    // The 1 fills bits 0 to 2, the 0 bits 3 and 4, and the 7 bits 5 to 7: 1 + 7 * 32 = 225, which
    // is E1.
    s->WriteBits(7, 3);
    EXPECT_EQ(s->GetNumBits(), 8);
    EXPECT_EQ(ToHex(s->GetData()), "E1");
}

TEST(tcBitStream, LELongForms) {
    Stream zero = NewStream();
    // The form is five bits that hold the number of value bits less one, then the value bits. Zero
    // still takes one value bit, hence 5 + 1 = 6.
    zero->SetNextLELong(0);
    EXPECT_EQ(zero->GetNumBits(), 6);
    EXPECT_EQ(ToHex(zero->GetData()), "00");

    Stream five = NewStream();
    five->SetNextLELong(5);
    EXPECT_EQ(five->GetNumBits(), 8);
    EXPECT_EQ(ToHex(five->GetData()), "A2"); // 2 in five bits, then 101

    // The values sit on both sides of a change in width: 3 and 4 go from two value bits to three,
    // 65535 and 65536 from 16 to 17. The last is the largest a signed result can hold.
    const std::uint32_t values[] = {0, 1, 2, 3, 4, 7, 8, 1000, 65535, 65536, 0x7FFFFFFF};
    Stream w = NewStream();
    for (const std::uint32_t v : values) w->SetNextLELong(v);
    Stream r = Reader(w->GetData());
    for (const std::uint32_t v : values) EXPECT_EQ(r->GetNextLELong(), static_cast<std::int32_t>(v));
}

TEST(tcBitStream, LELongOfTwoTo31IsARangeError) {
    Stream w = NewStream();
    // Writing takes the whole unsigned range, here with 32 value bits. The limit shows up only on
    // reading, where the result is a signed 32-bit number.
    w->SetNextLELong(0x80000000u);
    Stream r = Reader(w->GetData());
    EXPECT_THROW(r->GetNextLELong(), Rtl::ERangeError);
}

TEST(tcBitStream, BitCountsOutsideTheRangeRaise) {
    Stream s = NewStream();
    try {
        s->WriteBits(0, 33);
        ADD_FAILURE();
    } catch (const Rtl::ERangeError& e) {
        EXPECT_EQ(e.Message(), "TBitStream.WriteBits: Cannot write 33 bits, only [1..32]");
    }
    s->WriteBits(0xFF, 8);
    Stream r = Reader(s->GetData());
    try {
        r->ReadBits(-1);
        ADD_FAILURE();
    } catch (const Rtl::ERangeError& e) {
        EXPECT_EQ(e.Message(), "TBitStream.ReadBits: Cannot read -1 bits, only [1..32]");
    }
    // A count of zero is accepted and consumes nothing, and the failed read before it has not
    // moved the position either: all eight bits are still there for the next line.
    EXPECT_EQ(r->ReadBits(0), 0u);
    EXPECT_EQ(r->ReadBits(8), 0xFFu);
}

TEST(tcBitStream, FieldsCrossTheFourByteBoundaryWhole) {
    Stream w = NewStream();
    // The fields start at bits 0, 5, 37, 39 and 71. Both 32-bit fields therefore straddle a
    // multiple of 32: bits 5 to 36 and bits 39 to 70.
    w->WriteBits(0x15, 5);
    w->WriteBits(0xDEADBEEF, 32);
    w->WriteBits(0x3, 2);
    w->WriteBits(0xFFFFFFFF, 32);
    w->WriteBits(0x12345678, 31);
    Stream r = Reader(w->GetData());
    EXPECT_EQ(r->ReadBits(5), 0x15u);
    EXPECT_EQ(r->ReadBits(32), 0xDEADBEEFu);
    EXPECT_EQ(r->ReadBits(2), 0x3u);
    EXPECT_EQ(r->ReadBits(32), 0xFFFFFFFFu);
    EXPECT_EQ(r->ReadBits(31), 0x12345678u);
}

TEST(tcBitStream, ReadingPastTheEndGivesZeros) {
    Stream r = Reader(TtcByteArray{0xFF});
    EXPECT_EQ(r->BitsLeft(), 8);
    // The eight real bits form the low part and the four missing ones count as zeros. BitsLeft
    // then stops at 0 and does not go to -4.
    EXPECT_EQ(r->ReadBits(12), 0xFFu);
    EXPECT_EQ(r->BitsLeft(), 0);
    EXPECT_EQ(r->ReadBits(32), 0u);
    EXPECT_EQ(r->ReadBits(32), 0u);
}

TEST(tcBitStream, ModesGuardTheirOperations) {
    Stream w = NewStream();
    EXPECT_EQ(w->ReadBits(8), 0u); // writing: nothing to read
    Stream r = Reader(TtcByteArray{0x0F});
    r->WriteBits(0xFF, 8); // reading: nothing written
    EXPECT_EQ(r->ReadBits(8), 0x0Fu);
    // An empty array is ignored.
    Stream e = NewStream();
    e->SetData(TtcByteArray{});
    EXPECT_EQ(e->Mode(), bsWriting);
}

TEST(tcBitStream, CapacityHasAFloorAndSizeDoublesIt) {
    Stream s = NewStream();
    s->SetCapacity(10);
    EXPECT_EQ(s->Capacity(), TBitStream::MinCapacity);
    // The new capacity is twice the size asked for, not twice the old capacity. Reset goes below
    // the floor, down to 0.
    s->SetSize(TBitStream::MinCapacity + 1);
    EXPECT_EQ(s->Capacity(), 2 * (TBitStream::MinCapacity + 1));
    s->Reset();
    EXPECT_EQ(s->Capacity(), 0);
    EXPECT_EQ(s->GetNumBits(), 0);
}

TEST(tcAAC, EmptyInputCodesOnlyTheEndSymbol) {
    Coder coder = NewCoder();
    Stream w = NewStream();
    coder->Encode({}, w.get());
    const TtcByteArray code = w->GetData();
    // Eight zero bits narrow the end symbol's interval, then the final 0 and its pending 1.
    EXPECT_EQ(ToHex(code), "00 02");
    Stream r = Reader(code);
    EXPECT_EQ(NewCoder()->Decode(r.get()).Length(), 0);
}

TEST(tcAAC, RoundTrips) {
    Bytes skewed;
    std::mt19937 rng(21);
    // The fixed seed makes the input repeatable. Zeros come to about 91 %, since an eighth of the
    // other tenth is zero too.
    for (int i = 0; i < 100000; ++i) skewed.push_back(static_cast<std::uint8_t>(rng() % 100 < 90 ? 0 : rng() % 8));
    const Bytes inputs[] = {Hex("00"), Hex("FF FF FF"), Words(20000, 22), Noise(5000, 23), skewed};
    for (const Bytes& input : inputs) {
        Coder enc = NewCoder();
        Stream w = NewStream();
        enc->Encode(input, w.get());
        Stream r = Reader(w->GetData());
        EXPECT_EQ(ToBytes(NewCoder()->Decode(r.get())), input);
    }
    // 90 % zeros carry less than one bit a symbol.
    Coder enc = NewCoder();
    Stream w = NewStream();
    enc->Encode(skewed, w.get());
    EXPECT_LT(w->GetData().Length(), 100000 / 8);
}

TEST(tcAAC, SmallAlphabets) {
    Bytes ranks;
    // Squares modulo 5 are 0, 1 or 4, so 2 and 3 belong to the alphabet but never occur.
    for (int i = 0; i < 5000; ++i) ranks.push_back(static_cast<std::uint8_t>((i * i) % 5));
    Coder enc = NewCoder();
    enc->SetNumCharacters(5);
    EXPECT_EQ(enc->EOFSymbol(), 6);
    Stream w = NewStream();
    enc->Encode(ranks, w.get());
    Coder dec = NewCoder();
    // The decoder needs the encoder's alphabet size, or its model would differ from the first
    // symbol on.
    dec->SetNumCharacters(5);
    Stream r = Reader(w->GetData());
    EXPECT_EQ(ToBytes(dec->Decode(r.get())), ranks);
    // A byte outside the alphabet cannot be coded.
    Stream w2 = NewStream();
    EXPECT_THROW(enc->Encode(Hex("05"), w2.get()), Rtl::ERangeError);
    EXPECT_THROW(enc->SetNumCharacters(257), Rtl::ERangeError);
}

TEST(tcAAC, TheModelHalvesAtTheLimit) {
    Coder c = NewCoder();
    c->SetNumCharacters(2); // three symbols, each counted once
    EXPECT_EQ(c->TotalFrequency(), 3);
    // The total starts at 3 and each update adds one, so this loop lands on the limit without a
    // halving.
    for (int i = 0; i < TAdaptiveArithmeticCoder::MaxFrequency - 3; ++i) c->UpdateModel(1);
    EXPECT_EQ(c->TotalFrequency(), TAdaptiveArithmeticCoder::MaxFrequency);
    c->UpdateModel(1);
    // 16381, 1, 1 halve to 8191, 1, 1; then the update.
    EXPECT_EQ(c->TotalFrequency(), 8194);
}

TEST(tcAAC, DamagedCodeEndsOrRaisesButNeverRunsAway) {
    int decoded = 0, raised = 0;
    for (unsigned seed = 0; seed < 200; ++seed) {
        Stream r = Reader(TtcByteArray::FromSpan(Noise(1 + seed % 40, seed)));
        try {
            const TtcByteArray out = NewCoder()->Decode(r.get());
            // Reads past the end give zeros, so running out of bytes is no natural stop; the bound
            // catches a decoder that goes on and on.
            EXPECT_LT(out.Length(), 1000000);
            ++decoded;
        } catch (const Rtl::ERangeError&) {
            ++raised;
        }
    }
    EXPECT_EQ(decoded + raised, 200);
}

} // namespace TcBitStreamAACTests
