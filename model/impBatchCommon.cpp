#include "model/impBatchCommon.h"

#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModel.h"
#include "persistence/intDUDuvProvider.h"
#include "platform/rtl/Exceptions.h"

namespace BaseModel {

using Rtl::Intf;

std::string TEMBatchProcessor::GetDisplayName() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override GetDisplayName");
}

std::string TEMBatchProcessor::GetName() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override GetName");
}

std::int32_t TEMBatchProcessor::ShowModal() {
    if (!FOnShowModal)
        throw EEMException("No user interface registered with the ATF Batch Service " + std::string(ClassName()) + "!",
                           1184, BaseRuntime::NelkoES_Warning);
    return FOnShowModal(static_cast<BaseRuntime::IObjectMigrator*>(this));
}

bool TEMBatchProcessor::OKtoReplace(const std::string& name) { return FOnVerifyReplace ? FOnVerifyReplace(name) : false; }

Intf<BaseStore::IPersistenceMgr> TEMBatchProcessor::NeedPersistenceMgr() {
    if (FPersistenceMgr) return FPersistenceMgr;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    Intf<BaseRuntime::IService> service;
    try {
        if (manager) service = manager->FindService(BaseStore::IEMExpProvider::IID);
    } catch (const BaseRuntime::ENelkoException&) {
        // Not loaded: answered below.
    }
    Intf<BaseStore::IEMExpProvider> provider = service ? Rtl::Supports<BaseStore::IEMExpProvider>(service) : nullptr;
    if (!provider) throw Rtl::EAssertionFailed("Experiment Provider Service was not available!");
    FPersistenceMgr = provider->GetPersistenceMgr();
    return FPersistenceMgr;
}

bool TEMBatchProcessor::GetAllowDeletion() {
    NeedPersistenceMgr();
    if (!FPersistenceMgr) return false;
    Intf<BaseStore::IPersistencePolicy> policy = FPersistenceMgr->GetPolicy();
    return policy && policy->GetAllowObjectDeletion();
}

void TEMBatchProcessor::DoLoaded() {
    TImpExpAwareService::DoLoaded();
    if (Intf<BaseRuntime::IImpExpRegistry> registry = GetRegistry()) {
        registry->RegisterObjectMigrator(static_cast<BaseRuntime::IObjectMigrator*>(this));
        FRegistered = true;
    }
}

void TEMBatchProcessor::DoUnloading() {
    if (FRegistered) {
        if (Intf<BaseRuntime::IImpExpRegistry> registry = GetRegistry())
            registry->UnregisterObjectMigrator(static_cast<BaseRuntime::IObjectMigrator*>(this));
        FRegistered = false;
    }
    TService::DoUnloading();
}

void TEMBatchProcessor::doProgress(const std::string& fileName, bool succeeded, const std::string& failureReason) {
    if (FOnProgress) FOnProgress(fileName, succeeded, failureReason);
}

void TEMBatchProcessor::doProcessDirectory(const std::string& directory) {
    if (FOnProcessDirectory) FOnProcessDirectory(directory);
}

void TEMBatchProcessor::doProcessDone() {
    if (FOnProcessDone) FOnProcessDone(static_cast<IBatchProcessor*>(this));
}

void TEMBatchProcessor::doCounting(std::int32_t value, bool& aContinue) {
    if (FOnCounting) FOnCounting(value, aContinue);
}

} // namespace BaseModel
