/*
 * Checks the object queue: order of removal, who frees the objects, and how iterators behave when
 * the queue changes beneath them. Each TItem adds to g_freed when destroyed, which lets the tests
 * see whether clearing or destroying the queue freed its contents. Iterators read without
 * removing, accept later pushes, and throw after a pop or after the queue is gone.
 */
#include "foundation/base/objects/zvFIFO.h"

#include <gtest/gtest.h>

namespace ZvFIFOTests {

using namespace BaseRuntime;

namespace {

int g_freed = 0;

class TItem : public Rtl::TObject {
    TN_CLASS(TItem, Rtl::TObject)
public:
    explicit TItem(int v = 0) : Value(v) {}
    ~TItem() override { ++g_freed; }
    int Value;
};

int ValueOf(Rtl::TObject* o) { return static_cast<TItem*>(o)->Value; }

} // namespace

TEST(FirstInFirstOut, PopOnAnEmptyQueueReturnsNothing) {
    ZVTFirstInFirstOut q;
    EXPECT_EQ(q.Pop(), nullptr);
    EXPECT_EQ(q.GetCount(), 0);
    EXPECT_TRUE(q.OwnsObjects());
}

TEST(FirstInFirstOut, ObjectsComeOutInTheOrderTheyWentIn) {
    g_freed = 0;
    ZVTFirstInFirstOut q;
    // Push returns the queue itself, which is what makes the chained calls possible.
    EXPECT_EQ(q.Push(new TItem(1))->Push(new TItem(2))->Push(new TItem(3)), &q);
    EXPECT_EQ(q.GetCount(), 3);
    Rtl::TObject* first = q.Pop();
    EXPECT_EQ(ValueOf(first), 1);
    EXPECT_EQ(q.GetCount(), 2);
    // Pop hands the object to the caller, so the queue's destructor will not free it.
    first->Free();

    auto it = q.GetIterator();
    std::vector<int> seen;
    while (it->HasNext()) seen.push_back(ValueOf(it->Next()));
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
    EXPECT_EQ(it->Next(), nullptr);
    EXPECT_EQ(q.GetCount(), 2);
}

TEST(FirstInFirstOut, ClearFreesOnlyWhenAsked) {
    g_freed = 0;
    ZVTFirstInFirstOut q;
    // Objects on the stack must leave the queue before it is destroyed, because its destructor
    // frees whatever is still queued.
    TItem a(1), b(2); // not owned by the queue once cleared without freeing
    q.Push(&a)->Push(&b);
    q.Clear(false);
    EXPECT_EQ(q.GetCount(), 0);
    EXPECT_EQ(g_freed, 0);

    q.Push(new TItem(3))->Push(new TItem(4));
    q.Clear(true);
    EXPECT_EQ(q.GetCount(), 0);
    EXPECT_EQ(g_freed, 2);
}

TEST(FirstInFirstOut, DestructionFreesTheObjectsStillQueued) {
    g_freed = 0;
    {
        ZVTFirstInFirstOut q;
        q.Push(new TItem(1))->Push(new TItem(2));
    }
    EXPECT_EQ(g_freed, 2);
}

TEST(FirstInFirstOut, IteratorSeesLaterPushesAndRefusesAfterAPop) {
    ZVTFirstInFirstOut q;
    q.Push(new TItem(1));
    auto it = q.GetIterator();
    // The iterator already stands on the first node, so it finds this one through that node's
    // link. One taken from an empty queue would have no node to continue from.
    q.Push(new TItem(2));
    ASSERT_TRUE(it->HasNext());
    EXPECT_EQ(ValueOf(it->Next()), 1);
    EXPECT_EQ(ValueOf(it->Next()), 2);

    auto again = q.GetIterator();
    // The pop raises the queue's pop count from 0 to 1, which no longer matches the 0 the iterator
    // remembered.
    q.Pop()->Free();
    EXPECT_THROW(again->HasNext(), Rtl::EListError);
    EXPECT_THROW(again->Next(), Rtl::EListError);
}

TEST(FirstInFirstOut, IteratorOutlivingItsQueueRefusesInsteadOfReadingFreedNodes) {
    Rtl::Intf<ZVIIterator> it;
    {
        ZVTFirstInFirstOut q;
        q.Push(new TItem(1));
        it = q.GetIterator();
    }
    EXPECT_THROW(it->HasNext(), Rtl::EListError);
}

} // namespace ZvFIFOTests
