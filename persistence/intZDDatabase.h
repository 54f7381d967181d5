#pragma once
// The contract between the persistence manager and an object-store adapter: the database object, the service
// that makes one for a location, the events it raises and its exceptions.

#include "persistence/intZDPersistence.h"

#include "foundation/framework/services/intQblPublisher.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Rtl {
class TStrings;
}
namespace BaseRuntime {
struct IQblStreamErrorLog;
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
    // The class creator that makes the folder objects of an object stream (class name in, object out).
    virtual std::function<Rtl::Intf<Rtl::IInterface>(const std::string& aClassName)> GetOnCreateObject() = 0;
    // The folder system's factory answers these (the defaults raise EFolderSystem 1900).
    virtual Rtl::Intf<IFolder> CreateFolder();
    virtual Rtl::Intf<IFolderEntry> CreateObjectEntry();
    virtual Rtl::Intf<IFolderEntry> CreateSubFolderEntry();
    virtual Rtl::Intf<Rtl::IInterface> CreateObject(const std::string& aClassName);
};

// The adapter's write access to a folder entry read from a link. The folder system, which owns it, extends this
// declaration.
struct IFolderEntryImpl : Rtl::IInterface {
    TN_INTERFACE(IFolderEntryImpl, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C09}");
    virtual std::string GetParentId() = 0;
    virtual std::string GetTargetId() = 0;
    virtual void SetParentId(const std::string& value) = 0;
    virtual void SetTargetId(const std::string& value) = 0;
    virtual void SetIsPersistent(bool value) = 0;
    // The folder system's entries answer these (the defaults raise EFolderSystem 1900).
    virtual void Clear();
    virtual void SetAttributes(TEntryAttributes value);
    virtual void SetCreated(double value);
    virtual void SetLastModified(double value);
    virtual void SetParentFolder(IFolder* folder);
};

// A folder as the adapter stores it. The folder system, which owns the folder interfaces, extends these
// declarations.
struct IFolderVisitor;
struct IObjectEntryList;
struct ISubFolderEntryList;

// The operations after the first two are the folder system's (the defaults raise EFolderSystem 1900).
struct IFolder : Rtl::IInterface {
    TN_INTERFACE(IFolder, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C0E}");
    // Nil for the root.
    virtual Rtl::Intf<IFolder> GetParentFolder() = 0;
    // The folder names from the root down, joined by the delimiter.
    virtual std::string GetPath(const std::string& delimiter) = 0;
    // Saves the new object (persistence-capable and folder-system capable) and files it here.
    virtual Rtl::Intf<IFolderEntry> AddEntry(Rtl::IInterface* aObject, const std::string& aChangeNote);
    virtual Rtl::Intf<IFolder> AddSubFolder(const std::string& aName, bool aIsSystemFolder, const std::string& aOwnerId);
    virtual Rtl::Intf<IFolder> AddSubFolder(const std::string& aName, const std::vector<std::string>& aCategories,
                                            bool aIsSystemFolder, const std::string& aOwnerId);
    virtual bool CanContain(const std::string& aCategory);
    virtual Rtl::Intf<IFolderEntry> CopyEntry(IFolderEntry* aEntry, IFolder* aNewFolder, const std::string& aNewName);
    virtual Rtl::Intf<IFSCapable> CopyObject(Rtl::IInterface* aObject, IFolder* aNewFolder, const std::string& aNewName);
    virtual Rtl::Intf<IFolder> CopySubFolder(IFolder* aSubFolder, IFolder* aNewFolder, const std::string& aNewName);
    virtual std::string CreateUniqueEntryName(const std::string& aBaseName, const std::string& aObjClass);
    virtual void DeleteEntry(IFolderEntry* aEntry);
    virtual void DeleteObject(Rtl::IInterface* aObject);
    virtual void DeleteSubFolder(IFolder* aFolder, bool aRecursive);
    virtual void DeleteSubFolder(ISubFolderEntry* aEntry, bool aRecursive);
    virtual void DeleteSubFolder(const std::string& aName, bool aRecursive);
    virtual void ExcludeCategories(const std::vector<std::string>& aCategories);
    virtual Rtl::Intf<IFolderEntry> FindEntryByObjUID(const std::string& aUID, bool aLoad);
    virtual Rtl::Intf<IFolderEntry> FindEntryByPath(const std::string& aPath, const std::string& aDelimiter);
    virtual Rtl::Intf<IFolder> ForceFolder(const std::string& aPath, const std::string& aDelimiter,
                                           const std::string& aOwnerId);
    virtual std::vector<std::string> GetCategories();
    virtual std::string GetCategoriesAsString();
    virtual Rtl::Intf<IFolderEntry> GetEntries(std::int32_t index);
    // The folder's own entry in its parent.
    virtual Rtl::Intf<ISubFolderEntry> GetEntry();
    virtual Rtl::Intf<IFolderEntry> GetEntryByName(const std::string& aName);
    virtual Rtl::Intf<IFolderEntry> GetEntryByObjectId(const std::string& aId);
    virtual Rtl::Intf<IFolderEntry> GetEntryByTargetUID(const std::string& aUID);
    virtual std::int32_t GetEntryCount();
    virtual Rtl::Intf<ISubFolderEntry> GetFolderEntryByName(const std::string& aName);
    virtual bool GetIsSystemFolder();
    virtual bool GetIsUserDefaultFolder();
    virtual TLockStateSet GetLockState();
    virtual std::int32_t GetObjectCount();
    virtual std::int32_t GetSubFolderCount();
    virtual Rtl::Intf<IObjectEntryList> GetObjectEntries();
    virtual Rtl::Intf<ISubFolderEntryList> GetSubFolderEntries();
    virtual Rtl::Intf<IObjectEntry> GetObjectEntryByName(const std::string& aName);
    virtual TFolderChangeEvent GetOnChange();
    virtual void SetOnChange(const TFolderChangeEvent& value);
    virtual void IncludeCategories(const std::vector<std::string>& aCategories);
    virtual std::int32_t IndexOfTargetId(const std::string& aId);
    virtual void MoveObject(Rtl::IInterface* aObject, IFolder* aNewFolder);
    virtual void MoveEntry(IFolderEntry* aEntry, IFolder* aNewFolder);
    virtual void MoveSubFolder(IFolder* aFolder, IFolder* aNewFolder);
    virtual void RenameEntry(IFolderEntry* aEntry, const std::string& aNewName);
    virtual void SetCategories(const std::vector<std::string>& aArray);
    virtual void SetCategoriesAsStrArray(const std::vector<std::string>& aValues);
    virtual void SetCategoriesAsString(const std::string& aText);
    virtual void SetIsUserDefaultFolder(bool aValue);
    virtual void VisitItems(IFolderVisitor* aVisitor, bool aRecursive, bool& aContinue);
};

