/*
 * Runs the log classes against real targets: files in a temporary folder, a UDP receiver on the
 * loopback address, and the process-wide log. The file tests write through a log object, read the
 * file back as raw bytes and split it at CR LF, so line ends, time stamps and lost or mixed lines
 * show up in the comparison. The syslog tests check the datagram text first as a plain function
 * result and then as received bytes. The test that replaces the global log holds a guard that puts
 * the previous one back.
 */
#include "foundation/util/errors/tcError.h"
#include "foundation/util/errors/tcLog.h"
#include "foundation/util/errors/tcSyslogClient.h"
#include "foundation/util/errors/tests/UdpReceiver.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// Binary mode keeps CR LF as written on platforms where text mode would translate it. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits at CR LF. A final CR LF adds no empty line, while a rest without one gets a marker, so a
// missing line end fails the comparison: "a\r\nb" gives "a" and "b<no CR LF>".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// A line "<time stamp><TAB><text>": the text.
std::string TextOf(const std::string& line) {
    // The first TAB ends the stamp; further TABs belong to the text.
    const std::size_t tab = line.find('\t');
    return tab == std::string::npos ? "<no TAB>" : line.substr(tab + 1);
}

const std::regex kDefaultStamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})");

// Restores the global log after a test that installs its own.
class GlobalLogGuard {
public:
    GlobalLogGuard() : FPrevious(tcLog::Log()) {}
    // Runs on an early return from a failed ASSERT as well, so later tests do not write to this
    // test's log.
    ~GlobalLogGuard() { tcLog::Log(FPrevious.get()); }

private:
    Intf<ItcLog> FPrevious;
};

} // namespace

// Runs the same calls with the file closed after each line and with it kept open; both must give
// the same contents.
TEST(FileLog, AppendsStampedLinesWithAndWithoutKeepingOpen) {
    TnTest::TempFolder dir;
    for (bool keepOpen : {false, true}) {
        const std::string path = dir.File(keepOpen ? "kept.log" : "closed.log");
        {
            // The inner block ends the log's life before the final read, so that read sees the
            // file after it was released.
            auto log = CotcLog_File::CreateInstance(path, keepOpen, "");
            log->LogMessage("first");
            if (!keepOpen) {
                EXPECT_EQ(Lines(ReadAll(path)).size(), 1u); // closed after the line: visible at once
            }
            log->LogMessage("second\r\nwith a break");
            log->LogError(CotcError::CreateInstance("OQTS", "XML", "OK", esSuccess, "", "").get());
            auto notARecord = CotcLog::CreateInstance(); // any object that is no error record
            log->LogError(notARecord.get());
            log->LogError(nullptr);
            if (keepOpen) {
                // Six lines: one for "first", two for the text with a break, and one for each of
                // the three LogError calls.
                EXPECT_EQ(Lines(ReadAll(path)).size(), 6u); // written through at once
            }
        }
        const auto lines = Lines(ReadAll(path));
        ASSERT_EQ(lines.size(), 6u) << path;
        EXPECT_TRUE(std::regex_match(lines[0].substr(0, lines[0].find('\t')), kDefaultStamp)) << lines[0];
        EXPECT_EQ(TextOf(lines[0]), "first");
        EXPECT_EQ(TextOf(lines[1]), "second");
        EXPECT_EQ(lines[2], "with a break"); // written unchanged: two physical lines
        // The module name is brought to four characters, here "XML" with a leading blank; the
        // global log test shows "tcData" cut to "tcDa".
        EXPECT_EQ(TextOf(lines[3]), "OQTS- XML-S-OK");
        // An object that is no error record, and null after it, each still give a stamped line,
        // with empty text.
        EXPECT_EQ(TextOf(lines[4]), "");
        EXPECT_EQ(TextOf(lines[5]), "");
    }
}

TEST(FileLog, ExistingFileIsAppendedTo) {
    TnTest::TempFolder dir;
    const std::string path = dir.File("a.log");
    // The temporary stream closes at the end of the statement, so the old line is on disk before
    // the log opens the file.
    std::ofstream(path) << "old\r\n";
    // Quoted text in the stamp format is taken literally. The stamp is then the fixed "x", and the
    // whole file can be compared.
    CotcLog_File::CreateInstance(path, false, "\"x\"")->LogMessage("new");
    EXPECT_EQ(ReadAll(path), "old\r\nx\tnew\r\n");
}

