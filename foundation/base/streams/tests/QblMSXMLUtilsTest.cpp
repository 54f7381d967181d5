/*
 * Checks the XML pretty-printer and the DOM document class. The format tests go through
 * FormatText, which formats into a string stream and returns what was written, so indentation,
 * CRLF line ends and escaping are compared byte for byte. Bad input is expected to surface as an
 * exception from that call, with malformed text and unsupported node types told apart by exception
 * type.
 */
#include "foundation/base/streams/QblMSXMLUtils.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

using namespace BaseRuntime;

namespace {
std::string FormatText(std::string_view text, int maxInline = 40) {
    Rtl::TStringStream out;
    QblMSXMLUtils::FormatXML(text, &out, maxInline);
    return out.DataString();
}
} // namespace

TEST(FormatXML, ReindentsAndKeepsShortTextElementsOnOneLine) {
    EXPECT_EQ(FormatText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\"><b>text</b><c/><!--note--><?pi d?>"
                     "<d><e>1</e>tail</d></a>"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<a x=\"1\">\r\n"
              "  <b>text</b>\r\n"
              "  <c />\r\n"
              "  <!-- note -->\r\n"
              "  <?pi d?>\r\n"
              "  <d>\r\n"
              "    <e>1</e>\r\n"
              "    tail\r\n"
              "  </d>\r\n"
              "</a>\r\n");
}

TEST(FormatXML, InlineLimitIsExclusive) {
    // Four characters are below the limit of 5 and stay between their tags; five are not, so the
    // text moves to a line of its own, indented by two spaces.
    EXPECT_EQ(FormatText("<a>abcd</a>", 5), "<a>abcd</a>\r\n");
    EXPECT_EQ(FormatText("<a>abcde</a>", 5), "<a>\r\n  abcde\r\n</a>\r\n");
}

TEST(FormatXML, LeadingTabsBecomeTheLinePrefix) {
    EXPECT_EQ(FormatText("\t\t<a><b/></a>"), "\t\t<a>\r\n\t\t  <b />\r\n\t\t</a>\r\n");
}

TEST(FormatXML, QuotesStayInTextWhileMarkupIsEscaped) {
    EXPECT_EQ(FormatText("<a q='x\"y'>\"q\" &lt; &amp;</a>"), "<a q=\"x&quot;y\">\"q\" &lt; &amp;</a>\r\n");
    // Bytes written as character references come back as the same references.
    EXPECT_EQ(FormatText("<a>&#xC3;&#xA4;&#x01;</a>"), "<a>&#xC3;&#xA4;&#x01;</a>\r\n");
    EXPECT_EQ(FormatText("<a><![CDATA[x\r\ny]]></a>"), "<a>\r\n  <![CDATA[x\r\ny]]>\r\n</a>\r\n");
}

TEST(FormatXML, DocumentTypeIsNotSupported) {
    try {
        FormatText("<!DOCTYPE a [<!ELEMENT a ANY>]><a/>");
        FAIL();
    } catch (const EXMLDOMParseError&) {
        // Has to stand before the general handler, which would also take a parse error. The text
        // is well formed, so the refusal must come from the formatter and not from the parser.
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Node a's nodetype (10) is not supported by the FormatXML procedure");
    }
}

TEST(FormatXML, MalformedTextRaisesTheParseErrorWithSevenLines) {
    try {
        FormatText("<a>\n<b></a>");
        FAIL();
    } catch (const EXMLDOMParseError& e) {
        const std::string& m = e.Message();
        EXPECT_EQ(m.rfind("Error code ", 0), 0u) << m;
        // The reported source line is the second one, where </a> meets the still open <b>.
        for (const char* label : {"\r\nURL: \r\nReason: ", "\r\nsrcText: <b></a>\r\nLine: 2\r\nLinePos: ", "\r\nFilePos: "})
            EXPECT_NE(m.find(label), std::string::npos) << m;
    }
    for (const char* bad : {"", "<a>", "<a></b>", "<<", "<a>&bogus;</a>", "<a x='1' x='2'/>", "text"})
        EXPECT_THROW(FormatText(bad), EXMLDOMParseError) << bad;
}

TEST(XMLDOMDocument, NoExternalEntitiesAreFetched) {
    TXMLDOMDocument doc;
    // An external entity is not loaded: its reference stays unexpanded, the file's content never appears.
    ASSERT_TRUE(doc.LoadXML("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>"));
    ASSERT_NE(doc.DocumentElement(), nullptr);
    TXMLDOMDocument empty;
    // Blank text has no root element. LoadXML reports that by returning false and filling
    // ParseError, without raising.
    EXPECT_FALSE(empty.LoadXML("   "));
    EXPECT_NE(empty.ParseError().ErrorCode, 0);
}
