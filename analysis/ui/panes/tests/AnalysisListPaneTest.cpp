// The analysis list pane and its overview, the results export's file and type pages and the search's analysis
// option, offscreen over the tests' own analysis family on the real model service. The create-analysis dialog
// runs its real modal loop; the tests answer it from inside with a queued call.

#include "analysis/ui/panes/fAnalysisExportPages.h"
#include "analysis/ui/panes/fAnalysisListPane.h"
#include "analysis/ui/panes/fAnalysisOverview.h"
#include "analysis/ui/panes/fBaseAnalysisPane.h"
#include "analysis/ui/panes/fCreateAnalysisDlg.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/config/intConfiguration.h"
#include "app/application/impZDApplication.h"
#include "app/basepanes/bpControls.h"
#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/intService.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TraceCapture.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/reports/testsupport/ReportModelKit.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/shell/uZDDialogs.h"
#include "ui/viewkit/ViewKitControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <thread>

namespace AnalysisListPaneTests {

using namespace AnalysisKit;
using namespace AnalysisPanes;
using Rtl::Intf;

// The pane of the tests' analyses in the list: every right, so its analysis may be edited.
class TListTestAnalysisPane : public TEMBaseAnalysisPane {
    TN_CLASS(TListTestAnalysisPane, TEMBaseAnalysisPane)
public:
    using TEMBaseAnalysisPane::TEMBaseAnalysisPane;
    std::string getAncestorAppPropertyPath() override { return ParentAppPropertyPath(); }
};
// The key is the class that the fixture registers as "Kit Quick", so analyses of that type are
// shown in this pane.
const BaseViews::TPaneClassRegistrar RegisterListTestPane(UiKit::ComponentClass<TListTestAnalysisPane>(),
                                                          "AnlsKitAnalysis", "Kit analysis");

// A program setup that needs nobody: the experiment's default subset and its first program.
class TListAutoSetup : public AnalysisModel::TProgramSetupInfo {
    TN_CLASS(TListAutoSetup, AnalysisModel::TProgramSetupInfo)
public:
    // This answer lets the list pane create the analysis at once. The type with the "ProgramSetup"
    // setup goes through the dialog instead.
    bool GetAutoCreate() override { return true; }

protected:
    void DoInitialized() override {
        // The base initialises first, so that the program chosen afterwards is not overwritten by
        // it.
        TProgramSetupInfo::DoInitialized();
        SetProgramNo(0);
    }
};
const Rtl::TClassRegistrar RegisterListAutoSetup(TListAutoSetup::StaticClass());
// The name given here is the one the fixture lists as the setup of "Kit Quick". Both must be
// changed together.
const TModelClassIdsRegistrar ListAutoSetupClassId({
    {"AnlsListAutoSetup", "Analysis list test setup", "Other", &TListAutoSetup::StaticClass()},
});

// A login that holds every GUI right.
class TListAllRights : public Rtl::TInterfacedObject, public BaseRuntime::IQALoginContext {
    TN_CLASS(TListAllRights, Rtl::TInterfacedObject, BaseRuntime::IQALoginContext)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool GetLoggedIn() override { return true; }
    // Handler, policy and subject are null. The rights come only from the three permission methods
    // below, which agree to whatever they are asked.
    Intf<BaseRuntime::IQALoginHandler> GetLoginHandler() override { return nullptr; }
    std::string GetName() override { return "Lister"; }
    Intf<BaseRuntime::IQASecurityPolicy> GetSecurityPolicy() override { return nullptr; }
    Intf<BaseRuntime::IQASubject> GetSubject() override { return nullptr; }
    bool HasPermission(BaseRuntime::IQAPermission*) override { return true; }
    bool CheckPermission(const std::string&, const std::string&, const std::string&) override { return true; }
    bool CheckObjectPermission(const std::string&, Rtl::IInterface*, const std::string&) override { return true; }
    void Login() override {}
    bool Logout() override { return true; }
    void SetLoginHandler(BaseRuntime::IQALoginHandler*) override {}
    void SetSecurityPolicy(BaseRuntime::IQASecurityPolicy*) override {}
};

// The shell's test application with that login, as the panes ask the service manager for the application object.
class TListPaneApplication : public ShellTest::TTestEMApplication {
    TN_CLASS(TListPaneApplication, ShellTest::TTestEMApplication)
public:
    Intf<BaseRuntime::IQALoginContext> GetLoginContext() override {
        // Each call makes a new context, and the returned reference keeps it alive. The cast picks
        // the login interface out of the object's several bases.
        return Intf<BaseRuntime::IQALoginContext>(static_cast<BaseRuntime::IQALoginContext*>(Rtl::New<TListAllRights>()));
    }
};
// The fixture loads the application by this alias, so the panes find this class with its full
// rights.
const Rtl::TClassAliasRegistrar RegisterListPaneApp(TListPaneApplication::StaticClass(), "AnlsListPaneApplication");

// Message boxes in memory.
class TListRecordingHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    // The base is given an output function that drops its text. What the tests look at is
    // collected in Messages.
    TListRecordingHost() : THeadlessFormHost([](const std::string&) {}) {}
    std::vector<std::string> Messages;
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message, BaseRuntime::QblForms::TMsgDlgType,
                                                      BaseRuntime::QblForms::TMsgDlgButtons, int, int, bool*) override {
        // Records the text and answers OK at once, so that no test waits for a user. The list
        // grows until a test clears it.
        Messages.push_back(message);
        return BaseRuntime::QblForms::mrOk;
    }
};

