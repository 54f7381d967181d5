// The run pane: start, abort and the run's callbacks; rights, policies and the protocol's editing actions.

#include "ui/instrument/fRunPane.h"

#include "app/application/impZDApplication.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "instrument/impZDRun.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intZDMacro.h"
#include "model/uZDutils.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Forms.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <algorithm>

namespace DevicePanes {

using Rtl::Intf;
using namespace BaseModel;
using DeviceModel::impZDRun::TEMRun;

// When set, StartRun neither installs nor clears the handler that saves the experiment, so
// whatever handler the run already has stays in place.
bool DebugSkipRunSaveDialog = false;

namespace {

// The hint is stored in the pane's ActionTexts, with the action as key. The cast also works while
// the pane's constructor is running, since the object already counts as a TRunPane by then. An
// owner of another class gets the action without a hint.
UiKit::TAction* NewAction(Rtl::TComponent* owner, UiKit::TActionList* list, const char* name, const char* caption,
                          const char* hint) {
    auto* a = Rtl::New<UiKit::TAction>(owner);
    a->SetName(name);
    a->Caption = caption;
    a->SetActionList(list);
    if (auto* pane = dynamic_cast<TRunPane*>(owner)) pane->ActionTexts[a].Hint = hint;
    return a;
}

// Gives null for a missing application and for one of another class. Callers treat the application
// as optional and check the result.
BaseAppViews::TEMApplication* AppObject(BaseViews::IEMApplication* app) {
    return dynamic_cast<BaseAppViews::TEMApplication*>(app);
}

// Callers keep the returned object in a local variable for as long as the work lasts.
Intf<ISaveCursor> HourGlass() { return uZDutils::ChangeCursor(BaseRuntime::QblForms::crHourGlass); }

// A cursor stands on a row when it is neither before the first nor after the last.
// Whether both stand for one object (model objects are asked, as they may answer for several copies of a base).
bool SameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    // Null equals nothing here, not even another null, so a pane without an object does not match
    // a missing one.
    if (!a || !b) return false;
    Intf<BaseRuntime::IIntfPersistent> pa = Rtl::Supports<BaseRuntime::IIntfPersistent>(Intf<Rtl::IInterface>(a));
    Intf<BaseRuntime::IIntfPersistent> pb = Rtl::Supports<BaseRuntime::IIntfPersistent>(Intf<Rtl::IInterface>(b));
    if (pa && pb) return BaseRuntime::SameInstance(pa.get(), pb.get());
    // Two interfaces of one object may have different addresses. Both sides are therefore asked
    // for the same base interface before the pointers are compared.
    return Rtl::Supports<Rtl::IInterface>(Intf<Rtl::IInterface>(a)).get() ==
           Rtl::Supports<Rtl::IInterface>(Intf<Rtl::IInterface>(b)).get();
}

std::string NameOf(Rtl::IInterface* object) {
    auto named = Rtl::Supports<BaseStore::IEMNamedObject>(Intf<Rtl::IInterface>(object));
    return named ? named->GetName() : std::string();
}

// Null cursors count as standing on no row, which covers the time before Initialize has fetched
// them. An empty source has no valid row either: row 0 fails because 0 is not below 0.
bool OnRow(ViewKit::TQblCursor* cursor, ViewKit::TQblObjectSource* source) {
    return cursor && source && cursor->CurrentRow() >= 0 && cursor->CurrentRow() < source->GetRowCount();
}

} // namespace

