#pragma once
// The user-interface service of melt genotyping ("KORAL_Genotyping_CUI"): loaded, it registers the
// "Qual_Mut_Detection" report section; once every service is loaded (the analysis-type service has made the sample
// properties by then) the sample editor's editors and columns of the two melt-genotyping properties and the
// workflow "Melt Geno". Unloading takes the section and the properties back; the workflow stays.

#include "foundation/framework/services/uService.h"

namespace MeltGenoPanes {

inline constexpr const char* MeltGenoCUIAlias = "KORAL_Genotyping_CUI";

class TMeltGenoCUIService : public BaseRuntime::TService {
    TN_CLASS(TMeltGenoCUIService, BaseRuntime::TService)
public:
    static constexpr const char* VersionDescription = "KORAL MeltGeno CUI Service";
    void AfterConstruction() override;

protected:
    void DoAllServicesLoaded() override;
    void DoLoaded() override;
    void DoUnloading() override;
};

} // namespace MeltGenoPanes
