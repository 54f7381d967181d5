#include "model/impZDUser.h"
#include "model/impAppProperty.h"
#include "model/intAppPropertyContracts.h"
#include "model/intAppPropertyMgr.h"

#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/system/intSchema.h"
#include "platform/core/Format.h"
#include "foundation/util/system/tcSystem.h"
#include "persistence/intQuery.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDFolders.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"
#include "platform/rtl/Owned.h"
#include "model/uModelClassIds.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <utility>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {

// Reported without a dialog, at severity Info.
void ReportSilentText(std::uint32_t errorNo, const std::string& text) {
    try {
        throw EEMException(text, static_cast<std::int32_t>(errorNo), NelkoES_Info);
    } catch (...) {
        ReportSilentException(errorNo, NelkoES_Info, std::current_exception());
    }
}

IQblStreamable* Streamable(IInterface* obj) { return Rtl::Supports<IQblStreamable>(obj).get(); }

// Letters and digits of any script, decided the same way whatever the process locale.
bool IsLetterOrDigit(char32_t c) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (c >= 0xDC00 && c <= 0xDCFF) return false; // a byte that is not UTF-8
    if (utf8) return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
    return Sys::UpperChar(c) != Sys::LowerChar(c);
}

Intf<ISecurityQueryTool> SecurityQueryTool(const Intf<IPersistenceMgr>& mgr) {
    return mgr ? Rtl::Supports<ISecurityQueryTool>(mgr->GetQueryTool("SecurityQueryTool")) : nullptr;
}

} // namespace

// ---- TEMUser

const Rtl::TPropertyTable& TEMUser::PublishedProperties() {
    using P = TEMUser;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("LoginName", [](P& o) { return o.GetLoginName(); },
                      [](P& o, const std::string& v) { o.SetLoginName(v); })
            .Build();
    return table;
}

TEMUser::~TEMUser() {
    // Preferences that outlive the user (in the store's cache) must not call back into it.
    ReleaseUserPreferences();
    if (FMacroButtons) FMacroButtons->Free();
}

void TEMUser::Constructed() {
    FMacroButtons = Rtl::New<Rtl::TStringList>();
    FCredentials = Rtl::As<IEMCredentialList>(
        intDUDuvModelSvc::ExpModel()->CreateObject(&TEMCredentialList::StaticClass(), AsEMRoot(), std::string()));
    TEMSecurityObject::Constructed();
}

void TEMUser::CheckDisabled(const std::string& what) {
    if (!FEnabled)
        throw EEMException(NelkoFmt, "User %s is disabled, cannot change %s", {GetName(), what}, 1212, NelkoES_Warning);
}

void TEMUser::SetHomeFolderPrim(IFolder* folder) {
    CheckDisabled("Home Folder");
    FHomeFolder = folder;
    Intf<IBasePersistenceCapable> pc = Rtl::Supports<IBasePersistenceCapable>(folder);
    FHomeFolderUID = pc ? pc->GetObjectId() : std::string();
}

void TEMUser::SetHomeFolder(IFolder* folder) {
    if (Rtl::Supports<IInterface>(folder) == Rtl::Supports<IInterface>(FHomeFolder)) return;
    SetHomeFolderPrim(folder);
    Modified(Self(), "HomeFolder", mtUpdate);
}

void TEMUser::SetHidden(bool value) {
    if (value == FHidden) return;
    CheckDisabled("Hidden");
    FHidden = value;
    Modified(Self(), "Hidden", mtUpdate);
}

void TEMUser::SetIsSystemAdmin(bool value) {
    if (value == FIsSystemAdmin) return;
    CheckDisabled("IsSystemAdmin");
    FIsSystemAdmin = value;
    Modified(Self(), "IsSystemAdmin", mtUpdate);
}

bool TEMUser::IsValidLoginName(const std::string& name, std::string& message) {
    message.clear();
    if (name.empty()) {
        message = "Login name cannot be blank.";
        return false;
    }
    std::size_t characters = 0;
    bool allowed = true;
    for (std::size_t pos = 0; pos < name.size();) {
        const Sys::Utf8Char ch = Sys::DecodeUtf8(name, pos);
        pos += ch.Length ? ch.Length : 1;
        ++characters;
        if (!(IsLetterOrDigit(ch.Code) || ch.Code == U' ' || ch.Code == U'_')) allowed = false;
    }
    if (characters >= 65) {
        message = "Login name must be 64 or fewer characters.";
        return false;
    }
    if (!allowed) {
        message = "Login name must only have alpha-numeric or underscore characters, or blanks.";
        return false;
    }
    return true;
}

