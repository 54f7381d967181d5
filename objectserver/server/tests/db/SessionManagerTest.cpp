// The session manager and its lock-checked objects over a real store (a fresh embedded database per group).

#include "objectserver/server/glosError.h"
#include "objectserver/server/glosObject.h"
#include "objectserver/server/glosSession.h"
#include "objectserver/testsupport/ObjectTestSupport.h"
#include "foundation/util/containers/tcContainer.h"

#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace BaseRuntime;
using namespace Vantor4;
using Rtl::Intf;

namespace {

// Stands in for the thread bound to a session's heartbeat: it counts calls to Terminate rather
// than ending anything, so a test can tell none from one. The counter is atomic, so the count
// stays right whichever thread calls it.
struct TThread : IglosBoundThread {
    std::atomic<int> Terminated{0};
    void Terminate() override { ++Terminated; }
};

// The manager's messages put session IDs in double quotes; the expected texts below are built with
// this.
std::string InQuotes(const std::string& s) { return "\"" + s + "\""; }

} // namespace

// Fixture that opens a store service on the base class's embedded database and builds a session
// manager on top. Entity and Link write straight through the store, without a session or a lock,
// so a test starts with objects nobody holds. The tests then work through sessions from NewSession
// and compare identifiers such as ENTITYLOCKED, which tell a grant from the various refusals.
class SessionManager : public StoreTest::StoreDatabaseTest {
protected:
    // The order matters: the manager is built from the store pointer, so the store must have
    // connected first. A failed ASSERT here returns at once, and GoogleTest then skips the test
    // body.
    void SetUp() override
    {
        Store = CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" + StoreDatabaseTest::Store()->FileName() +
                                        "</ibx></dbType></xdmInit>");
        ASSERT_EQ(Store->Status()->GetIdentifier(), "DBCONNECT") << Store->Status()->GetMessage();
        Glos = CotcGLOS::CreateInstance(Store.get());
        // The running test's name starts the ID of each object made here, so two tests can both
        // use "E1" in one database: LocksBetweenSessions gets "LocksBetweenSessions.E1".
        Prefix = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the manager was built over the store, so its reference is
        // dropped first.
        Glos = nullptr;
        Store = nullptr;
    }
    // Returns the full ID, prefix included, which later calls must use. The stored text is "data "
    // plus the short name, so Entity("E1") holds "data E1". A failure is recorded with EXPECT, and
    // the ID is returned even then.
    std::string Entity(const std::string& name)
    {
        const std::string id = Prefix + "." + name;
        Intf<IxdmEntity> e;
        Intf<ItcError> error;
        Store->EntityFactory()->Create(e, id, error, nullptr, false, StoreTest::Text("data " + name).get(), true);
        EXPECT_TRUE(e) << StoreTest::Message(error);
        return id;
    }
    std::string Link(const std::string& name, const std::string& endA, const std::string& endB)
    {
        const std::string id = Prefix + "." + name;
        Intf<IxdmLink> l;
        Intf<ItcError> error;
        // The factory takes end B before end A, the reverse of this helper's own parameters.
        // Swapping them would turn the link round and break the tests that read EndB.
        Store->LinkFactory()->Create(l, id, error, nullptr, false, nullptr, true, endB, endA);
        EXPECT_TRUE(l) << StoreTest::Message(error);
        return id;
    }
    // Gives the tests the concrete class, whose Housekeeping and Pool they call. The unchecked
    // cast relies on CotcGLOS creating a TtcGLOS.
    TtcGLOS* Manager() { return static_cast<TtcGLOS*>(Glos.get()); }

    Intf<ItcXDMService> Store;
    Intf<ItcGLOS> Glos;
    std::string Prefix;
};

