/*
 * Checks how ItcIFF packs arrays, strings and streams into compressed blocks and which chunk id it
 * picks for given values. Each test writes through a setter, compares the id and often the exact
 * bytes, then reads the values back, sometimes through a reader of another element type. Decode
 * looks inside a chunk through a copy built from its bytes, so the object under test keeps its
 * cursor and stays writable. Cursor handling differs: the byte, boolean, block and stream readers
 * go on from the cursor and need Rewind after a write, while the other array readers work straight
 * after one.
 */
#include "foundation/util/compression/tcBR1.h"
#include "foundation/util/compression/tcCompression.h"
#include "foundation/util/iff/tcIFF.h"

#include "foundation/util/iff/tests/IFFTestSupport.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace TcIFFArraysTests {

using namespace BaseRuntime;
using namespace IFFTest;

namespace {

// The chunk's fields after its header: for the delta chunks offset and exponent, then the block's scheme
// and the expanded element bytes.
struct TDecoded {
    // Keeps 0 for chunks that carry no offset, which is what the LARZ cases compare against.
    std::int32_t Offset = 0;
    std::int16_t Exponent = 0;
    std::uint8_t Scheme = 0;
    std::string Elements;
};

// Works on a fresh copy, whose cursor stands at the first data byte, so the caller's chunk can
// still be read or written afterwards.
TDecoded Decode(const IFF& iff) {
    IFF copy = FromBytes(Bytes(iff));
    TDecoded d;
    const std::string h = copy->GetHeader();
    if (h == "BAR1" || h == "WAR1" || h == "LAR1") {
        d.Offset = copy->GetNextLong();
        // The exponent is stored as an unsigned word; the cast restores its sign, so 0xFFFD
        // becomes -3.
        d.Exponent = static_cast<std::int16_t>(copy->GetNextWord());
    }
    // Boolean chunks put their element count in front of the block; it has to be skipped or its
    // first byte would be taken for the scheme.
    if (h == "ZARZ") copy->GetNextLong();
    d.Scheme = copy->GetNextByte();
    // The string reader expects the scheme byte itself. In a BAR1 chunk the scheme is at 6 (four
    // bytes of offset, two of exponent), so the cursor goes from 7 back to 6.
    copy->Seek(-1, smRelative);
    d.Elements = copy->GetNextZIP0String();
    return d;
}

// Takes 64-bit values so that negative numbers can be listed directly; the cast keeps their low 32
// bits, which turns -5 into 4294967291.
TtcLongWordArray Longs(std::initializer_list<std::int64_t> values) {
    TtcLongWordArray a;
    for (const std::int64_t v : values) {
        a.SetLength(a.Length() + 1);
        a[a.High()] = static_cast<std::uint32_t>(v);
    }
    return a;
}

} // namespace

// ---- Compressed blocks

TEST(tcIFFZIP0, EmptyBlocksAreThreeZeroBytes) {
    // A nil block and an empty one are written alike: scheme 0 and a two-byte length of 0. The
    // second write follows the first directly, with no padding between blocks.
    IFF c = CotcIFF::CreateInstance("ZIPS");
    c->WriteZIP0Raw(nullptr, nullptr);
    c->WriteZIP0Raw(CotcMemoryBlock::CreateInstance().get(), nullptr);
    EXPECT_EQ(Hex(Bytes(c).substr(8)), "00 00 00 00 00 00");
    c->Rewind();
    EXPECT_EQ(c->GetNextZIP0Raw()->GetSize(), 0);
    EXPECT_EQ(c->GetNextZIP0String(), "");
}

// Without a compressor the default is used. Ten 'A' shrink to four bytes under scheme 2, while
// "abc" would not get shorter and is stored as it is under scheme 0. The two blocks take 7 and 6
// bytes, so the last 00 is the pad after 13 data bytes.
TEST(tcIFFZIP0, PackedOnlyWhenShorter) {
    IFF c = CotcIFF::CreateInstance("ZIPS");
    c->WriteZIP0String(std::string(10, 'A'), nullptr);
    c->WriteZIP0String("abc", nullptr);
    EXPECT_EQ(Hex(Bytes(c).substr(8)), "02 00 04 01 41 EE F6 00 00 03 61 62 63 00");
    c->Rewind();
    EXPECT_EQ(c->GetNextZIP0String(), std::string(10, 'A'));
    EXPECT_EQ(c->GetNextZIP0String(), "abc");
}

