/*
 * Sets up the lamp exchange's form around its check object and shows the values the check reports,
 * each picked out by its name and written to one of three output panels.
 */
#include "service/checks/panes/ExchangeLampFrm.h"

#include "service/checks/objects/ExchangeLamp.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::FailedValueName;
using CheckCore::OutputValueName;

namespace {
// Lets the form be created by class name; the check number is passed on to the check object.
const TCheckFormRegistration ExchangeLampRegistration("TfrmExchangeLamp", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmExchangeLamp(nullptr, number);
});
} // namespace

TfrmExchangeLamp::TfrmExchangeLamp(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmExchangeLamp");
    SetCaption("2.1.1 Exchange Lamp");
    SetCheck(std::make_unique<CheckObjects::TExchangeLamp>(checkNumber));
    for (TTntCUIPanel* panel : {pnlOutputValue1, pnlOutputValue2, pnlOutputValue3}) panel->SetVisible(true);
    lblOutput1->SetCaption("Lamp Operation Time");
    lblOutput2->SetCaption("Original Intensity");
    lblOutput3->SetCaption("Current Intensity");
    lblCheckOutput->SetCaption("Exchange Lamp");
}

void TfrmExchangeLamp::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    // The base form handles each value first; names not listed below need nothing more here.
    inherited::BODataChangedHandler(name, value);
    const std::string text = value.AsString();
    // The operation time has no failed variant: "1250" shows as "1250 h". Each intensity has two
    // names for one panel, and the name received picks the colour scheme.
    if (name == OutputValueName(1)) pnlOutputValue1->SetCaption(text + " h");
    else if (name == OutputValueName(2)) ShowValue(pnlOutputValue2, text, csCondNormal);
    else if (name == FailedValueName(2)) ShowValue(pnlOutputValue2, text, csCondWarn);
    else if (name == OutputValueName(3)) ShowValue(pnlOutputValue3, text, csCondNormal);
    else if (name == FailedValueName(3)) ShowValue(pnlOutputValue3, text, csCondWarn);
}

} // namespace CheckPanes
