#include "persistence/impSecurityMgrArticles.h"

#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/system/intSchema.h"
#include "persistence/intZDDatabase.h"

#include <algorithm>

using namespace BaseRuntime;

namespace BaseStore {

namespace {

[[noreturn]] void Refuse(std::int32_t errorNo, const std::string& message) {
    throw ESecurityMgr(message, errorNo, NelkoES_Warning);
}
[[noreturn]] void Refuse(std::int32_t errorNo, const std::string& format, TNelkoFormatArgs args) {
    throw ESecurityMgr(NelkoFmt, format, args, errorNo, NelkoES_Warning);
}

template <class T>
T& At(std::vector<T>& list, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return list[static_cast<std::size_t>(index)];
}

bool Contains(const TStringDynArray& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

Rtl::Intf<IRightsRequest> NewRights(TAccessTypeSet actions, const std::string& target,
                                    const std::string& permissionClass, bool overrideExisting) {
    return Rtl::Intf<IRightsRequest>(Rtl::New<TRightsRequest>(actions, target, permissionClass, overrideExisting));
}

} // namespace

void TGroupRequestArticle::AddGroupInfo(const std::string& groupName) {
    if (!Contains(FGroupNames, groupName)) FGroupNames.push_back(groupName);
}

void TRoleRequestArticle::AddRequestedRole(const std::string& roleName, bool hidden, bool overrideHidden) {
    auto it = std::find(FNames.begin(), FNames.end(), roleName);
    if (it == FNames.end()) {
        FNames.push_back(roleName);
        FHidden.push_back(hidden);
        FOverrideHidden.push_back(overrideHidden);
        return;
    }
    const auto i = static_cast<std::size_t>(it - FNames.begin());
    if (FHidden[i] != hidden)
        Refuse(1867, "A Role with the name \"%s\" has already been requested but %s hidden.",
               {roleName, std::string(hidden ? "isn't" : "is")});
    if (FOverrideHidden[i] != overrideHidden)
        Refuse(1868, "A Role with the name \"%s\" has already been requested but OverrideHidden %s requested.",
               {roleName, std::string(overrideHidden ? "wasn't" : "was")});
}

bool TRoleRequestArticle::GetHidden(std::int32_t index) {
    At(FNames, index);
    return FHidden[static_cast<std::size_t>(index)];
}

bool TRoleRequestArticle::GetOverrideHidden(std::int32_t index) {
    At(FNames, index);
    return FOverrideHidden[static_cast<std::size_t>(index)];
}

std::string TRoleRequestArticle::GetRoleName(std::int32_t index) { return At(FNames, index); }

void TUserRequestArticle::AddUserInfo(const std::string& name, const std::string& loginName,
                                      const std::string& passwordHash, const std::string& roleName,
                                      const TStringDynArray& groupNames, bool hidden, bool passwordExpires,
                                      bool overrideHidden, Rtl::IInterface* credential) {
    FUsers.emplace_back(Rtl::New<TRequestedUserInfo>(name, loginName, passwordHash, roleName, groupNames, hidden,
                                                     passwordExpires, overrideHidden, credential));
}

Rtl::Intf<Rtl::IInterface> TUserRequestArticle::RequestCredential(const Rtl::TGUID& iid) {
    Rtl::Intf<IEMCredential> credential = intCredentials::CreateCredential(iid);
    return Rtl::Intf<Rtl::IInterface>(credential.get());
}

Rtl::Intf<IRequestedUserInfo> TUserRequestArticle::GetUserInfo(std::int32_t index) { return At(FUsers, index); }

std::string TSecurityRequestFailureArticle::GetError(std::int32_t index) { return At(FErrors, index); }

std::string TSecurityRequestFailureArticle::GetObjectName(std::int32_t index) { return At(FObjectNames, index); }

void TSecurityRequestFailureArticle::AddFailure(const std::string& objectName, const std::string& error) {
    FObjectNames.push_back(objectName);
    FErrors.push_back(error);
}

void TPolicyEntryRequestArticle::AddObjectRight(TAccessTypeSet actions, const std::string& target,
                                                const std::string& permissionClass, bool overrideExisting) {
    FObjectRights.push_back(NewRights(actions, target, permissionClass, overrideExisting));
}

bool TPolicyEntryRequestArticle::GetEmpty() { return FObjectRights.empty(); }

Rtl::Intf<IRightsRequest> TPolicyEntryRequestArticle::GetObjectRights(std::int32_t index) {
    return At(FObjectRights, index);
}

void TPolicyEntrySelfRequestArticle::AddCreateRestriction(const std::string& target) {
    if (Contains(FRemoveCreateRestrictions, target))
        Refuse(1869,
               "A request to remove the create restrictions on target \"%s\" for role %s has already been received.",
               {target, GetRoleName()});
    FCreateRestrictions.push_back(target);
}

void TPolicyEntrySelfRequestArticle::RemoveCreateRestriction(const std::string& target) {
    if (Contains(FCreateRestrictions, target))
        Refuse(1870, "A request for a restriction on creating target \"%s\" for role %s has already been received.",
               {target, GetRoleName()});
    FRemoveCreateRestrictions.push_back(target);
}

void TPolicyEntrySelfRequestArticle::AddGenericRight(TAccessTypeSet actions, const std::string& target,
                                                     const std::string& permissionClass, bool overrideExisting) {
    FGenericRights.push_back(NewRights(actions, target, permissionClass, overrideExisting));
}

bool TPolicyEntrySelfRequestArticle::GetEmpty() {
    return TPolicyEntryRequestArticle::GetEmpty() && FGenericRights.empty() && FCreateRestrictions.empty() &&
           FRemoveCreateRestrictions.empty();
}

Rtl::Intf<IRightsRequest> TPolicyEntrySelfRequestArticle::GetGenericRights(std::int32_t index) {
    return At(FGenericRights, index);
}

void TPolicyEntryRoleRequestArticle::RequestGroupMembershipStatus(bool required) {
    if (required == FGroupMemberRequired) return;
    if (FRequested)
        Refuse(1871, "GroupMembershipStatus of \"%s\" has already been requested.",
               {std::string(FGroupMemberRequired ? "Required" : "Not Required")});
    FGroupMemberRequired = required;
    FRequested = true;
}

Rtl::Intf<IPermissionOwnerRoleFailure> TPolicyEntryRoleFailureArticle::GetFailure(std::int32_t index) {
    return At(FFailures, index);
}

void TPolicyEntryRoleFailureArticle::AddFailure(const std::string& role, const std::string& ownerRole,
                                                const std::string& permissionClass, const std::string& target,
                                                const std::string& error) {
    FFailures.emplace_back(Rtl::New<TPermissionOwnerRoleFailure>(role, ownerRole, permissionClass, target, error));
}

Rtl::Intf<IPolicyEntrySelfFailure> TPolicyEntrySelfFailureArticle::GetFailure(std::int32_t index) {
    return At(FFailures, index);
}

void TPolicyEntrySelfFailureArticle::AddFailure(const std::string& role, const std::string& error,
                                                TPolicyEntryFailureType failureType) {
    FFailures.emplace_back(Rtl::New<TPolicyEntrySelfFailure>(role, error, failureType));
}

void TAccessGroupRequestArticle::AddItem(TAccessTypeSet actions, const std::string& target,
                                         const std::string& permissionClass, bool overrideExisting) {
    FRights.push_back(NewRights(actions, target, permissionClass, overrideExisting));
}

void TAccessGroupRequestArticle::RequestDescription(const std::string& text) {
    if (FDescriptionRequested) Refuse(1872, "A description has already been requested.");
    FDescription = text;
    FDescriptionRequested = true;
}

void TAccessGroupRequestArticle::RequestEnabled(bool enabled) {
    if (FEnabledRequested && enabled != FEnabled)
        Refuse(1873, "Enabled has already been requested and %s enabled.", {std::string(FEnabled ? "is" : "isn't")});
    FEnabled = enabled;
    FEnabledRequested = true;
}

Rtl::Intf<IRightsRequest> TAccessGroupRequestArticle::GetRights(std::int32_t index) { return At(FRights, index); }

Rtl::Intf<IPermissionOwnerRoleFailure> TAccessGroupRequestFailureArticle::GetFailure(std::int32_t index) {
    return At(FFailures, index);
}

void TAccessGroupRequestFailureArticle::AddError(const std::string& role, const std::string& ownerRole,
                                                 const std::string& permissionClass, const std::string& target,
                                                 const std::string& error) {
    FFailures.emplace_back(Rtl::New<TPermissionOwnerRoleFailure>(role, ownerRole, permissionClass, target, error));
}

void TInactiveLogoffRequestArticle::RequestStatus(bool enabled, std::int32_t minutes) {
    if (!enabled && FEnabled) Refuse(1874, "Someone has already requested logoff be enabled, unable to disable logoff.");
    if (enabled) FEnabled = true;
    if (minutes < FMinutes) FMinutes = minutes;
    FRequestReceived = true;
}

std::int32_t TInactiveLogoffRequestArticle::GetMinutes() { return FMinutes == 2147483647 ? 0 : FMinutes; }

void TPasswordExpireDaysRequestArticle::RequestDays(std::int32_t days) {
    if (days == FDays) return;
    if (FChanged) Refuse(1875, "A request to change days has already been received.");
    FDays = days;
    FChanged = true;
}

void TPasswordLockoutRequestArticle::RequestLockout(bool enabled, std::int32_t tries) {
    if (enabled == FEnabled && tries == FTries) return;
    if (FChanged) Refuse(1876, "A request to change enabled and/or tries has already been received.");
    FEnabled = enabled;
    FTries = tries;
    FChanged = true;
}

void TAdminPasswordArticle::RequestPassword(const std::string& password) {
    if (password == FPassword) return;
    if (!FPassword.empty()) Refuse(1877, "A request to change the admin password has already been received.");
    FPassword = password;
}

// ---- Access-type texts and credentials

namespace intZDSecurity {

namespace {
const char* const AccessTexts[] = {"Create", "Read", "Write", "Execute", "Delete", "Archive", "Move", "Add", "Remove"};
}

std::string AccessTypeToQAASString(TAccessType accessType) {
    const auto i = static_cast<std::size_t>(accessType);
    return i < std::size(AccessTexts) ? AccessTexts[i] : "";
}

TAccessType QAASStringToAccessType(const std::string& text) {
    for (std::size_t i = 0; i < std::size(AccessTexts); ++i)
        if (text == AccessTexts[i]) return static_cast<TAccessType>(i);
    return atUnknown;
}

TAccessTypeSet GetObjAccessRights(Rtl::IInterface* object, BaseRuntime::IQALoginContext* loginContext) {
    TAccessTypeSet result;
    if (Rtl::Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(object); pc && pc->GetIsNew()) {
        for (int t = atRead; t <= atRemove; ++t) result.Include(static_cast<TAccessType>(t));
        return result;
    }
    if (!loginContext) return result;
    for (int t = atCreate; t <= atUnknown; ++t) {
        const auto type = static_cast<TAccessType>(t);
        if (loginContext->CheckObjectPermission("Object Rights", object, AccessTypeToQAASString(type)))
            result.Include(type);
    }
    if (Rtl::Supports<IFolder>(object) || Rtl::Supports<ISubFolderEntry>(object)) {
        for (const TAccessType type : {atAdd, atRemove}) {
            if (loginContext->CheckObjectPermission("Folder Rights", object, AccessTypeToQAASString(type)))
                result.Include(type);
        }
    }
    return result;
}

} // namespace intZDSecurity

namespace intCredentials {

Rtl::Intf<IEMCredential> CreateCredential(const Rtl::TGUID& iid) {
    Rtl::Intf<ISchema> schema;
    try {
        schema = Schema();
    } catch (const Rtl::Exception&) {
        return {}; // no schema service: no credential class either
    }
    const std::int32_t count = schema->GetClassCount();
    for (std::int32_t i = 0; i < count; ++i) {
        Rtl::Intf<IObjectClass> cls = schema->GetObjectClasses(i);
        if (!cls || cls->GetCategory() != CredentialCategory) continue;
        Rtl::TClass native = cls->GetNativeClass();
        if (!native || !native->Supports(iid)) continue;
        Rtl::Intf<Rtl::IInterface> obj = schema->CreateObject(cls.get(), nullptr, "");
        return Rtl::Supports<IEMCredential>(obj);
    }
    return {};
}

} // namespace intCredentials

} // namespace BaseStore
