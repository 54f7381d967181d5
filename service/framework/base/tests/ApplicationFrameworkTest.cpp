#include "service/framework/base/AlarmMgrInterface.h"
#include "service/framework/base/AlarmMgrUIIF.h"
#include "service/framework/base/ApplicationFramework.h"
#include "service/framework/base/BaseTracer.h"
#include "service/framework/base/ConnectionMgrIF.h"
#include "service/framework/base/GlobalButtonMgrInterface.h"

#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace AppFrameBase;
using namespace ServiceDefinitions;

namespace {

std::vector<std::string>& UiLog() {
    static std::vector<std::string> log;
    return log;
}
void Log(const std::string& line) { UiLog().push_back(line); }
std::string NameOf(Rtl::TObject* o) {
    auto* c = dynamic_cast<Rtl::TComponent*>(o);
    return !o ? "nil" : c && !c->Name().empty() ? c->Name() : std::string(o->ClassName());
}

// Managers of the tests' own, registered under the concrete names while a test wants them.
class TFrameManagerProbe : public TFrameManagerInterface {
    TN_CLASS(TFrameManagerProbe, TFrameManagerInterface)
public:
    TFrameManagerProbe() { Log("new FrameManager"); }
    ~TFrameManagerProbe() override { Log("free FrameManager"); }
    void SetParent(Rtl::TComponent* p) override { Log("Frames.SetParent " + NameOf(p)); }
    void SetParentCtrl(Rtl::TComponent* p) override { Log("Frames.SetParentCtrl " + NameOf(p)); }
    void FindTabs(const std::string& path) override { Log("Frames.FindTabs " + path); }
    void FindTabs(const std::string& path, Rtl::TObject*) override { Log("Frames.FindTabs " + path); }
    void Deactivate() override {}
    void LoadFile(const std::string& file) override {
        Log("Frames.LoadFile " + file);
        if (file == "fail.xml") throw Rtl::EConvertError("no frames");
        ActiveFrame = &Frame;
    }
    Rtl::TComponent Frame;
};

class TFormMgrProbe : public TFormMgrInterface {
    TN_CLASS(TFormMgrProbe, TFormMgrInterface)
public:
    TFormMgrProbe() { Log("new FormMgr"); }
    ~TFormMgrProbe() override { Log("free FormMgr"); }
    void ShowForm(Rtl::TComponent*) override {}
    void HideForm(Rtl::TComponent*) override {}
};

class TGlobalButtonMgrProbe : public TGlobalButtonMgrInterface {
    TN_CLASS(TGlobalButtonMgrProbe, TGlobalButtonMgrInterface)
public:
    TGlobalButtonMgrProbe() {
        Log("new GlobalButtonMgr");
        Back.SetName("btnBack");
    }
    ~TGlobalButtonMgrProbe() override { Log("free GlobalButtonMgr"); }
    void SetOnGlobalEvent(TGlobalEvent handler) override {
        Handler = handler;
        Log("Buttons.SetOnGlobalEvent");
    }
    void SetParent(Rtl::TComponent* p) override { Log("Buttons.SetParent " + NameOf(p)); }
    void SetInterfacedObject(Rtl::TComponent* f) override { Log("Buttons.SetInterfacedObject " + NameOf(f)); }
    void InitGLobalButtons(Rtl::TStrings*) override {}
    void QueryGLobalButton(Rtl::TComponent* f, bool disableBack) override {
        Log("Buttons.QueryGLobalButton " + NameOf(f) + (disableBack ? " true" : " false"));
    }
    void LoadFile(const std::string& file) override { Log("Buttons.LoadFile " + file); }
    Rtl::TComponent* GetGlobalButton(const std::string& name) override { return name == "OnBack" ? &Back : nullptr; }
    TGlobalEvent Handler;
    Rtl::TComponent Back;
};

class TNavigationMgrProbe : public TNavigationMgrInterface {
    TN_CLASS(TNavigationMgrProbe, TNavigationMgrInterface)
public:
    TNavigationMgrProbe() { Log("new NavigationMgr"); }
    ~TNavigationMgrProbe() override { Log("free NavigationMgr"); }
    void PushTab(Rtl::TComponent* tab) override { Log("Navigation.PushTab " + NameOf(tab)); }
    void NavBack() override {}
    void Update(Rtl::TObject* sender) override { Log("Navigation.Update " + NameOf(sender)); }
};

class TAlarmMgrUIProbe : public TAlarmMgrUIIF {
    TN_CLASS(TAlarmMgrUIProbe, TAlarmMgrUIIF)
public:
    TAlarmMgrUIProbe() { Log("new AlarmMgrUI"); }
    ~TAlarmMgrUIProbe() override { Log("free AlarmMgrUI"); }
    void SetAlarmMgr(TAlarmMgr* m) override { Log("AlarmUI.SetAlarmMgr " + NameOf(m)); }
    void SetParent(Rtl::TComponent* p) override { Log("AlarmUI.SetParent " + NameOf(p)); }
    void SetFrameManager(TFrameManagerInterface* f) override { Log("AlarmUI.SetFrameManager " + NameOf(f)); }
};

class TAlarmMgrProbe : public TAlarmMgr {
    TN_CLASS(TAlarmMgrProbe, TAlarmMgr)
public:
    TAlarmMgrProbe() { Log("new AlarmMgr"); }
    ~TAlarmMgrProbe() override { Log("free AlarmMgr"); }
    void RaiseAlarm(int no, TSeverity severity, TAlarmAction actions, const std::string& source,
                    const std::vector<std::string>&, const std::string& additional) override {
        Log("Alarm " + std::to_string(no) + " " + std::to_string(static_cast<int>(severity)) + " " +
            std::to_string(actions.Bits()) + " " + source + " " + additional);
    }
    void RaiseAlarm(Rtl::TObject*, std::uint32_t, const std::vector<std::string>&, const std::string&) override {}
    void RaiseAlarm(const std::string&, std::uint32_t, const std::vector<std::string>&, const std::string&) override {}
    void ConfirmAlarm(TAlarm*) override {}
    void GetNewAlarmList(Rtl::TList*) override {}
    void GetConfirmedAlarmList(Rtl::TList*) override {}
};

class TTracerProbe : public TTracer {
    TN_CLASS(TTracerProbe, TTracer)
public:
    explicit TTracerProbe(std::string kind = "ApplicationTracer") : FKind(std::move(kind)) { Log("new " + FKind); }
    ~TTracerProbe() override { Log("free " + FKind); }
    void SetTraceFileLocation(const std::string& file) override { Log(FKind + ".SetTraceFileLocation " + file); }
    void AddTraceEntry(Rtl::TDateTime, const std::string& text, const std::string& source, int level) override {
        Log(FKind + ".Trace " + text + " " + source + " " + std::to_string(level));
    }

private:
    std::string FKind;
};
class TInstrumentTracerProbe : public TTracerProbe {
    TN_CLASS(TInstrumentTracerProbe, TTracerProbe)
public:
    TInstrumentTracerProbe() : TTracerProbe("InstrumentTracer") {}
};

// A class registered under another name while it lives; a class that held the name steps aside meanwhile.
struct TAliasRegistration {
    TAliasRegistration(const Rtl::TClassInfo& cls, const char* name) : Cls(cls), Name(name) {
        Previous = Rtl::GetClass(name);
        if (Previous) Rtl::UnRegisterClass(*Previous);
        Rtl::RegisterClassAlias(cls, name);
    }
    ~TAliasRegistration() {
        Rtl::UnRegisterClassAlias(Cls, Name);
        if (Previous) Rtl::RegisterClass(*Previous);
    }
    const Rtl::TClassInfo& Cls;
    const char* Name;
    Rtl::TClass Previous = nullptr;
};

// A registered class out of the registry while it lives (a manager made absent).
struct TStepAside {
    explicit TStepAside(const char* name) : Previous(Rtl::GetClass(name)) {
        if (Previous) Rtl::UnRegisterClass(*Previous);
    }
    ~TStepAside() {
        if (Previous) Rtl::RegisterClass(*Previous);
    }
    Rtl::TClass Previous;
};

class TPageControlProbe : public TFramePageControl {
    TN_CLASS(TPageControlProbe, TFramePageControl)
public:
    TPageControlProbe() = default;
    Rtl::TComponent* ActivePage() const override { return Active; }
    Rtl::TComponent* Active = nullptr;
};

struct TEventProbe {
    void ExitQS(Rtl::TObject*) { Log("OnExitQS"); }
    void Start(Rtl::TObject*) { Log("OnStart"); }
    void Logon(Rtl::TObject*) { Log("OnLogon"); }
};

class ApplicationFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        UiLog().clear();
        TAlarmMgr::FreeInstance();
    }
    void TearDown() override {
        TAlarmMgr::FreeInstance();
        Registrations.clear();
        TSettingsManagerIF::FreeInstance();
        for (auto root : {Settings::TRootKey::CurrentUser, Settings::TRootKey::LocalMachine}) Settings::SetFolder(root, "");
    }
    void RegisterAll(bool withTracers = true) {
        Register(TFrameManagerProbe::StaticClass(), "TFrameManager");
        Register(TFormMgrProbe::StaticClass(), "TFormMgr");
        Register(TGlobalButtonMgrProbe::StaticClass(), "TGlobalButtonMgrUI");
        Register(TNavigationMgrProbe::StaticClass(), "TNavigationMgr");
        Register(TAlarmMgrUIProbe::StaticClass(), "TAlarmMgrUI");
        Register(TAlarmMgrProbe::StaticClass(), "TAlarmMgrBO");
        if (withTracers) {
            Register(TTracerProbe::StaticClass(), "TApplicationTracer");
            Register(TInstrumentTracerProbe::StaticClass(), "TInstrumentTracer");
        }
    }
    void Register(const Rtl::TClassInfo& cls, const char* name) {
        Registrations.push_back(std::make_unique<TAliasRegistration>(cls, name));
    }
    static void Store(const std::string& key, const std::string& name, const std::string& value) {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        store.OpenKey("\\Software\\Veltra Diagnostics\\QTR\\" + key, true);
        store.WriteString(name, value);
    }
    std::vector<std::string> LogWithout(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const auto& l : UiLog())
            if (l.rfind(prefix, 0) != 0) lines.push_back(l);
        return lines;
    }
    TnTest::TempFolder Temp;
    std::vector<std::unique_ptr<TAliasRegistration>> Registrations;
};

} // namespace

