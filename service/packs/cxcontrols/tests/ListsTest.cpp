/*
 * Exercises the integer list and the method list through their public calls. The integer list is
 * tried on its range rules, on ordering and copying, and inside a small component whose streamed
 * bytes are compared, read back and written against an ancestor. The method list is tried with
 * bound listeners while its slots are emptied and refilled. Within a test, later checks build on
 * the state earlier calls left, so statements cannot be reordered freely.
 */
#include "service/packs/cxcontrols/CXClasses.h"
#include "service/packs/cxcontrols/CXIntList.h"

#include "platform/rtl/Filer.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

namespace CXListsTests {

using namespace CXControls;
using TnTest::MessageOf;

TEST(IntegerList, RangesAtTheirEdges) {
    TIntegerList list;
    list.SetMin(5);
    list.SetMax(5);
    EXPECT_EQ(list.Min(), 5);
    list.Add(-100); // Min = Max: no range
    list.Add(100);
    // The list must be empty here: the stored 100 would make SetMax(10) fail, as SetMax(1) does
    // below on a list holding 2.
    list.Clear();
    list.SetMax(10);
    list.Add(5);
    list.Add(10);
    EXPECT_EQ(MessageOf<EOutOfRange>([&] { list.Add(11); }), "Value must be within 5..10");
    EXPECT_EQ(MessageOf<EOutOfRange>([&] { list.SetItem(0, 4); }), "Value must be within 5..10");
    EXPECT_EQ(MessageOf<EOutOfRange>([&] { list.Insert(0, 4); }), "Value must be within 5..10");
    // The three refused calls changed nothing, so just 5 and 10 are in the list.
    EXPECT_EQ(list.Count(), 2);
    TIntegerList two;
    two.Add(2);
    EXPECT_EQ(MessageOf<EOutOfRange>([&] { two.SetMin(3); }),
              "Unable to set new minimum value.\rList contains values below 3");
    EXPECT_EQ(two.Min(), 0);
    EXPECT_EQ(MessageOf<EOutOfRange>([&] { two.SetMax(1); }),
              "Unable to set new maximum value.\rList contains values above 1");
    TIntegerList raise;
    raise.SetMax(10);
    raise.Add(10);
    // Without this the stored 10 would lie below the new minimum and SetMin(20) would raise.
    raise.Clear();
    raise.SetMin(20);
    // A minimum above the maximum pulls the maximum along: 0..10 becomes 20..20. Below, the
    // reverse happens, when SetMax(-7) pulls the minimum down from -5.
    EXPECT_EQ(raise.Min(), 20);
    EXPECT_EQ(raise.Max(), 20);
    raise.SetMin(-5);
    raise.SetMax(-7);
    EXPECT_EQ(raise.Min(), -7);
    EXPECT_EQ(MessageOf<Rtl::EListError>([&] { list.GetItem(2); }), "List index out of bounds (2)");
    EXPECT_THROW(list.GetItem(-1), Rtl::EListError);
    EXPECT_THROW(list.Delete(5), Rtl::EListError);
}

TEST(IntegerList, OrderSortTextAndAssign) {
    TIntegerList list;
    for (int v : {5, -3, 9, 5, 0, 12, -8}) list.Add(v);
    // 5 is stored at 0 and 3; the first match counts.
    EXPECT_EQ(list.IndexOf(5), 0);
    EXPECT_EQ(list.IndexOf(77), -1);
    // The exchange gives -3, 5, 9, 5, 0, 12, -8; the move then takes -3 from the front to index 6
    // and shifts the others down by one.
    list.Exchange(0, 1);
    list.Move(0, 6);
    EXPECT_EQ(list.GetCommaText(), "5, 9, 5, 0, 12, -8, -3");
    list.Sort();
    EXPECT_EQ(list.GetCommaText(), "-8, -3, 0, 5, 5, 9, 12");
    EXPECT_EQ(TIntegerList().GetCommaText(), "");
    list.Delete(0);
    EXPECT_EQ(list[0], -3);
    TIntegerList target;
    target.SetMin(-10);
    target.SetMax(20);
    target.Assign(&list);
    EXPECT_TRUE(target.Equals(&list));
    EXPECT_EQ(target.Min(), -10); // the range stays the target's
    EXPECT_EQ(target.Max(), 20);
    TIntegerList narrow;
    narrow.SetMax(3);
    // The range of narrow is 0..3, so values such as -3 and 12 cannot be copied into it.
    EXPECT_THROW(narrow.Assign(&list), EOutOfRange);
    target.Add(1);
    EXPECT_FALSE(target.Equals(&list));
    EXPECT_THROW(target.Assign(nullptr), Rtl::EConvertError);
}

// A component that keeps an integer list with its form.
class THolder : public Rtl::TComponent {
    TN_CLASS(THolder, Rtl::TComponent)
public:
    THolder() : Rtl::TComponent(nullptr) {}
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<THolder>()
                                                     .Property("Stops", &THolder::GetStops, &THolder::SetStops)
                                                     .Build();
        return table;
    }
    TIntegerList* GetStops() { return &FStops; }
    // Copies the values into the holder's own list, so the caller keeps its list and GetStops goes
    // on returning the same pointer.
    void SetStops(TIntegerList* list) { FStops.Assign(list); }

private:
    TIntegerList FStops;
};

