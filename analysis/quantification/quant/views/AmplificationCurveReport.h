#pragma once
// The printed amplification curves of a quantification analysis: the analysis's channel ratio on every active
// link, and the analysis handed to the curves' designer.

#include "analysis/ui/AnalysisReport.h"

namespace QuantViews {

class TAmplificationCurveDesignerIntf : public AnalysisViews::TAnalysisDesignerIntf {
    TN_CLASS(TAmplificationCurveDesignerIntf, AnalysisViews::TAnalysisDesignerIntf)
public:
    // The analysis's cycling curves, unless a descendant draws others.
    BaseViews::TChartDesigner* CreateDesigner() override;
    void DoSetupAnalysisChart(AnalysisModel::IBaseAnalysis* analysis) override;
};

// Each active link's channel ratio takes the numerator and the denominator of the ratio.
void AssignRatioToActiveLinks(BaseViews::TChartDesigner* designer, BaseModel::IChannelRatio* ratio);

} // namespace QuantViews
