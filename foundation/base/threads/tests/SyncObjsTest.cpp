/*
 * Checks read-write locks, a mutex, semaphores and a waitable timer, mainly by forcing a known
 * order of events between threads. A test starts its threads, polls the object's own counters
 * until they show that the threads are blocked, and only then takes the next step. Atomic flags
 * tell the helper threads when to let go, and joins come before the final state is read. Where no
 * counter shows a blocked thread, a short sleep gives a wrong result time to appear; such a check
 * can miss an error but does not fail by chance.
 */
#include "foundation/base/objects/QblExceptions.h"
#include "foundation/base/threads/QblSyncObjs.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace SyncObjsTests {

using namespace BaseRuntime;
using namespace std::chrono_literals;

namespace {

// Waits (bounded) for a condition that other threads make true.
bool Eventually(const std::function<bool()>& cond) { return Core::pumpUntil(cond, 5000); }

using Rtl::TOwned;

// An ordered record written by several threads.
struct TLog {
    std::mutex m;
    std::vector<std::string> lines;
    void Add(const std::string& s) {
        std::lock_guard<std::mutex> g(m);
        lines.push_back(s);
    }
    // Returns a copy, so the caller can compare it without the lock while other threads go on
    // adding.
    std::vector<std::string> Get() {
        std::lock_guard<std::mutex> g(m);
        return lines;
    }
};

} // namespace

TEST(TtdReadWriteSync, AWaitingWriterGoesBeforeLaterReaders) {
    TOwned<TtdReadWriteSync> sync{Rtl::New<TtdReadWriteSync>()};
    TLog log;
    std::atomic<bool> stopFirst{false}, stopSecond{false};
    // Holds a read lock until the given flag is set. The two readers get separate flags so that
    // they can be let go one at a time.
    auto holdRead = [&](std::atomic<bool>& stop) {
        sync->StartReading();
        while (!stop.load()) std::this_thread::yield();
        sync->StopReading();
    };
    std::thread r1(holdRead, std::ref(stopFirst)), r2(holdRead, std::ref(stopSecond));
    // Both readers must be inside before the writer starts, or the writer might get the lock
    // first.
    ASSERT_TRUE(Eventually([&] { return sync->ActiveReaders() == 2; }));
    std::atomic<bool> stopWriter{false};
    std::thread w([&] {
        sync->StartWriting();
        log.Add("writer");
        while (!stopWriter.load()) std::this_thread::yield();
        sync->StopWriting();
    });
    // The writer has to be queued before the third reader arrives, as this order is what the test
    // is about.
    ASSERT_TRUE(Eventually([&] { return sync->WaitingWriters() == 1; }));
    std::thread r3([&] {
        sync->StartReading();
        log.Add("reader");
        sync->StopReading();
    });
    // Only readers hold the lock at this point, so it is the waiting writer that keeps the new
    // reader out.
    ASSERT_TRUE(Eventually([&] { return sync->WaitingReaders() == 1; }));
    stopFirst = true;
    r1.join();
    EXPECT_TRUE(log.Get().empty()); // one reader still holds the lock
    stopSecond = true;
    r2.join();
    ASSERT_TRUE(Eventually([&] { return log.Get().size() == 1; }));
    EXPECT_TRUE(sync->ActiveWriter());
    // The writer got in when the count of active readers went from 1 to 0, and the later reader is
    // still queued behind it.
    EXPECT_EQ(sync->WaitingReaders(), 1);
    stopWriter = true;
    w.join();
    r3.join();
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"writer", "reader"}));
}

