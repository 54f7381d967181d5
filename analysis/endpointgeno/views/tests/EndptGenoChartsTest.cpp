// The endpoint genotyping charts drawn offscreen on experiments of the analysis tests' family whose readings the
// tests write: point styles by call, selected and unselected marks, the common range of both axes, axis titles,
// the fluorescence history's baseline and program selection, and the stored scatter preferences.

#include "analysis/endpointgeno/views/impEndptGenoCharts.h"
#include "analysis/endpointgeno/views/tests/EndptGenoViewsKit.h"

#include "model/intDUDuvModel.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <functional>

namespace EndptGenoChartsTests {

using namespace AnalysisKit;
using namespace BaseViews;
using namespace EndpointGenoModel;
using namespace EndpointGenoViews;
using Rtl::Intf;

// A concrete chart for the tests, which drive selection and zoom state from code and so leave the
// button creation empty.
class TEpgTestChart : public TBaseDesignedChart {
    TN_CLASS(TEpgTestChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};
// Registers the test chart's class during static initialisation, before a test constructs one.
inline const Rtl::TClassRegistrar RegisterTestChart(TEpgTestChart::StaticClass());

using EndptGenoViewsKit::TReading;

// Runs the pending work several times over, because handling one deferred call may queue another.
// Tests call it where a redraw is put off, and leave it out to show that nothing has happened yet.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// Holds one form with a selection list and, after Attach, one chart with its designer. The
// components are created with the form as their owner, so the raw pointers are good until the form
// is freed. Chart stays null until Attach has run, and Show, Link, Control and Shot all need it.
class EndptGenoChartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The framework is started before the form and before any analysis is made.
        Framework.Start();
        NewForm();
    }
    // Kept apart from SetUp so that a test can free its form and go on with a new one, as the
    // scaling test does for each case.
    void NewForm() {
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("EpgChartForm");
        Form->SetBounds(0, 0, 640, 400);
        Selections = Rtl::New<TSelectionList>(Form);
        Selections->SetName("Selections1");
    }
    void TearDown() override {
        if (Form) Form->Free();
        // Runs what freeing the form left pending, so that it does not reach into the next test.
        Pump();
    }
    // The function receives the sample index and the channel index and returns the reading to
    // write.
    TEndptGenoAnalysis* NewAnalysis(std::int32_t samples, const TReading& value) {
        return Framework.NewAnalysis(samples, value);
    }
    // The analysis's samples as the rows of a list source.
    TEMListObjectSource* Rows(TEndptGenoAnalysis* a) {
        auto* source = Rtl::New<TEMListObjectSource>(Form);
        source->SetActive(true);
        // The rows are the analysis's own sample list and not a copy made here, so changes to the
        // samples are seen through the source.
        source->SetEMList(Rtl::As<BaseStore::IEMList>(a->GetSampleList()).get());
        return source;
    }
    template <class D>
    D* Attach() {
        // Each call gives the same component names, so a form can take one Attach; a second round
        // needs NewForm first.
        auto* designer = Rtl::New<D>(Form);
        designer->SetName("Designer1");
        Chart = Rtl::New<TEpgTestChart>(Form);
        Chart->SetName("Chart1");
        Chart->SetParent(Form);
        Chart->SetBounds(0, 0, 640, 400);
        // Imitates a chart being read from a stored form: the link is filled in while Loading is
        // set, and Loaded() then completes it.
        Chart->Loading = true;
        TDesignerLink* link = Chart->DesignerLinks().Add();
        // The link refers to the designer and the selection list by name, so these texts must
        // equal the names given with SetName.
        link->Designer_ = "Designer1";
        link->Selections_ = "Selections1";
        Chart->Loaded();
        return designer;
    }
    void Show(IChartDesigner* designer) {
        // The designer is activated before its link is chosen, and Pump then lets deferred drawing
        // finish, so the checks that follow see a drawn chart.
        designer->SetActive(true);
        Chart->SetLinkIndex(0);
        Pump();
    }
    IDesignerLink* Link() { return Chart->DesignerLinks().Items(0); }
    ChartKit::TCustomChart& Control() { return *Chart->GetChartObject(); }
    // Saves a picture below the working directory for viewing by eye. The checks cover its width,
    // which equals the 640 given to the chart in Attach, and the saving, but not the content.
    void Shot(const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "endpointgeno";
        std::filesystem::create_directories(folder);
        Form->Show();
        QImage image = Chart->Widget()->grab().toImage();
        EXPECT_EQ(image.width(), 640);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }

