// The run charts' bars, settings panes, editors and preference pages offscreen: the current-fluorescence bars
// (acquisition spin edit, channel buttons, the tray's ratio channel) and the temperature-history bar over real
// designers, links and selection lists of the views package.

#include "ui/instrument/fCurFluorChartBar.h"
#include "ui/instrument/fTempHistChartBar.h"
#include "ui/instrument/views/impChartTempHx.h"
#include "ui/instrument/views/impCurFluor.h"
#include "ui/instrument/views/impRunCharts.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Menus.h"
#include "ui/charts/uSelectionList.h"
#include "ui/charts/uZDDesignedChart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <functional>

namespace RunChartPanesTests {

using namespace DevicePanes;
using namespace DeviceViews;
using namespace BaseViews;
using namespace BaseModel;
using Rtl::Intf;

class TPaneChart : public TBaseDesignedChart {
    TN_CLASS(TPaneChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

TChannelSet Channels(std::initializer_list<int> numbers) {
    TChannelSet set;
    for (int n : numbers) set.set(static_cast<std::size_t>(n));
    return set;
}

// The model service, a form, a detection format of n channels, a store of 40 acquisitions of three samples.
class RunChartPanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 640, 400);
        SampleList = Rtl::Supports<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, ""));
        for (int i = 0; i < 3; ++i) {
            Intf<IEMSample> s = Rtl::Supports<IEMSample>(
                intDUDuvModelSvc::ExpModel()->CreateObject("EMSample", nullptr, "S" + std::to_string(i + 1)));
            s->SetPosition(i);
            SampleList->Add(Rtl::Supports<IEMRoot>(s).get(), true);
        }
        Store = Intf<IAcquisitionStore>(static_cast<IAcquisitionStore*>(Rtl::New<TFloatAcquisitionStore>()));
        Store->Initialize(3, 6);
        for (std::uint32_t a = 0; a < 40; ++a) {
            auto* cycle = Rtl::New<TCycle>();
            cycle->CycleNo = a + 1;
            for (std::uint32_t sample = 0; sample < 3; ++sample)
                for (std::uint32_t c = 0; c < 3; ++c) {
                    auto* acq = Rtl::New<TFloatFloAcquisition>();
                    acq->SampleNo = sample;
                    acq->Channel = c;
                    acq->Fluor = 100.0 * a + 10.0 * sample + c;
                    cycle->AddAcquisition(acq);
                }
            Store->AddCycle(cycle, true);
        }
    }
    void TearDown() override {
        if (Form) Form->Free();
        Pump();
        Store = nullptr;
        SampleList = nullptr;
    }
    static Intf<IDetectionFormat> Format(int channels) {
        Intf<IDetectionFormat> format =
            Rtl::As<IDetectionFormat>(intDUDuvModelSvc::ExpModel()->CreateObject("DetectionFormat", nullptr, ""));
        for (int c = 0; c < channels; ++c) {
            Intf<IChannel> channel = Rtl::As<IChannelList>(format)->AddNewChannel("Channel " + std::to_string(c + 1));
            channel->SetExcitationWL(470 + 30 * c);
            channel->SetEmissionWL(510 + 30 * c);
        }
        return format;
    }
    // A chart of the form linked to the designer, current and drawn, its bar shown.
    TPaneChart* LinkedChart(TChartDesigner* designer) {
        Rtl::New<TSelectionList>(Form)->SetName("Selections1");
        designer->SetName("Designer1");
        auto* chart = Rtl::New<TPaneChart>(Form);
        chart->SetName("Chart1");
        chart->SetParent(Form);
        chart->SetBounds(0, 0, 640, 400);
        chart->Loading = true;
        TDesignerLink* link = chart->DesignerLinks().Add();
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
    TZDCurFluorDesigner* CurFluor(int channels) {
        auto* designer = Rtl::New<TZDCurFluorDesigner>(Form);
        FormatInUse = Format(channels);
        designer->SetDetectionFormat(FormatInUse.get());
        designer->SetAcquisitionStore(Store.get());
        designer->SetSamples(Rtl::As<ISampleList>(SampleList).get());
        LinkedChart(designer);
        return designer;
    }
    template <class T>
    T* Bar() {
        Intf<IZDChartBar> bar = Chart->GetActiveChartBar();
        return bar ? dynamic_cast<T*>(bar->GetControl()) : nullptr;
    }
    IDesignerLink* Link() { return Chart->DesignerLinks().Items(0); }
    Intf<IChartCurFluorSettings> Settings() { return Rtl::As<IChartCurFluorSettings>(Link()->GetSettings()); }
    static std::vector<UiKit::TSpeedButton*> Buttons(TCurFluorChartBar* bar) {
        std::vector<UiKit::TSpeedButton*> buttons;
        for (int i = 0; i < bar->pnlChannels->ControlCount(); ++i)
            buttons.push_back(dynamic_cast<UiKit::TSpeedButton*>(bar->pnlChannels->Controls(i)));
        return buttons;
    }
    // The control as the pane shows it, kept in the build folder (screenshots/runchartpanes).
    void Shot(UiKit::TControl* control, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "runchartpanes";
        std::filesystem::create_directories(folder);
        Form->Show();
        Pump();
        EXPECT_TRUE(control->Widget()->grab().toImage().save(QString::fromStdString((folder / name).string())));
    }
    TnTest::TServiceHarness Framework;
    UiKit::TForm* Form = nullptr;
    TPaneChart* Chart = nullptr;
    Intf<IEMList> SampleList;
    Intf<IAcquisitionStore> Store;
    Intf<IDetectionFormat> FormatInUse;
};