// Builds the actions and the three row sources and connects them. The cursors are not fetched
// until Initialize, so the row handlers made here go through OnRow, which accepts null cursors.
TRunPane::TRunPane(Rtl::TComponent* owner) : BasePanes::TTemplateAwarePane(owner) {
    SetName("RunPane");
    aclRun = Rtl::New<UiKit::TActionList>(this);
    aclRun->SetName("aclRun");
    actViewInstruments = NewAction(this, aclRun, "actViewInstruments", "&Instruments...",
                                   "Open the Insturments folder in the Navigator");
    ActionTexts[actViewInstruments].Category = "View";
    actRunStart = NewAction(this, aclRun, "actRunStart", "&Start Run", "Start running the experiment");
    ActionTexts[actRunStart].Category = "Run";
    actRunAbort = NewAction(this, aclRun, "actRunAbort", "&Abort Run", "Abort the current Run");
    ActionTexts[actRunAbort].Category = "Run";
    actViewInstruments->OnExecute = [this](Rtl::TObject* s) { actViewInstrumentsExecute(s); };
    actRunStart->OnExecute = [this](Rtl::TObject* s) { actRunStartExecute(s); };
    actRunAbort->OnExecute = [this](Rtl::TObject* s) { actRunAbortExecute(s); };

    aclRunPrograms = Rtl::New<UiKit::TActionList>(this);
    aclRunPrograms->SetName("aclRunPrograms");
    actProgramAdd = NewAction(this, aclRunPrograms, "actProgramAdd", "Add Program", "Add new program");
    actProgramDelete = NewAction(this, aclRunPrograms, "actProgramDelete", "Del Program", "Delete the selected program");
    actProgramMoveUp = NewAction(this, aclRunPrograms, "actProgramMoveUp", "Move Up", "Move the row up in the program list");
    actProgramMoveDown =
        NewAction(this, aclRunPrograms, "actProgramMoveDown", "Move Down", "Move the row down in the program list");
    actSegmentAdd = NewAction(this, aclRunPrograms, "actSegmentAdd", "Add Segment", "Add new segment");
    actSegmentDelete = NewAction(this, aclRunPrograms, "actSegmentDelete", "Delete Segment", "Delete the selected segment");
    actSegmentMoveUp = NewAction(this, aclRunPrograms, "actSegmentMoveUp", "Move Up", "Move the row up in the segment list");
    actSegmentMoveDown =
        NewAction(this, aclRunPrograms, "actSegmentMoveDown", "Move Down", "Move the row down in the segment list");
    for (UiKit::TAction* a : {actProgramAdd, actProgramDelete, actProgramMoveUp, actProgramMoveDown})
        ActionTexts[a].Category = "Program";
    for (UiKit::TAction* a : {actSegmentAdd, actSegmentDelete, actSegmentMoveUp, actSegmentMoveDown})
        ActionTexts[a].Category = "Segment";
    // One handler brings all eight up to date: it runs for the first of them.
    actProgramAdd->OnUpdate = [this](Rtl::TObject* s) { aclRunProgramsUpdate(s); };
    // New rows are made by the model (the program list makes its family's programs, a program its segments):
    // the model's classes have no catalogue entries of their own.
    actProgramAdd->OnExecute = [this](Rtl::TObject*) {
        // Without a program list there is nothing to make a program from. The new program is held
        // by a temporary reference until AppendRow has returned.
        if (FPrograms) AppendRow(FProgramCursor, ProgramsSource, FPrograms->CreateProgram().get());
    };
    actProgramDelete->OnExecute = [this](Rtl::TObject*) {
        // The handler checks merely that a row is current. That the last remaining program stays
        // is ensured by aclRunProgramsUpdate, which disables the action for a single row.
        if (OnRow(FProgramCursor, ProgramsSource)) ProgramsSource->DeleteRow(FProgramCursor->CurrentRow());
    };
    actProgramMoveUp->OnExecute = [this](Rtl::TObject*) { MoveRow(FProgramCursor, ProgramsSource, -1); };
    actProgramMoveDown->OnExecute = [this](Rtl::TObject*) { MoveRow(FProgramCursor, ProgramsSource, 1); };
    actSegmentAdd->OnExecute = [this](Rtl::TObject*) {
        // A segment is made by the program it belongs to, so a current program row is needed
        // first.
        if (!OnRow(FProgramCursor, ProgramsSource)) return;
        auto program = Rtl::Supports<BaseModel::IEMRunProgram>(ProgramsSource->GetWorkObject(FProgramCursor->CurrentRow()));
        if (program) AppendRow(FSegmentCursor, SegmentsSource, program->CreateSegment().get());
    };
    actSegmentDelete->OnExecute = [this](Rtl::TObject*) {
        if (OnRow(FSegmentCursor, SegmentsSource)) SegmentsSource->DeleteRow(FSegmentCursor->CurrentRow());
    };
    actSegmentMoveUp->OnExecute = [this](Rtl::TObject*) { MoveRow(FSegmentCursor, SegmentsSource, -1); };
    actSegmentMoveDown->OnExecute = [this](Rtl::TObject*) { MoveRow(FSegmentCursor, SegmentsSource, 1); };

    ProgramListSource = Rtl::New<BaseViews::TEMRootObjectSource>(this);
    ProgramListSource->SetName("ProgramListSource");
    ProgramListSource->SetMetaClassName("EMProgramList");
    // The event does not go to the programs by itself; the handler passes content changes on to
    // ProgramsSource.
    ProgramListSource->OnSourceChanged = [this](ViewKit::TQblObjectSource* s, int kind, int row, int column) {
        ProgramListSourceSourceChanged(s, kind, row, column);
    };
    ProgramsSource = Rtl::New<BaseViews::TEMListObjectSource>(this);
    ProgramsSource->SetName("ProgramsSource");
    ProgramsSource->SetMetaClassName("IEMProgram");
    SegmentsSource = Rtl::New<BaseViews::TEMListObjectSource>(this);
    SegmentsSource->SetName("SegmentsSource");
    SegmentsSource->SetMetaClassName("EMSegment");
    // Master and detail: the segment rows come from the "Segments" property of the program on
    // which cursor "P1" of ProgramsSource stands. Initialize fetches that same cursor, so moving
    // it changes the segments shown.
    SegmentsSource->SetMasterSource(ProgramsSource);
    SegmentsSource->SetMasterCursorName("P1");
    SegmentsSource->SetMasterPropertyName("Segments");

    lblTitle->SetCaption("Run");
    pnlTitle->SetVisible(false);
}

