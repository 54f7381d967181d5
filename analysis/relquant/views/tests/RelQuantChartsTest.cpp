// The relative quantification charts drawn offscreen: the comparison chart's axis range, bars, error bars and
// hints for the examples of a logarithmic and a linear chart, invalid ratios, an error larger than its ratio,
// ratios too small to show, a stored scale wider than 100, the picture without results and the analysis' changes
// it follows; the amplification curves of gene data over an experiment of the analysis tests, baselined over
// points 2 to 6, from acquisitions cached per gene, and the range errors of their positions and programs.

#include "analysis/quantification/quant/testsupport/QuantViewsKit.h"
#include "analysis/relquant/views/impRelQuantCharts.h"
#include "analysis/relquant/testsupport/RelQuantViewsKit.h"
#include "model/uZDutils.h"
#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cmath>
#include <filesystem>

namespace RelQuantChartsTests {

using namespace BaseViews;
using namespace RelQuantViews;
using namespace RelQuantViewsKit;

// Drives the chart designers on a form and reads the outcome back from the chart control. SetUp
// starts the framework and makes the form; a test attaches a designer, gives it an analysis and
// results, shows it and displays the design, then checks axes, series, hints and labels. Form,
// Selections and Chart are shared by the helpers, and Show, Link, Control, SeriesAt and Shot need
// a Chart, so Attach comes first. A derived fixture further down adds rows of gene samples for the
// amplification curves.
class RelQuantChartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Start();
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("RqChartForm");
        Form->SetBounds(0, 0, 640, 400);
        // Selections gets the form as its owner, so TearDown frees only the form.
        Selections = Rtl::New<TSelectionList>(Form);
        Selections->SetName("Selections1");
    }
    void TearDown() override {
        // Framework is a member and is destroyed only after TearDown, so the form goes while the
        // framework still stands.
        if (Form) Form->Free();
        Pump();
    }
    TRelQuantAnalysis* NewAnalysis(TRQResultChartType type, TRQDisplayOptionsSet options, bool calculated = true) {
        return Framework.NewAnalysis(type, options, calculated);
    }
    Intf<IRelQuantResultList> Results(const std::vector<TRatio>& ratios) { return Framework.Results(ratios); }
    template <class D>
    D* Attach() {
        // Chart is null until this call; the other helpers dereference it without a check.
        return QuantViewsKit::AttachDesigner<D>(Form, Chart);
    }
    // Selects the same link that Link() returns, so a DisplayDesign(Link(), ...) after it works on
    // the design being shown.
    void Show(IChartDesigner* designer) {
        designer->SetActive(true);
        Chart->SetLinkIndex(0);
        Pump();
    }
    // The comparison chart of the analysis with the results.
    TRQResultsErrorComparisonDesigner* Compare(TRelQuantAnalysis* a, const std::vector<TRatio>& ratios) {
        auto* designer = Attach<TRQResultsErrorComparisonDesigner>();
        // The analysis has to go in before the results. SetAnalysis replaces the designer's list
        // with the analysis' own, so the other order would lose the ratios given here.
        designer->SetAnalysis(a);
        designer->SetResults(Results(ratios).get());
        Show(designer);
        designer->DisplayDesign(Link(), true);
        return designer;
    }
    IDesignerLink* Link() { return Chart->DesignerLinks().Items(0); }
    ChartKit::TCustomChart& Control() { return *Chart->GetChartObject(); }
    ChartKit::TChartSeries& SeriesAt(int i) { return *Control().Series(i); }
    // Saves a picture of the chart under the working directory. A failed save marks the test as
    // failed but lets it run on.
    void Shot(const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "relquant";
        // An existing folder is no error here, so each shot can make the call.
        std::filesystem::create_directories(folder);
        Form->Show();
        EXPECT_TRUE(Chart->Widget()->grab().toImage().save(QString::fromStdString((folder / name).string())));
    }

    // Declared first and so destroyed last, after the other members.
    TViewsFramework Framework;
    UiKit::TForm* Form = nullptr;
    TSelectionList* Selections = nullptr;
    // Set by Attach. A test that draws a second chart frees the first one by hand.
    QuantViewsKit::TQuantTestChart* Chart = nullptr;
};

