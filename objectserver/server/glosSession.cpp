/*
 * Keeps the registry of sessions, the lock tables for entities and links and the pool of store
 * facades, and runs the sessions' store operations. Such an operation checks that the session is
 * valid, takes the gates of the IDs it affects, leases a facade with its mutex, and takes the
 * manager's lock last, around the lock tables. Entities and links go out in wrappers that keep the
 * lease, so later changes meet the same gates and locks. Terminate and the housekeeping thread
 * both end a session through EndSessionID, which frees its locks and tells the remaining sessions.
 */
#include "objectserver/server/glosSession.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/system/tcSystem.h"
#include "foundation/util/time/tcTime.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/server/glosError.h"
#include "objectserver/server/glosObject.h"
#include "platform/rtl/DateTimeFormat.h"

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace BaseRuntime;

namespace Vantor4 {

namespace {

std::string QuotedId(const std::string& text) { return "\"" + text + "\""; }

// Marked noreturn so that the switches below can end in this call without returning a value.
[[noreturn]] void RaiseBadEnum(const char* where, int ordinal, const char* site)
{
    throw Rtl::ERangeError(std::string(where) + ": INTERNAL ERROR! Invalid enumerated value Ord=(" +
                           std::to_string(ordinal) + "). " + site);
}

// Atomic because NewSession builds the session before it takes the manager's lock. The first
// session gets number 1.
std::atomic<std::int64_t> SessionCounter{0};

// The bits are copied as they are, so both set types must give a lock type the same bit.
TsnrLockState ToLockState(TglosLockTypes types) { return TsnrLockState::FromBits(types.Bits()); }

} // namespace

namespace glosLocks {
// Writes the set in bit order: bits 0 and 1 give "[ltAdvisory, ltMutex]" and an empty set gives
// "[]".
std::string LockTypesToText(TglosLockTypes types)
{
    static const char* const Names[3] = {"ltAdvisory", "ltMutex", "ltExclusive"};
    std::string text = "[";
    // Goes through the full 32 bits so that a bit without a name is shown by its number instead of
    // reading past Names; bit 5 gives "ord=5".
    for (int i = 0; i < 32; ++i)
        if (types.Bits() & (1u << i)) {
            if (text.size() > 1)
                text += ", ";
            text += i <= 2 ? std::string(Names[i])
                           : "[invalid TglosLockType enumerated value; ord=" + std::to_string(i) + "]";
        }
    return text + "]";
}
} // namespace glosLocks

// ---- Lock entries

TglosLockTypes TglosLockEntry::LockTypes() const
{
    // The set is worked out from the holders on each call, so it cannot drift from them. Advisory
    // and mutex may appear together; AcquireLock keeps exclusive alone.
    TglosLockTypes types;
    if (!FAdvisory.empty())
        types.Include(ltAdvisory);
    if (!FMutex.empty())
        types.Include(ltMutex);
    if (!FExclusive.empty())
        types.Include(ltExclusive);
    return types;
}

std::string TglosLockEntry::HolderText() const
{
    // The strongest lock decides whose name is given: with a mutex lock present, the advisory
    // holders beside it are not named.
    if (!FExclusive.empty())
        return FExclusive;
    if (!FMutex.empty())
        return FMutex;
    std::string text;
    for (const auto& [session, count] : FAdvisory) {
        // Advisory locks can have several holders; their IDs are joined with this byte, and none
        // stands before the first.
        if (!text.empty())
            text += '\xFF';
        text += session;
    }
    return text;
}

// Gives false when the lock conflicts, without waiting. Advisory locks are refused by an exclusive
// one, a mutex lock by a mutex or exclusive one, and an exclusive lock by whatever is there. The
// holder's identity plays no part, so a session's own mutex lock also refuses its second request.
bool TglosLockEntry::AcquireLock(TglosLockType type, const std::string& sessionID)
{
    switch (type) {
    case ltAdvisory:
        if (!FExclusive.empty())
            return false;
        // A new session starts at zero here, so the first grant makes the count 1 and a repeat
        // makes it 2.
        ++FAdvisory[sessionID];
        return true;
    case ltMutex:
        if (!FMutex.empty() || !FExclusive.empty())
            return false;
        FMutex = sessionID;
        return true;
    case ltExclusive:
        // The session's own advisory lock counts too: it has to be released before the same
        // session can get an exclusive one.
        if (!IsEmpty())
            return false;
        FExclusive = sessionID;
        return true;
    }
    RaiseBadEnum("TglosLockEntry.AcquireLock", type, "{2A9CBAB5-CA3D-4B62-A650-B27582724239}");
}

// Releases one lock of the given type, and just for its holder; false means this session does not
// hold that type and nothing changed.
bool TglosLockEntry::AttemptReleaseBySessionID(TglosLockType type, const std::string& sessionID)
{
    switch (type) {
    case ltAdvisory: {
        auto it = FAdvisory.find(sessionID);
        if (it == FAdvisory.end())
            return false;
        // Advisory locks go one grant at a time: after two grants the first release leaves 1 and
        // the lock stands, the second reaches 0 and removes the session.
        if (--it->second <= 0)
            FAdvisory.erase(it);
        return true;
    }
    case ltMutex:
        if (FMutex.empty() || FMutex != sessionID)
            return false;
        FMutex.clear();
        return true;
    case ltExclusive:
        if (FExclusive.empty() || FExclusive != sessionID)
            return false;
        FExclusive.clear();
        return true;
    }
    RaiseBadEnum("TglosLockEntry.AttemptReleaseBySessionID", type, "{B8256B7A-B6AB-422D-87C9-2FCABAD91614}");
}

// Takes away what the session holds in this entry, including repeated advisory grants in one go,
// and returns the types removed so that the caller can announce them. Other sessions' locks stay.
TglosLockTypes TglosLockEntry::ReleaseAllBySession(const std::string& sessionID)
{
    if (!FExclusive.empty() && FExclusive == sessionID) {
        // Read before the holder is cleared; afterwards the set would no longer show the exclusive
        // lock.
        TglosLockTypes all = LockTypes();
        FExclusive.clear();
        return all;
    }
    TglosLockTypes reported;
    if (!FMutex.empty() && FMutex == sessionID) {
        FMutex.clear();
        reported.Include(ltMutex);
    }
    if (FAdvisory.erase(sessionID))
        reported.Include(ltAdvisory);
    return reported;
}

// ---- Lock lists

TglosLockEntry* TglosObjectLockList::Find(const std::string& objectID)
{
    // The entry stays owned by the list. Callers use the pointer under the manager's lock and not
    // beyond a Prune, which may destroy it.
    auto it = FEntries.find(objectID);
    return it == FEntries.end() ? nullptr : it->second.get();
}

TglosLockEntry& TglosObjectLockList::FindOrCreate(const std::string& objectID)
{
    // Indexing adds an empty slot for a new ID, which is filled here. A caller that leaves the
    // entry empty must call Prune, or the counts in the status would include objects nobody has
    // locked.
    auto& entry = FEntries[objectID];
    if (!entry)
        entry = std::make_unique<TglosLockEntry>();
    return *entry;
}

// Removes the entry just when no lock is left in it, so it can be called after a refused or
// partial release as well; an unknown ID does nothing.
void TglosObjectLockList::Prune(const std::string& objectID)
{
    auto it = FEntries.find(objectID);
    if (it != FEntries.end() && it->second->IsEmpty())
        FEntries.erase(it);
}

// Looks up without creating an entry. For an object that is not locked, the ID and kind are filled
// in and the holder and types stay empty.
TglosLock TglosObjectLockList::Report(const std::string& objectID)
{
    TglosLock lock;
    lock.ObjectKind = FKind;
    lock.ObjectID = objectID;
    if (auto* entry = Find(objectID)) {
        lock.HolderText = entry->HolderText();
        lock.LockTypes = entry->LockTypes();
    }
    return lock;
}

void TglosObjectLockList::ReportAll(TglosLockList& list)
{
    for (const auto& [id, entry] : FEntries)
        list.push_back(TglosLock{FKind, id, entry->HolderText(), entry->LockTypes()});
}

// Adds one record per object on which the session held something, with the session itself as
// holder even if others keep advisory locks there.
void TglosObjectLockList::ReleaseAllBySession(const std::string& sessionID, TglosLockList& released)
{
    for (auto it = FEntries.begin(); it != FEntries.end();) {
        TglosLockTypes reported = it->second->ReleaseAllBySession(sessionID);
        if (!reported.Empty())
            released.push_back(TglosLock{FKind, it->first, sessionID, reported});
        // An entry that others still hold stays. Erase returns the next position, so the loop
        // steps forward itself only when nothing was erased.
        if (it->second->IsEmpty())
            it = FEntries.erase(it);
        else
            ++it;
    }
}

// ---- The manager

TtcGLOS::TtcGLOS(ItcXDM* store) : FStartTime(Rtl::Now()), FStore(store), FPool(std::make_unique<TglosStorePool>(store))
{
    // Started in the constructor's body, when the members the loop uses have been built.
    FThread = std::thread([this] { HousekeepingLoop(); });
}

TtcGLOS::~TtcGLOS()
{
    {
        // The flag is set under the lock that the loop's wait uses, so the wake-up cannot fall
        // between its test of the flag and its sleep. The join then waits for a running pass, so
        // no housekeeping touches members being destroyed.
        std::lock_guard lock(FThreadLock);
        FThreadStop = true;
    }
    FThreadWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

// Runs a call on the primary facade and passes its result on. The lease is declared before the
// lock so that the mutex is freed before the facade goes back. Must not be called under the
// manager's lock, because session operations take that one after a store mutex.
template <class Call>
auto TtcGLOS::OnPrimary(Call&& call)
{
    Rtl::Intf<TglosStoreLease> lease = FPool->LeasePrimary();
    std::lock_guard lock(lease->Mutex());
    return call(lease->Store());
}

void TtcGLOS::HousekeepingLoop()
{
    std::unique_lock lock(FThreadLock);
    while (!FThreadStop) {
        // Gives true when a stop was asked for and false when the interval has passed, which is
        // the signal to do a pass.
        if (FThreadWake.wait_for(lock, std::chrono::milliseconds(HousekeepingIntervalMs), [this] { return FThreadStop; }))
            break;
        // Freed during the pass so that the destructor can set the stop flag without waiting for
        // it.
        lock.unlock();
        try {
            // An exception leaving the thread's function would end the whole process, so a failed
            // pass is dropped.
            Housekeeping(TglosSessionHeartbeat::NowMs());
        } catch (...) {
            // The next tick runs again.
        }
        lock.lock();
    }
}

void TtcGLOS::Housekeeping(std::int64_t nowMs)
{
    // The IDs are collected first and the sessions ended afterwards: EndSessionID erases from the
    // registry, which would break the loop over it, and it also logs and broadcasts, which need
    // not hold up other callers.
    std::vector<std::string> expired;
    {
        std::lock_guard lock(FLock);
        for (const auto& [id, session] : FSessions)
            if (session->Heartbeat()->ExpireIfDue(nowMs))
                expired.push_back(id);
    }
    for (const auto& id : expired)
        EndSessionID(id);
}

// Removes the session from the registry and frees its locks in one step under the lock, then logs
// and announces outside it. As the session is out of the registry by then, its own queue gets no
// unlock notices. An ID that is not registered still logs the end but finds no locks to release.
void TtcGLOS::EndSessionID(const std::string& sessionID)
{
    if (sessionID.empty())
        return;
    TglosLockList entities, links;
    try {
        std::lock_guard lock(FLock);
        FSessions.erase(sessionID);
        FEntityLocks.ReleaseAllBySession(sessionID, entities);
        FLinkLocks.ReleaseAllBySession(sessionID, links);
    } catch (...) {
        // The end of the session is logged even when the release fails; the exception then goes on
        // to the caller.
        glosError::LogError(I_GLOS_ByeSession, "", sessionID);
        throw;
    }
    glosError::LogError(I_GLOS_ByeSession, "", sessionID);
    if (entities.empty() && links.empty())
        return;
    // Built with the ended session's ID, so the notices stem from that session although it is no
    // longer registered.
    auto commands = CopirnNotificationCommands::CreateInstance(sessionID);
    auto announce = [&](const TglosLockList& released, const char* kind, bool entity) {
        for (const auto& lock : released) {
            glosError::LogError(I_GLOS_ForcedUnlock,
                                "object ID=" + lock.ObjectID + "; lock type=" + glosLocks::LockTypesToText(lock.LockTypes) +
                                    "; object type=" + kind,
                                "session ID=" + sessionID);
            auto notification = entity ? commands->EntityUnlocked(lock.ObjectID, ToLockState(lock.LockTypes))
                                       : commands->LinkUnlocked(lock.ObjectID, ToLockState(lock.LockTypes));
            BroadcastNotification(notification.get());
        }
    };
    announce(entities, "entity", true);
    announce(links, "link", false);
}

// The pointer is compared as well as the ID, so a session can remove just its own entry.
void TtcGLOS::Unregister(const std::string& sessionID, TglosSession* session)
{
    std::lock_guard lock(FLock);
    auto it = FSessions.find(sessionID);
    if (it != FSessions.end() && it->second == session)
        FSessions.erase(it);
}

// The registry stays locked over the loop, so no session can join, leave or be destroyed while its
// queue is filled. The sender's own session, if registered, gets the notification too.
void TtcGLOS::BroadcastNotification(IpirnNotification* notification)
{
    std::lock_guard lock(FLock);
    for (const auto& [id, session] : FSessions)
        session->Queue()->Enqueue(notification);
}

Rtl::Intf<IglosSession> TtcGLOS::NewSession()
{
    auto* session = Rtl::New<TglosSession>(this, tcSystem::CreateNewUUID());
    // A counted reference is taken before the session is logged and registered, so it lives
    // through both and is freed if one of them throws.
    Rtl::Intf<IglosSession> result(static_cast<IglosSession*>(session));
    glosError::LogError(I_GLOS_NewSession, "", session->GetID());
    std::lock_guard lock(FLock);
    FSessions[session->GetID()] = session;
    return result;
}

// The reference is taken under the manager's lock. _Release holds the same lock while it drops a
// reference, so a lookup cannot pick up a session that is just being destroyed. An unknown ID
// clears the output and gives E_GLOS_BadSession.
Rtl::Intf<ItcError> TtcGLOS::FindSession(const std::string& id, Rtl::Intf<IglosSession>& session)
{
    std::lock_guard lock(FLock);
    auto it = FSessions.find(id);
    if (it == FSessions.end()) {
        session = nullptr;
        return CoglosError::CreateInstance(E_GLOS_BadSession, "", id);
    }
    session = Rtl::Intf<IglosSession>(static_cast<IglosSession*>(it->second));
    return CoglosError::CreateInstance(S_GLOS_SessionFound, "", id);
}

namespace {
// Ties a gate to a counted object: the gate opens again when the last reference to it goes.
class TglosGateHold : public Rtl::TInterfacedObject {
    TN_CLASS(TglosGateHold, Rtl::TInterfacedObject)
public:
    explicit TglosGateHold(TglosObjectGates::THold hold) : FHold(std::move(hold)) {}

private:
    TglosObjectGates::THold FHold;
};
} // namespace

// Waits for the object's gate and keeps it as long as the caller keeps the result. Meanwhile
// changes, locks and unlocks of that object wait, so the reference should be short-lived.
Rtl::Intf<Rtl::IInterface> TtcGLOS::HoldObject(const std::string& objectID)
{
    return Rtl::Intf<Rtl::IInterface>(Rtl::New<TglosGateHold>(TglosObjectGates::THold(FGates, {objectID})));
}

Rtl::Intf<IglosAdministration> TtcGLOS::GetAdministration()
{
    return Rtl::Intf<IglosAdministration>(static_cast<IglosAdministration*>(this));
}
// The type factories make small value objects and keep no state of the store's.
Rtl::Intf<IxdmLDataFactory> TtcGLOS::GetLDataFactory() { return FStore->LDataFactory(); }
Rtl::Intf<IxdmLEntityFactory> TtcGLOS::GetLEntityFactory() { return FStore->LEntityFactory(); }
Rtl::Intf<IxdmLLinkFactory> TtcGLOS::GetLLinkFactory() { return FStore->LLinkFactory(); }

// With retryWhenBusy, repeats for as long as the store answers QUERYBUSY; there is no limit on the
// number of tries. Other answers, a null one included, return at once.
Rtl::Intf<ItcError> TtcGLOS::Query(const std::string& queryXML, std::vector<std::string>& ids, bool retryWhenBusy,
                                   bool& isEntity)
{
    int sleepMs = 2;
    for (;;) {
        Rtl::Intf<ItcError> error;
        OnPrimary([&](ItcXDM* store) {
            // Cleared on each try, so IDs from a busy attempt do not mix with those of the next.
            ids.clear();
            Rtl::Supports<ItcXDMService>(store)->Query(queryXML, ids, error, false, isEntity);
        });
        if (!(retryWhenBusy && error && error->GetIdentifier() == "QUERYBUSY"))
            return error;
        // OnPrimary has given the facade back by now, so others can use it during the pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        // The pauses run 2, 4, 8 and so on up to 256 ms and then stay there.
        sleepMs = std::min(sleepMs * 2, 256);
    }
}

Rtl::Intf<ItcError> TtcGLOS::CreateTag(const std::string& uid, const std::string& path, std::uint8_t dataType)
{
    Rtl::Intf<ItcError> error;
    OnPrimary([&](ItcXDM* store) {
        Rtl::Supports<ItcXDMService>(store)->AddMetadataEntry(uid, path, error, static_cast<TxdmLMetadataType>(dataType));
    });
    return error;
}

Rtl::Intf<ItcError> TtcGLOS::TranslateQuery(const std::string& queryXML, std::string& sql, bool ignoreBusy)
{
    Rtl::Intf<ItcError> error;
    OnPrimary([&](ItcXDM* store) { Rtl::Supports<IxdmDevelopment>(store)->QueryText(queryXML, sql, error, ignoreBusy); });
    return error;
}

Rtl::Intf<ItcError> TtcGLOS::DeleteTag(const std::string& uid)
{
    Rtl::Intf<ItcError> error;
    OnPrimary([&](ItcXDM* store) { Rtl::Supports<ItcXDMService>(store)->DeleteMetadataEntry(uid, error); });
    return error;
}

// Works only when exactly one session is registered; otherwise the store is left alone and the
// answer is E_GLOS_ExcessLogins.
Rtl::Intf<ItcError> TtcGLOS::FlushOrDestroy(bool destroy)
{
    Rtl::Intf<ItcError> error;
    {
        // No worker works while the store is emptied: their objects could outlive rows that go.
        TglosStorePool::TExclusive exclusive(*FPool);
        bool alone;
        {
            // The manager's lock covers just the count and is freed before the store call, which
            // takes a store mutex.
            std::lock_guard lock(FLock);
            alone = FSessions.size() == 1;
        }
        if (alone) {
            OnPrimary([&](ItcXDM* store) {
                auto development = Rtl::Supports<IxdmDevelopment>(store);
                if (destroy)
                    development->DestroyDatabase(error);
                else
                    development->FlushDatabase(error);
            });
            if (error)
                tcLog::Log()->LogError(error.get());
        }
    }
    return error ? error : CoglosError::CreateInstance(E_GLOS_ExcessLogins);
}

Rtl::Intf<ItcError> TtcGLOS::DestroyDatabase() { return FlushOrDestroy(true); }
Rtl::Intf<ItcError> TtcGLOS::FlushDatabase() { return FlushOrDestroy(false); }

Rtl::Intf<ItcError> TtcGLOS::RebuildXMLCache()
{
    Rtl::Intf<ItcError> error;
    OnPrimary([&](ItcXDM* store) { Rtl::Supports<ItcXDMService>(store)->RebuildMetadataCache(error); });
    return error;
}

TxdmXMLMetadataList TtcGLOS::ListTags()
{
    TxdmXMLMetadataList list;
    OnPrimary([&](ItcXDM* store) { Rtl::Supports<ItcXDMService>(store)->MetadataEntries(list); });
    return list;
}

Rtl::Intf<ItcError> TtcGLOS::FetchAllCookies(TtcStringArray& sessionIDs, TtcStringArray& names, TtcStringArray& values)
{
    std::lock_guard lock(FLock);
    std::vector<glosSession::TglosCookieHolder> holders;
    // The holders carry plain pointers to the cookies. They stay valid because the manager's lock
    // is kept until the fetch returns, and a session needs that lock to go.
    for (const auto& [id, session] : FSessions)
        holders.push_back({id, session->GetCookies().get()});
    return glosSession::FetchAllCookies(holders, sessionIDs, names, values);
}

Rtl::Intf<ItcError> TtcGLOS::FetchCookieOfAllSessions(const std::string& name, TtcStringArray& sessionIDs,
                                                      TtcStringArray& values, TtcStringArray& names)
{
    std::lock_guard lock(FLock);
    std::vector<glosSession::TglosCookieHolder> holders;
    for (const auto& [id, session] : FSessions)
        holders.push_back({id, session->GetCookies().get()});
    return glosSession::FetchCookieOfAllSessions(holders, name, sessionIDs, values, names);
}

// The kind comes in as a plain number, so a value above glosLinkKind raises before a table is
// chosen. False means the object is not locked; lock then still carries its ID and kind.
bool TtcGLOS::adminFetchLock(const std::string& objectID, std::uint8_t objectKind, TglosLock& lock)
{
    if (objectKind > glosLinkKind)
        RaiseBadEnum("TtcGLOS.adminFetchLock", objectKind, "{2A9CBAB5-CA3D-4B62-A650-B27582724239}");
    std::lock_guard guard(FLock);
    lock = (objectKind == glosEntityKind ? FEntityLocks : FLinkLocks).Report(objectID);
    return !lock.LockTypes.Empty();
}

TglosLockList TtcGLOS::ListLocks()
{
    TglosLockList list;
    // One hold of the lock covers both tables, so the list shows a single moment. Entities come
    // before links.
    std::lock_guard lock(FLock);
    FEntityLocks.ReportAll(list);
    FLinkLocks.ReportAll(list);
    return list;
}

// Collects the counts and the sessions' parts under the manager's lock, then the store's part
// without it, so the two may differ by changes made in between.
std::string TtcGLOS::GetStatusXML()
{
    std::string sessions, store;
    std::size_t lockedEntities, lockedLinks, count;
    {
        std::lock_guard lock(FLock);
        lockedEntities = FEntityLocks.Count();
        lockedLinks = FLinkLocks.Count();
        count = FSessions.size();
        // The registry's order is the ordinal order of the IDs.
        for (const auto& [id, session] : FSessions)
            sessions += session->GetStatusXML();
    }
    // Outside the block above on purpose: taking a store mutex under the manager's lock would
    // reverse the order LockObject uses and could deadlock.
    OnPrimary([&](ItcXDM* primary) { Rtl::Supports<ItcXDMService>(primary)->StatusXML(store); });
    // Times are in days, and a day has 86400000 ms: a difference of 0.5 gives 43200000.
    const std::int64_t ms = std::llround((Rtl::Now() - FStartTime) * 86400000.0);
    const std::string count_ = std::to_string(count);
    const std::string version = "1.2";
    std::string xml = tcXML::BuildXMLInt("LockedEntities", static_cast<std::int64_t>(lockedEntities)) +
                      tcXML::BuildXMLInt("LockedLinks", static_cast<std::int64_t>(lockedLinks));
    const std::string countName[] = {"count"};
    const std::string countValue[] = {count_};
    xml += tcXML::BuildXMLNode("Sessions", countName, countValue, sessions);
    xml += tcXML::BuildXMLNode("Uptime", tcXML::BuildXMLStr("start", tcTime::DateTimeToISO8601(FStartTime, true)) +
                                             tcXML::BuildXMLInt("milliseconds", ms) +
                                             tcXML::BuildXMLStr("HumanReadable", glosHeartbeat::HumanReadable(ms)));
    xml += store;
    const std::string versionName[] = {"version"};
    const std::string versionValue[] = {version};
    return tcXML::BuildXMLNode("GLOS", versionName, versionValue, xml);
}

Rtl::Intf<ItcGLOS> CotcGLOS::CreateInstance(ItcXDM* store)
{
    return Rtl::Intf<ItcGLOS>(static_cast<ItcGLOS*>(Rtl::New<TtcGLOS>(store)));
}

// ---- Sessions

TglosSession::TglosSession(TtcGLOS* manager, std::string id)
    : FManager(manager), FID(std::move(id)), FSequenceNumber(++SessionCounter), FWhenCreated(Rtl::Now())
{
    // For queue, cookies and heartbeat alike, the plain pointer gives the session the class's own
    // methods and the counted reference beside it keeps the object alive. The queue asks the
    // session through the callback whether it is still valid.
    FQueue = Rtl::New<TglosNotificationQueue>(FID, [this] { return FValid.load(); });
    FQueueRef = Rtl::Intf<IglosSessionNotifications>(static_cast<IglosSessionNotifications*>(FQueue));
    FCookies = Rtl::New<TglosSessionCookies>();
    FCookiesRef = Rtl::Intf<IglosSessionCookies>(static_cast<IglosSessionCookies*>(FCookies));
    FHeartbeat = Rtl::New<TglosSessionHeartbeat>();
    FHeartbeatRef = Rtl::Intf<IglosSessionHeartbeat>(static_cast<IglosSessionHeartbeat*>(FHeartbeat));
}

TglosSession::~TglosSession()
{
    if (FValid) {
        try {
            // A session dropped without Terminate still has to free its locks. Exceptions stop
            // here because one leaving a destructor ends the process.
            Terminate();
        } catch (...) {
        }
    } else {
        FManager->Unregister(FID, this);
    }
}

// Drops the reference under the manager's lock, so the count cannot reach zero while FindSession
// is handing the session out. If this was the last reference, the destructor runs inside the lock
// and takes it again.
std::int32_t TglosSession::_Release()
{
    // Holds the manager beyond the session's own end, as the lock is left after it.
    Rtl::Intf<TtcGLOS> manager = FManager;
    // Declared after the manager reference and so freed before it; in the other order the mutex
    // could be destroyed while still held. No member may be touched after the call below, as the
    // session may be gone.
    std::lock_guard lock(manager->Lock());
    return Rtl::TInterfacedObject::_Release();
}

// Locked because Terminate clears the ID under the same lock; an ended session gives an empty
// string.
std::string TglosSession::GetID()
{
    std::lock_guard lock(FManager->Lock());
    return FID;
}

Rtl::Intf<IpirnNotificationCommands> TglosSession::NewNotificationCommands() { return FQueue->NewNotificationCommands(); }

Rtl::Intf<IglosSessionArchive> TglosSession::GetArchive()
{
    return Rtl::Intf<IglosSessionArchive>(static_cast<IglosSessionArchive*>(this));
}
Rtl::Intf<IglosSessionCookies> TglosSession::GetCookies() { return FCookiesRef; }
Rtl::Intf<IglosSessionHeartbeat> TglosSession::GetHeartbeat() { return FHeartbeatRef; }
Rtl::Intf<IglosSessionNotifications> TglosSession::GetNotifications()
{
    return Rtl::Intf<IglosSessionNotifications>(static_cast<IglosSessionNotifications*>(this));
}

std::string TglosSession::GetStatusXML()
{
    return glosSession::StatusXML(FValid, GetID(), FQueue, FCookies, FHeartbeat, FSequenceNumber, FWhenCreated);
}

void TglosSession::Terminate()
{
    // The exchange lets just one caller through, so a second Terminate, or one on another thread,
    // returns at once and the session ends a single time.
    if (!FValid.exchange(false))
        return;
    // Copied now because the clean-up below clears FID, while EndSessionID needs it to find the
    // locks.
    const std::string id = GetID();
    // A destructor does the clean-up so that it also happens when EndSessionID throws. It runs
    // after the locks are released, so FID still matches the lock holders until then.
    struct TCleanUp {
        TglosSession* Session;
        ~TCleanUp()
        {
            Session->FHeartbeat->Stop();
            Session->FQueue->Reset();
            std::lock_guard lock(Session->FManager->Lock());
            Session->FID.clear();
        }
    } cleanUp{this};
    FManager->EndSessionID(id);
}

// Once the session has been cleaned up, GetID is empty, and so is the ID in this record.
Rtl::Intf<ItcError> TglosSession::BadSession() { return CoglosError::CreateInstance(E_GLOS_BadSession, "", GetID()); }

// The frame for store operations: an ended session gets invalid's result, otherwise call runs with
// a leased facade. Both callables must return the same type, since the return type is deduced. The
// gates are for operations that change or lock an object; plain reads pass an empty list and do
// not wait for them.
template <class Invalid, class Call>
auto TglosSession::Guarded(Invalid&& invalid, std::vector<std::string> gates, Call&& call)
{
    if (!FValid)
        return invalid();
    // Gates are taken before a lease, so a caller waiting for an object does not hold a facade
    // that others could use. On leaving, mutex, lease and gates go in the reverse order.
    TglosObjectGates::THold hold(FManager->Gates(), gates);
    Rtl::Intf<TglosStoreLease> lease = FManager->Pool().Lease();
    std::lock_guard lock(lease->Mutex());
    // The lease itself is passed, not just its store, so that call can put it into the wrappers it
    // creates and keep the facade beyond this function.
    return call(lease);
}

// For operations whose result has no room for an error record, and for the link reads, which raise
// even though they have an error parameter.
void TglosSession::RaiseBadSession() { throw EglosError(E_GLOS_BadSession, "", GetID()); }

void TglosSession::CreateEntity(Rtl::Intf<IxdmEntity>& entity, const std::string& id, Rtl::Intf<ItcError>& error,
                                IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data, bool independent)
{
    // Cleared first, so after a failure the caller does not still hold an object from an earlier
    // call.
    entity = nullptr;
    Guarded([&] { error = BadSession(); }, {id}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        Rtl::Intf<IxdmEntity> created;
        lease->Store()->EntityFactory()->Create(created, id, error, changeNote, sticky, data, independent);
        // Success and informational answers hand out the object; a higher severity or a missing
        // record leaves it null. The same test guards the other create and read calls.
        if (created && error && error->GetSeverity() <= esInformational)
            entity = Rtl::Intf<IxdmEntity>(static_cast<IxdmEntity*>(Rtl::New<TglosEntity>(this, lease, created.get())));
    });
}

void TglosSession::CreateLink(Rtl::Intf<IxdmLink>& link, const std::string& id, Rtl::Intf<ItcError>& error,
                              IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data, bool directional,
                              const std::string& endB, const std::string& endA)
{
    link = nullptr;
    // The ends pass their gates too: no end is deleted between the store's check of it and the new link.
    Guarded([&] { error = BadSession(); }, {id, endA, endB}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        Rtl::Intf<IxdmLink> created;
        lease->Store()->LinkFactory()->Create(created, id, error, changeNote, sticky, data, directional, endB, endA);
        if (created && error && error->GetSeverity() <= esInformational)
            link = Rtl::Intf<IxdmLink>(static_cast<IxdmLink*>(Rtl::New<TglosLink>(this, lease, created.get())));
    });
}

