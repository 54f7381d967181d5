// The standard-curve chart offscreen: curves fitted by the fit library through the matrix bridge (points at
// log10 concentration, none at concentration 0, the fitted line, none for an efficiency curve), titles, the
// redrawing names, the user's styles, the status text an analysis's chart draws behind the plot and the report's
// yellow box; the analyses are second-derivative analyses of the analysis tests' experiment, not calculated.

#include "analysis/quantification/quant/views/BaseQuantReport.h"
#include "analysis/quantification/quant/views/ZDRBQuantStdCurveStats.h"
#include "analysis/quantification/quant/views/impChartStdCurve.h"
#include "analysis/quantification/quant/views/impQuantCharts.h"
#include "analysis/quantification/quant/testsupport/QuantViewsKit.h"
#include "persistence/uZDXML.h"
#include "platform/ui/reportkit/Registry.h"
#include "platform/ui/reportkit/Report.h"
#include "ui/reports/ObjectSourcePipeline.h"
#include "ui/charts/uSelectionList.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace StdCurveChartTests {

using namespace QuantViewsKit;
using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseViews;
using namespace QuantModel;
using namespace QuantViews;
using Rtl::Intf;

// Fixture for chart tests. SetUp builds a 560 by 400 form with a selection list, Attach puts a
// chart and a designer on it, the test hands the designer a curve or an analysis, and Show
// activates and links it. Chart and Prefs are null until Attach has run, so Show, Control,
// SeriesOf, Styles and Shot need it first.
class StdCurveChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Start();
        // A failed assertion here ends SetUp before the form exists. The test body is then
        // skipped, but TearDown still runs.
        ASSERT_TRUE(Framework.Ready());
        Service = Framework.Service;
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("StdCurveForm");
        Form->SetBounds(0, 0, 560, 400);
        Selections = Rtl::New<TSelectionList>(Form);
        Selections->SetName("Selections1");
    }
    void TearDown() override {
        // Form is null when SetUp stopped at its assertion. The form goes here, before the members
        // are destroyed, so the framework is still there while it is being freed.
        if (Form) Form->Free();
    }
    Intf<IEMRoot> Make(const std::string& classId) { return Framework.Make(classId); }
    TStdCurve* CurveOf(const std::vector<TStd>& standards) { return Framework.CurveOf(standards); }
    IBaseQuantAnalysis* NewAnalysis() { return Framework.NewAnalysis(); }
    // The template argument chooses the designer under test. The chart gets a fresh property set
    // named StdCurveChartName, and Styles later reads that same set through Prefs, so a style
    // changed by a test is one the chart sees.
    template <class D>
    D* Attach() {
        auto* designer = AttachDesigner<D>(Form, Chart);
        Prefs = Intf<TChartProperty>(Rtl::New<TChartProperty>());
        Prefs->SetName(StdCurveChartName);
        Chart->SetAppProperty(static_cast<IChartProperty*>(Prefs.get()));
        return designer;
    }
    // The designer is activated before the chart is linked to index 0, and Pump comes last, so the
    // checks that follow run after both steps. Later changes of curve or title do not need another
    // Show.
    void Show(IChartDesigner* designer) {
        designer->SetActive(true);
        Chart->SetLinkIndex(0);
        Pump();
    }
    ChartKit::TCustomChart& Control() { return *Chart->GetChartObject(); }
    // Returns the first series of the kind, or null when there is none. An empty plot still has
    // its series, so tests for "nothing drawn" check for a count of 0 and not for null.
    ChartKit::TChartSeries* SeriesOf(ChartKit::TSeriesKind kind) {
        for (int i = 0; i < Control().SeriesCount(); ++i)
            if (Control().Series(i)->Kind() == kind) return Control().Series(i);
        return nullptr;
    }
    // Looks the styles up by interface id under an empty name in the set that Attach gave the
    // chart. A change made through the result is used at the next display.
    Intf<IChartStdCurveProperty> Styles() {
        return Rtl::Supports<IChartStdCurveProperty>(Prefs->FindProperty("", IChartStdCurveProperty::IID));
    }
    // Saves the chart as a PNG below the working directory, creating the folder when needed. The
    // expected width of 560 is the form's width from SetUp, so the two numbers must change
    // together.
    void Shot(const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "quant";
        std::filesystem::create_directories(folder);
        Form->Show();
        QImage image = Chart->Widget()->grab().toImage();
        EXPECT_EQ(image.width(), 560);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }

    // Declared first and therefore destroyed last, after the interface references below have been
    // released.
    TQuantFramework Framework;
    Intf<IEMExpModelService> Service;
    UiKit::TForm* Form = nullptr;
    TSelectionList* Selections = nullptr;
    // Filled in by AttachDesigner when a test calls Attach.
    TQuantTestChart* Chart = nullptr;
    // The chart is handed a plain pointer to this set, while the fixture holds a counted reference
    // to it for the whole test.
    Intf<TChartProperty> Prefs;
};

