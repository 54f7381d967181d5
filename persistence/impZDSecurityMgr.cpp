/*
 * Decides who may log in to the object database and what that user may do with each object, and
 * keeps the users, roles, groups and security policy behind those decisions. Login registers this
 * object as a database observer, loads the lists and policy from the admin folders, asks other
 * packages for their needs through published articles, then picks the active user and the policy
 * entry of that user's role. Permission checks arrive through handlers registered at login and end
 * in GetAccessRights, while the DB_ hooks veto saves and deletes by throwing and keep the lists in
 * step. Logout clears this shared state again.
 */
#include "persistence/impZDSecurityMgr.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "persistence/impSecurityMgrArticles.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Format.h"
#include "platform/rtl/Exceptions.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/TextCase.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <sys/stat.h>

#include <algorithm>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseStore {

namespace {

// This text is both what GetUserRole returns for an owner without a role and the key under which
// the policy stores the entry item for such owners. Changing it would leave items in existing
// databases that FindItem no longer matches.
constexpr const char* NoRole = "Users with no Role";
constexpr const char* Author = "SecurityMgr";
// Sets the ten lowest bits. GetAccessRights hands this set out when checking is off and for model
// objects that have not been saved yet, then takes single rights away from it.
const TAccessTypeSet FullSet = TAccessTypeSet::FromBits(0x3FF);

Intf<IBasePersistenceCapable> BasePCOf(IInterface* obj) { return Rtl::Supports<IBasePersistenceCapable>(obj); }
// Tries the loaded object first, then a merely named object, then a proxy, so a name can be had
// without loading the target. An object with none of the three interfaces gives an empty string,
// which callers compare like any other name.
std::string NameOf(IInterface* obj) {
    if (Intf<IBasePersistenceCapable> pc = BasePCOf(obj)) return pc->GetName();
    if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(obj)) return named->GetName();
    if (Intf<IPersistentProxy> proxy = Rtl::Supports<IPersistentProxy>(obj)) return proxy->GetName();
    return {};
}
std::string IdOf(IInterface* obj) {
    Intf<IBasePersistenceCapable> pc = BasePCOf(obj);
    return pc ? pc->GetObjectId() : std::string();
}

// Reports a problem without interrupting the caller. The installed error handler gets it first;
// the debug output is used just when there is no system object or it has no handler, so one
// message is not written twice.
void SilentText(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::string& text) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, severity, text, 0);
            return;
        }
    Core::OutputDebugString(Core::Format("Error %d: %s", {static_cast<std::int32_t>(errorNo), text}));
}

// Must be called from inside a catch block: the bare throw raises the exception being handled
// again so that its type can be sorted out here. With no exception in flight, that throw would end
// the program. Exceptions outside the Rtl family are swallowed without a report.
void SilentCurrent(std::uint32_t errorNo) {
    try {
        throw;
    } catch (const Rtl::Exception& e) {
        SilentText(errorNo ? errorNo : 0, NelkoES_Warning, e.Message());
    } catch (...) {
    }
}

// Switches the manager's own checks off for a scope and back on when it ends, also when an
// exception leaves the scope. Scopes nest, since SaveObject opens one inside callers that already
// hold one, so each DisableSecurity must stay paired with one EnableSecurity. Copying is forbidden
// because a copy would enable security a second time.
class TChecksOff {
public:
    explicit TChecksOff(TSecurityMgr* mgr) : FMgr(mgr) { FMgr->DisableSecurity(); }
    ~TChecksOff() { FMgr->EnableSecurity(); }
    TChecksOff(const TChecksOff&) = delete;
    TChecksOff& operator=(const TChecksOff&) = delete;

private:
    TSecurityMgr* FMgr;
};

// An object that is not a list counts as zero, which makes ApplyBuiltInDefaults treat it as
// unfilled and makes the grant loop in GrantPermissions skip it.
std::int32_t ListCount(IInterface* list) {
    if (Intf<IEMList> l = Rtl::Supports<IEMList>(list)) return l->GetCount();
    return 0;
}

// Compares exactly, including case, so the categories passed in must be spelled as the schema
// spells them.
bool InList(const std::string& value, std::initializer_list<const char*> list) {
    for (const char* item : list)
        if (value == item) return true;
    return false;
}

} // namespace

// ---- Lists

template <class IList>
void TSecurityItemList<IList>::AddItem(const Intf<IInterface>& item, const std::string& key) {
    // FKeys and FItems are parallel and sorted by key without regard to case, so both must be
    // changed at the same index. With keys "admin" and "carol", adding "Bob" finds position 1 and
    // inserts there in both.
    auto it = std::lower_bound(FKeys.begin(), FKeys.end(), key,
                               [](const std::string& a, const std::string& b) { return Sys::AnsiCompareText(a, b) < 0; });
    // lower_bound stops at the first key not less than the new one, so looking at that one element
    // is enough to find a duplicate. "ADMIN" is refused when "admin" is present. Callers therefore
    // look a name up before adding, because DB_AfterSave may have listed the object already.
    if (it != FKeys.end() && Sys::AnsiSameText(*it, key))
        throw Rtl::EListError(Core::Format("Duplicate entry %s in the list", {key}));
    const auto index = it - FKeys.begin();
    FKeys.insert(it, key);
    FItems.insert(FItems.begin() + index, item);
}

// Finds the item by object identity, not by key, so it still works after the object was renamed.
// An item that is not in the list is ignored.
template <class IList>
void TSecurityItemList<IList>::RemoveItem(IInterface* item) {
    // Two interface pointers of one object may differ, so both sides are brought to IInterface
    // before they are compared.
    Intf<IInterface> id = Rtl::Supports<IInterface>(item);
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (Rtl::Supports<IInterface>(FItems[i]).get() == id.get()) {
            FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
            FKeys.erase(FKeys.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// The key is the login name at the moment of adding. It is not refreshed when the user changes
// later, which is why the lookups below read the names from the users instead of searching the
// keys.
void TEMUserList::AddUser(IEMUser* user) { AddItem(Intf<IInterface>(user), user->GetLoginName()); }
Intf<IEMUser> TEMUserList::GetUsers(std::int32_t index) { return Rtl::Supports<IEMUser>(Item(index)); }
// Scans the users and compares their current login names without regard to case. Gives -1 when
// nobody matches, a value callers also use to tell a missing user from a clash.
std::int32_t TEMUserList::IndexOfLoginName(const std::string& text) {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i)
        if (Sys::AnsiSameText(GetUsers(i)->GetLoginName(), text)) return i;
    return -1;
}
// Unlike the login name, the full name has to match in case as well: "Ann Lee" does not find "ann
// lee".
std::int32_t TEMUserList::IndexOfName(const std::string& text) {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i)
        if (NameOf(Item(i).get()) == text) return i;
    return -1;
}
std::int32_t TEMUserList::IndexOfUID(const std::string& text) {
    for (std::int32_t i = GetCount() - 1; i >= 0; --i)
        if (IdOf(Item(i).get()) == text) return i;
    return -1;
}

void TEMGroupList::AddGroup(IEMGroup* group) { AddItem(Intf<IInterface>(group), NameOf(group)); }
Intf<IEMUserContainer> TEMGroupList::GetContainer(std::int32_t index) { return Rtl::Supports<IEMUserContainer>(Item(index)); }
Intf<IEMGroup> TEMGroupList::GetGroups(std::int32_t index) { return Rtl::Supports<IEMGroup>(Item(index)); }
// A binary search over the stored keys, ignoring case. It finds a group under the name it had when
// it was added, so a group renamed while listed is still found under its old name until the list
// is loaded again.
std::int32_t TEMGroupList::IndexOfName(const std::string& name) {
    auto it = std::lower_bound(FKeys.begin(), FKeys.end(), name,
                               [](const std::string& a, const std::string& b) { return Sys::AnsiCompareText(a, b) < 0; });
    return it != FKeys.end() && Sys::AnsiSameText(*it, name) ? static_cast<std::int32_t>(it - FKeys.begin()) : -1;
}

void TEMRoleList::AddRole(IEMRole* role) { AddItem(Intf<IInterface>(role), NameOf(role)); }
Intf<IEMUserContainer> TEMRoleList::GetContainer(std::int32_t index) { return Rtl::Supports<IEMUserContainer>(Item(index)); }
Intf<IEMRole> TEMRoleList::GetRoles(std::int32_t index) { return Rtl::Supports<IEMRole>(Item(index)); }
// Relies on the sort order that AddItem keeps. Searching with a comparison other than the one used
// for inserting would miss entries, so the two must be changed together.
std::int32_t TEMRoleList::IndexOfName(const std::string& name) {
    auto it = std::lower_bound(FKeys.begin(), FKeys.end(), name,
                               [](const std::string& a, const std::string& b) { return Sys::AnsiCompareText(a, b) < 0; });
    return it != FKeys.end() && Sys::AnsiSameText(*it, name) ? static_cast<std::int32_t>(it - FKeys.begin()) : -1;
}

// ---- TSecurityMgr

Intf<ISecurityMgr> impZDSecurityMgr::CreateSecurityMgr(IPersistenceMgr* owner) {
    return Intf<ISecurityMgr>(Rtl::New<TSecurityMgr>(owner));
}

// The three lists exist from the start and are emptied, not replaced, at logout, so the other
// methods can use them without testing for null. The policy and the relationships have no such
// guarantee.
TSecurityMgr::TSecurityMgr(IPersistenceMgr* mgr) : FPersistenceMgr(mgr) {
    FGroups = Intf<TEMGroupList>(Rtl::New<TEMGroupList>());
    FRoles = Intf<TEMRoleList>(Rtl::New<TEMRoleList>());
    FUsers = Intf<TEMUserList>(Rtl::New<TEMUserList>());
}

Intf<IFolderSystem> TSecurityMgr::FolderSystem() { return FPersistenceMgr->GetFolderSystem(); }
Intf<IPersistenceMgrImpl> TSecurityMgr::MgrImpl() { return Rtl::As<IPersistenceMgrImpl>(Intf<IPersistenceMgr>(FPersistenceMgr)); }

// Null means that no policy could be read. Callers differ in what they make of that: CanCopy
// treats it as permission to copy, VerifyPolicySettings falls back to the research type, and
// ObjectClassRequiresUniqueness answers false.
Intf<IPersistencePolicy> TSecurityMgr::DatabasePolicy() {
    try {
        return FPersistenceMgr->GetPolicy();
    } catch (const Rtl::Exception&) {
        return nullptr;
    }
}

// Makes an object through the schema without filing or saving it; callers add it to a folder
// themselves. Never returns null, since a failed creation throws.
Intf<IInterface> TSecurityMgr::NewObject(const std::string& classId, const std::string& name) {
    Intf<IInterface> obj = Schema()->CreateObject(classId, nullptr, name);
    if (!obj) throw ESecurityMgr(NelkoFmt, "Unable to create an object of class %s.", {classId}, 1700, NelkoES_Warning);
    // Not each class takes its name from CreateObject, so the name is set again when it differs.
    // Comparing first avoids a needless change to an object that is already right.
    if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(obj); named && named->GetName() != name)
        named->SetName(name);
    return obj;
}

// Saves on the manager's behalf, so the write is not refused for lack of rights of the active
// user. The observer hooks are still in place, which means that DB_BeforeSave goes on testing
// users for duplicate names even here.
void TSecurityMgr::SaveObject(IInterface* obj) {
    TChecksOff off(this);
    FPersistenceMgr->SaveObject(obj, "", false);
}

void TSecurityMgr::Publish(TPubArticle* article) {
    // Keeps a reference to the article while subscribers handle it, so callers can pass a new
    // article directly without holding one themselves.
    Intf<IPubArticle> keep(static_cast<IPubArticle*>(article));
    Publish(keep.get());
}

// Without an installed system or a publisher the article goes nowhere and keeps its initial
// answers. Callers read those answers right after this call, so their requests depend on
// subscribers replying before Publish returns.
void TSecurityMgr::Publish(IPubArticle* article) {
    if (NelkoInstalled())
        if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) publisher->Publish(article);
}

// Rights are written against categories, so class ids are mapped here first. A class the schema
// does not know, or a failing lookup, falls back to the class id itself, which lets a policy group
// name such a class directly.
std::string TSecurityMgr::CategoryOf(const std::string& classId) {
    try {
        if (Intf<IObjectClass> cls = Schema()->FindObjectClass(classId)) return cls->GetCategory();
    } catch (const Rtl::Exception&) {
    }
    return classId;
}

// Returns the first administrator in list order, which is the order of the login names. Null when
// no listed user is one.
Intf<IEMUser> TSecurityMgr::GetSystemAdmin() {
    for (std::int32_t i = 0; i < FUsers->GetCount(); ++i)
        if (FUsers->GetUsers(i)->GetIsSystemAdmin()) return FUsers->GetUsers(i);
    return nullptr;
}

