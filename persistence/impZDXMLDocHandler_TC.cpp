#include "persistence/impZDXMLDocHandler_TC.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/SysUtils.h"

using namespace BaseRuntime;

namespace BaseStore {

TXMLDocument_TC::TXMLDocument_TC(Rtl::TStream* stream) : TXMLDocument(stream) {
    FRoot = CoxmlRoot::CreateInstance(stream, false);
}

Rtl::Intf<IXMLNode> TXMLDocument_TC::FindRootElement() {
    Rtl::Intf<IxmlReader> it = FRoot->GetReader();
    Rtl::Intf<IxmlReader> first = it->First();
    return TXMLNode::Make(first.get(), it.get());
}

Rtl::Intf<IXMLNode> TXMLDocument_TC::GetDocument() { return TXMLNode::Make(FRoot->GetReader().get(), nullptr); }

TXMLNode::TXMLNode(IxmlReader* node, IxmlReader* iterator) : FNode(node), FIterator(iterator) {}

Rtl::Intf<IXMLNode> TXMLNode::Make(IxmlReader* node, IxmlReader* iterator) {
    if (!node || !node->GetIsValid()) return nullptr;
    return Rtl::Intf<IXMLNode>(Rtl::New<TXMLNode>(node, iterator));
}

Rtl::Intf<IXMLNode> TXMLNode::FirstChild() {
    Rtl::Intf<IxmlReader> it = FNode->Clone();
    Rtl::Intf<IxmlReader> child = it->First();
    return Make(child.get(), it.get());
}

std::int32_t TXMLNode::GetAttributeAsInteger(const std::string& name, std::int32_t defaultValue) {
    std::string text = GetAttributeAsString(name, std::string());
    std::int32_t v;
    if (text.empty() || !Rtl::TryStrToInt(text, v)) return defaultValue;
    return v;
}

std::string TXMLNode::GetAttributeAsString(const std::string& name, const std::string& defaultValue) {
    Rtl::Intf<IxmlAttributes> attrs = FNode->GetAttributes();
    if (!attrs || !attrs->HasName(name)) return defaultValue;
    return attrs->GetValue(name);
}

Rtl::Intf<IXMLNode> TXMLNode::GetChildByName(const std::string& name) {
    Rtl::Intf<IxmlReader> it = FNode->Clone();
    it->Reset();
    for (Rtl::Intf<IxmlReader> c = it->Next(); c && c->GetIsValid(); c = it->Next()) {
        Rtl::Intf<IxmlAttributes> attrs = c->GetAttributes();
        if (attrs && attrs->HasName("name") && attrs->GetValue("name") == name) return Make(c.get(), it->Clone().get());
    }
    return nullptr;
}

Rtl::Intf<IXMLNode> TXMLNode::GetChildByIndex(std::int32_t index) {
    if (index < 0 || index >= FNode->GetChildCount()) return nullptr;
    Rtl::Intf<IxmlReader> it = FNode->Clone();
    it->Reset();
    Rtl::Intf<IxmlReader> c;
    for (std::int32_t i = 0; i <= index; ++i) c = it->Next();
    return Make(c.get(), it.get());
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

Rtl::Intf<IXMLNode> TXMLNode::Parent() { return Make(FNode->GetParent().get(), nullptr); }

Rtl::Intf<IXMLNode> TXMLNode::NextSibling() {
    if (!FIterator) return nullptr;
    Rtl::Intf<IxmlReader> it = FIterator->Clone();
    Rtl::Intf<IxmlReader> next = it->Next();
    return Make(next.get(), it.get());
}

} // namespace BaseStore
