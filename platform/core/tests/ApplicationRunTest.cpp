// The application object's run: terminate procedures, the quit request that waits in the main loop, and the
// procedures run at program exit.

#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The application object lives for the whole process: every test leaves it as it found it.
class ApplicationRun : public ::testing::Test {
protected:
    void SetUp() override { Core::processPending(); }
    void TearDown() override {
        App->RemoveQuit();
        App->RunLoopProc = nullptr;
        App->QuitLoopProc = nullptr;
        Core::processPending();
    }
    Rtl::TApplication* App = Rtl::Application();
};

} // namespace

TEST_F(ApplicationRun, TerminateQueuesTheQuitBehindWhatWaitsAndRunEndsWhenItArrives) {
    std::vector<std::string> seen;
    int refuse = App->AddTerminateProc([&] {
        seen.push_back("refused");
        return false;
    });
    App->Terminate();
    EXPECT_FALSE(App->QuitPending());
    App->RemoveTerminateProc(refuse);
    int allow = App->AddTerminateProc([&] {
        seen.push_back("allowed");
        Core::post([&] { seen.push_back("posted by the procedure"); });
        return true;
    });
    // The loop is run through a procedure, as a GUI program does; the quit reaches it through QuitLoopProc.
    bool quitAsked = false;
    App->QuitLoopProc = [&](int code) {
        quitAsked = true;
        Core::quit(code);
    };
    App->RunLoopProc = [] { return Core::run(); };
    App->SetExitCode(3);
    App->Terminate();
    EXPECT_TRUE(App->QuitPending());
    EXPECT_FALSE(App->Terminated());
    // Taken out and put back, as around a modal box.
    EXPECT_TRUE(App->RemoveQuit());
    EXPECT_FALSE(App->QuitPending());
    EXPECT_FALSE(App->RemoveQuit());
    App->PostQuit();
    // Run works through the queue in order and returns once the quit request was taken.
    EXPECT_EQ(App->Run(), 3);
    EXPECT_TRUE(quitAsked);
    EXPECT_TRUE(App->Terminated());
    EXPECT_FALSE(App->QuitPending());
    EXPECT_EQ(seen, (std::vector<std::string>{"refused", "allowed", "posted by the procedure"}));
    // Once terminated, Run returns at once.
    EXPECT_EQ(App->Run(), 3);
    App->RemoveTerminateProc(allow);
    App->SetExitCode(0);
}

TEST(ExitProcs, RunOnceLastAddedFirstAndSurviveFailures) {
    std::vector<int> order;
    Rtl::AddExitProc([&] { order.push_back(1); });
    int removed = Rtl::AddExitProc([&] { order.push_back(2); });
    Rtl::AddExitProc([&] { throw Rtl::Exception("broken"); });
    Rtl::AddExitProc([&] { order.push_back(3); });
    Rtl::RemoveExitProc(removed);
    Rtl::RunExitProcs();
    EXPECT_EQ(order, (std::vector<int>{3, 1}));
    Rtl::RunExitProcs();
    EXPECT_EQ(order, (std::vector<int>{3, 1}));
}

TEST(ExitProcs, HaltRunsThemAndEndsWithTheCode) {
    EXPECT_EXIT(
        {
            Rtl::AddExitProc([] { std::fputs("exit procedure ran\n", stderr); });
            Rtl::Halt(7);
        },
        ::testing::ExitedWithCode(7), "exit procedure ran");
}
