#include "persistence/impZDPersistenceMgr.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/config/uVodConfig.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "persistence/impZDFolders.h"
#include "persistence/impZDSecurityMgr.h"
#include "persistence/uPersStateMachine.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Format.h"
#include "platform/rtl/Exceptions.h"
#include "platform/sys/TextCase.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseStore {

namespace {

std::atomic<std::int32_t> QueryWaitMs{2000};

Intf<IBasePersistenceCapable> PC(IInterface* obj) { return Rtl::Supports<IBasePersistenceCapable>(obj); }

void Silent(std::uint32_t errorNo, TNelkoExceptionSeverity severity, std::exception_ptr e) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentException(errorNo, severity, e, 0);
            return;
        }
    try {
        std::rethrow_exception(e);
    } catch (const Rtl::Exception& x) {
        Core::OutputDebugString(Core::Format("Error %d: %s", {static_cast<std::int32_t>(errorNo), x.Message()}));
    } catch (...) {
    }
}

// Switches the security manager's checks off for the life of the guard.
class TSecurityOff {
public:
    explicit TSecurityOff(ISecurityMgr* security) : FSecurity(security) {
        if (FSecurity) FSecurity->DisableSecurity();
    }
    ~TSecurityOff() {
        if (FSecurity) FSecurity->EnableSecurity();
    }
    TSecurityOff(const TSecurityOff&) = delete;
    TSecurityOff& operator=(const TSecurityOff&) = delete;

private:
    ISecurityMgr* FSecurity;
};

} // namespace

void impZDPersistenceMgr::SetQueryWaitMilliseconds(std::int32_t value) { QueryWaitMs = value; }

// ---- Creation

TPersistenceMgr::TPersistenceMgr(IObjectServerInfo* info, const std::string& loginContextName)
    : FObjectServerInfo(info), FLoginContextName(loginContextName) {
    FObjectCache = Rtl::New<TEMObjectCache>();
    FSecurityMgr = impZDSecurityMgr::CreateSecurityMgr(this);
    FFolderSystem = Intf<IFolderSystem>(Rtl::New<TFolderSystem>(this));
}

TPersistenceMgr::~TPersistenceMgr() {
    FObjectServerInfo = nullptr;
    if (FObjectCache) FObjectCache->Free();
    FObjectCache = nullptr;
}

Rtl::HRESULT TPersistenceMgr::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    if ((iid == ISecurityMgr::IID || iid == ISecurityMgrImpl::IID) && FSecurityMgr)
        return FSecurityMgr->QueryInterface(iid, obj);
    return TDebugNelkoIntfRoot::QueryInterface(iid, obj);
}

Intf<ISecurityMgrImpl> TPersistenceMgr::GetSecurityMgrImpl() { return Rtl::Supports<ISecurityMgrImpl>(FSecurityMgr); }

Intf<ISummaryGenerator> TPersistenceMgr::GetSummaryGenerator() {
    if (!FSummaryGenerator && NelkoInstalled())
        if (Intf<IServiceManager> manager = Nelko()->GetServiceManager())
            FSummaryGenerator = Rtl::Supports<ISummaryGenerator>(manager->GetService(ISummaryGenerator::IID));
    return FSummaryGenerator;
}

Intf<IPublisher> TPersistenceMgr::Publisher() { return NelkoInstalled() ? Nelko()->GetPublisher() : nullptr; }

void TPersistenceMgr::RequireDatabase(const char* operation) {
    if (!FDatabase)
        throw EPersistenceMgr(NelkoFmt, "Cannot call %s without a connected database.", {std::string(operation)}, 1862,
                              NelkoES_Warning);
}

std::int32_t TPersistenceMgr::CachedCount() { return FObjectCache ? FObjectCache->Count() : 0; }

// ---- State checks and events

void TPersistenceMgr::CheckValidState(const std::string& operation, IPersistenceCapable* obj,
                                      std::initializer_list<Rtl::TClass> states) {
    TPersistentState* state = obj->GetPTState();
    if (state->InSet(states)) return;
    throw EPersistenceMgr(NelkoFmt, "Internal error: Can't call the %s method with an object (\"%s\") whose state is %s!",
                          {operation, obj->GetName(), std::string(state->ClassName())}, 1837, NelkoES_Warning);
}

void TPersistenceMgr::CheckInvalidState(const std::string& operation, IPersistenceCapable* obj,
                                        std::initializer_list<Rtl::TClass> states) {
    TPersistentState* state = obj->GetPTState();
    if (!state->InSet(states)) return;
    throw EPersistenceMgr(NelkoFmt, "Internal error: Can't call the %s method with an object (\"%s\") whose state is %s!",
                          {operation, obj->GetName(), std::string(state->ClassName())}, 1838, NelkoES_Warning);
}

void TPersistenceMgr::ObjectEvent(IInterface* obj, TObjectEvent event) {
    Intf<IPersistenceMgr> self(this);
    if (Intf<IPersistenceNotifiee> notifiee = Rtl::Supports<IPersistenceNotifiee>(obj)) {
        switch (event) {
        case oeBeforeDelete: notifiee->DB_BeforeDelete(this); break;
        case oeAfterDelete: notifiee->DB_AfterDelete(this); break;
        case oeAfterLoad: notifiee->DB_AfterLoad(this); break;
        case oeBeforeSave: notifiee->DB_BeforeSave(this); break;
        case oeAfterSave: notifiee->DB_AfterSave(this); break;
        }
    }
    const std::vector<Intf<IPersistenceMgrObserver>> observers = FObservers;
    Intf<IBasePersistenceCapable> pc = PC(obj);
    for (const auto& o : observers) {
        switch (event) {
        case oeBeforeDelete: o->DB_BeforeDelete(this, pc.get()); break;
        case oeAfterDelete: o->DB_AfterDelete(this, pc.get()); break;
        case oeAfterLoad: o->DB_AfterLoad(this, pc.get()); break;
        case oeBeforeSave: o->DB_BeforeSave(this, pc.get()); break;
        case oeAfterSave: o->DB_AfterSave(this, pc.get()); break;
        }
    }
    if (Intf<IPublisher> publisher = Publisher()) {
        Intf<IPersistenceEventArticle> article(Rtl::New<TPersistenceEventArticle>());
        article->SetEventType(event);
        article->SetExpObject(pc.get());
        publisher->Publish(article.get());
    }
}

// ---- Cache

void TPersistenceMgr::CacheAdd(IInterface* obj) {
    if (Intf<IBasePersistenceCapable> pc = PC(obj)) FObjectCache->Add(pc.get());
}

Intf<IInterface> TPersistenceMgr::FindCachedObject(const std::string& id, const Rtl::TGUID& iid) {
    if (id.empty()) throw EPersistenceMgr("FindCachedObject: Unassigned ObjectId!", 1860, NelkoES_Warning);
    Intf<IBasePersistenceCapable> cached = FObjectCache->FindObject(id);
    if (!cached) return nullptr;
    void* p = nullptr;
    if (cached->QueryInterface(iid, &p) != Rtl::S_OK)
        throw EPersistenceMgr(NelkoFmt, "The object in the cache with id %s was of a different object class (%s)!",
                              {id, cached->GetObjClass()}, 1861, NelkoES_Warning);
    return Intf<IInterface>::Adopt(static_cast<IInterface*>(p));
}

Intf<IBasePersistenceCapable> TPersistenceMgr::HandleGetCachedObject(const std::string& id) {
    return FObjectCache->FindObject(id);
}

void TPersistenceMgr::EvictObject(IBasePersistenceCapable* obj) {
    if (obj) FObjectCache->Remove(obj);
}

void TPersistenceMgr::EvictId(const std::string& id) {
    if (!id.empty()) FObjectCache->RemoveId(id);
}

