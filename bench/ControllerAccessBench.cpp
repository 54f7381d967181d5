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

#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The plate simulator on a loopback address of this process, with its application's channels and a spool.
class Simulator {
public:
    Simulator() {
        char exe[4096];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string folder(exe, n > 0 ? std::size_t(n) : 0);
        folder = folder.substr(0, folder.rfind('/'));
        const int pid = ::getpid();
        Ip = "127.203." + std::to_string((pid >> 8) & 0xFF) + "." + std::to_string(1 + (pid & 0xFF) % 254);
        Spool = "/tmp/tn-access-bench-" + std::to_string(pid);
        std::ofstream(Spool).flush();
        std::vector<std::string> args{folder + "/PlateInstrumentSim", "--udp", Ip, "--control", "5100", "--channels",
                                      "--spool", Spool};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        if (posix_spawn(&Pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start the simulator");
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        if (line.rfind("READY CONTROL", 0) != 0) throw std::runtime_error("simulator: " + line);
    }
    ~Simulator() {
        ::kill(Pid, SIGTERM);
        int status = 0;
        ::waitpid(Pid, &status, 0);
        std::remove(Spool.c_str());
    }
    void Say(const std::string& line) {
        std::ofstream out(Spool, std::ios::app);
        out << line << "\n";
    }

    std::string Ip, Spool;
    pid_t Pid = -1;
};

void WaitOnline(const std::atomic<bool>& online) {
    for (int i = 0; i < 2000 && !online; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!online) throw std::runtime_error("the instrument did not come online");
}

#if defined(TN_IA_SERVICE_BUILD)

using namespace BasicDeviceAccess;

// The service build: the event machinery over its own handler, an observer counting event 101.
class Instrument : public Simulator {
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
        WaitOnline(Online);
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

class Instrument : public Simulator {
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
        WaitOnline(Online);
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
