// The object store through its facade: creating, reading and querying 10,000 entities with XML data on an
// embedded database in a temporary folder (made without forced writes, as the store's tests do).

#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/tcXDM.h"
#include "objectserver/store/xdmSchema.h"
#include "objectserver/store/xdmUnboundData.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Vantor4;
using BaseRuntime::ItcError;
using Rtl::Intf;

namespace {

// Built by appending: GCC 12 warns falsely of an overlapping copy for "literal" + std::to_string once inlined.
std::string EntityId(int i)
{
    // The number is not padded, so the ids run from E0 to E9999. Creating and reading must both
    // build them here to meet the same entities.
    std::string id = "E";
    id += std::to_string(i);
    return id;
}

constexpr int EntityCount = 10000;

// The fields repeat with different periods, which fixes how many hits each query has. Entity 4711
// gets count 11, day 10 + 11 = 21 and kind odd. Days stay within 10 to 29, so they have two digits
// without padding.
std::string Xml(int i) {
    return "<sample><name>Sample " + std::to_string(i) + "</name><count>" + std::to_string(i % 100) +
           "</count><when>2024-01-" + std::to_string(10 + i % 20) + "T12:00:00</when><group kind=\"" +
           (i % 2 ? "odd" : "even") + "\"/></sample>";
}

std::string Path(const std::string& tag) {
    return "<path version=\"1.0\" alignment=\"any\"><node><TagName>" + tag + "</TagName></node></path>";
}

struct TStore {
    std::filesystem::path Folder;
    Intf<ItcDatabase> Connection;
    Intf<ItcXDMService> Xdm;

    TStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "storebench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of a string,
        // and pattern holds the real folder name afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        Folder = pattern;
        const std::string file = (Folder / "store.fdb").string();
        Connection = Intf<ItcDatabase>(static_cast<ItcDatabase*>(Rtl::New<TtcIBDatabase>(true)));
        Connection->SetDatabaseName(file);
        // The database must exist before the service is created, because the init text below
        // points the service at this same file.
        xdmSchema::CreateStoreDatabase(Connection.get(), false);
        Xdm = CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" + file + "</ibx></dbType></xdmInit>");
        if (Xdm->Status()->GetSeverity() > BaseRuntime::esInformational)
            throw std::runtime_error(Xdm->Status()->GetMessage());
        Intf<ItcError> error;
        // The first argument is the tag by which the queries below address the value, and the last
        // one sets its type. With count as a number and when as a date, ranges need not compare as
        // text.
        Xdm->AddMetadataEntry("name", Path("name"), error, ctText);
        Xdm->AddMetadataEntry("count", Path("count"), error, ctNumeric);
        Xdm->AddMetadataEntry("when", Path("when"), error, ctDateTime);
        // The kind is an attribute of the group element, not the text of an element, so Path()
        // cannot describe it.
        Xdm->AddMetadataEntry("kind",
                              "<path version=\"1.0\" alignment=\"any\" source=\"attribute\" attribute=\"kind\"><node>"
                              "<TagName>group</TagName></node></path>",
                              error, ctText);
    }
    // This asks the database through Connection, beside the service, for the rows still waiting in
    // the queue table.
    int QueueRows() { return Connection->Query("select count(*) from xmc_queue")->GetFields()->Fields(0)->AsInteger(); }
};

TStore& Store() {
    static TStore* store = new TStore(); // kept to the end: the business rules live as long
    return *store;
}

