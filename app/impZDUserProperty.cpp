/*
 * Keeps a user's export and import directories, the folders for experiments, templates and special
 * data, and the chosen chart and form preferences. Each folder or preference item has a name for
 * display and lookup, the id of the object it points to, and a default name to fall back on.
 * Defaults are set first, a stream then overlays them, and DB_AfterLoad turns the ids back into
 * names once a persistence manager can be reached. Between Activate and Deactivate the object
 * observes that manager, so saved and deleted objects update the matching items. Folder names are
 * full paths without a leading slash, whereas preference names are bare names below the user's
 * "Preferences" folder.
 */
#include "app/impZDUserProperty.h"

#include "app/impZDFormProperty.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intAppPropertyContracts.h"
#include "model/uModelClassIds.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/core/Format.h"
#include "platform/rtl/Packages.h"
#include "ui/charts/impZDChartBaseProperties.h"

#include <filesystem>

using BaseModel::EEMException;
using BaseRuntime::NelkoES_Info;
using BaseRuntime::NelkoES_Warning;
using Rtl::Intf;

namespace BaseAppViews {

using namespace BaseStore;

namespace {

// The position of a key is its item number: the setters and the stream loops index this array with
// the item. Reordering it without the item enumeration would store one folder's id under another
// folder's key, and renaming a key cuts it off from streams already written. The twelve folder
// keys come first, the two preference keys last.
const char* const Keys[] = {"FoldAnalysisTemp", "FoldColorComp", "FoldExp",    "FoldExpMacros", "FoldMeltStd",
                            "FoldQuery",        "FoldRptTemp",   "FoldRunTemp", "FoldSLTemp",    "FoldSpecialData",
                            "FoldStdCurve",     "FoldTemp",      "PrefChart",   "PrefForms"};

// Serves both as the default item name and as the object name that ResetPreference looks for below
// "Preferences/".
const char* const ChartDefault = "Chart preferences";
const char* const FormsDefault = "Form preferences";

// These objects register the classes while the program or package is being loaded. Within one
// source file they are built from top to bottom, so SampleAlias, defined last, runs after the
// class ids it refers to have been handed over.
const Rtl::TClassRegistrar RegisterUserProperty(TZDUserProperty::StaticClass());
const BaseModel::TModelClassIdsRegistrar PreferenceClassIds({
    {"Chart preferences", "Chart Preferences", "Preferences", &BaseViews::TChartProperty::StaticClass()},
    {"Sample preferences", "Sample Preferences", "Other", &BaseViews::TZDSamplesProperty::StaticClass()},
    {"Form preferences", "Container for form state information", "Preferences", &TZDFormsProperty::StaticClass()},
    {"User preferences", "User Preferences", "Preferences", &TZDUserProperty::StaticClass()},
});

// The older class id of the sample preferences, an alias while the package is loaded.
struct TSampleAlias {
    TSampleAlias() { impZDUserProperty::EnsurePreferenceClasses(); }
};
const TSampleAlias SampleAlias;

// Logs without disturbing the user. When the framework or its error handler is absent the message
// is dropped, so callers can use it at any stage of startup or shutdown.
void Silent(std::uint32_t errorNo, const std::string& text) {
    if (BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IErrorHandler> handler = BaseRuntime::Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, NelkoES_Info, text, 0);
            return;
        }
}

// Removes one slash only: "/Users/u1/Macros/" becomes "Users/u1/Macros/". Item names are kept in
// this form, relative to the root folder, so that they compare equal.
std::string WithoutLeadingSlash(std::string text) {
    if (!text.empty() && text.front() == '/') text.erase(0, 1);
    return text;
}

// A missing framework, a missing service manager and a failing lookup all end as null, so callers
// need a single test and no exception handling of their own.
Intf<IEMExpProvider> Provider() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    if (!manager) return nullptr;
    try {
        return Rtl::Supports<IEMExpProvider>(manager->FindService(IEMExpProvider::IID));
    } catch (const Rtl::Exception&) {
        return nullptr;
    }
}

} // namespace

void impZDUserProperty::EnsurePreferenceClasses() {
    try {
        Intf<BaseRuntime::ISchemaRegistry> registry = BaseRuntime::SchemaRegistry();
        // The class ids have to exist before the alias, which refers to "Sample preferences".
        BaseModel::uModelClassIds::EnsureModelClassIds();
        // A registry that can be searched is asked first, so repeated calls do not register the
        // alias twice. One without ISchema cannot be asked and gets the alias directly.
        if (!Rtl::Supports<BaseRuntime::ISchema>(registry) ||
            !Rtl::As<BaseRuntime::ISchema>(registry)->FindObjectClass("Chart sample preferences"))
            registry->RegisterObjectClassAlias("Chart sample preferences", "Sample preferences");
    } catch (const Rtl::Exception&) {
        // No registry yet: the model service registers the classes when it is made.
    }
}