void TRunPane::BeforeDestruction() {
    // The base pane lets go of every article the pane subscribed to.
    UnsubscribeArticles();
    BasePanes::TTemplateAwarePane::BeforeDestruction();
}

void TRunPane::Initialize() {
    BasePanes::TTemplateAwarePane::Initialize();
    // Of these articles, ArticleHandler deals with the start request itself and passes the others
    // to the base class.
    SubscribeArticle("AUT_RUN", "ART_PROT_ACQUISITION");
    SubscribeArticle("AUT_RUN", "ART_RUN");
    SubscribeArticle("AUT_ZDAPPLICATION", "ART_STARTRUN");
    FProgramCursor = ProgramsSource->CursorByName("P1");
    FSegmentCursor = SegmentsSource->CursorByName("S1");
    // The transfer comes last, when the subscriptions and both cursors are in place.
    TransferFromObject();
}

// A start request names an experiment and may reach several panes. The pane whose run belongs to
// that experiment marks the article as found and starts the run through its own action, so the
// same rules hold as for a click.
void TRunPane::ArticleHandler(BaseRuntime::IPubArticle* article) {
    if (article->GetAuthor() == "AUT_ZDAPPLICATION" && article->GetName() == "ART_STARTRUN") {
        // A call from another thread is merely written to the debug output; handling continues.
        if (!Core::isMainThread()) Core::OutputDebugString("Bad!!!!");
        auto* start = dynamic_cast<BaseAppViews::TEMExpWindowArticle*>(article);
        if (!start) return;
        TEMRun* run = RunObject();
        start->SetFoundWindow(run && SameObject(start->GetEMRoot().get(), run->GetExperiment()));
        if (start->GetFoundWindow()) {
            // The action is brought up to date first, as its Enabled flag may date from an earlier
            // state. A disabled action is not executed, yet the window still counts as found: the
            // flag tells that the experiment is shown here, not that the run has started.
            actRunStart->Update();
            if (actRunStart->Enabled) actRunStart->Execute();
        }
        // The request is dealt with here and does not go on to the base class.
        return;
    }
    BasePanes::TTemplateAwarePane::ArticleHandler(article);
}

// Gives null when the pane's root is not a run of this class. The pointer holds no reference, so
// methods that work with it for longer also keep the result of GetRun().
TEMRun* TRunPane::RunObject() { return dynamic_cast<TEMRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get())); }

Intf<Instr::IEMRun> TRunPane::GetRun() { return Rtl::As<Instr::IEMRun>(GetEMRoot()); }

// One list feeds two sources: as a root object it supplies the list's own properties, as a list it
// supplies the program rows. Both must change together, or the rows would belong to another list
// than the properties. Setting the same list again does nothing, so the sources are not reset.
void TRunPane::SetPrograms(Instr::IEMRunProgramList* value) {
    if (value == FPrograms.get()) return;
    FPrograms = value;
    Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(FPrograms);
    ProgramListSource->SetEMRoot(root.get());
    ProgramsSource->SetEMList(Rtl::Supports<BaseStore::IEMList>(FPrograms).get());
}

Intf<Rtl::IInterface> TRunPane::GetTemplateObject() { return FPrograms; }

// An object that is not a program list leaves the pane without programs, and the program actions
// are then disabled.
void TRunPane::SetTemplateObject(BaseStore::IEMRoot* object) {
    SetPrograms(Rtl::Supports<Instr::IEMRunProgramList>(Intf<BaseStore::IEMRoot>(object)).get());
}

Intf<Instr::IEMInstrument> TRunPane::GetSelectedRunInstrument() {
    Intf<Instr::IEMKnownInstrument> known = GetSelectedKnown();
    return known ? known->GetInstrument() : nullptr;
}

void TRunPane::SetSelectedKnownInstrument(Rtl::IInterface* value) {
    SetSelectedKnown(Rtl::Supports<Instr::IEMKnownInstrument>(Intf<Rtl::IInterface>(value)).get());
}

void TRunPane::UpdateCCDisplay() {
    Rtl::Assert(false, std::string(ClassName()) + " must override UpdateCCDisplay", "fRunPane");
}