    // Declared before the pointers and destroyed after TearDown, so the analyses outlast the form
    // that shows them.
    EndptGenoViewsKit::TEndptGenoFramework Framework;
    UiKit::TForm* Form = nullptr;
    TSelectionList* Selections = nullptr;
    TEpgTestChart* Chart = nullptr;
};

// Six samples on a diagonal, X = 10 (s + 1), Y = 5 (s + 1); sample s gets call s.
TEST_F(EndptGenoChartsTest, ScatterPointsFollowTheCallsAndTheSelection) {
    // Channel 0 gives X and channel 1 gives Y, so sample 2 lies at 30 and 15; other channels read
    // a constant 1.
    TEndptGenoAnalysis* a = NewAnalysis(6, [](std::int32_t s, std::int32_t ch) {
        return ch == 0 ? 10.0 * (s + 1) : ch == 1 ? 5.0 * (s + 1) : 1.0;
    });
    // Sets calls 0 to 5 by number, so the sample index also serves as the expected call in the
    // checks below.
    for (std::int32_t s = 0; s < 6; ++s) a->GetEndptGenoSample(s)->SetManualCall(static_cast<TEndptGenoCall>(s));
    auto* designer = Attach<TEndptGenoScatterDesigner>();
    Intf<TChartProperty> prefs(Rtl::New<TChartProperty>());
    prefs->SetName("Chart1");
    // The preferences are held by this test's own reference, and the chart is told to let go of
    // them at the end.
    Chart->SetAppProperty(static_cast<IChartProperty*>(prefs.get()));
    designer->SetAnalysis(a);
    designer->SetSampleObjectList(Rows(a));
    // Samples start out unselected, so that selecting sample 2 below makes the one marked point.
    Selections->SetDefaultXValue(false);
    Show(designer);
    Selections->SetXItemSelected(2, true);
    // The selection is made after the first drawing, so the design is displayed again before the
    // marks are read.
    designer->DisplayDesign(Link(), true);
    ASSERT_EQ(designer->GetPointsCount(), 6);
    ASSERT_EQ(Control().SeriesCount(), 6);
    // Indexed by call. Calls 3 and 5 share the diamond, so the shape alone does not tell them
    // apart; their colours are compared separately.
    const ChartKit::TPointerStyle want[6] = {ChartKit::ptTriangle,     ChartKit::ptLeftTriangle, ChartKit::ptDownTriangle,
                                             ChartKit::ptDiamond,      ChartKit::ptCircle,       ChartKit::ptDiamond};
    for (int s = 0; s < 6; ++s) {
        ChartKit::TChartSeries* series = Control().Series(s);
        EXPECT_EQ(series->PointerStyle, want[s]) << s;
        EXPECT_EQ(series->Color, BaseModel::DefaultColors[s]) << s;
        ASSERT_EQ(series->Count(), 1);
        // Melting program: the peaks are the last readings.
        EXPECT_DOUBLE_EQ(series->XValue(0), 10.0 * (s + 1));
        EXPECT_DOUBLE_EQ(series->YValue(0), 5.0 * (s + 1));
        // The selected sample 2 has a filled mark of size 4 without an outline, the others an
        // unfilled mark of size 3 with one.
        EXPECT_EQ(series->PointerSize, s == 2 ? 4 : 3) << s;
        EXPECT_EQ(series->PointerFilled, s == 2) << s;
        EXPECT_EQ(series->PointerPenVisible, s != 2) << s;
        EXPECT_EQ(series->Title, designer->GetPointsName(s));
    }
    // A point is named by position and sample name, and its series carries the same text as title.
    EXPECT_EQ(designer->GetPointsName(0), a->GetEndptGenoSample(0)->GetPosAsStr() + ": " +
                                              a->GetEndptGenoSample(0)->GetName());
    EXPECT_EQ(designer->GetPointsName(6), "") << "outside the rows";
    EXPECT_EQ(Control().Title.Text, "Endpoint Fluorescence Scatter Plot");
    // The bottom axis is named after the Wt ratio's numerator and the left axis after the Mut one;
    // the inequality below catches both showing the same channel.
    EXPECT_EQ(Control().BottomAxis().Title.Text, "Fluorescence (" + a->GetWtChannelRatio()->NumeratorAsString() + ")");
    EXPECT_EQ(Control().LeftAxis().Title.Text, "Fluorescence (" + a->GetMutChannelRatio()->NumeratorAsString() + ")");
    EXPECT_NE(Control().BottomAxis().Title.Text, Control().LeftAxis().Title.Text);
    EXPECT_EQ(Control().LeftAxis().ValueFormat, "0.000");
    EXPECT_EQ(Control().BottomAxis().StartPosition, 2);
    EXPECT_EQ(Control().LeftAxis().EndPosition, 98);
    // A selection change restyles only that point.
    Selections->SetXItemSelected(4, true);
    // Read without calling Pump, so the restyling has to happen within the selection call itself.
    EXPECT_EQ(Control().Series(4)->PointerSize, 4);
    EXPECT_TRUE(Control().Series(4)->PointerFilled);
    // A selection notice of the list redraws nothing; any other change redraws later.
    Control().Series(0)->PointerSize = 99;
    // The size 99 set above is a marker that a redraw would replace. Notice 7 stands for a
    // selection change, so 99 must survive even after the pending work has run.
    designer->handleSampleObjectListChange(7);
    Pump();
    EXPECT_EQ(Control().Series(0)->PointerSize, 99);
    // Notice 0 queues a redraw: the marker is still there straight after the call and is back to 3
    // once Pump has run.
    designer->handleSampleObjectListChange(0);
    EXPECT_EQ(Control().Series(0)->PointerSize, 99) << "deferred";
    Pump();
    EXPECT_EQ(Control().Series(0)->PointerSize, 3);
    // Automatic scaling: both axes over the common range of the two alleles.
    EXPECT_EQ(Control().BottomAxis().Minimum, 5.0);
    // X runs from 10 to 60 and Y from 5 to 30, so the common range is 5 to 60. The bottom axis
    // takes its minimum from Y and the left axis its maximum from X.
    EXPECT_EQ(Control().LeftAxis().Maximum, 60.0);
    Shot("scatter.png");
    // Without an analysis there are no points.
    designer->SetAnalysis(nullptr);
    EXPECT_EQ(designer->GetPointsCount(), 0);
    Chart->SetAppProperty(nullptr);
}

