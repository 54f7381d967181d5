// The memory-mapped log: writing 80-byte lines into a full log (the oldest segment dropped as it goes) and
// reading the last 50 lines of a full 1 MiB log.
#include "service/packs/cxcontrols/MMFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TBenchLog {
    TBenchLog() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mmbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        Dir = pattern;
        Log.Path = Dir;
        Log.FileSize = 1048576;
        if (!Log.Open()) std::abort();
        // Full from the start, so that the writes drop segments.
        const std::string line(78, 'x');
        while (Log.GetFreeMem() > 200) Log.WriteLine(line);
    }
    ~TBenchLog() {
        Log.Close();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    std::string Dir;
    CXControls::TMMFile Log;
};

void BM_WriteLine80(benchmark::State& state) {
    TBenchLog b;
    int replaced = 0;
    b.Log.BeforeReplace = [&](Rtl::TObject*) { ++replaced; };
    const std::string line(78, 'y'); // 80 bytes with CR LF
    for (auto _ : state) b.Log.WriteLine(line);
    state.SetItemsProcessed(state.iterations());
    state.counters["segment_drops"] = replaced;
}
BENCHMARK(BM_WriteLine80);

void BM_ReadLastLines50(benchmark::State& state) {
    TBenchLog b;
    std::string text;
    for (auto _ : state) {
        b.Log.ReadLastLines(50, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadLastLines50)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
