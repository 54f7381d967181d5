// The sample table of a sample analysis pane on Qt's offscreen platform: 384 analysis samples of the analysis
// tests' own family with 16 target-information columns besides the four of the pane (20 columns), scrolled page by
// page; each page's repaint is timed and the slowest page is reported (aim: none over 16 ms).
// Second case: a threaded analysis pane on the same analysis takes 1,000 change notifications raised on a worker
// thread; the time from the worker's start until the main loop has handled the last of them is reported, and the
// order in which they reached the pane is checked (aim: 20 ms).

#include "analysis/ui/panes/fSampleAnalysisPane.h"
#include "analysis/ui/panes/fThreadedAnalysisPane.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impExpModelExtension.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/TreeList.h"

#include "bench/KeptRigs.h"
#include "bench/PageScroll.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AnalysisKit;
using Rtl::Intf;

constexpr std::int32_t SampleCount = 384;
constexpr int TargetColumns = 16;

// The family's extension: target information on, 16 target properties (the sample notes and 15 the samples lack).
class TBenchExtension : public BaseModel::TExpModelExtension {
    TN_CLASS(TBenchExtension, BaseModel::TExpModelExtension)
public:
    Intf<BaseRuntime::IObjectClass> GetExperimentObjectClass() override {
        return Schema()->FindObjectClass("AnlsKitExperiment");
    }
    bool GetShowSampleTargetInfo() override { return true; }
    void GetTargetInfoProperties(Rtl::TStrings* list) override {
        list->Clear();
        list->Add("Notes");
        for (int i = 1; i < TargetColumns; ++i) list->Add("Target " + std::to_string(i));
    }
};
const Rtl::TClassAliasRegistrar RegisterExtension(TBenchExtension::StaticClass(), "AnlsBenchKitExtension");

struct TRig {
    TnTest::TServiceHarness Framework;
    Intf<IEMRoot> Root;
    Intf<ICoreAnalysis> Analysis;
    Rtl::TOwned<AnalysisPanes::TSampleAnalysisPane> Pane;
    TRig() {
        Core::setMainThread();
        Framework.Load("Schema");
        Framework.Load("KORAL_Experiment_Model");
        Framework.Manager->AfterLoad();
        Framework.Load("AnlsBenchKitExtension");
        RegisterKitSampleAnalysisTypes();
        Root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Bench run");
        auto* experiment = ObjectOf<TKitExperiment>(Root);
        experiment->GetAnlsAndSampleInfo()->SetSampleInfoCount(SampleCount);
        for (std::int32_t p = 0; p < SampleCount; ++p)
            experiment->GetAnlsAndSampleInfo()->GetSampleInfo(p)->PropertyByType("Notes", -1)->SetAsString(
                "well " + std::to_string(p));
        Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
        Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
        acquisitions->Initialize(SampleCount, 3);
        TCycle* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = 1;
        for (std::int32_t p = 0; p < SampleCount; ++p) {
            auto* reading = Rtl::New<TFloatFloAcquisition>();
            reading->SampleNo = static_cast<std::uint32_t>(p);
            cycle->AddAcquisition(reading);
        }
        acquisitions->AddCycle(cycle, false);
        experiment->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        experiment->Run()->CompletedProgramNo = 0;
        Intf<AnalysisModel::IProgramSetupInfo> setup =
            Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(experiment)),
                          experiment->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
        setup->SetSubset(experiment->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Analysis = experiment->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
        Pane.reset(Rtl::New<AnalysisPanes::TSampleAnalysisPane>());
        Pane->SetEMRoot(Rtl::As<IEMRoot>(Analysis).get());
        Pane->Initialize();
        Pane->EvaluateAccessRights();
        QWidget* w = Pane->Widget();
        w->resize(1200, 700);
        w->show();
        Core::processPending();
        QApplication::processEvents();
    }
};

TRig& Rig() { return BenchSupport::Kept<TRig>(); }

// Each iteration scrolls through the whole table page by page and paints every page into an image.
void BM_ScrollSamplePaneTable(benchmark::State& state) {
    TRig& rig = Rig();
    UiKit::TTreeList* tree = rig.Pane->SampleTreeList;
    BenchSupport::TPageScroll scroll(tree);
    for (auto _ : state) scroll.Pass();
    scroll.Report(state);
}
BENCHMARK(BM_ScrollSamplePaneTable)->Unit(benchmark::kMillisecond);

constexpr int NotificationCount = 1000;

// A threaded pane that records, on the main thread, the notifications that reach its handling.
class TBenchThreadedPane : public AnalysisPanes::TThreadedAnalysisPane {
    TN_CLASS(TBenchThreadedPane, AnalysisPanes::TThreadedAnalysisPane)
public:
    using AnalysisPanes::TThreadedAnalysisPane::TThreadedAnalysisPane;
    std::vector<std::string> Handled;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override {
        if (Core::isMainThread()) Handled.push_back(propertyName);
        AnalysisPanes::TThreadedAnalysisPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    }
};
const Rtl::TClassRegistrar RegisterBenchThreadedPane(TBenchThreadedPane::StaticClass());

struct TThreadedRig {
    Rtl::TOwned<TBenchThreadedPane> Pane{Rtl::New<TBenchThreadedPane>()};
    explicit TThreadedRig(TRig& rig) {
        Pane->SetEMRoot(Rtl::As<IEMRoot>(rig.Analysis).get());
        Pane->Initialize();
        Pane->EvaluateAccessRights();
        Core::processPending();
    }
};

// Each iteration: a worker raises 1,000 notifications while the main loop handles them as they arrive; the
// iteration ends when the last one was handled. The pane must see them in the order the worker raised them.
void BM_WorkerNotificationsReachThePane(benchmark::State& state) {
    TRig& rig = Rig();
    TBenchThreadedPane* pane = BenchSupport::Kept<TThreadedRig>(rig).Pane.get();
    std::vector<std::string> names;
    names.reserve(NotificationCount);
    for (int i = 0; i < NotificationCount; ++i) names.push_back("Progress " + std::to_string(i));
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(rig.Analysis);
    double slowest = 0;
    bool inOrder = true;
    for (auto _ : state) {
        pane->Handled.clear();
        pane->Handled.reserve(NotificationCount);
        const auto t0 = std::chrono::steady_clock::now();
        std::thread worker([&] {
            for (const std::string& name : names) pane->HandleAnalysisChanged(nullptr, root.get(), name, BaseStore::mtUpdate);
        });
        const bool done = Core::pumpUntil([&] { return pane->Handled.size() >= names.size(); }, 10000);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worker.join();
        if (!done || pane->Handled != names) {
            inOrder = false;
            state.SkipWithError("the notifications did not all reach the pane in their order");
            break;
        }
        slowest = std::max(slowest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["in_order"] = inOrder ? 1 : 0;
    state.counters["notifications"] = NotificationCount;
}
BENCHMARK(BM_WorkerNotificationsReachThePane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchSupport::FreeKept(); // the rigs' windows go before the application object
    return 0;
}
