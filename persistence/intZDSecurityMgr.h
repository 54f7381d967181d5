#pragma once
// The security manager's notification articles, the callbacks it accepts and its exceptions.

#include "persistence/intCredentials.h"
#include "persistence/intZDSecurity.h"
#include "persistence/intZDUser.h"

#include "foundation/base/objects/QblDataList.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {
struct IQALoginContext;
}

namespace BaseStore {

enum TUniqueUserError : std::uint8_t { uueNone, uueLoginName, uueFullName, uueFolderExists };
TN_ENUM_TYPEINFO(TUniqueUserError, "TUniqueUserError", {"uueNone", "uueLoginName", "uueFullName", "uueFolderExists"});

struct ISecurityMgr;
struct IEMGroupList;
struct IEMRoleList;
struct IEMUserList;

using TFindUserRole = Rtl::TMethod<std::string(ISecurityMgr* aSender, IEMUser* aUser)>;
using TValidatePassword = Rtl::TMethod<bool(const std::string& aPassword, std::string& aWhyNot)>;

TN_DECLARE_NELKO_EXCEPTION(ECannotDeleteObject, ESecurityMgr, 1700);
TN_DECLARE_NELKO_EXCEPTION(EPasswordExpired, ESecurityMgr, 1700);

// An access refused for lack of a right; carries the right that was missing.
class EAccessException : public ESecurityMgr {
public:
    EAccessException(const std::string& message, std::int32_t errorNo, TAccessType accessType,
                     BaseRuntime::TNelkoExceptionSeverity severity)
        : ESecurityMgr(message, errorNo, severity), FAccessType(accessType) {}
    EAccessException(const std::string& format, BaseRuntime::TNelkoFormatArgs args, std::int32_t errorNo,
                     TAccessType accessType, BaseRuntime::TNelkoExceptionSeverity severity)
        : ESecurityMgr(BaseRuntime::NelkoFmt, format, args, errorNo, severity), FAccessType(accessType) {}
    const char* ClassName() const override { return "EAccessException"; }
    TAccessType AccessType() const { return FAccessType; }

private:
    TAccessType FAccessType;
};

struct IEMUserContainerList : BaseRuntime::IQblDataList {
    TN_INTERFACE(IEMUserContainerList, "{4D01A389-65AB-4F60-B641-0BE7BC8CBA5E}");
    virtual Rtl::Intf<IEMUserContainer> GetContainer(std::int32_t index) = 0;
    virtual std::int32_t IndexOfName(const std::string& name) = 0;
};

struct IEMGroupList : IEMUserContainerList {
    TN_INTERFACE(IEMGroupList, "{B328F8A7-B251-44A0-A8E8-12932D662238}");
    virtual Rtl::Intf<IEMGroup> GetGroups(std::int32_t index) = 0;
};

struct IEMRoleList : IEMUserContainerList {
    TN_INTERFACE(IEMRoleList, "{F678D07E-1AC9-4A5D-B869-F5446D4ED877}");
    virtual Rtl::Intf<IEMRole> GetRoles(std::int32_t index) = 0;
};

// The identity is our own (used by no other interface).
struct IEMUserList : BaseRuntime::IQblDataList {
    TN_INTERFACE(IEMUserList, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8020}");
    virtual Rtl::Intf<IEMUser> GetUsers(std::int32_t index) = 0;
    virtual std::int32_t IndexOfLoginName(const std::string& text) = 0;
    virtual std::int32_t IndexOfName(const std::string& text) = 0;
    virtual std::int32_t IndexOfUID(const std::string& text) = 0;
};

// The security manager: users, groups, roles and their relationships, the security policy and the rights
// checks. Its security policy is GetSecurityPolicy: the object that implements it is also the persistence
// manager, whose GetPolicy answers the database policy (one object cannot offer two operations of one name and
// arguments with different results).
struct ISecurityMgr : Rtl::IInterface {
    TN_INTERFACE(ISecurityMgr, "{FB9DADF2-188A-41AD-9382-6F38FDE30349}");
    // Nil while nobody is logged in.
    virtual Rtl::Intf<IEMUser> GetActiveUser() = 0;
    virtual Rtl::Intf<IEMUserContainerRelationships> GetGroupRelationships() = 0;
    virtual Rtl::Intf<IEMGroupList> GetGroups() = 0;
    virtual Rtl::Intf<IEMSecurityPolicy> GetSecurityPolicy() = 0;
    virtual Rtl::Intf<IEMUserContainerRelationships> GetRoleRelationships() = 0;
    virtual Rtl::Intf<IEMRoleList> GetRoles() = 0;
    virtual bool GetSecurityEnabled() = 0;
    virtual Rtl::Intf<IEMUser> GetSystemAdmin() = 0;
    virtual Rtl::Intf<IEMUserList> GetUsers() = 0;
    virtual Rtl::Intf<IEMUser> AddUser(const std::string& name, const std::string& loginName,
                                       const std::string& passwordHash, const std::string& roleName,
                                       const TStringDynArray& groupNames, bool hidden, bool passwordExpires) = 0;
    virtual void AssignOwner(IBasePersistenceCapable* obj) = 0;
    virtual bool CanAdd(IFolderEntry* entry) = 0;
    virtual bool CanAdd(IFolderEntry* entry, std::string& message) = 0;
    virtual bool CanCreate(const std::string& classId) = 0;
    virtual bool CanCreate(const std::string& classId, bool checkGuiRights) = 0;
    virtual bool CanCopy(IBasePersistenceCapable* obj) = 0;
    virtual bool CanRename(IBasePersistenceCapable* obj) = 0;
    virtual bool ChangePassword(const std::string& oldPassword, const std::string& newPassword) = 0;
    virtual void DisableSecurity() = 0;
    virtual void EnableSecurity() = 0;
    virtual bool HandleUserInactivity(std::int32_t minutes) = 0;
    virtual bool IsValidPassword(const std::string& password, std::string& message) = 0;
    virtual TUniqueUserError isUniqueUser(IEMUser* user, std::string& message) = 0;
};

// The owner's side of the security manager, used by the persistence manager.
struct ISecurityMgrImpl : Rtl::IInterface {
    TN_INTERFACE(ISecurityMgrImpl, "{AFA3DD68-8B08-4488-90D5-0CCD38597207}");
    virtual void CreateDefaultEntities() = 0;
    virtual void DatabaseLoaded() = 0;
    virtual void DatabaseUnloading() = 0;
    virtual void Loaded() = 0;
    virtual void Login(BaseRuntime::IQALoginContext* context) = 0;
    virtual void Logout() = 0;
    virtual bool ObjectClassRequiresUniqueness(const std::string& classId) = 0;
    virtual void RegisterPasswordValidator(const TValidatePassword& validator) = 0;
    virtual void RegisterRoleFinder(const TFindUserRole& finder) = 0;
    virtual void Unloading() = 0;
    virtual void UnregisterPasswordValidator(const TValidatePassword& validator) = 0;
    virtual void UnregisterRoleFinder(const TFindUserRole& finder) = 0;
};

struct ISecurityMgrArticle : Rtl::IInterface {
    TN_INTERFACE(ISecurityMgrArticle, "{DC649113-05F1-4741-ACA7-B16F91345952}");
    virtual Rtl::Intf<ISecurityMgr> GetSecurityMgr() = 0;
};

struct IPasswordArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IPasswordArticle, "{55B9CC73-6ACC-41B2-9AFD-FDE6620FDCF3}");
    virtual Rtl::Intf<IPasswordCredential> GetPassword() = 0;
};

struct IPasswordExpiredArticle : IPasswordArticle {
    TN_INTERFACE(IPasswordExpiredArticle, "{96D4222C-7FA3-4A81-8E69-D4C2B0DDFAA6}");
    virtual bool GetHandled() = 0;
    virtual void SetHandled(bool value) = 0;
};

struct IAdminPasswordArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IAdminPasswordArticle, "{D7AACDE7-4231-4C4C-BDA4-BC748F7CE7BB}");
    virtual std::string GetPassword() = 0;
    virtual void RequestPassword(const std::string& password) = 0;
};

struct IAutoLogoutArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IAutoLogoutArticle, "{A7E64CED-41A3-4888-AD5C-0F48411544CF}");
    virtual bool IsAutoLogoutAllowed() = 0;
    virtual void SetAutoLogoutNotAllowed() = 0;
};

} // namespace BaseStore
