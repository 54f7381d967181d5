/*
 * Implements the client facade on top of a transport, which holds the connection, and a codec,
 * which carries out the requests over it. List methods hand their work to the codec; single-object
 * methods pass a list of one and reduce the call's and the item's error to one. Notifications
 * travel from a polling thread through a queue to the listener, and a timer raises the exceptions
 * collected from both. Configure, Connect, Disconnect and the start and stop of listening change
 * shared state under one write lock. A fatal notification error ends the session.
 */
#include "persistence/client/tcDovra.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/system/tcSystem.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/shared/qdError.h"
#include "persistence/client/qdCPIFF.h"
#include "persistence/client/qdArchive.h"
#include "persistence/client/qdCookie.h"
#include "persistence/client/qdData.h"
#include "persistence/client/qdObjects.h"
#include "persistence/client/qdNotification.h"

#include <charconv>
#include <memory>

using namespace BaseRuntime;

namespace BaseStore {

namespace tcDovra {
// Takes the command as text because Configure accepts a service name as well as a port number.
// qdUtil::BuildConfigurationXML takes the port as a number.
std::string CreateConfigurationString(const std::string& host, const std::string& command)
{
    return tcXML::BuildXMLNode("dovra", tcXML::BuildXMLStr("hostname", host) + tcXML::BuildXMLStr("command", command) +
                                            tcXML::BuildXMLStr("protocol", "iff"));
}
} // namespace tcDovra

namespace {

using qdUtil::HardFailure;
using qdUtil::Succeeded;

// Ends the write lock on leaving the scope, including early returns and exceptions. It holds a
// reference, so the synchronizer must outlive the guard.
struct TWriteGuard {
    explicit TWriteGuard(Core::TMultiReadExclusiveWriteSynchronizer& l) : Lock(l) { Lock.BeginWrite(); }
    ~TWriteGuard() { Lock.EndWrite(); }
    Core::TMultiReadExclusiveWriteSynchronizer& Lock;
};

Intf<ItcError> Make(Vantor4::TerrDovra code, const std::string& text = "", const std::string& detail = "")
{
    return Vantor4::CoqdError::CreateInstance(code, text, detail);
}

// Rule 1: the first item's error replaces the list call's, unless the call failed hard.
void FirstItem(const TqdErrors& errors, Intf<ItcError>& error)
{
    // After a hard failure there may be no items to look at, and the call's error explains more. A
    // null error counts as a hard failure, so it stays null.
    if (HardFailure(error.get()))
        return;
    // One item was sent, so one is expected back. An empty list is raised as an exception instead
    // of being read past its end.
    if (errors.empty())
        throw Rtl::ERangeError("List index out of bounds (0)");
    // This also replaces a success or a warning of the call, because the caller asked about this
    // one object.
    error = errors[0];
}

// The objects a list create made successfully take the identifier and revision the server gave them.
template <class List>
void TakeNewIdentities(const List& items, const TqdCreateResults& results)
{
    // Stops at the end of the shorter list: with 3 objects and 2 results, the third object keeps
    // its old id. Items that failed are passed over without shifting the others.
    for (std::size_t i = 0; i < results.size() && i < items.size(); ++i)
        if (Succeeded(results[i].Error.get())) {
            items[i]->SetID(results[i].NewID);
            items[i]->SetRevision(results[i].NewRevision);
        }
}

// One object stands behind the facade's interfaces, so holders of different interfaces share the
// same connection, lock and notification queue. Its worker threads and its timer use its members
// directly, which makes the order of set-up and tear-down important.
class TtcDovra : public Rtl::TInterfacedObject,
                 public IqdLegacyCommands,
                 public IqdClientArchive,
                 public IqdDevelopment,
                 public IqdClient,
                 public IqdClientDiagnostics {
    TN_CLASS(TtcDovra, Rtl::TInterfacedObject, IqdLegacyCommands, IqdClientArchive, IqdDevelopment, IqdClient,
             IqdClientDiagnostics)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcDovra()
    {
        // The queue and the polling thread put their exceptions into FExceptions, and the timer's
        // callback throws them again, so they surface where the timer runs and not in a worker.
        FTimer = std::make_unique<TqdTimer>(100, [this] { FExceptions.ThrowNextException(); });
        FExceptions.SetTimer(FTimer.get());
        // An empty host and port -1 mean "not configured yet"; Configure replaces both.
        FTransport = CoqdTCPClient::CreateInstance("", -1, cpIFF);
        FCodec = CoqdCPIFF::CreateInstance(FTransport.get());
        // The workers get their exception queue, notification queue and codec before they are
        // started, so their first pass finds these in place. The notification queue starts before
        // the thread that feeds it.
        FQueue.SetExceptionQueue(&FExceptions);
        FQueue.Start();
        FThread.SetExceptionQueue(&FExceptions);
        FThread.SetNotificationQueue(&FQueue);
        FThread.SetProtocolHandler(FCodec.get());
        // The callback captures this object, so the destructor has to take it out before the
        // members are destroyed.
        FThread.SetOnError([this](ItcError* error) { HandleNotifyError(error); });
        // Starting the thread does not start listening. GetIsListening reports the separate
        // IsRunning flag, which NotificationListenStart sets once the server has agreed.
        FThread.Start();
    }

    ~TtcDovra() override
    {
        // An exception must not leave a destructor, and the steps below have to run even if
        // disconnecting fails.
        try {
            InternalDisconnect();
        } catch (...) {
        }
        // The timer is switched off and unlinked first, so that it does not throw stored
        // exceptions while the object is being taken apart.
        FTimer->SetEnabled(false);
        FExceptions.SetTimer(nullptr);
        // Repeats part of InternalDisconnect, which may have stopped half way with an exception.
        FQueue.SetOnNotify(nullptr);
        FThread.SetIsRunning(false);
        FThread.SetOnError(nullptr);
        FQueue.Terminate();
        FThread.Terminate();
        // Members are destroyed in reverse order of declaration, so FCodec goes before FThread.
        // The thread must therefore give up its pointer to the codec here.
        FThread.SetProtocolHandler(nullptr);
    }

    // ---- IqdClient
    Intf<IqdClientArchive> GetArchive() override { return Intf<IqdClientArchive>(static_cast<IqdClientArchive*>(this)); }
    bool GetIgnoreNativeNotices() override { return FQueue.GetIgnoreNativeNotices(); }
    // Asks the transport and not FConfigured: a configured client can be without a connection.
    bool GetIsConnected() override { return FTransport->GetConnected(); }
    bool GetIsListening() override { return FThread.GetIsRunning(); }
    std::int32_t GetNotificationInterval() override { return FThread.GetNotificationInterval(); }
    TqdServerFeatures GetServerFeatures() override { return FTransport->GetServerFeatures(); }
    std::string GetSessionID() override { return FTransport->GetSessionID(); }
    void SetIgnoreNativeNotices(bool ignore) override { FQueue.SetIgnoreNativeNotices(ignore); }
    void SetNotificationInterval(std::int32_t ms) override { FThread.SetNotificationInterval(ms); }

    void CreateEntity(IqdEntity* entity, std::string& id, std::int64_t& revision, Intf<ItcError>& error) override
    {
        TqdCreateResults results;
        CreateEntities(TqdEntities{Intf<IqdEntity>(entity)}, results, error);
        // On a hard failure id and revision keep the values the caller passed in.
        if (HardFailure(error.get()))
            return;
        if (results.empty())
            throw Rtl::ERangeError("List index out of bounds (0)");
        // Both are copied before the item's error is known to be a success. For a failed item they
        // hold whatever its record holds, such as -1 for an unset revision, so the caller must
        // check error first.
        id = results[0].NewID;
        revision = results[0].NewRevision;
        error = results[0].Error;
    }
    void CreateEntity(IqdEntity* entity, Intf<ItcError>& error) override
    {
        TqdCreateResults results;
        CreateEntities(TqdEntities{Intf<IqdEntity>(entity)}, results, error);
        // Stricter than the overload above: a warning from the call also stops here, and the
        // entity keeps its old identity.
        if (!Succeeded(error.get()))
            return;
        if (results.empty())
            throw Rtl::ERangeError("List index out of bounds (0)");
        error = results[0].Error;
        // The entity is changed after a successful create and otherwise left alone, so it cannot
        // end up with the id of an object that was not made.
        if (Succeeded(error.get())) {
            entity->SetID(results[0].NewID);
            entity->SetRevision(results[0].NewRevision);
        }
    }
    void DeleteEntity(const std::string& id, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        DeleteEntities({id}, errors, error);
        // Turns the call's error and the single item's error into the one error this method
        // returns.
        FirstItem(errors, error);
    }
    void EntityExists(const std::string& id, bool& exists, Intf<ItcError>& error) override
    {
        std::vector<bool> results;
        EntitiesExist({id}, results, error);
        // An empty answer gives false here, where other single-object calls raise an exception.
        // The call's error is left in place, so the caller can tell "missing" from "not answered".
        exists = !results.empty() && results[0];
    }
    // The lookup is limited to entity locks, so a lock on a link with the same id does not count.
    bool IsEntityLocked(const std::string& id) override { return LockLookup(id, {rltEntity}).LockType == rltEntity; }
    void LockEntity(const std::string& id, Intf<ItcError>& error) override { LockEntity(id, lsExclusive, error); }
    void LockEntity(const std::string& id, TqdLockStates state, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        // Goes to the codec directly because LockEntities has no parameter for the state and would
        // ask for lsExclusive.
        FCodec->LockEntities({id}, {state}, errors, error);
        FirstItem(errors, error);
    }
    void ReadEntity(const std::string& id, Intf<IqdEntity>& entity, Intf<ItcError>& error) override
    {
        ReadEntity(id, AllEntityParts, entity, error);
    }
    void ReadEntity(const std::string& id, TqdEntityParts parts, Intf<IqdEntity>& entity, Intf<ItcError>& error) override
    {
        // Cleared before the request, so a hard failure leaves null and not an object from an
        // earlier read.
        entity = nullptr;
        TqdReadEntityResults results;
        ReadEntities({id}, parts, results, error);
        if (HardFailure(error.get()))
            return;
        if (results.empty())
            throw Rtl::ERangeError("List index out of bounds (0)");
        entity = results[0].Entity;
        error = results[0].Error;
    }
    void ReadEntityLinkCount(const std::string& id, TqdEntityLinkTypes types, std::int32_t& count, Intf<ItcError>& error) override
    {
        FCodec->CountEntityLinks(id, types, count, error);
    }
    void ReadEntityLock(const std::string& id, TqdLock& lock) override { lock = LockLookup(id, {rltEntity}); }
    // Uses the same default state as LockEntity, so the two calls without a state form a pair.
    void UnlockEntity(const std::string& id, Intf<ItcError>& error) override { UnlockEntity(id, lsExclusive, error); }
    void UnlockEntity(const std::string& id, TqdLockStates state, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        FCodec->UnlockEntities({id}, {state}, errors, error);
        FirstItem(errors, error);
    }
    void UpdateEntity(IqdEntity* entity, TqdUpdateResult& result) override
    {
        TqdUpdateResults results;
        Intf<ItcError> error;
        UpdateEntities(TqdEntities{Intf<IqdEntity>(entity)}, results, error);
        // The caller has no error parameter, so OneUpdate puts a hard failure of the call into the
        // result record.
        OneUpdate(results, error, result);
    }
    void CreateEntities(const TqdEntities& entities, TqdCreateResults& results, Intf<ItcError>& error) override
    {
        FCodec->CreateEntities(entities, results, error);
    }
    void CreateEntities(const TqdEntities& entities, TqdErrors& cleared, Intf<ItcError>& error) override
    {
        // This list is emptied and stays empty. Item errors remain in the local results, so a
        // caller that needs them uses the overload with TqdCreateResults.
        cleared.clear();
        TqdCreateResults results;
        FCodec->CreateEntities(entities, results, error);
        // After a warning or a failure of the call the objects keep their old ids and revisions.
        if (Succeeded(error.get()))
            TakeNewIdentities(entities, results);
    }
    void DeleteEntities(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) override
    {
        FCodec->DeleteEntities(ids, errors, error);
    }
    void EntitiesExist(const TqdStrings& ids, std::vector<bool>& exist, Intf<ItcError>& error) override
    {
        FCodec->EntitiesExist(ids, exist, error);
    }
    void LockEntities(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) override
    {
        // The codec expects a state for each id, in the same order, so 3 ids are sent with 3 times
        // lsExclusive.
        FCodec->LockEntities(ids, TqdLockStateList(ids.size(), lsExclusive), errors, error);
    }
    void ReadEntities(const TqdStrings& ids, TqdReadEntityResults& results, Intf<ItcError>& error) override
    {
        ReadEntities(ids, AllEntityParts, results, error);
    }
    void ReadEntities(const TqdStrings& ids, TqdEntityParts parts, TqdReadEntityResults& results, Intf<ItcError>& error) override
    {
        FCodec->ReadEntities(ids, parts, results, error);
    }
    void UnlockEntities(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) override
    {
        FCodec->UnlockEntities(ids, TqdLockStateList(ids.size(), lsExclusive), errors, error);
    }
    void UpdateEntities(const TqdEntities& entities, TqdUpdateResults& results, Intf<ItcError>& error) override
    {
        FCodec->UpdateEntities(entities, results, error);
    }
    void CreateLink(IqdLink* link, std::string& id, std::int64_t& revision, Intf<ItcError>& error) override
    {
        TqdCreateResults results;
        CreateLinks(TqdLinks{Intf<IqdLink>(link)}, results, error);
        // As with entities, a hard failure leaves the caller's id and revision untouched.
        if (HardFailure(error.get()))
            return;
        if (results.empty())
            throw Rtl::ERangeError("List index out of bounds (0)");
        id = results[0].NewID;
        revision = results[0].NewRevision;
        error = results[0].Error;
    }
    void CreateLink(IqdLink* link, Intf<ItcError>& error) override
    {
        TqdCreateResults results;
        CreateLinks(TqdLinks{Intf<IqdLink>(link)}, results, error);
        // A warning from the call is enough to leave the link without a new identity, unlike in
        // the overload above.
        if (!Succeeded(error.get()))
            return;
        if (results.empty())
            throw Rtl::ERangeError("List index out of bounds (0)");
        error = results[0].Error;
        if (Succeeded(error.get())) {
            link->SetID(results[0].NewID);
            link->SetRevision(results[0].NewRevision);
        }
    }
    void DeleteLink(const std::string& id, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        DeleteLinks({id}, errors, error);
        FirstItem(errors, error);
    }
    // Limited to link locks, the counterpart of IsEntityLocked.
    bool IsLinkLocked(const std::string& id) override { return LockLookup(id, {rltLink}).LockType == rltLink; }
    void LockLink(const std::string& id, Intf<ItcError>& error) override { LockLink(id, lsExclusive, error); }
    void LockLink(const std::string& id, TqdLockStates state, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        FCodec->LockLinks({id}, {state}, errors, error);
        FirstItem(errors, error);
    }
    void ReadLink(const std::string& id, Intf<IqdLink>& link, Intf<ItcError>& error) override
    {
        // Set to null first, so a link from an earlier read is not mistaken for the result.
        link = nullptr;
        TqdReadLinkResults results;
        ReadLinks({id}, results, error);
        if (HardFailure(error.get()))
            return;
        if (results.empty())
            throw Rtl::ERangeError("List index out of bounds (0)");
        link = results[0].Link;
        error = results[0].Error;
    }
    void ReadLinkLock(const std::string& id, TqdLock& lock) override { lock = LockLookup(id, {rltLink}); }
    void UnlockLink(const std::string& id, Intf<ItcError>& error) override { UnlockLink(id, lsExclusive, error); }
    void UnlockLink(const std::string& id, TqdLockStates state, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        FCodec->UnlockLinks({id}, {state}, errors, error);
        FirstItem(errors, error);
    }
    void UpdateLink(IqdLink* link, TqdUpdateResult& result) override
    {
        TqdUpdateResults results;
        Intf<ItcError> error;
        UpdateLinks(TqdLinks{Intf<IqdLink>(link)}, results, error);
        // Gives a failed call and a failed item the same form, a result record with an error in
        // it.
        OneUpdate(results, error, result);
    }
    void CreateLinks(const TqdLinks& links, TqdCreateResults& results, Intf<ItcError>& error) override
    {
        FCodec->CreateLinks(links, results, error);
    }
    void CreateLinks(const TqdLinks& links, TqdErrors& cleared, Intf<ItcError>& error) override
    {
        cleared.clear();
        TqdCreateResults results;
        FCodec->CreateLinks(links, results, error);
        if (Succeeded(error.get()))
            TakeNewIdentities(links, results);
    }
    void DeleteLinks(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) override
    {
        FCodec->DeleteLinks(ids, errors, error);
    }
    void LockLinks(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) override
    {
        // Builds a list of states as long as the list of ids, as LockEntities does.
        FCodec->LockLinks(ids, TqdLockStateList(ids.size(), lsExclusive), errors, error);
    }
    void ReadEntityLinks(const std::string& id, TqdEntityLinkTypes types, TqdReadLinkResults& results, Intf<ItcError>& error) override
    {
        FCodec->ReadEntityLinks(id, types, results, error);
    }
    void ReadLinks(const TqdStrings& ids, TqdReadLinkResults& results, Intf<ItcError>& error) override
    {
        FCodec->ReadLinks(ids, results, error);
    }
    void UnlockLinks(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) override
    {
        FCodec->UnlockLinks(ids, TqdLockStateList(ids.size(), lsExclusive), errors, error);
    }
    void UpdateLinks(const TqdLinks& links, TqdUpdateResults& results, Intf<ItcError>& error) override
    {
        FCodec->UpdateLinks(links, results, error);
    }
    void CreateCookie(const std::string& key, const std::string& value, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        // One key and one value form two parallel lists of length one, so the list call can do the
        // work.
        CreateCookies({key}, {value}, errors, error);
        FirstItem(errors, error);
    }
    void DeleteCookie(const std::string& key, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        DeleteCookies({key}, errors, error);
        FirstItem(errors, error);
    }
    void ReadCookie(const std::string& key, Intf<IqdCookie>& cookie, Intf<ItcError>& error) override
    {
        // Reset for the same reason as in ReadEntity: the early return below must not leave an old
        // cookie behind.
        cookie = nullptr;
        TqdReadCookieResults results;
        ReadCookies({key}, results, error);
        if (HardFailure(error.get()))
            return;
        if (results.empty())
            throw Rtl::ERangeError("List index out of bounds (0)");
        cookie = results[0].Cookie;
        error = results[0].Error;
    }
    void UpdateCookie(const std::string& key, const std::string& value, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        UpdateCookies({key}, {value}, errors, error);
        FirstItem(errors, error);
    }
    void CreateCookies(const TqdStrings& keys, const TqdStrings& values, TqdErrors& errors, Intf<ItcError>& error) override
    {
        FCodec->CreateCookies(keys, values, errors, error);
    }
    void DeleteCookies(const TqdStrings& keys, TqdErrors& errors, Intf<ItcError>& error) override
    {
        FCodec->DeleteCookies(keys, errors, error);
    }
    void DeleteSessionCookies(Intf<ItcError>& error) override { FCodec->ClearAllCookies(error); }
    void ReadAllCookies(TqdReadCookieResults& results, Intf<ItcError>& error) override
    {
        FCodec->FetchAllCookies(results, error);
    }
    void ReadAllCookiesByID(const TqdStrings& keys, TqdReadCookieResults& results, Intf<ItcError>& error) override
    {
        FCodec->FetchAllCookiesByID(keys, results, error);
    }
    void ReadAllSessionCookies(TqdReadCookieResults& results, Intf<ItcError>& error) override
    {
        FCodec->FetchSessionCookies(results, error);
    }
    void ReadCookies(const TqdStrings& keys, TqdReadCookieResults& results, Intf<ItcError>& error) override
    {
        FCodec->FetchCookies(keys, results, error);
    }
    void UpdateCookies(const TqdStrings& keys, const TqdStrings& values, TqdErrors& errors, Intf<ItcError>& error) override
    {
        FCodec->UpdateCookies(keys, values, errors, error);
    }
    void BroadcastClientNotification(const std::string& text, Intf<ItcError>& error) override
    {
        FCodec->BroadcastClientNotification(text, error);
    }
    void FetchNotifications() override
    {
        TqdNotifications notifications;
        Intf<ItcError> error;
        FCodec->NotificationFlush(notifications, error);
        // Fetched notifications enter the same queue as polled ones, so the queue's settings and
        // handler apply to both. Anything less than a success, a warning included, goes to the
        // error handler.
        if (Succeeded(error.get()))
            FQueue.Add(notifications);
        else
            HandleNotifyError(error.get());
    }
    void NotificationListenStart(TqdNotifyEvent onNotify, TqdNotifyError onError, Intf<ItcError>& error) override
    {
        // Held across the server call and the installation of the handlers, so that a Configure or
        // Disconnect on another thread cannot come between them.
        TWriteGuard guard(FLock);
        FCodec->NotificationListenStart(error);
        if (!Succeeded(error.get()))
            return;
        // Both handlers are in place before polling is switched on, so the first notifications and
        // errors find them.
        FQueue.SetOnNotify(std::move(onNotify));
        SetOnError(std::move(onError));
        FThread.SetIsRunning(true);
    }
    void NotificationListenStop(Intf<ItcError>& error) override
    {
        TWriteGuard guard(FLock);
        // Local listening has to end whether the server call returns or throws. In the second case
        // the exception is passed on after the clean-up.
        try {
            FCodec->NotificationListenStop(error);
        } catch (...) {
            StopListening();
            throw;
        }
        StopListening();
    }
    void CreateTag(IqdTag* tag, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        CreateTags({Intf<IqdTag>(tag)}, errors, error);
        FirstItem(errors, error);
    }
    void CreateTags(const std::vector<Intf<IqdTag>>& tags, TqdErrors& errors, Intf<ItcError>& error) override
    {
        // A null tag becomes an empty text and is not skipped, so that text i, and with it the
        // answer for it, still belongs to tag i.
        TqdStrings texts;
        for (const auto& tag : tags)
            texts.push_back(tag ? tag->GetAsXML() : std::string());
        FCodec->CreateTag(texts, errors, error);
    }
    void DeleteTag(const std::string& id, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        DeleteTags({id}, errors, error);
        FirstItem(errors, error);
    }
    void DeleteTags(const TqdStrings& ids, TqdErrors& errors, Intf<ItcError>& error) override
    {
        FCodec->DeleteTags(ids, errors, error);
    }
    bool IsLocked(const std::string& id) override
    {
        // A lookup without a match returns a record with rltInvalid, which makes this false.
        return LockLookup(id, {rltEntity, rltLink}).LockType != rltInvalid;
    }
    void LockInfo(const std::string& id, TqdLock& lock) override { lock = LockLookup(id, {rltEntity, rltLink}); }
    void LockList(TqdLockList& locks, Intf<ItcError>& error) override { FCodec->ListLocks(locks, error); }
    void QueryCache(const std::string& query, TqdQueryResultList& results, bool wait, Intf<ItcError>& error) override
    {
        // The codec takes wait before results, the reverse of the interface's order.
        FCodec->QueryCache(query, wait, results, error);
    }
    void RebuildXMLCache(Intf<ItcError>& error) override { FCodec->RebuildXMLCache(error); }
    void StartSharedMemoryTransfers(Intf<ItcError>& error) override { FTransport->EnableSharedMemoryTransfers(error); }
    void StopSharedMemoryTransfers(Intf<ItcError>& error) override { FTransport->DisableSharedMemoryTransfers(error); }
    void TagList(TqdStrings& tags, Intf<ItcError>& error) override { FCodec->ListTags(tags, error); }
    void VersionInformation(TqdVersions& versions, Intf<ItcError>& error) override
    {
        FCodec->VersionInformation(versions, error);
    }
    void Configure(const std::string& xml, Intf<ItcError>& error) override
    {
        TWriteGuard guard(FLock);
        // Cleared at the start, so an early return below leaves the client unconfigured and
        // Connect refuses to run.
        FConfigured = false;
        // The host and port are about to change, so the old session has to end first. The inner
        // method is called because the lock is already held here and Disconnect would take it
        // again.
        InternalDisconnect();
        auto doc = CoxmlRoot::CreateInstance(xml, true);
        // A parse warning is already enough to refuse the text. It is written to the log and also
        // returned.
        if (auto parse = doc->GetError(); parse && parse->GetSeverity() >= esWarning) {
            tcLog::Log()->LogError(parse.get());
            error = parse;
            return;
        }
        auto dovra = doc->GetReader()->FindUnique("dovra");
        // Returns the fallback if the "dovra" element or the named child is missing. A child that
        // is present but empty returns its empty value and not the fallback.
        auto child = [&](const char* name, const std::string& fallback) {
            if (!dovra->GetIsValid())
                return fallback;
            auto node = dovra->FindUnique(name);
            return node->GetIsValid() ? node->GetValue() : fallback;
        };
        // Host and port are written into the transport as they are read. FConfigured keeps a
        // partly read configuration from being used.
        FTransport->SetHost(child("hostname", ""));
        if (FTransport->GetHost().empty()) {
            error = Make(Vantor4::E_DVR_BadConfiguration, "Could not obtain a server hostname from the configuration");
            return;
        }
        // A missing command becomes "-1", which parses as a number and is refused by the port
        // check further down.
        const std::string command = child("command", "-1");
        std::int32_t port = -1;
        auto [end, ec] = std::from_chars(command.data(), command.data() + command.size(), port);
        // The text counts as a number when all of it parses: "5100" is port 5100, while "5100x" is
        // looked up as a service name. An empty text, or a number too large for 32 bits, also goes
        // to the lookup.
        if (ec == std::errc() && end == command.data() + command.size() && !command.empty())
            FTransport->SetPort(port);
        else {
            // The lookup returns -1 for a name it cannot resolve, and the message then quotes that
            // name.
            port = tcSystem::GetServiceByName(command, spTCP);
            FTransport->SetPort(port);
            if (port == -1) {
                error = Make(Vantor4::E_DVR_BadConfiguration, command + " is not a valid service name");
                return;
            }
        }
        // Catches a numeric -1, from a missing command or from one written that way. The text is
        // added as detail.
        if (FTransport->GetPort() == -1) {
            error = Make(Vantor4::E_DVR_BadConfiguration, "Could not obtain the port number from the configuration", command);
            return;
        }
        // A missing protocol gives an empty text and is refused, so the element is required. The
        // comparison is exact, and "IFF" fails too.
        const std::string protocol = child("protocol", "");
        if (protocol != "iff") {
            error = Make(Vantor4::E_DVR_BadConfiguration, "Unsupported protocol encountered in configuration.", protocol);
            return;
        }
        // Set after the last check, so true means that host, port and protocol have passed.
        FConfigured = true;
        error = Make(Vantor4::S_DVR_Configured);
    }
    void SetAccount(const std::string& user, const std::string& password) override
    {
        // The account goes to the transport; the facade keeps no copy in a member of its own.
        FTransport->SetAccount(user, password);
    }
    void Connect(Intf<ItcError>& error) override
    {
        {
            // The inner block releases the lock before the session id is passed to the queue.
            TWriteGuard guard(FLock);
            // Refused here without a call to the codec, because the transport may have no usable
            // host or port.
            if (!FConfigured)
                error = Make(Vantor4::E_DVR_BadConfiguration, "Connect called but client is not configured.");
            else
                FCodec->Connect(error);
        }
        // Runs after a failed connect as well and passes on the id the transport then holds.
        // InternalDisconnect sets the queue's id back to empty.
        FQueue.SetSessionID(FTransport->GetSessionID());
    }
    void Disconnect() override
    {
        // Adds the lock to InternalDisconnect. Code that already holds the lock, such as
        // Configure, calls the inner method directly.
        TWriteGuard guard(FLock);
        InternalDisconnect();
    }
    void EnableHeartbeat(std::int64_t interval, Intf<ItcError>& error) override
    {
        FCodec->SessionHeartbeatStart(interval, error);
    }
    void DisableHeartbeat(Intf<ItcError>& error) override { FCodec->SessionHeartbeatStop(error); }
    void GetHeartbeatStatus(Intf<ItcThreadedInteger>& status, Intf<ItcError>& error) override
    {
        FCodec->SessionHeartbeatStatus(status, error);
    }

    // ---- IqdClientArchive
    void Archive_CreateEntities(const TqdEntities& entities, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        // On a refusal NotesOk has already cleared the results and set the error, so nothing is
        // left to do here.
        if (NotesOk(entities.size(), notes, results, error))
            FCodec->Archive_CreateEntities(entities, notes, results, error);
    }
    TqdArchiveResult Archive_CreateEntity(IqdEntity* entity, IqdData* note) override
    {
        // The lambda captures its arguments by reference, which works because OneArchive calls it
        // before returning and does not keep it.
        return OneArchive([&](TqdArchiveResults& r, Intf<ItcError>& e) {
            Archive_CreateEntities({Intf<IqdEntity>(entity)}, {Intf<IqdData>(note)}, r, e);
        });
    }
    TqdArchiveResult Archive_CreateLink(IqdLink* link, IqdData* note) override
    {
        return OneArchive([&](TqdArchiveResults& r, Intf<ItcError>& e) {
            Archive_CreateLinks({Intf<IqdLink>(link)}, {Intf<IqdData>(note)}, r, e);
        });
    }
    void Archive_CreateLinks(const TqdLinks& links, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        if (NotesOk(links.size(), notes, results, error))
            FCodec->Archive_CreateLinks(links, notes, results, error);
    }
    void Archive_DeleteEntities(const TqdStrings& ids, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        if (NotesOk(ids.size(), notes, results, error))
            FCodec->Archive_DeleteEntities(ids, notes, results, error);
    }
    TqdArchiveResult Archive_DeleteEntity(const std::string& id, IqdData* note) override
    {
        // The one note goes through the same check as in a list call, so a null or empty note
        // comes back as an error in the record.
        return OneArchive([&](TqdArchiveResults& r, Intf<ItcError>& e) { Archive_DeleteEntities({id}, {Intf<IqdData>(note)}, r, e); });
    }
    TqdArchiveResult Archive_DeleteLink(const std::string& id, IqdData* note) override
    {
        return OneArchive([&](TqdArchiveResults& r, Intf<ItcError>& e) { Archive_DeleteLinks({id}, {Intf<IqdData>(note)}, r, e); });
    }
    void Archive_DeleteLinks(const TqdStrings& ids, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        if (NotesOk(ids.size(), notes, results, error))
            FCodec->Archive_DeleteLinks(ids, notes, results, error);
    }
    void Archive_PurgeEntityArchives(const TqdStrings& ids, TqdArchivePurgeResults& results, Intf<ItcError>& error) override
    {
        FCodec->Archive_PurgeEntityArchives(ids, results, error);
    }
    void Archive_PurgeLinkArchives(const TqdStrings& ids, TqdArchivePurgeResults& results, Intf<ItcError>& error) override
    {
        FCodec->Archive_PurgeLinkArchives(ids, results, error);
    }
    void Archive_ReadEntity(const std::string& id, Intf<IqdEntity>& entity, std::int64_t revision, Intf<ItcError>& error) override
    {
        // The codec takes the revision before the entity, while the interface has them the other
        // way round.
        FCodec->Archive_ReadEntity(id, revision, entity, error);
    }
    void Archive_ReadEntityChangeLog(const std::string& id, Intf<IqdObjectChangeLog>& log, Intf<ItcError>& error) override
    {
        FCodec->Archive_ReadEntityChangeLog(id, log, error);
    }
    void Archive_ReadLink(const std::string& id, Intf<IqdLink>& link, std::int64_t revision, Intf<ItcError>& error) override
    {
        FCodec->Archive_ReadLink(id, revision, link, error);
    }
    void Archive_ReadLinkChangeLog(const std::string& id, Intf<IqdObjectChangeLog>& log, Intf<ItcError>& error) override
    {
        FCodec->Archive_ReadLinkChangeLog(id, log, error);
    }
    void RemoveEntityArchive(const std::string& id, std::int64_t revision, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        // The list types are spelled out to select the overload with two lists. A bare {id} could
        // also stand for the single id of the other overload.
        RemoveEntityArchives(TqdStrings{id}, TqdRevisions{revision}, errors, error);
        FirstItem(errors, error);
    }
    void RemoveEntityArchives(const std::string& id, const TqdRevisions& revisions, TqdErrors& errors, Intf<ItcError>& error) override
    {
        // Repeats the id as often as there are revisions, so that the lists run in parallel:
        // revisions 4 and 7 give the id twice. No revisions give two empty lists.
        RemoveEntityArchives(TqdStrings(revisions.size(), id), revisions, errors, error);
    }
    void RemoveEntityArchives(const TqdStrings& ids, const TqdRevisions& revisions, TqdErrors& errors, Intf<ItcError>& error) override
    {
        FCodec->Archive_RemoveEntityArchives(ids, revisions, errors, error);
    }
    void RemoveLinkArchive(const std::string& id, std::int64_t revision, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        RemoveLinkArchives(TqdStrings{id}, TqdRevisions{revision}, errors, error);
        FirstItem(errors, error);
    }
    void RemoveLinkArchives(const std::string& id, const TqdRevisions& revisions, TqdErrors& errors, Intf<ItcError>& error) override
    {
        // Pairs the link's id with the revisions in the same way as the entity version.
        RemoveLinkArchives(TqdStrings(revisions.size(), id), revisions, errors, error);
    }
    void RemoveLinkArchives(const TqdStrings& ids, const TqdRevisions& revisions, TqdErrors& errors, Intf<ItcError>& error) override
    {
        FCodec->Archive_RemoveLinkArchives(ids, revisions, errors, error);
    }
    void Archive_UpdateEntities(const TqdEntities& entities, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        if (NotesOk(entities.size(), notes, results, error))
            FCodec->Archive_UpdateEntities(entities, notes, results, error);
    }
    TqdArchiveResult Archive_UpdateEntity(IqdEntity* entity, IqdData* note) override
    {
        return OneArchive([&](TqdArchiveResults& r, Intf<ItcError>& e) {
            Archive_UpdateEntities({Intf<IqdEntity>(entity)}, {Intf<IqdData>(note)}, r, e);
        });
    }
    TqdArchiveResult Archive_UpdateLink(IqdLink* link, IqdData* note) override
    {
        return OneArchive([&](TqdArchiveResults& r, Intf<ItcError>& e) {
            Archive_UpdateLinks({Intf<IqdLink>(link)}, {Intf<IqdData>(note)}, r, e);
        });
    }
    void Archive_UpdateLinks(const TqdLinks& links, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error) override
    {
        if (NotesOk(links.size(), notes, results, error))
            FCodec->Archive_UpdateLinks(links, notes, results, error);
    }

    // ---- IqdDevelopment
    void DecodeQuery(const std::string& query, std::string& text, Intf<ItcError>& error) override
    {
        FCodec->Ask_Debug(query, text, error);
    }
    void DestroyDatabase(Intf<ItcError>& error) override { FCodec->DestroyDatabase(error); }
    void Echo(const std::string& text, Intf<ItcError>& error) override { FCodec->Echo(text, error); }
    void FetchStatistics(std::string& text, Intf<ItcError>& error) override { FCodec->FetchStatistics(text, error); }
    void FetchStatus(std::string& text, Intf<ItcError>& error) override { FCodec->FetchStatus(text, error); }
    void FlushDatabase(Intf<ItcError>& error) override { FCodec->FlushDatabase(error); }
    std::string DevelopmentHost() override { return FTransport->GetHost(); }
    std::int32_t DevelopmentPort() override { return FTransport->GetPort(); }

    // ---- IqdLegacyCommands
    void CreateTag(const TqdTagEntry& entry, Intf<ItcError>& error) override
    {
        TqdErrors errors;
        // Naming TqdTagList selects the overload for the legacy records and not the one for IqdTag
        // objects.
        CreateTags(TqdTagList{entry}, errors, error);
        FirstItem(errors, error);
    }
    void CreateTags(const TqdTagList& entries, TqdErrors& errors, Intf<ItcError>& error) override
    {
        FCodec->CreateTagOld(entries, errors, error);
    }
    void TagList(TqdTagList& tags, Intf<ItcError>& error) override { FCodec->ListTagsOld(tags, error); }

    // ---- IqdClientDiagnostics
    std::int64_t SharedMemoryRequests() override { return FTransport->GetSharedMemoryRequests(); }
    bool SharedMemoryEnabled() override { return FTransport->GetSharedMemoryEnabled(); }
    std::size_t PendingExceptions() override { return FExceptions.Count(); }

private:
    // Fetches the server's full list and returns the first entry with this id and one of the
    // wanted types. The type is compared as well because the list holds locks of entities and
    // links together.
    TqdLock LockLookup(const std::string& id, TqdLockTypeSet types)
    {
        TqdLockList locks;
        Intf<ItcError> error;
        FCodec->ListLocks(locks, error);
        // The callers have no error parameter to fill. Without the exception a failed listing, or
        // one with a warning, would look the same as "not locked".
        if (!Succeeded(error.get()))
            throw Vantor4::EqdException(error.get());
        for (const auto& lock : locks)
            if (lock.ObjectID == id && types.Contains(lock.LockType))
                return lock;
        return TqdLock{};
    }

    static void OneUpdate(const TqdUpdateResults& results, const Intf<ItcError>& error, TqdUpdateResult& result)
    {
        // A hard failure of the call leaves no usable record, so one is built with revision -1 and
        // the call's error. A lesser error of the call is dropped in favour of the item's record.
        if (HardFailure(error.get())) {
            result = {-1, error};
            return;
        }
        if (results.empty())
            throw Rtl::ERangeError("List index out of bounds (0)");
        result = results[0];
    }

    // Every object needs a change note that says something.
    static bool NotesOk(std::size_t count, const TqdDatas& notes, TqdArchiveResults& results, Intf<ItcError>& error)
    {
        // The count must match exactly: two objects with one note are refused, even if the note
        // has content. No objects with no notes pass.
        bool ok = notes.size() == count;
        for (const auto& note : notes)
            ok = ok && note && !note->GetIsEmpty();
        // The results are cleared as well, so the caller does not read records from an earlier
        // call beside this error.
        if (!ok) {
            results.clear();
            error = Make(Vantor4::E_DVR_EmptyChangeLog);
            return false;
        }
        error = Make(Vantor4::S_DVR_Configured);
        return true;
    }

    static TqdArchiveResult OneArchive(const std::function<void(TqdArchiveResults&, Intf<ItcError>&)>& call)
    {
        TqdArchiveResults results;
        Intf<ItcError> error;
        call(results, error);
        // Supplies a new, empty change log entry, so the caller can use ChangeLogEntry without a
        // null check after a hard failure.
        if (HardFailure(error.get()))
            return {CoqdChangeLogEntry::CreateInstance(), error};
        if (results.empty())
            throw Rtl::ERangeError("List index out of bounds (0)");
        return results[0];
    }

    void StopListening()
    {
        // The listener is removed before polling stops, so notifications still on their way are
        // not handed to it.
        FQueue.SetOnNotify(nullptr);
        FThread.SetIsRunning(false);
        SetOnError(nullptr);
    }

    void SetOnError(TqdNotifyError onError)
    {
        // This handler has a mutex of its own because the polling thread reads it, possibly while
        // another thread holds FLock during a server call.
        std::lock_guard<std::mutex> guard(FOnErrorLock);
        FOnError = std::move(onError);
    }

    // Expects FLock to be held by the caller, as Configure and Disconnect do; the destructor calls
    // it without the lock.
    void InternalDisconnect()
    {
        try {
            FQueue.SetOnNotify(nullptr);
            FQueue.SetSessionID("");
            FThread.SetIsRunning(false);
            SetOnError(nullptr);
        } catch (...) {
            // The codec must be disconnected even if clearing the local state throws. Its own
            // error is dropped so that the first exception is the one passed on.
            Intf<ItcError> ignored;
            FCodec->Disconnect(ignored);
            throw;
        }
        // The interface's Disconnect has no error parameter, so a failure reported by the codec is
        // not passed on.
        Intf<ItcError> ignored;
        FCodec->Disconnect(ignored);
    }

    // On the main thread when the polling thread reports; on the caller's thread for FetchNotifications.
    void HandleNotifyError(ItcError* error)
    {
        if (!error)
            return;
        // The handler is copied under the mutex and called outside it. A handler that stops
        // listening reaches SetOnError, which would deadlock if this thread still held the mutex.
        TqdNotifyError handler;
        {
            std::lock_guard<std::mutex> guard(FOnErrorLock);
            handler = FOnError;
        }
        // The severity is read before the handler runs, and the extra reference keeps the error
        // object alive during the call.
        const bool fatal = error->GetSeverity() == esFatal;
        Intf<ItcError> keep(error);
        try {
            if (handler)
                handler(error);
        } catch (...) {
            // A fatal error ends the session even when the handler throws; the exception then
            // continues to the caller.
            if (fatal)
                Disconnect();
            throw;
        }
        // Comes after the handler, because disconnecting also removes the handler and the error
        // would not be reported. Disconnect takes FLock, so it waits while another thread is
        // configuring or connecting.
        if (fatal)
            Disconnect();
    }

    // Declared first and so destroyed last, after the timer, the queue and the thread that use it.
    TqdExceptionQueue FExceptions;
    std::unique_ptr<TqdTimer> FTimer;
    // Written and read under FLock, in Configure and Connect.
    bool FConfigured = false;
    // Protects changes to the connection and to listening. The object, cookie and archive calls go
    // to the codec without taking it.
    Core::TMultiReadExclusiveWriteSynchronizer FLock;
    TqdNotificationQueue FQueue;
    TqdNotificationThread FThread;
    // Guards FOnError and is held just long enough to replace or copy it.
    std::mutex FOnErrorLock;
    TqdNotifyError FOnError;
    // Declared before FCodec, so it is destroyed after the codec, which was given a plain pointer
    // to it.
    Intf<IqdTCPClient> FTransport;
    Intf<IqdCPIFF> FCodec;
};

} // namespace

// Returns a client whose workers are already running but which has no configuration; Configure and
// Connect must follow before it can reach a server.
Intf<IqdClient> CoqdClient::CreateInstance()
{
    return Intf<IqdClient>(static_cast<IqdClient*>(Rtl::New<TtcDovra>()));
}

} // namespace BaseStore
