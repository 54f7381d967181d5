/*
 * Runs worker threads through their life: create, resume, wait, free. TFnThread and
 * TReportingThread take their work as a function, so each test can supply its own Execute body.
 * WaitFor on the main thread also serves calls that the worker synchronises, so the two do not
 * block each other. Unless FreeOnTerminate is set, the object outlives its thread and the test
 * must call Free, after reading any result. The work captures test variables by reference, so the
 * thread has to end before they go.
 */
#include "platform/core/MainLoop.h"
#include "platform/core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace Core;

namespace {

// Atomic because a thread with FreeOnTerminate destroys its object away from the main thread.
std::atomic<int> g_threadFreed{0};

// A thread whose work is given as a function; counts its destructions.
class TFnThread : public TThread {
    TN_CLASS(TFnThread, TThread)
public:
    // FWork is initialised only after the TThread constructor has returned, so Execute must not
    // begin from within that constructor.
    TFnThread(bool suspended, std::function<void(TFnThread*)> work) : TThread(suspended), FWork(std::move(work)) {}
    ~TFnThread() override { ++g_threadFreed; }
    using TThread::SetReturnValue;
    // Makes the flag readable for the work function, which is not a member of the class.
    bool IsTerminated() const { return Terminated(); }

protected:
    void Execute() override { FWork(this); }

private:
    std::function<void(TFnThread*)> FWork;
};

// Waits (bounded) for a condition that another thread makes true.
bool EventuallyHolds(const std::function<bool()>& cond) { return pumpUntil(cond, 5000); }

} // namespace

TEST(Thread, RunsExecuteAndReportsItsReturnValue) {
    std::atomic<std::uint32_t> ranOn{0};
    auto* t = Rtl::New<TFnThread>(false, [&](TFnThread* self) {
        ranOn = GetCurrentThreadId();
        self->SetReturnValue(42);
    });
    EXPECT_EQ(t->WaitFor(), 42u);
    // The object is still valid after WaitFor, so its id, state and exit code can be read until
    // Free.
    EXPECT_EQ(ranOn.load(), t->ThreadID());
    EXPECT_NE(t->ThreadID(), GetCurrentThreadId());
    EXPECT_TRUE(t->Finished());
    std::uint32_t code = 0;
    EXPECT_TRUE(GetExitCodeThread(t->Handle(), code));
    EXPECT_EQ(code, 42u);
    t->Free();
}

