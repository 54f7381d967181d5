// The tabbed run pane: the run's stages and lamps, the tool-bar run state and the run events that move them.

#include "ui/instrument/fTabbedRunPane.h"

#include "app/application/impZDApplication.h"
#include "app/basepanes/fCCDialogs.h"
#include "platform/rtl/Forms.h"
#include "instrument/impATRun.h"
#include "instrument/impZDRun.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSample.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Memo.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uZDDesignedChart.h"
#include "foundation/base/threads/QblStopwatch.h"
#include "model/samples/impAcquisitionStore.h"
#include "ui/instrument/fTempHistChartBar.h"
#include "ui/instrument/views/impChartTempHx.h"
#include "ui/instrument/views/impCurFluor.h"
#include "ui/instrument/views/impRunCharts.h"
#include "ui/instrument/views/impStdInstrumentFinder.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/samples/uShellMessages.h"
#include "ui/viewkit/OSGUIBroker.h"
#include "ui/viewkit/ViewKitControls.h"
#include "ui/viewkit/uCUIMultiButton.h"
#include "model/impTemperatureLog.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Kernel.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/PageControl.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitPanels.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTabBar>
#include <QTime>
#include <QWidget>

#include <algorithm>
#include <tuple>
#include <cmath>

namespace DevicePanes {

using Rtl::Intf;
using namespace BaseModel;

namespace {

// Counts through the list interface, so callers may pass a segment list or another list object
// alike; an object that does not offer IEMList counts as 0 items instead of raising an error.
std::int32_t ItemCount(Rtl::IInterface* list) {
    Intf<BaseStore::IEMList> l = Rtl::Supports<BaseStore::IEMList>(Intf<Rtl::IInterface>(list));
    return l ? l->GetCount() : 0;
}

// Gives an empty text for an object without a name interface. The captions built from it then show
// an empty place between their brackets, for example "Program 1 of 2 (), cycle 1 of 30.".
std::string ObjectName(Rtl::IInterface* object) {
    auto named = Rtl::Supports<BaseStore::IEMNamedObject>(Intf<Rtl::IInterface>(object));
    return named ? named->GetName() : std::string();
}

// A short string of the run's event data: a length byte and the characters after it.
std::string ShortString(const Instr::TEMRunEventData& data, std::size_t offset) {
    // The length byte comes from the event, so it is cut down to what the array still holds behind
    // it. With the length byte at offset 4 the text may start at byte 5 and run to the end of
    // Bytes at most; a larger length is shortened, not read past the end.
    const std::size_t n = std::min<std::size_t>(data.Bytes[offset], sizeof data.Bytes - offset - 1);
    return std::string(reinterpret_cast<const char*>(data.Bytes + offset + 1), n);
}

// The status panel's and lamps' colours as the panels take them.
std::uint32_t Argb(UiKit::TColor color) {
    // The two colour forms keep red and blue at opposite ends: the kit has red in the low byte,
    // the panels have it in bits 16 to 23. So 0x000000FF becomes 0xFFFF0000. The top byte is set
    // to 0xFF because the panels' form carries an alpha value and 0 there would mean fully
    // transparent.
    const auto rgb = static_cast<std::uint32_t>(UiKit::ColorToRGB(color));
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

UiKit::TColor FromArgb(std::uint32_t argb) {
    // The way back from Argb: red and blue change places again and the alpha byte is dropped, so
    // 0xFFFF0000 gives 0x000000FF. PaintPhase uses it to turn the status panel's own colour into a
    // lamp colour.
    return static_cast<UiKit::TColor>(((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF));
}

UiKit::TLabel* NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, int left, int top,
                        int width) {
    auto* l = Rtl::New<UiKit::TLabel>(owner);
    l->SetName(name);
    l->SetParent(parent);
    l->SetBounds(left, top, width, 18);
    return l;
}

} // namespace

// ---- Stages

TRunStage::TRunStage(TPhaseIndex phase, std::string caption, bool isError)
    : Caption(std::move(caption)), Phase(phase), IsError(isError) {
    // The phase is used later as an index into the manager's phases and the pane's lamps, so a
    // number outside PhaseFirst to PhaseLast is refused here, before a stage with it can exist.
    if (phase < PhaseFirst || phase > PhaseLast) throw Rtl::ERangeError("Range check error");
}

// An error stage marks the phase of the stage that was left, not its own, so that the red lamp
// shows how far the run had come. Going from the not-started stage (phase 1) to an aborted stage
// (phase 4) turns lamp 1 red; going there from the running stage turns lamp 4 red. With no
// previous stage the stage's own phase is marked active. A stage not yet added to a manager does
// nothing.
void TRunStage::Activate() {
    if (!Manager) return;
    if (IsError && Manager->PrevStage)
        Manager->Phase(Manager->PrevStage->Phase) = psError;
    else
        Manager->Phase(Phase) = psActive;
}

// Clears the stage's own phase only. A red mark that an error stage put on another stage's phase
// outlasts this call; it goes when a stage that rewrites all the phases, such as the not-started
// or the complete one, is activated.
void TRunStage::DeActivate() {
    if (Manager) Manager->Phase(Phase) = psInactive;
}

// Clears the whole row of lamps, not one phase, so that nothing of an earlier run, a red lamp
// included, is left when a new start begins.
void TNotStartedStage::Activate() {
    if (Manager)
        for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) Manager->Phase(p) = psInactive;
}

// The count is read from the pane's program list at the moment of the call, so a protocol of three
// programs gives "Running 3 program(s)...". Without a pane or a program list the text says 0.
// StageActivated asks for it once, on entry to the stage.
std::string TRunningStage::GetCaption() {
    std::int32_t programs = 0;
    if (Manager && Manager->Pane)
        if (Intf<Instr::IEMRunProgramList> list = Manager->Pane->GetPrograms()) programs = list->GetCount();
    char text[64];
    std::snprintf(text, sizeof text, "Running %d program(s)...", programs);
    return text;
}

// Marks all the phases complete at once, whichever of them were passed through on the way, so a
// finished run shows a full row of green lamps.
void TCompleteStage::Activate() {
    if (Manager)
        for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) Manager->Phase(p) = psComplete;
}

// The back link to the manager is what makes a stage work: Activate and DeActivate do nothing
// while it is unset. The pointer is handed back so that the pane can keep it and name the stage in
// SetStage.
TRunStage* TRunStageManager::AddStage(TRunStage* stage) {
    Stages.emplace_back(stage);
    stage->Manager = this;
    return stage;
}

// Changes the stage in a fixed order: the old stage clears its lamp, the new one sets its own,
// then the pane repaints. Setting the stage that is already current does nothing at all, neither a
// repaint nor a rebuild of the charts. A null stage is allowed and leaves the pane with an empty
// stage caption.
void TRunStageManager::SetStage(TRunStage* stage) {
    if (stage == Stage) return;
    // The change ends in repainting controls and rebuilding charts, which belongs to the main
    // thread. The assertion text carries the number of the calling thread so that the caller can
    // be found.
    if (!Core::isMainThread()) {
        char text[80];
        std::snprintf(text, sizeof text, "SetRunStage was called by background thread $%x", Core::GetCurrentThreadId());
        Rtl::Assert(false, text, "fTabbedRunPane");
    }
    // The old stage must clear its phase before the new one marks anything: an error stage marks
    // that same phase red, and clearing it afterwards would wipe the mark. PrevStage must be set
    // before Activate for the same reason, since an error stage reads it there.
    if (Stage) Stage->DeActivate();
    PrevStage = Stage;
    Stage = stage;
    if (Stage) Stage->Activate();
    if (Pane) Pane->StageActivated(Stage);
}

// ---- The pane

namespace {

// The size means the height for a panel at the top or bottom and the width for one at the left or
// right. For alClient it is not used, which is why those callers pass 0.
UiKit::TPanel* NewPanel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, UiKit::TAlign align,
                        int size) {
    auto* p = Rtl::New<UiKit::TPanel>(owner);
    p->SetName(name);
    p->SetParent(parent);
    p->SetAlign(align);
    if (align == UiKit::alTop || align == UiKit::alBottom) p->SetHeight(size);
    if (align == UiKit::alLeft || align == UiKit::alRight) p->SetWidth(size);
    return p;
}

UiKit::TSplitter* NewSplitter(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                              UiKit::TAlign align) {
    auto* s = Rtl::New<UiKit::TSplitter>(owner);
    s->SetName(name);
    s->SetParent(parent);
    s->SetAlign(align);
    return s;
}

ViewKit::TCUIActionButton* NewButton(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                                     UiKit::TAction* action, int width) {
    auto* b = Rtl::New<ViewKit::TCUIActionButton>(owner);
    b->SetName(name);
    b->SetParent(parent);
    b->SetAlign(UiKit::alRight);
    b->SetWidth(width);
    b->SetAction(action);
    return b;
}

// The action joins the run action list, so UpdateActions on that list reaches it too. Its tip and
// group go into the pane's ActionTexts under the action's address, because the action itself has
// no place for them.
UiKit::TAction* NewRunAction(TRunPane* pane, const char* name, const char* category, const char* caption,
                             const char* hint) {
    auto* a = Rtl::New<UiKit::TAction>(pane);
    a->SetName(name);
    a->Caption = caption;
    a->SetActionList(pane->aclRun);
    pane->ActionTexts[a] = {hint, category};
    return a;
}

// The run panes' charts: designed charts with a small bar of select and zoom buttons in their corner.
class TZDDesignedChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TZDDesignedChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    // Builds the corner bar from the chart's own select and zoom actions: two buttons 24 wide, at
    // 0 and 24, fill the bar's 48 exactly. A third button would need a wider bar.
    void CreateSelectZoomButtons() override {
        auto* bar = Rtl::New<UiKit::TPanel>(this);
        bar->SetBounds(0, 0, 48, 22);
        bar->SetParent(this);
        int left = 0;
        for (UiKit::TAction* action : {SelectAction(), ZoomAction()}) {
            auto* b = Rtl::New<ViewKit::TCUIActionButton>(this);
            b->SetParent(bar);
            b->SetBounds(left, 0, 24, 22);
            b->SetAction(action);
            left += 24;
        }
        // Hands the finished bar to the base chart through its member, so the base knows the
        // container that holds the buttons.
        FButtonContainer = bar;
    }
};

// The run's source for the setup fields and the notes: the run keeps them as plain texts, not as published
// properties, so they are read and written through the run's own accessors.
class TRunTextSource : public BaseViews::TEMRootObjectSource {
    TN_CLASS(TRunTextSource, BaseViews::TEMRootObjectSource)
public:
    using BaseViews::TEMRootObjectSource::TEMRootObjectSource;

protected:
    // The four names must match the ones given to RunGUIBroker's data points in the pane's
    // constructor. Another property, or a row whose object is not a TEMRun, is left to the base
    // source.
    Rtl::Variant DoGetValue(int row, const std::string& property) override {
        if (DeviceModel::impZDRun::TEMRun* run = Run(row)) {
            if (property == "UserColorCompID") return Rtl::Variant(run->GetUserColorCompID());
            if (property == "LotNo") return Rtl::Variant(run->GetLotNo());
            if (property == "TestID") return Rtl::Variant(run->GetTestID());
            if (property == "Notes") return Rtl::Variant(run->GetNotes());
        }
        return BaseViews::TEMRootObjectSource::DoGetValue(row, property);
    }
    // The counterpart of DoGetValue for the same four names. The value is turned to text once for
    // all of them; whatever is not one of these properties goes on to the base source with its
    // original value, not with the text.
    void DoUpdateValue(int row, const std::string& property, const Rtl::Variant& value) override {
        DeviceModel::impZDRun::TEMRun* run = Run(row);
        const std::string text = run ? Rtl::VarToStr(value) : std::string();
        if (run && property == "UserColorCompID") return run->SetUserColorCompID(text);
        if (run && property == "LotNo") return run->SetLotNo(text);
        if (run && property == "TestID") return run->SetTestID(text);
        if (run && property == "Notes") return run->SetNotes(text);
        BaseViews::TEMRootObjectSource::DoUpdateValue(row, property, value);
    }

private:
    // The interface from GetWorkObject lives only until the end of this statement, so the pointer
    // returned holds no reference of its own. Use it at once, while the source still has the run,
    // and do not store it.
    DeviceModel::impZDRun::TEMRun* Run(int row) {
        return dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(GetWorkObject(row).get()));
    }
};

// An empty title hides the title line, so that no blank strip stays above the chart. The chart is
// made to fill its parent; a caller that wants another place, like the overview chart, changes the
// alignment afterwards.
BaseViews::TBaseDesignedChart* NewChart(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                                        const char* title, const char* bottom, const char* left) {
    auto* c = Rtl::New<TZDDesignedChart>(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetAlign(UiKit::alClient);
    c->Title.Text = title;
    c->Title.Visible = *title != 0;
    c->BottomAxis().Title.Text = bottom;
    c->LeftAxis().Title.Text = left;
    c->ShowSelectZoomButtons = true;
    return c;
}

// One labelled edit of the setup line.
UiKit::TEdit* NewSetupEdit(Rtl::TComponent* owner, UiKit::TPanel* panel, const char* name, const char* caption) {
    auto* l = Rtl::New<UiKit::TLabel>(owner);
    l->SetParent(panel);
    l->SetAlign(UiKit::alTop);
    l->SetCaption(caption);
    auto* e = Rtl::New<UiKit::TEdit>(owner);
    e->SetName(name);
    e->SetParent(panel);
    e->SetAlign(UiKit::alTop);
    l->SetFocusControl(e);
    return e;
}

} // namespace

