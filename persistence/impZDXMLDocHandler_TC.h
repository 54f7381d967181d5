#pragma once
// The document handler over the utility library's XML reader.

#include "persistence/intZDXMLDocHandler.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/Classes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The children of one element, read once: their "name" attributes and contents, shared by the child nodes so
// that sibling steps and look-ups by name do not walk and parse the element again. A child's reader is made only
// when a node is made for it (most children are values, read straight from their content).
struct TXMLSiblings {
    struct TChild {
        Rtl::Intf<BaseRuntime::IxmlReader> Node;           // nil until asked for (see NodeAt)
        Rtl::Intf<BaseRuntime::IxmlAttributes> Attributes; // nil until parsed
        std::string Name;
        bool HasName = false;
        // The content as it stands in the document (HasView), else read from the reader.
        std::string_view Inner;
        bool HasChildren = false;
        bool HasView = false;
    };
    // The parent's reader: keeps the document, and so the children's views, alive.
    Rtl::Intf<BaseRuntime::IxmlReader> Parent;
    std::vector<TChild> Items;
    BaseRuntime::IxmlReader* NodeAt(std::size_t index);
};

// One reader node and the siblings it was reached among (none for a node reached from its child).
class TXMLNode : public Rtl::TInterfacedObject, public IXMLNode {
    TN_CLASS(TXMLNode, Rtl::TInterfacedObject, IXMLNode)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TXMLNode(BaseRuntime::IxmlReader* node, std::shared_ptr<TXMLSiblings> siblings, std::size_t index);
    // Nil for a node that is not valid.
    static Rtl::Intf<IXMLNode> Make(BaseRuntime::IxmlReader* node, std::shared_ptr<TXMLSiblings> siblings = {},
                                    std::size_t index = 0);

    Rtl::Intf<IXMLNode> FirstChild() override;
    std::int32_t GetAttributeAsInteger(const std::string& name, std::int32_t defaultValue) override;
    std::string GetAttributeAsString(const std::string& name, const std::string& defaultValue = {}) override;
    Rtl::Intf<IXMLNode> GetChildByName(const std::string& name) override;
    Rtl::Intf<IXMLNode> GetChildByIndex(std::int32_t index) override;
    bool GetIsValid() override;
    std::string GetTagName() override;
    std::string GetValueAsString() override;
    bool GetChildValueByName(const std::string& name, std::string& value) override;
    Rtl::Intf<IXMLNode> Parent() override;
    Rtl::Intf<IXMLNode> NextSibling() override;

    BaseRuntime::IxmlReader* Reader() const { return FNode.get(); }

private:
    const std::shared_ptr<TXMLSiblings>& Children();
    BaseRuntime::IxmlAttributes* Attributes();

    Rtl::Intf<BaseRuntime::IxmlReader> FNode;
    std::shared_ptr<TXMLSiblings> FSiblings;
    std::size_t FIndex = 0;
    std::shared_ptr<TXMLSiblings> FChildren;
    Rtl::Intf<BaseRuntime::IxmlAttributes> FAttributes;
    bool FAttributesRead = false;
    // The attributes as they stand in the element's start tag (views of the document's text, which the reader
    // keeps alive), read on the first look-up of one; the full attribute set is parsed only where the tag is not in
    // the plain form.
    struct TTagAttribute {
        std::string_view Name;
        std::string_view Value; // not decoded
    };
    std::array<TTagAttribute, 5> FTagAttributes; // objects have three (name, class, version), lists two
    std::uint8_t FTagAttributeCount = 0;
    std::int8_t FTagState = 0; // 0: not read; 1: read in the plain form; -1: not in the plain form
};

} // namespace BaseStore
