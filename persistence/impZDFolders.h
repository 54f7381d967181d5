#pragma once
// The folder tree of one database: the common base of stored folder objects, object and sub-folder entries,
// folders with their operations (adding, copying, moving, renaming, deleting and finding entries, categories,
// unique names, visitors, the mirrors of other clients' changes) and the tree with its system folders. Every
// read and write goes through the persistence manager; the folder system only keeps the loaded objects linked.

#include "foundation/base/objects/VodRoot30.h"
#include "persistence/intZDFolders.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseStore {

class TFolderSystem;

// Name, ids, owner, dates and the adapter's record of a folder object. Reading the name gives it trimmed.
class TFSObject : public BaseRuntime::TVodRoot, public IBasePersistenceCapable, public IBasePCImpl {
    TN_CLASS(TFSObject, BaseRuntime::TVodRoot, IBasePersistenceCapable, IBasePCImpl)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    explicit TFSObject(IPersistenceMgr* mgr = nullptr) : FPersistenceMgr(mgr) {}

    // Counting: when only the manager's cache and the releasing caller hold a stored object, the cache lets it go.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override {
        return BaseRuntime::TVodRoot::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() override { return BaseRuntime::TVodRoot::_AddRef(); }
    std::int32_t _Release() override;

    // IIntfPersistent (two copies: through IBasePersistenceCapable and IBasePCImpl)
    void Assign(Rtl::TPersistent* source) override;
    void AssignTo(Rtl::TPersistent* d) override { TVodRoot::AssignTo(d); }
    void AssignIntf(BaseRuntime::IIntfPersistent* s) override { TVodRoot::AssignIntf(s); }
    void AssignIntfTo(Rtl::TPersistent* d) override { TVodRoot::AssignIntfTo(d); }
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool c) override { return TVodRoot::Clone(c); }
    bool Equals(BaseRuntime::IIntfPersistent* o) override { return TVodRoot::Equals(o); }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* o) override { return TVodRoot::EquivalentTo(o); }
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* o) override { return o == this; }
    bool SameInstance(BaseRuntime::IIntfPersistent* o) override { return TVodRoot::SameInstance(o); }

    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;

    bool GetIsPersistent() override { return FIsPersistent; }
    std::string GetName() override;
    std::string GetObjClass() override { return {}; }
    std::string GetObjectId() override { return FObjectId; }
    std::string GetOwnerId() override { return FOwnerId; }
    Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() override { return FPersistenceMgr; }
    std::int64_t GetRevision() override { return FRevision; }
    Rtl::Intf<IPersistenceInfo> GetPersistenceInfo() override { return FPersistenceInfo; }
    // Renaming a stored object: EFolderSystem 1901 for the sequence double quote, colon, slash; EAccessException
    // 1703 when the security manager refuses, 1704 when the manager does not accept the name.
    void SetName(const std::string& value) override;
    void SetObjClass(const std::string&) override {}
    void SetObjectId(const std::string& value) override { FObjectId = value; }
    void SetOwnerId(const std::string& value) override { FOwnerId = value; }
    void SetPersistenceInfo(IPersistenceInfo* value) override { FPersistenceInfo = value; }
    void SetPersistenceMgr(IPersistenceMgr* value) override { FPersistenceMgr = value; }
    void SetRevision(std::int64_t value) override { FRevision = value; }

    double GetCreated() { return FCreated; }
    double GetLastModified() { return FLastModified; }
    void SetCreated(double value) { FCreated = value; }
    void SetLastModified(double value);
    void SetIsPersistentFlag(bool value) { FIsPersistent = value; }
    // The name without the checks (objects read, mirrors of other clients' renames).
    void SetNamePrim(const std::string& value);

protected:
    std::string FName, FObjectId, FOwnerId;
    Rtl::Intf<IPersistenceInfo> FPersistenceInfo;
    Rtl::Intf<IPersistenceMgr> FPersistenceMgr;
    std::int64_t FRevision = -1;
    double FLastModified = 0, FCreated = 0;
    bool FIsPersistent = false;
    bool FEvicting = false;
};

