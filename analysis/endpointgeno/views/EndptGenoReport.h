#pragma once
// The report of an endpoint genotyping analysis: its report object, the scatter plot and the two fluorescence
// histories as report charts, and the registration of its sections and fields with the report service.

#include "analysis/endpointgeno/intEndptGenoAnalysis.h"
#include "analysis/ui/AnalysisReport.h"
#include "ui/shell/impZDGUIBroker.h"

#include <string>

namespace EndpointGenoViews {

inline constexpr const char* EndptGenoSectionName = "EndPtGenotyping";
inline constexpr const char* ScatterDesignerName = "EndptGeno Scatter Plot Designer";
inline constexpr const char* AmpCurvesDesignerName = "EndptGeno Amplifacation Curves Designer";
inline constexpr const char* MutAmpCurvesDesignerName = "EndptGeno MutAmplifacation Curves Designer";

void RegisterEndptGenoReport(BaseViews::IEMReportService* service);
void UnregisterEndptGenoReport(BaseViews::IEMReportService* service);

class TEndptGenoAnalysisIntf : public AnalysisViews::TAnalysisReportIntf {
    TN_CLASS(TEndptGenoAnalysisIntf, AnalysisViews::TAnalysisReportIntf)
public:
    void InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                              AnalysisModel::IBaseAnalysis* analysis) override;
};

// The report charts own a list source over the analysis's report samples, made on first use.
class TEndptGenoReportDesignerBase : public AnalysisViews::TAnalysisDesignerIntf {
    TN_CLASS(TEndptGenoReportDesignerBase, AnalysisViews::TAnalysisDesignerIntf)
public:
    void BeforeDestruction() override;
    void DoSetupChart(BaseModel::IEMRoot* object) override;

protected:
    // The texts of the refusals: the designer's name in the nil-object message, and the numbers of the three.
    virtual const char* SetupName() const = 0;
    virtual std::int32_t FirstError() const = 0;
    // The list source over the report samples; true when it was made by this call.
    bool EnsureSamples(EndpointGenoModel::IEndptGenoAnalysis* analysis);
    BaseViews::TEMListObjectSource* Samples() const { return FSamples; }

private:
    BaseViews::TEMListObjectSource* FSamples = nullptr;
};

class TReportScatterPlotDesignerIntf : public TEndptGenoReportDesignerBase {
    TN_CLASS(TReportScatterPlotDesignerIntf, TEndptGenoReportDesignerBase)
public:
    BaseViews::TChartDesigner* CreateDesigner() override;
    void DoSetupAnalysisChart(AnalysisModel::IBaseAnalysis* analysis) override;

protected:
    const char* SetupName() const override { return "TReportScatterPlotDesignerIntf"; }
    std::int32_t FirstError() const override { return 7207; }
};

class TBaseReportAmplifacationCurveDesignerIntf : public TEndptGenoReportDesignerBase {
    TN_CLASS(TBaseReportAmplifacationCurveDesignerIntf, TEndptGenoReportDesignerBase)
public:
    BaseViews::TChartDesigner* CreateDesigner() override;
    void DoSetupAnalysisChart(AnalysisModel::IBaseAnalysis* analysis) override;

protected:
    const char* SetupName() const override { return "TReportAmplifacationCurveDesignerIntf"; }
    std::int32_t FirstError() const override { return 7210; }
    // Each active link's channel ratio takes its numerator from this ratio of the analysis.
    void UseNumeratorOf(BaseModel::IChannelRatio* ratio);
};

class TReportAmplifacationCurveDesignerIntf : public TBaseReportAmplifacationCurveDesignerIntf {
    TN_CLASS(TReportAmplifacationCurveDesignerIntf, TBaseReportAmplifacationCurveDesignerIntf)
public:
    void DoSetupAnalysisChart(AnalysisModel::IBaseAnalysis* analysis) override;
};

class TReportMutAmplifacationCurveDesignerIntf : public TBaseReportAmplifacationCurveDesignerIntf {
    TN_CLASS(TReportMutAmplifacationCurveDesignerIntf, TBaseReportAmplifacationCurveDesignerIntf)
public:
    void DoSetupAnalysisChart(AnalysisModel::IBaseAnalysis* analysis) override;
};

} // namespace EndpointGenoViews