// With one kind of ratio a chart holds three series; each further kind adds a bar series and an
// error series.
const TRQDisplayOptionsSet ConcOnly{doConcRatio};

TEST_F(RelQuantChartsTest, TheKindsNamesColoursAndTheEmptyScaleOfANewDesigner) {
    EXPECT_EQ(TRQResultsErrorComparisonDesigner::RatioName(drrConcentration), "Target/Reference");
    EXPECT_EQ(TRQResultsErrorComparisonDesigner::RatioName(drrNormalized), "Normalized");
    EXPECT_EQ(TRQResultsErrorComparisonDesigner::RatioColor(drrConcentration), 0xFFFF0F);
    EXPECT_EQ(TRQResultsErrorComparisonDesigner::RatioColor(drrNormalized), 0x0000FF);
    auto* designer = Attach<TRQResultsErrorComparisonDesigner>();
    EXPECT_EQ(designer->GetChartBarClass(), "TErrorComparisonChartBar");
    EXPECT_TRUE(designer->AxisWithinRange);
    EXPECT_EQ(designer->GetChartType(), ctLog) << "without an analysis";
    THintBarSeries bars;
    THintErrorSeries errors;
    EXPECT_TRUE(bars.UseYOrigin);
    EXPECT_EQ(bars.YOrigin, 1.0);
    EXPECT_EQ(errors.YOrigin, 1.0);
    // The setting belongs to the chart library and not to this chart. It is switched on so that
    // the check shows SetupDesign turning it off, and switched on again at once so that later code
    // does not inherit the change.
    ChartKit::SetMouseWheelScrolling(true);
    designer->SetupDesign(Link());
    EXPECT_FALSE(ChartKit::MouseWheelScrolling());
    ChartKit::SetMouseWheelScrolling(true);
    EXPECT_EQ(Control().LeftAxis().Title.Text, "Ratio");
    EXPECT_EQ(Control().BottomAxis().Title.Text, "Result set");
    EXPECT_EQ(Control().BottomAxis().LabelsAngle, 270);
    EXPECT_FALSE(Control().View3D);
    // With the automatic range off, the limits checked next can only come from the designer.
    EXPECT_FALSE(Control().LeftAxis().Automatic);
    EXPECT_DOUBLE_EQ(Control().LeftAxis().Minimum, 0.001) << "no series: 0.01 / 10";
    EXPECT_DOUBLE_EQ(Control().LeftAxis().Maximum, 100.0);
}

