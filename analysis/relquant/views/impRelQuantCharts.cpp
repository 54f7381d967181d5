// The ratio comparison chart and the amplification curves of relative quantification.

#include "analysis/relquant/views/impRelQuantCharts.h"

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/quantification/quant/intQuantAnalysisSample.h"
#include "model/intAppPropertyContracts.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uZDutils.h"
#include "platform/core/Format.h"
#include "ui/charts/uZDChartDesigners.h"
#include "ui/shell/uZDGUIUtils.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace RelQuantViews {

using namespace RelQuantModel;
using BaseViews::IDesignerLink;
using Rtl::Intf;

namespace {

// The smallest positive double and a start above every ratio, as the scale search begins with them.
constexpr double TinyValue = std::numeric_limits<double>::denorm_min();
// Starts the minimum search of both axis scalings, so that the first positive value replaces it.
// DoDisplayDesign also compares against it afterwards to tell whether any result contributed to
// the range.
constexpr double HugeValue = 1.7E308;

// Builds the same binding for adding and for removing the handler, so that RemoveModifiedHandler
// is given what AddModifiedHandler received.
BaseStore::TModificationEvent HandlerOf(TRQResultsErrorComparisonDesigner* d) {
    return BaseStore::TModificationEvent::Bind<&TRQResultsErrorComparisonDesigner::HandleAnalysisModified>(d);
}

// The absolute difference of the two divided by the larger of both and 1 is below 0.001.
bool AlmostEqual(double a, double b) { return std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), 1.0}) < 0.001; }

// This and the three readers below split the kinds the same way: whatever is not drrConcentration
// counts as normalized. A further kind would need a branch in each of them, and in RatioName and
// RatioColor.
TRatioStatusType StatusTypeOf(TDisplayResultRatio kind) {
    return kind == drrConcentration ? rstConcentration : rstNormalized;
}

double RatioOf(IRelQuantResult* r, TDisplayResultRatio kind) {
    return kind == drrConcentration ? r->GetConcentrationRatio() : r->GetNormalizedRatio();
}

double ErrorOf(IRelQuantResult* r, TDisplayResultRatio kind) {
    return kind == drrConcentration ? r->GetConcentrationRatioSTD() : r->GetNormalizedRatioSTD();
}

std::string RatioTextOf(IRelQuantResult* r, TDisplayResultRatio kind) {
    return kind == drrConcentration ? r->ConcentrationRatioAsString(true) : r->NormalizedRatioAsString(true);
}

// Keeps the list's order, which becomes the order of the bars. A null list gives an empty vector,
// and null entries are passed over like those not marked for the chart.
std::vector<Intf<IRelQuantResult>> InChartResults(IRelQuantResultList* list) {
    std::vector<Intf<IRelQuantResult>> results;
    if (!list) return results;
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        if (Intf<IRelQuantResult> r = list->GetResults(i); r && r->GetInChart()) results.push_back(r);
    return results;
}

} // namespace

// ---- Hint series

THintBarSeries::THintBarSeries() {
    // The origin is in plotted units. DoDisplayDesign moves it to 0 for its bars, which is ratio 0
    // on the linear axis and ratio 1 on the logarithmic one.
    UseYOrigin = true;
    YOrigin = 1;
}

THintErrorSeries::THintErrorSeries() {
    UseYOrigin = true;
    YOrigin = 1;
}

// ---- Comparison designer

TRQResultsErrorComparisonDesigner::TRQResultsErrorComparisonDesigner(Rtl::TComponent* owner)
    : BaseViews::TChartDesigner(owner) {
    SetChartBarClass(ErrorComparisonChartBar);
}

void TRQResultsErrorComparisonDesigner::BeforeDestruction() {
    // Takes the handler off the analysis while this object is still whole; otherwise a later
    // modification would call into a destroyed designer.
    SetAnalysis(nullptr);
    BaseViews::TChartDesigner::BeforeDestruction();
}

