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
#include "persistence/intQuery.h"
#include "persistence/intZDDatabase.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/base/objects/VodRoot30.h"
#include "foundation/framework/services/uService.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace BaseStore {

// The adapter's utilities: the tags of the server's XML metadata cache, the query tools' versions, the users
// of the database, the server's status.
struct IVantor2Utilities : Rtl::IInterface {
    TN_INTERFACE(IVantor2Utilities, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C03}");
    // Tags given in their XML form; tags that exist are passed by.
    virtual void CreateXMCTags(const TqdStrings& tags) = 0;
    virtual void DeleteXMCTags(const TqdStrings& tagIds) = 0;
    virtual void GetDbUserNames(Rtl::TStrings* names) = 0;
    virtual void FetchNotifications() = 0;
    virtual std::string FetchStatus() = 0;
    virtual void FlushDatabase() = 0;
    virtual bool GetIsQueryBusy() = 0;
    // The length of the server's metadata update queue; -1 when the status does not tell.
    virtual std::int32_t GetQueryBusyCount() = 0;
    virtual void GetQueryToolVersions(Rtl::TStrings* versions) = 0;
    virtual Rtl::Intf<IQueryVersionMgr> GetQueryVersionMgr() = 0;
    virtual TqdStrings ReadXMLMetaDataCache() = 0;
    virtual void RebuildXMLCache() = 0;
    virtual void SetQueryToolVersions(Rtl::TStrings* versions) = 0;
};

struct IQueryVersionMgrTestAccess : Rtl::IInterface {
    TN_INTERFACE(IQueryVersionMgrTestAccess, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C08}");
    virtual void RemoveVersion(const std::string& queryToolName) = 0;
};

// The query tools' versions against what the server's metadata cache indexes, and the tags that bring it up to
// date.
class TVantorQueryVersionMgr : public Rtl::TInterfacedObject, public IQueryVersionMgr, public IQueryVersionMgrTestAccess {
    TN_CLASS(TVantorQueryVersionMgr, Rtl::TInterfacedObject, IQueryVersionMgr, IQueryVersionMgrTestAccess)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The query tools: by default every class of category "QueryTool" of the schema, each made once per call.
    using TToolSource = std::function<std::vector<Rtl::Intf<IQueryTool>>()>;
    explicit TVantorQueryVersionMgr(IVantor2Utilities* utilities, TToolSource tools = {});
    bool IsUpToDate() override;
    void RebuildCache() override;
    void Update() override;
    void GetVersions(Rtl::TStrings* versions) override;
    void RemoveVersion(const std::string& queryToolName) override;
    // The tag of a descriptor, in its XML form.
    static std::string DescriptorToTag(IQueryObjectDescriptor* descriptor);

private:
    std::vector<Rtl::Intf<IQueryTool>> Tools();
    Rtl::Intf<IVantor2Utilities> FUtilities;
    TToolSource FTools;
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
// Keeps the location's account in the user's settings (where ReadServerAccount looks first); false when the key
// cannot be opened.
bool WriteServerAccount(const std::string& location, const std::string& user, const std::string& password);
// The text of halvern/GLOS/ZAVI/XMC/UpdateEngine/QueueSize in the server's status as a number; -1 without one.
std::int32_t QueueSizeOfStatus(const std::string& status);
// The heartbeat interval of a "hh:nn:ss" text; DefaultHeartbeatMs for a text that is no time.
std::int64_t HeartbeatInterval(const std::string& text);

} // namespace impVantor2Database

