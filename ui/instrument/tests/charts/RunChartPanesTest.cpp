// The run charts' bars, settings panes, editors and preference pages offscreen: the current-fluorescence bars
// (acquisition spin edit, channel buttons, the tray's ratio channel) and the temperature-history bar over real
// designers, links and selection lists of the views package.

#include "ui/instrument/fCurFluorChartBar.h"
#include "ui/instrument/fRunChartEditors.h"
#include "ui/instrument/fRunChartPrefEditors.h"
#include "ui/instrument/fRunChartPanes.h"
#include "ui/instrument/fTempHistChartBar.h"
#include "ui/instrument/views/impChartTempHx.h"
#include "ui/instrument/views/impCurFluor.h"
#include "ui/instrument/views/impRunCharts.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/impExpModelExtension.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Menus.h"
#include "ui/charts/impTempHistChart.h"
#include "ui/charts/uDemoData.h"
#include "ui/charts/uSelectionList.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/shell/ZDdxFloatEdit.h"
#include "ui/viewkit/CUIControls.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>

namespace RunChartPanesTests {

using namespace DevicePanes;
using namespace DeviceViews;
using namespace BaseViews;
using namespace BaseModel;
using Rtl::Intf;

// Builds a real chart over model objects and works both ends of it: a test clicks or sets a
// control and reads the settings or property behind it, or writes the settings and looks at the
// control. The fixture's SetUp makes the model, a form that owns the controls, and a store whose
// readings encode their own indices; LinkedChart then joins a designer to a chart, and the helpers
// for bar, link and settings read that chart. Pane tests need just a property object, editor tests
// a chart with a property level, and page tests use the sample chart each page carries.
class TPaneChart : public TBaseDesignedChart {
    TN_CLASS(TPaneChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    // Replaces the base class's step with nothing, so the tests' chart gets no select and zoom
    // buttons from it.
    void CreateSelectZoomButtons() override {}
};

// The object's interface, asked of the object itself (its classes answer several copies of a base interface).
template <class I>
Intf<I> Ask(Rtl::TObject* o) {
    void* p = nullptr;
    if (o && o->GetInterface(I::IID, &p)) return Intf<I>::Adopt(static_cast<I*>(p));
    return nullptr;
}

// Handling one event can post another, so a single pass may leave work behind. Five passes let
// short chains run out; this is a fixed number of rounds, not a wait until the queue is empty.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// The bit set is the channel number itself, counted from 1, while buttons and acquisitions count
// from 0. Channels({1, 3}) therefore stands for buttons 0 and 2 and for acquisition channels 0 and
// 2. A number given twice changes nothing.
TChannelSet Channels(std::initializer_list<int> numbers) {
    TChannelSet set;
    for (int n : numbers) set.set(static_cast<std::size_t>(n));
    return set;
}

// The model service, a form, a detection format of n channels, a store of 40 acquisitions of three samples.
class RunChartPanesTest : public ::testing::Test {
protected:
    // The schema and the experiment model are loaded and AfterLoad has run before the first
    // CreateObject call. If the model does not load, the assertion leaves SetUp at once with Form
    // still null; the test body is then skipped but TearDown still runs.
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
            // Positions count from 0 and match the SampleNo values of the acquisitions below,
            // while the names count from 1: sample "S1" is position 0.
            s->SetPosition(i);
            SampleList->Add(Rtl::Supports<IEMRoot>(s).get(), true);
        }
        Store = Intf<IAcquisitionStore>(static_cast<IAcquisitionStore*>(Rtl::New<TFloatAcquisitionStore>()));
        Store->Initialize(3, 6);
        for (std::uint32_t a = 0; a < 40; ++a) {
            auto* cycle = Rtl::New<TCycle>();
            // The cycle number counts from 1 but the loop index from 0, so cycle 40 holds the
            // readings made with a = 39.
            cycle->CycleNo = a + 1;
            for (std::uint32_t sample = 0; sample < 3; ++sample)
                for (std::uint32_t c = 0; c < 3; ++c) {
                    auto* acq = Rtl::New<TFloatFloAcquisition>();
                    acq->SampleNo = sample;
                    acq->Channel = c;
                    // Each reading spells out its place: hundreds for the acquisition, tens for
                    // the sample, units for the channel. Acquisition index 39 of sample 0 on
                    // channel index 0 is 3900, and index 0 of sample 0 on channel index 2 is 2.
                    // Sample and channel must stay below 10 for the values to remain distinct.
                    // Changing the formula changes the numbers expected of the drawn series.
                    acq->Fluor = 100.0 * a + 10.0 * sample + c;
                    cycle->AddAcquisition(acq);
                }
            Store->AddCycle(cycle, true);
        }
    }
    // The form goes first, because the designers and charts made with it as owner were given the
    // store and the samples. The pump lets events still queued from that run before these
    // references are dropped. The check on Form covers a SetUp that stopped before making it.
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
            // The wavelengths move by 30 for each channel, so no two channels share a pair: index
            // 0 gets 470 and 510, index 2 gets 530 and 570. The button captions are compared with
            // descriptions of these wavelengths, and distinct pairs keep the comparison
            // meaningful.
            channel->SetExcitationWL(470 + 30 * c);
            channel->SetEmissionWL(510 + 30 * c);
        }
        return format;
    }
    // A chart of the form linked to the designer, current and drawn, its bar shown.
    TPaneChart* LinkedChart(TChartDesigner* designer) {
        // The link below refers to the designer and the selection list by name rather than by
        // pointer, so both have to carry their names on the form before the chart's Loaded call.
        Rtl::New<TSelectionList>(Form)->SetName("Selections1");
        designer->SetName("Designer1");
        auto* chart = Rtl::New<TPaneChart>(Form);
        chart->SetName("Chart1");
        chart->SetParent(Form);
        chart->SetBounds(0, 0, 640, 400);
        // Imitates a chart being read from a stored form: the link receives its names while
        // Loading is set, and Loaded follows once the link is complete. Calling Loaded before the
        // link is filled in would leave it no names to work with.
        chart->Loading = true;
        TDesignerLink* link = chart->DesignerLinks().Add();
        link->Designer_ = "Designer1";
        link->Selections_ = "Selections1";
        chart->Loaded();
        // The designer is made active before the link is chosen, and the bar is asked for last,
        // since it is the bar of the active link.
        designer->SetActive(true);
        chart->SetLinkIndex(0);
        chart->SetShowChartBar(true);
        Pump();
        // Bar, Link and Settings go through this pointer, which is null until now. A test has to
        // call LinkedChart, or CurFluor which calls it, before using any of them.
        Chart = chart;
        return chart;
    }
    TZDCurFluorDesigner* CurFluor(int channels) {
        auto* designer = Rtl::New<TZDCurFluorDesigner>(Form);
        // The designer is passed a bare pointer, so the fixture's member holds a reference to the
        // format for as long as the test uses it. Format, store and samples are all set before the
        // chart is linked, so the first design already has its data.
        FormatInUse = Format(channels);
        designer->SetDetectionFormat(FormatInUse.get());
        designer->SetAcquisitionStore(Store.get());
        designer->SetSamples(Rtl::As<ISampleList>(SampleList).get());
        LinkedChart(designer);
        return designer;
    }
    template <class T>
    T* Bar() {
        // The result is null both when no bar is active and when the active bar is of another
        // class, so a test that asserts a non-null bar checks its class as well.
        Intf<IZDChartBar> bar = Chart->GetActiveChartBar();
        return bar ? dynamic_cast<T*>(bar->GetControl()) : nullptr;
    }
    // LinkedChart adds a single link, hence index 0. The link exists only after that call.
    IDesignerLink* Link() { return Chart->DesignerLinks().Items(0); }
    Intf<IChartCurFluorSettings> Settings() { return Rtl::As<IChartCurFluorSettings>(Link()->GetSettings()); }
    // Returns the buttons in the panel's control order. Comparing two of these lists compares
    // pointers, so equal lists mean that the very same button objects are still there, not merely
    // as many buttons. A child that is no speed button would appear as null.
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
        // The form is shown and its events are handled before the grab, so that the control has
        // been laid out when its picture is taken. A picture that cannot be saved fails the test,
        // though the test goes on.
        Form->Show();
        Pump();
        EXPECT_TRUE(control->Widget()->grab().toImage().save(QString::fromStdString((folder / name).string())));
    }
    // Members are destroyed in reverse order, so this one goes last. FormatInUse is not cleared in
    // TearDown; it is released when the fixture is destroyed, still ahead of the framework whose
    // model service created it. Keep the harness declared above the model references.
    TnTest::TServiceHarness Framework;
    UiKit::TForm* Form = nullptr;
    // Belongs to the form and is freed with it, so it must not be used once TearDown has begun.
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
        // Each button has a group of its own and may be up, so the buttons work as independent
        // toggles. With a shared group, pressing one would release the others and two channels
        // could not be selected together.
        EXPECT_EQ(buttons[i]->GroupIndex, i + 1);
        EXPECT_TRUE(buttons[i]->AllowAllUp);
        EXPECT_EQ(buttons[i]->Height(), bar->pnlChannels->Height() - 1);
        EXPECT_GT(buttons[i]->Width(), 0);
        // The buttons stand 4 apart, starting 4 from the panel's edge. With buttons of width w the
        // lefts are 4, 8 + w and 12 + 2w, and the panel ends 4 beyond the last button.
        EXPECT_EQ(buttons[i]->Left(), i == 0 ? 4 : 4 + buttons[i - 1]->Left() + buttons[i - 1]->Width());
    }
    EXPECT_EQ(bar->pnlChannels->Width(), buttons[2]->Left() + buttons[2]->Width() + 4);
    EXPECT_TRUE(buttons[0]->Down());
    EXPECT_FALSE(buttons[1]->Down());
    EXPECT_TRUE(buttons[2]->Down());

    // The same count: the buttons stay, their states follow.
    Settings()->SetSelectedChannels(Channels({2}));
    bar->updateChannelButtons();
    // Compares the button pointers with those taken earlier: an equal count must keep the objects,
    // because the checks below go on using the old list.
    EXPECT_EQ(Buttons(bar), buttons);
    EXPECT_FALSE(buttons[0]->Down());
    EXPECT_TRUE(buttons[1]->Down());

    // Two channels: three freed, two made.
    FormatInUse = Format(2);
    designer->SetDetectionFormat(FormatInUse.get());
    // Giving the designer a new format is followed by SetupDesign, which brings the new channel
    // count to the link's settings and so to the bar. From here on the pointers in the old list
    // belong to freed buttons and must not be used.
    designer->SetupDesign(Link());
    Pump();
    ASSERT_EQ(Buttons(bar).size(), 2u);
    EXPECT_EQ(Link()->GetSettings()->GetChannelCount(), 2);
    // ChannelNumber turns an index from 0 into a number from 1. Index 254 gives 255, the highest
    // number allowed; index 255 would give 256 and raises the range error instead of wrapping
    // round to 0.
    EXPECT_THROW(ChannelNumber(255), Rtl::ERangeError);
    EXPECT_EQ(ChannelNumber(254), 255u);
}

