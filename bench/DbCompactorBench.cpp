// The compaction tool on a store made by the store's code: 10,000 entities with 2 KB of XML, each updated
// twice, a third of them deleted, forced writes on. One run, each stage reported in seconds, with the whole run
// against the target of three times backup plus restore.

#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/xdmObjects.h"
#include "objectserver/store/xdmSchema.h"
#include "objectserver/store/xdmUnboundData.h"
#include "objectserver/store/xdpOP.h"
#include "tools/dbcompactor/DbCompactor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

using namespace Vantor4;
using Rtl::Intf;

namespace {

constexpr int EntityCount = 10000;

std::string EntityId(int i) {
    std::string id = "E";
    id += std::to_string(i);
    return id;
}

// About 2 KB of XML per entity and revision.
std::string Xml(int i, int revision) {
    // Wells are added until the text reaches 2000 characters. One well element has 57, so the
    // finished text stays below 2100. The revision number in the head makes each update write
    // different data.
    std::string xml = "<sample rev=\"";
    xml += std::to_string(revision);
    xml += "\"><name>Sample ";
    xml += std::to_string(i);
    xml += "</name>";
    while (xml.size() < 2000) xml += "<well row=\"A\" column=\"1\" target=\"FAM\" quantity=\"1.25e3\"/>";
    xml += "</sample>";
    return xml;
}

Intf<IxdmUnboundData> Data(TxdmLDataType type, const std::string& text) {
    return CoxdmUnboundData::CreateInstance(type, text);
}

void MakeStore(const std::string& file) {
    Intf<ItcDatabase> db(static_cast<ItcDatabase*>(Rtl::New<TtcIBDatabase>(true)));
    db->SetDatabaseName(file);
    // Built without waiting for the disk; the run below has forced writes on, as a store in use.
    xdmSchema::CreateStoreDatabase(db.get(), false);
    // The order matters: the parameters get the database first, the factories are then made from
    // the parameters, and only after that are they set back into them.
    Intf<IxdpBusinessRulesOperationalParameters> parameters = CoxdpOP::CreateInstance();
    parameters->SetDatabase(db.get());
    Intf<IxdmEntityFactory> entities = CoxdmEntityFactory::CreateInstance(parameters->EntityParameters().get());
    Intf<IxdmLinkFactory> links = CoxdmLinkFactory::CreateInstance(parameters->LinkParameters().get());
    parameters->SetEntityFactory(entities.get());
    parameters->SetLinkFactory(links.get());
    Intf<BaseRuntime::ItcError> error;
    for (int i = 0; i < EntityCount; ++i) {
        Intf<IxdmEntity> e;
        // Revision 0 is stored on creation. A null entity is the sign of failure, and the reason
        // is then in the error object.
        entities->Create(e, EntityId(i), error, nullptr, false, Data(dtXML, Xml(i, 0)).get(), true);
        if (!e) throw std::runtime_error(error->GetMessage());
        for (int revision = 1; revision <= 2; ++revision)
            e->SetData(Data(dtXML, Xml(i, revision)).get(), true, error, Data(dtText, "changed").get());
        // Deletes entities 0, 3, up to 9999, which is 3334 of them. It follows both updates, so a
        // deleted entity has been through the same revisions as one that is kept.
        if (i % 3 == 0) e->Delete(true, Data(dtText, "gone").get(), error);
    }
    // The factories were made from these parameters, so the parameters let go of them before the
    // locals leave scope.
    parameters->SetEntityFactory(nullptr);
    parameters->SetLinkFactory(nullptr);
    Intf<ItcDatabaseCreation> creation = Rtl::Supports<ItcDatabaseCreation>(db);
    creation->SetForcedWrites(true);
}

// Stands in for the user: it agrees to every question and ignores boxes and stages, so the run
// never waits for an answer.
class TYes : public DbCompactor::IDbCompactorHost {
public:
    bool Confirm(const std::string&) override { return true; }
    void ShowBox(DbCompactor::TBoxKind, const std::string&) override {}
    void SetStage(int) override {}
};

void BM_CompactStore(benchmark::State& state) {
    // mkdtemp writes the final name over the six X characters, so the pattern must be a writable
    // string, and the folder path is taken from it only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "compactbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directories(folder / "db");
    std::filesystem::create_directories(folder / "work");
    const std::string file = (folder / "db" / "store.fdb").string();
    MakeStore(file);

    using Clock = std::chrono::steady_clock;
    // Filled by the hook below with the moment at which each step is reported. It is declared
    // outside the loop and so outlives the tool whose hook refers to it.
    std::map<DbCompactor::TStep, Clock::time_point> at;
    for (auto _ : state) {
        TYes host;
        DbCompactor::TDbCompactor tool(host);
        tool.SetDatabaseFile(file);
        tool.SetBackupDirectory((folder / "work").string());
        tool.SetTempDirectory((folder / "work").string());
        tool.StepHook = [&](DbCompactor::TStep step) { at[step] = Clock::now(); };
        const Clock::time_point start = Clock::now();
        tool.RunCompaction();
        const Clock::time_point end = Clock::now();
        if (!tool.Succeeded()) state.SkipWithError(tool.LogText().c_str());
        auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
        using DbCompactor::TStep;
        // Each stage is the gap between two neighbouring marks. The total runs on until
        // RunCompaction returns, so it also holds whatever follows the OldRemoved mark and can
        // exceed the sum of the four stages.
        const double purge = seconds(start, at[TStep::Purged]);
        const double backup = seconds(at[TStep::Purged], at[TStep::BackedUp]);
        const double restore = seconds(at[TStep::BackedUp], at[TStep::Restored]);
        const double swap = seconds(at[TStep::Restored], at[TStep::OldRemoved]);
        const double total = seconds(start, end);
        // With manual timing this value is what the benchmark reports, so building the store is
        // left out.
        state.SetIterationTime(total);
        state.counters["purge_s"] = purge;
        state.counters["backup_s"] = backup;
        state.counters["restore_s"] = restore;
        state.counters["check_and_swap_s"] = swap;
        state.counters["total_s"] = total;
        // The figure to hold against the target of three: a backup of 10 s, a restore of 20 s and
        // a total of 75 s give 2.5.
        state.counters["total_per_backup_restore"] = total / (backup + restore);
    }
    std::filesystem::remove_all(folder);
}

} // namespace

// The store is built once, before the loop, so a second iteration would start from the store that
// the first had already compacted.
BENCHMARK(BM_CompactStore)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
