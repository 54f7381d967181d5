// The standard-curve chart editor and its registration for "StdCurveChart".

#include "analysis/quantification/quant/panes/fChartStdCurveEditor.h"

#include "ui/charts/intZDChart.h"

namespace QuantPanes {

using BaseStore::IAppProperty;
using Rtl::Intf;

TZDStdCurveChartEditor::TZDStdCurveChartEditor(Rtl::TComponent* owner) : TZDBaseChartEditor(owner) {
    SetCaption("Chart settings for Standard Curve");
    cpStdCurve = Rtl::New<TChartStdCurveSettingsPane>(this);
    cpStdCurve->SetName("cpStdCurve");
    ShowChartTypePane(cpStdCurve);
    // The settings level is fetched when the event fires, not when the handler is made, so a
    // change is reported for the level being edited at that moment, even after the level has been
    // swapped.
    cpStdCurve->OnSettingsChanged = [this](Rtl::TObject*) { doPropertyChanged(GetSettingsLevel().get()); };
}

void TZDStdCurveChartEditor::doSettingsLevelChanged(IAppProperty* oldLevel, IAppProperty* newLevel) {
    TZDBaseChartEditor::doSettingsLevelChanged(oldLevel, newLevel);
    // A null level skips needProperty and hands the pane null, which clears both of its sub-panes.
    Intf<QuantViews::IChartStdCurveProperty> property =
        newLevel ? Rtl::Supports<QuantViews::IChartStdCurveProperty>(needProperty(
                       newLevel, QuantViews::IChartStdCurveProperty::IID, &QuantViews::TChartStdCurveProperty::StaticClass()))
                 : nullptr;
    cpStdCurve->SetStdCurveSettings(property.get());
}

} // namespace QuantPanes
