// The carousel line under load: the carousel simulator answers a measurement command with a stream of 32-byte
// measurement frames (command 0x33) over a pseudo-terminal; the port's reader assembles them, the dispatcher
// queues them with a receiver, and this thread takes them from the receiver's wait. At 600 frames per second
// (19,200 bytes/s, ten times what the 19,200-baud line carries) and as fast as the line takes them. Counters:
// frames and bytes per second, and this process's CPU use in percent of one core (the simulator is not counted).

#include "instrument/carousel/TNClock.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNInstrument.h"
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

} // namespace

BENCHMARK_MAIN();
