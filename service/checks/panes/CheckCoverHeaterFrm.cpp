/*
 * The cover heater's form shows two temperatures and a switching state and offers one button for
 * each state. The constructor puts a panel with the two buttons in place of the base's input
 * panel, and each button carries its own selection code. The published values come back through
 * BODataChangedHandler, where the state's text also picks the colour.
 */
#include "service/checks/panes/CheckCoverHeaterFrm.h"

#include "service/checks/objects/CheckCoverHeater.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::OutputValueName;

namespace {
const TCheckFormRegistration CoverHeaterForm("TfrmCheckCoverHeater", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckCoverHeater(nullptr, number);
});
} // namespace

TfrmCheckCoverHeater::TfrmCheckCoverHeater(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckCoverHeater");
    SetCaption("4.1 Check Cover Heater Temperature");
    SetCheck(std::make_unique<CheckObjects::TCheckCoverHeater>(checkNumber));
    ShowValues(3);
    lblOutput1->SetCaption("Cover Temperature");
    lblOutput2->SetCaption("Target Temperature");
    lblOutput3->SetCaption("Cover Heater State");
    // Both buttons are placed on the new panel before pnlInput is redirected to it at the end, so
    // code that uses pnlInput later reaches the panel with the buttons.
    pnlInputCoverHeater = ReplacePanel("pnlInputCoverHeater", pnlInput);
    btnCoverHeat = MakeSelectionButton(pnlInputCoverHeater, "btnCoverHeat", "On", 12, 10, 170, 40, CheckCore::LBT_SEL_1);
    btnCoverCool = MakeSelectionButton(pnlInputCoverHeater, "btnCoverCool", "Off", 12, 60, 170, 40, CheckCore::LBT_SEL_2);
    pnlInput = pnlInputCoverHeater;
}

void TfrmCheckCoverHeater::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // The text is taken before the name is looked at, so this conversion runs for every value
    // published, not just for the three shown here.
    const std::string text = value.AsString();
    // The check sends bare numbers and the unit is added here: "105" becomes "105 °C".
    if (name == OutputValueName(1)) pnlOutputValue1->SetCaption(text + " °C");
    else if (name == OutputValueName(2)) pnlOutputValue2->SetCaption(text + " °C");
    else if (name == OutputValueName(3))
        ShowValue(pnlOutputValue3, text, text == "On" ? csCondWarn : text == "Off" ? csCondNormal : csAreaTabSelected);
}

} // namespace CheckPanes
