// The thermocycler run pane following a carousel run on the carousel simulator (its clock at a twentieth), with
// the Data tab open and the charts' refresh rate set to the run's acquisition interval, on Qt's offscreen platform
// over a Vantor4 in the benchmark's process. A thread posts a probe to the main loop every 5 ms while the run
// cycles; the counters give the probes' latency (aim: p99 at most 16 ms) and whether the pane raised its refresh
// rate (aim: never, "rate_raised" 0), with the charts' rebuilds while cycling, the slowest of them, the most
// points the three charts held and the most the fluorescence-history lines held (the run's store follows its
// acquisitions while it measures, so the rebuilds draw them). Qt's event loop drives the main loop, as in the program.

#include "app/application/impZDApplication.h"
#include "bench/MainLoopProbes.h"
#include "instrument/carousel/impTNExpModel.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/testsupport/CarouselTestKit.h"
#include "instrument/intATInstrument.h"
#include "model/intDUDuvModelSvc.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/Controls.h"
#include "qt/apphost/AppHostQt.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/instrument/fATRunPane.h"
#include "ui/instrument/views/impRunCharts.h"
#include "ui/viewkit/CUIControls.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace DevicePanes;
using Rtl::Intf;
using BaseModel::IBaseRun;
namespace Instr = DeviceModel::intZDInstrument;
namespace AT = DeviceModel::intATInstrument;
using Clock = std::chrono::steady_clock;

class TNoBackup : public Rtl::TInterfacedObject, public BaseModel::IAutoBackupHandler {
    TN_CLASS(TNoBackup, Rtl::TInterfacedObject, BaseModel::IAutoBackupHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void AutoBackupExperiment(Rtl::IInterface*) override {}
    void DeleteAutoBackup() override {}
};

// The pane setting its refresh rate to the interval of the run's first two acquisitions, and keeping the highest
// rate it had after that.
class TBenchRunPane : public TATRunPane {
    TN_CLASS(TBenchRunPane, TATRunPane)
public:
    using TATRunPane::TATRunPane;
    void ArticleHandler(BaseRuntime::IPubArticle* article) override {
        TATRunPane::ArticleHandler(article);
        if (article->GetName() == "ART_PROT_ACQUISITION") {
            const auto now = Clock::now();
            if (++Acquisitions == 2) {
                SetRate = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - FirstAcquisition).count());
                SetRefreshRate(std::max(SetRate, 1));
            }
            if (Acquisitions == 1) FirstAcquisition = now;
        }
        if (SetRate > 0) HighestRate = std::max(HighestRate, GetRefreshRate());
    }
    // The charts' rebuilds while the run cycles, the slowest of them, and the points the three charts show.
    void RecreateCharts(bool force, bool onlyIfShown) override {
        const auto start = Clock::now();
        TATRunPane::RecreateCharts(force, onlyIfShown);
        if (GetTBRunState() != trCycling) return;
        ++Rebuilds;
        SlowestRebuild = std::max(SlowestRebuild, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        MostPoints = std::max(MostPoints, Points());
        MostHistoryPoints = std::max(MostHistoryPoints, HistoryPoints());
    }
    // All samples chosen in the Data tab, as the experiment window's sample grid has them.
    void SelectAllSamples(int samples) {
        BaseViews::ISelectionList* selection = GetAnalysisInfoObjectSource()->GetSelectedSampleInfo();
        selection->UpdateDimensions(samples, selection->GetZItemCount());
        selection->SelectAll(BaseViews::sdX);
    }
    int Points() const {
        int points = 0;
        for (const auto* chart : {TopChart, LeftChart, RightChart})
            for (int i = 0; i < chart->SeriesCount(); ++i) points += chart->Series(i)->Count();
        return points;
    }
    // The points of the charts that show the fluorescence history.
    int HistoryPoints() {
        int points = 0;
        for (auto* chart : {TopChart, LeftChart, RightChart})
            if (chart->GetActiveDesigner().get() == static_cast<BaseViews::IChartDesigner*>(FluorHistDesigner))
                for (int i = 0; i < chart->SeriesCount(); ++i) points += chart->Series(i)->Count();
        return points;
    }
    int Acquisitions = 0, SetRate = 0, HighestRate = 0, Rebuilds = 0, MostPoints = 0, MostHistoryPoints = 0;
    double SlowestRebuild = 0;
    Clock::time_point FirstAcquisition;
};

