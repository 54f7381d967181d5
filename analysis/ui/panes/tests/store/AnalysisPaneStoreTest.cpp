// The base analysis pane on a stored experiment: a Vantor4 daemon in the test's process over an embedded store,
// a second persistence manager as another client. The pane's rights follow the write lock of the experiment,
// which this session or the other client holds.

#include "analysis/ui/panes/AnalysisControls.h"
#include "analysis/ui/panes/fBaseAnalysisPane.h"
#include "analysis/ui/panes/fCreateAnalysisDlg.h"
#include "analysis/ui/panes/fAnalysisSelectorFilter.h"
#include "analysis/ui/panes/fSampleAnalysisPane.h"
#include "ui/shell/impZDGUIBroker.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/config/uVodConfig.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTInstrument.h"
#include "instrument/plate/impVKTPort.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "instrument/xrl/intZTLog.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSampleInfo.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <filesystem>

namespace AnalysisPaneStoreTests {

using namespace AnalysisKit;
using namespace AnalysisPanes;
using Rtl::Intf;

// The base pane with its inherited constructors. It answers the ancestor property path with the
// parent path, so the tests can create it directly with New.
class TStorePane : public TEMBaseAnalysisPane {
    TN_CLASS(TStorePane, TEMBaseAnalysisPane)
public:
    using TEMBaseAnalysisPane::TEMBaseAnalysisPane;
    std::string getAncestorAppPropertyPath() override { return ParentAppPropertyPath(); }
};

// The shell's test application over the store's session: the GUI rights are the logged-in user's.
class TStoreApplication : public ShellTest::TTestEMApplication {
    // Both fixtures in this program point this application at their own harness. The order
    // matters: Context is filled after the login and before the framework loads the application.
    TN_CLASS(TStoreApplication, ShellTest::TTestEMApplication)
public:
    // Static, because the framework creates the application object by name and the fixture has no
    // instance to set it on. Each TearDown clears it, so no login context is carried from one test
    // to the next.
    inline static Intf<BaseRuntime::IQALoginContext> Context;
    Intf<BaseRuntime::IQALoginContext> GetLoginContext() override { return Context; }
};
// The alias under which both fixtures ask the framework to load this application. The string must
// match the one passed to Framework.Load.
const Rtl::TClassAliasRegistrar RegisterApp(TStoreApplication::StaticClass(), "AnlsPanesStoreApplication");

// Fixture for a filed kit experiment. StoredAnalysis builds and files the experiment, then PaneOn
// puts a pane on its analysis. Lock changes go through Store.Mgr or a second manager, and the test
// calls EvaluateAccessRights again before it reads the rights.
class AnalysisPaneStore : public ::testing::Test {
protected:
    // The store must be started and the user logged in before the application is loaded, since the
    // manager and the login context handed to the application come from the harness.
    void SetUp() override {
        Core::setMainThread();
        Store.Start();
        Store.LoginAs("admin");
        // A fatal failure here skips the test body, but TearDown still runs. That is why TearDown
        // checks Pane for null.
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        ShellTest::TTestEMApplication::Reset();
        ShellTest::TTestEMApplication::Mgr = Store.Mgr;
        TStoreApplication::Context = Store.Context;
        Store.Framework.Load("AnlsPanesStoreApplication");
        RegisterKitAnalysisType();
        // Behaviour is shared by the whole kit class, so settings left by an earlier test are
        // wiped before this one starts.
        TKitAnalysis::Behaviour.Reset();
    }
    // Taken down from the outside in: the pane goes before the experiment it shows, the experiment
    // before its analysis type is unregistered, and the store is stopped last, when the fixture
    // holds no more objects from it.
    void TearDown() override {
        if (Pane) Pane->Free();
        Pane = nullptr;
        Root = nullptr;
        UnregisterKitAnalysisType();
        TStoreApplication::Context = nullptr;
        ShellTest::TTestEMApplication::Reset();
        Store.Stop();
    }
    // A stored experiment with one analysis of the kit's family, and a pane on the analysis.
    TKitAnalysis* StoredAnalysis() {
        // Root is the fixture's own reference to the experiment. The analysis is returned as a
        // plain pointer and the local interface is gone on return, so callers count on Root
        // staying set while they use it.
        Root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Plate 5");
        auto* e = ObjectOf<TKitExperiment>(Root);
        e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(12);
        Intf<AnalysisModel::ISubsetSetupInfo> setup =
            Rtl::As<AnalysisModel::ISubsetSetupInfo>(Schema()->CreateObject("SubsetSetup", nullptr, ""));
        // The setup is tied to the experiment and analysis type first and then given the default
        // subset. AddAnalysis receives it complete.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        Intf<ICoreAnalysis> analysis = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitAnalysis").get(), setup.get());
        e->SetisInitialized(true);
        Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
        // EXPECT is used rather than ASSERT because the method returns a value, and gtest's fatal
        // assertions only compile in functions returning void. The check of work before the call
        // keeps a missing folder from being dereferenced.
        EXPECT_TRUE(work && work->AddEntry(Root.get(), "made"));
        EXPECT_TRUE(e->GetIsPersistent());
        return ObjectOf<TKitAnalysis>(analysis);
    }
    // Call this once per test: Pane is replaced on each call, and TearDown frees just the pointer
    // it finds there. The root is set before Initialize, and the rights are evaluated last so that
    // the first checks see the current lock state.
    TStorePane* PaneOn(TKitAnalysis* a) {
        Pane = Rtl::New<TStorePane>(nullptr);
        Pane->SetEMRoot(a->AsEMRoot());
        Pane->Initialize();
        Pane->EvaluateAccessRights();
        return Pane;
    }
    // The lock calls take this interface of the same root object, so it is queried from Root on
    // each use.
    Intf<IBasePersistenceCapable> Experiment() { return Rtl::As<IBasePersistenceCapable>(Root); }

