// The plate family's panes on Qt's offscreen platform: the plate sample selector of 384 wells, each well with three
// information lines of an analysis, repainted whole into an image of its size (aim: 16 ms); and the family run
// pane following a 384-well, 6-channel run on the simulated plate at its fastest rate, over a Vantor4 in the
// benchmark's process, with the Data tab open (tray and exposure history shown) and the charts' refresh rate set to
// the run's acquisition interval. A thread posts a probe to the main loop every 5 ms while the run goes on; the
// counters give the probes' latency (aim: p99 at most 16 ms). Qt's event loop drives the main loop, as in the
// program.

#include "ui/instrument/plate/fVKTSampleSelector.h"

#include "app/application/impZDApplication.h"
#include "bench/MainLoopProbes.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/intZDInstrument.h"
#include "instrument/plate/impVKTDevice.h"
#include "model/samples/impEMExperiment.h"
// The plate kit reaches the experiment, declared above.
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/testsupport/TempFolder.h"
#include "qt/apphost/AppHostQt.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/instrument/plate/fVKTRunPane.h"
#include "ui/instrument/plate/impVKTChart.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/viewkit/CUIControls.h"
#include "instrument/plate/intVKTExpModel.h"
#include "model/impExpModelExtension.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSample.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace BaseModel;
using BaseStore::IEMList;
using BaseStore::IEMRoot;
using Rtl::Intf;

// One information line of a well: a name, a value and a colour, kept as given to the constructor.
class TItem : public Rtl::TInterfacedObject, public ISocketInfoItem {
    TN_CLASS(TItem, Rtl::TInterfacedObject, ISocketInfoItem)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TItem(std::string name, std::string value, std::int32_t color) : Name(std::move(name)), Value(std::move(value)), Color(color) {}
    std::int32_t GetColor() override { return Color; }
    std::string GetName() override { return Name; }
    std::string GetValue() override { return Value; }
    void SetValue(const std::string& value) override { Value = value; }
    std::string Name, Value;
    std::int32_t Color;
};
// The lines of one well, in the order they were added. An index out of range throws from at(); a
// negative one does too, as the cast makes it a very large number.
class TInfo : public Rtl::TInterfacedObject, public ISocketInfo {
    TN_CLASS(TInfo, Rtl::TInterfacedObject, ISocketInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Items.size()); }
    Intf<ISocketInfoItem> GetSocketItems(std::int32_t i) override { return Items.at(static_cast<std::size_t>(i)); }
    std::vector<Intf<ISocketInfoItem>> Items;
};
// The information of the whole plate, indexed by well position from 0. It is filled in the
// constructor and stays the same while the benchmark paints.
class TInfoList : public Rtl::TInterfacedObject, public ISocketInfoList {
    TN_CLASS(TInfoList, Rtl::TInterfacedObject, ISocketInfoList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Each well gets three lines whose text follows from its position p. Position 25 gives Ct
    // "23.42" (18 + 25 % 20), Call "Positive" (25 % 3 is 1) and Conc "325 cp" (25 * 13); positions
    // divisible by three give "Negative".
    explicit TInfoList(int count) {
        for (int p = 0; p < count; ++p) {
            Intf<TInfo> info(Rtl::New<TInfo>());
            info->Items.emplace_back(Rtl::New<TItem>("Ct", std::to_string(18 + p % 20) + ".42", 0x0000FF));
            info->Items.emplace_back(Rtl::New<TItem>("Call", p % 3 ? "Positive" : "Negative", 0x00A000));
            info->Items.emplace_back(Rtl::New<TItem>("Conc", std::to_string(p * 13) + " cp", 0xA00000));
            Items.push_back(Intf<ISocketInfo>(info.get()));
        }
    }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Items.size()); }
    Intf<ISocketInfo> GetSocketInfoItems(std::int32_t p) override { return Items.at(static_cast<std::size_t>(p)); }
    // Listeners are not kept, as the list sends no change notices.
    void AddChgListener(Rtl::IInterface*) override {}
    void RemoveChgListener(Rtl::IInterface*) override {}
    std::vector<Intf<ISocketInfo>> Items;
};

