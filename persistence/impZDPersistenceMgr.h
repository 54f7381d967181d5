#pragma once
// The persistence manager: the single door through which the application stores its model objects, folders and
// folder entries in one object server. It keeps the identity map of what it loaded, checks the persistent state of
// an object before each operation, tells every persistence event to the object, its observers and the whole
// application, takes the locks a save or delete needs, connects to a known server, authorises logins, fills a new
// database and follows other clients' changes. The persistence service makes the application's main manager.

#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/uServiceForward.h"
#include "persistence/impDUDuvProvider.h"
#include "persistence/intZDFolders.h"
#include "persistence/intSummaries.h"
#include "persistence/intZDSecurityMgr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseStore {

class TPersistenceMgr : public TDebugNelkoIntfRoot,
                        public BaseRuntime::IQAAuthorizer,
                        public IPersistenceMgrImpl,
                        public IPersistenceMgr {
    TN_CLASS(TPersistenceMgr, TDebugNelkoIntfRoot, BaseRuntime::IQAAuthorizer, IPersistenceMgrImpl, IPersistenceMgr)
public:
    TPersistenceMgr(IObjectServerInfo* info, const std::string& loginContextName);
    ~TPersistenceMgr() override;

    // ISecurityMgr and ISecurityMgrImpl are answered by the manager's security manager.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return TDebugNelkoIntfRoot::_AddRef(); }
    std::int32_t _Release() override { return TDebugNelkoIntfRoot::_Release(); }

    // IQAAuthorizer
    bool CanLogin(BaseRuntime::IQALoginContext* context) override;

    // IPersistenceMgr
    void ClearPersistent(Rtl::IInterface* obj) override;
    bool GetConnected() override;
    std::int32_t GetFolderEntryCount(const std::string& folderId) override;
    Rtl::Intf<IFolderSystem> GetFolderSystem() override { return FFolderSystem; }
    bool GetIsQueryBusy() override;
    Rtl::Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable* obj) override;
    Rtl::Intf<BaseRuntime::IQALoginContext> GetLoginContext() override { return FLoginContext; }
    std::string GetLoginContextName() override { return FLoginContextName; }
    Rtl::Intf<IPersistencePolicy> GetPolicy() override;
    std::int32_t GetQueryBusyCount();
    Rtl::Intf<IQueryTool> GetQueryTool(const std::string& classId) override;
    // EPersistenceMgr 1862 without a database.
    Rtl::Intf<IQueryVersionMgr> GetQueryVersionMgr();
    Rtl::Intf<Rtl::IInterface> LoadObject(const std::string& id) override { return LoadObject(id, -1); }
    Rtl::Intf<Rtl::IInterface> LoadObject(const std::string& id, std::int64_t revision) override;
    TInterfaceDynArray LoadObjects(const TObjectIdArray& ids) override;
    Rtl::Intf<IFolder> LoadFolder(const std::string& id) override;
    Rtl::Intf<IFolderEntry> LoadFolderEntry(const std::string& id) override;
    void LockFolder(IFolder* folder, TLockMode mode) override;
    void LockObject(IBasePersistenceCapable* obj, TLockMode mode) override;
    void LockObjects(const TInterfaceDynArray& objects, TLockMode mode);
    Rtl::Intf<IFolderEntry> LoadObjectsFolderEntry(const std::string& objectId) override;
    bool LoginContextSame(BaseRuntime::IQALoginContext* context) override;
    void ManageObject(Rtl::IInterface* obj) override;
    bool FindNameOfObject(const std::string& id, std::string& name) override;
    bool NameOK(const std::string& name, const std::string& className) override;
    bool ObjectExists(const std::string& id) override;
    Rtl::Intf<IQueryResults> Query(const std::string& queryText, bool checkRights) override;
    Rtl::Intf<IBasePersistenceCapable> ReloadObject(Rtl::IInterface* obj) override;
    Rtl::Intf<IFolder> ReloadFolder(IFolder* folder) override;
    void SaveObject(Rtl::IInterface* obj, const std::string& changeLog, bool askForChangeLog) override;
    void SaveObjects(const TInterfaceDynArray& objects, const std::vector<std::string>& changeLogs) override;
    void UnlockFolder(IFolder* folder) override;
    void UnlockObject(IBasePersistenceCapable* obj) override;
    void UnlockObjects(const TInterfaceDynArray& objects);
    std::string GetName() override { return FName; }

    // IPersistenceMgrImpl
    void ConnectToDatabase(const std::string& serviceName, const std::string& serverName,
                           const std::string& location) override;
    void CreateDefaultItems() override;
    void DeleteEntry(IFolderEntry* entry, bool deleteTarget) override;
    void EnsureDatabaseExists(const std::string& serverName) override;
    void EvictObject(IBasePersistenceCapable* obj) override;
    void EvictObjects(const TInterfaceDynArray& objects);
    bool FolderEntryExists(const std::string& id) override;
    Rtl::Intf<IDatabase> GetDatabase() override { return FDatabase; }
    Rtl::Intf<IObjectServerInfo> GetObjectServerInfo() { return FObjectServerInfo; }
    std::int32_t GetObserverCount() { return static_cast<std::int32_t>(FObservers.size()); }
    bool GetSuppressFullLogin() override { return FSuppressFullLogin; }
    void Loaded() override;
    Rtl::Intf<Rtl::IInterface> LoadIndependentObject(const std::string& id, std::int64_t revision) override;
    TLockModeSet LockState(const std::string& id) override;
    void LockFolderEntry(IFolderEntry* entry, TLockMode mode) override;
    void RegisterObserver(IPersistenceMgrObserver* observer) override;
    void SaveIndependentObject(IPersistenceCapable* obj, const std::string& changeLog, bool askForChangeLog) override;
    void SaveObjectWithoutEntry(IPersistenceCapable* obj, const std::string& changeLog, bool askForChangeLog) override;
    void SaveFolderEntry(IFolderEntry* entry) override;
    void SaveFolder(IFolder* folder) override;
    void SetSuppressFullLogin(bool value) override { FSuppressFullLogin = value; }
    void Startup() {}
    void Unload() override;
    void UnlockFolderEntry(IFolderEntry* entry) override;
    void UnregisterObserver(IPersistenceMgrObserver* observer) override;

    // Operations of the class
    Rtl::Intf<ISecurityMgr> GetSecurityMgr() { return FSecurityMgr; }
    Rtl::Intf<ISecurityMgrImpl> GetSecurityMgrImpl();
    // The service that writes summaries, looked up on first use and kept (asked again while there is none).
    Rtl::Intf<ISummaryGenerator> GetSummaryGenerator();
    void DisconnectFromDatabase();
    void LogoutPrim();
    void HandleServerNotification(TServerNotificationType type, TNotificationObjectType kind, const std::string& id);
    Rtl::Intf<IBasePersistenceCapable> HandleGetCachedObject(const std::string& id);
    void HandleQAASArticles(BaseRuntime::IPubArticle* article);
    Rtl::Intf<Rtl::IInterface> FindCachedObject(const std::string& id, const Rtl::TGUID& iid);
    // The number of objects the cache holds (tests and diagnostics).
    std::int32_t CachedCount();