TEST(tcIFFZIP0, EverySchemeRoundTrips) {
    std::string data;
    // The fixed seed gives the same text on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (int i = 0; i < 5000; ++i) data += "cycle " + std::to_string(i % 45) + " value " + std::to_string(rng() % 7) + "\n";
    const std::pair<TtcCompressionScheme, Rtl::Intf<ItcCompression>> schemes[] = {
        {csByteRun1, CotcCompressionBR1::CreateInstance()},
        {csLZSS, CotcCompressionLZSS::CreateInstance()},
        {csBWT, CotcCompressionBWT::CreateInstance()},
        {csZLib, CotcCompressionZLib::CreateInstance()},
    };
    for (const auto& [scheme, compressor] : schemes) {
        SCOPED_TRACE(tcCompression::CompressionSchemeToStr(scheme));
        IFF c = CotcIFF::CreateInstance("ZIPS");
        // ByteRun1 only helps with runs: give it some.
        const std::string input = scheme == csByteRun1 ? std::string(3000, 'x') + data.substr(0, 100) : data;
        c->WriteZIP0String(input, compressor.get());
        // Byte 8 is the first after the header and holds the scheme. Had the compressor not
        // shortened the input, it would be 0 and the round trip below would prove nothing about
        // the codec.
        EXPECT_EQ(static_cast<std::uint8_t>(Bytes(c)[8]), scheme);
        EXPECT_LT(c->GetChunkSize(), static_cast<std::int32_t>(input.size()));
        c->Rewind();
        EXPECT_EQ(c->GetNextZIP0String(), input);
    }
}

// The chunks themselves are well formed, so FromBytes succeeds and the error comes from unpacking.
// The exception type depends on the codec: callers have to expect EConvertError from the
// block-sorting one and ECompression from the other two.
TEST(tcIFFZIP0, CorruptPayloadsRaiseTheirCodecsErrors) {
    // ByteRun1 payload 80; block-sorting payload with reserved flag bits; zlib payload that is not zlib.
    EXPECT_THROW(FromBytes(Unhex("42 41 52 5A 00 00 00 04 01 00 01 80"))->GetNextZIP0Raw(), ECompression);
    // Scheme 3, length 2, payload 03 00; the last 00 is the pad after five data bytes.
    EXPECT_THROW(FromBytes(Unhex("42 41 52 5A 00 00 00 05 03 00 02 03 00 00"))->GetNextZIP0Raw(), Rtl::EConvertError);
    EXPECT_THROW(FromBytes(Unhex("42 41 52 5A 00 00 00 06 04 00 03 01 02 03"))->GetNextZIP0Raw(), ECompression);
    // An LZSS payload decodes to whatever it says.
    EXPECT_EQ(FromBytes(Unhex("42 41 52 5A 00 00 00 05 02 00 02 01 41 00"))->GetNextZIP0String(), "A");
}

// ---- Integer arrays

