// Controller-link round trips (TIaSocket::TransmitMessage) with the plate simulator's control channel on
// loopback: a short query (project phase, a one-character body each way) and a 3 KB body echoed back.

#include "instrument/controller/IaSocket.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

class Sim {
public:
    Sim() {
        char exe[4096];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string folder(exe, n > 0 ? std::size_t(n) : 0);
        folder = folder.substr(0, folder.rfind('/'));
        const int pid = ::getpid();
        Ip = "127.202." + std::to_string((pid >> 8) & 0xFF) + "." + std::to_string(1 + (pid & 0xFF) % 254);
        std::vector<std::string> args{folder + "/PlateInstrumentSim", "--udp", Ip, "--control", "0"};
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
        if (line.rfind("READY CONTROL ", 0) != 0) throw std::runtime_error("simulator: " + line);
        Port = std::stoi(line.substr(14));
    }
    ~Sim() {
        ::kill(Pid, SIGTERM);
        int status = 0;
        ::waitpid(Pid, &status, 0);
    }
    std::string Ip;
    int Port = 0;
    pid_t Pid = -1;
};

void RoundTrips(benchmark::State& state, std::uint32_t type, const std::string& body) {
    Sim sim;
    VKTModel::TIaSocket socket;
    socket.IPAddr = sim.Ip;
    socket.Port = sim.Port;
    socket.SConnect(5);
    std::string reply;
    for (auto _ : state) {
        socket.TransmitMessage(type, body, reply, 5);
        benchmark::DoNotOptimize(reply.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::int64_t(body.size() + reply.size() + 8));
}

void BM_TransmitShortBody(benchmark::State& state) { RoundTrips(state, 14, "?"); }
void BM_Transmit3KBody(benchmark::State& state) { RoundTrips(state, 9999, std::string(3072, 'k')); }

} // namespace

BENCHMARK(BM_TransmitShortBody)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Transmit3KBody)->UseRealTime()->MinTime(2.0);
BENCHMARK_MAIN();
