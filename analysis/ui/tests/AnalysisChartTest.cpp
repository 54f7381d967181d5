// The analysis chart designers drawn offscreen: amplification lines of a family's own values (the log-axis and
// cycle rules, 7233, the titles, the rounded common scale, the zoom handlers), amplification curves read through
// an acquisition provider, an analysis's curves under its data guard, and melt peaks smoothed by the melt
// smoothing calculator (the matrix bridge with the melt smoother library) on the analysis tests' experiment.

#include "analysis/ui/impAnalysisCharts.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "ui/reports/testsupport/ReportModelKit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cmath>
#include <filesystem>

namespace AnalysisChartTests {

using namespace AnalysisKit;
using namespace AnalysisViews;
using namespace BaseViews;
using Rtl::Intf;

// The chart that Attach builds for a designer. It overrides the creation of the select and zoom
// buttons with an empty body, so none are made on it here and the tests drive zooming through
// ZoomRect, UndoZoom and OnZoom.
class TAnlsTestChart : public TBaseDesignedChart {
    TN_CLASS(TAnlsTestChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// A family's amplification designer: its values per row of the sample list.
class TTestAmpDesigner : public TAmplificationCurveChartDesigner {
    TN_CLASS(TTestAmpDesigner, TAmplificationCurveChartDesigner)
public:
    using TAmplificationCurveChartDesigner::TAmplificationCurveChartDesigner;
    // One ratio serves all rows. It is a plain field, so assigning it or changing the ratio's
    // indices must be followed by Redraw to be seen. Null is a legal value: it gives empty lines
    // without a report.
    Intf<IChannelRatio> Ratio;
    // Both are indexed by row and read with at(), which throws when the sample list has more rows
    // than there are matrices. Fill them before handing over the sample list.
    std::vector<BaseStore::TFloatMatrix> Fluor, Cycles;
    Intf<IChannelRatio> GetChannelRatio(std::int32_t) override { return Ratio; }
    BaseStore::TFloatMatrix GetSampleFluor(std::int32_t i) override { return Fluor.at(static_cast<std::size_t>(i)); }
    BaseStore::TFloatMatrix GetSampleCycles(std::int32_t i) override { return Cycles.at(static_cast<std::size_t>(i)); }
};

// Overrides none of the three data steps, so a call to one ends in the base's assertion. The class
// name given here is part of the message the test compares.
class TBareAmpDesigner : public TAmplificationCurveChartDesigner {
    TN_CLASS(TBareAmpDesigner, TAmplificationCurveChartDesigner)
public:
    using TAmplificationCurveChartDesigner::TAmplificationCurveChartDesigner;
};

// Amplification curves of a provider the test hands over, for one program and the ratio of the link.
class TTestProviderDesigner : public TAcqProviderAmpCurveChartDesigner {
    TN_CLASS(TTestProviderDesigner, TAcqProviderAmpCurveChartDesigner)
public:
    using TAcqProviderAmpCurveChartDesigner::TAcqProviderAmpCurveChartDesigner;
    Intf<BaseModel::IAcquisitionProvider> Provider;
    Intf<IChannelRatio> Ratio;
    // Read through GetSelectedProgramNumber when the data is fetched. Assigning it notifies
    // nobody, so a test calls DataChanged afterwards.
    std::int32_t Program = 0;
    Intf<BaseModel::IAcquisitionProvider> GetAcquisitionProvider() override { return Provider; }
    std::int32_t GetSelectedProgramNumber() override { return Program; }
    Intf<IChannelRatio> GetChannelRatio(std::int32_t) override { return Ratio; }
};

// Curves of an analysis: Y is the sample's index in the analysis's list times ten plus the point.
class TTestCurveDesigner : public TAnalysisMeltCurveDesigner {
    TN_CLASS(TTestCurveDesigner, TAnalysisMeltCurveDesigner)
public:
    using TAnalysisMeltCurveDesigner::TAnalysisMeltCurveDesigner;
    // Grows by one for each row whose Y values are read. Tests compare it before and after an
    // event to learn whether the curves were drawn again.
    int YReads = 0;
    int Changes = 0;
    void AnalysisChanged() override { ++Changes; }
    BaseRuntime::TtcDoubleArray GetXValues(std::int32_t) override { return {60, 61, 62}; }
    BaseRuntime::TtcDoubleArray GetYValues(std::int32_t index) override {
        ++YReads;
        // sortedIndex turns a row into the sample's index in the analysis. With four samples
        // listed in reverse, row 0 is sample 3 and gives 30, 31 and the tiny third value; without
        // an analysis row 0 would give 0, 1 and the same third value.
        const double base = 10.0 * sortedIndex(index);
        // The last value is deliberately below 1e-6, so that the test sees it drawn as exactly 0.
        return {base, base + 1, 1e-7};
    }
};

// One registrar for each class above that carries TN_CLASS: the chart and the four designers. They
// are constructed during static initialization, ahead of the test bodies.
inline const Rtl::TClassRegistrar RegisterChartTestClasses[] = {
    Rtl::TClassRegistrar(TAnlsTestChart::StaticClass()),     Rtl::TClassRegistrar(TTestAmpDesigner::StaticClass()),
    Rtl::TClassRegistrar(TBareAmpDesigner::StaticClass()),   Rtl::TClassRegistrar(TTestProviderDesigner::StaticClass()),
    Rtl::TClassRegistrar(TTestCurveDesigner::StaticClass()),
};

// Runs the work that setters have queued, such as redraws. Five passes let work queued by one pass
// run in a later one; the number is a fixed bound, not a wait until the queue is empty.
void PumpChart() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// Supplies a three-channel format, a form with a selection list, and helpers for samples, ratios
// and charts. A test usually calls Attach first, fills the designer's data, sets the sample list
// last and then pumps, so that the first drawing already finds its values.
class AnalysisChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Format = Rtl::As<IDetectionFormat>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("DetectionFormat", nullptr, ""));
        // Three channels, because Rows, CycleRows and CyclingStore give three values per cycle.
        // The wavelengths step by 40: emission 520, 560, 600 and excitation 470, 510, 550.
        for (int c = 0; c < 3; ++c) {
            Intf<IChannel> channel = Rtl::As<IChannelList>(Format)->AddNewChannel("Dye " + std::to_string(c));
            channel->SetEmissionWL(static_cast<std::uint32_t>(520 + 40 * c));
            channel->SetExcitationWL(static_cast<std::uint32_t>(470 + 40 * c));
        }
        SetUpForm();
    }
    // Kept apart from SetUp because a test that attaches several designers in turn frees the form
    // and calls this again for a fresh one.
    void SetUpForm() {
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("AnlsChartForm");
        Form->SetBounds(0, 0, 640, 400);
        Selections = Rtl::New<TSelectionList>(Form);
        Selections->SetName("Selections1");
    }
    // The form goes first, with the components created on it, while the lists and experiments they
    // refer to are still held. The pump then lets pending work finish before those references are
    // dropped. Form may be null if a test has freed it.
    void TearDown() override {
        if (Form) Form->Free();
        PumpChart();
        Lists.clear();
        Experiments.clear();
        Format = nullptr;
    }
    template <class D>
    D* Attach() {
        // Builds designer and chart on the form and joins them through a link that holds names,
        // not pointers. Both the designer and Selections1 therefore have their names before Loaded
        // runs. The names are fixed, so a second Attach needs a new form first.
        auto* designer = Rtl::New<D>(Form);
        designer->SetName("Designer1");
        Chart = Rtl::New<TAnlsTestChart>(Form);
        Chart->SetName("Chart1");
        Chart->SetParent(Form);
        Chart->SetBounds(0, 0, 640, 400);
        // The link is added and given its names between Loading = true and Loaded, so the chart
        // meets it complete rather than with empty names.
        Chart->Loading = true;
        TDesignerLink* link = Chart->DesignerLinks().Add();
        link->Designer_ = "Designer1";
        link->Selections_ = "Selections1";
        Chart->Loaded();
        designer->SetActive(true);
        Chart->SetLinkIndex(0);
        PumpChart();
        return designer;
    }
    IDesignerLink* Link() { return Chart->DesignerLinks().Items(0); }
    // Draws at once through the link instead of the queue. It is needed after changes to plain
    // fields, such as the axis's Logarithmic or the designer's Fluor, Cycles and Ratio.
    void Redraw() { Link()->GetDesigner()->DisplayDesign(Link(), true); }
    // n samples at positions 0 .. n-1 in a list source.
    TEMListObjectSource* Samples(std::int32_t n) {
        Intf<BaseStore::IEMList> list =
            Rtl::Supports<BaseStore::IEMList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, ""));
        for (std::int32_t i = 0; i < n; ++i) {
            // Names count from 1 and positions from 0: "Sample 1" stands at position 0, matching
            // the first matrix of a designer.
            Intf<IEMSample> s = Rtl::Supports<IEMSample>(
                BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("EMSample", nullptr, "Sample " + std::to_string(i + 1)));
            list->Add(Rtl::Supports<IEMRoot>(s).get(), true);
            s->SetPosition(i);
        }
        return SourceOf(list.get());
    }
    TEMListObjectSource* SourceOf(BaseStore::IEMList* list) {
        auto* source = Rtl::New<TEMListObjectSource>(Form);
        source->SetActive(true);
        source->SetEMList(list);
        // Keeps the list alive until TearDown. It also makes Lists.back() the list most recently
        // given to a source, which the provider test relies on.
        Lists.emplace_back(list);
        return source;
    }
    Intf<IChannelRatio> RatioOf(std::int32_t numerator) {
        Intf<IChannelRatio> ratio =
            Rtl::As<IChannelRatio>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ChannelRatio", nullptr, ""));
        ratio->Initialize(Format.get(), false, false);
        ratio->SetNumeratorIndex(numerator);
        // With -1 there is no denominator, so the numerator's value is drawn undivided: RatioOf(1)
        // on a row {3, 6, 9} draws 6.
        ratio->SetDenominatorIndex(-1);
        return ratio;
    }
    void Shot(const std::string& name) {
        // The pictures land under the working directory of the test run, and an existing picture
        // of the same name is overwritten.
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "analysis";
        std::filesystem::create_directories(folder);
        Form->Show();
        QImage image = Chart->Widget()->grab().toImage();
        // grab() returns device pixels, so this width equals the chart's 640 only at a device
        // pixel ratio of 1.
        EXPECT_EQ(image.width(), 640);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }

    // Declared first, so it is constructed before the interface fields below and destroyed after
    // them; what they still hold is released while the framework exists.
    ReportsTestSupport::TModelFramework Framework;
    Intf<IDetectionFormat> Format;
    std::vector<Intf<BaseStore::IEMList>> Lists;
    // Owns the experiments for the length of a test. NewExperiment returns a bare pointer, which
    // stays valid because of the reference kept here.
    std::vector<Intf<IEMRoot>> Experiments;
    UiKit::TForm* Form = nullptr;
    TSelectionList* Selections = nullptr;
    // Set by Attach and created on the form, so it must not be used before Attach or after the
    // form has been freed.
    TAnlsTestChart* Chart = nullptr;
};