TEST(Thread, ASuspendedThreadRunsOnlyAfterResume) {
    std::atomic<bool> ran{false};
    auto* t = Rtl::New<TFnThread>(true, [&](TFnThread*) { ran = true; });
    EXPECT_TRUE(t->Suspended());
    // The id exists before any of the work has run.
    EXPECT_NE(t->ThreadID(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(ran.load());
    // A suspended thread would never finish, so waiting for it raises instead of blocking.
    EXPECT_THROW(t->WaitFor(), Rtl::EThread);
    t->Resume();
    t->WaitFor();
    EXPECT_TRUE(ran.load());
    t->Free();
}

TEST(Thread, FreeingANeverStartedThreadSkipsItsWork) {
    std::atomic<bool> ran{false};
    // The counter is shared by the tests, so each compares with its own starting value.
    int before = g_threadFreed;
    auto* t = Rtl::New<TFnThread>(true, [&](TFnThread*) { ran = true; });
    t->Free();
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(g_threadFreed, before + 1);
}

TEST(Thread, FreeTerminatesARunningThreadAndWaitsForIt) {
    std::atomic<bool> started{false}, sawTerminate{false};
    auto* t = Rtl::New<TFnThread>(false, [&](TFnThread* self) {
        started = true;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The limit of five seconds makes the test fail rather than hang if termination is never
        // requested.
        while (!self->IsTerminated() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawTerminate = self->IsTerminated();
    });
    // Free must meet a thread already inside its work; one that had not started might skip it and
    // leave sawTerminate false.
    ASSERT_TRUE(EventuallyHolds([&] { return started.load(); }));
    t->Free();
    // Free has waited for the thread, so the final value is in place.
    EXPECT_TRUE(sawTerminate.load());
}

TEST(Thread, FreeOnTerminateFreesTheObjectInItsThread) {
    int before = g_threadFreed;
    // Created suspended so that the flag is set before the thread can end.
    auto* t = Rtl::New<TFnThread>(true, [](TFnThread*) {});
    t->SetFreeOnTerminate(true);
    // From here on the object may vanish at any moment, so only the counter is used and t is not
    // touched again.
    t->Resume();
    EXPECT_TRUE(EventuallyHolds([&] { return g_threadFreed == before + 1; }));
}

TEST(Thread, ExceptionsLeavingExecuteAreKept) {
    auto* t = Rtl::New<TFnThread>(false, [](TFnThread*) { throw std::runtime_error("out of reach"); });
    // Returns normally although Execute threw; the exception is kept in the object and must be
    // fetched before Free.
    t->WaitFor();
    ASSERT_TRUE(t->FatalException());
    EXPECT_THROW(std::rethrow_exception(t->FatalException()), std::runtime_error);
    t->Free();
}

TEST(Thread, OnTerminateRunsOnTheMainThreadWhileItWaits) {
    std::uint32_t calledOn = 0;
    Rtl::TObject* sender = nullptr;
    auto* t = Rtl::New<TFnThread>(true, [](TFnThread*) {});
    // Set before Resume, so the thread cannot end without the handler. Both variables are written
    // on the main thread and need no lock.
    t->SetOnTerminate([&](Rtl::TObject* s) {
        calledOn = GetCurrentThreadId();
        sender = s;
    });
    t->Resume();
    t->WaitFor(); // serves the synchronised call
    EXPECT_EQ(calledOn, GetCurrentThreadId());
    EXPECT_EQ(sender, t);
    t->Free();
}

TEST(Thread, SynchronizeWhileTheMainThreadWaitsDoesNotDeadlock) {
    int onMain = 0;
    auto* t = Rtl::New<TFnThread>(false, [&](TFnThread* self) {
        // Each round blocks the worker until the main thread has run the call, which here happens
        // inside WaitFor. That makes the count exactly 5 when it returns.
        for (int i = 0; i < 5; ++i) self->Synchronize([&] { ++onMain; });
    });
    t->WaitFor();
    EXPECT_EQ(onMain, 5);
    t->Free();
}

TEST(Thread, AThreadCannotWaitForItself) {
    std::atomic<int> result{0};
    auto* t = Rtl::New<TFnThread>(false, [&](TFnThread* self) {
        try {
            // A thread waiting for its own end would never wake, so this raises EThread. Result 1
            // would mean that the call returned, 2 that it was refused.
            self->WaitFor();
            result = 1;
        } catch (const Rtl::EThread&) {
            result = 2;
        }
    });
    t->WaitFor();
    EXPECT_EQ(result.load(), 2);
    t->Free();
}

namespace {

class TReportingThread : public TDebugThread {
    TN_CLASS(TReportingThread, TDebugThread)
public:
    TReportingThread(bool suspended, const std::string& name, std::function<void()> work)
        : TDebugThread(suspended, name), FWork(std::move(work)) {}

protected:
    void Execute() override {
        try {
            FWork();
        } catch (...) {
            // HandleException gets no argument, so it has to be called within the catch block,
            // while the exception is current.
            HandleException();
        }
    }

private:
    std::function<void()> FWork;
};

} // namespace

TEST(DebugThread, IsRegisteredUnderItsNameWhileItLives) {
    auto* t = Rtl::New<TReportingThread>(true, "Sampler", [] {});
    // Copied because the checks after Free still need the id when the object is gone.
    std::uint32_t id = t->ThreadID();
    EXPECT_EQ(RegisteredThreadName(id), "Sampler");
    // Gives class and name of the entry with this id, or an empty string when there is none.
    auto listed = [id] {
        for (const TRegisteredThread& r : RegisteredThreads())
            if (r.ThreadID == id) return r.ClassName + " " + r.Name;
        return std::string();
    };
    EXPECT_EQ(listed(), "TReportingThread Sampler");
    t->Free();
    EXPECT_EQ(RegisteredThreadName(id), "");
    EXPECT_EQ(listed(), "");
}

TEST(DebugThread, ReportsExceptionsToTheHookButNotAborts) {
    struct Case {
        std::function<void()> raise;
        // With sync the hook runs on the main thread, otherwise on the thread that failed. An
        // EAbort ends the work without a report.
        bool sync;
        bool reported;
    } cases[] = {
        {[] { throw Rtl::EConvertError("bad"); }, true, true},
        {[] { throw Rtl::EConvertError("bad"); }, false, true},
        {[] { throw Rtl::EAbort("quiet"); }, false, false},
    };
    for (const Case& c : cases) {
        std::atomic<int> reports{0};
        std::atomic<std::uint32_t> reportedOn{0};
        std::string stack;
        // Refers to variables of this loop round, so the previous hook is put back before the
        // round ends.
        auto previous = SetThreadExceptionHook([&](TThread*, std::exception_ptr, const std::string& s) {
            ++reports;
            reportedOn = GetCurrentThreadId();
            stack = s;
        });
        auto* t = Rtl::New<TReportingThread>(true, "Reporter", c.raise);
        t->SetSyncException(c.sync);
        t->Resume();
        // For the synchronised case this wait also runs the hook, so it must come before the hook
        // is replaced.
        t->WaitFor();
        SetThreadExceptionHook(previous);
        EXPECT_EQ(reports.load(), c.reported ? 1 : 0);
        if (c.reported) {
            // t has finished but is not yet freed, so its id can still be read for the comparison.
            EXPECT_EQ(reportedOn.load(), c.sync ? GetCurrentThreadId() : t->ThreadID());
            EXPECT_FALSE(stack.empty());
        }
        t->Free();
    }
}
