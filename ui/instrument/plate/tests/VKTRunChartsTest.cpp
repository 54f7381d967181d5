// The plate family's chart designers and the exposure-history bar over a plate experiment's store: the run
// preview's axis and span, the exposure flags, lines, legend and menu, a store of another family, and the tray
// hint's integration time and reference value.

#include "instrument/impATRun.h"
#include "platform/ui/uikit/Menus.h"
#include "ui/instrument/plate/fExposureHxChartBar.h"
#include "ui/instrument/plate/impVKTChart.h"
#include "ui/instrument/testsupport/InstrumentPaneHarness.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

namespace VKTRunChartsTests {

using namespace VKTPanes;
using BaseStore::IEMRoot;
using Rtl::Intf;
namespace VS = VKTModel::impVKTAcquisitionStore;

// Chart under test. It inherits the base constructors and replaces a single hook, so everything
// else the tests see is the behaviour of the base class.
class TChartControl : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TChartControl, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    // An empty body means the base's call to this hook adds no select or zoom buttons to the
    // chart.
    void CreateSelectZoomButtons() override {}
};

// Handling one pending event can queue another, so a single pass may leave work undone. Five
// passes let follow-up work run, and the fixed count ends even if events keep being queued.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// Channel ch of acquisition a takes the integration time 100 (ch + 1) + a and the reference value 10 ch + a;
// the value overrides either at one channel and acquisition.
struct TOverride {
    // The defaults of -1 match no loop index in WriteExposures, which counts from 0, so a default
    // override changes nothing.
    int Channel = -1, Acquisition = -1;
    double Integration = 0, Reference = 0;
};
// Fills the run's store through its plate interface, one cycle per acquisition with one reading
// per channel. Calling it again on the same experiment starts over with Initialize: after writing
// 5 and then 7 acquisitions, the exposure test expects 7 points in a line, not 12.
void WriteExposures(BaseStore::IEMRoot* experiment, int channels, int acquisitions, TOverride special = {}) {
    auto* run = PlateRunKit::RunOf(experiment);
    auto store = Rtl::As<VS::IVKTAcquisitionStore>(run->GetAcquisitionStore());
    store->Initialize(96, channels);
    for (int a = 0; a < acquisitions; ++a) {
        auto* cycle = Rtl::New<BaseModel::TCycle>();
        // Cycle numbers start at 1 while the acquisition index a starts at 0.
        cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
        for (int ch = 0; ch < channels; ++ch) {
            auto* reading = Rtl::New<VS::TVKTFloAcquisition>();
            reading->ChannelNo = static_cast<std::uint32_t>(ch);
            // Both indexes must match, so an override touches exactly one reading.
            const bool odd = ch == special.Channel && a == special.Acquisition;
            // The cast to a 32-bit integer drops the fraction: an override of 55.5 is stored as
            // 55, which the tray hint test relies on.
            reading->IntegrationTime = static_cast<std::int32_t>(odd ? special.Integration : 100 * (ch + 1) + a);
            reading->ReferenceValue = odd ? special.Reference : 10.0 * ch + a;
            reading->IsValid = true;
            reading->Temperature = 60;
            // The point count equals the 96 passed to Initialize; keep the two in step.
            reading->SetFloPointCount(96);
            cycle->AddAcquisition(reading);
        }
        store->AddCycle(cycle, false);
    }
}