TEST_F(ApplicationFrameworkTest, ManagersAreCreatedOnceAndFreedOnceInTheControllersOrder) {
    RegisterAll();
    {
        TApplicationFrameworkController controller;
        EXPECT_EQ(UiLog(), (std::vector<std::string>{"new AlarmMgr", "new AlarmMgrUI", "new FrameManager", "new FormMgr",
                                                     "new NavigationMgr", "new GlobalButtonMgr", "new InstrumentTracer",
                                                     "new ApplicationTracer"}));
        EXPECT_EQ(TFrameManagerInterface::GetInstance(), controller.FrameManager);
        TApplicationFrameworkController second; // the same instances
        EXPECT_EQ(second.AlarmMgr, controller.AlarmMgr);
        second.HandOver();
        UiLog().clear();
    }
    EXPECT_EQ(UiLog(), (std::vector<std::string>{"free AlarmMgr", "free AlarmMgrUI", "free FrameManager", "free FormMgr",
                                                 "free NavigationMgr", "free GlobalButtonMgr", "free InstrumentTracer",
                                                 "free ApplicationTracer"}));
    EXPECT_EQ(TAlarmMgr::GetInstance() != nullptr, true); // a later request makes a new one
    TAlarmMgr::FreeInstance();
}

TEST_F(ApplicationFrameworkTest, AbsentManagersGiveTheTablesResults) {
    std::optional<TStepAside> noAlarms(std::in_place, "TAlarmMgrBO");
    AppFrameBase::TApplicationFrameworkService facade;
    EXPECT_EQ(TnTest::MessageOf<EApplicationFrameworkStartupFailed>([&] { facade.AddApplicationTraceEntry(0, "t", "s", 1); }),
              "No Application Tracer available");
    EXPECT_EQ(TnTest::MessageOf<EApplicationFrameworkStartupFailed>([&] { facade.AddInstrumentTraceEntry(0, "t", "s", 1); }),
              "No Instrument Tracer available");
    facade.RaiseAlarm(650000002, TAlarmAction(), "src", {}, "");
    facade.RaiseError(650000002, TAlarmAction(), "src", {}, "");
    facade.FindTab("A/B", nullptr);
    EXPECT_EQ(facade.TranslateString("Start"), "");
    EXPECT_EQ(TnTest::MessageOf<ESettingsNotFound>([&] { delete facade.GetConfigurationSettings("ApplicationFramework"); }),
              "Could not find ApplicationFramework Settings");
    EXPECT_TRUE(UiLog().empty());
    noAlarms.reset();
    // With the managers there, the calls reach them.
    RegisterAll();
    TAlarmAction actions;
    actions.Include(actShowMsgBox);
    facade.RaiseAlarm(650000002, actions, "src", {}, "more");
    facade.RaiseError(650000003, actions, "src", {}, "more");
    facade.AddInstrumentTraceEntry(0, "sent", "IOSystem", 50);
    facade.FindTab("A/B", nullptr);
    EXPECT_EQ(UiLog(), (std::vector<std::string>{"new AlarmMgr", "Alarm 650000002 1 1 src more", "Alarm 650000003 0 1 src more",
                                                 "new InstrumentTracer", "InstrumentTracer.Trace sent IOSystem 50",
                                                 "new FrameManager", "Frames.FindTabs A/B"}));
    TApplicationFrameworkController{}; // frees what the facade's calls made
}

