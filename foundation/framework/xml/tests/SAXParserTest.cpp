#include "foundation/framework/xml/uSAXParser.h"
#include "foundation/framework/xml/uXMLTokenizer.h"

#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// Writes every event as one line of text.
class TRecorder : public TSAXHandlerBase {
    TN_CLASS(TRecorder, TSAXHandlerBase)
public:
    std::vector<std::string> Events;
    ISAXLocator* Locator = nullptr;
    std::vector<std::string> Places; // line:column at each StartElement
    int FatalErrors = 0;
    bool RaiseOnFatal = true;
    std::function<TSAXInputSource*(const std::string&, const std::string&)> Resolver;

    void SetDocumentLocator(ISAXLocator* locator) override { Locator = locator; }
    void StartDocument() override { Events.push_back("startdoc"); }
    void EndDocument() override { Events.push_back("enddoc"); }
    void StartElement(const std::string& name, ISAXAttributeList* attributes) override {
        std::string e = "start " + name;
        for (int i = 0; i < attributes->Length(); ++i) e += " " + attributes->Name(i) + "=" + attributes->Value(i);
        Events.push_back(e);
        Places.push_back(std::to_string(Locator->LineNumber()) + ":" + std::to_string(Locator->ColumnNumber()));
    }
    void EndElement(const std::string& name) override { Events.push_back("end " + name); }
    void Characters(const std::string& text) override { Events.push_back("chars [" + text + "]"); }
    void ProcessingInstruction(const std::string& target, const std::string& data) override {
        Events.push_back("pi " + target + " [" + data + "]");
    }
    void Comment(const std::string& text) override { Events.push_back("comment [" + text + "]"); }
    void DocumentType(const std::string& name, const std::string& publicId, const std::string& systemId) override {
        Events.push_back("doctype " + name + " [" + publicId + "] [" + systemId + "]");
    }
    void NotationDeclaration(const std::string& name, const std::string& publicId,
                             const std::string& systemId) override {
        Events.push_back("notation " + name + " [" + publicId + "] [" + systemId + "]");
    }
    void UnparsedEntityDeclaration(const std::string& name, const std::string& publicId,
                                   const std::string& systemId, const std::string& notationName) override {
        Events.push_back("unparsed " + name + " [" + publicId + "] [" + systemId + "] " + notationName);
    }
    TSAXInputSource* ResolveEntity(const std::string& publicId, const std::string& systemId) override {
        return Resolver ? Resolver(publicId, systemId) : nullptr;
    }
    void FatalError(const ESAXParseException& e) override {
        ++FatalErrors;
        Events.push_back("fatal [" + e.ESAXException::GetMessage() + "]");
        if (RaiseOnFatal) TSAXHandlerBase::FatalError(e);
    }
};

TSAXInputSource* SourceOf(const std::string& text) {
    Rtl::TStringStream stream(text);
    return Rtl::New<TSAXInputSource>(static_cast<Rtl::TStream*>(&stream));
}

std::vector<std::string> Parse(const std::string& text, TRecorder* recorder = nullptr) {
    Intf<TRecorder> own(recorder ? recorder : Rtl::New<TRecorder>());
    Intf<TSAXNativeParser> parser(Rtl::New<TSAXNativeParser>(own.get(), own.get(), own.get(), own.get()));
    TSAXInputSourcePtr source(SourceOf(text));
    parser->Parse(source.get());
    return own->Events;
}

// The message the caller sees (GetMessage) when parsing fails; empty when it does not fail.
std::string ParseError(const std::string& text) {
    try {
        Parse(text);
    } catch (const ESAXException& e) {
        return e.GetMessage();
    }
    return {};
}

using Events = std::vector<std::string>;

} // namespace

TEST(SAXParser, ReportsElementsTextsCommentsAndInstructionsInOrder) {
    EXPECT_EQ(Parse("<?xml version=\"1.0\" encoding='UTF-8'?>\r\n<!-- head -->"
                    "<root a=\"1\" b='two words'><item>text</item><![CDATA[<raw> & ]]><?pi?></root>"),
              (Events{"startdoc", "pi xml [version=\"1.0\" encoding='UTF-8']", "chars [\r\n]", "comment [ head ]",
                      "start root a=1 b=two words", "start item", "chars [text]", "end item",
                      "chars [<raw> & ]", "pi pi []", "end root", "enddoc"}));
}

