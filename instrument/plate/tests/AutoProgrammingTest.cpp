// Auto-programming: the progress window's factory and messages, and the whole road on the plate simulator (an
// instrument reporting an old version is programmed over its boot link and comes online).

#include "instrument/plate/impAutoProgrammingProgress.h"
#include "instrument/plate/intVKTDevice.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace AutoProgrammingTests {

using namespace VKTModel;
using namespace ControllerTestKit;

// The slave controllers' fixed waits run at 1 % of their time.
const int kWaitsScaled = (::setenv("TN_BOARD_WAIT_PERCENT", "1", 1), 0);

struct TestThread : TIaCHThread {
    TestThread() : TIaCHThread(nullptr) {}
    const char* ClassName() const override { return "TestThread"; }
    void Execute() override {}
};

bool Logged(const std::string& line) {
    const std::vector<std::string> j = THeadlessProgressForm::Journal();
    return std::find(j.begin(), j.end(), line) != j.end();
}

class AutoProgrammingTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)kWaitsScaled;
        THeadlessProgressForm::ClearJournal();
        Saved = gProgressFormClass;
    }
    void TearDown() override {
        gProgressFormClass = Saved;
        Core::pumpUntil([] { return false; }, 20);
    }
    Rtl::TClass Saved = nullptr;
    TestThread Thread;
};

TEST_F(AutoProgrammingTest, TheLoggingWindowIsTheDefaultClass) {
    ASSERT_NE(nullptr, gProgressFormClass);
    EXPECT_TRUE(gProgressFormClass->Supports(IAutoProgrammingProgressForm::IID));
}

TEST_F(AutoProgrammingTest, NoDescriptionFileMeansNoProgrammingAndNoWindow) {
    TVktAnalyzer analyzer;
    TAutoProgrammingHandler handler(&analyzer);
    std::string file = "x";
    bool doProgram = true;
    handler.CHBeforeProgramming(nullptr, &Thread, TIaCHProgramWhat::prwRTApp, file, doProgram);
    EXPECT_FALSE(doProgram);
    EXPECT_FALSE(handler.HasWindow());
    EXPECT_TRUE(THeadlessProgressForm::Journal().empty());
}

TEST_F(AutoProgrammingTest, AWindowPerRunWithItsTitleProgressAndSteps) {
    TVktAnalyzer analyzer;
    analyzer.ConnectionHandler().SetInstrIPAddress("127.0.0.9");
    analyzer.ProgrammingDatFile = "/data/release.dat";
    TAutoProgrammingHandler handler(&analyzer);
    for (TIaCHProgramWhat what : {TIaCHProgramWhat::prwRTApp, TIaCHProgramWhat::prwControllers}) {
        THeadlessProgressForm::ClearJournal();
        std::string file;
        bool doProgram = false;
        handler.CHBeforeProgramming(nullptr, &Thread, what, file, doProgram);
        EXPECT_TRUE(doProgram);
        EXPECT_EQ("/data/release.dat", file);
        ASSERT_TRUE(handler.HasWindow());
        handler.CHProgrammingMessage(nullptr, &Thread, "Erasing flash");
        handler.CHProgrammingProgress(nullptr, &Thread, 1000);
        handler.CHAfterProgramming(nullptr, &Thread, what);
        EXPECT_FALSE(handler.HasWindow());
        ASSERT_TRUE(Core::pumpUntil([] { return Logged("closed"); }, 2000));
        const std::vector<std::string> expected{"title Programming instrument at 127.0.0.9", "in progress yes", "step ",
                                                "step Erasing flash", "in progress no", "shown", "progress 1000",
                                                "closed"};
        EXPECT_EQ(expected, THeadlessProgressForm::Journal());
    }
    // Without a window, progress and steps are ignored.
    handler.CHProgrammingProgress(nullptr, &Thread, 5);
    handler.CHProgrammingMessage(nullptr, &Thread, "late");
    Core::pumpUntil([] { return false; }, 20);
    EXPECT_FALSE(Logged("progress 5"));
}

