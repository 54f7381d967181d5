#include "foundation/util/compression/tcCompressionImplementationLZSS.h"

#include "foundation/util/compression/tests/CompressionTestData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace BaseRuntime;
using namespace BaseRuntime::tcCompressionImplementationLZSS;
using namespace CompressionTest;

TEST(tcLZSS, GoldenForms) {
    struct Case {
        const char* name;
        Bytes input;
        const char* encoded;
    };
    const Case cases[] = {
        {"literal then a match into itself", Repeat(0x41, 10), "01 41 EE F6"},
        {"a match into the zero-filled window", Repeat(0x00, 10), "00 DC F7"},
        {"three literals", Hex("61 62 63"), "07 61 62 63"},
        {"eight literals and the empty last group", Hex("61 62 63 64 65 66 67 68"),
         "FF 61 62 63 64 65 66 67 68 00"},
        {"literals and a repeating match", Hex("41 42 43 41 42 43 41 42 43 41 42 43"), "07 41 42 43 EE F6"},
        {"a single byte", Hex("7F"), "01 7F"},
        {"sixteen items make two full groups", Hex("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"),
         "FF 00 01 02 03 04 05 06 07 FF 08 09 0A 0B 0C 0D 0E 0F 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TtcByteArray packed = CompressLZSS(c.input);
        EXPECT_EQ(ToHex(packed), c.encoded);
        EXPECT_EQ(ToBytes(DecompressLZSS(packed)), c.input);
    }
}

TEST(tcLZSS, EmptyInAndOut) {
    EXPECT_EQ(CompressLZSS({}).Length(), 0);
    EXPECT_EQ(DecompressLZSS({}).Length(), 0);
}

TEST(tcLZSS, DecodingStopsQuietlyAtATruncatedItem) {
    // 01 41 EE F6 with the match's second byte missing: the literal alone comes out.
    EXPECT_EQ(ToHex(DecompressLZSS(Hex("01 41 EE"))), "41");
    // A lone flag byte announcing items that never come.
    EXPECT_EQ(DecompressLZSS(Hex("FF")).Length(), 0);
    // A literal announced but missing after complete items.
    EXPECT_EQ(ToHex(DecompressLZSS(Hex("03 41"))), "41");
}

TEST(tcLZSS, OverlappingCopiesRepeatTheirSource) {
    // Literal 'x' at 4078, then a match of 18 starting at 4078: copies what it is writing.
    const TtcByteArray out = DecompressLZSS(Hex("01 78 EE FF"));
    EXPECT_EQ(ToBytes(out), Repeat('x', 19));
}

TEST(tcLZSS, ArbitraryBytesDecodeToWhatTheirItemsSay) {
    // Corrupt input is not detected: every byte sequence decodes to something, quietly.
    const Bytes junk = Noise(5000, 99);
    const TtcByteArray out = DecompressLZSS(junk);
    EXPECT_GT(out.Length(), 0);
    EXPECT_LE(out.Length(), static_cast<std::int32_t>(junk.size()) * 18);
}

TEST(tcLZSS, RoundTrips) {
    struct Case {
        const char* name;
        Bytes input;
    };
    // Ascending keys that share their first byte make the trees deep, which exercises the splaying.
    Bytes ascending;
    for (int i = 0; i < 20000; ++i) {
        ascending.push_back('K');
        ascending.push_back(static_cast<std::uint8_t>(i >> 8));
        ascending.push_back(static_cast<std::uint8_t>(i));
    }
    Bytes periodic;
    for (int i = 0; i < 60000; ++i) periodic.push_back(static_cast<std::uint8_t>(i % 4093 * 7));
    const Case cases[] = {
        {"noise", Noise(70000, 1)},
        {"words", Words(300000, 2)},
        {"curves", Curves(96, 45, 6, 3)},
        {"a long run", Repeat(0, 100000)},
        {"ascending keys", ascending},
        {"period close to the window", periodic},
        {"exactly one window", Words(4096, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TtcByteArray packed = CompressLZSS(c.input);
        EXPECT_EQ(ToBytes(DecompressLZSS(packed)), c.input);
    }
}

TEST(tcLZSS, CompressesRedundantDataWell) {
    const Bytes words = Words(100000, 5);
    EXPECT_LT(CompressLZSS(words).Length(), 100000 / 2);
    // Noise grows by one flag byte per eight literals, plus the last group.
    const std::int32_t noisy = CompressLZSS(Noise(8000, 6)).Length();
    EXPECT_LE(noisy, 9001);
    EXPECT_GT(noisy, 8950);
}

TEST(tcLZSS, TwoThreadsAtOnceGetTheirOwnResults) {
    const Bytes inputA = Words(60000, 7);
    const Bytes inputB = Curves(20, 45, 6, 8);
    const Bytes packedA = ToBytes(CompressLZSS(inputA));
    const Bytes packedB = ToBytes(CompressLZSS(inputB));

    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    auto worker = [&](const Bytes& input, const Bytes& packed) {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 15; ++i) {
            if (ToBytes(CompressLZSS(input)) != packed) ++failures;
            if (ToBytes(DecompressLZSS(packed)) != input) ++failures;
        }
    };
    std::thread a(worker, std::cref(inputA), std::cref(packedA));
    std::thread b(worker, std::cref(inputB), std::cref(packedB));
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
}
