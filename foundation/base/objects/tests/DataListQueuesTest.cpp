/*
 * Puts the byte queue, the ring queue of interface references, their locked wrappers and the
 * interface stack through their steps, checking lengths, capacities, contents and error texts as
 * it goes. Numbered probe objects count themselves in a shared counter, so a test can see both the
 * order of items and whether a container still holds them. A test that reads the counter sets it
 * to zero first. The threaded tests join their workers before they judge the totals.
 */
#include "foundation/base/objects/QblDataList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// Atomic because the threaded tests create and destroy probes on several threads at once.
std::atomic<int> g_alive{0};

// A counted item that knows its number.
struct IProbe : Rtl::IInterface {
    TN_INTERFACE(IProbe, "{3F1D2C64-7A0B-4E53-9C1D-2B8E5F6A7C01}");
    virtual int Number() = 0;
};

class TProbe : public TIntfPersistent, public IProbe {
    TN_CLASS(TProbe, TIntfPersistent, IProbe)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    explicit TProbe(int n = 0) : FNumber(n) { ++g_alive; }
    ~TProbe() override { --g_alive; }
    int Number() override { return FNumber; }

private:
    int FNumber;
};

// Callers pass on get() of the returned temporary, which lives to the end of their statement.
// After that the container's own reference is the only one left.
Intf<IProbe> NewProbe(int n) { return Rtl::New<TProbe>(n)->GetInterface<IProbe>(); }

// Gives -1 for an item without IProbe. The tests number their probes from 0 up, so -1 cannot be
// mistaken for a probe.
int NumberOf(const Intf<Rtl::IInterface>& item) {
    Intf<IProbe> p = Rtl::Supports<IProbe>(item);
    return p ? p->Number() : -1;
}

// The queue's items from the oldest to the newest, taken out.
std::vector<int> Drain(TIntfArrayQueue& q) {
    // The loop has to ask IsEmpty before each Dequeue, since Dequeue throws on an empty queue.
    std::vector<int> out;
    while (!q.IsEmpty()) out.push_back(NumberOf(q.Dequeue()));
    return out;
}

} // namespace

TEST(ByteQueue, GrowsByHalfFromA128ByteStart) {
    Intf<IByteQueue> q(Rtl::New<TByteQueue>());
    EXPECT_EQ(q->GetLength(), 0);
    EXPECT_EQ(q->GetCapacity(), 0);
    EXPECT_EQ(q->GetHead(), nullptr);
    EXPECT_EQ(q->GetAsString(), "");
    q->Enqueue("x", 1);
    EXPECT_EQ(q->GetCapacity(), 128);
    std::string more(200, 'y');
    // 201 bytes are needed and one step of half is not enough: 128 + 64 = 192, then 192 + 96 =
    // 288.
    q->Enqueue(more.data(), 200);
    EXPECT_EQ(q->GetCapacity(), 288);
    EXPECT_EQ(q->GetLength(), 201);
    EXPECT_EQ(q->GetAsString(), "x" + more);
}

TEST(ByteQueue, EnqueueWithoutABufferReservesBytesToFillInPlace) {
    Intf<IByteQueue> q(Rtl::New<TByteQueue>());
    q->Enqueue("ab", 2);
    // The length already counts the four reserved bytes before they are written. The pointer is
    // used before the next call on the queue.
    std::uint8_t* p = q->Enqueue(nullptr, 4);
    EXPECT_EQ(q->GetLength(), 6);
    std::memcpy(p, "cdef", 4);
    EXPECT_EQ(q->GetAsString(), "abcdef");
    // A negative size is refused before anything changes, so the length stays 6.
    EXPECT_THROW(q->Enqueue("z", -1), EDataListError);
    EXPECT_EQ(q->GetLength(), 6);
}

TEST(ByteQueue, InsertPutsBytesInFrontOfTheHead) {
    TByteQueue* q = Rtl::New<TByteQueue>();
    // The interface reference keeps the object alive for the test, while the raw pointer is there
    // to call the class directly.
    Intf<IByteQueue> keep(q);
    q->Enqueue("cd", 2);
    q->Insert("ab", 2); // no room in front: the queued bytes move up
    EXPECT_EQ(q->GetAsString(), "abcd");
    EXPECT_EQ(q->HeadOffset(), 0);
    EXPECT_EQ(q->DequeueByte(), 'a');
    EXPECT_EQ(q->DequeueByte(), 'b');
    // The two bytes taken out left the head at offset 2, so two new bytes fit exactly in front and
    // bring it back to 0.
    q->Insert("XY", 2); // room in front of the head now
    EXPECT_EQ(q->HeadOffset(), 0);
    EXPECT_EQ(q->GetAsString(), "XYcd");
    q->Insert(nullptr, 0);
    EXPECT_EQ(q->GetAsString(), "XYcd");
}

