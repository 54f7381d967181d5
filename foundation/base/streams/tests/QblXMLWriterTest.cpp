/*
 * Compares the exact text produced by the XML writer with expected strings. The first test calls
 * the escaping function directly; the fixture tests drive a fresh writer between StartXML and
 * CloseXML and read the result with GetXMLText, so line ends, indentation and header parts are
 * checked together with the markup. Another test goes through a file on disk, and the last one
 * runs two element writers on the same input and demands equal output.
 */
#include "foundation/base/streams/QblXMLWriter.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace BaseRuntime;
using BaseRuntime::QblXMLWriter::Normalize;

namespace {
// gtest builds a new fixture for each test, so option changes do not carry over. The destructor
// frees the writer even when FAIL leaves a test early.
struct WriterFixture : ::testing::Test {
    TQblXMLWriter* W = Rtl::New<TQblXMLWriter>();
    ~WriterFixture() override { W->Free(); }
};
} // namespace

TEST(QblXMLWriterNormalize, EscapesMarkupQuotesAndNonAsciiCharacters) {
    EXPECT_EQ(Normalize("a<b&c\"d'e>", true), "a&lt;b&amp;c&quot;d&apos;e&gt;");
    EXPECT_EQ(Normalize("a<b&c\"d'e>", false), "a&lt;b&amp;c\"d'e&gt;");
    // The tilde is escaped although it is printable ASCII, while "}" just below it at 0x7D passes
    // unchanged in the last check.
    EXPECT_EQ(Normalize("~\x7F", true), "&#x7E;&#x7F;");
    EXPECT_EQ(Normalize("\t\n\r", true), "\t\n\r");
    // The length is given because the literal begins with a zero byte, at which the plain C string
    // constructor would stop.
    EXPECT_EQ(Normalize(std::string("\x00\x01\x0B\x1F", 4), true), "&#x00;&#x01;&#x0B;&#x1F;");
    EXPECT_EQ(Normalize("\xC3\xA4", true), "&#xE4;");
    EXPECT_EQ(Normalize("a\xE2\x82\xAC<", false), "a&#x20AC;&lt;");
    EXPECT_EQ(Normalize("\xE4\xC3", true), "&#xE4;&#xC3;"); // not UTF-8: byte by byte
    EXPECT_EQ(Normalize("", true), "");
    EXPECT_EQ(Normalize(" !}", true), " !}");
}

TEST_F(WriterFixture, DefaultHeaderAndIndentedElements) {
    W->StartXML();
    W->WritelnOpenElement("root", {"a", "b"}, {"1", ""});
    W->Indent();
    // An empty attribute is left out here, so x disappears, whereas WritelnOpenElement above keeps
    // b with its empty value.
    W->WritelnElement("prop", {"name", "x"}, {"k", ""}, "v<", true);
    W->WritelnElement("empty", "", false);
    // With the omit flag set, an empty value writes nothing at all, not even a line end; without
    // it, as in the line before, a self-closing element appears.
    W->WritelnElement("omitted", "", true);
    W->WriteElement("inline", "1\"2");
    W->Writeln("");
    W->Outdent();
    W->WritelnCloseElement();
    W->CloseXML();
    EXPECT_EQ(W->GetXMLText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                               "<root a=\"1\" b=\"\">\r\n"
                               "  <prop name=\"k\">v&lt;</prop>\r\n"
                               "  <empty />\r\n"
                               "  <inline>1&quot;2</inline>\r\n"
                               "</root>\r\n");
    EXPECT_EQ(W->XMLStream()->Position(), 0);
}

TEST_F(WriterFixture, CDataOnlyForCrLfWhenAllowed) {
    W->WriteDeclaration = false;
    W->StartXML();
    // CDATA needs both the permission in the last argument and a CR LF in the value: b has only a
    // bare LF and is escaped, c has the CR LF but no permission.
    W->WritelnElement("a", "x\r\ny", false, true);
    W->WritelnElement("b", "x\ny<", false, true);
    W->WritelnElement("c", "x\r\ny", false, false);
    W->AlwaysCData = true;
    W->WritelnElement("d", "p<", false, true);
    W->CloseXML();
    EXPECT_EQ(W->GetXMLText(), "<a><![CDATA[x\r\ny]]></a>\r\n<b>x\ny&lt;</b>\r\n<c>x\r\ny</c>\r\n<d><![CDATA[p<]]></d>\r\n");
}

