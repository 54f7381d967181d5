/*
 * Checks the MD2, MD4 and MD5 digests of CryptoAPI against published vectors, then its error codes
 * and the bit and hex helpers of CryptoUtils. The same vector table serves the string, buffer,
 * piecewise and file entry points, so they must all agree on one expected digest. Where no
 * published digest is at hand, such as for file ranges and padding lengths, the expected value
 * comes from HashStr, which the first test ties to the vectors. Files are created in a temporary
 * folder inside the test that needs them.
 */
#include "service/packs/cxcontrols/CryptoAPI.h"
#include "service/packs/cxcontrols/CryptoUtils.h"

#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace DigestTests {

using namespace CXControls::CryptoAPI;

// The test suites of RFC 1319, RFC 1320 and RFC 1321.
struct Vector {
    const char* input;
    const char* md2;
    const char* md4;
    const char* md5;
};
const Vector kVectors[] = {
    {"", "8350e5a3e24c153df2275c9f80692773", "31d6cfe0d16ae931b73c59d7e0c089c0", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "32ec01ec4a6dac72c0ab96fb34c0b5d1", "bde52cb31de33e46245e05fbdbd6fb24", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "da853b0d3f88d99b30283a69e6ded6bb", "a448017aaf21d8525fc10ae87aa6729d", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "ab4f496bfb2a530b219ff33031fe06b0", "d9130a8164549fe818874806e1c7014b",
     "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b", "d79e1c308aa5bbcdeea8ed63df412da9",
     "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "da33def2a42df13975352846c30338cd",
     "043f8582f241db351ce627e153e7f0e4", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "d5976f79d83d3a0dc9806c3c66f3efd8", "e33b4ddc9c38f2199c3e7b164fcc0536", "57edf4a22be3c955ac49da2e2107b67a"},
};

struct Typed {
    std::uint32_t type;
    // A pointer to member selects the column of expected digests, so v.*t.digest reads md2, md4 or
    // md5 to match the type, and one loop covers all three.
    const char* Vector::*digest;
} const kTypes[] = {{HashTypeMD2, &Vector::md2}, {HashTypeMD4, &Vector::md4}, {HashTypeMD5, &Vector::md5}};

TEST(Digests, RfcVectorsByStringBufferAndPieces) {
    for (const Typed& t : kTypes)
        for (const Vector& v : kVectors) {
            const std::string input = v.input;
            std::string d;
            ASSERT_EQ(HashStr(t.type, input, d), HASH_NOERROR);
            EXPECT_EQ(d, v.*t.digest) << t.type << " " << input;
            // Cleared so that the next comparison cannot pass on the digest left by HashStr.
            d.clear();
            ASSERT_EQ(HashBuf(t.type, input.data(), input.size(), d), HASH_NOERROR);
            EXPECT_EQ(d, v.*t.digest);
            // Fed in uneven pieces across the block bounds.
            THashContext ctx;
            ASSERT_EQ(HashInit(&ctx, t.type), HASH_NOERROR);
            // Steps grow 1, 3, 7, 15, 31, so the 80-byte input is cut at 1, 4, 11, 26 and 57, and
            // its last 23 bytes cross the 64-byte bound. For the empty input the loop does not
            // run, and HashFinal directly follows HashInit.
            for (std::size_t at = 0, step = 1; at < input.size(); at += step, step = step * 2 + 1)
                ASSERT_EQ(HashUpdate(&ctx, input.data() + at, std::min(step, input.size() - at)), HASH_NOERROR);
            ASSERT_EQ(HashFinal(&ctx, d), HASH_NOERROR);
            EXPECT_EQ(d, v.*t.digest);
            // HashFinal must also release the context; a further use needs a new HashInit.
            EXPECT_EQ(ctx.Context, nullptr);
        }
}

