// The object-server database adapter against a real Vantor4: the daemon in this process over a store database
// in a temporary folder, or the program started as a child by the adapter itself; a scripted peer on a loopback
// socket plays an older server. The server account comes from settings stores in the test's folder.

#include "persistence/impVantor2Database.h"

#include "persistence/client/qdCookie.h"
#include "persistence/client/tcDovra.h"

#include "foundation/framework/config/uVodConfig.h"
#include "foundation/testsupport/CapturedLog.h"
#include "objectserver/server/haldAccounts.h"
#include "objectserver/shared/pirnUtil.h"
#include "objectserver/testsupport/RunningDaemon.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "platform/rtl/Packages.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/FreePort.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace DatabaseAdapterTests {
using namespace BaseStore;
using namespace BaseRuntime;
using Rtl::Intf;

// The daemon that SetUp starts knows this one account. A login therefore succeeds when a settings
// store holds exactly this pair under the adapter's location; the tests move or spoil the pair to
// show which store was read.
const char* const User = "lab";
const char* const Password = "correct horse";

// The number, user message and message of the EDatabase a call raises.
struct TRaised {
    // Number stays 0 and the strings stay empty when the call raises nothing, so a test that
    // expects an error number such as 101802 also fails when no exception comes.
    std::int32_t Number = 0;
    std::string Message, UserMessage, Class;
};
// The handler takes EDatabase by reference, so derived classes such as ELockError end here too and
// Class tells them apart. An exception of another family is not caught and fails the calling test.
TRaised Raised(const std::function<void()>& f) {
    TRaised r;
    try {
        f();
    } catch (const EDatabase& e) {
        r.Number = e.ErrorNo();
        r.Message = e.Message();
        r.UserMessage = e.UserMessage();
        r.Class = e.ClassName();
    }
    return r;
}

// Settings stores of both scopes in a temporary folder, for the test's lifetime.
class TSettingsFolders {
public:
    // The folders belong to the process, not to an adapter, so an object of this class has to
    // exist before an account is written or an adapter connects.
    TSettingsFolders() {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
    }
    // This body runs before the member Temp is destroyed, so the settings let go of its folder
    // while Temp still exists.
    ~TSettingsFolders() {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }
    // ASSERT_TRUE leaves just this function when it fails; the calling test goes on and then fails
    // at its login. The store object ends with the call, before an adapter looks for the account.
    static void WriteAccount(Settings::TRootKey root, const std::string& location, const std::string& user,
                             const std::string& password) {
        Settings::TSettingsStore store(root);
        ASSERT_TRUE(store.OpenKey(impVantor2Database::AccountKey(location), true));
        store.WriteString("UserName", user);
        store.WriteString("Password", password);
    }
    TnTest::TempFolder Temp;
};

// The caller has to keep the returned reference as long as the adapter works with the folder,
// since NewAdapter takes a raw pointer.
Intf<IVodConfigFolder> Config(std::initializer_list<std::pair<const char*, std::string>> values) {
    Intf<IVodConfigFolder> folder(Rtl::New<TVodConfigFolder>());
    for (const auto& [name, value] : values) folder->SetValueByName(name, value);
    return folder;
}

// The location is set here because Connect looks up the account by it. The adapter comes back
// disconnected, and without a second argument it has no configuration.
Intf<TVantorDatabase> NewAdapter(const std::string& location, IVodConfigFolder* config = nullptr) {
    Intf<TVantorDatabase> db(Rtl::New<TVantorDatabase>(config));
    db->SetLocation(location);
    return db;
}

// Parts missing from a location fall back one by one: "srv1:7000" changes the command port and
// leaves the notify port at 20282. Heartbeat texts become milliseconds, "01:00:05" being 3605
// seconds and so 3605000; a text that is no time gives one hour.
TEST(DatabaseAdapterUnits, LocationsPortsAccountKeysAndHeartbeat) {
    struct {
        const char* Location;
        const char *Host, *Command, *Notify;
    } locations[] = {{"srv1", "srv1", "20281", "20282"},
                     {"srv1:7000", "srv1", "7000", "20282"},
                     {"srv1:7000:7001", "srv1", "7000", "7001"},
                     {"127.0.0.1:9", "127.0.0.1", "9", "20282"}};
    for (const auto& c : locations) {
        auto l = impVantor2Database::SplitLocation(c.Location);
        EXPECT_EQ(l.Host, c.Host) << c.Location;
        EXPECT_EQ(l.Command, c.Command) << c.Location;
        EXPECT_EQ(l.Notify, c.Notify) << c.Location;
    }
    EXPECT_EQ(impVantor2Database::AccountKey("srv1:7000"), "\\Software\\Thermion7\\Vantor4\\Accounts\\srv1:7000");
    // A backslash separates the levels of a key path, so one inside a location is turned into a
    // slash and the account stays a single level below Accounts.
    EXPECT_EQ(impVantor2Database::AccountKey("a\\b"), "\\Software\\Thermion7\\Vantor4\\Accounts\\a/b");
    struct {
        const char* Text;
        std::int64_t Ms;
    } heartbeats[] = {{"00:30:00", 1800000}, {"01:00:05", 3605000}, {"", 3600000}, {"no time", 3600000}};
    for (const auto& h : heartbeats) EXPECT_EQ(impVantor2Database::HeartbeatInterval(h.Text), h.Ms) << h.Text;
}

