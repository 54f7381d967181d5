#pragma once
// The configuration service (class alias "Configuration"), the first service the controller loads: from its
// start-up to its shut-down it holds a TNelkoConfiguration and hands that object's INelkoConfiguration out as
// its own.

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/services/uService.h"

namespace BaseRuntime {

// The configuration service as a service. It adds no operation, and its identifier is the null GUID.
struct IConfigurationService : IService {
    TN_INTERFACE(IConfigurationService, "{00000000-0000-0000-0000-000000000000}");
};

class TConfigurationService : public TService, public IConfigurationService {
    TN_CLASS(TConfigurationService, TService, IConfigurationService)
public:
    TConfigurationService() = default;

    // INelkoConfiguration is the configuration object's, while there is one; all else as the service's.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return TService::_AddRef(); }
    std::int32_t _Release() override { return TService::_Release(); }
    // The configuration object while the service runs; none before start-up and after shut-down.
    Rtl::Intf<INelkoConfiguration> Configuration() const { return FConfiguration; }

    // IConfigurationService repeats IService: the service's own operations.
    Rtl::Intf<IVodConfigFolder> GetConfiguration() override { return TService::GetConfiguration(); }
    Rtl::HMODULE GetHandle() override { return TService::GetHandle(); }
    std::int32_t GetRefCount() override { return TService::GetRefCount(); }
    std::string GetServiceName() override { return TService::GetServiceName(); }
    TNeServiceState GetState() override { return TService::GetState(); }
    int GetSubVersionCount() override { return TService::GetSubVersionCount(); }
    TSubVersionInfo GetSubVersions(int index) override { return TService::GetSubVersions(index); }
    double GetVersionDate() override { return TService::GetVersionDate(); }
    std::string GetVersionDescription() override { return TService::GetVersionDescription(); }
    std::string GetVersionNumber() override { return TService::GetVersionNumber(); }
    std::string GetVersionClassName() override { return TService::GetVersionClassName(); }
    std::string GetVersionPackageName() override { return TService::GetVersionPackageName(); }
    void SetHandle(Rtl::HMODULE value) override { TService::SetHandle(value); }
    void SetServiceName(const std::string& value) override { TService::SetServiceName(value); }
    void AllServicesLoaded() override { TService::AllServicesLoaded(); }
    void Initialize() override { TService::Initialize(); }
    void Loaded() override { TService::Loaded(); }
    void Shutdown() override { TService::Shutdown(); }
    void StartUp() override { TService::StartUp(); }
    void Unloading() override { TService::Unloading(); }

protected:
    // Creates the configuration object and sets the service's version data.
    void DoStartup() override;
    // Drops the configuration object (it goes, finalizing both trees, with its last holder).
    void DoShutdown() override;

private:
    Rtl::Intf<INelkoConfiguration> FConfiguration;
};

} // namespace BaseRuntime