// One value per cycle in each of the three channels: channel c of cycle i is values[i] * (c + 1).
BaseStore::TFloatMatrix Rows(const std::vector<double>& values) {
    BaseStore::TFloatMatrix m;
    for (double v : values) m.push_back({v, 2 * v, 3 * v});
    return m;
}
// The same zero-based cycle number in each channel, so the X values do not depend on the ratio
// chosen: three rows give 0, 1, 2, which the designer shows as 1, 2, 3.
BaseStore::TFloatMatrix CycleRows(std::size_t n) {
    BaseStore::TFloatMatrix m;
    for (std::size_t i = 0; i < n; ++i) m.push_back({double(i), double(i), double(i)});
    return m;
}

TEST_F(AnalysisChartTest, AmplificationLinesShowCyclesOneHigherAndNegativeValuesAtZeroOnALogAxis) {
    auto* designer = Attach<TTestAmpDesigner>();
    designer->Ratio = RatioOf(1);
    // The first row covers the edge cases. Channel 1 doubles the values to -0.5, 8e-7, 6 and 80:
    // the tiny one is drawn as 0 on both axes, while the negative one stays on a linear axis and
    // becomes 0 on a logarithmic one.
    designer->Fluor = {Rows({-0.25, 4e-7, 3, 40}), Rows({1, 2, 4, 8})};
    designer->Cycles = {CycleRows(4), CycleRows(4)};
    designer->SetSampleObjectList(Samples(2));
    PumpChart();
    ASSERT_EQ(Chart->SeriesCount(), 2);
    ChartKit::TChartSeries* first = Chart->Series(0);
    ASSERT_EQ(first->Count(), 4);
    // Channel 1 of each cycle: twice the value.
    const struct {
        bool Logarithmic;
        std::vector<double> Y;
        const char* Title;
    } cases[] = {
        {false, {-0.5, 0, 6, 80}, "Amplification Curves"},
        {true, {0, 0, 6, 80}, "Log Amplification Curves"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        Chart->LeftAxis().Logarithmic = c.Logarithmic;
        Redraw();
        // Fetched again after each redraw, so the checks do not depend on a series pointer from an
        // earlier drawing.
        first = Chart->Series(0);
        ASSERT_EQ(first->Count(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(first->XValue(i), i + 1.0) << "cycle " << i << " is shown one higher";
            EXPECT_DOUBLE_EQ(first->YValue(i), c.Y[static_cast<std::size_t>(i)]) << i;
        }
        EXPECT_EQ(Chart->Title.Text, c.Title);
        // The link's settings name no channel here: the curves' own ratio gives the unit, never "()".
        const std::string unit = designer->Ratio->AsString();
        ASSERT_FALSE(unit.empty());
        EXPECT_EQ(Chart->LeftAxis().Title.Text, std::string(c.Logarithmic ? "log " : "") + "Fluorescence (" + unit + ")");
        // Four cycles on a wide chart: the cycle axis still labels whole cycles only.
        for (int width : {200, 640, 1600}) {
            Chart->Layout(width, 400);
            ASSERT_FALSE(Chart->BottomAxis().Labels().empty());
            for (const auto& [value, text] : Chart->BottomAxis().Labels())
                EXPECT_EQ(value, std::floor(value)) << width << " px: " << text;
        }
    }
    EXPECT_EQ(Chart->BottomAxis().Title.Text, "Cycles");
    EXPECT_EQ(Chart->LeftAxis().ValueFormat, "0.000");
    // The axis is still logarithmic from the last case, so the description is seen to replace the
    // whole title, including its "Log" form.
    designer->SetCurveDescription("Dye 1 of the run");
    Redraw();
    EXPECT_EQ(Chart->Title.Text, "Dye 1 of the run");
    EXPECT_EQ(designer->GetChartEditorClass(), ChartRegistry()->GetChartEditorClass(AmpChartName));
    Chart->LeftAxis().Logarithmic = false;
    Redraw();
    Shot("amplification.png");
}

TEST_F(AnalysisChartTest, AnInvalidRatioIsReportedSilentlyWith7233AndDrawsNothing) {
    auto* designer = Attach<TTestAmpDesigner>();
    designer->Ratio = RatioOf(1);
    designer->Fluor = {Rows({1, 2, 3})};
    designer->Cycles = {CycleRows(3)};
    designer->SetSampleObjectList(Samples(1));
    PumpChart();
    ASSERT_EQ(Chart->Series(0)->Count(), 3);
    // Drops reports from setting up, so the count of one below belongs to the next redraw alone.
    Framework.Harness.Errors->Reports.clear();
    // The designer holds this same ratio object. With numerator and denominator both -1 it names
    // no channel, which makes it invalid while the matrices stay intact.
    designer->Ratio->SetNumeratorIndex(-1);
    Redraw();
    EXPECT_EQ(Chart->Series(0)->Count(), 0);
    ASSERT_EQ(Framework.Harness.Errors->Reports.size(), 1u);
    EXPECT_EQ(Framework.Harness.Errors->Reports[0].ErrorNo, 7233u);
    EXPECT_EQ(Framework.Harness.Errors->Reports[0].Severity, BaseRuntime::NelkoES_Warning);
    EXPECT_EQ(Framework.Harness.Errors->Reports[0].Message, "ChannelRatio is not valid; unable to dsiplay chart.");
    // Without a ratio: no line and no report.
    designer->Ratio = nullptr;
    Redraw();
    EXPECT_EQ(Chart->Series(0)->Count(), 0);
    EXPECT_EQ(Framework.Harness.Errors->Reports.size(), 1u);
    // A cycles matrix shorter than the fluorescence ends the line with it.
    designer->Ratio = RatioOf(0);
    // The fluorescence still has three rows. With two cycle rows the line gets two points, because
    // a point needs both an X and a Y.
    designer->Cycles = {CycleRows(2)};
    Redraw();
    EXPECT_EQ(Chart->Series(0)->Count(), 2);
}

TEST_F(AnalysisChartTest, RoundByMagnitudeTakesThePowerOfTenTheIncrementCallsFor) {
    // The increment's own power of ten is the rounding unit: 0.05 rounds to hundredths (12.3456
    // becomes 12.35) and 50 to tens (1234 becomes 1230). The unit stops growing at hundreds, so
    // even an increment of 1e6 turns 123456 into 123500.
    const struct {
        double Increment, Value, Expected;
    } cases[] = {
        {0.005, 1.23456, 1.235}, {0.05, 12.3456, 12.35}, {0.5, 12.3456, 12.3}, {5, 12.6, 13},
        {50, 1234, 1230},        {150, 1234, 1200},      {1e6, 123456, 123500},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(TAmplificationCurveChartDesigner::RoundByMagnitude(c.Increment, c.Value), c.Expected, 1e-9)
            << c.Increment << " " << c.Value;
    // Only finite numbers can bound an axis; being negative is no obstacle.
    EXPECT_TRUE(TAmplificationCurveChartDesigner::ValidAxisValue(-3.5));
    EXPECT_FALSE(TAmplificationCurveChartDesigner::ValidAxisValue(std::nan("")));
    EXPECT_FALSE(TAmplificationCurveChartDesigner::ValidAxisValue(INFINITY));
    EXPECT_FALSE(TAmplificationCurveChartDesigner::ValidAxisValue(-INFINITY));
}

TEST_F(AnalysisChartTest, TheCommonScaleFixesTheMaximumRoundedAndTheZoomSetsTheStep) {
    auto* designer = Attach<TTestAmpDesigner>();
    designer->Ratio = RatioOf(0);
    // RatioOf(0) draws these values unscaled. Over both rows they run from 1 to 1234.56, the
    // bounds passed to DesiredIncrement below, and a tenth of that range is about 123.4.
    designer->Fluor = {Rows({1, 20, 300, 1234.56}), Rows({2, 3, 4, 5})};
    designer->Cycles = {CycleRows(4), CycleRows(4)};
    designer->SetSampleObjectList(Samples(2));
    PumpChart();
    // Without the common scale the axis scales itself, with the step a tenth of the range rounded down.
    EXPECT_TRUE(Chart->LeftAxis().Automatic);
    const double step = TAmplificationCurveChartDesigner::DesiredIncrement(1, 1234.56, false);
    EXPECT_EQ(Chart->LeftAxis().Increment, step);
    EXPECT_GT(step, 0);
    EXPECT_LE(step, 123.456);
    designer->SetSameScaleForAllFluor(true);
    PumpChart();
    EXPECT_FALSE(Chart->LeftAxis().Automatic);
    // The expected maximum comes from the same step the automatic axis used. If that step lies in
    // the hundreds, for example, 1234.56 rounds to 1200.
    EXPECT_EQ(Chart->LeftAxis().Maximum, TAmplificationCurveChartDesigner::RoundByMagnitude(step, 1234.56));
    EXPECT_NE(Chart->LeftAxis().Maximum, 1234.56);
    // A logarithmic axis takes five steps.
    EXPECT_EQ(TAmplificationCurveChartDesigner::DesiredIncrement(1, 1234.56, true), 5 * step);

    // The zoom: the designer's handler runs before the one the chart had, and goes with the link.
    int previous = 0;
    // Replaces whatever handler the chart had after Attach, so the counter stands for a handler of
    // the chart's own when the second link is added.
    Chart->OnZoom = [&] { ++previous; };
    // Handlers are taken when a link is added: a second link takes the chart's current ones.
    Chart->Loading = true;
    TDesignerLink* second = Chart->DesignerLinks().Add();
    second->Designer_ = "Designer1";
    Chart->Loaded();
    Chart->OnZoom();
    EXPECT_EQ(previous, 1) << "the chart's own handler still runs";
    // Removing the link must leave the counting handler in place. The direct call after it raises
    // the count from 1 to 2, which shows that it still runs, and runs once.
    Chart->DesignerLinks().Delete(1);
    Chart->OnZoom();
    EXPECT_EQ(previous, 2);
}

TEST_F(AnalysisChartTest, ZoomingGivesTheLeftAxisATenthOfItsRangeAndUndoingRestoresTheRule) {
    auto* designer = Attach<TTestAmpDesigner>();
    designer->Ratio = RatioOf(0);
    designer->Fluor = {Rows({0, 100, 200, 300, 400, 500})};
    designer->Cycles = {CycleRows(6)};
    designer->SetSampleObjectList(Samples(1));
    PumpChart();
    // Painting lays the chart out first; the zoom rectangle is then taken from a plot area that
    // matches the 640 by 400 drawing.
    Chart->PaintOffscreen(640, 400);
    const ChartKit::TCustomChart::TPlotRect plot = Chart->PlotRect();
    // Selects roughly the upper half of the plot, 10 pixels in from its left, top and right edges,
    // so the zoomed left axis covers a different range from the full 0 to 500.
    Chart->ZoomRect(plot.Left + 10, plot.Top + 10, plot.Right - 10, (plot.Top + plot.Bottom) / 2);
    ASSERT_TRUE(Chart->Zoomed());
    const double low = Chart->LeftAxis().Minimum, high = Chart->LeftAxis().Maximum;
    ASSERT_LT(low, high);
    EXPECT_EQ(Chart->LeftAxis().Increment, TAmplificationCurveChartDesigner::DesiredIncrement(low, high, false));
    Chart->UndoZoom();
    // After undoing, the step is worked out from the data's own range again, 0 to 500, and not
    // from the zoomed bounds.
    EXPECT_EQ(Chart->LeftAxis().Increment, TAmplificationCurveChartDesigner::DesiredIncrement(0, 500, false));
    // A designer that leaves the axis alone does not touch it.
    designer->Free();
    // The 7 is a marker: a handler left over from the freed designer would overwrite it with a
    // computed step. OnZoom may now be empty, and calling an empty handler would throw, hence the
    // test before the call.
    Chart->LeftAxis().Increment = 7;
    if (Chart->OnZoom) Chart->OnZoom();
    EXPECT_EQ(Chart->LeftAxis().Increment, 7) << "the freed designer's handler is gone";
}

TEST_F(AnalysisChartTest, AbstractStepsNameTheClassThatMissedThem) {
    auto* bare = Rtl::New<TBareAmpDesigner>(Form);
    const struct {
        std::function<void()> Call;
        const char* Text;
    } cases[] = {
        {[&] { bare->GetChannelRatio(0); }, "TBareAmpDesigner must override GetChannelRatio"},
        {[&] { bare->GetSampleCycles(0); }, "TBareAmpDesigner must override GetSampleCycles"},
        {[&] { bare->GetSampleFluor(0); }, "TBareAmpDesigner must override GetSampleFluor"},
    };
    // The whole message is compared, so it must name the concrete class and the missing method
    // exactly.
    for (const auto& c : cases) EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>(c.Call), c.Text);
    // Defaults of a designer that overrides nothing: it adjusts the left axis, and its selected
    // program number is -1.
    EXPECT_TRUE(bare->GetAdjustLeftAxis());
    EXPECT_EQ(bare->GetSelectedProgramNumber(), -1);
}

// The readings of a program: value of sample s, channel c, cycle k = (s + 1) * (c + 1) * (k + 1).
Intf<IAcquisitionStore> CyclingStore(std::int32_t samples, std::int32_t cycles, std::uint32_t program) {
    Intf<IAcquisitionStore> store(static_cast<IAcquisitionStore*>(Rtl::New<TFloatAcquisitionStore>()));
    store->Initialize(samples, 3);
    for (std::int32_t k = 0; k < cycles; ++k) {
        auto* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = program;
        cycle->SegmentNo = 1;
        // Cycle numbers in the store count from 1, while samples and channels count from 0.
        cycle->CycleNo = static_cast<std::uint32_t>(k + 1);
        for (std::int32_t s = 0; s < samples; ++s)
            for (std::int32_t c = 0; c < 3; ++c) {
                auto* acq = Rtl::New<TFloatFloAcquisition>();
                acq->SampleNo = static_cast<std::uint32_t>(s);
                acq->Channel = static_cast<std::uint32_t>(c);
                acq->Time = static_cast<std::uint32_t>(1000 * (k + 1));
                acq->Temperature = 60;
                // For example sample 1, channel 2 and k = 3 give 2 * 3 * 4 = 24, so a mixed-up
                // sample, channel or cycle shows in the value.
                acq->Fluor = (s + 1.0) * (c + 1.0) * (k + 1.0);
                cycle->AddAcquisition(acq);
            }
        store->AddCycle(cycle, true);
    }
    return store;
}

TEST_F(AnalysisChartTest, ProviderCurvesComeFromTheSelectedProgramsCycleData) {
    Intf<IAcquisitionStore> store = CyclingStore(3, 12, 0);
    Intf<BaseModel::IAcquisitionProvider> provider(Rtl::New<BaseModel::TAcquisitionProvider>());
    provider->SetAcquisitionStore(store.get());
    auto* designer = Attach<TTestProviderDesigner>();
    designer->Provider = provider;
    designer->Ratio = RatioOf(2);
    designer->SetSampleObjectList(Samples(3));
    PumpChart();
    ASSERT_EQ(designer->SampleNumbers().size(), 3u);
    ASSERT_EQ(Chart->SeriesCount(), 3);
    // What the provider gives for the program, shown one cycle higher.
    BaseStore::TFloatCube fluor, cycles;
    BaseStore::TSampleNoArray numbers;
    Intf<BaseStore::IEMList> positions =
        Rtl::Supports<BaseStore::IEMList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("SamplePosList", nullptr, ""));
    // The samples belong to the list behind the designer; this second list merely refers to them
    // for the direct provider call.
    positions->SetOwnsItems(false);
    for (std::int32_t s = 0; s < 3; ++s) positions->Add(Lists.back()->GetItems(s).get(), false);
    // Asks the provider directly with the same positions, so the X check compares the designer
    // with its source and does not assume how the provider numbers cycles.
    provider->GetFluorCycles(0, Rtl::As<ISamplePosList>(positions).get(), fluor, cycles, numbers);
    for (std::int32_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        ChartKit::TChartSeries* line = Chart->Series(s);
        ASSERT_EQ(line->Count(), 12);
        for (int k = 0; k < 12; ++k) {
            EXPECT_EQ(line->XValue(k), cycles[s][k][2] + 1);
            // The factor 3 is channel 2, the numerator of RatioOf(2). The last point of the third
            // sample is 3 * 3 * 12 = 108.
            EXPECT_DOUBLE_EQ(line->YValue(k), (s + 1.0) * 3 * (k + 1.0));
        }
    }
    // A program the provider does not offer draws nothing.
    designer->Program = 4;
    // Reads the data again for the new program number. The store holds program 0 alone, so the
    // earlier curves have to be cleared and not left standing.
    designer->DataChanged();
    EXPECT_TRUE(designer->SampleNumbers().empty());
    EXPECT_EQ(Chart->Series(0)->Count(), 0);
}

// ---- Analysis curves

class AnalysisCurveTest : public AnalysisChartTest {
protected:
    void SetUp() override {
        AnalysisChartTest::SetUp();
        RegisterKitSampleAnalysisTypes();
        // Excluded and SampleClass are static and would carry over from an earlier test, so both
        // are put back to known values here.
        TKitChannelAnalysis::Excluded.clear();
        TKitChannelAnalysis::SampleClass = "AnlsKitChannelSample";
    }
    void TearDown() override {
        // The base goes first, releasing the experiments and their analyses before the types they
        // were made from are unregistered.
        AnalysisChartTest::TearDown();
        UnregisterKitSampleAnalysisTypes();
    }
    TKitExperiment* NewExperiment(const std::string& name, std::int32_t samples) {
        Intf<IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, name);
        auto* e = ObjectOf<TKitExperiment>(root);
        // Sets the number of samples before any analysis is added, so that AddChannel works on an
        // experiment that already has them.
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Experiments.push_back(root);
        return e;
    }
    Intf<ICoreAnalysis> AddChannel(TKitExperiment* e) {
        Intf<AnalysisModel::IProgramSetupInfo> setup =
            Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The cast by way of IEMExperiment fixes which interface of the experiment is handed over
        // as a plain IInterface. Initialize comes before the subset and program number are set on
        // the setup.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        return e->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
    }
};