// ---- Start

bool TRunPane::ResumedPausedMacro() {
    // Decides whether a start means going on with a paused macro. This holds when the macro's
    // current step is a plain run step for the very run shown in this pane. Every failed check
    // returns false, and actRunStartExecute then starts the run in the normal way.
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    Intf<IEMMacroEngine> engine = model ? model->GetMacroEngine() : nullptr;
    Intf<IEMMacro> macro = engine ? engine->GetActiveMacro() : nullptr;
    if (!macro || !macro->GetPaused()) return false;
    Intf<IBlock> block = macro->GetMainBlock();
    Intf<ICompoundStatement> compound = block ? block->GetCompoundStatement() : nullptr;
    if (!compound) return false;
    const TStatementList& statements = compound->GetStatements();
    const std::int32_t step = macro->GetStepIndex();
    // With 5 statements the steps 0 to 4 are valid; a macro standing before the first or past the
    // last has no current step.
    if (step < 0 || step >= static_cast<std::int32_t>(statements.size())) return false;
    Intf<ISimpleStatement> simple = Rtl::Supports<ISimpleStatement>(statements[static_cast<std::size_t>(step)]);
    // A step counts when it consists of a designator alone; one that also carries an expression is
    // passed over.
    if (!simple || simple->GetExpression()) return false;
    Intf<BaseViews::IMacroFunction_Run> runStep = Rtl::Supports<BaseViews::IMacroFunction_Run>(simple->GetDesignator());
    if (!runStep) return false;
    Intf<IBaseRun> stepRun = runStep->GetRun();
    // A run step for another experiment's run must not be continued from this pane.
    if (!stepRun || !SameObject(stepRun.get(), GetEMRoot().get())) return false;
    Intf<IEMMacroImpl> impl = Rtl::Supports<IEMMacroImpl>(macro);
    if (!impl) return false;
    // The macro goes on from the main loop once this start has ended: its "Run" step asks this pane to start the
    // run, which a start still under way would ignore. A step that stops the macro has told the user already.
    Core::post([impl] {
        // The posted function holds its own reference to the macro, which keeps it alive until the
        // main loop gets there. Exceptions are dealt with inside, as the caller that posted it has
        // long returned.
        try {
            impl->Run(false);
        } catch (const Rtl::EAbort&) {
        } catch (...) {
            if (Rtl::TApplication* program = Rtl::Application()) program->HandleException(nullptr, std::current_exception());
        }
    });
    return true;
}

// Ignores a second start while one is under way. The guard object clears the flag on every way
// out, exceptions included; a flag left set would block all later starts. After a resumed macro it
// is cleared before the macro's posted step asks for the start.
void TRunPane::actRunStartExecute(Rtl::TObject*) {
    if (Starting) return;
    Starting = true;
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{Starting};
    Intf<ISaveCursor> cursor = HourGlass();
    if (ResumedPausedMacro()) return;
    StartRun(GetSelectedKnown().get(), false);
}

// Gives the run what it needs from the pane and the application before it looks for an instrument.
// Without an application the dispatcher and persistence manager are null. The save handler
// captures this pane, so the callers must remove it again.
void TRunPane::SetUpRunLinks(TEMRun* run) {
    BaseAppViews::TEMApplication* app = AppObject(GetExpApp().get());
    run->SetOnSaveRunInstrument([this](Rtl::TObject* s) { return HandleSaveRunInstrument(s); });
    run->SetDisableInstrumentReservation(DisableInstrumentReservation);
    run->SetRunDispatcher(app ? app->GetDispatcher().get() : nullptr);
    run->SetRunPersistenceMgr(app ? app->GetPersistenceMgr().get() : nullptr);
    run->SetInstrumentFinder(CreateInstrumentFinder(app ? app->GetDispatcher().get() : nullptr).get());
}

// Used by the search and the self test, which are finished with all links when they return.
// StartRun cannot use it, because a started run still needs its dispatcher and persistence
// manager.
void TRunPane::TakeDownRunLinks(TEMRun* run) {
    run->SetRunPersistenceMgr(nullptr);
    run->SetRunDispatcher(nullptr);
    run->SetInstrumentFinder(nullptr);
    run->SetOnSaveRunInstrument(nullptr);
}

// Makes the instrument the run really used the pane's selected one; it may differ from the one
// asked for. The selection stays as it was when the run has no instrument or there is no computer
// entry to ask.
void TRunPane::SelectUsedInstrument(TEMRun* run) {
    Intf<Instr::IEMInstrument> used = run->GetInstrument();
    if (!used) return;
    Intf<Instr::IInstrumentManager> manager = Instr::InstrumentManager();
    Intf<Instr::IEMComputer> computer = manager ? manager->GetComputer() : nullptr;
    if (computer) SetSelectedKnown(computer->AcquireKnownInstrument(used.get()).get());
}

