// The experiment-kit runner on a real store (a Vantor4 in the test's process) and the simulated plate instrument
// on 127.0.0.1: a kit made from a plate experiment with an analysis of the analysis tests' own family and a report,
// run to its end with the kit's templates (fixed compensation, two report templates), a smart kit that finds no
// compensation, an aborted run, a run that OnBeforeRun keeps from starting and that is started later, a kit that
// makes no experiment; the caller's kit is never changed, and the runner lets itself go when the run has ended.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "app/application/impZDApplication.h"
#include "app/impZDReportService.h"
#include "app/kitrunner/impExpKitRunner.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/config/uVodConfig.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "foundation/framework/services/uService.h"
#include "instrument/impZDRun.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTInstrument.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intExpModelQuery.h"
#include "model/samples/impEMExperiment.h"
#include "model/support/impExperimentKit.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"
#include "ui/reports/intZDReportObject.h"
#include "ui/reports/testsupport/ReportModelKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace KitRunnerTests {

using namespace BaseAppViews;
using namespace BaseStore;
using Rtl::Intf;
namespace Instr = DeviceModel::intZDInstrument;
using BaseModel::IEMExperiment;
using BaseModelSupport::IEMExperimentKit;

// The application service as far as the runner and the run ask for it: it answers with the test's application
// object (also the run's automatic backup).
class TKitRunnerAppService : public BaseRuntime::TService {
    TN_CLASS(TKitRunnerAppService, BaseRuntime::TService)
public:
    static inline TEMApplication* Application = nullptr;
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override {
        if (Application && (iid == BaseViews::IEMApplication::IID || iid == BaseModel::IAutoBackupHandler::IID))
            return static_cast<BaseViews::IEMApplication*>(Application)->QueryInterface(iid, obj);
        return TService::QueryInterface(iid, obj);
    }
};
const Rtl::TClassAliasRegistrar RegisterAppService(TKitRunnerAppService::StaticClass(), "KitRunnerTestApplication");

// The plate experiment's report: two sections, in either order (the order tells which report template was applied).
class TKitRunnerReportIntf : public BaseViews::TEMReportObjectIntf {
    TN_CLASS(TKitRunnerReportIntf, BaseViews::TEMReportObjectIntf)
public:
    static inline bool Reversed = false;
    void AddSections(BaseViews::IEMReport*, BaseViews::IEMSectionListExt* sections) override {
        std::vector<std::string> names = {"Run part", "Result part"};
        if (Reversed) std::swap(names[0], names[1]);
        for (const std::string& name : names) {
            Intf<BaseViews::IEMSection> s = ReportsTestSupport::NewSection(name, "KitRunner " + name);
            s->GetSubSectionList()->AddSubSection(
                ReportsTestSupport::NewSubSection(name + " rows", "KitRunner " + name, name + ".rtm", true).get());
            sections->AddSection(s.get());
        }
    }
};

// A runner that counts its destruction, so a test sees that it let itself go.
class TCountedRunner : public TEMExpKitRunner {
    TN_CLASS(TCountedRunner, TEMExpKitRunner)
public:
    static inline int Destroyed = 0;
    ~TCountedRunner() override { ++Destroyed; }
};

// What the runner reported, in order.
struct TRunnerEvents {
    std::vector<std::string> Names;
    std::vector<std::pair<std::int32_t, std::int32_t>> Progress;
    bool Finished = false;
    bool ExecuteRun = true;
    // What the command does before the run starts (it files the experiment, as a run is only started saved).
    std::function<void(IEMExperiment*)> Prepare;
    IEMExperimentKitRunner* Sender = nullptr;
    void Follow(IEMExperimentKitRunner* runner) {
        auto note = [this](const char* name) {
            return [this, name](IEMExperimentKitRunner* sender, IEMExperiment* experiment) {
                Sender = sender;
                // The plate family leaves the size of a new experiment's sample table to its maker; the kit's
                // sample template is for 96 wells.
                if (std::string(name) == "new" && experiment)
                    experiment->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
                Names.push_back(std::string(name) + (experiment ? "" : " without experiment"));
                if (std::string(name) == "finished") Finished = true;
            };
        };
        runner->SetOnNewExperiment(note("new"));
        runner->SetOnBeforeCreateAnalyses(note("before analyses"));
        runner->SetOnAfterCreateAnalyses(note("after analyses"));
        runner->SetOnKitRunnerFinished(note("finished"));
        runner->SetOnBeforeRun([this](IEMExperimentKitRunner*, IEMExperiment* experiment, bool& execute) {
            Names.push_back(execute ? "before run" : "before run refused already");
            if (Prepare && ExecuteRun) Prepare(experiment);
            execute = ExecuteRun;
        });
        runner->SetOnAnalysisStatus([this](IEMExperimentKitRunner*, std::int32_t current, std::int32_t total) {
            Progress.emplace_back(current, total);
        });
    }
};