// The create-analysis dialog open in its modal loop, or null.
TfrmCreateAnalysisDlg* OpenCreateDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        // Being visible is not enough: the dialog must be in its modal loop, because only then
        // does cancelling it let the blocked caller go on.
        if (auto* d = dynamic_cast<TfrmCreateAnalysisDlg*>(UiKit::TControl::OfWidget(w)); d && d->IsModal()) return d;
    }
    return nullptr;
}
// Cancels the next create-analysis dialog from inside its modal loop; counts the dialogs it met.
void CancelNextDialog(int& seen) {
    // A zero timer fires once events are processed again, which is inside the dialog's own loop.
    // It must therefore be armed before the call that opens the dialog. It looks only once, and
    // the counter is captured by reference, so it has to outlive the timer.
    QTimer::singleShot(0, [&seen] {
        if (TfrmCreateAnalysisDlg* d = OpenCreateDialog()) {
            ++seen;
            d->ClickCancel();
        }
    });
}

std::filesystem::path ListShotFolder() {
    std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "analysis";
    // Does nothing when the folder is already there, so several tests can ask for it.
    std::filesystem::create_directories(folder);
    return folder;
}

class AnalysisListPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Harness.Load("AnlsListPaneApplication");
        // The application's state, the program count and the analysis behaviour are static and
        // outlive a test, so each is set afresh before the test body runs.
        ShellTest::TTestEMApplication::Reset();
        TKitRun::ProgramCount = 2;
        TKitAnalysis::Behaviour.Reset();
        // One type made without asking (a plain setup), one through the dialog (a program setup).
        Register("AnlsKitAnalysis", "Kit Quick", {"AnlsListAutoSetup"});
        Register("AnlsKitProgramAnalysis", "Kit Program", {"ProgramSetup"});
        // A dialog a failed check leaves open is cancelled after a while, so that the test cannot hang.
        QTimer::singleShot(8000, [] {
            // ADD_FAILURE marks the test as failed without leaving the function, so the cancel
            // still runs and releases the blocked call.
            if (TfrmCreateAnalysisDlg* d = OpenCreateDialog()) {
                ADD_FAILURE() << "a dialog was left open";
                d->ClickCancel();
            }
        });
    }
    void TearDown() override {
        // The order matters: the forms go first, with the panes that refer to the experiments.
        // Only then are the experiments released and the types taken out of the schema.
        for (UiKit::TControl* c : Controls) c->Free();
        Controls.clear();
        // Several rounds, because handling one queued event may post another. This is done while
        // the experiments are still held.
        for (int i = 0; i < 5; ++i) Core::processPending();
        Experiments.clear();
        // The schema is shared by the tests in this process, so types left behind would appear in
        // the lists that later tests count.
        for (const auto& [cls, group] : Types) intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType(cls, group);
    }
    // Registers a type for the kit's experiment class and notes the pair, which is what TearDown
    // undoes and what TypeNamed searches.
    void Register(const std::string& cls, const std::string& group, const std::vector<std::string>& setups) {
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass(cls).get(), group,
                                                                "AnlsKitExperiment", setups);
        Types.emplace_back(cls, group);
    }
    TKitExperiment* NewExperiment(const std::string& name = "Run 1") {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, name);
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(8);
        // Programs are counted from zero, so with the two programs set in SetUp, number 1 is the
        // last and the run has gone through both.
        e->Run()->CompletedProgramNo = 1;
        // The caller gets a plain pointer. This reference keeps it valid until TearDown clears the
        // list.
        Experiments.push_back(root);
        return e;
    }
    // Picks the experiment interface out of the class's bases. No reference is taken, so the
    // result lives only as long as the experiment is held elsewhere.
    static IEMExperiment* Exp(TKitExperiment* e) { return static_cast<IEMExperiment*>(e); }
    // Asks the experiment for its list on each call, so the count reflects what the last action
    // did.
    static int AnalysisCount(TKitExperiment* e) { return Rtl::As<IEMList>(e->GetAnalyses())->GetCount(); }
    Intf<IAnalysisType> TypeNamed(TKitExperiment* e, const std::string& group) {
        // The group name is translated to its class through the fixture's own notes, then the
        // experiment is asked for that class. An unknown group gives null.
        for (const auto& [cls, name] : Types)
            if (name == group) return e->GetAnalysisTypes()->FindAnalysisType(cls);
        return nullptr;
    }
    // The list pane of the experiment, in a form, inserted into its frame.
    TAnalysisListPane* NewPane(TKitExperiment* e) {
        auto* form = Rtl::New<UiKit::TForm>();
        // Noted for TearDown right after it is made, so the form and the pane it owns are freed
        // even when a later check ends the test.
        Controls.push_back(form);
        form->SetBounds(0, 0, 800, 500);
        BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(form, AnalysisListKey, "");
        auto* pane = dynamic_cast<TAnalysisListPane*>(made);
        EXPECT_NE(pane, nullptr);
        pane->SetParent(form);
        static_cast<UiKit::TControl*>(pane)->SetAlign(UiKit::alClient);
        pane->SetExperiment(Exp(e));
        // The pane gets its experiment first and the experiment's analysis list as its root
        // second. Both are in place before it is inserted and initialised.
        pane->SetEMRoot(Rtl::As<IEMRoot>(e->GetAnalyses()).get());
        // There is no shell frame in these tests, so the pane must cope with null here.
        pane->AfterInsertIntoFrame(nullptr);
        pane->Initialize();
        return pane;
    }
    // Gives null when the pane's overview is of another class, which is why the tests assert the
    // result before using it.
    static TfrmAnalysisOverview* OverviewOf(TAnalysisListPane* pane) {
        return dynamic_cast<TfrmAnalysisOverview*>(pane->GetOverviewFrame());
    }

    // Members are destroyed in reverse order, so the framework outlasts the references to model
    // objects declared below it.
    ReportsTestSupport::TModelFramework Framework;
    TListRecordingHost Host;
    // Holds the address of Host, so it must be declared after it: it is then destroyed first and
    // never points to a dead host.
    BaseRuntime::QblForms::TFormHostRegistration HostRegistration{&Host};
    std::vector<Intf<IEMRoot>> Experiments;
    std::vector<std::pair<std::string, std::string>> Types;
    std::vector<UiKit::TControl*> Controls;
};

