#include "service/checks/panes/AdjustXAxisFrm.h"

#include "service/checks/objects/AdjustXLightBarrier.h"

namespace CheckPanes {

using namespace CUIControls;

namespace {
const TCheckFormRegistration AdjustXAxis("TfrmAdjustXAxis", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmAdjustXAxis(nullptr, number);
});
} // namespace

TfrmAdjustXAxis::TfrmAdjustXAxis(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmAdjustXAxis");
    SetCaption("3.2 Adjust X-Axis");
    SetCheck(std::make_unique<CheckObjects::TAdjustXLightBarrier>(checkNumber));
    pnlOutputValue1->SetVisible(true);
    lblOutput1->SetCaption("Light Barrier State");
    lblCheckOutput->SetCaption("Adjust X-Axis");
}

void TfrmAdjustXAxis::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // This check publishes the set barrier ("Inactiv") as its output and the clear one ("Activ") as failed, so
    // both show as in the Z adjustment: "Inactiv" normal, "Activ" a warning.
    const std::string text = value.AsString();
    if (name == CheckCore::OutputValueName(1)) ShowValue(pnlOutputValue1, text, text.empty() ? csAreaTabSelected : csCondNormal);
    else if (name == CheckCore::FailedValueName(1)) ShowValue(pnlOutputValue1, text, csCondWarn);
}

} // namespace CheckPanes
