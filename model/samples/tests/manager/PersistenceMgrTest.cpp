// The persistence service under the framework's service manager, with a configuration of the test's own whose
// known server is a Vantor4 daemon in this process (over a store database in a temporary folder, reached on
// 127.0.0.1). A new database is filled and found filled; logins go through the authentication service with an
// authenticator of the test's own that names the user; objects are filed, loaded, copied, moved, renamed and
// deleted under the logged-in user's rights; a second manager makes the changes of another client.

#include "model/impDUDuvModelSvc.h"
#include "model/impZDUser.h"
#include "model/impHistoricalInfo.h"
#include "model/samples/impCalculatorMgr.h"
#include "model/uModelClassIds.h"
#include "persistence/impSecurityMgrArticles.h"
#include "persistence/impUserFinder.h"
#include "persistence/client/qdData.h"
#include "persistence/client/qdObjects.h"
#include "persistence/impLoginService.h"
#include "persistence/impSession.h"
#include "model/intAppPropertyMgr.h"
#include "model/impAppProperty.h"
#include "persistence/uWindowsUtils.h"
#include "persistence/impVantor2Database.h"
#include "persistence/intQuery.h"
#include "persistence/impZDPersistenceMgr.h"
#include "persistence/impZDFolders.h"
#include "persistence/impZDSecurityMgr.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/uPersStateMachine.h"

#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/framework/security/impQAAS.h"
#include "foundation/framework/services/uServiceForward.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "objectserver/testsupport/RunningDaemon.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "platform/core/MainLoop.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <algorithm>
#include <set>
#include <thread>

namespace PersistenceMgrTests {

// The error number of the exception of class E a call raises; 0 when it raises none, -1 for another class.
template <class E, class F>
std::int32_t ErrorNumberOf(F&& f) {
    // Unlike a plain catch of E, this also swallows exceptions of other classes and reports them
    // as -1, so a wrong exception class shows up as a failed comparison and does not end the test.
    // A class derived from E counts as E. E has to offer ErrorNo.
    try {
        f();
    } catch (const E& e) {
        return static_cast<std::int32_t>(e.ErrorNo());
    } catch (...) {
        return -1;
    }
    return 0;
}

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// These two are the account with which a manager reaches the object server. They are separate from
// the application's users, whose administrator gets the password below from the answers to a new
// database's requests.
const char* const Account = "lab";
const char* const AccountPassword = "correct horse";
const char* const AdminPassword = "Admin#2026";

// A stored document of the test: a model object whose category needs unique names under a diagnostic policy.
class TMgrTestDoc : public TEMPersistent, public IHistoricalInfo {
    // Both interfaces matter to the tests: the base class makes the document storable, and
    // IHistoricalInfo lets the manager hand it the archived revisions. Text is the only content of
    // its own that is stored; Notes and the history are filled through AddRevision.
    TN_CLASS(TMgrTestDoc, TEMPersistent, IHistoricalInfo)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    // Kept with revisions while the audit trail is on: the change note of each revision the store archived.
    void AddRevision(double when, const std::string& user, const std::string& reason, std::int64_t revision) override {
        // The notes are recorded apart from the real history so that a test can compare them in
        // one step and clear them without touching the history.
        Notes.push_back(reason);
        History()->AddRevision(when, user, reason, revision);
    }
    // The model's revision history of the document.
    THistoricalInfo* History() {
        // Made on first use, so a document that gets no revisions and is not asked for its history
        // has none. The history is told its parent right away, because it takes its name and older
        // revisions through the document.
        if (!FHistory) {
            FHistory = Intf<THistoricalInfo>(Rtl::New<THistoricalInfo>());
            FHistory->SetParent(static_cast<IPersistenceCapable*>(this));
        }
        return FHistory.get();
    }
    ~TMgrTestDoc() override {
        // A caller may still hold the history when the document goes away. Clearing the parent
        // keeps it from pointing at a destroyed document.
        if (FHistory) FHistory->SetParent(nullptr);
    }
    Intf<THistoricalInfo> FHistory;
    std::string Text;
    std::vector<std::string> Notes;
    // The base class writes first and LoadFromStream reads in the same order; the two must be
    // changed together. A stream without "Text" loads as an empty text.
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteString(Text, "Text");
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        Text = r->ReadString("Text", "");
    }
    // The generated summary uses this as its element name, which the summary test looks for as
    // "<MgrTestDoc>".
    std::string GetSummaryRoot() override { return "MgrTestDoc"; }
    void SaveSummary(TSummaryVerbosity, IQblStreamWriter* w) override {
        // One agreed text makes the summary fail on purpose, so a test can show that the save
        // itself goes through all the same.
        if (Text == "unsummarisable") throw Rtl::Exception("no summary of this text");
        w->WriteString(Text, "Text");
    }
};
const Rtl::TClassRegistrar RegisterDoc(TMgrTestDoc::StaticClass());
// A document of the colour-compensation category (unique names under a diagnostic policy); the query tools index
// the model's own external colour compensations (CCClass), which the tests file where a query must find them.
const char* const DocClass = "MgrTestDocument";
const char* const CCClass = "ExtColorCompensation";
// The model creates the document by the id in DocClass, not by its C++ class name, and messages
// about it use that id too. The "ColorCompensation" category is what subjects it to the
// unique-name rule of the diagnostic policy.
const TModelClassIdsRegistrar DocClassIds({{DocClass, "Test document", "ColorCompensation", &TMgrTestDoc::StaticClass()}});

// Templates are the model's own (the template query tool indexes class "Template").

// Names the user of a login: adds the principal "VantorUser" with the name it was given.
class TTestAuthenticator : public TNelkoIntfRoot, public IQAAuthenticator {
    // Lets everybody in: Login and Commit succeed for whatever name is set. When LoginAs is
    // refused, the refusal therefore comes from the persistence manager, which judges the
    // principal added here. Tests change the two fields between logins to play different users.
    TN_CLASS(TTestAuthenticator, TNelkoIntfRoot, IQAAuthenticator)
    TN_FORWARD_INELKOINTFROOT(TNelkoIntfRoot)
public:
    std::string LoginName = "admin";
    std::string PrincipalClass = "VantorUser";
    void Abort() override {}
    bool Commit(IQALoginContext* context) override {
        context->GetSubject()->AddPrincipal(PrincipalClass, LoginName, "test user");
        return true;
    }
    Intf<IQALoginHandler> GetLoginHandler() override { return nullptr; }
    bool Login() override { return true; }
    bool Logout() override { return true; }
    void SetLoginHandler(IQALoginHandler*) override {}
};

// Records the articles of one author.
struct TArticleLog {
    // Handle appends to both lists, so the same index belongs to the same article until one of
    // them is cleared. The log holds references, which keeps the articles and the objects they
    // refer to alive for as long as the log does.
    std::vector<std::string> Names;
    std::vector<Intf<IPubArticle>> Articles;
    void Handle(IPubArticle* article) {
        Names.push_back(article->GetName());
        Articles.emplace_back(article);
    }
    bool Has(const std::string& name) const { return std::find(Names.begin(), Names.end(), name) != Names.end(); }
};

// Answers the requests of a new database: the administrator's password, a folder and a folder of an unknown owner.
struct TNewDatabaseAnswers {
    // An article of another kind yields null here and is ignored. Of the two folders asked for,
    // the first has an owner who exists and is created; the second names an unknown owner and
    // yields the single failure the first test expects.
    void Objects(IPubArticle* article) {
        if (Intf<IRequestNewObjectsArticle> request = Rtl::Supports<IRequestNewObjectsArticle>(article)) {
            request->AddNewFolder("Shared runs", "System Admin", "Data/Runs");
            request->AddNewFolder("Orphan", "Nobody", "Data");
        }
    }
    // Answers the request for the administrator's password. If nobody does, the manager generates
    // one, as a later test shows by removing this subscription.
    void Password(IPubArticle* article) {
        if (Intf<IAdminPasswordArticle> request = Rtl::Supports<IAdminPasswordArticle>(article))
            request->RequestPassword(AdminPassword);
    }
};

class PersistenceMgr : public ::testing::Test {
protected:
    // The steps depend on each other: settings are redirected before anything is written to them,
    // the server runs before its port is known, the configuration is filled before the persistence
    // service reads it, and the subscriptions are in place before a test creates the database.
    void SetUp() override {
        intCredentials::SetPasswordHashIterations(1000);
        impZDPersistenceMgr::SetQueryWaitMilliseconds(20);
        // User and machine settings go to the temporary folder. The server account written below
        // and generated secrets therefore stay out of the real settings of the account running the
        // tests.
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        Store = std::make_unique<StoreTest::StoreDatabase>();
        Server = std::make_unique<ServerTest::TRunningDaemon>(Store->FileName(), Account, AccountPassword);
        ASSERT_TRUE(Server->Running());
        // The port is known only once the daemon runs, so the location text is put together here
        // and serves as the key for both the stored account and the server record.
        Location = "127.0.0.1:" + std::to_string(Server->Port());
        ASSERT_TRUE(impVantor2Database::WriteServerAccount(Location, Account, AccountPassword));
        auto* config = Framework.ConfigFolder("KORAL_ObjectPersistence");
        Intf<IVodConfigFolder> known = config->CreateFolder("KnownServers");
        // The active server is chosen by name, and the record below with the same name supplies
        // the location. Both have to be there before the persistence service is loaded, since its
        // default server comes from here.
        known->SetValueByName("ActiveServer", "Lab");
        Intf<IVodConfigFolder> server = known->CreateFolder("Server");
        server->SetValueByName("Name", "Lab");
        server->SetValueByName("Location", Location);
        Intf<IVodConfigFolder> create = config->CreateFolder("CreateDatabase");
        // PolicyType is virtual and called from SetUp, when the object is complete, so a derived
        // fixture's answer is used. It decides the policy of the database the test creates later.
        create->SetValueByName("PolicyType", PolicyType());
        Framework.Load("Schema");
        Framework.Load("ImpExpRegistry");
        Framework.Load("QAAS");
        Framework.Load("Vantor_Database");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        Provider = Rtl::Supports<IEMExpProvider>(Framework.Load("KORAL_ObjectPersistence"));
        ASSERT_TRUE(Provider);
        // Runs once all services are loaded, so that they can find each other, and before the
        // manager is used.
        Framework.Manager->AfterLoad();
        Mgr = Provider->GetPersistenceMgr();
        Publisher = Nelko()->GetPublisher();
        // The log listens to all articles of the persistence manager, the answers to one kind
        // each. The bindings point into the fixture, so TearDown has to remove the same ones
        // before the fixture is destroyed.
        Publisher->Subscribe("PersistenceMgr", "*", TArticleHandler::Bind<&TArticleLog::Handle>(&MgrArticles));
        Publisher->Subscribe("PersistenceMgr", "DBCreateNewObjects", TArticleHandler::Bind<&TNewDatabaseAnswers::Objects>(&Answers));
        Publisher->Subscribe("SecurityMgr", "AdminPasswordNeeded", TArticleHandler::Bind<&TNewDatabaseAnswers::Password>(&Answers));
        Authenticator = Intf<TTestAuthenticator>(Rtl::New<TTestAuthenticator>());
        // "Main" is the login context of the main manager. LoginAs uses the same name by default,
        // which is how its logins reach this authenticator.
        Nelko()->GetQAAS()->RegisterAuthenticator(static_cast<IQAAuthenticator*>(Authenticator.get()), "Main");
    }
    // Takes things down against the order of SetUp: the logout comes while the server still
    // answers, references are dropped before the services are unloaded, and the server goes before
    // its database. The null checks cover a set-up that stopped half way and fixtures that already
    // gave up the authenticator.
    void TearDown() override {
        if (Context && Context->GetLoggedIn()) Context->Logout();
        Context = nullptr;
        if (Other) Rtl::As<IPersistenceMgrImpl>(Other)->Unload();
        Other = nullptr;
        if (Publisher) {
            Publisher->Unsubscribe("PersistenceMgr", "*", TArticleHandler::Bind<&TArticleLog::Handle>(&MgrArticles));
            Publisher->Unsubscribe("PersistenceMgr", "DBCreateNewObjects",
                                   TArticleHandler::Bind<&TNewDatabaseAnswers::Objects>(&Answers));
            Publisher->Unsubscribe("SecurityMgr", "AdminPasswordNeeded",
                                   TArticleHandler::Bind<&TNewDatabaseAnswers::Password>(&Answers));
        }
        if (Authenticator) Nelko()->GetQAAS()->UnregisterAuthenticator(static_cast<IQAAuthenticator*>(Authenticator.get()));
        Mgr = nullptr;
        Provider = nullptr;
        Publisher = nullptr;
        Framework.Manager->UnloadServices();
        // The daemon works on the store's file, so it stops before the store is removed.
        Server.reset();
        Store.reset();
        // An empty folder name takes back the redirection, so the next test in the process starts
        // without the temporary folder of this one.
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }
    virtual std::string PolicyType() { return "Research"; }

