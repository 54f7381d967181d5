#pragma once
// The plate family's security service (service alias "VKT_Security"): the administrator password the security
// manager gives its first administrator account, and the family's rights and create restriction for every role.
//
// The administrator password is a setting of the settings store: value "AdminPassword" under
// "\Software\Thermion7\VKT\Security" (user scope first, then machine scope). Without it, each installation
// makes its own at random on first use (twelve letters and digits) and keeps it in the machine scope, readable by
// the owner only. It is handed to the security manager only and never logged.

#include "model/impBaseSecuritySvc.h"

#include <string>

namespace VKTModel::impVKTSecurity {

inline constexpr const char* AdminPasswordKey = "\\Software\\Thermion7\\VKT\\Security";
inline constexpr const char* AdminPasswordValue = "AdminPassword";

class TVKTSecurity : public BaseModel::TBaseSecuritySvc {
    TN_CLASS(TVKTSecurity, BaseModel::TBaseSecuritySvc)
public:
    void HandleAdminPasswordNeeded(BaseStore::IAdminPasswordArticle* article) override;
    void ProcessEntrySelfArticle(BaseStore::IPolicyEntrySelfRequestArticle* article) override;
    // The setting, or this installation's own password when neither scope holds a value.
    static std::string AdminPassword();
};

} // namespace VKTModel::impVKTSecurity
