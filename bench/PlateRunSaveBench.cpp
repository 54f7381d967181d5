// Saving the finished experiment of a plate run to a Vantor4 daemon in the benchmark's process on loopback: the
// plate run ("VKTRun") of a 384-well, 6-channel, 45-cycle run, completed, with its acquisition store (every
// channel acquisition of every cycle) and temperature log, filed as a new experiment. Aim: at most 200 ms.
#include "bench/KeptRigs.h"
#include "bench/ObjectServerBench.h"

#include "foundation/framework/security/impQAAS.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/plate/impVKTAcquisitionStore.h"
#include "instrument/plate/impVKTRun.h"
#include "model/impTemperatureLog.h"
#include "model/samples/impEMExperiment.h"
#include "model/uModelClassIds.h"
#include "persistence/impVantor2Database.h"
#include "persistence/impZDPersistenceMgr.h"
#include "persistence/intCredentials.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/rtl/Object.h"
#include "platform/settings/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::IInterface;
using Rtl::Intf;

// One experiment thus holds 45 * 6 = 270 acquisitions of 384 values, 103,680 values in all.
constexpr std::int32_t Wells = 384, Cycles = 45, Channels = 6;

// An experiment whose run is the plate run.
class TBenchPlateRunExperiment : public TEMExperiment {
    TN_CLASS(TBenchPlateRunExperiment, TEMExperiment)
protected:
    // NewFinishedExperiment casts the experiment's run to TVKTRun and uses the result unchecked;
    // it relies on this override.
    Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(intDUDuvModelSvc::ExpModel()->CreateObject(
            &VKTModel::impVKTRun::TVKTRun::StaticClass(), AsEMRoot(), "Run"));
    }
};
// These two are set up before main starts, so the class id is known by the time CreateObject asks
// for "BenchPlateRunExperiment".
const Rtl::TClassRegistrar RegisterExperiment(TBenchPlateRunExperiment::StaticClass());
const TModelClassIdsRegistrar ExperimentClassIds(
    {{"BenchPlateRunExperiment", "Bench plate run experiment", "Experiment", &TBenchPlateRunExperiment::StaticClass()}});


// Lets the benchmark log in without a dialog: there is no login handler, Login just agrees, and
// Commit gives the subject its user. One instance serves the login contexts of both managers.
class TPlateAuthenticator : public TNelkoIntfRoot, public IQAAuthenticator {
    TN_CLASS(TPlateAuthenticator, TNelkoIntfRoot, IQAAuthenticator)
    TN_FORWARD_INELKOINTFROOT(TNelkoIntfRoot)
public:
    void Abort() override {}
    // The identity enters here: the principal added names the user "admin".
    bool Commit(IQALoginContext* context) override {
        context->GetSubject()->AddPrincipal("VantorUser", "admin", "bench user");
        return true;
    }
    Intf<IQALoginHandler> GetLoginHandler() override { return nullptr; }
    bool Login() override { return true; }
    bool Logout() override { return true; }
    void SetLoginHandler(IQALoginHandler*) override {}
};

// One database and a logged-in manager, made on first use and kept to the end of main: the services unload
// while the daemon and the persistence package's own objects still live, then the daemon stops.
struct TPlateWorld {
    // The order of the members carries the teardown: being destroyed from the last to the first,
    // the folder, the contexts and the managers go before the framework, and the server goes last.
    std::unique_ptr<BenchSupport::TBenchServer> Server;
    std::unique_ptr<TnTest::TServiceHarness> Framework;
    Intf<IPersistenceMgr> Mgr;
    // A second client's manager: it loads what the first one filed from the store, not from a cache.
    Intf<IPersistenceMgr> Other;
    Intf<IQALoginContext> Context, OtherContext;
    Intf<IFolder> Bench;