// The window's answer to the plate instrument's question before a run (a plate that is not reported white).
struct TPreRunAnswer {
    int Asked = 0;
    void Handle(BaseRuntime::IPubArticle* article) {
        auto warning = Rtl::Supports<VKTModel::intVKTExpModel::IVKTInstrumentPreRunWarning>(
            Intf<BaseRuntime::IPubArticle>(article));
        if (!warning) return;
        ++Asked;
        warning->SetOkayToContinue(true);
    }
};

// The articles of the kit runs.
struct TKitArticles {
    std::vector<std::string> Names;
    std::vector<Intf<IEMExperiment>> Experiments;
    void Handle(BaseRuntime::IPubArticle* article) {
        Names.push_back(article->GetName());
        Intf<BaseRuntime::IPubArticle> a(article);
        if (auto kit = Rtl::Supports<IExpKitRunnerArticle>(a)) Experiments.push_back(kit->GetExperiment());
    }
};

class KitRunner : public ::testing::Test {
protected:
    ModelTest::TStoreHarness Store;
    TnTest::TempFolder Logs;
    Intf<TEMApplication> App;
    Intf<Instr::IInstrumentManager> Manager;
    Intf<BaseViews::IEMReportService> Reports;
    Intf<BaseRuntime::INelkoEventLog> Events;
    std::unique_ptr<ReportsTestSupport::TToolAlias> Tool;
    std::unique_ptr<ControllerTestKit::PlateSim> Sim;
    Intf<Instr::IEMInstrument> Instrument;
    TKitArticles Articles;
    TPreRunAnswer PreRun;

    void SetUp() override {
        PlateRunKit::EnterFastRuns(Logs.Path().string());
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        PlateRunKit::SetBackupFolder(Store.Framework.ConfigFolder("KORAL_Experiment_Model"), Store.Temp.File("backup"));
        Tool = std::make_unique<ReportsTestSupport::TToolAlias>();
        Store.Start({"KORAL_XML_ImpExp", "KORAL_Instrument_Mgr", "VKT_Experiment_Model", "KORAL_Report_Service",
                     "KitRunnerTestApplication"});
        App = Intf<TEMApplication>(Rtl::New<TEMApplication>());
        App->Initialize();
        App->Loaded();
        TKitRunnerAppService::Application = App.get();
        Manager = Rtl::Supports<Instr::IInstrumentManager>(Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Manager);
        VKTModel::impVKTDevice::RegisterInstrumentVersions(Manager->GetHostEnv().get());
        Reports = Rtl::Supports<BaseViews::IEMReportService>(Store.Framework.Manager->GetServiceByName("KORAL_Report_Service"));
        ASSERT_TRUE(Reports);
        Reports->RegisterObjectIntf("VKTExperiment", &TKitRunnerReportIntf::StaticClass());
        Events = PlateRunKit::MemoryEventLog("KitRunnerEvents", Logs.Path().string());
        Store.Framework.N.EventLog = Events;
        PlateRunKit::AddInstrumentSubClass(Manager.get());
        BaseModel::intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(
            BaseRuntime::Schema()->FindObjectClass("AnlsKitAnalysis").get(), "Kit Quantification", "VKTExperiment", {});
        AnalysisKit::TKitAnalysis::Behaviour.Reset();
        TCountedRunner::Destroyed = 0;
        TKitRunnerReportIntf::Reversed = false;
        Store.Publisher->Subscribe("ExpKitRunner", "*", BaseRuntime::TArticleHandler::Bind<&TKitArticles::Handle>(&Articles));
        Store.Publisher->Subscribe("VKT_Experiment_Model", "Instrument Warning",
                                   BaseRuntime::TArticleHandler::Bind<&TPreRunAnswer::Handle>(&PreRun));
        Store.LoginAs("admin");
        ConnectInstrument();
    }
    void TearDown() override {
        Store.Publisher->Unsubscribe("ExpKitRunner", "*", BaseRuntime::TArticleHandler::Bind<&TKitArticles::Handle>(&Articles));
        Store.Publisher->Unsubscribe("VKT_Experiment_Model", "Instrument Warning",
                                     BaseRuntime::TArticleHandler::Bind<&TPreRunAnswer::Handle>(&PreRun));
        if (Instrument && Instrument->GetState() != Instr::isDisconnected) {
            Instrument->Disconnect(false);
            Core::pumpUntil([&] { return Instrument->GetState() == Instr::isDisconnected; }, 10000);
        }
        Instrument = nullptr;
        Sim.reset();
        BaseModel::intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("AnlsKitAnalysis", "Kit Quantification");
        if (Reports) Reports->UnregisterObjectIntf("VKTExperiment");
        Reports = nullptr;
        Manager = nullptr;
        TKitRunnerAppService::Application = nullptr;
        if (App) App->Shutdown();
        App = nullptr;
        Store.Framework.N.EventLog = nullptr;
        Events = nullptr;
        Store.Stop();
        Tool.reset();
        PlateRunKit::LeaveFastRuns();
    }

