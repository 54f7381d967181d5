#pragma once
// The stored user-management objects: users (log-in name, flags, credentials, macro buttons, log-in tries),
// groups and roles (user containers), the relationship tables that say which user belongs to which group or
// role, and the record of one log-in attempt.

#include "model/impCredentials.h"
#include "model/impZDSecurity.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "persistence/intZDUserProperty.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

class TEMUser : public TEMSecurityObject, public IEMInternalUser, public IEMUser {
    TN_CLASS(TEMUser, TEMSecurityObject, IEMInternalUser, IEMUser)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    static std::uint16_t StaticClassVersion() { return 10; }
    // LoginName.
    static const Rtl::TPropertyTable& PublishedProperties();
    ~TEMUser() override;
    void Constructed() override;

    // IEMInternalUser
    bool GetFolderCheckNeeded() override { return !FEnabledAtLastSave && FEnabled; }
    std::string GetHomeFolderUID() override { return FHomeFolderUID; }
    bool GetUpgraded() override { return FUpgraded; }
    void SetHomeFolderPrim(IFolder* folder) override;

    // IEMUser
    bool GetActive() override { return FActive; }
    Rtl::Intf<IEMCredentialList> GetCredientialList() override { return FCredentials; }
    bool GetEnabled() override { return FEnabled; }
    bool GetHidden() override { return FHidden; }
    // The cached home folder, else the root folder's sub-folder whose id is the user's home folder id.
    Rtl::Intf<IFolder> GetHomeFolder() override;
    bool GetIsSystemAdmin() override { return FIsSystemAdmin; }
    std::int32_t GetLoginAttempts() override { return FLoginAttempts; }
    std::string GetLoginName() override { return FLoginName; }
    Rtl::TStrings* GetMacroButtons() override { return FMacroButtons; }
    // The preferences loaded so far (from the home folder's "Preferences" folder).
    std::int32_t GetPreferenceCount() override { return static_cast<std::int32_t>(FPreferences.size()); }
    // A loaded one; else the object of that name in the home folder's "Preferences" folder (an entry that cannot
    // be loaded, or is no preference, is renamed and reported, 1369 or 1370); else a new one of the schema's
    // preference class of that name, filed there. Nil when there is none.
    Rtl::Intf<IAppProperty> GetPreferenceByName(const std::string& name) override;
    Rtl::Intf<IAppProperty> GetPreferences(std::int32_t index) override {
        return FPreferences.at(static_cast<std::size_t>(index));
    }
    Rtl::Intf<BaseRuntime::IQASubject> GetSubject() override { return FSubject; }
    void SetHidden(bool value) override;
    void SetHomeFolder(IFolder* folder) override;
    void SetIsSystemAdmin(bool value) override;
    // EEMException 1216 (invalid name), 1212 (disabled), 1215 (name used by another user).
    void SetLoginName(const std::string& value) override;
    void Activate(BaseRuntime::IQASubject* subject) override;
    // Claims the application property "/System/ActiveUser" (the user's preferences) when no user holds it.
    void AfterLogin() override;
    // Gives the property back when this user claimed it.
    void BeforeLogout() override;
    bool GetOwnsActiveUserProperty() const { return FOwnsActiveUserProperty; }
    std::string CalcLoginName(const std::string& text) override;
    bool CanDelete() override;
    bool CanDelete(std::string& reason) override;
    void Deactivate() override;
    void Disable() override;
    void Enable() override;
    bool IsValidLoginName(const std::string& name, std::string& message) override;
    void LoginFailed() override;
    // Needs the folder system, which comes with the persistence manager: EEMException until then.
    void SetupDefaultFolders() override;

    void DoSetName(const std::string& value) override;
    // A default folder of the user in the parent: an existing one of the name (which must be the user's) or a new
    // one with the categories; EFolderSystem 1941 for a folder of that name owned by another.
    Rtl::Intf<IFolder> AddFolder(IFolder* parent, const std::string& name, const std::vector<std::string>& categories);
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    // The days a password stays valid: the security policy's, else 30.
    void HandleNeedPasswordDays(std::int32_t& days);
    // The user's preferences changed: a chart or form preference they now name that is not loaded replaces the
    // loaded one of its kind.
    void HandleUserPrefChange(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                              BaseStore::TModificationType type);

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;

private:
    void CheckDisabled(const std::string& what);
    // Loads the preference of that name unless it is loaded, dropping first the loaded ones that answer kind.
    void FollowNamedPreference(const std::string& name, const Rtl::TGUID& kind);
    // Stops following the user's preferences and lets them go (the caller deactivates them).
    Rtl::Intf<BaseStore::IZDUserProperty> ReleaseUserPreferences();
    void PreparePasswordCredential(IInterface* credential);

    bool FActive = false;
    bool FEnabled = true;
    bool FHidden = false;
    Rtl::Intf<IFolder> FHomeFolder;
    std::string FHomeFolderUID;
    bool FIsSystemAdmin = false;
    std::string FLoginName;
    Rtl::TStringList* FMacroButtons = nullptr;
    bool FEnabledAtLastSave = true;
    Rtl::Intf<BaseRuntime::IQASubject> FSubject;
    bool FUpgraded = false;
    Rtl::Intf<IEMCredentialList> FCredentials;
    std::vector<Rtl::Intf<IAppProperty>> FPreferences;
    // The loaded preferences as one application property (registered as the active user's property).
    Rtl::Intf<IAppProperty> FPreferencesProperty;
    bool FOwnsActiveUserProperty = false;
    // The user's preferences while logged in, observing the persistence manager.
    Rtl::Intf<BaseStore::IZDUserProperty> FUserPreferences;
    std::int32_t FLoginAttempts = 0;
};

