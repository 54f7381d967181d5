#pragma once
// The articles through which the security manager asks other packages for the users, groups, roles, rights and
// settings they need, and tells them of failures and events. Each request article checks what a subscriber adds
// against what earlier subscribers asked for, so that a contradiction raises in the second subscriber's call
// (ESecurityMgr 1867 to 1877) and leaves the article as it was.

#include "persistence/intZDSecurityMgr.h"

#include "foundation/framework/security/intQAAS.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseStore {

namespace impSecurityMgrArticles {
inline constexpr const char* SecurityMgrAuthor = "SecurityMgr";
} // namespace impSecurityMgrArticles

// ---- Records carried inside articles

struct IRightsRequest : Rtl::IInterface {
    TN_INTERFACE(IRightsRequest, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8001}");
    virtual TAccessTypeSet GetActions() = 0;
    virtual std::string GetPermissionClass() = 0;
    virtual bool GetOverrideExisting() = 0;
    virtual std::string GetTarget() = 0;
};

struct IRequestedUserInfo : Rtl::IInterface {
    TN_INTERFACE(IRequestedUserInfo, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8002}");
    virtual Rtl::Intf<Rtl::IInterface> GetCredential() = 0;
    virtual TStringDynArray GetGroupNames() = 0;
    virtual bool GetHidden() = 0;
    virtual std::string GetLoginName() = 0;
    virtual std::string GetName() = 0;
    virtual bool GetOverrideHidden() = 0;
    virtual bool GetPasswordExpires() = 0;
    virtual std::string GetPasswordHash() = 0;
    virtual std::string GetRoleName() = 0;
};

class TRightsRequest : public Rtl::TInterfacedObject, public IRightsRequest {
    TN_CLASS(TRightsRequest, Rtl::TInterfacedObject, IRightsRequest)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TRightsRequest() = default;
    TRightsRequest(TAccessTypeSet actions, const std::string& target, const std::string& permissionClass,
                   bool overrideExisting)
        : FActions(actions), FPermissionClass(permissionClass), FTarget(target), FOverrideExisting(overrideExisting) {}
    TAccessTypeSet GetActions() override { return FActions; }
    std::string GetPermissionClass() override { return FPermissionClass; }
    bool GetOverrideExisting() override { return FOverrideExisting; }
    std::string GetTarget() override { return FTarget; }

private:
    TAccessTypeSet FActions;
    std::string FPermissionClass;
    std::string FTarget;
    bool FOverrideExisting = false;
};

