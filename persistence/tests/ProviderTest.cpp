// The persistence service's small classes: known object servers in the configuration, the protected default
// password, the object cache, requested new items and the persistence manager's articles.

#include "persistence/impDUDuvProvider.h"
#include "persistence/uWindowsUtils.h"
#include "platform/rtl/Lists.h"

#include "foundation/framework/config/uVodConfig.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace ProviderTests {

using namespace BaseStore;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// Runs f and turns the outcome into a number that can be compared: the ErrorNo of an
// ENelkoException, or 0 when f returns normally. Exceptions of other types pass through and fail
// the calling test, so a result of 0 means that nothing was thrown or that the exception carried
// the number 0.
std::int32_t ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ENelkoException& e) {
        return e.ErrorNo();
    }
    return 0;
}

// A stored object that is only an id.
class TCachedObject : public TIntfPersistent, public IBasePersistenceCapable {
    TN_CLASS(TCachedObject, TIntfPersistent, IBasePersistenceCapable)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    explicit TCachedObject(std::string id = "") : Id(std::move(id)) {}
    std::string Id;
    // These overrides hand the call on to TIntfPersistent unchanged, so that the class has one
    // definition for each call and adds no behaviour of its own.
    void Assign(Rtl::TPersistent* s) override { TIntfPersistent::Assign(s); }
    void AssignTo(Rtl::TPersistent* d) override { TIntfPersistent::AssignTo(d); }
    void AssignIntf(IIntfPersistent* s) override { TIntfPersistent::AssignIntf(s); }
    void AssignIntfTo(Rtl::TPersistent* d) override { TIntfPersistent::AssignIntfTo(d); }
    Rtl::Intf<IIntfPersistent> Clone(bool c) override { return TIntfPersistent::Clone(c); }
    bool Equals(IIntfPersistent* o) override { return TIntfPersistent::Equals(o); }
    bool EquivalentTo(IIntfPersistent* o) override { return TIntfPersistent::EquivalentTo(o); }
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* o) override { return o == this; }
    bool SameInstance(IIntfPersistent* o) override { return TIntfPersistent::SameInstance(o); }
    bool GetIsPersistent() override { return true; }
    std::string GetName() override { return Id; }
    std::string GetObjClass() override { return "Thing"; }
    std::string GetObjectId() override { return Id; }
    std::string GetOwnerId() override { return {}; }
    Intf<IPersistenceMgr> GetPersistenceMgr() override { return nullptr; }
    std::int64_t GetRevision() override { return 0; }
};

// Each call makes a new instance, even for an id used before. The cast settles which base the
// pointer refers to, since the object is also a TIntfPersistent.
Intf<IBasePersistenceCapable> Obj(const std::string& id) {
    return Intf<IBasePersistenceCapable>(static_cast<IBasePersistenceCapable*>(Rtl::New<TCachedObject>(id)));
}

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings root for the current user is moved into the temporary folder before the
        // configuration is created, so the tests work on a fresh folder instead of the account's
        // real settings.
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Config = Intf<TVodConfiguration>(Rtl::New<TVodConfiguration>());
        Root = Config->GetRoot();
    }
    // The folder is set by a global call that outlives the fixture, so without this step it would
    // still name this test's temporary folder after the test has ended.
    void TearDown() override { Settings::SetFolder(Settings::TRootKey::CurrentUser, ""); }
    // Builds a new reader over the shared Root each time. A value seen through a second Info()
    // therefore came from the configuration and not from the memory of the first.
    Intf<TObjectServerInfo> Info() { return Intf<TObjectServerInfo>(Rtl::New<TObjectServerInfo>(Root.get())); }
    // Writes the entry straight into the configuration, which lets a test store a ServiceName;
    // AddObjectServer does not write one. Each call adds another folder called "Server", so
    // entries are told apart by their Name value and not by folder name.
    void AddServer(const std::string& name, const std::string& location, const std::string& service) {
        Intf<IVodConfigFolder> server = Root->ForceFolderPath("KnownServers")->CreateFolder("Server");
        server->SetValueByName("Name", name);
        server->SetValueByName("Location", location);
        server->SetValueByName("ServiceName", service);
    }

    // Members are destroyed in reverse order, so Root and Config are released before the temporary
    // folder goes.
    TnTest::TempFolder Temp;
    Intf<TVodConfiguration> Config;
    Intf<IVodConfigFolder> Root;
};

