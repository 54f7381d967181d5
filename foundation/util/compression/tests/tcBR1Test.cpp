/*
 * Pins the ByteRun1 packet format through CompressBR1 and DecompressBR1: exact bytes for chosen
 * inputs, error texts for damaged ones and round trips over larger data. A header h from 0 to 127
 * is followed by h + 1 literal bytes, and one from -127 to -1 by a single byte to be repeated 1 -
 * h times; -128 is invalid.
 */
#include "foundation/util/compression/tcBR1.h"

#include "foundation/util/compression/tests/CompressionTestData.h"

#include <gtest/gtest.h>

namespace TcBR1Tests {

using namespace BaseRuntime;
using namespace BaseRuntime::tcBR1;
using namespace CompressionTest;

namespace {

// Neighbours differ by 7, or by 8 where i / 256 steps up, modulo 256, so the result holds no runs
// and packs as literals only.
Bytes Distinct(std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + i / 256); // neighbours differ
    return out;
}

} // namespace

TEST(tcBR1, GoldenForms) {
    struct Case {
        const char* name;
        Bytes input;
        std::string encoded;
    };
    const Bytes distinct129 = Distinct(129);
    // 129 literals exceed one packet: header 7F carries 128 of them and 00 the last.
    std::string expected129 = "7F";
    for (int i = 0; i < 128; ++i) expected129 += " " + ToHex(TtcByteArray{distinct129[i]});
    expected129 += " 00 " + ToHex(TtcByteArray{distinct129[128]});
    // A two-byte run joins the literal before it only while the literal then still fits one packet.
    auto literalRunLiteral = [](std::size_t literal) {
        Bytes input = Distinct(literal);
        for (const std::uint8_t b : {0x41, 0x41, 0x42, 0x43}) input.push_back(b);
        return input;
    };
    auto hexOf = [](const Bytes& bytes, std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += " " + ToHex(TtcByteArray{bytes[i]});
        return text;
    };
    // 126 literals plus the two-byte run make exactly 128, the most that 7F can carry. With 127
    // the sum would be 129, so the literal closes as 7E and the run goes out as FF 41.
    const Bytes joins = literalRunLiteral(126);
    const Bytes staysApart = literalRunLiteral(127);
    const Case cases[] = {
        {"a 126-byte literal takes the two-byte run after it", joins, "7F" + hexOf(joins, 128) + " 01 42 43"},
        {"a 127-byte literal leaves the two-byte run a run", staysApart,
         "7E" + hexOf(staysApart, 127) + " FF 41 01 42 43"},
        {"run then literal", Hex("41 41 41 42"), "FE 41 00 42"},
        {"a trailing byte joins the literal", Hex("41 42"), "01 41 42"},
        {"a two-byte run is swallowed", Hex("41 42 43 44 44 45 46"), "06 41 42 43 44 44 45 46"},
        {"two-byte runs on their own stay runs", Hex("41 41 42 42 43 43"), "FF 41 FF 42 FF 43"},
        {"literal, run, literal", Hex("41 42 43 44 44 44 44 45 46"), "02 41 42 43 FD 44 01 45 46"},
        {"ten equal bytes", Repeat(0x41, 10), "F7 41"},
        {"a single byte", Hex("99"), "00 99"},
        {"129 distinct bytes", distinct129, expected129},
        {"a run of 130 is split", Repeat(7, 130), "81 07 FF 07"},
        {"a run of 129 leaves one byte", Repeat(7, 129), "81 07 00 07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TtcByteArray packed = CompressBR1(c.input);
        EXPECT_EQ(ToHex(packed), c.encoded);
        EXPECT_EQ(ToBytes(DecompressBR1(packed)), c.input);
    }
}

TEST(tcBR1, EmptyInAndOut) {
    EXPECT_EQ(CompressBR1({}).Length(), 0);
    EXPECT_EQ(DecompressBR1({}).Length(), 0);
}

TEST(tcBR1, CorruptInputRaises) {
    struct Case {
        const char* input;
        const char* message;
    };
    // The second input has a sound packet first, so the header check must also work after output
    // has begun. The last three promise more bytes than follow: 7F asks for 128 and gets one.
    const Case cases[] = {
        {"80", "TtcByteRun1.Decompress: BR1 count is -128"},
        {"00 41 80 41", "TtcByteRun1.Decompress: BR1 count is -128"},
        {"02 41 42", "TtcByteRun1.Decompress: Ran out of data"},
        {"FE", "TtcByteRun1.Decompress: Ran out of data"},
        {"7F 00", "TtcByteRun1.Decompress: Ran out of data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        try {
            DecompressBR1(Hex(c.input));
            ADD_FAILURE() << "no exception";
        } catch (const ECompression& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(tcBR1, RoundTripsAndNeverWritesTheInvalidHeader) {
    // Mixed runs and literals of every length around the packet limit.
    Bytes mixed;
    std::mt19937 rng(11);
    for (int i = 0; i < 3000; ++i) {
        const int len = static_cast<int>(rng() % 300) + 1;
        if (rng() % 2) {
            mixed.insert(mixed.end(), static_cast<std::size_t>(len), static_cast<std::uint8_t>(rng()));
        } else {
            // With only three values, short runs turn up by chance inside the literal stretches.
            for (int k = 0; k < len; ++k) mixed.push_back(static_cast<std::uint8_t>(rng() % 3));
        }
    }
    const Bytes inputs[] = {mixed, Noise(10000, 12), Curves(10, 45, 6, 13), Distinct(1000), Repeat(0, 5000),
                            Hex("41 41 42 42 42 43 43 44 45 45")};
    for (const Bytes& input : inputs) {
        const TtcByteArray packed = CompressBR1(input);
        EXPECT_EQ(ToBytes(DecompressBR1(packed)), input);
        // Walk the packets: no -128 header, no packet beyond 128 bytes.
        std::int32_t i = 0;
        while (i < packed.Length()) {
            const auto h = static_cast<std::int8_t>(packed[i]);
            ASSERT_NE(h, -128);
            // A run packet takes 2 bytes, a literal packet its header plus h + 1 bytes. Ending
            // exactly at Length shows that the packets fill the output without a remainder.
            i += h < 0 ? 2 : h + 2;
        }
        EXPECT_EQ(i, packed.Length());
    }
}

TEST(tcBR1, NoiseGrowsByAtMostOneByteIn128) {
    // No neighbours are equal, so 12800 bytes fill 100 literal packets of 128, and each adds one
    // header byte.
    const Bytes noise = Distinct(12800);
    EXPECT_EQ(CompressBR1(noise).Length(), 12800 + 100);
}

} // namespace TcBR1Tests
