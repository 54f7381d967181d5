/*
 * Pins down the string routines of QblStrings, the text builder TQblFastString and
 * TWildCardMatcher with small literal inputs. Most tests call a routine directly and compare its
 * result; the parsing and in-place routines also change their argument, so those tests check what
 * is left in it. The edge cases matter most here: empty text, missing delimiters, positions
 * outside the text, embedded NULs and full buffers. Accented letters are written as UTF-8 bytes,
 * which shows which routines fold case beyond ASCII and which do not.
 */
#include "foundation/base/strings/QblStrings.h"

#include "platform/rtl/Lists.h"

#include <gtest/gtest.h>

#include <cstring>

namespace QblStringsTests {

using namespace BaseRuntime;
using namespace BaseRuntime::QblStrings;

TEST(QblStrings, GetStringIndexFoldsAsciiUnlessCaseSensitive) {
    const TStringArray set{"ABC", "abc"};
    // The first match wins: without case sensitivity "ABC" at index 0 already fits, with it only
    // "abc" at index 1 does.
    EXPECT_EQ(GetStringIndex("abc", set, false), 0);
    EXPECT_EQ(GetStringIndex("abc", set, true), 1);
    EXPECT_EQ(GetStringIndex("xyz", set, false), -1);
    EXPECT_EQ(GetStringIndex("abc", {}, false), -1);
    EXPECT_TRUE(InStringSet("Abc", set, false));
    EXPECT_FALSE(InStringSet("Abc", set, true));
    // ASCII-only: accented letters do not fold here
    EXPECT_EQ(GetStringIndex("\xC3\xA9", {"\xC3\x89"}, false), -1);
}

// Commas and blanks both separate fields and quotes hold a field together, so a b counts as one
// entry only when quoted. Empty text has no fields and therefore does not match even an empty
// entry.
TEST(QblStrings, AnyStringInSetSplitsLikeDelimitedText) {
    EXPECT_TRUE(AnyStringInSet("x, y ,ERR", {"ERR"}));
    EXPECT_TRUE(AnyStringInSet("\"a b\",c", {"a b"}));
    EXPECT_FALSE(AnyStringInSet("a b", {"a b"}));
    EXPECT_TRUE(AnyStringInSet("a b", {"b"}));
    EXPECT_FALSE(AnyStringInSet("", {""}));
    EXPECT_FALSE(AnyStringInSet("err", {"ERR"}));
    // A doubled quote inside a quoted field stands for one quote, so the field reads q"x.
    EXPECT_TRUE(AnyStringInSet("a,,\"q\"\"x\", b c,", {"q\"x"}));
}

TEST(QblStrings, CharPosScansUpToTheFirstNul) {
    // The length is given because the constructor would otherwise stop at the NUL and drop the c.
    const std::string withNul("ab\0c", 4);
    // Expected positions count from 1, and 0 means not found. A length of -1 takes the whole text,
    // while 2 hides the d of "bcd". The sorted cases use text in ascending order and try
    // characters below, inside and above its range.
    struct Case {
        char c;
        std::string_view text;
        int length;
        bool sorted;
        int expected;
    } cases[] = {
        {'b', "abc", -1, false, 2}, {'c', withNul, -1, false, 0}, {'\0', withNul, -1, false, 0},
        {'x', "", -1, false, 0},    {'a', "bcd", -1, true, 0},    {'e', "bcd", -1, true, 0},
        {'d', "bcd", 2, true, 0},   {'c', "bcd", 2, true, 2},     {'c', "bcd", 3, true, 2},
    };
    for (const Case& k : cases) EXPECT_EQ(CharPos(k.c, k.text, k.length, k.sorted), k.expected) << k.c << k.text;
    EXPECT_TRUE(FindChar("abc", 'c'));
    EXPECT_FALSE(FindChar("abc", 'd'));
}

TEST(QblStrings, SearchingAndComparing) {
    EXPECT_TRUE(StartMatch("", "abc"));
    EXPECT_TRUE(StartMatch("ab", "abc"));
    EXPECT_FALSE(StartMatch("abcd", "abc"));
    EXPECT_TRUE(StringsMatch("", "", '?'));
    // The mask character stands for exactly one character, so both texts must have the same
    // length.
    EXPECT_TRUE(StringsMatch("abc", "a?c", '?'));
    EXPECT_FALSE(StringsMatch("abc", "a?", '?'));
    // PosR gives the start of the last occurrence, counted from 1; occurrences may overlap, so
    // "aa" is found at 2 in "aaa". An empty or too long pattern gives 0.
    EXPECT_EQ(PosR("ab", "abcab"), 4);
    EXPECT_EQ(PosR("aa", "aaa"), 2);
    EXPECT_EQ(PosR("", "abc"), 0);
    EXPECT_EQ(PosR("abcd", "abc"), 0);
    EXPECT_TRUE(ContainsAllChars("hello", "oleh"));
    // An empty set is contained in everything, yet offers no character that could be found, hence
    // true here and false for ContainsAnyChar.
    EXPECT_TRUE(ContainsAllChars("hello", ""));
    EXPECT_FALSE(ContainsAllChars("hello", "hz"));
    EXPECT_TRUE(ContainsAnyChar("hello", "zo"));
    EXPECT_FALSE(ContainsAnyChar("hello", ""));
    EXPECT_EQ(CharCount("banana", 'a'), 3);
    // The string form returns one count per character asked for, in that order: a 3, n 2, x 0. A
    // single-character string still gives a vector, unlike the char form.
    EXPECT_EQ(CharCount("banana", "anx"), (std::vector<std::uint32_t>{3, 2, 0}));
    EXPECT_EQ(CharCount("banana", "b"), (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(CharCount("banana", "").empty());
    EXPECT_EQ(MaxStr("a", "b"), "b");
    EXPECT_EQ(MinStr("a", "b"), "a");
    EXPECT_EQ(Iif(true, "x", "y"), "x");
    EXPECT_EQ(Iif(false, "x", "y"), "y");
}

TEST(QblStrings, Words) {
    // A run of delimiters counts as one, and those at either end make no empty words.
    EXPECT_EQ(WordCount("  one two,,three ", " ,"), 3);
    EXPECT_EQ(WordCount("", " "), 0);
    int pos = 0;
    EXPECT_TRUE(WordPosition(2, "  one two,,three ", " ,", pos));
    // Counted from 1: two blanks, "one" on 3 to 5, a blank on 6, so "two" starts at 7.
    EXPECT_EQ(pos, 7);
    EXPECT_FALSE(WordPosition(4, "  one two,,three ", " ,", pos));
    EXPECT_EQ(ExtractWord(3, "  one two,,three ", " ,"), "three");
    EXPECT_EQ(ExtractWord(1, "one", " "), "one");
    EXPECT_EQ(ExtractWord(2, "one", " "), "");
}

// IsTrue accepts whole words from several languages in any of the cases tried here, but not short
// forms such as y or on.
TEST(QblStrings, IsTrueAndIsUpper) {
    for (const char* yes : {"yes", "Ja", "1", "TRUE", "sant"}) EXPECT_TRUE(IsTrue(yes)) << yes;
    for (const char* no : {"y", "on", "", "0", "false"}) EXPECT_FALSE(IsTrue(no)) << no;
    // Digits and blanks do not count against upper case; a lower-case letter does, accented ones
    // included.
    EXPECT_TRUE(IsUpper("ABC 1"));
    EXPECT_FALSE(IsUpper("ABc"));
    EXPECT_FALSE(IsUpper("\xC3\xA9"));
    EXPECT_TRUE(IsUpper("\xC3\x89"));
}

// The plain forms cut at the first occurrence, the R forms at the last. When the delimiter is
// missing or empty, Before returns the whole text and After returns nothing. The last argument
// asks for case sensitivity.
TEST(QblStrings, BeforeAfterAroundFirstAndLastOccurrence) {
    EXPECT_EQ(Before("a=b=c", "=", true), "a");
    EXPECT_EQ(After("a=b=c", "=", true), "b=c");
    EXPECT_EQ(BeforeR("a=b=c", "=", true), "a=b");
    EXPECT_EQ(AfterR("a=b=c", "=", true), "c");
    EXPECT_EQ(Before("abc", "x", true), "abc");
    EXPECT_EQ(After("abc", "x", true), "");
    EXPECT_EQ(Before("abc", "", true), "abc");
    EXPECT_EQ(After("abc", "", true), "");
    EXPECT_EQ(Before("oneANDtwo", "and", true), "oneANDtwo");
    EXPECT_EQ(Before("oneANDtwo", "and", false), "one");
    EXPECT_EQ(After("oneANDtwo", "and", false), "two");
    // locale folding also folds accented letters, and cuts the original text
    EXPECT_EQ(After("x\xC3\x89Ty", "\xC3\xA9t", false), "y");
    EXPECT_EQ(AfterR("aXbxc", "x", false), "c");
}

// Each call returns one field and leaves the rest in s, without the delimiter. With the third
// argument true, both the field and the rest are trimmed. Empty text gives an empty field again,
// so a loop has to test s and not the result.
TEST(QblStrings, ParseTakesFieldsOffTheFront) {
    std::string s = "a, b ,c";
    EXPECT_EQ(Parse(s, ",", true, true), "a");
    EXPECT_EQ(s, "b ,c");
    EXPECT_EQ(Parse(s, ",", true, true), "b");
    EXPECT_EQ(s, "c");
    EXPECT_EQ(Parse(s, ",", true, true), "c");
    EXPECT_EQ(s, "");
    EXPECT_EQ(Parse(s, ",", true, true), "");
    EXPECT_EQ(s, "");

    s = " x ;; y ";
    EXPECT_EQ(Parse(s, ";", false, true), " x ");
    // Only one delimiter is taken off, so the second semicolon yields an empty field on the next
    // call.
    EXPECT_EQ(s, "; y ");
    EXPECT_EQ(ParseL(s, ";", false, true), "");
    EXPECT_EQ(s, " y ");

    s = "whole";
    EXPECT_EQ(Parse(s, "|", true, true), "whole");
    EXPECT_EQ(s, "");
    s = "whole";
    // Without a delimiter the two directions differ: Parse hands out the whole text and empties s,
    // ParseR returns nothing and leaves s as it was.
    EXPECT_EQ(ParseR(s, "|", true, true), "");
    EXPECT_EQ(s, "whole");
    s = "a.b.c";
    EXPECT_EQ(ParseR(s, ".", false, true), "c");
    EXPECT_EQ(s, "a.b");
    s = "keyANDvalue";
    EXPECT_EQ(ParsePrimL(s, "and", false, false), "key");
    EXPECT_EQ(s, "value");
}

TEST(QblStrings, ParseSCutsTheRestToItsMaximum) {
    std::string s = "ab,cdefgh";
    // The maximum applies to what stays behind, not to the field returned: "cdefgh" is cut to
    // "cde".
    EXPECT_EQ(ParseS(s, 3, ",", false, true), "ab");
    EXPECT_EQ(s, "cde");
    std::string longText(300, 'x');
    longText[0] = ',';
    EXPECT_EQ(ParsePrimS(longText, 255, ",", false, true), "");
    // The 300 characters are first cut to 255, then the leading comma goes with its empty field:
    // 255 - 1 = 254.
    EXPECT_EQ(longText.size(), 254u); // the text itself is a short string of 255 characters at most
}

// The number of elements is the number of delimiters plus one, so empty text gives one empty
// element.
TEST(QblStrings, StringToArrayHasOneElementPerField) {
    EXPECT_EQ(StringToArray("a, b,c", ',', true), (TStringArray{"a", "b", "c"}));
    EXPECT_EQ(StringToArray("a,,c", ',', false), (TStringArray{"a", "", "c"}));
    EXPECT_EQ(StringToArray("", ',', false), (TStringArray{""}));
    // trimming can empty the rest early: the elements left over stay empty
    EXPECT_EQ(StringToArray("a, ,", ',', true), (TStringArray{"a", "", ""}));
}

TEST(QblStrings, JoinAndConcat) {
    // The separator goes in only when both sides have text.
    EXPECT_EQ(Join("", "x", ", ", 65535), "x");
    EXPECT_EQ(Join("x", "", ", ", 65535), "x");
    EXPECT_EQ(Join("a", "b", "\r\n", 65535), "a\r\nb");
    // The maximum cuts the joined text, separator included: "abc-def" becomes "abc-d".
    EXPECT_EQ(Join("abc", "def", "-", 5), "abc-d");
    std::string acc;
    // The text grows from 4 by 6 each time to 46; the next join would give 52 and is cut to 50,
    // where it stays.
    for (int i = 0; i < 100; ++i) acc = Join(acc, "line", "\r\n", 50);
    EXPECT_EQ(acc.size(), 50u);
    EXPECT_EQ(ConcatStrings({"a", "", "b"}, ", ", false), "a, , b");
    // With true, empty elements are skipped together with their separator.
    EXPECT_EQ(ConcatStrings({"a", "", "b"}, ", ", true), "a, b");
    EXPECT_EQ(ConcatStrings({}, ", ", true), "");
}

// WrapLine returns the first line and puts what remains into rest, dropping the blank or line
// break it cut at. Starting the next call with rest wraps a whole text.
TEST(QblStrings, WrapLineBreaksAtBreakCharactersOutsideQuotes) {
    const TCharSet breaks{' '};
    std::string rest;
    EXPECT_EQ(WrapLine("short", rest, 10, breaks, "\r\n"), "short");
    EXPECT_EQ(rest, "");
    // Nine characters reach into "three", so the cut goes back to the blank after "two".
    EXPECT_EQ(WrapLine("one two three four", rest, 9, breaks, "\r\n"), "one two");
    EXPECT_EQ(rest, "three four");
    // The limit falls inside the quotes, whose blanks do not count, so the break goes back to the
    // one after "say".
    EXPECT_EQ(WrapLine("say 'a b c d' end", rest, 6, breaks, "\r\n"), "say");
    EXPECT_EQ(rest, "'a b c d' end");
    // Nothing before the limit can be broken, so the line runs on to the end of the quotes, 9
    // characters instead of 6.
    EXPECT_EQ(WrapLine("'a b c d' end", rest, 6, breaks, "\r\n"), "'a b c d'");
    EXPECT_EQ(rest, "end");
    // A line break already in the text ends the line, even though more would fit into the limit.
    EXPECT_EQ(WrapLine("ab\r\ncd efgh ijkl", rest, 6, breaks, "\r\n"), "ab");
    EXPECT_EQ(rest, "cd efgh ijkl");
    // Without a break character the line exceeds the limit rather than cutting a word.
    EXPECT_EQ(WrapLine("abcdefghij", rest, 4, breaks, "\r\n"), "abcdefghij");
    EXPECT_EQ(rest, "");
    // Wrapping the rest again always makes progress.
    std::string text = "aa\nbb\ncc\ndd", line;
    int lines = 0;
    // The bound of 10 stops the loop if a call ever returned the rest unshortened.
    while (!text.empty() && lines < 10) {
        line = WrapLine(text, rest, 2, breaks, "\n");
        text = rest;
        ++lines;
    }
    EXPECT_EQ(lines, 4);
}

TEST(QblStrings, CaseRoutines) {
    EXPECT_EQ(AnsiUpcase('a'), 'A');
    EXPECT_EQ(AnsiUpcase(U'\u00E9'), U'\u00C9');
    EXPECT_EQ(Caps("\xC3\xA9t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
    EXPECT_EQ(Caps(""), "");
    // Leading blanks and the bracket are passed over to reach the first letter, but a text
    // starting with # or $ stays as it is.
    EXPECT_EQ(FirstCaps("  (hello world"), "  (Hello world");
    EXPECT_EQ(FirstCaps("#tag"), "#tag");
    EXPECT_EQ(FirstCaps("$x"), "$x");
    EXPECT_EQ(FirstCaps("..."), "...");
    // A word starts after a blank or a hyphen, not after a percent sign.
    EXPECT_EQ(MixedCaps("hello big-world 50%off \xC3\xA9t\xC3\xA9"), "Hello Big-World 50%off \xC3\x89t\xC3\xA9");
    // The literal is split so that the e is not read as another digit of the hex escape. The sharp
    // s becomes SS, so the text gains a letter.
    EXPECT_EQ(Capitalize("stra\xC3\x9F" "e", TCapType::ctUpper), "STRASSE");
    EXPECT_EQ(Capitalize("AbC", TCapType::ctLower), "abc");
    EXPECT_EQ(Capitalize("ab cd", TCapType::ctMixedCaps), "Ab Cd");
    EXPECT_EQ(Capitalize("ab cd", TCapType::ctFirstCaps), "Ab cd");
    EXPECT_EQ(Capitalize("ab cd", TCapType::ctNone), "ab cd");
    // Full words and single letters both work, with the first letter in either case; what is not
    // recognized gives ctNone.
    EXPECT_EQ(StrToCapType("first"), TCapType::ctFirstCaps);
    EXPECT_EQ(StrToCapType("l"), TCapType::ctLower);
    EXPECT_EQ(StrToCapType("Mixed"), TCapType::ctMixedCaps);
    EXPECT_EQ(StrToCapType("u"), TCapType::ctUpper);
    EXPECT_EQ(StrToCapType("x"), TCapType::ctNone);
    EXPECT_EQ(StrToCapType(""), TCapType::ctNone);
}

// The Pad forms and Center only fill up and leave longer text alone, while the Extend forms also
// cut it to the width.
TEST(QblStrings, PaddingAndAlignment) {
    EXPECT_EQ(Space(3), "   ");
    EXPECT_EQ(Space(-1), "");
    EXPECT_EQ(Pad("ab", 4), "ab  ");
    EXPECT_EQ(Pad("abcde", 4), "abcde");
    EXPECT_EQ(PadCh("ab", '*', 4), "ab**");
    EXPECT_EQ(LeftPad("ab", 4), "  ab");
    EXPECT_EQ(LeftPadCh("7", '0', 3), "007");
    // Of three spare blanks one goes left and two go right: the odd one lands on the right.
    EXPECT_EQ(Center("ab", 5), " ab  ");
    EXPECT_EQ(Center("abcdef", 5), "abcdef");
    EXPECT_EQ(Extend("ab", 4), "ab  ");
    EXPECT_EQ(Extend("abcdef", 4), "abcd");
    EXPECT_EQ(LeftExtend("ab", 4), "  ab");
    // Text that is too long keeps its front, although the filling goes on the left.
    EXPECT_EQ(LeftExtend("abcdef", 4), "abcd");
    EXPECT_EQ(Align("ab", 4, 'c'), " ab ");
    EXPECT_EQ(Align("ab", 4, 'L'), "ab  ");
    EXPECT_EQ(Align("ab", 4, 'r'), "  ab");
    // An unknown alignment letter returns the text without padding.
    EXPECT_EQ(Align("ab", 4, 'x'), "ab");
    EXPECT_EQ(TrimChLeft("xxaxx", 'x'), "axx");
    EXPECT_EQ(TrimChRight("xxaxx", 'x'), "xxa");
}

TEST(QblStrings, Detab) {
    // Absolute tabs bring the next character to column 8, counted from 1, which takes 7 blanks
    // here. Fixed tabs insert the full 8 wherever they stand.
    EXPECT_EQ(Detab("\tx", 8, TTabType::ttAbsolute), "       x");
    EXPECT_EQ(Detab("\tx", 8, TTabType::ttFixed), "        x");
    // tab stops at the multiples of the size: the next character lands on position 4, then 8
    EXPECT_EQ(Detab("ab\tc\td", 4, TTabType::ttAbsolute), "ab c   d");
    // A tab size of 0 removes the tabs in both modes.
    EXPECT_EQ(Detab("a\tb", 0, TTabType::ttAbsolute), "ab");
    EXPECT_EQ(Detab("a\tb", 0, TTabType::ttFixed), "ab");
}

TEST(QblStrings, Replacing) {
    EXPECT_EQ(ReplaceString("aXa", "a", "aa", true), "aaXaa"); // inserted text is not rescanned
    EXPECT_EQ(ReplaceString("Hello HELLO", "hello", "bye", false), "bye bye");
    EXPECT_EQ(ReplaceString("Hello", "hello", "bye", true), "Hello");
    EXPECT_EQ(ReplaceString("abc", "", "x", true), "abc");
    // Working from the right, the last two letters of "aaa" are replaced first, which leaves a
    // single a in front.
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ab"); // overlapping occurrences resolve from the right
    EXPECT_EQ(ReplaceAll("a.b.c", ".", "::"), "a::b::c");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    // Positions count from 1. A count running past the end is cut off there, and a position of 0
    // or beyond the text changes nothing.
    EXPECT_EQ(ReplaceCharsAtPos("abcdef", 2, 2, "XY"), "aXYdef");
    EXPECT_EQ(ReplaceCharsAtPos("abcdef", 5, 9, "Z"), "abcdZ");
    EXPECT_EQ(ReplaceCharsAtPos("abcdef", 0, 1, "Z"), "abcdef");
    EXPECT_EQ(ReplaceCharsAtPos("abcdef", 7, 1, "Z"), "abcdef");
    std::string v = "a-b-c";
    // Changes its argument in place and returns the result as well.
    EXPECT_EQ(ReplaceChars(v, '-', '+'), "a+b+c");
    EXPECT_EQ(v, "a+b+c");
    EXPECT_EQ(ReplaceMappedChars("abcab", "ab", "xy"), "xycxy");
    // The two maps must be equally long, otherwise the text comes back unchanged. With a character
    // listed twice, the first entry wins.
    EXPECT_EQ(ReplaceMappedChars("abc", "ab", "x"), "abc");
    EXPECT_EQ(ReplaceMappedChars("aa", "aa", "xy"), "xx");
    // Reading stops at the embedded NUL, so the d behind it is lost; the length 7 is what gets the
    // NUL into the string.
    EXPECT_EQ(StripChars(std::string("a-b_c\0d", 7), TCharSet::Of("-_")), "abc");
    EXPECT_EQ(MergeNumber("run ###.txt", 42), "run 42.txt");
    // Only the first run of # is replaced. Its length sets no width: ### takes 42 without padding,
    // and a single # takes -7 whole.
    EXPECT_EQ(MergeNumber("#-#", -7), "-7-#");
    EXPECT_EQ(MergeNumber("none", 1), "none");
}

TEST(QblStrings, ReplaceTagsCharacterForm) {
    // The callback gets the text between the marks and the data pointer passed through unchanged,
    // here a counter of calls.
    auto upper = [](const std::string& tag, void* data) {
        ++*static_cast<int*>(data);
        return tag == "empty" ? std::string() : "<" + tag + ">";
    };
    int calls = 0;
    // A tag left open is dropped together with the text after it, and the callback is not called
    // for it, hence two calls.
    EXPECT_EQ(ReplaceTags("a{x}b{empty}c{open", '{', '}', upper, &calls), "a<x>bc");
    EXPECT_EQ(calls, 2);
    // The first opening mark starts the tag; another one before the closing mark belongs to its
    // text.
    EXPECT_EQ(ReplaceTags("{a{b}", '{', '}', upper, &calls), "<a{b>");
    EXPECT_EQ(ReplaceTags("", '{', '}', upper, &calls), "");
}

TEST(QblStrings, ReplaceTagsStringForm) {
    // The two flags after the callback are case sensitivity and locale folding. Ignoring case
    // alone folds ASCII letters, so the accented tags match only with the second flag set as well.
    auto tagged = [](const std::string& tag, void*) { return "[" + tag + "]"; };
    EXPECT_EQ(ReplaceTags("x<%a%>y<%b", "<%", "%>", tagged, true, false), "x[a]y");
    EXPECT_EQ(ReplaceTags("x<TAG>a</TAG>y", "<tag>", "</tag>", tagged, true, false), "x<TAG>a</TAG>y");
    EXPECT_EQ(ReplaceTags("x<TAG>a</TAG>y", "<tag>", "</tag>", tagged, false, false), "x[a]y");
    EXPECT_EQ(ReplaceTags("x<\xC3\x89>a</\xC3\x89>y", "<\xC3\xA9>", "</\xC3\xA9>", tagged, false, true), "x[a]y");
    EXPECT_EQ(ReplaceTags("x<\xC3\x89>a</\xC3\x89>y", "<\xC3\xA9>", "</\xC3\xA9>", tagged, false, false),
              "x<\xC3\x89>a</\xC3\x89>y");
    EXPECT_EQ(ReplaceTags("abc", "", "", tagged, true, true), "abc");
}

TEST(QblStrings, HexRoutines) {
    const TByteDynArray bytes{0x0A, 0xFF};
    EXPECT_EQ(HexDump(bytes, true), "0A FF");
    EXPECT_EQ(HexDump(bytes, false), "0AFF");
    EXPECT_EQ(HexDump(bytes.data(), 0, true), "");
    EXPECT_EQ(HexDump(TByteDynArray{}, true), "");
    EXPECT_EQ(HexStrToByteDynArray("0A1B2C"), (TByteDynArray{0x0A, 0x1B, 0x2C}));
    // A lone last digit is dropped without an error, while a character that is no hex digit
    // raises.
    EXPECT_EQ(HexStrToByteDynArray("0A1"), (TByteDynArray{0x0A}));
    EXPECT_EQ(HexStrToByteDynArray("ff"), (TByteDynArray{0xFF}));
    EXPECT_THROW(HexStrToByteDynArray("0G"), Rtl::EConvertError);
    const unsigned char raw[] = {'A', 0x01, 0x7F, 0xFF, 0xE9, ' '};
    // Control bytes and 0xFF turn into dots, and 0xE9 becomes an accented letter of two UTF-8
    // bytes, so the result can be longer than the input.
    EXPECT_EQ(HexToAscii(raw, 6), "A...\xC3\xA9 ");
    // One byte above the limit of 32768, which is refused rather than cut.
    std::vector<unsigned char> big(32769, 'x');
    EXPECT_THROW(HexToAscii(big.data(), 32769), Rtl::ERangeError);
    EXPECT_EQ(HexToAscii(big.data(), 32768).size(), 32768u);
}

TEST(QblStrings, GuidTexts) {
    Rtl::TGUID g;
    CreateGUID(g);
    EXPECT_FALSE(g.IsNull());
    const std::string text = GUIDToStr(g);
    EXPECT_EQ(text.size(), 38u);
    // The text form has 38 characters: 36 for the number itself and one brace at each end.
    const std::string bare = text.substr(1, 36);
    EXPECT_EQ(StrToGUID(bare), g);
    // Braces are accepted inside brackets and quotes, with blanks allowed between those. In braces
    // alone the text raises.
    EXPECT_EQ(StrToGUID("['" + text + "']"), g);
    EXPECT_EQ(StrToGUID("[ '" + text + "' ]"), g);
    EXPECT_THROW(StrToGUID(text), Rtl::EConvertError);
    EXPECT_THROW(StrToGUID("[]"), Rtl::EConvertError);
    EXPECT_THROW(StrToGUID("ZZZZZZZZ-0000-0000-0000-000000000000"), Rtl::EConvertError);
    EXPECT_EQ(CreateGUIDStr().size(), 38u);
}

TEST(QblStrings, FileNameRoutines) {
    // The two routines must agree on these cases. An extension already present is kept, a dot at
    // the end is used or dropped, and a dot in a folder name does not count as one.
    struct Case {
        const char* name;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"file", "txt", "file.txt"},   {"file", ".txt", "file.txt"},     {"file.", "txt", "file.txt"},
        {"file.doc", "txt", "file.doc"}, {"file.", "", "file"},          {"dir.x\\file", "txt", "dir.x\\file.txt"},
        {"dir.x/file", "txt", "dir.x/file.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultExtension(c.name, c.ext), c.expected) << c.name;
        EXPECT_EQ(DefaultFileExt(c.name, c.ext), c.expected) << c.name;
    }
    // Takes off the folder and the last extension only, for both kinds of slash.
    EXPECT_EQ(JustName("C:\\dir\\report.final.pdf"), "report.final");
    EXPECT_EQ(JustName("/dir/report"), "report");
    // Unlike DefaultExtension, this one cuts at a dot in the folder name too.
    EXPECT_EQ(RemoveExtension("dir.x/file"), "dir");
    EXPECT_EQ(RemoveExtension("file"), "file");
    EXPECT_EQ(RemoveBackslash("C:\\dir\\"), "C:\\dir");
    EXPECT_EQ(RemoveBackslash("/dir/"), "/dir");
    EXPECT_EQ(RemoveBackslash("dir"), "dir");
    // Semicolons and colons both separate folders, the slash before the name is added, and a name
    // found nowhere gives empty text.
    EXPECT_EQ(SearchOnPath("/nonexistent;/bin", "sh"), "/bin/sh");
    EXPECT_EQ(SearchOnPath("/nonexistent:/bin", "sh"), "/bin/sh");
    EXPECT_EQ(SearchOnPath("/nonexistent", "sh"), "");
}

TEST(QblStrings, InPlaceBufferRoutinesRespectCapacity) {
    char buf[16] = "hello world";
    EXPECT_STREQ(ZFirstCaps(buf), "Hello world");
    // Positions count from 0 here, unlike in ReplaceCharsAtPos. The capacity is passed along
    // because the text may grow inside the buffer.
    EXPECT_STREQ(ZReplaceCharsAtPos(buf, sizeof buf, 0, 5, "Bye"), "Bye world");
    EXPECT_STREQ(ZReplaceCharsAtPos(buf, sizeof buf, 4, 100, "W"), "Bye W");
    EXPECT_STREQ(ZReplaceCharsAtPos(buf, sizeof buf, 9, 1, "?"), "Bye W"); // beyond the end: unchanged
    EXPECT_STREQ(ZReplaceAll(buf, sizeof buf, "e", "ee"), "Byee W");
    // Both e's would become eight characters: 4 + 16 = 20 plus the closing NUL do not fit into 16.
    // The size is settled before anything is written.
    EXPECT_THROW(ZReplaceAll(buf, sizeof buf, "e", "eeeeeeee"), Rtl::ERangeError);
    EXPECT_STREQ(buf, "Byee W"); // unchanged after the refusal
    char dest[8];
    EXPECT_STREQ(ZReplaceAllSafe(dest, sizeof dest, "a.b.c", ".", "/"), "a/b/c");
    char raw[16] = {'a', '\0', 'b', 'a', '\0', 'a'};
    // The length goes in and comes out through len, since NULs are ordinary data here. Three a's
    // grow by one byte each, so 6 becomes 9.
    int len = 6;
    ZReplaceBuf(raw, sizeof raw, "a", "xy", len);
    EXPECT_EQ(len, 9);
    EXPECT_EQ(std::string(raw, 9), std::string("xy\0bxy\0xy", 9));
}

TEST(QblFastString, GrowsByDoublingAndFormatsIntoItsBuffer) {
    TQblFastString s("ab", 4);
    EXPECT_EQ(s.Capacity(), 4);
    s.Add("cd");
    EXPECT_EQ(s.Capacity(), 4);
    s.Add("e");
    // The new capacity is twice the length needed, 2 * 5 = 10, not twice the old one.
    EXPECT_EQ(s.Capacity(), 10);
    s.Add("");
    EXPECT_EQ(s.GetText(), "abcde");
    TQblFastString empty;
    empty.Add("xyz");
    // The first text put into an empty builder gets exactly the room it needs.
    EXPECT_EQ(empty.Capacity(), 3);
    empty.AddFmt("-%d-%s-%.2f", 42, "q", 1.5);
    EXPECT_EQ(empty.GetText(), "xyz-42-q-1.50");
    TQblFastString fresh;
    fresh.AddFmt("%g", 0.25);
    EXPECT_EQ(fresh.GetText(), "0.25");
}

// A builder that already holds text takes at most 4094 characters from one AddFmt call, so longer
// output must be added another way.
TEST(QblFastString, AddFmtCutsLongOutputInANonEmptyBuilder) {
    const std::string big(5000, 'x');
    TQblFastString s("a");
    s.AddFmt("%s", big.c_str());
    EXPECT_EQ(s.GetText().size(), 1u + 4094u);
    TQblFastString e;
    e.AddFmt("%s", big.c_str()); // an empty builder takes the whole text
    EXPECT_EQ(e.GetText().size(), 5000u);
}

TEST(QblFastString, FastReplace) {
    TQblFastString s("a<b>&c");
    // The character at each index is replaced by the string at the same index. The & inside the
    // inserted texts is not replaced again.
    s.FastReplace("&<>", {"&amp;", "&lt;", "&gt;"});
    EXPECT_EQ(s.GetText(), "a&lt;b&gt;&amp;c");
    TQblFastString u("a<b>&c");
    u.FastReplace("<&>", {"&lt;", "&amp;", "&gt;"}); // not sorted: every character is looked up
    EXPECT_EQ(u.GetText(), "a&lt;b&gt;&amp;c");
    TQblFastString c("a,b,,c");
    c.FastReplace(',', ";;");
    EXPECT_EQ(c.GetText(), "a;;b;;;;c");
    TQblFastString n("abc");
    n.FastReplace("", {});
    EXPECT_EQ(n.GetText(), "abc");
}

// After a star the matcher settles on the first place where the next mask character fits and does
// not try later ones. So "*.txt" fails on "a.b.txt" at the first dot, and "*a" fails on "banana"
// with text left over. Case is ignored, accented letters included, and ? takes one character, not
// one byte.
TEST(WildCardMatcher, MatchesWithoutBacktracking) {
    struct Case {
        const char* mask;
        const char* target;
        bool expected;
    } cases[] = {
        {"*.TXT", "a.txt", true}, {"*.txt", "a.b.txt", false}, {"a?c", "abc", true},   {"a?c", "ac", false},
        {"", "", true},           {"", "a", false},            {"*", "", true},        {"**", "", false},
        {"**", "abc", true},      {"*?", "", false},           {"*?", "a", true},      {"a*?", "a", false},
        {"*?c", "abc", true},     {"*?*", "ab", true},         {"a*", "abc", true},    {"?", "\xC3\xA9", true},
        {"\xC3\x89*", "\xC3\xA9t\xC3\xA9", true},              {"abc", "abd", false},  {"a*b", "axxb", true},
        {"*a", "banana", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TWildCardMatcher::Match(c.mask, c.target), c.expected) << c.mask << " " << c.target;
}

TEST(WildCardMatcher, SettersReevaluate) {
    TWildCardMatcher* m = Rtl::New<TWildCardMatcher>();
    m->SetMask("*.txt");
    m->SetTarget("x.TXT");
    EXPECT_TRUE(m->Matched());
    m->SetTarget("x.doc");
    EXPECT_FALSE(m->Matched());
    // Rematch sets mask and target together and returns the new result at once.
    EXPECT_TRUE(m->Rematch("x.*", "x.doc"));
    m->Free();
}

TEST(QblStrings, StringListRoutines) {
    Rtl::TStringList* list = Rtl::New<Rtl::TStringList>();
    setenv("QBL_STRINGS_TEST", "a=b", 1);
    GetEnvironmentStrings(list);
    // The value contains an equals sign itself, so the name has to end at the first one.
    EXPECT_GE(list->IndexOf("QBL_STRINGS_TEST=a=b"), 0);
    EXPECT_EQ(list->Values("QBL_STRINGS_TEST"), "a=b");
    unsetenv("QBL_STRINGS_TEST");
    GetEnvironmentStrings(list); // cleared first
    EXPECT_EQ(list->IndexOf("QBL_STRINGS_TEST=a=b"), -1);

    // The last argument decides whether the list is emptied first or added to.
    ArrayToStrings({"x", "y"}, list, true);
    EXPECT_EQ(StringsToArray(list), (TStringArray{"x", "y"}));
    ArrayToStrings({"z"}, list, false);
    EXPECT_EQ(StringsToArray(list), (TStringArray{"x", "y", "z"}));
    // A null list is accepted: nothing is written, and reading from it gives an empty array.
    ArrayToStrings({"z"}, nullptr, true);
    EXPECT_TRUE(StringsToArray(nullptr).empty());
    list->Free();
}

} // namespace QblStringsTests