// One session against its own locks: which types go together, how repeated locks are counted, and
// which error each wrong call gets.
TEST_F(SessionManager, LockRulesOfOneSession)
{
    const std::string e1 = Entity("E1");
    auto s1 = Glos->NewSession();
    const std::string id = s1->GetID();
    EXPECT_EQ(id.size(), 32u);
    auto granted = s1->LockEntity(e1, ltAdvisory);
    EXPECT_EQ(granted->GetIdentifier(), "ENTITYLOCKED");
    EXPECT_EQ(granted->GetMessage(), "entity locked: locking session=" + InQuotes(id));
    EXPECT_EQ(granted->GetID(), e1);
    // Own advisory lock: no exclusive, but the mutex.
    auto refused = s1->LockEntity(e1, ltExclusive);
    EXPECT_EQ(refused->GetIdentifier(), "ENTITYISLOCKED");
    EXPECT_EQ(refused->GetMessage(), "entity already locked: locking session =" + InQuotes(id));
    EXPECT_EQ(s1->LockEntity(e1, ltMutex)->GetIdentifier(), "ENTITYLOCKED");
    // The refused exclusive request left no trace; the set holds just the two granted types.
    EXPECT_EQ(s1->GetEntityLockState(e1), (TglosLockTypes{ltAdvisory, ltMutex}));

    // Unlocking with a type not held.
    auto wrong = s1->UnlockEntity(e1, ltExclusive);
    // The error is about the lock type, not the session: s1 is the sole holder, yet asking to
    // release an exclusive lock it lacks gives NOTYOURLOCK, with the same ID in both places of the
    // message.
    EXPECT_EQ(wrong->GetIdentifier(), "NOTYOURLOCK");
    EXPECT_EQ(wrong->GetMessage(), "lock owned by another session: this session=" + InQuotes(id) +
                                       "; locking session=" + InQuotes(id));
    EXPECT_EQ(s1->UnlockEntity(e1, ltMutex)->GetMessage(), "entity unlocked: unlocking session=" + InQuotes(id));

    // Two advisory locks, two unlocks.
    EXPECT_EQ(s1->LockEntity(e1, ltAdvisory)->GetIdentifier(), "ENTITYLOCKED");
    // The advisory lock has now been granted twice, so this unlock takes the count from 2 to 1 and
    // the entity stays locked. The second one below brings it to 0 and the lock record goes.
    EXPECT_EQ(s1->UnlockEntity(e1, ltAdvisory)->GetIdentifier(), "ENTITYUNLOCKED");
    TglosLock lock;
    EXPECT_TRUE(Glos->GetAdministration()->adminFetchLock(e1, glosEntityKind, lock));
    EXPECT_EQ(lock.HolderText, id);
    EXPECT_EQ(s1->UnlockEntity(e1, ltAdvisory)->GetIdentifier(), "ENTITYUNLOCKED");
    EXPECT_FALSE(Glos->GetAdministration()->adminFetchLock(e1, glosEntityKind, lock));
    EXPECT_TRUE(Glos->GetAdministration()->ListLocks().empty());
    // With no lock left on the entity the answer is NOENTITYLOCK, unlike the NOTYOURLOCK above,
    // where a lock existed but of another type.
    EXPECT_EQ(s1->UnlockEntity(e1, ltAdvisory)->GetIdentifier(), "NOENTITYLOCK");
    // An object kind out of range is reported by an exception, not by a false result, which means
    // that no lock was found.
    EXPECT_THROW(Glos->GetAdministration()->adminFetchLock(e1, 2, lock), Rtl::ERangeError);

    auto unknown = s1->LockEntity("no-such-entity", ltAdvisory);
    EXPECT_EQ(unknown->GetIdentifier(), "BADENTITYID");
    EXPECT_EQ(unknown->GetID(), "no-such-entity");
    EXPECT_EQ(s1->LockLink("no-such-link", ltAdvisory)->GetIdentifier(), "BADLINKID");
}

// Two sessions on one entity: advisory locks are shared and leave room for a single mutex, but
// they block an exclusive lock.
TEST_F(SessionManager, LocksBetweenSessions)
{
    const std::string e1 = Entity("E1");
    auto s1 = Glos->NewSession();
    auto s2 = Glos->NewSession();
    EXPECT_EQ(s1->LockEntity(e1, ltAdvisory)->GetIdentifier(), "ENTITYLOCKED");
    EXPECT_EQ(s2->LockEntity(e1, ltAdvisory)->GetIdentifier(), "ENTITYLOCKED");
    TglosLock lock;
    Glos->GetAdministration()->adminFetchLock(e1, glosEntityKind, lock);
    // Holders are listed in ascending order of ID with the byte 0xFF between them. Which session
    // sorts first isn't known beforehand, so the expected text is built from min and max rather
    // than from the order of locking.
    const std::string a = std::min(s1->GetID(), s2->GetID()), b = std::max(s1->GetID(), s2->GetID());
    EXPECT_EQ(lock.HolderText, a + '\xFF' + b);
    EXPECT_EQ(s2->LockEntity(e1, ltExclusive)->GetIdentifier(), "ENTITYISLOCKED");
    EXPECT_EQ(s2->LockEntity(e1, ltMutex)->GetIdentifier(), "ENTITYLOCKED");
    // The refusal names s2, which holds the mutex, although s1 is a holder too through its
    // advisory lock.
    EXPECT_EQ(s1->LockEntity(e1, ltMutex)->GetMessage(), "entity already locked: locking session =" + InQuotes(s2->GetID()));
    // s1 holds an advisory lock but not the mutex, so it can't release the mutex of s2.
    EXPECT_EQ(s1->UnlockEntity(e1, ltMutex)->GetIdentifier(), "NOTYOURLOCK");
    auto list = Glos->GetAdministration()->ListLocks();
    // The list has one entry per locked object, not per lock: two advisory locks and a mutex give
    // one record whose LockTypes is the union.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ObjectKind, glosEntityKind);
    EXPECT_EQ(list[0].LockTypes, (TglosLockTypes{ltAdvisory, ltMutex}));
}

