// The service program: the single-instance marker, the login dialog against the two accounts, the splash and its
// loader notifications, the main window's start-up, login, connection and close offscreen in-process, and the
// program itself as a child process against the plate simulator.

#include "foundation/util/system/tcGUI.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "objectserver/shared/haldPasswordHash.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Packages.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Process.h"
#include "platform/testsupport/TempFolder.h"
#include "service/access/testsupport/ServiceAccessTestKit.h"
#include "service/framework/base/InstanceLoader.h"
#include "service/framework/base/PackageLoader.h"
#include "service/framework/trace/LocalTrace.h"
#include "service/packs/cxcontrols/CXActions.h"
#include "service/packs/cxsys/CXVersionInfo.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/views/SplashFrm.h"
#include "service/program/VKTLoginFrm.h"
#include "service/program/VKTServiceSettings.h"
#include "service/program/VKTmainFrm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VKTServiceTests {

using namespace VKTService;
using namespace ServiceDefinitions;

// Ends with a separator, so callers append the name of the subkey directly.
constexpr const char* ProductKey = "\\Software\\Veltra Diagnostics\\QTR\\";

// Creates the key if needed. ASSERT_TRUE returns from this helper only: after a failure the
// calling test still runs on, with the value unwritten.
void MachineWrite(const std::string& key, const std::string& name, const std::string& value) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    ASSERT_TRUE(store.OpenKey(key, true));
    store.WriteString(name, value);
}

std::string MachineRead(const std::string& key, const std::string& name) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (!store.OpenKeyReadOnly(key) || !store.ValueExists(name)) return "<missing>";
    return store.ReadString(name);
}

// The version of the running test executable. StartupXml puts it into its package entries so that
// the loader's version check passes; a test that wants a mismatch adds an entry with another
// version.
std::string BuildVersion() {
    CXSysControls::TCXVersionInfo info(Rtl::GetModuleFileName(Rtl::MainInstance()));
    return info.GetSWVersion()->GetAsVISBBBB();
}

// Counts the beeps instead of sounding them. It is installed with SetGuiHost, and the previous
// host must be put back before this object ends.
struct TBeepHost : BaseRuntime::tcGUI::THeadlessGuiHost {
    int Beeps = 0;
    void MessageBeep(std::uint32_t) override { ++Beeps; }
};

// The access object's settings and mode changes in the order they came; the modes it reports are the test's.
class TRecordingAccess : public ServiceAccessTestKit::TEventAccess {
public:
    using TEventAccess::TEventAccess;
    // One log for all setters and mode exits, so that a test can compare the order across them as
    // well as the values. Tests clear it before the step they are interested in.
    std::vector<std::string> Calls;
    // Set by the test and not changed by the overrides: ExitRnDMode leaves RnD true, so a caller
    // that asks again still sees the mode.
    bool Online = false, RnD = false, Service = false;
    void SetInstrRQCPUType(ControllerAccess::TIaRQCPUType v) override {
        Calls.push_back("CPUType=" + std::to_string(static_cast<int>(v)));
    }
    void SetExpectedInstrSWId(std::int32_t v) override { Calls.push_back("SWId=" + std::to_string(v)); }
    void SetInstrIPAddress(const std::string& v) override { Calls.push_back("IPAddress=" + v); }
    void SetInstrSWRequiredVersion(const std::string& v) override { Calls.push_back("Version=" + v); }
    void SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck v) override {
        Calls.push_back("CheckMode=" + std::to_string(static_cast<int>(v)));
    }
    void SetExeRunChannelWithSequenceId(bool v) override { Calls.push_back("SeqId=" + std::to_string(v)); }
    // A bool is promoted to int by std::to_string, so the log reads "Active=1" or "Active=0", not
    // "true" or "false".
    void SetActive(bool v) override { Calls.push_back("Active=" + std::to_string(v)); }
    void ExitRnDMode() override { Calls.push_back("ExitRnDMode"); }
    void ExitServiceMode() override { Calls.push_back("ExitServiceMode"); }
    bool IsOnline() override { return Online; }
    bool InRndMode() override { return RnD; }
    bool InServiceMode() override { return Service; }
};

const std::vector<std::string> ConnectionSettingsBefore = {"CPUType=1", "SWId=8"};
const std::vector<std::string> ConnectionSettingsAfter = {"Version=1.0.0.0508", "CheckMode=0", "SeqId=1", "Active=1"};

