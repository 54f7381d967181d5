// The run pane over a carousel experiment's run: its actions and texts, the start sequence's clean-up when the
// run refuses to start, the abort question, the policies, the rights and the protocol's editing actions. The
// application object runs over a Vantor4 in the test's process with the persistence layer logged in.

#include "ui/instrument/tests/run/RunPaneFixture.h"

#include "app/application/impZDApplication.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "instrument/impZDRun.h"
#include "model/intDUDuvModelSvc.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/ui/uikit/Controls.h"
#include "qt/forms/QblFormsQt.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/intZDNavigator.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "foundation/testsupport/ErrorNo.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

namespace RunPaneTests {

// A run pane that records the hooks the start and abort sequences call.
class TTestRunPane : public TRunPane {
    // The four hooks write to one shared list, so a test can compare which of them ran and in what
    // order. None of them calls its base version, so whatever TRunPane does in these hooks does
    // not happen under this class.
    TN_CLASS(TTestRunPane, TRunPane)
public:
    using TRunPane::TRunPane;
    void AfterStartRun(bool failed) override { Calls.push_back(failed ? "AfterStartRun(True)" : "AfterStartRun(False)"); }
    void BeforeStartRun() override { Calls.push_back("BeforeStartRun"); }
    // The call is recorded before the throw, so a failing abort still leaves "DoBeforeAbortRun" in
    // the list. Whether "DoAfterAbortRun" follows it then shows if the abort sequence went on
    // after the exception.
    void DoBeforeAbortRun() override {
        Calls.push_back("DoBeforeAbortRun");
        if (FailAbort) throw Instr::EInstrument("no answer", 1, BaseRuntime::NelkoES_Warning);
    }
    void DoAfterAbortRun() override { Calls.push_back("DoAfterAbortRun"); }
    // Nothing empties this list between two sequences of the same test. A test that looks at
    // several, as the start request test does, has to clear it itself.
    std::vector<std::string> Calls;
    bool FailAbort = false;
};

using RunPane = TRunPaneFixture<TTestRunPane>;

TEST_F(RunPane, ActionsTextsAndTheDefaultHooks) {
    struct TCase {
        UiKit::TAction* Action;
        const char* Caption;
        const char* Hint;
        const char* Category;
    };
    // The caption is a field of the action, while hint and category are looked up in the pane's
    // ActionTexts by the action's pointer. The ampersands belong to the compared captions, so a
    // changed keyboard mnemonic fails here too.
    for (const TCase& c : {TCase{Pane->actViewInstruments, "&Instruments...", "Open the Insturments folder in the Navigator", "View"},
                           TCase{Pane->actRunStart, "&Start Run", "Start running the experiment", "Run"},
                           TCase{Pane->actRunAbort, "&Abort Run", "Abort the current Run", "Run"},
                           TCase{Pane->actProgramAdd, "Add Program", "Add new program", "Program"},
                           TCase{Pane->actProgramDelete, "Del Program", "Delete the selected program", "Program"},
                           TCase{Pane->actProgramMoveUp, "Move Up", "Move the row up in the program list", "Program"},
                           TCase{Pane->actProgramMoveDown, "Move Down", "Move the row down in the program list", "Program"},
                           TCase{Pane->actSegmentAdd, "Add Segment", "Add new segment", "Segment"},
                           TCase{Pane->actSegmentDelete, "Delete Segment", "Delete the selected segment", "Segment"},
                           TCase{Pane->actSegmentMoveUp, "Move Up", "Move the row up in the segment list", "Segment"},
                           TCase{Pane->actSegmentMoveDown, "Move Down", "Move the row down in the segment list", "Segment"}}) {
        EXPECT_EQ(c.Action->Caption, c.Caption);
        EXPECT_EQ(Pane->ActionTexts[c.Action].Hint, c.Hint) << c.Caption;
        EXPECT_EQ(Pane->ActionTexts[c.Action].Category, c.Category) << c.Caption;
    }
    EXPECT_EQ(Pane->lblTitle->Caption(), "Run");
    EXPECT_FALSE(Pane->pnlTitle->Visible());
    EXPECT_EQ(Pane->EstimateRunTime(), 0.0) << "a run estimate of 0";
    EXPECT_TRUE(Pane->HandleContinueWithNoAcqs(nullptr));
    EXPECT_EQ(Pane->HandleGetNewInstrumentName("TN 7"), "TN 7");
    EXPECT_FALSE(Pane->GetSelectedInstrument());
    const std::string path = Pane->GetAppPropertyPath();
    // "/Run" is four characters long, hence the 4. For a shorter path the subtraction would wrap
    // round and substr would throw, so the test would still fail instead of passing by accident.
    EXPECT_EQ(path.substr(path.size() - 4), "/Run");
    // Written as a try block because EXPECT_THROW could not look at the message. The text has to
    // name TTestRunPane, the class of the object, and not the base class in which the call ends
    // up.
    try {
        Pane->UpdateCCDisplay();
        ADD_FAILURE() << "the base pane shows no colour compensation";
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("TTestRunPane must override UpdateCCDisplay"), std::string::npos) << e.what();
    }
    Form->Show();
    Shoot(Form, "runpane");
}

