// The client facade against a real object server started in this process over a store database in a temporary
// folder, talking over 127.0.0.1: handshake and features, logins, shared-memory transfers, every family of
// operations, and notifications delivered on the main loop.

#include "objectserver/shared/qdError.h"
#include "objectserver/testsupport/RunningDaemon.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "persistence/client/qdCPIFF.h"
#include "persistence/client/qdArchive.h"
#include "persistence/client/qdCookie.h"
#include "persistence/client/qdData.h"
#include "persistence/client/qdObjects.h"
#include "persistence/client/qdTag.h"
#include "persistence/client/qdTagOld.h"
#include "persistence/client/tcDovra.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::Intf;
using Vantor4::ItcHalvernDaemon;

namespace {

// The fixture starts the server with this pair and Connected logs in with it, so both sides must
// keep using the same constants. The handshake test also searches the captured log for the
// password text, so it should stay a phrase that could not turn up there by chance.
const char* const User = "lab";
const char* const Password = "correct horse";

std::string Sample(const std::string& name) { return "<sample><name>" + name + "</name></sample>"; }

Intf<IqdData> Note(const std::string& text) { return CoqdData::CreateInstance(dtText, text); }

std::string Why(const Intf<ItcError>& e) { return e ? e->GetIdentifier() + " " + e->GetMessage() : "<none>"; }

// Used where only success matters and not which identifier came back. Tests that care about the
// exact outcome compare GetIdentifier or GetMessage themselves.
bool Ok(const Intf<ItcError>& e) { return qdUtil::Succeeded(e.get()); }

} // namespace

// Gives each test its own running server over the store file of the base class, and keeps hold of
// the clients the test makes. The usual path is Connected, which goes through NewClient and
// Configuration to reach the port of the current Server; Create then stores objects under names
// made unique by Prefix.
class ClientServer : public StoreTest::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        Server = std::make_unique<ServerTest::TRunningDaemon>(Store()->FileName(), User, Password);
        // A fatal failure here makes the framework skip the test body but still run TearDown,
        // which copes with a null Daemon and an empty client list.
        ASSERT_TRUE(Server->Running());
        Daemon = Server->Daemon();
        // The test's own name leads every id built by the helpers, so entity "a" of the link test
        // becomes "LinksJoinEntitiesAndAreListedCountedAndLocked.a".
        Prefix = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override
    {
        // The order matters: the references to the clients go while the server is still up, then
        // the extra reference to the daemon, and the object that runs the daemon last. The locals
        // of the test body are already gone by now, so this list holds the test's remaining client
        // references.
        Clients.clear();
        Daemon = nullptr;
        Server.reset();
    }

    std::string Configuration() const
    {
        // The port is read from the running server on each call, so a test that replaces Server
        // gets the new port without further changes. The command element accepts a number written
        // as text, which is what is passed here.
        return tcDovra::CreateConfigurationString("127.0.0.1", std::to_string(Server->Port()));
    }

    // A configured facade, not connected.
    Intf<IqdClient> NewClient()
    {
        auto client = CoqdClient::CreateInstance();
        Intf<ItcError> error;
        client->Configure(Configuration(), error);
        // Configure hands back an error object on success too, with the identifier "CONFIGURED",
        // which is why it is dereferenced without a null check.
        EXPECT_EQ(error->GetIdentifier(), "CONFIGURED") << Why(error);
        // The fixture shares ownership, so a client lives on until TearDown even if the test drops
        // its own reference earlier.
        Clients.push_back(client);
        return client;
    }
    Intf<IqdClient> Connected()
    {
        auto client = NewClient();
        client->SetAccount(User, Password);
        Intf<ItcError> error;
        client->Connect(error);
        // A function that returns a value cannot use the ASSERT macros, so a failed login is
        // recorded and the caller still receives the client, unconnected. Tests that depend on the
        // connection fail again at their next check.
        EXPECT_TRUE(Ok(error)) << Why(error);
        return client;
    }
    // Builds the entity in memory only; nothing reaches the server until a client call is given
    // it. The caller's name is not the final id, since Prefix and a dot are put before it, so use
    // GetID when addressing the entity later.
    Intf<IqdEntity> NewEntity(const std::string& name, const std::string& xml)
    {
        return CoqdEntity::CreateInstance(Prefix + "." + name, etIndependent, dtXML, xml);
    }
    // Shortcut for tests that need an entity to exist but do not test its creation. It returns the
    // full id even when the call failed; the failure itself is recorded by the expectation.
    std::string Create(IqdClient* client, const std::string& name, const std::string& xml)
    {
        auto entity = NewEntity(name, xml);
        Intf<ItcError> error;
        client->CreateEntity(entity.get(), error);
        EXPECT_TRUE(Ok(error)) << Why(error);
        return entity->GetID();
    }

    // A second reference to the daemon that Server runs, used to look at user counts and to stop
    // it. Whoever replaces Server must clear this first and fetch it again afterwards.
    Intf<ItcHalvernDaemon> Daemon;
    std::unique_ptr<ServerTest::TRunningDaemon> Server;
    std::string Prefix;
    std::vector<Intf<IqdClient>> Clients;
};

