// A 384-well, 45-cycle, 6-channel run in a floating-point acquisition store. Targets: written under the write
// lock with the backup file appended after every cycle within 100 ms in all; saved as the run's compressed stream
// and read back into a fresh store within 1 s each (sizes reported as counters); the three cubes and the
// fluorescence series against cycle and temperature for all 384 positions within 50 ms each; the snapshot in the
// older layout within 100 ms; the channel ratio over every well and cycle.

#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impChannel.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/impZDSample.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Streams.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace BaseModel;
using Rtl::Intf;

namespace {

// The run holds 384 * 45 * 6 = 103,680 acquisitions. The loops, the position list and the
// read-back check all take their sizes from these three constants.
constexpr std::int32_t Wells = 384;
constexpr std::int32_t Cycles = 45;
constexpr std::int32_t Channels = 6;

// P is zero-based and only its text is one-based: P = 0 reads as "1" and P = 383 as "384". The
// name is left empty.
class TBenchPosItem : public Rtl::TInterfacedObject, public IEMSamplePosition {
    TN_CLASS(TBenchPosItem, Rtl::TInterfacedObject, IEMSamplePosition)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TBenchPosItem(std::int32_t p) : P(p) {}
    std::string GetName() override { return {}; }
    std::string GetPosAsStr() override { return std::to_string(P + 1); }
    std::int32_t GetPosition() override { return P; }
    std::int32_t P;
};

// Index and position are the same number here, so an item can be made from its index without a
// stored list. Each GetPosItem call makes a new item, held by the returned Intf.
class TBenchPosList : public Rtl::TInterfacedObject, public ISamplePosList {
    TN_CLASS(TBenchPosList, Rtl::TInterfacedObject, ISamplePosList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<IEMSamplePosition> GetPosItem(std::int32_t i) override {
        return Intf<IEMSamplePosition>(Rtl::New<TBenchPosItem>(i));
    }
    // Positions outside 0 to 383 give -1, so 384 is already not found.
    std::int32_t IndexOfPosition(std::int32_t p) override { return p >= 0 && p < Wells ? p : -1; }
    std::int32_t GetCount() override { return Wells; }
};

// Builds one cycle with an acquisition for each well and channel, the channels innermost. Callers
// hand the raw pointer to AddCycle, and nothing here deletes it afterwards. The values come from
// the indexes alone, so every iteration writes the same data.
TCycle* MakeCycle(std::int32_t c) {
    TCycle* cycle = Rtl::New<TCycle>();
    cycle->ProgramNo = 1;
    cycle->SegmentNo = 2;
    // Cycle numbers start at 1 while c starts at 0, so c = 44 gives cycle 45. Sample and channel
    // numbers stay zero-based.
    cycle->CycleNo = static_cast<std::uint32_t>(c + 1);
    // Asks up front for room for 384 * 6 = 2304 acquisitions, the exact number the loops add.
    cycle->ReserveAcquisitions(Wells * Channels);
    for (std::int32_t w = 0; w < Wells; ++w)
        for (std::int32_t ch = 0; ch < Channels; ++ch) {
            auto* a = Rtl::New<TFloatFloAcquisition>();
            a->SampleNo = static_cast<std::uint32_t>(w);
            a->Channel = static_cast<std::uint32_t>(ch);
            // Linear in well and channel, quadratic in cycle: well 10, channel 1, c = 10 gives 1.0
            // + 0.1 + 0.5 + 0.1 = 1.7.
            a->Fluor = 1.0 + w * 0.01 + ch * 0.5 + c * c * 0.001;
            a->Temperature = 60.0 + (w % 7) * 0.01;
            // Gives each reading its own time. The largest offset within a cycle is 383 * 10 + 5 =
            // 3835, below the 30000 between cycles, so cycles never overlap. Well 2, channel 3, c
            // = 1 gives 30023.
            a->Time = static_cast<std::uint32_t>(c * 30000 + w * 10 + ch);
            cycle->AddAcquisition(a);
        }
    return cycle;
}

Intf<IAcquisitionStore> NewStore() {
    return Intf<IAcquisitionStore>(static_cast<IAcquisitionStore*>(Rtl::New<TFloatAcquisitionStore>()));
}

// The full store is built on the first call and then shared for the rest of the process. A
// benchmark that changes a setting on it must put it back, or the ones after it measure something
// else.
Intf<IAcquisitionStore>& FullStore() {
    static Intf<IAcquisitionStore> store = [] {
        Intf<IAcquisitionStore> s = NewStore();
        s->Initialize(Wells, Channels);
        for (std::int32_t c = 0; c < Cycles; ++c) s->AddCycle(MakeCycle(c), false);
        return s;
    }();
    return store;
}

// The process id in the name keeps two runs at the same time from appending to one file.
std::string BackupFile() {
    return (std::filesystem::temp_directory_path() / ("acq-bench-" + std::to_string(getpid()) + ".acq")).string();
}

void BM_WriteRunWithBackupPerCycle(benchmark::State& state) {
    const std::string file = BackupFile();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Removing the old file lets each iteration start its backup from nothing. Without it the
        // file would carry over from the previous iteration, and so would its size.
        std::filesystem::remove(file);
        std::vector<TCycle*> cycles;
        for (std::int32_t c = 0; c < Cycles; ++c) cycles.push_back(MakeCycle(c));
        Intf<IAcquisitionStore> s = NewStore();
        s->Initialize(Wells, Channels);
        state.ResumeTiming();
        for (TCycle* cycle : cycles) {
            // The lock is held for AddCycle alone and released before the save, so the time covers
            // 45 short locked writes and 45 saves outside the lock.
            s->StartWriting();
            s->AddCycle(cycle, false);
            s->StopWriting();
            s->SaveAcquisitionData(file);
        }
        state.PauseTiming();
        bytes = static_cast<std::int64_t>(std::filesystem::file_size(file));
        // The store is released while the clock is paused, so tearing it down does not count as
        // writing.
        s = nullptr;
        state.ResumeTiming();
    }
    std::filesystem::remove(file);
    state.counters["backup_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteRunWithBackupPerCycle)->Unit(benchmark::kMillisecond);

// Without a model service the stream's items are made by their class names.
Intf<Rtl::IInterface> ByClassName(const std::string& name) {
    // A name with no registered class gives a null interface instead of a call through a null
    // class.
    Rtl::TClass cls = Rtl::GetClass(name);
    return cls ? cls->Create()->GetInterface<Rtl::IInterface>() : nullptr;
}

// Holds the packed run between benchmarks: saving fills it, loading fills it only when it is still
// empty, and the inflating benchmark just reads it. Registration order therefore matters.
std::string& Compressed() {
    static std::string data;
    return data;
}

void BM_SaveCompressedStream(benchmark::State& state) {
    std::int64_t xmlBytes = 0;
    for (auto _ : state) {
        Rtl::TMemoryStream xml;
        BaseStore::uZDXML::ObjectToXMLStream(FullStore().get(), &xml, false, true, false, 0);
        xmlBytes = xml.Size();
        // Writing leaves the position at the end, so the stream is rewound before it is
        // compressed.
        xml.SetPosition(0);
        Rtl::TStringStream packed;
        impAcquisitionStore::CompressStream(&xml, &packed);
        Compressed() = packed.DataString();
    }
    state.counters["xml_bytes"] = static_cast<double>(xmlBytes);
    state.counters["zlib_bytes"] = static_cast<double>(Compressed().size());
}
BENCHMARK(BM_SaveCompressedStream)->Unit(benchmark::kMillisecond);

void BM_LoadCompressedStreamIntoFreshStore(benchmark::State& state) {
    // Lets this benchmark run alone through a filter, when the saving one has not filled the
    // buffer. It happens before the loop and is not timed.
    if (Compressed().empty()) {
        Rtl::TMemoryStream xml;
        BaseStore::uZDXML::ObjectToXMLStream(FullStore().get(), &xml, false, true, false, 0);
        xml.SetPosition(0);
        Rtl::TStringStream packed;
        impAcquisitionStore::CompressStream(&xml, &packed);
        Compressed() = packed.DataString();
    }
    std::int32_t cycles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Intf<IAcquisitionStore> s = NewStore();
        state.ResumeTiming();
        Rtl::TStringStream packed(Compressed());
        Rtl::TMemoryStream xml;
        impAcquisitionStore::DecompressStream(&packed, &xml);
        xml.SetPosition(0);
        BaseStore::uZDXML::XMLStreamToObject(&xml, s.get(), nullptr, true, false, true, ByClassName);
        state.PauseTiming();
        cycles = s->GetCycleCount();
        s = nullptr; // freeing the run's objects is not part of reading it
        state.ResumeTiming();
    }
    // The count comes from the last iteration and must be 45. It is compared after the loop,
    // outside the time.
    if (cycles != Cycles) state.SkipWithError("the store did not read back whole");
}
BENCHMARK(BM_LoadCompressedStreamIntoFreshStore)->Unit(benchmark::kMillisecond);

// The inflating alone, for the share of the reading above.
void BM_DecompressOnly(benchmark::State& state) {
    std::int64_t bytes = 0;
    for (auto _ : state) {
        Rtl::TStringStream packed(Compressed());
        Rtl::TMemoryStream xml;
        impAcquisitionStore::DecompressStream(&packed, &xml);
        bytes = xml.Size();
    }
    state.counters["xml_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DecompressOnly)->Unit(benchmark::kMillisecond);

void BM_ThreeCubes(benchmark::State& state) {
    // With the cache on, iterations after the first could be answered from stored cubes, so it is
    // switched off to make each one build them. It is switched on again below because the store is
    // shared.
    FullStore()->SetCubeCacheEnabled(false);
    for (auto _ : state) {
        TFloatCube fluor, temp;
        TAcqTimeCube time;
        FullStore()->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor, aqtTemp, aqtTime}, fluor, temp, time);
        benchmark::DoNotOptimize(fluor.data());
    }
    FullStore()->SetCubeCacheEnabled(true);
}
BENCHMARK(BM_ThreeCubes)->Unit(benchmark::kMillisecond);

void BM_FluorCycles384(benchmark::State& state) {
    // The list is made once before the loop, so only the store's own work and the items it asks
    // for are timed.
    Intf<ISamplePosList> positions(Rtl::New<TBenchPosList>());
    for (auto _ : state) {
        TFloatCube fluor, cycles;
        TSampleNoArray nos;
        FullStore()->GetFluorCycles(-1, positions.get(), fluor, cycles, nos);
        benchmark::DoNotOptimize(fluor.data());
    }
}
BENCHMARK(BM_FluorCycles384)->Unit(benchmark::kMillisecond);

void BM_FluorTemp384(benchmark::State& state) {
    Intf<ISamplePosList> positions(Rtl::New<TBenchPosList>());
    for (auto _ : state) {
        TFloatCube fluor, temp;
        TSampleNoArray nos;
        FullStore()->GetFluorTemp(-1, positions.get(), fluor, temp, nos, -1);
        benchmark::DoNotOptimize(fluor.data());
    }
}
BENCHMARK(BM_FluorTemp384)->Unit(benchmark::kMillisecond);

void BM_LegacySnapshot(benchmark::State& state) {
    std::int32_t records = 0;
    for (auto _ : state) {
        // The snapshot lives for one iteration, so its release is timed together with its making.
        Intf<ILegacyData> snap(Rtl::New<TFloatFloAsLegacyData>(FullStore().get()));
        records = snap->GetCount();
    }
    state.counters["records"] = records;
}
BENCHMARK(BM_LegacySnapshot)->Unit(benchmark::kMillisecond);

void BM_RatioOverEveryWellAndCycle(benchmark::State& state) {
    TFloatCube fluor, temp;
    TAcqTimeCube time;
    // Only the fluorescence cube is asked for; temp and time are there to fill the parameter list.
    // The cube is built before the loop, which leaves just the ratio arithmetic in the time.
    FullStore()->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, fluor, temp, time);
    double sum = 0;
    for (auto _ : state) {
        for (const auto& well : fluor)
            for (std::size_t a = 0; a < well.size(); ++a)
                sum += TChannelRatio::CalcFloRatio(1, 0, false, true, well, static_cast<std::int32_t>(a));
        benchmark::DoNotOptimize(sum);
    }
    // Counts the ratios of one pass, taking the first well's length for all wells. The test for an
    // empty cube avoids reading fluor[0] when there is none.
    state.counters["values"] = static_cast<double>(fluor.size() * (fluor.empty() ? 0 : fluor[0].size()));
}
BENCHMARK(BM_RatioOverEveryWellAndCycle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
