// The analysis charts on a 384-well run, drawn into an 800 x 600 offscreen image as a chart's widget repaints:
// the amplification chart of 384 curves x 45 cycles read through an acquisition provider, built by its designer
// and repainted; the melt-peak chart of 384 x 151 readings smoothed to its peaks (128 points each) by the melt
// smoothing calculator, redrawn from the calculator's kept results and repainted, and the smoothing on its own
// (a new experiment's calculator each time, so nothing is served from earlier results).

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/ui/impAnalysisCharts.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdlib>

namespace {

using Rtl::Intf;

// Times the drawing of analysis charts and the melt smoothing behind them. Each benchmark builds a
// TChartBench, which loads the services and holds the form, then attaches a designer and a chart
// joined by a named link. The data is handed to the designer after that, and the timed loop calls
// the designer, the chart's offscreen paint or both. The benchmarks share no bench object, but the
// maths bridge and the kit's registered types are reached through free functions, so the bench's
// destructor has to undo them for the next one.
constexpr std::int32_t Wells = 384;

class TAnlsBenchChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TAnlsBenchChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// The amplification curves of the benchmark's provider: program 0, the first channel.
class TBenchAmpDesigner : public AnalysisViews::TAcqProviderAmpCurveChartDesigner {
    TN_CLASS(TBenchAmpDesigner, AnalysisViews::TAcqProviderAmpCurveChartDesigner)
public:
    using AnalysisViews::TAcqProviderAmpCurveChartDesigner::TAcqProviderAmpCurveChartDesigner;
    // Null while Attach links and activates the designer. The benchmarks fill both fields
    // afterwards, before they hand over the sample list.
    Intf<BaseModel::IAcquisitionProvider> Provider;
    Intf<BaseModel::IChannelRatio> Ratio;
    Intf<BaseModel::IAcquisitionProvider> GetAcquisitionProvider() override { return Provider; }
    std::int32_t GetSelectedProgramNumber() override { return 0; }
    // The argument is ignored, so the same ratio answers for whatever channel is asked.
    Intf<BaseModel::IChannelRatio> GetChannelRatio(std::int32_t) override { return Ratio; }
};

// Members are destroyed in reverse order, so Framework, declared first, outlives the service,
// bridge, list and experiment references below it.
struct TChartBench {
    TnTest::TServiceHarness Framework;
    Intf<BaseModel::IEMExpModelService> Service;
    Intf<BaseModel::IMatLabService> Bridge;
    // Freed by hand in the destructor. The selection list, designers, chart and sources are
    // constructed on this form and are not freed one by one here.
    UiKit::TForm* Form = nullptr;
    TAnlsBenchChart* Chart = nullptr;
    BaseViews::TSelectionList* Selections = nullptr;
    // Keeps the lists given to the sources referenced until the form is gone.
    std::vector<Intf<BaseStore::IEMList>> Lists;
    std::vector<Intf<BaseStore::IEMRoot>> Experiments;