TEST_F(AnalysisListPaneTest, ThePaneIsMadeUnderItsKeyAndAnAutoCreatedTypeAddsWithoutTheDialog) {
    ASSERT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType("AnalysisList"));
    TKitExperiment* e = NewExperiment();
    TAnalysisListPane* pane = NewPane(e);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->lblItems->Caption(), "Analyses");
    EXPECT_EQ(pane->GetAnalysisList().get(), Rtl::As<BaseModel::ICoreAnalysisList>(e->GetAnalyses()).get());
    EXPECT_TRUE(pane->GetConserveResources());
    EXPECT_EQ(pane->MakeAppPropertyPath(), pane->ParentAppPropertyPath());
    int dialogs = 0;
    // The hook is static and captures a local by reference, so it must be taken off before the
    // test ends.
    TfrmCreateAnalysisDlg::OnExecuting = [&](TfrmCreateAnalysisDlg*) { ++dialogs; };
    Intf<IEMRoot> item = pane->AddItem(TypeNamed(e, "Kit Quick").get());
    TfrmCreateAnalysisDlg::OnExecuting = nullptr;
    ASSERT_TRUE(item);
    EXPECT_EQ(dialogs, 0) << "no dialog for a setup that needs nobody";
    EXPECT_EQ(AnalysisCount(e), 1);
    EXPECT_TRUE(Rtl::Supports<AnalysisModel::IBaseAnalysis>(item));
    EXPECT_EQ(pane->GetActiveItem().get(), item.get()) << "the new analysis is shown";
    // Its pane edits it under the experiment's rights, so it may be renamed.
    EXPECT_TRUE(pane->CanRenameItem());

    // A program setup asks the user: the dialog comes, and its Cancel adds nothing.
    int seen = 0;
    // Armed before AddItem, because that call does not return until the dialog is closed.
    CancelNextDialog(seen);
    EXPECT_FALSE(pane->AddItem(TypeNamed(e, "Kit Program").get()));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(AnalysisCount(e), 1);

    // Removing goes through the experiment.
    pane->RemoveItem(item.get());
    EXPECT_EQ(AnalysisCount(e), 0);
    EXPECT_FALSE(pane->GetActiveItem());
}

TEST_F(AnalysisListPaneTest, ArticlesReachOnlyThePaneOfTheirExperiment) {
    TKitExperiment* e = NewExperiment("Mine");
    TKitExperiment* other = NewExperiment("Other");
    TAnalysisListPane* pane = NewPane(e);
    Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher();
    ASSERT_TRUE(publisher);
    // For articles whose answer is not read afterwards: the reference is released when the lambda
    // returns. Where the answer matters, the test keeps a reference of its own.
    auto publish = [&](BaseAppViews::TEMExpWindowArticle* article) {
        Intf<BaseRuntime::IPubArticle> keep(article);
        publisher->Publish(keep.get());
    };

    // Another experiment's request is left unhandled (the application object then opens that experiment).
    Intf<BaseRuntime::IPubArticle> foreign(Rtl::New<BaseAppViews::TEMAddAnalysisArticle>(other->AsEMRoot(), "AnlsKitAnalysis"));
    publisher->Publish(foreign.get());
    // The flag is how a pane reports that it took the request. Still false means no pane claimed
    // it.
    EXPECT_FALSE(dynamic_cast<BaseAppViews::TEMAddAnalysisArticle*>(foreign.get())->GetFoundWindow());
    EXPECT_EQ(AnalysisCount(other), 0);
    EXPECT_EQ(AnalysisCount(e), 0);

    // The class of a type named by its class: the type of that class.
    auto* add = Rtl::New<BaseAppViews::TEMAddAnalysisArticle>(e->AsEMRoot(), "AnlsKitAnalysis");
    // The handler writes its answer into the article, so a reference must hold the article beyond
    // Publish.
    Intf<BaseRuntime::IPubArticle> keepAdd(add);
    publisher->Publish(keepAdd.get());
    EXPECT_TRUE(add->GetFoundWindow());
    ASSERT_TRUE(add->GetAnalysis());
    EXPECT_EQ(AnalysisCount(e), 1);

    // An unknown type name: 8055 with the name, raised to whoever hands the article in (the publisher reports it).
    auto* bad = Rtl::New<BaseAppViews::TEMAddAnalysisArticle>(e->AsEMRoot(), "NoSuchAnalysisClass");
    Intf<BaseRuntime::IPubArticle> keepBad(bad);
    try {
        // Called directly, without the publisher, so that the exception reaches this test.
        pane->AddAnalysisHandler(keepBad.get());
        ADD_FAILURE() << "an unknown type was accepted";
    } catch (const BaseModel::EKORALException& x) {
        EXPECT_EQ(x.ErrorNo(), 8055);
        EXPECT_EQ(x.Severity(), BaseRuntime::NelkoES_Warning);
        EXPECT_EQ(x.Message(), "Invalid analysis type: NoSuchAnalysisClass");
    }
    // The flag is set although the call threw, so the pane claims an article for its experiment
    // before it looks up the type.
    EXPECT_TRUE(bad->GetFoundWindow());
    EXPECT_EQ(AnalysisCount(e), 1);

    // No type: the dialog decides (cancelled here: nothing added, but the request was answered).
    int seen = 0;
    // Publish runs the handler, and with it the dialog, before it returns, so the cancel has to be
    // queued first.
    CancelNextDialog(seen);
    auto* none = Rtl::New<BaseAppViews::TEMAddAnalysisArticle>(e->AsEMRoot(), "");
    Intf<BaseRuntime::IPubArticle> keepNone(none);
    publisher->Publish(keepNone.get());
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(none->GetFoundWindow());
    EXPECT_FALSE(none->GetAnalysis());

    // Removing: another experiment's request is ignored, the own one removes the analysis.
    auto* removeForeign = Rtl::New<BaseAppViews::TEMRemoveAnalysisArticle>(other->AsEMRoot(), add->GetAnalysis().get());
    // The analysis belongs to this pane's experiment, but the article names the other one. The
    // experiment in the article decides, so nothing is removed.
    publish(removeForeign);
    EXPECT_EQ(AnalysisCount(e), 1);
    auto* remove = Rtl::New<BaseAppViews::TEMRemoveAnalysisArticle>(e->AsEMRoot(), add->GetAnalysis().get());
    Intf<BaseRuntime::IPubArticle> keepRemove(remove);
    publisher->Publish(keepRemove.get());
    EXPECT_TRUE(remove->GetFoundWindow());
    EXPECT_EQ(AnalysisCount(e), 0);

    // The handlers expect the main thread: elsewhere they say so and go on (another experiment's request here).
    {
        // Limited to this block, so that only the output of the two handler calls is captured.
        TnTest::TTraceCapture trace;
        // Naming the other experiment makes the handler turn the article away, so the worker
        // thread changes neither the model nor the pane.
        auto* offThread = Rtl::New<BaseAppViews::TEMRemoveAnalysisArticle>(other->AsEMRoot(), nullptr);
        Intf<BaseRuntime::IPubArticle> keepOff(offThread);
        std::thread worker([&] { pane->RemoveAnalysisHandler(keepOff.get()); });
        // Joined before the checks, so that the trace is complete and the article is no longer
        // used by two threads.
        worker.join();
        EXPECT_TRUE(trace.Wrote("Bad!!!!"));
        EXPECT_FALSE(offThread->GetFoundWindow());
        trace.Clear();
        // The counterpart: the same article on the main thread must leave no such message, which
        // shows that the thread was the cause.
        pane->RemoveAnalysisHandler(keepOff.get());
        EXPECT_FALSE(trace.Has("Bad!!!!")) << "not on the main thread";
    }

    // A freed pane hears nothing more.
    for (UiKit::TControl* c : Controls) c->Free();
    // Emptied at once, or TearDown would free the same forms a second time. The pane pointer must
    // not be used from here on.
    Controls.clear();
    auto* late = Rtl::New<BaseAppViews::TEMAddAnalysisArticle>(e->AsEMRoot(), "AnlsKitAnalysis");
    Intf<BaseRuntime::IPubArticle> keepLate(late);
    publisher->Publish(keepLate.get());
    EXPECT_FALSE(late->GetFoundWindow());
}