std::string TEMUser::CalcLoginName(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void TEMUser::SetLoginName(const std::string& value) {
    if (value == FLoginName) return;
    std::string reason;
    if (!IsValidLoginName(value, reason)) throw EEMException(reason, 1216, NelkoES_Warning);
    if (Intf<ISecurityMgr> security = Rtl::Supports<ISecurityMgr>(FPersistenceMgr);
        security && !security->CanRename(static_cast<IPersistenceCapable*>(this)))
        throw EEMException(NelkoFmt, "User \"%s\"'s name cannot be changed.", {GetName()}, 1214, NelkoES_Info);
    CheckDisabled("UserName");
    if (Intf<ISecurityQueryTool> tool = SecurityQueryTool(FPersistenceMgr); tool && tool->LoginNameUsed(value))
        throw EEMException(NelkoFmt, "Login name %s is already used. Login names must be unique.", {value}, 1215,
                           NelkoES_Info);
    FLoginName = value;
    Modified(Self(), "Username", mtUpdate);
}

bool TEMUser::CanDelete() {
    std::string reason;
    return CanDelete(reason);
}

bool TEMUser::CanDelete(std::string& reason) {
    reason.clear();
    const std::string name = GetName();
    if (FHidden) {
        reason = name + " cannot be deleted.";
        return false;
    }
    if (FIsSystemAdmin) {
        reason = "The system administrator cannot be deleted.";
        return false;
    }
    if (Intf<IFolder> home = FPersistenceMgr ? GetHomeFolder() : nullptr; home && home->GetEntryCount() > 0) {
        reason = name + "'s home folder is not empty.";
        if (FEnabled) reason += "  You must disable " + name + "'s access to delete their default folders";
        return false;
    }
    if (!FPersistenceMgr) {
        reason = name + " has no persistence manager";
        return false;
    }
    Intf<ISecurityQueryTool> tool = SecurityQueryTool(FPersistenceMgr);
    if (tool) {
        try {
            if (tool->UserObjectCount(FUID) >= 1) {
                reason = "There are objects belonging to " + name + ".";
                return false;
            }
        } catch (const EBadQuery&) {
            reason = "Unable to see if " + name + " owns any objects.  Please Update the Query Metadata";
            return false;
        }
    }
    return true;
}

void TEMUser::Activate(IQASubject* subject) {
    if (!FActive) {
        FSubject = subject;
        if (FSubject) FSubject->AddPrincipal("User", GetName(), "Experiment Model User");
        FActive = true;
    }
    if (FLoginAttempts > 0) {
        FLoginAttempts = 0;
        Modified(Self(), "LoginTries", mtUpdate);
    }
}

void TEMUser::Deactivate() {
    if (!FActive) return;
    FActive = false;
    FSubject = nullptr;
    FPreferencesProperty = nullptr;
    if (Intf<IZDUserProperty> prefs = ReleaseUserPreferences()) prefs->Deactivate();
}

Intf<IZDUserProperty> TEMUser::ReleaseUserPreferences() {
    Intf<IZDUserProperty> prefs = std::exchange(FUserPreferences, nullptr);
    if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(prefs))
        root->RemoveModifiedHandler(TModificationEvent::Bind<&TEMUser::HandleUserPrefChange>(this));
    return prefs;
}

void TEMUser::HandleUserPrefChange(Rtl::TObject*, IEMRoot*, const std::string&, TModificationType type) {
    if (type != mtUpdate || !FUserPreferences) return;
    // The notice comes from the preferences' setter: what cannot be loaded now is reported, not thrown at it.
    try {
        Intf<IZDUserProperty> prefs = FUserPreferences;
        FollowNamedPreference(prefs->GetPreferencesChart(), prefs->GetPreferencesChartGUI());
        FollowNamedPreference(prefs->GetPreferencesForms(), IZDFormsProperty::IID);
    } catch (const Rtl::Exception&) {
        ReportSilentException(0, NelkoES_Warning, std::current_exception());
    }
}

void TEMUser::FollowNamedPreference(const std::string& name, const Rtl::TGUID& kind) {
    if (name.empty()) return;
    for (const auto& p : FPreferences)
        if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(p); named && named->GetName() == name) return;
    auto isOfKind = [&](IAppProperty* p) {
        void* answer = nullptr;
        if (!p || p->QueryInterface(kind, &answer) != Rtl::S_OK) return false;
        static_cast<Rtl::IInterface*>(answer)->_Release();
        return true;
    };
    for (std::size_t i = FPreferences.size(); i-- > 0;) {
        if (!isOfKind(FPreferences[i].get())) continue;
        Intf<IAppProperty> dropped = FPreferences[i];
        FPreferences.erase(FPreferences.begin() + static_cast<std::ptrdiff_t>(i));
        if (!FPreferencesProperty) continue;
        Intf<IAppProperties> listed = FPreferencesProperty->GetProperties();
        for (std::int32_t k = listed->GetCount(); k-- > 0;)
            if (listed->GetItems(k).get() == dropped.get()) listed->Delete(k);
    }
    GetPreferenceByName(name);
}

