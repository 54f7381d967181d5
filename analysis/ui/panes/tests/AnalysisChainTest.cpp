// The analysis panes' chain beyond the base pane, offscreen, over the tests' own analysis family: the subset pane's
// colour-compensation button, the threaded pane's notifications from the calculation thread and its error memo,
// and the selector filter with its filter controllers.

#include "analysis/ui/panes/fAnalysisSelectorFilter.h"
#include "analysis/ui/panes/fChannelAnalysisPane.h"
#include "analysis/ui/panes/fSubsetAnalysisPane.h"
#include "analysis/ui/panes/fThreadedAnalysisPane.h"
#include "analysis/ui/panes/uCUIMultiButton.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "app/basepanes/bpControls.h"
#include "app/basepanes/fCCDialogs.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "platform/core/Kernel.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/AppHints.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSampleInfo.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uZDDesignedChart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <thread>

namespace AnalysisChainTests {

using namespace AnalysisKit;
using namespace AnalysisPanes;
using Rtl::Intf;

// ---- The tests' own threaded melt analysis: a channel analysis that calculates on its own thread and can end
// with error lines.
class TChainMeltAnalysis : public AnalysisModel::TEMThreadedAnalysis {
    TN_CLASS(TChainMeltAnalysis, AnalysisModel::TEMThreadedAnalysis)
public:
    // Analyses are created by class id through the schema, so a test prepares the calculation
    // through static fields instead of an object. DoCalculate reads this list on whichever thread
    // runs it: fill it before calling Calculate and leave it alone until the calculation has
    // ended. SetUp empties it for the next test.
    inline static std::vector<std::string> ErrorLines;
    // Written by the thread that runs DoCalculate and compared on the main thread, hence atomic.
    inline static std::atomic<std::uint32_t> CalcThread{0};
    std::string GetSampleClass() override { return "AnlsKitChannelSample"; }

protected:
    // Runs where the base class puts it: on a separate thread with background calculation,
    // otherwise on the caller's. It notes the thread, copies the prepared lines into the analysis'
    // own error list and, on request, sends a "CalcState" update from that same thread, which
    // gives the threaded pane a notification it must carry over to the main thread.
    void DoCalculate() override {
        CalcThread = Core::GetCurrentThreadId();
        for (const auto& line : ErrorLines) GetErrorList()->Add(line);
        // The calculation announces its progress from its own thread.
        if (AnnounceFromThread) Modified(AsEMRoot(), "CalcState", BaseStore::mtUpdate);
    }

public:
    // Atomic because the main thread switches it while the calculation thread may read it. SetUp
    // does not reset it, so a test that turns it on must turn it off again before it ends.
    inline static std::atomic<bool> AnnounceFromThread{false};
};
// Both registrars work through their constructors, during static initialization, so the class and
// its id exist before a fixture asks the schema for "AnlsChainMeltAnalysis".
inline const Rtl::TClassRegistrar RegisterChainMelt(TChainMeltAnalysis::StaticClass());
inline const TModelClassIdsRegistrar ChainClassIds({
    {"AnlsChainMeltAnalysis", "Chain Melt", "Other", &TChainMeltAnalysis::StaticClass()},
});

// Panes of the tests' own at each link: they record what reaches them and may stand without the write lock.
struct TSeen {
    // A notification from a worker adds its name here on its second pass through the handler, when
    // the pane delivers it on the main thread.
    std::vector<std::string> Names;   // property names handled on the main thread, in order
    // A plain counter that workers increment, so read it only after joining them; the join makes
    // their increments visible.
    int FromWorker = 0;               // calls that arrived on another thread
    int CalcInvalidated = 0;
    int Displays = 0;
};

// Answers the two compensation dialogs from its fields, so a choice runs through without a modal
// window. Tests that want the real dialogs create a plain TSubsetAnalysisPane instead.
class TChainSubsetPane : public TSubsetAnalysisPane {
    TN_CLASS(TChainSubsetPane, TSubsetAnalysisPane)
public:
    using TSubsetAnalysisPane::TSubsetAnalysisPane;
    // True makes GetLockState return the empty set, as if the write lock were held elsewhere.
    // Setting it has no effect by itself: the tests follow it with EvaluateAccessRights and then
    // UpdateActions.
    bool Locked = false;
    int CCChanges = 0;
    // What the compensation dialogs answer: the index of the experiment's compensation chosen, or -1 (cancel).
    int InUseChoice = -1;
    // Null stands for a cancelled dialog; otherwise this very object is handed out as the choice.
    Intf<IColorCompensation> DatabaseChoice;
    BasePanes::TLockStateSet GetLockState() override {
        return Locked ? BasePanes::TLockStateSet{} : TSubsetAnalysisPane::GetLockState();
    }
    // Counts first and then runs the inherited handling, so the pane reacts as it would without
    // the counter.
    void DoColourCompensationChanged() override {
        ++CCChanges;
        TSubsetAnalysisPane::DoColourCompensationChanged();
    }
    // False leaves cc untouched and tells the pane that nothing was chosen. A choice is a
    // zero-based index into the experiment's list and must lie within it: with CC-A and CC-B added
    // in that order, 1 gives CC-B.
    bool ChooseCCInUse(BaseStore::IEMList* compensations, IDetectionFormat*, Intf<IColorCompensation>& cc) override {
        if (InUseChoice < 0) return false;
        cc = Rtl::As<IColorCompensation>(compensations->GetItems(InUseChoice));
        return true;
    }
    bool ChooseCCInDatabase(BaseStore::IEMList*, IBaseRun*, ISampleSubset*, Intf<IColorCompensation>& cc) override {
        if (!DatabaseChoice) return false;
        cc = DatabaseChoice;
        return true;
    }
};
inline const Rtl::TClassRegistrar RegisterChainSubsetPane(TChainSubsetPane::StaticClass());

// Records calls before passing them on. A worker's notification passes through
// HandleAnalysisChanged twice: once on the worker, where it is counted, and again on the main
// thread, where its name is stored. Three posts therefore end as FromWorker 3 and three names.
class TChainThreadedPane : public TThreadedAnalysisPane {
    TN_CLASS(TChainThreadedPane, TThreadedAnalysisPane)
public:
    using TThreadedAnalysisPane::TThreadedAnalysisPane;
    // Points to the fixture's record. It is static because Initialize and the notifications can
    // reach the pane before a test could hand it a pointer; null switches the recording off.
    inline static TSeen* Seen = nullptr;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override {
        if (Seen) {
            if (Core::isMainThread())
                Seen->Names.push_back(propertyName);
            else
                ++Seen->FromWorker;
        }
        TThreadedAnalysisPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    }
    // Replaces the inherited reaction instead of extending it. Calls on other threads are left out
    // of the count, so a test waiting for it knows that the invalidation has arrived on the main
    // thread.
    void DoCalcInvalidated() override {
        if (Seen && Core::isMainThread()) ++Seen->CalcInvalidated;
    }
    // Builds no display and does not call the inherited method; the threaded tests need the pane's
    // notifications, not a chart.
    void CreateDisplay() override {
        if (Seen) ++Seen->Displays;
    }
};
inline const Rtl::TClassRegistrar RegisterChainThreadedPane(TChainThreadedPane::StaticClass());

// A form host that records the memos it is asked to show.
class TMemoHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    TMemoHost() : THeadlessFormHost([](const std::string&) {}) {}
    std::vector<std::pair<std::string, std::string>> Memos;
    // Answers OK at once, so DisplayAnalysisErrors returns without waiting for a user. The text is
    // copied and handed back unchanged.
    BaseRuntime::QblForms::TModalResult ShowMemo(const std::string& caption, std::string& text,
                                                 const BaseRuntime::QblForms::TMemoDialogProperties&) override {
        Memos.emplace_back(caption, text);
        return BaseRuntime::QblForms::mrOk;
    }
};

