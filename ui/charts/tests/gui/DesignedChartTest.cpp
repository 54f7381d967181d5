// The designed chart offscreen with a designer of the tests' own: links resolved by name, the current link and
// its refusals, the coalesced refresh, the chart bar and its posted release, rubber-band selection, the popup
// and the user's chart preferences.

#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/charts/uChartForms.h"
#include "ui/charts/uZDDesignedChart.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/Spawn.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/chartkit/ChartExport.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/EditControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace DesignedChartTests {

using namespace BaseViews;
using Rtl::Intf;

// A chart class of the tests: its select and zoom buttons sit in a small panel.
class TTestChart : public TBaseDesignedChart {
    TN_CLASS(TTestChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;
    // Gives the tests a look at the protected container; null until the chart has created its
    // buttons.
    UiKit::TControl* Buttons() const { return FButtonContainer; }
    // Opens the protected AddChartBar, so a bar class can be tried by name without a designer that
    // names it.
    Rtl::Intf<IZDChartBar> MakeBar(const std::string& name) { return AddChartBar(name); }

protected:
    void CreateSelectZoomButtons() override {
        // The chart is owner and parent of the panel, so the panel is freed with the chart and
        // drawn inside it.
        FButtonContainer = Rtl::New<UiKit::TPanel>(this);
        FButtonContainer->SetBounds(0, 0, 40, 20);
        FButtonContainer->SetParent(this);
    }
};

// Draws one line series per row of Data; counts its set-ups and drawings.
class TTestDesigner : public TChartDesigner {
    TN_CLASS(TTestDesigner, TChartDesigner)
public:
    using TChartDesigner::TChartDesigner;
    // A row is one series and the position in the row is its X value. The rows cover 1 to 3, 5 to
    // 7 and a flat 9 without overlapping, so a rectangle can enclose the middle one alone and a
    // point between two rows hits no series.
    std::vector<std::vector<double>> Data = {{1, 2, 3}, {5, 6, 7}, {9, 9, 9}};
    // Tests compare these with values noted shortly before, because linking and activating may
    // already have counted.
    int Setups = 0, Draws = 0, Added = 0, Removed = 0;
    // The links whose selection changes reached the designer.
    std::vector<IDesignerLink*> SelectionNotices;
    bool AllowSelection = true;
    bool FailDrawing = false;
    bool UsingRatio = false;
    bool GetIsUsingChannelRatio() override { return UsingRatio; }
    // The editor class this designer names: the registry's "BaseChart" unless set; NoEditor names none.
    Rtl::TClass EditorClass = nullptr;
    bool NoEditor = false;
    Rtl::TClass GetChartEditorClass() override {
        if (NoEditor) return nullptr;
        return EditorClass ? EditorClass : TChartDesigner::GetChartEditorClass();
    }
    // Null keeps the settings class of the base designer; a test sets another one to see the
    // settings replaced or refused.
    Rtl::TClass SettingsClass = nullptr;
    bool GetAllowSelection() override { return AllowSelection; }
    Rtl::TClass GetChartSettingsClass() override {
        return SettingsClass ? SettingsClass : TChartDesigner::GetChartSettingsClass();
    }
    void SetupDesign(IDesignerLink* link) override {
        ++Setups;
        TChartDesigner::SetupDesign(link);
    }

protected:
    void DoLinkAdded(IDesignerLink*) override { ++Added; }
    void DoLinkRemoved(IDesignerLink*) override { ++Removed; }
    void DoSelectedChanged(IDesignerLink* link, TZDSelDimension, std::int32_t, bool) override {
        SelectionNotices.push_back(link);
    }
    // The count goes up before a wanted failure, so a failed drawing is counted too. The failure
    // comes after the base class has done its part and before any series is made. Titles run from
    // S1 upwards, and the hint and export tests rely on them.
    void DoDisplayDesign(IDesignerLink* link) override {
        ++Draws;
        TChartDesigner::DoDisplayDesign(link);
        if (FailDrawing) throw Rtl::Exception("drawing failed");
        for (std::size_t i = 0; i < Data.size(); ++i) {
            ChartKit::TChartSeries* s = CreateSeries(link, ChartKit::skLine, true, "S" + std::to_string(i + 1));
            for (std::size_t k = 0; k < Data[i].size(); ++k) s->Add(double(k), Data[i][k]);
            // Closes the series once its points are in, so that they take effect as one change.
            s->EndUpdate();
        }
    }
};

class TOtherSettings : public TChartSettings {
    // Adds nothing to its base; its class name is enough to show that a link was given settings of
    // the new designer's class.
    TN_CLASS(TOtherSettings, TChartSettings)
};
class TNotSettings : public Rtl::TObject {
    // Lacks IChartSettings, so a designer that names it must be refused.
    TN_CLASS(TNotSettings, Rtl::TObject)
};

// Per-sample styles of the tests: colour by item position; position 1 has no colour of its own.
class TDecorators : public Rtl::TInterfacedObject, public ISampleDecorationAware {
    TN_CLASS(TDecorators, Rtl::TInterfacedObject, ISampleDecorationAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetCount() override { return 10; }
    std::int32_t GetSampleColor(std::int32_t) override { return 0x7F; }
    // Position 1 gives clNone, position 2 gives 0x20 and position 3 gives 0x30, so a wrong index
    // shows up as a wrong colour.
    std::int32_t GetSampleColorByPosition(std::int32_t position) override {
        return position == 1 ? ChartKit::clNone : 0x10 * position;
    }
    std::int32_t GetLineStyle(std::int32_t) override { return ChartKit::psDash; }
    // Position 1 has width 2, so the width also tells which position was asked for.
    std::int32_t GetLineWidth(std::int32_t position) override { return position + 1; }
    std::int32_t GetPointStyle(std::int32_t) override { return ChartKit::ptDiamond; }
};

// A chart bar of the tests.
class TTestBar : public TZDChartBarFrame {
    // Records what the chart tells its bar, in the order of arrival. It is registered by name,
    // because designers name their bar class as text.
    TN_CLASS(TTestBar, TZDChartBarFrame)
public:
    using TZDChartBarFrame::TZDChartBarFrame;
    void SelectedChanged(ISelectionList*, TZDSelDimension, std::int32_t, bool) override { ++Selections; }
    void ChartSettingsChanged(IChartSettings*, IEMRoot*, const std::string& name, TModificationType) override {
        SettingsNames.push_back(name);
    }
    void ChannelRatioChanged(IChannelRatio*, bool flag) override { RatioFlags.push_back(flag); }
    // Notes the chart as it is at the moment of the notice: a null entry means that the bar was
    // taken off its chart.
    void ChartChanged() override { Charts.push_back(GetChart().get()); }
    int Selections = 0;
    std::vector<IZDDesignedChart*> Charts;
    std::vector<std::string> SettingsNames;
    std::vector<bool> RatioFlags;
};
class TNotAFrame : public UiKit::TPanel {
    // Registered but no frame, so it fails the first check made on a class that was found.
    TN_CLASS(TNotAFrame, UiKit::TPanel)
public:
    using UiKit::TPanel::TPanel;
};
class TPlainFrame : public UiKit::TFrame {
    // A frame without the IZDChartBar interface, so it passes the frame check and fails the one
    // after it.
    TN_CLASS(TPlainFrame, UiKit::TFrame)
public:
    using UiKit::TFrame::TFrame;
};

struct TRegistrations {
    TRegistrations() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TTestBar>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TNotAFrame>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TPlainFrame>());
    }
};
// The constructor of this static object registers the classes before main starts, so each test can
// find them by name, whichever test runs first.
const TRegistrations Registrations;