TEST_F(RunPane, AFailedExecuteTakesTheRunsLinksAwayAndEndsWithAfterStartRunTrue) {
    // No instrument is known: the run refuses to start.
    EXPECT_THROW(Pane->StartRun(nullptr, false), std::exception);
    // StartRun lets the exception through to its caller, yet by then it has to have taken back
    // everything it hung on the run. Each of the four links is checked on its own, so a link added
    // to the start sequence needs a line here.
    DeviceModel::impZDRun::TEMRun* run = RunObject();
    EXPECT_FALSE(run->GetRunPersistenceMgr());
    EXPECT_FALSE(run->GetRunDispatcher());
    EXPECT_FALSE(run->GetInstrumentFinder());
    EXPECT_FALSE(run->GetOnRunEvent()) << "the application's run events are reset";
    // The exact list shows that the closing hook runs once, with True, although the start ended in
    // an exception, and that no abort hook is mixed in.
    EXPECT_EQ(Pane->Calls, (std::vector<std::string>{"BeforeStartRun", "AfterStartRun(True)"}));
    EXPECT_EQ(run->GetState(), BaseModel::rsNotStarted);
}

TEST_F(RunPane, TheStartRequestOfTheApplicationIsTakenOnlyForThisRunsExperiment) {
    Intf<BaseModel::IEMRoot> other = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "Other");
    // The other experiment comes first. Its request has to stay unanswered with no hook called,
    // and the same pane then has to take the request for its own experiment. Both results are read
    // straight after Publish, so the request is handled before Publish returns.
    for (const auto& [object, expected] : {std::pair{other, false}, std::pair{Experiment, true}}) {
        Pane->Calls.clear();
        Intf<BaseAppViews::TEMStartRunArticle> article(Rtl::New<BaseAppViews::TEMStartRunArticle>(object.get()));
        App->GetViPublisher()->Publish(article.get());
        EXPECT_EQ(article->GetFoundWindow(), expected);
        // The start failed (no instrument): the framework's error handler got it, the sequence ended.
        EXPECT_EQ(!Pane->Calls.empty(), expected);
    }
}

TEST_F(RunPane, AbortAsksFirstIgnoresASecondRequestAndReportsAnInstrumentThatDoesNotAnswer) {
    int questions = 0;
    // The handler is set up before the action because the question holds the call until a button
    // is clicked. If the nested request opened a question of its own, the counter would not stay
    // at 1.
    TnTest::WhenModal([&](QWidget* w) {
        ++questions;
        Pane->actRunAbortExecute(nullptr); // a second request while the question is open
        w->findChild<QPushButton*>(QblFormsQt::NoButtonName)->click();
    });
    Pane->actRunAbortExecute(nullptr);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(Pane->Calls.empty()) << "No changes nothing";

    // A reference to the error handler's own list, not a copy, so it shows what the abort below
    // reports. It is cleared first so that the count of one stands for this abort alone.
    auto& reports = Store.Framework.Errors->Reports;
    reports.clear();
    Pane->FailAbort = true;
    TnTest::WhenModal([&](QWidget* w) {
        ++questions;
        w->findChild<QPushButton*>(QblFormsQt::YesButtonName)->click();
    });
    Pane->actRunAbortExecute(nullptr);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(Pane->Calls, (std::vector<std::string>{"DoBeforeAbortRun"}));
    ASSERT_EQ(reports.size(), 1u);
    // The hook threw number 1 with severity Warning, but the report carries 9156 with severity
    // Info. The pane therefore reports a message of its own instead of passing the instrument's
    // exception on.
    EXPECT_EQ(reports[0].ErrorNo, 9156u);
    EXPECT_EQ(reports[0].Severity, BaseRuntime::NelkoES_Info);
    EXPECT_EQ(reports[0].Message, "The instrument failed to abort properly.\r\nPlease verify the instrument is connected.");
    EXPECT_FALSE(Pane->actRunAbort->Enabled);
}