std::string TRQResultsErrorComparisonDesigner::RatioName(TDisplayResultRatio kind) {
    return kind == drrConcentration ? "Target/Reference" : "Normalized";
}

ChartKit::TColor TRQResultsErrorComparisonDesigner::RatioColor(TDisplayResultRatio kind) {
    return kind == drrConcentration ? 0xFFFF0F : 0x0000FF;
}

// The handler has to come off before FAnalysis is replaced: FWatched is a plain pointer, and the
// reference in FAnalysis is what this class holds on the analysis. Passing the current analysis
// changes nothing, and passing null clears the fields without redrawing.
void TRQResultsErrorComparisonDesigner::SetAnalysis(IRelQuantAnalysis* analysis) {
    if (analysis == FAnalysis.get()) return;
    if (FWatched) FWatched->RemoveModifiedHandler(HandlerOf(this));
    FWatched = nullptr;
    FResults = nullptr;
    FAnalysis = analysis;
    if (!FAnalysis) return;
    // FResults was just set to null, so a list that is present always counts as new here and
    // triggers the first drawing. The handler is added only after that.
    SetResults(FAnalysis->GetResults().get());
    if (Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(FAnalysis)) {
        root->AddModifiedHandler(HandlerOf(this));
        FWatched = root.get();
    }
}

// Compares the list by identity. A change inside the same list does not redraw from here; that
// comes through HandleAnalysisModified.
void TRQResultsErrorComparisonDesigner::SetResults(IRelQuantResultList* results) {
    if (results == FResults.get()) return;
    FResults = results;
    DisplayAllDesigns();
}

TRQResultChartType TRQResultsErrorComparisonDesigner::GetChartType() {
    return FAnalysis ? FAnalysis->GetResultChartType() : ctLog;
}

// Reacts only to events whose target is the watched analysis root itself. A refresh always
// redraws, while an update redraws for just the four properties that change which bars appear or
// how they are drawn.
void TRQResultsErrorComparisonDesigner::HandleAnalysisModified(Rtl::TObject*, BaseStore::IEMRoot* target,
                                                               const std::string& propertyName,
                                                               BaseStore::TModificationType type) {
    if (!FWatched || target != FWatched) return;
    if (type == BaseStore::mtRefresh) {
        DisplayAllDesigns();
    } else if (type == BaseStore::mtUpdate) {
        if (propertyName == "InChart" || propertyName == "DisplayOptions" || propertyName == "CalcState" ||
            propertyName == "ResultChartType")
            DisplayAllDesigns();
    }
}

void TRQResultsErrorComparisonDesigner::SetupDesign(IDesignerLink* link) {
    BaseViews::TChartDesigner::SetupDesign(link);
    ChartKit::SetMouseWheelScrolling(false);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    chart->LeftAxis().Title.Text = "Ratio";
    chart->BottomAxis().Title.Text = "Result set";
    chart->BottomAxis().LabelsAngle = 270;
    chart->View3D = false;
    // A first scale only; DoDisplayDesign sets the axis again once it knows the results.
    UpdateLeftAxisScale(*chart);
}

// Leaves one decade of room below the smallest positive value and above the largest value. A chart
// without series gets 0.01 / 10 = 0.001 up to 10 * 10 = 100. Values of 0 or less are left out of
// the minimum, and an empty series counts as 0 for the maximum.
void TRQResultsErrorComparisonDesigner::UpdateLeftAxisScale(ChartKit::TCustomChart& chart) {
    double smallest = 0.01, largest = 10;
    if (chart.SeriesCount() > 0) {
        largest = TinyValue;
        smallest = HugeValue;
        for (std::int32_t s = 0; s < chart.SeriesCount(); ++s) {
            const std::vector<double>& ys = chart.Series(s)->YValues();
            largest = std::max(largest, ys.empty() ? 0.0 : *std::max_element(ys.begin(), ys.end()));
            for (const double y : ys)
                if (y > 0) smallest = std::min(smallest, y);
        }
    }
    ChartKit::TChartAxis& left = chart.LeftAxis();
    left.Automatic = false;
    left.SetMinMax(smallest / 10, largest * 10);
}