bool TglosSession::EntityHasLinks(const std::string& entityID)
{
    // The raising lambda states bool because Guarded deduces one return type from both callables.
    return Guarded([&]() -> bool { RaiseBadSession(); }, {}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        return lease->Store()->LinkFactory()->HasLinks(entityID);
    });
}

void TglosSession::ReadEntityLinkIDs(std::vector<std::string>& ids, const std::string& entityID,
                                     Rtl::Intf<ItcError>& error, std::uint8_t selection)
{
    Guarded([&] { RaiseBadSession(); }, {}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        // The selection byte is taken bit by bit as the store's set of link criteria.
        lease->Store()->LinkFactory()->ListLinks(ids, entityID, error, TxdmFetchEntityLinkCriteria::FromBits(selection));
    });
}

void TglosSession::CountEntityLinks(std::int32_t& count, const std::string& entityID, Rtl::Intf<ItcError>& error,
                                    std::uint8_t selection)
{
    Guarded([&] { RaiseBadSession(); }, {}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        lease->Store()->LinkFactory()->CountLinks(count, entityID, error,
                                                  TxdmFetchEntityLinkCriteria::FromBits(selection));
    });
}

void TglosSession::ReadEntityLinks(TxdmLinkArray& links, const std::string& entityID, Rtl::Intf<ItcError>& error,
                                   std::uint8_t selection)
{
    // Cleared before the validity test, so the caller's array is empty even when the call raises.
    links.clear();
    Guarded([&] { RaiseBadSession(); }, {}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        TxdmLinkArray read;
        lease->Store()->LinkFactory()->FetchLinks(read, entityID, error, TxdmFetchEntityLinkCriteria::FromBits(selection));
        // Wrapped like every store object a session hands out: they hold their lease, and the store's objects go
        // on the lease's own facade.
        for (const Rtl::Intf<IxdmLink>& link : read)
            links.push_back(link ? Rtl::Intf<IxdmLink>(static_cast<IxdmLink*>(Rtl::New<TglosLink>(this, lease, link.get())))
                                 : Rtl::Intf<IxdmLink>());
    });
}

