// The ABT line reader and writer: body modes, section matching, dates and times read without touching
// process-wide settings, the writer's rules, and the Windows-1252 text of the files.

#include "model/support/uAbtText.h"
#include "model/support/uBase_FileABTIO.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/time/DateCalc.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <functional>
#include <vector>
#include <fstream>

namespace AbtLineIOTests {

using namespace BaseModelSupport;

Rtl::Intf<IBase_FileABTReader> NewReader() {
    return Rtl::Intf<IBase_FileABTReader>(static_cast<IBase_FileABTReader*>(Rtl::New<TBase_FileABTReader>()));
}

Rtl::Intf<IBase_FileABTWriter> NewWriter() {
    return Rtl::Intf<IBase_FileABTWriter>(static_cast<IBase_FileABTWriter*>(Rtl::New<TBase_FileABTWriter>()));
}

// Binary mode keeps CR LF, a lone LF and bytes above 0x7F as given. The stream is a temporary, so
// the file is closed when the statement ends, before a reader opens it.
void WriteBytes(const std::string& fileName, const std::string& bytes) {
    std::ofstream(fileName, std::ios::binary) << bytes;
}

// Gives the day number of a date. The tests add a fraction of a day to it, from Time or as a plain
// number such as 0.75, to get a moment within that day. A date that cannot be encoded fails the
// running test but does not stop it.
double Date(int y, int m, int d) {
    double v = 0;
    EXPECT_TRUE(BaseRuntime::DateCalc::TryEncodeDate(y, m, d, v));
    return v;
}

double Time(int h, int n, int s) {
    double v = 0;
    EXPECT_TRUE(BaseRuntime::DateCalc::TryEncodeTime(h, n, s, 0, v));
    return v;
}

// Sets the process locale for the scope, and puts the previous one back.
class LocaleScope {
public:
    // Called with null, setlocale changes nothing and returns the current name. The next call may
    // overwrite that text, so it is copied into FOld here, before the body switches the locale.
    explicit LocaleScope(const char* name) : FOld(std::setlocale(LC_ALL, nullptr)) {
        FActive = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, FOld.c_str()); }
    bool Active() const { return FActive; }

private:
    std::string FOld;
    bool FActive = false;
};

class AbtLineReaderTest : public ::testing::Test {
protected:
    // A reader open on a file of the given bytes, standing on its first line.
    Rtl::Intf<IBase_FileABTReader> ReaderOn(const std::string& bytes) {
        // Each call writes the same file name and replaces its content. Tests that loop keep the
        // reader inside the loop body, so the previous one is released before the file is written
        // again.
        WriteBytes(Folder.File("in.abt"), bytes);
        auto reader = NewReader();
        EXPECT_TRUE(reader->Open(Folder.File("in.abt")));
        EXPECT_TRUE(reader->GetNextLine());
        return reader;
    }
    TnTest::TempFolder Folder;
};

