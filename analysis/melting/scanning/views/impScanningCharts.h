#pragma once
// The charts of a gene-scanning analysis: each draws one intermediate curve of every sample (difference,
// normalised, shifted, derivative, smoothed and raw), none for a sample called "Negative", and the same curve of
// the standard's samples when asked. The difference chart stays empty until the analysis is calculated.

#include "analysis/melting/grouping/views/impGroupingCharts.h"
#include "analysis/melting/scanning/intScanningAnalysis.h"

#include <cstdint>
#include <string>

namespace ScanViews {

inline constexpr const char* DifferenceTitle = "Normalized and Temp-Shifted Difference Plot";
inline constexpr const char* DifferenceAxisTitle = "Relative Signal Difference";
inline constexpr const char* NormalizedTitle = "Normalized Melting Curves";
inline constexpr const char* ShiftedTitle = "Normalized and Shifted Melting Curves";
inline constexpr const char* RelativeSignalAxisTitle = "Relative Signal (%)";

// The curve of a scanning sample (or standard sample) that a designer shows.
using TScanCurve = std::vector<double> (ScanModel::IScanningSampleData::*)();

// The five designers of the intermediate curves: the sample's pair of curves, the chart and axis titles.
class TScanCurveDesigner : public GroupingViews::TGroupingDesigner {
    TN_CLASS(TScanCurveDesigner, GroupingViews::TGroupingDesigner)
public:
    using GroupingViews::TGroupingDesigner::TGroupingDesigner;
    void SetupDesign(BaseViews::IDesignerLink* link) override;
    BaseRuntime::TtcDoubleArray GetRegularXValues(std::int32_t seriesIndex) override;
    BaseRuntime::TtcDoubleArray GetRegularYValues(std::int32_t seriesIndex) override;
    BaseRuntime::TtcDoubleArray GetStandardXValues(std::int32_t index) override;
    BaseRuntime::TtcDoubleArray GetStandardYValues(std::int32_t index) override;

protected:
    virtual TScanCurve XCurve() const { return nullptr; }
    virtual TScanCurve YCurve() const { return nullptr; }
    virtual const char* ChartTitle() const { return ""; }
    // Empty: the base's axis title stays.
    virtual const char* AxisTitle() const { return ""; }
    // Whether the samples draw at all (the difference chart waits for a calculation).
    virtual bool Drawing() { return true; }
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;

private:
    BaseRuntime::TtcDoubleArray Regular(std::int32_t seriesIndex, TScanCurve curve);
    BaseRuntime::TtcDoubleArray Standard(std::int32_t index, TScanCurve curve);
};

class TZDDifferenceCurveDesigner : public TScanCurveDesigner {
    TN_CLASS(TZDDifferenceCurveDesigner, TScanCurveDesigner)
public:
    using TScanCurveDesigner::TScanCurveDesigner;

protected:
    TScanCurve XCurve() const override { return &ScanModel::IScanningSampleData::GetDifferenceTemps; }
    TScanCurve YCurve() const override { return &ScanModel::IScanningSampleData::GetDifferenceCurve; }
    const char* ChartTitle() const override { return DifferenceTitle; }
    const char* AxisTitle() const override { return DifferenceAxisTitle; }
    bool Drawing() override;
};

class TZDNormalizedCurveDesigner : public TScanCurveDesigner {
    TN_CLASS(TZDNormalizedCurveDesigner, TScanCurveDesigner)
public:
    using TScanCurveDesigner::TScanCurveDesigner;

protected:
    TScanCurve XCurve() const override { return &ScanModel::IScanningSampleData::GetNormalizedTemps; }
    TScanCurve YCurve() const override { return &ScanModel::IScanningSampleData::GetNormalizedCurve; }
    const char* ChartTitle() const override { return NormalizedTitle; }
    const char* AxisTitle() const override { return RelativeSignalAxisTitle; }
};

class TZDTmShiftedCurveDesigner : public TScanCurveDesigner {
    TN_CLASS(TZDTmShiftedCurveDesigner, TScanCurveDesigner)
public:
    using TScanCurveDesigner::TScanCurveDesigner;

protected:
    TScanCurve XCurve() const override { return &ScanModel::IScanningSampleData::GetShiftedTemps; }
    TScanCurve YCurve() const override { return &ScanModel::IScanningSampleData::GetShiftedCurve; }
    const char* ChartTitle() const override { return ShiftedTitle; }
    const char* AxisTitle() const override { return RelativeSignalAxisTitle; }
};

// "-(d/dT) " before the base's axis title; redrawn when its analysis' calculation state changes.
class TScanningMeltPeakDesigner : public TScanCurveDesigner {
    TN_CLASS(TScanningMeltPeakDesigner, TScanCurveDesigner)
public:
    using TScanCurveDesigner::TScanCurveDesigner;
    void HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                                BaseStore::TModificationType type) override;

protected:
    TScanCurve XCurve() const override { return &ScanModel::IScanningSampleData::GetDerivTemps; }
    TScanCurve YCurve() const override { return &ScanModel::IScanningSampleData::GetDerivCurve; }
    const char* ChartTitle() const override;
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
};

class TSmoothCurveDesigner : public TScanCurveDesigner {
    TN_CLASS(TSmoothCurveDesigner, TScanCurveDesigner)
public:
    using TScanCurveDesigner::TScanCurveDesigner;

protected:
    TScanCurve XCurve() const override { return &ScanModel::IScanningSampleData::GetSmoothTemps; }
    TScanCurve YCurve() const override { return &ScanModel::IScanningSampleData::GetSmoothCurve; }
    const char* ChartTitle() const override { return GroupingViews::MeltingCurvesTitle; }
};

// The raw melting curves, none for a negative sample.
class TNonNegMeltingCurveDesigner : public GroupingViews::TGroupingMeltCurveDesigner {
    TN_CLASS(TNonNegMeltingCurveDesigner, GroupingViews::TGroupingMeltCurveDesigner)
public:
    using GroupingViews::TGroupingMeltCurveDesigner::TGroupingMeltCurveDesigner;
    BaseRuntime::TtcDoubleArray GetRegularXValues(std::int32_t seriesIndex) override;
    BaseRuntime::TtcDoubleArray GetRegularYValues(std::int32_t seriesIndex) override;

private:
    bool Negative(std::int32_t seriesIndex);
};

} // namespace ScanViews