TEST(ByteQueue, TheHeadIsReclaimedOnlyPast512Bytes) {
    TByteQueue* q = Rtl::New<TByteQueue>();
    Intf<IByteQueue> keep(q);
    std::string data;
    // The letters repeat every 26 bytes, so a remainder shifted by a few bytes would not match the
    // substring compared at the end.
    for (int i = 0; i < 600; ++i) data += static_cast<char>('A' + i % 26);
    q->Enqueue(data.data(), 600);
    // After 512 single bytes the offset is at the limit but not past it. The 513th byte crosses
    // it, and the 600 - 513 = 87 bytes left move to the front.
    for (int i = 0; i < 512; ++i) q->DequeueByte();
    EXPECT_EQ(q->HeadOffset(), 512);
    q->DequeueByte();
    EXPECT_EQ(q->HeadOffset(), 0);
    EXPECT_EQ(q->GetLength(), 87);
    EXPECT_EQ(q->GetAsString(), data.substr(513));
}

TEST(ByteQueue, DequeueTakesWhatThereIs) {
    TByteQueue* q = Rtl::New<TByteQueue>();
    Intf<IByteQueue> keep(q);
    // Asking an empty queue for an array gives an empty array, whereas DequeueByte throws.
    EXPECT_TRUE(q->DequeueArray(10).empty());
    q->Enqueue("abc", 3);
    EXPECT_EQ(q->DequeueArray(0).size(), 0u);
    TByteDynArray all = q->DequeueArray(10);
    EXPECT_EQ(std::string(all.begin(), all.end()), "abc");
    EXPECT_EQ(q->GetLength(), 0);

    q->Enqueue("hello", 5);
    char buf[8] = {};
    // Peek copies without removing, so all five bytes are still there for the Dequeue below, which
    // returns 5 although 8 were asked for.
    EXPECT_EQ(q->Peek(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "hel");
    EXPECT_EQ(q->GetLength(), 5);
    EXPECT_EQ(q->Dequeue(buf, 8), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    q->Dequeue(3); // nothing left: nothing happens
    EXPECT_EQ(q->GetLength(), 0);
}

TEST(ByteQueue, ErrorsOfAnEmptyQueueAndOfPeekBeyondIt) {
    TByteQueue* q = Rtl::New<TByteQueue>();
    Intf<IByteQueue> keep(q);
    try {
        q->DequeueByte();
        // Reached only when the call above did not throw.
        ADD_FAILURE();
    } catch (const EDataListError& e) {
        EXPECT_EQ(e.Message(), "Queue is empty!");
    }
    q->Enqueue("ab", 2);
    EXPECT_EQ(q->Peek(1), 'b');
    // With two bytes queued the valid indexes are 0 and 1. One index past the end and one below
    // zero must both be refused, and the message names the index.
    for (int index : {2, -1}) {
        try {
            q->Peek(index);
            ADD_FAILURE();
        } catch (const EDataListError& e) {
            EXPECT_EQ(e.Message(), "Index out bounds (" + std::to_string(index) + ")!");
        }
    }
}

TEST(ByteQueue, CapacityCannotCutQueuedBytesAndAlwaysGrows) {
    TByteQueue* q = Rtl::New<TByteQueue>();
    Intf<IByteQueue> keep(q);
    // Half of 1 is 0 in integer arithmetic, so growing by half alone would stay at 1 for good. The
    // three bytes below must fit all the same.
    q->SetCapacity(1);
    q->Enqueue("abc", 3); // a capacity of 1 still grows
    EXPECT_EQ(q->GetAsString(), "abc");
    EXPECT_THROW(q->SetCapacity(2), EDataListError);
    // Three bytes are queued, so 3 is the smallest capacity accepted.
    q->SetCapacity(3);
    EXPECT_EQ(q->GetCapacity(), 3);
    q->Clear();
    EXPECT_EQ(q->GetLength(), 0);
}

TEST(TSByteQueue, CountsUnderItsLock) {
    TTSByteQueue q;
    EXPECT_TRUE(q.IsEmpty());
    q.Enqueue("12345", 5);
    EXPECT_EQ(q.GetCount(), 5);
    q.Insert("0", 1);
    // The inner queue is used only between Lock and Unlock, as other threads could otherwise
    // change it meanwhile.
    TByteQueue* inner = q.Lock();
    EXPECT_EQ(inner->GetAsString(), "012345");
    EXPECT_EQ(inner->GetEnableRefCount(), false);
    q.Unlock();
    q.Dequeue(2);
    EXPECT_EQ(q.GetCount(), 4);
    q.Clear();
    EXPECT_TRUE(q.IsEmpty());
}

TEST(TSByteQueue, ProducersAndAConsumerOnSeveralThreads) {
    constexpr int kProducers = 3;
    constexpr int kRecords = 2000;
    TTSByteQueue q;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&q, p] {
            for (int i = 0; i < kRecords; ++i) {
                // A record of four bytes reserved and filled as one step.
                const std::uint8_t rec[4] = {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(i & 0xFF),
                                             static_cast<std::uint8_t>(i >> 8), 0xAA};
                // Reserving and filling must happen under one lock, or the consumer could read the
                // four bytes before they are written. Any lock Enqueue takes itself has to admit
                // the thread that already holds it.
                q.Lock();
                std::memcpy(q.Enqueue(nullptr, 4), rec, 4);
                q.Unlock();
            }
        });
    std::vector<int> next(kProducers, 0);
    int received = 0;
    bool inOrder = true;
    // Bounds the wait, so that a lost record ends in a failed count and not in an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received < kProducers * kRecords && std::chrono::steady_clock::now() < deadline) {
        TByteQueue* inner = q.Lock();
        while (inner->GetLength() >= 4) {
            std::uint8_t rec[4];
            inner->Dequeue(rec, 4);
            // The number is put together low byte first: record 300 carries 0x2C and 0x01, and
            // 0x2C | 1 << 8 is 300 again. The check of rec[0] stands before its use as an index
            // into next.
            inOrder = inOrder && rec[3] == 0xAA && rec[0] < kProducers && (rec[1] | rec[2] << 8) == next[rec[0]];
            if (rec[0] < kProducers) ++next[rec[0]];
            ++received;
        }
        q.Unlock();
        std::this_thread::yield();
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(received, kProducers * kRecords);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(q.IsEmpty());
}