    // The returned pointer is not counted. It is valid only while Mgr holds the manager, so it
    // should be used at once and not kept beyond TearDown.
    IPersistenceMgrImpl* Impl() { return Rtl::As<IPersistenceMgrImpl>(Mgr).get(); }
    ISecurityMgr* Security() { return Rtl::As<ISecurityMgr>(Mgr).get(); }
    void CreateDatabase() { Impl()->EnsureDatabaseExists("Lab"); }
    // Logs the user in through the authentication service (the manager authorises the login context "Main").
    void LoginAs(const std::string& loginName, const std::string& contextName = "Main") {
        // The new context replaces the old one before the login is tried. After a refused login,
        // Context is therefore the refused one, and tests can still ask it whether anybody is
        // logged in. Exceptions go to the caller. Log out first when a session is open.
        Authenticator->LoginName = loginName;
        Context = Nelko()->GetQAAS()->CreateLoginContext(contextName);
        Context->SetSecurityPolicy(Intf<IQASecurityPolicy>(Rtl::New<TQASecurityPolicy>()).get());
        Context->Login();
    }
    Intf<IFolder> Folder(const std::string& path) {
        // Returns null both for a path that does not exist and for one that ends at an object,
        // since only a subfolder entry has a folder. Tests rely on this to show that a folder is
        // missing.
        Intf<ISubFolderEntry> entry = Rtl::Supports<ISubFolderEntry>(Mgr->GetFolderSystem()->GetRoot()->FindEntryByPath(path, "/"));
        return entry ? entry->GetFolder() : nullptr;
    }
    Intf<TMgrTestDoc> NewDoc(const std::string& name, const std::string& text = "") {
        // Made through the schema under the document's model id, as the application would make it.
        // The result is known to no folder; it enters the store when a test adds it with AddEntry.
        Intf<IInterface> made = Schema()->CreateObject(DocClass, nullptr, name);
        auto* doc = dynamic_cast<TMgrTestDoc*>(Rtl::As<IVodRoot>(made)->GetObject());
        doc->Text = text;
        return Intf<TMgrTestDoc>(doc);
    }
    // The document reaches IInterface along more than one path of inheritance, so the cast has to
    // name one. For identity checks the tests still go through Supports<IInterface>, because
    // different interface pointers can belong to one object.
    static IInterface* I(TMgrTestDoc* doc) { return static_cast<IPersistenceCapable*>(doc); }
    // A second manager of the same server (another client's session), logged in as the administrator.
    void OpenOther() {
        // The second manager talks to the same server but has its own cache and login context, so
        // its changes arrive at the first one as those of a stranger. The shared authenticator is
        // registered again under the new context name and left set to "admin".
        Other = Provider->NewPersistenceMgrInstance("Lab", Location, "");
        const std::string name = Rtl::As<IPersistenceMgr>(Other)->GetLoginContextName();
        Nelko()->GetQAAS()->RegisterAuthenticator(static_cast<IQAAuthenticator*>(Authenticator.get()), name);
        Authenticator->LoginName = "admin";
        OtherContext = Nelko()->GetQAAS()->CreateLoginContext(name);
        OtherContext->SetSecurityPolicy(Intf<IQASecurityPolicy>(Rtl::New<TQASecurityPolicy>()).get());
        OtherContext->Login();
        ASSERT_TRUE(OtherContext->GetLoggedIn());
    }
    // Server notifications arrive in the background and are handed over on the main thread.
    template <class F>
    bool Eventually(F condition) {
        // Tries up to 200 times with 25 ms between the attempts, about five seconds in all, then
        // gives up with false. Pending notifications are processed before each check, because the
        // test runs on the main thread and nothing else would deliver them. The condition may run
        // many times, so it must bear repetition.
        for (int attempt = 0; attempt < 200; ++attempt) {
            Core::processPending();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    // Members are destroyed in reverse order, so the temporary folder, which holds the settings,
    // outlasts the framework, the store and everything that refers to them.
    TnTest::TempFolder Temp;
    TnTest::TServiceHarness Framework;
    std::unique_ptr<StoreTest::StoreDatabase> Store;
    std::unique_ptr<ServerTest::TRunningDaemon> Server;
    std::string Location;
    Intf<IEMExpProvider> Provider;
    Intf<IPersistenceMgr> Mgr;
    Intf<IPersistenceMgr> Other;
    Intf<IQALoginContext> Context, OtherContext;
    Intf<IPublisher> Publisher;
    Intf<TTestAuthenticator> Authenticator;
    TArticleLog MgrArticles;
    TNewDatabaseAnswers Answers;
};

struct TAutoLogoutVeto {
    void Handle(IPubArticle* article) {
        // Refuses the logout on the article itself; the security manager looks at it after the
        // subscribers have run.
        if (Intf<IAutoLogoutArticle> a = Rtl::Supports<IAutoLogoutArticle>(article)) a->SetAutoLogoutNotAllowed();
    }
};

TEST_F(PersistenceMgr, ANewDatabaseIsFilledOnceAndFoundTheNextTime) {
    CreateDatabase();
    // The articles show the course of the creation: a start, events, an end and, because of the
    // folder with the unknown owner, a report of failures.
    EXPECT_TRUE(MgrArticles.Has("DBCreateStart"));
    EXPECT_TRUE(MgrArticles.Has("DBEvent"));
    EXPECT_TRUE(MgrArticles.Has("DBCreateEnd"));
    ASSERT_TRUE(MgrArticles.Has("DbCreateNewObjFailures"));
    for (std::size_t i = 0; i < MgrArticles.Names.size(); ++i)
        if (MgrArticles.Names[i] == "DbCreateNewObjFailures") {
            Rtl::TStrings* errors = Rtl::As<INewObjectFailureArticle>(MgrArticles.Articles[i])->GetErrors();
            ASSERT_EQ(errors->Count(), 1);
            EXPECT_EQ(errors->Strings(0), "Folder \"Orphan\" cannot be created, user \"Nobody\" does not exist");
        }
    EXPECT_FALSE(Mgr->GetConnected());
    // The names are cleared so that what follows shows only the second call. It must report an
    // existing database and must not start a creation.
    MgrArticles.Names.clear();
    CreateDatabase();
    EXPECT_TRUE(MgrArticles.Has("Database Already Created/Initialized"));
    EXPECT_FALSE(MgrArticles.Has("DBCreateStart"));

    LoginAs("admin");
    ASSERT_TRUE(Context->GetLoggedIn());
    ASSERT_TRUE(Mgr->GetConnected());
    Intf<IFolderSystem> fs = Mgr->GetFolderSystem();
    // The standard folders have to exist, be marked as system folders and accept subfolders. A
    // missing one stops the test here, before it is used.
    for (Intf<IFolder> f : {fs->GetAdminFolder(), fs->GetInstrumentsFolder(), fs->GetUsersFolder(), fs->GetRolesFolder(),
                            fs->GetGroupsFolder()}) {
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->GetIsSystemFolder());
        EXPECT_TRUE(f->CanContain("Folder"));
    }
    Intf<IPersistencePolicy> policy = Mgr->GetPolicy();
    ASSERT_TRUE(policy);
    // The research policy allows copies and does not insist on unique names. The diagnostic
    // fixture checks the opposite for both.
    EXPECT_EQ(policy->GetPolicyType(), pptResearch);
    EXPECT_TRUE(policy->GetAllowObjectCopy());
    EXPECT_FALSE(policy->GetForceObjectNameUniquness());
    EXPECT_TRUE(fs->GetAdminFolder()->GetEntryByName("Database Policy"));
    Intf<IEMSecurityPolicy> security = Security()->GetSecurityPolicy();
    ASSERT_TRUE(security);
    Intf<IEMPolicyEntry> admins = security->FindEntry("Local Administrator");
    ASSERT_TRUE(admins);
    EXPECT_FALSE(admins->CanCreateTarget("Role"));
    EXPECT_TRUE(admins->GetRights()->FindTarget("User Management", "Administration"));
    EXPECT_TRUE(admins->GetObjectRights()->GetEntryItemList()->FindItem("Users with no Role"));
    Intf<IEMUser> admin = Security()->GetActiveUser();
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->GetLoginName(), "admin");
    EXPECT_EQ(Rtl::As<IEMNamedObject>(admin)->GetName(), "System Admin");
    EXPECT_TRUE(admin->GetIsSystemAdmin());
    // A new database has a single role, and the administrator belongs to it. GetUserRole takes the
    // user's UID, not the login name.
    EXPECT_EQ(Security()->GetRoles()->GetCount(), 1);
    EXPECT_EQ(dynamic_cast<TSecurityMgr*>(Security())->GetUserRole(Rtl::As<IEMPersistent>(admin)->GetUID()),
              "Local Administrator");
    EXPECT_TRUE(fs->GetUsersFolder()->GetEntryByName("System Admin")->GetAttributes().Contains(eaNoRename));
    // The requested folder, owned by the administrator.
    Intf<IFolder> shared = Folder("Data/Runs/Shared runs");
    ASSERT_TRUE(shared);
    // The request named the owner by user name; the folder stores the UID of that user.
    EXPECT_EQ(Rtl::As<IBasePersistenceCapable>(shared)->GetOwnerId(), Rtl::As<IEMPersistent>(admin)->GetUID());
    EXPECT_FALSE(Folder("Data/Orphan"));
    // The password given by the subscriber is the administrator's (kept salted, never as it is).
    Intf<IPasswordCredential> pw =
        Rtl::Supports<IPasswordCredential>(admin->GetCredientialList()->GetCredential(IPasswordCredential::IID));
    ASSERT_TRUE(pw);
    EXPECT_TRUE(pw->IsUserPassword(AdminPassword));
    EXPECT_FALSE(pw->GetPasswordExpired());

    // Changing the password goes through the credential: the old one must match.
    EXPECT_FALSE(Security()->ChangePassword("wrong", "Changed#2026"));
    // The first attempt failed because the old password did not match, and it changed nothing, or
    // this one would fail in turn. The credential fetched earlier shows the new password at once,
    // so it is the active user's own object.
    EXPECT_TRUE(Security()->ChangePassword(AdminPassword, "Changed#2026"));
    EXPECT_TRUE(pw->IsUserPassword("Changed#2026"));
    EXPECT_FALSE(pw->IsUserPassword(AdminPassword));
    // Inactivity: below the policy's minutes nothing happens; a subscriber may veto the logout; else it happens.
    Intf<IEMInactivitySettings> inactivity = security->GetInactivitySettings();
    ASSERT_TRUE(inactivity->GetLogoutOnInactivity());
    // The result does not by itself tell what happened. One minute below the limit gives false
    // with the user still logged in; at the limit a veto gives true and the user stays; without
    // the veto it is false again, but the user is out. That is why the login state is checked
    // after each call.
    EXPECT_FALSE(Security()->HandleUserInactivity(inactivity->GetLogoutMinutes() - 1));
    EXPECT_TRUE(Context->GetLoggedIn());
    TAutoLogoutVeto veto;
    Publisher->Subscribe("SecurityMgr", "BeforeAutoLogout", TArticleHandler::Bind<&TAutoLogoutVeto::Handle>(&veto));
    EXPECT_TRUE(Security()->HandleUserInactivity(inactivity->GetLogoutMinutes()));
    Publisher->Unsubscribe("SecurityMgr", "BeforeAutoLogout", TArticleHandler::Bind<&TAutoLogoutVeto::Handle>(&veto));
    EXPECT_TRUE(Context->GetLoggedIn());
    EXPECT_FALSE(Security()->HandleUserInactivity(inactivity->GetLogoutMinutes()));
    EXPECT_FALSE(Context->GetLoggedIn());
    // The automatic logout also has to disconnect the manager and leave no active user, just like
    // an ordinary one.
    EXPECT_FALSE(Mgr->GetConnected());
    EXPECT_FALSE(Security()->GetActiveUser());
}

TEST_F(PersistenceMgr, LoginsAreAuthorisedOrRefused) {
    CreateDatabase();
    // An unknown user, a disabled user, no principal of a known class.
    EXPECT_EQ(TnTest::MessageOf<ENotAuthenticatedBadUser>([&] { LoginAs("nobody"); }).rfind("No User name \"nobody\"", 0), 0u);
    // A refused login must not leave the manager connected, even though it had to reach the store
    // to look for the user.
    EXPECT_FALSE(Mgr->GetConnected());
    // The name is right this time but the principal's class is not, so the manager finds no user
    // information at all. The class is put back afterwards for the logins that follow.
    Authenticator->PrincipalClass = "Other";
    EXPECT_EQ(TnTest::MessageOf<ENotAuthenticatedBadUser>([&] { LoginAs("admin"); }), "No user information, unable to login.");
    Authenticator->PrincipalClass = "VantorUser";
    // A second user, disabled by the administrator.
    LoginAs("admin");
    {
        // Disable changes only the object in memory. It has to be saved, because the refused login
        // further down is judged by what the store says. The block releases the user before the
        // administrator logs out.
        Intf<IEMUser> ann = Security()->AddUser("Ann Lee", "ann", "", "Local Administrator", {}, false, false);
        ann->Disable();
        Mgr->SaveObject(ann.get(), "", false);
    }
    Context->Logout();
    EXPECT_EQ(TnTest::MessageOf<ENotAuthenticatedBadUser>([&] { LoginAs("ann"); }),
              "User \"Ann Lee\" has been disabled, unable to login");
    EXPECT_FALSE(Mgr->GetConnected());
    // The default server: blank and unknown.
    Provider->GetObjectServerInfo()->SetDefServerName("");
    EXPECT_EQ(TnTest::MessageOf<EPersistenceMgrOSRecMissing>([&] { LoginAs("admin"); }), "Server name cannot be blank.");
    // Setting an unknown name is accepted; the error comes at the login, when the server record is
    // needed.
    Provider->GetObjectServerInfo()->SetDefServerName("Elsewhere");
    EXPECT_EQ(TnTest::MessageOf<EPersistenceMgrOSRecMissing>([&] { LoginAs("admin"); }),
              "Unable to find the server record for \"Elsewhere\"!");
    // The logout article of the context logs out and reads the default server again.
    Provider->GetObjectServerInfo()->LoadDefaultConfiguration();
    LoginAs("admin");
    ASSERT_TRUE(Mgr->GetConnected());
    EXPECT_TRUE(Mgr->LoginContextSame(Context.get()));
    // The unknown server is set while somebody is logged in. The logout must bring back "Lab" from
    // the configuration, so the next login is not bound to a choice made during the last session.
    Provider->GetObjectServerInfo()->SetDefServerName("Elsewhere");
    Context->Logout();
    EXPECT_FALSE(Mgr->GetConnected());
    EXPECT_EQ(Provider->GetObjectServerInfo()->GetDefServerName(), "Lab");
}

TEST_F(PersistenceMgr, ObjectsAreFiledLoadedCopiedMovedRenamedAndDeleted) {
    CreateDatabase();
    LoginAs("admin");
    Intf<IFolder> runs = Folder("Data/Runs");
    ASSERT_TRUE(runs);
    Intf<IFolder> archive = runs->AddSubFolder("Archive", false, "");
    auto doc = NewDoc("Run 1", "first");
    // Adding the object to a folder stores it: it becomes persistent, has a UID and, since no
    // owner was set, belongs to the active user.
    Intf<IFolderEntry> entry = runs->AddEntry(I(doc.get()), "made");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(doc->GetIsPersistent());
    const std::string id = doc->GetUID();
    EXPECT_EQ(doc->GetOwnerUID(), Rtl::As<IEMPersistent>(Security()->GetActiveUser())->GetUID());
    // From the cache: the same instance.
    EXPECT_EQ(Rtl::Supports<IInterface>(Mgr->LoadObject(id)).get(), Rtl::Supports<IInterface>(I(doc.get())).get());
    // A change, saved.
    doc->Text = "second";
    // Text is a plain field, so writing it tells nobody. Modified marks the document as changed;
    // the tests call it before a save or reload that is to deal with the change.
    doc->Modified(doc->AsEMRoot(), "Text", mtUpdate);
    Mgr->SaveObject(I(doc.get()), "", false);
    // Reloading a changed object brings back the stored content.
    doc->Text = "unsaved";
    doc->Modified(doc->AsEMRoot(), "Text", mtUpdate);
    Mgr->ReloadObject(I(doc.get()));
    EXPECT_EQ(doc->Text, "second");
    // Names: the forbidden sequence and a taken name.
    auto other = NewDoc("Run 2");
    runs->AddEntry(I(other.get()), "");
    EXPECT_EQ(ErrorNumberOf<EFolderSystem>([&] { runs->RenameEntry(entry.get(), "a\":/b"); }), 1901);
    // Entry names are compared without regard to case: "run 2" collides with "Run 2" in the same
    // folder. The name one line up fails for another reason, the sequence of quote, colon and
    // slash.
    EXPECT_EQ(ErrorNumberOf<EDuplicateObject>([&] { runs->RenameEntry(entry.get(), "run 2"); }), 1939);
    runs->RenameEntry(entry.get(), "Run One");
    // Renaming the entry renames the object behind it.
    EXPECT_EQ(doc->GetName(), "Run One");
    // Copy and move.
    Intf<IFolderEntry> copy = runs->CopyEntry(entry.get(), archive.get(), "Run One copy");
    ASSERT_TRUE(copy);
    // The copy is an object of its own with a new id, whereas the move below takes the entry along
    // and it can still be used afterwards.
    EXPECT_NE(copy->GetEntryTargetId(), id);
    runs->MoveEntry(entry.get(), archive.get());
    EXPECT_FALSE(runs->GetEntryByName("Run One"));
    EXPECT_TRUE(archive->GetEntryByName("Run One"));
    // Open checks: a read lock of this session, another session's lock.
    Mgr->LockObject(Rtl::As<IBasePersistenceCapable>(Intf<IInterface>(I(doc.get()))).get(), lmRead);
    // Even a read lock held by this very session blocks the deletion. It is released right after,
    // as the entry is to be deleted for real at the end.
    EXPECT_EQ(ErrorNumberOf<EFolderSystem>([&] { archive->DeleteEntry(entry.get()); }), 1919);
    Mgr->UnlockObject(Rtl::As<IBasePersistenceCapable>(Intf<IInterface>(I(doc.get()))).get());
    OpenOther();
    Intf<IInterface> theirs = Other->LoadObject(Rtl::As<IObjectEntry>(copy)->GetObjUID());
    Other->LockObject(Rtl::As<IBasePersistenceCapable>(theirs).get(), lmWrite);
    // The error differs with what this session knows: 1920 when it has the locked object loaded
    // and 1921 when it does not. The test accepts the one that fits the state, so it does not
    // depend on whether the copy stayed in memory.
    EXPECT_EQ(ErrorNumberOf<EFolderSystem>([&] { archive->DeleteEntry(copy.get()); }), copy->GetIsTargetLoaded() ? 1920 : 1921);
    // The lock of the other session is released before its object is let go.
    Other->UnlockObject(Rtl::As<IBasePersistenceCapable>(theirs).get());
    theirs = nullptr;
    // Deleted: entry and object leave the store and the folder.
    archive->DeleteEntry(entry.get());
    EXPECT_FALSE(archive->GetEntryByName("Run One"));
    EXPECT_FALSE(Mgr->ObjectExists(id));
}

TEST_F(PersistenceMgr, AnotherManagersChangesReachTheCachedFolders) {
    CreateDatabase();
    LoginAs("admin");
    Intf<IFolder> runs = Folder("Data/Runs");
    Intf<IFolder> target = runs->AddSubFolder("Target", false, "");
    auto doc = NewDoc("Shared", "v1");
    runs->AddEntry(I(doc.get()), "");
    auto gone = NewDoc("Gone");
    runs->AddEntry(I(gone.get()), "");
    OpenOther();
    // Looked up through the other manager, so this is a separate folder object. Only messages from
    // the server can carry a change from it to the first manager's folder.
    Intf<IFolder> theirRuns = Rtl::As<ISubFolderEntry>(Other->GetFolderSystem()->GetRoot()->FindEntryByPath("Data/Runs", "/"))->GetFolder();
    Intf<IFolderEntry> theirDoc = theirRuns->GetEntryByName("Shared");
    ASSERT_TRUE(theirDoc);
    // Their change of the object makes ours outdated.
    Intf<IInterface> theirObj = theirDoc->GetTargetObject();
    auto* theirs = dynamic_cast<TMgrTestDoc*>(Rtl::As<IVodRoot>(theirObj)->GetObject());
    theirs->Text = "v2";
    theirs->Modified(theirs->AsEMRoot(), "Text", mtUpdate);
    Other->SaveObject(theirObj.get(), "", false);
    // The first manager's document is not replaced, only marked as outdated, and this takes a
    // moment because the notice comes through the server.
    EXPECT_TRUE(Eventually([&] { return doc->GetIsOutdated(); }));
    // A rename, a move and a delete of entries.
    theirRuns->RenameEntry(theirDoc.get(), "Shared renamed");
    EXPECT_TRUE(Eventually([&] { return runs->GetEntryByName("Shared renamed") != nullptr; }));
    // The entry and the target are fetched again by name from the other manager's folder, since a
    // move needs entries and folders of the same manager.
    theirRuns->MoveEntry(theirRuns->GetEntryByName("Shared renamed").get(),
                         Rtl::As<ISubFolderEntry>(theirRuns->GetEntryByName("Target"))->GetFolder().get());
    EXPECT_TRUE(Eventually([&] { return target->GetEntryByName("Shared renamed") != nullptr; }));
    // Checked without waiting: by the time the entry is in the target folder it must have left the
    // old one, so it is not seen in both.
    EXPECT_FALSE(runs->GetEntryByName("Shared renamed"));
    theirRuns->DeleteEntry(theirRuns->GetEntryByName("Gone").get());
    EXPECT_TRUE(Eventually([&] { return runs->GetEntryByName("Gone") == nullptr; }));
}