// Takes the handle by reference, so that the call itself does not add to the count it reads. The
// object must derive from TIntfPersistent, because the result of the cast is used without a check.
std::int32_t RefCountOf(const Intf<IEMRoot>& object) {
    return dynamic_cast<BaseRuntime::TIntfPersistent*>(object->GetObject())->GetRefCount();
}

// The control is shown on the way and stays visible afterwards. The picture goes below the current
// working directory; a failed save does not fail the test.
void Screenshot(UiKit::TControl* control, const std::string& name) {
    QWidget* w = control->Widget();
    w->resize(620, 420);
    w->show();
    std::filesystem::create_directories("screenshots/analysis");
    w->grab().save(QString::fromStdString("screenshots/analysis/" + name + ".png"));
}

class AnalysisChain : public ::testing::Test {
protected:
    void SetUp() override {
        // TChainThreadedPane sorts its calls by Core::isMainThread, so the thread running the
        // tests is declared the main one before anything else happens.
        Core::setMainThread();
        Harness.Load("Schema");
        Harness.Load("KORAL_Experiment_Model");
        Harness.Manager->AfterLoad();
        Harness.Load("ShellTestRightsApplication");
        ShellTest::TTestEMApplication::Reset();
        // Set anew for each test, so a test may replace the list freely. A pane that already
        // exists takes up a new list at its next EvaluateAccessRights.
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample", "Analysis Notes"};
        RegisterKitSampleAnalysisTypes();
        // Makes the threaded analysis available to "AnlsKitExperiment", where AddAnalysis looks it
        // up by class id. TearDown has to unregister it with the same id and caption.
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(
            Schema()->FindObjectClass("AnlsChainMeltAnalysis").get(), "Chain Melt", "AnlsKitExperiment", {});
        // These settings are static and outlive a test, so they are put back here rather than left
        // as the previous test had them.
        TKitChannelAnalysis::Excluded.clear();
        TKitChannelAnalysis::SampleClass = "AnlsKitChannelSample";
        TChainMeltAnalysis::ErrorLines.clear();
        TChainThreadedPane::Seen = &Seen;
        Root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Chain run");
        // A plain pointer into the object that Root keeps alive; it must not be used once Root is
        // released.
        Experiment = ObjectOf<TKitExperiment>(Root);
        // 26 samples are just enough for thirteen masters at positions 0 to 12 with one replicate
        // each at 13 to 25.
        Experiment->GetAnlsAndSampleInfo()->SetSampleInfoCount(26);
        WriteKitAcquisitions(Experiment, 26);
    }
    void TearDown() override {
        // The panes go first, while the analysis they show and the record they write to still
        // exist. The experiment follows, and its analysis types are unregistered only after it is
        // released. Whatever is still queued is run at the end, so that it does not spill into the
        // next test.
        Panes.clear();
        TChainThreadedPane::Seen = nullptr;
        Root = nullptr;
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("AnlsChainMeltAnalysis", "Chain Melt");
        UnregisterKitSampleAnalysisTypes();
        Core::processPending();
    }
    // Builds the setup an analysis needs and lets the experiment create the analysis from it. The
    // class id is used twice: for the experiment's analysis type, which must have been registered,
    // and for the model class. The samples come from the default subset.
    Intf<ICoreAnalysis> AddAnalysis(const std::string& classId) {
        Intf<AnalysisModel::IProgramSetupInfo> setup =
            Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The inner cast selects the IEMExperiment base, and the IInterface pointer is then taken
        // from that base.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(Experiment)),
                          Experiment->GetAnalysisTypes()->FindAnalysisType(classId).get());
        setup->SetSubset(Experiment->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        return Experiment->AddAnalysis(Schema()->FindObjectClass(classId).get(), setup.get());
    }
    // Takes a pane through its start in the required order: model object first, then Initialize,
    // then the access rights. The fixture owns the pane, so the returned pointer is valid until
    // Panes is cleared.
    template <class P>
    P* NewPane(ICoreAnalysis* analysis) {
        auto* pane = Rtl::New<P>();
        Panes.emplace_back(pane);
        pane->SetEMRoot(Rtl::As<IEMRoot>(Intf<ICoreAnalysis>(analysis)).get());
        pane->Initialize();
        pane->EvaluateAccessRights();
        return pane;
    }
    // The caption the compensation button shows now.
    static std::string Shown(TSubsetAnalysisPane* pane) { return pane->btnMultiColorComp->DisplayCaption(); }

    // Members are destroyed from the last to the first: panes, then the record and the experiment,
    // and the harness with its loaded services at the end. Keep the harness on top.
    TnTest::TServiceHarness Harness;
    Intf<IEMRoot> Root;
    TKitExperiment* Experiment = nullptr;
    TSeen Seen;
    std::vector<Rtl::TOwned<UiKit::TControl>> Panes;
};

// ---- Subset pane