void TPersistenceMgr::EvictObjects(const TInterfaceDynArray& objects) {
    for (const auto& o : objects) EvictObject(PC(o.get()).get());
}

void TPersistenceMgr::ClearPersistent(IInterface* obj) {
    Intf<IPersistenceCapable> pc = intZDPersistence::AsPersistenceCapable(obj);
    const std::string id = pc->GetObjectId();
    try {
        pc->GetPTState()->PersistenceCleared(pc.get());
    } catch (...) {
        EvictId(id);
        throw;
    }
    EvictId(id);
}

// ---- Pass-through

bool TPersistenceMgr::GetConnected() { return FDatabase && FDatabase->GetIsConnected(); }

bool TPersistenceMgr::GetIsQueryBusy() {
    RequireDatabase("GetIsQueryBusy");
    return FDatabase->GetIsQueryBusy();
}

std::int32_t TPersistenceMgr::GetQueryBusyCount() {
    RequireDatabase("GetQueryBusyCount");
    return FDatabase->GetQueryBusyCount();
}

bool TPersistenceMgr::ObjectExists(const std::string& id) {
    RequireDatabase("ObjectExists");
    return FDatabase->ObjectExists(id);
}

void TPersistenceMgr::LockFolder(IFolder* folder, TLockMode mode) {
    RequireDatabase("LockFolder");
    FDatabase->LockFolder(folder, mode);
}

void TPersistenceMgr::UnlockFolder(IFolder* folder) {
    if (FDatabase) FDatabase->UnlockFolder(folder);
}

void TPersistenceMgr::LockFolderEntry(IFolderEntry* entry, TLockMode mode) {
    RequireDatabase("LockFolderEntry");
    FDatabase->LockFolderEntry(entry, mode);
}

void TPersistenceMgr::UnlockFolderEntry(IFolderEntry* entry) {
    if (FDatabase) FDatabase->UnlockFolderEntry(entry);
}

Intf<IQueryVersionMgr> TPersistenceMgr::GetQueryVersionMgr() {
    if (!FDatabase)
        throw EPersistenceMgr("Cannot call GetQueryVersion without a connected database.", 1862, NelkoES_Warning);
    return FDatabase->GetQueryVersionMgr();
}

bool TPersistenceMgr::FolderEntryExists(const std::string& id) { return FDatabase && FDatabase->FolderEntryExists(id); }

TLockModeSet TPersistenceMgr::LockState(const std::string& id) { return FDatabase ? FDatabase->LockState(id) : TLockModeSet{}; }

Intf<ILockInfo> TPersistenceMgr::GetLockInfo(IBasePersistenceCapable* obj) {
    if (!FDatabase) return nullptr;
    return FDatabase->GetLockInfo(intZDPersistence::AsBasePersistenceCapable(obj).get());
}

void TPersistenceMgr::RegisterObserver(IPersistenceMgrObserver* observer) { FObservers.emplace_back(observer); }

void TPersistenceMgr::UnregisterObserver(IPersistenceMgrObserver* observer) {
    auto it = std::find_if(FObservers.begin(), FObservers.end(),
                           [&](const Intf<IPersistenceMgrObserver>& o) { return o.get() == observer; });
    if (it != FObservers.end()) FObservers.erase(it);
}

Intf<IQueryTool> TPersistenceMgr::GetQueryTool(const std::string& classId) {
    if (!FDatabase) return nullptr;
    Intf<IQueryTool> tool = Rtl::Supports<IQueryTool>(Schema()->CreateObject(classId, nullptr, ""));
    if (tool) tool->Initialize(this);
    return tool;
}

// ---- Loading

Intf<IInterface> TPersistenceMgr::LoadObjectPrim(IPersistenceCapable* obj, const std::string& id, std::int64_t revision) {
    RequireDatabase("LoadObject");
    Intf<IInterface> result;
    if (obj) {
        const std::string remembered = obj->GetObjectId();
        obj->Clear(false, true);
        if (obj->GetObjectId().empty() && !remembered.empty())
            if (Intf<IBasePCImpl> impl = Rtl::Supports<IBasePCImpl>(obj)) impl->SetObjectId(remembered);
        if (obj->GetObjectId().empty())
            throw EExperimentProvider(NelkoFmt,
                                      "Object \"%s\" has no ObjectID.  Can't call Database.ReloadObject without an "
                                      "ObjectID.",
                                      {obj->GetName()}, 1850, NelkoES_Warning);
        FDatabase->ReloadObject(obj);
        result = Intf<IInterface>(obj);
    } else {
        result = Intf<IInterface>(FDatabase->LoadObject(id, revision).get());
    }
    if (Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(result)) pc->ClearModified();
    return result;
}

Intf<IFolder> TPersistenceMgr::LoadParentFolder(IInterface* obj) {
    if (Intf<IFSCapable> fs = Rtl::Supports<IFSCapable>(obj))
        if (Intf<IFolderEntry> entry = fs->GetBaseFolderEntry())
            if (Intf<IFolder> parent = entry->GetParentFolder()) return parent;
    const std::string parentId = FDatabase->FindParentFolderId(PC(obj).get());
    if (parentId.empty())
        throw EPersistenceMgr("LoadParentFolder: Unable to get the parent folder's object id from the database!", 1847,
                              NelkoES_Warning);
    if (Intf<IBasePersistenceCapable> cached = FObjectCache->FindObject(parentId)) {
        Intf<IFolder> folder = Rtl::Supports<IFolder>(cached);
        if (!folder)
            throw EPersistenceMgr("LoadParentFolder: The id for the object's parent folder is in use by another object!",
                                  1848, NelkoES_Warning);
        return folder;
    }
    return LoadFolder(parentId);
}

Intf<IInterface> TPersistenceMgr::LoadObject(const std::string& id, std::int64_t revision) {
    if (revision == -1)
        if (Intf<IBasePersistenceCapable> cached = FObjectCache->FindObject(id)) {
            Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(cached);
            if (!pc)
                throw EPersistenceMgr(NelkoFmt, "The object represented by %s does not implement IPersistenceCapable!",
                                      {id}, 1849, NelkoES_Warning);
            return Intf<IInterface>(pc.get());
        }
    Intf<IInterface> obj = LoadObjectPrim(nullptr, id, revision);
    Intf<IPersistenceCapable> pc = intZDPersistence::AsPersistenceCapable(obj.get());
    Rtl::As<IBasePCImpl>(obj)->SetPersistenceMgr(this);
    if (revision == -1) {
        Intf<IFolder> parent = LoadParentFolder(obj.get());
        if (Intf<IFSCapable> fs = Rtl::Supports<IFSCapable>(obj))
            if (Intf<IFolderEntry> entry = parent->GetEntryByTargetUID(pc->GetObjectId())) fs->SetFolderEntry(entry.get());
        CacheAdd(obj.get());
    }
    ObjectEvent(obj.get(), oeAfterLoad);
    pc->GetPTState()->Loaded(pc.get());
    return obj;
}

Intf<IInterface> TPersistenceMgr::LoadIndependentObject(const std::string& id, std::int64_t revision) {
    return LoadObjectPrim(nullptr, id, revision);
}

TInterfaceDynArray TPersistenceMgr::LoadObjects(const TObjectIdArray& ids) {
    TInterfaceDynArray result;
    result.reserve(ids.size());
    for (const auto& id : ids) result.push_back(LoadObject(id, -1));
    return result;
}

