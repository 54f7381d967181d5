#include "foundation/base/threads/QblImpThreadObjects.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace WaitableThreadTests {

using namespace BaseRuntime;
using namespace std::chrono_literals;

namespace {

bool Eventually(const std::function<bool()>& cond) { return Core::pumpUntil(cond, 5000); }

// Records what the waitable thread reports.
struct TListener {
    std::mutex m;
    std::vector<Core::THandle> events;
    std::atomic<int> timerCalls{0};
    std::atomic<std::uint32_t> timerThread{0};
    bool raise = false;
    void OnEvent(TWaitableThread*, Core::THandle h) {
        {
            std::lock_guard<std::mutex> g(m);
            events.push_back(h);
        }
        if (raise) throw Rtl::EConvertError("handler failed");
    }
    void OnTimer(TWaitableTimer*, void*) {
        timerThread = Core::GetCurrentThreadId();
        ++timerCalls;
    }
    int Count(Core::THandle h) {
        std::lock_guard<std::mutex> g(m);
        return static_cast<int>(std::count(events.begin(), events.end(), h));
    }
    int Total() {
        std::lock_guard<std::mutex> g(m);
        return static_cast<int>(events.size());
    }
};

using TnTest::TTraceCapture;

struct TEvent {
    Core::THandle h = Core::CreateEvent(false, false);
    ~TEvent() { Core::CloseHandle(h); }
};

// A waitable thread owned by the test, freed (terminated and waited for) at the end.
struct TOwnedThread : Rtl::TOwned<TWaitableThread> {
    TOwnedThread() : Rtl::TOwned<TWaitableThread>(Rtl::New<TWaitableThread>()) {}
};

} // namespace

TEST(WaitableThread, HandlesAsStringJoinsTheValuesWithoutBlanks) {
    const Core::THandle three[] = {4, 12, 300};
    EXPECT_EQ(TWaitableThread::HandlesAsString(three), "4,12,300");
    EXPECT_EQ(TWaitableThread::HandlesAsString({}), "");
}

TEST(WaitableThread, StartsWithItsTwoFixedHandles) {
    TOwnedThread t;
    EXPECT_EQ(t->FixedHandleCount(), 2);
    EXPECT_EQ(t->Handles().size(), 2u);
    EXPECT_TRUE(t->Suspended());
}

TEST(WaitableThread, CallsTheHandlerForEachSignalledHandleIncludingOnesAddedWhileItWaits) {
    TOwnedThread t;
    TListener listener;
    TEvent a, b;
    t->SetOnEvent(TWaitEventMethod::Bind<&TListener::OnEvent>(&listener));
    const Core::THandle first[] = {a.h};
    t->AddHandles(first);
    t->Resume();
    t->WaitForExecuting();
    Core::SetEvent(a.h);
    ASSERT_TRUE(Eventually([&] { return listener.Count(a.h) == 1; }));
    const Core::THandle second[] = {b.h};
    t->AddHandles(second); // wakes the wait, the next one includes b
    Core::SetEvent(b.h);
    ASSERT_TRUE(Eventually([&] { return listener.Count(b.h) == 1; }));
    EXPECT_EQ(t->Handles(), (THandleDynArray{t->Handles()[0], t->Handles()[1], a.h, b.h}));
    t->RemoveHandles(first);
    Core::SetEvent(a.h);
    Core::SetEvent(b.h);
    ASSERT_TRUE(Eventually([&] { return listener.Count(b.h) == 2; }));
    EXPECT_EQ(listener.Count(a.h), 1);
}

TEST(WaitableThread, RemovingAHandleThatIsNotThereChangesNothingAndDoesNotWake) {
    TTraceCapture trace;
    TOwnedThread t;
    TListener listener;
    TEvent a, stranger;
    t->SetOnEvent(TWaitEventMethod::Bind<&TListener::OnEvent>(&listener));
    const Core::THandle h[] = {a.h};
    t->AddHandles(h);
    t->Resume();
    ASSERT_TRUE(Eventually([&] { return trace.CountContaining("Waiting for 3 thread handle(s)") == 1; }));
    const Core::THandle none[] = {stranger.h};
    t->RemoveHandles(none);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(trace.CountContaining("Returned from WaitForMultipleObjectsEx"), 0);
    EXPECT_EQ(t->Handles().size(), 3u);
}

TEST(WaitableThread, AnAbandonedMutexLeavesTheSetWithoutCallingTheHandler) {
    TOwnedThread t;
    TListener listener;
    Core::THandle mutex = Core::CreateMutex(false);
    std::thread([&] { Core::WaitForSingleObject(mutex, 0); }).join(); // its owner is gone
    t->SetOnEvent(TWaitEventMethod::Bind<&TListener::OnEvent>(&listener));
    const Core::THandle h[] = {mutex};
    t->AddHandles(h);
    t->Resume();
    ASSERT_TRUE(Eventually([&] { return t->Handles().size() == 2u; }));
    EXPECT_EQ(listener.Total(), 0);
    Core::CloseHandle(mutex);
}

