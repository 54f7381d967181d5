// The main window's navigator pane showing a folder of 10,000 objects: the folder opened in the pane (its
// children loaded, announced as one batch and shown as items of the tree widget, which is on screen offscreen).
// The folder system is stood in for by small folder and entry objects, so that the navigator's and the pane's
// own work is measured.

#include "app/impZDNavigator.h"
#include "app/mainwindow/fNavigatorPane.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/uikit/Controls.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace BaseStore;
using namespace BaseViews;
using Rtl::Intf;

// The folder is a plain vector that BigFolder fills before the pane sees it. GetEntries does no
// range check, so an index has to lie between 0 and GetEntryCount() - 1.
class TBenchFolder : public Rtl::TInterfacedObject, public IFolder {
    TN_CLASS(TBenchFolder, Rtl::TInterfacedObject, IFolder)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::vector<Intf<IFolderEntry>> Items;
    // Kept for the getter and setter; this class never raises it, as its items do not change while
    // a benchmark runs.
    TFolderChangeEvent OnChange;
    Intf<IFolder> GetParentFolder() override { return nullptr; }
    std::string GetPath(const std::string&) override { return {}; }
    std::int32_t GetEntryCount() override { return static_cast<std::int32_t>(Items.size()); }
    Intf<IFolderEntry> GetEntries(std::int32_t index) override { return Items[static_cast<std::size_t>(index)]; }
    TFolderChangeEvent GetOnChange() override { return OnChange; }
    void SetOnChange(const TFolderChangeEvent& value) override { OnChange = value; }
};

// A leaf of the tree: it predicts no children, so the pane's work stays with the 10,000 items of
// the one folder.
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
    TEntryAttributes GetAttributes() override { return {}; }

private:
    std::string FName, FId;
};

// The entry says its target is loaded and hands out the folder directly, so no loading time of a
// store enters the figures. OnLoaded is stored but not raised here.
class TBenchSubFolderEntry : public Rtl::TInterfacedObject, public ISubFolderEntry {
    TN_CLASS(TBenchSubFolderEntry, Rtl::TInterfacedObject, ISubFolderEntry, IFolderEntry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Made together with the entry and held by reference, so GetFolder has a folder to return as
    // long as the entry lives.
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
    // The prediction is the exact count, 10000 once BigFolder has run.
    std::int32_t PredictChildEntryCount() override { return Folder->GetEntryCount(); }
    TEntryAttributes GetAttributes() override { return {}; }
};

constexpr int EntryCount = 10000;

// Builds the entries "Experiment 0" with "ID0" up to "Experiment 9999" with "ID9999", so each has
// a name and an id of its own.
Intf<TBenchSubFolderEntry> BigFolder() {
    Intf<TBenchSubFolderEntry> entry(Rtl::New<TBenchSubFolderEntry>());
    entry->Folder->Items.reserve(EntryCount);
    for (int i = 0; i < EntryCount; ++i)
        entry->Folder->Items.emplace_back(static_cast<IObjectEntry*>(
            Rtl::New<TBenchObjectEntry>("Experiment " + std::to_string(i), "ID" + std::to_string(i))));
    return entry;
}

// A node bound to the folder entry under the root, its children not loaded yet.
Intf<IViTreeNode> Prepare(BaseAppViews::TZDNavApplication* app, ISubFolderEntry* entry) {
    Intf<IViTreeNode> node = app->GetRoot()->CreateNode("Big");
    // The entry is assigned before the node joins the root, so the tree never holds this node
    // without its folder.
    Rtl::As<IEMTreeNodeImpl>(node)->AssignFolderEntryEx(entry);
    app->GetRoot()->Add(node.get());
    return node;
}

// The folder is built once and shared by the iterations; application, node, form and pane are new
// each time, because a node that was expanded before has no children left to load.
void BM_NavigatorPaneShowsFolderOf10000Objects(benchmark::State& state) {
    // Declared first and so destroyed last, after the publisher and the entry have been released.
    TnTest::TServiceHarness framework;
    Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher();
    Intf<TBenchSubFolderEntry> entry = BigFolder();
    for (auto _ : state) {
        state.PauseTiming();
        Intf<BaseAppViews::TZDNavApplication> app(Rtl::New<BaseAppViews::TZDNavApplication>());
        Intf<IViTreeNode> node = Prepare(app.get(), entry.get());
        // Held as a plain pointer: the form lives until Free() below, and the pane is created with
        // the form as its owner.
        auto* form = Rtl::New<UiKit::TForm>(nullptr);
        form->SetClientSize(400, 700);
        auto* pane = Rtl::New<BasePanes::TNavigatorPane>(form);
        pane->SetParent(form);
        static_cast<UiKit::TControl*>(pane)->SetAlign(UiKit::alClient);
        pane->SetApplication(static_cast<BaseViews::INavApplication*>(static_cast<BaseViews::IZDNavApplication*>(app.get())),
                             publisher.get());
        form->Show();
        // Handles the events of showing the empty window before the clock starts, so that they are
        // not counted with the expansion.
        QApplication::processEvents();
        state.ResumeTiming();
        pane->ExpandNode(node.get());
        QApplication::processEvents(); // the view lays the items out and paints
        state.PauseTiming();
        // Checked with the clock stopped, since collecting 10,000 names would otherwise add to the
        // measured time.
        if (pane->ChildNames(node.get()).size() != static_cast<std::size_t>(EntryCount))
            state.SkipWithError("not all objects shown");
        // The form goes first, while the node and application its pane shows still exist; then the
        // node is released, and the application is shut down before its last reference goes.
        form->Free();
        node = nullptr;
        app->Shutdown();
        app = nullptr;
        // The clock has to run again at the end of the body, because the next pass begins with
        // PauseTiming.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NavigatorPaneShowsFolderOf10000Objects)->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of BENCHMARK_MAIN because widgets need a QApplication, which has to exist
// before the first benchmark runs.
int main(int argc, char** argv) {
    // Has to precede the QApplication, which picks its platform plugin when constructed. A value
    // already in the environment is kept, so QT_QPA_PLATFORM=xcb still shows the window on a
    // screen.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
