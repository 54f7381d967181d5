#pragma once
// Unit DiagnosticCheckBaseFra: the modal dialog in which one diagnostic check runs. It shows the check's help
// page, the current instruction, the buttons that answer the job's waits, up to four output values, a progress
// bar, the test state and the result. Each check has a form class of its own derived from it: the derived
// form's constructor creates the check (SetCheck), its destructor may free it first (FreeCheck).
//
// The job's notifications reach the form through its mediator on the main loop. Instrument state events arrive
// on the access object's event thread while its subject is locked: the handler only posts them to the main loop,
// where StopCheck runs. Closing the form terminates the worker and joins it before the job goes.

#include "service/checks/core/CheckDefinitions.h"
#include "service/checks/core/VktCheckBase.h"

#include "service/access/basic/BasicIAObserverIntf.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/views/CUIBaseFrm.h"
#include "service/packs/cuicontrols/CUIButtons.h"
#include "service/packs/cuicontrols/CUIEdit.h"
#include "service/packs/cuicontrols/CUIGlobalConstants.h"
#include "service/packs/cuicontrols/CUIPanels.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AppFrameViews {
class THtmlViewer;
}

namespace CheckPanes {

// Colours for the derived forms (0x02BBGGRR).
inline constexpr UiKit::TColor clVKTRed = 0x026666FF;
inline constexpr UiKit::TColor clVKTYellow = 0x0233CCFF;
inline constexpr UiKit::TColor clVKTGreen = 0x0299CC99;
// The dialog's background and the buttons' activatable background.
inline constexpr UiKit::TColor kFormColor = 0x02DCC5B3;
inline constexpr UiKit::TColor kButtonColor = 0x02E0AD80;
inline constexpr int kFormClientWidth = 677, kFormClientHeight = 554;
inline constexpr int kDescriptionWidth = 659, kDescriptionHeight = 241;
// The alarm whose error does not ask the technician whether to go on.
inline constexpr std::uint32_t kAlarmWithoutQuestion = 101400020;
// The message that carries an instrument state event to the main loop (the state in its first parameter).
inline constexpr std::uint32_t WM_INSTRUMENT_STATE = 0x0400 + 1034;

class TFraDiagnosticCheckBase : public AppFrameBaseViews::TFrmCUIBase {
    TN_CLASS(TFraDiagnosticCheckBase, AppFrameBaseViews::TFrmCUIBase)
public:
    // Lays the dialog out and runs the create steps: mediator and observer item, the new-alarm subscription,
    // the instrument state events, "Ready".
    TFraDiagnosticCheckBase(Rtl::TComponent* owner, int checkNumber);
    // Frees the job if the derived form has not (terminating and joining its worker), then the mediator, and
    // detaches the instrument observer.
    ~TFraDiagnosticCheckBase() override;

    // The derived form's constructor hands over its job: the observer item is attached to it and its Name set
    // to the form's caption. The form owns the job from then on.
    void SetCheck(std::unique_ptr<CheckCore::TVktCheckBase> check);
    // Terminates and joins the worker, then frees the job (nothing without one).
    void FreeCheck();
    CheckCore::TVktCheckBase* DiagnosticCheck() const { return FDiagnosticCheck.get(); }
    int CheckNumber() const { return FCheckNumber; }

    // Virtual operations of the form.
    virtual void StopCheck(ServiceDefinitions::TInstrumentState instrState);
    virtual void CheckDone(bool checkPassed);
    virtual void BODataChangedHandler(const std::string& name, Rtl::Variant& value);
    virtual void BOAlarmHandler(Rtl::TObject* bo, int status);
    virtual void BOObjectChangedHandler(Rtl::TObject* gui, Rtl::TObject* bo) {}
    // On the access object's event thread: only hands the state to the main loop.
    virtual void BOInstrEventHandler(const Rtl::Intf<Rtl::IInterface>& sender, int eventNr, const std::string& data);

    // Form events (shown: help page, then the first activation, which starts the worker).
    void FormShow();
    void FormActivate();
    void FormClose();

    // Button handlers.
    void btnStartClick();
    void btnNextClick();
    void btnYesClick();
    void btnNoClick();
    void btnCancelClick();

    // View operations of the notifications.
    void SetUserInfo(const std::string& text);
    void EnableNextStep(bool isEnabled);
    void EnableYesNoDecision(bool isEnabled);
    virtual void EnableSelection(int selection);
    void EnableProgress(bool isEnabled);
    void SetProgress(int position);
    void ShowErrorDialog(const std::string& errorText);
    void ShowWarningDialog(const std::string& text);
    void ShowInfoDialog(const std::string& text);
    // Loads the page when the file exists; the viewer keeps its content otherwise.
    void ShowHtmlHelp(const std::string& fileName);
    // The alarm's number as text (the first word of its message).
    static std::string GetParsedErrorMessage(const ServiceDefinitions::TAlarm& alarm);
    void TerminateCheckThread();

