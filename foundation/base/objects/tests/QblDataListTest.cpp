/*
 * Checks the lists that store items of one fixed size by value in a single block: growth, bounds,
 * duplicates, announcements, copying and streaming, and for the sortable kind also order and
 * search. Most tests use 32-bit integers through IntList, which sets the item size before the
 * first item goes in and hides the passing by address. TObserver records what a list announces and
 * supplies the comparisons. Where a test watches a list, the observer is declared first, because
 * the list still announces its items while it is being destroyed. Refused operations are checked
 * by message and by unchanged contents.
 */
#include "foundation/base/objects/QblDataList.h"

#include "foundation/testsupport/StreamFakes.h"
#include "foundation/base/objects/VodRoot30.h"
#include "platform/rtl/TypInfo.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;
using StreamFakes::Entry;
using StreamFakes::Recording;
using StreamFakes::TPlaybackReader;
using StreamFakes::TRecordingWriter;

namespace {

// Records what the lists announce and orders 32-bit items.
class TObserver {
public:
    // Values are copied at the moment of the announcement, because the pointer passed in leads
    // into the list and the item may be gone afterwards.
    std::vector<std::int32_t> Created, Destroyed;
    int Compares = 0;
    void OnCreate(TCustomBaseDataList*, void* data) { Created.push_back(*static_cast<std::int32_t*>(data)); }
    void OnDestroy(TCustomBaseDataList*, void* data) { Destroyed.push_back(*static_cast<std::int32_t*>(data)); }
    // Compares instead of subtracting, since a difference overflows for pairs such as -2147483648
    // and 1. The counter lets a test see whether a sort took place at all.
    std::int32_t CompareInts(const void* a, const void* b) {
        ++Compares;
        std::int32_t x = *static_cast<const std::int32_t*>(a), y = *static_cast<const std::int32_t*>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Keys here are plain integers laid out like the items, so the item comparison can serve for
    // both.
    std::int32_t CompareToKey(const void* item, const void* key) {
        return CompareInts(item, key);
    }
    // Binds the observer's address into the list, so the observer has to outlive it. Handlers set
    // earlier are replaced.
    void Watch(TCustomBaseDataList* l) {
        l->OnCreateItem = TOnDataEvent::Bind<&TObserver::OnCreate>(this);
        l->OnDestroyItem = TOnDataEvent::Bind<&TObserver::OnDestroy>(this);
    }
};

// A list of 32-bit integers held by a counted reference for the test.
template <class L>
struct IntList {
    L* List;
    Intf<IQblDataList> Ref; // keeps it alive; dropping it frees the list
    // List is declared before Ref and so is initialised first; Ref then takes the new object from
    // count 0 to 1. The item size must be in place before the first Add, as it decides how many
    // bytes are copied.
    IntList() : List(Rtl::New<L>()), Ref(List) { List->SetDataSize(sizeof(std::int32_t)); }
    L* operator->() const { return List; }
    // The list copies the bytes, so passing the address of a parameter that dies on return is
    // enough.
    std::int32_t Add(std::int32_t v) { return List->Add(&v); }
    void Insert(std::int32_t i, std::int32_t v) { List->Insert(i, &v); }
    std::int32_t IndexOf(std::int32_t v) { return List->IndexOf(&v); }
    std::vector<std::int32_t> Values() const {
        std::vector<std::int32_t> r;
        for (int i = 0; i < List->Count(); ++i) r.push_back(*static_cast<std::int32_t*>(List->GetData(i)));
        return r;
    }
};

using TnTest::MessageOf;

int g_clears = 0;
// Shows whether a call made through the interface arrives at an override in a derived class.
class TClearCounting : public TBaseDataList {
    TN_CLASS(TClearCounting, TBaseDataList)
public:
    void Clear() override {
        ++g_clears;
        TBaseDataList::Clear();
    }
};

} // namespace

TEST(DataList, GrowsBySteps) {
    IntList<TBaseDataList> l;
    struct Case {
        int from, to;
    };
    // The pairs 8 and 9, and 64 and 65, lie on either side of a possible change of step.
    // Capacities 0 and 8 grow by 4; 9, 64 and 65 grow by 16.
    for (const Case& c : {Case{0, 4}, Case{8, 12}, Case{9, 25}, Case{64, 80}, Case{65, 81}}) {
        l->SetCapacity(c.from);
        l->Grow();
        EXPECT_EQ(l->Capacity(), c.to) << c.from;
    }
}

TEST(DataList, DuplicatesRuleOfAnUnsortedList) {
    IntList<TBaseDataList> l;
    EXPECT_EQ(l->GetDuplicates(), Rtl::dupIgnore);
    EXPECT_EQ(l.Add(7), 0);
    // Under the default rule the second 7 is dropped, and Add returns the index of the one already
    // there.
    EXPECT_EQ(l.Add(7), 0);
    EXPECT_EQ(l->Count(), 1);
    l->SetDuplicates(Rtl::dupAccept);
    EXPECT_EQ(l.Add(7), 1);
    EXPECT_EQ(l->Count(), 2);
    l->SetDuplicates(Rtl::dupError);
    try {
        l.Add(7);
        FAIL();
    } catch (const EDuplicateKey& e) {
        EXPECT_EQ(e.Message(), "List does not allow duplicates!");
    }
    EXPECT_EQ(l->Count(), 2);
    // Insert never looks at the rule.
    l.Insert(0, 7);
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{7, 7, 7}));
}

