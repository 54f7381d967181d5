// The persistence manager on a Vantor4 daemon in this process: loading a folder of 1,000 object entries from the
// store, and a query of 1,000 hits with their entry data. The persistence service runs under the framework's
// service manager with a configuration of its own; the administrator of the new database is logged in.

#include "bench/ObjectServerBench.h"

#include "foundation/framework/security/impQAAS.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModel.h"
#include "model/uModelClassIds.h"
#include "persistence/impVantor2Database.h"
#include "persistence/impZDPersistenceMgr.h"
#include "platform/settings/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::IInterface;
using Rtl::Intf;

// The stored objects are the model's templates (class "Template").

class TBenchAuthenticator : public TNelkoIntfRoot, public IQAAuthenticator {
    TN_CLASS(TBenchAuthenticator, TNelkoIntfRoot, IQAAuthenticator)
    TN_FORWARD_INELKOINTFROOT(TNelkoIntfRoot)
public:
    void Abort() override {}
    bool Commit(IQALoginContext* context) override {
        context->GetSubject()->AddPrincipal("VantorUser", "admin", "bench user");
        return true;
    }
    Intf<IQALoginHandler> GetLoginHandler() override { return nullptr; }
    bool Login() override { return true; }
    bool Logout() override { return true; }
    void SetLoginHandler(IQALoginHandler*) override {}
};

constexpr int EntryCount = 1000;

// One database with a folder of 1,000 stored objects, made on first use and kept to the end of the process.
struct TFolderWorld {
    std::unique_ptr<BenchSupport::TBenchServer> Server;
    std::unique_ptr<TnTest::TServiceHarness> Framework;
    Intf<IPersistenceMgr> Mgr;
    Intf<IQALoginContext> Context;
    std::string FolderId, OwnerId;

