/*
 * Checks the text, date, checksum, stream, message and form helpers of zvUtils against fixed
 * results. Pure functions mostly run through tables of cases, and a failing case prints its input.
 * Helpers that need a partner get small fakes: a stream that overstates its size, a message target
 * that counts, a form and a canvas that record what was done to them. The tests that look at
 * posted messages share one queue, so they drain it with processPending at the start and again
 * before they check what arrived.
 */
#include "foundation/base/strings/zvUtils.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>

using namespace BaseRuntime;
using namespace BaseRuntime::zvUtils;

// A line break is the pair \r\n, and one at the very end opens no further line. The count starts
// at 1, so empty text and a single break both give 1.
TEST(zvUtils, CountLinesCountsInnerBreaksOnly) {
    struct Case {
        const char* text;
        int lines;
    } cases[] = {
        {"", 1},
        {"\r\n", 1},
        {"ab", 1},
        {"one\r\ntwo\r\nthree\r\n", 3}, // two breaks inside, one at the end
        {"one\r\ntwo", 2},
        {"a\nb\rc", 1}, // lone line feeds and carriage returns are no breaks
        {"a\r\n\r\nb", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(CountLines(c.text), c.lines) << c.text;
}

TEST(zvUtils, CountLinesWithWidthWrapsAtWords) {
    struct Case {
        const char* text;
        int width;
        int lines;
    } cases[] = {
        {"ab", 1, 1},                 // two characters or fewer always fit
        {"hello world!!", 100, 1},    // the last two characters are not looked at
        {"aaa bbb ccc..", 7, 2},      // "aaa bbb" then " ccc" wraps at the space
        {"aaaa bbbb..", 6, 2},        // "aaaa b" then the word "bbbb" moves to the new line
        {"abcdefg..", 3, 5},          // a word wider than the line adds a line per further character
        {"ab\r\ncd\r\n", 10, 2},      // explicit breaks
        {"\xC3\xA4\xC3\xB6\xC3\xBC..", 3, 1}, // three two-byte characters fit three places
    };
    // With a character width of 1 the second argument is the number of places in a line. For
    // "abcdefg.." at 3 places the two dots are not looked at, "abc" fills the first line, and d,
    // e, f and g add one line each: 1 + 4 = 5.
    for (const Case& c : cases) EXPECT_EQ(CountLines(c.text, c.width, 1), c.lines) << c.text;
    // 20 units at 5 per character make 4 places. Four letters before the two unexamined dots still
    // fit, a fifth needs a second line.
    EXPECT_EQ(CountLines("aaaa..", 20, 5), 1);
    EXPECT_EQ(CountLines("aaaaa..", 20, 5), 2);
}

TEST(zvUtils, WordsAndTheLargestWord) {
    EXPECT_EQ(CountWords("    "), 0);
    EXPECT_EQ(CountWords(""), 0);
    EXPECT_EQ(CountWords(" one\ttwo\r\nthree "), 3);
    EXPECT_EQ(GetLargestWord("ab cde fgh"), "cde"); // the first of equal length wins
    EXPECT_EQ(GetLargestWord("ab cd\r\nlongest"), "longest"); // the last word counts too
    EXPECT_EQ(GetLargestWord("a\tbc d"), "a\tbc"); // a tab does not separate here
    EXPECT_EQ(GetLargestWord(""), "");
}

// A run of characters from the set shrinks to one replacement character and disappears at either
// end of the text. '\0' means that no replacement is given, which is why the tab survives in the
// third case.
TEST(zvUtils, TrimWhiteSpaceCompactsRuns) {
    const TCharSet blanks{' ', '\t'};
    struct Case {
        const char* text;
        char replacement;
        const char* result;
    } cases[] = {
        {"one\t  two", ' ', "one two"},
        {"  one\t  two \t", ' ', "one two"},
        {"one\t  two", '\0', "one\ttwo"}, // the run's first character stays
        {"a  b   c", '_', "a_b_c"},
        {" \t  ", ' ', ""},
        {"", ' ', ""},
        {"plain", ' ', "plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrimWhiteSpace(c.text, blanks, c.replacement), c.result) << c.text;
}

TEST(zvUtils, RandomStringMakesShortLowerCaseWords) {
    EXPECT_EQ(RandomString(0), "");
    // The text is random, so its shape is checked over several rounds instead of its content.
    for (int round = 0; round < 20; ++round) {
        const std::string s = RandomString(5);
        EXPECT_EQ(CountWords(s), 5);
        EXPECT_EQ(s.find("  "), std::string::npos);
        std::size_t start = 0;
        // The comparison includes the size itself: a blank at the end of the text would then yield
        // a last word of length 0 and fail the check below. After a proper last word start is size
        // + 1 and the loop ends.
        while (start <= s.size()) {
            std::size_t end = s.find(' ', start);
            if (end == std::string::npos) end = s.size();
            const std::size_t len = end - start;
            EXPECT_GE(len, 1u);
            EXPECT_LE(len, 7u);
            for (std::size_t i = start; i < end; ++i) EXPECT_TRUE(s[i] >= 'a' && s[i] <= 'z') << s;
            start = end + 1;
        }
    }
}

TEST(zvUtils, DrawTextFlagsExpandTabsAndAlign) {
    // 0x40 is the flag for expanding tabs and is present in all three results; the low bits carry
    // the alignment, for example 0x40 + 2 = 0x42 for right.
    EXPECT_EQ(DrawTextFlags(TAlignment::taLeftJustify), 0x40u);
    EXPECT_EQ(DrawTextFlags(TAlignment::taRightJustify), 0x42u);
    EXPECT_EQ(DrawTextFlags(TAlignment::taCenter), 0x41u);
}

TEST(zvUtils, BitReversal) {
    EXPECT_EQ(ReverseByteBits(0x01), 0x80);
    EXPECT_EQ(ReverseByteBits(0xF0), 0x0F);
    EXPECT_EQ(ReverseByteBits(0x12), 0x48);
    EXPECT_EQ(ReverseWordBits(0x0001), 0x8000);
    // The bytes change places as well as their bits: 0x34 reversed is 0x2C and becomes the high
    // byte, 0x12 reversed is 0x48 and becomes the low byte.
    EXPECT_EQ(ReverseWordBits(0x1234), 0x2C48);
    // The stride takes samples from the whole 16-bit range; reversing twice must give back the
    // value.
    for (unsigned v = 0; v < 65536; v += 97)
        EXPECT_EQ(ReverseWordBits(ReverseWordBits(static_cast<std::uint16_t>(v))), v);
}

TEST(zvUtils, Crc16MatchesTheKnownCheckValues) {
    const char* check = "123456789";
    const auto n = static_cast<std::int32_t>(std::strlen(check));
    EXPECT_EQ(crc_16(0x0000, check, n, -1, 0), 0x31C3);  // XMODEM
    EXPECT_EQ(crc_16(0xFFFF, check, n, -1, 0), 0x29B1);  // CCITT-FALSE
    // 0xFF is widened to the start value 0xFFFF and 0x1234 is dropped, hence the same result as
    // for CCITT-FALSE.
    EXPECT_EQ(crc_16(0x1234, check, n, 0xFF, 0), 0x29B1); // the override's low byte in both halves
    EXPECT_EQ(crc_16(0x0000, check, n, -1, -1), 0x2189); // KERMIT: reflected in and out
    // Without bytes the start value comes back unchanged, and a null pointer is accepted as long
    // as the length is 0.
    EXPECT_EQ(crc_16(0xABCD, nullptr, 0, -1, 0), 0xABCD);
    EXPECT_THROW(crc_16(0, nullptr, 4, -1, 0), Rtl::EInvalidPointer);
}

// Values are days since 30.12.1899 with the time as a fraction. Before that day the fraction
// points away from zero: 29.12.1899 06:00 is -1 - 0.25 = -1.25, not -0.75. Two-digit years land in
// either century, 24 in 2024 and 99 in 1999.
TEST(zvUtils, DateTimeTextsByFormat) {
    struct Case {
        const char* format;
        const char* text;
        double value;
    } cases[] = {
        {"dd.mm.yyyy", "30.12.1899", 0.0},
        {"dd.mm.yyyy", "1.1.1900", 2.0},
        {"yyyy-mm-dd hh:nn:ss", "2000-01-01 12:00:00", 36526.5},
        {"yyyy-mm-dd hh:mm", "2000-01-01 06:00", 36526.25}, // m right after an hour is minutes
        {"mm/dd/yy", "02/29/24", 45351.0},
        {"mm/dd/yy", "12/31/99", 36525.0},
        {"h:nn am/pm", "12:30 am", 0.5 / 24},
        {"h:nn am/pm", "1:30 PM", 13.5 / 24},
        {"'day' d 'of' m yyyy", "day 5 of 3 2021", 44260.0},
        {"dd.mm.yyyy", " 30.12.1899 ", 0.0},
        {"hh:nn:ss.zzz", "00:00:00.500", 0.5 / 86400},
        {"dd.mm.yyyy hh:nn", "29.12.1899 06:00", -1.25},
    };
    // The tolerance of 1e-9 days is about 0.09 milliseconds, fine enough to notice a wrong
    // millisecond.
    for (const Case& c : cases) EXPECT_NEAR(StrToDateTimeEx(c.format, c.text), c.value, 1e-9) << c.text;
}

TEST(zvUtils, DateTimeTextsThatDoNotFitAreRefused) {
    try {
        StrToDateTimeEx("", "1.1.2000");
        FAIL();
    } catch (const EDateInvalidInput& e) {
        EXPECT_EQ(e.Message(), "aFormat cannot be blank");
    }
    try {
        StrToDateTimeEx("dd.mm.yyyy", "");
        FAIL();
    } catch (const EDateUtil& e) {
        EXPECT_EQ(e.Message(), "aValue cannot be blank");
    }
    // One text for each kind of misfit: a day the month lacks, a month above 12, a letter, text
    // left over, the wrong separator and day zero.
    for (const char* text : {"31.02.2000", "1.13.2000", "x.1.2000", "1.1.2000 extra", "1-1-2000", "0.1.2000"}) {
        try {
            StrToDateTimeEx("dd.mm.yyyy", text);
            // ADD_FAILURE lets the remaining texts run, whereas FAIL above leaves the test at
            // once.
            ADD_FAILURE() << text;
        } catch (const Rtl::EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid date and time");
        }
    }
    EXPECT_THROW(StrToDateTimeEx("hh:nn", "24:00"), Rtl::EConvertError);
    EXPECT_THROW(StrToDateTimeEx("h am/pm", "13 pm"), Rtl::EConvertError);
    EXPECT_THROW(StrToDateTimeEx("dd.mm", "1.1"), Rtl::EConvertError); // no year
}

TEST(zvUtils, ShortDateFormatOfTheCurrentLocaleReadsItsOwnDates) {
    const std::string fmt = ShortDateFormat();
    EXPECT_FALSE(fmt.empty());
    // In the C locale of a test run the short format is month/day/two-digit year.
    if (fmt == "mm/dd/yy") {
        // 2 January 2000 is 36526 + 1. Reading day before month would give 1 February, 36557.
        EXPECT_DOUBLE_EQ(StrToDateTime("01/02/00"), 36527.0);
    }
}

namespace {

// Claims more bytes than it can deliver, so that reading fails part way.
class TShortStream : public Rtl::TStringStream {
    TN_CLASS(TShortStream, Rtl::TStringStream)
public:
    using Rtl::TStringStream::TStringStream;
    std::int64_t Size() override { return Rtl::TStringStream::Size() + 10; }
};

} // namespace

TEST(zvUtils, CompareStreamsLooksAtTheRemainingBytesAndKeepsPositions) {
    Rtl::TStringStream a("xxHello"), b("yyyyyHello");
    a.SetPosition(2);
    b.SetPosition(5);
    EXPECT_TRUE(CompareStreams(&a, &b));
    EXPECT_EQ(a.Position(), 2);
    EXPECT_EQ(b.Position(), 5);

    EXPECT_TRUE(CompareStreams(nullptr, nullptr));
    EXPECT_FALSE(CompareStreams(&a, nullptr));
    EXPECT_FALSE(CompareStreams(nullptr, &b));
    EXPECT_TRUE(CompareStreams(&a, &a));

    Rtl::TStringStream shorter("Hell");
    EXPECT_FALSE(CompareStreams(&a, &shorter));
    Rtl::TStringStream endA("abc"), endB("");
    endA.SetPosition(3);
    EXPECT_TRUE(CompareStreams(&endA, &endB)); // nothing remains on either side

    // A difference in the last byte of a second block.
    std::string big(3000, 'q');
    std::string other = big;
    // Index 2047 is 2 * 1024 - 1; the 952 bytes after it are equal, so the difference must be
    // found inside a full block.
    other[2047] = 'r';
    Rtl::TStringStream c(big), d(other), e(big);
    EXPECT_FALSE(CompareStreams(&c, &d));
    EXPECT_TRUE(CompareStreams(&c, &e));
    EXPECT_EQ(c.Position(), 0);
    EXPECT_EQ(d.Position(), 0);
}

TEST(zvUtils, CompareStreamsRestoresPositionsWhenAReadFails) {
    TShortStream a(std::string(20, 'a'));
    Rtl::TStringStream b(std::string(33, 'a'));
    a.SetPosition(1);
    b.SetPosition(4);
    // a claims 20 + 10 - 1 = 29 remaining bytes and b has 33 - 4 = 29, so the lengths agree and
    // the comparison starts to read. a can deliver just 19 of them, which raises the error.
    EXPECT_THROW(CompareStreams(&a, &b), Rtl::EReadError);
    EXPECT_EQ(a.Position(), 1);
    EXPECT_EQ(b.Position(), 4);
}

namespace {
class TCountingTarget : public Core::TMessageTarget {
public:
    void HandleMessage(const Core::TMessage& m) override { ++Count[m.Msg]; }
    std::map<std::uint32_t, int> Count;
};
} // namespace

TEST(zvUtils, PostSingleMessageLeavesOneWaitingMessageOfANumber) {
    ASSERT_TRUE(Core::isMainThread());
    // Messages left over from earlier tests must not be delivered during this one.
    Core::processPending();
    TCountingTarget target;
    EXPECT_TRUE(PostSingleMessage(target.Handle(), 1024, 0, 0));
    EXPECT_TRUE(PostSingleMessage(target.Handle(), 1024, 0, 0)); // already waiting: not posted again
    EXPECT_TRUE(PostSingleMessage(target.Handle(), 1025, 0, 0));
    EXPECT_TRUE(HasMessage(target.Handle(), 1024));
    Core::processPending();
    EXPECT_EQ(target.Count[1024], 1);
    EXPECT_EQ(target.Count[1025], 1);
    EXPECT_FALSE(HasMessage(target.Handle(), 1024));
    EXPECT_TRUE(PostSingleMessage(target.Handle(), 1024, 0, 0)); // delivered: a new one may wait
    // From another thread the check sees nothing: the message is posted again.
    std::thread worker([&] { PostSingleMessage(target.Handle(), 1024, 0, 0); });
    // The worker has to be finished before the queue is drained, or its message could be missing
    // from the count.
    worker.join();
    Core::processPending();
    // One delivery from the first round, one posted by this thread afterwards and one by the
    // worker: 3.
    EXPECT_EQ(target.Count[1024], 3);
    EXPECT_FALSE(PostSingleMessage(0, 1024, 0, 0));
}

namespace {

// Release posts a message to the form itself, so Released turns true when the queue is processed
// and not during the call. RefuseClose leaves the form visible after Close, like a form whose
// closing was declined.
class TFakeForm : public IReleasableForm, public Core::TMessageTarget {
public:
    void Close() override {
        ++Closes;
        if (!RefuseClose) IsVisible = false;
    }
    bool Visible() override { return IsVisible; }
    bool Minimized() override { return IsMinimized; }
    void Release() override { Core::PostMessage(Handle(), CM_RELEASE, 0, 0); }
    // The qualified call is needed: a plain Handle() would call this override again without end.
    Core::TMessageHandle Handle() override { return Core::TMessageTarget::Handle(); }
    void HandleMessage(const Core::TMessage& m) override {
        if (m.Msg == CM_RELEASE) Released = true;
    }
    bool IsVisible = true;
    bool IsMinimized = false;
    bool RefuseClose = false;
    bool Released = false;
    int Closes = 0;
};

class TFakeCanvas : public ITextCanvas {
public:
    // A height is given for "W" alone; measuring with other text would yield -1 and spoil the
    // expected rectangle.
    int TextHeight(const std::string& text) override { return text == "W" ? 10 : -1; }
    int DrawText(const QblForms::TRect& rect, const std::string& text, std::uint32_t flags) override {
        Drawn = rect;
        Flags = flags;
        return 42;
    }
    QblForms::TRect Drawn;
    std::uint32_t Flags = 0;
};

} // namespace

TEST(zvUtils, CloseAndReleaseFormReleasesAHiddenForm) {
    Core::processPending();
    EXPECT_TRUE(CloseAndReleaseForm(nullptr));
    TFakeForm form;
    EXPECT_TRUE(CloseAndReleaseForm(&form));
    EXPECT_EQ(form.Closes, 1);
    Core::processPending();
    EXPECT_TRUE(form.Released);

    TFakeForm stays;
    stays.RefuseClose = true;
    EXPECT_FALSE(CloseAndReleaseForm(&stays));
    stays.IsMinimized = true; // minimized forms are released even when they stay visible
    EXPECT_TRUE(CloseAndReleaseForm(&stays));
    // The release message is delivered while the form still exists.
    Core::processPending();

    TFakeForm refused;
    refused.RefuseClose = true;
    QblForms::THeadlessFormHost host([](const std::string&) {});
    QblForms::TFormHostRegistration registration(&host);
    host.SetTerminated(true);
    EXPECT_TRUE(CloseAndReleaseForm(&refused)); // the application is going away anyway
}

TEST(zvUtils, DrawTextCentresTheBlockVertically) {
    TFakeCanvas canvas;
    const QblForms::TRect rect{5, 10, 105, 61};
    // Two lines of height 10 make a block of 20. Left and right stay as given, and 42 shows that
    // the canvas's result is passed on.
    EXPECT_EQ(DrawText(&canvas, rect, "one\r\ntwo", DT_CENTER), 42);
    EXPECT_EQ(canvas.Drawn.Left, 5);
    EXPECT_EQ(canvas.Drawn.Right, 105);
    EXPECT_EQ(canvas.Drawn.Top, 25); // (10 + 61 - 20) / 2
    EXPECT_EQ(canvas.Drawn.Bottom, 45);
    EXPECT_EQ(canvas.Flags, DT_CENTER);
    const QblForms::TRect above{0, -30, 10, 0};
    DrawText(&canvas, above, "x", 0);
    EXPECT_EQ(canvas.Drawn.Top, -20); // -40 / 2, truncated toward zero
    EXPECT_THROW(DrawText(nullptr, rect, "x", 0), Rtl::EInvalidPointer);
}