Intf<IBasePersistenceCapable> TPersistenceMgr::ReloadObject(IInterface* obj) {
    Intf<IPersistenceCapable> pc = intZDPersistence::AsPersistenceCapable(obj);
    CheckValidState("ReloadObject", pc.get(), {&TPersistentDirty::StaticClass(), &TPersistentOutdated::StaticClass()});
    RequireDatabase("ReloadObject");
    if (pc->GetPTState()->InSet({&TPersistentDirty::StaticClass()}))
        if (Intf<ILockInfo> info = FDatabase->GetLockInfo(pc.get()))
            for (std::int32_t i = info->GetLockCount(); i > 0; --i) FDatabase->UnlockObject(pc.get());
    Intf<IFolder> parent;
    Intf<IFSCapable> fs = Rtl::Supports<IFSCapable>(obj);
    if (fs)
        if (Intf<IFolderEntry> entry = fs->GetBaseFolderEntry()) parent = entry->GetParentFolder();
    EvictObject(pc.get());
    LoadObjectPrim(pc.get(), "", -1);
    Rtl::As<IBasePCImpl>(Intf<IPersistenceCapable>(pc))->SetPersistenceMgr(this);
    if (parent && fs)
        if (Intf<IFolderEntry> entry = parent->GetEntryByTargetUID(pc->GetObjectId()))
            if (!fs->GetBaseFolderEntry()) fs->SetFolderEntry(entry.get());
    CacheAdd(pc.get());
    ObjectEvent(pc.get(), oeAfterLoad);
    pc->GetPTState()->Loaded(pc.get());
    return Intf<IBasePersistenceCapable>(pc.get());
}

Intf<IFolder> TPersistenceMgr::ReloadFolder(IFolder* folder) {
    RequireDatabase("ReloadFolder");
    Intf<IFolder> keep(folder);
    EvictObject(PC(folder).get());
    FDatabase->ReloadFolder(folder);
    Rtl::As<IBasePCImpl>(keep)->SetPersistenceMgr(this);
    CacheAdd(folder);
    ObjectEvent(folder, oeAfterLoad);
    return keep;
}

Intf<IFolder> TPersistenceMgr::LoadFolder(const std::string& id) {
    if (Intf<IBasePersistenceCapable> cached = FObjectCache->FindObject(id)) {
        Intf<IFolder> folder = Rtl::Supports<IFolder>(cached);
        if (!folder)
            throw EPersistenceMgr(NelkoFmt, "The object represented by %s does not implement IFolder!", {id}, 1845,
                                  NelkoES_Warning);
        return folder;
    }
    RequireDatabase("LoadFolder");
    Intf<IFolder> folder = FDatabase->LoadFolder(id);
    Rtl::As<IFolderImpl>(folder)->SetFolderObjectId(id);
    Rtl::As<IBasePCImpl>(folder)->SetPersistenceMgr(this);
    const bool isRoot = id == Rtl::As<IFolderSystemImpl>(FFolderSystem)->GetRootUID();
    if (!isRoot) {
        Intf<IFolder> parent = LoadParentFolder(folder.get());
        if (Intf<IBasePersistenceCapable> meanwhile = FObjectCache->FindObject(id))
            if (Intf<IFolder> cachedFolder = Rtl::Supports<IFolder>(meanwhile)) return cachedFolder;
        if (Intf<IFolderEntry> entry = parent->GetEntryByTargetUID(id))
            Rtl::As<IFSCapable>(folder)->SetFolderEntry(entry.get());
    } else if (Intf<ISubFolderEntry> root = FFolderSystem->GetRootEntry();
               root && Rtl::As<IFolderEntryImpl>(Intf<IFolderEntry>(root.get()))->GetTargetId() == id &&
               !root->GetIsTargetLoaded()) {
        Rtl::As<ISubFolderEntryImpl>(root)->SetFolder(folder.get());
    }
    CacheAdd(folder.get());
    FDatabase->LoadFolderEntries(folder.get());
    const std::int32_t count = folder->GetEntryCount();
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IFolderEntry> entry = folder->GetEntries(i);
        Rtl::As<IBasePCImpl>(entry)->SetPersistenceMgr(this);
        CacheAdd(entry.get());
        ObjectEvent(entry.get(), oeAfterLoad);
    }
    if (!isRoot)
        if (Intf<ISubFolderEntryImpl> own = Rtl::Supports<ISubFolderEntryImpl>(folder->GetEntry())) own->FolderLoaded();
    ObjectEvent(folder.get(), oeAfterLoad);
    Rtl::As<IFolderImpl>(folder)->SetIsPersistent(true);
    return folder;
}

Intf<IFolderEntry> TPersistenceMgr::LoadFolderEntry(const std::string& id) {
    if (Intf<IBasePersistenceCapable> cached = FObjectCache->FindObject(id))
        if (Intf<IFolderEntry> entry = Rtl::Supports<IFolderEntry>(cached)) return entry;
    RequireDatabase("LoadFolderEntry");
    std::string parentId;
    {
        Intf<IFolderEntry> loose = FDatabase->LoadFolderEntry(id);
        parentId = Rtl::As<IFolderEntryImpl>(loose)->GetParentId();
    }
    return LoadFolder(parentId)->GetEntryByObjectId(id);
}

Intf<IFolderEntry> TPersistenceMgr::LoadObjectsFolderEntry(const std::string& objectId) {
    if (Intf<IBasePersistenceCapable> cached = FObjectCache->FindObject(objectId)) {
        Intf<IFSCapable> fs = Rtl::Supports<IFSCapable>(cached);
        if (!fs)
            throw EPersistenceMgr(
                "The provided ObjectId is associated with an object that is not capable of being loaded into the "
                "folder system!",
                1846, NelkoES_Warning);
        return fs->GetBaseFolderEntry();
    }
    RequireDatabase("LoadObjectsFolderEntry");
    std::string parentId, entryId;
    {
        Intf<IFolderEntry> loose = FDatabase->LoadFolderEntryForObject(objectId);
        parentId = Rtl::As<IFolderEntryImpl>(loose)->GetParentId();
        entryId = PC(loose.get())->GetObjectId();
    }
    return LoadFolder(parentId)->GetEntryByObjectId(entryId);
}

std::int32_t TPersistenceMgr::GetFolderEntryCount(const std::string& folderId) {
    if (Intf<IBasePersistenceCapable> cached = FObjectCache->FindObject(folderId))
        if (Intf<IFolder> folder = Rtl::Supports<IFolder>(cached)) return folder->GetEntryCount();
    RequireDatabase("GetFolderEntryCount");
    return FDatabase->GetFolderEntryCount(folderId);
}

bool TPersistenceMgr::FindNameOfObject(const std::string& id, std::string& name) {
    if (Intf<IBasePersistenceCapable> cached = FObjectCache->FindObject(id)) {
        name = cached->GetName();
        return true;
    }
    name.clear();
    RequireDatabase("FindNameOfObject");
    return FDatabase->FindNameOfObject(id, name);
}

// ---- Managing and saving

void TPersistenceMgr::ManageObject(IInterface* obj) {
    Intf<IPersistenceCapable> pc = intZDPersistence::AsPersistenceCapable(obj);
    if (pc->GetPersistenceMgr().get() == static_cast<IPersistenceMgr*>(this)) return;
    CheckValidState("ManageObject", pc.get(), {&TTransient::StaticClass()});
    if (!pc->GetIsManaged()) Rtl::As<IBasePCImpl>(pc)->SetPersistenceMgr(this);
    if (pc->GetOwnerId().empty() && FSecurityMgr) FSecurityMgr->AssignOwner(pc.get());
    pc->GetPTState()->Managed(pc.get());
}

bool TPersistenceMgr::NameOK(const std::string& name, const std::string& className) {
    (void)className;
    if (impZDFolders::HasForbiddenSequence(name)) return false;
    Intf<IPersistencePolicy> policy = GetPolicy();
    if (!policy || !policy->GetForceObjectNameUniquness()) return true;
    Intf<INameOkayArticle> article(Rtl::New<TNameOkayArticle>());
    article->SetRequestor(this);
    article->SetObjectName(name);
    if (Intf<IPublisher> publisher = Publisher()) publisher->Publish(Rtl::As<IPubArticle>(article).get());
    return article->GetHandled() && article->GetNameOkay();
}

