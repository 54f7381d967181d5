#pragma once
// The user-interface service of gene scanning ("KORAL_Scanning_CUI"): once every service is loaded it registers
// the sample editor's editors and columns of the two scanning properties, the workflow "Scanning" and the
// "Scanning" report section; unloading takes the section and the properties back, the workflow stays.

#include "foundation/framework/services/uService.h"

namespace ScanPanes {

inline constexpr const char* ScanningCUIAlias = "KORAL_Scanning_CUI";

class TScanningCUIService : public BaseRuntime::TService {
    TN_CLASS(TScanningCUIService, BaseRuntime::TService)
public:
    static constexpr const char* VersionDescription = "KORAL Scanning CUI Service";
    void AfterConstruction() override;

protected:
    void DoAllServicesLoaded() override;
    void DoUnloading() override;
};

} // namespace ScanPanes
