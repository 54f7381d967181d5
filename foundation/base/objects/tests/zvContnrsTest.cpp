/*
 * Checks the two-key map of interface references through its interface: key comparison, creation
 * of inner lists, lifetime of stored values and sort order. Values are TValue objects that count
 * themselves in g_alive, so a reference held too long or dropped too early shows up as a wrong
 * number. The map is itself counted, and clearing the last reference to it must release what it
 * still stores.
 */
#include "foundation/base/objects/zvContnrs.h"

#include "platform/rtl/Lists.h"

#include <gtest/gtest.h>

namespace ZvContnrsTests {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

int g_alive = 0;

class TValue : public Rtl::TInterfacedObject {
    TN_CLASS(TValue, Rtl::TInterfacedObject)
public:
    TValue() { ++g_alive; }
    ~TValue() override { --g_alive; }
};

Intf<Rtl::IInterface> NewValue() { return Intf<Rtl::IInterface>(Rtl::New<TValue>()); }

} // namespace

TEST(StringHashMatrix, KeysCompareWithoutLetterCase) {
    Intf<IStringHashMatrix> m(Rtl::New<TStringHashMatrix>());
    auto v = NewValue();
    m->SetItems("Plate", "Well", v.get());
    EXPECT_TRUE(m->HasItem("PLATE", "well"));
    EXPECT_TRUE(m->GetItems("plate", "WELL") == v);
    EXPECT_FALSE(m->GetItems("plate", "other"));
    EXPECT_FALSE(m->GetItems("none", "well"));
}

TEST(StringHashMatrix, HasItemCreatesNothingButGetIndex2Does) {
    Intf<IStringHashMatrix> m(Rtl::New<TStringHashMatrix>());
    EXPECT_FALSE(m->HasItem("a", "b"));
    EXPECT_EQ(m->GetIndex1()->Count(), 0);
    // Asking for the inner list enters the key with an empty list, which is why the outer count
    // goes from 0 to 1.
    Rtl::TStringList* inner = m->GetIndex2("a");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Count(), 0);
    EXPECT_EQ(m->GetIndex1()->Count(), 1);
    EXPECT_EQ(m->GetIndex1()->Objects(0), inner);
    EXPECT_EQ(m->GetIndex2("A"), inner);
    EXPECT_FALSE(m->HasItem("a", "b"));
}

TEST(StringHashMatrix, EachStoredReferenceIsHeldOnceAndReleasedWhenReplacedOrDeleted) {
    g_alive = 0;
    Intf<IStringHashMatrix> m(Rtl::New<TStringHashMatrix>());
    // The temporary from NewValue() is gone at the end of the statement, so from then on the value
    // lives by the map's reference alone.
    m->Add("k1", "a", NewValue().get());
    m->Add("k1", "b", NewValue().get());
    m->Add("k2", "a", NewValue().get());
    EXPECT_EQ(g_alive, 3);

    m->SetItems("k1", "a", NewValue().get()); // the first value is released
    EXPECT_EQ(g_alive, 3);
    m->SetItems("k1", "b", nullptr); // the key stays, without a value
    EXPECT_EQ(g_alive, 2);
    EXPECT_TRUE(m->HasItem("k1", "b"));
    EXPECT_FALSE(m->GetItems("k1", "b"));

    m->Delete("k2", "a"); // the last key2 of k2: k2 goes too
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(m->GetIndex1()->IndexOf("k2"), -1);
    m->Delete("k2", "a"); // absent: nothing happens
    m->Delete("k1", "zz");
    // Both "a" and "b" still count: storing a null reference removed the value of "b" but not its
    // key.
    EXPECT_EQ(m->GetIndex2("k1")->Count(), 2);

    m = nullptr;
    EXPECT_EQ(g_alive, 0);
}

TEST(StringHashMatrix, ListsAreSortedByKey) {
    Intf<IStringHashMatrix> m(Rtl::New<TStringHashMatrix>());
    // Null values suffice here because the order depends on the keys. Without regard to case it is
    // Alpha, bravo, charlie, delta.
    for (const char* k : {"delta", "Alpha", "charlie", "bravo"}) m->Add(k, "x", nullptr);
    Rtl::TStringList* outer = m->GetIndex1();
    ASSERT_EQ(outer->Count(), 4);
    EXPECT_EQ(outer->Strings(0), "Alpha");
    EXPECT_EQ(outer->Strings(3), "delta");
}

} // namespace ZvContnrsTests
