#pragma once
// The report section "Scanning" of the gene-scanning analysis: settings, results, the samples by group and four
// charts (melting curves, normalised, normalised and shifted, difference plot); its report object, the tables it
// prints from and the report charts of the scanning curves.

#include "analysis/melting/grouping/views/impGroupingTables.h"
#include "analysis/melting/melt/views/MeltAnalysisReport.h"
#include "analysis/melting/scanning/intScanningAnalysis.h"
#include "analysis/ui/AnalysisReport.h"
#include "ui/reports/intZDReport.h"

#include <string>
#include <vector>

namespace ScanViews {

inline constexpr const char* ScanningSection = "Scanning";
inline constexpr const char* ScanningGroupsClass = "ScanningGroups";
inline constexpr const char* ScanningSampleClass = "ScanningSample";
inline constexpr const char* ScanningMeltCurveChartName = "Scanning Melting Curve Chart";
inline constexpr const char* ScanningNormalizedChartName = "Scanning Normalized Not Shifted Melting Curve Chart";
inline constexpr const char* ScanningShiftedChartName = "Scanning Normalized Shifted Melting Curve Chart";
inline constexpr const char* ScanningDifferenceChartName = "Scanning Melting Difference Curves Chart";

class TScanningAnalysisIntf : public GroupingViews::TGroupingReportIntf {
    TN_CLASS(TScanningAnalysisIntf, GroupingViews::TGroupingReportIntf)
public:
    void InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                              AnalysisModel::IBaseAnalysis* analysis) override;
};

// "ScanningGroups": the ten columns of the grouping table.
class TScanningTableSource : public GroupingViews::TGroupingTableSource {
    TN_CLASS(TScanningTableSource, GroupingViews::TGroupingTableSource)
public:
    using GroupingViews::TGroupingTableSource::TGroupingTableSource;
    void SetAnalysis(ScanModel::IScanningAnalysis* analysis) { SetGroupingAnalysis(analysis); }
};

// "Scanning": one row of the analysis' settings.
class TScanningSettingsTableSource : public ViewKit::TQblObjectSource {
    TN_CLASS(TScanningSettingsTableSource, ViewKit::TQblObjectSource)
public:
    explicit TScanningSettingsTableSource(Rtl::TComponent* owner = nullptr);
    void SetAnalysis(ScanModel::IScanningAnalysis* analysis);
    int GetRowCount() override { return 1; }
    bool EvaluateReady() override { return FAnalysis != nullptr; }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;

private:
    Rtl::Intf<ScanModel::IScanningAnalysis> FAnalysis;
};

// The report charts of the normalised, shifted and difference curves.
class TReportNormizedMeltDesignerIntf : public MeltViews::TReportMeltCurveDesignerIntf {
    TN_CLASS(TReportNormizedMeltDesignerIntf, MeltViews::TReportMeltCurveDesignerIntf)
public:
    BaseViews::TChartDesigner* CreateDesigner() override;
};
class TReportShiftedMeltDesignerIntf : public MeltViews::TReportMeltCurveDesignerIntf {
    TN_CLASS(TReportShiftedMeltDesignerIntf, MeltViews::TReportMeltCurveDesignerIntf)
public:
    BaseViews::TChartDesigner* CreateDesigner() override;
};
class TReportMeltDiffDesignerIntf : public MeltViews::TReportMeltCurveDesignerIntf {
    TN_CLASS(TReportMeltDiffDesignerIntf, MeltViews::TReportMeltCurveDesignerIntf)
public:
    BaseViews::TChartDesigner* CreateDesigner() override;
};

std::vector<std::string> ScanningSettingsFieldNames();

void RegisterScanningReport(BaseViews::IEMReportService* service);
void UnregisterScanningReport(BaseViews::IEMReportService* service);

} // namespace ScanViews