TEST_F(AnalysisChain, TheCompensationButtonTellsOnOrOffAndReadsOffWhileOpen) {
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsKitChannelAnalysis");
    auto* pane = NewPane<TChainSubsetPane>(analysis.get());
    Rtl::As<IEMList>(Experiment->GetColorCompensations())->Add(Rtl::As<IEMRoot>(NewCC("CC-A")).get(), false);
    Rtl::As<IEMList>(Experiment->GetColorCompensations())->Add(Rtl::As<IEMRoot>(NewCC("CC-B")).get(), false);
    pane->UpdateCCaption();
    // Entry 0 switches the compensation off; entries 1 and 2 lead to the two dialogs. The calls to
    // Choose below use these indexes.
    ASSERT_EQ(pane->btnMultiColorComp->ItemCount(), 3);
    EXPECT_EQ(pane->btnMultiColorComp->ItemCaption(1), "In Use");
    EXPECT_EQ(pane->btnMultiColorComp->ItemCaption(2), "In Database");
    EXPECT_EQ(Shown(pane), "Color Comp|(Off)");

    // "In Use": the second compensation of the experiment.
    pane->InUseChoice = 1;
    pane->btnMultiColorComp->OpenSelection();
    EXPECT_EQ(Shown(pane), "Off") << "while the list is open";
    pane->btnMultiColorComp->Choose(1);
    ASSERT_TRUE(pane->SubsetAnalysis()->GetCC());
    EXPECT_EQ(pane->SubsetAnalysis()->GetCC()->GetId(), "CC-B");
    EXPECT_EQ(Shown(pane), "Color Comp|(On)");
    // The index returns to 0 after a choice, so it does not tell which entry was taken. Whether a
    // compensation is in use is read from the caption.
    EXPECT_EQ(pane->btnMultiColorComp->ItemIndex(), 0);
    EXPECT_GE(pane->CCChanges, 1) << "the analysis' change came through HandleAnalysisChanged";
    Screenshot(pane, "subset-pane");

    // Opening and closing without a choice restores the caption.
    pane->btnMultiColorComp->OpenSelection();
    EXPECT_EQ(Shown(pane), "Off");
    pane->btnMultiColorComp->CloseSelection();
    EXPECT_EQ(Shown(pane), "Color Comp|(On)");

    // A cancelled dialog changes nothing; "In Database" applies a new compensation and adds it to the experiment.
    pane->InUseChoice = -1;
    pane->btnMultiColorComp->OpenSelection();
    pane->btnMultiColorComp->Choose(1);
    EXPECT_EQ(pane->SubsetAnalysis()->GetCC()->GetId(), "CC-B");
    pane->DatabaseChoice = NewCC("CC-Stored");
    pane->btnMultiColorComp->OpenSelection();
    pane->btnMultiColorComp->Choose(2);
    EXPECT_EQ(pane->SubsetAnalysis()->GetCC()->GetId(), "CC-Stored");
    // CC-A, CC-B and the stored one: choosing from the database extends the experiment's list,
    // whereas choosing "In Use" picks from it.
    EXPECT_EQ(Rtl::As<IEMList>(Experiment->GetColorCompensations())->GetCount(), 3);

    // "Off" switches it off; "Off" again changes nothing.
    const int changes = pane->CCChanges;
    pane->btnMultiColorComp->OpenSelection();
    pane->btnMultiColorComp->Choose(0);
    EXPECT_FALSE(pane->SubsetAnalysis()->GetCC());
    EXPECT_EQ(Shown(pane), "Color Comp|(Off)");
    // Counted from a baseline, so the earlier choices do not matter: the first "Off" adds one
    // change, and the second must leave the number there.
    EXPECT_EQ(pane->CCChanges, changes + 1);
    pane->btnMultiColorComp->OpenSelection();
    pane->btnMultiColorComp->Choose(0);
    EXPECT_EQ(pane->CCChanges, changes + 1);
}

// The open modal dialog of that class, or null.
template <class D>
D* OpenModal() {
    // Goes through Qt's own list of top-level windows, because the pane opens the dialog and gives
    // the test no pointer to it. Hidden windows are passed over, and so are controls of another
    // class or without modal state; a widget that belongs to no control gives a null cast and is
    // skipped too.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (auto* d = dynamic_cast<D*>(UiKit::TControl::OfWidget(w)); d && d->IsModal()) return d;
    }
    return nullptr;
}

TEST_F(AnalysisChain, InUseOpensTheCompensationChoiceOfTheBasePanesAndACancelChangesNothing) {
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsKitChannelAnalysis");
    // The plain pane, without the overrides of TChainSubsetPane, so that Choose opens the real
    // dialog.
    auto* pane = NewPane<TSubsetAnalysisPane>(analysis.get());
    for (const char* id : {"CC-A", "CC-B"})
        Rtl::As<IEMList>(Experiment->GetColorCompensations())->Add(Rtl::As<IEMRoot>(NewCC(id)).get(), false);
    std::vector<std::string> offered;
    // Must be queued before the dialog opens: Choose does not return until the dialog closes, and
    // the dialog's own event loop is what runs this timer. The captured locals are still alive
    // then, as the test is waiting inside Choose.
    QTimer::singleShot(0, [&] {
        auto* dialog = OpenModal<BasePanes::TfrmCCSelected>();
        ASSERT_NE(dialog, nullptr);
        offered = dialog->lbCompensations->Items();
        dialog->lbCompensations->SetItemIndex(1);
        EXPECT_TRUE(dialog->ClickOK());
    });
    pane->btnMultiColorComp->OpenSelection();
    pane->btnMultiColorComp->Choose(1);
    // The list shows the compensations' descriptions, not their bare ids, in the order in which
    // they were added.
    EXPECT_EQ(offered, (std::vector<std::string>{"Kit CC CC-A", "Kit CC CC-B"}));
    ASSERT_TRUE(pane->SubsetAnalysis()->GetCC());
    EXPECT_EQ(pane->SubsetAnalysis()->GetCC()->GetId(), "CC-B");
    EXPECT_EQ(Shown(pane), "Color Comp|(On)");
    // Cancelled: the compensation stays, the caption is rebuilt.
    QTimer::singleShot(0, [&] {
        auto* dialog = OpenModal<BasePanes::TfrmCCSelected>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->lbCompensations->ItemIndex(), 1) << "preset with the compensation in use";
        // Selects the other row before cancelling, so that an unchanged CC-B proves the selection
        // was dropped and not merely left alone.
        dialog->lbCompensations->SetItemIndex(0);
        dialog->ClickCancel();
    });
    pane->btnMultiColorComp->OpenSelection();
    pane->btnMultiColorComp->Choose(1);
    EXPECT_EQ(pane->SubsetAnalysis()->GetCC()->GetId(), "CC-B");
    EXPECT_EQ(Shown(pane), "Color Comp|(On)");
    EXPECT_EQ(pane->btnMultiColorComp->ItemIndex(), 0);
}

