// The create-analysis dialog, the notes dialog and the base analysis pane offscreen, over the tests' own analysis
// family on the real model service. Modal dialogs run their own loop; the tests answer them from inside it with
// queued calls that set the controls and press OK or Cancel.

#include "analysis/ui/panes/AnalysisControls.h"
#include "analysis/ui/panes/fBaseAnalysisPane.h"
#include "analysis/ui/panes/fCreateAnalysisDlg.h"
#include "analysis/ui/panes/fNotesDlg.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/impexp/impImpExpRegistry.h"
#include "foundation/framework/security/intQAAS.h"
#include "app/application/impZDApplication.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/testsupport/FrameworkFakes.h"
#include "instrument/plate/impVKTRun.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "instrument/plate/intVKTExpModel.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/reports/testsupport/ReportModelKit.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/viewkit/ViewKitControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace AnalysisPanesTests {

using namespace AnalysisKit;
using namespace AnalysisPanes;
using ReportsTestSupport::TModelFramework;
using Rtl::Intf;

// ---- The tests' own setups, analysis, setup pane and family pane

// A program setup with a threshold that must be given; what the setup pane edits.
class TPanesSetup : public AnalysisModel::TProgramSetupInfo {
    TN_CLASS(TPanesSetup, AnalysisModel::TProgramSetupInfo)
public:
    // Kept as text exactly as entered. An empty string means "not given"; the check below accepts
    // every other string, because nothing here parses it as a number.
    std::string Threshold;
    // Copied from Threshold on each validity check, so a test can read what reached the setup
    // after the dialog has closed and without holding the setup object. The fixture does not clear
    // it, so it is meaningful only after a check made by the same test.
    inline static std::string LastThreshold;

protected:
    // The base class adds its reasons first, then the missing threshold is appended. The plain
    // setup inherits this check, and its text ends up inside the "setup information is not
    // complete" message. LastThreshold is written whether or not the check succeeds.
    void DoIsValid(std::string& reasons) override {
        TProgramSetupInfo::DoIsValid(reasons);
        if (Threshold.empty()) AddReason(reasons, "Threshold has not been set.");
        LastThreshold = Threshold;
    }
};
// The same setup without a pane of its own (the dialog then checks it at once).
class TPanesPlainSetup : public TPanesSetup {
    TN_CLASS(TPanesPlainSetup, TPanesSetup)
};
// A setup used only as a subordinate setup: its pane is never shown; it needs no threshold.
class TPanesSubordinateSetup : public AnalysisModel::TProgramSetupInfo {
    TN_CLASS(TPanesSubordinateSetup, AnalysisModel::TProgramSetupInfo)
public:
    // This answer is what should keep the setup page away: a pane class is registered for this
    // setup further down, so a missing registration cannot be the reason that no pane appears.
    bool GetWhenUsed() override { return true; }
};

// A subset analysis whose calculation the test steers: error lines, a failure, a hook inside the calculation.
class TPanesAnalysis : public AnalysisModel::TSubsetAnalysis {
    TN_CLASS(TPanesAnalysis, AnalysisModel::TSubsetAnalysis)
public:
    // Added one by one through AddError during the calculation. On their own they do not make it
    // fail; the analysis still ends calculated.
    inline static std::vector<std::string> ErrorLines;
    // When not empty, it is thrown as a runtime_error at the very end of the calculation, so its
    // text comes after ErrorLines in the analysis' error list.
    inline static std::string Failure;
    // Runs on whichever thread calculates. It may throw, in which case ErrorLines and Failure are
    // not reached.
    inline static std::function<void()> Inside;
    // Holds the calculation in a polling loop until the test clears it. It is atomic because the
    // test thread writes it while the calculation thread reads it. Set it for background
    // calculations only: in the foreground, the thread that would clear it is the one waiting.
    inline static std::atomic<bool> Block{false};
    // Set before the wait on Block, so a test that sees it true knows the calculation has begun
    // and is being held. It stays true afterwards and must be cleared before another calculation
    // is waited for.
    inline static std::atomic<bool> Entered{false};
    // These members are static and outlive each test, so SetUp calls this to stop one test's error
    // lines, failure or hook from steering the next one.
    static void Reset() {
        ErrorLines.clear();
        Failure.clear();
        Inside = nullptr;
        Block = false;
        Entered = false;
    }
    std::string Info = "One line";
    std::string GetInformation() override { return Info; }
    void SetInfo(const std::string& text) { Info = text; }

protected:
    // The order matters to the tests: signal entry, wait, run the hook, add the error lines, then
    // throw. With two ErrorLines and a Failure, the list ends with three entries and the failure
    // text last.
    void DoCalculate() override {
        Entered = true;
        while (Block) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (Inside) Inside();
        for (const std::string& line : ErrorLines) AddError(line);
        if (!Failure.empty()) throw std::runtime_error(Failure);
    }
};

// Namespace-scope constants are initialised from top to bottom within this file, so the classes
// are registered before their ids below are. The tests then find them by those ids through the
// schema.
const Rtl::TClassRegistrar RegisterPanesSetup(TPanesSetup::StaticClass());
const Rtl::TClassRegistrar RegisterPanesPlainSetup(TPanesPlainSetup::StaticClass());
const Rtl::TClassRegistrar RegisterPanesSubordinateSetup(TPanesSubordinateSetup::StaticClass());
const Rtl::TClassRegistrar RegisterPanesAnalysis(TPanesAnalysis::StaticClass());
// The first text is the id the tests pass to FindObjectClass and RegisterType. The second is the
// display text, which the dialog lists when an analysis type has several setup classes.
const TModelClassIdsRegistrar PanesClassIds({
    {"AnlsPanesPaneSetup", "Panes setup with a pane", "Other", &TPanesSetup::StaticClass()},
    {"AnlsPanesPlainSetup", "Panes plain setup", "Other", &TPanesPlainSetup::StaticClass()},
    {"AnlsPanesSubordinateSetup", "Panes subordinate setup", "Other", &TPanesSubordinateSetup::StaticClass()},
    {"AnlsPanesAnalysis", "Panes Analysis", "Other", &TPanesAnalysis::StaticClass()},
});

// The setup pane of the tests' own: the threshold edit, complete once it holds text; asks for 500 x 300.
class TPanesSetupPane : public BasePanes::TExpChildPane, public IAnlsSetupPane, public BaseViews::ISizePane {
    TN_CLASS(TPanesSetupPane, BasePanes::TExpChildPane, IAnlsSetupPane, BaseViews::ISizePane)
    TN_FORWARD_IINTERFACE(BasePanes::TExpChildPane)
public:
    // The pane is passed as the owner of the edit, while pnlBody is its parent on screen. Both are
    // set here, so the edit exists before the dialog asks CanClose or transfers data.
    explicit TPanesSetupPane(Rtl::TComponent* owner = nullptr) : BasePanes::TExpChildPane(owner) {
        editThreshold = Rtl::New<UiKit::TEdit>(this);
        editThreshold->SetParent(pnlBody);
        editThreshold->SetBounds(8, 8, 120, 22);
    }
    UiKit::TEdit* editThreshold = nullptr;
    // Counts over all instances. A test sets it to zero before opening the dialog; afterwards 1
    // means one pane was set up, and 0 means the setup page was not built at all.
    inline static int Initialized = 0;
    void Initialize() override {
        BasePanes::TExpChildPane::Initialize();
        ++Initialized;
    }
    // The dialog passes this answer on: its CanClickOK and its reason text show the same words.
    // The reason is written only on refusal, so on success the caller's string keeps whatever it
    // held before.
    bool CanClose(std::string& reason) override {
        if (!editThreshold->Text().empty()) return true;
        reason = "Threshold needs to be given.";
        return false;
    }
    // The cast yields null when there is no matching setup, and then nothing is copied. That
    // matters because this pane class is also registered for the subordinate setup, which is not a
    // TPanesSetup and has no threshold.
    void DoTransferToObject() override {
        if (auto* setup = dynamic_cast<TPanesSetup*>(GetEMRoot()->GetObject())) setup->Threshold = editThreshold->Text();
    }
    // Mind the parameter order: height comes first, then width. The dialog is expected to take the
    // values as its client size, 500 wide and 300 high.
    void RequestedSize(int& height, int& width) override {
        height = 300;
        width = 500;
    }
    // IExpChildPane through the base pane.
    void EvaluateAccessRights() override { BasePanes::TExpChildPane::EvaluateAccessRights(); }
    void RefreshPane() override { BasePanes::TExpChildPane::RefreshPane(); }
    void TransferFromObject() override { BasePanes::TExpChildPane::TransferFromObject(); }
    void TransferToObject() override { BasePanes::TExpChildPane::TransferToObject(); }
    bool PaneCloseQuery() override { return BasePanes::TExpChildPane::PaneCloseQuery(); }
    void PaneRemoteControllerChanged(Rtl::IInterface* a, Rtl::IInterface* b) override {
        BasePanes::TExpChildPane::PaneRemoteControllerChanged(a, b);
    }
    void PaneActivating() override {}
    // Gives callers that hold only the pane interface a way back to the object; the setup page
    // test casts the result to TPanesSetupPane to reach its edit.
    Rtl::TObject* GetPaneObject() override { return this; }
    Intf<BaseStore::IEMRoot> GetModelObject() override { return GetEMRoot(); }
    void SetModelObject(BaseStore::IEMRoot* object) override { SetEMRoot(object); }
};
// Must stand before the two registrars below, which read its value during their own
// initialisation.
const UiKit::TComponentClassInfo* const SetupPaneClass = UiKit::ComponentClass<TPanesSetupPane>();
const BaseViews::TPaneClassRegistrar RegisterSetupPane(SetupPaneClass, "AnlsPanesPaneSetup", "Panes setup");
// The same pane class is registered a second time, so the subordinate setup does have a pane that
// could be shown. Its test can then prove that the dialog leaves it out on purpose.
const BaseViews::TPaneClassRegistrar RegisterSubordinatePane(SetupPaneClass, "AnlsPanesSubordinateSetup", "Panes setup");