// Relies on what the base constructor has made: pnlBody, tbarRight, the action lists, the program
// and segment actions and the object sources are used below without a check. Within this
// constructor the order matters too, since panels come before their contents, columns before
// SetupColumn, and the stage manager before the first PaintPhase.
TTabbedRunPane::TTabbedRunPane(Rtl::TComponent* owner) : TRunPane(owner) {
    SetName("TabbedRunPane");
    // The target lets the pane post messages to itself. Work that must not run inside the event
    // that causes it, such as rebuilding the instrument list or measuring the tool bar, is posted
    // here and arrives later in HandleMessage.
    FTarget = std::make_unique<BaseViews::TShellMessageTarget>([this](const Core::TMessage& m) { HandleMessage(m); });
    Pages = Rtl::New<ViewKit::TCUIPageControl>(this);
    Pages->SetName("Pages");
    Pages->SetParent(pnlBody);
    Pages->SetAlign(UiKit::alClient);
    Pages->SetTabHeight(30);
    Pages->OnChange = [this](Rtl::TObject* s) { PagesChange(s); };
    // The order of the three pages is fixed by their use elsewhere: RecreateCharts and Initialize
    // address the Data page by its index 1. A page put in before it would break both.
    tshProtocol = Pages->AddPage("Run Protocol");
    tshProtocol->SetName("tshProtocol");
    tshRun = Pages->AddPage("Data");
    tshRun->SetName("tshRun");
    tshNotes = Pages->AddPage("Run Notes");
    tshNotes->SetName("tshNotes");

    // ---- Run Protocol
    GroupBox1 = Rtl::New<UiKit::TGroupBox>(this);
    GroupBox1->SetName("GroupBox1");
    GroupBox1->SetParent(tshProtocol);
    GroupBox1->SetAlign(UiKit::alTop);
    GroupBox1->SetHeight(64);
    GroupBox1->SetCaption("Setup");
    pnlCommonSetup = Rtl::New<ViewKit::TCUIPanel>(this);
    pnlCommonSetup->SetName("pnlCommonSetup");
    pnlCommonSetup->SetParent(GroupBox1);
    pnlCommonSetup->SetAlign(UiKit::alClient);
    // The widths of 200 only hold until the first resize; pnlCommonSetupResize then gives the
    // first two panels a third each, and the lot number, being alClient, takes what is left.
    pnlCCID = NewPanel(this, pnlCommonSetup, "pnlCCID", UiKit::alLeft, 200);
    pnlTestID = NewPanel(this, pnlCommonSetup, "pnlTestID", UiKit::alLeft, 200);
    pnlLotNo = NewPanel(this, pnlCommonSetup, "pnlLotNo", UiKit::alClient, 0);
    editCCID = NewSetupEdit(this, pnlCCID, "editCCID", "Color Comp ID");
    editTestID = NewSetupEdit(this, pnlTestID, "editTestID", "Test ID");
    editLotNo = NewSetupEdit(this, pnlLotNo, "editLotNo", "Lot No");

    RunOverviewChart = NewChart(this, tshProtocol, "RunOverviewChart", "Overview", "Time (seconds)", "Temperature");
    RunOverviewChart->SetAlign(UiKit::alBottom);
    RunOverviewChart->SetHeight(180);
    RunOverviewChart->Legend.Visible = false;
    // The temperature axis stands at 30 to 100 and does not follow the data, so protocols with
    // different targets are drawn to the same scale.
    RunOverviewChart->LeftAxis().Automatic = false;
    RunOverviewChart->LeftAxis().Minimum = 30;
    RunOverviewChart->LeftAxis().Maximum = 100;
    RunOverviewChart->SetShowChartBar(false);
    pnlProgramsTemps = NewPanel(this, tshProtocol, "pnlProgramsTemps", UiKit::alClient, 0);
    pnlPrograms = NewPanel(this, pnlProgramsTemps, "pnlPrograms", UiKit::alTop, 140);
    splitProgramsTemps = NewSplitter(this, pnlProgramsTemps, "splitProgramsTemps", UiKit::alTop);
    pnlTemps = NewPanel(this, pnlProgramsTemps, "pnlTemps", UiKit::alClient, 0);
    auto grid = [this](UiKit::TPanel* parent, const char* name, const char* band) {
        auto* g = Rtl::New<ViewKit::TZtCUIDxTreeList>(this);
        g->SetName(name);
        g->SetParent(parent);
        g->SetAlign(UiKit::alClient);
        g->Bands = {band};
        return g;
    };
    auto buttons = [this](UiKit::TPanel* parent, const char* panelName, std::array<ViewKit::TCUIActionButton*, 4>& row,
                          std::array<const char*, 4> names, std::array<UiKit::TAction*, 4> actions) {
        UiKit::TPanel* bar = NewPanel(this, parent, panelName, UiKit::alBottom, 28);
        // The buttons are made from the last to the first. Each is aligned to the right of the
        // same bar, so the order of creation takes part in the order on screen; keep it when
        // adding a button.
        for (int i = 3; i >= 0; --i) {
            row[static_cast<std::size_t>(i)] =
                NewButton(this, bar, names[static_cast<std::size_t>(i)], actions[static_cast<std::size_t>(i)], 28);
            // The text is cleared on the shared action, not on the button. AfterConstruction
            // clears the buttons' own captions once more.
            actions[static_cast<std::size_t>(i)]->Caption.clear();
        }
    };
    buttons(pnlPrograms, "pnlProgramButtons", ProgramButtons,
            {"btnAddProgramNew", "btnDelProgramNew", "btnMvUpProgramNew", "btnMvDwnProgramNew"},
            {actProgramAdd, actProgramDelete, actProgramMoveUp, actProgramMoveDown});
    buttons(pnlTemps, "pnlSegmentButtons", SegmentButtons,
            {"btnAddSegmentNew", "btnDelSegmentNew", "btnMvUpSegmentNew", "btnMvDwnSegmentNew"},
            {actSegmentAdd, actSegmentDelete, actSegmentMoveUp, actSegmentMoveDown});
    dxtlPrograms = grid(pnlPrograms, "dxtlPrograms", "Programs");
    dxtlTemps = grid(pnlTemps, "dxtlTemps", "Temperature Targets");

    // ---- Data
    pnlStatusNew = Rtl::New<ViewKit::TCUIPanel>(this);
    pnlStatusNew->SetName("pnlStatusNew");
    pnlStatusNew->SetParent(tshRun);
    pnlStatusNew->SetAlign(UiKit::alBottom);
    pnlStatusNew->SetHeight(56);
    pnlSamples = NewPanel(this, tshRun, "pnlSamples", UiKit::alLeft, 260);
    pnlSampleSelectorHost = NewPanel(this, pnlSamples, "pnlSampleSelectorHost", UiKit::alTop, 200);
    splitSampleSelector = NewSplitter(this, pnlSamples, "splitSampleSelector", UiKit::alTop);
    dtlSamples = grid(pnlSamples, "dtlSamples", "Samples");
    for (const auto& [name, caption, width] : {std::tuple{"tlcColor", "Color", 40}, std::tuple{"tlcSampleNo", "Pos", 40},
                                               std::tuple{"tlcSampleName", "Name", 140}}) {
        UiKit::TTreeListColumn c;
        c.Name = name;
        c.Caption = caption;
        c.Width = width;
        dtlSamples->AddColumn(c);
    }
    MemoSplitter = NewSplitter(this, tshRun, "MemoSplitter", UiKit::alLeft);
    // The log memo and its splitter start hidden, which leaves the Data page to the samples and
    // the charts. PagesChange still looks at the splitter's position before it gives the focus to
    // the sample grid.
    MemoSplitter->SetVisible(false);
    LogMemo = Rtl::New<UiKit::TCustomMemo>(this);
    LogMemo->SetName("LogMemo");
    LogMemo->SetParent(tshRun);
    LogMemo->SetAlign(UiKit::alLeft);
    LogMemo->SetVisible(false);
    pnlChartsBody = NewPanel(this, tshRun, "pnlChartsBody", UiKit::alClient, 0);
    pnlTopChartContainer = NewPanel(this, pnlChartsBody, "pnlTopChartContainer", UiKit::alTop, 200);
    TopSplitter = NewSplitter(this, pnlChartsBody, "TopSplitter", UiKit::alTop);
    pnlBotLeftChartContainer = NewPanel(this, pnlChartsBody, "pnlBotLeftChartContainer", UiKit::alLeft, 300);
    BotCenterSplitter = NewSplitter(this, pnlChartsBody, "BotCenterSplitter", UiKit::alLeft);
    pnlBotRightChartContainer = NewPanel(this, pnlChartsBody, "pnlBotRightChartContainer", UiKit::alClient, 0);
    TopChart = NewChart(this, pnlTopChartContainer, "TopChart", "Current Fluorescence", "Samples", "Fluorescence");
    LeftChart = NewChart(this, pnlBotLeftChartContainer, "LeftChart", "", "Time (seconds)", "Temperature");
    RightChart = NewChart(this, pnlBotRightChartContainer, "RightChart", "", "Time (seconds)", "Temperature");

    // The phase number indexes this table directly. Entry 0 is a filler, because the lamps are
    // counted from 1.
    static const char* const phaseHints[] = {"", "Connecting to instrument", "Setting seek temperature",
                                             "Seeking samples", "Running cycles"};
    for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) {
        auto* lamp = Rtl::New<ViewKit::TCUIPanel>(this);
        lamp->SetName("pnlPhase" + std::to_string(p));
        lamp->SetParent(pnlStatusNew);
        // Lamps are 18 wide and 22 apart: phase 1 stands at 8 and phase 4 at 74, ending at 92,
        // just before lblStages at 100. A further lamp would run into that label.
        lamp->SetBounds(8 + (p - 1) * 22, 8, 18, 18);
        lamp->SetCustomColorScheme(true);
        pnlPhase[static_cast<std::size_t>(p)] = lamp;
        PhaseHints[static_cast<std::size_t>(p)] = phaseHints[p];
    }
    lblStages = NewLabel(this, pnlStatusNew, "lblStages", 100, 8, 260);
    lblThisStage = NewLabel(this, pnlStatusNew, "lblThisStage", 8, 32, 352);
    pbThisStage = Rtl::New<UiKit::TProgressBar>(this);
    pbThisStage->SetName("pbThisStage");
    pbThisStage->SetParent(pnlStatusNew);
    pbThisStage->SetBounds(368, 32, 200, 16);
    lblProgressMsg = NewLabel(this, pnlStatusNew, "lblProgressMsg", 368, 8, 260);
    ProgressMsgTimer = Rtl::New<UiKit::TTimer>(this);
    ProgressMsgTimer->SetName("ProgressMsgTimer");
    ProgressMsgTimer->SetEnabled(false);
    // The timer is used as a single shot: it clears the message and switches itself off.
    // DisplayProgressMsg starts it again with the next message.
    ProgressMsgTimer->OnTimer = [this](Rtl::TObject*) {
        lblProgressMsg->SetCaption("");
        ProgressMsgTimer->SetEnabled(false);
    };
    timRefreshRate = Rtl::New<UiKit::TTimer>(this);
    timRefreshRate->SetName("timRefreshRate");
    timRefreshRate->SetEnabled(false);
    // The interval of 0 is needed for the first SetRefreshRate. That method returns early when the
    // rate is unchanged, so a timer that already stood at 1000 would not be enabled by
    // Initialize's call with 1000.
    timRefreshRate->SetInterval(0);

    // ---- Run Notes
    lblNotes = Rtl::New<UiKit::TLabel>(this);
    lblNotes->SetParent(tshNotes);
    lblNotes->SetAlign(UiKit::alTop);
    lblNotes->SetCaption("Run Notes:");
    memNotes = Rtl::New<UiKit::TCustomMemo>(this);
    memNotes->SetName("memNotes");
    memNotes->SetParent(tshNotes);
    memNotes->SetAlign(UiKit::alClient);
    lblNotes->SetFocusControl(memNotes);

    // ---- Actions and the bottom tool bar
    actEditInstrument = NewRunAction(this, "actEditInstrument", "Edit", "Edit...", "Edit the currently selected instrument");
    actRunAdd10Cycles = NewRunAction(this, "actRunAdd10Cycles", "Run", "+ 10 Cycles", "Add 10 cycles to the current program");
    actRunNextProgram = NewRunAction(this, "actRunNextProgram", "Run", "&End Program", "Skip to Next Program");
    actEditInstrument->OnExecute = [this](Rtl::TObject* s) { actEditInstrumentExecute(s); };
    actRunAdd10Cycles->OnExecute = [this](Rtl::TObject* s) { actRunAdd10CyclesExecute(s); };
    actRunNextProgram->OnExecute = [this](Rtl::TObject* s) { actRunNextProgramExecute(s); };
    // One action's update handler works out the state of all the run actions, the notes field and
    // the progress controls together. UpdateActions on aclRun is therefore enough to bring them
    // all up to date.
    actViewInstruments->OnUpdate = [this](Rtl::TObject* s) { aclRunUpdate(s); };
    actColorCompOff = Rtl::New<UiKit::TAction>(this);
    actColorCompOff->SetName("actColorCompOff");
    actColorCompOff->Caption = "Color Comp";
    actColorCompOff->SetActionList(aclBase);
    // Room for four buttons of 100 with 4 between them, as a first value. WMRecalcToolbar replaces
    // it with the width of the buttons that are visible.
    tbarRight->SetWidth(4 * 104);
    btnRun = NewButton(this, tbarRight, "btnRun", actRunStart, 100);
    btnAdd10Cycles = NewButton(this, tbarRight, "btnAdd10Cycles", actRunAdd10Cycles, 100);
    btnNextPgm = NewButton(this, tbarRight, "btnNextPgm", actRunNextProgram, 100);
    btnMultiColorComp = Rtl::New<ViewKit::TZtCUIMultiButton>(this);
    btnMultiColorComp->SetName("btnMultiColorComp");
    btnMultiColorComp->SetParent(tbarRight);
    btnMultiColorComp->SetAlign(UiKit::alRight);
    btnMultiColorComp->SetWidth(100);
    btnMultiColorComp->SetCaption("Color Comp");
    // The positions of these items are the numbers btnMultiColorCompClick decides by: 0 runs the
    // action that switches compensation off, 1 offers the ones in use and 2 the ones in the
    // database. Items must be added in this order.
    btnMultiColorComp->AddItem("CCToggle", "Color Comp", actColorCompOff);
    btnMultiColorComp->AddItem("InUse", "In Use");
    btnMultiColorComp->AddItem("InDataBase", "In Database");
    btnMultiColorComp->SetItemIndex(0);
    btnMultiColorComp->SetVisible(false);

    // ---- Chart designers, selections, sources
    TempHistDesigner = Rtl::New<DeviceViews::TZDTempHistDesigner>(this);
    TempHistDesigner->SetName("TempHistDesigner");
    TempHistDesigner->SetChartBarClass("TTempHistChartBar");
    TempHistDesigner->SetDisplayName("Temperature History");
    FluorHistDesigner = Rtl::New<DeviceViews::TZDFluorHistDesigner>(this);
    FluorHistDesigner->SetName("FluorHistDesigner");
    FluorHistDesigner->SetChartBarClass("TFluorHistChartBar");
    FluorHistDesigner->SetDisplayName("Fluorescence History");
    CurFluorDesigner = Rtl::New<DeviceViews::TZDCurFluorDesigner>(this);
    CurFluorDesigner->SetName("CurFluorDesigner");
    CurFluorDesigner->SetChartBarClass("TCurFluorChartBar");
    CurFluorDesigner->SetDisplayName("Current Fluorescence");
    // The designers stay inactive until the Data page is shown, because RecreateCharts passes over
    // inactive ones. PagesChange switches them on and off with the page.
    for (BaseViews::TChartDesigner* d : std::initializer_list<BaseViews::TChartDesigner*>{TempHistDesigner, FluorHistDesigner, CurFluorDesigner})
        d->SetActive(false);
    auto selection = [this](const char* name) {
        auto* s = Rtl::New<BaseViews::TSelectionList>(this);
        s->SetName(name);
        return s;
    };
    // One sample selection serves all three charts, so samples picked in one are picked in the
    // others. The temperature selections are separate, one for each chart. DoTransferFromObject
    // later puts the analysis source's selection in the place of the shared one for sample charts.
    SampleSelection = selection("SampleSelection");
    TempHistSelection = selection("TempHistSelection");
    LeftTempHistSel = selection("LeftTempHistSel");
    RightTempHistSel = selection("RightTempHistSel");

    RunObjectSource = Rtl::New<TRunTextSource>(this);
    RunObjectSource->SetName("RunObjectSource");
    // The data points below name properties that TRunTextSource answers itself from the run's
    // accessors; the names here and in that class have to stay the same.
    RunObjectSource->SetMetaClassName("EMRun");
    RunObjectSource->SetActive(true);
    RunGUIBroker = Rtl::New<ViewKit::TOSGUIBroker>(this);
    RunGUIBroker->SetName("RunGUIBroker");
    RunGUIBroker->CursorName = "c1";
    RunGUIBroker->SetObjectSource(RunObjectSource);
    RunGUIBroker->AddDataPoint(editCCID, "UserColorCompID");
    RunGUIBroker->AddDataPoint(editLotNo, "LotNo");
    RunGUIBroker->AddDataPoint(editTestID, "TestID");
    RunGUIBroker->AddDataPoint(memNotes, "Notes");
    SegmentsSource->SetMetaClassName("EMRunSegment");
    // The segment's properties in the model's declared order (the catalogue has no entry for the class).
    SegmentsSource->SetPropertyNames({"DefaultSlope", "HasAcquisitions", "IsHighResolution", "Hold", "HoldHigh",
                                      "HoldLow", "MinSlope", "MaxSlope", "Slope", "StepDelay", "StepSize", "Target",
                                      "Target2"});

    // ---- Grid columns
    auto column = [this](UiKit::TTreeList* grid, auto* c, const char* name, const char* caption, const char* field) {
        // The column's name serves twice: as the component name and as the key for ColumnByName,
        // by which SetupColumn and the editor hooks find the column again. All the texts are
        // filled in before AddTo passes the column to the grid.
        c->SetName(name);
        c->ColumnName = name;
        c->Caption = caption;
        c->FieldName = field;
        c->AddTo(grid);
        return c;
    };
    dlcProgramName = column(dxtlPrograms, Rtl::New<ViewKit::TQbcDxTreeListColumn>(this), "dlcProgramName", "Program Name", "Name");
    dlcCycles = column(dxtlPrograms, Rtl::New<ViewKit::TQbcDxTreeListSpinColumn>(this), "dlcCycles", "Cycles", "Cycles");
    dlcAnalysisMode =
        column(dxtlPrograms, Rtl::New<ViewKit::TQbcDxTreeListColumn>(this), "dlcAnalysisMode", "Analysis Mode", "AnalysisMode");
    {
        // These two modes are a first filling. TransferFromObject replaces the list with the modes
        // that the loaded program list offers.
        UiKit::TTreeListColumn& mode = dxtlPrograms->Column(dxtlPrograms->ColumnByName("dlcAnalysisMode"));
        mode.Editor = UiKit::ekPick;
        mode.PickItems = {"None", "Quantification"};
    }
    dlcTargetTemp = column(dxtlTemps, Rtl::New<ViewKit::TQbcDxTreeListSpinColumn>(this), "dlcTargetTemp", "Target (°C)", "Target");
    dlcHold = column(dxtlTemps, Rtl::New<ViewKit::TZDTreeListTimeColumn>(this), "dlcHold", "Hold (hh:mm:ss)", "Hold");
    dlcSlope = column(dxtlTemps, Rtl::New<ViewKit::TQbcDxTreeListSpinColumn>(this), "dlcSlope", "Ramp Rate (°C/s)", "Slope");
    dlcSecTarget =
        column(dxtlTemps, Rtl::New<ViewKit::TQbcDxTreeListSpinColumn>(this), "dlcSecTarget", "Sec Target (°C)", "Target2");
    // The tag tells the two target columns apart for dlcTargetTempValidate: with tag 1 a value of
    // 0 is accepted as no second target, while the first target has 0 raised to the lowest allowed
    // temperature.
    dxtlTemps->Column(dxtlTemps->ColumnByName("dlcSecTarget")).Tag = 1;
    dlcStepSize = column(dxtlTemps, Rtl::New<ViewKit::TQbcDxTreeListSpinColumn>(this), "dlcStepSize", "Step Size (°C)", "StepSize");
    dlcStepDelay =
        column(dxtlTemps, Rtl::New<ViewKit::TQbcDxTreeListSpinColumn>(this), "dlcStepDelay", "Step Delay (cycles)", "StepDelay");
    // Ramp rate and step size need their decimal editors from the start. SetupColumn runs again
    // for them when the limits of the model or of the current segment become known.
    SetupColumn(dxtlTemps, dlcSlope);
    SetupColumn(dxtlTemps, dlcStepSize);
    HookSegmentEditors();
    // For Hold the two handlers work as a pair: the translation turns the typed time into seconds,
    // or into an empty value when it is no time, and the validation refuses an empty or
    // non-positive value.
    SegmentsSource->OnValidateUpdate = [this](ViewKit::TQblObjectSource*, int row, int index, const Rtl::Variant& v) {
        return SegmentsSourceValidateUpdate(row, index, v);
    };
    SegmentsSource->OnTranslateValue = [this](ViewKit::TQblObjectSource*, int row, int index, Rtl::Variant& v,
                                              ViewKit::TQblTranslateDirection direction) {
        SegmentsSourceTranslateValue(row, index, v, direction);
    };
    // The sources' changes are expected on the main thread only.
    auto offMainThread = [](const char* text) {
        return [text](ViewKit::TQblObjectSource*, int, int, int) {
            if (!Core::isMainThread()) Core::OutputDebugString(text);
        };
    };
    // The base pane has a handler of its own on this source, so it is kept and called first.
    // Assigning a new handler alone would cut the base pane off from changes of the program list.
    const auto listChanged = ProgramListSource->OnSourceChanged;
    ProgramListSource->OnSourceChanged = [listChanged](ViewKit::TQblObjectSource* s, int kind, int row, int column) {
        if (listChanged) listChanged(s, kind, row, column);
        if (!Core::isMainThread())
            Core::OutputDebugString("ProgramListSourceSourceChanged called from outside the main thread.");
    };
    // The handlers of these two sources only write a debug line when a change comes from another
    // thread. They change no state and do not stop the update.
    ProgramsSource->OnSourceChanged = offMainThread("ProgramsSourceChanged called from outside the main thread.");
    SegmentsSource->OnSourceChanged = offMainThread("SegmentsSourceChanged called from outside the main thread.");

    // ---- Charts: three links each, the temperature link with its own selection
    struct TChartLinks {
        BaseViews::TBaseDesignedChart* Chart;
        BaseViews::TSelectionList* Temperatures;
        int First;
    };
    for (const TChartLinks& c : {TChartLinks{TopChart, TempHistSelection, 0}, TChartLinks{LeftChart, LeftTempHistSel, 0},
                                 TChartLinks{RightChart, RightTempHistSel, 1}}) {
        // The order of the links gives their index: 0 is the fluorescence history, 1 the
        // temperature history and 2 the current fluorescence. The First values above count on it,
        // so the right chart opens on the temperature history and the other two on the
        // fluorescence history.
        const std::pair<BaseViews::IChartDesigner*, BaseViews::ISelectionList*> links[] = {
            {FluorHistDesigner, SampleSelection}, {TempHistDesigner, c.Temperatures}, {CurFluorDesigner, SampleSelection}};
        for (const auto& [designer, selections] : links) {
            BaseViews::TDesignerLink* link = c.Chart->DesignerLinks().Add();
            link->SetDesigner(designer);
            link->SetSelections(selections);
        }
        // The links must be in place before SetLinkIndex chooses among them.
        c.Chart->SetShowChartBar(true);
        c.Chart->SetLinkIndex(c.First);
    }
    RunOverviewChart->OnChartBarCreated = [this](BaseViews::IZDChartBar* bar) { RunOverviewChartChartBarCreated(bar); };

    // ---- Refresh controls of the status panel
    tkbRefreshRate = Rtl::New<UiKit::TTrackBar>(this);
    tkbRefreshRate->SetName("tkbRefreshRate");
    tkbRefreshRate->SetParent(pnlStatusNew);
    tkbRefreshRate->SetBounds(576, 8, 80, 20);
    // The bar counts whole seconds from 1 to 60, while the timer counts milliseconds;
    // tkbRefreshRateChange multiplies by 1000. The change handler is set only after the first
    // position, so building the bar does not alter the rate.
    tkbRefreshRate->SetRange(1, 60);
    tkbRefreshRate->SetPosition(1);
    tkbRefreshRate->SetVisible(false);
    tkbRefreshRate->OnChange = [this](Rtl::TObject* s) { tkbRefreshRateChange(s); };
    RefreshHint = "Chart refresh rate in seconds";
    btnRefreshCharts = Rtl::New<UiKit::TSpeedButton>(this);
    btnRefreshCharts->SetName("btnRefreshCharts");
    btnRefreshCharts->SetParent(pnlStatusNew);
    btnRefreshCharts->SetBounds(576, 30, 120, 20);
    btnRefreshCharts->SetCaption("Refresh (10 sec.)");
    btnRefreshCharts->SetVisible(false);
    btnRefreshCharts->OnClick = [this](Rtl::TObject* s) { btnRefreshChartsClick(s); };
    timRefreshRate->OnTimer = [this](Rtl::TObject* s) { timRefreshRateTimer(s); };

    // ---- Layout: the designed proportions are kept as the pane changes size.
    TopSplitter->OnMoved = [this](Rtl::TObject* s) { ChartSplitterMoved(s); };
    BotCenterSplitter->OnMoved = [this](Rtl::TObject* s) { ChartSplitterMoved(s); };
    pnlChartsBody->OnResize = [this](Rtl::TObject* s) { pnlChartsBodyResize(s); };
    splitProgramsTemps->OnMoved = [this](Rtl::TObject* s) { splitProgramsTempsMoved(s); };
    pnlProgramsTemps->OnResize = [this](Rtl::TObject* s) { pnlProgramsTempsResize(s); };
    pnlCommonSetup->OnResize = [this](Rtl::TObject* s) { pnlCommonSetupResize(s); };
    OnResize = [this](Rtl::TObject*) { fixBug1921(); };
    // The designed sizes: the panes' width and height as the form lays them out at 800 x 560.
    TopChartRatio = 200.0F / 420.0F;
    // With this ratio of about 0.556 a charts area 900 wide gives the left chart 500. The ratios
    // are replaced by ChartSplitterMoved as soon as the user drags a splitter.
    LeftChartRatio = 300.0F / 540.0F;
    // Until this is set, pnlChartsBodyResize leaves the panels alone; size changes during
    // construction thus cannot lay them out by ratios that have no value yet.
    ChartRatiosValid = true;

    btnRun->SetAction(actRunStart);
    // Both aborted stages carry the error flag, so they colour the lamp of the stage that was left
    // and not phase 4 as such. The not-started stage has phase 1, which makes lamp 1 the red one
    // when a start fails or is aborted before cycling.
    FStageManager = std::make_unique<TRunStageManager>(this);
    NotStartedStage = FStageManager->AddStage(new TNotStartedStage(1, "", false));
    AbortedWithErrorStage = FStageManager->AddStage(new TRunStage(4, "Run was aborted w/error...", true));
    AbortedStage = FStageManager->AddStage(new TRunStage(4, "Run was aborted...", true));
    CompleteStage = FStageManager->AddStage(new TCompleteStage(4, "", false));
    RunningStage = FStageManager->AddStage(new TRunningStage(4, "", false));
    for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) PaintPhase(p);
    lblProgressMsg->SetCaption("");
}