TEST(tcIFFArrays, LongArraysTakeTheSmallestDeltas) {
    // The smallest value becomes the offset and the elements hold the distances from it: up to 255
    // in bytes (BAR1), up to 65535 in words (WAR1), beyond that the plain values (LARZ). The range
    // is taken over signed values, so -5 and -4 are one apart.
    struct Case {
        TtcLongWordArray values;
        const char* id;
        std::int32_t offset;
        const char* elements;
    };
    // Elements are stored low byte first, unlike the chunk's own integers: 256 is 00 01 and 65536
    // is 00 00 01 00. An empty array falls to LARZ with no element bytes.
    const Case cases[] = {
        {Longs({1000, 1255}), "BAR1", 1000, "00 FF"},
        {Longs({0, 256}), "WAR1", 0, "00 00 00 01"},
        // The widest range that words hold, and one more.
        {Longs({0, 65535}), "WAR1", 0, "00 00 FF FF"},
        {Longs({-32768, 32767}), "WAR1", -32768, "00 00 FF FF"},
        {Longs({0, 65536}), "LARZ", 0, "00 00 00 00 00 00 01 00"},
        {Longs({-5, -4}), "BAR1", -5, "00 01"},
        {Longs({-2000000000, 2000000000}), "LARZ", 0, "00 6C CA 88 00 94 35 77"},
        {Longs({}), "LARZ", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        IFF iff = CotcIFF::CreateInstance();
        iff->SetAsLongArray(c.values);
        EXPECT_EQ(iff->GetHeader(), c.id);
        const TDecoded d = Decode(iff);
        EXPECT_EQ(d.Offset, c.offset);
        EXPECT_EQ(d.Exponent, 0);
        EXPECT_EQ(Hex(d.Elements), c.elements);
        // No Rewind is needed here although the write left the cursor at the end.
        const TtcLongWordArray back = iff->GetAsLongArray();
        ASSERT_EQ(back.Length(), c.values.Length());
        for (std::int32_t i = 0; i < back.Length(); ++i) EXPECT_EQ(back[i], c.values[i]);
    }
}

TEST(tcIFFArrays, WordArrays) {
    IFF iff = CotcIFF::CreateInstance();
    // 555 - 300 is 255, the largest distance a byte holds, so the words shrink to BAR1. With 0 and
    // 65535 the distances need words anyway, and the plain WARZ form without an offset is used.
    iff->SetAsWordArray(TtcWordArray{300, 555, 301});
    EXPECT_EQ(iff->GetHeader(), "BAR1");
    EXPECT_EQ(Decode(iff).Offset, 300);
    EXPECT_EQ(iff->GetAsWordArray()[1], 555);
    iff->SetAsWordArray(TtcWordArray{0, 65535});
    EXPECT_EQ(iff->GetHeader(), "WARZ");
    EXPECT_EQ(Hex(Decode(iff).Elements), "00 00 FF FF");
    EXPECT_EQ(iff->GetAsWordArray()[1], 65535);
    // A wider reader takes the words as unsigned, so 65535 does not turn into -1.
    EXPECT_EQ(iff->GetAsQuadArray()[1], 65535);
    iff->SetAsWordArray(TtcWordArray{});
    EXPECT_EQ(iff->GetHeader(), "BAR1");
    // An empty word array becomes BAR1 with the largest word as its offset, where empty long and
    // quad arrays take their plain forms. With no elements to add it to, the offset has no effect
    // on the result.
    EXPECT_EQ(Decode(iff).Offset, 65535);
    EXPECT_EQ(Decode(iff).Elements, "");
    EXPECT_EQ(iff->GetAsWordArray().Length(), 0);
}

TEST(tcIFFArrays, QuadArrays) {
    struct Case {
        TtcQuadArray values;
        const char* id;
    };
    const std::int64_t big = std::int64_t(1) << 40;
    // A delta chunk needs both an offset that fits a signed 32-bit long and a range of at most
    // 2147483647. From INT64_MIN to INT64_MAX the difference wraps to -1 in signed 64-bit
    // arithmetic, which must not pass for a small range.
    const Case cases[] = {
        {TtcQuadArray{-7, 100}, "BAR1"},
        {TtcQuadArray{5, 70000}, "LAR1"},
        {TtcQuadArray{5, 60000}, "WAR1"},
        {TtcQuadArray{5, 65540}, "WAR1"}, // a range of 65,535
        {TtcQuadArray{5, 65541}, "LAR1"},
        {TtcQuadArray{0, 2147483647}, "LAR1"},
        {TtcQuadArray{-1, 2147483647}, "QARZ"}, // a range of 2^31
        {TtcQuadArray{big, big + 1}, "QARZ"},   // the offset does not fit 32 bits
        {TtcQuadArray{INT64_MIN, INT64_MAX}, "QARZ"},
        {TtcQuadArray{}, "QARZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        IFF iff = CotcIFF::CreateInstance();
        iff->SetAsQuadArray(c.values);
        EXPECT_EQ(iff->GetHeader(), c.id);
        const TtcQuadArray back = iff->GetAsQuadArray();
        ASSERT_EQ(back.Length(), c.values.Length());
        for (std::int32_t i = 0; i < back.Length(); ++i) EXPECT_EQ(back[i], c.values[i]);
    }
}

TEST(tcIFFArrays, IntegerArraysGoThroughQuads) {
    IFF iff = CotcIFF::CreateInstance();
    // The range from -3 to 250 is 253, so bytes are enough; the elements are 0, 3 and 253.
    iff->SetAsIntegerArray(TtcIntegerArray{-3, 0, 250});
    EXPECT_EQ(iff->GetHeader(), "BAR1");
    EXPECT_EQ(Decode(iff).Offset, -3);
    const TtcIntegerArray back = iff->GetAsIntegerArray();
    EXPECT_EQ(back[0], -3);
    EXPECT_EQ(back[2], 250);
    // Quads beyond 32 bits are cut to their low half.
    iff->SetAsQuadArray(TtcQuadArray{(std::int64_t(1) << 32) + 9});
    // The value is 0x100000009, and its lower eight hex digits give 9.
    EXPECT_EQ(iff->GetAsIntegerArray()[0], 9);
}

TEST(tcIFFArrays, ByteAndBooleanArrays) {
    IFF iff = CotcIFF::CreateInstance();
    iff->SetAsByteArray(TtcByteArray{1, 2, 3});
    // Scheme 0, length 3 and the three bytes make six data bytes, an even number, so no pad
    // follows.
    EXPECT_EQ(Hex(Bytes(iff)), "42 41 52 5A 00 00 00 06 00 00 03 01 02 03");
    // Writers leave the cursor at the end, and this reader does not rewind: the second read finds the end.
    EXPECT_THROW(iff->GetAsByteArray(), EiffRangeError);
    // A chunk built from bytes starts with its cursor at the beginning, so one read succeeds and
    // the next one finds the end.
    iff = FromBytes(Bytes(iff));
    EXPECT_EQ(iff->GetAsByteArray().Length(), 3);
    EXPECT_THROW(iff->GetAsByteArray(), EiffRangeError);
    iff->Rewind();
    // The long reader also accepts BARZ and widens each byte.
    EXPECT_EQ(iff->GetAsLongArray()[2], 3u);

    TtcBooleanArray bits;
    bits.SetLength(10);
    // Ten elements take two bytes: index 0 is the top bit of the first, giving 80, and index 9 is
    // the second bit from the top of the second, giving 40. The stored count is needed because two
    // bytes could as well hold sixteen elements.
    bits[0] = bits[9] = true;
    iff->SetAsBooleanArray(bits);
    // The count, then the packed bits 80 40 (the first element in the top bit), stored as they are.
    EXPECT_EQ(Hex(Bytes(iff)), "5A 41 52 5A 00 00 00 09 00 00 00 0A 00 00 02 80 40 00");
    EXPECT_EQ(Hex(Decode(iff).Elements), "80 40");
    iff->Rewind(); // this reader does not rewind either
    const TtcBooleanArray back = iff->GetAsBooleanArray();
    ASSERT_EQ(back.Length(), 10);
    EXPECT_TRUE(back[0]);
    EXPECT_FALSE(back[1]);
    EXPECT_TRUE(back[9]);
    iff->SetAsBooleanArray(TtcBooleanArray{});
    iff->Rewind();
    EXPECT_EQ(iff->GetAsBooleanArray().Length(), 0);
}

TEST(tcIFFArrays, ReadersAcceptOnlyTheirIds) {
    IFF war1 = CotcIFF::CreateInstance();
    // The word reader refuses WAR1 even though 0 and 256 would fit words: the id decides, not the
    // values.
    war1->SetAsLongArray(Longs({0, 256}));
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { war1->GetAsWordArray(); }),
              "TtcIFF.GetAsWordArray: Expected compressed array but found \"WAR1\"");
    IFF lar1 = CotcIFF::CreateInstance();
    // A range of 100000 gives LAR1, which the quad reader takes but the long reader does not.
    lar1->SetAsQuadArray(TtcQuadArray{0, 100000});
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { lar1->GetAsLongArray(); }),
              "TtcIFF.GetAsLongArray: Expected compressed array but found \"LAR1\"");
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { lar1->GetAsByteArray(); }),
              "TtcIFF.GetAsByteArray: Expected compressed array but found \"LAR1\"");
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { lar1->GetAsBooleanArray(); }),
              "TtcIFF.GetAsBooleanArray: Expected compressed array but found \"LAR1\"");
    // A chunk of the wrong kind and an object without a chunk raise different exceptions.
    EXPECT_THROW(CotcIFF::CreateInstance("FORMXXXX")->GetAsDoubleArray(), EiffConvertError);
    EXPECT_THROW(CotcIFF::CreateInstance()->GetAsQuadArray(), EiffInvalidPointer);
}

