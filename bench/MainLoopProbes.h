#pragma once
// Main-loop latency while a run goes on: a thread posts a probe to the main loop every 5 ms, and each probe
// handled while the caller's condition holds (read on the main loop) adds the time it waited.

#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace BenchSupport {

// Qt's event loop, which drives the main loop as in the program, until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

class TMainLoopProbes {
public:
    explicit TMainLoopProbes(std::function<bool()> counting) : FState(std::make_shared<TState>()) {
        FState->Counting = std::move(counting);
        FThread = std::thread([this] {
            using Clock = std::chrono::steady_clock;
            auto next = Clock::now();
            while (FProbing) {
                next += std::chrono::milliseconds(5);
                std::this_thread::sleep_until(next);
                const auto posted = Clock::now();
                Core::post([state = FState, posted] {
                    if (state->Counting && state->Counting())
                        state->Latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
                });
            }
        });
    }
    ~TMainLoopProbes() { Stop(); }
    TMainLoopProbes(const TMainLoopProbes&) = delete;
    TMainLoopProbes& operator=(const TMainLoopProbes&) = delete;

    // No further probes are posted; those already posted still count when the main loop serves them.
    void Stop() {
        FProbing = false;
        if (FThread.joinable()) FThread.join();
    }

    // Ends counting and writes p50_ms, p99_ms, max_ms and probes.
    void Report(benchmark::State& state) {
        Stop();
        FState->Counting = nullptr;
        std::vector<double>& l = FState->Latencies;
        std::sort(l.begin(), l.end());
        auto at = [&](double q) {
            return l.empty() ? 0.0 : l[std::min(l.size() - 1, static_cast<std::size_t>(q * double(l.size())))];
        };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = l.empty() ? 0.0 : l.back();
        state.counters["probes"] = double(l.size());
    }

private:
    struct TState {
        std::vector<double> Latencies;
        std::function<bool()> Counting;
    };
    std::shared_ptr<TState> FState;
    std::atomic<bool> FProbing{true};
    std::thread FThread;
};

} // namespace BenchSupport
