// The shell's tree view filled from a navigator-sized tree of 10,000 counted nodes (100 folders of 99
// objects) with the data index on, and FindOwnerOfData asked for every node, with and without the index.

#include "ui/shell/uZDTreeView.h"

#include "platform/rtl/Owned.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <vector>

namespace {

struct TNavigatorTree {
    // Folder nodes and their object nodes, in the order a navigator walks them.
    std::vector<Rtl::Intf<Rtl::IInterface>> Nodes;
    TNavigatorTree() {
        for (int i = 0; i < 10000; ++i)
            Nodes.emplace_back(static_cast<Rtl::IInterface*>(Rtl::New<Rtl::TInterfacedObject>()));
    }
};

const TNavigatorTree& Tree() {
    static const TNavigatorTree tree;
    return tree;
}

void Fill(BaseViews::TZDTreeView& view) {
    UiKit::TTreeNode* folder = nullptr;
    for (std::size_t i = 0; i < Tree().Nodes.size(); ++i) {
        if (i % 100 == 0)
            folder = view.AddChild(nullptr, "Folder", Tree().Nodes[i].get());
        else
            view.AddChild(folder, "Object", Tree().Nodes[i].get());
    }
}

void BM_FillWithIndex(benchmark::State& state) {
    for (auto _ : state) {
        auto view = Rtl::NewOwned<BaseViews::TZDTreeView>(nullptr);
        view->SetDataIndexEnabled(state.range(0) != 0);
        Fill(*view);
        benchmark::DoNotOptimize(view->NodeCount());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = 10000;
}
BENCHMARK(BM_FillWithIndex)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FindOwnerOfEachNode(benchmark::State& state) {
    auto view = Rtl::NewOwned<BaseViews::TZDTreeView>(nullptr);
    view->SetDataIndexEnabled(state.range(0) != 0);
    Fill(*view);
    for (auto _ : state) {
        int found = 0;
        for (const auto& node : Tree().Nodes)
            found += view->FindOwnerOfData(node.get()) != nullptr;
        if (found != 10000) state.SkipWithError("a node was not found");
    }
    state.counters["lookups"] = 10000;
}
BENCHMARK(BM_FindOwnerOfEachNode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
