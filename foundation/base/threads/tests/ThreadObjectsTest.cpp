#include "foundation/base/threads/QblImpThreadObjects.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ThreadObjectsTests {

using namespace BaseRuntime;
using namespace std::chrono_literals;

namespace {

std::atomic<int> g_destroyed{0};

bool Eventually(const std::function<bool()>& cond) { return Core::pumpUntil(cond, 5000); }

// A safe thread whose work is given as a function.
class TWorker : public TQblSafeThread {
    TN_CLASS(TWorker, TQblSafeThread)
public:
    TWorker(bool suspended, std::function<void(TWorker*)> work)
        : TQblSafeThread(suspended, "Worker"), FWork(std::move(work)) {}
    ~TWorker() override { ++g_destroyed; }
    using TQblThread::NotifyExecuting;

protected:
    void DoExecute() override { FWork(this); }

private:
    std::function<void(TWorker*)> FWork;
};

// A plain counted thread: runs until terminated.
class TPlain : public TQblThread {
    TN_CLASS(TPlain, TQblThread)
public:
    TPlain() : TQblThread(false, "Plain") {}
    ~TPlain() override { ++g_destroyed; }

protected:
    void Execute() override {
        auto until = std::chrono::steady_clock::now() + 5s;
        while (!Terminated() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    }
};

// An event the test signals to let a worker go on; every wait on it is bounded.
struct TGate {
    Core::THandle h = Core::CreateEvent(true, false);
    ~TGate() { Core::CloseHandle(h); }
    void Open() { Core::SetEvent(h); }
    bool Pass() { return Core::WaitForSingleObject(h, 5000) == Core::WAIT_OBJECT_0; }
};

// Collects the debug output of a test.
using TnTest::TTraceCapture;

} // namespace

TEST(ThreadObjects, AWorkerPostsAndSendsToTheMainThreadWhileTheTestThreadWaitsForIt) {
    std::vector<std::string> onMain;
    Rtl::Intf<IQblThread> t = Rtl::New<TWorker>(false, [&](TWorker* self) {
        Core::post([&] { onMain.push_back("posted"); });
        self->Synchronize([&] { onMain.push_back("sent"); });
        Core::send([&] { onMain.push_back("sent again"); });
    });
    std::uint32_t code = 99;
    ASSERT_TRUE(t->WaitFor(5000, code)); // serves the sent calls while it waits
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(onMain, (std::vector<std::string>{"sent", "sent again"}));
    Core::processPending();
    EXPECT_EQ(onMain, (std::vector<std::string>{"sent", "sent again", "posted"}));
}

TEST(ThreadObjects, AnExceptionOfTheWorkSurfacesInTheWaiter) {
    std::atomic<int> reports{0};
    std::atomic<std::uint32_t> reportedIn{0};
    auto previous = Core::SetThreadExceptionHook([&](Core::TThread*, std::exception_ptr, const std::string&) {
        ++reports;
        reportedIn = Core::GetCurrentThreadId();
    });
    Rtl::Intf<IQblSafeThread> t =
        Rtl::New<TWorker>(false, [](TWorker*) { throw Rtl::EConvertError("'x' is not a valid integer value"); });
    std::uint32_t code;
    ASSERT_TRUE(t->WaitFor(5000, code));
    Core::SetThreadExceptionHook(previous);
    ASSERT_TRUE(t->GetExceptionRaised());
    EXPECT_NE(t->GetExceptAddr(), 0);
    try {
        std::rethrow_exception(t->GetExceptObj());
        FAIL();
    } catch (const Rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
    }
    EXPECT_EQ(reports.load(), 1);
    EXPECT_EQ(reportedIn.load(), t->GetThreadID()); // reported in the failing thread itself
    t->SetExceptObj(nullptr);
    EXPECT_FALSE(t->GetExceptionRaised());
}

TEST(ThreadObjects, AbortsAndStandardExceptionsAreKeptTooButAbortsAreNotReported) {
    std::atomic<int> reports{0};
    auto previous =
        Core::SetThreadExceptionHook([&](Core::TThread*, std::exception_ptr, const std::string&) { ++reports; });
    Rtl::Intf<IQblSafeThread> quiet = Rtl::New<TWorker>(false, [](TWorker*) { throw Rtl::EAbort("stop"); });
    Rtl::Intf<IQblSafeThread> loud = Rtl::New<TWorker>(false, [](TWorker*) { throw std::out_of_range("index"); });
    std::uint32_t code;
    ASSERT_TRUE(quiet->WaitFor(5000, code));
    ASSERT_TRUE(loud->WaitFor(5000, code));
    Core::SetThreadExceptionHook(previous);
    EXPECT_TRUE(quiet->GetExceptionRaised());
    EXPECT_THROW(std::rethrow_exception(quiet->GetExceptObj()), Rtl::EAbort);
    EXPECT_THROW(std::rethrow_exception(loud->GetExceptObj()), std::out_of_range);
    EXPECT_EQ(reports.load(), 1);
}

TEST(ThreadObjects, ASafeThreadReleasedWhileItRunsFreesItselfWhenDone) {
    int before = g_destroyed;
    TGate gate;
    std::atomic<bool> passed{false};
    {
        Rtl::Intf<IQblSafeThread> t = Rtl::New<TWorker>(false, [&](TWorker*) { passed = gate.Pass(); });
    }
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(g_destroyed, before); // still running: alive
    gate.Open();
    EXPECT_TRUE(Eventually([&] { return g_destroyed == before + 1; }));
    EXPECT_TRUE(passed.load());
}

TEST(ThreadObjects, ASafeThreadIsDestroyedByTheReleaseThatComesAfterItsEnd) {
    int before = g_destroyed;
    Rtl::Intf<IQblThread> t = Rtl::New<TWorker>(false, [](TWorker*) {});
    t->WaitFor();
    EXPECT_TRUE(t->GetTerminated()); // set by the thread itself
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(g_destroyed, before);
    t = nullptr;
    EXPECT_EQ(g_destroyed, before + 1);
}

TEST(ThreadObjects, ATerminatedSafeThreadIsDestroyedByItsLastReleaseAtOnce) {
    int before = g_destroyed;
    TGate gate;
    Rtl::Intf<IQblThread> t = Rtl::New<TWorker>(false, [&](TWorker* self) {
        while (!self->Terminated() && !gate.Pass()) {}
    });
    t->Terminate();
    gate.Open();
    t = nullptr; // destroys, waiting for the thread
    EXPECT_EQ(g_destroyed, before + 1);
}

TEST(ThreadObjects, APlainCountedThreadIsDestroyedByItsLastReleaseEvenWhileRunning) {
    int before = g_destroyed;
    Rtl::Intf<IQblThread> t = Rtl::New<TPlain>();
    std::this_thread::sleep_for(2ms);
    t = nullptr; // terminates and waits
    EXPECT_EQ(g_destroyed, before + 1);
}

TEST(ThreadObjects, ANeverStartedSafeThreadGoesWithItsLastReference) {
    int before = g_destroyed;
    std::atomic<bool> ran{false};
    {
        Rtl::Intf<IQblThread> t = Rtl::New<TWorker>(true, [&](TWorker*) { ran = true; });
        EXPECT_TRUE(t->GetSuspended());
    }
    EXPECT_EQ(g_destroyed, before + 1);
    EXPECT_FALSE(ran.load());
}

TEST(ThreadObjects, FreeRefusesWhileReferencesRemain) {
    auto* obj = Rtl::New<TWorker>(true, [](TWorker*) {});
    Rtl::Intf<IQblThread> t = obj;
    EXPECT_THROW(obj->Free(), Rtl::EInvalidPointer);
    EXPECT_EQ(t->GetSelf(), obj);
    EXPECT_EQ(obj->GetRefCount(), 1);
    t = nullptr;
}

TEST(ThreadObjects, FreeOnTerminateOnlyWithCountingOff) {
    auto* obj = Rtl::New<TWorker>(true, [](TWorker*) {});
    Rtl::Intf<IQblThread> t = obj;
    t->SetFreeOnTerminate(false);
    try {
        t->SetFreeOnTerminate(true);
        FAIL();
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Setting FreeOnTerminate to true in TQblThread and descendant classes is ONLY allowed "
                               "if EnableRefCount is false! (QblImpThreadObjects, line 519)");
    }
    EXPECT_FALSE(t->GetFreeOnTerminate());
    t = nullptr;

