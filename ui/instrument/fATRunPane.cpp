// The thermocycler run pane: instrument choice, seek settings, its four stages, the run-time estimate, the cycling
// commands and the instrument's dispatcher events.

#include "ui/instrument/fATRunPane.h"

#include "app/application/impZDApplication.h"
#include "foundation/framework/config/intConfiguration.h"
#include "instrument/impZDRun.h"
#include "instrument/intATRunCommands.h"
#include "model/intDUDuvModel.h"
#include "model/samples/impZDSample.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Kernel.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Menus.h"
#include "platform/ui/uikit/PageControl.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/instrument/views/impAT_GUI.h"
#include "ui/instrument/views/impChartTempHx.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"
#include "ui/viewkit/ViewKitPanels.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace DevicePanes {

using Rtl::Intf;
using namespace BaseModel;
namespace AT = DeviceModel::intATInstrument;

namespace {

// Returns null as soon as the manager or the computer is absent, so callers must be ready for a
// null list.
Intf<Instr::IEMKnownInstrumentList> KnownInstruments() {
    Intf<Instr::IInstrumentManager> manager = Instr::InstrumentManager();
    Intf<Instr::IEMComputer> computer = manager ? manager->GetComputer() : nullptr;
    return computer ? computer->GetKnownInstruments() : nullptr;
}

// The count comes from the list's general IEMList interface; an object that does not offer it
// counts as empty.
std::int32_t KnownCount(Instr::IEMKnownInstrumentList* list) {
    Intf<BaseStore::IEMList> l = Rtl::Supports<BaseStore::IEMList>(Intf<Instr::IEMKnownInstrumentList>(list));
    return l ? l->GetCount() : 0;
}

// Compares persistent instances instead of interface pointers, since one object can be reached
// through different interfaces. If either side is not persistent the answer is false, even for
// equal pointers.
bool SameATObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    Intf<BaseRuntime::IIntfPersistent> pa = Rtl::Supports<BaseRuntime::IIntfPersistent>(Intf<Rtl::IInterface>(a));
    Intf<BaseRuntime::IIntfPersistent> pb = Rtl::Supports<BaseRuntime::IIntfPersistent>(Intf<Rtl::IInterface>(b));
    return pa && pb && BaseRuntime::SameInstance(pa.get(), pb.get());
}

UiKit::TLabel* AddLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption,
                        int left, int top) {
    auto* l = Rtl::New<UiKit::TLabel>(owner);
    l->SetName(name);
    l->SetParent(parent);
    l->SetBounds(left, top, 110, 18);
    l->SetCaption(caption);
    return l;
}

UiKit::TSpinEdit* AddSpin(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, int lo, int hi,
                          int left, int top) {
    auto* s = Rtl::New<UiKit::TSpinEdit>(owner);
    s->SetName(name);
    s->SetParent(parent);
    s->SetBounds(left, top, 70, 22);
    s->SetRange(lo, hi);
    return s;
}

} // namespace

// The caption is worked out at each call, so it follows the current seek temperature: a setting of
// 60 reads "Setting seek temp. (60)...". Without a pane of this type or its programs it shows 0.
std::string TSettingSeekTempStage::GetCaption() {
    auto* pane = Manager ? dynamic_cast<TATRunPane*>(Manager->Pane) : nullptr;
    Intf<AT::IATRunProgramList> programs = pane ? pane->GetATPrograms() : nullptr;
    char text[64];
    std::snprintf(text, sizeof text, "Setting seek temp. (%d)...", programs ? programs->GetSeekTemp() : 0);
    return text;
}

// Reads the position limit through the manager's pane in the same way, so a limit of 32 reads
// "Seeking 32 position(s)...".
std::string TSeekingSamplesStage::GetCaption() {
    auto* pane = Manager ? dynamic_cast<TATRunPane*>(Manager->Pane) : nullptr;
    Intf<AT::IATRunProgramList> programs = pane ? pane->GetATPrograms() : nullptr;
    char text[64];
    std::snprintf(text, sizeof text, "Seeking %d position(s)...", programs ? programs->GetMaxPositionsToSeek() : 0);
    return text;
}

