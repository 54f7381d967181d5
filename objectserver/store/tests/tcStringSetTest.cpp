/*
 * Checks a string set that keeps its items sorted and unique, writes itself as XML, and is
 * combined by intersection, union and difference. Sets are filled through one helper, and results
 * are read back as vectors, so each comparison also checks the order.
 */
#include "objectserver/store/tcStringSet.h"

#include <gtest/gtest.h>

using namespace Vantor4;
using Rtl::Intf;

namespace {

Intf<ItcStringSet> Set(const std::vector<std::string>& items) {
    Intf<ItcStringSet> s = CotcStringSet::CreateInstance();
    s->Assign(items);
    return s;
}

using V = std::vector<std::string>;

} // namespace

TEST(tcStringSetTest, AssignSortsByBytesAndDropsDuplicates) {
    Intf<ItcStringSet> s = Set({"b", "a", "B", "b", "\xC3\xA4", "a"});
    // Order is by unsigned byte value: B is 0x42, a is 0x61, and the two-byte character starts
    // with 0xC3, so it comes last.
    EXPECT_EQ(s->GetStrings(), (V{"B", "a", "b", "\xC3\xA4"}));
    EXPECT_EQ(s->GetCount(), 4);
    EXPECT_FALSE(s->IsEmpty());
    EXPECT_TRUE(CotcStringSet::CreateInstance()->IsEmpty());
}

TEST(tcStringSetTest, AsXMLEscapesElementsAndWritesAnEmptySetAsEmptyTag) {
    EXPECT_EQ(Set({"b", "a<&>\"'"})->AsXML(),
              "<set><element>a&lt;&amp;&gt;&quot;&apos;</element><element>b</element></set>");
    EXPECT_EQ(CotcStringSet::CreateInstance()->AsXML(), "<set/>");
}

TEST(tcStringSetTest, SetOperations) {
    struct Case {
        V a, b, intersection, unite, difference;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, {"b", "c", "d"}, {"b", "c"}, {"a", "b", "c", "d"}, {"a"}},
        {{"a"}, {}, {}, {"a"}, {"a"}},
        {{}, {"a"}, {}, {"a"}, {}},
        {{"x", "y"}, {"x", "y"}, {"x", "y"}, {"x", "y"}, {}},
    };
    // For abc and bcd the intersection is bc, the union abcd and the difference a, which holds
    // what only the first set has.
    for (const Case& c : cases) {
        Intf<ItcStringSet> a = Set(c.a), b = Set(c.b);
        EXPECT_EQ(CotcStringSet::Intersection(a.get(), b.get())->GetStrings(), c.intersection);
        EXPECT_EQ(CotcStringSet::Union(a.get(), b.get())->GetStrings(), c.unite);
        EXPECT_EQ(CotcStringSet::Difference(a.get(), b.get())->GetStrings(), c.difference);
    }
    // A missing set counts as empty.
    Intf<ItcStringSet> a = Set({"a", "b"});
    EXPECT_EQ(CotcStringSet::Union(nullptr, a.get())->GetStrings(), (V{"a", "b"}));
    EXPECT_EQ(CotcStringSet::Difference(a.get(), nullptr)->GetStrings(), (V{"a", "b"}));
    EXPECT_TRUE(CotcStringSet::Intersection(a.get(), nullptr)->IsEmpty());
    // Difference depends on the side: a missing first set leaves nothing, while a missing second
    // one removes nothing.
    EXPECT_TRUE(CotcStringSet::Difference(nullptr, a.get())->IsEmpty());
}
