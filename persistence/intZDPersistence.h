#pragma once
// What the state machine, the stored objects and the database adapter share: lock modes and states, the
// capability interfaces of stored objects, their conversion routines, the callback and policy interfaces and
// the persistence exceptions.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "persistence/uZDSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseRuntime {
struct IQALoginContext;
}

namespace BaseStore {

enum TLockMode : std::uint8_t { lmRead, lmWrite, lmExclusive };
TN_ENUM_TYPEINFO(TLockMode, "TLockMode", {"lmRead", "lmWrite", "lmExclusive"});
using TLockModeSet = Rtl::TSet<TLockMode>;

enum TLockState : std::uint8_t {
    lsActiveRead,
    lsActiveWrite,
    lsActiveExclusive,
    lsOtherRead,
    lsOtherWrite,
    lsOtherExclusive
};
TN_ENUM_TYPEINFO(TLockState, "TLockState",
                 {"lsActiveRead", "lsActiveWrite", "lsActiveExclusive", "lsOtherRead", "lsOtherWrite",
                  "lsOtherExclusive"});
using TLockStateSet = Rtl::TSet<TLockState>;

enum TServerNotificationType : std::uint8_t {
    snNewObject,
    snChangedObject,
    snDeletedObject,
    snObjectLocked,
    snObjectUnlocked,
    snNone,
    snClientNotification,
    snDeletedArchive
};
enum TAccessType : std::uint8_t {
    atCreate,
    atRead,
    atModify,
    atExecute,
    atDelete,
    atArchive,
    atMove,
    atAdd,
    atRemove,
    atUnknown
};
TN_ENUM_TYPEINFO(TAccessType, "TAccessType",
                 {"atCreate", "atRead", "atModify", "atExecute", "atDelete", "atArchive", "atMove", "atAdd", "atRemove",
                  "atUnknown"});
using TAccessTypeSet = Rtl::TSet<TAccessType>;
TN_SET_TYPEINFO(TAccessTypeSet, "TAccessTypeSet");
enum TPersistencePolicyType : std::uint8_t { pptDiagnostic, pptResearch };
TN_ENUM_TYPEINFO(TPersistencePolicyType, "TPersistencePolicyType", {"pptDiagnostic", "pptResearch"});
enum TEntryAttribute : std::uint8_t { eaHidden, eaSystem, eaReadOnly, eaNoRename, eaDefault };
using TEntryAttributes = Rtl::TSet<TEntryAttribute>;
enum TFolderEntryType : std::uint8_t { fitFolder, fitObject };
enum TFolderChange : std::uint8_t { fcEntryAdded, fcEntryDeleted, fcEntryRenamed, fcEntryMoved };

using TObjectIdArray = std::vector<std::string>;
using TInterfaceDynArray = std::vector<Rtl::Intf<Rtl::IInterface>>;

class TPersistentState;
struct IPersistenceMgr;
struct IQueryTool;
struct IFolder;
struct IFolderEntry;
struct ISubFolderEntry;
struct IDatabase;
struct IPersistenceMgrObserver;
struct IFolderSystem;

using TFolderChangeEvent = Rtl::TMethod<void(IFolder* aSender, IFolderEntry* aEntry, TFolderChange aChangeType)>;
using TLoadFolderEvent = Rtl::TMethod<void(ISubFolderEntry* aSender)>;

struct IPersistenceInfo : Rtl::IInterface {
    TN_INTERFACE(IPersistenceInfo, "{DF8E17A3-02EA-4E71-BF44-E84A0DBA4324}");
};

struct ILockInfo : Rtl::IInterface {
    TN_INTERFACE(ILockInfo, "{E4DA7B18-3034-46B2-AD5D-B32335800D55}");
    // Every lock on the object, by anyone.
    virtual TLockModeSet GetAllLocks() = 0;
    virtual std::string GetUsername() = 0;
    // This session's locks.
    virtual std::int32_t GetLockCount() = 0;
    virtual TLockMode GetLockMode() = 0;
    virtual std::string GetUserId() = 0;
};

struct IPersistencePolicy : Rtl::IInterface {
    TN_INTERFACE(IPersistencePolicy, "{06AE3454-AAEF-4351-9E8C-73FF151213B7}");
    virtual bool GetAllowObjectCopy() = 0;
    virtual bool GetAllowObjectDeletion() = 0;
    virtual bool GetAllowObjectRename() = 0;
    virtual bool GetAllowObjectSaveAs() = 0;
    virtual bool GetAuditTrailEnabled() = 0;
    virtual bool GetForceObjectNameUniquness() = 0;
    virtual TPersistencePolicyType GetPolicyType() = 0;
    virtual void SetAllowObjectCopy(bool value) = 0;
    virtual void SetAllowObjectDeletion(bool value) = 0;
    virtual void SetAllowObjectSaveAs(bool value) = 0;
    virtual void SetAuditTrailEnabled(bool value) = 0;
    virtual void SetForceObjectNameUniquness(bool value) = 0;
    virtual void SetPolicyType(TPersistencePolicyType value) = 0;
};

struct IBasePersistenceCapable : BaseRuntime::IIntfPersistent {
    TN_INTERFACE(IBasePersistenceCapable, "{EDAD067F-3C75-430A-B006-CB50EA1319C0}");
    virtual bool GetIsPersistent() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetObjClass() = 0;
    virtual std::string GetObjectId() = 0;
    virtual std::string GetOwnerId() = 0;
    virtual Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() = 0;
    virtual std::int64_t GetRevision() = 0;
};

struct IPersistenceCapable : IBasePersistenceCapable {
    TN_INTERFACE(IPersistenceCapable, "{2B32D146-C300-488A-AA99-4A16A0742317}");
    virtual void Clear(bool notify, bool deep) = 0;
    virtual void ClearModified() = 0;
    virtual void ClearPersistent() = 0;
    virtual bool GetIsDeleted() = 0;
    virtual bool GetIsManaged() = 0;
    virtual bool GetIsNew() = 0;
    // GetIsPersistent is inherited: the same answer.
    virtual bool GetIsReadOnly() = 0;
    virtual TPersistentState* GetPTState() = 0;
    virtual void SetIsReadOnly(bool value) = 0;
    virtual void Transition(TPersistentState* newState) = 0;
};

struct IBasePCImpl : BaseRuntime::IIntfPersistent {
    TN_INTERFACE(IBasePCImpl, "{AFC4150B-CFFE-4046-AEB6-41A9D12FA426}");
    virtual std::string GetName() = 0;
    virtual std::string GetObjClass() = 0;
    virtual std::string GetObjectId() = 0;
    virtual std::string GetOwnerId() = 0;
    virtual Rtl::Intf<IPersistenceInfo> GetPersistenceInfo() = 0;
    virtual Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() = 0;
    virtual std::int64_t GetRevision() = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetObjClass(const std::string& value) = 0;
    virtual void SetObjectId(const std::string& value) = 0;
    virtual void SetOwnerId(const std::string& value) = 0;
    virtual void SetPersistenceInfo(IPersistenceInfo* value) = 0;
    virtual void SetPersistenceMgr(IPersistenceMgr* value) = 0;
    virtual void SetRevision(std::int64_t value) = 0;
};

struct IFSCapable : IBasePersistenceCapable {
    TN_INTERFACE(IFSCapable, "{B5A0A480-5C9A-408B-8FCA-E756DE0DF312}");
    virtual double GetCreated() = 0;
    // (The persistent object's GetFolderEntry answers the object entry; this is the same entry as a folder entry.)
    virtual Rtl::Intf<IFolderEntry> GetBaseFolderEntry() = 0;
    virtual double GetLastModified() = 0;
    virtual void EntryNameChanged() = 0;
    virtual void SetFolderEntry(IFolderEntry* entry) = 0;
};

struct IPersistenceNotifiee : Rtl::IInterface {
    TN_INTERFACE(IPersistenceNotifiee, "{3739C480-DAD1-48E2-A33C-53E25B5C36A4}");
    virtual void DB_AfterDelete(IPersistenceMgr* mgr) = 0;
    virtual void DB_AfterLoad(IPersistenceMgr* mgr) = 0;
    virtual void DB_AfterSave(IPersistenceMgr* mgr) = 0;
    virtual void DB_BeforeDelete(IPersistenceMgr* mgr) = 0;
    virtual void DB_BeforeSave(IPersistenceMgr* mgr) = 0;
    virtual void DB_ServerNotification(IPersistenceMgr* mgr, TServerNotificationType type) = 0;
};

struct IPersistenceMgrObserver : Rtl::IInterface {
    TN_INTERFACE(IPersistenceMgrObserver, "{090252E3-7624-40BC-89F6-3A37DF036A3F}");
    // Each hook names the object the event is about.
    virtual void DB_AfterDelete(IPersistenceMgr* mgr, IBasePersistenceCapable* obj) = 0;
    virtual void DB_AfterLoad(IPersistenceMgr* mgr, IBasePersistenceCapable* obj) = 0;
    virtual void DB_AfterSave(IPersistenceMgr* mgr, IBasePersistenceCapable* obj) = 0;
    virtual void DB_BeforeDelete(IPersistenceMgr* mgr, IBasePersistenceCapable* obj) = 0;
    virtual void DB_BeforeSave(IPersistenceMgr* mgr, IBasePersistenceCapable* obj) = 0;
    virtual void DB_ServerNotification(IPersistenceMgr* mgr, TServerNotificationType type,
                                       const std::string& objectId, IBasePersistenceCapable* obj) = 0;
};

struct IFolder;
struct IQueryResults;

// The persistence manager as far as stored objects and their states use it. The manager itself, with the rest
// of its operations, comes with the persistence manager's own unit.
struct IPersistenceMgr : Rtl::IInterface {
    TN_INTERFACE(IPersistenceMgr, "{5D3A86C1-6B0E-4F1C-9E7A-2B8D4C6F1A01}");
    virtual bool GetConnected() = 0;
    virtual Rtl::Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable* obj) = 0;
    virtual void LockObject(IBasePersistenceCapable* obj, TLockMode mode) = 0;
    virtual void UnlockObject(IBasePersistenceCapable* obj) = 0;
    virtual Rtl::Intf<IPersistencePolicy> GetPolicy() = 0;
    // The registered query tool of that class id, initialised; nil when there is none.
    virtual Rtl::Intf<IQueryTool> GetQueryTool(const std::string& classId) = 0;
    // The stored folder of that id.
    virtual Rtl::Intf<IFolder> LoadFolder(const std::string& id) = 0;
    // The stored objects the query text finds; with checkRights, only those the active user may read.
    virtual Rtl::Intf<IQueryResults> Query(const std::string& queryText, bool checkRights) = 0;
    // The stored object of that id (from the cache when it is there).
    virtual Rtl::Intf<Rtl::IInterface> LoadObject(const std::string& id) = 0;