TEST_F(SessionManager, EndingASessionReleasesItsLocksAndTellsListeners)
{
    // Capturing must start before Terminate, whose log lines are checked further down.
    StoreTest::CapturedLog log;
    const std::string e1 = Entity("E1");
    const std::string e2 = Entity("E2");
    const std::string l1 = Link("L1", e1, e2);
    auto dropped = Glos->NewSession();
    auto listener = Glos->NewSession();
    // Listening starts before the locks are taken, yet the first notification read below is an
    // unlock: the two grants put nothing ahead of it.
    listener->GetNotifications()->StartListening();
    const std::string id = dropped->GetID();
    ASSERT_EQ(dropped->LockEntity(e1, ltExclusive)->GetIdentifier(), "ENTITYLOCKED");
    ASSERT_EQ(dropped->LockLink(l1, ltMutex)->GetIdentifier(), "LINKLOCKED");
    // Terminate releases both locks, notifies the listener, writes the log and removes the session
    // from the manager. The local reference keeps the object itself alive for the calls further
    // down.
    dropped->Terminate();
    EXPECT_FALSE(dropped->IsValid());
    EXPECT_TRUE(Glos->GetAdministration()->ListLocks().empty());
    Intf<IglosSession> found;
    EXPECT_EQ(Glos->FindSession(id, found)->GetIdentifier(), "BADSESSION");
    EXPECT_FALSE(found);
    EXPECT_EQ(Glos->FindSession(listener->GetID(), found)->GetIdentifier(), "SESSIONFOUND");

    auto fetched = listener->GetNotifications()->FetchNotifications();
    // Rewind sets the container to its start, so that the chunks come out in order: the entity's
    // unlock, then the link's.
    fetched->Rewind();
    auto first = CopirnNotification::CreateInstance(fetched->GetNextChunk().get());
    EXPECT_EQ(first->GetEventType(), sneEntityUnlock);
    EXPECT_EQ(first->GetSessionID(), id);
    EXPECT_EQ(first->GetEntityID(), e1);
    // The lock state in an unlock notice names the type that was released, not what remains.
    EXPECT_EQ(first->GetLockState(), TsnrLockState{nltExclusive});
    auto second = CopirnNotification::CreateInstance(fetched->GetNextChunk().get());
    EXPECT_EQ(second->GetEventType(), sneLinkUnlock);
    EXPECT_EQ(second->GetLockState(), TsnrLockState{nltMutex});

    const std::string text = log.Text();
    EXPECT_NE(text.find("OQTS-GLOS-I-FORCEDUNLOCK, lock forcibly released: object ID=" + e1 +
                        "; lock type=[ltExclusive]; object type=entity; ID=\"session ID=" + id + "\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("OQTS-GLOS-I-BYESESSION, session destroyed; ID=\"" + id + "\""), std::string::npos);

    // An ended session answers every operation as invalid.
    EXPECT_EQ(dropped->LockEntity(e1, ltAdvisory)->GetIdentifier(), "BADSESSION");
    // How the invalid session shows depends on the signature: LockEntity returns BADSESSION, this
    // bool method throws, GetEntityLockState gives an empty set, and ReadEntity fills its error
    // parameter.
    EXPECT_THROW(dropped->IsEntityPresent(e1), EglosError);
    EXPECT_TRUE(dropped->GetEntityLockState(e1).Empty());
    Intf<IxdmEntity> entity;
    Intf<ItcError> error;
    dropped->ReadEntity(entity, e1, error);
    EXPECT_EQ(error->GetIdentifier(), "BADSESSION");
    EXPECT_FALSE(entity);
    // Its archive too: every read, list and removal, whether or not the store has the object.
    Intf<IglosSessionArchive> archive = dropped->GetArchive();
    // e1 exists and "nobody" doesn't; the same answer for both shows that the session is judged
    // before the object. This id hides the session ID of the same name above.
    for (const std::string& id : {e1, std::string("nobody")}) {
        SCOPED_TRACE(id);
        Intf<IxdmArchiveEntity> archivedEntity;
        Intf<IxdmArchiveLink> archivedLink;
        Intf<ItcInterfaceContainer> records;
        // The reads are kept as functions with one signature so that a single loop can check them;
        // they write into the variables declared above, which must stay empty.
        const std::vector<std::function<void(Intf<ItcError>&)>> reads = {
            [&](Intf<ItcError>& e) { archive->ReadEntityArchive(archivedEntity, id, e, 0); },
            [&](Intf<ItcError>& e) { archive->ReadLinkArchive(archivedLink, id, e, 0); },
            [&](Intf<ItcError>& e) { archive->ListEntityArchives(id, records, e); },
            [&](Intf<ItcError>& e) { archive->ListLinkArchives(id, records, e); },
        };
        for (std::size_t i = 0; i < reads.size(); ++i) {
            // Cleared before each call, so that a read which sets no error can't pass on the
            // result of the one before. The ASSERT then guards the dereference after it.
            error = nullptr;
            reads[i](error);
            ASSERT_TRUE(error) << i;
            EXPECT_EQ(error->GetIdentifier(), "BADSESSION") << i;
        }
        EXPECT_FALSE(archivedEntity);
        EXPECT_FALSE(archivedLink);
        EXPECT_EQ(archive->RemoveEntityArchive(id, 0)->GetIdentifier(), "BADSESSION");
        EXPECT_EQ(archive->RemoveLinkArchive(id, 0)->GetIdentifier(), "BADSESSION");
    }
}