TEST_F(AbtLineReaderTest, FiveBodyModes) {
    struct TCase {
        const char* Name;
        std::string File;
        std::string Tag;
        TAbtSectionConfig Config;
        std::string Value;
        std::string NextLine; // where the reader stands after the body
    };
    // A body runs up to the next line that starts with ^ or to the end of the file; " ^l2" starts
    // with a blank and so stays in the body. The modes differ in how they treat the header line.
    // With nothing after the keyword, the optional mode starts at "first", while the post tag mode
    // counts the empty rest as a line and gives "\r\nfirst\r\nsecond". The lines-only mode drops
    // even "ignored", and the whole mode keeps the header with its trailing blanks and tab.
    const TCase cases[] = {
        {"single line, blanks and tabs trimmed", "^User: \t Ann Lee \t\r\n^Date: 1/2/03\r\n", "^User:", abtSingleLine,
         "Ann Lee", "^Date: 1/2/03"},
        {"optional, nothing after the keyword", "^Comments:\r\nfirst\r\n\r\nthird\r\n^Next:\r\n", "^Comments:",
         abtMultiLineOptPostTag, "first\r\n\r\nthird", "^Next:"},
        {"optional, text after the keyword", "^Comments: head\r\nbody\n^Next:\n", "^Comments:", abtMultiLineOptPostTag,
         "head\r\nbody", "^Next:"},
        {"post tag, nothing after the keyword", "^Comments:\r\nfirst\r\nsecond\r\n^Next:\r\n", "^Comments:",
         abtMultiLinePostTag, "\r\nfirst\r\nsecond", "^Next:"},
        {"lines only", "^CCC: ignored\r\nl1\r\n ^l2 starts with a blank\r\n^Ext. Std.:\r\n", "^CCC:",
         abtMultiLineNoFirstLine, "l1\r\n ^l2 starts with a blank", "^Ext. Std.:"},
        {"whole, header line untrimmed", "^Sample Data:  \t\r\nA\t1\r\nB\t2", "^Sample Data:", abtMultiLineFirstLine,
         "^Sample Data:  \t\r\nA\t1\r\nB\t2", "B\t2"},
        {"lines only, no body", "^CCC:\r\n^Next:\r\n", "^CCC:", abtMultiLineNoFirstLine, "", "^Next:"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto reader = ReaderOn(c.File);
        ASSERT_TRUE(reader->SectionMatches(c.Tag));
        // ReadSection must replace the old value. Without this filling, the case with no body
        // would pass even if nothing were assigned.
        std::string value = "stale";
        reader->ReadSection(c.Tag, c.Config, value);
        EXPECT_EQ(value, c.Value);
        // The header that ends a body is already the current line, so a caller can match it at
        // once; another GetNextLine would skip it. When the file ends first, the last body line,
        // here "B\t2", stays current.
        EXPECT_EQ(reader->GetCurrentLine(), c.NextLine);
    }
}

TEST_F(AbtLineReaderTest, SectionMatchingComparesTheKeywordWithoutCase) {
    struct TCase {
        const char* Line;
        const char* Tag;
        bool Matches;
    };
    // The colon belongs to the keyword, so "^Programs2:" fails at the "2", and a line shorter than
    // the tag fails too. Text after the colon is ignored, but a leading blank is not.
    const TCase cases[] = {
        {"^Programs2:", "^Programs:", false}, {"^PROGRAMS: and more", "^Programs:", true},
        {"^programs:", "^Programs:", true},   {"^Prog", "^Programs:", false},
        {"", "^Programs:", false},            {" ^Programs:", "^Programs:", false},
        {"^Ext. Std.:", "^EXT. STD.:", true}, {"^\xC3\xA4:", "^\xC3\x84:", false}, // only a-z fold
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        auto reader = ReaderOn(std::string(c.Line) + "\r\n");
        EXPECT_EQ(reader->SectionMatches(c.Tag), c.Matches);
    }
}

TEST_F(AbtLineReaderTest, LinesCountersRawTextAndEnd) {
    auto reader = NewReader();
    EXPECT_TRUE(reader->GetIsDone());
    EXPECT_FALSE(reader->GetIsFileOpen());
    WriteBytes(Folder.File("a.abt"), "^One\r\nmixed\nends\r\n\r\nlast without end");
    ASSERT_TRUE(reader->Open(Folder.File("a.abt")));
    EXPECT_FALSE(reader->Open(Folder.File("a.abt"))); // already open
    EXPECT_TRUE(reader->GetIsDone());                   // until the first read
    EXPECT_EQ(reader->FirstChar(), '\0');
    std::vector<std::string> lines;
    while (reader->GetNextLine()) lines.push_back(reader->GetCurrentLine());
    EXPECT_EQ(lines, (std::vector<std::string>{"^One", "mixed", "ends", "", "last without end"}));
    EXPECT_EQ(reader->GetLineNumber(), 5);
    EXPECT_TRUE(reader->GetIsDone());
    // A failed read keeps the last line, so the end must be told from GetNextLine or GetIsDone,
    // not from an empty current line.
    EXPECT_EQ(reader->GetCurrentLine(), "last without end");
    // The raw text is put together from the lines read, each closed with CR LF, so it can differ
    // from the file: the lone LF after "mixed" becomes CR LF and the last line gains an end.
    EXPECT_EQ(reader->GetRaw(), "^One\r\nmixed\r\nends\r\n\r\nlast without end\r\n");
    EXPECT_EQ(reader->GetIOError(), 0);
    reader->Close();
    EXPECT_FALSE(reader->GetIsFileOpen());
    // Opened again: line, counter and raw text start afresh.
    ASSERT_TRUE(reader->Open(Folder.File("a.abt")));
    EXPECT_EQ(reader->GetLineNumber(), 0);
    EXPECT_EQ(reader->GetRaw(), "");
    ASSERT_TRUE(reader->GetNextLine());
    EXPECT_EQ(reader->FirstChar(), '^');
}

TEST_F(AbtLineReaderTest, OpenFailuresSetTheErrorCode) {
    auto reader = NewReader();
    // One reader takes three failures in turn, so a failed Open must leave it ready for another
    // try. Each failure sets its own code: 2 for a missing file, 3 for a missing folder on the
    // path, 5 for a folder given as the file.
    EXPECT_FALSE(reader->Open(Folder.File("missing.abt")));
    EXPECT_EQ(reader->GetIOError(), 2);
    EXPECT_EQ(BaseRuntime::tcUtil::Error_message(static_cast<std::uint16_t>(reader->GetIOError())), "File not found");
    EXPECT_FALSE(reader->Open(Folder.File("no/such/folder/x.abt")));
    EXPECT_EQ(reader->GetIOError(), 3);
    EXPECT_FALSE(reader->Open(Folder.Path().string()));
    EXPECT_EQ(reader->GetIOError(), 5);
    EXPECT_FALSE(reader->GetNextLine());
    EXPECT_TRUE(reader->GetIsDone());
}

TEST(AbtLineText, DatesOfTheFiles) {
    const int thisYear = Rtl::DecodeDateTime(Rtl::Now()).Year;
    struct TCase {
        const char* Text;
        double Expected;
    };
    // Two-digit years split between 88 and 89: "1/1/89" is 1989, but "1/1/88" is 2088. Slash dates
    // put the month first, so "3/4/05" is 4 March 2005. With a month name the day comes first and
    // the year is required, so "31-DEC" gives AbtNoDate although "3/4" is accepted and takes the
    // current year. Impossible days, a time after the date and a sign give AbtNoDate as well.
    const TCase cases[] = {
        {"12/31/1999", Date(1999, 12, 31)}, {"3/4/05", Date(2005, 3, 4)},    {"31-DEC-99", Date(1999, 12, 31)},
        {"5-Mar-2004", Date(2004, 3, 5)},   {"1/1/89", Date(1989, 1, 1)},   {"1/1/88", Date(2088, 1, 1)},
        {"1/1/0", Date(2000, 1, 1)},        {" 7/8/2001 ", Date(2001, 7, 8)}, {"3/4", Date(thisYear, 3, 4)},
        {"1-jan-1905", Date(1905, 1, 1)},   {"5-Foo-2004", AbtNoDate},       {"2/30/2000", AbtNoDate},
        {"31-DEC", AbtNoDate},              {"31-DEC-99-1", AbtNoDate},      {"1.5-JAN-99", AbtNoDate},
        {"", AbtNoDate},                    {"12/31/1999 10:00", AbtNoDate}, {"0x1/2/3", AbtNoDate},
        {"-1/2/2000", AbtNoDate},           {"30-FEB-2000", AbtNoDate},
    };
    auto reader = NewReader();
    const std::uint16_t window = BaseRuntime::tcUtil::TwoDigitYearCenturyWindow();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(reader->TryToGuessDateFormat(c.Text), c.Expected);
    }
    // Nothing process-wide was changed on the way.
    EXPECT_EQ(BaseRuntime::tcUtil::TwoDigitYearCenturyWindow(), window);
}