    // ---- The rest of the manager's operations. Managers of tests that only answer the ones above need not
    // answer these: each raises EPersistenceMgr 1800 "... is not offered by this persistence manager" unless
    // the class overrides it.
    virtual void ClearPersistent(Rtl::IInterface* obj);
    virtual std::int32_t GetFolderEntryCount(const std::string& folderId);
    virtual bool GetIsQueryBusy();
    virtual Rtl::Intf<BaseRuntime::IQALoginContext> GetLoginContext();
    virtual std::string GetLoginContextName();
    // Revision -1 is the current one (then from the cache when it is there).
    virtual Rtl::Intf<Rtl::IInterface> LoadObject(const std::string& id, std::int64_t revision);
    virtual TInterfaceDynArray LoadObjects(const TObjectIdArray& ids);
    virtual Rtl::Intf<IFolderEntry> LoadFolderEntry(const std::string& id);
    virtual void LockFolder(IFolder* folder, TLockMode mode);
    virtual Rtl::Intf<IFolderEntry> LoadObjectsFolderEntry(const std::string& objectId);
    virtual bool LoginContextSame(BaseRuntime::IQALoginContext* context);
    virtual void ManageObject(Rtl::IInterface* obj);
    virtual bool FindNameOfObject(const std::string& id, std::string& name);
    virtual bool NameOK(const std::string& name, const std::string& className);
    virtual bool ObjectExists(const std::string& id);
    virtual Rtl::Intf<IBasePersistenceCapable> ReloadObject(Rtl::IInterface* obj);
    virtual Rtl::Intf<IFolder> ReloadFolder(IFolder* folder);
    virtual void SaveObject(Rtl::IInterface* obj, const std::string& changeLog, bool askForChangeLog);
    virtual void SaveObjects(const TInterfaceDynArray& objects, const std::vector<std::string>& changeLogs);
    virtual void UnlockFolder(IFolder* folder);
    virtual std::string GetName();
    virtual Rtl::Intf<IFolderSystem> GetFolderSystem();
};

