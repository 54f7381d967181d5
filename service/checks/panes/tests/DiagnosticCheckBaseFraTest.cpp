// The check form base and the checks page against the plate simulator and the real status service: the layout and the buttons'
// states, "Ready" and "Running...", Start resuming a suspended job, AutoExecute, Cancel in its states, the
// dialogs suspending and resuming the job, the instrument's state events, the alarm question and the help page; the page's tree and numbers, Open and Force
// Open by the instrument's states, the force-open warning, the help pages, Open entering service mode and the
// reboot handler.

#include "service/checks/panes/DiagnosticCheckBaseFra.h"
#include "service/checks/panes/DiagnosticChecksFra.h"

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

// The limit is a number of rounds and not a clock: 5000 ms are 1000 rounds of 5 ms, and the time
// spent pumping comes on top. done is asked once more after the last round, so a condition met by
// the last pump still counts.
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
    // The hook keeps copies of both functions, but the lambdas the tests pass refer to their
    // locals. It must not be called once those are gone, and TearDown clears it.
    AppFrameBaseViews::TDlgCUIMessage::OnDialogReady = [look, button](AppFrameBaseViews::TDlgCUIMessage& d) {
        // Looked at before the click is queued, while the dialog still has its message and the job
        // is in the state the dialog put it in.
        look(d);
        QTimer::singleShot(3000, d.Widget(), [w = d.Widget()] { w->close(); });
        // button is asked when the click runs and not when the dialog appears, so a test can
        // change its answer between two dialogs.
        QTimer::singleShot(0, d.Widget(), [&d, button] { d.Button(button())->Click(); });
    };
}

// A check whose body the test gives; InitCheck does not initialise modules.
class TProbeCheck : public TVktCheckBase {
public:
    // The check's number is fixed at 44, the id in kInstructions, even when the page tests make
    // the form under another number.
    explicit TProbeCheck(std::function<void(TProbeCheck&)> body, bool autoExecute = false)
        : TVktCheckBase(44), Body(std::move(body)), Auto(autoExecute) {}
    void InitCheck() override {
        TDiagnosticJob::InitCheck();
        // Comes after the base's initialisation, so the check starts itself only when it is ready
        // for it.
        if (Auto) AutoExecute();
    }
    // Runs on the job's worker while the test pumps the views. A body therefore talks to the form
    // through the check's notifications and waits, and an empty body is simply skipped.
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
        // The check's name is expected to equal this caption, so the caption is set before the
        // check is attached.
        SetCaption("Probe Check");
        SetCheck(std::make_unique<TProbeCheck>(std::move(body), autoExecute));
    }
    // Frees the check while the form is still a whole TProbeForm; in the base's destructor the
    // derived part would already be gone.
    ~TProbeForm() override { FreeCheck(); }
};

// Check 44 has no instruction of its own, so a text in the instruction label comes from a body's
// NotifyUser.
const char* const kInstructions =
    R"(<DiagnosticChecks><Check id="0000"><I id="1" text="Init"/></Check><Check id="44"/></DiagnosticChecks>)";