namespace {
const char* const ActiveUserPath = "/System/ActiveUser";
} // namespace

void TEMUser::AfterLogin() {
    // The user's preferences follow the folders they name; the chart and form preferences they name are fetched
    // (made when missing). Without the preference classes (a program without the application services) there
    // are none.
    try {
        ReleaseUserPreferences();
        FUserPreferences = Rtl::Supports<IZDUserProperty>(GetPreferenceByName("User preferences"));
        if (FUserPreferences) {
            FUserPreferences->Activate();
            if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FUserPreferences))
                root->AddModifiedHandler(TModificationEvent::Bind<&TEMUser::HandleUserPrefChange>(this));
            GetPreferenceByName(FUserPreferences->GetPreferencesChart());
            GetPreferenceByName(FUserPreferences->GetPreferencesForms());
        }
    } catch (const Rtl::Exception&) {
        ReportSilentException(0, NelkoES_Warning, std::current_exception());
    }
    FOwnsActiveUserProperty = AppPropertyMgr()->IndexOfPath(ActiveUserPath) < 0;
    if (!FOwnsActiveUserProperty) return;
    if (!FPreferencesProperty) {
        Intf<TAppProperty> preferences(Rtl::New<TAppProperty>());
        preferences->SetName("Preferences");
        for (const auto& p : FPreferences) preferences->GetProperties()->Add(p.get(), false);
        FPreferencesProperty = Intf<IAppProperty>(static_cast<IAppProperty*>(preferences.get()));
    }
    AppPropertyMgr()->Register(ActiveUserPath, "Active user's property", FPreferencesProperty.get());
}

void TEMUser::BeforeLogout() {
    // The windows' state is stored before the preferences stop observing the store.
    if (FUserPreferences) {
        Intf<IZDUserProperty> prefs = ReleaseUserPreferences();
        try {
            intFormProperties::FormPropertyMgr()->SaveFormPreferences();
        } catch (const Rtl::Exception&) {
            ReportSilentException(0, NelkoES_Warning, std::current_exception());
        }
        prefs->Deactivate();
    }
    if (!FOwnsActiveUserProperty) return;
    FOwnsActiveUserProperty = false;
    AppPropertyMgr()->Unregister(ActiveUserPath);
}

void TEMUser::LoginFailed() {
    if (FHidden) return;
    ++FLoginAttempts;
    Modified(Self(), "LoginTries", mtUpdate);
}

void TEMUser::Disable() {
    FEnabled = false;
    Modified(Self(), "Enabled", mtUpdate);
}

void TEMUser::Enable() {
    if (FEnabled) return;
    FEnabled = true;
    Modified(Self(), "Enabled", mtUpdate);
    FLoginAttempts = 0;
}

Intf<IFolder> TEMUser::AddFolder(IFolder* parent, const std::string& name, const std::vector<std::string>& categories) {
    const std::string uid = GetUID();
    if (Intf<ISubFolderEntry> existing = parent->GetFolderEntryByName(name)) {
        Intf<IBasePersistenceCapable> pc = Rtl::As<IBasePersistenceCapable>(Intf<ISubFolderEntry>(existing));
        Intf<IFolder> folder = existing->GetFolder();
        const std::string owner = Rtl::As<IBasePersistenceCapable>(folder)->GetOwnerId();
        if (owner != uid)
            throw EFolderSystem(NelkoFmt, "%s already has a folder named %s",
                                {Rtl::As<IBasePersistenceCapable>(Intf<IFolder>(parent))->GetName(), name}, 1941,
                                NelkoES_Warning);
        const TEntryAttributes attributes = existing->GetAttributes();
        if (!attributes.Contains(eaDefault))
            Rtl::As<IFolderEntryImpl>(existing)->SetAttributes(attributes + TEntryAttributes{eaDefault});
        (void)pc;
        return folder;
    }
    Intf<IFolder> folder = parent->AddSubFolder(name, false, "");
    Intf<IPersistenceMgrImpl> impl = Rtl::As<IPersistenceMgrImpl>(FPersistenceMgr);
    FPersistenceMgr->LockFolder(folder.get(), lmWrite);
    try {
        std::vector<std::string> all{"Folder"};
        all.insert(all.end(), categories.begin(), categories.end());
        folder->IncludeCategories(all);
        Rtl::As<IFolderImpl>(folder)->SetIsUserDefaultFolder(true);
        Rtl::As<IBasePCImpl>(folder)->SetOwnerId(uid);
        impl->SaveFolder(folder.get());
    } catch (...) {
        if (FPersistenceMgr->GetConnected()) FPersistenceMgr->UnlockFolder(folder.get());
        throw;
    }
    if (FPersistenceMgr->GetConnected()) FPersistenceMgr->UnlockFolder(folder.get());
    Intf<ISubFolderEntry> entry = folder->GetEntry();
    Rtl::As<IBasePCImpl>(entry)->SetOwnerId(uid);
    Rtl::As<IFolderEntryImpl>(entry)->SetAttributes(entry->GetAttributes() + TEntryAttributes{eaDefault});
    return folder;
}

