// The check form base against the plate simulator and the real status service: the layout and the buttons'
// states, "Ready" and "Running...", Start resuming a suspended job, AutoExecute, Cancel in its states, the
// dialogs suspending and resuming the job, the instrument's state events, the alarm question and the help page.

#include "service/checks/panes/DiagnosticCheckBaseFra.h"

#include "service/checks/core/CheckFiles.h"
#include "service/checks/core/DiagnosticJob.h"

#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/rtl/Packages.h"
#include "platform/testsupport/TempFolder.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/base/AlarmMgrInterface.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/testsupport/ViewsTestSupport.h"
#include "service/framework/views/CUIMessageDlg.h"
#include "service/framework/views/alarms/HTMLHelpView.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace CheckFormTests {

using namespace CheckPanes;
using namespace CheckCore;
using CUIControls::csAreaTabSelected;
using CUIControls::csCondAlarm;
using CUIControls::csCondNormal;
using CUIControls::csCondWarn;

bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms / 5 && !done(); ++i) {
        ViewsTest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Every message dialog is looked at, then answered with the button once its modal loop runs (one not answered
// closes after a while, so that a broken rule fails instead of hanging).
void AnswerDialogs(std::function<void(AppFrameBaseViews::TDlgCUIMessage&)> look,
                   std::function<ServiceDefinitions::TMsgDlgBtn()> button) {
    AppFrameBaseViews::TDlgCUIMessage::OnDialogReady = [look, button](AppFrameBaseViews::TDlgCUIMessage& d) {
        look(d);
        QTimer::singleShot(3000, d.Widget(), [w = d.Widget()] { w->close(); });
        QTimer::singleShot(0, d.Widget(), [&d, button] { d.Button(button())->Click(); });
    };
}

// A check whose body the test gives; InitCheck does not initialise modules.
class TProbeCheck : public TVktCheckBase {
public:
    explicit TProbeCheck(std::function<void(TProbeCheck&)> body, bool autoExecute = false)
        : TVktCheckBase(44), Body(std::move(body)), Auto(autoExecute) {}
    void InitCheck() override {
        TDiagnosticJob::InitCheck();
        if (Auto) AutoExecute();
    }
    void ExecuteCheck() override {
        TDiagnosticJob::ExecuteCheck();
        if (Body) Body(*this);
    }
    std::function<void(TProbeCheck&)> Body;
    bool Auto;
};

class TProbeForm : public TFraDiagnosticCheckBase {
public:
    TProbeForm(int number, std::function<void(TProbeCheck&)> body, bool autoExecute = false)
        : TFraDiagnosticCheckBase(nullptr, number) {
        SetCaption("Probe Check");
        SetCheck(std::make_unique<TProbeCheck>(std::move(body), autoExecute));
    }
    ~TProbeForm() override { FreeCheck(); }
};

// The framework's own facade class steps aside while the test's keeps what reaches it.
struct TRealFacadeAside {
    TRealFacadeAside() : Real(Rtl::GetClass("TApplicationFrameworkService")) {
        if (Real) Rtl::UnRegisterClass(*Real);
    }
    ~TRealFacadeAside() {
        if (Real) Rtl::RegisterClass(*Real);
    }
    Rtl::TClass Real;
};

const char* const kInstructions =
    R"(<DiagnosticChecks><Check id="0000"><I id="1" text="Init"/></Check><Check id="44"/></DiagnosticChecks>)";

class CheckForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Package = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libDeviceOverview.so"); }
    static void TearDownTestSuite() { Rtl::UnloadPackage(Package); }
    void SetUp() override {
        std::ofstream(Dir.File("DiagnosticChecks.xml")) << kInstructions;
        SetCheckFilesFolder(Dir.Path().string());
        TFraDiagnosticCheckBase::SetHtmlBaseFolder(Dir.Path().string());
        TCheckClock::Percent = 1;
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
        Sim = std::make_unique<ControllerTestKit::ChannelSim>(Ip, Dir.File("spool"), std::vector<std::string>{});
        Access->SetInstrIPAddress(Ip);
        Access->SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck::svcDisabled);
        Access->SetActive(true);
        ASSERT_TRUE(PumpUntil([&] { return Access->IsOnline(); }));
        Made.reset(ServiceDefinitions::TFactory::CreateInstance("TInstrumentStatusBOService"));
        Service = dynamic_cast<ServiceDefinitions::TInstrumentStatusBOServiceInterface*>(Made.get());
        ASSERT_NE(nullptr, Service);
        Service->StartUp();
    }
    void TearDown() override {
        Form.reset();
        AppFrameBaseViews::TDlgCUIMessage::OnDialogReady = nullptr;
        Access->SetActive(false);
        Access = nullptr;
        Service->ShutDown();
        Made.reset();
        TCheckClock::Percent = 100;
        SetCheckFilesFolder("");
        TFraDiagnosticCheckBase::SetHtmlBaseFolder("");
    }
    // The form shown and activated: its worker runs InitCheck and waits for Start.
    void Open(std::function<void(TProbeCheck&)> body, bool autoExecute = false) {
        Form = std::make_unique<TProbeForm>(44, std::move(body), autoExecute);
        Form->Show();
        Form->FormShow();
        Form->FormActivate();
        ASSERT_TRUE(PumpUntil([&] { return Check().CheckState() != idsNotStarted; }));
    }
    TProbeCheck& Check() { return *static_cast<TProbeCheck*>(Form->DiagnosticCheck()); }
    void Shot(const char* name) {
        std::filesystem::create_directories("screenshots/checks");
        ViewsTest::Shot(*Form, name);
    }

    static inline Rtl::HMODULE Package = nullptr;
    TnTest::TempFolder Dir;
    const std::string Ip = ControllerTestKit::LoopbackAddress();
    std::unique_ptr<ControllerTestKit::ChannelSim> Sim;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
    TRealFacadeAside Aside;
    ServiceTestKit::TFacadeScope Facade;
    std::unique_ptr<Rtl::TObject> Made;
    ServiceDefinitions::TInstrumentStatusBOServiceInterface* Service = nullptr;
    std::unique_ptr<TProbeForm> Form;
};