// Adds a settings panel to the inherited setup box, extends the inherited grid and its data
// sources with the acquisition mode, and registers the run stages. Existing source handlers are
// wrapped, not dropped, so the base pane's reactions to edits still take place.
TATRunPane::TATRunPane(Rtl::TComponent* owner) : TTabbedRunPane(owner) {
    SetName("ATRunPane");
    // The setup line takes the instrument's settings on a second row.
    GroupBox1->SetHeight(120);
    auto* settings = Rtl::New<UiKit::TPanel>(this);
    settings->SetName("pnlATSetup");
    settings->SetParent(GroupBox1);
    settings->SetAlign(UiKit::alBottom);
    settings->SetHeight(56);
    popOptions = Rtl::New<UiKit::TPopupMenu>(this);
    popOptions->SetName("popOptions");
    popOptions->Add("Search for Instrument", [this](Rtl::TObject* s) { mnuSearchClick(s); });
    popOptions->Add("Run Self-Test", [this](Rtl::TObject* s) { mnuSelfTestClick(s); });
    btnOptionsMenu = Rtl::New<UiKit::TButton>(this);
    btnOptionsMenu->SetName("btnOptionsMenu");
    btnOptionsMenu->SetParent(settings);
    btnOptionsMenu->SetBounds(4, 4, 80, 24);
    btnOptionsMenu->SetCaption(" Options");
    btnOptionsMenu->OnClick = [this](Rtl::TObject*) { popOptions->Popup(btnOptionsMenu, 0, btnOptionsMenu->Height()); };
    cobInstruments = Rtl::New<ViewKit::TCUIComboBox>(this);
    cobInstruments->SetName("cobInstruments");
    cobInstruments->SetParent(settings);
    cobInstruments->SetBounds(90, 4, 300, 24);
    // Sits at the same left edge as the instrument combo box; aclATRunUpdate shows one or the
    // other, not both.
    lblInsID = AddLabel(this, settings, "lblInsID", "", 90, 8);
    lblInsID->SetVisible(false);
    lblMaxSeekPos = AddLabel(this, settings, "lblMaxSeekPos", "Max. Seek Pos.", 4, 32);
    edtMaxSeekPos = AddSpin(this, settings, "edtMaxSeekPos", 1, 32, 110, 30);
    lblSeekTemperature = AddLabel(this, settings, "lblSeekTemperature", "Seek Temperature", 190, 32);
    spinSeekTemperature = AddSpin(this, settings, "spinSeekTemperature", 30, 99, 300, 30);
    ZtCUILabel1 = AddLabel(this, settings, "ZtCUILabel1", "Channel", 380, 32);
    edtChannel = Rtl::New<UiKit::TEdit>(this);
    edtChannel->SetName("edtChannel");
    edtChannel->SetParent(settings);
    edtChannel->SetBounds(440, 30, 120, 22);
    // edtChannelKeyPress reports a consumed key by setting it to 0, and just that result is passed
    // back. A space (32) opens the menu and comes back as 0, while a letter stays as typed.
    edtChannel->OnKeyUp = [this](Rtl::TObject*, std::uint16_t& key) {
        char c = static_cast<char>(key);
        edtChannelKeyPress(c);
        if (c == 0) key = 0;
    };
    btnChannel = Rtl::New<UiKit::TButton>(this);
    btnChannel->SetName("btnChannel");
    btnChannel->SetParent(settings);
    btnChannel->SetBounds(560, 30, 22, 22);
    btnChannel->SetCaption("...");
    btnChannel->OnClick = [this](Rtl::TObject* s) { edtChannelButtonClick(s); };
    popChannel = Rtl::New<UiKit::TPopupMenu>(this);
    popChannel->SetName("popChannel");
    btnCarouselPreview = Rtl::New<UiKit::TButton>(this);
    btnCarouselPreview->SetName("btnCarouselPreview");
    btnCarouselPreview->SetParent(settings);
    btnCarouselPreview->SetCaption("Run Self-Test");
    btnCarouselPreview->SetVisible(false);
    btnCarouselPreview->OnClick = [this](Rtl::TObject* s) { btnCarouselPreviewClick(s); };

    UiKit::TTreeListColumn mode;
    mode.Name = "dlcAcqMode";
    mode.Caption = "Acquisition Mode";
    // This name must equal the one appended to SegmentsSource below and the one the two segment
    // handlers compare with; a mismatch would cut the ramp-rate check off from the column.
    mode.FieldName = "AcquisitionMode";
    mode.Editor = UiKit::ekPick;
    dxtlTemps->AddColumn(mode);
    // The segments grid edits the mode by name, and the ramp-rate check below finds it by its index.
    std::vector<std::string> segmentNames = SegmentsSource->PropertyNames();
    // Appended at the end, so the indexes of the existing properties do not move.
    segmentNames.push_back("AcquisitionMode");
    SegmentsSource->SetPropertyNames(segmentNames);

    RunPreviewFacade = Rtl::New<DeviceViews::TEMRunPreviewFacade>(this);
    RunPreviewFacade->SetName("RunPreviewFacade");
    RunPreviewFacade->SetChart(RunOverviewChart->AsDesignedChart());

    // The acquisition mode's change carries the segment's ramp rate to the check after it.
    const auto validate = SegmentsSource->OnValidateUpdate;
    // The wrapper turns the property index into a name and notes the old ramp rate before the
    // value changes. The index is checked first because it is used directly on the name vector.
    SegmentsSource->OnValidateUpdate = [this, validate](ViewKit::TQblObjectSource* s, int row, int index,
                                                        const Rtl::Variant& v) {
        if (index >= 0 && index < SegmentsSource->PropertyCount())
            SegmentsSourceValidateUpdate(s, row, SegmentsSource->PropertyNames()[static_cast<std::size_t>(index)]);
        // The earlier handler alone decides whether the edit is accepted; with none set, it is.
        return !validate || validate(s, row, index, v);
    };
    const auto segmentsChanged = SegmentsSource->OnSourceChanged;
    // The earlier handler goes first, so the base pane has dealt with the change before the ramp
    // rate is checked. A column out of range is passed on as an empty name, which the check
    // ignores.
    SegmentsSource->OnSourceChanged = [this, segmentsChanged](ViewKit::TQblObjectSource* s, int kind, int row,
                                                              int column) {
        if (segmentsChanged) segmentsChanged(s, kind, row, column);
        const std::string property = column >= 0 && column < SegmentsSource->PropertyCount()
                                         ? SegmentsSource->PropertyNames()[static_cast<std::size_t>(column)]
                                         : std::string();
        SegmentsSourceSourceChanged(s, kind, row, property);
    };
    const auto listChanged = ProgramListSource->OnSourceChanged;
    // Wrapped in the same way, so that changes to the channel properties can rebuild the channel
    // menu after the earlier handler has run.
    ProgramListSource->OnSourceChanged = [this, listChanged](ViewKit::TQblObjectSource* s, int kind, int row,
                                                             int column) {
        if (listChanged) listChanged(s, kind, row, column);
        ProgramListSourceChanged(kind, column >= 0 && column < ProgramListSource->PropertyCount()
                                           ? ProgramListSource->PropertyNames()[static_cast<std::size_t>(column)]
                                           : std::string());
    };
    // The assignment replaces whatever handler was set, so aclRunUpdate has to be called here as
    // well, ahead of this pane's own update.
    actViewInstruments->OnUpdate = [this](Rtl::TObject* s) {
        aclRunUpdate(s);
        aclATRunUpdate();
    };

    // The pointers are kept because BeforeStartRun and SetStatusStage select stages by them. The
    // seek temperature and sample seek stages get empty captions, as their classes build the text
    // in GetCaption. LED warm-up and sample seek share the number 3.
    ConnectingStage = StageManager()->AddStage(new TRunStage(1, "Connecting to instrument...", false));
    SettingSeekTempStage = StageManager()->AddStage(new TSettingSeekTempStage(2, "", false));
    LEDWarmupStage = StageManager()->AddStage(new TRunStage(3, "Waiting for LED to warmup...", false));
    SeekingSamplesStage = StageManager()->AddStage(new TSeekingSamplesStage(3, "", false));
}

