#include "persistence/impZDFolders.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/security/intQAAS.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/uPersStateMachine.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Exceptions.h"
#include "platform/sys/TextCase.h"

#include <algorithm>
#include <map>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseStore {

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

Intf<IBasePersistenceCapable> PC(IInterface* obj) { return Rtl::Supports<IBasePersistenceCapable>(obj); }

std::string PersistentName(IInterface* obj) {
    Intf<IBasePersistenceCapable> pc = PC(obj);
    return pc ? pc->GetName() : std::string();
}

std::string IdOf(IInterface* obj) {
    Intf<IBasePersistenceCapable> pc = PC(obj);
    return pc ? pc->GetObjectId() : std::string();
}

bool Same(IInterface* a, IInterface* b) {
    return Rtl::Supports<IInterface>(a).get() == Rtl::Supports<IInterface>(b).get();
}

Intf<IPersistenceMgrImpl> ImplOf(IPersistenceMgr* mgr) { return Rtl::Supports<IPersistenceMgrImpl>(mgr); }

// The factory's registry of folder classes by name.
using TFolderCreator = Intf<IInterface> (*)(IPersistenceMgr*);
std::map<std::string, TFolderCreator>& FolderClasses() {
    static std::map<std::string, TFolderCreator> classes{
        {"TFolder", +[](IPersistenceMgr* m) { return Intf<IInterface>(static_cast<IFolder*>(Rtl::New<TFolder>(m))); }},
        {"TObjectEntry",
         +[](IPersistenceMgr* m) { return Intf<IInterface>(static_cast<IObjectEntry*>(Rtl::New<TObjectEntry>(m))); }},
        {"TSubFolderEntry",
         +[](IPersistenceMgr* m) { return Intf<IInterface>(static_cast<ISubFolderEntry*>(Rtl::New<TSubFolderEntry>(m))); }}};
    return classes;
}

// A folder object by class name for the given manager (none: a connection opened without one): the folder
// classes by their names, any other class from the registry of classes by name.
Intf<IInterface> CreateFolderObject(IPersistenceMgr* mgr, const std::string& aClassName) {
    auto& classes = FolderClasses();
    if (auto it = classes.find(aClassName); it != classes.end()) return it->second(mgr);
    Rtl::TClass cls = Rtl::GetClass(aClassName);
    if (!cls || !cls->CanCreate()) return nullptr;
    Rtl::TObject* made = cls->Create();
    Intf<IInterface> result = made->GetInterface<IInterface>();
    if (!result) delete made;
    return result;
}

} // namespace

bool impZDFolders::HasForbiddenSequence(const std::string& name) { return name.find("\":/") != std::string::npos; }

// ---- TFSObject

std::int32_t TFSObject::_Release() {
    if (GetRefCount() == 2 && FIsPersistent && !FEvicting) {
        FEvicting = true;
        try {
            if (Intf<IPersistenceMgrImpl> impl = ImplOf(FPersistenceMgr.get()))
                impl->EvictObject(static_cast<IBasePersistenceCapable*>(this));
        } catch (...) {
            FEvicting = false;
            return TVodRoot::_Release();
        }
        FEvicting = false;
    }
    return TVodRoot::_Release();
}

void TFSObject::Assign(Rtl::TPersistent* source) {
    if (auto* s = dynamic_cast<TFSObject*>(source)) {
        FName = s->FName;
        FOwnerId = s->FOwnerId;
        FObjectId = s->FObjectId;
        return;
    }
    TVodRoot::Assign(source);
}

std::string TFSObject::GetName() { return Trim(FName); }

void TFSObject::SetNamePrim(const std::string& value) { FName = Trim(value); }

void TFSObject::SetName(const std::string& value) {
    if (value == FName) return;
    const std::string newName = Trim(value);
    if (newName != Trim(FName) && !Trim(FName).empty() && FPersistenceMgr) {
        if (impZDFolders::HasForbiddenSequence(value))
            throw EFolderSystem(NelkoFmt, "Cannot change Name to '%s'; '\":/' is not allowed.", {value}, 1901,
                                NelkoES_Warning);
        if (Intf<ISecurityMgr> security = Rtl::Supports<ISecurityMgr>(FPersistenceMgr);
            security && !security->CanRename(static_cast<IBasePersistenceCapable*>(this)))
            throw EAccessException("%s \"%s\"'s name cannot be changed.", {GetObjClass(), GetName()}, 1703, atModify,
                                   NelkoES_Info);
        if (FIsPersistent && !FPersistenceMgr->NameOK(newName, GetObjClass()))
            throw EAccessException("Cannot change name to \"%s\", another object already has that name.", {newName},
                                   1704, atModify, NelkoES_Info);
    }
    FName = newName;
}

void TFSObject::SetLastModified(double value) {
    if (value == FLastModified) return;
    FLastModified = value;
    if (FCreated == 0) FCreated = value;
}

void TFSObject::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TVodRoot::SaveToStream(writer, owner);
    writer->WriteString(FName, "Name");
    writer->WriteString(FOwnerId, "OwnerId");
    uZDSystem::WriteISO8601DateTime(writer, "Created", FCreated);
    uZDSystem::WriteISO8601DateTime(writer, "LastModified", FLastModified);
}

void TFSObject::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TVodRoot::LoadFromStream(reader, owner, version);
    FName = Trim(reader->ReadString("Name", ""));
    FOwnerId = reader->ReadString("OwnerId", "");
    FCreated = FLastModified = 0;
    if (version >= 2) {
        if (!uZDSystem::ReadISODateTime(reader, FCreated, "Created")) FCreated = reader->ReadDouble("Created", 0);
        if (!uZDSystem::ReadISODateTime(reader, FLastModified, "LastModified"))
            FLastModified = reader->ReadDouble("LastModified", 0);
    }
}

// ---- TFolderEntry

void TFolderEntry::Assign(Rtl::TPersistent* source) {
    TFSObject::Assign(source);
    if (auto* s = dynamic_cast<TFolderEntry*>(source)) {
        FParentId = s->FParentId;
        FTargetId = s->FTargetId;
        FParentFolder = s->FParentFolder;
        FPersistenceMgr = s->FPersistenceMgr;
        FAttributes = s->FAttributes;
    }
}

void TFolderEntry::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TFSObject::SaveToStream(writer, owner);
    writer->WriteString(GetObjClass(), "ObjClass");
    writer->WriteInteger(static_cast<std::int32_t>(FAttributes.Bits() & 0xFF), "Attributes");
}

void TFolderEntry::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TFSObject::LoadFromStream(reader, owner, version);
    SetObjClass(reader->ReadString("ObjClass", ""));
    FAttributes = TEntryAttributes::FromBits(static_cast<std::uint32_t>(reader->ReadInteger("Attributes", 0)) & 0x1F);
}

void TFolderEntry::SetAttributes(TEntryAttributes value) {
    if (value == FAttributes) return;
    FAttributes = value;
    if (Intf<IPersistenceMgrImpl> impl = ImplOf(FPersistenceMgr.get()))
        impl->SaveFolderEntry(Rtl::Supports<IFolderEntry>(static_cast<IFolderEntryImpl*>(this)).get());
}

void TFolderEntry::Hide() {
    TEntryAttributes a = FAttributes;
    a.Include(eaHidden);
    SetAttributes(a);
}