// ---- Floating-point arrays

TEST(tcIFFArrays, DoublesAsDecimalDeltas) {
    IFF iff = CotcIFF::CreateInstance();
    // The exponent is the power of ten of one unit: with -3 the values become 1234 and 1300, so
    // the offset is 1234 and the second delta is 66, or 42 in hex.
    iff->WriteAsDoubleArray(TtcDoubleArray{1.234, 1.3}, -3);
    EXPECT_EQ(iff->GetHeader(), "BAR1");
    TDecoded d = Decode(iff);
    EXPECT_EQ(d.Offset, 1234);
    EXPECT_EQ(d.Exponent, -3);
    EXPECT_EQ(Hex(d.Elements), "00 42");
    TtcDoubleArray back = iff->GetAsDoubleArray();
    EXPECT_EQ(back[0], 1.234);
    EXPECT_EQ(back[1], 1.3);
    const TtcExtendedArray ext = iff->GetAsExtendedArray();
    EXPECT_NEAR(static_cast<double>(ext[1].Value()), 1.3, 1e-15);

    // 1.5 becomes 1500, which is 266 above 1234 and too far for a byte; as a word, low byte first,
    // 266 is 0A 01.
    iff->WriteAsDoubleArray(TtcDoubleArray{1.234, 1.5}, -3);
    EXPECT_EQ(iff->GetHeader(), "WAR1");
    EXPECT_EQ(Hex(Decode(iff).Elements), "00 00 0A 01");

    // Integer readers take the deltas and skip the exponent.
    EXPECT_EQ(iff->GetAsLongArray()[1], 1500u);
}