TEST_F(AnalysisCurveTest, AnAnalysisCurveIsReadUnderItsGuardAndRedrawnOnItsStateAndCompensation) {
    TKitExperiment* e = NewExperiment("Curves", 4);
    Intf<ICoreAnalysis> analysis = AddChannel(e);
    ASSERT_TRUE(analysis);
    auto* designer = Attach<TTestCurveDesigner>();
    // Rows 0..3 in reverse order of the analysis's samples.
    Intf<BaseStore::IEMList> rows =
        Rtl::Supports<BaseStore::IEMList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, ""));
    rows->SetOwnsItems(false);
    Intf<BaseStore::IEMList> samples = Rtl::Supports<BaseStore::IEMList>(e->GetSamples());
    ASSERT_EQ(samples->GetCount(), 4);
    // Row 0 becomes sample 3 and row 3 sample 0. Reversing the order lets the test tell row
    // numbers from the analysis's indices.
    for (std::int32_t i = 3; i >= 0; --i) rows->Add(samples->GetItems(i).get(), false);
    designer->SetSampleObjectList(SourceOf(rows.get()));
    EXPECT_EQ(designer->sortedIndex(1), 1) << "without an analysis a row is its own index";
    designer->SetAnalysis(Rtl::As<AnalysisModel::IAcqAwareAnalysis>(analysis).get());
    EXPECT_EQ(designer->Changes, 1);
    PumpChart();
    EXPECT_EQ(designer->sortedIndex(0), 3);
    ASSERT_EQ(Chart->SeriesCount(), 4);
    ChartKit::TChartSeries* line = Chart->Series(0);
    ASSERT_EQ(line->Count(), 3);
    EXPECT_EQ(line->XValue(2), 62.0);
    // Row 0 is sample 3, so its first value is 10 * 3 = 30; using the row number itself would give
    // 0.
    EXPECT_EQ(line->YValue(0), 30.0);
    EXPECT_EQ(line->YValue(2), 0.0) << "a value below 1e-6 is shown as 0";
    EXPECT_EQ(Chart->Title.Text, "Melting Curves");
    EXPECT_EQ(Chart->BottomAxis().Title.Text, "Temperature (\xC2\xB0" "C)");
    EXPECT_EQ(Chart->LeftAxis().ValueFormat, "0.000");
    EXPECT_EQ(Chart->LeftAxis().Title.Text, MakeFluorCaption(Link(), false));
    EXPECT_GT(Chart->LeftAxis().Increment, 0);
    auto* settings = dynamic_cast<TSampleAwareSettings*>(Rtl::As<IEMRoot>(Link()->GetSettings())->GetObject());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetChannelCount(), Rtl::As<AnalysisModel::IAcqAwareAnalysis>(analysis)->GetChannelCount());

    // The analysis's own updates of its state and compensation redraw; anything else does not.
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(analysis);
    // A redraw needs both the right property and an update. The last row repeats a property that
    // does redraw, but with an insert, to check the second condition by itself.
    const struct {
        const char* Property;
        BaseStore::TModificationType Type;
        bool Redraws;
    } cases[] = {
        {"CalcState", BaseStore::mtUpdate, true},
        {"ColorCompensation", BaseStore::mtUpdate, true},
        {"Notes", BaseStore::mtUpdate, false},
        {"CalcState", BaseStore::mtInsert, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Property);
        const int before = designer->YReads;
        root->Modified(root.get(), c.Property, c.Type);
        PumpChart();
        // Asks whether values were read again, not how often, since one redraw reads several rows.
        EXPECT_EQ(designer->YReads > before, c.Redraws);
    }
    // Another analysis's update is not ours; after the designer lets go, nothing reaches it.
    Intf<ICoreAnalysis> other = AddChannel(e);
    Intf<IEMRoot> otherRoot = Rtl::As<IEMRoot>(other);
    int before = designer->YReads;
    otherRoot->Modified(otherRoot.get(), "CalcState", BaseStore::mtUpdate);
    PumpChart();
    EXPECT_EQ(designer->YReads, before);
    designer->SetAnalysis(nullptr);
    // Taken again after letting go, so reads made inside SetAnalysis(nullptr) itself are not
    // counted against the event that follows.
    before = designer->YReads;
    root->Modified(root.get(), "CalcState", BaseStore::mtUpdate);
    PumpChart();
    EXPECT_EQ(designer->YReads, before);
}