// Each case starts both axes on a range that no reading falls into, so it is plain whether a
// change notice rescaled them. Afterwards the same chart is switched to fixed scales.
TEST_F(EndptGenoChartsTest, AutomaticScalingGivesBothAxesTheCommonRangeUnlessItIsEmpty) {
    struct TCase {
        TReading Value;
        bool Changed;
    };
    // The first case has X from 0 to 30 and Y from 40 to 46, which joins to 0 to 46. In the second
    // every reading is 7, so the joined range has no width.
    const TCase cases[] = {
        {[](std::int32_t s, std::int32_t ch) { return ch == 0 ? 10.0 * s : ch == 1 ? 40.0 + 2 * s : 0.0; }, true},
        {[](std::int32_t, std::int32_t) { return 7.0; }, false},
    };
    for (const TCase& c : cases) {
        TEndptGenoAnalysis* a = NewAnalysis(4, c.Value);
        auto* designer = Attach<TEndptGenoScatterDesigner>();
        Intf<TChartProperty> prefs(Rtl::New<TChartProperty>());
        prefs->SetName("Chart1");
        Chart->SetAppProperty(static_cast<IChartProperty*>(prefs.get()));
        // Automatic scaling is set in the preferences before the chart is shown, so the first
        // drawing already works with it.
        Rtl::Supports<IChartAxisScaleProperty>(prefs->FindProperty("", IChartAxisScaleProperty::IID))
            ->GetX()->SetAutoScale(true);
        designer->SetAnalysis(a);
        designer->SetSampleObjectList(Rows(a));
        Show(designer);
        // The range -5 to -1 is a marker, since the readings of both cases are zero or more.
        Control().BottomAxis().SetMinMax(-5, -1);
        Control().LeftAxis().SetMinMax(-5, -1);
        // Only the spelling of the property name differs between this notice and the next, so the
        // unchanged axis shows that case matters.
        designer->HandleAnalysisChanged(nullptr, nullptr, "subset", BaseStore::mtUpdate);
        EXPECT_EQ(Control().BottomAxis().Minimum, -5.0) << "the name is compared exactly";
        designer->HandleAnalysisChanged(nullptr, nullptr, "Subset", BaseStore::mtUpdate);
        // The expected range is worked out here from both alleles' limits, and the first case
        // checks it against fixed numbers as well.
        const double low = std::min(a->GetWtMinFluor(), a->GetMutMinFluor());
        const double high = std::max(a->GetWtMaxFluor(), a->GetMutMaxFluor());
        if (c.Changed) {
            EXPECT_DOUBLE_EQ(low, 0.0);
            EXPECT_DOUBLE_EQ(high, 46.0);
            EXPECT_EQ(Control().BottomAxis().Minimum, low);
            EXPECT_EQ(Control().LeftAxis().Maximum, high);
        } else {
            EXPECT_EQ(low, high);
            EXPECT_EQ(Control().BottomAxis().Minimum, -5.0) << "equal ranges are left alone";
            EXPECT_EQ(Control().LeftAxis().Maximum, -1.0);
        }
        // A fixed scale gives each axis its own stored range.
        Intf<IChartAxisScaleProperty> scales =
            Rtl::Supports<IChartAxisScaleProperty>(prefs->FindProperty("", IChartAxisScaleProperty::IID));
        // The ranges 1 to 2 and 3 to 4 do not overlap, so an axis that took the other one's range
        // would fail the checks.
        scales->GetX()->SetAutoScale(false);
        scales->GetX()->SetMinimum(1);
        scales->GetX()->SetMaximum(2);
        scales->GetY()->SetMinimum(3);
        scales->GetY()->SetMaximum(4);
        designer->UpdateScaling(Link());
        EXPECT_EQ(Control().BottomAxis().Maximum, 2.0);
        EXPECT_EQ(Control().LeftAxis().Minimum, 3.0);
        // The chart lets go of the preferences before the form is freed, and the pending work runs
        // before the next form is built. The next round can then use the same component names
        // again.
        Chart->SetAppProperty(nullptr);
        Form->Free();
        Pump();
        NewForm();
    }
}

