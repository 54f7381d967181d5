// The trace components on real files and real TCP on 127.0.0.1: chunks written and sent, scrambling in the file
// only, filters, a viewer clearing the file, corrupt files set aside and the collector's reconnection.
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/testsupport/TraceRecords.h"
#include "service/framework/trace/LocalTrace.h"
#include "service/framework/trace/TraceBuff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace TraceKit;
using TraceTest::FileRecords;

namespace {

// Binding to port 0 lets the system choose an unused port, which getsockname then reads back. The
// socket is closed again so that the collector can bind the number itself; ntohs turns it from
// network to host byte order.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

class LocalTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        SetBusFolder(Temp.File("bus"));
        // Both delays are static and so shared by all trace components in the process. They are
        // shortened to keep the waits brief, and TearDown has to restore them for later tests.
        TLocalTrace::ReconnectIntervalMs = 100;
        TLocalTrace::ReopenDelayMs = 200;
    }
    void TearDown() override {
        TLocalTrace::ReconnectIntervalMs = 20000;
        TLocalTrace::ReopenDelayMs = 2000;
        SetBusFolder("");
    }
    void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    TnTest::TempFolder Temp;
};

} // namespace

// Follows one message along both its paths: scrambled into the local file, and clear over TCP into
// the collector's file.
TEST_F(LocalTraceTest, ScrambledInTheFileAndClearToTheCollector) {
    TGlobalTrace collector;
    collector.SetFileName(Temp.File("global.trc"));
    collector.LocalTracePort = FreePort();
    ASSERT_TRUE(collector.OpenTraceFile());
    collector.ListeningClients();
    ASSERT_TRUE(collector.Listening());

    TLocalTrace trace;
    trace.SetFileName(Temp.File("sub/local.trc")); // the folder is made
    trace.ApplID = "Service";
    trace.ComputerID = "bench";
    trace.EncryptKind = ekXOR;
    trace.GlobalTrace = true;
    trace.GlobalTraceIP = "127.0.0.1";
    trace.GlobalTracePort = collector.LocalTracePort;
    ASSERT_TRUE(trace.OpenTraceFile());
    // An empty text writes no record, yet the user ID is still taken over, as the two checks below
    // show.
    trace.WriteMsg(2, 1, 300, 46000.5, "", "nobody", "T");
    EXPECT_EQ(trace.UserID, "nobody");
    EXPECT_EQ(trace.TraceRecCount(), 0);
    Wait(150); // past the pause since the component was made
    // At 100 characters a chunk, 230 characters become 100 + 100 + 30, so this single message
    // counts as three records.
    std::string text(230, 'q');
    // A tab is planted at index 5 to show that control characters become spaces before the text is
    // stored or sent.
    text[5] = '\t';
    trace.WriteMsg(2, 1, 300, 46000.5, text, "operator", "Unit");
    EXPECT_TRUE(trace.ClientConnected());
    EXPECT_EQ(trace.TraceRecCount(), 3);

    const auto local = FileRecords(trace.FileName());
    ASSERT_EQ(local.size(), 3u);
    EXPECT_EQ(local[0].CryptLevel, ekXOR);
    // The level is stored in one byte, so 300 comes back as 300 - 256 = 44.
    EXPECT_EQ(local[0].Level, 44);
    EXPECT_EQ(local[0].ApplID, "Service");
    EXPECT_NE(local[0].Text.substr(0, 5), "qqqqq");
    EXPECT_EQ(ClearChunk(local[0]).substr(0, 7), "qqqqq q");
    // Only the first chunk carries the date; a date of 0 marks the chunks that continue it, in the
    // local file and in the collector's alike.
    EXPECT_EQ(local[1].DateTime, 0.0);
    EXPECT_EQ(ClearChunk(local[2]).size(), 30u);

    // Delivery is asynchronous, so the main loop is pumped until all three chunks are counted;
    // reading the file sooner could find only part of the message.
    ASSERT_TRUE(Core::pumpUntil([&] { return collector.TraceRecCount() == 3; }, 5000));
    const auto global = FileRecords(collector.FileName());
    ASSERT_EQ(global.size(), 3u);
    EXPECT_DOUBLE_EQ(global[0].DateTime, 46000.5);
    EXPECT_EQ(global[1].DateTime, 0.0);
    EXPECT_EQ(global[2].DateTime, 0.0);
    EXPECT_EQ(global[0].CryptLevel, ekNone);
    EXPECT_EQ(global[0].Text.substr(0, 7), "qqqqq q"); // clear on the wire
    EXPECT_EQ(global[0].UserID, "operator");
    TTraceFile gf;
    ASSERT_TRUE(gf.Open(collector.FileName(), false, true));
    TTraceBuff buff;
    TDisplayTraceItem item;
    ASSERT_TRUE(buff.GetLastItem(gf, item));
    // The three received chunks join to the full length again, so the zero dates survived the trip
    // as continuation marks.
    EXPECT_EQ(item.DisplayText.size(), 230u);
}