// Shared fixture: an experiment whose detection format has four active channels, and a form that
// is the owner of the designers and charts the tests create.
class VKTRunCharts : public InstrumentPaneHarness::TInstrumentPaneTest {
protected:
    void SetUp() override {
        InstrumentPaneHarness::TInstrumentPaneTest::SetUp();
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 640, 400);
        Experiment = PlateRunKit::NewAmplificationExperiment("Charts", "Four", 3, 2);
        ASSERT_TRUE(Experiment);
        Format = PlateRunKit::ProgramsOf(Experiment.get())->GetDetectionFormats()->GetDefaultFormat();
        // Four active channels: the kit's two and two more.
        for (int c = 2; c < 4; ++c) {
            Intf<BaseModel::IChannel> ch = Rtl::As<BaseModel::IChannelList>(Format)->AddNewChannel("Extra " + std::to_string(c));
            ch->SetActive(true);
            // Wavelengths depend on c so that the added channels differ: 560 and 600 for c = 2,
            // 600 and 640 for c = 3.
            ch->SetExcitationWL(480 + 40 * c);
            ch->SetEmissionWL(520 + 40 * c);
        }
    }
    // The form goes first, because its designers and charts were given the format and the store.
    // Pump then runs what the freeing queued, and only after that are the format and the
    // experiment released.
    void TearDown() override {
        if (Form) Form->Free();
        Pump();
        Format = nullptr;
        Experiment = nullptr;
        InstrumentPaneHarness::TInstrumentPaneTest::TearDown();
    }
    // Puts a chart on the form and ties it to the designer through one link, as the active link
    // with its chart bar shown. It also sets Chart, so it must run before Link() or any direct use
    // of Chart.
    TChartControl* Linked(BaseViews::TChartDesigner* designer) {
        Rtl::New<BaseViews::TSelectionList>(Form)->SetName("Selections1");
        designer->SetName("Designer1");
        auto* chart = Rtl::New<TChartControl>(Form);
        chart->SetName("Chart1");
        chart->SetParent(Form);
        chart->SetBounds(0, 0, 640, 400);
        // Imitates a chart being read from a stored form: the link is filled in while Loading is
        // set, and Loaded() runs once the names are in place.
        chart->Loading = true;
        BaseViews::TDesignerLink* link = chart->DesignerLinks().Add();
        // The link refers to its partners by name, so these two strings must equal the names given
        // to the designer and the selection list above.
        link->Designer_ = "Designer1";
        link->Selections_ = "Selections1";
        chart->Loaded();
        designer->SetActive(true);
        chart->SetLinkIndex(0);
        chart->SetShowChartBar(true);
        Pump();
        Chart = chart;
        return chart;
    }
    // Linked adds exactly one link, hence index 0. Chart is null before that call.
    BaseViews::IDesignerLink* Link() { return Chart->DesignerLinks().Items(0); }
    Intf<BaseModel::IBaseAcquisitionStore> StoreOf() { return PlateRunKit::RunOf(Experiment.get())->GetAcquisitionStore(); }
    // Saves an image below the current working directory, creating the folders if needed. The form
    // is shown and events are pumped before the grab, so that pending layout and drawing are done;
    // a failed save fails the test.
    void Shot(UiKit::TControl* control, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "vktpanes";
        std::filesystem::create_directories(folder);
        Form->Show();
        Pump();
        EXPECT_TRUE(control->Widget()->grab().toImage().save(QString::fromStdString((folder / name).string())));
    }
    // A plain pointer without ownership by scope: TearDown must call Free on it.
    UiKit::TForm* Form = nullptr;
    TChartControl* Chart = nullptr;
    Intf<IEMRoot> Experiment;
    Intf<BaseModel::IDetectionFormat> Format;
};

TEST_F(VKTRunCharts, ThePreviewSpanIsTheLaterOfTheLastTimesInMillisecondsOnAnEstimatedAxis) {
    auto* designer = Rtl::New<TVKTRunPreviewDesigner>(Form);
    EXPECT_EQ(designer->TimeAxisLabel(), "Estimated Time (h:mm:ss)");
    // Both arrays start with a point and the span starts at -1, so the checks for empty and 0
    // prove that the designer really wrote its results.
    BaseModel::TXYDynArray line{{1, 1}}, points{{1, 1}};
    double span = -1;
    // Without a list: the inherited empty preview.
    designer->GetPreviewInfo(line, points, span);
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(span, 0);
    auto* programs = PlateRunKit::ProgramsOf(Experiment.get());
    designer->SetPrograms(programs);
    designer->GetPreviewInfo(line, points, span);
    ASSERT_GE(line.size(), 2u);
    BaseModel::TXYDynArray expectLine, expectPoints;
    // The expected curves come straight from the program list, reached by going up to the root
    // interface and asking it for the run list interface.
    Rtl::As<DeviceModel::intATInstrument::IATRunProgramList>(Intf<Rtl::IInterface>(static_cast<Rtl::IInterface*>(
                                                                 static_cast<BaseModel::IBaseRunProgramList*>(programs))))
        ->GetRunPreview({}, expectPoints, expectLine);
    ASSERT_EQ(line.size(), expectLine.size());
    // Fewer than two points count as no points, so their end time is taken as 0 and the line alone
    // decides the span.
    const double lastPoint = points.size() >= 2 ? points.back().x : 0;
    // The preview's times are in seconds and the span in milliseconds: a line ending at 90 with
    // points ending at 60 would give 90000.
    EXPECT_DOUBLE_EQ(span, 1000 * std::max(line.back().x, lastPoint));
    EXPECT_GT(span, 0);
}

