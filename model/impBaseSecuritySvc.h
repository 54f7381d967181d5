#pragma once
// The framework service every security service derives from: it hears every article of the security manager
// (author "SecurityMgr"), hands each to one virtual handler by its name, and registers the service's password
// validator and role finder with the security manager from "BeforeUserLogin" / "UserLogin" to "UserLogout".
// Every handler does nothing here; a product's service overrides what it answers.

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/uService.h"
#include "persistence/intZDSecurityMgr.h"

#include <string>

namespace BaseModel {

using namespace BaseStore;

class TBaseSecuritySvc : public BaseRuntime::TService {
    TN_CLASS(TBaseSecuritySvc, BaseRuntime::TService)
public:
    // Routes one article of the security manager by its name (exact); other names are ignored.
    void HandleSecMgrArticles(BaseRuntime::IPubArticle* article);

    virtual void HandleAdminPasswordNeeded(IAdminPasswordArticle* article) {}
    virtual void HandleBeforeUserLogin(ISecurityMgrArticle* article) {}
    virtual void HandleEntrySelfFailure(IPolicyEntrySelfFailureArticle* article) {}
    virtual void HandleEntryRoleFailure(IPolicyEntryRoleFailureArticle* article) {}
    // The role the user acts in; empty for none.
    virtual std::string HandleFindUserRole(ISecurityMgr* securityMgr, IEMUser* user) { return {}; }
    virtual void HandleInactiveLogoffSettings(IInactiveLogoffRequestArticle* article) {}
    virtual void HandlePasssowrdExpireDays(IPasswordExpireDaysRequest* article) {}
    virtual void HandlePasswordLockoutSettings(IPassswordLockoutRequest* article) {}
    virtual void HandleRolesNeeded(IRoleRequestArticle* article) {}
    virtual void HandleRoleFailure(ISecurityRequestFailure* article) {}
    // True accepts the password; a refusal gives its reason in whyNot.
    virtual bool HandleValidatePassword(const std::string& password, std::string& whyNot) { return true; }
    virtual void HandleUserLogin(ISecurityMgrArticle* article) {}
    virtual void HandleUserLogout(ISecurityMgrArticle* article) {}
    virtual void HandleUserFailure(ISecurityRequestFailure* article) {}
    virtual void HandleUsersNeeded(IUserRequestArticle* article) {}
    virtual void ProcessAccessRoleArticle(IAccessGroupRoleRequestArticle* article) {}
    virtual void ProcessAccessSelfArticle(IAccessGroupSelfRequestArticle* article) {}
    virtual void ProcessEntryRoleArticle(IPolicyEntryRoleRequestArticle* article) {}
    virtual void ProcessEntrySelfArticle(IPolicyEntrySelfRequestArticle* article) {}

protected:
    void DoLoaded() override;
    void DoUnloading() override;

private:
    // The callbacks handed to the security manager, bound to this service's (virtual) handlers.
    std::string FindUserRole(ISecurityMgr* securityMgr, IEMUser* user) { return HandleFindUserRole(securityMgr, user); }
    bool ValidatePassword(const std::string& password, std::string& whyNot) {
        return HandleValidatePassword(password, whyNot);
    }
    TFindUserRole RoleFinder() { return TFindUserRole::Bind<&TBaseSecuritySvc::FindUserRole>(this); }
    TValidatePassword PasswordValidator() {
        return TValidatePassword::Bind<&TBaseSecuritySvc::ValidatePassword>(this);
    }
    static Rtl::Intf<ISecurityMgrImpl> ManagerOf(const Rtl::Intf<BaseRuntime::IPubArticle>& article);
    bool FSubscribed = false;
};

} // namespace BaseModel