// Message boxes in memory.
class TRecordingFormHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    // The base class wants a message callback. An empty one is enough, since MessageDialog below
    // does the recording.
    TRecordingFormHost() : THeadlessFormHost([](const std::string&) {}) {}
    std::vector<std::string> Messages;
    // Returns OK at once without running a loop, so a step that presses OK in a dialog can read
    // the recorded message on its next line. Type, buttons, position and the last flag are
    // ignored.
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message, BaseRuntime::QblForms::TMsgDlgType,
                                                      BaseRuntime::QblForms::TMsgDlgButtons, int, int, bool*) override {
        Messages.push_back(message);
        return BaseRuntime::QblForms::mrOk;
    }
};

// The open modal dialog of that class, or null.
template <class D>
D* OpenDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Top-level widgets include windows that exist but are hidden; those cannot be the dialog
        // being answered.
        if (!w->isVisible()) continue;
        // The cast also accepts classes derived from D, which lets Watchdog search by the base
        // dialog class. A widget that does not belong to a D gives null and is passed over.
        if (auto* d = dynamic_cast<D*>(UiKit::TControl::OfWidget(w)); d && d->IsModal()) return d;
    }
    return nullptr;
}

// Runs the step inside the modal loop of the next dialog of that class (a queued call); a dialog the steps leave
// open is cancelled after a while, so that a failed check cannot hang the test.
template <class D>
void Answer(std::function<void(D*)> step, int delayMs = 0) {
    // Queue this before the call that opens the dialog, because that call does not return until
    // the dialog closes. The step itself is copied, but locals it captures by reference must live
    // until the dialog has closed, which holds when both stand in the same test body.
    QTimer::singleShot(delayMs, [step] {
        D* dialog = OpenDialog<D>();
        EXPECT_NE(dialog, nullptr) << "no dialog open";
        // An ASSERT inside a step returns from the step alone, so the ClickOK or ClickCancel after
        // it is skipped and the dialog stays open. Watchdog then ends it.
        if (dialog) step(dialog);
    });
}
void Watchdog() {
    // The eight seconds run from SetUp and cover the whole test, not each dialog. The longest
    // single waits in the tests are five seconds.
    QTimer::singleShot(8000, [] {
        if (auto* d = OpenDialog<BasePanes::TBaseModalDlg>()) {
            ADD_FAILURE() << "a dialog was left open";
            // Ends the modal loop, so the blocked call returns and the test finishes as failed.
            d->ClickCancel();
        }
    });
}