void TPersistenceMgr::SaveObjectPrim(IPersistenceCapable* obj, const std::string& changeLog, bool addToCache,
                                     bool independent, bool askForChangeLog) {
    if (!obj) throw EPersistenceMgr("Attempted to pass an unassigned object to SaveObjectPrim!", 1863, NelkoES_Warning);
    if (obj->GetIsReadOnly()) throw EPersistenceMgr("Attempted to save a readonly object!", 1864, NelkoES_Warning);
    RequireDatabase("SaveObject");
    if (!obj->GetIsPersistent() && !NameOK(obj->GetName(), obj->GetObjClass()))
        throw EPersistenceMgr("Object name must be unique in the database.", 1865, NelkoES_Warning);
    CheckValidState("SaveObjectPrim", obj,
                    {&TTransient::StaticClass(), &TPersistentNew::StaticClass(), &TPersistentDirty::StaticClass()});
    bool locked = false;
    if (obj->GetIsPersistent()) {
        FDatabase->LockObject(obj, lmWrite);
        locked = true;
    }
    bool stored = false;
    try {
        if (!obj->GetIsPersistent() && obj->GetObjectId().empty())
            Rtl::As<IBasePCImpl>(Intf<IPersistenceCapable>(obj))->SetObjectId(uZDSystem::CreateGUID());
        if (obj->GetPTState()->InSet({&TTransient::StaticClass()})) ManageObject(obj);
        ObjectEvent(obj, oeBeforeSave);
        if (independent)
            FDatabase->SaveIndependentObject(obj, changeLog, askForChangeLog);
        else
            FDatabase->SaveObject(obj, changeLog, askForChangeLog);
        stored = true;
        try {
            if (addToCache && !obj->GetIsPersistent()) CacheAdd(obj);
            obj->ClearModified();
            ObjectEvent(obj, oeAfterSave);
        } catch (...) {
            obj->GetPTState()->Saved(obj);
            throw;
        }
        obj->GetPTState()->Saved(obj);
    } catch (...) {
        (void)stored;
        if (locked && GetConnected()) FDatabase->UnlockObject(obj);
        throw;
    }
    if (locked && GetConnected()) FDatabase->UnlockObject(obj);
}

void TPersistenceMgr::SaveObject(IInterface* obj, const std::string& changeLog, bool askForChangeLog) {
    Intf<IFSCapable> fs = intZDPersistence::AsFSCapable(obj);
    Intf<IFolderEntry> entry = fs->GetBaseFolderEntry();
    if (!entry)
        throw EPersistenceMgr(
            "Cannot call PersistenceMgr.SaveObject on an object that is not already a folder entry. Instead call "
            "Folder.AddEntry!",
            1852, NelkoES_Warning);
    Intf<IPersistenceCapable> pc = intZDPersistence::AsPersistenceCapable(obj);
    SaveObjectPrim(pc.get(), changeLog, true, false, askForChangeLog);
    Intf<IFolderEntryImpl> impl = Rtl::As<IFolderEntryImpl>(entry);
    impl->SetCreated(fs->GetCreated());
    impl->SetLastModified(fs->GetLastModified());
    SaveFolderEntry(entry.get());
}

void TPersistenceMgr::SaveObjects(const TInterfaceDynArray& objects, const std::vector<std::string>& changeLogs) {
    if (!changeLogs.empty() && changeLogs.size() != objects.size())
        throw EPersistenceMgr(NelkoFmt, "%s.SaveObjects: Objects and change logs must be the same length.",
                              {std::string("TPersistenceMgr")}, 1853, NelkoES_Warning);
    for (std::size_t i = 0; i < objects.size(); ++i)
        SaveObject(objects[i].get(), changeLogs.empty() ? std::string() : changeLogs[i], false);
}

void TPersistenceMgr::SaveObjectWithoutEntry(IPersistenceCapable* obj, const std::string& changeLog, bool ask) {
    SaveObjectPrim(obj, changeLog, true, false, ask);
}

void TPersistenceMgr::SaveIndependentObject(IPersistenceCapable* obj, const std::string& changeLog, bool ask) {
    SaveObjectPrim(obj, changeLog, false, true, ask);
}

void TPersistenceMgr::SaveFolder(IFolder* folder) {
    RequireDatabase("SaveFolder");
    Intf<IFolder> keep(folder);
    Intf<IBasePersistenceCapable> pc = PC(folder);
    Intf<IBasePCImpl> impl = Rtl::As<IBasePCImpl>(keep);
    const bool stored = pc->GetIsPersistent();
    if (!stored) {
        impl->SetPersistenceMgr(this);
        if (pc->GetObjectId().empty()) impl->SetObjectId(uZDSystem::CreateGUID());
        if (pc->GetOwnerId().empty() && FSecurityMgr) FSecurityMgr->AssignOwner(pc.get());
        CacheAdd(folder);
    }
    ObjectEvent(folder, oeBeforeSave);
    if (stored) {
        FDatabase->LockFolder(folder, lmWrite);
        try {
            FDatabase->SaveFolder(folder);
        } catch (...) {
            if (GetConnected()) FDatabase->UnlockFolder(folder);
            throw;
        }
        if (GetConnected()) FDatabase->UnlockFolder(folder);
    } else {
        FDatabase->SaveFolder(folder);
    }
    ObjectEvent(folder, oeAfterSave);
    Rtl::As<IFolderImpl>(keep)->SetIsPersistent(true);
}

void TPersistenceMgr::SaveFolderEntry(IFolderEntry* entry) {
    RequireDatabase("SaveFolderEntry");
    Intf<IFolderEntry> keep(entry);
    ObjectEvent(entry, oeBeforeSave);
    // An object entry carries a short summary of its loaded object, for lists that do not load the objects. A
    // summary that cannot be written is reported and the entry keeps its old one: it must not stop the save.
    if (Intf<IObjectEntryImpl> objectEntry = Rtl::Supports<IObjectEntryImpl>(keep); objectEntry && entry->GetIsTargetLoaded())
        if (Intf<ISummarySource> source = Rtl::Supports<ISummarySource>(objectEntry->GetObj()))
            if (Intf<ISummaryGenerator> generator = GetSummaryGenerator()) {
                try {
                    objectEntry->SetSummary(generator->GenerateSummary(svLow, source.get()));
                } catch (const std::exception&) {
                    Silent(0, NelkoES_Warning, std::current_exception());
                }
            }
    Intf<IBasePersistenceCapable> pc = PC(entry);
    if (pc->GetIsPersistent()) {
        Intf<ILockInfo> info = FDatabase->GetLockInfo(pc.get());
        const bool held = info && info->GetLockCount() > 0;
        if (held && info->GetLockMode() == lmRead)
            throw ELockError(NelkoFmt, "%s already locked with a read lock, cannot save changes.", {entry->GetName()},
                             1851, NelkoES_Warning);
        if (!held) FDatabase->LockFolderEntry(entry, lmWrite);
        try {
            FDatabase->SaveFolderEntry(entry);
        } catch (...) {
            if (!held && GetConnected()) FDatabase->UnlockFolderEntry(entry);
            throw;
        }
        if (!held && GetConnected()) FDatabase->UnlockFolderEntry(entry);
    } else {
        Intf<IBasePCImpl> impl = Rtl::As<IBasePCImpl>(keep);
        impl->SetPersistenceMgr(this);
        if (pc->GetObjectId().empty()) impl->SetObjectId(uZDSystem::CreateGUID());
        if (pc->GetOwnerId().empty() && FSecurityMgr) FSecurityMgr->AssignOwner(pc.get());
        FDatabase->SaveFolderEntry(entry);
        Rtl::As<IFolderEntryImpl>(keep)->SetIsPersistent(true);
        CacheAdd(entry);
    }
    ObjectEvent(entry, oeAfterSave);
}