void TRQResultsErrorComparisonDesigner::DoSelectedChanged(IDesignerLink* link, BaseViews::TZDSelDimension dimension,
                                                          std::int32_t index, bool selected) {
    BaseViews::TChartDesigner::DoSelectedChanged(link, dimension, index, selected);
    // Redraws just the design whose selection changed, not all of them as the analysis events do.
    DisplayDesign(link, false);
}

// The cast reaches the hint interface from the chart's series type and gives null for series
// without hints, such as the dotted line, which then keep the inherited text. The index check also
// covers a click that hit no point.
std::string TRQResultsErrorComparisonDesigner::GetSeriesHint(const ChartKit::TChartClickedPart& part) {
    std::string hint = BaseViews::TChartDesigner::GetSeriesHint(part);
    if (auto* hints = dynamic_cast<IHintSeries*>(part.ASeries);
        hints && part.PointIndex >= 0 && part.PointIndex <= hints->GetHintCount() - 1) {
        hint = hints->GetHint(part.PointIndex);
        // The hint formats use '|' between their lines; it becomes a line break only here, so the
        // stored hints still contain the bar character.
        std::replace(hint.begin(), hint.end(), '|', '\r');
    }
    return hint;
}

void TRQResultsErrorComparisonDesigner::handleCustomAxisLabel(ChartKit::TChartAxis& axis, double value, std::string& text) {
    BaseViews::TChartDesigner::handleCustomAxisLabel(axis, value, text);
    // On the linear scale and on the other axes the label stays as the base class left it.
    if (GetChartType() != ctLog || axis.Kind != ChartKit::akLeft) return;
    // The logarithm itself, not its text in the axis format, decides whether the label is a power of ten.
    std::ostringstream exact;
    // The classic locale fixes the decimal point, whatever the global locale uses, so the number's
    // text does not vary with the user's settings.
    exact.imbue(std::locale::classic());
    // Seventeen significant digits are enough to tell any two doubles apart, so a value close to a
    // whole exponent is not rounded onto it.
    exact.precision(17);
    exact << value;
    text = exact.str();
    BaseViews::uZDGUIUtils::LogCustomChartAxisLabel(axis, nullptr, 0, text, "0.00E-0;(0.00E-0)");
}

// Installed by DoDisplayDesign as the left axis' label callback in logarithmic mode. It has two
// ways of stepping, chosen by AxisWithinRange: the shared logarithmic helper for spans up to 100
// units, and multiplication by ten for wider ones.
bool TRQResultsErrorComparisonDesigner::HandleGetNextAxisLabel(ChartKit::TChartAxis& axis, int labelIndex, double& value) {
    if (AxisWithinRange) {
        // The first label stands at the axis' start; the steps go on up to and with its end.
        if (labelIndex == 0) return true;
        bool stop = false;
        BaseViews::uZDGUIUtils::LogGetNextChartAxisLabel(axis, labelIndex, value, stop);
        // The small tolerance keeps a label that belongs exactly on the axis' end but lands
        // slightly above it through floating-point rounding.
        return !stop || value <= axis.High() + 1e-9;
    }
    if (axis.Kind != ChartKit::akLeft) return false;
    // Zero cannot grow by multiplication, so it steps to 10 first. On an axis from 0 to 250 the
    // values run 0, 10, 100, and then 1000 ends the labels. A negative value moves away from zero,
    // -5 to -50, and ends once it is below the axis' low end.
    value = value != 0 ? value * 10 : 10;
    // The steps leave the range for good once they pass its top, or fall below its bottom.
    return std::isfinite(value) && value <= axis.High() && !(value < 0 && value < axis.Low());
}