// An ended session gets an empty set instead of an error. The lookup goes through Report, so
// asking about an unlocked object leaves no entry behind.
TglosLockTypes TglosSession::LockState(const std::string& objectID, TglosObjectLockList& list)
{
    if (!FValid)
        return {};
    std::lock_guard lock(FManager->Lock());
    return list.Report(objectID).LockTypes;
}

TglosLockTypes TglosSession::GetEntityLockState(const std::string& entityID)
{
    return LockState(entityID, FManager->EntityLocks());
}
TglosLockTypes TglosSession::GetLinkLockState(const std::string& linkID)
{
    return LockState(linkID, FManager->LinkLocks());
}

void TglosSession::ReadEntity(Rtl::Intf<IxdmEntity>& entity, const std::string& id, Rtl::Intf<ItcError>& error)
{
    entity = nullptr;
    // A read passes no gate, so it does not wait for a change held up elsewhere; the returned
    // wrapper checks the locks when a change is made.
    Guarded([&] { error = BadSession(); }, {}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        Rtl::Intf<IxdmEntity> read;
        lease->Store()->EntityFactory()->Fetch(read, id, error);
        if (read && error && error->GetSeverity() <= esInformational)
            entity = Rtl::Intf<IxdmEntity>(static_cast<IxdmEntity*>(Rtl::New<TglosEntity>(this, lease, read.get())));
    });
}