// ---- Locks

void TPersistenceMgr::LockObject(IBasePersistenceCapable* obj, TLockMode mode) {
    Intf<IPersistenceCapable> pc = intZDPersistence::AsPersistenceCapable(obj);
    CheckValidState("LockObject", pc.get(), {&TPersistentClean::StaticClass(), &TPersistentDirty::StaticClass()});
    RequireDatabase("LockObject");
    FDatabase->LockObject(pc.get(), mode);
}

void TPersistenceMgr::UnlockObject(IBasePersistenceCapable* obj) {
    Intf<IPersistenceCapable> pc = intZDPersistence::AsPersistenceCapable(obj);
    CheckInvalidState("UnlockObject", pc.get(),
                      {&TPersistentNew::StaticClass(), &TPersistentNewDeleted::StaticClass(), &TTransient::StaticClass()});
    if (FDatabase) FDatabase->UnlockObject(pc.get());
}

void TPersistenceMgr::LockObjects(const TInterfaceDynArray& objects, TLockMode mode) {
    for (const auto& o : objects) LockObject(PC(o.get()).get(), mode);
}

void TPersistenceMgr::UnlockObjects(const TInterfaceDynArray& objects) {
    for (const auto& o : objects) UnlockObject(PC(o.get()).get());
}

// ---- Deleting

void TPersistenceMgr::DeleteEntry(IFolderEntry* entry, bool deleteTarget) {
    if (!entry) return;
    RequireDatabase("DeleteEntry");
    Intf<IFolderEntry> keep(entry);
    auto entryStep = [&] {
        ObjectEvent(entry, oeBeforeDelete);
        FDatabase->DeleteFolderEntry(entry);
        ObjectEvent(entry, oeAfterDelete);
    };
    FDatabase->LockFolderEntry(entry, lmExclusive);
    try {
        if (!deleteTarget) {
            entryStep();
        } else if (Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(entry)) {
            Intf<IFolder> folder = sub->GetFolder();
            FDatabase->LockFolder(folder.get(), lmExclusive);
            try {
                ObjectEvent(folder.get(), oeBeforeDelete);
                entryStep();
                ObjectEvent(folder.get(), oeAfterDelete);
            } catch (...) {
                if (GetConnected()) FDatabase->UnlockFolder(folder.get());
                throw;
            }
            if (GetConnected()) FDatabase->UnlockFolder(folder.get());
            EvictObject(PC(folder.get()).get());
        } else if (Intf<IObjectEntry> objEntry = Rtl::Supports<IObjectEntry>(entry)) {
            Intf<IPersistenceCapable> target;
            if (entry->GetIsTargetLoaded())
                target = Rtl::Supports<IPersistenceCapable>(entry->GetTargetObject());
            else
                target = Rtl::Supports<IPersistenceCapable>(FObjectCache->FindObject(objEntry->GetObjUID()));
            if (target) {
                LockObject(target.get(), lmExclusive);
                try {
                    ObjectEvent(target.get(), oeBeforeDelete);
                    entryStep();
                    ObjectEvent(target.get(), oeAfterDelete);
                    target->GetPTState()->Deleted(target.get());
                } catch (...) {
                    if (GetConnected())
                        try {
                            FDatabase->UnlockObject(target.get());
                        } catch (...) {
                        }
                    throw;
                }
                if (GetConnected())
                    for (int guard = 0; guard < 16; ++guard) {
                        Intf<ILockInfo> info = FDatabase->GetLockInfo(target.get());
                        if (!info || !intZDPersistence::HasActiveLock(intZDPersistence::LockInfoToLockStateSet(info.get())))
                            break;
                        FDatabase->UnlockObject(target.get());
                    }
                EvictObject(target.get());
            } else {
                FDatabase->LockObjectById(objEntry->GetObjUID(), lmExclusive);
                entryStep();
            }
            EvictObject(PC(entry).get());
        } else {
            throw EPersistenceMgr("Unknown folder entry type.", 1843, NelkoES_Warning);
        }
    } catch (...) {
        if (GetConnected())
            try {
                FDatabase->UnlockFolderEntry(entry);
            } catch (...) {
            }
        throw;
    }
    EvictObject(PC(entry).get());
}

// ---- Queries

Intf<IQueryResults> TPersistenceMgr::Query(const std::string& queryText, bool checkRights) {
    RequireDatabase("Query");
    Intf<IQueryResults> results = FDatabase->Query(queryText, true, false);
    for (std::int32_t i = results->GetCount() - 1; i >= 0; --i) {
        Intf<IPersistentProxy> proxy = results->GetItems(i);
        if (Intf<IPersistentProxyImpl> impl = Rtl::Supports<IPersistentProxyImpl>(proxy)) impl->SetPersistenceMgr(this);
        if (checkRights && FLoginContext &&
            !FLoginContext->CheckObjectPermission("Object Rights", proxy.get(), "Read")) {
            Rtl::As<IQueryResultsImpl>(results)->Delete(i);
            continue;
        }
        // The granted access of a kept proxy: what the rights check found (read), recorded in its tag.
        if (Intf<IPersistentProxyImpl> impl = Rtl::Supports<IPersistentProxyImpl>(proxy))
            impl->SetTag(static_cast<std::uint16_t>(TAccessTypeSet{atRead}.Bits()));
    }
    return results;
}

// ---- Connection

void TPersistenceMgr::ConnectToDatabase(const std::string& serviceName, const std::string& serverName,
                                        const std::string& location) {
    if (FDatabase) throw Rtl::EAssertionFailed("Database property should be unassigned at this point!");
    Intf<IServiceManager> manager = NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
    Intf<IQblInterfaceList> services = manager ? manager->GetServicesList(IDatabaseService::IID) : nullptr;
    if (!services || services->GetCount() == 0)
        throw EPersistenceMgr("Unable to find the application service which implements the Database client!", 1841,
                              NelkoES_Warning);
    Intf<IDatabase> db;
    std::string lastName;
    for (std::int32_t i = 0; i < services->GetCount() && !(db && db->GetIsConnected()); ++i) {
        Intf<IDatabaseService> service = Rtl::Supports<IDatabaseService>(services->GetInterfaces(i));
        Intf<IService> asService = Rtl::Supports<IService>(service);
        const std::string name = asService ? asService->GetServiceName() : std::string();
        if (!serviceName.empty() && name != serviceName) continue;
        lastName = name;
        db = service->RequestDatabase(location);
        if (!db) continue;
        db->GetParams()->Clear();
        try {
            db->Connect();
        } catch (const EDatabaseConnect& e) {
            throw EPersistenceMgrNoConnect(e.Message(), 1839, NelkoES_Warning,
                                           Core::Format("%s: Unable to connect to server \"%s\" at location \"%s\"!",
                                                        {name, serverName, location}));
        } catch (const EDatabase& e) {
            throw EPersistenceMgrNoConnect(e.Message(), 1840, e.Severity(), e.UserMessage());
        }
    }
    if (!db || !db->GetIsConnected())
        throw EPersistenceMgrNoConnect(NelkoFmt, "%s: Unable to connect to server \"%s\" at location \"%s\"!",
                                       {lastName, serverName, location}, 1842, NelkoES_Warning);
    FDatabase = db;
    FDatabase->SetOnServerNotification(TServerNotificationEvent::Bind<&TPersistenceMgr::HandleServerNotification>(this));
    FDatabase->SetOnGetCachedObject(TGetCachedObjectEvent::Bind<&TPersistenceMgr::HandleGetCachedObject>(this));
    FDatabase->SetFolderFactory(Rtl::As<IFolderFactory>(FFolderSystem).get());
    if (Intf<ISecurityMgrImpl> security = GetSecurityMgrImpl()) security->DatabaseLoaded();
    Rtl::As<IFolderSystemImpl>(FFolderSystem)->DatabaseLoaded();
}