// Follows the scatter settings through storing, loading, comparing and assigning, and ends with
// the designer's way of finding them. Later steps build on the values left by earlier ones, so
// their order matters.
TEST_F(EndptGenoChartsTest, ScatterPreferencesAreFoundStoredAndLoadVisible) {
    Intf<TChartProperty> prefs(Rtl::New<TChartProperty>());
    // An empty name with the interface's identifier asks for the settings by type.
    Intf<IScatterChartProperty> scatter =
        Rtl::Supports<IScatterChartProperty>(prefs->FindProperty("", IScatterChartProperty::IID));
    ASSERT_TRUE(scatter) << "the chart property makes the registered scatter preferences";
    ASSERT_TRUE(scatter->GetSampleScatterSettings());
    // Both values are set on purpose: the colour has to survive the XML, while the visibility must
    // not.
    scatter->GetSampleScatterSettings()->SetVisible(false);
    scatter->GetSampleScatterSettings()->SetColor(0x123456);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(scatter.get(), false, true, false, 0);
    EXPECT_NE(xml.find(ScatterSettingsKey), std::string::npos);
    // Loading goes into a newly made object, so the colour found afterwards can have come from the
    // XML alone.
    Intf<IEMRoot> made = Framework.Service->CreateObject(&TScatterChartProperty::StaticClass(), nullptr, "");
    Intf<IScatterChartProperty> loaded = Rtl::Supports<IScatterChartProperty>(made);
    BaseStore::uZDXML::XMLStringToObject(xml, loaded.get(), nullptr, true, false, true);
    EXPECT_EQ(loaded->GetSampleScatterSettings()->GetColor(), 0x123456);
    EXPECT_TRUE(loaded->GetSampleScatterSettings()->GetVisible()) << "stored invisible, loaded visible";
    // Equality looks at the point settings; assignment copies them.
    Intf<BaseRuntime::IIntfPersistent> a = Rtl::As<BaseRuntime::IIntfPersistent>(loaded);
    Intf<BaseRuntime::IIntfPersistent> b = Rtl::As<BaseRuntime::IIntfPersistent>(scatter);
    // At this point the colours agree but the stored object is invisible and the loaded one
    // visible. Setting it visible makes the two equal, and changing its colour parts them again.
    EXPECT_FALSE(a->Equals(b.get()));
    scatter->GetSampleScatterSettings()->SetVisible(true);
    EXPECT_TRUE(a->Equals(b.get()));
    scatter->GetSampleScatterSettings()->SetColor(7);
    EXPECT_FALSE(a->Equals(b.get()));
    a->AssignIntf(b.get());
    EXPECT_EQ(loaded->GetSampleScatterSettings()->GetColor(), 7);
    // The designer hands out the settings found through the chart's preferences.
    auto* designer = Attach<TEndptGenoScatterDesigner>();
    Intf<IChartPointProperty> found;
    designer->GetPointSettings(0, static_cast<IChartProperty*>(prefs.get()), found);
    // Compares the pointers, so the designer must hand out the very object in the preferences and
    // not an equal copy.
    EXPECT_EQ(found.get(), scatter->GetSampleScatterSettings().get());
}

