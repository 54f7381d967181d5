#pragma once
// The persistence service of the model on a real store: a Vantor4 daemon in the test's process over a store
// database in a temporary folder (127.0.0.1), a configuration whose known server is that daemon, the framework
// services the manager needs, and logins through the authentication service with an authenticator that names
// the user. Header only; for test executables that link BaseModel and Vantor4ServerTestSupport.

#include "foundation/framework/security/impQAAS.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "objectserver/testsupport/RunningDaemon.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "persistence/impSecurityMgrArticles.h"
#include "persistence/impVantor2Database.h"
#include "persistence/impZDPersistenceMgr.h"
#include "persistence/intCredentials.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ModelTest {

// Names the user of a login: adds the principal "VantorUser" with the name it was given.
class TStoreAuthenticator : public BaseRuntime::TNelkoIntfRoot, public BaseRuntime::IQAAuthenticator {
    TN_CLASS(TStoreAuthenticator, BaseRuntime::TNelkoIntfRoot, BaseRuntime::IQAAuthenticator)
    TN_FORWARD_INELKOINTFROOT(BaseRuntime::TNelkoIntfRoot)
public:
    std::string LoginName = "admin";
    void Abort() override {}
    bool Commit(BaseRuntime::IQALoginContext* context) override {
        context->GetSubject()->AddPrincipal("VantorUser", LoginName, "test user");
        return true;
    }
    Rtl::Intf<BaseRuntime::IQALoginHandler> GetLoginHandler() override { return nullptr; }
    bool Login() override { return true; }
    bool Logout() override { return true; }
    void SetLoginHandler(BaseRuntime::IQALoginHandler*) override {}
};

// Answers a new database's request for the administrator's password.
struct TStoreAdminPassword {
    std::string Password = "Admin#2026";
    void Handle(BaseRuntime::IPubArticle* article) {
        if (auto request = Rtl::Supports<BaseStore::IAdminPasswordArticle>(article)) request->RequestPassword(Password);
    }
};

// Folders a new database is to hold: (name, owner's user name, parent path).
struct TStoreNewFolders {
    std::vector<std::array<std::string, 3>> Folders = {{"Work", "System Admin", "Data"}};
    void Handle(BaseRuntime::IPubArticle* article) {
        if (auto request = Rtl::Supports<BaseStore::IRequestNewObjectsArticle>(article))
            for (const auto& f : Folders) request->AddNewFolder(f[0], f[1], f[2]);
    }
};

