// The standard-curve chart's settings pane.

#include "analysis/quantification/quant/panes/fChartStdCurvePane.h"

#include "platform/ui/uikit/EditControls.h"

namespace QuantPanes {

using Rtl::Intf;

namespace {
// The owner and the visual parent are separate: the pane owns the label, while the group box
// passed as parent shows it.
UiKit::TLabel* NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption,
                        int left, int top) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetName(name);
    label->SetParent(parent);
    label->SetBounds(left, top, 200, 16);
    label->SetCaption(caption);
    return label;
}
} // namespace

TChartStdCurveSettingsPane::TChartStdCurveSettingsPane(Rtl::TComponent* owner) : TChartSettingsPane(owner) {
    SetBounds(0, 0, 560, 170);
    // The pane edits no visible setting of its own: both parts of the chart always show.
    chkVisible->SetVisible(false);
    gbStdCurve = Rtl::New<UiKit::TGroupBox>(this);
    gbStdCurve->SetName("gbStdCurve");
    gbStdCurve->SetParent(this);
    gbStdCurve->SetAlign(UiKit::alClient);
    gbStdCurve->SetCaption("Standard Curve");
    lblSCcurve = NewLabel(this, gbStdCurve, "lblSCcurve", "Curve", 8, 22);
    lsStdCurveLine = Rtl::New<BasePanes::TChartLineSettingsPane>(this);
    lsStdCurveLine->SetName("lsStdCurveLine");
    lsStdCurveLine->SetParent(gbStdCurve);
    lsStdCurveLine->SetBounds(8, 40, 264, 110);
    lsStdCurveLine->chkVisible->SetVisible(false);
    lblSCsamples = NewLabel(this, gbStdCurve, "lblSCsamples", "Samples", 280, 22);
    psSCsamples = Rtl::New<BasePanes::TChartPointSettingsPane>(this);
    psSCsamples->SetName("psSCsamples");
    psSCsamples->SetParent(gbStdCurve);
    // The two columns share the pane's width of 560: the line settings run from 8 to 272 and the
    // point settings from 280 to 544. Widening one means moving the other.
    psSCsamples->SetBounds(280, 40, 264, 110);
    psSCsamples->chkVisible->SetVisible(false);
    // A change in either sub-pane is a change of this pane's settings.
    lsStdCurveLine->OnSettingsChanged = [this](Rtl::TObject*) {
        // OnSettingsChanged is looked up at the time of the event, because the editors that embed
        // the pane set it only after this constructor has run.
        if (OnSettingsChanged) OnSettingsChanged(this);
    };
    // This copies the handler just set on the line pane, so it has to come after that assignment;
    // both sub-panes then report in the same way.
    psSCsamples->OnSettingsChanged = lsStdCurveLine->OnSettingsChanged;
}

void TChartStdCurveSettingsPane::SetStdCurveSettings(QuantViews::IChartStdCurveProperty* value) {
    // Setting the same property again stops here and does not re-read its values. A caller that
    // needs them shown anew calls refreshDisplay as well.
    if (static_cast<Rtl::IInterface*>(value) == static_cast<Rtl::IInterface*>(FProperty.get())) return;
    // The member is set first because the three calls below all read FProperty.
    FProperty = Intf<QuantViews::IChartStdCurveProperty>(value);
    SetSettingsBeingEdited(FProperty ? Rtl::Supports<BaseStore::IAppProperty>(FProperty).get() : nullptr);
    lsStdCurveLine->SetLineSettings(FProperty ? FProperty->GetLineSettings().get() : nullptr);
    psSCsamples->SetPointSettings(FProperty ? FProperty->GetSampleSettings().get() : nullptr);
}

void TChartStdCurveSettingsPane::refreshDisplay() {
    TChartSettingsPane::refreshDisplay();
    lsStdCurveLine->refreshDisplay();
    psSCsamples->refreshDisplay();
}

namespace {
// Registration is a side effect of static initialisation; the constant itself is not used by name.
const Rtl::TClassRegistrar RegisterPane(TChartStdCurveSettingsPane::StaticClass());
} // namespace

} // namespace QuantPanes
