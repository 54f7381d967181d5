/*
 * Checks XML search paths: descriptor text is made into a path, the path is run against a parsed
 * document, and the hits are compared by their id attributes. Small helpers build the descriptors
 * and flatten the results, and most tests search one shared document. Further tests cover
 * descriptor errors, an older descriptor form, writing a path back to XML, and bundles that run
 * several paths in one search. Two stub classes implement the path and root interfaces just far
 * enough to reach the checks for foreign objects.
 */
#include "foundation/util/xml/tcXML.h"
#include "foundation/util/xml/xmlError.h"
#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// Steps are inserted as raw markup, so any escaping is up to the caller. The extra text follows
// the closing quote of the alignment directly and must therefore start with a space.
std::string Descriptor(const std::string& alignment, const std::vector<std::string>& steps,
                       const std::string& extra = "") {
    std::string r = "<path version=\"1.0\" alignment=\"" + alignment + "\"" + extra + ">";
    for (const auto& s : steps) r += "<node>" + s + "</node>";
    return r + "</path>";
}
std::string Tag(const std::string& t) { return "<TagName>" + t + "</TagName>"; }

// Keeps the order of the list, so a comparison with the result also checks the order of the hits.
std::vector<std::string> Ids(IxmlVecReader* v) {
    std::vector<std::string> r;
    for (std::int32_t i = 0; i < v->GetSize(); ++i) r.push_back(v->GetReaders(i)->GetAttributes()->GetValue("id"));
    return r;
}
using Ids_ = std::vector<std::string>;

// Ids follow document order. Element 1 holds 2 (with 3 inside) and 4 (with 5 inside); 6 stands
// alone at the top; 7 holds 8, which holds 9. The top level is thus 1, 6 and 7, and the leaves are
// 3, 5, 6 and 9.
const char* kDoc = "<a id='1'><a id='2'><b id='3'/></a><b id='4'><c id='5'/></b></a><b id='6' k='v'/>"
                   "<x id='7'><a id='8' k='w'><b id='9' k='v'/></a></x>";

} // namespace

TEST(XmlPath, RootAndAnyAlignment) {
    auto doc = CoxmlRoot::CreateInstance(kDoc);
    auto root = CoxmlPath::CreateInstance(Descriptor("root", {Tag("a")}));
    ASSERT_TRUE(root->GetIsValid()) << root->GetError()->GetMessage();
    EXPECT_EQ(root->GetError()->GetIdentifier(), "XMLOK");
    EXPECT_EQ(root->GetAlignment(), xpaRoot);
    // Root alignment ties the first step to a top-level element, so the nested a elements 2 and 8
    // drop out.
    EXPECT_EQ(Ids(doc->SearchForPath(root.get()).get()), (Ids_{"1"}));
    auto any = CoxmlPath::CreateInstance(Descriptor("any", {Tag("a")}));
    EXPECT_EQ(Ids(doc->SearchForPath(any.get()).get()), (Ids_{"1", "2", "8"}));
    auto ab = CoxmlPath::CreateInstance(Descriptor("any", {Tag("a"), Tag("b")}));
    // Consecutive steps mean parent and direct child: 3 lies in 2, 4 in 1 and 9 in 8. Element 6 is
    // a b too, but has no a above it.
    EXPECT_EQ(Ids(doc->SearchForPath(ab.get()).get()), (Ids_{"3", "4", "9"}));
    auto rootAB = CoxmlPath::CreateInstance(Descriptor("root", {Tag("a"), Tag("b")}));
    // Only 4 has a top-level a as its parent; the parents of 3 and 9 are themselves nested.
    EXPECT_EQ(Ids(doc->SearchForPath(rootAB.get()).get()), (Ids_{"4"}));
}

TEST(XmlPath, LeafAlignmentEndsAtLeaves) {
    auto doc = CoxmlRoot::CreateInstance(kDoc);
    auto leaf = CoxmlPath::CreateInstance(Descriptor("leaf", {Tag("a"), Tag("b")}));
    EXPECT_EQ(leaf->GetAlignment(), xpaLeaf);
    // b 4 has a child element: not a leaf.
    EXPECT_EQ(Ids(doc->SearchForPath(leaf.get()).get()), (Ids_{"3", "9"}));
}