TEST_F(ApplicationFrameworkTest, StartUpSetsTheTraceFilesFromTheSettings) {
    Store("ApplicationTracerProperties", "ApplicationTraceFilePath", "/var/trace/");
    Store("ApplicationTracerProperties", "ApplicationTraceFileName", "app.trc");
    {
        TApplicationFramework framework;
        EXPECT_EQ(TnTest::MessageOf<EApplicationFrameworkStartupFailed>([&] { framework.StartUp(); }),
                  "Error in ApplicationFraemworkService Startup Method:\n\rError Could not Create UI + Tracer not assigned");
        framework.ShutDown();
    }
    RegisterAll();
    UiLog().clear();
    TApplicationFramework framework;
    framework.StartUp();
    // The instrument tracer has no file in the settings: it is not told one.
    EXPECT_EQ(LogWithout("new "), std::vector<std::string>{"ApplicationTracer.SetTraceFileLocation /var/trace/app.trc"});
    UiLog().clear();
    framework.ShutDown();
    EXPECT_EQ(UiLog().size(), 8u); // every manager freed once
}

TEST_F(ApplicationFrameworkTest, InitializeUserInterfaceWiresTheManagersAndBuildsThePages) {
    Rtl::TComponent mainForm;
    mainForm.SetName("frmMain");
    TApplicationFramework framework;
    framework.MainForm = &mainForm;
    EXPECT_EQ(TnTest::MessageOf<EApplicationFrameworkStartupFailed>([&] { framework.InitializeUserInterface(); }),
              "Error Could not create User Interface [InitializeUserInterface]");
    framework.ShutDown(); // lets go of the managers that were there
    RegisterAll(false);   // the tracers are not needed here
    UiLog().clear();
    framework.InitializeUserInterface(); // no "pnlMain": nothing is built, no error
    EXPECT_TRUE(LogWithout("new ").empty());

    auto* panel = new Rtl::TComponent(&mainForm);
    panel->SetName("pnlMain");
    Store("Application Settings", "Configuration Datas UI", "ui.xml");
    TEventProbe events;
    framework.OnExitQS = [&](Rtl::TObject* o) { events.ExitQS(o); };
    framework.OnLogon = [&](Rtl::TObject* o) { events.Logon(o); };
    UiLog().clear();
    framework.InitializeUserInterface();
    EXPECT_EQ(UiLog(), (std::vector<std::string>{
                           "AlarmUI.SetParent frmMain", "AlarmUI.SetAlarmMgr TAlarmMgrProbe", "Buttons.LoadFile ui.xml",
                           "Buttons.SetParent frmMain", "Frames.SetParentCtrl frmMain", "Frames.SetParent pnlMain",
                           "Frames.LoadFile ui.xml", "Buttons.SetOnGlobalEvent", "Buttons.QueryGLobalButton TComponent true",
                           "AlarmUI.SetFrameManager TFrameManagerProbe", "Navigation.Update btnBack"}));
    TApplicationFrameworkController& c = *framework.Controller();
    EXPECT_EQ(c.FormMgr->MainPanel, panel);
    EXPECT_EQ(c.FormMgr->ActiveFrame, c.FrameManager->ActiveFrame);
    EXPECT_TRUE(c.FrameManager->OnActivatedFrameAfter);
    EXPECT_TRUE(c.FrameManager->OnDeActivatedFrame);

    // Global events by name.
    UiLog().clear();
    auto& buttons = static_cast<TGlobalButtonMgrProbe&>(*c.GlobalButtonMgr);
    for (const char* name : {"OnExitQS", "OnStart", "OnLogon", "OnBack", "onexitqs"}) buttons.Handler(name, nullptr);
    EXPECT_EQ(UiLog(), (std::vector<std::string>{"OnExitQS", "OnLogon", "Navigation.Update TApplicationFramework"}));

    // Errors while building: the framework's own wrapped, any other as the platform's plain exception.
    Store("Application Settings", "Configuration Datas UI", "fail.xml");
    const std::string plain = TnTest::MessageOf<Rtl::Exception>([&] { framework.InitializeUserInterface(); });
    EXPECT_EQ(plain, "no frames");
    framework.ShutDown();
}