void TSecurityMgr::AssignOwner(IBasePersistenceCapable* obj) {
    // An owner that is already set is left alone, and security objects such as users and roles get
    // none here. GetUserRole maps an empty owner to the no-role text, so unowned objects are
    // governed by that entry item.
    if (!FActiveUser || !obj || !obj->GetOwnerId().empty() || Rtl::Supports<IEMSecurityObject>(obj)) return;
    if (Intf<IBasePCImpl> impl = Rtl::Supports<IBasePCImpl>(obj)) impl->SetOwnerId(IdOf(FActiveUser.get()));
}

void TSecurityMgr::SetActiveUser(IEMUser* user) {
    // Switching users needs a Logout in between. The failing paths in Login that come after this
    // call reset FActiveUser, as otherwise the next attempt would end here.
    if (FActiveUser) throw Rtl::EAssertionFailed("There is already an active user.");
    FActiveUser = user;
}

void TSecurityMgr::SaveActiveUser() {
    if (FActiveUser) SaveObject(FActiveUser.get());
}

void TSecurityMgr::SetupUserFolders(IEMUser* user) {
    TChecksOff off(this);
    user->SetupDefaultFolders();
}

void TSecurityMgr::HideEntry(IFolderEntry* entry) {
    if (entry) entry->Hide();
}

// Writes the attributes just when the set would grow. Adding eaNoRename to an entry that has it
// already leaves the union equal to the current set, so the entry is not touched on each login.
void TSecurityMgr::AddAttributes(IFolderEntry* entry, TEntryAttributes set) {
    if (!entry) return;
    const TEntryAttributes now = entry->GetAttributes();
    if ((now + set) == now) return;
    Rtl::As<IFolderEntryImpl>(Intf<IFolderEntry>(entry))->SetAttributes(now + set);
}

void TSecurityMgr::RemoveAttributes(IFolderEntry* entry, TEntryAttributes set) {
    if (!entry) return;
    const TEntryAttributes now = entry->GetAttributes();
    // When none of the given attributes is present there is nothing to take away, and the entry is
    // left unmodified.
    if ((now - set) == now) return;
    Rtl::As<IFolderEntryImpl>(Intf<IFolderEntry>(entry))->SetAttributes(now - set);
}

void TSecurityMgr::DeleteUserFromRelationship(const std::string& userUID, IEMUserContainerRelationships* relationships) {
    if (!relationships) return;
    relationships->DeleteUser(userUID);
    // The relationships object is stored as a whole, so it is written just when the removal
    // changed it. A user without any relationship costs no save.
    if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(relationships); root && root->GetIsModified()) SaveObject(relationships);
}

// An empty method name picks the general message and its own error number, so the two cases stay
// apart for whoever handles the exception.
void TSecurityMgr::CheckLoggedIn(const std::string& methodName) {
    if (FLoginContext && FLoginContext->GetLoggedIn()) return;
    if (methodName.empty()) throw ESecurityMgr("Can't execute the method while not logged in!", 1879, NelkoES_Warning);
    throw ESecurityMgr(NelkoFmt, "Can't execute method \"%s\" while not logged in!", {methodName}, 1878, NelkoES_Warning);
}

// Takes away the first equal validator and ignores one that was never registered. A validator
// registered twice needs two calls.
void TSecurityMgr::UnregisterPasswordValidator(const TValidatePassword& validator) {
    auto it = std::find(FPasswordValidators.begin(), FPasswordValidators.end(), validator);
    if (it != FPasswordValidators.end()) FPasswordValidators.erase(it);
}

void TSecurityMgr::UnregisterRoleFinder(const TFindUserRole& finder) {
    auto it = std::find(FRoleFinders.begin(), FRoleFinders.end(), finder);
    if (it != FRoleFinders.end()) FRoleFinders.erase(it);
}

// Safe to repeat: the flag makes a second call do nothing, so the manager is registered once and
// its hooks run once per database event.
void TSecurityMgr::DatabaseLoaded() {
    if (FObserving) return;
    MgrImpl()->RegisterObserver(this);
    FObserving = true;
}

void TSecurityMgr::DatabaseUnloading() {
    if (!FObserving) return;
    FObserving = false;
    MgrImpl()->UnregisterObserver(this);
}

// ---- Roles, groups, users

Intf<IEMRole> TSecurityMgr::AddRole(const std::string& name, bool hidden) {
    // A hidden role carries the mark twice, on the role and on its folder entry. VerifyRoles
    // changes both together for the same reason, and a change to one alone would leave them
    // disagreeing.
    Intf<IEMRole> role = Rtl::As<IEMRole>(NewObject("Role", name));
    if (hidden) role->SetHidden(true);
    Intf<IFolderEntry> entry = FolderSystem()->GetRolesFolder()->AddEntry(role.get(), "");
    if (hidden) HideEntry(entry.get());
    return role;
}

Intf<IEMGroup> TSecurityMgr::AddGroup(const std::string& name) {
    Intf<IEMGroup> group = Rtl::As<IEMGroup>(NewObject("Group", name));
    FolderSystem()->GetGroupsFolder()->AddEntry(group.get(), "");
    return group;
}

// Creates the account with its credential and files it in the users folder, but adds no role, no
// group and no list entry. AddUser and CreateDefaultEntities supply those, in their own order.
Intf<IEMUser> TSecurityMgr::CreateUser(const std::string& name, const std::string& loginName, const std::string& password,
                                       bool isSystemAdmin, bool hidden, bool passwordIsHash, bool passwordExpires,
                                       bool passwordExpired) {
    Intf<IEMUser> user = Rtl::As<IEMUser>(NewObject("User", name));
    user->SetLoginName(loginName);
    // With an empty password the account gets no password credential at all, so ChangePassword
    // returns false for it and VerifyUsers reports its password information as different.
    if (!password.empty()) {
        Intf<IEMCredential> credential = intCredentials::CreateCredential(IPasswordCredential::IID);
        Rtl::As<IEMList>(user->GetCredientialList())->Add(Rtl::As<IEMRoot>(credential).get());
        Intf<IPasswordCredential> pw = Rtl::As<IPasswordCredential>(credential);
        // Nobody logs in interactively to change a hidden account's password, so both flags are
        // overridden: hidden with passwordExpired true and passwordExpires true still gives
        // expired false and nonExpiring true.
        const bool expired = hidden ? false : passwordExpired;
        const bool nonExpiring = hidden ? true : !passwordExpires;
        // The hash form also takes the time of the change, which the plain form leaves to the
        // credential. Passing a hash through the plain form would make the hash text itself the
        // password.
        if (passwordIsHash)
            pw->SetupCredential(password, NelkoNow(), expired, nonExpiring);
        else
            pw->SetupCredential(password, expired, nonExpiring);
    }
    // These marks are set before the entry is added to the folder, so that the user already
    // carries them if adding the entry saves it.
    user->SetIsSystemAdmin(isSystemAdmin);
    user->SetHidden(hidden);
    Intf<IFolderEntry> entry = FolderSystem()->GetUsersFolder()->AddEntry(user.get(), "");
    if (hidden) HideEntry(entry.get());
    if (isSystemAdmin) AddAttributes(entry.get(), TEntryAttributes{eaNoRename});
    return user;
}

Intf<IEMUser> TSecurityMgr::AddUser(const std::string& name, const std::string& loginName,
                                    const std::string& passwordHash, const std::string& roleName,
                                    const TStringDynArray& groupNames, bool hidden, bool passwordExpires) {
    // An unknown role is not an error here: the index is -1 and the user is created without a
    // role. The same holds for unknown group names below.
    const std::int32_t roleIndex = FRoles->IndexOfName(roleName);
    // passwordExpires is passed for both expiry flags, so a requested visible user whose password
    // can expire starts with an expired one and has to change it at the first login. One whose
    // password does not expire can log in straight away.
    Intf<IEMUser> user = CreateUser(name, loginName, passwordHash, false, hidden, true, passwordExpires, passwordExpires);
    const std::string uid = IdOf(user.get());
    if (roleIndex >= 0 && FRoleRelationships) {
        FRoleRelationships->AddRelationship(uid, IdOf(FRoles->GetRoles(roleIndex).get()));
        // The relationships hold ids, not names, and are saved once after the change. For groups
        // the save waits until the whole loop is done, so three groups cost one save, not three.
        if (Rtl::As<IEMRoot>(FRoleRelationships)->GetIsModified()) SaveObject(FRoleRelationships.get());
    }
    if (FGroupRelationships) {
        for (const auto& g : groupNames) {
            const std::int32_t gi = FGroups->IndexOfName(g);
            if (gi >= 0) FGroupRelationships->AddRelationship(uid, IdOf(FGroups->GetGroups(gi).get()));
        }
        if (Rtl::As<IEMRoot>(FGroupRelationships)->GetIsModified()) SaveObject(FGroupRelationships.get());
    }
    return user;
}

// Works out the role of any user id, with "***" standing for the active user. Registered finders
// are asked first and the first non-empty answer wins; after them the roles are tried in list
// order. A user linked to two roles therefore gets the one whose name sorts first.
std::string TSecurityMgr::GetUserRole(const std::string& userUID) {
    const std::string uid = userUID == "***" ? IdOf(FActiveUser.get()) : userUID;
    if (uid.empty()) return NoRole;
    const std::int32_t index = FUsers->IndexOfUID(uid);
    if (index >= 0) {
        Intf<IEMUser> user = FUsers->GetUsers(index);
        // Loops over a copy, so a finder may register or unregister finders while it runs without
        // breaking the iteration.
        for (const auto& finder : std::vector<TFindUserRole>(FRoleFinders)) {
            const std::string role = finder(this, user.get());
            if (!role.empty()) return role;
        }
    }
    for (std::int32_t i = 0; i < FRoles->GetCount(); ++i) {
        const std::string role = NameOf(FRoles->GetRoles(i).get());
        if (UserHasRole(role, uid)) return role;
    }
    return NoRole;
}

bool TSecurityMgr::UserHasRole(const std::string& roleName, const std::string& userUID) {
    const std::string uid = userUID == "***" ? IdOf(FActiveUser.get()) : userUID;
    const std::int32_t index = FRoles->IndexOfName(roleName);
    if (index < 0) return false;
    Intf<IEMRole> role = FRoles->GetRoles(index);
    // The relationships object decides when it exists. The role's own member list is asked just in
    // databases that have none, so the two sources are not merged.
    if (FRoleRelationships) return FRoleRelationships->HasRelationship(uid, IdOf(role.get()));
    return role->HasUserUID(uid);
}

// Three answers: 0 for a shared group, 1 for none and 2 when checking is off. GoverningItem
// refuses on 1 alone, so turning security off does not deny anything there.
std::int32_t TSecurityMgr::SharedGroup(const std::string& userUID) {
    if (!GetSecurityEnabled()) return 2;
    if (FGroupRelationships && FActiveUser &&
        FGroupRelationships->UsersShareRelationship(userUID, IdOf(FActiveUser.get())))
        return 0;
    return 1;
}

// Tests a user against the list before it is saved. Login name and full name are both compared
// without regard to case. The loop does not stop at a clash, so with several the last one in the
// list decides the result and the message.
TUniqueUserError TSecurityMgr::isUniqueUser(IEMUser* user, std::string& message) {
    TUniqueUserError result = uueNone;
    message.clear();
    Intf<IBasePersistenceCapable> candidate = BasePCOf(user);
    const bool stored = candidate && candidate->GetIsPersistent();
    const std::string uid = IdOf(user);
    bool clash = false;
    for (std::int32_t i = 0; i < FUsers->GetCount(); ++i) {
        Intf<IEMUser> listed = FUsers->GetUsers(i);
        // A stored user is itself in the list and must not clash with its own entry. A user not
        // yet stored has no such entry, so any listed match counts against it.
        const bool same = stored && IdOf(listed.get()) == uid;
        if (Sys::AnsiSameText(listed->GetLoginName(), user->GetLoginName())) {
            if (same) continue;
            result = uueLoginName;
            message = "The login name " + listed->GetLoginName() + " is already in use by " + NameOf(listed.get());
            clash = true;
        } else if (Sys::AnsiSameText(NameOf(listed.get()), NameOf(user))) {
            if (same) continue;
            result = uueFullName;
            message = "The username " + NameOf(listed.get()) + " is already in use by " + listed->GetLoginName();
            clash = true;
        }
    }
    // A new user gets a home folder of the same name, so a folder of that name on the root is
    // refused. The test is skipped for stored users, whose own folder would otherwise be found.
    if (!clash && !stored)
        if (Intf<IFolder> root = FolderSystem()->GetRoot(); root && root->GetEntryByName(NameOf(user))) {
            result = uueFolderExists;
            message = "A folder named " + NameOf(user) + " already exists on the Root folder, cannot create a user with that name";
        }
    return result;
}

// ---- A new database

std::string TSecurityMgr::FallbackAdminPassword() {
    return impZDSecurityMgr::MachineSecret(impZDSecurityMgr::FallbackPasswordKey,
                                           impZDSecurityMgr::FallbackPasswordValue);
}