// Draws the message into a picture of its own, placed behind the plot. The picture is the text's
// size plus 20 pixels each way, which leaves a margin of 10 on every side.
void TRQResultsErrorComparisonDesigner::ShowNoResults(ChartKit::TCustomChart& chart) {
    const QFont font;
    const QFontMetrics metrics(font);
    const QString text = QString::fromUtf8(NoResultsText);
    QImage picture(metrics.horizontalAdvance(text) + 20, metrics.height() + 20, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is handed to the chart; a QImage
        // should not be used elsewhere while a painter is still active on it.
        QPainter p(&picture);
        p.setFont(font);
        p.setPen(Qt::black);
        // drawText takes the baseline, not the top edge, hence the ascent added to the margin.
        p.drawText(QPointF(10, 10 + metrics.ascent()), text);
    }
    chart.BackImageInside = true;
    chart.BackImageTransparent = false;
    chart.SetBackImage(&picture);
}

void TRQResultsErrorComparisonDesigner::DrawDottedLine(IDesignerLink* link, ChartKit::TCustomChart& chart) {
    // Without a first series that has points there is no bottom axis range worth spanning, so no
    // line is drawn.
    if (chart.SeriesCount() == 0 || chart.Series(0)->Count() == 0) return;
    // The axis' low and high ends are read right after this layout, so that they reflect the bars
    // just added. The size is raised to at least 1 by 1 for a chart that has no extent yet.
    chart.Layout(std::max(1, chart.Width()), std::max(1, chart.Height()));
    const double low = chart.BottomAxis().Low(), high = chart.BottomAxis().High();
    auto* line = CreateSeries(link, ChartKit::skLine, false, "");
    line->ShowInLegend = false;
    line->Color = ChartKit::clBlack;
    line->Pen.Color = ChartKit::clBlack;
    line->Pen.Style = ChartKit::psDot;
    // Height 0 is the bars' origin: on the logarithmic axis it marks ratio 1, where target and
    // reference are equal.
    line->Add(low, 0, {}, ChartKit::clBlack);
    line->Add(high, 0, {}, ChartKit::clBlack);
}