// The first list is taken by value and extended, so the shared constants passed in stay as they
// are.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& middle,
                                const std::vector<std::string>& b) {
    a.insert(a.end(), middle.begin(), middle.end());
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Qt's events (the window's timers) and the main loop's calls until done or the time is over.
bool PumpUntil(const std::function<bool()>& done, int ms) {
    // The condition is tested before the clock, so one that already holds returns true without
    // handling an event. The result is false only when the time runs out.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        // The 10 milliseconds cap one pass over Qt's events, so that a steady stream of them
        // cannot keep the loop from its deadline. The main loop's calls are a separate queue and
        // need their own turn.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Core::processPending();
    }
    return true;
}

// Settings in folders of the test's own, the two service accounts ("alpha" and "beta") and the application key.
class ServiceProgram : public ::testing::Test {
protected:
    // The folders are redirected before the first write, otherwise the accounts would land in the
    // real settings. The stored user "nobody" belongs to neither account, so a test can tell that
    // no login was recorded.
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        MachineWrite(ServiceAccountsKey, AccountUserValues[0], "alpha");
        MachineWrite(ServiceAccountsKey, AccountDigestValues[0], Vantor4::haldPasswordHash::Make("first-secret", 1000));
        MachineWrite(ServiceAccountsKey, AccountUserValues[1], "beta");
        MachineWrite(ServiceAccountsKey, AccountDigestValues[1], Vantor4::haldPasswordHash::Make("second-secret", 1000));
        MachineWrite(ApplicationSettingsKey, LoggedInUserValue, "nobody");
        Access = BasicDeviceAccess::TAggObjOrNot::Create<TRecordingAccess>();
    }
    void TearDown() override {
        // The handler is a static member and usually captures locals of the test body, which are
        // gone by now. It is cleared before the pending calls run, so that none of them can reach
        // it.
        TfrmQslMain::OnLogonShown = nullptr;
        Core::processPending();
        // A closed main window leaves a quit request behind, which would otherwise carry over into
        // the next test.
        Rtl::Application()->RemoveQuit();
        Access = nullptr;
        for (auto root : {Settings::TRootKey::CurrentUser, Settings::TRootKey::LocalMachine}) Settings::SetFolder(root, "");
    }
    // A start-up XML with the framework's managers and the status service's package; a version for one package.
    std::string StartupXml(const std::string& extra = {}) {
        // The user interface description is a document without content, registered under the
        // product key. The unnamed stream closes at the end of its statement, so the file is
        // complete before its path is stored.
        const std::string ui = Temp.File("ui.xml");
        std::ofstream(ui) << "<?xml version=\"1.0\"?>\n<DOM>\n</DOM>\n";
        MachineWrite(std::string(ProductKey) + "Application Settings", "Configuration Datas UI", ui);
        const std::string file = Temp.File("startup.xml");
        std::ofstream xml(file);
        xml << "<?xml version=\"1.0\"?>\n<DOM>\n";
        // Each package gets the build's own version, so these three entries raise no version
        // alarm.
        for (const char* package : {"AppFrameObjects", "AppFrameViews", "DeviceOverview"})
            xml << "<Package PackageName=\"" << package << ".bpl\" Version=\"" << BuildVersion() << "\"/>\n";
        // The extra entries come after the three packages and before the closing tag, so they have
        // to be complete elements. The file is flushed when the stream ends on return.
        xml << extra << "</DOM>\n";
        return file;
    }
    // The path is stored first because the window loads the start-up XML while it is constructed:
    // StartedOK() already has its answer before Show(). The access provider can follow later,
    // since the connection is made only after the window is shown.
    std::unique_ptr<TfrmQslMain> NewMain(const std::string& startupXml) {
        MachineWrite(ApplicationSettingsKey, XMLLoadingPathValue, startupXml);
        auto form = std::make_unique<TfrmQslMain>();
        // The provider captures the fixture. The window is a local of the test body, so it ends
        // before TearDown releases Access.
        form->AccessProvider = [this] { return Rtl::Intf<BasicDeviceAccess::IBasicIA>(Access); };
        return form;
    }
    // Shows the window and lets the login, the user interface and the connection run.
    static void ShowAndSettle(TfrmQslMain& form) {
        form.Show();
        // Login, user interface and connection follow one another through queued calls, where one
        // step may post the next, so a single pass is not enough. The rounds do not wait: a timer
        // that is not yet due, such as the half second of the realign, needs PumpUntil.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            Core::processPending();
        }
    }
    // Declared first and therefore destroyed last, so the files outlive the other members.
    TnTest::TempFolder Temp;
    ServiceTestKit::TFacadeScope Facade;
    Rtl::Intf<TRecordingAccess> Access;
};