void TglosSession::ReadLink(Rtl::Intf<IxdmLink>& link, const std::string& id, Rtl::Intf<ItcError>& error)
{
    link = nullptr;
    Guarded([&] { error = BadSession(); }, {}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        Rtl::Intf<IxdmLink> read;
        lease->Store()->LinkFactory()->Fetch(read, id, error);
        if (read && error && error->GetSeverity() <= esInformational)
            link = Rtl::Intf<IxdmLink>(static_cast<IxdmLink*>(Rtl::New<TglosLink>(this, lease, read.get())));
    });
}

bool TglosSession::IsEntityPresent(const std::string& id)
{
    return Guarded([&]() -> bool { RaiseBadSession(); }, {},
                   [&](const Rtl::Intf<TglosStoreLease>& lease) { return lease->Store()->EntityFactory()->Exists(id); });
}

bool TglosSession::IsLinkPresent(const std::string& id)
{
    return Guarded([&]() -> bool { RaiseBadSession(); }, {},
                   [&](const Rtl::Intf<TglosStoreLease>& lease) { return lease->Store()->LinkFactory()->Exists(id); });
}

// Locks an entity or a link, depending on the list. The object must exist in the store, and the
// request is refused at once, without waiting, when it conflicts. Example: A and B hold advisory
// locks and A asks for an exclusive one; the answer is the "is locked" code naming both.
Rtl::Intf<ItcError> TglosSession::LockObject(const std::string& objectID, TglosLockType type, TglosObjectLockList& list)
{
    if (list.Kind() > glosLinkKind)
        RaiseBadEnum("TglosSession.LockObject", list.Kind(), "{BB6B8457-750F-4B7D-BD17-CFC2158D67D5}");
    const bool entity = list.Kind() == glosEntityKind;
    // The object's gate spans the store's answer whether it exists and the grant, so no delete falls between.
    return Guarded([&] { return BadSession(); }, {objectID},
                   [&](const Rtl::Intf<TglosStoreLease>& lease) -> Rtl::Intf<ItcError> {
                       const bool exists = entity ? lease->Store()->EntityFactory()->Exists(objectID)
                                                  : lease->Store()->LinkFactory()->Exists(objectID);
                       if (!exists)
                           return CoglosError::CreateInstance(entity ? E_GLOS_BadEntityID : E_GLOS_BadLinkID, "", objectID);
                       // Taken after the store's answer, so other sessions can use the lock tables
                       // while the store works. FID is read directly below because this lock
                       // guards it.
                       std::lock_guard lock(FManager->Lock());
                       TglosLockEntry& entry = list.FindOrCreate(objectID);
                       const std::string id = FID;
                       const bool granted = entry.AcquireLock(type, id);
                       // Copied before Prune, which may destroy the entry. After a refusal it
                       // names the sessions whose lock stands in the way.
                       const std::string holder = entry.HolderText();
                       list.Prune(objectID);
                       if (granted)
                           return CoglosError::CreateInstance(entity ? S_GLOS_EntityLocked : S_GLOS_LinkLocked,
                                                              "locking session=" + QuotedId(id), objectID);
                       return CoglosError::CreateInstance(entity ? E_GLOS_EntityIsLocked : E_GLOS_LinkIsLocked,
                                                          "locking session =" + QuotedId(holder), objectID);
                   });
}

