#include "service/framework/base/XMLDataMapper.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <filesystem>

namespace AppFrameBase {

struct TXMLDataStream::TDocument {
    xmlDocPtr Doc = nullptr;
    ~TDocument() { Clear(); }
    void Clear() {
        if (Doc) xmlFreeDoc(Doc);
        Doc = nullptr;
    }
};

TXMLDataStream::TXMLDataStream() : FDocument(std::make_unique<TDocument>()) {}
TXMLDataStream::~TXMLDataStream() = default;

void TXMLDataStream::LoadXMLFile(const std::string& fileName) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) throw EXMLFileFailed("Could not load XML File: " + fileName);
    FDocument->Clear();
    // Not well-formed: an empty document, no error.
    FDocument->Doc = xmlReadFile(fileName.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

std::vector<void*> TXMLDataStream::FindNode(const std::string& path) const {
    std::vector<void*> nodes;
    if (!FDocument->Doc) return nodes;
    xmlXPathContextPtr context = xmlXPathNewContext(FDocument->Doc);
    if (!context) throw Rtl::Exception("Out of memory while selecting " + path);
    context->node = reinterpret_cast<xmlNodePtr>(FDocument->Doc); // paths start at the document node
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), context);
    if (!result) {
        xmlXPathFreeContext(context);
        throw Rtl::Exception("Not a valid node path: " + path);
    }
    if (result->type == XPATH_NODESET && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) nodes.push_back(result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return nodes;
}

namespace {

std::string Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

bool IsBlankText(xmlNodePtr node) {
    if (node->type != XML_TEXT_NODE) return false;
    for (const xmlChar* p = node->content; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
    return true;
}

// The document's children as its reader sees them: white space between elements is not content.
std::vector<xmlNodePtr> Children(xmlNodePtr node) {
    std::vector<xmlNodePtr> result;
    if (node->type == XML_ATTRIBUTE_NODE) return result;
    for (xmlNodePtr child = node->children; child; child = child->next)
        if (!IsBlankText(child)) result.push_back(child);
    return result;
}

std::string NodeName(xmlNodePtr node) {
    switch (node->type) {
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_DOCUMENT_NODE: return "#document";
    default: break;
    }
    std::string name = Text(node->name);
    if (node->ns && node->ns->prefix) name = Text(node->ns->prefix) + ":" + name;
    return name;
}

std::string AttributeLine(xmlNodePtr node, xmlAttrPtr attr) {
    xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
    std::string line = Text(attr->name) + "=" + Text(value);
    xmlFree(value);
    return line;
}

void Build(const std::vector<xmlNodePtr>& nodes, Rtl::TStrings* strings) {
    for (xmlNodePtr node : nodes) {
        if (node->type != XML_COMMENT_NODE) {
            Rtl::TStringList* entry = NewTreeList();
            strings->AddObject(NodeName(node), entry);
            if (node->type == XML_ELEMENT_NODE) {
                Rtl::TStringList* attributes = NewTreeList();
                entry->AddObject("Attributes", attributes);
                for (xmlAttrPtr attr = node->properties; attr; attr = attr->next)
                    attributes->Add(AttributeLine(node, attr));
            }
        }
        const std::vector<xmlNodePtr> children = Children(node);
        if (!children.empty()) {
            Rtl::TStringList* childs = NewTreeList();
            strings->AddObject("Childs", childs);
            Build(children, childs);
        }
    }
}

bool Qualifies(xmlNodePtr node) {
    if (node->type != XML_ELEMENT_NODE) return false;
    const std::string name = NodeName(node);
    return Rtl::SameText(name, "PageControl") || Rtl::SameText(name, "TabSheet") || Rtl::SameText(name, "Frame");
}

void BuildEx(const std::vector<xmlNodePtr>& nodes, Rtl::TStrings* strings) {
    for (xmlNodePtr node : nodes) {
        if (Qualifies(node)) {
            Rtl::TStringList* entry = NewTreeList();
            strings->AddObject(NodeName(node), entry);
            for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) entry->Add(AttributeLine(node, attr));
            BuildEx(Children(node), entry);
        } else {
            BuildEx(Children(node), strings);
        }
    }
}

std::vector<xmlNodePtr> Nodes(const std::vector<void*>& found) {
    std::vector<xmlNodePtr> nodes;
    for (void* p : found) nodes.push_back(static_cast<xmlNodePtr>(p));
    return nodes;
}

} // namespace

Rtl::TStringList* NewTreeList() { return new Rtl::TStringList(true); }

bool IsBlank(const std::string& text) { return Rtl::Trim(text).empty(); }

std::string TreeEntryName(const std::string& entry) {
    const std::size_t eq = entry.find('=');
    const std::string name = eq == std::string::npos ? entry : entry.substr(0, eq);
    return IsBlank(name) ? entry : name;
}

TXMLDataMapper::TXMLDataMapper() = default;
TXMLDataMapper::~TXMLDataMapper() = default;

void TXMLDataMapper::LoadFile(const std::string& fileName) {
    if (IsBlank(fileName)) return;
    FStream.LoadXMLFile(fileName);
}

void TXMLDataMapper::BuildTree(const std::string& path, Rtl::TStrings* strings) {
    Build(Nodes(FStream.FindNode(path)), strings);
}

Rtl::TStringList* TXMLDataMapper::Find(const std::string& path) {
    std::unique_ptr<Rtl::TStringList> tree(NewTreeList());
    BuildTree(path, tree.get());
    return tree.release();
}

void TXMLDataMapper::BuildTreeEx(const std::string& path, Rtl::TStrings* strings) {
    BuildEx(Nodes(FStream.FindNode(path)), strings);
}

} // namespace AppFrameBase