// Gives the secret kept in the machine settings, or makes, stores and returns a new one when there
// is none or it is empty. Later calls then return the same text, so it can be looked up after the
// database was created.
std::string impZDSecurityMgr::MachineSecret(const char* key, const char* value) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    std::string secret;
    if (store.OpenKeyReadOnly(key) && store.ValueExists(value)) secret = store.ReadString(value);
    store.CloseKey();
    if (!secret.empty()) return secret;
    // Every character drawn evenly from the alphabet: a byte outside the largest multiple of its size is drawn
    // again, so that no character is likelier than another.
    static constexpr std::string_view Alphabet = SecretAlphabet;
    // For an alphabet of 62 characters, 256 % 62 is 8 and the limit 248: the bytes 248 to 255 are
    // drawn again, leaving exactly four byte values per character.
    constexpr unsigned Limit = 256u - 256u % Alphabet.size();
    // Each round draws 32 bytes and uses those below the limit until the length is reached.
    // Rejected bytes just mean another round, so the loop has no fixed number of passes.
    while (secret.size() < SecretLength) {
        unsigned char bytes[32];
        if (RAND_bytes(bytes, static_cast<int>(sizeof bytes)) != 1)
            throw ESecurityMgr("Unable to make an administrator password.", 1700, NelkoES_Warning);
        for (unsigned char byte : bytes)
            if (byte < Limit && secret.size() < SecretLength) secret += Alphabet[byte % Alphabet.size()];
        // Clears the random bytes with a call the compiler does not drop, unlike a plain memset on
        // a buffer that is not read again.
        OPENSSL_cleanse(bytes, sizeof bytes);
    }
    const std::string file = Settings::StoreFileName(Settings::TRootKey::LocalMachine);
    bool kept = false;
    // The secret counts as kept when it was written, the key was closed and the file was limited
    // to its owner's reading and writing. The mode is changed last because it is applied to the
    // file by name, which has to exist by then.
    try {
        if (store.OpenKey(key, true)) {
            store.WriteString(value, secret);
            store.CloseKey();
            kept = ::chmod(file.c_str(), S_IRUSR | S_IWUSR) == 0;
        }
    } catch (const std::exception&) {
        kept = false;
    }
    // Throwing here stops the creation of the administrator. Going on would make an account whose
    // password is recorded nowhere.
    if (!kept)
        throw ESecurityMgr("Unable to keep the administrator password in \"" + file + "\".", 1700, NelkoES_Warning);
    return secret;
}

// Fills an empty database. The order matters: the policy first, then the administrator role, then
// the two relationship objects, then the administrator who is linked to the role through them. The
// requests of other packages come last because they build on all of these.
void TSecurityMgr::CreateDefaultEntities() {
    TChecksOff off(this);
    CreateDefaultPolicy();
    Intf<IEMRole> admins = AddRole("Local Administrator", false);
    // Adding the role may already have led DB_AfterSave to list it, and a second add would throw.
    // The same test guards the administrator below.
    if (FRoles->IndexOfName("Local Administrator") < 0) FRoles->AddRole(admins.get());
    Intf<IFolder> adminFolder = FolderSystem()->GetAdminFolder();
    for (const char* name : {"GroupsAndUsers", "RolesAndUsers"}) {
        Intf<IEMUserContainerRelationships> rel = Rtl::As<IEMUserContainerRelationships>(NewObject("UserRelationship", name));
        HideEntry(adminFolder->AddEntry(rel.get(), "").get());
        (std::string(name) == "GroupsAndUsers" ? FGroupRelationships : FRoleRelationships) = rel;
    }
    // Asks subscribers for the administrator password before any fallback is made. A reply wins;
    // an empty one leads to the machine secret, so the account is not created with an empty
    // password.
    Intf<IAdminPasswordArticle> request(Rtl::New<TAdminPasswordArticle>(Author, "AdminPasswordNeeded"));
    Publish(Rtl::As<IPubArticle>(request).get());
    std::string password = request->GetPassword();
    if (password.empty()) password = FallbackAdminPassword();
    Intf<IPersistencePolicy> policy = DatabasePolicy();
    const bool diagnostic = policy && policy->GetPolicyType() == pptDiagnostic;
    // The password is given as plain text and may expire. It starts out expired when the database
    // policy is of the diagnostic type, so there the first login demands a new one.
    Intf<IEMUser> admin = CreateUser("System Admin", "admin", password, true, false, false, true, diagnostic);
    password.assign(password.size(), '\0');
    if (FUsers->IndexOfLoginName("admin") < 0) FUsers->AddUser(admin.get());
    FRoleRelationships->AddRelationship(IdOf(admin.get()), IdOf(admins.get()));
    SaveObject(FRoleRelationships.get());
    // Users name roles and groups in their requests, so both have to exist before VerifyUsers. The
    // policy comes last because it makes its requests for each role in the list, including those
    // just added.
    VerifyRoles();
    VerifyGroups();
    VerifyUsers();
    VerifyPolicy();
}

void TSecurityMgr::CreateDefaultPolicy() {
    TChecksOff off(this);
    FPolicy = Rtl::As<IEMSecurityPolicy>(NewObject("Security Policy", "Security Policy"));
    // The policy is filled before it is filed in the admin folder. VerifyPolicy sees that it is
    // not persistent yet and therefore neither locks nor saves it.
    VerifyPolicy();
    FolderSystem()->GetAdminFolder()->AddEntry(FPolicy.get(), "");
}

// ---- Requests of other packages

void TSecurityMgr::VerifyRoles() {
    Intf<TRoleRequestArticle> request(Rtl::New<TRoleRequestArticle>(Author, "RolesNeeded"));
    Publish(request.get());
    Intf<TSecurityRequestFailureArticle> failures(Rtl::New<TSecurityRequestFailureArticle>(Author, "RoleFailure"));
    TChecksOff off(this);
    for (std::int32_t i = 0; i < request->GetRequestedCount(); ++i) {
        const std::string name = request->GetRoleName(i);
        const bool hidden = request->GetHidden(i);
        const std::int32_t index = FRoles->IndexOfName(name);
        if (index < 0) {
            Intf<IEMRole> role = AddRole(name, hidden);
            if (FRoles->IndexOfName(name) < 0) FRoles->AddRole(role.get());
            continue;
        }
        Intf<IEMRole> role = FRoles->GetRoles(index);
        if (role->GetHidden() == hidden) continue;
        if (!request->GetOverrideHidden(i)) {
            failures->AddFailure(name, Core::Format("Role \"%s\" already exists and %s Hidden",
                                                    {name, std::string(role->GetHidden() ? "is" : "isn't")}));
            continue;
        }
        role->SetHidden(hidden);
        if (Rtl::As<IEMRoot>(role)->GetIsModified()) SaveObject(role.get());
        // The folder entry has to follow the role's hidden flag in both directions, since the
        // entry carries its own attribute for it.
        Intf<IFolderEntry> entry = Rtl::As<IFSCapable>(role)->GetBaseFolderEntry();
        if (hidden)
            HideEntry(entry.get());
        else
            RemoveAttributes(entry.get(), TEntryAttributes{eaHidden});
    }
    if (failures->GetCount() > 0) Publish(failures.get());
}

// Group requests carry names alone, so an existing group of that name satisfies the request and
// there is nothing to report back.
void TSecurityMgr::VerifyGroups() {
    Intf<TGroupRequestArticle> request(Rtl::New<TGroupRequestArticle>(Author, "GroupsNeeded"));
    Publish(request.get());
    TChecksOff off(this);
    for (const auto& name : request->GetGroupNames())
        if (FGroups->IndexOfName(name) < 0) {
            Intf<IEMGroup> group = AddGroup(name);
            if (FGroups->IndexOfName(name) < 0) FGroups->AddGroup(group.get());
        }
}

// Creates requested users that do not exist and compares those that do. Apart from an allowed
// change of the hidden flag, an existing user is not altered: a missing role, group membership or
// a different password is reported, not repaired, so that local changes survive each login.
void TSecurityMgr::VerifyUsers() {
    Intf<TUserRequestArticle> request(Rtl::New<TUserRequestArticle>(Author, "UsersNeeded"));
    Publish(Rtl::As<IPubArticle>(Intf<IUserRequestArticle>(request.get())).get());
    Intf<TSecurityRequestFailureArticle> failures(Rtl::New<TSecurityRequestFailureArticle>(Author, "UserFailure"));
    TChecksOff off(this);
    for (std::int32_t i = 0; i < request->GetCount(); ++i) {
        Intf<IRequestedUserInfo> u = request->GetUserInfo(i);
        const std::int32_t a = FUsers->IndexOfLoginName(u->GetLoginName());
        const std::int32_t b = FUsers->IndexOfName(u->GetName());
        // Both lookups must agree. -1 and -1 means a new user, 3 and 3 an existing one; 3 and -1,
        // or 3 and 5, means that the login name and the full name do not belong to the same user,
        // which is reported and skipped.
        if (a < 0 && b < 0) {
            // A failure is noted for this one user and the loop goes on, so one bad request does
            // not stop the others or the login that led here.
            try {
                Intf<IEMUser> user = AddUser(u->GetName(), u->GetLoginName(), u->GetPasswordHash(), u->GetRoleName(),
                                             u->GetGroupNames(), u->GetHidden(), u->GetPasswordExpires());
                // A request may bring a credential besides the password. It is added after the
                // user exists, and the user is saved again just when that changed it.
                if (Intf<IEMCredential> credential = Rtl::Supports<IEMCredential>(u->GetCredential())) {
                    Rtl::As<IEMList>(user->GetCredientialList())->Add(Rtl::As<IEMRoot>(credential).get());
                    if (Rtl::As<IEMRoot>(user)->GetIsModified()) SaveObject(user.get());
                }
                if (FUsers->IndexOfLoginName(u->GetLoginName()) < 0) FUsers->AddUser(user.get());
            } catch (const Rtl::Exception& e) {
                failures->AddFailure(u->GetName(), Core::Format("Error %s occured adding user %s", {e.Message(), u->GetName()}));
            }
            continue;
        }
        if (a != b) {
            failures->AddFailure(u->GetName(),
                                 Core::Format("A user with the name \"%s\" exists and another user with the login name \"%s\" exists",
                                              {u->GetName(), u->GetLoginName()}));
            continue;
        }
        Intf<IEMUser> user = FUsers->GetUsers(a);
        if (user->GetHidden() != u->GetHidden()) {
            if (u->GetOverrideHidden()) {
                user->SetHidden(u->GetHidden());
                if (Rtl::As<IEMRoot>(user)->GetIsModified()) SaveObject(user.get());
            } else {
                failures->AddFailure(u->GetName(), Core::Format("User  \"%s\" already exists and %s Hidden",
                                                                {u->GetName(), std::string(u->GetHidden() ? "is" : "isn't")}));
            }
        }
        const std::string roleName = u->GetRoleName();
        // An unknown role ends the comparison for this user, so groups and password are not looked
        // at and the user is reported once for it.
        if (FRoles->IndexOfName(roleName) < 0) {
            failures->AddFailure(u->GetName(), Core::Format("Role \"%s\" does not exist\"", {roleName}));
            continue;
        }
        if (FRoleRelationships && !UserHasRole(roleName, IdOf(user.get()))) {
            failures->AddFailure(u->GetName(), Core::Format("User already exists but does not have the \"%s\" role", {roleName}));
            continue;
        }
        bool groupsOk = true;
        // Stops at the first group that is unknown or lacks the user, so a request naming several
        // such groups reports one of them.
        for (const auto& g : u->GetGroupNames()) {
            const std::int32_t gi = FGroups->IndexOfName(g);
            if (gi < 0) {
                failures->AddFailure(u->GetName(), Core::Format("Group \"%s\" does not exist\"", {g}));
                groupsOk = false;
                break;
            }
            if (FGroupRelationships && !FGroupRelationships->HasRelationship(IdOf(user.get()), IdOf(FGroups->GetGroups(gi).get()))) {
                failures->AddFailure(u->GetName(), Core::Format("User \"%s\" already exists but does not belong to group \"%s\"",
                                                                {u->GetName(), g}));
                groupsOk = false;
                break;
            }
        }
        if (!groupsOk) continue;
        // The password information is compared once per request, whether or not groups were asked for.
        Intf<IPasswordCredential> pw =
            Rtl::Supports<IPasswordCredential>(user->GetCredientialList()->GetCredential(IPasswordCredential::IID));
        // A user without a password credential counts as different too.
        if (!pw || !pw->CompareToCredential(u->GetPasswordExpires(), u->GetPasswordHash()))
            failures->AddFailure(u->GetName(), Core::Format("User  \"%s\" already exists and has different password information",
                                                            {u->GetName()}));
    }
    if (failures->GetCount() > 0) Publish(failures.get());
}

// ---- The security policy