// The packages the tests loaded leave with the loader's shut-down, as at the program's end, not in the process's
// exit handlers after the package registry itself.
class TLoaderShutDown : public ::testing::Environment {
public:
    // Runs once after the last test. The shut-down may queue further calls, and they are handled
    // here while the registry still exists.
    void TearDown() override {
        AppFrameBase::TInstanceLoader::GetInstance()->ShutDown();
        Core::processPending();
    }
};
// Initializing this constant registers the environment before main starts the tests. GoogleTest
// takes ownership of the object, so it must not be deleted here.
const ::testing::Environment* const LoaderShutDown = ::testing::AddGlobalTestEnvironment(new TLoaderShutDown);

// ---- Single instance

TEST(ServiceInstance, ASecondInstanceBeepsAndTheFirstKeepsItsMarker) {
    // The marker file lies in XDG_RUNTIME_DIR. A folder of its own keeps a service program running
    // on the same machine from holding the marker and failing the test.
    TnTest::TempFolder run;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", run.Path().c_str(), 1);
    TBeepHost host;
    BaseRuntime::tcGUI::TGuiHost* before = BaseRuntime::tcGUI::SetGuiHost(&host);
    EXPECT_EQ(run.Path().string() + "/Kestrin Multiple-instance-preventer.lock", TInstanceMarker::FileName());
    {
        TInstanceMarker first;
        EXPECT_TRUE(FirstInstance(first));
        EXPECT_EQ(0, host.Beeps);
        // The refused attempt costs one beep and must not take the marker from the first, which
        // still reports it as acquired. Both end with this block, the second before the first.
        TInstanceMarker second;
        EXPECT_FALSE(FirstInstance(second));
        EXPECT_EQ(1, host.Beeps);
        EXPECT_TRUE(first.Acquired());
    }
    TInstanceMarker afterwards; // the first one's end frees the marker
    EXPECT_TRUE(FirstInstance(afterwards));
    EXPECT_EQ(1, host.Beeps);
    // The host is a local object, so the global pointer to it has to be replaced before the test
    // returns.
    BaseRuntime::tcGUI::SetGuiHost(before);
    if (old)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// ---- Login

TEST_F(ServiceProgram, LogOnOnlyWithOneAccountsOwnNameAndPassword) {
    TfrmVKTLogon logon;
    EXPECT_EQ("Authentification", logon.Caption());
    EXPECT_EQ("*", logon.edtPassword->PasswordChar());
    EXPECT_FALSE(logon.btnLogon->Enabled());
    // A valid name with the other account's password fails, so name and password are checked as a
    // pair. "Alpha" fails because case counts, and the blank after "first-secret " is not trimmed
    // away.
    const struct {
        const char* Name;
        const char* Password;
        bool Valid;
    } rows[] = {{"alpha", "second-secret", false}, {"beta", "first-secret", false}, {"Alpha", "first-secret", false},
                {"alpha", "first-secret", true},   {"beta", "second-secret", true}, {"", "", false},
                {"alpha", "first-secret ", false}};
    // One dialog serves all rows, so the button also has to go back to disabled: the empty row
    // follows a valid one. The button and isValidUser() must agree in every row.
    for (const auto& r : rows) {
        logon.edtName->SetText(r.Name);
        logon.edtPassword->SetText(r.Password);
        EXPECT_EQ(r.Valid, logon.btnLogon->Enabled()) << r.Name << "/" << r.Password;
        EXPECT_EQ(r.Valid, logon.isValidUser()) << r.Name << "/" << r.Password;
    }
}

TEST_F(ServiceProgram, AnAccountWithoutAStoredDigestAdmitsNobody) {
    // The password itself stands where the digest belongs. A plain comparison would accept it, so
    // this shows that a value that is not a digest admits nobody.
    MachineWrite(ServiceAccountsKey, AccountDigestValues[0], "first-secret");
    EXPECT_FALSE(IsValidServiceUser("alpha", "first-secret"));
    // The second account keeps its valid digest but loses its name. An empty name typed into the
    // dialog must not match that blank entry, even with the right password.
    MachineWrite(ServiceAccountsKey, AccountUserValues[1], "");
    EXPECT_FALSE(IsValidServiceUser("", "second-secret"));
}

TEST_F(ServiceProgram, TheCloseBoxGivesOkOnlyForValidCredentialsAndLogOnRecordsTheUser) {
    {
        // The login was not valid, so closing counts as a cancel and the stored user stays
        // "nobody".
        TfrmVKTLogon logon;
        logon.Show();
        logon.edtName->SetText("alpha");
        logon.edtPassword->SetText("second-secret");
        logon.Close();
        EXPECT_EQ(mrCancel, logon.ModalResult());
        EXPECT_EQ("nobody", GetLoggedInUser());
    }
    {
        // A new dialog, so that neither the result nor the texts of the cancelled one carry over.
        // Closing with a valid pair counts as logging on, including the record of the user.
        TfrmVKTLogon logon;
        logon.Show();
        logon.edtName->SetText("alpha");
        logon.edtPassword->SetText("first-secret");
        logon.Close();
        EXPECT_EQ(mrOk, logon.ModalResult());
        EXPECT_EQ("alpha", GetLoggedInUser());
    }
    TfrmVKTLogon logon;
    logon.Show();
    logon.edtName->SetText("beta");
    logon.edtPassword->SetText("second-secret");
    // The click handler is called directly, without Close(): it has to set the result, record the
    // user and hide the window by itself.
    logon.btnLogonClick();
    EXPECT_EQ(mrOk, logon.ModalResult());
    EXPECT_EQ("beta", GetLoggedInUser());
    EXPECT_FALSE(logon.Widget()->isVisible());
}

// Enter presses Log on only while it is enabled; the dialog's own close button gives Cancel.
TEST_F(ServiceProgram, EnterPressesLogOnOnceTheCredentialsAreValid) {
    // The key goes to the dialog, not to the edit with the focus, so it tests the handling of the
    // default button. sendEvent delivers it before returning, so the result can be checked right
    // after and the event may live on the stack.
    const auto enter = [](TfrmVKTLogon& logon) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(logon.Widget(), &press);
    };
    TfrmVKTLogon logon;
    EXPECT_TRUE(logon.btnLogon->Default());
    EXPECT_FALSE(logon.btnClose->Default());
    EXPECT_EQ(mrOk, logon.btnLogon->ModalResult());
    EXPECT_EQ(mrCancel, logon.btnClose->ModalResult());
    logon.Show();
    EXPECT_EQ(logon.edtName, logon.ActiveControl());
    // Both buttons share a row, and the lower edge of Log on must still lie inside the panel, or
    // it would be cut off.
    EXPECT_EQ(logon.btnClose->Top(), logon.btnLogon->Top());
    EXPECT_LE(logon.btnLogon->Top() + logon.btnLogon->Height(), logon.pnlBack->Height());
    logon.edtName->SetText("alpha");
    logon.edtPassword->SetText("second-secret");
    enter(logon);
    // Log on is disabled here, so Enter has no effect at all: no result, no recorded user and the
    // dialog still open. After the right password the same key closes it.
    EXPECT_EQ(0, logon.ModalResult());
    EXPECT_EQ("nobody", GetLoggedInUser());
    EXPECT_TRUE(logon.Widget()->isVisible());
    logon.edtPassword->SetText("first-secret");
    enter(logon);
    EXPECT_EQ(mrOk, logon.ModalResult());
    EXPECT_EQ("alpha", GetLoggedInUser());
    EXPECT_FALSE(logon.Widget()->isVisible());
}

