/*
 * Exercises the object, interface and interfaced-object containers through their factories, and
 * the wrapper classes that pass calls on to such a container. The tests share one counter of live
 * objects, which the fixture sets to zero before a test and expects back at zero after it, so an
 * object freed too rarely or too often fails the test that caused it. Refused calls are checked by
 * the full text of the range error. The last test lets several threads work on one container.
 */
#include "foundation/util/containers/tcContainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// Counts the objects alive, so that tests see what was freed.
std::atomic<int> gAlive{0};

class TTracked : public Rtl::TObject {
    TN_CLASS(TTracked, Rtl::TObject)
public:
    TTracked() { ++gAlive; }
    ~TTracked() override { --gAlive; }
};

// Starts with a reference count of 0, so the first holder to take a reference also destroys the
// object when it drops the last one. Tests never call Free on it.
class TCounted : public Rtl::TInterfacedObject {
    TN_CLASS(TCounted, Rtl::TInterfacedObject)
public:
    TCounted() { ++gAlive; }
    ~TCounted() override { --gAlive; }
};

// Runs f and gives back the text of the ERangeError it throws. When nothing is thrown the result
// is a marker that equals no expected text, so the comparison fails. Exceptions of other types
// pass through to the test framework.
template <class F>
std::string RangeMessage(F&& f) {
    try {
        f();
    } catch (const Rtl::ERangeError& e) {
        return e.Message();
    }
    return "<no ERangeError>";
}

// TearDown runs after the locals of the test body are destroyed, so a container still alive at the
// end of a test has already freed or released its entries when the count is checked. A positive
// count means a leak, a negative one a double free.
class Containers : public ::testing::Test {
protected:
    void SetUp() override { gAlive = 0; }
    void TearDown() override { EXPECT_EQ(gAlive.load(), 0) << "objects leaked or freed twice"; }
};

} // namespace

TEST_F(Containers, IndexErrorsNameClassOperationAndRange) {
    auto objects = CotcObjectContainer::CreateInstance(true);
    EXPECT_EQ(RangeMessage([&] { objects->GetItems(0); }),
              "TtcObjectContainer.GetItems: Index \"0\" out of range. Container is empty.");
    objects->Append(Rtl::New<TTracked>(), false);
    objects->Append(Rtl::New<TTracked>(), false);
    EXPECT_EQ(RangeMessage([&] { objects->SetItems(2, nullptr); }),
              "TtcObjectContainer.SetItems: Index \"2\" out of range. Valid range is [0..1].");
    EXPECT_EQ(RangeMessage([&] { objects->ExtractItem(-1); }),
              "TtcObjectContainer.ExtractItem: Index \"-1\" out of range. Valid range is [0..1].");
    // Insert accepts an index equal to the count, so with two entries 3 is the first index
    // refused, although the text gives the range of existing entries.
    EXPECT_EQ(RangeMessage([&] { objects->Insert(3, nullptr, true); }),
              "TtcObjectContainer.Insert: Index \"3\" out of range. Valid range is [0..1].");
    EXPECT_EQ(RangeMessage([&] { objects->DeleteItem(5); }),
              "TtcObjectContainer.DeleteItem: Index \"5\" out of range. Valid range is [0..1].");

    auto intfs = CotcInterfaceContainer::CreateInstance();
    EXPECT_EQ(RangeMessage([&] { intfs->SetItems(0, nullptr); }),
              "TtcInterfaceContainer.SetItemss: Index \"0\" out of range. Container is empty.");
    auto counted = CotcInterfacedObjectContainer::CreateInstance();
    EXPECT_EQ(RangeMessage([&] { counted->SetItems(0, nullptr); }),
              "TtcInterfacedObjectContainer.SetItemss: Index \"0\" out of range. Container is empty.");
    EXPECT_EQ(RangeMessage([&] { counted->SetSize(-1); }), "TtcInterfacedObjectContainer.SetSize: Size must be non-negative.");
}