// Needs no lease and does not ask the store, so a lock can also be released after its object has
// been deleted. The answer tells apart an object without locks, a lock this session does not hold,
// and a release.
Rtl::Intf<ItcError> TglosSession::UnlockObject(const std::string& objectID, TglosLockType type,
                                               TglosObjectLockList& list)
{
    if (!FValid)
        return BadSession();
    // A change of the object under way finishes before its lock goes.
    TglosObjectGates::THold gate(FManager->Gates(), {objectID});
    // After the gate, as in the other operations. Taken before it, a running change that needs
    // this lock for its test would block while this call waits for its gate.
    std::lock_guard lock(FManager->Lock());
    const bool entity = list.Kind() == glosEntityKind;
    TglosLockEntry* entry = list.Find(objectID);
    if (!entry || entry->IsEmpty()) {
        list.Prune(objectID);
        return CoglosError::CreateInstance(entity ? E_GLOS_NoEntityLock : E_GLOS_NoLinkLock, "", objectID);
    }
    const std::string id = FID;
    // Read before the release, which may clear the holder or leave the entry to be pruned.
    const std::string holder = entry->HolderText();
    const bool released = entry->AttemptReleaseBySessionID(type, id);
    list.Prune(objectID);
    if (released)
        return CoglosError::CreateInstance(entity ? S_GLOS_EntityUnlocked : S_GLOS_LinkUnlocked,
                                           "unlocking session=" + QuotedId(id), objectID);
    // Also the answer when the session holds a different type: with just its advisory lock there,
    // releasing ltMutex ends here and names the session itself as holder.
    return CoglosError::CreateInstance(E_GLOS_NotYourLock,
                                       "this session=" + QuotedId(id) + "; locking session=" + QuotedId(holder), objectID);
}

