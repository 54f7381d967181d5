// A 384-well, 45-cycle, 6-channel acquisition table: compressed into its stored column form and expanded back.
// A 96-well experiment of 45 cycles (6 channels) filed through the persistence manager on a Vantor4 daemon in the
// benchmark's process and loaded again from the store.
#include "bench/ObjectServerBench.h"

#include "foundation/framework/security/impQAAS.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impAcquisitionTable.h"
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

constexpr std::int32_t Wells = 384, Cycles = 45, Channels = 6;

Rtl::Intf<IRWAcquisitionTable> RunTable() {
    Rtl::Intf<IRWAcquisitionTable> t(Rtl::New<TRWAcquisitionTable>());
    t->SetChannelCount(Channels);
    t->SetCount(Wells * Cycles);
    for (std::int32_t c = 0; c < Cycles; ++c)
        for (std::int32_t w = 0; w < Wells; ++w) {
            TAcquisition* a = t->GetItems(c * Wells + w);
            a->SampleNo = w;
            a->ProgramNo = 1;
            a->SegmentNo = 2;
            a->CycleNo = c + 1;
            a->Time = 30000.0 * c + 10.0 * w;
            a->Temperature = 60.0 + 0.01 * (w % 7);
            for (std::int32_t ch = 0; ch < Channels; ++ch)
                a->SetRawFluor(ch, 1000.0 + 30.0 * c + 5.0 * ch + 0.37 * w);
        }
    return t;
}

void BM_CompressTable(benchmark::State& state) {
    Rtl::Intf<IRWAcquisitionTable> t = RunTable();
    TStringDynArray names, texts;
    std::size_t bytes = 0;
    for (auto _ : state) {
        t->StartWriting();
        t->StopWriting(); // marks the columns stale, so each round compresses
        t->CreateCompressedTable(names, texts);
        bytes = 0;
        for (const auto& s : texts) bytes += s.size();
    }
    state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CompressTable)->Unit(benchmark::kMillisecond);

void BM_ExpandTable(benchmark::State& state) {
    Rtl::Intf<IRWAcquisitionTable> t = RunTable();
    TStringDynArray names, texts;
    t->CreateCompressedTable(names, texts);
    Rtl::Intf<IRWAcquisitionTable> back(Rtl::New<TRWAcquisitionTable>());
    for (auto _ : state) {
        back->ApplyCompressedTable(names, texts, Wells * Cycles, Channels, 1);
        benchmark::DoNotOptimize(back->GetItems(0)); // the first read expands
    }
}
BENCHMARK(BM_ExpandTable)->Unit(benchmark::kMillisecond);

// ---- The experiment filed through the persistence manager

using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::IInterface;
using Rtl::Intf;

constexpr std::int32_t PlateWells = 96;

// The run of the benchmark's instrument family: a detection format, a temperature log and the acquisitions of
// every well and cycle as one acquisition table.
class TBenchPlateRun : public TEMNamedObject, public IBaseRun, public IBaseRunProtocol, public IBaseRunProgramList {
    TN_CLASS(TBenchPlateRun, TEMNamedObject, IBaseRun, IBaseRunProtocol, IBaseRunProgramList)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    Intf<IDetectionFormat> Format;
    Intf<IEMTemperatureLog> Log;
    Intf<IEMRoot> Acquisitions;
    void Constructed() override {
        Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
        Format = Rtl::As<IDetectionFormat>(model->CreateObject("DetectionFormat", AsEMRoot(), "Format"));
        for (int c = 0; c < Channels; ++c) Rtl::As<IChannelList>(Format)->AddNewChannel("Dye " + std::to_string(c));
        Log = Rtl::As<IEMTemperatureLog>(model->CreateObject(&TEMTemperatureLog::StaticClass(), AsEMRoot(), ""));
        Acquisitions = model->CreateObject(&TEMAcquisitionTable::StaticClass(), AsEMRoot(), "");
        TEMNamedObject::Constructed();
    }
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(this); }
    void SetExperiment(IInterface*) override {}
    TEMRunState GetState() override { return rsCompleted; }
    Intf<IEMTemperatureLog> GetTemperatureLog() override { return Log; }
    Intf<IBaseRunProgramList> GetPrograms() override { return Intf<IBaseRunProgramList>(this); }
    std::int32_t GetCount() override { return 1; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return nullptr; }
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMNamedObject::SaveToStream(w, owner);
        w->WriteObject(Rtl::Supports<IQblStreamable>(Format).get(), this, "Format");
        w->WriteObject(Rtl::Supports<IQblStreamable>(Log).get(), this, "TempLog");
        w->WriteObject(Rtl::Supports<IQblStreamable>(Acquisitions).get(), this, "Acquisitions");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMNamedObject::LoadFromStream(r, owner, version);
        r->ReadObject(Rtl::Supports<IQblStreamable>(Format).get(), this, "Format");
        r->ReadObject(Rtl::Supports<IQblStreamable>(Log).get(), this, "TempLog");
        r->ReadObject(Rtl::Supports<IQblStreamable>(Acquisitions).get(), this, "Acquisitions");
    }
};