class CheckForm : public ::testing::Test {
protected:
    // The status service's package stays loaded for the suites of the page and the form.
    static void SetUpTestSuite() {
        // This runs once for each suite that uses the fixture. Package is static, so the second
        // suite finds it set and does not load the library again.
        if (!Package) Package = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libDeviceOverview.so");
    }
    void SetUp() override {
        std::ofstream(Dir.File("DiagnosticChecks.xml")) << kInstructions;
        // Both folders are static settings and point into this test's own folder. TearDown empties
        // them, as the folder goes with the fixture.
        SetCheckFilesFolder(Dir.Path().string());
        TFraDiagnosticCheckBase::SetHtmlBaseFolder(Dir.Path().string());
        // Static as well: without the 100 set in TearDown, tests run later in the same process
        // would inherit this value.
        TCheckClock::Percent = 1;
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
        // The simulator has to exist before the access is activated, or there would be nothing to
        // connect to. The address and the version check mode are also set while the access is
        // still inactive.
        Sim = std::make_unique<ControllerTestKit::ChannelSim>(Ip, Dir.File("spool"), std::vector<std::string>{});
        Access->SetInstrIPAddress(Ip);
        Access->SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck::svcDisabled);
        Access->SetActive(true);
        // The status service is started only when the access is online, so it begins with a
        // connected instrument.
        ASSERT_TRUE(PumpUntil([&] { return Access->IsOnline(); }));
        Made.reset(ServiceDefinitions::TFactory::CreateInstance("TInstrumentStatusBOService"));
        Service = dynamic_cast<ServiceDefinitions::TInstrumentStatusBOServiceInterface*>(Made.get());
        ASSERT_NE(nullptr, Service);
        Service->StartUp();
    }
    void TearDown() override {
        // The form goes first, because its worker may still be using the access and the service
        // that are taken down below.
        Form.reset();
        AppFrameBaseViews::TDlgCUIMessage::OnDialogReady = nullptr;
        Access->SetActive(false);
        Access = nullptr;
        // Shut down before Made is reset: Service points into the object that Made owns.
        Service->ShutDown();
        Made.reset();
        TCheckClock::Percent = 100;
        SetCheckFilesFolder("");
        TFraDiagnosticCheckBase::SetHtmlBaseFolder("");
    }
    // The form shown and activated: its worker runs InitCheck and waits for Start.
    void Open(std::function<void(TProbeCheck&)> body, bool autoExecute = false) {
        // A null or finished form may be replaced here. The tests that open several forms reset
        // the old one first, since the new form would otherwise be built while the old one still
        // lives.
        Form = std::make_unique<TProbeForm>(44, std::move(body), autoExecute);
        Form->Show();
        Form->FormShow();
        Form->FormActivate();
        // The worker sets the state, so leaving idsNotStarted shows that it has begun its
        // initialisation. A failure returns from Open only.
        ASSERT_TRUE(PumpUntil([&] { return Check().CheckState() != idsNotStarted; }));
    }
    // The cast relies on TProbeForm attaching a TProbeCheck in its constructor. Form must be set.
    TProbeCheck& Check() { return *static_cast<TProbeCheck*>(Form->DiagnosticCheck()); }
    void Shot(const char* name) {
        ViewsTest::Shot(*Form, name);
    }

    static inline Rtl::HMODULE Package = nullptr;
    // Declared before Sim and so destroyed after it, because the simulator keeps its spool in this
    // folder.
    TnTest::TempFolder Dir;
    const std::string Ip = ControllerTestKit::LoopbackAddress();
    std::unique_ptr<ControllerTestKit::ChannelSim> Sim;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
    ServiceTestKit::TFacadeScope Facade;
    std::unique_ptr<Rtl::TObject> Made;
    // Not owned: a second view of the object in Made, valid until that is reset.
    ServiceDefinitions::TInstrumentStatusBOServiceInterface* Service = nullptr;
    std::unique_ptr<TProbeForm> Form;
};

TEST_F(CheckForm, LayoutAndTheButtonsAtTheStart) {
    // Built directly and not through Open: the form is neither shown nor activated, so no worker
    // has started and the check is still idsNotStarted.
    Form = std::make_unique<TProbeForm>(44, nullptr);
    EXPECT_EQ(kFormClientWidth, Form->ClientWidth());
    EXPECT_EQ(677, kFormClientWidth);
    EXPECT_EQ(554, kFormClientHeight);
    EXPECT_EQ(659, Form->vwrDescription->Width());
    EXPECT_EQ(241, Form->vwrDescription->Height());
    EXPECT_EQ(0x02DCC5B3, Form->pnlBack->CUI()->ColorBackground());
    // One row for each button. Yes and No are hidden as well as disabled, while Next is visible
    // but cannot be pressed yet.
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
    // No lies exactly over Next, so the form must not show both at once; the yes/no step further
    // down tests that Next is hidden.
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
    // Shown only now for the screenshot; the expectations above hold for a form that has not been
    // on screen.
    Form->Show();
    ViewsTest::Pump();
    Shot("CheckFormReady");
}

TEST_F(CheckForm, AnswersRunningAndReadyUpToThePassedResult) {
    // The waits are answered in turn by Next and by Yes. CheckDone(true) then gives the "Passed"
    // that the test ends with.
    Open([](TProbeCheck& c) {
        c.NotifyUser("Press Next.");
        c.WaitForNextStep();
        c.WaitForYesNoDecision();
        c.CheckDone(true);
    });
    EXPECT_EQ("Ready", Form->TestState());
    // The handler is called directly, and the new state is expected before anything is pumped, so
    // the form itself changes it and not the worker's reply.
    Form->btnStartClick();
    EXPECT_EQ("Running...", Form->TestState());
    EXPECT_TRUE(Form->Busy());
    EXPECT_FALSE(Form->btnStart->Enabled());
    EXPECT_FALSE(Form->btnNext->Enabled());
    // Next is enabled when the worker has reached its wait and the views have taken its request.
    // Only then is the form "Ready" again.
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
    // The warning scheme was put on the panel by hand, as the form would not show it here. If Yes
    // reset the colour, it would be gone on the next lines.
    Form->btnYesClick();
    EXPECT_EQ("Running...", Form->TestState());
    EXPECT_EQ(csCondWarn, Form->TestStateScheme());
    EXPECT_FALSE(Form->btnYes->Enabled());
    EXPECT_FALSE(Form->btnNo->Enabled());
    ASSERT_TRUE(PumpUntil([&] { return Form->TestState() == "Finished"; }));
    // The end of the check resets the colour that Yes had left alone.
    EXPECT_EQ(csAreaTabSelected, Form->TestStateScheme());
    EXPECT_EQ("Passed", Form->pnlTestResult->Caption());
    EXPECT_EQ(csCondNormal, Form->pnlTestResult->CUI()->ColorScheme());
    EXPECT_EQ("", Form->lblInstruction->Caption());
    // A finished form cannot be started a second time; a new check needs a new form.
    EXPECT_FALSE(Form->btnStart->Enabled());
    Shot("CheckFormPassed");
}

