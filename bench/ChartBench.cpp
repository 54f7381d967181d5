// The chart pack repainting a 384-well run offscreen: 384 line series of 45 points (a short run) and of 151
// points, drawn into an 800 x 600 image, as a chart's widget repaints after a redraw; and the same run drawn
// through a designed chart's display pipeline (series made, styled and painted).

#include "platform/ui/chartkit/Chart.h"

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

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