void TEMUser::SetupDefaultFolders() {
    Intf<IFolderSystem> fs = FPersistenceMgr ? FPersistenceMgr->GetFolderSystem() : nullptr;
    Intf<IFolder> root = fs ? fs->GetRoot() : nullptr;
    if (!root)
        throw EEMException(NelkoFmt, "The default folders of %s need the folder system of a persistence manager.",
                           {GetName()}, 1213, NelkoES_Warning);
    const std::vector<std::string> templates{"Template", "Macro"};
    const std::vector<std::string> experiments{"Experiment"};
    Intf<IFolder> home = AddFolder(root.get(), GetName(), {});
    AddFolder(home.get(), intDUDuvProvider::ExperimentFolderName(), experiments);
    AddFolder(home.get(), "Macros", templates);
    Intf<IFolder> templateFolder = AddFolder(home.get(), "Templates", templates);
    for (const char* name : {"Run Templates", "Analysis Templates", "Report Templates", "Sample Templates", "Subset Templates"})
        AddFolder(templateFolder.get(), name, templates);
    Intf<IFolder> special = AddFolder(home.get(), "Special Data", experiments);
    for (const char* name : {"CCC", "Std Curve", "Melt Std"}) AddFolder(special.get(), name, experiments);
    AddFolder(special.get(), "Query", {"Query"});
    AddFolder(home.get(), "Preferences", {"Preferences"});
    if (Rtl::Supports<IInterface>(home) != Rtl::Supports<IInterface>(FHomeFolder)) {
        FHomeFolder = home;
        FHomeFolderUID = Rtl::As<IBasePersistenceCapable>(home)->GetObjectId();
        Modified(Self(), "HomeFolder", mtUpdate);
    }
}

Intf<IFolder> TEMUser::GetHomeFolder() {
    if (!FHomeFolder && !FHomeFolderUID.empty() && FPersistenceMgr)
        if (Intf<IFolderSystem> fs = FPersistenceMgr->GetFolderSystem())
            if (Intf<IFolder> root = fs->GetRoot()) {
                Intf<ISubFolderEntry> entry = Rtl::Supports<ISubFolderEntry>(root->GetEntryByTargetUID(FHomeFolderUID));
                FHomeFolder = entry ? entry->GetFolder() : nullptr;
            }
    return FHomeFolder;
}

void TEMUser::DoSetName(const std::string& value) {
    TEMSecurityObject::DoSetName(value);
    FEnabledAtLastSave = FEnabled;
    // The home folder follows the user's name (a folder already resolved: no folder is loaded while naming).
    if (!FHomeFolder || !FPersistenceMgr) return;
    Intf<ISubFolderEntry> entry = FHomeFolder->GetEntry();
    Intf<IFolder> parent = FHomeFolder->GetParentFolder();
    if (!entry || !parent || entry->GetName() == value) return;
    Intf<ISecurityMgr> security = Rtl::Supports<ISecurityMgr>(FPersistenceMgr);
    if (security) security->DisableSecurity();
    try {
        parent->RenameEntry(entry.get(), value);
    } catch (...) {
        if (security) security->EnableSecurity();
        throw;
    }
    if (security) security->EnableSecurity();
}

Intf<IAppProperty> TEMUser::GetPreferenceByName(const std::string& name) {
    for (const auto& p : FPreferences)
        if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(p); named && named->GetName() == name) return p;
    Intf<IFolder> home = GetHomeFolder();
    Intf<ISubFolderEntry> folderEntry = home ? home->GetFolderEntryByName("Preferences") : nullptr;
    Intf<IFolder> folder = folderEntry ? folderEntry->GetFolder() : nullptr;
    if (!folder) return nullptr;
    Intf<IAppProperty> result;
    if (Intf<IObjectEntry> entry = folder->GetObjectEntryByName(name)) {
        Intf<IInterface> obj;
        try {
            obj = entry->GetTargetObject();
        } catch (const Rtl::Exception& e) {
            const std::string renamed = name + " (unable to load)";
            folder->RenameEntry(entry.get(), renamed);
            ReportSilentText(1369, Core::Format("Preference object named \"%s\" could not be loaded. Renamed to \"%s\" and new "
                                     "preference created using the default values. The reason for the failure was \"%s\".",
                                     {name, renamed, std::string(e.Message())}));
        }
        if (obj) {
            result = Rtl::Supports<IAppProperty>(obj);
            if (!result) {
                const std::string renamed = name + " (wrong type)";
                folder->RenameEntry(entry.get(), renamed);
                ReportSilentText(1370, Core::Format("Preference object named \"%s\" is of the wrong type. Renamed to \"%s\" and "
                                         "new preference created using the default values.",
                                         {name, renamed}));
            }
        }
    }
    if (!result) {
        try {
            Intf<IObjectClass> cls = Schema()->FindObjectClass(name);
            if (cls && cls->GetCategory() == "Preferences") {
                Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(cls.get(), nullptr, name);
                result = Rtl::Supports<IAppProperty>(made);
                if (result) {
                    Rtl::As<IEMPersistent>(made)->ClearOwner();
                    if (Intf<IBasePCImpl> impl = Rtl::Supports<IBasePCImpl>(made)) impl->SetOwnerId(GetUID());
                    folder->AddEntry(made.get(), "");
                }
            }
        } catch (const Rtl::Exception&) {
            ReportSilentException(0, NelkoES_Warning, std::current_exception());
            result = nullptr;
        }
    }
    if (result) {
        FPreferences.push_back(result);
        if (FPreferencesProperty) FPreferencesProperty->GetProperties()->Add(result.get(), false);
    }
    return result;
}