TEST(IntfArrayQueue, CapacityStartsAt16OrTheGivenSizeAndGrowsByHalf) {
    // Sizes 0 and 1 both give the default of 16. From the test below, 2 is taken as given.
    TIntfArrayQueue defaulted(0);
    EXPECT_EQ(defaulted.GetCapacity(), 16);
    TIntfArrayQueue one(1);
    EXPECT_EQ(one.GetCapacity(), 16);

    TIntfArrayQueue q(2);
    EXPECT_EQ(q.GetCapacity(), 2);
    std::vector<int> capacities;
    for (int i = 1; i <= 4; ++i) {
        q.Enqueue(NewProbe(i).get());
        capacities.push_back(q.GetCapacity());
    }
    // The ring grows as soon as an item fills its last free slot, not when the next one arrives.
    // The second item takes 2 to 3, the third 3 to 4, the fourth 4 to 6.
    EXPECT_EQ(capacities, (std::vector<int>{2, 3, 4, 6}));
    EXPECT_THROW(q.SetCapacity(2), EDataListError); // would cut queued items off
    EXPECT_EQ(Drain(q), (std::vector<int>{1, 2, 3, 4}));
    q.SetCapacity(5);
    EXPECT_EQ(q.GetCapacity(), 5);
}

TEST(IntfArrayQueue, AWrappedRingKeepsItsOrderWhenItGrows) {
    TIntfArrayQueue q(4);
    q.Enqueue(NewProbe(1).get());
    q.Enqueue(NewProbe(2).get());
    q.Enqueue(NewProbe(3).get());
    EXPECT_EQ(NumberOf(q.Dequeue()), 1);
    q.Enqueue(NewProbe(4).get()); // fills the last slot: tail wraps to 0
    EXPECT_EQ(q.IndexOfTail(), 0);
    q.Enqueue(NewProbe(5).get()); // tail meets head: the ring grows, head moves to the end
    EXPECT_EQ(q.GetCapacity(), 6);
    // Items 2, 3 and 4 lay in slots 1 to 3 and move up by the two new slots to 3 to 5. Item 5
    // stays in slot 0, so reading from 3 and wrapping keeps the order.
    EXPECT_EQ(q.IndexOfHead(), 3);
    EXPECT_EQ(q.GetCount(), 4);
    EXPECT_EQ(Drain(q), (std::vector<int>{2, 3, 4, 5}));
}