TEST_F(RunChartPanesTest, ChannelButtonsWriteTheSelection) {
    CurFluor(3);
    Settings()->SetSelectedChannels(Channels({1, 2, 3}));
    auto* bar = Bar<TCurFluorChartBar>();
    // The selection was written straight to the settings, which does not move the buttons, so they
    // are refreshed by hand before the first click. Otherwise a click would start from a stale
    // button state.
    bar->updateChannelButtons();
    std::vector<UiKit::TSpeedButton*> buttons = Buttons(bar);
    buttons[1]->Click();
    EXPECT_EQ(Settings()->GetSelectedChannels(), Channels({1, 3}));
    // The series run from the back, in reverse channel order: of n channels, channel k is series n
    // - k. Channel 2 of three is therefore series 1, and channel 1 is series 2.
    EXPECT_FALSE(Chart->Series(1)->Visible) << "the designer redraws without channel 2";
    buttons[1]->Click();
    EXPECT_EQ(Settings()->GetSelectedChannels(), Channels({1, 2, 3}));
    // The drop-down offers the channels, checked as selected; an item toggles its channel.
    bar->ChannelMenu->Prepare();
    // The items are counted after Prepare, which fills the menu from the current channels and
    // selection. Item 2 is channel 3, so clicking it turns {1, 2, 3} into {1, 2}, and the button
    // follows without a separate refresh.
    ASSERT_EQ(bar->ChannelMenu->Count(), 3);
    EXPECT_TRUE(bar->ChannelMenu->Items(2).Checked);
    EXPECT_TRUE(bar->ChannelMenu->Click(2));
    EXPECT_EQ(Settings()->GetSelectedChannels(), Channels({1, 2}));
    EXPECT_FALSE(buttons[2]->Down());
    // A sample selection change leaves the buttons alone; a channel selection change refreshes them.
    Settings()->SetSelectedChannels(Channels({1}));
    // The settings now hold channel 1 alone, but button 1 is still down from {1, 2}. A change in
    // the X dimension, the samples, must leave it so; the change in Z, the channels, then makes
    // the bar read the settings again.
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
    // Sets the bound by hand so that the edit accepts numbers up to 40, independently of the count
    // that the settings reported above.
    bar->setMaxAcqNo(40);
    EXPECT_TRUE(bar->edtAcqNo->Enabled());
    bar->edtAcqNo->SetValue(40);
    // The edit counts acquisitions from 1 and the settings from 0, so 40 on screen is stored as
    // 39.
    EXPECT_EQ(Settings()->GetAcqNumber(), 39);
    // Series 2 is channel 1 of the three, and its first point is sample 0, so the reading is 100 *
    // 39 + 10 * 0 + 0 = 3900.
    EXPECT_EQ(Chart->Series(2)->YValue(0), 3900.0) << "the designer shows acquisition 40";
    // A value above the bound is brought back to it: 41 becomes 40, and the stored number stays
    // 39.
    bar->edtAcqNo->SetValue(41);
    EXPECT_EQ(bar->edtAcqNo->Value(), 40);
    EXPECT_EQ(Settings()->GetAcqNumber(), 39);
    // From the settings: 5 to 7 shows 8; from -1 the number is the bound, the value stays.
    Settings()->SetAcqNumber(5);
    Settings()->SetAcqNumber(7);
    EXPECT_EQ(bar->edtAcqNo->Value(), 8);
    // An old number of -1 marks a change of the bound rather than of the acquisition, so 12
    // becomes the maximum. The shown 8 lies below it and needs no correction.
    bar->AcqNumberChanged(-1, 12);
    EXPECT_EQ(bar->edtAcqNo->MaxValue(), 12);
    EXPECT_EQ(bar->edtAcqNo->Value(), 8);
    Shot(bar, "curfluorbar.png");
    // With a bound of 0 there is no acquisition to choose, so the edit is disabled rather than
    // left with a range whose minimum of 1 exceeds its maximum.
    bar->setMaxAcqNo(0);
    EXPECT_FALSE(bar->edtAcqNo->Enabled());
}

