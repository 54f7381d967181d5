/*
 * Feeds short XML literals to the parser and compares what comes back: node counts, exact text
 * slices, converted values and full error messages. A text becomes a CoxmlRoot; its GetReader
 * stands on the document node, above the top-level elements, and from there the tests reach child
 * readers, attribute lists, rippers and search results. Lookups that find nothing mostly give a
 * reader on no node instead of null, so calls can be chained and then asked for GetIsValid. Syntax
 * errors take one of two routes, an EtcXML exception or a record kept in the document. Each test
 * builds its own documents, so the tests can run in any order.
 */
#include "foundation/util/memory/tcMemoryBlock.h"
#include "foundation/util/time/DateCalc.h"
#include "foundation/util/time/tcTime.h"
#include "foundation/util/xml/tcXML.h"
#include "foundation/util/xml/xmlError.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

using Path = std::vector<std::string>;

// The false argument selects the raising form: a syntax error leaves here as EtcXML and no
// document is returned. Tests that want the partial tree or the error record call CreateInstance
// with true instead.
Intf<IxmlRoot> Parse(const std::string& text) { return CoxmlRoot::CreateInstance(text, false); }

// Reduces a search result to its id attributes in list order, so one comparison checks which
// elements were found and in what order. An element without an id would show up as an empty
// string, not be dropped.
std::vector<std::string> Values(IxmlVecReader* v) {
    std::vector<std::string> r;
    for (std::int32_t i = 0; i < v->GetSize(); ++i) r.push_back(v->GetReaders(i)->GetAttributes()->GetValue("id"));
    return r;
}

} // namespace

TEST(XmlParse, EmptyOrBlankTextIsAnEmptyDocument) {
    for (const char* text : {"", "  \t\r\n "}) {
        auto doc = Parse(text);
        EXPECT_EQ(doc->GetNodeCount(), 0);
        EXPECT_EQ(doc->GetLeafCount(), 0);
        // The document node exists even without elements, so the reader can be used without a null
        // check.
        EXPECT_EQ(doc->GetReader()->GetChildCount(), 0);
    }
    // Before any parse the result reads as the "uninitialized" warning; after one as parsed.
    EXPECT_EQ(CoxmlRoot::CreateInstance()->GetError()->GetIdentifier(), "UNINITIALIZED");
    EXPECT_EQ(Parse(" ")->GetError()->GetIdentifier(), "XMLOK");
}

TEST(XmlParse, TreeLeavesAndValues) {
    // Only elements are counted: a, b and c give 3 nodes, and b and c, which hold no elements,
    // give 2 leaves. The loose word "text" between them is neither.
    auto doc = Parse("<a><b/>text<c>1</c></a>");
    EXPECT_EQ(doc->GetNodeCount(), 3);
    EXPECT_EQ(doc->GetLeafCount(), 2);
    EXPECT_EQ(doc->GetError()->GetIdentifier(), "XMLOK");
    EXPECT_EQ(doc->GetError()->GetSeverity(), esSuccess);
    auto a = doc->GetReader()->GetChild(0);
    EXPECT_EQ(a->GetTagName(), "a");
    // An element with element children has no value, even with text beside them; that text shows
    // only in the XML slices below.
    EXPECT_EQ(a->GetValue(), "");
    EXPECT_FALSE(a->GetIsSimpleNode());
    // The flag marks a top-level element, not the document node above it.
    EXPECT_TRUE(a->GetIsRootDoc());
    EXPECT_EQ(a->GetChildCount(), 2);
    auto b = a->GetChild(0), c = a->GetChild(1);
    EXPECT_TRUE(b->GetIsEmptyTag());
    EXPECT_TRUE(b->GetIsSimpleNode());
    EXPECT_FALSE(b->GetIsRootDoc());
    EXPECT_EQ(b->GetXML(), "<b/>");
    EXPECT_EQ(b->GetInnerXML(), "");
    EXPECT_EQ(c->GetValue(), "1");
    EXPECT_EQ(c->GetXML(), "<c>1</c>");
    EXPECT_EQ(a->GetInnerXML(), "<b/>text<c>1</c>");
    EXPECT_EQ(a->GetXML(), "<a><b/>text<c>1</c></a>");
    EXPECT_EQ(doc->GetReader()->GetXML(), "<a><b/>text<c>1</c></a>");
    EXPECT_EQ(doc->GetReader()->GetInnerXML(), doc->GetXML());
    // GetParent hands out a reader, and different readers can stand on one node, so identity is
    // tested with SameNode and not by comparing pointers.
    EXPECT_TRUE(tcXML::SameNode(c->GetParent().get(), a.get()));
    EXPECT_TRUE(a->GetParent()->GetIsValid()); // the document node
    // Going above the document node still yields a reader, one on no node, so a climb towards the
    // top ends on GetIsValid and not on null.
    EXPECT_FALSE(a->GetParent()->GetParent()->GetIsValid());
}