TEST_F(ServiceProgram, AMissingApplicationKeyIsNeitherMadeNorWritten) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    ASSERT_TRUE(store.DeleteKey(ApplicationSettingsKey));
    // Recording a user needs the key to exist already. Without it the write is dropped silently,
    // and reading the user back gives an empty string instead of an error.
    SetLoggedInUser("alpha");
    EXPECT_FALSE(store.KeyExists(ApplicationSettingsKey));
    EXPECT_EQ("", GetLoggedInUser());
    // Reading the start-up path makes the key.
    EXPECT_EQ("", GetXMLLoadingPath());
    EXPECT_TRUE(store.KeyExists(ApplicationSettingsKey));
}

// ---- Splash

TEST_F(ServiceProgram, SplashShowsTheLoaderNotificationsUntilTheWindowFreesIt) {
    using AppFrameBaseViews::frmSplash;
    // The automatic login keeps the dialog from opening when the window is shown further down.
    MachineWrite(ApplicationSettingsKey, LoggedInUserValue, AutoLogin);
    // The using declaration above makes this the pointer of AppFrameBaseViews and hides the one of
    // the same name in VKTService. The splash has no owner; the main window frees it.
    frmSplash = Rtl::New<AppFrameBaseViews::TfrmSplash>();
    frmSplash->Show();
    EXPECT_FALSE(frmSplash->lblVersion->Visible());
    auto form = NewMain(StartupXml()); // its view follows the loader from here
    AppFrameBase::LoaderSubject()->Notify("ProductVersion", Rtl::Variant(std::string("7.2.0.0508")));
    Core::processPending();
    EXPECT_EQ("Product Version: 7.2.0.0508", frmSplash->lblVersion->Caption());
    EXPECT_TRUE(frmSplash->lblVersion->Visible());
    // Kept to show that the version did not end up in the action line too.
    const std::string action = frmSplash->lblAction->Caption();
    EXPECT_NE("7.2.0.0508", action);
    // A name other than "ProductVersion" goes to the action line and must leave the version as it
    // was.
    AppFrameBase::LoaderSubject()->Notify("Package", Rtl::Variant(std::string("Loading CheckPanes")));
    Core::processPending();
    EXPECT_EQ("Loading CheckPanes", frmSplash->lblAction->Caption());
    EXPECT_EQ("Product Version: 7.2.0.0508", frmSplash->lblVersion->Caption());
    // The shown window frees the splash once its loop runs; later notifications find none.
    ShowAndSettle(*form);
    EXPECT_EQ(nullptr, frmSplash);
    // The window's view is still attached at this point, so these notifications do arrive and have
    // to cope with the null pointer.
    AppFrameBase::LoaderSubject()->Notify("ProductVersion", Rtl::Variant(std::string("late")));
    AppFrameBase::LoaderSubject()->Notify("Package", Rtl::Variant(std::string("late")));
    Core::processPending();
    EXPECT_EQ(nullptr, frmSplash);
}

