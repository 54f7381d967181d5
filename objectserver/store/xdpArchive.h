#pragma once
// The archive: one row of table archive per archived revision of an entity or link, with the action that made
// it, an optional change note, a description of the object at that revision (XML metadata) and the object's
// data row at that time. The record object reads its row on first use and writes, removes and protects
// (sticky) rows; the factory lists an object's records and finds its latest revision.
//
// Change-note and metadata rows belong to their record: written with it, deleted with it. The data row is the
// object's own and is deleted with a record only when nothing refers to it any more.
//
// Every write is one unit of work on the connection (joining the caller's when one is running): when a step
// fails, none of its rows stay.

#include "objectserver/store/xdmUtil.h"
#include "objectserver/store/xdpData.h"
#include "objectserver/store/xdpOP.h"

#include "foundation/util/time/tcTime.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vantor4 {

// Record states.
enum TxdpArchiveRecordState : std::uint8_t { arsUnknown = 0, arsNoRow = 1, arsRowExists = 2 };
// Load states.
enum TxdpArchiveLoadState : std::uint8_t { alsLoaded = 0, alsNotFound = 1, alsToBeRead = 2 };

struct IxdpArchiveInformation : Rtl::IInterface {
    TN_INTERFACE(IxdpArchiveInformation, "{5C41E7B4-0A17-49AD-A77A-500592E7D95B}");
    // Writes a new record. The change note is kept only with the sticky flag; the metadata is written as XML
    // data; data is the object's own data object (none: the record refers to no data). Code 58.
    virtual void CreateArchive(TxdmObjectType objectType, const std::string& id, std::int32_t revision,
                               TxdmLArchiveAction action, bool sticky, IxdmUnboundData* changeNote,
                               const std::string& objectMetadata, IxdpData* data,
                               Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    // Resets, then keys the object for reading on first use; data stands for the record's data until then.
    virtual void SetKey(TxdmObjectType objectType, const std::string& id, IxdpData* data,
                        std::int32_t revision) = 0;
    // Deletes the record with its change note and metadata (and its data row when nothing refers to it any
    // more): code 59; warning 42 without a row, information 55 for a sticky record.
    virtual void Remove(Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    // The next five read the row first when it has not been read yet.
    virtual TxdmLArchiveAction ArchiveAction() = 0;
    virtual Rtl::Intf<IxdpData> ChangeNote() = 0;
    virtual bool IsSticky() = 0;
    virtual Rtl::Intf<IxdpData> Data() = 0;
    virtual Rtl::Intf<IxdpData> ObjectMetadata() = 0;
    virtual TxdmObjectType ObjectType() = 0;
    virtual std::int32_t Revision() = 0;
    virtual std::string UUID() = 0;
    virtual std::uint8_t RecordState() = 0;
    // The record's date value (without value when there is none); the object's own, not a copy.
    virtual Rtl::Intf<BaseRuntime::ItcDateTime> WhenArchived() = 0;
    // Resets, keys and reads the row now; a missing row is code 34.
    virtual void Fetch(TxdmObjectType objectType, const std::string& id,
                       Rtl::Intf<BaseRuntime::ItcError>& error, std::int32_t revision) = 0;
    // Changes the sticky flag, in the row when there is one (a made-up record changes only in memory).
    virtual void SetSticky(bool value) = 0;
};

using TxdpArchiveList = std::vector<Rtl::Intf<IxdpArchiveInformation>>;

struct IxdpArchiveFactory : Rtl::IInterface {
    TN_INTERFACE(IxdpArchiveFactory, "{931902CE-1765-416E-BF78-74CB913C5DBD}");
    virtual Rtl::Intf<IxdpArchiveInformation> NewArchiveInformation() = 0;
    // Every record of the object, ascending by revision, each read by its key; code 84 "Found <n> change log
    // item(s)".
    virtual void ChangeLog(TxdmObjectType objectType, const std::string& id,
                           Rtl::Intf<BaseRuntime::ItcError>& error, TxdpArchiveList& list) = 0;
    // The highest archived revision, or -1.
    virtual std::int32_t LatestRevision(TxdmObjectType objectType, const std::string& id) = 0;
};

class TxdpArchiveInformation : public Rtl::TInterfacedObject, public IxdpArchiveInformation {
    TN_CLASS(TxdpArchiveInformation, Rtl::TInterfacedObject, IxdpArchiveInformation)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TxdpArchiveInformation(IxdpDataOperationalParameters* parameters);

    void CreateArchive(TxdmObjectType objectType, const std::string& id, std::int32_t revision,
                       TxdmLArchiveAction action, bool sticky, IxdmUnboundData* changeNote,
                       const std::string& objectMetadata, IxdpData* data,
                       Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void SetKey(TxdmObjectType objectType, const std::string& id, IxdpData* data,
                std::int32_t revision) override;
    void Remove(Rtl::Intf<BaseRuntime::ItcError>& error) override;
    TxdmLArchiveAction ArchiveAction() override;
    Rtl::Intf<IxdpData> ChangeNote() override;
    bool IsSticky() override;
    Rtl::Intf<IxdpData> Data() override;
    Rtl::Intf<IxdpData> ObjectMetadata() override;
    TxdmObjectType ObjectType() override { return FObjectType; }
    std::int32_t Revision() override { return FRevision; }
    std::string UUID() override { return FIdentifier; }
    std::uint8_t RecordState() override;
    Rtl::Intf<BaseRuntime::ItcDateTime> WhenArchived() override;
    void Fetch(TxdmObjectType objectType, const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error,
               std::int32_t revision) override;
    void SetSticky(bool value) override;

private:
    void Reset();
    // Reads the row; strict: a missing row is code 34, else made-up values (information 54).
    void ReadRow(bool strict, Rtl::Intf<BaseRuntime::ItcError>& error);
    // Reads leniently when the row has not been read yet, ignoring the outcome.
    void ReadFirst();
    ItcDatabase* Db();

    Rtl::Intf<IxdpDataOperationalParameters> FParameters;
    TxdmObjectType FObjectType = otEntity;
    std::string FIdentifier;
    std::int32_t FRevision = -1;
    TxdmLArchiveAction FAction = aaCreate;
    bool FSticky = false;
    Rtl::Intf<IxdpData> FChangeNote;
    Rtl::Intf<IxdpData> FObjectMetadata;
    Rtl::Intf<IxdpData> FData;
    Rtl::Intf<BaseRuntime::ItcDateTime> FWhenArchived;
    std::uint8_t FRecordState = arsUnknown;
    std::uint8_t FLoadState = alsToBeRead;
};

struct CoxdpArchiveFactory {
    static Rtl::Intf<IxdpArchiveFactory> CreateInstance(IxdpDataOperationalParameters* parameters);
};

namespace xdpArchive {

// "E", "L" by object type; "C", "U", "D" by action.
std::string ObjectTypeCode(TxdmObjectType objectType);
std::string ArchiveActionCode(TxdmLArchiveAction action);
// The table of an object type: "entity" or "link".
std::string ObjectTable(TxdmObjectType objectType);

// Tells whether an object of that identifier is open, and its current revision when it is.
using TxdpOpenRevision = std::function<bool(const std::string& id, std::int32_t& revision)>;

// Removing records on behalf of callers, who may remove sticky records but never the record of the current
// revision of an object that is open (code 11 "Cannot remove archive on an object already in use." with the
// identifier "[<id>; rev=<revision>]").
void RemoveArchive(ItcDatabase* database, IxdpArchiveFactory* factory, TxdmObjectType objectType,
                   const std::string& id, std::int32_t revision, const TxdpOpenRevision& isOpen,
                   Rtl::Intf<BaseRuntime::ItcError>& error);
// Every record of the object, in revision order, as one unit of work: when one cannot be removed, none is.
void RemoveAllArchives(ItcDatabase* database, IxdpArchiveFactory* factory, TxdmObjectType objectType,
                       const std::string& id, const TxdpOpenRevision& isOpen,
                       Rtl::Intf<BaseRuntime::ItcError>& error);

} // namespace xdpArchive

} // namespace Vantor4
