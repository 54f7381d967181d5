/*
 * Forms for the door lock, the LEDs and the load button are built here, each translating its
 * check's raw values into words and colours. Door lock and LEDs replace the base's input panel
 * with selection buttons, while the load button's form only watches and hides the base's buttons
 * for starting and going on. The handlers compare exact texts, so a changed wording in a check
 * object would reach the screen without its proper colour.
 */
#include "service/checks/panes/CheckDoorLockFrm.h"

#include "service/checks/objects/CheckDoorLock.h"
#include "service/checks/objects/CheckLEDs.h"
#include "service/checks/objects/CheckLoadButton.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::OutputValueName;

namespace {
// The string equals the class name and serves as the registration's key; the number given to the
// factory goes on to both the form and its check.
const TCheckFormRegistration DoorLock("TfrmCheckDoorLock", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckDoorLock(nullptr, number);
});
const TCheckFormRegistration LEDs("TfrmCheckLEDs", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckLEDs(nullptr, number);
});
const TCheckFormRegistration LoadButton("TfrmCheckLoadButton", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckLoadButton(nullptr, number);
});
} // namespace

// ---- door lock

TfrmCheckDoorLock::TfrmCheckDoorLock(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckDoorLock");
    SetCaption("3.4 Check Door Lock");
    SetCheck(std::make_unique<CheckObjects::TCheckDoorLock>(checkNumber));
    ShowValues(2);
    lblOutput1->SetCaption("Lock State");
    lblOutput2->SetCaption("Door State");
    pnlInputDoorLock = ReplacePanel("pnlInputDoorLock", pnlInput);
    // The selection code does not follow the order on screen: Unlock is the upper button but sends
    // LBT_SEL_2, and Lock below it sends LBT_SEL_1.
    btnUnlock = MakeSelectionButton(pnlInputDoorLock, "btnUnlock", "Unlock", 12, 10, 170, 40, CheckCore::LBT_SEL_2);
    btnLock = MakeSelectionButton(pnlInputDoorLock, "btnLock", "Lock", 12, 60, 170, 40, CheckCore::LBT_SEL_1);
    pnlInput = pnlInputDoorLock;
}

void TfrmCheckDoorLock::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    const std::string text = value.AsString();
    // The lock state arrives as readable text and is shown unchanged; a text other than the two
    // known ones still appears, but in the neutral scheme.
    if (name == OutputValueName(1)) {
        ShowValue(pnlOutputValue1, text,
                  text == "Locked" ? csCondNormal : text == "Unlocked" ? csCondWarn : csAreaTabSelected);
    } else if (name == OutputValueName(2)) {
        // The door state arrives as a digit in text form, so "1" is shown as "Closed". Unlike the
        // lock state, an unexpected text is not displayed but replaced by "Unknown".
        if (text == "0") ShowValue(pnlOutputValue2, "Open", csCondWarn);
        else if (text == "1") ShowValue(pnlOutputValue2, "Closed", csCondNormal);
        else ShowValue(pnlOutputValue2, "Unknown", csAreaTabSelected);
    }
}

// ---- LEDs

TfrmCheckLEDs::TfrmCheckLEDs(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckLEDs");
    SetCaption("6.1 Check LED's");
    SetCheck(std::make_unique<CheckObjects::TCheckLEDs>(checkNumber));
    ShowValues(2);
    lblOutput1->SetCaption("LED Instrument");
    lblOutput2->SetCaption("LED Loading");
    pnlInputLED = ReplacePanel("pnlInputLED", pnlInput);
    // Here too the codes differ from the screen order: Orange sends LBT_SEL_2, Red LBT_SEL_1 and
    // Green LBT_SEL_3. The buttons are 40 high at a pitch of 50, so the third ends at 150.
    btnLedOrange = MakeSelectionButton(pnlInputLED, "btnLedOrange", "Orange", 12, 10, 170, 40, CheckCore::LBT_SEL_2);
    btnLedRed = MakeSelectionButton(pnlInputLED, "btnLedRed", "Red", 12, 60, 170, 40, CheckCore::LBT_SEL_1);
    btnLedGreen = MakeSelectionButton(pnlInputLED, "btnLedGreen", "Green", 12, 110, 170, 40, CheckCore::LBT_SEL_3);
    pnlInput = pnlInputLED;
}

void TfrmCheckLEDs::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // Both LEDs use the same colour words, so only the panel depends on the name. Names of other
    // values give null and end the handler before their value is converted.
    TTntCUIPanel* panel = name == OutputValueName(1) ? pnlOutputValue1 : name == OutputValueName(2) ? pnlOutputValue2 : nullptr;
    if (!panel) return;
    const std::string text = value.AsString();
    // The caption is set for any text, even an empty one, whereas the colour changes only for the
    // three known words.
    panel->SetCaption(text);
    // Any other text (the empty one of the close) keeps the scheme.
    if (text == "Red") panel->CUI()->SetColorScheme(csCondAlarm);
    else if (text == "Orange") panel->CUI()->SetColorScheme(csCondWarn);
    else if (text == "Green") panel->CUI()->SetColorScheme(csCondNormal);
}

// ---- load button

TfrmCheckLoadButton::TfrmCheckLoadButton(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckLoadButton");
    SetCaption("6.2 Check Load Button");
    SetCheck(std::make_unique<CheckObjects::TCheckLoadButton>(checkNumber));
    // The operator's only input for this check is the button on the instrument, so neither Start
    // nor Next is offered.
    btnStart->SetVisible(false);
    btnNext->SetVisible(false);
    ShowValues(1);
    lblOutput1->SetCaption("Button State");
}

void TfrmCheckLoadButton::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // Leaving early keeps the boolean conversion below away from values published under other
    // names.
    if (name != OutputValueName(1)) return;
    if (value.AsBoolean()) ShowValue(pnlOutputValue1, "Pressed", csCondWarn);
    else ShowValue(pnlOutputValue1, "Released", csCondNormal);
}

} // namespace CheckPanes
