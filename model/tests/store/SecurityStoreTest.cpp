// The model's query tools against a real object store: a Vantor4 daemon in this process over a store database in
// a temporary folder, reached through the database adapter on 127.0.0.1. The tools' descriptors are indexed by the
// adapter's query version manager; users, templates and colour compensations saved as model objects are found by
// the users', template and colour-compensation queries, and a hostile value matches only itself.

#include "model/impCredentials.h"
#include "model/impDUDuvModelSvc.h"
#include "model/impExpModelQuery.h"
#include "model/impZDUser.h"
#include "model/uModelClassIds.h"
#include "persistence/impVantor2Database.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "objectserver/testsupport/RunningDaemon.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace SecurityStoreTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

const char* const Account = "lab";
const char* const AccountPassword = "correct horse";

// Stored objects of the class the template tool indexes ("Template"); the colour-compensation tool indexes the
// model's own external colour-compensation objects ("ExtColorCompensation").
class TStoreTemplate : public TEMPersistent {
    TN_CLASS(TStoreTemplate, TEMPersistent)
};
const Rtl::TClassRegistrar RegisterStoreTemplate(TStoreTemplate::StaticClass());
const TModelClassIdsRegistrar StoreClassIds({{"Template", "Template", "Template", &TStoreTemplate::StaticClass()}});

// The experiment provider's configuration as the colour-compensation query reads it.
class TStoreProvider : public TService, public IEMExpProvider {
    TN_CLASS(TStoreProvider, TService, IEMExpProvider)
    TN_FORWARD_ISERVICE(TService)
public:
    Intf<IObjectServerInfo> GetObjectServerInfo() override { return nullptr; }
    Intf<IPersistenceMgr> GetPersistenceMgr() override { return nullptr; }
    Intf<IPersistenceMgr> NewPersistenceMgrInstance(const std::string&, const std::string&, const std::string&) override {
        return nullptr;
    }
};
const Rtl::TClassRegistrar RegisterStoreProvider(TStoreProvider::StaticClass());
const Rtl::TClassAliasRegistrar RegisterStoreProviderAlias(TStoreProvider::StaticClass(), "TnTestStoreProvider");

// What the query tools ask of a persistence manager, answered by the adapter: queries over the store's index.
class TStoreMgr : public Rtl::TInterfacedObject, public IPersistenceMgr {
    TN_CLASS(TStoreMgr, Rtl::TInterfacedObject, IPersistenceMgr)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<TVantorDatabase> Db;
    bool GetConnected() override { return true; }
    Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable*) override { return nullptr; }
    void LockObject(IBasePersistenceCapable*, TLockMode) override {}
    void UnlockObject(IBasePersistenceCapable*) override {}
    Intf<IPersistencePolicy> GetPolicy() override { return nullptr; }
    Intf<IQueryTool> GetQueryTool(const std::string& classId) override {
        Intf<IQueryTool> tool = Rtl::Supports<IQueryTool>(Schema()->CreateObject(classId, nullptr, ""));
        if (tool) tool->Initialize(this);
        return tool;
    }
    Intf<IFolder> LoadFolder(const std::string&) override { return nullptr; }
    Intf<IQueryResults> Query(const std::string& text, bool) override { return Db->Query(text, true, true); }
    Intf<IInterface> LoadObject(const std::string& id) override { return Db->LoadObject(id, -1); }
};

