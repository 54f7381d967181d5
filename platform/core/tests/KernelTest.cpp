/*
 * Drives events, semaphores, mutexes and waitable timers through their handles: create, signal,
 * wait, close. Many checks use a wait of 0 ms as a probe, which never blocks but does consume an
 * auto-reset signal, a semaphore count or a mutex level, so the order of the probes matters. Calls
 * that fail return a null handle, false or WAIT_FAILED and leave the reason in GetLastError, which
 * the tests read straight afterwards. Timer routines take a second path: they run inside an
 * alertable wait of the thread that armed the timer.
 */
#include "platform/core/Kernel.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <semaphore.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Core;

namespace {

// Closes the handles a test made, whatever happens.
struct THandles {
    // A failed creation is recorded too, so the destructor may pass a null handle to CloseHandle;
    // it ignores the result.
    std::vector<THandle> list;
    // Hands the handle back so that a creation call can be wrapped in place. From then on this
    // object closes it.
    THandle operator()(THandle h) {
        list.push_back(h);
        return h;
    }
    ~THandles() {
        for (THandle h : list) CloseHandle(h);
    }
};

// Process id and tick count keep runs apart, since a named system semaphore can outlive its
// process. Two calls within one tick give the same name, so a test that shares a name calls this
// once and keeps the string.
std::string UniqueName(const char* what) {
    return std::string("tn.test.") + what + "." + std::to_string(getpid()) + "." +
           std::to_string(GetTickCount64());
}

} // namespace

TEST(Kernel, AutoResetEventWakesOneWaitAndResets) {
    THandles h;
    // The first argument selects manual reset, the second the initial state.
    THandle e = h(CreateEvent(false, false));
    ASSERT_NE(e, NullHandle);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT); // reset by the first wait
}

TEST(Kernel, ManualResetEventStaysSignalledUntilReset) {
    THandles h;
    THandle e = h(CreateEvent(true, true));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    // A second success shows that the first wait did not consume the signal.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    ResetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

TEST(Kernel, EventSetByAnotherThreadEndsTheWait) {
    THandles h;
    THandle e = h(CreateEvent(false, false));
    std::thread t([&] {
        // The pause makes it likely that the wait has begun, but either order passes: the event
        // keeps its signal until a wait takes it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SetEvent(e);
    });
    EXPECT_EQ(WaitForSingleObject(e, 5000), WAIT_OBJECT_0);
    t.join();
}

TEST(Kernel, WaitTimesOutAfterItsTime) {
    THandles h;
    THandle e = h(CreateEvent(false, false));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(e, 20), WAIT_TIMEOUT);
    // Measured on the steady clock, so a change of the system time cannot distort the result.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(Kernel, SemaphoreCountsAndRefusesToPassItsMaximum) {
    THandles h;
    THandle s = h(CreateSemaphore(1, 3));
    std::int32_t previous = -1;
    // 1 + 2 reaches the maximum of 3 exactly, and previous receives the count from before the
    // release.
    ASSERT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 1);
    // 3 + 1 would pass the maximum. The refused release must leave the count at 3, which the three
    // successful waits and the timeout below confirm.
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
}

