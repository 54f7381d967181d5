/*
 * Checks the growing bit set and the reference-holding interface list, including their error
 * messages and the list's use from several threads. The list tests count live TItem objects
 * through g_alive, which shows when the list takes and drops its references. Tests that use the
 * counter reset it first, since it is shared by the whole program.
 */
#include "platform/rtl/Bits.h"
#include "platform/rtl/InterfaceList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Rtl;

TEST(Bits, GrowsWhenABitBeyondItsSizeIsSet) {
    TBits b;
    EXPECT_EQ(b.Size(), 0);
    b.SetBits(40, true);
    // The size becomes the highest index set plus one, so 40 is the last valid index and reading
    // 41 throws.
    EXPECT_EQ(b.Size(), 41);
    EXPECT_TRUE(b.Bits(40));
    EXPECT_FALSE(b.Bits(39));
    EXPECT_EQ(b.OpenBit(), 0);
    EXPECT_THROW(b.Bits(41), EBitsError);
    EXPECT_THROW(b.Bits(-1), EBitsError);
    EXPECT_THROW(b.SetBits(-1, true), EBitsError);
    EXPECT_THROW(b.SetSize(-1), EBitsError);
    try {
        b.Bits(100);
    } catch (const EBitsError& e) {
        EXPECT_EQ(e.Message(), "Bits index out of range");
    }
}

TEST(Bits, ShrinkingForgetsTheBitsCutOff) {
    TBits b;
    b.SetSize(8);
    for (int i = 0; i < 8; ++i) b.SetBits(i, true);
    // With every bit set, OpenBit gives the size, one past the last index.
    EXPECT_EQ(b.OpenBit(), 8);
    b.SetSize(3);
    // Growing again must bring back cleared bits, not the old values of 3 to 7.
    b.SetSize(8);
    EXPECT_TRUE(b.Bits(2));
    EXPECT_FALSE(b.Bits(3));
    EXPECT_EQ(b.OpenBit(), 3);
}

namespace {
// Atomic because the threaded test creates and destroys items on four threads at once.
std::atomic<int> g_alive{0};
class TItem : public TInterfacedObject {
    TN_CLASS(TItem, TInterfacedObject)
public:
    TItem() { ++g_alive; }
    ~TItem() override { --g_alive; }
};
} // namespace

TEST(InterfaceList, HoldsOneReferencePerItem) {
    g_alive = 0;
    Intf<TInterfaceList> list(New<TInterfaceList>());
    Intf<IInterface> a(New<TItem>()), b(New<TItem>());
    EXPECT_EQ(list->Add(a.get()), 0);
    EXPECT_EQ(list->Add(b.get()), 1);
    EXPECT_EQ(list->Add(nullptr), 2);
    EXPECT_EQ(list->IndexOf(b.get()), 1);
    a = nullptr;
    b = nullptr;
    // Both local references are gone, so only the list keeps the two items alive.
    EXPECT_EQ(g_alive, 2);
    list->Delete(0);
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(list->Count(), 2);
    // The list now holds b's item and the null entry; cutting to one drops the null, so an item
    // remains for Clear to release.
    list->SetCount(1);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_THROW(list->Get(1), EListError);
    list->Clear();
    EXPECT_EQ(g_alive, 0);
    try {
        // On an empty list the last index is -1, which is the number the message shows.
        list->Last();
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
    }
}

TEST(InterfaceList, CapacityFollowsRequestsAndGrowth) {
    Intf<TInterfaceList> list(New<TInterfaceList>());
    EXPECT_EQ(list->Capacity(), 0);
    list->Add(nullptr);
    EXPECT_EQ(list->Capacity(), 4);
    list->SetCapacity(10);
    EXPECT_EQ(list->Capacity(), 10);
    // One entry is stored, so a capacity of 0 is refused.
    EXPECT_THROW(list->SetCapacity(0), EListError);
    list->Insert(0, nullptr);
    EXPECT_THROW(list->Insert(3, nullptr), EListError);
}

TEST(InterfaceList, SingleOperationsFromSeveralThreads) {
    g_alive = 0;
    Intf<TInterfaceList> list(New<TInterfaceList>());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                Intf<IInterface> item(New<TItem>());
                list->Add(item.get());
                // Removal goes by pointer, since other threads may shift positions between the two
                // calls.
                list->Remove(item.get());
            }
        });
    // All threads must finish before the checks, and before the list they capture by reference
    // goes away.
    for (auto& t : threads) t.join();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(g_alive, 0);
}