// The common part of both kinds of entries; each kind answers IFolderEntry through its own interface (see
// TN_FORWARD_FOLDERENTRY).
class TFolderEntry : public TFSObject, public IFolderEntryImpl {
    TN_CLASS(TFolderEntry, TFSObject, IFolderEntryImpl)
    TN_FORWARD_IINTERFACE(TFSObject)
public:
    explicit TFolderEntry(IPersistenceMgr* mgr = nullptr) : TFSObject(mgr) {}
    void Assign(Rtl::TPersistent* source) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;

    std::string GetName() override { return TFSObject::GetName(); }
    virtual TEntryAttributes GetAttributes() { return FAttributes; }
    virtual double GetCreated() { return FCreated; }
    virtual TFolderEntryType GetEntryType() = 0;
    virtual bool GetIsTargetLoaded() { return false; }
    virtual double GetLastModified() { return FLastModified; }
    virtual Rtl::Intf<IFolder> GetParentFolder() { return Rtl::Intf<IFolder>(FParentFolder); }
    virtual Rtl::Intf<IFSCapable> GetTargetObject() { return LoadTargetObject(); }
    virtual void Hide();
    virtual std::int32_t PredictChildEntryCount() { return -1; }
    virtual bool GetRightsAreGranted() { return FRightsAreGranted; }
    virtual void SetRightsAreGranted(bool value) { FRightsAreGranted = value; }
    virtual std::string GetEntryTargetId() { return FTargetId; }
    virtual std::string GetEntryParentId() { return FParentId; }

    std::string GetParentId() override { return FParentId; }
    std::string GetTargetId() override { return FTargetId; }
    void SetParentId(const std::string& value) override { FParentId = value; }
    void SetTargetId(const std::string& value) override { FTargetId = value; }
    void SetIsPersistent(bool value) override { FIsPersistent = value; }
    void Clear() override { FParentFolder = nullptr; }
    // A changed set is stored at once.
    void SetAttributes(TEntryAttributes value) override;
    void SetCreated(double value) override { TFSObject::SetCreated(value); }
    void SetLastModified(double value) override { TFSObject::SetLastModified(value); }
    void SetParentFolder(IFolder* folder) override;

    virtual Rtl::Intf<IFSCapable> LoadTargetObject() { return nullptr; }

protected:
    IFolder* FParentFolder = nullptr; // weak: the folder holds its entries
    std::string FTargetId, FParentId;
    TEntryAttributes FAttributes;
    bool FRightsAreGranted = false;
};

// IFolderEntry's operations in a kind of entry, sent to the common part.
#define TN_FORWARD_FOLDERENTRY                                                                             \
public:                                                                                                    \
    std::string GetName() override { return TFolderEntry::GetName(); }                                    \
    TEntryAttributes GetAttributes() override { return TFolderEntry::GetAttributes(); }                    \
    double GetCreated() override { return TFolderEntry::GetCreated(); }                                    \
    double GetLastModified() override { return TFolderEntry::GetLastModified(); }                          \
    Rtl::Intf<IFolder> GetParentFolder() override { return TFolderEntry::GetParentFolder(); }              \
    void Hide() override { TFolderEntry::Hide(); }                                                         \
    bool GetRightsAreGranted() override { return TFolderEntry::GetRightsAreGranted(); }                    \
    void SetRightsAreGranted(bool value) override { TFolderEntry::SetRightsAreGranted(value); }           \
    std::string GetEntryTargetId() override { return TFolderEntry::GetEntryTargetId(); }                   \
    std::string GetEntryParentId() override { return TFolderEntry::GetEntryParentId(); }                   \
                                                                                                           \
private:

class TObjectEntry : public TFolderEntry, public IObjectEntryImpl, public IObjectEntry {
    TN_CLASS(TObjectEntry, TFolderEntry, IObjectEntryImpl, IObjectEntry, IFolderEntry)
    TN_FORWARD_IINTERFACE(TFolderEntry)
    TN_FORWARD_FOLDERENTRY
public:
    explicit TObjectEntry(IPersistenceMgr* mgr = nullptr) : TFolderEntry(mgr) {}
    void Assign(Rtl::TPersistent* source) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;