TEST_F(RelQuantChartsTest, ALogarithmicChartOfRatioFourWithErrorOne) {
    TRelQuantAnalysis* a = NewAnalysis(ctLog, ConcOnly);
    auto* d = Compare(a, {{"A1-B1", rsValid, 4, 1}});
    ChartKit::TChartAxis& left = Control().LeftAxis();
    EXPECT_EQ(Control().Title.Text, "Relative Quantification Results");
    // The error bar runs from 3 to 5, in logarithms from 0.477 to 0.699. The lower end is rounded
    // down to 0; the upper end is rounded up to 1 and then raised to 2, so the axis shows at least
    // up to a ratio of 100.
    EXPECT_DOUBLE_EQ(left.Minimum, 0.0) << "floor(log10(3))";
    EXPECT_DOUBLE_EQ(left.Maximum, 2.0) << "max(ceil(log10(5)), 2)";
    EXPECT_EQ(left.ValueFormat, "0.000E-0");
    EXPECT_TRUE(d->AxisWithinRange);
    // The index passed to SeriesAt relies on this order: bars at 0, their errors at 1. A second
    // kind has its bars at 2.
    ASSERT_EQ(Control().SeriesCount(), 3) << "bars, error bars, the dotted line";
    ChartKit::TChartSeries& bars = SeriesAt(0);
    auto& errors = static_cast<ChartKit::TErrorSeries&>(SeriesAt(1));
    EXPECT_EQ(bars.Title, "Target/Reference Ratio");
    EXPECT_EQ(errors.Title, "Target/Reference Error");
    EXPECT_EQ(errors.ErrorWidth, 50);
    ASSERT_EQ(bars.Count(), 2) << "a single bar gets a second one at the origin";
    EXPECT_DOUBLE_EQ(bars.YValue(0), std::log10(4.0));
    EXPECT_EQ(bars.XLabel(0), "A1-B1");
    EXPECT_EQ(bars.PointColor(0), 0xFFFF0F);
    // The extra bar shares the place of the real one and has no height, as 0 is the logarithm of
    // ratio 1. Its label and its hint are empty, so it names nothing on the axis.
    EXPECT_DOUBLE_EQ(bars.XValue(1), bars.XValue(0));
    EXPECT_DOUBLE_EQ(bars.YValue(1), 0.0);
    EXPECT_EQ(bars.XLabel(1), "");
    ASSERT_EQ(errors.Count(), 1);
    // In logarithms the error is lopsided: 0.125 down from 4 to 3, but 0.097 up from 4 to 5. The
    // error point therefore sits midway between the two ends, at about 0.588 and not at log10(4) =
    // 0.602, with an error value of about 0.111. That is why the ends are checked and not the
    // point itself.
    EXPECT_NEAR(errors.YValue(0) - errors.ErrorValue(0), std::log10(3.0), 1e-12);
    EXPECT_NEAR(errors.YValue(0) + errors.ErrorValue(0), std::log10(5.0), 1e-12);
    EXPECT_EQ(errors.Color, 0x404000);
    EXPECT_EQ(errors.PointColor(0), 0x404000);
    // The hint gives the ratio and its error as they are, 4 and 1, not their logarithms. A
    // vertical bar parts its lines.
    const std::string hint = "Result set: A1-B1|Ratio: " + Rtl::As<IRelQuantResult>(d->GetResults()->GetResults(0))->ConcentrationRatioAsString(true) +
                             "|Error: +/- " + BaseModel::uZDutils::ztFormatFloat(1, zdfRqRatio);
    EXPECT_EQ(static_cast<THintBarSeries&>(bars).GetHint(0), hint);
    EXPECT_EQ(static_cast<THintBarSeries&>(bars).GetHint(1), "");
    EXPECT_EQ(static_cast<THintErrorSeries&>(errors).GetHint(0), hint);
    ChartKit::TChartClickedPart part;
    part.Part = ChartKit::cpSeries;
    part.ASeries = &bars;
    part.PointIndex = 0;
    std::string shown = hint;
    // The designer hands the hint out with a carriage return for each vertical bar, so the
    // expected text is changed the same way.
    std::replace(shown.begin(), shown.end(), '|', '\r');
    EXPECT_EQ(d->GetSeriesHint(part), shown) << "the lines broken";
    // Points 0 and 1 have hints, the second an empty one, so 2 is the first index past them.
    part.PointIndex = 2;
    EXPECT_EQ(d->GetSeriesHint(part), "Target/Reference Ratio") << "beyond the hints: the base's";
    ChartKit::TChartSeries& line = SeriesAt(2);
    EXPECT_FALSE(line.ShowInLegend);
    EXPECT_EQ(line.Pen.Style, ChartKit::psDot);
    // Two points at height 0 make a level line across the chart. On this axis 0 stands for ratio
    // 1, where target and reference are equal.
    ASSERT_EQ(line.Count(), 2);
    EXPECT_EQ(line.YValue(0), 0.0);
    EXPECT_LT(line.XValue(0), line.XValue(1));
    EXPECT_TRUE(static_cast<bool>(left.OnNextLabel));
    EXPECT_EQ(Control().BackImage(), nullptr);
    // The labels are powers of ten of the logarithms.
    std::string text;
    // The handler gets a logarithm and writes the text for its power of ten: 1 gives ten. A value
    // between two powers, such as log10(2), gets an empty text, so only whole decades are named.
    left.OnGetLabel(left, 1.0, text);
    EXPECT_EQ(text, "1.00E1");
    left.OnGetLabel(left, std::log10(2.0), text);
    EXPECT_EQ(text, "");
    Control().Layout(640, 400);
    std::vector<std::string> labels;
    // Dropping the empty texts of the steps in between leaves one label each for 0, 1 and 2, the
    // whole powers within the axis range.
    for (const auto& [value, label] : left.Labels())
        if (!label.empty()) labels.push_back(label);
    EXPECT_EQ(labels, (std::vector<std::string>{"1.00E0", "1.00E1", "1.00E2"}));
    // This has to stop the test, because front() of an empty list is undefined.
    ASSERT_FALSE(Control().BottomAxis().Labels().empty());
    EXPECT_EQ(Control().BottomAxis().Labels().front().second, "A1-B1") << "the result sets name the bars";
    Shot("ComparisonLog.png");
}