TEST_F(AnalysisChain, InDatabaseOpensTheStoredCompensationDialogOfTheBasePanesAndARefusalChangesNothing) {
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsKitChannelAnalysis");
    auto* pane = NewPane<TSubsetAnalysisPane>(analysis.get());
    // A stored calibration of another instrument is what the look-up finds.
    Intf<TKitExternalCC> external(Rtl::New<TKitExternalCC>());
    external->Instrument = "Another cycler";
    std::string caption, error;
    // Starts as true so that the later check for false also fails if the queued lambda never gets
    // as far as ClickOK.
    bool accepted = true;
    int lookUps = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = OpenModal<BasePanes::TfrmCCAvailable>();
        ASSERT_NE(dialog, nullptr);
        caption = dialog->Caption();
        // Stands in for the database search. Returning true with an object means that something
        // was found, so the refusal comes from the dialog's comparison of instruments and not from
        // an empty result.
        dialog->Finder = [&](bool, Intf<IExternalCC>& found, std::string&) {
            ++lookUps;
            found = Intf<IExternalCC>(external.get());
            return true;
        };
        accepted = dialog->ClickOK();
        // Read before ClickCancel, while the dialog and its label certainly still exist.
        error = dialog->lblError->Caption();
        dialog->ClickCancel();
    });
    pane->btnMultiColorComp->OpenSelection();
    pane->btnMultiColorComp->Choose(2);
    EXPECT_EQ(caption, "Color Compensation In Database");
    EXPECT_EQ(lookUps, 1);
    EXPECT_FALSE(accepted) << "the dialog stays open on a refusal";
    EXPECT_EQ(error, "Cannot apply a CC with a different instrument ID.");
    EXPECT_FALSE(pane->SubsetAnalysis()->GetCC());
    EXPECT_EQ(Rtl::As<IEMList>(Experiment->GetColorCompensations())->GetCount(), 0) << "nothing was made";
    EXPECT_EQ(Shown(pane), "Color Comp|(Off)");
    EXPECT_EQ(pane->btnMultiColorComp->ItemIndex(), 0);
}

TEST_F(AnalysisChain, AColorCompensationUpdateIsMatchedWithItsLetterCase) {
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsKitChannelAnalysis");
    auto* pane = NewPane<TChainSubsetPane>(analysis.get());
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(analysis);
    // The handler is called directly, so name and kind are the only things that vary. Wrong case
    // with an update and right case with an insertion are both ignored; only the exact name
    // together with mtUpdate counts.
    pane->HandleAnalysisChanged(nullptr, root.get(), "colorcompensation", BaseStore::mtUpdate);
    EXPECT_EQ(pane->CCChanges, 0);
    pane->HandleAnalysisChanged(nullptr, root.get(), "ColorCompensation", BaseStore::mtInsert);
    EXPECT_EQ(pane->CCChanges, 0);
    pane->HandleAnalysisChanged(nullptr, root.get(), "ColorCompensation", BaseStore::mtUpdate);
    EXPECT_EQ(pane->CCChanges, 1);
}

TEST_F(AnalysisChain, TheCompensationButtonIsDisabledWithoutTheRightToEditTheAnalysis) {
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsKitChannelAnalysis");
    auto* pane = NewPane<TChainSubsetPane>(analysis.get());
    // Access rights reach the button in two steps: EvaluateAccessRights works out what the user
    // may do, and UpdateActions carries the actions' state over to their controls. The enabled
    // state is checked after both.
    pane->aclAnalysis->UpdateActions();
    EXPECT_TRUE(pane->GetEditAnalysis());
    EXPECT_TRUE(pane->btnMultiColorComp->Enabled());
    // A user with the notes right only.
    ShellTest::TGrantedRights::Granted = {"Analysis Notes"};
    pane->EvaluateAccessRights();
    pane->aclAnalysis->UpdateActions();
    EXPECT_FALSE(pane->GetEditAnalysis());
    EXPECT_FALSE(pane->btnMultiColorComp->Enabled());
    ShellTest::TGrantedRights::Granted = {"Analysis"};
    pane->EvaluateAccessRights();
    pane->aclAnalysis->UpdateActions();
    EXPECT_TRUE(pane->btnMultiColorComp->Enabled());
    // Another session holds the experiment.
    pane->Locked = true;
    pane->EvaluateAccessRights();
    pane->aclAnalysis->UpdateActions();
    EXPECT_FALSE(pane->GetEditAnalysis());
    EXPECT_FALSE(pane->btnMultiColorComp->Enabled());
    EXPECT_EQ(pane->getAncestorAppPropertyPath(), pane->ParentAppPropertyPath());
}

// ---- Channel pane

// A designed chart of the tests' own: records the numerator of every ratio it is given.
class TChainChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TChainChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;
    std::vector<std::string> Numerators;
    // A null ratio is recorded as an empty string, so the length of Numerators equals the number
    // of calls. The tests count display changes by that length.
    void ChannelRatioChanged(IChannelRatio* ratio, bool flag) override {
        Numerators.push_back(ratio ? ratio->NumeratorAsString() : std::string());
        BaseViews::TBaseDesignedChart::ChannelRatioChanged(ratio, flag);
    }

protected:
    void CreateSelectZoomButtons() override {}
};

class TChainChannelPane : public TChannelAnalysisPane {
    TN_CLASS(TChainChannelPane, TChannelAnalysisPane)
public:
    // The chart sits two panels below pnlBody, so a pane that looked only at its direct children
    // would miss it. Each part is owned by the one around it, up to the pane, and Chart is just a
    // borrowed pointer.
    explicit TChainChannelPane(Rtl::TComponent* owner = nullptr) : TChannelAnalysisPane(owner) {
        // A chart inside a nested panel, as family panes lay theirs out.
        auto* outer = Rtl::New<UiKit::TPanel>(this);
        outer->SetParent(pnlBody);
        auto* inner = Rtl::New<UiKit::TPanel>(outer);
        inner->SetParent(outer);
        Chart = Rtl::New<TChainChart>(inner);
    }
    TChainChart* Chart = nullptr;
};

