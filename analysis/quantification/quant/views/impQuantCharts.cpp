// The standard-curve designers: points of the standards, the fitted line from the counting calculator, titles,
// and the analysis's status text drawn into the chart's back picture.

#include "analysis/quantification/quant/views/impQuantCharts.h"

#include "analysis/framework/impStandard.h"
#include "analysis/quantification/quant/intQuantAnalysisSample.h"
#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "model/samples/intCalculator.h"
#include "platform/rtl/SysUtils.h"
#include "ui/charts/intZDChart.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace QuantViews {

using namespace BaseModel;
using namespace BaseViews;
using namespace QuantModel;
using Rtl::Intf;

// ---- Styles and titles

const Rtl::TPropertyTable& TZDStdCurveDesigner::PublishedProperties() {
    // Built at the first call and shared by all designers of the class. The property goes through
    // the getter and setter, not to the field.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TZDStdCurveDesigner>()
            .Property(
                "CurveDescription", [](TZDStdCurveDesigner& d) { return d.GetCurveDescription(); },
                [](TZDStdCurveDesigner& d, const std::string& v) { d.SetCurveDescription(v); })
            .Build();
    return table;
}

namespace {
// Finds the standard-curve styles among the application property's chart properties, by interface
// and not by name; null when there are none.
Intf<IChartStdCurveProperty> StdCurvePropertyOf(IAppProperty* appProperty) {
    return Rtl::Supports<IChartStdCurveProperty>(FindChartProperty(appProperty, IChartStdCurveProperty::IID));
}
} // namespace

void TZDStdCurveDesigner::GetLineSettings(IDesignerLink*, std::int32_t, Intf<IChartLineProperty>& property,
                                          IAppProperty* appProperty) {
    Intf<IChartStdCurveProperty> found = StdCurvePropertyOf(appProperty);
    // The out parameter is assigned in either case, so without styles the caller gets null and not
    // its former value.
    property = found ? found->GetLineSettings() : nullptr;
}

void TZDStdCurveDesigner::GetPointSettings(std::int32_t, IAppProperty* appProperty, Intf<IChartPointProperty>& property) {
    Intf<IChartStdCurveProperty> found = StdCurvePropertyOf(appProperty);
    property = found ? found->GetSampleSettings() : nullptr;
}

void TZDStdCurveDesigner::updateLineSettings(std::int32_t position, ChartKit::TChartSeries* series,
                                             IChartLineProperty* property) {
    TLineAndPointsDesigner::updateLineSettings(position, series, property);
    // Set after the base has applied the user's line settings, which might turn the markers on.
    // The fitted line is drawn bare, as the standards have a point series of their own.
    if (series && property) series->PointerVisible = false;
}

// A standard's hint is the label Plot stored with the point, such as "A1: Std 1". The index is
// checked against the series, as a click may hit no point; all other parts get the base's hint.
std::string TZDStdCurveDesigner::GetSeriesHint(const ChartKit::TChartClickedPart& part) {
    if (part.ASeries && part.ASeries->Kind() == ChartKit::skPoint && part.PointIndex >= 0 &&
        part.PointIndex < part.ASeries->Count())
        return part.ASeries->XLabel(part.PointIndex);
    return TLineAndPointsDesigner::GetSeriesHint(part);
}

Rtl::TClass TZDStdCurveDesigner::GetChartEditorClass() {
    return ChartRegistry()->GetChartEditorClass(StdCurveChartName);
}

// The title and axis formats are set after the base's display step, so that they are the ones that
// stay. Descendants change the title again after this.
void TZDStdCurveDesigner::DoDisplayDesign(IDesignerLink* link) {
    TLineAndPointsDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    chart->Title.Text = FCurveDescription.empty() ? std::string(StdCurveTitle) : FCurveDescription;
    chart->BottomAxis().LabelStyle = ChartKit::lsValue;
    chart->LeftAxis().ValueFormat = "0";
}

// The titles fit what Plot draws: crossing points upwards, and the base-10 logarithm of the
// concentration along the bottom.
void TBaseQuantStdCurveDesigner::SetupDesign(IDesignerLink* link) {
    TZDStdCurveDesigner::SetupDesign(link);
    if (ChartKit::TCustomChart* chart = ChartOf(link)) {
        chart->LeftAxis().Title.Text = "Crossing Point";
        chart->BottomAxis().Title.Text = "Log Concentration";
    }
}