TEST(AbtLineText, TimesOfTheFiles) {
    struct TCase {
        const char* Text;
        double Expected;
    };
    // A text that is no time gives 0, the same value as midnight, so the result cannot tell
    // "0:00:00" from "not a time". With am and pm, 12 am is hour 0 and 12 pm stays 12, while
    // "13:00 PM" is refused. Seconds may be left out, minutes may not.
    const TCase cases[] = {
        {"13:45:10", Time(13, 45, 10)}, {"13:45", Time(13, 45, 0)}, {"1:05 PM", Time(13, 5, 0)},
        {"12:00:01am", Time(0, 0, 1)},  {"12:30 pm", Time(12, 30, 0)}, {"0:00:00", 0},
        {"not a time", 0},              {"25:00", 0},                {"13:00 PM", 0},
        {"10", 0},                      {"1:2:3:4", 0},              {"", 0},
    };
    auto reader = NewReader();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(reader->TryToGuessTimeFormat(c.Text), c.Expected);
    }
}

TEST(AbtLineText, NumbersAreReadWithPointOnlyAndTruncationsAreChecked) {
    // This locale writes a decimal comma. A conversion that followed it would stop at the point in
    // "1.5E-3" and accept "1,5", which the checks below rule out.
    LocaleScope de("de_DE.UTF-8");
    EXPECT_EQ(uAbtText::StrToFloat(" 1.5E-3 "), 1.5e-3);
    EXPECT_EQ(uAbtText::StrToFloat("-2"), -2);
    for (const char* bad : {"1,5", "nan", "inf", "0x10", "", "1e999", "1.5x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { uAbtText::StrToFloat(bad); }),
                  std::string("'") + bad + "' is not a valid floating point value");
    }
    EXPECT_EQ(uAbtText::StrToTrunc("3.9"), 3);
    EXPECT_EQ(uAbtText::StrToTrunc("-3.9"), -3);
    // The range is checked on the truncated value: 2147483647.5 becomes 2147483647 and fits, while
    // 2147483648 is one too many.
    EXPECT_EQ(uAbtText::StrToTrunc("2147483647.5"), 2147483647);
    EXPECT_EQ(uAbtText::StrToTrunc("-2147483648.9"), INT32_MIN);
    for (const char* big : {"1e20", "2147483648", "-2147483649"}) {
        SCOPED_TRACE(big);
        EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { uAbtText::StrToTrunc(big); }), "Range check error");
    }
    EXPECT_EQ(uAbtText::StrToInt(" -12"), -12);
    for (const char* bad : {"1.0", "$10", "12 ", "2147483648", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { uAbtText::StrToInt(bad); }),
                  std::string("'") + bad + "' is not a valid integer value");
    }
    EXPECT_EQ(uAbtText::FormatG(0.5), "0.5");
    EXPECT_EQ(uAbtText::FormatG(1e-6), "1E-6");
    // At most 15 significant digits are written, so 123456789012345678 is rounded, and the
    // exponent has no plus sign.
    EXPECT_EQ(uAbtText::FormatG(123456789012345678.0), "1.23456789012346E17");
}