TEST_F(RelQuantChartsTest, TheSameRatioOnALinearChart) {
    TRelQuantAnalysis* a = NewAnalysis(ctLinear, ConcOnly);
    Compare(a, {{"A1-B1", rsValid, 4, 1}});
    ChartKit::TChartAxis& left = Control().LeftAxis();
    // The linear limits are the plain ends of the error bar, 4 - 1 and 4 + 1, without the rounding
    // of the logarithmic chart.
    EXPECT_DOUBLE_EQ(left.Minimum, 3.0);
    EXPECT_DOUBLE_EQ(left.Maximum, 5.0);
    EXPECT_EQ(left.ValueFormat, "0.0##");
    // The handler for the next label is there for the logarithmic chart; here the axis finds its
    // own steps.
    EXPECT_FALSE(static_cast<bool>(left.OnNextLabel));
    EXPECT_DOUBLE_EQ(SeriesAt(0).YValue(0), 4.0);
    auto& errors = static_cast<ChartKit::TErrorSeries&>(SeriesAt(1));
    EXPECT_DOUBLE_EQ(errors.YValue(0), 4.0);
    EXPECT_DOUBLE_EQ(errors.ErrorValue(0), 1.0);
    Shot("ComparisonLinear.png");
}

TEST_F(RelQuantChartsTest, RangesOfInvalidRatiosLargeErrorsAndTinyRatios) {
    // The limits are in the units of the axis, so for a logarithmic case they are exponents.
    struct TCase {
        const char* What;
        TRQResultChartType Type;
        std::vector<TRatio> Ratios;
        double Minimum, Maximum;
    };
    // Where the ratio less its error falls below zero, the ratio itself is the lower limit: 0.5
    // with error 2 starts at 0.5, not at -1.5, and ends at 2.5. Likewise 0.0002 with error 0.0003
    // starts at 0.0002, while its upper end, 0.0005, is too small and gives way to 0.5. In the
    // last case the ratio 7 is out of the chart, so both limits come from ratio 2 with error 0.
    const TCase cases[] = {
        {"only invalid, logarithmic", ctLog, {{"P1", rsInvalid, 0, 0}, {"P2", rsInvalidStandard, 0, 0}}, -1, 1.0},
        {"only invalid, linear", ctLinear, {{"P1", rsZero, 0, 0}}, -0.5, 0.5},
        {"0.5 with error 2", ctLinear, {{"P1", rsValid, 0.5, 2}}, 0.5, 2.5},
        {"below 0.001 altogether", ctLinear, {{"P1", rsUncertain, 0.0002, 0.0003}}, 0.0002, 0.5},
        {"no status at all", ctLog, {{"P1", rsNone, 3, 0}}, -0.1, 1.0},
        {"out of the chart", ctLinear, {{"P1", rsValid, 7, 0, rsNone, 0, 0, false}, {"P2", rsValid, 2, 0}}, 2, 2},
    };
    for (const TCase& c : cases) {
        TRelQuantAnalysis* a = NewAnalysis(c.Type, ConcOnly);
        auto* d = Compare(a, c.Ratios);
        EXPECT_DOUBLE_EQ(Control().LeftAxis().Minimum, c.Minimum) << c.What;
        EXPECT_DOUBLE_EQ(Control().LeftAxis().Maximum, c.Maximum) << c.What;
        EXPECT_TRUE(d->AxisWithinRange) << c.What;
        // Each case attaches a new chart and designer. The old chart goes before its designer, and
        // the pointer is cleared so that no helper reaches the freed chart.
        Chart->Free();
        Chart = nullptr;
        d->Free();
    }
}