    std::string GetObjClass() override { return FObjClass; }
    void SetObjClass(const std::string& value) override { FObjClass = value; }
    TFolderEntryType GetEntryType() override { return fitObject; }
    bool GetIsTargetLoaded() override { return FObj != nullptr; }
    std::int32_t PredictChildEntryCount() override { return 0; }
    Rtl::Intf<IFSCapable> GetTargetObject() override;
    Rtl::Intf<IFSCapable> LoadTargetObject() override { return LoadObj(); }
    Rtl::Intf<IFSCapable> LoadObj();
    std::string GetSummary() override { return FSummary; }
    std::string GetObjUID() override { return FTargetId; }
    void SetObj(IFSCapable* obj) override;
    Rtl::Intf<IFSCapable> GetObj() override { return Rtl::Intf<IFSCapable>(FObj); }
    void SetSummary(const std::string& value) override { FSummary = value; }

private:
    IFSCapable* FObj = nullptr; // weak: the object holds its entry
    std::string FObjClass, FSummary;
};

class TSubFolderEntry : public TFolderEntry, public ISubFolderEntryImpl, public ISubFolderEntry {
    TN_CLASS(TSubFolderEntry, TFolderEntry, ISubFolderEntryImpl, ISubFolderEntry, IFolderEntry)
    TN_FORWARD_IINTERFACE(TFolderEntry)
    TN_FORWARD_FOLDERENTRY
public:
    explicit TSubFolderEntry(IPersistenceMgr* mgr = nullptr) : TFolderEntry(mgr) {}
    void Assign(Rtl::TPersistent* source) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;

    std::string GetObjClass() override { return "Folder"; }
    TFolderEntryType GetEntryType() override { return fitFolder; }
    bool GetIsTargetLoaded() override { return FFolder != nullptr; }
    std::int32_t PredictChildEntryCount() override;
    Rtl::Intf<IFSCapable> GetTargetObject() override { return LoadTargetObject(); }
    Rtl::Intf<IFSCapable> LoadTargetObject() override;
    Rtl::Intf<IFolder> LoadFolder();
    Rtl::Intf<IFolder> GetFolder() override;
    bool GetIsSystemFolder() override { return FIsSystemFolder; }
    void FolderLoaded() override;
    void SetFolder(IFolder* aFolder) override;
    TLoadFolderEvent GetOnFolderLoaded() override { return FOnFolderLoaded; }
    void SetOnFolderLoaded(const TLoadFolderEvent& value) override { FOnFolderLoaded = value; }
    void Clear() override;
    std::string GetFolderId() { return FTargetId; }
    void SetFolderId(const std::string& value) { FTargetId = value; }

private:
    Rtl::Intf<IFolder> FFolder;
    TLoadFolderEvent FOnFolderLoaded;
    bool FIsSystemFolder = false;
};