    TFolderWorld() {
        intCredentials::SetPasswordHashIterations(1000);
        impZDPersistenceMgr::SetQueryWaitMilliseconds(20);
        Server = std::make_unique<BenchSupport::TBenchServer>("folderbench", false, "lab", "bench pass");
        Settings::SetFolder(Settings::TRootKey::CurrentUser, (Server->Folder / "user").string());
        Settings::SetFolder(Settings::TRootKey::LocalMachine, (Server->Folder / "machine").string());
        const std::string location = "127.0.0.1:" + std::to_string(Server->Port);
        impVantor2Database::WriteServerAccount(location, "lab", "bench pass");
        Framework = std::make_unique<TnTest::TServiceHarness>();
        auto* config = Framework->ConfigFolder("KORAL_ObjectPersistence");
        Intf<IVodConfigFolder> known = config->CreateFolder("KnownServers");
        known->SetValueByName("ActiveServer", "Lab");
        Intf<IVodConfigFolder> server = known->CreateFolder("Server");
        server->SetValueByName("Name", "Lab");
        server->SetValueByName("Location", location);
        for (const char* name : {"Schema", "ImpExpRegistry", "QAAS", "Vantor_Database", "KORAL_Experiment_Model"})
            Framework->Load(name);
        Intf<IEMExpProvider> provider = Rtl::Supports<IEMExpProvider>(Framework->Load("KORAL_ObjectPersistence"));
        Framework->Manager->AfterLoad();
        Mgr = provider->GetPersistenceMgr();
        Rtl::As<IPersistenceMgrImpl>(Mgr)->EnsureDatabaseExists("Lab");
        Intf<IInterface> authenticator(static_cast<IQAAuthenticator*>(Rtl::New<TBenchAuthenticator>()));
        Nelko()->GetQAAS()->RegisterAuthenticator(authenticator.get(), "Main");
        Context = Nelko()->GetQAAS()->CreateLoginContext("Main");
        Context->SetSecurityPolicy(Intf<IQASecurityPolicy>(Rtl::New<TQASecurityPolicy>()).get());
        Context->Login();
        Intf<ISecurityMgr> security = Rtl::As<ISecurityMgr>(Mgr);
        OwnerId = Rtl::As<IEMPersistent>(security->GetActiveUser())->GetUID();
        security->DisableSecurity();
        Intf<IFolder> folder = Mgr->GetFolderSystem()->GetRoot()->AddSubFolder("Bench", false, OwnerId);
        security->EnableSecurity();
        for (int i = 0; i < EntryCount; ++i) {
            Intf<IInterface> made = Schema()->CreateObject("Template", nullptr, "Template " + std::to_string(i));
            folder->AddEntry(made.get(), "");
        }
        FolderId = Rtl::As<IBasePersistenceCapable>(folder)->GetObjectId();
        // The store indexes in the background: the query is measured once every hit is indexed.
        for (int attempt = 0; attempt < 600 && HitCount() < EntryCount; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string QueryText() const {
        return "<eq><tag>TemplateOwner</tag><value>" + OwnerId + "</value></eq>";
    }
    std::int32_t HitCount() { return Mgr->Query(QueryText(), false)->GetCount(); }
    // Takes the folder and its entries out of the manager's cache, so that the next load reads the store.
    void Forget() {
        Intf<IFolder> folder = Mgr->LoadFolder(FolderId);
        Intf<IPersistenceMgrImpl> impl = Rtl::As<IPersistenceMgrImpl>(Mgr);
        std::vector<Intf<IFolderEntry>> entries;
        for (std::int32_t i = 0; i < folder->GetEntryCount(); ++i) entries.push_back(folder->GetEntries(i));
        for (const auto& e : entries) impl->EvictObject(Rtl::As<IBasePersistenceCapable>(e).get());
        Rtl::As<IFolderImpl>(folder)->ClearEntries();
        Rtl::As<ISubFolderEntryImpl>(folder->GetEntry())->SetFolder(nullptr);
        impl->EvictObject(Rtl::As<IBasePersistenceCapable>(folder).get());
    }
};

TFolderWorld& World() {
    static TFolderWorld* world = new TFolderWorld();
    return *world;
}

// The CPU time of every thread of the process (the daemon's threads included), in milliseconds: on a busy
// machine the wall time says more about the scheduler than about the load.
double ProcessCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_LoadFolderOf1000Entries(benchmark::State& state) {
    TFolderWorld& world = World();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.Forget();
        state.ResumeTiming();
        const double before = ProcessCpuMilliseconds();
        Intf<IFolder> folder = world.Mgr->LoadFolder(world.FolderId);
        cpu += ProcessCpuMilliseconds() - before;
        if (folder->GetEntryCount() != EntryCount) state.SkipWithError("the folder lost entries");
        benchmark::DoNotOptimize(folder.get());
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadFolderOf1000Entries)->Unit(benchmark::kMillisecond);

// The same folder read by the database adapter alone (folder and entries, no manager): what the store costs.
void BM_AdapterReadOfTheFolder(benchmark::State& state) {
    TFolderWorld& world = World();
    Intf<IDatabase> db = Rtl::As<IPersistenceMgrImpl>(world.Mgr)->GetDatabase();
    for (auto _ : state) {
        Intf<IFolder> folder = db->LoadFolder(world.FolderId);
        Rtl::As<IFolderImpl>(folder)->SetFolderObjectId(world.FolderId);
        db->LoadFolderEntries(folder.get());
        if (folder->GetEntryCount() != EntryCount) state.SkipWithError("the folder lost entries");
        state.PauseTiming();
        Rtl::As<IFolderImpl>(folder)->ClearEntries();
        folder = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdapterReadOfTheFolder)->Unit(benchmark::kMillisecond);

void BM_QueryOf1000HitsWithEntries(benchmark::State& state) {
    TFolderWorld& world = World();
    const std::string text = world.QueryText();
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuMilliseconds();
        Intf<IQueryResults> results = world.Mgr->Query(text, false);
        cpu += ProcessCpuMilliseconds() - before;
        if (results->GetCount() != EntryCount) state.SkipWithError("not every hit was found");
        benchmark::DoNotOptimize(results.get());
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QueryOf1000HitsWithEntries)->Unit(benchmark::kMillisecond);

} // namespace

// The world's daemon and services run to the end: the process leaves without tearing them down.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(nullptr);
    std::_Exit(0);
}
