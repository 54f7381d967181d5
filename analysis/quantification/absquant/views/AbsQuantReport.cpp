/*
 * Adds this analysis's report parts to a report service and takes them out again. Registration
 * starts with the shared quantification parts, then ties the section name to its object interface
 * and lists the sub-sections; the common analysis ones come last, so they follow the section's
 * own. Both functions do nothing for a null service.
 */
#include "analysis/quantification/absquant/views/AbsQuantReport.h"

namespace AbsQuantViews {

void RegisterAbsQuantReport(BaseViews::IEMReportService* service) {
    if (!service) return;
    QuantViews::RegisterQuantReport(service);
    service->RegisterObjectIntf(AbsQuantSectionName, &TAbsQuantIntf::StaticClass());
    service->RegisterChartDesignerIntf(AbsQuantCurveDesignerName, &QuantViews::TQuantAmpCurveIntf::StaticClass());
    const std::string section = AbsQuantSectionName;
    service->RegisterSubSection(section, "Settings", section, "AbsQuantAnalysisResultsHeader.rtm", true);
    service->RegisterSubSection(section, "Sample Settings", QuantViews::SampleSettingsClassName,
                                "QuantSampleSettings.rtm", section, false);
    service->RegisterSubSection(section, "Results", QuantViews::QuantSampleClassName, "QuantAnalysisResults.rtm", true);
    service->RegisterSubSection(section, "Statistics", QuantViews::QuantStatClassName, "QuantStats.rtm", true);
    service->RegisterSubSection(section, "Amplification Curves", "Analysis", "AbsQuantAmpCurveChart.rtm", true);
    service->RegisterSubSection(section, "Standard Curve", section, "QuantStdCurveChart.rtm", true);
    AnalysisViews::RegisterAnalysisCommon(service, section, true);
}

// Works with the same names as the registration. The sub-sections are not taken out one by one:
// removing the section covers them.
void UnregisterAbsQuantReport(BaseViews::IEMReportService* service) {
    if (!service) return;
    QuantViews::UnregisterQuantReport(service);
    service->UnregisterObjectIntf(AbsQuantSectionName);
    service->UnregisterChartDesignerIntf(AbsQuantCurveDesignerName);
    service->UnregisterSection(AbsQuantSectionName);
}

namespace {
const Rtl::TClassRegistrar RegisterAbsQuantReportClass(TAbsQuantIntf::StaticClass());
} // namespace

} // namespace AbsQuantViews
