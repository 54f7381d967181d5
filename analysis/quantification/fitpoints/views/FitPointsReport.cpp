/*
 * Supplies the header values of the fit-points report and registers or withdraws its parts with
 * the report service. The header source appends its three field names to those of the
 * quantification header and remembers where they start, and later requests for a value are told
 * apart by that index. The interface classes are registered by class reference, and their factory
 * methods create the header source and the chart designers. The general quantification report is
 * registered first, then the section's classes, then its sub-sections and fields.
 */
#include "analysis/quantification/fitpoints/views/FitPointsReport.h"

#include "analysis/quantification/fitpoints/intFitPointsAnalysis.h"
#include "analysis/quantification/fitpoints/views/impFitPointsCharts.h"
#include "analysis/quantification/quant/intStdCurve.h"
#include "model/uZDutils.h"

namespace FitPointsViews {

using Rtl::Intf;
using Rtl::Variant;

// ---- Header row

std::string TFitPointsHeaderSource::CurveTypeText(QuantModel::IStdCurve* curve) {
    if (!curve) return {};
    // The fixed efficiency is tested before the external flag, so such a curve shows its
    // efficiency wherever it comes from.
    if (curve->GetCurveType() == QuantModel::ctEfficiency)
        return "Set Efficiency (" + BaseModel::uZDutils::ztFormatFloat(curve->GetEfficiency(), BaseModel::zdfEfficiency) + ")";
    if (!curve->GetIsExternal()) return "In-run";
    std::string name;
    // Supports queries a counted reference, so the raw pointer is wrapped once and used for both
    // queries below.
    Intf<QuantModel::IStdCurve> held(curve);
    if (Intf<BaseModel::IEMNamedObject> named = Rtl::Supports<BaseModel::IEMNamedObject>(held)) name = named->GetName();
    // The curve's own name wins, and the name of the source experiment is asked for only when that
    // is empty. With neither, the text is "External ()".
    if (name.empty())
        if (Intf<AnalysisModel::IExternalStandard> ext = Rtl::Supports<AnalysisModel::IExternalStandard>(held))
            name = ext->GetSourceExpName();
    return "External (" + name + ")";
}

void TFitPointsHeaderSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    TQuantHeaderSource::DoGetAdditionalProperties(names);
    // Taken after the base has added its names and before the three are appended. If the list then
    // holds 12 names, FFirst is 12 and the fit-points fields have the indices 12, 13 and 14.
    FFirst = static_cast<int>(names.size());
    names.insert(names.end(), S_FIT_POINTS_HEADER_FIELD_NAMES.begin(), S_FIT_POINTS_HEADER_FIELD_NAMES.end());
}

Variant TFitPointsHeaderSource::DoGetPropertyValue(int row, int index) {
    Intf<FitPointsModel::IFitPointsAnalysis> analysis = Rtl::Supports<FitPointsModel::IFitPointsAnalysis>(GetEMRoot());
    // FFirst is -1 until DoGetAdditionalProperties has run, and until then every request goes to
    // the base, as do indices below the three fields and roots that aren't a fit-points analysis.
    if (!analysis || FFirst < 0 || index < FFirst) return TQuantHeaderSource::DoGetPropertyValue(row, index);
    // The case numbers follow the order of S_FIT_POINTS_HEADER_FIELD_NAMES, so reordering or
    // extending that array means changing these cases too.
    switch (index - FFirst) {
    case 0: return Variant(analysis->GetLogNoiseband());
    case 1: return Variant(analysis->GetLogThreshold());
    // Without a standard curve the text is empty, because CurveTypeText returns an empty string
    // for null.
    case 2: return Variant(CurveTypeText(analysis->GetStandardCurve().get()));
    default: return TQuantHeaderSource::DoGetPropertyValue(row, index);
    }
}

QuantViews::TQuantHeaderSource* TFitPointsIntf::NewHeaderSource(Rtl::TComponent* owner) {
    return Rtl::New<TFitPointsHeaderSource>(owner);
}

// ---- Report charts