TEST_F(ProviderTest, KnownServersInTheConfiguration) {
    // With no servers stored yet, reading gives an empty name and an empty list instead of an
    // error.
    EXPECT_EQ(Info()->GetDefServerName(), "");
    EXPECT_TRUE(Info()->GetObjectServerList().empty());

    AddServer("Lab", "localhost:3031", "Vantor");
    // Differs from the first entry only in letter case. Searching for "lab" below returns
    // localhost:3031 and not other:1, so the search ignores case and the first match wins, while
    // the list still holds both.
    AddServer("LAB", "other:1", "");
    Root->ForceFolderPath("KnownServers")->SetValueByName("ActiveServer", "Lab");
    Root->SetValueByName("Username", "operator");
    auto info = Info();
    EXPECT_EQ(info->GetDefServerName(), "Lab");
    EXPECT_EQ(info->GetDefUsername(), "operator");
    TOServerRecord record;
    ASSERT_TRUE(info->FindObjectServer("lab", record));
    EXPECT_EQ(record.Location, "localhost:3031");
    EXPECT_EQ(record.ServiceName, "Vantor");
    EXPECT_FALSE(info->FindObjectServer("none", record));
    ASSERT_EQ(info->GetObjectServerList().size(), 2U);

    TOServerRecord added{"New", "host:9", "Ignored"};
    info->AddObjectServer(added);
    ASSERT_TRUE(info->FindObjectServer("New", record));
    EXPECT_EQ(record.Location, "host:9");
    EXPECT_EQ(record.ServiceName, ""); // not written
    TOServerRecord changed{"New", "host:10", ""};
    // Saving under an existing name updates that entry: the location goes from host:9 to host:10.
    // A name that is not stored raises 1855 and is not taken as a request to add it.
    info->SaveObjectServer("New", changed);
    ASSERT_TRUE(info->FindObjectServer("New", record));
    EXPECT_EQ(record.Location, "host:10");
    EXPECT_EQ(ErrorOf([&] { info->SaveObjectServer("Gone", changed); }), 1855);
    EXPECT_EQ(TnTest::MessageOf<EExperimentProvider>([&] { info->RemoveObjectServer("Gone"); }),
              "No experiment server with id = Gone.");
    // The removal is tried twice because each helper reports one side of the exception, first the
    // text and then the number.
    EXPECT_EQ(ErrorOf([&] { info->RemoveObjectServer("Gone"); }), 1854);
    info->RemoveObjectServer("New");
    EXPECT_FALSE(info->FindObjectServer("New", record));
    // Saving the default writes ActiveServer to the configuration, whereas SetDefServerName
    // changes just that one object. That is why a fresh Info() still answers "LAB".
    info->SaveDefaultObjectServer("LAB");
    EXPECT_EQ(Root->GetFolderByName("KnownServers")->DefaultValueByName("ActiveServer", ""), "LAB");
    info->SetDefServerName("memory only");
    EXPECT_EQ(Info()->GetDefServerName(), "LAB");
}