    ModelTest::TStoreHarness Store;
    Intf<IEMRoot> Root;
    TStorePane* Pane = nullptr;
};

// Walks one pane through three lock states: no lock, the lock held by this session, and the lock
// held by another client. The same rights are read in each state, so a right that fails to follow
// the lock shows up as a difference between the steps.
TEST_F(AnalysisPaneStore, RightsFollowTheWriteLockOfTheExperiment) {
    TKitAnalysis* a = StoredAnalysis();
    ASSERT_NE(a, nullptr);
    // Filed and not locked by this session: nothing may be edited (the experiment's lock stands for the analysis).
    TStorePane* p = PaneOn(a);
    // Compares interface pointers, not contents: the subject of the rights has to be the
    // experiment itself, although the pane was given the analysis.
    EXPECT_EQ(p->GetObjectRightsSubject().get(), static_cast<IInterface*>(Rtl::As<IEMPersistent>(Root).get()));
    EXPECT_FALSE(p->LockState().Contains(BaseStore::lsActiveWrite));
    EXPECT_FALSE(p->GetEditAnalysis());
    EXPECT_FALSE(p->GetEditCharts());
    EXPECT_FALSE(p->actNotes->Enabled);

    // This session takes the write lock: the administrator may edit the analysis, its samples and its notes.
    Store.Mgr->LockObject(Experiment().get(), lmWrite);
    // The lock was taken behind the pane's back through the manager, so the rights are evaluated
    // again before they are read.
    p->EvaluateAccessRights();
    EXPECT_TRUE(p->LockState().Contains(BaseStore::lsActiveWrite));
    EXPECT_TRUE(p->GetEditAnalysis());
    EXPECT_TRUE(p->GetCanIncludeExclude());
    EXPECT_TRUE(p->GetEditCharts());
    EXPECT_TRUE(p->actNotes->Enabled);
    // Calls the action update directly instead of waiting for an idle pass, so actCalculate is
    // current when the next line reads it.
    p->aclAnalysisUpdate();
    EXPECT_TRUE(p->actCalculate->Enabled);
    // Unlocks until the write lock is really gone, because one call need not be enough if the lock
    // was taken more than once. The other client can only lock the experiment after that.
    while (Rtl::As<IEMPersistent>(Root)->GetLockState().Contains(BaseStore::lsActiveWrite))
        Store.Mgr->UnlockObject(Experiment().get());

    // A second client locks the experiment: the pane loses every right, Notes and Calculate go off.
    Intf<IPersistenceMgr> other = Store.OpenOther();
    // The second client loads its own object for the same stored experiment, found by UID. Locking
    // Root through the other manager would mix two sessions on one object.
    Intf<IBasePersistenceCapable> theirs =
        Rtl::As<IBasePersistenceCapable>(other->LoadObject(Rtl::As<IEMPersistent>(Root)->GetUID()));
    ASSERT_TRUE(theirs);
    other->LockObject(theirs.get(), lmWrite);
    // The other client's lock is not expected to be visible at once. The main loop is pumped and
    // the rights are evaluated on each pass until lsOtherWrite appears. If it never does, the wait
    // gives up and the test stops here, since the checks below would mean nothing.
    ASSERT_TRUE(Core::pumpUntil(
        [&] {
            p->EvaluateAccessRights();
            return p->LockState().Contains(BaseStore::lsOtherWrite);
        },
        10000));
    EXPECT_FALSE(p->LockState().Contains(BaseStore::lsActiveWrite));
    EXPECT_FALSE(p->GetEditAnalysis());
    EXPECT_FALSE(p->GetCanIncludeExclude());
    EXPECT_FALSE(p->GetEditCharts());
    EXPECT_FALSE(p->actNotes->Enabled);
    // The button is checked as well as its action, because what the user can click is the button.
    EXPECT_FALSE(p->btnNotes->Enabled());
    p->aclAnalysisUpdate();
    EXPECT_FALSE(p->actCalculate->Enabled);
    EXPECT_FALSE(p->btnCalculate->Enabled());
    // Nor can this session take the lock while the other client holds it.
    EXPECT_ANY_THROW(Store.Mgr->LockObject(Experiment().get(), lmWrite));
    // Released through the manager that took it, before the fixture stops the store.
    other->UnlockObject(theirs.get());
}

// ---- A plate run on the simulated instrument, analysed through the dialog and calculated in its pane

namespace Plate = DeviceModel::intZDInstrument;

// The channel analysis of the tests on the plate run, which keeps no colour compensation object to hand out.
class TPanesRunAnalysis : public TKitChannelAnalysis {
    TN_CLASS(TPanesRunAnalysis, TKitChannelAnalysis)
public:
    bool CanChangeCC() override { return false; }
};
const Rtl::TClassRegistrar RegisterRunAnalysis(TPanesRunAnalysis::StaticClass());
// Gives the class the model id by which it is found later: SetUp looks it up to register the
// analysis type, and the test asks the experiment for the same id.
const TModelClassIdsRegistrar RunAnalysisClassIds({{"AnlsPanesRunAnalysis", "Panes run", "Other",
                                                    &TPanesRunAnalysis::StaticClass()}});

// A backup handler that does nothing. It lets the run have a handler without any backup being
// written during the test.
class TRunBackup : public Rtl::TInterfacedObject, public IAutoBackupHandler {
    TN_CLASS(TRunBackup, Rtl::TInterfacedObject, IAutoBackupHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void AutoBackupExperiment(Rtl::IInterface*) override {}
    void DeleteAutoBackup() override {}
};

// Fixture for a run on a simulated plate instrument. It adds the instrument services, an event log
// kept for the test, and an analysis type registered for the run's experiment, all on top of the
// same store harness.
class PlateRunPane : public ::testing::Test {
protected:
    void SetUp() override {
        PlateRunKit::EnterFastRuns(Logs.Path().string());
        // The plate model is placed in the configuration folder before Store.Start, which is told
        // to start the VKT_Experiment_Model service from it.
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"KORAL_Instrument_Mgr", "VKT_Experiment_Model"});
        Manager = Rtl::Supports<Plate::IInstrumentManager>(Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Manager);
        VKTModel::impVKTDevice::RegisterInstrumentVersions(Manager->GetHostEnv().get());
        PlateRunKit::AddInstrumentSubClass(Manager.get());
        // The log is held by the fixture and also handed to the framework. TearDown clears the
        // framework's reference first and then its own.
        Events = PlateRunKit::MemoryEventLog("PanesPlateEvents", Logs.Path().string());
        Store.Framework.N.EventLog = Events;
        Store.LoginAs("admin");
        ShellTest::TTestEMApplication::Reset();
        ShellTest::TTestEMApplication::Mgr = Store.Mgr;
        TStoreApplication::Context = Store.Context;
        Store.Framework.Load("AnlsPanesStoreApplication");
        // Done last in SetUp, after the services and the application are loaded. The id and the
        // caption are the pair that TearDown uses to unregister the type.
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("AnlsPanesRunAnalysis").get(),
                                                                "Panes run", "VKTExperiment", {"ProgramSetup"});
    }
    // Follows SetUp backwards. Manager and Events are let go before the store stops, and the
    // fast-run mode is left only after that, so that the services shut down under the settings
    // they ran with.
    void TearDown() override {
        if (Pane) Pane->Free();
        Pane = nullptr;
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("AnlsPanesRunAnalysis", "Panes run");
        TStoreApplication::Context = nullptr;
        ShellTest::TTestEMApplication::Reset();
        Store.Framework.N.EventLog = nullptr;
        Events = nullptr;
        Manager = nullptr;
        Store.Stop();
        PlateRunKit::LeaveFastRuns();
    }
    // Declared first and so destroyed last: the folder is still there while the store, the manager
    // and the event log are being destroyed.
    TnTest::TempFolder Logs;
    ModelTest::TStoreHarness Store;
    Intf<Plate::IInstrumentManager> Manager;
    Intf<BaseRuntime::INelkoEventLog> Events;
    TStorePane* Pane = nullptr;
};

