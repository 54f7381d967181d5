// The navigator tree: 10,000 nodes filled through the lazy-children event, nodes found by path and by id, and
// the tree written to and read from the binary keyed stream.

#include "foundation/base/streams/VodDTStream30.h"
#include "platform/rtl/Streams.h"
#include "ui/shell/impViTree.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace BaseViews;
using Rtl::Intf;

// 100 folders of 100 entries each under the root: 10,100 nodes, loaded when first asked for.
struct TFiller {
    // Runs for two levels: the root has no parent and gets folders, and a folder gets entries.
    // That gives 100 + 100 * 100 = 10,100 nodes.
    void Load(IViTreeRoot*, const TViTreeMessage& msg) {
        auto node = Rtl::Supports<IViTreeNode>(msg.Node);
        if (!node) return;
        const bool top = !node->GetParent();
        node->SetChildCapacity(100);
        for (int i = 0; i < 100; ++i) {
            Intf<IViTreeNode> child = node->Add((top ? "Folder " : "Entry ") + std::to_string(i));
            // Loading each folder at once brings control back into Load one level down, so one
            // LoadChildren call on the root fills the whole tree. Entries are marked as loaded,
            // which ends the descent.
            if (top) child->LoadChildren();
            else child->SetChildrenLoaded(true);
        }
    }
};

// The event holds a pointer to the filler, so the filler must outlive the tree; callers declare it
// first. The event has to be bound before LoadChildren, which relies on it for the nodes.
Intf<IViTree> Filled(TFiller& filler) {
    Intf<IViTree> tree(Rtl::New<TViTree>());
    tree->SetOnLoadChildren(TViTreeEvent::Bind<&TFiller::Load>(&filler));
    tree->GetRoot()->LoadChildren();
    return tree;
}

Intf<BaseRuntime::TVodStreamFiler> Filer() {
    Intf<BaseRuntime::TVodStreamFiler> filer(Rtl::New<BaseRuntime::TVodStreamFiler>());
    filer->SetDocSignature("VTRE");
    filer->SetDocVersion("1");
    return filer;
}

void FillThroughLoadChildren(benchmark::State& state) {
    TFiller filler;
    for (auto _ : state) {
        Intf<IViTree> tree = Filled(filler);
        benchmark::DoNotOptimize(tree->GetRoot()->GetChildCount());
        // Inside the loop, so taking the tree down is timed along with filling it.
        tree->Finalize();
    }
}
BENCHMARK(FillThroughLoadChildren)->Unit(benchmark::kMillisecond);

void FindNodeByPath(benchmark::State& state) {
    TFiller filler;
    Intf<IViTree> tree = Filled(filler);
    Intf<IViTreeNode> root = tree->GetRoot();
    int i = 0;
    for (auto _ : state) {
        // Pass 15 asks for "/Folder 15/entry 5", as 15 * 7 = 105. The paths repeat after 100
        // passes, and building the string is part of the timed work.
        const std::string path = "/Folder " + std::to_string(i % 100) + "/entry " + std::to_string((i * 7) % 100);
        benchmark::DoNotOptimize(root->FindNode(path).get());
        ++i;
    }
    tree->Finalize();
}
BENCHMARK(FindNodeByPath)->Unit(benchmark::kMicrosecond);

void FindNodeById(benchmark::State& state) {
    TFiller filler;
    Intf<IViTree> tree = Filled(filler);
    Intf<IViTreeNode> root = tree->GetRoot();
    std::uint32_t id = 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(root->FindNode(id).get());
        // Keeps the id within 2 to 10101, as many values as Load adds nodes, while jumping about
        // the tree: 2 is followed by 2 + 15838 % 10100 = 5740.
        id = 2 + (id * 7919) % 10100;
    }
    tree->Finalize();
}
BENCHMARK(FindNodeById)->Unit(benchmark::kMicrosecond);

void WriteStream(benchmark::State& state) {
    TFiller filler;
    Intf<IViTree> tree = Filled(filler);
    for (auto _ : state) {
        // A new stream for each pass, so the output does not pile up.
        Rtl::TStringStream stream;
        Filer()->SaveToStream(&stream, Rtl::As<BaseRuntime::IQblStreamable>(tree).get());
        benchmark::DoNotOptimize(stream.DataString().size());
    }
    tree->Finalize();
}
BENCHMARK(WriteStream)->Unit(benchmark::kMillisecond);

void ReadStream(benchmark::State& state) {
    TFiller filler;
    Intf<IViTree> tree = Filled(filler);
    Rtl::TStringStream stream;
    Filer()->SaveToStream(&stream, Rtl::As<BaseRuntime::IQblStreamable>(tree).get());
    const std::string bytes = stream.DataString();
    tree->Finalize();
    for (auto _ : state) {
        // No filler is bound to this tree, so its nodes can come only from the stream.
        Intf<IViTree> loaded(Rtl::New<TViTree>());
        Rtl::TStringStream in(bytes);
        Filer()->LoadFromStream(&in, Rtl::As<BaseRuntime::IQblStreamable>(loaded).get(), nullptr);
        benchmark::DoNotOptimize(loaded->GetRoot()->GetChildCount());
        loaded->Finalize();
    }
}
BENCHMARK(ReadStream)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