TEST_F(CheckForm, NoAnswersWithTheSchemeAndAFailedResult) {
    // Any answer other than LBT_YES makes the result false, so pressing No ends in "Failed".
    Open([](TProbeCheck& c) { c.CheckDone(c.WaitForYesNoDecision() == LBT_YES); });
    Form->btnStartClick();
    ASSERT_TRUE(PumpUntil([&] { return Form->btnNo->Enabled(); }));
    Form->pnlTestState->CUI()->SetColorScheme(csCondWarn);
    Form->btnNoClick();
    // Unlike Yes, No puts the neutral scheme back, so the warning colour set just before has to be
    // gone.
    EXPECT_EQ(csAreaTabSelected, Form->TestStateScheme());
    EXPECT_EQ("Running...", Form->TestState());
    ASSERT_TRUE(PumpUntil([&] { return Form->pnlTestResult->Caption() == "Failed"; }));
    EXPECT_EQ(csCondAlarm, Form->pnlTestResult->CUI()->ColorScheme());
}

TEST_F(CheckForm, StartResumesASuspendedJobBeforeItAnswers) {
    Open([](TProbeCheck& c) { c.CheckDone(true); });
    // Suspended while it waits for Start. If the click only answered the wait, the job would stay
    // suspended and not reach its result.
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
    // Nobody has pressed Start: Next becomes enabled because InitCheck has set the check going by
    // itself.
    ASSERT_TRUE(PumpUntil([&] { return Form->btnNext->Enabled(); }));
    EXPECT_TRUE(Form->btnStart->Enabled());
    Form->btnStartClick();
    // No start wait is open: the answer stays.
    for (int i = 0; i < 10; ++i) ViewsTest::Pump();
    // The late Start is recorded as the last action but does not release WaitForNextStep, so the
    // check is still running and not finished.
    EXPECT_EQ(LBT_START, Check().LastAction());
    EXPECT_EQ(idsRunning, Check().CheckState());
}

TEST_F(CheckForm, CancelInItsStates) {
    // Finished: no abort, the result stays, no alarm.
    Open([](TProbeCheck& c) { c.CheckDone(true); });
    Form->btnStartClick();
    ASSERT_TRUE(PumpUntil([&] { return Check().CheckState() == idsFinished; }));
    // One more pump lets the form take what the worker sent at its end, so that the lines cleared
    // next do not include any of it.
    ViewsTest::Pump();
    Facade.Clear();
    Form->btnCancelClick();
    // The reset takes a finished check from idsFinished to idsCompleted. It is accepted only from
    // the finished state, which the last part of this test shows from the other side.
    EXPECT_EQ(idsCompleted, Check().CheckState());
    EXPECT_EQ("Passed", Form->pnlTestResult->Caption());
    EXPECT_TRUE(Facade.Lines("error|").empty());
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ("Stopped", Form->TestState());
    // Ends the first form and its worker before Open builds the next one.
    Form.reset();

    // Running: aborted, failed, reset without an alarm.
    Open([](TProbeCheck& c) { c.WaitForNextStep(); });
    Form->btnStartClick();
    // The cancel has to find the worker inside its wait, so the test lets it get there first.
    ASSERT_TRUE(PumpUntil([&] { return Form->btnNext->Enabled(); }));
    Facade.Clear();
    Form->btnCancelClick();
    // Expected straight after the click: the cancel has ended the waiting check, set its failed
    // result and reset it before it returns.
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
    // The refused reset leaves the state and the result panel as they were. Only the closing of
    // the form goes on.
    EXPECT_EQ(idsNotStarted, Form->DiagnosticCheck()->CheckState());
    EXPECT_EQ("", Form->pnlTestResult->Caption());
    EXPECT_TRUE(Form->Closed());
}