void TFolderEntry::SetParentFolder(IFolder* folder) {
    FParentFolder = folder;
    if (folder) FParentId = IdOf(folder);
}

// ---- TObjectEntry

void TObjectEntry::Assign(Rtl::TPersistent* source) {
    TFolderEntry::Assign(source);
    if (auto* s = dynamic_cast<TObjectEntry*>(source)) {
        FObj = s->FObj;
        FObjClass = s->FObjClass;
        FSummary = s->FSummary;
    }
}

void TObjectEntry::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TFolderEntry::SaveToStream(writer, owner);
    writer->WriteString(FSummary, "Summary");
}

void TObjectEntry::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TFolderEntry::LoadFromStream(reader, owner, version);
    FSummary = reader->ReadString("Summary", "");
}

Intf<IFSCapable> TObjectEntry::GetTargetObject() { return FObj ? Intf<IFSCapable>(FObj) : LoadObj(); }

Intf<IFSCapable> TObjectEntry::LoadObj() {
    if (!FObj) {
        if (!FPersistenceMgr)
            throw EFolderSystem(NelkoFmt, "PersistenceMgr not assigned in %s.%s", {std::string(ClassName()), "LoadObj"},
                                1902, NelkoES_Warning);
        Intf<IFSCapable> obj = Rtl::Supports<IFSCapable>(FPersistenceMgr->LoadObject(FTargetId, -1));
        SetObj(obj.get());
        return obj;
    }
    return Intf<IFSCapable>(FObj);
}

void TObjectEntry::SetObj(IFSCapable* obj) {
    if (Same(obj, FObj)) return;
    IFSCapable* old = FObj;
    FObj = obj;
    if (old) old->SetFolderEntry(nullptr);
    if (obj) {
        Intf<IFolderEntry> mine = Rtl::Supports<IFolderEntry>(static_cast<IObjectEntry*>(this));
        if (!Same(obj->GetBaseFolderEntry().get(), mine.get())) obj->SetFolderEntry(mine.get());
        FObjClass = obj->GetObjClass();
        FOwnerId = obj->GetOwnerId();
        FTargetId = obj->GetObjectId();
    }
}

// ---- TSubFolderEntry

void TSubFolderEntry::Assign(Rtl::TPersistent* source) {
    TFolderEntry::Assign(source);
    if (auto* s = dynamic_cast<TSubFolderEntry*>(source)) {
        FIsSystemFolder = s->FIsSystemFolder;
        FFolder = s->LoadFolder();
    }
}

void TSubFolderEntry::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TFolderEntry::SaveToStream(writer, owner);
    writer->WriteBoolean(FIsSystemFolder, "IsSystemFolder");
}

void TSubFolderEntry::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TFolderEntry::LoadFromStream(reader, owner, version);
    FIsSystemFolder = reader->ReadBoolean("IsSystemFolder", false);
}

std::int32_t TSubFolderEntry::PredictChildEntryCount() {
    if (FFolder) return FFolder->GetEntryCount();
    return FPersistenceMgr ? FPersistenceMgr->GetFolderEntryCount(FTargetId) : -1;
}

Intf<IFolder> TSubFolderEntry::LoadFolder() {
    if (!FFolder) {
        if (!FPersistenceMgr)
            throw EFolderSystem(NelkoFmt, "PersistenceMgr not assigned in %s.%s",
                                {std::string(ClassName()), "LoadFolder"}, 1902, NelkoES_Warning);
        Intf<IFolder> folder = FPersistenceMgr->LoadFolder(FTargetId);
        SetFolder(folder.get());
    }
    return FFolder;
}

Intf<IFolder> TSubFolderEntry::GetFolder() { return FFolder ? FFolder : LoadFolder(); }

Intf<IFSCapable> TSubFolderEntry::LoadTargetObject() { return Rtl::Supports<IFSCapable>(LoadFolder()); }

void TSubFolderEntry::FolderLoaded() {
    if (FOnFolderLoaded) FOnFolderLoaded(this);
}

void TSubFolderEntry::SetFolder(IFolder* aFolder) {
    if (Same(aFolder, FFolder.get())) return;
    Intf<IFolder> old = FFolder;
    if (old && aFolder)
        throw EFolderSystem("A subfolder entry is being linked to a different folder!!!", 1940, NelkoES_Warning);
    FFolder = aFolder;
    if (!aFolder) {
        if (Intf<IFolderImpl> impl = Rtl::Supports<IFolderImpl>(old)) impl->SetEntry(nullptr);
        return;
    }
    if (Intf<IFolderImpl> impl = Rtl::Supports<IFolderImpl>(aFolder)) impl->SetEntry(this);
    FIsSystemFolder = aFolder->GetIsSystemFolder();
    FTargetId = IdOf(aFolder);
    if (Intf<IBasePersistenceCapable> pc = PC(aFolder)) FOwnerId = pc->GetOwnerId();
}

void TSubFolderEntry::Clear() {
    TFolderEntry::Clear();
    Intf<IFolder> old = FFolder;
    FFolder = nullptr;
    if (Intf<IFolderImpl> impl = Rtl::Supports<IFolderImpl>(old)) impl->SetEntry(nullptr);
}

// ---- Entry lists

namespace {
template <class IList, class IItem>
class TEntrySnapshot : public Rtl::TInterfacedObject, public IList {
    TN_CLASS(TEntrySnapshot, Rtl::TInterfacedObject, IList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::vector<Intf<IItem>> Items;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Items.size()); }
    Intf<IItem> GetItems(std::int32_t index) override { return Items.at(static_cast<std::size_t>(index)); }
};
using TObjectEntryList = TEntrySnapshot<IObjectEntryList, IObjectEntry>;
using TSubFolderEntryList = TEntrySnapshot<ISubFolderEntryList, ISubFolderEntry>;
} // namespace

// ---- TFolder

TFolder::~TFolder() { ClearEntries(); }

void TFolder::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TFSObject::SaveToStream(writer, owner);
    writer->WriteBoolean(FIsSystemFolder, "IsSystemFolder");
    writer->WriteString(GetCategoriesAsString(), "Categories");
    writer->WriteBoolean(FIsUserDefaultFolder, "IsUserDefaultFolder");
}

void TFolder::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TFSObject::LoadFromStream(reader, owner, version);
    FIsSystemFolder = reader->ReadBoolean("IsSystemFolder", false);
    SetCategoriesAsString(reader->ReadString("Categories", ""));
    FIsUserDefaultFolder = reader->ReadBoolean("IsUserDefaultFolder", false);
}

void TFolder::Changed(IFolderEntry* entry, TFolderChange change) {
    if (FOnChange) FOnChange(this, entry, change);
}

void TFolder::CheckMgr(const char* operation) {
    if (!FPersistenceMgr)
        throw EFolderSystem(NelkoFmt, "PersistenceMgr not assigned in %s.%s", {std::string(ClassName()), std::string(operation)},
                            1914, NelkoES_Warning);
}

void TFolder::CheckParam(const void* p, const char* name, const char* operation) {
    if (!p)
        throw EFolderSystem(NelkoFmt, "Parameter %s is not assigned in %s.%s",
                            {std::string(name), std::string(ClassName()), std::string(operation)}, 1936, NelkoES_Warning);
}

bool TFolder::Permitted(const std::string& permissionClass, IInterface* obj, const std::string& action) {
    if (!FPersistenceMgr) return true;
    Intf<IQALoginContext> context = FPersistenceMgr->GetLoginContext();
    if (!context) return true;
    return context->CheckObjectPermission(permissionClass, obj, action);
}