void TPersistenceMgr::DisconnectFromDatabase() {
    if (FObjectCache) FObjectCache->Clear();
    FPolicy = nullptr;
    FSummaryGenerator = nullptr;
    if (!FDatabase) return;
    if (Intf<ISecurityMgrImpl> security = GetSecurityMgrImpl()) security->DatabaseUnloading();
    if (FFolderSystem) Rtl::As<IFolderSystemImpl>(FFolderSystem)->DatabaseUnloading();
    Intf<IDatabase> db = FDatabase;
    FDatabase = nullptr;
    db->SetOnServerNotification({});
    db->SetOnGetCachedObject({});
    db->SetFolderFactory(nullptr);
    if (db->GetIsConnected()) db->Disconnect();
}

bool TPersistenceMgr::CanLogin(IQALoginContext* context) {
    TOServerRecord record;
    const std::string server = FObjectServerInfo->GetDefServerName();
    if (!FObjectServerInfo->FindObjectServer(server, record)) {
        if (server.empty()) throw EPersistenceMgrOSRecMissing("Server name cannot be blank.", 1856, NelkoES_Warning);
        throw EPersistenceMgrOSRecMissing(NelkoFmt, "Unable to find the server record for \"%s\"!", {server}, 1857,
                                          NelkoES_Warning);
    }
    FName = record.Name;
    try {
        ConnectToDatabase(record.ServiceName, record.Name, record.Location);
        if (FSuppressFullLogin) return false;
        Rtl::As<IFolderSystemImpl>(FFolderSystem)->Open();
        GetSecurityMgrImpl()->Login(context);
        Intf<IEMUser> user = FSecurityMgr->GetActiveUser();
        const std::string userName = user ? PC(user.get())->GetName() : std::string();
        FDatabase->Login(user ? user->GetLoginName() : std::string(), userName);
        if (Intf<IPersistencePolicy> policy = GetPolicy()) FDatabase->SetAuditTrailEnabled(policy->GetAuditTrailEnabled());
        FLoginContext = context;
        if (FLoginContextName == "Main" && user && NelkoInstalled()) Nelko()->SetUsername(userName);
        return true;
    } catch (...) {
        try {
            LogoutPrim();
        } catch (...) {
        }
        throw;
    }
}

bool TPersistenceMgr::LoginContextSame(IQALoginContext* context) {
    if (!context) return false;
    return context->GetName() == (FLoginContext ? FLoginContext->GetName() : FLoginContextName);
}