class TRequestedUserInfo : public Rtl::TInterfacedObject, public IRequestedUserInfo {
    TN_CLASS(TRequestedUserInfo, Rtl::TInterfacedObject, IRequestedUserInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TRequestedUserInfo() = default;
    TRequestedUserInfo(const std::string& name, const std::string& loginName, const std::string& passwordHash,
                       const std::string& roleName, const TStringDynArray& groupNames, bool hidden,
                       bool passwordExpires, bool overrideHidden, Rtl::IInterface* credential)
        : FName(name), FLoginName(loginName), FPasswordHash(passwordHash), FRoleName(roleName),
          FGroupNames(groupNames), FHidden(hidden), FPasswordExpires(passwordExpires), FCredential(credential),
          FOverrideHidden(overrideHidden) {}
    Rtl::Intf<Rtl::IInterface> GetCredential() override { return FCredential; }
    TStringDynArray GetGroupNames() override { return FGroupNames; }
    bool GetHidden() override { return FHidden; }
    std::string GetLoginName() override { return FLoginName; }
    std::string GetName() override { return FName; }
    bool GetOverrideHidden() override { return FOverrideHidden; }
    bool GetPasswordExpires() override { return FPasswordExpires; }
    std::string GetPasswordHash() override { return FPasswordHash; }
    std::string GetRoleName() override { return FRoleName; }

private:
    std::string FName, FLoginName, FPasswordHash, FRoleName;
    TStringDynArray FGroupNames;
    bool FHidden = false;
    bool FPasswordExpires = false;
    Rtl::Intf<Rtl::IInterface> FCredential;
    bool FOverrideHidden = false;
};

class TRequestFailure : public Rtl::TInterfacedObject, public IRequestFailure {
    TN_CLASS(TRequestFailure, Rtl::TInterfacedObject, IRequestFailure)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TRequestFailure() = default;
    explicit TRequestFailure(const std::string& error) : FError(error) {}
    std::string GetError() override { return FError; }

private:
    std::string FError;
};

class TRoleFailure : public TRequestFailure, public IRoleFailure {
    TN_CLASS(TRoleFailure, TRequestFailure, IRoleFailure)
    TN_FORWARD_IINTERFACE(TRequestFailure)
public:
    TRoleFailure() = default;
    TRoleFailure(const std::string& role, const std::string& error) : TRequestFailure(error), FRole(role) {}
    std::string GetError() override { return TRequestFailure::GetError(); }
    std::string GetRole() override { return FRole; }

private:
    std::string FRole;
};

class TPermissionFailure : public TRoleFailure, public IPermissionFailure {
    TN_CLASS(TPermissionFailure, TRoleFailure, IPermissionFailure)
    TN_FORWARD_IINTERFACE(TRoleFailure)
public:
    TPermissionFailure() = default;
    TPermissionFailure(const std::string& role, const std::string& permissionClass, const std::string& target,
                       const std::string& error)
        : TRoleFailure(role, error), FPermissionClass(permissionClass), FTarget(target) {}
    std::string GetError() override { return TRoleFailure::GetError(); }
    std::string GetRole() override { return TRoleFailure::GetRole(); }
    std::string GetPermissionClass() override { return FPermissionClass; }
    std::string GetTarget() override { return FTarget; }

private:
    std::string FPermissionClass, FTarget;
};

class TPermissionOwnerRoleFailure : public TPermissionFailure, public IPermissionOwnerRoleFailure {
    TN_CLASS(TPermissionOwnerRoleFailure, TPermissionFailure, IPermissionOwnerRoleFailure)
    TN_FORWARD_IINTERFACE(TPermissionFailure)
public:
    TPermissionOwnerRoleFailure() = default;
    TPermissionOwnerRoleFailure(const std::string& role, const std::string& ownerRole,
                                const std::string& permissionClass, const std::string& target,
                                const std::string& error)
        : TPermissionFailure(role, permissionClass, target, error), FOwnerRole(ownerRole) {}
    std::string GetError() override { return TPermissionFailure::GetError(); }
    std::string GetRole() override { return TPermissionFailure::GetRole(); }
    std::string GetPermissionClass() override { return TPermissionFailure::GetPermissionClass(); }
    std::string GetTarget() override { return TPermissionFailure::GetTarget(); }
    std::string GetOwnerRole() override { return FOwnerRole; }

private:
    std::string FOwnerRole;
};

class TPolicyEntrySelfFailure : public TRoleFailure, public IPolicyEntrySelfFailure {
    TN_CLASS(TPolicyEntrySelfFailure, TRoleFailure, IPolicyEntrySelfFailure)
    TN_FORWARD_IINTERFACE(TRoleFailure)
public:
    TPolicyEntrySelfFailure() = default;
    TPolicyEntrySelfFailure(const std::string& role, const std::string& error, TPolicyEntryFailureType failureType)
        : TRoleFailure(role, error), FFailureType(failureType) {}
    std::string GetError() override { return TRoleFailure::GetError(); }
    std::string GetRole() override { return TRoleFailure::GetRole(); }
    TPolicyEntryFailureType GetFailureType() override { return FFailureType; }

private:
    TPolicyEntryFailureType FFailureType = pefGeneric;
};

// ---- The security manager's reading interfaces

struct IGroupRequestArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IGroupRequestArticleImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8010}");
    virtual TStringDynArray GetGroupNames() = 0;
};
struct IRoleRequestArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IRoleRequestArticleImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8011}");
    virtual bool GetHidden(std::int32_t index) = 0;
    virtual bool GetOverrideHidden(std::int32_t index) = 0;
    virtual std::int32_t GetRequestedCount() = 0;
    virtual std::string GetRoleName(std::int32_t index) = 0;
};
struct IUserRequestArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IUserRequestArticleImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8012}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IRequestedUserInfo> GetUserInfo(std::int32_t index) = 0;
};
struct ISecurityRequestFailureImpl : Rtl::IInterface {
    TN_INTERFACE(ISecurityRequestFailureImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8013}");
    virtual std::int32_t GetCount() = 0;
    virtual void AddFailure(const std::string& objectName, const std::string& error) = 0;
};
struct IPolicyEntryRequestArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IPolicyEntryRequestArticleImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8014}");
    virtual bool GetEmpty() = 0;
    virtual Rtl::Intf<IRightsRequest> GetObjectRights(std::int32_t index) = 0;
    virtual std::int32_t GetObjectRightsCount() = 0;
    virtual void SetDiagnostic(bool value) = 0;
};
struct IPolicyEntrySelfRequestArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IPolicyEntrySelfRequestArticleImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8015}");
    virtual TStringDynArray GetCreateRestrictions() = 0;
    virtual Rtl::Intf<IRightsRequest> GetGenericRights(std::int32_t index) = 0;
    virtual std::int32_t GetGenericRightsCount() = 0;
    virtual TStringDynArray GetRemoveCreateRestrictions() = 0;
};
struct IPolicyEntryRoleRequestArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IPolicyEntryRoleRequestArticleImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8016}");
    virtual std::string GetOwnerRole() = 0;
    virtual bool GetGroupMemberRequired() = 0;
};
struct IPolicyEntryRoleFailureArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IPolicyEntryRoleFailureArticleImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8017}");
    virtual std::int32_t GetCount() = 0;
    virtual void AddFailure(const std::string& role, const std::string& ownerRole, const std::string& permissionClass,
                            const std::string& target, const std::string& error) = 0;
};
struct IPolicyEntrySelfFailureArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IPolicyEntrySelfFailureArticleImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8018}");
    virtual void AddFailure(const std::string& role, const std::string& error,
                            TPolicyEntryFailureType failureType) = 0;
};
struct IAccessGroupRequestArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IAccessGroupRequestArticleImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8019}");
    virtual std::int32_t GetCount() = 0;
    virtual std::string GetDescription() = 0;
    virtual bool GetEnabled() = 0;
    virtual Rtl::Intf<IRightsRequest> GetRights(std::int32_t index) = 0;
};
struct IAccessGroupRequestFailureArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IAccessGroupRequestFailureArticleImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F801A}");
    virtual std::int32_t GetCount() = 0;
    virtual void AddError(const std::string& role, const std::string& ownerRole, const std::string& permissionClass,
                          const std::string& target, const std::string& error) = 0;
};
struct IInactiveLogoffRequestArticleImpl : Rtl::IInterface {
    TN_INTERFACE(IInactiveLogoffRequestArticleImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F801B}");
    virtual bool GetEnabled() = 0;
    // 0 while no minutes were requested.
    virtual std::int32_t GetMinutes() = 0;
    virtual bool GetRequestReceived() = 0;
};
struct IPasswordExpireDaysRequestImpl : Rtl::IInterface {
    TN_INTERFACE(IPasswordExpireDaysRequestImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F801C}");
    virtual std::int32_t GetDays() = 0;
};
struct IPassswordLockoutRequestImpl : Rtl::IInterface {
    TN_INTERFACE(IPassswordLockoutRequestImpl, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F801D}");
    virtual bool GetEnabled() = 0;
    virtual std::int32_t GetTries() = 0;
};