TEST(Digests, LongInputsAndPadding) {
    // A million "a" (the extra vector of RFC 1321's successors) and the padding edges 55, 56, 63, 64 bytes.
    const std::string million(1000000, 'a');
    std::string d;
    ASSERT_EQ(HashStr(HashTypeMD5, million, d), HASH_NOERROR);
    EXPECT_EQ(d, "7707d6ae4e027c70eea2a935c2296f21");
    ASSERT_EQ(HashStr(HashTypeMD4, million, d), HASH_NOERROR);
    EXPECT_EQ(d, "bbce80cc6bb65e5c6745e30d4eeca9a4");
    // MD4 appends one byte and an 8-byte length to 64-byte blocks: 55 + 1 + 8 = 64 just fits one
    // block, while 56 needs a second.
    for (std::size_t n : {55u, 56u, 63u, 64u, 65u}) {
        const std::string text(n, 'x');
        std::string whole, split;
        HashStr(HashTypeMD4, text, whole);
        THashContext ctx;
        HashInit(&ctx, HashTypeMD4);
        HashUpdate(&ctx, text.data(), n / 2);
        // The second piece is n - n / 2 long so that odd lengths lose no byte: 55 splits into 27
        // and 28.
        HashUpdate(&ctx, text.data() + n / 2, n - n / 2);
        HashFinal(&ctx, split);
        EXPECT_EQ(whole, split) << n;
        EXPECT_EQ(whole.size(), 32u);
    }
}

TEST(Digests, FilesAndRanges) {
    TnTest::TempFolder folder;
    const std::string file = folder.File("digits.txt");
    const std::string digits = kVectors[6].input;
    std::ofstream(file, std::ios::binary) << digits;
    // Larger than one block of the reader, so that the range crosses block bounds.
    const std::string big = folder.File("big.bin");
    std::string bigText;
    // Since 7 is odd, the values run through all 256 bytes before repeating, zero and line-break
    // characters included, which is why the file is written in binary mode.
    for (int i = 0; i < 10000; ++i) bigText += static_cast<char>(i * 7);
    std::ofstream(big, std::ios::binary) << bigText;
    for (const Typed& t : kTypes) {
        std::string d;
        ASSERT_EQ(HashFile(t.type, file, d), HASH_NOERROR);
        EXPECT_EQ(d, kVectors[6].*t.digest);
        // A range holding an input of the suites: "abc" at bytes 2 to 4.
        const std::string framed = folder.File("framed.txt");
        std::ofstream(framed, std::ios::binary) << "xxabcxx";
        ASSERT_EQ(HashFilePartial(t.type, framed, 2, 4, d), HASH_NOERROR);
        EXPECT_EQ(d, kVectors[2].*t.digest);
        // Both ends included: bytes 0..2 are "123".
        std::string expected;
        HashStr(t.type, "123", expected);
        ASSERT_EQ(HashFilePartial(t.type, file, 0, 2, d), HASH_NOERROR);
        EXPECT_EQ(d, expected);
        // A range beyond the end runs to the last byte.
        HashStr(t.type, digits.substr(70), expected);
        // The file has 80 bytes, so the range 70 to 1000 yields the last ten.
        ASSERT_EQ(HashFilePartial(t.type, file, 70, 1000, d), HASH_NOERROR);
        EXPECT_EQ(d, expected);
        // substr takes a length and HashFilePartial a last position: 9000 bytes from 100 end at
        // 9099.
        HashStr(t.type, bigText.substr(100, 9000), expected);
        ASSERT_EQ(HashFilePartial(t.type, big, 100, 9099, d), HASH_NOERROR);
        EXPECT_EQ(d, expected);
        HashStr(t.type, bigText, expected);
        ASSERT_EQ(HashFile(t.type, big, d), HASH_NOERROR);
        EXPECT_EQ(d, expected);
    }
    // An empty file, or an empty range, is the digest of no bytes.
    const std::string empty = folder.File("empty");
    std::ofstream(empty).close();
    std::string d;
    EXPECT_EQ(HashFile(HashTypeMD5, empty, d), HASH_NOERROR);
    EXPECT_EQ(d, kVectors[0].md5);
    // A last position one below the first is the empty range, which is not an error.
    EXPECT_EQ(HashFilePartial(HashTypeMD2, file, 5, 4, d), HASH_NOERROR);
    EXPECT_EQ(d, kVectors[0].md2);
    EXPECT_EQ(HashFile(HashTypeMD5, folder.File("missing"), d), HASH_FO_ERROR);
    EXPECT_EQ(HashFilePartial(HashTypeMD5, folder.File("missing"), 0, 1, d), HASH_FO_ERROR);
    EXPECT_EQ(HashFile(HashTypeMD5, folder.Path().string(), d), HASH_FO_ERROR); // a folder is no file
    // 260 is the first number after the three known types, 257 to 259.
    EXPECT_EQ(HashFile(260, file, d), HASH_UNK_TYPE);
    // A negative start gets the read error code, distinct from the open error of a missing file.
    EXPECT_EQ(HashFilePartial(HashTypeMD5, file, -1, 3, d), HASH_FR_ERROR);
}