struct TRig {
    TnTest::TempFolder Folder;
    ModelTest::TStoreHarness Store;
    Intf<BaseAppViews::TEMApplication> App;
    std::unique_ptr<CarouselTesting::TClockScale> Scale;
    std::unique_ptr<CarouselTesting::TCarouselSim> Sim;
    Intf<Instr::IEMInstrument> Instrument;
    Intf<Instr::IEMKnownInstrument> Known;
    TRig() {
        Core::setMainThread();
        TNModel::SetTNS4IniFolder(Folder.Path().string());
        Store.Start({"KORAL_Instrument_Mgr", "TNS4_Experiment_Model"});
        Store.LoginAs("admin");
        App = Intf<BaseAppViews::TEMApplication>(Rtl::New<BaseAppViews::TEMApplication>());
        App->Initialize();
        App->Loaded();
        Scale = std::make_unique<CarouselTesting::TClockScale>(5);
        Sim = CarouselTesting::StartSeriesSim(Folder, {"time-scale=5", "serials=8140,9"});
        ModelPort::SetComPortDevicePath("COM6", Sim->SlavePath());
        Instrument = Rtl::As<Instr::IEMInstrument>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Bench carousel"));
        Instrument->SetIOPortName("COM6");
        Instrument->GetOperationLog()->Append(false);
        Store.Mgr->GetFolderSystem()->GetInstrumentsFolder()->AddEntry(Instrument.get(), "");
        Instrument->Connect(Instr::InstrumentManager()->GetComputer().get(), App->GetDispatcher().get(), true, false,
                            false);
        Instrument->Disconnect(false);
        Store.Mgr->SaveObject(Instrument.get(), "", false);
        Known = Instr::InstrumentManager()->GetComputer()->AcquireKnownInstrument(Instrument.get());
        Core::processPending();
    }
    ~TRig() {
        try {
            Instrument->Disconnect(true);
        } catch (...) {
        }
        Known = nullptr;
        Instrument = nullptr;
        Sim.reset();
        Scale.reset();
        App->Shutdown();
        App = nullptr;
        Store.Stop();
        TNModel::SetTNS4IniFolder("");
    }
};

std::unique_ptr<TRig>& RigHolder() {
    static std::unique_ptr<TRig> rig;
    return rig;
}

TRig& Rig() {
    if (!RigHolder()) RigHolder() = std::make_unique<TRig>();
    return *RigHolder();
}

// A stored, write-locked carousel experiment of eight samples and one quantification program of 40 cycles.
Intf<BaseStore::IEMRoot> MakeExperiment(TRig& rig, int number) {
    Intf<BaseStore::IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
        "TNExperiment", nullptr, "Bench run " + std::to_string(number));
    Intf<IBaseRun> run = Rtl::Supports<BaseModel::IExperimentDataSource>(root)->GetRun();
    auto* list = dynamic_cast<TNModel::TTNRunProgramList*>(
        Rtl::As<BaseStore::IEMRoot>(run->GetProtocol()->GetPrograms())->GetObject());
    list->SetInstrumentSubClass(Rtl::Supports<Instr::IEMInstrumentSubClass>(
                                    Instr::InstrumentManager()->GetInstrumentSubClasses()->ByObjectName("TN 1.3 0S"))
                                    .get());
    list->UpdateChannelCount();
    while (list->GetCount() > 0) list->Delete(0);
    Intf<BaseModel::IEMRunProgram> program = list->CreateProgram();
    Rtl::As<BaseStore::IEMRoot>(program)->Clear(false, true);
    Rtl::As<BaseModel::IEMNamedObject>(program)->SetName("Amplification");
    list->Add(Rtl::As<BaseStore::IEMRoot>(program).get(), false);
    program->SetAnalysisMode("Quantification");
    program->SetCycles(40);
    Intf<AT::IATRunSegment> segment = Rtl::As<AT::IATRunSegment>(program->GetSegments()->GetSegments(0));
    segment->SetTarget(60);
    segment->SetHold(1);
    segment->SetAcquisitionMode(1);
    Rtl::As<BaseModel::IEMExperiment>(root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(8);
    list->SetMaxPositionsToSeek(8);
    list->SetSeekTemp(40);
    rig.Store.Folder("Data/Work")->AddEntry(root.get(), "bench");
    rig.Store.Mgr->LockObject(Rtl::As<BaseModel::IBasePersistenceCapable>(root).get(), BaseModel::lmWrite);
    return root;
}