TEST(AbtLineText, JoinedErrorTextsStopWhenFull) {
    uAbtText::TJoinedText joined;
    joined.Join("");
    joined.Join("a");
    joined.Join("");
    joined.Join("b");
    EXPECT_EQ(joined.Text(), "a\r\nb");
    // A two-byte character is never cut; the limit counts characters.
    joined.Clear();
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "\xC3\xA4";
    // Each text has 40000 characters in 80000 bytes. With the line end the two would come to 80002
    // characters, more than the limit allows.
    joined.Join(text);
    joined.Join(text);
    EXPECT_TRUE(joined.Full());
    const std::string& t = joined.Text();
    // A UTF-8 character has exactly one byte that is not of the form 10xxxxxx, so counting those
    // bytes counts characters: C3 A4 adds one, not two.
    std::size_t chars = 0;
    for (char c : t)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    EXPECT_EQ(chars, uAbtText::TJoinedText::Limit);
    // 0xA4 is the second byte of the pair; a cut through the middle would leave 0xC3 at the end.
    EXPECT_EQ(static_cast<unsigned char>(t.back()), 0xA4);
    const std::string before = t;
    joined.Join("more");
    EXPECT_EQ(joined.Text(), before);
}

TEST(AbtLineText, Windows1252BothWays) {
    // Every byte decodes; the five undefined bytes become the C1 controls of the same value.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = uAbtText::Win1252ToUtf8(all);
    EXPECT_EQ(uAbtText::Utf8ToWin1252(utf8), all);
    EXPECT_EQ(uAbtText::Win1252ToUtf8("\x80\x81\x8D\x8F\x90\x9D\x9F\xE4"),
              "\xE2\x82\xAC\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC5\xB8\xC3\xA4");
    // Characters the code page lacks, and bytes that are not UTF-8, become "?".
    EXPECT_EQ(uAbtText::Utf8ToWin1252("snow \xE2\x98\x83 \xFF end"), "snow ? ? end");
}