// ---- Articles

class TSecurityRequestArticle : public BaseRuntime::TPubArticle, public ISecurityRequestArticle {
    TN_CLASS(TSecurityRequestArticle, BaseRuntime::TPubArticle, ISecurityRequestArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    TSecurityRequestArticle() = default;
    TSecurityRequestArticle(const std::string& author, const std::string& articleName, std::uint32_t articleType = 0)
        : TPubArticle(author, articleName, articleType) {}
};

// "GroupsNeeded": group names, each once.
class TGroupRequestArticle : public TSecurityRequestArticle, public IGroupRequestArticle, public IGroupRequestArticleImpl {
    TN_CLASS(TGroupRequestArticle, TSecurityRequestArticle, IGroupRequestArticle, IGroupRequestArticleImpl)
    TN_FORWARD_IPUBARTICLE(TSecurityRequestArticle)
public:
    using TSecurityRequestArticle::TSecurityRequestArticle;
    void AddGroupInfo(const std::string& groupName) override;
    TStringDynArray GetGroupNames() override { return FGroupNames; }

private:
    TStringDynArray FGroupNames;
};

// "RolesNeeded": a name requested again must come with the same flags (1867, 1868).
class TRoleRequestArticle : public TSecurityRequestArticle, public IRoleRequestArticle, public IRoleRequestArticleImpl {
    TN_CLASS(TRoleRequestArticle, TSecurityRequestArticle, IRoleRequestArticle, IRoleRequestArticleImpl)
    TN_FORWARD_IPUBARTICLE(TSecurityRequestArticle)
public:
    using TSecurityRequestArticle::TSecurityRequestArticle;
    void AddRequestedRole(const std::string& roleName, bool hidden, bool overrideHidden) override;
    bool GetHidden(std::int32_t index) override;
    bool GetOverrideHidden(std::int32_t index) override;
    std::int32_t GetRequestedCount() override { return static_cast<std::int32_t>(FNames.size()); }
    std::string GetRoleName(std::int32_t index) override;

private:
    TStringDynArray FNames;
    std::vector<bool> FHidden;
    std::vector<bool> FOverrideHidden;
};

// "UsersNeeded".
class TUserRequestArticle : public TSecurityRequestArticle, public IUserRequestArticle, public IUserRequestArticleImpl {
    TN_CLASS(TUserRequestArticle, TSecurityRequestArticle, IUserRequestArticle, IUserRequestArticleImpl)
    TN_FORWARD_IPUBARTICLE(TSecurityRequestArticle)
public:
    using TSecurityRequestArticle::TSecurityRequestArticle;
    void AddUserInfo(const std::string& name, const std::string& loginName, const std::string& passwordHash,
                     const std::string& roleName, const TStringDynArray& groupNames, bool hidden,
                     bool passwordExpires, bool overrideHidden, Rtl::IInterface* credential) override;
    Rtl::Intf<Rtl::IInterface> RequestCredential(const Rtl::TGUID& iid) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FUsers.size()); }
    Rtl::Intf<IRequestedUserInfo> GetUserInfo(std::int32_t index) override;