// ---- Connection

TEST_F(ServiceProgram, ConnectionSettingsGoInOrderAndABlankAddressStaysOut) {
    const struct {
        const char* Address;
        std::vector<std::string> Middle;
    } rows[] = {{"", {}}, {"   ", {}}, {" 127.0.0.9 ", {"IPAddress= 127.0.0.9 "}}, {"10.1.2.3", {"IPAddress=10.1.2.3"}}};
    for (const auto& r : rows) {
        Access->Calls.clear();
        ApplyConnectionSettings(*Access, r.Address);
        EXPECT_EQ(Joined(ConnectionSettingsBefore, r.Middle, ConnectionSettingsAfter), Access->Calls) << r.Address;
    }
}

TEST_F(ServiceProgram, ReleasingLeavesTheModesOnlyWhileOnline) {
    // With both modes set, RnD is left before Service and the deactivation comes last. The fourth
    // row has both flags set but is offline: no mode is left, and the connection is still
    // deactivated.
    const struct {
        bool Online, RnD, Service;
        std::vector<std::string> Calls;
    } rows[] = {{true, true, false, {"ExitRnDMode", "Active=0"}},
                {true, false, true, {"ExitServiceMode", "Active=0"}},
                {true, true, true, {"ExitRnDMode", "ExitServiceMode", "Active=0"}},
                {false, true, true, {"Active=0"}},
                {true, false, false, {"Active=0"}}};
    for (const auto& r : rows) {
        Access->Calls.clear();
        Access->Online = r.Online;
        Access->RnD = r.RnD;
        Access->Service = r.Service;
        ReleaseConnection(*Access);
        EXPECT_EQ(r.Calls, Access->Calls) << r.Online << r.RnD << r.Service;
    }
}

// ---- Main window

TEST_F(ServiceProgram, AMissingStartupXmlClosesWithoutALogin) {
    bool asked = false;
    // The dialog must not appear. Should it do so, the handler closes it, so that the test fails
    // on the flag instead of waiting for input.
    TfrmQslMain::OnLogonShown = [&](TfrmVKTLogon& form) {
        asked = true;
        form.Close();
    };
    const std::string missing = Temp.File("no-such-startup.xml");
    auto form = NewMain(missing);
    // The failure is known from construction on, but the window closes only once it is shown and
    // its queued steps run.
    EXPECT_FALSE(form->StartedOK());
    ShowAndSettle(*form);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(form->Closed());
    EXPECT_TRUE(Access->Calls.empty());
    // Exactly one alarm is expected, and its text ends with the full path, so the user can see
    // which file was missing.
    EXPECT_EQ((std::vector<std::string>{"alarm|650000002|3|Thermion 7 Service Software|0|650000002 Could not load XML "
                                        "File:" + missing}),
              Facade.Lines("alarm|"));
}

TEST_F(ServiceProgram, AutoLoginSkipsTheDialogAndShowsTheSecondAccount) {
    MachineWrite(ApplicationSettingsKey, LoggedInUserValue, AutoLogin);
    bool asked = false;
    // This handler only notes the call, as the stored AutoLogin value should keep the dialog from
    // being created.
    TfrmQslMain::OnLogonShown = [&](TfrmVKTLogon&) { asked = true; };
    auto form = NewMain(StartupXml());
    ASSERT_TRUE(form->StartedOK());
    ShowAndSettle(*form);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(form->Closed());
    // The stored value is a marker, not a user name, so the label takes its name from the second
    // account.
    EXPECT_EQ("beta", form->lblUserName->Caption());
    // The fixture stores no instrument address, so the sequence has no IPAddress entry between its
    // two halves.
    EXPECT_EQ(Joined(ConnectionSettingsBefore, {}, ConnectionSettingsAfter), Access->Calls);
    EXPECT_EQ(std::vector<std::string>{}, Facade.Lines("alarm|"));
}