TEST(IntfArrayQueue, ItemsAreHeldUntilDequeuedOrCleared) {
    g_alive = 0;
    {
        TIntfArrayQueue q(0);
        // Forty items outgrow the starting 16 slots, so the count also shows that growing neither
        // drops nor doubles a reference.
        for (int i = 0; i < 40; ++i) q.Enqueue(NewProbe(i).get());
        EXPECT_EQ(g_alive, 40);
        // The returned reference is dropped at the end of the statement, and the probe goes with
        // it.
        q.Dequeue();
        EXPECT_EQ(g_alive, 39);
        q.Clear();
        EXPECT_EQ(g_alive, 0);
        EXPECT_TRUE(q.IsEmpty());
        EXPECT_EQ(q.IndexOfHead(), 0);
        EXPECT_EQ(q.IndexOfTail(), 0);
        q.Enqueue(NewProbe(7).get());
    }
    EXPECT_EQ(g_alive, 0); // the destructor released what was left
}

TEST(IntfArrayQueue, AnEmptyQueueRefusesToDequeueOrPeek) {
    TIntfArrayQueue q(0);
    for (const char* method : {"Dequeue", "Peek"}) {
        try {
            if (std::string(method) == "Dequeue")
                q.Dequeue();
            else
                q.Peek(-1);
            ADD_FAILURE() << method;
        } catch (const Rtl::Exception& e) {
            // The message carries the name of the refused method on a second line.
            EXPECT_EQ(e.Message(), std::string("Queue is empty!\r\nMethod: ") + method);
        }
    }
}

TEST(IntfArrayQueue, PeekAndContainsLookAtIdentities) {
    TIntfArrayQueue q(4);
    Intf<IProbe> a = NewProbe(1), b = NewProbe(2), other = NewProbe(3);
    q.Enqueue(a.get());
    q.Enqueue(b.get());
    // An index of -1 asks for the oldest item.
    EXPECT_EQ(NumberOf(q.Peek(-1)), 1);
    EXPECT_EQ(NumberOf(q.Peek(1)), 2);
    EXPECT_FALSE(q.Peek(-2)); // the slot the next item goes to
    EXPECT_TRUE(q.Contains(a.get()));
    // Asked through another of its interfaces, the object is still found.
    EXPECT_TRUE(q.Contains(Rtl::Supports<IIntfPersistent>(b).get()));
    EXPECT_FALSE(q.Contains(other.get()));
    // What comes out is the identity: callers ask it for what they need.
    Intf<Rtl::IInterface> out = q.Dequeue();
    // An object answers a query for IInterface with one and the same pointer, so equal pointers
    // here mean the same object.
    EXPECT_EQ(out.get(), Rtl::Supports<Rtl::IInterface>(a).get());
    EXPECT_EQ(q.GetCount(), 1);
}

TEST(TSIntfArrayQueue, LockedOperationsAndReplacingTheQueue) {
    TTSIntfArrayQueue q(0);
    EXPECT_TRUE(q.IsEmpty());
    q.Enqueue(NewProbe(1).get());
    q.Enqueue(NewProbe(2).get());
    EXPECT_EQ(q.GetCount(), 2);
    EXPECT_EQ(NumberOf(q.Peek(-1)), 1);
    // Passing null replaces nothing: the next call still hands back the queue with items 1 and 2.
    EXPECT_EQ(q.ReplaceQueue(nullptr), nullptr);
    // The old queue now belongs to the caller, who drains and frees it below.
    TIntfArrayQueue* old = q.ReplaceQueue(Rtl::New<TIntfArrayQueue>(0));
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(Drain(*old), (std::vector<int>{1, 2}));
    old->Free();
    EXPECT_THROW(q.Dequeue(), Rtl::Exception);
    // Peek then Dequeue as one step.
    q.Enqueue(NewProbe(3).get());
    TIntfArrayQueue* inner = q.LockList();
    // Under the lock no other thread can take the item between the look and the removal.
    if (NumberOf(inner->Peek(-1)) == 3) inner->Dequeue();
    q.UnlockList();
    EXPECT_TRUE(q.IsEmpty());
    q.Enqueue(NewProbe(4).get());
    q.Clear();
    EXPECT_EQ(q.GetCount(), 0);
}

