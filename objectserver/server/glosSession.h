#pragma once
// The session manager: it stands between the object server's command processors and the object store. It opens
// and ends client sessions, keeps the advisory, mutex and exclusive locks that sessions hold on entities and
// links, expires silent sessions and queues notifications. Store calls of different threads run at the same
// time on leased store facades (glosStore.h); the manager's own lock covers only its in-memory state (registry,
// lock lists) and is never held during a store call. Sessions hand out store objects only wrapped in
// lock-checked objects (glosObject.h).

#include "foundation/util/errors/tcError.h"
#include "objectserver/server/glosSessionCookies.h"
#include "objectserver/server/glosSessionHeartbeat.h"
#include "objectserver/server/glosSessionNotifications.h"
#include "objectserver/server/glosStore.h"
#include "objectserver/store/tcXDM.h"
#include "objectserver/store/xdmUtil.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Vantor4 {

enum TglosLockType : std::uint8_t { ltAdvisory, ltMutex, ltExclusive };
// Bit 0 advisory, bit 1 mutex, bit 2 exclusive: the notification records' lock state uses the same bits.
using TglosLockTypes = Rtl::TSet<TglosLockType>;

// Object kinds of the lock lists.
inline constexpr std::uint8_t glosEntityKind = 0;
inline constexpr std::uint8_t glosLinkKind = 1;

struct TglosLock {
    std::uint8_t ObjectKind = 0;
    std::string ObjectID;
    std::string HolderText;
    TglosLockTypes LockTypes;
};
using TglosLockList = std::vector<TglosLock>;

namespace glosLocks {
// "[ltAdvisory, ltMutex]": the members' names in ordinal order.
std::string LockTypesToText(TglosLockTypes types);
} // namespace glosLocks

// The lock state of one object.
class TglosLockEntry {
public:
    TglosLockTypes LockTypes() const;
    // The exclusive holder, else the mutex holder, else every advisory holder joined by the byte 0xFF.
    std::string HolderText() const;
    const std::string& ExclusiveHolder() const { return FExclusive; }
    const std::string& MutexHolder() const { return FMutex; }
    bool IsEmpty() const { return LockTypes().Empty(); }
    // True when granted.
    bool AcquireLock(TglosLockType type, const std::string& sessionID);
    // True when released.
    bool AttemptReleaseBySessionID(TglosLockType type, const std::string& sessionID);
    // Everything the session holds; the reported lock types.
    TglosLockTypes ReleaseAllBySession(const std::string& sessionID);

private:
    std::string FExclusive;
    std::string FMutex;
    std::map<std::string, std::int64_t> FAdvisory;
};

class TglosObjectLockList {
public:
    explicit TglosObjectLockList(std::uint8_t kind) : FKind(kind) {}
    std::uint8_t Kind() const { return FKind; }
    TglosLockEntry* Find(const std::string& objectID);
    TglosLockEntry& FindOrCreate(const std::string& objectID);
    // Drops the entry when it holds no lock.
    void Prune(const std::string& objectID);
    TglosLock Report(const std::string& objectID);
    void ReportAll(TglosLockList& list);
    // Releases every lock of the session; one report per entry that released something.
    void ReleaseAllBySession(const std::string& sessionID, TglosLockList& released);
    std::size_t Count() const { return FEntries.size(); }

private:
    std::uint8_t FKind;
    std::map<std::string, std::unique_ptr<TglosLockEntry>> FEntries;
};

struct IglosSessionArchive;

