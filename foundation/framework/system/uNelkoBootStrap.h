#pragma once
// The boot strap that turns a program into a framework application: it reads the command-line parameters that
// choose the configuration file ("conf"), the configuration package ("configpackage") and a test configuration
// ("test"), starts the controller and, when that fails, tells the user why and ends the program. Client
// components hear of start-up and shut-down. Its error class is part of the framework's exception family.

#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "foundation/framework/system/uNelkoTypes.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"

#include <string>
#include <vector>

namespace BaseRuntime {

TN_DECLARE_EXCEPTION(ENelkoBootStrap, ENelkoException);

class TNelkoBootStrapClient;

enum TNSCNotification { zvStartup, zvShutdown };

using TBootStrapNotifyEvent = Rtl::TMethod<void(Rtl::TObject* sender)>;

class TNelkoBootStrap : public Rtl::TComponent {
    TN_CLASS(TNelkoBootStrap, Rtl::TComponent)
public:
    // Clients already owned by the same owner that have no boot strap attach themselves.
    explicit TNelkoBootStrap(Rtl::TComponent* owner = nullptr);
    ~TNelkoBootStrap() override;

    // Reads the parameters and, with AutoStartup, starts the framework; runs once per component. The arguments
    // are the program's command line without the program path (the process's own when not given).
    void NelkoBootStrap();
    void NelkoBootStrap(const std::vector<std::string>& arguments);

    // Refused (1225) while active. Calls BeforeStartup, hands a splash screen to the controller when asked to
    // and starts it; then tells the clients.
    void Startup();
    // When active: tells the clients, then shuts the controller down.
    void ShutDown();

    bool Active() const { return FActive; }
    void SetActive(bool value);
    bool AutoStartup() const { return FAutoStartup; }
    void SetAutoStartup(bool value) { FAutoStartup = value; }
    // The folder (with its trailing delimiter) followed by the file name, or the file name alone.
    std::string ConfigFullName() const;
    void SetConfigFullName(const std::string& value);
    const std::string& ConfigFolder() const { return FConfigFolder; }
    const std::string& ConfigFileName() const { return FConfigFileName; }
    const std::string& ConfigPackage() const { return FConfigPackage; }
    void SetConfigPackage(const std::string& value);
    bool HaltOnError() const { return FHaltOnError; }
    void SetHaltOnError(bool value) { FHaltOnError = value; }
    bool ShowSplashScreen() const { return FShowSplashScreen; }
    void SetShowSplashScreen(bool value) { FShowSplashScreen = value; }
    const std::string& TestConfigName() const { return FTestConfigName; }
    void SetTestConfigName(const std::string& value);
    bool UsePackages() const { return FUsePackages; }
    void SetUsePackages(bool value) { FUsePackages = value; }
    Rtl::TObject* ComServer() const { return FComServer; }
    void SetComServer(Rtl::TObject* value) { FComServer = value; }
    // The controller's state-change event, read and written through.
    TControllerStateChangeEvent OnStateChange() const;
    void SetOnStateChange(TControllerStateChangeEvent value);
    // Written through to the controller; reading gives the component's own value, which is never written.
    TNelkoNotifyEvent BeforeLoadServices() const { return FBeforeLoadServices; }
    void SetBeforeLoadServices(TNelkoNotifyEvent value);

    TNelkoNotifyEvent OnStartSplashScreen; // stored only
    TBootStrapNotifyEvent BeforeStartup;

    int ClientCount() const { return static_cast<int>(FClients.size()); }
    TNelkoBootStrapClient* Clients(int index) const { return FClients.at(static_cast<std::size_t>(index)); }

    // How a failed automatic start-up ends the program: the exception's message is shown and the program halts.
    // Programs and tests may replace it (the default shows the message through the application object, or, when
    // the application is already terminating, in a message window that closes itself, and halts with code 1).
    using TFatalStartupHandler = std::function<void(const std::string& message, bool terminating)>;
    static TFatalStartupHandler SetFatalStartupHandler(TFatalStartupHandler handler);

    // The text of a failed start-up as it is shown (explanations and the closing sentence added).
    std::string FailureMessage(const std::exception_ptr& e) const;

private:
    friend class TNelkoBootStrapClient;
    void CheckInactive() const;
    void StartupGuarded();

    bool FActive = false;
    bool FAutoStartup = true;
    bool FHaltOnError = true;
    bool FShowSplashScreen = true;
    bool FUsePackages = true;
    bool FBooted = false;
    std::string FConfigFolder;
    std::string FConfigFileName;
    std::string FDefaultConfigName; // the name before the conf parameter
    std::string FConfigPackage;
    std::string FTestConfigName;
    Rtl::TObject* FComServer = nullptr;
    TNelkoNotifyEvent FBeforeLoadServices;
    std::vector<TNelkoBootStrapClient*> FClients;
};

// Hears of the start-up and shut-down of the boot strap it is attached to.
class TNelkoBootStrapClient : public Rtl::TComponent {
    TN_CLASS(TNelkoBootStrapClient, Rtl::TComponent)
public:
    // Attaches itself to a boot strap of the same owner when there is one.
    explicit TNelkoBootStrapClient(Rtl::TComponent* owner = nullptr);
    ~TNelkoBootStrapClient() override;

    TNelkoBootStrap* BootStrap() const { return FBootStrap; }
    // Leaves the previous boot strap's list and joins the new one's.
    void SetNelkoBootStrap(TNelkoBootStrap* value);

    virtual void NSCNotification(TNSCNotification notification) {}

private:
    friend class TNelkoBootStrap;
    TNelkoBootStrap* FBootStrap = nullptr;
};

// Creates a boot strap owned by the application object, sets it up and runs its NelkoBootStrap. The component
// lives as long as the application object; it does not shut the framework down.
TNelkoBootStrap* NelkoBootStrap(bool showSplashScreen, bool usePackages, const std::string& configFileName,
                                Rtl::TObject* comServer, const std::string& configPackage);

} // namespace BaseRuntime
