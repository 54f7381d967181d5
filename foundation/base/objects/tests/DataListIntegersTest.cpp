#include "foundation/base/objects/QblDataList.h"

#include "foundation/testsupport/StreamFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;
using StreamFakes::Entry;
using StreamFakes::Recording;
using StreamFakes::TPlaybackReader;
using StreamFakes::TRecordingWriter;

namespace {

template <class T>
struct TOwned {
    TOwned() : Obj(Rtl::New<T>()), Ref(Obj->template GetInterface<IIntfPersistent>()) {}
    T* operator->() const { return Obj; }
    T* Obj;
    Intf<IIntfPersistent> Ref;
};

using TList = TOwned<TIntegerList>;
using TSet = TOwned<TIntegerSet>;

TIntegerList* ListOf(std::initializer_list<int> values) {
    auto* l = Rtl::New<TIntegerList>();
    for (int v : values) l->AddInteger(v);
    return l;
}

} // namespace

// ---- TIntegerList

TEST(IntegerList, IsAnOrderedSetByDefault) {
    TList l;
    EXPECT_EQ(l->DataSize(), 4);
    EXPECT_TRUE(l->GetSorted());
    EXPECT_EQ(l->GetDuplicates(), Rtl::dupIgnore);
    std::vector<int> indexes;
    for (int v : {5, 3, 5, 1}) indexes.push_back(l->AddInteger(v));
    EXPECT_EQ(indexes, (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(l->GetAsArray(), (TIntegerDynArray{1, 3, 5}));
    EXPECT_EQ(l->GetAsString(), "1, 3, 5");
    EXPECT_TRUE(l->FindInteger(3));
    EXPECT_FALSE(l->FindInteger(4));
    EXPECT_EQ(l->IndexOfInteger(5), 2);
    EXPECT_EQ(l->IndexOfInteger(4), -1);
    EXPECT_EQ(l->RemoveInteger(3), 1);
    EXPECT_EQ(l->RemoveInteger(3), -1);
    EXPECT_EQ(l->GetAsString(), "1, 5");
}

TEST(IntegerList, TextOfSmallListsAndNegativeNumbers) {
    TList l;
    EXPECT_EQ(l->GetAsString(), "");
    l->AddInteger(2);
    l->AddInteger(1);
    EXPECT_EQ(l->GetAsString(), "1, 2");
    l->AddInteger(-2147483647 - 1);
    EXPECT_EQ(l->GetItems(0), -2147483647 - 1);
}

TEST(IntegerList, SetItemsOverwritesWithoutSortingAndChecksTheIndex) {
    TList l;
    l->AddInteger(1);
    l->AddInteger(2);
    l->SetItems(0, 9);
    EXPECT_EQ(l->GetAsArray(), (TIntegerDynArray{9, 2}));
    EXPECT_THROW(l->SetItems(2, 0), EDataListError);
    try {
        l->GetItems(-1);
        ADD_FAILURE();
    } catch (const EDataListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
    }
}

TEST(IntegerList, UnsortedListsKeepTheOrderOfAdding) {
    TList l;
    l->SetSorted(false);
    l->SetDuplicates(Rtl::dupAccept);
    for (int v : {3, 1, 3}) l->AddInteger(v);
    EXPECT_EQ(l->GetAsString(), "3, 1, 3");
    EXPECT_EQ(l->IndexOfInteger(1), 1);
    l->Sort();
    EXPECT_EQ(l->GetAsString(), "1, 3, 3");
}

TEST(IntegerList, IntersectionKeepsThisListsOrderAndSorting) {
    Intf<IIntegerList> a(ListOf({1, 2, 3})), b(ListOf({2, 3, 4}));
    Intf<IIntegerList> both = a->Intersection(b.get());
    EXPECT_EQ(both->GetAsArray(), (TIntegerDynArray{2, 3}));
    EXPECT_TRUE(both->GetSorted());

    auto* unsorted = Rtl::New<TIntegerList>();
    Intf<IIntegerList> u(unsorted);
    u->SetSorted(false);
    for (int v : {4, 9, 2}) u->AddInteger(v);
    Intf<IIntegerList> kept = u->Intersection(b.get());
    EXPECT_EQ(kept->GetAsArray(), (TIntegerDynArray{4, 2}));
    EXPECT_FALSE(kept->GetSorted());
    EXPECT_THROW(a->Intersection(nullptr), ENullArgument);
}

TEST(IntegerList, EquivalentListsHoldTheSameNumbers) {
    Intf<IIntegerList> a(ListOf({1, 2, 3})), b(ListOf({3, 2, 1})), c(ListOf({1, 2, 4})), d(ListOf({1, 2}));
    EXPECT_TRUE(a->EquivalentTo(b.get()));
    EXPECT_FALSE(a->EquivalentTo(c.get()));
    EXPECT_FALSE(a->EquivalentTo(d.get()));
    EXPECT_FALSE(a->EquivalentTo(nullptr));
    // Another data list of the same count that is no integer list.
    auto* pl = Rtl::New<TBaseDataList>();
    Intf<IIntfPersistent> plain(pl->AsIntfPersistent());
    pl->SetDataSize(4);
    pl->SetCount(3);
    EXPECT_FALSE(a->EquivalentTo(plain.get()));
}

TEST(IntegerList, StreamsItsItemsAsIntegersAndReadsThemInStreamOrder) {
    Intf<IIntegerList> l(ListOf({7, -1, 3}));
    Intf<TRecordingWriter> w(Rtl::New<TRecordingWriter>());
    Rtl::Supports<IQblStreamable>(l)->SaveToStream(w.get(), nullptr);
    const Recording expected = {{"list", "Items", "3"}, {"int", "Item", "-1"}, {"int", "Item", "3"},
                                {"int", "Item", "7"}, {"endlist", "", ""}};
    EXPECT_EQ(w->Entries, expected);

    // A stream whose items are out of order keeps that order: reading does not sort.
    Recording unordered = {{"list", "Items", "3"}, {"int", "Item", "9"}, {"int", "Item", "2"}, {"int", "Item", "5"},
                           {"endlist", "", ""}};
    Intf<TPlaybackReader> r(Rtl::New<TPlaybackReader>(unordered));
    Intf<IIntegerList> loaded(Rtl::New<TIntegerList>());
    Rtl::Supports<IQblStreamable>(loaded)->LoadFromStream(r.get(), nullptr, 1);
    EXPECT_EQ(loaded->GetAsArray(), (TIntegerDynArray{9, 2, 5}));
}

// ---- TIntegerSet

TEST(IntegerSet, BoundsAndDelimiterAfterConstruction) {
    TSet s;
    EXPECT_EQ(s->MinValue, -2147483647 - 1);
    EXPECT_EQ(s->MaxValue, 2147483647);
    EXPECT_EQ(s->RangeDelimiter(), "-");
    EXPECT_TRUE(s->GetSorted());
}

TEST(IntegerSet, TextIsReadAndWrittenAsRunsAndSingleValues) {
    struct Case {
        const char* text;
        std::vector<int> members;
        const char* written;
    } cases[] = {
        {"7-8, 1-3,5", {1, 2, 3, 5, 7, 8}, "1-3, 5, 7-8"},
        {"1-3,5", {1, 2, 3, 5}, "1-3, 5"},
        {"", {}, ""},
        {"4", {4}, "4"},
        {"1,", {1}, "1"},                  // a trailing comma is allowed
        {" 2 - 4 , 6 ", {2, 3, 4, 6}, "2-4, 6"}, // blanks around items and the delimiter
        {"3,1,2", {1, 2, 3}, "1-3"},
        {"5-5", {5}, "5"},
        {"1-2, 2-3", {1, 2, 3}, "1-3"},
        {"1, 3, 5", {1, 3, 5}, "1, 3, 5"},
        {"10-12, 14-15", {10, 11, 12, 14, 15}, "10-12, 14-15"},
        {"$A-$C", {10, 11, 12}, "10-12"}, // the platform's integer texts
    };
    for (const Case& c : cases) {
        TSet s;
        ASSERT_TRUE(s->TryAsString(c.text)) << c.text;
        EXPECT_EQ(s->GetAsArray(), TIntegerDynArray(c.members.begin(), c.members.end())) << c.text;
        EXPECT_EQ(s->AsString(), c.written) << c.text;
        // The written text reads back to the same members.
        TSet again;
        again->SetAsString(s->AsString());
        EXPECT_EQ(again->GetAsArray(), s->GetAsArray()) << c.text;
    }
}

TEST(IntegerSet, MalformedTextIsRefusedAndThePreviousMembersStay) {
    const char* refused[] = {"3-1", "1,,2", "x", "1-2-", ",1", "1-x", "a-3", "-", "8-", "-4", "1.5", "1 2",
                             "99999999999", "1-99999999999"};
    for (const char* text : refused) {
        TSet s;
        s->SetAsString("1-3, 9");
        EXPECT_FALSE(s->TryAsString(text)) << text;
        EXPECT_EQ(s->AsString(), "1-3, 9") << text;
        try {
            s->SetAsString(text);
            ADD_FAILURE() << text;
        } catch (const EIntegerSet& e) {
            EXPECT_EQ(e.Message(), std::string("Invalid set value: [") + text + "]!");
        }
        EXPECT_EQ(s->AsString(), "1-3, 9") << text;
    }
    TSet s;
    s->SetAsString("4-6");
    s->SetAsString("");
    EXPECT_EQ(s->GetCount(), 0);
}

TEST(IntegerSet, OpenEndsNeedBounds) {
    struct Case {
        const char* text;
        bool ok;
        const char* written;
    } cases[] = {
        {"-4", true, "1-4"},   {"8-", true, "8-10"}, {"0-3", true, "1-3"}, {"11", false, "5"},
        {"9-20", true, "9-10"}, {"-20", true, "1-10"}, {"-0", false, "5"}, {"12-", false, "5"},
        {"0", false, "5"},     {"2-4-", false, "5"},
    };
    for (const Case& c : cases) {
        TSet s;
        s->MinValue = 1;
        s->MaxValue = 10;
        s->Include(5);
        EXPECT_EQ(s->TryAsString(c.text), c.ok) << c.text;
        EXPECT_EQ(s->AsString(), c.written) << c.text;
    }
}

TEST(IntegerSet, AnotherDelimiterAllowsNegativeNumbers) {
    TSet s;
    s->SetRangeDelimiter("..");
    s->SetAsString("-3..-1, 4..5");
    EXPECT_EQ(s->GetAsArray(), (TIntegerDynArray{-3, -2, -1, 4, 5}));
    EXPECT_EQ(s->AsString(), "-3..-1, 4..5");
    EXPECT_FALSE(s->TryAsString("1..2.."));
}

TEST(IntegerSet, ValidStringUsesATemporarySet) {
    EXPECT_TRUE(TIntegerSet::ValidString("1-5", 1, 10, "-"));
    EXPECT_FALSE(TIntegerSet::ValidString("12", 1, 10, "-"));
    EXPECT_TRUE(TIntegerSet::ValidString("", 1, 10, "-"));
    EXPECT_TRUE(TIntegerSet::ValidString("1:3", 1, 10, ":"));
}

TEST(IntegerSet, ValuesOutsideTheBoundsAreRefused) {
    TSet s;
    s->MinValue = 1;
    s->MaxValue = 10;
    try {
        s->Include(11);
        ADD_FAILURE();
    } catch (const EIntegerSet& e) {
        EXPECT_EQ(e.Message(), "11 is an invalid value, must be in the range 1-10");
    }
    EXPECT_THROW(s->IncludeRange(0, 3), EIntegerSet);
    EXPECT_THROW(s->Include(TIntegerDynArray{2, 0}), EIntegerSet);
    EXPECT_EQ(s->AsString(), "2"); // included before the bad one
    EXPECT_NO_THROW(s->ExcludeRange(-100, 100)); // not validated
    EXPECT_EQ(s->GetCount(), 0);
}

TEST(IntegerSet, IncludeExcludeAndMembership) {
    TSet s;
    EXPECT_EQ(s->Include(5), 0);
    EXPECT_EQ(s->Include(5), 0);
    s->IncludeRange(1, 3);
    s->IncludeRange(9, 7); // nothing for a reversed range
    EXPECT_EQ(s->AsString(), "1-3, 5");
    EXPECT_TRUE(s->InSet(2));
    EXPECT_FALSE(s->InSet(4));
    EXPECT_TRUE(s->InSet(TIntegerDynArray{1, 5}));
    EXPECT_FALSE(s->InSet(TIntegerDynArray{1, 4}));
    EXPECT_TRUE(s->InSet(TIntegerDynArray{}));
    s->Exclude(2);
    s->ExcludeRange(5, 9);
    EXPECT_EQ(s->AsString(), "1, 3");
    // Through the integer list interface the text stays the list form.
    EXPECT_EQ(s->GetAsString(), "1, 3");
}

TEST(IntegerSet, RunsReachTheEndsOfTheIntegerRange) {
    TSet s;
    s->IncludeRange(2147483646, 2147483647);
    s->IncludeRange(-2147483647 - 1, -2147483647);
    s->SetRangeDelimiter("..");
    EXPECT_EQ(s->AsString(), "-2147483648..-2147483647, 2147483646..2147483647");
}

TEST(IntegerSet, ARangeTooLargeForAListIsRefusedAtOnce) {
    TSet s;
    s->Include(1);
    EXPECT_THROW(s->IncludeRange(0, 200000000), EDataListError);
    EXPECT_FALSE(s->TryAsString("0-200000000"));
    EXPECT_EQ(s->AsString(), "1");
}

TEST(IntegerSet, ByteSetTakesTheLowEightBits) {
    TSet s;
    s->Include(1);
    s->Include(257);
    TByteSet b = s->GetAsByteSet();
    EXPECT_EQ(b.count(), 1u);
    EXPECT_TRUE(b.test(1));
    s->Include(-1);
    EXPECT_TRUE(s->GetAsByteSet().test(255));
}

TEST(IntegerSet, AssignValidatesAgainstItsOwnBoundsAndKeepsThem) {
    TSet source, dest;
    source->SetAsString("1-3");
    dest->MinValue = 0;
    dest->MaxValue = 5;
    dest->SetRangeDelimiter(":");
    dest->Assign(source.Obj);
    EXPECT_EQ(dest->AsString(), "1:3");
    EXPECT_EQ(dest->MaxValue, 5);

    source->Include(9);
    EXPECT_THROW(dest->Assign(source.Obj), EIntegerSet);

    // From a plain integer list the items are copied as the list's assignment copies them.
    Intf<IIntegerList> plain(ListOf({4, 2}));
    dest->Assign(static_cast<TIntegerList*>(plain->GetAsObject()));
    EXPECT_EQ(dest->GetAsArray(), (TIntegerDynArray{2, 4}));
}

// ---- TIntegerHash

TEST(IntegerHash, KeysMapToValuesInKeyOrder) {
    Intf<IIntegerHash> h(Rtl::New<TIntegerHash>());
    EXPECT_EQ(h->AddKey(5, 50), 0);
    EXPECT_EQ(h->AddKey(5, 60), 0);
    EXPECT_EQ(h->IntegerAtKey(5), 50);
    EXPECT_EQ(h->IntegerAtKey(6), -1);
    h->Clear();
    h->AddKey(9, 90);
    h->AddKey(2, 20);
    EXPECT_EQ(h->Values(), (TIntegerDynArray{20, 90}));
    h->DeleteKey(9);
    h->DeleteKey(7);
    EXPECT_EQ(h->Values(), (TIntegerDynArray{20}));
}

TEST(IntegerHash, DuplicateRules) {
    Intf<IIntegerHash> h(Rtl::New<TIntegerHash>());
    EXPECT_EQ(h->GetDuplicates(), Rtl::dupIgnore);
    h->SetDuplicates(Rtl::dupAccept);
    h->AddKey(1, 10);
    h->AddKey(1, 11);
    EXPECT_EQ(h->Values().size(), 2u);
    h->SetDuplicates(Rtl::dupError);
    try {
        h->AddKey(1, 12);
        ADD_FAILURE();
    } catch (const EDuplicateKey& e) {
        EXPECT_EQ(e.Message(), "List does not allow duplicates!");
    }
    auto* hash = static_cast<TIntegerHash*>(Rtl::Supports<IIntfPersistent>(h)->GetAsObject());
    EXPECT_EQ(hash->DataSize(), 8);
    h->AddKey(-1, -1);
    const std::int32_t key = -1;
    EXPECT_EQ(hash->IndexOfKey(&key), 0); // tells a stored -1 from a missing key
}

// ---- TBitSet

TEST(BitSet, IndexArraysOfSetAndClearBits) {
    TBitSet b(8);
    b.SetBits(1, true);
    b.SetBits(6, true);
    EXPECT_EQ(b.GetAsIntegerDynArray(true), (TIntegerDynArray{1, 6}));
    EXPECT_EQ(b.GetAsIntegerDynArray(false), (TIntegerDynArray{0, 2, 3, 4, 5, 7}));
    b.SetAsIntegerDynArray(true, {0, 10});
    EXPECT_EQ(b.Size(), 11);
    EXPECT_EQ(b.GetAsIntegerDynArray(true), (TIntegerDynArray{0, 1, 6, 10}));
    b.SetAsIntegerDynArray(false, {1, 6});
    EXPECT_EQ(b.GetAsIntegerDynArray(true), (TIntegerDynArray{0, 10}));
    EXPECT_THROW(b.SetAsIntegerDynArray(true, {-1}), Rtl::EBitsError);
}