TEST(tcIFFArrays, DoubleChunkChoices) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        TtcDoubleArray values;
        std::int32_t exponent;
        const char* id;
    };
    // A delta chunk is refused, and the doubles are stored whole as DARZ, when the exponent lies
    // beyond 300 either way, the array is empty, a value is NaN, or the scaled offset or range
    // does not fit a long. -1e9 to 1e9 spans 2e9 and still fits; -2e9 to 2e9 spans 4e9 and does
    // not.
    const Case cases[] = {
        {"exponent 200", TtcDoubleArray{1e200, 3e200}, 200, "BAR1"},
        {"exponent beyond 300", TtcDoubleArray{1.0}, 301, "DARZ"},
        {"exponent below -300", TtcDoubleArray{1.0}, -301, "DARZ"},
        {"empty", TtcDoubleArray{}, 0, "DARZ"},
        {"NaN", TtcDoubleArray{1.0, nan}, 0, "DARZ"},
        {"offset beyond 32 bits", TtcDoubleArray{5e9, 5e9 + 1}, 0, "DARZ"},
        {"range of a long", TtcDoubleArray{-1e9, 1e9}, 0, "LAR1"},
        {"range beyond a long", TtcDoubleArray{-2e9, 2e9}, 0, "DARZ"},
        {"halves round away from zero", TtcDoubleArray{-0.5, 0.5, 2.5}, 0, "BAR1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IFF iff = CotcIFF::CreateInstance();
        iff->WriteAsDoubleArray(c.values, c.exponent);
        EXPECT_EQ(iff->GetHeader(), c.id);
        const TtcDoubleArray back = iff->GetAsDoubleArray();
        ASSERT_EQ(back.Length(), c.values.Length());
        // Values are compared for DARZ alone, because deltas round to whole units: -0.5 with
        // exponent 0 reads back as -1.
        if (std::string(c.id) == "DARZ") {
            // NaN is unequal to itself, so a plain comparison would fail on a correct round trip.
            for (std::int32_t i = 0; i < back.Length(); ++i)
                EXPECT_TRUE(back[i] == c.values[i] || (std::isnan(back[i]) && std::isnan(c.values[i])));
        }
    }
    IFF iff = CotcIFF::CreateInstance();
    iff->WriteAsDoubleArray(TtcDoubleArray{1e200, 3e200}, 200);
    EXPECT_EQ(Decode(iff).Exponent, 200);
    EXPECT_EQ(iff->GetAsDoubleArray()[1], 3e200);
    iff->WriteAsDoubleArray(TtcDoubleArray{-0.5, 0.5, 2.5}, 0);
    // The halves become -1, 1 and 3, which gives the deltas 0, 2 and 4. Rounding to even would
    // have given 0, 0 and 2.
    EXPECT_EQ(Decode(iff).Offset, -1);
    EXPECT_EQ(Hex(Decode(iff).Elements), "00 02 04");
}

