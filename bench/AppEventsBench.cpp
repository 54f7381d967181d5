// The application object's event paths: run events queued on a worker thread at the application's dispatcher and
// re-published on the main thread as run articles from the article pools (events per second), and a search of
// the navigator for the nodes of one class among 10,000 present nodes. The folder system is stood in for by small
// folder and entry objects, so that only the application's own work is measured.

#include "app/application/impZDApplication.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/impZDRun.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Classes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace BaseStore;
using namespace BaseViews;
using Rtl::Intf;
namespace Instr = DeviceModel::intZDInstrument;

// ---- Run events

class TBenchRun : public DeviceModel::impZDRun::TEMRun {
    TN_CLASS(TBenchRun, DeviceModel::impZDRun::TEMRun)
public:
    // Nothing to end: the run serves here as the subject of the published events.
    void Finish() override {}
};

// Counts articles of whatever kind reaches it. Count is a plain integer without a lock, so the
// handler and the waiting condition must both run on the main thread; the worker does not touch
// it.
struct TArticleCounter {
    std::int64_t Count = 0;
    void Handle(BaseRuntime::IPubArticle*) { ++Count; }
};

void BM_RunEventsThroughTheDispatcher(benchmark::State& state) {
    Core::setMainThread();
    TnTest::TServiceHarness framework;
    framework.Load("Schema");
    framework.Load("KORAL_Experiment_Model");
    Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher();
    TArticleCounter counter;
    // The counter lives on this function's stack, so the subscription has to be undone before
    // returning. The call at the end repeats the same subject, pattern and handler to match this
    // one.
    publisher->Subscribe("AUT_RUN", "*", BaseRuntime::TArticleHandler::Bind<&TArticleCounter::Handle>(&counter));
    Intf<BaseAppViews::TEMApplication> app(Rtl::New<BaseAppViews::TEMApplication>());
    app->Initialize();
    auto* run = Rtl::New<TBenchRun>();
    // Holds a reference for the whole benchmark, because the raw pointer run is passed to the
    // application and to the worker.
    Intf<Instr::IEMRun> keep(static_cast<Instr::IEMRun*>(run));
    app->SetupRunEvents(Rtl::As<BaseModel::IBaseRun>(keep).get());
    Instr::TEMRunEventData none;
    // Sent to the application directly, not through the worker. The loop zeroes the counter before
    // each batch, so an article from this event does not enter the total.
    app->HandleRunEvents(run, Instr::retStart, none);
    Intf<BaseRuntime::IQblDispatcherThread> dispatcher = app->GetDispatcher();
    const std::int64_t events = state.range(0);
    std::int64_t total = 0;
    for (auto _ : state) {
        // Reset before the worker starts, so the count below belongs to this batch.
        counter.Count = 0;
        // The lambda captures locals by reference, which holds because the thread is joined within
        // the same iteration. Starting the thread is part of the measured time.
        std::thread worker([&] {
            Instr::TEMRunEventData data;
            for (std::int64_t i = 0; i < events; ++i) {
                data.Set<double>(0, static_cast<double>(i));
                data.Set<double>(8, 60.0);
                // The kinds alternate, even numbers as retSampleAcquisition and odd ones as
                // retAcquisition, so 10,000 events are 5,000 of each.
                DeviceModel::impZDRun::PublishRunEvent(dispatcher.get(), run,
                                                       i % 2 ? Instr::retAcquisition : Instr::retSampleAcquisition, data);
            }
        });
        // The main thread works off its queue while the worker is still publishing, so both sides
        // overlap in the timing. The limit ends the wait if events go missing, and done is then
        // false.
        const bool done = Core::pumpUntil([&] { return counter.Count >= events; }, 60000);
        // Joined before the result is looked at, since destroying a thread that is still joinable
        // would terminate the program.
        worker.join();
        if (!done) state.SkipWithError("not every event was re-published");
        total += counter.Count;
    }
    // The library divides the total of all iterations by the measured time. That is wall-clock
    // time here, through UseRealTime below.
    state.counters["events/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    // Undone in the reverse order of the setup: the run is detached, the application shut down and
    // released, and the handler unsubscribed last.
    app->ResetRunEvents(Rtl::As<BaseModel::IBaseRun>(keep).get());
    app->Shutdown();
    app = nullptr;
    publisher->Unsubscribe("AUT_RUN", "*", BaseRuntime::TArticleHandler::Bind<&TArticleCounter::Handle>(&counter));
}
// Wall-clock time is used because much of the work is done on the worker, which the main thread's
// processor time would leave out.
BENCHMARK(BM_RunEventsThroughTheDispatcher)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Search by class

// What the navigator's nodes read of an entry: its class and name.
class TBenchPC : public virtual IBasePCImpl {
public:
    std::string Class, Name, Id;
    std::string GetName() override { return Name; }
    std::string GetObjClass() override { return Class; }
    std::string GetObjectId() override { return Id; }
    std::string GetOwnerId() override { return {}; }
    Intf<IPersistenceInfo> GetPersistenceInfo() override { return nullptr; }
    Intf<IPersistenceMgr> GetPersistenceMgr() override { return nullptr; }
    std::int64_t GetRevision() override { return 0; }
    void SetName(const std::string& v) override { Name = v; }
    void SetObjClass(const std::string& v) override { Class = v; }
    void SetObjectId(const std::string& v) override { Id = v; }
    void SetOwnerId(const std::string&) override {}
    void SetPersistenceInfo(IPersistenceInfo*) override {}
    void SetPersistenceMgr(IPersistenceMgr*) override {}
    void SetRevision(std::int64_t) override {}
    void Assign(Rtl::TPersistent*) override {}
    void AssignIntf(BaseRuntime::IIntfPersistent*) override {}
    void AssignIntfTo(Rtl::TPersistent*) override {}
    void AssignTo(Rtl::TPersistent*) override {}
    Intf<BaseRuntime::IIntfPersistent> Clone(bool) override { return nullptr; }
    // Comparisons answer false for any argument, even the object itself, so these entries cannot
    // be told apart or matched through them.
    bool Equals(BaseRuntime::IIntfPersistent*) override { return false; }
    bool EquivalentTo(BaseRuntime::IIntfPersistent*) override { return false; }
    Rtl::TObject* GetAsObject() override { return nullptr; }
    bool SameInstance(Rtl::TObject*) override { return false; }
    bool SameInstance(BaseRuntime::IIntfPersistent*) override { return false; }
};

class TBenchFolder : public Rtl::TInterfacedObject, public IFolder {
    TN_CLASS(TBenchFolder, Rtl::TInterfacedObject, IFolder)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::vector<Intf<IFolderEntry>> Items;
    // Kept for the getter and setter but not raised by this class, so filling Items directly
    // notifies nobody.
    TFolderChangeEvent OnChange;
    Intf<IFolder> GetParentFolder() override { return nullptr; }
    std::string GetPath(const std::string&) override { return {}; }
    std::int32_t GetEntryCount() override { return static_cast<std::int32_t>(Items.size()); }
    // The index is not checked and must lie between 0 and GetEntryCount() - 1.
    Intf<IFolderEntry> GetEntries(std::int32_t index) override { return Items[static_cast<std::size_t>(index)]; }
    TFolderChangeEvent GetOnChange() override { return OnChange; }
    void SetOnChange(const TFolderChangeEvent& value) override { OnChange = value; }
};

class TBenchObjectEntry : public Rtl::TInterfacedObject, public IObjectEntry, public TBenchPC {
    TN_CLASS(TBenchObjectEntry, Rtl::TInterfacedObject, IObjectEntry, IFolderEntry, IBasePCImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TBenchObjectEntry(std::string name, std::string id, std::string cls) {
        Name = std::move(name);
        Id = std::move(id);
        Class = std::move(cls);
    }
    // Gives the same answer as TBenchPC does, declared again here so that a call through either
    // base gets the name.
    std::string GetName() override { return Name; }
    std::string GetSummary() override { return {}; }
    TFolderEntryType GetEntryType() override { return fitObject; }
    // Reported as not loaded and, below, with no children expected, so the entry stands for a
    // leaf.
    bool GetIsTargetLoaded() override { return false; }
    std::string GetEntryTargetId() override { return Id; }
    std::int32_t PredictChildEntryCount() override { return 0; }
};

class TBenchSubFolderEntry : public Rtl::TInterfacedObject, public ISubFolderEntry, public TBenchPC {
    TN_CLASS(TBenchSubFolderEntry, Rtl::TInterfacedObject, ISubFolderEntry, IFolderEntry, IBasePCImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TBenchSubFolderEntry() {
        Name = "Big";
        Id = "big";
        Class = "Folder";
    }
    // Created with the entry, before the constructor's body runs, so GetFolder and
    // PredictChildEntryCount have a folder from the start.
    Intf<TBenchFolder> Folder{Rtl::New<TBenchFolder>()};
    TLoadFolderEvent OnLoaded;
    std::string GetName() override { return Name; }
    bool GetIsSystemFolder() override { return false; }
    TFolderEntryType GetEntryType() override { return fitFolder; }
    // The folder exists from construction, so there is no later load to wait for. The OnLoaded
    // handler is stored but not called by this class.
    bool GetIsTargetLoaded() override { return true; }
    Intf<IFolder> GetFolder() override { return Intf<IFolder>(static_cast<IFolder*>(Folder.get())); }
    TLoadFolderEvent GetOnFolderLoaded() override { return OnLoaded; }
    void SetOnFolderLoaded(const TLoadFolderEvent& value) override { OnLoaded = value; }
    std::string GetEntryTargetId() override { return Id; }
    std::int32_t PredictChildEntryCount() override { return Folder->GetEntryCount(); }
};

// Keep it a multiple of ten. Every tenth entry is a "Template", starting with number 0, so 10,000
// entries hold 1,000 of them, as the check on the result expects. With 10,005 there would be 1,001
// against an expected 1,000.
constexpr int EntryCount = 10000;

void BM_FindNodesByClassAmong10000(benchmark::State& state) {
    // The nodes look their entries' classes up in the schema, as in the program, where it is always loaded.
    TnTest::TServiceHarness framework;
    framework.Load("Schema");
    framework.Load("KORAL_Experiment_Model");
    Intf<TBenchSubFolderEntry> entry(Rtl::New<TBenchSubFolderEntry>());
    for (int i = 0; i < EntryCount; ++i)
        entry->Folder->Items.emplace_back(static_cast<IObjectEntry*>(Rtl::New<TBenchObjectEntry>(
            "Object " + std::to_string(i), "ID" + std::to_string(i), i % 10 ? "Experiment" : "Template")));
    Intf<BaseAppViews::TEMApplication> app(Rtl::New<BaseAppViews::TEMApplication>());
    // The node is given its entry and hung under the root before LoadChildren, so the children
    // exist before timing starts and the loop measures the search alone.
    Intf<IViTreeNode> node = app->GetRoot()->CreateNode("Big");
    Rtl::As<IEMTreeNodeImpl>(node)->AssignFolderEntryEx(static_cast<ISubFolderEntry*>(entry.get()));
    app->GetRoot()->Add(node.get());
    node->LoadChildren();
    Intf<IEMTreeNode> start = Rtl::As<IEMTreeNode>(node);
    for (auto _ : state) {
        // The class is asked for in lower case while the entries say "Template", so the check
        // below holds only if the search ignores case.
        auto found = app->FindNodesByClass("template", start.get());
        if (found.size() != EntryCount / 10) state.SkipWithError("not every node of the class");
        benchmark::DoNotOptimize(found);
    }
    node = nullptr;
    app->Shutdown();
}
BENCHMARK(BM_FindNodesByClassAmong10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