TEST(TtdReadWriteSync, AnEndingWriterLetsAllWaitingReadersInTogether) {
    TOwned<TtdReadWriteSync> sync{Rtl::New<TtdReadWriteSync>()};
    // Held by the test's own thread so that the readers and the second writer have to queue.
    sync->StartWriting();
    TLog log;
    std::atomic<int> reading{0};
    std::atomic<bool> stopReaders{false};
    auto reader = [&] {
        sync->StartReading();
        ++reading;
        while (!stopReaders.load()) std::this_thread::yield();
        sync->StopReading();
    };
    std::thread a(reader), b(reader);
    ASSERT_TRUE(Eventually([&] { return sync->WaitingReaders() == 2; }));
    std::thread w([&] {
        sync->StartWriting();
        log.Add("second writer");
        sync->StopWriting();
    });
    ASSERT_TRUE(Eventually([&] { return sync->WaitingWriters() == 1; }));
    // Both readers are let in although a writer is waiting too. Together with the test above this
    // means that neither side can shut the other out: a writer passes later readers, and its end
    // admits the readers that are waiting.
    sync->StopWriting();
    ASSERT_TRUE(Eventually([&] { return reading.load() == 2; })); // both at once
    EXPECT_EQ(sync->ActiveReaders(), 2);
    // The second writer stays out until both readers have stopped.
    EXPECT_TRUE(log.Get().empty());
    stopReaders = true;
    a.join();
    b.join();
    w.join();
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"second writer"}));
}

TEST(TtdReadWriteSync, RefusesTheReaderBeyondTheWaitingLimit) {
    TOwned<TtdReadWriteSync> sync{Rtl::New<TtdReadWriteSync>()};
    sync->StartWriting();
    std::vector<std::thread> readers;
    // Fills the queue exactly to its limit behind the write lock held here.
    for (int i = 0; i < TtdReadWriteSync::MaxWaitingReaders; ++i)
        readers.emplace_back([&] {
            sync->StartReading();
            sync->StopReading();
        });
    ASSERT_TRUE(Eventually([&] { return sync->WaitingReaders() == TtdReadWriteSync::MaxWaitingReaders; }));
    try {
        // The refusal has to come before any waiting: this thread holds the write lock, so a call
        // that blocked would never return.
        sync->StartReading();
        FAIL();
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "TtdReadWriteSync: maximum waiting readers reached (TDRWSync, line 104)");
    }
    EXPECT_EQ(sync->WaitingReaders(), TtdReadWriteSync::MaxWaitingReaders); // unchanged
    // Lets the queued readers go, and the joins make sure that none of them still uses the lock
    // when it is destroyed.
    sync->StopWriting();
    for (auto& t : readers) t.join();
    EXPECT_EQ(sync->ActiveReaders(), 0);
}

TEST(TtdReadWriteSync, StoppingWhatWasNotStartedIsRefused) {
    TOwned<TtdReadWriteSync> sync{Rtl::New<TtdReadWriteSync>()};
    EXPECT_THROW(sync->StopReading(), Rtl::EThread);
    EXPECT_THROW(sync->StopWriting(), Rtl::EThread);
    // The refused calls must not have disturbed the counts, so an ordinary read still works.
    sync->StartReading();
    sync->StopReading();
    EXPECT_EQ(sync->ActiveReaders(), 0);
}

TEST(TRTL_MREWSync, IsReentrantThroughTheAbstractInterface) {
    TOwned<TRTL_MREWSync> owned{Rtl::New<TRTL_MREWSync>()};
    // The calls go through the base class, so this also covers the virtual methods.
    TBaseMREWSync* sync = owned.get();
    sync->StartWriting();
    sync->StartWriting();
    sync->StartReading();
    sync->StopReading();
    // Two writes were started, so this one leaves the lock held and the other thread has to wait
    // until the second StopWriting.
    sync->StopWriting();
    std::atomic<bool> read{false};
    std::thread t([&] {
        sync->StartReading();
        // The second read is granted at once because this thread is already a reader; both have to
        // be stopped.
        sync->StartReading();
        read = true;
        sync->StopReading();
        sync->StopReading();
    });
    std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(read.load());
    sync->StopWriting();
    EXPECT_TRUE(Eventually([&] { return read.load(); }));
    t.join();
}