private:
    std::vector<Rtl::Intf<IRequestedUserInfo>> FUsers;
};

// "RoleFailure", "UserFailure": object names with their errors.
class TSecurityRequestFailureArticle : public TSecurityRequestArticle,
                                       public ISecurityRequestFailure,
                                       public ISecurityRequestFailureImpl {
    TN_CLASS(TSecurityRequestFailureArticle, TSecurityRequestArticle, ISecurityRequestFailure,
             ISecurityRequestFailureImpl)
    TN_FORWARD_IPUBARTICLE(TSecurityRequestArticle)
public:
    using TSecurityRequestArticle::TSecurityRequestArticle;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FObjectNames.size()); }
    std::string GetError(std::int32_t index) override;
    std::string GetObjectName(std::int32_t index) override;
    void AddFailure(const std::string& objectName, const std::string& error) override;

private:
    TStringDynArray FObjectNames;
    TStringDynArray FErrors;
};

class TPolicyEntryRequestArticle : public TSecurityRequestArticle,
                                   public IPolicyEntryRequestArticle,
                                   public IPolicyEntryRequestArticleImpl {
    TN_CLASS(TPolicyEntryRequestArticle, TSecurityRequestArticle, IPolicyEntryRequestArticle,
             IPolicyEntryRequestArticleImpl)
    TN_FORWARD_IPUBARTICLE(TSecurityRequestArticle)
public:
    TPolicyEntryRequestArticle() = default;
    TPolicyEntryRequestArticle(const std::string& author, const std::string& articleName, const std::string& roleName,
                               std::uint32_t articleType = 0)
        : TSecurityRequestArticle(author, articleName, articleType), FRoleName(roleName) {}
    bool GetDiagnostic() override { return FDiagnostic; }
    std::string GetRoleName() override { return FRoleName; }
    void AddObjectRight(TAccessTypeSet actions, const std::string& target, const std::string& permissionClass,
                        bool overrideExisting) override;
    // No object rights.
    bool GetEmpty() override;
    Rtl::Intf<IRightsRequest> GetObjectRights(std::int32_t index) override;
    std::int32_t GetObjectRightsCount() override { return static_cast<std::int32_t>(FObjectRights.size()); }
    void SetDiagnostic(bool value) override { FDiagnostic = value; }

private:
    std::string FRoleName;
    bool FDiagnostic = false;
    std::vector<Rtl::Intf<IRightsRequest>> FObjectRights;
};

// Forwards the operations of a second copy of IPolicyEntryRequestArticle to the parent.
#define TN_FORWARD_IPOLICYENTRYREQUEST(Parent)                                                             \
    TN_FORWARD_IPUBARTICLE(Parent)                                                                         \
public:                                                                                                    \
    bool GetDiagnostic() override { return Parent::GetDiagnostic(); }                                      \
    std::string GetRoleName() override { return Parent::GetRoleName(); }                                   \
    void AddObjectRight(TAccessTypeSet actions, const std::string& target, const std::string& permissionClass, \
                        bool overrideExisting) override {                                                  \
        Parent::AddObjectRight(actions, target, permissionClass, overrideExisting);                        \
    }                                                                                                      \
                                                                                                           \