// Returns the raw bytes of the written form. The size is passed explicitly because the data
// contains zero bytes, which would otherwise end the string early.
std::string Streamed(THolder& h, THolder* ancestor = nullptr) {
    Rtl::TMemoryStream s;
    Rtl::TWriter w(&s);
    w.WriteRootComponent(&h, ancestor);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

TEST(IntegerList, StoredFormWithItsOwnersForm) {
    THolder empty;
    empty.SetName("H");
    const std::string nothing = Streamed(empty);
    // Ten bytes hold the two length-prefixed names, and two zeros close the property list and the
    // child list. The explicit 12 keeps those zeros in the expected string.
    EXPECT_EQ(nothing, std::string("\x07THolder\x01H\x00\x00", 12)); // no values at all
    THolder h;
    h.SetName("H");
    h.GetStops()->SetMin(-1);
    h.GetStops()->SetMax(300);
    h.GetStops()->Add(7);
    h.GetStops()->Add(200);
    const std::string text = Streamed(h);
    // "Stops.Min" -1, "Stops.Max" 300, "Stops.Integers" (7, 200), in this order.
    const std::string expected = std::string("\x07THolder\x01H", 10) + "\x09Stops.Min" + std::string("\x02\xFF", 2) +
                                 "\x09Stops.Max" + std::string("\x03\x2C\x01", 3) + "\x0EStops.Integers" +
                                 std::string("\x01\x02\x07\x03\xC8\x00\x00", 7) + std::string("\x00\x00", 2);
    // Integers take the shortest form: -1 is the single byte FF after 02, while 300 is 2C 01, low
    // byte first, after 03. 200 also needs two bytes, since a signed byte ends at 127.
    EXPECT_EQ(text, expected);
    THolder copy;
    Rtl::TStringStream in(text);
    Rtl::TReader r(&in);
    r.ReadRootComponent(&copy);
    EXPECT_TRUE(copy.GetStops()->Equals(h.GetStops()));
    EXPECT_EQ(copy.GetStops()->Min(), -1);
    EXPECT_EQ(copy.GetStops()->Max(), 300);
    // With an equal ancestor the items are left out; with another one they are written.
    THolder same;
    same.GetStops()->Add(7);
    same.GetStops()->Add(200);
    // Only the items decide this: same has no range of its own, yet its equal values 7 and 200
    // suffice to leave them out.
    EXPECT_EQ(Streamed(h, &same).find("Integers"), std::string::npos);
    same.GetStops()->Add(1);
    EXPECT_NE(Streamed(h, &same).find("Integers"), std::string::npos);
    THolder none;
    none.SetName("H");
    none.GetStops()->Add(1);
    THolder emptyAncestor;
    EXPECT_NE(Streamed(none, &emptyAncestor).find("Integers"), std::string::npos);
}

// ---- Method lists

struct TListener {
    int Calls = 0;
    void Heard(int) { ++Calls; }
};
using THeard = Rtl::TMethod<void(int)>;

// Count covers the assigned methods and Capacity all slots, empty ones included. Removing B from
// A, B, C leaves A, C and an empty slot, so Count is 2 while Capacity stays 3.
TEST(MethodList, SlotsAreReusedAndHolesTravelToTheEnd) {
    TListener a, b, c, d;
    const TMethodPtr A = TMethodPtr::From(THeard::Bind<&TListener::Heard>(&a));
    const TMethodPtr B = TMethodPtr::From(THeard::Bind<&TListener::Heard>(&b));
    const TMethodPtr C = TMethodPtr::From(THeard::Bind<&TListener::Heard>(&c));
    const TMethodPtr D = TMethodPtr::From(THeard::Bind<&TListener::Heard>(&d));
    TMethodList list;
    list.Add(A);
    list.Add(B);
    list.Add(C);
    list.Remove(B);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 3);
    EXPECT_EQ(list.GetItem(0), A);
    EXPECT_EQ(list.GetItem(1), C);
    EXPECT_FALSE(TMethodList::MethodAssigned(list.GetItem(2)));
    list.Add(D);
    EXPECT_EQ(list.Capacity(), 3); // the empty slot was filled
    EXPECT_EQ(list.IndexOf(D), 2);
    EXPECT_EQ(list.IndexOf(B), -1);
    // The stored pair must be turned back into its typed signature before it can be called; the
    // call reaches c, whose method sits in slot 1.
    list.GetItem(1).As<void(int)>()(5);
    EXPECT_EQ(c.Calls, 1);
    list.Delete(0);
    EXPECT_EQ(list.GetItem(0), C);
    EXPECT_EQ(list.GetItem(1), D);
    // Index 3 is the first one refused although only two methods remain, because the bound is the
    // capacity and an empty slot can still be read.
    EXPECT_EQ(MessageOf<Rtl::EListError>([&] { list.GetItem(3); }), "List index out of bounds (3)");
    EXPECT_THROW(list.GetItem(-1), Rtl::EListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 3);
    list.Remove(TMethodPtr()); // an unassigned method matches the empty slots and removes nothing
    EXPECT_EQ(list.Capacity(), 3);
    // A reference without its object counts as unassigned.
    EXPECT_FALSE(TMethodList::MethodAssigned(TMethodPtr{A.Code, nullptr}));
    TMethodPtr m = A;
    // Resets the variable it is given, here the copy m, so A stays usable.
    TMethodList::FreeMethod(m);
    EXPECT_FALSE(TMethodList::MethodAssigned(m));
}

} // namespace CXListsTests