// Two ways for a session to end without Terminate: its last reference goes, or its heartbeat falls
// silent for longer than its timeout.
TEST_F(SessionManager, LastReferenceAndExpiredHeartbeatEndSessions)
{
    const std::string e1 = Entity("E1");
    {
        // The block holds the sole reference, so leaving it ends the session and frees the
        // exclusive lock; otherwise the mutex further down would be refused.
        auto session = Glos->NewSession();
        session->LockEntity(e1, ltExclusive);
    }
    EXPECT_TRUE(Glos->GetAdministration()->ListLocks().empty());

    auto silent = Glos->NewSession();
    TThread thread;
    silent->GetHeartbeat()->StartWithTimeout(&thread, 1000);
    silent->LockEntity(e1, ltMutex);
    // Housekeeping takes the current time as a parameter. With the real time the timeout of 1000
    // hasn't run out and the thread is left alone; with 60000 added it has, so the test needs no
    // sleep.
    Manager()->Housekeeping(TglosSessionHeartbeat::NowMs());
    EXPECT_EQ(thread.Terminated, 0);
    Manager()->Housekeeping(TglosSessionHeartbeat::NowMs() + 60000);
    EXPECT_EQ(thread.Terminated, 1);
    EXPECT_TRUE(Glos->GetAdministration()->ListLocks().empty());
    Intf<IglosSession> found;
    // Expiry calls Terminate on the bound thread once, frees the locks and takes the session out
    // of the manager's lookup.
    EXPECT_EQ(Glos->FindSession(silent->GetID(), found)->GetIdentifier(), "BADSESSION");
    // Still valid for its holder until terminated.
    EXPECT_TRUE(silent->IsValid());
    silent->Terminate();
    EXPECT_FALSE(silent->IsValid());
}

