/*
 * Supplies the data behind the "Tm Peak Analysis" report and enters the section in the report
 * service or takes it out. The registration ties each sub-section to a class name and a template.
 * When a report is built, InitializeSubSection compares that class name and attaches the matching
 * source, so the names in both places must stay equal.
 */
#include "analysis/melting/tmcall/views/TMPeakMeltReport.h"

#include "analysis/melting/melt/views/MeltAnalysisReport.h"
#include "analysis/melting/tmcall/views/uMeltComps.h"

namespace TmCallViews {

using Rtl::Intf;

void TMeltReportIntf::InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                                           AnalysisModel::IBaseAnalysis* analysis) {
    AnalysisViews::TAnalysisReportIntf::InitializeSubSection(section, subSection, analysis);
    // The inherited step runs first and may already have attached a source, as it does for
    // "Analysis"; that one is kept.
    if (!subSection || subSection->GetObjectSource()) return;
    Intf<TmCallModel::IEMMeltPeakAnalysis> melt = Rtl::Supports<TmCallModel::IEMMeltPeakAnalysis>(analysis);
    if (!melt) return;
    const std::string className = subSection->GetSubSectionClassName();
    if (className == TmPeakSection) {
        auto* source = Rtl::New<TTmCallingObjectSource>(nullptr, melt.get());
        subSection->SetObjectSource(static_cast<ViewKit::IQblObjectSource*>(source));
        AddControl(source);
        source->SetMetaClassName(TmPeakSection);
        // The class name and the root are set before the source is activated, so it starts with
        // its row in place.
        source->SetEMRoot(Rtl::Supports<BaseStore::IEMRoot>(melt).get());
        // The report's pipelines read only running sources.
        source->SetActive(true);
    } else if (className == "MeltPeakSample") {
        auto* source = Rtl::New<TMeltPeakObjectSource>(nullptr, melt.get());
        subSection->SetObjectSource(static_cast<BaseViews::IEMListObjectSource*>(source));
        AddControl(source);
        source->SetMetaClassName("MeltPeakSample");
        Intf<AnalysisModel::ISampleAnalysis> samples = Rtl::Supports<AnalysisModel::ISampleAnalysis>(melt);
        // The rows come from the report's sample list, not the full one; an analysis without
        // ISampleAnalysis gets a null list.
        source->SetEMList(samples ? Rtl::Supports<BaseStore::IEMList>(samples->GetReportSampleList()).get() : nullptr);
        source->SetActive(true);
    }
}

void RegisterMeltAnalysisReports(BaseViews::IEMReportService* service) {
    if (!service) return;
    service->RegisterObjectIntf(TmPeakSection, &TMeltReportIntf::StaticClass());
    // The third argument is the class name that InitializeSubSection tests: this one leads to the
    // channel ratio source, "MeltPeakSample" to the sample source, and "Analysis" to the inherited
    // step.
    service->RegisterSubSection(TmPeakSection, "Settings", TmPeakSection, "MeltAnalysisSettings.rtm", true);
    service->RegisterSubSection(TmPeakSection, "Results", "MeltPeakSample", "MeltAnalysisResults.rtm", true);
    service->RegisterSubSection(TmPeakSection, "Melting Curves", "Analysis", "MeltCurveChart.rtm", true);
    service->RegisterSubSection(TmPeakSection, "Melting Peaks", "Analysis", "MeltPeakChart.rtm", true);
    AnalysisViews::RegisterAnalysisCommon(service, TmPeakSection, true);
    // The same list gives the source its property names, so the fields offered to templates match
    // those it can answer.
    service->RegisterClassFields("MeltPeakSample", MeltPeakFieldNames());
    service->RegisterChartDesignerIntf(MeltCurveChartName, &MeltViews::TReportMeltCurveDesignerIntf::StaticClass());
    service->RegisterChartDesignerIntf(MeltPeakChartName, &MeltViews::TReportMeltPeakDesignerIntf::StaticClass());
}

// Takes the entries back under the names they were registered with; afterwards the section can be
// registered again.
void UnregisterMeltAnalysisReports(BaseViews::IEMReportService* service) {
    if (!service) return;
    service->UnregisterObjectIntf(TmPeakSection);
    service->UnregisterSection(TmPeakSection);
    service->UnregisterClassFields(TmPeakSection);
    service->UnregisterClassFields("MeltPeakSample");
    service->UnregisterChartDesignerIntf(MeltCurveChartName);
    service->UnregisterChartDesignerIntf(MeltPeakChartName);
}

namespace {
const Rtl::TClassRegistrar RegisterMeltReport(TMeltReportIntf::StaticClass());
} // namespace

} // namespace TmCallViews