TEST_F(ServiceProgram, TheDialogsUserDecidesTheLabelAndACancelEndsBeforeTheConnection) {
    const struct {
        const char* Name;
        const char* Password;
        // The third row has a wrong password, so closing its dialog gives Cancel.
        const char* Label; // empty: cancelled
    } rows[] = {{"alpha", "first-secret", "alpha"}, {"beta", "second-secret", "beta"}, {"alpha", "wrong", ""}};
    for (const auto& r : rows) {
        Access->Calls.clear();
        // Set again in each pass because it captures the current row by reference. It fills the
        // dialog and uses the close box, which logs on or cancels depending on the credentials.
        TfrmQslMain::OnLogonShown = [&](TfrmVKTLogon& form) {
            form.edtName->SetText(r.Name);
            form.edtPassword->SetText(r.Password);
            form.Close();
        };
        auto form = NewMain(StartupXml());
        ShowAndSettle(*form);
        if (*r.Label) {
            EXPECT_FALSE(form->Closed()) << r.Name;
            EXPECT_EQ(r.Label, form->lblUserName->Caption());
            EXPECT_EQ(r.Name, GetLoggedInUser());
            EXPECT_EQ("Active=1", Access->Calls.back());
        } else {
            EXPECT_TRUE(form->Closed()) << r.Name;
            // An empty log shows that the cancel came before the first connection setting, not
            // merely before the activation.
            EXPECT_TRUE(Access->Calls.empty());
        }
        // The cancelled login closes the window, and its quit request must not reach a later pass.
        Rtl::Application()->RemoveQuit();
    }
}

TEST_F(ServiceProgram, AFailedVersionCheckIsAnAlarmAfterLoginAndConnection) {
    // This fourth entry carries a version that differs from the build's. Unlike a missing file,
    // the mismatch does not stop the start: StartedOK() stays true.
    auto form = NewMain(StartupXml("<Package PackageName=\"AppFrameBaseViews.bpl\" Version=\"0.0.0.0001\"/>\n"));
    EXPECT_TRUE(form->StartedOK());
    EXPECT_TRUE(Facade.Lines("alarm|").empty()); // not before the user interface exists
    // Starts as true, so the check below also fails if the dialog never appears and the handler
    // does not run.
    bool connectedAtLogin = true;
    TfrmQslMain::OnLogonShown = [&](TfrmVKTLogon& logon) {
        // Taken while the dialog is open: neither a connection setting nor an alarm may have been
        // made by then.
        connectedAtLogin = !Access->Calls.empty() || !Facade.Lines("alarm|").empty();
        logon.edtName->SetText("alpha");
        logon.edtPassword->SetText("first-secret");
        logon.btnLogonClick();
    };
    ShowAndSettle(*form);
    EXPECT_FALSE(connectedAtLogin);
    EXPECT_EQ("Active=1", Access->Calls.back());
    EXPECT_EQ((std::vector<std::string>{"alarm|650000001|1|Thermion\xC2\xAE 7 II Service Software|0|650000001 "
                                        "Version Check Failed"}),
              Facade.Lines("alarm|"));
}

TEST_F(ServiceProgram, ClosingInRnDModeLeavesItBeforeDeactivating) {
    MachineWrite(ApplicationSettingsKey, LoggedInUserValue, AutoLogin);
    auto form = NewMain(StartupXml());
    ShowAndSettle(*form);
    // Drops the start-up's entries, so that the log holds only what closing adds.
    Access->Calls.clear();
    // Switched on only after the start, as leaving a mode requires the access object to be online
    // at the time of closing.
    Access->Online = true;
    Access->RnD = true;
    form->Close();
    EXPECT_EQ((std::vector<std::string>{"ExitRnDMode", "Active=0"}), Access->Calls);
    EXPECT_TRUE(Rtl::Application()->QuitPending());
}

