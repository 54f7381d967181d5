#pragma once
// The database policy of the object store: what users may do with stored objects, whether the audit trail is on,
// whether object names must be unique, and whether the database serves diagnostic or research use.

#include "model/intDUDuvModel.h"
#include "persistence/intZDPersistence.h"

#include <cstdint>
#include <string>

namespace BaseModel {

class TPersistencePolicy : public TEMPersistent, public IPersistencePolicy {
    TN_CLASS(TPersistencePolicy, TEMPersistent, IPersistencePolicy)
public:
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return TEMPersistent::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return TEMPersistent::_AddRef(); }
    std::int32_t _Release() override { return TEMPersistent::_Release(); }

    bool GetAllowObjectCopy() override { return FAllowObjectCopy; }
    bool GetAllowObjectDeletion() override { return FAllowObjectDeletion; }
    // Renaming is allowed exactly when saving as and deleting are.
    bool GetAllowObjectRename() override { return FAllowObjectSaveAs && FAllowObjectDeletion; }
    bool GetAllowObjectSaveAs() override { return FAllowObjectSaveAs; }
    bool GetAuditTrailEnabled() override { return FAuditTrailEnabled; }
    bool GetForceObjectNameUniquness() override { return FForceObjectNameUniquness; }
    TPersistencePolicyType GetPolicyType() override { return FPolicyType; }
    void SetAllowObjectCopy(bool value) override { Set(FAllowObjectCopy, value, "ObjCopy"); }
    void SetAllowObjectDeletion(bool value) override { Set(FAllowObjectDeletion, value, "ObjDel"); }
    void SetAllowObjectSaveAs(bool value) override { Set(FAllowObjectSaveAs, value, "ObjSaveAs"); }
    void SetAuditTrailEnabled(bool value) override { Set(FAuditTrailEnabled, value, "AuditEnabled"); }
    void SetForceObjectNameUniquness(bool value) override { Set(FForceObjectNameUniquness, value, "ForceNameUnique"); }
    void SetPolicyType(TPersistencePolicyType value) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    void Set(bool& field, bool value, const char* key);

    bool FAllowObjectCopy = false;
    bool FAllowObjectDeletion = false;
    bool FAllowObjectSaveAs = false;
    bool FAuditTrailEnabled = true;
    bool FForceObjectNameUniquness = true;
    TPersistencePolicyType FPolicyType = pptDiagnostic;
};

} // namespace BaseModel