TEST_F(PersistenceMgr, RightsAreRefusedToAUserWithoutThemAndGrantedToTheAdministrator) {
    CreateDatabase();
    LoginAs("admin");
    Intf<IFolder> runs = Folder("Data/Runs");
    ASSERT_TRUE(runs);
    auto doc = NewDoc("Admin's run");
    runs->AddEntry(I(doc.get()), "");
    // The concrete class is needed because CheckRights and AddRole are called on it in this test.
    auto* sec = dynamic_cast<TSecurityMgr*>(Security());
    // A role that may read what administrators own and change only its own objects.
    sec->DisableSecurity();
    sec->AddRole("Technician", false);
    sec->EnableSecurity();
    // The role gets two grants: read and modify for objects its members own, and read alone for
    // objects owned by administrators. The policy is saved afterwards, so it holds for later
    // logins and not just in memory.
    Intf<IEMPolicyEntry> technicians = Security()->GetSecurityPolicy()->CreateEntry("Technician");
    technicians->GetObjectRights()->GetOwnedRights()->GetActionGroups()->AddActionGroup({atRead, atModify}, "All Objects",
                                                                                       "Object Rights");
    technicians->GetObjectRights()->CreateEntryItem("Local Administrator")->GetActionGroups()->AddActionGroup(
        {atRead}, "All Objects", "Object Rights");
    Mgr->SaveObject(Security()->GetSecurityPolicy().get(), "", false);
    // The arguments are the user's name, the login name, the password digest, here empty, and the
    // role. The name is also used for the home folder checked below.
    Intf<IEMUser> bob = Security()->AddUser("Bob Roe", "bob", "", "Technician", {}, false, false);
    ASSERT_TRUE(bob);
    // A new user's default folders: the home folder under the root and its own folders, all marked as defaults.
    Intf<IFolder> home = bob->GetHomeFolder();
    ASSERT_TRUE(home);
    EXPECT_EQ(Rtl::As<IBasePersistenceCapable>(home)->GetName(), "Bob Roe");
    EXPECT_TRUE(home->GetIsUserDefaultFolder());
    EXPECT_TRUE(home->GetEntry()->GetAttributes().Contains(eaDefault));
    // One path for each branch of the default tree. All of them must belong to the new user,
    // although the administrator created them.
    for (const char* path : {"Bob Roe/Experiments", "Bob Roe/Macros", "Bob Roe/Templates/Run Templates",
                             "Bob Roe/Special Data/CCC", "Bob Roe/Special Data/Query", "Bob Roe/Preferences"}) {
        Intf<IFolder> f = Folder(path);
        ASSERT_TRUE(f) << path;
        EXPECT_EQ(Rtl::As<IBasePersistenceCapable>(f)->GetOwnerId(), Rtl::As<IEMPersistent>(bob)->GetUID()) << path;
    }
    EXPECT_TRUE(Folder("Bob Roe/Templates")->CanContain("Macro"));
    // A user's default folder may not be moved or deleted while its owner is enabled.
    EXPECT_FALSE(sec->CheckRights("Object Rights", home.get(), atDelete));
    // Both checks are made as the administrator, so they show that the protection of default
    // folders outweighs the administrator's rights.
    EXPECT_FALSE(sec->CheckRights("Object Rights", home.get(), atMove));
    // Deleting the user: refused while the home folder holds entries.
    std::string why;
    EXPECT_FALSE(bob->CanDelete(why));
    EXPECT_EQ(why, "Bob Roe's home folder is not empty.  You must disable Bob Roe's access to delete their default folders");
    // Login names are unique: the users' query tool answers through the manager once the store indexed them.
    Intf<IEMUser> carl = Security()->AddUser("Carl Poe", "carl", "", "Technician", {}, false, false);
    ASSERT_TRUE(Eventually([&] {
        // Until the index knows the first user's login name, the attempt does not give this
        // message and is repeated. "BOB" against the stored "bob" shows that the comparison
        // ignores case.
        return TnTest::MessageOf<EEMException>([&] { carl->SetLoginName("BOB"); }) ==
               "Login name BOB is already used. Login names must be unique.";
    }));
    EXPECT_EQ(carl->GetLoginName(), "carl");
    EXPECT_TRUE(sec->CheckRights("Object Rights", I(doc.get()), atDelete));
    // The permission class and the kind of access have to fit together: adding to a folder is a
    // folder right, reading one is an object right. The mismatched pairs below are refused even to
    // the administrator.
    EXPECT_TRUE(sec->CheckRights("Folder Rights", runs.get(), atAdd));
    EXPECT_FALSE(sec->CheckRights("Folder Rights", runs.get(), atRead));
    EXPECT_FALSE(sec->CheckRights("Object Rights", I(doc.get()), atAdd));
    // The root takes no new entries, not even the administrator's.
    EXPECT_EQ(ErrorNumberOf<EAccessException>([&] { Mgr->GetFolderSystem()->GetRoot()->AddSubFolder("Mine", false, ""); }),
              1705);
    Context->Logout();
    // A technician: the administrator's objects are read-only for him.
    LoginAs("bob");
    ASSERT_TRUE(Context->GetLoggedIn());
    // Fetched again because the folder of the administrator's session does not belong to the new
    // login.
    runs = Folder("Data/Runs");
    Intf<IFolderEntry> entry = runs->GetEntryByName("Admin's run");
    ASSERT_TRUE(entry);
    // The same rights are now asked through the login context with action names instead of access
    // types. Reading is granted by the role's entry for administrators' objects; writing is not
    // granted by anything.
    EXPECT_TRUE(Context->CheckObjectPermission("Object Rights", entry.get(), "Read"));
    EXPECT_FALSE(Context->CheckObjectPermission("Object Rights", entry.get(), "Write"));
    EXPECT_EQ(TnTest::MessageOf<EAccessException>([&] { runs->RenameEntry(entry.get(), "Bob's now"); }),
              std::string(DocClass) + " \"Admin's run\"'s name cannot be changed.");
}

TEST_F(PersistenceMgr, AUsersHomeFolderFollowsTheNameAndUnusablePreferencesAreRenamed) {
    CreateDatabase();
    LoginAs("admin");
    Intf<IEMUser> bob = Security()->AddUser("Bob Roe", "bob", "", "", {}, false, false);
    Intf<IFolder> users = Mgr->GetFolderSystem()->GetUsersFolder();
    // The user is renamed by way of the entry in the users folder. The user object and the home
    // folder have to follow, so the old path is gone and the new one leads to the same default
    // folders.
    users->RenameEntry(users->GetEntryByName("Bob Roe").get(), "Robert Roe");
    EXPECT_EQ(Rtl::As<IEMNamedObject>(bob)->GetName(), "Robert Roe");
    EXPECT_FALSE(Folder("Bob Roe"));
    ASSERT_TRUE(Folder("Robert Roe/Preferences"));
    // A preference of the wrong class, and one whose object is gone from the store.
    Intf<IFolder> prefs = Folder("Robert Roe/Preferences");
    auto wrong = NewDoc("Chart Settings");
    prefs->AddEntry(I(wrong.get()), "");
    // An entry whose target is no model object (a folder of the store) cannot be loaded as one.
    Intf<IFolderEntry> broken = Rtl::As<IFolderFactory>(Mgr->GetFolderSystem())->CreateObjectEntry();
    // The entry is put together by hand: a preference's name with the id of an existing folder as
    // its target. It is added through the implementation interface as an entry alone, without an
    // object to store.
    Rtl::As<IBasePCImpl>(broken)->SetName("Window Layout");
    Rtl::As<IFolderEntryImpl>(broken)->SetTargetId(Rtl::As<IBasePersistenceCapable>(Folder("Robert Roe/Macros"))->GetObjectId());
    Rtl::As<IFolderImpl>(prefs)->AddEntry(broken.get());
    // Asking for a preference has an effect of its own. When the entry cannot be used the answer
    // is null and the entry gets a note in its name, which frees the original name for a new
    // preference.
    EXPECT_FALSE(bob->GetPreferenceByName("Chart Settings"));
    EXPECT_TRUE(prefs->GetEntryByName("Chart Settings (wrong type)"));
    EXPECT_FALSE(bob->GetPreferenceByName("Window Layout"));
    EXPECT_TRUE(prefs->GetEntryByName("Window Layout (unable to load)"));
    // Neither renamed entry counts as a preference.
    EXPECT_EQ(bob->GetPreferenceCount(), 0);
}

// Another package's requests: a generic right with other actions (replaced), an access group, and the
// administrator asked for with other password information.
struct TPackageRequests {
    TArticleLog Failures;
    // Subscribed to everything the security manager announces, so each branch checks for one kind
    // of article. The two rights differ in the last argument: the first asks to override what is
    // stored, the second does not. Articles with "Failure" in their name are logged for the test.
    void Handle(IPubArticle* article) {
        if (Intf<IPolicyEntrySelfRequestArticle> self = Rtl::Supports<IPolicyEntrySelfRequestArticle>(article);
            self && self->GetRoleName() == "Local Administrator") {
            self->AddGenericRight({atExecute, atRead}, "User Management", "Administration", true);
            self->AddGenericRight({atRead}, "Report", "GuiRights", false);
        }
        if (Intf<IAccessGroupSelfRequestArticle> access = Rtl::Supports<IAccessGroupSelfRequestArticle>(article);
            access && !access->GetObjectSpecific()) {
            access->RequestDescription("Administrators");
            access->RequestEnabled(true);
            access->AddItem({atRead}, "All Objects", "Object Rights", false);
        }
        if (Intf<IUserRequestArticle> users = Rtl::Supports<IUserRequestArticle>(article))
            users->AddUserInfo("System Admin", "admin", intCredentials::DigestPassword("not the password"),
                               "Local Administrator", {}, false, true, false, nullptr);
        if (article->GetName().find("Failure") != std::string::npos) Failures.Handle(article);
    }
};

TEST_F(PersistenceMgr, OtherPackagesRequestsAreMerged) {
    CreateDatabase();
    TPackageRequests requests;
    // The manager collects the requests during the login, so the subscription covers just that
    // call. The handler is a local object and has to be unsubscribed before it goes out of scope.
    Publisher->Subscribe("SecurityMgr", "*", TArticleHandler::Bind<&TPackageRequests::Handle>(&requests));
    LoginAs("admin");
    Publisher->Unsubscribe("SecurityMgr", "*", TArticleHandler::Bind<&TPackageRequests::Handle>(&requests));
    ASSERT_TRUE(Context->GetLoggedIn());
    Intf<IEMPolicyEntry> admins = Security()->GetSecurityPolicy()->FindEntry("Local Administrator");
    // Asked to override: the stored actions are replaced; not asked: kept, and one failure.
    EXPECT_EQ(admins->GetRights()->FindTarget("User Management", "Administration")->GetActions(),
              (TAccessTypeSet{atExecute, atRead}));
    // The request was for reading, without override. The stored action atModify stays as it was,
    // and the difference is reported as a failure.
    EXPECT_EQ(admins->GetRights()->FindTarget("Report", "GuiRights")->GetActions(), TAccessTypeSet{atModify});
    ASSERT_TRUE(requests.Failures.Has("RoleSelfFailure"));
    Intf<IEMAccessGroup> group = Security()->GetSecurityPolicy()->FindAccessGroup("Local Administrator");
    ASSERT_TRUE(group);
    // The requested group is not tied to particular objects, so its item is found under the name
    // "Self".
    Intf<IEMAccessItem> item = group->FindItem("Self", false);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->GetActionGroups()->FindTarget("All Objects", "Object Rights"));
    // The existing administrator asked for without groups: its password information is compared all the same.
    ASSERT_TRUE(requests.Failures.Has("UserFailure"));
    // Names and articles share their index, which leads from the failure's name to its texts. One
    // difference, the digest of another password, must yield one error.
    for (std::size_t i = 0; i < requests.Failures.Names.size(); ++i)
        if (requests.Failures.Names[i] == "UserFailure") {
            Intf<ISecurityRequestFailure> failure = Rtl::As<ISecurityRequestFailure>(requests.Failures.Articles[i]);
            ASSERT_EQ(failure->GetCount(), 1);
            EXPECT_EQ(failure->GetError(0), "User  \"System Admin\" already exists and has different password information");
        }
}

TEST_F(PersistenceMgr, AUserWhoOwnsObjectsCannotBeDeleted) {
    CreateDatabase();
    LoginAs("admin");
    Intf<IEMUser> bob = Security()->AddUser("Bob Roe", "bob", "", "", {}, false, false);
    const std::string uid = Rtl::As<IEMPersistent>(bob)->GetUID();
    // An empty home folder: the count of the user's objects decides.
    Intf<IFolder> home = bob->GetHomeFolder();
    // A default folder of an enabled user may not be deleted, not even by the administrator, so
    // security is off while the loop empties the home folder from its last entry to the first.
    Security()->DisableSecurity();
    while (home->GetEntryCount() > 0) home->DeleteSubFolder(home->GetEntries(home->GetEntryCount() - 1)->GetName(), true);
    Security()->EnableSecurity();
    std::string why;
    // With an empty home folder and no other objects the user can be deleted. This is the starting
    // point that makes the refusal below depend on the new object alone.
    EXPECT_TRUE(bob->CanDelete(why)) << why;
    Intf<IInterface> cc = Schema()->CreateObject(CCClass, nullptr, "Bob's compensation");
    // The owner is set before filing. AddEntry then keeps it and does not make the active user the
    // owner, as the check after it confirms.
    Rtl::As<IBasePCImpl>(cc)->SetOwnerId(uid);
    Folder("Data/Runs")->AddEntry(cc.get(), "");
    EXPECT_EQ(Rtl::As<IEMPersistent>(cc)->GetOwnerUID(), uid);
    // The count of owned objects comes from a query, so the refusal appears only after the server
    // has indexed the new object.
    EXPECT_TRUE(Eventually([&] { return !bob->CanDelete(why); }));
    EXPECT_EQ(why, "There are objects belonging to Bob Roe.");
}

TEST_F(PersistenceMgr, TheModelsQueryToolsFindFiledObjectsWithTheirEntries) {
    CreateDatabase();
    LoginAs("admin");
    Intf<IInterface> tpl = Schema()->CreateObject("Template", nullptr, "Plate layout");
    Folder("Data/Runs")->AddEntry(tpl.get(), "");
    Intf<IInterface> cc = Schema()->CreateObject("ExtColorCompensation", nullptr, "Dye set");
    Folder("Data/Runs")->AddEntry(cc.get(), "");
    // Both tools are asked for the object of their own class, the template or the colour
    // compensation, and share the checks. Each name exists once, so exactly one hit is expected.
    for (const char* tool : {"TemplateQueryTool", "CCQuery"}) {
        Intf<INameQueryTool> names = Rtl::Supports<INameQueryTool>(Mgr->GetQueryTool(tool));
        ASSERT_TRUE(names) << tool;
        const std::string name = std::string(tool) == "CCQuery" ? "Dye set" : "Plate layout";
        Intf<IQueryResults> found;
        // The query is repeated until the server has indexed the object. The last result is kept
        // outside the lambda and examined below.
        ASSERT_TRUE(Eventually([&] {
            found = names->ExecuteNameQuery(name);
            return found && found->GetCount() == 1;
        })) << tool;
        // The hits carry their entries' data: name, class and folder.
        EXPECT_EQ(found->GetItems(0)->GetName(), name);
        EXPECT_EQ(found->GetItems(0)->GetObjClass(), std::string(tool) == "CCQuery" ? "ExtColorCompensation" : "Template");
        // The parent id is that of the folder where the object was filed, so a hit can be placed
        // without loading the object.
        EXPECT_EQ(found->GetItems(0)->GetParentId(), Rtl::As<IBasePersistenceCapable>(Folder("Data/Runs"))->GetObjectId());
    }
}