// There is no range check: item must be from 0 to 13, the positions in Keys.
const char* TZDUserProperty::StreamKey(int item) { return Keys[item]; }

// With a program folder of "/opt/app/bin" this tries "/opt/app/Data" and returns it if it is a
// directory, otherwise "/opt/app/bin". The error_code overload makes an unreadable path count as
// missing instead of throwing.
std::string TZDUserProperty::DefaultDirectory() {
    namespace fs = std::filesystem;
    const fs::path program = Rtl::ProgramFolder();
    const fs::path data = program.parent_path() / "Data";
    std::error_code ec;
    if (fs::is_directory(data, ec)) return data.string();
    return program.string();
}

Rtl::TGUID TZDUserProperty::GetPreferencesChartGUI() { return BaseModel::IChartProperty::IID; }

// ---- Services

Intf<IPersistenceMgr> TZDUserProperty::FindPersistenceMgr() {
    // The object's own manager wins over the provider's, so an object loaded from one database
    // resolves its ids there. The method never returns null: with neither manager it throws, and
    // the callers that can run before a manager exists catch EEMException.
    if (Intf<IPersistenceMgr> own = GetPersistenceMgr()) return own;
    if (Intf<IEMExpProvider> provider = Provider())
        if (Intf<IPersistenceMgr> mgr = provider->GetPersistenceMgr()) return mgr;
    throw EEMException("Internal error: unable to find a PersistenceMgr object from TZDUserProperty.findPersistenceMgr!",
                       1079, NelkoES_Warning);
}

Intf<IFolder> TZDUserProperty::RootFolder() {
    // Only a folder that was found is cached; a null result is looked up again at the next call.
    if (!FRootFolder)
        if (Intf<IFolderSystem> fs = FindPersistenceMgr()->GetFolderSystem()) FRootFolder = fs->GetRoot();
    return FRootFolder;
}

Intf<IFolder> TZDUserProperty::HomeFolder() {
    // Needs a manager that also handles security and has an active user. Without either the result
    // is null and is not cached, so a later login is picked up.
    if (!FHomeFolder)
        if (Intf<ISecurityMgr> security = Rtl::Supports<ISecurityMgr>(FindPersistenceMgr()))
            if (Intf<IEMUser> user = security->GetActiveUser()) FHomeFolder = user->GetHomeFolder();
    return FHomeFolder;
}

// Builds the prefix for the user's own folders once and caches it. A home path of "/Users/u1"
// gives "Users/u1/"; a lone "/" is left as it is. With no home folder the result is empty and the
// next call tries again.
std::string TZDUserProperty::UserPath() {
    if (FUserPath.empty())
        if (Intf<IFolder> home = HomeFolder()) {
            std::string path = home->GetPath("/") + "/";
            if (path.size() > 1 && path.front() == '/') path.erase(0, 1);
            FUserPath = path;
        }
    return FUserPath;
}

// ---- Looking up

void TZDUserProperty::FindUIDFromName(TUserItem& item) {
    Intf<IFolder> root = RootFolder();
    // The old id is cleared before anything can return early, so a name that does not resolve
    // leaves an empty id and not one belonging to the previous name.
    item.UID.clear();
    if (!root || item.Name.empty()) return;
    if (Intf<IFolderEntry> entry = root->FindEntryByPath(item.Name, "/")) item.UID = entry->GetEntryTargetId();
}

void TZDUserProperty::FindUIDFromPreference(TUserItem& item) {
    Intf<IFolder> root = RootFolder();
    item.UID.clear();
    if (!root || item.Name.empty()) return;
    // The item holds just the bare name, so the user's path and "Preferences/" are put in front
    // for the lookup: "Chart preferences" is searched as "Users/u1/Preferences/Chart preferences".
    if (Intf<IFolderEntry> entry = root->FindEntryByPath(UserPath() + "Preferences/" + item.Name, "/"))
        item.UID = entry->GetEntryTargetId();
}