TEST(DataList, ItemsInAndOut) {
    TObserver o;
    IntList<TBaseDataList> l;
    o.Watch(l.List);
    for (int v : {10, 20, 30}) l.Add(v);
    l.Insert(1, 15);
    // Announced in the order of insertion, not of position: 15 comes last although it sits at
    // index 1.
    EXPECT_EQ(o.Created, (std::vector<std::int32_t>{10, 20, 30, 15}));
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{10, 15, 20, 30}));
    std::int32_t out = 0;
    l->Get(2, &out);
    EXPECT_EQ(out, 20);
    std::int32_t v = 99;
    // Put and PutData overwrite 20 and 30 without announcing a destruction; the check after Remove
    // finds 99 alone.
    l->Put(2, &v);
    l->PutData(3, &v);
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{10, 15, 99, 99}));
    EXPECT_EQ(*static_cast<std::int32_t*>(l->First()), 10);
    EXPECT_EQ(*static_cast<std::int32_t*>(l->Last()), 99);
    l->Exchange(0, 3);
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{99, 15, 99, 10}));
    // Two items equal 99, at indexes 0 and 2. The first is removed, leaving 15, 99, 10.
    EXPECT_EQ(l->Remove(&v), 0);
    EXPECT_EQ(o.Destroyed, (std::vector<std::int32_t>{99}));
    std::int32_t missing = 5;
    EXPECT_EQ(l->Remove(&missing), -1);
    l->Unlink(0); // not announced
    EXPECT_EQ(o.Destroyed.size(), 1u);
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{99, 10}));
    EXPECT_EQ(l->Expand(), l.List);

    std::int32_t stopAt = 10;
    // The walk goes on while the callback returns true. It stops at 10, at index 1, and yields a
    // pointer to that item; a walk that reaches the end yields nullptr.
    void* found = l->Iterate(
        [](TCustomBaseDataList*, void* item, void* d) { return *static_cast<std::int32_t*>(item) != *static_cast<std::int32_t*>(d); },
        &stopAt);
    EXPECT_EQ(found, l->GetData(1));
    EXPECT_EQ(l->Iterate([](TCustomBaseDataList*, void*, void*) { return true; }, nullptr), nullptr);

    // An item taken from the list itself survives the block moving while it is added.
    l->SetDuplicates(Rtl::dupAccept);
    // Leaves no spare room, so the next Add has to enlarge the block while its source lies inside
    // it. The Insert after that shifts its own source as it makes room at the front. From 99, 10
    // the steps give 99, 10, 99 and then 99, 99, 10, 99.
    l->SetCapacity(l->Count());
    l->Add(l->GetData(0));
    l->Insert(0, l->GetData(2));
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{99, 99, 10, 99}));
}