TEST_F(AnalysisChain, TheFilterCombinationNamesTheNumeratorAndEveryChartGetsTheRatio) {
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsKitChannelAnalysis");
    // The run's channels are all measured.
    Intf<IChannelList> channels = Rtl::As<IChannelList>(Experiment->Run()->Format);
    // The channels are activated before the pane is created, so it finds them measured when it
    // first reads the ratio.
    for (int c = 0; c < 3; ++c) channels->GetChannelItems(c)->SetActive(true);
    auto* pane = NewPane<TChainChannelPane>(analysis.get());
    Intf<IChannelRatio> ratio = Rtl::As<AnalysisModel::IChannelAnalysis>(analysis)->GetChannelRatio();
    ASSERT_TRUE(ratio);
    EXPECT_EQ(pane->actFilterCombination->Caption, "Filter Comb " + ratio->NumeratorAsString());
    EXPECT_EQ(pane->btnFilterComb->Caption(), pane->actFilterCombination->Caption);
    ASSERT_FALSE(pane->Chart->Numerators.empty()) << "the nested chart got the ratio";
    EXPECT_EQ(pane->Chart->Numerators.back(), ratio->NumeratorAsString());
    ASSERT_EQ(pane->GetChannels().size(), 1u);
    EXPECT_EQ(pane->GetChannels()[0].get(), ratio->GetNumerator().get());
    EXPECT_EQ(pane->btnMultiColorComp->Left(), 25);

    // The dialog of the base panes: the second channel as numerator, inside one update bracket.
    QTimer::singleShot(0, [&] {
        auto* dialog = OpenModal<BasePanes::TfrmSelectFilter>();
        ASSERT_NE(dialog, nullptr);
        // Entry 0 of the denominator list means none, which is why the ratio has no denominator
        // afterwards.
        dialog->cbDenominator->SetItemIndex(0);
        dialog->cbNumerator->SetItemIndex(1);
        // If OK is refused, the dialog has to be cancelled here; otherwise it would stay open and
        // Execute would not return. The reason is fetched first, to be reported with the failure.
        if (!dialog->ClickOK()) {
            std::string reason;
            dialog->CanClickOK(reason);
            ADD_FAILURE() << "OK refused: " << reason;
            dialog->ClickCancel();
        }
    });
    // The baseline for the bracket: the dialog may set both numerator and denominator, yet the
    // chart must be told once. Without the bracket the length could grow by one for each change.
    const std::size_t charted = pane->Chart->Numerators.size();
    pane->actFilterCombination->Execute();
    EXPECT_EQ(ratio->GetNumeratorIndex(), 1);
    EXPECT_FALSE(ratio->GetDenominator());
    EXPECT_EQ(pane->actFilterCombination->Caption, "Filter Comb " + ratio->NumeratorAsString());
    EXPECT_EQ(pane->Chart->Numerators.size(), charted + 1) << "one display change for the bracket";
    EXPECT_EQ(pane->Chart->Numerators.back(), ratio->NumeratorAsString());
    // A cancelled dialog changes nothing.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = OpenModal<BasePanes::TfrmSelectFilter>()) dialog->ClickCancel();
    });
    pane->actFilterCombination->Execute();
    EXPECT_EQ(ratio->GetNumeratorIndex(), 1);
    Screenshot(pane, "channel-pane");
}

TEST_F(AnalysisChain, FilterCombinationNeedsTheRightToEditTheAnalysis) {
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsKitChannelAnalysis");
    auto* pane = NewPane<TChainChannelPane>(analysis.get());
    EXPECT_TRUE(pane->actFilterCombination->Enabled);
    ShellTest::TGrantedRights::Granted = {"Analysis Notes", "Analysis.Include/ExcludeSample"};
    pane->EvaluateAccessRights();
    EXPECT_FALSE(pane->actFilterCombination->Enabled);
    EXPECT_FALSE(pane->btnFilterComb->Enabled());
    // A numerator update of the ratio reaches the charts through the analysis' notification.
    const std::size_t charted = pane->Chart->Numerators.size();
    pane->HandleAnalysisChanged(nullptr, Rtl::As<IEMRoot>(analysis).get(), "numerator", BaseStore::mtUpdate);
    EXPECT_EQ(pane->Chart->Numerators.size(), charted) << "names are compared with their case";
    // The notification still reaches the chart although the user may not edit: the rights govern
    // the action and its button, not the display of changes made elsewhere.
    pane->HandleAnalysisChanged(nullptr, Rtl::As<IEMRoot>(analysis).get(), "Denominator", BaseStore::mtUpdate);
    EXPECT_EQ(pane->Chart->Numerators.size(), charted + 1);
}

// ---- Threaded pane

TEST_F(AnalysisChain, ACalcStateFromTheCalculationThreadIsHandledOnTheMainThread) {
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsChainMeltAnalysis");
    Intf<AnalysisModel::IBaseAnalysis> base = Rtl::As<AnalysisModel::IBaseAnalysis>(analysis);
    base->SetUseBackgroundCalculation(true);
    auto* pane = NewPane<TChainThreadedPane>(analysis.get());
    EXPECT_TRUE(pane->GetCalcAnimationEnabled());
    ASSERT_TRUE(pane->GetThreadedAnalysis());
    // Drops what creating and initializing the pane has recorded, so that the count below covers
    // this calculation alone.
    Seen.Names.clear();
    TChainMeltAnalysis::AnnounceFromThread = true;
    base->Calculate(false);
    // Waits for two things. The analysis may already be calculated while its last notifications
    // still wait in the pane's carrier, and counting the names then could miss some.
    const bool done = Core::pumpUntil([&] { return base->GetCalculated() && pane->Carrier()->Waiting() == 0; }, 10000);
    TChainMeltAnalysis::AnnounceFromThread = false;
    ASSERT_TRUE(done);
    EXPECT_NE(TChainMeltAnalysis::CalcThread.load(), Core::GetCurrentThreadId()) << "calculated on its own thread";
    EXPECT_GE(std::count(Seen.Names.begin(), Seen.Names.end(), "CalcState"), 2)
        << "the thread's own announcement and the state changes, all on the main thread";
    // A worker's invalidation reaches the base pane's handling on the main thread, while the worker waits there.
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        Rtl::As<IEMRoot>(analysis)->Modified(Rtl::As<IEMRoot>(analysis).get(), "CalcState", BaseStore::mtUpdate);
        workerDone = true;
    });
    // The loop is pumped before the join, because the worker may need the main thread to finish
    // its call; joining first could leave the two waiting for each other.
    ASSERT_TRUE(Core::pumpUntil([&] { return workerDone.load(); }, 10000));
    worker.join();
    base->InvalidateCalculation();
    ASSERT_TRUE(Core::pumpUntil([&] { return pane->Carrier()->Waiting() == 0 && Seen.CalcInvalidated > 0; }, 10000));
    EXPECT_TRUE(pane->CanCalculate());
}

