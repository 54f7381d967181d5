// The object-server client facade against a running object server in this process (embedded database in a
// temporary folder, without forced writes): entities with 4 KB of XML data created and read through the facade
// and, in the same run, the same requests sent by a raw chunk client on its own connection, with the ratio of
// their requests per second; and 1 MB entities created and read through shared memory and over TCP.

#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldDaemon.h"
#include "objectserver/server/hlvWireProtocol.h"
#include "objectserver/shared/pirnUtil.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/xdmSchema.h"
#include "persistence/client/qdObjects.h"
#include "persistence/client/tcDovra.h"

#include "bench/ObjectServerBench.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace Vantor4;
using BaseRuntime::CotcIFF;
using BaseRuntime::ItcError;
using BaseRuntime::ItcIFF;
using Rtl::Intf;
using Clock = std::chrono::steady_clock;

namespace {

const char* const User = "bench";
const char* const Password = "bench password";
constexpr int Rounds = 100; // one create and one read each

struct TServer : BenchSupport::TBenchServer {
    TServer() : TBenchServer("clientbench", false, User, Password) {}
};

TServer& Server()
{
    static TServer* server = new TServer(); // kept to the end: the store's business rules live as long
    return *server;
}

std::string Xml(const std::string& id, std::size_t size)
{
    const std::string head = "<sample><name>" + id + "</name><notes>";
    const std::string tail = "</notes></sample>";
    return head + std::string(size > head.size() + tail.size() ? size - head.size() - tail.size() : 0, 'n') + tail;
}

std::string NextID(const char* kind)
{
    static std::atomic<int> sequence{0};
    return std::string(kind) + std::to_string(sequence.fetch_add(1));
}

using BenchSupport::Chunk;
using BenchSupport::Letter;
using BenchSupport::Raw;

void RawRound(BenchSupport::TRawChunkClient& client, std::size_t size)
{
    const std::string id = NextID("raw");
    auto created = client.Ask(Chunk("FORMENE1", {Chunk("FORMNTT ", {Raw("NTID", id), Letter("ETYP", 'I'),
                                                                     Chunk("FORMDATA", {Letter("DTYP", 'X'),
                                                                                        Raw("TEXT", Xml(id, size))})})})
                                  .get());
    auto read = client.Ask(Chunk("FORMERD?", {Raw("NTID", id)}).get());
    for (const auto& reply : {created, read}) {
        reply->Rewind();
        if (reply->GetEOT() || reply->GetNextChunk()->GetHeader() != "FORMNTT ")
            throw std::runtime_error("raw request failed: " + reply->GetHeader());
    }
}

Intf<BaseStore::IqdClient> NewFacade()
{
    auto client = BaseStore::CoqdClient::CreateInstance();
    Intf<ItcError> error;
    client->Configure(BaseStore::tcDovra::CreateConfigurationString("127.0.0.1", std::to_string(Server().Port)), error);
    client->SetAccount(User, Password);
    client->Connect(error);
    if (!BaseStore::qdUtil::Succeeded(error.get()))
        throw std::runtime_error(error->GetMessage());
    return client;
}

void FacadeRound(BaseStore::IqdClient* client, std::size_t size)
{
    auto entity = BaseStore::CoqdEntity::CreateInstance(NextID("facade"), BaseStore::etIndependent, BaseStore::dtXML,
                                                        Xml("x", size));
    Intf<ItcError> error;
    client->CreateEntity(entity.get(), error);
    if (!BaseStore::qdUtil::Succeeded(error.get()))
        throw std::runtime_error(error->GetMessage());
    Intf<BaseStore::IqdEntity> read;
    client->ReadEntity(entity->GetID(), read, error);
    if (!BaseStore::qdUtil::Succeeded(error.get()) || read->GetData()->GetAsXML().size() != size)
        throw std::runtime_error("facade read failed");
}

// Raw client and facade in turns on the same server; counters in requests per second and their ratio.
void BM_FacadeVersusRawChunkClient_4KB(benchmark::State& state)
{
    BenchSupport::TRawChunkClient raw(Server().Port, User, Password);
    auto facade = NewFacade();
    double rawSeconds = 0, facadeSeconds = 0;
    std::int64_t requests = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < Rounds; ++i)
            RawRound(raw, 4096);
        rawSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        for (int i = 0; i < Rounds; ++i)
            FacadeRound(facade.get(), 4096);
        facadeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        requests += 2 * Rounds;
    }
    state.counters["raw_rps"] = static_cast<double>(requests) / rawSeconds;
    state.counters["facade_rps"] = static_cast<double>(requests) / facadeSeconds;
    state.counters["ratio"] = rawSeconds / facadeSeconds;
}
BENCHMARK(BM_FacadeVersusRawChunkClient_4KB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 1 MB entities created and read back: Arg 1 through shared-memory regions, 0 over TCP.
void BM_Facade_1MB(benchmark::State& state)
{
    auto facade = NewFacade();
    Intf<ItcError> error;
    if (state.range(0) == 0)
        facade->StopSharedMemoryTransfers(error);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        FacadeRound(facade.get(), 1 << 20);
        bytes += 2 << 20;
    }
    state.SetBytesProcessed(bytes);
    state.counters["requests_per_s"] = benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Facade_1MB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