void TEMUser::HandleNeedPasswordDays(std::int32_t& days) {
    days = 30;
    if (!FPersistenceMgr) return;
    if (Intf<ISecurityMgr> security = Rtl::Supports<ISecurityMgr>(FPersistenceMgr))
        if (Intf<IEMSecurityPolicy> policy = security->GetSecurityPolicy())
            if (Intf<IPasswordDaysSettings> settings = policy->GetPasswordDaysSettings())
                days = settings->GetDaysBeforeChange();
}

void TEMUser::PreparePasswordCredential(IInterface* credential) {
    if (Intf<IPasswordCredential> password = Rtl::Supports<IPasswordCredential>(credential)) {
        password->SetNeedPasswordDays(TNeedPasswordDaysEvent::Bind<&TEMUser::HandleNeedPasswordDays>(this));
        if (FHidden)
            if (Intf<IPasswordCredentialImpl> impl = Rtl::Supports<IPasswordCredentialImpl>(credential);
                impl && !impl->GetPasswordNonExpiring())
                impl->SetPasswordNonExpiring();
    }
}

void TEMUser::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMSecurityObject::DoModified(target, propertyName, type);
    if (type != mtInsert || !target) return;
    if (Intf<IPasswordCredential> password = Rtl::Supports<IPasswordCredential>(target))
        password->SetNeedPasswordDays(TNeedPasswordDaysEvent::Bind<&TEMUser::HandleNeedPasswordDays>(this));
    if (Intf<ICredentialSetup> setup = Rtl::Supports<ICredentialSetup>(target)) setup->Initialize(this);
}

void TEMUser::DoClear(bool notify, bool deep) {
    TEMSecurityObject::DoClear(notify, deep);
    FLoginName.clear();
    FIsSystemAdmin = false;
    if (deep) Rtl::As<IEMList>(FCredentials)->Clear(notify, deep);
}

void TEMUser::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    FUpgraded = false;
    FLoginName = reader->ReadString("Username", FLoginName);
    if (version > 1) FIsSystemAdmin = reader->ReadBoolean("IsSystemAdmin", FIsSystemAdmin);
    if (version > 6)
        FEnabled = reader->ReadBoolean("Enabled", FEnabled);
    else if (version >= 3)
        FEnabled = !reader->ReadBoolean("Deleted", !FEnabled);
    const std::string home = reader->ReadString("HomeFolder", FHomeFolderUID);
    if (home != FHomeFolderUID) FHomeFolder = nullptr;
    FHomeFolderUID = home;
    if (version > 4) FHidden = reader->ReadBoolean("HiddenUser", FHidden);
    FEnabledAtLastSave = FEnabled;
    reader->ReadStrings(FMacroButtons, "MacroButtons");

    std::string hash;
    double date = Rtl::Now();
    if (version < 8) {
        FUpgraded = true;
        const std::string plain = reader->ReadString("Password", "");
        hash = intCredentials::HashPassword(plain);
    } else if (version <= 9) {
        hash = reader->ReadString("PasswordHash", "");
    }
    if (version == 9) {
        double iso = 0;
        if (uZDSystem::ReadISODateTime(reader, iso, "PasswordDate"))
            date = iso;
        else
            date = reader->ReadDateTime("PasswordDate", Rtl::Now());
    }
    Intf<IEMList> credentials = Rtl::As<IEMList>(FCredentials);
    if (version > 9) {
        reader->ReadObject(Streamable(FCredentials.get()), this, "Credentials");
        for (std::int32_t i = 0; i < credentials->GetCount(); ++i) PreparePasswordCredential(credentials->GetItems(i).get());
    } else {
        const bool expired = reader->ReadBoolean("PasswordExpired", false);
        Intf<IEMRoot> created = intDUDuvModelSvc::ExpModel()->CreateObject("PasswordCred", AsEMRoot(), std::string());
        Intf<IPasswordCredential> password = Rtl::As<IPasswordCredential>(created);
        password->SetupCredential(hash, date, expired, FHidden);
        credentials->Add(created.get(), false);
        PreparePasswordCredential(created.get());
    }
    FLoginAttempts = reader->ReadInteger("LoginTries", FLoginAttempts);
}

