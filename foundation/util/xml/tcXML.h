#pragma once
// Unit tcXML: XML text builders (plain string concatenation, no white space added).
//
// Every "Build" routine comes in two forms: (Name, Value) and (Name, AttributeNames, AttributeValues, Value),
// the two attribute arrays being of equal length. Texts are escaped with tcUtil::StrToXML (quotes escaped,
// white space kept).

#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <span>
#include <string>

namespace BaseRuntime {

struct ItcDateTime;

namespace tcXML {

using TNames = std::span<const std::string>;

// For each index: a blank, the name, "=", and the escaped value in double quotes. Arrays of different lengths
// raise Rtl::EAssertionFailed "BuildAttributes: Array lengths differ.".
std::string BuildAttributes(TNames names, TNames values);

std::string OpenTag(const std::string& name);
std::string OpenTag(const std::string& name, TNames names, TNames values);
std::string CloseTag(const std::string& name);
std::string EmptyTag(const std::string& name);
std::string EmptyTag(const std::string& name, TNames names, TNames values);

// The value escaped and trimmed between open and close tag; the empty tag when nothing is left.
std::string BuildXMLStr(const std::string& name, const std::string& value);
std::string BuildXMLStr(const std::string& name, TNames names, TNames values, const std::string& value);
// Content that already is XML, unchanged; the empty tag when it is empty or only white space.
std::string BuildXMLNode(const std::string& name, const std::string& content);
std::string BuildXMLNode(const std::string& name, TNames names, TNames values, const std::string& content);
std::string BuildXMLInt(const std::string& name, std::int64_t value);
std::string BuildXMLInt(const std::string& name, TNames names, TNames values, std::int64_t value);
// The general number format of 15 significant digits, with "." whatever the locale.
std::string BuildXMLFloat(const std::string& name, long double value);
std::string BuildXMLFloat(const std::string& name, TNames names, TNames values, long double value);
// "true" or "false".
std::string BuildXMLBoolean(const std::string& name, bool value);
std::string BuildXMLBoolean(const std::string& name, TNames names, TNames values, bool value);
// A date-time number in the basic ISO 8601 form (YYYYMMDDThhmmss.zzz); the null date gives the empty tag.
std::string BuildXMLDateTime(const std::string& name, Rtl::TDateTime value);
std::string BuildXMLDateTime(const std::string& name, TNames names, TNames values, Rtl::TDateTime value);
// A date-time value in the extended ISO 8601 form with its zone; none or one without value gives the empty tag.
std::string BuildXMLDateTime(const std::string& name, ItcDateTime* value);
std::string BuildXMLDateTime(const std::string& name, TNames names, TNames values, ItcDateTime* value);

} // namespace tcXML
} // namespace BaseRuntime