// Emptying the database is refused while more than one session is open; the status XML and the
// cookie query are checked along the way.
TEST_F(SessionManager, FlushNeedsASingleSessionAndStatusXML)
{
    const std::string empty = Glos->GetAdministration()->GetStatusXML();
    // rfind with position 0 matches at the start of the text or not at all, so this is a prefix
    // test. It stops at the start time, which differs on each run.
    EXPECT_EQ(empty.rfind("<GLOS version=\"1.2\"><LockedEntities>0</LockedEntities><LockedLinks>0</LockedLinks>"
                          "<Sessions count=\"0\"/><Uptime><start>",
                          0),
              0u)
        << empty;
    auto s1 = Glos->NewSession();
    auto s2 = Glos->NewSession();
    const std::string e1 = Entity("E1");
    s1->LockEntity(e1, ltAdvisory);
    EXPECT_EQ(Glos->GetAdministration()->FlushDatabase()->GetIdentifier(), "EXCESSLOGINS");
    // The refused flush must have left the data alone.
    EXPECT_TRUE(s1->IsEntityPresent(e1));
    const std::string xml = Glos->GetAdministration()->GetStatusXML();
    EXPECT_NE(xml.find("<LockedEntities>1</LockedEntities><LockedLinks>0</LockedLinks><Sessions count=\"2\"><Session>"),
              std::string::npos)
        << xml;
    // Sessions appear in the status in ascending order of ID, not of creation.
    const auto first = xml.find("<ID>" + std::min(s1->GetID(), s2->GetID()));
    const auto second = xml.find("<ID>" + std::max(s1->GetID(), s2->GetID()));
    EXPECT_LT(first, second);
    s2->Terminate();
    // One session: the store answers (here refused by the configuration), not the manager.
    EXPECT_NE(Glos->GetAdministration()->FlushDatabase()->GetIdentifier(), "EXCESSLOGINS");

    s1->GetCookies()->CreateCookie("Connection.Binding.PeerIP", "127.0.0.1");
    TtcStringArray ids, names, values;
    EXPECT_EQ(Glos->GetAdministration()->FetchCookieOfAllSessions("Connection.Binding.PeerIP", ids, values, names)
                  ->GetIdentifier(),
              "COOKIEREAD");
    // s2 has ended, so s1 is the one session left to report the cookie.
    ASSERT_EQ(ids.Length(), 1);
    EXPECT_EQ(ids[0], s1->GetID());
}

TEST_F(SessionManager, TagsAndQueriesGoThroughTheManager)
{
    auto admin = Glos->GetAdministration();
    const std::string uid = Prefix + ".name";
    auto created = admin->CreateTag(
        uid, "<path version=\"1.0\" alignment=\"any\"><node><TagName>name</TagName></node></path>", 0);
    ASSERT_TRUE(Succeeded(created)) << StoreTest::Message(created);
    bool listed = false;
    for (const auto& entry : admin->ListTags())
        listed = listed || entry->UID() == uid;
    EXPECT_TRUE(listed);
    // Filled beforehand, so the empty result below proves that Query clears the vector instead of
    // adding to it. isEntity likewise starts false, so that true must come from the call.
    std::vector<std::string> found{"stale"};
    bool isEntity = false;
    // The cache may be busy indexing: the manager waits and asks again.
    auto answer = Glos->Query("<eq><tag>" + uid + "</tag><value>nobody</value></eq>", found, true, isEntity);
    EXPECT_EQ(answer->GetIdentifier(), "QUERYOK") << StoreTest::Message(answer);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(isEntity);
    std::string sql;
    // The translation is judged by its SQL text, not by running it.
    admin->TranslateQuery("<eq><tag>" + uid + "</tag><value>nobody</value></eq>", sql, true);
    EXPECT_NE(sql.find("select distinct uuid from entity"), std::string::npos) << sql;
    EXPECT_EQ(admin->DeleteTag(uid)->GetIdentifier(), "METADATADELETED");
}