// ---- Current-fluorescence bars

TEST_F(RunChartPanesTest, ChannelButtonsAreRemadeOnlyForAnotherCount) {
    TZDCurFluorDesigner* designer = CurFluor(3);
    Settings()->SetSelectedChannels(Channels({1, 3}));
    auto* bar = Bar<TCurFluorChartBar>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(Chart->GetActiveChartBar()->GetControl()->ClassName(), std::string("TCurFluorChartBar"));
    // A settings change alone does not reach the buttons: a selection change does.
    bar->SelectedChanged(Link()->GetSelections().get(), sdZ, 0, true);
    std::vector<UiKit::TSpeedButton*> buttons = Buttons(bar);
    ASSERT_EQ(buttons.size(), 3u);
    Intf<IChannelList> channels = Rtl::As<IChannelList>(FormatInUse);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->Caption(), channels->GetActiveItems(i)->GetWaveLengthsDescription());
        EXPECT_EQ(buttons[i]->Tag, i);
        EXPECT_EQ(buttons[i]->GroupIndex, i + 1);
        EXPECT_TRUE(buttons[i]->AllowAllUp);
        EXPECT_EQ(buttons[i]->Height(), bar->pnlChannels->Height() - 1);
        EXPECT_GT(buttons[i]->Width(), 0);
        EXPECT_EQ(buttons[i]->Left(), i == 0 ? 4 : 4 + buttons[i - 1]->Left() + buttons[i - 1]->Width());
    }
    EXPECT_EQ(bar->pnlChannels->Width(), buttons[2]->Left() + buttons[2]->Width() + 4);
    EXPECT_TRUE(buttons[0]->Down());
    EXPECT_FALSE(buttons[1]->Down());
    EXPECT_TRUE(buttons[2]->Down());

    // The same count: the buttons stay, their states follow.
    Settings()->SetSelectedChannels(Channels({2}));
    bar->updateChannelButtons();
    EXPECT_EQ(Buttons(bar), buttons);
    EXPECT_FALSE(buttons[0]->Down());
    EXPECT_TRUE(buttons[1]->Down());

    // Two channels: three freed, two made.
    FormatInUse = Format(2);
    designer->SetDetectionFormat(FormatInUse.get());
    designer->SetupDesign(Link());
    Pump();
    ASSERT_EQ(Buttons(bar).size(), 2u);
    EXPECT_EQ(Link()->GetSettings()->GetChannelCount(), 2);
    EXPECT_THROW(ChannelNumber(255), Rtl::ERangeError);
    EXPECT_EQ(ChannelNumber(254), 255u);
}

TEST_F(RunChartPanesTest, ChannelButtonsWriteTheSelection) {
    CurFluor(3);
    Settings()->SetSelectedChannels(Channels({1, 2, 3}));
    auto* bar = Bar<TCurFluorChartBar>();
    bar->updateChannelButtons();
    std::vector<UiKit::TSpeedButton*> buttons = Buttons(bar);
    buttons[1]->Click();
    EXPECT_EQ(Settings()->GetSelectedChannels(), Channels({1, 3}));
    EXPECT_FALSE(Chart->Series(1)->Visible) << "the designer redraws without channel 2";
    buttons[1]->Click();
    EXPECT_EQ(Settings()->GetSelectedChannels(), Channels({1, 2, 3}));
    // The drop-down offers the channels, checked as selected; an item toggles its channel.
    bar->ChannelMenu->Prepare();
    ASSERT_EQ(bar->ChannelMenu->Count(), 3);
    EXPECT_TRUE(bar->ChannelMenu->Items(2).Checked);
    EXPECT_TRUE(bar->ChannelMenu->Click(2));
    EXPECT_EQ(Settings()->GetSelectedChannels(), Channels({1, 2}));
    EXPECT_FALSE(buttons[2]->Down());
    // A sample selection change leaves the buttons alone; a channel selection change refreshes them.
    Settings()->SetSelectedChannels(Channels({1}));
    bar->SelectedChanged(Link()->GetSelections().get(), sdX, 0, false);
    EXPECT_TRUE(buttons[1]->Down());
    bar->SelectedChanged(Link()->GetSelections().get(), sdZ, 0, false);
    EXPECT_FALSE(buttons[1]->Down());
    EXPECT_EQ(Buttons(bar), buttons);
}

