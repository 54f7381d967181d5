/*
 * Exercises the main thread's queue of calls and timers. Workers hand over work with post, which
 * returns at once, or send, which blocks until the main thread has run the call; the main thread
 * serves both through processPending, pumpUntil or run. Variables changed only inside such calls
 * need no lock, since the calls run on the main thread. A test must therefore pump, not merely
 * join, while a worker may be inside send.
 */
#include "platform/core/Kernel.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Core;

namespace {

// Every test starts and ends with an empty loop.
class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // processPending raises EThread on other threads, so the fixture checks this first.
        ASSERT_TRUE(isMainThread());
        processPending();
    }
    void TearDown() override { processPending(); }
};

} // namespace

TEST_F(MainLoop, PostedCallsRunInOrderWhenTheMainThreadProcessesThem) {
    std::vector<int> order;
    std::thread t([&] {
        // i is captured by value because the call runs after the loop has ended; order lives in
        // the test and can be captured by reference.
        for (int i = 0; i < 3; ++i) post([&order, i] { order.push_back(i); });
    });
    t.join();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(hasPending());
    EXPECT_TRUE(processPending());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(processPending());
}

TEST_F(MainLoop, ProcessingTheCallsLeavesADueTimerForTheLoop) {
    int ticks = 0;
    bool posted = false;
    const TTimerId timer = startTimer(1, [&] { ++ticks; });
    while (msUntilNextTimer() != 0) std::this_thread::yield();
    // The timer is already due at this point, so processCalls has every chance to fire it by
    // mistake.
    post([&] { posted = true; });
    EXPECT_TRUE(processCalls());
    EXPECT_TRUE(posted);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(processCalls()) << "a due timer is no call";
    EXPECT_TRUE(processPending());
    EXPECT_EQ(ticks, 1);
    killTimer(timer);
}

