// The per-packet path of every plate run: a packet sent or received while a run is active is recorded in the
// active entry of the instrument's operation log (the entry's communication log, under its writer lock). Aim: at
// most 2 us per packet. Measured through the log entry, and through the instrument's packet handler (state check,
// active entry, plate packet) with the instrument connected.

#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/plate/impVKTDataPacket.h"
#include "instrument/plate/impVKTInstrument.h"
#include "instrument/xrl/intZTLog.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace VKTModel;
using namespace VKTModel::intVKTExpModel;

TnTest::TServiceHarness& Framework() {
    static TnTest::TServiceHarness* framework = [] {
        Core::setMainThread();
        const auto logs = std::filesystem::temp_directory_path() / "plate_log_bench";
        std::filesystem::create_directories(logs);
        DeviceModel::intZTLog::SetLogFolder(logs.string());
        impVKTDevice::UseControllerAccess();
        auto* f = new TnTest::TServiceHarness();
        // The device takes the required firmware version in the controller access's "BBBB.X" form.
        f->ConfigFolder("VKT_Experiment_Model")->SetValueByName("FWRequiredVersion", "1000.1");
        f->Load("Schema");
        f->Load("KORAL_Experiment_Model");
        f->Load("VKT_Experiment_Model");
        f->Manager->AfterLoad();
        f->Load("KORAL_Instrument_Mgr");
        return f;
    }();
    return *framework;
}

Rtl::Intf<intVKTDevice::IVKTDataPacket> Packet(int i) {
    Rtl::Intf<intVKTDevice::IVKTDataPacket> packet(Rtl::New<impVKTDataPacket::TVKTSendPacket>());
    packet->SetMsgId(201 + i % 3);
    packet->SetParams("1;" + std::to_string(i) + ";96;0.25;17.5");
    return packet;
}

void BM_RecordPacketInActiveEntry(benchmark::State& state) {
    Framework();
    auto made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TVKTOperationLog", nullptr, "");
    Rtl::As<IVKTOperationLog>(made)->CreateLogItem("Bench", "ann", 384, "EXP", {0, 46000.0});
    auto item = Rtl::As<IVKTOperationLogItem>(Rtl::As<DeviceModel::intZDInstrument::IEMOperationLog>(made)->GetActiveLog());
    const Rtl::Intf<intVKTDevice::IVKTDataPacket> packets[3] = {Packet(0), Packet(1), Packet(2)};
    std::size_t i = 0;
    for (auto _ : state) item->Log(packets[i++ % 3].get());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordPacketInActiveEntry)->Iterations(200000)->Repetitions(3);

void BM_InstrumentPacketHandler(benchmark::State& state) {
    Framework();
    auto made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTInstrument", nullptr, "");
    auto* instrument = dynamic_cast<impVKTInstrument::TVKTInstrument*>(made->GetObject());
    instrument->SetState(DeviceModel::intZDInstrument::isConnected);
    Rtl::As<IVKTOperationLog>(instrument->GetOperationLog())->CreateLogItem("Bench", "ann", 384, "EXP", {0, 46000.0});
    const Rtl::Intf<intVKTDevice::IVKTDataPacket> packets[3] = {Packet(0), Packet(1), Packet(2)};
    std::size_t i = 0;
    for (auto _ : state) instrument->HandlePacketReceived(nullptr, packets[i++ % 3].get());
    state.SetItemsProcessed(state.iterations());
    state.counters["logged"] = instrument->GetActiveOpLog()
                                   ? static_cast<double>(instrument->GetOperationLog()->GetActiveLog()->GetCommLog()->GetCount())
                                   : 0;
    instrument->SetState(DeviceModel::intZDInstrument::isDisconnected);
}
BENCHMARK(BM_InstrumentPacketHandler)->Iterations(200000)->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