TTabbedRunPane::~TTabbedRunPane() = default;

// Finds the page by its panel. A panel that is not one of the pages changes nothing, and a page
// already shown is not handled again, because the index is compared before and after.
void TTabbedRunPane::ActivatePage(UiKit::TPanel* sheet) {
    const int before = Pages->ActivePageIndex();
    for (int i = 0; i < Pages->PageCount(); ++i)
        if (Pages->Pages(i) == sheet) Pages->SetActivePageIndex(i);
    // A tab shown by code gets the handling of a clicked one: a start shows the Data tab, and without it the
    // live charts' designers stayed inactive and the run's charts empty until the user changed tabs.
    if (Pages->ActivePageIndex() != before) PagesChange(Pages);
}

// ---- Tool-bar run state

void TTabbedRunPane::SetTBRunState(TTBRunState value) {
    // A repeated state costs nothing: no button change, no action update and no repaint.
    // AfterInsertIntoFrame relies on this and calls UpdateTBRunState itself when the state has not
    // changed.
    if (value == TBRunState) return;
    TBRunState = value;
    UpdateTBRunState();
}

void TTabbedRunPane::UpdateTBRunState() {
    // One button serves for both start and abort. It offers the start only before a run or after
    // its end; while preparing, setting up, cycling or aborting it carries the abort action. The
    // action update afterwards decides whether that action is enabled.
    btnRun->SetAction(TBRunState == trNotStarted || TBRunState == trDone ? actRunStart : actRunAbort);
    aclRun->UpdateActions();
    Repaint();
}

// Derives the tool-bar state from the model alone, for a pane that has seen no events of this run.
// It can give only not started, cycling or done; preparing, setting up and aborting are steps
// known from the pane's own start and abort and from the run's events. Without a run the state is
// not started.
TTBRunState TTabbedRunPane::GetInitialTBRunState() {
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    switch (run ? run->GetState() : rsNotStarted) {
    case rsActive: return trCycling;
    case rsAborted:
    case rsCompleted:
    case rsError: return trDone;
    default: return trNotStarted;
    }
}

// Brings the stage in line with the state stored in the run, for a freshly loaded run or a start
// that did not lead to an active run. Without a run the current stage stays.
void TTabbedRunPane::SetStageFromRunState() {
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    if (!run) return;
    switch (run->GetState()) {
    case rsNotStarted: FStageManager->SetStage(NotStartedStage); break;
    case rsActive: FStageManager->SetStage(RunningStage); break;
    case rsAborted: FStageManager->SetStage(AbortedStage); break;
    case rsCompleted: FStageManager->SetStage(CompleteStage); break;
    case rsError: FStageManager->SetStage(AbortedWithErrorStage); break;
    }
}

// ---- The display

void TTabbedRunPane::PaintPhase(TPhaseIndex phase) {
    // An inactive lamp takes the status panel's own colour and so blends into it. The colour is
    // also kept in FPhaseColors in the kit's form, while the lamp itself is given the ARGB form.
    UiKit::TColor color = FromArgb(pnlStatusNew->Color());
    switch (FStageManager->Phase(phase)) {
    case psInactive: break;
    case psActive: color = UiKit::clYellow; break;
    case psError: color = UiKit::clRed; break;
    case psComplete: color = UiKit::clGreen; break;
    }
    FPhaseColors[static_cast<std::size_t>(phase)] = color;
    pnlPhase[static_cast<std::size_t>(phase)]->SetColor(Argb(color));
}

// Called by the stage manager after the phases have changed. All the lamps are painted again,
// since one stage may change several. The text and the bar of the former stage are cleared, so
// whoever wants a text in lblThisStage must set it after SetStage. The charts are rebuilt even
// when the Data page is hidden, but without resetting their channel choices.
void TTabbedRunPane::StageActivated(TRunStage* stage) {
    for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) PaintPhase(p);
    lblStages->SetCaption(stage ? stage->GetCaption() : std::string());
    lblStages->Repaint();
    lblThisStage->SetCaption("");
    lblThisStage->Repaint();
    pbThisStage->SetPosition(0);
    pnlStatusNew->Repaint();
    RecreateCharts(false, false);
}

// Formats a program that is not yet the current one, from the caller's values, without touching
// FCyclingInfo. Only the number of programs is read from the list. An over-long name is cut by the
// buffer, not written past it.
std::string TTabbedRunPane::CyclingText(std::int32_t programNo, const std::string& name, std::int32_t cycle,
                                        std::int32_t cycles) {
    const std::int32_t count = GetPrograms() ? GetPrograms()->GetCount() : 0;
    char text[320];
    std::snprintf(text, sizeof text, "Program %d of %d (%s), cycle %d of %d.", programNo, count, name.c_str(), cycle,
                  cycles);
    return text;
}

// Formats the stored position of the run, for example "Program 2 of 3 (Amplify), cycle 5 of 45.".
// FCyclingInfo must have been brought up to date before the call.
std::string TTabbedRunPane::BuildCyclingInfoString() {
    char text[320];
    std::snprintf(text, sizeof text, "Program %d of %d (%s), cycle %d of %d.", FCyclingInfo.ProgramNo,
                  FCyclingInfo.ProgramCount, FCyclingInfo.ProgramName.c_str(), FCyclingInfo.Cycle,
                  FCyclingInfo.CycleCount);
    return text;
}

// Reads the cycle count anew from the protocol, which has changed when cycles were added to the
// current program. ProgramNo counts from 1 and the list from 0, so program 2 is read at index 1.
// With a number outside the list the former count is kept and shown.
void TTabbedRunPane::UpdateCycleCountDisplay() {
    Intf<Instr::IEMRunProgramList> programs = GetPrograms();
    Intf<IEMRunProgram> program = programs && FCyclingInfo.ProgramNo >= 1 && FCyclingInfo.ProgramNo <= programs->GetCount()
                                      ? programs->GetPrograms(FCyclingInfo.ProgramNo - 1)
                                      : nullptr;
    if (program) FCyclingInfo.CycleCount = program->GetCycles();
    lblThisStage->SetCaption(BuildCyclingInfoString());
}