// Every try level undoes what was set up just before it and throws the exception on. If Execute
// fails, the persistence manager, dispatcher and finish handler go first, then the instrument
// finder and save handlers, then the application's run events. AfterStartRun(true) comes last, and
// the caller still receives the exception. New set-up steps belong in the level that clears them.
void TRunPane::StartRun(Instr::IEMKnownInstrument* known, bool reStarting) {
    TEMRun* run = RunObject();
    // This must stay ahead of the first use of the run pointer, which is null in such a pane. The
    // reference also keeps the run alive until the start has ended.
    Intf<Instr::IEMRun> keep = GetRun(); // raises for a pane without a run
    BaseAppViews::TEMApplication* app = AppObject(GetExpApp().get());
    run->SetReStarting(reStarting);
    // Stands outside the try block, so AfterStartRun is not called if this step itself fails. Once
    // it has succeeded, AfterStartRun follows in either case and is told whether the start failed.
    BeforeStartRun();
    try {
        if (app) app->SetupRunEvents(run);
        try {
            if (!DebugSkipRunSaveDialog)
                run->SetOnSaveRunExperiment([this](Rtl::TObject* s) { return HandleSaveRunExperiment(s); });
            run->SetOnContinueWithNoAcqs([this](Rtl::TObject* s) { return HandleContinueWithNoAcqs(s); });
            try {
                // Set before Execute, so the handler is already there however early the run ends.
                run->SetOnAfterRunFinish([this](Instr::IEMRun* r) { HandleAfterRunFinish(r); });
                SetUpRunLinks(run);
                // The search and the self test hand their persistence manager and dispatcher back at once; a
                // started run keeps them until it has finished.
                try {
                    if (known)
                        run->Execute(known->GetID(), NameOf(known->GetInstrument().get()),
                                     known->GetIOPortName(), known->GetSubClass().get());
                    else
                        run->Execute("", "", "", nullptr);
                    // Done after Execute, when the run knows which instrument it has taken.
                    SelectUsedInstrument(run);
                } catch (...) {
                    // A start that failed gives these back here rather than leaving them to the
                    // finish handler, which is removed as well.
                    run->SetRunPersistenceMgr(nullptr);
                    run->SetRunDispatcher(nullptr);
                    run->SetOnAfterRunFinish(nullptr);
                    throw;
                }
            } catch (...) {
                run->SetInstrumentFinder(nullptr);
                run->SetOnSaveRunInstrument(nullptr);
                if (!DebugSkipRunSaveDialog) run->SetOnSaveRunExperiment(nullptr);
                throw;
            }
            // From here on the run goes its own way. What served the start alone is removed; the
            // dispatcher, the persistence manager, the application's run events and the handlers
            // for finishing and for missing acquisitions stay until HandleAfterRunFinish clears
            // them.
            run->SetInstrumentFinder(nullptr);
            run->SetOnSaveRunInstrument(nullptr);
            if (!DebugSkipRunSaveDialog) run->SetOnSaveRunExperiment(nullptr);
        } catch (...) {
            if (app) app->ResetRunEvents(run);
            throw;
        }
    } catch (...) {
        AfterStartRun(true);
        throw;
    }
    AfterStartRun(false);
}

// The counterpart of a successful StartRun: it removes the links that were left in place for the
// length of the run. Anything StartRun newly leaves on the run has to be cleared here too.
void TRunPane::HandleAfterRunFinish(Instr::IEMRun* r) {
    TEMRun* run = dynamic_cast<TEMRun*>(r);
    if (!run) return;
    run->SetOnContinueWithNoAcqs(nullptr);
    run->SetOnAfterRunFinish(nullptr);
    run->SetRunDispatcher(nullptr);
    run->SetRunPersistenceMgr(nullptr);
    if (BaseAppViews::TEMApplication* app = AppObject(GetExpApp().get())) app->ResetRunEvents(run);
}

// Looks for an instrument without starting the run. With a known instrument the search is given
// its id, port and subclass. A hit becomes the pane's selection, and the links are taken down
// whether the search succeeds, finds nothing or throws.
bool TRunPane::SearchForRunInstrument(Instr::IEMKnownInstrument* known, bool showMessage) {
    Intf<ISaveCursor> cursor = HourGlass();
    TEMRun* run = RunObject();
    Intf<Instr::IEMRun> keep = GetRun();
    SetUpRunLinks(run);
    bool found = false;
    try {
        found = run->SearchForInstrument(known ? known->GetID() : "", "", known ? known->GetIOPortName() : "",
                                         known ? known->GetSubClass().get() : nullptr);
        if (found) {
            SelectUsedInstrument(run);
            if (showMessage && run->GetInstrument()) {
                Intf<Instr::IEMInstrument> instrument = run->GetInstrument();
                Intf<DeviceModel::IIOPort> port = instrument->GetIOPort();
                // The port is optional; without one the message shows an empty name in its place.
                ViewKit::CUIShowMessageFmt("Instrument %s found on %s.",
                                           {instrument->GetId(), port ? port->GetName() : std::string()});
            }
        }
    } catch (...) {
        TakeDownRunLinks(run);
        throw;
    }
    TakeDownRunLinks(run);
    return found;
}