class TFolder : public TFSObject, public IFSCapable, public IFolderImpl, public IFolder {
    TN_CLASS(TFolder, TFSObject, IFSCapable, IFolderImpl, IFolder)
    TN_FORWARD_IINTERFACE(TFSObject)
public:
    explicit TFolder(IPersistenceMgr* mgr = nullptr) : TFSObject(mgr) {}
    ~TFolder() override;
    // The second copy of the stored object's operations (through IFSCapable).
    void Assign(Rtl::TPersistent* s) override { TFSObject::Assign(s); }
    void AssignTo(Rtl::TPersistent* d) override { TFSObject::AssignTo(d); }
    void AssignIntf(BaseRuntime::IIntfPersistent* s) override { TFSObject::AssignIntf(s); }
    void AssignIntfTo(Rtl::TPersistent* d) override { TFSObject::AssignIntfTo(d); }
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool c) override { return TFSObject::Clone(c); }
    bool Equals(BaseRuntime::IIntfPersistent* o) override { return TFSObject::Equals(o); }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* o) override { return TFSObject::EquivalentTo(o); }
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* o) override { return o == this; }
    bool SameInstance(BaseRuntime::IIntfPersistent* o) override { return TFSObject::SameInstance(o); }
    bool GetIsPersistent() override { return FIsPersistent; }
    std::string GetName() override { return TFSObject::GetName(); }
    std::string GetObjectId() override { return FObjectId; }
    std::string GetOwnerId() override { return FOwnerId; }
    Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() override { return FPersistenceMgr; }
    std::int64_t GetRevision() override { return FRevision; }
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    std::string GetObjClass() override { return "Folder"; }

    // IFSCapable
    double GetCreated() override { return FCreated; }
    double GetLastModified() override { return FLastModified; }
    Rtl::Intf<IFolderEntry> GetBaseFolderEntry() override { return Rtl::Intf<IFolderEntry>(FEntry.get()); }
    void EntryNameChanged() override;
    void SetFolderEntry(IFolderEntry* entry) override;

    // IFolder
    Rtl::Intf<IFolder> GetParentFolder() override;
    std::string GetPath(const std::string& delimiter) override;
    Rtl::Intf<IFolderEntry> AddEntry(Rtl::IInterface* aObject, const std::string& aChangeNote) override;
    Rtl::Intf<IFolder> AddSubFolder(const std::string& aName, bool aIsSystemFolder, const std::string& aOwnerId) override;
    Rtl::Intf<IFolder> AddSubFolder(const std::string& aName, const std::vector<std::string>& aCategories,
                                    bool aIsSystemFolder, const std::string& aOwnerId) override;
    virtual Rtl::Intf<IFolder> AddSubFolderInternal(IFolder* aFolder, const std::string& aName);
    bool CanContain(const std::string& aCategory) override;
    Rtl::Intf<IFolderEntry> CopyEntry(IFolderEntry* aEntry, IFolder* aNewFolder, const std::string& aNewName) override;
    Rtl::Intf<IFSCapable> CopyObject(Rtl::IInterface* aObject, IFolder* aNewFolder, const std::string& aNewName) override;
    Rtl::Intf<IFolder> CopySubFolder(IFolder* aSubFolder, IFolder* aNewFolder, const std::string& aNewName) override;
    std::string CreateUniqueEntryName(const std::string& aBaseName, const std::string& aObjClass) override;
    void DeleteEntry(IFolderEntry* aEntry) override;
    void DeleteObject(Rtl::IInterface* aObject) override;
    void DeleteSubFolder(IFolder* aFolder, bool aRecursive) override;
    void DeleteSubFolder(ISubFolderEntry* aEntry, bool aRecursive) override;
    void DeleteSubFolder(const std::string& aName, bool aRecursive) override;
    void ExcludeCategories(const std::vector<std::string>& aCategories) override;
    Rtl::Intf<IFolderEntry> FindEntryByObjUID(const std::string& aUID, bool aLoad) override;
    Rtl::Intf<IFolderEntry> FindEntryByPath(const std::string& aPath, const std::string& aDelimiter) override;
    Rtl::Intf<IFolder> ForceFolder(const std::string& aPath, const std::string& aDelimiter,
                                   const std::string& aOwnerId) override;
    std::vector<std::string> GetCategories() override { return FCategories; }
    std::string GetCategoriesAsString() override;
    Rtl::Intf<IFolderEntry> GetEntries(std::int32_t index) override;
    Rtl::Intf<ISubFolderEntry> GetEntry() override { return FEntry; }
    Rtl::Intf<IFolderEntry> GetEntryByName(const std::string& aName) override;
    Rtl::Intf<IFolderEntry> GetEntryByObjectId(const std::string& aId) override;
    Rtl::Intf<IFolderEntry> GetEntryByTargetUID(const std::string& aUID) override { return FindEntryByObjUID(aUID, false); }
    std::int32_t GetEntryCount() override { return static_cast<std::int32_t>(FEntries.size()); }
    Rtl::Intf<ISubFolderEntry> GetFolderEntryByName(const std::string& aName) override;
    bool GetIsSystemFolder() override { return FIsSystemFolder; }
    bool GetIsUserDefaultFolder() override { return FIsUserDefaultFolder; }
    TLockStateSet GetLockState() override;
    std::int32_t GetObjectCount() override;
    std::int32_t GetSubFolderCount() override;
    Rtl::Intf<IObjectEntryList> GetObjectEntries() override;
    Rtl::Intf<ISubFolderEntryList> GetSubFolderEntries() override;
    Rtl::Intf<IObjectEntry> GetObjectEntryByName(const std::string& aName) override;
    TFolderChangeEvent GetOnChange() override { return FOnChange; }
    void SetOnChange(const TFolderChangeEvent& value) override { FOnChange = value; }
    void IncludeCategories(const std::vector<std::string>& aCategories) override;
    std::int32_t IndexOfTargetId(const std::string& aId) override;
    void MoveObject(Rtl::IInterface* aObject, IFolder* aNewFolder) override;
    void MoveEntry(IFolderEntry* aEntry, IFolder* aNewFolder) override;
    void MoveSubFolder(IFolder* aFolder, IFolder* aNewFolder) override;
    void RenameEntry(IFolderEntry* aEntry, const std::string& aNewName) override;
    void SetCategories(const std::vector<std::string>& aArray) override;
    void SetCategoriesAsStrArray(const std::vector<std::string>& aValues) override;
    void SetCategoriesAsString(const std::string& aText) override;
    void SetIsUserDefaultFolder(bool aValue) override { FIsUserDefaultFolder = aValue; }
    void VisitItems(IFolderVisitor* aVisitor, bool aRecursive, bool& aContinue) override;

    // IFolderImpl
    void LoadEntry(IFolderEntry* entry) override;
    Rtl::Intf<IFolderEntry> AddEntry(IFolderEntry* aEntry) override;
    void ClearEntries() override;
    void DeleteEntry(IFolderEntry* aEntry, bool aDeleteTarget) override;
    void EntryWasDeleted(IFolderEntry* aEntry) override;
    void EntryWasMoved(IFolderEntry* aEntry, IFolder* aNewFolder) override;
    void EntryWasRenamed(IFolderEntry* aEntry, const std::string& aNewName) override;
    void MovedInEntry(IFolderEntry* aEntry) override;
    void RenamingObject(IFolderEntry*, const std::string&) override {}
    void SetEntry(ISubFolderEntry* aEntry) override;
    void SetIsPersistent(bool value) override { FIsPersistent = value; }
    void SetIsSystemFolder(bool value) override { FIsSystemFolder = value; }
    void SetFolderObjectId(const std::string& value) override { FObjectId = value; }

    // Empties the categories and clears the entries.
    virtual void Clear();

