#pragma once
// Notification records: one change made through a session of the object server (an entity or link created,
// updated, deleted, locked, unlocked or stripped of its archives, or a client's message), in the XML, chunk and
// text forms that server and client share. The server makes them with the command factory bound to a session;
// the client reads them back from the chunks of a "!LST" reply.

#include "foundation/util/iff/tcIFF.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor4 {

enum TpirnNotificationEvent : std::uint8_t {
    sneEntityArchiveRemove, sneEntityCreate, sneEntityUpdate, sneEntityDelete, sneEntityLock, sneEntityUnlock,
    sneLinkArchiveRemove, sneLinkCreate, sneLinkUpdate, sneLinkDelete, sneLinkLock, sneLinkUnlock,
    sneClientNotification, sneInvalid
};
inline constexpr const char* PirnNotificationEventNames[14] = {
    "Entity Archive Removed", "Entity Created", "Entity Updated", "Entity Deleted", "Entity Locked",
    "Entity Unlocked", "Link Archive Removed", "Link Created", "Link Updated", "Link Deleted", "Link Locked",
    "Link Unlocked", "Client", "Invalid"};

enum TsnrLockType : std::uint8_t { nltAdvisory, nltMutex, nltExclusive };
inline constexpr const char* SnrLockTypeNames[3] = {"Advisory", "Mutex", "Exclusive"};
// Bit 0 advisory, bit 1 mutex, bit 2 exclusive: the same bits as the session manager's lock sets.
using TsnrLockState = Rtl::TSet<TsnrLockType>;

struct IpirnNotification : Rtl::IInterface {
    TN_INTERFACE(IpirnNotification, "{45BB4243-B995-4D74-B29E-2F99E8CAAF5A}");
    // A new "TEXT" chunk holding the XML form.
    virtual Rtl::Intf<BaseRuntime::ItcIFF> AsIFF() = 0;
    virtual std::string AsText() = 0;
    virtual std::string AsXML() = 0;
    virtual std::string GetClientNotification() = 0;
    virtual std::string GetEntityID() = 0;
    virtual TpirnNotificationEvent GetEventType() = 0;
    virtual bool GetIsValid() = 0;
    virtual std::string GetLinkID() = 0;
    virtual TsnrLockState GetLockState() = 0;
    virtual std::int64_t GetRevision() = 0;
    virtual std::string GetSessionID() = 0;
};

// Each operation clears the record (keeping its session id), sets the event and its fields and returns it.
struct IpirnNotificationCommands : Rtl::IInterface {
    TN_INTERFACE(IpirnNotificationCommands, "{B0F8867B-EDF7-D611-8128-00105A260E61}");
    virtual Rtl::Intf<IpirnNotification> Client(const std::string& text) = 0;
    virtual Rtl::Intf<IpirnNotification> EntityArchiveRemoved(const std::string& id, std::int64_t revision) = 0;
    virtual Rtl::Intf<IpirnNotification> EntityCreated(const std::string& id, std::int64_t revision) = 0;
    virtual Rtl::Intf<IpirnNotification> EntityDeleted(const std::string& id) = 0;
    virtual Rtl::Intf<IpirnNotification> EntityLocked(const std::string& id, TsnrLockState lockState) = 0;
    virtual Rtl::Intf<IpirnNotification> EntityUnlocked(const std::string& id, TsnrLockState lockState) = 0;
    virtual Rtl::Intf<IpirnNotification> EntityUpdated(const std::string& id, std::int64_t revision) = 0;
    virtual Rtl::Intf<IpirnNotification> LinkArchiveRemoved(const std::string& id, std::int64_t revision) = 0;
    virtual Rtl::Intf<IpirnNotification> LinkCreated(const std::string& id, std::int64_t revision) = 0;
    virtual Rtl::Intf<IpirnNotification> LinkDeleted(const std::string& id) = 0;
    virtual Rtl::Intf<IpirnNotification> LinkLocked(const std::string& id, TsnrLockState lockState) = 0;
    virtual Rtl::Intf<IpirnNotification> LinkUnlocked(const std::string& id, TsnrLockState lockState) = 0;
    virtual Rtl::Intf<IpirnNotification> LinkUpdated(const std::string& id, std::int64_t revision) = 0;
};