// Begins with an invalid curve and then sets a valid one on the same designer. Show is called only
// once, so the points found afterwards also prove that SetCurve redraws by itself.
TEST_F(StdCurveChartTest, TheStandardsArePlottedAtTheirLogConcentrationsWithTheFittedLine) {
    const std::vector<TStd> standards = SevenSteps();
    // A standard at concentration 0 makes the curve invalid: nothing is plotted.
    std::vector<TStd> withZero = standards;
    // The logarithm of 0 is not finite, so one such standard makes the whole curve invalid,
    // although the seven others would fit.
    withZero.push_back({0, 20});
    TStdCurve* invalid = CurveOf(withZero);
    ASSERT_EQ(invalid->GetState(), scsInvalidConcentration);
    auto* designer = Attach<TQuantStdCurveDesigner>();
    designer->SetCurve(invalid);
    Show(designer);
    // Both series exist here and are empty. A missing series would give a null pointer, not a
    // count of 0.
    EXPECT_EQ(SeriesOf(ChartKit::skPoint)->Count(), 0);
    EXPECT_EQ(SeriesOf(ChartKit::skLine)->Count(), 0);
    TStdCurve* curve = CurveOf(standards);
    ASSERT_TRUE(curve->GetIsValid()) << StdCurveStateToString(curve->GetState());
    designer->SetCurve(curve);
    ChartKit::TChartSeries* points = SeriesOf(ChartKit::skPoint);
    ChartKit::TChartSeries* line = SeriesOf(ChartKit::skLine);
    ASSERT_TRUE(points && line);
    EXPECT_EQ(points->Title, "Samples");
    EXPECT_EQ(line->Title, "Std. curve");
    ASSERT_EQ(points->Count(), 7);
    for (int i = 0; i < 7; ++i) {
        // The standards run from 10 to 10,000,000 in steps of ten, so point 0 lies at log10(10) =
        // 1 and point 6 at 7. The logarithm is compared with a tolerance, the Cp exactly, because
        // it is plotted unchanged.
        EXPECT_NEAR(points->XValue(i), i + 1.0, 1e-12) << i;
        EXPECT_EQ(points->YValue(i), standards[static_cast<std::size_t>(i)].Cp) << i;
    }
    // A label is the position, a colon and the sample name. Positions count from 1 and names from
    // 0, so index 2 gives A3 with S2.
    EXPECT_EQ(points->XLabel(2), "A3: S2");
    // Only the series and the point index are filled in; the hint for a point needs no more than
    // these two.
    ChartKit::TChartClickedPart part;
    part.ASeries = points;
    part.PointIndex = 4;
    EXPECT_EQ(designer->GetSeriesHint(part), "A5: S4");
    // The fitted line: forty points, log10 of the counting calculator's concentrations.
    ASSERT_EQ(line->Count(), 40);
    // The designer keeps the concentrations themselves, while the series holds their logarithms.
    // The two therefore have equal counts but different values.
    ASSERT_EQ(designer->LineConcentrations().size(), 40u);
    EXPECT_NEAR(line->XValue(0), std::log10(designer->LineConcentrations()[0]), 1e-12);
    EXPECT_EQ(line->XLabel(0), "");
    EXPECT_FALSE(line->PointerVisible) << "the line has no marks";
    // Along the line the Cp falls by 3.32 per decade.
    const double slope = (line->YValue(39) - line->YValue(0)) / (line->XValue(39) - line->XValue(0));
    EXPECT_NEAR(slope, -3.32, 0.01);
    // Titles and axes.
    EXPECT_EQ(Control().Title.Text, "Standard Curve");
    EXPECT_EQ(Control().LeftAxis().Title.Text, "Crossing Point");
    EXPECT_EQ(Control().BottomAxis().Title.Text, "Log Concentration");
    // The points carry text labels such as "A3: S2", so the axis has to be set to values for it to
    // show the logarithms instead.
    EXPECT_EQ(Control().BottomAxis().LabelStyle, ChartKit::lsValue);
    EXPECT_EQ(Control().LeftAxis().ValueFormat, "0");
    // The user's default styles: a blue line and lime round points.
    Intf<IChartStdCurveProperty> styles = Styles();
    ASSERT_TRUE(styles);
    // Colours have blue in the high byte and red in the low one, so 0xFF0000 is blue and not red.
    EXPECT_EQ(line->Color, 0xFF0000);
    EXPECT_EQ(points->Color, 0x00FF00);
    EXPECT_EQ(points->PointerStyle, ChartKit::ptCircle);
    // Changing a style object does not itself redraw here; DisplayAllDesigns applies it. The
    // series is looked up again afterwards, so the check does not rely on the old pointer
    // surviving the redraw.
    styles->GetSampleSettings()->SetPointStyle(psDiamond);
    designer->DisplayAllDesigns();
    EXPECT_EQ(SeriesOf(ChartKit::skPoint)->PointerStyle, ChartKit::ptDiamond);
    Shot("stdcurve-internal.png");
}

