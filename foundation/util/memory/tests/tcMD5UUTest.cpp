#include "foundation/util/memory/tcMD5.h"
#include "foundation/util/memory/tcUU.h"

#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <vector>

using namespace BaseRuntime;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }
std::string Text(const TtcByteArray& a) { return std::string(a.begin(), a.end()); }

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary);
    f << content;
}

} // namespace

TEST(tcMD5, Rfc1321TestSuite) {
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case& c : cases) EXPECT_EQ(tcMD5::StringMD5Digest(c.text), c.digest) << c.text;
}

TEST(tcMD5, DigestMidwayLeavesTheEngineHashing) {
    const std::string text = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    TMD5 md5;
    md5.Update(text.data(), 30);
    EXPECT_EQ(md5.DigestStr(), tcMD5::StringMD5Digest(text.substr(0, 30)));
    md5.Update(text.data() + 30, 33); // crosses the 64-byte block
    md5.Update(text.data() + 63, text.size() - 63);
    EXPECT_EQ(md5.DigestStr(), "57EDF4A22BE3C955AC49DA2E2107B67A");
    EXPECT_EQ(md5.DigestStr(), "57EDF4A22BE3C955AC49DA2E2107B67A");
    // Every padding length: lengths around the 56-byte boundary hash as a fresh engine does.
    for (std::size_t n = 50; n < 130; ++n) {
        const std::string s(n, 'x');
        TMD5 a, b;
        a.Update(s.data(), n);
        for (char c : s) b.Update(&c, 1);
        EXPECT_EQ(a.DigestStr(), b.DigestStr()) << n;
    }
    md5.Reset();
    EXPECT_EQ(md5.DigestStr(), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(tcMD5, FileDigests) {
    TnTest::TempFolder tmp;
    std::mt19937 gen(3);
    for (std::size_t size : {std::size_t(0), std::size_t(3), std::size_t(8192), std::size_t(20000)}) {
        std::string content(size, '\0');
        for (char& c : content) c = static_cast<char>(gen());
        const std::string path = tmp.File("data" + std::to_string(size) + ".bin");
        WriteFile(path, content);
        EXPECT_EQ(tcMD5::FileMD5Digest(path), tcMD5::StringMD5Digest(content)) << size;
    }
    WriteFile(tmp.File("abc.txt"), "abc");
    EXPECT_EQ(tcMD5::FileMD5Digest(tmp.File("abc.txt")), "900150983CD24FB0D6963F7D28E17F72");

    const std::string missing = tmp.File("missing.bin");
    try {
        tcMD5::FileMD5Digest(missing);
        ADD_FAILURE();
    } catch (const Rtl::EFOpenError& e) {
        EXPECT_EQ(e.Message().rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << e.Message();
    }
    EXPECT_THROW(tcMD5::FileMD5Digest(tmp.Path().string()), Rtl::EFOpenError);
}

TEST(tcUU, Base64KnownTexts) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    const Case cases[] = {{"", ""},         {"a", "YQ"},         {"ab", "YWI"},        {"abc", "YWJj"},
                          {"f", "Zg"},      {"fo", "Zm8"},       {"foo", "Zm9v"},      {"foob", "Zm9vYg"},
                          {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8"}};
    for (const Case& c : cases) {
        EXPECT_EQ(tcUU::Byte64Encode(Bytes(c.bytes)), c.text);
        EXPECT_EQ(Text(tcUU::Byte64Decode(c.text)), c.bytes);
    }
    EXPECT_EQ(tcUU::Byte64Decode("Y").Length(), 0) << "a single final character decodes to nothing";
    EXPECT_EQ(Text(tcUU::Byte64Decode("Zm9vYg==")), std::string("foob\0\0", 6)) << "padding is not special";
    // White space is not removed: the line feed decodes as a character worth 0.
    EXPECT_EQ(Text(tcUU::Byte64Decode("Zm9v\nYg")).substr(0, 3), "foo");
    EXPECT_EQ(tcUU::Byte64Decode("Zm9v\nYg").Length(), 5);
}

TEST(tcUU, UUAndXXKnownTexts) {
    EXPECT_EQ(tcUU::UUEncode(Bytes("Cat")), "#0V%T\n");
    EXPECT_EQ(tcUU::XXEncode(Bytes("Cat")), "1Eq3o\n");
    std::vector<std::uint8_t> seq(45);
    for (int i = 0; i < 45; ++i) seq[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(tcUU::UUEncode(seq), R"x(M``$"`P0%!@<("0H+#`T.#Q`1$A,4%187&!D:&QP='A\@(2(C)"4F)R@I*BLL)x"
                                   "\n");
    EXPECT_EQ(tcUU::UUEncode(std::vector<std::uint8_t>()), "");
    EXPECT_EQ(tcUU::XXEncode(std::vector<std::uint8_t>()), "");

    std::vector<std::uint8_t> b46(46, 'x');
    const std::string uu = tcUU::UUEncode(b46);
    const std::size_t lf = uu.find('\n');
    ASSERT_EQ(lf, 61u);
    EXPECT_EQ(uu[0], 'M');
    EXPECT_EQ(uu.substr(62), "!>`\n");
    const std::string xx = tcUU::XXEncode(b46);
    EXPECT_EQ(xx[0], 'h');
    EXPECT_EQ(xx[62], '-');

    // Line ends of any kind, trailing zero-count lines and short lines.
    std::string crlf = uu;
    for (std::size_t p = crlf.find('\n'); p != std::string::npos; p = crlf.find('\n', p + 2)) crlf.insert(p, "\r");
    EXPECT_EQ(Text(tcUU::UUDecode(crlf)), std::string(46, 'x'));
    EXPECT_EQ(Text(tcUU::UUDecode("#0V%T\n`\n")), "Cat");
    EXPECT_EQ(Text(tcUU::UUDecode("#0V%\n")), "Ca") << "a line cut short gives what its characters hold";
    EXPECT_EQ(Text(tcUU::XXDecode("1Eq3o\r\n")), "Cat");
    EXPECT_EQ(tcUU::UUDecode("").Length(), 0);
}

TEST(tcUU, RoundTripsOfEveryLengthInAllThreeAlphabets) {
    std::mt19937 gen(11);
    for (std::size_t n = 0; n <= 140; ++n) {
        std::vector<std::uint8_t> data(n);
        for (auto& b : data) b = static_cast<std::uint8_t>(gen());
        const std::string expected(data.begin(), data.end());
        EXPECT_EQ(Text(tcUU::Byte64Decode(tcUU::Byte64Encode(data))), expected) << n;
        EXPECT_EQ(Text(tcUU::UUDecode(tcUU::UUEncode(data))), expected) << n;
        EXPECT_EQ(Text(tcUU::XXDecode(tcUU::XXEncode(data))), expected) << n;
        const std::string uu = tcUU::UUEncode(data);
        EXPECT_EQ(std::count(uu.begin(), uu.end(), '\n'), static_cast<long>((n + 44) / 45)) << n;
        EXPECT_EQ(tcUU::Byte64Encode(data).size(), n / 3 * 4 + (n % 3 ? n % 3 + 1 : 0));
    }
}