TEST(tcIFFArrays, ExtendedArrays) {
    TtcExtendedArray values;
    for (const long double v : {1.25L, -2.5L, 1e-3L}) tcUtil::Append(values, v);
    IFF iff = CotcIFF::CreateInstance();
    iff->WriteAsExtendedArray(values, -4);
    EXPECT_EQ(iff->GetHeader(), "WAR1");
    // In units of 1e-4 the values are 12500, -25000 and 10. The range of 37500 needs words.
    EXPECT_EQ(Decode(iff).Offset, -25000);
    const TtcExtendedArray back = iff->GetAsExtendedArray();
    EXPECT_EQ(back[0].Value(), 1.25L);
    EXPECT_EQ(back[1].Value(), -2.5L);
    // With exponent 400 the elements are stored whole, so 1e-3, which has no exact binary form,
    // comes back equal to the last bit.
    iff->WriteAsExtendedArray(values, 400);
    EXPECT_EQ(iff->GetHeader(), "EARZ");
    EXPECT_TRUE(iff->GetAsExtendedArray()[2] == values[2]);
    EXPECT_EQ(iff->GetAsDoubleArray()[0], 1.25);
}

TEST(tcIFFArrays, UncompressedExtendedChunksAreReadToTheEnd) {
    // EARR: the ten-byte elements themselves, never written, still read.
    IFF iff = CotcIFF::CreateInstance("EARR");
    // Two elements and one stray byte make 21 data bytes, and at ten bytes each two elements are
    // read. Neither reader needs a Rewind after these writes.
    iff->SetNextExtended(2.0L);
    iff->SetNextExtended(-0.5L);
    iff->SetNextByte(0xAA); // a remainder shorter than an element is ignored
    EXPECT_EQ(iff->GetAsDoubleArray()[1], -0.5);
    EXPECT_EQ(iff->GetAsDoubleArray().Length(), 2);
    EXPECT_EQ(iff->GetAsExtendedArray()[0].Value(), 2.0L);
}

TEST(tcIFFArrays, ConvertingReaders) {
    IFF q = CotcIFF::CreateInstance();
    q->SetAsQuadArray(TtcQuadArray{INT64_MIN, 3});
    // INT64_MIN is -2^63, a power of two, so the double holds it exactly.
    EXPECT_EQ(q->GetAsDoubleArray()[0], -9223372036854775808.0);
    IFF l = CotcIFF::CreateInstance();
    l->SetAsLongArray(Longs({-2000000000, 7}));
    // The long array keeps its bits as unsigned, but the double and quad readers take them as
    // signed. The word reader's 60000 below stays positive, although as a signed word it would be
    // -5536.
    EXPECT_EQ(l->GetAsDoubleArray()[0], -2e9);
    EXPECT_EQ(l->GetAsQuadArray()[0], -2000000000);
    IFF w = CotcIFF::CreateInstance();
    w->SetAsWordArray(TtcWordArray{0, 60000});
    EXPECT_EQ(w->GetAsDoubleArray()[1], 60000.0);
    EXPECT_EQ(w->GetAsLongArray()[1], 60000u);
    EXPECT_EQ(w->GetAsExtendedArray()[1].Value(), 60000.0L);
}

