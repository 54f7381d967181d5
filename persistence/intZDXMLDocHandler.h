#pragma once
// A parsed XML document as the object-data reader walks it: elements found by position or by their "name"
// attribute, their attributes and their text.

#include "platform/rtl/Interface.h"

#include <cstdint>
#include <string>

namespace BaseStore {

struct IXMLNode : Rtl::IInterface {
    TN_INTERFACE(IXMLNode, "{73AB1CF1-0CE6-4E70-8BC8-4AAC8E4B316E}");
    virtual Rtl::Intf<IXMLNode> FirstChild() = 0;
    // The default when the attribute is missing or not an integer.
    virtual std::int32_t GetAttributeAsInteger(const std::string& name, std::int32_t defaultValue) = 0;
    virtual std::string GetAttributeAsString(const std::string& name, const std::string& defaultValue = {}) = 0;
    // The first child (document order) whose "name" attribute equals the text exactly; tag names play no part.
    virtual Rtl::Intf<IXMLNode> GetChildByName(const std::string& name) = 0;
    virtual Rtl::Intf<IXMLNode> GetChildByIndex(std::int32_t index) = 0;
    virtual bool GetIsValid() = 0;
    virtual std::string GetTagName() = 0;
    // The element's text, decoded, blanks kept.
    virtual std::string GetValueAsString() = 0;
    // GetChildByName(name)->GetValueAsString() without a node made for the child (object data reads most of its
    // values that way); false, with the value untouched, when there is no such child.
    virtual bool GetChildValueByName(const std::string& name, std::string& value) = 0;
    virtual Rtl::Intf<IXMLNode> Parent() = 0;
    // Nil for a node that was not reached from its parent.
    virtual Rtl::Intf<IXMLNode> NextSibling() = 0;
};

struct IXMLDocument : Rtl::IInterface {
    TN_INTERFACE(IXMLDocument, "{76B9204F-AE87-4E4D-81F1-00B8C8018E15}");
    // The first element under the document; nil when there is none.
    virtual Rtl::Intf<IXMLNode> FindRootElement() = 0;
    virtual Rtl::Intf<IXMLNode> GetDocument() = 0;
};

} // namespace BaseStore
