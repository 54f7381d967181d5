// Controller access on the plate simulator: message frames parsed, handled on an event thread and acknowledged
// (one at a time, as the instrument sends them), and exe-run round trips from several threads. The file is built
// twice: for the operation software's build (the analyzer of libVKTModel.so) and, with TN_IA_SERVICE_BUILD, for
// the service software's (libControllerAccess.so with the basic access's event buffer, event thread and an
// observer of the frames' event number).

#if defined(TN_IA_SERVICE_BUILD)
#include "service/access/testsupport/ServiceAccessTestKit.h"
#else
#include "instrument/controller/VktControl.h"
#endif

#include "PlateSimulator.h"

#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

#if defined(TN_IA_SERVICE_BUILD)

using namespace BasicDeviceAccess;

// The service build: the event machinery over its own handler, an observer counting event 101.
class Instrument : public PlateSimulator::Simulator {
public:
    Instrument() : Access(TAggObjOrNot::Create<ServiceAccessTestKit::TEventAccess>()) {
        Counter = TAggObjOrNot::Create<TBasicIAObserver>();
        Counter->OnUpdateSet([this](const Rtl::Intf<Rtl::IInterface>&, std::int32_t nr, const std::string&) {
            if (nr == 101) ++Events;
            if (nr == kEventOnline) Online = true;
        });
        Access->Subject->Attach(101, Counter);
        Access->Subject->Attach(kEventOnline, Counter);
        Access->SetInstrIPAddress(Ip);
        Access->SetActive(true);
        PlateSimulator::WaitOnline(Online);
    }
    ~Instrument() {
        Access->SetActive(false);
        Access->Subject->DetachAll();
        Counter->SubjectSet(nullptr);
    }
    static Instrument& Get() {
        static Instrument instrument;
        return instrument;
    }
    ControllerAccess::TIaConnectionHandler& Handler() { return Access->Handler; }

    Rtl::Intf<ServiceAccessTestKit::TEventAccess> Access;
    Rtl::Intf<IBasicIAObserver> Counter;
    std::atomic<int> Events{0};
    std::atomic<bool> Online{false};
};

#else

class Instrument : public PlateSimulator::Simulator {
public:
    Instrument() {
        Analyzer = std::make_unique<VKTModel::TVktAnalyzer>();
        Analyzer->OnEvent = [this](void*, VKTModel::TIaMessageOrigin, double, int id, const std::string&) {
            if (id == 101) ++Events;
        };
        Analyzer->OnOnlineStatusChange = [this](VKTModel::TIaCHConnectionStatus s) {
            if (s == VKTModel::TIaCHConnectionStatus::icsOnline) Online = true;
        };
        Analyzer->ConnectionHandler().SetInstrIPAddress(Ip);
        Analyzer->ConnectionHandler().SetActive(true);
        PlateSimulator::WaitOnline(Online);
    }
    static Instrument& Get() {
        static Instrument instrument;
        return instrument;
    }
    VKTModel::TIaConnectionHandler& Handler() { return Analyzer->ConnectionHandler(); }

    std::unique_ptr<VKTModel::TVktAnalyzer> Analyzer;
    std::atomic<int> Events{0};
    std::atomic<bool> Online{false};
};

#endif

void BM_MessageFramesHandledAndAcknowledged(benchmark::State& state) {
    Instrument& in = Instrument::Get();
    const int batch = 2000;
    for (auto _ : state) {
        const int target = in.Events.load() + batch;
        in.Say("FLOOD " + std::to_string(batch));
        while (in.Events.load() < target) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_MessageFramesHandledAndAcknowledged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ExeRunRoundTrips(benchmark::State& state) {
    Instrument& in = Instrument::Get();
    std::string reply;
    for (auto _ : state) {
        in.Handler().TransmitExeRunMessage(200, " ", reply, 5);
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExeRunRoundTrips)->Threads(4)->UseRealTime()->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