    void ConnectInstrument() {
        PlateRunKit::TSimulatedPlate plate =
            PlateRunKit::ConnectSimulatedPlate(Sim, "Kit plate", "SN-710", Manager.get(), App->GetDispatcher().get(),
                                               Store.Mgr->GetFolderSystem()->GetInstrumentsFolder().get());
        Instrument = plate.Entity;
        ASSERT_TRUE(plate.Filed);
        ASSERT_TRUE(plate.Connected);
    }

    // A plate experiment of one short amplification program with an analysis of the tests' family and a report.
    Intf<IEMRoot> ModelExperiment() {
        Intf<IEMRoot> root = PlateRunKit::NewAmplificationExperiment("Kit model", "Kit run", 2);
        auto experiment = Rtl::As<IEMExperiment>(root);
        // Analyses are only added to an experiment whose run has completed.
        Rtl::As<BaseModel::IEMRunInternal>(Rtl::As<BaseModel::IExperimentDataSource>(root)->GetRun())
            ->SetInitialRunState(BaseModel::rsCompleted);
        auto* e = dynamic_cast<BaseModel::TEMExperiment*>(root->GetObject());
        Intf<AnalysisModel::ISubsetSetupInfo> setup =
            Rtl::As<AnalysisModel::ISubsetSetupInfo>(BaseRuntime::Schema()->CreateObject("SubsetSetup", nullptr, ""));
        setup->Initialize(static_cast<Rtl::IInterface*>(experiment.get()),
                          experiment->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        experiment->AddAnalysis(BaseRuntime::Schema()->FindObjectClass("AnlsKitAnalysis").get(), setup.get());
        Intf<BaseViews::IEMReport> report;
        Reports->GetReport(root.get(), report);
        return root;
    }
    // The kit made from the model experiment; stored (under the administrator) unless told otherwise.
    Intf<IEMExperimentKit> StoredKit(BaseModelSupport::TCCTemplateType ccType, bool store = true) {
        const std::string name = "Kit 1";
        Intf<IEMRoot> model = ModelExperiment();
        auto kit = Rtl::As<IEMExperimentKit>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ExperimentKit", nullptr, ""));
        auto* object = dynamic_cast<BaseModelSupport::TEMExperimentKit*>(Rtl::As<IEMRoot>(kit)->GetObject());
        object->SetName(name);
        object->SetColorCompType(ccType);
        object->Assign(dynamic_cast<Rtl::TPersistent*>(model->GetObject()));
        if (store) StoreKit(kit.get());
        return kit;
    }
    void StoreKit(IEMExperimentKit* kit) {
        EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(Rtl::As<IEMRoot>(Intf<IEMExperimentKit>(kit)).get(), "kit made"));
        Rtl::As<IEMRoot>(Intf<IEMExperimentKit>(kit))->ClearModified();
    }
    Intf<IEMExperimentKitRunner> NewRunner() {
        return Intf<IEMExperimentKitRunner>(static_cast<IEMExperimentKitRunner*>(Rtl::New<TCountedRunner>()));
    }
    static Intf<Instr::IEMRun> RunOf(IEMExperiment* experiment) {
        return Rtl::As<Instr::IEMRun>(Rtl::As<BaseModel::IExperimentDataSource>(Intf<IEMExperiment>(experiment))->GetRun());
    }
    static DeviceModel::impZDRun::TEMRun* RunObjectOf(IEMExperiment* experiment) {
        return dynamic_cast<DeviceModel::impZDRun::TEMRun*>(RunOf(experiment).get());
    }
    static std::int32_t AnalysisCount(IEMExperiment* experiment) {
        return Rtl::As<IEMList>(experiment->GetAnalyses())->GetCount();
    }
    // The descriptions of the "Macro" entries of the event log.
    std::vector<std::string> MacroEntries() {
        std::vector<std::string> entries;
        for (int i = 0; i < Events->GetCount(); ++i)
            if (auto e = Rtl::Supports<BaseRuntime::INelkoAppEvent>(Events->GetItems(i)); e && e->GetSource() == "Macro") {
                EXPECT_EQ(e->GetAlertType(), BaseRuntime::atLog);
                EXPECT_EQ(e->GetCategory(), "");
                EXPECT_EQ(e->GetEventType(), 0);
                entries.push_back(e->GetDescription());
            }
        return entries;
    }
    // The section names of the experiment's report, in order.
    static std::vector<std::string> ReportSections(IEMExperiment* experiment) {
        std::vector<std::string> names;
        Intf<IEMRoot> report = Rtl::As<BaseModel::IReportAware>(Intf<IEMExperiment>(experiment))->GetReport();
        if (!report) return names;
        for (const auto& s : Rtl::As<BaseViews::IEMReport>(report)->GetSections())
            names.push_back(Rtl::As<IEMNamedObject>(s)->GetName());
        return names;
    }
    static std::int32_t TemplateCount(IEMExperimentKit* kit) {
        return Rtl::As<IEMList>(kit->GetTemplates())->GetCount();
    }
    // Files the experiment in the work folder and locks it for the run.
    void File(IEMExperiment* experiment) {
        Intf<IEMRoot> root = Rtl::As<IEMRoot>(Intf<IEMExperiment>(experiment));
        ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(root.get(), "kit run"));
        Store.Mgr->LockObject(Rtl::As<IBasePersistenceCapable>(root).get(), lmWrite);
    }
    // Events that file the experiment before its run starts.
    void FollowFiling(TRunnerEvents& events, IEMExperimentKitRunner* runner) {
        events.Prepare = [this](IEMExperiment* experiment) { File(experiment); };
        events.Follow(runner);
    }
    // The errors reported so far, for a failure's message.
    std::string ErrorsSoFar() {
        std::string text;
        for (const auto& r : Store.Framework.Errors->Reports) text += std::to_string(r.ErrorNo) + " " + r.Message + "\n";
        return text;
    }
    bool WaitFinished(TRunnerEvents& events) {
        const bool finished = Core::pumpUntil([&] { return events.Finished; }, 60000);
        EXPECT_TRUE(finished) << ErrorsSoFar();
        return finished;
    }
};

