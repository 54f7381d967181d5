#pragma once
// The security manager of one persistence manager: users, groups and roles loaded from the store, the built-in
// administrator role and account of a new database, the users, groups and roles other packages ask for, the login
// and logout of a session, the access rights of the logged-in user handed to the authentication service, the
// checks of saves and deletes, and the password, lockout and inactivity settings.

#include "foundation/base/objects/QblDataList.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/security/intQAAS.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseStore {

// The sorted lists of users, groups and roles: a name (or login name) compared without regard to case.
template <class IList>
class TSecurityItemList : public BaseRuntime::TIntfPersistent, public IList {
    TN_CLASS(TSecurityItemList, BaseRuntime::TIntfPersistent, IList)
    TN_FORWARD_IINTFPERSISTENT(BaseRuntime::TIntfPersistent)
public:
    void Assign(Rtl::TPersistent* s) override { TIntfPersistent::Assign(s); }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* o) override { return TIntfPersistent::EquivalentTo(o); }
    void Clear() override {
        FItems.clear();
        FKeys.clear();
    }
    void Delete(std::int32_t index) override {
        FItems.erase(FItems.begin() + index);
        FKeys.erase(FKeys.begin() + index);
    }
    // The list stays sorted by its key: moving is not offered.
    void Move(std::int32_t, std::int32_t) override {}
    std::int32_t GetCapacity() override { return static_cast<std::int32_t>(FItems.capacity()); }
    void SetCapacity(std::int32_t c) override { FItems.reserve(static_cast<std::size_t>(c)); }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    void SetCount(std::int32_t n) override {
        FItems.resize(static_cast<std::size_t>(n));
        FKeys.resize(static_cast<std::size_t>(n));
    }
    Rtl::TDuplicates GetDuplicates() override { return Rtl::dupError; }
    void SetDuplicates(Rtl::TDuplicates) override {}

    // Sorted insertion by the key; a second item with the same key is an error.
    void AddItem(const Rtl::Intf<Rtl::IInterface>& item, const std::string& key);
    Rtl::Intf<Rtl::IInterface> Item(std::int32_t index) { return FItems.at(static_cast<std::size_t>(index)); }
    void RemoveItem(Rtl::IInterface* item);

protected:
    std::vector<Rtl::Intf<Rtl::IInterface>> FItems;
    std::vector<std::string> FKeys;
};

class TEMUserList : public TSecurityItemList<IEMUserList> {
    TN_CLASS(TEMUserList, TSecurityItemList<IEMUserList>)
public:
    void AddUser(IEMUser* user);
    Rtl::Intf<IEMUser> GetUsers(std::int32_t index) override;
    std::int32_t IndexOfLoginName(const std::string& text) override;
    std::int32_t IndexOfName(const std::string& text) override;
    std::int32_t IndexOfUID(const std::string& text) override;
};

class TEMGroupList : public TSecurityItemList<IEMGroupList> {
    TN_CLASS(TEMGroupList, TSecurityItemList<IEMGroupList>)
public:
    void AddGroup(IEMGroup* group);
    Rtl::Intf<IEMUserContainer> GetContainer(std::int32_t index) override;
    std::int32_t IndexOfName(const std::string& name) override;
    Rtl::Intf<IEMGroup> GetGroups(std::int32_t index) override;
};

class TEMRoleList : public TSecurityItemList<IEMRoleList> {
    TN_CLASS(TEMRoleList, TSecurityItemList<IEMRoleList>)
public:
    void AddRole(IEMRole* role);
    Rtl::Intf<IEMUserContainer> GetContainer(std::int32_t index) override;
    std::int32_t IndexOfName(const std::string& name) override;
    Rtl::Intf<IEMRole> GetRoles(std::int32_t index) override;
};

class TSecurityMgr : public TDebugNelkoIntfRoot, public IPersistenceMgrObserver, public ISecurityMgrImpl, public ISecurityMgr {
    TN_CLASS(TSecurityMgr, TDebugNelkoIntfRoot, IPersistenceMgrObserver, ISecurityMgrImpl, ISecurityMgr)
    TN_FORWARD_IINTERFACE(TDebugNelkoIntfRoot)
public:
    // Held without a count: the persistence manager owns its security manager.
    explicit TSecurityMgr(IPersistenceMgr* mgr);