// Works in a fixed order: choose the ratio kinds, settle the axis range, add a bar and an error
// series per kind, then the dotted line and the label callback. The range has to come before the
// series because error bars are cut off at the axis minimum.
void TRQResultsErrorComparisonDesigner::DoDisplayDesign(IDesignerLink* link) {
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    BaseViews::TChartDesigner::DoDisplayDesign(link);
    const bool logarithmic = GetChartType() == ctLog;
    std::vector<TDisplayResultRatio> kinds;
    const TRQDisplayOptionsSet options = FAnalysis ? FAnalysis->GetDisplayOptions() : TRQDisplayOptionsSet{};
    // Without an analysis both kinds are listed; with one, its display options decide, and neither
    // may be chosen.
    if (!FAnalysis || options.Contains(doConcRatio)) kinds.push_back(drrConcentration);
    if (!FAnalysis || options.Contains(doNormRatio)) kinds.push_back(drrNormalized);
    chart->Title.Text = ResultsChartTitle;
    // The result sets name their bars.
    chart->BottomAxis().LabelStyle = ChartKit::lsText;
    ChartKit::TChartAxis& left = chart->LeftAxis();
    THintBarSeries* lastBars = nullptr;
    // The bars of the last kind stand for all of them, because every kind is filled from the same
    // result vector. On the early exits lastBars is still null, so the message is always shown
    // there.
    auto noResults = [&] {
        if (!FResults || FResults->GetCount() == 0 || !lastBars || lastBars->Count() == 0) ShowNoResults(*chart);
    };
    if (!FAnalysis || !FResults) {
        left.Automatic = true;
        AxisWithinRange = true;
        noResults();
        return;
    }
    // Removes a message picture left by an earlier drawing before deciding whether this one needs
    // it.
    chart->SetBackImage(nullptr);
    Intf<BaseModel::ICoreAnalysis> core = Rtl::Supports<BaseModel::ICoreAnalysis>(FAnalysis);
    // Results of an analysis that has not been calculated are not plotted; the message appears in
    // their place.
    if (!core || !core->GetCalculated()) {
        noResults();
        return;
    }
    const std::vector<Intf<IRelQuantResult>> results = InChartResults(FResults.get());

    // The range: the user's stored manual scale, else what the ratios and their errors span.
    double minimum = HugeValue, maximum = TinyValue;
    Intf<BaseModel::IChartAxisScale> stored;
    if (Intf<BaseViews::IZDDesignedChart> designed = link->GetChart())
        if (auto scales = Rtl::Supports<BaseModel::IChartAxisScaleProperty>(
                BaseViews::FindChartProperty(designed.get(), BaseModel::IChartAxisScaleProperty::IID)))
            stored = scales->GetY();
    // A manual scale counts only when automatic scaling is off and its maximum is above its
    // minimum. Its numbers are used as they are, without a logarithm, so in logarithmic mode they
    // are exponents.
    if (stored && !stored->GetAutoScale() && stored->GetMaximum() > stored->GetMinimum()) {
        minimum = stored->GetMinimum();
        maximum = stored->GetMaximum();
    } else {
        for (const auto& r : results)
            for (const TDisplayResultRatio kind : kinds) {
                switch (r->GetControlStatus(StatusTypeOf(kind))) {
                case rsValid:
                case rsUncertain: {
                    const double ratio = RatioOf(r.get(), kind), error = ErrorOf(r.get(), kind);
                    if (ratio > 0) {
                        if (error > 0) {
                            // An error as large as the ratio would push the lower end to 0 or
                            // below, which has no logarithm, so the ratio itself is the bound
                            // then. A ratio of 4 with error 1 gives 3 to 5; a ratio of 2 with
                            // error 3 gives 2 to 5.
                            minimum = std::min(minimum, ratio <= error ? ratio : ratio - error);
                            maximum = std::max(maximum, ratio + error);
                        } else {
                            minimum = std::min(minimum, ratio);
                            maximum = std::max(maximum, ratio);
                        }
                    }
                    break;
                }
                case rsInvalid:
                case rsZero:
                case rsUncertainZero:
                // Makes room below the origin for results without a usable ratio. In logarithmic
                // mode 10 to the power -0.1 is about 0.79, whose logarithm is then floored to -1;
                // in linear mode the minimum ends at -0.5.
                case rsInvalidStandard: minimum = std::min(minimum, logarithmic ? std::pow(10.0, -0.1) : -0.5); break;
                case rsNone: break;
                }
            }
        // From here on a logarithmic range is in exponents. A span of 3 to 5 becomes floor(0.48) =
        // 0 and ceil(0.70) = 1, and the top is then raised to 2, so that the axis reaches at least
        // ratio 100. A minimum no result has touched, or one not above 0, gets a fixed value.
        if (AlmostEqual(minimum, HugeValue) || !(minimum > 0)) minimum = logarithmic ? -0.1 : -0.5;
        else if (logarithmic) minimum = std::floor(std::log10(minimum));
        if (AlmostEqual(maximum, TinyValue)) maximum = logarithmic ? 1.0 : 0.5;
        else if (logarithmic) maximum = std::max(std::ceil(std::log10(maximum)), 2.0);
    }
    // Chooses the label stepping in HandleGetNextAxisLabel, so it must be settled before the axis
    // asks for labels.
    AxisWithinRange = maximum - minimum >= -100 && maximum - minimum <= 100;
    left.Automatic = false;
    left.SetMinMax(minimum, maximum);
    left.ValueFormat = logarithmic ? "0.000E-0" : "0.0##";

    for (const TDisplayResultRatio kind : kinds) {
        const std::string name = RatioName(kind);
        auto* bars = new THintBarSeries;
        // The series is handed to the design and belongs to the chart from here on, so nothing in
        // this method deletes it.
        CreateSeries(link, bars, false, name);
        auto* errors = new THintErrorSeries;
        CreateSeries(link, errors, false, name + " Error");
        lastBars = bars;
        bars->Pen.Width = 1;
        bars->Pen.Style = ChartKit::psSolid;
        bars->Marks.Visible = false;
        bars->Color = RatioColor(kind);
        bars->Title = name + " Ratio";
        // Replaces the constructor's origin of 1. The test for a bar at the origin and the added
        // origin point below both rely on this value.
        bars->YOrigin = 0;
        errors->ErrorWidth = 50;
        errors->AttachedTo = bars;
        // Declared outside the loop because the colour of the last bar is still needed after it.
        ChartKit::TColor colour = bars->Color;
        bool barAtOrigin = false;
        for (std::size_t n = 0; n < results.size(); ++n) {
            IRelQuantResult* r = results[n].get();
            double v = 0, e = 0;
            switch (r->GetControlStatus(StatusTypeOf(kind))) {
            case rsValid:
            case rsUncertain:
                v = RatioOf(r, kind);
                e = ErrorOf(r, kind);
                colour = RatioColor(kind);
                break;
            case rsInvalid: colour = BaseModel::DefaultColors[0]; break;
            case rsZero: colour = BaseModel::DefaultColors[1]; break;
            default: break;
            }
            // Without a positive ratio there is nothing for an error bar to surround.
            if (v <= 0) e = 0;
            const std::string pairing = r->GetPairingName();
            std::string hint = Core::Format(RatioHintFormat, {pairing, RatioTextOf(r, kind)});
            // A missing or non-positive ratio is plotted at 0, on the origin, so its bar has no
            // height but still keeps its place, name and hint.
            const double w = v > 0 ? std::log10(v) : 0;
            const double plotted = logarithmic ? w : v;
            // The count before adding serves as the x value, so bars stand at 0, 1, 2 and so on,
            // in result order.
            const int bar = bars->Add(bars->Count(), plotted, pairing, colour);
            if (plotted == bars->YOrigin) barAtOrigin = true;
            if (n == 0) errors->Color = ErrorBarColor;
            double centre = plotted, half = 0;
            if (e > 0) {
                if (logarithmic) {
                    // Bounds that are symmetric around the ratio are not so after the logarithm,
                    // so the error bar is centred between the two transformed ends instead of on
                    // the bar's top. For ratio 4 and error 1 the ends are 0.699 and 0.477, giving
                    // centre 0.588 and half length 0.111.
                    const double upper = std::log10(v + e);
                    double lower = v - e > 0 ? std::log10(v - e) : -std::numeric_limits<double>::infinity();
                    // Also catches the minus infinity of a lower end at or below 0, which would
                    // otherwise make centre and half length infinite. For ratio 2 and error 3 on
                    // an axis starting at 0, the ends are 0.699 and 0, so both come to about
                    // 0.349.
                    if (lower < left.Minimum) lower = left.Minimum;
                    centre = (upper + lower) / 2;
                    half = upper - centre;
                } else {
                    centre = v;
                    half = e;
                }
                // Nests the ratio hint as the first part, so the finished text has three lines:
                // result set, ratio and error.
                hint = Core::Format(ErrorHintFormat, {hint, BaseModel::uZDutils::ztFormatFloat(e, BaseModel::zdfRqRatio)});
            }
            // An error point is added even when its length is 0. Bars and errors thus share their
            // indices, and both carry the same hint at the same index.
            const int error = errors->AddXYError(bars->XValue(bar), centre, half, {}, ErrorBarColor);
            errors->InsertHint(error, hint);
            bars->InsertHint(bar, hint);
        }
        if (bars->Count() == 1) bars->Color = colour;
        // Adds a point on the origin, at the first bar's position, when there is a single bar or
        // when no bar lies exactly on the origin. Its empty hint keeps the hints parallel to the
        // points.
        if (bars->Count() == 1 || (bars->Count() > 0 && !barAtOrigin)) {
            const int origin = bars->Add(bars->XValue(0), bars->YOrigin, {}, ChartKit::TChartSeries::clDefaultColor);
            bars->InsertHint(origin, {});
        }
    }
    DrawDottedLine(link, *chart);
    // The callback steps in exponents, so it is installed for the logarithmic axis only. Switching
    // to linear clears it; otherwise the one from an earlier drawing would remain.
    if (logarithmic)
        left.OnNextLabel = [this](ChartKit::TChartAxis& axis, int index, double& value) {
            return HandleGetNextAxisLabel(axis, index, value);
        };
    else
        left.OnNextLabel = nullptr;
    noResults();
}