TEST_F(KitRunner, AFixedKitRunsToTheEndWithItsAnalysesAndOnlyTheLaterOfTwoReportTemplates) {
    Intf<IEMExperimentKit> kit = StoredKit(BaseModelSupport::cctFixed, false);
    // A second report template of the report's class, later in the kit's list: its sections in the other order.
    TKitRunnerReportIntf::Reversed = true;
    Intf<IEMRoot> other = ModelExperiment();
    TKitRunnerReportIntf::Reversed = false;
    Intf<IEMTemplate> second = Rtl::As<IEMTemplate>(BaseRuntime::Schema()->CreateObject("Template", nullptr, ""));
    second->ExtractFrom(Rtl::As<BaseModel::IReportAware>(other)->GetReport().get(), "Kit 1");
    second->SetName("Later report settings");
    Rtl::As<IEMList>(kit->GetTemplates())->Add(Rtl::As<IEMRoot>(second).get());
    StoreKit(kit.get());
    const std::int32_t templates = TemplateCount(kit.get());

    Intf<IEMExperimentKitRunner> runner = NewRunner();
    TRunnerEvents events;
    FollowFiling(events, runner.get());
    runner->CreateAndRunExperiment(kit.get(), Instrument.get());
    Intf<IEMExperiment> experiment = runner->GetExperiment();
    ASSERT_TRUE(experiment);
    EXPECT_EQ(runner->GetInstrument().get(), Instrument.get());
    // The runner works on a clone; the caller's kit only names the macro owner.
    EXPECT_NE(Rtl::As<IEMRoot>(runner->GetExpKit()).get(), Rtl::As<IEMRoot>(kit).get());
    EXPECT_FALSE(experiment->GetMacroOwner().empty());
    // The instrument's activity takes the run up on its own thread, so the start may show a moment later.
    EXPECT_TRUE(Core::pumpUntil(
        [&] { return RunOf(experiment.get())->GetRunning() || RunOf(experiment.get())->GetState() != BaseModel::rsNotStarted; },
        10000));
    runner = nullptr;
    EXPECT_EQ(TCountedRunner::Destroyed, 0) << "the runner keeps itself alive while the run goes on";
    ASSERT_TRUE(WaitFinished(events));
    Core::processPending();

    EXPECT_EQ(RunOf(experiment.get())->GetState(), BaseModel::rsCompleted);
    EXPECT_EQ(events.Names, (std::vector<std::string>{"new", "before run", "before analyses", "after analyses",
                                                      "finished"}));
    EXPECT_EQ(events.Progress, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}}));
    EXPECT_EQ(AnalysisCount(experiment.get()), 1);
    EXPECT_EQ(experiment->GetMacroOriginal(), BaseModel::moOriginalMacro);
    // Only the later report template was applied, once.
    EXPECT_EQ(ReportSections(experiment.get()), (std::vector<std::string>{"Result part", "Run part"}));
    Intf<IEMRoot> report = Rtl::As<BaseModel::IReportAware>(experiment)->GetReport();
    EXPECT_EQ(Rtl::As<IEMPersistent>(report)->GetAppliedTemplateOwners()->Count(), 1);
    EXPECT_EQ(Articles.Names, (std::vector<std::string>{"EKRFinished"}));
    ASSERT_EQ(Articles.Experiments.size(), 1u);
    EXPECT_EQ(Articles.Experiments[0].get(), experiment.get());
    EXPECT_EQ(MacroEntries(), (std::vector<std::string>{"Started", "Finished"}));
    EXPECT_EQ(TCountedRunner::Destroyed, 1) << "the runner let itself go when the run had ended";
    // The caller's kit is as it was.
    EXPECT_FALSE(Rtl::As<IEMRoot>(kit)->GetIsModified());
    EXPECT_FALSE(kit->GetOnNewExperiment());
    EXPECT_EQ(TemplateCount(kit.get()), templates);
}

