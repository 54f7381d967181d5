#pragma once
// The printed tables both grouping analyses share: the report samples ordered by group name (ordinal, stable
// within a group) with their group, score, resolution, genotype, name ("*" after a hand-set group), inclusion,
// position and sample type; and the texts of the settings rows.

#include "analysis/melting/grouping/intGroupingAnalysis.h"
#include "analysis/ui/AnalysisReport.h"
#include "ui/viewkit/QblObjectSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GroupingViews {

// The ten columns every groups table starts with.
std::vector<std::string> GroupsTableFieldNames();

class TGroupingTableSource : public ViewKit::TQblObjectSource {
    TN_CLASS(TGroupingTableSource, ViewKit::TQblObjectSource)
public:
    explicit TGroupingTableSource(Rtl::TComponent* owner = nullptr);
    void SetGroupingAnalysis(GroupingModel::IGroupingAnalysis* analysis);
    int GetRowCount() override;
    // Ready with an analysis; the rows are ordered then.
    bool EvaluateReady() override;
    // The report-list index of each row's sample.
    const std::vector<std::int32_t>& RowSamples() const { return FRowSample; }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;
    // A column past the ten of a descendant's table.
    virtual Rtl::Variant ExtraValue(int row, int column, GroupingModel::IGroupingSample* sample) {
        (void)row, (void)column, (void)sample;
        return Rtl::Variant::Null();
    }
    const std::string& RowGroupName(int row) const { return FRowGroupName.at(static_cast<std::size_t>(row)); }

private:
    Rtl::Intf<AnalysisModel::IAnalysisSampleList> ReportList();
    Rtl::Intf<GroupingModel::IGroupingAnalysis> FAnalysis;
    std::vector<std::int32_t> FRowSample;
    std::vector<std::string> FRowGroupName;
};

// The report object of a grouping section: hands its tables and the report samples' source to sub-sections.
class TGroupingReportIntf : public AnalysisViews::TAnalysisReportIntf {
    TN_CLASS(TGroupingReportIntf, AnalysisViews::TAnalysisReportIntf)
protected:
    // The report object owns the table; the report's pipelines read only running sources.
    void UseTable(BaseViews::IEMSubSection* subSection, ViewKit::TQblObjectSource* table);
    // The grouping samples of the report list under that class id.
    void UseSampleSource(BaseViews::IEMSubSection* subSection, const std::string& metaClass,
                         AnalysisModel::IAnalysisSampleList* samples);
};

// "Off" when the analysis uses no colour compensation, else its name.
std::string ColourCompText(Rtl::IInterface* analysis);
// "Auto-Group", "Use In-run", "Use External (<standard's name>)", "Not Set"; the canonical mode's text as given
// (Null when none).
Rtl::Variant StandardModeText(GroupingModel::IGroupingAnalysis* analysis, const char* canonical);

} // namespace GroupingViews
