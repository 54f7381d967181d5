#include "service/packs/cxcontrols/StringManipulation.h"

#include "platform/rtl/Lists.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

namespace StringManipulationTests {

using namespace CXControls::StringManipulation;
using TnTest::MessageOf;

// Runs the test under a locale whose decimal separator is a comma.
struct CommaLocale : ::testing::Test {
    void SetUp() override {
        FSaved = LocaleDecimalSeparator();
        SetLocaleDecimalSeparator(',');
    }
    void TearDown() override { SetLocaleDecimalSeparator(FSaved); }
    char FSaved = '.';
};

TEST_F(CommaLocale, FormatFixAlwaysWritesAPoint) {
    EXPECT_EQ(FormatFix("%.2f", {3.5}), "3.50");
    EXPECT_EQ(FormatFix("%s", {"a,b"}), "a.b");
    EXPECT_EQ(FormatFix("%d\n%d\n", {1, -3}), "1\n-3\n");
    SetLocaleDecimalSeparator('.');
    EXPECT_EQ(FormatFix("%s", {"a,b"}), "a,b"); // nothing to replace under a point locale
}

TEST_F(CommaLocale, ExtractFixReadsPointsWhereExtractWantsTheLocalesSeparator) {
    std::int32_t i = 0;
    long double f = 0;
    ExtractFix("12\n3.25\n", "%d\n%f\n", {i, f});
    EXPECT_EQ(i, 12);
    EXPECT_EQ(f, 3.25L);
    i = 0;
    EXPECT_THROW(Extract("12\n3.25\n", "%d\n%f\n", {i, f}), Rtl::EConvertError);
    EXPECT_EQ(i, 12); // what was converted before the failure stays written
    Extract("12\n3,5\n", "%d\n%e\n", {i, f});
    EXPECT_EQ(f, 3.5L);
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([] { StrToExtFix(" 1,5 "); }),
              "'1,5' is not a valid floating point value with a DecimalSeparator='.'");
    EXPECT_EQ(StrToExtFix(" -2.5e3 "), -2500.0L);
    EXPECT_EQ(SaveStrToFloat("2.5"), 2.5); // the point becomes the locale's separator first
    EXPECT_EQ(SaveStrToFloat("7/5"), 7.5);
}

TEST(Extract, ParsesByFormat) {
    std::int32_t a = 0, b = 0, c = 0;
    std::string s;
    Extract("value: 42 units", "%d", {a});
    EXPECT_EQ(a, 42);
    Extract("X=5", "A=%d", {a}); // literal text is skipped by its count only
    EXPECT_EQ(a, 5);
    Extract("  abc", "%s", {s});
    EXPECT_EQ(s, "abc");
    Extract("1.2.3", "%d.%d.%d", {a, b, c});
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
    std::string longText;
    Extract(std::string(300, 'q'), "%o", {longText});
    EXPECT_EQ(longText.size(), 255u);
    a = 99;
    Extract("anything", "no conversions", {a});
    EXPECT_EQ(a, 99);
    // The last piece of a "%d" is read leniently, the others strictly.
    EXPECT_EQ(StrToIntSave("x-12y"), -12);
    EXPECT_EQ(StrToIntSave("a5b7"), 5);
    EXPECT_EQ(StrToIntSave("--3"), -3);
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([] { StrToIntSave("none"); }), "'none' contains not a valid Integer");
    EXPECT_THROW(Extract("1x\n2", "%d\n%d", {a, b}), Rtl::EConvertError);
}

TEST(Extract, ReportsEachFaultWithItsMessage) {
    std::int32_t a = 0, b = 0, c = 0;
    std::string s;
    long double f = 0;
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([&] { Extract("7", "%d\n%d\n", {a, b}); }),
              "More parameter in the format string as in the data string");
    EXPECT_EQ(a, 7);
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([&] { Extract("1\n2\n3\n", "%d\n%d\n%d\n", {a, b}); }),
              "More parameter in the string as in the parameter array");
    EXPECT_EQ(b, 2); // it fails on reaching the third
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([&] { Extract("1", "%x", {a}); }), "Invalid Identifier %x in format string");
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([&] { Extract("1", "%%", {a}); }), "Invalid Identifier %% in format string");
    // A target of another kind than its conversion is refused, not written over.
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([&] { Extract("12", "%d", {s}); }), "Parameter 0 does not take the value of %d");
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([&] { ExtractFix("1\n2.5", "%d\n%f", {a, c}); }),
              "Parameter 1 does not take the value of %f");
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([&] { Extract("abc", "%s", {f}); }), "Parameter 0 does not take the value of %s");
    // An empty text with one conversion: the lenient reading of the rest finds no integer.
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([&] { Extract("", "%d", {a}); }), "'' contains not a valid Integer");
}

