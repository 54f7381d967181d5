/*
 * Resolves file names against one process-wide folder and wraps the libxml2 calls that load a
 * document and walk its elements. Nodes belong to their document, so the TXmlDocument must outlive
 * the node pointers taken from it; names and attribute values are returned as copies.
 */
#include "service/checks/core/CheckFiles.h"

#include "platform/rtl/Packages.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <mutex>

namespace CheckCore {

namespace {
std::mutex gFolderLock;
std::string gFolder; // empty: the program's folder
} // namespace

std::string CheckFilesFolder() {
    std::lock_guard<std::mutex> g(gFolderLock);
    return gFolder.empty() ? Rtl::ProgramFolder() : gFolder;
}

void SetCheckFilesFolder(const std::string& folder) {
    std::lock_guard<std::mutex> g(gFolderLock);
    gFolder = folder;
}

std::string CheckFilePath(const std::string& name) { return CheckFilesFolder() + "/" + name; }

void TXmlDocFree::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

TXmlDocument LoadXmlDocument(const std::string& fileName) {
    // The two NO flags keep libxml2 from printing messages, so the null result is the only sign of
    // failure.
    return TXmlDocument(xmlReadFile(fileName.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

_xmlNode* XmlRoot(_xmlDoc* doc) { return doc ? xmlDocGetRootElement(doc) : nullptr; }

std::vector<_xmlNode*> XmlElements(_xmlNode* node) {
    std::vector<_xmlNode*> out;
    if (!node) return out;
    for (xmlNode* c = node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
    return out;
}

Rtl::Variant XmlAttribute(_xmlNode* node, const char* name) {
    // xmlGetProp allocates its result, hence the xmlFree after copying. An attribute that is
    // present but empty gives empty text, not Null.
    xmlChar* v = xmlGetProp(node, BAD_CAST name);
    if (!v) return Rtl::Variant::Null();
    Rtl::Variant out{std::string(reinterpret_cast<const char*>(v))};
    xmlFree(v);
    return out;
}

std::string XmlName(_xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

} // namespace CheckCore