TEST(XmlPath, AttributeConstraints) {
    auto doc = CoxmlRoot::CreateInstance(kDoc);
    // A value without a name is met by an attribute of whatever name; here k='v' on 6 and 9 meets
    // it.
    auto valueOnly = CoxmlPath::CreateInstance(Descriptor("any", {Tag("b") + "<AttrValue>v</AttrValue>"}));
    EXPECT_EQ(Ids(doc->SearchForPath(valueOnly.get()).get()), (Ids_{"6", "9"}));
    // With no TagName the tag is left open, so the a element 8 is found beside the b elements 6
    // and 9.
    auto nameOnly = CoxmlPath::CreateInstance(Descriptor("any", {"<AttrName>k</AttrName>"}));
    EXPECT_EQ(Ids(doc->SearchForPath(nameOnly.get()).get()), (Ids_{"6", "8", "9"}));
    // Name and value together must be met by the same attribute, which leaves only 8 with k='w'.
    auto both = CoxmlPath::CreateInstance(Descriptor("any", {"<AttrName>k</AttrName><AttrValue>w</AttrValue>"}));
    EXPECT_EQ(Ids(doc->SearchForPath(both.get()).get()), (Ids_{"8"}));
}

TEST(XmlPath, EachElementOnceInDocumentOrder) {
    // a, a, a, b with the steps a, b: b is reachable through one chain only here, but a deep run of a elements
    // under the steps a, a would be reached through many; each element is listed once.
    auto doc = CoxmlRoot::CreateInstance("<a id='1'><a id='2'><a id='3'><a id='4'/></a></a></a>");
    auto aa = CoxmlPath::CreateInstance(Descriptor("any", {Tag("a"), Tag("a")}));
    // Element 1 has no a as parent and is left out. Element 2 ends the chain 1-2 and also starts
    // the chain 2-3, yet appears once.
    EXPECT_EQ(Ids(doc->SearchForPath(aa.get()).get()), (Ids_{"2", "3", "4"}));
}

TEST(XmlPath, DescriptorErrors) {
    const struct {
        std::string text;
        // Only the part after the common prefix, which the loop puts in front.
        const char* message;
        // Expected from GetID: the source text of the element at fault, or empty where the fault
        // lies in the path's attributes or in the lack of steps.
        const char* id;
    } cases[] = {
        {"<path version='1.0' alignment='any'/>", "No search path instrutions found.", ""},
        {"<path alignment='any'><node>" + Tag("a") + "</node></path>", "No version information found.", ""},
        {"<path version='2.0' alignment='any'><node>" + Tag("a") + "</node></path>",
         "Unknown version information. Version \"2.0\" not supported.", ""},
        {"<path version='1.0'><node>" + Tag("a") + "</node></path>", "\"alignment\" attribute does not exist.", ""},
        {Descriptor("up", {Tag("a")}), "\"alignment\" attribute does not have a legal value. Bad value=\"up\"", ""},
        {Descriptor("any", {Tag("a")}, " source='text'"),
         "\"source\" attribute does not have a legal value. Bad value=\"text\"", ""},
        {Descriptor("any", {Tag("a")}, " source='attribute'"), "\"attribute\" attribute must not be blank", ""},
        {Descriptor("any", {Tag("a")}, " attribute='k'"),
         "\"attribute\" attribute must only exist if \"source\" attribute is \"attribute\"", ""},
        {Descriptor("any", {"<TagName><x/></TagName>"}),
         "Encountered non-simple node \"TagName\" while parsing path descriptor.", "<TagName><x/></TagName>"},
        {Descriptor("any", {"<Other>a</Other>"}), "Encountered unknown tag \"Other\" while parsing path descriptor.",
         "<Other>a</Other>"},
        {Descriptor("any", {Tag("a") + Tag("b")}),
         "Encountered duplicate node \"TagName\" while parsing path descriptor.",
         "<node><TagName>a</TagName><TagName>b</TagName></node>"},
        {Descriptor("any", {""}), "No path descriptor found.", "<node></node>"},
    };
    auto doc = CoxmlRoot::CreateInstance(kDoc);
    for (const auto& c : cases) {
        // A faulty descriptor does not raise here; the path is created and carries the error for
        // the caller to ask about.
        auto p = CoxmlPath::CreateInstance(c.text);
        EXPECT_FALSE(p->GetIsValid()) << c.text;
        auto e = p->GetError();
        EXPECT_EQ(e->GetIdentifier(), "MALFORMEDPATH") << c.text;
        EXPECT_EQ(e->GetMessage(), std::string("failed to parse path; malformed path: ") + c.message) << c.text;
        EXPECT_EQ(e->GetID(), c.id) << c.text;
        // An invalid path still hands out a list of entries, an empty one, and searching with it
        // gives an empty result instead of raising.
        EXPECT_EQ(p->GetEntries()->GetSize(), 0);
        EXPECT_EQ(doc->SearchForPath(p.get())->GetSize(), 0);
    }
    // Versions equal down to the release number are accepted; a malformed one raises.
    for (const char* v : {"1", "1.0", "1.0.0"})
        EXPECT_TRUE(CoxmlPath::CreateInstance("<path version='" + std::string(v) + "' alignment='any'><node>" +
                                              Tag("a") + "</node></path>")
                        ->GetIsValid())
            << v;
    // Unlike an unsupported version such as 2.0, which is recorded in the path, text that is no
    // version number raises out of CreateInstance.
    EXPECT_THROW(CoxmlPath::CreateInstance("<path version='x.y' alignment='any'><node>" + Tag("a") + "</node></path>"),
                 Rtl::EConvertError);
}