    TPlateWorld() {
        // Set before the server and its account are made, so that password hashes from here on use
        // this count.
        intCredentials::SetPasswordHashIterations(1000);
        impZDPersistenceMgr::SetQueryWaitMilliseconds(20);
        Server = std::make_unique<BenchSupport::TBenchServer>("platerunbench", false, "lab", "bench pass");
        // Both settings roots are moved into the server's own folder before the account is
        // written, so that the benchmark keeps away from the settings of whoever runs it.
        Settings::SetFolder(Settings::TRootKey::CurrentUser, (Server->Folder / "user").string());
        Settings::SetFolder(Settings::TRootKey::LocalMachine, (Server->Folder / "machine").string());
        // The port is known once the server exists. The same text must serve the account, the
        // known server's entry and the second manager, as it is what ties the three together.
        const std::string location = "127.0.0.1:" + std::to_string(Server->Port);
        impVantor2Database::WriteServerAccount(location, "lab", "bench pass");
        Framework = std::make_unique<TnTest::TServiceHarness>();
        // Filled before KORAL_ObjectPersistence is loaded below. ActiveServer refers to the entry
        // whose Name is "Lab".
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
        // The database has to be there before the login that follows.
        Rtl::As<IPersistenceMgrImpl>(Mgr)->EnsureDatabaseExists("Lab");
        Intf<IInterface> authenticator(static_cast<IQAAuthenticator*>(Rtl::New<TPlateAuthenticator>()));
        Nelko()->GetQAAS()->RegisterAuthenticator(authenticator.get(), "Main");
        Context = Nelko()->GetQAAS()->CreateLoginContext("Main");
        Context->SetSecurityPolicy(Intf<IQASecurityPolicy>(Rtl::New<TQASecurityPolicy>()).get());
        Context->Login();
        Intf<ISecurityMgr> security = Rtl::As<ISecurityMgr>(Mgr);
        // Read after Login, as it asks for the active user; the user's UID becomes the owner of
        // the folder.
        const std::string owner = Rtl::As<IEMPersistent>(security->GetActiveUser())->GetUID();
        // Security is off just while the folder is added under the root, and on again for the rest
        // of the benchmark.
        security->DisableSecurity();
        Bench = Mgr->GetFolderSystem()->GetRoot()->AddSubFolder("Bench", false, owner);
        security->EnableSecurity();
        // The second manager goes to the same server under its own login context name, so the
        // authenticator is registered again under that name before the context is created.
        Other = provider->NewPersistenceMgrInstance("Lab", location, "");
        const std::string name = Other->GetLoginContextName();
        Nelko()->GetQAAS()->RegisterAuthenticator(authenticator.get(), name);
        OtherContext = Nelko()->GetQAAS()->CreateLoginContext(name);
        OtherContext->SetSecurityPolicy(Intf<IQASecurityPolicy>(Rtl::New<TQASecurityPolicy>()).get());
        OtherContext->Login();
    }
};

// Made by the first benchmark that asks and shared by both; FreeKept in main destroys it.
TPlateWorld& PlateWorld() { return BenchSupport::Kept<TPlateWorld>(); }