    // ISecurityMgr
    Rtl::Intf<IEMUser> GetActiveUser() override { return FActiveUser; }
    Rtl::Intf<IEMUserContainerRelationships> GetGroupRelationships() override { return FGroupRelationships; }
    Rtl::Intf<IEMGroupList> GetGroups() override { return FGroups; }
    Rtl::Intf<IEMSecurityPolicy> GetSecurityPolicy() override { return FPolicy; }
    Rtl::Intf<IEMUserContainerRelationships> GetRoleRelationships() override { return FRoleRelationships; }
    Rtl::Intf<IEMRoleList> GetRoles() override { return FRoles; }
    bool GetSecurityEnabled() override { return FDisableCount < 1; }
    Rtl::Intf<IEMUser> GetSystemAdmin() override;
    Rtl::Intf<IEMUserList> GetUsers() override { return FUsers; }
    Rtl::Intf<IEMUser> AddUser(const std::string& name, const std::string& loginName, const std::string& passwordHash,
                               const std::string& roleName, const TStringDynArray& groupNames, bool hidden,
                               bool passwordExpires) override;
    void AssignOwner(IBasePersistenceCapable* obj) override;
    bool CanAdd(IFolderEntry* entry) override {
        std::string message;
        return CanAdd(entry, message);
    }
    bool CanAdd(IFolderEntry* entry, std::string& message) override;
    bool CanCreate(const std::string& classId) override { return CanCreate(classId, true); }
    bool CanCreate(const std::string& classId, bool checkGuiRights) override;
    bool CanCopy(IBasePersistenceCapable* obj) override;
    bool CanRename(IBasePersistenceCapable* obj) override;
    bool ChangePassword(const std::string& oldPassword, const std::string& newPassword) override;
    void DisableSecurity() override { ++FDisableCount; }
    void EnableSecurity() override { --FDisableCount; }
    bool HandleUserInactivity(std::int32_t minutes) override;
    bool IsValidPassword(const std::string& password, std::string& message) override;
    TUniqueUserError isUniqueUser(IEMUser* user, std::string& message) override;

    // ISecurityMgrImpl
    void CreateDefaultEntities() override;
    void DatabaseLoaded() override;
    void DatabaseUnloading() override;
    void Loaded() override {}
    void Login(BaseRuntime::IQALoginContext* context) override;
    void Logout() override;
    bool ObjectClassRequiresUniqueness(const std::string& classId) override;
    void RegisterPasswordValidator(const TValidatePassword& validator) override { FPasswordValidators.push_back(validator); }
    void RegisterRoleFinder(const TFindUserRole& finder) override { FRoleFinders.push_back(finder); }
    void Unloading() override {}
    void UnregisterPasswordValidator(const TValidatePassword& validator) override;
    void UnregisterRoleFinder(const TFindUserRole& finder) override;

    // IPersistenceMgrObserver
    void DB_AfterDelete(IPersistenceMgr* mgr, IBasePersistenceCapable* obj) override;
    void DB_AfterLoad(IPersistenceMgr*, IBasePersistenceCapable*) override {}
    void DB_AfterSave(IPersistenceMgr* mgr, IBasePersistenceCapable* obj) override;
    void DB_BeforeDelete(IPersistenceMgr* mgr, IBasePersistenceCapable* obj) override;
    void DB_BeforeSave(IPersistenceMgr* mgr, IBasePersistenceCapable* obj) override;
    void DB_ServerNotification(IPersistenceMgr* mgr, TServerNotificationType type, const std::string& objectId,
                               IBasePersistenceCapable* obj) override;

    // Rights
    TAccessTypeSet GetAccessRights(const std::string& permissionClass, Rtl::IInterface* obj);
    bool CheckRights(const std::string& permissionClass, Rtl::IInterface* obj, TAccessType access);
    bool HandleCheckObjectRights(const std::string& permissionClass, Rtl::IInterface* obj, const std::string& action);
    std::string NoRights(const std::string& action, Rtl::IInterface* obj);
    std::string GetUserRole(const std::string& userUID);
    bool UserHasRole(const std::string& roleName, const std::string& userUID);
    std::int32_t SharedGroup(const std::string& userUID);

