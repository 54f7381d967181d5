/*
 * Feeds the melt-genotyping report section: it picks a data source for each subsection by class
 * name, computes the values the tables print, and registers the section with the report service.
 * The two field-name functions are shared by the table sources and the registration, so the
 * printed columns and the advertised fields cannot drift apart. The value functions work by column
 * position, which ties the order of those names to the code that answers them.
 */
#include "analysis/melting/meltgeno/views/MeltGenoReport.h"

#include "analysis/melting/melt/views/MeltAnalysisReport.h"
#include "model/uZDutils.h"


namespace MeltGenoViews {

using GroupingModel::IGroupingSample;
using Rtl::Intf;
using Rtl::Variant;

// ExtraValue answers "StatusCodes" as column 10 and "StatusStr" as column 11, so the two must stay
// directly behind the ten names of the base table.
std::vector<std::string> GroupsFieldNames() {
    std::vector<std::string> names = GroupingViews::GroupsTableFieldNames();
    names.insert(names.end(), {"StatusCodes", "StatusStr"});
    return names;
}

// DoGetValue switches on the position in this list, so moving or inserting a name means
// renumbering its cases.
std::vector<std::string> SettingsFieldNames() {
    return {"Channel", "CCName", "SelectedProgram", "StdName", "Sensitivity", "TempRange", "Score", "Resolution"};
}

// ---- The groups table

TQualMutationTableSource::TQualMutationTableSource(Rtl::TComponent* owner) : GroupingViews::TGroupingTableSource(owner) {
    SetPropertyNames(GroupsFieldNames());
}

// The carried status belongs to the old analysis. Without the reset, a group of the same name in
// the new one could start with the old text.
void TQualMutationTableSource::SetAnalysis(MeltGenoModel::IMeltGenoAnalysis* analysis) {
    FStatusText.clear();
    FLastGroupName.clear();
    SetGroupingAnalysis(analysis);
}

// "StatusStr" depends on the rows being read from top to bottom. Three rows of one group with the
// statuses "", "x" and "" give "", "x" and "x".
Variant TQualMutationTableSource::ExtraValue(int row, int column, IGroupingSample* sample) {
    if (column == 10) return Variant(sample->GetStatusCodes());
    if (column != 11) return Variant::Null();
    const std::string& group = RowGroupName(row);
    if (group != FLastGroupName) {
        FLastGroupName = group;
        FStatusText.clear();
    }
    if (const std::string status = sample->GetStatus(); !status.empty()) FStatusText = status;
    return Variant(FStatusText);
}

// ---- The settings table

TQualMutationSettingsTableSource::TQualMutationSettingsTableSource(Rtl::TComponent* owner)
    : ViewKit::TQblObjectSource(owner) {
    SetPropertyNames(SettingsFieldNames());
    SetIsReady(false);
}

// The analysis has to be stored first, because EvaluateReady tests that very field; a null
// analysis makes the table not ready again.
void TQualMutationSettingsTableSource::SetAnalysis(MeltGenoModel::IMeltGenoAnalysis* analysis) {
    FAnalysis = Intf<MeltGenoModel::IMeltGenoAnalysis>(analysis);
    SetIsReady(EvaluateReady());
}

// The row is ignored because there is just one.
Variant TQualMutationSettingsTableSource::DoGetValue(int, const std::string& property) {
    if (!FAnalysis) return Variant::Null();
    auto temperature = [](std::int32_t t) { return BaseModel::uZDutils::FormatFloat("0.#", t); };
    switch (IndexOfPropertyName(property)) {
    case 0: {
        Intf<BaseModel::IChannelRatio> ratio = FAnalysis->GetChannelRatio();
        return Variant(ratio ? ratio->AsString() : std::string());
    }
    case 1: return Variant(GroupingViews::ColourCompText(FAnalysis.get()));
    case 2: {
        Intf<AnalysisModel::IProgramAware> program = FAnalysis->GetProgramInfo();
        return Variant(program ? program->GetProgramDesc() : std::string());
    }
    // Passed on unwrapped because it is a Variant already and can be null, as it is for
    // smCanonicalGroup.
    case 3: return GroupingViews::StandardModeText(FAnalysis.get(), nullptr);
    case 4: return Variant(std::string(FAnalysis->GetSensitivity() == MeltGenoModel::gsHigh ? "High" : "Normal"));
    case 5: return Variant(temperature(FAnalysis->GetMinTemp()) + "-" + temperature(FAnalysis->GetMaxTemp()));
    case 6: return Variant(FAnalysis->GetScoreThreshold());
    case 7: return Variant(FAnalysis->GetResThreshold());
    default: return Variant::Null();
    }
}

// ---- The report object

void TQualMutationIntf::InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                                             AnalysisModel::IBaseAnalysis* analysis) {
    // The base runs even without an analysis; the early return below then leaves its setup as it
    // is.
    GroupingViews::TGroupingReportIntf::InitializeSubSection(section, subSection, analysis);
    Intf<MeltGenoModel::IMeltGenoAnalysis> geno = analysis ? Rtl::Supports<MeltGenoModel::IMeltGenoAnalysis>(analysis) : nullptr;
    if (!subSection || !geno) return;
    const std::string className = subSection->GetSubSectionClassName();
    // The comparison is exact, so "genosample" matches no branch and keeps what the base set up.
    if (className == GroupsDataClass) {
        auto* source = Rtl::New<TQualMutationTableSource>(nullptr);
        source->SetAnalysis(geno.get());
        UseTable(subSection, source);
    } else if (className == QualMutSection) {
        auto* source = Rtl::New<TQualMutationSettingsTableSource>(nullptr);
        source->SetAnalysis(geno.get());
        UseTable(subSection, source);
    } else if (className == ResultsDataClass) {
        UseSampleSource(subSection, ResultsDataClass, geno->GetReportSampleList().get());
    }
}