TEST_F(LocalTraceTest, ReconnectsOnlyAfterThePause) {
    TGlobalTrace collector;
    collector.SetFileName(Temp.File("global.trc"));
    collector.LocalTracePort = FreePort();
    ASSERT_TRUE(collector.OpenTraceFile());
    TLocalTrace trace;
    trace.SetFileName(Temp.File("local.trc"));
    trace.GlobalTrace = true;
    trace.GlobalTraceIP = "127.0.0.1";
    trace.GlobalTracePort = collector.LocalTracePort;
    ASSERT_TRUE(trace.OpenTraceFile());
    int failed = 0;
    trace.OnClientSocketFailed = [&](Rtl::TObject*) { ++failed; };
    // The pause also runs from the making of the component, so without this wait the next write
    // would not even try to connect.
    Wait(150);
    trace.WriteMsg(2, 1, 1, 46000.5, "nobody listens", "u", "T"); // the attempt fails and is ignored
    EXPECT_FALSE(trace.ClientConnected());
    collector.ListeningClients();
    // The collector listens by now, but the failed attempt just before started a new pause of 100
    // ms, so this write goes to the file alone.
    trace.WriteMsg(2, 1, 1, 46000.5, "within the pause", "u", "T");
    EXPECT_FALSE(trace.ClientConnected());
    Wait(150);
    trace.WriteMsg(2, 1, 1, 46000.5, "after the pause", "u", "T");
    EXPECT_TRUE(trace.ClientConnected());
    ASSERT_TRUE(Core::pumpUntil([&] { return collector.TraceRecCount() == 1; }, 5000));
    // The first record received is the third message: the two written while unconnected are not
    // sent later.
    EXPECT_EQ(FileRecords(collector.FileName())[0].Text, "after the pause");
    collector.CloseClients();
    // A send may still succeed after the other side has closed, because TCP reports the loss only
    // on a later one. So the test keeps writing, at most 50 times with 10 ms between, until the
    // failure handler runs.
    for (int i = 0; i < 50 && !failed; ++i) {
        trace.WriteMsg(2, 1, 1, 46000.5, "collector gone", "u", "T");
        Wait(10);
    }
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(trace.ClientConnected());
    // Three messages before the collector closed plus at least one from the loop give 4; the
    // loop's exact number depends on timing.
    EXPECT_GE(trace.TraceRecCount(), 4); // the file has every message, sent or not
}

TEST_F(LocalTraceTest, NoAddressNoConnectionAndFiltersSeeDateZero) {
    TLocalTrace trace;
    trace.SetFileName(Temp.File("local.trc"));
    trace.GlobalTrace = true;
    int connected = 0;
    trace.OnClientSocketConnected = [&](Rtl::TObject*) { ++connected; };
    ASSERT_TRUE(trace.OpenTraceFile());
    // The GlobalTrace switch alone is not enough: without an address the connection stays
    // inactive, and even the explicit connect below does nothing.
    EXPECT_FALSE(trace.GlobalTraceActive());
    Wait(150);
    trace.WriteMsg(2, 1, 1, 46000.5, "m", "u", "T");
    trace.GlobalTraceConnect();
    EXPECT_EQ(connected, 0);
    EXPECT_FALSE(trace.ClientConnected());
    EXPECT_EQ(trace.TraceRecCount(), 1);

    trace.WriteFilter().SetFilterActive(true);
    trace.WriteFilter().SetDateFilter(0, 0, 2, 5); // previous days: the date 0 never passes
    // The message is dated today but is rejected, because the filter is shown the date 0 instead
    // of the message's own; the count stays at 1.
    trace.WriteMsg(2, 1, 1, Rtl::Now(), "today", "u", "T");
    EXPECT_EQ(trace.TraceRecCount(), 1);
    trace.WriteFilter().SetDateFilter(Rtl::Now() - 1, Rtl::Now() + 1, 1, 0); // between: date 0 passes
    // A message 100 days old passes a window from yesterday to tomorrow for the same reason, which
    // raises the count to 2.
    trace.WriteMsg(2, 1, 1, Rtl::Now() - 100, "long ago", "u", "T");
    EXPECT_EQ(trace.TraceRecCount(), 2);
    std::string s = "a\tb\nc\rd";
    // Returns the number of characters replaced, here one tab, one line feed and one carriage
    // return.
    EXPECT_EQ(TLocalTrace::ReplaceChars(s, "\t\n\r", ' '), 3);
    EXPECT_EQ(s, "a b c d");
}

