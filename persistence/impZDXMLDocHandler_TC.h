#pragma once
// The document handler over the utility library's XML reader.

#include "persistence/intZDXMLDocHandler.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/Classes.h"

namespace Rtl {
class TStream;
}
namespace BaseRuntime {
struct IxmlReader;
struct IxmlRoot;
} // namespace BaseRuntime

namespace BaseStore {

class TXMLDocument : public Rtl::TInterfacedObject, public IXMLDocument {
    TN_CLASS(TXMLDocument, Rtl::TInterfacedObject, IXMLDocument)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TXMLDocument(Rtl::TStream* stream) {}
};

// Parses the whole stream when it is made; a document that does not parse raises the reader's EtcXML.
class TXMLDocument_TC : public TXMLDocument {
    TN_CLASS(TXMLDocument_TC, TXMLDocument)
public:
    explicit TXMLDocument_TC(Rtl::TStream* stream);
    Rtl::Intf<IXMLNode> FindRootElement() override;
    Rtl::Intf<IXMLNode> GetDocument() override;

private:
    Rtl::Intf<BaseRuntime::IxmlRoot> FRoot;
};

// One reader node and the iterator (a reader on its parent, its cursor just after the node) it came from.
class TXMLNode : public Rtl::TInterfacedObject, public IXMLNode {
    TN_CLASS(TXMLNode, Rtl::TInterfacedObject, IXMLNode)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TXMLNode(BaseRuntime::IxmlReader* node, BaseRuntime::IxmlReader* iterator);
    // Nil for a node that is not valid.
    static Rtl::Intf<IXMLNode> Make(BaseRuntime::IxmlReader* node, BaseRuntime::IxmlReader* iterator);

    Rtl::Intf<IXMLNode> FirstChild() override;
    std::int32_t GetAttributeAsInteger(const std::string& name, std::int32_t defaultValue) override;
    std::string GetAttributeAsString(const std::string& name, const std::string& defaultValue = {}) override;
    Rtl::Intf<IXMLNode> GetChildByName(const std::string& name) override;
    Rtl::Intf<IXMLNode> GetChildByIndex(std::int32_t index) override;
    bool GetIsValid() override;
    std::string GetTagName() override;
    std::string GetValueAsString() override;
    Rtl::Intf<IXMLNode> Parent() override;
    Rtl::Intf<IXMLNode> NextSibling() override;

    BaseRuntime::IxmlReader* Reader() const { return FNode.get(); }

private:
    Rtl::Intf<BaseRuntime::IxmlReader> FNode;
    Rtl::Intf<BaseRuntime::IxmlReader> FIterator;
};

} // namespace BaseStore