// An entity read through a session checks locks on each write, not when it is read: the same
// object is refused, accepted and refused again as the locks change around it.
TEST_F(SessionManager, WrappedEntitiesCheckTheSessionsLocks)
{
    const std::string e1 = Entity("E1");
    auto s1 = Glos->NewSession();
    auto s2 = Glos->NewSession();
    Intf<IxdmEntity> entity;
    Intf<ItcError> error;
    s1->ReadEntity(entity, e1, error);
    ASSERT_TRUE(entity) << StoreTest::Message(error);
    EXPECT_EQ(entity->UUID(), e1);

    // Only advisory: no data update.
    s1->LockEntity(e1, ltAdvisory);
    entity->SetData(StoreTest::Text("new").get(), false, error, nullptr);
    EXPECT_EQ(error->GetIdentifier(), "NOMUTEXLOCK");
    EXPECT_EQ(error->GetID(), e1);
    // Another session's mutex.
    s2->LockEntity(e1, ltMutex);
    // s1 still lacks a mutex, but another session's lock is reported in preference to the missing
    // one, and the message names its holder.
    entity->SetData(StoreTest::Text("new").get(), false, error, nullptr);
    EXPECT_EQ(error->GetIdentifier(), "ENTITYISLOCKED");
    EXPECT_EQ(error->GetMessage(), "entity already locked: locking session =" + InQuotes(s2->GetID()));
    s2->UnlockEntity(e1, ltMutex);

    // The mutex: data and type, not delete.
    s1->LockEntity(e1, ltMutex);
    // Taken before the change to show that SetData raises it; further down it also serves as the
    // number of the archive record to remove.
    const std::int32_t revision = entity->Revision();
    entity->SetData(StoreTest::Text("new").get(), false, error, nullptr);
    EXPECT_TRUE(Succeeded(error)) << StoreTest::Message(error);
    EXPECT_GT(entity->Revision(), revision);
    EXPECT_EQ(entity->Text(), "new");
    // Sets the type the entity already has. The check is just that the mutex satisfies the lock
    // rule, whatever the store itself answers.
    entity->SetEntityType(entity->EntityType().get(), false, error, nullptr);
    EXPECT_NE(error->GetIdentifier(), "NOMUTEXLOCK");
    // s1 holds an advisory lock and the mutex, and even both together don't allow a delete.
    entity->Delete(true, nullptr, error);
    EXPECT_EQ(error->GetIdentifier(), "NOEXCLUSIVELOCK");
    EXPECT_TRUE(s1->IsEntityPresent(e1));

    // Archive records of an existing entity need the exclusive lock.
    Intf<ItcInterfaceContainer> archives;
    s1->GetArchive()->ListEntityArchives(e1, archives, error);
    EXPECT_EQ(s1->GetArchive()->RemoveEntityArchive(e1, revision)->GetIdentifier(), "NOEXCLUSIVELOCK");
    // Both locks must go before s2 can be granted the exclusive one, since an advisory lock blocks
    // it.
    s1->UnlockEntity(e1, ltMutex);
    s1->UnlockEntity(e1, ltAdvisory);
    s2->LockEntity(e1, ltExclusive);
    EXPECT_EQ(s1->GetArchive()->RemoveEntityArchive(e1, revision)->GetIdentifier(), "ENTITYISLOCKED");
    s2->UnlockEntity(e1, ltExclusive);
    ASSERT_EQ(s1->LockEntity(e1, ltExclusive)->GetIdentifier(), "ENTITYLOCKED");
    EXPECT_NE(s1->GetArchive()->RemoveEntityArchive(e1, revision)->GetIdentifier(), "NOEXCLUSIVELOCK");

    // The exclusive lock deletes; the archive of a gone entity needs no lock.
    entity->Delete(true, nullptr, error);
    EXPECT_TRUE(Succeeded(error)) << StoreTest::Message(error);
    EXPECT_FALSE(s1->IsEntityPresent(e1));
    // s2 holds no lock here. As the entity is gone, neither lock error may appear; what the store
    // says about the record is left open.
    auto removed = s2->GetArchive()->RemoveEntityArchive(e1, revision + 1);
    EXPECT_NE(removed->GetIdentifier(), "NOEXCLUSIVELOCK");
    EXPECT_NE(removed->GetIdentifier(), "ENTITYISLOCKED");
}