private:
    void Changed(IFolderEntry* entry, TFolderChange change);
    void CheckMgr(const char* operation);
    void CheckParam(const void* p, const char* name, const char* operation);
    bool Permitted(const std::string& permissionClass, Rtl::IInterface* obj, const std::string& action);
    void RemoveEntry(IFolderEntry* entry);
    void DeleteSubFolderEx(ISubFolderEntry* aEntry, bool aRecursive);
    Rtl::Intf<IFolderFactory> Factory();

    std::vector<std::string> FCategories;
    std::vector<Rtl::Intf<IFolderEntry>> FEntries;
    Rtl::Intf<ISubFolderEntry> FEntry;
    TFolderChangeEvent FOnChange;
    bool FIsSystemFolder = false, FIsUserDefaultFolder = false;
};

// Folder objects made with no persistence manager, for a connection opened without one (the user finder's,
// during a login); the same classes by name as the folder system's factory.
class TFolderFactory : public TDebugNelkoIntfRoot, public IFolderFactory {
    TN_CLASS(TFolderFactory, TDebugNelkoIntfRoot, IFolderFactory)
    TN_FORWARD_IINTERFACE(TDebugNelkoIntfRoot)
public:
    std::function<Rtl::Intf<Rtl::IInterface>(const std::string& aClassName)> GetOnCreateObject() override;
    Rtl::Intf<IFolder> CreateFolder() override;
    Rtl::Intf<IFolderEntry> CreateObjectEntry() override;
    Rtl::Intf<IFolderEntry> CreateSubFolderEntry() override;
    Rtl::Intf<Rtl::IInterface> CreateObject(const std::string& aClassName) override;
};

