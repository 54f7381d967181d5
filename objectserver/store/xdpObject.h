#pragma once
// The persistence objects of entities and links: how they are created, loaded, changed and deleted in tables
// entity and link, with their revisions, their archive records and their data rows.
//
// Every operation reports its outcome as a store error record. Each operation that writes is one unit of work
// on the connection (joining the caller's when one is running): when it fails, none of its rows stay and the
// object is as it was before. Not thread-safe: the store's callers serialise every use.

#include "objectserver/store/xdmUtil.h"
#include "objectserver/store/xdpArchive.h"
#include "objectserver/store/xdpData.h"
#include "objectserver/store/xdpOP.h"

#include "platform/rtl/Object.h"

#include <cstdint>
#include <string>

namespace Vantor4 {

class TxdpObject : public Rtl::TObject {
    TN_CLASS(TxdpObject, Rtl::TObject)
public:
    TxdpObject(TxdmObjectType objectType, IxdpCustomOperationalParameters* parameters,
               IxdpDataOperationalParameters* dataParameters);

    TxdmObjectType ObjectType() const { return FObjectType; }
    // Empty when the object is reset.
    const std::string& Identifier() const { return FIdentifier; }
    // -1 when the object is reset.
    std::int32_t Revision() const { return FRevision; }
    IxdpData* Data() const { return FData.get(); }
    IxdpArchiveInformation* ArchiveInformation() const { return FArchive.get(); }
    IxdpDataOperationalParameters* DataParameters() const { return FDataParameters.get(); }
    // The XML description of the object as it is now, stored with every archive record.
    virtual std::string ObjectMetadata() = 0;

protected:
    // A fresh archive record object and unbound data object, no identifier, revision -1.
    virtual void Reset();
    ItcDatabase* Db();
    std::string Table() const;

    // What an object is, to be put back when a unit of work fails.
    struct TSavedState {
        std::string Identifier;
        std::int32_t Revision = -1;
        std::string DataId;
        std::string EndA, EndB;
        bool Flag = false; // independent or directional
    };
    virtual TSavedState SaveState();
    virtual void RestoreState(const TSavedState& state);

    // Runs one operation as a unit of work: committed when its record is not an error, rolled back (with the
    // object put back as it was) when it is or when the step raised.
    template <class Step> void RunAsUnit(Rtl::Intf<BaseRuntime::ItcError>& error, Step&& step);

    // The steps shared by entities and links.
    bool AssignIdentifier(const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error);
    void CreateObject(const std::string& id, IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data,
                      Rtl::Intf<BaseRuntime::ItcError>& error);
    void UpdateObject(bool dataChanged, IxdmUnboundData* data, IxdmUnboundData* changeNote, bool sticky,
                      Rtl::Intf<BaseRuntime::ItcError>& error);
    void DeleteObject(bool archive, IxdmUnboundData* changeNote, Rtl::Intf<BaseRuntime::ItcError>& error);
    void LoadKey(const std::string& id, std::int32_t revision, const std::string& dataId,
                 Rtl::Intf<BaseRuntime::ItcError>& error);
    // Loads an archived revision: key, data binding, then the metadata's XML for the subclass (code 84
    // before).
    bool LoadRevision(const std::string& id, std::int32_t revision, Rtl::Intf<BaseRuntime::ItcError>& error,
                      std::string& metadata);
    bool EntityExists(const std::string& id);

    TxdmObjectType FObjectType;
    std::string FIdentifier;
    std::int32_t FRevision = -1;
    Rtl::Intf<IxdpData> FData;
    Rtl::Intf<IxdpArchiveInformation> FArchive;
    Rtl::Intf<IxdpArchiveFactory> FArchiveFactory;
    Rtl::Intf<IxdpCustomOperationalParameters> FParameters;
    Rtl::Intf<IxdpDataOperationalParameters> FDataParameters;

private:
    // Deletes the data row when no archive record and no row of the object's table refers to it.
    void DeleteUnreferencedData(Rtl::Intf<BaseRuntime::ItcError>& error);
    bool DataReferencedByArchive();
};

class TxdpEntity : public TxdpObject {
    TN_CLASS(TxdpEntity, TxdpObject)
public:
    // Without parameters: ExdmError code 3.
    explicit TxdpEntity(IxdpEntityOperationalParameters* parameters);

    Rtl::Intf<IxdmLEntity> EntityType() const { return FEntityType; }
    std::string ObjectMetadata() override;