    int before = g_destroyed;
    auto* owned = Rtl::New<TWorker>(true, [](TWorker*) {});
    owned->SetEnableRefCount(false);
    owned->SetFreeOnTerminate(true);
    EXPECT_TRUE(owned->GetFreeOnTerminate());
    owned->Resume();
    EXPECT_TRUE(Eventually([&] { return g_destroyed == before + 1; }));
}

TEST(ThreadObjects, WaitForWithTimeZeroOnARunningThreadReportsNothingFromAnyThread) {
    TGate gate;
    Rtl::Intf<IQblThread> t = Rtl::New<TWorker>(false, [&](TWorker*) { gate.Pass(); });
    std::uint32_t code = 7;
    EXPECT_FALSE(t->WaitFor(0, code));
    EXPECT_EQ(code, 0u);
    std::atomic<int> other{-1};
    std::thread([&] {
        std::uint32_t c = 7;
        other = t->WaitFor(0, c) ? 1 : static_cast<int>(c);
    }).join();
    EXPECT_EQ(other.load(), 0);
    gate.Open();
    EXPECT_TRUE(t->WaitFor(5000, code));
}

TEST(ThreadObjects, WaitForExecutingEndsOnTheAnnouncementOrOnTheEnd) {
    TGate gate;
    Rtl::Intf<IQblThread> announced = Rtl::New<TWorker>(true, [&](TWorker* self) {
        self->NotifyExecuting();
        gate.Pass();
    });
    announced->Resume();
    announced->WaitForExecuting();
    std::uint32_t code;
    EXPECT_FALSE(announced->WaitFor(0, code)); // still running
    gate.Open();
    Rtl::Intf<IQblThread> silent = Rtl::New<TWorker>(true, [](TWorker*) {});
    silent->Resume();
    silent->WaitForExecuting(); // never announced: returns when the thread ends
    EXPECT_TRUE(silent->WaitFor(5000, code));
    EXPECT_TRUE(announced->WaitFor(5000, code));
}