// The timer is stopped before it is set up again, so a second message within the time of the first
// gets its full time and is not cleared by the earlier one's end.
void TTabbedRunPane::DisplayProgressMsg(const std::string& text, int milliseconds) {
    ProgressMsgTimer->SetEnabled(false);
    ProgressMsgTimer->SetInterval(milliseconds);
    lblProgressMsg->SetCaption(text);
    ProgressMsgTimer->SetEnabled(true);
}

// Bad values are reported to the debug output and leave the bar as it was; nothing is clamped.
// Callers must give a range that includes the position.
void TTabbedRunPane::SetStageBar(int min, int max, int position) {
    if (min > max) {
        Core::OutputDebugString("Min is greater than the Max!");
        return;
    }
    if (position < min || position > max) {
        Core::OutputDebugString("Position not in range of Min/Max!");
        return;
    }
    // Never leave the minimum above the maximum on the way.
    if (min > pbThisStage->Max()) {
        // Example: from 0 to 45 the bar goes to 50 to 95. Setting the minimum first would put 50
        // above the old maximum of 45, so the maximum goes first. Going back from 50 to 95 to 0 to
        // 45 takes the other branch, where the minimum of 0 goes first.
        pbThisStage->SetMax(max);
        pbThisStage->SetMin(min);
    } else {
        pbThisStage->SetMin(min);
        pbThisStage->SetMax(max);
    }
    // The position comes last, when both ends of the range are the new ones.
    pbThisStage->SetPosition(position);
}

// Called on each refresh tick of an active run. What the bar measures depends on the program's
// analysis mode: cycles for a quantification, the temperature for melting curves and colour
// compensation. In other modes, and without a valid current program, the bar is left alone.
void TTabbedRunPane::UpdateStageProgress() {
    Intf<Instr::IEMRunProgramList> programs = GetPrograms();
    if (!programs || FCyclingInfo.ProgramNo < 1 || FCyclingInfo.ProgramNo > programs->GetCount()) return;
    Intf<IEMRunProgram> program = programs->GetPrograms(FCyclingInfo.ProgramNo - 1);
    if (!program) return;
    const std::string mode = Rtl::LowerCase(program->GetAnalysisMode());
    if (mode == "quantification") {
        SetStageBar(0, FCyclingInfo.CycleCount, FCyclingInfo.Cycle);
        return;
    }
    if (mode != "melting curves" && mode != "color compensation") return;
    Intf<IBaseRun> run = Rtl::Supports<IBaseRun>(GetEMRoot());
    Intf<IEMTemperatureLog> log = run ? run->GetTemperatureLog() : nullptr;
    if (!log || log->GetCount() == 0) return;
    // The newest logged temperature is the position, and it also starts the range. The segments'
    // targets then widen the range to both sides, so the position can never fall outside it. At 72
    // degrees with targets of 95 and 40 the bar runs from 40 to 95 and stands at 72; at 97 degrees
    // its end moves up to 97.
    const int t = static_cast<int>(std::lround(log->GetTemperatures(log->GetCount() - 1)));
    int lo = t, hi = t;
    Intf<IEMRunSegmentList> segments = program->GetSegments();
    const std::int32_t n = ItemCount(segments.get());
    for (std::int32_t i = 0; i < n; ++i)
        if (Intf<IEMRunSegment> segment = segments->GetSegments(i)) {
            lo = std::min(lo, static_cast<int>(segment->GetTarget()));
            hi = std::max(hi, static_cast<int>(segment->GetTarget()));
        }
    SetStageBar(lo, hi, t);
}

// ---- The pane's own steps

void TTabbedRunPane::BeforeStartRun() {
    // Puts the pane into its state for a start before the run does its work. The preparing state
    // blocks closing the pane, and a cycle count of 0 keeps the add-cycles command off until
    // cycling reports a real one. The not-started stage clears old lamps, and showing the Data
    // page activates the chart designers.
    TRunPane::BeforeStartRun();
    SetTBRunState(trPreparing);
    FCyclingInfo.CycleCount = 0;
    FCyclingInfo.ProgramNo = 1;
    FStageManager->SetStage(NotStartedStage);
    ActivatePage(tshRun);
}

void TTabbedRunPane::AfterStartRun(bool failed) {
    TRunPane::AfterStartRun(failed);
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    // After a start that worked, the run's events move the display on, so nothing is done here. In
    // all other cases the state is taken from the model, which also ends the preparing state and
    // lets the pane be closed again.
    if (!failed && run && run->GetState() == rsActive) return;
    SetTBRunState(GetInitialTBRunState());
    AddMessage("");
    SetStageFromRunState();
    // This finds the failure only while the caller is still handling it, so AfterStartRun(true)
    // has to be called from inside the catch. The exception is rethrown locally just to learn its
    // type: an invalid protocol brings up the protocol page where it can be corrected. Other kinds
    // are dropped here, and the caller's own handling of the failure is not affected.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const Instr::EInvalidRunProtocol&) {
            ActivatePage(tshProtocol);
        } catch (...) {
        }
    }
}

// The tool bar goes to aborting at once, ahead of the run's own event, and the label and panel are
// repainted directly so the message does not wait for the next paint. The text is set without the
// message timer and so is not cleared after some seconds like other progress messages.
void TTabbedRunPane::DoBeforeAbortRun() {
    TRunPane::DoBeforeAbortRun();
    SetTBRunState(trAborting);
    lblProgressMsg->SetCaption("Aborting run...");
    lblProgressMsg->Repaint();
    pnlStatusNew->Repaint();
}

// While a start is being prepared the pane may not be closed, since the start sequence is still
// using it; the base pane is not even asked. In all other states the base pane decides.
void TTabbedRunPane::CloseQuery(Rtl::TObject* sender, bool& canClose) {
    if (TBRunState == trPreparing) {
        canClose = false;
        return;
    }
    TRunPane::CloseQuery(sender, canClose);
}

// ---- Run events

void TTabbedRunPane::HandleRunArticle(Instr::IEMRunArticle* article) {
    // The article's run and the pane's run are compared as persistent objects and not by interface
    // pointer, because the two may be different interfaces of the same run. An article for another
    // run, or one whose run cannot be compared, is dropped.
    Intf<Instr::IEMRun> run = article->GetRun();
    Intf<BaseStore::IEMRoot> mine = GetEMRoot();
    Intf<BaseRuntime::IIntfPersistent> a = Rtl::Supports<BaseRuntime::IIntfPersistent>(run);
    Intf<BaseRuntime::IIntfPersistent> b = Rtl::Supports<BaseRuntime::IIntfPersistent>(mine);
    if (!a || !b || !BaseRuntime::SameInstance(a.get(), b.get())) {
        Core::OutputDebugString("Run article intended for a different run");
        return;
    }
    Intf<Instr::IEMRunProgramList> programs = GetPrograms();
    const std::int32_t programCount = programs ? programs->GetCount() : 0;
    // The events count programs from 1. A number outside the list gives a null program, and the
    // callers below then show 0 cycles.
    auto programAt = [&](std::int32_t number) -> Intf<IEMRunProgram> {
        return programs && number >= 1 && number <= programCount ? programs->GetPrograms(number - 1) : nullptr;
    };
    const Instr::TEMRunEventData data = article->GetEventData();
    switch (article->GetEventType()) {
    case Instr::retStart:
        SetTBRunState(trSettingUp);
        AddMessage("Starting");
        break;
    case Instr::retStartCycling: {
        // The stage must change before the caption is set: StageActivated clears lblThisStage, so
        // the other order would lose the text.
        FStageManager->SetStage(RunningStage);
        SetTBRunState(trCycling);
        Intf<IEMRunProgram> first = programAt(1);
        // No segment event has come yet, so the position is assumed to be the beginning: program
        // 1, cycle 1, segment 1. The next retSegment event overwrites all of it with the run's
        // real position.
        FCyclingInfo = TCyclingInfo{1, programCount, ObjectName(first.get()), 1, first ? first->GetCycles() : 0, 1,
                                    first ? ItemCount(first->GetSegments().get()) : 0};
        lblThisStage->SetCaption(BuildCyclingInfoString());
        break;
    }
    case Instr::retSegment: {
        // The event's data has a fixed layout: the program number at byte 0, its name as a short
        // string at 4, then segment number, segment count and cycle at 208, 212 and 216. The
        // offsets must agree with the side that fills the event.
        FCyclingInfo.ProgramNo = data.Get<std::int32_t>(0);
        FCyclingInfo.ProgramName = ShortString(data, 4);
        FCyclingInfo.SegmentNo = data.Get<std::int32_t>(208);
        FCyclingInfo.SegmentCount = data.Get<std::int32_t>(212);
        FCyclingInfo.Cycle = data.Get<std::int32_t>(216);
        FCyclingInfo.ProgramCount = programCount;
        // The protocol's count, which +10 cycles may have raised since the event was made.
        Intf<IEMRunProgram> program = programAt(FCyclingInfo.ProgramNo);
        // A program that is not in the list gives 0 cycles, and with that the add-cycles command
        // is disabled, as it needs at least 2.
        FCyclingInfo.CycleCount = program ? program->GetCycles() : 0;
        lblThisStage->SetCaption(BuildCyclingInfoString());
        break;
    }
    case Instr::retAdditionalCycles: {
        // Byte 0 is a flag for failure, not for success; the program number follows at byte 4.
        // When the cycles went to a program other than the current one, nothing is shown, since
        // the display concerns the current program alone.
        const bool notAdded = data.Bytes[0] != 0;
        const std::int32_t programNo = data.Get<std::int32_t>(4);
        if (notAdded) {
            DisplayProgressMsg("10 cycles were NOT added (program already completed).", 5000);
        } else if (programNo == FCyclingInfo.ProgramNo) {
            UpdateCycleCountDisplay();
            char text[64];
            std::snprintf(text, sizeof text, "10 cycles were added to program %d.", programNo);
            DisplayProgressMsg(text, 5000);
        }
        break;
    }
    case Instr::retEndProgram: {
        const std::int32_t ended = data.Get<std::int32_t>(0);
        char text[64];
        std::snprintf(text, sizeof text, "Ended program %d...", ended);
        DisplayProgressMsg(text, 5000);
        // Announces the next program before its first segment event arrives. After program 1 of 3
        // the label reads "Program 2 of 3", cycle 1. FCyclingInfo is deliberately left on the
        // ended program until the run reports the new one. After the last program the stored
        // position stays on show.
        if (programCount > ended) {
            Intf<IEMRunProgram> next = programAt(ended + 1);
            lblThisStage->SetCaption(CyclingText(ended + 1, ObjectName(next.get()), 1, next ? next->GetCycles() : 0));
        } else {
            lblThisStage->SetCaption(BuildCyclingInfoString());
        }
        break;
    }
    case Instr::retMessage: AddMessage(ShortString(data, 0)); break;
    case Instr::retAborting: SetTBRunState(trAborting); break;
    case Instr::retAbort:
        // The stage marks the lamp of the stage that was active until now, so this event must come
        // while that stage is still set. The done state then gives the run button its start action
        // back.
        FStageManager->SetStage(AbortedStage);
        SetTBRunState(trDone);
        break;
    case Instr::retComplete:
        SetTBRunState(trDone);
        FStageManager->SetStage(CompleteStage);
        break;
    case Instr::retError:
        FStageManager->SetStage(AbortedWithErrorStage);
        SetTBRunState(trDone);
        break;
    default: Core::OutputDebugString("Unhandled Run event type"); break;
    }
}


// ---- Construction and destruction

void TTabbedRunPane::AfterConstruction() {
    // The ratio is set to the designed 140 of 360 first; the handler then replaces it with the
    // real proportion if the panel already has a height. Without a height the designed value stays
    // for the first resize.
    TRunPane::AfterConstruction();
    ProgramsTempsRatio = 140.0 / 360.0;
    splitProgramsTempsMoved(this);
    for (auto* b : ProgramButtons) b->SetCaption("");
    for (auto* b : SegmentButtons) b->SetCaption("");
    btnMultiColorComp->OnBeforeSelectionOpen = [this](Rtl::TObject* s) { BeforeSelectionOpen(s); };
    btnMultiColorComp->OnAfterSelectionClose = [this](Rtl::TObject* s) { AfterSelectionClose(s); };
    btnMultiColorComp->OnClick = [this](Rtl::TObject* s) { btnMultiColorCompClick(s); };
    actColorCompOff->OnExecute = [this](Rtl::TObject* s) { actColorCompOffExecute(s); };
    // The two dialogs are held as replaceable functions, so the click handler asks through them
    // and does not depend on the dialogs themselves.
    ChooseCCInUse = BasePanes::CCSelected;
    ChooseCCInDatabase = BasePanes::CCAvailable;
}

void TTabbedRunPane::BeforeDestruction() {
    // Everything that could still call into the pane is cut off before the base class takes it
    // apart: articles first, then the program list's change handler, the segment broker's row
    // callback and the stages with their link to the pane. A failure here is reported to the
    // application and does not keep the base class's own step from running.
    try {
        // The base pane holds every article subscription of the pane and lets go of them all.
        UnsubscribeArticles();
        if (FWatchedPrograms)
            FWatchedPrograms->RemoveModifiedHandler(
                BaseStore::TModificationEvent::Bind<&TTabbedRunPane::handleProgramsChanges>(this));
        FWatchedPrograms = nullptr;
        SetSegmentsBroker(nullptr);
        FStageManager.reset();
    } catch (...) {
        if (Rtl::TApplication* program = Rtl::Application()) program->HandleException(this, std::current_exception());
    }
    TRunPane::BeforeDestruction();
}

// ---- Model links

Intf<Rtl::IInterface> TTabbedRunPane::Experiment() {
    // The experiment is reached through the run object and not through an interface, so a pane
    // without a model object, or with one that is not a TEMRun, has no experiment. Callers must
    // reckon with null.
    auto* run = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()));
    return run ? Intf<Rtl::IInterface>(run->GetExperiment()) : nullptr;
}

Intf<BaseStore::IEMRoot> TTabbedRunPane::ProgramListRoot() { return Rtl::Supports<BaseStore::IEMRoot>(GetPrograms()); }

BaseViews::TfrmSampleSelector* TTabbedRunPane::GetSelector() {
    // The selector is looked for once. The flag is set only after both the experiment and the
    // model service are there, so a call that comes too early can be repeated later. From then on
    // a missing extension or class is remembered as "no selector", and the stored null is
    // returned.
    if (SelectorAsked) return Selector;
    Intf<BaseStore::IEMRoot> experiment = Rtl::Supports<BaseStore::IEMRoot>(Experiment());
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    if (!experiment || !model) return nullptr;
    SelectorAsked = true;
    Intf<BaseStore::IExpModelExtension> extension = model->FindExtension(experiment->GetObjectClass().get());
    Rtl::TClass selectorClass = extension ? extension->GetSampleSelectorClass() : nullptr;
    // The model extension names a class, and the kit's registered component class of the same name
    // is what gets created. An unregistered class leaves the pane without a selector.
    UiKit::TComponentClass cls = selectorClass ? UiKit::FindComponentClass(selectorClass->ClassName()) : nullptr;
    if (!cls) return nullptr;
    UiKit::TUiComponent* component = cls->Create(this);
    Selector = dynamic_cast<BaseViews::TfrmSampleSelector*>(component);
    if (!Selector) {
        // A component of an unexpected type is freed at once; it was created with the pane as
        // owner and would otherwise stay until the pane goes.
        component->Free();
        return nullptr;
    }
    UpdateSelector(Selector);
    // The panels only grow to the selector's wish and do not shrink: a selector wanting 300 widens
    // the samples panel from 260 to 300, one wanting 200 leaves it.
    pnlSamples->SetWidth(std::max(pnlSamples->Width(), Selector->GetDesiredMinWidth()));
    pnlSampleSelectorHost->SetHeight(std::max(pnlSampleSelectorHost->Height(), Selector->GetDesiredMinHeight()));
    return Selector;
}

