/*
 * The form of the filter nm-values check shows a version, a measured value, the progress and a
 * result. It needs no controls of its own: the constructor makes those of the base visible and
 * labels them. The handler then fills the two value panels, and only the second is coloured by
 * judgement.
 */
#include "service/checks/panes/CheckFilterNmValuesFrm.h"

#include "service/checks/objects/CheckFilterNmValues.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::FailedValueName;
using CheckCore::OutputValueName;

namespace {
const TCheckFormRegistration FilterNmValuesForm("TfrmCheckFilterNmValues", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckFilterNmValues(nullptr, number);
});
} // namespace

TfrmCheckFilterNmValues::TfrmCheckFilterNmValues(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckFilterNmValues");
    SetCaption("2.2.02 Check Filter nm-Values");
    SetCheck(std::make_unique<CheckObjects::TCheckFilterNmValues>(checkNumber));
    // The visibility of the result row is set explicitly, so this form does not depend on what the
    // base shows by default.
    btnNext->SetVisible(false);
    lblCheckOutput->SetVisible(true);
    pnlTestResult->SetVisible(true);
    pnlOutputValue1->SetVisible(true);
    pnlOutputValue2->SetVisible(true);
    lblOutput1->SetCaption("Eeprom Version");
    lblOutput2->SetCaption("Integrated Value");
    lblCheckOutput->SetCaption("Check Filter nm-Values");
    pbaCheck->SetVisible(true);
    // The bar only displays progress; disabled, it stays visible but takes no input.
    pbaCheck->SetEnabled(false);
}

void TfrmCheckFilterNmValues::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // Value 1 is information without a judgement, so only its caption changes and a failed name
    // for it is not looked for. Value 2 arrives under one of two names, and the name alone decides
    // between normal and alarm.
    if (name == OutputValueName(1)) pnlOutputValue1->SetCaption(value.AsString());
    else if (name == OutputValueName(2)) ShowValue(pnlOutputValue2, value.AsString(), csCondNormal);
    else if (name == FailedValueName(2)) ShowValue(pnlOutputValue2, value.AsString(), csCondAlarm);
}

} // namespace CheckPanes
