// An ATF file set of 384 samples x 45 cycles in the six-channel form (17,280 FLO rows of 18 columns): read as
// a set, its XML form built, and that XML read back. Targets: at most 50 ms each.
#include "AtfBenchSet.h"

#include <benchmark/benchmark.h>

namespace {

using namespace BaseModelSupport;
using AtfBenchSet::ReadSet;
using AtfBenchSet::SetName;

void BM_ReadSet(benchmark::State& state) {
    SetName();
    for (auto _ : state) benchmark::DoNotOptimize(ReadSet());
}
BENCHMARK(BM_ReadSet)->Unit(benchmark::kMillisecond);

void BM_BuildXML(benchmark::State& state) {
    Rtl::Intf<IatfData> data = ReadSet();
    Rtl::Intf<IatfDataImpl> impl = Rtl::Supports<IatfDataImpl>(data);
    std::size_t size = 0;
    for (auto _ : state) size = impl->GetAsXML().size();
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_BuildXML)->Unit(benchmark::kMillisecond);

void BM_ReadXML(benchmark::State& state) {
    Rtl::Intf<IatfData> data = ReadSet();
    const std::string xml = Rtl::Supports<IatfDataImpl>(data)->GetAsXML();
    for (auto _ : state) {
        TatfData* back = Rtl::New<TatfData>();
        Rtl::Intf<IatfData> keep(static_cast<IatfData*>(back));
        back->ParseXML(xml);
        if (!back->GetIsValid()) std::abort();
    }
}
BENCHMARK(BM_ReadXML)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