TEST_F(Containers, DeleteRangeBoundsAndResults) {
    auto c = CotcObjectContainer::CreateInstance(true);
    // Refills the container with six fresh objects. ClearAll frees what the previous step left,
    // since the container owns its entries, so the live count starts from six each time.
    auto fill = [&] {
        c->ClearAll();
        for (int i = 0; i < 6; ++i) c->Append(Rtl::New<TTracked>(), false);
    };
    fill();
    c->DeleteRange(0, c->GetSize() - 1);
    EXPECT_EQ(c->GetSize(), 0);
    EXPECT_TRUE(c->GetIsEmpty());
    EXPECT_EQ(gAlive.load(), 0);

    fill();
    // Both bounds are inclusive: 2 to 5 takes out four of the six entries and leaves two.
    c->DeleteRange(2, c->GetSize() - 1);
    EXPECT_EQ(c->GetSize(), 2);
    EXPECT_EQ(gAlive.load(), 2);

    fill();
    // Both indexes are valid for six entries; their order alone is refused, with a text of its
    // own.
    EXPECT_EQ(RangeMessage([&] { c->DeleteRange(3, 2); }),
              "TtcObjectContainer.DeleteRange: Start index \"3\" is greater than stop index \"2\".");
    EXPECT_EQ(RangeMessage([&] { c->DeleteRange(0, 6); }),
              "TtcObjectContainer.DeleteRange: Index \"6\" out of range. Valid range is [0..5].");
    // Neither refused call removed anything.
    EXPECT_EQ(c->GetSize(), 6);

    // The entries after the range move down in order.
    Rtl::TObject* last = c->GetItems(5);
    Rtl::TObject* first = c->GetItems(0);
    // Takes out entries 1 to 4, so the object from index 5 ends up at index 1.
    c->DeleteRange(1, 4);
    ASSERT_EQ(c->GetSize(), 2);
    EXPECT_EQ(c->GetItems(0), first);
    EXPECT_EQ(c->GetItems(1), last);
}

// The second argument of Append decides about an entry already present: false leaves the container
// as it is, true stores it once more. The object container does not own its entries here, so the
// object stored twice remains the test's to free.
TEST_F(Containers, AppendHonoursDuplicatesRule) {
    auto c = CotcObjectContainer::CreateInstance(false);
    TTracked* o = Rtl::New<TTracked>();
    c->Append(o, false);
    c->Append(o, false);
    EXPECT_EQ(c->GetSize(), 1);
    c->Append(o, true);
    EXPECT_EQ(c->GetSize(), 2);
    // With the object at 0 and 1, the lowest index is returned.
    EXPECT_EQ(c->IndexOf(o), 0);
    EXPECT_EQ(c->IndexOf(nullptr), -1);
    c->ClearAll();
    EXPECT_EQ(gAlive.load(), 1); // not owned
    o->Free();

    auto i = CotcInterfaceContainer::CreateInstance();
    Intf<Rtl::IInterface> item(Rtl::New<TCounted>());
    i->Append(item.get(), false);
    i->Append(item.get(), false);
    EXPECT_EQ(i->GetSize(), 1);
    i->Append(item.get(), true);
    EXPECT_EQ(i->GetSize(), 2);
    EXPECT_EQ(i->IndexOf(item.get()), 0);
    EXPECT_EQ(i->GetItems(1), item);
}

