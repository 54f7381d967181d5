#pragma once
// The user-interface service of the second-derivative analysis ("KORAL_AbsQuant_CUI"): once all services are
// loaded it registers the analysis's report section and the curve statistics memo; at unloading it takes the
// report section back. Its package has the analysis query tool registered when it loads.

#include "foundation/framework/services/uService.h"

namespace AbsQuantPanes {

inline constexpr const char* AbsQuantCUIAlias = "KORAL_AbsQuant_CUI";

class TAbsQuantCUIService : public BaseRuntime::TService {
    TN_CLASS(TAbsQuantCUIService, BaseRuntime::TService)
public:
    static constexpr const char* VersionDescription = "KORAL Absolute Quantification CUI User Interface";
    void AfterConstruction() override;

protected:
    void DoAllServicesLoaded() override;
    void DoUnloading() override;
};

} // namespace AbsQuantPanes