TEST_F(CheckForm, LayoutAndTheButtonsAtTheStart) {
    Form = std::make_unique<TProbeForm>(44, nullptr);
    EXPECT_EQ(kFormClientWidth, Form->ClientWidth());
    EXPECT_EQ(677, kFormClientWidth);
    EXPECT_EQ(554, kFormClientHeight);
    EXPECT_EQ(659, Form->vwrDescription->Width());
    EXPECT_EQ(241, Form->vwrDescription->Height());
    EXPECT_EQ(0x02DCC5B3, Form->pnlBack->CUI()->ColorBackground());
    struct Row {
        CUIControls::TTntCUIButton* Button;
        const char* Caption;
        bool Enabled, Visible;
    };
    for (const Row& r : {Row{Form->btnStart, "Start", true, true}, Row{Form->btnNext, "Next", false, true},
                         Row{Form->btnYes, "Yes", false, false}, Row{Form->btnNo, "No", false, false},
                         Row{Form->btnCancel, "Cancel", true, true}}) {
        EXPECT_EQ(r.Caption, r.Button->Caption());
        EXPECT_EQ(r.Enabled, r.Button->Enabled()) << r.Caption;
        EXPECT_EQ(r.Visible, r.Button->Visible()) << r.Caption;
        EXPECT_EQ(CUIControls::csAreaActivatable, r.Button->GetCUI()->ColorScheme()) << r.Caption;
    }
    EXPECT_EQ(Form->btnNext->Left(), Form->btnNo->Left());
    EXPECT_EQ(Form->btnNext->Top(), Form->btnNo->Top());
    EXPECT_FALSE(Form->pnlOutput->Enabled());
    EXPECT_FALSE(Form->pbaCheck->Visible());
    EXPECT_FALSE(Form->pnlOutputValue1->Visible());
    EXPECT_FALSE(Form->pnlOutputValue4->Visible());
    EXPECT_EQ("", Form->lblOutput1->Caption());
    EXPECT_EQ("Ready", Form->TestState());
    EXPECT_EQ(csAreaTabSelected, Form->TestStateScheme());
    EXPECT_EQ("Probe Check", Form->DiagnosticCheck()->Name());
    EXPECT_EQ(idsNotStarted, Form->DiagnosticCheck()->CheckState());
    Form->Show();
    ViewsTest::Pump();
    Shot("CheckFormReady");
}

