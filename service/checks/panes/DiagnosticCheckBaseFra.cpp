#include "service/checks/panes/DiagnosticCheckBaseFra.h"

#include "service/access/basic/BasicIA.h"
#include "service/access/basic/BasicIAObserver.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/access/plate/VktDeviceAccessIntf.h"
#include "service/framework/base/AlarmMgrInterface.h"
#include "service/framework/views/CUIMessageDlg.h"
#include "service/framework/views/alarms/HTMLHelpView.h"

#include "instrument/controller/IaStrings.h"
#include "platform/core/MessageTarget.h"
#include "platform/rtl/Packages.h"

#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::idsFinished;
using CheckCore::idsInit;
using CheckCore::idsRunning;

namespace {

std::mutex& FolderLock() {
    static std::mutex lock;
    return lock;
}
std::string& FolderSetting() {
    static std::string folder;
    return folder;
}

std::mutex& FormsLock() {
    static std::mutex lock;
    return lock;
}
std::map<std::string, TCheckFormFactory>& Forms() {
    static std::map<std::string, TCheckFormFactory> forms;
    return forms;
}

std::string ReadFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::function<void(TFraDiagnosticCheckBase&)> TFraDiagnosticCheckBase::OnFormShown;

// The instrument state events, carried from the event thread to the form on the main loop.
class TFraDiagnosticCheckBase::TEventTarget : public Core::TMessageTarget {
public:
    explicit TEventTarget(TFraDiagnosticCheckBase& form) : FForm(form) {}
    void HandleMessage(const Core::TMessage& message) override {
        if (message.Msg == WM_INSTRUMENT_STATE) FForm.InstrumentStateChanged(static_cast<int>(message.WParam));
    }

private:
    TFraDiagnosticCheckBase& FForm;
};

TFraDiagnosticCheckBase::TFraDiagnosticCheckBase(Rtl::TComponent* owner, int checkNumber)
    : TFrmCUIBase(owner), FCheckNumber(checkNumber), FEvents(std::make_unique<TEventTarget>(*this)) {
    SetName("FraDiagnosticCheckBase");
    SetClientSize(kFormClientWidth, kFormClientHeight);
    // A dialog without border icons: it closes through Cancel.
    Widget()->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    pnlBack->CUI()->SetColorScheme(csCustom);
    pnlBack->CUI()->SetColorBackground(kFormColor);
    // The back panel lies below the painted caption bar already.
    const int top = 4;

    vwrDescription = Rtl::New<AppFrameViews::THtmlViewer>(this);
    vwrDescription->SetName("vwrDescription");
    vwrDescription->SetParent(pnlBack);
    vwrDescription->SetBounds(9, top, kDescriptionWidth, kDescriptionHeight);

    pnlInstructionBackground = MakePanel("pnlInstructionBackground", pnlBack, 9, top + 247, kDescriptionWidth, 56);
    pnlInstructionBackground->CUI()->SetColorScheme(csAreaTooltip);
    pnlInstruction = MakePanel("pnlInstruction", pnlInstructionBackground, 2, 2, kDescriptionWidth - 4, 52);
    pnlInstruction->CUI()->SetColorScheme(csAreaTooltip);
    pnlInstruction->SetBevelOuter(bvNone);
    lblInstruction = Rtl::New<TTntCUILabel>(this);
    lblInstruction->SetName("lblInstruction");
    lblInstruction->SetParent(pnlInstruction);
    lblInstruction->SetBounds(6, 4, kDescriptionWidth - 16, 44);
    lblInstruction->SetWordWrap(true);
    lblInstruction->SetCaption("");

    // Output area (left) and input area (right).
    const int areaTop = top + 309;
    pnlOutput = MakePanel("pnlOutput", pnlBack, 9, areaTop, 459, 170);
    pnlOutput->SetEnabled(false);
    lblCheckOutput = Rtl::New<TTntCUILabel>(this);
    lblCheckOutput->SetName("lblCheckOutput");
    lblCheckOutput->SetParent(pnlOutput);
    lblCheckOutput->SetBounds(8, 6, 440, 18);
    lblCheckOutput->SetCaption("");
    TTntCUILabel** labels[] = {&lblOutput1, &lblOutput2, &lblOutput3, &lblOutput4};
    TTntCUIPanel** values[] = {&pnlOutputValue1, &pnlOutputValue2, &pnlOutputValue3, &pnlOutputValue4};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        TTntCUILabel* label = Rtl::New<TTntCUILabel>(this);
        label->SetName("lblOutput" + n);
        label->SetParent(pnlOutput);
        label->SetBounds(8, 30 + i * 34, 250, 24);
        label->SetCaption("");
        *labels[i] = label;
        TTntCUIPanel* value = MakePanel(("pnlOutputValue" + n).c_str(), pnlOutput, 266, 28 + i * 34, 185, 28);
        value->CUI()->SetColorScheme(csAreaTabSelected);
        value->SetVisible(false);
        *values[i] = value;
    }

