#pragma once
// The printed charts of a melt analysis: melting curves and melting peaks of the analysis' report samples, with
// the analysis' channel ratio and the detection format of its run.

#include "analysis/melting/melt/intZDMeltAnalysis.h"
#include "analysis/ui/AnalysisReport.h"
#include "platform/rtl/Owned.h"
#include "ui/shell/impZDGUIBroker.h"

namespace MeltViews {

class TReportMeltCurveDesignerIntf : public AnalysisViews::TAnalysisDesignerIntf {
    TN_CLASS(TReportMeltCurveDesignerIntf, AnalysisViews::TAnalysisDesignerIntf)
public:
    void BeforeDestruction() override;
    BaseViews::TChartDesigner* CreateDesigner() override;
    void DoSetupAnalysisChart(AnalysisModel::IBaseAnalysis* analysis) override;

    Rtl::Intf<MeltModel::IEMBaseMeltAnalysis> GetAnalysis() const { return FAnalysis; }
    // The report samples' source the designer draws (nil until a melt analysis was set up).
    BaseViews::TEMListObjectSource* SampleSource() const { return FSamples.get(); }

private:
    Rtl::Intf<MeltModel::IEMBaseMeltAnalysis> FAnalysis;
    Rtl::TOwned<BaseViews::TEMListObjectSource> FSamples;
};

class TReportMeltPeakDesignerIntf : public TReportMeltCurveDesignerIntf {
    TN_CLASS(TReportMeltPeakDesignerIntf, TReportMeltCurveDesignerIntf)
public:
    BaseViews::TChartDesigner* CreateDesigner() override;
};

} // namespace MeltViews