namespace {

// Adds the action group of (target, class) or, when present with other actions, replaces its actions when asked;
// false when it is present with other actions and may not be replaced.
bool MergeRight(IEMActionGroupList* list, TAccessTypeSet actions, const std::string& target,
                const std::string& permissionClass, bool overrideExisting) {
    // Looks for the exact pair of target and permission class, since one target may have separate
    // groups for object, folder and gui rights. Equal actions need no change and leave the policy
    // unmodified, which spares VerifyPolicy a save.
    Intf<IEMActionGroup> group = list->FindTarget(target, permissionClass);
    if (!group) {
        list->AddActionGroup(actions, target, permissionClass);
        return true;
    }
    if (group->GetActions() == actions) return true;
    if (!overrideExisting) return false;
    group->SetActions(actions);
    return true;
}

void AddMissing(IEMActionGroupList* list, TAccessTypeSet actions, const std::string& target, const std::string& cls) {
    // An existing group is kept whatever its actions, so these defaults fill gaps and do not undo
    // what an administrator or a package has set.
    if (!list->FindTarget(target, cls)) list->AddActionGroup(actions, target, cls);
}

// Above the threshold, a list's duplicate (class, target) groups go, the last one kept.
void RemoveDuplicates(IEMActionGroupList* list, std::int32_t threshold) {
    Intf<IEMList> items = Rtl::Supports<IEMList>(list);
    // Short lists are left as they are, because comparing each pair grows with the square of the
    // length. With a threshold of 5, a list of 5 is skipped and one of 6 is searched.
    if (!items || items->GetCount() <= threshold) return;
    for (std::int32_t i = items->GetCount() - 1; i >= 0; --i) {
        Intf<IEMActionGroup> later = list->GetActionGroup(i);
        for (std::int32_t j = i - 1; j >= 0; --j) {
            Intf<IEMActionGroup> earlier = list->GetActionGroup(j);
            if (earlier->GetTarget() == later->GetTarget() && earlier->GetPermissionClass() == later->GetPermissionClass()) {
                items->Delete(j);
                // Deleting j shifts the later group down by one, so i follows it. For targets X,
                // Y, X with i at 2, deleting index 0 leaves Y, X and i at 1; the outer step then
                // goes on to Y.
                --i;
            }
        }
    }
}

// Short names that let the default tables below read as rows: {R, M} is read and modify. They are
// meant for those tables and hide nothing else in this namespace.
constexpr TAccessType C = atCreate, R = atRead, M = atModify, X = atExecute, D = atDelete, A = atArchive, V = atMove,
                      Ad = atAdd, Rm = atRemove;
constexpr const char* OR = "Object Rights";
constexpr const char* FR = "Folder Rights";
constexpr const char* GR = "GuiRights";
// GrantPermissions registers object handlers for the other three classes but not for this one, and
// CheckRights refuses it. Administration rights take effect through the grants alone.
constexpr const char* AR = "Administration";

} // namespace

// Brings the policy up to date with the current roles and the wishes of other packages. Errors are
// reported silently and not passed on, so a failing package or a lost lock does not keep users
// from logging in.
void TSecurityMgr::VerifyPolicy() {
    if (!FPolicy) return;
    Intf<IBasePersistenceCapable> pc = BasePCOf(FPolicy.get());
    const bool stored = pc && pc->GetIsPersistent();
    try {
        if (stored) {
            Intf<ILockInfo> info = FPersistenceMgr->GetLockInfo(pc.get());
            // A lock count of zero together with a write or exclusive lock is taken to mean that
            // someone else holds the policy. The update is then left for a later login instead of
            // waiting.
            if (info && info->GetLockCount() == 0 &&
                (info->GetAllLocks().Contains(lmWrite) || info->GetAllLocks().Contains(lmExclusive)))
                return;
            FPersistenceMgr->LockObject(pc.get(), lmWrite);
        }
        // The inner block exists to release the lock before the error reaches the outer one, which
        // swallows it. Without it the policy would stay locked after a failed update. The
        // connection is tested because unlocking needs one.
        try {
            VerifyPolicyEntries();
            VerifyPolicyAccessGroups();
            VerifyPolicySettings();
            // A policy that is not stored yet is saved by whoever files it. A stored one is
            // written just when something changed, so an ordinary login leaves it alone.
            if (stored && Rtl::As<IEMRoot>(FPolicy)->GetIsModified()) SaveObject(FPolicy.get());
        } catch (...) {
            if (stored && FPersistenceMgr->GetConnected()) FPersistenceMgr->UnlockObject(pc.get());
            throw;
        }
        if (stored && FPersistenceMgr->GetConnected()) FPersistenceMgr->UnlockObject(pc.get());
    } catch (...) {
        SilentCurrent(0);
    }
}

// Asks for the rights of each role: once for the role itself and once for each role that may own
// objects, plus owners without a role. Three roles make 3 self requests and 3 times 4 owner
// requests, 15 in all.
void TSecurityMgr::VerifyPolicyEntries() {
    Intf<IPersistencePolicy> dbPolicy = DatabasePolicy();
    const bool diagnostic = dbPolicy && dbPolicy->GetAuditTrailEnabled();
    Intf<TPolicyEntryRoleFailureArticle> roleFailures(Rtl::New<TPolicyEntryRoleFailureArticle>(Author, "RoleEntryFailure"));
    Intf<TPolicyEntrySelfFailureArticle> selfFailures(Rtl::New<TPolicyEntrySelfFailureArticle>(Author, "RoleSelfFailure"));
    std::vector<std::string> roles;
    // The names are copied first, so the loops do not depend on the list staying unchanged while
    // subscribers answer.
    for (std::int32_t i = 0; i < FRoles->GetCount(); ++i) roles.push_back(NameOf(FRoles->GetRoles(i).get()));
    for (const auto& role : roles) {
        Intf<IEMPolicyEntry> entry = FPolicy->FindEntry(role);
        Intf<TPolicyEntrySelfRequestArticle> self(Rtl::New<TPolicyEntrySelfRequestArticle>(Author, "EntrySelfNeeded", role));
        self->SetDiagnostic(diagnostic);
        Publish(self.get());
        if (!self->GetEmpty()) {
            // The entry is created when the first non-empty answer arrives, so a role nobody asks
            // anything for gets none here. Login refuses a user whose role has no entry while
            // security is on.
            if (!entry) entry = FPolicy->CreateEntry(role);
            for (const auto& t : self->GetCreateRestrictions())
                if (entry->CanCreateTarget(t)) entry->AddCreateRestriction(t);
            // Removals run after the additions, so a target named in both lists ends up without
            // the restriction.
            for (const auto& t : self->GetRemoveCreateRestrictions()) entry->RemoveCreateRestriction(t);
            for (std::int32_t i = 0; i < self->GetGenericRightsCount(); ++i) {
                Intf<IRightsRequest> r = self->GetGenericRights(i);
                if (!MergeRight(entry->GetRights().get(), r->GetActions(), r->GetTarget(), r->GetPermissionClass(),
                                r->GetOverrideExisting()))
                    selfFailures->AddFailure(role,
                                             Core::Format("Generic Rights for Role \"%s\" PermissionClass \"%s\" Target "
                                                          "\"%s\" already exist with different actions",
                                                          {role, r->GetPermissionClass(), r->GetTarget()}),
                                             pefGeneric);
            }
            Intf<IEMEntryItem> owned = entry->GetObjectRights()->GetOwnedRights();
            for (std::int32_t i = 0; i < self->GetObjectRightsCount(); ++i) {
                Intf<IRightsRequest> r = self->GetObjectRights(i);
                if (!MergeRight(owned->GetActionGroups().get(), r->GetActions(), r->GetTarget(), r->GetPermissionClass(),
                                r->GetOverrideExisting()))
                    selfFailures->AddFailure(role,
                                             Core::Format("Owned Object Rights for Role \"%s\" PermissionClass \"%s\" "
                                                          "Target \"%s\" already exist with different actions",
                                                          {role, r->GetPermissionClass(), r->GetTarget()}),
                                             pefOwnedObject);
            }
        }
        std::vector<std::string> owners = roles;
        // Owners without a role are asked about like any role, but as the last element. The test
        // on o + 1 below leaves the diagnostic flag unset for that one: with two roles it is set
        // for 0 and 1 but not for 2.
        owners.push_back(NoRole);
        for (std::size_t o = 0; o < owners.size(); ++o) {
            const std::string& ownerRole = owners[o];
            Intf<TPolicyEntryRoleRequestArticle> request(
                Rtl::New<TPolicyEntryRoleRequestArticle>(Author, "EntryRoleNeeded", role, ownerRole));
            if (o + 1 < owners.size()) request->SetDiagnostic(diagnostic);
            Publish(request.get());
            if (request->GetEmpty()) continue;
            if (!entry) entry = FPolicy->CreateEntry(role);
            Intf<IEMObjectRightsGroup> rights = entry->GetObjectRights();
            Intf<IEMEntryItem> item = rights->GetEntryItemList()->FindItem(ownerRole);
            // Whether a shared group is needed changes whom the item applies to, so a request that
            // disagrees is reported and none of its rights are merged into the existing item.
            if (item && item->GetGroupMemberRequired() != request->GetGroupMemberRequired()) {
                roleFailures->AddFailure(role, ownerRole, "", "",
                                         Core::Format("An EntryItem for Role \"%s\" OwnerRole \"%s\" already exists but "
                                                      "Group Membership %s required",
                                                      {role, ownerRole, std::string(item->GetGroupMemberRequired() ? "is" : "isn't")}));
                continue;
            }
            if (!item) {
                item = rights->CreateEntryItem(ownerRole);
                item->SetGroupMemberRequired(request->GetGroupMemberRequired());
            }
            for (std::int32_t i = 0; i < request->GetObjectRightsCount(); ++i) {
                Intf<IRightsRequest> r = request->GetObjectRights(i);
                if (!MergeRight(item->GetActionGroups().get(), r->GetActions(), r->GetTarget(), r->GetPermissionClass(),
                                r->GetOverrideExisting()))
                    roleFailures->AddFailure(role, ownerRole, r->GetPermissionClass(), r->GetTarget(),
                                             Core::Format("An EntryItem for Role \"%s\" OwnerRole \"%s\" Permission Class "
                                                          "\"%s\" Target \"%s\" already exists but has different actions",
                                                          {role, ownerRole, r->GetPermissionClass(), r->GetTarget()}));
            }
        }
    }
    // Runs after the packages have been asked, so rights they supplied count as present when the
    // defaults look for gaps.
    ApplyBuiltInDefaults();
    if (roleFailures->GetCount() > 0) Publish(roleFailures.get());
    if (selfFailures->GetCount() > 0) Publish(selfFailures.get());
}