TEST_F(CheckForm, DialogsSuspendTheJobAndResumeIt) {
    // One row for each kind of notification. The error's text gets a second line asking for a
    // restart; the warning's and the information's text stay as sent.
    struct Row {
        const char* Notification;
        ServiceDefinitions::TMsgDlgType Type;
        const char* Text;
    };
    for (const Row& r : {Row{NOTIFY_SHOW_ERROR, ServiceDefinitions::mtError, "Lamp broken\nRestart the check"},
                         Row{NOTIFY_SHOW_WARNING, ServiceDefinitions::mtWarning, "Lamp broken"},
                         Row{NOTIFY_SHOW_INFO, ServiceDefinitions::mtInformation, "Lamp broken"}}) {
        // Kept as a string so that the body, which runs on the worker, can capture its own copy.
        const std::string notification = r.Notification;
        Open([notification](TProbeCheck& c) {
            c.Notify(notification, Rtl::Variant(std::string("Lamp broken")));
            c.CheckPoint();
            c.WaitForNextStep();
            c.CheckDone(true);
        });
        bool suspended = false;
        std::string text;
        // mtCustom is not expected by any row, so a dialog that did not appear cannot pass for one
        // of the right type.
        ServiceDefinitions::TMsgDlgType type = ServiceDefinitions::mtCustom;
        int shown = 0;
        AnswerDialogs(
            [&](AppFrameBaseViews::TDlgCUIMessage& d) {
                ++shown;
                // Read while the dialog is up. After the answer the job has been resumed, and the
                // suspension could no longer be seen.
                suspended = Check().IsSuspended();
                text = d.Msg;
                type = d.MsgType();
            },
            [] { return ServiceDefinitions::mbOK; });
        Form->btnStartClick();
        // The body gets to its wait only after the notification and the check point, so an enabled
        // Next shows that the job went on after the dialog was answered.
        ASSERT_TRUE(PumpUntil([&] { return Form->btnNext->Enabled(); })) << r.Notification;
        EXPECT_EQ(1, shown) << r.Notification;
        EXPECT_TRUE(suspended) << r.Notification;
        EXPECT_EQ(r.Text, text);
        EXPECT_EQ(r.Type, type) << r.Notification;
        EXPECT_FALSE(Check().IsSuspended()) << r.Notification;
        // The form goes before this round's locals, to which the dialog hook refers.
        Form.reset();
    }
}

TEST_F(CheckForm, InstrumentStatesStopTheCheck) {
    Open([](TProbeCheck& c) { c.WaitForNextStep(); });
    // The doubled backslash sends a backslash and an n as two characters. The figure after them is
    // the instrument's state, here 2 for halted.
    Sim->Say("MSG 14 11\\n2");
    ASSERT_TRUE(PumpUntil([&] { return Form->TestState() == "System Halted"; }));
    EXPECT_EQ(csCondAlarm, Form->TestStateScheme());
    Shot("CheckFormHalted");
    // Another state: "Stopped", the scheme kept.
    Sim->Say("MSG 14 11\\n6");
    ASSERT_TRUE(PumpUntil([&] { return Form->TestState() == "Stopped"; }));
    // The alarm colour stays from the halted state, so the change of text does not suggest that
    // the cause is gone.
    EXPECT_EQ(csCondAlarm, Form->TestStateScheme());
    // Service: "Stopped" in the neutral scheme.
    Form->StopCheck(ServiceDefinitions::istService);
    EXPECT_EQ("Stopped", Form->TestState());
    EXPECT_EQ(csAreaTabSelected, Form->TestStateScheme());
    // Closing the form stops it and ends the worker.
    Form->Close();
    // The closed form still exists until TearDown, so its check can be asked whether the worker
    // was told to end.
    EXPECT_TRUE(Check().IsTerminated());
    EXPECT_EQ("Stopped", Form->TestState());
}