// Null when the program list is of another kind; the callers here test for that before use.
Intf<AT::IATRunProgramList> TATRunPane::GetATPrograms() { return Rtl::Supports<AT::IATRunProgramList>(GetPrograms()); }

Intf<AT::IATRun> TATRunPane::GetATRun() { return Rtl::Supports<AT::IATRun>(GetEMRoot()); }

void TATRunPane::Initialize() {
    TTabbedRunPane::Initialize();
    SetDefaultFocusedComponent(edtMaxSeekPos);
    // The preview designer draws from the program list, so it is given the list before it is made
    // active.
    if (Intf<DeviceViews::IRunPreviewDesigner> designer = RunPreviewFacade->GetDesigner()) {
        designer->SetPrograms(Rtl::Supports<IBaseRunProgramList>(GetPrograms()).get());
        if (Intf<BaseViews::IChartDesigner> d = Rtl::Supports<BaseViews::IChartDesigner>(designer)) d->SetActive(true);
    }
    // The list changes only post a rebuild; a pane opened after the computer knows its instruments would
    // otherwise offer none of them until the list changes again.
    RebuildInstrumentComboBox();
}

void TATRunPane::BeforeStartRun() {
    TTabbedRunPane::BeforeStartRun();
    // Connecting is the first stage shown; the later ones are chosen by status events from the
    // instrument as they arrive.
    StageManager()->SetStage(ConnectingStage);
    // Hidden at once instead of waiting for the next aclATRunUpdate, which then decides the
    // visibility again.
    btnOptionsMenu->SetVisible(false);
}

