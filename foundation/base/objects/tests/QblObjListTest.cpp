/*
 * Exercises TBaseObjectList and TSortableList with small items that report their own destruction.
 * A TItem's destructor appends its value to the shared g_freed, so a test can tell which objects a
 * list freed and in what order. ListFixture creates the list, empties that record and frees the
 * list at the end, while TComparer supplies the callbacks for sorting and key search. The tests
 * fix who owns an object after an operation, what the index checks report, and how a sorted list
 * places and finds equal items.
 */
#include "foundation/base/objects/QblObjList.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace BaseRuntime;
using Rtl::TObject;

namespace {

std::vector<int> g_freed; // values of the items freed, in order

class TItem : public TObject {
    TN_CLASS(TItem, TObject)
public:
    explicit TItem(int value = 0) : Value(value) {}
    ~TItem() override { g_freed.push_back(Value); }
    int Value;
};

// Items live on the heap because an owning list frees them itself. Those that a list gives up or
// does not own must be freed by the test.
TItem* Item(int v) { return Rtl::New<TItem>(v); }
// A null entry shows up as -999, a value given to no item here, so holes in a list stay visible in
// Values.
int ValueOf(TObject* o) { return o ? static_cast<TItem*>(o)->Value : -999; }

template <class L>
std::vector<int> Values(L* list) {
    std::vector<int> v;
    for (int i = 0; i < list->Count(); ++i) v.push_back(ValueOf(list->Get(i)));
    return v;
}

class TComparer {
public:
    int Calls = 0;
    std::int32_t ByValue(TObject* a, TObject* b) {
        ++Calls;
        // The plain difference serves as the comparison's sign, which holds as long as the item
        // values are too small for the subtraction to overflow.
        return ValueOf(a) - ValueOf(b);
    }
    std::int32_t ToKey(TObject* a, const void* key) { return ValueOf(a) - *static_cast<const int*>(key); }
    // Claims every item is less than every other: an inconsistent order.
    std::int32_t AlwaysLess(TObject*, TObject*) { return -1; }
};

// List is created by its initializer before the constructor body empties the record, so items
// freed by an earlier test do not show up in the next. The destructor frees the list, so a test
// that frees it itself must set List to null.
template <class L>
struct ListFixture {
    L* List = Rtl::New<L>();
    ListFixture() { g_freed.clear(); }
    ~ListFixture() {
        if (List) List->Free();
    }
};

using TnTest::MessageOf;

} // namespace

TEST(BaseObjectList, GrowsBySteps) {
    ListFixture<TBaseObjectList> f;
    struct Case {
        int from, to;
    };
    // The step depends on the old capacity: 4 up to 8, then 16 up to 64, and a quarter of the
    // capacity above that. So 65 grows by 65 / 4 = 16 to 81, and 100 by 25 to 125.
    for (const Case& c : {Case{0, 4}, Case{8, 12}, Case{9, 25}, Case{64, 80}, Case{65, 81}, Case{100, 125}}) {
        f.List->SetCapacity(c.from);
        f.List->Grow();
        EXPECT_EQ(f.List->Capacity(), c.to) << c.from;
    }
    f.List->SetCapacity(0);
    // With count and capacity both 0 the list is full, so Expand takes the first growth step and
    // returns the list itself.
    EXPECT_EQ(f.List->Expand(), f.List);
    EXPECT_EQ(f.List->Capacity(), 4);
}