private:

// "EntrySelfNeeded": generic rights and create restrictions beside the object rights. A restriction and its
// removal for one target contradict each other (1869, 1870).
class TPolicyEntrySelfRequestArticle : public TPolicyEntryRequestArticle,
                                       public IPolicyEntrySelfRequestArticle,
                                       public IPolicyEntrySelfRequestArticleImpl {
    TN_CLASS(TPolicyEntrySelfRequestArticle, TPolicyEntryRequestArticle, IPolicyEntrySelfRequestArticle,
             IPolicyEntrySelfRequestArticleImpl)
    TN_FORWARD_IPOLICYENTRYREQUEST(TPolicyEntryRequestArticle)
public:
    using TPolicyEntryRequestArticle::TPolicyEntryRequestArticle;
    void AddCreateRestriction(const std::string& target) override;
    void AddGenericRight(TAccessTypeSet actions, const std::string& target, const std::string& permissionClass,
                         bool overrideExisting) override;
    void RemoveCreateRestriction(const std::string& target) override;
    // Empty only without object rights, generic rights, create restrictions and removals of restrictions: an
    // answer that only lifts restrictions is an answer to apply.
    bool GetEmpty() override;
    TStringDynArray GetCreateRestrictions() override { return FCreateRestrictions; }
    Rtl::Intf<IRightsRequest> GetGenericRights(std::int32_t index) override;
    std::int32_t GetGenericRightsCount() override { return static_cast<std::int32_t>(FGenericRights.size()); }
    TStringDynArray GetRemoveCreateRestrictions() override { return FRemoveCreateRestrictions; }

private:
    TStringDynArray FCreateRestrictions;
    TStringDynArray FRemoveCreateRestrictions;
    std::vector<Rtl::Intf<IRightsRequest>> FGenericRights;
};

// "EntryRoleNeeded": the group-membership status may change once (1871).
class TPolicyEntryRoleRequestArticle : public TPolicyEntryRequestArticle,
                                       public IPolicyEntryRoleRequestArticle,
                                       public IPolicyEntryRoleRequestArticleImpl {
    TN_CLASS(TPolicyEntryRoleRequestArticle, TPolicyEntryRequestArticle, IPolicyEntryRoleRequestArticle,
             IPolicyEntryRoleRequestArticleImpl)
    TN_FORWARD_IPOLICYENTRYREQUEST(TPolicyEntryRequestArticle)
public:
    TPolicyEntryRoleRequestArticle() = default;
    TPolicyEntryRoleRequestArticle(const std::string& author, const std::string& articleName,
                                   const std::string& roleName, const std::string& ownerRole,
                                   std::uint32_t articleType = 0)
        : TPolicyEntryRequestArticle(author, articleName, roleName, articleType), FOwnerRole(ownerRole) {}
    std::string GetOwnerRole() override { return FOwnerRole; }
    void RequestGroupMembershipStatus(bool required) override;
    bool GetGroupMemberRequired() override { return FGroupMemberRequired; }

private:
    std::string FOwnerRole;
    bool FGroupMemberRequired = false;
    bool FRequested = false;
};

// "RoleEntryFailure".
class TPolicyEntryRoleFailureArticle : public TSecurityRequestArticle,
                                       public IPolicyEntryRoleFailureArticle,
                                       public IPolicyEntryRoleFailureArticleImpl {
    TN_CLASS(TPolicyEntryRoleFailureArticle, TSecurityRequestArticle, IPolicyEntryRoleFailureArticle,
             IPolicyEntryRoleFailureArticleImpl)
    TN_FORWARD_IPUBARTICLE(TSecurityRequestArticle)
public:
    using TSecurityRequestArticle::TSecurityRequestArticle;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FFailures.size()); }
    Rtl::Intf<IPermissionOwnerRoleFailure> GetFailure(std::int32_t index) override;
    void AddFailure(const std::string& role, const std::string& ownerRole, const std::string& permissionClass,
                    const std::string& target, const std::string& error) override;

private:
    std::vector<Rtl::Intf<IPermissionOwnerRoleFailure>> FFailures;
};

