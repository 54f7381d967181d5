// The XML text builders of unit tcXML.

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/time/DateCalc.h"
#include "foundation/util/time/tcTime.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/SysUtils.h"

namespace BaseRuntime::tcXML {

namespace {

// Turns names and values into XML text by joining strings. The short forms pass empty attribute
// arrays to the long ones, which write the value as text and hand it to Element, or to EmptyTag
// when nothing is to be written. Attribute values and string values are escaped here, while names
// and the content given to BuildXMLNode go out as they are, so the caller must supply legal XML
// there. No state is kept between calls.
std::string Escape(const std::string& s) { return tcUtil::StrToXML(s, true, false); }

// Open tag, text, close tag.
std::string Element(const std::string& name, TNames names, TNames values, const std::string& text) {
    return OpenTag(name, names, values) + text + CloseTag(name);
}

bool IsBlank(const std::string& s) { return Rtl::Trim(s).empty(); }

} // namespace

std::string BuildAttributes(TNames names, TNames values) {
    // Must come before the loop, which takes its count from names and reads values at the same
    // index.
    Rtl::Assert(names.size() == values.size(), "BuildAttributes: Array lengths differ.", "tcXML");
    std::string r;
    // Each attribute brings its own leading blank, so the result can follow the tag name directly:
    // name a with value 1 gives <x a="1">, and empty arrays give plain <x>.
    for (std::size_t i = 0; i < names.size(); ++i) r += " " + names[i] + "=\"" + Escape(values[i]) + "\"";
    return r;
}

std::string OpenTag(const std::string& name) { return "<" + name + ">"; }
std::string OpenTag(const std::string& name, TNames names, TNames values) {
    return "<" + name + BuildAttributes(names, values) + ">";
}
std::string CloseTag(const std::string& name) { return "</" + name + ">"; }
std::string EmptyTag(const std::string& name) { return "<" + name + "/>"; }
std::string EmptyTag(const std::string& name, TNames names, TNames values) {
    return "<" + name + BuildAttributes(names, values) + "/>";
}

std::string BuildXMLStr(const std::string& name, const std::string& value) { return BuildXMLStr(name, {}, {}, value); }
std::string BuildXMLStr(const std::string& name, TNames names, TNames values, const std::string& value) {
    // Trimming follows escaping and the emptiness test comes last, so a value of three blanks
    // gives <x/> and " a<b " gives <x>a&lt;b</x>.
    const std::string text = Rtl::Trim(Escape(value));
    if (text.empty()) return EmptyTag(name, names, values);
    return Element(name, names, values, text);
}

std::string BuildXMLNode(const std::string& name, const std::string& content) {
    return BuildXMLNode(name, {}, {}, content);
}
std::string BuildXMLNode(const std::string& name, TNames names, TNames values, const std::string& content) {
    // The trimmed copy serves the test only; blanks around real content are written out with it.
    if (IsBlank(content)) return EmptyTag(name, names, values);
    return Element(name, names, values, content);
}

std::string BuildXMLInt(const std::string& name, std::int64_t value) { return BuildXMLInt(name, {}, {}, value); }
std::string BuildXMLInt(const std::string& name, TNames names, TNames values, std::int64_t value) {
    // Zero is a value like the others and gives <x>0</x>, not the empty tag.
    return Element(name, names, values, Rtl::IntToStr(value));
}

std::string BuildXMLFloat(const std::string& name, long double value) { return BuildXMLFloat(name, {}, {}, value); }
std::string BuildXMLFloat(const std::string& name, TNames names, TNames values, long double value) {
    // The value is narrowed to double first, so digits that only a long double can hold are lost
    // before formatting.
    return Element(name, names, values, Rtl::FloatToStr(static_cast<double>(value), 15));
}

std::string BuildXMLBoolean(const std::string& name, bool value) { return BuildXMLBoolean(name, {}, {}, value); }
std::string BuildXMLBoolean(const std::string& name, TNames names, TNames values, bool value) {
    return Element(name, names, values, value ? "true" : "false");
}

std::string BuildXMLDateTime(const std::string& name, Rtl::TDateTime value) {
    return BuildXMLDateTime(name, {}, {}, value);
}
std::string BuildXMLDateTime(const std::string& name, TNames names, TNames values, Rtl::TDateTime value) {
    if (value == DateCalc::NullDate) return EmptyTag(name, names, values);
    return Element(name, names, values, tcTime::DateTimeToISO8601(value, false));
}

std::string BuildXMLDateTime(const std::string& name, ItcDateTime* value) {
    return BuildXMLDateTime(name, {}, {}, value);
}
std::string BuildXMLDateTime(const std::string& name, TNames names, TNames values, ItcDateTime* value) {
    // The null test must stay first, since HasValue is called through the pointer.
    if (!value || !value->HasValue()) return EmptyTag(name, names, values);
    return Element(name, names, values, value->AsISO8601(true));
}

} // namespace BaseRuntime::tcXML
