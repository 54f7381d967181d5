#pragma once
// The report of the fit-points analysis: its header fields (the noise band and the threshold as log10, and where
// the standard curve comes from), its three curve charts and the section "FitPointsAnalysis" with its eight
// sub-sections and the common analysis ones, registered with the report service while the analysis's user
// interface is loaded.

#include "analysis/quantification/quant/views/BaseQuantReport.h"

#include <array>
#include <string>

namespace FitPointsViews {

inline constexpr const char* FitPointsSectionName = "FitPointsAnalysis";
inline constexpr const char* FitPointsCurveDesignerName = "Fit Points Curve Designer";
inline constexpr const char* FitPointsNoiseDesignerName = "Fit Points Noise Designer";
inline constexpr const char* FitPointsPostNoiseDesignerName = "Fit Points Post Noise Designer";
inline const std::array<std::string, 3> S_FIT_POINTS_HEADER_FIELD_NAMES = {"PrintNoiseband", "PrintThreshold",
                                                                           "CurveType"};

// The quantification header's fields, then the three of the fit points.
class TFitPointsHeaderSource : public QuantViews::TQuantHeaderSource {
    TN_CLASS(TFitPointsHeaderSource, QuantViews::TQuantHeaderSource)
public:
    using TQuantHeaderSource::TQuantHeaderSource;
    // "In-run", "External (name)" or "Set Efficiency (efficiency)".
    static std::string CurveTypeText(QuantModel::IStdCurve* curve);

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(int row, int index) override;

private:
    int FFirst = -1; // the index of the first of the three among the additional fields
};

class TFitPointsIntf : public QuantViews::TQuantAnalysisIntf {
    TN_CLASS(TFitPointsIntf, QuantViews::TQuantAnalysisIntf)
public:
    std::string GetAnalysisClassName() override { return FitPointsSectionName; }

protected:
    QuantViews::TQuantHeaderSource* NewHeaderSource(Rtl::TComponent* owner) override;
};

// The printed charts: the amplification curves, the log curves with the noise band, and the curves past the noise
// band with the threshold and the fit points.
class TFitPointsCurveIntf : public QuantViews::TQuantAmpCurveIntf {
    TN_CLASS(TFitPointsCurveIntf, QuantViews::TQuantAmpCurveIntf)
public:
    BaseViews::TChartDesigner* CreateDesigner() override;
};
class TFitPointsNoisebandIntf : public QuantViews::TQuantAmpCurveIntf {
    TN_CLASS(TFitPointsNoisebandIntf, QuantViews::TQuantAmpCurveIntf)
public:
    BaseViews::TChartDesigner* CreateDesigner() override;
};
class TFitPointsPostNoiseIntf : public QuantViews::TQuantAmpCurveIntf {
    TN_CLASS(TFitPointsPostNoiseIntf, QuantViews::TQuantAmpCurveIntf)
public:
    BaseViews::TChartDesigner* CreateDesigner() override;
};

void RegisterFitPointsReport(BaseViews::IEMReportService* service);
void UnregisterFitPointsReport(BaseViews::IEMReportService* service);

} // namespace FitPointsViews
