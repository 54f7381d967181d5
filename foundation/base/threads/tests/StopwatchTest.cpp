/*
 * Measures short sleeps with two kinds of stopwatch and compares the readings. A sleep may last
 * much longer than asked, so the checks on running time are mainly lower bounds, set a little
 * under the sleep to allow for a coarse clock. A stopped watch must hold its value, so readings
 * taken after a stop are compared exactly.
 */
#include "foundation/base/threads/QblStopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace StopwatchTests {

using namespace BaseRuntime;
using namespace BaseRuntime::QblStopwatch;
using namespace std::chrono_literals;

TEST(Stopwatch, AStoppedWatchKeepsItsTimeAndItsLastLap) {
    for (bool mm : {false, true}) {
        SCOPED_TRACE(mm ? "multimedia" : "performance");
        Rtl::Intf<IStopwatch> w = mm ? CreateMMStopwatch(true, true, true) : CreateStopwatch(true, true, true, false);
        EXPECT_TRUE(w->GetRunning());
        EXPECT_TRUE(w->GetMilliseconds());
        std::this_thread::sleep_for(5ms);
        double lap = w->Lap();
        EXPECT_GE(lap, 4.0);
        std::this_thread::sleep_for(3ms);
        double stopped = w->Stop();
        // The total goes on counting through Lap, so it holds the lap of about 5 ms plus the 3 ms
        // slept since.
        EXPECT_GE(stopped, lap + 2.0);
        EXPECT_FALSE(w->GetRunning());
        std::this_thread::sleep_for(2ms);
        EXPECT_EQ(w->GetElapsed(), stopped);
        EXPECT_EQ(w->GetElapsed(), stopped);
        double lastLap = w->Lap();
        EXPECT_GE(lastLap, 2.0); // the lap ended by Stop
        // On a stopped watch Lap starts nothing new and repeats the last lap.
        EXPECT_EQ(w->Lap(), lastLap);
    }
}

TEST(Stopwatch, ReportsSecondsUnlessAskedForMilliseconds) {
    Rtl::Intf<IStopwatch> w = CreateStopwatch(false, false, false, true);
    EXPECT_FALSE(w->GetRunning());
    EXPECT_EQ(w->GetElapsed(), 0.0);
    EXPECT_GT(w->GetFrequency(), 1000);
    w->Start();
    std::this_thread::sleep_for(10ms);
    double seconds = w->Stop();
    EXPECT_GE(seconds, 0.009);
    EXPECT_LT(seconds, 100.0); // seconds, not milliseconds
    w->SetMilliseconds(true);
    // The unit affects only how the held time is reported: a stop at 0.0102 s now reads 10.2.
    EXPECT_DOUBLE_EQ(w->GetElapsed(), seconds * 1000);
    EXPECT_EQ(CreateMMStopwatch(false, false, false)->GetFrequency(), 1000);
}

TEST(Stopwatch, RestartReturnsTheTimeBeforeAndRunsAgainFromZero) {
    Rtl::Intf<IStopwatch> w = CreateStopwatch(true, false, true, false);
    std::this_thread::sleep_for(10ms);
    double before = w->Restart();
    EXPECT_GE(before, 9.0);
    EXPECT_TRUE(w->GetRunning());
    // A watch that counted on from the old time would read at least that time.
    EXPECT_LT(w->GetElapsed(), before);
}

TEST(Stopwatch2, AccumulatesAcrossStopsUntilReset) {
    Rtl::Intf<IStopwatch2> w = CreateStopwatch2(false, true);
    EXPECT_FALSE(w->GetRunning());
    EXPECT_GE(w->GetOverhead(), 0.0);
    EXPECT_GT(w->GetTicksPerMs(), 1.0);
    w->Start();
    std::this_thread::sleep_for(10ms);
    w->Stop();
    w->Start();
    w->Start(); // nothing: already running
    std::this_thread::sleep_for(5ms);
    double total = w->Stop();
    // The two runs add up to 10 + 5 = 15 ms. The allowance is one overhead for each of the two
    // start and stop pairs.
    EXPECT_GE(total, 15.0 - 2 * w->GetOverhead());
    EXPECT_EQ(w->GetElapsed(), total);
    w->Reset();
    EXPECT_EQ(w->GetElapsed(), 0.0);
    EXPECT_EQ(w->GetIntervalElapsed(), 0.0);
}

TEST(Stopwatch2, StartIntervalReturnsTheIntervalAndLeavesTheTotalRunning) {
    Rtl::Intf<IStopwatch2> w = CreateStopwatch2(true, false);
    std::this_thread::sleep_for(5ms);
    double first = w->StartInterval();
    EXPECT_GE(first, 4.0);
    // The interval began about 5 ms after the total did, so it must be the smaller of the two. It
    // is read first, which keeps the comparison valid while both are running.
    EXPECT_LT(w->GetIntervalElapsed(), w->GetElapsed());
    EXPECT_GE(w->GetElapsed(), first);
    EXPECT_TRUE(w->GetRunning());
    double before = w->Restart();
    EXPECT_GE(before, first);
    EXPECT_TRUE(w->GetRunning());
    w->Stop();
    try {
        // The watch was stopped just above, so there is no running time to divide and the call
        // raises.
        w->StartInterval();
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Can only start an interval while the watch is running!");
    }
    EXPECT_DOUBLE_EQ(w->MsToSeconds(1500), 1.5);
}

} // namespace StopwatchTests