TEST(XmlParse, DeclarationsCommentsAndCdataAreSkipped) {
    // The two nodes are a and c. The <b> inside CDATA is not taken as a tag, and text after the
    // last top-level element is accepted, whereas text before the first one is an error (see the
    // "x<a/>" case below).
    auto doc = Parse("<?xml version=\"1.0\"?>\n<!-- c -->\n<a><![CDATA[<b>]]><!--x--><c/></a> trailing text");
    EXPECT_EQ(doc->GetNodeCount(), 2);
    auto a = doc->GetReader()->First();
    EXPECT_EQ(a->GetTagName(), "a");
    EXPECT_EQ(a->GetChildCount(), 1);
    // What the tree skips is still in the slice, because inner XML is given as it stands in the
    // source.
    EXPECT_EQ(a->GetInnerXML(), "<![CDATA[<b>]]><!--x--><c/>");
    // Several top-level elements are allowed.
    auto two = Parse("<a/><b></b>");
    EXPECT_EQ(two->GetReader()->GetChildCount(), 2);
    EXPECT_TRUE(two->GetReader()->GetChild(1)->GetIsRootDoc());
}

TEST(XmlParse, EntitiesDecodedInValuesOnly) {
    // The document returned by Parse is a temporary that is released at the end of this statement.
    // The test therefore also relies on a reader staying usable after the caller has let go of the
    // root.
    auto a = Parse("<a>&lt;</a>")->GetReader()->First();
    EXPECT_EQ(a->GetValue(), "<");
    EXPECT_EQ(a->GetInnerXML(), "&lt;");
    // Blanks around the value are trimmed, those inside it stay.
    auto b = Parse("<b>  x &amp; y  </b>")->GetReader()->First();
    EXPECT_EQ(b->GetValue(), "x & y");
}

TEST(XmlParse, SyntaxErrorsNameTheProblemAndItsPlace) {
    const struct {
        const char* text;
        const char* message;
        // Both count from 1. An error found at the end of the text is placed one past the last
        // character: "<a><b></b>" has 10 characters and reports column 11. A mismatched closing
        // tag is placed at its "<". Columns count characters, not bytes: in the last case the two
        // bytes C3 A4 are one character, so "</b>" starts at column 5, not 6.
        int line, column;
    } cases[] = {
        {"x<a/>", "Encountered garbage while seeking for opening \"<\".", 1, 1},
        {"<a><b></b>", "Missing closing tag(s). Last tag encountered = a", 1, 11},
        {"<a><?pi", "Encountered <?, but did not encounter expected ?> before end of text.", 1, 4},
        {"<a><![CDATA[x", "Encountered <![CDATA[, but did not encounter expected ]]> before end of text.", 1, 4},
        {"<a><!-- x", "Encountered <!--, but did not encounter expected --> before end of text.", 1, 4},
        {"<a><!-- x -- y --></a>", "Inside of comment (\"<!--\"), but illegal \"--\" found.", 1, 11},
        {"<a><", "Encountered Opening \"<\", but unexpectedly encountered end of text.", 1, 4},
        {"<a>< b/></a>",
         "Opening \"<\" found, but next character was not either a \"/\" or the begining of a tag name.", 1, 5},
        {"<!DOCTYPE a><a/>",
         "Opening \"<\" found, but next character was not either a \"/\" or the begining of a tag name.", 1, 2},
        {"<a></", "Encountered \"</\", but did not encounter expected tag before end of text.", 1, 4},
        {"<a></1a>", "\"</\" found, but next character was not the begining of a tag name.", 1, 6},
        {"<a></a", "Encountered \"</a\", but did not encounter expected closing \">\" before end of text.", 1, 7},
        {"<a></a x>", "\"</a\" found. Garbage encountered before closing \">\".", 1, 8},
        {"<a></b>", "Mismatched opening and closing tags name. First tag name \"a\" <> second tag name \"b\".", 1, 4},
        {"</a>", "Mismatched opening and closing tags name. First tag name \"\" <> second tag name \"a\".", 1, 1},
        {"<a x='1'", "Encountered Opening \"<a\", but did not encounter expected closing \">\" before end of text.", 1, 9},
        {"<a 1='x'/>", "Expected begining of attribute name, but found garbage.", 1, 4},
        {"<a x/>", "Opening \"<a\" encountered, but \"=\" not found after attribute name.", 1, 5},
        {"<a x=1/>", "Opening \"<a\" encountered, but neither ' nor \" found after \"=\" after attribute name.", 1, 6},
        {"<a x='<'/>",
         "Attribute values may not contain the \"<\" character. "
         "http://www.w3.org/TR/2004/REC-xml-20040204/#CleanAttrVals",
         1, 7},
        {"<a x='1'y='2'/>", "Opening \"<a\" encountered garbage before closing \">\".", 1, 9},
        {"<a/ >", "Opening \"<a\" encountered along with and empty tag \"/\", but no closing \">\" found next.", 1, 4},
        {"<a>\n  <b>\n</a>", "Mismatched opening and closing tags name. First tag name \"b\" <> second tag name \"a\".",
         3, 1},
        {"<a>\xC3\xA4</b>", "Mismatched opening and closing tags name. First tag name \"a\" <> second tag name \"b\".",
         1, 5},
    };
    for (const auto& c : cases) {
        // The position is part of the message text and is also available as the Line and Column
        // fields; building the suffix from the same numbers keeps the two in step.
        const std::string placed = std::string(c.message) + " (line " + std::to_string(c.line) + ", column " +
                                   std::to_string(c.column) + ")";
        try {
            Parse(c.text);
            // Reached only if nothing was raised. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EtcXML& e) {
            EXPECT_EQ(e.Message(), placed) << c.text;
            EXPECT_EQ(e.Line, c.line) << c.text;
            EXPECT_EQ(e.Column, c.column) << c.text;
        }
        // Without raising, the document keeps the record.
        auto doc = CoxmlRoot::CreateInstance(c.text, true);
        auto err = doc->GetError();
        EXPECT_EQ(err->GetIdentifier(), "BADXML");
        EXPECT_EQ(err->GetSeverity(), esError);
        // The record holds the same placed message as the exception, behind a fixed prefix.
        EXPECT_EQ(err->GetMessage(), "XML failed to parse: " + placed);
    }
}