// A query tool of the model: the name and version of the indexed values it needs, and their descriptors.
struct IQueryTool : Rtl::IInterface {
    TN_INTERFACE(IQueryTool, "{F6E71CDC-83D7-47B8-9F62-4207D950B5FA}");
    virtual std::string GetName() = 0;
    virtual std::int32_t GetVersion() = 0;
    // Appends the descriptors (IQueryObjectDescriptor) added since version aIndex to aList, and the names of
    // the indexed values to remove to aNames.
    virtual void GetDescriptors(std::int32_t aIndex, TInterfaceDynArray& aList, std::vector<std::string>& aNames) = 0;
    virtual void Initialize(IPersistenceMgr* mgr) = 0;
};

// What the manager offers the objects it caches.
struct IPersistenceMgrImpl : Rtl::IInterface {
    TN_INTERFACE(IPersistenceMgrImpl, "{5D3A86C1-6B0E-4F1C-9E7A-2B8D4C6F1A02}");
    virtual void EvictObject(IBasePersistenceCapable* obj) = 0;
    // ---- The implementation side used by the persistence service, the folder system and the security manager
    // (the persistence manager's unit answers them all; the defaults raise EPersistenceMgr 1800).
    virtual void ConnectToDatabase(const std::string& serviceName, const std::string& serverName,
                                   const std::string& location);
    virtual void CreateDefaultItems();
    virtual void DeleteEntry(IFolderEntry* entry, bool deleteTarget);
    virtual void EnsureDatabaseExists(const std::string& serverName);
    virtual bool FolderEntryExists(const std::string& id);
    virtual Rtl::Intf<IDatabase> GetDatabase();
    virtual bool GetSuppressFullLogin();
    virtual void Loaded();
    virtual Rtl::Intf<Rtl::IInterface> LoadIndependentObject(const std::string& id, std::int64_t revision);
    virtual TLockModeSet LockState(const std::string& id);
    virtual void LockFolderEntry(IFolderEntry* entry, TLockMode mode);
    virtual void RegisterObserver(IPersistenceMgrObserver* observer);
    virtual void SaveIndependentObject(IPersistenceCapable* obj, const std::string& changeLog, bool askForChangeLog);
    virtual void SaveObjectWithoutEntry(IPersistenceCapable* obj, const std::string& changeLog, bool askForChangeLog);
    virtual void SaveFolderEntry(IFolderEntry* entry);
    virtual void SaveFolder(IFolder* folder);
    virtual void SetSuppressFullLogin(bool value);
    virtual void Unload();
    virtual void UnlockFolderEntry(IFolderEntry* entry);
    virtual void UnregisterObserver(IPersistenceMgrObserver* observer);
};