// The analysis decides whether a baseline can be used, whatever the chart's settings ask for. The
// program list is then filled by hand, which makes entry positions and program numbers differ.
TEST_F(EndptGenoChartsTest, FluorescenceHistoryFollowsTheAnalysisBaselineAndThePanesProgramChoice) {
    TEndptGenoAnalysis* a = NewAnalysis(3, [](std::int32_t s, std::int32_t ch) { return 100.0 + s + ch; });
    auto* designer = Attach<TEndptGenoFluorHistDesigner>();
    EXPECT_EQ(designer->GetChartBarClass(), "TFluorHistChartBar");
    EXPECT_TRUE(designer->PreserveAxisTypeInSetup());
    EXPECT_FALSE(designer->DisableBaseline()) << "without an analysis, the base answer";
    designer->SetAnalysis(a);
    Show(designer);
    ASSERT_FALSE(a->BaselineAvailable()) << "a melting program has no baseline";
    EXPECT_TRUE(designer->DisableBaseline());
    // The setting asks for a baseline, yet UseBaseline must still refuse, because the analysis has
    // none to offer.
    Link()->GetSettings()->SetUseBaseLine(true);
    EXPECT_FALSE(designer->UseBaseline(Link(), 0));
    Intf<IFluorHistSettings> settings = Rtl::Supports<IFluorHistSettings>(Link()->GetSettings());
    ASSERT_TRUE(settings);
    designer->ClearPrograms();
    EXPECT_EQ(settings->GetPrograms()->Count(), 0);
    // The programs carry the numbers 4 and 9 but sit at positions 0 and 1, so a mix-up of the two
    // countings would show.
    designer->AddProgram(true, false, 4, "Cycling", false);
    designer->AddProgram(false, false, 9, "Hold", false);
    ASSERT_EQ(settings->GetPrograms()->Count(), 2);
    EXPECT_EQ(settings->GetPrograms()->Items(1).ProgramIndex, 9);
    // Position 1 is the entry for program 9; selecting it leaves the first entry unselected.
    designer->SetProgramSelection(1, true);
    EXPECT_FALSE(settings->GetPrograms()->Items(0).Selected());
    EXPECT_TRUE(settings->GetPrograms()->Items(1).Selected()) << "the index counts entries, not program numbers";
    designer->SetProgramSelection(5, true); // no such entry: nothing happens
    // Each axis choice is checked right after its call, so the second check also shows that the
    // first choice was replaced.
    designer->UseCycleAxis();
    EXPECT_EQ(settings->GetAxisType(), fhxCycles);
    designer->UseTimeAxis();
    EXPECT_EQ(settings->GetAxisType(), fhxTime);
    // The baseline is the analysis's correction array of the sample.
    BaseStore::TFloatMatrix rows = {{1, 2, 3}};
    BaseStore::TFloatArray baseline;
    // The designer fills the array passed in; the result must equal what the analysis computes for
    // sample 0 from the same row.
    designer->GetExternalBaseline(0, rows, baseline);
    EXPECT_EQ(baseline, a->GetBaselineCorrectionArray(0, rows));
    // Without this, two empty arrays would satisfy the comparison above.
    EXPECT_FALSE(baseline.empty());
}

} // namespace EndptGenoChartsTests