TEST_F(AnalysisChain, NotificationsOfAWorkerArriveInTheirOrderAfterTheWorkerWentOn) {
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsChainMeltAnalysis");
    auto* pane = NewPane<TChainThreadedPane>(analysis.get());
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(analysis);
    Seen.Names.clear();
    std::thread worker([&] {
        for (const char* name : {"first", "second", "third"}) pane->HandleAnalysisChanged(nullptr, root.get(), name, BaseStore::mtUpdate);
    });
    // The join succeeds although the main loop is not running, which shows that the handler only
    // leaves a record and returns. Nothing between here and pumpUntil may process events, or the
    // checks for three waiting records would fail.
    worker.join();
    EXPECT_EQ(Seen.FromWorker, 3);
    EXPECT_TRUE(Seen.Names.empty()) << "nothing handled before the main loop ran";
    EXPECT_EQ(pane->Carrier()->Waiting(), 3u);
    ASSERT_TRUE(Core::pumpUntil([&] { return Seen.Names.size() == 3; }, 5000));
    EXPECT_EQ(Seen.Names, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(pane->Carrier()->Waiting(), 0u);
    // An empty word parameter is ignored.
    pane->Carrier()->WMModifyHandler(0);
    EXPECT_EQ(Seen.Names.size(), 3u);
}

TEST_F(AnalysisChain, APaneFreedWithPostsWaitingNeverHandlesThemAndFreesTheirRecords) {
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsChainMeltAnalysis");
    auto* pane = NewPane<TChainThreadedPane>(analysis.get());
    // A changed object of its own, counted only by the test and the waiting records.
    Intf<IEMRoot> changed = intDUDuvModelSvc::ExpModel()->CreateObject("EMContainer", nullptr, "");
    // The test measures the life of the waiting records by this count: each holds one reference to
    // the changed object, so three posts give before + 3, and freeing them must bring it back to
    // before.
    const std::int32_t before = RefCountOf(changed);
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) pane->HandleAnalysisChanged(nullptr, changed.get(), "late", BaseStore::mtUpdate);
    });
    worker.join();
    EXPECT_EQ(RefCountOf(changed), before + 3);
    // A worker that took the carrier before the pane went posts into it afterwards: dropped.
    std::shared_ptr<TModifyHandlerCarrier> late = pane->Carrier();
    Panes.clear();
    Seen.Names.clear();
    // Gives messages already posted for the destroyed pane their chance to run. Seen is still
    // connected, so a delivery would show up as a name.
    Core::processPending();
    EXPECT_TRUE(Seen.Names.empty());
    EXPECT_EQ(RefCountOf(changed), before);
    // A post after the pane's end must keep nothing: no waiting record and no reference to the
    // object.
    std::thread after([&] { late->Post(nullptr, changed.get(), "later", BaseStore::mtUpdate); });
    after.join();
    EXPECT_EQ(late->Waiting(), 0u);
    EXPECT_EQ(RefCountOf(changed), before);
}

TEST_F(AnalysisChain, CalculationErrorsAreShownOnceInTheirMemo) {
    // Declared before its registration, so that the registration is undone first and the host is
    // never registered after its destruction.
    TMemoHost host;
    BaseRuntime::QblForms::TFormHostRegistration registered(&host);
    TChainMeltAnalysis::ErrorLines = {"Channel 2 saturated", "Too few cycles"};
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsChainMeltAnalysis");
    auto* pane = NewPane<TChainThreadedPane>(analysis.get());
    pane->DisplayAnalysisErrors();
    EXPECT_TRUE(host.Memos.empty()) << "no errors yet";
    // With true the call returns after the calculation has ended; the error list is read on the
    // next line without running the main loop.
    Rtl::As<AnalysisModel::IBaseAnalysis>(analysis)->Calculate(true);
    ASSERT_GE(Rtl::As<AnalysisModel::IBaseAnalysis>(analysis)->GetErrorList()->Count(), 2);
    pane->DisplayAnalysisErrors();
    ASSERT_EQ(host.Memos.size(), 1u);
    EXPECT_EQ(host.Memos[0].first, "Calculation Errors");
    EXPECT_NE(host.Memos[0].second.find("Channel 2 saturated"), std::string::npos);
    EXPECT_NE(host.Memos[0].second.find("Too few cycles"), std::string::npos);
    // Showing the errors also empties the list. That is what keeps the second call from opening
    // another memo.
    EXPECT_EQ(Rtl::As<AnalysisModel::IBaseAnalysis>(analysis)->GetErrorList()->Count(), 0);
    pane->DisplayAnalysisErrors();
    EXPECT_EQ(host.Memos.size(), 1u);
}

TEST_F(AnalysisChain, InitializingAThreadedPaneSwitchesHintsOnAndInsertionMakesItsDisplayFirst) {
    // Switched off first, so that the value found afterwards must come from the pane's
    // initialization. The setting belongs to the whole application, not to the pane.
    Rtl::SetApplicationShowHint(false);
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsChainMeltAnalysis");
    auto* pane = NewPane<TChainThreadedPane>(analysis.get());
    EXPECT_TRUE(Rtl::ApplicationShowHint());
    // A foreground analysis never shows the animation although its timer runs.
    EXPECT_TRUE(pane->GetCalcAnimationEnabled());
    // Calls the timer's handler directly instead of waiting for it. Enabled animation is not
    // sufficient for the label to show, as this analysis does not calculate in the background.
    pane->timCalcAnimationTimer(nullptr);
    EXPECT_FALSE(pane->lblCalcAnimation->Visible());
    Screenshot(pane, "threaded-pane");
}

TEST_F(AnalysisChain, AThreadedPaneHasNarrowerSamplePanelsThanTheSamplePane) {
    Intf<ICoreAnalysis> analysis = AddAnalysis("AnlsChainMeltAnalysis");
    auto* threaded = NewPane<TChainThreadedPane>(analysis.get());
    // Both panes show the same analysis, so the difference in width comes from the pane classes.
    auto* sample = NewPane<TSampleAnalysisPane>(analysis.get());
    EXPECT_EQ(threaded->pnlSamples->Width(), 273);
    EXPECT_GT(sample->pnlSamples->Width(), threaded->pnlSamples->Width());
    // Everything in the panels lies within them.
    QWidget* panels = threaded->pnlSamples->Widget();
    QWidget* const inner[] = {threaded->pnlSampleSelectorArea->Widget(), threaded->pnlSampleList->Widget(),
                              threaded->SampleTreeList->Widget()};
    for (QWidget* w : inner) {
        EXPECT_TRUE(panels->isAncestorOf(w));
        EXPECT_LE(w->width(), 273);
    }
}

// ---- Selector filter and filter controllers

