#pragma once
// The controller: the one object through which every package reaches the framework (Nelko() creates it, as
// linking BaseRuntime installs its class). It runs the start-up sequence that the boot strap starts (error
// handler, configuration service, variables, services registered and loaded, splash screen, Initializing ->
// Starting -> Running) and the shut-down sequence (services unloaded in reverse order, the error handler last).
// A shut-down request from any thread is posted to the controller's message target and handled by the main loop;
// the program's end (Terminate) requests it, and the program's exit shuts down whatever is still running.
//
// Also here: the "$(" name ")" variable table and the splash screens the controller shows while services load.

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Packages.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace BaseRuntime {

class TErrorHandler;
class TServiceManager;

// The message number of the shut-down request.
inline constexpr std::uint32_t WM_NELKO_SHUTDOWN = 0x6400;

// ---- The state-change article: author "NelkoController", article "ART_CTRL_STATECHANGE", type 0.

struct IControllerStateChangeArticle : IPubArticle {
    TN_INTERFACE(IControllerStateChangeArticle, "{5E9A7C20-1B36-4D84-A0F5-8C2D6E4B1A01}");
    virtual TControllerState GetNewState() = 0;
    virtual TControllerState GetOldState() = 0;
};

class TControllerStateChangeArticle : public TPubArticle, public IControllerStateChangeArticle {
    TN_CLASS(TControllerStateChangeArticle, TPubArticle, IControllerStateChangeArticle)
    TN_FORWARD_IINTERFACE(TPubArticle)
public:
    TControllerStateChangeArticle() = default;
    TControllerStateChangeArticle(const std::string& author, const std::string& articleName, TControllerState oldState,
                                  TControllerState newState)
        : TPubArticle(author, articleName, 0), FOldState(oldState), FNewState(newState) {}

    void ChangeArticleType(std::uint32_t articleType) override { TPubArticle::ChangeArticleType(articleType); }
    std::string GetAuthor() override { return TPubArticle::GetAuthor(); }
    std::string GetName() override { return TPubArticle::GetName(); }
    std::uint32_t GetArticleType() override { return TPubArticle::GetArticleType(); }
    TControllerState GetNewState() override { return FNewState; }
    TControllerState GetOldState() override { return FOldState; }

private:
    TControllerState FOldState = ctrlsStopped;
    TControllerState FNewState = ctrlsStopped;
};

// ---- Variables

class TEnvVariables : public Rtl::TInterfacedObject, public IEnvVariables {
    TN_CLASS(TEnvVariables, Rtl::TInterfacedObject, IEnvVariables)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TEnvVariables() = default;

    // Each "$(" opens a reference that the next ")" closes; the reference becomes the variable's value (nothing
    // for an unknown name). A "$(" without its ")" drops the rest of the text. Values are not expanded again.
    std::string Expand(const std::string& text) override;
    std::string GetName(int index) override;
    std::string GetValue(const std::string& name) override;
    std::string GetValueByIndex(int index) override;
    void SetValue(const std::string& name, const std::string& value) override;

    int Count() const { return static_cast<int>(FVars.size()); }

private:
    int IndexOf(const std::string& name) const;
    std::vector<std::pair<std::string, std::string>> FVars;
};

// ---- Splash screens

// Shows nothing itself: Show calls OnStartSplashScreen with the controller when assigned.
class TNelkoSplashScreen : public Rtl::TInterfacedObject, public INelkoSplashScreen {
    TN_CLASS(TNelkoSplashScreen, Rtl::TInterfacedObject, INelkoSplashScreen)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TNelkoSplashScreen() = default;
    void BeforeDestruction() override;

    void Close() override {}
    void Show() override;

    TNelkoNotifyEvent OnStartSplashScreen;
};

// Loads the splash package named by the value "SplashScreen" of the configuration folder "Startup" (or takes
// the program's own module without packages) and calls its exports "StartSplashScreen" (with the controller)
// and "StopSplashScreen".
class TPackageSplashScreen : public TNelkoSplashScreen {
    TN_CLASS(TPackageSplashScreen, TNelkoSplashScreen)
public:
    explicit TPackageSplashScreen(bool usePackages = true) : FUsePackages(usePackages) {}

    void Close() override;
    void Show() override;

    Rtl::HMODULE Module() const { return FModule; }
    bool UsePackages() const { return FUsePackages; }

private:
    Rtl::HMODULE FModule = nullptr;
    bool FUsePackages;
};

// The exports of a splash package.
using TStartSplashScreenProc = void (*)(INelko* controller);
using TStopSplashScreenProc = void (*)();

// ---- The controller

class TNelkoController : public TNelkoIntfRoot, public INelko {
    TN_CLASS(TNelkoController, TNelkoIntfRoot, INelko)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    TNelkoController();
    ~TNelkoController() override;

    TNelkoNotifyEvent GetBeforeLoadServices() override { return FBeforeLoadServices; }
    Rtl::TObject* GetComServer() override { return FComServer; }
    Rtl::Intf<INelkoConfiguration> GetConfiguration() override;
    Rtl::Intf<IContentProvider> GetContentProvider() override;
    TControllerState GetState() override { return FState; }
    Rtl::Intf<IDatabaseManager> GetDatabaseManager() override;
    Rtl::Intf<IEnvVariables> GetEnvVariables() override;
    Rtl::Intf<IErrorHandler> GetErrorHandler() override;
    std::uintptr_t GetHandle() override;
    std::string GetName() override { return "Nelko"; }
    TControllerStateChangeEvent GetOnStateChange() override { return FOnStateChange; }
    Rtl::Intf<IPublisher> GetPublisher() override;
    Rtl::Intf<IPublisher1> GetPublisher1() override;
    Rtl::Intf<IQAAS> GetQAAS() override;
    Rtl::Intf<INelkoEventLog> GetEventLog() override;
    Rtl::Intf<IServiceManager> GetServiceManager() override;
    bool GetUnloadOnShutdown() override { return FUnloadOnShutdown; }
    bool GetUseConfigurationFile() override { return FUseConfigurationFile; }
    std::string GetUsername() override { return FUsername; }
    void RequestShutdown() override;
    void ReleaseConfiguration() override;
    void SetBeforeLoadServices(TNelkoNotifyEvent value) override { FBeforeLoadServices = value; }
    void SetComServer(Rtl::TObject* value) override { FComServer = value; }
    void SetOnStateChange(TControllerStateChangeEvent value) override { FOnStateChange = value; }
    void SetUnloadOnShutdown(bool value) override;
    void SetUseConfigurationFile(bool value) override { FUseConfigurationFile = value; }
    void SetUsername(const std::string& value) override { FUsername = value; }
    void Shutdown() override;
    void Startup(const std::string& configFileName, const std::string& configPackage, bool usePackages,
                 INelkoSplashScreen* splashScreen, const std::string& testConfigName,
                 Rtl::TObject* comServer) override;

    bool GetUsePackages() const { return FUsePackages; }
    // Refused with a warning while the controller is not stopped, unless the value stays the same.
    void SetUsePackages(bool value);
    // Changes the state: publishes "ART_CTRL_STATECHANGE" (once a publisher exists), calls the state-change
    // event and writes "Nelko: State = <state>" to the debug output.
    void SetState(TControllerState value);
    TErrorHandler* ErrorHandlerObject() const { return FErrorHandlerObject; }

private:
    struct TWindow;
    void Configure(const std::string& configFileName, const std::string& configPackage,
                   const std::string& testConfigName);
    void WindowMessage(std::uint32_t msg);
    bool TerminateProc();
    void ExitProc();

    TControllerState FState = ctrlsStopped;
    TWindow* FWindow;
    Rtl::Intf<IEnvVariables> FEnvVariables;
    Rtl::Intf<INelkoConfiguration> FConfiguration;
    Rtl::Intf<IServiceManager> FServiceManager;
    TServiceManager* FServiceManagerObject = nullptr;
    Rtl::Intf<IErrorHandler> FErrorHandler;
    TErrorHandler* FErrorHandlerObject = nullptr;
    bool FUsePackages = false;
    bool FUseConfigurationFile = true;
    bool FUnloadOnShutdown = true;
    Rtl::TObject* FComServer = nullptr;
    std::string FUsername;
    TControllerStateChangeEvent FOnStateChange;
    TNelkoNotifyEvent FBeforeLoadServices;
    Rtl::Intf<IPublisher> FPublisher;
    Rtl::Intf<IPublisher1> FPublisher1;
    Rtl::Intf<IQAAS> FQAAS;
    Rtl::Intf<INelkoEventLog> FEventLog;
    int FTerminateProcId = 0;
    int FExitProcId = 0;
};

// The program's path with its extension replaced by ".sxc": the configuration file a launcher uses by default.
std::string DefaultConfigFileName();

} // namespace BaseRuntime
