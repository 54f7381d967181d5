#pragma once
// The chart editor of the standard-curve chart: the common chart fields with the standard-curve settings pane
// beside them, editing the chart's settings level's standard-curve property (made there when missing).

#include "analysis/quantification/quant/panes/fChartStdCurvePane.h"
#include "app/basepanes/fChartBases.h"

namespace QuantPanes {

class TZDStdCurveChartEditor : public BasePanes::TZDBaseChartEditor {
    TN_CLASS(TZDStdCurveChartEditor, BasePanes::TZDBaseChartEditor)
public:
    explicit TZDStdCurveChartEditor(Rtl::TComponent* owner = nullptr);
    TChartStdCurveSettingsPane* cpStdCurve = nullptr;

protected:
    void doSettingsLevelChanged(BaseStore::IAppProperty* oldLevel, BaseStore::IAppProperty* newLevel) override;
};

} // namespace QuantPanes
