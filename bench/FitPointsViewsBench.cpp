// The fit-points analysis's noise-band chart on a 384-well run, offscreen: the log curves of a calculated
// analysis (384 curves x 45 cycles, each less its baseline adjustment, as log10) with the noise band line, drawn
// by its designer and repainted into an 800 x 600 image (aim 16 ms a repaint).

#include "analysis/quantification/fitpoints/views/impFitPointsCharts.h"
#include "analysis/quantification/fitpoints/testsupport/FitPointsViewsKit.h"
#include "ui/charts/uSelectionList.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace {

using namespace FitPointsViewsKit;

constexpr std::int32_t Wells = 384;
constexpr std::int32_t Cycles = 45;

struct TRig {
    TFitPointsFramework Framework;
    TFitPointsAnalysis* Analysis = nullptr;
    UiKit::TForm* Form = nullptr;
    FitPointsViews::TFitPointsLogAmpCurveDesigner* Designer = nullptr;
    TQuantTestChart* Chart = nullptr;
    Intf<BaseViews::TEMListObjectSource> Samples;
    TRig() {
        Framework.Start();
        Analysis = Framework.NewPlate(Wells, 24, true, Cycles);
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 1000, 700);
        if (!Analysis) return;
        auto* selections = Rtl::New<BaseViews::TSelectionList>(Form);
        selections->SetName("Selections1");
        Designer = AttachDesigner<FitPointsViews::TFitPointsLogAmpCurveDesigner>(Form, Chart);
        Chart->Legend.Visible = false;
        Samples = Intf<BaseViews::TEMListObjectSource>(Rtl::New<BaseViews::TEMListObjectSource>());
        Samples->SetEMList(Rtl::Supports<BaseStore::IEMList>(Analysis->GetSampleList()).get());
        Samples->SetActive(true);
        Designer->SetDetectionFormat(
            Analysis->GetExpData()->GetRun()->GetProtocol()->GetPrograms()->GetDetectionFormat().get());
        Designer->SetSampleObjectList(Samples.get());
        Designer->SetAnalysis(static_cast<IFitPointsAnalysis*>(Analysis));
        Designer->SetActive(true);
        Chart->SetLinkIndex(0);
        Pump();
    }
    ~TRig() { Form->Free(); }
};

void BM_FitPointsLogChartRepaint384x45(benchmark::State& state) {
    static std::unique_ptr<TRig> rig = std::make_unique<TRig>();
    if (!rig->Chart) {
        state.SkipWithError("the plate did not calculate");
        return;
    }
    ChartKit::TCustomChart* chart = rig->Chart->GetChartObject();
    chart->PaintOffscreen(800, 600);
    // 384 curves and the noise band.
    if (chart->SeriesCount() != Wells + 1 || chart->Series(0)->Count() == 0) state.SkipWithError("the curves were not drawn");
    for (auto _ : state) chart->PaintOffscreen(800, 600);
    state.counters["series"] = chart->SeriesCount();
    state.counters["points"] = chart->Series(0)->Count();
}
BENCHMARK(BM_FitPointsLogChartRepaint384x45)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
