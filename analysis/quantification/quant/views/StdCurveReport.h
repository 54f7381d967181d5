#pragma once
// The standard-curve chart of reports: the analysis's curve drawn off-screen, or, when the curve is not valid, a
// yellow box saying so.

#include "analysis/quantification/quant/views/impQuantCharts.h"
#include "ui/reports/impZDRptChartDsgnr.h"

namespace QuantViews {

class TQuantStdCurveDesignerIntf : public BaseViews::TEMReportChartDesignerIntf {
    TN_CLASS(TQuantStdCurveDesignerIntf, BaseViews::TEMReportChartDesignerIntf)
public:
    BaseViews::TChartDesigner* CreateDesigner() override;
    void DoSetupChart(BaseModel::IEMRoot* root) override;
    void DrawChart(ReportKit::TPicture& bitmap) override;
    // The curve a printed object shows; the report sections answer it.
    virtual Rtl::Intf<QuantModel::IStdCurve> GetCurve(BaseModel::IEMRoot*) { return nullptr; }

    TQuantAnalysisStdCurveDesigner* StdCurveDesigner() const;
};

} // namespace QuantViews
