/*
 * Runs the service program from the instance check to the saving of the actions. RunProgram
 * creates the main window, whose constructor loads the packages and the framework; showing the
 * window then posts the login, after which the user interface is built and the instrument
 * connected. FStartedOK divides the two phases: until it is set, a reported error also closes the
 * program. Work that must not run inside the start-up or the show call is posted to the message
 * loop, guarded by FAlive. Closing the window disconnects the instrument and ends the loop.
 */
#include "service/program/VKTmainFrm.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/base/InstanceLoader.h"
#include "service/framework/trace/LocalTrace.h"
#include "service/framework/views/CUIMessageDlg.h"
#include "service/framework/views/SplashFrm.h"
#include "service/packs/cxcontrols/CXActions.h"
#include "service/packs/cxsys/CXVersionInfo.h"
#include "service/program/VKTLoginFrm.h"
#include "service/program/VKTServiceSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QWidget>

#include <filesystem>

namespace VKTService {

using namespace ServiceDefinitions;
using namespace CUIControls;
using AppFrameBaseViews::frmSplash;
using AppFrameBaseViews::TfrmSplash;

namespace {
constexpr const char* VersionCheckAlarmTitle = "Thermion\xC2\xAE 7 II Service Software";
constexpr const char* ExceptionAlarmTitle = "Thermion 7 Service Software";

// Rethrows the stored exception to reach its type, so the pointer must not be null.
std::string MessageOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const Rtl::Exception& x) {
        return x.Message();
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "Unknown exception";
    }
}

// Catching by reference also accepts classes derived from E. The null test comes first because
// rethrowing a null exception_ptr is undefined; FStartupError is null after a clean start.
template <class E>
bool IsOf(const std::exception_ptr& e) {
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

void ApplyConnectionSettings(BasicDeviceAccess::IBasicIA& access, const std::string& ipAddress) {
    access.SetInstrRQCPUType(ControllerAccess::TIaRQCPUType::ictCPU38);
    access.SetExpectedInstrSWId(VKT_SOFTWARE_ID);
    // The trim only decides whether there is an address; the text is passed on as given,
    // surrounding blanks included.
    if (!Rtl::Trim(ipAddress).empty()) access.SetInstrIPAddress(ipAddress);
    access.SetInstrSWRequiredVersion(REQUIRED_INSTR_SW_VERSION);
    access.SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck::svcDisabled);
    access.SetExeRunChannelWithSequenceId(true);
    // Activation comes last, so that all the settings above are in place when the access object
    // becomes active.
    access.SetActive(true);
}

// The online state is asked again before the second mode, so a connection lost while leaving the
// first one skips the second exit. Deactivation follows whether or not the instrument was online.
void ReleaseConnection(BasicDeviceAccess::IBasicIA& access) {
    if (access.IsOnline() && access.InRndMode()) access.ExitRnDMode();
    if (access.IsOnline() && access.InServiceMode()) access.ExitServiceMode();
    access.SetActive(false);
}

// ---- TStatusMediatingView

TStatusMediatingView::TStatusMediatingView(TfrmQslMain* form) : FForm(form), FItem(FMediator.Observers()->Add()) {
    // The handler is bound before the subscription below, so an update sent while subscribing
    // already finds it.
    FItem->OnBOValueUpdate = MediatorKit::TUpdateValueEvent::Bind<&TStatusMediatingView::BODataChangedHandler>(this);
    FMade.reset(TFactory::CreateInstance("TInstrumentStatusBOService"));
    // FMade owns the object and FService is only a view of it. When the object lacks the interface
    // FService stays null, and the handler and the destructor then do nothing.
    FService = dynamic_cast<TInstrumentStatusBOServiceInterface*>(FMade.get());
    if (!FService) return;
    FService->SubscribeInstrumentStatusUpdates(FItem);
    // The current state is fetched once here; after that the label changes only through updates.
    FForm->SetInstrumentState(FService->InstrumentStateToStr(FService->GetInstrumentState()));
}

// The service must drop FItem while both still exist: FMade and the mediator that supplied the
// item are destroyed right after this body.
TStatusMediatingView::~TStatusMediatingView() {
    if (FService) FService->UnsubscribeInstrumentStatusUpdates(FItem);
}

// Updates under other names are ignored. The variant carries the state as an integer, which is
// cast back to the enumeration before the service turns it into text.
void TStatusMediatingView::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    if (name != "InstrumentStatus" || !FService) return;
    FForm->SetInstrumentState(FService->InstrumentStateToStr(static_cast<TInstrumentState>(value.AsInteger())));
}