class AbtLineWriterTest : public ::testing::Test {
protected:
    // Runs the given calls on an open writer and returns the bytes that reached the file. The
    // error code is read after Close, since a write error may not show before the data is flushed.
    std::string Written(const std::function<void(IBase_FileABTWriter*)>& write) {
        auto writer = NewWriter();
        EXPECT_TRUE(writer->Open(Folder.File("out.abt")));
        write(writer.get());
        writer->Close();
        EXPECT_EQ(writer->GetIOError(), 0);
        return TnTest::ReadFile(Folder.File("out.abt"));
    }
    TnTest::TempFolder Folder;
};

TEST_F(AbtLineWriterTest, RulesOfTheTaggedLines) {
    auto gains = [](double a, double b, double c) {
        return BaseRuntime::tcUtil::CreateTtcFloatArray(std::array<double, 3>{a, b, c});
    };
    struct TCase {
        const char* Name;
        std::function<void(IBase_FileABTWriter*)> Write;
        std::string Bytes;
    };
    // Nothing is written for a blank value, for AbtNoDate, for two gains or when a gain is 0.
    // WriteStr does not trim: " Ann" keeps its blank, and a value that ends in a line end is
    // followed by an empty line. In WriteDate the first flag drops the time of day, so the 0.75
    // vanishes; with both flags false the bare number is written, as in 0.5.
    const TCase cases[] = {
        {"blank value", [](IBase_FileABTWriter* w) { w->WriteStr("^User:", "   "); }, ""},
        {"value", [](IBase_FileABTWriter* w) { w->WriteStr("^User:", " Ann"); }, "^User: Ann\r\n"},
        {"tag and value with line ends",
         [](IBase_FileABTWriter* w) { w->WriteStr("^CCC:\r\n", "a\r\nb\r\n"); }, "^CCC:\r\na\r\nb\r\n\r\n"},
        {"a gain of 0", [&](IBase_FileABTWriter* w) { w->WriteGain("^Standard Gains:", gains(10, 0, 30)); }, ""},
        {"two gains",
         [&](IBase_FileABTWriter* w) {
             w->WriteGain("^Standard Gains:", BaseRuntime::tcUtil::CreateTtcFloatArray(std::array<double, 2>{1, 2}));
         },
         ""},
        {"three gains", [&](IBase_FileABTWriter* w) { w->WriteGain("^Standard Gains:", gains(10, 20, 30.5)); },
         "^Standard Gains:10\t20\t30.5\r\n"},
        {"no date", [](IBase_FileABTWriter* w) { w->WriteDate("^Date:", AbtNoDate, true, true); }, ""},
        {"no time", [](IBase_FileABTWriter* w) { w->WriteTime("^Time:", AbtNoDate); }, ""},
        {"date as number", [](IBase_FileABTWriter* w) { w->WriteDate("^AnalysisDate:", 0.5, false, false); },
         "^AnalysisDate:0.5\r\n"},
        {"date only", [](IBase_FileABTWriter* w) { w->WriteDate("^Date:", Date(2004, 3, 5) + 0.75, true, true); },
         "^Date:03/05/2004\r\n"},
        {"date and time",
         [](IBase_FileABTWriter* w) { w->WriteDate("^Date:", Date(2004, 3, 5) + Time(18, 7, 9), false, true); },
         "^Date:03/05/2004 18:07:09\r\n"},
        {"time", [](IBase_FileABTWriter* w) { w->WriteTime("^Time:", Date(2004, 3, 5) + Time(8, 7, 6)); },
         "^Time:08:07:06\r\n"},
    };
    LocaleScope de("de_DE.UTF-8"); // a comma-decimal locale changes nothing
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Written(c.Write), c.Bytes);
    }
}