private:
    void CheckValidState(const std::string& operation, IPersistenceCapable* obj,
                         std::initializer_list<Rtl::TClass> states);
    void CheckInvalidState(const std::string& operation, IPersistenceCapable* obj,
                           std::initializer_list<Rtl::TClass> states);
    void ObjectEvent(Rtl::IInterface* obj, TObjectEvent event);
    Rtl::Intf<Rtl::IInterface> LoadObjectPrim(IPersistenceCapable* obj, const std::string& id, std::int64_t revision);
    Rtl::Intf<IFolder> LoadParentFolder(Rtl::IInterface* obj);
    void SaveObjectPrim(IPersistenceCapable* obj, const std::string& changeLog, bool addToCache, bool independent,
                        bool askForChangeLog);
    void EvictId(const std::string& id);
    void CacheAdd(Rtl::IInterface* obj);
    void RequireDatabase(const char* operation);
    void CreateRequestedObjects();
    Rtl::Intf<BaseRuntime::IPublisher> Publisher();

    TEMObjectCache* FObjectCache = nullptr;
    std::vector<Rtl::Intf<IPersistenceMgrObserver>> FObservers;
    Rtl::Intf<ISummaryGenerator> FSummaryGenerator;
    Rtl::Intf<BaseRuntime::IQALoginContext> FLoginContext;
    Rtl::Intf<IObjectServerInfo> FObjectServerInfo;
    Rtl::Intf<IDatabase> FDatabase;
    Rtl::Intf<IFolderSystem> FFolderSystem;
    std::string FLoginContextName;
    std::string FName;
    Rtl::Intf<IPersistencePolicy> FPolicy;
    Rtl::Intf<ISecurityMgr> FSecurityMgr;
    bool FSuppressFullLogin = false;
    bool FSubscribed = false;
};

// The persistence service (alias "KORAL_ObjectPersistence"): the known servers of its configuration folder, the
// application's main manager, further managers on request and the creation of a database at start.
class TEMExpProvider : public BaseRuntime::TService, public IEMExpProvider {
    TN_CLASS(TEMExpProvider, BaseRuntime::TService, IEMExpProvider)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    Rtl::Intf<IObjectServerInfo> GetObjectServerInfo() override { return FObjectServerInfo; }
    Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() override { return FPersistenceMgr; }
    Rtl::Intf<IPersistenceMgr> NewPersistenceMgrInstance(const std::string& serverName, const std::string& location,
                                                         const std::string& serviceName) override;

    void AfterConstruction() override;

protected:
    void DoStartup() override;
    void DoLoaded() override;
    void DoAllServicesLoaded() override;
    void DoUnloading() override;

private:
    Rtl::Intf<IPersistenceMgr> FPersistenceMgr;
    Rtl::Intf<IObjectServerInfo> FObjectServerInfo;
};

namespace impZDPersistenceMgr {
// How long EnsureDatabaseExists waits for the database's queries before it closes a new database (2,000 ms;
// tests shorten it).
void SetQueryWaitMilliseconds(std::int32_t value);
// Takes the model's "Database Policy" class out of the schema registry; run when the package is unloaded.
void UnregisterDatabasePolicyClass();
} // namespace impZDPersistenceMgr

} // namespace BaseStore