TEST(TRTL_MREWSync, AReaderMayStartWritingAndKeepsReadingAfterwards) {
    TOwned<TRTL_MREWSync> sync{Rtl::New<TRTL_MREWSync>()};
    sync->StartReading();
    sync->StartWriting(); // gives up its read while it waits, gets it back with the write
    sync->StopWriting();
    std::atomic<bool> wrote{false};
    std::thread writer([&] {
        sync->StartWriting();
        wrote = true;
        sync->StopWriting();
    });
    std::this_thread::sleep_for(5ms);
    // If the read had not come back after StopWriting, the writer would have found the lock free.
    EXPECT_FALSE(wrote.load()); // still a reader here
    sync->StopReading();
    EXPECT_TRUE(Eventually([&] { return wrote.load(); }));
    writer.join();
}

TEST(TMutex, AcquireTimesOutAtOnceWhenHeldElsewhere) {
    TOwned<TMutex> mutex{Rtl::New<TMutex>(nullptr, std::string())};
    // The default of 0 is why the Acquire in the other thread gives up at once instead of waiting.
    EXPECT_EQ(mutex->Timeout(), 0u);
    mutex->Acquire();
    mutex->Acquire(); // re-entrant for its owner
    // 1 stands for a lock wrongly granted, 2 for the expected message, 3 for another message, and
    // 0 means that the thread set nothing.
    std::atomic<int> result{0};
    std::thread([&] {
        try {
            mutex->Acquire();
            result = 1;
        } catch (const EReadTimeout& e) {
            result = e.Message() == "Timed out while waiting for mutex!" ? 2 : 3;
        }
    }).join();
    EXPECT_EQ(result.load(), 2);
    // Two acquires need two releases; the third release finds no owner and raises.
    mutex->Release();
    mutex->Release();
    EXPECT_THROW(mutex->Release(), Rtl::EOSError); // not owned any more
}

TEST(TMutex, WaitReportsTheOutcomesAndAcquireLetsAnAbandonedMutexGo) {
    TOwned<TMutex> mutex{Rtl::New<TMutex>(nullptr, std::string())};
    mutex->SetTimeout(1000);
    std::thread([&] { EXPECT_EQ(mutex->WaitFor(), wrSignaled); }).join(); // that thread ends owning it
    // An abandoned mutex still passes to the thread that waited for it, which is why the Release
    // below is valid.
    EXPECT_EQ(mutex->WaitFor(), wrAbandoned);
    mutex->Release();
    // Abandons the mutex a second time, now for Acquire.
    std::thread([&] { mutex->WaitFor(); }).join();
    // Acquire turns the abandoned state into an exception and must give the mutex back first.
    // Otherwise the thread below would time out after 1000 ms, as its caller would not know that
    // it owns it.
    EXPECT_THROW(mutex->Acquire(), Rtl::EOSError);
    std::thread([&] {
        EXPECT_EQ(mutex->WaitFor(), wrSignaled); // free again, not held by the failed caller
        mutex->Release();
    }).join();
}

TEST(TQblSemaphore, TerminateWakesEveryWaiterAndRefusesLaterUse) {
    TOwned<TQblSemaphore> sem{Rtl::New<TQblSemaphore>(0, 10)};
    std::vector<std::thread> waiters;
    std::atomic<int> abandoned{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (sem->WaitFor(5000) == wrAbandoned) ++abandoned;
        });
    // All three have to be waiting before Terminate. A thread that came later would get an
    // exception from WaitFor, and one that leaves a std::thread uncaught ends the program.
    ASSERT_TRUE(Eventually([&] { return sem->Waiters() == 3; }));
    sem->Terminate();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(abandoned.load(), 3);
    EXPECT_TRUE(sem->Terminated());
    EXPECT_EQ(sem->Waiters(), 0);
    // The first round tries waiting and the second releasing; both are refused with the same
    // message.
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                sem->WaitFor(0);
            else
                sem->Release(1);
            FAIL();
        } catch (const Rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "Semaphore is not active!");
        }
    }
    sem->Terminate(); // stays terminated, nothing more happens
}

