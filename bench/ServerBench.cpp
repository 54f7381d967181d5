// The object server under concurrent clients: a running daemon over an embedded database in a temporary folder,
// made with forced writes (every commit on disk before its reply, as the server program's databases) or without
// them (as the store's tests do), and 1, 8, 32 or 64 clients on 127.0.0.1, each logged in on its own connection
// and creating, reading and updating entities with XML data. Reports the requests per second of all clients
// together, the 99th percentile of one request's round trip and the CPU time one request costs the server and
// its clients together (the daemon runs in this process: the process's own CPU time, with that of any child
// process it waited for, over the iterations, their connections and logins included, and over the background
// work the requests leave behind until the process is idle again, per request; that background part is also
// given on its own).

#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldDaemon.h"
#include "objectserver/server/hlvWireProtocol.h"
#include "objectserver/shared/pirnUtil.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/xdmSchema.h"

#include "bench/KeptRigs.h"
#include "bench/ObjectServerBench.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Vantor4;
using BaseRuntime::CotcIFF;
using BaseRuntime::ItcError;
using BaseRuntime::ItcIFF;
using Rtl::Intf;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int OperationsPerClient = 150; // 50 rounds of create, read, update
const char* const User = "bench";
const char* const Password = "bench password";

// One server (and database) per setting, kept to the end of main.
template <bool ForcedWrites>
struct TServer : BenchSupport::TBenchServer {
    TServer() : TBenchServer("serverbench", ForcedWrites, User, Password) {}
};

BenchSupport::TBenchServer& Server(bool forcedWrites)
{
    if (forcedWrites)
        return BenchSupport::Kept<TServer<true>>();
    return BenchSupport::Kept<TServer<false>>();
}

using BenchSupport::Chunk;
using BenchSupport::Letter;
using BenchSupport::Raw;
Intf<ItcIFF> Xml(const std::string& id, int round)
{
    return Chunk("FORMDATA", {Letter("DTYP", 'X'),
                              Raw("TEXT", "<sample><name>" + id + "</name><round>" + std::to_string(round) +
                                              "</round><well row=\"B\" column=\"7\"/></sample>")});
}

// The CPU time, user and system, of every thread of this process and of the children it waited for, in ms.
double ProcessCpuMilliseconds()
{
    double ms = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        for (const timeval& t : {usage.ru_utime, usage.ru_stime})
            ms += static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    }
    return ms;
}

// Waits until the process is idle (under 2 ms of CPU in 100 ms), at most 20 s: the store's background work
// (indexing what the last requests wrote) has ended. Returns the CPU time spent meanwhile, in ms.
double SettleCpuMilliseconds()
{
    const double start = ProcessCpuMilliseconds();
    for (int i = 0; i < 200; ++i) {
        const double before = ProcessCpuMilliseconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (ProcessCpuMilliseconds() - before < 2.0)
            break;
    }
    return ProcessCpuMilliseconds() - start;
}

// The first item of a multi-item reply.
Intf<ItcIFF> First(ItcIFF* reply)
{
    reply->Rewind();
    return reply->GetEOT() ? nullptr : reply->GetNextChunk();
}

void Fail(const Intf<ItcIFF>& item, const char* what)
{
    if (!item || item->GetHeader() == "EMSG")
        throw std::runtime_error(std::string(what) + " failed");
}

// One client's rounds; the round trip of every operation is added to Latencies.
void RunClient(std::uint16_t port, int client, std::atomic<int>& sequence, std::vector<double>& latencies)
{
    BenchSupport::TRawChunkClient connection(port, User, Password);
    const int run = sequence.fetch_add(1);
    auto timed = [&](ItcIFF* request) {
        const auto start = Clock::now();
        auto reply = connection.Ask(request);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        return reply;
    };
    for (int round = 0; round < OperationsPerClient / 3; ++round) {
        const std::string id = "R" + std::to_string(run) + "C" + std::to_string(client) + "N" + std::to_string(round);
        auto created = First(timed(Chunk("FORMENE1", {Chunk("FORMNTT ", {Raw("NTID", id), Letter("ETYP", 'I'),
                                                                         Xml(id, 0)})}).get()).get());
        Fail(created, "create");
        auto read = First(timed(Chunk("FORMERD?", {Raw("NTID", id)}).get()).get());
        Fail(read, "read");
        read->Rewind();
        read->GetNextChunk(); // NTID
        auto revision = read->GetNextChunk();
        revision->Rewind();
        const std::int64_t rev = revision->GetNextQuad();
        // The update is a lock, the change and the unlock in one request batch, as clients send it.
        auto lock = CotcIFF::CreateInstance("LOCK");
        for (const std::string& part : {std::string("E"), id, std::string(), std::string("M")})
            lock->SetNextLPString(part);
        auto revChunk = CotcIFF::CreateInstance("xREV");
        revChunk->SetNextQuad(rev);
        auto unlock = CotcIFF::CreateInstance("LOCK");
        for (const std::string& part : {std::string("E"), id, std::string(), std::string("M")})
            unlock->SetNextLPString(part);
        auto batch = Chunk("CAT HALD", {Chunk("FORMOLCK", {lock}),
                                        Chunk("FORMEUPD", {Chunk("FORMNTT ", {Raw("NTID", id), revChunk, Xml(id, 1)})}),
                                        Chunk("FORMOULK", {unlock})});
        auto answers = timed(batch.get());
        answers->Rewind();
        answers->GetNextChunk();
        auto updated = First(answers->GetNextChunk().get());
        if (!updated || updated->GetHeader() != "xREV")
            throw std::runtime_error("update failed");
    }
}

void BM_ClientsCreateReadUpdate(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const bool forcedWrites = state.range(1) != 0;
    const std::uint16_t port = Server(forcedWrites).Port;
    static std::atomic<int> sequence{0};
    std::vector<double> all;
    double seconds = 0, cpuMs = 0;
    SettleCpuMilliseconds(); // what an earlier case or the server's start left is not this case's
    for (auto _ : state) {
        std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
        std::vector<std::thread> threads;
        std::mutex errorLock;
        std::string error;
        const auto start = Clock::now();
        const double cpuStart = ProcessCpuMilliseconds();
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                try {
                    RunClient(port, c, sequence, latencies[static_cast<std::size_t>(c)]);
                } catch (const std::exception& e) {
                    std::lock_guard lock(errorLock);
                    error = e.what();
                }
            });
        for (auto& t : threads)
            t.join();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        cpuMs += ProcessCpuMilliseconds() - cpuStart;
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (const auto& l : latencies)
            all.insert(all.end(), l.begin(), l.end());
    }
    const double backgroundMs = SettleCpuMilliseconds();
    std::sort(all.begin(), all.end());
    const double p99 = all.empty() ? 0 : all[std::min(all.size() - 1, static_cast<std::size_t>(all.size() * 0.99))];
    state.counters["ops_per_s"] = seconds > 0 ? static_cast<double>(all.size()) / seconds : 0;
    state.counters["p99_ms"] = p99;
    const double requests = static_cast<double>(std::max<std::size_t>(all.size(), 1));
    state.counters["cpu_ms_per_request"] = (cpuMs + backgroundMs) / requests;
    state.counters["background_cpu_ms_per_request"] = backgroundMs / requests;
    state.counters["clients"] = clients;
    state.counters["forced_writes"] = forcedWrites ? 1 : 0;
}

} // namespace

BENCHMARK(BM_ClientsCreateReadUpdate)
    ->ArgNames({"clients", "forced_writes"})
    ->ArgsProduct({{1, 8, 32, 64}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchSupport::FreeKept(); // the daemons stop before the process's statics go
    return 0;
}