TEST_F(AnalysisListPaneTest, AddingIsRefusedWithItsReasonsAndTheOverviewShowsThem) {
    TKitExperiment* e = NewExperiment("Plate 7");
    TAnalysisListPane* pane = NewPane(e);
    TfrmAnalysisOverview* overview = OverviewOf(pane);
    ASSERT_NE(overview, nullptr);
    struct TRemote : BaseAppViews::TPaneRemoteController {};
    Intf<BaseAppViews::TPaneRemoteController> remote(Rtl::New<BaseAppViews::TPaneRemoteController>());
    // Reason is the pane's own refusal, and empty means that adding is allowed. The last case has
    // two causes but expects only the one about the run, so the run's state is looked at before
    // the controller's policy.
    const struct {
        const char* Name;
        TEMRunState State;
        bool Disabled;
        std::string Reason;
    } cases[] = {
        {"completed", rsCompleted, false, ""},
        {"not started", rsNotStarted, false, "Can't create analysis objects until the run has started acquiring data."},
        {"active", rsActive, false, "Please wait for Plate 7 to complete the run before adding an analysis."},
        {"editing disabled", rsCompleted, true, "A controller has disabled the creation and removal of analyses."},
        {"not started and disabled", rsNotStarted, true,
         "Can't create analysis objects until the run has started acquiring data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        e->Run()->State = c.State;
        remote->Policies()->Clear();
        if (c.Disabled) remote->Policies()->Add(DisableAnalysisListEditing);
        // Taking the controller off and setting it again makes the pane take up the policies that
        // were changed just above.
        pane->SetRemoteController(nullptr);
        pane->SetRemoteController(remote.get());
        EXPECT_EQ(pane->GetAnalysisListEditingDisabled(), c.Disabled);
        // The experiment's own reason (a run that has not completed) comes first.
        std::string expected;
        // Only the text is wanted here, so the result is not used. The pane's reason is then added
        // as a further line, which gives the order expected of CanAddItem.
        Exp(e)->CanAddAnalysis(expected);
        if (!c.Reason.empty()) BasePanes::AddReasonLine(expected, c.Reason);
        std::string reason;
        EXPECT_EQ(pane->CanAddItem(reason), c.Reason.empty());
        EXPECT_EQ(reason, expected);
        // The overview shows the reasons instead of the types.
        pane->ShowOverview();
        EXPECT_EQ(overview->GetNoAddReason(), expected);
        EXPECT_EQ(overview->lblNoAddAnalysisReason->Visible(), !expected.empty());
        EXPECT_EQ(overview->tlCreateNewAnalysis->Visible(), expected.empty());
        if (!c.Reason.empty()) {
            // Earlier cases have left their messages, and the next check expects exactly one.
            Host.Messages.clear();
            // AddItem must check for itself and not rely on the caller having asked CanAddItem: it
            // shows one message with the reason and leaves the list alone.
            EXPECT_FALSE(pane->AddItem(TypeNamed(e, "Kit Quick").get()));
            ASSERT_EQ(Host.Messages.size(), 1u);
            EXPECT_NE(Host.Messages[0].find(c.Reason), std::string::npos);
            EXPECT_EQ(AnalysisCount(e), 0);
        }
    }
    e->Run()->State = rsActive;
    pane->SetRemoteController(nullptr);
    std::string reason;
    EXPECT_FALSE(pane->CanAddItem(reason));
    // The pane's reason is added after the experiment's own, so it is the last line.
    EXPECT_EQ(BasePanes::SplitReasonLines(reason).back(),
              "Please wait for Plate 7 to complete the run before adding an analysis.");
    const std::filesystem::path shot = ListShotFolder() / "analysis-overview-refused.png";
    // The picture is there to be looked at. It is compared with nothing, and a failed save does
    // not fail the test.
    Controls.front()->Widget()->grab().save(QString::fromStdString(shot.string()));
}

TEST_F(AnalysisListPaneTest, RenamingFollowsTheNamesOfTheOtherAnalyses) {
    TKitExperiment* e = NewExperiment();
    TAnalysisListPane* pane = NewPane(e);
    Intf<IEMRoot> first = pane->AddItem(TypeNamed(e, "Kit Quick").get());
    Intf<IEMRoot> second = pane->AddItem(TypeNamed(e, "Kit Quick").get());
    ASSERT_TRUE(first && second);
    Intf<IEMNamedObject> a = Rtl::As<IEMNamedObject>(first);
    Intf<IEMNamedObject> b = Rtl::As<IEMNamedObject>(second);
    a->SetName("Quant A");
    b->SetName("Quant B");
    // Each name is tried for the first analysis, "Quant A". Letter case does not count, and the
    // analysis is not compared with itself, so "QUANT a" is allowed while "quant b" collides with
    // the second one.
    const struct {
        std::string NewName;
        bool Allowed;
    } cases[] = {
        {"Quant A", true},  // its own name
        {"QUANT a", true},  // its own name in other letter case
        {"Quant C", true},  // a new name
        {"Quant B", false}, // another's name
        {"quant b", false}, // another's name in other letter case
        {"  ", false},      // no name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.NewName);
        std::string reason;
        EXPECT_EQ(pane->CanRename(c.NewName, a.get(), reason), c.Allowed);
        // For the blank name only the refusal is checked, not its text. A name of spaces alone
        // makes find_first_not_of return npos.
        if (!c.Allowed && c.NewName.find_first_not_of(' ') != std::string::npos) {
            EXPECT_EQ(reason, "There is another analysis with the name " + c.NewName + ".");
        }
    }
    // A change of letter case alone is a real rename and must be stored.
    EXPECT_TRUE(pane->RenameItem(first.get(), "QUANT A"));
    EXPECT_EQ(a->GetName(), "QUANT A");
    EXPECT_FALSE(pane->RenameItem(first.get(), "quant b"));
    // The message quotes the name as it was typed, not in the other analysis's spelling "Quant B".
    EXPECT_EQ(pane->LastRefusal(), "There is another analysis with the name quant b.");
    // Without an analysis pane shown nothing is renamed.
    pane->ShowOverview();
    EXPECT_FALSE(pane->CanRenameItem());
}

TEST_F(AnalysisListPaneTest, TheOverviewListsTheTypesAndTheAnalysesInTwoGroups) {
    TKitExperiment* e = NewExperiment();
    TAnalysisListPane* pane = NewPane(e);
    TfrmAnalysisOverview* overview = OverviewOf(pane);
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->GetTitle(), "Analysis Overview");
    EXPECT_EQ(overview->gbNewAnalysis->Caption(), "Create New Analysis");
    EXPECT_EQ(overview->gbExistingAnalyses->Caption(), "Open Existing Analysis");
    ASSERT_TRUE(overview->GetTypeList());
    // The types the experiment offers for creation, by description.
    const std::vector<std::string> types = overview->TypeTexts();
    // The rows show the type's description, so that is what is looked up, not the group name used
    // for registering.
    const std::string quickText = TypeNamed(e, "Kit Quick")->GetDescription();
    EXPECT_NE(std::find(types.begin(), types.end(), quickText), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), TypeNamed(e, "Kit Program")->GetDescription()), types.end());
    EXPECT_EQ(overview->tlCreateNewAnalysis->NodeCount(), static_cast<int>(types.size()));
    // Without analyses the existing group is hidden.
    EXPECT_FALSE(overview->gbExistingAnalyses->Visible());
    // A click on a type adds an analysis of it; the group then lists it by name, beside the types' group.
    const auto quick = std::find(types.begin(), types.end(), quickText) - types.begin();
    // The position in TypeTexts serves as the row number. That works because the list has one node
    // for each text.
    overview->tlCreateNewAnalysis->SetFocusedRow(static_cast<int>(quick));
    overview->doCreateClick(overview->tlCreateNewAnalysis);
    ASSERT_EQ(AnalysisCount(e), 1);
    Intf<IEMNamedObject> made = Rtl::As<IEMNamedObject>(Rtl::As<IEMList>(e->GetAnalyses())->GetItems(0));
    // Adding has switched to the new analysis's own pane, so the overview has to be called up
    // again.
    pane->ShowOverview();
    EXPECT_TRUE(overview->gbExistingAnalyses->Visible());
    EXPECT_EQ(overview->AnalysisTexts(), std::vector<std::string>{made->GetName()});
    // The second group starts 8 to the right of the first one's edge, so its place follows the
    // width the first group was sized to.
    EXPECT_EQ(overview->gbExistingAnalyses->Left(), overview->gbNewAnalysis->Left() + overview->gbNewAnalysis->Width() + 8);
    // Renaming shows in the group.
    made->SetName("Renamed");
    // Nothing is refreshed in between, so the overview itself must keep up with the new name.
    EXPECT_EQ(overview->AnalysisTexts(), std::vector<std::string>{"Renamed"});
    // A click on an analysis opens it.
    overview->tlExistingAnalyses->SetFocusedRow(0);
    // The handler is called directly with the focused row set, which stands for the click and
    // needs no mouse events.
    overview->handleExistingOpen(overview->tlExistingAnalyses);
    EXPECT_EQ(pane->GetActiveItem().get(), Rtl::As<IEMRoot>(made).get());
    pane->ShowOverview();
    const std::filesystem::path shot = ListShotFolder() / "analysis-overview.png";
    Controls.front()->Widget()->grab().save(QString::fromStdString(shot.string()));
    // A removed analysis leaves the group, which hides again.
    pane->RemoveItem(Rtl::As<IEMRoot>(made).get());
    EXPECT_FALSE(overview->gbExistingAnalyses->Visible());
    EXPECT_TRUE(overview->AnalysisTexts().empty());
}

