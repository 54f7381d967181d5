// The data extractor on the 384-sample x 45-cycle ATF file set: one data set of F1 against cycle over the whole
// run, with and without colour compensation. Targets: at most 20 ms with, 5 ms without. The set's acquisitions
// share seven temperatures, as a run's do; a variant gives every acquisition a temperature of its own.
#include "AtfBenchSet.h"

#include "foundation/util/numerics/tcData.h"
#include "model/support/uAbtCC.h"
#include "model/support/uatfDataExtractor.h"

#include <benchmark/benchmark.h>

namespace {

using namespace BaseModelSupport;

Rtl::Intf<IAbtCC> Calibration() {
    std::string text = "?2.01?37623.5?src.flo?dst.abt?bench?\r\n2\t1\t3\r\n";
    for (int set = 0; set < 4; ++set)
        for (int c = 0; c < 3; ++c)
            text += "0\t1E-5\t0.01\t" + std::to_string(1 + (set > 0 && set - 1 == c ? 0.9 : 0.05)) + "\r\n";
    return CoAbtCCC::CreateInstance(text);
}

void Run(benchmark::State& state, bool compensate, bool distinctTemperatures = false) {
    Rtl::Intf<IatfData> data = AtfBenchSet::ReadSet(distinctTemperatures);
    Rtl::Intf<IatfDataExtractor> extractor = CoatfDataExtractor::CreateInstance();
    extractor->SetData(data.get());
    Rtl::Intf<IAbtCC> cc = Calibration();
    if (!cc->GetIsValid()) std::abort();
    for (auto _ : state) {
        Rtl::Intf<BaseRuntime::ItcDataSet> set = extractor->CreateDataSet(cdsCycle, cc.get(), 0, 1e9, frF1, compensate, true);
        if (set->GetSize() != 384) std::abort();
        benchmark::DoNotOptimize(set);
    }
}

void BM_CreateDataSetCompensated(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_CreateDataSetCompensated)->Unit(benchmark::kMillisecond);

// Every acquisition at a temperature of its own: one mixing matrix inverted per acquisition.
void BM_CreateDataSetCompensatedDistinctTemperatures(benchmark::State& state) { Run(state, true, true); }
BENCHMARK(BM_CreateDataSetCompensatedDistinctTemperatures)->Unit(benchmark::kMillisecond);

void BM_CreateDataSetRaw(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_CreateDataSetRaw)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
