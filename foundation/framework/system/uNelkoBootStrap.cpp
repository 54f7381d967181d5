#include "foundation/framework/system/uNelkoBootStrap.h"

#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/controller/uController.h"
#include "platform/rtl/CmdLine.h"
#include "platform/rtl/Forms.h"

#include <algorithm>
#include <mutex>

namespace BaseRuntime {

using namespace Rtl;

namespace {

Rtl::TClassRegistrar regBootStrap(TNelkoBootStrap::StaticClass());
Rtl::TClassRegistrar regBootStrapClient(TNelkoBootStrapClient::StaticClass());

constexpr const char* CRLF = "\r\n";
constexpr const char* dq = "\"";

std::mutex& HandlerLock() {
    static std::mutex m;
    return m;
}
TNelkoBootStrap::TFatalStartupHandler& FatalHandler() {
    static TNelkoBootStrap::TFatalStartupHandler handler;
    return handler;
}

// Shows the message as the application shows exceptions (or, while it terminates, in a window that closes
// itself) and ends the program.
void DefaultFatalStartup(const std::string& message, bool terminating) {
    TApplication* app = Application();
    if (terminating) {
        QblForms::ExitMessage(app->Title, message, 10000, true);
        return;
    }
    app->ShowException(std::make_exception_ptr(Exception(message)));
    Halt(1);
}

bool IsDelimiter(char c) { return c == '/' || c == '\\'; }

} // namespace

// ---- TNelkoBootStrap

TNelkoBootStrap::TNelkoBootStrap(TComponent* owner) : TComponent(owner) {
    if (!owner) return;
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (auto* client = dynamic_cast<TNelkoBootStrapClient*>(owner->Components(i)))
            if (!client->FBootStrap) client->SetNelkoBootStrap(this);
}

TNelkoBootStrap::~TNelkoBootStrap() {
    // Its destruction does not shut the framework down; the clients forget it.
    for (TNelkoBootStrapClient* client : FClients) client->FBootStrap = nullptr;
    FClients.clear();
}

TNelkoBootStrap::TFatalStartupHandler TNelkoBootStrap::SetFatalStartupHandler(TFatalStartupHandler handler) {
    std::lock_guard<std::mutex> g(HandlerLock());
    std::swap(FatalHandler(), handler);
    return handler;
}

void TNelkoBootStrap::CheckInactive() const {
    if (FActive) throw ENelkoBootStrap("NelkoBootStrap must be inactive for this operation", 1225, NelkoES_Info);
}

std::string TNelkoBootStrap::ConfigFullName() const {
    return FConfigFolder.empty() ? FConfigFileName : FConfigFolder + FConfigFileName;
}

void TNelkoBootStrap::SetConfigFullName(const std::string& value) {
    if (value == ConfigFullName()) return;
    CheckInactive();
    std::size_t cut = value.size();
    while (cut > 0 && !IsDelimiter(value[cut - 1])) --cut;
    // A name without a folder keeps an empty folder, so it stays relative to the current folder.
    FConfigFolder = value.substr(0, cut);
    FConfigFileName = value.substr(cut);
}

void TNelkoBootStrap::SetConfigPackage(const std::string& value) {
    if (value == FConfigPackage) return;
    CheckInactive();
    FConfigPackage = value;
}

void TNelkoBootStrap::SetTestConfigName(const std::string& value) {
    if (value == FTestConfigName) return;
    CheckInactive();
    FTestConfigName = value;
}

void TNelkoBootStrap::SetActive(bool value) {
    if (value == FActive) return;
    if (value)
        Startup();
    else
        ShutDown();
}

TControllerStateChangeEvent TNelkoBootStrap::OnStateChange() const { return Nelko()->GetOnStateChange(); }

void TNelkoBootStrap::SetOnStateChange(TControllerStateChangeEvent value) { Nelko()->SetOnStateChange(value); }

void TNelkoBootStrap::SetBeforeLoadServices(TNelkoNotifyEvent value) { Nelko()->SetBeforeLoadServices(value); }

void TNelkoBootStrap::NelkoBootStrap() { NelkoBootStrap(CommandLineArguments()); }

void TNelkoBootStrap::NelkoBootStrap(const std::vector<std::string>& arguments) {
    if (FBooted) return;
    FBooted = true;
    SetConfigPackage(FindParameterString(arguments, "configpackage", FConfigPackage));
    FDefaultConfigName = ConfigFullName();
    std::string conf = FindParameterString(arguments, "conf", "");
    if (!conf.empty()) SetConfigFullName(conf);
    SetTestConfigName(FindParameterString(arguments, "test", ""));
    if (FAutoStartup) StartupGuarded();
}

void TNelkoBootStrap::StartupGuarded() {
    try {
        Startup();
    } catch (...) {
        if (!FHaltOnError) throw;
        const std::string message = FailureMessage(std::current_exception());
        TApplication* app = Application();
        const bool terminating = app->Terminated() || app->QuitPending();
        TFatalStartupHandler handler;
        {
            std::lock_guard<std::mutex> g(HandlerLock());
            handler = FatalHandler();
        }
        if (handler)
            handler(message, terminating);
        else
            DefaultFatalStartup(message, terminating);
    }
}

std::string TNelkoBootStrap::FailureMessage(const std::exception_ptr& e) const {
    std::string message = TApplication::ExceptionMessage(e);
    bool configMissing = false;
    try {
        std::rethrow_exception(e);
    } catch (const EConfigFileNotFound&) {
        configMissing = true;
    } catch (...) {
    }
    if (configMissing) {
        const std::string name = ConfigFullName();
        std::string explanation;
        if (name.empty())
            explanation = std::string("No configuration file was specified on the command line.  ") +
                          "This is usually done with the " + dq + "conf" + dq + " command line parameter in a shortcut.";
        else if (name == FDefaultConfigName)
            explanation = "The default configuration file (" + name + ") does not exist.  " +
                          "Please either create a valid default configiguration file or " +
                          "provide a valid configuration file on the command line with the " + dq + "conf" + dq +
                          " command line parameter.";
        else
            explanation = "The configuration file specified on the command line (" + name + ") with the " + dq +
                          "conf" + dq + " command line parameter does not exist. " +
                          "Please provide a valid configuration file command line parameter.";
        message += std::string(CRLF) + CRLF + explanation;
    }
    return message + CRLF + CRLF + "The application is terminating.";
}

void TNelkoBootStrap::Startup() {
    CheckInactive();
    try {
        if (BeforeStartup) BeforeStartup(this);
        Intf<INelkoSplashScreen> splash;
        if (FShowSplashScreen)
            splash = Intf<INelkoSplashScreen>(static_cast<INelkoSplashScreen*>(New<TPackageSplashScreen>(FUsePackages)));
        Intf<INelko> controller = Nelko();
        controller->SetUseConfigurationFile(!ConfigFullName().empty());
        controller->Startup(ConfigFullName(), FConfigPackage, FUsePackages, splash.get(), FTestConfigName, FComServer);
        std::vector<TNelkoBootStrapClient*> clients = FClients;
        for (TNelkoBootStrapClient* client : clients) client->NSCNotification(zvStartup);
    } catch (ENelkoException& e) {
        if (!FHaltOnError && e.Severity() == NelkoES_Error) e.SetSeverity(NelkoES_Warning);
        throw;
    }
    FActive = true;
}

void TNelkoBootStrap::ShutDown() {
    if (!FActive) return;
    std::vector<TNelkoBootStrapClient*> clients = FClients;
    for (TNelkoBootStrapClient* client : clients) client->NSCNotification(zvShutdown);
    Nelko()->Shutdown();
    FActive = false;
}

// ---- TNelkoBootStrapClient

TNelkoBootStrapClient::TNelkoBootStrapClient(TComponent* owner) : TComponent(owner) {
    if (!owner) return;
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (auto* boot = dynamic_cast<TNelkoBootStrap*>(owner->Components(i))) {
            SetNelkoBootStrap(boot);
            break;
        }
}

TNelkoBootStrapClient::~TNelkoBootStrapClient() { SetNelkoBootStrap(nullptr); }

void TNelkoBootStrapClient::SetNelkoBootStrap(TNelkoBootStrap* value) {
    if (value == FBootStrap) return;
    if (FBootStrap) {
        auto& list = FBootStrap->FClients;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FBootStrap = value;
    if (value) value->FClients.push_back(this);
}

// ---- The routine

TNelkoBootStrap* NelkoBootStrap(bool showSplashScreen, bool usePackages, const std::string& configFileName,
                                TObject* comServer, const std::string& configPackage) {
    auto* boot = New<TNelkoBootStrap>(Application());
    boot->SetShowSplashScreen(showSplashScreen);
    boot->SetUsePackages(usePackages);
    boot->SetConfigFullName(configFileName);
    boot->SetComServer(comServer);
    boot->SetConfigPackage(configPackage);
    boot->NelkoBootStrap();
    return boot;
}

} // namespace BaseRuntime
