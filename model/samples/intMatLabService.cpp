/*
 * Finds the matrix service on first use and brackets library exchanges with its lock and a
 * run-time context. MathBridge fills the process-wide cache, from which TMatLabCall takes its
 * bridge; the destructor then undoes the constructor's steps in reverse order.
 */
#include "model/samples/intMatLabService.h"

#include <mutex>

using namespace BaseRuntime;

namespace BaseModel {

namespace {

const char* const NoCalculations = "No calculations are possible, unable to load MatLab Service";

// Recursive, so that a thread already inside MathBridge can call back into these functions while
// the service loads without blocking itself.
std::recursive_mutex& CacheLock() {
    static std::recursive_mutex lock;
    return lock;
}
Rtl::Intf<IMatLabService>& Cached() {
    static Rtl::Intf<IMatLabService> service;
    return service;
}
bool LoadFailed = false;

} // namespace

Rtl::Intf<IMatLabService> MathBridge() {
    std::lock_guard<std::recursive_mutex> guard(CacheLock());
    if (Cached()) return Cached();
    if (LoadFailed) throw EServiceMgrError(NoCalculations, 6001, NelkoES_Warning);
    try {
        Rtl::Intf<IServiceManager> manager = Nelko()->GetServiceManager();
        Rtl::Intf<IService> service = manager->GetService(IMatLabService::IID);
        if (!service) service = manager->LoadService("MatLabService");
        Rtl::Intf<IMatLabService> bridge = Rtl::Supports<IMatLabService>(service);
        if (!bridge)
            throw EServiceNotImplemented("The MatLabService service does not implement IMatLabService", 1230,
                                         NelkoES_Error);
        // Cached only once the interface query has succeeded, so a service of the wrong type is
        // not kept.
        Cached() = bridge;
        return bridge;
    } catch (ENelkoException& e) {
        LoadFailed = true;
        e.SetUserMessage(NoCalculations);
        throw;
    } catch (Rtl::Exception& e) {
        LoadFailed = true;
        e.SetMessage(std::string(NoCalculations) + "\r\n" + e.Message());
        throw;
    } catch (const std::exception& e) {
        LoadFailed = true;
        throw Rtl::Exception(std::string(NoCalculations) + "\r\n" + e.what());
    }
}

TMatLabCall::TMatLabCall() : FBridge(MathBridge()) {
    FLock = FBridge->GetMatLabController();
    if (!FLock) throw EServiceMgrError("The MatLabService service is not loaded", 6001, NelkoES_Warning);
    FLock->Enter();
    try {
        FBridge->mlfEnterNewContext(0, 0);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the lock must be left here.
        FLock->Leave();
        throw;
    }
}

TMatLabCall::~TMatLabCall() {
    try {
        for (mxArray* v : FVariables) FBridge->mxDestroyArray(v);
        for (auto& out : FOutputs) FBridge->mxDestroyArray(*out);
    } catch (...) {
        // destruction of arrays raises nothing of its own; the context and the lock still go
    }
    try {
        FBridge->mlfRestorePreviousContext(0, 0);
    } catch (...) {
    }
    FLock->Leave();
}

mxArray* TMatLabCall::Bind(mxArray* converted) {
    // The slot is made first, so no allocation can fail between obtaining the assigned array and
    // recording it.
    FVariables.push_back(nullptr);
    FVariables.back() = FBridge->AssignMxArray(converted);
    return FVariables.back();
}

mxArray** TMatLabCall::Output() {
    // Each pointer lives in its own heap cell, so addresses handed out earlier stay valid when the
    // vector grows.
    FOutputs.push_back(std::make_unique<mxArray*>(nullptr));
    return FOutputs.back().get();
}

void ClearServiceVar() {
    std::lock_guard<std::recursive_mutex> guard(CacheLock());
    // Leaves LoadFailed untouched.
    Cached() = nullptr;
}

void ResetMathBridgeForTests() {
    std::lock_guard<std::recursive_mutex> guard(CacheLock());
    Cached() = nullptr;
    LoadFailed = false;
}

} // namespace BaseModel