// ---- TLogoImage

TLogoImage::TLogoImage(Rtl::TComponent* owner) : TGraphicControl(owner), FPicture(Rtl::New<UiKit::TBitmap>()) {}

TLogoImage::~TLogoImage() { Rtl::FreeAndNil(FPicture); }

bool TLogoImage::LoadFromFile(const std::string& path) {
    const QImage image(QString::fromStdString(path));
    if (image.isNull()) return false;
    FPicture->SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The colour value keeps red in the lowest byte, the reverse of QRgb: red 0x12, green
            // 0x34, blue 0x56 becomes 0x563412.
            FPicture->SetPixel(x, y, static_cast<UiKit::TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16)));
        }
    Invalidate();
    return true;
}

void TLogoImage::Paint() {
    if (!FPicture->Empty()) Canvas().Draw(0, 0, *FPicture);
}

// ---- TfrmQslMain

TfrmQslMain::TfrmQslMain(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetName("frmQslMain");
    SetCaption(MainCaption);
    SetClientSize(1024, 740);
    pnlTop = Rtl::New<TTntCUIPanel>(this);
    pnlTop->SetName("pnlTop");
    pnlTop->SetParent(this);
    pnlTop->SetHeight(56);
    pnlTop->SetAlign(UiKit::alTop);
    const auto label = [this](const char* name, const char* caption, int left, int top, int width) {
        auto* l = Rtl::New<TTntCUILabel>(this);
        l->SetName(name);
        l->SetParent(pnlTop);
        l->SetCaption(caption);
        l->SetBounds(left, top, width, 20);
        return l;
    };
    imgJQN = Rtl::New<TLogoImage>(this);
    imgJQN->SetName("imgJQN");
    imgJQN->SetParent(pnlTop);
    imgJQN->SetBounds(8, 4, 96, 48);
    imgJQN->LoadFromFile(QCoreApplication::applicationDirPath().toStdString() + "/" + LogoFileName);
    lblUser = label("lblUser", "User:", 120, 6, 50);
    lblUserName = label("lblUserName", "", 175, 6, 200);
    lblDateTime = label("lblDateTime", "", 120, 30, 255);
    lblVersion = label("lblVersion", "", 400, 6, 250);
    lblInstrumentStateDescription = label("lblInstrumentStateDescription", "Instrument State:", 400, 30, 150);
    lblInstrumentState = label("lblInstrumentState", "", 555, 30, 300);
    pnlMain = Rtl::New<TTntCUIPanel>(this);
    pnlMain->SetName("pnlMain");
    pnlMain->SetParent(this);
    pnlMain->SetAlign(UiKit::alClient);
    tmrDateTime = Rtl::New<UiKit::TTimer>(this);
    // Every 30 seconds, so the shown time lags by about half a minute at most; FormShow fills the
    // label the first time.
    tmrDateTime->SetInterval(30000);
    tmrDateTime->OnTimer = [this](Rtl::TObject*) { tmrDateTimeTimer(); };
    tmrDateTime->SetEnabled(true);
    tmrResize = Rtl::New<UiKit::TTimer>(this);
    // Starts disabled: only FormResize arms it, and its handler switches it off again after one
    // tick.
    tmrResize->SetEnabled(false);
    tmrResize->SetInterval(500);
    tmrResize->OnTimer = [this](Rtl::TObject*) { tmrResizeTimer(); };
    QSActionList = Rtl::New<UiKit::TActionList>(this);
    QSActionList->SetName("QSActionList");
    ActionLists().push_back(QSActionList);
    actHelp = Rtl::New<CXControls::TCXAction>(this);
    actHelp->SetName("actHelp");
    actHelp->Caption = "Help";
    actHelp->ShortCut = "F1";
    actHelp->SetActionList(QSActionList);
    actTabWorkplace = Rtl::New<CXControls::TCXAction>(this);
    actTabWorkplace->SetName("actTabWorkplace");
    actTabWorkplace->AutoCheck = true;
    actTabWorkplace->SetActionList(QSActionList);
    LocalTrace1 = Rtl::New<TraceKit::TLocalTrace>(this);
    LocalTrace1->SetName("LocalTrace1");
    LocalTrace1->GlobalTrace = false;
    LocalTrace1->GlobalTracePort = 0;
    // Runs last because the start-up writes to the labels created above.
    FormCreate();
}

// The status view goes first, while the labels its handler writes to still exist. The trace hook
// is cleared under the same condition under which FormCreate set it.
TfrmQslMain::~TfrmQslMain() {
    FStatusView.reset();
    FSplashView.reset();
    if (auto* list = CXControls::GetActionpropertyList(); list && FStartedOK) list->OnTrace = nullptr;
}