void TTabbedRunPane::UpdateSelector(BaseViews::TfrmSampleSelector* selector) {
    selector->SetParent(pnlSampleSelectorHost);
    selector->SetAlign(UiKit::alTop);
    selector->SetShowOptions(false);
}

BaseViews::TAnlsInfoObjectSource* TTabbedRunPane::GetAnalysisInfoObjectSource() {
    // Created on first use, so it may be asked for during Initialize or a transfer without regard
    // to order. The experiment's analysis and sample information is handed over at that moment;
    // later calls return the same source unchanged.
    if (AnalysisInfoSource) return AnalysisInfoSource;
    AnalysisInfoSource = Rtl::New<BaseViews::TAnlsInfoObjectSource>(this);
    AnalysisInfoSource->SetName("AnalysisInfoSource");
    AnalysisInfoSource->SetShowVisibleTableSamples(false);
    AnalysisInfoSource->SetSelection(SampleSelection);
    if (Intf<IEMExperiment> experiment = Rtl::Supports<IEMExperiment>(Experiment()))
        AnalysisInfoSource->SetAnalysisAndSampleInfo(experiment->GetAnalysisAndSampleInfo().get());
    return AnalysisInfoSource;
}

Intf<ISampleSubsetList> TTabbedRunPane::GetSubsets() {
    // With a selector the subsets are the selector's own; OwnSubsets serves only a pane without
    // one. SetSubsets follows the same rule, so a value goes to one of the two places and never to
    // both.
    if (Selector) return Rtl::Supports<ISampleSubsetList>(Selector->GetSubsets());
    return OwnSubsets;
}

void TTabbedRunPane::SetSubsets(ISampleSubsetList* value) {
    if (Selector) {
        Selector->SetSubsets(Rtl::Supports<BaseStore::IEMList>(Intf<ISampleSubsetList>(value)).get());
        return;
    }
    OwnSubsets = value;
}

Intf<IEMContainer> TTabbedRunPane::GetInstrumentContainer() { return Selector ? Selector->Container() : nullptr; }

void TTabbedRunPane::SetInstrumentContainer(IEMContainer* value) {
    // Without a selector there is nowhere to keep a container: the value is dropped, and
    // GetInstrumentContainer returns null.
    if (Selector) Selector->SetContainer(value);
}

void TTabbedRunPane::SetSegmentsBroker(ViewKit::TQblDxTableBroker* broker) {
    // This check protects the saved handler. Setting the same broker twice would otherwise save
    // the pane's own handler as the former one, and letting go of the broker would put a callback
    // into the pane back on it.
    if (broker == SegmentsBroker) return;
    if (SegmentsBroker) SegmentsBroker->OnCurrentRowChanged = SavedSegmentsRowChanged;
    SegmentsBroker = broker;
    SavedSegmentsRowChanged = nullptr;
    if (!SegmentsBroker) return;
    // The broker's former handler is kept only to be restored when the pane lets go of it; it is
    // not called in the meantime. The new handler refers to the pane, so BeforeDestruction must
    // pass null here before the pane is gone.
    SavedSegmentsRowChanged = SegmentsBroker->OnCurrentRowChanged;
    SegmentsBroker->OnCurrentRowChanged = [this](ViewKit::TQblDxTableBroker*, int row) {
        SegmentsBrokerCurrentRowChanged(row);
    };
}

void TTabbedRunPane::SegmentsBrokerCurrentRowChanged(int row) { UpdateSegmentInfo(row); }

std::string TTabbedRunPane::FormatComboItem(Instr::IEMKnownInstrument* known) {
    // Raised as a warning with a number of its own, as in CreateInstrumentFinder, so the cases can
    // be told apart.
    if (!known)
        throw DeviceModel::EInstException("The known instrument does not exist!", 9004, BaseRuntime::NelkoES_Warning);
    std::string type = "<unknown type>";
    if (Intf<Instr::IEMInstrumentSubClass> subClass = known->GetSubClass()) {
        const std::int32_t channels = subClass->GetChannels();
        // Builds a line such as "Cycler A: 6 Ch. on COM1 (17)". Channel counts other than 3 and 6
        // leave the type blank, while an instrument without a subclass is shown as "<unknown
        // type>".
        type = channels == 3 ? "3 Ch." : channels == 6 ? "6 Ch." : "";
    }
    std::string name = ObjectName(known);
    // An instrument entry without a name of its own is shown under the name of the instrument it
    // stands for.
    if (name.empty()) name = ObjectName(known->GetInstrument().get());
    return name + ": " + type + " on " + known->GetIOPortName() + " (" + known->GetID() + ")";
}

Intf<Instr::IInstrumentFinder> TTabbedRunPane::CreateInstrumentFinder(BaseRuntime::IQblDispatcherThread* dispatcher) {
    // The run, its protocol and the dispatcher are checked one after the other, each with its own
    // number from 9001 to 9003, so a report tells which one was missing. The finder is then made
    // for the protocol's channel count, which is why the protocol is needed before a search.
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    if (!run)
        throw DeviceModel::EInstException("Internal Error: Run not assigned in TTabbedRunPane.CreateInstrumentFinder!", 9001,
                                    BaseRuntime::NelkoES_Warning);
    Intf<Instr::IEMRunProtocol> protocol = Rtl::Supports<Instr::IEMRunProtocol>(run->GetProtocol());
    if (!protocol)
        throw DeviceModel::EInstException(
            "Internal Error: Run.Protocol not assigned in TTabbedRunPane.CreateInstrumentFinder!", 9002,
            BaseRuntime::NelkoES_Warning);
    if (!dispatcher)
        throw DeviceModel::EInstException(
            "Internal Error: aDispatcher not assigned in TTabbedRunPane.CreateInstrumentFinder!", 9003,
            BaseRuntime::NelkoES_Warning);
    return Intf<Instr::IInstrumentFinder>(
        Rtl::New<DeviceViews::TStdInstrumentFinder>(this, dispatcher, protocol->GetChannelCount()));
}

bool TTabbedRunPane::SwitchToTemplateMode(std::string& templateName) {
    // The template name is filled in even though the answer is false; a caller must go by the
    // return value and not by the text.
    templateName = "EmptyTemplate";
    return false;
}

// ---- Initialisation and the model object

void TTabbedRunPane::Initialize() {
    // Connects the pane to its run. GetRun raises an error when the model object is no run, so
    // nothing below checks the run itself. The programs are set first, because the base Initialize
    // and the designers read them from the pane.
    Intf<Instr::IEMRun> run = GetRun();
    SetPrograms(Rtl::Supports<Instr::IEMRunProgramList>(run->GetProtocol()->GetPrograms()).get());
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(Experiment());
    Intf<BaseStore::IEMList> samples = data ? data->GetSamples() : nullptr;
    // With a selector, the charts and the grid work on the samples it has narrowed the list down
    // to; without one they work on the experiment's whole list. The selector gets its sample list
    // before it is asked for the working samples.
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) {
        selector->SetSelectionList(SampleSelection);
        if (samples) selector->SetSampleList(samples.get());
        GetAnalysisInfoObjectSource()->SetSelectedSamples(selector->WorkingSamples());
    } else {
        GetAnalysisInfoObjectSource()->SetSelectedSamples(samples.get());
    }
    TRunPane::Initialize();
    SubscribeArticle(AUT_APPLICATION, ART_MODIFIED);
    SubscribeArticle("AUT_INSTRUMENT", ART_DISPATCHER_EVENT);

    Intf<BaseModel::ISampleList> sampleList = Rtl::Supports<BaseModel::ISampleList>(samples);
    Intf<BaseModel::IBaseAcquisitionStore> store;
    // A run that keeps no acquisitions leaves the store empty, and the designers are given the
    // empty store as it is. This way they do not keep the store of a run shown before.
    if (Intf<BaseModel::IRunAcquisitions> acquisitions = Rtl::Supports<BaseModel::IRunAcquisitions>(run))
        store = acquisitions->GetAcquisitionStore();
    Intf<Instr::IEMRunProgramList> programs = GetPrograms();
    if (UseTempHistDesigner) {
        // The sample list is passed on only when there is one, while log, store and format are
        // passed in any case.
        if (sampleList) TempHistDesigner->SetSamples(sampleList.get());
        TempHistDesigner->SetTemperatureLog(run->GetTemperatureLog().get());
        TempHistDesigner->SetAcquisitionStore(store.get());
        TempHistDesigner->SetDetectionFormat(programs ? programs->GetDetectionFormat().get() : nullptr);
    }
    if (UseFluorHistDesigner) {
        // The run's provider follows its colour compensation, so the history is drawn compensated when one is in use.
        auto* emRun = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(run.get()));
        FluorHistDesigner->SetAcquisitionProvider(emRun ? emRun->GetAcquisitionProvider().get() : nullptr);
        FluorHistDesigner->SetSampleObjectList(GetAnalysisInfoObjectSource());
        FluorHistDesigner->SetProgramList(programs.get());
        FluorHistDesigner->SetSampleDecorators(SampleDecorators.get());
    }
    if (UseCurFluorDesigner) {
        CurFluorDesigner->SetPrograms(programs.get());
        CurFluorDesigner->SetAcquisitionStore(store.get());
        if (sampleList) CurFluorDesigner->SetSamples(sampleList.get());
    }

    ActivatePage(tshProtocol);
    if (GetIsEditingTemplate()) {
        // A template has no run data, so its Data page is hidden, addressed by the index 1 from
        // the constructor. RunStateChanged is left out as well, which leaves the flag for an
        // already run experiment untouched.
        if (QTabBar* tabs = Pages->Widget()->findChild<QTabBar*>()) tabs->setTabVisible(1, false);
    } else
        RunStateChanged(run.get());
    // SetStage ignores the stage that is already current. Going through null first makes sure that
    // the not-started stage is activated again and clears the lamps and labels when the pane is
    // initialised for another unstarted run.
    if (run->GetState() == rsNotStarted) FStageManager->SetStage(nullptr);
    SetStageFromRunState();
    // Starts the refresh timer at one second; up to here it has been standing still with an
    // interval of 0.
    SetRefreshRate(1000);
    if (ProgramsBroker) {
        ProgramsBroker->OnCurrentRowChanged = [this](ViewKit::TQblDxTableBroker*, int row) {
            ProgramsBrokerCurrentRowChanged(row);
        };
        ProgramsBroker->CursorName = "P1";
    }
    if (SegmentsBroker) SegmentsBroker->CursorName = "S1";
    // The limits depend on the experiment's model extension and so can only be set now that the
    // run is connected.
    SetColumnLimits();
    UpdateCCDisplay();
}

void TTabbedRunPane::handleProgramsChanges(Rtl::TObject*, BaseStore::IEMRoot*, const std::string&,
                                           BaseStore::TModificationType) {
    // Redraws the overview on any change below the program list, whatever the property. It draws
    // directly, without the visibility check that DisplayRunOverviewChart makes.
    DoDisplayRunOverviewChart();
}

void TTabbedRunPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    TRunPane::EMRootChanging(newObject);
    // The handler is taken off the very list it was put on, which is why that list is kept in
    // FWatchedPrograms; by now the run may lead to a different one. If it stayed, changes in the
    // old run's protocol would still redraw this pane.
    if (FWatchedPrograms)
        FWatchedPrograms->RemoveModifiedHandler(
            BaseStore::TModificationEvent::Bind<&TTabbedRunPane::handleProgramsChanges>(this));
    FWatchedPrograms = nullptr;
}

void TTabbedRunPane::EMRootChanged(BaseStore::IEMRoot* object) {
    TRunPane::EMRootChanged(object);
    // The caption is worked out here only when the run has an experiment; the remaining steps also
    // serve the case of a null object, which empties the setup fields.
    if (Experiment()) UpdateColorCompCaption();
    if (object) {
        Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(Intf<BaseStore::IEMRoot>(object));
        Intf<BaseStore::IEMRoot> programs =
            run && run->GetProtocol() ? Rtl::Supports<BaseStore::IEMRoot>(run->GetProtocol()->GetPrograms()) : nullptr;
        if (programs) {
            // Remembers the list along with adding the handler, so EMRootChanging and
            // BeforeDestruction can remove it again. The two statements belong together.
            FWatchedPrograms = programs;
            programs->AddModifiedHandler(BaseStore::TModificationEvent::Bind<&TTabbedRunPane::handleProgramsChanges>(this));
        }
    }
    RunObjectSource->SetEMRoot(object);
    // The setup fields show the one row of the run.
    RunObjectSource->CursorByName("c1")->SetCurrentRow(object ? 0 : -1);
    // The fields are displayed after the source has its object and the cursor its row; shown
    // earlier they would still hold the values of the former run.
    RunGUIBroker->Display();
    if (!object) return;
    // Asking for the selector also creates it if need be. Its host panel and splitter are hidden
    // when the experiment's model offers none, and the sample grid takes the space.
    const bool hasSelector = GetSelector() != nullptr;
    pnlSampleSelectorHost->SetVisible(hasSelector);
    splitSampleSelector->SetVisible(hasSelector);
    Intf<IEMExperiment> experiment = Rtl::Supports<IEMExperiment>(Experiment());
    Intf<IAnlsAndSampleInfo> info = experiment ? experiment->GetAnalysisAndSampleInfo() : nullptr;
    // Made anew for each run, since the adaptor is bound to one experiment's sample information.
    // Initialize gives it to the fluorescence designer and DoTransferFromObject to the sample
    // grid, so both need this step done first.
    SampleDecorators = info ? Intf<ISampleDecorationAware>(Rtl::New<TSampleDecoratorAdaptor>(info.get())) : nullptr;
}

// Walks the pane's whole control tree, so charts in nested panels are found as well, the overview
// chart among them. A chart is itself searched for further charts.
std::vector<BaseViews::TBaseDesignedChart*> TTabbedRunPane::DesignedCharts() {
    std::vector<BaseViews::TBaseDesignedChart*> charts;
    std::function<void(UiKit::TWinControl*)> walk = [&](UiKit::TWinControl* parent) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            UiKit::TControl* c = parent->Controls(i);
            if (auto* chart = dynamic_cast<BaseViews::TBaseDesignedChart*>(c)) charts.push_back(chart);
            if (auto* w = dynamic_cast<UiKit::TWinControl*>(c)) walk(w);
        }
    };
    walk(this);
    return charts;
}

