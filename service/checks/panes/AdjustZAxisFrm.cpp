#include "service/checks/panes/AdjustZAxisFrm.h"

#include "service/checks/objects/AdjustZLightBarrier.h"

namespace CheckPanes {

using namespace CUIControls;

namespace {
const TCheckFormRegistration AdjustZAxis("TfrmAdjustZAxis", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmAdjustZAxis(nullptr, number);
});
} // namespace

TfrmAdjustZAxis::TfrmAdjustZAxis(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmAdjustZAxis");
    SetCaption("3.1 Adjust Z-Axis");
    SetCheck(std::make_unique<CheckObjects::TAdjustZLightBarrier>(checkNumber));
    pnlOutputValue1->SetVisible(true);
    pnlOutputValue2->SetVisible(true);
    pnlOutputValue3->SetVisible(true);
    lblOutput1->SetCaption("Light Barrier State");
    lblOutput2->SetCaption("Light Barrier Position");
    lblOutput3->SetCaption("Light Barrier Deviation");
    lblCheckOutput->SetCaption("Adjust Z-Axis");
}

void TfrmAdjustZAxis::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    using CheckCore::FailedValueName;
    using CheckCore::OutputValueName;
    // The barrier's state "Activ" (clear) is a warning, "Inactiv" (set) normal; the measurement is good or failed.
    TTntCUIPanel* const panels[] = {pnlOutputValue1, pnlOutputValue2, pnlOutputValue3};
    const TColorScheme shown[] = {csCondWarn, csCondNormal, csCondNormal};
    const TColorScheme failed[] = {csCondNormal, csCondAlarm, csCondAlarm};
    for (int n = 1; n <= 3; ++n) {
        const std::string text = value.AsString();
        if (name == OutputValueName(n)) ShowValue(panels[n - 1], text, text.empty() ? csAreaTabSelected : shown[n - 1]);
        else if (name == FailedValueName(n)) ShowValue(panels[n - 1], text, failed[n - 1]);
    }
}

} // namespace CheckPanes