TEST_F(RelQuantChartsTest, InvalidAndZeroRatiosGetTheDefaultSampleColoursAndStandOnTheOrigin) {
    TRelQuantAnalysis* a = NewAnalysis(ctLog, ConcOnly);
    auto* first = Compare(a, {{"P1", rsInvalid, 0, 0}});
    ChartKit::TChartSeries& bars = SeriesAt(0);
    ASSERT_EQ(bars.Count(), 2);
    EXPECT_EQ(bars.YValue(0), 0.0);
    // Default colour 0 marks an invalid ratio and default colour 1 a zero one, as the second chart
    // below shows; a valid ratio keeps the colour of its kind.
    EXPECT_EQ(bars.PointColor(0), DefaultColors[0]);
    EXPECT_EQ(bars.Color, DefaultColors[0]) << "a single bar's series takes its colour";
    // An invalid ratio has no error worth showing, so its hint leaves that line out.
    EXPECT_EQ(static_cast<THintBarSeries&>(bars).GetHint(0).find("|Error"), std::string::npos);
    Chart->Free();
    first->Free();
    TRelQuantAnalysis* b = NewAnalysis(ctLinear, TRQDisplayOptionsSet{doConcRatio, doNormRatio});
    // The two results are crossed on purpose: P1 has a zero concentration ratio and a valid
    // normalized one, P2 a valid concentration ratio and an invalid normalized one. Each series so
    // gets one bar in its own colour and one in a default colour.
    Compare(b, {{"P1", rsZero, 0, 0, rsValid, 2, 0.5}, {"P2", rsValid, 3, 0, rsInvalid, 0, 0}});
    ASSERT_EQ(Control().SeriesCount(), 5) << "two kinds, and the line";
    EXPECT_EQ(SeriesAt(2).Title, "Normalized Ratio");
    EXPECT_EQ(SeriesAt(2).Color, 0x0000FF);
    EXPECT_EQ(SeriesAt(0).PointColor(0), DefaultColors[1]) << "zero";
    EXPECT_EQ(SeriesAt(0).PointColor(1), 0xFFFF0F);
    EXPECT_EQ(SeriesAt(0).Count(), 2) << "a bar at the origin already: no extra point";
    EXPECT_EQ(SeriesAt(2).PointColor(1), DefaultColors[0]);
    EXPECT_DOUBLE_EQ(Control().LeftAxis().Minimum, -0.5);
    // The range covers both kinds: 3 from the concentration ratio of P2 is above the 2 + 0.5 of
    // the normalized ratio of P1. The lower limit is the one a lone zero ratio gets on a linear
    // chart.
    EXPECT_DOUBLE_EQ(Control().LeftAxis().Maximum, 3.0);
    Shot("ComparisonTwoKinds.png");
}

TEST_F(RelQuantChartsTest, AStoredScaleWiderThanAHundredStepsTheLabelsByTen) {
    TRelQuantAnalysis* a = NewAnalysis(ctLog, ConcOnly);
    auto* designer = Attach<TRQResultsErrorComparisonDesigner>();
    Intf<TChartAxisScaleProperty> scales(Rtl::New<TChartAxisScaleProperty>());
    scales->SetName("Chart1");
    // The stored limits count only with automatic scaling off. From -1 to 200 is a span of 201,
    // which is over a hundred and turns AxisWithinRange off.
    scales->GetY()->SetAutoScale(false);
    scales->GetY()->SetMinimum(-1);
    scales->GetY()->SetMaximum(200);
    Chart->SetAppProperty(static_cast<IChartAxisScaleProperty*>(scales.get()));
    designer->SetAnalysis(a);
    designer->SetResults(Results({{"P1", rsValid, 4, 1}}).get());
    Show(designer);
    designer->DisplayDesign(Link(), true);
    ChartKit::TChartAxis& left = Control().LeftAxis();
    EXPECT_DOUBLE_EQ(left.Minimum, -1.0);
    EXPECT_DOUBLE_EQ(left.Maximum, 200.0);
    EXPECT_FALSE(designer->AxisWithinRange);
    Control().Layout(640, 400);
    // v goes in as the value of the last label and comes back as the next one; false ends the
    // labels. On this wide scale each step multiplies by ten, with 10 following 0.
    double v = 0;
    EXPECT_TRUE(designer->HandleGetNextAxisLabel(left, 0, v));
    EXPECT_EQ(v, 10.0) << "0 becomes 10";
    EXPECT_TRUE(designer->HandleGetNextAxisLabel(left, 1, v));
    EXPECT_EQ(v, 100.0);
    EXPECT_FALSE(designer->HandleGetNextAxisLabel(left, 2, v)) << "1000 is past the top";
    EXPECT_FALSE(designer->HandleGetNextAxisLabel(Control().BottomAxis(), 0, v)) << "the left axis only";
    // A scale within the hundred keeps the logarithmic steps.
    scales->GetY()->SetMaximum(2);
    // The chart still holds the same scale object, so displaying again is enough to take over its
    // new maximum.
    designer->DisplayDesign(Link(), true);
    EXPECT_TRUE(designer->AxisWithinRange);
    Control().Layout(640, 400);
    // Label 0 keeps the start value it is given. After it the steps follow the whole numbers
    // within a decade, so 0, the logarithm of 1, is followed by the logarithm of 2.
    v = 0;
    EXPECT_TRUE(designer->HandleGetNextAxisLabel(left, 0, v));
    EXPECT_EQ(v, 0.0) << "the first label at the start";
    EXPECT_TRUE(designer->HandleGetNextAxisLabel(left, 1, v));
    EXPECT_NEAR(v, std::log10(2.0), 1e-12);
    // This is the logarithm of 90, about 1.954, the last step before 100. The next step lands on
    // the maximum, 2, which still gets its label; after that there is none.
    v = std::log10(9.0) + 1;
    EXPECT_TRUE(designer->HandleGetNextAxisLabel(left, 5, v));
    EXPECT_DOUBLE_EQ(v, 2.0) << "the end is labelled";
    EXPECT_FALSE(designer->HandleGetNextAxisLabel(left, 6, v));
    // A stored scale that is automatic, or empty, is not taken.
    scales->GetY()->SetMinimum(5);
    // From 5 to 2 is no range, so the limits worked out from ratio 4 with error 1 come back,
    // starting at 0.
    designer->DisplayDesign(Link(), true);
    EXPECT_DOUBLE_EQ(left.Minimum, 0.0) << "maximum not above minimum";
}

