#pragma once
// The standard-curve chart: the standards of a curve as points (log10 concentration against Cp) and the fitted
// curve as a line, titled with the curve's name; for an analysis, a status text in the chart's background (the
// efficiency of an efficiency curve, or why the curve is not valid).

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/quantification/quant/intStdCurve.h"
#include "analysis/quantification/quant/views/impChartStdCurve.h"
#include "ui/charts/uZDChartDesigners.h"

#include <string>
#include <vector>

namespace QuantViews {

inline constexpr const char* StdCurveTitle = "Standard Curve";
inline constexpr const char* StdCurveNotCalculated = "Standard curve could not be calculated.";

// The user's line and point styles of the "StdCurveChart" and its editor.
class TZDStdCurveDesigner : public BaseViews::TLineAndPointsDesigner {
    TN_CLASS(TZDStdCurveDesigner, BaseViews::TLineAndPointsDesigner)
public:
    using BaseViews::TLineAndPointsDesigner::TLineAndPointsDesigner;
    // CurveDescription.
    static const Rtl::TPropertyTable& PublishedProperties();

    // When not empty, the chart's title in place of the computed one.
    std::string GetCurveDescription() const { return FCurveDescription; }
    void SetCurveDescription(const std::string& value) { FCurveDescription = value; }

    std::string GetLineName(BaseViews::IDesignerLink*, std::int32_t) override { return "Std. curve"; }
    std::string GetPointsName(std::int32_t) override { return "Samples"; }
    void GetLineSettings(BaseViews::IDesignerLink* link, std::int32_t index,
                         Rtl::Intf<BaseModel::IChartLineProperty>& property, BaseModel::IAppProperty* appProperty) override;
    void GetPointSettings(std::int32_t index, BaseModel::IAppProperty* appProperty,
                          Rtl::Intf<BaseModel::IChartPointProperty>& property) override;
    void updateLineSettings(std::int32_t position, ChartKit::TChartSeries* series,
                            BaseModel::IChartLineProperty* property) override;
    std::string GetSeriesHint(const ChartKit::TChartClickedPart& part) override;
    Rtl::TClass GetChartEditorClass() override;

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;

private:
    std::string FCurveDescription;
};

class TBaseQuantStdCurveDesigner : public TZDStdCurveDesigner {
    TN_CLASS(TBaseQuantStdCurveDesigner, TZDStdCurveDesigner)
public:
    using TZDStdCurveDesigner::TZDStdCurveDesigner;
    void SetupDesign(BaseViews::IDesignerLink* link) override;
    virtual std::string GetCurveTitle();

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
};

// The chart of one curve, redrawn when the curve's standards, anchor or type change.
class TQuantStdCurveDesigner : public TBaseQuantStdCurveDesigner {
    TN_CLASS(TQuantStdCurveDesigner, TBaseQuantStdCurveDesigner)
public:
    using TBaseQuantStdCurveDesigner::TBaseQuantStdCurveDesigner;
    void BeforeDestruction() override;

    Rtl::Intf<QuantModel::IStdCurve> GetCurve() const { return FCurve; }
    void SetCurve(QuantModel::IStdCurve* curve);
    std::string GetCurveTitle() override;
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, BaseViews::IDesignerLink* link) override;
    void BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, BaseViews::IDesignerLink* link) override;
    void HandleCurveModified(Rtl::TObject* sender, BaseModel::IEMRoot* target, const std::string& propertyName,
                             BaseModel::TModificationType type);

    // The fitted line's points of the last drawing: concentrations (linear) and Cps.
    const std::vector<double>& LineConcentrations() const { return FLineConc; }
    const std::vector<double>& LineCps() const { return FLineCps; }

protected:
    // Adds (log10 x, y) with the labels (none for the line); arrays of different lengths plot nothing.
    static void Plot(ChartKit::TChartSeries* series, const std::vector<double>& x, const std::vector<double>& y,
                     const std::vector<std::string>& labels);
    // Forty points of the fitted line of a valid curve that is not an efficiency curve; none otherwise.
    void LoadLineData();

private:
    Rtl::Intf<QuantModel::IStdCurve> FCurve;
    BaseModel::IEMRoot* FWatched = nullptr; // the curve's root the handler is registered with (FCurve holds it)
    std::vector<double> FLineConc;
    std::vector<double> FLineCps;
};

// The chart of an analysis's curve: for a valid external curve the points are the analysis's own valid standards;
// the message line is drawn centred in the plot as the chart's back picture.
class TQuantAnalysisStdCurveDesigner : public TQuantStdCurveDesigner {
    TN_CLASS(TQuantAnalysisStdCurveDesigner, TQuantStdCurveDesigner)
public:
    using TQuantStdCurveDesigner::TQuantStdCurveDesigner;
    void BeforeDestruction() override;

    Rtl::Intf<QuantModel::IBaseQuantAnalysis> GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(QuantModel::IBaseQuantAnalysis* analysis);
    std::string GetMessageLine() const { return FMessageLine; }
    void SetMessageLine(const std::string& text);
    // Whether the analysis's curve is valid; sets the message line from the curve. Without an analysis false,
    // and the message stays.
    bool UpdateStdCurveChartVisibility();

    void BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, BaseViews::IDesignerLink* link) override;
    void SetupDesign(BaseViews::IDesignerLink* link) override;

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    void DisplayMessage(BaseViews::IDesignerLink* link);

private:
    Rtl::Intf<QuantModel::IBaseQuantAnalysis> FAnalysis;
    std::string FMessageLine;
};

} // namespace QuantViews