Intf<IFolder> TFolder::GetParentFolder() { return FEntry ? FEntry->GetParentFolder() : nullptr; }

std::string TFolder::GetPath(const std::string& delimiter) {
    Intf<IFolder> parent = GetParentFolder();
    if (!parent) return {};
    return parent->GetPath(delimiter) + delimiter + GetName();
}

void TFolder::EntryNameChanged() {
    if (FEntry) SetName(FEntry->GetName());
}

void TFolder::SetFolderEntry(IFolderEntry* entry) { SetEntry(Rtl::Supports<ISubFolderEntry>(entry).get()); }

void TFolder::SetEntry(ISubFolderEntry* aEntry) {
    if (Same(aEntry, FEntry.get())) return;
    if (FEntry) {
        Intf<ISubFolderEntry> old = FEntry;
        FEntry = nullptr;
        if (aEntry) throw Rtl::EAssertionFailed("The folder is being linked to a different entry!!!");
        if (Intf<ISubFolderEntryImpl> impl = Rtl::Supports<ISubFolderEntryImpl>(old)) impl->SetFolder(nullptr);
        return;
    }
    FEntry = aEntry;
    if (!aEntry) return;
    if (Intf<ISubFolderEntryImpl> impl = Rtl::Supports<ISubFolderEntryImpl>(aEntry)) impl->SetFolder(this);
    FName = Trim(aEntry->GetName());
}

Intf<IFolderEntry> TFolder::AddEntry(IFolderEntry* aEntry) {
    if (aEntry->GetParentFolder())
        throw EFolderSystem("Attempted to add an entry (to a folder) that was already a member of an existing folder!",
                            1903, NelkoES_Warning);
    CheckMgr("AddEntry");
    if (!Permitted("Folder Rights", static_cast<IFolder*>(this), "Add"))
        throw EAccessException("You do not have rights to add items to Folder %s.", {GetName()}, 1705, atModify,
                               NelkoES_Info);
    Intf<IFolderEntryImpl> impl = Rtl::As<IFolderEntryImpl>(Intf<IFolderEntry>(aEntry));
    impl->SetParentFolder(this);
    try {
        ImplOf(FPersistenceMgr.get())->SaveFolderEntry(aEntry);
    } catch (...) {
        impl->SetParentFolder(nullptr);
        throw;
    }
    FEntries.emplace_back(aEntry);
    Changed(aEntry, fcEntryAdded);
    return Intf<IFolderEntry>(aEntry);
}

Intf<IFolderEntry> TFolder::AddEntry(IInterface* aObject, const std::string& aChangeNote) {
    Intf<IFSCapable> fs = intZDPersistence::AsFSCapable(aObject);
    Intf<IPersistenceCapable> pc = intZDPersistence::AsPersistenceCapable(aObject);
    if (fs->GetBaseFolderEntry())
        throw EFolderSystem("Attempted to add a folder entry for an object that is already a member of another folder",
                            1904, NelkoES_Warning);
    if (pc->GetIsPersistent())
        throw EFolderSystem("Attempted to add a folder entry whose linked object has already been saved", 1905,
                            NelkoES_Warning);
    if (GetEntryByName(pc->GetName()))
        throw EDuplicateObject(NelkoFmt,
                               "Unable to add \"%s\" as a new entry in the %s folder. An existing entry with the same "
                               "name already exists!",
                               {pc->GetName(), GetName()}, 1906, NelkoES_Warning);
    CheckMgr("AddEntr");
    if (!Permitted("Folder Rights", static_cast<IFolder*>(this), "Add"))
        throw EAccessException("You do not have rights to add items to Folder %s.", {GetName()}, 1706, atModify,
                               NelkoES_Info);
    Intf<IPersistenceMgrImpl> mgr = ImplOf(FPersistenceMgr.get());
    mgr->SaveObjectWithoutEntry(pc.get(), aChangeNote, false);
    try {
        Intf<IFolderEntry> entry = Factory()->CreateObjectEntry();
        Rtl::As<IBasePCImpl>(entry)->SetName(pc->GetName());
        Rtl::As<IObjectEntryImpl>(entry)->SetObj(fs.get());
        Intf<IFolderEntryImpl> impl = Rtl::As<IFolderEntryImpl>(entry);
        impl->SetCreated(fs->GetCreated());
        impl->SetLastModified(fs->GetLastModified());
        return AddEntry(entry.get());
    } catch (const Rtl::Exception&) {
        const std::string id = pc->GetObjectId();
        if (mgr->FolderEntryExists(id)) return fs->GetBaseFolderEntry();
        // The object was stored but cannot be filed: it is taken out of the store again.
        if (Intf<IFolderEntry> half = fs->GetBaseFolderEntry()) fs->SetFolderEntry(nullptr);
        Intf<IDatabase> db = mgr->GetDatabase();
        db->LockObjectById(id, lmExclusive);
        try {
            db->DeleteObject(id);
        } catch (...) {
            db->UnlockObjectById(id, lmExclusive);
            throw;
        }
        FPersistenceMgr->ClearPersistent(pc.get());
        FPersistenceMgr->ManageObject(pc.get());
        const std::string name = pc->GetName();
        throw EFolderSystem(NelkoFmt, "No Folder Entry exists for %s in folder %s, adding the folder entry failed",
                            {name, GetName()}, 1907, NelkoES_Warning,
                            Core::Format("Unable to add %s to folder %s. %s not saved", {name, GetName(), name}));
    }
}

Intf<IFolderFactory> TFolder::Factory() {
    CheckMgr("Factory");
    return Rtl::As<IFolderFactory>(FPersistenceMgr->GetFolderSystem());
}

Intf<IFolder> TFolder::AddSubFolder(const std::string& aName, bool aIsSystemFolder, const std::string& aOwnerId) {
    return AddSubFolder(aName, {}, aIsSystemFolder, aOwnerId);
}

Intf<IFolder> TFolder::AddSubFolder(const std::string& aName, const std::vector<std::string>& aCategories,
                                    bool aIsSystemFolder, const std::string& aOwnerId) {
    if (aName.empty()) throw EFolderSystem("Attempted to create a sub folder without a name!", 1912, NelkoES_Warning);
    if (GetEntryByName(aName))
        throw EDuplicateObject(NelkoFmt,
                               "Unable to add \"%s\" as a new subfolder in the %s folder. An existing entry with the "
                               "same name already exists!",
                               {aName, GetName()}, 1913, NelkoES_Warning);
    Intf<IFolder> folder = Factory()->CreateFolder();
    folder->IncludeCategories({"Folder"});
    folder->IncludeCategories(aCategories);
    Rtl::As<IFolderImpl>(folder)->SetIsSystemFolder(aIsSystemFolder);
    if (!aOwnerId.empty()) Rtl::As<IBasePCImpl>(folder)->SetOwnerId(aOwnerId);
    return AddSubFolderInternal(folder.get(), aName);
}

