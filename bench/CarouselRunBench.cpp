// The intake of a carousel run's measurements: one measurement of six channels stored by the run thread as a row of
// the run's raw acquisition table (under the table's write lock, with its colour-compensation step) and published
// as an event to the run's dispatcher. Targets: at most 20 microseconds per measurement, and under 5 % of one core
// at ten times the line's rate (about 600 frames a second); the counter "core_share_at_600_per_s" gives the share.

#include "instrument/carousel/impTNExpModel.h"
#include "instrument/carousel/impTNRunThread.h"
#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

using namespace TNModel;
using Rtl::Intf;

// Keeps the events instead of dispatching them (the run's dispatcher thread is not what is measured).
class TKeepingDispatcher : public BaseRuntime::TQblDispatcherThread {
    TN_CLASS(TKeepingDispatcher, BaseRuntime::TQblDispatcherThread)
public:
    TKeepingDispatcher() : TQblDispatcherThread(false, "BenchEvents") {}
    void AddEvent(BaseRuntime::IQblThreadEvent* event) override {
        std::lock_guard<std::mutex> lock(Lock);
        Events.push_back(Intf<BaseRuntime::IQblThreadEvent>(event));
    }
    std::mutex Lock;
    std::vector<Intf<BaseRuntime::IQblThreadEvent>> Events;
};

void BM_MeasurementIntoTheRawTable(benchmark::State& state) {
    TnTest::TServiceHarness framework;
    framework.Load("Schema");
    framework.Load("KORAL_Experiment_Model");
    framework.Manager->AfterLoad();
    framework.Load("KORAL_Instrument_Mgr");
    framework.Load("TNS4_Experiment_Model");
    auto model = BaseModel::intDUDuvModelSvc::ExpModel();
    {
        Intf<BaseModel::IEMRoot> root = model->CreateObject("TNExperiment", nullptr, "Bench run");
        auto* run = dynamic_cast<TTNRun*>(Rtl::As<BaseModel::IExperimentDataSource>(root)->GetRun().get());
        run->GetRawAcquisitionObject()->GetTable()->SetChannelCount(6);
        auto* events = Rtl::New<TKeepingDispatcher>();
        Intf<BaseRuntime::IQblDispatcherThread> dispatcher(static_cast<BaseRuntime::IQblDispatcherThread*>(events));
        run->SetRunDispatcher(dispatcher.get());
        Intf<DeviceModel::intZDInstrument::IEMInstrument> instrument =
            Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrument>(model->CreateObject("TNInstrument", nullptr, "Bench"));
        auto* thread = Rtl::New<TTNRunActivityThread>(true, instrument.get());
        thread->SetRun(run);
        ITNActivity* cycling = thread->GetCyclingActivity().get();
        const std::vector<double> fluors{1.5, 2.5, 3.5, 4.5, 5.5, 6.5}, gains(6, 1.0);
        std::int32_t n = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            thread->HandleOnSampleMeasurement(cycling, 0, 0, n / 32, n % 32, 100 * n, 100, 0, 60.0, fluors, gains);
            ++n;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetItemsProcessed(state.iterations());
        state.counters["rows"] = double(run->GetRawAcquisitions()->GetCount());
        // Time of one measurement times 600 a second: the part of one core the intake takes at that rate.
        state.counters["core_share_at_600_per_s"] = 600.0 * seconds / double(std::max<std::int64_t>(1, state.iterations()));
        delete thread;
        run->SetRunDispatcher(nullptr);
        events->Terminate();
        events->WaitFor();
    }
}
BENCHMARK(BM_MeasurementIntoTheRawTable)->Unit(benchmark::kMicrosecond)->Iterations(100000);

} // namespace

BENCHMARK_MAIN();