// Loads the packages, then the framework, then the status view, and sets FStartedOK only at the
// end. Each early return therefore leaves it false, and RunProgram does not show the window.
// Failures are reported through HandleException, which posts the close for as long as the flag is
// false.
void TfrmQslMain::FormCreate() {
    FStartedOK = false;
    FSplashView = std::make_unique<AppFrameBaseViews::TSplashScreenMediatingView>();
    Rtl::Application()->OnException = Rtl::TExceptionEvent::Bind<&TfrmQslMain::HandleException>(this);
    try {
        const std::string path = GetXMLLoadingPath();
        std::error_code ec;
        // The error_code overload reports a path that cannot be examined as false instead of
        // throwing a filesystem error, so every unusable path ends in the same EXMLFileFailed.
        if (path.empty() || !std::filesystem::is_regular_file(path, ec))
            throw EXMLFileFailed("Could not load XML File:" + path);
        AppFrameBase::TInstanceLoader::GetInstance()->StartUp(path);
        SetOverview();
    } catch (const AppFrameBase::EStartUpFailed&) {
        // Unlike the XML and package failures below, this one does not return: the framework is
        // still loaded after the report.
        FStartupError = std::current_exception();
        HandleException(this, FStartupError);
    } catch (const EVersionCheckFailed&) {
        // Kept without a report, since the framework that raises alarms is not loaded yet;
        // FormShow raises the alarm from FStartupError.
        FStartupError = std::current_exception();
    } catch (const EXMLFileFailed&) {
        FStartupError = std::current_exception();
        HandleException(this, FStartupError);
        return;
    } catch (const ELoadPackage&) {
        FStartupError = std::current_exception();
        HandleException(this, FStartupError);
        return;
    } catch (const std::exception&) {
        // Whatever else a package raised while starting leaves the program usable: it goes on.
    }
    try {
        // The cast gives null for an object without the framework interface, and the throw below
        // turns that into a reported failure.
        FFramework.reset(dynamic_cast<TApplicationFrameworkInterface*>(TFactory::CreateInstance("TApplicationFramework")));
        if (!FFramework) throw EApplicationFrameworkStartupFailed("Could not load Framework");
    } catch (const std::exception&) {
        HandleException(this, std::current_exception());
        return;
    }
    FFramework->OnShowAlarmDialog = TOnShowAlarmDialog::Bind<&TfrmQslMain::HandleShowAlarmDialog>(this);
    FFramework->OnExitQS = [this](Rtl::TObject* sender) { StopQS(sender); };
    FFramework->OnStart = [this](Rtl::TObject* sender) { StartQS(sender); };
    try {
        FStatusView = std::make_unique<TStatusMediatingView>(this);
    } catch (const std::exception&) {
        // Without the status service's package the program cannot follow the instrument: it says so and closes.
        HandleException(this, std::current_exception());
        return;
    }
    SetOverview();
    if (auto* list = CXControls::GetActionpropertyList())
        list->OnTrace = [](double timeStamp, std::string& text, std::string& id, std::int32_t& level, bool&) {
            // The service is looked up for each entry, so the hook holds no pointer that could go
            // stale, and entries arriving without a service are dropped.
            if (auto* service = TApplicationFrameworkServiceInterface::GetInstance()) {
                service->AddApplicationTraceEntry(timeStamp, text, id, level);
                service->AddInstrumentTraceEntry(timeStamp, text, id, level);
            }
        };
    // From here on an error closes the program only if it is an XML or package failure, or if the
    // message is answered with Abort.
    FStartedOK = true;
}

void TfrmQslMain::DoShow() {
    UiKit::TForm::DoShow();
    // The window can be shown again later; the login must be posted only the first time.
    if (FShown) return;
    FShown = true;
    // The login runs once the window has come up, as a modal dialog of its own.
    Core::post([this, alive = std::weak_ptr<bool>(FAlive)] {
        if (!alive.expired()) FormShow();
    });
}

