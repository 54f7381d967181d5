/*
 * Turns store records and data objects into values that can be handed out without going back to
 * the database. The base constructor copies the record's fields and wraps change note and content
 * in TxdmImmutableData, which reads at construction, so a failed read raises there and no
 * half-filled snapshot exists. The entity and link classes add their type and ends.
 */
#include "objectserver/store/xdmArchive.h"

#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmUnboundData.h"

namespace Vantor4 {

using BaseRuntime::ItcDateTime;
using BaseRuntime::ItcError;
using Rtl::Intf;

// ---- A data value

TxdmImmutableData::TxdmImmutableData(IxdpData* data) {
    // FValue is filled on this path too, because the three accessors below use it without a null
    // test.
    if (!data) {
        FValue = CoxdmUnboundData::CreateInstance();
        return;
    }
    Intf<ItcError> error;
    data->GetUnboundData(FValue, error);
    if (!Succeeded(error)) throw BaseRuntime::EtcError(error.get());
}

Intf<IxdmLData> TxdmImmutableData::LData() {
    return FValue->LData();
}

Intf<BaseRuntime::ImemReadOnly> TxdmImmutableData::Data() {
    return FValue->Data();
}

std::string TxdmImmutableData::Text() {
    return FValue->Text();
}

// ---- Archive records

TxdmArchiveObject::TxdmArchiveObject(IxdpArchiveInformation* record, IxdpData* objectData) {
    // Created before the record is looked at, since WhenArchived copies from it even when there
    // was no record.
    FWhenArchived = BaseRuntime::CotcDateTime::CreateInstance();
    if (record) {
        FAction = record->ArchiveAction();
        FChangeNote = Intf<IxdmImmutableData>(Rtl::New<TxdmImmutableData>(record->ChangeNote().get()));
        FObjectType = record->ObjectType();
        FRevision = record->Revision();
        FIdentifier = record->UUID();
        FWhenArchived->Assign(record->WhenArchived().get());
    } else {
        FChangeNote = Intf<IxdmImmutableData>(Rtl::New<TxdmImmutableData>(nullptr));
    }
    FData = Intf<IxdmImmutableData>(Rtl::New<TxdmImmutableData>(objectData));
}

// Hands out a fresh copy, so a caller that changes the returned date does not change the snapshot.
Intf<ItcDateTime> TxdmArchiveObject::WhenArchived() {
    Intf<ItcDateTime> copy = BaseRuntime::CotcDateTime::CreateInstance();
    copy->Assign(FWhenArchived.get());
    return copy;
}

Intf<IxdmArchiveInformation> TxdmArchiveObject::ArchiveInformation() {
    return Intf<IxdmArchiveInformation>(static_cast<IxdmArchiveInformation*>(this));
}

TxdmArchiveEntity::TxdmArchiveEntity(IxdpArchiveInformation* record, IxdpData* objectData,
                                     IxdmLEntity* entityType)
    : TxdmArchiveObject(record, objectData), FEntityType(entityType) {}

TxdmArchiveLink::TxdmArchiveLink(IxdpArchiveInformation* record, IxdpData* objectData,
                                 const std::string& endA, const std::string& endB, IxdmLLink* linkType)
    : TxdmArchiveObject(record, objectData), FEndA(endA), FEndB(endB), FLinkType(linkType) {}

} // namespace Vantor4