// ---- Amplification curves

void TRelQuantAmpCurveChartDesigner::BeforeDestruction() {
    FAnalysis = nullptr;
    AnalysisViews::TAmplificationCurveChartDesigner::BeforeDestruction();
}

// Shared entry for the row lookups below. It gives null for a row outside the list and for a row
// object that is not a sample information, and each caller has its own answer to that.
Intf<IRelQuantSampleInfo> TRelQuantAmpCurveChartDesigner::SampleInfo(std::int32_t index) {
    BaseViews::IEMListObjectSource* list = GetSampleObjectList();
    if (!list || index < 0 || index >= GetSampleCount()) return nullptr;
    return Rtl::Supports<IRelQuantSampleInfo>(list->GetWorkObject(index));
}

std::string TRelQuantAmpCurveChartDesigner::GetLineName(IDesignerLink* link, std::int32_t index) {
    Intf<IRelQuantSampleInfo> info = SampleInfo(index);
    if (!info) return AnalysisViews::TAmplificationCurveChartDesigner::GetLineName(link, index);
    return info->GetPosAsStr() + " " + info->GetName() + " " + info->GetChannelRatio();
}

// Follows the row to its gene's data and on to that gene's quantification analysis; a missing link
// anywhere ends in null.
Intf<BaseModel::IChannelRatio> TRelQuantAmpCurveChartDesigner::GetChannelRatio(std::int32_t index) {
    Intf<IRelQuantSampleInfo> info = SampleInfo(index);
    Intf<IRelQuantData> data = info ? info->GetData() : nullptr;
    Intf<QuantModel::IBaseQuantAnalysis> quant = data ? data->GetQuant() : nullptr;
    return quant ? quant->GetChannelRatio() : nullptr;
}