// ---- Export pages and the query option

class AnalysisExportPagesTest : public AnalysisListPaneTest {
protected:
    // The base comes first because it loads the application and registers the types that the pages
    // list.
    void SetUp() override {
        AnalysisListPaneTest::SetUp();
        Exporter = Rtl::Supports<BaseModel::IBatchExporter>(Framework.Harness.Load("ResultsExporter"));
        ASSERT_TRUE(Exporter);
        // A second interface of the same exporter. The pages are handed the first, while the tests
        // set and read the file name and the type through this one.
        Results = Rtl::Supports<AnalysisModel::IAnalysisBatchExporter>(Exporter);
        ASSERT_TRUE(Results);
    }
    void TearDown() override {
        // The dialog hook is global, so it is removed here even when a test has stopped early. The
        // exporter's references are dropped before the base tears down the rest.
        UiKit::SetDialogShownHook(nullptr);
        Results = nullptr;
        Exporter = nullptr;
        AnalysisListPaneTest::TearDown();
    }
    // Makes the page registered under the key in a form of its own and initialises it, without an
    // exporter. A key that leads to another class than P is reported with the key.
    template <class P>
    P* NewPage(const std::string& key) {
        auto* form = Rtl::New<UiKit::TForm>();
        Controls.push_back(form);
        form->SetBounds(0, 0, 520, 320);
        BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(form, key, "");
        auto* page = dynamic_cast<P*>(made);
        EXPECT_NE(page, nullptr) << key;
        page->SetParent(form);
        static_cast<UiKit::TControl*>(page)->SetAlign(UiKit::alClient);
        page->Initialize();
        return page;
    }
    // The event is sent, not queued, so the page has handled the key press when this returns.
    static void Key(UiKit::TControl* control, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(control->Widget(), &press);
    }
    Intf<BaseModel::IBatchExporter> Exporter;
    Intf<AnalysisModel::IAnalysisBatchExporter> Results;
};