TEST_F(RelQuantChartsTest, WithoutResultsTheChartSaysSoAndItFollowsTheAnalysisChanges) {
    // The back image is the picture that says there are no results, so its presence tells whether
    // the chart is showing bars.
    auto shows = [this] { return Control().BackImage() != nullptr; };
    auto* designer = Attach<TRQResultsErrorComparisonDesigner>();
    designer->SetResults(Results({{"P1", rsValid, 4, 1}}).get());
    Show(designer);
    designer->DisplayDesign(Link(), true);
    EXPECT_TRUE(shows()) << "no analysis";
    EXPECT_TRUE(Control().LeftAxis().Automatic);
    // The last argument leaves the analysis uncalculated. The list set below has a valid ratio, so
    // only the state of the analysis can bring up the picture.
    TRelQuantAnalysis* uncalculated = NewAnalysis(ctLog, ConcOnly, false);
    designer->SetAnalysis(uncalculated);
    designer->SetResults(Results({{"P1", rsValid, 4, 1}}).get());
    designer->DisplayDesign(Link(), true);
    EXPECT_TRUE(shows()) << "not calculated";
    TRelQuantAnalysis* a = NewAnalysis(ctLog, ConcOnly);
    designer->SetAnalysis(a);
    EXPECT_EQ(designer->GetResults(), a->GetResults()) << "the analysis brings its list";
    // From here on nothing calls DisplayDesign: setting the results, or changing the analysis, has
    // to redraw the chart by itself.
    designer->SetResults(Results({}).get());
    EXPECT_TRUE(shows()) << "an empty list";
    // The width is measured with the font of the machine, plus 20 pixels, so the check holds
    // whatever font is installed.
    EXPECT_EQ(Control().BackImage()->width(), QFontMetrics(QFont()).horizontalAdvance(NoResultsText) + 20);
    Shot("ComparisonNoResults.png");
    designer->SetResults(Results({{"P1", rsValid, 4, 1, rsNone, 0, 0, false}}).get());
    EXPECT_TRUE(shows()) << "no bar in the chart";
    designer->SetResults(Results({{"P1", rsValid, 4, 1}}).get());
    EXPECT_FALSE(shows());
    a->SetDisplayOptions({});
    EXPECT_TRUE(shows()) << "no kind displayed: no bar series; the change of DisplayOptions redisplays";
    a->SetDisplayOptions(ConcOnly);
    EXPECT_FALSE(shows());
    a->SetResultChartType(ctLinear);
    EXPECT_EQ(Control().LeftAxis().ValueFormat, "0.0##") << "ResultChartType";
    // A redisplay writes the title anew. A title that still reads "stale" therefore proves that a
    // change was passed over.
    Control().Title.Text = "stale";
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(Intf<IRelQuantAnalysis>(a));
    root->Modified(root.get(), "Name", mtUpdate);
    EXPECT_EQ(Control().Title.Text, "stale") << "other properties are ignored";
    root->Modified(root.get(), "InChart", mtDelete);
    EXPECT_EQ(Control().Title.Text, "stale") << "other kinds of change are ignored";
    // A refresh is followed under any name, whereas an update has to name a property the chart
    // depends on, such as InChart.
    root->Modified(root.get(), "Anything", mtRefresh);
    EXPECT_EQ(Control().Title.Text, "Relative Quantification Results");
    Control().Title.Text = "stale";
    root->Modified(root.get(), "InChart", mtUpdate);
    EXPECT_EQ(Control().Title.Text, "Relative Quantification Results");
    // Letting go of the analysis clears the results too, even though this list was set by hand.
    designer->SetAnalysis(nullptr);
    EXPECT_EQ(designer->GetResults(), nullptr);
    Control().Title.Text = "stale";
    root->Modified(root.get(), "InChart", mtUpdate);
    EXPECT_EQ(Control().Title.Text, "stale") << "the old analysis' handler is gone";
}