// The title is chosen in this order: the description, the curve's name in brackets, the source
// experiment in brackets, and last the plain text. The test climbs this order from the bottom,
// then removes the curve and the description again.
TEST_F(StdCurveChartTest, TheTitleNamesAnExternalCurveAndADescriptionReplacesEveryTitle) {
    TStdCurve* curve = CurveOf(SevenSteps());
    auto* designer = Attach<TQuantStdCurveDesigner>();
    designer->SetCurve(curve);
    Show(designer);
    EXPECT_EQ(designer->GetCurveTitle(), "Standard Curve") << "an internal curve";
    curve->SetCurveType(ctExternal);
    Intf<IExternalStandard> ext = Rtl::Supports<IExternalStandard>(static_cast<IStdCurve*>(curve));
    ASSERT_TRUE(ext);
    ext->SetSourceExpName("Run 17");
    // The source experiment appears only because the curve has no name yet. Once SetName has run,
    // "Lot 4" takes its place.
    EXPECT_EQ(designer->GetCurveTitle(), "Standard Curve (Run 17)") << "without a name the source experiment";
    curve->SetName("Lot 4");
    EXPECT_EQ(designer->GetCurveTitle(), "Standard Curve (Lot 4)");
    // GetCurveTitle works from the present state, but the chart's own title text is checked only
    // after a display has carried it over.
    designer->DisplayAllDesigns();
    EXPECT_EQ(Control().Title.Text, "Standard Curve (Lot 4)");
    designer->SetCurveDescription("My curve");
    designer->DisplayAllDesigns();
    EXPECT_EQ(Control().Title.Text, "My curve");
    EXPECT_EQ(designer->GetCurveTitle(), "My curve");
    // Both have to go to reach the plain title: a description left in place would still win
    // without a curve.
    designer->SetCurve(nullptr);
    designer->SetCurveDescription("");
    EXPECT_EQ(designer->GetCurveTitle(), "Standard Curve") << "without a curve";
}