TEST_F(CheckForm, AnswersRunningAndReadyUpToThePassedResult) {
    Open([](TProbeCheck& c) {
        c.NotifyUser("Press Next.");
        c.WaitForNextStep();
        c.WaitForYesNoDecision();
        c.CheckDone(true);
    });
    EXPECT_EQ("Ready", Form->TestState());
    Form->btnStartClick();
    EXPECT_EQ("Running...", Form->TestState());
    EXPECT_TRUE(Form->Busy());
    EXPECT_FALSE(Form->btnStart->Enabled());
    EXPECT_FALSE(Form->btnNext->Enabled());
    ASSERT_TRUE(PumpUntil([&] { return Form->btnNext->Enabled(); }));
    EXPECT_EQ("Ready", Form->TestState());
    EXPECT_FALSE(Form->Busy());
    EXPECT_EQ("Press Next.", Form->lblInstruction->Caption());
    EXPECT_FALSE(Form->btnYes->Visible());
    Shot("CheckFormNext");
    Form->btnNextClick();
    EXPECT_EQ("Running...", Form->TestState());
    EXPECT_FALSE(Form->btnNext->Enabled());
    ASSERT_TRUE(PumpUntil([&] { return Form->btnYes->Enabled(); }));
    EXPECT_TRUE(Form->btnNo->Enabled());
    EXPECT_TRUE(Form->btnYes->Visible());
    EXPECT_FALSE(Form->btnNext->Visible());
    EXPECT_EQ("Ready", Form->TestState());
    // Yes keeps the panel's scheme.
    Form->pnlTestState->CUI()->SetColorScheme(csCondWarn);
    Form->btnYesClick();
    EXPECT_EQ("Running...", Form->TestState());
    EXPECT_EQ(csCondWarn, Form->TestStateScheme());
    EXPECT_FALSE(Form->btnYes->Enabled());
    EXPECT_FALSE(Form->btnNo->Enabled());
    ASSERT_TRUE(PumpUntil([&] { return Form->TestState() == "Finished"; }));
    EXPECT_EQ(csAreaTabSelected, Form->TestStateScheme());
    EXPECT_EQ("Passed", Form->pnlTestResult->Caption());
    EXPECT_EQ(csCondNormal, Form->pnlTestResult->CUI()->ColorScheme());
    EXPECT_EQ("", Form->lblInstruction->Caption());
    EXPECT_FALSE(Form->btnStart->Enabled());
    Shot("CheckFormPassed");
}

TEST_F(CheckForm, NoAnswersWithTheSchemeAndAFailedResult) {
    Open([](TProbeCheck& c) { c.CheckDone(c.WaitForYesNoDecision() == LBT_YES); });
    Form->btnStartClick();
    ASSERT_TRUE(PumpUntil([&] { return Form->btnNo->Enabled(); }));
    Form->pnlTestState->CUI()->SetColorScheme(csCondWarn);
    Form->btnNoClick();
    EXPECT_EQ(csAreaTabSelected, Form->TestStateScheme());
    EXPECT_EQ("Running...", Form->TestState());
    ASSERT_TRUE(PumpUntil([&] { return Form->pnlTestResult->Caption() == "Failed"; }));
    EXPECT_EQ(csCondAlarm, Form->pnlTestResult->CUI()->ColorScheme());
}

TEST_F(CheckForm, StartResumesASuspendedJobBeforeItAnswers) {
    Open([](TProbeCheck& c) { c.CheckDone(true); });
    Check().Suspend();
    ASSERT_TRUE(Check().IsSuspended());
    Form->btnStartClick();
    EXPECT_FALSE(Check().IsSuspended());
    ASSERT_TRUE(PumpUntil([&] { return Form->pnlTestResult->Caption() == "Passed"; }));
}