// ---- Amplification curves

class RelQuantAmpCurvesTest : public RelQuantChartsTest {
protected:
    // The rows of the chart: each sample of each gene.
    TEMListObjectSource* Rows(const std::vector<Intf<IRelQuantData>>& genes) {
        Intf<IRelQuantSampleInfoList> list =
            Rtl::As<IRelQuantSampleInfoList>(intDUDuvModelSvc::ExpModel()->CreateObject("RQSampleInfoList", nullptr, ""));
        // The local reference ends with this function, so the framework holds one for the rest of
        // the test.
        Framework.Keep.push_back(Rtl::As<IEMRoot>(list));
        // The rows run gene by gene. With three samples in the first gene, row 3 is the first
        // sample of the second gene, which the row checks of the tests rely on.
        for (std::size_t g = 0; g < genes.size(); ++g)
            for (std::int32_t i = 0; i < genes[g]->GetSampleCount(); ++i)
                list->AddSample(genes[g]->GetSample(i).get(), genes[g].get(), static_cast<std::int32_t>(g));
        auto* source = Rtl::New<TEMListObjectSource>(Form);
        source->SetActive(true);
        source->SetEMList(Rtl::As<IEMList>(list).get());
        return source;
    }
};

TEST_F(RelQuantAmpCurvesTest, CurvesAreBaselinedOverPointsTwoToSixFromAcquisitionsCachedPerGene) {
    TKitExperiment* e = Framework.NewExperiment();
    TRelQuantAnalysis* a = NewAnalysis(ctLog, ConcOnly);
    a->SetExpData(e);
    Intf<IRelQuantData> target = Framework.AddGene(a, e, "Gene A", dtTarget, {0, 1, 2});
    Intf<IRelQuantData> reference = Framework.AddGene(a, e, "Gene B", dtReference, {5, 6});
    auto* d = Attach<TRelQuantAmpCurveChartDesigner>();
    EXPECT_EQ(d->GetSelectedProgramNumber(), -1) << "no analysis";
    d->SetAnalysis(a);
    EXPECT_FALSE(d->GetAllowEditing());
    EXPECT_EQ(d->GetFluorCaption(Link()), "Fluorescence");
    EXPECT_EQ(d->GetSelectedProgramNumber(), a->GetProgramInfo()->GetSelectedProgram());
    d->SetSampleObjectList(Rows({target, reference}));
    Show(d);
    d->DisplayDesign(Link(), true);
    ASSERT_EQ(Control().SeriesCount(), 5);
    // The positions only name the curve in a failure message; the expected values do not depend on
    // them.
    const std::int32_t positions[5] = {0, 1, 2, 5, 6};
    for (int k = 0; k < 5; ++k) {
        ChartKit::TChartSeries& curve = SeriesAt(k);
        ASSERT_EQ(curve.Count(), 40) << k;
        // 100 s + a less the mean of readings 1 to 5 (points 2 to 6): a - 3, whatever the sample.
        for (int i : {0, 1, 3, 5, 39}) EXPECT_DOUBLE_EQ(curve.YValue(i), i - 3.0) << positions[k] << " " << i;
    }
    // Five curves need only two entries, because the samples of a gene share one acquisition.
    EXPECT_EQ(d->CachedAcqInfoCount(), 2) << "one entry per gene";
    Intf<IAcqInfo> first = d->GetAcqInfo(target.get());
    EXPECT_EQ(d->GetAcqInfo(target.get()), first) << "the cache answers";
    // The two lists run in parallel: each reading has the number of its sample at the same index.
    EXPECT_EQ(first->GetSampleNos().size(), first->GetFluor().size());
    EXPECT_EQ(d->GetAcqInfo(nullptr), nullptr) << "no gene: no data";
    // Row 3 is the first sample of Gene B, so the channel ratio has to come from the
    // quantification of the reference gene.
    Intf<IRelQuantSampleInfo> row = Rtl::As<IRelQuantSampleInfo>(d->GetSampleObjectList()->GetWorkObject(3));
    EXPECT_EQ(d->GetLineName(Link(), 3), row->GetPosAsStr() + " " + row->GetName() + " " + row->GetChannelRatio());
    EXPECT_EQ(d->GetChannelRatio(3), reference->GetQuant()->GetChannelRatio());
    // A row that does not exist gives an empty curve, unlike a position out of range, which
    // throws.
    EXPECT_TRUE(d->GetSampleFluor(99).empty()) << "no such row";
    d->DisplayDesign(Link(), true);
    EXPECT_EQ(d->CachedAcqInfoCount(), 2);
    Shot("AmpCurves.png");
    // A negative program of a gene's analysis is a range error, never a wrapped number.
    auto* fresh = Rtl::New<TRelQuantAmpCurveChartDesigner>(Form);
    // A new designer is needed because d has already cached this gene and would answer without
    // looking at the program again.
    fresh->SetAnalysis(a);
    reference->GetQuant()->GetProgramInfo()->SetSelectedProgram(-1);
    EXPECT_THROW(fresh->GetAcqInfo(reference.get()), Rtl::ERangeError);
    // The failed read must leave no entry behind, or the next call would be answered from it.
    EXPECT_EQ(fresh->CachedAcqInfoCount(), 0);
}