TEST_F(KitRunner, ASmartKitThatFindsNoCompensationMakesNoAnalysesButStillReportsAroundThem) {
    Intf<IEMExperimentKit> kit = StoredKit(BaseModelSupport::cctSmart);
    Intf<IEMExperimentKitRunner> runner = NewRunner();
    TRunnerEvents events;
    FollowFiling(events, runner.get());
    runner->CreateAndRunExperiment(kit.get(), Instrument.get());
    Intf<IEMExperiment> experiment = runner->GetExperiment();
    auto* raw = dynamic_cast<TEMExpKitRunner*>(runner.get());
    ASSERT_TRUE(WaitFinished(events));
    EXPECT_EQ(RunOf(experiment.get())->GetState(), BaseModel::rsCompleted);
    EXPECT_EQ(events.Names, (std::vector<std::string>{"new", "before run", "before analyses", "after analyses",
                                                      "finished"}));
    EXPECT_TRUE(events.Progress.empty());
    EXPECT_EQ(AnalysisCount(experiment.get()), 0);
    EXPECT_FALSE(raw->GetColorCompObj());
    // The kit's message is the only line: it searched for the workstation's active instrument.
    ASSERT_EQ(runner->GetAnalysisErrors()->Count(), 1);
    EXPECT_EQ(runner->GetAnalysisErrors()->Strings(0), "No color compensations found for instrument \"SN-710\"");
    EXPECT_EQ(ReportSections(experiment.get()), (std::vector<std::string>{"Run part", "Result part"}));
    EXPECT_EQ(Articles.Names, (std::vector<std::string>{"EKRFinished"}));
}