// Setting the text alone does not count as typing. The key release sent afterwards inserts
// nothing; it lets the dialog take the new text as a name the user entered. sendEvent delivers at
// once, so the event may live on the stack.
void TypeName(UiKit::TEdit* edit, const std::string& text) {
    edit->SetText(text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(edit->Widget(), &release);
}

// The folder is relative to the working directory of the test run. An existing folder is no error
// for create_directories.
std::filesystem::path ShotFolder() {
    std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "analysis";
    std::filesystem::create_directories(folder);
    return folder;
}
// The name needs its extension, as Qt picks the image format from it. An earlier picture of the
// same name is overwritten, and the result of saving is not checked, so pictures do not decide a
// test.
void Shot(UiKit::TControl* control, const std::string& name) {
    control->Widget()->grab().save(QString::fromStdString((ShotFolder() / name).string()));
}

using Dlg = TfrmCreateAnalysisDlg;

class PanesFixture : public ::testing::Test {
protected:
    // Rights, kit and analysis switches are static, so each test starts by putting them back to
    // known values. The application service is loaded before the type is registered and before any
    // dialog opens.
    void SetUp() override {
        Core::setMainThread();
        Framework.Harness.Load("ShellTestRightsApplication");
        ShellTest::TTestEMApplication::Reset();
        // All three rights are granted by default, so a refusal in a test comes from what that
        // test changes. A test with fewer rights must assign its own set before the pane evaluates
        // them.
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample", "Analysis Notes"};
        ShellTest::TGrantedRights::Asked.clear();
        TPanesAnalysis::Reset();
        // A test that needs another number sets it before calling NewExperiment, as the one with
        // three programs does.
        TKitRun::ProgramCount = 2;
        RegisterType("AnlsPanesAnalysis", "Panes Analysis", {"ProgramSetup"});
        Watchdog();
    }
    // The references to the experiments are dropped before the analysis types they use are
    // unregistered. Types itself need not be emptied, because the test framework builds a new
    // fixture object for each test.
    void TearDown() override {
        Experiments.clear();
        for (const auto& [cls, group] : Types) intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType(cls, group);
    }
    // The schema is shared between tests, so each registration is noted in Types for TearDown;
    // otherwise the type would also turn up in later tests' lists. With one setup class the dialog
    // lists the group name, with several the display text of each setup class.
    void RegisterType(const std::string& cls, const std::string& group, const std::vector<std::string>& setups) {
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass(cls).get(), group,
                                                                "AnlsKitExperiment", setups);
        Types.emplace_back(cls, group);
    }
    // completedProgram is the zero-based number of the last completed program. With 1, programs 0
    // and 1 count as completed and appear as "Program 1" and "Program 2"; with -1 none does. The
    // returned pointer does not own the experiment.
    TKitExperiment* NewExperiment(std::int32_t completedProgram = 1) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        // Eight samples, numbered 0 to 7; the melt test stores one reading for each of them.
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(8);
        e->Run()->CompletedProgramNo = completedProgram;
        // This reference keeps the experiment alive for the callers, which work with the plain
        // pointer until TearDown.
        Experiments.push_back(root);
        return e;
    }
    static IEMExperiment* Exp(TKitExperiment* e) { return static_cast<IEMExperiment*>(e); }
    static int AnalysisCount(TKitExperiment* e) { return Rtl::As<IEMList>(e->GetAnalyses())->GetCount(); }
    Intf<IAnalysisType> TypeOf(TKitExperiment* e, const std::string& cls) {
        return e->GetAnalysisTypes()->FindAnalysisType(cls);
    }
    // The setup of the type's (first) setup class, initialised for the experiment, as the analysis list hands it in.
    Intf<ICoreAnlsSetupInfo> SetupFor(TKitExperiment* e, const std::string& cls) {
        // The type must have been registered for the kit experiment beforehand, since its setup
        // class decides what is created here.
        Intf<IAnalysisType> type = TypeOf(e, cls);
        Intf<ICoreAnlsSetupInfo> setup =
            Rtl::As<ICoreAnlsSetupInfo>(Schema()->CreateObject(type->GetSetupInfoClass().get(), nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(Exp(e)), type.get());
        return setup;
    }
    // Blocks until the dialog closes, so Answer has to be called first; a cancelled dialog gives
    // an empty result. The type and setup are temporaries that live until the call returns. A test
    // that inspects the setup afterwards keeps its own reference and calls Dlg::Execute itself.
    Intf<AnalysisModel::IBaseAnalysis> Execute(TKitExperiment* e, const std::string& cls) {
        return Dlg::Execute(TypeOf(e, cls).get(), Exp(e), SetupFor(e, cls).get());
    }
    // A calculated-or-not analysis of the tests' own, added without the dialog.
    TPanesAnalysis* AddAnalysis(TKitExperiment* e, const std::string& name = {}) {
        // Fills in what the dialog would otherwise collect: the default subset, program 0 and, if
        // given, a name. An empty name leaves the setup's own name in place. The experiment's list
        // holds the analysis after this local reference is gone.
        Intf<AnalysisModel::IProgramSetupInfo> setup =
            Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(Exp(e)), TypeOf(e, "AnlsPanesAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        if (!name.empty()) setup->SetAnalysisName(name);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("AnlsPanesAnalysis").get(), setup.get());
        return ObjectOf<TPanesAnalysis>(a);
    }

    TModelFramework Framework;
    TRecordingFormHost Host;
    // Declared after Host because it takes its address. Members are destroyed in reverse order, so
    // the registration goes before the host it points to.
    BaseRuntime::QblForms::TFormHostRegistration HostRegistration{&Host};
    std::vector<Intf<IEMRoot>> Experiments;
    // Pairs of class id and group, the two values that unregistering needs.
    std::vector<std::pair<std::string, std::string>> Types;
};

// ---- The create-analysis dialog

class CreateAnalysisDlgTest : public PanesFixture {};

TEST_F(CreateAnalysisDlgTest, NothingSelectableGivesTheFiveReasonsInOrderAndNoProgramWithoutCompletedOne) {
    // The checks live in a queued step, so without this flag a step that did not run would let the
    // test pass without checking them.
    bool ran = false;
    Answer<Dlg>([&](Dlg* d) {
        ran = true;
        std::string reason;
        EXPECT_FALSE(d->CanClickOK(reason));
        EXPECT_EQ(reason, "Analysis type needs to be selected.\r\nSubset needs to be selected.\r\nNo Programs "
                          "available.\r\nProgram needs to be selected.\r\nName needs to be given.");
        d->UpdateOKState();
        EXPECT_FALSE(d->OKEnabled());
        // A refused OK leaves the dialog modal, hence the ClickCancel at the end of the step.
        EXPECT_FALSE(d->ClickOK());
        Shot(d, "create-analysis-nothing-selectable.png");
        d->ClickCancel();
    });
    EXPECT_FALSE(Dlg::Execute(nullptr, nullptr, nullptr));
    EXPECT_TRUE(ran);
}

TEST_F(CreateAnalysisDlgTest, WithoutACompletedProgramNoProgramIsOffered) {
    TKitExperiment* e = NewExperiment(-1);
    Answer<Dlg>([&](Dlg* d) {
        EXPECT_EQ(d->cbAnalysisType->ItemIndex(), -1); // nothing preselected without a type
        std::string reason;
        // The subset is not among the reasons here, since an experiment brings its default subset.
        // Choosing a type then removes the type and name reasons, as the name is made from type
        // and subset, and four reasons become two.
        EXPECT_FALSE(d->CanClickOK(reason));
        EXPECT_EQ(reason, "Analysis type needs to be selected.\r\nNo Programs available.\r\nProgram needs to be "
                          "selected.\r\nName needs to be given.");
        // Choosing a type: still no completed program, so no program is offered.
        d->cbAnalysisType->SelectItem(0);
        EXPECT_EQ(d->cbProgram->ItemCount(), 0);
        EXPECT_FALSE(d->cbProgram->Enabled());
        EXPECT_FALSE(d->CanClickOK(reason));
        EXPECT_EQ(reason, "No Programs available.\r\nProgram needs to be selected.");
        d->UpdateOKState();
        EXPECT_FALSE(d->OKEnabled());
        d->ClickCancel();
    });
    EXPECT_FALSE(Dlg::Execute(nullptr, Exp(e), nullptr));
    EXPECT_EQ(AnalysisCount(e), 0);
}

TEST_F(CreateAnalysisDlgTest, OnlyCompletedProgramsAreOfferedAndTheChoiceCreatesTheAnalysis) {
    // Three programs with number 1 as the last completed: programs 0 and 1 are offered and the
    // third is left out. Selecting item 1 must arrive in the setup as program number 1.
    TKitRun::ProgramCount = 3;
    TKitExperiment* e = NewExperiment(1);
    Answer<Dlg>([&](Dlg* d) {
        EXPECT_EQ(d->cbAnalysisType->Items(d->cbAnalysisType->ItemIndex()), "Panes Analysis");
        EXPECT_EQ(d->cbProgram->ItemTexts(), (std::vector<std::string>{"Program 1", "Program 2"}));
        EXPECT_EQ(d->cbSubset->ItemTexts(), (std::vector<std::string>{"All Samples"}));
        EXPECT_TRUE(d->cbSubset->Enabled());
        EXPECT_TRUE(d->cbProgram->Enabled());
        EXPECT_EQ(d->editName->Text(), "Panes Analysis for All Samples");
        d->cbProgram->SelectItem(1);
        std::string reason;
        EXPECT_TRUE(d->CanClickOK(reason)) << reason;
        Shot(d, "create-analysis.png");
        EXPECT_TRUE(d->ClickOK());
    });
    // Held in a variable because the dialog writes the choices into this object, and the test
    // reads the program and subset from it afterwards.
    Intf<ICoreAnlsSetupInfo> setup = SetupFor(e, "AnlsPanesAnalysis");
    Intf<AnalysisModel::IBaseAnalysis> a = Dlg::Execute(TypeOf(e, "AnlsPanesAnalysis").get(), Exp(e), setup.get());
    ASSERT_TRUE(a);
    EXPECT_EQ(AnalysisCount(e), 1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(a)->GetName(), "Panes Analysis for All Samples");
    EXPECT_EQ(Rtl::As<AnalysisModel::IProgramSetupInfo>(setup)->GetProgramNo(), 1);
    EXPECT_EQ(Rtl::As<AnalysisModel::IProgramSetupInfo>(setup)->GetSubset().get(),
              e->SampleSubsets()->GetDefaultSubset().get());
}

TEST_F(CreateAnalysisDlgTest, AnAutoCreatedSetupCannotBeEdited) {
    RegisterType("AnlsKitChannelAnalysis", "Kit Channel", {"SetupInfo"});
    TKitExperiment* e = NewExperiment();
    Answer<Dlg>([&](Dlg* d) {
        // The expectations that follow rest on this setup being created automatically, which is
        // why the flag is checked before the disabled controls.
        ASSERT_TRUE(d->SetupInfo());
        EXPECT_TRUE(d->SetupInfo()->GetAutoCreate());
        EXPECT_FALSE(d->cbSubset->Enabled());
        EXPECT_FALSE(d->cbProgram->Enabled());
        EXPECT_FALSE(d->editName->Enabled());
        d->ClickCancel();
    });
    EXPECT_FALSE(Execute(e, "AnlsKitChannelAnalysis"));
}

TEST_F(CreateAnalysisDlgTest, ATypeWithSeveralSetupClassesIsListedOncePerSetupClass) {
    // One type with two setup classes gives two entries under their own display texts, while
    // "Panes Analysis" with its single setup keeps its group name: three entries in alphabetical
    // order. Item 1 is therefore the plain setup.
    RegisterType("AnlsKitChannelAnalysis", "Kit Channel", {"AnlsPanesPaneSetup", "AnlsPanesPlainSetup"});
    TKitExperiment* e = NewExperiment();
    Answer<Dlg>([&](Dlg* d) {
        EXPECT_EQ(d->cbAnalysisType->ItemTexts(),
                  (std::vector<std::string>{"Panes Analysis", "Panes plain setup", "Panes setup with a pane"}));
        EXPECT_EQ(d->cbAnalysisType->DropDownCount(), 3);
        d->cbAnalysisType->SelectItem(1);
        ASSERT_TRUE(d->SetupInfo());
        EXPECT_EQ(Rtl::As<IEMRoot>(d->SetupInfo())->GetObjectClass()->GetName(), "AnlsPanesPlainSetup");
        EXPECT_EQ(d->AnalysisType()->GetAnalysisClass()->GetName(), "AnlsKitChannelAnalysis");
        d->ClickCancel();
    });
    EXPECT_FALSE(Dlg::Execute(nullptr, Exp(e), nullptr));
}

TEST_F(CreateAnalysisDlgTest, ATypedNameStaysUntilAnotherTypeIsChosen) {
    RegisterType("AnlsKitChannelAnalysis", "Kit Channel", {"ProgramSetup"});
    TKitExperiment* e = NewExperiment();
    Answer<Dlg>([&](Dlg* d) {
        // The typed name has to survive a change of program but not a change of type. "Kit
        // Channel" sorts before "Panes Analysis", so item 0 is the other type, and selecting it
        // replaces "Mine" with a name built from type and subset.
        TypeName(d->editName, "Mine");
        EXPECT_EQ(d->SetupInfo()->GetAnalysisName(), "Mine");
        d->cbProgram->SelectItem(0);
        EXPECT_EQ(d->editName->Text(), "Mine");
        d->cbAnalysisType->SelectItem(0); // "Kit Channel"
        EXPECT_EQ(d->editName->Text(), "Kit Channel for All Samples");
        d->ClickCancel();
    });
    EXPECT_FALSE(Execute(e, "AnlsPanesAnalysis"));
}

TEST_F(CreateAnalysisDlgTest, ANameClashingInAnotherCaseIsRefusedAndNothingIsAdded) {
    TKitExperiment* e = NewExperiment();
    // Added without the dialog, so the name is already taken when the dialog opens. The comparison
    // has to ignore case, while the message repeats the name as it was typed.
    AddAnalysis(e, "My Analysis");
    ASSERT_EQ(AnalysisCount(e), 1);
    Answer<Dlg>([&](Dlg* d) {
        TypeName(d->editName, "MY ANALYSIS");
        EXPECT_FALSE(d->ClickOK());
        EXPECT_TRUE(d->IsModal());
        // Still on the first page: the name is refused there, before any setup page could be
        // shown.
        EXPECT_EQ(d->nbkMain->PageIndex(), 0);
        ASSERT_EQ(Host.Messages.size(), 1u);
        EXPECT_EQ(Host.Messages[0], "An analysis with the name \"MY ANALYSIS\" already exists.");
        d->ClickCancel();
    });
    EXPECT_FALSE(Execute(e, "AnlsPanesAnalysis"));
    EXPECT_EQ(AnalysisCount(e), 1);
}

TEST_F(CreateAnalysisDlgTest, TheSetupPageShowsTheSetupPaneWhoseCanCloseRulesOK) {
    RegisterType("AnlsKitChannelAnalysis", "Kit Channel", {"AnlsPanesPaneSetup"});
    TKitExperiment* e = NewExperiment();
    TPanesSetupPane::Initialized = 0;
    Answer<Dlg>([&](Dlg* d) {
        // False means that the dialog has not closed; here the press did succeed in moving on to
        // the second page.
        EXPECT_FALSE(d->ClickOK()); // on to the setup page
        EXPECT_TRUE(d->IsModal());
        EXPECT_EQ(d->nbkMain->ActivePage(), "pSetup");
        ASSERT_NE(d->SetupPane(), nullptr);
        EXPECT_EQ(TPanesSetupPane::Initialized, 1);
        auto* pane = dynamic_cast<TPanesSetupPane*>(d->SetupPane()->GetPaneObject());
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->Parent(), d->pnlSetupHost);
        EXPECT_EQ(d->ClientWidth(), 500); // the pane's requested size
        EXPECT_EQ(d->ClientHeight(), 300);
        std::string reason;
        EXPECT_FALSE(d->CanClickOK(reason));
        EXPECT_EQ(reason, "Threshold needs to be given.");
        d->UpdateOKState();
        EXPECT_EQ(d->ReasonText(), "Threshold needs to be given.");
        // The value's way: the edit holds "0.25", which satisfies CanClose; on OK,
        // DoTransferToObject copies it into Threshold, and the validity check copies it on to
        // LastThreshold, which is read at the end.
        pane->editThreshold->SetText("0.25");
        EXPECT_TRUE(d->CanClickOK(reason));
        d->UpdateOKState();
        EXPECT_TRUE(d->OKEnabled());
        Shot(d, "create-analysis-setup-page.png");
        EXPECT_TRUE(d->ClickOK());
    });
    Intf<AnalysisModel::IBaseAnalysis> a = Execute(e, "AnlsKitChannelAnalysis");
    ASSERT_TRUE(a);
    EXPECT_EQ(AnalysisCount(e), 1);
    EXPECT_EQ(TPanesSetup::LastThreshold, "0.25"); // the pane's entry reached the setup
}

