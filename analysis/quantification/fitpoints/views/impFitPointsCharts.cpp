// The fit-points analysis's amplification, noise-band and post-noise charts.

#include "analysis/quantification/fitpoints/views/impFitPointsCharts.h"

#include "model/intAppPropertyContracts.h"
#include "platform/ui/chartkit/ChartTools.h"
#include "platform/ui/uikit/Graphics.h"
#include "ui/charts/uZDChartDesigners.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace FitPointsViews {

using BaseViews::IDesignerLink;
using FitPointsModel::IFitPointsAnalysis;
using FitPointsModel::IFitPointsSample;
using Rtl::Intf;

namespace {
// Catches what log10 gives for zero (minus infinity) and for a negative number (NaN), so limits
// and levels derived from such readings can be refused.
bool Valid(double value) { return std::isfinite(value); }

// The chart's stored scale of the axis (X for the bottom one), null when the chart keeps none.
Intf<BaseModel::IChartAxisScale> StoredScale(IDesignerLink* link, bool bottom) {
    // Each link of the chain may be missing: no link, no chart or no scale property all end in
    // null, which the callers take as "scales itself".
    Intf<BaseViews::IZDDesignedChart> designed = link ? link->GetChart() : nullptr;
    Intf<BaseModel::IChartAxisScaleProperty> scales =
        designed ? Rtl::Supports<BaseModel::IChartAxisScaleProperty>(
                       BaseViews::FindChartProperty(designed.get(), BaseModel::IChartAxisScaleProperty::IID))
                 : nullptr;
    return scales ? (bottom ? scales->GetX() : scales->GetY()) : nullptr;
}

// The axis from its stored scale, or automatic over the range when the settings let it scale itself.
void SetAxis(ChartKit::TChartAxis& axis, IDesignerLink* link, bool bottom, double low, double high) {
    // A scale fixed in the settings wins over the range passed in, so callers can offer a computed
    // range without checking the settings first.
    if (Intf<BaseModel::IChartAxisScale> scale = StoredScale(link, bottom); scale && !scale->GetAutoScale()) {
        axis.Automatic = false;
        axis.SetMinMax(scale->GetMinimum(), scale->GetMaximum());
        return;
    }
    // The axis stays as it was when a limit isn't finite or the range is empty or reversed.
    // Testing !(high > low) also refuses equal limits.
    if (!Valid(low) || !Valid(high) || !(high > low)) return;
    axis.Automatic = false;
    axis.SetMinMax(low, high);
}

bool Calculated(IFitPointsAnalysis* a) { return a && a->GetCalculationState() == BaseModel::csCalculated; }
} // namespace

// ---- Amplification curves

void TFitPointsAmpCurveDesigner::BeforeDestruction() {
    // The bands are created without an owner, so the designer deletes them itself. The map is
    // cleared before the base runs, so no lookup from there can return a deleted band.
    for (auto& [chart, band] : FBands) delete band;
    FBands.clear();
    TCyclingAmpCurveDesigner::BeforeDestruction();
}

void TFitPointsAmpCurveDesigner::SetAnalysis(QuantModel::IBaseQuantAnalysis* analysis) {
    // Null for an analysis of another kind, which sends the methods below back to the base
    // behaviour or makes them do nothing. It is set before the base call, so an override reached
    // from there already sees the new analysis.
    FFitPoints = analysis ? Rtl::Supports<IFitPointsAnalysis>(Intf<QuantModel::IBaseQuantAnalysis>(analysis)) : nullptr;
    TCyclingAmpCurveDesigner::SetAnalysis(analysis);
}

Intf<IFitPointsSample> TFitPointsAmpCurveDesigner::FitPointsSampleOf(std::int32_t index) {
    if (!FFitPoints) return nullptr;
    Intf<AnalysisModel::IAnalysisSampleList> samples = FFitPoints->GetSampleList();
    // The chart's row and the analysis's sample index can differ, so the row is translated through
    // the sample position. A position the analysis doesn't contain gives null.
    const std::int32_t at = samples ? samples->IndexOfPosition(GetSamplePosition(index)) : -1;
    return at >= 0 ? FFitPoints->GetFitPointsSample(at) : nullptr;
}

