// The analysis list pane over a plate experiment run on the simulated instrument (127.0.0.1), filed on a Vantor4
// daemon in the test's process: adding is refused before the run has acquired anything and while it runs, with the
// experiment's name in the reason, and an analysis is added once the run has completed; the run's acquisitions are
// drawn as amplification curves by the provider designer.

#include "analysis/ui/panes/fAnalysisListPane.h"
#include "analysis/ui/panes/fAnalysisOverview.h"
#include "analysis/ui/panes/fBaseAnalysisPane.h"

#include "analysis/ui/impAnalysisCharts.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "model/samples/impAcqProvider.h"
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
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

namespace AnalysisListStoreTests {

using namespace AnalysisKit;
using namespace AnalysisPanes;
using Rtl::Intf;
namespace Plate = DeviceModel::intZDInstrument;

// The channel analysis of the tests on the plate run (no colour compensation object to hand out), its setup that
// needs nobody (the default subset and the first program) and its pane.
class TListRunAnalysis : public TKitChannelAnalysis {
    TN_CLASS(TListRunAnalysis, TKitChannelAnalysis)
public:
    bool CanChangeCC() override { return false; }
};
class TListRunSetup : public AnalysisModel::TProgramSetupInfo {
    TN_CLASS(TListRunSetup, AnalysisModel::TProgramSetupInfo)
public:
    // AddItem in the test runs with nobody to answer a dialog, so this setup reports that it can
    // be created on its own.
    bool GetAutoCreate() override { return true; }

protected:
    // The base initialisation runs first and the program number is set after it. Program 0 is also
    // what the curve designer below returns as its selected program.
    void DoInitialized() override {
        TProgramSetupInfo::DoInitialized();
        SetProgramNo(0);
    }
};
class TListRunPane : public TEMBaseAnalysisPane {
    TN_CLASS(TListRunPane, TEMBaseAnalysisPane)
public:
    using TEMBaseAnalysisPane::TEMBaseAnalysisPane;
    std::string getAncestorAppPropertyPath() override { return ParentAppPropertyPath(); }
};
// These registrars are namespace-scope objects, so the classes are registered while the program
// starts, before a fixture or test body runs.
const Rtl::TClassRegistrar RegisterListRunClasses[] = {
    Rtl::TClassRegistrar(TListRunAnalysis::StaticClass()),
    Rtl::TClassRegistrar(TListRunSetup::StaticClass()),
};
// The ids given here are the strings used later: SetUp finds the analysis class by
// "AnlsListRunAnalysis" and names "AnlsListRunSetup" as its setup, and the test looks the analysis
// type up by the same id. Changing one means changing them all.
const TModelClassIdsRegistrar ListRunClassIds({
    {"AnlsListRunAnalysis", "List run", "Other", &TListRunAnalysis::StaticClass()},
    {"AnlsListRunSetup", "List run setup", "Other", &TListRunSetup::StaticClass()},
});
// The pane is registered under the id of the analysis class, which is what ties the two together.
const BaseViews::TPaneClassRegistrar RegisterListRunPane(UiKit::ComponentClass<TListRunPane>(), "AnlsListRunAnalysis",
                                                         "List run");

// Amplification curves of the run's acquisitions, in the first channel.
class TListRunAmpDesigner : public AnalysisViews::TAcqProviderAmpCurveChartDesigner {
    TN_CLASS(TListRunAmpDesigner, AnalysisViews::TAcqProviderAmpCurveChartDesigner)
public:
    using AnalysisViews::TAcqProviderAmpCurveChartDesigner::TAcqProviderAmpCurveChartDesigner;
    // Provider and Ratio stay null until the test fills them in, which happens after the designer
    // has been activated. Until then the getters below hand out null.
    Intf<IAcquisitionProvider> Provider;
    Intf<IChannelRatio> Ratio;
    Intf<IAcquisitionProvider> GetAcquisitionProvider() override { return Provider; }
    std::int32_t GetSelectedProgramNumber() override { return 0; }
    // The channel argument is ignored, so the same ratio is returned whichever channel is asked
    // for.
    Intf<IChannelRatio> GetChannelRatio(std::int32_t) override { return Ratio; }
};
class TListRunChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TListRunChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// The shell's test application over the store's session: the GUI rights are the logged-in user's.
class TListStoreApplication : public ShellTest::TTestEMApplication {
    TN_CLASS(TListStoreApplication, ShellTest::TTestEMApplication)
public:
    // The context is static because the application is loaded by its alias and the fixture never
    // gets an instance to pass it to. It has to be set before the Load call in SetUp, and TearDown
    // clears it so that this reference does not outlive the store's session.
    inline static Intf<BaseRuntime::IQALoginContext> Context;
    Intf<BaseRuntime::IQALoginContext> GetLoginContext() override { return Context; }
};
const Rtl::TClassAliasRegistrar RegisterListStoreApp(TListStoreApplication::StaticClass(), "AnlsListStoreApplication");

// Both calls do nothing, so the run has a backup handler to call while no backup is written.
class TListRunBackup : public Rtl::TInterfacedObject, public IAutoBackupHandler {
    TN_CLASS(TListRunBackup, Rtl::TInterfacedObject, IAutoBackupHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void AutoBackupExperiment(Rtl::IInterface*) override {}
    void DeleteAutoBackup() override {}
};

class AnalysisListPlateRun : public ::testing::Test {
protected:
    void SetUp() override {
        PlateRunKit::EnterFastRuns(Logs.Path().string());
        // The plate model goes into the configuration folder before Store.Start, because the
        // service of that name is among those started there.
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"KORAL_Instrument_Mgr", "VKT_Experiment_Model"});
        Manager = Rtl::Supports<Plate::IInstrumentManager>(Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Manager);
        VKTModel::impVKTDevice::RegisterInstrumentVersions(Manager->GetHostEnv().get());
        PlateRunKit::AddInstrumentSubClass(Manager.get());
        Events = PlateRunKit::MemoryEventLog("ListPlateEvents", Logs.Path().string());
        // The framework and the fixture both refer to this log. TearDown drops both references
        // before it stops the store.
        Store.Framework.N.EventLog = Events;
        // The login comes before Store.Context is copied for the application a few lines down, so
        // that the copy is the context of the logged-in user.
        Store.LoginAs("admin");
        ShellTest::TTestEMApplication::Reset();
        ShellTest::TTestEMApplication::Mgr = Store.Mgr;
        TListStoreApplication::Context = Store.Context;
        Store.Framework.Load("AnlsListStoreApplication");
        // This ties the analysis class and its setup to experiments of class "VKTExperiment". The
        // id and the name "List run" are repeated in TearDown to take the registration out again.
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("AnlsListRunAnalysis").get(),
                                                                "List run", "VKTExperiment", {"AnlsListRunSetup"});
    }
    void TearDown() override {
        // The form goes first, while the store and the instrument manager still exist, because the
        // pane, chart and designer were created with it as owner. It is null when a test stopped
        // before creating it.
        if (Form) Form->Free();
        Form = nullptr;
        // A few rounds of the event queue let work that is still pending run before the services
        // are taken down.
        for (int i = 0; i < 5; ++i) Core::processPending();
        // The schema is reached through a global accessor rather than held by the fixture, so the
        // type is removed here instead of being left for the next test.
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("AnlsListRunAnalysis", "List run");
        TListStoreApplication::Context = nullptr;
        ShellTest::TTestEMApplication::Reset();
        Store.Framework.N.EventLog = nullptr;
        Events = nullptr;
        Manager = nullptr;
        Store.Stop();
        PlateRunKit::LeaveFastRuns();
    }
    TnTest::TempFolder Logs;
    ModelTest::TStoreHarness Store;
    Intf<Plate::IInstrumentManager> Manager;
    Intf<BaseRuntime::INelkoEventLog> Events;
    // A plain pointer, released by TearDown, which also runs when an ASSERT ends the test early.
    UiKit::TForm* Form = nullptr;
};

