// The sample table of a 384-sample experiment on Qt's offscreen platform: a 20-column grid scrolled page by page
// (each page's repaint timed; the slowest page is reported), one selection change reaching a chart's sample
// designer, the grid and the selector through the shared selection list, and 384 property edits that give one
// deferred refresh of the grid's source.

#include "ui/charts/uZDChartDesigners.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/samples/uEMTableBroker.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/uModelClassIds.h"
#include "platform/core/MainLoop.h"

#include "bench/KeptRigs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

using namespace BaseViews;
using namespace BaseModel;
using BaseStore::IEMList;
using BaseStore::IEMRoot;
using Rtl::Intf;

// One object stands for the run, its protocol and its one-entry program list, so the walk from run
// to protocol to programs to detection format ends where it began, with only Format and Container
// behind it.
class TBenchRun : public TEMNamedObject, public IBaseRun, public IBaseRunProtocol, public IBaseRunProgramList {
    TN_CLASS(TBenchRun, TEMNamedObject, IBaseRun, IBaseRunProtocol, IBaseRunProgramList)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    Intf<IDetectionFormat> Format;
    Intf<IEMContainer> Container;
    // Both fields are filled before the inherited Constructed runs, so anything that step asks of
    // the run already finds them. The format gets the run as its owner; the container has no owner
    // and lives through the Container reference.
    void Constructed() override {
        Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
        Format = Rtl::As<IDetectionFormat>(model->CreateObject("DetectionFormat", AsEMRoot(), "Format"));
        for (int c = 0; c < 2; ++c) Rtl::As<IChannelList>(Format)->AddNewChannel("Dye " + std::to_string(c));
        Container = Rtl::As<IEMContainer>(model->CreateObject("EMContainer", nullptr, ""));
        TEMNamedObject::Constructed();
    }
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(this); }
    void SetExperiment(Rtl::IInterface*) override {}
    TEMRunState GetState() override { return rsNotStarted; }
    Intf<IBaseRunProgramList> GetPrograms() override { return Intf<IBaseRunProgramList>(this); }
    std::int32_t GetCount() override { return 1; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return Container; }
};

class TBenchExperiment : public TEMExperiment {
    TN_CLASS(TBenchExperiment, TEMExperiment)
protected:
    // The run is made through the model service with this experiment as its owner, so the service
    // must be loaded before the experiment first needs a run.
    Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(intDUDuvModelSvc::ExpModel()->CreateObject(&TBenchRun::StaticClass(), AsEMRoot(), "Run"));
    }
};

// These three objects are built during static initialisation, in this order, so both classes and
// their ids are known before main runs and the rig can ask for "BenchExperiment" by id.
const Rtl::TClassRegistrar RegisterBenchRun(TBenchRun::StaticClass());
const Rtl::TClassRegistrar RegisterBenchExperiment(TBenchExperiment::StaticClass());
const TModelClassIdsRegistrar BenchClassIds({
    {"BenchExperiment", "Experiment of the sample table benchmark", "Experiment", &TBenchExperiment::StaticClass()},
    {"BenchRun", "Run of the sample table benchmark", "Other", &TBenchRun::StaticClass()},
});

class TBenchSelector : public TfrmSampleSelector {
    TN_CLASS(TBenchSelector, TfrmSampleSelector)
public:
    using TfrmSampleSelector::TfrmSampleSelector;
};