TEST(DataList, ChecksLeaveTheListUnchanged) {
    TObserver o;
    IntList<TBaseDataList> l;
    o.Watch(l.List);
    for (int v : {1, 2, 3}) l.Add(v);
    std::int32_t v = 0;
    struct Case {
        // Each operation is wrapped so that it runs inside MessageOf, which hands back the text of
        // the error raised.
        std::function<void()> op;
        const char* message;
    };
    const Case cases[] = {
        {[&] { l->GetData(3); }, "List index out of bounds (3)"},
        {[&] { l->Get(-1, &v); }, "List index out of bounds (-1)"},
        {[&] { l->Put(3, &v); }, "List index out of bounds (3)"},
        {[&] { l->Insert(4, &v); }, "List index out of bounds (4)"},
        {[&] { l->Delete(3); }, "List index out of bounds (3)"},
        {[&] { l->Unlink(-2); }, "List index out of bounds (-2)"},
        {[&] { l->Exchange(0, 5); }, "List index out of bounds (5)"},
        {[&] { l->Move(0, 3); }, "List index out of bounds (3)"},
        {[&] { l->Move(4, 1); }, "List index out of bounds (4)"},
        {[&] { l->SetCapacity(2); }, "List capacity out of bounds (2)"},
        {[&] { l->SetCapacity(134217728); }, "List capacity out of bounds (134217728)"},
        {[&] { l->SetCount(134217728); }, "List count out of bounds (134217728)"},
        {[&] { l->SetCount(-1); }, "List index out of bounds (-1)"},
    };
    // One list serves all cases, which works only because every refused call leaves it as it was.
    // With Exchange and Move the message names whichever index is out of range.
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf<EDataListError>(c.op), c.message);
        EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{1, 2, 3}));
    }
    // Not even SetCount(-1) may announce a destruction before it is refused.
    EXPECT_TRUE(o.Destroyed.empty());
    IntList<TBaseDataList> empty;
    // The destroying step comes first, also on an empty list.
    EXPECT_EQ(MessageOf<EDataListError>([&] { empty->SetCount(-1); }), "List index out of bounds (-1)");
    // An empty list has no first or last item to point at, so both raise instead of returning
    // null.
    EXPECT_THROW(empty->First(), EDataListError);
    EXPECT_THROW(empty->Last(), EDataListError);
    EXPECT_EQ(MessageOf<EDataListError>([&] { empty->SetDataSize(-4); }), "Data size out of bounds (-4)");
}

TEST(DataList, SetCountAnnouncesOnlyDestruction) {
    TObserver o;
    IntList<TBaseDataList> l;
    o.Watch(l.List);
    // The five new items are zero-filled and appear without any creation being announced.
    l->SetCount(5);
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>(5, 0)));
    EXPECT_TRUE(o.Created.empty());
    for (int i = 0; i < 5; ++i) {
        std::int32_t v = 10 + i;
        l->Put(i, &v);
    }
    l->SetCount(2);
    // Cutting from 5 to 2 destroys indexes 2 to 4 in ascending order.
    EXPECT_EQ(o.Destroyed, (std::vector<std::int32_t>{12, 13, 14}));
    // Growing again gives zero items, not what was there before.
    l->SetCount(4);
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{10, 11, 0, 0}));
    // Forgets 12, 13 and 14, so the next check sees what Clear announces and nothing else.
    o.Destroyed.clear();
    l->Clear();
    EXPECT_EQ(o.Destroyed, (std::vector<std::int32_t>{10, 11, 0, 0}));
    // Clear gives back the block as well as the items.
    EXPECT_EQ(l->Capacity(), 0);
}

TEST(DataList, MoveDeletesAndInserts) {
    TObserver o;
    IntList<TBaseDataList> l;
    for (int v : {1, 2, 3, 4}) l.Add(v);
    // Attached after the items are in, so Created starts out empty and records the move alone.
    o.Watch(l.List);
    EXPECT_THROW(l->Move(0, l->Count()), EDataListError);
    // The target is checked before the item is taken out. In the opposite order a bad target would
    // already have cost an item.
    EXPECT_TRUE(o.Destroyed.empty());
    // The target is the final position: 1 goes from index 0 to index 3, and the others move up by
    // one. The item is announced once as destroyed and once as created.
    l->Move(0, l->Count() - 1);
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{2, 3, 4, 1}));
    EXPECT_EQ(o.Destroyed, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(o.Created, (std::vector<std::int32_t>{1}));
    // Moving an item onto its own place does nothing, so no further creation is recorded.
    l->Move(2, 2);
    EXPECT_EQ(o.Created.size(), 1u);
}