class SecurityStore : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override {
        intCredentials::SetPasswordHashIterations(1000);
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Server = std::make_unique<ServerTest::TRunningDaemon>(Store()->FileName(), Account, AccountPassword);
        ASSERT_TRUE(Server->Running());
        const std::string location = "127.0.0.1:" + std::to_string(Server->Port());
        {
            Settings::TSettingsStore store(Settings::TRootKey::CurrentUser);
            ASSERT_TRUE(store.OpenKey(impVantor2Database::AccountKey(location), true));
            store.WriteString("UserName", Account);
            store.WriteString("Password", AccountPassword);
        }
        Mgr = Intf<TStoreMgr>(Rtl::New<TStoreMgr>());
        Mgr->Db = Intf<TVantorDatabase>(Rtl::New<TVantorDatabase>());
        Mgr->Db->SetLocation(location);
        Mgr->Db->Connect();
        Mgr->Db->Login("UID-ADMIN", "admin");
        // Every registered tool of the model has its descriptors indexed.
        Intf<TStoreMgr> mgr = Mgr;
        Mgr->Db->SetQueryToolSource([mgr] {
            std::vector<Intf<IQueryTool>> tools;
            Intf<IObjectClassList> classes = Schema()->GetObjectClassList(intQuery::QueryToolCategory);
            for (std::int32_t i = 0; i < classes->GetCount(); ++i)
                if (Intf<IQueryTool> tool = mgr->GetQueryTool(classes->GetObjectClassItems(i)->GetName())) tools.push_back(tool);
            return tools;
        });
        Mgr->Db->GetQueryVersionMgr()->Update();
        ASSERT_TRUE(Mgr->Db->GetQueryVersionMgr()->IsUpToDate());
    }
    void TearDown() override {
        if (Mgr && Mgr->Db) Mgr->Db->Disconnect();
        Mgr = nullptr;
        Server.reset();
        Service = nullptr;
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }
    template <class I>
    Intf<I> Make(const std::string& classId, const std::string& name) {
        return Rtl::As<I>(Service->CreateObject(classId, nullptr, name));
    }
    // Saved under a new id (the persistence manager's part when it runs).
    void Save(IInterface* obj) {
        Intf<IEMPersistent> persistent = Rtl::As<IEMPersistent>(Intf<IInterface>(obj));
        if (persistent->GetUID().empty()) persistent->SetUID(uZDSystem::CreateGUID());
        Mgr->Db->SaveIndependentObject(Rtl::As<IBasePersistenceCapable>(Intf<IInterface>(obj)).get(), "", false);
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
    Intf<IEMExpModelService> Service;
    std::unique_ptr<ServerTest::TRunningDaemon> Server;
    Intf<TStoreMgr> Mgr;
};

TEST_F(SecurityStore, UsersAreFoundByLoginNameNameAndAccount) {
    std::string sid, osLogin;
    ASSERT_TRUE(impCredentials::CurrentAccount(sid, osLogin));
    auto ann = Make<IEMUser>("User", "Ann");
    ann->SetLoginName("ann");
    auto me = Make<IEMUser>("User", "Me");
    me->SetLoginName(osLogin);
    Rtl::As<IEMList>(me->GetCredientialList())->Add(Service->CreateObject("WindowsCred", nullptr, "").get(), true);
    const std::string hostile = "x' OR '1'='1";
    auto odd = Make<IEMUser>("User", hostile);
    odd->SetLoginName("odd");
    for (auto* user : {ann.get(), me.get(), odd.get()}) Save(user);

    auto tool = Rtl::As<ISecurityQueryTool>(Mgr->GetQueryTool("SecurityQueryTool"));
    ASSERT_TRUE(Eventually([&] { return tool->LoginNameUsed("odd"); }));
    EXPECT_TRUE(tool->LoginNameUsed("ann"));
    EXPECT_FALSE(tool->LoginNameUsed("bob"));
    // The name query with the hostile name finds that user alone, and a value closing its element finds none.
    Intf<IQueryResults> byName = Mgr->Query(tool->GetUserNameQuery(hostile)->GetQueryString(), false);
    ASSERT_EQ(byName->GetCount(), 1);
    EXPECT_TRUE(byName->Contains(Rtl::As<IEMPersistent>(odd)->GetUID()));
    EXPECT_EQ(Mgr->Query(tool->GetUserNameQuery("x</value></eq><like><tag>UserName</tag><value>*")->GetQueryString(), false)
                  ->GetCount(),
              0);
    // The account credential's identifier leads to its user.
    Intf<IQueryResults> bySid = Mgr->Query(tool->GetUserSIDQuery(sid)->GetQueryString(), false);
    ASSERT_EQ(bySid->GetCount(), 1);
    EXPECT_TRUE(bySid->Contains(Rtl::As<IEMPersistent>(me)->GetUID()));
    // A user whose name is taken cannot have it (the store answers the tool the user asks).
    auto other = Make<IEMUser>("User", "Other");
    Rtl::As<IBasePCImpl>(other)->SetPersistenceMgr(static_cast<IPersistenceMgr*>(Mgr.get()));
    EXPECT_THROW(other->SetLoginName("ann"), EEMException);
    other->SetLoginName("free");
    EXPECT_EQ(other->GetLoginName(), "free");
}