TEST_F(KitRunner, ASmartKitWhoseCompensationCannotBeMadeNotesWhyAndMakesNoAnalyses) {
    // A stored compensation of the instrument without data: found, but no compensation object comes of it.
    auto made = Rtl::As<IEMPersistent>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr, "Empty calibration"));
    Rtl::As<BaseModel::IExternalCCMutable>(made)->SetInstrumentId("SN-710");
    Rtl::As<BaseModel::IExternalCCMutable>(made)->SetChemistryTag("SYBR");
    Rtl::As<BaseModel::IExternalCCMutable>(made)->SetRunDate(46000.0);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(Rtl::As<IEMRoot>(made).get(), "calibrated"));
    auto tool = Rtl::As<BaseModel::ICCQueryTool>(Store.Mgr->GetQueryTool("CCQuery"));
    std::string error;
    ASSERT_TRUE(Core::pumpUntil([&] {
        Intf<IQueryResults> r = tool->ExecuteCCQuery("SN-710", std::string(), error);
        return r && r->GetCount() == 1;
    }, 10000));
    Intf<IEMExperimentKit> kit = StoredKit(BaseModelSupport::cctSmart);
    Intf<IEMExperimentKitRunner> runner = NewRunner();
    TRunnerEvents events;
    FollowFiling(events, runner.get());
    runner->CreateAndRunExperiment(kit.get(), Instrument.get());
    Intf<IEMExperiment> experiment = runner->GetExperiment();
    auto* raw = dynamic_cast<TEMExpKitRunner*>(runner.get());
    ASSERT_TRUE(WaitFinished(events));
    ASSERT_EQ(runner->GetAnalysisErrors()->Count(), 1);
    EXPECT_EQ(runner->GetAnalysisErrors()->Strings(0).rfind("Color compensation object could not be created: ", 0), 0u)
        << runner->GetAnalysisErrors()->Strings(0);
    EXPECT_FALSE(raw->GetColorCompObj());
    EXPECT_EQ(AnalysisCount(experiment.get()), 0);
    EXPECT_EQ(events.Names, (std::vector<std::string>{"new", "before run", "before analyses", "after analyses",
                                                      "finished"}));
}

// The run keeps the compensation object of its experiment's list that its id names.
TEST_F(KitRunner, ARunTakesItsCompensationObjectFromItsExperimentsList) {
    Intf<IEMRoot> root = ModelExperiment();
    auto* run = RunObjectOf(Rtl::As<IEMExperiment>(root).get());
    ASSERT_NE(run, nullptr);
    Intf<AnalysisKit::TKitCC> listed = AnalysisKit::NewCC("CC-1");
    Intf<AnalysisKit::TKitCC> other = AnalysisKit::NewCC("CC-2");
    Rtl::As<IEMList>(Rtl::As<BaseModel::IExperimentDataSource>(root)->GetColorCompensations())
        ->Add(static_cast<IEMRoot*>(listed->AsEMRoot()));
    run->LookupColorCompObj();
    EXPECT_FALSE(run->GetColorCompObj()) << "no id, no object";
    run->SetColorCompObj(listed.get());
    EXPECT_EQ(run->GetColorCompId(), "CC-1");
    EXPECT_EQ(run->GetColorCompObj().get(), static_cast<BaseModel::IColorCompensation*>(listed.get()));
    EXPECT_TRUE(run->GetColorCompIsActive());
    // One the list does not hold: its id is kept, the object is not.
    run->SetColorCompObj(other.get());
    EXPECT_EQ(run->GetColorCompId(), "CC-2");
    EXPECT_FALSE(run->GetColorCompObj());
    run->SetColorCompId("CC-1");
    EXPECT_EQ(run->GetColorCompObj().get(), static_cast<BaseModel::IColorCompensation*>(listed.get()));
    run->SetColorCompObj(nullptr);
    EXPECT_EQ(run->GetColorCompId(), "");
    EXPECT_FALSE(run->GetColorCompObj());
}

