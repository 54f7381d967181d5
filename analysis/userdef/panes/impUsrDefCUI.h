#pragma once
// The service of the user-defined analysis panes ("KORAL_UserDefined_CUI"): it only makes the package a service;
// the pane registers from its own unit.

#include "foundation/framework/services/uService.h"

namespace UserDefPanes {

class TUsrDefCUIService : public BaseRuntime::TService {
    TN_CLASS(TUsrDefCUIService, BaseRuntime::TService)
public:
    static constexpr const char* VersionDescription = "KORAL User-Defined analysis CUI User Interface";
    void AfterConstruction() override;
};

} // namespace UserDefPanes
