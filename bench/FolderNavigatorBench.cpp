// The folder navigator: a folder of 10,000 object entries opened (one batch, one "ART_ADD" for the navigator),
// and a node found by object id among 10,000 present nodes (the search starts at the folder: the root of these
// trees has no entry). The folder system is stood in for by small folder
// and entry objects, so that only the navigator's own work is measured.

#include "app/impZDNavigator.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/rtl/Classes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace BaseStore;
using namespace BaseViews;
using Rtl::Intf;

// Two timings share one setup: BigFolder builds a sub-folder entry whose folder holds 10,000
// object entries, and Prepare hangs a node bound to it under the root of a new navigator
// application. LoadChildren on that node then reads the entries through the folder interfaces. The
// first benchmark times this call alone and rebuilds the application for each iteration; the
// second makes it once, untimed, and times the search. The entry outlives the applications, so the
// same folder serves each of them.
class TBenchFolder : public Rtl::TInterfacedObject, public IFolder {
    TN_CLASS(TBenchFolder, Rtl::TInterfacedObject, IFolder)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::vector<Intf<IFolderEntry>> Items;
    TFolderChangeEvent OnChange;
    Intf<IFolder> GetParentFolder() override { return nullptr; }
    std::string GetPath(const std::string&) override { return {}; }
    std::int32_t GetEntryCount() override { return static_cast<std::int32_t>(Items.size()); }
    // The index is not checked: it must lie in 0 to GetEntryCount() - 1, here 0 to 9999.
    Intf<IFolderEntry> GetEntries(std::int32_t index) override { return Items[static_cast<std::size_t>(index)]; }
    TFolderChangeEvent GetOnChange() override { return OnChange; }
    void SetOnChange(const TFolderChangeEvent& value) override { OnChange = value; }
};

class TBenchObjectEntry : public Rtl::TInterfacedObject, public IObjectEntry {
    TN_CLASS(TBenchObjectEntry, Rtl::TInterfacedObject, IObjectEntry, IFolderEntry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TBenchObjectEntry(std::string name, std::string id) : FName(std::move(name)), FId(std::move(id)) {}
    std::string GetName() override { return FName; }
    std::string GetSummary() override { return {}; }
    TFolderEntryType GetEntryType() override { return fitObject; }
    bool GetIsTargetLoaded() override { return false; }
    std::string GetEntryTargetId() override { return FId; }
    std::int32_t PredictChildEntryCount() override { return 0; }

private:
    std::string FName, FId;
};

class TBenchSubFolderEntry : public Rtl::TInterfacedObject, public ISubFolderEntry {
    TN_CLASS(TBenchSubFolderEntry, Rtl::TInterfacedObject, ISubFolderEntry, IFolderEntry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Held by its concrete type, since BigFolder fills Items directly; the navigator gets it
    // through GetFolder as an IFolder.
    Intf<TBenchFolder> Folder{Rtl::New<TBenchFolder>()};
    TLoadFolderEvent OnLoaded;
    std::string GetName() override { return "Big"; }
    bool GetIsSystemFolder() override { return false; }
    TFolderEntryType GetEntryType() override { return fitFolder; }
    bool GetIsTargetLoaded() override { return true; }
    Intf<IFolder> GetFolder() override { return Intf<IFolder>(static_cast<IFolder*>(Folder.get())); }
    TLoadFolderEvent GetOnFolderLoaded() override { return OnLoaded; }
    void SetOnFolderLoaded(const TLoadFolderEvent& value) override { OnLoaded = value; }
    std::string GetEntryTargetId() override { return "big"; }
    std::int32_t PredictChildEntryCount() override { return Folder->GetEntryCount(); }
};

constexpr int EntryCount = 10000;

Intf<TBenchSubFolderEntry> BigFolder() {
    Intf<TBenchSubFolderEntry> entry(Rtl::New<TBenchSubFolderEntry>());
    entry->Folder->Items.reserve(EntryCount);
    // The entries run from "Experiment 0" with id "ID0" to "Experiment 9999" with id "ID9999"; the
    // ids are unique, so an id names one entry.
    for (int i = 0; i < EntryCount; ++i)
        entry->Folder->Items.emplace_back(static_cast<IObjectEntry*>(
            Rtl::New<TBenchObjectEntry>("Experiment " + std::to_string(i), "ID" + std::to_string(i))));
    return entry;
}

struct TAddCounter {
    int Adds = 0;
    // The comparison adds 1 for an "ART_ADD" and 0 for an article of another name, which the "*"
    // subscription may also bring.
    void Handle(BaseRuntime::IPubArticle* article) { Adds += article->GetName() == "ART_ADD"; }
};

// A node bound to the folder entry under the root, its children not loaded yet.
Intf<IViTreeNode> Prepare(BaseAppViews::TZDNavApplication* app, ISubFolderEntry* entry) {
    Intf<IViTreeNode> node = app->GetRoot()->CreateNode("Big");
    // Bound before the node is added to the tree, so it has its entry by the time the root takes
    // it in.
    Rtl::As<IEMTreeNodeImpl>(node)->AssignFolderEntryEx(entry);
    app->GetRoot()->Add(node.get());
    return node;
}

void BM_OpenFolderOf10000Entries(benchmark::State& state) {
    TnTest::TServiceHarness framework;
    TAddCounter counter;
    Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher();
    publisher->Subscribe("AUT_Navigator", "*", BaseRuntime::TArticleHandler::Bind<&TAddCounter::Handle>(&counter));
    Intf<TBenchSubFolderEntry> entry = BigFolder();
    for (auto _ : state) {
        state.PauseTiming();
        Intf<BaseAppViews::TZDNavApplication> app(Rtl::New<BaseAppViews::TZDNavApplication>());
        Intf<IViTreeNode> node = Prepare(app.get(), entry.get());
        // Reset after Prepare, which adds a node of its own, so the count covers LoadChildren
        // alone.
        counter.Adds = 0;
        state.ResumeTiming();
        node->LoadChildren();
        state.PauseTiming();
        // Both must hold: 10,000 children and a single "ART_ADD". An article for each entry would
        // give 10,000 adds.
        if (node->GetChildCount() != EntryCount || counter.Adds != 1) state.SkipWithError("not one batch of all entries");
        // The node is let go before its application shuts down, and the teardown stays outside the
        // timing.
        node = nullptr;
        app->Shutdown();
        app = nullptr;
        state.ResumeTiming();
    }
    // The same method and object as in Subscribe name the handler to take off; counter is a local,
    // so the subscription must end before it does.
    publisher->Unsubscribe("AUT_Navigator", "*", BaseRuntime::TArticleHandler::Bind<&TAddCounter::Handle>(&counter));
}
BENCHMARK(BM_OpenFolderOf10000Entries)->Unit(benchmark::kMillisecond);

void BM_FindTreeNodeById(benchmark::State& state) {
    TnTest::TServiceHarness framework;
    Intf<TBenchSubFolderEntry> entry = BigFolder();
    Intf<BaseAppViews::TZDNavApplication> app(Rtl::New<BaseAppViews::TZDNavApplication>());
    Intf<IViTreeNode> node = Prepare(app.get(), entry.get());
    node->LoadChildren();
    // 9999 gives "ID9999", the entry added last to the folder.
    const std::string last = "ID" + std::to_string(EntryCount - 1);
    for (auto _ : state) {
        Intf<IEMTreeNode> found = app->FindTreeNode(last, node.get(), false);
        if (!found) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found);
    }
    node = nullptr;
    app->Shutdown();
}
BENCHMARK(BM_FindTreeNodeById)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