// ---- Folder entries as stored objects see them (the folder system comes with its own unit)

// The operations after the first of each folder interface are answered by the folder system's classes; doubles
// of tests need not answer them (each raises EFolderSystem 1900 "... is not offered by this object").
struct IFolderEntry : Rtl::IInterface {
    TN_INTERFACE(IFolderEntry, "{5D3A86C1-6B0E-4F1C-9E7A-2B8D4C6F1A03}");
    virtual std::string GetName() = 0;
    virtual TEntryAttributes GetAttributes();
    virtual double GetCreated();
    virtual TFolderEntryType GetEntryType();
    virtual bool GetIsTargetLoaded();
    virtual double GetLastModified();
    // Held without a count: the folder holds its entries.
    virtual Rtl::Intf<IFolder> GetParentFolder();
    // Loads the target when needed.
    virtual Rtl::Intf<IFSCapable> GetTargetObject();
    virtual void Hide();
    virtual std::int32_t PredictChildEntryCount();
    virtual bool GetRightsAreGranted();
    virtual void SetRightsAreGranted(bool value);
    // The id of the object or folder the entry points to, and of the folder it is in.
    virtual std::string GetEntryTargetId();
    virtual std::string GetEntryParentId();
};

struct IObjectEntry : IFolderEntry {
    TN_INTERFACE(IObjectEntry, "{5D3A86C1-6B0E-4F1C-9E7A-2B8D4C6F1A04}");
    // The short description of the object the entry stands for.
    virtual std::string GetSummary() = 0;
    virtual std::string GetObjUID();
};