TEST(BaseObjectList, AddInsertPutAndTheIndexChecks) {
    ListFixture<TBaseObjectList> f;
    TBaseObjectList* l = f.List;
    EXPECT_TRUE(l->OwnsObjects);
    EXPECT_EQ(l->Add(Item(1)), 0);
    EXPECT_EQ(l->Add(Item(3)), 1);
    l->Insert(1, Item(2));
    // Index 3 equals the count at this point, so Insert appends. Once the count is 4, index 5 is
    // the first one Insert refuses.
    l->Insert(3, Item(4));
    EXPECT_EQ(Values(l), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(ValueOf(l->First()), 1);
    EXPECT_EQ(ValueOf(l->Last()), 4);

    EXPECT_EQ(MessageOf<BaseRuntime::EListError>([&] { l->Get(4); }), "List index out of bounds (4)");
    EXPECT_EQ(MessageOf<BaseRuntime::EListError>([&] { l->Get(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(MessageOf<BaseRuntime::EListError>([&] { l->Insert(5, nullptr); }), "List index out of bounds (5)");
    EXPECT_EQ(MessageOf<BaseRuntime::EListError>([&] { l->Put(4, nullptr); }), "List index out of bounds (4)");
    EXPECT_EQ(MessageOf<BaseRuntime::EListError>([&] { l->Exchange(0, 9); }), "List index out of bounds (9)");
    // Both indexes are bad and the first is reported, so the arguments are checked in order.
    EXPECT_EQ(MessageOf<BaseRuntime::EListError>([&] { l->Exchange(7, 9); }), "List index out of bounds (7)");
    // A capacity below the count of 4 would cut off stored items, so it is refused.
    EXPECT_EQ(MessageOf<BaseRuntime::EListError>([&] { l->SetCapacity(3); }), "List capacity out of bounds (3)");
    EXPECT_EQ(MessageOf<BaseRuntime::EListError>([&] { l->SetCapacity(MaxListSize + 1); }),
              "List capacity out of bounds (134217728)");
    EXPECT_EQ(Values(l), (std::vector<int>{1, 2, 3, 4}));

    // Put stores without freeing what was there.
    TObject* old = l->Get(0);
    l->Put(0, Item(10));
    EXPECT_TRUE(g_freed.empty());
    // The list no longer refers to the replaced object, so the test has to free it.
    old->Free();
    l->Exchange(0, 3);
    EXPECT_EQ(Values(l), (std::vector<int>{4, 2, 3, 10}));
}

TEST(BaseObjectList, EmptyListHasNoFirstOrLast) {
    ListFixture<TBaseObjectList> f;
    EXPECT_THROW(f.List->First(), BaseRuntime::EListError);
    EXPECT_THROW(f.List->Last(), BaseRuntime::EListError);
}

TEST(BaseObjectList, OwningListFreesWhatItDeletesDropsAndClears) {
    ListFixture<TBaseObjectList> f;
    TBaseObjectList* l = f.List;
    for (int i = 0; i < 6; ++i) l->Add(Item(i));
    l->Delete(1);
    EXPECT_EQ(g_freed, (std::vector<int>{1}));
    TObject* two = l->Get(1);
    // Unlink takes the object out without freeing it, which passes ownership to the caller; hence
    // the explicit Free below.
    l->Unlink(1);
    EXPECT_EQ(g_freed, (std::vector<int>{1}));
    EXPECT_EQ(l->UnlinkObject(two), -1);
    two->Free();
    g_freed.clear();
    EXPECT_EQ(Values(l), (std::vector<int>{0, 3, 4, 5}));
    l->SetCount(1); // frees 3, 4, 5 in ascending order
    EXPECT_EQ(g_freed, (std::vector<int>{3, 4, 5}));
    l->SetCount(3); // new entries are null
    EXPECT_EQ(Values(l), (std::vector<int>{0, -999, -999}));
    g_freed.clear();
    TItem* seven = Item(7);
    l->Add(seven);
    // Remove returns the index the object had: 3, behind item 0 and the two null entries.
    EXPECT_EQ(l->Remove(seven), 3);
    EXPECT_EQ(g_freed, (std::vector<int>{7}));
    EXPECT_EQ(l->Remove(seven), -1);
    l->Add(Item(8));
    l->Clear();
    EXPECT_EQ(l->Count(), 0);
    EXPECT_EQ(l->Capacity(), 0);
    // The 7 is left over from Remove. Clear then frees 0 and 8 in ascending order, and the two
    // null entries between them leave no trace.
    EXPECT_EQ(g_freed, (std::vector<int>{7, 0, 8}));
    l->Add(Item(9));
    g_freed.clear();
    l->Free();
    // Without this the fixture would free the list a second time.
    f.List = nullptr;
    EXPECT_EQ(g_freed, (std::vector<int>{9}));
}

TEST(BaseObjectList, ListThatDoesNotOwnLeavesObjectsAlone) {
    ListFixture<TBaseObjectList> f;
    TBaseObjectList* l = f.List;
    l->OwnsObjects = false;
    TItem* a = Item(1);
    TItem* b = Item(2);
    l->Add(a);
    l->Add(b);
    l->Delete(0);
    l->SetCount(0);
    // The object can go back in because shrinking a list that does not own its objects left it
    // alive.
    l->Add(a);
    l->Clear();
    EXPECT_TRUE(g_freed.empty());
    a->Free();
    b->Free();
}

TEST(BaseObjectList, NegativeCountFailsInTheFreeingStepOfAnOwningList) {
    ListFixture<TBaseObjectList> f;
    f.List->Add(Item(1));
    // An owning list frees the entries from the new count upwards first, so -1 is met as a bad
    // index before the count itself is checked. Without ownership that step is skipped and the
    // count check answers.
    EXPECT_EQ(MessageOf<BaseRuntime::EListError>([&] { f.List->SetCount(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(f.List->Count(), 1);
    f.List->OwnsObjects = false;
    EXPECT_EQ(MessageOf<BaseRuntime::EListError>([&] { f.List->SetCount(-1); }), "List count out of bounds (-1)");
    // Ownership is switched back on so that the fixture's teardown also frees the remaining item.
    f.List->OwnsObjects = true;
    EXPECT_EQ(f.List->Count(), 1);
}

TEST(BaseObjectList, MoveKeepsTheObjectAlive) {
    ListFixture<TBaseObjectList> f;
    TBaseObjectList* l = f.List;
    for (int i = 0; i < 4; ++i) l->Add(Item(i));
    // The second argument is the item's final index, counted after it has been taken out: the
    // front item ends up last, at 3.
    l->Move(0, 3);
    EXPECT_EQ(Values(l), (std::vector<int>{1, 2, 3, 0}));
    l->Move(3, 1);
    EXPECT_EQ(Values(l), (std::vector<int>{1, 0, 2, 3}));
    l->Move(2, 2);
    EXPECT_THROW(l->Move(0, 4), BaseRuntime::EListError);
    EXPECT_THROW(l->Move(5, 0), BaseRuntime::EListError);
    // A bad target must be refused before the item is taken out of its old place, or the item
    // would be lost.
    EXPECT_EQ(Values(l), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_TRUE(g_freed.empty());
}

TEST(BaseObjectList, PackAndIterate) {
    ListFixture<TBaseObjectList> f;
    TBaseObjectList* l = f.List;
    l->Add(nullptr);
    l->Add(Item(5));
    l->Add(nullptr);
    l->Pack();
    EXPECT_EQ(Values(l), (std::vector<int>{5}));
    l->Add(Item(6));
    l->Add(Item(7));
    int seen = 0;
    // A callback that returns true keeps the iteration going, and null means it ran to the end.
    // When the callback returns false, as for item 6 below, Iterate stops and returns that object.
    EXPECT_EQ(l->Iterate([](TBaseObjectList*, TObject*, void* d) { return ++*static_cast<int*>(d) > 0; }, &seen), nullptr);
    EXPECT_EQ(seen, 3);
    int stopAt = 6;
    TObject* found = l->Iterate([](TBaseObjectList*, TObject* o, void* d) { return ValueOf(o) != *static_cast<int*>(d); },
                                &stopAt);
    EXPECT_EQ(ValueOf(found), 6);
}

TEST(SortableList, FindReportsTheFirstOfEqualItems) {
    ListFixture<TSortableList> f;
    TSortableList* l = f.List;
    TComparer cmp;
    l->CompareFunc = TCompareObject::Bind<&TComparer::ByValue>(&cmp);
    for (int v : {5, 1, 4, 2, 3}) l->Add(Item(v));
    EXPECT_FALSE(l->Sorted());
    // Switching the flag on sorts the items already present, which requires CompareFunc to be
    // assigned first.
    l->SetSorted(true);
    EXPECT_EQ(Values(l), (std::vector<int>{1, 2, 3, 4, 5}));

    TItem* firstTwo = Item(2);
    // A sorted list inserts at the index Find reports, which is that of the first equal item, so
    // the new object lands ahead of the 2 already there.
    EXPECT_EQ(l->Add(firstTwo), 1);
    TItem* probe = Item(2);
    std::int32_t index = -1;
    EXPECT_TRUE(l->Find(probe, index));
    EXPECT_EQ(index, 1);
    // A third equal item goes in at the index of the first.
    TItem* third = Item(2);
    EXPECT_EQ(l->Add(third), 1);
    EXPECT_EQ(l->Get(1), third);
    // IndexOf when sorted gives the first equal item, which may be another object.
    EXPECT_EQ(l->IndexOf(firstTwo), 1);
    // Not found: the insertion point.
    TItem* big = Item(9);
    EXPECT_FALSE(l->Find(big, index));
    // Seven items are stored and 9 is greater than them all, so the insertion point is the end.
    EXPECT_EQ(index, 7);
    // An object that is not in the list and compares unequal is searched linearly: not found.
    EXPECT_EQ(l->IndexOf(big), -1);
    probe->Free();
    big->Free();

    int key = 4;
    EXPECT_THROW(l->FindKey(&key, index), Rtl::EAssertionFailed);
    l->CompareToKey = TCompareKey::Bind<&TComparer::ToKey>(&cmp);
    EXPECT_TRUE(l->FindKey(&key, index));
    // The list now holds 1, 2, 2, 2, 3, 4, 5.
    EXPECT_EQ(index, 5);
    EXPECT_EQ(ValueOf(l->FindKeyObject(&key)), 4);
    key = 42;
    EXPECT_FALSE(l->FindKey(&key, index));
    // Unlike Find, a failed FindKey gives -1 and no insertion point.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(l->FindKeyObject(&key), nullptr);
}

TEST(SortableList, SortedWithoutComparisonFailsOnAdd) {
    ListFixture<TSortableList> f;
    TSortableList* l = f.List;
    l->Add(Item(2));
    l->Add(Item(1));
    l->SetSorted(true); // nothing to sort with: only the flag is set
    EXPECT_TRUE(l->Sorted());
    EXPECT_EQ(Values(l), (std::vector<int>{2, 1}));
    TItem* x = Item(3);
    try {
        l->Add(x);
        FAIL();
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_NE(e.Message().find("Before you use find you must assign the CompareFunc!"), std::string::npos);
    }
    EXPECT_EQ(l->Count(), 2);
    // The failed Add did not take the object in, so it still belongs to the test.
    x->Free();
    // The flag is taken off and set again once a comparison exists; this time setting it does
    // sort, turning 2, 1 into 1, 2.
    l->SetSorted(false);
    TComparer cmp;
    l->CompareFunc = TCompareObject::Bind<&TComparer::ByValue>(&cmp);
    l->SetSorted(true);
    EXPECT_EQ(Values(l), (std::vector<int>{1, 2}));
}

TEST(SortableList, SortsLargeListsAndSurvivesAnInconsistentOrder) {
    ListFixture<TSortableList> f;
    TSortableList* l = f.List;
    TComparer cmp;
    std::vector<int> expected;
    for (int i = 0; i < 500; ++i) {
        // 7919 and 101 have no common factor, so the values run through 0 to 100 in scattered
        // order and occur four or five times each, which gives the sort many duplicates.
        int v = (i * 7919) % 101;
        l->Add(Item(v));
        expected.push_back(v);
    }
    std::sort(expected.begin(), expected.end());
    l->CompareFunc = TCompareObject::Bind<&TComparer::ByValue>(&cmp);
    l->Sort();
    EXPECT_EQ(Values(l), expected);

    l->CompareFunc = TCompareObject::Bind<&TComparer::AlwaysLess>(&cmp);
    l->Sort();
    EXPECT_EQ(l->Count(), 500);
    // No particular order can be expected from such a comparison. Sorting a copy of the values
    // shows that no item was lost or doubled.
    std::vector<int> after = Values(l);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, expected);
}