// Builds the selector with its samples, subsets, block type and information list before the loop,
// so that only the painting of the finished plate is timed. The local references to those objects
// last until the function ends, past the freeing of the form.
void BM_PlateSelector384WellsThreeLinesRepaint(benchmark::State& state) {
    TnTest::TServiceHarness framework;
    framework.Load("Schema");
    Intf<IEMExpModelService> model = Rtl::Supports<IEMExpModelService>(framework.Load("KORAL_Experiment_Model"));
    framework.Manager->AfterLoad();
    Intf<IEMList> samples = Rtl::Supports<IEMList>(model->CreateObject("SampleList", nullptr, ""));
    // Samples S1 to S384 take positions 0 to 383, one for each well of the 16 by 24 block set up
    // below.
    for (int i = 0; i < 384; ++i) {
        Intf<IEMSample> s = Rtl::Supports<IEMSample>(model->CreateObject("EMSample", nullptr, "S" + std::to_string(i + 1)));
        s->SetPosition(i);
        samples->Add(Rtl::Supports<IEMRoot>(s).get(), true);
    }
    Intf<IEMList> subsets = Rtl::Supports<IEMList>(model->CreateObject("SampleSubsetList", nullptr, ""));
    Rtl::As<ISampleSubsetList>(subsets)->CreateDefaultSubset(Rtl::As<ISampleList>(samples).get(), "");
    Intf<IEMRoot> block = model->CreateObject("VKTBlockType", nullptr, "");
    Rtl::As<VKTModel::intVKTExpModel::IVKTBlockType>(block)->SetRowCount(16);
    Rtl::As<VKTModel::intVKTExpModel::IVKTBlockType>(block)->SetColCount(24);
    auto* form = Rtl::New<UiKit::TForm>();
    form->SetBounds(0, 0, 1280, 800);
    auto* selector = Rtl::New<VKTPanes::TfrmVKTSampleSelector>(form);
    selector->SetParent(form);
    selector->SetBounds(0, 0, 1280, 800);
    selector->Initialize(subsets.get(), samples.get(), nullptr);
    selector->SetContainer(Rtl::As<IEMContainer>(block).get());
    selector->SetSubsets(nullptr);
    selector->SetSubsets(subsets.get());
    Intf<TInfoList> info(Rtl::New<TInfoList>(384));
    selector->SetSocketInfoList(static_cast<ISocketInfoList*>(info.get()));
    form->Show();
    // Work queued by the setup and by Show runs here, outside the timing; there are several rounds
    // because a task may queue another.
    for (int i = 0; i < 5; ++i) Core::processPending();
    QWidget* plate = selector->MTP->Widget();
    // Made once at the plate's size, so that the loop times painting and not the allocation of the
    // image; each pass paints over the last one.
    QImage image(plate->size(), QImage::Format_ARGB32_Premultiplied);
    double slowest = 0;
    for (auto _ : state) {
        // Timed by hand beside the library's own clock, which reports an average: one slow repaint
        // would vanish in it, while slowest_ms keeps it.
        const auto t0 = std::chrono::steady_clock::now();
        QPainter painter(&image);
        plate->render(&painter);
        // Ended before the clock is read, so that whatever the painter still has to finish counts
        // as part of the repaint.
        painter.end();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        slowest = std::max(slowest, ms);
    }
    state.counters["slowest_ms"] = slowest;
    // The well count and the font size show what was painted: a plate with fewer wells or smaller
    // text would make the time look better than it is.
    state.counters["wells"] = selector->MTP->SocketCount();
    state.counters["font_pt"] = selector->InfoFontSize();
    form->Free();
}
BENCHMARK(BM_PlateSelector384WellsThreeLinesRepaint)->Unit(benchmark::kMillisecond);

// ---- The run pane following a 384-well, 6-channel run

namespace Instr = DeviceModel::intZDInstrument;
namespace VE = VKTModel::intVKTExpModel;
using Clock = std::chrono::steady_clock;