    explicit TChartBench(bool withBridge = false) {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<BaseModel::IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
        if (withBridge) {
            // The bridge comes from a free function, not from this bench, so it is reset before
            // this bench's registration and again on teardown.
            BaseModel::ResetMathBridgeForTests();
            // Packages are on just for the registration, which names a package file, and for the
            // MathBridge call that follows. Keep both calls between the two switches.
            Framework.Manager->SetUsePackages(true);
            Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
            Bridge = BaseModel::MathBridge();
            Framework.Manager->SetUsePackages(false);
        }
        // Paired with the unregistration in the destructor, which comes after the experiments of
        // these types are released.
        AnalysisKit::RegisterKitSampleAnalysisTypes();
        Form = Rtl::New<UiKit::TForm>();
        Selections = Rtl::New<BaseViews::TSelectionList>(Form);
        // Attach refers to the list by this exact string, so the two must change together.
        Selections->SetName("Selections1");
    }
    ~TChartBench() {
        // The form goes first, while the lists and experiments its components were given are still
        // referenced. Clearing those before this point could leave a source or designer with data
        // that is gone.
        Form->Free();
        // Handling pending work can queue more, hence several passes. Five is a fixed number, not
        // a wait until the queue is empty.
        for (int i = 0; i < 5; ++i) Core::processPending();
        Lists.clear();
        Experiments.clear();
        AnalysisKit::UnregisterKitSampleAnalysisTypes();
        if (Bridge) {
            // This bench's own reference is dropped before the reset, so it does not hold the old
            // bridge past it.
            Bridge = nullptr;
            BaseModel::ResetMathBridgeForTests();
        }
    }
    // Creates a designer of type D and a new chart on the form, joins them by component name and
    // returns the designer, which the form owns. The names are fixed and Chart is overwritten, so
    // call it once per bench.
    template <class D>
    D* Attach() {
        auto* designer = Rtl::New<D>(Form);
        designer->SetName("Designer1");
        Chart = Rtl::New<TAnlsBenchChart>(Form);
        Chart->SetName("Chart1");
        Chart->Legend.Visible = false;
        // The link's two strings are filled in between setting Loading and calling Loaded().
        // Designer and selection list already carry their names by then, so the strings have
        // something to refer to.
        Chart->Loading = true;
        BaseViews::TDesignerLink* link = Chart->DesignerLinks().Add();
        link->Designer_ = "Designer1";
        link->Selections_ = "Selections1";
        Chart->Loaded();
        designer->SetActive(true);
        // Index 0 is the link added above, the same one Link() returns.
        Chart->SetLinkIndex(0);
        for (int i = 0; i < 5; ++i) Core::processPending();
        return designer;
    }
    // Needs Attach to have run, since Chart is null before it.
    BaseViews::IDesignerLink* Link() { return Chart->DesignerLinks().Items(0); }
    // Makes an active source on the form for the list and stores a reference in Lists, so a caller
    // may let its own reference go on return, as Samples does.
    BaseViews::TEMListObjectSource* SourceOf(BaseStore::IEMList* list) {
        auto* source = Rtl::New<BaseViews::TEMListObjectSource>(Form);
        source->SetActive(true);
        source->SetEMList(list);
        Lists.emplace_back(list);
        return source;
    }
    // Names count from 1 and positions from 0: with a count of 384 the list runs from "Sample 1"
    // at position 0 to "Sample 384" at position 383. The positions match the SampleNo values of
    // the generated readings.
    BaseViews::TEMListObjectSource* Samples(std::int32_t count) {
        Intf<BaseStore::IEMList> list = Rtl::Supports<BaseStore::IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        for (std::int32_t i = 0; i < count; ++i) {
            Intf<BaseModel::IEMSample> s = Rtl::Supports<BaseModel::IEMSample>(
                Service->CreateObject("EMSample", nullptr, "Sample " + std::to_string(i + 1)));
            list->Add(Rtl::Supports<BaseStore::IEMRoot>(s).get(), true);
            s->SetPosition(i);
        }
        return SourceOf(list.get());
    }
    // A kit experiment of 384 wells whose first program melts over 151 readings.
    AnalysisKit::TKitExperiment* MeltExperiment() {
        // The method returns a raw pointer, and the reference pushed into Experiments is what
        // keeps it valid. Clearing that vector ends the caller's use of it.
        Intf<BaseStore::IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Bench melt");
        auto* e = dynamic_cast<AnalysisKit::TKitExperiment*>(root->GetObject());
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(Wells);
        e->Run()->Programs[0]->SetName("Melting Curves");
        Intf<BaseModel::IAcquisitionStore> store(
            static_cast<BaseModel::IAcquisitionStore*>(Rtl::New<BaseModel::TFloatAcquisitionStore>()));
        store->Initialize(Wells, 1);
        for (std::int32_t j = 0; j < 151; ++j) {
            auto* cycle = Rtl::New<BaseModel::TCycle>();
            cycle->ProgramNo = 0;
            cycle->CycleNo = static_cast<std::uint32_t>(j + 1);
            // Runs from 60 at j = 0 to 90 at j = 150 in steps of 0.2.
            const double t = 60 + 0.2 * j;
            for (std::int32_t p = 0; p < Wells; ++p) {
                auto* reading = Rtl::New<BaseModel::TFloatFloAcquisition>();
                reading->SampleNo = static_cast<std::uint32_t>(p);
                reading->Temperature = t;
                // A falling sigmoid whose midpoint shifts by well: 75 for well 0, 78.83 for well
                // 383. At its midpoint a well reads 1000 / 2 + 50 = 550, give or take the ripple
                // of at most 1 from the sine, which gives the smoothing something to work on.
                reading->Fluor = 1000 / (1 + std::exp((t - 75 - 0.01 * p) / 1.2)) + 50 + std::sin(7 * t + p);
                cycle->AddAcquisition(reading);
            }
            store->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<BaseModel::IBaseAcquisitionStore>(store);
        e->Run()->CompletedProgramNo = 1;
        Experiments.push_back(root);
        return e;
    }
};

// 384 wells, three channels, 45 cycles of sigmoid curves.
Intf<BaseModel::IAcquisitionStore> AmplificationRun() {
    Intf<BaseModel::IAcquisitionStore> store(
        static_cast<BaseModel::IAcquisitionStore*>(Rtl::New<BaseModel::TFloatAcquisitionStore>()));
    store->Initialize(Wells, 3);
    // Cycles count from 1 here, samples and channels from 0. The loops make 45 x 384 x 3 = 51,840
    // readings.
    for (std::uint32_t k = 1; k <= 45; ++k) {
        auto* cycle = Rtl::New<BaseModel::TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = k;
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(Wells); ++s)
            for (std::uint32_t c = 0; c < 3; ++c) {
                auto* acq = Rtl::New<BaseModel::TFloatFloAcquisition>();
                acq->SampleNo = s;
                acq->Channel = c;
                acq->Time = 40000 * k;
                acq->Temperature = 60;
                // A rising sigmoid with its midpoint at cycle 20 + s % 17, so between 20 and 36,
                // and wells 17 apart share a curve. Well 0, channel 0 reads 10 + 1000 / 2 = 510 at
                // cycle 20. The cast to double is needed because k is unsigned, and 1 - 20 would
                // wrap round to a huge number.
                acq->Fluor = 10 + c + 1000 / (1 + std::exp(-(static_cast<double>(k) - 20 - s % 17)));
                cycle->AddAcquisition(acq);
            }
        store->AddCycle(cycle, false);
    }
    return store;
}

void BM_AmplificationChart384x45(benchmark::State& state) {
    TChartBench bench;
    auto* designer = bench.Attach<TBenchAmpDesigner>();
    Intf<BaseModel::IAcquisitionStore> store = AmplificationRun();
    designer->Provider = Intf<BaseModel::IAcquisitionProvider>(Rtl::New<BaseModel::TAcquisitionProvider>());
    designer->Provider->SetAcquisitionStore(store.get());
    Intf<BaseModel::IDetectionFormat> format = Rtl::As<BaseModel::IDetectionFormat>(
        bench.Service->CreateObject("DetectionFormat", nullptr, ""));
    for (int c = 0; c < 3; ++c) {
        Intf<BaseModel::IChannel> channel = Rtl::As<BaseModel::IChannelList>(format)->AddNewChannel("Dye " + std::to_string(c));
        channel->SetEmissionWL(static_cast<std::uint32_t>(520 + 40 * c));
        channel->SetExcitationWL(static_cast<std::uint32_t>(470 + 40 * c));
    }
    designer->Ratio = Rtl::As<BaseModel::IChannelRatio>(bench.Service->CreateObject("ChannelRatio", nullptr, ""));
    designer->Ratio->Initialize(format.get(), false, false);
    designer->Ratio->SetNumeratorIndex(0);
    // The index -1 matches no channel, so channel 0 is set as numerator with no channel under it.
    designer->Ratio->SetDenominatorIndex(-1);
    // Comes last, when the provider and the ratio that the designer's getters return are in place.
    designer->SetSampleObjectList(bench.Samples(Wells));
    const bool reload = state.range(0) != 0;
    for (auto _ : state) {
        // Built: the lines made from the cycle data (read again from the provider when asked), then repainted.
        if (reload) designer->DataChanged();
        else designer->DisplayDesign(bench.Link(), true);
        bench.Chart->PaintOffscreen(800, 600);
    }
    state.counters["series"] = bench.Chart->SeriesCount();
    // Counts the points of the first series alone, and gives 0 when there is no series to ask.
    state.counters["points"] = bench.Chart->SeriesCount() ? bench.Chart->Series(0)->Count() : 0;
}
BENCHMARK(BM_AmplificationChart384x45)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AmplificationChartRepaint384x45(benchmark::State& state) {
    TChartBench bench;
    auto* designer = bench.Attach<TBenchAmpDesigner>();
    Intf<BaseModel::IAcquisitionStore> store = AmplificationRun();
    designer->Provider = Intf<BaseModel::IAcquisitionProvider>(Rtl::New<BaseModel::TAcquisitionProvider>());
    designer->Provider->SetAcquisitionStore(store.get());
    Intf<BaseModel::IDetectionFormat> format = Rtl::As<BaseModel::IDetectionFormat>(
        bench.Service->CreateObject("DetectionFormat", nullptr, ""));
    Rtl::As<BaseModel::IChannelList>(format)->AddNewChannel("Dye 0");
    designer->Ratio = Rtl::As<BaseModel::IChannelRatio>(bench.Service->CreateObject("ChannelRatio", nullptr, ""));
    designer->Ratio->Initialize(format.get(), false, false);
    designer->Ratio->SetNumeratorIndex(0);
    designer->Ratio->SetDenominatorIndex(-1);
    designer->SetSampleObjectList(bench.Samples(Wells));
    // One paint before the loop keeps first-time work out of the timing.
    bench.Chart->PaintOffscreen(800, 600);
    for (auto _ : state) bench.Chart->PaintOffscreen(800, 600);
    state.counters["series"] = bench.Chart->SeriesCount();
}
BENCHMARK(BM_AmplificationChartRepaint384x45)->Unit(benchmark::kMillisecond);

// Arg 0: repaint only; arg 1: redrawn by the designer (smoothing served from the calculator's results) and
// repainted.
void BM_MeltPeakChart384x151(benchmark::State& state) {
    TChartBench bench(true);
    AnalysisKit::TKitExperiment* e = bench.MeltExperiment();
    auto* designer = bench.Attach<AnalysisViews::TMeltPeakDesigner>();
    designer->SetExpData(Rtl::As<BaseModel::IExperimentDataSource>(Intf<BaseStore::IEMRoot>(e->AsEMRoot())).get());
    designer->SetSampleObjectList(bench.SourceOf(Rtl::Supports<BaseStore::IEMList>(e->GetSamples()).get()));
    // This untimed draw makes the calculator do its smoothing, so the loop finds the results
    // ready.
    designer->DisplayDesign(bench.Link(), true);
    bench.Chart->PaintOffscreen(800, 600);
    // Expects one series per well with 128 points each. An error set before the loop makes it run
    // no iterations, so an empty chart cannot pass for a fast one.
    if (bench.Chart->SeriesCount() != Wells || bench.Chart->Series(0)->Count() != 128)
        state.SkipWithError("the peaks were not drawn");
    const bool redraw = state.range(0) != 0;
    for (auto _ : state) {
        if (redraw) designer->DisplayDesign(bench.Link(), true);
        bench.Chart->PaintOffscreen(800, 600);
    }
    state.counters["series"] = bench.Chart->SeriesCount();
    state.counters["points"] = bench.Chart->SeriesCount() ? bench.Chart->Series(0)->Count() : 0;
}
BENCHMARK(BM_MeltPeakChart384x151)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The smoothing of the peaks on its own: a new experiment (its own calculator, nothing kept) each time.
void BM_MeltPeakSmoothing384x151(benchmark::State& state) {
    TChartBench bench(true);
    auto* designer = bench.Attach<AnalysisViews::TMeltPeakDesigner>();
    for (auto _ : state) {
        // Building the experiment and finding its channel are kept out of the measured time.
        state.PauseTiming();
        AnalysisKit::TKitExperiment* e = bench.MeltExperiment();
        designer->SetExpData(Rtl::As<BaseModel::IExperimentDataSource>(Intf<BaseStore::IEMRoot>(e->AsEMRoot())).get());
        Intf<BaseModel::IChannel> channel =
            Rtl::Supports<BaseModel::IChannel>(Rtl::As<BaseStore::IEMList>(e->Run()->Format)->GetItems(0));
        state.ResumeTiming();
        Intf<AnalysisModel::ISmoothOutput> output = designer->CalcSmoothData(0, channel.get());
        if (!output || output->Count() != Wells) state.SkipWithError("not smoothed");
        state.PauseTiming();
        // The designer lets go of the experiment before the bench drops its reference, so
        // experiments do not pile up over the iterations.
        designer->SetExpData(nullptr);
        bench.Experiments.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MeltPeakSmoothing384x151)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform already set in the environment. The call must precede the
    // QApplication, which reads the variable when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Charts need a live application object, hence a main of its own. Qt takes its options out of
    // argc and argv first, and the benchmark library then parses what is left.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