// The window's own parts: the logo from the program's folder, the help action on F1, the workplace action,
// the local trace that sends nothing to a collector, help context 1.
TEST_F(ServiceProgram, TheWindowHasItsLogoActionsAndLocalTrace) {
    MachineWrite(ApplicationSettingsKey, LoggedInUserValue, AutoLogin);
    auto form = NewMain(StartupXml());
    ASSERT_TRUE(form->StartedOK());
    EXPECT_EQ(1, form->HelpContext);
    // Loaded a second time, independently of the window, to have the expected size and colour.
    const QImage logo(QCoreApplication::applicationDirPath() + "/" + LogoFileName);
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.width(), form->imgJQN->Picture().Width());
    EXPECT_EQ(logo.height(), form->imgJQN->Picture().Height());
    EXPECT_EQ(form->pnlTop, form->imgJQN->Parent());
    EXPECT_LE(form->imgJQN->Left() + form->imgJQN->Width(), form->lblUser->Left());
    const QRgb corner = logo.pixel(0, 0);
    // TColor keeps red in the lowest byte and blue in the third, the reverse of QRgb. Pure red,
    // 0xFF0000 in QRgb's colour part, becomes 0x0000FF.
    EXPECT_EQ(static_cast<UiKit::TColor>(qRed(corner) | (qGreen(corner) << 8) | (qBlue(corner) << 16)),
              form->imgJQN->Picture().Pixel(0, 0));
    TLogoImage none;
    // A failed load reports false and leaves the picture empty.
    EXPECT_FALSE(none.LoadFromFile(Temp.File("missing.png")));
    EXPECT_TRUE(none.Picture().Empty());

    ASSERT_EQ(2, form->QSActionList->ActionCount());
    EXPECT_EQ(form->actHelp, form->QSActionList->Actions(0));
    EXPECT_EQ(form->actTabWorkplace, form->QSActionList->Actions(1));
    EXPECT_EQ("Help", form->actHelp->Caption);
    EXPECT_EQ("F1", form->actHelp->ShortCut);
    EXPECT_FALSE(form->actHelp->AutoCheck);
    EXPECT_TRUE(form->actTabWorkplace->AutoCheck);
    EXPECT_FALSE(form->LocalTrace1->GlobalTrace);
    EXPECT_EQ(0, form->LocalTrace1->GlobalTracePort);
    EXPECT_FALSE(form->LocalTrace1->GlobalTraceActive());

    ShowAndSettle(*form);
    int helped = 0;
    // Replaces the window's own help handler with a counter, so no help is opened by the test.
    form->actHelp->OnExecute = [&](Rtl::TObject*) { ++helped; };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(form->Widget(), &event);
    };
    // Neither another key nor F1 with Shift may trigger the action: the modifiers have to match
    // the shortcut too.
    press(Qt::Key_F2);
    press(Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(0, helped);
    press(Qt::Key_F1);
    EXPECT_EQ(1, helped);
    // A disabled action ignores its shortcut, so the count stays at 1.
    form->actHelp->Enabled = false;
    press(Qt::Key_F1);
    EXPECT_EQ(1, helped);
}

TEST_F(ServiceProgram, AResizeStormRealignsOnceHalfASecondAfterTheLast) {
    MachineWrite(ApplicationSettingsKey, LoggedInUserValue, AutoLogin);
    auto form = NewMain(StartupXml());
    ShowAndSettle(*form);
    // Start-up may already have realigned the window, so the test counts from here.
    const int before = form->RealignCount();
    // The widths run from 900 to 929, each different from the one before, so that every step is a
    // real resize and restarts the wait.
    for (int i = 0; i < 30; ++i) {
        form->SetWidth(900 + i);
        QCoreApplication::processEvents();
        Core::processPending();
    }
    EXPECT_TRUE(form->AlignDisabled());
    EXPECT_EQ(before, form->RealignCount());
    // The limit of 5 seconds is far above the half second, to leave room for a slow machine.
    ASSERT_TRUE(PumpUntil([&] { return form->RealignCount() > before; }, 5000));
    EXPECT_FALSE(form->AlignDisabled());
    EXPECT_EQ(before + 1, form->RealignCount());
    // The condition never holds, so this simply pumps for 700 milliseconds. That is longer than
    // the delay, so a second realign still waiting would show up in the count. The false result is
    // expected and ignored.
    PumpUntil([] { return false; }, 700);
    EXPECT_EQ(before + 1, form->RealignCount());
}

// ---- The program