TEST_F(RunChartPanesTest, TheTrayBarShowsTheRatioNumeratorAndNoButtons) {
    auto* designer = Rtl::New<TZDTrayCurFluorDesigner>(Form);
    FormatInUse = Format(4);
    designer->SetDetectionFormat(FormatInUse.get());
    designer->SetAcquisitionStore(Store.get());
    designer->SetSamples(Rtl::As<ISampleList>(SampleList).get());
    // One row of three columns gives a place to each of the fixture's three samples.
    designer->SetRows(1);
    designer->SetCols(3);
    LinkedChart(designer);
    auto* bar = Bar<TTrayCurFluorChartBar>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->pnlChannels->ControlCount(), 0);
    Intf<IChannelRatio> ratio = Link()->GetSettings()->GetChannelRatio();
    ASSERT_TRUE(ratio);
    ratio->Initialize(FormatInUse.get(), true, true);
    // The numerator is an index from 0, so 2 selects channel 3. The bar is then told of the change
    // directly, and it replaces the whole selection with that one channel.
    ratio->SetNumeratorIndex(2);
    bar->ChannelRatioChanged(ratio.get(), true);
    EXPECT_EQ(Settings()->GetSelectedChannels(), Channels({3}));
    // These two calls make or refresh the buttons on the ordinary bar. Here they must leave the
    // panel empty.
    bar->updateChannelButtons();
    bar->SelectedChanged(Link()->GetSelections().get(), sdAll, -1, true);
    EXPECT_EQ(bar->pnlChannels->ControlCount(), 0);
    // Acquisition index 0, sample 0 and channel index 2 give 100 * 0 + 10 * 0 + 2 = 2, which shows
    // that the ratio's numerator decided what is drawn.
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
    // Makes room for three X items: item 0 goes with the line button and item 1 with the points
    // button. Item 2 belongs to neither and is needed below for a change that both buttons must
    // ignore.
    selections->UpdateDimensions(3, selections->GetZItemCount());
    selections->SetXItemSelected(0, true);
    selections->SetXItemSelected(1, true);
    bar->tbnPoints->SetDown(true);
    // The click flips the button that was just set down, so it ends up and X item 1 is deselected.
    // Setting Down beforehand fixes the starting state of the flip.
    bar->tbnPoints->Click();
    EXPECT_FALSE(selections->GetXItemSelected(1));
    EXPECT_TRUE(selections->GetXItemSelected(0)) << "the line is left alone";
    bar->SelectedChanged(selections.get(), sdAll, -1, true);
    EXPECT_TRUE(bar->tbnLine->Down());
    EXPECT_FALSE(bar->tbnPoints->Down());
    // Nothing is called on the bar here, so the button can move only because the bar hears the
    // selection list's own change.
    selections->SetXItemSelected(1, true);
    EXPECT_TRUE(bar->tbnPoints->Down()) << "a selection written elsewhere moves the button";
    const bool line = bar->tbnLine->Down(), points = bar->tbnPoints->Down();
    bar->SelectedChanged(selections.get(), sdX, 2, false);
    EXPECT_EQ(bar->tbnLine->Down(), line);
    EXPECT_EQ(bar->tbnPoints->Down(), points);
    bar->SelectedChanged(selections.get(), sdZ, 0, false);
    EXPECT_EQ(bar->tbnPoints->Down(), points);
}