TEST(TSIntfArrayQueue, ProducersAndConsumersOnSeveralThreads) {
    g_alive = 0;
    constexpr int kProducers = 3, kConsumers = 2, kItems = 1000;
    {
        // Starting at two slots makes the ring grow while the threads are at work.
        TTSIntfArrayQueue q(2);
        std::atomic<int> consumed{0};
        std::vector<std::vector<int>> seen(kConsumers);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::thread> threads;
        for (int p = 0; p < kProducers; ++p)
            threads.emplace_back([&q, p] {
                // Each number is unique and names its producer: producer 2 with i = 5 gives 2005,
                // and 2005 / 1000 is 2.
                for (int i = 0; i < kItems; ++i) q.Enqueue(NewProbe(p * kItems + i).get());
            });
        for (int c = 0; c < kConsumers; ++c)
            threads.emplace_back([&, c] {
                while (consumed < kProducers * kItems && std::chrono::steady_clock::now() < deadline) {
                    Intf<Rtl::IInterface> item;
                    TIntfArrayQueue* inner = q.LockList();
                    // Test and removal share one lock. Otherwise the other consumer could take the
                    // last item in between and Dequeue would throw.
                    if (!inner->IsEmpty()) item = inner->Dequeue();
                    q.UnlockList();
                    if (item) {
                        // Each consumer writes to its own vector, so only the shared counter has
                        // to be atomic.
                        seen[static_cast<std::size_t>(c)].push_back(NumberOf(item));
                        ++consumed;
                    } else {
                        std::this_thread::yield();
                    }
                }
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(consumed.load(), kProducers * kItems);
        // Every item came out once, and each producer's items in the order they went in.
        std::vector<int> count(kProducers * kItems, 0);
        for (const auto& s : seen) {
            // Order is checked within one consumer only, as the two vectors do not tell which
            // consumer was served first.
            std::vector<int> last(kProducers, -1);
            for (int n : s) {
                ++count[static_cast<std::size_t>(n)];
                EXPECT_GT(n, last[static_cast<std::size_t>(n / kItems)]);
                last[static_cast<std::size_t>(n / kItems)] = n;
            }
        }
        for (int c : count) EXPECT_EQ(c, 1);
        EXPECT_TRUE(q.IsEmpty());
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(QblStack, PushPopAndTop) {
    g_alive = 0;
    Intf<IQblStack> s(Rtl::New<TQblStack>());
    // Top of an empty stack is an empty reference, while Pop throws, as shown further down.
    EXPECT_FALSE(s->Top());
    EXPECT_EQ(s->Push(NewProbe(1).get()), 0);
    EXPECT_EQ(s->Push(NewProbe(2).get()), 1);
    EXPECT_EQ(NumberOf(s->Top()), 2);
    EXPECT_EQ(NumberOf(s->GetItems(0)), 1);
    EXPECT_EQ(NumberOf(s->Pop()), 2);
    EXPECT_EQ(s->GetCount(), 1);
    EXPECT_EQ(g_alive, 1);
    s->SetCapacity(20);
    EXPECT_EQ(s->GetCapacity(), 20);
    s->Clear();
    EXPECT_EQ(g_alive, 0);
    try {
        s->Pop();
        ADD_FAILURE();
    } catch (const Rtl::EListError& e) {
        // The last index of an empty stack is 0 - 1 = -1, and the message shows it.
        EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
    }
    s->Push(NewProbe(3).get());
    s = nullptr; // the stack goes with its last reference, and its items with it
    EXPECT_EQ(g_alive, 0);
}

TEST(QblStack, ThreadsPushAndPopWithoutLosingItems) {
    g_alive = 0;
    Intf<IQblStack> s(Rtl::New<TQblStack>());
    std::atomic<int> popped{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                s->Push(NewProbe(i).get());
                // Each thread pushes before it pops, so there is an item for every Pop, though
                // perhaps one from another thread. Hence 4 * 300 = 1200 successes.
                if (s->Pop()) ++popped;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(popped.load(), 1200);
    EXPECT_EQ(s->GetCount(), 0);
    EXPECT_EQ(g_alive, 0);
}