TEST(DatabaseAdapterUnits, ServiceMakesAdaptersForALocation) {
    // The lookup goes by the registered name; nil means that the class was not registered in this
    // program.
    EXPECT_NE(Rtl::GetClass("Vantor_Database"), nullptr);
    Intf<IDatabaseService> service(Rtl::New<TVantorDatabaseService>());
    Intf<IDatabase> db = service->RequestDatabase("srv1:7000");
    EXPECT_EQ(db->GetLocation(), "srv1:7000");
    EXPECT_FALSE(db->GetIsConnected());
    EXPECT_FALSE(db->GetAuditTrailEnabled());
    ASSERT_NE(db->GetParams(), nullptr);
    EXPECT_EQ(db->GetParams()->Count(), 0);
    // Disconnected: the connected-only operations refuse.
    TRaised r = Raised([&] { db->Login("u1", "Ann"); });
    // The exception carries two texts: Message names the refused method, UserMessage leaves such
    // detail out.
    EXPECT_EQ(r.Number, 101802);
    EXPECT_EQ(r.Message, "Attempted to call method Login while the Database was disconnected!");
    EXPECT_EQ(r.UserMessage, "Not connected to Vantor");
    db->Disconnect(); // nothing to do
}

// A fatal result means the connection is gone; other results are checked against the accepted severities.
TEST(DatabaseAdapterUnits, ResultChecks) {
    // The results are made by hand and the adapter is never connected, so the checks are tested
    // without a server. The message is put together from the caller's text, the severity, the
    // result's own text and its id, as in "Unable to read - ERROR: no such entity; ID="e1"".
    auto db = NewAdapter("srv1");
    auto fatal = CotcError::CreateInstance("OQTS", "DVR", "LOST", esFatal, "socket closed", "");
    TRaised r = Raised([&] { db->CheckConnection(fatal.get()); });
    EXPECT_EQ(r.Number, 101804);
    EXPECT_EQ(r.Message, "Lost connection with Vantor.  Error message: \"FATAL: socket closed\".");
    EXPECT_EQ(r.UserMessage, "Lost connection with Vantor.\r\n\r\nPlease export modified objects before logging out "
                             "or closing the application.");
    auto failure = CotcError::CreateInstance("OQTS", "DVR", "BADENTITYID", esError, "no such entity", "e1");
    r = Raised([&] { db->Check(failure.get(), {esSuccess, esInformational}, "Unable to read"); });
    EXPECT_EQ(r.Number, 100);
    EXPECT_EQ(r.Message, "VANTOR Error -- Unable to read - ERROR: no such entity; ID=\"e1\"");
    // The template argument picks the exception class. The same failure raised EDatabase's text
    // above; here the class name proves that callers can catch lock trouble separately.
    r = Raised([&] { db->Check<ELockError>(failure.get(), {esSuccess}, "Unable to lock Entity"); });
    EXPECT_EQ(r.Class, "ELockError");
    auto fine = CotcError::CreateInstance("OQTS", "DVR", "OK", esInformational, "", "");
    // This call stands outside Raised on purpose: an exception here would end the test as a
    // failure.
    db->Check(fine.get(), {esSuccess, esInformational}, "never raised");
    db->CheckConnection(failure.get()); // not fatal: passes
}

class DatabaseAdapter : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override {
        // The daemon opens the store by its file name and reports the port it listens on, from
        // which the adapter's location is built. A fatal failure in SetUp keeps the test body from
        // running, while TearDown still runs.
        Server = std::make_unique<ServerTest::TRunningDaemon>(Store()->FileName(), User, Password);
        ASSERT_TRUE(Server->Running());
        Location = "127.0.0.1:" + std::to_string(Server->Port());
    }
    // The daemon goes before the settings folders and the base class's store, which are destroyed
    // after TearDown.
    void TearDown() override { Server.reset(); }
    TSettingsFolders Settings;
    std::unique_ptr<ServerTest::TRunningDaemon> Server;
    std::string Location;
};

