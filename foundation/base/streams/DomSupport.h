#pragma once
// Node helpers over libxml2 shared by the DOM-based units; included only by their .cpp files.

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace BaseRuntime {
class TQblXMLWriter;
}

namespace BaseRuntime::DomSupport {

// DOM node types as the object streams number them.
enum : int {
    ntElement = 1,
    ntAttribute = 2,
    ntText = 3,
    ntCData = 4,
    ntEntityReference = 5,
    ntEntity = 6,
    ntProcessingInstruction = 7,
    ntComment = 8,
    ntDocument = 9,
    ntDocumentType = 10,
    ntDocumentFragment = 11,
    ntNotation = 12,
};

int NodeType(const xmlNode* node);
// The node's name as the DOM shows it ("#text", "#comment", "#cdata-section", "#document" for those).
std::string NodeName(const xmlNode* node);
// Parsed text back to the streams' strings: UTF-8 as the parser gives it (so a character reference gives the
// UTF-8 form of its code point, "&#xE4;" gives "ä"), the stand-ins of control characters become those bytes.
// The one loss is inherent in the file format: the writer keeps a byte that is not valid UTF-8 as the
// two-digit reference of its value, which reads back as the Latin-1 character of that value (byte E4 alone
// comes back as "ä", C3 A4). A reference cannot tell the two apart, and reading it as the character is what
// every other XML reader does; a text that was valid UTF-8 comes back byte for byte.
std::string FromDom(const xmlChar* text);
// The streams' strings for the parser's tree: the inverse of FromDom (a byte that is not valid UTF-8 becomes
// its Latin-1 character, as it does through a file).
std::string ToDom(std::string_view text);
// Writes a node tree re-indented through the text writer (the pretty-printer's node formatting).
void FormatTree(TQblXMLWriter& writer, xmlNode* node, bool withDeclaration, int maxInlineLength);
// The value of a text, CDATA, comment or processing-instruction node.
std::string NodeValue(const xmlNode* node);
// The text of a node and everything below it.
std::string NodeText(const xmlNode* node);
// The attribute's value, empty when the node is null or lacks it; `found` tells which.
std::string AttrValue(const xmlNode* node, const char* name, bool* found = nullptr);
// Whitespace-only text nodes between elements carry no data: the DOM of the streams leaves them out.
bool IsIgnorable(const xmlNode* node);
// The first child / next sibling that is not ignorable.
xmlNode* FirstChild(const xmlNode* node);
xmlNode* NextSibling(const xmlNode* node);

} // namespace BaseRuntime::DomSupport