class TpirnNotification : public Rtl::TInterfacedObject, public IpirnNotificationCommands, public IpirnNotification {
    TN_CLASS(TpirnNotification, Rtl::TInterfacedObject, IpirnNotificationCommands, IpirnNotification)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TpirnNotification() = default;
    explicit TpirnNotification(std::string sessionID) : FSessionID(std::move(sessionID)) {}

    Rtl::Intf<BaseRuntime::ItcIFF> AsIFF() override;
    std::string AsText() override;
    std::string AsXML() override;
    std::string GetClientNotification() override { return FClientNotification; }
    std::string GetEntityID() override { return FEntityID; }
    TpirnNotificationEvent GetEventType() override { return FEventType; }
    bool GetIsValid() override { return FEventType != sneInvalid; }
    std::string GetLinkID() override { return FLinkID; }
    TsnrLockState GetLockState() override { return FLockState; }
    std::int64_t GetRevision() override { return FRevision; }
    std::string GetSessionID() override { return FSessionID; }

    Rtl::Intf<IpirnNotification> Client(const std::string& text) override;
    Rtl::Intf<IpirnNotification> EntityArchiveRemoved(const std::string& id, std::int64_t revision) override;
    Rtl::Intf<IpirnNotification> EntityCreated(const std::string& id, std::int64_t revision) override;
    Rtl::Intf<IpirnNotification> EntityDeleted(const std::string& id) override;
    Rtl::Intf<IpirnNotification> EntityLocked(const std::string& id, TsnrLockState lockState) override;
    Rtl::Intf<IpirnNotification> EntityUnlocked(const std::string& id, TsnrLockState lockState) override;
    Rtl::Intf<IpirnNotification> EntityUpdated(const std::string& id, std::int64_t revision) override;
    Rtl::Intf<IpirnNotification> LinkArchiveRemoved(const std::string& id, std::int64_t revision) override;
    Rtl::Intf<IpirnNotification> LinkCreated(const std::string& id, std::int64_t revision) override;
    Rtl::Intf<IpirnNotification> LinkDeleted(const std::string& id) override;
    Rtl::Intf<IpirnNotification> LinkLocked(const std::string& id, TsnrLockState lockState) override;
    Rtl::Intf<IpirnNotification> LinkUnlocked(const std::string& id, TsnrLockState lockState) override;
    Rtl::Intf<IpirnNotification> LinkUpdated(const std::string& id, std::int64_t revision) override;

    // Invalid event, empty texts (the session id stays), empty lock state, revision -1.
    void ClearRecord();
    // Fills the record from a "TEXT" chunk of the XML form; anything else leaves it invalid.
    void ReadFrom(BaseRuntime::ItcIFF* chunk);
    // Takes every field of another record.
    void CopyFrom(IpirnNotification* source);

private:
    Rtl::Intf<IpirnNotification> Set(TpirnNotificationEvent event, const std::string& entityID,
                                     const std::string& linkID, std::int64_t revision, TsnrLockState lockState);

    std::string FClientNotification;
    std::string FEntityID;
    TpirnNotificationEvent FEventType = sneInvalid;
    std::string FLinkID;
    TsnrLockState FLockState;
    std::int64_t FRevision = -1;
    std::string FSessionID;
};

using TqdNotifications = std::vector<Rtl::Intf<IpirnNotification>>;

struct CopirnNotification {
    // A record read from a chunk; invalid unless the chunk is a "TEXT" chunk of a well-formed record.
    static Rtl::Intf<IpirnNotification> CreateInstance(BaseRuntime::ItcIFF* chunk);
    // A new record with the fields of Source: a factory hands out one record that its next operation changes,
    // so whoever keeps a record keeps a copy.
    static Rtl::Intf<IpirnNotification> Copy(IpirnNotification* source);
};

struct CopirnNotificationCommands {
    // A cleared record bound to the session id.
    static Rtl::Intf<IpirnNotificationCommands> CreateInstance(const std::string& sessionID);
};

namespace pirnNotification {
// "[Advisory, Mutex, Exclusive]" with the members present; "[]" when empty.
std::string LockStateToText(TsnrLockState state);
} // namespace pirnNotification

} // namespace Vantor4