Rtl::Intf<ItcError> TglosSession::LockEntity(const std::string& entityID, TglosLockType type)
{
    return LockObject(entityID, type, FManager->EntityLocks());
}
Rtl::Intf<ItcError> TglosSession::LockLink(const std::string& linkID, TglosLockType type)
{
    return LockObject(linkID, type, FManager->LinkLocks());
}
Rtl::Intf<ItcError> TglosSession::UnlockEntity(const std::string& entityID, TglosLockType type)
{
    return UnlockObject(entityID, type, FManager->EntityLocks());
}
Rtl::Intf<ItcError> TglosSession::UnlockLink(const std::string& linkID, TglosLockType type)
{
    return UnlockObject(linkID, type, FManager->LinkLocks());
}

// ---- Archive

void TglosSession::ReadEntityArchive(Rtl::Intf<IxdmArchiveEntity>& archive, const std::string& entityID,
                                     Rtl::Intf<ItcError>& error, std::int32_t revision)
{
    archive = nullptr;
    Guarded([&] { error = BadSession(); }, {}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        // The archive object goes to the caller as the store gives it, without the lock-checking
        // wrapper that live objects get.
        lease->Store()->EntityFactory()->FetchRevision(archive, entityID, error, revision);
    });
}

void TglosSession::ListEntityArchives(const std::string& entityID, Rtl::Intf<ItcInterfaceContainer>& list,
                                      Rtl::Intf<ItcError>& error)
{
    // On an ended session just error is set; list keeps what the caller passed in.
    Guarded([&] { error = BadSession(); }, {}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        lease->Store()->EntityFactory()->ChangeLog(entityID, list, error);
    });
}

