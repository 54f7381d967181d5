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
// Parsed text back to the streams' 8-bit form: characters up to U+00FF become the byte of that value (the
// writer escapes each byte as the character of its value), the stand-ins of control characters become those
// bytes, anything else stays UTF-8.
std::string FromDom(const xmlChar* text);
// The streams' 8-bit text for the parser's tree: the inverse of FromDom.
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