TEST_F(CheckForm, AutoExecuteKeepsStartEnabledAndALaterStartWaitsForTheNextWait) {
    Open([](TProbeCheck& c) {
        c.WaitForNextStep();
        c.CheckDone(true);
    }, true);
    ASSERT_TRUE(PumpUntil([&] { return Form->btnNext->Enabled(); }));
    EXPECT_TRUE(Form->btnStart->Enabled());
    Form->btnStartClick();
    // No start wait is open: the answer stays.
    for (int i = 0; i < 10; ++i) ViewsTest::Pump();
    EXPECT_EQ(LBT_START, Check().LastAction());
    EXPECT_EQ(idsRunning, Check().CheckState());
}

TEST_F(CheckForm, CancelInItsStates) {
    // Finished: no abort, the result stays, no alarm.
    Open([](TProbeCheck& c) { c.CheckDone(true); });
    Form->btnStartClick();
    ASSERT_TRUE(PumpUntil([&] { return Check().CheckState() == idsFinished; }));
    ViewsTest::Pump();
    Facade.Clear();
    Form->btnCancelClick();
    EXPECT_EQ(idsCompleted, Check().CheckState());
    EXPECT_EQ("Passed", Form->pnlTestResult->Caption());
    EXPECT_TRUE(Facade.Lines("error|").empty());
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ("Stopped", Form->TestState());
    Form.reset();

    // Running: aborted, failed, reset without an alarm.
    Open([](TProbeCheck& c) { c.WaitForNextStep(); });
    Form->btnStartClick();
    ASSERT_TRUE(PumpUntil([&] { return Form->btnNext->Enabled(); }));
    Facade.Clear();
    Form->btnCancelClick();
    EXPECT_EQ("Failed", Form->pnlTestResult->Caption());
    EXPECT_EQ(idsCompleted, Check().CheckState());
    EXPECT_TRUE(Facade.Lines("error|").empty());
    EXPECT_TRUE(Check().IsTerminated());
    Form.reset();

    // Not started: the reset raises 640000005 and the form closes.
    Form = std::make_unique<TProbeForm>(44, nullptr);
    Facade.Clear();
    Form->btnCancelClick();
    ASSERT_EQ(1u, Facade.Lines("error|640000005|").size());
    EXPECT_NE(std::string::npos, Facade.Lines("error|640000005|")[0].find("Not in state \"Finished\""));
    EXPECT_EQ(idsNotStarted, Form->DiagnosticCheck()->CheckState());
    EXPECT_EQ("", Form->pnlTestResult->Caption());
    EXPECT_TRUE(Form->Closed());
}

TEST_F(CheckForm, DialogsSuspendTheJobAndResumeIt) {
    struct Row {
        const char* Notification;
        ServiceDefinitions::TMsgDlgType Type;
        const char* Text;
    };
    for (const Row& r : {Row{NOTIFY_SHOW_ERROR, ServiceDefinitions::mtError, "Lamp broken\nRestart the check"},
                         Row{NOTIFY_SHOW_WARNING, ServiceDefinitions::mtWarning, "Lamp broken"},
                         Row{NOTIFY_SHOW_INFO, ServiceDefinitions::mtInformation, "Lamp broken"}}) {
        const std::string notification = r.Notification;
        Open([notification](TProbeCheck& c) {
            c.Notify(notification, Rtl::Variant(std::string("Lamp broken")));
            c.CheckPoint();
            c.WaitForNextStep();
            c.CheckDone(true);
        });
        bool suspended = false;
        std::string text;
        ServiceDefinitions::TMsgDlgType type = ServiceDefinitions::mtCustom;
        int shown = 0;
        AnswerDialogs(
            [&](AppFrameBaseViews::TDlgCUIMessage& d) {
                ++shown;
                suspended = Check().IsSuspended();
                text = d.Msg;
                type = d.MsgType();
            },
            [] { return ServiceDefinitions::mbOK; });
        Form->btnStartClick();
        ASSERT_TRUE(PumpUntil([&] { return Form->btnNext->Enabled(); })) << r.Notification;
        EXPECT_EQ(1, shown) << r.Notification;
        EXPECT_TRUE(suspended) << r.Notification;
        EXPECT_EQ(r.Text, text);
        EXPECT_EQ(r.Type, type) << r.Notification;
        EXPECT_FALSE(Check().IsSuspended()) << r.Notification;
        Form.reset();
    }
}