Intf<IFolder> TFolder::AddSubFolderInternal(IFolder* aFolder, const std::string& aName) {
    if (aName.empty()) throw EFolderSystem("Attempted to create a sub folder without a name!", 1908, NelkoES_Warning);
    Intf<IBasePersistenceCapable> pc = PC(aFolder);
    if (pc->GetIsPersistent())
        throw EFolderSystem(NelkoFmt, "Can't add subfolder \"%s\". It has already been saved to the database!",
                            {pc->GetName()}, 1909, NelkoES_Warning);
    if (Intf<ISubFolderEntry> entry = aFolder->GetEntry()) {
        Intf<IFolder> oldParent = entry->GetParentFolder();
        if (!oldParent)
            throw EFolderSystem(NelkoFmt, "No OldParent in %s.AddSubFolderInternal", {std::string(ClassName())}, 1911,
                                NelkoES_Warning);
        throw EFolderSystem(NelkoFmt, "Can't add subfolder \"%s\". It is already a subfolder of \"%s\"!",
                            {pc->GetName(), PersistentName(oldParent.get())}, 1910, NelkoES_Warning);
    }
    Rtl::As<IBasePCImpl>(Intf<IFolder>(aFolder))->SetName(aName);
    CheckMgr("AddSubFolderInternal");
    ImplOf(FPersistenceMgr.get())->SaveFolder(aFolder);
    Intf<IFolderEntry> entry = Factory()->CreateSubFolderEntry();
    Rtl::As<IBasePCImpl>(entry)->SetName(aName);
    Rtl::As<ISubFolderEntryImpl>(entry)->SetFolder(aFolder);
    AddEntry(entry.get());
    return Intf<IFolder>(aFolder);
}

bool TFolder::CanContain(const std::string& aCategory) {
    return std::find(FCategories.begin(), FCategories.end(), aCategory) != FCategories.end();
}

Intf<IFolderEntry> TFolder::CopyEntry(IFolderEntry* aEntry, IFolder* aNewFolder, const std::string& aNewName) {
    CheckParam(aEntry, "aEntry", "CopyEntry");
    CheckMgr("CopyEntry");
    if (!Same(aEntry->GetParentFolder().get(), static_cast<IFolder*>(this)))
        throw EFolderSystem("Attempted to copy an entry that belonged to another folder!", 1915, NelkoES_Warning);
    CheckParam(aNewFolder, "aNewFolder", "CopyEntry");
    if (Same(aNewFolder, static_cast<IFolder*>(this)) && Sys::AnsiSameText(aNewName, aEntry->GetName()))
        throw EFolderSystem("Attempted to copy the entry to the same folder!", 1916, NelkoES_Warning);
    if (!Permitted("Object Rights", aEntry, "Read"))
        throw EAccessException("You do not have rights to read \"%s\".", {aEntry->GetName()}, 1707, atRead, NelkoES_Info);
    if (!Permitted("Folder Rights", aNewFolder, "Add"))
        throw EAccessException("You do not have rights to add items to Folder %s.", {PersistentName(aNewFolder)}, 1708, atAdd,
                               NelkoES_Info);
    if (Intf<ISecurityMgr> security = Rtl::Supports<ISecurityMgr>(FPersistenceMgr);
        security && !security->CanCopy(PC(aEntry).get()))
        throw EAccessException("You do not have rights to copy items.", 1709, atMove, NelkoES_Warning);
    if (aEntry->GetEntryType() == fitObject) {
        const bool wasLoaded = aEntry->GetIsTargetLoaded();
        Intf<IFSCapable> target = aEntry->GetTargetObject();
        Intf<IPersistenceCapable> copy;
        if (wasLoaded) {
            const std::string xml = uZDXML::ObjectToXMLString(target.get(), true, true, false, 0);
            Intf<ISchema> schema = Schema();
            Intf<IInterface> made = schema ? schema->CreateObject(target->GetObjClass(), nullptr, "") : nullptr;
            if (!made)
                throw EFolderSystem(NelkoFmt, "Unable to copy \"%s\": no class %s.", {aEntry->GetName(), target->GetObjClass()},
                                    1915, NelkoES_Warning);
            Intf<IQblStreamErrorLog> log;
            uZDXML::XMLStringToObject(xml, log, PC(made.get()).get(), nullptr, true, false, true, {});
            copy = intZDPersistence::AsPersistenceCapable(made.get());
            copy->ClearPersistent();
        } else {
            copy = intZDPersistence::AsPersistenceCapable(target.get());
            FPersistenceMgr->ClearPersistent(copy.get());
        }
        if (!aNewName.empty())
            if (Intf<IBasePCImpl> impl = Rtl::Supports<IBasePCImpl>(copy)) impl->SetName(aNewName);
        const std::string note = Core::Format("Copy of \"%s/%s\".", {GetPath("/"), aEntry->GetName()});
        return aNewFolder->AddEntry(copy.get(), note);
    }
    if (aEntry->GetEntryType() == fitFolder) {
        Intf<IFolder> source = Rtl::As<ISubFolderEntry>(Intf<IFolderEntry>(aEntry))->GetFolder();
        Intf<IFolder> made = aNewFolder->AddSubFolder(aNewName.empty() ? aEntry->GetName() : aNewName,
                                                      source->GetCategories(), source->GetIsSystemFolder(), "");
        const std::int32_t count = source->GetEntryCount();
        for (std::int32_t i = 0; i < count; ++i) {
            Intf<IFolderEntry> child = source->GetEntries(i);
            source->CopyEntry(child.get(), made.get(), child->GetName());
        }
        return Intf<IFolderEntry>(made->GetEntry().get());
    }
    return nullptr;
}

Intf<IFSCapable> TFolder::CopyObject(IInterface* aObject, IFolder* aNewFolder, const std::string& aNewName) {
    CheckParam(aObject, "aObject", "CopyObject");
    Intf<IFSCapable> fs = intZDPersistence::AsFSCapable(aObject);
    Intf<IFolderEntry> entry = fs->GetBaseFolderEntry();
    if (!entry)
        throw EFolderSystem("Attempted to copy an object that was not an entry of this folder!", 1917, NelkoES_Warning);
    Intf<IFolderEntry> made = CopyEntry(entry.get(), aNewFolder, aNewName);
    return made ? made->GetTargetObject() : nullptr;
}

Intf<IFolder> TFolder::CopySubFolder(IFolder* aSubFolder, IFolder* aNewFolder, const std::string& aNewName) {
    CheckParam(aSubFolder, "aSubFolder", "CopySubFolder");
    Intf<ISubFolderEntry> entry = aSubFolder->GetEntry();
    if (!entry)
        throw EFolderSystem("Attempted to copy a subfolder that was not an entry of this folder!", 1918, NelkoES_Warning);
    Intf<IFolderEntry> made = CopyEntry(entry.get(), aNewFolder, aNewName);
    Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(made);
    return sub ? sub->GetFolder() : nullptr;
}

std::string TFolder::CreateUniqueEntryName(const std::string& aBaseName, const std::string& aObjClass) {
    std::string pattern, plain;
    if (const auto pos = aBaseName.find('%'); pos != std::string::npos) {
        pattern = aBaseName;
        plain = aBaseName;
        plain.erase(pos, 2);
        if (const auto paren = plain.find("()"); paren != std::string::npos) plain.erase(paren, 2);
        plain = Trim(plain);
    } else {
        pattern = aBaseName + " (%d)";
        plain = aBaseName;
    }
    auto taken = [&](const std::string& name) {
        if (GetEntryByName(name)) return true;
        return FPersistenceMgr && !FPersistenceMgr->NameOK(name, aObjClass);
    };
    if (!taken(plain)) return plain;
    const auto slot = pattern.find("%d");
    for (int n = 1;; ++n) {
        std::string name = pattern;
        if (slot != std::string::npos) name.replace(slot, 2, std::to_string(n));
        else name += " " + std::to_string(n);
        if (!taken(name)) return name;
    }
}