// "RoleSelfFailure".
class TPolicyEntrySelfFailureArticle : public TSecurityRequestArticle,
                                       public IPolicyEntrySelfFailureArticle,
                                       public IPolicyEntrySelfFailureArticleImpl {
    TN_CLASS(TPolicyEntrySelfFailureArticle, TSecurityRequestArticle, IPolicyEntrySelfFailureArticle,
             IPolicyEntrySelfFailureArticleImpl)
    TN_FORWARD_IPUBARTICLE(TSecurityRequestArticle)
public:
    using TSecurityRequestArticle::TSecurityRequestArticle;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FFailures.size()); }
    Rtl::Intf<IPolicyEntrySelfFailure> GetFailure(std::int32_t index) override;
    void AddFailure(const std::string& role, const std::string& error, TPolicyEntryFailureType failureType) override;

private:
    std::vector<Rtl::Intf<IPolicyEntrySelfFailure>> FFailures;
};

// Description once (1872), enabled flag without contradiction (1873).
class TAccessGroupRequestArticle : public TSecurityRequestArticle,
                                   public IAccessGroupRequestArticle,
                                   public IAccessGroupRequestArticleImpl {
    TN_CLASS(TAccessGroupRequestArticle, TSecurityRequestArticle, IAccessGroupRequestArticle,
             IAccessGroupRequestArticleImpl)
    TN_FORWARD_IPUBARTICLE(TSecurityRequestArticle)
public:
    TAccessGroupRequestArticle() = default;
    TAccessGroupRequestArticle(const std::string& author, const std::string& articleName, const std::string& role,
                               std::uint32_t articleType = 0)
        : TSecurityRequestArticle(author, articleName, articleType), FRole(role) {}
    std::string GetRole() override { return FRole; }
    void AddItem(TAccessTypeSet actions, const std::string& target, const std::string& permissionClass,
                 bool overrideExisting) override;
    void RequestDescription(const std::string& text) override;
    void RequestEnabled(bool enabled) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FRights.size()); }
    std::string GetDescription() override { return FDescription; }
    bool GetEnabled() override { return FEnabled; }
    Rtl::Intf<IRightsRequest> GetRights(std::int32_t index) override;

private:
    std::string FRole;
    std::string FDescription;
    bool FEnabled = true;
    bool FDescriptionRequested = false;
    bool FEnabledRequested = false;
    std::vector<Rtl::Intf<IRightsRequest>> FRights;
};

#define TN_FORWARD_IACCESSGROUPREQUEST(Parent)                                                             \
    TN_FORWARD_IPUBARTICLE(Parent)                                                                         \
public:                                                                                                    \
    std::string GetRole() override { return Parent::GetRole(); }                                           \
    void AddItem(TAccessTypeSet actions, const std::string& target, const std::string& permissionClass,   \
                 bool overrideExisting) override {                                                         \
        Parent::AddItem(actions, target, permissionClass, overrideExisting);                               \
    }                                                                                                      \
    void RequestDescription(const std::string& text) override { Parent::RequestDescription(text); }       \
    void RequestEnabled(bool enabled) override { Parent::RequestEnabled(enabled); }                        \
                                                                                                           \
private:

// "AccessSelf".
class TAccessGroupSelfRequestArticle : public TAccessGroupRequestArticle, public IAccessGroupSelfRequestArticle {
    TN_CLASS(TAccessGroupSelfRequestArticle, TAccessGroupRequestArticle, IAccessGroupSelfRequestArticle)
    TN_FORWARD_IACCESSGROUPREQUEST(TAccessGroupRequestArticle)
public:
    TAccessGroupSelfRequestArticle() = default;
    TAccessGroupSelfRequestArticle(const std::string& author, const std::string& articleName, const std::string& role,
                                   bool objectSpecific, std::uint32_t articleType = 0)
        : TAccessGroupRequestArticle(author, articleName, role, articleType), FObjectSpecific(objectSpecific) {}
    bool GetObjectSpecific() override { return FObjectSpecific; }

private:
    bool FObjectSpecific = false;
};

// "AccessRole".
class TAccessGroupRoleRequestArticle : public TAccessGroupRequestArticle, public IAccessGroupRoleRequestArticle {
    TN_CLASS(TAccessGroupRoleRequestArticle, TAccessGroupRequestArticle, IAccessGroupRoleRequestArticle)
    TN_FORWARD_IACCESSGROUPREQUEST(TAccessGroupRequestArticle)
public:
    TAccessGroupRoleRequestArticle() = default;
    TAccessGroupRoleRequestArticle(const std::string& author, const std::string& articleName, const std::string& role,
                                   const std::string& ownerRole, std::uint32_t articleType = 0)
        : TAccessGroupRequestArticle(author, articleName, role, articleType), FOwnerRole(ownerRole) {}
    std::string GetOwnerRole() override { return FOwnerRole; }

private:
    std::string FOwnerRole;
};

