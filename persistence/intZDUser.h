#pragma once
// Users, roles, groups, their relationships and the records of logins, as every package sees them; the
// experiment model implements them. User identities are object ids ("UID").

#include "persistence/intAppProperties.h"
#include "persistence/intCredentials.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDSecurity.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {
struct IQASubject;
}

namespace BaseStore {

enum TUserAccessFailure : std::uint8_t { acInvalidPassword, acAccessDisabled, acInvalidUser, acNone };
TN_ENUM_TYPEINFO(TUserAccessFailure, "TUserAccessFailure",
                 {"acInvalidPassword", "acAccessDisabled", "acInvalidUser", "acNone"});

// One membership: a user in a group or role. (The identity is our own.)
struct IRelationship : IEMSecurityObject {
    TN_INTERFACE(IRelationship, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8032}");
    virtual std::string GetContainerID() = 0;
    virtual std::string GetUserID() = 0;
};

struct IEMUserContainerRelationships : IEMSecurityObject {
    TN_INTERFACE(IEMUserContainerRelationships, "{7C0DA22B-8938-4DE1-BB8C-667BFCB9CD73}");
    virtual void AddRelationship(const std::string& userUID, const std::string& containerUID) = 0;
    virtual void DeleteContainer(const std::string& containerUID) = 0;
    virtual void DeleteRelationship(const std::string& userUID, const std::string& containerUID) = 0;
    virtual void DeleteUser(const std::string& userUID) = 0;
    virtual std::int32_t GetUserCount(const std::string& containerUID) = 0;
    virtual void GetUserRelationships(const std::string& userUID, Rtl::TStrings* list) = 0;
    virtual void GetContainerRelationships(const std::string& containerUID, Rtl::TStrings* list) = 0;
    virtual bool HasRelationship(const std::string& userUID, const std::string& containerUID) = 0;
    virtual bool UsersShareRelationship(const std::string& firstUserUID, const std::string& secondUserUID) = 0;
};

struct IEMUserContainer : IEMSecurityObject {
    TN_INTERFACE(IEMUserContainer, "{796A3A6C-A639-4D16-9D10-046E142855B2}");
    virtual std::string GetUserUID(std::int32_t index) = 0;
    virtual std::int32_t GetUserUIDCount() = 0;
    virtual bool HasUserUID(const std::string& uid) = 0;
};

struct IEMRole : IEMUserContainer {
    TN_INTERFACE(IEMRole, "{BA3C0904-21E6-4C44-A416-E7062C95F11C}");
    virtual bool GetSystemRole() = 0;
    virtual void SetSystemRole(bool value) = 0;
    virtual bool GetHidden() = 0;
    virtual void SetHidden(bool value) = 0;
};

struct IEMGroup : IEMUserContainer {
    TN_INTERFACE(IEMGroup, "{FD75946D-2D1D-4176-826D-84037AF81792}");
};

struct IEMInternalUser : Rtl::IInterface {
    TN_INTERFACE(IEMInternalUser, "{AD484E3E-965A-4399-B94E-372431E2DA8F}");
    virtual bool GetFolderCheckNeeded() = 0;
    virtual std::string GetHomeFolderUID() = 0;
    virtual bool GetUpgraded() = 0;
    virtual void SetHomeFolderPrim(IFolder* folder) = 0;
};

struct IEMUser : IEMSecurityObject {
    TN_INTERFACE(IEMUser, "{CAF61929-5EE5-41D4-A821-0024C271A24A}");
    virtual bool GetActive() = 0;
    virtual Rtl::Intf<IEMCredentialList> GetCredientialList() = 0;
    virtual bool GetEnabled() = 0;
    virtual bool GetHidden() = 0;
    virtual Rtl::Intf<IFolder> GetHomeFolder() = 0;
    virtual bool GetIsSystemAdmin() = 0;
    virtual std::int32_t GetLoginAttempts() = 0;
    virtual std::string GetLoginName() = 0;
    virtual Rtl::TStrings* GetMacroButtons() = 0;
    virtual std::int32_t GetPreferenceCount() = 0;
    virtual Rtl::Intf<IAppProperty> GetPreferenceByName(const std::string& name) = 0;
    virtual Rtl::Intf<IAppProperty> GetPreferences(std::int32_t index) = 0;
    virtual Rtl::Intf<BaseRuntime::IQASubject> GetSubject() = 0;
    virtual void SetHidden(bool value) = 0;
    virtual void SetHomeFolder(IFolder* folder) = 0;
    virtual void SetIsSystemAdmin(bool value) = 0;
    virtual void SetLoginName(const std::string& value) = 0;
    virtual void Activate(BaseRuntime::IQASubject* subject) = 0;
    virtual void AfterLogin() = 0;
    virtual void BeforeLogout() = 0;
    virtual std::string CalcLoginName(const std::string& text) = 0;
    virtual bool CanDelete() = 0;
    virtual bool CanDelete(std::string& reason) = 0;
    virtual void Deactivate() = 0;
    virtual void Disable() = 0;
    virtual void Enable() = 0;
    virtual bool IsValidLoginName(const std::string& name, std::string& message) = 0;
    virtual void LoginFailed() = 0;
    virtual void SetupDefaultFolders() = 0;
};

struct IUserAccess : IEMSecurityObject {
    TN_INTERFACE(IUserAccess, "{61FE2A34-FC5A-4AE9-97F1-CE6E1920BB8F}");
    virtual TUserAccessFailure GetAccessFailure() = 0;
    virtual std::string GetHost() = 0;
    virtual double GetLoginTime() = 0;
    virtual double GetLogoutTime() = 0;
    virtual void Initialize(const std::string& name, TUserAccessFailure failure) = 0;
    virtual void SetLoginTime(double value) = 0;
    virtual void SetLogoutTime(double value) = 0;
};

} // namespace BaseStore
