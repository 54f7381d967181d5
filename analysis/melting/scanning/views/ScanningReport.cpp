/*
 * Feeds the scanning section of the printed report and registers it with the report service. For
 * each subsection the report object looks at the class name and attaches a groups table, a one-row
 * settings table or the list of report samples. Chart subsections are drawn by designers that
 * small factory classes create on request. Registration ties captions, templates, charts and field
 * names to the same class names that the report object tests, so the two must stay in step.
 */
#include "analysis/melting/scanning/views/ScanningReport.h"

#include "analysis/melting/scanning/views/impScanningCharts.h"
#include "model/uZDutils.h"

namespace ScanViews {

using Rtl::Intf;
using Rtl::Variant;

// The position of a name is its case number in DoGetValue: "Channel" is 0 and "Sensitivity" is 4.
// Inserting or moving a name means renumbering the cases. The same list is registered as the
// fields of the section class, so templates see exactly these names.
std::vector<std::string> ScanningSettingsFieldNames() {
    return {"Channel",   "CCName",    "SelectedProgram",  "StdName",          "Sensitivity",
            "Score",     "Threshold", "PreMeltTempRange", "PostMeltTempRange"};
}

// ---- The settings table

TScanningSettingsTableSource::TScanningSettingsTableSource(Rtl::TComponent* owner) : ViewKit::TQblObjectSource(owner) {
    SetPropertyNames(ScanningSettingsFieldNames());
    // Not ready until SetAnalysis supplies an analysis to read from.
    SetIsReady(false);
}

// May be called again to switch analyses. Passing null empties the source and makes it not ready.
void TScanningSettingsTableSource::SetAnalysis(ScanModel::IScanningAnalysis* analysis) {
    FAnalysis = Intf<ScanModel::IScanningAnalysis>(analysis);
    SetIsReady(EvaluateReady());
}

// The row is ignored because the table has a single row. Values are read from the analysis at each
// call, so the table shows its current settings and not those at the time of SetAnalysis.
Variant TScanningSettingsTableSource::DoGetValue(int, const std::string& property) {
    if (!FAnalysis) return Variant::Null();
    using BaseModel::uZDutils::ztFormatFloat;
    // Joins both limits with a hyphen and no spaces, each in the format used for melting
    // temperatures.
    auto range = [](double low, double high) {
        return ztFormatFloat(low, BaseModel::zdfMeltTemp) + "-" + ztFormatFloat(high, BaseModel::zdfMeltTemp);
    };
    switch (IndexOfPropertyName(property)) {
    case 0: {
        Intf<BaseModel::IChannelRatio> ratio = FAnalysis->GetChannelRatio();
        // An analysis without a channel ratio prints an empty text; the program description below
        // is handled the same way.
        return Variant(ratio ? ratio->AsString() : std::string());
    }
    case 1: return Variant(GroupingViews::ColourCompText(FAnalysis.get()));
    case 2: {
        Intf<AnalysisModel::IProgramAware> program = FAnalysis->GetProgramInfo();
        return Variant(program ? program->GetProgramDesc() : std::string());
    }
    case 3: return GroupingViews::StandardModeText(FAnalysis.get(), "Comm/Var");
    case 4: return Variant(ztFormatFloat(FAnalysis->GetSensitivity(), BaseModel::zdfDefault));
    case 5: return Variant::Null();
    // The "Threshold" column shows the temperature shift level of the analysis.
    case 6: return Variant(ztFormatFloat(FAnalysis->GetTmShiftLevel(), BaseModel::zdfTmShift));
    case 7: return Variant(range(FAnalysis->GetPremeltMinTemp(), FAnalysis->GetPremeltMaxTemp()));
    case 8: return Variant(range(FAnalysis->GetPostmeltMinTemp(), FAnalysis->GetPostmeltMaxTemp()));
    // Reached for a name outside the field list, which gives a null value instead of an error.
    default: return Variant::Null();
    }
}

// ---- The report charts

BaseViews::TChartDesigner* TReportNormizedMeltDesignerIntf::CreateDesigner() {
    return Rtl::New<TZDNormalizedCurveDesigner>(nullptr);
}
BaseViews::TChartDesigner* TReportShiftedMeltDesignerIntf::CreateDesigner() {
    return Rtl::New<TZDTmShiftedCurveDesigner>(nullptr);
}
BaseViews::TChartDesigner* TReportMeltDiffDesignerIntf::CreateDesigner() {
    return Rtl::New<TZDDifferenceCurveDesigner>(nullptr);
}

// ---- The report object

void TScanningAnalysisIntf::InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                                                 AnalysisModel::IBaseAnalysis* analysis) {
    // The base class sets up the subsection first; the scanning sources are then attached on top
    // of that.
    GroupingViews::TGroupingReportIntf::InitializeSubSection(section, subSection, analysis);
    Intf<ScanModel::IScanningAnalysis> scan = analysis ? Rtl::Supports<ScanModel::IScanningAnalysis>(analysis) : nullptr;
    // An analysis that is not a scanning analysis keeps just what the base has set up.
    if (!subSection || !scan) return;
    // The chart subsections are registered with the class name "Analysis", match none of the
    // branches and so get no source here.
    const std::string className = subSection->GetSubSectionClassName();
    if (className == ScanningGroupsClass) {
        auto* source = Rtl::New<TScanningTableSource>(nullptr);
        // The source receives its analysis before it is handed over, so it is already filled when
        // the subsection takes it.
        source->SetAnalysis(scan.get());
        UseTable(subSection, source);
    } else if (className == ScanningSection) {
        auto* source = Rtl::New<TScanningSettingsTableSource>(nullptr);
        source->SetAnalysis(scan.get());
        UseTable(subSection, source);
    } else if (className == ScanningSampleClass) {
        // Uses the report's own sample list, so the results follow the subset chosen for the
        // report.
        UseSampleSource(subSection, ScanningSampleClass, scan->GetReportSampleList().get());
    }
}