// Gives the built-in administrator role its rights. Each list is seeded in full when it is empty
// and otherwise just completed, so a database made earlier gains newer defaults and keeps its own
// changes.
void TSecurityMgr::ApplyBuiltInDefaults() {
    Intf<IEMPolicyEntry> entry = FPolicy->FindEntry("Local Administrator");
    if (!entry) entry = FPolicy->CreateEntry("Local Administrator");
    for (const char* t : {"Role", "Relationships"})
        if (entry->CanCreateTarget(t)) entry->AddCreateRestriction(t);
    Intf<IEMActionGroupList> generic = entry->GetRights();
    // This test has to come before the AddMissing calls below, since a single added group would
    // make the list non-empty and keep the seed rows out.
    if (ListCount(generic.get()) == 0) {
        generic->AddActionGroup({C, M}, "Analysis", GR);
        generic->AddActionGroup({C, M}, "Experiment", GR);
        generic->AddActionGroup({M}, "Experiment", OR);
        generic->AddActionGroup({M}, "Experiment Notes", GR);
        generic->AddActionGroup({M}, "Experiment.Sample", GR);
        generic->AddActionGroup({M}, "Analysis Notes", GR);
        generic->AddActionGroup({X}, "DatabaseAdministration", AR);
        generic->AddActionGroup({X}, "User Management", AR);
        generic->AddActionGroup({M}, "Report", GR);
    }
    for (const char* t : {"Group", "User", "Role", "Policy"}) AddMissing(generic.get(), {X}, t, AR);
    AddMissing(generic.get(), {M}, "Sample Name", OR);
    AddMissing(generic.get(), {M}, "Notes", OR);
    AddMissing(generic.get(), {M}, "Experiment", OR);
    Intf<IEMObjectRightsGroup> rights = entry->GetObjectRights();
    Intf<IEMActionGroupList> owned = rights->GetOwnedRights()->GetActionGroups();
    if (ListCount(owned.get()) == 0) {
        owned->AddActionGroup({R, M, X, D, A, V}, "All Objects", OR);
        owned->AddActionGroup({Ad, Rm}, "All Objects", FR);
        owned->AddActionGroup({R, M}, "Database version", OR);
    }
    AddMissing(owned.get(), {R, M}, "Instrument", GR);
    // Rights over objects whose owner is another holder of the same role. An administrator's own
    // objects use the owned rights above instead, as GoverningItem tests for the owner first.
    if (Intf<IEMEntryItem> item = rights->GetEntryItemList()->FindItem("Local Administrator")) {
        RemoveDuplicates(item->GetActionGroups().get(), 5);
        AddMissing(item->GetActionGroups().get(), {R, M, D}, "InstrumentLog", OR);
        AddMissing(item->GetActionGroups().get(), {R, M}, "DTFormatContainer", OR);
        AddMissing(item->GetActionGroups().get(), {R, M}, "Instrument", GR);
    } else {
        item = rights->CreateEntryItem("Local Administrator");
        // No shared group is needed, so the role applies to owners outside the administrator's
        // groups as well.
        item->SetGroupMemberRequired(false);
        Intf<IEMActionGroupList> g = item->GetActionGroups();
        g->AddActionGroup({R, X, D}, "All Objects", OR);
        g->AddActionGroup({Rm}, "All Objects", FR);
        g->AddActionGroup({R, M, D}, "Instrument", OR);
        g->AddActionGroup({R, M, D}, "InstrumentLog", OR);
        for (const char* t : {"Database version", "Database Policy", "DTFormatContainer"}) g->AddActionGroup({R, M}, t, OR);
        g->AddActionGroup({R, M}, "Instrument", GR);
    }
    if (Intf<IEMEntryItem> item = rights->GetEntryItemList()->FindItem(NoRole)) {
        RemoveDuplicates(item->GetActionGroups().get(), 20);
        AddMissing(item->GetActionGroups().get(), {R, M, D}, "Instrument", OR);
        AddMissing(item->GetActionGroups().get(), {R, M, D}, "InstrumentLog", OR);
    } else {
        // Covers owners without a role, which includes objects that have no owner at all, such as
        // those AssignOwner skips.
        item = rights->CreateEntryItem(NoRole);
        item->SetGroupMemberRequired(false);
        Intf<IEMActionGroupList> g = item->GetActionGroups();
        g->AddActionGroup({R, D}, "All Objects", OR);
        for (const char* t : {"All Objects", "Instruments", "Groups", "Users"}) g->AddActionGroup({Ad, Rm}, t, FR);
        for (const char* t : {"Group", "User", "Instrument", "InstrumentLog"}) g->AddActionGroup({R, M, D}, t, OR);
        g->AddActionGroup({R}, "Role", OR);
        g->AddActionGroup({R}, "Administration", OR);
        g->AddActionGroup({R, M}, "Policy", OR);
        g->AddActionGroup({R, M}, "Database Policy", OR);
        g->AddActionGroup({M}, "Relationships", OR);
        // An empty set is not the same as no row. TargetActions stops at the first match, so a
        // folder named "Roles" gets nothing here instead of falling through to "All Objects" with
        // add and remove. The next row does the same for "Administration".
        g->AddActionGroup({}, "Roles", FR);
        g->AddActionGroup({}, "Administration", FR);
        // Also overrides "All Objects" for one folder: things can be removed from "Root", but the
        // add right is left out.
        g->AddActionGroup({R, Rm}, "Root", FR);
    }
    // Differs from AddMissing: the actions are set on each run, so a stored group with other
    // actions is brought back to modify and execute.
    if (Intf<IEMActionGroup> instrument = generic->FindTarget("Instrument", GR))
        instrument->SetActions({M, X});
    else
        generic->AddActionGroup({M, X}, "Instrument", GR);
    AddMissing(generic.get(), {X}, "ErrorLog", GR);
}

// Cleans the access groups of items with repeated names, then merges in what packages describe for
// each role. An item is identified by its owner and by whether it is object specific.
void TSecurityMgr::VerifyPolicyAccessGroups() {
    for (std::int32_t g = 0; g < FPolicy->GetAccessGroupCount(); ++g) {
        Intf<IEMAccessGroup> group = FPolicy->GetAccessGroup(g);
        Intf<IEMList> items = group->GetItemList();
        if (!items || group->GetItemCount() <= 1) continue;
        for (std::int32_t i = group->GetItemCount() - 1; i >= 0; --i)
            for (std::int32_t j = i - 1; j >= 0; --j)
                if (NameOf(group->GetItem(j).get()) == NameOf(group->GetItem(i).get())) {
                    items->Delete(j);
                    --i;
                }
    }
    Intf<TAccessGroupRequestFailureArticle> selfFailures(Rtl::New<TAccessGroupRequestFailureArticle>(Author, "AccessSelfFailure"));
    Intf<TAccessGroupRequestFailureArticle> roleFailures(Rtl::New<TAccessGroupRequestFailureArticle>(Author, "AccessRoleFailure"));
    // Handles one answered request. An existing item with another description or enabled state is
    // reported and left whole; otherwise the item is found or created and the rights are merged
    // one by one, each conflict reported on its own.
    auto merge = [&](const std::string& role, TAccessGroupRequestArticle* answer, const std::string& owner,
                     bool objectSpecific, TAccessGroupRequestFailureArticle* failures) {
        // No rights and no description means that nobody answered, so no access group is created
        // for the role.
        if (answer->GetCount() == 0 && answer->GetDescription().empty()) return;
        Intf<IEMAccessGroup> group = FPolicy->FindAccessGroup(role);
        if (!group) group = FPolicy->CreateAccessGroup(role, role + " can:");
        Intf<IEMAccessItem> item = group->FindItem(owner, objectSpecific);
        if (item && NameOf(item.get()) != answer->GetDescription()) {
            failures->AddError(role, owner, "", "",
                               Core::Format("An Item already exists for Role \"%s\" OwnerRole \"%s\" with a different description",
                                            {role, owner}));
            return;
        }
        if (item && item->GetEnabled() != answer->GetEnabled()) {
            failures->AddError(role, owner, "", "",
                               Core::Format("An Item already exists for Role \"%s\" OwnerRole \"%s\" with Enabled %s",
                                            {role, owner, std::string(item->GetEnabled() ? "true" : "false")}));
            return;
        }
        if (!item) item = group->CreateItem(answer->GetDescription(), owner, answer->GetEnabled(), objectSpecific);
        for (std::int32_t i = 0; i < answer->GetCount(); ++i) {
            Intf<IRightsRequest> r = answer->GetRights(i);
            if (!MergeRight(item->GetActionGroups().get(), r->GetActions(), r->GetTarget(), r->GetPermissionClass(),
                            r->GetOverrideExisting()))
                failures->AddError(role, owner, r->GetPermissionClass(), r->GetTarget(),
                                   Core::Format("An Item already exists for Role \"%s\" OwnerRole \"%s\" Target \"%s\" "
                                                "PermissionClass \"%s\" with different actions",
                                                {role, owner, r->GetTarget(), r->GetPermissionClass()}));
        }
    };
    std::vector<std::string> roles;
    for (std::int32_t i = 0; i < FRoles->GetCount(); ++i) roles.push_back(NameOf(FRoles->GetRoles(i).get()));
    for (const auto& role : roles) {
        // Rights of a role over its own objects are asked for twice, general and object specific,
        // while those over other owners are always object specific. Three roles make 6 self
        // requests and 9 owner requests.
        for (bool objectSpecific : {false, true}) {
            Intf<TAccessGroupSelfRequestArticle> self(
                Rtl::New<TAccessGroupSelfRequestArticle>(Author, "AccessSelf", role, objectSpecific));
            Publish(self.get());
            merge(role, self.get(), "Self", objectSpecific, selfFailures.get());
        }
        for (const auto& owner : roles) {
            Intf<TAccessGroupRoleRequestArticle> request(
                Rtl::New<TAccessGroupRoleRequestArticle>(Author, "AccessRole", role, owner));
            Publish(request.get());
            merge(role, request.get(), owner, true, roleFailures.get());
        }
    }
    if (selfFailures->GetCount() > 0) Publish(selfFailures.get());
    if (roleFailures->GetCount() > 0) Publish(roleFailures.get());
}

// Asks packages for default inactivity, lockout and password age settings. Settings an
// administrator has set are skipped, so a package cannot replace them at the next login.
void TSecurityMgr::VerifyPolicySettings() {
    Intf<IPersistencePolicy> dbPolicy = DatabasePolicy();
    const TPersistencePolicyType type = dbPolicy ? dbPolicy->GetPolicyType() : pptResearch;
    if (Intf<IEMInactivitySettings> s = FPolicy->GetInactivitySettings(); s && !s->GetAdminSet()) {
        Intf<TInactiveLogoffRequestArticle> request(Rtl::New<TInactiveLogoffRequestArticle>(Author, "InactiveSettingsNeeded", type));
        Publish(request.get());
        // Without a reply the stored inactivity settings stay as they are, because the values in
        // an unanswered article were chosen by nobody.
        if (request->GetRequestReceived()) {
            s->SetLogoutOnInactivity(request->GetEnabled());
            s->SetLogoutMinutes(request->GetMinutes());
        }
    }
    if (Intf<IEMLoginSettings> s = FPolicy->GetLoginSettings(); s && !s->GetAdminSet()) {
        Intf<TPasswordLockoutRequestArticle> request(
            Rtl::New<TPasswordLockoutRequestArticle>(Author, "PasswordLockoutNeeded", s->GetEnabled(), s->GetMaxLoginAttempts(), type));
        Publish(request.get());
        s->SetEnabled(request->GetEnabled());
        s->SetMaxLoginAttempts(request->GetTries());
    }
    if (Intf<IPasswordDaysSettings> s = FPolicy->GetPasswordDaysSettings(); s && !s->GetAdminSet()) {
        Intf<TPasswordExpireDaysRequestArticle> request(
            Rtl::New<TPasswordExpireDaysRequestArticle>(Author, "PasswordExpireDaysNeeded", s->GetDaysBeforeChange(), type));
        Publish(request.get());
        if (request->GetDays() != s->GetDaysBeforeChange()) s->SetDaysBeforeChange(request->GetDays());
    }
}

// ---- Login and logout

