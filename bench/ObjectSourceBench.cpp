// Object sources over a 384-sample list on a running framework (publisher, schema and model service): sorting
// by a text property and by a date property (targets: 5 ms each), and a burst of 384 "ART_MODIFIED" updates
// that the source follows (target: 10 ms), unsorted and sorted.

#include "ui/shell/impZDGUIBroker.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSample.h"
#include "platform/rtl/TypInfo.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace BaseModel;
using namespace BaseViews;
using Rtl::Intf;

namespace {

// List item for the date sort. Its property table publishes the field under the name "Stamp", the
// name later given to Source and ChangeSortOrder.
class TStampedItem : public TEMNamedObject {
    TN_CLASS(TStampedItem, TEMNamedObject)
public:
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table =
            Rtl::TPropertyTableBuilder<TStampedItem>().Property("Stamp", &TStampedItem::Stamp).Build();
        return table;
    }
    std::string Stamp;
};

// Hands out a date comparer whatever property is asked for, so it suits sorting by Stamp, not by
// Name.
class TDateSource : public TEMListObjectSource {
    TN_CLASS(TDateSource, TEMListObjectSource)
public:
    using TEMListObjectSource::TEMListObjectSource;
    Intf<BaseStore::IEMComparable> CreateDefaultComparable(const std::string& property) override {
        return Intf<BaseStore::IEMComparable>(static_cast<BaseStore::IEMComparable*>(Rtl::New<TDateComparable>(property, this)));
    }
};

// Rig shared by the benchmarks. The services must be loaded and StampedItem registered before the
// loop creates objects by class name.
struct TBench {
    TBench() {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
        BaseRuntime::SchemaRegistry()->RegisterObjectClass("StampedItem", "Bench item", &TStampedItem::StaticClass(),
                                                           "Other", false, "");
        Owner = Rtl::New<Rtl::TComponent>(nullptr);
        Samples = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        Items = Rtl::Supports<IEMList>(Service->CreateObject(&TEMList::StaticClass(), nullptr, ""));
        unsigned seed = 7;
        for (int i = 0; i < 384; ++i) {
            // The fixed seed and wrapping unsigned arithmetic repeat the same data on each run.
            // With 32-bit unsigned, 7 first becomes 3429651764, so S0 gets "note 51764" and I0
            // gets "2014-09-01 20:44:00".
            seed = seed * 1103515245u + 12345u;
            Intf<IEMSample> s = Rtl::Supports<IEMSample>(Service->CreateObject("EMSample", nullptr, "S" + std::to_string(i)));
            s->SetNotes("note " + std::to_string(seed % 100000));
            Samples->Add(Rtl::Supports<IEMRoot>(s).get(), true);
            Intf<IEMRoot> item = Service->CreateObject("StampedItem", nullptr, "I" + std::to_string(i));
            char date[32];
            // Days stop at 28, so the date exists in whichever month is drawn; years run from 2010
            // to 2029.
            std::snprintf(date, sizeof date, "20%02u-%02u-%02u %02u:%02u:00", 10 + seed % 20, 1 + seed % 12,
                          1 + seed % 28, seed % 24, seed % 60);
            dynamic_cast<TStampedItem*>(item->GetObject())->Stamp = date;
            Items->Add(item.get(), true);
        }
    }
    // Sources that Owner still holds go before the lists they read, and the items go before their
    // class is unregistered. Framework, declared first, is destroyed last.
    ~TBench() {
        Owner->Free();
        Samples = nullptr;
        Items = nullptr;
        BaseRuntime::SchemaRegistry()->UnregisterObjectClass("StampedItem");
        Service = nullptr;
    }
    // Builds an active source, attaching the list as the last step. Owner owns it, but callers
    // free it after their loop so that it does not keep following the shared list during later
    // benchmarks.
    template <class T = TEMListObjectSource>
    T* Source(IEMList* list, const std::vector<std::string>& properties, const std::string& metaClass) {
        auto* s = Rtl::New<T>(Owner);
        s->SetPropertyNames(properties);
        s->MetaClassName = metaClass;
        s->SetActive(true);
        s->SetEMList(list);
        return s;
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Rtl::TComponent* Owner;
    Intf<IEMList> Samples, Items;
};

// Built on the first call, which comes before the timing loop. The lists persist, so notes written
// by a burst remain for benchmarks that run later.
TBench& Bench() {
    static TBench bench;
    return bench;
}

void BM_SortSamplesByText(benchmark::State& state) {
    auto* source = Bench().Source(Bench().Samples.get(), {"Name", "Notes"}, "EMSample");
    for (auto _ : state) benchmark::DoNotOptimize(source->ChangeSortOrder("Notes"));
    source->Free();
}
BENCHMARK(BM_SortSamplesByText)->Unit(benchmark::kMillisecond);

void BM_SortItemsByDate(benchmark::State& state) {
    auto* source = Bench().Source<TDateSource>(Bench().Items.get(), {"Name", "Stamp"}, "StampedItem");
    for (auto _ : state) benchmark::DoNotOptimize(source->ChangeSortOrder("Stamp"));
    source->Free();
}
BENCHMARK(BM_SortItemsByDate)->Unit(benchmark::kMillisecond);

void Burst(benchmark::State& state, bool sorted) {
    auto* source = Bench().Source(Bench().Samples.get(), {"Name", "Notes"}, "EMSample");
    // The burst changes Notes, not Name, so the sort key stays the same throughout.
    if (sorted) source->ChangeSortOrder("Name");
    int round = 0;
    for (auto _ : state) {
        // The round number makes each note differ from the previous round's: sample 5 gets
        // "n1005", then "n2005". As i stays below 1000, rounds do not overlap.
        ++round;
        for (int i = 0; i < 384; ++i)
            Rtl::Supports<IEMSample>(Bench().Samples->GetItems(i))->SetNotes("n" + std::to_string(round * 1000 + i));
    }
    source->Free();
}

void BM_ModifiedBurst384(benchmark::State& state) { Burst(state, false); }
BENCHMARK(BM_ModifiedBurst384)->Unit(benchmark::kMillisecond);

void BM_ModifiedBurst384Sorted(benchmark::State& state) { Burst(state, true); }
BENCHMARK(BM_ModifiedBurst384Sorted)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