// For a link the lock needed depends on the change: the mutex is enough while the ends stay as
// they are, but moving an end takes the exclusive lock.
TEST_F(SessionManager, WrappedLinksNeedTheExclusiveLockToMoveTheirEnds)
{
    const std::string e1 = Entity("E1");
    const std::string e2 = Entity("E2");
    const std::string e3 = Entity("E3");
    const std::string l1 = Link("L1", e1, e2);
    auto s1 = Glos->NewSession();
    auto s2 = Glos->NewSession();
    Intf<IxdmLink> link;
    Intf<ItcError> error;
    s1->ReadLink(link, l1, error);
    ASSERT_TRUE(link) << StoreTest::Message(error);

    // No lock is held for these two calls, so each error names the lock its change would need: the
    // mutex for the first, the exclusive lock once e3 is given as end B.
    link->Relink("", "", error, nullptr, false, nullptr);
    EXPECT_EQ(error->GetIdentifier(), "NOMUTEXLOCK");
    link->Relink("", e3, error, nullptr, false, nullptr);
    EXPECT_EQ(error->GetIdentifier(), "NOEXCLUSIVELOCK");
    s1->LockLink(l1, ltMutex);
    // Both ends are given but equal the present ones, so this counts as no move and the mutex is
    // enough.
    link->Relink(e1, e2, error, nullptr, false, link->LinkType().get());
    EXPECT_TRUE(Succeeded(error)) << StoreTest::Message(error);
    // Now an end really changes, so the mutex that was enough a moment ago is refused, and end B
    // stays at e2.
    link->Relink("", e3, error, nullptr, false, nullptr);
    EXPECT_EQ(error->GetIdentifier(), "NOEXCLUSIVELOCK");
    EXPECT_EQ(link->EndB(), e2);
    s1->UnlockLink(l1, ltMutex);

    s2->LockLink(l1, ltExclusive);
    // The variant with data follows the same rule, and the lock of s2 is reported before the
    // missing one of s1.
    link->RelinkWithData("", e3, error, nullptr, false, StoreTest::Text("x").get(), nullptr);
    EXPECT_EQ(error->GetIdentifier(), "LINKISLOCKED");
    EXPECT_EQ(s1->GetArchive()->RemoveLinkArchive(l1, 1)->GetIdentifier(), "LINKISLOCKED");
    s2->UnlockLink(l1, ltExclusive);

    s1->LockLink(l1, ltExclusive);
    link->Relink(e1, e3, error, nullptr, false, link->LinkType().get());
    EXPECT_TRUE(Succeeded(error)) << StoreTest::Message(error);
    EXPECT_EQ(link->EndB(), e3);
    // The move must show from the entity's side as well: e3 had no link before and now lists
    // exactly this one.
    EXPECT_TRUE(s1->EntityHasLinks(e3));
    std::vector<std::string> ids;
    s1->ReadEntityLinkIDs(ids, e3, error, 0xFF);
    EXPECT_EQ(ids, std::vector<std::string>{l1});
}

// Six threads with a session each run five rounds: 30 private entities, and 30 changes to one
// shared entity guarded by the mutex lock. The totals at the end must match what the same work
// gives when done one step at a time.
TEST_F(SessionManager, SessionsOfSeveralThreadsWorkAtOnceWithTheResultsOfOneAtATime)
{
    constexpr int Threads = 6;
    constexpr int Rounds = 5;
    const std::string shared = Entity("shared");
    Intf<ItcError> error;
    // Revision of the shared entity before the threads start, the base for the count at the end.
    std::int32_t first = 0;
    {
        auto reader = Glos->NewSession();
        Intf<IxdmEntity> e;
        reader->ReadEntity(e, shared, error);
        ASSERT_TRUE(e) << StoreTest::Message(error);
        first = e->Revision();
    }
    // holders is the number of threads now between grant and release, overlaps counts the times it
    // exceeded one, and grants counts finished changes.
    std::atomic<int> holders{0}, overlaps{0}, grants{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            // Locks belong to sessions, so each thread needs its own for the mutex to keep the
            // threads apart.
            auto session = Glos->NewSession();
            for (int round = 0; round < Rounds; ++round) {
                // Entities of its own: created and changed under its own lock.
                const std::string own = Prefix + ".t" + std::to_string(t) + "r" + std::to_string(round);
                Intf<IxdmEntity> created;
                Intf<ItcError> status;
                session->CreateEntity(created, own, status, nullptr, false, StoreTest::Text("new").get(), true);
                // An ASSERT inside the lambda returns from the lambda, so it ends this thread's
                // work and not the whole test.
                ASSERT_TRUE(created) << StoreTest::Message(status);
                created = nullptr;
                // The same ID again, from this thread: refused as one server at a time refuses it.
                Intf<IxdmEntity> again;
                session->CreateEntity(again, own, status, nullptr, false, nullptr, true);
                EXPECT_FALSE(again);
                EXPECT_TRUE(IsSevere(status.get())) << StoreTest::Message(status);
                EXPECT_EQ(session->LockEntity(own, ltMutex)->GetIdentifier(), "ENTITYLOCKED");
                Intf<IxdmEntity> mine;
                session->ReadEntity(mine, own, status);
                ASSERT_TRUE(mine) << StoreTest::Message(status);
                mine->SetData(StoreTest::Text("changed").get(), false, status, nullptr);
                EXPECT_TRUE(Succeeded(status)) << StoreTest::Message(status);
                mine = nullptr;
                EXPECT_EQ(session->UnlockEntity(own, ltMutex)->GetIdentifier(), "ENTITYUNLOCKED");

                // The shared entity: the mutex lock until granted, one change, then let go.
                Intf<ItcError> lock;
                // Tries again until granted. ENTITYISLOCKED is the one refusal expected here;
                // another identifier is recorded as a failure on each turn.
                while ((lock = session->LockEntity(shared, ltMutex))->GetIdentifier() != "ENTITYLOCKED") {
                    EXPECT_EQ(lock->GetIdentifier(), "ENTITYISLOCKED");
                    std::this_thread::yield();
                }
                // The increment gives the new count: 1 when the lock works, 2 or more if another
                // thread is inside too.
                if (++holders > 1)
                    ++overlaps;
                Intf<IxdmEntity> e;
                session->ReadEntity(e, shared, status);
                ASSERT_TRUE(e) << StoreTest::Message(status);
                e->SetData(StoreTest::Text("by " + own).get(), false, status, nullptr);
                EXPECT_TRUE(Succeeded(status)) << StoreTest::Message(status);
                ++grants;
                // Must come before the unlock. Otherwise the next thread could be granted the lock
                // and raise the count to 2 although the locks worked properly.
                --holders;
                e = nullptr;
                EXPECT_EQ(session->UnlockEntity(shared, ltMutex)->GetIdentifier(), "ENTITYUNLOCKED");
            }
        });
    // The counters and the lock list are final only when the threads have ended and dropped their
    // sessions.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(grants.load(), Threads * Rounds);
    // Several store workers served the threads; the manager's state is clean again.
    EXPECT_GT(Manager()->Pool().WorkerCount(), 1u);
    EXPECT_TRUE(Glos->GetAdministration()->ListLocks().empty());
    auto reader = Glos->NewSession();
    Intf<IxdmEntity> e;
    reader->ReadEntity(e, shared, error);
    ASSERT_TRUE(e);
    // Each SetData adds one revision, so 6 * 5 = 30 changes must end at first + 30; a lost update
    // would leave it lower.
    EXPECT_EQ(e->Revision(), first + Threads * Rounds);
    for (int t = 0; t < Threads; ++t)
        for (int round = 0; round < Rounds; ++round) {
            Intf<IxdmEntity> own;
            reader->ReadEntity(own, Prefix + ".t" + std::to_string(t) + "r" + std::to_string(round), error);
            ASSERT_TRUE(own) << StoreTest::Message(error);
            EXPECT_EQ(own->Text(), "changed");
        }
}

