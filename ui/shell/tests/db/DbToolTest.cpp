// The database tool window against a Vantor4 daemon in this process (over a store database in a temporary
// folder, on 127.0.0.1): it lists the server's sessions, follows them while the database is connected, stops
// its timer when it is not, and closes before a logout. User names by UID from the security manager of the
// persistence manager on such a daemon.

#include "ui/shell/fDbToolBase.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/shell/uZDGUIUtils.h"

#include "model/intDUDuvModel.h"
#include "persistence/intZDDatabase.h"
#include "persistence/client/qdObjects.h"

#include "foundation/framework/security/impQAAS.h"
#include "foundation/framework/security/intQAAS.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/testsupport/StoreHarness.h"
#include "objectserver/testsupport/RunningDaemon.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <sys/stat.h>

namespace DbToolTests {

using namespace BaseStore;
using Rtl::Intf;

const char* const User = "lab";
const char* const Password = "correct horse";

// The persistence manager as far as the window asks it: connected while its adapter is.
class TAdapterMgr : public Rtl::TInterfacedObject, public IPersistenceMgr, public BaseViews::IPersistenceMgrLoginContext {
    TN_CLASS(TAdapterMgr, Rtl::TInterfacedObject, IPersistenceMgr, BaseViews::IPersistenceMgrLoginContext)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TAdapterMgr(TVantorDatabase* db, BaseRuntime::IQALoginContext* context) : Db(db), Context(context) {}
    Intf<BaseRuntime::IQALoginContext> GetLoginContext() override { return Context; }
    bool GetConnected() override { return Db->GetIsConnected(); }
    Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable*) override { return nullptr; }
    void LockObject(IBasePersistenceCapable*, TLockMode) override {}
    void UnlockObject(IBasePersistenceCapable*) override {}
    Intf<IPersistencePolicy> GetPolicy() override { return nullptr; }
    Intf<IQueryTool> GetQueryTool(const std::string&) override { return nullptr; }
    Intf<IFolder> LoadFolder(const std::string&) override { return nullptr; }
    Intf<IQueryResults> Query(const std::string&, bool) override { return nullptr; }
    Intf<Rtl::IInterface> LoadObject(const std::string&) override { return nullptr; }
    TVantorDatabase* Db;
    Intf<BaseRuntime::IQALoginContext> Context;
};