TEST_F(CreateAnalysisDlgTest, CancelOnTheSetupPageCreatesNothing) {
    RegisterType("AnlsKitChannelAnalysis", "Kit Channel", {"AnlsPanesPaneSetup"});
    TKitExperiment* e = NewExperiment();
    Answer<Dlg>([&](Dlg* d) {
        // Reaching the setup page must not add anything to the experiment yet, so cancelling there
        // leaves a count of zero.
        EXPECT_FALSE(d->ClickOK());
        EXPECT_EQ(d->nbkMain->ActivePage(), "pSetup");
        d->ClickCancel();
    });
    EXPECT_FALSE(Execute(e, "AnlsKitChannelAnalysis"));
    EXPECT_EQ(AnalysisCount(e), 0);
}

TEST_F(CreateAnalysisDlgTest, ASubordinateSetupNeverShowsTheSetupPage) {
    RegisterType("AnlsKitChannelAnalysis", "Kit Channel", {"AnlsPanesSubordinateSetup"});
    TKitExperiment* e = NewExperiment();
    TPanesSetupPane::Initialized = 0;
    // One press of OK is enough. With a setup page in between, this first press would return
    // false, as in the test before.
    Answer<Dlg>([&](Dlg* d) { EXPECT_TRUE(d->ClickOK()); });
    EXPECT_TRUE(Execute(e, "AnlsKitChannelAnalysis"));
    EXPECT_EQ(TPanesSetupPane::Initialized, 0);
}

TEST_F(CreateAnalysisDlgTest, AnIncompleteSetupShows8056AndKeepsTheDialogOpen) {
    // No pane is registered for the plain setup, so nobody can enter the threshold and OK goes
    // straight to the validity check. The reason from DoIsValid appears in quotes inside the
    // message.
    RegisterType("AnlsKitChannelAnalysis", "Kit Channel", {"AnlsPanesPlainSetup"});
    TKitExperiment* e = NewExperiment();
    Answer<Dlg>([&](Dlg* d) {
        EXPECT_FALSE(d->ClickOK());
        EXPECT_TRUE(d->IsModal());
        ASSERT_EQ(Host.Messages.size(), 1u);
        EXPECT_EQ(Host.Messages[0],
                  "Unable to create analysis, setup information is not complete - \"Threshold has not been set.\"");
        d->ClickCancel();
    });
    EXPECT_FALSE(Execute(e, "AnlsKitChannelAnalysis"));
    EXPECT_EQ(AnalysisCount(e), 0);
}

TEST_F(CreateAnalysisDlgTest, WithoutTheApplicationServiceTheDialogFailsItsAssertion) {
    Framework.Harness.Unload("ShellTestRightsApplication");
    TKitExperiment* e = NewExperiment();
    // No answer is queued because the call is expected to throw instead of running a dialog.
    // MessageOf catches the named exception type and hands back its text.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { Dlg::Execute(nullptr, Exp(e), nullptr); }),
              "Experiment Application Service was not available!");
}

// The selector of the tests' own for the plate family: the kit's selector frame with sizes of its own.
class TPanesSelector : public BaseViews::TfrmSampleSelector {
    TN_CLASS(TPanesSelector, BaseViews::TfrmSampleSelector)
public:
    using BaseViews::TfrmSampleSelector::TfrmSampleSelector;
    // Together with the height below, this sets the dialog's minimum size: at least 520 wide, and
    // at least 330 plus the heights of the information panel and the button panel.
    int GetDesiredMinWidth() override { return 520; }
    int GetDesiredMinHeight() override { return 330; }
};
const Rtl::TClassRegistrar RegisterPanesSelector(TPanesSelector::StaticClass());

// The channel analysis of the tests on the plate run, which keeps no colour compensation object to hand out.
class TPanesPlateAnalysis : public TKitChannelAnalysis {
    TN_CLASS(TPanesPlateAnalysis, TKitChannelAnalysis)
public:
    bool CanChangeCC() override { return false; }
};
const Rtl::TClassRegistrar RegisterPanesPlateAnalysis(TPanesPlateAnalysis::StaticClass());
const TModelClassIdsRegistrar PanesPlateClassIds({
    {"AnlsPanesPlateAnalysis", "Panes plate", "Other", &TPanesPlateAnalysis::StaticClass()},
});