std::string TBaseQuantStdCurveDesigner::GetCurveTitle() {
    return GetCurveDescription().empty() ? std::string(StdCurveTitle) : GetCurveDescription();
}

void TBaseQuantStdCurveDesigner::DoDisplayDesign(IDesignerLink* link) {
    TZDStdCurveDesigner::DoDisplayDesign(link);
    // Replaces the title the inherited step has just written. GetCurveTitle is virtual, and this
    // call is how a descendant's title, such as one naming an external curve, gets into the chart.
    if (ChartKit::TCustomChart* chart = ChartOf(link)) chart->Title.Text = GetCurveTitle();
}

// ---- One curve

namespace {
// One place builds the event for both adding and removing, so that the two match.
BaseStore::TModificationEvent CurveHandlerOf(TQuantStdCurveDesigner* d) {
    return BaseStore::TModificationEvent::Bind<&TQuantStdCurveDesigner::HandleCurveModified>(d);
}

std::string PointLabel(const std::string& position, const std::string& name) { return position + ": " + name; }
} // namespace

void TQuantStdCurveDesigner::BeforeDestruction() {
    SetCurve(nullptr);
    TBaseQuantStdCurveDesigner::BeforeDestruction();
}

// The curve already held causes neither a redraw nor a second handler. For another one, the
// handler comes off before FCurve is replaced, as FWatched is a bare pointer and FCurve holds the
// reference. Null is allowed and leaves the designer without a curve.
void TQuantStdCurveDesigner::SetCurve(IStdCurve* curve) {
    if (static_cast<Rtl::IInterface*>(curve) == static_cast<Rtl::IInterface*>(FCurve.get())) return;
    if (FWatched) FWatched->RemoveModifiedHandler(CurveHandlerOf(this));
    FWatched = nullptr;
    FCurve = Intf<IStdCurve>(curve);
    if (Intf<IEMRoot> root = FCurve ? Rtl::Supports<IEMRoot>(FCurve) : nullptr) {
        root->AddModifiedHandler(CurveHandlerOf(this));
        FWatched = root.get();
    }
    DisplayAllDesigns();
}

void TQuantStdCurveDesigner::HandleCurveModified(Rtl::TObject*, IEMRoot*, const std::string& propertyName,
                                                 TModificationType) {
    // Only changes that move the line or the points redraw the charts; notices under other names
    // are passed over.
    if (propertyName == "Anchor" || propertyName == "Samples" || propertyName == "CurveType") DisplayAllDesigns();
}

// A description set by the user wins. Otherwise only an external curve adds to the plain title:
// its own name in brackets, or its source experiment's name when it has none.
std::string TQuantStdCurveDesigner::GetCurveTitle() {
    if (!GetCurveDescription().empty()) return GetCurveDescription();
    if (!FCurve || !FCurve->GetIsExternal()) return StdCurveTitle;
    std::string name;
    if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(FCurve)) name = named->GetName();
    if (name.empty())
        if (Intf<AnalysisModel::IExternalStandard> ext = Rtl::Supports<AnalysisModel::IExternalStandard>(FCurve))
            name = ext->GetSourceExpName();
    return std::string(StdCurveTitle) + " (" + name + ")";
}

// Takes plain concentrations and does the logarithm itself, so 1000 is drawn at 3; callers must
// not pass logarithms. Lists of unequal length leave the series untouched, while empty ones clear
// it. Points beyond the end of the labels get an empty label.
void TQuantStdCurveDesigner::Plot(ChartKit::TChartSeries* series, const std::vector<double>& x,
                                  const std::vector<double>& y, const std::vector<std::string>& labels) {
    if (!series || x.size() != y.size()) return;
    series->Reserve(static_cast<int>(x.size()));
    series->Clear();
    for (std::size_t i = 0; i < x.size(); ++i)
        series->Add(std::log10(x[i]), y[i], i < labels.size() ? labels[i] : std::string());
}

