#pragma once
// The contracts every package of the operation software sees: the controller (INelko) reached through the
// accessor Nelko(), the service and the service manager, the variable table, the splash screen, the service
// life-cycle state, the article that announces services coming and going, and the service manager's errors.

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "foundation/framework/system/uNelkoTypes.h"
#include "platform/rtl/Packages.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

struct IQblInterfaceList;   // the list of interfaces of the base library
struct IVodConfigFolder;    // a folder of the configuration
struct INelkoConfiguration; // the configuration service
struct IErrorHandler;       // the error handler
struct IPublisher1;         // the older publisher
struct INelkoEventLog;      // the application event log
struct IQAAS;               // the authentication and authorization service
struct IContentProvider;    // content providers (none in this system)
struct IDatabaseManager;    // data managers (none in this system)

// ---- Services

enum TNeServiceState { zvStopped, zvStarted, zvLoaded };
TN_ENUM_TYPEINFO(TNeServiceState, "TNeServiceState", {"zvStopped", "zvStarted", "zvLoaded"});

// One sub-version of a service.
struct TSubVersionInfo {
    double VersionDate = 0;
    std::string VersionDescription;
    std::string VersionNumber;
};

struct IService : Rtl::IInterface {
    TN_INTERFACE(IService, "{9B3E5A40-6C27-4F18-8D4A-1E7F2B0C9D01}");
    // The service's configuration folder, created when missing.
    virtual Rtl::Intf<IVodConfigFolder> GetConfiguration() = 0;
    virtual Rtl::HMODULE GetHandle() = 0;
    virtual std::int32_t GetRefCount() = 0;
    virtual std::string GetServiceName() = 0;
    virtual TNeServiceState GetState() = 0;
    virtual int GetSubVersionCount() = 0;
    virtual TSubVersionInfo GetSubVersions(int index) = 0;
    virtual double GetVersionDate() = 0;
    virtual std::string GetVersionDescription() = 0;
    virtual std::string GetVersionNumber() = 0;
    virtual std::string GetVersionClassName() = 0;
    virtual std::string GetVersionPackageName() = 0;
    virtual void SetHandle(Rtl::HMODULE value) = 0;
    virtual void SetServiceName(const std::string& value) = 0;
    virtual void AllServicesLoaded() = 0;
    virtual void Initialize() = 0;
    virtual void Loaded() = 0;
    virtual void Shutdown() = 0;
    virtual void StartUp() = 0;
    virtual void Unloading() = 0;
};

struct IServiceManager : Rtl::IInterface {
    TN_INTERFACE(IServiceManager, "{9B3E5A41-6C27-4F18-8D4A-1E7F2B0C9D01}");
    virtual int GetLoadedCount() = 0;
    virtual int GetRegisteredCount() = 0;
    // The service of the entry at the index (registration order); none when it is not loaded.
    virtual Rtl::Intf<IService> GetServices(int index) = 0;
    virtual Rtl::Intf<IService> FindService(const Rtl::TGUID& iid) = 0;
    virtual Rtl::Intf<IService> FindServiceByName(const std::string& name) = 0;
    virtual Rtl::Intf<IQblInterfaceList> FindServicesList(const Rtl::TGUID& iid) = 0;
    // The first loaded service, in list order, that supports the interface; none when there is none. The
    // result is the service's IService, not the interface asked for.
    virtual Rtl::Intf<IService> GetService(const Rtl::TGUID& iid) = 0;
    virtual Rtl::Intf<IService> GetServiceByName(const std::string& name) = 0;
    // A new list of that interface of every loaded service that supports it, in list order; none when none does.
    virtual Rtl::Intf<IQblInterfaceList> GetServicesList(const Rtl::TGUID& iid) = 0;
    virtual bool GetUnloadOnShutdown() = 0;
    virtual Rtl::Intf<IService> LoadService(const std::string& name) = 0;
    virtual void LoadServices() = 0;
    virtual Rtl::Intf<IVodConfigFolder> LookupServiceConfiguration(const std::string& name) = 0;
    virtual Rtl::Intf<IService> RegisterAndLoadService(const std::string& name, const std::string& packagePath) = 0;
    virtual int RegisterService(const std::string& name, const std::string& packagePath) = 0;
    virtual void SetUnloadOnShutdown(bool value) = 0;
    virtual void UnloadServices() = 0;
    virtual bool UnloadService(const std::string& name) = 0;
};

// ---- The controller's companions

// The "$(" name ")" variables of the program; names without regard to case.
struct IEnvVariables : Rtl::IInterface {
    TN_INTERFACE(IEnvVariables, "{9B3E5A42-6C27-4F18-8D4A-1E7F2B0C9D01}");
    // The text with every variable reference replaced by its value.
    virtual std::string Expand(const std::string& text) = 0;
    virtual std::string GetName(int index) = 0;
    // Empty when not defined; the name may be written plain or as "$(" name ")".
    virtual std::string GetValue(const std::string& name) = 0;
    virtual std::string GetValueByIndex(int index) = 0;
    // An empty value removes the variable.
    virtual void SetValue(const std::string& name, const std::string& value) = 0;
};

struct INelkoSplashScreen : Rtl::IInterface {
    TN_INTERFACE(INelkoSplashScreen, "{9B3E5A43-6C27-4F18-8D4A-1E7F2B0C9D01}");
    virtual void Close() = 0;
    virtual void Show() = 0;
};

