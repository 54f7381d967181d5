#pragma once
// The report section "Tm Peak Analysis": its sub-sections and templates, the fields of its samples and its two
// charts, registered with the report service while the Tm-calling user interface is loaded.

#include "analysis/ui/AnalysisReport.h"
#include "ui/reports/intZDReport.h"

namespace TmCallViews {

inline constexpr const char* TmPeakSection = "Tm Peak Analysis";
inline constexpr const char* MeltCurveChartName = "Tm Peak Analysis Melting Curve Chart";
inline constexpr const char* MeltPeakChartName = "Tm Peak Analysis Melting Peak Chart";

class TMeltReportIntf : public AnalysisViews::TAnalysisReportIntf {
    TN_CLASS(TMeltReportIntf, AnalysisViews::TAnalysisReportIntf)
public:
    void InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                              AnalysisModel::IBaseAnalysis* analysis) override;
};

void RegisterMeltAnalysisReports(BaseViews::IEMReportService* service);
void UnregisterMeltAnalysisReports(BaseViews::IEMReportService* service);

} // namespace TmCallViews