void TSecurityMgr::LoadSecurityDatabase() {
    Intf<IFolderSystem> fs = FolderSystem();
    Intf<IFolder> admin = fs->GetAdminFolder();
    if (!admin)
        throw ESecurityMgr(NelkoFmt, "AdminFolder is nil in %s.LoadSecurityDatabase.", {std::string(ClassName())}, 1883,
                           NelkoES_Warning, "Error loading security information.  Unable to login");
    // A policy that is already in memory is kept, for example right after CreateDefaultEntities.
    // Logout clears it, so the next login reads it again.
    if (!FPolicy) {
        Intf<IObjectEntry> entry = admin->GetObjectEntryByName("Security Policy");
        if (!entry) {
            SilentText(1884, NelkoES_Warning, "Unable to find security policy. Recreated security policy with default settings.");
            CreateDefaultPolicy();
            // Looks the entry up again to confirm that the new policy was really filed, and gives
            // up when it was not.
            entry = admin->GetObjectEntryByName("Security Policy");
            if (!entry) throw Rtl::Exception("Unable to login.\r\nSecurity Policy not found and could not be recreated.");
        } else {
            TChecksOff off(this);
            try {
                FPolicy = Rtl::As<IEMSecurityPolicy>(entry->GetTargetObject());
            } catch (const Rtl::Exception&) {
                // The broken entry goes first, because the new policy is filed in the same folder
                // under the same name.
                Rtl::As<IFolderImpl>(admin)->DeleteEntry(entry.get(), true);
                CreateDefaultPolicy();
                SilentText(1899, NelkoES_Warning, "Error loading security policy. Recreated security policy with default settings.");
            }
        }
    }
    Intf<IFolder> users = fs->GetUsersFolder();
    if (!users)
        throw ESecurityMgr(NelkoFmt, "Admin/Users folder is nil in %s.Login.", {std::string(ClassName())}, 1885,
                           NelkoES_Warning, "Unable to load user information, Login is not possible");
    // Cleared before filling, as the lists refuse duplicates and a second load would otherwise
    // throw at the first user.
    FUsers->Clear();
    for (std::int32_t i = 0; i < users->GetEntryCount(); ++i) {
        Intf<IObjectEntry> entry = Rtl::Supports<IObjectEntry>(users->GetEntries(i));
        // Entries that are not objects, or whose target is not a user, are passed over, so a stray
        // folder among the users does no harm.
        if (!entry) continue;
        Intf<IEMUser> user = Rtl::Supports<IEMUser>(entry->GetTargetObject());
        if (!user) continue;
        FUsers->AddUser(user.get());
        // A user that was converted while loading is marked as modified and saved at once, so the
        // conversion does not have to be repeated at the next login.
        if (Intf<IEMInternalUser> internal = Rtl::Supports<IEMInternalUser>(user); internal && internal->GetUpgraded()) {
            Rtl::As<IEMRoot>(user)->Modified(Rtl::As<IEMRoot>(user).get(), "Upgraded", mtUpdate);
            SaveObject(user.get());
        }
    }
    Intf<IFolder> roles = fs->GetRolesFolder();
    if (!roles)
        throw ESecurityMgr(NelkoFmt, "Admin/Roles is nil in %s.LoadSecurityDatabase.", {std::string(ClassName())}, 1886,
                           NelkoES_Warning);
    FRoles->Clear();
    for (std::int32_t i = 0; i < roles->GetEntryCount(); ++i)
        if (Intf<IObjectEntry> entry = Rtl::Supports<IObjectEntry>(roles->GetEntries(i)))
            if (Intf<IEMRole> role = Rtl::Supports<IEMRole>(entry->GetTargetObject())) FRoles->AddRole(role.get());
    Intf<IFolder> groups = fs->GetGroupsFolder();
    if (!groups)
        throw ESecurityMgr(NelkoFmt, "Admin/Groups is nil in %s.LoadSecurityDatabase.", {std::string(ClassName())}, 1887,
                           NelkoES_Warning);
    FGroups->Clear();
    for (std::int32_t i = 0; i < groups->GetEntryCount(); ++i)
        if (Intf<IObjectEntry> entry = Rtl::Supports<IObjectEntry>(groups->GetEntries(i)))
            if (Intf<IEMGroup> group = Rtl::Supports<IEMGroup>(entry->GetTargetObject())) FGroups->AddGroup(group.get());
    if (Intf<IObjectEntry> e = admin->GetObjectEntryByName("GroupsAndUsers"))
        FGroupRelationships = Rtl::Supports<IEMUserContainerRelationships>(e->GetTargetObject());
    if (Intf<IObjectEntry> e = admin->GetObjectEntryByName("RolesAndUsers"))
        FRoleRelationships = Rtl::Supports<IEMUserContainerRelationships>(e->GetTargetObject());
    else
        SilentText(1314, NelkoES_Info, "Old Database - you have read rights to your own objects and no rights to other's objects");
    // The same order as for a new database: roles and groups must be listed before users are
    // compared with them, and the policy goes by the final list of roles.
    VerifyRoles();
    VerifyGroups();
    VerifyUsers();
    VerifyPolicy();
    TChecksOff off(this);
    // Repeated at each login, so folders and entries made before these marks existed get them too.
    // Checks are off because no user is active yet.
    for (Intf<IFolder> f : {roles, groups, users})
        if (Intf<ISubFolderEntry> own = f->GetEntry()) HideEntry(own.get());
    Intf<IFolderEntry> policyEntry = Rtl::As<IFSCapable>(FPolicy)->GetBaseFolderEntry();
    HideEntry(policyEntry.get());
    for (std::int32_t i = 0; i < FUsers->GetCount(); ++i) {
        Intf<IEMUser> user = FUsers->GetUsers(i);
        Intf<IFolderEntry> entry = Rtl::As<IFSCapable>(user)->GetBaseFolderEntry();
        if (user->GetIsSystemAdmin())
            AddAttributes(entry.get(), TEntryAttributes{eaNoRename});
        else if (user->GetHidden())
            AddAttributes(entry.get(), TEntryAttributes{eaHidden, eaNoRename});
    }
    AddAttributes(policyEntry.get(), TEntryAttributes{eaNoRename});
}

// The order of the steps matters: the observer is registered before loading, so that saves made
// while loading pass the hooks; the lists must be full before the user is looked up; and the
// policy entry is needed before permissions are granted. Each failure throws, and several log the
// context out first.
void TSecurityMgr::Login(IQALoginContext* context) {
    FLoginContext = context;
    DatabaseLoaded();
    LoadSecurityDatabase();
    Publish(Rtl::New<TSecurityMgrArticle>(Author, "BeforeUserLogin", this));
    Intf<IQASubject> subject = context->GetSubject();
    if (!subject || subject->GetPrincipalCount() == 0)
        throw ESecurityMgr("Subject has no principals, cannot login.", 1888, NelkoES_Warning);
    Intf<IQAPrincipal> principal;
    // The outer loop goes over the classes, so the first class wins even when its principal comes
    // later in the subject. With a "WindowsUser" at 0 and the other class at 1, the one at 1 is
    // used.
    for (const char* cls : {"VantorUser", "WindowsUser"}) {
        for (std::int32_t i = 0; i < subject->GetPrincipalCount() && !principal; ++i)
            if (Sys::AnsiSameText(subject->GetPrincipals(i)->GetPrincipalClass(), cls)) principal = subject->GetPrincipals(i);
        if (principal) break;
    }
    if (!principal) {
        context->Logout();
        throw ENotAuthenticatedBadUser("No user information, unable to login.", 1894, NelkoES_Warning);
    }
    const std::string loginName = principal->GetName();
    const std::int32_t index = FUsers->IndexOfLoginName(loginName);
    if (index < 0) {
        context->Logout();
        throw ENotAuthenticatedBadUser(NelkoFmt,
                                       "No User name \"%s\", unable to login.\r\n\r\nContact your local administrator to "
                                       "create a user account for %s",
                                       {loginName, loginName}, 1892, NelkoES_Warning);
    }
    Intf<IEMUser> user = FUsers->GetUsers(index);
    if (!user->GetEnabled()) {
        context->Logout();
        throw ENotAuthenticatedBadUser(NelkoFmt, "User \"%s\" has been disabled, unable to login", {NameOf(user.get())},
                                       1893, NelkoES_Warning, "Your access has been disabled, contact the system administrator");
    }
    // Set before the password is tested, so subscribers to the articles below already find the
    // user as active. The paths that fail later have to set it back to null.
    SetActiveUser(user.get());
    // Password age matters just for users who logged in with a password of this database. A
    // Windows user skips the whole block.
    if (Sys::AnsiSameText(principal->GetPrincipalClass(), "VantorUser"))
        if (Intf<IPasswordCredential> pw =
                Rtl::Supports<IPasswordCredential>(user->GetCredientialList()->GetCredential(IPasswordCredential::IID))) {
            if (pw->GetPasswordExpired()) {
                Publish(Rtl::New<TPasswordExpiredArticle>(Author, "PasswordExpired", pw.get()));
                // Asks again because a subscriber may have let the user change the password while
                // handling the article. Still expired means the login fails.
                if (pw->GetPasswordExpired()) {
                    FActiveUser = nullptr;
                    throw EPasswordExpired("Password is expired, cannot login without changing password.", 1889,
                                           NelkoES_Warning);
                }
            } else if (pw->GetDaysToExpiredPassword() <= 5) {
                Publish(Rtl::New<TPasswordArticle>(Author, "PasswordExpiring", pw.get()));
            }
        }
    Publish(Rtl::New<TSecurityMgrArticle>(Author, "UserLogin", this));
    user->Activate(subject.get());
    if (Rtl::As<IEMRoot>(user)->GetIsModified()) SaveObject(user.get());
    // Grants are made to this principal class and id, so the subject must carry it before
    // GrantPermissions can have an effect for the user.
    subject->AddPrincipal("UserUID", IdOf(user.get()), "Experiment model user id");
    // The user's role selects one policy entry for the whole session. A role given or taken away
    // later does not change FActiveEntry before the next login.
    FActiveEntry = FPolicy ? FPolicy->FindEntry(GetUserRole(IdOf(user.get()))) : nullptr;
    if (!FActiveEntry && GetSecurityEnabled()) {
        FActiveUser = nullptr;
        throw ESecurityMgr("No access rights - Cannot do anything.", 1891, NelkoES_Warning);
    }
    GrantPermissions();
    user->AfterLogin();
    // A record of this session, saved now with the login time and saved again at logout with the
    // other time. FSessionAccess is set after the first save succeeded, so Logout does not
    // complete a record that was never stored.
    Intf<IUserAccess> access = Rtl::As<IUserAccess>(NewObject("UserAccess", NameOf(user.get())));
    access->Initialize(NameOf(user.get()), acNone);
    access->SetLoginTime(NelkoNow());
    {
        TChecksOff off(this);
        MgrImpl()->SaveIndependentObject(intZDPersistence::AsPersistenceCapable(access.get()).get(), "", false);
    }
    FSessionAccess = access;
}

// Passes the active entry to the login context in two ways. Generic and owned rights become fixed
// grants, while rights that depend on the object and its owner are answered later by the
// registered handler.
void TSecurityMgr::GrantPermissions() {
    Intf<IQASecurityPolicy> policy = FLoginContext ? FLoginContext->GetSecurityPolicy() : nullptr;
    if (!policy) return;
    const std::string uid = IdOf(FActiveUser.get());
    auto grant = [&](IEMActionGroupList* list) {
        for (std::int32_t i = 0; i < ListCount(list); ++i) {
            Intf<IEMActionGroup> g = list->GetActionGroup(i);
            // Each action in a group becomes a grant of its own, so a group with {R, M} leads to
            // two calls with the same class and target.
            for (int t = atCreate; t <= atUnknown; ++t)
                if (g->GetActions().Contains(static_cast<TAccessType>(t)))
                    policy->Grant("UserUID", uid, g->GetPermissionClass(), g->GetTarget(),
                                  intZDSecurity::AccessTypeToQAASString(static_cast<TAccessType>(t)));
        }
    };
    if (FActiveEntry) {
        grant(FActiveEntry->GetRights().get());
        grant(FActiveEntry->GetObjectRights()->GetOwnedRights()->GetActionGroups().get());
    }
    for (const char* cls : {GR, OR, FR})
        policy->RegisterObjectPermissionHandler(cls, TOnCheckObjectPermission::Bind<&TSecurityMgr::HandleCheckObjectRights>(this));
}

// Has to name the same classes and the same bound method as the registration. It needs
// FLoginContext, so Logout calls it before that member is cleared; otherwise the handlers would
// stay registered with a pointer to this object.
void TSecurityMgr::RemoveRightsHandlers() {
    Intf<IQASecurityPolicy> policy = FLoginContext ? FLoginContext->GetSecurityPolicy() : nullptr;
    if (!policy) return;
    for (const char* cls : {GR, OR, FR})
        policy->UnregisterObjectPermissionHandler(cls, TOnCheckObjectPermission::Bind<&TSecurityMgr::HandleCheckObjectRights>(this));
}

// Undoes Login. Each step that can fail has its own try block, so a failing save does not stop the
// state from being cleared. The article goes out first, while the user, lists and policy can still
// be read, and the observer is removed last so that the saves here still pass the hooks.
void TSecurityMgr::Logout() {
    Publish(Rtl::New<TSecurityMgrArticle>(Author, "UserLogout", this));
    if (FActiveUser) {
        try {
            FActiveUser->BeforeLogout();
        } catch (...) {
            SilentCurrent(0);
        }
        try {
            if (FSessionAccess) {
                FSessionAccess->SetLogoutTime(NelkoNow());
                TChecksOff off(this);
                MgrImpl()->SaveIndependentObject(intZDPersistence::AsPersistenceCapable(FSessionAccess.get()).get(), "", false);
            }
        } catch (...) {
            SilentCurrent(0);
        }
        try {
            FActiveUser->Deactivate();
        } catch (...) {
            SilentCurrent(0);
        }
        try {
            // Comes after Deactivate so that changes made by it, as well as those of BeforeLogout,
            // are written in one save.
            if (Rtl::As<IEMRoot>(FActiveUser)->GetIsModified()) SaveObject(FActiveUser.get());
        } catch (...) {
            SilentCurrent(0);
        }
    }
    RemoveRightsHandlers();
    FActiveUser = nullptr;
    FUsers->Clear();
    FRoles->Clear();
    FGroups->Clear();
    FActiveEntry = nullptr;
    FPolicy = nullptr;
    FRoleRelationships = nullptr;
    FGroupRelationships = nullptr;
    FLoginContext = nullptr;
    FSessionAccess = nullptr;
    DatabaseUnloading();
}

// False covers no active user, no password credential and a refused change alike. The user is
// saved just after a success, so a failed attempt stores nothing.
bool TSecurityMgr::ChangePassword(const std::string& oldPassword, const std::string& newPassword) {
    if (!FActiveUser) return false;
    Intf<IPasswordCredential> pw =
        Rtl::Supports<IPasswordCredential>(FActiveUser->GetCredientialList()->GetCredential(IPasswordCredential::IID));
    if (!pw || !pw->ChangePassword(oldPassword, newPassword)) return false;
    SaveActiveUser();
    return true;
}

bool TSecurityMgr::IsValidPassword(const std::string& password, std::string& message) {
    // All validators must agree, and the first that refuses supplies the message. With none
    // registered, each password is accepted. The copy lets a validator unregister itself while it
    // runs.
    for (const auto& validator : std::vector<TValidatePassword>(FPasswordValidators))
        if (!validator(password, message)) return false;
    return true;
}