TEST_F(RunChartPanesTest, TheSpinEditChoosesAcquisitionsFromOne) {
    CurFluor(3);
    auto* bar = Bar<TCurFluorChartBar>();
    EXPECT_EQ(bar->lblAcqNo->Caption(), "Acquisition no.");
    EXPECT_EQ(bar->edtAcqNo->MinValue(), 1);
    // The store's count: the acquisitions of its smallest cycle.
    EXPECT_EQ(Settings()->GetAcquisitionCount(), Store->CalcMaxAcquisitionCount());
    EXPECT_EQ(bar->edtAcqNo->MaxValue(), Store->CalcMaxAcquisitionCount()) << "the chart's settings give the bound";
    bar->setMaxAcqNo(40);
    EXPECT_TRUE(bar->edtAcqNo->Enabled());
    bar->edtAcqNo->SetValue(40);
    EXPECT_EQ(Settings()->GetAcqNumber(), 39);
    EXPECT_EQ(Chart->Series(2)->YValue(0), 3900.0) << "the designer shows acquisition 40";
    bar->edtAcqNo->SetValue(41);
    EXPECT_EQ(bar->edtAcqNo->Value(), 40);
    EXPECT_EQ(Settings()->GetAcqNumber(), 39);
    // From the settings: 5 to 7 shows 8; from -1 the number is the bound, the value stays.
    Settings()->SetAcqNumber(5);
    Settings()->SetAcqNumber(7);
    EXPECT_EQ(bar->edtAcqNo->Value(), 8);
    bar->AcqNumberChanged(-1, 12);
    EXPECT_EQ(bar->edtAcqNo->MaxValue(), 12);
    EXPECT_EQ(bar->edtAcqNo->Value(), 8);
    Shot(bar, "curfluorbar.png");
    bar->setMaxAcqNo(0);
    EXPECT_FALSE(bar->edtAcqNo->Enabled());
}

TEST_F(RunChartPanesTest, TheTrayBarShowsTheRatioNumeratorAndNoButtons) {
    auto* designer = Rtl::New<TZDTrayCurFluorDesigner>(Form);
    FormatInUse = Format(4);
    designer->SetDetectionFormat(FormatInUse.get());
    designer->SetAcquisitionStore(Store.get());
    designer->SetSamples(Rtl::As<ISampleList>(SampleList).get());
    designer->SetRows(1);
    designer->SetCols(3);
    LinkedChart(designer);
    auto* bar = Bar<TTrayCurFluorChartBar>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->pnlChannels->ControlCount(), 0);
    Intf<IChannelRatio> ratio = Link()->GetSettings()->GetChannelRatio();
    ASSERT_TRUE(ratio);
    ratio->Initialize(FormatInUse.get(), true, true);
    ratio->SetNumeratorIndex(2);
    bar->ChannelRatioChanged(ratio.get(), true);
    EXPECT_EQ(Settings()->GetSelectedChannels(), Channels({3}));
    bar->updateChannelButtons();
    bar->SelectedChanged(Link()->GetSelections().get(), sdAll, -1, true);
    EXPECT_EQ(bar->pnlChannels->ControlCount(), 0);
    EXPECT_EQ(Chart->Series(0)->YValue(0), 2.0) << "the tray draws channel 3";
}

// ---- Temperature-history bar

TEST_F(RunChartPanesTest, TheTemperatureBarMirrorsTheSelection) {
    auto* designer = Rtl::New<TZDTempHistDesigner>(Form);
    LinkedChart(designer);
    auto* bar = Bar<TTempHistChartBar>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->tbnLine->Caption(), "Temperatures");
    EXPECT_EQ(bar->tbnPoints->Caption(), "Acquisitions");
    EXPECT_FALSE(bar->tbnLine->Visible());
    Intf<ISelectionList> selections = Chart->GetActiveSelections();
    ASSERT_TRUE(selections);
    selections->UpdateDimensions(3, selections->GetZItemCount());
    selections->SetXItemSelected(0, true);
    selections->SetXItemSelected(1, true);
    bar->tbnPoints->SetDown(true);
    bar->tbnPoints->Click();
    EXPECT_FALSE(selections->GetXItemSelected(1));
    EXPECT_TRUE(selections->GetXItemSelected(0)) << "the line is left alone";
    bar->SelectedChanged(selections.get(), sdAll, -1, true);
    EXPECT_TRUE(bar->tbnLine->Down());
    EXPECT_FALSE(bar->tbnPoints->Down());
    selections->SetXItemSelected(1, true);
    EXPECT_TRUE(bar->tbnPoints->Down()) << "a selection written elsewhere moves the button";
    const bool line = bar->tbnLine->Down(), points = bar->tbnPoints->Down();
    bar->SelectedChanged(selections.get(), sdX, 2, false);
    EXPECT_EQ(bar->tbnLine->Down(), line);
    EXPECT_EQ(bar->tbnPoints->Down(), points);
    bar->SelectedChanged(selections.get(), sdZ, 0, false);
    EXPECT_EQ(bar->tbnPoints->Down(), points);
}

} // namespace RunChartPanesTests
