#pragma once
// The security service of the operation software (service alias "Veltra_Security"): the five built-in roles,
// the two hidden built-in accounts, the role a user acts in, the password rule, the log-in rules per database
// policy type, the rights of every role and the switchable rights offered to the administrator.
//
// The hidden built-in accounts are settings of the service's configuration: "VeltraUserHash" and
// "VeltraServiceUserHash" hold each account's stored password hash (the digest text or the salted form); a value
// set empty leaves that account out. They are never logged.

#include "model/impBaseSecuritySvc.h"

#include <string>

namespace BaseModel {

class TVeltraSecurity : public TBaseSecuritySvc {
    TN_CLASS(TVeltraSecurity, TBaseSecuritySvc)
public:
    std::string HandleFindUserRole(ISecurityMgr* securityMgr, IEMUser* user) override;
    void HandleInactiveLogoffSettings(IInactiveLogoffRequestArticle* article) override;
    void HandlePasssowrdExpireDays(IPasswordExpireDaysRequest* article) override;
    void HandlePasswordLockoutSettings(IPassswordLockoutRequest* article) override;
    void HandleRolesNeeded(IRoleRequestArticle* article) override;
    void HandleRoleFailure(ISecurityRequestFailure* article) override;
    // At least 6 characters, a digit and an upper-case letter.
    bool HandleValidatePassword(const std::string& password, std::string& whyNot) override;
    void HandleUserFailure(ISecurityRequestFailure* article) override;
    void HandleUsersNeeded(IUserRequestArticle* article) override;
    void ProcessAccessRoleArticle(IAccessGroupRoleRequestArticle* article) override;
    void ProcessAccessSelfArticle(IAccessGroupSelfRequestArticle* article) override;
    void ProcessEntryRoleArticle(IPolicyEntryRoleRequestArticle* article) override;
    void ProcessEntrySelfArticle(IPolicyEntrySelfRequestArticle* article) override;

private:
    // The configured value, else the default; empty when the configuration lists the account with no hash.
    std::string AccountHash(const std::string& setting, const std::string& defaultHash);
    void ReportSilently(std::uint32_t errorNo, const std::string& text);
};

} // namespace BaseModel