class TEMUserContainer : public TEMSecurityObject, public IEMUserContainer {
    TN_CLASS(TEMUserContainer, TEMSecurityObject, IEMUserContainer)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    ~TEMUserContainer() override;
    void Constructed() override;
    std::string GetUserUID(std::int32_t index) override { return FUserUIDs->Get(index); }
    std::int32_t GetUserUIDCount() override { return FUserUIDs->Count(); }
    bool HasUserUID(const std::string& uid) override { return FUserUIDs->IndexOf(uid) >= 0; }
    bool MoveUserUID(std::int32_t newIndex, const std::string& uid);
    void BeforeLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    // Whether a stream of that class version holds "UserUID".
    virtual bool LoadUIDs(std::uint16_t version) { return true; }

protected:
    Rtl::TStringList* FUserUIDs = nullptr;
};

#define TN_USERCONTAINER_FORWARDS                                                                           \
    std::string GetUserUID(std::int32_t index) override { return TEMUserContainer::GetUserUID(index); }    \
    std::int32_t GetUserUIDCount() override { return TEMUserContainer::GetUserUIDCount(); }                \
    bool HasUserUID(const std::string& uid) override { return TEMUserContainer::HasUserUID(uid); }

class TEMGroup : public TEMUserContainer, public IEMGroup {
    TN_CLASS(TEMGroup, TEMUserContainer, IEMGroup)
    TN_FORWARD_IINTERFACE(TEMUserContainer)
public:
    TN_USERCONTAINER_FORWARDS
    static std::uint16_t StaticClassVersion() { return 4; }
    bool LoadUIDs(std::uint16_t version) override { return version > 3; }
};

class TEMRole : public TEMUserContainer, public IEMRole {
    TN_CLASS(TEMRole, TEMUserContainer, IEMRole)
    TN_FORWARD_IINTERFACE(TEMUserContainer)
public:
    TN_USERCONTAINER_FORWARDS
    static std::uint16_t StaticClassVersion() { return 6; }
    bool GetSystemRole() override { return FSystemRole; }
    void SetSystemRole(bool value) override;
    bool GetHidden() override { return FHidden; }
    void SetHidden(bool value) override;
    std::string HiddenRoleError() { return GetName() + " is a hidden role"; }
    std::string SystemRoleError() { return GetName() + " is a System Role"; }
    bool LoadUIDs(std::uint16_t version) override { return version > 4; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    bool FSystemRole = false;
    bool FHidden = false;
};

class TRelationship : public TEMSecurityObject, public IRelationship {
    TN_CLASS(TRelationship, TEMSecurityObject, IRelationship)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    TRelationship() = default;
    // EEMException 1223 / 1224 for a blank user or container.
    TRelationship(const std::string& userId, const std::string& containerId);
    std::string GetContainerID() override { return FContainerID; }
    std::string GetUserID() override { return FUserID; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FContainerID;
    std::string FUserID;
};

class TEMUserContainerRelationships : public TEMSecurityObject, public IEMUserContainerRelationships {
    TN_CLASS(TEMUserContainerRelationships, TEMSecurityObject, IEMUserContainerRelationships)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    void Constructed() override;
    void AddRelationship(const std::string& userUID, const std::string& containerUID) override;
    void DeleteContainer(const std::string& containerUID) override;
    void DeleteRelationship(const std::string& userUID, const std::string& containerUID) override;
    void DeleteUser(const std::string& userUID) override;
    std::int32_t GetUserCount(const std::string& containerUID) override;
    void GetUserRelationships(const std::string& userUID, Rtl::TStrings* list) override;
    void GetContainerRelationships(const std::string& containerUID, Rtl::TStrings* list) override;
    bool HasRelationship(const std::string& userUID, const std::string& containerUID) override;
    bool UsersShareRelationship(const std::string& firstUserUID, const std::string& secondUserUID) override;
    std::int32_t GetRelationshipCount() { return FRelationships->GetCount(); }
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<IRelationship> Item(std::int32_t index);
    std::int32_t IndexOf(const std::string& userUID, const std::string& containerUID);
    Rtl::Intf<IEMList> FRelationships;
};

class TUserAccess : public TEMSecurityObject, public IUserAccess {
    TN_CLASS(TUserAccess, TEMSecurityObject, IUserAccess)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    // AccessFailure, Host, LoginTime, LoginTimeStr, LogoutTime, LogoutTimeStr.
    static const Rtl::TPropertyTable& PublishedProperties();
    TUserAccessFailure GetAccessFailure() override { return FAccessFailure; }
    std::string GetHost() override { return FHost; }
    double GetLoginTime() override { return FLoginTime; }
    double GetLogoutTime() override { return FLogoutTime; }
    void Initialize(const std::string& name, TUserAccessFailure failure) override;
    void SetLoginTime(double value) override;
    void SetLogoutTime(double value) override;
    // The date-time in the short format when above 0, else empty.
    std::string GetLoginTimeStr();
    std::string GetLogoutTimeStr();
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    std::string FHost;
    double FLoginTime = 0;
    double FLogoutTime = 0;
    TUserAccessFailure FAccessFailure = acNone;
};

} // namespace BaseModel