// Built like the search: links up, one call on the run, links down on both ways out. The run calls
// back through HandleExecuteSelfTest, which is therefore set before the test begins.
bool TRunPane::StartSelftest(Instr::IEMKnownInstrument* known) {
    Intf<ISaveCursor> cursor = HourGlass();
    TEMRun* run = RunObject();
    Intf<Instr::IEMRun> keep = GetRun();
    SetUpRunLinks(run);
    run->SetOnExecuteSelftest([this](Instr::IEMRun* r) { HandleExecuteSelfTest(r); });
    bool result = false;
    try {
        result = run->StartSelftest(known ? known->GetID() : "", "", known ? known->GetIOPortName() : "",
                                    known ? known->GetSubClass().get() : nullptr);
    } catch (...) {
        TakeDownRunLinks(run);
        throw;
    }
    TakeDownRunLinks(run);
    return result;
}

// ---- Abort

void TRunPane::actRunAbortExecute(Rtl::TObject*) {
    // The question lets the user interface go on working while it is open, so the action could
    // come in again. The flag stops a second question from opening on top of the first.
    if (InAbortQuestion) return;
    InAbortQuestion = true;
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{InAbortQuestion};
    if (!ViewKit::CUIYesNo("Are you sure you want to abort the run?")) return;
    // Draws the pane afresh where the question stood before the abort begins its work.
    Repaint();
    AbortRun();
    Repaint();
}

// Has a guard of its own, apart from the one around the question, because it can be called without
// asking the user. The action is disabled at once and is not enabled again here; that is left to
// the action's later updates.
void TRunPane::AbortRun() {
    if (Aborting) return;
    Aborting = true;
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{Aborting};
    Intf<ISaveCursor> cursor = HourGlass();
    actRunAbort->Enabled = false;
    try {
        DoBeforeAbortRun();
        // If the abort throws, DoAfterAbortRun is skipped. An instrument error ends here and is
        // reported as information through the error handler if there is one; other exceptions go
        // on to the caller.
        GetRun()->Abort();
        DoAfterAbortRun();
    } catch (const DeviceModel::intZDInstrument::EInstrument&) {
        if (BaseRuntime::NelkoInstalled())
            if (Intf<BaseRuntime::IErrorHandler> handler = BaseRuntime::Nelko()->GetErrorHandler())
                handler->ErrorOccured(9156, BaseRuntime::NelkoES_Info,
                                      "The instrument failed to abort properly.\r\nPlease verify the instrument is "
                                      "connected.",
                                      0);
    }
}

// ---- The run's questions

bool TRunPane::HandleSaveRunExperiment(Rtl::TObject* sender) {
    // Answers for this pane's own run and no other. The run is converted to TObject first, so that
    // both pointers refer to the same base.
    if (!sender || sender != static_cast<Rtl::TObject*>(RunObject())) return false;
    Intf<BaseViews::IEMObjectEditor> editor;
    // Climbs from the pane's parent and stops at the nearest control that offers the editor
    // interface. GetInterface hands out a counted reference, which Adopt takes over without
    // counting it again.
    for (UiKit::TWinControl* c = Parent(); c && !editor; c = c->Parent()) {
        void* p = nullptr;
        if (c->GetInterface(BaseViews::IEMObjectEditor::IID, &p))
            editor = Intf<BaseViews::IEMObjectEditor>::Adopt(static_cast<BaseViews::IEMObjectEditor*>(p));
    }
    Rtl::Assert(bool(editor), "Could not find an editor to handle saving the experiment.", "fRunPane");
    // Checked after the search for the editor, so a pane placed outside an editor is noticed even
    // when automatic saving is switched off.
    if (DisableAutoSave) return false;
    // The run receives the editor's answer, so a save that did not take place is reported as
    // false.
    const bool saved = editor->SaveEditedObject();
    RefreshPane();
    return saved;
}