bool TSecurityMgr::HandleUserInactivity(std::int32_t minutes) {
    Intf<IEMInactivitySettings> s = FPolicy ? FPolicy->GetInactivitySettings() : nullptr;
    // The limit itself counts: with 10 logout minutes, 9 idle minutes do nothing and 10 go on to
    // the article below.
    if (!s || !s->GetLogoutOnInactivity() || minutes < s->GetLogoutMinutes()) return false;
    Intf<IAutoLogoutArticle> article(Rtl::New<TAutoLogoutArticle>(Author, "BeforeAutoLogout"));
    Publish(Rtl::As<IPubArticle>(article).get());
    if (!article->IsAutoLogoutAllowed()) return true;
    // A reference of its own, since logging out may lead to Logout, which clears FLoginContext,
    // and the context is still asked afterwards.
    Intf<IQALoginContext> context = FLoginContext;
    if (context) {
        context->Logout();
        if (!context->GetLoggedIn())
            if (NelkoInstalled())
                if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) publisher->PublishSimple(Author, "AfterAutoLogout");
    }
    return false;
}

// ---- Rights

std::string TSecurityMgr::NoRights(const std::string& action, IInterface* obj) {
    std::string cls;
    if (Intf<IBasePersistenceCapable> pc = BasePCOf(obj)) cls = pc->GetObjClass();
    return Core::Format("You do not have rights to %s %s \"%s\"", {action, cls, NameOf(obj)});
}

// Picks the policy item for objects of one owner: the owned rights when the owner is the active
// user, otherwise the item for the owner's role. Null means no rights, whether there is no entry,
// no item for that role or a missing shared group.
Intf<IEMEntryItem> TSecurityMgr::GoverningItem(const std::string& ownerUID) {
    if (!FActiveEntry) return nullptr;
    Intf<IEMObjectRightsGroup> rights = FActiveEntry->GetObjectRights();
    if (FActiveUser && ownerUID == IdOf(FActiveUser.get())) return rights->GetOwnedRights();
    const std::string role = GetUserRole(ownerUID);
    Intf<IEMEntryItem> item = rights->GetEntryItemList()->FindItem(role);
    if (!item) return nullptr;
    // Owners without a role are exempt from the group test. For the others, sharing no group with
    // the active user makes the item not apply at all; it does not fall back to another one.
    if (item->GetGroupMemberRequired() && role != NoRole && SharedGroup(ownerUID) == 1) return nullptr;
    return item;
}

TAccessTypeSet TSecurityMgr::TargetActions(IEMEntryItem* item, const std::string& name, const std::string& className,
                                           const std::string& permissionClass) {
    if (!item) return {};
    Intf<IEMActionGroupList> list = item->GetActionGroups();
    // From narrow to wide, and the first match decides alone. For an instrument named "Lab 1" the
    // targets are "Lab 1", "Instrument" and "All Objects"; a group for "Instrument" with {R} hides
    // a wider one for "All Objects".
    for (const std::string& target : {name, className, std::string("All Objects")})
        if (Intf<IEMActionGroup> g = list->FindTarget(target, permissionClass)) return g->GetActions();
    return {};
}

// Works out the full set of rights in stages: the policy gives a starting set, then folder
// protection, the parent folder and the database's deletion rule take rights away. The later
// stages only remove, so none of them can give back what the policy refused.
TAccessTypeSet TSecurityMgr::GetAccessRights(const std::string& permissionClass, IInterface* obj) {
    TAccessTypeSet result;
    Intf<IFolderEntry> asEntry = Rtl::Supports<IFolderEntry>(obj);
    if (!GetSecurityEnabled()) {
        result = FullSet;
    } else if (!obj) {
        SilentText(50, NelkoES_Warning, "A nil object was passed to " + std::string(ClassName()) + ".GetAccessRights");
        Intf<IPersistencePolicy> policy = DatabasePolicy();
        result = FullSet;
        if (policy && !policy->GetAllowObjectDeletion()) result.Exclude(atDelete);
        return result;
    } else {
        Intf<IInterface> subject(obj);
        // For object and gui rights an entry stands for what it points to, if that is loaded. For
        // folder rights the entry itself matters. An unloaded target is not fetched; the entry's
        // own data is used then.
        if (asEntry && asEntry->GetIsTargetLoaded() && permissionClass != FR) subject = asEntry->GetTargetObject();
        std::string classId, name, owner;
        bool isNew = false;
        if (Intf<IEMPersistent> model = Rtl::Supports<IEMPersistent>(subject)) {
            isNew = !model->GetIsPersistent();
            classId = BasePCOf(subject.get())->GetObjClass();
            name = model->GetName();
            owner = model->GetOwnerUID();
        } else if (Intf<IBasePersistenceCapable> pc = BasePCOf(subject.get())) {
            classId = pc->GetObjClass();
            name = pc->GetName();
            owner = pc->GetOwnerId();
        } else if (Intf<IPersistentProxy> proxy = Rtl::Supports<IPersistentProxy>(subject)) {
            classId = proxy->GetObjClass();
            name = proxy->GetName();
            owner = proxy->GetOwnerId();
        }
        // A database without role relationships: the user's own folders can be read and added to,
        // own preferences read and modified, other own objects just read. Objects of others keep
        // the empty set.
        if (!FRoleRelationships) {
            if (FActiveUser && owner == IdOf(FActiveUser.get())) {
                const std::string category = CategoryOf(classId);
                if (category == "Folder")
                    result = {atRead, atAdd};
                else if (category == "Preferences")
                    result = {atRead, atModify};
                else
                    result = {atRead};
            }
        } else if (permissionClass == OR || permissionClass == GR) {
            // A model object that was never saved has no settled owner to go by, so its creator
            // may do everything with it. Whether it may be stored at all is decided by CanCreate
            // in DB_BeforeSave.
            if (isNew) {
                result = FullSet;
            } else {
                std::string category = CategoryOf(classId);
                // "Other" would lump unrelated classes together, so the class id takes its place
                // and the policy can name the class.
                if (category == "Other") category = classId;
                // For an administrator and an instrument whose owner has no role, the governing
                // item is the no-role one; its "Instrument" row gives read, modify and delete.
                result = TargetActions(GoverningItem(owner).get(), name, category, permissionClass);
                if (Intf<IEMUser> user = Rtl::Supports<IEMUser>(subject)) {
                    if (user->GetHidden()) result = {};
                    else if (user->GetEnabled()) result.Exclude(atDelete);
                }
            }
        } else if (permissionClass == FR) {
            Intf<IFolderEntry> entry = asEntry;
            // A folder is judged by its entry in the parent, which holds the name, owner and
            // attributes used here.
            if (Intf<IFolder> folder = Rtl::Supports<IFolder>(obj)) entry = Intf<IFolderEntry>(folder->GetEntry().get());
            if (entry) {
                Intf<IBasePersistenceCapable> pc = BasePCOf(entry.get());
                result = TargetActions(GoverningItem(pc ? pc->GetOwnerId() : owner).get(), entry->GetName(), "Folder", FR);
                if (entry->GetAttributes().Contains(eaDefault)) result = result - TAccessTypeSet{atModify, atDelete, atArchive, atMove};
            } else {
                result = TargetActions(GoverningItem(owner).get(), name, "Folder", FR);
            }
        }
        // Protected folders.
        if (FRoleRelationships) {
            Intf<IFolderEntry> entry = asEntry;
            if (Intf<IFolder> folder = Rtl::Supports<IFolder>(obj)) entry = Intf<IFolderEntry>(folder->GetEntry().get());
            if (entry) {
                bool isDefault, isSystem;
                std::string entryOwner;
                // A loaded folder is asked directly. Otherwise the entry's attributes have to do,
                // so that a check does not load the folder.
                Intf<IFolder> target = entry->GetIsTargetLoaded() ? Rtl::Supports<IFolder>(entry->GetTargetObject()) : nullptr;
                if (target) {
                    isDefault = target->GetIsUserDefaultFolder();
                    isSystem = target->GetIsSystemFolder();
                    entryOwner = BasePCOf(target.get())->GetOwnerId();
                } else {
                    isDefault = entry->GetAttributes().Contains(eaDefault);
                    isSystem = entry->GetAttributes().Contains(eaSystem);
                    entryOwner = BasePCOf(entry.get()) ? BasePCOf(entry.get())->GetOwnerId() : std::string();
                }
                if (isDefault || isSystem) {
                    const std::int32_t ui = FUsers->IndexOfUID(entryOwner);
                    // A system folder cannot be deleted. A default folder is protected while its
                    // owner is a listed, enabled user; after the owner is disabled it may go.
                    // Moving, modifying and archiving stay barred in both cases.
                    if (isSystem || (ui >= 0 && FUsers->GetUsers(ui)->GetEnabled())) result.Exclude(atDelete);
                    result = result - TAccessTypeSet{atMove, atModify, atArchive};
                }
            }
            Intf<IFolderEntry> base;
            if (Intf<IFSCapable> fs = Rtl::Supports<IFSCapable>(obj)) base = fs->GetBaseFolderEntry();
            else base = asEntry;
            if ((result.Contains(atDelete) || result.Contains(atMove)) && base)
                if (Intf<IFolder> parent = base->GetParentFolder(); parent && !CheckRights(FR, parent.get(), atRemove))
                    result = result - TAccessTypeSet{atDelete, atMove};
        }
        // The database policy's deletion rule.
        Intf<IPersistencePolicy> policy = DatabasePolicy();
        if (policy && !policy->GetAllowObjectDeletion() && result.Contains(atDelete)) {
            const std::string category = CategoryOf(classId);
            // Where the policy forbids deletion, these categories are still exempt, as they hold
            // no results. A folder is exempt when it is expected to be empty, since deleting a
            // filled one would take its contents along.
            bool keep = InList(category, {"Group", "Query", "Preferences", "Template", "Certificate"});
            if (category == "Folder") {
                Intf<IFolderEntry> entry = asEntry;
                if (Intf<IFolder> folder = Rtl::Supports<IFolder>(obj)) entry = Intf<IFolderEntry>(folder->GetEntry().get());
                keep = entry && entry->PredictChildEntryCount() == 0;
            }
            if (!keep) result.Exclude(atDelete);
        }
    }
    // Applies even when checking is off, so a user that says it cannot be deleted keeps that
    // protection from the manager's own work as well.
    if (Intf<IEMUser> user = Rtl::Supports<IEMUser>(obj); user && !user->CanDelete()) result.Exclude(atDelete);
    return result;
}

// Answers for one action. Add and remove belong to folder rights and the other actions to object
// and gui rights; a question that mixes them is refused before the policy is read. Asking to read
// with "Folder Rights" is thus false even where a folder row contains read.
bool TSecurityMgr::CheckRights(const std::string& permissionClass, IInterface* obj, TAccessType access) {
    if (!GetSecurityEnabled()) return true;
    if (permissionClass == OR || permissionClass == GR) {
        if (access == atAdd || access == atRemove || access == atUnknown) return false;
    } else if (permissionClass == FR) {
        if (access != atAdd && access != atRemove) return false;
    } else {
        SilentText(0, NelkoES_Warning,
                   std::string(ClassName()) + ".CheckRights cannot check permission class " + permissionClass + ".");
        return false;
    }
    return GetAccessRights(permissionClass, obj).Contains(access);
}

// The callback that GrantPermissions registers. It turns the action text back into an access type,
// and CheckRights refuses it when that gives atUnknown.
bool TSecurityMgr::HandleCheckObjectRights(const std::string& permissionClass, IInterface* obj, const std::string& action) {
    if (permissionClass != OR && permissionClass != FR && permissionClass != GR) return false;
    return CheckRights(permissionClass, obj, intZDSecurity::QAASStringToAccessType(action));
}

bool TSecurityMgr::CanAdd(IFolderEntry* entry, std::string& message) {
    message.clear();
    if (!GetSecurityEnabled()) return true;
    if (entry && entry->GetEntryType() == fitObject) {
        message = "Cannot add to a non-folder object.";
        return false;
    }
    // Asks the login context, not CheckRights directly, so the context's own rules count too.
    // Without a context the answer is no.
    if (!FLoginContext || !FLoginContext->CheckObjectPermission(FR, entry, "Add")) {
        message = NoRights("add", entry);
        return false;
    }
    return true;
}

// Needs an active entry even when security is off. Gui rights add a second condition: an
// experiment needs its create right, and four other classes cannot be created from the gui at all.
// DB_BeforeSave passes false and tests the restrictions alone.
bool TSecurityMgr::CanCreate(const std::string& classId, bool checkGuiRights) {
    bool result = FActiveEntry && FActiveEntry->CanCreateTarget(classId);
    if (result && checkGuiRights) {
        if (classId == "Experiment") {
            Intf<IEMActionGroup> g = FActiveEntry->GetRights()->FindTarget("Experiment", GR);
            result = g && g->GetActions().Contains(atCreate);
        } else if (InList(classId, {"Instrument", "User", "Group", "Query"})) {
            result = false;
        }
    }
    return result;
}

