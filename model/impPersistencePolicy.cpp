/*
 * Keeps the policy switches and passes changes on through Modified. A setter compares first, then
 * stores, then reports the key, so setting the present value again causes no notification. Loading
 * assigns the fields directly and reports nothing through these setters.
 */
#include "model/impPersistencePolicy.h"

#include "model/uModelClassIds.h"

using namespace BaseRuntime;

namespace BaseModel {

// The key names the changed property in the notification and is the same text the stream uses for
// it.
void TPersistencePolicy::Set(bool& field, bool value, const char* key) {
    if (field == value) return;
    field = value;
    Modified(AsEMRoot(), key, mtUpdate);
}

void TPersistencePolicy::SetPolicyType(TPersistencePolicyType value) {
    if (value == FPolicyType) return;
    FPolicyType = value;
    Modified(AsEMRoot(), "PolicyType", mtUpdate);
}

void TPersistencePolicy::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // The keys and their order mirror SaveToStream; a key renamed on one side only would lose the
    // stored value. Each read also passes in the field's current value.
    FAllowObjectCopy = reader->ReadBoolean("ObjCopy", FAllowObjectCopy);
    FAllowObjectDeletion = reader->ReadBoolean("ObjDel", FAllowObjectDeletion);
    FAllowObjectSaveAs = reader->ReadBoolean("ObjSaveAs", FAllowObjectSaveAs);
    FAuditTrailEnabled = reader->ReadBoolean("AuditEnabled", FAuditTrailEnabled);
    FForceObjectNameUniquness = reader->ReadBoolean("ForceNameUnique", FForceObjectNameUniquness);
    // ReadEnum's result is cast back to the enum type.
    FPolicyType = static_cast<TPersistencePolicyType>(
        reader->ReadEnum(Rtl::TypeInfo<TPersistencePolicyType>(), "PolicyType", FPolicyType));
}

void TPersistencePolicy::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteBoolean(FAllowObjectCopy, "ObjCopy");
    writer->WriteBoolean(FAllowObjectDeletion, "ObjDel");
    writer->WriteBoolean(FAllowObjectSaveAs, "ObjSaveAs");
    writer->WriteBoolean(FAuditTrailEnabled, "AuditEnabled");
    writer->WriteBoolean(FForceObjectNameUniquness, "ForceNameUnique");
    writer->WriteEnum(Rtl::TypeInfo<TPersistencePolicyType>(), FPolicyType, "PolicyType");
}

namespace {
const Rtl::TClassRegistrar RegisterPersistencePolicyClass(TPersistencePolicy::StaticClass());
const TModelClassIdsRegistrar PersistencePolicyClassIds(
    {{"Database Policy", "Database Policy", "Other", &TPersistencePolicy::StaticClass()}});
} // namespace

} // namespace BaseModel