void TFitPointsAmpCurveDesigner::BeforePlotFluor(std::vector<double>& ys, std::vector<double>& xs, std::int32_t index) {
    if (!FFitPoints) {
        TCyclingAmpCurveDesigner::BeforePlotFluor(ys, xs, index);
        return;
    }
    // The analysis's own baseline, not the common one of cycles 2 to 6.
    TAcqProviderAmpCurveChartDesigner::BeforePlotFluor(ys, xs, index);
    Intf<IFitPointsSample> sample = FitPointsSampleOf(index);
    // A curve whose sample isn't in the analysis is emptied rather than drawn without its baseline
    // adjustment.
    if (!sample) {
        ys.clear();
        xs.clear();
        return;
    }
    const double adjust = sample->GetBaselineAdjustment();
    for (double& y : ys) y -= adjust;
}

bool TFitPointsAmpCurveDesigner::AutomaticAxis(IDesignerLink* link, bool bottom) {
    // Has to judge as SetAxis does: no stored scale counts as automatic. Otherwise a computed
    // range would be prepared for an axis that SetAxis then sets from the settings, or the
    // reverse.
    Intf<BaseModel::IChartAxisScale> scale = StoredScale(link, bottom);
    return !scale || scale->GetAutoScale();
}

ChartKit::TColorBandTool* TFitPointsAmpCurveDesigner::BackgroundBand(ChartKit::TCustomChart* chart) const {
    // Uses find because the index operator would add an empty entry for a chart that has no band
    // yet.
    const auto found = FBands.find(chart);
    return found == FBands.end() ? nullptr : found->second;
}

void TFitPointsAmpCurveDesigner::ShowBackground(IDesignerLink* link) {
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart || !FFitPoints) return;
    // A reference into the map, so the band created below is stored by the assignment itself. Each
    // chart gets its band once, and later calls only move the two lines.
    ChartKit::TColorBandTool*& band = FBands[chart];
    if (!band) {
        band = new ChartKit::TColorBandTool(nullptr);
        band->SetAxisKind(ChartKit::akBottom);
        // The range is set in the background dialog, not by dragging.
        band->StartLine()->AllowDrag = false;
        band->EndLine()->AllowDrag = false;
        band->SetParentChart(chart);
    }
    band->StartLine()->SetValue(FFitPoints->GetBackgroundStart());
    band->EndLine()->SetValue(FFitPoints->GetBackgroundStop());
}

void TFitPointsAmpCurveDesigner::DoDisplayDesign(IDesignerLink* link) {
    TCyclingAmpCurveDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart || !FFitPoints || FFitPoints->GetCycleCount() <= 0) return;
    if (ShowsBackground()) ShowBackground(link);
    // Half a cycle of room on each side keeps the first and last points off the chart's edges: 40
    // cycles give an axis from 0.5 to 40.5.
    SetAxis(chart->BottomAxis(), link, true, 0.5, FFitPoints->GetCycleCount() + 0.5);
    chart->Invalidate();
}

bool TFitPointsAmpCurveDesigner::RedrawsOn(const std::string& propertyName) {
    return propertyName == "BaselineAdjust" || propertyName == "CalcState" || propertyName == "BackgroundStart" ||
           propertyName == "BackgroundStop" || propertyName == "FirstCycle" || propertyName == "LastCycle";
}

void TFitPointsAmpCurveDesigner::HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target,
                                                        const std::string& propertyName,
                                                        BaseStore::TModificationType type) {
    TCyclingAmpCurveDesigner::HandleAnalysisModified(sender, target, propertyName, type);
    // Filters by kind of change and by property name before the redraw, which goes through all
    // designs. RedrawsOn is the point where the derived designers add their own property names.
    if (!FFitPoints || type != BaseStore::mtUpdate || !RedrawsOn(propertyName)) return;
    // Both sides are compared as IEMRoot, so only a change reported for this very analysis counts
    // and not one for another root.
    if (Rtl::Supports<BaseStore::IEMRoot>(FFitPoints).get() == target) DisplayAllDesigns();
}

// ---- Log curves

void TBaseFitPointsLogAmpCurveDesigner::BeforePlotFluor(std::vector<double>& ys, std::vector<double>& xs,
                                                        std::int32_t index) {
    TFitPointsAmpCurveDesigner::BeforePlotFluor(ys, xs, index);
    // A reading at or below zero has no logarithm: the point is left out rather than drawn at minus infinity.
    std::size_t kept = 0;
    // Compacts both arrays in place. kept never passes i, so no value is overwritten before it is
    // read, and cycles stay paired with their readings: ys {-0.1, 0.01, 1} with xs {1, 2, 3}
    // become {-2, 0} with {2, 3}.
    for (std::size_t i = 0; i < std::min(ys.size(), xs.size()); ++i)
        if (ys[i] > 0) {
            ys[kept] = std::log10(ys[i]);
            xs[kept] = xs[i];
            ++kept;
        }
    ys.resize(kept);
    xs.resize(kept);
}