void TEMUser::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    writer->WriteString(FLoginName, "Username");
    writer->WriteBoolean(FIsSystemAdmin, "IsSystemAdmin");
    writer->WriteString(FHomeFolderUID, "HomeFolder");
    writer->WriteBoolean(FHidden, "HiddenUser");
    writer->WriteBoolean(FEnabled, "Enabled");
    writer->WriteStringlist(FMacroButtons, "MacroButtons");
    writer->WriteObject(Streamable(FCredentials.get()), this, "Credentials");
    writer->WriteInteger(FLoginAttempts, "LoginTries");
    FUpgraded = false;
    FEnabledAtLastSave = FEnabled;
}

// ---- TEMUserContainer

TEMUserContainer::~TEMUserContainer() {
    if (FUserUIDs) FUserUIDs->Free();
}

void TEMUserContainer::Constructed() {
    FUserUIDs = Rtl::New<Rtl::TStringList>();
    TEMSecurityObject::Constructed();
}

bool TEMUserContainer::MoveUserUID(std::int32_t newIndex, const std::string& uid) {
    const int index = FUserUIDs->IndexOf(uid);
    if (newIndex >= FUserUIDs->Count() || newIndex < 0 || index < 0) return false;
    FUserUIDs->Move(index, newIndex);
    return true;
}

void TEMUserContainer::BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::BeforeLoad(reader, owner, version);
    FUserUIDs->Clear();
}

void TEMUserContainer::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    if (LoadUIDs(version)) reader->ReadStrings(FUserUIDs, "UserUID");
}

void TEMUserContainer::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    writer->WriteStringlist(FUserUIDs, "UserUID");
}

// ---- TEMRole

void TEMRole::SetSystemRole(bool value) {
    if (value == FSystemRole) return;
    FSystemRole = value;
    Modified(Self(), "SystemRole", mtUpdate);
}

void TEMRole::SetHidden(bool value) {
    if (value == FHidden) return;
    FHidden = value;
    Modified(Self(), "HiddenRole", mtUpdate);
}

void TEMRole::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMUserContainer::LoadFromStream(reader, owner, version);
    FSystemRole = version >= 3 ? reader->ReadBoolean("SystemRole", FSystemRole) : false;
    FHidden = version >= 6 ? reader->ReadBoolean("HiddenRole", FHidden) : false;
}

void TEMRole::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMUserContainer::SaveToStream(writer, owner);
    writer->WriteBoolean(FSystemRole, "SystemRole");
    writer->WriteBoolean(FHidden, "HiddenRole");
}

// ---- TRelationship

TRelationship::TRelationship(const std::string& userId, const std::string& containerId) {
    if (userId.empty())
        throw EEMException(NelkoFmt, "%s.CreateRelationship: aUserID cannot be blank", {std::string(ClassName())}, 1223,
                           NelkoES_Warning);
    if (containerId.empty())
        throw EEMException(NelkoFmt, "%s.CreateRelationship: aContainerID cannot be blank", {std::string(ClassName())},
                           1224, NelkoES_Warning);
    FUserID = userId;
    FContainerID = containerId;
}

void TRelationship::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    FUserID = reader->ReadString("UserID", FUserID);
    FContainerID = reader->ReadString("ContainerID", FContainerID);
}

void TRelationship::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    writer->WriteString(FUserID, "UserID");
    writer->WriteString(FContainerID, "ContainerID");
}

// ---- TEMUserContainerRelationships

void TEMUserContainerRelationships::Constructed() {
    FRelationships = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("EMList", AsEMRoot(), std::string()));
    FRelationships->SetOwnsItems(true);
    TEMSecurityObject::Constructed();
}

Intf<IRelationship> TEMUserContainerRelationships::Item(std::int32_t index) {
    return Rtl::Supports<IRelationship>(FRelationships->GetItems(index));
}

std::int32_t TEMUserContainerRelationships::IndexOf(const std::string& userUID, const std::string& containerUID) {
    for (std::int32_t i = 0; i < FRelationships->GetCount(); ++i)
        if (Intf<IRelationship> r = Item(i); r && r->GetUserID() == userUID && r->GetContainerID() == containerUID)
            return i;
    return -1;
}

