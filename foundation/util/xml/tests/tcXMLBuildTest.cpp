/*
 * Checks the XML text builders by comparing their exact output: tags and attributes, strings, node
 * content, numbers, booleans and date-times. The tests share one pair of name and value lists and
 * otherwise stand alone. The locale test changes a setting of the whole process and puts it back
 * at its end.
 */
#include "foundation/util/time/DateCalc.h"
#include "foundation/util/time/tcTime.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using namespace BaseRuntime;
using namespace BaseRuntime::tcXML;

namespace {
const std::vector<std::string> kNames{"id", "q"};
// The second value holds the four characters that must come out escaped: quote, less-than,
// greater-than and ampersand.
const std::vector<std::string> kValues{"7", "a\"b<c>&d"};
} // namespace

TEST(XMLBuilders, TagsAndAttributes) {
    EXPECT_EQ(BuildAttributes(kNames, kValues), " id=\"7\" q=\"a&quot;b&lt;c&gt;&amp;d\"");
    EXPECT_EQ(OpenTag("a"), "<a>");
    EXPECT_EQ(OpenTag("a", kNames, kValues), "<a id=\"7\" q=\"a&quot;b&lt;c&gt;&amp;d\">");
    EXPECT_EQ(CloseTag("a"), "</a>");
    EXPECT_EQ(EmptyTag("a"), "<a/>");
    // Spaces around an attribute value survive, whereas BuildXMLStr trims element text.
    EXPECT_EQ(EmptyTag("a", std::vector<std::string>{"x"}, std::vector<std::string>{" s p "}), "<a x=\" s p \"/>");
    EXPECT_THROW(BuildAttributes(kNames, std::vector<std::string>{"1"}), Rtl::EAssertionFailed);
    try {
        // OpenTag leaves the length check to BuildAttributes, so the message carries that name.
        OpenTag("a", kNames, std::vector<std::string>{});
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Message().rfind("BuildAttributes: Array lengths differ.", 0), 0u) << e.Message();
    }
}

TEST(XMLBuilders, StringsAreEscapedAndTrimmed) {
    // Trimming comes before the emptiness check, so blanks alone give an empty tag.
    EXPECT_EQ(BuildXMLStr("s", "   "), "<s/>");
    EXPECT_EQ(BuildXMLStr("s", ""), "<s/>");
    EXPECT_EQ(BuildXMLStr("s", "  x y "), "<s>x y</s>");
    EXPECT_EQ(BuildXMLStr("s", "<&\">"), "<s>&lt;&amp;&quot;&gt;</s>");
    EXPECT_EQ(BuildXMLStr("s", kNames, kValues, ""), "<s id=\"7\" q=\"a&quot;b&lt;c&gt;&amp;d\"/>");
}

TEST(XMLBuilders, NodesKeepTheirContent) {
    // Node content goes in as it stands, unescaped and untrimmed; only content that is all white
    // space collapses to an empty tag.
    EXPECT_EQ(BuildXMLNode("n", "  <a/> "), "<n>  <a/> </n>");
    EXPECT_EQ(BuildXMLNode("n", "<&\""), "<n><&\"</n>");
    EXPECT_EQ(BuildXMLNode("n", " \t\r\n"), "<n/>");
    EXPECT_EQ(BuildXMLNode("n", std::vector<std::string>{"k"}, std::vector<std::string>{"v"}, "x"), "<n k=\"v\">x</n>");
}

TEST(XMLBuilders, Numbers) {
    // The lowest 64-bit value is written as a subtraction because its positive digits do not fit a
    // long long literal.
    EXPECT_EQ(BuildXMLInt("i", -9223372036854775807LL - 1), "<i>-9223372036854775808</i>");
    EXPECT_EQ(BuildXMLInt("i", kNames, kValues, 0).substr(0, 7), "<i id=\"");
    EXPECT_EQ(BuildXMLFloat("f", 0.1L), "<f>0.1</f>");
    EXPECT_EQ(BuildXMLFloat("f", 1e20L), "<f>1E20</f>");
    EXPECT_EQ(BuildXMLFloat("f", -2.5L), "<f>-2.5</f>");
    EXPECT_EQ(BuildXMLBoolean("b", true), "<b>true</b>");
    EXPECT_EQ(BuildXMLBoolean("b", false), "<b>false</b>");
}

TEST(XMLBuilders, FloatsIgnoreTheLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, since a later setlocale call may overwrite the returned buffer.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no comma-decimal locale";
    EXPECT_EQ(BuildXMLFloat("f", 1.5L), "<f>1.5</f>");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(XMLBuilders, DateTimes) {
    EXPECT_EQ(BuildXMLDateTime("d", DateCalc::NullDate), "<d/>");
    const Rtl::TDateTime t = Rtl::EncodeDate(2024, 3, 5) + Rtl::EncodeTime(14, 7, 9, 120);
    EXPECT_EQ(BuildXMLDateTime("d", t), "<d>" + tcTime::DateTimeToISO8601(t, false) + "</d>");
    EXPECT_EQ(BuildXMLDateTime("d", t), "<d>20240305T140709.120</d>");

    // The cast picks the interface overload; a bare nullptr has no such type.
    EXPECT_EQ(BuildXMLDateTime("d", static_cast<ItcDateTime*>(nullptr)), "<d/>");
    auto v = CotcDateTime::CreateInstance();
    EXPECT_EQ(BuildXMLDateTime("d", v.get()), "<d/>");
    v->SetAsUTC(t);
    // The interface overload writes dashes, colons and a Z for UTC; the plain TDateTime above gets
    // the compact form with no zone.
    EXPECT_EQ(BuildXMLDateTime("d", v.get()), "<d>2024-03-05T14:07:09.120Z</d>");
    // Both forms read back to the same instant.
    auto back = CotcDateTime::CreateInstance();
    back->SetAsISO8601("2024-03-05T14:07:09.120Z");
    EXPECT_DOUBLE_EQ(back->AsUTC(), t);
}
