#pragma once
// The three charts of the fit-points analysis, on its pane and in its report: the amplification curves with each
// sample's baseline adjustment taken off and the background cycles shaded; the same curves as log10 with the noise
// band; and the curves from where their fit starts, with the threshold, the fit points and each Cp on the
// threshold.

#include "analysis/quantification/fitpoints/intFitPointsAnalysis.h"
#include "analysis/quantification/quant/views/impCyclingCharts.h"

#include <map>
#include <string>

namespace ChartKit {
class TColorBandTool;
}

namespace FitPointsViews {

inline constexpr const char* LogCurvesTitle = "Log Amplification Curves";
inline constexpr const char* NoisebandLineTitle = "Noiseband";
inline constexpr const char* ThresholdLineTitle = "Threshold";
inline constexpr const char* FitPointsSeriesTitle = "Fit points";
inline constexpr const char* IntersectionSeriesTitle = "Cp/Threshold intersection";

class TFitPointsAmpCurveDesigner : public QuantViews::TCyclingAmpCurveDesigner {
    TN_CLASS(TFitPointsAmpCurveDesigner, QuantViews::TCyclingAmpCurveDesigner)
public:
    using TCyclingAmpCurveDesigner::TCyclingAmpCurveDesigner;
    void BeforeDestruction() override;

    Rtl::Intf<FitPointsModel::IFitPointsAnalysis> GetFitPointsAnalysis() const { return FFitPoints; }
    void SetAnalysis(QuantModel::IBaseQuantAnalysis* analysis) override;
    void BeforePlotFluor(std::vector<double>& ys, std::vector<double>& xs, std::int32_t index) override;
    void HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                                BaseStore::TModificationType type) override;
    // The shaded background cycles of the chart, null before its first display.
    ChartKit::TColorBandTool* BackgroundBand(ChartKit::TCustomChart* chart) const;
    // The analysis sample of the designer's row, null when the row's sample is not in the analysis.
    Rtl::Intf<FitPointsModel::IFitPointsSample> FitPointsSampleOf(std::int32_t index);

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    // Whether the stored settings of the chart let the axis scale itself (X for the bottom axis).
    static bool AutomaticAxis(BaseViews::IDesignerLink* link, bool bottom);
    // The property names whose change redraws every design.
    virtual bool RedrawsOn(const std::string& propertyName);
    // Whether the chart shades the background cycles (the log charts do not).
    virtual bool ShowsBackground() { return true; }

private:
    void ShowBackground(BaseViews::IDesignerLink* link);
    Rtl::Intf<FitPointsModel::IFitPointsAnalysis> FFitPoints;
    std::map<ChartKit::TCustomChart*, ChartKit::TColorBandTool*> FBands;
};

// The curves as log10; a red horizontal line across the bottom axis marks a level.
class TBaseFitPointsLogAmpCurveDesigner : public TFitPointsAmpCurveDesigner {
    TN_CLASS(TBaseFitPointsLogAmpCurveDesigner, TFitPointsAmpCurveDesigner)
public:
    using TFitPointsAmpCurveDesigner::TFitPointsAmpCurveDesigner;
    void BeforePlotFluor(std::vector<double>& ys, std::vector<double>& xs, std::int32_t index) override;
    // The line at the level, titled, from the bottom axis's low end to its high end.
    static ChartKit::TChartSeries* AddLevelLine(ChartKit::TCustomChart* chart, const std::string& title, double level);
    // Labels of the log axis as the power of ten they stand for.
    static std::string PowerOfTenLabel(double value);

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    bool RedrawsOn(const std::string& propertyName) override;
    bool ShowsBackground() override { return false; }
    // The plain amplification display, without the log axes.
    void DisplayAmplification(BaseViews::IDesignerLink* link) { TFitPointsAmpCurveDesigner::DoDisplayDesign(link); }
};

class TFitPointsLogAmpCurveDesigner : public TBaseFitPointsLogAmpCurveDesigner {
    TN_CLASS(TFitPointsLogAmpCurveDesigner, TBaseFitPointsLogAmpCurveDesigner)
public:
    using TBaseFitPointsLogAmpCurveDesigner::TBaseFitPointsLogAmpCurveDesigner;

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
};

class TFitPointsPostNoiseCurveDesigner : public TBaseFitPointsLogAmpCurveDesigner {
    TN_CLASS(TFitPointsPostNoiseCurveDesigner, TBaseFitPointsLogAmpCurveDesigner)
public:
    using TBaseFitPointsLogAmpCurveDesigner::TBaseFitPointsLogAmpCurveDesigner;
    void BeforePlotFluor(std::vector<double>& ys, std::vector<double>& xs, std::int32_t index) override;
    void HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                                BaseStore::TModificationType type) override;
    // Refills the fit points and the intersections on every chart.
    void DisplayFitPoints();

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    bool RedrawsOn(const std::string& propertyName) override;
    void DoSelectedChanged(BaseViews::IDesignerLink* link, BaseViews::TZDSelDimension dimension, std::int32_t index,
                           bool selected) override;

private:
    void FillFitPoints(BaseViews::IDesignerLink* link);
};

} // namespace FitPointsViews