// Returns the error number of the exception that f raises, or 0 when it raises none. Exceptions of
// other types pass through and fail the test. Without an exception the message keeps its old text,
// so it means something just beside a number other than 0.
std::int32_t ErrorNoOf(const std::function<void()>& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const BaseRuntime::ENelkoException& e) {
        if (message) *message = e.Message();
        return e.ErrorNo();
    }
    return 0;
}

// Handling a message may post another one, so a single pass could leave work behind. Five passes
// cover such chains and still end if something keeps posting.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// A form built in code holding the designers, the selection list and the chart with two links.
class DesignedChartTest : public ::testing::Test {
protected:
    // Builds the form as if it had been read from a file: the links hold names first, and Loaded
    // turns the names into objects. The designers are activated after that, and the queue is
    // emptied so that each test starts with no refresh waiting.
    void SetUp() override {
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("ChartForm");
        Designer = Rtl::New<TTestDesigner>(Form);
        Designer->SetName("Designer1");
        Designer->SetDisplayName("First");
        Other = Rtl::New<TTestDesigner>(Form);
        Other->SetName("Designer2");
        Selections = Rtl::New<TSelectionList>(Form);
        Selections->SetName("Selections1");
        Chart = Rtl::New<TTestChart>(Form);
        Chart->SetName("Chart1");
        Chart->SetParent(Form);
        Chart->SetBounds(0, 0, 400, 300);
        // While this is set the names are just stored. The components they refer to have to carry
        // their names before Loaded looks them up.
        Chart->Loading = true;
        TDesignerLink* a = Chart->DesignerLinks().Add();
        a->Designer_ = "Designer1";
        a->Selections_ = "Selections1";
        TDesignerLink* b = Chart->DesignerLinks().Add();
        b->Designer_ = "Designer2";
        // Matches no component on purpose; one test checks what becomes of such a link.
        b->Selections_ = "NoSuchList";
        Chart->Loaded();
        Designer->SetActive(true);
        Other->SetActive(true);
        Pump();
    }
    // Freeing the form frees the designers, the list and the chart. Pumping afterwards clears
    // messages that were posted for them, so the next test does not inherit any.
    void TearDown() override {
        Form->Free();
        Pump();
    }
    TDesignerLink* Link(int i) { return Chart->DesignerLinks().Items(i); }
    // Pixel position of a value on the chart.
    std::pair<int, int> Px(double x, double y) {
        Chart->Layout(400, 300);
        return {int(Chart->BottomAxis().CalcPos(x)), int(Chart->LeftAxis().CalcPos(y))};
    }
    UiKit::TForm* Form = nullptr;
    TTestDesigner* Designer = nullptr;
    TTestDesigner* Other = nullptr;
    TSelectionList* Selections = nullptr;
    TTestChart* Chart = nullptr;
};

TEST_F(DesignedChartTest, LinksResolveTheirNamesWhenLoaded) {
    // The object is cast to the interface before comparing, because the interface part of an
    // object may have a different address from the object itself.
    EXPECT_EQ(Link(0)->GetDesigner().get(), static_cast<IChartDesigner*>(Designer));
    EXPECT_EQ(Link(0)->GetSelections().get(), static_cast<ISelectionList*>(Selections));
    EXPECT_TRUE(Link(0)->GetSettings());
    EXPECT_EQ(Link(1)->GetSelections().get(), nullptr) << "an unknown name clears the list";
    // The stored name is emptied once it has been resolved; from then on the link refers to the
    // object.
    EXPECT_TRUE(Link(0)->Designer_.empty());
    EXPECT_EQ(Link(0)->GetDisplayName(), "First");
    EXPECT_EQ(Link(1)->GetIndex(), 1);
    EXPECT_EQ(Chart->GetLinkIndex(), -1);
    EXPECT_EQ(Chart->Title.Text, "TTestChart") << "a chart without a current link is cleared";
    // Two links, but just the first one found its list, so there is one subscriber.
    EXPECT_EQ(Selections->SubscriberCount(), 1);
}

// Choosing a link registers it with the designer at once, while the drawing is posted as a
// message. Several changes in a row can thus share one drawing.
TEST_F(DesignedChartTest, ChoosingTheCurrentLinkDrawsOnceAfterTheQueue) {
    Chart->SetLinkIndex(0);
    EXPECT_EQ(Designer->Added, 1);
    EXPECT_EQ(Designer->GetActiveLinks()->GetCount(), 1);
    EXPECT_TRUE(Link(0)->GetIsActive());
    EXPECT_TRUE(Core::HasMessage(Chart->Handle(), TBaseDesignedChart::WM_DELAYED_REFRESH));
    // Noted after the link was chosen, so the one further set-up seen below belongs to the posted
    // refresh.
    const int setups = Designer->Setups;
    EXPECT_EQ(Designer->Draws, 0) << "drawing waits for the chart's queue";
    Pump();
    EXPECT_EQ(Designer->Draws, 1);
    EXPECT_EQ(Designer->Setups, setups + 1);
    EXPECT_EQ(Chart->SeriesCount(), 3);
    Chart->SetLinkIndex(0);
    EXPECT_FALSE(Core::HasMessage(Chart->Handle(), TBaseDesignedChart::WM_DELAYED_REFRESH)) << "same index: nothing";
    EXPECT_EQ(Chart->GetActiveDesigner().get(), static_cast<IChartDesigner*>(Designer));
    EXPECT_EQ(Chart->GetActiveSelections().get(), static_cast<ISelectionList*>(Selections));
}

TEST_F(DesignedChartTest, TwoRefreshRequestsGiveOneRedrawWithoutSetup) {
    Chart->SetLinkIndex(0);
    Pump();
    const int setups = Designer->Setups, draws = Designer->Draws;
    // The first request is still waiting when the second arrives, and the second adds nothing to
    // it, not even its wish for a set-up. Two requests therefore give one drawing and no set-up.
    Chart->DelayedRefresh(false);
    Chart->DelayedRefresh(true);
    Pump();
    EXPECT_EQ(Designer->Draws, draws + 1);
    EXPECT_EQ(Designer->Setups, setups) << "the waiting request asked for no set-up";
    // A designer in the middle of a batch makes Refresh post nothing. EndUpdate catches up and
    // draws directly: the count is 2 above the start without another Pump.
    Designer->BeginUpdate();
    Chart->Refresh();
    EXPECT_FALSE(Core::HasMessage(Chart->Handle(), TBaseDesignedChart::WM_DELAYED_REFRESH)) << "an updating designer";
    Designer->EndUpdate();
    EXPECT_EQ(Designer->Draws, draws + 2) << "the end of the batch sets up and draws";
}

