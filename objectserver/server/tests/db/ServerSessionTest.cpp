// Clients talking to a running daemon over 127.0.0.1, as a client program does: the greeting, logins refused and
// accepted, entities and links created, read, updated, locked, archived, listed and queried, two clients
// contending for a lock, one client's changes queued for the other, and the command line where the configuration
// allows it.

#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldDaemon.h"
#include "objectserver/server/tests/db/EntityCommandsSupport.h"
#include "objectserver/testsupport/TestClient.h"
#include "objectserver/shared/pirnNotification.h"
#include "objectserver/testsupport/CapturedLog.h"
#include "objectserver/testsupport/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace BaseRuntime;
using namespace Vantor4;
using EntityCommandsTest::Char;
using EntityCommandsTest::Chunk;
using EntityCommandsTest::Data;
using EntityCommandsTest::Error;
using EntityCommandsTest::Form;
using EntityCommandsTest::Identifier;
using EntityCommandsTest::Message;
using EntityCommandsTest::Names;
using EntityCommandsTest::Parts;
using EntityCommandsTest::QuadOf;
using EntityCommandsTest::Text;
using EntityCommandsTest::TextOf;
using Rtl::Intf;
using ServerTest::TCapturedLog;
using ServerTest::TClient;

namespace {

const char* const User = "lab";
const char* const Password = "correct horse";

const std::string NamePath = "<path version=\"1.0\" alignment=\"any\"><node><TagName>name</TagName></node></path>";

std::string Sample(const std::string& name) { return "<sample><name>" + name + "</name></sample>"; }

} // namespace

class ServerSession : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override { Start("iff"); }
    void TearDown() override { Daemon = nullptr; }

    // Extra: XML inside the daemon's element; AccountSettings: the attributes of "accounts".
    void Start(const std::string& protocols, const std::string& extra = "",
               const std::string& accountSettings = "failureDelayMs=\"1\"",
               std::int32_t disconnectDelayMs = hlvWire::DisconnectDelayMs)
    {
        FObject = Rtl::New<TtcHalvernDaemon>();
        Daemon = Intf<ItcHalvernDaemon>(static_cast<ItcHalvernDaemon*>(FObject));
        FObject->SetConnectionTimes(hlvWire::ReadTimeoutMs, disconnectDelayMs);
        // A small iteration count keeps logins quick; the stored form carries it.
        const std::string text =
            "<HalvernDaemon><command><tcpip><port>0</port></tcpip><protocols>" + protocols +
            "</protocols></command><accounts " + accountSettings + "><account><user>" + User + "</user><password>" +
            ThaldAccounts::HashPassword(Password, 1000) + "</password></account></accounts>" + extra +
            "<xdmInit version=\"2\"><dbType><ibx>" + Store()->FileName() +
            "</ibx></dbType></xdmInit></HalvernDaemon>";
        Intf<ItcError> status;
        Daemon->Configure(text, status);
        ASSERT_EQ(status->GetIdentifier(), "DAEMONCONFIGED") << status->GetMessage();
        Daemon->Start();
        ASSERT_TRUE(Daemon->IsRunning());
        Prefix = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    std::uint16_t Port() const { return FObject->BoundPort(); }
    TtcHalvernDaemon& Object() const { return *FObject; }

    // The rest of the greeting after its first line, which the caller has read.
    static void FinishGreeting(TClient& client)
    {
        EXPECT_EQ(client.Line(), "iff\r\n");
        EXPECT_EQ(client.Receive(16), "Enter protocol: ");
        client.Send("iff\n");
        EXPECT_EQ(client.Line(), "OK\r\n");
    }
    // The answer to a login.
    static Chunk LoginReply(TClient& client, const std::string& user, const std::string& password)
    {
        auto request = CotcIFF::CreateInstance("LI  ");
        request->SetNextLPString(user);
        request->SetNextLPString(password);
        return Ask(client, request);
    }
    // Waits (at most 30 s) until the daemon holds that many connections.
    bool ConnectionsCome(std::size_t count) const
    {
        return Object().WaitForConnectionCount(count, std::chrono::seconds(30));
    }

    // A client that has greeted the server and logged in.
    std::unique_ptr<TClient> LoggedIn()
    {
        auto client = std::make_unique<TClient>(Port());
        EXPECT_TRUE(client->Connected);
        client->Greet();
        EXPECT_FALSE(client->Login(User, Password).empty());
        return client;
    }
    static Chunk Ask(TClient& client, const Chunk& request)
    {
        Chunk reply = client.Request(request.get());
        EXPECT_TRUE(reply) << request->GetHeader();
        return reply ? reply : CotcIFF::CreateInstance("NONE");
    }
    // The one item of a multi-item reply.
    static Chunk Only(const Chunk& reply)
    {
        auto parts = Parts(reply);
        EXPECT_EQ(parts.size(), 1u) << reply->GetHeader();
        return parts.empty() ? CotcIFF::CreateInstance("NONE") : parts[0];
    }
    std::string CreateEntity(TClient& client, const std::string& name, const std::string& xml)
    {
        const std::string id = Prefix + "." + name;
        Chunk item = Only(Ask(client, Form("FORMENE1", {Form("FORMNTT ", {Text("NTID", id), Char("ETYP", 'I'),
                                                                          Data('X', xml)})})));
        EXPECT_EQ(item->GetHeader(), "FORMNTT ") << (item->GetHeader() == "EMSG" ? Message(item) : "");
        return id;
    }
    static std::int64_t RevisionOf(const Chunk& record)
    {
        for (const Chunk& part : Parts(record))
            if (part->GetHeader() == "xREV")
                return QuadOf(part);
        return -1;
    }
    static std::string DataOf(const Chunk& record)
    {
        for (const Chunk& part : Parts(record))
            if (part->GetHeader() == "FORMDATA")
                for (const Chunk& content : Parts(part))
                    if (content->GetHeader() == "TEXT")
                        return TextOf(content);
        return {};
    }

    Intf<ItcHalvernDaemon> Daemon;
    std::string Prefix;

private:
    TtcHalvernDaemon* FObject = nullptr;
};

