/*
 * Sends numbered messages to targets by handle and checks what arrives when the main loop runs.
 * PostMessage only queues; processPending or pumpUntil later calls HandleMessage on the main
 * thread, in posting order. HasMessage and RemoveMessage look at what still waits and answer only
 * on the main thread. A handle is a plain value that may outlive its target, so posting to it can
 * fail.
 */
#include "platform/core/MainLoop.h"
#include "platform/core/MessageTarget.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Core;

namespace {

class TRecorder : public TMessageTarget {
public:
    // Keeps a copy, so the tests can inspect messages after delivery has finished.
    void HandleMessage(const TMessage& m) override { Received.push_back(m); }
    std::vector<TMessage> Received;
};

class MessageTarget : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(isMainThread());
        processPending();
    }
    void TearDown() override { processPending(); }
};

} // namespace

TEST_F(MessageTarget, PostedMessagesWaitUntilTheLoopDeliversThem) {
    TRecorder target;
    // 0 stands for no target, and posting to it is refused.
    EXPECT_NE(target.Handle(), 0u);
    EXPECT_FALSE(HasMessage(target.Handle(), 100));
    EXPECT_TRUE(PostMessage(target.Handle(), 100, 1, -2));
    EXPECT_TRUE(PostMessage(target.Handle(), 101, 3, 4));
    // Looking does not take the message out: both are still delivered below.
    EXPECT_TRUE(HasMessage(target.Handle(), 100));
    EXPECT_TRUE(HasMessage(target.Handle(), 101));
    EXPECT_FALSE(HasMessage(target.Handle(), 102));
    EXPECT_TRUE(target.Received.empty());
    processPending();
    ASSERT_EQ(target.Received.size(), 2u);
    EXPECT_EQ(target.Received[0].Msg, 100u);
    EXPECT_EQ(target.Received[0].WParam, 1u);
    EXPECT_EQ(target.Received[0].LParam, -2);
    EXPECT_EQ(target.Received[1].Msg, 101u);
    EXPECT_FALSE(HasMessage(target.Handle(), 100));
}

TEST_F(MessageTarget, AGoneTargetTakesNothingAndLosesWhatWaited) {
    TMessageHandle handle;
    {
        TRecorder target;
        // Copied out so that the handle can be tried after the target is destroyed.
        handle = target.Handle();
        EXPECT_TRUE(PostMessage(handle, 7, 0, 0));
    }
    EXPECT_FALSE(PostMessage(handle, 7, 0, 0));
    EXPECT_FALSE(HasMessage(handle, 7));
    processPending(); // the waiting message is dropped, nothing crashes
    EXPECT_FALSE(PostMessage(0, 7, 0, 0));
}

TEST_F(MessageTarget, OtherThreadsPostButSeeNoQueue) {
    TRecorder target;
    PostMessage(target.Handle(), 5, 0, 0);
    // Starts as true, so the false expected below must have been written by the worker.
    bool seen = true;
    std::thread worker([&] {
        // Message 5 is waiting, but a thread other than the main one gets false here, although its
        // posts are accepted.
        seen = HasMessage(target.Handle(), 5);
        PostMessage(target.Handle(), 6, 0, 0);
    });
    worker.join();
    EXPECT_FALSE(seen);
    EXPECT_TRUE(pumpUntil([&] { return target.Received.size() == 2; }, 5000));
}

TEST_F(MessageTarget, AMessageTakenOutOfTheQueueIsNeverDelivered) {
    TRecorder target;
    EXPECT_FALSE(RemoveMessage(target.Handle(), 5));
    ASSERT_TRUE(PostMessage(target.Handle(), 5, 1, 0));
    ASSERT_TRUE(PostMessage(target.Handle(), 6, 2, 0));
    ASSERT_TRUE(PostMessage(target.Handle(), 5, 3, 0));
    // The first one of that number goes; the second stays and keeps its place.
    EXPECT_TRUE(RemoveMessage(target.Handle(), 5));
    // The queue held 5, 6, 5 with WParam 1, 2, 3; removing one 5 leaves 6 and 5, so 2 and 3 arrive
    // in that order.
    EXPECT_TRUE(HasMessage(target.Handle(), 5));
    EXPECT_FALSE(RemoveMessage(0, 5));
    // A 5 is still waiting, so the refusal is due to the calling thread alone.
    std::thread([&] { EXPECT_FALSE(RemoveMessage(target.Handle(), 5)); }).join();
    processPending();
    ASSERT_EQ(target.Received.size(), 2u);
    EXPECT_EQ(target.Received[0].WParam, 2u);
    EXPECT_EQ(target.Received[1].WParam, 3u);
    // Delivery took the last 5 out of the queue, so there is nothing left to remove.
    EXPECT_FALSE(RemoveMessage(target.Handle(), 5));
}