TEST_F(AnalysisExportPagesTest, TheFilePageStoresTheNameOnEnterOnLeavingAndFromBrowse) {
    auto* page = NewPage<TExportFileName>("File");
    EXPECT_EQ(page->GetTitle(), "Target");
    EXPECT_EQ(page->BrowseButton->Caption(), "Browse");
    EXPECT_EQ(page->SaveDialog->DefaultExt, "txt");
    EXPECT_EQ(page->SaveDialog->FilterPairs(), (std::vector<std::pair<std::string, std::string>>{{"tab delimited file", "*.txt"}}));
    // Set before the page gets the exporter, because it is on receiving it that the page fills the
    // edit.
    Results->SetFileName("/data/first.txt");
    page->SetExporter(Exporter.get());
    EXPECT_EQ(page->edFileName->Text(), "/data/first.txt");

    // Stored tells whether the action moves the typed text into the exporter. Where it is false,
    // the exporter must still hold the name set just before.
    const struct {
        const char* Name;
        std::function<void(TExportFileName*)> Act;
        bool Stored;
    } cases[] = {
        {"Enter", [](TExportFileName* p) { Key(p->edFileName, Qt::Key_Return, Qt::NoModifier); }, true},
        {"keypad Enter", [](TExportFileName* p) { Key(p->edFileName, Qt::Key_Enter, Qt::KeypadModifier); }, true},
        {"Shift+Enter", [](TExportFileName* p) { Key(p->edFileName, Qt::Key_Return, Qt::ShiftModifier); }, false},
        {"another key", [](TExportFileName* p) { Key(p->edFileName, Qt::Key_A, Qt::NoModifier); }, false},
        {"leaving the edit",
         [](TExportFileName* p) {
             // Sent by hand, because a form that is never shown offscreen cannot be relied on to
             // get and lose the real focus.
             QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
             QApplication::sendEvent(p->edFileName->Widget(), &out);
         },
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Results->SetFileName("/data/before.txt");
        // Each case types a different name, so a value left by an earlier case cannot pass for a
        // new one. The third case types "/data/typed3.txt" and expects "/data/before.txt".
        const std::string typed = "/data/typed" + std::to_string(++n) + ".txt";
        page->edFileName->SetText(typed);
        c.Act(page);
        EXPECT_EQ(Results->GetFileName(), c.Stored ? typed : "/data/before.txt");
    }

    // Browse: the name chosen in the shell's save dialog goes into the exporter and back into the edit.
    UiKit::SetDialogShownHook([](UiKit::TCommonDialog* dialog) {
        if (auto* save = dynamic_cast<UiKit::TSaveDialog*>(dialog)) save->Accept("/data/browsed.txt", 1);
    });
    // This text never reaches the exporter: the name chosen in the dialog replaces it in both
    // places.
    page->edFileName->SetText("typed but not stored");
    page->BrowseButton->Click();
    EXPECT_EQ(Results->GetFileName(), "/data/browsed.txt");
    EXPECT_EQ(page->edFileName->Text(), "/data/browsed.txt");
    // A cancelled dialog changes nothing.
    UiKit::SetDialogShownHook([](UiKit::TCommonDialog* dialog) { dialog->EndDialog(false); });
    // Runs the action itself, not the button, and with a cancelled dialog the name stored before
    // must survive.
    page->actBrowse->Execute();
    EXPECT_EQ(Results->GetFileName(), "/data/browsed.txt");
}

TEST_F(AnalysisExportPagesTest, AnExporterOfAnotherKindIsRefusedByBothPages) {
    Intf<BaseModel::IBatchExporter> objects = Rtl::Supports<BaseModel::IBatchExporter>(Framework.Harness.Load("BatchExport"));
    ASSERT_TRUE(objects);
    // The premise of the test: this exporter has the general interface the pages accept, but not
    // the analysis one they cast to.
    ASSERT_FALSE(Rtl::Supports<AnalysisModel::IAnalysisBatchExporter>(objects));
    // The cast fails with the interface cast error (neither another exception nor none).
    auto* file = NewPage<TExportFileName>("File");
    const std::string fileMessage = TnTest::MessageOf<Rtl::EIntfCastError>([&] { file->SetExporter(objects.get()); });
    EXPECT_FALSE(fileMessage.empty());
    // A text in brackets is how the helper reports a wrong exception or none, so the first
    // character tells a real message from that.
    EXPECT_NE(fileMessage[0], '(') << fileMessage;
    auto* type = NewPage<TAnalysisExportType>("Analysis Type");
    const std::string typeMessage = TnTest::MessageOf<Rtl::EIntfCastError>([&] { type->SetExporter(objects.get()); });
    EXPECT_FALSE(typeMessage.empty());
    EXPECT_NE(typeMessage[0], '(') << typeMessage;
    // A refused exporter must leave the page without a choice, so the wizard cannot go on from it.
    EXPECT_FALSE(type->CanMoveForward());
}

TEST_F(AnalysisExportPagesTest, TheTypePageListsTheRegisteredTypesAndGoesOnOnlyWithOne) {
    auto* page = NewPage<TAnalysisExportType>("Analysis Type");
    EXPECT_EQ(page->GetTitle(), "Analysis Type");
    EXPECT_EQ(page->gbNewAnalysis->Caption(), "Select Analysis type to export");
    Intf<IAnalysisTypeList> types = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes();
    const std::int32_t count = Rtl::As<IEMList>(types)->GetCount();
    // Two types are needed so that the first and the last row, chosen in turn below, are different
    // ones.
    ASSERT_GE(count, 2);
    ASSERT_EQ(page->tlCreateNewAnalysis->NodeCount(), count);
    // Asks for the hidden flag, since a widget in a form that is not shown counts as not visible
    // whatever its own state is.
    EXPECT_TRUE(page->lblNoAddAnalysisReason->Widget()->isHidden());
    for (std::int32_t i = 0; i < count; ++i)
        EXPECT_EQ(page->tlCreateNewAnalysis->CellText(i, 0), types->GetItemsImpl(i)->GetAnalysisClass()->GetDescription()) << i;

    // An exporter that arrives with the first type selects it and lets the wizard go on.
    Results->SetAnalysisType(types->GetItemsImpl(0).get());
    page->SetExporter(Exporter.get());
    EXPECT_TRUE(page->CanMoveForward());
    EXPECT_EQ(page->tlCreateNewAnalysis->FocusedRow(), 0);
    // One whose type is not among the registered types keeps it on the page.
    Intf<IAnalysisType> foreign = Rtl::As<IAnalysisType>(intDUDuvModelSvc::ExpModel()->CreateObject("AnalysisType", nullptr, ""));
    Results->SetAnalysisType(foreign.get());
    // The exporter is the same object as before, so it is taken off first to make the page read
    // its changed type again.
    page->SetExporter(nullptr);
    page->SetExporter(Exporter.get());
    EXPECT_FALSE(page->CanMoveForward());
    // A click on a type chooses it.
    page->tlCreateNewAnalysis->SetFocusedRow(count - 1);
    page->tlCreateNewAnalysisClick(page->tlCreateNewAnalysis);
    EXPECT_TRUE(page->CanMoveForward());
    // Both sides are brought to the same interface before the pointers are compared, because two
    // interfaces of one object may have different addresses.
    EXPECT_EQ(Rtl::Supports<IEMRoot>(Results->GetAnalysisType()).get(),
              Rtl::Supports<IEMRoot>(types->GetItemsImpl(count - 1)).get());
    // Without a focused row the click takes the choice back, and the page blocks the wizard again.
    page->tlCreateNewAnalysis->SetFocusedRow(-1);
    page->tlCreateNewAnalysisClick(page->tlCreateNewAnalysis);
    EXPECT_FALSE(page->CanMoveForward());
}

// A query tool of the tests answering as the analysis query tool: the type query names the type it was asked for.
class TListTestQueryTool : public BaseViews::TUserQueryTool, public AnalysisViews::IAnalysisUserQueryTool {
    TN_CLASS(TListTestQueryTool, BaseViews::TUserQueryTool, AnalysisViews::IAnalysisUserQueryTool)
    TN_FORWARD_IINTERFACE(BaseViews::TUserQueryTool)
public:
    // Static, because the test hands the tool over as an interface and reads the names here. It
    // keeps its contents between tests, so it is cleared before use.
    inline static std::vector<std::string> Asked;
    std::string GetCreatedDescriptor() override { return "AnalysisCreated"; }
    std::string GetLastModifiedDescriptor() override { return "AnalysisLastModified"; }
    std::string GetNameDescriptor() override { return "AnalysisName1"; }
    std::string GetObjectDescription() override { return "Analysis"; }
    std::string GetOwnerDescriptor() override { return "AnalysisOwner"; }
    Intf<BaseStore::IBaseQuery> GetAnalysisTypeQuery(const std::string& name) override {
        Asked.push_back(name);
        // Notes the name first, then builds a query that compares "AnalysisType" with it, so a
        // test can check both the name asked for and that a query came back.
        return CreateSimpleQuery("AnalysisType", name, "eq");
    }
};

TEST_F(AnalysisExportPagesTest, TheQueryOptionRestrictsTheSearchToTheChosenType) {
    auto* frame = NewPage<TAnalysisQueryOpt>("AnlsUserQueryTool");
    EXPECT_EQ(frame->gbAnalysis->Caption(), "Analysis Search");
    Intf<IAnalysisTypeList> types = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes();
    const std::int32_t count = Rtl::As<IEMList>(types)->GetCount();
    ASSERT_EQ(frame->cbxExpAnalysisType->Count(), count);
    for (std::int32_t i = 0; i < count; ++i)
        EXPECT_EQ(frame->cbxExpAnalysisType->Items(i), types->GetItemsImpl(i)->GetAnalysisClass()->GetShortName());
    EXPECT_EQ(frame->cbxExpAnalysisType->ItemIndex(), 0);
    // Without an analysis query tool the base's query: none.
    EXPECT_FALSE(frame->GetQuery());
    // The cast goes through the query tool base, since the class also has the analysis interface
    // as a second base.
    Intf<BaseViews::IUserQueryTool> tool(static_cast<BaseViews::TUserQueryTool*>(Rtl::New<TListTestQueryTool>()));
    frame->SetQueryTool(tool.get());
    ASSERT_TRUE(frame->GetAnalysisQueryTool());
    TListTestQueryTool::Asked.clear();
    // The last type is chosen because the first is preselected: a frame that ignored the selection
    // would ask for the wrong name.
    frame->cbxExpAnalysisType->SetItemIndex(count - 1);
    Intf<BaseStore::IBaseQuery> query = frame->GetQuery();
    ASSERT_TRUE(query);
    ASSERT_EQ(TListTestQueryTool::Asked.size(), 1u);
    EXPECT_EQ(TListTestQueryTool::Asked[0], types->GetItemsImpl(count - 1)->GetAnalysisClass()->GetName());
    frame->cbxExpAnalysisType->SetItemIndex(-1);
    EXPECT_FALSE(frame->GetQuery()) << "no type chosen, no query";
    // Another kind of query tool is no analysis query tool.
    Intf<BaseViews::IUserQueryTool> other(static_cast<BaseViews::TUserQueryTool*>(Rtl::New<BaseViews::TKitUserQueryTool>()));
    frame->SetQueryTool(other.get());
    EXPECT_FALSE(frame->GetAnalysisQueryTool());
    // The frame lives until TearDown, longer than the local references to the tools, so it is left
    // without one.
    frame->SetQueryTool(nullptr);
}

TEST_F(AnalysisExportPagesTest, WithoutRegisteredTypesTheQueryOptionStaysEmpty) {
    for (const auto& [cls, group] : Types) intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType(cls, group);
    // Emptied so that TearDown does not unregister the same types a second time.
    Types.clear();
    // The premise of the test: no type may be registered from anywhere else, or the lists below
    // would not be empty.
    ASSERT_EQ(Rtl::As<IEMList>(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes())->GetCount(), 0);
    auto* frame = NewPage<TAnalysisQueryOpt>("AnlsUserQueryTool");
    EXPECT_EQ(frame->cbxExpAnalysisType->Count(), 0);
    Intf<BaseViews::IUserQueryTool> tool(static_cast<BaseViews::TUserQueryTool*>(Rtl::New<TListTestQueryTool>()));
    frame->SetQueryTool(tool.get());
    // This time an analysis query tool is present, so the missing query is due to the empty list
    // alone.
    EXPECT_FALSE(frame->GetQuery());
    auto* types = NewPage<TAnalysisExportType>("Analysis Type");
    EXPECT_EQ(types->tlCreateNewAnalysis->NodeCount(), 0);
    // The empty page says why nothing can be chosen.
    EXPECT_FALSE(types->lblNoAddAnalysisReason->Widget()->isHidden());
    EXPECT_EQ(types->lblNoAddAnalysisReason->Caption(), TAnalysisExportType::NoTypesText);
    EXPECT_TRUE(types->tlCreateNewAnalysis->Widget()->isHidden());
    // Read whole: the wrapped text fits its label, and the label its group box.
    auto* reason = static_cast<QLabel*>(types->lblNoAddAnalysisReason->Widget());
    EXPECT_TRUE(reason->wordWrap());
    // A wrapped label needs more height the narrower it is, so its height is checked against what
    // the text takes at the label's present width.
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()));
    // The label's geometry is given in its parent's coordinates and rect() in the group box's own,
    // so the comparison relies on the label lying directly in the box.
    EXPECT_TRUE(types->gbNewAnalysis->Widget()->rect().contains(reason->geometry()));
    EXPECT_FALSE(types->CanMoveForward());
}

} // namespace AnalysisListPaneTests
