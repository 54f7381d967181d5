// The strategy-driven ports under load: LinePeer streams 20-byte STX/ETX frames over a pseudo-terminal and over
// loopback TCP; they are read with "StxEtxRead" and through a message handler, at 960 frames per second (19,200
// bytes/s, ten times what a 19,200-baud line carries) and as fast as the line takes them. Counters: frames and
// bytes per second and this process's CPU use in percent of one core; and ACK round trips per second.

#include "instrument/impAproIOPort.h"
#include "platform/modelport/ComDevice.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/Spawn.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace DeviceModel;

constexpr int FrameSize = 20;
const std::string FrameHex = "02" + std::string(36, '4') + "03"; // STX, 18 bytes 0x44, ETX

class Peer {
public:
    Peer(const std::string& mode, const std::vector<std::string>& steps) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        Sys::SpawnRequest r;
        r.Argv = {(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "LinePeer").string(), mode};
        r.Argv.insert(r.Argv.end(), steps.begin(), steps.end());
        r.StdOut = fds[1];
        FPid = Sys::Spawn(r);
        ::close(fds[1]);
        FOut = fds[0];
        for (char c; ::read(FOut, &c, 1) == 1 && c != '\n';) FLine += c;
    }
    ~Peer() {
        ::kill(FPid, SIGKILL);
        Sys::WaitForExit(FPid);
        ::close(FOut);
    }
    const std::string& Line() const { return FLine; }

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

Rtl::Intf<IIOPort> OpenPort(bool tcp, Peer& peer) {
    if (tcp) {
        auto ws = Rtl::As<IAsyncProWSPort>(IOPortFactory->CreateIOPort("PT_APRO_WS"));
        ws->SetName("WS");
        ws->SetAddress("127.0.0.1");
        ws->SetPort(peer.Line());
        ws->Open();
        return ws;
    }
    ModelPort::SetComPortDevicePath("COM5", peer.Line());
    auto port = IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
    port->SetName("COM5");
    port->Open();
    return port;
}

// Counts whole frames: takes an STX frame's bytes as they come and ends its turn at the ETX.
class TFrameCounter : public TIOPortMessageHandler {
    TN_CLASS(TFrameCounter, TIOPortMessageHandler)
public:
    TFrameCounter() = default;
    bool CanHandleData(const void* data, int count) override {
        return count > 0 && *static_cast<const std::uint8_t*>(data) == 0x02;
    }
    void ProcessData(const void* data, int count, bool& done, int& used, bool& rollback) override {
        auto* p = static_cast<const std::uint8_t*>(data);
        rollback = false;
        for (int i = 0; i < count; ++i)
            if (p[i] == 0x03) {
                used = i + 1;
                done = true;
                std::lock_guard<std::mutex> g(Lock);
                ++Frames;
                Changed.notify_all();
                return;
            }
        used = count;
        done = false;
    }
    std::mutex Lock;
    std::condition_variable Changed;
    long Frames = 0;
};

void Report(benchmark::State& state, long frames, double wall, double cpu) {
    state.counters["frames_per_s"] = double(frames) / wall;
    state.counters["bytes_per_s"] = double(frames) * FrameSize / wall;
    state.counters["cpu_pct"] = 100.0 * cpu / wall;
}

// range(0): 0 pty, 1 TCP; range(1): 0 read strategy, 1 handler; range(2): frames per second (0: unthrottled).
void BM_Frames(benchmark::State& state) {
    bool tcp = state.range(0) == 1;
    bool handler = state.range(1) == 1;
    long rate = state.range(2);
    long frames = rate > 0 ? rate * 2 : 20000;
    for (auto _ : state) {
        Peer peer(tcp ? "tcp-listen" : "pty",
                  {"expect:3F", "frames:" + std::to_string(frames) + ":" + FrameHex + ":" + std::to_string(rate),
                   "hold"});
        auto port = OpenPort(tcp, peer);
        auto* device = Rtl::As<IAsyncProIOPort>(port)->GetComPort();
        Rtl::Intf<IIOPortMessageHandler> counterRef;
        TFrameCounter* counter = nullptr;
        if (handler) {
            counter = Rtl::New<TFrameCounter>();
            counterRef = static_cast<IIOPortMessageHandler*>(counter);
            port->InstallMessageHandler(counterRef.get());
        } else {
            // A reader of a stream holds the input buffer for the whole stream, so no frame goes elsewhere
            // between two reads.
            device->BeginDirectRead();
        }
        auto strategy = port->CreateReadStrategy("StxEtxRead", 5000);
        double cpu0 = CpuSeconds();
        auto t0 = std::chrono::steady_clock::now();
        port->Write(std::string("?"), nullptr);
        long got = 0;
        if (handler) {
            std::unique_lock<std::mutex> lk(counter->Lock);
            counter->Changed.wait_for(lk, std::chrono::seconds(60), [&] { return counter->Frames >= frames; });
            got = counter->Frames;
        } else {
            Rtl::Intf<IIOPortCommand> c = Rtl::New<TIOPortCommand>();
            for (; got < frames; ++got) {
                c->Clear();
                port->Read(c.get(), strategy.get());
                if (c->GetDataSize() != FrameSize) state.SkipWithError("a frame came in damaged");
            }
            device->EndDirectRead();
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double cpu = CpuSeconds() - cpu0;
        if (got < frames) state.SkipWithError("frames were lost");
        Report(state, got, wall, cpu);
        if (handler) port->UninstallMessageHandler(counterRef.get());
        port->Close();
    }
}

// range(0): 0 pty, 1 TCP.
void BM_AckRoundTrips(benchmark::State& state) {
    bool tcp = state.range(0) == 1;
    const long n = 2000;
    for (auto _ : state) {
        Peer peer(tcp ? "tcp-listen" : "pty", {"acks:" + std::to_string(n), "hold"});
        auto port = OpenPort(tcp, peer);
        auto ack = Rtl::As<IUntilACKStrategy>(port->CreateWriteStrategy("UntilAcknowledged", 1000));
        ack->SetReadTimeout(5000);
        auto t0 = std::chrono::steady_clock::now();
        double cpu0 = CpuSeconds();
        for (long i = 0; i < n; ++i) port->Write(std::uint8_t(0x41), ack.get());
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["roundtrips_per_s"] = double(n) / wall;
        state.counters["cpu_pct"] = 100.0 * (CpuSeconds() - cpu0) / wall;
        port->Close();
    }
}

BENCHMARK(BM_Frames)
    ->ArgsProduct({{0, 1}, {0, 1}, {960, 0}})
    ->ArgNames({"tcp", "handler", "rate"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AckRoundTrips)->Arg(0)->Arg(1)->ArgNames({"tcp"})->Iterations(1)->Unit(benchmark::kMillisecond);

// The port table of the run lives in a folder of its own.
struct TSettingsFolder {
    TSettingsFolder() {
        FPath = std::filesystem::temp_directory_path() / ("port_bench-" + std::to_string(::getpid()));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, FPath.string());
    }
    ~TSettingsFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    std::filesystem::path FPath;
} SettingsFolder;

} // namespace

BENCHMARK_MAIN();
