#pragma once
// One metadata entry of the XML metadata cache: a unique name, the path descriptor that says which value of XML
// data it indexes (an element's text or one of its attributes), and the type the value is kept as.

#include "objectserver/store/xdmUtil.h"

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseRuntime {
struct IxmlPath;
}

namespace Vantor4 {

struct IxdmXMLMetadataEntry : Rtl::IInterface {
    TN_INTERFACE(IxdmXMLMetadataEntry, "{3F6A2B94-8C1D-4E7B-A5D2-6E0F9B1C3A47}");
    virtual TxdmMetadataSource MetadataSource() = 0;
    virtual std::int32_t EntryId() = 0;
    virtual TxdmLMetadataType CacheType() = 0;
    virtual std::string Tag() = 0;
    virtual std::string AttributeName() = 0;
    virtual std::string UID() = 0;
    virtual Rtl::Intf<BaseRuntime::IxmlPath> Path() = 0;
};

using TxdmXMLMetadataList = std::vector<Rtl::Intf<IxdmXMLMetadataEntry>>;

class TxdmXMLMetadataEntry : public Rtl::TInterfacedObject, public IxdmXMLMetadataEntry {
    TN_CLASS(TxdmXMLMetadataEntry, Rtl::TInterfacedObject, IxdmXMLMetadataEntry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The path is parsed from the tag; its value location decides the source and the attribute name.
    TxdmXMLMetadataEntry(std::int32_t entryId, const std::string& uid, const std::string& tag,
                         TxdmLMetadataType cacheType);
    TxdmMetadataSource MetadataSource() override { return FSource; }
    std::int32_t EntryId() override { return FEntryId; }
    TxdmLMetadataType CacheType() override { return FCacheType; }
    std::string Tag() override { return FTag; }
    std::string AttributeName() override { return FAttributeName; }
    std::string UID() override { return FUID; }
    Rtl::Intf<BaseRuntime::IxmlPath> Path() override;

private:
    TxdmMetadataSource FSource = xmsTagValue;
    std::int32_t FEntryId;
    TxdmLMetadataType FCacheType;
    std::string FTag;
    std::string FAttributeName;
    std::string FUID;
    Rtl::Intf<BaseRuntime::IxmlPath> FPath;
};

namespace xdmXMCEntry {
// The value type of a cache_type letter: "Z" date/time, "N" numeric, anything else text.
TxdmLMetadataType TypeFromLetter(const std::string& letter);
// "text", "numeric", "date/time".
std::string TypeName(TxdmLMetadataType type);
// "xmc_text", "xmc_numeric", "xmc_datetime".
std::string ValueTable(TxdmLMetadataType type);
// "xmct", "xmcn", "xmcd".
std::string TableAlias(TxdmLMetadataType type);
} // namespace xdmXMCEntry

} // namespace Vantor4
