#pragma once
// The object store's public declarations: the enumerations of data, object, archive and metadata types, the
// type objects with their factories, the free-standing data value, the entities, links and archive records
// handed to callers, and the object factories. The objects that implement them live in the store's other
// units.

#include "foundation/util/errors/tcError.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseRuntime {
struct ItcDateTime;
struct ItcInterfaceContainer;
} // namespace BaseRuntime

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

// ---- Objects handed to callers

// One data value as it was read: its type, its content, and the content as text.
struct IxdmImmutableData : Rtl::IInterface {
    TN_INTERFACE(IxdmImmutableData, "{4BA0C901-9D59-40EF-88CD-48CD90A51226}");
    virtual Rtl::Intf<IxdmLData> LData() = 0;
    virtual Rtl::Intf<BaseRuntime::ImemReadOnly> Data() = 0;
    virtual std::string Text() = 0;
};

// The archive record of one revision of an entity or link.
struct IxdmArchiveInformation : Rtl::IInterface {
    TN_INTERFACE(IxdmArchiveInformation, "{E5F7DDBC-E23A-4F96-96C8-103F6FBB5EAA}");
    virtual TxdmLArchiveAction ArchiveAction() = 0;
    virtual TxdmObjectType ObjectType() = 0;
    virtual std::int32_t Revision() = 0;
    // The change note stored with the record (an empty value when there is none).
    virtual Rtl::Intf<IxdmImmutableData> ChangeNote() = 0;
    // A new value equal to the record's date of archiving (without value when there is none).
    virtual Rtl::Intf<BaseRuntime::ItcDateTime> WhenArchived() = 0;
};

// An entity or link as callers see it: its data, its archive record, revision and identifier. Interfaces that
// extend another inherit it virtually, so that one object has one of each.
struct IxdmImmutableObject : virtual IxdmImmutableData {
    TN_INTERFACE(IxdmImmutableObject, "{EE710894-0152-4D19-AE73-EF78DB030587}");
    virtual Rtl::Intf<IxdmArchiveInformation> ArchiveInformation() = 0;
    virtual std::int32_t Revision() = 0;
    virtual std::string UUID() = 0;
};

