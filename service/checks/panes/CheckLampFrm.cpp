/*
 * Builds the form that switches the lamp on and off and shows its state, and registers a maker for
 * it during static initialization. A click goes through the base's Select to the check as
 * selection 1 or 2. The check's answer comes back as a named value to BODataChangedHandler, which
 * lets the inherited handler run first and then paints the text of output 1.
 */
#include "service/checks/panes/CheckLampFrm.h"

#include "service/checks/objects/CheckLamp.h"

namespace CheckPanes {

using namespace CUIControls;

namespace {
const TCheckFormRegistration Registration("TfrmCheckLamp", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckLamp(nullptr, number);
});
} // namespace

TfrmCheckLamp::TfrmCheckLamp(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckLamp");
    SetCaption("2.1.2 Check Lamp");
    SetCheck(std::make_unique<CheckObjects::TCheckLamp>(checkNumber));
    ShowValues(1);
    lblOutput1->SetCaption("Lamp State");
    pnlInputLamp = ReplacePanel("pnlInputLamp", pnlInput);
    btnLampOn = MakeSelectionButton(pnlInputLamp, "btnLampOn", "On", 12, 10, 170, 40, CheckCore::LBT_SEL_1);
    btnLampOff = MakeSelectionButton(pnlInputLamp, "btnLampOff", "Off", 12, 60, 170, 40, CheckCore::LBT_SEL_2);
    pnlInput = pnlInputLamp;
}

void TfrmCheckLamp::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    if (name != CheckCore::OutputValueName(1)) return;
    const std::string state = value.AsString();
    // The match is exact: "Warmup" is coloured like "On", and a text outside these four is still
    // shown, in the neutral scheme.
    const TColorScheme scheme = state == "On" || state == "Warmup" ? csCondWarn
                                : state == "Off"                   ? csCondNormal
                                : state == "Failure"               ? csCondAlarm
                                                                   : csAreaTabSelected;
    ShowValue(pnlOutputValue1, state, scheme);
}

} // namespace CheckPanes