void TTabbedRunPane::DoTransferFromObject() {
    TRunPane::DoTransferFromObject();
    auto* run = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()));
    // The notes are not overwritten while the user is typing in them; a transfer caused by some
    // other change would otherwise undo unsaved text.
    if (run && !memNotes->Focused()) memNotes->SetText(run->GetNotes());
    if (auto* samples = dynamic_cast<BaseViews::TDxSelectionAwareTblBroker*>(SampleBroker)) {
        samples->SetSampleColors(Rtl::Supports<ISampleColorAware>(SampleDecorators).get());
        samples->SetAllowColumnSorting(true);
        samples->SetSelection(GetAnalysisInfoObjectSource()->GetSelectedSampleInfo());
    }
    for (BaseViews::TBaseDesignedChart* chart : DesignedCharts()) {
        BaseViews::TDesignerLinkList& links = chart->DesignerLinks();
        for (std::int32_t i = 0; i < links.Count(); ++i) {
            // Charts that show samples are pointed at the same selection as the sample grid, so
            // picking samples in the grid changes the curves. Links of other designers, such as
            // the temperature history, keep the selection given in the constructor.
            BaseViews::TDesignerLink* link = links.Items(i);
            if (Rtl::Supports<BaseViews::ISampleChartDesigner>(link->GetDesigner()))
                link->SetSelections(GetAnalysisInfoObjectSource()->GetSelectedSampleInfo());
            // The charts know samples by row; this handler lets them show the sample's position
            // instead.
            link->SetOnConvertIdxToPos([this](Rtl::TObject* sender, std::int32_t& index) {
                handleConvertIdxToPos(sender, index);
            });
        }
    }
    if (SampleBroker) SampleBroker->Refresh();
    // Forced, because a newly transferred object may bring another detection format, but only if
    // the Data page is on show. Otherwise PagesChange does the same when the user turns to that
    // page.
    RecreateCharts(true, true);
}

void TTabbedRunPane::TransferFromObject() {
    TRunPane::TransferFromObject();
    // Replaces the choices of the analysis mode column by those of the loaded protocol. They are
    // cleared first, so without a program list no mode is offered, and repeated transfers do not
    // pile up entries.
    const int column = dxtlPrograms->ColumnByName("dlcAnalysisMode");
    if (column < 0) return;
    std::vector<std::string>& items = dxtlPrograms->Column(column).PickItems;
    items.clear();
    if (Intf<Instr::IEMRunProgramList> programs = GetPrograms())
        if (Rtl::TStrings* modes = programs->GetAnalysisModes())
            for (int i = 0; i < modes->Count(); ++i) items.push_back(modes->Strings(i));
}

void TTabbedRunPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    // Either way UpdateTBRunState runs once. SetTBRunState does nothing for an unchanged state,
    // and the button would then keep the action from construction without its first update.
    const TTBRunState initial = GetInitialTBRunState();
    if (initial != TBRunState)
        SetTBRunState(initial);
    else
        UpdateTBRunState();
    for (BaseViews::TBaseDesignedChart* chart : DesignedCharts()) chart->AllowChartPreferences = CanEditExperiment;
    // The rights are known by now, so the setup fields and the chart preferences are locked here
    // for a user who may not edit the experiment.
    RunGUIBroker->SetViewMode(!CanEditExperiment);
    TRunPane::AfterInsertIntoFrame(manager);
}

void TTabbedRunPane::RemoteControllerChanged(BaseViews::IPaneRemoteController* controller) {
    TRunPane::RemoteControllerChanged(controller);
    auto* policies = dynamic_cast<BaseAppViews::TPaneRemoteController*>(controller);
    // A policy is in force when its name is in the controller's list. With no controller, or one
    // of another type, all five flags become false, so going back to local work lifts the
    // restrictions.
    auto has = [policies](const char* name) { return policies && policies->Policies()->IndexOf(name) >= 0; };
    DisableInstrChanges = has("DisableInstrChanges");
    DisableAdd10Cycles = has("DisableAdd10Cycles");
    DisableEndProgram = has("DisableEndProgram");
    DisableAbortRun = has("DisableAbortRun");
    DisableRunNotes = has("DisableRunNotes");
    // A remote controller is concerned with the running experiment, so the pane turns to the Data
    // page when one takes over, and stays where it is when the controller goes away.
    if (controller) ActivatePage(tshRun);
}

// ---- Enabling rules

void TTabbedRunPane::EvaluateCycleAndProgramCommands(bool& add10Cycles, bool& endProgram) {
    // The upper limit of 89 keeps the result of one more addition at 99 or less: 89 and 10 give
    // 99, whereas 90 would give 100. A program with a single cycle is not a cycling program in
    // this sense and is left out too.
    add10Cycles = TBRunState == trCycling && FCyclingInfo.CycleCount >= 2 && FCyclingInfo.CycleCount <= 89 &&
                  !DisableAdd10Cycles;
    // The last program cannot be skipped, as there is no next one: with 3 programs the command is
    // enabled in programs 1 and 2 and disabled in 3.
    endProgram = TBRunState == trCycling && FCyclingInfo.ProgramNo < FCyclingInfo.ProgramCount && !DisableEndProgram;
}

void TTabbedRunPane::aclRunUpdate(Rtl::TObject*) {
    // While the pane sleeps the actions keep their last state.
    if (GetSleeping()) return;
    try {
        Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
        Intf<IEMExperiment> experiment = Rtl::Supports<IEMExperiment>(Experiment());
        // A start needs everything at once: the right to modify and to execute, the active write
        // lock, no policy against it, an experiment that allows a run, and a run that can be
        // started. A missing experiment alone disables it, and the check for it comes before its
        // use.
        actRunStart->Enabled = RunStartEnabled() && GetObjectRights().Contains(BaseStore::atModify) &&
                               GetObjectRights().Contains(BaseStore::atExecute) &&
                               GetLockState().Contains(BaseStore::lsActiveWrite) && !GetDisableRunBtn() &&
                               experiment && experiment->GetAllowRun() && RunStartable();
        actRunAbort->Enabled = RunAbortEnabled() && RunStarted() && !DisableAbortRun;
        bool add10 = false, endProgram = false;
        EvaluateCycleAndProgramCommands(add10, endProgram);
        // The tool-bar state alone does not suffice here; the run itself must also count as
        // started, because the state follows events and may lag behind the run.
        actRunAdd10Cycles->Enabled = add10 && RunStarted();
        actRunNextProgram->Enabled = endProgram && RunStarted();
        memNotes->SetEnabled(!DisableRunNotes);
        const TEMRunState state = run ? run->GetState() : rsNotStarted;
        // Colour compensation is chosen for recorded data, so the button waits until the run has
        // ended in some way and stays disabled before and during a run.
        btnMultiColorComp->SetEnabled(CanEditExperiment && state != rsActive && state != rsNotStarted);
        const bool running = TBRunState != trNotStarted && TBRunState != trDone;
        lblThisStage->SetVisible(running);
        pbThisStage->SetVisible(running);
        // Two separate locks on the notes: a policy disables the field altogether, while a missing
        // right only makes it read-only, so the text can still be selected and copied.
        memNotes->SetReadOnly(!CanEditNotes);
    } catch (...) {
        // The actions keep what they were given before.
    }
}

void TTabbedRunPane::aclRunProgramsUpdate(Rtl::TObject* sender) {
    TRunPane::aclRunProgramsUpdate(sender);
    // Once the experiment has been run, the protocol is the record of what was done and the grids
    // are locked even for someone with the right to edit. The preferences of the overview chart
    // change nothing in the protocol and depend on the right alone.
    const bool editable = !ExperimentHasBeenRun && CanEditExperiment;
    dxtlPrograms->ReadOnly = !editable;
    dxtlTemps->ReadOnly = !editable;
    RunOverviewChart->AllowChartPreferences = CanEditExperiment;
}

void TTabbedRunPane::RunStateChanged(Instr::IEMRun* run) {
    const TEMRunState state = run ? run->GetState() : rsNotStarted;
    // These states lock the protocol at once: in each of them the run has got as far as producing,
    // or trying to produce, data. The flag set here is what aclRunProgramsUpdate goes by.
    if (state == rsActive || state == rsCompleted || state == rsError) {
        ExperimentHasBeenRun = true;
        return;
    }
    // A thermocycler run aborted before it cycled leaves the protocol open to changes.
    if (Intf<DeviceModel::intATInstrument::IATRun> at = Rtl::Supports<DeviceModel::intATInstrument::IATRun>(Intf<Instr::IEMRun>(run))) {
        // For a thermocycler run the point where it stopped decides: stopped while cycling the
        // protocol is locked, stopped earlier it stays editable and the run can be set up anew.
        ExperimentHasBeenRun = at->GetStopPoint() == DeviceModel::intATInstrument::rspCycling;
        return;
    }
    ExperimentHasBeenRun = true;
}

// ---- Articles and messages

void TTabbedRunPane::ArticleHandlerModified(BaseRuntime::IPubArticle* article) {
    auto* modified = dynamic_cast<TEMObjectModifiedArticle*>(article);
    if (!modified) return;
    Intf<IEMRoot> changed = modified->GetExpObject();
    Intf<IEMRoot> target = modified->GetTarget();
    if (Rtl::Supports<Instr::IEMKnownInstrumentList>(changed) && Rtl::Supports<Instr::IEMKnownInstrument>(target)) {
        if (!Core::isMainThread()) Core::OutputDebugString("Bad!!!!");
        // The list is rebuilt through a posted message and not from inside the list's own change
        // notice. Removing an instrument posts nothing.
        if (modified->GetPropertyName() == "Items" && modified->GetModificationType() != BaseStore::mtDeleted)
            FTarget->Post(WM_REBUILD_INSTRUMENT_LIST);
        return;
    }
    // From here on only changes within this pane's own run matter, again compared as persistent
    // objects. Changes in other open experiments end here.
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(changed);
    Intf<BaseRuntime::IIntfPersistent> a = Rtl::Supports<BaseRuntime::IIntfPersistent>(changed);
    Intf<BaseRuntime::IIntfPersistent> b = Rtl::Supports<BaseRuntime::IIntfPersistent>(GetEMRoot());
    if (!run || !a || !b || !BaseRuntime::SameInstance(a.get(), b.get())) return;
    switch (modified->GetModificationType()) {
    case BaseStore::mtUpdate:
        // A change whose target is some object below the run is not meant here, only one of the
        // run's own properties.
        if (!Rtl::Supports<Instr::IEMRun>(target)) break;
        if (modified->GetPropertyName() == "State") {
            RunStateChanged(run.get());
        } else if (modified->GetPropertyName() == "ColorCompId") {
            // Another compensation changes the curves but not the channels, so the charts are
            // rebuilt without force and the user's channel choice stays.
            UpdateCCDisplay();
            RecreateCharts(false, true);
        }
        break;
    case BaseStore::mtTemplateApplied:
        // A template may replace the whole protocol, detection format included. The lock on the
        // protocol, the caption and the charts are all worked out anew, with force so that changed
        // default channels are taken over.
        RunStateChanged(run.get());
        UpdateColorCompCaption();
        RecreateCharts(true, true);
        break;
    default: break;
    }
}

void TTabbedRunPane::ArticleHandler(BaseRuntime::IPubArticle* article) {
    // Articles that are handled here are not passed on to the base pane; those that match none of
    // the pairs are. A run article of an unexpected class is dropped silently.
    const std::string& author = article->GetAuthor();
    const std::string& name = article->GetName();
    if (author == "AUT_RUN" && name == "ART_RUN") {
        if (auto* runArticle = dynamic_cast<Instr::IEMRunArticle*>(article)) HandleRunArticle(runArticle);
        return;
    }
    // The protocol's acquisitions change nothing on this pane.
    if (author == "AUT_RUN" && name == "ART_PROT_ACQUISITION") return;
    if (author == AUT_APPLICATION && name == ART_MODIFIED) {
        ArticleHandlerModified(article);
        return;
    }
    if (author == "AUT_INSTRUMENT" && name == ART_DISPATCHER_EVENT) {
        ArticleHandlerDispatcherEvents(article);
        return;
    }
    TRunPane::ArticleHandler(article);
}

void TTabbedRunPane::HandleMessage(const Core::TMessage& message) {
    if (message.Msg == WM_REBUILD_INSTRUMENT_LIST) WMRebuildInstrumentList();
    if (message.Msg == WM_RECALC_TOOLBAR) WMRecalcToolbar();
}

// Sums the widths of the visible buttons with 4 for the gap: three buttons of 100 give 312, four
// give 416. The width is kept at 1 or more even when no button is visible.
void TTabbedRunPane::WMRecalcToolbar() {
    int width = 0;
    for (int i = 0; i < tbarRight->ControlCount(); ++i)
        if (tbarRight->Controls(i)->Visible()) width += tbarRight->Controls(i)->Width() + 4;
    tbarRight->SetWidth(std::max(width, 1));
    tbarRight->Realign();
}

// ---- Tabs

void TTabbedRunPane::PagesChange(Rtl::TObject*) {
    // The live charts cost work on each refresh, so their designers are active only while the Data
    // page is shown, and then only those the Use flags allow. They must be active before
    // RecreateCharts, which passes over inactive ones.
    UiKit::TPanel* active = Pages->Pages(Pages->ActivePageIndex());
    if (active == tshRun) {
        CurFluorDesigner->SetActive(UseCurFluorDesigner);
        TempHistDesigner->SetActive(UseTempHistDesigner);
        FluorHistDesigner->SetActive(UseFluorHistDesigner);
        if (SampleBroker) SampleBroker->Refresh();
        RecreateCharts(true, true);
        // The focus goes to the sample grid only if it can take it and the memo splitter stands at
        // the left edge, that is, while the log memo takes no room.
        if (Visible() && MemoSplitter->Left() < 2 && dtlSamples->CanFocus()) dtlSamples->SetFocus();
    } else {
        CurFluorDesigner->SetActive(false);
        TempHistDesigner->SetActive(false);
        FluorHistDesigner->SetActive(false);
    }
    UpdateToolbarStatus(active);
}

void TTabbedRunPane::UpdateToolbarStatus(UiKit::TPanel* sheet) {
    // Templates concern the protocol, so their bar appears there alone; the run buttons appear on
    // the protocol and data pages, and the compensation button on the data page. The width is
    // measured by a posted message, after the changes of visibility have been made, and several
    // page changes in a row cause one measurement.
    tbarTemplates->SetVisible(sheet == tshProtocol);
    tbarRight->SetVisible(sheet == tshRun || sheet == tshProtocol);
    btnMultiColorComp->SetVisible(sheet == tshRun);
    FTarget->PostSingle(WM_RECALC_TOOLBAR);
}

// ---- Window interplay

void TTabbedRunPane::ProtocolChangedDuringRun() {
    // A hidden pane only notes the change; ActivatedByRun then catches up when it is called later.
    // A visible pane is refreshed at once.
    ProtocolChanged = true;
    if (GetIsReallyVisible()) ActivatedByRun();
}

void TTabbedRunPane::ActivatedByRun() {
    if (!ProtocolChanged) return;
    // The refresh goes from the outside in, from the list to its programs to their segments, since
    // each source depends on the one before. The mark is cleared last, so a refresh that fails is
    // tried again the next time.
    ProgramListSource->Refresh();
    ProgramsSource->Refresh();
    SegmentsSource->Refresh();
    ProtocolChanged = false;
}

void TTabbedRunPane::DisplayRunOverviewChart() {
    // A pane that is being destroyed or is not on view does not draw.
    if (Destroying() || !GetIsReallyVisible()) return;
    DoDisplayRunOverviewChart();
}

void TTabbedRunPane::handleConvertIdxToPos(Rtl::TObject*, std::int32_t& index) {
    // Replaces the row index by the sample's position in place: if row 3 holds the sample of
    // position 7, the chart shows 7. An index outside the source, or a row without a position, is
    // left as it is.
    BaseViews::TAnlsInfoObjectSource* source = GetAnalysisInfoObjectSource();
    if (index < 0 || index >= source->GetRowCount()) return;
    if (Intf<IEMSamplePosition> sample = Rtl::Supports<IEMSamplePosition>(source->GetWorkObject(index)))
        index = sample->GetPosition();
}

// ---- Instrument commands