void TZDUserProperty::FindNameFromUID(TUserItem& item, bool folder) {
    // Without an id there is nothing to derive a name from, so the current name is kept and the id
    // is looked up from it instead. This also covers items from old streams, which carry names
    // only.
    if (item.UID.empty()) {
        if (folder)
            FindUIDFromName(item);
        else
            FindUIDFromPreference(item);
        return;
    }
    Intf<IPersistenceMgr> mgr = FindPersistenceMgr();
    if (folder) {
        Intf<IFolderEntry> entry = mgr->LoadObjectsFolderEntry(item.UID);
        Intf<IFolder> parent = mgr->LoadFolder(entry->GetEntryParentId());
        // A parent path of "/Users/u1" and an entry "Macros" give "Users/u1/Macros/". Names built
        // here end in a slash, while the defaults from DoApplyDefaults do not.
        item.Name = WithoutLeadingSlash(parent->GetPath("/") + "/" + entry->GetName() + "/");
        return;
    }
    Intf<Rtl::IInterface> obj = mgr->LoadObject(item.UID, -1);
    Intf<IFSCapable> fs = Rtl::As<IFSCapable>(obj);
    Intf<IFolderEntry> entry = fs->GetBaseFolderEntry();
    Intf<IFolder> parent = entry ? entry->GetParentFolder() : nullptr;
    const std::string name = WithoutLeadingSlash((parent ? parent->GetPath("/") : std::string()) + "/" + fs->GetName());
    // Keeps the part after the last slash, or the whole text if there is none:
    // "Users/u1/Preferences/Chart preferences" becomes "Chart preferences".
    item.Name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
}

void TZDUserProperty::ResetPreference(TUserItem& item, const std::string& defaultText) {
    // The full path is put into Name only for the lookup, because FindUIDFromName searches from
    // the root. The bare name is restored afterwards; if no such object exists, the id stays
    // empty.
    item.Name = UserPath() + "Preferences/" + defaultText;
    FindUIDFromName(item);
    item.Name = defaultText;
}

void TZDUserProperty::FindNamesFromUIDs() {
    for (int i = 0; i < FolderItemCount; ++i) {
        TUserItem& item = FItems[static_cast<std::size_t>(i)];
        try {
            FindNameFromUID(item, true);
        } catch (const EObjectNotFound&) {
            // The order matters: VerifyFolder settles on a name that exists, creating the default
            // folder if it must, and only then can the id be looked up. VerifyFolder itself does
            // not touch the id.
            VerifyFolder(item);
            FindUIDFromName(item);
        }
    }
    for (int i : {int(itPrefChart), int(itPrefForms)}) {
        TUserItem& item = FItems[static_cast<std::size_t>(i)];
        const std::string defaultText = i == itPrefChart ? ChartDefault : FormsDefault;
        try {
            // A preference whose object is gone falls back to the default name and that object's
            // id. Unlike a folder, it is not created when it is missing.
            FindNameFromUID(item, false);
        } catch (const EObjectNotFound&) {
            ResetPreference(item, defaultText);
        } catch (const EBadData&) {
            // The damaged object leaves the user's preferences folder; without that the damage is reported.
            const std::exception_ptr damage = std::current_exception();
            // If any step of the cleanup throws, the handler below raises the original damage
            // again, so the caller sees the cause and not the follow-up error.
            try {
                Intf<ISubFolderEntry> prefs =
                    Rtl::Supports<ISubFolderEntry>(RootFolder()->FindEntryByPath(UserPath() + "Preferences", "/"));
                // The damaged object is the one the item points to: a name read back from a stream of ids is
                // only the default, which may well be a sound object.
                if (prefs) {
                    Intf<IFolder> folder = prefs->GetFolder();
                    // The entry has to be removed while item.UID still names the damaged object,
                    // since ResetPreference overwrites that id.
                    if (Intf<IFolderEntry> entry = folder->GetEntryByTargetUID(item.UID)) folder->DeleteEntry(entry.get());
                }
                ResetPreference(item, defaultText);
            } catch (...) {
                std::rethrow_exception(damage);
            }
        }
    }
}

// The reverse of FindNamesFromUIDs, used when names are the known side: after defaults, after
// Assign and for old streams. Names that cannot be found get empty ids.
void TZDUserProperty::FindUIDsFromNames() {
    for (int i = 0; i < FolderItemCount; ++i) FindUIDFromName(FItems[static_cast<std::size_t>(i)]);
    FindUIDFromPreference(FItems[itPrefChart]);
    FindUIDFromPreference(FItems[itPrefForms]);
}

// ---- Verification on read