TEST_F(WriterFixture, CompactHeaderPartsAndCloseXMLClosesOpenElements) {
    W->Compact = true;
    W->Standalone = true;
    W->DocTypeName = "doc";
    W->DocTypeSystemId = "a\"b.dtd";
    W->StylesheetHref = "s.xsl";
    W->StylesheetType = "text/xsl";
    W->HeaderComment = "hello";
    int started = 0;
    // A call with the wrong sender adds 100, so the expected 1 proves both a single call and the
    // right sender.
    W->OnStart = [&](Rtl::TObject* sender) { started += sender == W ? 1 : 100; };
    W->StartXML();
    W->WritelnOpenElement("a");
    W->Indent();
    W->WritelnOpenElement("b");
    W->WritelnComment("c", false);
    W->WritelnProcessingInstruction("pi", "data");
    W->WritelnDTDElement("x ANY");
    // Both a and b are still open; CloseXML ends them innermost first.
    W->CloseXML();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(W->GetXMLText(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                               "<!DOCTYPE doc SYSTEM \"a&quot;b.dtd\">"
                               "<?xml-stylesheet href=\"s.xsl\" type=\"text/xsl\"?>"
                               "<!-- hello --><a><b><!--c--><?pi data?><!ELEMENT x ANY></b></a>");
}

TEST_F(WriterFixture, LinePrefixStartsEveryLineAndRestartEmptiesTheStream) {
    W->WriteDeclaration = false;
    W->LinePrefix = "\t\t";
    W->AtLineStart = true;
    W->StartXML();
    W->WritelnOpenElement("a");
    W->Indent();
    W->WritelnEmptyElement("b", {"n"}, {""});
    W->Outdent();
    W->WritelnCloseElement();
    W->CloseXML();
    EXPECT_EQ(W->GetXMLText(), "\t\t<a>\r\n\t\t  <b n=\"\" />\r\n\t\t</a>\r\n");
    // Options survive the restart: there is still no declaration and the prefix still applies, but
    // the earlier text is gone.
    W->StartXML();
    W->WriteElement("x", "1");
    W->CloseXML();
    EXPECT_EQ(W->GetXMLText(), "\t\t<x>1</x>"); // the last line ended, so the next write is prefixed
}

TEST_F(WriterFixture, FailuresLeaveTheWriterAsItWas) {
    W->StartXML();
    try {
        W->StartXML();
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "XmlWriter already opened");
    }
    Rtl::TMemoryStream other;
    try {
        W->SetXMLStream(&other);
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Can't change stream at this point. It's already opened");
    }
    EXPECT_TRUE(W->OwnsStream());
    // Two names against one value are refused without leaving the element on the stack, so a later
    // close does not write an end for an element that never opened.
    EXPECT_THROW(W->WritelnOpenElement("a", {"x", "y"}, {"1"}), Rtl::ERangeError);
    EXPECT_EQ(W->ElementStack().Count(), 0);
    W->WriteCloseElement(); // nothing open: nothing written
    W->Outdent();
    EXPECT_EQ(W->IndentLevel(), 0);
    W->CloseXML();
    W->SetXMLStream(&other); // borrowed from now on
    EXPECT_FALSE(W->OwnsStream());
    W->StartXML();
    // The arguments are texts even for %d, and %% yields a single percent sign; the markup is
    // written as it stands, without escaping.
    W->WriteFmt("<%s n=\"%d\">%%", {"e", "5"}, false, true);
    W->CloseXML();
    EXPECT_EQ(W->GetXMLText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<e n=\"5\">%");
    // The local stream dies at the end of this body, while the fixture frees the writer later, so
    // the borrowed stream must be detached first.
    W->SetXMLStream(nullptr);
}

TEST(QblXMLFileWriter, CloseFileSavesTheText) {
    auto dir = std::filesystem::temp_directory_path() / ("xmlwriter-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto* w = Rtl::New<TQblXMLFileWriter>();
    w->SetFilename((dir / "out.xml").string());
    w->CreateFile();
    w->WriteOpenElement("a");
    // Nothing closed the element explicitly: CloseFile writes its end before the text is saved.
    w->CloseFile();
    w->Free();
    std::ifstream in(dir / "out.xml", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a></a>");
    std::filesystem::remove_all(dir);
}

// The one-attribute element is written in one piece; it must give the bytes of the general element writer for
// every case that writer knows: omitted, empty with its attribute, an empty attribute left out, CDATA, quotes.
TEST(QblXMLWriterOneAttribute, WritesWhatTheGeneralElementWriterWrites) {
    struct TCase {
        std::string AttrValue, Value;
        bool OmitIfEmpty, AllowCData, EscapeQuotes, AlwaysCData;
    };
    const TCase cases[] = {
        {"k", "v", false, false, true, false},       {"k", "", true, false, true, false},
        {"k", "", false, false, true, false},        {"", "v", false, false, true, false},
        {"", "", false, false, true, false},         {"a\"<b", "x'y&z", false, false, true, false},
        {"a\"<b", "x'y&z", false, false, false, false}, {"k", "line\r\nnext", false, true, true, false},
        {"k", "line\r\nnext", false, false, true, false}, {"k", "plain", false, true, true, true},
        {"k\xC3\xA4", "\xE2\x82\xAC~", false, false, true, false},
    };
    for (const TCase& c : cases) {
        // Index 0 holds the general writer's text and is the reference; index 1 holds the
        // one-attribute form.
        std::string texts[2];
        for (int way = 0; way < 2; ++way) {
            TQblXMLWriter* w = Rtl::New<TQblXMLWriter>();
            w->EscapeQuotes = c.EscapeQuotes;
            w->AlwaysCData = c.AlwaysCData;
            w->StartXML();
            w->WritelnOpenElement("root");
            w->Indent();
            if (way == 0)
                w->WritelnElement("item", {"name"}, {c.AttrValue}, c.Value, c.OmitIfEmpty, c.AllowCData);
            else
                w->WritelnElementWithAttribute("item", "name", c.AttrValue, c.Value, c.OmitIfEmpty, c.AllowCData);
            w->Outdent();
            w->CloseXML();
            texts[way] = w->GetXMLText();
            EXPECT_EQ(w->ElementStack().Count(), 0);
            w->Free();
        }
        EXPECT_EQ(texts[1], texts[0]) << "attribute '" << c.AttrValue << "', value '" << c.Value << "'";
    }
}
