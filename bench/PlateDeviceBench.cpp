// The plate device reading acquisitions from the simulated instrument: 384-well acquisitions in four packets
// through the device's transmitter, port and analyzer link, corrected for crosstalk (5 iterations) and flat field;
// and one acquisition in a single reply (the reply parsed, both corrections applied).

#include "foundation/base/threads/QblDispatcherThread.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/VktSimInstrument.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTPort.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

namespace {

using namespace VKTModel;
using VktSimInstrument::TVktSimInstrument;

struct TPlateLine {
    TVktSimInstrument* Sim = nullptr;
    impVKTDevice::TVKTDevice* Own = nullptr;
    Rtl::Intf<DeviceModel::intXRL::IController> Controller;
    Rtl::Intf<DeviceModel::intXRL::IHostEnv> Host;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> Dispatcher;
    Rtl::Intf<DeviceModel::intAnyPort::IIOPort> Port;
    std::int64_t Published = 0;

    void Count(const intVKTDevice::TAcqRec&, bool) { ++Published; }

    explicit TPlateLine(std::int32_t valuesPerPacket) {
        TVktSimInstrument::TSettings settings;
        settings.Rows = 16;
        settings.Cols = 24;
        settings.ValuesPerPacket = valuesPerPacket;
        auto sim = std::make_unique<TVktSimInstrument>(settings);
        Sim = sim.get();
        Own = Rtl::New<impVKTDevice::TVKTDevice>(std::move(sim));
        Controller = Rtl::Intf<DeviceModel::intXRL::IController>(static_cast<DeviceModel::intXRL::IController*>(Own));
        Own->SetIPAddress("127.0.0.1");
        auto block = Own->GetBlockType();
        block->SetRowCount(16);
        block->SetColCount(24);
        block->SetHorVertCrosstalkCoefficient(0.02);
        block->SetDiagCrosstalkCoefficient(0.005);
        Own->SetEnableCrosstalkCorrection(true);
        Own->SetCrosstalkIterations(5);
        Own->SetOnAcquisition(intVKTDevice::TVKTAcqMethod::Bind<&TPlateLine::Count>(this));
        Port = Rtl::Intf<DeviceModel::intAnyPort::IIOPort>(Rtl::New<impVKTPort::TVKTPort>("BenchPort"));
        Controller->SetIOPort(Port.get());
        Host = Rtl::Intf<DeviceModel::intXRL::IHostEnv>(Rtl::New<DeviceModel::impXRL::THostEnv>());
        impVKTDevice::RegisterInstrumentVersions(Host.get());
        Dispatcher = Rtl::Intf<BaseRuntime::IQblDispatcherThread>(
            Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "BenchDisp"));
        Controller->SetDispatcher(Dispatcher.get());
        Controller->Connect(Host.get(), false, false);
        Core::pumpUntil([&] { return Controller->GetState() == DeviceModel::intXRL::csConnected; }, 5000);
        Controller->SetProcessMsgOnIdle(false);
    }
    ~TPlateLine() {
        Controller->Disconnect();
        Sim->Quiesce();
        Controller->SetDispatcher(nullptr);
        Dispatcher->Terminate();
        Dispatcher->WaitFor();
        Controller->SetIOPort(nullptr);
        Controller = nullptr;
    }
    // Fills the buffer with n acquisitions and points the device at the first.
    std::int32_t Fill(int n) {
        std::int32_t last = 0;
        for (int i = 0; i < n; ++i) last = Sim->StoreAcquisition(i % 6, (i + 1) % 6);
        std::string id;
        std::int32_t scratch = 0;
        Own->CheckRecoverData(id, scratch);
        return last;
    }
};

void ReadAcquisitions(benchmark::State& state) {
    TPlateLine line(static_cast<std::int32_t>(state.range(0)));
    constexpr int Batch = 500;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int32_t last = line.Fill(Batch);
        state.ResumeTiming();
        std::string id;
        std::int32_t scratch = 0;
        line.Own->ReadAcquisitionPackets(last, true, id, scratch);
        state.PauseTiming();
        line.Own->DeleteData();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(line.Published);
    state.counters["acq/s"] = benchmark::Counter(static_cast<double>(line.Published), benchmark::Counter::kIsRate);
    state.counters["us/acq"] = benchmark::Counter(static_cast<double>(line.Published),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert) ;
}
// 384 values in four packets of 96 (four requests per acquisition), and in one reply.
BENCHMARK(ReadAcquisitions)->Arg(96)->Arg(384)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