// Emptied first, so that a missing or invalid curve leaves no old line behind: BuildLine then
// plots empty lists, which clears the series. A curve of type ctEfficiency has no line either; its
// value is shown as the message text.
void TQuantStdCurveDesigner::LoadLineData() {
    FLineConc.clear();
    FLineCps.clear();
    if (!FCurve || !FCurve->GetIsValid() || FCurve->GetCurveType() == ctEfficiency) return;
    Intf<ICalculator> calculator = CreateCalculator("StdCurveCountCalc");
    Intf<IStdCurveCountInput> input = Rtl::As<IStdCurveCountInput>(calculator->CreateInput());
    // The number of crossing points asked of the calculator. Fewer may be drawn, as the loop below
    // drops some.
    input->SetCpCount(40);
    input->SetStdCurve(FCurve.get());
    Intf<IStdCurveCountOutput> output = Rtl::As<IStdCurveCountOutput>(calculator->Calculate(input.get()));
    const std::vector<double> conc = output->GetConcentration();
    const std::vector<double> cps = output->GetCps();
    for (std::size_t i = 0; i < conc.size() && i < cps.size(); ++i) {
        // Concentration and crossing point are dropped together, so the lists stay equal in length
        // as Plot requires. Concentrations 10, NaN and 1000 with crossing points 30, 25 and 20
        // leave 10 and 1000 with 30 and 20.
        if (std::isnan(conc[i]) || std::isinf(conc[i])) continue;
        FLineConc.push_back(conc[i]);
        FLineCps.push_back(cps[i]);
    }
}

// While simulating, or without a curve, the series stays as the base built it. Otherwise the line
// is calculated anew at each build, so it follows changes to the curve.
void TQuantStdCurveDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TBaseQuantStdCurveDesigner::BuildLine(index, series, link);
    if (GetIsSimulating() || !FCurve) return;
    LoadLineData();
    Plot(series, FLineConc, FLineCps, {});
}

void TQuantStdCurveDesigner::BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TBaseQuantStdCurveDesigner::BuildPoints(index, series, link);
    if (GetIsSimulating() || !FCurve || !FCurve->GetIsValid()) return;
    std::vector<double> x, y;
    std::vector<std::string> labels;
    for (std::int32_t i = 0; i < FCurve->GetSampleCount(); ++i) {
        Intf<IStdCurveSample> sample = FCurve->GetStdCurveSample(i);
        // Written as not greater than zero so that NaN is refused as well, which a test for zero
        // or less would let through. Zero has no finite logarithm to draw.
        if (!sample || !(sample->GetConcentration() > 0)) continue;
        Intf<IEMSamplePosition> position = Rtl::Supports<IEMSamplePosition>(sample);
        x.push_back(sample->GetConcentration());
        y.push_back(sample->GetCp());
        labels.push_back(PointLabel(sample->GetPosAsStr(), position ? position->GetName() : std::string()));
    }
    Plot(series, x, y, labels);
}

// ---- An analysis's curve

void TQuantAnalysisStdCurveDesigner::BeforeDestruction() {
    // The base's step sets the curve to null and so redraws. With the analysis gone first, that
    // redraw takes the inherited path in BuildPoints and does not ask the analysis for samples.
    FAnalysis = nullptr;
    TQuantStdCurveDesigner::BeforeDestruction();
}

void TQuantAnalysisStdCurveDesigner::SetAnalysis(IBaseQuantAnalysis* analysis) {
    if (static_cast<Rtl::IInterface*>(analysis) == static_cast<Rtl::IInterface*>(FAnalysis.get())) return;
    FAnalysis = Intf<IBaseQuantAnalysis>(analysis);
    if (!FAnalysis) return;
    SetCurve(FAnalysis->GetStandardCurve().get());
    // SetCurve redraws only for a different curve; this covers a new analysis that brings the same
    // one.
    if (GetActive()) DisplayAllDesigns();
}

// Unchanged text causes no redraw. New text reaches the charts through DisplayAllDesigns, whose
// display step calls DisplayMessage.
void TQuantAnalysisStdCurveDesigner::SetMessageLine(const std::string& text) {
    if (text == FMessageLine) return;
    FMessageLine = text;
    DisplayAllDesigns();
}

// Works by the status text alone and answers whether the curve is valid. A valid efficiency curve
// gives a line such as "Efficiency = 1.95", an invalid curve gives two lines with its state on the
// second, and any other valid curve, or none, empties the text. Without an analysis the text stays
// as it is.
bool TQuantAnalysisStdCurveDesigner::UpdateStdCurveChartVisibility() {
    if (!FAnalysis) return false;
    Intf<IStdCurve> curve = FAnalysis->GetStandardCurve();
    const bool valid = curve && curve->GetIsValid();
    std::string message;
    if (valid && curve->GetCurveType() == ctEfficiency)
        message = "Efficiency = " + Rtl::FloatToStr(curve->GetEfficiency(), 15);
    else if (!valid && curve)
        message = std::string(StdCurveNotCalculated) + "\r\n" + StdCurveStateToString(curve->GetState());
    SetMessageLine(message);
    return valid;
}