TEST(TQblSemaphore, ANamedSemaphoreIsSharedByItsName) {
    // The tick count makes the name differ from run to run, so that a semaphore of another run is
    // unlikely to be opened by mistake.
    std::string name = "tn.test.qblsem." + std::to_string(Core::GetTickCount64());
    TOwned<TQblSemaphore> a{Rtl::New<TQblSemaphore>(0, 5, name)};
    TOwned<TQblSemaphore> b{Rtl::New<TQblSemaphore>(0, 5, name)};
    EXPECT_EQ(a->Name(), name);
    // Release returns the count before it. The shared count goes 0 to 2 here, 1 after the wait on
    // b, back to 2 after its release, then 0 after two waits on a, so the last wait times out.
    EXPECT_EQ(a->Release(2), 0);
    EXPECT_EQ(b->WaitFor(1000), wrSignaled);
    EXPECT_EQ(b->Release(1), 1);
    EXPECT_EQ(a->WaitFor(1000), wrSignaled);
    EXPECT_EQ(a->WaitFor(1000), wrSignaled);
    EXPECT_EQ(a->WaitFor(10), wrTimeout);
}

TEST(TQblSemaphore, CountsReleasesAndTimesOut) {
    TOwned<TQblSemaphore> sem{Rtl::New<TQblSemaphore>(1, 2)};
    EXPECT_EQ(sem->InitialCount(), 1);
    EXPECT_EQ(sem->MaximumCount(), 2);
    EXPECT_EQ(sem->WaitFor(0), wrSignaled);
    EXPECT_EQ(sem->WaitFor(0), wrTimeout);
    // The count is 0 after the first wait, so this fills the semaphore to its maximum of 2 and one
    // more is refused.
    EXPECT_EQ(sem->Release(2), 0);
    EXPECT_THROW(sem->Release(1), Rtl::EOSError); // beyond the maximum
    EXPECT_THROW(Rtl::New<TQblSemaphore>(3, 2), Rtl::EOSError);
}

TEST(TQblUnsafeSemaphore, WorksOnlyWhileActive) {
    TOwned<TQblUnsafeSemaphore> sem{Rtl::New<TQblUnsafeSemaphore>()};
    EXPECT_EQ(sem->MaximumCount(), Rtl::MaxInt);
    EXPECT_EQ(sem->InitialCount(), 0);
    EXPECT_FALSE(sem->GetActive());
    EXPECT_THROW(sem->WaitFor(0), Rtl::Exception);
    EXPECT_THROW(sem->Release(1), Rtl::Exception);
    // ReleaseEx reports a failure as -1 where Release raises, both here and beyond the maximum.
    EXPECT_EQ(sem->ReleaseEx(1), -1);
    // The counts are set while the semaphore is inactive and apply from activation on: with an
    // initial count of 1 the first wait succeeds and the second times out.
    sem->SetInitialCount(1);
    sem->SetMaximumCount(2);
    sem->SetActive(true);
    EXPECT_TRUE(sem->GetActive());
    EXPECT_EQ(sem->WaitFor(0), wrSignaled);
    EXPECT_EQ(sem->WaitFor(0), wrTimeout);
    EXPECT_EQ(sem->Release(2), 0);
    EXPECT_EQ(sem->ReleaseEx(1), -1); // beyond the maximum
    sem->SetActive(false);
    EXPECT_FALSE(sem->GetActive());
}

TEST(TQblUnsafeSemaphore, DeactivationReleasesWaitersAsAbandoned) {
    TOwned<TQblUnsafeSemaphore> sem{Rtl::New<TQblUnsafeSemaphore>()};
    sem->SetActive(true);
    // Starts at -1 so that a thread which never stored a result is not taken for one of the wait
    // results.
    std::atomic<int> outcome{-1};
    std::thread t([&] { outcome = sem->WaitFor(5000); });
    // Deactivating before the thread waits would make its WaitFor raise instead of returning
    // wrAbandoned.
    ASSERT_TRUE(Eventually([&] { return sem->Waiters() == 1; }));
    sem->SetActive(false);
    t.join();
    EXPECT_EQ(outcome.load(), wrAbandoned);
    EXPECT_EQ(sem->Waiters(), 0);
}

