/*
 * Takes the framework up and down around one state field, FState, and hands out its services in
 * between. Startup has Configure create the error handler and service manager and fill the
 * variable table, then shows the splash screen and loads the services. The window message, the
 * exit procedure and the destructor lead to Shutdown, which returns at once unless a run state or
 * a pending shut-down holds. The getters look services up through the service manager and keep
 * some of them while running; Shutdown drops those before it unloads the services. The variable
 * table expands the configuration file, event log and splash package names.
 */
#include "foundation/framework/controller/uController.h"

#include "foundation/base/objects/QblExceptions.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/contracts/intDataManager.h"
#include "foundation/framework/errors/impErrorHandler.h"
#include "foundation/framework/logs/intNelkoLogService.h"
#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/intPublisher.h"
#include "foundation/framework/services/uServiceMgr.h"
#include "foundation/framework/system/intContentProvider.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MessageTarget.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/TypInfo.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>

namespace BaseRuntime {

using namespace Rtl;

namespace {

// Linking the framework package is enough for Nelko() to work: the controller's class is installed when the
// library loads.
struct TInstallController {
    TInstallController() { NelkoClass = &TNelkoController::StaticClass(); }
    ~TInstallController() {
        // Compared first, so that a class which another module installed later stays in place.
        if (NelkoClass == &TNelkoController::StaticClass()) NelkoClass = nullptr;
    }
} installController;

Rtl::TClassRegistrar regController(TNelkoController::StaticClass());

std::string ProgramFile() { return GetModuleFileName(MainInstance()); }

// False for an empty name, a failed stat and a directory; a symbolic link counts as what it points
// to.
bool FileExists(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The interface of the first loaded service that supports it, none without one.
template <class I>
Intf<I> ServiceOf(IServiceManager* manager) {
    // There is no manager before Configure and after Shutdown, and the getters may be called then.
    if (!manager) return {};
    return Supports<I>(manager->GetService(I::IID));
}

} // namespace

// For example "/opt/app/prog" gives "/opt/app/prog.sxc", and "/opt/app/prog.bin" gives the same.
std::string DefaultConfigFileName() {
    return std::filesystem::path(ProgramFile()).replace_extension(".sxc").string();
}

// ---- TEnvVariables

int TEnvVariables::IndexOf(const std::string& name) const {
    // SameText ignores case, so "Nelko" and "NELKO" are one variable.
    for (std::size_t i = 0; i < FVars.size(); ++i)
        if (SameText(FVars[i].first, name)) return static_cast<int>(i);
    return -1;
}

namespace {
// A name may be written plain or as "$(" name ")".
std::string PlainName(const std::string& name) {
    // "$(Nelko)" has 8 characters, so 8 - 3 = 5 of them are taken from index 2: "Nelko". A bare
    // "$(" has no room for a name and gives an empty one.
    if (name.size() >= 2 && name.compare(0, 2, "$(") == 0) return name.size() >= 3 ? name.substr(2, name.size() - 3) : std::string();
    return name;
}
} // namespace

std::string TEnvVariables::Expand(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // With "$(Nelko)/x" the reference opens at 0 and closes at 7; the 5 characters from index
        // 2 are looked up, and copying goes on at 8 with "/x".
        if (text.compare(i, 2, "$(") == 0) {
            std::size_t close = text.find(')', i + 2);
            if (close == std::string::npos) break; // an open reference drops the rest
            out += GetValue(text.substr(i + 2, close - i - 2));
            i = close + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string TEnvVariables::GetName(int index) {
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= Count()) throw Rtl::EStringListError(Rtl::Format(Messages::ListIndexError, index));
    return FVars[static_cast<std::size_t>(index)].first;
}

// Since SetValue stores no empty value, an empty result means that the variable is not set.
std::string TEnvVariables::GetValue(const std::string& name) {
    int i = IndexOf(PlainName(name));
    return i < 0 ? std::string() : FVars[static_cast<std::size_t>(i)].second;
}

std::string TEnvVariables::GetValueByIndex(int index) {
    if (index < 0 || index >= Count()) throw Rtl::EStringListError(Rtl::Format(Messages::ListIndexError, index));
    return FVars[static_cast<std::size_t>(index)].second;
}

// An empty value removes the variable and moves the later ones down by one index, so indexes must
// not be kept across calls. A known name keeps its place and its first spelling; a new one goes to
// the end.
void TEnvVariables::SetValue(const std::string& name, const std::string& value) {
    const std::string plain = PlainName(name);
    int i = IndexOf(plain);
    if (value.empty()) {
        if (i >= 0) FVars.erase(FVars.begin() + i);
        return;
    }
    if (i >= 0)
        FVars[static_cast<std::size_t>(i)].second = value;
    else
        FVars.emplace_back(plain, value);
}

// ---- Splash screens

void TNelkoSplashScreen::BeforeDestruction() {
    // Called here and not in a destructor, because the object still has its full type and the
    // virtual call reaches a derived Close.
    Close();
    TInterfacedObject::BeforeDestruction();
}

void TNelkoSplashScreen::Show() {
    if (OnStartSplashScreen) OnStartSplashScreen(Nelko().get());
}

void TPackageSplashScreen::Show() {
    // Whatever leaves FModule null below (no configuration, no name, no file, a failed load) ends
    // in the inherited Show, which calls the event.
    FModule = nullptr;
    Intf<INelko> controller = Nelko();
    if (Intf<INelkoConfiguration> configuration = controller->GetConfiguration()) {
        if (FUsePackages) {
            try {
                Intf<IVodConfigFolder> startup = configuration->GetFolder("Startup", false);
                std::string name = startup ? startup->GetValueByName("SplashScreen") : std::string();
                if (!name.empty()) {
                    // The name is expanded before the search, so it may begin with a reference
                    // such as "$(Nelko)".
                    if (Intf<IEnvVariables> variables = controller->GetEnvVariables()) name = variables->Expand(name);
                    std::string file = FindPackageFile(PackageFileName(name));
                    if (!file.empty()) FModule = LoadPackage(file);
                }
            } catch (...) {
                // A splash package that cannot be loaded is no splash package.
                FModule = nullptr;
            }
        } else {
            // Without packages the exports are looked up in the program itself.
            FModule = MainInstance();
        }
    }
    if (!FModule) {
        TNelkoSplashScreen::Show();
        return;
    }
    // A module without this export shows nothing but stays in FModule, so Close still calls its
    // "StopSplashScreen".
    if (auto start = reinterpret_cast<TStartSplashScreenProc>(dlsym(FModule, "StartSplashScreen")))
        start(controller.get());
}

// FModule is emptied before the package is called, so a second or nested Close returns at once.
// The stop procedure runs before the unload because its code lives in the module; the program's
// own module is not unloaded.
void TPackageSplashScreen::Close() {
    if (!FModule) return;
    Rtl::HMODULE module = std::exchange(FModule, nullptr);
    if (auto stop = reinterpret_cast<TStopSplashScreenProc>(dlsym(module, "StopSplashScreen"))) stop();
    if (FUsePackages) UnloadPackage(module);
}

// ---- TNelkoController

struct TNelkoController::TWindow : Core::TMessageTarget {
    // The owner is held by reference; its destructor deletes this window, so the window does not
    // outlive it.
    explicit TWindow(TNelkoController& owner) : Owner(owner) {}
    void HandleMessage(const Core::TMessage& message) override { Owner.WindowMessage(message.Msg); }
    TNelkoController& Owner;
};

// "Nelko" is set to the program folder here so that a configuration file name can already use it.
// Both hooks capture this object, so their ids are kept for the destructor.
TNelkoController::TNelkoController() : FWindow(new TWindow(*this)) {
    FEnvVariables = Intf<IEnvVariables>(static_cast<IEnvVariables*>(New<TEnvVariables>()));
    FEnvVariables->SetValue("Nelko", ProgramFolder());
    FTerminateProcId = Application()->AddTerminateProc([this] { return TerminateProc(); });
    FExitProcId = AddExitProc([this] { ExitProc(); });
}

TNelkoController::~TNelkoController() {
    Core::OutputDebugString("TNelkoController: Destroy");
    // The hooks go first, as they would call into a destroyed controller. FWindow is cleared after
    // its deletion, so GetHandle gives 0 while Shutdown runs below.
    Application()->RemoveTerminateProc(FTerminateProcId);
    RemoveExitProc(FExitProcId);
    delete FWindow;
    FWindow = nullptr;
    if (csRunStates.Contains(FState)) {
        try {
            Shutdown();
        } catch (...) {
            // Nobody is left to tell.
        }
    }
    FPublisher = nullptr;
    FPublisher1 = nullptr;
    FQAAS = nullptr;
    FEventLog = nullptr;
    FEnvVariables = nullptr;
    FConfiguration = nullptr;
}

// Only asks for the shut-down: the services are unloaded when the posted message is handled, not
// inside the terminate call.
bool TNelkoController::TerminateProc() {
    Core::OutputDebugString("CallTerminateProcs: NelkoTerminateProc");
    RequestShutdown();
    return true;
}

void TNelkoController::ExitProc() {
    Core::OutputDebugString("Call ExitProcs: NelkoExitProc");
    // The pending state counts too: the main loop may have ended before it took the posted
    // request.
    if (csRunStates.Contains(FState) || FState == ctrlsShutdownPending) {
        try {
            Shutdown();
        } catch (...) {
            // The program ends whatever happened.
        }
    }
}

void TNelkoController::WindowMessage(std::uint32_t msg) {
    if (msg != WM_NELKO_SHUTDOWN) return;
    Core::OutputDebugString("TNelkoController: WM_NELKO_SHUTDOWN");
    try {
        // Shutdown may have been called directly since the request was posted; its state test then
        // makes this call do nothing.
        Shutdown();
    } catch (...) {
        // Shut-down reports its own failures; a request has no one to answer to.
    }
}

std::uintptr_t TNelkoController::GetHandle() { return FWindow ? FWindow->Handle() : 0; }

Intf<INelkoConfiguration> TNelkoController::GetConfiguration() { return FConfiguration; }

// Shutdown leaves FConfiguration in place, so this lets go of it without destroying the
// controller.
void TNelkoController::ReleaseConfiguration() { FConfiguration = nullptr; }

Intf<IContentProvider> TNelkoController::GetContentProvider() { return ServiceOf<IContentProvider>(FServiceManager.get()); }

Intf<IDatabaseManager> TNelkoController::GetDatabaseManager() { return ServiceOf<IDatabaseManager>(FServiceManager.get()); }

Intf<IEnvVariables> TNelkoController::GetEnvVariables() { return FEnvVariables; }

Intf<IErrorHandler> TNelkoController::GetErrorHandler() { return FErrorHandler; }

Intf<IServiceManager> TNelkoController::GetServiceManager() { return FServiceManager; }

// The publisher is kept only when it is found in one of csRunStates; in other states the lookup is
// repeated on the next call. This way a lookup outside those states leaves no reference behind
// that would hold the service.
Intf<IPublisher> TNelkoController::GetPublisher() {
    if (FPublisher) return FPublisher;
    Intf<IPublisher> found = ServiceOf<IPublisher>(FServiceManager.get());
    if (found && csRunStates.Contains(FState)) FPublisher = found;
    return found;
}

Intf<IPublisher1> TNelkoController::GetPublisher1() {
    if (FPublisher1) return FPublisher1;
    Intf<IPublisher1> found = ServiceOf<IPublisher1>(FServiceManager.get());
    if (found && csRunStates.Contains(FState)) FPublisher1 = found;
    return found;
}

Intf<IQAAS> TNelkoController::GetQAAS() {
    if (FQAAS) return FQAAS;
    Intf<IQAAS> found = ServiceOf<IQAAS>(FServiceManager.get());
    if (found && csRunStates.Contains(FState)) FQAAS = found;
    return found;
}

// Gives nothing without a log service. A log that already exists under the name is taken as it is;
// the file name and options below are set only on a log created here.
Intf<INelkoEventLog> TNelkoController::GetEventLog() {
    if (FEventLog) return FEventLog;
    Intf<ILogService> logService = ServiceOf<ILogService>(FServiceManager.get());
    if (!logService) return {};
    Intf<INelkoEventLog> log;
    if (Intf<INelkoLog> existing = logService->GetLogByName(ApplicationEventLogName)) {
        log = Supports<INelkoEventLog>(existing);
        if (!log)
            throw EInternalError(Rtl::Format("The %s log did not implement the INelkoEventLog interface!",
                                             std::string(ApplicationEventLogName)));
    } else {
        Intf<INelkoLog> created = logService->CreateLog(ApplicationEventLogName, NelkoEventLogClassname);
        log = Supports<INelkoEventLog>(created);
        if (!log)
            throw EInternalError(Rtl::Format("The %s log did not implement the INelkoEventLog interface!",
                                             std::string(ApplicationEventLogName)));
        // For the program "/opt/app/prog" the default is "/opt/app/prog_Eventlog.xml".
        std::filesystem::path program(ProgramFile());
        std::string fileName = (program.parent_path() / (program.stem().string() + "_Eventlog.xml")).string();
        if (FConfiguration) {
            if (Intf<IVodConfigFolder> startup = FConfiguration->GetFolder("Startup", false)) {
                fileName = startup->DefaultValueByName("EventLogFile", fileName);
                // A configured name may use the variables, as the package paths do.
                fileName = FEnvVariables->Expand(fileName);
            }
        }
        log->SetFilename(fileName);
        log->SetAutoSave(true);
        log->SetUseXMLWhenSaving(true);
        log->SetXMLRootElementName("ApplicationEventLog");
        log->SetMaxFileSize(1048576);
        log->SetPublishLogItems(true);
        log->SetUseInMemoryList(true);
    }
    if (csRunStates.Contains(FState)) FEventLog = log;
    return log;
}

// Remembered for the manager that the next Configure creates, and passed on at once to one that
// exists.
void TNelkoController::SetUnloadOnShutdown(bool value) {
    FUnloadOnShutdown = value;
    if (FServiceManager) FServiceManager->SetUnloadOnShutdown(value);
}

void TNelkoController::SetUsePackages(bool value) {
    if (value == FUsePackages) return;
    if (FState != ctrlsStopped)
        throw ENelkoException(
            "Can only change the UsePackages property while controller is in the \"ctrlsStopped\" state!",
            NelkoES_Warning);
    FUsePackages = value;
}

// FState changes before anyone is told, so a subscriber or event that asks GetState sees the new
// state, and GetPublisher decides by the new state whether to keep what it finds.
void TNelkoController::SetState(TControllerState value) {
    if (value == FState) return;
    const TControllerState old = FState;
    FState = value;
    if (Intf<IPublisher> publisher = GetPublisher()) {
        auto* a = New<TControllerStateChangeArticle>("NelkoController", "ART_CTRL_STATECHANGE", old, value);
        // The article inherits IPubArticle along two paths, through TPubArticle and through its
        // own interface, so a direct cast would be ambiguous.
        Intf<IPubArticle> article(static_cast<IPubArticle*>(static_cast<TPubArticle*>(a)));
        publisher->Publish(article.get());
    }
    if (FOnStateChange) FOnStateChange(old, value);
    Core::OutputDebugString("Nelko: State = " + GetEnumName(TypeInfo<TControllerState>(), value));
}

void TNelkoController::Configure(const std::string& configFileName, const std::string& configPackage,
                                 const std::string& testConfigName) {
    // Created before anything that can fail, because its constructor hooks the application's
    // exception event. The raw pointer is valid only as long as FErrorHandler holds the object.
    TErrorHandler* handler = New<TErrorHandler>();
    FErrorHandlerObject = handler;
    FErrorHandler = Intf<IErrorHandler>(static_cast<IErrorHandler*>(handler));

    std::string fileName = configFileName;
    if (FUseConfigurationFile) {
        // The "EnvVars" folder is not read yet, so only variables set earlier can be used here. A
        // name that expands to nothing falls back to the default file.
        fileName = FEnvVariables->Expand(fileName);
        if (fileName.empty()) fileName = DefaultConfigFileName();
        if (!FileExists(fileName))
            throw EConfigFileNotFound(NelkoFmt, "The application is unable to open its configuration file (%s). ",
                                      {fileName}, NelkoES_Error);
    }
    std::string package = configPackage;
    if (package.empty()) package = ProgramFolder() + "/ServiceConfig10D5.bpl";

    TServiceManager* manager = New<TServiceManager>();
    FServiceManagerObject = manager;
    FServiceManager = Intf<IServiceManager>(static_cast<IServiceManager*>(manager));
    manager->SetUsePackages(FUsePackages);
    manager->SetUnloadOnShutdown(FUnloadOnShutdown);

    // Loaded alone and first, as the steps below read the file, the test configuration and the
    // variables through it.
    manager->RegisterAndLoadService("Configuration", package);
    FConfiguration = ServiceOf<INelkoConfiguration>(manager);
    if (!FConfiguration) throw ENelkoException("Unable to locate required configuration service!", NelkoES_Error);
    if (FUseConfigurationFile) {
        FConfiguration->SetFilename(fileName);
        FConfiguration->Open();
    }
    if (!testConfigName.empty()) {
        if (Intf<IVodConfiguration> test = FConfiguration->GetUnitTestConfig()) test->LoadFromFile(testConfigName);
    }
    // Done before the other services are registered, so that their settings can use the variables.
    // An entry "Nelko" replaces the program folder, and an entry with an empty value removes its
    // variable.
    if (Intf<IVodConfigFolder> startup = FConfiguration->GetFolder("Startup", false)) {
        if (Intf<IVodConfigFolder> vars = startup->GetFolderByName("EnvVars"))
            for (int i = 0; i < vars->GetValueCount(); ++i)
                FEnvVariables->SetValue(vars->GetValueNames(i), vars->GetValues(i));
    }
    // The manager does not own the error handler, so its life cycle is driven by hand here and
    // again in Shutdown.
    Intf<IService> handlerService = Supports<IService>(FErrorHandler);
    handlerService->StartUp();
    handlerService->Loaded();
    manager->RegisterServices();
    if (!FUseConfigurationFile && !FUsePackages) {
        try {
            manager->RegisterService("Publisher", "");
        } catch (...) {
            // Without a publisher the framework still runs.
        }
    }
    // Comes after registration, when a publisher can exist, and before LoadServices, so that the
    // handler hears the log service being announced.
    handler->ServicesAreRegistered();
}

void TNelkoController::Startup(const std::string& configFileName, const std::string& configPackage,
                               bool usePackages, INelkoSplashScreen* splashScreen, const std::string& testConfigName,
                               TObject* comServer) {
    SetUsePackages(usePackages);
    SetState(ctrlsInitializing);
    Configure(configFileName, configPackage, testConfigName);
    FComServer = comServer;
    Intf<INelkoSplashScreen> splash(splashScreen);
    // Shown only after Configure, because a package splash screen reads its package name from the
    // configuration.
    if (splash) splash->Show();
    try {
        SetState(ctrlsStarting);
        FServiceManager->LoadServices();
        SetState(ctrlsRunning);
        // Written once the state is ctrlsRunning, when the log service has been loaded.
        if (Intf<INelkoEventLog> log = GetEventLog()) log->Add(atLog, "NelkoController", "Running", "", 0);
        FServiceManagerObject->AfterLoad();
    } catch (...) {
        // Closed before the error goes on to the caller, or the splash screen would stay up over
        // the failure.
        if (splash) splash->Close();
        throw;
    }
    if (splash) splash->Close();
}

// A second request finds the pending state and posts nothing. The state is set before the message
// is posted; in the other order the main loop could finish Shutdown first and the pending state
// would then overwrite ctrlsStopped.
void TNelkoController::RequestShutdown() {
    if (!csRunStates.Contains(FState)) return;
    SetState(ctrlsShutdownPending);
    if (FWindow) Core::PostMessage(FWindow->Handle(), WM_NELKO_SHUTDOWN, 0, 0);
}

void TNelkoController::Shutdown() {
    if (!csRunStates.Contains(FState) && FState != ctrlsShutdownPending) return;
    // The log entry and the state change come before the references are dropped, while log and
    // publisher can still take them.
    if (Intf<INelkoEventLog> log = GetEventLog()) log->Add(atLog, "NelkoController", "Stopping", "", 0);
    SetState(ctrlsStopping);
    FQAAS = nullptr;
    FPublisher = nullptr;
    FPublisher1 = nullptr;
    if (FServiceManager) {
        try {
            FServiceManager->UnloadServices();
        } catch (...) {
            // A failed unload is reported and the sequence goes on; the error handler is still
            // alive to receive the report.
            Application()->HandleException(this, std::current_exception());
        }
        FServiceManager = nullptr;
        FServiceManagerObject = nullptr;
    }
    if (FErrorHandler) {
        Intf<IService> handlerService = Supports<IService>(FErrorHandler);
        try {
            handlerService->Unloading();
            handlerService->Shutdown();
        } catch (...) {
            Application()->HandleException(this, std::current_exception());
        }
        // The local reference goes first, so that clearing FErrorHandler gives up the controller's
        // last hold on the handler.
        handlerService = nullptr;
        FErrorHandler = nullptr;
        FErrorHandlerObject = nullptr;
    }
    // The log went with its service; a later start-up makes it anew.
    FEventLog = nullptr;
    // The service manager is gone by now, so no publisher can be looked up for this change; the
    // state-change event and the debug output still get it.
    SetState(ctrlsStopped);
}

} // namespace BaseRuntime
