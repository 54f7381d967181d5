#pragma once
// The chart editor of amplification charts ("ChartAmpChart"): the base chart editor whose Y-axis minimum and
// maximum are concentrations.

#include "app/basepanes/fChartBases.h"

namespace AnalysisPanes {

class TChartAmpEditor : public BasePanes::TZDBaseChartEditor {
    TN_CLASS(TChartAmpEditor, BasePanes::TZDBaseChartEditor)
public:
    static constexpr const char* ChartName = "ChartAmpChart";
    explicit TChartAmpEditor(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
};

} // namespace AnalysisPanes
