#pragma once
// What the security manager and the packages that answer its requests share: the request and failure articles'
// interfaces, the texts of the access types, and the security exceptions.

#include "persistence/intZDPersistence.h"

#include "foundation/framework/services/intQblPublisher.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseRuntime {
struct IQALoginContext;
}

namespace BaseStore {

enum TPolicyEntryFailureType : std::uint8_t { pefGeneric, pefOwnedObject };
TN_ENUM_TYPEINFO(TPolicyEntryFailureType, "TPolicyEntryFailureType", {"pefGeneric", "pefOwnedObject"});

using TStringDynArray = std::vector<std::string>;

TN_DECLARE_NELKO_EXCEPTION(ESecurityMgr, BaseRuntime::ENelkoException, 1700);
TN_DECLARE_NELKO_EXCEPTION(EDuplicateUser, EDuplicateObject, 1900);

// ---- Articles of the security manager (author "SecurityMgr")

struct ISecurityRequestArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(ISecurityRequestArticle, "{59FBE84C-ABFC-4E52-844A-19DFDE64EF89}");
};

struct IGroupRequestArticle : ISecurityRequestArticle {
    TN_INTERFACE(IGroupRequestArticle, "{F735D3C3-DF74-420D-B04D-7EC22976D256}");
    virtual void AddGroupInfo(const std::string& groupName) = 0;
};

struct IRoleRequestArticle : ISecurityRequestArticle {
    TN_INTERFACE(IRoleRequestArticle, "{33DE9149-7382-43F6-9D08-46217479BA10}");
    virtual void AddRequestedRole(const std::string& roleName, bool hidden, bool overrideHidden) = 0;
};

struct IRequestFailure : Rtl::IInterface {
    TN_INTERFACE(IRequestFailure, "{D40A7A58-99D7-4A9D-B7A8-BF4B3B427B48}");
    virtual std::string GetError() = 0;
};

struct IRoleFailure : IRequestFailure {
    TN_INTERFACE(IRoleFailure, "{644A9BE6-4996-4C78-A87A-95363E1B0558}");
    virtual std::string GetRole() = 0;
};

struct ISecurityRequestFailure : ISecurityRequestArticle {
    TN_INTERFACE(ISecurityRequestFailure, "{B58955C6-66DC-49DA-99F7-479CDCBAB8F2}");
    virtual std::int32_t GetCount() = 0;
    virtual std::string GetError(std::int32_t index) = 0;
    virtual std::string GetObjectName(std::int32_t index) = 0;
};

struct IUserRequestArticle : ISecurityRequestArticle {
    TN_INTERFACE(IUserRequestArticle, "{3D4CCBD2-2499-4A01-A8BE-CEA45C8EB97E}");
    virtual void AddUserInfo(const std::string& name, const std::string& loginName, const std::string& passwordHash,
                             const std::string& roleName, const TStringDynArray& groupNames, bool hidden,
                             bool passwordExpires, bool overrideHidden, Rtl::IInterface* credential) = 0;
    // A new credential of the kind the identity names (nil when no credential class offers it), for the
    // subscriber to fill and hand back in AddUserInfo.
    virtual Rtl::Intf<Rtl::IInterface> RequestCredential(const Rtl::TGUID& iid) = 0;
};

struct IPolicyEntryRequestArticle : ISecurityRequestArticle {
    TN_INTERFACE(IPolicyEntryRequestArticle, "{286FFF1B-557C-4E15-8173-B92846579DBC}");
    virtual bool GetDiagnostic() = 0;
    virtual std::string GetRoleName() = 0;
    virtual void AddObjectRight(TAccessTypeSet actions, const std::string& target, const std::string& permissionClass,
                                bool overrideExisting) = 0;
};

struct IPolicyEntrySelfRequestArticle : IPolicyEntryRequestArticle {
    TN_INTERFACE(IPolicyEntrySelfRequestArticle, "{BF9348C0-C015-408D-A05D-B0A4BD4E7690}");
    virtual void AddCreateRestriction(const std::string& target) = 0;
    virtual void AddGenericRight(TAccessTypeSet actions, const std::string& target,
                                 const std::string& permissionClass, bool overrideExisting) = 0;
    virtual void RemoveCreateRestriction(const std::string& target) = 0;
};

struct IPolicyEntrySelfFailure : IRoleFailure {
    TN_INTERFACE(IPolicyEntrySelfFailure, "{4F7FA417-C747-48F1-8273-5A892ECC9743}");
    virtual TPolicyEntryFailureType GetFailureType() = 0;
};

