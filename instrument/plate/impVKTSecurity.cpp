#include "instrument/plate/impVKTSecurity.h"

#include "persistence/impZDSecurityMgr.h"
#include "platform/rtl/Classes.h"
#include "platform/settings/SettingsStore.h"

namespace VKTModel::impVKTSecurity {

std::string TVKTSecurity::AdminPassword() {
    // A site's own setting wins (the user's scope, then the machine's); without one, this installation's own
    // password, made at random on first use and kept in the machine scope for the owner only.
    for (auto root : {Settings::TRootKey::CurrentUser, Settings::TRootKey::LocalMachine}) {
        try {
            Settings::TSettingsStore store(root);
            if (store.OpenKeyReadOnly(AdminPasswordKey) && store.ValueExists(AdminPasswordValue))
                return store.ReadString(AdminPasswordValue);
        } catch (const std::exception&) {
            // An unreadable scope is passed over; the reason would name the setting, not the value.
        }
    }
    return BaseStore::impZDSecurityMgr::MachineSecret(AdminPasswordKey, AdminPasswordValue);
}

void TVKTSecurity::HandleAdminPasswordNeeded(BaseStore::IAdminPasswordArticle* article) {
    TBaseSecuritySvc::HandleAdminPasswordNeeded(article);
    article->RequestPassword(AdminPassword());
}

void TVKTSecurity::ProcessEntrySelfArticle(BaseStore::IPolicyEntrySelfRequestArticle* article) {
    TBaseSecuritySvc::ProcessEntrySelfArticle(article);
    const std::string role = article->GetRoleName();
    if (role == "Local Administrator") {
        article->AddGenericRight(BaseStore::TAccessTypeSet{BaseStore::atExecute}, "ResetLampCounter", "GuiRights", false);
        article->AddGenericRight(BaseStore::TAccessTypeSet{BaseStore::atModify}, "ReportSettings", "Object Rights", false);
    } else if (role == "Expert User") {
        article->AddGenericRight(BaseStore::TAccessTypeSet{BaseStore::atExecute}, "ResetLampCounter", "GuiRights", false);
    }
    // No role of the plate family's users may create the carousel family's experiments.
    article->AddCreateRestriction("TNExperiment");
}

namespace {
const Rtl::TClassRegistrar RegisterSecurityClass(TVKTSecurity::StaticClass());
const Rtl::TClassAliasRegistrar RegisterSecurityAlias(TVKTSecurity::StaticClass(), "VKT_Security");
} // namespace

} // namespace VKTModel::impVKTSecurity