void RegisterQualMutationReport(BaseViews::IEMReportService* service) {
    if (!service) return;
    service->RegisterObjectIntf(QualMutSection, &TQualMutationIntf::StaticClass());
    service->RegisterSubSection(QualMutSection, "Settings", QualMutSection, "QualMutationSettings.rtm", true);
    service->RegisterSubSection(QualMutSection, "Results", ResultsDataClass, "QualMutationResults.rtm", true);
    service->RegisterSubSection(QualMutSection, "Groups", GroupsDataClass, "QualMutationGroups.rtm", true);
    // "Analysis" is none of the class names InitializeSubSection handles, so both chart
    // subsections rely on the base alone.
    service->RegisterSubSection(QualMutSection, "Melting Curve", "Analysis", "QualMutMeltCurveChart.rtm", true);
    service->RegisterSubSection(QualMutSection, "Melting Peaks", "Analysis", "QualMutMeltPeakChart.rtm", true);
    AnalysisViews::RegisterAnalysisCommon(service, QualMutSection, true);
    service->RegisterChartDesignerIntf(QualMutMeltCurveChartName, &MeltViews::TReportMeltCurveDesignerIntf::StaticClass());
    service->RegisterChartDesignerIntf(QualMutMeltPeakChartName, &MeltViews::TReportMeltPeakDesignerIntf::StaticClass());
    service->RegisterClassFields(GroupsDataClass, GroupsFieldNames());
    service->RegisterClassFields(QualMutSection, SettingsFieldNames());
    service->RegisterClassFields(ResultsDataClass, {"DisplayGroupName"});
}

// The class field lists are not taken back and remain known to the service.
void UnregisterQualMutationReport(BaseViews::IEMReportService* service) {
    if (!service) return;
    service->UnregisterObjectIntf(QualMutSection);
    service->UnregisterChartDesignerIntf(QualMutMeltCurveChartName);
    service->UnregisterChartDesignerIntf(QualMutMeltPeakChartName);
    service->UnregisterSection(QualMutSection);
}

namespace {
const Rtl::TClassRegistrar RegisterQualMutationClasses[] = {
    Rtl::TClassRegistrar(TQualMutationIntf::StaticClass()),
    Rtl::TClassRegistrar(TQualMutationTableSource::StaticClass()),
    Rtl::TClassRegistrar(TQualMutationSettingsTableSource::StaticClass()),
};
} // namespace

} // namespace MeltGenoViews