class DbTool : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        Server = std::make_unique<ServerTest::TRunningDaemon>(Store()->FileName(), User, Password);
        ASSERT_TRUE(Server->Running());
        Location = "127.0.0.1:" + std::to_string(Server->Port());
        ASSERT_TRUE(impVantor2Database::WriteServerAccount(Location, User, Password));
        ::chmod(Settings::StoreFileName(Settings::TRootKey::CurrentUser).c_str(), 0600);
    }
    void TearDown() override {
        Server.reset();
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }
    Intf<TVantorDatabase> Session(const std::string& id, const std::string& name) {
        Intf<TVantorDatabase> db(Rtl::New<TVantorDatabase>(nullptr));
        db->SetLocation(Location);
        db->Connect();
        db->Login(id, name);
        return db;
    }
    TnTest::TempFolder Temp;
    TnTest::TServiceHarness Framework;
    std::unique_ptr<ServerTest::TRunningDaemon> Server;
    std::string Location;
};

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(DbTool, ListsTheSessionsFollowsThemAndClosesBeforeALogout) {
    // A login of the authentication service whose subject may administer the database.
    Intf<BaseRuntime::IQAAS> qaas = Rtl::Supports<BaseRuntime::IQAAS>(Framework.Load("QAAS"));
    ASSERT_TRUE(qaas);
    Intf<BaseRuntime::IQALoginContext> context = qaas->CreateLoginContext("Main");
    context->Login();
    ASSERT_TRUE(context->GetLoggedIn());
    context->GetSubject()->AddPermission(Intf<BaseRuntime::IQAPermission>(
        Rtl::New<BaseRuntime::TQAPermission>("Administration", "DatabaseAdministration", "Execute")).get());
    Intf<TVantorDatabase> ann = Session("UID-1", "Ann Lee");
    Intf<TVantorDatabase> bob = Session("UID-2", "Bob Ray");
    Intf<IPersistenceMgr> mgr(Rtl::New<TAdapterMgr>(ann.get(), context.get()));
    Intf<IVantor2Utilities> utilities = Rtl::Supports<IVantor2Utilities>(ann);
    BaseViews::TfrmDbToolBase* window = BaseViews::TfrmDbToolBase::CreateStatusForm(
        BaseViews::TfrmDbToolBase::FormClass<BaseViews::TfrmDbToolBase>(), nullptr, utilities.get(), mgr.get());
    EXPECT_EQ(window->ClientWidth(), 383);
    EXPECT_EQ(window->ClientHeight(), 302);
    EXPECT_EQ(window->UpdateTimer()->Interval(), 2000);
    EXPECT_TRUE(window->AdministrationAllowed());
    {
        Intf<IPersistenceMgr> without(Rtl::New<TAdapterMgr>(ann.get(), nullptr));
        auto* other = BaseViews::TfrmDbToolBase::CreateStatusForm(
            BaseViews::TfrmDbToolBase::FormClass<BaseViews::TfrmDbToolBase>(), nullptr, utilities.get(), without.get());
        EXPECT_FALSE(other->AdministrationAllowed());
        other->Free();
    }
    window->Show();
    EXPECT_TRUE(Has(window->UserNames(), "Ann Lee"));
    EXPECT_TRUE(Has(window->UserNames(), "Bob Ray"));
    EXPECT_EQ(window->UserList()->Items(), window->UserNames());
    // A session that ends leaves the list at a later tick (the server ends it when it sees the connection go).
    bob->Disconnect();
    for (int i = 0; i < 100 && Has(window->UserNames(), "Bob Ray"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window->TimerTick();
    }
    EXPECT_TRUE(Has(window->UserNames(), "Ann Lee"));
    EXPECT_FALSE(Has(window->UserNames(), "Bob Ray"));
    EXPECT_TRUE(window->UpdateTimer()->Enabled());
    // Nested updates stop the timer once and start it again at the outermost end.
    window->BeginDbToolUpdate();
    window->BeginDbToolUpdate();
    EXPECT_FALSE(window->UpdateTimer()->Enabled());
    window->EndDbToolUpdate();
    EXPECT_FALSE(window->UpdateTimer()->Enabled());
    window->EndDbToolUpdate();
    EXPECT_TRUE(window->UpdateTimer()->Enabled());
    // Disconnected: the first tick stops the timer and leaves the list alone.
    const std::vector<std::string> before = window->UserNames();
    ann->Disconnect();
    window->TimerTick();
    EXPECT_FALSE(window->UpdateTimer()->Enabled());
    EXPECT_EQ(window->UserNames(), before);
    // A logout closes the window before it happens.
    EXPECT_FALSE(window->Closed());
    EXPECT_TRUE(context->Logout());
    EXPECT_TRUE(window->Closed());
    EXPECT_FALSE(context->GetLoggedIn());
    window->Free();
    // Gone, the window no longer hears the publisher.
    Framework.N.GetPublisher()->PublishSimple(BaseRuntime::QAASAuthor, BaseRuntime::ART_QAAS_BEFORE_LOGOUT);
}

// A model object whose modifying state takes the write lock of its stored object in its session.
class TLockedItem : public BaseModel::TEMNamedObject {
    TN_CLASS(TLockedItem, BaseModel::TEMNamedObject)
public:
    TVantorDatabase* Session = nullptr;
    std::string Id;

protected:
    void DoModifying(const std::string&) override { Session->LockObjectById(Id, lmWrite); }
};

TEST_F(DbTool, ALockRefusedByAnotherSessionCarriesTheUserSecurityHint) {
    Intf<TVantorDatabase> ann = Session("UID-1", "Ann Lee");
    Intf<TVantorDatabase> bob = Session("UID-2", "Bob Ray");
    // A stored entity, write-locked by Ann's session.
    Intf<IqdEntity> entity = CoqdEntity::CreateInstance("Sub26.Locked", etIndependent, dtXML, "<item/>");
    Intf<ItcError> error;
    ann->GetClient()->CreateEntity(entity.get(), error);
    ASSERT_TRUE(!error || error->GetSeverity() < BaseRuntime::esWarning) << error->GetMessage();
    const std::string id = entity->GetID();
    ann->LockObjectById(id, lmWrite);
    auto* item = Rtl::New<TLockedItem>();
    Intf<IEMRoot> root(item->AsEMRoot());
    item->Session = bob.get();
    item->Id = id;
    auto* owner = Rtl::New<Rtl::TComponent>(nullptr);
    auto* source = Rtl::New<BaseViews::TEMRootObjectSource>(owner);
    source->SetPropertyNames({"Name"});
    source->SetActive(true);
    source->SetEMRoot(root.get());
    try {
        source->UpdateValue(nullptr, 0, "Name", Rtl::Variant(std::string("renamed")));
        ADD_FAILURE() << "the lock was not refused";
    } catch (const ELockError& e) {
        const std::string message = e.Message();
        const std::string hint = std::string("\n") + BaseViews::LockErrorHint;
        ASSERT_GE(message.size(), hint.size());
        EXPECT_EQ(message.substr(message.size() - hint.size()), hint) << message;
    }
    EXPECT_FALSE(item->GetIsModifying());
    EXPECT_EQ(item->GetName(), "");
    // Once the other session lets go, the edit goes through.
    ann->UnlockObjectById(id, lmWrite);
    source->UpdateValue(nullptr, 0, "Name", Rtl::Variant(std::string("renamed")));
    EXPECT_EQ(item->GetName(), "renamed");
    bob->UnlockObjectById(id, lmWrite);
    owner->Free();
}

// ---- User names by UID

// The application object of the test: hands out the security manager of the persistence manager it is given.
class TTestApplication : public ShellTest::TTestEMApplication {
    TN_CLASS(TTestApplication, ShellTest::TTestEMApplication)
public:
    TTestApplication() = default;
    Intf<ISecurityMgr> GetSecurityMgr() override { return Security; }
    static inline Intf<ISecurityMgr> Security;
};
const Rtl::TClassAliasRegistrar RegisterTestApplication(TTestApplication::StaticClass(), "TestApplication");

TEST(UIDtoESname, NamesTheUserOfTheSecurityManagerWithItsFallbacks) {
    using BaseViews::uZDGUIUtils::UIDtoESname;
    EXPECT_EQ(UIDtoESname("", ""), "<unknown>");
    EXPECT_EQ(UIDtoESname("", "Bob"), "<Bob>");
    ModelTest::TStoreHarness store;
    store.Start();
    EXPECT_EQ(UIDtoESname("123", "Bob"), "<Bob>") << "no application object";
    store.Framework.Load("TestApplication");
    store.LoginAs("admin");
    Intf<ISecurityMgr> security = Rtl::Supports<ISecurityMgr>(store.Mgr);
    ASSERT_TRUE(security);
    Intf<IEMUserList> users = security->GetUsers();
    ASSERT_TRUE(users);
    ASSERT_GT(users->GetCount(), 0);
    Intf<IBasePersistenceCapable> user = Rtl::Supports<IBasePersistenceCapable>(users->GetUsers(0));
    ASSERT_TRUE(user);
    EXPECT_EQ(UIDtoESname(user->GetObjectId(), "Bob"), "<Bob>") << "the application has no security manager yet";
    TTestApplication::Security = security;
    EXPECT_EQ(UIDtoESname(user->GetObjectId(), "Bob"), user->GetName());
    EXPECT_FALSE(user->GetName().empty());
    EXPECT_EQ(UIDtoESname("no-such-uid", "Bob"), "<Bob>");
    EXPECT_EQ(UIDtoESname("no-such-uid", ""), "<unknown>");
    TTestApplication::Security = nullptr;
    store.Stop();
}

} // namespace DbToolTests