void BM_CarouselRunWithTheDataTabOpen(benchmark::State& state) {
    TRig& rig = Rig();
    static int number = 0;
    for (auto _ : state) {
        Intf<BaseStore::IEMRoot> experiment = MakeExperiment(rig, ++number);
        Intf<IBaseRun> run = Rtl::Supports<BaseModel::IExperimentDataSource>(experiment)->GetRun();
        Intf<TNoBackup> backup(Rtl::New<TNoBackup>());
        dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(run.get()))
            ->SetAutoBackupHandler(backup.get());
        auto* form = Rtl::New<UiKit::TForm>();
        form->SetBounds(0, 0, 640, 400);
        auto* pane = Rtl::New<TBenchRunPane>(form);
        pane->SetParent(form);
        pane->SetBounds(0, 0, 640, 400);
        pane->SetViApplication(static_cast<BaseViews::IEMApplication*>(rig.App.get()));
        pane->SetEMRoot(Rtl::Supports<BaseStore::IEMRoot>(run).get());
        pane->SetTemplateObject(Rtl::Supports<BaseStore::IEMRoot>(run->GetProtocol()->GetPrograms()).get());
        pane->SelectAllSamples(8);
        pane->Initialize();
        form->Show();
        BenchSupport::PumpUntil([] { return !Core::hasPending(); }, 1000);
        for (int i = 0; i < pane->cobInstruments->ItemCount(); ++i)
            if (pane->cobInstruments->Items(i) == pane->FormatComboItem(rig.Known.get())) pane->cobInstruments->SetItemIndex(i);

        // Probes posted from a thread every 5 ms; only those handled while the run cycles count.
        BenchSupport::TMainLoopProbes probes([pane] { return pane->GetTBRunState() == trCycling; });
        pane->aclRun->UpdateActions();
        pane->actRunStart->Execute();
        const bool dataTab = pane->Pages->ActivePageIndex() == 1;
        const bool ended = BenchSupport::PumpUntil([&] { return pane->GetTBRunState() == trDone; }, 120000);
        probes.Stop();
        BenchSupport::PumpUntil([] { return !Core::hasPending(); }, 1000);
        probes.Report(state);
        state.counters["refresh_ms"] = pane->SetRate;
        state.counters["rebuilds"] = pane->Rebuilds;
        state.counters["slowest_rebuild_ms"] = pane->SlowestRebuild;
        state.counters["chart_points"] = pane->MostPoints;
        state.counters["fluor_history_points"] = pane->MostHistoryPoints;
        state.counters["rate_raised"] = pane->HighestRate > std::max(pane->SetRate, 1) ? 1 : 0;
        state.counters["data_tab"] = dataTab ? 1 : 0;
        state.counters["completed"] = ended && Rtl::As<Instr::IEMRun>(run)->GetState() == BaseModel::rsCompleted ? 1 : 0;
        form->Free();
        rig.Store.Mgr->UnlockObject(Rtl::As<BaseModel::IBasePersistenceCapable>(experiment).get());
        try {
            if (Intf<Instr::IEMInstrument> used = Rtl::As<Instr::IEMRun>(run)->GetInstrument()) used->Disconnect(true);
        } catch (...) {
        }
    }
}
BENCHMARK(BM_CarouselRunWithTheDataTabOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    AppHostQt::TQtApplicationHost host;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RigHolder().reset();
    return 0;
}
