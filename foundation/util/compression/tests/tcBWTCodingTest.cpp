/*
 * Checks the block-sorting coder at two levels: BlockSort and InverseBlockSort against a naive
 * transform, and whole blocks from CompressBWT against fixed bytes, parsed headers and round
 * trips. A block is a flag byte, a header length, the header and the payload. Flag 80 marks a
 * ByteRun1 pass before the transform, 40 a coded payload with a header, and 20 a ByteRun1
 * post-pass. The header's CRC covers the original input, while its primary index and value set
 * describe the data after the pre-pass.
 */
#include "foundation/util/compression/tcBWTCoding.h"

#include "foundation/util/compression/tcBR1.h"
#include "foundation/util/compression/tcBitStream.h"

#include "foundation/util/compression/tests/CompressionTestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace TcBWTCodingTests {

using namespace BaseRuntime;
using namespace BaseRuntime::tcBWTCoding;
using namespace CompressionTest;

namespace {

// The transform by definition: every rotation written out and sorted.
Bytes NaiveLast(const Bytes& y, std::int32_t& primary) {
    const std::size_t m = y.size();
    std::vector<Bytes> rotations;
    for (std::size_t k = 0; k < m; ++k) {
        Bytes r(y.begin() + static_cast<std::ptrdiff_t>(k), y.end());
        r.insert(r.end(), y.begin(), y.begin() + static_cast<std::ptrdiff_t>(k));
        rotations.push_back(r);
    }
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps equal rotations in start order, which settles the row of rotation 1
    // when it has equals.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rotations[a] < rotations[b]; });
    Bytes last;
    for (std::size_t i = 0; i < m; ++i) {
        last.push_back(rotations[order[i]].back());
        // The primary index is the row of the rotation starting at byte 1, whose last byte is
        // y[0]; a single byte has only rotation 0. For "banana" that rotation is "ananab", in row
        // 2.
        if (order[i] == (m == 1 ? 0u : 1u)) primary = static_cast<std::int32_t>(i);
    }
    return last;
}

struct THeader {
    std::uint32_t CRC;
    std::int32_t Primary;
    Bytes Values;
};

// Valid for coded blocks only. The fields must be read in stream order from the packed[1] bytes
// that follow the two lead bytes.
THeader ReadHeader(const TtcByteArray& packed) {
    TBitStream* s = Rtl::New<TBitStream>();
    s->SetData(std::span<const std::uint8_t>(packed.Data() + 2, packed[1]));
    THeader h;
    h.CRC = s->ReadBits(32);
    h.Primary = s->GetNextLELong();
    for (int hi = 0; hi < 16; ++hi)
        if (s->GetNextBoolean()) {
            // The mask follows its group's flag at once, before the next flag. Bit j stands for 16
            // * hi + j, so 41 is bit 1 of group 4, and the values come out ascending.
            const std::uint32_t bits = s->ReadBits(16);
            for (int j = 0; j < 16; ++j)
                if (bits & (1u << j)) h.Values.push_back(static_cast<std::uint8_t>(16 * hi + j));
        }
    s->Free();
    return h;
}

// Only EConvertError is caught; another exception type escapes and fails the calling test.
void ExpectConvertError(const Bytes& packed, const std::string& message) {
    try {
        DecompressBWT(packed);
        ADD_FAILURE() << "no exception";
    } catch (const Rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

} // namespace

TEST(tcBWT, TransformMatchesItsDefinition) {
    const Bytes inputs[] = {Hex("42"), Hex("62 61 6E 61 6E 61"), Words(500, 31), Noise(300, 32), Curves(1, 45, 1, 33)};
    for (const Bytes& y : inputs) {
        std::int32_t expectedPrimary = -1, primary = -1;
        const Bytes expected = NaiveLast(y, expectedPrimary);
        EXPECT_EQ(ToBytes(BlockSort(y, primary)), expected);
        EXPECT_EQ(primary, expectedPrimary);
        // The inverse gets the naive column, so a fault in BlockSort cannot mask a matching one
        // here.
        EXPECT_EQ(ToBytes(InverseBlockSort(expected, primary)), y);
    }
    std::int32_t p = -1;
    EXPECT_EQ(ToHex(BlockSort(Hex("62 61 6E 61 6E 61"), p)), "6E 6E 62 61 61 61"); // "banana"
    EXPECT_EQ(p, 2);
}

TEST(tcBWT, EqualRotationsDecodeFromAnyOfThem) {
    const Bytes y = Hex("61 62 63 61 62 63 61 62 63 61 62 63");
    std::int32_t primary = -1;
    const TtcByteArray last = BlockSort(y, primary);
    // Rotation 1, 4, 7 and 10 are equal and sort next to each other.
    for (const std::int32_t p : {primary - 3, primary - 2, primary - 1, primary, primary + 1, primary + 2, primary + 3}) {
        // The four equal rotations fill rows 4 to 7, so three rows either way of primary reach all
        // of them. Rows of the other groups end in 62 or 63 and are skipped.
        if (p < 0 || p >= 12 || last[p] != 0x61) continue;
        EXPECT_EQ(ToBytes(InverseBlockSort(last, p)), y) << p;
    }
    EXPECT_THROW(InverseBlockSort(last, 12), Rtl::ERangeError);
    EXPECT_THROW(InverseBlockSort(last, -1), Rtl::ERangeError);
}

TEST(tcBWT, OneByteIsStored) {
    const TtcByteArray packed = CompressBWT(Hex("41"));
    EXPECT_EQ(ToHex(packed), "00 00 41");
    EXPECT_EQ(ToHex(DecompressBWT(packed)), "41");
}

TEST(tcBWT, PrePassedButNotCodedIsStoredWithFlags80) {
    // Six runs of three: ByteRun1 saves a third, the arithmetic code of twelve bytes over seven values does not.
    Bytes input;
    // The values are 0B, 30, 55, 7A, 9F and C4. Each run packs to FE and its value, so 18 bytes
    // become 12.
    for (int r = 0; r < 6; ++r) input.insert(input.end(), 3, static_cast<std::uint8_t>(r * 37 + 11));
    const TtcByteArray packed = CompressBWT(input);
    EXPECT_EQ(ToHex(packed), "80 00 FE 0B FE 30 FE 55 FE 7A FE 9F FE C4");
    EXPECT_EQ(ToBytes(DecompressBWT(packed)), input);
}

TEST(tcBWT, ShortCodeAfterALongHeaderDecodes) {
    // Twelve equal bytes pack to two, whose code is a single byte behind an 11-byte header: the block is
    // 14 bytes, fewer than the header length plus ten, and still sound.
    const Bytes input = Repeat(0x41, 12);
    const TtcByteArray packed = CompressBWT(input);
    EXPECT_EQ(ToHex(packed), "C0 0B D2 3B 33 BE 00 14 00 00 20 08 00 01");
    const THeader h = ReadHeader(packed);
    EXPECT_EQ(h.CRC, tcUtil::CRC(input.data(), 12));
    // The pre-pass turns the input into F5 41, where F5 is -11 and means 12 copies. Rotation 1 of
    // that, 41 F5, sorts first, hence row 0.
    EXPECT_EQ(h.Primary, 0);
    EXPECT_EQ(ToHex(TtcByteArray::FromSpan(h.Values)), "41 F5");
    EXPECT_EQ(ToBytes(DecompressBWT(packed)), input);
    // Without its code byte the block is malformed.
    const Bytes cut(packed.begin(), packed.end() - 1);
    ExpectConvertError(cut, "DecompressBWT: Unknown format.");
}

TEST(tcBWT, CodedFormCarriesCRCPrimaryIndexAndValues) {
    const Bytes input = Words(3000, 34);
    const TtcByteArray packed = CompressBWT(input);
    ASSERT_GE(packed.Length(), 11);
    EXPECT_EQ(packed[0] & 0x40, 0x40);
    EXPECT_EQ(packed[0] & 0x80, 0); // words have no runs worth packing
    EXPECT_LT(packed.Length(), 3000 / 2);

    const THeader h = ReadHeader(packed);
    EXPECT_EQ(h.CRC, tcUtil::CRC(input.data(), static_cast<std::uint32_t>(input.size())));
    std::int32_t primary = -1;
    // Flag 80 is clear, so the transform ran on the input itself and the naive result is
    // comparable.
    NaiveLast(input, primary);
    EXPECT_EQ(h.Primary, primary);
    Bytes values = input;
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    EXPECT_EQ(h.Values, values);

    EXPECT_EQ(ToBytes(DecompressBWT(packed)), input);
}

TEST(tcBWT, GoldenCodedForm) {
    // "banana" repeated with a twist: short enough to keep in the test, long enough to be coded.
    Bytes input;
    // The digit differs in each of the eight groups, so the 64 bytes have no equal rotations and
    // the primary index is unambiguous.
    for (int i = 0; i < 8; ++i) {
        const Bytes part = Hex("62 61 6E 61 6E 61 20");
        input.insert(input.end(), part.begin(), part.end());
        input.push_back(static_cast<std::uint8_t>('0' + i));
    }
    const TtcByteArray packed = CompressBWT(input);
    // Stored blocks must keep decoding: this form is fixed. Coded with the ByteRun1 post-pass (flags 60).
    EXPECT_EQ(ToHex(packed), "60 0E 9E 71 5E 2F 05 64 00 C0 7F 00 1A 00 01 00 FF AF D8 DB FF 4D E4 F5 0F B0 CF 7F "
                             "8E F6 39 43 0F 9A 92 5B CB D4 E7 3F 2B 03");
    const THeader h = ReadHeader(packed);
    EXPECT_EQ(h.CRC, tcUtil::CRC(input.data(), static_cast<std::uint32_t>(input.size())));
    std::int32_t primary = -1;
    NaiveLast(input, primary);
    EXPECT_EQ(h.Primary, primary);
    EXPECT_EQ(ToHex(TtcByteArray::FromSpan(h.Values)), "20 30 31 32 33 34 35 36 37 61 62 6E");
    EXPECT_EQ(ToBytes(DecompressBWT(packed)), input);
}

TEST(tcBWT, RoundTrips) {
    Bytes runs;
    // Run lengths cycle from 1 to 37, and neighbouring runs differ in value, so they do not merge.
    for (int i = 0; i < 200; ++i) runs.insert(runs.end(), static_cast<std::size_t>(i % 37 + 1), static_cast<std::uint8_t>(i));
    Bytes periodic;
    // A period of 5 over 20000 bytes gives five sets of 4000 equal rotations.
    for (int i = 0; i < 20000; ++i) periodic.push_back(static_cast<std::uint8_t>("abcab"[i % 5]));
    const Bytes inputs[] = {Hex("00 01"), Hex("FF FF"), Words(20000, 35), Noise(4000, 36), Curves(4, 45, 6, 37),
                            Repeat(0, 50000), runs, periodic};
    for (const Bytes& input : inputs) {
        const TtcByteArray packed = CompressBWT(input);
        EXPECT_EQ(ToBytes(DecompressBWT(packed)), input);
    }
    EXPECT_EQ(CompressBWT({}).Length(), 0);
    EXPECT_EQ(DecompressBWT({}).Length(), 0);
}

TEST(tcBWT, MalformedLayoutsRaiseUnknownFormat) {
    // Bits 0 and 1 of the flag byte are refused, unlike bits 2 to 4, which decoding ignores.
    ExpectConvertError(Hex("01 00 41"), "DecompressBWT: Unknown format.");
    ExpectConvertError(Hex("02 00 41"), "DecompressBWT: Unknown format.");
    ExpectConvertError(Hex("40 07 00 00 00 00 00 00 00 00"), "DecompressBWT: Unknown format."); // coded, 10 bytes
    ExpectConvertError(Hex("40 30 00 00 00 00 00 00 00 00 00 00"), "DecompressBWT: Unknown format."); // h too long
}

TEST(tcBWT, DamagedPayloadIsDetected) {
    const Bytes input = Words(2000, 38);
    const Bytes packed = ToBytes(CompressBWT(input));
    ASSERT_EQ(packed[0] & 0x40, 0x40);
    const std::size_t payloadStart = 2 + packed[1];
    int detected = 0;
    // Damage starts behind the header and hits one byte per attempt. The XOR flips four bits, so
    // the byte is sure to change.
    for (std::size_t i = payloadStart; i < packed.size(); i += 7) {
        Bytes damaged = packed;
        damaged[i] ^= 0x5A;
        // Damaged data may decode in full and fail the CRC, or break earlier with a range or
        // compression error, so three exception types count as detection.
        try {
            const TtcByteArray out = DecompressBWT(damaged);
            ADD_FAILURE() << "damage at " << i << " went unnoticed";
        } catch (const Rtl::EConvertError& e) {
            EXPECT_EQ(e.Message(), "DecompressBWT: BAD CRC check. The data are bad.");
            ++detected;
        } catch (const Rtl::ERangeError&) {
            ++detected;
        } catch (const ECompression&) {
            ++detected;
        }
    }
    EXPECT_GT(detected, 0);
}

TEST(tcBWT, StoredFormsOfEveryFlavourDecode) {
    // Not coded, no pre-pass: the payload itself; with the pre-pass: ByteRun1 of the payload.
    EXPECT_EQ(ToHex(DecompressBWT(Hex("00 00 01 02 03"))), "01 02 03");
    EXPECT_EQ(ToHex(DecompressBWT(Hex("80 00 FE 07"))), "07 07 07");
    EXPECT_EQ(ToHex(DecompressBWT(Hex("9C 00 FE 07"))), "07 07 07"); // bits 4 to 2 are ignored
    // The payload 80 is ByteRun1's invalid header -128, so the error is an ECompression and not
    // the EConvertError of a malformed layout.
    EXPECT_THROW(DecompressBWT(Hex("80 00 80")), ECompression);
}

} // namespace TcBWTCodingTests