// ---- Settings panes

TEST_F(RunChartPanesTest, TheChannelPaneShowsButtonsUpToTheCountAndWritesChannels) {
    auto* pane = Rtl::New<TChartCurFluorSettingsPane>(Form);
    pane->SetParent(Form);
    pane->SetBounds(0, 0, 300, 80);
    EXPECT_EQ(pane->gbCurFluor->Caption(), "Current Fluorescence");
    EXPECT_EQ(pane->lblCFchannels->Caption(), "Channels:");
    EXPECT_EQ(pane->ChannelCount(), 6);
    const int firstLeft = pane->lblCFchannels->Left() + pane->lblCFchannels->Width() + 6;
    EXPECT_EQ(pane->Buttons[0]->Left(), firstLeft);
    // The buttons are centred on the label with whole-number division: a label of height 13 at top
    // t puts them at t + 6 - 9 = t - 3. Later buttons follow at steps of 24.
    EXPECT_EQ(pane->Buttons[0]->Top(), pane->lblCFchannels->Top() + pane->lblCFchannels->Height() / 2 - 9);
    EXPECT_EQ(pane->Buttons[1]->Left(), firstLeft + 24);
    const int fifthLeft = pane->Buttons[4]->Left(), fifthTop = pane->Buttons[4]->Top();
    pane->SetChannelCount(4);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(pane->Buttons[c]->Visible(), c < 4) << c;
    EXPECT_EQ(pane->Buttons[4]->Left(), fifthLeft) << "hidden buttons keep their places";
    EXPECT_EQ(pane->Buttons[4]->Top(), fifthTop);
    pane->SetChannelCount(13);
    for (auto* button : pane->Buttons) EXPECT_TRUE(button->Visible());
    // A narrow box: the buttons go on in a second row.
    pane->SetWidth(150);
    // At a width of 150 the sixth button cannot stay in the first row: its slot would end at
    // firstLeft + 6 * 24 = firstLeft + 144, and firstLeft is already 6 plus the label's width and
    // left. Further rows lie whole multiples of 24 below the first.
    EXPECT_GT(pane->Buttons[5]->Top(), pane->Buttons[0]->Top());
    EXPECT_EQ((pane->Buttons[5]->Top() - pane->Buttons[0]->Top()) % 24, 0);
    for (auto* button : pane->Buttons)
        EXPECT_LE(button->Left() + 24, pane->gbCurFluor->ClientWidth()) << "each row ends before the box's edge";
    pane->SetWidth(300);

    Intf<TChartCurFluorProperty> property(Rtl::New<TChartCurFluorProperty>());
    property->ApplyDefaults(false);
    pane->SetCurFluorSettings(property.get());
    for (auto* button : pane->Buttons) EXPECT_TRUE(button->Down()) << "the defaults are channels 1 to 13";
    pane->Buttons[2]->Click();
    TChannelSet expected;
    // Sets bits 1 to 13 except 3, because button index 2 stands for channel 3. Comparing the whole
    // set also shows that the click disturbed no other channel.
    for (int n = 1; n <= 13; ++n) expected.set(static_cast<std::size_t>(n), n != 3);
    EXPECT_EQ(property->GetChannels(), expected) << "channel 3 only is removed";
    property->SetChannels(Channels({2}));
    // The property was changed directly, so the buttons still show the old set until this call.
    // Moving them one after another must not let a half-updated set reach the property.
    pane->refreshDisplay();
    EXPECT_FALSE(pane->Buttons[0]->Down());
    EXPECT_TRUE(pane->Buttons[1]->Down());
    EXPECT_EQ(property->GetChannels(), Channels({2})) << "the refresh writes the same set back";
    Form->SetBounds(0, 0, 300, 100);
    Shot(pane, "curfluorpane.png");
}

TEST_F(RunChartPanesTest, TheAxisPaneStoresAndShowsTheAxis) {
    auto* pane = Rtl::New<TChartFluorHxSettingsPane>(Form);
    EXPECT_EQ(pane->cbFHxAxis->Count(), 3);
    EXPECT_EQ(pane->cbFHxAxis->Items(1), "Time");
    Intf<TChartFluorHxProperty> property(Rtl::New<TChartFluorHxProperty>());
    pane->cbFHxAxis->SelectItem(2);
    EXPECT_EQ(property->GetXaxis(), fhxTime) << "nothing is written without a property";
    // Attaching a property makes the box show the property's axis. The item picked while there was
    // none is dropped, not written to the newcomer.
    pane->SetFluorHxSettings(property.get());
    EXPECT_EQ(pane->cbFHxAxis->Items(pane->cbFHxAxis->ItemIndex()), "Time");
    pane->cbFHxAxis->SelectItem(pane->cbFHxAxis->IndexOf("Temperature"));
    EXPECT_EQ(property->GetXaxis(), fhxTemperature);
}