TEST(XmlParse, RaisingParseLeavesTheResultUnsetAndNoRaiseKeepsThePartialTree) {
    auto doc = CoxmlRoot::CreateInstance();
    EXPECT_THROW(doc->SetXML("<a><b/><c>"), EtcXML);
    EXPECT_EQ(doc->GetError()->GetIdentifier(), "UNINITIALIZED");
    // The nodes built before the error stay in the tree after the exception; only the result is
    // left unset. A caller that catches EtcXML must not take a non-zero count as a sign of
    // success.
    EXPECT_EQ(doc->GetNodeCount(), 3);
    doc->ParseText("<a><b/><c>", true);
    EXPECT_EQ(doc->GetNodeCount(), 3);
    // Only b is a leaf. c was opened but not closed, so it counts as a node and as a child of a,
    // yet not as a leaf.
    EXPECT_EQ(doc->GetLeafCount(), 1);
    auto a = doc->GetReader()->First();
    EXPECT_EQ(a->GetChildCount(), 2);
    // An element left open reaches to the end of the text.
    EXPECT_EQ(a->GetChild(1)->GetXML(), "<c>");
    EXPECT_EQ(a->GetXML(), "<a><b/><c>");
    EXPECT_EQ(a->GetInnerXML(), "<b/><c>");
}

TEST(XmlParse, ReadersOfAnEarlierTreeStandOnNone) {
    auto doc = Parse("<a><b/></a>");
    auto b = doc->GetReader()->First()->First();
    EXPECT_EQ(b->GetTagName(), "b");
    // A new parse replaces the tree under readers that are still held. They turn invalid and
    // answer with empty strings, while a reader fetched afterwards sees the new element.
    doc->SetXML("<x/>");
    EXPECT_FALSE(b->GetIsValid());
    EXPECT_EQ(b->GetTagName(), "");
    EXPECT_EQ(doc->GetReader()->First()->GetTagName(), "x");
}

TEST(XmlParse, DeepNestingNeitherCrashesNorRecurses) {
    // Deep enough that one stack frame per level would be likely to exhaust the stack, so parsing,
    // both kinds of search, path matching and release are all put to the test here.
    const int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    text += "<b id='x'/>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    auto doc = Parse(text);
    EXPECT_EQ(doc->GetNodeCount(), depth + 1);
    EXPECT_EQ(doc->FindByTag("b")->GetSize(), 1);
    EXPECT_EQ(doc->FindByAttribute("id", "x", false)->GetSize(), 1);
    // The path asks for an a directly inside an a, starting at any depth. 100000 nested elements
    // hold 99999 such pairs, because the outermost one has no a around it; the innermost b does
    // not match.
    auto path = CoxmlPath::CreateInstance(
        "<path version='1.0' alignment='any'><node><TagName>a</TagName></node><node><TagName>a</TagName></node></path>");
    EXPECT_EQ(doc->SearchForPath(path.get())->GetSize(), depth - 1);
    doc = nullptr; // freed without recursion as well
}