namespace {
// Keeps what the timer passed to its handler. Plain fields are enough because the handler runs in
// the thread that enabled the timer, which is also the one that reads them.
struct TTimerWatcher {
    int calls = 0;
    void* seen = nullptr;
    TWaitableTimer* sender = nullptr;
    void OnTimer(TWaitableTimer* s, void* arg) {
        sender = s;
        seen = arg;
        ++calls;
    }
    // Has the same signature as OnTimer but other code, which is the difference that SetOnTimer
    // looks at.
    void Other(TWaitableTimer*, void*) {}
};
} // namespace

TEST(TWaitableTimer, CallsOnTimerInTheEnablingThreadWhileItWaitsAlertably) {
    TOwned<TWaitableTimer> timer{Rtl::New<TWaitableTimer>(nullptr, false, std::string())};
    EXPECT_FALSE(timer->TimerAlreadyExisted());
    TTimerWatcher watcher;
    int data = 7;
    timer->SetTimerEventData(&data);
    timer->SetOnTimer(TWaitableTimerMethod::Bind<&TTimerWatcher::OnTimer>(&watcher));
    timer->SetFirstInterval(5);
    timer->SetInterval(5);
    // An expiry queues the handler for this thread, and it runs only while the thread is in an
    // alertable wait. SleepEx then returns WAIT_IO_COMPLETION, so the loop goes round until two
    // calls have come.
    timer->SetEnabled(true);
    while (watcher.calls < 2) ASSERT_EQ(Core::SleepEx(5000, true), Core::WAIT_IO_COMPLETION);
    EXPECT_EQ(watcher.seen, &data);
    EXPECT_EQ(watcher.sender, timer.get());
    // The handle is signalled by the expiries as well.
    EXPECT_EQ(Core::WaitForSingleObject(timer->Handle(), 5000), Core::WAIT_OBJECT_0);
    // Locals are destroyed in reverse order, so the watcher and the data go before the timer and
    // it should be stopped while they exist.
    timer->SetEnabled(false);
}

TEST(TWaitableTimer, OnlyAHandlerWithOtherCodeRestartsTheTimer) {
    TOwned<TWaitableTimer> timer{Rtl::New<TWaitableTimer>(nullptr, true, std::string())};
    TTimerWatcher a, b;
    timer->SetOnTimer(TWaitableTimerMethod::Bind<&TTimerWatcher::OnTimer>(&a));
    // Sixty seconds is far longer than the test runs, so a signal seen here comes from the direct
    // SetTimer call and not from this schedule.
    timer->SetFirstInterval(60000);
    timer->SetEnabled(true);
    ASSERT_TRUE(timer->SetTimer(-1, 0)); // expires at once, the settings stay
    ASSERT_EQ(Core::WaitForSingleObject(timer->Handle(), 5000), Core::WAIT_OBJECT_0);
    // Same code on another object: nothing changes, the manual-reset timer stays signalled.
    timer->SetOnTimer(TWaitableTimerMethod::Bind<&TTimerWatcher::OnTimer>(&b));
    // The first object is still the target: a handler that differs only in its object is not even
    // stored.
    EXPECT_EQ(timer->OnTimer().Data(), &a);
    EXPECT_EQ(Core::WaitForSingleObject(timer->Handle(), 0), Core::WAIT_OBJECT_0);
    // Other code: stored, and the schedule restarts 60 s from now.
    timer->SetOnTimer(TWaitableTimerMethod::Bind<&TTimerWatcher::Other>(&a));
    // Setting a timer again clears its signal, so a timeout here proves the restart.
    EXPECT_EQ(Core::WaitForSingleObject(timer->Handle(), 0), Core::WAIT_TIMEOUT);
}

