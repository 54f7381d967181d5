#pragma once
// The settings pane of the standard-curve chart: the fitted line's style and width, the standards' point style.
// The chart editor and the preference page embed it.

#include "analysis/quantification/quant/views/impChartStdCurve.h"
// The controls first: their combo box is the one the settings panes name.
#include "app/basepanes/bpControls.h"
#include "app/basepanes/fChartBases.h"
#include "app/basepanes/fChartSettingsPanes.h"

namespace QuantPanes {

class TChartStdCurveSettingsPane : public BasePanes::TChartSettingsPane {
    TN_CLASS(TChartStdCurveSettingsPane, BasePanes::TChartSettingsPane)
public:
    explicit TChartStdCurveSettingsPane(Rtl::TComponent* owner = nullptr);
    Rtl::Intf<QuantViews::IChartStdCurveProperty> StdCurveSettings() const { return FProperty; }
    // Edits the property's line and point settings; nil clears both panes.
    void SetStdCurveSettings(QuantViews::IChartStdCurveProperty* value);
    void refreshDisplay() override;

    UiKit::TGroupBox* gbStdCurve = nullptr;
    UiKit::TLabel* lblSCcurve = nullptr;
    BasePanes::TChartLineSettingsPane* lsStdCurveLine = nullptr;
    UiKit::TLabel* lblSCsamples = nullptr;
    BasePanes::TChartPointSettingsPane* psSCsamples = nullptr;

private:
    Rtl::Intf<QuantViews::IChartStdCurveProperty> FProperty;
};

} // namespace QuantPanes