TEST_F(RunChartPanesTest, SevenLinePanesInFourColumnsOfTwoRows) {
    auto* pane = Rtl::New<TChartRealTimeFluorSettingsPane>(Form);
    pane->SetParent(Form);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(pane->Lines[i]->Name(), "cpSettingsF" + std::to_string(i));
        EXPECT_EQ(pane->Lines[i]->Caption(), i < 6 ? "F" + std::to_string(i + 1) : std::string("Temp"));
    }
    // Two rows of panes fit the box's height, four columns its width.
    const int h = pane->Lines[0]->Height() + 4;
    pane->SetBounds(0, 0, 4 * pane->MinPaneWidth() + 60, 2 * h + 60);
    const int client = pane->sbContainer->ClientHeight();
    // Checks the test's own precondition: n rows need n * h + 4, and the client area must hold two
    // rows but not three. With h = 64 that means at least 132 and less than 196. Outside this
    // range the column count expected below would not follow.
    ASSERT_GE(client, 2 * h + 4);
    ASSERT_LT(client, 3 * h + 4);
    pane->LayoutLines();
    std::vector<int> lefts;
    for (auto* line : pane->Lines) lefts.push_back(line->Left());
    const int w = pane->Lines[0]->Width();
    EXPECT_GE(w, pane->MinPaneWidth());
    // The panes fill columns from top to bottom, so panes 0 and 1 share the first left edge and
    // pane 6 stands alone in the fourth column. A column's left is 4 + column * (w + 4), which for
    // column 3 is 16 + 3w.
    EXPECT_EQ(lefts, (std::vector<int>{4, 4, 8 + w, 8 + w, 12 + 2 * w, 12 + 2 * w, 16 + 3 * w}));
    EXPECT_EQ(pane->Lines[1]->Top(), 4 + h);
    EXPECT_EQ(pane->Lines[6]->Top(), 4);
    EXPECT_EQ(pane->Lines[6]->Height(), h - 4);
    // Too narrow for four: fewer columns, never narrower than a pane.
    pane->SetBounds(0, 0, 2 * pane->MinPaneWidth() + 40, 2 * h + 60);
    pane->LayoutLines();
    EXPECT_GE(pane->Lines[0]->Width(), pane->MinPaneWidth());
    // With two columns the seven panes need four rows, so panes 0 to 3 fill the first column and
    // pane 4 heads the second.
    EXPECT_EQ(pane->Lines[4]->Left(), pane->Lines[0]->Left() + pane->Lines[0]->Width() + 4);

    Intf<TChartRealTimeFluorProperty> property(Rtl::New<TChartRealTimeFluorProperty>());
    pane->SetRealTimeFluorSettings(property.get());
    for (int i = 0; i < 7; ++i) {
        Intf<IZDSampleProperty> item = Rtl::Supports<IZDSampleProperty>(property->GetProperties()->GetItems(i));
        // Compares pointers: each line pane edits the property's own line object, so a change in
        // the pane needs no copying back. The property's items are in the same order as the panes.
        EXPECT_EQ(pane->Lines[i]->LineSettings().get(), item->GetLineInfo().get()) << i;
    }
    pane->SetBounds(0, 0, 4 * pane->MinPaneWidth() + 60, 2 * h + 60);
    Form->SetBounds(0, 0, pane->Width(), pane->Height());
    Shot(pane, "realtimepane.png");
}

TEST_F(RunChartPanesTest, TheTemperaturePaneShowsAndHidesLineAndPoints) {
    auto* pane = Rtl::New<TChartTempHxSettingsPane>(Form);
    pane->SetParent(Form);
    EXPECT_TRUE(pane->cbTHshowTemps->Checked());
    EXPECT_EQ(pane->cbTHshowAcq->Caption(), "Show Acquisitions");
    Intf<TChartTempHxProperty> property(Rtl::New<TChartTempHxProperty>());
    pane->SetTempHxSettings(property.get());
    EXPECT_EQ(pane->lsTemperature->LineSettings().get(), property->GetTemperatureSettings().get());
    EXPECT_EQ(pane->psTemperature->PointSettings().get(), property->GetAcquisitionSettings().get());
    pane->cbTHshowAcq->SetChecked(false);
    EXPECT_FALSE(property->GetAcquisitionSettings()->GetVisible());
    EXPECT_FALSE(pane->psTemperature->Enabled());
    EXPECT_TRUE(property->GetTemperatureSettings()->GetVisible()) << "the line is untouched";
    EXPECT_TRUE(pane->lsTemperature->Enabled());
    // Writes both flags behind the pane's back, each opposite to its check box, so that the
    // refresh has two boxes to move. Moving a box normally writes to the property, which the
    // refresh must not do.
    property->GetTemperatureSettings()->SetVisible(false);
    property->GetAcquisitionSettings()->SetVisible(true);
    pane->refreshDisplay();
    EXPECT_FALSE(pane->cbTHshowTemps->Checked());
    EXPECT_TRUE(pane->cbTHshowAcq->Checked());
    EXPECT_TRUE(property->GetAcquisitionSettings()->GetVisible()) << "a refresh writes nothing";
    // Taking the property away must also release the inner line editor from the settings object it
    // was showing.
    pane->SetTempHxSettings(nullptr);
    EXPECT_FALSE(pane->lsTemperature->LineSettings());
}

// ---- Chart editors

TEST_F(RunChartPanesTest, EditorsAreRegisteredForTheirCharts) {
    const std::pair<const char*, Rtl::TClass> editors[] = {
        {"CurFluorChart", &TZDCurFluorChartEditor::StaticClass()},
        {"FluorHxChart", &TZDFluorHxChartEditor::StaticClass()},
        {"RealTimeFluorChart", &TZDRealTimeFluorChartEditor::StaticClass()},
        {"TempHxChart", &TZDTempHxChartEditor::StaticClass()},
    };
    for (const auto& [name, cls] : editors) EXPECT_EQ(ChartRegistry()->GetChartEditorClass(name), cls) << name;
    TZDTrayCurFluorDesigner tray;
    EXPECT_EQ(tray.GetChartEditorClass(), &TZDCurFluorChartEditor::StaticClass());
    auto* temp = Rtl::New<TZDTempHxChartEditor>(Form);
    EXPECT_EQ(temp->Caption(), "Chart preferences for Temperature History");
    EXPECT_FALSE(temp->casX->editMin->AllowNegativeValue);
    EXPECT_TRUE(temp->casY->editMin->AllowNegativeValue);
    EXPECT_EQ(temp->Pane->Parent(), temp->pnlChartTypePlaceholder);
    temp->Free();
}