class AnalysisSelectorFilterTest : public AnalysisChain {
protected:
    void SetUp() override {
        AnalysisChain::SetUp();
        Analysis = AddAnalysis("AnlsKitChannelAnalysis");
        // Calculated to the end before the filter exists, so the filter tests start from finished
        // results.
        Rtl::As<AnalysisModel::IBaseAnalysis>(Analysis)->Calculate(true);
        ASSERT_TRUE(Rtl::As<AnalysisModel::IBaseAnalysis>(Analysis)->GetCalculated());
        Filter = Rtl::NewOwned<TAnalysisSelectorFilter>();
    }
    void TearDown() override {
        // The filter is released before the analysis it is attached to, and both go before the
        // base fixture releases the experiment.
        Filter.reset();
        Analysis = nullptr;
        AnalysisChain::TearDown();
    }
    // Positions are zero-based, while the samples mentioned in the tests count from one. A master
    // of -1 removes the link, and a sample may be its own master, as in ReplicateOf(0, 0).
    void ReplicateOf(int position, int master) {
        Rtl::As<IGeneralReplicateProperty>(
            Experiment->GetAnlsAndSampleInfo()->GetSampleInfo(position)->PropertyByType("Replicate of", -1))
            ->SetReplOf(master);
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        for (int i = 0; i < Filter->FilterSelectionCount(); ++i) entries.push_back(Filter->FilterSelectionCaption(i));
        return entries;
    }
    std::vector<std::string> Values() {
        std::vector<std::string> values;
        for (int i = 0; i < Filter->FilterValueCount(); ++i) values.push_back(Filter->FilterValues(i)->GetCaption());
        return values;
    }
    std::string PosText(int position) { return Experiment->Run()->Container->CalcPosAsStr(position); }
    Intf<ICoreAnalysis> Analysis;
    Rtl::TOwned<TAnalysisSelectorFilter> Filter;
};

TEST_F(AnalysisSelectorFilterTest, AnAnalysisWithoutControllersOffersOldResultsPreferencesAndReplicates) {
    Filter->SetAnalysis(Rtl::As<AnalysisModel::IDataAwareAnalysis>(Analysis).get());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Old analysis filter results", "Sample preferences' settings",
                                                   "Replicate of"}));
    // Filters are chosen by their caption. A successful selection does not imply an active
    // controller: the old results have none, and the message says so.
    ASSERT_TRUE(Filter->SelectFilter("Old analysis filter results"));
    EXPECT_FALSE(Filter->GetActiveController());
    EXPECT_EQ(Filter->FilterMessage(), "No filter controller has been set.");
    ASSERT_TRUE(Filter->SelectFilter("Sample preferences' settings"));
    EXPECT_EQ(Filter->GetActiveController().get(), Filter->GetSamplePrefController().get());
    EXPECT_EQ(Filter->FilterMessage(), "");
    EXPECT_EQ(Filter->FilterValueCount(), 0) << "the preferences have no values of their own";
    // Samples without a replicate form one value.
    ASSERT_TRUE(Filter->SelectFilter("Replicate of"));
    EXPECT_EQ(Values(), std::vector<std::string>{"(value not set)"});
    EXPECT_TRUE(Filter->FilterValues(0)->GetChecked());
    // The frame's own colours and choices come from the active controller.
    EXPECT_EQ(Filter->GetSampleColor(0),
              static_cast<std::uint32_t>(Filter->GetActiveController()->GetSampleColorByPosition(0)));
    Screenshot(Filter.get(), "selector-filter");
    // Another analysis: the controllers are built anew, the chosen filter stays.
    Intf<ICoreAnalysis> other = AddAnalysis("AnlsKitChannelAnalysis");
    // This handle keeps the old controller alive after the filter drops it, so that its detachment
    // can be checked and its address cannot be reused by the new one.
    Intf<AnalysisModel::IAnalysisFilterController> before = Filter->GetReplicateController();
    Filter->SetAnalysis(Rtl::As<AnalysisModel::IDataAwareAnalysis>(other).get());
    EXPECT_FALSE(before->GetAnalysis()) << "detached";
    EXPECT_NE(Filter->GetReplicateController().get(), before.get());
    EXPECT_EQ(Filter->GetActiveController().get(), Filter->GetReplicateController().get());
    Filter->SetAnalysis(nullptr);
    EXPECT_EQ(Filter->GetControllerList()->GetCount(), 0);
}

TEST_F(AnalysisSelectorFilterTest, ThirteenReplicateTextsAreMoreColorsThanTheFilterHas) {
    // Thirteen masters with a replicate each.
    for (int p = 13; p < 26; ++p) ReplicateOf(p, p - 13);
    Filter->SetAnalysis(Rtl::As<AnalysisModel::IDataAwareAnalysis>(Analysis).get());
    ASSERT_TRUE(Filter->SelectFilter("Replicate of"));
    // Thirteen values and not fourteen: each master carries its own position as its text, so
    // position 0 and its replicate 13 share one value and no sample is left without a text.
    EXPECT_EQ(Filter->GetActiveController()->GetCount(), 13);
    EXPECT_EQ(Filter->FilterMessage(), "Cannot have more than 12 colors.");
    std::string message;
    EXPECT_FALSE(Filter->validControllerState(message));
    // Two masters fewer: eleven texts and the samples without one, in the order of the subset's samples, coloured
    // in turn.
    ReplicateOf(24, -1);
    ReplicateOf(25, -1);
    Filter->updateFilterValues();
    // Exactly at the limit of 12. Positions 0 to 10 still have replicates and give eleven texts;
    // 11 and 12 have lost theirs and share "(value not set)" with 24 and 25. Position 11 is the
    // first of these, so that value comes last, at index 11.
    ASSERT_EQ(Filter->FilterValueCount(), 12) << Filter->FilterMessage();
    EXPECT_EQ(Values()[0], PosText(0));
    EXPECT_EQ(Values()[10], PosText(10));
    EXPECT_EQ(Values()[11], "(value not set)");
    const std::vector<std::int32_t> colors = Filter->GetActiveController()->GetColors();
    EXPECT_EQ(Filter->FilterValues(0)->GetColor(), static_cast<std::uint32_t>(colors[0]));
    EXPECT_NE(colors[0], colors[1]);
}