TEST_F(RunPane, PoliciesAreReadFromTheRemoteController) {
    struct TCase {
        std::vector<std::string> Policies;
        bool RunBtn, AutoSave, Reservation;
    };
    // Each row sets a fresh controller on the same pane, so a policy of the row before must not
    // linger. "Other" stands for a name the pane does not know and has to change nothing, and the
    // empty list gives False three times.
    for (const TCase& c : {TCase{{"DisableRunBtn"}, true, false, false}, TCase{{"DisableAutoSave"}, false, true, false},
                           TCase{{"DisableInstrumentReservation", "Other"}, false, false, true}, TCase{{}, false, false, false}}) {
        Pane->SetRemoteController(Controller(c.Policies).get());
        EXPECT_EQ(Pane->GetDisableRunBtn(), c.RunBtn);
        EXPECT_EQ(Pane->GetDisableAutoSave(), c.AutoSave);
        EXPECT_EQ(Pane->GetDisableInstrumentReservation(), c.Reservation);
    }
    Pane->SetRemoteController(nullptr);
    EXPECT_FALSE(Pane->GetDisableRunBtn());
}

TEST_F(RunPane, TheRunSavesTheExperimentThroughItsEditorUnlessAutoSaveIsOff) {
    auto* runObject = static_cast<Rtl::TObject*>(RunObject());
    EXPECT_FALSE(Pane->HandleSaveRunExperiment(Pane)) << "another sender";
    EXPECT_TRUE(Pane->HandleSaveRunExperiment(runObject));
    // The count of one also covers the call with the other sender above: had that one saved before
    // it returned False, there would be two.
    EXPECT_EQ(Editor->Saves, 1);
    Pane->SetRemoteController(Controller({"DisableAutoSave"}).get());
    EXPECT_FALSE(Pane->HandleSaveRunExperiment(runObject));
    EXPECT_EQ(Editor->Saves, 1);
    // Moving the pane to the form takes the editor out of its chain of parents. DisableAutoSave is
    // still in force at this point, so the expected assertion also shows that the missing editor
    // is noticed before the policy can end the call with False.
    Pane->SetParent(Form);
    EXPECT_THROW(Pane->HandleSaveRunExperiment(runObject), Rtl::EAssertionFailed) << "no editor around the pane";
}

TEST_F(RunPane, ProgramActionsFollowTheCursorTheRightsAndTheRunState) {
    Pane->EvaluateAccessRights();
    ASSERT_TRUE(Pane->GetCanEditExperiment());
    Intf<Instr::IEMRunProgramList> programs = Pane->GetPrograms();
    ASSERT_TRUE(programs);
    Pane->aclRunPrograms->UpdateActions();
    // Brings the list to two programs whatever the new experiment starts with. The limit of three
    // tries lets an add action that adds nothing end in the assertion below instead of an endless
    // loop; surplus programs are then deleted from index 2 on.
    for (int i = 0; i < 3 && Pane->ProgramsSource->GetRowCount() < 2; ++i) Pane->actProgramAdd->Execute();
    while (Pane->ProgramsSource->GetRowCount() > 2) Pane->ProgramsSource->DeleteRow(2);
    ASSERT_EQ(Pane->ProgramsSource->GetRowCount(), 2);
    EXPECT_EQ(Pane->ProgramCursor()->CurrentRow(), 1) << "the cursor goes to the new program";
    auto update = [&] { Pane->aclRunPrograms->UpdateActions(); };
    struct TCase {
        int Row;
        bool Delete, Up, Down, SegmentAdd;
    };
    // Row -1 means that no program is selected, which leaves just the add action. Row 0 has
    // nothing above it and row 1 nothing below it, so each of them loses one move. Adding a
    // segment needs a selected program.
    for (const TCase& c : {TCase{-1, false, false, false, false}, TCase{0, true, false, true, true},
                           TCase{1, true, true, false, true}}) {
        Pane->ProgramCursor()->SetCurrentRow(c.Row);
        update();
        EXPECT_TRUE(Pane->actProgramAdd->Enabled) << c.Row;
        EXPECT_EQ(Pane->actProgramDelete->Enabled, c.Delete) << c.Row;
        EXPECT_EQ(Pane->actProgramMoveUp->Enabled, c.Up) << c.Row;
        EXPECT_EQ(Pane->actProgramMoveDown->Enabled, c.Down) << c.Row;
        EXPECT_EQ(Pane->actSegmentAdd->Enabled, c.SegmentAdd) << c.Row;
    }
    // The only program cannot be deleted.
    Pane->ProgramsSource->DeleteRow(1);
    Pane->ProgramCursor()->SetCurrentRow(0);
    update();
    EXPECT_FALSE(Pane->actProgramDelete->Enabled);
    EXPECT_FALSE(Pane->actProgramMoveUp->Enabled);
    EXPECT_FALSE(Pane->actProgramMoveDown->Enabled);

    // An aborted run leaves the protocol editable; an active, completed or failed one locks it.
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(Run);
    // The state is set in the model and then handed to the pane by a direct call. The aborted
    // state is tried first, while the protocol is still editable, so that the completed state has
    // something to lock.
    run->SetState(BaseModel::rsAborted);
    Pane->RunStateChanged(run.get());
    update();
    EXPECT_TRUE(Pane->actProgramAdd->Enabled);
    run->SetState(BaseModel::rsCompleted);
    Pane->RunStateChanged(run.get());
    update();
    EXPECT_FALSE(Pane->actProgramAdd->Enabled);
    EXPECT_FALSE(Pane->actSegmentAdd->Enabled);
    EXPECT_TRUE(Pane->GetExperimentHasBeenRun());
}