TEST_F(SecurityStore, TemplatesAndColorCompensationsAreFound) {
    auto run = Make<IEMPersistent>("Template", "Run 96");
    auto other = Make<IEMPersistent>("Template", "Melt");
    Save(run.get());
    Save(other.get());
    auto templates = Rtl::As<ITemplateQueryTool>(Mgr->GetQueryTool("TemplateQueryTool"));
    Intf<IQueryResults> found;
    ASSERT_TRUE(Eventually([&] {
        found = templates->ExecuteTemplateNameQuery("Run*");
        return found && found->GetCount() >= 1;
    }));
    EXPECT_EQ(found->GetCount(), 1);
    EXPECT_TRUE(found->Contains(run->GetUID()));
    EXPECT_EQ(templates->ExecuteTemplateNameQuery("*")->GetCount(), 2);
    // Owner queries count a user's objects.
    auto security = Rtl::As<ISecurityQueryTool>(Mgr->GetQueryTool("SecurityQueryTool"));
    auto owned = Make<IEMPersistent>("Template", "Owned");
    Rtl::As<IBasePCImpl>(owned)->SetOwnerId("U-OWNER");
    Save(owned.get());
    ASSERT_TRUE(Eventually([&] { return security->UserObjectCount("U-OWNER") == 1; }));
    EXPECT_EQ(security->UserObjectCount("U-NOBODY"), 0);

    Framework.ConfigFolder("TnTestStoreProvider")->AddValue("CCWithoutID", "no");
    ASSERT_TRUE(Framework.Load("TnTestStoreProvider"));
    auto newColorComp = [&](const std::string& ccId) {
        auto made = Make<IEMPersistent>("ExtColorCompensation", "CC " + ccId);
        Rtl::As<IExternalCCMutable>(made)->SetInstrumentId("INSTR-1");
        Rtl::As<IExternalCCMutable>(made)->SetChemistryTag("SYBR");
        Rtl::As<IExternalCC>(made)->SetColorCompID(ccId);
        Save(made.get());
        return made;
    };
    auto withId = newColorComp("CC-7");
    auto withoutId = newColorComp("");
    auto cc = Rtl::As<ICCQueryTool>(Mgr->GetQueryTool("CCQuery"));
    std::string error;
    ASSERT_TRUE(Eventually([&] {
        Intf<IQueryResults> r = cc->ExecuteCCQuery("INSTR-1", std::string("CC-7"), error);
        return r && r->GetCount() == 1;
    }));
    EXPECT_EQ(error, "");
    Intf<IQueryResults> noId = cc->ExecuteCCQuery("INSTR-1", std::string(), error);
    ASSERT_TRUE(noId);
    EXPECT_EQ(noId->GetCount(), 1);
    EXPECT_TRUE(noId->Contains(withoutId->GetUID()));
    cc->ExecuteCCQuery("INSTR-2", std::string("CC-7"), error);
    EXPECT_EQ(error, "No color compensations found for instrument \"INSTR-2\" with color comp id \"CC-7\"");
    Intf<IQueryResults> byChemistry = cc->ExecuteCCQuery("INSTR-1", "SYBR", 0.0, error);
    ASSERT_TRUE(byChemistry);
    EXPECT_EQ(byChemistry->GetCount(), 2);
}

} // namespace SecurityStoreTests