TEST_F(DesignedChartTest, ClearingAtMinusOneAndIndexRefusals) {
    Chart->SetLinkIndex(0);
    Pump();
    ASSERT_EQ(Chart->SeriesCount(), 3);
    // Replaces the title left by the drawing, so that going back to the class name shows that the
    // chart was really cleared.
    Chart->Title.Text = "Curves";
    Chart->SetLinkIndex(-1);
    EXPECT_EQ(Designer->Removed, 1) << "the old designer released its link";
    EXPECT_EQ(Chart->SeriesCount(), 0);
    EXPECT_EQ(Chart->Title.Text, "TTestChart");
    std::string message;
    // With two links the index may run from -1, meaning none, to 1. The values just outside, -2
    // and 2, have error numbers of their own, and neither changes the current link.
    EXPECT_EQ(ErrorNoOf([&] { Chart->SetLinkIndex(-2); }, &message), 8035);
    EXPECT_EQ(message, "New LinkIndex (-2) is smaller than the min. index in the Designers' link list (-1)!");
    EXPECT_EQ(ErrorNoOf([&] { Chart->SetLinkIndex(2); }, &message), 8036);
    EXPECT_EQ(message, "New LinkIndex (2) is larger than the max. index in the Designers' link list (1)!");
    EXPECT_EQ(Chart->GetLinkIndex(), -1) << "a refused index leaves the current link";
    // Belongs to no chart, so the chart cannot find an index for it and refuses it.
    Rtl::TOwned<TDesignerLink> stray(Rtl::New<TDesignerLink>());
    EXPECT_EQ(ErrorNoOf([&] { Chart->SetActiveLink(stray.get()); }, &message), 8033);
    EXPECT_EQ(message, "The selected link (TDesignerLink) is not listed as one of the links for this chart!");
    Rtl::TOwned<TTestDesigner> foreign(Rtl::New<TTestDesigner>());
    foreign->SetName("Foreign");
    EXPECT_EQ(ErrorNoOf([&] { Chart->SetActiveDesigner(foreign.get()); }, &message), 8034);
    EXPECT_EQ(message, "The selected designer (Foreign) is not listed as one of the designers for this chart!");
    // The current index is still -1 here, so there is no active designer for the method to work
    // with.
    EXPECT_EQ(ErrorNoOf([&] { Chart->ActiveDesignerChange(UiKit::opInsert); }, &message), 8028);
    EXPECT_EQ(message, "ActiveDesigner = nil in ActiveDesignerChange method!");
    // Naming a designer selects the link that holds it, here the second one. Links can be chosen
    // in the same way, and a null link goes back to -1.
    Chart->SetActiveDesigner(Other);
    EXPECT_EQ(Chart->GetLinkIndex(), 1);
    Chart->SetActiveLink(Link(0));
    EXPECT_EQ(Chart->GetLinkIndex(), 0);
    Chart->SetActiveLink(nullptr);
    EXPECT_EQ(Chart->GetLinkIndex(), -1);
}

TEST_F(DesignedChartTest, SettingsClassesThatAreNotSettingsAreRefused) {
    // Has both the form and the smart pointer as owner. The smart pointer goes first, at the end
    // of the test, and the form is then left without this component.
    Rtl::TOwned<TTestDesigner> odd(Rtl::New<TTestDesigner>(Form));
    odd->SettingsClass = &TNotSettings::StaticClass();
    std::string message;
    EXPECT_EQ(ErrorNoOf([&] { Link(1)->SetDesigner(odd.get()); }, &message), 8027);
    EXPECT_EQ(message, "Class TNotSettings does not support the IChartSettings interface!");
    // The link does not return to its former designer: after the refusal it has none.
    EXPECT_EQ(Link(1)->GetDesigner().get(), nullptr);
}

// Replacing the designer of the current link has to undo the old connection first, with its active
// link, its bar and its settings, before the new designer and its settings come in.
TEST_F(DesignedChartTest, AReplacedDesignerReleasesLinkAndBarFirst) {
    Designer->SetChartBarClass("TTestBar");
    Chart->SetShowChartBar(true);
    Chart->SetLinkIndex(0);
    Intf<IZDChartBar> bar = Chart->GetActiveChartBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetChartImpl().get(), static_cast<IZDDesignedChart*>(Chart));
    // The bar component is named after its designer, with "_ChartBar" added; another test finds it
    // on the form by this name.
    EXPECT_EQ(dynamic_cast<UiKit::TControl*>(bar->GetControl())->Name(), "Designer1_ChartBar");
    // Holding the old settings keeps them alive, so the new ones cannot get the same address and
    // the pointers can be compared. It also allows the check that they no longer point to the
    // link.
    Intf<IChartSettings> oldSettings = Link(0)->GetSettings();
    Other->SettingsClass = &TOtherSettings::StaticClass();
    Other->SetChartBarClass("");
    Link(0)->SetDesigner(Other);
    EXPECT_EQ(Designer->GetActiveLinks()->GetCount(), 0) << "the old designer let the link go";
    EXPECT_EQ(Designer->Removed, 1);
    EXPECT_FALSE(Chart->GetActiveChartBar()) << "the bar went with the old designer";
    // The bar has left the chart but its control still exists, listed as pending until the posted
    // message frees it. This lets a bar be replaced while its own code is running.
    EXPECT_EQ(Chart->PendingBarCount(), 1) << "freed later from the queue";
    EXPECT_EQ(Other->GetActiveLinks()->IndexOf(Link(0)), 0);
    ASSERT_TRUE(Link(0)->GetSettings());
    EXPECT_NE(Link(0)->GetSettings().get(), oldSettings.get());
    EXPECT_EQ(Rtl::Supports<IEMRoot>(Link(0)->GetSettings())->GetObject()->ClassName(), "TOtherSettings");
    EXPECT_FALSE(oldSettings->GetDesignerLink());
    // Gives up the test's reference before the queue frees the control behind it.
    bar = nullptr;
    Pump();
    EXPECT_EQ(Chart->PendingBarCount(), 0);
}

TEST_F(DesignedChartTest, TheBarHearsItsChartComeAndGoAndReadsTheLinksRatio) {
    Designer->SetChartBarClass("TTestBar");
    Chart->SetShowChartBar(true);
    Chart->SetLinkIndex(0);
    auto* bar = dynamic_cast<TTestBar*>(Chart->GetActiveChartBar()->GetControl());
    ASSERT_NE(bar, nullptr);
    // One entry: the bar was told about its chart once when it was attached, with no empty notice
    // before it.
    EXPECT_EQ(bar->Charts, std::vector<IZDDesignedChart*>{Chart});
    EXPECT_EQ(bar->GetChart().get(), static_cast<IZDDesignedChart*>(Chart));
    // Without the model service the link's settings hold no ratio (the panes' tests see one).
    ASSERT_TRUE(Link(0)->GetSettings());
    EXPECT_EQ(bar->GetChannelRatio().get(), Link(0)->GetSettings()->GetChannelRatio().get());
    // Another link makes another bar; the first one is taken off its chart.
    Chart->SetLinkIndex(1);
    // The raw pointer is still good here, because the old bar is freed from the queue. That is why
    // Pump stands at the end, after the last use of bar.
    EXPECT_EQ(bar->Charts, (std::vector<IZDDesignedChart*>{Chart, nullptr}));
    EXPECT_FALSE(bar->GetChart());
    EXPECT_FALSE(bar->GetChannelRatio());
    Pump();
}

// A bar that waits to be freed can also go with its owner. The pending list must drop it at that
// moment, or the message already in the queue would free it a second time.
TEST_F(DesignedChartTest, ABarFreedByItsOwnerFirstIsNotFreedAgain) {
    Designer->SetChartBarClass("TTestBar");
    Chart->SetShowChartBar(true);
    Chart->SetLinkIndex(0);
    Intf<IZDChartBar> bar = Chart->GetActiveChartBar();
    ASSERT_TRUE(bar);
    UiKit::TControl* control = bar->GetControl();
    // Dropped before the control is destroyed, so no interface reference is left pointing at a
    // freed object. The plain control pointer is kept for the call to Free.
    bar = nullptr;
    Chart->SetShowChartBar(false);
    ASSERT_EQ(Chart->PendingBarCount(), 1);
    EXPECT_TRUE(Core::HasMessage(Chart->Handle(), TBaseDesignedChart::WM_FREE_CHART_BAR));
    control->Free(); // its owner (the form) lets it go first
    EXPECT_EQ(Chart->PendingBarCount(), 0);
    Pump(); // the posted message finds nothing to free
    EXPECT_EQ(Form->FindComponent("Designer1_ChartBar"), nullptr);
}