TEST_F(VKTRunCharts, ExposureFlagsFollowTheRatioAndIgnoreIndexesOutside) {
    auto* designer = Rtl::New<TExposureHxDesigner>(Form);
    EXPECT_EQ(designer->GetChartBarClass(), "TExposureHxChartBar");
    EXPECT_EQ(designer->GetDisplayName(), "Exposure History");
    designer->SetDetectionFormat(Format.get());
    designer->SetAcquisitionStore(StoreOf().get());
    Linked(designer);
    auto* settings = dynamic_cast<TExposureHxSettings*>(Link()->GetSettings().get());
    ASSERT_NE(settings, nullptr);
    // One flag per active channel of the format. No exposures were written here, so the count does
    // not depend on stored readings.
    ASSERT_EQ(settings->FlagCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(settings->GetChannelSelected(i)) << i;
    // Reading past either end answers false instead of failing.
    EXPECT_FALSE(settings->GetChannelSelected(7));
    EXPECT_FALSE(settings->GetChannelSelected(-1));
    // Writing outside the range must neither add a flag nor be remembered.
    settings->SetChannelSelected(7, true);
    EXPECT_EQ(settings->FlagCount(), 4);
    EXPECT_FALSE(settings->GetChannelSelected(7));
    settings->SetChannelSelected(1, false);
    EXPECT_FALSE(settings->GetChannelSelected(1));
    // A new ratio selects all again.
    settings->SetDesignerLink(nullptr);
    settings->SetDesignerLink(Link());
    EXPECT_TRUE(settings->GetChannelSelected(1));
}

TEST_F(VKTRunCharts, ExposureLinesFollowTheStoreTheMenuHidesOneLineTheLegendKeepsFour) {
    WriteExposures(Experiment.get(), 4, 5);
    auto* designer = Rtl::New<TExposureHxDesigner>(Form);
    designer->SetDetectionFormat(Format.get());
    Linked(designer);
    // The store arrives after the chart is linked, unlike in the flags test, and the explicit
    // DisplayDesign call then builds the lines from it.
    designer->SetAcquisitionStore(StoreOf().get());
    designer->DisplayDesign(Link(), true);
    Pump();
    ASSERT_EQ(Chart->SeriesCount(), 4);
    EXPECT_EQ(Chart->Title.Text, "Exposure History");
    EXPECT_EQ(Chart->LeftAxis().Title.Text, "Integration time (ms)");
    EXPECT_EQ(Chart->BottomAxis().Title.Text, "Acquisition number");
    Intf<BaseModel::IChannel> third = Rtl::As<BaseModel::IChannelList>(Format)->GetActiveItems(2);
    EXPECT_EQ(Chart->Series(2)->Title, third->GetDescription());
    ASSERT_EQ(Chart->Series(1)->Count(), 5);
    EXPECT_EQ(Chart->Series(1)->XValue(0), 1.0);
    // Channel 1 at acquisition index 4 was written as 100 * (1 + 1) + 4 = 204.
    EXPECT_EQ(Chart->Series(1)->YValue(4), 204.0);

    auto* bar = dynamic_cast<TExposureHxChartBar*>(Chart->GetActiveChartBar()->GetControl());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->tbnChannel->Caption(), "Filters");
    // Prepare brings the items up to date with the settings, so it is called again after each
    // change before captions or check marks are read.
    bar->ChannelMenu->Prepare();
    ASSERT_EQ(bar->ChannelMenu->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(bar->ChannelMenu->Items(i).Checked) << i;
        // The tag carries the channel index of the item.
        EXPECT_EQ(bar->ChannelMenu->Items(i).Tag, i);
    }
    EXPECT_EQ(bar->ChannelMenu->Items(2).Caption, third->GetWaveLengthsDescription());
    // Switching the ratio to channel names changes the captions from wavelengths to names at the
    // next Prepare.
    Link()->GetSettings()->GetChannelRatio()->SetUseChannelNames(true);
    bar->ChannelMenu->Prepare();
    EXPECT_EQ(bar->ChannelMenu->Items(0).Caption, "Green");
    // Clicking a checked item clears that channel's flag, and the chart follows once events are
    // pumped.
    EXPECT_TRUE(bar->ChannelMenu->Click(2));
    Pump();
    ASSERT_EQ(Chart->SeriesCount(), 4) << "the legend still lists four lines";
    // The hidden channel keeps its series but without points, which is why the series count stays
    // at 4 and the neighbours keep their indexes.
    EXPECT_EQ(Chart->Series(2)->Count(), 0);
    EXPECT_EQ(Chart->Series(3)->Count(), 5);
    bar->ChannelMenu->Prepare();
    EXPECT_FALSE(bar->ChannelMenu->Items(2).Checked);
    Shot(Chart, "exposure-history.png");

    // A later acquisition shows on the next display.
    WriteExposures(Experiment.get(), 4, 7);
    designer->DisplayDesign(Link(), true);
    EXPECT_EQ(Chart->Series(0)->Count(), 7);
    // The same store again draws nothing anew; a store of another family gives no lines.
    Intf<BaseModel::IBaseAcquisitionStore> other(static_cast<BaseModel::TBaseAcquisitionStore*>(Rtl::New<BaseModel::TAcquisitionStore>()));
    designer->SetAcquisitionStore(other.get());
    designer->DisplayDesign(Link(), true);
    EXPECT_EQ(Chart->SeriesCount(), 0);
    EXPECT_EQ(designer->GetLineCount(Link()), 0);
}