TEST(ThreadObjects, OnTerminateRunsOnTheMainThreadAfterTheWork) {
    std::uint32_t calledOn = 0;
    struct THandler {
        std::uint32_t* calledOn;
    } handler{&calledOn};
    Rtl::Intf<IQblThread> t = Rtl::New<TWorker>(true, [](TWorker*) {});
    t->SetOnTerminate([&handler](Rtl::TObject*) { *handler.calledOn = Core::GetCurrentThreadId(); });
    EXPECT_TRUE(t->GetOnTerminate());
    t->Resume();
    std::uint32_t code;
    ASSERT_TRUE(t->WaitFor(5000, code));
    EXPECT_EQ(calledOn, Core::GetCurrentThreadId());
}

TEST(ThreadObjects, InterfacesReachOneObject) {
    Rtl::Intf<IQblSafeThread> safe = Rtl::New<TWorker>(true, [](TWorker*) {});
    Rtl::Intf<IQblThread> plain = safe;
    Rtl::Intf<IQblSafeThread> back = Rtl::Supports<IQblSafeThread>(plain);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.get(), safe.get());
    EXPECT_EQ(plain->GetSelf()->GetRefCount(), 3);
    EXPECT_NE(plain->GetThreadID(), 0u);
    EXPECT_FALSE(plain->GetTerminated());
}

TEST(ThreadObjects, TraceLinesNameTheirThread) {
    TTraceCapture capture;
    QblImpThreadObjects::TraceThreadFmt("%d%%", {5});
    QblImpThreadObjects::Trace("100% plain");
    QblImpThreadObjects::TraceFmt("%d and %d", {1}); // does not fit: the format itself
    std::uint32_t worker = 0;
    std::thread([&] {
        worker = Core::GetCurrentThreadId();
        QblImpThreadObjects::TraceThreadFmt("%s", {"busy"});
        QblImpThreadObjects::TraceThread("50%");
    }).join();
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", worker);
    EXPECT_EQ(capture.Get(), (std::vector<std::string>{"Thread main> 5%", "100% plain", "%d and %d",
                                                        std::string("Thread ") + hex + "> busy",
                                                        std::string("Thread ") + hex + "> 50%"}));
}

TEST(ThreadObjects, AThreadThatEndsBeforeItsFirstReferenceWaitsForIt) {
    int before = g_destroyed;
    auto* quick = Rtl::New<TWorker>(false, [](TWorker*) {});
    std::uint32_t code = 0;
    ASSERT_TRUE(Eventually([&] { return Core::GetExitCodeThread(quick->Handle(), code) && code != Core::STILL_ACTIVE; }));
    EXPECT_EQ(g_destroyed, before); // not freed under its creator's feet
    Rtl::Intf<IQblThread> t = quick;
    t = nullptr;
    EXPECT_EQ(g_destroyed, before + 1);
    auto* unreferenced = Rtl::New<TWorker>(false, [](TWorker*) {});
    unreferenced->WaitFor();
    unreferenced->Free();
    EXPECT_EQ(g_destroyed, before + 2);
}

} // namespace ThreadObjectsTests