    // The help page's file of a check: <program folder>/html/DiagnosticCheck_<number>.html.
    static std::string HtmlHelpFile(int checkNumber);
    // The folder the html folder lies in (the program's folder unless set; tests set their own).
    static std::string HtmlBaseFolder();
    static void SetHtmlBaseFolder(const std::string& folder);

    // Shows the form modally: FormShow, FormActivate, then the main loop until the form closes.
    int ShowModal();
    // Called with every form once it is shown modally, before the loop waits (tests answer from here).
    static std::function<void(TFraDiagnosticCheckBase&)> OnFormShown;

    AppFrameViews::THtmlViewer* vwrDescription;
    CUIControls::TTntCUIPanel* pnlInstruction;
    CUIControls::TTntCUIPanel* pnlInstructionBackground;
    CUIControls::TTntCUILabel* lblInstruction;
    CUIControls::TTntCUIPanel* pnlInput;
    CUIControls::TTntCUIButton* btnStart;
    CUIControls::TTntCUIButton* btnNext;
    CUIControls::TTntCUIButton* btnYes;
    CUIControls::TTntCUIButton* btnNo;
    CUIControls::TTntCUIPanel* pnlOutput;
    CUIControls::TTntCUILabel* lblOutput1;
    CUIControls::TTntCUILabel* lblOutput2;
    CUIControls::TTntCUILabel* lblOutput3;
    CUIControls::TTntCUILabel* lblOutput4;
    CUIControls::TTntCUILabel* lblCheckOutput;
    CUIControls::TTntCUIPanel* pnlOutputValue1;
    CUIControls::TTntCUIPanel* pnlOutputValue2;
    CUIControls::TTntCUIPanel* pnlOutputValue3;
    CUIControls::TTntCUIPanel* pnlOutputValue4;
    CUIControls::TTntCUIPanel* pnlTestResult;
    CUIControls::TTntCUIProgressBar* pbaCheck;
    CUIControls::TTntCUIPanel* pnlFooter;
    CUIControls::TTntCUIPanel* pnlTestState;
    CUIControls::TTntCUIButton* btnCancel;

    // The state panel's caption and scheme (what the technician reads).
    std::string TestState() const;
    CUIControls::TColorScheme TestStateScheme() const;
    // True while the hourglass cursor is shown.
    bool Busy() const { return FBusy; }

protected:
    // A derived form's own handling of a state event (main loop); the base calls StopCheck.
    virtual void InstrumentStateChanged(int state);
    void SetTestState(CUIControls::TColorScheme scheme, const std::string& caption);
    void SetTestStateCaption(const std::string& caption);
    void SetBusy(bool busy);

    MediatorKit::TModelGUIMediator* FMediator = nullptr;
    MediatorKit::TObserverItem* FObserver = nullptr;
    Rtl::Intf<BasicDeviceAccess::IBasicIASubject> FBasicIASubject;
    Rtl::Intf<BasicDeviceAccess::IBasicIAObserver> FInstrStateObserver;
    std::unique_ptr<CheckCore::TVktCheckBase> FDiagnosticCheck;
    int FCheckNumber = 0;

private:
    CUIControls::TTntCUIButton* MakeButton(const char* name, const char* caption, int left, int top);
    CUIControls::TTntCUIPanel* MakePanel(const char* name, UiKit::TWinControl* parent, int left, int top, int width,
                                         int height);
    void FormClosed();
    std::unique_ptr<MediatorKit::TModelGUIMediator> FAlarmMediator;
    MediatorKit::TObserverItem* FAlarmObserver = nullptr;
    class TEventTarget;
    // The main-loop target the event thread posts state events to; gone with the form, and so are its messages.
    std::unique_ptr<TEventTarget> FEvents;
    bool FBusy = false;
    bool FClosed = false;
};

// The forms of the checks, made by class name ("TfrmCheckLamp"); a unit registers its form while it is loaded:
//     const CheckPanes::TCheckFormRegistration Registration("TfrmCheckLamp",
//         [](int number) { return new TfrmCheckLamp(nullptr, number); });
using TCheckFormFactory = std::function<TFraDiagnosticCheckBase*(int checkNumber)>;
// Registers the factory under the name; the factory registered there before (empty for none) is returned.
TCheckFormFactory RegisterCheckForm(const std::string& className, TCheckFormFactory factory);
void UnregisterCheckForm(const std::string& className);
// The new form of the class for the number, or null for a class not registered.
TFraDiagnosticCheckBase* CreateCheckForm(const std::string& className, int checkNumber);

// A registration while it lives; the one it replaced comes back when it goes.
struct TCheckFormRegistration {
    TCheckFormRegistration(const char* className, TCheckFormFactory factory)
        : Name(className), Previous(RegisterCheckForm(className, std::move(factory))) {}
    ~TCheckFormRegistration() {
        if (Previous) RegisterCheckForm(Name, std::move(Previous));
        else UnregisterCheckForm(Name);
    }
    TCheckFormRegistration(const TCheckFormRegistration&) = delete;
    TCheckFormRegistration& operator=(const TCheckFormRegistration&) = delete;
    const char* Name;
    TCheckFormFactory Previous;
};

} // namespace CheckPanes