    pnlInput = MakePanel("pnlInput", pnlBack, 474, areaTop, 194, 170);
    btnStart = MakeButton("btnStart", "Start", 12, 8);
    btnYes = MakeButton("btnYes", "Yes", 12, 50);
    btnNext = MakeButton("btnNext", "Next", 12, 92);
    btnNo = MakeButton("btnNo", "No", 12, 92);
    btnNext->SetEnabled(false);
    btnYes->SetEnabled(false);
    btnYes->SetVisible(false);
    btnNo->SetEnabled(false);
    btnNo->SetVisible(false);
    pnlTestResult = MakePanel("pnlTestResult", pnlInput, 12, 134, 170, 30);
    pnlTestResult->CUI()->SetColorScheme(csAreaTabSelected);
    pnlTestResult->SetCaption("");
    pbaCheck = Rtl::New<TTntCUIProgressBar>(this);
    pbaCheck->SetName("pbaCheck");
    pbaCheck->SetParent(pnlOutput);
    pbaCheck->SetBounds(8, 146, 443, 16);
    pbaCheck->SetVisible(false);

    pnlFooter = MakePanel("pnlFooter", pnlBack, 9, areaTop + 176, kDescriptionWidth, 44);
    pnlFooter->SetBevelOuter(bvNone);
    pnlFooter->CUI()->SetColorScheme(csCustom);
    pnlFooter->CUI()->SetColorBackground(kFormColor);
    pnlTestState = MakePanel("pnlTestState", pnlFooter, 0, 4, 459, 36);
    btnCancel = Rtl::New<TTntCUIButton>(this);
    btnCancel->SetName("btnCancel");
    btnCancel->SetParent(pnlFooter);
    btnCancel->SetBounds(477, 4, 170, 36);
    btnCancel->SetCaption("Cancel");
    btnCancel->GetCUI()->SetColorScheme(csAreaActivatable);

    btnStart->OnClick = [this](Rtl::TObject*) { btnStartClick(); };
    btnNext->OnClick = [this](Rtl::TObject*) { btnNextClick(); };
    btnYes->OnClick = [this](Rtl::TObject*) { btnYesClick(); };
    btnNo->OnClick = [this](Rtl::TObject*) { btnNoClick(); };
    btnCancel->OnClick = [this](Rtl::TObject*) { btnCancelClick(); };
    OnClose = [this](Rtl::TObject*) { FormClosed(); };

    // The job's notifications, through the mediator on the main loop.
    FMediator = Rtl::New<MediatorKit::TModelGUIMediator>(this);
    FObserver = FMediator->Observers()->Add();
    FObserver->GUI = this;
    FObserver->OnBOValueUpdate = MediatorKit::TUpdateValueEvent::Bind<&TFraDiagnosticCheckBase::BODataChangedHandler>(this);
    FObserver->OnBOObjectUpdate = MediatorKit::TMgmUpdateEvent::Bind<&TFraDiagnosticCheckBase::BOObjectChangedHandler>(this);