TEST_F(CreateAnalysisDlgTest, APlateExperimentShowsItsSelectorReadOnlyFollowingTheChosenSubset) {
    namespace run = VKTModel::impVKTRun;
    // The selector class has to be known as a component class before the dialog can be expected to
    // build one. The registration is undone right after the dialog closes.
    UiKit::RegisterComponentClass(UiKit::ComponentClass<TPanesSelector>());
    Framework.Harness.Load("VKT_Experiment_Model");
    // Registered by hand because RegisterType is tied to the kit experiment. The entry in Types
    // below makes TearDown unregister it all the same.
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("AnlsPanesPlateAnalysis").get(),
                                                            "Panes plate", "VKTExperiment", {"ProgramSetup"});
    Types.emplace_back("AnlsPanesPlateAnalysis", "Panes plate");
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("VKTExperiment", nullptr, "Plate run");
    ASSERT_TRUE(root);
    Experiments.push_back(root);
    Intf<IEMExperiment> experiment = Rtl::As<IEMExperiment>(root);
    auto* plateRun = dynamic_cast<run::TVKTRun*>(Rtl::As<IExperimentDataSource>(root)->GetRun().get());
    ASSERT_NE(plateRun, nullptr);
    auto* list = dynamic_cast<run::TVKTRunProgramList*>(plateRun->GetProtocol()->GetPrograms().get());
    ASSERT_NE(list, nullptr);
    Intf<VKTModel::intVKTExpModel::IVKTBlockType> block = list->GetBlockType();
    // Eight rows by twelve columns give the 96 wells for which sample information is set further
    // down.
    block->SetRowCount(8);
    block->SetColCount(12);
    block->SetId("bt96TC5");
    Intf<IDetectionFormat> format = list->GetDetectionFormats()->AddNewFormat("Two dyes");
    list->GetDetectionFormats()->SetDefaultFormat(format.get());
    for (const char* dye : {"Green", "Yellow"}) Rtl::As<IChannelList>(format)->AddNewChannel(dye)->SetActive(true);
    while (list->GetCount() > 0) list->Delete(0);
    // Added in this order to the emptied list, so Amplification becomes program 0 and Melt program
    // 1. With completed program 0, only the first is offered.
    for (const char* name : {"Amplification", "Melt"}) {
        Intf<IEMRunProgram> program = list->CreateProgram();
        Rtl::As<IEMNamedObject>(program)->SetName(name);
        list->Add(Rtl::As<IEMRoot>(program).get(), false);
    }
    experiment->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
    Intf<ISampleSubsetList> subsets = Rtl::As<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(root)->GetSubsets());
    Intf<ISampleSubset> standards = subsets->AddNewItem("Standards", true, true, false);
    // Three samples make this subset differ from "All Samples", so the selector can be seen to
    // follow the choice.
    for (std::int32_t p : {0, 1, 2}) standards->AddSample(p, false);
    plateRun->SetState(rsCompleted);
    plateRun->SetCompletedProgramNo(0); // the melt has not run
    // These checks come before the dialog, so a plate run that was not set up as intended fails
    // here and not in the combo box expectations.
    ASSERT_EQ(Rtl::As<IExperimentDataSource>(root)->GetRun()->GetCompletedProgramNo(), 0);
    ASSERT_EQ(Rtl::As<IExperimentDataSource>(root)->GetRun()->GetProtocol()->GetPrograms()->GetCount(), 2);
    Intf<IExpModelExtension> extension = intDUDuvModelSvc::ExpModel()->FindExtension(root->GetObjectClass().get());
    ASSERT_TRUE(extension);
    // The extension comes from the shared model service and outlives this test, so the class is
    // set back to null after the dialog.
    extension->SetSampleSelectorClass(&TPanesSelector::StaticClass());

    Intf<IAnalysisType> type = experiment->GetAnalysisTypes()->FindAnalysisType("AnlsPanesPlateAnalysis");
    Intf<AnalysisModel::IProgramSetupInfo> setup =
        Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(experiment.get()), type.get());
    Answer<Dlg>([&](Dlg* d) {
        BaseViews::TfrmSampleSelector* selector = d->GetSelector();
        ASSERT_NE(selector, nullptr);
        EXPECT_NE(dynamic_cast<TPanesSelector*>(selector), nullptr);
        EXPECT_EQ(selector->Parent(), d->pnlSelectorHost);
        EXPECT_TRUE(selector->ReadOnly());
        EXPECT_FALSE(selector->AllowSubsetChanges());
        EXPECT_FALSE(selector->ShowOptions());
        EXPECT_FALSE(selector->ShowSubsetTitle());
        EXPECT_TRUE(d->pnlSelectorHost->Visible());
        EXPECT_GE(d->Widget()->minimumWidth(), 520);
        EXPECT_GE(d->Widget()->minimumHeight(), 330 + d->pnlAnalysisInfo->Height() + d->pnlDlgBottom->Height());
        EXPECT_EQ(d->cbAnalysisType->ItemTexts(), (std::vector<std::string>{"Panes plate"}));
        EXPECT_EQ(d->cbAnalysisType->ItemIndex(), 0);
        EXPECT_EQ(d->cbProgram->ItemTexts(), (std::vector<std::string>{"Amplification"}));
        EXPECT_EQ(d->cbSubset->ItemTexts(), (std::vector<std::string>{"All Samples", "Standards"}));
        // Item 1 is "Standards". One selection has to change three things: the selector's active
        // subset, the proposed name, and later the subset stored in the setup.
        d->cbSubset->SelectItem(1);
        ASSERT_TRUE(selector->GetActiveSubset());
        EXPECT_EQ(Rtl::As<IEMNamedObject>(selector->GetActiveSubset())->GetName(), "Standards");
        EXPECT_EQ(d->editName->Text(), "Panes plate for Standards");
        Shot(d, "create-analysis-plate.png");
        EXPECT_TRUE(d->ClickOK());
    });
    Intf<AnalysisModel::IBaseAnalysis> a = Dlg::Execute(type.get(), experiment.get(), setup.get());
    // Both registrations are undone before the next ASSERT, so a failed check there cannot leave
    // them behind for other tests.
    extension->SetSampleSelectorClass(nullptr);
    UiKit::UnregisterComponentClass(UiKit::ComponentClass<TPanesSelector>());
    ASSERT_TRUE(a);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(a)->GetName(), "Panes plate for Standards");
    EXPECT_EQ(setup->GetSubset().get(), standards.get());
    EXPECT_EQ(setup->GetProgramNo(), 0);
}

// ---- The notes dialog

class NotesDlgTest : public PanesFixture {};

struct TNotesCase {
    std::string Before;
    std::string Typed; // "\x01": leave the text as it is
    bool Confirm;
    // The expected return value of EditNotes. It tells whether the dialog was confirmed, not
    // whether the text changed: the unchanged but confirmed cases expect true.
    bool Result;
    std::string After;
};

TEST_F(NotesDlgTest, EditNotesKeepsTheTextOnlyWhenConfirmed) {
    const std::vector<TNotesCase> cases = {
        {"old notes", "new notes", false, false, "old notes"}, // cancelled after editing
        {"old notes", "\x01", true, true, "old notes"},        // confirmed unchanged
        {"", "\x01", true, true, ""},                          // empty, confirmed empty
        {"first", "first\nsecond", true, true, "first\nsecond"},
    };
    for (const TNotesCase& c : cases) {
        std::string shown;
        // Queued anew for every case, as each answer serves one dialog. The captured locals stay
        // valid because EditNotes returns within the same pass of the loop.
        Answer<TfrmNotesDlg>([&](TfrmNotesDlg* d) {
            EXPECT_EQ(d->Caption(), "Analysis Notes");
            shown = d->edtNotes->Text();
            if (c.Typed != "\x01") d->edtNotes->SetText(c.Typed);
            if (c.Before == "first") Shot(d, "analysis-notes.png");
            if (c.Confirm)
                EXPECT_TRUE(d->ClickOK());
            else
                d->ClickCancel();
        });
        // EditNotes takes the string as input and output. It gets a copy, so Before stays
        // available for comparing what the dialog showed.
        std::string notes = c.Before;
        EXPECT_EQ(fNotesDlg::EditNotes(notes), c.Result) << c.Before;
        EXPECT_EQ(shown, c.Before);
        EXPECT_EQ(notes, c.After);
    }
}

// ---- The base analysis pane

class TTestAnalysisPane : public TEMBaseAnalysisPane {
    TN_CLASS(TTestAnalysisPane, TEMBaseAnalysisPane)
public:
    using TEMBaseAnalysisPane::TEMBaseAnalysisPane;
    // Counts of hook calls. They are per pane, not static, so several panes on one analysis can be
    // told apart.
    int Invalidated = 0, Before = 0, After = 0, BeforeTemplate = 0;
    void DoCalcInvalidated() override { ++Invalidated; }
    void BeforeCalculation() override { ++Before; }
    void AfterCalculation() override { ++After; }
    void BeforeApplyTemplate() override { ++BeforeTemplate; }
    std::string getAncestorAppPropertyPath() override { return ParentAppPropertyPath(); }
};
// A family pane that forgot to say where its properties live.
class TForgetfulPane : public TEMBaseAnalysisPane {
    TN_CLASS(TForgetfulPane, TEMBaseAnalysisPane)
public:
    using TEMBaseAnalysisPane::TEMBaseAnalysisPane;
};

class BaseAnalysisPaneTest : public PanesFixture {
protected:
    // The panes go first, while the analyses they are connected to still exist; the base TearDown
    // then releases the experiments.
    void TearDown() override {
        for (UiKit::TControl* p : Panes) p->Free();
        Panes.clear();
        PanesFixture::TearDown();
    }
    template <class P = TTestAnalysisPane, class A = TPanesAnalysis>
    P* NewPane(A* analysis) {
        // Created without an owner, so Panes is what gets it freed. The rights are evaluated last
        // and once, which means granted rights must be set before this call. A null analysis gives
        // a pane without a model object.
        P* pane = Rtl::New<P>(nullptr);
        Panes.push_back(pane);
        pane->SetEMRoot(analysis ? analysis->AsEMRoot() : nullptr);
        pane->Initialize();
        pane->EvaluateAccessRights();
        return pane;
    }
    std::vector<UiKit::TControl*> Panes;
};

