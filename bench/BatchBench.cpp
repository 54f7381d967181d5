// Batch export and import through the persistence manager on a Vantor4 daemon in the benchmark's process: 200
// stored experiments written to files by the batch exporter, and the files imported back into a new folder by
// the batch importer (objects per second reported).

#include "bench/KeptRigs.h"
#include "bench/ObjectServerBench.h"

#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/framework/security/impQAAS.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impBatchExporter.h"
#include "model/impBatchImporter.h"
#include "model/intDUDuvModel.h"
#include "model/uModelClassIds.h"
#include "persistence/impVantor2Database.h"
#include "persistence/impZDPersistenceMgr.h"
#include "persistence/intCredentials.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/settings/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::IInterface;
using Rtl::Intf;

constexpr int ObjectCount = 200;

class TBenchRun : public TEMPersistent {
    TN_CLASS(TBenchRun, TEMPersistent)
public:
    std::string Text;
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteString(Text, "Text");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        Text = r->ReadString("Text", "");
    }
};
const Rtl::TClassRegistrar RegisterRun(TBenchRun::StaticClass());
const TModelClassIdsRegistrar RunClassIds({{"BenchExperiment", "Bench experiment", "Experiment", &TBenchRun::StaticClass()}});

TBenchRun* RunOf(IInterface* object) {
    Intf<IVodRoot> root = Rtl::Supports<IVodRoot>(object);
    return root ? dynamic_cast<TBenchRun*>(root->GetObject()) : nullptr;
}

class TBenchRunExporter : public Rtl::TInterfacedObject, public IObjectExporter {
    TN_CLASS(TBenchRunExporter, Rtl::TInterfacedObject, IObjectExporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Execute(const std::string& fileName, IInterface* object) override {
        TBenchRun* run = RunOf(object);
        std::ofstream(fileName, std::ios::binary) << run->GetName() << "\n" << run->Text << "\n";
    }
    std::string GetFiletype() override { return "brun"; }
    void SetFiletype(const std::string&) override {}
    bool SupportsObject(IInterface* object) override { return RunOf(object) != nullptr; }
    bool SupportsObject(Rtl::TClass cls) override { return cls && cls->InheritsFrom(TBenchRun::StaticClass()); }
};
const Rtl::TClassRegistrar RegisterExporter(TBenchRunExporter::StaticClass());

class TBenchRunImporter : public Rtl::TInterfacedObject, public IObjectImporter {
    TN_CLASS(TBenchRunImporter, Rtl::TInterfacedObject, IObjectImporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<IInterface> Execute(const std::string& fileName) override { return ExecuteMulti(fileName)->GetInterfaces(0); }
    Intf<IQblInterfaceList> ExecuteMulti(const std::string& fileName) override {
        std::ifstream in(fileName);
        std::string name, text;
        std::getline(in, name);
        std::getline(in, text);
        Intf<IInterface> made = Schema()->CreateObject("BenchExperiment", nullptr, name);
        RunOf(made.get())->Text = text;
        Intf<IQblInterfaceList> list(Rtl::New<TQblInterfaceList>());
        list->AddInterface(made.get());
        return list;
    }
    bool GetKeepUID() override { return false; }
    void SetKeepUID(bool) override {}
};
const Rtl::TClassRegistrar RegisterImporter(TBenchRunImporter::StaticClass());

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

// One database with a folder of 200 stored experiments, made on first use and kept to the end of main: the
// services unload while the daemon and the persistence package's own objects still live, then the daemon stops.
struct TBatchWorld {
    std::unique_ptr<BenchSupport::TBenchServer> Server;
    std::unique_ptr<TnTest::TServiceHarness> Framework;
    Intf<IPersistenceMgr> Mgr;
    Intf<IQALoginContext> Context;
    Intf<IImpExpRegistry> Registry;
    Intf<IFolder> Bench;
    std::string OwnerId;
    std::filesystem::path Out;

    TBatchWorld() {
        intCredentials::SetPasswordHashIterations(1000);
        impZDPersistenceMgr::SetQueryWaitMilliseconds(20);
        Server = std::make_unique<BenchSupport::TBenchServer>("batchbench", false, "lab", "bench pass");
        Out = Server->Folder / "out";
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
        Framework->Load("BatchExport");
        Framework->Load("BatchImport");
        Framework->Manager->AfterLoad();
        Registry = Rtl::Supports<IImpExpRegistry>(Framework->Manager->GetServiceByName("ImpExpRegistry"));
        Registry->RegisterFileExporter("BenchRuns", "TBenchRunExporter", "brun", false);
        Registry->RegisterFileImporter("BenchRuns", "TBenchRunImporter", {"brun"}, false);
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
        Bench = Mgr->GetFolderSystem()->GetRoot()->AddSubFolder("Bench", false, OwnerId);
        security->EnableSecurity();
        for (int i = 0; i < ObjectCount; ++i) {
            Intf<IInterface> made = Schema()->CreateObject("BenchExperiment", nullptr, "Experiment " + std::to_string(i));
            RunOf(made.get())->Text = std::string(200, 'x');
            Bench->AddEntry(made.get(), "");
        }
    }
};

TBatchWorld& World() { return BenchSupport::Kept<TBatchWorld>(); }

void BM_BatchExport200Experiments(benchmark::State& state) {
    TBatchWorld& world = World();
    Intf<IObjectBatchExporter> exporter = Rtl::Supports<IObjectBatchExporter>(world.Registry->MigratorByName("BatchExport"));
    exporter->GetObjectTypes()->Clear();
    exporter->GetObjectTypes()->Add(Schema()->FindObjectClass("BenchExperiment").get());
    exporter->GetSelectedExportTypes() = {"BenchRuns=brun"};
    exporter->SetDateFrom(0);
    exporter->SetDateTo(1e6);
    exporter->SetDuplicates(dfIgnore);
    exporter->GetSourceFolders() = {"Bench"};
    exporter->SetOutputPath(world.Out.string());
    for (auto _ : state) {
        exporter->Execute();
        if (exporter->GetFilesExported() != ObjectCount) state.SkipWithError("objects not exported");
    }
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(ObjectCount) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchExport200Experiments)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchImport200Experiments(benchmark::State& state) {
    TBatchWorld& world = World();
    if (!std::filesystem::exists(world.Out)) BM_BatchExport200Experiments(state);
    Intf<IBatchImporter> importer = Rtl::Supports<IBatchImporter>(world.Registry->MigratorByName("BatchImport"));
    int round = 0;
    std::int32_t stored = 0;
    importer->SetOnProgress([&](const std::string&, bool ok, const std::string&) { stored += ok ? 1 : 0; });
    for (auto _ : state) {
        state.PauseTiming();
        Intf<IFolder> target = world.Bench->AddSubFolder("Back " + std::to_string(++round), false, "");
        stored = 0;
        state.ResumeTiming();
        Intf<IQblInterfaceList> unsaved;
        importer->Execute(world.Out.string(), {"*.brun"}, target.get(), false, dfFail, false, unsaved);
        if (stored != ObjectCount) state.SkipWithError("objects not imported");
    }
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(ObjectCount) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchImport200Experiments)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchSupport::FreeKept();
    return 0;
}