TEST_F(ClientServer, HandshakeGivesAllFeaturesAndTheLoginChecksTheAccount)
{
    // Capturing starts before the first client exists, so the log searched at the end covers both
    // the refused and the accepted logins.
    StoreTest::CapturedLog log;
    auto client = NewClient();
    Intf<ItcError> error;
    // Without an account, and with a wrong password, the server refuses and the socket closes.
    client->Connect(error);
    EXPECT_EQ(error->GetIdentifier(), "NOCONNECTION") << Why(error);
    EXPECT_FALSE(client->GetIsConnected());
    client->SetAccount(User, "wrong horse");
    client->Connect(error);
    // The reason for the refusal is only part of the message, hence the search for a substring
    // rather than a comparison.
    EXPECT_NE(error->GetMessage().find("Login refused."), std::string::npos) << Why(error);
    EXPECT_FALSE(client->GetIsConnected());
    EXPECT_TRUE(client->GetSessionID().empty());
    // Two refused logins must leave no user behind on the server; the count of 1 after the good
    // login below depends on that.
    EXPECT_EQ(Daemon->GetUserCount(), 0);

    client->SetAccount(User, Password);
    client->Connect(error);
    ASSERT_TRUE(Ok(error)) << Why(error);
    EXPECT_TRUE(client->GetIsConnected());
    EXPECT_FALSE(client->GetSessionID().empty());
    EXPECT_EQ(Daemon->GetUserCount(), 1);
    // The server announces 5.3.11: all sixteen features.
    const auto features = client->GetServerFeatures();
    // The loop relies on the enumerators being consecutive from sfNotification to
    // sfSharedMemoryTransfers. The number is streamed so that a failure names the missing feature.
    for (int f = sfNotification; f <= sfSharedMemoryTransfers; ++f)
        EXPECT_TRUE(features.Contains(static_cast<TqdServerFeature>(f))) << f;
    // Connecting again sends nothing and keeps the session.
    const std::string session = client->GetSessionID();
    client->Connect(error);
    EXPECT_EQ(error->GetIdentifier(), "ALREADYCONNECTED");
    EXPECT_EQ(client->GetSessionID(), session);
    // A second client gets a session of its own.
    auto other = Connected();
    EXPECT_NE(other->GetSessionID(), session);
    EXPECT_EQ(Daemon->GetUserCount(), 2);

    client->Disconnect();
    EXPECT_FALSE(client->GetIsConnected());
    EXPECT_TRUE(client->GetSessionID().empty());
    EXPECT_TRUE(client->GetServerFeatures().Empty());
    // The password was sent once and forgotten: a reconnect without a new account is refused.
    client->Connect(error);
    EXPECT_FALSE(Ok(error));
    // Both the accepted and the refused password are looked for, because a refusal could log what
    // was sent just as easily as a success.
    EXPECT_EQ(log.Text().find(Password), std::string::npos);
    EXPECT_EQ(log.Text().find("wrong horse"), std::string::npos);
}


TEST_F(ClientServer, AServerAtItsConnectionBoundRefusesTheHandshakeAsNotAcceptingConnections)
{
    // Replaces the server from SetUp with one that takes a single connection. The old one is taken
    // down in the same order as in TearDown before the new one is started on the same store file.
    Clients.clear();
    Daemon = nullptr;
    Server.reset();
    Server = std::make_unique<ServerTest::TRunningDaemon>(Store()->FileName(), User, Password,
                                                          "<limits><maxConnections>1</maxConnections></limits>");
    ASSERT_TRUE(Server->Running());
    Daemon = Server->Daemon();
    // Takes the only connection allowed. It has to stay connected until the second client has been
    // refused, or the bound would not be reached.
    auto first = Connected();
    ASSERT_TRUE(first->GetIsConnected());
    auto second = NewClient();
    second->SetAccount(User, Password);
    Intf<ItcError> error;
    second->Connect(error);
    // A full server is reported differently from a refused account, which gives "NOCONNECTION" in
    // the handshake test, so callers can tell the two apart.
    EXPECT_EQ(error->GetIdentifier(), "CONNPROHIBITED") << Why(error);
    EXPECT_FALSE(second->GetIsConnected());
    // The first goes on.
    EXPECT_FALSE(Create(first.get(), "after", Sample("after")).empty());
}
TEST_F(ClientServer, ConfigurationIsCheckedBeforeAnythingIsSent)
{
    // Made directly and not through NewClient, because that would hand back a client that is
    // already configured.
    auto client = CoqdClient::CreateInstance();
    Intf<ItcError> error;
    client->Connect(error);
    EXPECT_EQ(error->GetIdentifier(), "BADCONFIGURATION");
    EXPECT_EQ(error->GetMessage(), "bad configuration data: Connect called but client is not configured.");
    // Each case has one thing wrong: no hostname, a command that is neither a number nor a known
    // service name, no command at all, and a protocol in capitals, which shows that the protocol
    // is compared with case.
    struct TCase {
        std::string Xml;
        std::string Message;
    } cases[] = {
        {"<dovra><command>20281</command><protocol>iff</protocol></dovra>",
         "Could not obtain a server hostname from the configuration"},
        {"<dovra><hostname>h</hostname><command>no-such-service-here</command><protocol>iff</protocol></dovra>",
         "no-such-service-here is not a valid service name"},
        {"<dovra><hostname>h</hostname><protocol>iff</protocol></dovra>",
         "Could not obtain the port number from the configuration"},
        {"<dovra><hostname>h</hostname><command>20281</command><protocol>IFF</protocol></dovra>",
         "Unsupported protocol encountered in configuration."},
    };
    for (const auto& c : cases) {
        client->Configure(c.Xml, error);
        EXPECT_EQ(error->GetIdentifier(), "BADCONFIGURATION") << c.Xml;
        EXPECT_EQ(error->GetMessage(), "bad configuration data: " + c.Message) << c.Xml;
        // After a rejected configuration the client must still count as unconfigured. Without this
        // check a half-read configuration could be used for a connection attempt.
        client->Connect(error);
        EXPECT_EQ(error->GetMessage(), "bad configuration data: Connect called but client is not configured.");
    }
    // The host need not exist, since no Connect follows. The port is read back through the
    // development interface to show that the text "20281" was turned into a number.
    client->Configure("<dovra><hostname>h</hostname><command>20281</command><protocol>iff</protocol></dovra>", error);
    EXPECT_EQ(error->GetIdentifier(), "CONFIGURED");
    EXPECT_EQ(Intf<IqdDevelopment>(Rtl::Supports<IqdDevelopment>(client))->DevelopmentPort(), 20281);
    // XML that breaks off is tested by severity alone, so the wording of the parser's complaint is
    // left open.
    client->Configure("<dovra><hostname>", error);
    EXPECT_EQ(error->GetSeverity(), esError);
}