void TTabbedRunPane::actEditInstrumentExecute(Rtl::TObject*) {
    // The instrument is looked up in the application's tree by its UID, and the object the tree
    // holds is opened, so the editor works on that one and not on the run's reference. Nothing
    // happens when there is no such node.
    Intf<BaseStore::IEMPersistent> instrument = Rtl::Supports<BaseStore::IEMPersistent>(GetSelectedInstrument());
    auto* app = dynamic_cast<BaseAppViews::TEMApplication*>(GetExpApp().get());
    if (!instrument || !app) return;
    if (Intf<BaseViews::IEMTreeNode> node = app->FindInstrumentNode(instrument->GetUID()))
        app->OpenObject(Rtl::Supports<BaseStore::IEMRoot>(node->GetTargetObj()).get());
}

void TTabbedRunPane::mnuSearchClick(Rtl::TObject*) { SearchForRunInstrument(GetSelectedKnown().get(), true); }

void TTabbedRunPane::mnuSelfTestClick(Rtl::TObject*) { StartSelftest(GetSelectedKnown().get()); }

// ---- The current program

void TTabbedRunPane::ProgramsBrokerCurrentRowChanged(int row) {
    Intf<Instr::IEMRunProgramList> programs = GetPrograms();
    Intf<IEMRunProgram> program = programs && row >= 0 && row < programs->GetCount() ? programs->GetPrograms(row) : nullptr;
    // Shows to which program the listed segments belong, for example "Amplify Temperature
    // Targets".
    if (!dxtlTemps->Bands.empty()) dxtlTemps->Bands[0] = ObjectName(program.get()) + " Temperature Targets";
    dxtlTemps->Refresh();
}

// ---- Charts

void TTabbedRunPane::RecreateCharts(bool force, bool onlyIfShown) {
    // With onlyIfShown the work is skipped unless the Data page, index 1, is really on view. With
    // force the channel choices of the charts are also brought to the format's defaults, if those
    // have changed; without it only times, acquisitions and the format are updated.
    if (onlyIfShown && (!GetIsReallyVisible() || Pages->ActivePageIndex() != 1)) return;
    const std::array<BaseViews::TBaseDesignedChart*, 3> charts{TopChart, LeftChart, RightChart};
    auto updating = [](BaseViews::TBaseDesignedChart* c) {
        Intf<BaseViews::IChartDesigner> d = c->GetActiveDesigner();
        return c->Enabled() && d && d->GetActive() ? d : nullptr;
    };
    std::vector<Intf<BaseViews::IChartDesigner>> begun;
    for (auto* chart : charts)
        if (Intf<BaseViews::IChartDesigner> d = updating(chart)) {
            d->BeginUpdate();
            begun.push_back(d);
        }
    // Ends the updates on each way out, the early returns below and exceptions included. The
    // charts share their designers, so one designer may have been begun several times; it stands
    // in the list as often and is ended as often.
    struct TEnd {
        std::vector<Intf<BaseViews::IChartDesigner>>& Designers;
        ~TEnd() {
            for (auto& d : Designers) d->EndUpdate();
        }
    } end{begun};

    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    const bool running = run && run->GetRunning();
    // An estimated length for the time axis makes sense only while the run is going on and its
    // course is fixed; otherwise the axis follows the recorded data.
    const bool useEstimated = running && !run->GetRestartable();
    FluorHistDesigner->SetUseEstimatedTime(useEstimated);
    if (!useEstimated) {
        TempHistDesigner->SetEstimatedTime(0);
    } else if (!EstimatedTimeSet) {
        // The estimate is worked out once and kept, since this method runs on each refresh tick.
        const double estimate = EstimateRunTime();
        FluorHistDesigner->SetEstimatedTime(estimate);
        TempHistDesigner->SetEstimatedTime(estimate);
        EstimatedTimeSet = true;
    }

    // The current-fluorescence chart always shows the newest acquisition.
    Intf<IAcquisitionStore> store;
    if (running)
        if (Intf<IRunAcquisitions> acquisitions = Rtl::Supports<IRunAcquisitions>(run))
            store = Rtl::Supports<IAcquisitionStore>(acquisitions->GetAcquisitionStore());
    if (store) {
        // The number of the newest acquisition counts from 0: with 12 acquisitions it is 11, and
        // with none it is -1, which the loop skips.
        const std::int32_t n = store->GetLogicalAcquisitionCount() - 1;
        for (auto* chart : charts) {
            if (!chart->Enabled() || n < 0) continue;
            BaseViews::TDesignerLinkList& links = chart->DesignerLinks();
            for (std::int32_t i = 0; i < links.Count(); ++i) {
                BaseViews::TDesignerLink* link = links.Items(i);
                Intf<BaseViews::IChartDesigner> d = link->GetDesigner();
                Intf<DeviceViews::IChartCurFluorSettings> settings =
                    Rtl::Supports<DeviceViews::IChartCurFluorSettings>(link->GetSettings());
                if (!d || !d->GetActive() || !settings) continue;
                // The count is raised before the number is set, because the new number would lie
                // outside the old range. With n at 11 the count becomes 12 and then number 11 is
                // chosen. While the run goes on this replaces whatever acquisition was picked
                // before.
                if (settings->GetAcquisitionCount() - 1 < n) settings->SetAcquisitionCount(n + 1);
                settings->SetAcqNumber(n);
            }
        }
    }

    Intf<Instr::IEMRunProgramList> programs = GetPrograms();
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    for (auto* chart : charts) {
        if (!chart->Enabled()) continue;
        BaseViews::TDesignerLinkList& links = chart->DesignerLinks();
        // The format goes to the designers of all links, the ones not on show included, so that
        // switching a chart to another link finds it ready.
        for (std::int32_t i = 0; i < links.Count(); ++i)
            if (Intf<BaseViews::IChartDesigner> d = links.Items(i)->GetDesigner()) d->SetDetectionFormat(format.get());
    }

    if (!force || !format) return;
    Intf<IChannel> defaultChannel = format->GetDefaultChannel();
    Intf<IChannel> denominator = format->GetDenominator();
    auto same = [](IChannel* a, IChannel* b) {
        // Two missing channels are equal, one missing channel differs from any other. Channels are
        // compared as persistent objects where possible, and by pointer where not.
        if (!a || !b) return a == b;
        Intf<BaseRuntime::IIntfPersistent> pa = Rtl::Supports<BaseRuntime::IIntfPersistent>(Intf<IChannel>(a));
        Intf<BaseRuntime::IIntfPersistent> pb = Rtl::Supports<BaseRuntime::IIntfPersistent>(Intf<IChannel>(b));
        return pa && pb ? BaseRuntime::SameInstance(pa.get(), pb.get()) : a == b;
    };
    // The charts' channels are reset only when the format's defaults have changed since the last
    // time. Without this check each forced rebuild, such as a change of page, would undo the
    // channels the user has chosen.
    if (same(defaultChannel.get(), LastDefaultChannel.get()) && same(denominator.get(), LastDenominator.get())) return;
    LastDefaultChannel = defaultChannel;
    LastDenominator = denominator;
    Intf<BaseRuntime::IIntfPersistent> formatObject = Rtl::Supports<BaseRuntime::IIntfPersistent>(format);
    for (auto* chart : charts) {
        if (!chart->Enabled()) continue;
        BaseViews::TDesignerLinkList& links = chart->DesignerLinks();
        for (std::int32_t i = 0; i < links.Count(); ++i) {
            Intf<BaseViews::IChartSettings> settings = links.Items(i)->GetSettings();
            Intf<IChannelRatio> ratio = settings ? settings->GetChannelRatio() : nullptr;
            if (!ratio) continue;
            Intf<BaseRuntime::IIntfPersistent> ratioFormat =
                Rtl::Supports<BaseRuntime::IIntfPersistent>(ratio->GetDetectionFormat());
            // A ratio that already belongs to this format keeps its settings and is only moved to
            // the new default channels. One from another format has indexes that mean nothing here
            // and is set up from the beginning.
            if (ratioFormat && formatObject && BaseRuntime::SameInstance(ratioFormat.get(), formatObject.get())) {
                ratio->SetNumeratorIndex(format->GetActiveDefaultChannelIndex());
                ratio->SetDenominatorIndex(format->GetActiveDenominatorIndex());
            } else {
                ratio->Initialize(format.get(), true, true);
            }
        }
    }
}

// ---- Refresh rate

void TTabbedRunPane::SetRefreshRate(int milliseconds) {
    // An unchanged rate is ignored, which also stops the call that comes back from the track bar
    // with the same value. A rate of 0 stops the timer. A rate of 1500 is shown on the button as
    // "Refresh (1.5 sec)"; the bar takes whole seconds.
    if (milliseconds == timRefreshRate->Interval()) return;
    timRefreshRate->SetInterval(milliseconds);
    timRefreshRate->SetEnabled(milliseconds > 0);
    tkbRefreshRate->SetPosition(milliseconds / 1000);
    char caption[48];
    std::snprintf(caption, sizeof caption, "Refresh (%.1f sec)", milliseconds / 1000.0);
    btnRefreshCharts->SetCaption(caption);
}

int TTabbedRunPane::GetRefreshRate() { return timRefreshRate->Interval(); }

void TTabbedRunPane::tkbRefreshRateChange(Rtl::TObject*) { SetRefreshRate(tkbRefreshRate->Position() * 1000); }

void TTabbedRunPane::AdaptRefreshRate(double rebuildMilliseconds) {
    // The rate is only ever slowed down here, so that redrawing takes no more than about two
    // thirds of the time. A rebuild of 800 ms asks for 1200 and replaces a rate of 1000; one of
    // 600 asks for 900 and changes nothing. Real-time updating is left as it is.
    if (GetRealTimeUpdate()) return;
    const double wanted = 1.5 * rebuildMilliseconds;
    if (wanted > GetRefreshRate()) SetRefreshRate(static_cast<int>(std::lround(wanted)));
}

void TTabbedRunPane::timRefreshRateTimer(Rtl::TObject*) {
    const bool wasEnabled = timRefreshRate->Enabled();
    // The timer is stopped while the charts are rebuilt, so a slow rebuild cannot be overtaken by
    // the next tick. The small structure starts it again on each way out, also after an exception,
    // unless the interval has been set to 0 in the meantime.
    timRefreshRate->SetEnabled(false);
    struct TRestart {
        UiKit::TTimer* Timer;
        bool On;
        ~TRestart() {
            if (On && Timer->Interval() > 0) Timer->SetEnabled(true);
        }
    } restart{timRefreshRate, wasEnabled || timRefreshRate->Interval() > 0};
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    // The timer goes on ticking without an active run and simply does nothing, so no one has to
    // start it when the run begins.
    if (!run || run->GetState() != rsActive) return;
    // The time taken by the rebuild alone is measured and fed back into the rate; the progress bar
    // is updated outside the measurement.
    Intf<BaseRuntime::IStopwatch2> watch = BaseRuntime::QblStopwatch::CreateStopwatch2(true, false);
    RecreateCharts(false, true);
    AdaptRefreshRate(watch->Stop());
    UpdateStageProgress();
}

// ---- Grids

Intf<Rtl::IInterface> TTabbedRunPane::ModelExtension() {
    // Looked up on each call and not stored, so it fits the current experiment. It is null without
    // an experiment or model service, and the callers then leave their limits alone.
    Intf<BaseStore::IEMRoot> experiment = Rtl::Supports<BaseStore::IEMRoot>(Experiment());
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    return experiment && model ? Intf<Rtl::IInterface>(model->FindExtension(experiment->GetObjectClass().get())) : nullptr;
}

void TTabbedRunPane::SetupColumn(UiKit::TTreeList* grid, ViewKit::TQbcDxTreeListColumn* column) {
    // May be called repeatedly for the same column and has to be called again after its limits
    // change; a column the grid does not know is passed over.
    const int index = grid->ColumnByName(column->ColumnName);
    if (index < 0) return;
    column->Setup(grid->Column(index));
    // Ramp rate and step size take fractions: a spin box of decimals within their limits.
    const bool slope = column == dlcSlope;
    if (slope || column == dlcStepSize) {
        const double lo = slope ? SlopeMin : StepSizeMin, hi = slope ? SlopeMax : StepSizeMax;
        const double step = slope ? 1.0 : 0.1;
        UiKit::TTreeListColumn& c = grid->Column(index);
        // The limits are copied into the factory when it is made. Changing SlopeMin or StepSizeMax
        // later has no effect on new editors until SetupColumn has run again.
        c.EditorFactory = [lo, hi, step](QWidget* parent) -> QWidget* {
            auto* spin = new QDoubleSpinBox(parent);
            spin->setRange(lo, hi);
            spin->setSingleStep(step);
            spin->setDecimals(1);
            return spin;
        };
        // Text and number are converted by Qt's locale-independent functions in both directions,
        // so the grid's text has a decimal point whatever the spin box shows. A text that is no
        // number becomes 0, and the spin box then moves it into its range.
        c.SetEditorText = [](QWidget* editor, const std::string& text) {
            static_cast<QDoubleSpinBox*>(editor)->setValue(QString::fromStdString(text).toDouble());
        };
        c.EditorText = [](QWidget* editor) {
            return QString::number(static_cast<QDoubleSpinBox*>(editor)->value()).toStdString();
        };
    }
}

void TTabbedRunPane::SetColumnLimits() {
    Intf<BaseStore::IExpModelExtension> ext = Rtl::Supports<BaseStore::IExpModelExtension>(ModelExtension());
    if (!ext) return;
    // The lower limit for the mode "None" is a starting value; UpdateSegmentInfo sets the one for
    // the current program's mode. The second target starts at 0 because 0 stands for no second
    // target.
    dlcTargetTemp->MinValue = ext->GetMinTargetTemp("None");
    dlcTargetTemp->MaxValue = ext->GetMaxTargetTemp();
    dlcSecTarget->MinValue = 0;
    dlcSecTarget->MaxValue = ext->GetMaxTargetTemp();
    // The pane's own copies are needed as well, since SetupColumn builds the decimal editor from
    // them and not from the column's limits.
    StepSizeMin = dlcStepSize->MinValue = ext->GetMinStepSize();
    StepSizeMax = dlcStepSize->MaxValue = ext->GetMaxStepSize();
    dlcStepDelay->MinValue = ext->GetMinStepDelay();
    dlcStepDelay->MaxValue = ext->GetMaxStepDelay();
    dlcCycles->MinValue = ext->GetMinProgramCycles();
    dlcCycles->MaxValue = ext->GetMaxProgramCycles();
    // The new limits reach the grid only through SetupColumn, so it comes after all of them have
    // been set.
    for (auto* c : {dlcTargetTemp, dlcSecTarget, dlcStepSize, dlcStepDelay}) SetupColumn(dxtlTemps, c);
    SetupColumn(dxtlPrograms, dlcCycles);
}

// The lowest target depends on the analysis mode of the program the cursor is on, so the value can
// change whenever another program is chosen. Without a model extension it is 0.
std::int32_t TTabbedRunPane::CurrentMinTargetTemp() {
    Intf<BaseStore::IExpModelExtension> ext = Rtl::Supports<BaseStore::IExpModelExtension>(ModelExtension());
    if (!ext) return 0;
    std::string mode;
    if (ViewKit::TQblCursor* cursor = ProgramCursor(); cursor && cursor->CurrentRow() >= 0)
        if (Intf<IEMRunProgram> program = Rtl::Supports<IEMRunProgram>(ProgramsSource->GetWorkObject(cursor->CurrentRow())))
            mode = program->GetAnalysisMode();
    return ext->GetMinTargetTemp(mode);
}