struct IglosSession : Rtl::IInterface {
    TN_INTERFACE(IglosSession, "{F09344B3-B3B3-4BF8-B06F-103C63026075}");
    virtual Rtl::Intf<IglosSessionArchive> GetArchive() = 0;
    virtual Rtl::Intf<IglosSessionCookies> GetCookies() = 0;
    virtual Rtl::Intf<IglosSessionHeartbeat> GetHeartbeat() = 0;
    virtual std::string GetID() = 0;
    virtual bool IsValid() = 0;
    virtual Rtl::Intf<IglosSessionNotifications> GetNotifications() = 0;
    virtual std::string GetStatusXML() = 0;
    virtual void CreateEntity(Rtl::Intf<IxdmEntity>& entity, const std::string& id,
                              Rtl::Intf<BaseRuntime::ItcError>& error, IxdmUnboundData* changeNote, bool sticky,
                              IxdmUnboundData* data, bool independent) = 0;
    virtual void CreateLink(Rtl::Intf<IxdmLink>& link, const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error,
                            IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data, bool directional,
                            const std::string& endB, const std::string& endA) = 0;
    virtual bool EntityHasLinks(const std::string& entityID) = 0;
    virtual void ReadEntityLinkIDs(std::vector<std::string>& ids, const std::string& entityID,
                                   Rtl::Intf<BaseRuntime::ItcError>& error, std::uint8_t selection) = 0;
    virtual void CountEntityLinks(std::int32_t& count, const std::string& entityID,
                                  Rtl::Intf<BaseRuntime::ItcError>& error, std::uint8_t selection) = 0;
    virtual void ReadEntityLinks(TxdmLinkArray& links, const std::string& entityID,
                                 Rtl::Intf<BaseRuntime::ItcError>& error, std::uint8_t selection) = 0;
    virtual TglosLockTypes GetEntityLockState(const std::string& entityID) = 0;
    virtual void ReadEntity(Rtl::Intf<IxdmEntity>& entity, const std::string& id,
                            Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual void ReadLink(Rtl::Intf<IxdmLink>& link, const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual bool IsEntityPresent(const std::string& id) = 0;
    virtual bool IsLinkPresent(const std::string& id) = 0;
    virtual TglosLockTypes GetLinkLockState(const std::string& linkID) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> LockEntity(const std::string& entityID, TglosLockType type) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> LockLink(const std::string& linkID, TglosLockType type) = 0;
    virtual void Terminate() = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> UnlockEntity(const std::string& entityID, TglosLockType type) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> UnlockLink(const std::string& linkID, TglosLockType type) = 0;
};

struct IglosSessionArchive : Rtl::IInterface {
    TN_INTERFACE(IglosSessionArchive, "{C08F6DEF-DD13-49AA-BAFB-8D406C57609C}");
    virtual void ReadEntityArchive(Rtl::Intf<IxdmArchiveEntity>& archive, const std::string& entityID,
                                   Rtl::Intf<BaseRuntime::ItcError>& error, std::int32_t revision) = 0;
    virtual void ListEntityArchives(const std::string& entityID, Rtl::Intf<BaseRuntime::ItcInterfaceContainer>& list,
                                    Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual void ReadLinkArchive(Rtl::Intf<IxdmArchiveLink>& archive, const std::string& linkID,
                                 Rtl::Intf<BaseRuntime::ItcError>& error, std::int32_t revision) = 0;
    virtual void ListLinkArchives(const std::string& linkID, Rtl::Intf<BaseRuntime::ItcInterfaceContainer>& list,
                                  Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> RemoveEntityArchive(const std::string& entityID, std::int32_t revision) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> RemoveLinkArchive(const std::string& linkID, std::int32_t revision) = 0;
};

struct IglosAdministration : Rtl::IInterface {
    TN_INTERFACE(IglosAdministration, "{C4B16DF7-3418-4585-937C-C29E7F042D31}");
    virtual std::string GetStatusXML() = 0;
    // Data type 0 text, 1 numeric, 2 date/time.
    virtual Rtl::Intf<BaseRuntime::ItcError> CreateTag(const std::string& uid, const std::string& path,
                                                      std::uint8_t dataType) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> TranslateQuery(const std::string& queryXML, std::string& sql,
                                                           bool ignoreBusy) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> DeleteTag(const std::string& uid) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> DestroyDatabase() = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> FetchAllCookies(BaseRuntime::TtcStringArray& sessionIDs,
                                                            BaseRuntime::TtcStringArray& names,
                                                            BaseRuntime::TtcStringArray& values) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> FetchCookieOfAllSessions(const std::string& name,
                                                                     BaseRuntime::TtcStringArray& sessionIDs,
                                                                     BaseRuntime::TtcStringArray& values,
                                                                     BaseRuntime::TtcStringArray& names) = 0;
    // True when any lock is held; kind 0 entity, 1 link (others raise ERangeError).
    virtual bool adminFetchLock(const std::string& objectID, std::uint8_t objectKind, TglosLock& lock) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> FlushDatabase() = 0;
    virtual TglosLockList ListLocks() = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> RebuildXMLCache() = 0;
    virtual TxdmXMLMetadataList ListTags() = 0;
};

struct ItcGLOS : Rtl::IInterface {
    TN_INTERFACE(ItcGLOS, "{BB6B8457-750F-4B7D-BD17-CFC2158D67D5}");
    virtual Rtl::Intf<IglosAdministration> GetAdministration() = 0;
    virtual void BroadcastNotification(IpirnNotification* notification) = 0;
    virtual Rtl::Intf<IglosSession> NewSession() = 0;
    virtual Rtl::Intf<IxdmLDataFactory> GetLDataFactory() = 0;
    virtual Rtl::Intf<IxdmLEntityFactory> GetLEntityFactory() = 0;
    // Found: "SESSIONFOUND", else nil and "BADSESSION"; the record's ID is the searched ID.
    virtual Rtl::Intf<BaseRuntime::ItcError> FindSession(const std::string& id, Rtl::Intf<IglosSession>& session) = 0;
    virtual Rtl::Intf<IxdmLLinkFactory> GetLLinkFactory() = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> Query(const std::string& queryXML, std::vector<std::string>& ids,
                                                  bool retryWhenBusy, bool& isEntity) = 0;
    // Holds the object's gate until the returned reference goes: a command that changes an object and then
    // announces the change holds it across both, so that every client hears the changes of one object in the
    // order they were made.
    virtual Rtl::Intf<Rtl::IInterface> HoldObject(const std::string& objectID) = 0;
    // Lets the idle store connections of the workers go (the server stopped: its database file may be copied).
    virtual void ReleaseStoreWorkers() = 0;
};

class TglosSession;

class TtcGLOS : public Rtl::TInterfacedObject, public IglosAdministration, public ItcGLOS {
    TN_CLASS(TtcGLOS, Rtl::TInterfacedObject, IglosAdministration, ItcGLOS)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    static constexpr std::int32_t HousekeepingIntervalMs = 1000;

    explicit TtcGLOS(ItcXDM* store);
    ~TtcGLOS() override;

    std::string GetStatusXML() override;
    Rtl::Intf<BaseRuntime::ItcError> CreateTag(const std::string& uid, const std::string& path,
                                              std::uint8_t dataType) override;
    Rtl::Intf<BaseRuntime::ItcError> TranslateQuery(const std::string& queryXML, std::string& sql,
                                                   bool ignoreBusy) override;
    Rtl::Intf<BaseRuntime::ItcError> DeleteTag(const std::string& uid) override;
    Rtl::Intf<BaseRuntime::ItcError> DestroyDatabase() override;
    Rtl::Intf<BaseRuntime::ItcError> FetchAllCookies(BaseRuntime::TtcStringArray& sessionIDs,
                                                    BaseRuntime::TtcStringArray& names,
                                                    BaseRuntime::TtcStringArray& values) override;
    Rtl::Intf<BaseRuntime::ItcError> FetchCookieOfAllSessions(const std::string& name,
                                                             BaseRuntime::TtcStringArray& sessionIDs,
                                                             BaseRuntime::TtcStringArray& values,
                                                             BaseRuntime::TtcStringArray& names) override;
    bool adminFetchLock(const std::string& objectID, std::uint8_t objectKind, TglosLock& lock) override;
    Rtl::Intf<BaseRuntime::ItcError> FlushDatabase() override;
    TglosLockList ListLocks() override;
    Rtl::Intf<BaseRuntime::ItcError> RebuildXMLCache() override;
    TxdmXMLMetadataList ListTags() override;

    Rtl::Intf<IglosAdministration> GetAdministration() override;
    void BroadcastNotification(IpirnNotification* notification) override;
    Rtl::Intf<IglosSession> NewSession() override;
    Rtl::Intf<IxdmLDataFactory> GetLDataFactory() override;
    Rtl::Intf<IxdmLEntityFactory> GetLEntityFactory() override;
    Rtl::Intf<BaseRuntime::ItcError> FindSession(const std::string& id, Rtl::Intf<IglosSession>& session) override;
    Rtl::Intf<IxdmLLinkFactory> GetLLinkFactory() override;
    Rtl::Intf<BaseRuntime::ItcError> Query(const std::string& queryXML, std::vector<std::string>& ids,
                                          bool retryWhenBusy, bool& isEntity) override;
    Rtl::Intf<Rtl::IInterface> HoldObject(const std::string& objectID) override;
    void ReleaseStoreWorkers() override { FPool->ReleaseIdleWorkers(); }

    // One housekeeping step: ends the sessions whose heartbeat expired at NowMs.
    void Housekeeping(std::int64_t nowMs);
    // Ends a session ID: leaves the registry, gives up its locks, tells listeners of every lock so released.
    void EndSessionID(const std::string& sessionID);

    // ---- For sessions and wrappers
    // The lock of the in-memory state: never held during a store call.
    std::recursive_mutex& Lock() { return FLock; }
    TglosObjectLockList& EntityLocks() { return FEntityLocks; }
    TglosObjectLockList& LinkLocks() { return FLinkLocks; }
    TglosStorePool& Pool() { return *FPool; }
    TglosObjectGates& Gates() { return FGates; }
    // Removes a session whose last reference went (under the lock).
    void Unregister(const std::string& sessionID, TglosSession* session);

private:
    void HousekeepingLoop();
    Rtl::Intf<BaseRuntime::ItcError> FlushOrDestroy(bool destroy);
    // Runs a call of the primary store facade (metadata cache, queries, status) on its lease.
    template <class Call>
    auto OnPrimary(Call&& call);

    std::recursive_mutex FLock;
    TglosObjectLockList FEntityLocks{glosEntityKind};
    TglosObjectLockList FLinkLocks{glosLinkKind};
    std::map<std::string, TglosSession*> FSessions;
    Rtl::TDateTime FStartTime;
    Rtl::Intf<ItcXDM> FStore;
    std::unique_ptr<TglosStorePool> FPool;
    TglosObjectGates FGates;
    // Housekeeping thread.
    std::mutex FThreadLock;
    std::condition_variable FThreadWake;
    bool FThreadStop = false;
    std::thread FThread;
};

class TglosSession : public Rtl::TInterfacedObject, public IglosSessionNotifications, public IglosSessionArchive,
                     public IglosSession {
    TN_CLASS(TglosSession, Rtl::TInterfacedObject, IglosSessionNotifications, IglosSessionArchive, IglosSession)
public:
    TglosSession(TtcGLOS* manager, std::string id);
    ~TglosSession() override;

    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override
    {
        return Rtl::TInterfacedObject::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() override { return Rtl::TInterfacedObject::_AddRef(); }
    // The last release happens under the manager's lock, so that no walk of the registry meets a session whose
    // ending has begun.
    std::int32_t _Release() override;

    // ---- Notifications (forwarded to the queue)
    Rtl::Intf<IpirnNotificationCommands> NewNotificationCommands() override;
    Rtl::Intf<BaseRuntime::ItcIFF> FetchNotifications() override { return FQueue->FetchNotifications(); }
    std::int32_t GetPendingCount() override { return FQueue->GetPendingCount(); }
    bool IsListening() override { return FQueue->IsListening(); }
    Rtl::Intf<BaseRuntime::ItcDateTime> GetWhenLastFetch() override { return FQueue->GetWhenLastFetch(); }
    void StartListening() override { FQueue->StartListening(); }
    void StopListening() override { FQueue->StopListening(); }

    // ---- Archive
    void ReadEntityArchive(Rtl::Intf<IxdmArchiveEntity>& archive, const std::string& entityID,
                           Rtl::Intf<BaseRuntime::ItcError>& error, std::int32_t revision) override;
    void ListEntityArchives(const std::string& entityID, Rtl::Intf<BaseRuntime::ItcInterfaceContainer>& list,
                            Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void ReadLinkArchive(Rtl::Intf<IxdmArchiveLink>& archive, const std::string& linkID,
                         Rtl::Intf<BaseRuntime::ItcError>& error, std::int32_t revision) override;
    void ListLinkArchives(const std::string& linkID, Rtl::Intf<BaseRuntime::ItcInterfaceContainer>& list,
                          Rtl::Intf<BaseRuntime::ItcError>& error) override;
    Rtl::Intf<BaseRuntime::ItcError> RemoveEntityArchive(const std::string& entityID, std::int32_t revision) override;
    Rtl::Intf<BaseRuntime::ItcError> RemoveLinkArchive(const std::string& linkID, std::int32_t revision) override;

    // ---- Session
    Rtl::Intf<IglosSessionArchive> GetArchive() override;
    Rtl::Intf<IglosSessionCookies> GetCookies() override;
    Rtl::Intf<IglosSessionHeartbeat> GetHeartbeat() override;
    std::string GetID() override;
    bool IsValid() override { return FValid; }
    Rtl::Intf<IglosSessionNotifications> GetNotifications() override;
    std::string GetStatusXML() override;
    void CreateEntity(Rtl::Intf<IxdmEntity>& entity, const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error,
                      IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data, bool independent) override;
    void CreateLink(Rtl::Intf<IxdmLink>& link, const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error,
                    IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data, bool directional,
                    const std::string& endB, const std::string& endA) override;
    bool EntityHasLinks(const std::string& entityID) override;
    void ReadEntityLinkIDs(std::vector<std::string>& ids, const std::string& entityID,
                           Rtl::Intf<BaseRuntime::ItcError>& error, std::uint8_t selection) override;
    void CountEntityLinks(std::int32_t& count, const std::string& entityID, Rtl::Intf<BaseRuntime::ItcError>& error,
                          std::uint8_t selection) override;
    void ReadEntityLinks(TxdmLinkArray& links, const std::string& entityID, Rtl::Intf<BaseRuntime::ItcError>& error,
                         std::uint8_t selection) override;
    TglosLockTypes GetEntityLockState(const std::string& entityID) override;
    void ReadEntity(Rtl::Intf<IxdmEntity>& entity, const std::string& id,
                    Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void ReadLink(Rtl::Intf<IxdmLink>& link, const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    bool IsEntityPresent(const std::string& id) override;
    bool IsLinkPresent(const std::string& id) override;
    TglosLockTypes GetLinkLockState(const std::string& linkID) override;
    Rtl::Intf<BaseRuntime::ItcError> LockEntity(const std::string& entityID, TglosLockType type) override;
    Rtl::Intf<BaseRuntime::ItcError> LockLink(const std::string& linkID, TglosLockType type) override;
    void Terminate() override;
    Rtl::Intf<BaseRuntime::ItcError> UnlockEntity(const std::string& entityID, TglosLockType type) override;
    Rtl::Intf<BaseRuntime::ItcError> UnlockLink(const std::string& linkID, TglosLockType type) override;

    std::int64_t SequenceNumber() const { return FSequenceNumber; }
    TglosNotificationQueue* Queue() { return FQueue; }
    TglosSessionHeartbeat* Heartbeat() { return FHeartbeat; }
    TtcGLOS* Manager() { return FManager.get(); }

private:
    Rtl::Intf<BaseRuntime::ItcError> BadSession();
    // Every store call of a session: the session check (an invalid session gets what Invalid returns), the
    // gates of the objects it changes, then the call on a store lease (held by the objects it hands out).
    template <class Invalid, class Call>
    auto Guarded(Invalid&& invalid, std::vector<std::string> gates, Call&& call);
    // The failure of a call that answers nothing: EglosError "BADSESSION".
    [[noreturn]] void RaiseBadSession();
    Rtl::Intf<BaseRuntime::ItcError> LockObject(const std::string& objectID, TglosLockType type,
                                               TglosObjectLockList& list);
    Rtl::Intf<BaseRuntime::ItcError> UnlockObject(const std::string& objectID, TglosLockType type,
                                                 TglosObjectLockList& list);
    TglosLockTypes LockState(const std::string& objectID, TglosObjectLockList& list);
    Rtl::Intf<BaseRuntime::ItcError> RemoveArchive(const std::string& objectID, std::int32_t revision,
                                                  TglosObjectLockList& list);
    void EndSession();

    Rtl::Intf<TtcGLOS> FManager;
    std::atomic<bool> FValid{true};
    std::string FID;
    std::int64_t FSequenceNumber;
    Rtl::TDateTime FWhenCreated;
    TglosNotificationQueue* FQueue;
    Rtl::Intf<IglosSessionNotifications> FQueueRef;
    TglosSessionCookies* FCookies;
    Rtl::Intf<IglosSessionCookies> FCookiesRef;
    TglosSessionHeartbeat* FHeartbeat;
    Rtl::Intf<IglosSessionHeartbeat> FHeartbeatRef;
};

struct CotcGLOS {
    static Rtl::Intf<ItcGLOS> CreateInstance(ItcXDM* store);
};

} // namespace Vantor4
