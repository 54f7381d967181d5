// The per-frame path of every carousel run: a return frame logged into the active run's communication log
// (sender instrument, relative time stamp from the frame's ticks, command byte, processor and data). The log grows
// as it does during a run. Target: at most 2 microseconds per frame.

#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNInstrumentEntity.h"
#include "instrument/carousel/impTNOperationLog.h"
#include "model/intDUDuvModelSvc.h"
#include "foundation/testsupport/ServiceHarness.h"

#include <benchmark/benchmark.h>

namespace {

using namespace TNModel;
using Rtl::Intf;

Intf<ITNReturnProtocol> MeasurementFrame() {
    std::vector<std::uint8_t> bytes{0x02, 0x00, 0x33};
    for (int i = 0; i < 24; ++i) bytes.push_back(std::uint8_t(0x30 + i));
    bytes.push_back(0x03);
    const TTNChecksum check = FrameChecksum(bytes.data(), bytes.size());
    auto frame = Intf<ITNReturnProtocol>(static_cast<ITNReturnProtocol*>(Rtl::New<TTNReturnProtocol>()));
    frame->Add(bytes.data(), int(bytes.size()));
    frame->SetCheckSum(check);
    frame->SetIsComplete(true);
    auto handler = Intf<ITNErrorHandler>(static_cast<ITNErrorHandler*>(Rtl::New<TTN13ErrorHandler>()));
    frame->IdentifyQuality(handler.get());
    return frame;
}

void BM_LogReturnFrameIntoActiveRun(benchmark::State& state) {
    TnTest::TServiceHarness framework;
    framework.Load("Schema");
    Intf<Rtl::IInterface> service = framework.Load("KORAL_Experiment_Model");
    framework.Manager->AfterLoad();
    {
        Intf<BaseModel::IEMRoot> made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TTNOperationLog::StaticClass(), nullptr, std::string());
        Intf<TTNOperationLog> log(dynamic_cast<TTNOperationLog*>(made->GetObject()));
        auto item = log->CreateLogItem("Bench run", "admin", 32, "uid",
                                       {DeviceModel::intZDInstrument::PerformanceCounter(), 46000.0});
        auto frame = MeasurementFrame();
        // The frame's parts are read once by the reader before it is dispatched; so here.
        (void)frame->GetCommand();
        for (auto _ : state) item->Log(frame.get());
        state.SetItemsProcessed(state.iterations());
        state.counters["entries"] = double(item->GetTNCommLog()->GetCount());
        log->Deactivate();
    }
    service = nullptr;
}
BENCHMARK(BM_LogReturnFrameIntoActiveRun)->Unit(benchmark::kNanosecond)->Iterations(200000);

// The same through the instrument: its HandleProtocolReceived, as the dispatcher calls it for every frame of a
// connected instrument whose run is active (the operation log's state checked under the instrument's lock).
void BM_InstrumentHandleProtocolReceived(benchmark::State& state) {
    TnTest::TServiceHarness framework;
    framework.Load("Schema");
    Intf<Rtl::IInterface> service = framework.Load("KORAL_Experiment_Model");
    framework.Manager->AfterLoad();
    Intf<Rtl::IInterface> family = framework.Load("TNS4_Experiment_Model");
    {
        auto instrument = Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrument>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, std::string()));
        auto tn = Rtl::As<ITNInstrument>(instrument);
        auto* log = dynamic_cast<TTNOperationLog*>(Rtl::As<BaseModel::IEMRoot>(instrument->GetOperationLog())->GetObject());
        auto item = log->CreateLogItem("Bench run", "admin", 32, "uid",
                                       {DeviceModel::intZDInstrument::PerformanceCounter(), 46000.0});
        instrument->SetState(DeviceModel::intZDInstrument::isConnected);
        auto frame = MeasurementFrame();
        (void)frame->GetCommand();
        for (auto _ : state) tn->HandleProtocolReceived(frame.get());
        state.SetItemsProcessed(state.iterations());
        state.counters["entries"] = double(item->GetTNCommLog()->GetCount());
        log->Deactivate();
        instrument->SetState(DeviceModel::intZDInstrument::isDisconnected);
    }
    family = nullptr;
    service = nullptr;
}
BENCHMARK(BM_InstrumentHandleProtocolReceived)->Unit(benchmark::kNanosecond)->Iterations(200000);

} // namespace

BENCHMARK_MAIN();