TEST(DataList, EquivalenceLooksAtTheCountOnly) {
    IntList<TBaseDataList> a, b, c;
    a.Add(1);
    a.Add(2);
    b.Add(3);
    b.Add(4);
    c.Add(1);
    // Both lists hold two items, and their differing values play no part.
    EXPECT_TRUE(a->EquivalentTo(b.Ref.get()));
    EXPECT_FALSE(a->EquivalentTo(c.Ref.get()));
    EXPECT_FALSE(a->EquivalentTo(nullptr));
    // An object that is not a list is never equivalent, whatever it holds.
    Intf<IVodRoot> root(Rtl::New<TVodRoot>());
    EXPECT_FALSE(a->EquivalentTo(root.get()));
    // Equals asks for the same object, so two equivalent lists still differ.
    EXPECT_FALSE(a->Equals(b.Ref.get()));
    EXPECT_TRUE(a->Equals(a.Ref.get()));
}

TEST(DataList, AssignCopiesItemsAndSettings) {
    TObserver o;
    IntList<TBaseDataList> a;
    o.Watch(a.List);
    a->SetDuplicates(Rtl::dupAccept);
    for (int v : {5, 6, 6}) a.Add(v);
    // The target starts without an item size; Assign has to bring it along for the copied items to
    // be readable.
    Intf<IQblDataList> target(Rtl::New<TBaseDataList>());
    auto* b = static_cast<TBaseDataList*>(target->GetAsObject());
    b->Assign(a.List);
    EXPECT_EQ(b->DataSize(), 4);
    EXPECT_EQ(b->GetDuplicates(), Rtl::dupAccept);
    // The destroy handler is taken over but the create handler is not. From now on the copy
    // announces its destructions to the same observer, which must outlive it too.
    EXPECT_EQ(b->OnDestroyItem, a->OnDestroyItem);
    EXPECT_FALSE(b->OnCreateItem);
    ASSERT_EQ(b->Count(), 3);
    EXPECT_EQ(*static_cast<std::int32_t*>(b->GetData(2)), 6);

    // Clone through the interface copies too.
    Intf<IIntfPersistent> clone = a->Clone(true);
    // The clone is seen through a general interface, so the cast proves that its actual class is
    // that of the original.
    auto* c = dynamic_cast<TBaseDataList*>(clone->GetAsObject());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Count(), 3);
    clone = nullptr;

    // Nothing else can be assigned.
    Intf<IVodRoot> root(Rtl::New<TVodRoot>());
    EXPECT_THROW(b->Assign(static_cast<TVodRoot*>(root->GetObject())), Rtl::EConvertError);
}

TEST(DataList, InterfaceReachesTheOverrides) {
    g_clears = 0;
    TClearCounting* l = Rtl::New<TClearCounting>();
    Intf<IQblDataList> i(l);
    l->SetDataSize(2);
    i->SetCount(3);
    EXPECT_EQ(i->GetCount(), 3);
    i->SetCapacity(10);
    EXPECT_EQ(i->GetCapacity(), 10);
    // Needs the three items set above, as 2 is the last valid index. Deleting one then leaves the
    // two counted below.
    i->Move(0, 2);
    i->Delete(0);
    EXPECT_EQ(l->Count(), 2);
    i->SetDuplicates(Rtl::dupError);
    EXPECT_EQ(i->GetDuplicates(), Rtl::dupError);
    i->Clear();
    // Read while the list is still alive, so the number covers the calls made through the
    // interface and nothing its destruction may add.
    EXPECT_EQ(g_clears, 1);
    EXPECT_TRUE(Rtl::Supports<IQblStreamable>(i));
    // The plain list offers streaming but no sorting; that interface comes with the sortable
    // class.
    EXPECT_FALSE(Rtl::Supports<ISortable>(i));
    EXPECT_EQ(Rtl::Supports<IQblStreamable>(i)->GetClassId(), "TClearCounting");
    EXPECT_EQ(Rtl::Supports<IQblStreamable>(i)->GetClassVersion(), 1);
}

