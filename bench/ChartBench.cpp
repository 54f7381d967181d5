// The chart pack repainting a 384-well run offscreen: 384 line series of 45 points (a short run) and of 151
// points, drawn into an 800 x 600 image, as a chart's widget repaints after a redraw; and the same run drawn
// through a designed chart's display pipeline (series made, styled and painted).
// The history charts: the fluorescence history of 384 samples over a 45-cycle program and a 151-point melt (cubes
// loaded through the acquisition provider, lines built, painted), and the temperature history of the
// demonstration run's 10,225 logged temperatures with its acquisition points.

#include "platform/ui/chartkit/Chart.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModelSvc.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "platform/core/MainLoop.h"
#include "ui/charts/impDemoLegacyData.h"
#include "ui/charts/impFluorHistChart.h"
#include "ui/charts/impTempHistChart.h"
#include "ui/charts/uDemoData.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// A sigmoid amplification curve per well, each with its own height and threshold.
void Fill(ChartKit::TCustomChart& chart, int seriesCount, int points) {
    chart.FreeAllSeries();
    for (int s = 0; s < seriesCount; ++s) {
        auto* series = new ChartKit::TLineSeries;
        series->Title = "Well " + std::to_string(s + 1);
        series->Color = (s * 2654435761u) & 0xFFFFFF;
        series->BeginUpdate();
        const double height = 1000 + 10 * (s % 50), mid = points * (0.4 + 0.3 * ((s % 17) / 17.0));
        for (int i = 0; i < points; ++i) series->Add(i + 1, 50 + height / (1 + std::exp(-(i - mid) / 3.0)));
        series->EndUpdate();
        chart.AddSeries(series);
    }
}

void BM_RepaintLineSeries(benchmark::State& state) {
    auto* chart = Rtl::New<ChartKit::TCustomChart>();
    chart->Title.Text = "Amplification";
    chart->Legend.Visible = false;
    Fill(*chart, 384, static_cast<int>(state.range(0)));
    chart->PaintOffscreen(800, 600); // the first paint makes the image
    for (auto _ : state) chart->PaintOffscreen(800, 600);
    state.counters["series"] = 384;
    state.counters["points"] = static_cast<double>(state.range(0));
    chart->Free();
}
BENCHMARK(BM_RepaintLineSeries)->Arg(45)->Arg(151)->Unit(benchmark::kMillisecond);

void BM_RedrawAndRepaint(benchmark::State& state) {
    auto* chart = Rtl::New<ChartKit::TCustomChart>();
    chart->Legend.Visible = false;
    for (auto _ : state) {
        Fill(*chart, 384, static_cast<int>(state.range(0)));
        chart->PaintOffscreen(800, 600);
    }
    chart->Free();
}
BENCHMARK(BM_RedrawAndRepaint)->Arg(45)->Arg(151)->Unit(benchmark::kMillisecond);

// ---- History charts

using Rtl::Intf;

class TBenchChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TBenchChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// The model service, a form with one chart, and the chart's one link to the designer.
struct THistoryBench {
    TnTest::TServiceHarness Framework;
    Intf<BaseModel::IEMExpModelService> Service;
    UiKit::TForm* Form = nullptr;
    TBenchChart* Chart = nullptr;
    BaseViews::TSelectionList* Selections = nullptr;
    std::vector<Intf<BaseStore::IEMList>> Lists;

    THistoryBench() {
        Framework.Load("Schema");
        Service = Rtl::Supports<BaseModel::IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
        Form = Rtl::New<UiKit::TForm>();
        Selections = Rtl::New<BaseViews::TSelectionList>(Form);
        Selections->SetName("Selections1");
    }
    ~THistoryBench() {
        Form->Free();
        for (int i = 0; i < 5; ++i) Core::processPending();
    }
    template <class D>
    D* Attach() {
        auto* designer = Rtl::New<D>(Form);
        designer->SetName("Designer1");
        Chart = Rtl::New<TBenchChart>(Form);
        Chart->SetName("Chart1");
        Chart->Loading = true;
        BaseViews::TDesignerLink* link = Chart->DesignerLinks().Add();
        link->Designer_ = "Designer1";
        link->Selections_ = "Selections1";
        Chart->Loaded();
        designer->SetActive(true);
        Chart->SetLinkIndex(0);
        for (int i = 0; i < 5; ++i) Core::processPending();
        return designer;
    }
    BaseViews::TEMListObjectSource* Samples(std::int32_t count) {
        Intf<BaseStore::IEMList> list = Rtl::Supports<BaseStore::IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        for (std::int32_t i = 0; i < count; ++i) {
            Intf<BaseModel::IEMSample> s = Rtl::Supports<BaseModel::IEMSample>(
                Service->CreateObject("EMSample", nullptr, "Sample " + std::to_string(i + 1)));
            list->Add(Rtl::Supports<BaseStore::IEMRoot>(s).get(), true);
            s->SetPosition(i);
        }
        auto* source = Rtl::New<BaseViews::TEMListObjectSource>(Form);
        source->SetActive(true);
        source->SetEMList(list.get());
        Lists.push_back(list);
        return source;
    }
};