// Asks for the login unless the stored user is AutoLogin, then fills the labels, builds the user
// interface and connects the instrument. Any result but OK closes the window before the framework
// has built anything.
void TfrmQslMain::FormShow() {
    if (!FStartedOK) return;
    if (GetLoggedInUser() != AutoLogin) {
        int result = mrCancel;
        {
            std::unique_ptr<TfrmVKTLogon> logon(Rtl::New<TfrmVKTLogon>());
            // Posted before ShowModal because that call returns only when the dialog is finished;
            // the dialog's own loop runs the callback.
            if (OnLogonShown) Core::post([this, form = logon.get()] { OnLogonShown(*form); });
            result = logon->ShowModal();
        }
        if (result != mrOk) {
            Close();
            return;
        }
    }
    // Read again, because the dialog has stored the new name in the settings meanwhile.
    const std::string user = GetLoggedInUser();
    const std::string second = ServiceAccount(1).User;
    // The label shows an account's name, not the stored text: "AutoLogin" and the second account's
    // user both give the second account's name, anything else the first's.
    lblUserName->SetCaption(user == AutoLogin || user == second ? second : ServiceAccount(0).User);
    tmrDateTimeTimer();
    if (FFramework) {
        try {
            // The framework gets its main form before it is told to build the interface, and the
            // instrument is connected only once that has succeeded. An exception in any of these
            // steps skips the rest.
            FFramework->MainForm = this;
            FFramework->InitializeUserInterface();
            ConnectInstrument();
        } catch (const std::exception&) {
            HandleException(this, std::current_exception());
        }
        if (IsOf<EVersionCheckFailed>(FStartupError))
            if (auto* service = TApplicationFrameworkServiceInterface::GetInstance())
                service->RaiseAlarm(650000001, TAlarmAction{actShowMsgBox}, VersionCheckAlarmTitle, {},
                                    "650000001 Version Check Failed");
    }
    Core::PostMessage(Handle(), WM_HIDESPLASH, 0, 0);
}

// The message can arrive more than once, from FormShow and from each reported error. The global is
// cleared before the delete, so a later message finds null and returns.
void TfrmQslMain::HandleMessage(const Core::TMessage& message) {
    if (message.Msg != WM_HIDESPLASH || !frmSplash) return;
    TfrmSplash* splash = frmSplash;
    frmSplash = nullptr;
    delete splash;
}

void TfrmQslMain::DoClose() {
    FSplashView.reset();
    // A failing disconnect is reported but does not stop the closing, so the loop still ends.
    try {
        DisconnectInstrument();
    } catch (const std::exception&) {
        HandleException(this, std::current_exception());
    }
    UiKit::TForm::DoClose();
    Rtl::Application()->Terminate();
}

void TfrmQslMain::SetOverview() {
    std::string version;
    try {
        version = CXSysControls::TCXVersionInfo().FileVersion();
    } catch (const std::exception&) {
        // A program file without a version resource shows no number.
    }
    lblVersion->SetCaption("Version: " + version);
}

void TfrmQslMain::tmrDateTimeTimer() {
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    lblDateTime->SetCaption((locale.toString(now.date(), QLocale::ShortFormat) + "  " +
                             locale.toString(now.time(), QLocale::ShortFormat)).toStdString());
}

void TfrmQslMain::Resized() {
    UiKit::TForm::Resized();
    FormResize();
}

// Suspends alignment at the first size change and lets the timer resume it. With changes at 0, 100
// and 400 ms, the first starts the 500 ms timer, the others return because alignment is already
// disabled, and one alignment at about 500 ms serves all three.
void TfrmQslMain::FormResize() {
    // Sizes set while the window is being built come before its timer.
    if (!tmrResize || AlignDisabled()) return;
    DisableAlign();
    tmrResize->SetEnabled(false);
    tmrResize->SetEnabled(true);
}

void TfrmQslMain::tmrResizeTimer() {
    tmrResize->SetEnabled(false);
    // Keeps EnableAlign paired with the DisableAlign in FormResize; a tick without a suspended
    // alignment changes nothing.
    if (!AlignDisabled()) return;
    ++FRealignCount;
    EnableAlign();
}

// A state text of "Ready" gives a title of MainCaption followed by " - Ready".
void TfrmQslMain::SetInstrumentState(const std::string& text) {
    lblInstrumentState->SetCaption(text);
    std::string caption = MainCaption;
    caption.append(" - ").append(text);
    SetCaption(caption);
    if (OnReport) OnReport(caption);
}

// Takes the access object from AccessProvider if one is set, otherwise from the factory. Without
// an object nothing is connected, and DisconnectInstrument later returns at once.
void TfrmQslMain::ConnectInstrument() {
    FAccess = AccessProvider ? AccessProvider()
                             : Rtl::Supports<BasicDeviceAccess::IBasicIA>(
                                   DeviceAccessFactory::TInstrAccessFactory().GetVktDeviceAccess());
    if (!FAccess) return;
    std::string ip;
    if (auto* service = TApplicationFrameworkServiceInterface::GetInstance()) {
        // The list is owned here and freed at the end of the block. Without a service or settings
        // the address stays empty, which leaves the access object's own in force.
        std::unique_ptr<Rtl::TStringList> settings(service->GetConfigurationSettings("Instrument"));
        if (settings) ip = settings->Values("IPAddress");
    }
    ApplyConnectionSettings(*FAccess, ip);
}

