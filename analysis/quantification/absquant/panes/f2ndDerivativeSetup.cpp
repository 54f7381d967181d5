/*
 * Builds two radio buttons and keeps them in step with the mode of a setup object. EMRootChanged
 * takes the setup interface from the new root object and shows its mode; from then on each click
 * writes the chosen mode straight back. Before a setup arrives, a click changes nothing but the
 * buttons. The static registrars at the end make the class and its pane key known when the module
 * is loaded.
 */
#include "analysis/quantification/absquant/panes/f2ndDerivativeSetup.h"

#include "app/basepanes/bpControls.h"
#include "platform/ui/uikit/Controls.h"

namespace AbsQuantPanes {

using AnalysisModel::cmConfidence;
using AnalysisModel::cmSensitivity;

TSecondDerivativeSetup::TSecondDerivativeSetup(Rtl::TComponent* owner) : BasePanes::TExpChildPane(owner) {
    SetName("SecondDerivativeSetup");
    gbSensitivity = Rtl::New<UiKit::TGroupBox>(this);
    gbSensitivity->SetName("gbSensitivity");
    gbSensitivity->SetParent(pnlBody);
    gbSensitivity->SetAlign(UiKit::alClient);
    gbSensitivity->SetCaption("Sensitivity");
    rbHighSensitivity = Rtl::New<BasePanes::TRadioButton>(this);
    rbHighSensitivity->SetName("rbHighSensitivity");
    rbHighSensitivity->SetParent(gbSensitivity);
    rbHighSensitivity->SetBounds(12, 18, 140, 18);
    rbHighSensitivity->SetCaption("High Sensitivity");
    // Checked before OnClick is assigned, so the preset cannot reach the handler.
    rbHighSensitivity->SetChecked(true);
    rbHighSensitivity->OnClick = [this](Rtl::TObject* s) { rbHighSensitivityClick(s); };
    rbHighConfidence = Rtl::New<BasePanes::TRadioButton>(this);
    rbHighConfidence->SetName("rbHighConfidence");
    rbHighConfidence->SetParent(gbSensitivity);
    rbHighConfidence->SetBounds(170, 18, 140, 18);
    rbHighConfidence->SetCaption("High Confidence");
    rbHighConfidence->OnClick = [this](Rtl::TObject* s) { rbHighConfidenceClick(s); };
}

void TSecondDerivativeSetup::BeforeDestruction() {
    // Released before the base teardown, so a late click finds no setup to write to.
    FSetup = nullptr;
    BasePanes::TExpChildPane::BeforeDestruction();
}

void TSecondDerivativeSetup::EMRootChanged(BaseStore::IEMRoot* object) {
    BasePanes::TExpChildPane::EMRootChanged(object);
    // A null root, or one without the setup interface, leaves FSetup null and the buttons as they
    // were.
    FSetup = object ? Rtl::Supports<AbsQuantModel::I2ndDerivativeSetup>(Rtl::Intf<BaseStore::IEMRoot>(object)) : nullptr;
    if (!FSetup) return;
    // Any mode other than cmConfidence is shown as high sensitivity.
    const bool confidence = FSetup->GetMode() == cmConfidence;
    rbHighConfidence->SetChecked(confidence);
    rbHighSensitivity->SetChecked(!confidence);
}

void TSecondDerivativeSetup::rbHighSensitivityClick(Rtl::TObject*) {
    if (FSetup) FSetup->SetMode(cmSensitivity);
}

void TSecondDerivativeSetup::rbHighConfidenceClick(Rtl::TObject*) {
    if (FSetup) FSetup->SetMode(cmConfidence);
}

void TSecondDerivativeSetup::SetAllowEdit(bool value) {
    FAllowEdit = value;
    // The click handlers do not look at FAllowEdit; the disabled buttons alone keep the mode from
    // being changed.
    rbHighSensitivity->SetEnabled(value);
    rbHighConfidence->SetEnabled(value);
}

namespace {
const Rtl::TClassRegistrar RegisterSetupPaneClass(TSecondDerivativeSetup::StaticClass());
const BaseViews::TPaneClassRegistrar RegisterSetupPane(UiKit::ComponentClass<TSecondDerivativeSetup>(), SetupPaneKey,
                                                       "Second Derivative Setup");
} // namespace

} // namespace AbsQuantPanes
