#pragma once
// The contract between the persistence manager and an object-store adapter: the database object, the service
// that makes one for a location, the events it raises and its exceptions.

#include "persistence/intZDPersistence.h"

#include "platform/rtl/Method.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TStrings;
}

namespace BaseStore {

enum TNotificationObjectType : std::uint8_t { noObject, noFolder, noEntry };
TN_ENUM_TYPEINFO(TNotificationObjectType, "TNotificationObjectType", {"noObject", "noFolder", "noEntry"});
enum TObjectEvent : std::uint8_t { oeBeforeDelete, oeAfterDelete, oeAfterLoad, oeBeforeSave, oeAfterSave };
enum TDBObjectEvent : std::uint8_t { dbeInitializeNewDB };
enum TLoadErrorAction : std::uint8_t { leaNoAction, leaReadOnly, leaCancel };
TN_ENUM_TYPEINFO(TLoadErrorAction, "TLoadErrorAction", {"leaNoAction", "leaReadOnly", "leaCancel"});

using TServerNotificationEvent =
    Rtl::TMethod<void(TServerNotificationType aType, TNotificationObjectType aObjectType, const std::string& aId)>;
using TGetCachedObjectEvent = Rtl::TMethod<Rtl::Intf<IBasePersistenceCapable>(const std::string& aId)>;

TN_DECLARE_NELKO_EXCEPTION(EDatabase, BaseRuntime::ENelkoException, 100);
TN_DECLARE_NELKO_EXCEPTION(ESaveCancelled, EDatabase, 100);
TN_DECLARE_NELKO_EXCEPTION(ELockError, EDatabase, 100);
TN_DECLARE_NELKO_EXCEPTION(EDatabaseConnect, EDatabase, 100);
TN_DECLARE_NELKO_EXCEPTION(EQuery, EDatabase, 100);
TN_DECLARE_NELKO_EXCEPTION(EBadQuery, EQuery, 100);
TN_DECLARE_NELKO_EXCEPTION(EObjectNotFound, EDatabase, 100);
TN_DECLARE_NELKO_EXCEPTION(EBadData, EDatabase, 100);

// Makes the folder objects while folders load. The folder system, which owns it, extends this declaration.
struct IFolderFactory : Rtl::IInterface {
    TN_INTERFACE(IFolderFactory, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C05}");
};

// The database as the persistence manager uses it: connection and server settings. Saving, loading and locking
// objects, folders, queries and the query cache join this interface with the units that build them.
struct IDatabase : Rtl::IInterface {
    TN_INTERFACE(IDatabase, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C01}");
    // Connects to the server at the location (starting a local one when it is configured and does not answer).
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool GetAuditTrailEnabled() = 0;
    virtual bool GetIsConnected() = 0;
    virtual std::string GetLocation() = 0;
    virtual TGetCachedObjectEvent GetOnGetCachedObject() = 0;
    virtual Rtl::TStrings* GetParams() = 0;
    // Keeps the user id and names the session after the user ("UserName" cookie).
    virtual void Login(const std::string& userId, const std::string& userName) = 0;
    virtual void SetAuditTrailEnabled(bool value) = 0;
    virtual void SetFolderFactory(IFolderFactory* value) = 0;
    virtual void SetLocation(const std::string& value) = 0;
    virtual void SetOnGetCachedObject(const TGetCachedObjectEvent& value) = 0;
    virtual void SetOnServerNotification(const TServerNotificationEvent& value) = 0;
};

struct IDatabaseService : Rtl::IInterface {
    TN_INTERFACE(IDatabaseService, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C02}");
    virtual Rtl::Intf<IDatabase> RequestDatabase(const std::string& location) = 0;
};

} // namespace BaseStore