TEST(XmlPath, EmptyAndBadTexts) {
    auto empty = CoxmlPath::CreateInstance("");
    EXPECT_FALSE(empty->GetIsValid());
    // Empty text has its own identifier, so a caller can tell a path never given a descriptor from
    // one whose XML is broken.
    EXPECT_EQ(empty->GetError()->GetIdentifier(), "UNINITIALIZED");
    auto bad = CoxmlPath::CreateInstance("<path");
    EXPECT_FALSE(bad->GetIsValid());
    EXPECT_EQ(bad->GetError()->GetIdentifier(), "BADXML");
    // Well-formed without path or tag elements: valid with no steps, finds nothing.
    auto none = CoxmlPath::CreateInstance("<other/>");
    EXPECT_TRUE(none->GetIsValid());
    // Having no steps means no hits, not a match on every element.
    EXPECT_EQ(CoxmlRoot::CreateInstance(kDoc)->SearchForPath(none.get())->GetSize(), 0);
}

// The older form has no alignment attribute; the alignment follows from the steps. In these cases
// root='true' on the first tag gives root, an AttrName in the last tag gives any, and neither of
// them gives leaf.
TEST(XmlPath, OlderForm) {
    auto doc = CoxmlRoot::CreateInstance(kDoc);
    auto rooted = CoxmlPath::CreateInstance("<p><tag root='true'>" + Tag("a") + "</tag><tag>" + Tag("b") + "</tag></p>");
    ASSERT_TRUE(rooted->GetIsValid());
    EXPECT_EQ(rooted->GetAlignment(), xpaRoot);
    EXPECT_EQ(Ids(doc->SearchForPath(rooted.get()).get()), (Ids_{"4"}));
    auto leaf = CoxmlPath::CreateInstance("<p><tag>" + Tag("a") + "</tag><tag>" + Tag("b") + "</tag></p>");
    EXPECT_EQ(leaf->GetAlignment(), xpaLeaf);
    auto attr = CoxmlPath::CreateInstance("<p><tag>" + Tag("b") + "<AttrName>k</AttrName></tag></p>");
    EXPECT_EQ(attr->GetAlignment(), xpaAny);
    // The attribute named in the step also becomes the place the value is read from, as source and
    // attribute would state in the newer form.
    EXPECT_EQ(attr->GetValueLocation(), xpsAttribute);
    EXPECT_EQ(attr->GetAttribute(), "k");
    EXPECT_EQ(Ids(doc->SearchForPath(attr.get()).get()), (Ids_{"6", "9"}));
}