TEST_F(ServerSession, GreetingThenLoginRefusedAndAccepted)
{
    TClient client(Port());
    ASSERT_TRUE(client.Connected);
    client.Greet();
    Chunk before = Ask(client, CotcIFF::CreateInstance("ECHO"));
    EXPECT_EQ(Identifier(before), "NOCONNECTION");
    EXPECT_EQ(client.Login(User, "wrong"), "");
    EXPECT_EQ(client.Login("nobody", Password), "");
    auto refused = CotcIFF::CreateInstance("LI  ");
    Chunk bare = Ask(client, refused);
    EXPECT_EQ(Identifier(bare), "NOCONNECTION");
    EXPECT_EQ(Message(bare), "no connection: Login refused.");
    // The refusals left no session behind.
    EXPECT_EQ(Daemon->GetUserCount(), 0);

    const std::string session = client.Login(User, Password);
    EXPECT_EQ(session.size(), 32u) << session;
    EXPECT_EQ(Daemon->GetUserCount(), 1);
    auto echo = CotcIFF::CreateInstance("ECHO");
    echo->SetNextLPString("hello");
    Chunk echoed = Ask(client, echo);
    EXPECT_EQ(echoed->GetHeader(), "ECHO");
    echoed->Rewind();
    EXPECT_EQ(echoed->GetNextLPString(), "hello");
    Chunk logout = Ask(client, CotcIFF::CreateInstance("LO  "));
    EXPECT_EQ(Identifier(logout), "LOGOUT");
    EXPECT_TRUE(client.Closed());
}