std::string TZDUserProperty::VerifyDirectory(std::string& stored, const std::string& defaultDir) {
    std::error_code ec;
    // An existing directory is returned unchanged. Otherwise the default replaces the stored value
    // in place, so even a getter can alter the field; Modified is not called for it, and the
    // default is not checked.
    if (!stored.empty() && std::filesystem::is_directory(stored, ec)) return stored;
    Silent(1335, Core::Format("User preferences directory: %s not found. Using default: %s", {stored, defaultDir}));
    stored = defaultDir;
    return stored;
}

std::string TZDUserProperty::GetDirectoryExport() { return VerifyDirectory(FDirExport, DefaultDirectory()); }
std::string TZDUserProperty::GetDirectoryImport() { return VerifyDirectory(FDirImport, DefaultDirectory()); }

std::string TZDUserProperty::VerifyFolder(TUserItem& item) {
    Intf<IFolder> root = RootFolder();
    // Without a root nothing can be checked, so the default is returned and the item keeps its
    // name.
    if (!root) return item.DefaultName;
    if (!item.Name.empty() && root->FindEntryByPath(item.Name, "/")) return item.Name;
    Silent(1336, Core::Format("User preferences folder: %s not found. Using default: %s", {item.Name, item.DefaultName}));
    item.Name = item.DefaultName;
    // The default may be missing too, for instance if the user deleted it; it is then created so
    // that the returned path can be used. Callers that need the id must look it up afterwards.
    if (!root->FindEntryByPath(item.Name, "/")) {
        Silent(1337, Core::Format("Default User preferences folder: %s not found. Creating it.", {item.Name}));
        root->ForceFolder(item.Name, "/", "");
    }
    return item.Name;
}

std::string TZDUserProperty::VerifyPreference(TUserItem& item) {
    // Every link of this chain may be null, and a gap anywhere counts as not found. The default
    // name is then taken without a check that such an object exists.
    if (Intf<IFolder> home = HomeFolder())
        if (Intf<ISubFolderEntry> prefs = home->GetFolderEntryByName("Preferences"))
            if (Intf<IFolder> folder = prefs->GetFolder(); folder && folder->GetEntryByName(item.Name)) return item.Name;
    Silent(1338, Core::Format("User preferences preference: %s not found. Using default: %s.", {item.Name, item.DefaultName}));
    item.Name = item.DefaultName;
    return item.Name;
}

// ---- Setters

void TZDUserProperty::SetDirectory(std::string& field, const std::string& value, const char* key) {
    // Equal values return early, so writing back the same directory does not mark the object as
    // changed.
    if (field == value) return;
    field = value;
    Modified(AsEMRoot(), key, mtUpdate);
}

void TZDUserProperty::SetFolder(int index, const std::string& value) {
    TUserItem& item = FItems[static_cast<std::size_t>(index)];
    if (item.Name != value) {
        item.Name = value;
        Modified(AsEMRoot(), Keys[index], mtUpdate);
    }
    // Runs even when the name is unchanged, because the folder behind that name may have been
    // created or replaced since the last lookup.
    FindUIDFromName(item);
}

void TZDUserProperty::SetPreference(int index, const std::string& value) {
    TUserItem& item = FItems[static_cast<std::size_t>(index)];
    if (item.Name != value) {
        item.Name = value;
        Modified(AsEMRoot(), Keys[index], mtUpdate);
    }
    FindUIDFromPreference(item);
}

// ---- Defaults, copies, streams

