/*
 * Builds a form without buttons of its own that shows three results of the lamp stability check,
 * and registers a maker for it during static initialization. The constructor attaches the check
 * and uncovers the base's output rows; after that BODataChangedHandler fills them as named values
 * arrive.
 */
#include "service/checks/panes/CheckLampStabilityFrm.h"

#include "service/checks/objects/CheckLampStability.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::FailedValueName;
using CheckCore::OutputValueName;

namespace {
const TCheckFormRegistration LampStabilityRegistration("TfrmCheckLampStability", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckLampStability(nullptr, number);
});
} // namespace

TfrmCheckLampStability::TfrmCheckLampStability(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckLampStability");
    SetCaption("2.1.3 Check Lamp  Stability");
    SetCheck(std::make_unique<CheckObjects::TCheckLampStability>(checkNumber));
    lblCheckOutput->SetVisible(true);
    pnlTestResult->SetVisible(true);
    btnNext->SetVisible(false);
    for (TTntCUIPanel* panel : {pnlOutputValue1, pnlOutputValue2, pnlOutputValue3}) panel->SetVisible(true);
    lblOutput1->SetCaption("Average");
    lblOutput2->SetCaption("Standard deviation");
    lblOutput3->SetCaption("Drift");
    lblCheckOutput->SetCaption("Check Lamp Stability");
}

void TfrmCheckLampStability::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    const std::string text = value.AsString();
    // The verdict travels in the name, not in the value: results 2 and 3 arrive under an output
    // name when good and under a failed name when not, and the same panel takes either. Result 1
    // is not judged here, so only its caption changes and its scheme stays.
    if (name == OutputValueName(1)) pnlOutputValue1->SetCaption(text);
    else if (name == OutputValueName(2)) ShowValue(pnlOutputValue2, text, csCondNormal);
    else if (name == FailedValueName(2)) ShowValue(pnlOutputValue2, text, csCondAlarm);
    else if (name == OutputValueName(3)) ShowValue(pnlOutputValue3, text, csCondNormal);
    else if (name == FailedValueName(3)) ShowValue(pnlOutputValue3, text, csCondAlarm);
}

} // namespace CheckPanes
