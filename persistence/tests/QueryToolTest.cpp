// Query texts: terms, trees, the combination of many terms, the term builders' nil cases, descriptors and their
// steps, and the query tool's manager check.

#include "persistence/impQuery.h"

#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

namespace QueryToolTests {
using namespace BaseStore;

// Checks the query tool by what it returns: most tests build a query through the test-access
// interface, render it with Text and compare the exact string, while later ones read a
// descriptor's steps and the manager check. The fixture makes a new tool for each test, so no
// state passes between them. Letter supplies terms whose text is one letter, which keeps the
// nesting of a combination readable. A null query renders as "(nil)", which keeps a term that was
// not made distinct from a query with empty text.
struct TQueryToolFixture : ::testing::Test {
    Rtl::Intf<IQueryToolTestAccess> Tool{Rtl::New<TQueryTool>()};
    std::string Text(const Rtl::Intf<IBaseQuery>& q) { return q ? q->GetQueryString() : std::string("(nil)"); }
    // A term whose text is the letter alone, so that combinations read as in the examples.
    Rtl::Intf<IBaseQuery> Letter(const std::string& letter) {
        struct TLetter : TBaseQuery {
            std::string L;
            std::string GetQueryString() override { return L; }
        };
        // The concrete pointer is needed to set L before the object is handed out as IBaseQuery;
        // the returned Intf then holds it.
        auto* q = Rtl::New<TLetter>();
        q->L = letter;
        return Rtl::Intf<IBaseQuery>(static_cast<IBaseQuery*>(q));
    }
};

TEST_F(TQueryToolFixture, SimpleTermText) {
    EXPECT_EQ(Text(Tool->CreateSimpleQuery("Name", "Run 1", "eq")), "<eq><tag>Name</tag><value>Run 1</value></eq>");
    // Markup characters in the value must come out escaped, or they would break the element around
    // them.
    EXPECT_EQ(Text(Tool->CreateSimpleQuery("Name", "a<b&c", "like")),
              "<like><tag>Name</tag><value>a&lt;b&amp;c</value></like>");
    // Blanks only: a term is made, its value element is empty.
    EXPECT_EQ(Text(Tool->CreateSimpleQuery("Name", "   ", "eq")), "<eq><tag>Name</tag><value/></eq>");
    // An empty string, unlike blanks, makes no term at all: the caller gets a null query.
    EXPECT_FALSE(Tool->CreateSimpleQuery("Name", "", "eq"));
}

TEST_F(TQueryToolFixture, TermBuildersTable) {
    struct Case {
        Rtl::Intf<IBaseQuery> Query;
        const char* Expected;
    };
    // The bool after the value decides whether a star makes a pattern: with true, ab* becomes a
    // like term, with false it stays an eq term. "Any" gives no term under either flag, while
    // "any" is an ordinary value, so case matters. Doubles are written with up to 15 significant
    // digits, and dates of zero or below give no term.
    const Case cases[] = {
        {Tool->CreateSimpleQuery("N", "Any", true), "(nil)"},
        {Tool->CreateSimpleQuery("N", "", true), "(nil)"},
        {Tool->CreateSimpleQuery("N", "any", true), "<eq><tag>N</tag><value>any</value></eq>"},
        {Tool->CreateSimpleQuery("N", "Any", false), "(nil)"},
        {Tool->CreateSimpleQuery("N", "ab*", true), "<like><tag>N</tag><value>ab*</value></like>"},
        {Tool->CreateSimpleQuery("N", "ab*", false), "<eq><tag>N</tag><value>ab*</value></eq>"},
        {Tool->CreateSimpleQuery("N", std::int32_t(-42), "gt"), "<gt><tag>N</tag><value>-42</value></gt>"},
        {Tool->CreateSimpleQuery("N", true, "eq"), "<eq><tag>N</tag><value>1</value></eq>"},
        {Tool->CreateSimpleQuery("N", false, "eq"), "<eq><tag>N</tag><value>0</value></eq>"},
        {Tool->CreateNumericQuery("N", 2.5, "lt"), "<lt><tag>N</tag><value>2.5</value></lt>"},
        {Tool->CreateNumericQuery("N", 1.0 / 3.0, "lt"), "<lt><tag>N</tag><value>0.333333333333333</value></lt>"},
        {Tool->CreateDateQuery("D", 0, "eq"), "(nil)"},
        {Tool->CreateDateQuery("D", -3, "eq"), "(nil)"},
        // 2024-03-05 14:30 (days since 1899-12-30): the day alone.
        {Tool->CreateDateQuery("D", 45356.6041666667, "ge"), "<ge><tag>D</tag><value>2024-03-05</value></ge>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.Query), c.Expected);
}

TEST_F(TQueryToolFixture, NodesAndCombinations) {
    auto a = Letter("A"), b = Letter("B");
    EXPECT_EQ(Text(Tool->CreateQueryNode(a.get(), b.get(), "and")), "<and>AB</and>");
    // One operand comes back without an operator element around it. With neither, the result is a
    // query with empty text, not a null one, since Text would then answer "(nil)".
    EXPECT_EQ(Text(Tool->CreateQueryNode(nullptr, b.get(), "and")), "B");
    EXPECT_EQ(Text(Tool->CreateQueryNode(a.get(), nullptr, "and")), "A");
    EXPECT_EQ(Text(Tool->CreateQueryNode(nullptr, nullptr, "and")), "");

    TQueryList list;
    EXPECT_FALSE(Tool->CombineQueries(list, "op"));
    // Terms are paired level by level: with five, AB and CD are made first, then joined, and the
    // unpaired E is carried up to become the right side of the outermost op.
    const char* expected[] = {"A", "<op>AB</op>", "<op><op>AB</op>C</op>", "<op><op>AB</op><op>CD</op></op>",
                              "<op><op><op>AB</op><op>CD</op></op>E</op>"};
    const char* letters[] = {"A", "B", "C", "D", "E"};
    for (int n = 0; n < 5; ++n) {
        // The list grows from round to round, so a CombineQueries call that altered it would spoil
        // the next round's size or text. The temporary from Letter ends with this statement; the
        // list has to keep the term alive.
        Tool->AddQueryToList(Letter(letters[n]).get(), list);
        Tool->AddQueryToList(nullptr, list); // nil terms stand for no condition
        ASSERT_EQ(list.size(), static_cast<std::size_t>(n + 1));
        EXPECT_EQ(Text(Tool->CombineQueries(list, "op")), expected[n]) << n + 1 << " terms";
    }
}

TEST_F(TQueryToolFixture, DescriptorSteps) {
    // The Intf returned by As ends with this statement, but the raw pointer stays valid because
    // the fixture's Tool still holds the object.
    auto* tool = static_cast<TQueryTool*>(Rtl::As<IQueryTool>(Tool).get());
    ASSERT_NE(tool, nullptr);
    Rtl::Intf<IQueryObjectDescriptor> d = Tool->CreateDescriptor("RunName", qtNumber, "value");
    EXPECT_EQ(d->GetName(), "RunName");
    EXPECT_EQ(d->GetValueType(), qtNumber);
    EXPECT_EQ(d->GetValueAttributeName(), "value");
    EXPECT_FALSE(d->GetRootDescriptor());
    EXPECT_EQ(d->GetItemCount(), 0);
    // Making the descriptor a root adds a step of its own, the signature expected at index 0, so
    // the calls below account for seven of the eight steps.
    tool->MakeDescriptorRoot(d.get());
    d->AddList("Samples");
    // The flag picks the form of the step: true gives an obj named item, false a bare item tag
    // without attribute or value.
    d->AddListItem(true);
    d->AddListItem(false);
    d->AddObject("TEMSample", otClass);
    d->AddObject("Well", otName);
    d->AddProperty("Color");
    d->AddTag("a", "t", "v");
    EXPECT_TRUE(d->GetRootDescriptor());
    const char* steps[][3] = {{"signature", "objectstream", "KXOS"}, {"name", "list", "Samples"},
                              {"name", "obj", "item"},               {"", "item", ""},
                              {"class", "obj", "TEMSample"},         {"name", "obj", "Well"},
                              {"name", "prop", "Color"},             {"a", "t", "v"}};
    ASSERT_EQ(d->GetItemCount(), 8);
    for (int i = 0; i < 8; ++i) {
        Rtl::Intf<IQueryDescriptorItem> item = d->GetItems(i);
        EXPECT_EQ(item->GetAttribute(), steps[i][0]);
        EXPECT_EQ(item->GetTag(), steps[i][1]);
        EXPECT_EQ(item->GetValue(), steps[i][2]);
    }
    EXPECT_EQ(TnTest::MessageOf<Rtl::EListError>([&] { d->GetItems(8); }), "List index out of bounds (8)");
}

TEST_F(TQueryToolFixture, ToolNameVersionAndManager) {
    Rtl::Intf<IQueryTool> tool = Rtl::As<IQueryTool>(Tool);
    EXPECT_EQ(tool->GetName(), "TQueryTool");
    EXPECT_EQ(tool->GetVersion(), 1);
    TInterfaceDynArray list;
    std::vector<std::string> names;
    tool->GetDescriptors(0, list, names);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(names.empty());
    auto* impl = static_cast<TQueryTool*>(tool.get());
    try {
        // The fixture gives the tool no manager, so the check has to raise.
        impl->AssertPersistenceMgr();
        FAIL() << "no exception";
    } catch (const EPersistenceMgr& e) {
        EXPECT_EQ(e.Message(), "TQueryTool does not have a persistence manager.");
        EXPECT_EQ(e.ErrorNo(), 1811);
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
    }
}

} // namespace QueryToolTests