bool TRunPane::HandleSaveRunInstrument(Rtl::TObject* sender) {
    TEMRun* run = RunObject();
    // Refuses when the call comes from another run or when the run has no instrument to save.
    if (!run || static_cast<Rtl::TObject*>(run) != sender || !run->GetInstrument()) return false;
    Intf<Instr::IEMInstrument> instrument = run->GetInstrument();
    Intf<BaseViews::IEMGUIResources> resources = BaseViews::intZDCoreUI::GUIResources();
    Intf<BaseViews::ISaveObjectDialog> dialog = resources ? resources->GetSaveDialog() : nullptr;
    if (!dialog) return false;
    BaseAppViews::TEMApplication* app = AppObject(GetExpApp().get());
    Intf<BaseViews::IEMTreeNode> node = app ? app->FindNodeByName("Instruments", nullptr) : nullptr;
    dialog->SetObjectName(NameOf(instrument.get()));
    Intf<Instr::IEMInstrumentSubClass> subClass = instrument->GetSubClass();
    // A subclass adds its version to the title: version 2.1 gives "Save Instrument (2.1)".
    dialog->SetTitle(subClass ? "Save Instrument (" + subClass->GetVersionString() + ")" : "Save Instrument");
    dialog->SetStartNode(node.get());
    bool confirmed = false;
    {
        // The normal cursor is held for just this block, while the user works in the dialog. The
        // hour glass is set again below for the saving.
        Intf<ISaveCursor> saved = uZDutils::ChangeCursor(BaseRuntime::QblForms::crDefault);
        confirmed = dialog->Execute();
    }
    Intf<ISaveCursor> cursor = HourGlass();
    Repaint();
    if (confirmed) {
        // The name is set before the instrument is added, so it enters the folder under the name
        // the user chose.
        if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(instrument)) named->SetName(dialog->GetObjectName());
        // The folder is not checked until the user has confirmed, as a cancelled dialog does not
        // need one. A missing node and a node that is not a folder raise different error numbers.
        if (!node)
            throw Instr::ERun("Internal error: parent node unassigned in run save instrument event handler!", 8075,
                              BaseRuntime::NelkoES_Warning);
        Intf<BaseStore::IFolder> folder = Rtl::Supports<BaseStore::IFolder>(node->GetTargetObj());
        if (!folder) throw Instr::ERun("Parent node must be a folder!", 8074, BaseRuntime::NelkoES_Warning);
        folder->AddEntry(instrument.get(), "");
    }
    return confirmed;
}

// ---- Rights, policies, run state

void TRunPane::RemoteControllerChanged(BaseViews::IPaneRemoteController* controller) {
    // A policy is in force when its name is in the controller's list. A missing controller or one
    // of another class switches all three off. A running run does not notice a changed reservation
    // policy: SetUpRunLinks hands the value over at the next start, search or self test.
    BasePanes::TTemplateAwarePane::RemoteControllerChanged(controller);
    auto* policies = dynamic_cast<BaseAppViews::TPaneRemoteController*>(controller);
    auto has = [policies](const char* name) { return policies && policies->Policies()->IndexOf(name) >= 0; };
    DisableRunBtn = has("DisableRunBtn");
    DisableAutoSave = has("DisableAutoSave");
    DisableInstrumentReservation = has("DisableInstrumentReservation");
}

void TRunPane::EvaluateAccessRights() {
    BasePanes::TTemplateAwarePane::EvaluateAccessRights();
    // Editing takes the right to modify the object and an active write lock, and on top of these
    // the right for the area concerned. A user with the right for the notes but not for the
    // experiment gets editable notes in a pane that is otherwise read-only.
    const bool editable = GetObjectRights().Contains(BaseStore::atModify) &&
                          GetLockState().Contains(BaseStore::lsActiveWrite);
    CanEditExperiment = editable && HasGUIRight(BaseStore::atModify, "Experiment");
    CanEditNotes = editable && HasGUIRight(BaseStore::atModify, "Experiment Notes");
    SetReadOnly(!CanEditExperiment);
}

void TRunPane::RunStateChanged(Instr::IEMRun* run) {
    // No run counts as not started. A run that ended in an error counts as having been run, just
    // like a completed one. The flag is set here but not cleared, so a later return to another
    // state does not open the protocol for editing again.
    const TEMRunState state = run ? run->GetState() : rsNotStarted;
    if (state == rsActive || state == rsCompleted || state == rsError) ExperimentHasBeenRun = true;
}

void TRunPane::HandleModified(Rtl::TObject*, BaseStore::IEMRoot*, const std::string&, BaseStore::TModificationType type) {
    // A template replaces the protocol's content beneath the sources. Refreshing the list source
    // is enough, as its content event also refreshes the program rows.
    if (type == BaseStore::mtTemplateApplied) ProgramListSource->Refresh();
}