TEST_F(AnalysisListPlateRun, AddingWaitsForTheRunThenMakesTheAnalysisAndTheRunsCurvesAreDrawn) {
    namespace run = VKTModel::impVKTRun;
    using namespace VKTModel::intVKTExpModel;
    // Declared before the dispatcher and the plate so that it is destroyed after them when the
    // test returns.
    std::unique_ptr<ControllerTestKit::PlateSim> sim;
    Intf<BaseRuntime::IQblDispatcherThread> dispatcher(Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "ListDisp"));
    const PlateRunKit::TSimulatedPlate plate =
        PlateRunKit::ConnectSimulatedPlate(sim, "List plate", "SN-740", Manager.get(), dispatcher.get(),
                                           Store.Mgr->GetFolderSystem()->GetInstrumentsFolder().get());
    ASSERT_TRUE(plate.Connected);
    Intf<Plate::IEMInstrument> entity = plate.Entity;
    auto model = intDUDuvModelSvc::ExpModel();
    // The experiment's name, "List plate run", matters: the refusal expected while the run is
    // active quotes it.
    Intf<IEMRoot> root = PlateRunKit::NewAmplificationExperiment("List plate run", "List run", 3);
    run::TVKTRun* r = PlateRunKit::RunOf(root.get());
    ASSERT_NE(r, nullptr);
    Intf<IEMExperiment> experiment = Rtl::As<IEMExperiment>(root);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(root.get(), "made"));
    // The experiment is filed in the folder first and then locked for writing. The lock is held
    // through the run and the curve checks and is given back near the end of the test.
    Store.Mgr->LockObject(Rtl::As<IBasePersistenceCapable>(root).get(), lmWrite);
    r->SetRunPersistenceMgr(Store.Mgr.get());
    // The local reference keeps the handler alive for the whole test, whatever the run does with
    // the pointer it is given.
    Intf<TListRunBackup> backup(Rtl::New<TListRunBackup>());
    r->SetAutoBackupHandler(backup.get());
    Intf<BaseRuntime::IQblDispatcherThread> runEvents(Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "ListRun"));
    r->SetRunDispatcher(runEvents.get());

    // The list pane of the experiment.
    Form = Rtl::New<UiKit::TForm>();
    Form->SetBounds(0, 0, 800, 500);
    auto* pane = dynamic_cast<TAnalysisListPane*>(BaseViews::PaneFactory().CreatePane(Form, AnalysisListKey, ""));
    ASSERT_NE(pane, nullptr);
    pane->SetParent(Form);
    pane->SetExperiment(experiment.get());
    // The pane's root is the experiment's list of analyses, not the experiment itself, which is
    // passed separately just above.
    pane->SetEMRoot(Rtl::As<IEMRoot>(experiment->GetAnalyses()).get());
    pane->AfterInsertIntoFrame(nullptr);
    pane->Initialize();
    Intf<IAnalysisType> type = experiment->GetAnalysisTypes()->FindAnalysisType("AnlsListRunAnalysis");
    ASSERT_TRUE(type);

    // Before the run nothing was acquired.
    std::string reason;
    EXPECT_FALSE(pane->CanAddItem(reason));
    EXPECT_NE(reason.find(TAnalysisListPane::NotAcquiredReason), std::string::npos) << reason;

    // While it runs: wait for the instrument's run.
    std::string whileRunning;
    int finished = 0;
    // The handler captures locals by reference, so it is removed once the run has ended. It asks
    // the pane while the state is active and stops asking once a reason has been stored. Abort,
    // completion and error all raise the counter, so a failed run ends the wait at once instead of
    // using up the whole time limit.
    r->SetOnRunEvent([&](Plate::IEMRun* self, Plate::TEMRunEventType kind, Plate::TEMRunEventData&) {
        if (whileRunning.empty() && self->GetState() == rsActive) pane->CanAddItem(whileRunning);
        if (kind != Plate::retAbort && kind != Plate::retComplete && kind != Plate::retError) return;
        ++finished;
        self->Finish();
    });
    r->Execute(entity->GetId(), "", entity->GetIOPortName(), entity->GetSubClass().get());
    // Execute does not wait for the run's end, so the main loop is pumped until the handler has
    // seen a closing event.
    ASSERT_TRUE(Core::pumpUntil([&] { return finished > 0; }, 60000));
    r->SetOnRunEvent(nullptr);
    // The counter also rises on abort and error, so the state is what shows that the run really
    // completed.
    ASSERT_EQ(r->GetState(), rsCompleted);
    EXPECT_NE(whileRunning.find("Please wait for List plate run to complete the run before adding an analysis."),
              std::string::npos)
        << whileRunning;
    Intf<IAcquisitionStore> acquisitions = Rtl::Supports<IAcquisitionStore>(r->GetAcquisitionStore());
    ASSERT_TRUE(acquisitions);
    EXPECT_GE(acquisitions->GetCycleCount(), 3);

    // After it: the analysis is made without asking, listed and shown.
    reason.clear();
    EXPECT_TRUE(pane->CanAddItem(reason)) << reason;
    Intf<IEMRoot> item = pane->AddItem(type.get());
    ASSERT_TRUE(item);
    EXPECT_EQ(Rtl::As<IEMList>(experiment->GetAnalyses())->GetCount(), 1);
    // The pane's active item is compared by pointer: it must be the very object that AddItem
    // returned.
    EXPECT_EQ(pane->GetActiveItem().get(), item.get());
    auto* overview = dynamic_cast<TfrmAnalysisOverview*>(pane->GetOverviewFrame());
    ASSERT_NE(overview, nullptr);
    // Comparing with a one-element vector checks the number of entries as well as the text.
    EXPECT_EQ(overview->AnalysisTexts(), std::vector<std::string>{Rtl::As<IEMNamedObject>(item)->GetName()});

    // The run's amplification curves: one line per well, the cycles shown one higher.
    auto* selections = Rtl::New<BaseViews::TSelectionList>(Form);
    selections->SetName("Selections1");
    auto* designer = Rtl::New<TListRunAmpDesigner>(Form);
    designer->SetName("Designer1");
    auto* chart = Rtl::New<TListRunChart>(Form);
    chart->SetName("Chart1");
    // Loading is set while the link is filled in and Loaded is called afterwards, the order used
    // when a form is read from a stream. The link refers to its partners by name, so the strings
    // must equal those passed to SetName above.
    chart->Loading = true;
    BaseViews::TDesignerLink* link = chart->DesignerLinks().Add();
    link->Designer_ = "Designer1";
    link->Selections_ = "Selections1";
    chart->Loaded();
    designer->SetActive(true);
    chart->SetLinkIndex(0);
    designer->Provider = Intf<IAcquisitionProvider>(Rtl::New<BaseModel::TAcquisitionProvider>());
    designer->Provider->SetAcquisitionStore(r->GetAcquisitionStore().get());
    designer->Ratio = Rtl::As<IChannelRatio>(model->CreateObject("ChannelRatio", nullptr, ""));
    designer->Ratio->Initialize(PlateRunKit::ProgramsOf(root.get())->GetDetectionFormats()->GetDefaultFormat().get(), false,
                                false);
    // Numerator 0 with denominator -1 leaves the first channel undivided, which is why the curves
    // can be compared directly with the provider's channel 0 values below.
    designer->Ratio->SetNumeratorIndex(0);
    designer->Ratio->SetDenominatorIndex(-1);
    auto* samples = Rtl::New<BaseViews::TEMListObjectSource>(Form);
    samples->SetActive(true);
    samples->SetEMList(Rtl::As<IEMList>(Rtl::As<IExperimentDataSource>(root)->GetSamples()).get());
    designer->SetSampleObjectList(samples);
    // The chart is brought up to date through the event queue, so pending events are processed
    // before the series are counted.
    for (int i = 0; i < 5; ++i) Core::processPending();
    ASSERT_EQ(chart->SeriesCount(), 96);
    BaseStore::TFloatCube fluor, cycles;
    BaseStore::TSampleNoArray numbers;
    // The expected values are read straight from the same provider with the same samples,
    // bypassing the designer.
    designer->Provider->GetFluorCycles(0, Rtl::As<ISamplePosList>(Rtl::As<IExperimentDataSource>(root)->GetSamples()).get(),
                                       fluor, cycles, numbers);
    // Equal sample numbers in equal order mean that series s and fluor[s] belong to the same well.
    // Without this the comparisons by index below would prove nothing.
    ASSERT_EQ(designer->SampleNumbers(), numbers);
    // The first, a middle and the last of the 96 series, indexed from 0.
    for (int s : {0, 47, 95}) {
        SCOPED_TRACE(s);
        ChartKit::TChartSeries* line = chart->Series(s);
        // An ASSERT, because the loop below uses the line's point count to index the provider's
        // values.
        ASSERT_EQ(line->Count(), static_cast<int>(fluor[static_cast<std::size_t>(s)].size()));
        ASSERT_GE(line->Count(), 3);
        for (int k = 0; k < line->Count(); ++k) {
            // Cycles are stored from the provider's own numbering and drawn one higher: a stored
            // cycle 0 appears at x = 1 and a stored 2 at x = 3.
            EXPECT_EQ(line->XValue(k), cycles[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)][0] + 1);
            EXPECT_DOUBLE_EQ(line->YValue(k), fluor[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)][0]);
        }
    }
    EXPECT_EQ(chart->Title.Text, "Amplification Curves");

    Store.Mgr->UnlockObject(Rtl::As<IBasePersistenceCapable>(root).get());
    // Terminate only asks the thread to end, and WaitFor blocks until it has.
    runEvents->Terminate();
    runEvents->WaitFor();
    entity->Disconnect(false);
    // Disconnecting finishes later, so the loop is pumped until the state changes. The dispatcher
    // given to the instrument's connection is kept running until then and stopped last.
    EXPECT_TRUE(Core::pumpUntil([&] { return entity->GetState() == Plate::isDisconnected; }, 10000));
    dispatcher->Terminate();
    dispatcher->WaitFor();
}

} // namespace AnalysisListStoreTests
