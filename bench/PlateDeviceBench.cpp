// The plate device reading acquisitions from the simulated instrument: 384-well acquisitions in four packets
// through the device's transmitter, port and analyzer link, corrected for crosstalk (5 iterations) and flat field;
// one acquisition in a single reply (the reply parsed, both corrections applied); and that reply's parsing and
// corrections alone, in process. The same over loopback: the plate simulator program runs a program whose
// acquisitions fill its buffer, and the device reads them through the controller access's analyzer.

#include "foundation/base/threads/QblDispatcherThread.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/VktAnalyzerAdapter.h"
#include "instrument/plate/VktSimInstrument.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTCrossTalkCorrection.h"
#include "instrument/plate/impVKTFlatFieldCorrection.h"
#include "instrument/plate/impVKTPort.h"
#include "platform/core/MainLoop.h"
#include "PlateSimulator.h"

#include <benchmark/benchmark.h>
#include <stdexcept>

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

// The device's reading of one reply, declared where the device's event handling declares them.
namespace VKTModel::impVKTDevice {
std::vector<std::string> SplitLines(const std::string& aText);
std::int32_t LineInt(const std::vector<std::string>& aLines, std::size_t aIndex);
const std::string& LineAt(const std::vector<std::string>& aLines, std::size_t aIndex);
float ParseFluorescence(const std::string& aText);
} // namespace VKTModel::impVKTDevice