TEST_F(PersistenceMgr, AReleasedFolderObjectLeavesTheCache) {
    // The article log would keep every object the manager told about.
    Publisher->Unsubscribe("PersistenceMgr", "*", TArticleHandler::Bind<&TArticleLog::Handle>(&MgrArticles));
    CreateDatabase();
    LoginAs("admin");
    auto* mgr = dynamic_cast<TPersistenceMgr*>(Rtl::As<IPersistenceMgrImpl>(Mgr).get());
    ASSERT_TRUE(mgr);
    std::string id;
    {
        Intf<IFolder> runs = Folder("Data/Runs");
        id = Rtl::As<IBasePersistenceCapable>(runs)->GetObjectId();
        // Looking up the path has already put the folder into the cache. The address is not kept,
        // since the test needs the reference count to reach the cache's own share.
        ASSERT_TRUE(mgr->FindCachedObject(id, IFolder::IID));
        // Unlinked from its entry, only the cache and this reference hold it.
        Rtl::As<IFolderImpl>(runs)->ClearEntries();
        // The entry holds the folder too. Once this link is cut, the local reference is the last
        // one besides the cache.
        Rtl::As<ISubFolderEntryImpl>(runs->GetEntry())->SetFolder(nullptr);
        const std::int32_t before = mgr->CachedCount();
        runs = nullptr;
        // Dropping the last outside reference must remove exactly this folder: a cached object
        // does not stay alive through the cache alone.
        EXPECT_EQ(mgr->CachedCount(), before - 1);
    }
    EXPECT_FALSE(mgr->FindCachedObject(id, IFolder::IID));
    // Loaded again from the store.
    EXPECT_TRUE(Folder("Data/Runs"));
    // The path lookup above brought the folder back from the store and into the cache under the
    // same id.
    EXPECT_TRUE(mgr->FindCachedObject(id, IFolder::IID));
    // An empty id is refused with an error, whereas an id that is merely not cached gives null.
    EXPECT_EQ(ErrorNumberOf<EPersistenceMgr>([&] { mgr->FindCachedObject("", IFolder::IID); }), 1860);
}

class DiagnosticPersistenceMgr : public PersistenceMgr {
protected:
    // The value goes into the configuration in SetUp. Written in lower case, it still selects the
    // diagnostic policy, as the first test of this fixture confirms.
    std::string PolicyType() override { return "diagnostic"; }
};

// Sets a new password when the old one has expired.
struct TPasswordRenewal {
    void Handle(IPubArticle* article) {
        // Called in the middle of the login. Resetting the password here lets the same login
        // continue, so no second attempt is needed.
        if (Intf<IPasswordExpiredArticle> expired = Rtl::Supports<IPasswordExpiredArticle>(article))
            expired->GetPassword()->ResetPassword("Renewed#2026", false);
    }
};

TEST_F(DiagnosticPersistenceMgr, TheFirstPasswordIsExpiredNamesAreUniqueAndRevisionsKept) {
    CreateDatabase();
    // Nobody renews the password yet, so the first login under the diagnostic policy ends with an
    // error and leaves the manager disconnected.
    EXPECT_EQ(ErrorNumberOf<EPasswordExpired>([&] { LoginAs("admin"); }), 1889);
    EXPECT_FALSE(Mgr->GetConnected());
    TPasswordRenewal renewal;
    // The handler is a local object, so it is subscribed for this one login and removed straight
    // after.
    Publisher->Subscribe("SecurityMgr", "PasswordExpired", TArticleHandler::Bind<&TPasswordRenewal::Handle>(&renewal));
    LoginAs("admin");
    Publisher->Unsubscribe("SecurityMgr", "PasswordExpired", TArticleHandler::Bind<&TPasswordRenewal::Handle>(&renewal));
    ASSERT_TRUE(Context->GetLoggedIn());
    Intf<IPersistencePolicy> policy = Mgr->GetPolicy();
    EXPECT_EQ(policy->GetPolicyType(), pptDiagnostic);
    EXPECT_TRUE(policy->GetForceObjectNameUniquness());
    EXPECT_FALSE(policy->GetAllowObjectCopy());
    // The rule applies to the category, so the test's document falls under it just like the
    // model's own class.
    EXPECT_TRUE(Rtl::As<ISecurityMgrImpl>(Mgr)->ObjectClassRequiresUniqueness(DocClass));
    EXPECT_TRUE(Rtl::As<ISecurityMgrImpl>(Mgr)->ObjectClassRequiresUniqueness(CCClass));
    // The model service vouches for a free name; once a stored object has it, a second object may not take it.
    Intf<IFolder> runs = Folder("Data/Runs");
    Intf<IInterface> cc = Schema()->CreateObject(CCClass, nullptr, "Run 1");
    EXPECT_TRUE(Mgr->NameOK("Run 1", CCClass));
    runs->AddEntry(cc.get(), "made");
    // The name counts as taken once the stored object is indexed. Without the wait, the attempt
    // below could be made while the query still finds nothing.
    ASSERT_TRUE(Eventually([&] { return !Mgr->NameOK("Run 1", CCClass); }));
    Intf<IInterface> twin = Schema()->CreateObject(CCClass, nullptr, "Run 1");
    // The second object goes into another folder than the first, so the refusal shows that names
    // are unique across the store and not only within a folder. The refused object stays unstored.
    EXPECT_EQ(ErrorNumberOf<EPersistenceMgr>([&] { Folder("Data")->AddEntry(twin.get(), "made"); }), 1865);
    EXPECT_FALSE(Rtl::As<IBasePersistenceCapable>(twin)->GetIsPersistent());
    auto doc = NewDoc("Run 2", "first");
    runs->AddEntry(I(doc.get()), "made");
    // With the audit trail on, every save keeps the revision before it; an older revision is read, not cached.
    doc->Text = "second";
    doc->Modified(doc->AsEMRoot(), "Text", mtUpdate);
    Mgr->SaveObject(I(doc.get()), "changed", false);
    // The revision after the save is the current one, and one less is the document as first filed.
    // Loading that number must give "first" in a separate object, while loading without a number
    // returns the cached document with "second".
    const std::int64_t revision =
        Rtl::As<IVantor2PersistenceInfo>(Rtl::As<IBasePCImpl>(Intf<IInterface>(I(doc.get())))->GetPersistenceInfo())->GetRevision();
    Intf<IInterface> first = Mgr->LoadObject(doc->GetUID(), revision - 1);
    auto* old = dynamic_cast<TMgrTestDoc*>(Rtl::As<IVodRoot>(first)->GetObject());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Text, "first");
    EXPECT_NE(static_cast<void*>(old), static_cast<void*>(doc.get()));
    EXPECT_EQ(Rtl::Supports<IInterface>(Mgr->LoadObject(doc->GetUID())).get(), Rtl::Supports<IInterface>(I(doc.get())).get());
    // An experiment whose pre-calculations completed is saved through its manager with their note, which the
    // store archives with the new revision.
    doc->Notes.clear();
    doc->Modified(doc->AsEMRoot(), "", mtUpdate);
    // Saves through the manager the document belongs to, found from the object itself. The notes
    // were cleared before, so the list shows this save alone, and the revision must have risen by
    // exactly one.
    TCalculatorMgr::SavePreCalculated(Rtl::As<IEMPersistent>(Intf<IInterface>(I(doc.get()))).get());
    EXPECT_EQ(doc->Notes, (std::vector<std::string>{"Pre-calculations complete."}));
    EXPECT_EQ(Rtl::As<IVantor2PersistenceInfo>(Rtl::As<IBasePCImpl>(Intf<IInterface>(I(doc.get())))->GetPersistenceInfo())
                  ->GetRevision(),
              revision + 1);
}

namespace NewDatabaseTests {
// Reads ".mgrdoc" files: "doc;name;text" makes a document, anything else an object that is not a stored one.
class TMgrDocImporter : public Rtl::TInterfacedObject, public IObjectImporter {
    // The registry makes the importer from its class name, so it has to be registered as a class.
    // Only Execute does any work; the several-object form returns null.
    TN_CLASS(TMgrDocImporter, Rtl::TInterfacedObject, IObjectImporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<IInterface> Execute(const std::string& fileName) override {
        std::ifstream in(fileName);
        if (!in) throw Rtl::Exception("cannot read " + fileName);
        std::string kind, name, text;
        // "doc;Calibration;first run" splits into kind, name and the rest of the line. A line
        // without a separator, such as "note", goes into the kind as a whole and leads to the
        // plain object below. A file that cannot be opened raises an error with its name.
        std::getline(in, kind, ';');
        std::getline(in, name, ';');
        std::getline(in, text);
        if (kind != "doc") return Intf<IInterface>(static_cast<IInterface*>(Rtl::New<Rtl::TInterfacedObject>()));
        Intf<IInterface> made = Schema()->CreateObject(DocClass, nullptr, name);
        dynamic_cast<TMgrTestDoc*>(Rtl::As<IVodRoot>(made)->GetObject())->Text = text;
        return made;
    }
    Intf<IQblInterfaceList> ExecuteMulti(const std::string&) override { return nullptr; }
    bool GetKeepUID() override { return false; }
    void SetKeepUID(bool) override {}
};
// Gives the runtime the class under its name, which the test later passes to the file importer
// registry as text.
const Rtl::TClassRegistrar RegisterMgrDocImporter(TMgrDocImporter::StaticClass());

// Asks for objects of files: (file, owner's user name, destination path).
struct TRequestedObjects {
    std::vector<std::array<std::string, 3>> Objects;
    void Handle(IPubArticle* article) {
        if (Intf<IRequestNewObjectsArticle> request = Rtl::Supports<IRequestNewObjectsArticle>(article))
            for (const auto& o : Objects) request->AddNewObject(o[0], o[1], o[2]);
    }
};
} // namespace NewDatabaseTests

TEST_F(PersistenceMgr, ANewDatabaseImportsTheRequestedObjectsAndReportsTheRefusedOnes) {
    using NewDatabaseTests::TRequestedObjects;
    Intf<IImpExpRegistry> registry = Rtl::Supports<IImpExpRegistry>(Framework.Manager->GetServiceByName("ImpExpRegistry"));
    ASSERT_TRUE(registry);
    registry->RegisterFileImporter("MgrDocs", "TMgrDocImporter", {"mgrdoc"}, false);
    // The stream is a temporary, closed at the end of its statement, so the file is complete
    // before the path is returned.
    auto file = [&](const std::string& name, const std::string& text) {
        std::ofstream(Temp.File(name)) << text;
        return Temp.File(name);
    };
    const std::string good = file("good.mgrdoc", "doc;Calibration;first run");
    const std::string deep = file("deep.mgrdoc", "doc;Deep one;deep");
    const std::string plain = file("plain.mgrdoc", "note");
    const std::string orphan = file("orphan.mgrdoc", "doc;Orphan doc;x");
    const std::string nested = file("nested.mgrdoc", "doc;Nested;x");
    const std::string absent = Temp.File("absent.mgrdoc");
    TRequestedObjects requests;
    // Two requests succeed and four fail, each for another reason: not a storable object, unknown
    // owner, a destination that is no folder, and a missing file. The order matters for the nested
    // one, whose destination is the document the first request creates.
    requests.Objects = {{good, "System Admin", "Data/Runs"},
                        {deep, "System Admin", "Data/Imported/Deep"},
                        {plain, "System Admin", "Data/Runs"},
                        {orphan, "Nobody", "Data/Runs"},
                        {nested, "System Admin", "Data/Runs/Calibration"},
                        {absent, "System Admin", "Data/Runs"}};
    Publisher->Subscribe("PersistenceMgr", "DBCreateNewObjects", TArticleHandler::Bind<&TRequestedObjects::Handle>(&requests));
    // The fixture's own answers are still subscribed as well. Their folder with the unknown owner
    // adds a failure that comes before those of the files.
    CreateDatabase();
    Publisher->Unsubscribe("PersistenceMgr", "DBCreateNewObjects",
                           TArticleHandler::Bind<&TRequestedObjects::Handle>(&requests));
    // The registry is part of the framework, so the importer is removed once the database has been
    // made.
    registry->UnregisterFileImporter("MgrDocs");

    std::vector<std::string> errors;
    for (std::size_t i = 0; i < MgrArticles.Names.size(); ++i)
        if (MgrArticles.Names[i] == "DbCreateNewObjFailures") {
            Rtl::TStrings* list = Rtl::As<INewObjectFailureArticle>(MgrArticles.Articles[i])->GetErrors();
            for (int k = 0; k < list->Count(); ++k) errors.push_back(list->Strings(k));
        }
    // One folder and four files failed, in the order of the requests. The last message is compared
    // by its beginning, as its end gives the reason the file could not be read.
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_EQ(errors[0], "Folder \"Orphan\" cannot be created, user \"Nobody\" does not exist");
    EXPECT_EQ(errors[1], "Object \"" + plain + "\" cannot be imported, it does not support IEMPersistent");
    EXPECT_EQ(errors[2], "Object \"" + orphan + "\" cannot be imported, user \"Nobody\" does not exist");
    EXPECT_EQ(errors[3], "Object \"" + nested + "\" cannot be imported, destination \"Data/Runs/Calibration\" is not a folder");
    EXPECT_EQ(errors[4].rfind("Object \"" + absent + "\" cannot be imported, ", 0), 0u) << errors[4];

    LoginAs("admin");
    ASSERT_TRUE(Context->GetLoggedIn());
    const std::string adminId = Rtl::As<IEMPersistent>(Security()->GetActiveUser())->GetUID();
    Intf<IFolderEntry> calibration = Folder("Data/Runs")->GetEntryByName("Calibration");
    ASSERT_TRUE(calibration);
    EXPECT_EQ(Rtl::As<IBasePersistenceCapable>(calibration)->GetOwnerId(), adminId);
    // The entry leads to the imported object; its text shows that the importer's result was
    // stored, and its owner is the user named in the request.
    auto* doc = dynamic_cast<TMgrTestDoc*>(Rtl::As<IVodRoot>(calibration->GetTargetObject())->GetObject());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Text, "first run");
    EXPECT_EQ(doc->GetOwnerUID(), adminId);
    // A missing destination is made on the way.
    Intf<IFolder> made = Folder("Data/Imported/Deep");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->GetEntryByName("Deep one"));
    EXPECT_EQ(Rtl::As<IBasePersistenceCapable>(made)->GetOwnerId(), adminId);
    // A request with an unknown owner must leave nothing behind, not even an entry.
    EXPECT_FALSE(Folder("Data/Runs")->GetEntryByName("Orphan doc"));
}

TEST_F(PersistenceMgr, ASavedObjectsEntryCarriesItsSummary) {
    CreateDatabase();
    LoginAs("admin");
    Intf<IFolder> runs = Folder("Data/Runs");
    // Without a summary generator the entry has none.
    auto plain = NewDoc("Plain", "no generator");
    // Filed before the generator is loaded, so the entry's summary is empty. Entries filed after
    // that get one.
    runs->AddEntry(I(plain.get()), "");
    EXPECT_EQ(Rtl::As<IObjectEntry>(runs->GetEntryByName("Plain"))->GetSummary(), "");
    ASSERT_TRUE(Framework.Load("SummaryGenerator"));
    auto doc = NewDoc("Summarised", "a first text");
    runs->AddEntry(I(doc.get()), "");
    // The entry is held for the rest of the test. Each save has to update the summary on this same
    // object, without the folder being read again.
    Intf<IObjectEntry> entry = Rtl::As<IObjectEntry>(runs->GetEntryByName("Summarised"));
    EXPECT_NE(entry->GetSummary().find("a first text"), std::string::npos) << entry->GetSummary();
    EXPECT_NE(entry->GetSummary().find("<MgrTestDoc>"), std::string::npos) << entry->GetSummary();
    doc->Text = "a second text";
    doc->Modified(doc->AsEMRoot(), "Text", mtUpdate);
    Mgr->SaveObject(I(doc.get()), "", false);
    EXPECT_NE(entry->GetSummary().find("a second text"), std::string::npos) << entry->GetSummary();
    // A summary that cannot be written does not stop the save; it is reported and the entry keeps the last one.
    Framework.Errors->Reports.clear();
    doc->Text = "unsummarisable";
    doc->Modified(doc->AsEMRoot(), "Text", mtUpdate);
    // This save runs into the exception thrown by the document's SaveSummary. It must not reach
    // the test; the entry keeps the summary of the last good save.
    Mgr->SaveObject(I(doc.get()), "", false);
    EXPECT_NE(entry->GetSummary().find("a second text"), std::string::npos) << entry->GetSummary();
    // The failure has to turn up among the reported errors. Other reports may be there as well, so
    // it is enough that one of them contains the text.
    bool reported = false;
    for (const auto& report : Framework.Errors->Reports) reported |= report.Message.find("no summary of this text") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_FALSE(doc->GetIsModified()) << "saved";
    // The text is changed back and saved, so the entry ends with a summary made without an error.
    doc->Text = "a second text";
    doc->Modified(doc->AsEMRoot(), "Text", mtUpdate);
    Mgr->SaveObject(I(doc.get()), "", false);
    // Stored with the entry: another client reads it without loading the object.
    OpenOther();
    Intf<IFolderEntry> other = Rtl::As<ISubFolderEntry>(Other->GetFolderSystem()->GetRoot()->FindEntryByPath("Data/Runs", "/"))
                                   ->GetFolder()
                                   ->GetEntryByName("Summarised");
    ASSERT_TRUE(other);
    // The summary is read while the object is still not loaded, so it came with the folder's entry
    // and not from the object.
    EXPECT_FALSE(other->GetIsTargetLoaded());
    EXPECT_NE(Rtl::As<IObjectEntry>(other)->GetSummary().find("a second text"), std::string::npos);
}