// The pane setting its refresh rate to the interval of the run's first two acquisitions, and keeping the highest
// rate it had after that.
class TBenchRunPane : public VKTPanes::TVKTRunPane {
    TN_CLASS(TBenchRunPane, VKTPanes::TVKTRunPane)
public:
    using VKTPanes::TVKTRunPane::TVKTRunPane;
    // The pane handles the article first, so the time taken here includes its own work on the
    // acquisition. If the first acquisition is noted at 1000 ms and the second at 1040 ms, SetRate
    // becomes 40 and the pane refreshes at that interval from then on.
    void ArticleHandler(BaseRuntime::IPubArticle* article) override {
        VKTPanes::TVKTRunPane::ArticleHandler(article);
        if (article->GetName() == "ART_PROT_ACQUISITION") {
            const auto now = Clock::now();
            if (++Acquisitions == 2) {
                SetRate = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - FirstAcquisition).count());
                // Two acquisitions within one millisecond give an interval of 0; the pane then
                // gets 1.
                SetRefreshRate(std::max(SetRate, 1));
            }
            if (Acquisitions == 1) FirstAcquisition = now;
        }
        // Checked on each article, not just on acquisitions, so that a rate the pane raises by
        // itself between two acquisitions is noticed too. Nothing is kept while SetRate is 0,
        // which leaves out the rate the pane started with.
        if (SetRate > 0) HighestRate = std::max(HighestRate, GetRefreshRate());
    }
    // The state is asked after the rebuild: only rebuilds that leave the pane cycling count, so
    // those made while the pane is set up or after the run has ended don't enter the number or the
    // slowest time.
    void RecreateCharts(bool force, bool onlyIfShown) override {
        const auto start = Clock::now();
        VKTPanes::TVKTRunPane::RecreateCharts(force, onlyIfShown);
        if (GetTBRunState() != DevicePanes::trCycling) return;
        ++Rebuilds;
        SlowestRebuild = std::max(SlowestRebuild, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // Widens the X side of the selection to the sample count before selecting all of it; the Z
    // count is passed back as it was.
    void SelectAllSamples(int samples) {
        BaseViews::ISelectionList* selection = GetAnalysisInfoObjectSource()->GetSelectedSampleInfo();
        selection->UpdateDimensions(samples, selection->GetZItemCount());
        selection->SelectAll(BaseViews::sdX);
    }
    // SetRate is in milliseconds and stays 0 until the second acquisition. The pane is made anew
    // for each run, so these numbers belong to one run.
    int Acquisitions = 0, SetRate = 0, HighestRate = 0, Rebuilds = 0;
    double SlowestRebuild = 0;
    Clock::time_point FirstAcquisition;
};

// Every message box answered Yes, and counted.
class TYesHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    // Counts over the life of the rig and is not set back between runs.
    int Asked = 0;
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string&, BaseRuntime::QblForms::TMsgDlgType,
                                                      BaseRuntime::QblForms::TMsgDlgButtons, int, int, bool*) override {
        ++Asked;
        return BaseRuntime::QblForms::mrYes;
    }
};

// Six channels, one per filter pair of the simulated plate.
constexpr int Channels[][2] = {{450, 500}, {490, 540}, {530, 580}, {570, 620}, {610, 660}, {650, 700}};