TEST(XmlPath, WrittenAndReadBack) {
    // The three steps differ on purpose: tag only, all three constraints, and value only. The
    // middle value has both outer spaces and escaped characters, to show what survives writing.
    auto p = CoxmlPath::CreateInstance(
        Descriptor("leaf", {Tag("a"), "<TagName>b</TagName><AttrName>k</AttrName><AttrValue> &lt;v&gt; </AttrValue>",
                            "<AttrValue>x</AttrValue>"},
                   " source=\"attribute\" attribute=\"k\""));
    ASSERT_TRUE(p->GetIsValid()) << p->GetError()->GetMessage();
    const std::string xml = p->GetAsXML();
    // Constraints that were not given are left out instead of written as empty elements. The value
    // loses its outer spaces and is escaped again.
    EXPECT_EQ(xml, "<path version=\"1.0\" alignment=\"leaf\" source=\"attribute\" attribute=\"k\">"
                   "<node><TagName>a</TagName></node>"
                   "<node><TagName>b</TagName><AttrName>k</AttrName><AttrValue>&lt;v&gt;</AttrValue></node>"
                   "<node><AttrValue>x</AttrValue></node></path>");
    auto back = CoxmlPath::CreateInstance(xml);
    ASSERT_TRUE(back->GetIsValid());
    EXPECT_EQ(back->GetAlignment(), xpaLeaf);
    EXPECT_EQ(back->GetValueLocation(), xpsAttribute);
    EXPECT_EQ(back->GetAttribute(), "k");
    // Writing the path that was read back must give the same text, so nothing is lost or added in
    // a further round.
    EXPECT_EQ(back->GetAsXML(), xml);
    auto entries = back->GetEntries();
    ASSERT_EQ(entries->GetSize(), 3);
    // The container holds plain interfaces, so each entry has to be queried for IxmlPathEntry.
    // Indexes start at 0, which makes 1 the second step.
    auto second = Rtl::Supports<IxmlPathEntry>(entries->GetItems(1));
    ASSERT_TRUE(second);
    // The entry holds the unescaped value; escaping belongs to the XML text only.
    EXPECT_EQ(second->GetAttrValue()->GetValue(), "<v>");
    auto third = Rtl::Supports<IxmlPathEntry>(entries->GetItems(2));
    // A missing constraint is told by GetIsAny and not by its value, which is just empty.
    EXPECT_TRUE(third->GetTagName()->GetIsAny());
    EXPECT_EQ(third->GetTagName()->GetValue(), "");
    EXPECT_FALSE(third->GetAttrValue()->GetIsAny());
}

TEST(XmlPath, EnumerationTexts) {
    EXPECT_EQ(tcXML::PathAlignmentToStr(xpaLeaf), "xpaLeaf");
    // An ordinal outside the enumeration gives a descriptive text instead of an exception, so the
    // function can be used while building error messages.
    EXPECT_EQ(tcXML::PathAlignmentToStr(TxmlPathAlignment(3)), "[invalid TxmlPathAlignment enumerated value; ord=3]");
    EXPECT_EQ(tcXML::PathValueLocationToStr(xpsAttribute), "xpsAttribute");
    EXPECT_EQ(tcXML::PathValueLocationToStr(TxmlPathValueLocation(9)),
              "[invalid TxmlPathValueLocation enumerated value; ord=9]");
}

namespace {
// A path of another make, with an alignment outside the enumeration.
class TOddPath : public Rtl::TInterfacedObject, public IxmlPath {
    TN_CLASS(TOddPath, Rtl::TInterfacedObject, IxmlPath)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // 7 lies outside the enumeration, and the message expected below repeats it.
    TxmlPathAlignment GetAlignment() override { return TxmlPathAlignment(7); }
    std::string GetAsXML() override { return {}; }
    Rtl::Intf<ItcError> GetError() override { return {}; }
    // Must be true: an invalid path simply finds nothing, and the search would then have no reason
    // to look at the alignment.
    bool GetIsValid() override { return true; }
    std::string GetAttribute() override { return {}; }
    TxmlPathValueLocation GetValueLocation() override { return xpsNode; }
    Rtl::Intf<ItcInterfaceContainer> GetEntries() override {
        // Real steps, borrowed from an ordinary path, so the search has something to match. That
        // path is a temporary; only the returned list outlives the statement.
        return CoxmlPath::CreateInstance(Descriptor("any", {Tag("a")}))->GetEntries();
    }
};
} // namespace

TEST(XmlPath, UnknownAlignmentIsAProgramError) {
    Intf<IxmlPath> odd(Rtl::New<TOddPath>());
    try {
        CoxmlRoot::CreateInstance("<a/>")->SearchForPath(odd.get());
        ADD_FAILURE();
    } catch (const EtcXML& e) {
        // The whole text is compared, including the ordinal and the id, so a change to any part of
        // the message in SearchForPath has to be made here too.
        EXPECT_EQ(e.Message(), "TxmlNode.SearchForPath: CRITICAL PROGRAM ERROR: lPath.Alignment has unknown value. "
                               "Ord()=7; id=EC99021A-D782-418F-8EF6-F3C2B56EC86F");
    }
}