// "AccessSelfFailure", "AccessRoleFailure".
class TAccessGroupRequestFailureArticle : public TSecurityRequestArticle,
                                          public IAccessGroupRequestFailureArticle,
                                          public IAccessGroupRequestFailureArticleImpl {
    TN_CLASS(TAccessGroupRequestFailureArticle, TSecurityRequestArticle, IAccessGroupRequestFailureArticle,
             IAccessGroupRequestFailureArticleImpl)
    TN_FORWARD_IPUBARTICLE(TSecurityRequestArticle)
public:
    using TSecurityRequestArticle::TSecurityRequestArticle;
    Rtl::Intf<IPermissionOwnerRoleFailure> GetFailure(std::int32_t index) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FFailures.size()); }
    void AddError(const std::string& role, const std::string& ownerRole, const std::string& permissionClass,
                  const std::string& target, const std::string& error) override;

private:
    std::vector<Rtl::Intf<IPermissionOwnerRoleFailure>> FFailures;
};

class TPolicyTypeRequestArticle : public TSecurityRequestArticle, public IPolicyTypeRequestArticle {
    TN_CLASS(TPolicyTypeRequestArticle, TSecurityRequestArticle, IPolicyTypeRequestArticle)
    TN_FORWARD_IPUBARTICLE(TSecurityRequestArticle)
public:
    TPolicyTypeRequestArticle() = default;
    TPolicyTypeRequestArticle(const std::string& author, const std::string& articleName,
                              TPersistencePolicyType policyType, std::uint32_t articleType = 0)
        : TSecurityRequestArticle(author, articleName, articleType), FPolicyType(policyType) {}
    TPersistencePolicyType GetPolicyType() override { return FPolicyType; }

private:
    TPersistencePolicyType FPolicyType = pptDiagnostic;
};

#define TN_FORWARD_IPOLICYTYPEREQUEST(Parent)                                                              \
    TN_FORWARD_IPUBARTICLE(Parent)                                                                         \
public:                                                                                                    \
    TPersistencePolicyType GetPolicyType() override { return Parent::GetPolicyType(); }                   \
                                                                                                           \
private:

// "InactiveSettingsNeeded": enabling wins over disabling (1874), the shortest time wins.
class TInactiveLogoffRequestArticle : public TPolicyTypeRequestArticle,
                                      public IInactiveLogoffRequestArticle,
                                      public IInactiveLogoffRequestArticleImpl {
    TN_CLASS(TInactiveLogoffRequestArticle, TPolicyTypeRequestArticle, IInactiveLogoffRequestArticle,
             IInactiveLogoffRequestArticleImpl)
    TN_FORWARD_IPOLICYTYPEREQUEST(TPolicyTypeRequestArticle)
public:
    using TPolicyTypeRequestArticle::TPolicyTypeRequestArticle;
    void RequestStatus(bool enabled, std::int32_t minutes) override;
    bool GetEnabled() override { return FEnabled; }
    std::int32_t GetMinutes() override;
    bool GetRequestReceived() override { return FRequestReceived; }

private:
    bool FEnabled = false;
    std::int32_t FMinutes = 2147483647;
    bool FRequestReceived = false;
};

// "PasswordExpireDaysNeeded": one change (1875).
class TPasswordExpireDaysRequestArticle : public TPolicyTypeRequestArticle,
                                          public IPasswordExpireDaysRequest,
                                          public IPasswordExpireDaysRequestImpl {
    TN_CLASS(TPasswordExpireDaysRequestArticle, TPolicyTypeRequestArticle, IPasswordExpireDaysRequest,
             IPasswordExpireDaysRequestImpl)
    TN_FORWARD_IPOLICYTYPEREQUEST(TPolicyTypeRequestArticle)
public:
    TPasswordExpireDaysRequestArticle() = default;
    TPasswordExpireDaysRequestArticle(const std::string& author, const std::string& articleName, std::int32_t days,
                                      TPersistencePolicyType policyType, std::uint32_t articleType = 0)
        : TPolicyTypeRequestArticle(author, articleName, policyType, articleType), FDays(days) {}
    void RequestDays(std::int32_t days) override;
    std::int32_t GetDays() override { return FDays; }

private:
    std::int32_t FDays = 0;
    bool FChanged = false;
};