class ServiceProgramProcess : public ::testing::Test {
protected:
    // Prepares the environment that the child inherits. The variables and settings have to be in
    // place before Start(), and the old values are kept for TearDown.
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR"}) {
            const char* v = std::getenv(name);
            // An unset variable is stored as nullopt, apart from one set to an empty string, so
            // that TearDown can remove it again instead of leaving it empty.
            Saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", Temp.File("user").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", Temp.File("machine").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", Temp.Path().c_str(), 1);
        // The child's machine file, written through our own store.
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine") + "/VKTService");
        // The subfolder is the name the program gives itself with SetProgramName, so this process
        // and the child use the same files.
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user") + "/VKTService");
        // Only the second account is needed, as that is the one the automatic login takes.
        MachineWrite(ServiceAccountsKey, AccountUserValues[1], "beta");
        MachineWrite(ServiceAccountsKey, AccountDigestValues[1], Vantor4::haldPasswordHash::Make("second-secret", 1000));
        MachineWrite(ApplicationSettingsKey, LoggedInUserValue, AutoLogin);
        MachineWrite(ApplicationSettingsKey, XMLLoadingPathValue, Program("VKTServiceStartup.xml"));
        MachineWrite(ApplicationSettingsKey, "Configuration Datas UI", Program("VKTServiceUI.xml"));
        // The child connects to the address at which the test starts its simulator, so both have
        // to use the same member.
        MachineWrite(std::string(ProductKey) + "InstrumentProperties", "IPAddress", Ip);
        // The trace pages read the files the tracers write.
        MachineWrite(std::string(ProductKey) + "ApplicationTracerProperties", "ApplicationTraceFilePath", Temp.File(""));
        MachineWrite(std::string(ProductKey) + "ApplicationTracerProperties", "ApplicationTraceFileName", "app.trc");
        MachineWrite(std::string(ProductKey) + "InstrumentTracerProperties", "InstrumentTraceFilePath", Temp.File(""));
        MachineWrite(std::string(ProductKey) + "InstrumentTracerProperties", "InstrumentTraceFileName", "instr.trc");
    }
    void TearDown() override {
        for (const auto& [name, value] : Saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // Ends the redirection into the temporary folder, which goes away with the fixture.
        for (auto root : {Settings::TRootKey::CurrentUser, Settings::TRootKey::LocalMachine}) Settings::SetFolder(root, "");
    }
    static std::string Program(const std::string& name) { return ControllerTestKit::ProgramFolder() + "/" + name; }
    // The tag names the output files, so that two instances running at the same time keep their
    // output apart. The returned object is the test's handle on the child.
    std::unique_ptr<TnTest::TProcess> Start(const std::string& tag) {
        return std::make_unique<TnTest::TProcess>(std::vector<std::string>{Program("VKTService")},
                                                  Temp.File(tag + ".out"), Temp.File(tag + ".err"), Temp.Path().string());
    }
    TnTest::TempFolder Temp;
    const std::string Ip = ControllerTestKit::LoopbackAddress();
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

TEST_F(ServiceProgramProcess, StartsConnectsShowsTheStateAndEndsOnSigterm) {
    // Started before the program, so that there is an instrument to connect to, and destroyed
    // after both processes, being declared first.
    ControllerTestKit::ChannelSim sim(Ip, Temp.File("spool"));
    auto first = Start("first");
    // The child writes its titles to the error stream only when it has no display, so this test
    // depends on running without one.
    ASSERT_TRUE(first->WaitForError("VKTService: Thermion\xC2\xAE 7 Service Software - ", 30000)) << first->Err();
    // Connected: the state the mapper read from the instrument reaches the title.
    ASSERT_TRUE(first->WaitForError("Service Software - standby", 30000)) << first->Err();
    // A second instance ends at once without touching the first.
    auto second = Start("second");
    // Both children share XDG_RUNTIME_DIR and with it the marker file. The empty error stream
    // shows that the second one ended before it had a title to report.
    EXPECT_EQ(0, second->Wait(10000));
    EXPECT_EQ("", second->Err());
    // The signal handler only sets a flag, which a 100 millisecond timer turns into a normal
    // close. An exit code of 0 proves that path, as an unhandled signal would have killed the
    // process.
    first->Signal(SIGTERM);
    EXPECT_EQ(0, first->Wait(20000)) << first->Err();
}

TEST_F(ServiceProgramProcess, AMissingStartupXmlEndsTheProgram) {
    // Replaces the path written by SetUp; it has to happen before the start, because the child
    // reads it while starting.
    MachineWrite(ApplicationSettingsKey, XMLLoadingPathValue, Temp.File("missing.xml"));
    auto program = Start("missing");
    // The exit code is 0 here as well, so only the message on the error stream tells this end from
    // a normal one.
    EXPECT_EQ(0, program->Wait(20000)) << program->Err();
    EXPECT_NE(std::string::npos, program->Err().find("Could not load XML File:" + Temp.File("missing.xml")))
        << program->Err();
}

} // namespace VKTServiceTests