// The steps build on each other: each changes the stores that the next one starts from. The same
// adapter is refused three times and then connects, so Connect has to read the account anew at
// every attempt.
TEST_F(DatabaseAdapter, ConnectsWithTheAccountOfItsLocationOnly) {
    TnTest::TCapturedLog log;
    auto db = NewAdapter(Location);
    // No account anywhere: the server refuses the login.
    TRaised r = Raised([&] { db->Connect(); });
    EXPECT_EQ(r.Number, 101806);
    // rfind with start position 0 can match at the beginning only, which makes it a test for a
    // prefix; the server's own words after it are left open.
    EXPECT_EQ(r.Message.rfind("VANTOR Error -- ", 0), 0u) << r.Message;
    EXPECT_EQ(r.UserMessage, "Unable to connect to Vantor at location \"" + Location + "\"!");
    EXPECT_FALSE(db->GetIsConnected());
    // A wrong password.
    TSettingsFolders::WriteAccount(Settings::TRootKey::CurrentUser, Location, User, "wrong horse");
    EXPECT_EQ(Raised([&] { db->Connect(); }).Number, 101806);
    // The right account of another location does not count.
    TSettingsFolders::WriteAccount(Settings::TRootKey::LocalMachine, "srv1", User, Password);
    EXPECT_EQ(Raised([&] { db->Connect(); }).Number, 101806);
    // The machine's account is used when the user's file is readable by others (it is then not trusted).
    TSettingsFolders::WriteAccount(Settings::TRootKey::LocalMachine, Location, User, Password);
    ::chmod(Settings::StoreFileName(Settings::TRootKey::CurrentUser).c_str(), 0644);
    // The user's store still holds "wrong horse" at this point, so a login that succeeds must have
    // passed over it and used the machine's account.
    db->Connect();
    EXPECT_TRUE(db->GetIsConnected());
    db->Disconnect();
    EXPECT_FALSE(db->GetIsConnected());
    // The user's own private account comes first.
    ::chmod(Settings::StoreFileName(Settings::TRootKey::CurrentUser).c_str(), 0600);
    TSettingsFolders::WriteAccount(Settings::TRootKey::CurrentUser, Location, User, Password);
    TSettingsFolders::WriteAccount(Settings::TRootKey::LocalMachine, Location, User, "stale");
    // Now the machine's password is the wrong one and the user's the right one, the reverse of the
    // step before. Connecting proves the order of the two stores and not merely that one of them
    // works.
    db->Connect();
    ASSERT_TRUE(db->GetIsConnected());
    // Connected: no second connect, no other location.
    r = Raised([&] { db->Connect(); });
    EXPECT_EQ(r.Number, 101803);
    EXPECT_EQ(r.Message, "Attempted to call method Connect while the Database was connected!");
    // Setting the location the adapter already has is allowed while connected; a different one
    // raises 101803 and leaves the old location in place.
    db->SetLocation(Location);
    EXPECT_EQ(Raised([&] { db->SetLocation("srv2"); }).Number, 101803);
    EXPECT_EQ(db->GetLocation(), Location);

    // The login names the session; another client reads the name back from the session cookies.
    db->Login("UID-1", "Ann Lee");
    EXPECT_EQ(db->GetUserId(), "UID-1");
    TqdReadCookieResults cookies;
    Intf<ItcError> error;
    // The cookies are read through the adapter's own client. A match needs both the name and this
    // session's id, so a cookie that another session left with the same name does not count.
    db->GetClient()->ReadAllCookiesByID({"UserName"}, cookies, error);
    ASSERT_TRUE(qdUtil::Succeeded(error.get())) << error->GetMessage();
    bool found = false;
    for (const auto& c : cookies)
        if (c.Cookie && c.Cookie->GetValue() == "Ann Lee" && c.Cookie->GetSessionID() == db->GetClient()->GetSessionID())
            found = true;
    EXPECT_TRUE(found);
    db->Disconnect();
    // The password never reached the log.
    EXPECT_EQ(log.Text().find(Password), std::string::npos);
    EXPECT_EQ(log.Text().find("wrong horse"), std::string::npos);
}