TEST_F(AbtLineWriterTest, FailuresAreKeptUntilClose) {
    auto writer = NewWriter();
    writer->WriteStr("^User:", "Ann"); // not open
    EXPECT_EQ(writer->GetIOError(), 103);
    EXPECT_FALSE(writer->Open(Folder.Path().string()));
    EXPECT_EQ(writer->GetIOError(), 5);
    EXPECT_FALSE(writer->Open(Folder.File("no/such/x.abt")));
    EXPECT_EQ(writer->GetIOError(), 3);
    ASSERT_TRUE(writer->Open(Folder.File("x.abt")));
    EXPECT_EQ(writer->GetIOError(), 0);
    // This Open is refused, yet the first file stays in use: the line written next lands in x.abt.
    EXPECT_FALSE(writer->Open(Folder.File("y.abt")));
    writer->WriteStr("^User:", "Ann");
    writer->Close();
    EXPECT_FALSE(writer->GetIsFileOpen());
    EXPECT_EQ(TnTest::ReadFile(Folder.File("x.abt")), "^User:Ann\r\n");
    // A full device: the write error is reported after Close.
    if (std::ifstream("/dev/full")) {
        ASSERT_TRUE(writer->Open("/dev/full"));
        // The device opens normally but refuses data for lack of space. Whether that happens
        // during this call or when Close flushes, the code must still be there afterwards.
        writer->WriteStr("^User:", std::string(70000, 'x'));
        writer->Close();
        EXPECT_EQ(writer->GetIOError(), 101);
    }
}

TEST_F(AbtLineWriterTest, AWindows1252NameComesBackByteForByte) {
    const std::string file = "^User:J\xF6rg M\xFCller \x80\x81\r\n^Comments:\r\n\x93quoted\x94 \xB5l\r\n";
    WriteBytes(Folder.File("in.abt"), file);
    auto reader = NewReader();
    ASSERT_TRUE(reader->Open(Folder.File("in.abt")));
    ASSERT_TRUE(reader->GetNextLine());
    std::string user, comments;
    reader->ReadSection("^User:", abtSingleLine, user);
    EXPECT_EQ(user, "J\xC3\xB6rg M\xC3\xBCller \xE2\x82\xAC\xC2\x81");
    ASSERT_TRUE(reader->SectionMatches("^Comments:"));
    reader->ReadSection("^Comments:", abtMultiLineOptPostTag, comments);
    EXPECT_EQ(comments, "\xE2\x80\x9Cquoted\xE2\x80\x9D \xC2\xB5l");
    // The optional mode took off the line end after "^Comments:", so the tag is passed with "\r\n"
    // to put it back; the value of "^User:" follows on the tag's own line.
    EXPECT_EQ(Written([&](IBase_FileABTWriter* w) {
                  w->WriteStr("^User:", user);
                  w->WriteStr("^Comments:\r\n", comments);
              }),
              file);
}

TEST_F(AbtLineWriterTest, GoldenLinesInEveryLocale) {
    // One function serves both locales, so the same calls are held against a single golden file; a
    // decimal comma in a gain or in the date number would differ from it.
    auto write = [&](IBase_FileABTWriter* w) {
        w->WriteStr("^Run Version:", "2.1 \xC3\xA4");
        w->WriteDate("^Date:", Date(1999, 12, 31), true, true);
        w->WriteTime("^Time:", Time(23, 59, 58));
        w->WriteDate("^AnalysisDate:", Date(2003, 1, 2) + 0.25, false, false);
        w->WriteDate("^EditDate:", Date(2003, 1, 2) + Time(1, 2, 3), false, true);
        w->WriteGain("^Calibration Gains:", BaseRuntime::tcUtil::CreateTtcFloatArray(std::array<double, 3>{1, 2.5, 1e-7}));
        w->WriteGain("^Standard Gains:", BaseRuntime::tcUtil::CreateTtcFloatArray(std::array<double, 3>{100, 200, 1e20}));
    };
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleScope scope(locale);
        EXPECT_TRUE(TnTest::MatchesGolden(Written(write), TnTest::DataPath(__FILE__, "writer.golden.abt")));
    }
}

} // namespace AbtLineIOTests