TEST_F(Containers, OwningObjectContainerExtractsAndFrees) {
    auto c = CotcObjectContainer::CreateInstance(true);
    EXPECT_TRUE(c->GetOwnsObjects());
    TTracked* a = Rtl::New<TTracked>();
    TTracked* b = Rtl::New<TTracked>();
    c->Append(a, false);
    c->Append(b, false);
    // Extracting hands the object over without freeing it, even though the container owns its
    // entries, and b moves from index 1 to 0.
    Rtl::TObject* extracted = c->ExtractItem(0);
    EXPECT_EQ(extracted, a);
    EXPECT_EQ(gAlive.load(), 2); // returned alive
    EXPECT_EQ(c->GetSize(), 1);
    EXPECT_EQ(c->GetItems(0), b);
    c->DeleteItem(0);
    EXPECT_EQ(gAlive.load(), 1); // b freed
    extracted->Free();

    // SetItems frees the owned object it replaces; setting the same object again keeps it.
    TTracked* d = Rtl::New<TTracked>();
    c->Append(d, false);
    c->SetItems(0, d);
    EXPECT_EQ(gAlive.load(), 1);
    // The new object raises the count to 2 and the freeing of d brings it back to 1. The pointer d
    // must not be used after this.
    c->SetItems(0, Rtl::New<TTracked>());
    EXPECT_EQ(gAlive.load(), 1);
}

// Ownership can be switched at any time and covers entries stored earlier: the first object goes
// in unowned, yet ClearAll frees both. Switched off again, DeleteItem drops the entry and leaves
// the object to the test.
TEST_F(Containers, SetOwnsObjectsReachesPresentAndLaterEntries) {
    auto c = CotcObjectContainer::CreateInstance(false);
    c->Append(Rtl::New<TTracked>(), false);
    c->SetOwnsObjects(true);
    c->Append(Rtl::New<TTracked>(), false);
    EXPECT_EQ(gAlive.load(), 2);
    c->ClearAll();
    EXPECT_EQ(gAlive.load(), 0);

    TTracked* kept = Rtl::New<TTracked>();
    c->Append(kept, false);
    c->SetOwnsObjects(false);
    c->DeleteItem(0);
    EXPECT_EQ(gAlive.load(), 1);
    kept->Free();
}

TEST_F(Containers, InsertPlacesAndShifts) {
    auto c = CotcObjectContainer::CreateInstance(true);
    TTracked* a = Rtl::New<TTracked>();
    TTracked* b = Rtl::New<TTracked>();
    TTracked* m = Rtl::New<TTracked>();
    c->Insert(0, a, false); // at the count: appended
    c->Insert(1, b, false);
    // Goes in before b, which moves from index 1 to 2.
    c->Insert(1, m, false);
    c->Insert(0, a, false); // already present: nothing
    ASSERT_EQ(c->GetSize(), 3);
    EXPECT_EQ(c->GetItems(0), a);
    EXPECT_EQ(c->GetItems(1), m);
    EXPECT_EQ(c->GetItems(2), b);
}

TEST_F(Containers, SetSizeFillsWithNilsAndShrinksCapacity) {
    auto i = CotcInterfaceContainer::CreateInstance();
    i->SetSize(5);
    ASSERT_EQ(i->GetSize(), 5);
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(i->GetItems(k));

    auto c = CotcInterfacedObjectContainer::CreateInstance();
    EXPECT_EQ(tcContainer::Capacity(c.get()), 64);
    // The 65th entry no longer fits the capacity of 64, which makes the container grow.
    for (int k = 0; k < 65; ++k) c->Append(Rtl::New<TCounted>(), false);
    EXPECT_EQ(tcContainer::Capacity(c.get()), 512);
    EXPECT_EQ(gAlive.load(), 65);
    // Drops 58 of the 65 entries. The container held the only reference to each, so those objects
    // are destroyed at once.
    c->SetSize(7);
    EXPECT_EQ(tcContainer::Capacity(c.get()), 64);
    EXPECT_EQ(gAlive.load(), 7);
    for (int k = 0; k < 7; ++k) EXPECT_NE(c->GetItems(k), nullptr);
    // Growing from 7 to 9 gives null entries at 7 and 8; the objects dropped before do not
    // reappear.
    c->SetSize(9);
    EXPECT_EQ(c->GetItems(8), nullptr);
}

