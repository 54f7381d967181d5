#pragma once
// Tests of stored model objects that reach a real store through the database adapter alone: a Vantor4 daemon in
// the test's process over a store database in a temporary folder, the account in a temporary settings store, the
// model service loaded, and a small persistence manager that answers what stored objects and query tools ask of
// one (queries and loads go to the adapter; every registered query tool has its descriptors indexed).

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "objectserver/testsupport/RunningDaemon.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "persistence/impVantor2Database.h"
#include "persistence/intQuery.h"
#include "persistence/intZDPersistence.h"
#include "persistence/uZDSystem.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace PersistenceTest {

// What stored objects and query tools ask of a persistence manager, answered by the adapter.
class TAdapterMgr : public Rtl::TInterfacedObject, public BaseStore::IPersistenceMgr {
    TN_CLASS(TAdapterMgr, Rtl::TInterfacedObject, BaseStore::IPersistenceMgr)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Rtl::Intf<BaseStore::TVantorDatabase> Db;
    bool GetConnected() override { return true; }
    Rtl::Intf<BaseStore::ILockInfo> GetLockInfo(BaseStore::IBasePersistenceCapable*) override { return nullptr; }
    void LockObject(BaseStore::IBasePersistenceCapable*, BaseStore::TLockMode) override {}
    void UnlockObject(BaseStore::IBasePersistenceCapable*) override {}
    Rtl::Intf<BaseStore::IPersistencePolicy> GetPolicy() override { return nullptr; }
    Rtl::Intf<BaseStore::IQueryTool> GetQueryTool(const std::string& classId) override {
        Rtl::Intf<BaseStore::IQueryTool> tool =
            Rtl::Supports<BaseStore::IQueryTool>(BaseRuntime::Schema()->CreateObject(classId, nullptr, ""));
        if (tool) tool->Initialize(this);
        return tool;
    }
    Rtl::Intf<BaseStore::IFolder> LoadFolder(const std::string&) override { return nullptr; }
    Rtl::Intf<BaseStore::IQueryResults> Query(const std::string& text, bool) override { return Db->Query(text, true, true); }
    Rtl::Intf<Rtl::IInterface> LoadObject(const std::string& id) override { return Db->LoadObject(id, -1); }
};

class AdapterStoreTest : public StoreTest::StoreDatabaseTest {
protected:
    static constexpr const char* Account = "lab";
    static constexpr const char* AccountPassword = "correct horse";

    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        Framework.Load("Schema");
        ModelService = Framework.Load("KORAL_Experiment_Model");
        ASSERT_TRUE(ModelService);
        Framework.Manager->AfterLoad();
        Server = std::make_unique<ServerTest::TRunningDaemon>(Store()->FileName(), Account, AccountPassword);
        ASSERT_TRUE(Server->Running());
        const std::string location = "127.0.0.1:" + std::to_string(Server->Port());
        ASSERT_TRUE(BaseStore::impVantor2Database::WriteServerAccount(location, Account, AccountPassword));
        Mgr = Rtl::Intf<TAdapterMgr>(Rtl::New<TAdapterMgr>());
        Mgr->Db = Rtl::Intf<BaseStore::TVantorDatabase>(
            Rtl::New<BaseStore::TVantorDatabase>());
        Mgr->Db->SetLocation(location);
        Mgr->Db->Connect();
        Mgr->Db->Login("UID-ADMIN", "admin");
        Rtl::Intf<TAdapterMgr> mgr = Mgr;
        Mgr->Db->SetQueryToolSource([mgr] {
            std::vector<Rtl::Intf<BaseStore::IQueryTool>> tools;
            Rtl::Intf<BaseRuntime::IObjectClassList> classes =
                BaseRuntime::Schema()->GetObjectClassList(BaseStore::intQuery::QueryToolCategory);
            for (std::int32_t i = 0; i < classes->GetCount(); ++i)
                if (Rtl::Intf<BaseStore::IQueryTool> tool = mgr->GetQueryTool(classes->GetObjectClassItems(i)->GetName()))
                    tools.push_back(tool);
            return tools;
        });
        Mgr->Db->GetQueryVersionMgr()->Update();
        ASSERT_TRUE(Mgr->Db->GetQueryVersionMgr()->IsUpToDate());
    }
    void TearDown() override {
        if (Mgr && Mgr->Db) Mgr->Db->Disconnect();
        Mgr = nullptr;
        Server.reset();
        ModelService = nullptr;
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }
    // Saved under a new id (the persistence manager's part when it runs).
    void SaveNew(Rtl::IInterface* obj) {
        Rtl::Intf<BaseStore::IEMPersistent> persistent = Rtl::As<BaseStore::IEMPersistent>(Rtl::Intf<Rtl::IInterface>(obj));
        if (persistent->GetUID().empty()) persistent->SetUID(BaseStore::uZDSystem::CreateGUID());
        Mgr->Db->SaveIndependentObject(
            Rtl::As<BaseStore::IBasePersistenceCapable>(Rtl::Intf<Rtl::IInterface>(obj)).get(), "", false);
    }
    // The store indexes in the background: asks until the answer holds or about ten seconds passed.
    template <class F>
    bool Eventually(F condition) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    TnTest::TempFolder Temp;
    TnTest::TServiceHarness Framework;
    Rtl::Intf<Rtl::IInterface> ModelService;
    std::unique_ptr<ServerTest::TRunningDaemon> Server;
    Rtl::Intf<TAdapterMgr> Mgr;
};

} // namespace PersistenceTest