// Takes the later end of the two preview curves and multiplies its x by 1000. If the acquisitions
// end at x = 5400 and the temperatures at 5460, the result is 5460000.
double TATRunPane::EstimateRunTime() {
    // Each curve starts with a single default point, so with no programs or no experiment both
    // still have an end to read.
    TXYDynArray acquisitions{TXYPoint{}}, temperatures{TXYPoint{}};
    Intf<AT::IATRunProgramList> programs = GetATPrograms();
    // The experiment is reached through the concrete run class, so the root object is cast to it;
    // a root of another class leaves the data null and the preview is skipped.
    Intf<BaseModel::IExperimentDataSource> data =
        Rtl::Supports<BaseModel::IExperimentDataSource>(Intf<Rtl::IInterface>(
            dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()))
                ? dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()))->GetExperiment()
                : nullptr));
    if (programs && data) {
        std::vector<std::int32_t> positions;
        if (Intf<ISampleList> samples = Rtl::Supports<ISampleList>(data->GetSamples())) positions = samples->GetSamplePositions();
        programs->GetRunPreview(positions, acquisitions, temperatures);
    }
    auto last = [](const TXYDynArray& a) { return a.empty() ? 0.0 : a.back().x * 1000; };
    return std::max(last(acquisitions), last(temperatures));
}

// Relies on RebuildInstrumentComboBox adding the rows in list order, so the selected row is also
// the index in the known list. No selection gives null.
Intf<Instr::IEMKnownInstrument> TATRunPane::GetSelectedKnown() {
    const int index = cobInstruments->ItemIndex();
    if (index < 0) return nullptr;
    Intf<Instr::IEMKnownInstrumentList> list = KnownInstruments();
    // The combo box is rebuilt after the list changes, so for a while it can hold more rows than
    // the list. Row 2 with two instruments left fails here instead of reading past the end.
    Rtl::Assert(list && index < KnownCount(list.get()), "Invalid cobInstruments.ItemIndex", "fATRunPane");
    return list->GetKnownItems(index);
}

void TATRunPane::HandleExecuteSelfTest(Instr::IEMRun* run) {
    // A null run is ignored, so the event may arrive without one.
    if (run) DeviceViews::PerformSelfTest(run->GetInstrument().get(), true);
}

void TATRunPane::TransferFromObject() {
    TTabbedRunPane::TransferFromObject();
    // Done before the column lookup, because the early return below would otherwise skip the
    // channel menu too.
    BuildChannelPopup();
    const int column = dxtlTemps->ColumnByName("dlcAcqMode");
    if (column < 0) return;
    // A reference, so the changes go straight into the grid column. It is cleared first because
    // each transfer refills it, and with no programs it stays empty.
    std::vector<std::string>& items = dxtlTemps->Column(column).PickItems;
    items.clear();
    if (Intf<AT::IATRunProgramList> programs = GetATPrograms())
        if (Rtl::TStrings* modes = programs->GetAcquisitionModes())
            for (int i = 0; i < modes->Count(); ++i) items.push_back(modes->Strings(i));
}

void TATRunPane::DoDisplayRunOverviewChart() {
    TTabbedRunPane::DoDisplayRunOverviewChart();
    // The base class draws its part first; the preview designer then puts its designs on the same
    // chart.
    if (Intf<BaseViews::IChartDesigner> d = Rtl::Supports<BaseViews::IChartDesigner>(RunPreviewFacade->GetDesigner()))
        d->DisplayAllDesigns();
}