BaseViews::TChartDesigner* TFitPointsCurveIntf::CreateDesigner() { return Rtl::New<TFitPointsAmpCurveDesigner>(nullptr); }
BaseViews::TChartDesigner* TFitPointsNoisebandIntf::CreateDesigner() {
    return Rtl::New<TFitPointsLogAmpCurveDesigner>(nullptr);
}
BaseViews::TChartDesigner* TFitPointsPostNoiseIntf::CreateDesigner() {
    return Rtl::New<TFitPointsPostNoiseCurveDesigner>(nullptr);
}

// ---- Registration

void RegisterFitPointsReport(BaseViews::IEMReportService* service) {
    if (!service) return;
    QuantViews::RegisterQuantReport(service);
    // The same constant is what TFitPointsIntf returns from GetAnalysisClassName, so the section,
    // the object and the sub-sections below are tied together by one string.
    service->RegisterObjectIntf(FitPointsSectionName, &TFitPointsIntf::StaticClass());
    service->RegisterChartDesignerIntf(FitPointsCurveDesignerName, &TFitPointsCurveIntf::StaticClass());
    service->RegisterChartDesignerIntf(FitPointsNoiseDesignerName, &TFitPointsNoisebandIntf::StaticClass());
    service->RegisterChartDesignerIntf(FitPointsPostNoiseDesignerName, &TFitPointsPostNoiseIntf::StaticClass());
    const std::string section = FitPointsSectionName;
    service->RegisterSubSection(section, "Settings", section, "FitPointsAnalysisResultsHeader.rtm", true);
    service->RegisterSubSection(section, "Sample Settings", QuantViews::SampleSettingsClassName,
                                "QuantSampleSettings.rtm", section, false);
    service->RegisterSubSection(section, "Results", QuantViews::QuantSampleClassName, "QuantAnalysisResults.rtm", true);
    service->RegisterSubSection(section, "Statistics", QuantViews::QuantStatClassName, "QuantStats.rtm", true);
    service->RegisterSubSection(section, "Amplification Curves", "Analysis", "FitPointsAmpCurveChart.rtm", true);
    service->RegisterSubSection(section, "Noiseband Amplification Curves", "Analysis", "FitPointsNoisebandChart.rtm",
                                true);
    service->RegisterSubSection(section, "Analysis Amplification Curves", "Analysis", "FitPointsThresholdChart.rtm",
                                true);
    service->RegisterSubSection(section, "Standard Curve", section, "QuantStdCurveChart.rtm", true);
    AnalysisViews::RegisterAnalysisCommon(service, section, true);
    // Built from the array that the header source appends, so the registered fields and the ones
    // it answers for can't drift apart.
    service->RegisterClassFields(section, {S_FIT_POINTS_HEADER_FIELD_NAMES.begin(), S_FIT_POINTS_HEADER_FIELD_NAMES.end()});
}

void UnregisterFitPointsReport(BaseViews::IEMReportService* service) {
    // A null service is ignored here as in the registration, so the two calls can be paired
    // without a check by the caller.
    if (!service) return;
    QuantViews::UnregisterQuantReport(service);
    service->UnregisterObjectIntf(FitPointsSectionName);
    // The three chart designers go with the section they print in.
    for (const char* name : {FitPointsCurveDesignerName, FitPointsNoiseDesignerName, FitPointsPostNoiseDesignerName})
        service->UnregisterChartDesignerIntf(name);
    service->UnregisterClassFields(FitPointsSectionName);
    // The section goes last, after the object, the designers and the fields that were registered
    // under its name or for it.
    service->UnregisterSection(FitPointsSectionName);
}

namespace {
// Objects at namespace scope, so their constructors run during static initialisation, without a
// call from elsewhere.
const Rtl::TClassRegistrar RegisterFitPointsReportClasses[] = {
    Rtl::TClassRegistrar(TFitPointsHeaderSource::StaticClass()),
    Rtl::TClassRegistrar(TFitPointsIntf::StaticClass()),
    Rtl::TClassRegistrar(TFitPointsCurveIntf::StaticClass()),
    Rtl::TClassRegistrar(TFitPointsNoisebandIntf::StaticClass()),
    Rtl::TClassRegistrar(TFitPointsPostNoiseIntf::StaticClass()),
};
} // namespace

} // namespace FitPointsViews