TEST_F(ApplicationFrameworkTest, TabSwitchBookkeeping) {
    RegisterAll(false);
    Rtl::TComponent mainForm, left, other;
    left.SetName("tsLeft");
    other.SetName("tsOther");
    (new Rtl::TComponent(&mainForm))->SetName("pnlMain");
    TApplicationFramework framework;
    framework.MainForm = &mainForm;
    framework.InitializeUserInterface();
    TFrameManagerInterface& frames = *framework.Controller()->FrameManager;
    TPageControlProbe pages;
    Rtl::TComponent frame;
    frame.SetName("fraChecks");
    bool findTab = true;
    pages.Active = &left;
    frames.OnDeActivatedFrame(&frame, &pages, findTab); // found by path: not remembered
    EXPECT_EQ(framework.LastTab(), nullptr);
    findTab = false;
    frames.OnDeActivatedFrame(&frame, &pages, findTab); // chosen by the user
    EXPECT_EQ(framework.LastTab(), &left);
    UiLog().clear();
    frames.OnActivatedFrameAfter(&frame, &pages, findTab); // still the same tab: nothing pushed
    EXPECT_FALSE(framework.Pushed());
    EXPECT_TRUE(UiLog().empty());
    pages.Active = &other;
    frames.OnActivatedFrameAfter(&frame, &pages, findTab);
    EXPECT_TRUE(framework.Pushed());
    EXPECT_EQ(framework.Controller()->FormMgr->ActiveFrame, &frame);
    EXPECT_EQ(UiLog(), (std::vector<std::string>{"Navigation.PushTab tsLeft", "Buttons.SetInterfacedObject fraChecks"}));
    framework.ShutDown();
}
