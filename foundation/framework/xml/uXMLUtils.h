#pragma once
// Parsing a file, a text, a string list, a stream or an input source into a simple XML document, and looking
// things up in it. Each loader returns the document handler with one reference; a parse error passes to the
// caller.

#include "foundation/framework/xml/uXMLSimpleDoc.h"

#include <string>
#include <string_view>

namespace Rtl {
class TStream;
class TStrings;
} // namespace Rtl

namespace BaseRuntime {

using TXMLDoc = Rtl::Intf<TXMLSimpleDocHandler>;

namespace uXMLUtils {

// Null when the element is null, else the element's GetElementByName.
TXMLElement* GetElementByName(const TXMLElement* element, std::string_view name);
// The default when the element is null, else the element's GetElementAsStringDef.
std::string GetElementAsStringDef(const TXMLElement* element, std::string_view name, const std::string& defaultValue);
// Null when the handler is null, else its root element.
TXMLElement* FindRootElement(const TXMLSimpleDocHandler* handler);
// -1 when the handler is null, else the index of its root element.
int IndexOfFindRootElement(const TXMLSimpleDocHandler* handler);

// The file is parsed by its name (ESAXException "Cannot load URI - <name>" when there is no such file).
TXMLDoc LoadXMLDocFromFile(const std::string& fileName);
// The text's bytes as they are.
TXMLDoc LoadXMLDocFromText(std::string_view text);
// The string list's text, lines joined by line breaks.
TXMLDoc LoadXMLDocFromStrings(const Rtl::TStrings* strings);
// The whole stream from its start.
TXMLDoc LoadXMLDocFromStream(Rtl::TStream* stream);
TXMLDoc LoadXMLDocFromInputSource(TSAXInputSource* source);

// The name without the characters of codes 0 to 32, the double quote, the apostrophe, <, >, ?, the backslash,
// and the characters of codes 127 and 255.
std::string MakeValidXMLElementTag(std::string_view name);

} // namespace uXMLUtils

} // namespace BaseRuntime