TEST_F(CheckForm, InstrumentStatesStopTheCheck) {
    Open([](TProbeCheck& c) { c.WaitForNextStep(); });
    Sim->Say("MSG 14 11\\n2");
    ASSERT_TRUE(PumpUntil([&] { return Form->TestState() == "System Halted"; }));
    EXPECT_EQ(csCondAlarm, Form->TestStateScheme());
    Shot("CheckFormHalted");
    // Another state: "Stopped", the scheme kept.
    Sim->Say("MSG 14 11\\n6");
    ASSERT_TRUE(PumpUntil([&] { return Form->TestState() == "Stopped"; }));
    EXPECT_EQ(csCondAlarm, Form->TestStateScheme());
    // Service: "Stopped" in the neutral scheme.
    Form->StopCheck(ServiceDefinitions::istService);
    EXPECT_EQ("Stopped", Form->TestState());
    EXPECT_EQ(csAreaTabSelected, Form->TestStateScheme());
    // Closing the form stops it and ends the worker.
    Form->Close();
    EXPECT_TRUE(Check().IsTerminated());
    EXPECT_EQ("Stopped", Form->TestState());
}

TEST_F(CheckForm, AnErrorAlarmAsksWhetherToContinue) {
    Open([](TProbeCheck& c) { c.WaitForNextStep(); });
    ServiceDefinitions::TAlarm alarm;
    int shown = 0;
    std::string text;
    int answer = ServiceDefinitions::mbOK;
    AnswerDialogs(
        [&](AppFrameBaseViews::TDlgCUIMessage& d) {
            ++shown;
            text = d.Msg;
            EXPECT_NE(nullptr, d.Button(ServiceDefinitions::mbAbort));
        },
        [&] { return static_cast<ServiceDefinitions::TMsgDlgBtn>(answer); });
    auto raise = [&](std::uint32_t number, ServiceDefinitions::TSeverity severity, int status) {
        alarm.Number = number;
        alarm.Severity = severity;
        alarm.Text = std::to_string(number) + " Something failed";
        AppFrameBase::SubjectNewAlarmInstance()->Notify(&alarm, status);
        for (int i = 0; i < 5; ++i) ViewsTest::Pump();
    };
    // No question for a warning, for 101400020 and for a confirmation.
    raise(640000005, ServiceDefinitions::TSeverity::Warning, 1);
    raise(101400020, ServiceDefinitions::TSeverity::Error, 1);
    raise(640000005, ServiceDefinitions::TSeverity::Error, 2);
    EXPECT_EQ(0, shown);
    // OK: the check goes on.
    raise(640000005, ServiceDefinitions::TSeverity::Error, 1);
    EXPECT_EQ(1, shown);
    EXPECT_EQ("An error occured during the check: \"Probe Check\"\n\n640000005\nDo you want to continue ?", text);
    EXPECT_EQ("Ready", Form->TestState());
    // Abort: "Stopped", the job goes on.
    answer = ServiceDefinitions::mbAbort;
    raise(101400021, ServiceDefinitions::TSeverity::Error, 1);
    EXPECT_EQ(2, shown);
    EXPECT_EQ("Stopped", Form->TestState());
    EXPECT_FALSE(Check().IsTerminated());
    EXPECT_EQ(idsInit, Check().CheckState());
}

TEST_F(CheckForm, TheHelpPageOfTheCheckWhenItExists) {
    Form = std::make_unique<TProbeForm>(44, nullptr);
    EXPECT_EQ((Dir.Path() / "html" / "DiagnosticCheck_44.html").string(), TFraDiagnosticCheckBase::HtmlHelpFile(44));
    Form->FormShow();
    EXPECT_EQ("", Form->vwrDescription->Text());
    std::filesystem::create_directories(Dir.Path() / "html");
    std::ofstream(Dir.Path() / "html" / "DiagnosticCheck_44.html") << "<html><body><p>Lamp help</p></body></html>";
    Form->FormShow();
    EXPECT_NE(std::string::npos, Form->vwrDescription->Text().find("Lamp help"));
}

} // namespace CheckFormTests