TEST_F(ServerSession, EntitiesAndLinksAreCreatedReadUpdatedListedAndArchived)
{
    auto client = LoggedIn();
    const std::string a = CreateEntity(*client, "a", Sample("first"));
    const std::string b = CreateEntity(*client, "b", Sample("second"));

    Chunk read = Only(Ask(*client, Form("FORMERD?", {Text("NTID", a)})));
    ASSERT_EQ(read->GetHeader(), "FORMNTT ");
    EXPECT_EQ(DataOf(read), Sample("first"));
    const std::int64_t revision = RevisionOf(read);

    // Changes need the mutex lock.
    auto mutex = [&](const std::string& id) {
        Chunk locked = Only(Ask(*client, Form("FORMOLCK", {EntityCommandsTest::Lock({"E", id, "", "M"})})));
        EXPECT_EQ(Error(locked)->GetSeverity(), esSuccess) << Message(locked);
    };
    mutex(a);
    Chunk updated = Only(Ask(*client, Form("FORMEUPD", {Form("FORMNTT ", {Text("NTID", a), EntityCommandsTest::Rev(revision),
                                                                          Data('X', Sample("changed"))})})));
    ASSERT_EQ(updated->GetHeader(), "xREV") << Message(updated);
    EXPECT_GT(QuadOf(updated), revision);
    EXPECT_EQ(DataOf(Only(Ask(*client, Form("FORMERD?", {Text("NTID", a)})))), Sample("changed"));
    // A second update with the old revision is refused.
    Chunk stale = Only(Ask(*client, Form("FORMEUPD", {Form("FORMNTT ", {Text("NTID", a), EntityCommandsTest::Rev(revision),
                                                                        Data('X', Sample("lost"))})})));
    EXPECT_EQ(Identifier(stale), "BADNTTREVISION");

    const std::string link = Prefix + ".ab";
    Chunk created = Only(Ask(*client, Form("FORMLNE1", {Form("FORMLINK", {Text("LNID", link), Char("LTYP", 'O'),
                                                                          Text("NTID", a), Text("NTID", b)})})));
    ASSERT_EQ(created->GetHeader(), "FORMLINK") << Message(created);
    Chunk links = Ask(*client, Form("FORMELNK", {Text("NTID", a)}));
    ASSERT_EQ(links->GetHeader(), "LISTLINK") << Message(links);
    EXPECT_EQ(Names(links), (std::vector<std::string>{"NTID", "FORMLINK"}));
    Chunk count = Ask(*client, Form("FORMELCN", {Text("NTID", a)}));
    ASSERT_EQ(count->GetHeader(), "CNT ");
    count->Rewind();
    EXPECT_EQ(count->GetNextLong(), 1);
    Chunk linkRead = Only(Ask(*client, Form("FORMLRD?", {Text("LNID", link)})));
    EXPECT_EQ(Names(linkRead), (std::vector<std::string>{"LNID", "xREV", "LTYP", "NTID", "NTID", "FORMDATA"}));

    // An update with a change note leaves an archive entry that the change log lists.
    mutex(b);
    const std::int64_t now = RevisionOf(Only(Ask(*client, Form("FORMERD?", {Text("NTID", b)}))));
    Chunk archived = Ask(*client, Form("FORMaUPD", {Form("FORMNTT ", {Text("NTID", b), EntityCommandsTest::Rev(now),
                                                                     Data('X', Sample("archived"))}),
                                                    Data('T', "why it changed")}));
    ASSERT_EQ(archived->GetHeader(), "LISTARCH") << (archived->GetHeader() == "EMSG" ? Message(archived) : "");
    EXPECT_EQ(Names(archived), (std::vector<std::string>{"EMSG", "FORMARCH"}));
    Chunk log = Only(Ask(*client, Form("FORMaARC", {Text("NTID", b)})));
    ASSERT_EQ(log->GetHeader(), "FORMNTT ");
    EXPECT_GE(Names(log).size(), 2u);
    EXPECT_EQ(Names(log).at(1), "FORMARCH");
}

TEST_F(ServerSession, TwoClientsContendForALockAndTheOtherHearsOfChanges)
{
    auto first = LoggedIn();
    auto second = LoggedIn();
    // The second client listens before the first one changes anything.
    EXPECT_EQ(Identifier(Ask(*second, CotcIFF::CreateInstance("LSTN"))), "INTERNALOK");
    const std::string id = CreateEntity(*first, "shared", Sample("one"));

    EXPECT_EQ(Identifier(Only(Ask(*first, Form("FORMELCK", {Text("NTID", id)})))), "ENTITYLOCKED");
    Chunk refused = Only(Ask(*second, Form("FORMELCK", {Text("NTID", id)})));
    EXPECT_EQ(Error(refused)->GetSeverity(), esError) << Message(refused);
    // Nor can it take the mutex lock that a change needs while the first client holds the exclusive one.
    Chunk blocked = Only(Ask(*second, Form("FORMOLCK", {EntityCommandsTest::Lock({"E", id, "", "M"})})));
    EXPECT_EQ(Error(blocked)->GetSeverity(), esError);
    Chunk locks = Ask(*second, CotcIFF::CreateInstance("LLST"));
    ASSERT_EQ(locks->GetHeader(), "CAT LOCK");
    ASSERT_EQ(Parts(locks).size(), 1u);
    Chunk lock = Parts(locks)[0];
    lock->Rewind();
    EXPECT_EQ(lock->GetNextLPString(), "E");
    EXPECT_EQ(lock->GetNextLPString(), id);

    EXPECT_EQ(Error(Only(Ask(*first, Form("FORMEULK", {Text("NTID", id)}))))->GetSeverity(), esSuccess);
    Chunk granted = Only(Ask(*second, Form("FORMELCK", {Text("NTID", id)})));
    EXPECT_EQ(Error(granted)->GetSeverity(), esSuccess) << Message(granted);

    // Created, locked, unlocked by the first client, locked by the second: all queued for the second, in order.
    Chunk pending = Ask(*second, CotcIFF::CreateInstance("!LST"));
    ASSERT_EQ(pending->GetHeader(), "CAT !   ");
    std::vector<TpirnNotificationEvent> kinds;
    for (const Chunk& text : Parts(pending)) {
        auto record = CopirnNotification::CreateInstance(text.get());
        EXPECT_EQ(record->GetEntityID(), id);
        kinds.push_back(record->GetEventType());
    }
    EXPECT_EQ(kinds, (std::vector<TpirnNotificationEvent>{sneEntityCreate, sneEntityLock, sneEntityUnlock, sneEntityLock}));
    // Fetched once: the queue is empty now, and the first client, not listening, has nothing.
    EXPECT_TRUE(Parts(Ask(*second, CotcIFF::CreateInstance("!LST"))).empty());
    EXPECT_TRUE(Parts(Ask(*first, CotcIFF::CreateInstance("!LST"))).empty());
}

TEST_F(ServerSession, ClientsAtOnceGetTheResultsOfOneAtATimeAndHearEachObjectsChangesInOrder)
{
    constexpr int Clients = 6;
    constexpr int Rounds = 6;
    std::vector<std::unique_ptr<TClient>> clients;
    for (int c = 0; c < Clients; ++c) {
        clients.push_back(LoggedIn());
        EXPECT_EQ(Identifier(Ask(*clients.back(), CotcIFF::CreateInstance("LSTN"))), "INTERNALOK");
    }
    const std::string shared = CreateEntity(*clients[0], "shared", Sample("start"));
    const std::int64_t first = RevisionOf(Only(Ask(*clients[0], Form("FORMERD?", {Text("NTID", shared)}))));
    ASSERT_GE(first, 0);
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < Clients; ++c)
        threads.emplace_back([&, c] {
            TClient& client = *clients[static_cast<std::size_t>(c)];
            for (int round = 0; round < Rounds; ++round) {
                // An entity of its own, created beside the others.
                const std::string own = CreateEntity(client, "c" + std::to_string(c) + "r" + std::to_string(round),
                                                     Sample("own"));
                // The shared entity: the mutex lock, taken again until granted, then read, changed, let go.
                for (;;) {
                    Chunk lock = Only(Ask(client, Form("FORMOLCK", {EntityCommandsTest::Lock({"E", shared, "", "M"})})));
                    if (Identifier(lock) == "ENTITYLOCKED")
                        break;
                    EXPECT_EQ(Identifier(lock), "ENTITYISLOCKED") << Message(lock);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (++holders > 1)
                    ++overlaps;
                const std::int64_t revision = RevisionOf(Only(Ask(client, Form("FORMERD?", {Text("NTID", shared)}))));
                auto rev = CotcIFF::CreateInstance("xREV");
                rev->SetNextQuad(revision);
                Chunk updated = Only(Ask(client, Form("FORMEUPD", {Form("FORMNTT ", {Text("NTID", shared), rev,
                                                                                     Data('X', Sample("by " + own))})})));
                EXPECT_EQ(updated->GetHeader(), "xREV") << (updated->GetHeader() == "EMSG" ? Message(updated) : "");
                --holders;
                Chunk unlocked = Only(Ask(client, Form("FORMOULK", {EntityCommandsTest::Lock({"E", shared, "", "M"})})));
                EXPECT_EQ(Identifier(unlocked), "ENTITYUNLOCKED") << Message(unlocked);
                // Without the lock, a change of the shared entity is refused.
                auto stale = CotcIFF::CreateInstance("xREV");
                stale->SetNextQuad(revision + 1);
                Chunk refused = Only(Ask(client, Form("FORMEUPD", {Form("FORMNTT ", {Text("NTID", shared), stale,
                                                                                     Data('X', Sample("unlocked"))})})));
                EXPECT_EQ(refused->GetHeader(), "EMSG");
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Every change counted once: the revision went up by one per change.
    Chunk record = Only(Ask(*clients[0], Form("FORMERD?", {Text("NTID", shared)})));
    EXPECT_EQ(RevisionOf(record), first + Clients * Rounds);
    for (int c = 0; c < Clients; ++c)
        for (int round = 0; round < Rounds; ++round) {
            const std::string own = Prefix + ".c" + std::to_string(c) + "r" + std::to_string(round);
            EXPECT_EQ(DataOf(Only(Ask(*clients[0], Form("FORMERD?", {Text("NTID", own)})))), Sample("own")) << own;
        }
    // Every client heard the shared entity's story in one order: lock, change (the next revision), unlock.
    for (int c = 0; c < Clients; ++c) {
        std::vector<TpirnNotificationEvent> kinds;
        std::vector<std::int64_t> revisions;
        for (;;) {
            Chunk pending = Ask(*clients[static_cast<std::size_t>(c)], CotcIFF::CreateInstance("!LST"));
            const auto parts = Parts(pending);
            if (parts.empty())
                break;
            for (const Chunk& text : parts) {
                auto notification = CopirnNotification::CreateInstance(text.get());
                if (notification->GetEntityID() != shared)
                    continue;
                kinds.push_back(notification->GetEventType());
                if (notification->GetEventType() == sneEntityUpdate)
                    revisions.push_back(notification->GetRevision());
            }
        }
        ASSERT_EQ(kinds.size(), 1u + 3u * Clients * Rounds) << "client " << c;
        EXPECT_EQ(kinds[0], sneEntityCreate);
        for (std::size_t i = 1; i < kinds.size(); i += 3) {
            EXPECT_EQ(kinds[i], sneEntityLock) << i;
            EXPECT_EQ(kinds[i + 1], sneEntityUpdate) << i;
            EXPECT_EQ(kinds[i + 2], sneEntityUnlock) << i;
        }
        for (std::size_t i = 0; i < revisions.size(); ++i)
            EXPECT_EQ(revisions[i], first + 1 + static_cast<std::int64_t>(i));
    }
}

TEST_F(ServerSession, MalformedRequestsGetErrorRecordsAndTheConnectionGoesOn)
{
    auto client = LoggedIn();
    auto raw = [](const std::string& name, const std::string& bytes) {
        auto chunk = CotcIFF::CreateInstance(name);
        chunk->SetNextString(bytes);
        return chunk;
    };
    const struct {
        const char* What;
        Chunk Request;
    } cases[] = {
        {"unknown command", CotcIFF::CreateInstance("ZZZZ")},
        {"entity record of the wrong kind", Form("FORMENE1", {Text("NTID", "x")})},
        {"update without a revision", Form("FORMEUPD", {Form("FORMNTT ", {Text("NTID", "x")})})},
        {"data record with a bad type", Form("FORMENEW", {Form("FORMNTT ", {Text("NTID", Prefix + ".bad"),
                                                                           Form("FORMDATA", {Char("DTYP", 'Q')})})})},
        {"lock record cut short", Form("FORMOLCK", {raw("LOCK", std::string("\x00\x00\x00\x09E", 5))})},
        {"heartbeat with a foreign sub-chunk", Form("FORMHB+ ", {Text("XXXX", "")})},
        {"read of an entity that does not exist", Form("FORMERD?", {Text("NTID", Prefix + ".none")})},
        {"archive read without a revision", Form("FORMaRD?", {Text("NTID", Prefix + ".none")})},
        {"cookie without a value", Form("FORMKNEW", {Form("FORMKK  ", {Text("KKID", "k")})})},
        {"tag with a bad type letter", Form("FORMXNE1", {Form("FORMXDM1", {Text("XCID", "t"), Text("TTYP", "Q"),
                                                                          Text("PATH", NamePath)})})},
    };
    for (const auto& c : cases) {
        Chunk reply = Ask(*client, c.Request);
        // The answer, or every item of it, is an error record.
        std::vector<Chunk> records = reply->GetHeader() == "EMSG" ? std::vector<Chunk>{reply} : Parts(reply);
        ASSERT_FALSE(records.empty()) << c.What;
        for (const Chunk& record : records) {
            ASSERT_EQ(record->GetHeader(), "EMSG") << c.What << ": " << record->GetHeader();
            EXPECT_GE(Error(record)->GetSeverity(), esWarning) << c.What << ": " << Message(record);
        }
        // Nothing was created on the way, and the connection still answers.
        auto echo = CotcIFF::CreateInstance("ECHO");
        echo->SetNextLPString(c.What);
        Chunk echoed = Ask(*client, echo);
        ASSERT_EQ(echoed->GetHeader(), "ECHO") << c.What;
    }
    Chunk exists = Only(Ask(*client, Form("FORMNTT?", {Text("NTID", Prefix + ".bad")})));
    EXPECT_EQ(Identifier(exists), "BADENTITYID");
}

TEST_F(ServerSession, QueriesFindEntitiesByTaggedValues)
{
    auto client = LoggedIn();
    const std::string tag = Prefix + ".name";
    Chunk tagged = Only(Ask(*client, Form("FORMXNE1", {Form("FORMXDM1", {Text("XCID", tag), Text("TTYP", "T"),
                                                                         Text("PATH", NamePath)})})));
    ASSERT_EQ(Error(tagged)->GetSeverity(), esSuccess) << Message(tagged);
    const std::string wanted = CreateEntity(*client, "wanted", Sample("needle"));
    CreateEntity(*client, "other", Sample("hay"));
    const std::string query = "<eq><tag>" + tag + "</tag><value>needle</value></eq>";
    // The store indexes in the background: ask until the entity is found, for at most 10 s.
    std::vector<std::string> found;
    for (int attempt = 0; attempt < 200 && found.empty(); ++attempt) {
        Chunk answer = Ask(*client, Form("LISTX?OB", {Text("WIB ", ""), Text("TEXT", query)}));
        ASSERT_EQ(answer->GetHeader(), "CAT NTID") << (answer->GetHeader() == "EMSG" ? Message(answer) : "");
        for (const Chunk& id : Parts(answer))
            found.push_back(TextOf(id));
        if (found.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(found, std::vector<std::string>{wanted});
}

TEST_F(ServerSession, CommandLineOnlyWhereConfiguredAndOnlyAfterLogin)
{
    {
        TClient client(Port());
        EXPECT_EQ(client.Line(), "halvern=5.3.11\r\n");
        EXPECT_EQ(client.Line(), "iff\r\n");
        EXPECT_EQ(client.Receive(16), "Enter protocol: ");
        client.Send("cl\n");
        EXPECT_NE(client.Line().find("BADPROTOREQ"), std::string::npos);
        EXPECT_TRUE(client.Closed());
    }
    Daemon = nullptr;
    Start("iff,cl");
    TClient client(Port());
    client.Line();
    client.Line();
    client.Receive(16);
    client.Send("cl\n");
    EXPECT_EQ(client.Line(), "OK\r\n");
    const std::string prompt = "halvern> ";
    EXPECT_EQ(client.Receive(prompt.size()), prompt);
    client.Send("new entity\n");
    EXPECT_EQ(client.Line(), "ERROR: no connection: Must be logged in first. Command rejected.\r\n");
    EXPECT_EQ(client.Receive(prompt.size()), prompt);
    client.Send("login\n");
    EXPECT_EQ(client.Receive(17), "Enter user name: ");
    client.Send(std::string(User) + "\n");
    EXPECT_EQ(client.Receive(16), "Enter password: ");
    client.Send(std::string(Password) + "\n");
    EXPECT_EQ(client.Line().substr(0, 9), "SUCCESS: ");
    EXPECT_EQ(client.Receive(prompt.size()), prompt);
    client.Send("entity exists\n");
    EXPECT_EQ(client.Receive(17), "Enter entity ID: ");
    client.Send("nothing here\n");
    // The status line names the record's ID: the entity asked about.
    const std::string missing = client.Line();
    EXPECT_NE(missing.find("entity does not exist"), std::string::npos) << missing;
    EXPECT_NE(missing.find("; ID=\"nothing here\"\r\n"), std::string::npos) << missing;
}

namespace {

// A chunk header announcing Size bytes of data.
std::string Header(const char* id, std::uint32_t size)
{
    std::string bytes(id, 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((size >> shift) & 0xFF);
    return bytes;
}

Chunk RawChunk(const std::string& bytes)
{
    auto chunk = CotcIFF::CreateInstance();
    chunk->AssignAnsiString(bytes);
    return chunk;
}

} // namespace

// ---- What a peer that has not logged in may hold; short settings keep the tests quick.

TEST_F(ServerSession, BeforeLoginAChunkOverTheBoundIsRefusedByItsHeaderAndTheConnectionCloses)
{
    Daemon = nullptr;
    Start("iff", "<limits><preLoginChunkBytes>1024</preLoginChunkBytes></limits>", "failureDelayMs=\"1\"", 100);
    {
        // Exactly at the bound: read and answered (a login is needed for it), the connection goes on.
        TClient client(Port());
        client.Greet();
        Chunk reply = Ask(client, RawChunk(Header("ECHO", 1024) + std::string(1024, 'x')));
        EXPECT_EQ(Identifier(reply), "NOCONNECTION") << Message(reply);
        EXPECT_FALSE(client.Probe().empty());
    }
    // One byte over (1,025 bytes, padded 1,026), and 64 MiB: refused by the header alone (no data follows it),
    // with the transport's malformed-header record, then the connection closes.
    for (const std::uint32_t size : {1025u, 64u << 20}) {
        TClient client(Port());
        client.Greet();
        client.Send(Header("ECHO", size));
        Chunk reply = client.Next();
        ASSERT_TRUE(reply) << size;
        EXPECT_EQ(Identifier(reply), "BADIFFHEADER") << size;
        EXPECT_NE(Message(reply).find("exceeds maximum chunk size"), std::string::npos) << Message(reply);
        EXPECT_TRUE(client.WaitClosed()) << size;
    }
    // After login the transport's own limit holds.
    auto client = LoggedIn();
    auto big = RawChunk(Header("ECHO", 4096) + std::string(4096, 'y'));
    Chunk echoed = Ask(*client, big);
    EXPECT_EQ(echoed->GetHeader(), "ECHO");
    EXPECT_EQ(echoed->GetChunkSize(), 8 + 4096);
}

TEST_F(ServerSession, ConnectionsBeyondTheBoundsAreRefusedWithARecordAndHoldNoThread)
{
    Daemon = nullptr;
    TCapturedLog log;
    Start("iff", "<limits><maxUnauthenticated>3</maxUnauthenticated><maxConnections>5</maxConnections></limits>",
          "failureDelayMs=\"1\"", 100);
    // A refused peer reads the handshake's lines and then the refusal, and the server closes.
    auto refused = [&](const std::string& reason) {
        TClient client(Port());
        EXPECT_EQ(client.Line(), "halvern=5.3.11\r\n");
        EXPECT_EQ(client.Line(), "iff\r\n");
        EXPECT_EQ(client.Receive(16), "Enter protocol: ");
        const std::string line = client.Line();
        EXPECT_NE(line.find("CONNPROHIBITED"), std::string::npos) << line;
        EXPECT_NE(line.find(reason), std::string::npos) << line;
        EXPECT_TRUE(client.WaitClosed());
    };
    std::vector<std::unique_ptr<TClient>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(std::make_unique<TClient>(Port()));
        // The greeting's first line: the connection is counted.
        EXPECT_EQ(waiting.back()->Line(), "halvern=5.3.11\r\n");
    }
    // The fourth not logged in is one too many; many more silent ones get no thread either.
    refused("Too many connections not logged in (3).");
    std::vector<std::unique_ptr<TClient>> flood;
    for (int i = 0; i < 40; ++i)
        flood.push_back(std::make_unique<TClient>(Port()));
    for (auto& client : flood)
        EXPECT_TRUE(client->WaitClosed());
    EXPECT_EQ(Object().ConnectionCount(), 3u);
    EXPECT_EQ(Object().RefusedCount(), 41u);
    flood.clear();
    EXPECT_NE(log.Text().find("Too many connections not logged in (3)."), std::string::npos);

    // Logged in, a connection no longer counts among them: the next is let in.
    FinishGreeting(*waiting[0]);
    ASSERT_FALSE(waiting[0]->Login(User, Password).empty());
    auto fourth = LoggedIn();
    auto fifth = std::make_unique<TClient>(Port());
    fifth->Greet();
    EXPECT_EQ(Object().ConnectionCount(), 5u);
    EXPECT_EQ(Object().UnauthenticatedCount(), 3u);
    // Five in all, logged in or not, is the total bound.
    refused("Too many connections (5).");
    // One gone, one more is let in.
    fifth.reset();
    ASSERT_TRUE(ConnectionsCome(4));
    TClient sixth(Port());
    sixth.Greet();
    EXPECT_FALSE(sixth.Login(User, Password).empty());
}

TEST_F(ServerSession, AConnectionNotLoggedInWithinTheLoginTimeOutIsClosed)
{
    Daemon = nullptr;
    TCapturedLog log;
    Start("iff", "<limits><loginTimeoutMs>1000</loginTimeoutMs></limits>");
    // Logged in before its time-out: it stays after the time-out has passed.
    auto early = std::make_unique<TClient>(Port());
    early->Greet();
    ASSERT_FALSE(early->Login(User, Password).empty());
    // Accepted after it, one that never answers the greeting and one that never logs in.
    TClient silent(Port());
    EXPECT_EQ(silent.Line(), "halvern=5.3.11\r\n");
    TClient greeted(Port());
    greeted.Greet();
    EXPECT_EQ(greeted.Probe(), "bad command: QQQQ");
    // Each is told why, in the form of where it is, and closed.
    EXPECT_EQ(silent.Line(), "iff\r\n");
    EXPECT_EQ(silent.Receive(16), "Enter protocol: ");
    const std::string line = silent.Line();
    EXPECT_NE(line.find("NOCONNECTION, no connection: Not logged in within 1000 ms; the connection is closed."),
              std::string::npos)
        << line;
    EXPECT_TRUE(silent.WaitClosed());
    Chunk record = greeted.Next();
    ASSERT_TRUE(record);
    EXPECT_EQ(Message(record), "no connection: Not logged in within 1000 ms; the connection is closed.");
    EXPECT_TRUE(greeted.WaitClosed());
    auto echo = CotcIFF::CreateInstance("ECHO");
    echo->SetNextLPString("still here");
    Chunk echoed = Ask(*early, echo);
    EXPECT_EQ(echoed->GetHeader(), "ECHO");
    EXPECT_NE(log.Text().find("Not logged in within 1000 ms; the connection is closed."), std::string::npos)
        << log.Text();
    EXPECT_TRUE(ConnectionsCome(1));
}

TEST_F(ServerSession, AnAccountIsLockedAfterARunOfFailuresUntilTheLockExpires)
{
    Daemon = nullptr;
    TCapturedLog log;
    Start("iff", "", "failureDelayMs=\"1\" lockoutFailures=\"3\" lockoutMs=\"1000\"");
    TClient client(Port());
    client.Greet();
    const std::string refused = "no connection: Login refused.";
    const std::string locked = "no connection: Login refused: the account is locked after too many failed logins.";
    // One failure short of the run: the right password still logs in, and the run starts again.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Message(LoginReply(client, User, "wrong guess")), refused);
    {
        TClient other(Port());
        other.Greet();
        EXPECT_FALSE(other.Login(User, Password).empty());
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Message(LoginReply(client, User, "wrong guess")), refused);
    // Locked: the right password is refused too, with its own text.
    EXPECT_EQ(Message(LoginReply(client, User, Password)), locked);
    const std::string text = log.Text();
    EXPECT_NE(text.find("The account \"lab\" is locked for 1000 ms after 3 failed logins in a row."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("wrong guess"), std::string::npos);
    EXPECT_EQ(text.find(Password), std::string::npos);
    // The lock ends by itself.
    std::string session;
    for (int attempt = 0; attempt < 40 && session.empty(); ++attempt) {
        Chunk reply = LoginReply(client, User, Password);
        if (reply->GetHeader() == "SNID") {
            reply->Rewind();
            session = reply->GetNextUPString();
        } else {
            ASSERT_EQ(Message(reply), locked);
        }
    }
    EXPECT_EQ(session.size(), 32u);
}

TEST_F(ServerSession, ParallelGuessesFromOneAddressShareItsDelay)
{
    Daemon = nullptr;
    Start("iff", "", "failureDelayMs=\"100\"");
    constexpr int Guessers = 4;
    std::vector<std::unique_ptr<TClient>> clients;
    for (int i = 0; i < Guessers; ++i) {
        clients.push_back(std::make_unique<TClient>(Port()));
        clients.back()->Greet();
    }
    std::atomic<bool> go{false};
    std::atomic<int> refusedCount{0};
    std::vector<std::thread> threads;
    for (auto& client : clients)
        threads.emplace_back([&, raw = client.get()] {
            while (!go)
                std::this_thread::yield();
            if (raw->Login(User, "guess").empty())
                ++refusedCount;
        });
    const auto started = std::chrono::steady_clock::now();
    go = true;
    for (auto& thread : threads)
        thread.join();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(refusedCount, Guessers);
    // No guess is checked before the delay of the one before has passed, and each refusal is held back by its
    // own: the fourth is checked 100 + 200 + 400 ms after the first at the earliest and answered 800 ms later.
    // Checked side by side, all four would have been answered within 800 ms.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1450));
}

TEST_F(ServerSession, PadBytesSentAreZero)
{
    auto client = LoggedIn();
    // The echo of an odd-sized chunk whose pad byte is not zero; the connection goes on in step.
    client->Send(Header("ECHO", 1) + "x\x7F");
    EXPECT_EQ(client->Receive(10), Header("ECHO", 1) + std::string("x\0", 2));
    client->Send(Header("ECHO", 3) + "abc\x01");
    EXPECT_EQ(client->Receive(12), Header("ECHO", 3) + std::string("abc\0", 4));
    EXPECT_FALSE(client->Probe().empty());
}