TEST_F(PersistenceMgr, AnOldDatabaseGivesReadRightsOnOwnObjectsOnly) {
    CreateDatabase();
    LoginAs("admin");
    auto* sec = dynamic_cast<TSecurityMgr*>(Security());
    Intf<IFolder> runs = Folder("Data/Runs");
    Intf<IFolder> mineFolder = runs->AddSubFolder("Admin's folder", false, "");
    auto mine = NewDoc("Mine");
    runs->AddEntry(I(mine.get()), "");
    Intf<IEMUser> bob = Security()->AddUser("Bob Roe", "bob", "", "", {}, false, false);
    auto theirs = NewDoc("Bob's");
    // The owner is set before filing, which gives the folder one document of each user to compare.
    Rtl::As<IBasePCImpl>(Intf<IInterface>(I(theirs.get())))->SetOwnerId(Rtl::As<IEMPersistent>(bob)->GetUID());
    runs->AddEntry(I(theirs.get()), "");
    // A database from before the role relationships: the administration folder holds no "RolesAndUsers", so users
    // are found in no role and the policy's entry for users without a role lets them in.
    Security()->GetSecurityPolicy()->CreateEntry("Users with no Role");
    // The policy has to be stored before the relationships are removed. At the next login the
    // administrator is in no role, and the entry for users without one is what admits him.
    Mgr->SaveObject(Security()->GetSecurityPolicy().get(), "", false);
    Intf<IFolderEntry> relationships = Mgr->GetFolderSystem()->GetAdminFolder()->GetEntryByName("RolesAndUsers");
    ASSERT_TRUE(relationships);
    // The entry is part of the administration folder, so it is removed with the security checks
    // off, and they are switched on again before the logout.
    sec->DisableSecurity();
    Impl()->DeleteEntry(relationships.get(), true);
    sec->EnableSecurity();
    Context->Logout();

    Framework.Errors->Reports.clear();
    // The login itself discovers the missing relationships. It succeeds but reports the reduced
    // rights, which is why the reports were cleared just before.
    LoginAs("admin");
    ASSERT_TRUE(Context->GetLoggedIn());
    bool told = false;
    for (const auto& report : Framework.Errors->Reports)
        if (report.ErrorNo == 1314) {
            told = true;
            EXPECT_EQ(report.Message, "Old Database - you have read rights to your own objects and no rights to other's objects");
        }
    EXPECT_TRUE(told);
    // The objects are looked up again in the new session, because the rights now in force are
    // checked for its own objects.
    runs = Folder("Data/Runs");
    Intf<IInterface> own = runs->GetEntryByName("Mine")->GetTargetObject();
    Intf<IInterface> other = runs->GetEntryByName("Bob's")->GetTargetObject();
    Intf<IInterface> folder = Folder("Data/Runs/Admin's folder");
    // Each case asks for one kind of access to the administrator's own document, the other user's
    // document or the administrator's own folder. Own objects can be read and own folders added
    // to; changing, deleting and removing are refused even there.
    struct Case {
        const char* PermissionClass;
        Intf<IInterface> Object;
        TAccessType Access;
        bool Granted;
    };
    const Case cases[] = {
        {"Object Rights", own, atRead, true},       {"Object Rights", own, atModify, false},
        {"Object Rights", own, atDelete, false},    {"Object Rights", other, atRead, false},
        {"Object Rights", other, atModify, false},  {"Object Rights", folder, atRead, true},
        {"Folder Rights", folder, atAdd, true},     {"Object Rights", folder, atDelete, false},
        {"Folder Rights", folder, atRemove, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sec->CheckRights(c.PermissionClass, c.Object.get(), c.Access), c.Granted)
            << Rtl::As<IBasePersistenceCapable>(c.Object)->GetName() << " " << static_cast<int>(c.Access);
}

TEST_F(PersistenceMgr, TheFallbackAdministratorPasswordIsARandomMachineSetting) {
    // With nobody left to answer the request for a password, the manager has to make one itself.
    Publisher->Unsubscribe("SecurityMgr", "AdminPasswordNeeded", TArticleHandler::Bind<&TNewDatabaseAnswers::Password>(&Answers));
    CreateDatabase();
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    ASSERT_TRUE(store.OpenKeyReadOnly(impZDSecurityMgr::FallbackPasswordKey));
    const std::string password = store.ReadString(impZDSecurityMgr::FallbackPasswordValue);
    // As strong as the installation's other generated secrets: twenty characters of letters of both cases and
    // digits.
    EXPECT_EQ(password.size(), 20u);
    EXPECT_EQ(password.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
              std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(Settings::StoreFileName(Settings::TRootKey::LocalMachine).c_str(), &info), 0);
    // The mask keeps the permission bits. The settings file holds the password in readable form,
    // so nobody but its owner may read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    LoginAs("admin");
    Intf<IPasswordCredential> pw = Rtl::Supports<IPasswordCredential>(
        Security()->GetActiveUser()->GetCredientialList()->GetCredential(IPasswordCredential::IID));
    ASSERT_TRUE(pw);
    // The password from the settings must be the one the administrator really has, otherwise
    // nobody could log in with it.
    EXPECT_TRUE(pw->IsUserPassword(password));
}

TEST_F(PersistenceMgr, AGeneratedSecretDrawsEveryCharacterFromTheWholeAlphabet) {
    // A secret made earlier stays whatever its form: a database was made with it.
    {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        // The key is created with a value that no new secret would have: six letters.
        // MachineSecret must return it as it is and not replace it by one of the usual length.
        ASSERT_TRUE(store.OpenKey("\\Software\\Test\\Secrets", true));
        store.WriteString("Old", "abcdef");
    }
    EXPECT_EQ(impZDSecurityMgr::MachineSecret("\\Software\\Test\\Secrets", "Old"), "abcdef");
    // New ones: no character class keeps to positions of its own (each class turns up at every position over
    // a few hundred secrets; a draw that missed one would happen about once in 10^15 runs).
    std::set<char> firsts, lasts;
    for (int i = 0; i < 300; ++i) {
        const std::string secret = impZDSecurityMgr::MachineSecret("\\Software\\Test\\Secrets", "New");
        ASSERT_EQ(secret.size(), 20u);
        // First and last character stand for the positions. If a class of characters were tied to
        // a fixed place, one of the two sets would lack the others.
        firsts.insert(secret.front());
        lasts.insert(secret.back());
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        ASSERT_TRUE(store.OpenKey("\\Software\\Test\\Secrets", false));
        // A stored secret is returned unchanged, so without this deletion the loop would see the
        // same value 300 times.
        ASSERT_TRUE(store.DeleteValue("New"));
    }
    // Each of the two positions must have shown a small letter, a capital and a digit.
    for (const std::set<char>* seen : {&firsts, &lasts}) {
        EXPECT_TRUE(std::any_of(seen->begin(), seen->end(), [](char c) { return c >= 'a' && c <= 'z'; }));
        EXPECT_TRUE(std::any_of(seen->begin(), seen->end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
        EXPECT_TRUE(std::any_of(seen->begin(), seen->end(), [](char c) { return c >= '0' && c <= '9'; }));
    }
}

} // namespace PersistenceMgrTests

namespace PersistenceMgrTests {

// Folder objects on their own (no store): names, categories and paths.
Intf<IFolderEntry> LooseEntry(IFolder* folder, const std::string& name, bool subFolder) {
    // Both entry classes have several interfaces, so the cast picks the one that leads to
    // IFolderEntry. The name is set before the entry is loaded into the folder. LoadEntry takes it
    // as already existing, so no store is needed.
    Intf<IFolderEntry> entry = subFolder ? Intf<IFolderEntry>(static_cast<ISubFolderEntry*>(Rtl::New<TSubFolderEntry>()))
                                         : Intf<IFolderEntry>(static_cast<IObjectEntry*>(Rtl::New<TObjectEntry>()));
    Rtl::As<IBasePCImpl>(entry)->SetName(name);
    Rtl::As<IFolderImpl>(Intf<IFolder>(folder))->LoadEntry(entry.get());
    return entry;
}

TEST(FolderObjects, UniqueNamesCategoriesAndPaths) {
    Intf<IFolder> root(Rtl::New<TFolder>());
    Rtl::As<IBasePCImpl>(root)->SetName("Root");
    LooseEntry(root.get(), "Run", false);
    LooseEntry(root.get(), "Run (1)", false);
    // "Run" and "Run (1)" are both taken, so the next free number is 2. The second argument plays
    // no part in the names expected here.
    EXPECT_EQ(root->CreateUniqueEntryName("Run", "X"), "Run (2)");
    // The "(%d)" marks where a number would go. While the plain name is free it is dropped with
    // its space; once the name is taken it becomes the next free number, as in the line below.
    EXPECT_EQ(root->CreateUniqueEntryName("Other (%d)", "X"), "Other");
    EXPECT_EQ(root->CreateUniqueEntryName("Run (%d)", "X"), "Run (2)");
    // Categories: exact texts, kept in order; the text form round-trips.
    root->SetCategoriesAsString("Folder, TEMExperiment");
    EXPECT_EQ(root->GetCategoriesAsString(), "Folder, TEMExperiment");
    EXPECT_TRUE(root->CanContain("TEMExperiment"));
    // Categories are compared with regard to case, unlike entry names.
    EXPECT_FALSE(root->CanContain("temexperiment"));
    root->SetCategories({"TEMExperiment", "Folder"});
    // The categories were given in the other order and come back sorted.
    EXPECT_EQ(root->GetCategoriesAsString(), "Folder, TEMExperiment");
    root->ExcludeCategories({"Folder"});
    EXPECT_EQ(root->GetCategories(), std::vector<std::string>{"TEMExperiment"});
    // Paths: the root's is empty; one leading delimiter is dropped; a path through a non-folder ends in nil.
    EXPECT_EQ(root->GetPath("/"), "");
    // Entries are found without regard to case, and a delimiter at the start or at the end of the
    // path makes no difference.
    EXPECT_EQ(root->FindEntryByPath("/run", "/")->GetName(), "Run");
    EXPECT_EQ(root->FindEntryByPath("Run/", "/")->GetName(), "Run");
    EXPECT_FALSE(root->FindEntryByPath("Run/Inner", "/"));
    EXPECT_FALSE(root->FindEntryByPath("", "/"));
    // Folders along a path cannot be created here, and the result is null rather than an error.
    EXPECT_FALSE(root->ForceFolder("/Elsewhere/A", "/", ""));
    EXPECT_EQ(root->GetObjectCount(), 2);
    EXPECT_EQ(root->GetSubFolderCount(), 0);
    EXPECT_EQ(root->GetObjectEntries()->GetCount(), 2);
    // The forbidden sequence is the three characters together, in this order.
    for (const auto& [name, refused] : std::vector<std::pair<std::string, bool>>{
             {"a\":/b", true}, {"A/B", false}, {"a:/\"b", false}, {"\" : /", false}, {"x\":/", true}})
        EXPECT_EQ(impZDFolders::HasForbiddenSequence(name), refused) << name;
    Rtl::As<IFolderImpl>(root)->ClearEntries();
    EXPECT_EQ(root->GetEntryCount(), 0);
}

TEST(FolderObjects, ASubFolderEntryIsLinkedToOneFolderOnly) {
    // The entry reports the class "Folder" even before it is linked to one.
    Intf<IFolderEntry> entry(static_cast<ISubFolderEntry*>(Rtl::New<TSubFolderEntry>()));
    EXPECT_EQ(Rtl::As<IBasePersistenceCapable>(entry)->GetObjClass(), "Folder");
    Intf<IFolder> first(Rtl::New<TFolder>()), second(Rtl::New<TFolder>());
    Rtl::As<ISubFolderEntryImpl>(entry)->SetFolder(first.get());
    // Linking works in both directions: setting the folder on the entry also gives the folder its
    // entry.
    EXPECT_EQ(first->GetEntry().get(), Rtl::As<ISubFolderEntry>(entry).get());
    // A linked entry cannot be given another folder directly. It has to be set to null first,
    // which clears the folder's side of the link as well.
    EXPECT_EQ(ErrorNumberOf<EFolderSystem>([&] { Rtl::As<ISubFolderEntryImpl>(entry)->SetFolder(second.get()); }), 1940);
    Rtl::As<ISubFolderEntryImpl>(entry)->SetFolder(nullptr);
    EXPECT_FALSE(first->GetEntry());
}

} // namespace PersistenceMgrTests

namespace PersistenceMgrTests {

TEST_F(DiagnosticPersistenceMgr, ARevisionHistoryIsFilledOnLoadAndAnOlderRevisionLoadedOnce) {
    CreateDatabase();
    TPasswordRenewal renewal;
    // The first password is expired under this policy, so the renewal is needed before the test
    // proper can begin.
    Publisher->Subscribe("SecurityMgr", "PasswordExpired", TArticleHandler::Bind<&TPasswordRenewal::Handle>(&renewal));
    LoginAs("admin");
    Publisher->Unsubscribe("SecurityMgr", "PasswordExpired", TArticleHandler::Bind<&TPasswordRenewal::Handle>(&renewal));
    ASSERT_TRUE(Context->GetLoggedIn());
    auto doc = NewDoc("History run", "v1");
    // Filing makes the first revision and the loop adds two more, each with a note of its own. The
    // three notes are what the histories below are compared with.
    Folder("Data/Runs")->AddEntry(I(doc.get()), "made");
    for (const char* text : {"v2", "v3"}) {
        doc->Text = text;
        doc->Modified(doc->AsEMRoot(), "Text", mtUpdate);
        Mgr->SaveObject(I(doc.get()), std::string("to ") + text, false);
    }
    // The saving manager's copy collected one revision per save.
    EXPECT_EQ(doc->Notes, (std::vector<std::string>{"made", "to v2", "to v3"}));

    // Another client loads the document: its history comes from the archive, oldest first.
    OpenOther();
    // The other manager has not seen the saves, so what its copy knows of the earlier revisions
    // has to come from the store.
    Intf<IInterface> loaded = Other->LoadObject(doc->GetUID());
    auto* copy = dynamic_cast<TMgrTestDoc*>(Rtl::As<IVodRoot>(loaded)->GetObject());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Text, "v3");
    THistoricalInfo* history = copy->History();
    Intf<IRevisionList> revisions = history->GetRevisions();
    // The history includes the revision that was loaded: three saves give three entries, with
    // index 0 the oldest and index 2 the current one.
    ASSERT_EQ(Rtl::As<IEMList>(revisions)->GetCount(), 3);
    EXPECT_EQ(revisions->GetRevisionItems(0)->GetReason(), "made");
    EXPECT_EQ(revisions->GetRevisionItems(2)->GetReason(), "to v3");
    EXPECT_FALSE(revisions->GetRevisionItems(1)->GetUserID().empty());
    EXPECT_LT(revisions->GetRevisionItems(0)->GetRevisionNumber(), revisions->GetRevisionItems(2)->GetRevisionNumber());
    EXPECT_EQ(history->GetHistoryName(), "Revision history: History run");

    // The first revision as it was, loaded once and kept.
    Intf<IEMRoot> first = history->GetObjects(0);
    ASSERT_TRUE(first);
    auto* old = dynamic_cast<TMgrTestDoc*>(first->GetObject());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Text, "v1");
    // The index in the history and the revision number are different things. The object at index 0
    // must carry the number its history entry gives.
    EXPECT_EQ(Rtl::As<IBasePCImpl>(first)->GetRevision(), revisions->GetRevisionItems(0)->GetRevisionNumber());
    // A second request returns the same object and does not load it again. It is still not the
    // current copy, which keeps its own text.
    EXPECT_EQ(history->GetObjects(0).get(), first.get());
    EXPECT_NE(static_cast<void*>(old), static_cast<void*>(copy));
}

} // namespace PersistenceMgrTests