TEST(FileLog, UnwritableFileLosesLinesSilentlyAndTriesAgain) {
    TnTest::TempFolder dir;
    const std::string folder = dir.File("later");
    const std::string path = folder + "/x.log";
    for (bool keepOpen : {false, true}) {
        // Without the folder the file cannot be created, so the first message has nowhere to go.
        std::filesystem::remove_all(folder);
        auto log = CotcLog_File::CreateInstance(path, keepOpen, "hh");
        EXPECT_NO_THROW(log->LogMessage("lost"));
        std::filesystem::create_directory(folder);
        // The same log object must try to open the file again here, also in the mode that keeps it
        // open.
        log->LogMessage("kept");
        const auto lines = Lines(ReadAll(path));
        // Exactly one line shows that the lost message was not held back and written later.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(TextOf(lines[0]), "kept");
    }
}

TEST(FileLog, SeveralThreadsWriteWholeLines) {
    TnTest::TempFolder dir;
    for (bool keepOpen : {false, true}) {
        const std::string path = dir.File(keepOpen ? "t1.log" : "t0.log");
        auto log = CotcLog_File::CreateInstance(path, keepOpen, "");
        // A second log object on the same file: lines of separate objects do not mix either.
        auto other = CotcLog_File::CreateInstance(path, !keepOpen, "");
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // Threads 0 to 2 share one log object; thread 3 writes through the second one,
                // which has the opposite keepOpen setting.
                ItcLog* target = t == 3 ? other.get() : log.get();
                for (int i = 0; i < 100; ++i)
                    target->LogMessage("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                       std::string(50, char('a' + t)));
            });
        for (auto& th : threads) th.join();
        const auto lines = Lines(ReadAll(path));
        ASSERT_EQ(lines.size(), 400u);
        std::set<std::string> seen;
        for (const auto& line : lines) {
            const std::string text = TextOf(line);
            // The back reference asks for the same letter 50 times, so a line with another
            // thread's text mixed in does not match.
            ASSERT_TRUE(std::regex_match(text, std::regex(R"(thread (\d) line \d+ ([a-d])\2{49})"))) << line;
            seen.insert(text);
        }
        // Each text carries its thread and line number, so 400 distinct texts out of 400 lines
        // mean that none was lost or written twice.
        EXPECT_EQ(seen.size(), 400u);
    }
}