    // New alarms, raised anywhere while the check runs.
    FAlarmMediator = std::make_unique<MediatorKit::TModelGUIMediator>();
    FAlarmObserver = FAlarmMediator->Observers()->Add();
    FAlarmObserver->OnObjectWithStatusUpdate =
        MediatorKit::TUpdateWithStatusEvent::Bind<&TFraDiagnosticCheckBase::BOAlarmHandler>(this);
    AppFrameBase::SubjectNewAlarmInstance()->Attach(FAlarmObserver);

    // Instrument state events.
    auto access = DeviceAccessFactory::TInstrAccessFactory().GetVktDeviceAccess();
    FBasicIASubject = Rtl::Supports<BasicDeviceAccess::IBasicIASubject>(access);
    if (FBasicIASubject) {
        auto observer = BasicDeviceAccess::TAggObjOrNot::Create<BasicDeviceAccess::TBasicIAObserver>();
        observer->OnUpdateSet([this](const Rtl::Intf<Rtl::IInterface>& sender, std::int32_t eventNr,
                                     const std::string& data) { BOInstrEventHandler(sender, eventNr, data); });
        FInstrStateObserver = observer;
        FBasicIASubject->Attach(BasicDeviceAccess::kEventInstrumentState, FInstrStateObserver);
    }

    SetTestState(csAreaTabSelected, CheckCore::STATE_READY);
}

TFraDiagnosticCheckBase::~TFraDiagnosticCheckBase() {
    FreeCheck();
    AppFrameBase::SubjectNewAlarmInstance()->Detach(FAlarmObserver);
    FAlarmMediator.reset();
    // A detach waits for a running event handler, which only posts to FEvents.
    if (FBasicIASubject && FInstrStateObserver) FBasicIASubject->Detach(FInstrStateObserver);
    FInstrStateObserver = nullptr;
    FBasicIASubject = nullptr;
    FEvents.reset();
    SetBusy(false);
}

TTntCUIButton* TFraDiagnosticCheckBase::MakeButton(const char* name, const char* caption, int left, int top) {
    TTntCUIButton* button = Rtl::New<TTntCUIButton>(this);
    button->SetName(name);
    button->SetParent(pnlInput);
    button->SetBounds(left, top, 170, 36);
    button->SetCaption(caption);
    button->GetCUI()->SetColorScheme(csAreaActivatable);
    return button;
}

TTntCUIPanel* TFraDiagnosticCheckBase::MakePanel(const char* name, UiKit::TWinControl* parent, int left, int top,
                                                 int width, int height) {
    TTntCUIPanel* panel = Rtl::New<TTntCUIPanel>(this);
    panel->SetName(name);
    panel->SetParent(parent);
    panel->SetBounds(left, top, width, height);
    panel->SetCaption("");
    return panel;
}

void TFraDiagnosticCheckBase::SetCheck(std::unique_ptr<CheckCore::TVktCheckBase> check) {
    FreeCheck();
    FDiagnosticCheck = std::move(check);
    if (!FDiagnosticCheck) return;
    FDiagnosticCheck->Attach(FObserver);
    FDiagnosticCheck->SetName(Caption());
}

void TFraDiagnosticCheckBase::FreeCheck() {
    if (!FDiagnosticCheck) return;
    FDiagnosticCheck->EndWorker();
    FDiagnosticCheck->Detach(FObserver);
    FDiagnosticCheck.reset();
}

// ---- state panel and cursor

void TFraDiagnosticCheckBase::SetTestState(TColorScheme scheme, const std::string& caption) {
    pnlTestState->CUI()->SetColorScheme(scheme);
    pnlTestState->SetCaption(caption);
}

void TFraDiagnosticCheckBase::SetTestStateCaption(const std::string& caption) { pnlTestState->SetCaption(caption); }

std::string TFraDiagnosticCheckBase::TestState() const { return pnlTestState->Caption(); }
TColorScheme TFraDiagnosticCheckBase::TestStateScheme() const { return pnlTestState->CUI()->ColorScheme(); }

void TFraDiagnosticCheckBase::SetBusy(bool busy) {
    if (busy == FBusy) return;
    FBusy = busy;
    if (busy) UiKit::TScreen::Instance().BeginBusy();
    else UiKit::TScreen::Instance().EndBusy();
}

// ---- form events