// The controller: the one object through which every package reaches the framework.
struct INelko : Rtl::IInterface {
    TN_INTERFACE(INelko, "{9B3E5A44-6C27-4F18-8D4A-1E7F2B0C9D01}");
    virtual TNelkoNotifyEvent GetBeforeLoadServices() = 0;
    virtual Rtl::TObject* GetComServer() = 0;
    virtual Rtl::Intf<INelkoConfiguration> GetConfiguration() = 0;
    virtual Rtl::Intf<IContentProvider> GetContentProvider() = 0;
    virtual TControllerState GetState() = 0;
    virtual Rtl::Intf<IDatabaseManager> GetDatabaseManager() = 0;
    virtual Rtl::Intf<IEnvVariables> GetEnvVariables() = 0;
    virtual Rtl::Intf<IErrorHandler> GetErrorHandler() = 0;
    // The message target that receives the shut-down request.
    virtual std::uintptr_t GetHandle() = 0;
    virtual std::string GetName() = 0;
    virtual TControllerStateChangeEvent GetOnStateChange() = 0;
    virtual Rtl::Intf<IPublisher> GetPublisher() = 0;
    virtual Rtl::Intf<IPublisher1> GetPublisher1() = 0;
    virtual Rtl::Intf<IQAAS> GetQAAS() = 0;
    virtual Rtl::Intf<INelkoEventLog> GetEventLog() = 0;
    virtual Rtl::Intf<IServiceManager> GetServiceManager() = 0;
    virtual bool GetUnloadOnShutdown() = 0;
    virtual bool GetUseConfigurationFile() = 0;
    virtual std::string GetUsername() = 0;
    virtual void RequestShutdown() = 0;
    virtual void ReleaseConfiguration() = 0;
    virtual void SetBeforeLoadServices(TNelkoNotifyEvent value) = 0;
    virtual void SetComServer(Rtl::TObject* value) = 0;
    virtual void SetOnStateChange(TControllerStateChangeEvent value) = 0;
    virtual void SetUnloadOnShutdown(bool value) = 0;
    virtual void SetUseConfigurationFile(bool value) = 0;
    virtual void SetUsername(const std::string& value) = 0;
    virtual void Shutdown() = 0;
    virtual void Startup(const std::string& configFileName, const std::string& configPackage, bool usePackages,
                         INelkoSplashScreen* splashScreen, const std::string& testConfigName,
                         Rtl::TObject* comServer) = 0;
};

// ---- The accessor

// The class of the controller that Nelko() creates; the controller's unit sets it when it loads.
extern Rtl::TClass NelkoClass;
// The process-wide controller, created from NelkoClass on the first call and kept until the library unloads.
// Raises Rtl::Exception "The NelkoClass variable was unassigned when attempting to instantiate Nelko!" when no
// class is set.
Rtl::Intf<INelko> Nelko();
bool NelkoInstalled();

// ---- The announcement of a service coming or going

struct IServiceLoadedArticle : IPubArticle {
    TN_INTERFACE(IServiceLoadedArticle, "{9B3E5A45-6C27-4F18-8D4A-1E7F2B0C9D01}");
    virtual bool GetLoaded() = 0;
    virtual std::string GetPackage() = 0;
    virtual Rtl::Intf<IService> GetService() = 0;
    virtual void SetLoaded(bool value) = 0;
    virtual void SetPackage(const std::string& value) = 0;
    virtual void SetService(IService* value) = 0;
};

class TServiceLoadedArticle : public TPubArticle, public IServiceLoadedArticle {
    TN_CLASS(TServiceLoadedArticle, TPubArticle, IServiceLoadedArticle)
    TN_FORWARD_IINTERFACE(TPubArticle)
public:
    TServiceLoadedArticle() = default;
    TServiceLoadedArticle(const std::string& author, const std::string& articleName, std::uint32_t articleType)
        : TPubArticle(author, articleName, articleType) {}

    void ChangeArticleType(std::uint32_t articleType) override { TPubArticle::ChangeArticleType(articleType); }
    std::string GetAuthor() override { return TPubArticle::GetAuthor(); }
    std::string GetName() override { return TPubArticle::GetName(); }
    std::uint32_t GetArticleType() override { return TPubArticle::GetArticleType(); }

    bool GetLoaded() override { return FLoaded; }
    std::string GetPackage() override { return FPackage; }
    Rtl::Intf<IService> GetService() override { return FService; }
    void SetLoaded(bool value) override { FLoaded = value; }
    void SetPackage(const std::string& value) override { FPackage = value; }
    void SetService(IService* value) override { FService = value; }

private:
    Rtl::Intf<IService> FService;
    bool FLoaded = false;
    std::string FPackage;
};

// ---- Errors

TN_DECLARE_EXCEPTION(EServiceMgrError, ENelkoException);
TN_DECLARE_EXCEPTION(EServiceMgrNotFound, EServiceMgrError);
TN_DECLARE_EXCEPTION(EServiceMgrNotLoaded, EServiceMgrError);
TN_DECLARE_EXCEPTION(EServiceMgrNotRegistered, EServiceMgrError);
TN_DECLARE_EXCEPTION(EServiceMgrPackageNotFound, EServiceMgrError);
TN_DECLARE_EXCEPTION(EServiceNotImplemented, EServiceMgrError);
TN_DECLARE_EXCEPTION(EConfigFileNotFound, ENelkoException);

} // namespace BaseRuntime
