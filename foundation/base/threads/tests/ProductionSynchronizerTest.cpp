/*
 * Checks two synchronizers that make producers and consumers wait for each other, one bounded by a
 * minimum and a maximum stock, the other without an upper limit. Both sides work in pairs of
 * calls: Start waits for permission and Stop books the change in stock, so the stock moves at Stop
 * and not at Start. A Start call reports a timeout through its flag, or raises an exception in the
 * form that has no flag. The tests set the flag to the wrong value beforehand where they need to
 * see that the call wrote it.
 */
#include "foundation/base/threads/QblProductionSynchronizer.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace BaseRuntime;
using namespace std::chrono_literals;

namespace {
using Rtl::TOwned;
} // namespace

TEST(ProductionSynchronizer, ConsumersWaitUntilTheStockIsAboveTheMinimum) {
    // The arguments are the initial stock, the minimum that must remain and the maximum.
    TOwned<TProductionSynchronizer> sync{Rtl::New<TProductionSynchronizer>(0u, 2u, 5u)};
    EXPECT_EQ(sync->ConsumptionTimeout(), Core::INFINITE);
    EXPECT_EQ(sync->ProductionTimeout(), Core::INFINITE);
    std::atomic<int> consumed{0};
    std::thread consumer([&] {
        bool timedOut = true;
        sync->StartConsuming(5000, timedOut, pstCheck);
        if (!timedOut) ++consumed;
    });
    auto produce = [&] {
        bool timedOut = true;
        sync->StartProducing(0, timedOut);
        EXPECT_FALSE(timedOut);
        return sync->StopProducing();
    };
    EXPECT_EQ(produce(), 0u);
    EXPECT_EQ(produce(), 0u);
    // Gives a consumer that was let through too early time to show itself; a correct one cannot
    // fail here however slow the machine is.
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(consumed.load(), 0); // two in stock, both held back by the minimum
    EXPECT_EQ(produce(), 0u); // releases one: the count was 0 before
    consumer.join();
    EXPECT_EQ(consumed.load(), 1);
    // The consumer has its permission, but the stock stays at 3 until StopConsuming, which may be
    // called from another thread than StartConsuming, as here.
    EXPECT_EQ(sync->InStock(), 3);
    EXPECT_EQ(sync->StopConsuming(), 2u); // free places before: 5 - 3
    EXPECT_EQ(sync->InStock(), 2);
}

TEST(ProductionSynchronizer, ProducersWaitWhileTheStockIsFull) {
    TOwned<TProductionSynchronizer> sync{Rtl::New<TProductionSynchronizer>(3u, 0u, 3u)};
    bool timedOut = false;
    sync->StartProducing(0, timedOut);
    EXPECT_TRUE(timedOut);
    sync->SetProductionTimeout(0);
    try {
        // Without the flag the call waits for the time set in ProductionTimeout, here 0, and
        // raises.
        sync->StartProducing();
        FAIL();
    } catch (const EProdSyncTimeout& e) {
        EXPECT_EQ(e.Message(), "Timed out while waiting for available buffer space (to resume production!");
    }
    sync->StartConsuming(0, timedOut, pstNoSync);
    EXPECT_FALSE(timedOut);
    // This brings the stock from 3 to 2 and so gives the producer below its place.
    sync->StopConsuming();
    sync->StartProducing(0, timedOut);
    EXPECT_FALSE(timedOut);
}

TEST(ProductionSynchronizer, ConsumingBeyondTheMinimumIsRefused) {
    TOwned<TProductionSynchronizer> sync{Rtl::New<TProductionSynchronizer>(2u, 2u, 4u)};
    try {
        // The stock equals the minimum of 2, so taking one is refused and must leave the stock as
        // it was.
        sync->StopConsuming();
        FAIL();
    } catch (const EProdSyncOverConsumption& e) {
        EXPECT_EQ(e.Message(), "Attempted to consume more that available buffers allow!");
    }
    EXPECT_EQ(sync->InStock(), 2);
    sync->SetConsumptionTimeout(0);
    try {
        sync->StartConsuming(pstNoSync);
        FAIL();
    } catch (const EProdSyncTimeout& e) {
        EXPECT_EQ(e.Message(), "Timed out while waiting for large enough buffer to resume consuming!");
    }
}

TEST(ProductionSynchronizer, BoundsAreChecked) {
    // 0x80000000 is one more than a signed 32-bit number can hold, so it is refused in each of the
    // three positions. An initial stock of 6 with a maximum of 5 is in range by itself and fails
    // with a different exception.
    EXPECT_THROW(Rtl::New<TProductionSynchronizer>(0x80000000u, 0u, 5u), Rtl::ERangeError);
    EXPECT_THROW(Rtl::New<TProductionSynchronizer>(0u, 0x80000000u, 5u), Rtl::ERangeError);
    EXPECT_THROW(Rtl::New<TProductionSynchronizer>(0u, 0u, 0x80000000u), Rtl::ERangeError);
    EXPECT_THROW(Rtl::New<TProductionSynchronizer>(6u, 0u, 5u), Rtl::EOSError);
    EXPECT_THROW(Rtl::New<TLightWeightProdSync>(0xFFFFFFFFu), Rtl::ERangeError);
}

TEST(ProductionSynchronizer, AMainThreadConsumerServesTheProducersSynchronisedCalls) {
    TOwned<TProductionSynchronizer> sync{Rtl::New<TProductionSynchronizer>(0u, 0u, 4u)};
    int onMain = 0;
    std::thread producer([&] {
        bool timedOut;
        sync->StartProducing(5000, timedOut);
        // Blocks the producer until the main thread has run the call, while the main thread is
        // itself waiting for this producer. The wait in StartConsuming has to run such calls, or
        // it would last its full 5 seconds and time out.
        Core::send([&] { ++onMain; }); // needs the main thread before it can deliver
        sync->StopProducing();
    });
    bool timedOut = true;
    sync->StartConsuming(5000, timedOut, pstCheck);
    producer.join();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(onMain, 1);
    sync->StopConsuming();
}

TEST(LightWeightProdSync, TheInitialStockIsTakenAtOnceThenConsumersWait) {
    TOwned<TLightWeightProdSync> sync{Rtl::New<TLightWeightProdSync>(2u)};
    bool timedOut = true;
    sync->StartConsuming(0, timedOut, pstNoSync);
    EXPECT_FALSE(timedOut);
    sync->StartConsuming(0, timedOut, pstNoSync);
    EXPECT_FALSE(timedOut);
    std::atomic<bool> third{false};
    std::thread consumer([&] {
        bool t = true;
        sync->StartConsuming(5000, t, pstCheck);
        third = !t;
    });
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(third.load());
    bool producing = true;
    sync->StartProducing(0, producing);
    EXPECT_FALSE(producing); // never waits
    // Returns the count before the release, which is 0 because the first two consumers took the
    // initial stock.
    EXPECT_EQ(sync->StopProducing(), 0u);
    consumer.join();
    EXPECT_TRUE(third.load());
    // Two at the start and one produced make 3: three consumptions have been started but none is
    // booked yet.
    EXPECT_EQ(sync->InStock(), 3);
    EXPECT_EQ(sync->StopConsuming(), 0u);
    EXPECT_EQ(sync->InStock(), 2);
}