void TRunPane::ProgramListSourceSourceChanged(Rtl::TObject*, int kind, int, int) {
    // The list source gets this handler before ProgramsSource is made in the constructor, and
    // events can still arrive while the pane is being destroyed. Both conditions keep the refresh
    // away from a source that is not there.
    if (kind == ViewKit::sckContent && ProgramsSource && !Destroying()) ProgramsSource->Refresh();
}

// ---- Programs and segments

void TRunPane::AppendRow(ViewKit::TQblCursor* cursor, BaseViews::TEMListObjectSource* source, Rtl::IInterface* item) {
    Intf<BaseStore::IEMList> list = source->GetEMList();
    Intf<BaseStore::IEMRoot> object = Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(item));
    if (!list || !object) return;
    // The list prepares the object before taking it in, so the row is complete when it first
    // appears.
    list->InitNewObject(object.get());
    list->Add(object.get(), true);
    // The refresh must come before the lookup, because the source does not know the new row until
    // then.
    source->Refresh();
    if (cursor) cursor->SetCurrentRow(source->IndexOfWorkObject(object.get()));
}

// Moves the current row by the given offset, -1 for up and 1 for down. From row 0 a move up would
// lead to -1 and is dropped, as is a move past the last row. The cursor goes along with the row,
// so repeated moves act on the same one.
void TRunPane::MoveRow(ViewKit::TQblCursor* cursor, BaseViews::TEMListObjectSource* source, int by) {
    if (!OnRow(cursor, source)) return;
    const int from = cursor->CurrentRow();
    const int to = from + by;
    if (to < 0 || to >= source->GetRowCount()) return;
    source->MoveRow(from, to);
    cursor->SetCurrentRow(to);
}

void TRunPane::aclRunProgramsUpdate(Rtl::TObject*) {
    const std::vector<UiKit::TAction*> programs{actProgramAdd, actProgramDelete, actProgramMoveUp, actProgramMoveDown};
    const std::vector<UiKit::TAction*> segments{actSegmentAdd, actSegmentDelete, actSegmentMoveUp, actSegmentMoveDown};
    // The rules for one list, shared by programs and segments. With three rows, row 0 can be
    // deleted and moved down, row 1 can do everything, and row 2 can be deleted and moved up. A
    // single row is both first and last, so all three actions are off and the list cannot become
    // empty. Without a current row they are off too.
    auto rowRules = [](ViewKit::TQblCursor* cursor, ViewKit::TQblObjectSource* source, UiKit::TAction* del,
                       UiKit::TAction* up, UiKit::TAction* down) {
        const bool on = OnRow(cursor, source);
        const int row = on ? cursor->CurrentRow() : -1;
        const bool first = row == 0;
        const bool last = on && row == source->GetRowCount() - 1;
        del->Enabled = on && !(first && last);
        up->Enabled = on && !first;
        down->Enabled = on && !last;
    };
    // Once the experiment has been run, or without the right to edit, the protocol is fixed,
    // whatever the cursors say.
    if (ExperimentHasBeenRun || !CanEditExperiment) {
        for (UiKit::TAction* a : programs) a->Enabled = false;
        for (UiKit::TAction* a : segments) a->Enabled = false;
        return;
    }
    if (!FPrograms) {
        for (UiKit::TAction* a : programs) a->Enabled = false;
    } else {
        // The limit on segments also stops new programs, not just the limit on programs.
        actProgramAdd->Enabled = !MaxPrograms() && !MaxSegments();
        rowRules(FProgramCursor, ProgramsSource, actProgramDelete, actProgramMoveUp, actProgramMoveDown);
    }
    // Segments belong to the current program, so without one all four segment actions are off,
    // even if the segment cursor still has a position.
    if (FPrograms && OnRow(FProgramCursor, ProgramsSource)) {
        actSegmentAdd->Enabled = !MaxSegments();
        rowRules(FSegmentCursor, SegmentsSource, actSegmentDelete, actSegmentMoveUp, actSegmentMoveDown);
    } else {
        for (UiKit::TAction* a : segments) a->Enabled = false;
    }
}

void TRunPane::actViewInstrumentsExecute(Rtl::TObject*) {
    BaseAppViews::TEMApplication* app = AppObject(GetExpApp().get());
    Intf<BaseViews::IEMTreeNode> node = app ? app->GetInstrumentsNode() : nullptr;
    Intf<BaseViews::IViTreeNavigator> navigator = app ? app->GetNavigator() : nullptr;
    if (!node || !navigator) return;
    // Goes to the first entry below the instruments node, or to the node itself when it is empty.
    // Without an application, node or navigator nothing happens.
    if (node->GetChildCount() > 0)
        navigator->MoveTo(node->GetChildren(0).get());
    else
        navigator->MoveTo(node.get());
}

} // namespace DevicePanes