// The tree: the root entry (never stored), the system folders and the factory of folder objects.
class TFolderSystem : public TDebugNelkoIntfRoot,
                      public IPersistenceMgrObserver,
                      public IFolderFactory,
                      public IFolderSystemImpl,
                      public IFolderSystem {
    TN_CLASS(TFolderSystem, TDebugNelkoIntfRoot, IPersistenceMgrObserver, IFolderFactory, IFolderSystemImpl, IFolderSystem)
    TN_FORWARD_IINTERFACE(TDebugNelkoIntfRoot)
public:
    static constexpr const char* RootEntryId = "8D3AF7AB45DA40509E905A062E828996";
    static constexpr const char* RootFolderId = "C7A81BB9C5F34926AA59A00434057169";
    // Weak: the manager owns its folder system.
    explicit TFolderSystem(IPersistenceMgr* mgr) : FPersistenceMgr(mgr) {}

    // IPersistenceMgrObserver: nothing to do.
    void DB_AfterDelete(IPersistenceMgr*, IBasePersistenceCapable*) override {}
    void DB_AfterLoad(IPersistenceMgr*, IBasePersistenceCapable*) override {}
    void DB_AfterSave(IPersistenceMgr*, IBasePersistenceCapable*) override {}
    void DB_BeforeDelete(IPersistenceMgr*, IBasePersistenceCapable*) override {}
    void DB_BeforeSave(IPersistenceMgr*, IBasePersistenceCapable*) override {}
    void DB_ServerNotification(IPersistenceMgr*, TServerNotificationType, const std::string&,
                               IBasePersistenceCapable*) override {}

    // IFolderFactory
    std::function<Rtl::Intf<Rtl::IInterface>(const std::string& aClassName)> GetOnCreateObject() override;
    Rtl::Intf<IFolder> CreateFolder() override;
    Rtl::Intf<IFolderEntry> CreateObjectEntry() override;
    Rtl::Intf<IFolderEntry> CreateSubFolderEntry() override;
    Rtl::Intf<Rtl::IInterface> CreateObject(const std::string& aClassName) override;

    // IFolderSystemImpl
    void Close() override;
    void DatabaseLoaded() override;
    void DatabaseUnloading() override;
    void Open() override;
    std::string GetRootUID() override { return RootFolderId; }

    // IFolderSystem
    Rtl::Intf<IFolder> GetAdminFolder() override;
    Rtl::Intf<IFolder> GetGroupsFolder() override;
    Rtl::Intf<IFolder> GetInstrumentsFolder() override;
    Rtl::Intf<IFolder> GetRolesFolder() override;
    Rtl::Intf<IFolder> GetRoot() override;
    Rtl::Intf<ISubFolderEntry> GetRootEntry() override { return FRootEntry; }
    Rtl::Intf<IFolder> GetUsersFolder() override;
    Rtl::Intf<IFolder> RequestFolderDesignation(const std::string& aCategory) override;

private:
    void CreateNewFolderSystem();
    Rtl::Intf<IFolder> SystemFolder(IFolder* parent, const std::string& name);

    IPersistenceMgr* FPersistenceMgr;
    Rtl::Intf<ISubFolderEntry> FRootEntry;
};

namespace impZDFolders {
// True when the name holds double quote, colon and slash next to each other in this order.
bool HasForbiddenSequence(const std::string& name);
} // namespace impZDFolders

} // namespace BaseStore