// Lets a pane opened on a run already under way start in the right state. An active run that is
// seeking samples gives trSettingUp, one that is cycling gives trCycling, and an aborted or failed
// one gives trDone. Whatever is not matched keeps the base pane's answer.
TTBRunState TATRunPane::GetInitialTBRunState() {
    const TTBRunState tabbed = TTabbedRunPane::GetInitialTBRunState();
    Intf<AT::IATRun> run = GetATRun();
    if (!run) return tabbed;
    switch (run->GetState()) {
    case rsActive:
        switch (run->GetStopPoint()) {
        case AT::rspNone: return trPreparing;
        case AT::rspAdjustingTemperature:
        case AT::rspSeekingSamples: return trSettingUp;
        case AT::rspCycling: return trCycling;
        }
        // Reached when an active run reports a stop point that has no case above.
        return tabbed;
    case rsAborted:
    case rsError: return trDone;
    default: return tabbed;
    }
}

void TATRunPane::aclRunProgramsUpdate(Rtl::TObject* sender) {
    TTabbedRunPane::aclRunProgramsUpdate(sender);
    // Locks the seek settings once the experiment has been run, even if it can still be edited.
    const bool locked = ExperimentHasBeenRun || !CanEditExperiment;
    // Read-only fields in a light cream, editable ones in the window's colour (changed only when they differ).
    auto readOnly = [](UiKit::TControl* control, bool value) {
        QWidget* w = control->Widget();
        // The control's widget may contain a spin box or be one itself. findChild searches
        // descendants only, so the widget itself needs the second test.
        if (auto* spin = w ? w->findChild<QAbstractSpinBox*>() : nullptr) spin->setReadOnly(value);
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) spin->setReadOnly(value);
        if (auto* edit = dynamic_cast<UiKit::TEdit*>(control)) edit->SetReadOnly(value);
        if (!w) return;
        const QColor wanted = value ? QColor(255, 251, 240) : QApplication::palette().color(QPalette::Base);
        // This runs on every update, and setting a palette makes Qt send change events and
        // repaint, so an unchanged colour is left alone.
        if (w->palette().color(QPalette::Base) == wanted) return;
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, wanted);
        w->setPalette(palette);
    };
    readOnly(edtMaxSeekPos, locked);
    readOnly(spinSeekTemperature, locked);
    // The channel follows the edit right alone: after a run with CanEditExperiment still set, it
    // stays editable while the two seek fields are locked.
    readOnly(edtChannel, !CanEditExperiment);
}

void TATRunPane::aclATRunUpdate() {
    auto* policies = dynamic_cast<BaseAppViews::TPaneRemoteController*>(GetRemoteController().get());
    // The self-test counts as allowed when there is no policy controller.
    const bool selftestOff = policies && policies->Policies()->IndexOf("DisableInstrSelftest") >= 0;
    // The combo box must be updated before the button and the label below, because both read its
    // visibility. With the self-test disabled and no run started, the combo box and the options
    // button are hidden and lblInsID appears.
    cobInstruments->SetVisible(TBRunState == trNotStarted && !selftestOff);
    Intf<Instr::IInstrumentManager> manager = Instr::InstrumentManager();
    // A missing manager counts as idle, since no instrument can then be active.
    const bool idle = !manager || manager->GetActiveCount() == 0;
    btnOptionsMenu->SetVisible((TBRunState == trNotStarted || TBRunState == trDone) && idle && cobInstruments->Visible());
    btnOptionsMenu->SetEnabled(CanEditExperiment);
    cobInstruments->SetEnabled(CanEditExperiment);
    lblInsID->SetVisible(!cobInstruments->Visible());
    // The menu items follow the button, so an item cannot be chosen while editing is barred.
    for (int i = 0; i < popOptions->Count(); ++i) popOptions->Items(i).Enabled = btnOptionsMenu->Enabled();
}

void TATRunPane::actRunAdd10CyclesExecute(Rtl::TObject* sender) {
    TTabbedRunPane::actRunAdd10CyclesExecute(sender);
    DisplayProgressMsg("Waiting for 10 cycles to be added...", 0);
    // Switched off after the message call, so the timer ends up stopped whatever that call did
    // with it.
    ProgressMsgTimer->SetEnabled(false);
    // The request goes out only if the run object offers the commands interface.
    if (Intf<AT::IATRunCommands> commands = Rtl::Supports<AT::IATRunCommands>(GetEMRoot())) commands->AddAdditionalCycles(10);
}