TEST_F(KitRunner, AnAbortedRunGetsNoAnalysesNorReportTemplateButTheKitRunStillFinishes) {
    Intf<IEMExperimentKit> kit = StoredKit(BaseModelSupport::cctNone);
    Intf<IEMExperimentKitRunner> runner = NewRunner();
    TRunnerEvents events;
    FollowFiling(events, runner.get());
    runner->CreateAndRunExperiment(kit.get(), Instrument.get());
    Intf<IEMExperiment> experiment = runner->GetExperiment();
    Intf<Instr::IEMRun> run = RunOf(experiment.get());
    ASSERT_TRUE(Core::pumpUntil([&] { return run->GetRunning() || events.Finished; }, 20000)) << ErrorsSoFar();
    run->Abort();
    ASSERT_TRUE(WaitFinished(events));
    EXPECT_EQ(run->GetState(), BaseModel::rsAborted);
    EXPECT_EQ(events.Names, (std::vector<std::string>{"new", "before run", "finished"}));
    EXPECT_EQ(AnalysisCount(experiment.get()), 0);
    Intf<IEMRoot> report = Rtl::As<BaseModel::IReportAware>(experiment)->GetReport();
    EXPECT_TRUE(!report || Rtl::As<IEMPersistent>(report)->GetAppliedTemplateOwners()->Count() == 0);
    EXPECT_EQ(experiment->GetMacroOriginal(), BaseModel::moOriginalMacro);
    EXPECT_EQ(Articles.Names, (std::vector<std::string>{"EKRFinished"}));
    EXPECT_EQ(MacroEntries(), (std::vector<std::string>{"Started", "Finished"}));
    runner = nullptr;
    EXPECT_EQ(TCountedRunner::Destroyed, 1);
}

TEST_F(KitRunner, ARunThatOnBeforeRunKeepsBackWaitsAndALaterStartFinishesTheKit) {
    Intf<IEMExperimentKit> kit = StoredKit(BaseModelSupport::cctNone);
    Intf<IEMExperimentKitRunner> runner = NewRunner();
    TRunnerEvents events;
    events.ExecuteRun = false;
    events.Follow(runner.get());
    runner->CreateAndRunExperiment(kit.get(), Instrument.get());
    Intf<IEMExperiment> experiment = runner->GetExperiment();
    DeviceModel::impZDRun::TEMRun* run = RunObjectOf(experiment.get());
    ASSERT_NE(run, nullptr);
    // Not started, and nothing of the start is left on the run.
    EXPECT_EQ(run->GetState(), BaseModel::rsNotStarted);
    EXPECT_FALSE(run->GetRunDispatcher());
    EXPECT_EQ(run->GetRunPersistenceMgr(), nullptr);
    EXPECT_FALSE(run->GetInstrumentFinder());
    EXPECT_FALSE(run->GetOnRunEvent());
    EXPECT_EQ(events.Names, (std::vector<std::string>{"new", "before run"}));
    runner = nullptr;
    EXPECT_EQ(TCountedRunner::Destroyed, 0) << "the runner waits for that run";
    // Started later by hand: the kit's analyses and report template follow as usual.
    File(experiment.get());
    run->SetRunPersistenceMgr(Store.Mgr.get());
    run->SetRunDispatcher(App->GetDispatcher().get());
    App->SetupRunEvents(static_cast<BaseModel::IBaseRun*>(static_cast<Instr::IEMRun*>(run)));
    run->Execute(Instrument->GetId(), "", Instrument->GetIOPortName(), Instrument->GetSubClass().get());
    ASSERT_TRUE(WaitFinished(events));
    EXPECT_EQ(run->GetState(), BaseModel::rsCompleted);
    EXPECT_EQ(events.Names, (std::vector<std::string>{"new", "before run", "before analyses", "after analyses",
                                                      "finished"}));
    EXPECT_EQ(AnalysisCount(experiment.get()), 1);
    EXPECT_EQ(Rtl::As<IEMPersistent>(Rtl::As<BaseModel::IReportAware>(experiment)->GetReport())
                  ->GetAppliedTemplateOwners()
                  ->Count(),
              1);
    Core::processPending();
    EXPECT_EQ(TCountedRunner::Destroyed, 1);
}

