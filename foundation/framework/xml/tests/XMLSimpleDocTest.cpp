#include "foundation/framework/xml/uXMLUtils.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace BaseRuntime;
using namespace BaseRuntime::uXMLUtils;

namespace {

// The tree as text: one line per node, indented by depth.
std::string Dump(const TXMLElement* e, int depth = 0) {
    static const char* kinds[] = {"doc", "el", "comment", "pi", "text"};
    std::string line = std::string(static_cast<std::size_t>(depth) * 2, ' ') + kinds[e->ElementType()];
    if (!e->Name().empty()) line += " " + e->Name();
    for (int i = 0; i < e->Attributes()->Count(); ++i) line += " @" + e->Attributes()->Strings(i);
    if (!e->Value().empty()) line += " [" + e->Value() + "]";
    line += "\n";
    for (int i = 0; i < e->GetElementCount(); ++i) line += Dump(e->GetElements(i), depth + 1);
    return line;
}

} // namespace

TEST(XMLSimpleDoc, BuildsTheTreeFromTheParsersEvents) {
    TXMLDoc doc = LoadXMLDocFromText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes'?>\r\n<!-- head -->\r\n"
        "<!DOCTYPE cfg PUBLIC \"pub\" \"sys\" [<!NOTATION n SYSTEM \"v\"><!ENTITY u SYSTEM \"u.gif\" NDATA n>]>"
        "<cfg b=\"2\" a=\"1\" e=\"\">\r\n  <name>  x  </name>\r\n   <empty/><blank>   </blank>"
        "<mixed>a&amp;b<![CDATA[<c>]]>d<!--note-->e</mixed>\r\n<?proc data?></cfg>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Dump(doc->Document), "doc XML Document\n"
                                   "  pi xml [version=\"1.0\" encoding=\"UTF-8\" standalone='yes']\n"
                                   "  comment [ head ]\n"
                                   "  el cfg @b=2 @a=1\n"
                                   "    el name\n"
                                   "      text [  x  ]\n"
                                   "    el empty\n"
                                   "    el blank\n"
                                   "    el mixed\n"
                                   "      text [a&b<c>d]\n"
                                   "      comment [note]\n"
                                   "      text [e]\n"
                                   "    pi proc [data]\n");
    EXPECT_EQ(doc->Encoding, "UTF-8");
    EXPECT_TRUE(doc->Standalone);
    EXPECT_DOUBLE_EQ(doc->Version, 1.0);
    EXPECT_EQ(doc->DocTypeName, "cfg");
    EXPECT_EQ(doc->PublicId, "pub");
    EXPECT_EQ(doc->SystemId, "sys");
    ASSERT_EQ(doc->Notations->Count(), 1);
    EXPECT_EQ((*doc->Notations)[0]->SystemId, "v");
    ASSERT_EQ(doc->Entities->Count(), 1);
    EXPECT_EQ((*doc->Entities)[0]->NotationName, "n");
    TXMLElement* root = FindRootElement(doc.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "cfg");
    EXPECT_EQ(IndexOfFindRootElement(doc.get()), 2); // after the declaration and the comment
    EXPECT_EQ(root->Parent(), doc->Document);
    EXPECT_EQ(root->GetElementAsString("mixed"), "a&b<c>dnotee");
    EXPECT_EQ(root->GetAsString(), "  x  a&b<c>dnoteedata");
    EXPECT_EQ(GetElementAsStringDef(root, "name", "?"), "  x  ");
    EXPECT_EQ(GetElementAsStringDef(root, "Name", "?"), "?"); // names match with case
    EXPECT_EQ(GetElementByName(root, "NAME"), nullptr);
    EXPECT_EQ(GetElementAsStringDef(nullptr, "name", "dflt"), "dflt");
    EXPECT_EQ(GetElementByName(nullptr, "name"), nullptr);
    EXPECT_EQ(FindRootElement(nullptr), nullptr);
    EXPECT_EQ(IndexOfFindRootElement(nullptr), -1);
    EXPECT_EQ(root->Attributes()->Values("a"), "1");
    EXPECT_EQ(root->Attributes()->GetDefaultValue("e", "none"), "none");
}

TEST(XMLSimpleDoc, TextNodesFollowThePartsRules) {
    struct Case {
        const char* Text;
        const char* Tree;
    };
    const Case cases[] = {
        {"<a>  x  </a>", "el a\n  text [  x  ]\n"},
        {"<a>   </a>", "el a\n"},
        {"<a>&amp;x</a>", "el a\n  text [&x]\n"},
        {"<a>\t\r\n</a>", "el a\n"},
        {"<a><![CDATA[ ]]>&lt;<![CDATA[ ]]></a>", "el a\n  text [<]\n"},
        {"<a>x<b/>y</a>", "el a\n  text [x]\n  el b\n  text [y]\n"},
        {"<a x=\"1\" X=\"2\"/>", "el a @x=2\n"},
    };
    for (const Case& c : cases) {
        TXMLDoc doc = LoadXMLDocFromText(c.Text);
        EXPECT_EQ(Dump(FindRootElement(doc.get())), c.Tree) << c.Text;
    }
}

TEST(XMLSimpleDoc, AnEmptyTextGivesAnEmptyDocument) {
    TXMLDoc doc = LoadXMLDocFromText("");
    ASSERT_NE(doc->Document, nullptr);
    EXPECT_EQ(doc->Document->GetElementCount(), 0);
    EXPECT_EQ(doc->GetRootElement(), nullptr);
    EXPECT_EQ(doc->IndexOfRootElement(), -1);
    TXMLDoc comments = LoadXMLDocFromText("<!--a--><?pi?>");
    EXPECT_EQ(comments->GetRootElement(), nullptr);
}

