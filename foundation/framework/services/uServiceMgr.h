#pragma once
// The service manager: owns every service of the running operation software. It keeps the ordered list of
// registered services (name and package path, from the configuration folder "Services"), loads each service's
// package, creates the service from the class the package registered under the service name, drives the
// service life cycle and unloads everything in reverse order at shut-down, announcing each service that comes
// or goes with the article "ART_SVC_ANNOUNCEMENT".

#include "foundation/framework/services/intService.h"
#include "platform/rtl/Owned.h"

#include <memory>
#include <string>
#include <vector>

namespace Rtl {
class TStringList;
}

namespace BaseRuntime {

struct INelkoConfiguration;

// Narrows or extends the list of services when the program runs with a test configuration: the value names of
// its root folders "Include" and "Exclude" choose services, the values of "TestServices" add services.
class TTestManager : public Rtl::TObject {
    TN_CLASS(TTestManager, Rtl::TObject)
public:
    TTestManager();
    ~TTestManager() override;

    // Takes the test configuration of the configuration service; without one nothing changes.
    void Initialize(INelkoConfiguration* configuration);
    bool IsTested(const std::string& name) const;
    bool IsTestService(const std::string& name) const;

    bool Active() const { return FActive; }
    Rtl::TStringList* Included() const { return FIncluded.get(); }
    Rtl::TStringList* Excluded() const { return FExcluded.get(); }
    // name=package path, in the order of the test configuration.
    Rtl::TStringList* TestServices() const { return FTestServices.get(); }

private:
    Rtl::TOwned<Rtl::TStringList> FIncluded;
    Rtl::TOwned<Rtl::TStringList> FExcluded;
    Rtl::TOwned<Rtl::TStringList> FTestServices;
    bool FActive = false;
};

class TServiceManager : public TNelkoIntfRoot, public IServiceManager {
    TN_CLASS(TServiceManager, TNelkoIntfRoot, IServiceManager)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    TServiceManager();
    ~TServiceManager() override;

    int GetLoadedCount() override;
    int GetRegisteredCount() override { return static_cast<int>(FEntries.size()); }
    Rtl::Intf<IService> GetServices(int index) override;
    Rtl::Intf<IService> FindService(const Rtl::TGUID& iid) override;
    Rtl::Intf<IService> FindServiceByName(const std::string& name) override;
    Rtl::Intf<IQblInterfaceList> FindServicesList(const Rtl::TGUID& iid) override;
    Rtl::Intf<IService> GetService(const Rtl::TGUID& iid) override;
    Rtl::Intf<IService> GetServiceByName(const std::string& name) override;
    Rtl::Intf<IQblInterfaceList> GetServicesList(const Rtl::TGUID& iid) override;
    bool GetUnloadOnShutdown() override { return FUnloadOnShutdown; }
    Rtl::Intf<IService> LoadService(const std::string& name) override;
    void LoadServices() override;
    Rtl::Intf<IVodConfigFolder> LookupServiceConfiguration(const std::string& name) override;
    Rtl::Intf<IService> RegisterAndLoadService(const std::string& name, const std::string& packagePath) override;
    int RegisterService(const std::string& name, const std::string& packagePath) override;
    void SetUnloadOnShutdown(bool value) override { FUnloadOnShutdown = value; }
    void UnloadServices() override;
    bool UnloadService(const std::string& name) override;

    // Registers the services of the configuration folder "Services" and the test services (once, at start-up).
    void RegisterServices();
    // Every loaded service's AllServicesLoaded, in list order (once the controller runs).
    void AfterLoad();

    bool GetUsePackages() const { return FUsePackages; }
    void SetUsePackages(bool value) { FUsePackages = value; }
    TTestManager* TestManager() const { return FTestManager.get(); }
    // The registered name and package path (as written) of the entry at the index.
    std::string RegisteredName(int index) const;
    std::string RegisteredPackage(int index) const;

private:
    struct TEntry {
        std::string Name;
        std::string PackagePath;
        Rtl::Intf<IService> Service; // the manager's own reference while loaded
    };
    using TEntryRef = std::shared_ptr<TEntry>;

    int IndexOf(const std::string& name) const;
    TEntryRef Find(const std::string& name) const;
    void Remove(const TEntryRef& entry);
    void AnnounceService(IService* service, bool loaded);
    [[noreturn]] void RaiseNotLoaded(const std::string& name, const std::string& path, const std::string& original);

    std::vector<TEntryRef> FEntries;
    Rtl::TOwned<TTestManager> FTestManager;
    bool FUsePackages = true;
    bool FUnloadOnShutdown = true;
};

} // namespace BaseRuntime