TEST_F(AutoProgrammingTest, AMissingOrUnsuitableWindowClassFailsTheRun) {
    TVktAnalyzer analyzer;
    analyzer.ProgrammingDatFile = "release.dat";
    TAutoProgrammingHandler handler(&analyzer);
    std::string file;
    bool doProgram = false;
    gProgressFormClass = nullptr;
    EXPECT_EQ("ProgressFormClass not assigned!", TnTest::MessageOf<Rtl::Exception>([&] {
                  handler.CHBeforeProgramming(nullptr, &Thread, TIaCHProgramWhat::prwRTApp, file, doProgram);
              }));
    gProgressFormClass = &Rtl::TInterfacedObject::StaticClass();
    EXPECT_EQ("ProgressFormClass doesn't support IAutoProgrammingProgressForm", TnTest::MessageOf<Rtl::Exception>([&] {
                  handler.CHBeforeProgramming(nullptr, &Thread, TIaCHProgramWhat::prwRTApp, file, doProgram);
              }));
    EXPECT_FALSE(handler.HasWindow());
}

TEST_F(AutoProgrammingTest, DestroyingTheHandlerLeavesNoProgrammingEvents) {
    TVktAnalyzer analyzer;
    EXPECT_TRUE(bool(analyzer.ConnectionHandler().OnBeforeProgramming)); // the analyzer's own
    { TAutoProgrammingHandler handler(&analyzer); }
    TIaConnectionHandler& h = analyzer.ConnectionHandler();
    EXPECT_FALSE(h.OnBeforeProgramming || h.OnProgrammingProgress || h.OnProgrammingMessage || h.OnAfterProgramming);
}

TEST_F(AutoProgrammingTest, AnOldInstrumentIsProgrammedOverItsBootLinkAndComesOnline) {
    TnTest::TempFolder dir;
    WriteText(dir.File("app.s19"), SRecordImage(0x00300000, Pattern(256, 3)));
    WriteText(dir.File("release.dat"), "[RQ38Application]\nInfoAddress=$00310000\nStartAddress=$00300000\n"
                                       "RomCRCStart=$00300000\nRomCRCSize=256\nName=PLATEAPP\nVersion=2.0.0.0002\n"
                                       "ProgramFile=app.s19\n");
    const std::string ip = LoopbackAddress();
    PlateSim sim(ip, {"--control", "5100", "--channels", "--app-version", "1.0.0.0001"});
    TVktAnalyzer analyzer;
    TIaConnectionHandler& h = analyzer.ConnectionHandler();
    h.SetInstrIPAddress(ip);
    h.SetInstrSWRequiredVersion("2.0.0.0002");
    h.ProgramClock->Percent = 1;
    analyzer.ProgrammingDatFile = dir.File("release.dat");
    std::mutex m;
    std::vector<std::string> errors, traces;
    analyzer.OnErrorMessage = [&](void*, TIaMessageOrigin, Rtl::TDateTime, TIaMCMsgType, int id, const std::string& t,
                                  const std::string& d, int) {
        std::lock_guard<std::mutex> g(m);
        errors.push_back(std::to_string(id) + " " + t + " " + d);
    };
    analyzer.OnTraceMessage = [&](void*, TIaMessageOrigin, Rtl::TDateTime, const std::string& t) {
        std::lock_guard<std::mutex> g(m);
        traces.push_back(t);
    };
    std::atomic<bool> online{false};
    analyzer.OnOnlineStatusChange = [&](TIaCHConnectionStatus s) {
        if (s == TIaCHConnectionStatus::icsOnline) online = true;
    };
    TAutoProgrammingHandler handler(&analyzer);
    h.SetActive(true);
    ASSERT_TRUE(Core::pumpUntil([&] { return online.load() && Logged("closed"); }, 60000)) << [&] {
        std::lock_guard<std::mutex> g(m);
        std::string t;
        for (auto& e : errors) t += e + "\n";
        return t;
    }();
    EXPECT_EQ("2.0.0.0002", h.VersionInfo().ApplicationVersion);
    EXPECT_TRUE(Logged("title Programming instrument at " + ip));
    EXPECT_TRUE(Logged("shown"));
    EXPECT_TRUE(Logged("progress 1000"));
    EXPECT_TRUE(Logged("step Programming application passed"));
    EXPECT_TRUE(Logged("in progress no"));
    EXPECT_EQ(1u, sim.JournalLines("CONTROL 101").size());
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_NE(traces.end(), std::find(traces.begin(), traces.end(), "Program system sw passed"));
    }
    h.SetActive(false);
}

} // namespace AutoProgrammingTests