TEST_F(DatabaseAdapter, HeartbeatIntervalFromTheConfiguration) {
    TSettingsFolders::WriteAccount(Settings::TRootKey::CurrentUser, Location, User, Password);
    // A new adapter is made for each text because the configuration is handed over at
    // construction. "00:30:00" is 30 * 60 * 1000 = 1800000; the unreadable text falls back to one
    // hour, 3600000.
    for (auto [text, ms] : {std::pair<const char*, std::int32_t>{"00:30:00", 1800000}, {"no time", 3600000}}) {
        auto config = Config({{"HeartbeatTimeout", text}});
        auto db = NewAdapter(Location, config.get());
        db->Connect();
        Intf<ItcThreadedInteger> status;
        Intf<ItcError> error;
        db->GetClient()->GetHeartbeatStatus(status, error);
        ASSERT_TRUE(status && status->GetAssigned()) << text;
        EXPECT_EQ(status->GetValue(true), ms) << text;
        db->Disconnect();
    }
}

// The script leaves a marker file when it runs, so the missing file shows that nothing was
// started. The first case has both paths but a host under ".invalid", a name reserved never to
// resolve; the second is local but lacks the configuration path.
TEST_F(DatabaseAdapter, NoLocalStartForAnotherHostOrWithoutBothPaths) {
    TSettingsFolders::WriteAccount(Settings::TRootKey::CurrentUser, "nohost.invalid:1", User, Password);
    const std::string marker = Settings.Temp.File("started");
    std::ofstream(Settings.Temp.File("fake.sh")) << "#!/bin/sh\ntouch '" << marker << "'\nexit 0\n";
    ::chmod(Settings.Temp.File("fake.sh").c_str(), 0700);
    auto config = Config({{"VantorExePath", Settings.Temp.File("fake.sh")}, {"VantorConfFilePath", "x.conf"}});
    auto db = NewAdapter("nohost.invalid:1", config.get());
    db->SetLocalServerStartWait(10);
    EXPECT_EQ(Raised([&] { db->Connect(); }).Number, 101806);
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Local, but only one of the two paths.
    const int port = TnTest::FreePort();
    auto half = Config({{"VantorExePath", Settings.Temp.File("fake.sh")}});
    auto db2 = NewAdapter("127.0.0.1:" + std::to_string(port), half.get());
    db2->SetLocalServerStartWait(10);
    // Nothing listens on the free port, so the connection fails and the adapter reaches the point
    // where it would start a server. A pid of 0 says that it started none.
    EXPECT_EQ(Raised([&] { db2->Connect(); }).Number, 101806);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(db2->GetStartedServerPid(), 0);
}

TEST_F(DatabaseAdapter, ALocalStartThatServesNothingIsTriedOnceMore) {
    // A "server" that records how it was started and ends with 0 without listening.
    const std::string record = Settings.Temp.File("args.txt");
    // The script writes each argument followed by a bar and then its working folder. It appends,
    // so a second start would show as a second line in the record.
    std::ofstream(Settings.Temp.File("fake.sh"))
        << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << record << "'\npwd >> '" << record << "'\nexit 0\n";
    ::chmod(Settings.Temp.File("fake.sh").c_str(), 0700);
    const int port = TnTest::FreePort();
    const std::string location = "localhost:" + std::to_string(port);
    // The blank and the semicolon would split this value if a shell read it; arriving as one
    // argument it shows that no shell took part.
    auto config = Config({{"VantorExePath", Settings.Temp.File("fake.sh")},
                          {"VantorConfFilePath", "my server.conf; rm -rf /"}});
    auto db = NewAdapter(location, config.get());
    db->SetLocalServerStartWait(200);
    TRaised r = Raised([&] { db->Connect(); });
    EXPECT_EQ(r.Number, 101806);
    EXPECT_EQ(r.UserMessage, "Unable to connect to Vantor at location \"" + location + "\"!");
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    // Started once, from an argument vector (the configuration path is one argument, nothing of it ran), in the
    // program's folder.
    EXPECT_EQ(text.str(), "-f|my server.conf; rm -rf /|" + std::filesystem::canonical(Settings.Temp.Path()).string() + "\n");
}