TEST_F(BaseAnalysisPaneTest, TheFrameHasItsStatusBarInformationLineAndCommands) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e, "Quant 1");
    TTestAnalysisPane* p = NewPane(a);
    EXPECT_EQ(p->Width(), 620);
    ASSERT_EQ(p->StatusBar->PanelCount(), 3);
    EXPECT_EQ(p->StatusBar->PanelWidth(0), 100);
    EXPECT_EQ(p->StatusBar->PanelWidth(1), 150);
    EXPECT_EQ(p->StatusBar->PanelText(1), " ");
    EXPECT_EQ(p->StatusBar->PanelWidth(2), 50);
    EXPECT_EQ(p->StatusBar->Height(), 19);
    EXPECT_EQ(p->lblInformation->Caption(), "Information");
    EXPECT_EQ(p->btnNotes->Caption(), "Notes");
    EXPECT_EQ(p->btnCalculate->Caption(), "Calculate");
    // Notes opens a window of its own and says so; Calculate does not.
    EXPECT_TRUE(p->btnNotes->OpenIndicator());
    EXPECT_FALSE(static_cast<QPushButton*>(p->btnNotes->Widget())->icon().isNull());
    EXPECT_FALSE(p->btnCalculate->OpenIndicator());
    EXPECT_TRUE(static_cast<QPushButton*>(p->btnCalculate->Widget())->icon().isNull());
    // The information line wears the colours of the selected-tab area.
    const auto& selectedTab = ViewKit::TCUI::Scheme(ViewKit::TCUI::IndexOfScheme(csAreaTabSelected));
    const QPalette information = p->pnlInformation->Widget()->palette();
    EXPECT_EQ(information.color(QPalette::Window).rgba(), selectedTab.Background);
    EXPECT_EQ(information.color(QPalette::WindowText).rgba(), selectedTab.Foreground);
    EXPECT_TRUE(p->pnlInformation->Widget()->autoFillBackground());
    EXPECT_EQ(p->editInformation->Name(), "editInformation");
    EXPECT_TRUE(p->editInformation->ReadOnly());
    EXPECT_FALSE(p->editInformation->Enabled());
    EXPECT_FALSE(p->lblCalcAnimation->Visible());
    EXPECT_FALSE(p->GetCalcAnimationEnabled());
    EXPECT_EQ(p->GetTitle(), "Quant 1");
    EXPECT_EQ(p->AnalysisTitle(), "Quant 1");
    EXPECT_TRUE(Rtl::Supports<IBaseAnalysisPane>(static_cast<BaseViews::IViPane*>(p)));
    p->SetBounds(0, 0, 620, 400);
    // Loads the analysis' values into the controls so that the picture shows a filled pane.
    p->TransferFromObject();
    Shot(p, "base-analysis-pane.png");
}

TEST_F(BaseAnalysisPaneTest, CalculateFollowsTheStateAndInvalidationCallsDoCalcInvalidated) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e);
    TTestAnalysisPane* p = NewPane(a);
    ASSERT_TRUE(p->GetEditAnalysis());
    EXPECT_TRUE(p->CanCalculate());
    // The action's enabled state is refreshed by this update, so the tests call it by hand after
    // each change of state before looking at the action or its button.
    p->aclAnalysisUpdate();
    EXPECT_TRUE(p->actCalculate->Enabled);
    EXPECT_TRUE(p->btnCalculate->Enabled());
    p->actCalculate->Execute();
    EXPECT_EQ(p->Before, 1);
    EXPECT_EQ(p->After, 1);
    EXPECT_TRUE(a->GetCalculated());
    EXPECT_FALSE(p->CanCalculate());
    p->aclAnalysisUpdate();
    EXPECT_FALSE(p->actCalculate->Enabled);
    // Calculating did not count as an invalidation; the explicit call below raises the count to
    // exactly one.
    EXPECT_EQ(p->Invalidated, 0);
    a->InvalidateCalculation();
    EXPECT_EQ(p->Invalidated, 1);
    EXPECT_TRUE(p->CanCalculate());
    EXPECT_TRUE(Host.Messages.empty());
}

TEST_F(BaseAnalysisPaneTest, CalculationErrorsAreShownOnlyWhenNotCalculated) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e);
    TTestAnalysisPane* p = NewPane(a);
    // Ends calculated with error lines: nothing is shown.
    TPanesAnalysis::ErrorLines = {"saturated at A1", "saturated at B1"};
    p->Calculate();
    EXPECT_TRUE(a->GetCalculated());
    EXPECT_TRUE(Host.Messages.empty());
    // Ends in error with three lines: one message with the three.
    a->InvalidateCalculation();
    // ErrorLines still holds its two entries from the first part, so the single message has three
    // lines. The hook count of two at the end shows that AfterCalculation ran after the failure as
    // well.
    TPanesAnalysis::Failure = "the curve has no data";
    p->Calculate();
    EXPECT_EQ(a->GetCalculationState(), csError);
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0], "saturated at A1\nsaturated at B1\nthe curve has no data");
    EXPECT_EQ(p->After, 2);
}

TEST_F(BaseAnalysisPaneTest, AnExceptionOfTheAnalysisPassesOnAfterTheHook) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e);
    TTestAnalysisPane* p = NewPane(a);
    // Throws before any error line is added, so the message consists of the exception's text
    // alone.
    TPanesAnalysis::Inside = [] { throw Rtl::EAssertionFailed("DoPrepare assertion"); };
    // The analysis turns exceptions of its calculation into its error state; the pane shows the list.
    p->Calculate();
    EXPECT_EQ(p->After, 1);
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0], "DoPrepare assertion");
}

struct TInfoCase {
    std::string Text;
    // The expected number of lines; an empty text counts as zero, not as one.
    int Lines;
};

TEST_F(BaseAnalysisPaneTest, TheInformationLineGrowsWithItsLines) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e);
    TTestAnalysisPane* p = NewPane(a);
    // With a line height of zero, the height checks below could not tell one line from five.
    ASSERT_GT(p->InfoLineHeight(), 0);
    for (const TInfoCase& c : {TInfoCase{"1\n2\n3\n4\n5", 5}, TInfoCase{"", 0}, TInfoCase{"one", 1}}) {
        p->SetInformation(c.Text);
        EXPECT_EQ(p->GetInformation(), c.Text);
        // Height is lines times line height plus 16. Five lines give five heights plus 16, the
        // empty text gives 16 alone, and the order of the cases makes the panel grow, shrink and
        // grow again.
        EXPECT_EQ(p->pnlInformation->Height(), c.Lines * p->InfoLineHeight() + 16) << c.Lines;
        EXPECT_EQ(p->editInformation->FontColor(), 0x000000u);
    }
    // The analysis announces a new text: the pane shows it.
    a->SetInfo("first\nsecond");
    // SetInfo only stores the text, so the event is fired by hand, as the analysis would do it.
    a->GetOnInformationChanged()(a);
    EXPECT_EQ(p->GetInformation(), "first\nsecond");
    EXPECT_EQ(p->pnlInformation->Height(), 2 * p->InfoLineHeight() + 16);
}

TEST_F(BaseAnalysisPaneTest, TheAnimationShowsOnlyWhileABackgroundCalculationRuns) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e);
    TTestAnalysisPane* p = NewPane(a);
    // In the foreground the label never shows, also while the calculation runs.
    p->SetCalcAnimationEnabled(true);
    // Starts as true so that the expectation after the calculation fails if the hook did not run.
    bool seen = true;
    TPanesAnalysis::Inside = [&] {
        EXPECT_EQ(a->GetCalculationState(), csCalculating);
        p->timCalcAnimation->Tick();
        seen = p->lblCalcAnimation->Visible();
    };
    p->Calculate();
    EXPECT_FALSE(seen);
    // Must be cleared before the background part: the hook refers to locals and controls of this
    // test and would otherwise run on the calculation thread.
    TPanesAnalysis::Inside = nullptr;
    p->SetCalcAnimationEnabled(false);

    // In the background: visible while calculating, blinking between "" and "calc" once a tick.
    a->InvalidateCalculation();
    a->SetUseBackgroundCalculation(true);
    TPanesAnalysis::Block = true;
    // The foreground calculation above has already set this flag. Without clearing it, the wait
    // below would end at once, before the background calculation had started.
    TPanesAnalysis::Entered = false;
    a->Calculate(false);
    // Handles events while waiting, for at most five seconds. After it the calculation is held by
    // Block, so the state cannot change while the ticks are checked.
    ASSERT_TRUE(Core::pumpUntil([] { return TPanesAnalysis::Entered.load(); }, 5000));
    ASSERT_EQ(a->GetCalculationState(), csCalculating);
    p->SetCalcAnimationEnabled(true);
    EXPECT_TRUE(p->GetCalcAnimationEnabled());
    EXPECT_TRUE(p->lblCalcAnimation->Visible());
    EXPECT_EQ(p->CalcAnimationPos(), cap1);
    // Ticks are given by hand instead of waiting for the timer. The position goes from cap1 with
    // an empty caption to cap2 with "calc", and back with the next tick.
    p->timCalcAnimation->Tick();
    EXPECT_EQ(p->CalcAnimationPos(), cap2);
    EXPECT_EQ(p->lblCalcAnimation->Caption(), "calc");
    p->timCalcAnimation->Tick();
    EXPECT_EQ(p->CalcAnimationPos(), cap1);
    EXPECT_EQ(p->lblCalcAnimation->Caption(), "");
    // The status panel tells of the calculation when the pane goes into a frame.
    BaseViews::TViPaneManager* manager = Rtl::New<BaseViews::TViPaneManager>(nullptr);
    auto* host = Rtl::New<UiKit::TPanel>(nullptr);
    manager->SetFrameControl(host);
    manager->AddPane(static_cast<BaseViews::IViPane*>(p));
    EXPECT_EQ(p->StatusBar->PanelText(0), "Calculating...");
    TPanesAnalysis::Block = false;
    ASSERT_TRUE(Core::pumpUntil([&] { return a->GetCalculated(); }, 5000));
    // The label is not hidden until the next tick sees that the calculation has ended.
    p->timCalcAnimation->Tick();
    EXPECT_FALSE(p->lblCalcAnimation->Visible());
    p->SetCalcAnimationEnabled(false);
    EXPECT_FALSE(p->lblCalcAnimation->Visible());
    // The pane belongs to the fixture and is freed in TearDown, so it is taken out before the
    // manager and its host go.
    manager->RemovePane(static_cast<BaseViews::IViPane*>(p));
    manager->Free();
    host->Free();
    // The calculation thread may still be announcing its end: it is waited for before the analysis goes.
    a->AbortCalculation(true);
}

