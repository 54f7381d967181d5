// The styled data controls under load, offscreen: a 384 x 20 string grid with 1,000 cell colours repainted
// (every shown cell looks its colour up by name), and a character typed into a 10,000-line memo whose two outside
// scroll bars are allowed (the text change, the bars' visibility and thumbs from the text's measures, the ranges
// from the caret). Targets: within 16 ms per repaint and per character.

#include "service/packs/cuicontrols/CUIMemo.h"
#include "service/packs/cuicontrols/CUIStringGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace {

void BM_GridRepaint(benchmark::State& state) {
    UiKit::TForm form;
    form.SetBounds(0, 0, 1280, 1024);
    auto* grid = Rtl::New<CUIControls::TTntCUIStringGrid>(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 1260, 1000);
    grid->SetColCount(20);
    grid->SetRowCount(384);
    grid->SetCUIScrollBars(UiKit::ssBoth);
    for (int r = 1; r < 384; ++r)
        for (int c = 1; c < 20; ++c) grid->SetCells(c, r, std::to_string(r * 100 + c));
    for (int i = 0; i < 1000; ++i) {
        CUIControls::TCellColor* color = grid->CellColors()->Add();
        color->SetName(std::to_string(1 + i % 383) + ";" + std::to_string(1 + (i * 7) % 19));
        color->SetColor(0x000000FF + (i % 200) * 0x100);
    }
    QImage image(grid->Widget()->size(), QImage::Format_ARGB32);
    for (auto _ : state) {
        grid->Widget()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GridRepaint)->Unit(benchmark::kMillisecond);

void BM_MemoTypeCharacter(benchmark::State& state) {
    UiKit::TForm form;
    form.SetBounds(0, 0, 640, 480);
    auto* memo = Rtl::New<CUIControls::TTntCUIMemo>(&form);
    memo->SetParent(&form);
    memo->SetBounds(10, 10, 400, 300);
    memo->SetCUIScrollBars(UiKit::ssBoth);
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "Cycle " + std::to_string(i) + ": 95.0 C for 15 s, 60.0 C for 60 s\n";
    memo->SetText(text);
    memo->SetCaret(5000, 10);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(memo->Widget(), &press);
    }
    state.counters["lines"] = memo->Lines()->Count();
}
BENCHMARK(BM_MemoTypeCharacter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