// FAccess is cleared before the release, so if leaving a mode throws, a second call does not try
// again. The local reference keeps the object usable meanwhile.
void TfrmQslMain::DisconnectInstrument() {
    if (!FAccess) return;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> access = FAccess;
    FAccess = nullptr;
    ReleaseConnection(*access);
}

void TfrmQslMain::ShutDown() { Close(); }

// Decides first whether the error is fatal, then hides the splash and reports. With the framework
// service present the report is an alarm; without it a message box appears, whose Abort answer
// also makes the error fatal.
void TfrmQslMain::HandleException(Rtl::TObject*, const std::exception_ptr& e) {
    bool close = !FStartedOK || IsOf<EXMLFileFailed>(e) || IsOf<ELoadPackage>(e);
    Core::PostMessage(Handle(), WM_HIDESPLASH, 0, 0);
    const std::string message = MessageOf(e);
    if (OnReport) OnReport(message);
    if (auto* service = TApplicationFrameworkServiceInterface::GetInstance()) {
        service->RaiseAlarm(650000002, TAlarmAction{actShowMsgBox, actShowAdditionalText}, ExceptionAlarmTitle, {},
                            "650000002 " + message);
    } else if (AppFrameBaseViews::TDlgCUIMessage::ShowMessage(message, mtError, TMsgDlgButtons{mbOK, mbAbort}) ==
               mrAbort) {
        close = true;
    }
    // Closing from inside the start-up would end the program before its loop runs: it waits for the loop.
    if (close)
        Core::post([this, alive = std::weak_ptr<bool>(FAlive)] {
            if (!alive.expired()) ShutDown();
        });
}

// Abort in an alarm dialog ends the message loop; the answer is still returned to the framework.
int TfrmQslMain::HandleShowAlarmDialog(Rtl::TObject*, const std::string& msg, TMsgDlgType type,
                                       TMsgDlgButtons buttons) {
    const int result = AppFrameBaseViews::TDlgCUIMessage::ShowMessage(msg, type, buttons);
    if (result == mrAbort) Rtl::Application()->Terminate();
    return result;
}

void TfrmQslMain::StartQS(Rtl::TObject*) {}

void TfrmQslMain::StopQS(Rtl::TObject*) { ShutDown(); }

// ---- The program

namespace {
// Does not own the window: it is set only while the block in RunProgram holds it, and CloseProgram
// tests it for null.
TfrmQslMain* gMainWindow = nullptr;
} // namespace

void CloseProgram() {
    if (gMainWindow && !gMainWindow->Closed())
        gMainWindow->Close();
    else
        Rtl::Application()->Terminate();
}

int RunProgram() {
    // Declared first, so the lock is released last, after the shutdown and the saving of the
    // actions.
    TInstanceMarker marker;
    if (!FirstInstance(marker)) return 0;
    // The global list owns it from here.
    auto* actions = new CXControls::TActionPropertyList("VKT");
    CXControls::SetActionPropertyList(actions);
    actions->LoadAllActionsFromFile("QSAll.CXQ");
    frmSplash = Rtl::New<TfrmSplash>();
    if (AppFrameBase::TInstanceLoader::GetInstance()->SplashScreen) frmSplash->Show();
    // The splash object exists even when it is not shown, so the text can be set either way.
    frmSplash->SetActionText("Creating Main Form");
    Rtl::Application()->Title = ApplicationTitle;
    int code = 0;
    {
        // The block destroys the window before the loader shuts down, and while the action list
        // its destructor asks for is still registered.
        std::unique_ptr<TfrmQslMain> main(Rtl::New<TfrmQslMain>());
        gMainWindow = main.get();
        // A start-up that failed closes the program without showing the window.
        if (main->StartedOK()) main->Show();
        code = Rtl::Application()->Run();
        // The handler is bound to the window, so it must be removed before the window goes.
        Rtl::Application()->OnException = nullptr;
        gMainWindow = nullptr;
    }
    // Already null if the hide message was handled, in which case the delete does nothing;
    // otherwise the splash is freed here.
    delete frmSplash;
    frmSplash = nullptr;
    AppFrameBase::TInstanceLoader::GetInstance()->ShutDown();
    actions->SaveAllActionsToFile();
    CXControls::SetActionPropertyList(nullptr);
    return code;
}

} // namespace VKTService
