#pragma once
// Service classes whose own interface derives from IService (ISchema, IJobScheduler, IImpExpRegistry ...) hold
// a second copy of IService beside the one TService implements; these macros send the operations of that copy
// to the service base. Write them inside the class body, after TN_CLASS.

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/services/uService.h"

#define TN_FORWARD_ISERVICE(Parent)                                                                        \
    TN_FORWARD_IINTERFACE(Parent)                                                                          \
public:                                                                                                    \
    ::Rtl::Intf<::BaseRuntime::IVodConfigFolder> GetConfiguration() override { return Parent::GetConfiguration(); } \
    ::Rtl::HMODULE GetHandle() override { return Parent::GetHandle(); }                                    \
    std::int32_t GetRefCount() override { return Parent::GetRefCount(); }                                  \
    std::string GetServiceName() override { return Parent::GetServiceName(); }                             \
    ::BaseRuntime::TNeServiceState GetState() override { return Parent::GetState(); }                      \
    int GetSubVersionCount() override { return Parent::GetSubVersionCount(); }                             \
    ::BaseRuntime::TSubVersionInfo GetSubVersions(int index) override { return Parent::GetSubVersions(index); } \
    double GetVersionDate() override { return Parent::GetVersionDate(); }                                 \
    std::string GetVersionDescription() override { return Parent::GetVersionDescription(); }              \
    std::string GetVersionNumber() override { return Parent::GetVersionNumber(); }                         \
    std::string GetVersionClassName() override { return Parent::GetVersionClassName(); }                   \
    std::string GetVersionPackageName() override { return Parent::GetVersionPackageName(); }               \
    void SetHandle(::Rtl::HMODULE value) override { Parent::SetHandle(value); }                            \
    void SetServiceName(const std::string& value) override { Parent::SetServiceName(value); }              \
    void AllServicesLoaded() override { Parent::AllServicesLoaded(); }                                     \
    void Initialize() override { Parent::Initialize(); }                                                   \
    void Loaded() override { Parent::Loaded(); }                                                           \
    void Shutdown() override { Parent::Shutdown(); }                                                       \
    void StartUp() override { Parent::StartUp(); }                                                         \
    void Unloading() override { Parent::Unloading(); }                                                     \
                                                                                                           \
private:

// The same for a second copy of the framework root's interface (INelkoIntfRoot).
#define TN_FORWARD_INELKOINTFROOT(Parent)                                                                  \
    TN_FORWARD_IINTERFACE(Parent)                                                                          \
public:                                                                                                    \
    ::Rtl::TObject* AsObject() override { return this; }                                                   \
    int Compare(::BaseRuntime::INelkoIntfRoot* other) override { return Parent::Compare(other); }          \
    int Compare(::Rtl::TObject* other) override { return Parent::Compare(other); }                         \
    bool Equals(::BaseRuntime::INelkoIntfRoot* other) override { return Parent::Equals(other); }           \
    std::int32_t GetRefCount() override { return Parent::GetRefCount(); }                                  \
    void Finalize() override { Parent::Finalize(); }                                                       \
    bool SameInstance(::BaseRuntime::INelkoIntfRoot* other) override { return Parent::SameInstance(other); } \
    bool SameInstance(::Rtl::TObject* other) override { return other == this; }                           \
                                                                                                           \
private:
