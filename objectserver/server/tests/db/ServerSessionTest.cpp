// Clients talking to a running daemon over 127.0.0.1, as a client program does: the greeting, logins refused and
// accepted, entities and links created, read, updated, locked, archived, listed and queried, two clients
// contending for a lock, one client's changes queued for the other, and the command line where the configuration
// allows it.

#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldDaemon.h"
#include "objectserver/server/tests/db/EntityCommandsSupport.h"
#include "objectserver/testsupport/TestClient.h"
#include "objectserver/shared/pirnNotification.h"
#include "objectserver/testsupport/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

    void Start(const std::string& protocols)
    {
        FObject = Rtl::New<TtcHalvernDaemon>();
        Daemon = Intf<ItcHalvernDaemon>(static_cast<ItcHalvernDaemon*>(FObject));
        // A small iteration count keeps logins quick; the stored form carries it.
        const std::string text =
            "<HalvernDaemon><command><tcpip><port>0</port></tcpip><protocols>" + protocols +
            "</protocols></command><accounts failureDelayMs=\"1\"><account><user>" + User + "</user><password>" +
            ThaldAccounts::HashPassword(Password, 1000) +
            "</password></account></accounts><xdmInit version=\"2\"><dbType><ibx>" + Store()->FileName() +
            "</ibx></dbType></xdmInit></HalvernDaemon>";
        Intf<ItcError> status;
        Daemon->Configure(text, status);
        ASSERT_EQ(status->GetIdentifier(), "DAEMONCONFIGED") << status->GetMessage();
        Daemon->Start();
        ASSERT_TRUE(Daemon->IsRunning());
        Prefix = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    std::uint16_t Port() const { return FObject->BoundPort(); }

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