// The folder system's write access to an object entry: the object it stands for.
struct IObjectEntryImpl : Rtl::IInterface {
    TN_INTERFACE(IObjectEntryImpl, "{5D3A86C1-6B0E-4F1C-9E7A-2B8D4C6F1A05}");
    virtual void SetObj(IFSCapable* obj) = 0;
    // Weak: the object holds its entry.
    virtual Rtl::Intf<IFSCapable> GetObj();
    virtual void SetSummary(const std::string& value);
};

// ---- The stored model object as the program reads it

struct IEMPersistent : IEMNamedObject {
    TN_INTERFACE(IEMPersistent, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E07}");
    virtual void AddStateEventHandler(const TPersistentStateChangeMethod& handler) = 0;
    virtual bool CanAccess(TAccessType accessType) = 0;
    virtual bool CanCreate(BaseRuntime::IObjectClass* objectClass) = 0;
    virtual bool CanCreateObjects() = 0;
    virtual void ClearOwner() = 0;
    virtual Rtl::TStrings* GetAppliedTemplates() = 0;
    virtual Rtl::TStrings* GetAppliedTemplateOwners() = 0;
    virtual double GetCreated() = 0;
    virtual std::string GetCreatedBy() = 0;
    virtual std::string GetCreatedByName() = 0;
    virtual Rtl::Intf<IObjectEntry> GetFolderEntry() = 0;
    virtual bool GetInUse() = 0;
    virtual bool GetIsDeleted() = 0;
    virtual bool GetIsManaged() = 0;
    virtual bool GetIsNew() = 0;
    virtual bool GetIsOutdated() = 0;
    virtual bool GetIsPersistent() = 0;
    virtual bool GetIsPersistentNew() = 0;
    virtual bool GetIsReadOnly() = 0;
    virtual double GetLastModified() = 0;
    virtual std::string GetLastModifiedBy() = 0;
    virtual std::string GetLastModifiedByName() = 0;
    virtual TLockStateSet GetLockState() = 0;
    virtual Rtl::Intf<BaseRuntime::IObjectClassList> GetObjectClassesToCreate() = 0;
    virtual std::string GetOwnerUID() = 0;
    virtual std::string GetSWVersion() = 0;
    virtual std::string GetTemplateDisabler() = 0;
    virtual std::string GetUID() = 0;
    virtual bool IsReadyToSave(std::string& reason) = 0;
    virtual void RemoveStateEventHandler(const TPersistentStateChangeMethod& handler) = 0;
    virtual void SetCreated(double value) = 0;
    virtual void SetInUse(bool value) = 0;
    virtual void SetIsReadOnly(bool value) = 0;
    virtual void SetLastModified(double value) = 0;
    virtual void SetSWVersion(const std::string& value) = 0;
    virtual void SetTemplateDisabler(const std::string& value) = 0;
    virtual void SetUID(const std::string& value) = 0;
    virtual void TemplateApplied(IEMPersistent* aTemplate) = 0;
};

