// Controller-link round trips (TIaSocket::TransmitMessage) with the plate simulator's control channel on
// loopback: a short query (project phase, a one-character body each way) and a 3 KB body echoed back.

#include "instrument/controller/IaSocket.h"
#include "PlateSimulator.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class Sim {
public:
    Sim() : Ip(PlateSimulator::LoopbackAddress(202)) {
        Port = std::stoi(PlateSimulator::Spawn(Ip, {"--control", "0"}, Pid).substr(14));
    }
    ~Sim() { PlateSimulator::Stop(Pid); }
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