namespace {

// One 384-value 1101 reply of the simulator, taken once; each iteration does in process what the device does with
// a complete acquisition's reply: split it, read the header (reference factor and scaling from the analyzer), parse
// the 384 values, correct crosstalk (5 iterations, libCrosstalkCalc.so) and flat field. No transport.
void ParseAndCorrectOneReply(benchmark::State& state) {
    TPlateLine line(384);
    const std::int32_t packet = line.Fill(1);
    const std::string reply =
        line.Sim->TransmitMessage(VktAnalyzerLink::chData, 1101, std::to_string(packet) + "\n", 0);
    auto* analyzer = line.Own->GetAnalyzer();
    auto block = line.Own->GetBlockType();
    const impVKTFlatFieldCorrection::TFlatFieldCorrection flatField(analyzer->GetExcitationWheel(),
                                                                    analyzer->GetEmissionWheel(), block.get());
    auto& crosstalk = impVKTCrossTalkCorrection::TCrossTalkCorrection::GetInstance();
    namespace D = impVKTDevice;
    intVKTDevice::TAcqRec buffer;
    buffer.FloPoints.resize(384);
    double checksum = 0;
    for (auto _ : state) {
        const auto lines = D::SplitLines(reply);
        buffer.IsValid = D::LineAt(lines, 0) == "1";
        buffer.ExcitationFilter = D::LineInt(lines, 1);
        buffer.EmissionFilter = D::LineInt(lines, 2);
        benchmark::DoNotOptimize(D::LineAt(lines, 3));
        buffer.ProgramNo = D::LineInt(lines, 4);
        buffer.CycleNo = D::LineInt(lines, 5);
        buffer.SegmentNo = D::LineInt(lines, 6);
        buffer.Time = D::LineInt(lines, 7);
        buffer.Temperature = D::LineInt(lines, 8) / 100.0;
        buffer.IntegrationTime = D::LineInt(lines, 9) / 1000;
        buffer.RefValue = D::LineInt(lines, 10) / analyzer->GetRefChannelFactor(buffer.ExcitationFilter);
        buffer.ScalingFactor = analyzer->GetScalingFactor();
        const std::int32_t first = D::LineInt(lines, 11), count = D::LineInt(lines, 12);
        if (first != 0 || count != 384) {
            state.SkipWithError("the reply does not hold one whole acquisition");
            break;
        }
        for (std::int32_t i = 0; i < count; ++i)
            buffer.FloPoints[static_cast<std::size_t>(first + i)] =
                D::ParseFluorescence(D::LineAt(lines, static_cast<std::size_t>(13 + i)));
        crosstalk.GetCorrectedData(buffer, block.get(), 5);
        flatField.GetCorrectedData(buffer, block.get());
        checksum += buffer.FloPoints[100];
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["reply bytes"] = static_cast<double>(reply.size());
}
// Aim: at most 100 us per reply.
BENCHMARK(ParseAndCorrectOneReply)->Unit(benchmark::kMicrosecond);

// The plate simulator program on a loopback address of its own, running loaded programs (ended with the object).
struct TSimProgram {
    pid_t Pid = -1;
    std::string Ip = PlateSimulator::LoopbackAddress(204);
    explicit TSimProgram(std::int32_t valuesPerPacket) {
        PlateSimulator::Spawn(Ip, {"--control", "5100", "--channels", "--run", "--wells", "384", "--values-per-packet",
                                   std::to_string(valuesPerPacket), "--step-ms", "0"},
                              Pid);
    }
    ~TSimProgram() { PlateSimulator::Stop(Pid); }
};

struct TNetPlateLine {
    TSimProgram Sim;
    VktAnalyzerAdapter::TVktAnalyzerAdapter* Link = nullptr;
    impVKTDevice::TVKTDevice* Own = nullptr;
    Rtl::Intf<DeviceModel::intXRL::IController> Controller;
    Rtl::Intf<DeviceModel::intXRL::IHostEnv> Host;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> Dispatcher;
    Rtl::Intf<DeviceModel::intAnyPort::IIOPort> Port;
    std::int64_t Published = 0;

    void Count(const intVKTDevice::TAcqRec&, bool) { ++Published; }

    std::int32_t PacketsPerAcquisition;

    explicit TNetPlateLine(std::int32_t valuesPerPacket)
        : Sim(valuesPerPacket), PacketsPerAcquisition((384 + valuesPerPacket - 1) / valuesPerPacket) {
        auto link = std::make_unique<VktAnalyzerAdapter::TVktAnalyzerAdapter>();
        Link = link.get();
        Own = Rtl::New<impVKTDevice::TVKTDevice>(std::move(link));
        Controller = Rtl::Intf<DeviceModel::intXRL::IController>(static_cast<DeviceModel::intXRL::IController*>(Own));
        Own->SetIPAddress(Sim.Ip);
        auto block = Own->GetBlockType();
        block->SetRowCount(16);
        block->SetColCount(24);
        block->SetHorVertCrosstalkCoefficient(0.02);
        block->SetDiagCrosstalkCoefficient(0.005);
        Own->SetEnableCrosstalkCorrection(true);
        Own->SetCrosstalkIterations(5);
        Port = Rtl::Intf<DeviceModel::intAnyPort::IIOPort>(Rtl::New<impVKTPort::TVKTPort>("BenchNetPort"));
        Controller->SetIOPort(Port.get());
        Host = Rtl::Intf<DeviceModel::intXRL::IHostEnv>(Rtl::New<DeviceModel::impXRL::THostEnv>());
        impVKTDevice::RegisterInstrumentVersions(Host.get());
        Dispatcher = Rtl::Intf<BaseRuntime::IQblDispatcherThread>(
            Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "BenchNetDisp"));
        Controller->SetDispatcher(Dispatcher.get());
        Controller->Connect(Host.get(), false, false);
        if (!Core::pumpUntil([&] { return Controller->GetState() == DeviceModel::intXRL::csConnected; }, 20000))
            throw std::runtime_error("the instrument did not come online");
        Controller->SetProcessMsgOnIdle(false);
    }
    ~TNetPlateLine() {
        Controller->Disconnect();
        Controller->SetDispatcher(nullptr);
        Dispatcher->Terminate();
        Dispatcher->WaitFor();
        Controller->SetIOPort(nullptr);
        Controller = nullptr;
    }
    // Runs a program of n cycles with one acquisition each; when its buffer holds them all, drops the run's events
    // and points the device at the first packet. The last packet's number.
    std::int32_t Fill(int n) {
        Own->SetOnAcquisition(nullptr);
        const auto order = [&](std::int32_t id, const std::string& params) { Link->TransmitMessage(3, id, params, 20); };
        order(301, "BENCH\n384\n20\n1\n");
        order(303, "1\n" + std::to_string(n) + "\n0\n2\n1\n1\n");
        order(305, "1\n1\n100\n0\n0\n1\n2\n500\n");
        order(306, "1\n1\n6000\n30\n4400\n250\n0\n0\n0\n1\n");
        order(304, "");
        order(302, "");
        order(201, "");
        std::int32_t count = 0, first = 0, values = 0;
        while (Link->ReadAcquisitionPacketsAvailable(count, first, values) && count < n * PacketsPerAcquisition) {}
        Controller->ProcessMessages(false, nullptr);
        Own->SetOnAcquisition(intVKTDevice::TVKTAcqMethod::Bind<&TNetPlateLine::Count>(this));
        std::string id;
        std::int32_t scratch = 0;
        Own->CheckRecoverData(id, scratch);
        return first + count - 1;
    }
};

void ReadAcquisitionsOverLoopback(benchmark::State& state) {
    TNetPlateLine line(static_cast<std::int32_t>(state.range(0)));
    constexpr int Batch = 200;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int32_t last = line.Fill(Batch);
        state.ResumeTiming();
        std::string id;
        std::int32_t scratch = 0;
        line.Own->ReadAcquisitionPackets(last, true, id, scratch);
        state.PauseTiming();
        line.Own->DeleteData();
        line.Controller->ProcessMessages(false, nullptr);
        state.ResumeTiming();
    }
    if (line.Published != static_cast<std::int64_t>(Batch) * state.iterations())
        state.SkipWithError("not every acquisition of the buffer was published");
    state.SetItemsProcessed(line.Published);
    state.counters["acq/s"] = benchmark::Counter(static_cast<double>(line.Published), benchmark::Counter::kIsRate);
    state.counters["us/acq"] = benchmark::Counter(static_cast<double>(line.Published),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Over loopback: 384 values in four packets of 96, and in one reply; rates over real time (the reads wait for the
// simulator).
BENCHMARK(ReadAcquisitionsOverLoopback)->Arg(96)->Arg(384)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