TEST_F(RunChartPanesTest, TheCurrentFluorescenceEditorAppliesChannelsAtOnce) {
    CurFluor(5);
    Intf<TChartCurFluorProperty> level(Rtl::New<TChartCurFluorProperty>());
    level->ApplyDefaults(false);
    // The level is set on the chart before an editor is opened, because SetChart looks there for
    // the property to edit.
    Chart->SetAppProperty(Ask<IAppProperty>(level.get()).get());
    Settings()->SetSelectedChannels(Channels({1, 2, 3, 4, 5}));
    Link()->GetDesigner()->DisplayDesign(Link(), true);
    ASSERT_EQ(Chart->SeriesCount(), 5);
    auto* editor = Rtl::New<TZDCurFluorChartEditor>(Chart);
    editor->SetChart(Chart);
    EXPECT_EQ(editor->Caption(), "Chart preferences for Current Fluorescence");
    EXPECT_EQ(editor->Pane->ChannelCount(), 5);
    EXPECT_EQ(editor->Pane->CurFluorSettings().get(), Ask<IChartCurFluorProperty>(level.get()).get());
    editor->Pane->Buttons[3]->Click();
    // Button 3 stands for channel 4. The property and the chart's settings then hold the same
    // whole set, which is channels 1 to 13 without 4, even though the format has just five
    // channels.
    EXPECT_FALSE(level->GetChannels().test(4));
    EXPECT_EQ(Settings()->GetSelectedChannels(), level->GetChannels()) << "the chart takes the channels at once";
    EXPECT_FALSE(Chart->Series(1)->Visible) << "channel 4 stands second from the back";
    editor->Show();
    Pump();
    Shot(editor, "curfluoreditor.png");
    editor->Free();
}

TEST_F(RunChartPanesTest, TheRealTimeEditorGivesTheLineSelectionBack) {
    auto* designer = Rtl::New<TZDRealTimeFluorDesigner>(Form);
    FormatInUse = Format(4);
    designer->SetDetectionFormat(FormatInUse.get());
    Intf<TChartRealTimeFluorProperty> level(Rtl::New<TChartRealTimeFluorProperty>());
    LinkedChart(designer);
    Chart->SetAppProperty(Ask<IAppProperty>(level.get()).get());
    // Starts from true so that the editor has something to switch off. The second round below
    // starts from false and shows that closing the editor restores the earlier value instead of
    // simply switching the selection on.
    designer->SetAllowUserLineSelection(true);
    auto* editor = Rtl::New<TZDRealTimeFluorChartEditor>(Chart);
    editor->SetChart(Chart);
    EXPECT_FALSE(designer->GetAllowUserLineSelection()) << "off while the editor is open";
    EXPECT_EQ(editor->Pane->RealTimeFluorSettings().get(), Ask<IChartRealTimeFluorProperty>(level.get()).get());
    editor->Free();
    EXPECT_TRUE(designer->GetAllowUserLineSelection());
    designer->SetAllowUserLineSelection(false);
    editor = Rtl::New<TZDRealTimeFluorChartEditor>(Chart);
    editor->SetChart(Chart);
    editor->Free();
    EXPECT_FALSE(designer->GetAllowUserLineSelection());
}

TEST_F(RunChartPanesTest, EditorsMakeTheirPropertyInTheLevel) {
    // A level holding no temperature property gets one; the axis editor's level is the chart's own.
    auto* designer = Rtl::New<TZDTempHistDesigner>(Form);
    LinkedChart(designer);
    // This level is itself a fluorescence history property and holds none for temperature, so the
    // temperature editor has to add one when it gets the chart. The axis editor further down finds
    // the level answering its interface and edits it directly.
    Intf<TChartFluorHxProperty> level(Rtl::New<TChartFluorHxProperty>());
    Chart->SetAppProperty(Ask<IAppProperty>(level.get()).get());
    auto* editor = Rtl::New<TZDTempHxChartEditor>(Chart);
    editor->SetChart(Chart);
    Intf<IAppProperty> made = level->FindProperty("", IChartTempHxProperty::IID);
    ASSERT_TRUE(made);
    EXPECT_EQ(Rtl::Supports<IAppProperty>(editor->Pane->TempHxSettings()).get(), made.get());
    editor->Free();
    auto* axis = Rtl::New<TZDFluorHxChartEditor>(Chart);
    axis->SetChart(Chart);
    EXPECT_EQ(axis->Pane->FluorHxSettings().get(), Ask<IChartFluorHxProperty>(level.get()).get());
    axis->Free();
}

// ---- Preference pages

// Two instrument families of the tests, with six and two channels at most.
template <int Channels>
class TTestFamily : public BaseModel::TExpModelExtension {
    TN_CLASS(TTestFamily, BaseModel::TExpModelExtension)
public:
    // The template argument is the whole difference between the families, so each instantiation is
    // a separate class and can be registered under its own name.
    std::int32_t GetMaxChannelCount() override { return Channels; }
};
// These objects register the class names during static initialization, before any test runs, which
// is what lets Framework.Load find the families by name.
const Rtl::TClassAliasRegistrar SixChannelFamily(TTestFamily<6>::StaticClass(), "TestFamilySix");
const Rtl::TClassAliasRegistrar TwoChannelFamily(TTestFamily<2>::StaticClass(), "TestFamilyTwo");

TEST_F(RunChartPanesTest, TheChannelPageOffersTheLargestFamilysChannels) {
    ASSERT_TRUE(Framework.Load("TestFamilyTwo"));
    ASSERT_TRUE(Framework.Load("TestFamilySix"));
    // The page is made after both families are loaded, so that their limits are there to be
    // compared when it sets its channel count: the larger of 2 and 6 is 6.
    auto* page = Rtl::New<TChartCurFluorPrefEditor>(Form);
    EXPECT_EQ(page->cpCurFluor->ChannelCount(), 6);
    int shown = 0;
    for (auto* button : page->cpCurFluor->Buttons) shown += button->Visible();
    EXPECT_EQ(shown, 6);
}