struct IPolicyEntrySelfFailureArticle : ISecurityRequestArticle {
    TN_INTERFACE(IPolicyEntrySelfFailureArticle, "{665594BC-2290-4748-A772-44A1D44C0515}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IPolicyEntrySelfFailure> GetFailure(std::int32_t index) = 0;
};

struct IPolicyEntryRoleRequestArticle : IPolicyEntryRequestArticle {
    TN_INTERFACE(IPolicyEntryRoleRequestArticle, "{F43515AD-58AD-44D2-8C69-33509643AAC1}");
    virtual std::string GetOwnerRole() = 0;
    virtual void RequestGroupMembershipStatus(bool required) = 0;
};

struct IPermissionFailure : IRoleFailure {
    TN_INTERFACE(IPermissionFailure, "{6841B274-EB0F-4C67-A67D-EDEF846B2E42}");
    virtual std::string GetPermissionClass() = 0;
    virtual std::string GetTarget() = 0;
};

struct IPermissionOwnerRoleFailure : IPermissionFailure {
    TN_INTERFACE(IPermissionOwnerRoleFailure, "{710D473B-1568-4756-9F19-C0F8BD2E38DE}");
    virtual std::string GetOwnerRole() = 0;
};

struct IPolicyEntryRoleFailureArticle : ISecurityRequestArticle {
    TN_INTERFACE(IPolicyEntryRoleFailureArticle, "{D372450F-97F5-4C1C-93E9-54CF002B49DD}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IPermissionOwnerRoleFailure> GetFailure(std::int32_t index) = 0;
};

struct IAccessGroupRequestArticle : ISecurityRequestArticle {
    TN_INTERFACE(IAccessGroupRequestArticle, "{A8FDB19A-26ED-47D0-81B4-7697B8DCC870}");
    virtual std::string GetRole() = 0;
    virtual void AddItem(TAccessTypeSet actions, const std::string& target, const std::string& permissionClass,
                         bool overrideExisting) = 0;
    virtual void RequestDescription(const std::string& text) = 0;
    virtual void RequestEnabled(bool enabled) = 0;
};

struct IAccessGroupRequestFailureArticle : ISecurityRequestArticle {
    TN_INTERFACE(IAccessGroupRequestFailureArticle, "{43B0C8D4-B2CE-41FF-B38B-BADD51F7EFBB}");
    virtual Rtl::Intf<IPermissionOwnerRoleFailure> GetFailure(std::int32_t index) = 0;
    virtual std::int32_t GetCount() = 0;
};

struct IAccessGroupSelfRequestArticle : IAccessGroupRequestArticle {
    TN_INTERFACE(IAccessGroupSelfRequestArticle, "{304043D3-BF4D-4ACE-824A-7FF2EF769597}");
    virtual bool GetObjectSpecific() = 0;
};

struct IAccessGroupRoleRequestArticle : IAccessGroupRequestArticle {
    TN_INTERFACE(IAccessGroupRoleRequestArticle, "{61906D71-6593-4B6B-BB55-925700969379}");
    virtual std::string GetOwnerRole() = 0;
};

struct IPolicyTypeRequestArticle : ISecurityRequestArticle {
    TN_INTERFACE(IPolicyTypeRequestArticle, "{4F41B576-5EC5-411F-AB19-4B00235CF464}");
    virtual TPersistencePolicyType GetPolicyType() = 0;
};

struct IInactiveLogoffRequestArticle : IPolicyTypeRequestArticle {
    TN_INTERFACE(IInactiveLogoffRequestArticle, "{D9AC103A-2800-497A-A0CD-1E2E4D780B33}");
    virtual void RequestStatus(bool enabled, std::int32_t minutes) = 0;
};

struct IPasswordExpireDaysRequest : IPolicyTypeRequestArticle {
    TN_INTERFACE(IPasswordExpireDaysRequest, "{2BCC3604-630A-45C0-87EB-6A519243BE41}");
    virtual void RequestDays(std::int32_t days) = 0;
};

struct IPassswordLockoutRequest : IPolicyTypeRequestArticle {
    TN_INTERFACE(IPassswordLockoutRequest, "{4C105B38-A40A-45F0-92A8-6A6107AD6A02}");
    virtual void RequestLockout(bool enabled, std::int32_t tries) = 0;
};

// ---- Objects of the security policy (implemented by the experiment model)

// The security objects' own interfaces derive from the plain interface: the same object answers IEMPersistent,
// IEMNamedObject and IEMRoot (as samples do), which spares each class a second copy of the model's operations.
struct IEMSecurityObject : Rtl::IInterface {
    TN_INTERFACE(IEMSecurityObject, "{3428EC38-A245-4FAC-97A3-753FBB7F9851}");
};

struct IEMActionGroup : IEMSecurityObject {
    TN_INTERFACE(IEMActionGroup, "{4991A071-2702-4EF5-8B31-E4886C41A8FC}");
    virtual TAccessTypeSet GetActions() = 0;
    virtual std::string GetPermissionClass() = 0;
    virtual std::string GetTarget() = 0;
    virtual void SetActions(TAccessTypeSet value) = 0;
    virtual void SetPermissionClass(const std::string& value) = 0;
    virtual void SetTarget(const std::string& value) = 0;
};

struct IEMActionGroupList : Rtl::IInterface {
    TN_INTERFACE(IEMActionGroupList, "{699401E8-EA33-4E93-B5FB-827CE09177C0}");
    virtual Rtl::Intf<IEMActionGroup> GetActionGroup(std::int32_t index) = 0;
    virtual void AddActionGroup(TAccessTypeSet actions, const std::string& target, const std::string& permissionClass) = 0;
    virtual Rtl::Intf<IEMActionGroupList> FindTargets(const std::string& target) = 0;
    virtual Rtl::Intf<IEMActionGroup> FindTarget(const std::string& target, const std::string& permissionClass) = 0;
};

struct IEMAccessItem : IEMSecurityObject {
    TN_INTERFACE(IEMAccessItem, "{C39CD9C9-4FC0-4251-AF95-02FF2082486B}");
    virtual Rtl::Intf<IEMActionGroupList> GetActionGroups() = 0;
    virtual bool GetEnabled() = 0;
    virtual bool GetIsObjectSpecific() = 0;
    virtual std::string GetOwnerRoleName() = 0;
    virtual void SetEnabled(bool value) = 0;
    virtual void SetIsObjectSpecific(bool value) = 0;
    virtual void SetOwnerRoleName(const std::string& value) = 0;
};

struct IEMAccessGroup : IEMSecurityObject {
    TN_INTERFACE(IEMAccessGroup, "{E1ADFC61-22C5-4843-A43D-625BECC1997B}");
    virtual Rtl::Intf<IEMAccessItem> GetItem(std::int32_t index) = 0;
    virtual std::int32_t GetItemCount() = 0;
    virtual Rtl::Intf<IEMList> GetItemList() = 0;
    virtual std::string GetRoleName() = 0;
    virtual void SetRoleName(const std::string& value) = 0;
    virtual Rtl::Intf<IEMAccessItem> CreateItem(const std::string& description, const std::string& ownerRoleName,
                                                bool enabled, bool objectSpecific) = 0;
    virtual Rtl::Intf<IEMAccessItem> FindItem(const std::string& ownerRoleName, bool objectSpecific) = 0;
    virtual bool HasItem(IEMAccessItem* item) = 0;
};

struct IEMEntryItem : IEMSecurityObject {
    TN_INTERFACE(IEMEntryItem, "{2E3B1F40-2F93-4C3D-ACD5-9D840260BFA3}");
    virtual Rtl::Intf<IEMActionGroupList> GetActionGroups() = 0;
    virtual bool GetGroupMemberRequired() = 0;
    virtual std::string GetOwnerRoleName() = 0;
    virtual void SetGroupMemberRequired(bool value) = 0;
    virtual void SetOwnerRoleName(const std::string& value) = 0;
};

struct IEMEntryItemList : Rtl::IInterface {
    TN_INTERFACE(IEMEntryItemList, "{B7F5F572-1FAC-4D95-8250-21B92E67059A}");
    virtual Rtl::Intf<IEMEntryItem> GetEntryItem(std::int32_t index) = 0;
    virtual Rtl::Intf<IEMEntryItem> FindItem(const std::string& ownerRoleName) = 0;
    // Searching from the last item down; -1 when absent.
    virtual std::int32_t IndexOfItem(const std::string& ownerRoleName) = 0;
};

struct IEMObjectRightsGroup : IEMSecurityObject {
    TN_INTERFACE(IEMObjectRightsGroup, "{16E2FAD6-0261-4026-87D7-2058866A796C}");
    virtual Rtl::Intf<IEMEntryItemList> GetEntryItemList() = 0;
    // The entry item of owner role "Self".
    virtual Rtl::Intf<IEMEntryItem> GetOwnedRights() = 0;
    virtual Rtl::Intf<IEMEntryItem> CreateEntryItem(const std::string& ownerRoleName) = 0;
};

struct IEMPolicyEntry : IEMSecurityObject {
    TN_INTERFACE(IEMPolicyEntry, "{FAFF22AD-BD9B-4CC9-9115-17DD12D42446}");
    virtual Rtl::Intf<IEMObjectRightsGroup> GetObjectRights() = 0;
    virtual Rtl::Intf<IEMActionGroupList> GetRights() = 0;
    virtual std::string GetRoleName() = 0;
    virtual void SetRoleName(const std::string& value) = 0;
    virtual void AddCreateRestriction(const std::string& target) = 0;
    virtual bool CanCreateTarget(const std::string& target) = 0;
    virtual void RemoveCreateRestriction(const std::string& target) = 0;
};

struct IEMPolicyEntryImpl : IEMPolicyEntry {
    TN_INTERFACE(IEMPolicyEntryImpl, "{4FE3335E-02D2-40D4-A28C-37D77983DB63}");
    virtual void GetCreateRestrictions(Rtl::TStrings* list) = 0;
};

struct IAdminSetSettings : IEMSecurityObject {
    TN_INTERFACE(IAdminSetSettings, "{273B0FAB-46FC-4AB6-8525-FFCEFE8525D1}");
    virtual bool GetAdminSet() = 0;
    virtual void SetAdminSet(bool value) = 0;
};

struct IEMInactivitySettings : IAdminSetSettings {
    TN_INTERFACE(IEMInactivitySettings, "{35B2F76B-A8FF-4CE9-BA32-1D7FBB4F5D32}");
    virtual std::int32_t GetLogoutMinutes() = 0;
    virtual bool GetLogoutOnInactivity() = 0;
    virtual void SetLogoutMinutes(std::int32_t value) = 0;
    virtual void SetLogoutOnInactivity(bool value) = 0;
};

struct IEMLoginSettings : IAdminSetSettings {
    TN_INTERFACE(IEMLoginSettings, "{208C519F-E9EB-4B14-A9E2-B833E69CF9E0}");
    virtual bool GetEnabled() = 0;
    virtual std::int32_t GetMaxLoginAttempts() = 0;
    virtual void SetEnabled(bool value) = 0;
    virtual void SetMaxLoginAttempts(std::int32_t value) = 0;
};

struct IPasswordDaysSettings : IAdminSetSettings {
    TN_INTERFACE(IPasswordDaysSettings, "{CDD7A0F6-E5E8-4499-A1B7-1B49E2518886}");
    virtual std::int32_t GetDaysBeforeChange() = 0;
    virtual void SetDaysBeforeChange(std::int32_t value) = 0;
};

struct IEMSecurityPolicy : IEMSecurityObject {
    TN_INTERFACE(IEMSecurityPolicy, "{C672946D-9902-4B8F-BB15-894E618475B6}");
    virtual Rtl::Intf<IEMAccessGroup> GetAccessGroup(std::int32_t index) = 0;
    virtual std::int32_t GetAccessGroupCount() = 0;
    virtual Rtl::Intf<IEMPolicyEntry> GetEntry(std::int32_t index) = 0;
    virtual std::int32_t GetEntryCount() = 0;
    virtual Rtl::Intf<IEMInactivitySettings> GetInactivitySettings() = 0;
    virtual Rtl::Intf<IEMLoginSettings> GetLoginSettings() = 0;
    virtual Rtl::Intf<IPasswordDaysSettings> GetPasswordDaysSettings() = 0;
    virtual Rtl::Intf<IEMAccessGroup> CreateAccessGroup(const std::string& roleName, const std::string& objectName) = 0;
    virtual Rtl::Intf<IEMPolicyEntry> CreateEntry(const std::string& roleName) = 0;
    virtual Rtl::Intf<IEMAccessGroup> FindAccessGroup(const std::string& roleName) = 0;
    virtual Rtl::Intf<IEMPolicyEntry> FindEntry(const std::string& roleName) = 0;
};

namespace intZDSecurity {
// "Create", "Read", "Write", "Execute", "Delete", "Archive", "Move", "Add", "Remove"; empty for atUnknown.
std::string AccessTypeToQAASString(TAccessType accessType);
// The type whose text matches exactly; atUnknown for any other text.
TAccessType QAASStringToAccessType(const std::string& text);
// The rights the context's user has on the object: a new object offers everything but atCreate; any other the
// object rights the context grants and, for a folder or a sub-folder entry, Add and Remove when the folder rights
// grant them. Without a context there are none.
TAccessTypeSet GetObjAccessRights(Rtl::IInterface* object, BaseRuntime::IQALoginContext* loginContext);
} // namespace intZDSecurity

} // namespace BaseStore