TEST(Characters, PositionsReplacementsAndTrimming) {
    EXPECT_EQ(CharPos("abc", CharSet("c"), 2), 2);
    EXPECT_EQ(CharPos("abc", CharSet("a"), 1), 1);
    EXPECT_EQ(CharPos("abc", CharSet("a"), 0), 0);
    EXPECT_EQ(CharPos("abc", CharSet("a"), 4), 0);
    EXPECT_EQ(CharPos(std::string("a\0c", 3), CharSet("c"), 1), 0); // stops at code 0
    std::string s = "a.b.c";
    EXPECT_EQ(ReplaceChar(s, '.', '.'), 0);
    EXPECT_EQ(ReplaceChar(s, '.', '-'), 2);
    EXPECT_EQ(s, "a-b-c");
    EXPECT_EQ(ReplaceChars(s, CharSet("ac"), 'x'), 2);
    EXPECT_EQ(s, "x-b-x");
    EXPECT_EQ(DeleteChar("a-b-c", '-'), "abc");
    EXPECT_EQ(TrimEx("--a-b--", CharSet("-")), "a-b");
    EXPECT_EQ(TrimEx("---", CharSet("-")), "");
}

TEST(SeparatedTexts, PartsAndTrimming) {
    EXPECT_EQ(GetNrOfStrConcated("", ","), 0);
    EXPECT_EQ(GetNrOfStrConcated("a,b,,d", ","), 4);
    EXPECT_EQ(GetNthSubString("a,b,,d", ",", 3), "");
    EXPECT_EQ(GetNthSubString("a,b,,d", ",", 4), "d");
    EXPECT_EQ(GetNthSubString("a,b,,d", ",", 5), "");
    EXPECT_EQ(GetNthSubString("a,b,,d", ",", 0), "");
    EXPECT_EQ(GetNthSubString("a::b::c", "::", 2), "b");
    std::string s = "a\nb\nc";
    TrimLeftSubStrings(s, "\n", 1);
    EXPECT_EQ(s, "b\nc");
    TrimLeftSubStrings(s, "\n", 0);
    EXPECT_EQ(s, "b\nc");
    TrimLeftSubStrings(s, "\n", 2);
    EXPECT_EQ(s, "");
    s = "a,b,c";
    TrimRightSubStrings(s, ",", 1);
    EXPECT_EQ(s, "a,b");
    s = "a,b,c";
    TrimRightSubStrings(s, ",", 3);
    EXPECT_EQ(s, "");
    s = "left|rest|more";
    EXPECT_EQ(CutLeftSubString(s, "|"), "left");
    EXPECT_EQ(s, "rest|more");
    EXPECT_EQ(GetLeftSubString("nosep", "|"), "nosep");
}

TEST(SeparatedTexts, DismantlingIntoSlotsAndLists) {
    std::string parts[3];
    EXPECT_EQ(DismantleConcatedStr("a,b,", ",", parts), 2);
    EXPECT_EQ(DismantleConcatedStr("a,,b", ",", parts), 3);
    EXPECT_EQ(parts[1], "");
    EXPECT_EQ(DismantleConcatedStr("", ",", parts), 0);
    EXPECT_EQ(MessageOf<Rtl::EConvertError>([&] { DismantleConcatedStr("1,2,3,4", ",", parts); }),
              "More substrings in the source string as in the passed array");
    EXPECT_EQ(parts[2], "3"); // the slots filled before stay
    std::int32_t ints[2] = {};
    EXPECT_EQ(DismantleConcatedInts(" 4 ; -5", ";", ints), 2);
    EXPECT_EQ(ints[1], -5);
    EXPECT_THROW(DismantleConcatedInts("4;;5", ";", ints), Rtl::EConvertError);
    Rtl::TStringList list;
    list.Add("first");
    EXPECT_EQ(ConcatedStrToStringList("x|y|", "|", &list), 2);
    EXPECT_EQ(StringListToString(&list), "first\r\nx\r\ny");
    EXPECT_EQ(GetLastLineFromListText("a\r\nb\rc\n"), "c");
    EXPECT_EQ(GetLastLineFromListText(""), "");
}

