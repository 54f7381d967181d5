#pragma once
// The folder the checks' installed files lie in (DiagnosticChecks.xml, checkData/DiagnosticChecksParameter.xml,
// VKTFilterTypes.xml) and the small XML reading the three readers share. The files are read with libxml2 without
// network access or entity expansion; attribute values travel as variants, so that a missing attribute and a
// text that is not a number fail by the platform's conversion rules, as the readers' callers expect.

#include "platform/rtl/Variant.h"

#include <memory>
#include <string>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace CheckCore {

// The program's folder unless a folder was set (tests, installations that keep the files elsewhere).
std::string CheckFilesFolder();
// An empty folder returns to the program's folder.
void SetCheckFilesFolder(const std::string& folder);
// folder + "/" + name.
std::string CheckFilePath(const std::string& name);

struct TXmlDocFree {
    void operator()(_xmlDoc* doc) const;
};
using TXmlDocument = std::unique_ptr<_xmlDoc, TXmlDocFree>;

// The parsed file, or null when it cannot be read or is not well-formed XML.
TXmlDocument LoadXmlDocument(const std::string& fileName);
// The root element, or null.
_xmlNode* XmlRoot(_xmlDoc* doc);
// The element children in document order (text, comments and processing instructions are no entries).
std::vector<_xmlNode*> XmlElements(_xmlNode* node);
// The attribute's text; Null when the element has no such attribute.
Rtl::Variant XmlAttribute(_xmlNode* node, const char* name);
// The element's tag name.
std::string XmlName(_xmlNode* node);

} // namespace CheckCore