// 384 samples, 6 channels: a 45-cycle program (one reading per cycle) and a melt of 151 readings.
Intf<BaseModel::IAcquisitionStore> PlateRun() {
    Intf<BaseModel::IAcquisitionStore> store(
        static_cast<BaseModel::IAcquisitionStore*>(Rtl::New<BaseModel::TFloatAcquisitionStore>()));
    store->Initialize(384, 6);
    auto add = [&](std::uint32_t program, std::uint32_t cycleNo, int readings, std::uint32_t start, double temp0,
                   double step) {
        auto* cycle = Rtl::New<BaseModel::TCycle>();
        cycle->ProgramNo = program;
        cycle->CycleNo = cycleNo;
        for (int r = 0; r < readings; ++r)
            for (std::uint32_t s = 0; s < 384; ++s)
                for (std::uint32_t c = 0; c < 6; ++c) {
                    auto* acq = Rtl::New<BaseModel::TFloatFloAcquisition>();
                    acq->SampleNo = s;
                    acq->Channel = c;
                    acq->Time = start + 500 * static_cast<std::uint32_t>(r);
                    acq->Temperature = temp0 + step * r;
                    acq->Fluor = 10 + c + 1000 / (1 + std::exp(-(static_cast<double>(cycleNo + r) - 20 - s % 17)));
                    cycle->AddAcquisition(acq);
                }
        store->AddCycle(cycle, false);
    };
    for (std::uint32_t c = 1; c <= 45; ++c) add(0, c, 1, 40000 * c, 60, 0);
    add(1, 1, 151, 2000000, 50, 0.2);
    return store;
}

void BM_FluorescenceHistory384(benchmark::State& state) {
    THistoryBench bench;
    auto* designer = bench.Attach<BaseViews::TFluorHistDesigner>();
    designer->SetSampleObjectList(bench.Samples(384));
    Intf<BaseViews::IFluorHistSettings> settings =
        Rtl::As<BaseViews::IFluorHistSettings>(bench.Chart->DesignerLinks().Items(0)->GetSettings());
    settings->AddProgram(true, false, 0, "Amplification", true);
    settings->AddProgram(false, true, 1, "Melt", true);
    Intf<BaseModel::IAcquisitionStore> store = PlateRun();
    Intf<BaseModel::IAcquisitionProvider> provider(Rtl::New<BaseModel::TAcquisitionProvider>());
    provider->SetAcquisitionStore(store.get());
    designer->SetAcquisitionProvider(provider.get());
    BaseViews::IDesignerLink* link = bench.Chart->DesignerLinks().Items(0);
    for (auto _ : state) {
        designer->DisplayDesign(link, true);
        bench.Chart->PaintOffscreen(800, 600);
    }
    state.counters["series"] = bench.Chart->SeriesCount();
    state.counters["points"] = bench.Chart->SeriesCount() ? bench.Chart->Series(0)->Count() : 0;
}
BENCHMARK(BM_FluorescenceHistory384)->Unit(benchmark::kMillisecond);

void BM_TemperatureHistory(benchmark::State& state) {
    THistoryBench bench;
    auto* designer = bench.Attach<BaseViews::TTempHistDesigner>();
    Intf<BaseModel::IEMTemperatureLog> log(Rtl::New<BaseModel::TEMTemperatureLog>());
    for (std::int32_t i = 0; i < BaseViews::demoTempCount; ++i)
        log->Add(static_cast<std::uint32_t>(BaseViews::demoTempInfo[2 * i]), BaseViews::demoTempInfo[2 * i + 1]);
    Intf<BaseModel::IAcquisitionStore> store(
        static_cast<BaseModel::IAcquisitionStore*>(Rtl::New<BaseModel::TFloatAcquisitionStore>()));
    Intf<BaseModel::ILegacyData> demo(Rtl::New<BaseViews::TDemoLegacyData>());
    store->LoadLegacyData(demo.get());
    designer->SetTemperatureLog(log.get());
    designer->SetAcquisitionStore(store.get());
    BaseViews::IDesignerLink* link = bench.Chart->DesignerLinks().Items(0);
    for (auto _ : state) {
        designer->DisplayDesign(link, true);
        bench.Chart->PaintOffscreen(800, 600);
    }
    state.counters["line"] = bench.Chart->Series(0)->Count();
    state.counters["points"] = bench.Chart->Series(1)->Count();
}
BENCHMARK(BM_TemperatureHistory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