// A completed plate run: its store holds every channel acquisition of every cycle, its log one temperature a cycle.
Intf<IEMRoot> NewFinishedExperiment(const std::string& name) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("BenchPlateRunExperiment", nullptr, name);
    auto* e = dynamic_cast<TEMExperiment*>(root->GetObject());
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(Wells);
    auto* run = dynamic_cast<VKTModel::impVKTRun::TVKTRun*>(Rtl::As<IVodRoot>(e->GetRun())->GetObject());
    Intf<IAcquisitionStore> store = Rtl::Supports<IAcquisitionStore>(run->GetAcquisitionStore());
    // The store learns the numbers of wells and channels before the first cycle is added.
    store->Initialize(Wells, Channels);
    for (std::int32_t c = 0; c < Cycles; ++c) {
        // The cycle joins the store while still empty and is filled through this pointer
        // afterwards, so the store must keep this very object.
        auto* cycle = Rtl::New<TCycle>();
        cycle->CycleNo = static_cast<std::uint32_t>(c);
        store->AddCycle(cycle, false);
        for (std::int32_t ch = 0; ch < Channels; ++ch) {
            auto* a = Rtl::New<VKTModel::impVKTAcquisitionStore::TVKTFloAcquisition>();
            a->ChannelNo = static_cast<std::uint32_t>(ch);
            a->IntegrationTime = 500;
            a->ReferenceValue = 1.25;
            a->ScalingFactor = 10000;
            a->IsValid = true;
            a->Temperature = 60.0;
            // Cycles are 30000 apart and the channels within one 100 apart: the last acquisition,
            // cycle 44 and channel 5, has 1,320,500.
            a->Time = static_cast<std::uint32_t>(30000 * c + 100 * ch);
            // Gives the array its size before the loop below writes into it by index.
            a->SetFloPointCount(Wells);
            // Neighbouring wells, cycles and channels get different values: well 10 in cycle 2 and
            // channel 1 gives 1000 + (10 + 14 + 13) * 0.37 = 1013.69.
            for (std::int32_t w = 0; w < Wells; ++w)
                a->FloPoints[static_cast<std::size_t>(w)] = 1000.0F + static_cast<float>(w + 7 * c + 13 * ch) * 0.37F;
            cycle->AddAcquisition(a);
        }
        // Logged at the time of the cycle's first channel, rising from 60.0 to 64.4 in the last
        // cycle.
        run->GetTemperatureLog()->Add(static_cast<std::uint32_t>(30000 * c), 60.0 + 0.1 * c);
    }
    // No instrument ran this experiment, so the state is set directly, after the store and the log
    // have been filled.
    Rtl::As<IEMRunInternal>(e->GetRun())->SetInitialRunState(rsCompleted);
    return root;
}

// Building the experiment is kept out of the time; filing it is what counts, together with the
// release of the local reference at the end of each pass.
void BM_SaveFinishedPlateRunExperiment(benchmark::State& state) {
    TPlateWorld& world = PlateWorld();
    static int round = 0; // names stay unique across the benchmark's runs
    for (auto _ : state) {
        state.PauseTiming();
        Intf<IEMRoot> root = NewFinishedExperiment("Plate run " + std::to_string(++round));
        state.ResumeTiming();
        world.Bench->AddEntry(root.get(), "");
    }
}
// Real time, because the caller spends part of the save waiting for the daemon, which the
// processor time of its own thread wouldn't show.
BENCHMARK(BM_SaveFinishedPlateRunExperiment)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same experiment read back by another client (that it was stored whole).
void BM_LoadFinishedPlateRunExperiment(benchmark::State& state) {
    // Files through the first manager with the clock stopped, then times the load by UID through
    // the second. The name prefix differs from that of the save benchmark, as both use the same
    // folder.
    TPlateWorld& world = PlateWorld();
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Intf<IEMRoot> root = NewFinishedExperiment("Plate loaded " + std::to_string(++round));
        world.Bench->AddEntry(root.get(), "");
        const std::string uid = dynamic_cast<TEMExperiment*>(root->GetObject())->GetUID();
        state.ResumeTiming();
        // Each step passes a null on to the next, so a failed load, a wrong class or a missing
        // store all end in the one check below, which also wants all 45 cycles.
        Intf<IInterface> loaded = world.Other->LoadObject(uid);
        auto* back = loaded ? dynamic_cast<TEMExperiment*>(Rtl::As<IVodRoot>(loaded)->GetObject()) : nullptr;
        auto* run = back ? dynamic_cast<VKTModel::impVKTRun::TVKTRun*>(Rtl::As<IVodRoot>(back->GetRun())->GetObject()) : nullptr;
        Intf<IAcquisitionStore> store = run ? Rtl::Supports<IAcquisitionStore>(run->GetAcquisitionStore()) : nullptr;
        if (!store || store->GetCycleCount() != Cycles) state.SkipWithError("not loaded back whole");
    }
}
BENCHMARK(BM_LoadFinishedPlateRunExperiment)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // An unknown option ends the program before a server has been started.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroys the kept world here, while main still runs, and not during the destruction of
    // static objects.
    BenchSupport::FreeKept();
    return 0;
}