TEST(XmlReader, CursorWalksTheChildren) {
    auto doc = Parse("<r><a/><b/><c/></r>");
    auto r = doc->GetReader()->First();
    std::vector<std::string> seen;
    // The cursor belongs to the parent: First and Next are called on r, and c is only the result.
    // The walk ends when Next returns a reader on no node, which also leaves r at EOF.
    for (auto c = r->First(); c->GetIsValid(); c = r->Next()) seen.push_back(c->GetTagName());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(r->GetEOF());
    r->Reset();
    EXPECT_FALSE(r->GetEOF());
    // Reset puts the cursor before the first child, so Next alone is enough to start again.
    EXPECT_EQ(r->Next()->GetTagName(), "a");
    auto clone = r->Clone();
    EXPECT_EQ(clone->Next()->GetTagName(), "b"); // the same cursor
    EXPECT_EQ(r->Next()->GetTagName(), "b");     // but its own
    EXPECT_FALSE(r->GetChild(3)->GetIsValid());
    EXPECT_FALSE(r->GetChild(-1)->GetIsValid());
    // A simple element has nothing to walk.
    auto a = r->GetChild(0);
    // With no children, EOF holds from the start, without a First or Next call.
    EXPECT_TRUE(a->GetEOF());
    EXPECT_FALSE(a->First()->GetIsValid());
}

TEST(XmlReader, ReaderOnNone) {
    // The document node has one child, so index 5 gives a reader on no node. The checks below fix
    // what each call answers there.
    auto none = Parse("<a/>")->GetReader()->GetChild(5);
    EXPECT_FALSE(none->GetIsValid());
    EXPECT_EQ(none->GetXML(), "");
    EXPECT_EQ(none->GetInnerXML(), "");
    EXPECT_EQ(none->GetValue(), "");
    EXPECT_EQ(none->GetTagName(), "");
    EXPECT_EQ(none->GetChildCount(), 0);
    EXPECT_TRUE(none->GetEOF());
    // Attributes are the exception: the result is null here, not an empty list, so a caller must
    // test it before use. The document node, by contrast, gives an empty list.
    EXPECT_FALSE(none->GetAttributes());
    EXPECT_FALSE(none->GetParent()->GetIsValid());
    EXPECT_EQ(none->GetError()->GetIdentifier(), "UNINITIALIZED");
    EXPECT_EQ(none->FindByTag("a")->GetSize(), 0);
    EXPECT_FALSE(none->FindUnique("a")->GetIsValid());
    const struct {
        // These three questions raise on a reader without a node instead of returning false. They
        // are called through member pointers so that one loop can check that each message names
        // its own method.
        bool (IxmlReader::*op)();
        const char* message;
    } flags[] = {
        {&IxmlReader::GetIsEmptyTag, "TxmlReader.GetIsEmptyTag: Invalid XML node reader."},
        {&IxmlReader::GetIsRootDoc, "TxmlReader.GetIsRootDoc: Invalid XML node reader."},
        {&IxmlReader::GetIsSimpleNode, "TxmlReader.GetIsSimpleNode: Invalid XML node reader."},
    };
    for (const auto& f : flags) {
        try {
            ((*none).*(f.op))();
            ADD_FAILURE() << f.message;
        } catch (const EtcXML& e) {
            EXPECT_EQ(e.Message(), f.message);
        }
    }
    // Two readers on no node count as the same even when they come from different documents, so
    // SameNode alone does not show that either one is valid.
    EXPECT_TRUE(tcXML::SameNode(none.get(), Parse("<b/>")->GetReader()->GetChild(1).get()));
    EXPECT_FALSE(tcXML::SameNode(none.get(), Parse("<b/>")->GetReader().get()));
}

TEST(XmlReader, SameNodeNeedsTheSameTree) {
    auto d1 = Parse("<a/>"), d2 = Parse("<a/>");
    // One reader comes from navigation and the other from a search; standing on the same node is
    // what makes them equal. Identical text in a second document does not.
    EXPECT_TRUE(tcXML::SameNode(d1->GetReader()->First().get(), d1->FindByTag("a")->GetReaders(0).get()));
    EXPECT_FALSE(tcXML::SameNode(d1->GetReader()->First().get(), d2->GetReader()->First().get()));
}

