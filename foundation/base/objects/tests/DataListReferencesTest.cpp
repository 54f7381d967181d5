/*
 * Checks how lists of interface references, lists of plain objects, a keyed pointer list and a
 * list of event records hold, compare, move, stream and release their items. One counter follows
 * the reference-counted items, the other the plain objects that a list or the test itself must
 * free. Small holder structs pair a raw list pointer with the interface reference that keeps the
 * list alive until the end of the scope. Streaming is checked by recording what a list writes and
 * playing the entries back into an empty list.
 */
#include "foundation/base/objects/QblDataList.h"

#include "foundation/testsupport/StreamFakes.h"

#include "platform/rtl/TypInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DataListReferencesTests {

using namespace BaseRuntime;
using Rtl::Intf;
using StreamFakes::Entry;
using StreamFakes::Recording;
using StreamFakes::TPlaybackReader;
using StreamFakes::TRecordingWriter;

namespace {

// A plain int is enough, since no test here starts a thread.
int g_alive = 0;

struct IValue : Rtl::IInterface {
    TN_INTERFACE(IValue, "{8E2A4F10-5B3C-4D6E-9F70-1A2B3C4D5E6F}");
    virtual int Value() = 0;
};

// A counted, streamable item with a second interface of its own.
class TValueItem : public TStreamablePersistent, public IValue {
    TN_CLASS(TValueItem, TStreamablePersistent, IValue)
    TN_FORWARD_IINTERFACE(TStreamablePersistent)
public:
    // Both constructors count up because the destructor counts down whichever of them was used.
    TValueItem() { ++g_alive; }
    explicit TValueItem(int v) : FValue(v) { ++g_alive; }
    ~TValueItem() override { --g_alive; }
    int Value() override { return FValue; }
    // The name "V" has to be the same here and in LoadFromStream, or the value is not found again.
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override { writer->WriteInteger(FValue, "V", false); }
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {
        FValue = reader->ReadInteger("V", 0);
    }

private:
    int FValue = 0;
};
// A recorded item is known by its class name as text, so the class is registered for the loading
// test to make the item again.
const Rtl::TClassRegistrar RegisterValueItem(TValueItem::StaticClass());

// Counted but not streamable.
class TPlainItem : public TIntfPersistent {
    TN_CLASS(TPlainItem, TIntfPersistent)
public:
    TPlainItem() { ++g_alive; }
    ~TPlainItem() override { --g_alive; }
};

Intf<IValue> NewValue(int v) { return Rtl::New<TValueItem>(v)->GetInterface<IValue>(); }

// An empty item also gives -1, which lets a list's empty places show up in ValuesOf.
int ValueOf(const Intf<Rtl::IInterface>& item) {
    Intf<IValue> v = Rtl::Supports<IValue>(item);
    return v ? v->Value() : -1;
}

std::int32_t RefCountOf(const Intf<IValue>& v) {
    // The reference that asking for the object takes is dropped before the count is read.
    auto* obj = static_cast<TIntfPersistent*>(Rtl::Supports<IIntfPersistent>(v)->GetAsObject());
    // The count includes the reference the caller holds in v: an object that one list holds as
    // well reads 2.
    return obj->GetRefCount();
}

// Obj must stay declared before Ref. Members are initialised in that order, and the initialiser of
// Ref calls through Obj.
struct TInterfaceListRef {
    TInterfaceListRef() : Obj(Rtl::New<TQblInterfaceList>()), Ref(Obj->GetInterface<IQblInterfaceList>()) {}
    TQblInterfaceList* operator->() const { return Obj; }
    TQblInterfaceList* Obj;
    Intf<IQblInterfaceList> Ref;
};

std::vector<int> ValuesOf(TQblInterfaceList* l) {
    std::vector<int> out;
    for (int i = 0; i < l->GetCount(); ++i) out.push_back(ValueOf(l->GetInterfaces(i)));
    return out;
}

// Leaves every abstract operation of the interface list to the base.
class TBareInterfaceList : public TCustomInterfaceList {
    TN_CLASS(TBareInterfaceList, TCustomInterfaceList)
public:
    void SetInterfaces(std::int32_t index, Rtl::IInterface* item) override {}
};

} // namespace

