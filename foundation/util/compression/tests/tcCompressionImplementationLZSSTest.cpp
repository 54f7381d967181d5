#include "foundation/util/compression/tcCompressionImplementationLZSS.h"

#include "foundation/util/compression/tests/CompressionTestData.h"
#include "foundation/util/compression/tests/LZSSReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace TcCompressionImplementationLZSSTests {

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

TEST(tcLZSS, MatchesThatStartAheadOfTheOutputReadZerosThenTheOutput) {
    // Each match starts in the zero-filled window before the first byte written and runs on into the output.
    struct Case {
        const char* name;
        Bytes encoded;
        Bytes expanded;
    };
    auto periodic = [](Bytes period, std::size_t n) {
        Bytes out;
        while (out.size() < n) out.push_back(period[out.size() % period.size()]);
        return out;
    };
    // 4090 literals, then 18 bytes from 4072, the slot 4096 places back: six zeros, then the first twelve bytes.
    Bytes farEncoded;
    Bytes farExpanded;
    const Bytes literals = Noise(4090, 21);
    for (std::size_t i = 0; i < literals.size(); i += 8) {
        const std::size_t count = std::min<std::size_t>(8, literals.size() - i);
        farEncoded.push_back(count == 8 ? 0xFF : static_cast<std::uint8_t>((1u << count) - 1));
        farEncoded.insert(farEncoded.end(), literals.begin() + i, literals.begin() + i + count);
    }
    farEncoded.insert(farEncoded.end(), {0xE8, 0xFF}); // 4072 = FE8, length 18
    farExpanded = literals;
    farExpanded.insert(farExpanded.end(), 6, 0x00);
    farExpanded.insert(farExpanded.end(), literals.begin(), literals.begin() + 12);
    const Case cases[] = {
        // 'A' at 4078, then 18 bytes from 4077: one zero, then every byte this match has just written.
        {"one byte of the window", Hex("01 41 ED FF"), periodic({0x41, 0x00}, 19)},
        // "AB" at 4078 and 4079, then 18 bytes from 4075: three zeros, then "AB" and those zeros over again.
        {"three bytes of the window", Hex("03 41 42 EB FF"), periodic({0x41, 0x42, 0x00, 0x00, 0x00}, 20)},
        {"the far end of the first window", farEncoded, farExpanded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes out = ToBytes(DecompressLZSS(c.encoded));
        EXPECT_EQ(out, c.expanded);
        EXPECT_TRUE(out == LZSSReference::Expand(c.encoded));
    }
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

namespace LZSSTestInputs {

namespace fs = std::filesystem;

// The repository's top folder: the first folder above this source that holds CMakePresets.json.
fs::path RepositoryRoot() {
    std::error_code ec;
    for (fs::path dir = fs::absolute(fs::path(__FILE__), ec).lexically_normal().parent_path(); !dir.empty();
         dir = dir.parent_path()) {
        if (fs::exists(dir / "CMakePresets.json", ec)) return dir;
        if (dir == dir.parent_path()) break;
    }
    return {};
}

Bytes ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TInput {
    std::string Name;
    Bytes Data;
};

// Every file of the LZSS fuzz target's corpus.
std::vector<TInput> FuzzCorpus(const fs::path& root) {
    std::vector<TInput> inputs;
    const fs::path folder = root / "fuzz" / "corpus" / "lzss";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file()) inputs.push_back({entry.path().filename().string(), ReadBytes(entry.path())});
    std::sort(inputs.begin(), inputs.end(), [](const TInput& a, const TInput& b) { return a.Name < b.Name; });
    return inputs;
}

// Every golden file of the repository's tests (the build and version-control folders left out).
std::vector<TInput> GoldenFiles(const fs::path& root) {
    std::vector<TInput> inputs;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec)) {
            if (name == "build" || name == ".git") it.disable_recursion_pending();
            continue;
        }
        if (name.find("golden") != std::string::npos && it->is_regular_file(ec))
            inputs.push_back({fs::relative(it->path(), root, ec).string(), ReadBytes(it->path())});
    }
    std::sort(inputs.begin(), inputs.end(), [](const TInput& a, const TInput& b) { return a.Name < b.Name; });
    return inputs;
}

} // namespace LZSSTestInputs

// The coder writes what the reference coder writes, byte for byte, and reads every stream as it does: on data
// shaped as stored data is, on the fuzz corpus and on every golden file (each also read as a stream of items).
TEST(tcLZSS, SameBytesAsTheReferenceCoder) {
    using namespace LZSSTestInputs;
    const fs::path root = RepositoryRoot();
    ASSERT_FALSE(root.empty());

    std::vector<TInput> inputs;
    Bytes ascending; // keys that share their first byte and rise: deep trees, splayed often
    for (int i = 0; i < 12000; ++i) {
        ascending.push_back('K');
        ascending.push_back(static_cast<std::uint8_t>(i >> 8));
        ascending.push_back(static_cast<std::uint8_t>(i));
    }
    Bytes periodic;
    for (int i = 0; i < 30000; ++i) periodic.push_back(static_cast<std::uint8_t>(i % 4093 * 7));
    Bytes words16; // 16-bit deltas of slowly changing values: many equally long short matches
    for (int i = 0; i < 20000; ++i) {
        const int v = 1800 + (i * 37 % 500) + (i / 97);
        words16.push_back(static_cast<std::uint8_t>(v));
        words16.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    const TInput shapes[] = {
        {"noise", Noise(30000, 11)},
        {"words", Words(60000, 12)},
        {"curves as doubles", Curves(24, 45, 6, 13)},
        {"a long run", Repeat(0, 30000)},
        {"a run of one byte", Repeat(0x55, 5000)},
        {"ascending keys", ascending},
        {"period close to the window", periodic},
        {"word deltas", words16},
        {"two symbols", [] { Bytes b = Noise(30000, 14); for (auto& x : b) x &= 1; return b; }()},
        {"three symbols", [] { Bytes b = Noise(30000, 15); for (auto& x : b) x %= 3; return b; }()},
        {"exactly one window", Words(4096, 16)},
        {"one byte past the look-ahead", Words(19, 17)},
    };
    inputs.insert(inputs.end(), std::begin(shapes), std::end(shapes));
    const std::vector<TInput> corpus = FuzzCorpus(root);
    EXPECT_GE(corpus.size(), 20u) << "the fuzz corpus of the LZSS target is missing";
    inputs.insert(inputs.end(), corpus.begin(), corpus.end());
    const std::vector<TInput> golden = GoldenFiles(root);
    EXPECT_GE(golden.size(), 20u) << "no golden files found under " << root.string();
    inputs.insert(inputs.end(), golden.begin(), golden.end());

    for (const TInput& input : inputs) {
        SCOPED_TRACE(input.Name);
        const Bytes expected = LZSSReference::Compress(input.Data);
        const Bytes packed = ToBytes(CompressLZSS(input.Data));
        ASSERT_EQ(packed.size(), expected.size());
        EXPECT_TRUE(packed == expected) << "first difference at byte "
                                        << std::mismatch(packed.begin(), packed.end(), expected.begin()).first -
                                               packed.begin();
        EXPECT_TRUE(ToBytes(DecompressLZSS(packed)) == input.Data);
        // The same bytes read as a stream of items, as damaged or foreign data would be.
        EXPECT_TRUE(ToBytes(DecompressLZSS(input.Data)) == LZSSReference::Expand(input.Data));
    }
}

} // namespace TcCompressionImplementationLZSSTests