// For a valid external curve the points come from this analysis's own valid standards, not from
// the samples stored with the curve. In all other cases the inherited method plots the curve's
// samples.
void TQuantAnalysisStdCurveDesigner::BuildPoints(std::int32_t index, ChartKit::TChartSeries* series,
                                                 IDesignerLink* link) {
    Intf<IStdCurve> curve = GetCurve();
    if (!FAnalysis || !curve || !curve->GetIsValid() || !curve->GetIsExternal()) {
        TQuantStdCurveDesigner::BuildPoints(index, series, link);
        return;
    }
    // Names the class above TQuantStdCurveDesigner on purpose: the direct base would plot the
    // external curve's samples first.
    TBaseQuantStdCurveDesigner::BuildPoints(index, series, link);
    if (GetIsSimulating()) return;
    Intf<AnalysisModel::IAnalysisSampleList> samples = FAnalysis->GetSampleList();
    Intf<IEMList> list = samples ? Rtl::Supports<IEMList>(samples) : nullptr;
    std::vector<double> x, y;
    std::vector<std::string> labels;
    // Without a sample list the loop does not run, and Plot then clears the series.
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        Intf<AnalysisModel::IAnalysisSample> sample = Rtl::Supports<AnalysisModel::IAnalysisSample>(list->GetItems(i));
        Intf<IQuantAnalysisSample> quant = Rtl::Supports<IQuantAnalysisSample>(sample);
        if (!sample || !quant || !quant->GetIsValidStandard()) continue;
        x.push_back(quant->GetConcentration());
        y.push_back(quant->GetCp());
        labels.push_back(PointLabel(sample->GetPosAsStr(), sample->GetName()));
    }
    Plot(series, x, y, labels);
}

void TQuantAnalysisStdCurveDesigner::SetupDesign(IDesignerLink* link) {
    TQuantStdCurveDesigner::SetupDesign(link);
    DisplayMessage(link);
}

void TQuantAnalysisStdCurveDesigner::DoDisplayDesign(IDesignerLink* link) {
    // The picture is made anew at each display, not only at setup, as the text can change in
    // between.
    DisplayMessage(link);
    TQuantStdCurveDesigner::DoDisplayDesign(link);
}

void TQuantAnalysisStdCurveDesigner::DisplayMessage(IDesignerLink* link) {
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    // Only the first line break splits the text. Without one, substr takes the whole text as the
    // first part and the rest is empty; with one, the 2 skips the break's two characters.
    const std::size_t split = FMessageLine.find("\r\n");
    const std::string first = Rtl::Trim(FMessageLine.substr(0, split));
    const std::string rest = split == std::string::npos ? std::string() : Rtl::Trim(FMessageLine.substr(split + 2));
    // No text takes the picture off the chart, so an old status does not stay behind a curve that
    // has become valid.
    if (first.empty()) {
        chart->SetBackImage(nullptr);
        return;
    }
    const QFont font;
    const QFontMetrics metrics(font);
    const QString firstText = QString::fromStdString(first);
    const QString restText = QString::fromStdString(rest);
    const int firstHeight = metrics.height();
    const int width = std::max(metrics.horizontalAdvance(firstText), metrics.horizontalAdvance(restText)) + 20;
    // Each line has 10 pixels above it and the picture 10 below the last. With a font height of
    // 15, one line needs 35 and two need 60, the second starting at 35.
    const int height = firstHeight + 20 + (rest.empty() ? 0 : metrics.height() + 10);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is handed to the chart, so that drawing on
        // it is finished by then.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(10, 10 + metrics.ascent()), firstText);
        if (!rest.empty()) painter.drawText(QPoint(10, firstHeight + 20 + metrics.ascent()), restText);
    }
    chart->BackImageInside = true;
    chart->BackImageTransparent = false;
    chart->SetBackImage(&image);
}

namespace {
const Rtl::TClassRegistrar RegisterStdCurveDesigners[] = {
    Rtl::TClassRegistrar(TZDStdCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TBaseQuantStdCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TQuantStdCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TQuantAnalysisStdCurveDesigner::StaticClass()),
};
} // namespace

} // namespace QuantViews