TEST_F(LocalTraceTest, ViewerClearingPausesTheWriter) {
    TLocalTrace trace;
    trace.SetFileName(Temp.File("local.trc"));
    ASSERT_TRUE(trace.OpenTraceFile());
    // While a file is open its header decides the ring size, so this request leaves the reported
    // 10000 unchanged.
    trace.SetMaxRec(50);
    EXPECT_EQ(trace.MaxRec(), 10000); // the open file's ring size
    for (int i = 0; i < 5; ++i) trace.WriteMsg(2, 1, 1, 46000.5, "m", "u", "T");
    const std::uint16_t id = GetUniqueFileID(trace.FileName());
    EXPECT_EQ(trace.UniqueFileID(), id);
    // another file's delete message is ignored
    ASSERT_TRUE(PostBusMessage(trace.Handle(), WM_DELETE_TRACE_FILE, DeleteTraceParam, id + 1));
    // The condition is never true, so the loop simply runs for 100 ms, giving the foreign message
    // time to arrive before its lack of effect is checked.
    Core::pumpUntil([] { return false; }, 100);
    EXPECT_FALSE(trace.Deleting());
    ASSERT_TRUE(PostBusMessage(trace.Handle(), WM_DELETE_TRACE_FILE, DeleteTraceParam, id));
    ASSERT_TRUE(Core::pumpUntil([&] { return trace.Deleting(); }, 5000));
    // The file is cleared only once the writer reports Deleting; until ReopenDelayMs has passed
    // the writer drops messages instead of writing into a file being remade.
    ASSERT_TRUE(ClearTraceFile(trace.FileName(), 300));
    trace.WriteMsg(2, 1, 1, 46000.5, "dropped", "u", "T");
    ASSERT_TRUE(Core::pumpUntil([&] { return !trace.Deleting(); }, 5000));
    // The writer takes the ring size from the header of the cleared file, so the viewer's 300
    // replaces the earlier 10000.
    EXPECT_EQ(trace.MaxRec(), 300);
    trace.WriteMsg(2, 1, 1, 46000.5, "kept", "u", "T");
    const auto records = FileRecords(trace.FileName());
    ASSERT_EQ(records.size(), 3u); // the two clear records and the new message
    EXPECT_EQ(records[2].Text, "kept");
    EXPECT_EQ(trace.TraceRecCount(), 3);
    trace.CloseTraceFile();
    // With the file closed the request takes effect, but 50 is raised to the minimum of 100.
    trace.SetMaxRec(50);
    EXPECT_EQ(trace.MaxRec(), 100);
}

TEST_F(LocalTraceTest, CorruptFileIsSetAsideAndMadeAnew) {
    const std::string name = Temp.File("local.trc");
    // Three records' worth of 'x' gives a file of plausible size whose header cannot be valid.
    std::ofstream(name, std::ios::binary) << std::string(RecordSize * 3, 'x');
    {
        TLocalTrace trace;
        trace.SetFileName(name);
        // Set before opening, the size is used for the replacement file, as its header confirms
        // below.
        trace.SetMaxRec(250);
        ASSERT_TRUE(trace.OpenTraceFile());
        EXPECT_EQ(trace.MaxRec(), 250);
        TTraceFile f;
        ASSERT_TRUE(f.Open(name, false, true));
        TTraceHeader h;
        ReadTraceHeader(f, h);
        EXPECT_EQ(h.MaxRec, 250);
        EXPECT_EQ(h.LastRec, 0);
    }
    int aside = 0;
    // Adds 1 for each name beginning with "local_"; the new "local.trc" has a dot there and is not
    // counted.
    for (const auto& e : std::filesystem::directory_iterator(Temp.Path()))
        aside += e.path().filename().string().rfind("local_", 0) == 0;
    EXPECT_EQ(aside, 1);
    // with a handler the handler decides; the file stays
    std::ofstream(name, std::ios::binary | std::ios::trunc) << std::string(RecordSize * 3, 'x');
    TLocalTrace trace;
    trace.SetFileName(name);
    std::vector<std::string> reports;
    // Having a handler switches off the setting aside: opening fails, the handler gets two reports
    // and the corrupt file stays in place.
    trace.OnFileCorrupt = [&](Rtl::TObject*, const std::string& e) { reports.push_back(e); };
    EXPECT_FALSE(trace.OpenTraceFile());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "Invalid trace format or version!");
    EXPECT_TRUE(std::filesystem::exists(name));
    trace.SetFileName("");
    EXPECT_FALSE(trace.OpenTraceFile());
}