struct IFolderImpl : Rtl::IInterface {
    TN_INTERFACE(IFolderImpl, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C0F}");
    // Takes an entry read from the store.
    virtual void LoadEntry(IFolderEntry* entry) = 0;
    // The folder system's (the defaults raise EFolderSystem 1900).
    virtual Rtl::Intf<IFolderEntry> AddEntry(IFolderEntry* aEntry);
    virtual void ClearEntries();
    virtual void DeleteEntry(IFolderEntry* aEntry, bool aDeleteTarget);
    virtual void EntryWasDeleted(IFolderEntry* aEntry);
    virtual void EntryWasMoved(IFolderEntry* aEntry, IFolder* aNewFolder);
    virtual void EntryWasRenamed(IFolderEntry* aEntry, const std::string& aNewName);
    virtual void MovedInEntry(IFolderEntry* aEntry);
    virtual void RenamingObject(IFolderEntry* aEntry, const std::string& aNewName);
    virtual void SetEntry(ISubFolderEntry* aEntry);
    virtual void SetIsPersistent(bool value);
    virtual void SetIsSystemFolder(bool value);
    virtual void SetIsUserDefaultFolder(bool value);
    virtual void SetFolderObjectId(const std::string& value);
};

// The entry of a sub-folder.
struct ISubFolderEntry : IFolderEntry {
    TN_INTERFACE(ISubFolderEntry, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C10}");
    virtual bool GetIsSystemFolder() = 0;
    // Loads the folder when needed (the default raises EFolderSystem 1900).
    virtual Rtl::Intf<IFolder> GetFolder();
    virtual TLoadFolderEvent GetOnFolderLoaded();
    virtual void SetOnFolderLoaded(const TLoadFolderEvent& value);
};

// A light stand-in for a stored object a query found.
struct IPersistentProxy : Rtl::IInterface {
    TN_INTERFACE(IPersistentProxy, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C0A}");
    virtual std::uint16_t GetTag() = 0;
    virtual double GetCreated() = 0;
    virtual double GetLastModified() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetObjClass() = 0;
    virtual std::string GetObjectId() = 0;
    virtual std::string GetOwnerId() = 0;
    virtual std::string GetParentId() = 0;
    virtual std::string GetPath() = 0;
    virtual std::string GetSummary() = 0;
};

struct IPersistentProxyImpl : Rtl::IInterface {
    TN_INTERFACE(IPersistentProxyImpl, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C0B}");
    virtual void SetTag(std::uint16_t value) = 0;
    virtual void SetPersistenceMgr(IPersistenceMgr* value) = 0;
};

struct IQueryResults : Rtl::IInterface {
    TN_INTERFACE(IQueryResults, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C0C}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IPersistentProxy> GetItems(std::int32_t index) = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual void Add(IPersistentProxy* proxy) = 0;
    virtual void Clear() = 0;
    // True when a proxy has exactly that object id.
    virtual bool Contains(const std::string& objectId) = 0;
};