// A live entity or link of the store: changes go to the database at once.
struct IxdmMutableObject : virtual IxdmImmutableObject {
    TN_INTERFACE(IxdmMutableObject, "{9C9A8D5D-1C7B-46DD-A034-775B761EE497}");
    virtual void Delete(bool archive, IxdmUnboundData* changeNote,
                        Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual void SetData(IxdmUnboundData* data, bool sticky, Rtl::Intf<BaseRuntime::ItcError>& error,
                         IxdmUnboundData* changeNote) = 0;
};

struct IxdmEntity : virtual IxdmMutableObject {
    TN_INTERFACE(IxdmEntity, "{BA54B05E-C20B-4727-BAEE-FD54DA8230EE}");
    virtual Rtl::Intf<IxdmLEntity> EntityType() = 0;
    virtual void SetEntityType(IxdmLEntity* entityType, bool sticky, Rtl::Intf<BaseRuntime::ItcError>& error,
                               IxdmUnboundData* changeNote) = 0;
    virtual void SetEntityTypeAndData(IxdmLEntity* entityType, IxdmUnboundData* data,
                                      Rtl::Intf<BaseRuntime::ItcError>& error, IxdmUnboundData* changeNote,
                                      bool sticky) = 0;
};

struct IxdmLink : virtual IxdmMutableObject {
    TN_INTERFACE(IxdmLink, "{B6194AE4-E51F-457B-BC9E-F04F44764877}");
    virtual std::string EndA() = 0;
    virtual std::string EndB() = 0;
    virtual Rtl::Intf<IxdmLLink> LinkType() = 0;
    virtual void Relink(const std::string& endA, const std::string& endB,
                        Rtl::Intf<BaseRuntime::ItcError>& error, IxdmUnboundData* changeNote, bool sticky,
                        IxdmLLink* linkType) = 0;
    virtual void RelinkWithData(const std::string& endA, const std::string& endB,
                                Rtl::Intf<BaseRuntime::ItcError>& error, IxdmUnboundData* changeNote,
                                bool sticky, IxdmUnboundData* data, IxdmLLink* linkType) = 0;
};

// An old revision of an entity or link, read back from the archive (a snapshot: it never changes).
struct IxdmArchiveEntity : virtual IxdmImmutableObject {
    TN_INTERFACE(IxdmArchiveEntity, "{81D5FEC5-13FC-4D80-9C85-862EFA73920C}");
    virtual Rtl::Intf<IxdmLEntity> EntityType() = 0;
};

struct IxdmArchiveLink : virtual IxdmImmutableObject {
    TN_INTERFACE(IxdmArchiveLink, "{602B6F21-F66A-4817-8136-43D32992FAF2}");
    virtual std::string EndA() = 0;
    virtual std::string EndB() = 0;
    virtual Rtl::Intf<IxdmLLink> LinkType() = 0;
};

using TxdmLinkArray = std::vector<Rtl::Intf<IxdmLink>>;

// ---- The object factories of the store

// What the entity and link factories share: change logs, existence, removing archive records.
struct IxdmCustomObjectFactory : Rtl::IInterface {
    TN_INTERFACE(IxdmCustomObjectFactory, "{1EF23E37-9650-4E07-A13C-3ED400FD7803}");
    // The object's archive records, ascending by revision, each an IxdmArchiveInformation that is also an
    // IxdmImmutableObject.
    virtual void ChangeLog(const std::string& id, Rtl::Intf<BaseRuntime::ItcInterfaceContainer>& list,
                           Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual bool Exists(const std::string& id) = 0;
    virtual void RemoveAllArchives(const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual void RemoveArchive(const std::string& id, std::int32_t revision,
                               Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
};

struct IxdmEntityFactory : virtual IxdmCustomObjectFactory {
    TN_INTERFACE(IxdmEntityFactory, "{A9779276-6372-4218-8E70-2824104AE23B}");
    virtual void Create(Rtl::Intf<IxdmEntity>& entity, const std::string& id,
                        Rtl::Intf<BaseRuntime::ItcError>& error, IxdmUnboundData* changeNote, bool sticky,
                        IxdmUnboundData* data, bool independent) = 0;
    virtual void FetchRevision(Rtl::Intf<IxdmArchiveEntity>& entity, const std::string& id,
                               Rtl::Intf<BaseRuntime::ItcError>& error, std::int32_t revision) = 0;
    virtual void Fetch(Rtl::Intf<IxdmEntity>& entity, const std::string& id,
                       Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
};

struct IxdmLinkFactory : virtual IxdmCustomObjectFactory {
    TN_INTERFACE(IxdmLinkFactory, "{607B5441-9491-4099-BFF5-2600A4A26670}");
    virtual void Create(Rtl::Intf<IxdmLink>& link, const std::string& id,
                        Rtl::Intf<BaseRuntime::ItcError>& error, IxdmUnboundData* changeNote, bool sticky,
                        IxdmUnboundData* data, bool directional, const std::string& endB,
                        const std::string& endA) = 0;
    virtual bool HasLinks(const std::string& entityId) = 0;
    virtual void ListLinks(std::vector<std::string>& ids, const std::string& entityId,
                           Rtl::Intf<BaseRuntime::ItcError>& error, TxdmFetchEntityLinkCriteria criteria) = 0;
    virtual void FetchLinks(TxdmLinkArray& links, const std::string& entityId,
                            Rtl::Intf<BaseRuntime::ItcError>& error,
                            TxdmFetchEntityLinkCriteria criteria) = 0;
    virtual void CountLinks(std::int32_t& count, const std::string& entityId,
                            Rtl::Intf<BaseRuntime::ItcError>& error,
                            TxdmFetchEntityLinkCriteria criteria) = 0;
    virtual void FetchRevision(Rtl::Intf<IxdmArchiveLink>& link, const std::string& id,
                               Rtl::Intf<BaseRuntime::ItcError>& error, std::int32_t revision) = 0;
    virtual void Fetch(Rtl::Intf<IxdmLink>& link, const std::string& id,
                       Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
};

} // namespace Vantor4