// ---- TQblInterfaceList

TEST(QblInterfaceList, SettingsAfterConstructionAndRegistration) {
    TInterfaceListRef l;
    EXPECT_EQ(l->DataSize(), static_cast<std::int32_t>(sizeof(void*)));
    EXPECT_TRUE(l->MemCompare);
    EXPECT_TRUE(l->GetStoreAsIUnknown());
    EXPECT_FALSE(l->GetSorted());
    EXPECT_EQ(Rtl::FindClass("TQblInterfaceList"), &TQblInterfaceList::StaticClass());
    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(l.Obj, "StoreAsIUnknown");
    ASSERT_NE(prop, nullptr);
    // Writes through the published property and reads back through the getter, which shows that
    // both reach the same setting.
    Rtl::SetOrdProp(l.Obj, prop, 0);
    EXPECT_FALSE(l->GetStoreAsIUnknown());
    EXPECT_NE(Rtl::GetPropInfo(l.Obj, "Sorted"), nullptr);
    // This default is why adding an item twice below gives back the first index.
    EXPECT_EQ(Rtl::GetOrdProp(l.Obj, Rtl::GetPropInfo(l.Obj, "Duplicates")), Rtl::dupIgnore);
}

TEST(QblInterfaceList, AnObjectIsOneItemWhateverInterfaceItCameThrough) {
    Intf<IValue> v = NewValue(1);
    Intf<IIntfPersistent> p = Rtl::Supports<IIntfPersistent>(v);
    // The test proves something only if the two interfaces of the object have different addresses.
    ASSERT_NE(static_cast<void*>(v.get()), static_cast<void*>(p.get()));
    {
        TInterfaceListRef l;
        EXPECT_EQ(l->AddInterface(v.get()), 0);
        // The list stores the identity of the object, so both pointers come down to the same item
        // and the second add returns index 0.
        EXPECT_EQ(l->AddInterface(p.get()), 0);
        EXPECT_EQ(l->GetCount(), 1);
        EXPECT_EQ(l->IndexOfInterface(p.get()), 0);
    }
    {
        TInterfaceListRef l;
        // Now the pointers are stored as they come. They differ, so the same object makes two
        // items. The setting is made while the list is still empty.
        l->SetStoreAsIUnknown(false);
        l->AddInterface(v.get());
        l->AddInterface(p.get());
        EXPECT_EQ(l->GetCount(), 2);
        EXPECT_NE(l->GetInterfaces(0).get(), l->GetInterfaces(1).get());
        EXPECT_EQ(l->IndexOfInterface(p.get()), 1);
    }
}

TEST(QblInterfaceList, TheListHoldsOneReferencePerItem) {
    g_alive = 0;
    TInterfaceListRef l;
    {
        Intf<IValue> v = NewValue(1);
        l->AddInterface(v.get());
        // One reference is held by v and one by the list.
        EXPECT_EQ(RefCountOf(v), 2);
        l->AddInterface(v.get()); // already there: no second reference
        EXPECT_EQ(RefCountOf(v), 2);
    }
    EXPECT_EQ(g_alive, 1);
    l->Delete(0); // the object goes exactly here
    EXPECT_EQ(g_alive, 0);

    l->AddInterface(NewValue(2).get());
    // The list now holds 1 and 2, and SetCount(4) adds two empty places at indexes 2 and 3.
    l->InsertInterface(0, NewValue(1).get());
    l->SetCount(4); // new items are empty and hold nothing
    EXPECT_EQ(g_alive, 2);
    EXPECT_FALSE(l->GetInterfaces(3));
    l->SetInterfaces(3, NewValue(4).get());
    EXPECT_EQ(g_alive, 3);
    // The new object adds one and the replaced one takes one away, so three stay alive.
    l->SetInterfaces(0, NewValue(10).get()); // replaces: the old item's object goes
    EXPECT_EQ(g_alive, 3);
    EXPECT_EQ(ValuesOf(l.Obj), (std::vector<int>{10, 2, -1, 4}));
    // Cuts off 2, the empty place and 4, which leaves only the item with value 10.
    l->SetCount(1);
    EXPECT_EQ(g_alive, 1);
    // The temporary from FirstInterface holds the object until the statement ends, so the item is
    // still valid while the list looks for it and lets go.
    EXPECT_EQ(l->RemoveInterface(l->FirstInterface().get()), 0);
    EXPECT_EQ(l->RemoveInterface(NewValue(3).get()), -1);
    EXPECT_EQ(g_alive, 0);
    EXPECT_THROW(l->FirstInterface(), EDataListError);
    EXPECT_THROW(l->LastInterface(), EDataListError);
}