TEST(DataList, DestructionAnnouncesEveryItem) {
    TObserver o;
    {
        IntList<TBaseDataList> l;
        o.Watch(l.List);
        l.Add(3);
        l.Add(4);
    }
    // By now the block has ended and its reference has freed the list, with the items announced
    // from first to last.
    EXPECT_EQ(o.Destroyed, (std::vector<std::int32_t>{3, 4}));
}

TEST(DataList, ChangingTheDataSizeKeepsTheBlockLargeEnough) {
    IntList<TBaseDataList> l;
    for (int v : {1, 2, 3}) l.Add(v);
    l->SetDataSize(16); // the bytes stay as they were; every item now lies inside the block
    // At 16 bytes each, item 2 covers bytes 32 to 47, so the block must hold at least 48 bytes.
    // Three items of 4 bytes needed only 12.
    std::vector<unsigned char> big(16, 0xAB);
    l->Put(2, big.data());
    EXPECT_EQ(std::memcmp(l->GetData(2), big.data(), 16), 0);
    l->SetDataSize(1);
    EXPECT_EQ(l->Count(), 3);
}

TEST(DataList, StreamsAsAListOfItems) {
    IntList<TBaseDataList> l;
    for (int v : {1, 2, 3}) l.Add(v);
    Intf<TRecordingWriter> w(Rtl::New<TRecordingWriter>());
    l->SaveToStream(w.get(), nullptr);
    // Takes the integer's bytes as they lie in memory. The list writes them the same way, so the
    // comparison holds whatever the byte order.
    auto bytes = [](std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The stream holds a list header with the count, then the raw bytes of each item, then an end
    // mark.
    const Recording expected{{"list", "Items", "3"},     {"bytes", "Item", bytes(1)}, {"bytes", "Item", bytes(2)},
                             {"bytes", "Item", bytes(3)}, {"endlist", "", ""}};
    EXPECT_EQ(w->Entries, expected);

    IntList<TBaseDataList> m;
    m.Add(42); // cleared first
    Intf<TPlaybackReader> r(Rtl::New<TPlaybackReader>(expected));
    m->LoadFromStream(r.get(), nullptr, 1);
    EXPECT_EQ(m.Values(), (std::vector<std::int32_t>{1, 2, 3}));
    // All five entries were consumed, the end mark included, so a following reader would start in
    // the right place.
    EXPECT_EQ(r->Next, expected.size());

    // No such list: empty.
    Intf<TPlaybackReader> none(Rtl::New<TPlaybackReader>());
    // The three items loaded before must go even though the stream offers nothing in their place.
    m->LoadFromStream(none.get(), nullptr, 1);
    EXPECT_EQ(m->Count(), 0);
}

TEST(DataList, DamagedItemKeepsWhatWasReadBefore) {
    TObserver o;
    IntList<TBaseDataList> l;
    o.Watch(l.List);
    auto bytes = [](std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The header promises three items, the second is damaged, and the third is intact but never
    // reached.
    Intf<TPlaybackReader> r(Rtl::New<TPlaybackReader>(
        Recording{{"list", "Items", "3"}, {"bytes", "Item", bytes(8)}, {"damaged", "", ""}, {"bytes", "Item", bytes(9)},
                  {"endlist", "", ""}}));
    EXPECT_THROW(l->LoadFromStream(r.get(), nullptr, 1), Rtl::EReadError);
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{8}));
    // The list is sized to three zero items before reading, and 8 replaces the first of them. On
    // failure the remaining two are cut off, which is why zeros are announced.
    EXPECT_EQ(o.Destroyed, (std::vector<std::int32_t>{0, 0})); // the two items never read
}

