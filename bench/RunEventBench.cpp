// Run events published on a worker and handled on the main loop through the run's dispatcher: the throughput of
// bursts (ten times 96 sample-acquisition events), and the processor time a real run's event rate costs (96
// sample acquisitions every 0.2 s, 480 events per second).

#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "instrument/impZDRun.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace DeviceModel::intZDInstrument;
using DeviceModel::impZDRun::TEMRun;

// The run is a model object: the schema and the model service run for it.
TnTest::TServiceHarness& Framework() {
    static TnTest::TServiceHarness* framework = [] {
        auto* f = new TnTest::TServiceHarness();
        f->Load("Schema");
        f->Load("KORAL_Experiment_Model");
        f->Manager->AfterLoad();
        return f;
    }();
    return *framework;
}

struct TRunOnLoop {
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> Dispatcher;
    Rtl::Intf<IEMRun> Run;
    std::int64_t Handled = 0;
    std::int64_t Checksum = 0;

    TRunOnLoop() {
        Dispatcher = Rtl::Intf<BaseRuntime::IQblDispatcherThread>(Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "RunEvents"));
        Framework();
        Rtl::Intf<BaseModel::IEMRoot> made =
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TEMRun::StaticClass(), nullptr, std::string());
        auto* run = dynamic_cast<TEMRun*>(made->GetObject());
        Run = Rtl::Intf<IEMRun>(static_cast<IEMRun*>(run));
        run->SetRunDispatcher(Dispatcher.get());
        Run->SetOnRunEvent([this](IEMRun*, TEMRunEventType, TEMRunEventData& data) {
            ++Handled;
            Checksum += data.Get<std::int32_t>(0);
        });
    }
    ~TRunOnLoop() {
        Dispatcher->Terminate();
        Dispatcher->WaitFor();
    }
};

void Publish(IEMRun* run, int count) {
    TEMRunEventData data;
    for (int i = 0; i < count; ++i) {
        data.Set(0, std::int32_t(i));
        run->PublishEvent(retSampleAcquisition, data);
    }
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Ten bursts of 96 events as fast as the worker can queue them.
void BM_RunEventBursts(benchmark::State& state) {
    TRunOnLoop loop;
    std::int64_t events = 0;
    for (auto _ : state) {
        const std::int64_t target = loop.Handled + 960;
        std::thread worker([&] {
            for (int burst = 0; burst < 10; ++burst) Publish(loop.Run.get(), 96);
        });
        Core::pumpUntil([&] { return loop.Handled >= target; }, 60000);
        worker.join();
        events += 960;
    }
    state.counters["events_per_s"] = benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}

// 96 events every 0.2 s for 3 s: the share of one core the process spends on them.
void BM_RealRunEventRate(benchmark::State& state) {
    TRunOnLoop loop;
    double cpuShare = 0;
    for (auto _ : state) {
        const double cpuStart = CpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        const std::int64_t target = loop.Handled + 15 * 96;
        std::thread worker([&] {
            auto next = std::chrono::steady_clock::now();
            for (int tick = 0; tick < 15; ++tick) {
                Publish(loop.Run.get(), 96);
                next += std::chrono::milliseconds(200);
                std::this_thread::sleep_until(next);
            }
        });
        Core::pumpUntil([&] { return loop.Handled >= target; }, 60000);
        worker.join();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpuShare = (CpuSeconds() - cpuStart) / wall;
    }
    state.counters["cpu_share_of_one_core"] = cpuShare;
    state.counters["events_per_s"] = 480;
}

} // namespace

BENCHMARK(BM_RunEventBursts)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RealRunEventRate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