TEST(TWaitableTimer, ALongFirstIntervalDoesNotExpireEarly) {
    TOwned<TWaitableTimer> timer{Rtl::New<TWaitableTimer>(nullptr, true, std::string())};
    timer->SetFirstInterval(59500);
    timer->SetEnabled(true);
    // Shows only that the timer does not expire at once or after a much shortened time; the full
    // interval is not waited for.
    EXPECT_EQ(Core::WaitForSingleObject(timer->Handle(), 30), Core::WAIT_TIMEOUT);
}

TEST(TWaitableTimer, ChangingTheIntervalRestartsAnEnabledTimerOnly) {
    TOwned<TWaitableTimer> timer{Rtl::New<TWaitableTimer>(nullptr, false, std::string())};
    // Disabled: the value is stored, nothing is armed.
    timer->SetInterval(10);
    EXPECT_EQ(timer->Interval(), 10);
    EXPECT_FALSE(timer->Enabled());
    // Longer than the 10 ms interval, so a timer armed by mistake would have expired within the
    // wait.
    EXPECT_EQ(Core::WaitForSingleObject(timer->Handle(), 20), Core::WAIT_TIMEOUT);

    timer->SetFirstInterval(1000);
    auto start = std::chrono::steady_clock::now();
    timer->SetEnabled(true);
    std::this_thread::sleep_for(200ms);
    timer->SetInterval(50); // restarts: first expiry now 1000 ms after this moment, 1200 ms or more after start
    // Without the restart the timer would be signalled 1000 ms after start; the wait ends half-way between the
    // two, so that a busy machine pausing this thread for a while does not move it past the restarted expiry. A
    // machine so loaded that the restart itself came after that proves nothing either way.
    const auto restarted = std::chrono::steady_clock::now();
    // Half-way between 1000 ms, the expiry without a restart, and 1200 ms, the earliest one with
    // it.
    auto until = start + 1100ms;
    // Negative if that moment has already passed. It is raised to 0 below, as a negative number
    // cast to unsigned would become a wait of many days.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (restarted - start < 900ms) {
        EXPECT_EQ(
            Core::WaitForSingleObject(timer->Handle(), static_cast<std::uint32_t>(std::max<long>(left.count(), 0))),
            Core::WAIT_TIMEOUT);
    }
    // The 5 seconds are just an upper limit; the restarted timer should expire about 1000 ms after
    // SetInterval.
    EXPECT_EQ(Core::WaitForSingleObject(timer->Handle(), 5000), Core::WAIT_OBJECT_0);
}

TEST(TWaitableTimer, OpensAnExistingNamedTimer) {
    std::string name = "tn.test.timer." + std::to_string(Core::GetTickCount64());
    TOwned<TWaitableTimer> first{Rtl::New<TWaitableTimer>(nullptr, false, name)};
    EXPECT_FALSE(first->TimerAlreadyExisted());
    // Given a number as its first argument the constructor only opens a timer that exists, as the
    // unknown name at the end shows. With null it creates the timer or opens the existing one.
    TOwned<TWaitableTimer> second{Rtl::New<TWaitableTimer>(0x1F0003u, false, name)};
    EXPECT_TRUE(second->TimerAlreadyExisted());
    TOwned<TWaitableTimer> third{Rtl::New<TWaitableTimer>(nullptr, false, name)};
    EXPECT_TRUE(third->TimerAlreadyExisted());
    first->SetEnabled(true); // FirstInterval 0: expires at once
    // The timer was enabled through the first object and is seen through the second, so both refer
    // to one system timer.
    EXPECT_EQ(Core::WaitForSingleObject(second->Handle(), 5000), Core::WAIT_OBJECT_0);
    EXPECT_THROW(Rtl::New<TWaitableTimer>(0x1F0003u, false, name + ".none"), Rtl::EOSError);
}

} // namespace SyncObjsTests