TEST_F(AnalysisSelectorFilterTest, ARenamedReplicateAppearsAtTheNextUpdate) {
    ReplicateOf(0, 0);
    ReplicateOf(1, 0);
    Filter->SetAnalysis(Rtl::As<AnalysisModel::IDataAwareAnalysis>(Analysis).get());
    ASSERT_TRUE(Filter->SelectFilter("Replicate of"));
    EXPECT_EQ(Values(), (std::vector<std::string>{PosText(0), "(value not set)"}));
    auto* replicate = dynamic_cast<TReplicateFilterController*>(Filter->GetActiveController().get());
    ASSERT_NE(replicate, nullptr);
    EXPECT_FALSE(replicate->CaptionsStale());
    // The sample editor makes sample 2 a replicate of sample 3: sample 1 is left without replicates.
    ReplicateOf(1, 2);
    // The change marks the captions as stale at once, but the values are rebuilt only by the
    // update. Until then the filter still holds the old list.
    EXPECT_TRUE(replicate->CaptionsStale());
    Filter->updateFilterValues();
    EXPECT_FALSE(replicate->CaptionsStale());
    // Values follow the first sample that has them. Position 0 has no replicate any more and puts
    // "(value not set)" in front; position 1 now carries the text of position 2 and comes next.
    EXPECT_EQ(Values(), (std::vector<std::string>{"(value not set)", PosText(2)}));
    // A sample is included by the value of its text; unchecking a value deselects its samples.
    EXPECT_TRUE(Filter->FilterIncludesSample(Filter->FilterValues(1), 1));
    EXPECT_FALSE(Filter->FilterIncludesSample(Filter->FilterValues(0), 1));
    Intf<IEMRoot> sample1 = Rtl::As<IEMRoot>(Experiment->GetSamples()->GetItems(1));
    EXPECT_TRUE(Filter->IsSampleSelected(sample1.get()));
}

TEST_F(AnalysisSelectorFilterTest, ValuesAreCheckedWhenAllTheirSamplesAreWorkingAndEnabledWhenTheyHaveOne) {
    // The links give four groups: {0, 1}, {2, 3}, {4} and the remaining samples without a
    // replicate.
    ReplicateOf(0, 0);
    ReplicateOf(1, 0);
    ReplicateOf(2, 2);
    ReplicateOf(3, 2);
    ReplicateOf(4, 4);
    Filter->SetAnalysis(Rtl::As<AnalysisModel::IDataAwareAnalysis>(Analysis).get());
    ASSERT_TRUE(Filter->SelectFilter("Replicate of"));
    ASSERT_EQ(Values(), (std::vector<std::string>{PosText(0), PosText(2), PosText(4), "(value not set)"}));
    // The active samples: positions 0 to 3; the working ones: 0, 1 and 2.
    Intf<ISampleSubsetList> subsets = Rtl::As<ISampleSubsetList>(Experiment->GetSubsets());
    Intf<ISampleSubset> active = subsets->AddNewItem("Active", true, false, false);
    for (int p : {0, 1, 2, 3}) active->AddSample(p, false);
    Intf<ISampleSubset> working = subsets->AddNewItem("Working", true, false, false);
    for (int p : {0, 1, 2}) working->AddSample(p, false);
    Filter->CheckSelectedFilters(Rtl::As<IEMList>(active->GetSampleList()).get(),
                                 Rtl::As<IEMList>(working->GetSampleList()).get());
    // Only active samples count. Positions 0 and 1 are both working, so the first value is
    // checked; 3 is active but not working, so the second is not. The last two groups have no
    // active sample, hence none that is missing from the working ones, and are checked.
    const std::vector<bool> checked = {true, false, true, true};
    // A value without an active sample is disabled, so the last two are checked and disabled at
    // the same time.
    const std::vector<bool> enabled = {true, true, false, false};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Filter->FilterValues(k)->GetChecked(), checked[static_cast<std::size_t>(k)]);
        EXPECT_EQ(Filter->FilterValues(k)->GetValueEnabled(), enabled[static_cast<std::size_t>(k)]);
    }
    Screenshot(Filter.get(), "selector-filter-replicates");
}

TEST_F(AnalysisSelectorFilterTest, ABurstOfModificationsGivesOneUpdate) {
    Filter->SetAnalysis(Rtl::As<AnalysisModel::IDataAwareAnalysis>(Analysis).get());
    ASSERT_TRUE(Filter->SelectFilter("Replicate of"));
    // Runs the updates that selecting the filter may have queued, so that they are not counted
    // with the burst.
    Core::processPending();
    const int before = Filter->ValueUpdateCount();
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(Analysis);
    for (int i = 0; i < 5; ++i) root->Modified(root.get(), "CalcState", BaseStore::mtUpdate);
    // Another property does not ask for an update.
    root->Modified(root.get(), "name", BaseStore::mtUpdate);
    EXPECT_EQ(Filter->ValueUpdateCount(), before) << "deferred";
    EXPECT_TRUE(Filter->DelayedUpdateWaiting());
    // The five requests share one waiting update, which runs here and raises the count by one.
    Core::processPending();
    EXPECT_EQ(Filter->ValueUpdateCount(), before + 1);
    EXPECT_FALSE(Filter->DelayedUpdateWaiting());
}

TEST_F(AnalysisSelectorFilterTest, ControllersOfTheSamplePreferencesAndTheirColorProperty) {
    Filter->SetAnalysis(Rtl::As<AnalysisModel::IDataAwareAnalysis>(Analysis).get());
    Intf<AnalysisModel::IAnalysisFilterController> prefs = Filter->GetSamplePrefController();
    EXPECT_EQ(prefs->GetDescription(), "Sample preferences' settings");
    Intf<ISampleInfo> info = Experiment->GetAnlsAndSampleInfo()->GetSampleInfo(0);
    Intf<IProperty> color = info->PropertyByType("Color", -1);
    ASSERT_TRUE(color);
    ASSERT_TRUE(Rtl::Supports<ISampleColorProperty>(color));
    Rtl::As<ISampleColorProperty>(color)->SetColor(0x00123456);
    Intf<AnalysisModel::IAnalysisSampleList> samples = Rtl::As<AnalysisModel::ISampleAnalysis>(Analysis)->GetSampleList();
    // GetSampleColor takes an index into the analysis' sample list, not a position in the run, so
    // position 0 is translated first. A negative index would mean that the analysis does not
    // contain the sample.
    const std::int32_t index = samples->IndexOfPosition(0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(prefs->GetSampleColor(index), 0x00123456);
    // A colour-aware controller that names no property.
    Intf<AnalysisModel::IAnalysisFilterController> bare(Rtl::New<TColorAwarePropertyFilterController>());
    // The message starts with the controller's class name, which leads to the class that lacks the
    // override.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { bare->SetAnalysis(Rtl::As<AnalysisModel::IDataAwareAnalysis>(Analysis).get());
                                                      bare->GetSampleColor(index); }),
              "TColorAwarePropertyFilterController needs to override GetColorAwareProperty");
    // Detaches the controller from the analysis before both are released.
    bare->SetAnalysis(nullptr);
}

} // namespace AnalysisChainTests