TEST(GlobalLog, DiscardsUntilALogIsInstalled) {
    GlobalLogGuard restore;
    auto first = tcLog::Log();
    ASSERT_TRUE(first);
    EXPECT_EQ(tcLog::Log().get(), first.get()); // the same one for every caller
    EXPECT_NO_THROW(first->LogMessage("nowhere"));

    TnTest::TempFolder dir;
    const std::string path = dir.File("global.log");
    auto file = CotcLog_File::CreateInstance(path, false, "");
    // Passing a log installs it and returns the log now in force.
    EXPECT_EQ(tcLog::Log(file.get()).get(), file.get());
    EXPECT_EQ(tcLog::Log().get(), file.get());
    try {
        // The handler does nothing, yet the record is expected in the file: raising the exception
        // is what logs it.
        throw EtcError(CotcError::CreateInstance("OQTS", "tcData", "OK", esSuccess, "", "").get());
    } catch (const EtcError&) {
    }
    tcLog::Log()->LogMessage("plain");
    const auto lines = Lines(ReadAll(path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(TextOf(lines[0]), "OQTS-tcDa-S-OK");
    EXPECT_EQ(TextOf(lines[1]), "plain");
}

TEST(Syslog, DatagramsCarryPriorityAndAreCut) {
    using tcSyslogClient::FormatDatagram;
    // The number in brackets is facility code x 8 + severity: 23 x 8 + 7 = 191, 1 x 8 + 6 = 14, 10
    // x 8 + 0 = 80.
    EXPECT_EQ(FormatDatagram(slfLocal7, slpDebug, "x"), "<191> x");
    EXPECT_EQ(FormatDatagram(slfUser, slpInfo, "x"), "<14> x");
    EXPECT_EQ(FormatDatagram(slfAuthPriv, slpEmergency, ""), "<80> ");
    // Indexed by the enum's value. The codes have gaps, so the enum value cannot serve as the code
    // itself.
    const int codes[] = {1, 2, 3, 6, 10, 16, 17, 18, 19, 20, 21, 22, 23};
    for (int f = 0; f <= slfLocal7; ++f) EXPECT_EQ(tcSyslogClient::FacilityCode(TslFacility(f)), codes[f]);

    // The limit of 1024 bytes includes the prefix; "<14> " takes 5 and leaves 1019 for the text.
    const std::string cut = FormatDatagram(slfUser, slpInfo, std::string(2000, 'm'));
    EXPECT_EQ(cut, "<14> " + std::string(1024 - 5, 'm'));
    // A character of several bytes is not split at the end.
    const std::string ae = "\xC3\xA4";
    // 5 + 1017 bytes leave room for one two-byte character. With 1018 a single byte is left, so
    // the character is dropped whole and the datagram ends at 1023 bytes.
    EXPECT_EQ(FormatDatagram(slfUser, slpInfo, std::string(1017, 'a') + ae + ae), "<14> " + std::string(1017, 'a') + ae);
    EXPECT_EQ(FormatDatagram(slfUser, slpInfo, std::string(1018, 'a') + ae + ae), "<14> " + std::string(1018, 'a'));
}

TEST(Syslog, SendsToTheConfiguredHostAndPort) {
    UtilTest::UdpReceiver receiver;
    auto syslog = CotcSyslog::CreateInstance("127.0.0.1", receiver.Port());
    std::string got;
    syslog->SendWith(slfLocal7, slpDebug, "x");
    ASSERT_TRUE(receiver.Receive(got));
    EXPECT_EQ(got, "<191> x");
    // Send without facility and severity uses user and info, hence 14.
    syslog->Send("x");
    ASSERT_TRUE(receiver.Receive(got));
    EXPECT_EQ(got, "<14> x");
    syslog->Send(std::string(2000, 'z'));
    ASSERT_TRUE(receiver.Receive(got));
    EXPECT_EQ(got.size(), 1024u);
    EXPECT_EQ(got, "<14> " + std::string(1019, 'z'));

    // A host by name.
    auto byName = CotcSyslog::CreateInstance("localhost", receiver.Port());
    // Whether the name resolves to an address the receiver hears depends on the host, so a missing
    // datagram or a socket error is accepted; only a datagram that arrives is checked.
    try {
        byName->Send("named");
        // localhost may resolve to ::1 first where IPv6 is on; the receiver listens on IPv4 only.
        if (receiver.Receive(got, 500)) {
            EXPECT_EQ(got, "<14> named");
        }
    } catch (const Rtl::EOSError&) {
    }
}

TEST(Syslog, LogSendsLinesWithoutTimeStamp) {
    UtilTest::UdpReceiver receiver;
    auto log = CotcLog_Syslog::CreateInstance("127.0.0.1", receiver.Port(), "");
    log->LogMessage("hello\r\nworld");
    std::string got;
    ASSERT_TRUE(receiver.Receive(got));
    EXPECT_EQ(got, "<14> hello\r\nworld"); // one datagram, unchanged
    log->LogError(CotcError::CreateInstance("OQTS", "XML", "BADXML", esError, "XML failed to parse", "").get());
    ASSERT_TRUE(receiver.Receive(got));
    EXPECT_EQ(got, "<14> OQTS- XML-E-BADXML, XML failed to parse");
}

TEST(Syslog, UnknownHostRaisesToTheCaller) {
    // The top-level name "invalid" is reserved and does not resolve. Creating the log must still
    // succeed; the error belongs to the call that sends.
    auto log = CotcLog_Syslog::CreateInstance("no-such-host.invalid", 514, "");
    EXPECT_THROW(log->LogMessage("x"), Rtl::EOSError);
    // The log's lock was left: the next call is not blocked.
    EXPECT_THROW(log->LogMessage("y"), Rtl::EOSError);
}

TEST(Syslog, DefaultTargetIsLoopback514) {
    // Nothing listens there in the test; sending a datagram to it still succeeds.
    auto log = CotcLog_Syslog::CreateInstance("");
    EXPECT_NO_THROW(log->LogMessage("to 127.0.0.1:514"));
}
