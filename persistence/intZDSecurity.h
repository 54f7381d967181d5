#pragma once
// What the security manager and the packages that answer its requests share: the request and failure articles'
// interfaces, the texts of the access types, and the security exceptions.

#include "persistence/intZDPersistence.h"

#include "foundation/framework/services/intQblPublisher.h"

#include <cstdint>
#include <string>
#include <vector>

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

namespace intZDSecurity {
// "Create", "Read", "Write", "Execute", "Delete", "Archive", "Move", "Add", "Remove"; empty for atUnknown.
std::string AccessTypeToQAASString(TAccessType accessType);
// The type whose text matches exactly; atUnknown for any other text.
TAccessType QAASStringToAccessType(const std::string& text);
} // namespace intZDSecurity

} // namespace BaseStore
