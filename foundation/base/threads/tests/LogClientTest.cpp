/*
 * Drives a log client against a real datagram socket that plays the log server and reads back what
 * it sent. The fixture binds the socket in a fresh folder, points the client's static path setting
 * at it and creates a client that starts out disabled. A test then calls the client and receives
 * the records in sending order, one datagram for one record, in the same thread, as the kernel
 * queues them. Switching the client on sends a record of its own, so a test takes that one off the
 * queue before looking for others.
 */
#include "foundation/base/threads/QblLogClient.h"
#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace BaseRuntime;

namespace {

// A received datagram taken apart. The size is kept beside the text so that a test can see the
// record's full length, padding included.
struct TRecord {
    std::string text;
    std::uint32_t flag;
    std::size_t size;
};

// A log server: a datagram socket in a fresh temporary folder, named in the client's setting.
class LogClient : public ::testing::Test {
protected:
    // A failing ASSERT leaves SetUp early but TearDown still runs, which is why FServer starts at
    // -1 and FClient at null.
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/tn-logclient-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        FDir = dir;
        FPath = FDir + "/QblLogserver";
        FServer = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(FServer, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path has 24 + 13 = 37 characters, well within sun_path, which holds 108 bytes on
        // Linux.
        std::strcpy(addr.sun_path, FPath.c_str());
        ASSERT_EQ(bind(FServer, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        QblLogClient::SetServerPath(FPath);
        FClient = Rtl::New<TQblLogClient>();
    }
    // Closing a bound socket leaves its file behind, and rmdir removes only an empty folder, so
    // the unlink has to come before it.
    void TearDown() override {
        if (FClient) FClient->Free();
        QblLogClient::SetServerPath("");
        if (FServer >= 0) close(FServer);
        unlink(FPath.c_str());
        rmdir(FDir.c_str());
    }
    // The next record, or none within the time given.
    std::optional<TRecord> Receive(int timeoutMs = 1000) {
        // A timeout (0) and an error (-1) from poll both count as no record. With timeoutMs 0 it
        // just looks at the queue without waiting.
        pollfd p{FServer, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return std::nullopt;
        // Larger than the 260 bytes expected, so that an oversized record shows up in the size
        // instead of being cut to fit.
        unsigned char buf[512];
        ssize_t n = recv(FServer, buf, sizeof buf, 0);
        if (n < 1) return std::nullopt;
        TRecord r;
        r.size = static_cast<std::size_t>(n);
        // Byte 0 holds the text's length and the text starts at byte 1, with no terminator needed:
        // "\tx" arrives as 2, tab, x.
        r.text.assign(reinterpret_cast<char*>(buf) + 1, buf[0]);
        // The flag follows the 255 text bytes as four bytes, lowest first, so 1, 0, 0, 0 reads as
        // 1. A record too short to hold it gives 99, which matches neither flag value the tests
        // expect.
        r.flag = n >= 260 ? (buf[256] | buf[257] << 8 | buf[258] << 16 | static_cast<std::uint32_t>(buf[259]) << 24) : 99;
        return r;
    }
    // The placeholder lets a missing record fail a comparison with a readable message, and keeps
    // it apart from a record whose text is empty.
    std::string Next() {
        auto r = Receive();
        return r ? r->text : "<nothing>";
    }
    // Takes the record off the queue if there is one, so a failed check also changes what the next
    // Receive returns.
    bool Quiet() { return !Receive(0); }

    std::string FDir, FPath;
    int FServer = -1;
    TQblLogClient* FClient = nullptr;
};

} // namespace

TEST_F(LogClient, ADisabledClientSendsNothingAndKeepsItsIndentation) {
    EXPECT_FALSE(FClient->Enabled());
    FClient->Enter("Load", "");
    FClient->Log("x");
    FClient->Leave("");
    FClient->CreateStopwatch(0, true);
    EXPECT_EQ(FClient->Indentation(), "");
    // The slot stays empty because the client was disabled when CreateStopwatch was called.
    EXPECT_FALSE(FClient->Watch(0).Watch);
    EXPECT_TRUE(Quiet());
}

TEST_F(LogClient, EnterLogLeaveSendThreeIndentedRecords) {
    FClient->SetEnabled(true);
    EXPECT_EQ(Next(), "Client enabled");
    FClient->Enter("Load", "");
    FClient->Log("x", false);
    FClient->Leave("");
    // Enter writes its line before it indents and Leave after it has gone back, so the two arrows
    // line up and only the text between them gets the tab. The size is 1 + 255 + 4 = 260 bytes
    // however short the text is.
    for (const char* want : {"-->Load", "\tx", "<--Load"}) {
        auto r = Receive();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->text, want);
        EXPECT_EQ(r->size, 260u);
        EXPECT_EQ(r->flag, 0u);
    }
    EXPECT_EQ(FClient->Indentation(), "");
}

TEST_F(LogClient, DetailsNamesAndFlags) {
    FClient->SetEnabled(true);
    Next();
    Rtl::TComponent owner;
    auto* part = new Rtl::TComponent(&owner);
    part->SetName("Lid");
    FClient->Enter(part, "Open", "fast");
    FClient->Enter(nullptr, "Plain", "");
    FClient->Log("%d items", {3}, true);
    // Leave takes no name: it uses the one from the latest Enter still open, here Plain, and the
    // next Leave gets the component's.
    FClient->Leave("done");
    FClient->Leave("");
    FClient->Leave(""); // nothing entered any more: an empty name
    EXPECT_EQ(Next(), "-->TComponent.Open, name: \"Lid\" (fast)");
    EXPECT_EQ(Next(), "\t-->Plain");
    // Received as a whole record because the flag matters here; the two tabs stand for the two
    // areas open at that moment.
    auto flagged = Receive();
    ASSERT_TRUE(flagged);
    EXPECT_EQ(flagged->text, "\t\t3 items");
    EXPECT_EQ(flagged->flag, 1u);
    EXPECT_EQ(Next(), "\t<--Plain (done)");
    EXPECT_EQ(Next(), "<--TComponent.Open, name: \"Lid\"");
    EXPECT_EQ(Next(), "<--");
    FClient->SetEnabled(false);
    EXPECT_EQ(Next(), "Client disabled");
    FClient->Log("after");
    EXPECT_TRUE(Quiet());
}

TEST_F(LogClient, LongLinesAreCutTo255BytesIndentationIncluded) {
    FClient->SetEnabled(true);
    Next();
    // Indents without sending a record, so the next one received is already the long line.
    FClient->Indent();
    FClient->Log(std::string(300, 'a'));
    auto r = Receive();
    ASSERT_TRUE(r);
    // The tab counts towards the 255 bytes, which leaves 254 of the 300 letters.
    EXPECT_EQ(r->text, "\t" + std::string(254, 'a'));
    // A character of several bytes is not cut in two.
    FClient->Log(std::string(253, 'b') + "\xC3\xA4" + "c");
    // Tab and 253 letters make 254 bytes. The two-byte character would need bytes 255 and 256, so
    // it is dropped whole, and the c after it goes too.
    EXPECT_EQ(Next(), "\t" + std::string(253, 'b'));
}

TEST_F(LogClient, ExceptionsAreLoggedAndPassedOn) {
    FClient->SetEnabled(true);
    Next();
    struct TCatcher {
        std::string passed;
        Rtl::TObject* sender = nullptr;
        void Handle(Rtl::TObject* s, const std::exception& e) {
            sender = s;
            passed = e.what();
        }
    } catcher;
    FClient->OnException = TExceptionEvent::Bind<&TCatcher::Handle>(&catcher);
    FClient->HandleExceptions(nullptr, Rtl::EConvertError("not a number"));
    FClient->HandleExceptions(FClient, std::runtime_error("plain"));
    EXPECT_EQ(Next(), "QblLogClient - EConvertError: not a number");
    EXPECT_EQ(Next(), "QblLogClient - std::runtime_error: plain");
    // The catcher keeps only the latest call, so these two checks speak for the second exception.
    EXPECT_EQ(catcher.passed, "plain");
    EXPECT_EQ(catcher.sender, FClient);
}

TEST_F(LogClient, TimedAreasNestPerSlot) {
    FClient->SetEnabled(true);
    Next();
    FClient->LeaveTimedArea(2, "nothing"); // depth 0: nothing
    FClient->LogAccumulatedTime(2, "early");
    EXPECT_EQ(Next(), "Attempted to log the accumulated time on a stopwatch that has not been created (index 2). "
                      "Message: \"early\"");
    // Creating the watch running counts as the first level, so the Enter below makes the depth 2,
    // and it takes two leaves to stop the watch.
    FClient->CreateStopwatch(2, true);
    FClient->EnterTimedArea(2);
    EXPECT_EQ(FClient->Watch(2).Depth, 2);
    FClient->LeaveTimedArea(2, "");
    EXPECT_TRUE(FClient->Watch(2).Watch->GetRunning()); // only the outermost leave stops it
    FClient->LeaveTimedArea(2, "outer");
    EXPECT_FALSE(FClient->Watch(2).Watch->GetRunning());
    std::string line = Next();
    // The measured times differ from run to run, so only the fixed parts of the line are compared;
    // rfind from position 0 tests for a prefix.
    EXPECT_EQ(line.rfind("Stopwatch 2, outer: ", 0), 0u) << line;
    EXPECT_NE(line.find(" ms (acc. "), std::string::npos) << line;
    FClient->LogAccumulatedTime(2, "");
    line = Next();
    EXPECT_EQ(line.rfind("Stopwatch 2 accumulated time: ", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 4), " ms)");
    EXPECT_TRUE(Quiet());
    FClient->ResetWatches();
    EXPECT_EQ(FClient->Watch(2).Watch->GetElapsed(), 0.0);
    EXPECT_THROW(FClient->EnterTimedArea(10), Rtl::ERangeError);
    EXPECT_THROW(FClient->CreateStopwatch(-1, false), Rtl::ERangeError);
}

TEST_F(LogClient, WithoutAServerNothingFails) {
    close(FServer);
    // Keeps TearDown from closing the same descriptor number a second time.
    FServer = -1;
    unlink(FPath.c_str());
    FClient->SetEnabled(true);
    FClient->Enter("Load", "");
    FClient->Log("lost");
    FClient->Leave("");
    EXPECT_EQ(FClient->Indentation(), "");
    QblLogClient::SetServerPath(FDir + "/" + std::string(200, 'p')); // too long for a socket name
    FClient->Log("lost too");
}

TEST(LogClientSetting, PathComesFromTheSettingTheEnvironmentOrTheRuntimeFolder) {
    QblLogClient::SetServerPath("");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    std::string savedRuntime = oldRuntime ? oldRuntime : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/4711", 1);
    unsetenv("TN_LOGSERVER");
    EXPECT_EQ(QblLogClient::ServerPath(), "/run/user/4711/QblLogserver");
    // The sources are tried in order: a path that was set, then TN_LOGSERVER, then the runtime
    // folder. Each step here adds a stronger source while the weaker ones stay in place, and the
    // end removes them until the path is empty.
    setenv("TN_LOGSERVER", "/tmp/elsewhere", 1);
    EXPECT_EQ(QblLogClient::ServerPath(), "/tmp/elsewhere");
    QblLogClient::SetServerPath("/tmp/set");
    EXPECT_EQ(QblLogClient::ServerPath(), "/tmp/set");
    QblLogClient::SetServerPath("");
    unsetenv("TN_LOGSERVER");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(QblLogClient::ServerPath(), "");
    if (oldRuntime) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    EXPECT_NE(QblLogClient::TN(), nullptr);
    EXPECT_EQ(QblLogClient::TN(), QblLogClient::TN());
    EXPECT_FALSE(QblLogClient::TN()->Enabled());
}