void TZDUserProperty::DoApplyDefaults(bool notify) {
    TAppProperty::DoApplyDefaults(notify);
    const std::string dir = DefaultDirectory();
    FDirExport = FDirImport = dir;
    // Without a manager or a user yet (an object being read from a stream) the paths are relative to nothing.
    std::string user;
    // UserPath throws when no manager is found; user then stays empty and the defaults become
    // plain names such as "Macros".
    try {
        user = UserPath();
    } catch (const EEMException&) {
    }
    // Both names are set together: Name is the current choice, DefaultName is what the Verify
    // methods and DB_AfterDelete return to.
    auto set = [this](int item, const std::string& name) {
        FItems[static_cast<std::size_t>(item)].Name = name;
        FItems[static_cast<std::size_t>(item)].DefaultName = name;
    };
    // The fixed name stands in only when no provider is available to make the provider's folder
    // name meaningful.
    std::string experiments = "Experiments";
    if (Intf<IEMExpProvider> provider = Provider()) experiments = intDUDuvProvider::ExperimentFolderName();
    set(itExperiment, user + experiments);
    // With a user path of "Users/u1/" this is "Users/u1/Special Data", and the color item below
    // becomes "Users/u1/Special Data/CCC".
    const std::string special = user + "Special Data";
    set(itSpecialData, special);
    set(itColorComp, special + "/CCC");
    set(itMeltStd, special + "/Melt Std");
    set(itQuery, special + "/Query");
    set(itStdCurve, special + "/Std Curve");
    const std::string templates = user + "Templates";
    set(itTemplates, templates);
    set(itExperimentMacros, user + "Macros");
    set(itAnalysisTemplates, templates + "/Analysis Templates");
    set(itReportTemplates, templates + "/Report Templates");
    set(itRunTemplates, templates + "/Run Templates");
    set(itSampleListTemplates, templates + "/Sample Templates");
    set(itPrefChart, ChartDefault);
    set(itPrefForms, FormsDefault);
    try {
        FindUIDsFromNames();
    } catch (const EEMException&) {
        // No persistence manager: the ids are looked up when the object is loaded or its folders are asked for.
    }
}

void TZDUserProperty::Assign(Rtl::TPersistent* source) {
    if (auto* src = dynamic_cast<TZDUserProperty*>(source)) {
        // The source's getters check the directories and may reset a missing one in the source
        // itself, so the copy starts from values that were just verified.
        FDirExport = src->GetDirectoryExport();
        FDirImport = src->GetDirectoryImport();
        for (int i = 0; i < FolderItemCount; ++i)
            FItems[static_cast<std::size_t>(i)].Name = src->Folder(i);
        FItems[itPrefChart].Name = src->GetPreferencesChart();
        FItems[itPrefForms].Name = src->GetPreferencesForms();
        // Ids are looked up again from the copied names rather than taken from the source. Default
        // names are not copied either.
        FindUIDsFromNames();
    }
    TAppProperty::Assign(source);
}

// Items are stored by id, not by name, so a folder that is renamed or moved is still found after
// the next load. LoadFromStream has to read the same keys.
void TZDUserProperty::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAppProperty::SaveToStream(writer, owner);
    writer->WriteString(FDirExport, "DirExport");
    writer->WriteString(FDirImport, "DirImport");
    for (int i = 0; i < itCount; ++i) writer->WriteString(FItems[static_cast<std::size_t>(i)].UID, Keys[i]);
}

void TZDUserProperty::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                     std::uint16_t version) {
    TAppProperty::LoadFromStream(reader, owner, version);
    FDirExport = reader->ReadString("DirExport", FDirExport);
    FDirImport = reader->ReadString("DirImport", FDirImport);
    // Streams up to version 2 hold names under these keys, later ones hold ids. Mixing them up
    // would put a path where an id is expected.
    if (version <= 2) {
        for (int i = 0; i < itCount; ++i) {
            TUserItem& item = FItems[static_cast<std::size_t>(i)];
            item.Name = reader->ReadString(Keys[i], item.Name);
        }
        // No manager may be reachable during streaming. The names are already in place, so
        // DB_AfterLoad can still resolve the empty ids through FindNamesFromUIDs.
        try {
            FindUIDsFromNames();
        } catch (const EEMException&) {
        }
        return;
    }
    for (int i = 0; i < itCount; ++i) {
        TUserItem& item = FItems[static_cast<std::size_t>(i)];
        item.UID = reader->ReadString(Keys[i], item.UID);
    }
    // Read from the stream but not written by SaveToStream; HideSamplePreferences uses it once and
    // clears it.
    FSamplePreferencesUID = reader->ReadString("PrefSamples", "");
}

void TZDUserProperty::DB_AfterLoad(IPersistenceMgr* mgr) {
    TAppProperty::DB_AfterLoad(mgr);
    // Must come before the forms entry is hidden, because it can replace the id of a missing or
    // damaged preference with that of the default.
    FindNamesFromUIDs();
    HideSamplePreferences();
    if (!FItems[itPrefForms].UID.empty()) HideEntry(FItems[itPrefForms].UID);
}