void TATRunPane::actRunNextProgramExecute(Rtl::TObject* sender) {
    TTabbedRunPane::actRunNextProgramExecute(sender);
    // The inherited step has already run by now, so answering No holds back the message and the
    // end of the program, not that step.
    if (!ViewKit::CUIYesNo("Are you sure you want to skip to the next program?")) return;
    DisplayProgressMsg("Waiting for current program to end...", 0);
    ProgressMsgTimer->SetEnabled(false);
    if (Intf<AT::IATRunCommands> commands = Rtl::Supports<AT::IATRunCommands>(GetEMRoot())) commands->EndProgram();
}

void TATRunPane::edtChannelButtonClick(Rtl::TObject*) {
    // The menu opens only if the popup helper reports that the click was on this button; otherwise
    // its mouse position is reset and this click opens nothing.
    if (!ViewKit::BetterPopupList::WasControlClicked(btnChannel)) {
        ViewKit::BetterPopupList::ResetMousePos();
        return;
    }
    if (!edtChannel->ReadOnly()) popChannel->Popup(edtChannel, 0, edtChannel->Height());
}

void TATRunPane::edtChannelKeyPress(char& key) {
    if (key != ' ') return;
    if (!edtChannel->ReadOnly()) popChannel->Popup(edtChannel, 0, edtChannel->Height());
    // The space is consumed even when the editor is read-only, so 0 tells the caller the key was
    // handled and not that a menu opened.
    key = 0;
}

void TATRunPane::ProgramListSourceChanged(int kind, const std::string& property) {
    // The channel menu is rebuilt when the default numerator, the default denominator or the
    // channel count changes value. Other properties, and the empty name passed for a column out of
    // range, do nothing.
    if (kind == ViewKit::sckValue &&
        (property == "DefaultNumerator" || property == "DefaultDenominator" || property == "ChannelCount")) {
        BuildChannelPopup();
    }
}

// First half of the ramp-rate check. It runs before the new mode is stored, the last moment at
// which the segment's old ramp rate can be read, and SegmentsSourceSourceChanged does the rest.
bool TATRunPane::SegmentsSourceValidateUpdate(Rtl::TObject*, int row, const std::string& property) {
    if (property == "AcquisitionMode") {
        SlopeCheckPending = true;
        Intf<IEMRunSegment> segment = Rtl::Supports<IEMRunSegment>(SegmentsSource->GetWorkObject(row));
        OldSlope = segment ? segment->GetSlope() : 0;
    }
    return true;
}

// Second half of the ramp-rate check, run after the mode has changed. It acts only if the
// validation step set the flag, since OldSlope would otherwise be left from another edit.
void TATRunPane::SegmentsSourceSourceChanged(Rtl::TObject*, int kind, int row, const std::string& property) {
    if (kind != ViewKit::sckValue || property != "AcquisitionMode" || !SlopeCheckPending) return;
    // Cleared before anything else is changed, so that source changes set off by the steps below
    // cannot start the check again.
    SlopeCheckPending = false;
    UpdateSegmentInfo(-1);
    // The ramp rate as the acquisition mode allows it; the family may have moved it already.
    Intf<IEMRunSegment> segment = Rtl::Supports<IEMRunSegment>(SegmentsSource->GetWorkObject(row));
    if (!segment) return;
    // Brings the ramp rate within the new mode's limits: with a range of 0.1 to 4.4, a rate of 20
    // becomes 4.4 and a rate of 3 stays. std::clamp needs the minimum to be no greater than the
    // maximum.
    const double slope = std::clamp(segment->GetSlope(), segment->GetMinSlope(), segment->GetMaxSlope());
    // Written through the source, not straight to the segment, so the change takes the same route
    // as an edit in the grid.
    if (slope != segment->GetSlope()) SegmentsSource->UpdateValue(this, row, "Slope", Rtl::Variant(slope));
    // Compared with the rate from before the mode change, so a move made by the segment itself is
    // reported too. An unchanged rate ends quietly.
    if (segment->GetSlope() == OldSlope) return;
    char text[256];
    // Rates of 20 and 4.4 appear as "Old value = 20.000000, new value = 4.400000."
    std::snprintf(text, sizeof text,
                  "The ramp rate has been updated to fit within the allowed range for this acquisition "
                  "mode!\r\nOld value = %f, new value = %f.",
                  OldSlope, segment->GetSlope());
    LastSlopeMessage = text;
    ViewKit::CUIShowMessage(text);
}