TEST_F(ClientServer, LargeRequestsTravelThroughSharedMemory)
{
    auto client = Connected();
    // The counter and the switch are not part of IqdClient, so the same object is asked for its
    // diagnostics interface.
    auto diagnostics = Rtl::Supports<IqdClientDiagnostics>(client);
    ASSERT_TRUE(diagnostics->SharedMemoryEnabled());
    // Sizes the whole "FORMENE1" request: the text is padded so that the chunk has the wanted length.
    auto sized = [&](const std::string& name, std::int32_t wanted) {
        auto entity = NewEntity(name, "");
        auto request = CotcIFF::CreateInstance("FORMENE1");
        request->SetNextChunk(qdCPIFF::EntityToIFF(entity.get()).get());
        // The size of the request before the filler is added. It is measured rather than written
        // down because it includes the entity's id, and with it the name of the test.
        const std::int32_t base = request->GetChunkSize();
        // The tags "<a>" and "</a>" take 7 characters, so the body as a whole is wanted - base
        // long. With a base of 300 and 32,766 wanted, 32,459 letters and 7 tag characters make
        // 32,466, and adding the base gives 32,766.
        const std::string body = "<a>" + std::string(static_cast<std::size_t>(wanted - base - 7), 'x') + "</a>";
        entity->GetData()->SetAsXML(body);
        // The request is built a second time from the filled entity to prove the sum. If the
        // encoding changes, this fails here and not as a puzzling count further down.
        request = CotcIFF::CreateInstance("FORMENE1");
        request->SetNextChunk(qdCPIFF::EntityToIFF(entity.get()).get());
        EXPECT_EQ(request->GetChunkSize(), wanted);
        return entity;
    };
    // Chunks have even sizes: 32,766 bytes is the largest request at or below the limit.
    const std::int64_t before = diagnostics->SharedMemoryRequests();
    auto small = sized("small", 32766);
    Intf<ItcError> error;
    client->CreateEntity(small.get(), error);
    ASSERT_TRUE(Ok(error)) << Why(error);
    // Counts are compared with the value taken beforehand, so requests made while connecting do
    // not matter. This request stays under the limit and must leave the counter alone; the next
    // even size, 32,768, must raise it by exactly one.
    EXPECT_EQ(diagnostics->SharedMemoryRequests(), before);
    auto large = sized("large", 32768);
    client->CreateEntity(large.get(), error);
    ASSERT_TRUE(Ok(error)) << Why(error);
    EXPECT_EQ(diagnostics->SharedMemoryRequests(), before + 1);
    // The large entity reads back whole (its reply comes back through a region too).
    Intf<IqdEntity> read;
    client->ReadEntity(large->GetID(), read, error);
    ASSERT_TRUE(Ok(error)) << Why(error);
    EXPECT_EQ(read->GetData()->GetAsXML(), large->GetData()->GetAsXML());

    // Stopped, large requests go over TCP; started again, through regions.
    client->StopSharedMemoryTransfers(error);
    EXPECT_EQ(error->GetMessage(), "connected to server: shared memory transfers disabled");
    EXPECT_FALSE(diagnostics->SharedMemoryEnabled());
    TqdUpdateResult updated;
    // The session locks the entity before changing it, as the other tests do before their updates
    // and deletes.
    client->LockEntity(large->GetID(), error);
    client->UpdateEntity(large.get(), updated);
    EXPECT_TRUE(Ok(updated.Error)) << Why(updated.Error);
    // The update carries the same large body that went through a region when the entity was
    // created. The unchanged counter therefore shows that stopping took effect and not that the
    // request was small.
    EXPECT_EQ(diagnostics->SharedMemoryRequests(), before + 1);
    client->StartSharedMemoryTransfers(error);
    EXPECT_EQ(error->GetMessage(), "connected to server: shared memory transfers negotiated");
    // Starting twice is no failure; only the message tells that nothing had to be negotiated
    // again.
    client->StartSharedMemoryTransfers(error);
    EXPECT_EQ(error->GetMessage(), "connected to server: shared memory transfers already enabled");
    // Disconnecting forgets the negotiation.
    client->Disconnect();
    EXPECT_FALSE(diagnostics->SharedMemoryEnabled());
}

TEST_F(ClientServer, EntitiesAreCreatedReadUpdatedLockedAndDeleted)
{
    auto client = Connected();
    auto other = Connected();
    Intf<ItcError> error;
    std::string id;
    // Starts at -1 so that the check for zero or more proves the call wrote the revision.
    std::int64_t revision = -1;
    auto first = NewEntity("first", Sample("one"));
    client->CreateEntity(first.get(), id, revision, error);
    ASSERT_EQ(error->GetIdentifier(), "NEWNTT") << Why(error);
    EXPECT_EQ(id, first->GetID());
    EXPECT_GE(revision, 0);

    // The list form writes ids and revisions back.
    TqdEntities more{NewEntity("second", Sample("two")), NewEntity("third", Sample("three"))};
    // Filled with a leftover error on purpose: the call has to empty the caller's list when all
    // went well, not merely append to it.
    TqdErrors cleared{Intf<ItcError>(error)};
    client->CreateEntities(more, cleared, error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    EXPECT_TRUE(cleared.empty());
    EXPECT_GE(more[1]->GetRevision(), 0);

    bool exists = false;
    client->EntityExists(id, exists, error);
    EXPECT_TRUE(exists);
    std::vector<bool> existing;
    client->EntitiesExist({id, Prefix + ".none"}, existing, error);
    EXPECT_EQ(existing, (std::vector<bool>{true, false}));

    Intf<IqdEntity> read;
    client->ReadEntity(id, read, error);
    ASSERT_EQ(error->GetIdentifier(), "READNTT") << Why(error);
    EXPECT_EQ(read->GetData()->GetAsXML(), Sample("one"));
    EXPECT_EQ(read->GetEntityType(), etIndependent);
    EXPECT_EQ(read->GetRevision(), revision);
    // Only the id and the revision are asked for, so the data must come back empty although the
    // server holds some. The same object is later turned into an update.
    client->ReadEntity(id, TqdEntityParts{epID, epRevision}, read, error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    EXPECT_EQ(read->GetID(), id);
    EXPECT_TRUE(read->GetData()->GetIsEmpty());
    TqdReadEntityResults results;
    // One missing id makes the overall error a failure, yet the results still have one entry for
    // each requested id in the order given. Callers must look at the entries and not stop at the
    // overall error.
    client->ReadEntities({id, Prefix + ".none"}, results, error);
    EXPECT_EQ(error->GetIdentifier(), "READERROR");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Entity);
    EXPECT_FALSE(results[1].Entity);
    EXPECT_EQ(results[1].Error->GetSeverity(), esError);

    // Locks and their look-ups.
    EXPECT_FALSE(client->IsEntityLocked(id));
    client->LockEntity(id, error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    // Asked from the second session, which shows that the lock is known to the server and not just
    // to its holder. IsLocked answers for the entity lock as well, while IsLinkLocked does not.
    EXPECT_TRUE(other->IsEntityLocked(id));
    EXPECT_TRUE(other->IsLocked(id));
    EXPECT_FALSE(other->IsLinkLocked(id));
    TqdLock lock;
    other->ReadEntityLock(id, lock);
    EXPECT_EQ(lock.LockType, rltEntity);
    EXPECT_EQ(lock.SessionID, client->GetSessionID());
    EXPECT_TRUE(lock.LockState.Contains(lsExclusive));
    other->LockInfo(Prefix + ".none", lock);
    // An object without a lock is reported through the lock type, since this look-up has no error
    // argument.
    EXPECT_EQ(lock.LockType, rltInvalid);
    TqdLockList locks;
    other->LockList(locks, error);
    EXPECT_EQ(error->GetIdentifier(), "DECODEOK");
    // Exactly one entry is right only because no other lock is held on this test's server at this
    // point.
    EXPECT_EQ(locks.size(), 1u);
    other->LockEntity(id, error);
    EXPECT_EQ(error->GetSeverity(), esError);

    TqdUpdateResult update;
    // The entity came from the partial read, which brought no data or type. Both are filled in
    // here before it is sent, and the revision is set to the one the creation returned.
    read->SetData(CoqdData::CreateInstance(dtXML, Sample("uno")).get());
    read->SetRevision(revision);
    read->SetEntityType(etIndependent);
    client->UpdateEntity(read.get(), update);
    EXPECT_TRUE(Ok(update.Error)) << Why(update.Error);
    EXPECT_GT(update.NewRevision, revision);
    client->UnlockEntity(id, error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    EXPECT_FALSE(client->IsLocked(id));
    TqdErrors errors;
    client->LockEntities({id, more[0]->GetID()}, errors, error);
    EXPECT_EQ(errors.size(), 2u);
    client->UnlockEntities({id, more[0]->GetID()}, errors, error);
    // The list is reused by the unlock call, so this looks at the unlock result of the second
    // entity.
    EXPECT_TRUE(Ok(errors[1])) << Why(errors[1]);

    client->LockEntity(more[1]->GetID(), error);
    client->DeleteEntity(more[1]->GetID(), error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    client->EntityExists(more[1]->GetID(), exists, error);
    EXPECT_FALSE(exists);

    // Disconnected, every operation reports it and sends nothing.
    client->Disconnect();
    client->ReadEntity(id, read, error);
    EXPECT_EQ(error->GetIdentifier(), "NOCONNECTION");
    // The variable still held an entity from before, so a null here proves that a failed read
    // clears it.
    EXPECT_FALSE(read);
    client->UpdateEntity(first.get(), update);
    EXPECT_EQ(update.NewRevision, -1);
    // A look-up that returns a plain bool has no place for an error, so without a connection it
    // throws instead of answering false.
    EXPECT_THROW(client->IsEntityLocked(id), Vantor4::EqdException);
}

TEST_F(ClientServer, LinksJoinEntitiesAndAreListedCountedAndLocked)
{
    auto client = Connected();
    const std::string a = Create(client.get(), "a", Sample("a"));
    const std::string b = Create(client.get(), "b", Sample("b"));
    // The new link carries revision -1; the real one is written into the object by CreateLink,
    // which the check for zero or more relies on.
    auto link = CoqdLink::CreateInstance(Prefix + ".ab", a, b, ltOwnership, dtText, "owns", -1);
    Intf<ItcError> error;
    client->CreateLink(link.get(), error);
    ASSERT_EQ(error->GetIdentifier(), "XDMCADDOK") << Why(error);
    EXPECT_GE(link->GetRevision(), 0);

    Intf<IqdLink> read;
    client->ReadLink(link->GetID(), read, error);
    ASSERT_TRUE(Ok(error)) << Why(error);
    EXPECT_EQ(read->GetEntityA(), a);
    EXPECT_EQ(read->GetEntityB(), b);
    EXPECT_EQ(read->GetLinkType(), ltOwnership);
    EXPECT_EQ(read->GetData()->GetAsText(), "owns");

    TqdReadLinkResults links;
    client->ReadEntityLinks(a, {}, links, error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].EntityID, a);
    EXPECT_EQ(links[0].Link->GetID(), link->GetID());
    std::int32_t count = -1;
    // The count depends on which end of the link the entity sits at. Here a is at end A, so asking
    // for end A gives 1 and asking for end B gives 0.
    client->ReadEntityLinkCount(a, {elEntityA}, count, error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    EXPECT_EQ(count, 1);
    client->ReadEntityLinkCount(a, {elEntityB}, count, error);
    EXPECT_EQ(count, 0);

    client->LockLink(link->GetID(), error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    EXPECT_TRUE(client->IsLinkLocked(link->GetID()));
    // Link locks and entity locks are told apart: the id of a locked link is not reported as a
    // locked entity.
    EXPECT_FALSE(client->IsEntityLocked(link->GetID()));
    TqdLock lock;
    client->ReadLinkLock(link->GetID(), lock);
    EXPECT_EQ(lock.LockType, rltLink);
    read->SetData(CoqdData::CreateInstance(dtText, "owns more").get());
    TqdUpdateResult update;
    client->UpdateLink(read.get(), update);
    EXPECT_TRUE(Ok(update.Error)) << Why(update.Error);
    client->UnlockLink(link->GetID(), error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    TqdErrors errors;
    client->LockLinks({link->GetID()}, errors, error);
    client->UnlockLinks({link->GetID()}, errors, error);
    EXPECT_TRUE(Ok(errors[0])) << Why(errors[0]);
    // The list form has just released the link, so it is locked again before the delete.
    client->LockLink(link->GetID(), error);
    client->DeleteLink(link->GetID(), error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    client->ReadLinks({link->GetID()}, links, error);
    EXPECT_EQ(error->GetIdentifier(), "READERROR");
}

TEST_F(ClientServer, ArchiveKeepsChangeNotesAndRefusesEmptyOnes)
{
    auto client = Connected();
    auto archive = client->GetArchive();
    auto entity = NewEntity("archived", Sample("v1"));
    // Every object needs a note, and a note must say something: nothing goes to the server otherwise.
    TqdArchiveResults results;
    Intf<ItcError> error;
    // Two entities but one note: the whole batch is refused, including the entity that has a note.
    // The next call has the right number of notes, but its note is empty, and it gets the same
    // identifier.
    archive->Archive_CreateEntities({entity, NewEntity("x", "")}, {Note("one")}, results, error);
    EXPECT_EQ(error->GetIdentifier(), "EMPTYCHANGELOG");
    auto refused = archive->Archive_CreateEntity(entity.get(), CoqdData::CreateInstance().get());
    EXPECT_EQ(refused.Error->GetIdentifier(), "EMPTYCHANGELOG");
    // Starts as true so that the false below must have been written by the call. It proves that
    // neither refused attempt stored the entity.
    bool exists = true;
    client->EntityExists(entity->GetID(), exists, error);
    EXPECT_FALSE(exists);

    auto created = archive->Archive_CreateEntity(entity.get(), Note("first version").get());
    ASSERT_TRUE(Ok(created.Error)) << Why(created.Error);
    ASSERT_TRUE(created.ChangeLogEntry);
    EXPECT_EQ(created.ChangeLogEntry->GetArchiveAction(), aaCreate);
    // Kept as the key to the first version: it goes into the entity for the update and later
    // selects that version for reading and for removal.
    const std::int64_t first = created.ChangeLogEntry->GetRevision();
    entity->SetRevision(first);
    entity->SetData(CoqdData::CreateInstance(dtXML, Sample("v2")).get());
    client->LockEntity(entity->GetID(), error);
    auto updated = archive->Archive_UpdateEntity(entity.get(), Note("second version").get());
    ASSERT_TRUE(Ok(updated.Error)) << Why(updated.Error);
    client->UnlockEntity(entity->GetID(), error);

    Intf<IqdObjectChangeLog> log;
    archive->Archive_ReadEntityChangeLog(entity->GetID(), log, error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    // One entry for the creation and one for the update, the oldest first. The valid indexes are 0
    // and 1, so asking for 2 has to raise a range error.
    ASSERT_EQ(log->GetCount(), 2);
    EXPECT_EQ(log->GetItems(0)->GetData()->GetAsText(), "first version");
    EXPECT_THROW(log->GetItems(2), Rtl::ERangeError);
    Intf<IqdEntity> old;
    // The revision picks the version, so the text of the first one comes back although the entity
    // already holds "v2".
    archive->Archive_ReadEntity(entity->GetID(), old, first, error);
    ASSERT_EQ(error->GetIdentifier(), "READNTT") << Why(error);
    EXPECT_EQ(old->GetData()->GetAsXML(), Sample("v1"));

    client->LockEntity(entity->GetID(), error);
    // Removes the archived version of one revision only, which is why the log goes from two
    // entries to one and not to none.
    archive->RemoveEntityArchive(entity->GetID(), first, error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    archive->Archive_ReadEntityChangeLog(entity->GetID(), log, error);
    EXPECT_EQ(log->GetCount(), 1);

    // Links archive the same way.
    const std::string other = Create(client.get(), "other", Sample("o"));
    auto link = CoqdLink::CreateInstance(Prefix + ".link", entity->GetID(), other, ltGeneric, dtText, "l", -1);
    auto linked = archive->Archive_CreateLink(link.get(), Note("linked").get());
    ASSERT_TRUE(Ok(linked.Error)) << Why(linked.Error);
    archive->Archive_ReadLinkChangeLog(link->GetID(), log, error);
    EXPECT_EQ(log->GetCount(), 1);
    client->LockLink(link->GetID(), error);
    auto unlinked = archive->Archive_DeleteLink(link->GetID(), Note("unlinked").get());
    EXPECT_TRUE(Ok(unlinked.Error)) << Why(unlinked.Error);

    // Deleting keeps the archive until it is purged.
    client->LockEntity(entity->GetID(), error);
    auto deleted = archive->Archive_DeleteEntity(entity->GetID(), Note("gone").get());
    ASSERT_TRUE(Ok(deleted.Error)) << Why(deleted.Error);
    TqdArchivePurgeResults purged;
    archive->Archive_PurgeEntityArchives({entity->GetID()}, purged, error);
    EXPECT_EQ(error->GetIdentifier(), "PURGEOK") << Why(error);
    ASSERT_EQ(purged.size(), 1u);
    EXPECT_EQ(purged[0].ObjectID, entity->GetID());
    EXPECT_TRUE(Ok(purged[0].Error)) << Why(purged[0].Error);
    archive->Archive_ReadEntityChangeLog(entity->GetID(), log, error);
    // After the purge the log is still handed back, only without entries, so the count can be read
    // directly.
    EXPECT_EQ(log->GetCount(), 0);
    archive->Archive_PurgeLinkArchives({link->GetID()}, purged, error);
    EXPECT_EQ(purged.size(), 1u);
}

TEST_F(ClientServer, CookiesBelongToSessions)
{
    auto client = Connected();
    auto other = Connected();
    Intf<ItcError> error;
    client->CreateCookie("UserName", "alice", error);
    ASSERT_TRUE(Ok(error)) << Why(error);
    // The same key as the first client on purpose: the two values must exist side by side and not
    // overwrite each other.
    other->CreateCookie("UserName", "bob", error);
    Intf<IqdCookie> cookie;
    client->ReadCookie("UserName", cookie, error);
    ASSERT_TRUE(Ok(error)) << Why(error);
    EXPECT_EQ(cookie->GetValue(), "alice");
    client->UpdateCookie("UserName", "alice2", error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    TqdReadCookieResults results;
    client->ReadCookies({"UserName"}, results, error);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Cookie->GetValue(), "alice2");
    // The server keeps cookies of its own for each connection ("Connection.Binding..."); ours are the others.
    auto ours = [](const TqdReadCookieResults& all) {
        // A multiset keeps repeated pairs, so a cookie listed twice would make the comparison
        // fail, and the order of the server's answer does not matter. Calling rfind with position
        // 0 tests only whether the key starts with the prefix.
        std::multiset<std::string> values;
        for (const auto& r : all)
            if (r.Cookie && r.Cookie->GetKey().rfind("Connection.", 0) != 0)
                values.insert(r.Cookie->GetKey() + "=" + r.Cookie->GetValue());
        return values;
    };
    client->ReadAllSessionCookies(results, error);
    EXPECT_EQ(ours(results), std::multiset<std::string>{"UserName=alice2"}) << Why(error);
    client->ReadAllCookies(results, error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    EXPECT_EQ(ours(results), (std::multiset<std::string>{"UserName=alice2", "UserName=bob"}));
    client->ReadAllCookiesByID({"UserName"}, results, error);
    ASSERT_EQ(results.size(), 2u);
    // The order of the two sessions in the answer is left open, so the values are compared as a
    // set.
    std::set<std::string> values{results[0].Cookie->GetValue(), results[1].Cookie->GetValue()};
    EXPECT_EQ(values, (std::set<std::string>{"alice2", "bob"}));
    TqdErrors errors;
    // Two keys with one value cannot be paired. The call reports bad parameters and still fills
    // the error list with one entry for each key.
    client->CreateCookies({"a", "b"}, {"1"}, errors, error);
    EXPECT_EQ(error->GetIdentifier(), "BADPARAMETERS");
    EXPECT_EQ(errors.size(), 2u);
    client->DeleteCookie("UserName", error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    client->ReadCookie("UserName", cookie, error);
    EXPECT_FALSE(Ok(error));
    other->DeleteSessionCookies(error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    other->ReadAllSessionCookies(results, error);
    EXPECT_TRUE(ours(results).empty());
}

TEST_F(ClientServer, TagsInBothFormsQueriesAndServerInformation)
{
    auto client = Connected();
    Intf<ItcError> error;
    auto tag = CoqdTag::CreateInstance();
    tag->SetID(Prefix + ".name");
    tag->SetTagType(ttString);
    // A path of a single step that selects the element called "name", the one that Sample writes.
    // The query further down depends on this.
    tag->Add()->Assign(Rtl::Variant(std::string("name")), Rtl::Variant::Null(), Rtl::Variant::Null());
    client->CreateTag(tag.get(), error);
    ASSERT_TRUE(Ok(error)) << Why(error);
    TqdTagEntry entry;
    entry.ID = Prefix + ".legacy";
    entry.Valid = true;
    entry.TagType = ttNumeric;
    entry.Path.push_back({"", "", pmTag, "count"});
    // The older form of the tag commands is offered by the same client object through another
    // interface, so both forms work over one connection.
    auto legacy = Rtl::Supports<IqdLegacyCommands>(client);
    legacy->CreateTag(entry, error);
    ASSERT_TRUE(Ok(error)) << Why(error);

    TqdStrings texts;
    client->TagList(texts, error);
    EXPECT_EQ(error->GetIdentifier(), "DECODEOK");
    bool found = false;
    for (const auto& text : texts)
        if (auto read = CoqdTag::CreateInstance(text); read->GetID() == tag->GetID()) {
            found = true;
            EXPECT_EQ(read->GetTagType(), ttString);
            EXPECT_EQ(read->GetItems(0)->GetTagName()->GetValue(), "name");
        }
    // Searching by id allows for other tags in the list. The flag is needed because the checks
    // inside the loop would pass silently if the tag were missing.
    EXPECT_TRUE(found);
    TqdTagList entries;
    legacy->TagList(entries, error);
    found = false;
    for (const auto& e : entries)
        if (e.ID == entry.ID) {
            found = true;
            EXPECT_TRUE(e.Valid);
            EXPECT_EQ(e.TagType, ttNumeric);
            ASSERT_EQ(e.Path.size(), 1u);
            EXPECT_EQ(e.Path[0].TagName, "count");
        }
    EXPECT_TRUE(found);

    const std::string wanted = Create(client.get(), "wanted", Sample("needle"));
    Create(client.get(), "other", Sample("hay"));
    // Asks for objects whose tagged value equals "needle". Only one of the two entities created
    // above has that name, so exactly one result is expected.
    const std::string query = "<eq><tag>" + tag->GetID() + "</tag><value>needle</value></eq>";
    TqdQueryResultList results;
    // The new entity may not be in the first answer, so the query is repeated up to 200 times with
    // 50 ms between tries, about 10 seconds in all. An empty answer is still "DECODEOK"; an actual
    // error ends the test at once.
    for (int attempt = 0; attempt < 200 && results.empty(); ++attempt) {
        client->QueryCache(query, results, true, error);
        ASSERT_EQ(error->GetIdentifier(), "DECODEOK") << Why(error);
        if (results.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].ID, wanted);
    EXPECT_EQ(results[0].ResultType, rqrEntity);

    client->DeleteTag(entry.ID, error);
    EXPECT_TRUE(Ok(error)) << Why(error);

    TqdVersions versions;
    client->VersionInformation(versions, error);
    EXPECT_EQ(error->GetIdentifier(), "READOK");
    ASSERT_FALSE(versions.empty());
    EXPECT_EQ(versions[0].Version, "5.3.11");

    auto development = Rtl::Supports<IqdDevelopment>(client);
    development->Echo("hello", error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    std::string xml;
    development->FetchStatus(xml, error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    EXPECT_NE(xml.find("halvern"), std::string::npos);
    development->FetchStatistics(xml, error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    EXPECT_NE(xml.find("IFFHeader"), std::string::npos);

    // Heartbeats: on, asked, off.
    client->EnableHeartbeat(60000, error);
    EXPECT_EQ(error->GetMessage(), "data sent to server: Heartbeat enabled.") << Why(error);
    Intf<ItcThreadedInteger> status;
    client->GetHeartbeatStatus(status, error);
    EXPECT_EQ(error->GetMessage(), "data sent to server: Heartbeat retrieved.") << Why(error);
    EXPECT_TRUE(status->GetAssigned());
    EXPECT_EQ(status->GetValue(true), 60000);
    client->DisableHeartbeat(error);
    EXPECT_EQ(error->GetMessage(), "data sent to server: Heartbeat disabled.");
    client->GetHeartbeatStatus(status, error);
    // Whether the heartbeat is on is told by GetAssigned and not by a special value, so check it
    // before reading the number.
    EXPECT_FALSE(status->GetAssigned());
}

TEST_F(ClientServer, OtherClientsChangesReachTheHandlerOnTheMainLoop)
{
    auto listener = Connected();
    auto writer = Connected();
    // A short interval keeps the waits below brief.
    listener->SetNotificationInterval(20);
    std::vector<Intf<IpirnNotification>> heard;
    int errors = 0;
    // Once set it stays set, so a single batch delivered on another thread is enough to fail the
    // test. The handlers use these locals by reference and without a lock, which works only if
    // they run on the main loop and listening stops before the locals go.
    bool offMain = false;
    Intf<ItcError> error;
    listener->NotificationListenStart(
        [&](const TqdNotifications& batch) {
            offMain = offMain || !Core::isMainThread();
            heard.insert(heard.end(), batch.begin(), batch.end());
        },
        [&](ItcError*) { ++errors; }, error);
    ASSERT_TRUE(Ok(error)) << Why(error);
    EXPECT_TRUE(listener->GetIsListening());
    listener->SetIgnoreNativeNotices(true);

    // Its own change is skipped; the other client's change arrives.
    Create(listener.get(), "own", Sample("mine"));
    const std::string id = Create(writer.get(), "theirs", Sample("yours"));
    writer->BroadcastClientNotification("hello", error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    // Handlers get their turn while the loop is pumped. The assertion must come before the entries
    // are indexed, and because the listener's own entity was created first, finding the other
    // client's change at index 0 shows that it was skipped and not just late.
    ASSERT_TRUE(Core::pumpUntil([&] { return heard.size() >= 2; }, 10000));
    EXPECT_FALSE(offMain);
    EXPECT_EQ(heard[0]->GetEventType(), Vantor4::sneEntityCreate);
    EXPECT_EQ(heard[0]->GetEntityID(), id);
    EXPECT_EQ(heard[0]->GetSessionID(), writer->GetSessionID());
    EXPECT_EQ(heard[1]->GetClientNotification(), "hello");
    for (const auto& n : heard)
        EXPECT_NE(n->GetSessionID(), listener->GetSessionID());

    // Not ignoring them, its own changes come too.
    listener->SetIgnoreNativeNotices(false);
    Create(listener.get(), "own2", Sample("mine"));
    ASSERT_TRUE(Core::pumpUntil([&] { return heard.size() >= 3; }, 10000));
    EXPECT_EQ(heard[2]->GetSessionID(), listener->GetSessionID());

    listener->NotificationListenStop(error);
    EXPECT_TRUE(Ok(error)) << Why(error);
    EXPECT_FALSE(listener->GetIsListening());
    Create(writer.get(), "unheard", Sample("x"));
    // The condition is never true, so the loop runs for the full 200 ms. That gives an unwanted
    // notification time to arrive before the count is compared.
    Core::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(errors, 0);
}

TEST_F(ClientServer, FatalNotificationErrorCallsTheHandlerOnceThenDisconnects)
{
    auto listener = Connected();
    listener->SetNotificationInterval(10);
    std::vector<Intf<ItcError>> errors;
    Intf<ItcError> error;
    // The handler receives a plain pointer, and storing it in an interface reference keeps the
    // error alive after the handler returns.
    listener->NotificationListenStart([](const TqdNotifications&) {}, [&](ItcError* e) { errors.emplace_back(e); },
                                      error);
    ASSERT_TRUE(Ok(error)) << Why(error);
    // The server goes away: the next poll loses the connection.
    Daemon->Stop();
    ASSERT_TRUE(Core::pumpUntil([&] { return !errors.empty(); }, 10000));
    // The wait above ends with the first error. Pumping on gives a second call the chance to show
    // up, without which the count of one would prove little.
    Core::pumpUntil([] { return false; }, 200);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->GetSeverity(), esFatal) << Why(errors[0]);
    // The test never stops listening or disconnects itself, so both states must have been changed
    // by the client in answer to the fatal error.
    EXPECT_FALSE(listener->GetIsConnected());
    EXPECT_FALSE(listener->GetIsListening());
}
