#pragma once
// The report section "Qual_Mut_Detection" of the melt-genotyping analysis: settings, results, the samples by
// group, and the melting curves and peaks; its report object, and the two tables it prints from (the samples
// ordered by group, the analysis' settings in one row).

#include "analysis/melting/grouping/views/impGroupingTables.h"
#include "analysis/melting/meltgeno/intMeltGenoAnalysis.h"
#include "analysis/ui/AnalysisReport.h"
#include "ui/reports/intZDReport.h"
#include "ui/viewkit/QblObjectSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MeltGenoViews {

inline constexpr const char* QualMutSection = "Qual_Mut_Detection";
inline constexpr const char* GroupsDataClass = "MutDetectTargetSibling";
inline constexpr const char* ResultsDataClass = "GenoSample";
inline constexpr const char* QualMutMeltCurveChartName = "Qualitative Mutation Melting Curve Chart";
inline constexpr const char* QualMutMeltPeakChartName = "Qualitative Mutation Melting Peak Chart";

class TQualMutationIntf : public GroupingViews::TGroupingReportIntf {
    TN_CLASS(TQualMutationIntf, GroupingViews::TGroupingReportIntf)
public:
    void InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                              AnalysisModel::IBaseAnalysis* analysis) override;
};

// The groups table with the samples' status codes and "StatusStr", which carries a group's last status forward
// over its rows without one as they are read in order.
class TQualMutationTableSource : public GroupingViews::TGroupingTableSource {
    TN_CLASS(TQualMutationTableSource, GroupingViews::TGroupingTableSource)
public:
    explicit TQualMutationTableSource(Rtl::TComponent* owner = nullptr);
    void SetAnalysis(MeltGenoModel::IMeltGenoAnalysis* analysis);

protected:
    Rtl::Variant ExtraValue(int row, int column, GroupingModel::IGroupingSample* sample) override;

private:
    std::string FStatusText;
    std::string FLastGroupName;
};

class TQualMutationSettingsTableSource : public ViewKit::TQblObjectSource {
    TN_CLASS(TQualMutationSettingsTableSource, ViewKit::TQblObjectSource)
public:
    explicit TQualMutationSettingsTableSource(Rtl::TComponent* owner = nullptr);
    void SetAnalysis(MeltGenoModel::IMeltGenoAnalysis* analysis);
    int GetRowCount() override { return 1; }
    bool EvaluateReady() override { return FAnalysis != nullptr; }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;

private:
    Rtl::Intf<MeltGenoModel::IMeltGenoAnalysis> FAnalysis;
};

std::vector<std::string> GroupsFieldNames();
std::vector<std::string> SettingsFieldNames();

void RegisterQualMutationReport(BaseViews::IEMReportService* service);
void UnregisterQualMutationReport(BaseViews::IEMReportService* service);

} // namespace MeltGenoViews