namespace PersistenceMgrTests {

namespace UserFinderTests {
// A user who is not found becomes "(none)", so that the tables can expect a miss like any other
// answer.
std::string NameOf(const Intf<IEMUser>& user) { return user ? Rtl::As<IEMNamedObject>(user)->GetName() : "(none)"; }
} // namespace UserFinderTests

TEST_F(PersistenceMgr, TheUserFinderFindsUsersByQueryAndByWalkingTheUsersFolder) {
    using UserFinderTests::NameOf;
    CreateDatabase();
    LoginAs("admin");
    Security()->AddUser("Bob Roe", "bob", "", "", {}, false, false);
    // The new user gets the login name of the account that runs the tests. The account credential
    // added below describes that same account and supplies the SID to search for.
    const passwd* account = getpwuid(geteuid());
    ASSERT_TRUE(account);
    Intf<IEMUser> me = Security()->AddUser("Me Self", account->pw_name, "", "", {}, false, false);
    Rtl::As<IEMList>(me->GetCredientialList())->Add(Rtl::As<IEMRoot>(Schema()->CreateObject("WindowsCred", nullptr, "")).get(), true);
    Mgr->SaveObject(me.get(), "", false);
    const std::string sid = Rtl::As<IWindowsCredential>(me->GetCredientialList()->GetCredential(IWindowsCredential::IID))->GetSID();
    ASSERT_FALSE(sid.empty());

    // The connection uses the manager's own database, so the finder sees the same server without
    // another login.
    Intf<IVantorConnection> connection(Rtl::New<TVantorConnection>(Impl()->GetDatabase().get()));
    Intf<TUserFinder> finder(Rtl::New<TUserFinder>(connection.get()));
    // Once the server has indexed the users, the query answers.
    ASSERT_TRUE(Eventually([&] { return NameOf(finder->FindUserBySID(sid)) == "Me Self"; }));
    IDatabase* database = Impl()->GetDatabase().get();
    enum TKind { ByName, ByLogin, BySid };
    struct Case {
        TKind Kind;
        std::string Value;
        std::string Expected;
    };
    // Names and login names are found in any case. A SID with one more digit must not match, and
    // an empty login name finds nobody, even though some users could have no login name of their
    // own.
    const Case cases[] = {
        {ByLogin, "bob", "Bob Roe"}, {ByLogin, "BOB", "Bob Roe"},     {ByName, "Bob Roe", "Bob Roe"},
        {ByName, "bob roe", "Bob Roe"}, {BySid, sid, "Me Self"},      {BySid, sid + "0", "(none)"},
        {ByLogin, "nobody", "(none)"},  {ByName, "Nobody", "(none)"}, {ByLogin, "", "(none)"},
    };
    for (const Case& c : cases) {
        Intf<IEMUser> found = c.Kind == ByName    ? finder->FindUserByName(c.Value)
                              : c.Kind == ByLogin ? finder->FindUserByLoginName(c.Value)
                                                  : finder->FindUserBySID(c.Value);
        EXPECT_EQ(NameOf(found), c.Expected) << c.Value;
        // The walk is compared only for real values; the empty one is answered by the finder
        // itself.
        if (c.Value.empty()) continue;
        // The walk of the users folder (what a busy server leaves) gives the same answer.
        Intf<IUserVisitor> visitor;
        // Each kind of search has its own visitor, and exactly one of the three lines applies. The
        // walk must come to the same result as the query, hits and misses alike.
        if (c.Kind == ByName) visitor = Intf<IUserVisitor>(Rtl::New<TUserNameVisitor>(database, c.Value));
        if (c.Kind == ByLogin) visitor = Intf<IUserVisitor>(Rtl::New<TLoginNameVisitor>(database, c.Value));
        if (c.Kind == BySid) visitor = Intf<IUserVisitor>(Rtl::New<TSidVisitor>(database, c.Value));
        EXPECT_EQ(NameOf(finder->FindUserInFolderSystem(visitor.get())), c.Expected) << "walk " << c.Value;
    }
    EXPECT_EQ(connection->GetAdminFolder()->GetEntryByName("Users")->GetName(), "Users");

    Intf<TUserFinder> unconnected(Rtl::New<TUserFinder>(nullptr));
    // A finder can be made without a connection and fails when it is first asked. The message
    // names the method that was called.
    EXPECT_EQ(TnTest::MessageOf<EDatabase>([&] { unconnected->FindUserByLoginName("bob"); }),
              "No Connection has been assigned, cannot call FindUserByLoginName");
    EXPECT_EQ(ErrorNumberOf<EDatabase>([&] { unconnected->FindUserBySID(sid); }), 1813);
    // Another database service than the object server's is refused.
    Intf<IVantorConnection> other(Rtl::New<TVantorConnection>("Other_Database", "Lab", Location));
    // The name of the database service is accepted by the constructor and checked when the
    // database is needed.
    EXPECT_EQ(ErrorNumberOf<EDatabase>([&] { other->GetDatabase(); }), 1815);
}

namespace UserFinderTests {
// The object server's database as a client sees it while the server's queries are busy (or not), counting the
// queries it is asked.
class TBusyDatabase : public TVantorDatabase {
    // Derives from the real database and changes two things: it can claim to be busy, and it
    // counts queries. Everything else goes to the running server, so the walk of the users folder
    // works on real data.
    TN_CLASS(TBusyDatabase, TVantorDatabase)
public:
    bool Busy = true;
    int Queries = 0;
    std::int32_t GetQueryBusyCount() override { return Busy ? 1 : TVantorDatabase::GetQueryBusyCount(); }
    // Counted before the call, so a query that fails is counted too.
    Intf<IQueryResults> Query(const std::string& query, bool continueOnErrors, bool proxiesOnly) override {
        ++Queries;
        return TVantorDatabase::Query(query, continueOnErrors, proxiesOnly);
    }
};
} // namespace UserFinderTests

TEST_F(PersistenceMgr, WhileTheServersQueriesAreBusyTheUserFinderWalksTheUsersFolder) {
    using UserFinderTests::NameOf;
    CreateDatabase();
    LoginAs("admin");
    Security()->AddUser("Bob Roe", "bob", "", "", {}, false, false);
    const passwd* account = getpwuid(geteuid());
    ASSERT_TRUE(account);
    Intf<IEMUser> me = Security()->AddUser("Me Self", account->pw_name, "", "", {}, false, false);
    Rtl::As<IEMList>(me->GetCredientialList())->Add(Rtl::As<IEMRoot>(Schema()->CreateObject("WindowsCred", nullptr, "")).get(), true);
    Mgr->SaveObject(me.get(), "", false);
    const std::string sid = Rtl::As<IWindowsCredential>(me->GetCredientialList()->GetCredential(IWindowsCredential::IID))->GetSID();

    // The plain pointer is kept to reach the two test fields. The interface reference below owns
    // the object, so the pointer is good only while that lives.
    auto* busy = Rtl::New<UserFinderTests::TBusyDatabase>();
    Intf<IDatabase> database(static_cast<IDatabase*>(busy));
    database->SetLocation(Location);
    // This database is connected directly, without a manager; the last line of the test therefore
    // has to disconnect it.
    database->Connect();
    Intf<IVantorConnection> connection(Rtl::New<TVantorConnection>(database.get()));
    Intf<TUserFinder> finder(Rtl::New<TUserFinder>(connection.get()));
    // These users were added a moment ago and no wait is needed, because the walk reads the folder
    // and does not depend on the index.
    EXPECT_EQ(NameOf(finder->FindUserByLoginName("BOB")), "Bob Roe");
    EXPECT_EQ(NameOf(finder->FindUserByName("me self")), "Me Self");
    EXPECT_EQ(NameOf(finder->FindUserBySID(sid)), "Me Self");
    EXPECT_EQ(NameOf(finder->FindUserByLoginName("nobody")), "(none)");
    EXPECT_EQ(busy->Queries, 0) << "no query while the server is busy";
    // Idle again: the query answers once the server has indexed the users.
    busy->Busy = false;
    // The right name alone would prove nothing, since the walk finds it as well. The query counter
    // has to have moved too.
    EXPECT_TRUE(Eventually([&] { return NameOf(finder->FindUserByLoginName("bob")) == "Bob Roe" && busy->Queries > 0; }));
    database->Disconnect();
}

} // namespace PersistenceMgrTests

namespace PersistenceMgrTests {

namespace LoginTests {

// Answers the login questions as a user at the dialog would.
class TScriptedLoginHandler : public Rtl::TInterfacedObject, public IQALoginHandler {
    // Stands in for the dialog in password logins. The test sets the answers beforehand and
    // afterwards reads how often it was asked and which values were offered.
    TN_CLASS(TScriptedLoginHandler, Rtl::TInterfacedObject, IQALoginHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string Name, Password, Server = "Lab";
    TQAPasswordType Type = qaptClearText;
    std::int32_t Confirmation = 1;
    std::int32_t Calls = 0;
    std::vector<std::string> Defaults; // the name, password and server offered
    void HandleCallbacks(const TQALoginCallbacks& callbacks) override {
        // Each callback is tried against the four kinds of question. The offered value is noted
        // before it is overwritten, so Defaults shows what a user would have seen. It is cleared
        // on each call: with the password login it starts with the name, and when only a server is
        // asked for it has one element.
        ++Calls;
        Defaults.clear();
        for (const Intf<IQALoginCallback>& c : callbacks) {
            if (Intf<IQANameCallback> n = Rtl::Supports<IQANameCallback>(c)) {
                Defaults.push_back(n->GetName());
                n->SetName(Name);
            }
            if (Intf<IQAPasswordCallback> p = Rtl::Supports<IQAPasswordCallback>(c)) {
                Defaults.push_back(p->GetPassword());
                p->SetPassword(Password);
                p->SetPasswordType(Type);
            }
            if (Intf<IQAServerCallback> s = Rtl::Supports<IQAServerCallback>(c)) {
                Defaults.push_back(s->GetServer());
                s->SetServer(Server);
            }
            // 1 confirms the dialog and 0 cancels it. The other answers are filled in either way.
            if (Intf<IQAConfirmationCallback> k = Rtl::Supports<IQAConfirmationCallback>(c)) k->SetConfirmation(Confirmation);
        }
    }
};

const char* const BobPassword = "Bob#2026";

} // namespace LoginTests

class PasswordLogin : public PersistenceMgr {
protected:
    // Users bob (password), ann (disabled), carl (no password credential); the test's authenticator goes and the
    // login service's password authenticator serves the logins.
    void Prepare(bool lockout, const std::string& first = "", const std::string& regular = "",
                 const std::function<void()>& more = {}) {
        // Builds the users while the test's own authenticator still lets the administrator in
        // without a password, then replaces it by the login service. All of this has to happen
        // before the first Try, and a test calls it once.
        CreateDatabase();
        LoginAs("admin");
        // Extra preparation by the caller runs here, while the administrator is logged in and may
        // add users.
        if (more) more();
        Security()->AddUser("Bob Roe", "bob", intCredentials::DigestPassword(LoginTests::BobPassword),
                            "Local Administrator", {}, false, false);
        Intf<IEMUser> ann = Security()->AddUser("Ann Lee", "ann", intCredentials::DigestPassword("x"),
                                                "Local Administrator", {}, false, false);
        // Disabled after being created, so the change needs a save of its own to be seen by later
        // logins.
        ann->Disable();
        Mgr->SaveObject(ann.get(), "", false);
        // Made without a password: no password credential.
        Intf<IEMUser> carl = Security()->AddUser("Carl Poe", "carl", "", "Local Administrator", {}, false, false);
        ASSERT_FALSE(carl->GetCredientialList()->GetCredential(IPasswordCredential::IID));
        Intf<IEMLoginSettings> settings = Security()->GetSecurityPolicy()->GetLoginSettings();
        settings->SetEnabled(lockout);
        // The limit is three in both modes; only the switch differs. With the lockout off, any
        // number of wrong passwords must leave the user enabled.
        settings->SetMaxLoginAttempts(3);
        if (Rtl::As<IEMRoot>(Security()->GetSecurityPolicy())->GetIsModified())
            Mgr->SaveObject(Security()->GetSecurityPolicy().get(), "", false);
        // The session is ended before the authenticator is taken away, since the login was made
        // with it. Setting the member to null tells the base class that there is nothing left to
        // unregister.
        Context->Logout();
        Context = nullptr;
        Nelko()->GetQAAS()->UnregisterAuthenticator(static_cast<IQAAuthenticator*>(Authenticator.get()));
        Authenticator = nullptr;
        // The service reads its authenticators when it is loaded, so the values come first. An
        // empty argument leaves the setting out and the service uses its default.
        auto* config = Framework.ConfigFolder("KORAL_LoginService");
        if (!first.empty()) config->SetValueByName("FirstLoginAuthenticator", first);
        if (!regular.empty()) config->SetValueByName("Authenticator", regular);
        Service = Rtl::Supports<ILoginService>(Framework.Load("KORAL_LoginService"));
        ASSERT_TRUE(Service);
        Handler = Intf<LoginTests::TScriptedLoginHandler>(Rtl::New<LoginTests::TScriptedLoginHandler>());
        // The store as another client sees it.
        Reader = Intf<IVantorConnection>(Rtl::New<TVantorConnection>("Vantor_Database", "Lab", Location));
        // Reader has a connection of its own, apart from the manager under test, so what the
        // finder returns comes from the store and not from that manager's cache.
        Finder = Intf<TUserFinder>(Rtl::New<TUserFinder>(Reader.get()));
    }
    // The members refer to services and to the server, so they are released before the base class
    // unloads and stops those.
    void TearDown() override {
        Finder = nullptr;
        Reader = nullptr;
        Service = nullptr;
        PersistenceMgr::TearDown();
    }
    // The error number of the login (0: logged in).
    std::int32_t Try(const std::string& name, const std::string& password) {
        // Makes a new context for each attempt and leaves it in Context, also after a refusal.
        // LastMessage is set only by a failure, so a test that checks it after a success has to
        // clear it first. After a success the caller logs out.
        Handler->Name = name;
        Handler->Password = password;
        Context = Nelko()->GetQAAS()->CreateLoginContext("Main");
        Context->SetSecurityPolicy(Intf<IQASecurityPolicy>(Rtl::New<TQASecurityPolicy>()).get());
        Context->SetLoginHandler(Handler.get());
        try {
            Context->Login();
        } catch (const ENelkoException& e) {
            LastMessage = e.Message();
            return static_cast<std::int32_t>(e.ErrorNo());
        }
        return 0;
    }
    std::string LastMessage;
    std::int32_t AccessRecords() {
        Intf<ISecurityQueryTool> tool = Rtl::As<ISecurityQueryTool>(Schema()->CreateObject("SecurityQueryTool", nullptr, ""));
        // Counts all access records, successful logins included. Only references are asked for,
        // because the number is all that is needed. Records appear after a delay, so tests compare
        // differences and wait.
        return Reader->GetDatabase()->Query(tool->GetUserAccessQuery()->GetQueryString(), false, true)->GetCount();
    }
    Intf<IEMUser> Stored(const std::string& login) {
        // Loaded fresh: the walk of the users folder reads the store.
        Intf<IUserVisitor> visitor(Rtl::New<TLoginNameVisitor>(Reader->GetDatabase().get(), login));
        // Does not use a query, so it also works right after a change, before the server has
        // indexed it.
        return Finder->FindUserInFolderSystem(visitor.get());
    }
    Intf<ILoginService> Service;
    Intf<LoginTests::TScriptedLoginHandler> Handler;
    Intf<IVantorConnection> Reader;
    Intf<TUserFinder> Finder;
};

TEST_F(PasswordLogin, UsersLogInByPasswordAndRefusedLoginsAreRecorded) {
    Prepare(false);
    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 0);
    EXPECT_TRUE(Context->GetLoggedIn());
    // The active user comes from the password the service checked, as the test's own authenticator
    // is gone by now.
    EXPECT_EQ(Security()->GetActiveUser()->GetLoginName(), "bob");
    Context->Logout();

    // Refusals: each refused password leaves an access record; with the lockout off the user is unchanged.
    struct Case {
        const char* Name;
        std::string Password;
        TQAPasswordType Type;
        std::int32_t Error;
    };
    const Case cases[] = {
        {"bob", "wrong", qaptClearText, 1821},
        {"bob", "wrong again", qaptClearText, 1821},
        // The stored digest handed in as the password: refused like a wrong one.
        {"bob", intCredentials::DigestPassword(LoginTests::BobPassword), qaptMD5hash, 1821},
        {"nobody", "x", qaptClearText, 1824},
        {"ann", "x", qaptClearText, 1823},
        {"carl", "x", qaptClearText, 1822},
    };
    std::int32_t passwordRefusals = 0;
    // The record of the login above has to arrive before the count is taken, or it would later be
    // mistaken for one of the refusals.
    ASSERT_TRUE(Eventually([&] { return AccessRecords() > 0; })); // the successful login's record
    const std::int32_t before = AccessRecords();
    for (const Case& c : cases) {
        Handler->Type = c.Type;
        EXPECT_EQ(Try(c.Name, c.Password), c.Error) << c.Name << " " << c.Password;
        EXPECT_FALSE(Context->GetLoggedIn());
        // Three of the six cases are wrong passwords. With the unknown and the disabled user that
        // makes five new records; the user without a password credential leaves none.
        passwordRefusals += c.Error == 1821 ? 1 : 0;
    }
    // One case set another password type, so the handler is put back to clear text for the logins
    // below.
    Handler->Type = qaptClearText;
    // Records: one per refused password, one for the unknown and one for the disabled user.
    EXPECT_TRUE(Eventually([&] { return AccessRecords() == before + passwordRefusals + 2; })) << AccessRecords();
    Intf<IEMUser> bob = Stored("bob");
    ASSERT_TRUE(bob);
    EXPECT_TRUE(bob->GetEnabled());
    // With the lockout off the failed attempts are not even counted.
    EXPECT_EQ(bob->GetLoginAttempts(), 0);

