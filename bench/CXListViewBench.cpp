// The pack's list view and button grid: 10,000 items of mixed dates, numbers and texts filled and sorted with
// the smart comparison (aim: within 100 ms), and a grid of 500 buttons sorted by caption repainted into an
// image (aim: within 16 ms). Its own main: QApplication first, on the offscreen platform.

#include "service/packs/cxcontrols/CXButtonGrid.h"
#include "service/packs/cxcontrols/CXListView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace CXControls;

// Every third text a date, a number or a word, in a scrambled order.
std::vector<std::string> MixedTexts(int n) {
    std::vector<std::string> texts;
    std::uint32_t x = 2463534242u;
    char buf[32];
    for (int i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        switch (i % 3) {
        case 0:
            std::snprintf(buf, sizeof buf, "%u/%u/%u", x % 12 + 1, x % 28 + 1, 1990 + x % 30);
            break;
        case 1:
            std::snprintf(buf, sizeof buf, "%u.%u", x % 100000, x % 100);
            break;
        default:
            std::snprintf(buf, sizeof buf, "sample %c%c%u", 'a' + x % 26, 'a' + (x >> 8) % 26, x % 1000);
            break;
        }
        texts.emplace_back(buf);
    }
    return texts;
}

void BM_ListViewFillAndSmartSort10000(benchmark::State& state) {
    const auto texts = MixedTexts(10000);
    for (auto _ : state) {
        TCXListView view(nullptr);
        view.AddColumn("Name", 100);
        view.AddColumn("Value", 100);
        view.SetAutoColumnSort(acsSort);
        view.SetLastColumnClicked(1);
        view.WindowCreated();
        view.BeginUpdate();
        for (std::size_t i = 0; i < texts.size(); ++i)
            view.AddItem("item")->AddSubItem(texts[i]);
        view.EndUpdate(); // the one sort of the whole fill
        benchmark::DoNotOptimize(view.Item(0));
    }
}
BENCHMARK(BM_ListViewFillAndSmartSort10000)->Unit(benchmark::kMillisecond);

// 500 buttons in 5 groups sorted by caption, all of them shown (10 columns of 50 rows), painted into an
// image.
void BM_ButtonGridRepaint500Sorted(benchmark::State& state) {
    TCXButtonGrid grid(nullptr);
    grid.SetBounds(0, 0, 770, 50 * 25 + 8);
    grid.SetSortMode(smCaption);
    const auto texts = MixedTexts(500);
    for (int g = 0; g < 5; ++g) {
        const int group = grid.ButtonList().AddButtons(-1);
        for (int i = 0; i < 100; ++i)
            grid.ButtonList().GetButtons(group)->Add(texts[g * 100 + i], -1, nullptr);
    }
    QWidget* w = grid.Widget();
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    if (grid.GetColCount() != 10 || grid.GetRowCount() != 50) state.SkipWithError("unexpected layout");
    for (auto _ : state) {
        QPainter p(&image);
        w->render(&p);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_ButtonGridRepaint500Sorted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
