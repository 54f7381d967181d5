#pragma once
// The base of the model's batch services: an object migrator of the import/export registry holding the running
// flag, the progress events, the replace question and the persistence manager of the running application.

#include "foundation/framework/impexp/impImpExpRegistry.h"
#include "model/intBatchCommon.h"
#include "persistence/intZDPersistence.h"

namespace BaseModel {

// A class that adds an interface derived from IBatchProcessor answers the second copy's operations once
// (Terminate and GetAllowDeletion, which descendants extend, each declares itself).
#define TN_FORWARD_IBATCHPROCESSOR(Base)                                                                       \
public:                                                                                                         \
    bool GetActive() override { return Base::GetActive(); }                                                     \
    bool GetDefaultDeletionValue() override { return Base::GetDefaultDeletionValue(); }                         \
    ::BaseModel::TBatchProcessCountingMethod GetOnCounting() override { return Base::GetOnCounting(); }         \
    ::BaseModel::TBatchProcessDirMethod GetOnProcessDirectory() override { return Base::GetOnProcessDirectory(); } \
    ::BaseModel::TBatchNotifyEvent GetOnProcessDone() override { return Base::GetOnProcessDone(); }             \
    ::BaseModel::TBatchProgressMethod GetOnProgress() override { return Base::GetOnProgress(); }                \
    ::BaseModel::TBatchVerifyReplaceMethod GetOnVerifyReplace() override { return Base::GetOnVerifyReplace(); } \
    void SetOnCounting(::BaseModel::TBatchProcessCountingMethod v) override { Base::SetOnCounting(std::move(v)); } \
    void SetOnProcessDirectory(::BaseModel::TBatchProcessDirMethod v) override {                               \
        Base::SetOnProcessDirectory(std::move(v));                                                              \
    }                                                                                                           \
    void SetOnProcessDone(::BaseModel::TBatchNotifyEvent v) override { Base::SetOnProcessDone(std::move(v)); } \
    void SetOnProgress(::BaseModel::TBatchProgressMethod v) override { Base::SetOnProgress(std::move(v)); }    \
    void SetOnVerifyReplace(::BaseModel::TBatchVerifyReplaceMethod v) override {                               \
        Base::SetOnVerifyReplace(std::move(v));                                                                 \
    }                                                                                                           \
                                                                                                                \
private:

class TEMBatchProcessor : public BaseRuntime::TImpExpAwareService,
                          public BaseRuntime::IObjectMigrator,
                          public IBatchProcessor {
    TN_CLASS(TEMBatchProcessor, BaseRuntime::TImpExpAwareService, BaseRuntime::IObjectMigrator, IBatchProcessor)
    TN_FORWARD_ISERVICE(BaseRuntime::TImpExpAwareService)
public:
    // IObjectMigrator
    std::string GetDisplayName() override;
    std::string GetName() override;
    BaseRuntime::TMigratorShowModalEvent GetOnShowModal() override { return FOnShowModal; }
    void SetOnShowModal(BaseRuntime::TMigratorShowModalEvent value) override { FOnShowModal = value; }
    // EEMException 1184 without a user interface.
    std::int32_t ShowModal() override;

    // IBatchProcessor
    bool GetActive() override { return FActive; }
    bool GetAllowDeletion() override;
    bool GetDefaultDeletionValue() override { return false; }
    TBatchProcessCountingMethod GetOnCounting() override { return FOnCounting; }
    TBatchProcessDirMethod GetOnProcessDirectory() override { return FOnProcessDirectory; }
    TBatchNotifyEvent GetOnProcessDone() override { return FOnProcessDone; }
    TBatchProgressMethod GetOnProgress() override { return FOnProgress; }
    TBatchVerifyReplaceMethod GetOnVerifyReplace() override { return FOnVerifyReplace; }
    void SetOnCounting(TBatchProcessCountingMethod value) override { FOnCounting = std::move(value); }
    void SetOnProcessDirectory(TBatchProcessDirMethod value) override { FOnProcessDirectory = std::move(value); }
    void SetOnProcessDone(TBatchNotifyEvent value) override { FOnProcessDone = std::move(value); }
    void SetOnProgress(TBatchProgressMethod value) override { FOnProgress = std::move(value); }
    void SetOnVerifyReplace(TBatchVerifyReplaceMethod value) override { FOnVerifyReplace = std::move(value); }
    void Terminate() override { FActive = false; }

    void SetActive(bool value) { FActive = value; }
    // False when no one is asked (an unattended run never replaces).
    bool OKtoReplace(const std::string& name);
    // The manager of the experiment-provider service, looked up once; an assertion failure without that service.
    Rtl::Intf<BaseStore::IPersistenceMgr> NeedPersistenceMgr();

protected:
    void DoLoaded() override;
    void DoUnloading() override;
    void doProgress(const std::string& fileName, bool succeeded, const std::string& failureReason);
    void doProcessDirectory(const std::string& directory);
    void doProcessDone();
    void doCounting(std::int32_t value, bool& aContinue);

    Rtl::Intf<BaseStore::IPersistenceMgr> FPersistenceMgr;

private:
    bool FActive = false;
    bool FRegistered = false;
    TBatchProcessCountingMethod FOnCounting;
    TBatchProcessDirMethod FOnProcessDirectory;
    TBatchNotifyEvent FOnProcessDone;
    TBatchProgressMethod FOnProgress;
    BaseRuntime::TMigratorShowModalEvent FOnShowModal;
    TBatchVerifyReplaceMethod FOnVerifyReplace;
};

} // namespace BaseModel