TEST(SortableDataList, SortedAddKeepsOrderUnderEachRule) {
    TObserver o;
    IntList<TSortableDataList> l;
    l->SetOnCompare(TCompareEvent::Bind<&TObserver::CompareInts>(&o));
    l->SetDuplicates(Rtl::dupAccept);
    for (int v : {3, 1, 2, 2, 2}) l.Add(v);
    // Switching the order on sorts what is already there.
    l->SetSorted(true);
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{1, 2, 2, 2, 3}));
    EXPECT_EQ(l.IndexOf(2), 1);
    // A new equal item goes in front of its equals: index 1, where IndexOf had just found the
    // first 2.
    EXPECT_EQ(l.Add(2), 1);
    EXPECT_EQ(l.Add(0), 0);
    // The earlier additions brought the list to seven items, so the largest lands at index 7.
    EXPECT_EQ(l.Add(9), 7);
    EXPECT_EQ(l.IndexOf(5), -1);

    l->SetDuplicates(Rtl::dupIgnore);
    const int count = l->Count();
    // With several equal items the index could be that of any, so the test checks the value found
    // there.
    std::int32_t index = l.Add(3);
    EXPECT_EQ(*static_cast<std::int32_t*>(l->GetData(index)), 3);
    EXPECT_EQ(l->Count(), count);
    l->SetDuplicates(Rtl::dupError);
    EXPECT_THROW(l.Add(3), EDuplicateKey);
    EXPECT_EQ(l->Count(), count);
    // The items are 0, 1, four 2s, 3 and 9, so 4 takes index 7 and pushes 9 to index 8.
    EXPECT_EQ(l.Add(4), 7);
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{0, 1, 2, 2, 2, 2, 3, 4, 9}));

    std::int32_t key = 4;
    // The key comparison is a handler of its own; OnCompare being set does not stand in for it.
    EXPECT_EQ(MessageOf<EDataListError>([&] { l->IndexOfKey(&key); }), "OnCompareKey event handler is unassigned!");
    l->OnCompareKey = TCompareKeyEvent::Bind<&TObserver::CompareToKey>(&o);
    EXPECT_EQ(l->IndexOfKey(&key), 7);
    // Returns a pointer to the item instead of its index, and nullptr where the index search would
    // give -1.
    EXPECT_EQ(l->FindKey(&key), l->GetData(7));
    key = 5;
    EXPECT_EQ(l->FindKey(&key), nullptr);
    std::int32_t item = 9;
    EXPECT_EQ(l->FindData(&item), l->GetData(8));
}

TEST(SortableDataList, UnsortedSearchesAreLinearByCompare) {
    TObserver o;
    IntList<TSortableDataList> l;
    l->SetDuplicates(Rtl::dupAccept);
    for (int v : {5, 3, 5}) l.Add(v);
    // Even a linear search has to know what equal means, so it is refused while neither a handler
    // nor MemCompare is set.
    EXPECT_EQ(MessageOf<EDataListError>([&] { l.IndexOf(3); }), "OnCompare event handler is unassigned!");
    l->MemCompare = true;
    EXPECT_EQ(l.IndexOf(3), 1);
    EXPECT_EQ(l.IndexOf(4), -1);
    l->SetOnCompare(TCompareEvent::Bind<&TObserver::CompareInts>(&o));
    std::int32_t key = 5;
    l->OnCompareKey = TCompareKeyEvent::Bind<&TObserver::CompareToKey>(&o);
    // Both 5s match, and the search from the front reports the first.
    EXPECT_EQ(l->IndexOfKey(&key), 0);
}

TEST(SortableDataList, SortingNeedsAComparison) {
    IntList<TSortableDataList> l;
    l->SetDuplicates(Rtl::dupAccept);
    l.Add(2);
    l.Add(1);
    EXPECT_EQ(MessageOf<EDataListError>([&] { l->SetSorted(true); }), "OnCompare event handler is unassigned!");
    // The refusal comes before the flag changes; otherwise later searches would rely on an order
    // that does not exist.
    EXPECT_FALSE(l->GetSorted());
    // An empty list may be switched on: there is nothing to compare.
    IntList<TSortableDataList> empty;
    empty->SetSorted(true);
    EXPECT_TRUE(empty->GetSorted());
}