void BM_CreateEntities(benchmark::State& state) {
    TStore& store = Store();
    Intf<IxdmEntityFactory> factory = store.Xdm->EntityFactory();
    for (auto _ : state) {
        for (int i = 0; i < EntityCount; ++i) {
            // Both references are declared inside the loop, so each entity is released before the
            // next one is created.
            Intf<IxdmEntity> e;
            Intf<ItcError> error;
            factory->Create(e, EntityId(i), error, nullptr, false,
                            CoxdmUnboundData::CreateInstance(dtXML, Xml(i)).get(), true);
            if (!e) state.SkipWithError(error->GetMessage().c_str());
        }
    }
    state.counters["entities"] = EntityCount;
    // The rate is inverted into seconds per entity: 10,000 entities in 2 s give 5,000 per second,
    // hence 0.0002 s or 200 us.
    state.counters["per_entity_us"] = benchmark::Counter(EntityCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Nothing is indexed by this loop itself; it waits until the queue left by BM_CreateEntities is
// empty, looking every 5 ms. The thread mostly sleeps, so the elapsed time tells more than the CPU
// time.
void BM_IndexEntities(benchmark::State& state) {
    TStore& store = Store();
    for (auto _ : state) {
        while (store.QueueRows() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    state.counters["indexed_rows"] =
        store.Connection->Query("select count(*) from xmc_text")->GetFields()->Fields(0)->AsInteger();
}

void BM_ReadEntities(benchmark::State& state) {
    TStore& store = Store();
    Intf<IxdmEntityFactory> factory = store.Xdm->EntityFactory();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < EntityCount; ++i) {
            Intf<IxdmEntity> e;
            Intf<ItcError> error;
            factory->Fetch(e, EntityId(i), error);
            if (!e) {
                state.SkipWithError(error->GetMessage().c_str());
                // The break protects the e->Text() call below from a null entity. It leaves the
                // inner loop only, which is enough with a single iteration.
                break;
            }
            // Adding up the text sizes makes the reading of each entity's text part of the
            // measurement.
            bytes += e->Text().size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["per_entity_us"] = benchmark::Counter(EntityCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunQuery(benchmark::State& state, const std::string& query) {
    TStore& store = Store();
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<std::string> ids;
        Intf<ItcError> error;
        bool entity = false;
        store.Xdm->Query(query, ids, error, true, entity);
        if (error->GetSeverity() > BaseRuntime::esInformational) state.SkipWithError(error->GetMessage().c_str());
        // Only the last iteration's hit count is reported. Since ids is new in each iteration,
        // hits cannot pile up.
        found = ids.size();
    }
    state.counters["found"] = static_cast<double>(found);
}

// Names are unique, so this should find a single entity, E4711.
void BM_QueryTextEquals(benchmark::State& state) {
    RunQuery(state, "<eq><tag>name</tag><value>Sample 4711</value></eq>");
}
// Names beginning with 47 are 47, 470 to 479 and 4700 to 4799, together 111. The query writes
// sample in lower case while Xml writes it with a capital.
void BM_QueryTextLike(benchmark::State& state) {
    RunQuery(state, "<like><tag>name</tag><value>sample 47*</value></like>");
}
// Ten of the hundred count values lie in 10 to 19, and each occurs 100 times, which makes 1,000
// entities.
void BM_QueryNumericRange(benchmark::State& state) {
    RunQuery(state, "<and><ge><tag>count</tag><value>10</value></ge><lt><tag>count</tag><value>20</value></lt></and>");
}
// Odd entities have odd days, so those after the 20th fall on 21, 23, 25, 27 or 29: 25 in every
// 100 entities. Taking away those with a count below 50 leaves 15 in every 100, or 1,500.
void BM_QueryCombined(benchmark::State& state) {
    RunQuery(state, "<diff><and><eq><tag>kind</tag><value>odd</value></eq><gt><tag>when</tag>"
                    "<value>2024-01-20</value></gt></and><lt><tag>count</tag><value>50</value></lt></diff>");
}

} // namespace

// Benchmarks run in the order of registration, and the later ones need the entities made here. The
// single iteration is deliberate, as a second one would create the same ids again.
BENCHMARK(BM_CreateEntities)->Iterations(1)->Unit(benchmark::kMillisecond);
// One iteration again, because a second would find the queue already empty.
BENCHMARK(BM_IndexEntities)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEntities)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryTextEquals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryTextLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryNumericRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryCombined)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