TEST(Digests, CodesTypesAndHelpers) {
    THashContext ctx;
    EXPECT_EQ(HashInit(&ctx, 260), HASH_UNK_TYPE);
    // The failed HashInit must leave Context null, because the HASH_INV_CONTEXT checks below use
    // this same ctx.
    EXPECT_EQ(ctx.Context, nullptr);
    EXPECT_EQ(HashErrorToStr(HashInit(&ctx, 260)), "Unknown hash type");
    EXPECT_EQ(HashInit(nullptr, HashTypeMD5), HASH_NIL_CONTEXT);
    std::string d;
    EXPECT_EQ(HashUpdate(&ctx, "x", 1), HASH_INV_CONTEXT);
    EXPECT_EQ(HashFinal(&ctx, d), HASH_INV_CONTEXT);
    // A null pointer to the context and a context that was not set up have separate codes.
    EXPECT_EQ(HashUpdate(nullptr, "x", 1), HASH_NIL_CONTEXT);
    EXPECT_EQ(HashStr(0, "x", d), HASH_UNK_TYPE);
    const char* texts[] = {"No error", "Unknown hash type", "Hash context is null", "Invalid hash context",
                           "Could not read file", "Could not open file", "Hash test failed", "Unknown error"};
    // The position in texts is the numeric code, so reordering either side breaks this loop; 7 is
    // already outside the known codes.
    for (std::uint32_t code = 0; code < 8; ++code) EXPECT_EQ(HashErrorToStr(code), texts[code]);
    EXPECT_EQ(HashErrorToStr(1000), "Unknown error");
    std::uint32_t types[10] = {};
    EXPECT_EQ(EnumHashTypes(types, 0), 0u);
    // The second argument limits how many types are written, and the result is the number written;
    // types[2] still being 0 shows that the third slot was not touched.
    EXPECT_EQ(EnumHashTypes(types, 2), 2u);
    EXPECT_EQ(types[0], 257u);
    EXPECT_EQ(types[1], 258u);
    EXPECT_EQ(types[2], 0u);
    EXPECT_EQ(EnumHashTypes(types, 10), 3u);
    EXPECT_EQ(types[2], 259u);
    using namespace CXControls::CryptoUtils;
    EXPECT_EQ(IntToHex(0xAB, 2), "ab");
    // The digit count is an exact width: longer values keep their low digits, and shorter ones get
    // leading zeros.
    EXPECT_EQ(IntToHex(0x1234, 2), "34");
    EXPECT_EQ(IntToHex(0xF, 4), "000f");
    // The lowest bit wraps to the top: 0x80000001 shifted right is 0x40000000, and the wrapped bit
    // adds 0x80000000.
    EXPECT_EQ(ror(0x80000001u, 1), 0xC0000000u);
    EXPECT_EQ(rol(0x80000001u, 1), 0x00000003u);
    EXPECT_EQ(ror64(1, 1), 0x8000000000000000ull);
    EXPECT_EQ(Endian(0x11223344u), 0x44332211u);
    EXPECT_EQ(Endian64(0x1122334455667788ull), 0x8877665544332211ull);
}

} // namespace DigestTests
