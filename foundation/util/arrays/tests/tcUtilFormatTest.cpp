/*
 * Checks the text routines, mostly with tables of calls and expected texts: numbers, dates,
 * durations, ages, padding, splitting, joining, names, XML escaping, lenient parsing, byte text
 * and error texts. Date builds date values from calendar parts, and V turns a string array into a
 * vector that compares whole. Most tests depend on nothing but their own inputs; the one for
 * two-digit years reads the clock and changes a setting of the whole process.
 */
#include "foundation/util/arrays/tcUtilFormat.h"

#include "foundation/util/time/DateCalc.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

using namespace BaseRuntime;
namespace U = BaseRuntime::tcUtil;

namespace {

double Date(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    DateCalc::TDateParts p;
    p.Year = y;
    p.Month = m;
    p.Day = d;
    p.Hour = h;
    p.Minute = mi;
    p.Second = s;
    double v = 0;
    // The check also does the work, as TryEncode fills v. An impossible date is recorded as a
    // failure, but the helper still returns, so the test goes on with a value that means nothing.
    EXPECT_TRUE(DateCalc::TryEncode(p, v));
    return v;
}

std::vector<std::string> V(const TtcStringArray& a) { return std::vector<std::string>(a.begin(), a.end()); }

} // namespace

TEST(tcUtilFormat, NumberRenderings) {
    struct Case {
        // got is computed while the table is being built, so a call that raised would end the test
        // before the first comparison.
        std::string got, expected;
    };
    // The width is a minimum for the number: -1,234.6 has 8 characters and gets two blanks to
    // reach 10. PrettyKMG pads before it adds the prefix, so width 4 gives "  -3M" with 5
    // characters, and 1536 / 1024 = 1.5 rounds to 2k. PrettyMetric trims its result, so width 12
    // leaves no blanks. Its small values keep the larger prefix for long: 0.002 stays plain, while
    // 0.0005 becomes 0.5 m.
    const Case cases[] = {
        {U::PrettyNum(1234.567, 0, 2), "1,234.57"},
        {U::PrettyNum(-1234.567, 10, 1), "  -1,234.6"},
        {U::PrettyNum(2.5, 3, 0), "  3"},
        {U::PrettyKMG(1536, 0), "2k"},
        {U::PrettyKMG(1023, 0), "1,023"},
        {U::PrettyKMG(std::ldexp(1.0, 70), 0), "1,024E"},
        {U::PrettyKMG(-3 * 1048576.0, 4), "  -3M"},
        {U::PrettyMetric(0.0005, 0, 1), "0.5 m"},
        {U::PrettyMetric(0.002, 0, 3), "0.002"},
        {U::PrettyMetric(1500, 0, 1), "1.5 k"},
        {U::PrettyMetric(-1500, 12, 1), "-1.5 k"},
        {U::PrettyMetric(0, 0, 2), "0.00"},
        {U::PrettyMetric(3.3e-7, 0, 2), "0.33 \xC2\xB5"},
        {U::PrettyMetric(3.3e-5, 0, 0), "0 m"},
        {U::PrettyMetric(1e20, 0, 0), "100 E"},
        {U::PrettyMetric(2e-17, 0, 2), "0.02 f"},
        {U::PrettyMetric(std::nan(""), 0, 0), "NAN f"}, // unordered counts as below the range
        {U::PrettySigFigs(1234.5, 0, 3), "1,230"},
        {U::PrettySigFigs(-1234.5, 8, 2), "  -1,200"},
        {U::PrettySigFigs(0.05, 0, 3), "0.050"},
        {U::PrettySigFigs(0, 0, 3), "0.00"},
        {U::PrettySigFigs(1.5e308, 0, 3), "INF"},
        {U::PrettySigFigs(1e-320, 0, 2), "0.0"},
        {U::PrettySigFigs(1234.5, 0, 20), "1,234.50000000000000000000"},
        {U::PrettySigFigs(std::numeric_limits<double>::quiet_NaN(), 0, 3),
         "Math error calculating significant figures: Invalid floating point operation"},
        {U::PrettyBool(true), "true"},
        {U::PrettyBool(false), "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(tcUtilFormat, DatesDurationsAndAges) {
    const double d = Date(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(U::PrettyDate(d), "Mar 05, 2024");
    EXPECT_EQ(U::PrettyDateTime(d, false), "Mar 05, 2024 14:07");
    EXPECT_EQ(U::PrettyDateTime(d, true), "Mar 05, 2024 14:07:09");
    EXPECT_EQ(U::PrettyDate(DateCalc::NullDate), "");
    EXPECT_EQ(U::PrettyDateTime(DateCalc::NullDate, true), "");
    // The year is filled up to four digits.
    EXPECT_EQ(U::PrettyDate(Date(1, 12, 31)), "Dec 31, 0001");

    struct Duration {
        double days;
        const char* text;
    };
    // Seconds are rounded to four decimals and trailing zeros dropped, so a third of a second
    // gives .3333. 1.4999999999 days is less than 0.00001 seconds short of 36 hours, and the
    // rounding has to carry through seconds and minutes to give 36:00:00.
    const Duration durations[] = {{1.5, "36:00:00"},           {-0.25, "6:00:00"},     {0, "0:00:00"},
                                  {1.0 / 1440, "0:01:00"},     {62.5 / 86400, "0:01:02.5"},
                                  {1.0 / 86400 / 3, "0:00:00.3333"}, {1.4999999999, "36:00:00"}};
    for (const Duration& c : durations) EXPECT_EQ(U::PrettyHHMMSS(c.days), c.text) << c.days;

    struct Age {
        double later, earlier;
        const char* text;
    };
    const double later = Date(2024, 3, 10);
    // Years are used from 24 whole months on: 10 March 2022 gives 2 Y, one day later gives 23 M.
    // Below one whole month days are used, so 15 February to 10 March 2024 is 14 + 10 = 24 D. Time
    // of day does not count, so an earlier moment 0.9 days ahead on the same date is still 0 D.
    const Age ages[] = {
        {later, Date(2020, 3, 11), "3 Y"},  {later, Date(2020, 3, 10), "4 Y"},  {later, Date(2022, 5, 10), "22 M"},
        {later, Date(2022, 3, 10), "2 Y"},  {later, Date(2022, 3, 11), "23 M"}, {later, Date(2024, 2, 15), "24 D"},
        {later, Date(2024, 2, 10), "1 M"},  {later, Date(2023, 12, 10), "3 M"}, {later, Date(2023, 12, 11), "2 M"},
        {later, later + 0.9, "0 D"},        {later, Date(2025, 1, 1), "? ?"},   {later, 0.5, "? ?"},
    };
    for (const Age& c : ages) EXPECT_EQ(U::PrettyAge(c.later, c.earlier), c.text) << c.text;
}

TEST(tcUtilFormat, PaddingAndRepetition) {
    EXPECT_EQ(U::Fill(3, "ab"), "ababab");
    EXPECT_EQ(U::Fill(-1, "ab"), "");
    EXPECT_EQ(U::Pad("abc", 5, '.'), "abc..");
    // The width is exact and not a minimum: longer text is cut, and width 0 gives an empty text.
    EXPECT_EQ(U::Pad("abcdef", 3, '.'), "abc");
    EXPECT_EQ(U::Pad("", 3, '-'), "---");
    EXPECT_EQ(U::Pad("abc", 0, '-'), "");
    EXPECT_EQ(U::PadCentre("ab", 10, '*'), "***ab*****");
    EXPECT_EQ(U::PadCentre("abc", 2, '*'), "ab");
    EXPECT_EQ(U::PadCentre("", 4, '*'), "****");
    EXPECT_EQ(U::PadCentre("ab", 4, '*'), "ab**");
    EXPECT_EQ(U::PadCentre("ab", -4, '*'), "");
}

TEST(tcUtilFormat, Splitting) {
    struct Case {
        TtcStringArray got;
        std::vector<std::string> expected;
    };
    // With a limit the last part keeps its delimiters, as ",b" shows. A delimiter at the end
    // yields a final empty part, and empty text yields one empty part, or none when the delimiter
    // is empty too. A zero byte ends the search: the comma behind it does not split, and
    // SplitWhiteSpace drops the c that follows it. Such texts need an explicit length, as a plain
    // literal would end at the zero.
    const Case cases[] = {
        {U::Split(",", "a,,b", 0), {"a", "", "b"}},
        {U::Split(",", "a,,b", 2), {"a", ",b"}},
        {U::Split(",", "a,,b", 1), {"a,,b"}},
        {U::Split("", "abc", 2), {"a", "bc"}},
        {U::Split("", "abc", 0), {"a", "b", "c"}},
        {U::Split("", "abc", 3), {"a", "b", "c"}},
        {U::Split("", "", 0), {}},
        {U::Split(",", "", 0), {""}},
        {U::Split("::", "a::b::", 0), {"a", "b", ""}},
        {U::Split(",", std::string("a\0,b", 4), 0), {std::string("a\0,b", 4)}},
        {U::SplitWhiteSpace("  a  b c ", 2), {"a", "b c "}},
        {U::SplitWhiteSpace("  a  b c ", 0), {"a", "b", "c"}},
        {U::SplitWhiteSpace("\t\r\n ", 0), {}},
        {U::SplitWhiteSpace("a b", 1), {"a b"}},
        {U::SplitWhiteSpace(std::string("a b\0c", 5), 0), {"a", "b"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(V(cases[i].got), cases[i].expected) << "case " << i;
}

TEST(tcUtilFormat, JoiningAndCleanUp) {
    EXPECT_EQ(U::Join(TtcStringArray{"a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(U::Join(TtcStringArray(), ","), "");
    const std::vector<std::string> v{"x"};
    EXPECT_EQ(U::Join(v, ","), "x");
    // The test remains the owner of the list: Join reads it, and Free releases it after the check.
    Rtl::TStringList* lines = Rtl::New<Rtl::TStringList>();
    lines->Add("one");
    lines->Add("two");
    EXPECT_EQ(U::Join(lines, "|"), "one|two");
    lines->Free();

    // Each run shrinks to its first character: blank, TAB, blank gives one blank, two TABs give a
    // blank, and LF, blank, LF gives one LF. The run at the end is shortened but not removed.
    EXPECT_EQ(U::CompactSpaces("a \t b\t\tc\n \nd  "), "a b c\nd ");
    // The blank stays, as it is not a control character, and so does the byte E9, which a signed
    // comparison would take for a value below 32.
    EXPECT_EQ(U::StripWhiteSpace(std::string("a\tb\0c \xE9\r\n", 9), true), "abc \xE9");
    const char text[] = "hello";
    EXPECT_EQ(U::ExtractString(text + 1, text + 4), "ell");
    EXPECT_EQ(U::ExtractString(text + 4, text + 1), "");

    // The first "bc" is followed by a zero byte, so the search for "bcd" has to go on past it and
    // finds the match at 5.
    const char buf[] = {'a', 0, 'b', 'c', 0, 'b', 'c', 'd'};
    EXPECT_EQ(U::StrPosN("bcd", buf, sizeof buf), buf + 5);
    EXPECT_EQ(U::StrPosN("bc", buf, sizeof buf), buf + 2);
    // With 7 bytes the final d lies outside, and a match has to fit within the size completely.
    EXPECT_EQ(U::StrPosN("bcd", buf, 7), nullptr);
    EXPECT_EQ(U::StrPosN("", buf, sizeof buf), nullptr);
    EXPECT_EQ(U::StrPosN(nullptr, buf, sizeof buf), nullptr);
    EXPECT_EQ(U::StrPosN("abcdefghij", buf, sizeof buf), nullptr);
    EXPECT_EQ(U::StrPosN("a", buf, 0), nullptr);
}

TEST(tcUtilFormat, CombineName) {
    using Rtl::Variant;
    EXPECT_EQ(U::CombineName("Dr", "Ann", "", "Lee", "", "PhD", false), "Dr Ann Lee, PhD");
    EXPECT_EQ(U::CombineName("Dr", "Ann", "", "Lee", "", "PhD", true), "Lee, Dr Ann, PhD");
    // An unassigned variant, a null and a number count as missing parts, and none of them leaves a
    // stray blank or comma behind.
    EXPECT_EQ(U::CombineName(Variant(), "Ann", Variant::Null(), "Lee", 5, "", true), "Lee, Ann");
    EXPECT_EQ(U::CombineName("", "", "", "Lee", "", "", true), "Lee");
    EXPECT_EQ(U::CombineName("", "", "", "", "", "", false), "");
}

TEST(tcUtilFormat, XmlEscapingBothWays) {
    struct Case {
        std::string text;
        bool quotes, breaks;
        std::string xml;
        std::string back; // what the reverse gives, when not the text itself
    };
    // A character is referred to by its code point and not by its bytes: C3 A9 gives 3 * 64 + 41 =
    // 233, which is E9 in hexadecimal. With the breaks flag a TAB is escaped as well as LF and CR.
    const Case cases[] = {
        {"a<b & 'c'", true, false, "a&lt;b &amp; &apos;c&apos;", ""},
        {"say \"hi\"", false, false, "say \"hi\"", ""},
        {"say \"hi\"", true, false, "say &quot;hi&quot;", ""},
        {"a\tb\nc\r", false, true, "a&#x09;b&#x0A;c&#x0D;", ""},
        {"a\tb\nc\r", false, false, "a\tb\nc\r", ""},
        {"plain ~", true, true, "plain ~", ""},
        // UTF-8 characters as references to their code points.
        {std::string("\x01\x7F\xC3\xA9", 4), false, false, "&#x01;&#x7F;&#xE9;", ""},
        {"\xC2\xAE \xE2\x82\xAC \xF0\x9F\x98\x80", false, false, "&#xAE; &#x20AC; &#x1F600;", ""},
        // Bytes that are not UTF-8 (and U+FFFF, which XML does not allow) byte by byte; they read back as the
        // Latin-1 characters of their values.
        {"a\xE9", false, false, "a&#xE9;", "a\xC3\xA9"},
        {"\xE2\x82", false, false, "&#xE2;&#x82;", "\xC3\xA2\xC2\x82"},
        {"\xEF\xBF\xBF", false, false, "&#xEF;&#xBF;&#xBF;", "\xC3\xAF\xC2\xBF\xC2\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U::StrToXML(c.text, c.quotes, c.breaks), c.xml);
        // An empty back stands for the text itself, so a case cannot ask for an empty reverse of a
        // text that is not empty.
        EXPECT_EQ(U::XMLToStr(c.xml), c.back.empty() ? c.text : c.back) << c.xml;
    }
    struct Decode {
        std::string xml, text;
    };
    // An unknown or unfinished entity loses its ampersand and keeps the rest, while a malformed or
    // out-of-range numeric reference stays whole. 110000 is one above the last code point, 10FFFF,
    // and larger numbers must not wrap into the valid range. Decoding is a single pass: the
    // ampersand made from &amp; does not combine with the lt; behind it.
    const Decode decodes[] = {
        {"&#65;&#x42;&foo;", "ABfoo;"},  {"&#x4a;", "J"},           {"&#300;", "\xC4\xAC"},
        {"&#x1FF;", "\xC7\xBF"},         {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&#x110000;", "&#x110000;"},    {"&#xD800;", "&#xD800;"}, // no character: kept as text
        {"&#x123456789;", "&#x123456789;"}, {"&#xFFFFFFFF;", "&#xFFFFFFFF;"},
        {"&#;", "&#;"},                   {"&#65", "&#65"},          {"a&", "a"},
        {"&amp;lt;", "&lt;"},            {"&lt", "lt"},
    };
    for (const Decode& c : decodes) EXPECT_EQ(U::XMLToStr(c.xml), c.text) << c.xml;
}

TEST(tcUtilFormat, LenientParsing) {
    // Words are not recognised as such: a T in either case makes the text true, and NOT contains
    // one.
    EXPECT_TRUE(U::StrToBool("NOT"));
    EXPECT_TRUE(U::StrToBool("yes, it's true"));
    EXPECT_FALSE(U::StrToBool("no"));
    EXPECT_TRUE(U::StrToBoolDef("maybe", true));
    EXPECT_FALSE(U::StrToBoolDef("maybe", false));
    // The F decides here, so the default of true is not used; "maybe" above has neither letter and
    // takes the default.
    EXPECT_FALSE(U::StrToBoolDef("off", true));
    EXPECT_TRUE(U::StrToBoolDef("fat", false)) << "a T anywhere wins over an F";
    EXPECT_EQ(U::StrToFloatDef(" 1.5e3 ", 0), 1500);
    EXPECT_EQ(U::StrToFloatDef("-.5", 0), -0.5);
    EXPECT_EQ(U::StrToFloatDef("1,5", 7), 7);
    EXPECT_EQ(U::StrToFloatDef("", 7), 7);
    // The C function strtod would accept this word as infinity; here it yields the default, just
    // as the decimal comma above does.
    EXPECT_EQ(U::StrToFloatDef("inf", 7), 7);
    struct Hex {
        const char* text;
        std::int32_t def, value;
    };
    // The digits fill the 32 bits as they stand, so FFFFFFFF reads as -1. A ninth digit gives the
    // default and not a cut-off number. A leading blank is refused, unlike in StrToFloatDef.
    const Hex hex[] = {{"FFFFFFFF", 0, -1}, {"123456789", 7, 7}, {"", 7, 7},          {"7fffffff", 0, 2147483647},
                       {"80000000", 0, -2147483647 - 1}, {"1g", 7, 7}, {"aB", 0, 0xAB}, {" 1", 7, 7}};
    for (const Hex& c : hex) EXPECT_EQ(U::HexToIntDef(c.text, c.def), c.value) << c.text;
}

TEST(tcUtilFormat, TextsAndBytes) {
    // The explicit length keeps the zero byte and what follows it, since a text built from the
    // literal alone would end after the a.
    const std::string s("a\0\xFF", 3);
    TtcByteArray b = U::StringToByteArray(s);
    ASSERT_EQ(b.Length(), 3);
    EXPECT_EQ(b[2], 0xFF);
    EXPECT_EQ(U::ByteArrayToString(b), s);
    EXPECT_EQ(U::StringToByteArray("").Length(), 0);
    EXPECT_EQ(U::ByteArrayToString(TtcByteArray()), "");
}

TEST(tcUtilFormat, RunTimeErrorTexts) {
    struct Case {
        std::uint16_t code;
        const char* text;
    };
    // 7 and 155 have no text of their own and fall back to the number, as does 65535, the largest
    // code the parameter can hold.
    const Case cases[] = {{2, "File not found"},          {18, "No more files"},   {102, "File not ASSIGNed"},
                          {106, "Invalid numeric format"}, {154, "Bad structure length in drive request"},
                          {162, "Hardware failure"},       {7, "Error #7"},        {155, "Error #155"},
                          {65535, "Error #65535"}};
    for (const Case& c : cases) EXPECT_EQ(U::Error_message(c.code), c.text);
}

TEST(tcUtilFormat, TwoDigitYearPivot) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The window is counted back from the current year, so the expected values are computed from
    // the local clock; fixed numbers would fail when the year changes.
    const int year = local.tm_year + 1900;
    U::SetY2KPivot(50);
    // In 2024 a pivot of 50 would give 2024 - 1950 + 1 = 75.
    EXPECT_EQ(U::TwoDigitYearCenturyWindow(), year - 1950 + 1);
    // A pivot above 99 counts by its last two digits, so 130 acts as 30.
    U::SetY2KPivot(130);
    EXPECT_EQ(U::TwoDigitYearCenturyWindow(), year - 1930 + 1);
    U::SetY2KPivot(0);
    EXPECT_EQ(U::TwoDigitYearCenturyWindow(), year - 1900 + 1);
    // The setting remains in force after the test, so it ends with a pivot of 50 and not with the
    // edge case 0.
    U::SetY2KPivot(50);
}