TEST_F(CheckForm, AnErrorAlarmAsksWhetherToContinue) {
    Open([](TProbeCheck& c) { c.WaitForNextStep(); });
    // Passed by address to the subject and filled anew for each call, so it has to outlive the
    // calls to raise.
    ServiceDefinitions::TAlarm alarm;
    int shown = 0;
    std::string text;
    int answer = ServiceDefinitions::mbOK;
    AnswerDialogs(
        [&](AppFrameBaseViews::TDlgCUIMessage& d) {
            ++shown;
            text = d.Msg;
            // The question is of use only if the check can also be stopped, so each of these
            // dialogs has to offer Abort.
            EXPECT_NE(nullptr, d.Button(ServiceDefinitions::mbAbort));
        },
        [&] { return static_cast<ServiceDefinitions::TMsgDlgBtn>(answer); });
    auto raise = [&](std::uint32_t number, ServiceDefinitions::TSeverity severity, int status) {
        alarm.Number = number;
        alarm.Severity = severity;
        alarm.Text = std::to_string(number) + " Something failed";
        AppFrameBase::SubjectNewAlarmInstance()->Notify(&alarm, status);
        // A dialog that must not appear cannot be waited for, so a fixed number of pumps gives it
        // the chance to show up.
        for (int i = 0; i < 5; ++i) ViewsTest::Pump();
    };
    // No question for a warning, for 101400020 and for a confirmation.
    raise(640000005, ServiceDefinitions::TSeverity::Warning, 1);
    raise(101400020, ServiceDefinitions::TSeverity::Error, 1);
    raise(640000005, ServiceDefinitions::TSeverity::Error, 2);
    // The three calls each differ from the one that does ask, 640000005 as an error with status 1,
    // in a single point: the severity, the number and the status.
    EXPECT_EQ(0, shown);
    // OK: the check goes on.
    raise(640000005, ServiceDefinitions::TSeverity::Error, 1);
    EXPECT_EQ(1, shown);
    // Of the alarm's text "640000005 Something failed" the question shows the number only.
    EXPECT_EQ("An error occured during the check: \"Probe Check\"\n\n640000005\nDo you want to continue ?", text);
    EXPECT_EQ("Ready", Form->TestState());
    // Abort: "Stopped", the job goes on.
    answer = ServiceDefinitions::mbAbort;
    // The number next to the one left out above. It asks again, so the exception is for that one
    // number and not for a range.
    raise(101400021, ServiceDefinitions::TSeverity::Error, 1);
    EXPECT_EQ(2, shown);
    EXPECT_EQ("Stopped", Form->TestState());
    EXPECT_FALSE(Check().IsTerminated());
    // Abort changes what the form shows and nothing else: the job is not terminated and still
    // waits for its Start.
    EXPECT_EQ(idsInit, Check().CheckState());
}

TEST_F(CheckForm, TheHelpPageOfTheCheckWhenItExists) {
    Form = std::make_unique<TProbeForm>(44, nullptr);
    EXPECT_EQ((Dir.Path() / "html" / "DiagnosticCheck_44.html").string(), TFraDiagnosticCheckBase::HtmlHelpFile(44));
    Form->FormShow();
    // FormShow without a page leaves the description empty. The page is looked up again at each
    // showing, so the file written afterwards is found by the second call.
    EXPECT_EQ("", Form->vwrDescription->Text());
    std::filesystem::create_directories(Dir.Path() / "html");
    std::ofstream(Dir.Path() / "html" / "DiagnosticCheck_44.html") << "<html><body><p>Lamp help</p></body></html>";
    Form->FormShow();
    EXPECT_NE(std::string::npos, Form->vwrDescription->Text().find("Lamp help"));
}

// ---- the checks page

class ChecksPage : public CheckForm {
protected:
    void SetUp() override {
        CheckForm::SetUp();
        // Written before the page is made, because the page shows the default text before a check
        // has been selected.
        std::filesystem::create_directories(Dir.Path() / "html");
        std::ofstream(Dir.Path() / "html" / "default.html") << "<html><body><p>All checks</p></body></html>";
        std::ofstream(Dir.Path() / "html" / "DiagnosticCheck_2102.html") << "<html><body><p>Lamp page</p></body></html>";
        Page = std::make_unique<TFraDiagnosticChecks>();
        Page->SetActive(true);
    }
    void TearDown() override {
        // Static, and set by tests with lambdas that refer to their locals, so it must not reach
        // the next test.
        TFraDiagnosticCheckBase::OnFormShown = nullptr;
        // The page belongs to its own pointer and not to the window it may have been placed in, so
        // it is taken out before either of them is freed.
        if (Page) Page->SetParent(nullptr);
        Page.reset();
        Host.reset();
        // The base goes last, since it shuts down the access and the service that the page is
        // attached to.
        CheckForm::TearDown();
    }
    void Select(int number) {
        // NodeOf gives null for a number without a node. The change handler is called explicitly
        // below, so a test does not depend on the tree reporting the selection.
        Page->trvDiagnosticChecks->SetSelected(Page->NodeOf(number));
        Page->trvDiagnosticChecksChange();
    }
    // The instrument's general state through its state event, taken by the access object.
    void State(int state, const std::function<bool()>& taken) {
        Sim->Say("MSG 14 11\\n" + std::to_string(state));
        // The event arrives asynchronously, so the caller says how it will see that the state was
        // taken. A failure leaves State only and prints the state.
        ASSERT_TRUE(PumpUntil(taken)) << state;
    }
    std::string HelpText() { return Page->fraHtmlHelpView->htmllite->Text(); }
    std::unique_ptr<UiKit::TForm> Host;
    std::unique_ptr<TFraDiagnosticChecks> Page;
};