// The user a persistence manager knows as logged in (the security manager's side of it).
// The security manager (what stored objects ask of it: the active user, the users by UID) is declared in
// intZDSecurityMgr.h.
struct ISecurityMgr;

// ---- Queries as the model uses them (query results are the database adapter's, intZDDatabase.h)

struct IQueryResults;

// A query tool that finds stored objects by name.
struct INameQueryTool : Rtl::IInterface {
    TN_INTERFACE(INameQueryTool, "{5D3A86C1-6B0E-4F1C-9E7A-2B8D4C6F1A0B}");
    virtual Rtl::Intf<IQueryResults> ExecuteNameQuery(const std::string& name) = 0;
};

// Published by the persistence manager (author "ExpProvider", article "NameOkay") before it stores an object
// under a name; the name is okay only when a subscriber handled the article and said so.
inline constexpr const char* AUT_EXP_PROVIDER = "ExpProvider";
inline constexpr const char* ART_NAME_OKAY = "NameOkay";
struct INameOkayArticle : Rtl::IInterface {
    TN_INTERFACE(INameOkayArticle, "{90A1A5FC-EB90-42C0-B708-C44325A009D5}");
    virtual bool GetHandled() = 0;
    virtual bool GetNameOkay() = 0;
    virtual std::string GetObjectName() = 0;
    virtual Rtl::Intf<IPersistenceMgr> GetRequestor() = 0;
    virtual void SetHandled(bool value) = 0;
    virtual void SetNameOkay(bool value) = 0;
    virtual void SetObjectName(const std::string& value) = 0;
    virtual void SetRequestor(IPersistenceMgr* value) = 0;
};

TN_DECLARE_NELKO_EXCEPTION(EPersistenceMgr, BaseRuntime::ENelkoException, 1800);
TN_DECLARE_NELKO_EXCEPTION(EpmUnassigned, EPersistenceMgr, 1800);
TN_DECLARE_NELKO_EXCEPTION(EpmNotPersistenceCapable, EPersistenceMgr, 1800);
TN_DECLARE_NELKO_EXCEPTION(EpmNotFSCapable, EPersistenceMgr, 1800);
TN_DECLARE_NELKO_EXCEPTION(EInvalidStateChange, EPersistenceMgr, 1800);
TN_DECLARE_NELKO_EXCEPTION(EFolderSystem, BaseRuntime::ENelkoException, 1900);
TN_DECLARE_NELKO_EXCEPTION(EDuplicateObject, EFolderSystem, 1900);

namespace intZDPersistence {

Rtl::Intf<IBasePersistenceCapable> AsBasePersistenceCapable(Rtl::IInterface* obj);
Rtl::Intf<IPersistenceCapable> AsPersistenceCapable(Rtl::IInterface* obj);
Rtl::Intf<IFSCapable> AsFSCapable(Rtl::IInterface* obj);
bool HasActiveLock(TLockStateSet set);
bool HasOtherLock(TLockStateSet set);
TLockStateSet LockInfoToLockStateSet(ILockInfo* info);
std::string LMNames(TLockMode mode);
std::string LSNames(TLockState state);

} // namespace intZDPersistence
} // namespace BaseStore