TEST(WaitableThread, TimersRunTheirRoutineInTheThreadAndSignalTheirHandle) {
    TOwnedThread t;
    TListener listener;
    t->SetOnEvent(TWaitEventMethod::Bind<&TListener::OnEvent>(&listener));
    Core::THandle timer = t->AddTimer(1, 2, TWaitableTimerMethod::Bind<&TListener::OnTimer>(&listener));
    EXPECT_FALSE(t->Timers(0)->Enabled()); // the thread enables it
    EXPECT_EQ(t->Handles().back(), timer);
    t->Resume();
    ASSERT_TRUE(Eventually([&] { return listener.timerCalls.load() >= 2 && listener.Count(timer) >= 1; }));
    EXPECT_EQ(listener.timerThread.load(), t->ThreadID());
    t->RemoveTimer(timer);
    EXPECT_EQ(t->TimerCount(), 0);
    EXPECT_EQ(t->Handles().size(), 2u);
    t->RemoveTimer(Core::NullHandle);
}

TEST(WaitableThread, AThreadWithoutHandlerEndsAtOnceAndKeepsItsTimersEnabled) {
    TOwnedThread t;
    t->AddTimer(60000, 0, nullptr);
    t->Resume();
    t->WaitForExecuting();
    t->WaitFor();
    EXPECT_TRUE(t->Timers(0)->Enabled());
}

TEST(WaitableThread, HandlerExceptionsAreTracedAndTheThreadGoesOn) {
    TTraceCapture trace;
    TOwnedThread t;
    TListener listener;
    listener.raise = true;
    TEvent a;
    t->SetOnEvent(TWaitEventMethod::Bind<&TListener::OnEvent>(&listener));
    const Core::THandle h[] = {a.h};
    t->AddHandles(h);
    t->Resume();
    Core::SetEvent(a.h);
    ASSERT_TRUE(Eventually([&] { return listener.Total() == 1; }));
    Core::SetEvent(a.h);
    ASSERT_TRUE(Eventually([&] { return listener.Total() == 2; }));
    EXPECT_TRUE(Eventually([&] {
        return trace.CountContaining("EConvertError raised inside TWaitableThread.Execute. Message: handler failed") == 2;
    }));
    EXPECT_GE(trace.CountContaining("Unlocked!"), 2);
}

TEST(WaitableThread, AClosedHandleLeftInTheSetIsRetriedUntilRemoved) {
    TOwnedThread t;
    TListener listener;
    TEvent a;
    Core::THandle doomed = Core::CreateEvent(false, false);
    t->SetOnEvent(TWaitEventMethod::Bind<&TListener::OnEvent>(&listener));
    const Core::THandle h[] = {a.h, doomed};
    t->AddHandles(h);
    t->Resume();
    t->WaitForExecuting();
    Core::CloseHandle(doomed);
    t->HandlesModified();
    std::this_thread::sleep_for(5ms);
    const Core::THandle gone[] = {doomed};
    t->RemoveHandles(gone);
    Core::SetEvent(a.h);
    EXPECT_TRUE(Eventually([&] { return listener.Count(a.h) == 1; }));
}

TEST(WaitableThread, RefusesMoreHandlesThanOneWaitTakes) {
    TOwnedThread t;
    std::vector<Core::THandle> many(TWaitableThread::MaxHandles - 1, 4);
    EXPECT_THROW(t->AddHandles(many), Rtl::EListError);
    EXPECT_EQ(t->Handles().size(), 2u);
    many.pop_back();
    t->AddHandles(many);
    EXPECT_EQ(t->Handles().size(), static_cast<std::size_t>(TWaitableThread::MaxHandles));
}

namespace {
struct TInvoked {
    std::atomic<int> calls{0};
    TInvokableMethodThread* processor = nullptr;
    Rtl::TObject* data = nullptr;
    void Run(TInvokableMethodThread* p, Rtl::TObject* d) {
        processor = p;
        data = d;
        ++calls;
        throw Rtl::Exception("swallowed");
    }
    void WaitForTerminate(TInvokableMethodThread* p, Rtl::TObject*) {
        ++calls;
        Core::WaitForSingleObject(p->TerminateEvent(), 5000);
    }
};
} // namespace

TEST(InvokableMethodThread, RunsTheMethodOnceAndSwallowsItsExceptions) {
    auto* t = Rtl::New<TInvokableMethodThread>();
    TInvoked invoked;
    Rtl::TObject data;
    t->Invoke(nullptr, &data); // no method: nothing
    EXPECT_TRUE(t->Suspended());
    t->Invoke(TInvokableMethod::Bind<&TInvoked::Run>(&invoked), &data);
    t->WaitFor();
    EXPECT_EQ(invoked.calls.load(), 1);
    EXPECT_EQ(invoked.processor, t);
    EXPECT_EQ(invoked.data, &data);
    EXPECT_FALSE(t->FatalException());
    t->Invoke(TInvokableMethod::Bind<&TInvoked::Run>(&invoked), &data); // already ran: ignored
    EXPECT_EQ(invoked.calls.load(), 1);
    t->Free();
}

TEST(InvokableMethodThread, TerminateWakesAMethodThatWaits) {
    auto* t = Rtl::New<TInvokableMethodThread>();
    TInvoked invoked;
    t->Invoke(TInvokableMethod::Bind<&TInvoked::WaitForTerminate>(&invoked), nullptr);
    ASSERT_TRUE(Eventually([&] { return invoked.calls.load() == 1; }));
    t->Invoke(TInvokableMethod::Bind<&TInvoked::WaitForTerminate>(&invoked), nullptr); // running: ignored
    auto start = std::chrono::steady_clock::now();
    t->Free(); // terminates, which signals the event the method waits for
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_EQ(invoked.calls.load(), 1);
}

} // namespace WaitableThreadTests