// This session's locks on a stored object and the locks others hold on it.
class TLockInfo : public Rtl::TInterfacedObject, public ILockInfo {
    TN_CLASS(TLockInfo, Rtl::TInterfacedObject, ILockInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    using TNeedUserName = std::function<void(std::string&)>;
    TLockModeSet GetAllLocks() override;
    // Asks the user-name source while the cached name is empty.
    std::string GetUsername() override;
    std::int32_t GetLockCount() override { return FLockCount; }
    TLockMode GetLockMode() override { return FLockMode; }
    std::string GetUserId() override { return FUserId; }
    void SetLockMode(TLockMode value) { FLockMode = value; }
    // ELockError 101835 for a negative count.
    void SetLockCount(std::int32_t value);
    void Update(TLockModeSet othersLocks) { FOthersLocks = othersLocks; }
    bool GetDeleted() const { return FDeleted; }
    void SetDeleted(bool value) { FDeleted = value; }
    void SetUserNameSource(TNeedUserName source) { FUserNameSource = std::move(source); }

private:
    std::int32_t FLockCount = 0;
    TLockMode FLockMode = lmRead;
    std::string FUserId;
    std::string FUserName;
    bool FDeleted = false;
    TNeedUserName FUserNameSource;
    TLockModeSet FOthersLocks;
};

class TVantor2PersistenceInfo : public Rtl::TInterfacedObject, public IVantor2PersistenceInfo {
    TN_CLASS(TVantor2PersistenceInfo, Rtl::TInterfacedObject, IVantor2PersistenceInfo, IPersistenceInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    using TLockOwnerName = std::function<std::string(const std::string& id)>;
    TVantor2PersistenceInfo() = default;
    explicit TVantor2PersistenceInfo(TLockOwnerName lockOwner) : FLockOwner(std::move(lockOwner)) {}
    Rtl::Intf<ILockInfo> CreateLockInfo(TLockModeSet othersLocks) override;
    Rtl::Intf<ILockInfo> GetLockInfo() override { return Rtl::Intf<ILockInfo>(FLockInfo.get()); }
    std::int64_t GetRevision() override { return FRevision; }
    void SetLockInfo(ILockInfo* value) override;
    void SetRevision(std::int64_t value) override { FRevision = value; }
    // Revision and id from the entity; the locks of another session on it.
    void Initialize(IqdClient* client, IqdObject* entity);
    TLockInfo* LockInfoObject() const { return FLockInfo.get(); }
    void SetObjectId(const std::string& value) { FObjectId = value; }
    std::string GetObjectId() const { return FObjectId; }

private:
    void HandleNeedUserName(std::string& name);
    std::int64_t FRevision = -1;
    std::string FObjectId;
    Rtl::Intf<TLockInfo> FLockInfo;
    TLockOwnerName FLockOwner;
};

class TChangeLogItem : public BaseRuntime::TVodRoot, public IChangeLogItem {
    TN_CLASS(TChangeLogItem, BaseRuntime::TVodRoot, IChangeLogItem)
    TN_FORWARD_IINTERFACE(BaseRuntime::TVodRoot)
public:
    std::string GetReason() override { return FReason; }
    std::string GetUser() override { return FUser; }
    void SetReason(const std::string& value) override { FReason = value; }
    void SetUser(const std::string& value) override { FUser = value; }
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;

private:
    std::string FReason;
    std::string FUser;
};

class TNeedChangeLogArticle : public BaseRuntime::TPubArticle, public INeedChangeLogArticle {
    TN_CLASS(TNeedChangeLogArticle, BaseRuntime::TPubArticle, INeedChangeLogArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TNeedChangeLogArticle() : TPubArticle("AUT_DATABASE", "ART_NEED_CHANGE_LOG") {}
    void ChangeArticleType(std::uint32_t t) override { TPubArticle::ChangeArticleType(t); }
    std::string GetAuthor() override { return TPubArticle::GetAuthor(); }
    std::string GetName() override { return TPubArticle::GetName(); }
    std::uint32_t GetArticleType() override { return TPubArticle::GetArticleType(); }
    bool GetCancelSave() override { return FCancelSave; }
    std::string GetChangeLog() override { return FChangeLog; }
    std::string GetObjName() override { return FObjName; }
    void SetCancelSave(bool value) override { FCancelSave = value; }
    void SetChangeLog(const std::string& value) override { FChangeLog = value; }
    void SetObjName(const std::string& value) override { FObjName = value; }

private:
    std::string FChangeLog;
    std::string FObjName;
    bool FCancelSave = false;
};

class TLoadObjectErrorArticle : public BaseRuntime::TPubArticle, public ILoadObjectErrorArticle {
    TN_CLASS(TLoadObjectErrorArticle, BaseRuntime::TPubArticle, ILoadObjectErrorArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TLoadObjectErrorArticle() : TPubArticle("AUT_DATABASE", "ART_OBJECT_LOAD_ERROR1") {}
    TLoadObjectErrorArticle(IBasePersistenceCapable* obj, BaseRuntime::IQblStreamErrorLog* log)
        : TLoadObjectErrorArticle() {
        FPersistentObject = obj;
        FErrorLog = log;
    }
    void ChangeArticleType(std::uint32_t t) override { TPubArticle::ChangeArticleType(t); }
    std::string GetAuthor() override { return TPubArticle::GetAuthor(); }
    std::string GetName() override { return TPubArticle::GetName(); }
    std::uint32_t GetArticleType() override { return TPubArticle::GetArticleType(); }
    Rtl::Intf<IBasePersistenceCapable> GetPersistentObject() override { return FPersistentObject; }
    Rtl::Intf<BaseRuntime::IQblStreamErrorLog> GetErrorLog() override { return FErrorLog; }
    TLoadErrorAction GetAction() override { return FAction; }
    void SetAction(TLoadErrorAction value) override { FAction = value; }

private:
    Rtl::Intf<IBasePersistenceCapable> FPersistentObject;
    Rtl::Intf<BaseRuntime::IQblStreamErrorLog> FErrorLog;
    TLoadErrorAction FAction = leaReadOnly;
};

// Publishes an article of the adapter synchronously; without a running framework nobody answers. Tests may put
// their own publisher in place.
namespace impVantor2Database {
void SetPublisher(BaseRuntime::IPublisher* publisher);
void Publish(BaseRuntime::IPubArticle* article);
// Reports an error without a dialog: to the framework's error handler when one runs, else to the debug output
// as "Error <number>: <message>".
void ReportSilentError(std::int32_t errorNo, BaseRuntime::TNelkoExceptionSeverity severity, const std::string& message);
} // namespace impVantor2Database

class TQueryResults : public Rtl::TInterfacedObject, public IQueryResults, public IQueryResultsImpl {
    TN_CLASS(TQueryResults, Rtl::TInterfacedObject, IQueryResults, IQueryResultsImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::Intf<IPersistentProxy> GetItems(std::int32_t index) override;
    void Delete(std::int32_t index) override;
    void Add(IPersistentProxy* proxy) override { FItems.emplace_back(proxy); }
    void Clear() override { FItems.clear(); }
    bool Contains(const std::string& objectId) override;

private:
    std::vector<Rtl::Intf<IPersistentProxy>> FItems;
};

class TEMPersistentProxy : public Rtl::TInterfacedObject, public IPersistentProxy, public IPersistentProxyImpl {
    TN_CLASS(TEMPersistentProxy, Rtl::TInterfacedObject, IPersistentProxy, IPersistentProxyImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TEMPersistentProxy() = default;
    // With an entry: name, class, dates, owner and summary from it.
    TEMPersistentProxy(const std::string& objectId, const std::string& parentId, Rtl::IInterface* entry);
    std::uint16_t GetTag() override { return FTag; }
    double GetCreated() override { return FCreated; }
    double GetLastModified() override { return FLastModified; }
    std::string GetName() override { return FName; }
    std::string GetObjClass() override { return FObjClass; }
    std::string GetObjectId() override { return FObjectId; }
    std::string GetOwnerId() override { return FOwnerId; }
    std::string GetParentId() override { return FParentId; }
    // The parent folder's path ("/" between names), looked up once through the persistence manager.
    std::string GetPath() override;
    std::string GetSummary() override { return FSummary; }
    void SetTag(std::uint16_t value) override { FTag = value; }
    void SetPersistenceMgr(IPersistenceMgr* value) override { FPersistenceMgr = value; }

private:
    double FCreated = 0, FLastModified = 0;
    std::string FName, FObjClass, FObjectId, FOwnerId, FParentId, FSummary, FPath;
    std::uint16_t FTag = 0;
    Rtl::Intf<IPersistenceMgr> FPersistenceMgr;
};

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