TEST(XmlReader, StartTagsAsTheyStandInTheText) {
    auto doc = Parse("<?xml version='1.0'?>\n<r a=\"1\"><b name='x &amp; y'>t</b><!-- c --><c/>\n<d\tk=\"v\" >"
                     "<e/></d></r>");
    auto r = doc->GetReader()->First();
    EXPECT_EQ(tcXML::StartTag(r.get()), "<r a=\"1\">");
    EXPECT_EQ(tcXML::StartTag(r->GetChild(0).get()), "<b name='x &amp; y'>"); // not decoded
    EXPECT_EQ(tcXML::StartTag(r->GetChild(1).get()), "<c/>");
    // The children as their readers would give them.
    const std::vector<tcXML::TChildView> views = tcXML::ChildViews(r.get());
    // An assertion, because the next lines index the vector and must not run if it is shorter.
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].StartTag, "<b name='x &amp; y'>");
    EXPECT_EQ(views[1].StartTag, "<c/>");
    EXPECT_EQ(views[2].StartTag, "<d\tk=\"v\" >");
    for (std::size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(i);
        const auto child = r->GetChild(static_cast<std::int32_t>(i));
        EXPECT_EQ(std::string(views[i].Inner), child->GetInnerXML());
        // Only elements count as children: b holds just the text "t" and gives false, while d
        // holds <e/> and gives true.
        EXPECT_EQ(views[i].HasChildren, child->GetChildCount() > 0);
    }
    ASSERT_EQ(tcXML::ChildViews(doc->GetReader().get()).size(), 1u);
    EXPECT_EQ(tcXML::ChildViews(doc->GetReader().get())[0].StartTag, "<r a=\"1\">");
    // None, the document node, an element without children, a reader of another tree after a new parse.
    EXPECT_TRUE(tcXML::StartTag(nullptr).empty());
    EXPECT_TRUE(tcXML::StartTag(doc->GetReader().get()).empty());
    EXPECT_TRUE(tcXML::StartTag(r->GetChild(7).get()).empty());
    EXPECT_TRUE(tcXML::ChildViews(r->GetChild(1).get()).empty());
    EXPECT_TRUE(tcXML::ChildViews(nullptr).empty());
    auto old = r->GetChild(0);
    // This has to come last, since the new parse takes the node away from both r and old.
    doc->SetXML("<z/>");
    EXPECT_TRUE(tcXML::StartTag(old.get()).empty());
    EXPECT_TRUE(tcXML::ChildViews(r.get()).empty());
}

TEST(XmlReader, SearchesVisitDepthFirstInDocumentOrder) {
    // The ids are numbered in document order, so a depth-first search must return them ascending:
    // the nested 2 comes between 1 and 4.
    auto doc = Parse("<r id='0'><a id='1' k='x'><a id='2'/></a><b id='3' k=''/><a id='4' k='y'/></r>");
    EXPECT_EQ(Values(doc->FindByTag("a").get()), (std::vector<std::string>{"1", "2", "4"}));
    EXPECT_EQ(Values(doc->FindByAttribute("k", "x", false).get()), (std::vector<std::string>{"1"}));
    // With false as last argument an empty value is matched literally: only id 3 has k=''.
    // Elements that lack k are not found.
    EXPECT_EQ(Values(doc->FindByAttribute("k", "", false).get()), (std::vector<std::string>{"3"}));
    // With true an empty value stands for any value, so every element that has k matches. A
    // non-empty value is still compared, as the next line shows.
    EXPECT_EQ(Values(doc->FindByAttribute("k", "", true).get()), (std::vector<std::string>{"1", "3", "4"}));
    EXPECT_EQ(Values(doc->FindByAttribute("k", "y", true).get()), (std::vector<std::string>{"4"}));
    EXPECT_EQ(Values(doc->FindByTagAndAttribute("a", "k", "y").get()), (std::vector<std::string>{"4"}));
    EXPECT_EQ(doc->FindByTagAndAttribute("b", "k", "y")->GetSize(), 0);
    // From a reader: the element itself first, then its descendants.
    auto a1 = doc->FindByTag("a")->GetReaders(0);
    EXPECT_EQ(Values(a1->FindByTag("a").get()), (std::vector<std::string>{"1", "2"}));
    // Unique means exactly one match. The search from a1 finds ids 1 and 2 and so gives a reader
    // on no node, while the single b below is found.
    EXPECT_FALSE(a1->FindUnique("a")->GetIsValid());
    EXPECT_EQ(doc->GetReader()->FindUnique("b")->GetAttributes()->GetValue("id"), "3");
    // The list is a container of readers.
    auto list = doc->FindByTag("a");
    EXPECT_TRUE(Rtl::Supports<ItcInterfaceContainer>(list));
    // The entry is replaced without being checked against the search, so a list found by tag a can
    // come to hold an r.
    list->SetReaders(0, doc->GetReader()->First().get());
    EXPECT_EQ(list->GetReaders(0)->GetTagName(), "r");
}