// Start() before the test, Stop() after it (also when the test failed). Services are loaded by name in
// Start(); extra ones (e.g. "BatchImport") are passed to it and loaded before the manager's first use.
class TStoreHarness {
public:
    void Start(const std::vector<std::string>& extraServices = {}, const std::string& policyType = "Research") {
        BaseStore::intCredentials::SetPasswordHashIterations(1000);
        BaseStore::impZDPersistenceMgr::SetQueryWaitMilliseconds(20);
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        Store = std::make_unique<StoreTest::StoreDatabase>();
        Server = std::make_unique<ServerTest::TRunningDaemon>(Store->FileName(), Account, AccountPassword);
        if (!Server->Running()) throw std::runtime_error("the object server did not start");
        Location = "127.0.0.1:" + std::to_string(Server->Port());
        BaseStore::impVantor2Database::WriteServerAccount(Location, Account, AccountPassword);
        auto* config = Framework.ConfigFolder("KORAL_ObjectPersistence");
        Rtl::Intf<BaseRuntime::IVodConfigFolder> known = config->CreateFolder("KnownServers");
        known->SetValueByName("ActiveServer", "Lab");
        Rtl::Intf<BaseRuntime::IVodConfigFolder> server = known->CreateFolder("Server");
        server->SetValueByName("Name", "Lab");
        server->SetValueByName("Location", Location);
        config->CreateFolder("CreateDatabase")->SetValueByName("PolicyType", policyType);
        for (const char* name : {"Schema", "ImpExpRegistry", "QAAS", "Vantor_Database", "KORAL_Experiment_Model"})
            Framework.Load(name);
        Provider = Rtl::Supports<BaseStore::IEMExpProvider>(Framework.Load("KORAL_ObjectPersistence"));
        if (!Provider) throw std::runtime_error("no persistence service");
        for (const auto& name : extraServices) Framework.Load(name);
        Framework.Manager->AfterLoad();
        Mgr = Provider->GetPersistenceMgr();
        Publisher = BaseRuntime::Nelko()->GetPublisher();
        Publisher->Subscribe("SecurityMgr", "AdminPasswordNeeded",
                             BaseRuntime::TArticleHandler::Bind<&TStoreAdminPassword::Handle>(&Admin));
        Publisher->Subscribe("PersistenceMgr", "DBCreateNewObjects",
                             BaseRuntime::TArticleHandler::Bind<&TStoreNewFolders::Handle>(&NewFolders));
        Authenticator = Rtl::Intf<TStoreAuthenticator>(Rtl::New<TStoreAuthenticator>());
        BaseRuntime::Nelko()->GetQAAS()->RegisterAuthenticator(
            static_cast<BaseRuntime::IQAAuthenticator*>(Authenticator.get()), "Main");
        Rtl::As<BaseStore::IPersistenceMgrImpl>(Mgr)->EnsureDatabaseExists("Lab");
    }
    // Logs out and unloads the managers OpenOther gave, for a test that must end them before its own clean-up.
    void CloseOthers() {
        for (auto& [other, context] : Others) {
            if (context && context->GetLoggedIn()) context->Logout();
            if (auto impl = Rtl::Supports<BaseStore::IPersistenceMgrImpl>(other)) impl->Unload();
        }
        Others.clear();
    }
    void Stop() {
        CloseOthers();
        if (Context && Context->GetLoggedIn()) Context->Logout();
        Context = nullptr;
        if (Publisher) {
            Publisher->Unsubscribe("SecurityMgr", "AdminPasswordNeeded",
                                   BaseRuntime::TArticleHandler::Bind<&TStoreAdminPassword::Handle>(&Admin));
            Publisher->Unsubscribe("PersistenceMgr", "DBCreateNewObjects",
                                   BaseRuntime::TArticleHandler::Bind<&TStoreNewFolders::Handle>(&NewFolders));
        }
        if (Authenticator)
            BaseRuntime::Nelko()->GetQAAS()->UnregisterAuthenticator(
                static_cast<BaseRuntime::IQAAuthenticator*>(Authenticator.get()));
        Mgr = nullptr;
        Provider = nullptr;
        Publisher = nullptr;
        Framework.Manager->UnloadServices();
        Server.reset();
        Store.reset();
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }
    // Logs the user in through the authentication service (the manager authorises the login context "Main").
    void LoginAs(const std::string& loginName) {
        Authenticator->LoginName = loginName;
        Context = BaseRuntime::Nelko()->GetQAAS()->CreateLoginContext("Main");
        Context->SetSecurityPolicy(
            Rtl::Intf<BaseRuntime::IQASecurityPolicy>(Rtl::New<BaseRuntime::TQASecurityPolicy>()).get());
        Context->Login();
    }
    // A second manager of the same server (another client's session), logged in under that name; Stop() logs it
    // out and unloads it.
    Rtl::Intf<BaseStore::IPersistenceMgr> OpenOther(const std::string& loginName = "admin") {
        Rtl::Intf<BaseStore::IPersistenceMgr> other = Provider->NewPersistenceMgrInstance("Lab", Location, "");
        const std::string contextName = other->GetLoginContextName();
        BaseRuntime::Nelko()->GetQAAS()->RegisterAuthenticator(
            static_cast<BaseRuntime::IQAAuthenticator*>(Authenticator.get()), contextName);
        Authenticator->LoginName = loginName;
        Rtl::Intf<BaseRuntime::IQALoginContext> context = BaseRuntime::Nelko()->GetQAAS()->CreateLoginContext(contextName);
        context->SetSecurityPolicy(
            Rtl::Intf<BaseRuntime::IQASecurityPolicy>(Rtl::New<BaseRuntime::TQASecurityPolicy>()).get());
        context->Login();
        if (!context->GetLoggedIn()) throw std::runtime_error("the second client did not log in");
        Others.emplace_back(other, context);
        return other;
    }
    // Waits (up to 10 s) until the server's query cache has taken in what was stored: queries read that cache,
    // which the server fills behind the writes, so a query right after filing may not find the new objects yet.
    void SettleQueries() {
        for (int i = 0; i < 2000 && Mgr->GetIsQueryBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Rtl::Intf<BaseStore::IFolder> Root() { return Mgr->GetFolderSystem()->GetRoot(); }
    Rtl::Intf<BaseStore::IFolder> Folder(const std::string& path) {
        auto entry = Rtl::Supports<BaseStore::ISubFolderEntry>(Root()->FindEntryByPath(path, "/"));
        return entry ? entry->GetFolder() : nullptr;
    }

    static constexpr const char* Account = "lab";
    static constexpr const char* AccountPassword = "correct horse";
    TnTest::TempFolder Temp;
    TnTest::TServiceHarness Framework;
    std::unique_ptr<StoreTest::StoreDatabase> Store;
    std::unique_ptr<ServerTest::TRunningDaemon> Server;
    std::string Location;
    Rtl::Intf<BaseStore::IEMExpProvider> Provider;
    Rtl::Intf<BaseStore::IPersistenceMgr> Mgr;
    Rtl::Intf<BaseRuntime::IQALoginContext> Context;
    Rtl::Intf<BaseRuntime::IPublisher> Publisher;
    Rtl::Intf<TStoreAuthenticator> Authenticator;
    TStoreAdminPassword Admin;
    TStoreNewFolders NewFolders;
    std::vector<std::pair<Rtl::Intf<BaseStore::IPersistenceMgr>, Rtl::Intf<BaseRuntime::IQALoginContext>>> Others;
};

} // namespace ModelTest