    void SaveObject(IBasePersistenceCapable* obj, const std::string& changeLog, bool askForChangeLog) override;
    void SaveIndependentObject(IBasePersistenceCapable* obj, const std::string& changeLog,
                               bool askForChangeLog) override;
    void SaveObjects(const TInterfaceDynArray& objects) override;
    Rtl::Intf<IBasePersistenceCapable> LoadObject(const std::string& id, std::int64_t revision) override;
    TInterfaceDynArray LoadObjects(const TObjectIdArray& ids) override;
    Rtl::Intf<IBasePersistenceCapable> ReloadObject(IBasePersistenceCapable* obj) override;
    void DeleteObject(IBasePersistenceCapable* obj) override;
    void DeleteObject(const std::string& id) override;
    void DeleteObjects(const TInterfaceDynArray& objects) override;
    void LockObject(IBasePersistenceCapable* obj, TLockMode mode) override;
    void LockObjectById(const std::string& id, TLockMode mode) override;
    void LockObjects(const TInterfaceDynArray& objects, TLockMode mode) override;
    void UnlockObject(IBasePersistenceCapable* obj) override;
    void UnlockObjectById(const std::string& id, TLockMode mode) override;
    void UnlockObjects(const TInterfaceDynArray& objects) override;
    TLockModeSet LockState(const std::string& id) override;
    Rtl::Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable* obj) override;
    // The user name ("UserName" cookie) of the session holding the entity's or link's lock; empty for none.
    std::string GetLockOwnerName(const std::string& id);

    void CreateXMCTags(const TqdStrings& tags) override;
    void DeleteXMCTags(const TqdStrings& tagIds) override;
    void GetDbUserNames(Rtl::TStrings* names) override;
    void FetchNotifications() override;
    std::string FetchStatus() override;
    void FlushDatabase() override;
    bool GetIsQueryBusy() override;
    std::int32_t GetQueryBusyCount() override;
    void GetQueryToolVersions(Rtl::TStrings* versions) override;
    Rtl::Intf<IQueryVersionMgr> GetQueryVersionMgr() override;
    TqdStrings ReadXMLMetaDataCache() override;
    void RebuildXMLCache() override;
    void SetQueryToolVersions(Rtl::TStrings* versions) override;
    void InitializeNewDatabase() override;
    // The query tools the version managers of this adapter use (tests give their own).
    void SetQueryToolSource(TVantorQueryVersionMgr::TToolSource source) { FQueryTools = std::move(source); }