TEST_F(DatabaseAdapter, StartsTheLocalServerProgramWhenItDoesNotAnswer) {
    const int port = TnTest::FreePort();
    const std::string conf = Settings.Temp.File("server.conf");
    // Port, user and password must agree with the location and the account written below. The file
    // gets the password as a hash while the settings store gets it in the clear. The stream is a
    // temporary, so the file is complete and closed at the end of the statement, before the server
    // reads it.
    std::ofstream(conf) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HalvernDaemon>\n  <command><tcpip><port>"
                        << port << "</port></tcpip></command>\n  <accounts><account><user>" << User
                        << "</user><password>" << Vantor4::ThaldAccounts::HashPassword(Password, 1000)
                        << "</password></account></accounts>\n  <xdmInit version=\"2\"><dbType><ibx>"
                        << Settings.Temp.File("child.fdb") << "</ibx></dbType></xdmInit>\n</HalvernDaemon>\n";
    // The server refuses a configuration others may change, whatever the umask the tests run with.
    std::filesystem::permissions(conf, std::filesystem::perms::group_write | std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    const std::string location = "127.0.0.1:" + std::to_string(port);
    TSettingsFolders::WriteAccount(Settings::TRootKey::CurrentUser, location, User, Password);
    auto config = Config({{"VantorExePath", Rtl::ProgramFolder() + "/Vantor4"}, {"VantorConfFilePath", conf}});
    auto db = NewAdapter(location, config.get());
    // The child's own settings stay in the test's folder; no display: it runs headless.
    ::setenv("XDG_CONFIG_HOME", Settings.Temp.File("child-config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", Settings.Temp.File("child-machine").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The adapter waits this long, unconditionally, before it connects: a busy machine needs several seconds to
    // start the server and create its database.
    db->SetLocalServerStartWait(10000);
    // An exception is recorded here instead of ending the test, because a server that was already
    // started still has to be stopped below.
    try {
        db->Connect();
    } catch (const EDatabase& e) {
        ADD_FAILURE() << e.ErrorNo() << " " << e.Message();
    }
    const pid_t pid = db->GetStartedServerPid();
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(db->GetIsConnected());
    db->Disconnect();
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        // Signal 0 sends nothing and merely asks whether the process exists. The loop waits up to
        // 200 * 50 ms, ten seconds. A child that has ended but has not been waited for still
        // counts as existing, so this also needs the child to be reaped.
        for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_NE(::kill(pid, 0), 0) << "the started server outlived its test";
    }
}

// An older server (no query differences) is refused with its version in the message.
TEST(DatabaseAdapterPeer, AnOlderServerIsRefused) {
    TSettingsFolders settings;
    // The peer plays one connection in a fixed order: greeting, protocol line, login answered with
    // a session id, version question answered with 5.3.1. The adapter must then give up by itself.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::listen(listener, 1);
    // The address was bound with port 0, which lets the system choose a free port; getsockname
    // writes the chosen one back for the location.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string location = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    TSettingsFolders::WriteAccount(Settings::TRootKey::CurrentUser, location, "u", "p");
    // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE would
    // end the whole test program.
    auto send = [](int fd, const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); };
    // From here on the test uses EXPECT and no ASSERT: leaving early would destroy a thread that
    // has not been joined, which terminates the program.
    std::thread peer([&] {
        int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) return;
        // The five-second limit on receiving keeps a silent adapter from blocking the join at the
        // end.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        send(fd, "halvern=5.3.1\r\niff\r\nEnter protocol: ");
        char c;
        // The protocol line is read byte by byte up to its line end, so that no byte of the login
        // chunk behind it is swallowed.
        while (::recv(fd, &c, 1, 0) == 1 && c != '\n') {
        }
        send(fd, "OK\r\n");
        Intf<ItcIFF> request;
        Vantor4::pirnUtil::TCPIPReadIFF(fd, request, 5000); // the login
        auto session = CotcIFF::CreateInstance("SNID");
        session->SetNextString("S1");
        send(fd, Vantor4::pirnUtil::ChunkBytes(session.get()));
        Vantor4::pirnUtil::TCPIPReadIFF(fd, request, 5000); // the version question
        auto version = CotcIFF::CreateInstance("VER ");
        for (const char* part : {"OQTS", "HALD", "Vantor", "5.3.1"}) version->SetNextLPString(part);
        auto list = CotcIFF::CreateInstance("CAT VER ");
        list->SetNextChunk(version.get());
        send(fd, Vantor4::pirnUtil::ChunkBytes(list.get()));
        // The peer keeps its end open until the adapter closes the connection or the receive limit
        // passes, so the refusal comes from the version and not from a lost connection.
        while (::recv(fd, &c, 1, 0) > 0) {
        }
        ::close(fd);
    });
    auto db = NewAdapter(location);
    TRaised r = Raised([&] { db->Connect(); });
    EXPECT_EQ(r.Number, 101808);
    EXPECT_EQ(r.Message, "Vantor (version 5.3.1) at location " + location +
                             " is not compatible with this version of sub8_tests!\r\n\r\nYou must install a newer "
                             "version of Vantor!");
    EXPECT_FALSE(db->GetIsConnected());
    ::shutdown(listener, SHUT_RDWR);
    // If the adapter never connected, the peer would still be waiting in accept; shutting the
    // listener down first wakes it on Linux, and it returns on the negative descriptor.
    peer.join();
    ::close(listener);
}

} // namespace DatabaseAdapterTests
