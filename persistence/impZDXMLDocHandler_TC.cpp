#include "persistence/impZDXMLDocHandler_TC.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/SysUtils.h"

#include <cctype>

using namespace BaseRuntime;

namespace BaseStore {

TXMLDocument_TC::TXMLDocument_TC(Rtl::TStream* stream) : TXMLDocument(stream) {
    FRoot = CoxmlRoot::CreateInstance(stream, false);
}

Rtl::Intf<IXMLNode> TXMLDocument_TC::FindRootElement() {
    Rtl::Intf<IXMLNode> doc = GetDocument();
    return doc ? doc->FirstChild() : nullptr;
}

Rtl::Intf<IXMLNode> TXMLDocument_TC::GetDocument() { return TXMLNode::Make(FRoot->GetReader().get()); }

TXMLNode::TXMLNode(IxmlReader* node, std::shared_ptr<TXMLSiblings> siblings, std::size_t index)
    : FNode(node), FSiblings(std::move(siblings)), FIndex(index) {}

Rtl::Intf<IXMLNode> TXMLNode::Make(IxmlReader* node, std::shared_ptr<TXMLSiblings> siblings, std::size_t index) {
    if (!node || !node->GetIsValid()) return nullptr;
    return Rtl::Intf<IXMLNode>(Rtl::New<TXMLNode>(node, std::move(siblings), index));
}

namespace {

// The "name" attribute read straight from the start tag of an element's text, without building its whole
// attribute set (object data looks elements up by name all the time). False when the tag is not in the plain
// double-quoted form, so that the reader's own attribute parsing decides.
bool NameFromStartTag(const std::string& xml, bool& has, std::string& name) {
    has = false;
    bool inQuote = false;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        const char c = xml[i];
        if (c == '\'') return false;
        if (c == '"') {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote) continue;
        if (c == '>') return true;
        if (c == 'n' && i > 0 && std::isspace(static_cast<unsigned char>(xml[i - 1])) && xml.compare(i, 4, "name") == 0) {
            std::size_t j = i + 4;
            while (j < xml.size() && std::isspace(static_cast<unsigned char>(xml[j]))) ++j;
            if (j >= xml.size() || xml[j] != '=') continue;
            ++j;
            while (j < xml.size() && std::isspace(static_cast<unsigned char>(xml[j]))) ++j;
            if (j >= xml.size() || xml[j] != '"') return false;
            const std::size_t end = xml.find('"', j + 1);
            if (end == std::string::npos) return false;
            name = xml.substr(j + 1, end - j - 1);
            if (name.find('&') != std::string::npos) name = tcUtil::XMLToStr(name);
            has = true;
            return true;
        }
    }
    return false;
}

} // namespace

const std::shared_ptr<TXMLSiblings>& TXMLNode::Children() {
    if (FChildren) return FChildren;
    FChildren = std::make_shared<TXMLSiblings>();
    Rtl::Intf<IxmlReader> it = FNode->Clone();
    it->Reset();
    for (Rtl::Intf<IxmlReader> c = it->Next(); c && c->GetIsValid(); c = it->Next()) {
        bool has = false;
        std::string name;
        Rtl::Intf<IxmlAttributes> attrs;
        if (!NameFromStartTag(c->GetXML(), has, name)) {
            attrs = c->GetAttributes();
            has = attrs && attrs->HasName("name");
            name = has ? attrs->GetValue("name") : std::string();
        }
        FChildren->Names.push_back(std::move(name));
        FChildren->HasName.push_back(has);
        FChildren->Attributes.push_back(std::move(attrs)); // nil: parsed when first asked
        FChildren->Nodes.push_back(std::move(c));
    }
    return FChildren;
}

Rtl::Intf<IXMLNode> TXMLNode::FirstChild() {
    const auto& children = Children();
    return children->Nodes.empty() ? nullptr : Make(children->Nodes[0].get(), children, 0);
}

std::int32_t TXMLNode::GetAttributeAsInteger(const std::string& name, std::int32_t defaultValue) {
    std::string text = GetAttributeAsString(name, std::string());
    std::int32_t v;
    if (text.empty() || !Rtl::TryStrToInt(text, v)) return defaultValue;
    return v;
}

// Parsed once per element (the sibling list may have them already).
IxmlAttributes* TXMLNode::Attributes() {
    if (!FAttributesRead) {
        if (FSiblings) FAttributes = FSiblings->Attributes[FIndex];
        if (!FAttributes) FAttributes = FNode->GetAttributes();
        FAttributesRead = true;
    }
    return FAttributes.get();
}

std::string TXMLNode::GetAttributeAsString(const std::string& name, const std::string& defaultValue) {
    IxmlAttributes* attrs = Attributes();
    if (!attrs || !attrs->HasName(name)) return defaultValue;
    return attrs->GetValue(name);
}

Rtl::Intf<IXMLNode> TXMLNode::GetChildByName(const std::string& name) {
    const auto& children = Children();
    for (std::size_t i = 0; i < children->Nodes.size(); ++i)
        if (children->HasName[i] && children->Names[i] == name) return Make(children->Nodes[i].get(), children, i);
    return nullptr;
}

Rtl::Intf<IXMLNode> TXMLNode::GetChildByIndex(std::int32_t index) {
    const auto& children = Children();
    if (index < 0 || static_cast<std::size_t>(index) >= children->Nodes.size()) return nullptr;
    return Make(children->Nodes[index].get(), children, static_cast<std::size_t>(index));
}

bool TXMLNode::GetIsValid() { return FNode && FNode->GetIsValid(); }
std::string TXMLNode::GetTagName() { return FNode->GetTagName(); }

// The element's content without child elements: CDATA sections as they stand, other text entity-decoded.
std::string TXMLNode::GetValueAsString() {
    if (FNode->GetChildCount() > 0) return std::string();
    const std::string inner = FNode->GetInnerXML();
    std::string out;
    std::size_t pos = 0;
    while (pos < inner.size()) {
        std::size_t cdata = inner.find("<![CDATA[", pos);
        if (cdata == std::string::npos) {
            if (pos == 0 && inner.find('&') == std::string::npos) return inner; // nothing to decode
            out += tcUtil::XMLToStr(inner.substr(pos));
            break;
        }
        out += tcUtil::XMLToStr(inner.substr(pos, cdata - pos));
        std::size_t end = inner.find("]]>", cdata + 9);
        if (end == std::string::npos) end = inner.size();
        out += inner.substr(cdata + 9, end - cdata - 9);
        pos = end + 3;
    }
    return out;
}

Rtl::Intf<IXMLNode> TXMLNode::Parent() { return Make(FNode->GetParent().get()); }

Rtl::Intf<IXMLNode> TXMLNode::NextSibling() {
    if (!FSiblings || FIndex + 1 >= FSiblings->Nodes.size()) return nullptr;
    return Make(FSiblings->Nodes[FIndex + 1].get(), FSiblings, FIndex + 1);
}

} // namespace BaseStore
