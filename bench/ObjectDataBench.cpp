// A model list of 10,000 persistent objects written as object data (compact XML with its checksum text) and
// read back through the checksum check and the object-data reader. Targets: writing within 40 ms, reading
// within 100 ms.

#include "model/impDUDuvModel.h"
#include "model/intDUDuvModel.h"
#include "persistence/uZDXML.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// The factory the reader calls with a class name from the data. It knows the list and its items,
// the two classes MakeList writes, and gives null for another name.
Intf<Rtl::IInterface> Create(const std::string& name) {
    if (name == "TEMList") return Intf<Rtl::IInterface>(static_cast<IEMList*>(Rtl::New<TEMList>()));
    if (name == "TEMPersistent") return Intf<Rtl::IInterface>(static_cast<IEMPersistent*>(Rtl::New<TEMPersistent>()));
    return nullptr;
}

Intf<TEMList> MakeList(int count) {
    Intf<TEMList> list(Rtl::New<TEMList>());
    for (int i = 0; i < count; ++i) {
        auto* item = Rtl::New<TEMPersistent>();
        // Holds a reference while the raw pointer is used to fill in the item; it ends with each
        // turn of the loop, after the list has been given the object.
        Intf<IEMPersistent> hold(static_cast<IEMPersistent*>(item));
        item->DoSetName("Object " + std::to_string(i));
        // Each object gets an identifier of its own, so the text differs from run to run, while
        // the owner below is the same for all.
        item->SetUID(BaseStore::uZDSystem::CreateGUID());
        item->SetOwnerUID("0123456789ABCDEF0123456789ABCDEF");
        item->SetSWVersion("7.0.0");
        list->Add(item->AsEMRoot(), false);
    }
    return list;
}

// Goes through TEMRoot to pick one base for the conversion. The pointer is borrowed, so the list
// must stay alive while it is used.
IQblStreamable* Streamable(TEMList* list) { return static_cast<IQblStreamable*>(static_cast<TEMRoot*>(list)); }

void BM_WriteObjectData(benchmark::State& state) {
    Intf<TEMList> list = MakeList(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string data = BaseStore::uZDXML::ObjectToObjectData(Streamable(list.get()));
        // The timed pass covers the reading, the count check below and the release of the objects
        // read.
        bytes = data.size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ReadObjectData(benchmark::State& state) {
    Intf<TEMList> list = MakeList(static_cast<int>(state.range(0)));
    const std::string data = BaseStore::uZDXML::ObjectToObjectData(Streamable(list.get()));
    for (auto _ : state) {
        Intf<Rtl::IInterface> back = BaseStore::uZDXML::ObjectDataToObject(data, nullptr, nullptr, Create);
        Intf<IEMList> read = Rtl::Supports<IEMList>(back);
        if (!read || read->GetCount() != state.range(0)) state.SkipWithError("read back a different list");
    }
}

// The parts of writing: the XML text alone and the checksum of it.
void BM_WriteXMLOnly(benchmark::State& state) {
    Intf<TEMList> list = MakeList(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(BaseStore::uZDXML::ObjectToXMLString(Streamable(list.get()), true, true, false, 1));
}

void BM_ChecksumOnly(benchmark::State& state) {
    Intf<TEMList> list = MakeList(static_cast<int>(state.range(0)));
    // Made ahead of the loop with the same arguments as in BM_WriteXMLOnly, so only the hashing is
    // timed and it works on the same form of text.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(Streamable(list.get()), true, true, false, 1);
    for (auto _ : state) benchmark::DoNotOptimize(BaseStore::uZDSystem::HashString(xml));
}

} // namespace

// The argument arrives as state.range(0): the length of the list, and in the reading benchmark
// also the count expected back.
BENCHMARK(BM_WriteXMLOnly)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChecksumOnly)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteObjectData)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadObjectData)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