// Turns an axis value, which is a logarithm, back into the reading it stands for: -1.301 gives
// 0.05, printed as "5.0E-02" and shortened to "5.0E-2".
std::string TBaseFitPointsLogAmpCurveDesigner::PowerOfTenLabel(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1E", std::pow(10.0, value));
    // "%E" writes the exponent with a sign and two digits; the labels keep only what it needs ("0.0E-0").
    std::string label = text;
    const std::size_t e = label.find('E');
    // An infinite or undefined value is printed without an exponent and is returned as it is.
    if (e == std::string::npos) return label;
    std::string exponent = label.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
    // Stops one short of the end so that an exponent of zeros keeps a digit: 0 gives "1.0E+00",
    // and "00" becomes "0" and not an empty string, for "1.0E0".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return label.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

ChartKit::TChartSeries* TBaseFitPointsLogAmpCurveDesigner::AddLevelLine(ChartKit::TCustomChart* chart,
                                                                        const std::string& title, double level) {
    // A level that isn't finite, such as the logarithm of a zero threshold, gets no line and
    // returns null.
    if (!chart || !Valid(level)) return nullptr;
    auto* line = new ChartKit::TLineSeries;
    chart->AddSeries(line);
    line->Title = title;
    line->Color = UiKit::clRed;
    line->Pen.Color = UiKit::clRed;
    ChartKit::TChartAxis& bottom = chart->BottomAxis();
    // The line spans the bottom axis as it stands at this moment, so the axis range has to be set
    // before the call. A fixed axis is read from Minimum and Maximum, an automatic one from Low
    // and High.
    const double low = bottom.Automatic ? bottom.Low() : bottom.Minimum;
    const double high = bottom.Automatic ? bottom.High() : bottom.Maximum;
    line->Add(low, level);
    line->Add(high, level);
    return line;
}

void TBaseFitPointsLogAmpCurveDesigner::DoDisplayDesign(IDesignerLink* link) {
    // Goes to DisplayAmplification instead of the parent's DoDisplayDesign, whose steps for the
    // background band and the half-cycle margin are thereby left out.
    DisplayAmplification(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    Intf<IFitPointsAnalysis> a = GetFitPointsAnalysis();
    if (!chart || !a || a->GetCycleCount() <= 0) return;
    chart->Title.Text = GetCurveDescription().empty() ? LogCurvesTitle : GetCurveDescription();
    chart->LeftAxis().Title.Text = "Log " + GetFluorCaption(link);
    SetAxis(chart->BottomAxis(), link, true, a->GetFirstCycle(), a->GetLastCycle());
    // The noise band is rounded down to a whole power of ten, and a smaller lowest reading takes
    // the axis further down. A band of 0.05 gives -2, but a lowest reading of 0.004 gives about
    // -2.4. A highest reading of 42 rounds up to 2, which is 100.
    const double low = std::min(std::floor(std::log10(a->GetNoiseBand())), std::log10(a->GetMinFluor()));
    const double high = std::ceil(std::log10(a->GetMaxFluor()));
    SetAxis(chart->LeftAxis(), link, false, low, high);
    ChartKit::TChartAxis& left = chart->LeftAxis();
    left.AxisPen.Visible = false;
    left.ValueFormat = "0.00E-0";
    // The axis works in logarithms, so without this handler it would label the value -2 as such
    // and not as "1.0E-2".
    left.OnGetLabel = [](ChartKit::TChartAxis&, double value, std::string& text) { text = PowerOfTenLabel(value); };
    chart->Invalidate();
}

bool TBaseFitPointsLogAmpCurveDesigner::RedrawsOn(const std::string& propertyName) {
    return propertyName == "Noiseband" || TFitPointsAmpCurveDesigner::RedrawsOn(propertyName);
}

void TFitPointsLogAmpCurveDesigner::DoDisplayDesign(IDesignerLink* link) {
    TBaseFitPointsLogAmpCurveDesigner::DoDisplayDesign(link);
    // Drawn after the base call, because the line takes its ends from the bottom axis that is set
    // there.
    if (Intf<IFitPointsAnalysis> a = GetFitPointsAnalysis())
        AddLevelLine(ChartOf(link), NoisebandLineTitle, a->GetLogNoiseband());
}

// ---- Post-noise curves

void TFitPointsPostNoiseCurveDesigner::BeforePlotFluor(std::vector<double>& ys, std::vector<double>& xs,
                                                       std::int32_t index) {
    TBaseFitPointsLogAmpCurveDesigner::BeforePlotFluor(ys, xs, index);
    Intf<IFitPointsAnalysis> a = GetFitPointsAnalysis();
    if (!a || ys.empty()) return;
    // The readings are already logarithms after the base call, so they are compared with the
    // logarithm of the band.
    const double band = a->GetLogNoiseband();
    Intf<IFitPointsSample> sample = FitPointsSampleOf(index);
    const BaseRuntime::TtcFloatMatrix points = sample ? sample->GetFitPoints() : BaseRuntime::TtcFloatMatrix();
    std::size_t start = 0;
    // The fit points steer the cut only when the calculation is complete and the sample has the
    // full number of them. In other cases the cut depends on where the curve first reaches the
    // noise band.
    if (Calculated(a.get()) && sample && points.Length() == a->GetNumFitPoints() && points.Length() > 0) {
        // The curve from the point before the first one past the first fit point's cycle.
        const double first = std::trunc(points[0][0]);
        const auto past = std::find_if(xs.begin(), xs.end(), [first](double x) { return x > first; });
        const std::size_t at = static_cast<std::size_t>(past - xs.begin());
        start = at > 0 ? at - 1 : 0;
    } else {
        const auto above = std::find_if(ys.begin(), ys.end(), [band](double y) { return y >= band; });
        // Zero can mean that the first point is already on or above the band or that none reaches
        // it. The test of ys.front() below separates the two and empties the curve that stays
        // below.
        start = above == ys.end() ? 0 : static_cast<std::size_t>(above - ys.begin());
    }
    if (start > 0) {
        ys.erase(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(start - 1));
        xs.erase(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(std::min(start - 1, xs.size())));
    } else if (ys.front() < band) {
        ys.clear();
        xs.clear();
    }
}

void TFitPointsPostNoiseCurveDesigner::DoDisplayDesign(IDesignerLink* link) {
    TBaseFitPointsLogAmpCurveDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    Intf<IFitPointsAnalysis> a = GetFitPointsAnalysis();
    if (!chart || !a || a->GetCycleCount() <= 0) return;
    // The base has already applied a scale fixed in the settings, so the range is worked out only
    // for an axis that may scale itself.
    if (AutomaticAxis(link, false)) {
        ChartKit::TChartAxis& left = chart->LeftAxis();
        // Leaves a tenth of the reading as room below the lower of band and threshold: 0.05 and
        // 0.2 give the logarithms of 0.045 and 0.18, so low is about -1.35.
        double low = std::min(std::log10(0.9 * a->GetNoiseBand()), std::log10(0.9 * a->GetThreshold()));
        double high = std::max(left.Automatic ? left.High() : left.Maximum, std::log10(1.1 * a->GetThreshold()));
        if (!Valid(high) || !(high > low)) high = 10 * low;
        // With no whole power of ten strictly inside the range, low drops to the one beneath it:
        // -1.8 to -1.2 becomes -2 to -1.2.
        if (std::ceil(low) >= high) low = std::floor(low);
        SetAxis(left, link, false, std::min(low, high), std::max(low, high));
    }
    if (AutomaticAxis(link, true)) {
        // From the cycle before the earliest crossing point or fit point of a positive sample.
        double m = 1.7e308;
        for (std::int32_t row = 0; row < GetSampleCount(); ++row) {
            Intf<IFitPointsSample> sample = FitPointsSampleOf(row);
            // Samples that aren't positive have no say in the range, and if there are none that
            // are, m keeps its start value and the axis stays as the base set it.
            if (!sample || sample->GetCall() != AnalysisModel::pdcPositive) continue;
            // One is added because cycles are drawn one above their stored values. A crossing
            // point at 18.6 gives 19 and a fit point at 17.0 gives 18, so m is 18 and the axis
            // starts at 17.
            m = std::min(m, std::trunc(sample->GetCp() + 1));
            const BaseRuntime::TtcFloatMatrix points = sample->GetFitPoints();
            for (std::int32_t p = 0; p < points.Length(); ++p) m = std::min(m, std::trunc(points[p][0] + 1));
        }
        if (m < 1.7e308) SetAxis(chart->BottomAxis(), link, true, std::max(1.0, m - 1), a->GetCycleCount());
    }
    // Comes after both axes are settled, since the threshold line runs between the limits of the
    // bottom axis.
    AddLevelLine(chart, ThresholdLineTitle, a->GetLogThreshold());
    FillFitPoints(link);
    chart->Invalidate();
}

void TFitPointsPostNoiseCurveDesigner::FillFitPoints(IDesignerLink* link) {
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    ChartKit::TChartSeries* points = nullptr;
    ChartKit::TChartSeries* crossings = nullptr;
    // The two series are found again by their titles, so a repeated call refills them instead of
    // adding new ones. Changing a title elsewhere on the chart would break this.
    for (int i = 0; i < chart->SeriesCount(); ++i) {
        if (chart->Series(i)->Title == FitPointsSeriesTitle) points = chart->Series(i);
        if (chart->Series(i)->Title == IntersectionSeriesTitle) crossings = chart->Series(i);
    }
    if (!points) {
        points = new ChartKit::TPointSeries;
        chart->AddSeries(points);
        points->Title = FitPointsSeriesTitle;
        points->Color = UiKit::clBlack;
        points->PointerStyle = ChartKit::ptCircle;
        points->PointerSize = 5;
    }
    if (!crossings) {
        crossings = new ChartKit::TPointSeries;
        chart->AddSeries(crossings);
        crossings->Title = IntersectionSeriesTitle;
        crossings->Color = UiKit::clBlue;
        crossings->PointerStyle = ChartKit::ptCircle;
    }
    // Cleared before the checks below, so that switching the fit points off or losing the
    // calculation also removes the points already shown.
    points->Clear();
    crossings->Clear();
    Intf<IFitPointsAnalysis> a = GetFitPointsAnalysis();
    if (!Calculated(a.get()) || !a->GetShowFitPoints()) return;
    Intf<BaseViews::ISelectionList> selections = link->GetSelections();
    const double threshold = a->GetLogThreshold();
    // The points lie on the curves, whose cycles are drawn one above their stored values.
    for (std::int32_t row = 0; row < GetSampleCount(); ++row) {
        // A row beyond the selection list counts as selected, and so does each row when there is
        // no list.
        if (selections && row < selections->GetXItemCount() && !selections->GetXItemSelected(row)) continue;
        Intf<IFitPointsSample> sample = FitPointsSampleOf(row);
        if (!sample) continue;
        const BaseRuntime::TtcFloatMatrix fit = sample->GetFitPoints();
        for (std::int32_t p = 0; p < fit.Length(); ++p)
            if (fit[p].Length() >= 2 && fit[p][1] > 0) points->Add(fit[p][0] + 1, std::log10(fit[p][1]));
        // The crossing point sits on the threshold line by definition, so its height is the
        // threshold's logarithm. Only positive samples get one.
        if (sample->GetCall() == AnalysisModel::pdcPositive) crossings->Add(sample->GetCp() + 1, threshold);
    }
    chart->Invalidate();
}

void TFitPointsPostNoiseCurveDesigner::DisplayFitPoints() {
    Intf<BaseViews::IDesignerLinkList> links = GetActiveLinks();
    // Refills the points on each active link without drawing the curves again. A missing list ends
    // the loop at once.
    for (std::int32_t i = 0; links && i < links->GetCount(); ++i) FillFitPoints(links->GetLink(i).get());
}

bool TFitPointsPostNoiseCurveDesigner::RedrawsOn(const std::string& propertyName) {
    return propertyName == "Threshold" || TBaseFitPointsLogAmpCurveDesigner::RedrawsOn(propertyName);
}

void TFitPointsPostNoiseCurveDesigner::HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target,
                                                              const std::string& propertyName,
                                                              BaseStore::TModificationType type) {
    TBaseFitPointsLogAmpCurveDesigner::HandleAnalysisModified(sender, target, propertyName, type);
    // ShowFitPoints is absent from RedrawsOn, so this change takes the shorter way through
    // DisplayFitPoints instead of a full redraw.
    if (type == BaseStore::mtUpdate && propertyName == "ShowFitPoints") DisplayFitPoints();
}

void TFitPointsPostNoiseCurveDesigner::DoSelectedChanged(IDesignerLink* link, BaseViews::TZDSelDimension dimension,
                                                         std::int32_t index, bool selected) {
    TBaseFitPointsLogAmpCurveDesigner::DoSelectedChanged(link, dimension, index, selected);
    // The points depend on which samples are selected, so they are filled again after the base has
    // dealt with the new selection.
    FillFitPoints(link);
}

namespace {
const Rtl::TClassRegistrar RegisterFitPointsCharts[] = {
    Rtl::TClassRegistrar(TFitPointsAmpCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TBaseFitPointsLogAmpCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TFitPointsLogAmpCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TFitPointsPostNoiseCurveDesigner::StaticClass()),
};
} // namespace

} // namespace FitPointsViews
