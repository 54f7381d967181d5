#pragma once
// The object store's public declarations: the enumerations of data, object, archive and metadata types, the
// type objects with their factories, and the free-standing data value. The objects that implement them live
// in the store's other units.

#include "foundation/util/errors/tcError.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace Vantor4 {

enum TxdmObjectType : std::uint8_t { otEntity, otLink };
enum TxdmLDataType : std::uint8_t { dtNone, dtBinary, dtText, dtXML };
enum TxdmLArchiveAction : std::uint8_t { aaCreate, aaUpdate, aaDelete };
enum TxdmLMetadataType : std::uint8_t { ctText, ctNumeric, ctDateTime };
enum TxdmMetadataSource : std::uint8_t { xmsTagValue, xmsAttributeValue };
enum TxdmFetchEntityLinkCriterion : std::uint8_t {
    elcIncludeA, elcIncludeB, elcIncludeChild, elcIncludeGeneric, elcIncludeParent
};
using TxdmFetchEntityLinkCriteria = Rtl::TSet<TxdmFetchEntityLinkCriterion>;

// The letters of the metadata value types in cache_type, by TxdmLMetadataType.
inline constexpr const char* L_XML_METADATA_VALUES[3] = {"T", "N", "Z"};

// The exception of the store's facade for its clients (message only).
class EtcXDM : public Rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EtcXDM"; }
};

// ---- Type objects

// A data type: none (0, "N"), binary (1, "B"), text (2, "T") or XML (3, "X").
struct IxdmLData : Rtl::IInterface {
    TN_INTERFACE(IxdmLData, "{CFB134C5-FA2E-45AD-95AB-54B6304E1C1F}");
    virtual TxdmLDataType DataType() = 0;
    virtual bool IsBinary() = 0;
    virtual bool IsNone() = 0;
    virtual bool IsXML() = 0;
    // Text or XML: both are written and read as text.
    virtual bool IsTextual() = 0;
};

struct IxdmLDataFactory : Rtl::IInterface {
    TN_INTERFACE(IxdmLDataFactory, "{16DBC2AB-B60B-4212-AE71-07EEB9AB3DF1}");
    // The type of a number (0 to 3); a number beyond raises ExdmError code 17 with the number as detail.
    virtual Rtl::Intf<IxdmLData> LData(TxdmLDataType dataType) = 0;
};

// An entity type: dependent (0, "D") or independent (1, "I").
struct IxdmLEntity : Rtl::IInterface {
    TN_INTERFACE(IxdmLEntity, "{0C25FF9A-AD2F-4376-B9F8-9BBBEA73E0E3}");
    virtual bool IsIndependent() = 0;
};

struct IxdmLEntityFactory : Rtl::IInterface {
    TN_INTERFACE(IxdmLEntityFactory, "{63DA9954-6DD4-4A4B-A7CC-5351654BAE44}");
    // 0 dependent, 1 independent; beyond raises ExdmError code 18.
    virtual Rtl::Intf<IxdmLEntity> LEntity(std::uint8_t entityType) = 0;
};

// A link type: generic (0, "G") or directional (1, "O").
struct IxdmLLink : Rtl::IInterface {
    TN_INTERFACE(IxdmLLink, "{7E1AD03C-FC18-4C67-9CA1-1A63423A5BFF}");
    virtual bool IsDirectional() = 0;
};

struct IxdmLLinkFactory : Rtl::IInterface {
    TN_INTERFACE(IxdmLLinkFactory, "{F19E0B3F-215F-4A98-B07B-2606156DD03B}");
    // 0 generic, 1 directional; beyond raises ExdmError code 19.
    virtual Rtl::Intf<IxdmLLink> LLink(std::uint8_t linkType) = 0;
};

// ---- Data values

// Content with its type, tied to no data row: how data travels between the store and its callers. A new
// value has type dtNone and an empty block.
struct IxdmUnboundData : Rtl::IInterface {
    TN_INTERFACE(IxdmUnboundData, "{4348F727-FFEA-45CA-8D17-81D66235A7FE}");
    virtual Rtl::Intf<BaseRuntime::ImemReadOnly> Data() = 0;
    virtual std::string Text() = 0;
    virtual TxdmLDataType DataType() = 0;
    // A read-only copy of the block; none gives an empty block.
    virtual void SetData(BaseRuntime::ImemReadOnly* data) = 0;
    // A read-only block over the text's bytes.
    virtual void SetText(const std::string& text) = 0;
    // dtNone clears the value (type and content); other types keep the content.
    virtual void SetDataType(TxdmLDataType dataType) = 0;
    virtual Rtl::Intf<IxdmLData> LData() = 0;
    // None, or a type that IsNone, clears the value; else sets the type.
    virtual void SetLData(IxdmLData* lData) = 0;
};

// ---- Declared here for the parts of the store that use them before they are built

// The object factories of the store (entities and links).
struct IxdmEntityFactory : Rtl::IInterface {
    TN_INTERFACE(IxdmEntityFactory, "{A9779276-6372-4218-8E70-2824104AE23B}");
};
struct IxdmLinkFactory : Rtl::IInterface {
    TN_INTERFACE(IxdmLinkFactory, "{607B5441-9491-4099-BFF5-2600A4A26670}");
};

} // namespace Vantor4
