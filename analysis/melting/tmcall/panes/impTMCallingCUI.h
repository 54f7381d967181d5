#pragma once
// The user-interface service of Tm calling ("KORAL_TMCalling_CUI"): once all services are loaded it registers the
// "Tm Peak Analysis" report section and the sample-editor workflow "Tm"; at unloading it takes the report section
// back. The workflow stays registered.

#include "foundation/framework/services/uService.h"

namespace TmCallPanes {

inline constexpr const char* TMCallingCUIAlias = "KORAL_TMCalling_CUI";

class TTMCUIService : public BaseRuntime::TService {
    TN_CLASS(TTMCUIService, BaseRuntime::TService)
public:
    static constexpr const char* VersionDescription = "KORAL TM CUI Service";
    void AfterConstruction() override;

protected:
    void DoAllServicesLoaded() override;
    void DoUnloading() override;
};

} // namespace TmCallPanes