TEST(SAXParser, TagsAndAttributes) {
    struct Case {
        const char* Text;
        Events Expected;
    };
    const Case cases[] = {
        {"<a x=\"1\"/>", {"startdoc", "start a x=1", "end a", "enddoc"}},
        {"<a x=\"1\" />", {"startdoc", "start a x=1", "end a", "enddoc"}},
        {"<a x=1/></a>", {"startdoc", "start a x=1/", "end a", "enddoc"}},
        {"<a x= \"1\"></a>", {"startdoc", "start a x=1", "end a", "enddoc"}},
        {"<a x=\"\" y=\"2\"></a>", {"startdoc", "start a y=2", "end a", "enddoc"}},
        {"<a X=\"1\" y=\"2\" x=\"3\"></a>", {"startdoc", "start a X=3 y=2", "end a", "enddoc"}},
        {"<a x=\"1\" x=\"\"></a>", {"startdoc", "start a", "end a", "enddoc"}},
        {"<a x=\"a&lt;b\" q='say \"hi\"' g=\"x>y\"/>",
         {"startdoc", "start a x=a&lt;b q=say \"hi\" g=x>y", "end a", "enddoc"}},
        {"<a\n\tx=\r\n'1'\n/>", {"startdoc", "start a x=1", "end a", "enddoc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.Text), c.Expected) << c.Text;
    }
}

TEST(SAXParser, ReferencesInText) {
    EXPECT_EQ(Parse("<a>a &lt; b &#x7E; &amp;amp; &#1234; &Quot; &#65;&unknown;</a>"),
              (Events{"startdoc", "start a", "chars [a < b ~ &amp; &#1234; \" A&unknown;]", "end a", "enddoc"}));
    // A text that begins with a reference comes in two calls.
    EXPECT_EQ(Parse("<a>&amp;x</a>"), (Events{"startdoc", "start a", "chars [&]", "chars [x]", "end a", "enddoc"}));
    // Character numbers name characters, which arrive as UTF-8.
    EXPECT_EQ(Parse("<a>x&#xE4;&#228;</a>"),
              (Events{"startdoc", "start a", "chars [x\xC3\xA4\xC3\xA4]", "end a", "enddoc"}));
    EXPECT_EQ(Parse("<a>&#x20AC;&#65;&#xZZ;&bogus;</a>"),
              (Events{"startdoc", "start a", "chars [\xE2\x82\xAC]", "chars [A]", "chars []", "end a", "enddoc"}));
}

TEST(SAXParser, CommentsAndCDataAreTakenLiterally) {
    EXPECT_EQ(Parse("<a><!--a-b--c--><![CDATA[x]y]]></a>"),
              (Events{"startdoc", "start a", "comment [a-b--c]", "chars [x]y]", "end a", "enddoc"}));
}

TEST(SAXParser, DocumentTypesEntitiesAndNotations) {
    EXPECT_EQ(Parse("<!DOCTYPE r [\n  <!ELEMENT r (#PCDATA)>\n  <!ENTITY e \"val>ue\">\n"
                    "  <!ENTITY % pe 'param'>\n  <!NOTATION gif PUBLIC \"-//GIF\" \"viewer\">\n"
                    "  <!NOTATION png SYSTEM \"png-viewer\">\n  <!ENTITY pic SYSTEM \"pic.gif\" NDATA gif>\n"
                    "  <!ATTLIST r a CDATA #IMPLIED>\n] >\n<r>&e;&E;</r>"),
              (Events{"startdoc", "doctype r [] []", "notation gif [-//GIF] [viewer]", "notation png [] [png-viewer]",
                      "unparsed pic [] [pic.gif] gif", "chars [\n]", "start r", "chars [val>ue]", "chars [val>ue]",
                      "end r", "enddoc"}));
    EXPECT_EQ(Parse("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\" \"xhtml1.dtd\"><html/>"),
              (Events{"startdoc", "doctype html [-//W3C//DTD XHTML 1.0//EN] [xhtml1.dtd]", "start html", "end html",
                      "enddoc"}));
    EXPECT_EQ(Parse("<!DOCTYPE cfg SYSTEM \"cfg.dtd\"><cfg/>"),
              (Events{"startdoc", "doctype cfg [] [cfg.dtd]", "start cfg", "end cfg", "enddoc"}));
}

TEST(SAXParser, ExternalEntitiesComeFromTheResolverOrTheDocumentsFolder) {
    TnTest::TempFolder temp;
    std::filesystem::create_directories(temp.File("doc"));
    std::ofstream(temp.File("doc/part.txt")) << "from the file";
    std::ofstream(temp.File("outside.txt")) << "secret";
    const std::string doc = temp.File("doc/main.xml");
    auto parseFile = [&](const std::string& text, TRecorder* r) {
        std::ofstream(doc, std::ios::trunc) << text;
        Intf<TRecorder> own(r);
        Intf<TSAXNativeParser> parser(Rtl::New<TSAXNativeParser>(own.get(), own.get(), own.get(), own.get()));
        parser->Parse(doc);
        return own->Events;
    };
    EXPECT_EQ(parseFile("<!DOCTYPE r [<!ENTITY p SYSTEM \"part.txt\">]><r>&p;</r>", Rtl::New<TRecorder>()),
              (Events{"startdoc", "doctype r [] []", "start r", "chars [from the file]", "end r", "enddoc"}));

    auto* r = Rtl::New<TRecorder>();
    std::string asked;
    r->Resolver = [&](const std::string& publicId, const std::string& systemId) -> TSAXInputSource* {
        if (publicId.empty()) return nullptr; // the document itself: read from its file
        asked = publicId + "|" + systemId;
        return SourceOf("resolved");
    };
    EXPECT_EQ(parseFile("<!DOCTYPE r [<!ENTITY p PUBLIC \"pub\" \"part.txt\">]><r>&p;</r>", r),
              (Events{"startdoc", "doctype r [] []", "start r", "chars [resolved]", "end r", "enddoc"}));
    EXPECT_EQ(asked, "pub|part.txt");

    for (const std::string& name : {std::string("../outside.txt"), temp.File("outside.txt"), std::string("/etc/hostname"),
                                    std::string("missing.txt"), std::string(".")}) {
        try {
            parseFile("<!DOCTYPE r [<!ENTITY p SYSTEM \"" + name + "\">]><r>&p;</r>", Rtl::New<TRecorder>());
            ADD_FAILURE() << name;
        } catch (const ESAXParseException& e) {
            EXPECT_EQ(e.ESAXException::GetMessage(), "Cannot load URI - " + name);
            EXPECT_EQ(e.SystemId, doc);
            EXPECT_EQ(e.LineNumber, 1);
        }
    }
    // Without a document file there is no folder to read from.
    EXPECT_EQ(ParseError("<!DOCTYPE r [<!ENTITY p SYSTEM \"part.txt\">]><r/>"),
              "Cannot load URI - part.txt\r\nLine: 1 Column: 42");
}

TEST(SAXParser, ParseBySystemIdReadsTheFileOrWhatTheResolverGives) {
    TnTest::TempFolder temp;
    std::ofstream(temp.File("doc.xml")) << "<doc/>";
    Intf<TRecorder> r(Rtl::New<TRecorder>());
    Intf<TSAXNativeParser> parser(Rtl::New<TSAXNativeParser>(r.get()));
    parser->Parse(temp.File("doc.xml"));
    EXPECT_EQ(r->Events, (Events{"startdoc", "start doc", "end doc", "enddoc"}));
    EXPECT_EQ(parser->SystemId(), temp.File("doc.xml"));
    EXPECT_EQ(parser->LineNumber(), -1); // no document being parsed

    try {
        parser->Parse(temp.File("missing.xml"));
        ADD_FAILURE();
    } catch (const ESAXParseException&) {
        ADD_FAILURE() << "a missing file is no parse error";
    } catch (const ESAXException& e) {
        EXPECT_EQ(e.GetMessage(), "Cannot load URI - " + temp.File("missing.xml"));
    }
    EXPECT_THROW(parser->Parse(temp.Path().string()), ESAXException); // a folder is no document

    r->Events.clear();
    r->Resolver = [](const std::string&, const std::string& systemId) { return SourceOf("<" + systemId + "/>"); };
    parser->SetEntityResolver(r.get());
    parser->Parse("virtual");
    EXPECT_EQ(r->Events, (Events{"startdoc", "start virtual", "end virtual", "enddoc"}));
}

TEST(SAXParser, MalformedDocumentsGiveTheirErrorWithLineAndColumn) {
    struct Case {
        const char* Text;
        const char* Message;
    };
    const Case cases[] = {
        {"<r></a>", "Mismatched closing tag: \"a\" - should be r\r\nLine: 1 Column: 7"},
        {"<r/></a>", "Mismatched closing tag: \"a\" - should be absent\r\nLine: 1 Column: 8"},
        {"<a><b></a>", "Mismatched closing tag: \"a\" - should be a/b\r\nLine: 1 Column: 10"},
        {"<A></a>", "Mismatched closing tag: \"a\" - should be A\r\nLine: 1 Column: 7"},
        {"<a><b>", "Missing closing tag(s): \"b, a\"\r\nLine: 1 Column: 6"},
        {"\n\n\n<a", "End of file encountered in tag\r\nLine: 4 Column: 2"},
        {"<r><a x></r>", "End of file encountered in tag <x>\r\nLine: 1 Column: 8"},
        {"<r><a x=\"1\" y></r>", "End of file encountered in tag\r\nLine: 1 Column: 14"},
        {"<r><a x y z></r>", "End of file encountered in tag\r\nLine: 1 Column: 12"},
        {"<r><a x = \"1\"></r>", "End of file encountered in tag\r\nLine: 1 Column: 14"},
        {"<r><a x=\"1></a></r>", "End of file encountered in tag\r\nLine: 1 Column: 19"},
        {"<r><></r>", "End of file encountered in tag\r\nLine: 1 Column: 5"},
        {"<r>&amp", "End of file encountered in entity reference\r\nLine: 1 Column: 7"},
        {"<r><!-- x", "End of file encountered in comment\r\nLine: 1 Column: 9"},
        {"<r><![CDATA[ x", "End of file encountered in character data\r\nLine: 1 Column: 14"},
        {"<r><?pi x", "End of file encountered in processing instruction\r\nLine: 1 Column: 9"},
        {"<r><?pi", "End of file encountered in processing instruction\r\nLine: 1 Column: 7"},
        {"<r/><!DOCTYPE x", "End of file encountered in DTD\r\nLine: 1 Column: 15"},
        {"<r/><!DOCTYPE x [", "End of file encountered in DTD\r\nLine: 1 Column: 17"},
        {"<r/><!DOCTYPE x [ ]x", "End of file encountered in DTD\r\nLine: 1 Column: 20"},
        {"<r/><!DOCTYPE x [ x ]>", "Invalid token found - x\r\nLine: 1 Column: 19"},
        {"<r/><!DOCTYPE x [<!ENTITY a 'b>", "End of file encountered in entity\r\nLine: 1 Column: 31"},
        {"<r/><!DOCTYPE x [<!NOTATION n", "End of file encountered in notation\r\nLine: 1 Column: 29"},
        {"<r/><!DOCTYPE x [<!ELEMENT r", "End of file encountered in DTD\r\nLine: 1 Column: 28"},
        {"<r>x &#zz; y</r>", "Invalid character encoding encountered.\r\nLine: 1 Column: 10"},
        {"<r>x &#300; y</r>", "Multi-byte character encodings not supported.\r\nLine: 1 Column: 11"},
        {"<r>x\n\n ab &#zz; y</r>", "Invalid character encoding encountered.\r\nLine: 3 Column: 9"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseError(c.Text), c.Message) << c.Text;
}

TEST(SAXParser, TheDefaultFatalErrorWrapsTheErrorItIsGiven) {
    try {
        Parse("<a>\n  <b></a>");
        ADD_FAILURE();
    } catch (const ESAXParseException& e) {
        EXPECT_EQ(e.Message(), "Mismatched closing tag: \"a\" - should be a/b");
        EXPECT_STREQ(e.what(), "Mismatched closing tag: \"a\" - should be a/b\r\nLine: 2 Column: 9");
        EXPECT_EQ(e.LineNumber, 2);
        EXPECT_EQ(e.ColumnNumber, 9);
        ASSERT_TRUE(e.InnerException());
        try {
            std::rethrow_exception(e.InnerException());
        } catch (const ESAXParseException& inner) {
            EXPECT_EQ(inner.Message(), e.Message());
        }
    }
    // Outside a handler it raises the error itself.
    const ESAXParseException error("plain", "pub", "sys", 3, 4);
    try {
        DefaultSAXHandler()->FatalError(error);
        ADD_FAILURE();
    } catch (const ESAXParseException& e) {
        EXPECT_FALSE(e.InnerException());
        EXPECT_EQ(e.GetMessage(), "plain\r\nLine: 3 Column: 4");
        EXPECT_EQ(e.SystemId, "sys");
    }
}

TEST(SAXParser, AnErrorHandlerThatDoesNotRaiseEndsTheParseQuietly) {
    Intf<TRecorder> r(Rtl::New<TRecorder>());
    r->RaiseOnFatal = false;
    EXPECT_EQ(Parse("<r><a></b><c/></r>", r.get()),
              (Events{"startdoc", "start r", "start a", "fatal [Mismatched closing tag: \"b\" - should be r/a]"}));
    // An error in the very first token reaches the caller without the handler.
    r->Events.clear();
    EXPECT_THROW(Parse("<a", r.get()), ESAXParseException);
    EXPECT_EQ(r->FatalErrors, 1);
    EXPECT_TRUE(r->Events.empty());
}

TEST(SAXParser, OtherExceptionsOfHandlersPassThroughUnchanged) {
    struct TThrowing : TRecorder {
        void StartElement(const std::string& name, ISAXAttributeList*) override {
            if (name == "boom") throw Rtl::EConvertError("handler failed");
        }
    };
    Intf<TRecorder> r(Rtl::New<TThrowing>());
    try {
        Parse("<r><boom/></r>", r.get());
        ADD_FAILURE();
    } catch (const Rtl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "handler failed");
    }
    EXPECT_EQ(r->FatalErrors, 0);
}

TEST(SAXParser, TheLocatorGivesTheTokenizersPlace) {
    Intf<TRecorder> r(Rtl::New<TRecorder>());
    Parse("<a>\n  <b/>\r\n\t<c x=\"1\n2\"/></a>", r.get());
    EXPECT_EQ(r->Places, (std::vector<std::string>{"1:3", "2:6", "4:4"}));
}

TEST(SAXParser, ByteZeroEndsTheInput) {
    EXPECT_EQ(Parse(std::string("<a/>\0<b>", 8)), (Events{"startdoc", "start a", "end a", "enddoc"}));
    EXPECT_EQ(ParseError(std::string("<a x=\"\0\"/>", 10)), "End of file encountered in tag\r\nLine: 1 Column: 6");
}

TEST(SAXParser, APaserParsesOneDocumentAfterTheOther) {
    Intf<TRecorder> r(Rtl::New<TRecorder>());
    Intf<TSAXNativeParser> parser(Rtl::New<TSAXNativeParser>(r.get()));
    TSAXInputSourcePtr first(SourceOf("<!DOCTYPE a [<!ENTITY e 'one'>]><a>&e;</a>"));
    TSAXInputSourcePtr second(SourceOf("<b>&e;</b>"));
    parser->Parse(first.get());
    parser->Parse(second.get());
    parser->Parse(second.get()); // the same source again, from its start
    EXPECT_EQ(r->Events,
              (Events{"startdoc", "start a", "chars [one]", "end a", "enddoc", "startdoc", "start b",
                      "chars []", "end b", "enddoc", "startdoc", "start b", "chars []", "end b", "enddoc"}));
}

TEST(SAXParser, HandlersSetToNoneAreTheDefaultHandler) {
    Intf<TSAXNativeParser> parser(Rtl::New<TSAXNativeParser>());
    EXPECT_EQ(static_cast<void*>(parser->GetDocumentHandler().get()),
              static_cast<void*>(static_cast<ISAXDocumentHandler*>(DefaultSAXHandler())));
    Intf<TRecorder> r(Rtl::New<TRecorder>());
    parser->SetDocumentHandler(r.get());
    parser->SetDocumentHandler(nullptr);
    EXPECT_EQ(static_cast<void*>(parser->GetDocumentHandler().get()),
              static_cast<void*>(static_cast<ISAXDocumentHandler*>(DefaultSAXHandler())));
    EXPECT_TRUE(parser->GetErrorHandler());
    EXPECT_TRUE(parser->GetDTDHandler());
    EXPECT_TRUE(parser->GetEntityResolver());
    TSAXInputSourcePtr source(SourceOf("<a><b x='1'>t</b><!--c--></a>"));
    EXPECT_NO_THROW(parser->Parse(source.get()));
    TSAXInputSourcePtr bad(SourceOf("<a><b></a>"));
    EXPECT_THROW(parser->Parse(bad.get()), ESAXParseException);
}

TEST(SAXParser, AttributeListsFindNamesWithoutRegardToCase) {
    Intf<TSAXAttributeList> list(Rtl::New<TSAXAttributeList>());
    list->Add(Rtl::New<TSAXAttribute>("Name", "v1"));
    list->Add(Rtl::New<TSAXAttribute>("other", "v2", atId));
    EXPECT_EQ(list->Length(), 2);
    EXPECT_EQ(list->ValueByName("NAME"), "v1");
    EXPECT_EQ(list->AttrTypeByName("OTHER"), atId);
    EXPECT_EQ(list->AttrTypeByName("missing"), atNull);
    EXPECT_EQ(list->ValueByName("missing"), "");
    EXPECT_EQ(list->Name(1), "other");
    EXPECT_EQ(list->AttrType(0), atCData);
    EXPECT_THROW(list->Value(2), Rtl::EStringListError);
}

TEST(SAXParser, ExceptionsGiveTheInnerMessageWhenTheirOwnIsEmpty) {
    ESAXException inner("inner text");
    ESAXException outer(std::make_exception_ptr(inner));
    EXPECT_EQ(outer.GetMessage(), "inner text");
    EXPECT_STREQ(outer.what(), "inner text");
    ESAXException both("own", std::make_exception_ptr(inner));
    EXPECT_EQ(both.GetMessage(), "own");
    struct TLocator : Rtl::TInterfacedObject, ISAXLocator {
        TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
    public:
        std::string PublicId() override { return "p"; }
        std::string SystemId() override { return "s"; }
        std::int32_t LineNumber() override { return 7; }
        std::int32_t ColumnNumber() override { return 8; }
    } locator;
    ESAXParseException located("at", &locator);
    EXPECT_EQ(located.PublicId, "p");
    EXPECT_EQ(located.SystemId, "s");
    EXPECT_EQ(located.GetMessage(), "at\r\nLine: 7 Column: 8");
    EXPECT_STREQ(located.ClassName(), "ESAXParseException");
}

// ---- Memory streams and input sources

TEST(SAXMemoryStream, CapacityGrowsInBlocksByTheGrowthRate) {
    struct Case {
        int Rate;
        int Kept;
    };
    for (const Case c : {Case{10, 10}, Case{30, 33}, Case{50, 50}, Case{100, 100}, Case{250, 100}, Case{1, 1},
                         Case{0, 0}, Case{-5, 0}}) {
        TSAXMemoryStream* s = Rtl::New<TSAXMemoryStream>();
        s->SetGrowthRate(c.Rate);
        EXPECT_EQ(s->GrowthRate(), c.Kept) << c.Rate;
        s->Free();
    }
    TSAXMemoryStream* s = Rtl::New<TSAXMemoryStream>();
    EXPECT_EQ(s->GrowthRate(), 10);
    s->SetCapacity(1);
    EXPECT_EQ(s->Capacity(), 8192);
    s->SetCapacity(8193);
    EXPECT_EQ(s->Capacity(), 16384);
    s->SetCapacity(0);
    EXPECT_EQ(s->Capacity(), 0);
    EXPECT_EQ(s->Memory(), nullptr);
    const std::string block(81920, 'x');
    s->WriteBuffer(block.data(), 81920); // needs 81920: capacity 0 + 0 extra
    EXPECT_EQ(s->Capacity(), 81920);
    s->WriteBuffer("y", 1); // needs 81921 + 81920 / 10
    EXPECT_EQ(s->Capacity(), 98304);
    EXPECT_EQ(s->Size(), 81921);
    s->SetSize(10);
    EXPECT_EQ(s->Size(), 10);
    EXPECT_EQ(s->Position(), 10);
    EXPECT_EQ(s->Capacity(), 16384 - 8192);
    s->SetPosition(20); // writing beyond the end fills the gap with zeros
    s->WriteBuffer("z", 1);
    EXPECT_EQ(s->Size(), 21);
    char buffer[21];
    s->SetPosition(0);
    EXPECT_EQ(s->Read(buffer, 100), 21);
    EXPECT_EQ(std::string(buffer + 9, 12), std::string("x\0\0\0\0\0\0\0\0\0\0z", 12));
    s->SetPosition(-1);
    EXPECT_EQ(s->Read(buffer, 1), 0);
    EXPECT_EQ(s->Write(buffer, 1), 0);
    s->SetPosition(0);
    EXPECT_EQ(s->Read(buffer, -1), 0);
    EXPECT_EQ(s->Seek(-2, Rtl::soFromEnd), 19);
    EXPECT_EQ(s->Seek(1, Rtl::soFromCurrent), 20);
    s->Clear();
    EXPECT_EQ(s->Size(), 0);
    EXPECT_EQ(s->Capacity(), 0);
    // The capacity and growth rate are published.
    const Rtl::TPropertyTable* table = s->ClassType().Properties ? s->ClassType().Properties() : nullptr;
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table->Find("Capacity"), nullptr);
    EXPECT_NE(table->Find("GrowthRate"), nullptr);
    s->Free();
}

TEST(SAXMemoryStream, InputSourcesHoldTheWholeInput) {
    TnTest::TempFolder temp;
    Rtl::TStringStream text("abcdef");
    text.SetPosition(3);
    TSAXInputSourcePtr fromStream(Rtl::New<TSAXInputSource>(static_cast<Rtl::TStream*>(&text)));
    EXPECT_EQ(fromStream->Size(), 6);
    EXPECT_EQ(fromStream->Position(), 0);
    EXPECT_EQ(fromStream->SystemId, "");
    fromStream->SaveToFile(temp.File("copy.txt"));
    TSAXInputSourcePtr fromFile(Rtl::New<TSAXInputSource>(temp.File("copy.txt")));
    EXPECT_EQ(std::string(static_cast<const char*>(fromFile->Memory()), 6), "abcdef");
    EXPECT_EQ(fromFile->PublicId, "");
    try {
        Rtl::New<TSAXInputSource>(temp.File("none"));
        ADD_FAILURE();
    } catch (const ESAXException& e) {
        EXPECT_EQ(e.GetMessage(), "Cannot load URI - " + temp.File("none"));
    }
}

// ---- The tokenizer

TEST(XMLTokenizer, ExtractParametersCutsTagsIntoTokens) {
    struct Case {
        const char* Text;
        std::vector<std::string> Tokens;
    };
    const Case cases[] = {
        {"name=\"value\"", {"name", "value"}},
        {"name=value", {"name", "value"}},
        {"name = \"value\"", {"name", "=", "value"}},
        {"name =\"value\"", {"name", "=", "value"}},
        {"name= \"value\"", {"name", "value"}},
        {"a x='1' y=\"it's\" /", {"a", "x", "1", "y", "it's", "/"}},
        {"  \t a\r\n  ", {"a"}},
        {"a x=\"\"", {"a", "x", ""}},
        {"", {}},
        {"=", {"="}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> tokens{"stale"};
        ExtractParameters(c.Text, tokens);
        EXPECT_EQ(tokens, c.Tokens) << c.Text;
    }
    std::vector<std::string> tokens;
    try {
        ExtractParameters("a x=\"1", tokens);
        ADD_FAILURE();
    } catch (const EParserUnfinished& e) {
        EXPECT_STREQ(e.what(), "Unfinished");
    }
}

TEST(XMLTokenizer, TheCursorCountsLinesAndColumnsAndTakesLookAheadBack) {
    Rtl::TStringStream text("ab\ncd  \t e");
    TCustomParser* p = Rtl::New<TCustomParser>(static_cast<Rtl::TStream*>(&text));
    EXPECT_EQ(p->PeekChar(), 'a');
    EXPECT_EQ(p->NextToken(), TCustomParser::toCharacter);
    EXPECT_EQ(p->Current(), 'a');
    EXPECT_FALSE(p->PeekString("bX"));
    EXPECT_EQ(p->ColumnNumber(), 1);
    EXPECT_TRUE(p->PeekString("b\n"));
    EXPECT_EQ(p->LineNumber(), 2);
    EXPECT_EQ(p->ColumnNumber(), 0);
    p->SetBookmark();
    EXPECT_EQ(p->ExtractTo(" ", "", false), "cd");
    EXPECT_EQ(p->SkipBlanks(), 'e');
    EXPECT_EQ(p->ColumnNumber(), 7);
    p->GotoBookmark();
    EXPECT_EQ(p->ColumnNumber(), 0);
    EXPECT_EQ(p->NextChar(), 'c');
    EXPECT_EQ(p->ExtractTo("x", "", false), "d  \t e");
    EXPECT_EQ(p->NextChar(), 0);
    EXPECT_EQ(p->NextToken(), TCustomParser::toEOF);
    try {
        p->Error("Bad thing");
        ADD_FAILURE();
    } catch (const ESAXException&) {
        ADD_FAILURE() << "the base cursor raises a plain exception";
    } catch (const Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Bad thing - line 2, column 7");
    }
    p->Free();
}

TEST(XMLTokenizer, LookAheadAcrossBlocksReadsTheEarlierBlockAgain) {
    // A comment whose dashes straddle the 1,024-byte blocks, and attribute values with ">" inside quotes.
    std::string comment(1019, 'x');
    comment += "-- -x--y";
    comment += std::string(3000, 'z');
    const std::string text = "<!--" + comment + "--><a v=\"1>2\" w='>'/>";
    EXPECT_EQ(Parse(text), (Events{"startdoc", "comment [" + comment + "]", "start a v=1>2 w=>", "end a", "enddoc"}));
    for (std::size_t at = 1015; at < 1030; ++at) {
        std::string shifted = std::string(at, ' ') + "<r><![CDATA[]]]]><!---->&amp;</r>";
        EXPECT_EQ(Parse(shifted), (Events{"startdoc", "chars [" + std::string(at, ' ') + "]", "start r", "chars []]]",
                                          "comment []", "chars [&]", "end r", "enddoc"}))
            << at;
    }
}

TEST(XMLTokenizer, FindTokenTriesPatternsAndChecksItsArguments) {
    Rtl::TStringStream text("<!-- x -->");
    TXMLParser* p = Rtl::New<TXMLParser>(static_cast<Rtl::TStream*>(&text));
    EXPECT_EQ(p->Token(), toComment);
    EXPECT_EQ(p->Data(), " x ");
    Rtl::TStringStream other("abc");
    TXMLParser* q = Rtl::New<TXMLParser>(static_cast<Rtl::TStream*>(&other));
    EXPECT_EQ(q->Token(), toText);
    EXPECT_THROW(q->FindToken(0, {1, 2}, {"a"}), Rtl::Exception);
    EXPECT_THROW(q->FindToken(0, std::vector<int>(11, 1), std::vector<std::string>(11, "a")), Rtl::Exception);
    try {
        q->FindToken(0, std::vector<int>(11, 1), std::vector<std::string>(11, "a"));
    } catch (const Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "The number of tokens higher than max (10)!");
    }
    p->Free();
    q->Free();
    Rtl::TStringStream third("<a/>xyz");
    TXMLParser* t = Rtl::New<TXMLParser>(static_cast<Rtl::TStream*>(&third));
    EXPECT_EQ(t->Token(), toElement);
    EXPECT_EQ(t->TagType(), ttEmpty);
    EXPECT_EQ(t->FindToken(-1, {5, 6}, {"xz", "xy"}), 6);
    EXPECT_EQ(t->FindToken(-1, {5}, {"q"}), -1);
    EXPECT_EQ(t->NextChar(), 'z');
    t->Free();
    Rtl::TStringStream empty("");
    TXMLParser* r = Rtl::New<TXMLParser>(static_cast<Rtl::TStream*>(&empty));
    EXPECT_EQ(r->Token(), toEOF);
    r->Free();
}
