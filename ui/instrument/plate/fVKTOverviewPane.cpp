// The plate family's overview: experiment creation, the macro with its plate ID and the plate-type choice.

#include "ui/instrument/plate/fVKTOverviewPane.h"

#include "app/intZDGUI.h"
#include "app/kitrunner/impExpKitRunner.h"
#include "instrument/intZDInstrument.h"
#include "instrument/plate/impVKTInstrument.h"
#include "instrument/plate/intVKTDevice.h"
#include "model/intExpModelQuery.h"
#include "model/support/intExperimentKit.h"
#include "platform/ui/uikit/Buttons.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/instrument/plate/fVKTAbout.h"
#include "ui/instrument/plate/fVKTCreateExpFromMacro.h"
#include "ui/shell/intZDApplication.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"
#include "ui/viewkit/ViewKitPanels.h"

#include <QImage>

namespace VKTPanes {

using namespace DeviceModel::intZDInstrument;
using Rtl::Intf;
namespace VE = VKTModel::intVKTExpModel;
namespace VD = VKTModel::intVKTDevice;
namespace QF = BaseRuntime::QblForms;

// The question texts of the macro command: the first two belong to its ready loop, where the
// second has %s filled with the instrument's status text, and the third is asked when the entered
// plate ID does not validate.
const char* const InsertPlateText = "Please insert a plate into the instrument and press OK when ready.";
const char* const NotReadyText = "Instrument is not ready: %s||Please correct problem and press OK when ready.";
const char* const PlateIDMismatchQuestion = "Plate ID and Barcode do not match. Overwrite Plate ID?";

namespace {

// Creates a control, names it and puts it into its parent. An empty caption is not set at all,
// which is how btnNewFromMacro is left to take its caption from its action in Bind.
template <class C> C* Make(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::string& name,
                           const std::string& caption = {}) {
    auto* c = Rtl::New<C>(owner);
    c->SetName(name);
    c->SetParent(parent);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
}

Intf<IInstrumentManager> Manager() { return InstrumentManager(); }

} // namespace

// Builds the whole pane in code, parents before children because Make needs the parent. The three
// actions for new, template and open are not known yet; their setters bind them later, while the
// macro action is created and bound here.
TVKTOverviewPane::TVKTOverviewPane(Rtl::TComponent* owner) : BasePanes::TOverviewPane(owner) {
    SetName("VKTOverviewPane");
    SetTitle("Overview");
    pnlTop = Make<UiKit::TPanel>(this, pnlBody, "pnlTop");
    pnlTop->SetBounds(0, 0, 600, 72);
    pnlTop->SetAlign(UiKit::alTop);
    imgAppIcon = Make<ViewKit::TCUIImage>(this, pnlTop, "imgAppIcon");
    imgAppIcon->SetBounds(8, 8, 56, 56);
    imgAppIcon->SetTransparent(true);
    lblAppTitle = Make<UiKit::TLabel>(this, pnlTop, "lblAppTitle");
    lblAppTitle->SetBounds(76, 10, 400, 28);
    lblVersionDesc = Make<UiKit::TLabel>(this, pnlTop, "lblVersionDesc", "Version");
    lblVersionDesc->SetBounds(76, 42, 400, 20);
    pnlLeftCmdHost = Make<UiKit::TPanel>(this, pnlBody, "pnlLeftCmdHost");
    pnlLeftCmdHost->SetBounds(0, 0, 300, 400);
    // Docked to the right in spite of its name; the image host below is client-aligned and takes
    // the space that remains.
    pnlLeftCmdHost->SetAlign(UiKit::alRight);
    splitImageCmd = Make<UiKit::TSplitter>(this, pnlBody, "splitImageCmd");
    splitImageCmd->SetAlign(UiKit::alRight);
    gbExpCreation = Make<UiKit::TGroupBox>(this, pnlLeftCmdHost, "gbExpCreation", "Experiment Creation");
    gbExpCreation->SetBounds(8, 8, 284, 250);
    pnlTogglePlateSensor = Make<UiKit::TPanel>(this, gbExpCreation, "pnlTogglePlateSensor");
    pnlTogglePlateSensor->SetBounds(8, 20, 268, 70);
    gbTogglePlateSensor = Make<UiKit::TGroupBox>(this, pnlTogglePlateSensor, "gbTogglePlateSensor", "Plate Type");
    gbTogglePlateSensor->SetBounds(0, 0, 268, 66);
    rbWhitePlates = Make<UiKit::TRadioButton>(this, gbTogglePlateSensor, "rbWhitePlates", "&White Plates");
    rbWhitePlates->SetBounds(12, 20, 120, 20);
    rbClearPlates = Make<UiKit::TRadioButton>(this, gbTogglePlateSensor, "rbClearPlates", "&Clear Plates");
    rbClearPlates->SetBounds(136, 20, 120, 20);
    // Only a click by the user may reach the instrument, so clicks that arise while SetRadios
    // shows a state are dropped.
    rbWhitePlates->OnClick = [this](Rtl::TObject*) {
        if (!FSettingRadios) DoSetPlateDetectionEnabled(VD::hptWhite);
    };
    rbClearPlates->OnClick = [this](Rtl::TObject*) {
        if (!FSettingRadios) DoSetPlateDetectionEnabled(VD::hptClear);
    };
    pnlExpCreateFm = Make<UiKit::TPanel>(this, gbExpCreation, "pnlExpCreateFm");
    pnlExpCreateFm->SetBounds(8, 94, 268, 150);
    btnNewExperiment = Make<ViewKit::TZtCUIButtonBig>(this, pnlExpCreateFm, "btnNewExperiment", "New Experiment");
    btnNewExperiment->SetBounds(0, 0, 268, 40);
    btnNewFromMacro = Make<ViewKit::TZtCUIButtonBig>(this, pnlExpCreateFm, "btnNewFromMacro");
    btnNewFromMacro->SetBounds(0, 50, 268, 40);
    btnNewFromTemplate =
        Make<ViewKit::TZtCUIButtonBig>(this, pnlExpCreateFm, "btnNewFromTemplate", "New Experiment from &Template");
    btnNewFromTemplate->SetBounds(0, 100, 268, 40);
    gbTasks = Make<UiKit::TGroupBox>(this, pnlLeftCmdHost, "gbTasks", "Tasks");
    gbTasks->SetBounds(8, 266, 284, 70);
    btnOpenExistingExperiment =
        Make<ViewKit::TZtCUIButtonBig>(this, gbTasks, "btnOpenExistingExperiment", "&Open existing object");
    btnOpenExistingExperiment->SetBounds(8, 20, 268, 40);
    pnlImageHost = Make<UiKit::TPanel>(this, pnlBody, "pnlImageHost");
    pnlImageHost->SetAlign(UiKit::alClient);
    Image1 = Make<ViewKit::TCUIImage>(this, pnlImageHost, "Image1");
    Image1->SetBounds(8, 8, 420, 300);
    Image1->SetPicture(VKTPlatePicture(420, 300));
    actlOverview = Rtl::New<UiKit::TActionList>(this);
    actlOverview->SetName("actlOverview");
    actNewExpFromMacro = Rtl::New<UiKit::TAction>(this);
    actNewExpFromMacro->SetName("actNewExpFromMacro");
    actNewExpFromMacro->Caption = "New Experiment from Macro";
    actNewExpFromMacro->SetActionList(actlOverview);
    actNewExpFromMacro->OnExecute = [this](Rtl::TObject*) { actNewFromMacroExecute(); };
    // The list's idle-time update.
    actNewExpFromMacro->OnUpdate = [this](Rtl::TObject*) { actlOverviewUpdate(); };
    // Comes after the caption is set, because Bind copies caption and enabled state once and does
    // not follow later changes.
    Bind(btnNewFromMacro, actNewExpFromMacro);
}

// The plate type controls start disabled and stay so without a plate instrument, since
// UpdatePlateSensorState then returns early. Setting the last sensor to psUnknown makes the first
// check see a change: a white sensor differs from psUnknown, so its button is checked at once.
void TVKTOverviewPane::AfterConstruction() {
    BasePanes::TOverviewPane::AfterConstruction();
    gbTogglePlateSensor->SetEnabled(false);
    rbWhitePlates->SetEnabled(false);
    rbClearPlates->SetEnabled(false);
    if (Intf<BaseViews::IEMApplication> app = GetExpApp()) lblAppTitle->SetCaption(app->GetTitle());
    imgAppIcon->SetPicture(VKTPlatePicture(56, 56));
    FLastPlateSensor = VE::psUnknown;
    UpdatePlateSensorState();
    if (QWidget* w = gbExpCreation->Widget()) w->update();
}

// Routes the button's click to the action and copies the action's caption and enabled state as
// they are now. A null action leaves both alone and makes the click do nothing. The handler keeps
// the plain pointer, so the action must live as long as the button can be clicked.
void TVKTOverviewPane::Bind(UiKit::TButton* button, UiKit::TAction* action) {
    if (!button) return;
    button->OnClick = [action](Rtl::TObject*) {
        if (action) action->Execute();
    };
    if (action) {
        button->SetCaption(action->Caption);
        button->SetEnabled(action->Enabled);
    }
}

void TVKTOverviewPane::SetVersion(const std::string& value) {
    FVersion = value;
    lblVersionDesc->SetCaption("Version " + value);
}

// The action is kept as well as bound, because the idle update copies its enabled state to the
// button again and again. The two setters below work the same way.
void TVKTOverviewPane::SetActionNewExperiment(UiKit::TAction* action) {
    FActionNew = action;
    Bind(btnNewExperiment, action);
}

void TVKTOverviewPane::SetActionNewExperimentFromTemplate(UiKit::TAction* action) {
    FActionTemplate = action;
    Bind(btnNewFromTemplate, action);
}

void TVKTOverviewPane::SetActionOpenExperiment(UiKit::TAction* action) {
    FActionOpen = action;
    Bind(btnOpenExistingExperiment, action);
}

// The active instrument seen as a plate instrument. The result is null when the active one does
// not offer that interface, so callers test it before use.
Intf<VE::IVKTInstrument> TVKTOverviewPane::DefaultInstrument() {
    Intf<IInstrumentManager> manager = Manager();
    Intf<IEMInstrument> active = manager ? manager->GetActiveInstrument() : nullptr;
    return Rtl::Supports<VE::IVKTInstrument>(active);
}

// The idle update. It pulls the enabled states from the actions, then the plate sensor state, and
// last reacts to a change of connection.
void TVKTOverviewPane::actlOverviewUpdate() {
    Intf<IInstrumentManager> manager = Manager();
    Intf<IEMInstrument> active = manager ? manager->GetActiveInstrument() : nullptr;
    const bool connected = active && active->GetState() == isConnected;
    // A macro can be started only with the query engine free, at least one of the two macro
    // switches on and the active instrument connected.
    actNewExpFromMacro->Enabled = !QueryEngineBusy && (CreateFromKitMacros || CreateFromTemplateMacros) && connected;
    btnNewFromMacro->SetEnabled(actNewExpFromMacro->Enabled);
    for (auto [button, action] : {std::pair{btnNewExperiment, FActionNew}, std::pair{btnNewFromTemplate, FActionTemplate},
                                  std::pair{btnOpenExistingExperiment, FActionOpen}})
        if (action) button->SetEnabled(action->Enabled);
    // Runs before the connection check below, because SyncInstPlateType reads the radio buttons
    // and they must already show the current sensor.
    UpdatePlateSensorState();
    // Acts on the change only, not on each idle pass. A change to disconnected also gets here, but
    // SyncInstPlateType returns at once for an instrument that is not connected.
    if (connected != FLastConnected) {
        FLastConnected = connected;
        if (Intf<VE::IVKTInstrument> plate = Rtl::Supports<VE::IVKTInstrument>(active)) SyncInstPlateType(plate.get());
    }
}

// The cheap test made on idle; the full refresh with its busy cursor runs only when something
// differs.
void TVKTOverviewPane::UpdatePlateSensorState() {
    Intf<VE::IVKTInstrument> plate = DefaultInstrument();
    if (!plate) return;
    const VE::TPlateSensor sensor = plate->GetPlateSensor();
    const bool mixed = Rtl::As<IEMInstrument>(plate)->GetState() == isConnected && sensor == VE::psMixed;
    // Two separate triggers are needed. When a mixed instrument disconnects, the sensor stays the
    // same but the box is still enabled, so the first one fires. When the sensor goes from white
    // to clear, the box stays disabled and only the second one fires. A changed plate type alone
    // triggers neither.
    if (gbTogglePlateSensor->Enabled() != mixed || sensor != FLastPlateSensor) {
        FLastPlateSensor = sensor;
        UpdatePlateSensorCaption();
    }
}

// Shows a state without sending it. Without the flag, each check would run
// DoSetPlateDetectionEnabled, which refreshes the caption and so comes back here.
void TVKTOverviewPane::SetRadios(bool white, bool clear) {
    // Checking a button in code runs its click: the instrument is set only by the user's clicks.
    FSettingRadios = true;
    rbWhitePlates->SetChecked(white);
    rbClearPlates->SetChecked(clear);
    FSettingRadios = false;
}

// Brings the plate type controls in line with the instrument, then has SyncInstPlateType send the
// shown type back if the instrument holds another one.
void TVKTOverviewPane::UpdatePlateSensorCaption() {
    UiKit::TBusyCursor busy;
    Intf<VE::IVKTInstrument> plate = DefaultInstrument();
    if (!plate) {
        pnlTogglePlateSensor->SetEnabled(false);
        gbTogglePlateSensor->SetEnabled(false);
        rbWhitePlates->SetEnabled(false);
        rbClearPlates->SetEnabled(false);
        // With no plate instrument, white is shown as the preset, on disabled buttons.
        SetRadios(true, false);
        return;
    }
    const VE::TPlateSensor sensor = plate->GetPlateSensor();
    const bool connected = Rtl::As<IEMInstrument>(plate)->GetState() == isConnected;
    const bool usable = sensor == VE::psMixed && connected;
    // The panel depends on the sensor alone, while the box and its buttons also need a connection.
    pnlTogglePlateSensor->SetEnabled(sensor == VE::psMixed);
    gbTogglePlateSensor->SetEnabled(usable);
    rbWhitePlates->SetEnabled(usable);
    rbClearPlates->SetEnabled(usable);
    const VD::TVktPlateType type = plate->GetPlateType();
    // A sensor for one plate type outweighs the instrument's plate type; only a mixed sensor lets
    // the type decide. With psWhite and hptClear the white button is checked; with psMixed and
    // hptClear the clear one is.
    SetRadios((type == VD::hptWhite && sensor == VE::psMixed) || sensor == VE::psWhite,
              (type == VD::hptClear && sensor == VE::psMixed) || sensor == VE::psClear);
    // Must follow SetRadios, as the buttons are the source here. In the case of psWhite with
    // hptClear, a connected instrument is now sent hptWhite.
    SyncInstPlateType(plate.get());
}

// Sends the checked plate type to a connected instrument, and only when it differs from the type
// already set, so repeated refreshes do not repeat the command. With neither button checked
// nothing is sent.
void TVKTOverviewPane::SyncInstPlateType(VE::IVKTInstrument* plate) {
    if (!plate || Rtl::As<IEMInstrument>(Intf<VE::IVKTInstrument>(plate))->GetState() != isConnected) return;
    if (rbWhitePlates->Checked() && plate->GetPlateType() != VD::hptWhite)
        plate->SetPlateType(VD::hptWhite);
    else if (rbClearPlates->Checked() && plate->GetPlateType() != VD::hptClear)
        plate->SetPlateType(VD::hptClear);
}

// Sets the plate type chosen by the user; it switches no detection, whatever the name says.
// Without a connection nothing is sent.
void TVKTOverviewPane::DoSetPlateDetectionEnabled(VD::TVktPlateType type) {
    Intf<VE::IVKTInstrument> plate = DefaultInstrument();
    if (plate && Rtl::As<IEMInstrument>(plate)->GetState() == isConnected) {
        UiKit::TBusyCursor busy;
        plate->SetPlateType(type);
    }
    // Reads the state back after the type was set. If the click could not be sent, this returns
    // the buttons to what the instrument reports.
    UpdatePlateSensorCaption();
}

// Asks the manager anew on each call, so the waiting loop sees the current state. The readiness
// query is made only on a connected instrument.
bool TVKTOverviewPane::InstIsReadyToRun() {
    Intf<IInstrumentManager> manager = Manager();
    Intf<IEMInstrument> active = manager ? manager->GetActiveInstrument() : nullptr;
    return active && active->GetState() == isConnected && active->GetIsReadyToRun();
}

// The macro command: query the kits, let the user choose a macro and plate ID, settle the ID
// against the instrument, wait until it is ready, then run. Leaving at any question before the end
// starts nothing.
void TVKTOverviewPane::actNewFromMacroExecute() {
    Intf<IInstrumentManager> manager = Manager();
    Intf<IEMInstrument> active = manager ? manager->GetActiveInstrument() : nullptr;
    if (!active) return;
    // Drops the list of an earlier call, so that a busy engine or a missing query tool leaves no
    // old kits to choose from.
    FKits = nullptr;
    Intf<BaseViews::IEMApplication> app = GetExpApp();
    Intf<BaseStore::IPersistenceMgr> mgr = app ? app->GetPersistenceMgr() : nullptr;
    QueryEngineBusy = mgr && mgr->GetIsQueryBusy();
    if (mgr && !QueryEngineBusy)
        if (Intf<BaseModel::IExpKitQueryTool> tool = Rtl::Supports<BaseModel::IExpKitQueryTool>(mgr->GetQueryTool("ExpKitQuery")))
            FKits = tool->ExecuteKitQuery();
    std::string macro, plateID;
    if (TVKTCreateExpFromMacro::Execute(FKits.get(), macro, plateID) != BasePanes::mrOk) return;
    SelectedMacro = macro;
    if (!plateID.empty())
        // The plate instrument is the controllable one (the class answers both checks of the bar code).
        if (auto* controllable = dynamic_cast<VKTModel::impVKTInstrument::TVKTInstrument*>(
                Rtl::Supports<VE::IVKTInstrument>(active).get())) {
            // A plate ID that validates is used as entered. Otherwise Yes replaces it with the
            // instrument's own container ID, and No ends the command.
            if (controllable->ValidateContainerID(plateID)) {
                FPlateID = plateID;
            } else {
                if (!ViewKit::CUIYesNo(PlateIDMismatchQuestion)) return;
                FPlateID = controllable->GetContainerID();
            }
        }
    // Readiness is tested again after each OK, so pressing OK too early only brings the question
    // back. Any other answer ends the command.
    while (!InstIsReadyToRun()) {
        Intf<VE::IVKTInstrument> plate = Rtl::Supports<VE::IVKTInstrument>(active);
        // Standby is taken as a plate still to be inserted; other states show the instrument's own
        // status text.
        const std::string text = plate && plate->GetStatus() == VD::hgsStandby
                                     ? std::string(InsertPlateText)
                                     : Core::Format(NotReadyText, {active->StatusAsStr()});
        if (ViewKit::CUIMessageDlg(text, QF::TMsgDlgType::Warning, QF::mbOK | QF::mbCancel) != QF::mrOk) return;
    }
    actRunMacroExecute();
}

// Finds the chosen macro among the kits queried by actNewFromMacroExecute and starts it, so FKits
// and SelectedMacro must be set first. It returns quietly when any of its parts is missing.
void TVKTOverviewPane::actRunMacroExecute() {
    Intf<IInstrumentManager> manager = Manager();
    Intf<IEMInstrument> active = manager ? manager->GetActiveInstrument() : nullptr;
    Intf<BaseViews::IEMApplication> app = GetExpApp();
    Intf<BaseStore::IPersistenceMgr> mgr = app ? app->GetPersistenceMgr() : nullptr;
    if (!active || !mgr || !FKits) return;
    Intf<BaseModelSupport::IEMExperimentKit> kit;
    // Matches by name and stops at the first match that loads as an experiment kit. Of two kits
    // with the same name the earlier one runs; a match that is no kit does not end the search.
    for (std::int32_t i = 0; i < FKits->GetCount() && !kit; ++i)
        if (Intf<BaseStore::IPersistentProxy> proxy = FKits->GetItems(i); proxy && proxy->GetName() == SelectedMacro)
            kit = Rtl::Supports<BaseModelSupport::IEMExperimentKit>(mgr->LoadObject(proxy->GetObjectId()));
    if (!kit) return;
    BaseAppViews::TExpKitRunnerHandlers handlers;
    // The runner asks whether to execute, the handler whether to cancel, so the flag is inverted
    // on the way in and back on the way out. The handler leaves it alone, so an execute of true
    // comes back as true.
    handlers.OnBeforeRun = [this](BaseAppViews::IEMExperimentKitRunner* runner, BaseModel::IEMExperiment* experiment,
                                  bool& execute) {
        bool cancel = !execute;
        HandleExpKitBeforeRun(runner, experiment, cancel);
        execute = !cancel;
    };
    BaseAppViews::impExpKitRunner::StartExperimentKit(kit.get(), active.get(), handlers);
}

// Writes the plate ID settled before the start into the run programs of the new experiment. It
// never cancels the run.
void TVKTOverviewPane::HandleExpKitBeforeRun(BaseAppViews::IEMExperimentKitRunner*, BaseModel::IEMExperiment* experiment,
                                             bool&) {
    // Without an ID the programs keep the plate ID they have.
    if (FPlateID.empty()) return;
    Intf<BaseModel::IExperimentDataSource> data =
        Rtl::Supports<BaseModel::IExperimentDataSource>(Intf<BaseModel::IEMExperiment>(experiment));
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    // Programs that are not a plate run program list are passed over.
    if (Intf<VE::IVKTRunProgramList> programs =
            protocol ? Rtl::Supports<VE::IVKTRunProgramList>(protocol->GetPrograms()) : nullptr)
        programs->SetPlateID(FPlateID);
    // The ID serves one run; keeping it would put this plate's ID into the next experiment as
    // well.
    FPlateID.clear();
}

namespace {
// Both constants do their work in their constructors when the program's statics are initialized;
// their values are not read here.
const Rtl::TClassRegistrar RegisterVKTOverviewPane(TVKTOverviewPane::StaticClass());
// The main window makes the overview the GUI service names by that name as the pane factory's key.
const BaseViews::TPaneClassRegistrar VKTOverviewPaneFactoryEntry(UiKit::ComponentClass<TVKTOverviewPane>(),
                                                                 "TVKTOverviewPane", "Overview");
} // namespace

} // namespace VKTPanes