// "PasswordLockoutNeeded": one change (1876).
class TPasswordLockoutRequestArticle : public TPolicyTypeRequestArticle,
                                       public IPassswordLockoutRequest,
                                       public IPassswordLockoutRequestImpl {
    TN_CLASS(TPasswordLockoutRequestArticle, TPolicyTypeRequestArticle, IPassswordLockoutRequest,
             IPassswordLockoutRequestImpl)
    TN_FORWARD_IPOLICYTYPEREQUEST(TPolicyTypeRequestArticle)
public:
    TPasswordLockoutRequestArticle() = default;
    TPasswordLockoutRequestArticle(const std::string& author, const std::string& articleName, bool enabled,
                                   std::int32_t tries, TPersistencePolicyType policyType,
                                   std::uint32_t articleType = 0)
        : TPolicyTypeRequestArticle(author, articleName, policyType, articleType), FEnabled(enabled), FTries(tries) {}
    void RequestLockout(bool enabled, std::int32_t tries) override;
    bool GetEnabled() override { return FEnabled; }
    std::int32_t GetTries() override { return FTries; }

private:
    bool FEnabled = false;
    std::int32_t FTries = 0;
    bool FChanged = false;
};

// "BeforeUserLogin", "UserLogin", "UserLogout".
class TSecurityMgrArticle : public BaseRuntime::TPubArticle, public ISecurityMgrArticle {
    TN_CLASS(TSecurityMgrArticle, BaseRuntime::TPubArticle, ISecurityMgrArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TSecurityMgrArticle() = default;
    TSecurityMgrArticle(const std::string& author, const std::string& articleName, ISecurityMgr* securityMgr,
                        std::uint32_t articleType = 0)
        : TPubArticle(author, articleName, articleType), FSecurityMgr(securityMgr) {}
    Rtl::Intf<ISecurityMgr> GetSecurityMgr() override { return FSecurityMgr; }

private:
    Rtl::Intf<ISecurityMgr> FSecurityMgr;
};

// "AdminPasswordNeeded": one password (1877).
class TAdminPasswordArticle : public BaseRuntime::TPubArticle, public IAdminPasswordArticle {
    TN_CLASS(TAdminPasswordArticle, BaseRuntime::TPubArticle, IAdminPasswordArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    using TPubArticle::TPubArticle;
    std::string GetPassword() override { return FPassword; }
    void RequestPassword(const std::string& password) override;

private:
    std::string FPassword;
};

// "BeforeAutoLogout": any subscriber may veto.
class TAutoLogoutArticle : public BaseRuntime::TPubArticle, public IAutoLogoutArticle {
    TN_CLASS(TAutoLogoutArticle, BaseRuntime::TPubArticle, IAutoLogoutArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    using TPubArticle::TPubArticle;
    bool IsAutoLogoutAllowed() override { return FAutoLogoutAllowed; }
    void SetAutoLogoutNotAllowed() override { FAutoLogoutAllowed = false; }

private:
    bool FAutoLogoutAllowed = true;
};

// "PasswordExpiring".
class TPasswordArticle : public BaseRuntime::TPubArticle, public IPasswordArticle {
    TN_CLASS(TPasswordArticle, BaseRuntime::TPubArticle, IPasswordArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    TPasswordArticle() = default;
    TPasswordArticle(const std::string& author, const std::string& articleName, IPasswordCredential* credential,
                     std::uint32_t articleType = 0)
        : TPubArticle(author, articleName, articleType), FPassword(credential) {}
    Rtl::Intf<IPasswordCredential> GetPassword() override { return FPassword; }

private:
    Rtl::Intf<IPasswordCredential> FPassword;
};

// "PasswordExpired".
class TPasswordExpiredArticle : public TPasswordArticle, public IPasswordExpiredArticle {
    TN_CLASS(TPasswordExpiredArticle, TPasswordArticle, IPasswordExpiredArticle)
    TN_FORWARD_IPUBARTICLE(TPasswordArticle)
public:
    using TPasswordArticle::TPasswordArticle;
    Rtl::Intf<IPasswordCredential> GetPassword() override { return TPasswordArticle::GetPassword(); }
    bool GetHandled() override { return FHandled; }
    void SetHandled(bool value) override { FHandled = value; }

private:
    bool FHandled = false;
};

} // namespace BaseStore