TEST_F(RunChartPanesTest, PagesAreRegisteredAndTitledByTheirDesigners) {
    // The registry's entries by chart: the page class beside the editor class registered for the same chart.
    std::map<Rtl::TClass, Rtl::TClass> pageOfEditor;
    for (std::int32_t i = 0; i < ChartRegistry()->GetChartCount(); ++i)
        pageOfEditor[ChartRegistry()->GetChartEditorClassAt(i)] = ChartRegistry()->GetPrefEditorClassAt(i);
    EXPECT_EQ(pageOfEditor[&TZDCurFluorChartEditor::StaticClass()], &TChartCurFluorPrefEditor::StaticClass());
    EXPECT_EQ(pageOfEditor[&TZDFluorHxChartEditor::StaticClass()], &TChartFluorHxPrefEditor::StaticClass());
    EXPECT_EQ(pageOfEditor[&TZDTempHxChartEditor::StaticClass()], &TChartTempHxPrefEditor::StaticClass());
    EXPECT_FALSE(pageOfEditor[&TZDRealTimeFluorChartEditor::StaticClass()]) << "the real-time page is not registered";
    auto* cur = Rtl::New<TChartCurFluorPrefEditor>(Form);
    auto* hx = Rtl::New<TChartFluorHxPrefEditor>(Form);
    auto* rt = Rtl::New<TChartRealTimeFluorPrefEditor>(Form);
    auto* temp = Rtl::New<TChartTempHxPrefEditor>(Form);
    EXPECT_EQ(cur->GetTitle(), "Current Fluorescence");
    EXPECT_EQ(hx->GetTitle(), "Fluorescence History");
    EXPECT_EQ(rt->GetTitle(), "Real Time Fluorescence");
    EXPECT_EQ(temp->GetTitle(), "Temperature History");
    EXPECT_EQ(cur->CurFluorDesigner->GetChartBarClass(), "TCurFluorChartBar");
    EXPECT_EQ(hx->FluorHxDesigner->GetChartBarClass(), "TFluorHistChartBar");
    EXPECT_EQ(temp->TempHxDesigner->GetChartBarClass(), "TTempHistChartBar");
    EXPECT_EQ(cur->chartSample->MarginRight, 0);
    EXPECT_TRUE(rt->chartSample->Legend.CheckBoxes);
    EXPECT_TRUE(rt->chartSample->RightAxis().Visible);
    EXPECT_EQ(rt->chartSample->RightAxis().StartPosition, 6);
    // The casts give the list a single element type, as the four page classes differ. The loop
    // then relies on nothing but what the common base class offers.
    for (TRunChartPrefEditor* page : {static_cast<TRunChartPrefEditor*>(cur), static_cast<TRunChartPrefEditor*>(hx),
                                      static_cast<TRunChartPrefEditor*>(rt), static_cast<TRunChartPrefEditor*>(temp)}) {
        EXPECT_EQ(page->chartSample->DesignerLinks().Count(), 1);
        EXPECT_FALSE(page->Designer()->GetActive()) << "inactive as made";
        EXPECT_EQ(page->chartSample->GetLinkIndex(), -1) << "no link active as made";
        EXPECT_EQ(page->Pane()->Parent(), page->pnlEditorMain);
        page->SetAllowEditing(true);
        EXPECT_TRUE(page->Pane()->Enabled());
        page->SetAllowEditing(false);
        EXPECT_FALSE(page->Pane()->Enabled());
    }
    EXPECT_EQ(hx->chartSample->DesignerLinks().Items(0)->GetSelections().get(),
              Ask<ISelectionList>(hx->FluorHxSelectionList).get());
    // No family is loaded here: the model's own extension offers no channels.
    EXPECT_EQ(cur->cpCurFluor->ChannelCount(), 0);
}

TEST_F(RunChartPanesTest, DeactivatingLeavesOnlyTheCurrentFluorescenceDesignerActive) {
    auto* cur = Rtl::New<TChartCurFluorPrefEditor>(Form);
    auto* hx = Rtl::New<TChartFluorHxPrefEditor>(Form);
    auto* rt = Rtl::New<TChartRealTimeFluorPrefEditor>(Form);
    auto* temp = Rtl::New<TChartTempHxPrefEditor>(Form);
    // Switched on beforehand, so that finding it off at the end shows that the page itself cleared
    // it.
    rt->RTFDesigner->SetAllowUserLineSelection(true);
    for (TRunChartPrefEditor* page : {static_cast<TRunChartPrefEditor*>(cur), static_cast<TRunChartPrefEditor*>(hx),
                                      static_cast<TRunChartPrefEditor*>(rt), static_cast<TRunChartPrefEditor*>(temp)}) {
        page->SetActive(true);
        EXPECT_TRUE(page->Designer()->GetActive());
        EXPECT_EQ(page->chartSample->GetLinkIndex(), 0) << "the sample chart shows the page's designer";
        page->SetActive(false);
        // The right side is true for the current-fluorescence page alone, so one line expects its
        // designer to stay active and the other three to be switched off.
        EXPECT_EQ(page->Designer()->GetActive(), page == cur) << page->GetTitle();
    }
    EXPECT_FALSE(rt->RTFDesigner->GetAllowUserLineSelection());
}