TEST_F(VKTRunCharts, TheTrayHintAddsTheLowestSelectedChannelsExposureOrNa) {
    // Channel 1 at acquisition 0 gets 55.5 and -1; all other readings follow the formula.
    WriteExposures(Experiment.get(), 4, 3, {1, 0, 55.5, -1});
    auto* designer = Rtl::New<TVKTTrayCurFluorDesigner>(Form);
    designer->SetAcquisitionStore(StoreOf().get());
    DeviceViews::TChannelSet channels;
    // Channel numbers in the set start at 1 while store rows start at 0, so the lowest member, 2,
    // selects row 1, and 3 plays no part.
    channels.set(2);
    channels.set(3);
    // Row 1 (channel 2), acquisition 0: integration 55, reference -1.
    EXPECT_EQ(designer->ExposureHint("A1", channels, 0), "A1\r\nIntegration time: 55 ms\r\nReference value: n/a");
    // Row 1 at acquisition 2 follows the formula: 100 * 2 + 2 = 202 and 10 * 1 + 2 = 12.
    EXPECT_EQ(designer->ExposureHint("A1", channels, 2), "A1\r\nIntegration time: 202 ms\r\nReference value: 12");
    // No channel: row 0; an acquisition outside reads 0.
    EXPECT_EQ(designer->ExposureHint("", {}, 1), "\r\nIntegration time: 101 ms\r\nReference value: 1");
    // Only acquisitions 0 to 2 were written, so 9 lies outside.
    EXPECT_EQ(designer->ExposureHint("x", channels, 9), "x\r\nIntegration time: 0 ms\r\nReference value: 0");
    // Another family's store leaves the hint.
    Intf<BaseModel::IBaseAcquisitionStore> other(static_cast<BaseModel::TBaseAcquisitionStore*>(Rtl::New<BaseModel::TAcquisitionStore>()));
    designer->SetAcquisitionStore(other.get());
    // The text comes back unchanged, without even a trailing line break.
    EXPECT_EQ(designer->ExposureHint("A1", channels, 0), "A1");
}

} // namespace VKTRunChartsTests