TEST_F(ChecksPage, TheTreeItsNumbersAndTheClassByName) {
    EXPECT_NE(nullptr, Rtl::GetClass("TFraDiagnosticChecks"));
    std::vector<std::string> texts;
    for (UiKit::TTreeNode* node : Page->trvDiagnosticChecks->Nodes()) texts.push_back(node->Text());
    // Groups and checks together.
    ASSERT_EQ(38u, texts.size());
    EXPECT_EQ("1 Instrument", texts[0]);
    EXPECT_EQ("1.1 Perform Run", texts[1]);
    EXPECT_EQ("8.3 Check Barcode Scanner ext. (Handheld)", texts.back());
    EXPECT_EQ(300, Page->trvDiagnosticChecks->Width());
    // The displayed number comes from the digits. 3004 is chapter 3, item 4; in chapter 2 the
    // second digit is the section, so 2213 becomes 2.2.13 and 2102 becomes 2.1.2.
    const std::pair<int, const char*> rows[] = {{2102, "2.1.2 Check Lamp"},
                                                {2213, "2.2.13 Exchange Reference Channel"},
                                                {3004, "3.4 Check Door Lock"},
                                                {6001, "6.1 Check LED's"},
                                                {8002, "8.2 Adjust internal Barcode Scanner."}};
    for (const auto& [number, text] : rows) {
        ASSERT_NE(nullptr, Page->NodeOf(number)) << number;
        EXPECT_EQ(text, Page->NodeOf(number)->Text());
        EXPECT_EQ(0, Page->NodeOf(number)->Count());
    }
    EXPECT_EQ("2.2 Detection", Page->NodeOf(2205)->Parent()->Text());
    EXPECT_EQ("2 Measurement System", Page->NodeOf(2200)->Parent()->Text());
    EXPECT_EQ("8 Code Identification (Barcode)", Page->NodeOf(8001)->Parent()->Text());
    // A chapter's node answers 0 as its check number although its entry holds 8000 as the state
    // index, so 0 is the sign of a node that opens nothing.
    EXPECT_EQ(0, TFraDiagnosticChecks::NumberOf(Page->NodeOf(8001)->Parent()));
    EXPECT_EQ(8000, static_cast<const TCheckEntry*>(Page->NodeOf(8001)->Parent()->Data())->StateIndex);
    // 2207 has a form and no node.
    EXPECT_EQ(nullptr, Page->NodeOf(2207));
    EXPECT_STREQ("TfrmMeasureFlatField", FormClassOf(2207));
    EXPECT_STREQ("TfrmCheckLamp", FormClassOf(2102));
    // Neither a group's number nor an unknown one has a form class; both give null.
    EXPECT_EQ(nullptr, FormClassOf(2000));
    EXPECT_EQ(nullptr, FormClassOf(9999));
    EXPECT_EQ("Open", Page->btnOpen->Caption());
    EXPECT_EQ("Force Open", Page->btnForceOpen->Caption());
    EXPECT_LT(Page->btnForceOpen->Left(), Page->btnOpen->Left());
    Select(2102);
    // The window is there for the screenshot only. The expectations above are met by a page
    // without a parent.
    Host = std::make_unique<UiKit::TForm>();
    Host->SetClientSize(1000, 640);
    Page->SetParent(Host.get());
    Page->SetAlign(UiKit::alClient);
    Host->Show();
    ViewsTest::Pump();
    ViewsTest::Shot(*Host, "ChecksPage");
}

TEST_F(ChecksPage, OpenAndForceOpenByTheInstrumentsStates) {
    Select(2102);
    // Online, standby.
    ASSERT_TRUE(PumpUntil([&] { return Page->btnOpen->Enabled(); }));
    // The standby case that the later states are compared with: exactly one of the two buttons is
    // enabled for a check.
    EXPECT_FALSE(Page->btnForceOpen->Enabled());
    // A group node disables both and keeps the help page.
    const std::string help = HelpText();
    EXPECT_NE(std::string::npos, help.find("Lamp page"));
    Select(2100);
    EXPECT_FALSE(Page->btnOpen->Enabled());
    EXPECT_FALSE(Page->btnForceOpen->Enabled());
    // The group has no page, yet the text does not fall back to the default one: it stays as the
    // last check left it.
    EXPECT_EQ(help, HelpText());
    Select(2102);
    struct Row {
        int State;
        bool Open, ForceOpen;
    };
    // Initialising and R&D: Force Open only; service: Open only; halted: neither.
    for (const Row& r : {Row{3, false, true}, Row{1, false, true}, Row{9, true, false}, Row{2, false, false},
                         Row{6, true, false}}) {
        // Waits for both buttons together, as one may change before the other. They are then
        // tested singly, so that a failure names the button.
        State(r.State, [&] { return Page->btnOpen->Enabled() == r.Open && Page->btnForceOpen->Enabled() == r.ForceOpen; });
        EXPECT_EQ(r.Open, Page->btnOpen->Enabled()) << r.State;
        EXPECT_EQ(r.ForceOpen, Page->btnForceOpen->Enabled()) << r.State;
    }
    // Halted: only the reference channel's exchange opens.
    State(2, [&] { return Access->IsInSystemHaltedMode() && !Page->btnOpen->Enabled(); });
    Select(2213);
    // The exception holds for Open alone. Force Open stays disabled in the halted state for this
    // check too.
    EXPECT_TRUE(Page->btnOpen->Enabled());
    EXPECT_FALSE(Page->btnForceOpen->Enabled());
    // A double click with both buttons disabled opens nothing.
    Select(2102);
    int made = 0;
    // Puts a counting factory in the place of the lamp's form for the rest of this test, so an
    // opened form would be seen in made.
    const TCheckFormRegistration registration("TfrmCheckLamp", [&](int number) -> TFraDiagnosticCheckBase* {
        ++made;
        return new TProbeForm(number, nullptr);
    });
    Page->trvDiagnosticChecksDblClick();
    EXPECT_EQ(0, made);
    // Offline: neither.
    State(6, [&] { return Page->btnOpen->Enabled(); });
    // Going offline overrides the instrument's last state, with which Open was enabled a moment
    // ago.
    Access->SetActive(false);
    ASSERT_TRUE(PumpUntil([&] { return !Page->btnOpen->Enabled(); }));
    EXPECT_FALSE(Page->btnForceOpen->Enabled());
}

