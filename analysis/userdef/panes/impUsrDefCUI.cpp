/*
 * Registers the service class under its service name at static initialisation and sets its version
 * text after construction.
 */
#include "analysis/userdef/panes/impUsrDefCUI.h"

namespace UserDefPanes {

namespace {
const Rtl::TClassAliasRegistrar RegisterService(TUsrDefCUIService::StaticClass(), "KORAL_UserDefined_CUI");
}

void TUsrDefCUIService::AfterConstruction() {
    BaseRuntime::TService::AfterConstruction();
    FVersionDescription = VersionDescription;
}

} // namespace UserDefPanes