TEST_F(StdCurveChartTest, OnlyAnchorSamplesAndCurveTypeChangesRedraw) {
    TStdCurve* curve = CurveOf(SevenSteps());
    auto* designer = Attach<TQuantStdCurveDesigner>();
    int displays = 0;
    // Counts finished displays. The checks compare the count before and after a step and never
    // expect an exact number, so one change may cause more than one display.
    designer->SetAfterDisplayDesign([&displays](IChartDesigner*, IDesignerLink*) { ++displays; });
    designer->SetCurve(curve);
    Show(designer);
    ASSERT_EQ(SeriesOf(ChartKit::skPoint)->Count(), 7);
    // Calls the handler directly with a property name and leaves the curve as it is, so the answer
    // depends on the name alone.
    auto redrawnBy = [&](const std::string& name) {
        const int before = displays;
        designer->HandleCurveModified(nullptr, curve->AsEMRoot(), name, mtUpdate);
        return displays > before;
    };
    EXPECT_FALSE(redrawnBy("Slope"));
    // Names are compared with their case: "samples" is ignored while "Samples" below redraws.
    EXPECT_FALSE(redrawnBy("samples"));
    EXPECT_FALSE(redrawnBy("CurveEff"));
    EXPECT_TRUE(redrawnBy("Samples"));
    EXPECT_TRUE(redrawnBy("Anchor"));
    EXPECT_TRUE(redrawnBy("CurveType"));
    // The curve's own notices reach the designer; once another curve is shown the old one's do not.
    int before = displays;
    // This goes through the curve's own notification, unlike redrawnBy, and so proves that the
    // designer is subscribed to the curve it shows.
    curve->SetCurveType(ctExternal);
    EXPECT_GT(displays, before);
    TStdCurve* other = CurveOf({{100, 30}, {1000, 27}, {10000, 24}});
    designer->SetCurve(other);
    before = displays;
    // The type was external since the earlier step, so this is a real change. Setting the same
    // type again could leave the count alone even if the old curve were still watched.
    curve->SetCurveType(ctInternal);
    EXPECT_EQ(displays, before) << "the old curve is no longer watched";
    other->SetCurveType(ctExternal);
    EXPECT_GT(displays, before);
}

TEST_F(StdCurveChartTest, AnEfficiencyCurveDrawsNoLineNoPointsAndTheAnalysisChartShowsItsEfficiency) {
    IBaseQuantAnalysis* a = NewAnalysis();
    a->UseStandardEfficiency(1.95, false);
    Intf<IStdCurve> curve = a->GetStandardCurve();
    ASSERT_EQ(curve->GetCurveType(), ctEfficiency);
    ASSERT_TRUE(curve->GetIsValid());
    auto* designer = Attach<TQuantAnalysisStdCurveDesigner>();
    designer->SetAnalysis(a);
    // Both sides are cast to the base interface so that the comparison is one of identity: the
    // designer shows the analysis's own curve and no copy.
    EXPECT_EQ(static_cast<Rtl::IInterface*>(designer->GetCurve().get()), static_cast<Rtl::IInterface*>(curve.get()));
    // Returns whether the curve can be shown and sets the message line as well. It is called
    // before Show here, so the text is ready when the chart is first drawn.
    EXPECT_TRUE(designer->UpdateStdCurveChartVisibility());
    EXPECT_EQ(designer->GetMessageLine(), "Efficiency = 1.95");
    Show(designer);
    EXPECT_EQ(SeriesOf(ChartKit::skLine)->Count(), 0) << "an efficiency curve has no line";
    EXPECT_EQ(SeriesOf(ChartKit::skPoint)->Count(), 0);
    EXPECT_TRUE(designer->LineConcentrations().empty());
    const QImage* back = Control().BackImage();
    ASSERT_NE(back, nullptr) << "the efficiency is written behind the plot";
    EXPECT_TRUE(Control().BackImageInside);
    EXPECT_FALSE(Control().BackImageTransparent);
    const QFontMetrics metrics{QFont()};
    // The picture has 10 pixels above and below the text, and its width 10 on either side. A text
    // 17 pixels high would give 37.
    EXPECT_EQ(back->height(), metrics.height() + 20) << "one line";
    EXPECT_EQ(back->width(), metrics.horizontalAdvance(QString("Efficiency = 1.95")) + 20);
    Shot("stdcurve-efficiency.png");
    // An empty message takes the picture away.
    designer->SetMessageLine("");
    EXPECT_EQ(Control().BackImage(), nullptr);
}