class TBenchPlateExperiment : public TEMExperiment {
    TN_CLASS(TBenchPlateExperiment, TEMExperiment)
protected:
    Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(
            intDUDuvModelSvc::ExpModel()->CreateObject(&TBenchPlateRun::StaticClass(), AsEMRoot(), "Run"));
    }
};
const Rtl::TClassRegistrar RegisterPlateRun(TBenchPlateRun::StaticClass());
const Rtl::TClassRegistrar RegisterPlateExperiment(TBenchPlateExperiment::StaticClass());
const TModelClassIdsRegistrar PlateClassIds(
    {{"BenchPlateExperiment", "Bench plate experiment", "Experiment", &TBenchPlateExperiment::StaticClass()}});

class TPlateAuthenticator : public TNelkoIntfRoot, public IQAAuthenticator {
    TN_CLASS(TPlateAuthenticator, TNelkoIntfRoot, IQAAuthenticator)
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

// One database and a logged-in manager, made on first use and kept to the end of the process.
struct TPlateWorld {
    std::unique_ptr<BenchSupport::TBenchServer> Server;
    std::unique_ptr<TnTest::TServiceHarness> Framework;
    Intf<IPersistenceMgr> Mgr;
    // A second client's manager: it loads what the first one filed from the store, not from a cache.
    Intf<IPersistenceMgr> Other;
    Intf<IQALoginContext> Context, OtherContext;
    Intf<IFolder> Bench;