TEST_F(DesignedChartTest, ChartBarClassesAreCheckedBeforeOneIsMade) {
    Chart->SetLinkIndex(0);
    // Compared after each refusal. An instance created before the checks would be owned by the
    // form and raise this count.
    const int components = Form->ComponentCount();
    struct TCase {
        const char* Class;
        std::int32_t Error;
        const char* Message;
    };
    // In the order of the checks: the name must be registered, the class must be a frame, and the
    // frame must implement the bar interface. Each case fails one step later than the one before.
    const TCase cases[] = {
        {"TNoSuchBar", 8031, "Class TNoSuchBar not registered!"},
        {"TNotAFrame", 8030, "The TNotAFrame class does not inherit from TFrame!"},
        {"TPlainFrame", 8029, "The TPlainFrame class does not implement the IZDChartBar interface"},
    };
    for (const TCase& c : cases) {
        std::string message;
        EXPECT_EQ(ErrorNoOf([&] { Chart->MakeBar(c.Class); }, &message), c.Error) << c.Class;
        EXPECT_EQ(message, c.Message);
        EXPECT_EQ(Form->ComponentCount(), components) << "no instance was made";
    }
    // No class name means that no bar is wanted, so the result is null and no error is raised.
    Intf<IZDChartBar> none = Chart->MakeBar("");
    EXPECT_FALSE(none);
}

TEST_F(DesignedChartTest, SelectionNoticesReachTheBarAndTheDesignerOfTheCurrentLinkOnly) {
    Designer->SetChartBarClass("TTestBar");
    Chart->SetShowChartBar(true);
    Selections->UpdateDimensions(3, 1);
    // There may be no bar at all here, so it is tested before its control is asked for.
    auto* bar = dynamic_cast<TTestBar*>(Chart->GetActiveChartBar() ? Chart->GetActiveChartBar()->GetControl() : nullptr);
    EXPECT_EQ(bar, nullptr) << "no bar without a current link";
    Chart->SetLinkIndex(0);
    bar = dynamic_cast<TTestBar*>(Chart->GetActiveChartBar()->GetControl());
    ASSERT_NE(bar, nullptr);
    // The other link hears the same list, but is not the current one.
    Link(1)->SetSelections(Selections);
    ASSERT_EQ(Selections->SubscriberCount(), 2);
    // Choosing and connecting links may have caused notices of their own; clearing leaves just
    // those of the change that follows.
    Designer->SelectionNotices.clear();
    Other->SelectionNotices.clear();
    // Items start out selected, so taking one away is a real change and sends one notice.
    Selections->SetXItemSelected(1, false);
    EXPECT_EQ(bar->Selections, 1);
    EXPECT_EQ(Designer->SelectionNotices, std::vector<IDesignerLink*>{Link(0)});
    EXPECT_TRUE(Other->SelectionNotices.empty()) << "the link that is not current passes nothing on";
    EXPECT_EQ(Chart->MarginTop, bar->Height()) << "the bar keeps its side of the chart free";
}

// Turns a rectangle into text such as "0,0 400x20", so that one comparison covers all four numbers
// and a failure prints both rectangles in readable form.
std::string RectText(const UiKit::TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width) + "x" +
           std::to_string(r.Height);
}

TEST_F(DesignedChartTest, TheClientAreaReachesOverTheBorderOnlyWhileABarShows) {
    Designer->SetChartBarClass("TTestBar");
    Chart->SetLinkIndex(0);
    Pump();
    const int border = Chart->BorderWidth;
    ASSERT_GT(border, 0) << "the set-up gives the chart a border";
    const UiKit::TRect whole = Chart->ClientRect();
    // The border is taken off on both sides, so the width and height lose twice its size: a border
    // of 2 would turn 400x300 at 0,0 into 396x296 at 2,2.
    const UiKit::TRect framed{whole.Left + border, whole.Top + border, whole.Width - 2 * border,
                              whole.Height - 2 * border};
    struct TCase {
        bool ShowBar;
        UiKit::TRect Client;
    };
    // Shown and hidden twice, so the area has to change back each time and must not shrink or grow
    // a little with every switch.
    const TCase cases[] = {{false, framed}, {true, whole}, {false, framed}, {true, whole}};
    for (const TCase& c : cases) {
        Chart->SetShowChartBar(c.ShowBar);
        Intf<IZDChartBar> bar = Chart->GetActiveChartBar();
        ASSERT_EQ(bool(bar), c.ShowBar);
        EXPECT_EQ(RectText(Chart->AlignRect()), RectText(c.Client)) << "bar shown: " << c.ShowBar;
        if (!bar) continue;
        // The bar sits at the top of that area, from edge to edge.
        const UiKit::TRect r = bar->GetControl()->BoundsRect();
        EXPECT_EQ(RectText(r), RectText({c.Client.Left, c.Client.Top, c.Client.Width, r.Height}));
        EXPECT_EQ(Chart->MarginTop, r.Height);
    }
    // Hides the bar and lets the queue free it before the test ends.
    Chart->SetShowChartBar(false);
    Pump();
}

TEST_F(DesignedChartTest, AChartThatIsNotDisplayedIgnoresDrawing) {
    Chart->SetLinkIndex(0);
    Pump();
    const int draws = Designer->Draws;
    Chart->SetIsDisplayed(false);
    // A fourth row makes a drawing visible: if the designer drew in spite of the flag, there would
    // be four series instead of three.
    Designer->Data.push_back({1, 1, 1});
    Designer->DisplayDesign(Link(0), true);
    EXPECT_EQ(Designer->Draws, draws);
    EXPECT_EQ(Chart->SeriesCount(), 3) << "series stay as they were";
    Chart->SetIsDisplayed(true);
    int before = 0, after = 0;
    Designer->BeforeDisplayDesign = [&](IChartDesigner*, IDesignerLink*) { ++before; };
    Designer->AfterDisplayDesign = [&](IChartDesigner*, IDesignerLink*) { ++after; };
    // Throws after the drawing has begun. Code that pairs the before and after events can rely on
    // the second one even then, and the exception still reaches the caller.
    Designer->FailDrawing = true;
    EXPECT_THROW(Designer->DisplayDesign(Link(0), false), Rtl::Exception);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1) << "the after step runs also when drawing failed";
}