// A sample position is a 16-bit sample number: the last one finds its curve, one beyond is a range error.
TEST_F(RelQuantAmpCurvesTest, APositionBeyondTheSampleNumbersIsARangeError) {
    // 65537 samples have the positions 0 to 65536, one more than 16 bits can number. Two readings
    // for each keep the experiment small.
    TKitExperiment* e = Framework.NewExperiment(0x10001, 2);
    TRelQuantAnalysis* a = NewAnalysis(ctLog, ConcOnly);
    a->SetExpData(e);
    Intf<IRelQuantData> gene = Framework.AddGene(a, e, "Gene A", dtTarget, {0xFFFF, 0x10000});
    ASSERT_EQ(gene->GetSampleCount(), 2);
    auto* d = Attach<TRelQuantAmpCurveChartDesigner>();
    d->SetAnalysis(a);
    d->SetSampleObjectList(Rows({gene}));
    // The order of the two samples within the gene is not taken for granted: last is the index of
    // the one at 0xFFFF, and 1 - last is the other.
    const std::int32_t last = gene->GetSample(0)->GetQuantSample()->GetPosition() == 0xFFFF ? 0 : 1;
    ASSERT_EQ(gene->GetSample(1 - last)->GetQuantSample()->GetPosition(), 0x10000);
    EXPECT_EQ(d->GetSampleFluor(last).size(), 2u) << "its two readings";
    // Cut to 16 bits, 0x10000 would become 0 and the curve of the first sample would be drawn
    // under the wrong name.
    EXPECT_THROW(d->GetSampleFluor(1 - last), Rtl::ERangeError);
    EXPECT_THROW(d->GetSampleCycles(1 - last), Rtl::ERangeError);
}

} // namespace RelQuantChartsTests
