#pragma once
// A tree list's rows scrolled page by page, each page painted into an image of its viewport's size, for the
// benchmarks of the panes' tables: the slowest and the mean page over every iteration, reported as counters.

#include "platform/ui/uikit/TreeList.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <chrono>

namespace BenchSupport {

// Milliseconds to paint the widget into the image.
inline double PaintInto(QWidget* widget, QImage& image) {
    const auto t0 = std::chrono::steady_clock::now();
    QPainter painter(&image);
    widget->render(&painter);
    painter.end();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

class TPageScroll {
public:
    explicit TPageScroll(UiKit::TTreeList* tree)
        : FTree(tree), FView(tree->Widget()->findChild<QTreeView*>()),
          FTarget(FView ? FView->viewport() : tree->Widget()),
          // Images are made in the premultiplied format of a window's backing store: rendering into plain ARGB32
          // converts every blended pixel and measured that conversion, about four times the paint itself.
          FImage(FTarget->size(), QImage::Format_ARGB32_Premultiplied) {}

    // One pass from the top to the last page.
    void Pass() {
        QScrollBar* bar = FView ? FView->verticalScrollBar() : nullptr;
        const int last = bar ? bar->maximum() : 0;
        const int step = bar ? std::max(1, bar->pageStep()) : 1;
        for (int value = 0;; value += step) {
            if (bar) bar->setValue(std::min(value, last));
            const double ms = PaintInto(FTarget, FImage);
            FSlowest = std::max(FSlowest, ms);
            FTotal += ms;
            ++FPages;
            if (value >= last) break;
        }
    }

    void Report(benchmark::State& state) const {
        state.counters["slowest_page_ms"] = FSlowest;
        state.counters["mean_page_ms"] = FPages ? FTotal / FPages : 0;
        state.counters["pages"] = benchmark::Counter(FPages, benchmark::Counter::kAvgIterations);
        state.counters["rows"] = FTree->NodeCount();
        state.counters["columns"] = FTree->ColumnCount();
    }

private:
    UiKit::TTreeList* FTree;
    QTreeView* FView;
    QWidget* FTarget;
    QImage FImage;
    double FSlowest = 0, FTotal = 0;
    int FPages = 0;
};

} // namespace BenchSupport