TEST_F(RunPane, AFoundInstrumentIsSavedOnlyWhenConfirmedAndOnlyUnderTheInstrumentsFolder) {
    Intf<ShellTest::TTestGUIResources> resources(Rtl::New<ShellTest::TTestGUIResources>());
    BaseViews::intZDCoreUI::RegisterGUIResources(resources.get());
    DeviceModel::impZDRun::TEMRun* run = RunObject();
    auto* sender = static_cast<Rtl::TObject*>(run);
    EXPECT_FALSE(Pane->HandleSaveRunInstrument(sender)) << "a run without an instrument asks nothing";
    EXPECT_EQ(resources->Dialog->Runs, 0);
    Intf<Instr::IEMInstrument> instrument = Rtl::As<Instr::IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Bench TN"));
    run->SetInstrument(instrument.get());
    EXPECT_FALSE(Pane->HandleSaveRunInstrument(Pane)) << "another sender";
    // The scripted answers are used up in order: the first refuses, the second confirms with a new
    // name. The expected total of two dialog runs further down shows that neither the run without
    // an instrument nor the wrong sender asked anything.
    resources->Dialog->Script = {{false, "", ""}, {true, "", "TN on the bench"}};
    EXPECT_FALSE(Pane->HandleSaveRunInstrument(sender));
    EXPECT_EQ(resources->Dialog->ProposedName, "Bench TN");
    EXPECT_EQ(resources->Dialog->Title.rfind("Save Instrument", 0), 0u) << resources->Dialog->Title;
    // Confirmed, but the navigator has no "Instruments" node to file it under.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { Pane->HandleSaveRunInstrument(sender); }), 8075);
    // The new name is already on the instrument although filing failed with 8075: the renaming
    // comes before the search for the folder and is not taken back.
    EXPECT_EQ(Rtl::Supports<BaseStore::IEMNamedObject>(instrument)->GetName(), "TN on the bench");
    EXPECT_EQ(resources->Dialog->Runs, 2);
    BaseViews::intZDCoreUI::UnregisterGUIResources();
}

TEST_F(RunPane, AFoundInstrumentIsNotFiledUnderAnInstrumentsNodeThatIsNoFolder) {
    Intf<ShellTest::TTestGUIResources> resources(Rtl::New<ShellTest::TTestGUIResources>());
    BaseViews::intZDCoreUI::RegisterGUIResources(resources.get());
    // The navigator's "Instruments" node stands for an experiment filed under that name, not for a folder.
    Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    Intf<BaseStore::IFolderEntry> entry = work->AddEntry(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "Instruments").get(), "");
    ASSERT_TRUE(entry);
    auto* app = dynamic_cast<BaseAppViews::TEMApplication*>(App.get());
    ASSERT_NE(app, nullptr);
    Intf<BaseViews::IEMTreeNodeImpl> made =
        Rtl::As<BaseViews::IEMTreeNodeImpl>(app->GetRoot()->CreateNode("Instruments"));
    made->AssignFolderEntryEx(entry.get());
    app->GetRoot()->Add(made.get());
    Intf<BaseViews::IEMTreeNode> node = app->FindNodeByName("Instruments", nullptr);
    ASSERT_TRUE(node);
    // Makes sure of the case under test. Were the node missing, the save would end with 8075 as in
    // the test above; a node that is there but leads to no folder has to give 8074.
    ASSERT_FALSE(Rtl::Supports<BaseStore::IFolder>(node->GetTargetObj())) << "the node found is no folder";
    // Counted after the experiment was filed, so the comparison at the end sees just what the save
    // itself would add.
    const std::int32_t entries = work->GetEntryCount();

    DeviceModel::impZDRun::TEMRun* run = RunObject();
    Intf<Instr::IEMInstrument> instrument = Rtl::As<Instr::IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Bench TN"));
    run->SetInstrument(instrument.get());
    resources->Dialog->Script = {{true, "", "TN on the bench"}};
    EXPECT_EQ(TnTest::ErrorNoOf([&] { Pane->HandleSaveRunInstrument(static_cast<Rtl::TObject*>(run)); }), 8074);
    EXPECT_EQ(resources->Dialog->Runs, 1);
    EXPECT_EQ(work->GetEntryCount(), entries) << "nothing filed";
    EXPECT_FALSE(work->GetEntryByName("TN on the bench"));
    BaseViews::intZDCoreUI::UnregisterGUIResources();
}

} // namespace RunPaneTests