TEST_F(RunChartPanesTest, TheCurrentFluorescencePageRedrawsItsChartAtOnce) {
    auto* page = Rtl::New<TChartCurFluorPrefEditor>(Form);
    FormatInUse = Format(3);
    page->CurFluorDesigner->SetDetectionFormat(FormatInUse.get());
    page->SetAcquisitionStore(Store.get());
    page->CurFluorDesigner->SetSamples(Rtl::As<ISampleList>(SampleList).get());
    page->SetParent(Form);
    page->SetActive(true);
    Intf<TChartCurFluorProperty> property(Rtl::New<TChartCurFluorProperty>());
    property->ApplyDefaults(false);
    // SetEditProperty names the object to edit, and TransferFromObject then brings it to the pane.
    // Both are repeated below when the property is exchanged.
    page->SetEditProperty(Ask<IAppProperty>(property.get()).get());
    page->TransferFromObject();
    // No instrument family is loaded in this test, so the page offers no channels by itself. The
    // count is raised by hand to match the three channels of the format and make the buttons
    // usable.
    page->cpCurFluor->SetChannelCount(3);
    EXPECT_EQ(page->cpCurFluor->CurFluorSettings().get(), Ask<IChartCurFluorProperty>(property.get()).get());
    IDesignerLink* link = page->chartSample->DesignerLinks().Items(0);
    page->CurFluorDesigner->DisplayDesign(link, true);
    ASSERT_EQ(page->chartSample->SeriesCount(), 3);
    page->cpCurFluor->Buttons[1]->Click();
    EXPECT_FALSE(Rtl::As<IChartCurFluorSettings>(link->GetSettings())->GetSelectedChannels().test(2));
    EXPECT_FALSE(page->chartSample->Series(1)->Visible) << "channel 2 is gone from the sample chart";
    EXPECT_TRUE(page->chartSample->Series(0)->Visible);
    // Another property: the first is no longer heard.
    Intf<TChartCurFluorProperty> other(Rtl::New<TChartCurFluorProperty>());
    other->SetChannels(Channels({1}));
    page->SetEditProperty(Ask<IAppProperty>(other.get()).get());
    page->TransferFromObject();
    // Taken before the old property is touched. Its Refresh would put channel 3 into the settings
    // if the page still listened to it, whereas the Refresh of the new property must bring channel
    // 1.
    const TChannelSet before = Rtl::As<IChartCurFluorSettings>(link->GetSettings())->GetSelectedChannels();
    property->SetChannels(Channels({3}));
    property->Refresh();
    EXPECT_EQ(Rtl::As<IChartCurFluorSettings>(link->GetSettings())->GetSelectedChannels(), before);
    other->Refresh();
    EXPECT_EQ(Rtl::As<IChartCurFluorSettings>(link->GetSettings())->GetSelectedChannels(), Channels({1}));
    Form->SetBounds(0, 0, page->Width(), page->Height());
    Shot(page, "curfluorpage.png");
}

TEST_F(RunChartPanesTest, TheAxisChoosesTheProgramsOfTheFluorescenceHistoryPage) {
    auto* page = Rtl::New<TChartFluorHxPrefEditor>(Form);
    Intf<TChartFluorHxProperty> property(Rtl::New<TChartFluorHxProperty>());
    page->SetEditProperty(Ask<IAppProperty>(property.get()).get());
    page->TransferFromObject();
    page->SetActive(true);
    Intf<IFluorHistSettings> settings = Rtl::As<IFluorHistSettings>(page->chartSample->DesignerLinks().Items(0)->GetSettings());
    // The two programs differ in their flags so that each axis picks a different set: Temperature
    // selects just the melting program, Cycles just the amplification, and Time both. Going
    // through Time in between shows that a program deselected earlier comes back.
    settings->AddProgram(true, false, 0, "Amplification", true);
    settings->AddProgram(false, true, 1, "Melting", false);
    TProgramCollection* programs = settings->GetPrograms();
    ASSERT_EQ(programs->Count(), 2);
    page->cpFluorHx->cbFHxAxis->SelectItem(page->cpFluorHx->cbFHxAxis->IndexOf("Temperature"));
    EXPECT_EQ(property->GetXaxis(), fhxTemperature);
    EXPECT_FALSE(programs->Items(0).Selected());
    EXPECT_TRUE(programs->Items(1).Selected());
    page->cpFluorHx->cbFHxAxis->SelectItem(page->cpFluorHx->cbFHxAxis->IndexOf("Time"));
    EXPECT_TRUE(programs->Items(0).Selected());
    EXPECT_TRUE(programs->Items(1).Selected());
    page->cpFluorHx->cbFHxAxis->SelectItem(page->cpFluorHx->cbFHxAxis->IndexOf("Cycles"));
    EXPECT_TRUE(programs->Items(0).Selected());
    EXPECT_FALSE(programs->Items(1).Selected());
    EXPECT_EQ(settings->GetAxisType(), fhxCycles) << "the refresh gives the links the property's axis";
    // An acquisition store: a provider over it.
    page->SetAcquisitionStore(Store.get());
    ASSERT_TRUE(page->Provider);
}

TEST_F(RunChartPanesTest, TheTemperaturePageDrawsTheDemonstrationLog) {
    auto* page = Rtl::New<TChartTempHxPrefEditor>(Form);
    ASSERT_TRUE(page->DemoLog);
    ASSERT_EQ(page->DemoLog->GetCount(), demoTempCount);
    EXPECT_EQ(demoTempCount, 10225);
    // The table holds pairs, with the time at 2 * i and the temperature at 2 * i + 1. Times are
    // cut to whole numbers when put in the log, temperatures are kept as they are. The last
    // temperature is at 2 * 10225 - 1 = 20449.
    EXPECT_EQ(page->DemoLog->GetTimes(0), static_cast<std::uint32_t>(std::trunc(demoTempInfo[0])));
    EXPECT_EQ(page->DemoLog->GetTemperatures(0), demoTempInfo[1]);
    EXPECT_EQ(page->DemoLog->GetTemperatures(demoTempCount - 1), demoTempInfo[2 * demoTempCount - 1]);
    Intf<TChartTempHxProperty> property(Rtl::New<TChartTempHxProperty>());
    page->SetEditProperty(Ask<IAppProperty>(property.get()).get());
    page->TransferFromObject();
    EXPECT_EQ(page->cpTempHx->TempHxSettings().get(), Ask<IChartTempHxProperty>(property.get()).get());
    page->SetParent(Form);
    page->SetActive(true);
    page->TempHxDesigner->DisplayDesign(page->chartSample->DesignerLinks().Items(0), true);
    ASSERT_GT(page->chartSample->SeriesCount(), 0);
    // Every log entry becomes a point of the first series, so the sample chart draws the log
    // without thinning it out.
    EXPECT_EQ(page->chartSample->Series(0)->Count(), demoTempCount);
    Form->SetBounds(0, 0, page->Width(), page->Height());
    Shot(page, "temphxpage.png");
}

} // namespace RunChartPanesTests