class TBenchChart : public TBaseDesignedChart {
    TN_CLASS(TBenchChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// Only content notifications are counted; other kinds pass through unnoticed. The count grows
// until the user of the counter resets it.
struct TCounter : ViewKit::IQblSourceNotifiee {
    int Content = 0;
    void SourceChanged(ViewKit::TQblObjectSource*, int kind, int, int, const Rtl::Variant&) override {
        if (kind == ViewKit::sckContent) ++Content;
    }
};

// One pass may queue work for the next, so several are made. The number is a fixed bound: the loop
// does not check that the queue is empty.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// The experiment, the selector of all 384 samples, the chart, the 20-column grid.
struct TRig {
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IEMRoot> Root;
    Intf<IAnlsAndSampleInfo> Info;
    // The raw pointers from here down are components created with Form as their owner, and Form
    // itself is deleted by the destructor. None may be deleted separately.
    UiKit::TForm* Form = nullptr;
    TSelectionList* Shared = nullptr;
    TBenchSelector* Selector = nullptr;
    TBenchChart* Chart = nullptr;
    TAnlsInfoObjectSource* Source = nullptr;
    UiKit::TTreeList* Tree = nullptr;
    TDxSampleTblBroker* Grid = nullptr;

    // The order matters: services are loaded and told so before the experiment is created, the
    // sample count is set before the selector takes the sample list, and the selector comes before
    // the sources that read its working samples.
    TRig() {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
        Root = Service->CreateObject("BenchExperiment", nullptr, "Bench");
        auto* experiment = dynamic_cast<TBenchExperiment*>(Root->GetObject());
        Info = experiment->GetAnalysisAndSampleInfo();
        Info->SetSampleInfoCount(384);
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 1280, 800);
        Shared = Rtl::New<TSelectionList>(Form);
        // The chart's designer link below finds this list and the designer by name, so these
        // strings must match the ones stored in the link.
        Shared->SetName("Selections1");
        Selector = Rtl::New<TBenchSelector>(Form);
        Selector->Initialize(experiment->GetSubsets().get(), experiment->GetSamples().get(), nullptr);
        Selector->SetSelectionList(Shared);
        Selector->SetActiveSubsetIndex(0);
        auto* samples = Rtl::New<TEMListObjectSource>(Form);
        // The items belong to the selector's working list, so this source must not own them.
        samples->SetIsOwnerOfItems(false);
        samples->SetEMList(Selector->WorkingSamples());
        samples->SetActive(true);
        auto* designer = Rtl::New<TSampleObjListAwareDesigner>(Form);
        designer->SetName("Designer1");
        Chart = Rtl::New<TBenchChart>(Form);
        Chart->SetName("Chart1");
        Chart->SetParent(Form);
        Chart->SetBounds(0, 0, 640, 400);
        // The link is filled in while the chart is marked as loading, and Loaded follows once both
        // names are set and both named components exist.
        Chart->Loading = true;
        TDesignerLink* link = Chart->DesignerLinks().Add();
        link->Designer_ = "Designer1";
        link->Selections_ = "Selections1";
        Chart->Loaded();
        designer->SetActive(true);
        Chart->SetLinkIndex(0);
        designer->SetSampleObjectList(samples);
        Intf<IEMIntegerSet> channels = Info->GetSelectedChannels();
        Source = Rtl::New<TAnlsInfoObjectSource>(Form);
        Source->SetShowVisibleTableSamples(false);
        Source->SetAnalysisAndSampleInfo(Info.get());
        Source->SetSelectedSamples(Selector->WorkingSamples());
        // This is the same list the selector and the chart's link use, which is why one toggle
        // reaches all three views.
        Source->SetSelection(Shared);
        Source->SetActive(true);
        Tree = Rtl::New<UiKit::TTreeList>(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(0, 400, 1280, 400);
        Grid = Rtl::New<TDxSampleTblBroker>(Form);
        // Property names repeat when the source has fewer than 20, while the "c" number keeps the
        // columns distinct: with 8 properties, columns 0, 8 and 16 show the same one under c0, c8
        // and c16.
        for (int i = 0; i < 20; ++i) {
            const std::string name = Source->GetPropertyNames(i % Source->GetPropertyCount());
            Grid->Columns.push_back("c" + std::to_string(i) + "=" + name);
        }
        Grid->SetTreeList(Tree);
        Grid->SetObjectSource(Source);
        Grid->SetSelection(Source->GetSelectedSampleInfo());
        // Every sample starts selected, and pending work is run here so that it does not fall into
        // the first timed iteration.
        Shared->SelectAll(sdAll);
        Pump();
    }
    // The form goes first because its components refer to the experiment's lists; pending work is
    // then run while the model still exists. Framework is the first member declared, so it is
    // destroyed after the interface references have been cleared.
    ~TRig() {
        delete Form;
        Pump();
        Info = nullptr;
        if (Root) Root->Finalize();
        Root = nullptr;
        Service = nullptr;
    }
};

TRig& Rig() { return BenchSupport::Kept<TRig>(); }

// Each iteration scrolls through the whole table page by page and paints every page into an image; the slowest
// page's repaint is a counter (aim: no page over 16 ms).
void BM_ScrollSampleTable(benchmark::State& state) {
    TRig& rig = Rig();
    // The tree view may be a child of the tree's widget or that widget itself. With neither, the
    // whole widget is painted and each iteration counts one page.
    QTreeView* view = rig.Tree->Widget()->findChild<QTreeView*>();
    if (!view) view = qobject_cast<QTreeView*>(rig.Tree->Widget());
    QWidget* target = view ? view->viewport() : rig.Tree->Widget();
    QImage image(target->size(), QImage::Format_ARGB32);
    double slowest = 0;
    int pages = 0;
    for (auto _ : state) {
        QScrollBar* bar = view ? view->verticalScrollBar() : nullptr;
        const int last = bar ? bar->maximum() : 0;
        // A page step of 0 would keep value at 0 and never end the loop, so the step is at least
        // 1.
        const int step = bar ? std::max(1, bar->pageStep()) : 1;
        // The end is tested after painting, so the bottom page is included and a table without
        // scrolling still gives one page. With last 370 and step 20, value runs 0, 20 and so on to
        // 380, the final position is held at 370, and 20 pages are painted.
        for (int value = 0;; value += step) {
            if (bar) bar->setValue(std::min(value, last));
            // Moving the scroll bar comes before this clock reading, so it counts in the
            // iteration's time but not in the page's. The painter is ended before the second
            // reading so that all its drawing is included.
            const auto t0 = std::chrono::steady_clock::now();
            QPainter painter(&image);
            target->render(&painter);
            painter.end();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            slowest = std::max(slowest, ms);
            ++pages;
            if (value >= last) break;
        }
    }
    state.counters["slowest_page_ms"] = slowest;
    // The page total is divided by the iterations, giving pages per full scroll, while the slowest
    // page is the maximum over all iterations.
    state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = rig.Tree->NodeCount();
    state.counters["columns"] = rig.Tree->ColumnCount();
}
BENCHMARK(BM_ScrollSampleTable)->Unit(benchmark::kMillisecond);

// One X item of the shared list toggled: the chart's series, the grid's rows and the selector follow.
void BM_SelectionChangeReachesChartGridAndSelector(benchmark::State& state) {
    TRig& rig = Rig();
    int i = 0;
    for (auto _ : state) {
        // 37 and 384 have no common factor, so all 384 indexes come up before one repeats: 0, 37,
        // 74 and so on to 370, then 407 wraps to 23.
        const int index = (i++ * 37) % 384;
        // Nothing pumps the main loop here, so work that a listener defers is left to the Pump
        // after the loop and is not timed.
        rig.Shared->SetXItemSelected(index, !rig.Shared->GetXItemSelected(index));
    }
    state.counters["samples"] = rig.Shared->GetXItemCount();
    state.counters["chart_series"] = rig.Chart->SeriesCount();
    state.counters["grid_rows"] = rig.Tree->NodeCount();
    // The counters above show the toggled state; afterwards the full selection is put back for
    // whichever benchmark uses the rig next.
    rig.Shared->SelectAll(sdAll);
    Pump();
}
BENCHMARK(BM_SelectionChangeReachesChartGridAndSelector)->Unit(benchmark::kMillisecond);

// 384 sample-property edits, then the main loop: the grid's source refreshes once.
void BM_PropertyEditsGiveOneRefresh(benchmark::State& state) {
    TRig& rig = Rig();
    TCounter counter;
    rig.Source->AddNotifiee(&counter);
    // The benchmark function can be called several times on one rig, so the round number outlives
    // a call and each batch writes text the notes do not yet hold.
    static int round = 0;
    int refreshes = 0, batches = 0;
    for (auto _ : state) {
        ++round;
        counter.Content = 0;
        for (int p = 0; p < 384; ++p)
            rig.Info->FindSampleInfoAt(p)->PropertyByType("Notes", -1)->SetAsString("round " + std::to_string(round));
        // The refresh is deferred until the main loop runs, so the count is read only after this
        // call. Its cost is part of the timed iteration.
        Pump();
        refreshes += counter.Content;
        ++batches;
    }
    // The counter lives on the stack and has to be unhooked before it goes out of scope, since the
    // source stays alive in the rig.
    rig.Source->RemoveNotifiee(&counter);
    state.counters["refreshes_per_384_edits"] = batches ? static_cast<double>(refreshes) / batches : 0;
}
BENCHMARK(BM_PropertyEditsGiveOneRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // This must come before QApplication, which picks its platform when constructed. The final 0
    // keeps a value already set in the environment, so another platform can be chosen from
    // outside.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchSupport::FreeKept(); // the rigs' windows go before the application object
    return 0;
}