TEST(XMLSimpleDoc, EveryLoaderReadsTheSameDocument) {
    TnTest::TempFolder temp;
    const std::string text = "<r><v>1</v></r>";
    std::ofstream(temp.File("doc.xml")) << text;
    Rtl::TStringList lines;
    lines.SetText("<r>\n<v>1</v>\n</r>");
    Rtl::TStringStream stream(text);
    stream.SetPosition(5); // read from the start whatever the position
    TSAXInputSourcePtr source(Rtl::New<TSAXInputSource>(static_cast<Rtl::TStream*>(&stream)));
    const TXMLDoc docs[] = {LoadXMLDocFromFile(temp.File("doc.xml")), LoadXMLDocFromText(text),
                            LoadXMLDocFromStrings(&lines), LoadXMLDocFromStream(&stream),
                            LoadXMLDocFromInputSource(source.get())};
    for (const TXMLDoc& doc : docs) {
        ASSERT_TRUE(doc);
        EXPECT_EQ(GetElementAsStringDef(FindRootElement(doc.get()), "v", ""), "1");
    }
    EXPECT_THROW(LoadXMLDocFromFile(temp.File("missing.xml")), ESAXException);
    EXPECT_THROW(LoadXMLDocFromText("<r><v></r>"), ESAXParseException);
}

TEST(XMLSimpleDoc, TheXmlDeclarationsPseudoAttributes) {
    struct Case {
        const char* Declaration;
        const char* Encoding;
        bool Standalone;
        double Version;
    };
    const Case cases[] = {
        {"<?xml version=\"1.1\" encoding=\"ISO-8859-1\" standalone=\"no\"?>", "ISO-8859-1", false, 1.1},
        {"<?XML version='2.5' standalone='YES'?>", "", true, 2.5},
        {"<?xml Version=\"1.0\" ENCODING=\"x\"?>", "", false, 0},
        {"<?xml version=\"one\"?>", "", false, 0},
        {"<?xml version=\"1.0?>", "", false, 0},
        {"<?other version=\"1.0\"?>", "", false, 0},
    };
    for (const Case& c : cases) {
        TXMLDoc doc = LoadXMLDocFromText(std::string(c.Declaration) + "<r/>");
        EXPECT_EQ(doc->Encoding, c.Encoding) << c.Declaration;
        EXPECT_EQ(doc->Standalone, c.Standalone) << c.Declaration;
        EXPECT_DOUBLE_EQ(doc->Version, c.Version) << c.Declaration;
    }
}

TEST(XMLSimpleDoc, AttributeListsCacheAnswersWithoutRegardToCase) {
    TAttributeList* list = Rtl::New<TAttributeList>();
    list->Add("Name=1");
    list->Add("name=2");
    EXPECT_EQ(list->IndexOfName("name"), 1); // exact case
    EXPECT_EQ(list->IndexOfName("NAME"), 1); // the cached answer for "name"
    EXPECT_EQ(list->Values("Name"), "2");
    list->Add("other=3"); // a change drops the cache
    EXPECT_EQ(list->IndexOfName("Name"), 0);
    EXPECT_EQ(list->IndexOfName("nam"), -1);
    EXPECT_EQ(list->GetDefaultValue("missing", "d"), "d");
    EXPECT_EQ(list->GetDefaultValue("other", "d"), "3");
    list->SetValues("other", "");
    EXPECT_EQ(list->Count(), 2);
    list->Free();
}

TEST(XMLSimpleDoc, DeepTreesAreBuiltWalkedAndFreedWithoutRecursion) {
    const int depth = 50000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>x";
    for (int i = 0; i < depth; ++i) text += "</a>";
    TXMLDoc doc = LoadXMLDocFromText(text);
    EXPECT_EQ(doc->GetRootElement()->GetAsString().size(), static_cast<std::size_t>(depth));
    doc = nullptr;
}

TEST(XMLSimpleDoc, ElementsPublishTheirProperties) {
    TXMLElement* e = Rtl::New<TXMLElement>(nullptr, xtComment, "", "text");
    const Rtl::TPropInfo* type = Rtl::GetPropInfo(e, "ElementType");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Rtl::GetEnumProp(e, type), "xtComment");
    EXPECT_EQ(Rtl::GetStrProp(e, Rtl::GetPropInfo(e, "Value")), "text");
    EXPECT_TRUE(Rtl::GetPropInfo(e, "Attributes")->IsReadOnly());
    EXPECT_EQ(Rtl::GetObjectProp(e, Rtl::GetPropInfo(e, "Contents")), e->Contents());
    EXPECT_EQ(Rtl::GetObjectProp(e, Rtl::GetPropInfo(e, "Parent")), nullptr);
    EXPECT_EQ(Rtl::GetClass("TXMLElement"), &TXMLElement::StaticClass());
    e->Free();
}

TEST(XMLUtils, MakeValidXMLElementTagDropsWhatNamesCannotHold) {
    struct Case {
        std::string Name;
        std::string Valid;
    };
    const Case cases[] = {
        {"My Section", "MySection"},
        {"a\"b'c<d>e?f\\g", "abcdefg"},
        {std::string("t\x01\x1F\x7Fu", 5), "tu"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"y\xC3\xBFz", "yz"},     // the character of code 255
        {"y\xFFz\xE9", "yz\xE9"}, // bytes that are not UTF-8: 255 goes, others stay
        {"Software.Maker.Thermion", "Software.Maker.Thermion"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeValidXMLElementTag(c.Name), c.Valid) << c.Name;
}