struct IQueryResultsImpl : Rtl::IInterface {
    TN_INTERFACE(IQueryResultsImpl, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C0D}");
    virtual void Delete(std::int32_t index) = 0;
};

// The adapter's data kept in every stored object: its revision and this session's locks on it.
struct IVantor2PersistenceInfo : IPersistenceInfo {
    TN_INTERFACE(IVantor2PersistenceInfo, "{F20121FF-2E84-4EB9-A319-51EA1DD4774C}");
    virtual Rtl::Intf<ILockInfo> CreateLockInfo(TLockModeSet othersLocks) = 0;
    virtual Rtl::Intf<ILockInfo> GetLockInfo() = 0;
    virtual std::int64_t GetRevision() = 0;
    virtual void SetLockInfo(ILockInfo* value) = 0;
    virtual void SetRevision(std::int64_t value) = 0;
};

// The change note stored with every archived revision.
struct IChangeLogItem : Rtl::IInterface {
    TN_INTERFACE(IChangeLogItem, "{90A21B1D-7AB0-4318-A9A2-BB0EDBCA782D}");
    virtual std::string GetReason() = 0;
    virtual std::string GetUser() = 0;
    virtual void SetReason(const std::string& value) = 0;
    virtual void SetUser(const std::string& value) = 0;
};

// Published before a historical object is saved without a note: a subscriber fills the note in or cancels.
struct INeedChangeLogArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(INeedChangeLogArticle, "{96A5F0AD-437D-4CD0-8D77-7B464D23C3BF}");
    virtual bool GetCancelSave() = 0;
    virtual std::string GetChangeLog() = 0;
    virtual std::string GetObjName() = 0;
    virtual void SetCancelSave(bool value) = 0;
    virtual void SetChangeLog(const std::string& value) = 0;
    virtual void SetObjName(const std::string& value) = 0;
};

// Published when loaded object data held values the object could not take.
struct ILoadObjectErrorArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(ILoadObjectErrorArticle, "{05716CD9-9FA1-4177-94CD-A6F5C9EF9A74}");
    virtual Rtl::Intf<IBasePersistenceCapable> GetPersistentObject() = 0;
    virtual Rtl::Intf<BaseRuntime::IQblStreamErrorLog> GetErrorLog() = 0;
    virtual TLoadErrorAction GetAction() = 0;
    virtual void SetAction(TLoadErrorAction value) = 0;
};

// One archived revision of a stored object: who saved it, when (days since 1899-12-30), why, and its number.
struct IRevision : Rtl::IInterface {
    TN_INTERFACE(IRevision, "{441DC367-27C4-43C2-8AED-41AF70247FCC}");
    virtual std::string GetReason() = 0;
    virtual std::int64_t GetRevisionNumber() = 0;
    virtual double GetTimeStamp() = 0;
    virtual std::string GetUserID() = 0;
};

struct IRevisionList;
using TRevisionAddedEvent = Rtl::TMethod<void(IRevisionList* sender, IRevision* revision)>;

// The revisions of a history, oldest first; the object is a model list (IEMList) as well.
struct IRevisionList : Rtl::IInterface {
    TN_INTERFACE(IRevisionList, "{4E074FCE-D979-4308-8381-583293114884}");
    virtual Rtl::Intf<IRevision> GetRevisionItems(std::int32_t index) = 0;
    virtual void AddRevisionAddedHandler(const TRevisionAddedEvent& handler) = 0;
    virtual void RemoveRevisionAddedHandler(const TRevisionAddedEvent& handler) = 0;
};

// The revision history of a stored object. The adapter fills it with AddRevision; the other operations are
// answered by the model's history (other objects offering only AddRevision refuse them with EPersistenceMgr
// 1800 "... is not offered by this object.").
struct IHistoricalInfo : Rtl::IInterface {
    TN_INTERFACE(IHistoricalInfo, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C06}");
    virtual void AddRevision(double archived, const std::string& user, const std::string& reason,
                             std::int64_t revision) = 0;
    // The stored object as it was at revision i, loaded once through the parent's persistence manager.
    virtual Rtl::Intf<IEMRoot> GetObjects(std::int32_t index);
    virtual Rtl::Intf<IPersistenceCapable> GetParent();
    virtual bool GetRevisionsComplete();
    virtual Rtl::Intf<IRevisionList> GetRevisions();
    // The parent is held without a counted reference: it owns its history.
    virtual void SetParent(IPersistenceCapable* value);
    virtual void SetRevisionsComplete(bool value);
    virtual std::string GetHistoryName();
};