// One long path from instrument to screen: connect, run, create the analysis in the modal dialog,
// calculate it in a pane, then read the samples in a second pane and in the selector filter. Each
// stage uses the objects of the one before, so the stages cannot be reordered.
TEST_F(PlateRunPane, ARunsAnalysisIsCreatedInTheDialogAndCalculatedInItsPane) {
    namespace run = VKTModel::impVKTRun;
    using namespace VKTModel::intVKTExpModel;
    std::unique_ptr<ControllerTestKit::PlateSim> sim;
    Intf<BaseRuntime::IQblDispatcherThread> dispatcher(Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "PanesDisp"));
    const PlateRunKit::TSimulatedPlate plate =
        PlateRunKit::ConnectSimulatedPlate(sim, "Panes plate", "SN-730", Manager.get(), dispatcher.get(),
                                           Store.Mgr->GetFolderSystem()->GetInstrumentsFolder().get());
    ASSERT_TRUE(plate.Connected);
    Intf<Plate::IEMInstrument> entity = plate.Entity;
    Intf<IEMRoot> root = PlateRunKit::NewAmplificationExperiment("Panes plate run", "Panes run", 3);
    run::TVKTRun* r = PlateRunKit::RunOf(root.get());
    ASSERT_NE(r, nullptr);
    Intf<IEMExperiment> experiment = Rtl::As<IEMExperiment>(root);
    // The experiment is filed before it is locked, and the lock is then held until the end of the
    // test. The edit rights checked later in the pane depend on it.
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(root.get(), "made"));
    Store.Mgr->LockObject(Rtl::As<IBasePersistenceCapable>(root).get(), lmWrite);
    r->SetRunPersistenceMgr(Store.Mgr.get());
    Intf<TRunBackup> backup(Rtl::New<TRunBackup>());
    r->SetAutoBackupHandler(backup.get());
    Intf<BaseRuntime::IQblDispatcherThread> runEvents(Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "PanesRun"));
    // The run gets its own dispatcher, apart from the instrument's, so the two can be ended at
    // different points of the shutdown below.
    r->SetRunDispatcher(runEvents.get());
    int finished = 0;
    // Events other than abort, complete and error are ignored. Any of these three counts as an
    // end, so the wait below also stops on a failed run instead of using up its time limit.
    r->SetOnRunEvent([&](Plate::IEMRun* self, Plate::TEMRunEventType type, Plate::TEMRunEventData&) {
        if (type != Plate::retAbort && type != Plate::retComplete && type != Plate::retError) return;
        ++finished;
        self->Finish();
    });
    // Before the run: no program has completed, so the dialog offers none.
    Intf<IAnalysisType> type = experiment->GetAnalysisTypes()->FindAnalysisType("AnlsPanesRunAnalysis");
    ASSERT_TRUE(type);
    // -1 is the value for no completed program.
    EXPECT_EQ(r->GetCompletedProgramNo(), -1);
    r->Execute(entity->GetId(), "", entity->GetIOPortName(), entity->GetSubClass().get());
    // Execute returns before the run is over, so the main loop is pumped until the handler has
    // counted an end.
    ASSERT_TRUE(Core::pumpUntil([&] { return finished > 0; }, 60000));
    // The handler refers to the local variable finished, so it is removed as soon as the wait is
    // over.
    r->SetOnRunEvent(nullptr);
    // The counter also rises on abort and error. The state is what tells a completed run from
    // those.
    ASSERT_EQ(r->GetState(), rsCompleted);
    Intf<IAcquisitionStore> acquisitions = Rtl::Supports<IAcquisitionStore>(r->GetAcquisitionStore());
    ASSERT_TRUE(acquisitions);
    EXPECT_GE(acquisitions->GetCycleCount(), 3);

    // The dialog offers the completed program; OK creates the analysis.
    Intf<AnalysisModel::IProgramSetupInfo> setup =
        Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(experiment.get()), type.get());
    std::vector<std::string> programs;
    // Execute below blocks in the dialog's own event loop, so the click has to be queued
    // beforehand. A zero timer fires once that loop runs, finds the modal dialog among the
    // top-level windows, notes the offered programs and presses OK.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TfrmCreateAnalysisDlg*>(UiKit::TControl::OfWidget(w)); d && d->IsModal()) {
                programs = d->cbProgram->ItemTexts();
                EXPECT_TRUE(d->ClickOK());
            }
    });
    // A watchdog: if the dialog is still open after eight seconds, the test fails and the dialog
    // is cancelled so that Execute can return. It captures nothing, because it may fire long after
    // the dialog has closed, when it finds no modal dialog and does nothing.
    QTimer::singleShot(8000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TfrmCreateAnalysisDlg*>(UiKit::TControl::OfWidget(w)); d && d->IsModal()) {
                ADD_FAILURE() << "the dialog was left open";
                d->ClickCancel();
            }
    });
    Intf<AnalysisModel::IBaseAnalysis> created = TfrmCreateAnalysisDlg::Execute(type.get(), experiment.get(), setup.get());
    // The list is filled only inside the timer, so this also fails if the timer never found the
    // dialog.
    EXPECT_EQ(programs, (std::vector<std::string>{"Amplification"}));
    ASSERT_TRUE(created);
    auto* a = ObjectOf<TPanesRunAnalysis>(created);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetName(), "Panes run for All Samples");

    // Its pane: this session holds the experiment's lock, so the analysis is calculated from the pane.
    Pane = Rtl::New<TStorePane>(nullptr);
    Pane->SetEMRoot(a->AsEMRoot());
    Pane->Initialize();
    Pane->EvaluateAccessRights();
    EXPECT_TRUE(Pane->GetEditAnalysis());
    EXPECT_EQ(Pane->GetTitle(), "Panes run for All Samples");
    ASSERT_TRUE(Pane->CanCalculate());
    // Shown as the user sees it: the idle updates of the actions leave "Calculate" enabled, button included.
    QWidget* shown = Pane->Widget();
    shown->resize(620, 420);
    shown->show();
    // Several rounds, because an idle update can queue further events and a single pass might read
    // the actions before they settle.
    for (int i = 0; i < 3; ++i) {
        Core::processPending();
        UiKit::ProcessIdle();
    }
    EXPECT_TRUE(Pane->actCalculate->Enabled);
    EXPECT_TRUE(Pane->btnCalculate->Enabled());
    // Asks Qt itself: a widget also reports disabled when one of its parents is, which the two
    // checks above might not show.
    EXPECT_TRUE(Pane->btnCalculate->Widget()->isEnabled());
    Pane->Calculate();
    EXPECT_TRUE(a->GetCalculated());
    // With the result in place there is nothing left to calculate, so the pane withdraws the
    // offer.
    EXPECT_FALSE(Pane->CanCalculate());

    // The run's samples in a sample pane of the same analysis, with a name, replicates and a preference set in the
    // experiment's sample information.
    Intf<IAnlsAndSampleInfo> info = experiment->GetAnalysisAndSampleInfo();
    info->GetSampleInfo(0)->PropertyByType("Sample Name", -1)->SetAsString("Standard A");
    // Wells 0, 1 and 2 all become replicates of well 0, well 0 included. The filter check further
    // down rests on this group of three.
    for (int p : {0, 1, 2})
        Rtl::As<IGeneralReplicateProperty>(info->GetSampleInfo(p)->PropertyByType("Replicate of", -1))->SetReplOf(0);
    Rtl::As<ISampleColorProperty>(info->GetSampleInfo(0)->PropertyByType("Color", -1))->SetColor(0x00123456);
    Rtl::TOwned<TSampleAnalysisPane> samples(Rtl::New<TSampleAnalysisPane>());
    samples->SetEMRoot(a->AsEMRoot());
    samples->Initialize();
    samples->EvaluateAccessRights();
    UiKit::TTreeList* table = samples->SampleTreeList;
    ASSERT_EQ(table->NodeCount(), 96);
    auto sampleAt = [&](int row) {
        return Rtl::As<AnalysisModel::IAnalysisSample>(samples->SampleObjectSource()->GetWorkObject(row));
    };
    // The row is searched for by position rather than taken as 0, since the order of rows belongs
    // to the table. It stays -1 if position 0 is not shown.
    int row0 = -1;
    for (int row = 0; row < table->NodeCount(); ++row)
        if (sampleAt(row)->GetPosition() == 0) row0 = row;
    ASSERT_GE(row0, 0);
    const std::string firstWell = sampleAt(row0)->GetPosAsStr();
    EXPECT_FALSE(firstWell.empty());
    EXPECT_EQ(table->CellText(row0, table->ColumnByName(TSampleAnalysisPane::tlcRotorPos)), firstWell);
    EXPECT_EQ(table->CellText(row0, table->ColumnByName(TSampleAnalysisPane::tlcSampleName)), "Standard A");
    // rfind with start 0 can only match at the beginning, so this is a test for the prefix.
    EXPECT_EQ(samples->SamplesHeader().rfind("Experiment: Panes plate run", 0), 0u) << samples->SamplesHeader();
    QWidget* w = samples->Widget();
    w->resize(620, 420);
    w->show();
    Core::processPending();
    // The path is relative to the working directory. The folder is created first because
    // QPixmap::save does not create folders.
    std::filesystem::create_directories("screenshots/analysis");
    w->grab().save("screenshots/analysis/sample-pane-plate-run.png");
    // The replicates and the preferences reach the analysis' selector filter.
    Rtl::TOwned<TAnalysisSelectorFilter> filter = Rtl::NewOwned<TAnalysisSelectorFilter>();
    filter->SetAnalysis(Rtl::As<AnalysisModel::IDataAwareAnalysis>(created).get());
    ASSERT_TRUE(filter->SelectFilter("Replicate of"));
    // Of the 96 samples, the three replicates share one value and the other 93 have none, which
    // makes two filter values.
    ASSERT_EQ(filter->FilterValueCount(), 2) << filter->FilterMessage();
    EXPECT_EQ(filter->FilterValues(0)->GetCaption(), firstWell);
    EXPECT_EQ(filter->FilterValues(1)->GetCaption(), "(value not set)");
    ASSERT_TRUE(filter->SelectFilter("Sample preferences' settings"));
    Intf<AnalysisModel::IAnalysisSampleList> sampleList =
        Rtl::As<AnalysisModel::ISampleAnalysis>(created)->GetSampleList();
    // The controller takes an index in the sample list, not a plate position, so position 0 is
    // translated first. The colour must be the one set on the sample information above.
    EXPECT_EQ(filter->GetSamplePrefController()->GetSampleColor(sampleList->IndexOfPosition(0)), 0x00123456);
    // The filter lets go of the analysis while the experiment still exists, and the sample pane is
    // released next, both before the lock is given up.
    filter->SetAnalysis(nullptr);
    samples.reset();

    Store.Mgr->UnlockObject(Rtl::As<IBasePersistenceCapable>(root).get());
    // The run's event thread is ended first, as the run is over. The instrument's dispatcher must
    // outlive the disconnect below.
    runEvents->Terminate();
    runEvents->WaitFor();
    entity->Disconnect(false);
    // Disconnecting completes later, so the state is pumped for. A timeout is not fatal here, so
    // the dispatcher is still ended and joined afterwards.
    EXPECT_TRUE(Core::pumpUntil([&] { return entity->GetState() == Plate::isDisconnected; }, 10000));
    dispatcher->Terminate();
    dispatcher->WaitFor();
}

} // namespace AnalysisPaneStoreTests
