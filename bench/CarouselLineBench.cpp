// The carousel line under load: the carousel simulator answers a measurement command with a stream of 32-byte
// measurement frames (command 0x33) over a pseudo-terminal; the port's reader assembles them, the dispatcher
// queues them with a receiver, and this thread takes them from the receiver's wait. At 600 frames per second
// (19,200 bytes/s, ten times what the 19,200-baud line carries) and as fast as the line takes them. Counters:
// frames and bytes per second, and this process's CPU use in percent of one core (the simulator is not counted).

#include "instrument/carousel/TNClock.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNInstrument.h"
#include "instrument/carousel/impTNProcessors.h"
#include "instrument/carousel/impTNProtocolDispatch.h"
#include "platform/modelport/ComDevice.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/Spawn.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace TNModel;
using Rtl::Intf;

constexpr int FrameBytes = 32;

class Simulator {
public:
    explicit Simulator(const std::vector<std::string>& switches) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        Sys::SpawnRequest r;
        r.Argv = {(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "CarouselInstrumentSim").string()};
        r.Argv.insert(r.Argv.end(), switches.begin(), switches.end());
        r.StdOut = fds[1];
        FPid = Sys::Spawn(r);
        ::close(fds[1]);
        FOut = fds[0];
        for (char c; ::read(FOut, &c, 1) == 1 && c != '\n';) FLine += c;
    }
    ~Simulator() {
        ::kill(FPid, SIGKILL);
        Sys::WaitForExit(FPid);
        ::close(FOut);
    }
    const std::string& SlavePath() const { return FLine; }

private:
    pid_t FPid;
    int FOut;
    std::string FLine;
};

double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct TResult {
    int Frames = 0;
    double Wall = 0;
    double Cpu = 0;
};

// Streams count frames at rate frames/s (0: unthrottled) and takes them all from a waiting receiver.
TResult Stream(int count, int rate) {
    const std::string folder = std::filesystem::temp_directory_path() / ("carousel_bench_" + std::to_string(::getpid()));
    Settings::SetFolder(Settings::TRootKey::LocalMachine, folder);
    Simulator sim({"stream=" + std::to_string(count) + ":" + std::to_string(rate)});
    ModelPort::SetComPortDevicePath("COM6", sim.SlavePath());

    auto port = DeviceModel::IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
    port->SetName("COM6");
    port->Open();
    auto env = Intf<ITNCommandEnvironment>(static_cast<ITNCommandEnvironment*>(Rtl::New<TTNCommandEnvironment>()));
    env->SetIOPort(port.get());
    Rtl::As<ICmdEnvImpl>(env)->IOPortConnecting(nullptr);
    auto reader = Rtl::As<ICmdEnvImpl>(env)->GetProtocolMsgHandler();
    reader->SetErrorHandler(Intf<ITNErrorHandler>(static_cast<ITNErrorHandler*>(Rtl::New<TTN13ErrorHandler>())).get());
    auto dispatch = Intf<ITNProtocolDispatch>(static_cast<ITNProtocolDispatch*>(Rtl::New<TTNProtocolDispatch>()));
    reader->AddProtocolHandler(Rtl::As<IProtocolHandler>(dispatch).get());
    TProtocolReceiver* receiver = dispatch->CreateReceiver("bench", 10000, {0x33}, false);

    TResult result;
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    env->SendProtocol(0x53, 0x33, {}, false);
    for (int i = 0; i < count; ++i) {
        bool timedOut = false;
        auto frame = receiver->WaitForNextProtocol(timedOut);
        if (timedOut) break;
        if (frame->GetQuality() == pqValid && frame->GetProtocolData()->GetDataSize() == 26) ++result.Frames;
    }
    result.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    result.Cpu = CpuSeconds() - cpu0;

    dispatch->DestroyReceiver(receiver);
    reader->RemoveProtocolHandler(Rtl::As<IProtocolHandler>(dispatch).get());
    Rtl::As<ICmdEnvImpl>(env)->IOPortDisconnecting(nullptr);
    port->Close();
    Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    std::filesystem::remove_all(folder);
    return result;
}