// ---- Melt peaks

// The melt readings of program 0 of the kit run: a sigmoid falling around 75 + 0.5 * sample degrees.
Intf<IAcquisitionStore> MeltStore(std::int32_t samples, std::int32_t readings) {
    Intf<IAcquisitionStore> store(static_cast<IAcquisitionStore*>(Rtl::New<TFloatAcquisitionStore>()));
    store->Initialize(samples, 1);
    for (std::int32_t j = 0; j < readings; ++j) {
        auto* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = static_cast<std::uint32_t>(j + 1);
        // Steps of 0.2 degrees from 60; the 151 readings used by MeltExperiment end at 60 + 0.2 *
        // 150 = 90.
        const double t = 60 + 0.2 * j;
        for (std::int32_t p = 0; p < samples; ++p) {
            auto* reading = Rtl::New<TFloatFloAcquisition>();
            reading->SampleNo = static_cast<std::uint32_t>(p);
            reading->Temperature = t;
            // Falls from near 1050 to near 50. At the middle the exponent is 0 and the value is
            // 1000 / 2 + 50 = 550; for sample 2 that happens at 75 + 0.5 * 2 = 76 degrees.
            reading->Fluor = 1000 / (1 + std::exp((t - 75 - 0.5 * p) / 1.2)) + 50;
            cycle->AddAcquisition(reading);
        }
        store->AddCycle(cycle, false);
    }
    return store;
}