TEST_F(DesignedChartTest, RubberBandSelectsTheFirstItemsAndUndoSelectsAll) {
    Selections->UpdateDimensions(5, 1); // more items than series
    // Switched off beforehand so that an item beyond the series can be seen to keep its state.
    // Three series stand for items 0 to 2; items 3 and 4 have none.
    Selections->SetXItemSelected(4, false);
    Chart->SetLinkIndex(0);
    Pump();
    ASSERT_EQ(Chart->SeriesCount(), 3);
    Chart->SelectAction()->Execute();
    EXPECT_TRUE(Chart->SelectAction()->Checked);
    EXPECT_FALSE(Chart->ZoomAction()->Checked);
    EXPECT_TRUE(Chart->SelectZoomButtonsVisible());
    // A rectangle around the middle series only (values 5..7 at x 0..2).
    auto [x0, y0] = Px(-0.1, 7.6);
    auto [x1, y1] = Px(2.1, 4.4);
    Chart->MouseDown(ChartKit::mbLeft, x0, y0);
    EXPECT_EQ(Chart->CursorName(), "crCross");
    Chart->MouseMove(x1, y1);
    Chart->MouseUp(ChartKit::mbLeft, x1, y1);
    // Items 0 and 2 are switched off and item 1 stays on. Item 3 remains on and item 4 remains
    // off, as they were before the drag.
    EXPECT_EQ(Selections->GetXItems(), (std::vector<bool>{false, true, false, true, false}))
        << "items beyond the series keep their state";
    EXPECT_FALSE(Chart->Zoomed()) << "selecting does not zoom";
    // Dragging backwards selects everything.
    Chart->MouseDown(ChartKit::mbLeft, x1, y1);
    Chart->MouseUp(ChartKit::mbLeft, x0, y0);
    // This reaches all five items, including the two without a series, unlike the forward drag.
    EXPECT_EQ(Selections->GetXItems(), (std::vector<bool>(5, true)));
    // In zoom mode the same rectangle zooms.
    Chart->ZoomAction()->Execute();
    // The same corners as the first drag, so the mode alone decides between selecting and zooming.
    Chart->MouseDown(ChartKit::mbLeft, x0, y0);
    Chart->MouseUp(ChartKit::mbLeft, x1, y1);
    EXPECT_TRUE(Chart->Zoomed());
}

TEST_F(DesignedChartTest, ThePopupIsOfferedOnlyWithSeries) {
    auto [x, y] = Px(1, 1);
    Chart->MouseDown(ChartKit::mbRight, x, y);
    Chart->MouseUp(ChartKit::mbRight, x, y);
    EXPECT_FALSE(Chart->ContextPopup(x, y)) << "no series yet";
    Chart->SetLinkIndex(0);
    Pump();
    // At X 1 the rows have the values 2, 6 and 9, so the point at 4 lies on the empty ground
    // between S1 and S2.
    auto [ex, ey] = Px(1, 4);
    Chart->MouseDown(ChartKit::mbRight, ex, ey);
    EXPECT_TRUE(Chart->ContextPopup(ex, ey));
    // The popup is compared with the place of the press: 40 pixels away the gesture counts as a
    // drag and not as a click.
    EXPECT_FALSE(Chart->ContextPopup(ex + 40, ey)) << "moved beyond the zoom tool's distance";
    // Exactly the middle point of S2. The press there rules the popup out, and the mouse move at
    // the end uses the same place for the hint.
    auto [sx, sy] = Px(1, 6);
    Chart->MouseDown(ChartKit::mbRight, sx, sy);
    EXPECT_FALSE(Chart->ContextPopup(sx, sy)) << "over a series";
    Chart->ShowPopup = false;
    Chart->MouseDown(ChartKit::mbRight, ex, ey);
    EXPECT_FALSE(Chart->ContextPopup(ex, ey));
    // Over a series the hint names it.
    Chart->MouseMove(sx, sy);
    EXPECT_TRUE(Chart->HintVisible);
    EXPECT_EQ(Chart->Hint, "S2");
    EXPECT_EQ(Chart->CursorName(), "crHandPoint");
}

TEST_F(DesignedChartTest, PreferencesAreAppliedAndRestyledOnChange) {
    Intf<TChartProperty> prefs(Rtl::New<TChartProperty>());
    prefs->SetName("Chart1");
    // The cast picks the interface that the chart expects from a class that implements more than
    // one.
    Chart->SetAppProperty(static_cast<IChartProperty*>(prefs.get()));
    Chart->SetLinkIndex(0);
    Pump();
    // These come from the defaults of a new preference object, as nothing has been set on it yet.
    EXPECT_EQ(Chart->Title.Font.Name, "Arial Black");
    EXPECT_EQ(Chart->LeftAxis().Title.Font.Bold, true);
    EXPECT_EQ(Chart->BottomAxis().LabelsFont.Size, 8);
    Intf<IChartTitleProperty> title = Rtl::Supports<IChartTitleProperty>(prefs->FindProperty("", IChartTitleProperty::IID));
    title->SetSize(17);
    title->SetAlignment(0);
    // No Pump stands between the setter and the check: a change to a preference restyles the chart
    // directly and does not wait for the refresh message.
    EXPECT_EQ(Chart->Title.Font.Size, 17) << "restyled at once";
    EXPECT_EQ(Chart->Title.Alignment, ChartKit::taLeftJustify);
    Intf<IChartAxisScaleProperty> scales =
        Rtl::Supports<IChartAxisScaleProperty>(prefs->FindProperty("", IChartAxisScaleProperty::IID));
    // Automatic scaling is switched off along with setting the maximum, as an automatic axis would
    // go on following its series.
    scales->GetX()->SetAutoScale(false);
    scales->GetX()->SetMaximum(40);
    EXPECT_FALSE(Chart->BottomAxis().Automatic);
    EXPECT_EQ(Chart->BottomAxis().Maximum, 40.0);
    // Detaches the chart, which lives until TearDown, from the preferences before the test's own
    // reference to them goes.
    Chart->SetAppProperty(nullptr);
}

// The chart has no title preference of its own here, so the lookup goes on to the container.
// "Serif" differs from the default "Arial Black" and so proves where the font came from.
TEST_F(DesignedChartTest, PreferencesMissingInTheChartsPropertyComeFromItsContainer) {
    Intf<TChartProperty> stored(Rtl::New<TChartProperty>());
    Rtl::Supports<IChartTitleProperty>(stored->FindProperty("", IChartTitleProperty::IID))->SetFontName("Serif");
    Chart->SetContainerProperty(static_cast<IChartProperty*>(stored.get()));
    Chart->SetLinkIndex(0);
    Pump();
    EXPECT_EQ(Chart->Title.Font.Name, "Serif");
    Chart->SetContainerProperty(nullptr);
}

TEST_F(DesignedChartTest, TheChartMakesItsOwnApplicationPropertyAndDrawsOffscreen) {
    Intf<IAppProperty> own = Chart->GetAppProperty();
    ASSERT_TRUE(own);
    // The property made by the chart takes over the component's name.
    EXPECT_EQ(own->GetPropertyName(), "Chart1");
    EXPECT_EQ(Chart->GetDescription(), "Chart");
    Chart->SetLinkIndex(0);
    Pump();
    // The button check at the end needs a shown form. Grabbing the widget then paints it into an
    // image, which works without a real screen.
    Form->Show();
    QImage image = Chart->Widget()->grab().toImage();
    EXPECT_EQ(image.width(), 400);
    EXPECT_GT(Chart->PaintCount(), 0);
    ASSERT_NE(Chart->Buttons(), nullptr);
    EXPECT_TRUE(Chart->Buttons()->Visible()) << "select and zoom buttons shown for a selecting designer";
}