void TPersistenceMgr::LogoutPrim() {
    std::exception_ptr failure;
    if (!FSuppressFullLogin) {
        try {
            if (Intf<ISecurityMgrImpl> security = GetSecurityMgrImpl()) security->Logout();
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            if (FFolderSystem) Rtl::As<IFolderSystemImpl>(FFolderSystem)->Close();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    FLoginContext = nullptr;
    DisconnectFromDatabase();
    if (failure) std::rethrow_exception(failure);
}

void TPersistenceMgr::HandleQAASArticles(IPubArticle* article) {
    Intf<IQAASLoginArticle> login = Rtl::Supports<IQAASLoginArticle>(article);
    if (!login) return;
    Intf<IQALoginContext> context = login->GetLoginContext();
    if (!context || context->GetName() != FLoginContextName) return;
    if (article->GetName() != ART_QAAS_LOGOUT) return;
    try {
        LogoutPrim();
    } catch (...) {
        FObjectServerInfo->LoadDefaultConfiguration();
        throw;
    }
    FObjectServerInfo->LoadDefaultConfiguration();
}

void TPersistenceMgr::Loaded() {
    if (NelkoInstalled())
        if (Intf<IQAAS> qaas = Nelko()->GetQAAS())
            qaas->RegisterAuthorizer(static_cast<IQAAuthorizer*>(this), FLoginContextName);
    if (Intf<IPublisher> publisher = Publisher()) {
        publisher->Subscribe(QAASAuthor, "*", TArticleHandler::Bind<&TPersistenceMgr::HandleQAASArticles>(this));
        FSubscribed = true;
    }
    if (Intf<ISecurityMgrImpl> security = GetSecurityMgrImpl()) security->Loaded();
}

void TPersistenceMgr::Unload() {
    try {
        LogoutPrim();
    } catch (...) {
        if (NelkoInstalled())
            if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler())
                handler->ExceptionOccured(0, NelkoES_Warning, std::current_exception(), 0);
    }
    if (Intf<ISecurityMgrImpl> security = GetSecurityMgrImpl()) security->Unloading();
    FFolderSystem = nullptr;
    FSecurityMgr = nullptr;
    FSummaryGenerator = nullptr;
    if (FDatabase) {
        FDatabase->SetOnServerNotification({});
        FDatabase->SetOnGetCachedObject({});
        FDatabase = nullptr;
    }
    if (FSubscribed)
        if (Intf<IPublisher> publisher = Publisher())
            publisher->Unsubscribe(QAASAuthor, "*", TArticleHandler::Bind<&TPersistenceMgr::HandleQAASArticles>(this));
    FSubscribed = false;
    if (NelkoInstalled())
        if (Intf<IQAAS> qaas = Nelko()->GetQAAS()) qaas->UnregisterAuthorizer(static_cast<IQAAuthorizer*>(this));
}

// ---- The database policy

Intf<IPersistencePolicy> TPersistenceMgr::GetPolicy() {
    if (FPolicy) return FPolicy;
    if (!FFolderSystem) return nullptr;
    Intf<IFolder> admin = FFolderSystem->GetAdminFolder();
    if (!admin) return nullptr;
    if (Intf<IFolderEntry> entry = admin->GetEntryByName("Database Policy")) {
        Intf<IPersistencePolicy> policy = Rtl::Supports<IPersistencePolicy>(entry->GetTargetObject());
        if (!policy)
            throw EPersistenceMgr("Saved persistence policy does not support the policy interface!?!", 1859,
                                  NelkoES_Error);
        FPolicy = policy;
        return FPolicy;
    }
    TSecurityOff off(FSecurityMgr.get());
    Intf<IPersistencePolicy> policy = Rtl::Supports<IPersistencePolicy>(Schema()->CreateObject("Database Policy", nullptr, "Database Policy"));
    if (!policy) throw EPersistenceMgr("TPersistencePolicy doesn't support IPersistencePolicy!", 1858, NelkoES_Warning);
    FPolicy = policy;
    Intf<IVodConfigFolder> config;
    if (NelkoInstalled())
        if (Intf<INelkoConfiguration> c = Nelko()->GetConfiguration()) config = c->FindFolder("KORAL_ObjectPersistence", false);
    if (config) {
        Intf<IVodConfigFolder> create = config->GetFolderByName("CreateDatabase");
        const std::string type = create ? create->DefaultValueByName("PolicyType", "Research") : std::string("Research");
        const bool diagnostic = Sys::AnsiSameText(type, "Diagnostic");
        policy->SetAllowObjectCopy(!diagnostic);
        policy->SetAllowObjectDeletion(!diagnostic);
        policy->SetAllowObjectSaveAs(!diagnostic);
        policy->SetAuditTrailEnabled(diagnostic);
        policy->SetForceObjectNameUniquness(diagnostic);
        policy->SetPolicyType(diagnostic ? pptDiagnostic : pptResearch);
        if (FDatabase) FDatabase->SetAuditTrailEnabled(policy->GetAuditTrailEnabled());
    }
    try {
        admin->AddEntry(policy.get(), "");
    } catch (...) {
        FPolicy = nullptr;
        throw;
    }
    return FPolicy;
}

// ---- A new database

void TPersistenceMgr::CreateDefaultItems() {
    RequireDatabase("CreateDefaultItems");
    FDatabase->InitializeNewDatabase();
    if (Intf<ISecurityMgrImpl> security = GetSecurityMgrImpl()) security->CreateDefaultEntities();
    if (Intf<IPublisher> publisher = Publisher()) {
        Intf<IPersistenceDBEventArticle> article(Rtl::New<TPersistenceDBEventArticle>());
        article->SetEventType(dbeInitializeNewDB);
        publisher->Publish(article.get());
    }
}

void TPersistenceMgr::EnsureDatabaseExists(const std::string& serverName) {
    TOServerRecord record;
    if (!FObjectServerInfo->FindObjectServer(serverName, record))
        throw EPersistenceMgrOSRecMissing(NelkoFmt, "Unable to find the server record for \"%s\"!", {serverName}, 1844,
                                          NelkoES_Warning);
    FName = record.Name;
    Intf<IPublisher> publisher = Publisher();
    ConnectToDatabase(record.ServiceName, record.Name, record.Location);
    try {
        if (FDatabase->ObjectExists(Rtl::As<IFolderSystemImpl>(FFolderSystem)->GetRootUID())) {
            if (publisher) publisher->PublishSimple(intDUDuvProvider::PersistenceMgrAuthor, "Database Already Created/Initialized");
        } else {
            if (publisher) publisher->PublishSimple(intDUDuvProvider::PersistenceMgrAuthor, "DBCreateStart");
            try {
                Rtl::As<IFolderSystemImpl>(FFolderSystem)->Open();
                CreateRequestedObjects();
                do {
                    std::this_thread::sleep_for(std::chrono::milliseconds(QueryWaitMs.load()));
                } while (FDatabase->GetIsQueryBusy());
                Rtl::As<IFolderSystemImpl>(FFolderSystem)->Close();
                GetSecurityMgrImpl()->Logout();
            } catch (...) {
                if (publisher) publisher->PublishSimple(intDUDuvProvider::PersistenceMgrAuthor, "DBCreateEnd");
                throw;
            }
            if (publisher) publisher->PublishSimple(intDUDuvProvider::PersistenceMgrAuthor, "DBCreateEnd");
        }
    } catch (...) {
        try {
            Rtl::As<IFolderSystemImpl>(FFolderSystem)->Close();
        } catch (...) {
        }
        DisconnectFromDatabase();
        throw;
    }
    DisconnectFromDatabase();
}

void TPersistenceMgr::CreateRequestedObjects() {
    Intf<IServiceManager> manager = NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
    Intf<IImpExpRegistry> registry = manager ? Rtl::Supports<IImpExpRegistry>(manager->GetService(IImpExpRegistry::IID)) : nullptr;
    Intf<IPublisher> publisher = Publisher();
    if (!registry || !publisher) return;
    Intf<IRequestNewObjectsArticle> request(Rtl::New<TRequestNewObjectsArticle>());
    publisher->Publish(request.get());
    Intf<IRequestNewObjectsArticleImpl> requested = Rtl::As<IRequestNewObjectsArticleImpl>(request);
    Intf<INewObjectFailureArticle> failures(Rtl::New<TNewObjectFailureArticle>());
    Rtl::TStrings* errors = failures->GetErrors();
    {
        TSecurityOff off(FSecurityMgr.get());
        auto ownerId = [&](const std::string& ownerName) -> std::string {
            Intf<IFolder> users = FFolderSystem->GetUsersFolder();
            Intf<IFolderEntry> entry = users ? users->GetEntryByName(ownerName) : nullptr;
            if (!entry) return {};
            Intf<IBasePersistenceCapable> user = PC(entry->GetTargetObject().get());
            return user ? user->GetObjectId() : std::string();
        };
        auto destination = [&](const std::string& path, const std::string& owner) -> Intf<IFolderEntry> {
            Intf<IFolder> root = FFolderSystem->GetRoot();
            Intf<IFolderEntry> entry = root->FindEntryByPath(path, "/");
            if (!entry)
                if (Intf<IFolder> made = root->ForceFolder(path, "/", owner))
                    entry = Intf<IFolderEntry>(made->GetEntry().get());
            return entry;
        };
        for (std::int32_t i = 0; i < requested->GetRequestedFolderCount(); ++i) {
            Intf<INewFolderInfo> info = requested->GetRequestedFolderInfo(i);
            try {
                const std::string owner = ownerId(info->GetOwnerName());
                if (owner.empty()) {
                    errors->Add(Core::Format("Folder \"%s\" cannot be created, user \"%s\" does not exist",
                                             {info->GetName(), info->GetOwnerName()}));
                    continue;
                }
                Intf<IFolderEntry> dest = destination(info->GetDestination(), owner);
                if (!dest) {
                    errors->Add(Core::Format("Folder \"%s\" cannot be created, destination \"%s\" cannot be found/created",
                                             {info->GetName(), info->GetDestination()}));
                    continue;
                }
                Intf<IFolder> parent = Rtl::As<ISubFolderEntry>(dest)->GetFolder();
                try {
                    // The owner's id is the new folder's owner (not a category: categories are class names).
                    parent->AddSubFolder(info->GetName(), {}, false, owner);
                } catch (const Rtl::Exception& e) {
                    errors->Add(e.Message());
                }
            } catch (const Rtl::Exception& e) {
                errors->Add(Core::Format("Folder \"%s\" cannot be imported, %s", {info->GetName(), e.Message()}));
            }
        }
        for (std::int32_t i = 0; i < requested->GetRequestedObjectCount(); ++i) {
            Intf<INewObjectInfo> info = requested->GetRequestedObjectInfo(i);
            const std::string file = info->GetFileName();
            try {
                Intf<IInterface> obj = registry->ImportFile(file, false);
                if (!Rtl::Supports<IEMPersistent>(obj)) {
                    errors->Add(Core::Format("Object \"%s\" cannot be imported, it does not support IEMPersistent", {file}));
                    continue;
                }
                const std::string owner = ownerId(info->GetOwnerName());
                if (owner.empty()) {
                    errors->Add(Core::Format("Object \"%s\" cannot be imported, user \"%s\" does not exist",
                                             {file, info->GetOwnerName()}));
                    continue;
                }
                Rtl::As<IBasePCImpl>(obj)->SetOwnerId(owner);
                Intf<IFolderEntry> dest = destination(info->GetDestination(), owner);
                if (!dest) {
                    errors->Add(Core::Format("Object \"%s\" cannot be imported, destination \"%s\" does not exist",
                                             {file, info->GetDestination()}));
                    continue;
                }
                Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(dest);
                if (!sub) {
                    errors->Add(Core::Format("Object \"%s\" cannot be imported, destination \"%s\" is not a folder",
                                             {file, info->GetDestination()}));
                    continue;
                }
                try {
                    sub->GetFolder()->AddEntry(obj.get(), "Default database object");
                } catch (const Rtl::Exception& e) {
                    errors->Add(e.Message());
                }
                if (PC(obj.get())->GetOwnerId() != owner) {
                    Rtl::As<IBasePCImpl>(obj)->SetOwnerId(owner);
                    try {
                        SaveObject(obj.get(), "", false);
                    } catch (const Rtl::Exception& e) {
                        errors->Add(e.Message());
                    }
                }
            } catch (const Rtl::Exception& e) {
                errors->Add(Core::Format("Object \"%s\" cannot be imported, %s", {file, e.Message()}));
            }
        }
    }
    if (errors->Count() > 0) publisher->Publish(failures.get());
}

// ---- Other clients' changes

void TPersistenceMgr::HandleServerNotification(TServerNotificationType type, TNotificationObjectType kind,
                                               const std::string& id) {
    try {
        Intf<IBasePersistenceCapable> target;
        {
            TSecurityOff off(FSecurityMgr.get());
            if (kind == noObject) {
                if (type == snChangedObject || type == snDeletedObject || type == snObjectLocked || type == snObjectUnlocked) {
                    target = FObjectCache->FindObject(id);
                    if (Intf<IPersistenceNotifiee> notifiee = Rtl::Supports<IPersistenceNotifiee>(target))
                        notifiee->DB_ServerNotification(this, type);
                    if (Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(target)) {
                        if (type == snChangedObject) pc->GetPTState()->ModifiedByAnotherUser(pc.get());
                        if (type == snDeletedObject) pc->GetPTState()->DeletedByAnotherUser(pc.get());
                    }
                }
            } else if (kind == noEntry && FDatabase) {
                Intf<IFolderEntry> cached = Rtl::Supports<IFolderEntry>(FObjectCache->FindObject(id));
                auto takeNew = [&] {
                    Intf<IFolderEntry> entry = FDatabase->LoadFolderEntry(id);
                    const std::string parentId = Rtl::As<IFolderEntryImpl>(entry)->GetParentId();
                    Intf<IFolderImpl> parent = Rtl::Supports<IFolderImpl>(FObjectCache->FindObject(parentId));
                    if (!parent) return;
                    Rtl::As<IBasePCImpl>(entry)->SetPersistenceMgr(this);
                    CacheAdd(entry.get());
                    ObjectEvent(entry.get(), oeAfterLoad);
                    parent->LoadEntry(entry.get());
                    target = PC(entry.get());
                };
                if (type == snNewObject) {
                    if (!cached) takeNew();
                } else if (type == snChangedObject) {
                    if (!cached) {
                        takeNew();
                    } else {
                        EvictObject(PC(cached.get()).get());
                        Intf<IFolderEntry> stored = FDatabase->LoadFolderEntry(id);
                        Rtl::As<IBasePCImpl>(cached)->SetPersistenceInfo(
                            Rtl::As<IBasePCImpl>(stored)->GetPersistenceInfo().get());
                        CacheAdd(cached.get());
                        Intf<IFolder> oldParent = cached->GetParentFolder();
                        Intf<IFolderImpl> oldImpl = Rtl::Supports<IFolderImpl>(oldParent);
                        if (oldImpl && !Sys::AnsiSameText(stored->GetName(), cached->GetName()))
                            oldImpl->EntryWasRenamed(cached.get(), stored->GetName());
                        const std::string newParentId = Rtl::As<IFolderEntryImpl>(stored)->GetParentId();
                        if (oldImpl && newParentId != PC(oldParent.get())->GetObjectId()) {
                            Intf<IFolder> newParent = Rtl::Supports<IFolder>(FObjectCache->FindObject(newParentId));
                            if (newParent)
                                oldImpl->EntryWasMoved(cached.get(), newParent.get());
                            else
                                oldImpl->EntryWasDeleted(cached.get());
                        }
                        target = PC(cached.get());
                    }
                } else if (type == snDeletedObject && cached) {
                    if (Intf<IFolderImpl> parent = Rtl::Supports<IFolderImpl>(cached->GetParentFolder()))
                        parent->EntryWasDeleted(cached.get());
                    EvictObject(PC(cached.get()).get());
                    target = PC(cached.get());
                }
            }
        }
        const std::vector<Intf<IPersistenceMgrObserver>> observers = FObservers;
        for (const auto& o : observers) o->DB_ServerNotification(this, type, id, target.get());
        if (Intf<IPublisher> publisher = Publisher()) {
            Intf<IPersistenceNotificationArticle> article(Rtl::New<TPersistenceNotificationArticle>());
            article->SetNotificationType(type);
            article->SetID(id);
            article->SetTarget(target.get());
            publisher->Publish(article.get());
        }
    } catch (...) {
        Silent(1896, NelkoES_Warning, std::current_exception());
    }
}

// ---- The persistence service

void TEMExpProvider::AfterConstruction() {
    TService::AfterConstruction();
    FVersionDescription = "KORAL Object Persistence Service";
}

void TEMExpProvider::DoStartup() {
    TService::DoStartup();
    FObjectServerInfo = Intf<IObjectServerInfo>(Rtl::New<TObjectServerInfo>(GetConfiguration().get()));
    FPersistenceMgr = Intf<IPersistenceMgr>(static_cast<IPersistenceMgr*>(Rtl::New<TPersistenceMgr>(FObjectServerInfo.get(), "Main")));
}

void TEMExpProvider::DoLoaded() {
    TService::DoLoaded();
    if (FPersistenceMgr) Rtl::As<IPersistenceMgrImpl>(FPersistenceMgr)->Loaded();
}

void TEMExpProvider::DoAllServicesLoaded() {
    TService::DoAllServicesLoaded();
    try {
        std::string server = FindParameterString("CreateDatabase", "");
        if (server.empty())
            if (Intf<IVodConfigFolder> config = GetConfiguration())
                if (Intf<IVodConfigFolder> create = config->GetFolderByName("CreateDatabase"))
                    server = create->DefaultValueByName("Location", "");
        if (!server.empty()) Rtl::As<IPersistenceMgrImpl>(FPersistenceMgr)->EnsureDatabaseExists(server);
    } catch (...) {
        Silent(0, NelkoES_Warning, std::current_exception());
    }
}

void TEMExpProvider::DoUnloading() {
    if (FPersistenceMgr) Rtl::As<IPersistenceMgrImpl>(FPersistenceMgr)->Unload();
    FPersistenceMgr = nullptr;
    TService::DoUnloading();
}

Intf<IPersistenceMgr> TEMExpProvider::NewPersistenceMgrInstance(const std::string& serverName,
                                                                const std::string& location,
                                                                const std::string& serviceName) {
    Intf<IVodConfiguration> config(Rtl::New<TVodConfiguration>());
    Intf<IVodConfigFolder> root = config->GetRoot();
    root->SetName("KORAL_ObjectPersistence");
    Intf<IVodConfigFolder> known = root->CreateFolder("KnownServers");
    known->SetValueByName("ActiveServer", serverName);
    Intf<IVodConfigFolder> server = known->CreateFolder("Server");
    server->SetValueByName("Name", serverName);
    server->SetValueByName("Location", location);
    server->SetValueByName("ServiceName", serviceName);
    Intf<IObjectServerInfo> info(Rtl::New<TObjectServerInfo>(root.get()));
    auto* mgr = Rtl::New<TPersistenceMgr>(info.get(), uZDSystem::CreateGUID());
    Intf<IPersistenceMgr> result(static_cast<IPersistenceMgr*>(mgr));
    mgr->Loaded();
    return result;
}

namespace {
const Rtl::TClassAliasRegistrar RegisterProvider(TEMExpProvider::StaticClass(), "KORAL_ObjectPersistence");

// The manager makes its database policy by the model's class name; when the persistence package goes, that
// registration must not outlive it.
struct TDatabasePolicyClassRemover {
    ~TDatabasePolicyClassRemover() { impZDPersistenceMgr::UnregisterDatabasePolicyClass(); }
} const RemoveDatabasePolicyClass;
} // namespace

void impZDPersistenceMgr::UnregisterDatabasePolicyClass() {
    try {
        SchemaRegistry()->UnregisterObjectClass("Database Policy");
    } catch (...) {
        // No schema registry any more at the end of the process.
    }
}

} // namespace BaseStore