TEST_F(BaseAnalysisPaneTest, PropertyNamesAreComparedWithTheirCase) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e, "Quant 1");
    TTestAnalysisPane* p = NewPane(a);
    a->AsEMRoot()->Modified(a->AsEMRoot(), "calcstate", mtUpdate);
    a->AsEMRoot()->Modified(a->AsEMRoot(), "CALCSTATE", mtUpdate);
    EXPECT_EQ(p->Invalidated, 0);
    // Of the three spellings only this one counts, and only as an update. For the name it is the
    // lower-case spelling that counts, as the checks further down show.
    a->AsEMRoot()->Modified(a->AsEMRoot(), "CalcState", mtUpdate);
    EXPECT_EQ(p->Invalidated, 1);
    a->AsEMRoot()->Modified(a->AsEMRoot(), "CalcState", mtInsert); // only updates count
    EXPECT_EQ(p->Invalidated, 1);

    Rtl::As<IEMNamedObject>(Intf<IEMRoot>(a->AsEMRoot()))->SetName("Quant 2");
    EXPECT_EQ(p->GetTitle(), "Quant 2");
    // A "Name" update of another spelling leaves the title.
    p->SetAnalysisTitle("kept");
    a->AsEMRoot()->Modified(a->AsEMRoot(), "Name", mtUpdate);
    EXPECT_EQ(p->GetTitle(), "kept");
    a->AsEMRoot()->Modified(a->AsEMRoot(), "name", mtUpdate);
    EXPECT_EQ(p->GetTitle(), "Quant 2");

    a->AsEMRoot()->Modified(a->AsEMRoot(), "anything", mtBeforeTemplate);
    EXPECT_EQ(p->BeforeTemplate, 1);
}

TEST_F(BaseAnalysisPaneTest, TheAnalysisIsLetGoWhenTheModelObjectChanges) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e, "Quant 1");
    TPanesAnalysis* b = AddAnalysis(e, "Quant 2");
    TTestAnalysisPane* p = NewPane(a);
    p->SetEMRoot(b->AsEMRoot());
    // Both ends are checked: the old analysis has lost the pane's handler and the new one has it,
    // so a late change of the first no longer reaches the pane.
    EXPECT_FALSE(a->GetOnInformationChanged());
    EXPECT_TRUE(b->GetOnInformationChanged());
    a->AsEMRoot()->Modified(a->AsEMRoot(), "CalcState", mtUpdate);
    EXPECT_EQ(p->Invalidated, 0);
    EXPECT_EQ(p->Analysis().get(), static_cast<AnalysisModel::IBaseAnalysis*>(b));
    p->SetEMRoot(nullptr);
    EXPECT_FALSE(p->Analysis());
    EXPECT_FALSE(p->CanCalculate());
}

TEST_F(BaseAnalysisPaneTest, TwoPanesOnOneAnalysisHaveDistinctPropertyPaths) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e);
    TTestAnalysisPane* p1 = NewPane(a);
    TTestAnalysisPane* p2 = NewPane(a);
    const std::string path1 = p1->getAppPropertyPath(), path2 = p2->getAppPropertyPath();
    EXPECT_NE(path1, path2);
    EXPECT_EQ(p1->MakeAppPropertyPath(), path1);
    const std::string prefix = p1->ParentAppPropertyPath() + "/" + a->GetShortName();
    // The path is the ancestor path, a slash, the short name and then sixteen hex digits with no
    // separator before them.
    ASSERT_EQ(path1.size(), prefix.size() + 16);
    EXPECT_EQ(path1.substr(0, prefix.size()), prefix);
    // Sixteen digits and the terminating zero. The digits are the pane's address, in upper case
    // and padded with zeros, so 0x1A2B would give 0000000000001A2B.
    char expected[17];
    std::snprintf(expected, sizeof expected, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(static_cast<TEMBaseAnalysisPane*>(p1))));
    EXPECT_EQ(path1.substr(prefix.size()), expected);
}

TEST_F(BaseAnalysisPaneTest, APaneThatDoesNotNameItsAncestorPathIsReported) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e);
    auto* p = NewPane<TForgetfulPane>(a);
    auto& reports = Framework.Harness.Errors->Reports;
    // Emptied just before the call, so the one report counted below stems from asking for the
    // path. A path still comes back, starting with the slash that follows the empty ancestor part.
    reports.clear();
    const std::string path = p->getAppPropertyPath();
    EXPECT_EQ(path.substr(0, 1), "/");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Message, "A descendant hasn't overriden getAncestorAppPropertyPath correctly.");
}

TEST_F(BaseAnalysisPaneTest, TemplatesAndTemplateMode) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e, "Quant 1");
    TTestAnalysisPane* p = NewPane(a);
    std::string name;
    // The result is false, and yet the name is filled in.
    EXPECT_FALSE(p->SwitchToTemplateMode(name));
    EXPECT_EQ(name, "EmptyTemplate");
    // The qualified call asks the pane's base class directly. Applying a template additionally
    // needs the right to edit the analysis, whereas saving one follows the base class alone.
    EXPECT_EQ(p->AllowApplyTemplate(), p->BasePanes::TTemplateAwarePane::AllowApplyTemplate() && p->GetEditAnalysis());
    EXPECT_EQ(p->AllowSaveTemplate(), p->BasePanes::TTemplateAwarePane::AllowSaveTemplate());
    p->SetAnalysisTitle("other");
    p->TemplateApplied();
    EXPECT_EQ(p->GetTitle(), "Quant 1");
}

TEST_F(BaseAnalysisPaneTest, NotesAreWrittenBackOnlyWhenConfirmed) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e);
    a->SetNotes("before");
    TTestAnalysisPane* p = NewPane(a);
    ASSERT_TRUE(p->actNotes->Enabled);
    Answer<TfrmNotesDlg>([](TfrmNotesDlg* d) {
        d->edtNotes->SetText("changed");
        d->ClickCancel();
    });
    p->actNotes->Execute();
    EXPECT_EQ(a->GetNotes(), "before");
    Answer<TfrmNotesDlg>([](TfrmNotesDlg* d) {
        d->edtNotes->SetText("after");
        EXPECT_TRUE(d->ClickOK());
    });
    p->actNotes->Execute();
    EXPECT_EQ(a->GetNotes(), "after");
}

// A melt analysis of the tests' own, calculated on its own thread; the test holds it in its calculation.
class TPanesMeltAnalysis : public AnalysisModel::TEMThreadedAnalysis {
    TN_CLASS(TPanesMeltAnalysis, AnalysisModel::TEMThreadedAnalysis)
public:
    // Separate from the switches of TPanesAnalysis and not touched by its Reset, so the test sets
    // both itself before it starts the calculation.
    inline static std::atomic<bool> Block{false};
    inline static std::atomic<bool> Entered{false};
    std::string GetSampleClass() override { return "AnlsKitChannelSample"; }

protected:
    void DoCalculate() override {
        Entered = true;
        while (Block) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SetIsDirty(false);
    }
};
const Rtl::TClassRegistrar RegisterPanesMeltAnalysis(TPanesMeltAnalysis::StaticClass());
const TModelClassIdsRegistrar PanesMeltClassIds({
    {"AnlsPanesMeltAnalysis", "Panes Melt", "Other", &TPanesMeltAnalysis::StaticClass()},
});