TEST(Kernel, SemaphoreCreationChecksItsCounts) {
    struct Case {
        // Valid counts need a maximum above zero and an initial count from 0 up to that maximum; 6
        // of 5, for example, is refused.
        std::int32_t initial, maximum;
    } cases[] = {{-1, 5}, {6, 5}, {0, 0}, {0, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.initial) + "/" + std::to_string(c.maximum));
        EXPECT_EQ(CreateSemaphore(c.initial, c.maximum), NullHandle);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(Kernel, NamedSemaphoreIsTheSystemsOneAndSharedByName) {
    THandles h;
    std::string name = UniqueName("sem");
    THandle a = h(CreateSemaphore(0, 10, name));
    ASSERT_NE(a, NullHandle) << SysErrorMessage(GetLastError());
    // A creation that made a new object leaves ERROR_SUCCESS; one that opened an existing object
    // also returns a valid handle, but with ERROR_ALREADY_EXISTS. The error code is the way to
    // tell them apart.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    THandle b = h(CreateSemaphore(0, 10, name));
    ASSERT_NE(b, NullHandle);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // Another process would open the same system semaphore: do so directly.
    sem_t* other = sem_open(("/" + name).c_str(), 0);
    // sem_open without O_CREAT opens only what exists, so success shows that the system name is
    // the given one with a leading slash.
    ASSERT_NE(other, SEM_FAILED);
    ASSERT_TRUE(ReleaseSemaphore(a, 2));
    int value = -1;
    sem_getvalue(other, &value);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    sem_post(other); // released "by the other process"
    // Two were released, one taken and one posted: 2 - 1 + 1 leaves 2. The two waits on the set
    // use them up, and the last wait, through the other handle, finds 0.
    THandle set[] = {b};
    EXPECT_EQ(WaitForAnyObject(set, 1000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForAnyObject(set, 1000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    sem_close(other);
}

TEST(Kernel, NamedSemaphoreWaitOfAWorkerEndsWhenReleased) {
    THandles h;
    THandle s = h(CreateSemaphore(0, 1, UniqueName("semw")));
    ASSERT_NE(s, NullHandle);
    // 99 is neither of the expected results, so a worker that stored nothing would be noticed.
    std::atomic<std::uint32_t> result{99};
    std::thread t([&] { result = WaitForSingleObject(s, 5000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ReleaseSemaphore(s, 1);
    t.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    // The first worker took the only count, so this wait has to run out its 10 ms.
    std::thread t2([&] { result = WaitForSingleObject(s, 10); });
    t2.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
}

TEST(Kernel, NamesBelongToOneKindOfObject) {
    THandles h;
    std::string name = UniqueName("kind");
    ASSERT_NE(h(CreateEvent(false, false, name)), NullHandle);
    EXPECT_EQ(CreateMutex(false, name), NullHandle);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    THandle again = h(CreateEvent(true, true, name)); // opens the existing event, arguments ignored
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Had the new arguments been applied, the event would be signalled; the timeout shows that the
    // first creation's state stands.
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);
}

TEST(Kernel, MutexIsReentrantForItsOwnerOnly) {
    THandles h;
    THandle m = h(CreateMutex(false));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    std::atomic<std::uint32_t> other{0};
    // Ownership belongs to the thread, so the probe needs a thread of its own; a probe from here
    // would simply nest again. Joining at once keeps the steps in order.
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join(); // still held once
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    // Two waits were matched by two releases, so the mutex has no owner now and a third release is
    // refused.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(Kernel, MutexOfAThreadThatEndedIsReportedAbandonedOnce) {
    THandles h;
    THandle m = h(CreateMutex(false));
    THandle e = h(CreateEvent(false, false));
    // The thread ends without releasing the mutex, which is what abandons it.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
    THandle set[] = {e, m};
    // The mutex stands at index 1, hence the + 1. An abandoned result still grants ownership, so a
    // release must follow as after a normal wait.
    EXPECT_EQ(WaitForAnyObject(set, 1000), WAIT_ABANDONED_0 + 1);
    ASSERT_TRUE(ReleaseMutex(m)); // the waiter owns it now
    // The abandoned mark was used up by the previous wait, so this one reports an ordinary
    // acquisition.
    EXPECT_EQ(WaitForAnyObject(set, 0), WAIT_OBJECT_0 + 1);
    ReleaseMutex(m);
}

TEST(Kernel, WaitForAnyReportsTheLowestSignalledIndex) {
    THandles h;
    THandle a = h(CreateEvent(true, false)), b = h(CreateEvent(true, true)), c = h(CreateEvent(true, true));
    THandle set[] = {a, b, c};
    // Indices 1 and 2 are both signalled and the lower one is reported. The events are manual
    // reset, so the wait changes nothing for the next check.
    EXPECT_EQ(WaitForAnyObject(set, 0), WAIT_OBJECT_0 + 1);
    SetEvent(a);
    EXPECT_EQ(WaitForAnyObject(set, 0), WAIT_OBJECT_0);
}

TEST(Kernel, WaitsRefuseBadHandlesAndTooManyHandles) {
    THandles h;
    // Not passed through h, because the test closes this handle itself.
    THandle e = CreateEvent(false, false);
    CloseHandle(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(e));
    EXPECT_FALSE(CloseHandle(e));
    std::vector<THandle> many;
    // One handle over the limit makes the wait fail; after pop_back exactly MAXIMUM_WAIT_OBJECTS
    // remain, which is accepted and merely times out.
    for (int i = 0; i < MAXIMUM_WAIT_OBJECTS + 1; ++i) many.push_back(h(CreateEvent(false, false)));
    EXPECT_EQ(WaitForAnyObject(many, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    many.pop_back();
    EXPECT_EQ(WaitForAnyObject(many, 0), WAIT_TIMEOUT);
}

TEST(Kernel, TimerExpiresAfterItsDueTimeAndThenEveryPeriod) {
    THandles h;
    THandle t = h(CreateWaitableTimer(false));
    // A negative due time is relative and counted in units of 100 ns, so 10000 of them make a
    // millisecond; the period is given in plain milliseconds.
    ASSERT_TRUE(SetWaitableTimer(t, -10 * 10000LL, 5, nullptr, nullptr, false)); // 10 ms, then every 5 ms
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
    // The timer resets itself when a wait succeeds, so a second success can only come from the
    // period.
    EXPECT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
    CancelWaitableTimer(t);
    // 30 ms spans six periods, enough for a timer that still ran to show itself.
    EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
}

TEST(Kernel, ManualResetTimerStaysSignalledUntilArmedAgain) {
    THandles h;
    THandle t = h(CreateWaitableTimer(true));
    std::int64_t due = GetSystemTimeAsFileTime() + 5 * 10000LL; // absolute: 5 ms from now
    ASSERT_TRUE(SetWaitableTimer(t, due, 0, nullptr, nullptr, false));
    EXPECT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
    // 3600 * 10,000,000 units are one hour. Arming clears the old signal, and the distant due time
    // keeps a new one from appearing during the test.
    ASSERT_TRUE(SetWaitableTimer(t, -3600 * 10'000'000LL, 0, nullptr, nullptr, false));
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
}

namespace {
struct TApcLog {
    std::atomic<int> calls{0};
    std::uint32_t thread = 0;
};
// arg must point to a TApcLog that outlives the armed timer. The two numbers passed to the routine
// are not used.
void CountApc(void* arg, std::uint32_t, std::uint32_t) {
    auto* log = static_cast<TApcLog*>(arg);
    // Stored before the counter goes up, so whoever sees the new count can also read the thread
    // id.
    log->thread = GetCurrentThreadId();
    ++log->calls;
}
} // namespace

TEST(Kernel, TimerRoutineRunsInTheArmingThreadDuringAnAlertableWait) {
    THandles h;
    THandle t = h(CreateWaitableTimer(false));
    TApcLog log;
    ASSERT_TRUE(SetWaitableTimer(t, -2 * 10000LL, 0, &CountApc, &log, false));
    // Sleeps past the 2 ms due time, so the timer has expired before the first check.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(log.calls.load(), 0); // not alertable yet: nothing ran
    THandle e = h(CreateEvent(false, false));
    THandle set[] = {e};
    EXPECT_EQ(WaitForAnyObject(set, 0), WAIT_TIMEOUT); // not alertable: still nothing
    EXPECT_EQ(log.calls.load(), 0);
    // WAIT_IO_COMPLETION says that the wait ended because a routine ran; e was never signalled.
    EXPECT_EQ(WaitForAnyObject(set, 2000, true), WAIT_IO_COMPLETION);
    EXPECT_EQ(log.calls.load(), 1);
    EXPECT_EQ(log.thread, GetCurrentThreadId());
    // The expiry also signalled the timer itself.
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
}

TEST(Kernel, TimerRoutineWakesAnAlertableWaitOnOtherHandles) {
    THandles h;
    THandle t = h(CreateWaitableTimer(false));
    THandle e = h(CreateEvent(false, false));
    TApcLog log;
    ASSERT_TRUE(SetWaitableTimer(t, -5 * 10000LL, 0, &CountApc, &log, false));
    EXPECT_EQ(SleepEx(2000, true), WAIT_IO_COMPLETION);
    EXPECT_EQ(log.calls.load(), 1);
    // Cancelled before it expires: no call.
    ASSERT_TRUE(SetWaitableTimer(t, -5 * 10000LL, 0, &CountApc, &log, false));
    CancelWaitableTimer(t);
    THandle set[] = {e};
    // 20 ms goes well past the 5 ms due time, so a call that survived the cancellation would be
    // counted.
    EXPECT_EQ(WaitForAnyObject(set, 20, true), WAIT_TIMEOUT);
    EXPECT_EQ(log.calls.load(), 1);
}

TEST(Kernel, NamedTimerCanBeOpenedAgain) {
    THandles h;
    std::string name = UniqueName("timer");
    // Opening never creates: an unknown name gives a null handle.
    EXPECT_EQ(OpenWaitableTimer(name), NullHandle);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    THandle a = h(CreateWaitableTimer(false, name));
    THandle b = h(OpenWaitableTimer(name));
    ASSERT_NE(b, NullHandle);
    // -1 means 100 ns from now. The timer is armed through a and waited for through b, which shows
    // that both handles reach one object.
    SetWaitableTimer(a, -1, 0, nullptr, nullptr, false);
    EXPECT_EQ(WaitForSingleObject(b, 1000), WAIT_OBJECT_0);
}

TEST(Kernel, LastOSErrorIsRaisedWithCodeAndText) {
    try {
        RaiseLastOSError(ERROR_INVALID_HANDLE);
        FAIL();
    } catch (const Rtl::EOSError& e) {
        EXPECT_EQ(e.Message(), "System Error.  Code: 6.\nThe handle is invalid.");
        EXPECT_EQ(e.ErrorCode, 6);
    }
    // Code 0 raises as well, so callers must check for failure before they call this.
    EXPECT_THROW(RaiseLastOSError(0), Rtl::EOSError);
}

TEST(Kernel, ClocksMove) {
    std::int64_t f = 0, a = 0, b = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(f));
    EXPECT_GT(f, 1000);
    QueryPerformanceCounter(a);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    QueryPerformanceCounter(b);
    // f / 1000 is the number of ticks in a millisecond; at f = 1,000,000 two milliseconds need
    // 2000 ticks. The division rounds down, so the bound never asks for more than the sleep gave.
    EXPECT_GE(b - a, f / 1000 * 2);
    // 2024-01-01 as a file time is 133485408000000000.
    EXPECT_GT(GetSystemTimeAsFileTime(), 133485408000000000LL);
}