std::int32_t TRelQuantAmpCurveChartDesigner::GetSelectedProgramNumber() {
    Intf<AnalysisModel::IProgramAware> program = FAnalysis ? FAnalysis->GetProgramInfo() : nullptr;
    return program ? program->GetSelectedProgram() : -1;
}

// Loads a gene's acquisitions at most once, since many rows can share one gene. The key is the
// gene's position in the analysis' data list. Results that could not be loaded are not stored, so
// the next call tries again.
Intf<IAcqInfo> TRelQuantAmpCurveChartDesigner::GetAcqInfo(IRelQuantData* data) {
    Intf<BaseStore::IEMList> list = FAnalysis ? Rtl::Supports<BaseStore::IEMList>(FAnalysis->GetData()) : nullptr;
    Intf<BaseStore::IEMRoot> root = data ? Rtl::Supports<BaseStore::IEMRoot>(Intf<IRelQuantData>(data)) : nullptr;
    const std::int32_t index = list && root ? list->IndexOf(root.get()) : -1;
    const std::string key = std::to_string(index);
    if (Intf<IAcqInfo> cached = Rtl::Supports<IAcqInfo>(FCache->InterfaceByString(key))) return cached;
    if (index < 0) return nullptr;
    // An index of 0 or more means the data was found in the list, so it cannot be null here.
    Intf<QuantModel::IBaseQuantAnalysis> quant = data->GetQuant();
    Intf<BaseModel::ISampleSubset> subset = quant ? quant->GetSubset() : nullptr;
    Intf<BaseModel::ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    Intf<AnalysisModel::IProgramAware> programInfo = quant ? quant->GetProgramInfo() : nullptr;
    Intf<BaseModel::IAcquisitionProvider> provider = quant ? quant->GetAcquisitionProvider() : nullptr;
    if (!samples || !programInfo || !provider) return nullptr;
    const std::int32_t program = programInfo->GetSelectedProgram();
    // Reached only when nothing is cached for the gene; a cached entry is returned before the
    // program number is looked at.
    if (program < 0) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    BaseStore::TFloatCube fluor, cycles;
    BaseStore::TSampleNoArray numbers;
    provider->GetFluorCycles(program, samples.get(), fluor, cycles, numbers);
    // The provider fills fluorescence before cycles, while the constructor takes cycles first;
    // both have the same type, so the compiler would not notice a swap.
    Intf<IAcqInfo> info(Rtl::New<TAcqInfo>(std::move(cycles), std::move(fluor), std::move(numbers)));
    FCache->AddInterface(key, info.get());
    return info;
}