    // Users, groups and roles
    Rtl::Intf<IEMRole> AddRole(const std::string& name, bool hidden);
    Rtl::Intf<IEMGroup> AddGroup(const std::string& name);
    Rtl::Intf<IEMUser> CreateUser(const std::string& name, const std::string& loginName, const std::string& password,
                                  bool isSystemAdmin, bool hidden, bool passwordIsHash, bool passwordExpires,
                                  bool passwordExpired);
    void SaveActiveUser();
    void SetActiveUser(IEMUser* user);
    void SetupUserFolders(IEMUser* user);
    void InitializeNewUser(IEMUser* user) { SetupUserFolders(user); }
    void HideEntry(IFolderEntry* entry);
    void AddAttributes(IFolderEntry* entry, TEntryAttributes set);
    void RemoveAttributes(IFolderEntry* entry, TEntryAttributes set);
    void DeleteUserFromRelationship(const std::string& userUID, IEMUserContainerRelationships* relationships);
    void CheckLoggedIn(const std::string& methodName);
    void CreateDefaultPolicy();
    void VerifyPolicy();

private:
    void LoadSecurityDatabase();
    void VerifyRoles();
    void VerifyGroups();
    void VerifyUsers();
    void VerifyPolicyEntries();
    void ApplyBuiltInDefaults();
    void VerifyPolicyAccessGroups();
    void VerifyPolicySettings();
    void GrantPermissions();
    void RemoveRightsHandlers();
    Rtl::Intf<IEMEntryItem> GoverningItem(const std::string& ownerUID);
    TAccessTypeSet TargetActions(IEMEntryItem* item, const std::string& name, const std::string& className,
                                 const std::string& permissionClass);
    std::string CategoryOf(const std::string& classId);
    Rtl::Intf<IPersistencePolicy> DatabasePolicy();
    Rtl::Intf<IFolderSystem> FolderSystem();
    Rtl::Intf<IPersistenceMgrImpl> MgrImpl();
    Rtl::Intf<Rtl::IInterface> NewObject(const std::string& classId, const std::string& name);
    void SaveObject(Rtl::IInterface* obj);
    void Publish(BaseRuntime::IPubArticle* article);
    void Publish(BaseRuntime::TPubArticle* article);
    std::string FallbackAdminPassword();

    Rtl::Intf<BaseRuntime::IQALoginContext> FLoginContext;
    IPersistenceMgr* FPersistenceMgr;
    Rtl::Intf<IEMUser> FActiveUser;
    Rtl::Intf<IEMSecurityPolicy> FPolicy;
    Rtl::Intf<TEMGroupList> FGroups;
    Rtl::Intf<TEMRoleList> FRoles;
    Rtl::Intf<TEMUserList> FUsers;
    Rtl::Intf<IEMPolicyEntry> FActiveEntry;
    std::int32_t FDisableCount = 0;
    Rtl::Intf<IEMUserContainerRelationships> FRoleRelationships;
    Rtl::Intf<IEMUserContainerRelationships> FGroupRelationships;
    std::vector<TFindUserRole> FRoleFinders;
    std::vector<TValidatePassword> FPasswordValidators;
    Rtl::Intf<IUserAccess> FSessionAccess;
    bool FObserving = false;
};

namespace impZDSecurityMgr {
// The security manager of a persistence manager (held without a count: the manager owns it). The persistence
// manager makes it through this and knows it by its interface only.
Rtl::Intf<ISecurityMgr> CreateSecurityMgr(IPersistenceMgr* owner);
// Where the fallback administrator password of a new database is kept: the machine scope of the settings store.
inline constexpr const char* FallbackPasswordKey = "\\Software\\Thermion7\\SecurityMgr";
inline constexpr const char* FallbackPasswordValue = "FallbackAdminPassword";
// The generated secrets of an installation: SecretLength characters, each drawn evenly from SecretAlphabet
// (about 119 bits).
inline constexpr std::size_t SecretLength = 20;
inline constexpr const char* SecretAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// A secret of this installation kept at that value of the machine scope: read when there (a secret made
// earlier stays, whatever its form), else made at random as above and stored where only the owner may read it. A
// secret that cannot be kept is never handed out (nobody could learn it): that raises ESecurityMgr naming the
// settings file.
std::string MachineSecret(const char* key, const char* value);
} // namespace impZDSecurityMgr

} // namespace BaseStore