// Copying needs the right to read plus a suitable category. Where the policy allows copies,
// everything but security objects qualifies; where it does not, just the listed categories do. A
// missing policy counts as allowing.
bool TSecurityMgr::CanCopy(IBasePersistenceCapable* obj) {
    if (!obj) return false;
    if (GetSecurityEnabled() && (!FLoginContext || !FLoginContext->CheckObjectPermission(OR, obj, "Read"))) return false;
    Intf<IInterface> subject(obj);
    if (Intf<IFolderEntry> entry = Rtl::Supports<IFolderEntry>(obj); entry && entry->GetIsTargetLoaded())
        subject = entry->GetTargetObject();
    const std::string cls = CategoryOf(BasePCOf(subject.get()) ? BasePCOf(subject.get())->GetObjClass() : obj->GetObjClass());
    Intf<IPersistencePolicy> policy = DatabasePolicy();
    if (!policy || policy->GetAllowObjectCopy()) return !InList(cls, {"User", "Policy", "Group", "Role", "Relationships"});
    return InList(cls, {"Folder", "Query", "Preferences", "Template", "Standard Curve", "ColorCompensation", "Melt Standard"});
}

// The right to write comes first, then rules by kind: roles and policies keep their names, users
// and groups can be renamed while the policy is free, and other objects follow the database
// policy.
bool TSecurityMgr::CanRename(IBasePersistenceCapable* obj) {
    if (!obj) return false;
    if (!GetSecurityEnabled()) return true;
    if (!FLoginContext || !FLoginContext->CheckObjectPermission(OR, obj, "Write")) return false;
    Intf<IInterface> subject(obj);
    if (Intf<IFolderEntry> entry = Rtl::Supports<IFolderEntry>(obj); entry && entry->GetIsTargetLoaded())
        subject = entry->GetTargetObject();
    const std::string classId = BasePCOf(subject.get()) ? BasePCOf(subject.get())->GetObjClass() : obj->GetObjClass();
    const std::string category = CategoryOf(classId);
    if (Rtl::Supports<IEMSecurityObject>(subject)) {
        if (category == "Role" || category == "Policy") return false;
        if (category == "User" || category == "Group") {
            if (FPolicy)
                if (Intf<ILockInfo> info = FPersistenceMgr->GetLockInfo(BasePCOf(FPolicy.get()).get());
                    info && info->GetLockCount() == 0 &&
                    (info->GetAllLocks().Contains(lmWrite) || info->GetAllLocks().Contains(lmExclusive)))
                    return false;
            if (Intf<IEMUser> user = Rtl::Supports<IEMUser>(subject)) return !user->GetIsSystemAdmin() && !user->GetHidden();
            return category == "Group";
        }
    } else if (category == "Database version" || category == "Database Policy" || classId == "Database Policy") {
        return false;
    }
    Intf<IPersistencePolicy> policy = DatabasePolicy();
    // An object not saved yet may get any name, even where renaming is forbidden, since nothing in
    // the database refers to the old one.
    if (obj->GetIsPersistent() && policy && !policy->GetAllowObjectRename())
        return InList(category, {"Folder", "Group", "Query", "Preferences", "Template"});
    return true;
}

bool TSecurityMgr::ObjectClassRequiresUniqueness(const std::string& classId) {
    Intf<IPersistencePolicy> policy = DatabasePolicy();
    if (!policy || !policy->GetForceObjectNameUniquness()) return false;
    return InList(CategoryOf(classId), {"Experiment", "Standard Curve", "ColorCompensation", "Melt Standard", "ExperimentKit"});
}

// ---- Observer hooks

void TSecurityMgr::DB_BeforeDelete(IPersistenceMgr*, IBasePersistenceCapable* obj) {
    if (!obj)
        throw ESecurityMgr(NelkoFmt, "Passed a nil object to %s.DB_BeforeDelete.", {std::string(ClassName())}, 1880,
                           NelkoES_Warning);
    if (!GetSecurityEnabled() || !FLoginContext) return;
    if (!FLoginContext->CheckObjectPermission(OR, obj, "Delete"))
        throw EAccessException(NoRights("Delete", obj), 1714, atDelete, NelkoES_Info);
}

// Runs before each save and refuses it by throwing. Rights are tested just while security is on,
// but the test for duplicate users below them applies to the manager's own saves too.
void TSecurityMgr::DB_BeforeSave(IPersistenceMgr*, IBasePersistenceCapable* obj) {
    if (!obj)
        throw ESecurityMgr(NelkoFmt, "Called %s.DB_BeforeSave with a nil object.", {std::string(ClassName())}, 1881,
                           NelkoES_Warning);
    if (GetSecurityEnabled()) {
        if (Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(obj)) {
            const std::string category = CategoryOf(pc->GetObjClass());
            const bool model = Rtl::Supports<IEMPersistent>(obj) != nullptr;
            // Instruments and their logs are written as a side effect of running them, so they
            // pass without a right of the user.
            if (!(model && (category == "Instrument" || category == "InstrumentLog"))) {
                if (pc->GetIsPersistent()) {
                    // Users may save their own record without the right to modify users; a changed
                    // password or the marks set at login would otherwise be refused.
                    const bool self = FActiveUser && IdOf(FActiveUser.get()) == pc->GetObjectId();
                    if (!self && FLoginContext && !FLoginContext->CheckObjectPermission(OR, obj, "Write"))
                        throw EAccessException("You do not have rights to modify %s.", {pc->GetName()}, 1715, atModify,
                                               NelkoES_Info);
                } else if (model && !CanCreate(category, false)) {
                    throw EAccessException("You do not have rights to create %s.", {pc->GetName()}, 1716, atCreate,
                                           NelkoES_Info);
                }
            }
        } else if (FLoginContext && obj->GetIsPersistent() && !FLoginContext->CheckObjectPermission(OR, obj, "Write")) {
            throw EAccessException("You do not have rights to modify %s.", {obj->GetName()}, 1718, atModify, NelkoES_Info);
        }
    }
    Intf<IEMUser> user = Rtl::Supports<IEMUser>(obj);
    if (!user) return;
    std::string message;
    // A clash by name and a clash with a folder raise different exception types, so a caller can
    // tell them apart without reading the message.
    switch (isUniqueUser(user.get(), message)) {
    case uueLoginName:
    case uueFullName: throw EDuplicateUser(message, 1866, NelkoES_Warning);
    case uueFolderExists: throw EKORALException(message, 1882, NelkoES_Warning);
    default: break;
    }
    if (obj->GetIsPersistent()) {
        if (Intf<IEMInternalUser> internal = Rtl::Supports<IEMInternalUser>(user); internal && internal->GetFolderCheckNeeded())
            SetupUserFolders(user.get());
    } else {
        InitializeNewUser(user.get());
    }
}

void TSecurityMgr::DB_AfterSave(IPersistenceMgr*, IBasePersistenceCapable* obj) {
    if (!obj) return;
    // Relies on the persistent flag still being false when this hook runs for a first save. That
    // is how a new object, which must be listed, differs from a changed one.
    const bool first = Rtl::Supports<IPersistenceCapable>(obj) && !obj->GetIsPersistent();
    if (Intf<IEMUser> user = Rtl::Supports<IEMUser>(obj)) {
        // Both the id and the login name are tested, because adding a login name that is already
        // listed would throw after the save has happened.
        if (first && FUsers->IndexOfUID(obj->GetObjectId()) < 0 && FUsers->IndexOfLoginName(user->GetLoginName()) < 0)
            FUsers->AddUser(user.get());
        // A disabled user's folders lose their default mark, and with it the protection that
        // GetAccessRights gives to default folders, so they can be tidied away.
        if (!first && !user->GetEnabled()) {
            TChecksOff off(this);
            Intf<IFolder> home = user->GetHomeFolder();
            Intf<IFolderEntry> entry = home ? Intf<IFolderEntry>(home->GetEntry().get()) : nullptr;
            std::vector<Intf<IFolderEntry>> walk;
            if (entry) walk.push_back(entry);
            while (!walk.empty()) {
                Intf<IFolderEntry> e = walk.back();
                walk.pop_back();
                // The walk goes on just below entries that have the mark. Folders the user made
                // are left alone together with their contents, and folders that are not loaded are
                // not opened.
                if (!e->GetAttributes().Contains(eaDefault)) continue;
                RemoveAttributes(e.get(), TEntryAttributes{eaDefault});
                if (Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(e); sub && sub->GetIsTargetLoaded()) {
                    Intf<IFolder> f = sub->GetFolder();
                    for (std::int32_t i = 0; i < f->GetEntryCount(); ++i)
                        if (Rtl::Supports<ISubFolderEntry>(f->GetEntries(i))) walk.push_back(f->GetEntries(i));
                }
            }
        }
    } else if (Intf<IEMGroup> group = Rtl::Supports<IEMGroup>(obj)) {
        if (first && FGroups->IndexOfName(obj->GetName()) < 0) FGroups->AddGroup(group.get());
    } else if (Intf<IEMRole> role = Rtl::Supports<IEMRole>(obj)) {
        if (first && FRoles->IndexOfName(obj->GetName()) < 0) FRoles->AddRole(role.get());
    }
}

// Removes what is left of a deleted object: its place in the list and its links in the
// relationships. The list is searched by name for groups and roles and by id for users, while the
// relationships go by id throughout.
void TSecurityMgr::DB_AfterDelete(IPersistenceMgr*, IBasePersistenceCapable* obj) {
    if (!obj) return;
    if (Rtl::Supports<IEMGroup>(obj) || Rtl::Supports<IEMRole>(obj)) {
        const bool group = Rtl::Supports<IEMGroup>(obj) != nullptr;
        if (group) {
            if (std::int32_t i = FGroups->IndexOfName(obj->GetName()); i >= 0) FGroups->Delete(i);
        } else if (std::int32_t i = FRoles->IndexOfName(obj->GetName()); i >= 0) {
            FRoles->Delete(i);
        }
        Intf<IEMUserContainerRelationships> rel = group ? FGroupRelationships : FRoleRelationships;
        if (rel) {
            rel->DeleteContainer(obj->GetObjectId());
            if (Rtl::As<IEMRoot>(rel)->GetIsModified()) SaveObject(rel.get());
        }
    } else if (Intf<IEMUser> user = Rtl::Supports<IEMUser>(obj)) {
        // The home folder goes together with the user, with checks off because its default mark
        // would otherwise protect it from deletion. A user whose home folder has no parent keeps
        // it.
        if (Intf<IFolder> home = user->GetHomeFolder())
            if (Intf<IFolder> parent = home->GetParentFolder()) {
                TChecksOff off(this);
                Rtl::As<IFolderImpl>(parent)->DeleteEntry(home->GetEntry().get(), true);
            }
        const std::int32_t i = FUsers->IndexOfUID(obj->GetObjectId());
        if (i >= 0)
            FUsers->Delete(i);
        else
            SilentText(1898, NelkoES_Warning, "User not in user list in " + std::string(ClassName()) + ".DB_AfterDelete");
        DeleteUserFromRelationship(obj->GetObjectId(), FRoleRelationships.get());
        DeleteUserFromRelationship(obj->GetObjectId(), FGroupRelationships.get());
    }
}

// Follows changes that other clients make in the database, so lookups here do not work with a
// stale list. New and deleted users and groups arrive as folder entries; changed security objects
// arrive as themselves.
void TSecurityMgr::DB_ServerNotification(IPersistenceMgr*, TServerNotificationType type, const std::string&,
                                         IBasePersistenceCapable* obj) {
    if (!obj) return;
    Intf<IFolderEntry> entry = Rtl::Supports<IFolderEntry>(obj);
    const std::string cls = obj->GetObjClass();
    if (type == snNewObject && entry && (cls == "User" || cls == "Group") && entry->GetIsTargetLoaded()) {
        Intf<IInterface> target = entry->GetTargetObject();
        if (Intf<IEMUser> user = Rtl::Supports<IEMUser>(target); user && FUsers->IndexOfName(entry->GetName()) < 0)
            FUsers->AddUser(user.get());
        if (Intf<IEMGroup> group = Rtl::Supports<IEMGroup>(target); group && FGroups->IndexOfName(entry->GetName()) < 0)
            FGroups->AddGroup(group.get());
    } else if (type == snChangedObject && Rtl::Supports<IEMSecurityObject>(obj)) {
        // Reloads just when the object says that it is out of date, so a notice about a change
        // this client already has costs nothing.
        if (Intf<IEMPersistent> model = Rtl::Supports<IEMPersistent>(obj); model && model->GetIsOutdated())
            FPersistenceMgr->ReloadObject(obj);
    } else if (type == snDeletedObject && entry && (cls == "User" || cls == "Group")) {
        if (cls == "User") {
            if (std::int32_t i = FUsers->IndexOfName(entry->GetName()); i >= 0) FUsers->Delete(i);
        } else if (std::int32_t i = FGroups->IndexOfName(entry->GetName()); i >= 0) {
            FGroups->Delete(i);
        }
    }
}

} // namespace BaseStore