TEST_F(Containers, InterfacedObjectsLiveWhileContained) {
    auto c = CotcInterfacedObjectContainer::CreateInstance();
    TCounted* o = Rtl::New<TCounted>(); // count 0: the container's reference is the only one
    c->Append(o, false);
    EXPECT_EQ(o->RefCount(), 1);
    EXPECT_EQ(c->IndexOf(o), 0);
    // The container's reference is the only one, so o would be destroyed here if its count were
    // allowed to reach 0 during the replacement.
    c->SetItems(0, o); // replacing by itself keeps it alive
    EXPECT_EQ(gAlive.load(), 1);
    c->DeleteItem(0);
    EXPECT_EQ(gAlive.load(), 0);

    c->Append(Rtl::New<TCounted>(), false);
    c = nullptr; // the container goes and releases what it holds
    EXPECT_EQ(gAlive.load(), 0);
}

TEST_F(Containers, ContainerAnswersItsInterfacesOnly) {
    auto c = CotcInterfaceContainer::CreateInstance();
    EXPECT_TRUE(Rtl::Supports<ItcContainer>(c));
    EXPECT_FALSE(Rtl::Supports<ItcObjectContainer>(c));
}

namespace {
// A class that takes the wrapper's operations and answers the container interface with them.
class TMyList : public TtcCustomInterfaceContainer, public ItcInterfaceContainer {
    TN_CLASS(TMyList, TtcCustomInterfaceContainer, ItcInterfaceContainer, ItcContainer)
    TN_FORWARD_IINTERFACE(TtcCustomInterfaceContainer)
    TC_INTERFACE_CONTAINER_FORWARD(TtcCustomInterfaceContainer)
};
} // namespace

TEST_F(Containers, WrappersForwardToTheirContainer) {
    Intf<ItcInterfaceContainer> list(Rtl::New<TMyList>());
    Intf<Rtl::IInterface> item(Rtl::New<TCounted>());
    list->Append(item.get(), false);
    list->Append(item.get(), false);
    EXPECT_EQ(list->GetSize(), 1);
    EXPECT_EQ(list->GetItems(0), item);
    // The text names the inner container's class and not TMyList, because the index is checked
    // there. One entry gives the range [0..0].
    EXPECT_EQ(RangeMessage([&] { list->GetItems(1); }),
              "TtcInterfaceContainer.GetItems: Index \"1\" out of range. Valid range is [0..0].");
    list->ClearAll();
    EXPECT_TRUE(list->GetIsEmpty());

    Intf<Rtl::IInterface> holder;
    auto* objects = Rtl::New<TtcCustomObjectContainer>();
    // This reference keeps the wrapper alive; the plain pointer objects is valid only until holder
    // is cleared.
    holder = static_cast<Rtl::TInterfacedObject*>(objects);
    EXPECT_TRUE(objects->GetOwnsObjects());
    objects->Append(Rtl::New<TTracked>(), false);
    Rtl::TObject* taken = objects->ExtractItem(0);
    // Counts item and the extracted object, which now belongs to the test.
    EXPECT_EQ(gAlive.load(), 2);
    taken->Free();
    objects->Append(Rtl::New<TTracked>(), false);
    // Destroys the wrapper and its container, which frees the object appended just before.
    holder = nullptr;
    EXPECT_EQ(gAlive.load(), 1); // only `item`
}

TEST_F(Containers, SeveralThreadsAppendAndReadSafely) {
    auto c = CotcInterfaceContainer::CreateInstance();
    std::vector<Intf<Rtl::IInterface>> items;
    for (int k = 0; k < 4; ++k) items.emplace_back(Rtl::New<TCounted>());
    std::vector<std::thread> threads;
    // Each thread needs its own copy of t to pick its item, as the loop goes on changing the
    // variable while threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 500; ++k) {
                c->Append(items[t].get(), true);
                // Looks for the neighbour thread's item, which may not be stored yet. The result
                // is ignored; the call is there to read while others append.
                c->IndexOf(items[(t + 1) % 4].get());
                c->GetSize();
            }
        });
    for (auto& t : threads) t.join();
    // Four threads append 500 times each with duplicates allowed, so a lost append would show as a
    // smaller size.
    EXPECT_EQ(c->GetSize(), 2000);
    c->ClearAll();
    items.clear();
}