TEST_F(ChecksPage, OpenEntersServiceModeAndShowsTheFormModally) {
    int made = 0, shown = 0;
    // The probe form stands in for the real one, so the test sees the number the page passes on
    // without running the lamp check.
    const TCheckFormRegistration registration("TfrmCheckLamp", [&](int number) -> TFraDiagnosticCheckBase* {
        ++made;
        EXPECT_EQ(2102, number);
        return new TProbeForm(number, nullptr);
    });
    // Called while the form is shown modally. The cancel at its end closes the form; without it
    // the double click below would not return.
    TFraDiagnosticCheckBase::OnFormShown = [&](TFraDiagnosticCheckBase& form) {
        ++shown;
        EXPECT_EQ(2102, form.CheckNumber());
        // The form may be up before the instrument reports the mode, so the change is waited for
        // here and not taken for granted.
        ASSERT_TRUE(PumpUntil([&] { return Access->InServiceMode(); }));
        ViewsTest::Shot(form, "ChecksPageOpenedForm");
        form.btnCancelClick();
    };
    Select(2102);
    ASSERT_TRUE(PumpUntil([&] { return Page->btnOpen->Enabled(); }));
    // Returns only when the modal form has been closed, which is why the counters can be read on
    // the next lines. The double click takes the button that is enabled, here Open.
    Page->trvDiagnosticChecksDblClick();
    EXPECT_EQ(1, made);
    EXPECT_EQ(1, shown);
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 113").size());
    // Already in service mode: no second mode command.
    Page->btnOpenClick();
    EXPECT_EQ(2, made);
    // Still the one command of the first opening: the page asks for the mode before it sends the
    // command.
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 113").size());
    // A form class that gives no form opens nothing.
    const TCheckFormRegistration none("TfrmCheckMwpLoading", [](int) -> TFraDiagnosticCheckBase* { return nullptr; });
    Select(3003);
    Page->btnOpenClick();
    // made counts the lamp's factory only. The point is that a null form is taken without an error
    // and nothing is shown.
    EXPECT_EQ(2, made);
}

TEST(CheckForms, ARegistrationGivesBackTheOneItReplaced) {
    int outer = 0, inner = 0;
    {
        const TCheckFormRegistration first("TfrmProbeOnly", [&](int) -> TFraDiagnosticCheckBase* {
            ++outer;
            return nullptr;
        });
        {
            // Registered under the same name while the first is still alive, so it takes over
            // until its block ends.
            const TCheckFormRegistration second("TfrmProbeOnly", [&](int) -> TFraDiagnosticCheckBase* {
                ++inner;
                return nullptr;
            });
            // The null is the inner function's own result; the counter shows that this function
            // was the one asked.
            EXPECT_EQ(nullptr, CreateCheckForm("TfrmProbeOnly", 1));
            EXPECT_EQ(1, inner);
        }
        CreateCheckForm("TfrmProbeOnly", 1);
        // The outer function has been called for the first time here, after the inner registration
        // gave the name back.
        EXPECT_EQ(1, outer);
        EXPECT_EQ(1, inner);
    }
    CreateCheckForm("TfrmProbeOnly", 1);
    // With both registrations gone the name is unknown again, so neither counter may move.
    EXPECT_EQ(1, outer);
}