TEST_F(StdCurveChartTest, AnInvalidCurveWritesWhyInTwoLinesAndAReportDrawsTheYellowBox) {
    IBaseQuantAnalysis* a = NewAnalysis();
    Intf<IStdCurve> curve = a->GetStandardCurve();
    // Without standards the analysis starts with an efficiency curve; as an in-run curve two standards are too few.
    EXPECT_EQ(curve->GetCurveType(), ctEfficiency);
    // The type must leave efficiency first: an efficiency curve is valid without standards, and
    // the state wanted here comes from counting them.
    curve->SetCurveType(ctInternal);
    Intf<IEMList> two = Rtl::As<IEMList>(Make("EMList"));
    for (std::int32_t i = 0; i < 2; ++i)
        two->Add(Rtl::New<TStdCurveSampleSource>(pdcPositive, 100.0 * (i + 1), 30.0 - i, "", "S", "A1", i, true, true)
                     ->AsEMRoot(),
                 false);
    // Assign is reached through the persistent base of the objects behind the interfaces, and the
    // curve takes its standards from the list of sources. They are at 100 and 200 with Cp 30 and
    // 29, one short of the three that other tests fit.
    dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(curve)->GetObject())
        ->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(two)->GetObject()));
    ASSERT_EQ(curve->GetState(), scsNotEnoughSamples);
    const std::string why = "Not enough samples in standard.";
    auto* designer = Attach<TQuantAnalysisStdCurveDesigner>();
    // Asked before SetAnalysis, so the answer is false with no text. An invalid curve also answers
    // false but does leave a reason.
    EXPECT_FALSE(designer->UpdateStdCurveChartVisibility()) << "no analysis";
    EXPECT_EQ(designer->GetMessageLine(), "");
    designer->SetAnalysis(a);
    EXPECT_FALSE(designer->UpdateStdCurveChartVisibility());
    // The line break divides the general sentence from the reason, and it is what makes the
    // picture below two lines high.
    EXPECT_EQ(designer->GetMessageLine(), "Standard curve could not be calculated.\r\n" + why);
    Show(designer);
    EXPECT_EQ(SeriesOf(ChartKit::skPoint)->Count(), 0);
    const QImage* back = Control().BackImage();
    ASSERT_NE(back, nullptr);
    const QFontMetrics metrics{QFont()};
    // Ten pixels above, between and below the lines: with a height of 17 this is 2 * 17 + 30 = 64.
    // The width follows the longer of the two lines.
    EXPECT_EQ(back->height(), 2 * metrics.height() + 30) << "two lines";
    EXPECT_EQ(back->width(), std::max(metrics.horizontalAdvance(QString(StdCurveNotCalculated)),
                                      metrics.horizontalAdvance(QString::fromStdString(why))) + 20);
    Shot("stdcurve-invalid.png");

    // The report: the yellow box in place of the chart.
    Intf<TQuantStdCurveIntf> report(Rtl::New<TQuantStdCurveIntf>());
    report->SetupChart(Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(a)).get());
    ReportKit::TPicture picture;
    picture.SetSize(500, 300);
    report->DrawChart(picture);
    const QImage* image = picture.Image();
    ASSERT_TRUE(image);
    // The four samples fix the box's place: yellow at the left edge and just above the text, white
    // higher up, and white again near the right side of the 500 pixel picture, because the box
    // ends with its text.
    EXPECT_EQ(image->pixelColor(2, 20), QColor(255, 255, 0)) << "inside the box, before the text";
    EXPECT_EQ(image->pixelColor(20, 11), QColor(255, 255, 0)) << "inside the box, above the text";
    EXPECT_EQ(image->pixelColor(20, 5), QColor(255, 255, 255)) << "above the box";
    EXPECT_EQ(image->pixelColor(490, 22), QColor(255, 255, 255)) << "the box is as wide as its text";
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "quant";
    std::filesystem::create_directories(folder);
    image->save(QString::fromStdString((folder / "stdcurve-report-invalid.png").string()));
    // A valid (efficiency) curve prints the chart, with its text behind the plot.
    a->UseStandardEfficiency(1.95, false);
    // The same report is set up again after the analysis has changed, so neither the earlier
    // message nor the yellow box may be carried over.
    report->SetupChart(Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(a)).get());
    ASSERT_EQ(report->StdCurveDesigner()->GetMessageLine(), "Efficiency = 1.95") << "set at the first printing";
    picture.SetSize(500, 300);
    report->DrawChart(picture);
    // This pixel was yellow in the first printing. The background picture checked next shows that
    // the text now comes from the chart itself.
    EXPECT_NE(picture.Image()->pixelColor(2, 20), QColor(255, 255, 0));
    EXPECT_NE(report->Chart()->BackImage(), nullptr);
}