TEST_F(KitRunner, AKitThatMakesNoExperimentFailsToTheCallerAndTheRunnerGoes) {
    auto kit = Rtl::As<IEMExperimentKit>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ExperimentKit", nullptr, "Empty"));
    kit->SetExperimentObjClass("NoSuchExperiment");
    Rtl::As<IEMRoot>(kit)->ClearModified();
    {
        Intf<IEMExperimentKitRunner> idle = NewRunner();
        EXPECT_EQ(idle->GetAnalysisErrors()->Count(), 0);
        EXPECT_FALSE(idle->GetExperiment());
    }
    EXPECT_EQ(TCountedRunner::Destroyed, 1) << "a runner that never ran goes quietly";
    Intf<IEMExperimentKitRunner> runner = NewRunner();
    EXPECT_EQ(TnTest::MessageOf<EExpKitRunner>([&] { runner->CreateAndRunExperiment(kit.get(), Instrument.get()); }),
              "The experiment kit \"Empty\" made no experiment: its experiment class is not known.");
    EXPECT_FALSE(runner->GetExperiment());
    EXPECT_THROW(runner->CreateAndRunExperiment(nullptr, Instrument.get()), Rtl::EAssertionFailed);
    runner = nullptr;
    EXPECT_EQ(TCountedRunner::Destroyed, 2) << "the failed start gave its own reference back";
    EXPECT_FALSE(Rtl::As<IEMRoot>(kit)->GetIsModified());
    EXPECT_FALSE(kit->GetOnNewExperiment());
}

// The entry point of the command: the handlers are set before the kit starts.
TEST_F(KitRunner, StartExperimentKitFollowsTheKitWithTheCommandsHandlers) {
    Intf<IEMExperimentKit> kit = StoredKit(BaseModelSupport::cctFixed);
    std::vector<std::string> seen;
    TExpKitRunnerHandlers handlers;
    handlers.OnNewExperiment = [&](IEMExperimentKitRunner*, IEMExperiment* experiment) {
        seen.push_back("new");
        experiment->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
    };
    handlers.OnBeforeRun = [&](IEMExperimentKitRunner*, IEMExperiment*, bool& execute) {
        seen.push_back("before run");
        execute = false;
    };
    Intf<IEMExperimentKitRunner> runner = impExpKitRunner::StartExperimentKit(kit.get(), Instrument.get(), handlers);
    ASSERT_TRUE(runner->GetExperiment());
    EXPECT_EQ(seen, (std::vector<std::string>{"new", "before run"}));
    Intf<Instr::IEMRun> run = RunOf(runner->GetExperiment().get());
    EXPECT_EQ(run->GetState(), BaseModel::rsNotStarted);
    // That run never starts here: its end, told by hand, makes nothing and lets the runner go.
    Rtl::As<Instr::IRunFinishedListener>(runner)->RunFinished(run.get());
    EXPECT_EQ(AnalysisCount(runner->GetExperiment().get()), 0);
    EXPECT_EQ(Articles.Names, (std::vector<std::string>{"EKRFinished"}));
    EXPECT_EQ(run->GetOnRunEvent(), nullptr);
}

} // namespace KitRunnerTests