TEST_F(BaseAnalysisPaneTest, AThreadedMeltAnalysisBlinksWhileItCalculatesOnItsThread) {
    RegisterType("AnlsPanesMeltAnalysis", "Panes Melt", {"ProgramSetup"});
    TKitExperiment* e = NewExperiment();
    // Melt readings of program 0 for every well.
    Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
    Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
    acquisitions->Initialize(8, 3);
    TCycle* cycle = Rtl::New<TCycle>();
    cycle->ProgramNo = 0;
    cycle->CycleNo = 1;
    for (std::uint32_t p = 0; p < 8; ++p) {
        auto* reading = Rtl::New<TFloatFloAcquisition>();
        reading->SampleNo = p;
        // One reading per sample, from 60 for sample 0 up to 67 for sample 7.
        reading->Temperature = 60.0 + p;
        cycle->AddAcquisition(reading);
    }
    acquisitions->AddCycle(cycle, false);
    e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
    Intf<AnalysisModel::IProgramSetupInfo> setup =
        Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(Exp(e)), TypeOf(e, "AnlsPanesMeltAnalysis").get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    // Done step by step because the fixture's AddAnalysis is bound to the tests' other analysis
    // class.
    auto* a = ObjectOf<TPanesMeltAnalysis>(
        e->AddAnalysis(Schema()->FindObjectClass("AnlsPanesMeltAnalysis").get(), setup.get()));
    ASSERT_NE(a, nullptr);
    a->SetUseBackgroundCalculation(true);
    TTestAnalysisPane* p = NewPane(a);
    // Here the animation is enabled before the calculation starts, so the label stays hidden at
    // first and the first tick during the calculation brings it up with "calc".
    p->SetCalcAnimationEnabled(true);
    EXPECT_FALSE(p->lblCalcAnimation->Visible()); // not calculating yet
    TPanesMeltAnalysis::Block = true;
    TPanesMeltAnalysis::Entered = false;
    a->Calculate(false);
    ASSERT_TRUE(Core::pumpUntil([] { return TPanesMeltAnalysis::Entered.load(); }, 5000));
    ASSERT_EQ(a->GetCalculationState(), csCalculating);
    p->timCalcAnimation->Tick();
    EXPECT_TRUE(p->lblCalcAnimation->Visible());
    EXPECT_EQ(p->lblCalcAnimation->Caption(), "calc");
    p->timCalcAnimation->Tick();
    EXPECT_EQ(p->lblCalcAnimation->Caption(), "");
    TPanesMeltAnalysis::Block = false;
    ASSERT_TRUE(Core::pumpUntil([&] { return a->GetCalculated(); }, 5000));
    p->timCalcAnimation->Tick();
    EXPECT_FALSE(p->lblCalcAnimation->Visible());
    a->AbortCalculation(true);
}

struct TRightsCase {
    std::vector<std::string> Granted;
    // The expected answers of GetEditAnalysis, GetCanIncludeExclude and GetEditCharts, in this
    // order.
    bool Edit, IncludeExclude, Charts;
};

TEST_F(BaseAnalysisPaneTest, RightsFollowTheGUIRightsWhileTheWriteLockIsHeld) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e);
    const std::vector<TRightsCase> cases = {
        {{"Analysis"}, true, true, true},
        {{"Analysis Notes"}, false, false, true},
        {{"Analysis.Include/ExcludeSample"}, false, true, false},
        {{}, false, false, false},
    };
    for (const TRightsCase& c : cases) {
        // Set before NewPane, which evaluates the rights. The panes of earlier cases stay alive
        // until TearDown but are not asked again.
        ShellTest::TGrantedRights::Granted = c.Granted;
        TTestAnalysisPane* p = NewPane(a);
        ASSERT_TRUE(p->LockState().Contains(BaseStore::lsActiveWrite)); // a new experiment is this session's
        EXPECT_EQ(p->GetEditAnalysis(), c.Edit);
        EXPECT_EQ(p->GetCanIncludeExclude(), c.IncludeExclude);
        EXPECT_EQ(p->GetEditCharts(), c.Charts);
        EXPECT_EQ(p->actNotes->Enabled, c.Charts);
        EXPECT_EQ(p->btnNotes->Enabled(), c.Charts);
        // Read-only means neither the analysis nor the charts may be edited. The case with the
        // include/exclude right alone is therefore read-only although samples may still be
        // included and excluded.
        EXPECT_EQ(p->GetAnalysisIsReadOnly(), !c.Edit && !c.Charts);
        // Calculate needs the analysis uncalculated and the right to edit it or its notes.
        p->aclAnalysisUpdate();
        EXPECT_EQ(p->actCalculate->Enabled, c.Edit || c.Charts);
        EXPECT_EQ(p->AllowApplyTemplate(), p->BasePanes::TTemplateAwarePane::AllowApplyTemplate() && c.Edit);
    }
    EXPECT_NE(std::find(ShellTest::TGrantedRights::Asked.begin(), ShellTest::TGrantedRights::Asked.end(), "GuiRights:Analysis"),
              ShellTest::TGrantedRights::Asked.end());
}

// A lock state of the tests' own: the object held by another client.
class TLockedPane : public TTestAnalysisPane {
    TN_CLASS(TLockedPane, TTestAnalysisPane)
public:
    using TTestAnalysisPane::TTestAnalysisPane;
    // Replaces the lock state a new experiment would have. SetUp has granted all the rights
    // involved, so the refusals in the test below come from the lock.
    BaseStore::TLockStateSet GetLockState() override { return BaseStore::TLockStateSet{BaseStore::lsOtherWrite}; }
};

TEST_F(BaseAnalysisPaneTest, WithoutTheWriteLockNothingMayBeEdited) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e);
    auto* p = NewPane<TLockedPane>(a);
    EXPECT_FALSE(p->GetEditAnalysis());
    EXPECT_FALSE(p->GetCanIncludeExclude());
    EXPECT_FALSE(p->GetEditCharts());
    EXPECT_FALSE(p->actNotes->Enabled);
    p->aclAnalysisUpdate();
    EXPECT_FALSE(p->actCalculate->Enabled);
    EXPECT_FALSE(p->btnCalculate->Enabled());
}

// The exporter of the tests' own under the summary format: writes the analysis' name into the file.
class TPanesSummaryExporter : public BaseRuntime::TBaseObjectExporter {
    TN_CLASS(TPanesSummaryExporter, BaseRuntime::TBaseObjectExporter)
public:
    void Execute(const std::string& fileName, Rtl::IInterface* object) override {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when the exporter returns.
        std::ofstream(fileName) << "<Summary>" << Rtl::As<IEMNamedObject>(Intf<Rtl::IInterface>(object))->GetName()
                                << "</Summary>";
    }
    bool SupportsObject(Rtl::IInterface*) override { return true; }
    bool SupportsObject(Rtl::TClass) override { return true; }
};
const Rtl::TClassRegistrar RegisterSummaryExporter(TPanesSummaryExporter::StaticClass());

TEST_F(BaseAnalysisPaneTest, TheSummaryIsExportedToTheChosenFileThroughTheApplication) {
    TKitExperiment* e = NewExperiment();
    TPanesAnalysis* a = AddAnalysis(e, "Quant 1");
    TTestAnalysisPane* p = NewPane(a);
    Intf<BaseRuntime::IService> registryService = Framework.Harness.Load("ImpExpRegistry");
    Intf<BaseRuntime::IImpExpRegistry> registry = Rtl::Supports<BaseRuntime::IImpExpRegistry>(registryService);
    ASSERT_TRUE(registry);
    // The exporter is given by class name, so its class must have been registered, as the constant
    // above does. The description is also the key for unregistering it at the end.
    registry->RegisterFileExporter("Summary XML File", "TPanesSummaryExporter", "xml", false);
    auto* app = Rtl::New<BaseAppViews::TEMApplication>();
    // Holds the application for the length of the test; the pane is cut off from it before this
    // reference is dropped.
    Intf<BaseViews::IEMApplication> appRef(static_cast<BaseViews::IEMApplication*>(app));
    app->SetImpExpRegistry(registry.get());
    p->SetViApplication(Rtl::Supports<BaseViews::IViApplication>(appRef).get());

    TnTest::TempFolder temp;
    const std::string file = temp.File("quant.xml");
    std::string filter, ext;
    int shown = 0;
    // The hook is called as the save dialog is shown, and its answer is queued so that it arrives
    // while the dialog is waiting. The first dialog accepts the file and the second is cancelled.
    // The earlier hook is kept and put back afterwards.
    auto previous = UiKit::SetDialogShownHook([&](UiKit::TCommonDialog* dialog) {
        auto* save = dynamic_cast<UiKit::TSaveDialog*>(dialog);
        ASSERT_NE(save, nullptr);
        ++shown;
        filter = save->Filter;
        ext = save->DefaultExt;
        if (shown == 1)
            QTimer::singleShot(0, [save, file] { save->Accept(file, 1); });
        else
            QTimer::singleShot(0, [save] { save->EndDialog(false); });
    });
    p->ExportSummary();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(filter, "Summary XML File(*.xml|*.xml");
    EXPECT_EQ(ext, "xml");
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "<Summary>Quant 1</Summary>");
    // Cancelled: nothing is written.
    std::filesystem::remove(file);
    p->ExportSummary();
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(std::filesystem::exists(file));
    UiKit::SetDialogShownHook(previous);
    // The pane lives on until TearDown, so it has to let go of the application before appRef is
    // released.
    p->SetViApplication(nullptr);
    registry->UnregisterFileExporter("Summary XML File");
    appRef = nullptr;
}

} // namespace AnalysisPanesTests