TEST(XmlAttributes, ReadAndConverted) {
    auto a = Parse("<e s=' x &amp; y ' b='TRUE' n='-12' big='9999999999' f='2.5' bad='z' "
                   "d='2024-03-05T14:07:09.120' e=\"\"/>")
                 ->GetReader()
                 ->First()
                 ->GetAttributes();
    EXPECT_FALSE(a->GetIsEmpty());
    EXPECT_EQ(a->GetCount(), 8);
    const TtcStringArray names = a->GetNames();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
              (std::vector<std::string>{"s", "b", "n", "big", "f", "bad", "d", "e"}));
    // Entities are decoded but the outer blanks are kept, unlike in element values.
    EXPECT_EQ(a->GetValue("s"), " x & y ");
    EXPECT_TRUE(a->HasName("e"));
    EXPECT_FALSE(a->HasName("S")); // names compare case-sensitively
    EXPECT_EQ(a->GetValue("absent"), "");
    EXPECT_EQ(a->GetValueDef("absent", "dflt"), "dflt");
    // The default applies only to an absent name. An attribute that is present but empty returns
    // its empty value.
    EXPECT_EQ(a->GetValueDef("e", "dflt"), "");
    EXPECT_TRUE(a->GetAsBoolean("b", false));
    EXPECT_TRUE(a->GetAsBoolean("absent", true));
    EXPECT_EQ(a->GetAsInteger("n", 0), -12);
    // 9999999999 is above the 32-bit limit of 2147483647, so the default comes back and not a
    // truncated number; the 64-bit form below can hold it.
    EXPECT_EQ(a->GetAsInteger("big", 7), 7);
    EXPECT_EQ(a->GetAsInt64("big", 7), 9999999999LL);
    EXPECT_EQ(a->GetAsInt64("bad", 7), 7);
    EXPECT_DOUBLE_EQ(a->GetAsFloat("f", 0), 2.5);
    EXPECT_DOUBLE_EQ(a->GetAsFloat("bad", 1.5), 1.5);
    const Rtl::TDateTime t = Rtl::EncodeDate(2024, 3, 5) + Rtl::EncodeTime(14, 7, 9, 120);
    // The values are days, so 1e-9 is about 0.09 milliseconds: it absorbs rounding but would catch
    // a lost 120 ms part.
    EXPECT_NEAR(a->GetAsDateTime("d", 0), t, 1e-9);
    EXPECT_EQ(a->GetAsDateTime("bad", 3.0), 3.0);
    EXPECT_TRUE(a->GetAsISODateTime("d")->HasValue());
    // Bad or absent text still gives an object, and HasValue tells whether it holds a date.
    EXPECT_FALSE(a->GetAsISODateTime("bad")->HasValue());
    EXPECT_FALSE(a->GetAsISODateTime("absent")->HasValue());

    auto docNode = Parse("<e/>")->GetReader()->GetAttributes();
    EXPECT_TRUE(docNode->GetIsEmpty());
    EXPECT_EQ(docNode->GetCount(), 0);
}

TEST(XmlAttributes, DuplicateNamesParseButCannotBeRead) {
    auto doc = Parse("<a x='1' x='2'/>");
    auto a = doc->GetReader()->First();
    try {
        a->GetAttributes();
        ADD_FAILURE();
    } catch (const EtcXML& e) {
        // Column 10 is where the second x starts. The parse itself accepts the tag; the check is
        // made when attributes are read.
        EXPECT_EQ(e.Message(), "Duplicate attribute names not supported. (line 1, column 10)");
    }
    EXPECT_THROW(a->GetAttributes(), EtcXML); // every time
    // A search by attribute has to read the attributes, so one element with duplicates makes the
    // whole search raise.
    EXPECT_THROW(doc->FindByAttribute("x", "1", false), EtcXML);
}

TEST(XmlAttributes, ExtractedFromAStartTag) {
    EXPECT_TRUE(tcXML::ExtractAttributes("")->GetIsEmpty());
    // Blank input is an empty list, but non-blank input without a tag is an error, as the first
    // case below shows.
    EXPECT_TRUE(tcXML::ExtractAttributes("  ")->GetIsEmpty());
    // Text around the tag is ignored, blanks around "=" are allowed and values are decoded.
    auto a = tcXML::ExtractAttributes("junk <tag one=\"1\" two = '&lt;2' /> more");
    EXPECT_EQ(a->GetCount(), 2);
    EXPECT_EQ(a->GetValue("two"), "<2");
    EXPECT_TRUE(tcXML::ExtractAttributes("<tag>")->GetIsEmpty());
    const struct {
        const char* text;
        // EOT is reported at the tag's ">", not at the end of the text: in "<t a>" that is column
        // 5. In "<t a='b>" the ">" also ends the tag, so the value counts as unterminated at
        // column 8. A missing tag start or end has no position.
        const char* message;
    } cases[] = {
        {"no tag", "ExtractAttributes: Could not find opening tag"},
        {"<tag a='1'", "ExtractAttributes: Could not find closing tag"},
        {"<t 1='x'>", "Malformed attribute. Illegal attribute name character encountered. (line 1, column 4)"},
        {"<t a>", "Malformed attribute. Attribute name \"a\" found but EOT encountered thereafter. (line 1, column 5)"},
        {"<t a b>", "Malformed attribute. Attribute name \"a\" found but no \"=\" encountered thereafter. (line 1, column 6)"},
        {"<t a= >",
         "Malformed attribute. Attribute name \"a\" and \"=\" found, but EOT encountered thereafter. (line 1, column 7)"},
        {"<t a=b>",
         "Malformed attribute. Attribute name \"a\" and \"=\" found, but no string delimeter encountered thereafter. "
         "(line 1, column 6)"},
        {"<t a='b>", "Malformed attribute. Unterminated attribute value. (line 1, column 8)"},
        {"<t a='1' a='2'>", "Duplicate attribute names not supported. (line 1, column 10)"},
    };
    for (const auto& c : cases) {
        try {
            tcXML::ExtractAttributes(c.text);
            ADD_FAILURE() << c.text;
        } catch (const EtcXML& e) {
            EXPECT_EQ(e.Message(), c.message) << c.text;
        }
    }
}