void Report(benchmark::State& state, const TResult& r) {
    state.counters["frames"] = r.Frames;
    state.counters["frames_per_s"] = r.Frames / r.Wall;
    state.counters["bytes_per_s"] = r.Frames * double(FrameBytes) / r.Wall;
    state.counters["cpu_percent"] = 100.0 * r.Cpu / r.Wall;
    state.counters["cpu_us_per_frame"] = r.Frames ? 1e6 * r.Cpu / r.Frames : 0;
}

// 600 frames/s for three seconds: 19,200 bytes/s.
void BM_CarouselStreamAt19200BytesPerSecond(benchmark::State& state) {
    for (auto _ : state) Report(state, Stream(1800, 600));
}
BENCHMARK(BM_CarouselStreamAt19200BytesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// As fast as the pseudo-terminal takes them.
void BM_CarouselStreamUnthrottled(benchmark::State& state) {
    for (auto _ : state) Report(state, Stream(int(state.range(0)), 0));
}
BENCHMARK(BM_CarouselStreamUnthrottled)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The processors' frame decoders (no line): a measurement frame of the first series (16 characters, three
// channels with their gains), one of the third series with 12 channels (8 + 36 characters) and a temperature frame.

Intf<ITNReturnProtocol> DecoderFrame(std::uint8_t command, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> f{0x02, 0x00, command};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x03);
    const TTNChecksum check = FrameChecksum(f.data(), f.size());
    auto frame = Intf<ITNReturnProtocol>(static_cast<ITNReturnProtocol*>(Rtl::New<TTNReturnProtocol>()));
    frame->Add(f.data(), int(f.size()));
    frame->SetCheckSum(check);
    frame->SetIsComplete(true);
    auto handler = Intf<ITNErrorHandler>(static_cast<ITNErrorHandler*>(Rtl::New<TTN13ErrorHandler>()));
    frame->IdentifyQuality(handler.get());
    frame->GetProtocolData(); // parsed once, as the dispatcher's receivers find it
    return frame;
}

std::vector<std::uint8_t> Digits(std::int32_t v) { return {std::uint8_t(v / 210 + 32), std::uint8_t(v % 210 + 32)}; }

void DecodeMeasurement(benchmark::State& state, TTNSeries series, const std::vector<std::uint8_t>& data) {
    auto pic = CreatePicProcessor(nullptr, series);
    auto step = pic->GetStep();
    auto frame = DecoderFrame(0x33, data);
    std::int32_t sample = 0, interval = 0;
    double temp = 0;
    std::vector<double> fluors, gains;
    const TTNGainArray standard{2816, 2816, 2816}, calibrated{1000, 1000, 1000};
    for (auto _ : state) {
        step->DecodeSampleMeasurement(frame.get(), sample, temp, interval, fluors, gains, standard, calibrated);
        benchmark::DoNotOptimize(fluors.data());
        benchmark::DoNotOptimize(temp);
    }
    step = nullptr;
    pic->Finalize();
}

void BM_DecodeSampleMeasurement11(benchmark::State& state) {
    std::vector<std::uint8_t> data{0x22, 0x26};
    for (std::int32_t v : {1280, 4095, 2048, 10, 2816, 1408, 704}) {
        auto d = Digits(v);
        data.insert(data.end(), d.begin(), d.end());
    }
    DecodeMeasurement(state, ser11, data);
}
BENCHMARK(BM_DecodeSampleMeasurement11);

void BM_DecodeSampleMeasurement13With12Channels(benchmark::State& state) {
    std::vector<std::uint8_t> data{0x22, 0x26, 0x26, 0x20, 0x20, 0x20, 0x20, 0x20};
    for (int i = 0; i < 12; ++i) data.insert(data.end(), {std::uint8_t(0x21 + i), 0x30, 0x40});
    DecodeMeasurement(state, ser13, data);
}
BENCHMARK(BM_DecodeSampleMeasurement13With12Channels);

void BM_DecodeTempMeasurement(benchmark::State& state) {
    auto pic = CreatePicProcessor(nullptr, ser13);
    auto temp = pic->GetTemp();
    auto frame = DecoderFrame(0x03, Digits(1600));
    for (auto _ : state) benchmark::DoNotOptimize(temp->DecodeTempMeasurement(frame.get()));
    temp = nullptr;
    pic->Finalize();
}
BENCHMARK(BM_DecodeTempMeasurement);

} // namespace

BENCHMARK_MAIN();