void TTabbedRunPane::UpdateSegmentInfo(int row) {
    if (!CanEditExperiment) return;
    ViewKit::TQblCursor* programs = ProgramCursor();
    ViewKit::TQblCursor* segments = SegmentCursor();
    if (!programs || !segments || programs->CurrentRow() < 0 || segments->CurrentRow() < 0) return;
    // A row of -1 stands for the segment cursor's row; the grid passes it when it gets the focus,
    // while the broker passes the row it has moved to.
    if (row == -1) row = segments->CurrentRow();
    Intf<IEMRunSegment> segment = Rtl::Supports<IEMRunSegment>(SegmentsSource->GetWorkObject(row));
    if (!segment) return;
    // The ramp rate's limits belong to the single segment, so they are read anew for each row, and
    // both columns are set up again for the next editor to use them.
    SlopeMin = segment->GetMinSlope();
    SlopeMax = segment->GetMaxSlope();
    dlcTargetTemp->MinValue = CurrentMinTargetTemp();
    SetupColumn(dxtlTemps, dlcSlope);
    SetupColumn(dxtlTemps, dlcTargetTemp);
}

// With limits of 37 to 98 an entry of 20 becomes 37 and one of 120 becomes 98. The lower limit is
// held at or below the upper one because std::clamp is undefined for a reversed range. Without a
// model extension the value passes unchanged.
std::int32_t TTabbedRunPane::dlcTargetTempValidate(int tag, std::int32_t value) {
    // The second target's 0 means none.
    if (tag == 1 && value == 0) return 0;
    Intf<BaseStore::IExpModelExtension> ext = Rtl::Supports<BaseStore::IExpModelExtension>(ModelExtension());
    const std::int32_t hi = ext ? ext->GetMaxTargetTemp() : value;
    return std::clamp(value, std::min(CurrentMinTargetTemp(), hi), hi);
}

// Lets the spin buttons skip the temperatures that are not allowed. With a lowest temperature of
// 40, a step down from 40 gives 39 and becomes 0, meaning none; a step up from 0 gives 1 and
// becomes 40. Other values are returned as they are.
std::int32_t TTabbedRunPane::dlcSecTargetChange(std::int32_t value) {
    const std::int32_t m = CurrentMinTargetTemp();
    if (value == m - 1) return 0;
    if (value == 1) return m;
    return value;
}

// Returns the text itself when it is a rate above 0 and up to 20, otherwise "20". So "4.4" stays,
// while "0", "25" and "abc" all become "20".
std::string TTabbedRunPane::dlcSlopeValidate(const std::string& text) {
    // A text that is no number reads as no ramp rate at all: out of range like one of 0.
    double rate = 0;
    try {
        // std::stod stops at the first character that does not fit, so the rest is looked at as
        // well: "4.4 " is accepted, "4.4x" is not. A text without a number, or one too large for a
        // double, raises an exception and ends up as 0.
        std::size_t used = 0;
        rate = std::stod(text, &used);
        if (Rtl::Trim(text.substr(used)) != "") rate = 0;
    } catch (const std::exception&) {
        rate = 0;
    }
    // Written as a negation so that a value that is not a number is refused too; every comparison
    // with it is false.
    if (!(rate > 0) || rate > 20) return "20";
    return text;
}

bool TTabbedRunPane::SegmentsSourceValidateUpdate(int, int propertyIndex, const Rtl::Variant& value) {
    // Checks the hold time and lets all other properties pass. The test for a negative index comes
    // first, as an unknown name might otherwise be taken for a match.
    if (propertyIndex < 0 || propertyIndex != SegmentsSource->IndexOfPropertyName("Hold")) return true;
    try {
        // An empty value comes from SegmentsSourceTranslateValue when the typed text was no time.
        // A hold of 00:00:00 is refused as well, since the value must be above 0.
        return !value.IsEmpty() && !value.IsNull() && value.AsDouble() > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// "00:01:30" gives 90. Text that does not fit the pattern gives -1, which cannot be confused with
// a real time. The largest value is that of 23:59:59, 86399 seconds.
std::int32_t TTabbedRunPane::HoldTextToSeconds(const std::string& text) {
    const QTime time = QTime::fromString(QString::fromStdString(text), "hh:mm:ss");
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : -1;
}

// The reverse of HoldTextToSeconds: 90 gives "00:01:30". It holds for 0 to 86399 seconds, the
// range of a time of day.
std::string TTabbedRunPane::SecondsToHoldText(std::int32_t seconds) {
    return QTime(0, 0).addSecs(seconds).toString("hh:mm:ss").toStdString();
}

void TTabbedRunPane::SegmentsSourceTranslateValue(int, int propertyIndex, Rtl::Variant& value, int direction) {
    // Only the hold time is translated: seconds in the model, hh:mm:ss in the grid. An empty value
    // from the model is left empty and does not show as 00:00:00.
    if (propertyIndex < 0 || propertyIndex != SegmentsSource->IndexOfPropertyName("Hold")) return;
    if (direction == ViewKit::tdToSource) {
        const std::int32_t seconds = HoldTextToSeconds(Rtl::VarToStr(value));
        // A text that is no time is not a hold of some seconds: the update check refuses it.
        value = seconds < 0 ? Rtl::Variant() : Rtl::Variant(seconds);
    } else if (!value.IsEmpty() && !value.IsNull()) {
        value = Rtl::Variant(SecondsToHoldText(value.AsInteger()));
    }
}

void TTabbedRunPane::HookSegmentEditors() {
    dxtlTemps->OnEnter = [this](Rtl::TObject*) { UpdateSegmentInfo(-1); };
    // The spin buttons of the second target jump between none and the lowest allowed temperature.
    dxtlTemps->OnEditorOpened = [this](QWidget* editor, int, int column) {
        if (dxtlTemps->Column(column).Name != "dlcSecTarget") return false;
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            spin->setMinimum(-1);
            // The editor is also the context of the connection, so the connection ends with it.
            // Setting the corrected value raises the signal once more, but 0 and the lowest
            // temperature are not corrected again, so it comes to rest there.
            QObject::connect(spin, &QSpinBox::valueChanged, spin, [this, spin](int v) {
                const int corrected = dlcSecTargetChange(v);
                if (corrected != v) spin->setValue(corrected);
            });
        }
        return false;
    };
    dxtlTemps->OnEditorCommitted = [this](QWidget* editor, int, int column) {
        const std::string& name = dxtlTemps->Column(column).Name;
        if (name == "dlcTargetTemp" || name == "dlcSecTarget") {
            if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
                // The editor's minimum is lowered to 0 before the checked value is set, because a
                // spin box would push 0, the mark for no second target, up to its minimum.
                spin->setMinimum(std::min(spin->minimum(), 0));
                spin->setValue(dlcTargetTempValidate(dxtlTemps->Column(column).Tag, spin->value()));
            }
        } else if (name == "dlcSlope") {
            if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
                const std::string text = dlcSlopeValidate(QString::number(spin->value()).toStdString());
                // The validation may answer 20 although the segment's highest ramp rate is lower.
                // The maximum is raised first, as the spin box would otherwise cut the value down.
                spin->setMaximum(std::max(spin->maximum(), 20.0));
                spin->setValue(QString::fromStdString(text).toDouble());
            }
        }
        return false;
    };
}

// ---- The overview chart's bar and the layout

void TTabbedRunPane::RunOverviewChartChartBarCreated(BaseViews::IZDChartBar* bar) {
    auto* frame = bar ? dynamic_cast<TTempHistChartBar*>(bar->GetControl()) : nullptr;
    // The protocol preview has no points to show or hide.
    if (frame && frame->OptionsBar) frame->OptionsBar->SetVisible(false);
}

void TTabbedRunPane::ChartSplitterMoved(Rtl::TObject*) {
    const int h = pnlChartsBody->ClientHeight(), w = pnlChartsBody->ClientWidth();
    // Keeps the proportion the user has dragged to, for pnlChartsBodyResize to use. With the
    // splitter at 201 in a height of 420 the ratio is 200 to 420. A side without size is skipped,
    // which avoids a division by zero and keeps the former ratio.
    if (h > 0) TopChartRatio = static_cast<float>(TopSplitter->Top() - 1) / static_cast<float>(h);
    if (w > 0) LeftChartRatio = static_cast<float>(BotCenterSplitter->Left() - 1) / static_cast<float>(w);
}

void TTabbedRunPane::pnlChartsBodyResize(Rtl::TObject*) {
    // Scales both panels from the stored ratios, not from their current sizes, so rounding does
    // not add up over many resizes. A width of 1080 at the designed ratio gives the left chart
    // 600. Neither panel gets smaller than its splitter allows.
    if (!Visible() || !ChartRatiosValid) return;
    pnlTopChartContainer->SetHeight(
        std::max(TopSplitter->MinSize, static_cast<int>(std::lround(pnlChartsBody->ClientHeight() * TopChartRatio))));
    pnlBotLeftChartContainer->SetWidth(std::max(
        BotCenterSplitter->MinSize, static_cast<int>(std::lround(pnlChartsBody->ClientWidth() * LeftChartRatio))));
}

void TTabbedRunPane::splitProgramsTempsMoved(Rtl::TObject*) {
    // Without a height there is no proportion to take, and the former one stays.
    if (pnlProgramsTemps->Height() > 0)
        ProgramsTempsRatio = static_cast<double>(pnlPrograms->Height()) / pnlProgramsTemps->Height();
}

void TTabbedRunPane::pnlProgramsTempsResize(Rtl::TObject*) {
    // At the designed ratio a height of 720 gives the programs 280. The ratio itself is not
    // recomputed here, so shrinking the pane and enlarging it again returns to the same division;
    // a height of at least 1 keeps the panel in existence.
    pnlPrograms->SetHeight(std::max(1, static_cast<int>(std::lround(pnlProgramsTemps->Height() * ProgramsTempsRatio))));
    fixBug1921();
}

void TTabbedRunPane::fixBug1921() {
    // A height changed back and forth makes both grids lay out their rows anew.
    QWidget* w = pnlPrograms->Widget();
    if (!Widget() || !w || w->isMinimized()) return;
    // The height must be read before the first change and set back last, so the panel ends exactly
    // as it was. With no window yet, or a minimised one, there is nothing to lay out.
    const int h = pnlPrograms->Height();
    pnlPrograms->SetHeight(h - 1);
    pnlPrograms->SetHeight(h);
}

void TTabbedRunPane::pnlCommonSetupResize(Rtl::TObject*) {
    const int w = pnlCommonSetup->Width();
    // Rounds the third to the nearest whole number, and the last panel takes the rest: 200 is
    // divided into 67, 67 and 66, and 100 into 33, 33 and 34.
    const int third = w / 3 + (w % 3 == 2 ? 1 : 0);
    pnlCCID->SetWidth(third);
    pnlTestID->SetWidth(third);
}

void TTabbedRunPane::MemoSplitterMaximize(Rtl::TObject*) {
    // Moves the focus from the log memo's side to the sample grid, provided that both could take
    // it.
    if (LogMemo->CanFocus() && dtlSamples->CanFocus()) dtlSamples->SetFocus();
}

// ---- Colour compensation's face

void TTabbedRunPane::UpdateColorCompCaption() {
    auto* run = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()));
    if (!run) return;
    // The caption says whether the run's compensation is in effect, for example "Color Comp (On)".
    // It belongs to the action of the button's first item, so the button shows it once that item
    // is selected again.
    actColorCompOff->Caption = std::string("Color Comp (") + (run->GetColorCompIsActive() ? "On" : "Off") + ")";
}

// While the list is open, the first item stands for what choosing it does, switching compensation
// off. AfterSelectionClose puts the caption with the current state back.
void TTabbedRunPane::BeforeSelectionOpen(Rtl::TObject*) { actColorCompOff->Caption = "Off"; }

void TTabbedRunPane::AfterSelectionClose(Rtl::TObject*) { UpdateCCDisplay(); }

void TTabbedRunPane::UpdateCCDisplay() {
    UpdateColorCompCaption();
    // Going through -1 makes the return to item 0 a real change of index, so the button takes over
    // the caption that has just been altered.
    btnMultiColorComp->SetItemIndex(-1);
    btnMultiColorComp->SetItemIndex(0);
}


// ---- Colour compensation's choice

void TTabbedRunPane::actColorCompOffExecute(Rtl::TObject*) {
    Intf<IBaseRun> run = Rtl::Supports<IBaseRun>(GetEMRoot());
    // With no compensation on the run there is nothing to switch off, and the curves are not
    // redrawn.
    if (!run || !run->GetColorCompObj()) return;
    HandleCCSelected(nullptr);
    UpdateCCDisplay();
}

void TTabbedRunPane::btnMultiColorCompClick(Rtl::TObject*) {
    // Puts the button's face back on each way out: after a choice, after a cancelled dialog and
    // after an exception. The chosen item must therefore be read before the method ends, as the
    // face always returns to item 0.
    struct TFace {
        TTabbedRunPane* Pane;
        ~TFace() { Pane->UpdateCCDisplay(); }
    } face{this};
    auto* run = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()));
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(Experiment());
    const int item = btnMultiColorComp->ItemIndex();
    // The dialogs start from the run's present compensation and put their choice into the same
    // variable. When they answer false, the run is not touched.
    Intf<IColorCompensation> chosen = run ? run->GetColorCompObj() : nullptr;
    if (item == 1 && run && data) {
        Intf<Instr::IEMRunProgramList> programs = GetPrograms();
        if (ChooseCCInUse(data->GetColorCompensations().get(), programs ? programs->GetDetectionFormat().get() : nullptr,
                          chosen))
            HandleCCSelected(chosen.get());
    } else if (item == 2 && run && data) {
        // The database dialog is given the experiment's default subset of samples as well; it may
        // be null when the experiment has no subsets.
        Intf<ISampleSubsetList> subsets = Rtl::Supports<ISampleSubsetList>(data->GetSubsets());
        Intf<ISampleSubset> subset = subsets ? subsets->GetDefaultSubset() : nullptr;
        if (ChooseCCInDatabase(data->GetColorCompensations().get(), Rtl::Supports<IBaseRun>(GetEMRoot()).get(),
                               subset.get(), chosen))
            HandleNewCC(chosen.get());
    } else if (item >= 0 && item < btnMultiColorComp->ItemCount()) {
        // An item with an action of its own (switching compensation off) runs it.
        if (UiKit::TAction* action = btnMultiColorComp->Items(item).Action) action->Execute();
    }
}

void TTabbedRunPane::HandleCCSelected(IColorCompensation* compensation) {
    auto* run = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()));
    // Null means no compensation and needs no calculation. One that cannot be calculated is not
    // put on the run, which keeps the one it had. The history is redrawn in either case.
    const bool ok = !compensation || compensation->Calculate(false);
    if (ok && run) run->SetColorCompObj(compensation);
    FluorHistDesigner->DisplayAllDesigns();
}

void TTabbedRunPane::HandleNewCC(IColorCompensation* compensation) {
    auto* run = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()));
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(Experiment());
    if (!run || !data || !compensation) return;
    Intf<BaseStore::IEMList> list = data->GetColorCompensations();
    Intf<BaseStore::IEMRoot> item = Rtl::Supports<BaseStore::IEMRoot>(Intf<IColorCompensation>(compensation));
    // The run's uncompensated acquisitions must be set before Calculate, which works on them.
    compensation->SetUncompensated(run->GetAcquisitionStore().get());
    const bool calculated = compensation->Calculate(false);
    // The database dialog may have filed the compensation in the experiment's list already: a failed one is taken
    // out again, a calculated one is not filed twice.
    const bool listed = list && item && list->IndexOf(item.get()) >= 0;
    // A failed compensation leaves the run with the one it had and does not stay in the
    // experiment's list.
    if (!calculated) {
        if (listed) list->Remove(item.get());
        return;
    }
    // Filed in the experiment's list before it is put on the run, so the run does not refer to a
    // compensation that the experiment does not hold.
    if (list && item && !listed) list->Add(item.get(), true);
    run->SetColorCompObj(compensation);
}
} // namespace DevicePanes