// ---- Known instruments

void TATRunPane::RebuildInstrumentComboBox() {
    // Qt widgets may be used only from the main thread, so a call from another one fails with that
    // thread's id in the text.
    if (!Core::isMainThread()) {
        char text[96];
        std::snprintf(text, sizeof text, "RebuildInstrumentComboBox was called from background thread $%x",
                      Core::GetCurrentThreadId());
        Rtl::Assert(false, text, "fATRunPane");
    }
    // Read before Clear, which drops the selection.
    const int selected = cobInstruments->ItemIndex();
    cobInstruments->Clear();
    Intf<Instr::IEMKnownInstrumentList> list = KnownInstruments();
    const std::int32_t count = KnownCount(list.get());
    // One row per known instrument, in list order; GetSelectedKnown depends on this match.
    for (std::int32_t i = 0; i < count; ++i) cobInstruments->AddItem(FormatComboItem(list->GetKnownItems(i).get()), i);
    int index = -1;
    // The old row is kept by number if it still exists. Otherwise the active known instrument is
    // looked up, then the first row is taken, and an empty list gives -1. With row 4 selected and
    // three instruments left, an active one at index 1 selects row 1.
    if (selected >= 0 && selected < count) {
        index = selected;
    } else if (Intf<Instr::IEMComputer> computer = Instr::InstrumentManager()->GetComputer()) {
        if (Intf<Instr::IEMKnownInstrument> active = computer->GetActiveKnownInstrument())
            for (std::int32_t i = 0; i < count && index < 0; ++i)
                if (SameATObject(list->GetKnownItems(i).get(), active.get())) index = i;
    }
    if (index < 0 && count > 0) index = 0;
    cobInstruments->SetItemIndex(index);
    cobInstruments->Repaint();
}

void TATRunPane::WMRebuildInstrumentList() {
    RebuildInstrumentComboBox();
    if (cobInstruments->ItemCount() > 0 && cobInstruments->ItemIndex() < 0) cobInstruments->SetItemIndex(0);
}

// ---- Dispatcher events

bool ShowInstrumentEvent(TTabbedRunPane& pane, Instr::TEMInstrumentEventObject* event, BaseStore::IEMList* samples) {
    // The result tells the caller whether the event was dealt with here; false leaves it to be
    // tried as a status event. A null event matches none of the casts and gives false.
    char text[320];
    auto show = [&pane](const std::string& caption) {
        pane.lblThisStage->SetCaption(caption);
        pane.lblThisStage->Repaint();
    };
    if (auto* temperature = dynamic_cast<Instr::TEMTemperatureEventObject*>(event)) {
        // Temperature events with other codes count as handled, so they go no further, but they do
        // not touch the display.
        if (temperature->EventCode != "SE_ADJUST_TEMP") return true;
        std::snprintf(text, sizeof text, "Temperature: %.1f °C", temperature->Temperature);
        show(text);
        // The bar takes whole numbers and the fraction is cut off: 59.9 shows as 59.9 in the text
        // and as 59 on the bar.
        pane.pbThisStage->SetPosition(static_cast<int>(std::trunc(temperature->Temperature)));
    } else if (auto* seek = dynamic_cast<AT::TATSampleSeekEventObject*>(event)) {
        // Event positions count from 0 and the display from 1. The bar is set first because the
        // text below reads its position and maximum back: position 4 with a maximum of 32 reads
        // "Position 5 of 32".
        pane.pbThisStage->SetPosition(seek->Position + 1);
        // Stands in when there is no sample list or no sample has this position.
        std::string name = "sample";
        for (std::int32_t i = 0; samples && i < samples->GetCount(); ++i)
            if (Intf<IEMSamplePosition> s = Rtl::Supports<IEMSamplePosition>(samples->GetItems(i)); s && s->GetPosition() == seek->Position) {
                name = s->GetName();
                break;
            }
        std::snprintf(text, sizeof text, seek->Found ? "Position %d of %d: found \"%s\"" : "Position %d of %d: *** \"%s\" not found ***",
                      pane.pbThisStage->Position(), pane.pbThisStage->Max(), name.c_str());
        show(text);
    } else if (auto* results = dynamic_cast<AT::TATSeekResultsEventObject*>(event)) {
        if (results->Results && !results->Results->empty()) {
            show("");
            std::string line = "Sample positions found:";
            // Shifted to count from 1, so results 0 and 4 are listed as "1 5". Adding 1 also turns
            // the byte into an int, which to_string prints as a number.
            for (std::uint8_t p : *results->Results) line += " " + std::to_string(p + 1);
            pane.AddMessage(line);
        } else {
            pane.AddMessage("No samples found!!!");
        }
    } else if (auto* led = dynamic_cast<AT::TLEDHeatingEventObject*>(event)) {
        std::snprintf(text, sizeof text, "Time: %.1f", led->Value);
        show(text);
        // Only the position moves here; the bar's range was set by SetStatusStage when the warm-up
        // began.
        pane.pbThisStage->SetPosition(static_cast<int>(std::trunc(led->Value)));
    } else {
        return false;
    }
    return true;
}