void RegisterScanningReport(BaseViews::IEMReportService* service) {
    if (!service) return;
    service->RegisterObjectIntf(ScanningSection, &TScanningAnalysisIntf::StaticClass());
    // Each entry pairs a caption with the class name that InitializeSubSection tests and the
    // template file that lays it out. An entry with a new class name also needs a branch there, or
    // it gets no scanning source.
    const struct {
        const char* Caption;
        const char* ClassName;
        const char* File;
    } subs[] = {
        {"Settings", ScanningSection, "ScanningSettings.rtm"},
        {"Results", ScanningSampleClass, "ScanningResults.rtm"},
        {"Groups", ScanningGroupsClass, "ScanningGroups.rtm"},
        {"Melting Curves", "Analysis", "ScanningMeltCurveChart.rtm"},
        {"Normalized Melting Curves", "Analysis", "ScanningNotShiftedChart.rtm"},
        {"Normalized and Shifted Curves", "Analysis", "ScanningShiftedChart.rtm"},
        {"Normalized and Temp-Shifted Difference Plot", "Analysis", "ScanningMeltDiffChart.rtm"},
    };
    for (const auto& s : subs) service->RegisterSubSection(ScanningSection, s.Caption, s.ClassName, s.File, true);
    AnalysisViews::RegisterAnalysisCommon(service, ScanningSection, true);
    // The plain melting curves reuse the designer of the melt report; the other three charts have
    // factories of their own in this section.
    service->RegisterChartDesignerIntf(ScanningMeltCurveChartName, &MeltViews::TReportMeltCurveDesignerIntf::StaticClass());
    service->RegisterChartDesignerIntf(ScanningNormalizedChartName, &TReportNormizedMeltDesignerIntf::StaticClass());
    service->RegisterChartDesignerIntf(ScanningShiftedChartName, &TReportShiftedMeltDesignerIntf::StaticClass());
    service->RegisterChartDesignerIntf(ScanningDifferenceChartName, &TReportMeltDiffDesignerIntf::StaticClass());
    // The registered fields have to match what the sources answer to, which is why the settings
    // list comes from the function that the table source itself uses.
    service->RegisterClassFields(ScanningGroupsClass, GroupingViews::GroupsTableFieldNames());
    service->RegisterClassFields(ScanningSection, ScanningSettingsFieldNames());
    service->RegisterClassFields(ScanningSampleClass, {"DisplayGroupName"});
}

// Takes back the report object and the four chart designers by name, then the section as a whole.
// A chart added to the registration must be added to this list too.
void UnregisterScanningReport(BaseViews::IEMReportService* service) {
    if (!service) return;
    service->UnregisterObjectIntf(ScanningSection);
    for (const char* name : {ScanningMeltCurveChartName, ScanningNormalizedChartName, ScanningShiftedChartName,
                             ScanningDifferenceChartName})
        service->UnregisterChartDesignerIntf(name);
    service->UnregisterSection(ScanningSection);
}

namespace {
// The array is never read. Constructing its elements during static initialisation registers the
// classes.
const Rtl::TClassRegistrar RegisterScanningReportClasses[] = {
    Rtl::TClassRegistrar(TScanningAnalysisIntf::StaticClass()),
    Rtl::TClassRegistrar(TScanningTableSource::StaticClass()),
    Rtl::TClassRegistrar(TScanningSettingsTableSource::StaticClass()),
    Rtl::TClassRegistrar(TReportNormizedMeltDesignerIntf::StaticClass()),
    Rtl::TClassRegistrar(TReportShiftedMeltDesignerIntf::StaticClass()),
    Rtl::TClassRegistrar(TReportMeltDiffDesignerIntf::StaticClass()),
};
} // namespace

} // namespace ScanViews
