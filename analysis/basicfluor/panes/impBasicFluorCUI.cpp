/*
 * Registers the service class under its alias at load and sets its version description after the
 * base has been constructed.
 */
#include "analysis/basicfluor/panes/impBasicFluorCUI.h"

namespace BasicFluorPanes {

namespace {
const Rtl::TClassAliasRegistrar RegisterService(TBasicFluorCUIService::StaticClass(), "KORAL_BasicFluor_CUI");
}

void TBasicFluorCUIService::AfterConstruction() {
    BaseRuntime::TService::AfterConstruction();
    FVersionDescription = VersionDescription;
}

} // namespace BasicFluorPanes