TEST_F(DesignedChartTest, SettingsChangesAndRatioNamesReachDesignerAndBar) {
    Designer->SetChartBarClass("TTestBar");
    Chart->SetShowChartBar(true);
    Chart->SetLinkIndex(0);
    Pump();
    auto* bar = dynamic_cast<TTestBar*>(Chart->GetActiveChartBar()->GetControl());
    ASSERT_NE(bar, nullptr);
    // Changes are announced through the settings' IEMRoot side, so the test can send any name
    // without changing a value.
    Intf<IEMRoot> settings = Rtl::Supports<IEMRoot>(Link(0)->GetSettings());
    const int draws = Designer->Draws;
    settings->Modified(settings.get(), "NumeratorIndex", mtUpdate);
    EXPECT_EQ(Designer->Draws, draws) << "a designer that does not draw ratios is not asked";
    // From here on a ratio name leads to a drawing, and without a Pump.
    Designer->UsingRatio = true;
    settings->Modified(settings.get(), "NumeratorIndex", mtUpdate);
    settings->Modified(settings.get(), "DenomIsBackOne", mtUpdate);
    // Names are compared with regard to case. This one differs in its first letter and does not
    // count as a ratio name, so three notices give two drawings. The bar still receives the name
    // itself as an ordinary settings change.
    settings->Modified(settings.get(), "numeratorIndex", mtUpdate);
    EXPECT_EQ(Designer->Draws, draws + 2) << "drawn at once, forced";
    EXPECT_EQ(bar->RatioFlags, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(bar->SettingsNames,
              (std::vector<std::string>{"NumeratorIndex", "NumeratorIndex", "DenomIsBackOne", "numeratorIndex"}));
    // The other link is not current: nothing of its settings reaches the chart.
    Intf<IEMRoot> other = Rtl::Supports<IEMRoot>(Link(1)->GetSettings());
    other->Modified(other.get(), "NumeratorIndex", mtUpdate);
    // Still the four names from before: a link that is not current keeps its changes to itself.
    EXPECT_EQ(bar->SettingsNames.size(), 4u);
}

TEST_F(DesignedChartTest, RefreshRequestsOfTheApplicationPropertyAndTheRatio) {
    Chart->SetLinkIndex(0);
    Pump();
    Intf<IAppProperty> own = Chart->GetAppProperty();
    const int draws = Designer->Draws;
    // Both requests, this one and the change of ratio below, go through the posted message. The
    // drawing count therefore rises after Pump, by one each time.
    own->Refresh();
    EXPECT_TRUE(Core::HasMessage(Chart->Handle(), TBaseDesignedChart::WM_DELAYED_REFRESH));
    Pump();
    EXPECT_EQ(Designer->Draws, draws + 1);
    // Even a null ratio asks for a refresh.
    Chart->SetChannelRatio(nullptr);
    EXPECT_TRUE(Core::HasMessage(Chart->Handle(), TBaseDesignedChart::WM_DELAYED_REFRESH));
    Pump();
    EXPECT_EQ(Designer->Draws, draws + 2);
}

TEST_F(DesignedChartTest, SeriesTakeTheStylesOfTheirItemPositions) {
    Intf<TDecorators> decorators(Rtl::New<TDecorators>());
    // Decorators and index conversion are in place before the link is chosen, so the first drawing
    // already uses them.
    Designer->SetSampleDecorators(decorators.get());
    // Series i shows item i + 1.
    Link(0)->SetOnConvertIdxToPos([](Rtl::TObject*, std::int32_t& value) { value += 1; });
    EXPECT_EQ(Link(0)->ConvertIdxToPos(4), 5);
    Chart->SetLinkIndex(0);
    Pump();
    ASSERT_EQ(Chart->SeriesCount(), 3);
    ChartKit::TChartSeries* first = Chart->Series(0);
    EXPECT_EQ(first->Pen.Style, ChartKit::psDash);
    EXPECT_EQ(first->Pen.Width, 2);
    EXPECT_TRUE(first->PointerVisible);
    EXPECT_EQ(first->PointerStyle, ChartKit::ptDiamond);
    EXPECT_EQ(Chart->Series(1)->Color, 0x20);
    EXPECT_EQ(first->Color, ChartKit::clNone) << "no colour of the item's own: the series keeps the info's";
    Designer->SetSampleDecorators(nullptr);
    TSeriesInfo info;
    info.LineWidth = 9;
    // False tells the caller that nothing was filled in; the 9 shows that the caller's own values
    // were not overwritten on the way.
    EXPECT_FALSE(Designer->GetSeriesSettings(Link(0), 0, info));
    EXPECT_EQ(info.LineWidth, 9) << "left alone without decorators";
    // A bar's hint is the X label of the point.
    ChartKit::TBarSeries bars;
    bars.Add(0, 1, "A1");
    bars.Title = "Bars";
    ChartKit::TChartClickedPart part;
    part.Part = ChartKit::cpSeries;
    part.ASeries = &bars;
    part.PointIndex = 0;
    // The bar series has a title too, but the point's label wins. The line series below has no
    // such rule and answers with its title.
    EXPECT_EQ(Designer->GetSeriesHint(part), "A1");
    part.ASeries = Chart->Series(0); // drawn again when the decorators went
    EXPECT_EQ(Designer->GetSeriesHint(part), "S1");
    // The display name follows the component name while it equals it.
    Rtl::TOwned<TTestDesigner> named(Rtl::New<TTestDesigner>());
    named->SetName("Alpha");
    // Equal to the component name, so the renaming to Beta takes it along. "Shown" differs from
    // the name, and the renaming to Gamma then leaves it alone.
    named->SetDisplayName("Alpha");
    named->SetName("Beta");
    EXPECT_EQ(named->GetDisplayName(), "Beta");
    named->SetDisplayName("Shown");
    named->SetName("Gamma");
    EXPECT_EQ(named->GetDisplayName(), "Shown");
}

TEST_F(DesignedChartTest, AChartFormRunsModallyUntilClosed) {
    Rtl::TOwned<TChartForm> form(Rtl::New<TChartForm>());
    form->SetChart(Chart);
    EXPECT_EQ(form->GetChart().get(), static_cast<IZDDesignedChart*>(Chart));
    // Queued before Execute, because Execute does not return until the form is closed. The timer
    // fires inside the modal loop and ends it, and the ModalResult set there is what Execute
    // returns.
    QTimer::singleShot(0, [&] {
        form->ModalResult = 1;
        form->Close();
    });
    EXPECT_EQ(form->Execute(), 1);
    EXPECT_TRUE(form->Closed());
}

// ---- The chart menu

class TPlainForm : public UiKit::TForm {
    // A form that is neither a chart editor nor a TChartForm, for the two refusals of form
    // classes.
    TN_CLASS(TPlainForm, UiKit::TForm)
public:
    using UiKit::TForm::TForm;
};

// Settings in a temporary folder, a printer list of the test's choosing, and the dialog hooks cleared after.
class ChartMenuTest : public DesignedChartTest {
protected:
    // The settings folder and the printer hook are set before the base class builds the chart, so
    // nothing made there reads the user's real settings or printers. A link is chosen at the end
    // because a chart without series offers no menu.
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("settings"));
        Printers = {"TestPrinter"};
        // Returns the member as it is at each call, so a test can change Printers later without
        // setting the hook again.
        UiKit::SetPrinterListHook([this] { return Printers; });
        DesignedChartTest::SetUp();
        Chart->SetLinkIndex(0);
        Pump();
    }
    // The form goes first, while the hooks are still in place. After that they are cleared, since
    // they refer to this fixture and to locals of the test, which are gone when the next test
    // runs.
    void TearDown() override {
        DesignedChartTest::TearDown();
        UiKit::SetPrinterListHook(nullptr);
        SetChartFormShownHook(nullptr);
        ChartKit::TChartEditorDialog::SetShownHook(nullptr);
        Settings::SetFolder(Settings::TRootKey::CurrentUser, {});
    }
    // Opens the menu as a right click does; the captions shown.
    std::vector<std::string> Open(TBaseDesignedChart* chart) {
        auto [x, y] = Px(1, 4);
        chart->MouseDown(ChartKit::mbRight, x, y);
        if (!chart->ContextPopup(x, y)) return {};
        return chart->PopupMenu()->VisibleCaptions();
    }
    // Searches hidden items as well and returns the first match, so it suits captions that occur
    // once but not the "-" separators. -1 means not found.
    int IndexOf(TBaseDesignedChart* chart, const std::string& caption) {
        for (int i = 0; i < chart->PopupMenu()->Count(); ++i)
            if (chart->PopupMenu()->Items(i).Caption == caption) return i;
        return -1;
    }
    // Loaded in the same way as the fixture's chart, with the first designer and the same size.
    // Tests call it after changing the developer account, to get a chart whose menu is built under
    // the new one. The form owns it.
    TBaseDesignedChart* NewChart() {
        auto* chart = Rtl::New<TTestChart>(Form);
        chart->SetBounds(0, 0, 400, 300);
        chart->Loading = true;
        chart->DesignerLinks().Add()->Designer_ = "Designer1";
        chart->Loaded();
        chart->SetLinkIndex(0);
        Pump();
        return chart;
    }
    // Returns the exit code, a colon and the captured output, for instance "0:" followed by the
    // text, so a failed program can be told from one that printed nothing. The output goes to a
    // file that is read after the program has ended, so a long text cannot block it.
    static std::string Run(const std::vector<std::string>& argv) {
        TnTest::TempFolder out;
        const std::string file = out.File("out.txt");
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Sys::SpawnRequest request;
        request.Argv = argv;
        request.StdOut = fd;
        const int code = Sys::WaitForExit(Sys::Spawn(request));
        ::close(fd);
        std::ifstream in(file);
        return std::to_string(code) + ":" + std::string(std::istreambuf_iterator<char>(in), {});
    }
    TnTest::TempFolder Temp;
    std::vector<std::string> Printers;
};