TEST(Templates, PlaceholdersAndLists) {
    struct Case {
        const char* text;
        int pos, len, index;
    } cases[] = {
        {"%s", 1, 2, -1},   {"%:s", 1, 3, -1}, {"%2s", 1, 3, 2}, {"%2:s", 1, 4, 2}, {"%2:S", 1, 4, 2},
        {"%-5s", 0, 0, -1}, {"%.3s", 0, 0, -1}, {"%d", 0, 0, -1}, {"%%s", 2, 2, -1}, {"ab %12:s", 4, 5, 12},
    };
    for (const Case& c : cases) {
        int pos, len, index;
        FindFormatSequence(c.text, 1, pos, len, index);
        EXPECT_EQ(pos, c.pos) << c.text;
        if (c.pos) {
            EXPECT_EQ(len, c.len) << c.text;
        }
        EXPECT_EQ(index, c.index) << c.text;
    }
    Rtl::TStringList one;
    one.Add("x");
    EXPECT_EQ(FormatFromList("%s and %s", &one, true), "x and %s");
    EXPECT_EQ(FormatFromList("%s and %s", nullptr, true), "%s and %s");
    const std::string ab[] = {"a", "b"};
    EXPECT_EQ(FormatFromStringArray("%1:s%0:s", ab), "ba");
    const std::string abc[] = {"a", "b", "c"};
    EXPECT_EQ(FormatFromStringArray("%s", abc), "a\r\nb\r\nc");
    const std::string inserted[] = {"%s", "z"};
    EXPECT_EQ(FormatFromStringArray("%s-%s", inserted), "%s-z"); // an inserted placeholder is not expanded
    EXPECT_EQ(FormatFromListText("%1:s %0:s", "one\ntwo", false), "two one");
}

TEST(Scrambler, RoundTripsAndRefusesOtherKeys) {
    for (const std::string text : {"", "a", "secret", "a longer text with blanks", "\xC3\xA4\x7F\x01"}) {
        for (bool random : {false, true}) {
            std::string s = text;
            EncryptString(s, "Key", 20, random);
            EXPECT_GE(s.size(), 20u) << text;
            EXPECT_EQ(s.size() % 2, 0u);
            std::string wrong = s;
            std::string right = s;
            EXPECT_TRUE(DecryptString(right, "Key")) << text;
            EXPECT_EQ(right, text);
            if (!DecryptString(wrong, "Other")) {
                EXPECT_EQ(wrong, s); // unchanged on failure
            }
        }
    }
    // Of many texts another key finds almost none.
    int accepted = 0;
    for (int i = 0; i < 200; ++i) {
        std::string s = "text" + std::to_string(i);
        EncryptString(s, "alpha", 20, true);
        accepted += DecryptString(s, "beta");
    }
    EXPECT_LT(accepted, 10);
    // Without random filling the form is fixed: the filler cycle starts at "a" on every call.
    std::string a = "pw", b = "pw";
    EncryptString(a, "", 20, false);
    EncryptString(b, "", 20, false);
    EXPECT_EQ(a, b);
    // Unscrambled without a key: each filler goes in front, so they run "f" down to "a" before the marker.
    EXPECT_EQ(a.substr(2, 18), "666564636261017077"); // ... then "pw"
    std::string empty;
    EXPECT_TRUE(DecryptString(empty, "k"));
    EXPECT_EQ(empty, "");
    std::string odd = "zz";
    EXPECT_FALSE(DecryptString(odd, ""));
    // The password helpers derive their key from the name.
    const std::string scrambled = CryptPW("*user", "pass");
    EXPECT_EQ(DeCryptPW("domain.USER", scrambled), "pass");
    EXPECT_TRUE(ComparePW("user", scrambled, CryptPW("user", "pass")));
    EXPECT_EQ(DeCryptPW("other", "not scrambled"), "not scrambled");
}

} // namespace StringManipulationTests
