#include "service/checks/panes/CameraImageChecksFrm.h"

#include "service/checks/objects/CameraImageChecks.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::FailedValueName;
using CheckCore::OutputValueName;

namespace {
const TCheckFormRegistration HotPixelsRegistration("TfrmCheckHotPixels", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckHotPixels(nullptr, number);
});
const TCheckFormRegistration BiasValueRegistration("TfrmReadBiasValue", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmReadBiasValue(nullptr, number);
});
const TCheckFormRegistration NoiseRegistration("TfrmMeasureNoise", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmMeasureNoise(nullptr, number);
});
} // namespace

// ---- hot pixels

TfrmCheckHotPixels::TfrmCheckHotPixels(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckHotPixels");
    SetCaption("2.2.10 Check Hot Pixels");
    SetCheck(std::make_unique<CheckObjects::TCheckHotPixels>(checkNumber));
    pnlOutputValue1->SetVisible(true);
    lblOutput1->SetCaption("Number of Hot Pixels");
    lblCheckOutput->SetCaption("Check Hot Pixels");
}

void TfrmCheckHotPixels::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    if (name == OutputValueName(1)) ShowValue(pnlOutputValue1, value.AsString(), csCondNormal);
    else if (name == FailedValueName(1)) ShowValue(pnlOutputValue1, value.AsString(), csCondAlarm);
}

// ---- bias value

TfrmReadBiasValue::TfrmReadBiasValue(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmReadBiasValue");
    SetCaption("2.2.11 Check Bias Value");
    SetCheck(std::make_unique<CheckObjects::TReadBiasValue>(checkNumber));
    btnNext->SetVisible(false);
    lblCheckOutput->SetVisible(true);
    pnlTestResult->SetVisible(true);
    pnlOutputValue1->SetVisible(true);
    lblOutput1->SetCaption("Bias Value");
    lblCheckOutput->SetCaption("Check Bias Value");
}

void TfrmReadBiasValue::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    if (name == OutputValueName(1)) ShowValue(pnlOutputValue1, value.AsString(), csCondNormal);
    else if (name == FailedValueName(1)) ShowValue(pnlOutputValue1, value.AsString(), csCondAlarm);
}

// ---- readout noise

TfrmMeasureNoise::TfrmMeasureNoise(Rtl::TComponent* owner, int checkNumber) : TCheckObjectForm(owner, checkNumber) {
    SetName("frmMeasureNoise");
    SetCaption("2.2.12 Check Noise");
    SetCheck(std::make_unique<CheckObjects::TMeasureNoise>(checkNumber));
    lblCheckOutput->SetVisible(true);
    pnlTestResult->SetVisible(true);
    btnNext->SetVisible(false);
    pnlOutputValue3->SetVisible(true);
    lblCheckOutput->SetCaption("Check Noise");
    lblOutput3->SetCaption("Average Std Dev");
    pbaCheck->SetVisible(true);
    pbaCheck->SetEnabled(false);
}

void TfrmMeasureNoise::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    if (name == OutputValueName(3)) pnlOutputValue3->SetCaption(value.AsString());
}

} // namespace CheckPanes