TEST_F(ChecksPage, ForceOpenWarnsAndForcesRndModeWhileInitialising) {
    int made = 0;
    const TCheckFormRegistration registration("TfrmCheckLamp", [&](int number) -> TFraDiagnosticCheckBase* {
        ++made;
        return new TProbeForm(number, nullptr);
    });
    // Closes each form as soon as it is shown, so that the modal call returns.
    TFraDiagnosticCheckBase::OnFormShown = [&](TFraDiagnosticCheckBase& form) { form.btnCancelClick(); };
    Select(2102);
    State(3, [&] { return Page->btnForceOpen->Enabled(); });
    std::string text;
    ServiceDefinitions::TMsgDlgType type = ServiceDefinitions::mtCustom;
    bool cancelShown = false;
    // Read through a reference when a dialog is answered: the first one is cancelled, and from the
    // change below on they are confirmed.
    ServiceDefinitions::TMsgDlgBtn answer = ServiceDefinitions::mbCancel;
    AnswerDialogs(
        [&](AppFrameBaseViews::TDlgCUIMessage& d) {
            text = d.Msg;
            type = d.MsgType();
            cancelShown = d.Button(ServiceDefinitions::mbCancel) != nullptr;
        },
        [&] { return answer; });
    Page->btnForceOpenClick();
    EXPECT_EQ(kForceOpenWarning, text);
    EXPECT_EQ(ServiceDefinitions::mtWarning, type);
    EXPECT_TRUE(cancelShown);
    // A cancelled warning must have no effect at all: no form is made and no mode command is sent.
    EXPECT_EQ(0, made);
    EXPECT_TRUE(Sim->JournalLines("EXERUN 963").empty());
    answer = ServiceDefinitions::mbOK;
    // While the instrument initialises, Open is disabled, so the double click takes the way of
    // Force Open, with the same warning.
    Page->trvDiagnosticChecksDblClick();
    EXPECT_EQ(1, made);
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 963").size());
    // The next step depends on the instrument no longer initialising, so the mode change has to
    // have arrived first.
    ASSERT_TRUE(PumpUntil([&] { return Access->InRndMode(); }));
    // Not initialising: the form opens without the mode command.
    Page->btnForceOpenClick();
    EXPECT_EQ(2, made);
    // The second form has opened while the count of mode commands is still one: the command
    // belongs to the initialising state, not to Force Open as such.
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 963").size());
}

TEST_F(ChecksPage, TheDefaultAndTheChecksHelpPages) {
    EXPECT_NE(std::string::npos, HelpText().find("All checks"));
    Select(2102);
    EXPECT_NE(std::string::npos, HelpText().find("Lamp page"));
    Select(3004);
    // Check 3004 has no page of its own, so the default page replaces the lamp's.
    EXPECT_NE(std::string::npos, HelpText().find("All checks"));
    // Without a default page the view keeps its content.
    std::filesystem::remove(Dir.Path() / "html" / "default.html");
    Select(2102);
    Select(3004);
    // With neither a page for 3004 nor a default one there is nothing to load, and the lamp's text
    // from the selection before it stays.
    EXPECT_NE(std::string::npos, HelpText().find("Lamp page"));
}

TEST_F(ChecksPage, TheRebootHandlerRebootsLeavesServiceModeAndDeactivates) {
    Access->EnterServiceMode();
    // The instrument has to be in service mode first, or there would be no mode to leave below.
    ASSERT_TRUE(PumpUntil([&] { return Access->InServiceMode(); }));
    int called = 0;
    Page->SetOnReboot([&](Rtl::TObject*) { ++called; });
    // Storing the handler must not call it.
    EXPECT_EQ(0, called);
    EXPECT_TRUE(static_cast<bool>(Page->OnReboot()));
    EXPECT_TRUE(Sim->WaitFor("CONTROL 102"));
    // The mode command was sent (the rebooting simulator drops the connection meanwhile, which is taken).
    EXPECT_EQ(1u, Facade.Lines("instr|ExitServiceMode(NoInit)|").size());
    // Waited for last, since the access goes offline only after the reboot and the mode command
    // have been sent.
    ASSERT_TRUE(PumpUntil([&] { return !Access->IsOnline(); }));
}

TEST_F(ChecksPage, RepliesAndConnectionEventsReachTheMainLoop) {
    EXPECT_TRUE(Page->Attached());
    // Called directly, as the access would call it when a reply arrives.
    Page->OnExeRunResponse(nullptr, nullptr, 1000, "0\n1\n104\n1");
    // Still 0 straight after the call: the reply is only queued, and it is handled when the main
    // loop is pumped. This keeps the handler from touching the views outside that loop.
    EXPECT_EQ(0, Page->DiscardedResponses());
    ASSERT_TRUE(PumpUntil([&] { return Page->DiscardedResponses() == 1; }));
    // Deactivated: the handler is removed and activated again it is not attached twice.
    Page->SetActive(false);
    Page->SetActive(true);
    EXPECT_TRUE(Page->Attached());
}

} // namespace CheckFormTests