    Rtl::Intf<IQueryResults> Query(const std::string& query, bool continueOnErrors, bool proxiesOnly) override;
    bool ObjectExists(const std::string& id) override;
    bool FolderEntryExists(const std::string& id) override;
    std::int32_t GetFolderEntryCount(const std::string& folderId) override;
    bool ObjectHasLinks(const std::string& id);
    void SaveFolder(IFolder* folder) override;
    void SaveFolderEntry(IFolderEntry* entry) override;
    Rtl::Intf<IFolder> LoadFolder(const std::string& id) override;
    Rtl::Intf<IFolder> ReloadFolder(IFolder* folder) override;
    void LoadFolderEntries(IFolder* folder) override;
    Rtl::Intf<IFolderEntry> LoadFolderEntry(const std::string& id) override;
    Rtl::Intf<IFolderEntry> LoadFolderEntryForObject(const std::string& objectId) override;
    Rtl::Intf<IFolderEntry> ReloadFolderEntry(IFolderEntry* entry) override;
    void DeleteFolder(IFolder* folder) override;
    void DeleteFolderEntry(IFolderEntry* entry) override;
    std::string FindParentFolderId(IBasePersistenceCapable* obj) override;
    bool FindNameOfObject(const std::string& id, std::string& name) override;
    void LockFolder(IFolder* folder, TLockMode mode) override;
    void LockFolderEntry(IFolderEntry* entry, TLockMode mode) override;
    void UnlockFolder(IFolder* folder) override;
    void UnlockFolderEntry(IFolderEntry* entry) override;
    // The entry described for the folder views: kind, name, system flag, class and owner.
    static std::string GetLinkData(IFolderEntry* entry);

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
    // The notifications the client delivers on the main thread: other sessions' changes, mapped to server
    // notification events; lock changes update the lock info of cached objects.
    virtual void HandleClientNotification(const TqdNotifications& records);
    void HandleNotificationsNow(const TqdNotifications& records);
    void HandleOneNotification(Vantor4::IpirnNotification* record);
    void HandleNotificationError(BaseRuntime::ItcError* error);
    // Starts the configured local server; true when it runs (or ended with 0) after the wait.
    bool StartLocalServer();
    void SaveObjectPrim(IBasePersistenceCapable* obj, TqdEntityType entityType, const std::string& note, bool ask);
    // Loads the entity (revision -1: the current one) into the object, or into a new one made by the creator.
    Rtl::Intf<IBasePersistenceCapable> LoadItemPrim(const std::string& kind, const TSimpleClassCreator& creator,
                                                    IBasePersistenceCapable* obj, const std::string& id,
                                                    std::int64_t revision);
    Rtl::Intf<IPersistenceCapable> LoadObjectPrim(IBasePersistenceCapable* obj, const std::string& id,
                                                  std::int64_t revision);
    void EvaluateXMLConvErrors(IBasePersistenceCapable* obj, BaseRuntime::IQblStreamErrorLog* log);
    // The object's persistence info, made (and set into the object) when it has none.
    Rtl::Intf<IVantor2PersistenceInfo> PersistenceInfoOf(IBasePersistenceCapable* obj, bool create);
    Rtl::Intf<IVantor2PersistenceInfo> CreatePersistenceInfo(IBasePersistenceCapable* obj);
    Rtl::Intf<ILockInfo> GetLockInfoImpl(IBasePersistenceCapable* obj);
    void DeleteObjectEx(IBasePersistenceCapable* obj);
    void LockObjectEx(IBasePersistenceCapable* obj, TLockMode mode, bool entity);
    void UnlockObjectEx(IBasePersistenceCapable* obj, bool entity);
    void LockEntityOrLink(const std::string& id, bool entity, TLockMode mode);
    // The one link whose entity B is the object (101810 for any other count).
    Rtl::Intf<IqdLink> GetFolderEntryLink(const std::string& id);
    // A folder entry read from its link (checksum checked), or filled into the given one.
    Rtl::Intf<IFolderEntry> UpdateEntryFromLink(IqdLink* link, IFolderEntry* entry);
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
    TVantorQueryVersionMgr::TToolSource FQueryTools;
    // The adapter as the persistence infos of its objects reach it: cleared when it goes, since objects may
    // outlive it.
    std::shared_ptr<TVantorDatabase*> FSelf = std::make_shared<TVantorDatabase*>(this);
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