TEST_F(MainLoop, SendWaitsUntilTheMainThreadRanTheCall) {
    std::atomic<bool> returned{false};
    std::uint32_t ranOn = 0;
    std::thread t([&] {
        send([&] { ranOn = GetCurrentThreadId(); });
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The main thread has only slept and served nothing, so the sender must still be blocked.
    EXPECT_FALSE(returned.load());
    // Pumping runs the sent call, which lets the worker go on and set the flag. A join here
    // instead would leave both threads waiting for each other.
    EXPECT_TRUE(pumpUntil([&] { return returned.load(); }, 5000));
    t.join();
    EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST_F(MainLoop, SendOnTheMainThreadRunsAtOnce) {
    bool ran = false;
    // A call that was queued here would wait for the very thread that is blocked, so it must run
    // directly.
    send([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(hasPending());
}

TEST_F(MainLoop, WhatASentCallRaisesIsRaisedInTheSender) {
    std::atomic<int> caught{0};
    std::thread t([&] {
        try {
            send([] { throw Rtl::EConvertError("bad value"); });
        } catch (const Rtl::EConvertError& e) {
            // 1 means the right text and 2 a wrong one; 0 stays for nothing caught, which is what
            // the pump below waits to see change.
            caught = e.Message() == "bad value" ? 1 : 2;
        }
    });
    EXPECT_TRUE(pumpUntil([&] { return caught.load() != 0; }, 5000));
    t.join();
    EXPECT_EQ(caught.load(), 1);
}

TEST_F(MainLoop, AWaitOnTheMainThreadRunsSentCallsButNotPostedOnes) {
    THandle done = CreateEvent(true, false);
    std::vector<std::string> log;
    std::thread t([&] {
        // Queued before the sent call, yet it has to stay in the queue until processPending: a
        // wait serves only calls whose sender is blocked.
        post([&] { log.push_back("posted"); });
        send([&] { log.push_back("sent"); });
        SetEvent(done);
    });
    // The worker needs the main thread before it can signal: the wait itself serves it.
    EXPECT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
    t.join();
    EXPECT_EQ(log, (std::vector<std::string>{"sent"}));
    processPending();
    EXPECT_EQ(log, (std::vector<std::string>{"sent", "posted"}));
    CloseHandle(done);
}

TEST_F(MainLoop, ProcessingIsForTheMainThreadOnly) {
    std::atomic<int> raised{0};
    std::thread([&] {
        try {
            processPending();
        } catch (const Rtl::EThread&) {
            ++raised;
        }
        try {
            run();
        } catch (const Rtl::EThread&) {
            ++raised;
        }
    }).join();
    EXPECT_EQ(raised.load(), 2);
}

TEST_F(MainLoop, CallsPostedWhileProcessingWaitForTheNextRound) {
    int runs = 0;
    bool stop = false;
    // Captured by reference so that the function can post itself; it has to outlive each queued
    // copy's run.
    std::function<void()> again = [&] {
        ++runs;
        if (!stop) post(again);
    };
    post(again);
    // A round takes only the calls queued when it began. Without that rule a call that posts
    // itself would keep this from returning.
    processPending();
    EXPECT_EQ(runs, 1);
    processPending();
    EXPECT_EQ(runs, 2);
    // One call from the second round is still queued. It now runs without posting again, which
    // empties the queue.
    stop = true;
    processPending();
    EXPECT_FALSE(hasPending());
}

TEST_F(MainLoop, ExceptionsOfPostedCallsGoToTheHandler) {
    std::string seen;
    auto previous = setExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Rtl::Exception& x) {
            seen = x.Message();
        }
    });
    post([] { throw Rtl::Exception("lost call"); });
    bool after = false;
    post([&] { after = true; });
    processPending();
    // The handler refers to seen on this stack, so it must be replaced before the test returns.
    setExceptionHandler(previous);
    EXPECT_EQ(seen, "lost call");
    EXPECT_TRUE(after);
}

TEST_F(MainLoop, TimersFireOnTheMainThread) {
    int single = 0, periodic = 0;
    // The last argument makes the timer fire once; without it the timer repeats until killed.
    startTimer(1, [&] { ++single; }, true);
    TTimerId id = startTimer(1, [&] { ++periodic; });
    EXPECT_GE(msUntilNextTimer(), 0);
    EXPECT_TRUE(pumpUntil([&] { return periodic >= 3; }, 5000));
    EXPECT_EQ(single, 1);
    EXPECT_TRUE(killTimer(id));
    EXPECT_FALSE(killTimer(id));
    // The single timer removed itself after firing and the other was killed, so none is left,
    // which is reported as -1.
    EXPECT_EQ(msUntilNextTimer(), -1);
    int before = periodic;
    // The condition never holds, so this just pumps for 10 ms, time for about ten ticks of a timer
    // still alive.
    pumpUntil([] { return false; }, 10);
    EXPECT_EQ(periodic, before);
}

TEST_F(MainLoop, RunEndsWhenAnotherThreadQuits) {
    std::atomic<bool> ran{false};
    std::thread t([&] {
        send([&] { ran = true; });
        quit(7);
    });
    // A timer keeps the test bounded should quit never come.
    TTimerId guard = startTimer(5000, [] { quit(-1); }, true);
    EXPECT_EQ(run(), 7);
    killTimer(guard);
    t.join();
    EXPECT_TRUE(ran.load());
}

TEST_F(MainLoop, PumpUntilGivesUpAfterItsTime) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pumpUntil([] { return false; }, 15));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
}

TEST_F(MainLoop, TheWakeHandlerHearsOfNewCalls) {
    std::atomic<int> wakes{0};
    auto previous = setWakeHandler([&] { ++wakes; });
    std::thread([] { post([] {}); }).join();
    setWakeHandler(previous);
    // Nothing was processed in between, so the one wake comes from the post itself. The empty call
    // is left for TearDown.
    EXPECT_EQ(wakes.load(), 1);
}
