#pragma once
// The read-only snapshots of archive records handed to callers: a data value, an archive record, and an old
// revision of an entity or link. They hold copies made when they were made and never touch the database
// again.

#include "objectserver/store/xdmUtil.h"
#include "objectserver/store/xdpArchive.h"
#include "objectserver/store/xdpData.h"

#include "platform/rtl/Classes.h"

#include <string>

namespace Vantor4 {

// One data value. Made from a data object it reads the content at once (a failed read raises its record as
// EtcError); from none it holds an empty value.
class TxdmImmutableData : public Rtl::TInterfacedObject, public IxdmImmutableData {
    TN_CLASS(TxdmImmutableData, Rtl::TInterfacedObject, IxdmImmutableData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TxdmImmutableData(IxdpData* data);
    Rtl::Intf<IxdmLData> LData() override;
    Rtl::Intf<BaseRuntime::ImemReadOnly> Data() override;
    std::string Text() override;

private:
    Rtl::Intf<IxdmUnboundData> FValue;
};

// An archive record as a snapshot: action, change note, object type, revision, identifier and date of the
// record, and the object's data at that revision (empty for the items of a change log).
class TxdmArchiveObject : public Rtl::TInterfacedObject,
                          public IxdmArchiveInformation,
                          public virtual IxdmImmutableObject {
    TN_CLASS(TxdmArchiveObject, Rtl::TInterfacedObject, IxdmArchiveInformation, IxdmImmutableObject,
             IxdmImmutableData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // From a record; with objectData, the object's data read into the snapshot (EtcError when that fails).
    explicit TxdmArchiveObject(IxdpArchiveInformation* record, IxdpData* objectData = nullptr);

    // IxdmArchiveInformation
    TxdmLArchiveAction ArchiveAction() override { return FAction; }
    TxdmObjectType ObjectType() override { return FObjectType; }
    std::int32_t Revision() override { return FRevision; }
    Rtl::Intf<IxdmImmutableData> ChangeNote() override { return FChangeNote; }
    Rtl::Intf<BaseRuntime::ItcDateTime> WhenArchived() override;
    // IxdmImmutableData
    Rtl::Intf<IxdmLData> LData() override { return FData->LData(); }
    Rtl::Intf<BaseRuntime::ImemReadOnly> Data() override { return FData->Data(); }
    std::string Text() override { return FData->Text(); }
    // IxdmImmutableObject
    Rtl::Intf<IxdmArchiveInformation> ArchiveInformation() override;
    std::string UUID() override { return FIdentifier; }

private:
    TxdmLArchiveAction FAction = aaCreate;
    TxdmObjectType FObjectType = otEntity;
    std::int32_t FRevision = -1;
    std::string FIdentifier;
    Rtl::Intf<IxdmImmutableData> FChangeNote;
    Rtl::Intf<BaseRuntime::ItcDateTime> FWhenArchived;
    Rtl::Intf<IxdmImmutableData> FData;
};

class TxdmArchiveEntity : public TxdmArchiveObject, public virtual IxdmArchiveEntity {
    TN_CLASS(TxdmArchiveEntity, TxdmArchiveObject, IxdmArchiveEntity)
    TN_FORWARD_IINTERFACE(TxdmArchiveObject)
public:
    // The entity type is none when the old revision could not be loaded.
    TxdmArchiveEntity(IxdpArchiveInformation* record, IxdpData* objectData, IxdmLEntity* entityType);
    Rtl::Intf<IxdmLEntity> EntityType() override { return FEntityType; }

private:
    Rtl::Intf<IxdmLEntity> FEntityType;
};

class TxdmArchiveLink : public TxdmArchiveObject, public virtual IxdmArchiveLink {
    TN_CLASS(TxdmArchiveLink, TxdmArchiveObject, IxdmArchiveLink)
    TN_FORWARD_IINTERFACE(TxdmArchiveObject)
public:
    TxdmArchiveLink(IxdpArchiveInformation* record, IxdpData* objectData, const std::string& endA,
                    const std::string& endB, IxdmLLink* linkType);
    std::string EndA() override { return FEndA; }
    std::string EndB() override { return FEndB; }
    Rtl::Intf<IxdmLLink> LinkType() override { return FLinkType; }

private:
    std::string FEndA;
    std::string FEndB;
    Rtl::Intf<IxdmLLink> FLinkType;
};

} // namespace Vantor4