// Adds the math service that melt smoothing needs to the analysis fixture, and experiments whose
// single varying trait is the name of their first program.
class MeltPeakTest : public AnalysisCurveTest {
protected:
    void SetUp() override {
        AnalysisCurveTest::SetUp();
        // Clears any bridge from an earlier test before the service is registered, so that the one
        // fetched below comes from this registration.
        BaseModel::ResetMathBridgeForTests();
        // Packages are switched on just long enough to register and fetch the service, then off
        // again, so the rest of the test runs without them.
        Framework.Harness.Manager->SetUsePackages(true);
        Framework.Harness.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = BaseModel::MathBridge();
        Framework.Harness.Manager->SetUsePackages(false);
    }
    void TearDown() override {
        AnalysisCurveTest::TearDown();
        // The fixture's own reference is dropped before the reset, after the charts and
        // experiments have gone.
        Bridge = nullptr;
        BaseModel::ResetMathBridgeForTests();
    }
    // A kit experiment whose first program has the name, with melt readings of every sample.
    TKitExperiment* MeltExperiment(const std::string& programName, std::int32_t samples) {
        TKitExperiment* e = NewExperiment("Melt " + programName, samples);
        e->Run()->Programs[0]->SetName(programName);
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(MeltStore(samples, 151));
        e->Run()->CompletedProgramNo = 1;
        return e;
    }
    Intf<BaseModel::IMatLabService> Bridge;
};