void TZDUserProperty::HideSamplePreferences() {
    // A stream that named the sample preferences gives their id directly, and the folder scan
    // below is not needed. Clearing the id makes a later call use the scan.
    if (!FSamplePreferencesUID.empty()) {
        HideEntry(FSamplePreferencesUID);
        FSamplePreferencesUID.clear();
        return;
    }
    Intf<IFolder> home = HomeFolder();
    Intf<ISubFolderEntry> prefs = home ? home->GetFolderEntryByName("Preferences") : nullptr;
    Intf<IFolder> folder = prefs ? prefs->GetFolder() : nullptr;
    if (!folder) return;
    for (std::int32_t i = 0; i < folder->GetEntryCount(); ++i) {
        Intf<IObjectEntry> entry = Rtl::Supports<IObjectEntry>(folder->GetEntries(i));
        Intf<IBasePersistenceCapable> pc = Rtl::Supports<IBasePersistenceCapable>(entry);
        if (entry && pc && pc->GetObjClass() == "Sample preferences") HideEntry(entry->GetEntryTargetId());
    }
}

void TZDUserProperty::HideEntry(const std::string& objectId) {
    Intf<IPersistenceMgr> mgr = FindPersistenceMgr();
    // An id may outlive its object, so a missing one is passed over quietly instead of failing the
    // load.
    if (!mgr->ObjectExists(objectId)) return;
    Intf<IFSCapable> obj = Rtl::Supports<IFSCapable>(mgr->LoadObject(objectId, -1));
    Intf<IFolderEntry> entry = obj ? obj->GetBaseFolderEntry() : nullptr;
    if (!entry) return;
    Intf<ISecurityMgr> security = Rtl::Supports<ISecurityMgr>(mgr);
    // Security is off only around Hide. Both the normal and the throwing path turn it on again; a
    // path that skipped this would leave the manager without security checks.
    if (security) security->DisableSecurity();
    try {
        entry->Hide();
    } catch (...) {
        if (security) security->EnableSecurity();
        throw;
    }
    if (security) security->EnableSecurity();
}

// ---- Observer

void TZDUserProperty::Activate() {
    Intf<IPersistenceMgrImpl> impl = Rtl::Supports<IPersistenceMgrImpl>(GetPersistenceMgr());
    if (!impl) return;
    impl->RegisterObserver(static_cast<IPersistenceMgrObserver*>(this));
    // Remembers which manager holds the registration, so Deactivate leaves that one even if
    // GetPersistenceMgr returns another by then. Both methods pass the same interface pointer.
    FObserved = GetPersistenceMgr();
}

void TZDUserProperty::Deactivate() {
    Intf<IPersistenceMgrImpl> impl = Rtl::Supports<IPersistenceMgrImpl>(FObserved ? FObserved : GetPersistenceMgr());
    if (!impl) return;
    impl->UnregisterObserver(static_cast<IPersistenceMgrObserver*>(this));
    FObserved = nullptr;
}

void TZDUserProperty::DB_AfterSave(IPersistenceMgr*, IBasePersistenceCapable* obj) {
    Intf<IFolderEntry> entry = Rtl::Supports<IFolderEntry>(Intf<IBasePersistenceCapable>(obj));
    if (!entry) return;
    const std::string target = entry->GetEntryTargetId();
    // The loop does not stop at the first match, since several items may point to the same object.
    // If "Macros" under "/Users/u1" is saved as "Scripts", the item's name becomes
    // "Users/u1/Scripts/". The id stays the same, so the stored form of this object is unaffected.
    for (int i = 0; i < itCount; ++i) {
        TUserItem& item = FItems[static_cast<std::size_t>(i)];
        if (item.UID.empty() || item.UID != target) continue;
        if (i >= FolderItemCount) {
            if (item.Name != entry->GetName()) item.Name = entry->GetName();
            continue;
        }
        Intf<IFolder> parent = entry->GetParentFolder();
        const std::string name =
            WithoutLeadingSlash((parent ? parent->GetPath("/") : std::string()) + "/" + entry->GetName() + "/");
        if (item.Name != name) item.Name = name;
    }
}

void TZDUserProperty::DB_AfterDelete(IPersistenceMgr*, IBasePersistenceCapable* obj) {
    if (!obj) return;
    const std::string id = obj->GetObjectId();
    for (int i = 0; i < itCount; ++i) {
        TUserItem& item = FItems[static_cast<std::size_t>(i)];
        if (item.UID.empty() || item.UID != id) continue;
        // The item returns to its default name and the id is looked up from it, which also drops
        // the deleted id. If the default does not exist the id stays empty; no folder is created
        // here.
        item.Name = item.DefaultName;
        if (i < FolderItemCount)
            FindUIDFromName(item);
        else
            FindUIDFromPreference(item);
    }
}

} // namespace BaseAppViews
