/*
 * Ties the framework's shared managers together for one application: a controller collects their
 * instances, and its destructor releases them while it owns them. StartUp comes first and points
 * the two tracers at their configured files. InitializeUserInterface then replaces the controller,
 * loads buttons and frames into the main form and binds the event handlers. From then on, button
 * events are passed to the application's callbacks, while frame changes feed the back navigation.
 * The service class works beside this, fetching the shared instance for each call instead of going
 * through the controller.
 */
#include "service/framework/base/ApplicationFramework.h"

#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "service/framework/base/AlarmMgrInterface.h"
#include "service/framework/base/AlarmMgrUIIF.h"
#include "service/framework/base/BaseTracer.h"
#include "service/framework/base/ConnectionMgrIF.h"
#include "service/framework/base/GlobalButtonMgrInterface.h"

namespace AppFrameBase {

using namespace ServiceDefinitions;

namespace {
const Rtl::TClassRegistrar FrameworkClass(TApplicationFramework::StaticClass());
const Rtl::TClassRegistrar FrameworkServiceClass(TApplicationFrameworkService::StaticClass());

// The settings of a section, or an empty list without a settings manager.
std::unique_ptr<Rtl::TStringList> SectionSettings(TSettingsManagerIF* manager, const std::string& section) {
    // Takes ownership of the list GetConnection returns, so it is deleted when the caller's
    // pointer goes. A null result from an existing manager also becomes an empty list, so callers
    // can read values without a null check.
    std::unique_ptr<Rtl::TStringList> settings(manager ? manager->GetConnection(section) : nullptr);
    return settings ? std::move(settings) : std::make_unique<Rtl::TStringList>();
}
} // namespace

// ---- TApplicationFrameworkController

TApplicationFrameworkController::TApplicationFrameworkController() {
    // Any of these may be null. The constructor does not check them; Initialize and
    // InitializeUserInterface each test the ones they depend on.
    AlarmMgr = TAlarmMgr::GetInstance();
    AlarmMgrUI = TAlarmMgrUIIF::GetInstance();
    FrameManager = TFrameManagerInterface::GetInstance();
    FormMgr = TFormMgrInterface::GetInstance();
    NavigationMgr = TNavigationMgrInterface::GetInstance();
    GlobalButtonMgr = TGlobalButtonMgrInterface::GetInstance();
    SettingsManager = TSettingsManagerIF::GetInstance();
    LocalizationService = TLocalizationServiceIF::GetInstance();
    InstrumentTracer = TTracer::GetInstrumentInstance();
    ApplicationTracer = TTracer::GetApplicationInstance();
}

TApplicationFrameworkController::~TApplicationFrameworkController() {
    // The instances are shared, so a controller that no longer owns them must leave them alone;
    // its successor still holds the same pointers.
    if (!FOwnsManagers) return;
    TAlarmMgr::FreeInstance();
    TAlarmMgrUIIF::FreeInstance();
    TFrameManagerInterface::FreeInstance();
    TFormMgrInterface::FreeInstance();
    TNavigationMgrInterface::FreeInstance();
    TGlobalButtonMgrInterface::FreeInstance();
    TSettingsManagerIF::FreeInstance();
    // Only the pointer is dropped here; the localization service is not freed with the others.
    LocalizationService = nullptr;
    TTracer::FreeInstrumentInstance();
    TTracer::FreeApplicationInstance();
}

// ---- TApplicationFramework

TApplicationFramework::TApplicationFramework() = default;
// Destroying FController here releases managers it still owns, even if ShutDown was not called.
TApplicationFramework::~TApplicationFramework() = default;

void TApplicationFramework::StartUp() {
    try {
        FController = std::make_unique<TApplicationFrameworkController>();
        // If this throws, FController stays set, so ShutDown can still release the managers.
        Initialize();
    } catch (const std::exception& e) {
        throw EApplicationFrameworkStartupFailed("Error in ApplicationFraemworkService Startup Method:\n\r" +
                                                 Rtl::ExceptionMessage(e));
    }
}

// Takes the same path as the overload without arguments: trace locations come from the settings
// manager, not from this list.
void TApplicationFramework::StartUp(Rtl::TStrings*) { StartUp(); }

void TApplicationFramework::Initialize() {
    // Both tracers are dereferenced below, so they are required; the settings manager may be
    // missing.
    if (!FController || !FController->ApplicationTracer || !FController->InstrumentTracer)
        throw EApplicationFrameworkStartupFailed("Error Could not Create UI + Tracer not assigned");
    try {
        const auto setFile = [&](const char* section, const char* path, const char* name, TTracer* tracer) {
            const auto settings = SectionSettings(FController->SettingsManager, section);
            // Path and name are joined without a separator, so the path must end with one: "Logs\"
            // and "app.log" give "Logs\app.log", but "Logs" gives "Logsapp.log". If the result is
            // blank, the tracer keeps its current location.
            const std::string file = settings->Values(path) + settings->Values(name);
            if (!Rtl::Trim(file).empty()) tracer->SetTraceFileLocation(file);
        };
        setFile("ApplicationTracer", "ApplicationTraceFilePath", "ApplicationTraceFileName", FController->ApplicationTracer);
        setFile("InstrumentTracer", "InstrumentTraceFilePath", "InstrumentTraceFileName", FController->InstrumentTracer);
    } catch (const std::exception& e) {
        throw EApplicationFrameworkStartupFailed("Error could not Create User Interface:\n\r" + Rtl::ExceptionMessage(e));
    }
}

void TApplicationFramework::ShutDown() {
    try {
        // Runs the controller's destructor; with no controller this does nothing, so a repeated
        // call is harmless.
        FController.reset();
    } catch (const std::exception& e) {
        throw Rtl::Exception("Could not Shutdown Application Framework: " + Rtl::ExceptionMessage(e));
    }
}

void TApplicationFramework::InitializeUserInterface() {
    auto controller = std::make_unique<TApplicationFrameworkController>();
    // Must precede the assignment below, which destroys the old controller. If that one still
    // owned the managers, its destructor would free the instances the new controller has just
    // fetched.
    if (FController) FController->HandOver();
    FController = std::move(controller);
    TApplicationFrameworkController& c = *FController;
    // Settings manager, localization service and tracers are not required here; the code below
    // copes without the first two.
    if (!c.FormMgr || !c.FrameManager || !c.GlobalButtonMgr || !c.AlarmMgrUI || !c.AlarmMgr || !c.NavigationMgr)
        throw EApplicationFrameworkStartupFailed("Error Could not create User Interface [InitializeUserInterface]");
    Rtl::TComponent* mainPanel = MainForm ? MainForm->FindComponent("pnlMain") : nullptr;
    // Without a main form or its "pnlMain" component the method returns normally, with the new
    // controller in place but nothing loaded or bound.
    if (!mainPanel) return;
    try {
        c.AlarmMgr->OnShowAlarmDialog = OnShowAlarmDialog;
        c.FormMgr->MainPanel = mainPanel;
        c.AlarmMgrUI->SetParent(MainForm);
        c.AlarmMgrUI->SetAlarmMgr(c.AlarmMgr);
        const auto application = SectionSettings(c.SettingsManager, "Application");
        // The same value is passed to both the button manager and the frame manager; it is empty
        // when there are no settings.
        const std::string userInterfaceXml = application->Values("ConfigurationDatasUI");
        c.GlobalButtonMgr->LoadFile(userInterfaceXml);
        c.GlobalButtonMgr->SetParent(MainForm);
        c.FrameManager->SetParentCtrl(MainForm);
        c.FrameManager->SetParent(mainPanel);
        c.FrameManager->LoadFile(userInterfaceXml);
        c.GlobalButtonMgr->SetOnGlobalEvent(TGlobalEvent::Bind<&TApplicationFramework::DispatchGlobalEvent>(this));
        c.GlobalButtonMgr->QueryGLobalButton(c.FrameManager->ActiveFrame, true);
        c.AlarmMgrUI->SetFrameManager(c.FrameManager);
        // ActiveFrame is copied by hand because the activation handler that normally maintains it
        // is bound only on the next line. The frame manager must have loaded its file before this.
        c.FormMgr->ActiveFrame = c.FrameManager->ActiveFrame;
        c.FrameManager->OnActivatedFrameAfter = TOnNavEvent::Bind<&TApplicationFramework::OnActivatedFrameHandlerAfter>(this);
        c.FrameManager->OnDeActivatedFrame = TOnNavEvent::Bind<&TApplicationFramework::OnDeActivatedFrameHandler>(this);
        if (c.LocalizationService) c.LocalizationService->TranslateApplication(Rtl::Application());
        // Hands over the "OnBack" button, so the buttons must already be loaded; later calls from
        // DispatchGlobalEvent pass the framework itself.
        c.NavigationMgr->Update(c.GlobalButtonMgr->GetGlobalButton("OnBack"));
    } catch (const EApplicationFrameworkStartupFailed& e) {
        throw EApplicationFrameworkStartupFailed("Error Could not create User Interface: " + e.Message());
    } catch (const ESettingsNotFound& e) {
        // Caught separately so that callers can still tell missing settings from other failures;
        // the general handler below would turn it into a plain Rtl::Exception.
        throw ESettingsNotFound(e.Message());
    } catch (const std::exception& e) {
        throw Rtl::Exception(Rtl::ExceptionMessage(e));
    }
}

// Names are compared exactly, including case. Unknown names and events without an assigned
// callback are ignored.
void TApplicationFramework::DispatchGlobalEvent(const std::string& eventName, Rtl::TObject*) {
    if (eventName == "OnExitQS") {
        if (OnExitQS) OnExitQS(this);
    } else if (eventName == "OnStart") {
        if (OnStart) OnStart(this);
    } else if (eventName == "OnLogon") {
        if (OnLogon) OnLogon(this);
    } else if (eventName == "OnBack") {
        if (FController && FController->NavigationMgr) FController->NavigationMgr->Update(this);
    }
}

void TApplicationFramework::OnDeActivatedFrameHandler(Rtl::TComponent*, TFramePageControl* pageControl, bool& findTab) {
    // Remembers the page being left, for OnActivatedFrameHandlerAfter to compare. When findTab is
    // set, the earlier FLastTab is kept.
    if (!findTab && pageControl) FLastTab = pageControl->ActivePage();
}

void TApplicationFramework::OnActivatedFrameHandlerAfter(Rtl::TComponent* sender, TFramePageControl* pageControl,
                                                         bool&) {
    if (!FController || !FController->FormMgr || !FController->GlobalButtonMgr || !FController->NavigationMgr) return;
    FController->FormMgr->ActiveFrame = sender;
    FPushed = false;
    Rtl::TComponent* active = pageControl ? pageControl->ActivePage() : nullptr;
    // Leaving tab A for a frame showing tab B pushes A and sets FPushed. If the active page is
    // still A, nothing is pushed and FPushed stays false. With no active page, A is pushed as
    // well.
    if (FLastTab && FLastTab != active) {
        FController->NavigationMgr->PushTab(FLastTab);
        FController->GlobalButtonMgr->SetInterfacedObject(sender);
        FPushed = true;
    }
}

// ---- TApplicationFrameworkService

void TApplicationFrameworkService::AddApplicationTraceEntry(Rtl::TDateTime timeStamp, const std::string& text,
                                                            const std::string& source, int level) {
    // A missing tracer raises an exception here, whereas the alarm methods below silently do
    // nothing without their manager.
    TTracer* tracer = TTracer::GetApplicationInstance();
    if (!tracer) throw EApplicationFrameworkStartupFailed("No Application Tracer available");
    tracer->AddTraceEntry(timeStamp, text, source, level);
}

void TApplicationFrameworkService::AddInstrumentTraceEntry(Rtl::TDateTime timeStamp, const std::string& text,
                                                           const std::string& source, int level) {
    TTracer* tracer = TTracer::GetInstrumentInstance();
    if (!tracer) throw EApplicationFrameworkStartupFailed("No Instrument Tracer available");
    tracer->AddTraceEntry(timeStamp, text, source, level);
}

void TApplicationFrameworkService::RaiseAlarm(int alarmNo, TAlarmAction actions, const std::string& source,
                                              const std::vector<std::string>& params, const std::string& additionalText) {
    // Sent with severity Warning; RaiseError differs only in passing Error.
    if (TAlarmMgr* alarms = TAlarmMgr::GetInstance())
        alarms->RaiseAlarm(alarmNo, TSeverity::Warning, actions, source, params, additionalText);
}

void TApplicationFrameworkService::RaiseError(int alarmNo, TAlarmAction actions, const std::string& source,
                                              const std::vector<std::string>& params, const std::string& additionalText) {
    if (TAlarmMgr* alarms = TAlarmMgr::GetInstance())
        alarms->RaiseAlarm(alarmNo, TSeverity::Error, actions, source, params, additionalText);
}

void TApplicationFrameworkService::SetConfigurationSettings(const std::string& section, Rtl::TStrings* settings) {
    if (TSettingsManagerIF* manager = TSettingsManagerIF::GetInstance()) manager->SetSettings(section, settings);
}

Rtl::TStringList* TApplicationFrameworkService::GetConfigurationSettings(const std::string& section) {
    TSettingsManagerIF* manager = TSettingsManagerIF::GetInstance();
    // The caller receives the manager's list directly and must delete it, as SectionSettings does
    // through its unique_ptr. The result can be null.
    return manager ? manager->GetConnection(section) : nullptr;
}

std::string TApplicationFrameworkService::TranslateString(const std::string& text) {
    TLocalizationServiceIF* service = TLocalizationServiceIF::GetInstance();
    // Without a service the result is an empty string, not the untranslated text.
    return service ? service->TranslateString(text) : std::string();
}

void TApplicationFrameworkService::FindTab(const std::string& path, Rtl::TObject* sender) {
    if (TFrameManagerInterface* frames = TFrameManagerInterface::GetInstance()) frames->FindTabs(path, sender);
}

} // namespace AppFrameBase
