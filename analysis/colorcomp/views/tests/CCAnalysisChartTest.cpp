// The colour compensation pane's chart drawn offscreen on calibration runs of the analysis tests' family: one line
// per sample over temperature in the ratio's numerator channel, lines matched to the cubes by the rows' sample
// numbers, hidden with their samples, and empty where a matrix is.

#include "analysis/colorcomp/views/impCCAnalysisChart.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/MainLoop.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>

namespace CCAnalysisChartTests {

using namespace AnalysisKit;
using namespace BaseViews;
using namespace ColorCompViews;
using Rtl::Intf;

// Builds small calibration runs with computed readings, draws them through the chart designer and
// compares the series with the same formula. NewRun fills the acquisition store and has to come
// before Attach, which reads the cubes from it, connects chart, designer and selections, and shows
// the first drawing. The tests then change the ratio, the selections or the cubes and call Redraw
// before looking at the series. The form owns the visual objects, while the fixture keeps the
// experiments alive until the form is gone.
class TCCTestChart : public TBaseDesignedChart {
    TN_CLASS(TCCTestChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};
inline const Rtl::TClassRegistrar RegisterTestChart(TCCTestChart::StaticClass());

void Pump() {
    // Handling one event may queue another, so several passes are made.
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// A calibration reading: each channel's water level and a dye lighting mostly its own channel, falling with T.
double Reading(std::int32_t channel, std::int32_t dye, double t) {
    // The water level tells the channels apart even without a dye: 100, 105 and 110.
    const double water = 100 + 5 * channel;
    if (dye < 0) return water;
    // For channel 1, dye 2 and 40.1 degrees the neighbour's share is 150 / 2 = 75, the fall leaves
    // 75 * 0.9996 = 74.97, and with the water's 105 the reading is 179.97.
    return water + (channel == dye ? 1000 : 150.0 / (1 + std::abs(channel - dye))) * (1 - 0.004 * (t - 40));
}

class CCAnalysisChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Harness.Load("Schema");
        Harness.Load("Publisher");
        Harness.Load("SummaryGenerator");
        Service = Rtl::Supports<IEMExpModelService>(Harness.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        // Called once, after the last service is loaded, so that all of them are present by then.
        Harness.Manager->AfterLoad();
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("CCChartForm");
        Form->SetBounds(0, 0, 640, 400);
        Selections = Rtl::New<TSelectionList>(Form);
        Selections->SetName("Selections1");
    }
    void TearDown() override {
        // Freeing the form also frees the components created with it as owner. The check covers a
        // SetUp that stopped before the form was made.
        if (Form) Form->Free();
        Pump();
        // The experiments go last, after the chart and designer that show their samples and
        // format.
        Experiments.clear();
    }
    // A calibration run of twelve steps of 3 degrees from 40: per sample its dye (-1 water, k channel k's dye).
    TKitExperiment* NewRun(const std::vector<std::int32_t>& dyes) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Calibration run");
        auto* e = ObjectOf<TKitExperiment>(root);
        const auto samples = static_cast<std::int32_t>(dyes.size());
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        for (std::int32_t c = 0; c < 3; ++c) Rtl::As<IChannelList>(e->Run()->Format)->GetChannelItems(c)->SetActive(true);
        Store = Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
        // The store is given its size in samples and channels before any cycle is added.
        Store->Initialize(samples, 3);
        for (std::int32_t a = 0; a < 12; ++a) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
            for (std::int32_t s = 0; s < samples; ++s)
                for (std::int32_t c = 0; c < 3; ++c) {
                    auto* r = Rtl::New<TFloatFloAcquisition>();
                    r->SampleNo = static_cast<std::uint32_t>(s);
                    r->Channel = static_cast<std::uint32_t>(c);
                    // The channels differ by 0.1 degree, so a line drawn over another channel's
                    // temperatures is noticed: the last step of channel 2 is 40 + 33 + 0.2 = 73.2.
                    r->Temperature = 40 + 3.0 * a + 0.1 * c;
                    r->Time = static_cast<std::uint32_t>(a);
                    // The reading is taken at the channel's own temperature, and the tests have to
                    // use the same one when they compute it again.
                    r->Fluor = Reading(c, dyes[static_cast<std::size_t>(s)], r->Temperature);
                    cycle->AddAcquisition(r);
                }
            Store->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(Store);
        // Keeps a counted reference, because the caller gets a plain pointer only.
        Experiments.push_back(root);
        return e;
    }
    TColorCompFluorTimeChartDesigner* Attach(TKitExperiment* e) {
        auto* designer = Rtl::New<TColorCompFluorTimeChartDesigner>(Form);
        // The link below finds the designer and the selections by name, so these strings have to
        // agree and be set before Loaded() runs.
        designer->SetName("Designer1");
        designer->SetTitle("Raw Data");
        Chart = Rtl::New<TCCTestChart>(Form);
        Chart->SetName("Chart1");
        Chart->SetParent(Form);
        Chart->SetBounds(0, 0, 640, 400);
        Chart->Loading = true;
        TDesignerLink* link = Chart->DesignerLinks().Add();
        link->Designer_ = "Designer1";
        link->Selections_ = "Selections1";
        Chart->Loaded();
        Chart->SetLinkIndex(0);
        Samples = e->GetMasterList();
        Rows = Rtl::New<TEMListObjectSource>(Form);
        Rows->SetActive(true);
        Rows->SetEMList(Rtl::As<BaseStore::IEMList>(Samples).get());
        // One call fills both cubes and the sample numbers, so their rows belong together from the
        // start. They are ready before the designer gets its samples and is switched on.
        Store->GetFluorTemp(0, Samples.get(), designer->Fluorescence, designer->Temperatures, designer->SampleNumbers,
                            -1);
        designer->SetSamples(Samples.get());
        designer->SetSampleObjectList(Rows);
        designer->SetDetectionFormat(e->Run()->Format.get());
        designer->SetActive(true);
        Pump();
        return designer;
    }
    void Redraw(TColorCompFluorTimeChartDesigner* designer) {
        // Changing the designer's public cubes notifies nobody, so the tests ask for the new
        // drawing themselves.
        designer->DisplayAllDesigns();
        Pump();
    }
    IDesignerLink* Link() { return Chart->DesignerLinks().Items(0); }
    ChartKit::TCustomChart& Control() { return *Chart->GetChartObject(); }
    ChartKit::TChartSeries* Series(int i) { return Control().Series(i); }
    void Shot(const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "colorcomp";
        std::filesystem::create_directories(folder);
        Form->Show();
        QImage image = Chart->Widget()->grab().toImage();
        // The width is that of the bounds given to the chart in Attach.
        EXPECT_EQ(image.width(), 640);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }

    TnTest::TServiceHarness Harness;
    Intf<IEMExpModelService> Service;
    Intf<IAcquisitionStore> Store;
    Intf<ISampleList> Samples;
    std::vector<Intf<IEMRoot>> Experiments;
    UiKit::TForm* Form = nullptr;
    TSelectionList* Selections = nullptr;
    TEMListObjectSource* Rows = nullptr;
    TCCTestChart* Chart = nullptr;
};

TEST_F(CCAnalysisChartTest, EachSampleIsALineOfTheNumeratorChannelOverTemperature) {
    TKitExperiment* e = NewRun({-1, -1, 0, 0, 1, 1, 2, 2});
    TColorCompFluorTimeChartDesigner* designer = Attach(e);
    designer->SetSampleDecorators(Intf<BaseModel::ISampleDecorationAware>(Rtl::New<TDefaultColorsSampleColor>()).get());
    ASSERT_EQ(Control().SeriesCount(), 8);
    EXPECT_EQ(Link()->GetSettings()->GetXSelectionListSize(), 8);
    EXPECT_EQ(Link()->GetSettings()->GetZSelectionListSize(), 0) << "the chart has no channel selection";
    EXPECT_EQ(designer->GetChannelCount(), 0);
    Intf<IChannelRatio> ratio = Link()->GetSettings()->GetChannelRatio();
    ASSERT_TRUE(ratio);
    for (std::int32_t channel : {0, 2}) {
        ratio->SetNumeratorIndex(channel);
        Redraw(designer);
        for (int s = 0; s < 8; ++s) {
            ASSERT_EQ(Series(s)->Count(), 12) << s;
            // Samples 0 and 1 are water and then each dye has two: sample 2 gives 0, sample 5
            // gives 3 / 2 = 1 and sample 7 gives 5 / 2 = 2.
            const int dye = s < 2 ? -1 : (s - 2) / 2;
            for (int a : {0, 11}) {
                // Repeats the temperature formula of NewRun for the first and last step.
                const double t = 40 + 3.0 * a + 0.1 * channel;
                EXPECT_DOUBLE_EQ(Series(s)->XValue(a), t) << "the channel's own temperature";
                EXPECT_DOUBLE_EQ(Series(s)->YValue(a), Reading(channel, dye, t));
            }
        }
    }
    Intf<IEMSample> third = Samples->GetSampleItems(2);
    EXPECT_EQ(Series(2)->Title, third->GetPosAsStr() + ": " + Rtl::As<IEMSamplePosition>(third)->GetName());
    EXPECT_EQ(Control().Title.Text, "Raw Data");
    EXPECT_EQ(Control().BottomAxis().Title.Text, "Temperature");
    EXPECT_EQ(Control().LeftAxis().Title.Text, MakeFluorCaption(Link(), false, -1));
    EXPECT_NE(Control().LeftAxis().Title.Text.find("Fluorescence"), std::string::npos);
    Shot("cc-analysis-chart.png");
    // No numerator channel: the lines stay, empty.
    ratio->SetNumeratorIndex(-1);
    Redraw(designer);
    ASSERT_EQ(Control().SeriesCount(), 8);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(Series(s)->Count(), 0);
    // Without a detection format nothing is drawn either.
    ratio->SetNumeratorIndex(1);
    // The ratio has a valid numerator again, so the missing format alone accounts for the empty
    // lines.
    designer->SetDetectionFormat(nullptr);
    Redraw(designer);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(Series(s)->Count(), 0);
}

TEST_F(CCAnalysisChartTest, DeselectedSamplesHideTheirLinesOnly) {
    TColorCompFluorTimeChartDesigner* designer = Attach(NewRun({-1, 0, 1, 2}));
    ASSERT_EQ(Control().SeriesCount(), 4);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(Series(s)->Visible);
    Selections->SetXItemSelected(1, false);
    Redraw(designer);
    // The count of series stays at four: a deselected sample's line is hidden and not removed, so
    // the other indexes do not move.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Series(s)->Visible, s != 1) << s;
    Selections->SetXItemSelected(1, true);
    Redraw(designer);
    EXPECT_TRUE(Series(1)->Visible);
}

TEST_F(CCAnalysisChartTest, LinesFindTheirRowsBySampleNumberAndEmptyMatricesDrawNothing) {
    TColorCompFluorTimeChartDesigner* designer = Attach(NewRun({-1, 0, 1, 2}));
    Intf<IChannelRatio> ratio = Link()->GetSettings()->GetChannelRatio();
    ratio->SetNumeratorIndex(1);
    // The cubes read in another order: the rows' sample numbers put each line back on its own sample.
    std::swap(designer->Fluorescence[0], designer->Fluorescence[3]);
    std::swap(designer->Temperatures[0], designer->Temperatures[3]);
    // The numbers move together with both cubes; row 0 now belongs to sample 3 and row 3 to sample
    // 0.
    std::swap(designer->SampleNumbers[0], designer->SampleNumbers[3]);
    Redraw(designer);
    ASSERT_EQ(Series(3)->Count(), 12);
    // Sample 3 carries dye 2, so channel 1 shows 179.97 at its first temperature, while the water
    // of sample 0 shows 105.
    EXPECT_DOUBLE_EQ(Series(3)->YValue(0), Reading(1, 2, 40.1));
    EXPECT_DOUBLE_EQ(Series(0)->YValue(0), Reading(1, -1, 40.1));
    // A sample without a row draws nothing; the others stay.
    designer->SampleNumbers[1] = 77;
    Redraw(designer);
    // No row is numbered 1 now, so the line gets the empty matrix.
    EXPECT_EQ(Series(1)->Count(), 0) << "no row was read for sample 1";
    EXPECT_EQ(Series(2)->Count(), 12);
    // An empty fluorescence or temperature matrix draws no points.
    designer->SampleNumbers[1] = 1;
    designer->Fluorescence[1].clear();
    designer->Temperatures[2].clear();
    Redraw(designer);
    EXPECT_EQ(Series(1)->Count(), 0);
    EXPECT_EQ(Series(2)->Count(), 0);
    EXPECT_EQ(Series(0)->Count(), 12);
    // A shorter temperature matrix limits the points.
    designer->Temperatures[0].pop_back();
    Redraw(designer);
    EXPECT_EQ(Series(3)->Count(), 11);
    // Empty cubes: lines without points.
    designer->Fluorescence.clear();
    Redraw(designer);
    ASSERT_EQ(Control().SeriesCount(), 4);
    // With no fluorescence rows the search for a row ends at once, although the temperatures and
    // numbers are still there. The line count comes from the sample list and stays at four.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Series(s)->Count(), 0);
}

TEST_F(CCAnalysisChartTest, WithoutSamplesTheChartHasNoLines) {
    TColorCompFluorTimeChartDesigner* designer = Attach(NewRun({-1, 0}));
    ASSERT_EQ(Control().SeriesCount(), 2);
    // A null list counts as no samples, and setting it updates the designs, so the selection size
    // falls to zero as well.
    designer->SetSamples(nullptr);
    Redraw(designer);
    EXPECT_EQ(designer->GetLineCount(Link()), 0);
    EXPECT_EQ(Control().SeriesCount(), 0);
    EXPECT_EQ(Link()->GetSettings()->GetXSelectionListSize(), 0);
}

} // namespace CCAnalysisChartTests