// Ties objects in use to store workers: a flush waits until the last object is released, and a
// worker can go once nothing holds it.
TEST_F(SessionManager, EmptyingTheStoreWaitsForObjectsInUseAndWorkersGoWhenReleased)
{
    const std::string e1 = Entity("E1");
    auto s1 = Glos->NewSession();
    Intf<IxdmEntity> held;
    Intf<ItcError> error;
    s1->ReadEntity(held, e1, error);
    ASSERT_TRUE(held) << StoreTest::Message(error);
    EXPECT_EQ(Manager()->Pool().WorkerCount(), 1u);
    // A held object keeps its worker: the idle ones go, this one stays.
    Glos->ReleaseStoreWorkers();
    EXPECT_EQ(Manager()->Pool().WorkerCount(), 1u);
    EXPECT_EQ(held->Text(), "data E1");
    std::atomic<bool> flushed{false};
    Intf<ItcError> flush;
    // The flush needs its own thread: it waits for held, which this thread lets go further down,
    // so calling it here would never return. A single session is open, so it isn't refused with
    // EXCESSLOGINS.
    std::thread flusher([&] {
        flush = Glos->GetAdministration()->FlushDatabase();
        flushed = true;
    });
    // Gives the flusher time to reach its wait; the flag must still be false, as held is in use.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(flushed.load());
    held = nullptr;
    // The join must come before flush is read, since that pointer isn't atomic and the other
    // thread writes it.
    flusher.join();
    ASSERT_TRUE(flush);
    // This store's configuration forbids emptying it; the answer came only after the object went.
    EXPECT_EQ(flush->GetIdentifier(), "DBNUKEDDISABLED") << flush->GetMessage();
    // With held gone the same call that kept the worker before now brings the pool from 1 to 0.
    Glos->ReleaseStoreWorkers();
    EXPECT_EQ(Manager()->Pool().WorkerCount(), 0u);
}
