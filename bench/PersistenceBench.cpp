// The persistence layer's round trip: a stored object carrying 500 KB of object data saved (an update under its
// write lock) and loaded again through the database adapter, the client facade and a Vantor4 daemon on
// loopback in this process (target: both together within 50 ms).

#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldDaemon.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/xdmSchema.h"
#include "persistence/impVantor2Database.h"
#include "persistence/uPersStateMachine.h"
#include "persistence/uZDXML.h"
#include "platform/settings/SettingsStore.h"

#include "bench/ObjectServerBench.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace BaseStore;
using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// The same pair goes to the server's constructor and to the client's stored account, so both sides
// must keep using these constants.
const char* const User = "bench";
const char* const Password = "bench password";

// A stored object whose data is one large text.
class TBenchObject : public TVodRoot, public IPersistenceCapable, public IBasePCImpl {
    TN_CLASS(TBenchObject, TVodRoot, IPersistenceCapable, IBasePersistenceCapable, IBasePCImpl)
    TN_FORWARD_IINTERFACE(TVodRoot)
public:
    // A new object gets its own id here; LoadFromStream replaces it with the stored one.
    std::string Id = uZDSystem::CreateGUID();
    std::string Payload;
    // Backs both GetIsPersistent and GetIsNew, which are opposites. Nothing in the class sets it:
    // the benchmark turns it on after the first save.
    bool Persistent = false;
    Intf<IPersistenceInfo> Info;

    std::string GetClassId() override { return "TBenchObject"; }
    // The value names and their order are the stored layout, and LoadFromStream has to read them
    // back alike.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject*) override {
        w->WriteString(Id, "ObjectId");
        w->WriteString(Payload, "Payload");
    }
    // A missing value reads as an empty string, which for the payload shows up in the benchmark's
    // length check.
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject*, std::uint16_t) override {
        Id = r->ReadString("ObjectId", "");
        Payload = r->ReadString("Payload", "");
    }
    void Assign(Rtl::TPersistent* s) override { TVodRoot::Assign(s); }
    void AssignTo(Rtl::TPersistent* d) override { TVodRoot::AssignTo(d); }
    void AssignIntf(IIntfPersistent* s) override { TVodRoot::AssignIntf(s); }
    void AssignIntfTo(Rtl::TPersistent* d) override { TVodRoot::AssignIntfTo(d); }
    Intf<IIntfPersistent> Clone(bool c) override { return TVodRoot::Clone(c); }
    bool Equals(IIntfPersistent* o) override { return TVodRoot::Equals(o); }
    bool EquivalentTo(IIntfPersistent* o) override { return TVodRoot::EquivalentTo(o); }
    // Lets a caller holding only an interface get back to the class and its Payload.
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* o) override { return o == this; }
    bool SameInstance(IIntfPersistent* o) override { return TVodRoot::SameInstance(o); }
    bool GetIsPersistent() override { return Persistent; }
    std::string GetName() override { return "bench"; }
    std::string GetObjClass() override { return "TBenchObject"; }
    std::string GetObjectId() override { return Id; }
    std::string GetOwnerId() override { return ""; }
    Intf<IPersistenceMgr> GetPersistenceMgr() override { return nullptr; }
    // Revisions are not tracked: SetRevision drops its value and this stays at -1.
    std::int64_t GetRevision() override { return -1; }
    void Clear(bool, bool) override {}
    void ClearModified() override {}
    void ClearPersistent() override {}
    bool GetIsDeleted() override { return false; }
    bool GetIsManaged() override { return false; }
    bool GetIsNew() override { return !Persistent; }
    bool GetIsReadOnly() override { return false; }
    // The state is fixed, since Transition does nothing; whether the object is new depends on the
    // Persistent flag alone.
    TPersistentState* GetPTState() override { return StateFactory()->Clean; }
    void SetIsReadOnly(bool) override {}
    void Transition(TPersistentState*) override {}
    Intf<IPersistenceInfo> GetPersistenceInfo() override { return Info; }
    void SetName(const std::string&) override {}
    void SetObjClass(const std::string&) override {}
    void SetObjectId(const std::string& v) override { Id = v; }
    void SetOwnerId(const std::string&) override {}
    void SetPersistenceInfo(IPersistenceInfo* v) override { Info = v; }
    void SetPersistenceMgr(IPersistenceMgr*) override {}
    void SetRevision(std::int64_t) override {}
};