void TFolder::RemoveEntry(IFolderEntry* entry) {
    auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const Intf<IFolderEntry>& e) { return Same(e.get(), entry); });
    if (it != FEntries.end()) FEntries.erase(it);
}

void TFolder::DeleteEntry(IFolderEntry* aEntry, bool aDeleteTarget) {
    if (!aEntry) return;
    CheckMgr("DeleteEntry");
    Intf<IFolderEntry> keep(aEntry);
    if (!Permitted("Folder Rights", static_cast<IFolder*>(this), "Remove"))
        throw EAccessException("You do not have rights to remove items from folder %s.", {GetName()}, 1710, atModify,
                               NelkoES_Info);
    Intf<IPersistenceMgrImpl> mgr = ImplOf(FPersistenceMgr.get());
    if (aEntry->GetIsTargetLoaded()) {
        Intf<IFSCapable> target = aEntry->GetTargetObject();
        Intf<ILockInfo> info = FPersistenceMgr->GetLockInfo(target.get());
        if (info) {
            if (info->GetLockCount() > 0 && info->GetLockMode() != lmExclusive)
                throw EFolderSystem(NelkoFmt, "Cannot delete \"%s\" while it is open.", {aEntry->GetName()}, 1919,
                                    NelkoES_Warning);
            if (info->GetLockCount() == 0 && !info->GetAllLocks().Empty())
                throw EFolderSystem(NelkoFmt, "Cannot delete \"%s\", user %s has it open.",
                                    {aEntry->GetName(), info->GetUsername()}, 1920, NelkoES_Warning);
        }
    } else if (!mgr->LockState(aEntry->GetEntryTargetId()).Empty()) {
        throw EFolderSystem(NelkoFmt, "Cannot delete \"%s\", someone has it open.", {aEntry->GetName()}, 1921,
                            NelkoES_Warning);
    }
    try {
        mgr->DeleteEntry(aEntry, aDeleteTarget);
    } catch (const ELockError&) {
        throw EFolderSystem(NelkoFmt, "Cannot delete \"%s\", someone has it open", {aEntry->GetName()}, 1922,
                            NelkoES_Warning);
    }
    Changed(aEntry, fcEntryDeleted);
    RemoveEntry(aEntry);
    if (Intf<IFolderEntryImpl> impl = Rtl::Supports<IFolderEntryImpl>(keep)) impl->Clear();
}

void TFolder::DeleteEntry(IFolderEntry* aEntry) {
    if (!aEntry) return;
    if (Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(aEntry))
        DeleteSubFolder(sub.get(), true);
    else
        DeleteEntry(aEntry, true);
}

void TFolder::DeleteObject(IInterface* aObject) {
    if (Intf<IFolder> folder = Rtl::Supports<IFolder>(aObject)) {
        DeleteSubFolder(folder.get(), false);
        return;
    }
    Intf<IFSCapable> fs = intZDPersistence::AsFSCapable(aObject);
    DeleteEntry(fs->GetBaseFolderEntry().get(), true);
}

void TFolder::DeleteSubFolder(IFolder* aFolder, bool aRecursive) {
    if (!aFolder) throw EFolderSystem("Passed unassigned folder to the DeleteSubFolder method!", 1923, NelkoES_Warning);
    if (!Permitted("Object Rights", aFolder, "Delete"))
        throw EAccessException("You do not have rights to delete Folder %s.", {PersistentName(aFolder)}, 1711, atModify,
                               NelkoES_Info);
    const std::int32_t index = IndexOfTargetId(IdOf(aFolder));
    Intf<ISubFolderEntry> entry =
        index >= 0 ? Rtl::Supports<ISubFolderEntry>(FEntries[static_cast<std::size_t>(index)]) : nullptr;
    if (!entry)
        throw EFolderSystem(NelkoFmt, "Attempted to delete folder \"%s\" which is not a child of folder \"%s\"!",
                            {PersistentName(aFolder), GetName()}, 1925, NelkoES_Warning);
    DeleteSubFolderEx(entry.get(), aRecursive);
}

void TFolder::DeleteSubFolder(ISubFolderEntry* aEntry, bool aRecursive) {
    if (!aEntry)
        throw EFolderSystem("Passed unassigned folder entry to the DeleteSubFolder method!", 1926, NelkoES_Warning);
    Intf<IFolderEntry> found = GetEntryByName(aEntry->GetName());
    if (!found || !Same(found.get(), aEntry))
        throw EFolderSystem(NelkoFmt, "Attempted to delete folder \"%s\" which is not a child of folder \"%s\"!",
                            {aEntry->GetName(), GetPath("/")}, 1927, NelkoES_Warning);
    if (!Permitted("Object Rights", aEntry->GetFolder().get(), "Delete"))
        throw EAccessException("You do not have rights to delete Folder %s.", {aEntry->GetName()}, 1712, atModify,
                               NelkoES_Info);
    DeleteSubFolderEx(aEntry, aRecursive);
}

void TFolder::DeleteSubFolder(const std::string& aName, bool aRecursive) {
    Intf<ISubFolderEntry> entry = Rtl::Supports<ISubFolderEntry>(GetEntryByName(aName));
    if (!entry) throw EFolderSystem(NelkoFmt, "The \"%s\" entry is not a folder!", {aName}, 1930, NelkoES_Warning);
    DeleteSubFolderEx(entry.get(), aRecursive);
}

void TFolder::DeleteSubFolderEx(ISubFolderEntry* aEntry, bool aRecursive) {
    Intf<ISubFolderEntry> keep(aEntry);
    Intf<IFolder> folder = aEntry->GetFolder();
    if (!folder)
        throw EFolderSystem(NelkoFmt, "DeleteSubFolder: %s is not a folder!", {aEntry->GetName()}, 1929, NelkoES_Warning);
    CheckMgr("DeleteSubFolder");
    FPersistenceMgr->LockFolder(folder.get(), lmExclusive);
    try {
        if (folder->GetEntryCount() > 0) {
            if (!aRecursive)
                throw EFolderSystem(NelkoFmt, "Can't delete folder %s until all its entries are deleted!",
                                    {aEntry->GetName()}, 1928, NelkoES_Warning);
            for (std::int32_t i = folder->GetEntryCount() - 1; i >= 0; --i) {
                Intf<IFolderEntry> child = folder->GetEntries(i);
                if (Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(child))
                    folder->DeleteSubFolder(sub.get(), true);
                else
                    Rtl::As<IFolderImpl>(folder)->DeleteEntry(child.get(), true);
            }
        }
        DeleteEntry(static_cast<IFolderEntry*>(aEntry), true);
    } catch (...) {
        if (FPersistenceMgr->GetConnected()) FPersistenceMgr->UnlockFolder(folder.get());
        throw;
    }
    if (FPersistenceMgr->GetConnected()) FPersistenceMgr->UnlockFolder(folder.get());
}

void TFolder::ExcludeCategories(const std::vector<std::string>& aCategories) {
    for (const auto& c : aCategories) {
        auto it = std::find(FCategories.begin(), FCategories.end(), c);
        if (it != FCategories.end()) FCategories.erase(it);
    }
}

