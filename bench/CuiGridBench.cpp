// The styled data controls under load: a character typed into a 10,000-line memo whose two outside scroll bars are
// allowed (the text change, the bars' visibility and thumbs from the text's measures, the ranges from the caret),
// offscreen. Target: within 16 ms per character.

#include "service/packs/cuicontrols/CUIMemo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace {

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