TEST(XmlRipper, TypedValuesByPath) {
    auto doc = Parse("<a><b>7</b><b>8</b><big>4294967296</big><s>  text  </s><blank>   </blank><e/>"
                     "<t>TRUE</t><f>1.25</f><d>2024-03-05T14:07:09Z</d><inner> <x/> </inner>"
                     "<att k=' x ' n='q'/></a>");
    auto r = doc->GetRipper();
    // Where several elements match a path step, the first one wins: 7, not 8.
    EXPECT_EQ(r->RipAsInteger(Path{"a", "b"}, 0), 7);
    EXPECT_EQ(r->RipAsInteger(Path{"a", "c"}, 0), 0);
    // 4294967296 is 2 to the 32nd, too large for 32 bits, so the default is returned; RipAsInt64
    // reads it whole.
    EXPECT_EQ(r->RipAsInteger(Path{"a", "big"}, -1), -1);
    EXPECT_EQ(r->RipAsInt64(Path{"a", "big"}, -1), 4294967296LL);
    EXPECT_TRUE(r->RipAsBoolean(Path{"a", "t"}, false));
    EXPECT_TRUE(r->RipAsBoolean(Path{"a", "missing"}, true));
    EXPECT_DOUBLE_EQ(r->RipAsDouble(Path{"a", "f"}, 0), 1.25);
    EXPECT_DOUBLE_EQ(r->RipAsDouble(Path{"a", "s"}, 9), 9);
    // A loose bound that only tells a parsed date from the default 0; the date lies near day
    // 45356.
    EXPECT_GT(r->RipAsDateTime(Path{"a", "d"}, 0), 45000.0);
    EXPECT_EQ(r->RipAsDateTime(Path{"a", "s"}, 5.0), 5.0);
    Intf<ItcDateTime> dt;
    r->RipAsDateTime(Path{"a", "d"}, dt);
    ASSERT_TRUE(dt);
    EXPECT_TRUE(dt->HasValue());
    // dt still holds the date from the call before. A missing path must replace it with an object
    // without a value, not leave the old one standing.
    r->RipAsDateTime(Path{"a", "missing"}, dt);
    ASSERT_TRUE(dt);
    EXPECT_FALSE(dt->HasValue());

    std::string s;
    r->RipAsString(Path{"a", "s"}, s, "dflt");
    EXPECT_EQ(s, "text");
    r->RipAsString(Path{"a", "e"}, s, "dflt");
    EXPECT_EQ(s, "dflt");
    // The text is trimmed before it is tested, so an element of blanks counts as empty and takes
    // the default, just like <e/>.
    r->RipAsString(Path{"a", "blank"}, s, "dflt");
    EXPECT_EQ(s, "dflt");
    r->RipAsInnerXML(Path{"a", "inner"}, s, "dflt");
    // Inner XML is not trimmed; the default is used only when nothing stands between the tags.
    EXPECT_EQ(s, " <x/> ");
    r->RipAsInnerXML(Path{"a", "e"}, s, "dflt");
    EXPECT_EQ(s, "dflt");

    // The last step names the attribute, the steps before it the element.
    r->RipAttribute(Path{"a", "att", "k"}, s, "dflt");
    EXPECT_EQ(s, "x"); // trimmed
    r->RipAttribute(Path{"a", "att", "missing"}, s, "dflt");
    EXPECT_EQ(s, "dflt");
    r->RipAttribute(Path{"a", "att", "k"}, s, false, "");
    EXPECT_EQ(s, " x "); // not trimmed

    Intf<IxmlReader> node;
    // An empty path stays on the starting node, here the document node.
    r->RipNode(Path{}, node);
    EXPECT_TRUE(tcXML::SameNode(node.get(), doc->GetReader().get()));
    r->RipNode(Path{"a", "b"}, node);
    EXPECT_EQ(node->GetValue(), "7");
    // node stood on b. A failed lookup moves it to a reader on no node, so the old element cannot
    // be mistaken for a result.
    r->RipNode(Path{"a", "zz"}, node);
    EXPECT_FALSE(node->GetIsValid());
    r->RipValue(Path{"a", "b"}, s, false, "");
    EXPECT_EQ(s, "7");
    // The ripper of a reader starts at its element.
    EXPECT_EQ(node->GetIsValid(), false);
    // Paths are relative to the ripper's own element, so a is left out here.
    EXPECT_EQ(doc->GetReader()->First()->GetRipper()->RipAsInteger(Path{"b"}, 0), 7);
}