// ---- Streams

TEST(tcIFFArrays, StreamsTravelAsByteArrayChunks) {
    auto* in = Rtl::New<Rtl::TStringStream>(std::string(500, 'z') + "end");
    IFF iff = CotcIFF::CreateInstance();
    iff->LoadFromStream(in);
    EXPECT_EQ(iff->GetHeader(), "BARZ");
    // 503 bytes went in, so a chunk below 100 shows that loading from a stream compresses.
    EXPECT_LT(iff->GetChunkSize(), 100);
    auto* out = Rtl::New<Rtl::TStringStream>("old contents that go");
    // Loading leaves the cursor at the end; without this the stream would be saved empty.
    iff->Rewind();
    iff->SaveToStream(out);
    EXPECT_EQ(out->DataString(), std::string(500, 'z') + "end");
    iff->SaveToStream(out); // at the end: no block, an empty stream
    EXPECT_EQ(out->DataString(), "");
    // A nil stream is accepted and raises nothing.
    iff->SaveToStream(nullptr);
    IFF other = CotcIFF::CreateInstance("WARZ");
    // Saving goes through the byte array reader's id check, so the message names that method.
    EXPECT_EQ(MessageOf<EiffConvertError>([&] { other->SaveToStream(out); }),
              "TtcIFF.GetAsByteArray: Expected compressed array but found \"WARZ\"");
    iff->LoadFromStream(nullptr);
    // Loading from a nil stream replaces the content with an empty block: three data bytes and a
    // pad.
    EXPECT_EQ(Hex(Bytes(iff)), "42 41 52 5A 00 00 00 03 00 00 00 00");
    in->Free();
    out->Free();
}

TEST(tcCompression, CompressorsKeepOnlyShorterResults) {
    const Rtl::Intf<ItcCompression> all[] = {CotcCompression::CreateInstance(), CotcCompressionBR1::CreateInstance(),
                                             CotcCompressionLZSS::CreateInstance(), CotcCompressionBWT::CreateInstance(),
                                             CotcCompressionZLib::CreateInstance()};
    // In the order of the compressors above; the general one picks LZSS for this input.
    const TtcCompressionScheme expected[] = {csLZSS, csByteRun1, csLZSS, csBWT, csZLib};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        Block target;
        // With no input the target still receives a block, an empty one, so callers can use it
        // without a nil check.
        EXPECT_EQ(all[i]->Compress(nullptr, target), csNone);
        EXPECT_TRUE(target && target->GetIsEmpty());
        Block small = CotcMemoryBlock::CreateInstance("ab");
        // Two bytes cannot get shorter, so the result is csNone and the target holds the input
        // unchanged. Callers must go by the returned scheme to know whether to decompress.
        EXPECT_EQ(all[i]->Compress(small.get(), target), csNone);
        EXPECT_EQ(target->GetAsString(), "ab");
        EXPECT_NE(target.get(), small.get()); // a writable copy
        EXPECT_FALSE(target->GetIsReadOnly());
        Block runs = CotcMemoryBlock::CreateInstance(std::string(4000, 'r'));
        EXPECT_EQ(all[i]->Compress(runs.get(), target), expected[i]);
        EXPECT_LT(target->GetSize(), 4000);
        EXPECT_EQ(all[i]->Decompress(target.get())->GetAsString(), std::string(4000, 'r'));
        EXPECT_TRUE(all[i]->Decompress(nullptr)->GetIsEmpty());
    }
    EXPECT_EQ(tcCompression::CompressionSchemeToStr(csZLib), "csZLib");
    EXPECT_EQ(tcCompression::CompressionSchemeToStr(static_cast<TtcCompressionScheme>(9)),
              "[invalid TtcCompressionScheme enumerated value; ord=9]");
    // There is no compressor for csNone; the lookup returns nil instead of raising.
    EXPECT_FALSE(tcCompression::CompressorOf(csNone));
}

} // namespace TcIFFArraysTests