TEST(QblInterfaceList, DestroyingTheListReleasesItsItems) {
    g_alive = 0;
    {
        TInterfaceListRef l;
        for (int i = 0; i < 5; ++i) l->AddInterface(NewValue(i).get());
        EXPECT_EQ(g_alive, 5);
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(QblInterfaceList, MoveKeepsTheMovedObjectAlive) {
    g_alive = 0;
    TInterfaceListRef l;
    for (int i = 1; i <= 3; ++i) l->AddInterface(NewValue(i).get());
    // The index is the place after the move: {1, 2, 3} becomes {2, 3, 1}. The list has the only
    // reference, so releasing the item on the way would destroy it.
    l->Move(0, 2);
    EXPECT_EQ(g_alive, 3);
    EXPECT_EQ(ValuesOf(l.Obj), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(ValueOf(l->LastInterface()), 1);
    // With three items the last valid place is 2. The refused move must leave the order as it was.
    EXPECT_THROW(l->Move(0, 3), EDataListError);
    EXPECT_EQ(ValuesOf(l.Obj), (std::vector<int>{2, 3, 1}));
}

TEST(QblInterfaceList, AssignAddsOneReferencePerListThatHoldsTheObject) {
    g_alive = 0;
    Intf<IValue> a = NewValue(1), b = NewValue(2);
    TInterfaceListRef source, dest;
    source->AddInterface(a.get());
    source->AddInterface(b.get());
    dest->AddInterface(NewValue(99).get());
    EXPECT_EQ(RefCountOf(a), 2);
    dest->Assign(source.Obj);
    // One reference each for the variable, source and dest.
    EXPECT_EQ(RefCountOf(a), 3);
    EXPECT_EQ(RefCountOf(b), 3);
    EXPECT_EQ(g_alive, 2); // the item dest held before is gone
    EXPECT_EQ(ValuesOf(dest.Obj), (std::vector<int>{1, 2}));
    source->Clear();
    EXPECT_EQ(RefCountOf(a), 2);
}

TEST(QblInterfaceList, SortsByItsComparisonWithoutLosingReferences) {
    g_alive = 0;
    TInterfaceListRef l;
    for (int v : {3, 1, 2}) l->AddInterface(NewValue(v).get());
    struct TByValue {
        // The arguments are addresses of list slots, not the items themselves, so the interface
        // pointer is first copied out of the slot. The Intf temporaries take a reference and give
        // it back, which leaves the counts even.
        std::int32_t Compare(const void* a, const void* b) {
            Rtl::IInterface *x, *y;
            std::memcpy(&x, a, sizeof x);
            std::memcpy(&y, b, sizeof y);
            return ValueOf(Intf<Rtl::IInterface>(x)) - ValueOf(Intf<Rtl::IInterface>(y));
        }
        // Here the second argument points to the key itself, an int, and not to a slot.
        std::int32_t CompareKey(const void* item, const void* key) {
            Rtl::IInterface* x;
            std::memcpy(&x, item, sizeof x);
            return ValueOf(Intf<Rtl::IInterface>(x)) - *static_cast<const int*>(key);
        }
    } byValue;
    l->SetOnCompare(TCompareEvent::Bind<&TByValue::Compare>(&byValue));
    l->Sort();
    EXPECT_EQ(ValuesOf(l.Obj), (std::vector<int>{1, 2, 3}));
    // FindInterface compares through this event, so it is bound before the first search.
    l->OnCompareKey = TCompareKeyEvent::Bind<&TByValue::CompareKey>(&byValue);
    const int key = 2;
    EXPECT_EQ(ValueOf(l->FindInterface(&key)), 2);
    const int missing = 7;
    // A key that matches no item gives an empty reference and no exception.
    EXPECT_FALSE(l->FindInterface(&missing));
    l->Clear();
    EXPECT_EQ(g_alive, 0);
}

TEST(QblInterfaceList, StreamsItsItemsAsObjects) {
    g_alive = 0;
    Recording saved;
    {
        TInterfaceListRef l;
        l->AddInterface(NewValue(4).get());
        l->AddInterface(NewValue(2).get());
        Intf<TRecordingWriter> w(Rtl::New<TRecordingWriter>());
        l->SaveToStream(w.get(), nullptr);
        // The entries are taken out here because the writer goes at the end of the block.
        saved = w->Entries;
    }
    // A header with the number of items comes first, then for each item an opening entry with its
    // class, its own fields and an end entry.
    const Recording expected = {{"list", "Items", "2"},  {"object", "Item", "TValueItem:1"}, {"int", "V", "4"},
                                {"end", "Item", ""},     {"object", "Item", "TValueItem:1"}, {"int", "V", "2"},
                                {"end", "Item", ""},     {"endlist", "", ""}};
    EXPECT_EQ(saved, expected);
    // The recording holds no references, so all objects have gone with the list.
    EXPECT_EQ(g_alive, 0);

    TInterfaceListRef loaded;
    Intf<TPlaybackReader> r(Rtl::New<TPlaybackReader>(saved));
    loaded->LoadFromStream(r.get(), nullptr, 1);
    // The reader is let go before counting, so that any reference it might hold cannot hide a
    // missing one in the list.
    r = nullptr;
    EXPECT_EQ(ValuesOf(loaded.Obj), (std::vector<int>{4, 2}));
    EXPECT_EQ(g_alive, 2); // held by the list alone
    loaded->Clear();
    EXPECT_EQ(g_alive, 0);
}

TEST(QblInterfaceList, SavingAnItemThatCannotStreamFailsAfterTheItemsBeforeIt) {
    TInterfaceListRef l;
    l->AddInterface(NewValue(1).get());
    l->AddInterface(Rtl::New<TPlainItem>()->GetInterface<IIntfPersistent>().get());
    Intf<TRecordingWriter> w(Rtl::New<TRecordingWriter>());
    try {
        l->SaveToStream(w.get(), nullptr);
        ADD_FAILURE();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Tried to save an item in the interface list which didn't implement IStreamable!");
    }
    // The header and the three entries of the first item make 1 + 3 = 4. What was written before
    // the failure stays in the writer.
    ASSERT_GE(w->Entries.size(), 4u);
    EXPECT_EQ(w->Entries[1], (Entry{"object", "Item", "TValueItem:1"}));
}

TEST(QblInterfaceList, TheCustomListLeavesItsAbstractOperationsToDescendants) {
    auto* l = Rtl::New<TBareInterfaceList>();
    Intf<IQblBaseInterfaceList> keep = l->GetInterface<IQblBaseInterfaceList>();
    // The data size is set by hand here, while TQblInterfaceList already has the size of a pointer
    // after construction.
    l->SetDataSize(sizeof(void*));
    try {
        l->IndexOfInterface(nullptr);
        ADD_FAILURE();
    } catch (const EDataListError& e) {
        // The text names the class of the actual object, which tells a maintainer which descendant
        // lacks the method.
        EXPECT_EQ(e.Message(), "The TCustomInterfaceList.IndexOfInterface method must be overridden  by the "
                               "descendant class (TBareInterfaceList)!");
    }
    void* nothing = nullptr;
    try {
        // Passes the address of a slot that holds null, the same form in which the comparisons get
        // their items.
        l->GetInterfaceFromData(&nothing);
        ADD_FAILURE();
    } catch (const EDataListError& e) {
        EXPECT_EQ(e.Message(), "The TCustomInterfaceList.GetInterfaceFromData method must be overridden  by the "
                               "descendant class (TBareInterfaceList)!");
    }
    EXPECT_NE(Rtl::GetPropInfo(l, "OnCompareKey"), nullptr);
}

// ---- Object lists

namespace {

int g_objects = 0;
// Has no reference count: an instance lives until an owning list or the test frees it.
class TCounted : public Rtl::TObject {
    TN_CLASS(TCounted, Rtl::TObject)
public:
    TCounted() { ++g_objects; }
    ~TCounted() override { --g_objects; }
};

struct TObjectListRef {
    TObjectListRef() : Obj(Rtl::New<TDataObjectList>()), Ref(Obj->AsIntfPersistent()) {}
    TDataObjectList* operator->() const { return Obj; }
    TDataObjectList* Obj;
    Intf<IIntfPersistent> Ref;
};

} // namespace

TEST(DataObjectList, AnOwningListFreesWhatItDeletesButNotWhatItUnlinks) {
    g_objects = 0;
    TObjectListRef l;
    EXPECT_TRUE(l->OwnsObjects);
    EXPECT_EQ(l->DataSize(), static_cast<std::int32_t>(sizeof(void*)));
    // Needed before a second object is added: under dupIgnore the list must compare, and without a
    // comparison the add throws.
    l->SetDuplicates(Rtl::dupAccept);
    l->AddObject(new TCounted);
    l->AddObject(new TCounted);
    l->Clear();
    EXPECT_EQ(g_objects, 0);

    auto* kept = new TCounted;
    l->AddObject(kept);
    l->AddObject(new TCounted);
    // Takes the object out without freeing it, so the test must free kept itself. The other object
    // moves to index 0, where Delete finds and frees it.
    l->Unlink(0);
    EXPECT_EQ(g_objects, 2);
    l->Delete(0);
    EXPECT_EQ(g_objects, 1);
    kept->Free();
}

TEST(DataObjectList, MoveAndSetObjectsNeverFree) {
    g_objects = 0;
    TObjectListRef l;
    l->SetDuplicates(Rtl::dupAccept);
    Rtl::TObject* objs[3] = {new TCounted, new TCounted, new TCounted};
    for (auto* o : objs) l->AddObject(o);
    // The order is now objs[1], objs[2], objs[0].
    l->Move(0, 2);
    EXPECT_EQ(g_objects, 3);
    EXPECT_EQ(l->GetObjects(2), objs[0]);
    auto* replacement = new TCounted;
    l->SetObjects(0, replacement); // objs[1] is no longer in the list, and not freed
    EXPECT_EQ(g_objects, 4);
    objs[1]->Free();
    // With ownership off, Clear only forgets the three objects. The test frees them one by one
    // afterwards.
    l->OwnsObjects = false;
    l->Clear();
    EXPECT_EQ(g_objects, 3);
    replacement->Free();
    objs[0]->Free();
    objs[2]->Free();
}

TEST(DataObjectList, DestructionAndShrinkingFreeOwnedObjects) {
    g_objects = 0;
    {
        TObjectListRef l;
        l->SetDuplicates(Rtl::dupAccept);
        for (int i = 0; i < 4; ++i) l->AddObject(new TCounted);
        // The two items cut off are freed at once, and the remaining two when the list is
        // destroyed.
        l->SetCount(2);
        EXPECT_EQ(g_objects, 2);
    }
    EXPECT_EQ(g_objects, 0);
}

TEST(DataObjectList, WithoutAComparisonASecondAddUnderDupIgnoreFails) {
    g_objects = 0;
    TObjectListRef l;
    // The first add succeeds because there is nothing yet to compare it with.
    l->AddObject(new TCounted);
    auto* second = new TCounted;
    EXPECT_THROW(l->AddObject(second), EDataListError);
    // The failed add did not take the object over, so it still belongs to the test.
    second->Free();
}

TEST(DataObjectList, AssignCopiesReferencesAndOwnership) {
    g_objects = 0;
    TObjectListRef a, b;
    a->AddObject(new TCounted);
    a->OwnsObjects = false;
    b->Assign(a.Obj);
    EXPECT_FALSE(b->OwnsObjects);
    EXPECT_EQ(b->GetObjects(0), a->GetObjects(0));
    EXPECT_EQ(g_objects, 1);
    // Both lists hold the same pointer. With both flags set it would be freed twice, with neither
    // it would leak.
    a->OwnsObjects = true; // one of the two owns it
}

TEST(DataObjectList, ObjectListsAreNotStreamedItemByItem) {
    TObjectListRef l;
    Intf<TRecordingWriter> w(Rtl::New<TRecordingWriter>());
    l->SaveToStream(w.get(), nullptr);
    // An empty list can be written, as the failure comes only with the first item.
    EXPECT_EQ(w->Entries, (Recording{{"list", "Items", "0"}, {"endlist", "", ""}}));
    auto* obj = new TCounted;
    l->AddObject(obj);
    try {
        l->SaveToStream(w.get(), nullptr);
        ADD_FAILURE();
    } catch (const EDataListError& e) {
        EXPECT_EQ(e.Message(), "Don't know how to stream this type of list (TDataObjectList)!");
    }
    EXPECT_TRUE(l->OwnsObjects);
    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(l.Obj, "OwnsObjects");
    ASSERT_NE(prop, nullptr);
    // The published property reads 1 for true, in step with the field.
    EXPECT_EQ(Rtl::GetOrdProp(l.Obj, prop), 1);
}

TEST(PointerList, NodesAreAppendedAndFoundByKey) {
    g_objects = 0;
    auto* l = Rtl::New<TPointerList>();
    Intf<IIntfPersistent> keep(l->AsIntfPersistent());
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(l->IndexOfKey(7), -1);
    EXPECT_EQ(l->AddPointer(new TPointerNode(7, &a)), 0);
    EXPECT_EQ(l->AddPointer(new TPointerNode(3, &b)), 1);
    EXPECT_EQ(l->AddPointer(new TPointerNode(9, &c)), 2);
    // The nodes keep the order in which they were added, so keys 7, 3 and 9 sit at indexes 0, 1
    // and 2.
    EXPECT_EQ(l->IndexOfKey(3), 1);
    EXPECT_EQ(static_cast<TPointerNode*>(l->GetObjects(l->IndexOfKey(9)))->Data, &c);
    EXPECT_EQ(l->IndexOfKey(4), -1);
    EXPECT_TRUE(l->OwnsObjects);
}

// ---- Event list

TEST(EventList, OrdersBySecondThenFirst) {
    auto* l = Rtl::New<TQblEventList>();
    Intf<IIntfPersistent> keep(l->AsIntfPersistent());
    EXPECT_EQ(l->DataSize(), 8);
    EXPECT_FALSE(l->GetSorted());
    const TEventInfo a{1, 2}, b{5, 1}, c{0xFFFFFFFFu, 1};
    // Second decides first: 2 is above 1, although First, 1 against 5, would say the opposite.
    EXPECT_GT(l->Compare(&a, &b), 0);
    EXPECT_LT(l->Compare(&b, &a), 0);
    // Second is equal, so First decides. Read as signed, 0xFFFFFFFF would be -1 and come before 5.
    EXPECT_LT(l->Compare(&b, &c), 0); // unsigned
    EXPECT_EQ(l->Compare(&a, &a), 0);
    l->Add(&a);
    l->Add(&b);
    // Items are compared by their contents, so the repeated record is dropped and two remain.
    l->Add(&a); // dupIgnore
    EXPECT_EQ(l->GetCount(), 2);
    l->Sort();
    // The record with Second = 1 has moved ahead of the one with Second = 2, which was added
    // earlier.
    EXPECT_EQ(l->GetItems(0).First, 5u);
    l->SetItems(1, c);
    EXPECT_EQ(l->GetItems(1).First, 0xFFFFFFFFu);
}

} // namespace DataListReferencesTests