// The base class is constructed first, so Port and Folder can be used in the constructor body.
struct TSetup : BenchSupport::TBenchServer {
    Intf<TVantorDatabase> Adapter;

    TSetup() : TBenchServer("persistencebench", false, User, Password) {
        const std::string location = "127.0.0.1:" + std::to_string(Port);
        // The account as the operation software keeps it: in a private settings file.
        Settings::SetFolder(Settings::TRootKey::CurrentUser, (Folder / "settings").string());
        // Must follow SetFolder, or the account would go to settings outside the bench's folder.
        // It is filed under the same location string that the adapter is given below.
        impVantor2Database::WriteServerAccount(location, User, Password);
        Adapter = Intf<TVantorDatabase>(Rtl::New<TVantorDatabase>());
        Adapter->SetLocation(location);
        Adapter->Connect();
        // Maps a stored class name to a new instance, with null for any other name. The name must
        // match what GetClassId and GetObjClass return.
        uZDXML::ClassCreator() = [](Rtl::TClass, const std::string& name, Rtl::TObject*) -> Intf<Rtl::IInterface> {
            if (name != "TBenchObject") return nullptr;
            return Intf<Rtl::IInterface>(static_cast<IPersistenceCapable*>(Rtl::New<TBenchObject>()));
        };
    }
};

// The first call builds the server and connects; later calls return the same instance. The
// benchmark calls it before its loop, so none of this is timed.
TSetup& Setup() {
    static TSetup* setup = new TSetup(); // kept to the end: the store's business rules live as long
    return *setup;
}

void BM_SaveUnderLockAndLoad_500KB(benchmark::State& state) {
    TVantorDatabase* db = Setup().Adapter.get();
    auto* obj = Rtl::New<TBenchObject>();
    // Holds a reference for the whole function, keeping the raw pointer obj valid.
    Intf<IBasePersistenceCapable> hold(static_cast<IPersistenceCapable*>(obj));
    obj->Payload = std::string(500 * 1024, 'p');
    // The first save creates the stored object outside the timed loop, so the loop measures
    // updates.
    db->SaveIndependentObject(hold.get(), "", false);
    // From here GetIsNew returns false for the saves in the loop.
    obj->Persistent = true;
    std::size_t loadedBytes = 0;
    for (auto _ : state) {
        obj->Payload[0] = static_cast<char>('a' + state.iterations() % 26);
        // Lock, save and unlock are all inside the timing, and the lock is released before the
        // load starts.
        db->LockObject(hold.get(), lmWrite);
        db->SaveIndependentObject(hold.get(), "", false);
        db->UnlockObject(hold.get());
        Intf<IBasePersistenceCapable> loaded = db->LoadObject(obj->Id, -1);
        loadedBytes = dynamic_cast<TBenchObject*>(loaded->GetAsObject())->Payload.size();
        benchmark::DoNotOptimize(loadedBytes);
    }
    // Compares the length from the last load with the 500 * 1024 = 512000 bytes saved; the counter
    // below reports that as 500.
    if (loadedBytes != obj->Payload.size()) state.SkipWithError("the object came back short");
    state.counters["KB"] = static_cast<double>(obj->Payload.size()) / 1024.0;
}
// Real time is used because the calling thread waits for the daemon, and its own CPU time would
// leave that out. The iteration count is fixed at 30 rather than chosen by the library.
BENCHMARK(BM_SaveUnderLockAndLoad_500KB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