TEST_F(MeltPeakTest, PeaksAreDrawnOnlyForMeltingOrCompensationProgramsFromTheSmoothedData) {
    const struct {
        const char* Program;
        bool Shown;
    } cases[] = {{"Melting Curves", true}, {"Color Compensation", true}, {"Program 1", false}, {"melting curves", false}};
    // Each round builds its own experiment, designer and chart. The last case differs from the
    // first in letter case alone and is not shown, so the program name is matched with case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Program);
        TKitExperiment* e = MeltExperiment(c.Program, 4);
        auto* designer = Attach<TMeltPeakDesigner>();
        designer->SetExpData(Rtl::As<IExperimentDataSource>(Intf<IEMRoot>(e->AsEMRoot())).get());
        EXPECT_EQ(designer->GetCanDisplay(), c.Shown);
        EXPECT_EQ(designer->CanDisplayDesign(Link()), c.Shown);
        designer->SetSampleObjectList(SourceOf(Rtl::Supports<BaseStore::IEMList>(e->GetSamples()).get()));
        Redraw();
        PumpChart();
        Intf<ISampleDataChartSettings> settings = Rtl::Supports<ISampleDataChartSettings>(Link()->GetSettings());
        ASSERT_TRUE(settings);
        // Only the melt program is offered.
        EXPECT_EQ(settings->GetPrograms()->Count(), c.Shown ? 1 : 0);
        if (!c.Shown) {
            EXPECT_EQ(Chart->SeriesCount(), 0) << "the design is not displayed";
        } else {
            ASSERT_EQ(Chart->SeriesCount(), 4);
            ChartKit::TChartSeries* line = Chart->Series(2);
            ASSERT_EQ(line->Count(), 128) << "the smoother's grid of 128 points";
            // -dF/dT of a falling sigmoid peaks near its middle, 76 degrees for the third sample.
            std::size_t top = 0;
            // Finds the highest point of the curve; the strict comparison keeps the first of equal
            // values.
            for (std::size_t i = 1; i < line->YValues().size(); ++i)
                if (line->YValues()[i] > line->YValues()[top]) top = i;
            // The neighbouring samples have their middles at 75.5 and 76.5, so a curve drawn for
            // the wrong row would tend to miss this range.
            EXPECT_NEAR(line->XValue(static_cast<int>(top)), 76.0, 0.5);
            EXPECT_GT(line->YValues()[top], 0);
            EXPECT_EQ(Chart->Title.Text, "Melting Peaks");
            EXPECT_EQ(Chart->LeftAxis().Title.Text, "-(d/dT) " + MakeFluorCaption(Link(), false));
            EXPECT_EQ(Chart->BottomAxis().Title.Text, "Temperature (\xC2\xB0" "C)");
            EXPECT_EQ(Chart->LeftAxis().ValueFormat, "0.000");
            EXPECT_EQ(designer->GetAxisType(Link()), fhxTemperature);
            // Two cases draw curves, but one picture is enough, and a second would overwrite the
            // first under the same name.
            if (std::string(c.Program) == "Melting Curves") Shot("melt-peaks.png");
        }
        // Frees this round's designer and chart so that the next Attach can use the same names.
        // Form is null while the pump runs, and after the last round SetUpForm leaves a fresh form
        // for TearDown to free.
        Form->Free();
        Form = nullptr;
        PumpChart();
        SetUpForm();
    }
}

} // namespace AnalysisChartTests