TEST_F(ChartMenuTest, SixItemsNineForTheDeveloperPreferencesAndPrintByState) {
    const std::vector<std::string> standard = {"Chart Preferences", "-", "Print", "Export Chart", "Copy to clipboard", "-"};
    EXPECT_EQ(Open(Chart), standard);
    EXPECT_EQ(Chart->PreferencesItemIndex(), 0);
    EXPECT_EQ(Chart->PrintItemIndex(), 2);
    EXPECT_TRUE(Chart->PopupMenu()->Items(0).Enabled);
    Chart->AllowChartPreferences = false;
    Printers.clear();
    std::vector<std::string> withoutPrint = standard;
    // Index 2 is "Print", the same place that PrintItemIndex reports.
    withoutPrint.erase(withoutPrint.begin() + 2);
    // Same chart as before: the items' state is worked out each time the menu opens.
    EXPECT_EQ(Open(Chart), withoutPrint) << "no printer: no Print";
    EXPECT_FALSE(Chart->PopupMenu()->Items(0).Enabled) << "shown disabled";
    // A disabled item refuses the click and reports false.
    EXPECT_FALSE(Chart->PopupMenu()->Click(0));
    // The developer account, compared without regard to case; any other account gives the standard items.
    std::string me = uChartMenu::ProcessUserName();
    ASSERT_FALSE(me.empty());
    // Goes through unsigned char because toupper is undefined for negative values, which a plain
    // char may hold for letters outside ASCII.
    for (char& c : me) c = char(std::toupper(static_cast<unsigned char>(c)));
    uChartMenu::SetDeveloperAccount(me);
    Printers = {"TestPrinter"};
    EXPECT_EQ(Open(NewChart()), (std::vector<std::string>{"Chart Preferences", "-", "Print", "Export Chart",
                                                          "Copy to clipboard", "-", "-", "Debug dump", "Edit chart"}));
    // One letter more makes it a different account.
    uChartMenu::SetDeveloperAccount(me + "x");
    EXPECT_EQ(Open(NewChart()), standard);
    // No series, no menu.
    Designer->Data.clear();
    Chart->Refresh();
    Pump();
    EXPECT_TRUE(Open(Chart).empty());
}

TEST_F(ChartMenuTest, MissingAndWrongFormClassesAreRefused) {
    // Without a class there is nothing to create. The next case has a class, but the form made
    // from it lacks the editor interface, so the two have separate error numbers.
    Designer->NoEditor = true;
    std::string message;
    EXPECT_EQ(ErrorNoOf([&] { Chart->ShowChartPreferences(); }, &message), 8037);
    EXPECT_EQ(message, "Internal error: the formclass was unassigned in a call to needForm");
    Designer->NoEditor = false;
    Designer->EditorClass = &TPlainForm::StaticClass();
    EXPECT_EQ(ErrorNoOf([&] { Chart->ShowChartPreferences(); }, &message), 8038);
    EXPECT_EQ(message, "Internal error: Form class TPlainForm did not implement the IChartEditor interface!");
    // The form class is checked on a finished instance owned by the chart, so the refusal has to
    // free it again; the count shows whether it did.
    const int owned = Chart->ComponentCount();
    ChartRegistry()->RegisterChartEditor("ChartFormPrintDlg", &TPlainForm::StaticClass());
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { Chart->RunChartForm("ChartFormPrintDlg"); }),
              "Class \"TPlainForm\" does not implement TChartForm and it needs to.");
    EXPECT_EQ(Chart->ComponentCount(), owned) << "the refused form was freed";
    // The registry outlives this test, so the real print dialog goes back under its name before
    // other tests print.
    ChartRegistry()->RegisterChartEditor("ChartFormPrintDlg", &TChartFormPrintDlg::StaticClass());
    // An unknown name yields no class and so ends in the same error as a designer without an
    // editor.
    EXPECT_EQ(ErrorNoOf([&] { Chart->RunChartForm("NoSuchDialog"); }), 8037);
}