    // Code 69 with the identifier (a new 32-digit one when the identifier given is blank).
    void CreateEntity(const std::string& id, bool independent, IxdmUnboundData* changeNote, bool sticky,
                      IxdmUnboundData* data, Rtl::Intf<BaseRuntime::ItcError>& error);
    // Code 71; 32 (logged) when there is no such entity.
    void LoadEntity(const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error);
    // Code 71; 34 when the archive has no record of that revision.
    void LoadEntityRevision(const std::string& id, std::int32_t revision,
                            Rtl::Intf<BaseRuntime::ItcError>& error);
    // Code 72; 52 when neither flag is set.
    void UpdateEntity(bool typeChanged, bool dataChanged, IxdmLEntity* entityType, IxdmUnboundData* data,
                      IxdmUnboundData* changeNote, bool sticky, Rtl::Intf<BaseRuntime::ItcError>& error);
    // Code 70; warning 41 when the entity is still linked (an independent one turns dependent).
    void DeleteEntity(bool archive, IxdmUnboundData* changeNote, Rtl::Intf<BaseRuntime::ItcError>& error);

protected:
    void Reset() override;
    TSavedState SaveState() override;
    void RestoreState(const TSavedState& state) override;

private:
    Rtl::Intf<IxdmLEntity> FEntityType;
};

class TxdpLink : public TxdpObject {
    TN_CLASS(TxdpLink, TxdpObject)
public:
    // Without parameters: ExdmError code 4.
    explicit TxdpLink(IxdpLinkOperationalParameters* parameters);

    const std::string& EndA() const { return FEndA; }
    const std::string& EndB() const { return FEndB; }
    Rtl::Intf<IxdmLLink> LinkType() const { return FLinkType; }
    std::string ObjectMetadata() override;

    // Code 75; 32 for an end that is no entity, 28 for an identifier in use.
    void CreateLink(const std::string& id, const std::string& endA, const std::string& endB, bool directional,
                    IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data,
                    Rtl::Intf<BaseRuntime::ItcError>& error);
    // Code 77; 33 (logged) when there is no such link.
    void LoadLink(const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error);
    void LoadLinkFromRow(const std::string& id, std::int32_t revision, const std::string& dataId,
                         const std::string& linkTypeCode, const std::string& endB, const std::string& endA,
                         Rtl::Intf<BaseRuntime::ItcError>& error);
    // With the binary rows store: bound to the prefetched data (without reading when data caching is on).
    void LoadLinkWithData(const std::string& id, std::int32_t revision, const std::string& dataId,
                          const std::string& linkTypeCode, const std::string& endB, const std::string& endA,
                          IxdmUnboundData* data, Rtl::Intf<BaseRuntime::ItcError>& error);
    void LoadLinkRevision(const std::string& id, std::int32_t revision,
                          Rtl::Intf<BaseRuntime::ItcError>& error);
    // Code 80. A dependent entity that a moved end leaves without links is deleted.
    void UpdateLink(bool endsChanged, bool typeChanged, bool dataChanged, const std::string& endA,
                    const std::string& endB, IxdmLLink* linkType, IxdmUnboundData* data,
                    IxdmUnboundData* changeNote, bool sticky, Rtl::Intf<BaseRuntime::ItcError>& error);
    // Code 76. A dependent end entity left without links is deleted.
    void DeleteLink(bool archive, IxdmUnboundData* changeNote, Rtl::Intf<BaseRuntime::ItcError>& error);

protected:
    void Reset() override;
    TSavedState SaveState() override;
    void RestoreState(const TSavedState& state) override;

private:
    Rtl::Intf<IxdpLinkOperationalParameters> LinkParameters();
    // The live entity of an end, through the entity factory.
    bool FetchEnd(const std::string& id, Rtl::Intf<IxdmEntity>& entity,
                  Rtl::Intf<BaseRuntime::ItcError>& error);
    // Deletes a dependent entity that is no longer an end of any link.
    void CheckOrphan(IxdmEntity* entity, bool archive, IxdmUnboundData* changeNote,
                     Rtl::Intf<BaseRuntime::ItcError>& error);

    std::string FEndA;
    std::string FEndB;
    Rtl::Intf<IxdmLLink> FLinkType;
};

namespace xdpObject {
// The record of an exception caught by a step: the record an EtcError carries, else the store's record of the
// exception (code 36 for the database's errors, 37 otherwise).
Rtl::Intf<BaseRuntime::ItcError> CaughtRecord(const std::string& identifier);
} // namespace xdpObject

} // namespace Vantor4
