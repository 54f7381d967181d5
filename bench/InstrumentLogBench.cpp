// Four threads log to one instrument logger while its handler thread formats and writes the file. Counters: the
// caller's cost of one logging call (median and 99th percentile, microseconds) and the lines written per second
// (from the first call until deactivation has written the last queued line).

#include "instrument/xrl/impZTLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace DeviceModel;
using Clock = std::chrono::steady_clock;

constexpr int Threads = 4;
constexpr int LinesPerThread = 25000;

void BM_FourThreadsLogToOneLogger(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tnlogbench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    std::vector<double> costs;
    double linesPerSecond = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        Rtl::Intf<intZTLog::ILogHandler> handler(
            Rtl::New<impZTLog::TFileHandler>(folder, "Bench", 10, 0x100000));
        handler->SetFormatter(intZTLog::LogManager()->FindFormatter("SimpleFormatter").get());
        Rtl::Intf<intZTLog::ILogger> logger(Rtl::New<impZTLog::TLogger>("Bench", handler.get()));
        logger->SetActive(true);
        std::vector<std::vector<double>> perThread(Threads);
        const auto start = Clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < Threads; ++t) {
            workers.emplace_back([&, t] {
                auto& mine = perThread[static_cast<std::size_t>(t)];
                mine.reserve(LinesPerThread);
                const std::string text = "Temperature report of block " + std::to_string(t) + ": 95.0 C";
                for (int i = 0; i < LinesPerThread; ++i) {
                    const auto before = Clock::now();
                    logger->Info(text);
                    mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
                }
            });
        }
        for (auto& w : workers) w.join();
        logger->SetActive(false); // every queued line is written
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        linesPerSecond = Threads * LinesPerThread / seconds;
        for (auto& v : perThread) costs.insert(costs.end(), v.begin(), v.end());
    }
    std::sort(costs.begin(), costs.end());
    state.counters["median_us"] = costs[costs.size() / 2];
    state.counters["p99_us"] = costs[costs.size() * 99 / 100];
    state.counters["lines_per_s"] = linesPerSecond;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FourThreadsLogToOneLogger)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