TEST_F(ChartMenuTest, PrintsToPdfExportsPngAndTextAndCopies) {
    Chart->Title.Text = "Melting Peaks";
    const std::string pdf = Temp.File("printed.pdf");
    Printers = {"TestPrinter", "Second"};
    std::string chosen, printed;
    // Runs when the dialog is shown and plays the user. An ASSERT inside leaves just this
    // function, so the checks after the click are still reached.
    SetChartFormShownHook([&](UiKit::TForm* form) {
        auto* dialog = dynamic_cast<TChartFormPrintDlg*>(form);
        ASSERT_TRUE(dialog);
        chosen = dialog->PrinterName;
        EXPECT_EQ(dialog->PrinterList->Items(), Printers);
        EXPECT_EQ(dialog->PrinterList->ItemIndex(), 0);
        dialog->PrinterList->SetItemIndex(1);
        // Sends the print to a file, so no real printer is needed. The printer name is read again
        // after Print, since that is when the choice in the list has been taken over.
        dialog->OutputFile = pdf;
        EXPECT_TRUE(dialog->Print());
        printed = dialog->PrinterName;
    });
    const int owned = Chart->ComponentCount();
    EXPECT_TRUE(Chart->PopupMenu()->Click(Chart->PrintItemIndex()));
    EXPECT_EQ(chosen, "TestPrinter") << "the first printer by default";
    EXPECT_EQ(printed, "Second") << "the printer chosen in the list";
    EXPECT_EQ(Chart->ComponentCount(), owned) << "the dialog is freed";
    // pdfinfo and pdftotext are separate programs that must be present on the machine running the
    // test.
    const std::string info = Run({"pdfinfo", pdf});
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // "Pages:" has six characters, so the search for the number starts right behind it and skips
    // the padding.
    EXPECT_EQ(info[info.find_first_not_of(' ', pages + 6)], '1') << info;
    const std::string text = Run({"pdftotext", pdf, "-"});
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // text begins with exit code 0.
    EXPECT_EQ(text.rfind("0:", 0), 0u) << text;
    EXPECT_NE(text.find("Melting Peaks"), std::string::npos) << text;

    // Export as PNG and as text.
    for (TChartExportFormat format : {efPNG, efText}) {
        const std::string file = Temp.File(format == efPNG ? "chart.png" : "chart.txt");
        // Set anew in each round, because the function refers to the file and format of that
        // round.
        SetChartFormShownHook([&](UiKit::TForm* form) {
            auto* dialog = dynamic_cast<TChartFormExportDlg*>(form);
            ASSERT_TRUE(dialog);
            dialog->Format = format;
            dialog->FileName = file;
            dialog->ExportChart();
        });
        EXPECT_TRUE(Chart->PopupMenu()->Click(IndexOf(Chart, "Export Chart")));
        if (format == efPNG) {
            QImage image(QString::fromStdString(file));
            // The test sets no size, so 800 by 600 is what the dialog exports by default.
            EXPECT_EQ(image.width(), 800);
            EXPECT_EQ(image.height(), 600);
        } else {
            // Opened as binary so that the \r\n line ends are compared as they were written.
            std::ifstream in(file, std::ios::binary);
            const std::string data(std::istreambuf_iterator<char>(in), {});
            // The header and the first point: series S1, index 0, no label between the two tabs, X
            // 0 and Y 1, the first number of the first row.
            EXPECT_EQ(data.rfind("Series\tIndex\tLabel\tX\tY\r\nS1\t0\t\t0\t1\r\n", 0), 0u) << data;
        }
    }
    // Picture and series text on the clipboard.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(Chart->PopupMenu()->Click(IndexOf(Chart, "Copy to clipboard")));
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), ChartKit::SeriesDataText(*Chart));
}

TEST_F(ChartMenuTest, PreferencesEditorAndTheDevelopersItems) {
    int shown = 0;
    SetChartFormShownHook([&](UiKit::TForm*) { ++shown; });
    // The click counts as carried out although no form appears.
    EXPECT_TRUE(Chart->PopupMenu()->Click(Chart->PreferencesItemIndex()));
    EXPECT_EQ(shown, 0) << "a chart without preferences has nothing to edit";
    Intf<TChartProperty> prefs(Rtl::New<TChartProperty>());
    prefs->SetName("Chart1");
    Chart->SetAppProperty(static_cast<IChartProperty*>(prefs.get()));
    Chart->Refresh();
    Pump();
    SetChartFormShownHook([&](UiKit::TForm* form) {
        auto* editor = dynamic_cast<TBaseChartEditor*>(form);
        ASSERT_TRUE(editor);
        // The editor opens with the values of the preferences, here still the defaults.
        EXPECT_EQ(editor->TitleFontEdit->Text(), "Arial Black");
        EXPECT_EQ(editor->TitleSizeSpin->Value(), Chart->Title.Font.Size);
        editor->TitleSizeSpin->SetValue(17);
        editor->AxisTitleVisibleCheck->SetChecked(false);
        editor->YScale.Automatic->SetChecked(false);
        editor->YScale.Minimum->SetText("0");
        editor->YScale.Maximum->SetText("20");
        // Closing with 1 accepts the entries. They go into the preference object, and the chart
        // follows from there.
        editor->CloseWith(1);
    });
    const int owned = Chart->ComponentCount();
    EXPECT_TRUE(Chart->PopupMenu()->Click(Chart->PreferencesItemIndex()));
    Pump();
    EXPECT_EQ(Chart->ComponentCount(), owned) << "the editor is freed";
    EXPECT_EQ(Chart->Title.Font.Size, 17);
    EXPECT_FALSE(Chart->LeftAxis().Title.Visible);
    EXPECT_FALSE(Chart->LeftAxis().Automatic);
    EXPECT_EQ(Chart->LeftAxis().Maximum, 20);
    Intf<IChartAxisScaleProperty> scales =
        Rtl::Supports<IChartAxisScaleProperty>(prefs->FindProperty("", IChartAxisScaleProperty::IID));
    EXPECT_EQ(scales->GetY()->GetMaximum(), 20) << "the preference itself changed";
    // A scale whose minimum is not below its maximum changes nothing.
    SetChartFormShownHook([&](UiKit::TForm* form) {
        auto* editor = static_cast<TBaseChartEditor*>(form);
        // Entered along with the bad scale to see whether part of the page gets through. The size
        // stays 17, so the scale is checked before anything is applied.
        editor->TitleSizeSpin->SetValue(9);
        editor->XScale.Automatic->SetChecked(false);
        // 5 and 5 is the limit case: equal ends are refused as well, because the minimum has to be
        // below the maximum.
        editor->XScale.Minimum->SetText("5");
        editor->XScale.Maximum->SetText("5");
        editor->CloseWith(1);
    });
    EXPECT_EQ(TnTest::MessageOf<EZDChart>([&] { Chart->PopupMenu()->Click(Chart->PreferencesItemIndex()); }),
              "The scale needs a minimum below its maximum.");
    EXPECT_EQ(Chart->Title.Font.Size, 17);
    EXPECT_EQ(Chart->ComponentCount(), owned) << "freed also when it failed";
    // Detached before the preferences go out of scope, as the chart lives on until TearDown.
    Chart->SetAppProperty(nullptr);

    uChartMenu::SetDeveloperAccount(uChartMenu::ProcessUserName());
    TBaseDesignedChart* dev = NewChart();
    const std::string data = Temp.File("data");
    // The dump goes below the XDG data folder, so pointing the variable at the temporary folder
    // keeps the test out of the user's own data. The variable is removed again after the dump.
    ASSERT_EQ(setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
    EXPECT_EQ(uChartMenu::DebugDumpFileName(), data + "/Thermion7/DebugDump.txt");
    EXPECT_TRUE(dev->PopupMenu()->Click(IndexOf(dev, "Debug dump")));
    EXPECT_TRUE(std::filesystem::exists(uChartMenu::DebugDumpFileName()));
    unsetenv("XDG_DATA_HOME");
    // Plays the user of the chart editor: it hides the first series, fixes the bottom axis from 0
    // to 5 and accepts. The automatic flag has to go off for the fixed range to hold.
    ChartKit::TChartEditorDialog::SetShownHook([](ChartKit::TChartEditorDialog& editor) {
        editor.Values.SeriesVisible.at(0) = false;
        editor.Values.BottomAutomatic = false;
        editor.Values.BottomMin = 0;
        editor.Values.BottomMax = 5;
        editor.EndDialog(true);
    });
    EXPECT_TRUE(dev->PopupMenu()->Click(IndexOf(dev, "Edit chart")));
    EXPECT_FALSE(dev->Series(0)->Visible);
    // A series that was not touched in the editor stays visible.
    EXPECT_TRUE(dev->Series(1)->Visible);
    EXPECT_EQ(dev->BottomAxis().Maximum, 5);
}

} // namespace DesignedChartTests