void TEMUserContainerRelationships::AddRelationship(const std::string& userUID, const std::string& containerUID) {
    const std::string cls(ClassName());
    if (userUID.empty())
        throw EEMException(NelkoFmt, "%s.AddRelationship: aUserUID cannot be blank", {cls}, 1218, NelkoES_Warning);
    if (containerUID.empty())
        throw EEMException(NelkoFmt, "%s.AddRelationship: aContainerUID cannot be blank", {cls}, 1219, NelkoES_Warning);
    if (IndexOf(userUID, containerUID) != -1)
        throw EEMException(NelkoFmt, "A relationship with the UserID \"%s\" and the Container ID \"%s\" already exists",
                           {userUID, containerUID}, 1220, NelkoES_Warning);
    Intf<IEMRoot> relationship(static_cast<IEMRoot*>(Rtl::New<TRelationship>(userUID, containerUID)->AsEMRoot()));
    SetupChildModification(relationship.get());
    FRelationships->Add(relationship.get(), true);
}

void TEMUserContainerRelationships::DeleteRelationship(const std::string& userUID, const std::string& containerUID) {
    const std::int32_t index = IndexOf(userUID, containerUID);
    if (index == -1)
        throw EEMException(NelkoFmt, "A Relationship with UserID \"%s\" and ContainerID \"%s\" does not exist",
                           {userUID, containerUID}, 1221, NelkoES_Warning);
    FRelationships->Delete(index, true);
}

void TEMUserContainerRelationships::DeleteUser(const std::string& userUID) {
    if (userUID.empty())
        throw EEMException(NelkoFmt, "%s.DeleteUser:  aUserUID cannot be blank", {std::string(ClassName())}, 1222,
                           NelkoES_Warning);
    for (std::int32_t i = FRelationships->GetCount() - 1; i >= 0; --i)
        if (Intf<IRelationship> r = Item(i); r && r->GetUserID() == userUID) FRelationships->Delete(i, true);
}

void TEMUserContainerRelationships::DeleteContainer(const std::string& containerUID) {
    for (std::int32_t i = FRelationships->GetCount() - 1; i >= 0; --i)
        if (Intf<IRelationship> r = Item(i); r && r->GetContainerID() == containerUID) FRelationships->Delete(i, true);
}

std::int32_t TEMUserContainerRelationships::GetUserCount(const std::string& containerUID) {
    if (containerUID.empty())
        throw Rtl::EAssertionFailed(std::string(ClassName()) + " .GetUserCount: aContainerUID cannot be blank");
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < FRelationships->GetCount(); ++i)
        if (Intf<IRelationship> r = Item(i); r && r->GetContainerID() == containerUID) ++count;
    return count;
}

void TEMUserContainerRelationships::GetUserRelationships(const std::string& userUID, Rtl::TStrings* list) {
    if (userUID.empty())
        throw Rtl::EAssertionFailed(std::string(ClassName()) + " .GetUserRelationship: aUserUID cannot be blank");
    list->Clear();
    for (std::int32_t i = 0; i < FRelationships->GetCount(); ++i)
        if (Intf<IRelationship> r = Item(i); r && r->GetUserID() == userUID) list->Add(r->GetContainerID());
}

void TEMUserContainerRelationships::GetContainerRelationships(const std::string& containerUID, Rtl::TStrings* list) {
    if (containerUID.empty())
        throw Rtl::EAssertionFailed(std::string(ClassName()) + " .GetContainerRelationships: aContainerUID cannot be blank");
    list->Clear();
    for (std::int32_t i = 0; i < FRelationships->GetCount(); ++i)
        if (Intf<IRelationship> r = Item(i); r && r->GetContainerID() == containerUID) list->Add(r->GetUserID());
}

bool TEMUserContainerRelationships::HasRelationship(const std::string& userUID, const std::string& containerUID) {
    return IndexOf(userUID, containerUID) != -1;
}

bool TEMUserContainerRelationships::UsersShareRelationship(const std::string& firstUserUID,
                                                           const std::string& secondUserUID) {
    if (firstUserUID.empty())
        throw Rtl::EAssertionFailed(std::string(ClassName()) + ".UsersShareRelationship: aUser1 cannot be blank.");
    if (secondUserUID.empty())
        throw Rtl::EAssertionFailed(std::string(ClassName()) + ".UsersShareRelationship: aUser2 cannot be blank.");
    Rtl::TOwned<Rtl::TStringList> first = Rtl::NewOwned<Rtl::TStringList>();
    Rtl::TOwned<Rtl::TStringList> second = Rtl::NewOwned<Rtl::TStringList>();
    GetUserRelationships(firstUserUID, first.get());
    GetUserRelationships(secondUserUID, second.get());
    for (int i = 0; i < first->Count(); ++i)
        if (second->IndexOf(first->Get(i)) >= 0) return true;
    return false;
}

void TEMUserContainerRelationships::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::AfterLoad(reader, owner, version);
    for (std::int32_t i = FRelationships->GetCount() - 1; i >= 0; --i)
        if (Intf<IRelationship> r = Item(i); !r || r->GetUserID().empty()) FRelationships->Delete(i, false);
}