// The query tools' versions against what the server indexes.
struct IQueryVersionMgr : Rtl::IInterface {
    TN_INTERFACE(IQueryVersionMgr, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C07}");
    virtual bool IsUpToDate() = 0;
    virtual void RebuildCache() = 0;
    virtual void Update() = 0;
    virtual void GetVersions(Rtl::TStrings* versions) = 0;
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
    // ---- Objects: saving with revisions and change notes, loading, deleting, locking.
    virtual void SaveObject(IBasePersistenceCapable* obj, const std::string& changeLog, bool askForChangeLog) = 0;
    virtual void SaveIndependentObject(IBasePersistenceCapable* obj, const std::string& changeLog,
                                       bool askForChangeLog) = 0;
    virtual void SaveObjects(const TInterfaceDynArray& objects) = 0;
    // Revision -1 is the current one.
    virtual Rtl::Intf<IBasePersistenceCapable> LoadObject(const std::string& id, std::int64_t revision) = 0;
    virtual TInterfaceDynArray LoadObjects(const TObjectIdArray& ids) = 0;
    virtual Rtl::Intf<IBasePersistenceCapable> ReloadObject(IBasePersistenceCapable* obj) = 0;
    virtual void DeleteObject(IBasePersistenceCapable* obj) = 0;
    virtual void DeleteObject(const std::string& id) = 0;
    virtual void DeleteObjects(const TInterfaceDynArray& objects) = 0;
    virtual void LockObject(IBasePersistenceCapable* obj, TLockMode mode) = 0;
    virtual void LockObjectById(const std::string& id, TLockMode mode) = 0;
    virtual void LockObjects(const TInterfaceDynArray& objects, TLockMode mode) = 0;
    virtual void UnlockObject(IBasePersistenceCapable* obj) = 0;
    virtual void UnlockObjectById(const std::string& id, TLockMode mode) = 0;
    virtual void UnlockObjects(const TInterfaceDynArray& objects) = 0;
    virtual TLockModeSet LockState(const std::string& id) = 0;
    // Nil when the object has none (states without a stored copy).
    virtual Rtl::Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable* obj) = 0;
    // ---- The query cache.
    virtual bool GetIsQueryBusy() = 0;
    virtual std::int32_t GetQueryBusyCount() = 0;
    virtual Rtl::Intf<IQueryVersionMgr> GetQueryVersionMgr() = 0;
    // Brings the query tools' indexes of a new database up to date.
    virtual void InitializeNewDatabase() = 0;
    // ---- Queries and folder entries of objects.
    // The objects the query text finds; an error for one hit ends the query unless continueOnErrors is set.
    virtual Rtl::Intf<IQueryResults> Query(const std::string& query, bool continueOnErrors, bool proxiesOnly) = 0;
    virtual bool ObjectExists(const std::string& id) = 0;
    // True when exactly one folder entry links to the object.
    virtual bool FolderEntryExists(const std::string& id) = 0;
    virtual std::int32_t GetFolderEntryCount(const std::string& folderId) = 0;
    // ---- Folders and folder entries: a folder is an entity, an entry a link from its folder to its target.
    virtual void SaveFolder(IFolder* folder) = 0;
    virtual void SaveFolderEntry(IFolderEntry* entry) = 0;
    virtual Rtl::Intf<IFolder> LoadFolder(const std::string& id) = 0;
    virtual Rtl::Intf<IFolder> ReloadFolder(IFolder* folder) = 0;
    // Hands every entry of the folder to it; an entry that cannot be read is reported (101836) and passed by.
    virtual void LoadFolderEntries(IFolder* folder) = 0;
    virtual Rtl::Intf<IFolderEntry> LoadFolderEntry(const std::string& id) = 0;
    virtual Rtl::Intf<IFolderEntry> LoadFolderEntryForObject(const std::string& objectId) = 0;
    virtual Rtl::Intf<IFolderEntry> ReloadFolderEntry(IFolderEntry* entry) = 0;
    virtual void DeleteFolder(IFolder* folder) = 0;
    virtual void DeleteFolderEntry(IFolderEntry* entry) = 0;
    virtual std::string FindParentFolderId(IBasePersistenceCapable* obj) = 0;
    virtual bool FindNameOfObject(const std::string& id, std::string& name) = 0;
    virtual void LockFolder(IFolder* folder, TLockMode mode) = 0;
    virtual void LockFolderEntry(IFolderEntry* entry, TLockMode mode) = 0;
    virtual void UnlockFolder(IFolder* folder) = 0;
    virtual void UnlockFolderEntry(IFolderEntry* entry) = 0;
};

struct IDatabaseService : Rtl::IInterface {
    TN_INTERFACE(IDatabaseService, "{3B7C52D0-1E4A-4F8B-9C6D-2A5E8F0B1C02}");
    virtual Rtl::Intf<IDatabase> RequestDatabase(const std::string& location) = 0;
};

} // namespace BaseStore