TEST_F(StdCurveChartTest, TheStylesDefaultsStreamAndEquality) {
    Intf<IEMRoot> made = Service->CreateObject(&TChartStdCurveProperty::StaticClass(), nullptr, "");
    Intf<IChartStdCurveProperty> styles = Rtl::Supports<IChartStdCurveProperty>(made);
    ASSERT_TRUE(styles);
    styles->ApplyDefaults(false);
    EXPECT_EQ(styles->GetLineSettings()->GetColor(), 0xFF0000);
    EXPECT_EQ(styles->GetSampleSettings()->GetColor(), 0x00FF00);
    EXPECT_EQ(styles->GetSampleSettings()->GetPointStyle(), psCircle);
    // Width and visibility are moved away from their defaults so that the reading below shows
    // which of them is restored: the width is, the visibility is not.
    styles->GetLineSettings()->SetWidth(3);
    styles->GetSampleSettings()->SetVisible(false);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(styles.get(), false, true, false, 0);
    const std::size_t line = xml.find("LineSettings");
    const std::size_t samples = xml.find("SampleSettings");
    ASSERT_NE(line, std::string::npos);
    ASSERT_NE(samples, std::string::npos);
    EXPECT_LT(line, samples) << "the line first";
    Intf<IChartStdCurveProperty> loaded =
        Rtl::Supports<IChartStdCurveProperty>(Service->CreateObject(&TChartStdCurveProperty::StaticClass(), nullptr, ""));
    BaseStore::uZDXML::XMLStringToObject(xml, loaded.get(), nullptr, true, false, true);
    EXPECT_EQ(loaded->GetLineSettings()->GetWidth(), 3);
    EXPECT_TRUE(loaded->GetSampleSettings()->GetVisible()) << "both parts show again after reading";
    // Equality takes both parts; assigning copies them.
    auto persistent = [](const Intf<IChartStdCurveProperty>& p) { return Rtl::As<BaseRuntime::IIntfPersistent>(p); };
    // Reading made the samples visible again, while the saved object still has them hidden. The
    // two objects become equal only after this step.
    loaded->GetSampleSettings()->SetVisible(false);
    EXPECT_TRUE(persistent(loaded)->Equals(persistent(styles).get()));
    loaded->GetSampleSettings()->SetColor(0x123456);
    EXPECT_FALSE(persistent(loaded)->Equals(persistent(styles).get()));
    // Copies in the other direction, from the read object to the first, so the colour found in
    // styles can only have come from the assignment.
    persistent(styles)->AssignIntf(persistent(loaded).get());
    EXPECT_EQ(styles->GetSampleSettings()->GetColor(), 0x123456);
    EXPECT_TRUE(persistent(loaded)->Equals(persistent(styles).get()));
    // The registry holds the chart's styles with their interface.
    bool registered = false;
    for (std::int32_t i = 0; i < ChartRegistry()->GetChartCount(); ++i) {
        // Entries are matched by class pointer, and only then is the interface id read. Without an
        // entry for the class, registered stays false.
        if (ChartRegistry()->GetChartPropertyClassAt(i) != &TChartStdCurveProperty::StaticClass()) continue;
        Rtl::TGUID iid;
        ChartRegistry()->GetChartPropertyGUIDAt(i, iid);
        registered = iid == IChartStdCurveProperty::IID;
    }
    EXPECT_TRUE(registered);
}