void TEMUserContainerRelationships::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    reader->ReadObject(Streamable(FRelationships.get()), this, "Relationships");
}

void TEMUserContainerRelationships::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    writer->WriteObject(Streamable(FRelationships.get()), this, "Relationships");
}

// ---- TUserAccess

const Rtl::TPropertyTable& TUserAccess::PublishedProperties() {
    using P = TUserAccess;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .ReadOnly("AccessFailure", [](P& o) { return o.GetAccessFailure(); })
            .ReadOnly("Host", [](P& o) { return o.GetHost(); })
            .Property("LoginTime", Rtl::BuiltinTypeInfo(Rtl::btDateTime), [](P& o) { return o.GetLoginTime(); },
                      [](P& o, double v) { o.SetLoginTime(v); })
            .ReadOnly("LoginTimeStr", [](P& o) { return o.GetLoginTimeStr(); })
            .Property("LogoutTime", Rtl::BuiltinTypeInfo(Rtl::btDateTime), [](P& o) { return o.GetLogoutTime(); },
                      [](P& o, double v) { o.SetLogoutTime(v); })
            .ReadOnly("LogoutTimeStr", [](P& o) { return o.GetLogoutTimeStr(); })
            .Build();
    return table;
}

void TUserAccess::Initialize(const std::string& name, TUserAccessFailure failure) {
    FHost = tcSystem::ComputerName();
    SetName(name);
    FAccessFailure = failure;
}

void TUserAccess::SetLoginTime(double value) {
    if (value == FLoginTime) return;
    FLoginTime = value;
    Modified(Self(), "LoginTime", mtUpdate);
}

void TUserAccess::SetLogoutTime(double value) {
    if (value == FLogoutTime) return;
    FLogoutTime = value;
    Modified(Self(), "LogoutTime", mtUpdate);
}

std::string TUserAccess::GetLoginTimeStr() { return FLoginTime > 0 ? Rtl::DateTimeToStr(FLoginTime) : std::string(); }
std::string TUserAccess::GetLogoutTimeStr() { return FLogoutTime > 0 ? Rtl::DateTimeToStr(FLogoutTime) : std::string(); }

void TUserAccess::DoClear(bool notify, bool deep) {
    TEMSecurityObject::DoClear(notify, deep);
    FLoginTime = 0;
    FLogoutTime = 0;
    FAccessFailure = acNone;
    FHost.clear();
}

void TUserAccess::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    FLoginTime = reader->ReadDateTime("LoginTime", FLoginTime);
    FLogoutTime = reader->ReadDateTime("LogoutTime", FLogoutTime);
    if (version > 1)
        FAccessFailure = static_cast<TUserAccessFailure>(
            reader->ReadEnum(Rtl::TypeInfo<TUserAccessFailure>(), "AccessFailure", FAccessFailure));
    else
        FAccessFailure = reader->ReadBoolean("InvalidPassword", false) ? acInvalidPassword : acNone;
    FHost = reader->ReadString("Host", FHost);
}

void TUserAccess::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    writer->WriteDateTime(FLoginTime, "LoginTime");
    writer->WriteDateTime(FLogoutTime, "LogoutTime");
    writer->WriteEnum(Rtl::TypeInfo<TUserAccessFailure>(), FAccessFailure, "AccessFailure");
    writer->WriteString(FHost, "Host");
}

namespace {
const Rtl::TClassRegistrar RegisterUserClass(TEMUser::StaticClass());
const Rtl::TClassRegistrar RegisterGroupClass(TEMGroup::StaticClass());
const Rtl::TClassRegistrar RegisterRoleClass(TEMRole::StaticClass());
const Rtl::TClassRegistrar RegisterRelationshipsClass(TEMUserContainerRelationships::StaticClass());
const Rtl::TClassRegistrar RegisterRelationshipClass(TRelationship::StaticClass());
const Rtl::TClassRegistrar RegisterUserAccessClass(TUserAccess::StaticClass());
const TModelClassIdsRegistrar UserAccessClassIds({{"UserAccess", "User Access", "Other", &TUserAccess::StaticClass()}});
// The display texts of the access failures' integer constants.
const Rtl::TIdentMapEntry AccessFailureTexts[] = {
    {0, "Invalid Password"}, {1, "User Access Disabled"}, {2, "Invalid User Name"}, {3, ""}};
const Rtl::TIntegerConstsRegistrar AccessFailureConsts(
    Rtl::TypeInfo<TUserAccessFailure>(),
    [](std::string_view ident, std::int64_t& value) {
        return Rtl::IdentToInt(ident, value, AccessFailureTexts, std::size(AccessFailureTexts));
    },
    [](std::int64_t value, std::string& ident) {
        return Rtl::IntToIdent(value, ident, AccessFailureTexts, std::size(AccessFailureTexts));
    });
} // namespace

} // namespace BaseModel
