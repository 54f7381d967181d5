/*
 * Puts a TMeasureFlatField check behind a pane with one reading and a progress bar. A file-level
 * constant registers the class name with a factory during static initialization.
 */
#include "service/checks/panes/MeasureFlatFieldFrm.h"

#include "service/checks/flatfield/MeasureFlatField.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::FailedValueName;
using CheckCore::OutputValueName;

namespace {
const TCheckFormRegistration MeasureFlatFieldForm("TfrmMeasureFlatField", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmMeasureFlatField(nullptr, number);
});
} // namespace

TfrmMeasureFlatField::TfrmMeasureFlatField(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmMeasureFlatField");
    SetCaption("2.2.07 Measure Flat Field");
    SetCheck(std::make_unique<FieldFlatCheck::TMeasureFlatField>(checkNumber));
    pnlOutputValue1->SetVisible(true);
    pnlOutputValue2->SetVisible(false);
    lblOutput1->SetCaption("Cover Temperature");
    lblCheckOutput->SetCaption("Measure Flat Field");
    pbaCheck->SetVisible(true);
    pbaCheck->SetEnabled(false);
}

// The base class handles the value first. After that the name under which value 1 arrives decides
// its colour: "31.5" shows as "31.5 °C" either way, with csCondNormal under OutputValueName(1) and
// csCondWarn under FailedValueName(1). Other names change nothing here.
void TfrmMeasureFlatField::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    if (name == OutputValueName(1)) ShowValue(pnlOutputValue1, value.AsString() + " °C", csCondNormal);
    else if (name == FailedValueName(1)) ShowValue(pnlOutputValue1, value.AsString() + " °C", csCondWarn);
}

} // namespace CheckPanes
