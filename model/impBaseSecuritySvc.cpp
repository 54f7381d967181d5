#include "model/impBaseSecuritySvc.h"

#include "platform/rtl/Exceptions.h"

#include <array>
#include <string_view>

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel {

namespace {
constexpr const char* SecurityMgrAuthor = "SecurityMgr";
constexpr std::array<std::string_view, 19> ArticleNames = {
    "RolesNeeded",       "RoleFailure",  "UsersNeeded",         "UserFailure",           "EntrySelfNeeded",
    "RoleSelfFailure",   "EntryRoleNeeded", "RoleEntryFailure", "AccessSelf",            "AccessSelfFailure",
    "AccessRole",        "AccessRoleFailure", "UserLogin",      "UserLogout",            "AdminPasswordNeeded",
    "BeforeUserLogin",   "InactiveSettingsNeeded", "PasswordExpireDaysNeeded", "PasswordLockoutNeeded"};
} // namespace

void TBaseSecuritySvc::DoLoaded() {
    TService::DoLoaded();
    if (Intf<IPublisher> publisher = GetPublisher()) {
        publisher->Subscribe(SecurityMgrAuthor, "*", TArticleHandler::Bind<&TBaseSecuritySvc::HandleSecMgrArticles>(this));
        FSubscribed = true;
    }
}

void TBaseSecuritySvc::DoUnloading() {
    TService::DoUnloading();
    if (FSubscribed)
        if (Intf<IPublisher> publisher = GetPublisher()) {
            publisher->Unsubscribe(SecurityMgrAuthor, "*",
                                   TArticleHandler::Bind<&TBaseSecuritySvc::HandleSecMgrArticles>(this));
            FSubscribed = false;
        }
}

Intf<ISecurityMgrImpl> TBaseSecuritySvc::ManagerOf(const Intf<IPubArticle>& article) {
    Intf<ISecurityMgrArticle> mgrArticle = Rtl::As<ISecurityMgrArticle>(article);
    return Rtl::Supports<ISecurityMgrImpl>(mgrArticle->GetSecurityMgr());
}

void TBaseSecuritySvc::HandleSecMgrArticles(IPubArticle* aArticle) {
    if (!aArticle) return;
    const Intf<IPubArticle> article(aArticle);
    const std::string name = article->GetName();
    int index = -1;
    for (std::size_t i = 0; i < ArticleNames.size(); ++i)
        if (ArticleNames[i] == name) index = static_cast<int>(i);
    switch (index) {
    case 0: HandleRolesNeeded(Rtl::As<IRoleRequestArticle>(article).get()); break;
    case 1: HandleRoleFailure(Rtl::As<ISecurityRequestFailure>(article).get()); break;
    case 2: HandleUsersNeeded(Rtl::As<IUserRequestArticle>(article).get()); break;
    case 3: HandleUserFailure(Rtl::As<ISecurityRequestFailure>(article).get()); break;
    case 4: ProcessEntrySelfArticle(Rtl::As<IPolicyEntrySelfRequestArticle>(article).get()); break;
    case 5: HandleEntrySelfFailure(Rtl::As<IPolicyEntrySelfFailureArticle>(article).get()); break;
    case 6: ProcessEntryRoleArticle(Rtl::As<IPolicyEntryRoleRequestArticle>(article).get()); break;
    case 7: HandleEntryRoleFailure(Rtl::As<IPolicyEntryRoleFailureArticle>(article).get()); break;
    case 8: ProcessAccessSelfArticle(Rtl::As<IAccessGroupSelfRequestArticle>(article).get()); break;
    case 10: ProcessAccessRoleArticle(Rtl::As<IAccessGroupRoleRequestArticle>(article).get()); break;
    case 12: {
        Intf<ISecurityMgrArticle> mgrArticle = Rtl::As<ISecurityMgrArticle>(article);
        if (Intf<ISecurityMgrImpl> mgr = ManagerOf(article)) mgr->RegisterRoleFinder(RoleFinder());
        HandleUserLogin(mgrArticle.get());
        break;
    }
    case 13: {
        Intf<ISecurityMgrArticle> mgrArticle = Rtl::As<ISecurityMgrArticle>(article);
        if (Intf<ISecurityMgrImpl> mgr = ManagerOf(article)) {
            mgr->UnregisterRoleFinder(RoleFinder());
            mgr->UnregisterPasswordValidator(PasswordValidator());
        }
        HandleUserLogout(mgrArticle.get());
        break;
    }
    case 14: HandleAdminPasswordNeeded(Rtl::As<IAdminPasswordArticle>(article).get()); break;
    case 15: {
        Intf<ISecurityMgrArticle> mgrArticle = Rtl::As<ISecurityMgrArticle>(article);
        if (Intf<ISecurityMgrImpl> mgr = ManagerOf(article)) mgr->RegisterPasswordValidator(PasswordValidator());
        HandleBeforeUserLogin(mgrArticle.get());
        break;
    }
    case 16: HandleInactiveLogoffSettings(Rtl::As<IInactiveLogoffRequestArticle>(article).get()); break;
    case 17: HandlePasssowrdExpireDays(Rtl::As<IPasswordExpireDaysRequest>(article).get()); break;
    case 18: HandlePasswordLockoutSettings(Rtl::As<IPassswordLockoutRequest>(article).get()); break;
    default: break; // 9 and 11 (access failures) and unknown names reach no handler
    }
}

namespace {
const Rtl::TClassRegistrar RegisterBaseSecurityClass(TBaseSecuritySvc::StaticClass());
} // namespace

} // namespace BaseModel