    TPlateWorld() {
        intCredentials::SetPasswordHashIterations(1000);
        impZDPersistenceMgr::SetQueryWaitMilliseconds(20);
        Server = std::make_unique<BenchSupport::TBenchServer>("experimentbench", false, "lab", "bench pass");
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
        Intf<IInterface> authenticator(static_cast<IQAAuthenticator*>(Rtl::New<TPlateAuthenticator>()));
        Nelko()->GetQAAS()->RegisterAuthenticator(authenticator.get(), "Main");
        Context = Nelko()->GetQAAS()->CreateLoginContext("Main");
        Context->SetSecurityPolicy(Intf<IQASecurityPolicy>(Rtl::New<TQASecurityPolicy>()).get());
        Context->Login();
        Intf<ISecurityMgr> security = Rtl::As<ISecurityMgr>(Mgr);
        const std::string owner = Rtl::As<IEMPersistent>(security->GetActiveUser())->GetUID();
        security->DisableSecurity();
        Bench = Mgr->GetFolderSystem()->GetRoot()->AddSubFolder("Bench", false, owner);
        security->EnableSecurity();
        Other = provider->NewPersistenceMgrInstance("Lab", location, "");
        const std::string name = Other->GetLoginContextName();
        Nelko()->GetQAAS()->RegisterAuthenticator(authenticator.get(), name);
        OtherContext = Nelko()->GetQAAS()->CreateLoginContext(name);
        OtherContext->SetSecurityPolicy(Intf<IQASecurityPolicy>(Rtl::New<TQASecurityPolicy>()).get());
        OtherContext->Login();
    }
    // The services unload while the store still answers them (the user logs out and is saved on the way), and
    // before the process's own clean-up takes what they stand on.
    ~TPlateWorld() {
        OtherContext->Logout();
        Context->Logout();
        Bench = nullptr;
        Other = nullptr;
        Mgr = nullptr;
        OtherContext = nullptr;
        Context = nullptr;
        Framework.reset();
        Server.reset();
    }
};

TPlateWorld* World = nullptr;

TPlateWorld& PlateWorld() {
    if (!World) World = new TPlateWorld();
    return *World;
}

// A 96-well experiment of 45 cycles: named samples, a subset, the temperature log and every acquisition.
Intf<IEMRoot> NewPlateExperiment(const std::string& name) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("BenchPlateExperiment", nullptr, name);
    auto* e = dynamic_cast<TBenchPlateExperiment*>(root->GetObject());
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(PlateWells);
    for (std::int32_t i = 0; i < PlateWells; ++i)
        if (auto* sample = dynamic_cast<TSampleFacade*>(e->GetSamples()->GetItems(i)->GetObject()))
            sample->SetName("Sample " + std::to_string(i + 1));
    e->SampleSubsets()->AddNewItem("Standards", true, true, false);
    auto* run = dynamic_cast<TBenchPlateRun*>(Rtl::As<IVodRoot>(e->GetRun())->GetObject());
    for (std::int32_t c = 0; c < Cycles; ++c) run->Log->Add(static_cast<std::uint32_t>(30 * c), 60.0 + 0.1 * c);
    Intf<IRWAcquisitionTable> table = Rtl::As<IEMAcquisitionTable>(run->Acquisitions)->GetTable();
    table->SetChannelCount(Channels);
    table->SetCount(PlateWells * Cycles);
    for (std::int32_t c = 0; c < Cycles; ++c)
        for (std::int32_t w = 0; w < PlateWells; ++w) {
            TAcquisition* a = table->GetItems(c * PlateWells + w);
            a->SampleNo = w;
            a->ProgramNo = 1;
            a->CycleNo = c + 1;
            a->Time = 30000.0 * c + 10.0 * w;
            a->Temperature = 60.0;
            for (std::int32_t ch = 0; ch < Channels; ++ch) a->SetRawFluor(ch, 1000.0 + 30.0 * c + 5.0 * ch + 0.37 * w);
        }
    return root;
}

void BM_SaveAndLoad96WellExperiment(benchmark::State& state) {
    TPlateWorld& world = PlateWorld();
    static int round = 0; // names stay unique across the benchmark's runs
    for (auto _ : state) {
        state.PauseTiming();
        Intf<IEMRoot> root = NewPlateExperiment("Plate " + std::to_string(++round));
        auto* e = dynamic_cast<TEMExperiment*>(root->GetObject());
        state.ResumeTiming();
        world.Bench->AddEntry(root.get(), "");
        Intf<IInterface> loaded = world.Other->LoadObject(e->GetUID());
        auto* back = dynamic_cast<TEMExperiment*>(Rtl::As<IVodRoot>(loaded)->GetObject());
        if (!back || back == e || back->GetSamples()->GetCount() != PlateWells) state.SkipWithError("not loaded back");
    }
}
BENCHMARK(BM_SaveAndLoad96WellExperiment)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves apart: filing (the acquisition columns are compressed on the way) and loading by another client.
void BM_Save96WellExperiment(benchmark::State& state) {
    TPlateWorld& world = PlateWorld();
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Intf<IEMRoot> root = NewPlateExperiment("Filed " + std::to_string(++round));
        state.ResumeTiming();
        world.Bench->AddEntry(root.get(), "");
    }
}
BENCHMARK(BM_Save96WellExperiment)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Load96WellExperiment(benchmark::State& state) {
    TPlateWorld& world = PlateWorld();
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Intf<IEMRoot> root = NewPlateExperiment("Loaded " + std::to_string(++round));
        world.Bench->AddEntry(root.get(), "");
        const std::string uid = dynamic_cast<TEMExperiment*>(root->GetObject())->GetUID();
        state.ResumeTiming();
        Intf<IInterface> loaded = world.Other->LoadObject(uid);
        if (!loaded) state.SkipWithError("not loaded back");
    }
}
BENCHMARK(BM_Load96WellExperiment)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete World;
    return 0;
}