TEST(SortableDataList, SortsReportChangesAndANewHandlerSortsAgain) {
    TObserver ascending, other;
    IntList<TSortableDataList> l;
    l->SetDuplicates(Rtl::dupAccept);
    // Yields a repeatable jumble that starts 0, 62, 27. The 300 items share at most 97 values, so
    // there are many equal ones.
    for (int i = 0; i < 300; ++i) l.Add((i * 7919) % 97);
    l->SetOnCompare(TCompareEvent::Bind<&TObserver::CompareInts>(&ascending));
    // The result tells whether the sort changed anything, and here the items were out of order.
    EXPECT_TRUE(l->DoSort());
    std::vector<std::int32_t> v = l.Values();
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    l->SetSorted(true);

    // The same handler again changes nothing; the same operation of another object is a new handler.
    ascending.Compares = 0;
    l->SetOnCompare(TCompareEvent::Bind<&TObserver::CompareInts>(&ascending));
    // No comparison at all means that the list was not sorted again.
    EXPECT_EQ(ascending.Compares, 0);
    // On a sorted list a new handler may mean a new order, so it sorts at once instead of waiting
    // for the next Add.
    l->SetOnCompare(TCompareEvent::Bind<&TObserver::CompareInts>(&other));
    EXPECT_GT(other.Compares, 0);

    // Through the interface.
    Intf<ISortable> s = Rtl::Supports<ISortable>(l.Ref);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->GetSorted());
    EXPECT_EQ(s->GetOnCompare(), TCompareEvent::Bind<&TObserver::CompareInts>(&other));
    s->SetSorted(false);
    EXPECT_FALSE(l->GetSorted());
    // An explicit sort is allowed while Sorted is off.
    s->Sort();
}

TEST(SortableDataList, AssignTakesTheOrderToo) {
    TObserver o;
    IntList<TSortableDataList> a;
    a->SetOnCompare(TCompareEvent::Bind<&TObserver::CompareInts>(&o));
    a->OnCompareKey = TCompareKeyEvent::Bind<&TObserver::CompareToKey>(&o);
    for (int v : {4, 2, 8}) a.Add(v);
    a->SetSorted(true);
    IntList<TSortableDataList> b;
    b->Assign(a.List);
    EXPECT_TRUE(b->GetSorted());
    // The target had no comparison of its own. Without this handler its Sorted flag would leave
    // the next Add nothing to compare with.
    EXPECT_EQ(b->GetOnCompare(), a->GetOnCompare());
    EXPECT_EQ(b->OnCompareKey, a->OnCompareKey);
    EXPECT_EQ(b.Values(), (std::vector<std::int32_t>{2, 4, 8}));
    // 5 goes between 4 and 8, so the copied order is in force and not merely the flag.
    EXPECT_EQ(b.Add(5), 2);
}

TEST(SortableDataList, InconsistentOrderStaysInsideTheList) {
    IntList<TSortableDataList> l;
    l->SetDuplicates(Rtl::dupAccept);
    for (int i = 0; i < 100; ++i) l.Add(i % 7);
    // Claims that each item comes before every other, itself included, so no valid order exists. A
    // sort that trusted the answers to stop its scans could run past either end; what is asked
    // here is that it finishes and keeps all 100 items.
    l->SetOnCompare(TCompareEvent::Bind<[](const void*, const void*) -> std::int32_t { return -1; }>());
    l->Sort();
    EXPECT_EQ(l->Count(), 100);
    // The opposite claim puts the same strain on the scan from the other side.
    l->SetOnCompare(TCompareEvent::Bind<[](const void*, const void*) -> std::int32_t { return 1; }>());
    l->Sort();
    EXPECT_EQ(l->Count(), 100);
}