void TFraDiagnosticCheckBase::FormShow() { ShowHtmlHelp(HtmlHelpFile(FCheckNumber)); }

void TFraDiagnosticCheckBase::FormActivate() {
    Repaint();
    if (FDiagnosticCheck) FDiagnosticCheck->Resume();
}

void TFraDiagnosticCheckBase::FormClose() {
    StopCheck(ServiceDefinitions::istService);
    TerminateCheckThread();
}

void TFraDiagnosticCheckBase::FormClosed() {
    if (FClosed) return;
    FClosed = true;
    FormClose();
    if (ModalResult() == 0) SetModalResult(ServiceDefinitions::mrCancel);
}

void TFraDiagnosticCheckBase::TerminateCheckThread() {
    if (!FDiagnosticCheck) return;
    if (!FDiagnosticCheck->IsSuspended()) FDiagnosticCheck->Suspend();
    FDiagnosticCheck->Terminate();
    // A worker that never started counts as terminated at once.
    while (!FDiagnosticCheck->IsTerminated()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int TFraDiagnosticCheckBase::ShowModal() {
    SetModalResult(0);
    FClosed = false;
    Widget()->setWindowModality(Qt::ApplicationModal);
    Show();
    FormShow();
    FormActivate();
    if (OnFormShown) OnFormShown(*this);
    const int result = WaitForModalResult();
    FormClosed();
    Hide();
    return result;
}

// ---- buttons

void TFraDiagnosticCheckBase::btnStartClick() {
    SetBusy(true);
    if (FDiagnosticCheck && FDiagnosticCheck->IsSuspended()) FDiagnosticCheck->Resume();
    btnStart->SetEnabled(false);
    btnNext->SetEnabled(false);
    SetTestState(csAreaTabSelected, CheckCore::STATE_RUNNING);
    if (FDiagnosticCheck) FDiagnosticCheck->SetLastAction(CheckCore::LBT_START);
}

void TFraDiagnosticCheckBase::btnNextClick() {
    SetBusy(true);
    btnNext->SetEnabled(false);
    SetTestState(csAreaTabSelected, CheckCore::STATE_RUNNING);
    if (FDiagnosticCheck) FDiagnosticCheck->SetLastAction(CheckCore::LBT_OK);
}

void TFraDiagnosticCheckBase::btnYesClick() {
    SetBusy(true);
    btnYes->SetEnabled(false);
    btnNo->SetEnabled(false);
    SetTestStateCaption(CheckCore::STATE_RUNNING);
    if (FDiagnosticCheck) FDiagnosticCheck->SetLastAction(CheckCore::LBT_YES);
}

void TFraDiagnosticCheckBase::btnNoClick() {
    SetBusy(true);
    btnYes->SetEnabled(false);
    btnNo->SetEnabled(false);
    SetTestState(csAreaTabSelected, CheckCore::STATE_RUNNING);
    if (FDiagnosticCheck) FDiagnosticCheck->SetLastAction(CheckCore::LBT_NO);
}

void TFraDiagnosticCheckBase::btnCancelClick() {
    if (FDiagnosticCheck) {
        const CheckCore::TCheckState state = FDiagnosticCheck->CheckState();
        if (state == idsRunning || state == idsInit) {
            FDiagnosticCheck->AbortCheck();
            CheckDone(false);
        }
    }
    SetBusy(true);
    SetTestState(csAreaTabSelected, CheckCore::STATE_CLOSING);
    if (FDiagnosticCheck) FDiagnosticCheck->ResetCheck();
    SetBusy(false);
    Close();
}

// ---- notifications

void TFraDiagnosticCheckBase::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    if (name == CheckCore::NOTIFY_USER_INFO) SetUserInfo(value.AsString());
    else if (name == CheckCore::NOTIFY_SHOW_ERROR) ShowErrorDialog(value.AsString());
    else if (name == CheckCore::NOTIFY_SHOW_WARNING) ShowWarningDialog(value.AsString());
    else if (name == CheckCore::NOTIFY_SHOW_INFO) ShowInfoDialog(value.AsString());
    else if (name == CheckCore::NOTIFY_ENABLE_NEXT_STEP) EnableNextStep(value.AsBoolean());
    else if (name == CheckCore::NOTIFY_ENABLE_YES_NO) EnableYesNoDecision(value.AsBoolean());
    else if (name == CheckCore::NOTIFY_ENABLE_SELECTION) EnableSelection(value.AsInteger());
    else if (name == CheckCore::NOTIFY_ENABLE_PROGRESS) EnableProgress(value.AsBoolean());
    else if (name == CheckCore::NOTIFY_PROGRESS_STEP) SetProgress(value.AsInteger());
    else if (name == CheckCore::NOTIFY_CHECK_DONE) CheckDone(value.AsBoolean());
}

void TFraDiagnosticCheckBase::SetUserInfo(const std::string& text) { lblInstruction->SetCaption(text); }

void TFraDiagnosticCheckBase::EnableNextStep(bool isEnabled) {
    btnYes->SetVisible(false);
    btnNo->SetVisible(false);
    btnNext->SetVisible(true);
    btnNext->SetEnabled(isEnabled);
    if (isEnabled) {
        SetBusy(false);
        SetTestState(csAreaTabSelected, CheckCore::STATE_READY);
    }
}

void TFraDiagnosticCheckBase::EnableYesNoDecision(bool isEnabled) {
    btnNext->SetVisible(false);
    btnYes->SetVisible(true);
    btnNo->SetVisible(true);
    btnYes->SetEnabled(isEnabled);
    btnNo->SetEnabled(isEnabled);
    if (isEnabled) {
        SetBusy(false);
        SetTestState(csAreaTabSelected, CheckCore::STATE_READY);
    }
}

void TFraDiagnosticCheckBase::EnableSelection(int) {
    SetBusy(false);
    SetTestState(csAreaTabSelected, CheckCore::STATE_READY);
}

void TFraDiagnosticCheckBase::EnableProgress(bool isEnabled) {
    pbaCheck->SetPosition(0);
    pbaCheck->SetVisible(isEnabled);
}

void TFraDiagnosticCheckBase::SetProgress(int position) { pbaCheck->SetPosition(position); }

void TFraDiagnosticCheckBase::ShowErrorDialog(const std::string& errorText) {
    if (FDiagnosticCheck) FDiagnosticCheck->Suspend();
    AppFrameBaseViews::TDlgCUIMessage::ShowMessage(errorText + "\nRestart the check", ServiceDefinitions::mtError,
                                                   ServiceDefinitions::TMsgDlgButtons{ServiceDefinitions::mbOK});
    FormActivate();
}

void TFraDiagnosticCheckBase::ShowWarningDialog(const std::string& text) {
    if (FDiagnosticCheck) FDiagnosticCheck->Suspend();
    AppFrameBaseViews::TDlgCUIMessage::ShowMessage(text, ServiceDefinitions::mtWarning,
                                                   ServiceDefinitions::TMsgDlgButtons{ServiceDefinitions::mbOK});
    FormActivate();
}

void TFraDiagnosticCheckBase::ShowInfoDialog(const std::string& text) {
    if (FDiagnosticCheck) FDiagnosticCheck->Suspend();
    AppFrameBaseViews::TDlgCUIMessage::ShowMessage(text, ServiceDefinitions::mtInformation,
                                                   ServiceDefinitions::TMsgDlgButtons{ServiceDefinitions::mbOK});
    FormActivate();
}

void TFraDiagnosticCheckBase::CheckDone(bool checkPassed) {
    SetBusy(false);
    btnStart->SetEnabled(false);
    btnNext->SetEnabled(false);
    lblInstruction->SetCaption("");
    SetTestState(csAreaTabSelected, CheckCore::STATE_FINISHED);
    pnlTestResult->CUI()->SetColorScheme(checkPassed ? csCondNormal : csCondAlarm);
    pnlTestResult->SetCaption(checkPassed ? CheckCore::RESULT_PASSED : CheckCore::RESULT_FAILED);
}

void TFraDiagnosticCheckBase::StopCheck(ServiceDefinitions::TInstrumentState instrState) {
    SetBusy(true);
    if (instrState == ServiceDefinitions::istFailure) {
        SetTestState(csCondAlarm, CheckCore::STATE_HALTED);
    } else {
        SetTestStateCaption(CheckCore::STATE_STOPPED);
        if (instrState == ServiceDefinitions::istService) pnlTestState->CUI()->SetColorScheme(csAreaTabSelected);
    }
    SetBusy(false);
}

void TFraDiagnosticCheckBase::BOInstrEventHandler(const Rtl::Intf<Rtl::IInterface>&, int eventNr,
                                                  const std::string& data) {
    if (eventNr != BasicDeviceAccess::kEventInstrumentState) return;
    const int state = ControllerAccess::IaStrings::StrToIntSave(data);
    // The handle stays valid while the form lives; a message for a gone form is dropped.
    Core::PostMessage(FEvents->Handle(), WM_INSTRUMENT_STATE, static_cast<std::uintptr_t>(state), 0);
}

void TFraDiagnosticCheckBase::InstrumentStateChanged(int state) {
    StopCheck(static_cast<ServiceDefinitions::TInstrumentState>(state));
}

std::string TFraDiagnosticCheckBase::GetParsedErrorMessage(const ServiceDefinitions::TAlarm& alarm) {
    // The alarm's text begins with its number; the number itself is what stands there.
    return std::to_string(alarm.Number);
}

void TFraDiagnosticCheckBase::BOAlarmHandler(Rtl::TObject* bo, int status) {
    auto* alarm = dynamic_cast<ServiceDefinitions::TAlarm*>(bo);
    if (status != 1 || !alarm || alarm->Severity != ServiceDefinitions::TSeverity::Error) return;
    const std::string number = GetParsedErrorMessage(*alarm);
    if (alarm->Number == kAlarmWithoutQuestion) return;
    const std::string name = FDiagnosticCheck ? FDiagnosticCheck->Name() : Caption();
    const int answer = AppFrameBaseViews::TDlgCUIMessage::ShowMessage(
        "An error occured during the check: \"" + name + "\"\n\n" + number + "\nDo you want to continue ?",
        ServiceDefinitions::mtError,
        ServiceDefinitions::TMsgDlgButtons{ServiceDefinitions::mbOK, ServiceDefinitions::mbAbort});
    if (answer != ServiceDefinitions::mrOk) StopCheck(ServiceDefinitions::istService);
}

// ---- help page

void TFraDiagnosticCheckBase::ShowHtmlHelp(const std::string& fileName) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return;
    vwrDescription->LoadHtml(ReadFile(fileName));
}