TEST(XmlPathBundle, FindsWhatEachPathFinds) {
    auto doc = CoxmlRoot::CreateInstance(kDoc);
    // The steps with tag, attribute name and value can be looked up by a key made of the three.
    // The fifth path has tags only and must still be found, by other means.
    const std::vector<std::string> descriptors = {
        Descriptor("any", {"<TagName>b</TagName><AttrName>k</AttrName><AttrValue>v</AttrValue>"}),
        Descriptor("root", {"<TagName>b</TagName><AttrName>k</AttrName><AttrValue>v</AttrValue>"}),
        Descriptor("any", {"<TagName>a</TagName><AttrName>k</AttrName><AttrValue>w</AttrValue>", Tag("b")}),
        Descriptor("leaf", {"<TagName>a</TagName><AttrName>id</AttrName><AttrValue>1</AttrValue>", Tag("b")}),
        Descriptor("any", {Tag("a"), Tag("b")}), // not indexed
        Descriptor("any", {"<TagName>q</TagName><AttrName>k</AttrName><AttrValue>v</AttrValue>"}),
    };
    auto bundle = CoxmlPathBundle::CreateInstance();
    // Each path is a temporary released right after Add, so the bundle has to hold its own
    // reference until the search.
    for (const auto& d : descriptors) bundle->Add(CoxmlPath::CreateInstance(d).get());
    // A null path still takes a slot, which keeps result indexes in step with the order of Add:
    // six descriptors and this one make 7.
    bundle->Add(nullptr);
    EXPECT_EQ(bundle->GetCount(), 7);
    bundle->Search(doc.get());
    // In the third, a with k='w' is 8 and its child b is 9. The fourth is empty because the only b
    // under element 1 is 4, which has a child and so is no leaf. The sixth has an unknown tag, and
    // the last is the null path.
    const std::vector<Ids_> expected = {{"6", "9"}, {"6"}, {"9"}, {}, {"3", "4", "9"}, {}, {}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Ids(bundle->GetResults(static_cast<std::int32_t>(i)).get()), expected[i]) << i;
        // The null path in the last slot has no descriptor to run on its own. For the others a
        // bundle must find the same elements, in the same order, as a single search.
        if (i < descriptors.size()) {
            EXPECT_EQ(Ids(bundle->GetResults(static_cast<std::int32_t>(i)).get()),
                      Ids(doc->SearchForPath(CoxmlPath::CreateInstance(descriptors[i]).get()).get()))
                << i;
        }
    }
    // A second search starts from empty lists.
    bundle->Search(doc.get());
    EXPECT_EQ(Ids(bundle->GetResults(0).get()), (Ids_{"6", "9"}));
    // Seven paths have the indexes 0 to 6, so 7 is the first one out of range.
    EXPECT_THROW(bundle->GetResults(7), Rtl::ERangeError);
}

namespace {
// A complete IxmlRoot with no parse tree behind it. Its methods return empty values, as the bundle
// is expected to turn it down before using any result.
class TOtherRoot : public Rtl::TInterfacedObject, public IxmlRoot {
    TN_CLASS(TOtherRoot, Rtl::TInterfacedObject, IxmlRoot)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetXML() override { return {}; }
    Rtl::Intf<ItcError> GetError() override { return {}; }
    std::int32_t GetLeafCount() override { return 0; }
    std::int32_t GetNodeCount() override { return 0; }
    void SetXML(const std::string&) override {}
    Rtl::Intf<IxmlReader> GetReader() override { return {}; }
    void ParseText(const std::string&, bool) override {}
    void ParseBlock(ItcMemoryBlock*, bool) override {}
    Rtl::Intf<IxmlRipper> GetRipper() override { return {}; }
    Rtl::Intf<IxmlVecReader> FindByAttribute(const std::string&, const std::string&, bool) override { return {}; }
    Rtl::Intf<IxmlVecReader> SearchForPath(IxmlPath*) override { return {}; }
    Rtl::Intf<IxmlVecReader> FindByTag(const std::string&) override { return {}; }
    Rtl::Intf<IxmlVecReader> FindByTagAndAttribute(const std::string&, const std::string&,
                                                   const std::string&) override {
        return {};
    }
};
} // namespace

TEST(XmlPathBundle, RefusesARootOfAnotherMake) {
    auto bundle = CoxmlPathBundle::CreateInstance();
    Intf<IxmlRoot> other(Rtl::New<TOtherRoot>());
    try {
        // The bundle holds no paths here, so the root is checked even when there is nothing to
        // search for.
        bundle->Search(other.get());
        ADD_FAILURE();
    } catch (const Rtl::EAssertionFailed& e) {
        // Only the start of the message is compared, which leaves room for whatever the assertion
        // adds after it.
        EXPECT_EQ(e.Message().rfind("TxmlPathBundle.Search: lRoot is not a parse tree root.", 0), 0u);
    }
}