// A Vantor4 in the process with the application, the instrument manager and the plate model loaded as the program
// loads them, and the simulated plate of 384 wells as the active instrument.
struct TPlateRig {
    // Members are destroyed in reverse order, after the destructor's body has taken the connection
    // and the services down step by step. Store and Logs come first here so that they outlast the
    // rest.
    TnTest::TempFolder Logs;
    ModelTest::TStoreHarness Store;
    Intf<Instr::IInstrumentManager> Manager;
    Intf<BaseRuntime::INelkoEventLog> Events;
    Intf<BaseAppViews::TEMApplication> App;
    std::unique_ptr<ControllerTestKit::PlateSim> Sim;
    PlateRunKit::TSimulatedPlate Plate;
    TYesHost Answers;
    // Declared after Answers, whose address it holds: the registration ends before the host it
    // points to is gone.
    BaseRuntime::QblForms::TFormHostRegistration Registration{&Answers};
    TPlateRig() {
        // Paired with LeaveFastRuns, the last call of the destructor.
        PlateRunKit::EnterFastRuns(Logs.Path().string());
        // Found from the path of this source file: two steps up from
        // /src/bench/PlateRunPaneBench.cpp is /src, then down to the data folder. The source tree
        // must therefore still be in place when the benchmark runs.
        const std::filesystem::path data =
            std::filesystem::path(__FILE__).parent_path().parent_path() / "ui/instrument/testsupport/data/PlateModel.sxc";
        PlateRunKit::LoadPlateModel(data.string(), Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        PlateRunKit::SetBackupFolder(Store.Framework.ConfigFolder("KORAL_Experiment_Model"), Store.Temp.File("backup"));
        BaseRuntime::IVodConfigFolder* config = Store.Framework.ConfigFolder("VKT_Experiment_Model");
        // These values and the plate model are put into the configuration before Store.Start loads
        // the services, VKT_Experiment_Model among them.
        config->SetValueByName("TrayCurFluorIsAvailable", "1");
        config->SetValueByName("ExpHxIsAvailable", "1");
        Store.Start({"KORAL_XML_ImpExp", "KORAL_Instrument_Mgr", "VKT_Experiment_Model", "KORAL_Application"});
        Manager = Rtl::Supports<Instr::IInstrumentManager>(Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
        VKTModel::impVKTDevice::RegisterInstrumentVersions(Manager->GetHostEnv().get());
        Events = PlateRunKit::MemoryEventLog("BenchEvents", Logs.Path().string());
        // The framework is given the log before the login and before the application starts; the
        // destructor takes it away again before it drops Events.
        Store.Framework.N.EventLog = Events;
        PlateRunKit::AddInstrumentSubClass(Manager.get());
        Store.LoginAs("admin");
        App = Intf<BaseAppViews::TEMApplication>(Rtl::New<BaseAppViews::TEMApplication>());
        App->Initialize();
        App->Loaded();
        // The connection is made explicitly by ConnectSimulatedPlate below, once the application
        // is up.
        Manager->SetAutoConnectActiveInstrument(false);
        // The simulator's fastest rate: a step per millisecond, a well's values of all 384 wells in one packet.
        std::vector<std::string> extra = PlateRunKit::PlateArguments("PLATE-384", true);
        for (const char* a : {"--block-type", "2", "--wells", "384", "--values-per-packet", "384", "--step-ms", "1"}) extra.emplace_back(a);
        Plate = PlateRunKit::ConnectSimulatedPlate(Sim, "Bench plate", "SN-BENCH", Manager.get(),
                                                   App->GetDispatcher().get(),
                                                   Store.Mgr->GetFolderSystem()->GetInstrumentsFolder().get(), extra);
    }
    // Takes things down against the order of the constructor: first the plate's connection, while
    // the main loop and the services still work, then the application, the manager and the log,
    // then the store. The simulator goes after them, so that it is there to the end of the
    // disconnect.
    ~TPlateRig() {
        // The entity is null when the constructor never got as far as a plate; there is nothing to
        // disconnect then.
        if (Plate.Entity && Plate.Entity->GetState() != Instr::isDisconnected) {
            Plate.Entity->Disconnect(false);
            // The new state arrives through the main loop, so the wait has to pump it. After 10
            // seconds the teardown goes on regardless.
            Core::pumpUntil([&] { return Plate.Entity->GetState() == Instr::isDisconnected; }, 10000);
        }
        // Drops the references to the plate before the application and the manager it was
        // connected through.
        Plate = {};
        App->Shutdown();
        App = nullptr;
        Manager = nullptr;
        Store.Framework.N.EventLog = nullptr;
        Events = nullptr;
        Store.Stop();
        Sim.reset();
        PlateRunKit::LeaveFastRuns();
    }
};

// A holder instead of a plain static rig, so that main can destroy the rig while the Qt
// application still lives. It is empty until the run benchmark first needs it, so running just the
// selector benchmark starts no simulator.
std::unique_ptr<TPlateRig>& RigHolder() {
    static std::unique_ptr<TPlateRig> rig;
    return rig;
}

// A filed, write-locked plate experiment of 384 wells, six channels and one amplification of 200 cycles.
Intf<IEMRoot> MakePlateExperiment(TPlateRig& rig, int number) {
    Intf<IEMRoot> root = PlateRunKit::NewAmplificationExperiment("Bench run " + std::to_string(number), "Six", 200, 0);
    VKTModel::impVKTRun::TVKTRunProgramList* programs = PlateRunKit::ProgramsOf(root.get());
    Intf<VE::IVKTBlockType> block = programs->GetBlockType();
    block->SetRowCount(16);
    block->SetColCount(24);
    block->SetId("bt384TC5");
    Intf<BaseModel::IDetectionFormat> format = programs->GetDetectionFormats()->GetDefaultFormat();
    // Each pair gives one active channel named after its two wavelengths, "450/500" for the first,
    // with an integration time of 200 under a maximum of 800.
    for (const auto& wl : Channels) {
        Intf<BaseModel::IChannel> ch = Rtl::As<BaseModel::IChannelList>(format)->AddNewChannel(
            std::to_string(wl[0]) + "/" + std::to_string(wl[1]));
        ch->SetActive(true);
        ch->SetExcitationWL(wl[0]);
        ch->SetEmissionWL(wl[1]);
        Rtl::As<VE::IVKTChannel>(ch)->SetIntegrationTime(200);
        Rtl::As<VE::IVKTChannel>(ch)->SetMaxIntegrationTime(800);
    }
    Rtl::As<BaseModel::IEMExperiment>(root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(384);
    // Filed first, then locked, as the lock is taken through the persistence manager on the stored
    // object. The caller releases the lock when it has finished with the experiment.
    rig.Store.Folder("Data/Work")->AddEntry(root.get(), "bench");
    rig.Store.Mgr->LockObject(Rtl::As<BaseModel::IBasePersistenceCapable>(root).get(), BaseModel::lmWrite);
    return root;
}

// Each pass files a new experiment, builds a pane on it, starts the run through the pane's own
// action and pumps the main loop until the pane says it is done. The library's time spans all of
// that, setup included; the figures of interest are the counters.
void BM_Plate384Wells6ChannelRunWithTheDataTabOpen(benchmark::State& state) {
    if (!RigHolder()) RigHolder() = std::make_unique<TPlateRig>();
    TPlateRig& rig = *RigHolder();
    if (!rig.Plate.Connected) {
        state.SkipWithError("the simulated plate did not connect");
        return;
    }
    // Static, so that the names "Bench run 1", "Bench run 2" and so on don't repeat when the
    // library calls the function again.
    static int number = 0;
    for (auto _ : state) {
        Intf<IEMRoot> experiment = MakePlateExperiment(rig, ++number);
        // A plain pointer into the experiment, good for as long as the experiment reference of
        // this pass is held.
        VKTModel::impVKTRun::TVKTRun* run = PlateRunKit::RunOf(experiment.get());
        // Takes the place of the run's backup handler before the start, so that backups don't add
        // to the load on the main loop.
        Intf<BaseModel::IAutoBackupHandler> backup(Rtl::New<PlateRunKit::TNoRunBackup>());
        run->SetAutoBackupHandler(backup.get());
        auto* form = Rtl::New<UiKit::TForm>();
        form->SetBounds(0, 0, 1100, 760);
        auto* pane = Rtl::New<TBenchRunPane>(form);
        pane->SetParent(form);
        pane->SetBounds(0, 0, 1100, 760);
        pane->SetViApplication(static_cast<BaseViews::IEMApplication*>(rig.App.get()));
        pane->SetEMRoot(Rtl::As<IEMRoot>(Intf<BaseModel::IBaseRun>(run)).get());
        pane->SetTemplateObject(Rtl::As<IEMRoot>(run->GetProtocol()->GetPrograms()).get());
        pane->SelectAllSamples(384);
        pane->Initialize();
        pane->AfterInsertIntoFrame(nullptr);
        // The left chart shows the tray and the right one the exposure history, the two views
        // whose drawing is to weigh on the main loop during the run.
        pane->LeftChart->SetActiveDesigner(pane->TrayCurFluorDesigner);
        pane->RightChart->SetActiveDesigner(pane->ExposureHxDesigner);
        form->Show();
        // Lets the work left by the setup run out, for at most a second, so that it doesn't delay
        // the first probes.
        BenchSupport::PumpUntil([] { return !Core::hasPending(); }, 1000);

        // The condition is true just while the pane is cycling. It holds the bare pane pointer, so
        // Stop must come before the form is freed.
        BenchSupport::TMainLoopProbes probes([pane] { return pane->GetTBRunState() == DevicePanes::trCycling; });
        // The start is made from code, with the actions brought up to date first so that the Start
        // action reflects the present state of the run.
        pane->RunStartable();
        pane->aclRun->UpdateActions();
        pane->actRunStart->Execute();
        // Read right after the start. Nothing in this function turns the page, so the counter
        // tells whether the pane opened the tab at index 1 by itself.
        const bool dataTab = pane->Pages->ActivePageIndex() == 1;
        // Waits at most five minutes. A run that takes longer still reports its counters, with
        // completed at 0.
        const bool ended = BenchSupport::PumpUntil([&] { return pane->GetTBRunState() == DevicePanes::trDone; }, 300000);
        // Stopped before the queue is emptied, so that the work left at the end of the run isn't
        // probed.
        probes.Stop();
        BenchSupport::PumpUntil([] { return !Core::hasPending(); }, 1000);
        // Called before the size of the matrix is read, so that exposure_lines counts what the
        // designer holds with all its designs displayed.
        pane->ExposureHxDesigner->DisplayAllDesigns();
        probes.Report(state);
        state.counters["refresh_ms"] = pane->SetRate;
        state.counters["acquisitions"] = pane->Acquisitions;
        state.counters["rebuilds"] = pane->Rebuilds;
        state.counters["slowest_rebuild_ms"] = pane->SlowestRebuild;
        // Compared with the value really passed to SetRefreshRate, hence the same lower limit of
        // 1. With a set rate of 40 and a highest rate of 80 the counter is 1: the pane slowed its
        // own refreshing.
        state.counters["rate_raised"] = pane->HighestRate > std::max(pane->SetRate, 1) ? 1 : 0;
        state.counters["data_tab"] = dataTab ? 1 : 0;
        // Rows times columns, 16 * 24 = 384 when the whole tray is shown.
        state.counters["tray_wells"] = pane->TrayCurFluorDesigner->GetRows() * pane->TrayCurFluorDesigner->GetCols();
        state.counters["exposure_lines"] = double(pane->ExposureHxDesigner->Matrix().size());
        state.counters["questions"] = rig.Answers.Asked;
        // Needs both: the pane reached its done state in time and the run itself is completed. A
        // run that ended in another state gives 0.
        state.counters["completed"] = ended && run->GetState() == BaseModel::rsCompleted ? 1 : 0;
        // The form goes first, with the pane that shows the run; the experiment is unlocked after
        // that.
        form->Free();
        rig.Store.Mgr->UnlockObject(Rtl::As<BaseModel::IBasePersistenceCapable>(experiment).get());
    }
}
// One pass is a whole run of 200 cycles, so the count is fixed at one. Real time is used because
// much of the run is spent waiting for the simulator, which processor time would leave out.
BENCHMARK(BM_Plate384Wells6ChannelRunWithTheDataTabOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Made after the Qt application and so destroyed before it.
    AppHostQt::TQtApplicationHost host;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Has to happen here: the rig's destructor pumps the main loop while it disconnects, which
    // needs the host and the Qt application that end with main.
    RigHolder().reset();
    return 0;
}