    // The server record offered next time; a cancelled dialog forgets the user name and password.
    Intf<IObjectServerInfo> info = Provider->GetObjectServerInfo();
    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 0);
    // A successful login keeps the name as the default for the next dialog.
    EXPECT_EQ(info->GetDefUsername(), "bob");
    Context->Logout();
    // A wrong password forgets the password only.
    EXPECT_EQ(Try("bob", "wrong"), 1821);
    EXPECT_EQ(info->GetDefUsername(), "bob");
    EXPECT_EQ(info->GetDefPassword(), "");
    // The dialog is now cancelled. The name is still offered, as Defaults shows, and is forgotten
    // only as a result of the cancellation.
    Handler->Confirmation = 0;
    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 1827);
    EXPECT_EQ(Handler->Defaults.at(0), "bob");
    EXPECT_EQ(info->GetDefUsername(), "");
    EXPECT_EQ(info->GetDefPassword(), "");
}

TEST_F(PasswordLogin, WithTheLockoutOnTheUserIsDisabledAtTheLimit) {
    Prepare(true);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_EQ(Try("bob", "wrong"), 1821) << attempt << " " << LastMessage;
        // Read from the store after each attempt, because the count and the disabling must be
        // saved even though nobody got in. After attempts 1 and 2 the user is enabled; after the
        // third he is not.
        Intf<IEMUser> bob = Stored("bob");
        ASSERT_TRUE(bob);
        EXPECT_EQ(bob->GetEnabled(), attempt < 3) << attempt;
    }
    // The right password no longer helps: the user is refused as disabled, with a different error
    // from that of a wrong password.
    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 1823);
    EXPECT_TRUE(Eventually([&] { return AccessRecords() >= 4; })) << AccessRecords();
}

TEST_F(PasswordLogin, RefusedLoginsAreRecordedUnderTheNameOfWhomTheyConcern) {
    Prepare(false);
    // What the refused logins leave: the access records with a failure, by name.
    auto refusals = [&] {
        // A multiset compares the records without regard to their order and still notices one that
        // was written twice.
        std::multiset<std::pair<std::string, int>> found;
        Intf<ISecurityQueryTool> tool =
            Rtl::As<ISecurityQueryTool>(Schema()->CreateObject("SecurityQueryTool", nullptr, ""));
        Intf<IQueryResults> results =
            Reader->GetDatabase()->Query(tool->GetUserAccessQuery()->GetQueryString(), false, true);
        for (std::int32_t i = 0; i < results->GetCount(); ++i) {
            // A query hit lacks the reason for the failure, so each record is loaded. Records
            // without a failure belong to successful logins and are left out.
            Intf<IBasePersistenceCapable> record = Reader->GetDatabase()->LoadObject(results->GetItems(i)->GetObjectId(), -1);
            Intf<IUserAccess> access = Rtl::Supports<IUserAccess>(record);
            if (access && access->GetAccessFailure() != acNone)
                found.insert({record->GetName(), static_cast<int>(access->GetAccessFailure())});
        }
        return found;
    };
    // A wrong password is recorded under the user's name, the other refusals under the login name.
    struct Case {
        const char* Login;
        std::int32_t Error;
        const char* RecordedAs;
        TUserAccessFailure Failure;
    } cases[] = {
        {"bob", 1821, "Bob Roe", acInvalidPassword},
        {"ann", 1823, "ann", acAccessDisabled},
        {"nobody", 1824, "nobody", acInvalidUser},
    };
    std::multiset<std::pair<std::string, int>> expected;
    for (const Case& c : cases) {
        // All three use a wrong password, so the reason in the record comes from the user's state.
        // A user who is disabled or unknown is refused for that and not for the password.
        EXPECT_EQ(Try(c.Login, "wrong"), c.Error) << c.Login << " " << LastMessage;
        expected.insert({c.RecordedAs, static_cast<int>(c.Failure)});
    }
    // Waits for the number first and compares the contents afterwards, so a difference is shown in
    // full.
    EXPECT_TRUE(Eventually([&] { return refusals().size() == expected.size(); })) << refusals().size();
    EXPECT_EQ(refusals(), expected);
}

TEST_F(PasswordLogin, AStoreErrorDuringTheCheckIsReportedAsTheUserLookupsFailure) {
    Prepare(false);
    // The security policy's stored data no longer matches its checksum: a wrong password cannot be judged.
    const std::string policyId = Reader->GetAdminFolder()->GetEntryByName("Security Policy")->GetEntryTargetId();
    auto* database = dynamic_cast<TVantorDatabase*>(Reader->GetDatabase().get());
    ASSERT_TRUE(database);
    Intf<IqdEntity> entity;
    Intf<ItcError> error;
    database->GetClient()->ReadEntity(policyId, AllEntityParts, entity, error);
    ASSERT_TRUE(entity);
    // One character is added to the stored text, so the checksum at its end no longer fits. The
    // entity keeps its id, type and revision, which makes it an ordinary update for the server.
    Intf<IqdData> data = CoqdData::CreateInstance(dtXML, entity->GetData()->GetAsText() + "0");
    entity = CoqdEntity::CreateInstance(policyId, entity->GetEntityType(), data.get(), entity->GetRevision());
    TqdUpdateResult updated;
    // The update is made under a write lock, which is released again before the login tries to
    // read the policy.
    database->LockObjectById(policyId, lmWrite);
    database->GetClient()->UpdateEntity(entity.get(), updated);
    database->UnlockObjectById(policyId, lmWrite);
    ASSERT_GE(updated.NewRevision, 0) << (updated.Error ? updated.Error->GetMessage() : std::string());

    // The failed read of the policy must not pass for a wrong password. The login reports that the
    // user information could not be fetched, and nobody is logged in.
    EXPECT_EQ(Try("bob", "wrong"), 101817) << LastMessage;
    EXPECT_EQ(LastMessage, "Error getting user information from Vantor");
    EXPECT_FALSE(Context->GetLoggedIn());
}

TEST_F(PasswordLogin, TheChosenServerBecomesActiveOnlyOnceItAnswered) {
    Prepare(false);
    // A port taken and never listened on: the connection is refused.
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    // The port is left at zero, so the system picks a free one. As the socket is bound but does
    // not listen, connections are refused, and keeping it open until the end stops another process
    // from taking the port.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    Intf<IVodConfigFolder> known = Framework.ConfigFolder("KORAL_ObjectPersistence")->GetFolderByName("KnownServers");
    struct Server {
        const char* Name;
        std::string Location;
    } servers[] = {{"Unreachable", "127.0.0.1:" + std::to_string(ntohs(address.sin_port))}, {"Lab 2", Location}};
    // The second record leads to the running daemon under another name, so a change of the active
    // server can be seen without a second server. The port is turned into host byte order for the
    // text.
    for (const Server& server : servers) {
        Intf<IVodConfigFolder> record = known->CreateFolder("Server");
        record->SetValueByName("Name", server.Name);
        record->SetValueByName("Location", server.Location);
    }
    // Read from the configuration each time, since that is where the choice has to be kept.
    auto active = [&] { return known->DefaultValueByName("ActiveServer", ""); };
    ASSERT_EQ(active(), "Lab");
    // The server chosen in the dialog, the login's outcome, and the active server the configuration keeps.
    struct Case {
        const char* Server;
        const char* Password;
        bool LoggedIn;
        std::int32_t Error;
        const char* Active;
    } cases[] = {
        {"Unreachable", LoginTests::BobPassword, false, 0, "Lab"},
        // Reached: the server is kept even though the password is then refused.
        {"Lab 2", "wrong", false, 1821, "Lab 2"},
        {"Unreachable", LoginTests::BobPassword, false, 0, "Lab 2"},
        {"Lab", LoginTests::BobPassword, true, 0, "Lab"},
    };
    // The cases build on each other: the third fails to connect while "Lab 2" is active, so it
    // shows that a failed choice leaves the last good server in place, whichever that is.
    for (const Case& c : cases) {
        Handler->Server = c.Server;
        const std::int32_t error = Try("bob", c.Password);
        EXPECT_EQ(Context->GetLoggedIn(), c.LoggedIn) << c.Server << " " << LastMessage;
        if (c.LoggedIn) {
            EXPECT_EQ(error, 0) << c.Server << " " << LastMessage;
            Context->Logout();
        } else if (c.Error) {
            EXPECT_EQ(error, c.Error) << c.Server << " " << LastMessage;
        } else {
            // Error 0 in a case without a login means that some error is expected but its number
            // is left open.
            EXPECT_NE(error, 0) << c.Server;
        }
        EXPECT_EQ(active(), c.Active) << c.Server;
    }
    ::close(taken);
}

} // namespace PersistenceMgrTests

namespace PersistenceMgrTests {

namespace LoginTests {
Intf<IPasswordCredential> PasswordOf(const Intf<IEMUser>& user) {
    // Null for a user without a password. The callers use the result at once, so they pass users
    // who have one.
    return Rtl::Supports<IPasswordCredential>(user->GetCredientialList()->GetCredential(IPasswordCredential::IID));
}
} // namespace LoginTests

TEST_F(PasswordLogin, AUserStoredWithTheOlderDigestIsCheckedOnceAndStoredSalted) {
    Prepare(false);
    // Bob's stored credential rewritten in the older unsalted form that older stores hold.
    const std::string uid = Rtl::As<IEMPersistent>(Stored("bob"))->GetUID();
    auto* database = dynamic_cast<TVantorDatabase*>(Reader->GetDatabase().get());
    ASSERT_TRUE(database);
    Intf<IqdEntity> entity;
    Intf<ItcError> error;
    database->GetClient()->ReadEntity(uid, AllEntityParts, entity, error);
    ASSERT_TRUE(entity);
    // The stored text is changed directly, because a credential set through the model would be
    // written in the salted form.
    const std::string text = entity->GetData()->GetAsText();
    // The object data is the XML text followed by its checksum.
    const std::string end = "</objectstream>";
    ASSERT_NE(text.rfind(end), std::string::npos);
    // Cut after the last closing tag, which leaves the XML without its checksum.
    std::string xml = text.substr(0, text.rfind(end) + end.size());
    const std::size_t start = xml.find("pbkdf2-sha256$");
    ASSERT_NE(start, std::string::npos) << xml;
    // The salted value reaches up to the next tag. It is replaced by the older digest of the same
    // password, so the password itself stays valid.
    xml.replace(start, xml.find('<', start) - start, intCredentials::DigestPassword(LoginTests::BobPassword));
    // The checksum is computed anew over the changed XML; with the old one the user could not be
    // loaded.
    Intf<IqdData> data = CoqdData::CreateInstance(dtXML, xml + uZDSystem::HashString(xml));
    entity = CoqdEntity::CreateInstance(uid, entity->GetEntityType(), data.get(), entity->GetRevision());
    TqdUpdateResult updated;
    database->LockObjectById(uid, lmWrite);
    database->GetClient()->UpdateEntity(entity.get(), updated);
    database->UnlockObjectById(uid, lmWrite);
    ASSERT_GE(updated.NewRevision, 0) << (updated.Error ? updated.Error->GetMessage() : std::string());
    // Makes sure that the rewritten form was recognised, otherwise the upgrade below would prove
    // nothing.
    ASSERT_TRUE(LoginTests::PasswordOf(Stored("bob"))->GetHoldsOlderDigest());

    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 0) << LastMessage;
    Context->Logout();
    // Read from the store after the login: the successful check has replaced the older digest by
    // the salted form, and the password still fits.
    Intf<IPasswordCredential> after = LoginTests::PasswordOf(Stored("bob"));
    EXPECT_FALSE(after->GetHoldsOlderDigest());
    EXPECT_TRUE(after->IsUserPassword(LoginTests::BobPassword));
    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 0) << LastMessage;
    Context->Logout();
    EXPECT_EQ(Try("bob", "wrong"), 1821); // the salted form refuses a wrong password as before
}

} // namespace PersistenceMgrTests

namespace PersistenceMgrTests {

namespace LoginTests {
// The hook takes a plain function, which cannot carry state, so the counter stands outside the
// tests. Each test that uses it sets it to zero first.
int TerminateRequests = 0;
void CountTerminateRequest() { ++TerminateRequests; }
std::string ProcessLogin() {
    std::string sid, login, domain;
    return uWindowsUtils::GetCurrentUserInfo(sid, login, domain) ? login : std::string();
}
// The account's full name as the electronic-records check takes it.
std::string ProcessFullName() {
    // Falls back to the account's comment when the full name is just the login name. The test uses
    // it to make sure that the real account is not called like the stored user.
    std::string full, comment;
    const std::string login = ProcessLogin();
    uWindowsUtils::GetUserFullNameAndComment(full, comment, login, "");
    return full == login ? comment : full;
}
} // namespace LoginTests

TEST_F(PasswordLogin, TheFirstLoginMaySwitchAuthenticatorsSilently) {
    Prepare(false, "WindowsAuthenticator", "Vantor");
    auto* service = dynamic_cast<TLoginService*>(Service.get());
    ASSERT_TRUE(service);
    // Until the first login is over, the authenticator set for it is in charge.
    EXPECT_TRUE(dynamic_cast<TWindowsAuthenticator*>(service->GetAuthenticator().get()));
    EXPECT_TRUE(service->GetFirstLogin());
    // Whether the account gets in depends on the machine, so the result is not checked. What
    // counts is that nobody was asked and that the switch follows.
    Try("bob", "x"); // the account authenticator asks nothing with one server
    EXPECT_EQ(Handler->Calls, 0);
    if (Context->GetLoggedIn()) Context->Logout();
    EXPECT_FALSE(service->GetFirstLogin());
    // The first login is used up whatever its outcome, and the regular authenticator takes over.
    // The change must not be reported as a final failure, which would be error 1895.
    EXPECT_TRUE(dynamic_cast<TVantorAuthenticator*>(service->GetAuthenticator().get()));
    for (const auto& report : Framework.Errors->Reports) EXPECT_NE(report.ErrorNo, 1895u) << report.Message;
    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 0) << LastMessage;
    // Later logins change nothing in the service.
    Context->Logout();
    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 0);
    EXPECT_TRUE(dynamic_cast<TVantorAuthenticator*>(service->GetAuthenticator().get()));
    // Unknown aliases; shortcuts are exact.
    EXPECT_EQ(ErrorNumberOf<ENelkoException>([&] { Service->ChooseAuthenticator("vantor"); }), 1834);
}

TEST_F(PasswordLogin, AFinalFailureOfTheFirstLoginIsReportedAndEndsTheApplication) {
    // A stored user has the account's login name but no account credential: the electronic-records check refuses.
    Prepare(false, "FDAWindowsAuthenicator", "FDAWindowsAuthenicator", [&] {
        Security()->AddUser("Someone Else", LoginTests::ProcessLogin(), intCredentials::DigestPassword("x"),
                            "Local Administrator", {}, false, false);
    });
    // The counter and the hook are set after Prepare, so only the login under test can change the
    // count.
    LoginTests::TerminateRequests = 0;
    impLoginService::SetTerminateRequest(&LoginTests::CountTerminateRequest);
    Framework.Errors->Reports.clear();
    Try("", "");
    EXPECT_FALSE(Context->GetLoggedIn());
    // The request to end the application is delivered through the main loop, so it arrives only
    // when pending work is processed. The hook is removed after that and not before.
    Core::processPending();
    impLoginService::SetTerminateRequest(nullptr);
    EXPECT_EQ(LoginTests::TerminateRequests, 1);
    bool reported = false;
    // The report of the final failure wraps the reason given by the authenticator, so the text is
    // searched for and not compared as a whole.
    for (const auto& report : Framework.Errors->Reports)
        if (report.ErrorNo == 1895) {
            reported = true;
            EXPECT_NE(report.Message.find("Another user with the login name " + LoginTests::ProcessLogin() +
                                          " already exists.  Please ask the windows administrator"),
                      std::string::npos)
                << report.Message;
        }
    EXPECT_TRUE(reported);
}

TEST_F(PasswordLogin, TheElectronicRecordsCheckHoldsStoredAccountsToTheirFirstNames) {
    const std::string login = LoginTests::ProcessLogin();
    ASSERT_FALSE(login.empty());
    Intf<IEMUser> me;
    // The user has the account's login name and its credential, and only the name differs from the
    // account's full name. This leaves the name as the one reason for a refusal.
    Prepare(false, "", "", [&] {
        me = Security()->AddUser("Me Self", login, intCredentials::DigestPassword("x"), "Local Administrator", {}, false,
                                 false);
        Rtl::As<IEMList>(me->GetCredientialList())
            ->Add(Rtl::As<IEMRoot>(Schema()->CreateObject("WindowsCred", nullptr, "")).get(), true);
        Mgr->SaveObject(me.get(), "", false);
    });
    // The first login of the run by password; then the electronic-records authenticator.
    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 0) << LastMessage;
    Context->Logout();
    Service->ChooseAuthenticator("FDAWindowsAuthenicator");
    // Stored under the account with another name than the account's full name: refused.
    LastMessage.clear();
    EXPECT_EQ(Try("", ""), 1828);
    EXPECT_FALSE(Context->GetLoggedIn());
    // The test makes sense only on an account whose full name is not the stored one, so this is
    // asserted before the message is judged.
    ASSERT_NE(LoginTests::ProcessFullName(), "Me Self");
    EXPECT_EQ(LastMessage.rfind("Your user name has changed, FDA restrictions prohibit this.  Please ask the windows "
                                "administrator to change your name back",
                                0),
              0u)
        << LastMessage;
}