std::string TFraDiagnosticCheckBase::HtmlBaseFolder() {
    std::lock_guard<std::mutex> g(FolderLock());
    return FolderSetting().empty() ? Rtl::ProgramFolder() : FolderSetting();
}

void TFraDiagnosticCheckBase::SetHtmlBaseFolder(const std::string& folder) {
    std::lock_guard<std::mutex> g(FolderLock());
    FolderSetting() = folder;
}

std::string TFraDiagnosticCheckBase::HtmlHelpFile(int checkNumber) {
    return (std::filesystem::path(HtmlBaseFolder()) / "html" / ("DiagnosticCheck_" + std::to_string(checkNumber) + ".html"))
        .string();
}

// ---- the forms by class name

TCheckFormFactory RegisterCheckForm(const std::string& className, TCheckFormFactory factory) {
    std::lock_guard<std::mutex> g(FormsLock());
    TCheckFormFactory& entry = Forms()[className];
    TCheckFormFactory previous = std::move(entry);
    entry = std::move(factory);
    return previous;
}

void UnregisterCheckForm(const std::string& className) {
    std::lock_guard<std::mutex> g(FormsLock());
    Forms().erase(className);
}

TFraDiagnosticCheckBase* CreateCheckForm(const std::string& className, int checkNumber) {
    TCheckFormFactory factory;
    {
        std::lock_guard<std::mutex> g(FormsLock());
        auto it = Forms().find(className);
        if (it == Forms().end()) return nullptr;
        factory = it->second;
    }
    return factory(checkNumber);
}

} // namespace CheckPanes
