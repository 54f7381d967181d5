// Writing and reading back a graph of 10,000 objects in the XML and the binary object stream.
#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/base/streams/QblMSXMLFiler.h"
#include "foundation/base/streams/VodDTStream30.h"
#include "platform/rtl/Streams.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace BaseRuntime;
using Rtl::Intf;

class TBenchItem : public TStreamablePersistent {
    TN_CLASS(TBenchItem, TStreamablePersistent)
public:
    std::int32_t Id = 0;
    double Value = 0;
    std::string Name;
    // Names, types and order match LoadFromStream, so a reader going by position or by name finds
    // the same fields.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject*) override {
        w->WriteInteger(Id, "Id");
        w->WriteDouble(Value, "Value");
        w->WriteString(Name, "Name");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject*, std::uint16_t) override {
        Id = r->ReadInteger("Id", 0);
        Value = r->ReadDouble("Value", 0);
        Name = r->ReadString("Name", "");
    }
};

class TBenchList : public TStreamablePersistent {
    TN_CLASS(TBenchList, TStreamablePersistent)
public:
    std::vector<Intf<IQblStreamable>> Items;
    // The count goes first because it tells LoadFromStream how many objects follow; an empty list
    // writes 0 and reads nothing back.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        w->WriteInteger(static_cast<std::int32_t>(Items.size()), "");
        for (auto& i : Items) w->WriteObject(i.get(), owner, "");
    }
    // Appends without clearing, so it expects a list whose Items is still empty.
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t) override {
        const std::int32_t n = r->ReadInteger("", 0);
        for (std::int32_t i = 0; i < n; ++i) Items.push_back(r->ReadObject(owner, "", nullptr));
    }
};

// Static initialisation registers both classes before main starts; the load calls below name no
// class themselves.
Rtl::TClassRegistrar regItem(TBenchItem::StaticClass());
Rtl::TClassRegistrar regList(TBenchList::StaticClass());

// The list and its 9,999 items make 10,000 objects. The result holds the list while it is filled
// through the raw pointer. Item 3, for instance, has Value 1.5 and Name "item 3".
Intf<IQblStreamable> MakeGraph() {
    auto* list = Rtl::New<TBenchList>();
    Intf<IQblStreamable> result(list);
    for (int i = 0; i < 9999; ++i) {
        auto* item = Rtl::New<TBenchItem>();
        item->Id = i;
        item->Value = i * 0.5;
        item->Name = "item " + std::to_string(i);
        list->Items.push_back(Intf<IQblStreamable>(item));
    }
    return result;
}

void XmlWriteRead(benchmark::State& state) {
    Intf<IQblStreamable> graph = MakeGraph();
    auto* filer = Rtl::New<TMSXMLFiler>();
    // Keeps the filer alive for the whole function, since the raw pointer holds no reference.
    Intf<IQblObjectFiler> hold(filer);
    filer->SetUseDefaults(true);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        filer->SaveToString(text, graph.get());
        // The graph read back is released at the end of the iteration, so that release counts in
        // the time too.
        Intf<IQblStreamable> back = filer->LoadFromString(text, nullptr);
        bytes = text.size();
        benchmark::DoNotOptimize(back);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BinaryWriteRead(benchmark::State& state) {
    Intf<IQblStreamable> graph = MakeGraph();
    auto* filer = Rtl::New<TVodStreamFiler>();
    Intf<IQblObjectFiler> hold(static_cast<IQblObjectFiler*>(filer));
    std::size_t bytes = 0;
    for (auto _ : state) {
        Rtl::TMemoryStream stream;
        filer->SaveToStream(&stream, graph.get());
        // Writing leaves the position at the end; without the rewind, reading would start past the
        // data.
        stream.SetPosition(0);
        filer->SetStream(&stream);
        Intf<IQblStreamable> back = filer->CreateIntfFromStream(nullptr);
        // The filer outlives this iteration's stream, so it must let go before the stream is
        // destroyed.
        filer->SetStream(nullptr);
        bytes = static_cast<std::size_t>(stream.Size());
        benchmark::DoNotOptimize(back);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(XmlWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryWriteRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