TEST_F(ProviderTest, TheDefaultPasswordIsKeptProtected) {
    Root->SetValueByName("Password", "plain old");
    EXPECT_EQ(Info()->GetDefPassword(), "plain old"); // older files hold it in plain text

    const std::string stored = impDUDuvProvider::ProtectSecret("S3cret pass");
    // Searching backwards from position 0 can match only at the very start, so this checks for the
    // prefix that marks a protected value.
    EXPECT_EQ(stored.rfind("aesgcm:", 0), 0U);
    EXPECT_EQ(stored.find("S3cret"), std::string::npos);
    EXPECT_NE(impDUDuvProvider::ProtectSecret("S3cret pass"), stored); // a new nonce each time
    struct stat info {};
    ASSERT_EQ(stat(impDUDuvProvider::KeyFileName().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: the key file is readable and
    // writable by its owner alone, and the folder around it is closed to others as well.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    ASSERT_EQ(stat(Temp.File("user").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    Root->SetValueByName("Password", stored);
    EXPECT_EQ(Info()->GetDefPassword(), "S3cret pass");
    // An empty secret survives the round trip, yet the bare prefix is refused below, so protecting
    // an empty string must yield more than the prefix.
    EXPECT_EQ(impDUDuvProvider::UnprotectSecret(impDUDuvProvider::ProtectSecret("")), "");

    // A damaged value, or one made under another key, is refused with a clear error that shows none of it.
    std::string damaged = stored;
    // Swaps in a character that is certain to differ: A becomes B, and anything else becomes A.
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
    for (const std::string& bad : {damaged, std::string("aesgcm:not base64!"), std::string("aesgcm:")}) {
        const std::string message = TnTest::MessageOf<EExperimentProvider>([&] { impDUDuvProvider::UnprotectSecret(bad); });
        EXPECT_EQ(message, "The stored password could not be read: it was protected for another user or is damaged.");
    }
    // Truncating an existing file keeps its permissions, so the refusal that follows is due to the
    // changed key and not to the file mode. The temporary stream closes at the end of the
    // statement, which puts the new key on disk before the next call.
    std::ofstream(impDUDuvProvider::KeyFileName(), std::ios::binary | std::ios::trunc) << std::string(32, 'k');
    EXPECT_EQ(ErrorOf([&] { impDUDuvProvider::UnprotectSecret(stored); }), 1856);
    chmod(impDUDuvProvider::KeyFileName().c_str(), 0644); // a key others can read is not used
    // ProtectSecret runs first as the inner call, so the error may come from either function; both
    // need the key.
    EXPECT_EQ(ErrorOf([&] { impDUDuvProvider::UnprotectSecret(impDUDuvProvider::ProtectSecret("x")); }), 1856);
}

TEST_F(ProviderTest, TheObjectCache) {
    Intf<IInterface> hold;
    auto* cache = Rtl::New<TEMObjectCache>();
    auto first = Obj("abc");
    EXPECT_EQ(cache->Add(first.get()), first);
    EXPECT_EQ(cache->FindObject("ABC"), first);
    auto replacement = Obj("abc");
    // Adding an id that is already cached replaces the instance, so the count stays at 1.
    cache->Add(replacement.get());
    EXPECT_EQ(cache->Count(), 1);
    EXPECT_EQ(cache->FindObject("abc"), replacement);
    // Another instance of the same id leaves the cached one in place.
    EXPECT_EQ(cache->Remove(first.get()), 0);
    EXPECT_EQ(cache->FindObject("abc"), replacement);
    EXPECT_EQ(cache->Remove(Obj("zzz").get()), -1);
    // The same id in other letters found another instance: a fault of the caller.
    EXPECT_THROW(cache->Remove(Obj("ABC").get()), Rtl::EAssertionFailed);
    EXPECT_EQ(cache->Remove(replacement.get()), 0);
    EXPECT_FALSE(cache->FindObject("abc"));
    cache->Add(Obj("b").get());
    cache->Add(Obj("a").get());
    // The result is the position of the entry in id order, not in order of adding: "b" went in
    // first but sits at 1, after "a" at 0. An id that is not found gives -1.
    EXPECT_EQ(cache->RemoveId("b"), 1);
    EXPECT_EQ(cache->RemoveId("b"), -1);
    // Null objects and empty ids count as errors of the caller and raise an assertion, unlike an
    // unknown id, which is an ordinary -1.
    EXPECT_THROW(cache->Add(nullptr), Rtl::EAssertionFailed);
    EXPECT_THROW(cache->Remove(static_cast<IBasePersistenceCapable*>(nullptr)), Rtl::EAssertionFailed);
    EXPECT_THROW(cache->RemoveId(""), Rtl::EAssertionFailed);
    cache->Free();
}

TEST_F(ProviderTest, ArticlesAndRequestedItems) {
    Intf<TRequestNewObjectsArticle> request(Rtl::New<TRequestNewObjectsArticle>());
    EXPECT_EQ(request->GetAuthor(), "PersistenceMgr");
    EXPECT_EQ(request->GetName(), "DBCreateNewObjects");
    request->AddNewFolder("Kits", "admin", "/Root");
    request->AddNewObject("kit.kxo", "admin", "/Root/Kits");
    request->AddNewFolder("More", "", "/Root");
    // Folders and objects are kept in separate lists with their own indexes. "More" is folder 1
    // although an object was added before it, and "kit.kxo" is object 0. With one object stored,
    // index 1 is past the end and raises.
    ASSERT_EQ(request->GetRequestedFolderCount(), 2);
    EXPECT_EQ(request->GetRequestedFolderInfo(1)->GetName(), "More");
    EXPECT_EQ(request->GetRequestedObjectInfo(0)->GetFileName(), "kit.kxo");
    EXPECT_EQ(request->GetRequestedObjectInfo(0)->GetDestination(), "/Root/Kits");
    EXPECT_EQ(request->GetRequestedFolderInfo(0)->GetOwnerName(), "admin");
    EXPECT_THROW(request->GetRequestedObjectInfo(1), Rtl::EListError);

    struct TCase {
        Intf<IPubArticle> Article;
        const char* Author;
        const char* Name;
    } cases[] = {
        {Intf<IPubArticle>(static_cast<IPersistenceEventArticle*>(Rtl::New<TPersistenceEventArticle>())), "PersistenceMgr", "ObjectEvent"},
        {Intf<IPubArticle>(static_cast<IPersistenceNotificationArticle*>(Rtl::New<TPersistenceNotificationArticle>())), "PersistenceMgr", "ObjectNotification"},
        {Intf<IPubArticle>(static_cast<IPersistenceDBEventArticle*>(Rtl::New<TPersistenceDBEventArticle>())), "PersistenceMgr", "DBEvent"},
        {Intf<IPubArticle>(static_cast<INewObjectFailureArticle*>(Rtl::New<TNewObjectFailureArticle>())), "PersistenceMgr", "DbCreateNewObjFailures"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Article->GetAuthor(), c.Author);
        EXPECT_EQ(c.Article->GetName(), c.Name);
    }
    auto notification = Rtl::As<IPersistenceNotificationArticle>(cases[1].Article);
    notification->SetID("X1");
    notification->SetNotificationType(snDeletedObject);
    EXPECT_EQ(notification->GetID(), "X1");
    EXPECT_EQ(notification->GetNotificationType(), snDeletedObject);
    Rtl::As<INewObjectFailureArticle>(cases[3].Article)->GetErrors()->Add("kit.kxo: not found");
    // The count is read through a second GetErrors call, so both calls must give the same list and
    // not a fresh copy.
    EXPECT_EQ(Rtl::As<INewObjectFailureArticle>(cases[3].Article)->GetErrors()->Count(), 1);

    Intf<TNameOkayArticle> okay(Rtl::New<TNameOkayArticle>());
    EXPECT_EQ(okay->GetAuthor(), "ExpProvider");
    EXPECT_EQ(okay->GetName(), "NameOkay");
    // Both flags start as false, so an article that nobody has answered does not read as approval
    // of the name.
    EXPECT_FALSE(okay->GetHandled());
    EXPECT_FALSE(okay->GetNameOkay());
    EXPECT_EQ(intDUDuvProvider::ExperimentFolderName(), "Experiments");
}

} // namespace ProviderTests

namespace AccountRoutineTests {

using namespace BaseStore;

TEST(AccountRoutines, TheProcessAccountItsNamesAndThePeopleAccounts) {
    std::string sid, login, domain;
    ASSERT_TRUE(uWindowsUtils::GetCurrentUserInfo(sid, login, domain));
    // The expected values come from the system itself, so the test holds on whatever account runs
    // it. The id is a fixed prefix followed by the effective uid: uid 1000 gives S-1-22-1-1000.
    EXPECT_EQ(sid, "S-1-22-1-" + std::to_string(static_cast<unsigned long>(geteuid())));
    const passwd* account = getpwuid(geteuid());
    ASSERT_TRUE(account);
    EXPECT_EQ(login, account->pw_name);
    char host[256] = {};
    // The last byte is held back and stays zero, so the name is terminated even if it gets cut
    // short.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(domain, host);

    // Full name and comment from the account's comment field.
    std::string full = "untouched", comment = "untouched";
    uWindowsUtils::GetUserFullNameAndComment(full, comment, login, "");
    const std::string gecos = account->pw_gecos ? account->pw_gecos : "";
    // The full name is the part before the first comma: "Lab User,Room 4" gives "Lab User".
    // Without a comma, find returns npos and substr keeps the whole text.
    EXPECT_EQ(full, gecos.substr(0, gecos.find(',')));
    // A blank user name leaves both untouched; an unknown account raises with the system's text.
    std::string a = "a", b = "b";
    uWindowsUtils::GetUserFullNameAndComment(a, b, "  ", "");
    EXPECT_EQ(a, "a");
    EXPECT_EQ(b, "b");
    EXPECT_FALSE(TnTest::MessageOf<ENetUserInfo>([&] {
                     uWindowsUtils::GetUserFullNameAndComment(a, b, "no-such-account-here", "");
                 }).empty());
    EXPECT_EQ(uWindowsUtils::ErrorText(ENOENT), std::string(strerror(ENOENT)));

    // People accounts: uid 1000 or more with a login shell, as the account database lists them.
    Rtl::TStringList listed;
    uWindowsUtils::GetUserList(&listed, "");
    std::vector<std::string> expected;
    // Rewinds the account database, whose read position is shared by the whole process, so that
    // the walk starts at the first entry whatever was read before.
    setpwent();
    while (const passwd* p = getpwent()) {
        const std::string shell = p->pw_shell ? p->pw_shell : "";
        // Looking for "nologin" anywhere in the path covers the different folders it is installed
        // in. An account with no shell entry is left out too.
        if (p->pw_uid >= 1000 && !shell.empty() && shell.find("nologin") == std::string::npos && shell != "/bin/false" &&
            shell != "/usr/bin/false")
            expected.emplace_back(p->pw_name);
    }
    endpwent();
    // Stops the test on a count mismatch, since the loop below indexes both lists together. The
    // names must also come in database order.
    ASSERT_EQ(listed.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < listed.Count(); ++i) EXPECT_EQ(listed.Get(i), expected[static_cast<std::size_t>(i)]);
}

} // namespace AccountRoutineTests
