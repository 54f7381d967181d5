/*
 * Tests case folding, child processes and XML text units through their public functions. The text
 * tests spell non-ASCII characters as bytes, so expected lengths and offsets can be counted
 * straight from the literals. The spawn tests start real programs and therefore depend on a POSIX
 * system with /bin/sh, /bin/true and /tmp. Each test sets up its own data and descriptors, so
 * their order does not matter.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/sys/Spawn.h"
#include "platform/sys/TextCase.h"
#include "platform/sys/XmlText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

using namespace Sys;

TEST(SysText, UnicodeCaseMappingIgnoresTheProcessLocale) {
    EXPECT_EQ(AnsiUpperCase("abc \xC3\xA9t\xC3\xA9"), "ABC \xC3\x89T\xC3\x89"); // été
    EXPECT_EQ(AnsiLowerCase("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(AnsiUpperCase("\xC3\x9F"), "\xC3\x9F"); // sharp s has no single upper-case letter
    EXPECT_TRUE(AnsiSameText("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));
    // By raw bytes "a" (0x61) would follow "B" (0x42); folding puts it first.
    EXPECT_LT(AnsiCompareText("a", "B"), 0);
    EXPECT_GT(AnsiCompareText("ab", "A"), 0);
}

TEST(SysText, InvalidBytesPassThroughAndCompareOnlyWithThemselves) {
    // The literal is split because "b" is a hexadecimal digit and would otherwise extend the \xFF
    // escape. The final C3 is a two-byte lead with nothing after it.
    const std::string bad = "a\xFF" "b\xC3";
    EXPECT_EQ(AnsiUpperCase(bad), "A\xFF" "B\xC3");
    EXPECT_FALSE(AnsiSameText("\xFF", "\xFE"));
    EXPECT_TRUE(AnsiSameText("x\xFF", "X\xFF"));
}

TEST(SysText, FoldedSearchReportsPositionsInTheOriginalText) {
    std::size_t len = 0;
    EXPECT_EQ(FindFolded("xx\xC3\xA9T\xC3\xA9yy", "\xC3\x89t\xC3\x89", 0, len), 2u);
    // Two bytes for each accented letter and one for the T between them.
    EXPECT_EQ(len, 5u);
    // Starting at 1 skips the match at 0, so the upper-case copy at 3 is the first one left.
    EXPECT_EQ(FindFolded("abcABC", "abc", 1, len), 3u);
    EXPECT_EQ(FindFoldedLast("abcABCx", "ABC", len), 3u);
    EXPECT_EQ(FindFolded("abc", "", 0, len), npos);
    // "b" matches "B", but the text ends before "C", so a partial match counts as none.
    EXPECT_EQ(MatchFoldedAt("ab", 1, "BC"), npos);
}

TEST(SysSpawn, CommandLinesSplitIntoArgumentsWithoutAShell) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog   \"a b\"  c ", {"prog", "a b", "c"}},
        {"C:\\dir\\prog.exe x\\y", {"C:\\dir\\prog.exe", "x\\y"}},
        {"a \\\"b\\\" \"c\"\"d\"", {"a", "\"b\"", "c\"d"}},
        {"a \"\" b", {"a", "", "b"}},
        {"echo $(rm -rf x); `id` | cat", {"echo", "$(rm", "-rf", "x);", "`id`", "|", "cat"}},
        {"", {}},
    };
    // Shell syntax such as $(...), backquotes and | must come through as ordinary argument text.
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
    // Quoting and splitting must be inverse, also for an empty argument and a trailing backslash,
    // where a careless quoter would drop the argument or escape its own closing quote.
    for (std::string a : {"plain", "two words", "quo\"te", "trail\\", "back\\\"slash", ""})
        EXPECT_EQ(SplitCommandLine("p " + QuoteArgument(a)), (std::vector<std::string>{"p", a})) << a;
}

TEST(SysSpawn, ChildOutputExitCodeAndFolder) {
    int fds[2];
    // Close-on-exec keeps the raw pipe ends out of the program that is started; its output is
    // connected through StdOut.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    SpawnRequest r;
    r.Argv = {"/bin/sh", "-c", "pwd; exit 7"};
    r.WorkDir = "/tmp";
    r.StdOut = fds[1];
    pid_t pid = Spawn(r);
    // The parent must drop its write end before reading, or read would never report end of file
    // and the loop would hang.
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    // Waiting comes after the pipe is drained, so a child with much output could not block on a
    // full pipe while the parent waits for it.
    EXPECT_EQ(WaitForExit(pid), 7);
    EXPECT_EQ(out, "/tmp\n");
}

TEST(SysSpawn, AChildNobodyWaitsForIsReapedInTheBackground) {
    SpawnRequest r;
    r.Argv = {"/bin/true"};
    const pid_t pid = Spawn(r);
    ReapInBackground(pid);
    // Reaped, the child leaves the process table; a zombie would stay in it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Signal 0 delivers nothing and only asks whether the process exists. The deadline keeps a
    // child that is never reaped from hanging the test.
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(kill(pid, 0), 0);
    // ESRCH means no such process, which tells a reaped child from one that merely may not be
    // signalled.
    EXPECT_EQ(errno, ESRCH);
    int code = 0;
    EXPECT_THROW(TryGetExitCode(pid, code), Rtl::EOSError); // nothing left for anyone else to collect
}

TEST(SysSpawn, AMissingProgramRaisesTheSystemCode) {
    SpawnRequest r;
    r.Argv = {"/nonexistent/program"};
    try {
        Spawn(r);
        FAIL() << "no exception";
    } catch (const Rtl::EOSError& e) {
        EXPECT_EQ(e.ErrorCode, ENOENT);
        // ENOENT is 2 on Linux, hence the number expected in the message.
        EXPECT_NE(std::string(e.what()).find("Code: 2."), std::string::npos);
    }
    // An empty argument list names no program and must raise the same exception type.
    r.Argv.clear();
    EXPECT_THROW(Spawn(r), Rtl::EOSError);
}

TEST(XmlText, UnitsAreCharactersOrLoneBytesAndReferencesHaveTwoDigitsAtLeast) {
    struct Case {
        std::string text;
        char32_t code;
        std::size_t length;
    } cases[] = {
        {"A", U'A', 1},
        {"\xC3\xA4", 0xE4, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xE4x", 0xE4, 1},          // not UTF-8: the byte
        {"\xE2\x82", 0xE2, 1},       // cut sequence
        {"\xC0\xAF", 0xC0, 1},       // overlong form
        {"\xED\xA0\x80", 0xED, 1},   // encoded surrogate
        {"\xEF\xBF\xBF", 0xEF, 1},   // U+FFFF: XML does not allow it
        {"\xEF\xBF\xBD", 0xFFFD, 3}, // U+FFFD: allowed
    };
    for (const Case& c : cases) {
        const Sys::XmlTextUnit u = Sys::NextXmlTextUnit(c.text, 0);
        EXPECT_EQ(u.Code, c.code) << c.text;
        EXPECT_EQ(u.Length, c.length) << c.text;
    }
    std::string out;
    // The codes cover padding (0 and 0xB), an exact two digits (0xE4), an odd count left unpadded
    // (0x100) and the largest code point.
    for (char32_t code : {0x0u, 0xBu, 0xE4u, 0x100u, 0x20ACu, 0x10FFFFu}) Sys::AppendXmlCharReference(out, code);
    EXPECT_EQ(out, "&#x00;&#x0B;&#xE4;&#x100;&#x20AC;&#x10FFFF;");
    EXPECT_TRUE(Sys::IsUnicodeScalar(0x10FFFF));
    // One past the last code point, then the last surrogate: the values just outside what is
    // accepted.
    EXPECT_FALSE(Sys::IsUnicodeScalar(0x110000));
    EXPECT_FALSE(Sys::IsUnicodeScalar(0xDFFF));
}