TEST(XmlRipper, LoudFormsRaise) {
    auto r = Parse("<a><b x='1'/></a>")->GetRipper();
    Intf<IxmlReader> node;
    std::string s;
    const struct {
        std::function<void()> call;
        // An empty context puts the method's own name in front, a given one such as "Ctx" replaces
        // it. The path is reported only up to the first step that fails: x/c gives "Node x". An
        // attribute on a missing element is reported as a missing node.
        const char* message;
    } cases[] = {
        {[&] { r->RipNode(Path{"a", "c"}, node, false, ""); }, "TxmlReader.RipNode: Node a/c does not exist."},
        {[&] { r->RipNode(Path{"x", "c"}, node, false, "Ctx"); }, "Ctx: Node x does not exist."},
        {[&] { r->RipAttribute(Path{"a", "b", "y"}, s, false, ""); },
         "TxmlReader.RipAttribute: Attribute a/b/y does not exist."},
        {[&] { r->RipAttribute(Path{"a", "c", "y"}, s, false, ""); },
         "TxmlReader.RipAttribute: Node a/c does not exist."},
        {[&] { r->RipValue(Path{"q"}, s, false, ""); }, "TxmlReader.RipValue: Node q does not exist."},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const EtcXML& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // With true in place of false the same misses are silent and set s to an empty string.
    r->RipAttribute(Path{"a", "b", "y"}, s, true, "");
    EXPECT_EQ(s, "");
    r->RipValue(Path{"q"}, s, true, "");
    EXPECT_EQ(s, "");
}

TEST(XmlParse, BlocksAndStreams) {
    auto doc = CoxmlRoot::CreateInstance();
    try {
        doc->ParseBlock(nullptr, false);
        ADD_FAILURE();
    } catch (const EtcXML& e) {
        EXPECT_EQ(e.Message(), "Was given a non-existent object to parse. Cannot dereference a nil pointer.");
    }
    // The object that has just raised can be used again; this time it records the error.
    doc->ParseBlock(nullptr, true);
    EXPECT_EQ(doc->GetError()->GetMessage(),
              "XML failed to parse: Was given a non-existent object to parse. Cannot dereference a nil pointer.");

    // The document holds the block itself.
    auto block = CotcMemoryBlock::CreateInstance(std::string("<a>1</a>"));
    doc->ParseBlock(block.get(), false);
    EXPECT_EQ(doc->GetReader()->First()->GetValue(), "1");
    EXPECT_EQ(doc->GetXML(), "<a>1</a>");
    // A caller that changes the shared block gets answers from the new bytes, never a crash.
    block->SetSize(3);
    // Nothing is parsed again: the tree built from 8 bytes is read against the 3 that remain. The
    // value began at the fourth byte and is now empty, and the element is cut to "<a>".
    EXPECT_EQ(doc->GetReader()->First()->GetValue(), "");
    EXPECT_EQ(doc->GetReader()->First()->GetXML(), "<a>");
    EXPECT_TRUE(doc->GetReader()->First()->GetAttributes()->GetIsEmpty());

    // From streams: a block stream gives its block, any other is read whole from its start.
    auto shared = CotcMemoryBlock::CreateInstance(std::string("<s x='1'/>"));
    TtcMemoryBlockStream blockStream(shared.get());
    auto fromBlock = CoxmlRoot::CreateInstance(&blockStream, false);
    EXPECT_EQ(fromBlock->GetReader()->First()->GetAttributes()->GetValue("x"), "1");
    Rtl::TStringStream text("<t>two</t>");
    // Moves to the end, so a parser that read from the current position would get nothing.
    text.Seek(0, 2);
    auto fromText = CoxmlRoot::CreateInstance(&text, false);
    EXPECT_EQ(fromText->GetReader()->First()->GetValue(), "two");
    EXPECT_THROW(CoxmlRoot::CreateInstance(static_cast<Rtl::TStream*>(nullptr), false), EtcXML);
    // A null stream is a parse error, while the zero-length stream below is a valid empty
    // document.
    auto none = CoxmlRoot::CreateInstance(static_cast<Rtl::TStream*>(nullptr), true);
    EXPECT_EQ(none->GetError()->GetIdentifier(), "BADXML");
    Rtl::TStringStream empty("");
    EXPECT_EQ(CoxmlRoot::CreateInstance(&empty, false)->GetNodeCount(), 0);
}