void TFolder::IncludeCategories(const std::vector<std::string>& aCategories) {
    for (const auto& c : aCategories)
        if (!CanContain(c)) FCategories.push_back(c);
}

void TFolder::SetCategories(const std::vector<std::string>& aArray) {
    std::vector<std::string> a = aArray, b = FCategories;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) FCategories = aArray;
}

void TFolder::SetCategoriesAsStrArray(const std::vector<std::string>& aValues) {
    Intf<ISchema> schema = Schema();
    FCategories.clear();
    for (const auto& v : aValues)
        FCategories.push_back(schema && schema->FindObjectClass(v) ? v : std::string("Unknown"));
}

void TFolder::SetCategoriesAsString(const std::string& aText) {
    FCategories.clear();
    std::size_t start = 0;
    while (start <= aText.size()) {
        const auto comma = aText.find(',', start);
        const std::string part = Trim(aText.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!part.empty()) IncludeCategories({part});
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

std::string TFolder::GetCategoriesAsString() {
    std::string text;
    for (const auto& c : FCategories) text += (text.empty() ? "" : ", ") + c;
    return text;
}

Intf<IFolderEntry> TFolder::FindEntryByObjUID(const std::string& aUID, bool aLoad) {
    if (aLoad) {
        if (!FPersistenceMgr) return nullptr;
        Intf<IFolderEntry> entry = FPersistenceMgr->LoadObjectsFolderEntry(aUID);
        if (entry && Same(entry->GetParentFolder().get(), static_cast<IFolder*>(this))) return entry;
        return nullptr;
    }
    for (const auto& e : FEntries)
        if (e->GetEntryTargetId() == aUID) return e;
    return nullptr;
}

Intf<IFolderEntry> TFolder::FindEntryByPath(const std::string& aPath, const std::string& aDelimiter) {
    std::string path = aPath;
    if (!aDelimiter.empty() && path.rfind(aDelimiter, 0) == 0) path.erase(0, aDelimiter.size());
    const auto cut = aDelimiter.empty() ? std::string::npos : path.find(aDelimiter);
    const std::string first = Trim(path.substr(0, cut));
    const std::string rest = cut == std::string::npos ? std::string() : path.substr(cut + aDelimiter.size());
    if (first.empty()) return nullptr;
    for (const auto& e : FEntries) {
        if (!Sys::AnsiSameText(e->GetName(), first)) continue;
        if (rest.empty()) return e;
        Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(e);
        if (!sub) return nullptr;
        if (Intf<IFolderEntry> found = sub->GetFolder()->FindEntryByPath(rest, aDelimiter)) return found;
    }
    return nullptr;
}

Intf<IFolder> TFolder::ForceFolder(const std::string& aPath, const std::string& aDelimiter, const std::string& aOwnerId) {
    std::string path = aPath;
    if (!aDelimiter.empty() && path.rfind(aDelimiter, 0) == 0) {
        path.erase(0, aDelimiter.size());
        const auto cut = path.find(aDelimiter);
        if (path.substr(0, cut) != GetName()) return nullptr;
        path = cut == std::string::npos ? std::string() : path.substr(cut + aDelimiter.size());
    }
    const auto cut = aDelimiter.empty() ? std::string::npos : path.find(aDelimiter);
    const std::string component = Trim(path.substr(0, cut));
    const std::string rest = cut == std::string::npos ? std::string() : path.substr(cut + aDelimiter.size());
    if (component.empty()) return nullptr;
    Intf<IFolder> next;
    if (Intf<IFolderEntry> entry = GetEntryByName(component)) {
        Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(entry);
        if (!sub)
            throw EFolderSystem(NelkoFmt,
                                "Unable to create folder with path \"%s\", a non-folder entry with the same name as "
                                "\"%s\" already exist!",
                                {GetPath(aDelimiter) + aDelimiter + component, component}, 1931, NelkoES_Warning);
        next = sub->GetFolder();
    } else {
        next = AddSubFolder(component, {}, false, aOwnerId);
    }
    if (Trim(rest).empty()) return next;
    return next->ForceFolder(rest, aDelimiter, aOwnerId);
}

Intf<IFolderEntry> TFolder::GetEntries(std::int32_t index) { return FEntries.at(static_cast<std::size_t>(index)); }

Intf<IFolderEntry> TFolder::GetEntryByName(const std::string& aName) {
    for (const auto& e : FEntries)
        if (Sys::AnsiSameText(e->GetName(), aName)) return e;
    return nullptr;
}

Intf<IFolderEntry> TFolder::GetEntryByObjectId(const std::string& aId) {
    for (const auto& e : FEntries)
        if (IdOf(e.get()) == aId) return e;
    return nullptr;
}

Intf<ISubFolderEntry> TFolder::GetFolderEntryByName(const std::string& aName) {
    for (const auto& e : FEntries)
        if (Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(e); sub && Sys::AnsiSameText(e->GetName(), aName))
            return sub;
    return nullptr;
}

Intf<IObjectEntry> TFolder::GetObjectEntryByName(const std::string& aName) {
    for (const auto& e : FEntries)
        if (Intf<IObjectEntry> obj = Rtl::Supports<IObjectEntry>(e); obj && Sys::AnsiSameText(e->GetName(), aName))
            return obj;
    return nullptr;
}

TLockStateSet TFolder::GetLockState() {
    if (!FPersistenceMgr || !FPersistenceMgr->GetConnected()) return {};
    return intZDPersistence::LockInfoToLockStateSet(
        FPersistenceMgr->GetLockInfo(static_cast<IFSCapable*>(this)).get());
}

std::int32_t TFolder::GetObjectCount() {
    return static_cast<std::int32_t>(
        std::count_if(FEntries.begin(), FEntries.end(), [](const Intf<IFolderEntry>& e) { return e->GetEntryType() == fitObject; }));
}

std::int32_t TFolder::GetSubFolderCount() { return GetEntryCount() - GetObjectCount(); }

Intf<IObjectEntryList> TFolder::GetObjectEntries() {
    auto* list = Rtl::New<TObjectEntryList>();
    for (const auto& e : FEntries)
        if (Intf<IObjectEntry> o = Rtl::Supports<IObjectEntry>(e)) list->Items.push_back(o);
    return Intf<IObjectEntryList>(list);
}

Intf<ISubFolderEntryList> TFolder::GetSubFolderEntries() {
    auto* list = Rtl::New<TSubFolderEntryList>();
    for (const auto& e : FEntries)
        if (Intf<ISubFolderEntry> s = Rtl::Supports<ISubFolderEntry>(e)) list->Items.push_back(s);
    return Intf<ISubFolderEntryList>(list);
}

std::int32_t TFolder::IndexOfTargetId(const std::string& aId) {
    for (std::int32_t i = GetEntryCount() - 1; i >= 0; --i)
        if (FEntries[static_cast<std::size_t>(i)]->GetEntryTargetId() == aId) return i;
    return -1;
}

void TFolder::MoveEntry(IFolderEntry* aEntry, IFolder* aNewFolder) {
    CheckParam(aEntry, "aEntry", "MoveEntry");
    CheckMgr("MoveEntry");
    Intf<IFolderEntry> keep(aEntry);
    if (!Same(aEntry->GetParentFolder().get(), static_cast<IFolder*>(this)))
        throw EFolderSystem("Attempted to move an entry that belonged to another folder!", 1932, NelkoES_Warning);
    CheckParam(aNewFolder, "aNewFolder", "MoveEntry");
    if (Same(aNewFolder, static_cast<IFolder*>(this)))
        throw EFolderSystem("Attempted to move an entry to the same folder!", 1933, NelkoES_Warning);
    if (!Permitted("Object Rights", aEntry, "Move") || !Permitted("Folder Rights", aNewFolder, "Add"))
        throw EAccessException("You do not have rights to move %s from %s to %s.",
                               {aEntry->GetName(), GetName(), PersistentName(aNewFolder)}, 1713, atMove, NelkoES_Info);
    Intf<IPersistenceMgrImpl> mgr = ImplOf(FPersistenceMgr.get());
    mgr->LockFolderEntry(aEntry, lmExclusive);
    try {
        RemoveEntry(aEntry);
        Rtl::As<IFolderImpl>(Intf<IFolder>(aNewFolder))->MovedInEntry(aEntry);
        mgr->SaveFolderEntry(aEntry);
        Changed(aEntry, fcEntryMoved);
    } catch (...) {
        if (FPersistenceMgr->GetConnected()) mgr->UnlockFolderEntry(aEntry);
        throw;
    }
    if (FPersistenceMgr->GetConnected()) mgr->UnlockFolderEntry(aEntry);
}

void TFolder::MoveObject(IInterface* aObject, IFolder* aNewFolder) {
    CheckParam(aObject, "aObject", "MoveObject");
    Intf<IFolderEntry> entry = intZDPersistence::AsFSCapable(aObject)->GetBaseFolderEntry();
    if (!entry)
        throw EFolderSystem("Attempted to move an object that was not an entry of this folder!", 1934, NelkoES_Warning);
    MoveEntry(entry.get(), aNewFolder);
}

void TFolder::MoveSubFolder(IFolder* aFolder, IFolder* aNewFolder) {
    CheckParam(aFolder, "aFolder", "MoveSubFolder");
    Intf<ISubFolderEntry> entry = aFolder->GetEntry();
    if (!entry)
        throw EFolderSystem(" Attempted to move an object that was not an entry of this folder!", 1935, NelkoES_Warning);
    MoveEntry(entry.get(), aNewFolder);
}

void TFolder::RenameEntry(IFolderEntry* aEntry, const std::string& aNewName) {
    if (!aEntry) throw EFolderSystem("Passed an unassigned entry to the RenameEntry method!", 1937, NelkoES_Warning);
    if (aNewName.empty()) throw EFolderSystem("No new name provided in RenameEntry operation!", 1938, NelkoES_Warning);
    const std::string oldName = aEntry->GetName();
    if (aNewName == oldName) return;
    if (!Sys::AnsiSameText(aNewName, oldName) && GetEntryByName(aNewName))
        throw EDuplicateObject(NelkoFmt, "Folder %s already contains an entry named %s", {GetName(), aNewName}, 1939,
                               NelkoES_Warning);
    CheckMgr("RenameEntry");
    Intf<IFolderEntry> keep(aEntry);
    Intf<IPersistenceMgrImpl> mgr = ImplOf(FPersistenceMgr.get());
    // The target is loaded before the entry's lock is taken: the store answers the parent of a locked link
    // without it, and loading needs that parent. An entry whose target cannot be loaded is still renamed (that is
    // how unusable entries are set aside).
    Intf<IFSCapable> target;
    try {
        target = aEntry->GetTargetObject();
    } catch (const EAccessException&) {
        throw;
    } catch (const Rtl::Exception&) {
        target = nullptr;
    }
    mgr->LockFolderEntry(aEntry, lmWrite);
    try {
        Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(target);
        const bool folderTarget = Rtl::Supports<IFolder>(target) != nullptr;
        const bool wasDirty = pc && !folderTarget && pc->GetPTState()->InSet({&TPersistentDirty::StaticClass()});
        Intf<IBasePCImpl> impl = Rtl::As<IBasePCImpl>(keep);
        impl->SetName(aNewName);
        try {
            mgr->SaveFolderEntry(aEntry);
        } catch (...) {
            if (auto* fs = dynamic_cast<TFSObject*>(impl->GetAsObject())) fs->SetNamePrim(oldName);
            throw;
        }
        if (target) {
            target->EntryNameChanged();
            if (Intf<IFolder> folder = Rtl::Supports<IFolder>(target))
                mgr->SaveFolder(folder.get());
            else if (pc && !wasDirty && pc->GetPTState()->InSet({&TPersistentDirty::StaticClass()}))
                FPersistenceMgr->SaveObject(pc.get(), "", false);
        }
        Changed(aEntry, fcEntryRenamed);
    } catch (...) {
        if (FPersistenceMgr->GetConnected()) mgr->UnlockFolderEntry(aEntry);
        throw;
    }
    if (FPersistenceMgr->GetConnected()) mgr->UnlockFolderEntry(aEntry);
}

void TFolder::VisitItems(IFolderVisitor* aVisitor, bool aRecursive, bool& aContinue) {
    aContinue = true;
    const std::vector<Intf<IFolderEntry>> entries = FEntries;
    for (const auto& e : entries)
        if (Intf<IObjectEntry> o = Rtl::Supports<IObjectEntry>(e)) {
            aVisitor->VisitObject(o.get(), aContinue);
            if (!aContinue) return;
        }
    for (const auto& e : entries)
        if (Intf<ISubFolderEntry> s = Rtl::Supports<ISubFolderEntry>(e)) {
            aVisitor->VisitFolder(s.get(), aContinue);
            if (!aContinue) return;
            if (aRecursive) {
                s->GetFolder()->VisitItems(aVisitor, true, aContinue);
                if (!aContinue) return;
            }
        }
}

void TFolder::LoadEntry(IFolderEntry* entry) {
    CheckParam(entry, "aEntry", "LoadEntry");
    Rtl::As<IFolderEntryImpl>(Intf<IFolderEntry>(entry))->SetParentFolder(this);
    FEntries.emplace_back(entry);
    Changed(entry, fcEntryAdded);
}

void TFolder::MovedInEntry(IFolderEntry* aEntry) {
    CheckParam(aEntry, "aEntry", "MovedInEntry");
    Rtl::As<IFolderEntryImpl>(Intf<IFolderEntry>(aEntry))->SetParentFolder(this);
    FEntries.emplace_back(aEntry);
}

void TFolder::EntryWasRenamed(IFolderEntry* aEntry, const std::string& aNewName) {
    if (auto* fs = dynamic_cast<TFSObject*>(Rtl::As<IBasePCImpl>(Intf<IFolderEntry>(aEntry))->GetAsObject()))
        fs->SetNamePrim(aNewName);
    Changed(aEntry, fcEntryRenamed);
}

void TFolder::EntryWasDeleted(IFolderEntry* aEntry) {
    Intf<IFolderEntry> keep(aEntry);
    Changed(aEntry, fcEntryDeleted);
    RemoveEntry(aEntry);
    if (Intf<IFolderEntryImpl> impl = Rtl::Supports<IFolderEntryImpl>(keep)) impl->Clear();
}

void TFolder::EntryWasMoved(IFolderEntry* aEntry, IFolder* aNewFolder) {
    Intf<IFolderEntry> keep(aEntry);
    RemoveEntry(aEntry);
    Rtl::As<IFolderImpl>(Intf<IFolder>(aNewFolder))->MovedInEntry(aEntry);
    Changed(aEntry, fcEntryMoved);
}

void TFolder::ClearEntries() {
    std::vector<Intf<IFolderEntry>> entries;
    entries.swap(FEntries);
    for (const auto& e : entries) {
        if (Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(e); sub && sub->GetIsTargetLoaded())
            if (Intf<IFolderImpl> child = Rtl::Supports<IFolderImpl>(sub->GetFolder())) child->ClearEntries();
        if (Intf<IFolderEntryImpl> impl = Rtl::Supports<IFolderEntryImpl>(e)) impl->Clear();
    }
}

void TFolder::Clear() {
    FCategories.clear();
    ClearEntries();
}

// ---- TFolderSystem

std::function<Intf<IInterface>(const std::string&)> TFolderSystem::GetOnCreateObject() {
    return [this](const std::string& name) { return CreateObject(name); };
}

Intf<IFolder> TFolderSystem::CreateFolder() { return Intf<IFolder>(Rtl::New<TFolder>(FPersistenceMgr)); }

Intf<IFolderEntry> TFolderSystem::CreateObjectEntry() {
    return Intf<IFolderEntry>(static_cast<IObjectEntry*>(Rtl::New<TObjectEntry>(FPersistenceMgr)));
}

Intf<IFolderEntry> TFolderSystem::CreateSubFolderEntry() {
    return Intf<IFolderEntry>(static_cast<ISubFolderEntry*>(Rtl::New<TSubFolderEntry>(FPersistenceMgr)));
}

Intf<IInterface> TFolderSystem::CreateObject(const std::string& aClassName) {
    return CreateFolderObject(FPersistenceMgr, aClassName);
}

std::function<Intf<IInterface>(const std::string&)> TFolderFactory::GetOnCreateObject() {
    return [](const std::string& name) { return CreateFolderObject(nullptr, name); };
}
Intf<IFolder> TFolderFactory::CreateFolder() { return Rtl::As<IFolder>(CreateFolderObject(nullptr, "TFolder")); }
Intf<IFolderEntry> TFolderFactory::CreateObjectEntry() {
    return Rtl::As<IFolderEntry>(CreateFolderObject(nullptr, "TObjectEntry"));
}
Intf<IFolderEntry> TFolderFactory::CreateSubFolderEntry() {
    return Rtl::As<IFolderEntry>(CreateFolderObject(nullptr, "TSubFolderEntry"));
}
Intf<IInterface> TFolderFactory::CreateObject(const std::string& aClassName) {
    return CreateFolderObject(nullptr, aClassName);
}

void TFolderSystem::Open() {
    if (FRootEntry) return;
    Intf<IFolderEntry> root = CreateSubFolderEntry();
    Intf<IBasePCImpl> pc = Rtl::As<IBasePCImpl>(root);
    pc->SetName("Root");
    pc->SetObjectId(RootEntryId);
    Rtl::As<IFolderEntryImpl>(root)->SetTargetId(RootFolderId);
    FRootEntry = Rtl::As<ISubFolderEntry>(root);
    try {
        if (FPersistenceMgr->ObjectExists(RootFolderId)) {
            FRootEntry->GetFolder();
            return;
        }
        CreateNewFolderSystem();
        Rtl::As<IPersistenceMgrImpl>(Intf<IPersistenceMgr>(FPersistenceMgr))->CreateDefaultItems();
    } catch (...) {
        Close();
        throw;
    }
}

void TFolderSystem::CreateNewFolderSystem() {
    Intf<ISecurityMgr> security = Rtl::Supports<ISecurityMgr>(FPersistenceMgr);
    if (security) security->DisableSecurity();
    try {
        Intf<IFolder> root = CreateFolder();
        Rtl::As<IBasePCImpl>(root)->SetObjectId(RootFolderId);
        Rtl::As<IFolderImpl>(root)->SetIsSystemFolder(true);
        root->IncludeCategories({"Folder"});
        Rtl::As<IPersistenceMgrImpl>(Intf<IPersistenceMgr>(FPersistenceMgr))->SaveFolder(root.get());
        Rtl::As<ISubFolderEntryImpl>(FRootEntry)->SetFolder(root.get());
        Intf<IFolder> admin = root->AddSubFolder("Administration", true, "");
        root->AddSubFolder("Instruments", true, "");
        admin->AddSubFolder("Groups", true, "");
        admin->AddSubFolder("Roles", true, "");
        admin->AddSubFolder("Users", true, "");
    } catch (...) {
        if (security) security->EnableSecurity();
        throw;
    }
    if (security) security->EnableSecurity();
}

void TFolderSystem::Close() {
    if (!FRootEntry) return;
    if (FRootEntry->GetIsTargetLoaded()) {
        Intf<IFolder> root = FRootEntry->GetFolder();
        if (Intf<IFolderImpl> impl = Rtl::Supports<IFolderImpl>(root)) impl->ClearEntries();
        Rtl::As<ISubFolderEntryImpl>(FRootEntry)->SetFolder(nullptr);
    }
    FRootEntry = nullptr;
}

void TFolderSystem::DatabaseLoaded() {
    Rtl::As<IPersistenceMgrImpl>(Intf<IPersistenceMgr>(FPersistenceMgr))->RegisterObserver(this);
}

void TFolderSystem::DatabaseUnloading() {
    Rtl::As<IPersistenceMgrImpl>(Intf<IPersistenceMgr>(FPersistenceMgr))->UnregisterObserver(this);
}

Intf<IFolder> TFolderSystem::GetRoot() { return FRootEntry ? FRootEntry->GetFolder() : nullptr; }

Intf<IFolder> TFolderSystem::SystemFolder(IFolder* parent, const std::string& name) {
    if (!parent) return nullptr;
    Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(parent->GetEntryByName(name));
    return sub ? sub->GetFolder() : nullptr;
}

Intf<IFolder> TFolderSystem::GetAdminFolder() { return SystemFolder(GetRoot().get(), "Administration"); }
Intf<IFolder> TFolderSystem::GetInstrumentsFolder() { return SystemFolder(GetRoot().get(), "Instruments"); }
Intf<IFolder> TFolderSystem::GetGroupsFolder() { return SystemFolder(GetAdminFolder().get(), "Groups"); }
Intf<IFolder> TFolderSystem::GetRolesFolder() { return SystemFolder(GetAdminFolder().get(), "Roles"); }
Intf<IFolder> TFolderSystem::GetUsersFolder() { return SystemFolder(GetAdminFolder().get(), "Users"); }

Intf<IFolder> TFolderSystem::RequestFolderDesignation(const std::string& aCategory) {
    if (aCategory.empty()) return nullptr;
    for (Intf<IFolder> f : {GetRoot(), GetAdminFolder(), GetGroupsFolder(), GetInstrumentsFolder(), GetRolesFolder(),
                            GetUsersFolder()})
        if (f && f->CanContain(aCategory)) return f;
    return nullptr;
}

namespace {
const Rtl::TClassRegistrar RegisterFolder(TFolder::StaticClass());
const Rtl::TClassRegistrar RegisterObjectEntry(TObjectEntry::StaticClass());
const Rtl::TClassRegistrar RegisterSubFolderEntry(TSubFolderEntry::StaticClass());
} // namespace

} // namespace BaseStore
