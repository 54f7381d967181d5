// A 384-well, 45-cycle, 6-channel acquisition table: compressed into its stored column form and expanded back.
#include "model/impAcquisitionTable.h"
#include "platform/rtl/Object.h"

#include <benchmark/benchmark.h>

namespace {

using namespace BaseModel;

constexpr std::int32_t Wells = 384, Cycles = 45, Channels = 6;

Rtl::Intf<IRWAcquisitionTable> RunTable() {
    Rtl::Intf<IRWAcquisitionTable> t(Rtl::New<TRWAcquisitionTable>());
    t->SetChannelCount(Channels);
    t->SetCount(Wells * Cycles);
    for (std::int32_t c = 0; c < Cycles; ++c)
        for (std::int32_t w = 0; w < Wells; ++w) {
            TAcquisition* a = t->GetItems(c * Wells + w);
            a->SampleNo = w;
            a->ProgramNo = 1;
            a->SegmentNo = 2;
            a->CycleNo = c + 1;
            a->Time = 30000.0 * c + 10.0 * w;
            a->Temperature = 60.0 + 0.01 * (w % 7);
            for (std::int32_t ch = 0; ch < Channels; ++ch)
                a->SetRawFluor(ch, 1000.0 + 30.0 * c + 5.0 * ch + 0.37 * w);
        }
    return t;
}

void BM_CompressTable(benchmark::State& state) {
    Rtl::Intf<IRWAcquisitionTable> t = RunTable();
    TStringDynArray names, texts;
    std::size_t bytes = 0;
    for (auto _ : state) {
        t->StartWriting();
        t->StopWriting(); // marks the columns stale, so each round compresses
        t->CreateCompressedTable(names, texts);
        bytes = 0;
        for (const auto& s : texts) bytes += s.size();
    }
    state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CompressTable)->Unit(benchmark::kMillisecond);

void BM_ExpandTable(benchmark::State& state) {
    Rtl::Intf<IRWAcquisitionTable> t = RunTable();
    TStringDynArray names, texts;
    t->CreateCompressedTable(names, texts);
    Rtl::Intf<IRWAcquisitionTable> back(Rtl::New<TRWAcquisitionTable>());
    for (auto _ : state) {
        back->ApplyCompressedTable(names, texts, Wells * Cycles, Channels, 1);
        benchmark::DoNotOptimize(back->GetItems(0)); // the first read expands
    }
}
BENCHMARK(BM_ExpandTable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