// Hands the acquisitions back through info, so the caller reads its curve from the same object
// that was searched. A result of 0 or more implies that info is set; with -1 it may be null.
std::int32_t TRelQuantAmpCurveChartDesigner::SlotOf(std::int32_t index, Intf<IAcqInfo>& info) {
    Intf<IRelQuantSampleInfo> sample = SampleInfo(index);
    Intf<IRelQuantData> data = sample ? sample->GetData() : nullptr;
    info = data ? GetAcqInfo(data.get()) : nullptr;
    Intf<IRelQuantSample> relQuant = sample ? sample->GetSample() : nullptr;
    Intf<QuantModel::IQuantAnalysisSample> quant = relQuant ? relQuant->GetQuantSample() : nullptr;
    if (!info || !quant) return -1;
    const std::int32_t position = quant->GetPosition();
    if (position < 0 || position > 0xFFFF) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    const BaseStore::TSampleNoArray& numbers = info->GetSampleNos();
    // Searches from the end, so the last slot wins when a number occurs twice: in 5, 7, 5 the
    // position 5 gives slot 2.
    for (std::size_t k = numbers.size(); k-- > 0;)
        if (numbers[k] == static_cast<std::uint32_t>(position)) return static_cast<std::int32_t>(k);
    return -1;
}

BaseStore::TFloatMatrix TRelQuantAmpCurveChartDesigner::GetSampleCycles(std::int32_t index) {
    Intf<IAcqInfo> info;
    const std::int32_t slot = SlotOf(index, info);
    // The slot comes from the sample numbers, so it is checked against the cube's own size as
    // well. An empty matrix stands for a row without a curve.
    if (slot < 0 || static_cast<std::size_t>(slot) >= info->GetCycles().size()) return {};
    return info->GetCycles()[static_cast<std::size_t>(slot)];
}

BaseStore::TFloatMatrix TRelQuantAmpCurveChartDesigner::GetSampleFluor(std::int32_t index) {
    Intf<IAcqInfo> info;
    const std::int32_t slot = SlotOf(index, info);
    if (slot < 0 || static_cast<std::size_t>(slot) >= info->GetFluor().size()) return {};
    return info->GetFluor()[static_cast<std::size_t>(slot)];
}

void TRelQuantAmpCurveChartDesigner::BeforePlotFluor(std::vector<double>& fluor, std::vector<double>& cycles,
                                                     std::int32_t index) {
    AnalysisViews::TAmplificationCurveChartDesigner::BeforePlotFluor(fluor, cycles, index);
    // Runs after the inherited preparation, so the baseline is taken from the values that step
    // leaves behind. Only the fluorescence is changed.
    BaseModel::uZDutils::AdjustBaseline(fluor, 2, 6);
}

} // namespace RelQuantViews