// The statistics memo prints the lines of a valid curve's ShowStats from its pipeline's current object, and none
// for an invalid curve or another object.
TEST_F(StdCurveChartTest, TheStatisticsMemoShowsAValidCurvesStatistics) {
    IBaseQuantAnalysis* a = NewAnalysis();
    Intf<IStdCurve> curve = a->GetStandardCurve();
    curve->SetCurveType(ctInternal);
    // Builds a curve with the kit, then turns its samples into sources and assigns them to the
    // analysis's curve. The later steps use it to make that same curve invalid and valid again.
    auto assignStandards = [&](const std::vector<TStd>& standards) {
        TStdCurve* from = CurveOf(standards);
        Intf<IEMList> sources = Rtl::As<IEMList>(Make("EMList"));
        for (std::int32_t i = 0; i < from->GetSampleCount(); ++i) {
            Intf<IStdCurveSample> s = from->GetStdCurveSample(i);
            sources->Add(Rtl::New<TStdCurveSampleSource>(pdcPositive, s->GetConcentration(), s->GetCp(), "", "S",
                                                         s->GetPosAsStr(), i, true, true)
                             ->AsEMRoot(),
                         false);
        }
        dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(curve)->GetObject())
            ->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(sources)->GetObject()));
    };
    assignStandards(SevenSteps());
    ASSERT_EQ(curve->GetState(), scsValid);
    Rtl::TStringList expected;
    // The expected text comes from the curve itself, so the test checks how the memo passes the
    // lines on and not their wording. More than one line is required, or the joining would go
    // untested.
    curve->ShowStats(&expected);
    ASSERT_GT(expected.Count(), 1);

    auto* source = Rtl::New<ViewKit::TQblCustomPAObjectSourceUni>(Form);
    source->SetDataObject(Intf<Rtl::IInterface>(a));
    // The memo gets its object through a chain: the source holds the analysis, the pipeline holds
    // the source and the memo holds the pipeline. LoadMemo then reads whatever is current at the
    // time of the call.
    source->SetActive(true);
    auto* pipeline = Rtl::New<TObjectSourcePipeline>(Form);
    pipeline->SetObjectSource(source);
    auto* memo = Rtl::New<TQuantStdCurveStats>(Form);
    memo->SetDataPipeline(pipeline);
    memo->LoadMemo();
    std::string joined;
    // The break goes between lines only, with none after the last: "a" and "b" give "a\nb".
    for (int i = 0; i < expected.Count(); ++i) joined += (i ? "\n" : "") + expected.Get(i);
    EXPECT_EQ(memo->Lines, joined);
    EXPECT_NE(memo->Lines.find("Efficiency: "), std::string::npos);
    // An invalid curve: empty.
    assignStandards({{100, 30}, {1000, 27}});
    ASSERT_EQ(curve->GetState(), scsNotEnoughSamples);
    memo->LoadMemo();
    EXPECT_EQ(memo->Lines, "");
    // The base memo and an object that is no analysis: empty.
    assignStandards(SevenSteps());
    auto* plain = Rtl::New<TSdtCurveStats>(Form);
    plain->SetDataPipeline(pipeline);
    // The curve is valid again, so an empty result is due to the memo's class. The stale text
    // makes sure that LoadMemo really empties the lines and does not just leave them untouched.
    plain->Lines = "stale";
    plain->LoadMemo();
    EXPECT_EQ(plain->Lines, "");
    // The current object is now the valid curve itself. The memo expects an analysis there and
    // prints nothing for it.
    source->SetDataObject(Intf<Rtl::IInterface>(curve));
    memo->Lines = "stale";
    memo->LoadMemo();
    EXPECT_EQ(memo->Lines, "");
    // The report designer's palette offers it.
    EXPECT_EQ(ReportKit::FindComponentEntry("Quant Curve Stats"), ReportKit::RbComponentClass<TQuantStdCurveStats>());
    // Starts as false, so a missing entry fails the test just as a wrong palette does.
    bool standard = false;
    for (const ReportKit::TPaletteEntry& e : ReportKit::PaletteEntries())
        if (e.EntryName == "Quant Curve Stats") standard = e.Palette == "Standard Components";
    EXPECT_TRUE(standard);
}

} // namespace StdCurveChartTests