namespace LoginTests {
// The account authenticator with the command line's "LoginTo" argument of the test's choice.
class TLoginToAuthenticator : public TWindowsAuthenticator {
    // The login service makes the authenticator from its class name, so a test cannot reach the
    // instance beforehand. The argument is static for that reason, and a test that sets it has to
    // clear it.
    TN_CLASS(TLoginToAuthenticator, TWindowsAuthenticator)
public:
    static inline std::string Argument;

protected:
    std::string LoginToArgument() override { return Argument; }
};
const Rtl::TClassRegistrar RegisterLoginTo(TLoginToAuthenticator::StaticClass());

// The electronic-records authenticator on an account whose full name is the test's choice.
class TNamedAccountAuthenticator : public TFDAWinAuthenticator {
    // Replaces the account's full name by a static value and leaves the comment empty, so the name
    // checks can be tested on any machine. The checks themselves are those of the base class.
    TN_CLASS(TNamedAccountAuthenticator, TFDAWinAuthenticator)
public:
    static inline std::string FullName;

protected:
    void GetAccountFullNameAndComment(std::string& aFullName, std::string& aComment, const std::string&,
                                      const std::string&) override {
        aFullName = FullName;
        aComment.clear();
    }
};
const Rtl::TClassRegistrar RegisterNamedAccount(TNamedAccountAuthenticator::StaticClass());

// Takes part in the login service's authenticators without being one of the authentication service's.
class TZDOnlyAuthenticator : public TNelkoIntfRoot, public IZDAuthenticator {
    // Lacks IQAAuthenticator on purpose, so that the service can create it but has to refuse it.
    TN_CLASS(TZDOnlyAuthenticator, TNelkoIntfRoot, IZDAuthenticator)
    TN_FORWARD_INELKOINTFROOT(TNelkoIntfRoot)
public:
    bool GetRetryMultipleLocations() override { return false; }
    bool GetRetrySingleLocation() override { return false; }
    void Initialize(IObjectServerInfo*, const std::string&) override {}
    void Loaded() override {}
    void Shutdown() override {}
};
const Rtl::TClassRegistrar RegisterZDOnly(TZDOnlyAuthenticator::StaticClass());
} // namespace LoginTests

TEST_F(PasswordLogin, WithTwoKnownServersTheAccountLoginAsksForOneUnlessTheCommandLineNamesIt) {
    Prepare(false);
    Intf<IObjectServerInfo> info = Provider->GetObjectServerInfo();
    // A second known server in the service's configuration (the same store under another name).
    Intf<IVodConfigFolder> second =
        Framework.ConfigFolder("KORAL_ObjectPersistence")->GetFolderByName("KnownServers")->CreateFolder("Server");
    second->SetValueByName("Name", "Lab 2");
    second->SetValueByName("Location", Location);
    // The new record counts at once, without the service being loaded again. With two servers the
    // account login has a choice to ask about.
    ASSERT_EQ(info->GetObjectServerList().size(), 2u);
    // The first login of the run by password.
    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 0) << LastMessage;
    Context->Logout();
    LoginTests::TLoginToAuthenticator::Argument.clear();
    Service->ChooseAuthenticator("TLoginToAuthenticator");

    // Asked: the server offered is the default; the one chosen becomes the default.
    Handler->Calls = 0;
    Handler->Server = "Lab 2";
    Try("", "");
    if (Context->GetLoggedIn()) Context->Logout();
    // One question, and it concerned only the server. The login's own outcome depends on the
    // account and is ignored, but the chosen server has become the default.
    EXPECT_EQ(Handler->Calls, 1);
    EXPECT_EQ(Handler->Defaults, (std::vector<std::string>{"Lab"}));
    EXPECT_EQ(info->GetDefServerName(), "Lab 2");
    // Not confirmed, or a server that is not known.
    Handler->Confirmation = 0;
    // A cancelled question and an unknown server have different errors. The unknown name still
    // becomes the default, as the check after it shows.
    EXPECT_EQ(Try("", ""), 1832);
    Handler->Confirmation = 1;
    Handler->Server = "Nowhere";
    EXPECT_EQ(Try("", ""), 1830);
    EXPECT_EQ(info->GetDefServerName(), "Nowhere");
    // A known server on the command line: no question.
    Handler->Calls = 0;
    // Matches the server "Lab" without regard to case, and the default then keeps the text as it
    // was given.
    LoginTests::TLoginToAuthenticator::Argument = "lab";
    Try("", "");
    if (Context->GetLoggedIn()) Context->Logout();
    EXPECT_EQ(Handler->Calls, 0);
    EXPECT_EQ(info->GetDefServerName(), "lab");
    // An unknown one on the command line: asked as without it.
    LoginTests::TLoginToAuthenticator::Argument = "Elsewhere";
    // The unknown name is ignored and the question asked. The answer, not the argument, becomes
    // the default.
    Handler->Server = "Lab";
    Try("", "");
    if (Context->GetLoggedIn()) Context->Logout();
    EXPECT_EQ(Handler->Calls, 1);
    EXPECT_EQ(info->GetDefServerName(), "Lab");
    // The argument is static and would otherwise reach the tests that follow.
    LoginTests::TLoginToAuthenticator::Argument.clear();
    // Without a login handler the question cannot be asked.
    Context = Nelko()->GetQAAS()->CreateLoginContext("Main");
    // Made by hand instead of through Try, because Try would supply the login handler whose
    // absence is tested.
    Context->SetSecurityPolicy(Intf<IQASecurityPolicy>(Rtl::New<TQASecurityPolicy>()).get());
    EXPECT_EQ(ErrorNumberOf<ENelkoException>([&] { Context->Login(); }), 1831);
}

TEST_F(PasswordLogin, TheElectronicRecordsCheckRefusesAStoredAccountWhoseLoginNameChanged) {
    const std::string login = LoginTests::ProcessLogin();
    ASSERT_FALSE(login.empty());
    std::string upper = login;
    // The cast to unsigned char is needed because toupper is not defined for negative values,
    // which a plain char can have.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // An account name without small letters would leave nothing to test, so this is checked first.
    ASSERT_NE(upper, login);
    Prepare(false, "", "", [&] {
        // Stored under the account, with the login name in other case than the account's.
        Intf<IEMUser> me = Security()->AddUser("Me Self", upper, intCredentials::DigestPassword("x"),
                                               "Local Administrator", {}, false, false);
        Rtl::As<IEMList>(me->GetCredientialList())
            ->Add(Rtl::As<IEMRoot>(Schema()->CreateObject("WindowsCred", nullptr, "")).get(), true);
        Mgr->SaveObject(me.get(), "", false);
    });
    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 0) << LastMessage;
    Context->Logout();
    // The full name is set to the stored one, so the check of the name passes and only the login
    // name is left to object to.
    LoginTests::TNamedAccountAuthenticator::FullName = "Me Self";
    Service->ChooseAuthenticator("TNamedAccountAuthenticator");
    EXPECT_EQ(Try("", ""), 1828);
    EXPECT_FALSE(Context->GetLoggedIn());
    EXPECT_EQ(LastMessage.rfind("Your login name has changed, FDA restrictions prohibit this.  Please ask the windows "
                                "administrator to change your login name back to it's value when you first ran the "
                                "software",
                                0),
              0u)
        << LastMessage;
}

TEST_F(PasswordLogin, TheElectronicRecordsCheckRefusesANewAccountWhoseNameIsTaken) {
    Prepare(false, "", "", [&] {
        Security()->AddUser("Pat Doe", "pat", intCredentials::DigestPassword("x"), "Local Administrator", {}, false,
                            false);
    });
    EXPECT_EQ(Try("bob", LoginTests::BobPassword), 0) << LastMessage;
    Context->Logout();
    Service->ChooseAuthenticator("TNamedAccountAuthenticator");
    // Names compare without regard to case.
    LoginTests::TNamedAccountAuthenticator::FullName = "PAT DOE";
    // The check searches by name, so the user has to be found before the login is tried. "PAT DOE"
    // must then collide with "Pat Doe".
    ASSERT_TRUE(Eventually([&] { return Finder->FindUserByName("Pat Doe"); }));
    EXPECT_EQ(Try("", ""), 1828);
    EXPECT_FALSE(Context->GetLoggedIn());
    EXPECT_EQ(LastMessage, "Another user with the name \"PAT DOE\" already exists. Please ask the windows administrator "
                           "to change your name to one not already used by the software");
    // A full name nobody has passes the check (what the commit then makes of the account is the manager's).
    LoginTests::TNamedAccountAuthenticator::FullName = "Quinn Free";
    LastMessage.clear();
    // The result is left open, because the name check is only one of the hurdles. The test merely
    // makes sure that no message about a taken name appears.
    Try("", "");
    EXPECT_EQ(LastMessage.find("already exists"), std::string::npos) << LastMessage;
    if (Context->GetLoggedIn()) Context->Logout();
}

TEST_F(PasswordLogin, NewAuthenticatorsNeedTheAuthenticationInterfaceAndServerInformation) {
    Prepare(false);
    EXPECT_EQ(ErrorNumberOf<ENelkoException>([&] { Service->NewAuthenticator(Mgr.get(), "TZDOnlyAuthenticator"); }),
              1836);
    EXPECT_EQ(TnTest::MessageOf<ENelkoException>([&] { Service->NewAuthenticator(Mgr.get(), "TZDOnlyAuthenticator"); }),
              "Authenticator does not support the IQAAuthenticator interface.");
    // A manager made without a provider has no server information, which an authenticator needs to
    // be initialised.
    Intf<IPersistenceMgr> bare(static_cast<IPersistenceMgr*>(Rtl::New<TPersistenceMgr>(nullptr, "Bare")));
    EXPECT_EQ(TnTest::MessageOf<ENelkoException>([&] { Service->NewAuthenticator(bare.get(), "VantorAuthenticator"); }),
              "PersistenceMgr has no object server information, unable to create authenticator.");
    EXPECT_EQ(ErrorNumberOf<ENelkoException>([&] { Service->NewAuthenticator(bare.get(), "VantorAuthenticator"); }),
              1835);
    // A made one is registered for the manager's login context, and is not the service's own.
    Intf<IQAAuthenticator> made = Service->NewAuthenticator(Mgr.get(), "VantorAuthenticator");
    ASSERT_TRUE(made);
    auto* service = dynamic_cast<TLoginService*>(Service.get());
    EXPECT_NE(Rtl::As<IInterface>(service->GetAuthenticator()).get(), Rtl::As<IInterface>(made).get());
    // The caller owns the new authenticator and shuts it down itself, since the service does not
    // use it as its own.
    Rtl::As<IZDAuthenticator>(made)->Shutdown();
}

TEST_F(PasswordLogin, SessionsLogInAndOutOnTheMainManagerAndOnTheirOwn) {
    Prepare(false);
    {
        // Made without a location, the session works on the main manager. The block ends its life
        // before the next session is made.
        Intf<TPersSession> session(Rtl::New<TPersSession>());
        EXPECT_EQ(session->GetServerName(), "Lab");
        EXPECT_FALSE(session->GetIsLoggedIn());
        EXPECT_TRUE(session->Logout()); // not logged in: nothing to do
        // The first login of the run ends in a final failure: reported, not raised, and the end requested.
        LoginTests::TerminateRequests = 0;
        impLoginService::SetTerminateRequest(&LoginTests::CountTerminateRequest);
        EXPECT_FALSE(session->Login("bob", "wrong"));
        // Delivers the request to end the application, which waits in the main loop, so that it is
        // counted before the hook is removed.
        Core::processPending();
        impLoginService::SetTerminateRequest(nullptr);
        EXPECT_EQ(LoginTests::TerminateRequests, 1);
        // Later refusals are raised.
        EXPECT_EQ(ErrorNumberOf<ENelkoException>([&] { session->Login("bob", "wrong"); }), 1821);
        EXPECT_FALSE(session->GetIsLoggedIn());
        // The refused attempts leave the session usable: the right password still works. A second
        // login returns false and keeps the first.
        EXPECT_TRUE(session->Login("bob", LoginTests::BobPassword));
        EXPECT_TRUE(session->GetIsLoggedIn());
        EXPECT_FALSE(session->Login("bob", LoginTests::BobPassword)); // already logged in
        EXPECT_EQ(session->GetSecurityMgr()->GetActiveUser()->GetLoginName(), "bob");
        EXPECT_TRUE(session->GetFolderSystem()->GetRoot());
        EXPECT_EQ(session->GetPersistenceMgr().get(), Mgr.get());
        EXPECT_TRUE(session->Logout());
        EXPECT_FALSE(session->GetIsLoggedIn());
    }
    {
        // A location gives the session a manager of its own, separate from the main one and with a
        // server name of its own.
        Intf<TPersSession> own(Rtl::New<TPersSession>(Location));
        EXPECT_EQ(own->GetServerName(), "VantorForSession");
        EXPECT_NE(own->GetPersistenceMgr().get(), Mgr.get());
    }
    // A login handler without a confirmation question answers nothing.
    Intf<IQAAS> qaas = Nelko()->GetQAAS();
    Intf<IQANameCallback> name = qaas->CreateNameCallback();
    Intf<TLoginHandler> quiet(Rtl::New<TLoginHandler>("bob", "pw", "Lab"));
    quiet->HandleCallbacks({Intf<IQALoginCallback>(name.get())});
    EXPECT_EQ(name->GetName(), "");
    Intf<IQAConfirmationCallback> confirm = qaas->CreateConfirmationCallback();
    // The confirmation question is what makes the handler answer. Asked with the same name
    // callback as before, it now fills in the name and confirms.
    quiet->HandleCallbacks({Intf<IQALoginCallback>(name.get()), Intf<IQALoginCallback>(confirm.get())});
    EXPECT_EQ(name->GetName(), "bob");
    EXPECT_EQ(confirm->GetConfirmation(), 1);
}

} // namespace PersistenceMgrTests

namespace PersistenceMgrTests {

TEST_F(PersistenceMgr, TheActiveUserClaimsTheActiveUserPropertyWhenItIsFree) {
    CreateDatabase();
    Intf<IAppPropertyMgr> properties = AppPropertyMgr();
    properties->Unregister("/System/ActiveUser"); // whatever an earlier test's other sessions left
    ASSERT_EQ(properties->IndexOfPath("/System/ActiveUser"), -1);
    LoginAs("admin");
    // The user takes the free path at login and gives it back at logout, where the index is -1
    // again. A missing path gives -1 and not an error.
    const std::int32_t index = properties->IndexOfPath("/System/ActiveUser");
    ASSERT_GE(index, 0);
    EXPECT_EQ(properties->GetItems(index)->GetCaption(), "Active user's property");
    EXPECT_EQ(properties->GetItems(index)->GetProperty()->GetPropertyName(), "Preferences");
    Context->Logout();
    EXPECT_EQ(properties->IndexOfPath("/System/ActiveUser"), -1);

    // Held by someone else: the user leaves it alone, also at logout.
    Intf<TAppProperty> other(Rtl::New<TAppProperty>());
    other->SetName("Someone's");
    // The path is occupied under another caption, by which the test recognises afterwards that
    // nobody has replaced it.
    properties->Register("/System/ActiveUser", "Held", static_cast<IAppProperty*>(other.get()));
    LoginAs("admin");
    Context->Logout();
    ASSERT_GE(properties->IndexOfPath("/System/ActiveUser"), 0);
    EXPECT_EQ(properties->GetItems(properties->IndexOfPath("/System/ActiveUser"))->GetCaption(), "Held");
    // The property manager is shared by the process, so the test removes its own entry and
    // releases the manager for those that follow.
    properties->Unregister("/System/ActiveUser");
    ReleaseAppPropertyMgr();
}

// A connection opened without a persistence manager (the user finder's during a login) gets its folder objects
// from a factory that gives them none; the classes by name are the folder system's.
TEST(FolderObjects, TheFactoryWithoutAManagerMakesTheFolderClassesByName) {
    Intf<IFolderFactory> factory(Rtl::New<TFolderFactory>());
    Intf<IFolder> folder = factory->CreateFolder();
    ASSERT_TRUE(folder);
    // Without a manager the folder works on its own; code that takes such a folder must expect
    // null here.
    EXPECT_FALSE(Rtl::As<IBasePersistenceCapable>(folder)->GetPersistenceMgr());
    EXPECT_TRUE(Rtl::Supports<IObjectEntry>(factory->CreateObjectEntry()));
    EXPECT_TRUE(Rtl::Supports<ISubFolderEntry>(factory->CreateSubFolderEntry()));
    for (const char* name : {"TFolder", "TObjectEntry", "TSubFolderEntry"}) {
        // The callback makes the same classes from their names, as a loader does that has only the
        // name. These objects have no manager either.
        Intf<IInterface> made = factory->GetOnCreateObject()(name);
        ASSERT_TRUE(made) << name;
        EXPECT_FALSE(Rtl::As<IBasePersistenceCapable>(made)->GetPersistenceMgr()) << name;
    }
    // An unknown class name gives null and does not raise.
    EXPECT_FALSE(factory->CreateObject("NoSuchFolderClass"));
}

} // namespace PersistenceMgrTests