void TglosSession::ReadLinkArchive(Rtl::Intf<IxdmArchiveLink>& archive, const std::string& linkID,
                                   Rtl::Intf<ItcError>& error, std::int32_t revision)
{
    archive = nullptr;
    Guarded([&] { error = BadSession(); }, {}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        lease->Store()->LinkFactory()->FetchRevision(archive, linkID, error, revision);
    });
}

void TglosSession::ListLinkArchives(const std::string& linkID, Rtl::Intf<ItcInterfaceContainer>& list,
                                    Rtl::Intf<ItcError>& error)
{
    Guarded([&] { error = BadSession(); }, {}, [&](const Rtl::Intf<TglosStoreLease>& lease) {
        lease->Store()->LinkFactory()->ChangeLog(linkID, list, error);
    });
}

// Removes archive data of an object. While the object exists, this session must hold its exclusive
// lock; for a deleted one no lock is asked for, as LockObject would refuse to grant it.
Rtl::Intf<ItcError> TglosSession::RemoveArchive(const std::string& objectID, std::int32_t revision,
                                                TglosObjectLockList& list)
{
    const bool entity = list.Kind() == glosEntityKind;
    return Guarded([&] { return BadSession(); }, {objectID},
                   [&](const Rtl::Intf<TglosStoreLease>& lease) -> Rtl::Intf<ItcError> {
                       // Both factories are used through their common interface, so one path
                       // serves entities and links.
                       Rtl::Intf<IxdmCustomObjectFactory> factory =
                           entity ? Rtl::Intf<IxdmCustomObjectFactory>(lease->Store()->EntityFactory())
                                  : Rtl::Intf<IxdmCustomObjectFactory>(lease->Store()->LinkFactory());
                       if (factory->Exists(objectID)) {
                           // Covers the test and not the store call. UnlockObject waits for the
                           // gate held here, so this session cannot unlock the object between the
                           // test and the removal.
                           std::lock_guard lock(FManager->Lock());
                           TglosLockEntry* entry = list.Find(objectID);
                           if (!entry || !entry->LockTypes().Contains(ltExclusive))
                               return CoglosError::CreateInstance(E_GLOS_NoExclusiveLock, "", objectID);
                           // An exclusive lock of another session gives the "is locked" code with
                           // its holder, in the same form as LockObject's refusal.
                           if (entry->ExclusiveHolder() != FID)
                               return CoglosError::CreateInstance(entity ? E_GLOS_EntityIsLocked : E_GLOS_LinkIsLocked,
                                                                  "locking session =" + QuotedId(entry->ExclusiveHolder()),
                                                                  objectID);
                       }
                       Rtl::Intf<ItcError> error;
                       factory->RemoveArchive(objectID, revision, error);
                       return error;
                   });
}

Rtl::Intf<ItcError> TglosSession::RemoveEntityArchive(const std::string& entityID, std::int32_t revision)
{
    return RemoveArchive(entityID, revision, FManager->EntityLocks());
}
Rtl::Intf<ItcError> TglosSession::RemoveLinkArchive(const std::string& linkID, std::int32_t revision)
{
    return RemoveArchive(linkID, revision, FManager->LinkLocks());
}

} // namespace Vantor4