// Lets through just the events sent by this run's own instrument, so another instrument's progress
// does not show in this pane. A null event is refused before its sender is read.
bool TATRunPane::FromRunInstrument(Instr::TEMInstrumentEventObject* event) {
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    Intf<Instr::IEMInstrument> instrument = run ? run->GetInstrument() : nullptr;
    return event && instrument && SameATObject(event->Sender.get(), instrument.get());
}

// Makes the stage current and gives the progress bar the range that later readings move within. An
// SE_ADJUST_TEMP event with values 25 and 60 gives a range of 25 to 60 and a position of 26.
void TATRunPane::SetStatusStage(TRunStage* stage, const AT::TATStatusEventObject& event) {
    StageManager()->SetStage(stage);
    lblThisStage->SetCaption(event.Text);
    lblThisStage->Repaint();
    // The minimum goes to 0 before the new maximum is set, so a higher minimum from the stage
    // before, such as 60, is never above a new maximum of 32.
    pbThisStage->SetMin(0);
    pbThisStage->SetMax(event.Value2);
    // The smaller value is taken so the range cannot be reversed: a start of 95 and an end of 60
    // give a minimum of 60, not 95.
    pbThisStage->SetMin(std::min(event.Value1, event.Value2));
    pbThisStage->SetPosition(event.EventCode == "SE_ADJUST_TEMP" ? event.Value1 + 1 : event.Value1);
}

void TATRunPane::ArticleHandlerDispatcherEvents(BaseRuntime::IPubArticle* article) {
    TTabbedRunPane::ArticleHandlerDispatcherEvents(article);
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    // Events that arrive before the run is active or after it has ended leave the stage display
    // unchanged.
    if (!run || run->GetState() != rsActive) return;
    auto* carrier = dynamic_cast<BaseModel::TEMEventObjectArticle*>(article);
    Intf<Rtl::IInterface> object = carrier ? carrier->GetEventObject() : nullptr;
    // Articles that carry no instrument event end up as null here and are turned away by
    // FromRunInstrument.
    auto* event = dynamic_cast<Instr::TEMInstrumentEventObject*>(static_cast<Rtl::IInterface*>(object.get()));
    if (!FromRunInstrument(event)) return;
    auto* runObject = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()));
    Intf<BaseModel::IExperimentDataSource> data =
        runObject ? Rtl::Supports<BaseModel::IExperimentDataSource>(Intf<Rtl::IInterface>(runObject->GetExperiment()))
                  : nullptr;
    // Readings are tried first, as they only move the bar of the current stage. The sample list is
    // fetched inside the call, so a temporary reference to it lasts until the function returns.
    if (ShowInstrumentEvent(*this, event, data ? data->GetSamples().get() : nullptr)) return;
    if (auto* status = dynamic_cast<AT::TATStatusEventObject*>(event)) {
        // The event code picks the stage; a status event with any other code changes nothing here.
        if (status->EventCode == "SE_ADJUST_TEMP")
            SetStatusStage(SettingSeekTempStage, *status);
        else if (status->EventCode == "SE_WARMUP_LED")
            SetStatusStage(LEDWarmupStage, *status);
        else if (status->EventCode == "SE_SEEK_BEGIN")
            SetStatusStage(SeekingSamplesStage, *status);
    }
}

} // namespace DevicePanes
