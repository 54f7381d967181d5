#pragma once
// The database adapter of the object server Vantor4: a database object reaching the server through the client
// facade, and the service "Vantor_Database" that makes one per location.
//
// The server account (user name and password) is never part of the configuration: it is read for the location
// from the settings store, the user's scope first, then the machine's, under
//   \Software\Thermion7\Vantor4\Accounts\<location>   values "UserName" and "Password"
// and only from a settings file that belongs to the user (or to root) and that nobody else may read or write.
// It goes to the client just before its Connect and is never logged, shown, or written anywhere else.

#include "persistence/client/qdUtil.h"
#include "persistence/intZDDatabase.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/services/uService.h"

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

namespace BaseStore {

// The adapter's utilities (query cache, users, status); the operations join with the query units.
struct IVantor2Utilities : Rtl::IInterface {
    TN_INTERFACE(IVantor2Utilities, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C03}");
};

struct IVantor2DatatabaseSvc : Rtl::IInterface {
    TN_INTERFACE(IVantor2DatatabaseSvc, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C04}");
};

namespace impVantor2Database {

inline constexpr const char* DefaultCommandPort = "20281";
inline constexpr const char* DefaultNotifyPort = "20282";
inline constexpr const char* AccountKeyRoot = "\\Software\\Thermion7\\Vantor4\\Accounts";
inline constexpr std::int64_t DefaultHeartbeatMs = 3600000;

struct TLocation {
    std::string Host;
    std::string Command = DefaultCommandPort;
    std::string Notify = DefaultNotifyPort;
};
// "host", "host:command" or "host:command:notify".
TLocation SplitLocation(const std::string& location);
// The settings key of a location's account.
std::string AccountKey(const std::string& location);
// The account of the location from the user's, else the machine's settings; false when neither holds a user
// name in a settings file private to its owner.
bool ReadServerAccount(const std::string& location, std::string& user, std::string& password);
// The heartbeat interval of a "hh:nn:ss" text; DefaultHeartbeatMs for a text that is no time.
std::int64_t HeartbeatInterval(const std::string& text);

} // namespace impVantor2Database

class TVantorDatabase : public TDebugInterfacedObject, public IDatabase, public IVantor2Utilities {
    TN_CLASS(TVantorDatabase, TDebugInterfacedObject, IDatabase, IVantor2Utilities)
    TN_FORWARD_IINTERFACE(TDebugInterfacedObject)
public:
    TVantorDatabase();
    explicit TVantorDatabase(BaseRuntime::IVodConfigFolder* configuration);
    ~TVantorDatabase() override;

    void Connect() override;
    void Disconnect() override;
    bool GetAuditTrailEnabled() override { return FAuditTrailEnabled; }
    bool GetIsConnected() override;
    std::string GetLocation() override { return FLocation; }
    TGetCachedObjectEvent GetOnGetCachedObject() override { return FOnGetCachedObject; }
    Rtl::TStrings* GetParams() override { return FParams.get(); }
    void Login(const std::string& userId, const std::string& userName) override;
    void SetAuditTrailEnabled(bool value) override { FAuditTrailEnabled = value; }
    void SetFolderFactory(IFolderFactory* value) override { FFolderFactory = value; }
    Rtl::Intf<IFolderFactory> GetFolderFactory() const { return FFolderFactory; }
    void SetLocation(const std::string& value) override;
    void SetOnGetCachedObject(const TGetCachedObjectEvent& value) override { FOnGetCachedObject = value; }
    void SetOnServerNotification(const TServerNotificationEvent& value) override { FOnServerNotification = value; }

    // Not in the interface.
    Rtl::Intf<IqdClient> GetClient() const { return FClient; }
    std::string GetUserId() const { return FUserId; }
    TServerNotificationEvent GetOnServerNotification() const { return FOnServerNotification; }
    // How long to wait after starting the local server before the second attempt (3,000 ms; tests shorten it).
    void SetLocalServerStartWait(int milliseconds) { FLocalServerStartWait = milliseconds; }
    // The process id of the local server this adapter started, 0 when it started none.
    pid_t GetStartedServerPid() const { return FStartedServerPid; }

    // Error conventions of every operation.
    void AssertConnected(const std::string& operation);
    void AssertNotConnected(const std::string& operation);
    // A fatal result means the connection is gone: disconnects and raises 101804.
    void CheckConnection(BaseRuntime::ItcError* result);
    // CheckConnection, then the exception class E with "VANTOR Error -- <message> - <short form>" unless the
    // result's severity is accepted.
    template <class E = EDatabase>
    void Check(BaseRuntime::ItcError* result, BaseRuntime::TerrSeveritySet accepted, const std::string& message);

protected:
    // Called for the notifications the client delivers; the handling of their records joins with the
    // notification unit.
    virtual void HandleClientNotification(const TqdNotifications& records);
    void HandleNotificationError(BaseRuntime::ItcError* error);
    // Starts the configured local server; true when it runs (or ended with 0) after the wait.
    bool StartLocalServer();
    [[noreturn]] void RaiseCheck(BaseRuntime::ItcError* result, const std::string& message,
                                 void (*raise)(const std::string&));

private:
    Rtl::Intf<IqdClient> FClient;
    Rtl::Intf<BaseRuntime::IVodConfigFolder> FConfiguration;
    std::string FUserId;
    std::string FLocation;
    std::unique_ptr<Rtl::TStrings> FParams;
    TServerNotificationEvent FOnServerNotification;
    TGetCachedObjectEvent FOnGetCachedObject;
    Rtl::Intf<IFolderFactory> FFolderFactory;
    bool FAuditTrailEnabled = false;
    int FLocalServerStartWait = 3000;
    pid_t FStartedServerPid = 0;
};

template <class E>
void TVantorDatabase::Check(BaseRuntime::ItcError* result, BaseRuntime::TerrSeveritySet accepted,
                            const std::string& message) {
    CheckConnection(result);
    if (result && accepted.Contains(result->GetSeverity())) return;
    RaiseCheck(result, message, [](const std::string& text) { throw E(text, BaseRuntime::NelkoES_Warning); });
}

class TVantorDatabaseService : public BaseRuntime::TService, public IVantor2DatatabaseSvc, public IDatabaseService {
    TN_CLASS(TVantorDatabaseService, BaseRuntime::TService, IVantor2DatatabaseSvc, IDatabaseService)
    TN_FORWARD_IINTERFACE(BaseRuntime::TService)
public:
    void AfterConstruction() override;
    Rtl::Intf<IDatabase> RequestDatabase(const std::string& location) override;
};

} // namespace BaseStore