TEST(DataListSort, PointerItemsAreSortedInPlace) {
    std::int32_t values[] = {30, 10, 20, 15};
    Intf<IQblDataList> ref(Rtl::New<TBaseDataList>());
    auto* l = static_cast<TBaseDataList*>(ref->GetAsObject());
    l->SetDataSize(sizeof(void*));
    l->SetDuplicates(Rtl::dupAccept);
    for (std::int32_t& v : values) {
        // The item is the pointer itself, so Add gets the address of a variable holding it. The
        // integers stay where they are, and only pointers are reordered.
        void* p = &v;
        l->Add(&p);
    }
    // Each argument is the address of a slot holding a pointer, hence the double dereference. The
    // plain difference is fine for values this small.
    auto byValue = TCompareEvent::Bind<[](const void* a, const void* b) -> std::int32_t {
        return **static_cast<std::int32_t* const*>(a) - **static_cast<std::int32_t* const*>(b);
    }>();
    // Both bounds are inclusive: 0 to 3 covers the four items.
    EXPECT_TRUE(QblDataList::QuickSortOfPointerData(l, 0, 3, byValue));
    std::vector<std::int32_t> sorted;
    for (int i = 0; i < 4; ++i) sorted.push_back(**static_cast<std::int32_t**>(l->GetData(i)));
    EXPECT_EQ(sorted, (std::vector<std::int32_t>{10, 15, 20, 30}));
    // Already in order: nothing to swap.
    EXPECT_FALSE(QblDataList::QuickSortOfPointerData(l, 0, 3, byValue));

    IntList<TBaseDataList> ints;
    ints.Add(1);
    ints.Add(2);
    // Four-byte items are refused where a pointer is wider than that, since reading them as
    // pointers would run over their ends.
    EXPECT_THROW(QblDataList::QuickSortOfPointerData(ints.List, 0, 1, byValue), EDataListError);
}

TEST(SortableDataList, PublishesItsPropertiesInOrder) {
    const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(TSortableDataList::StaticClass());
    ASSERT_NE(table, nullptr);
    std::vector<std::string> names;
    for (const Rtl::TPropInfo* p : table->Items()) names.push_back(p->Name);
    // The comparison is exact, so adding, dropping or reordering a published property fails here.
    // OnCreateItem and MemCompare are not in the table.
    EXPECT_EQ(names, (std::vector<std::string>{"Capacity", "Count", "DataSize", "Duplicates", "OnDestroyItem",
                                               "OnCompare", "OnCompareKey", "Sorted"}));

    IntList<TSortableDataList> l;
    TObserver o;
    l->SetDuplicates(Rtl::dupAccept);
    l.Add(3);
    l.Add(1);
    Rtl::TObject* obj = l.List;
    EXPECT_EQ(Rtl::GetOrdProp(obj, table->Find("Count")), 2);
    EXPECT_EQ(Rtl::GetOrdProp(obj, table->Find("DataSize")), 4);
    EXPECT_EQ(Rtl::GetEnumProp(obj, table->Find("Duplicates")), "dupAccept");
    Rtl::SetEnumProp(obj, table->Find("Duplicates"), "dupError");
    EXPECT_EQ(l->GetDuplicates(), Rtl::dupError);
    // The three rules have the ordinals 0 to 2, so 3 names none of them.
    EXPECT_THROW(Rtl::SetOrdProp(obj, table->Find("Duplicates"), 3), Rtl::ERangeError);
    Rtl::SetOrdProp(obj, table->Find("Capacity"), 40);
    EXPECT_EQ(l->Capacity(), 40);
    // Raising the count appends a zero item, giving 3, 1, 0; this is where the 0 in the sorted
    // result comes from.
    Rtl::SetOrdProp(obj, table->Find("Count"), 3);
    EXPECT_EQ(l->Count(), 3);
    EXPECT_EQ(table->Find("OnCompare")->PropType->Kind, Rtl::tkMethod);
    EXPECT_EQ(table->Find("OnCompare")->PropType->Name, "TCompareEvent");
    // Switching Sorted on through the table sorts, as SetSorted does.
    l->SetOnCompare(TCompareEvent::Bind<&TObserver::CompareInts>(&o));
    // The comparison has to be set by now, because switching the order on for a list with items
    // raises without one.
    Rtl::SetOrdProp(obj, table->Find("Sorted"), 1);
    EXPECT_EQ(l.Values(), (std::vector<std::int32_t>{0, 1, 3}));
    EXPECT_EQ(Rtl::GetOrdProp(obj, table->Find("Sorted")), 1);
}
