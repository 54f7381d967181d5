#pragma once
// The user-interface service of the fit-points analysis ("KORAL_FitPoints_CUI"): once all services are loaded it
// registers the analysis's report section and its sample-editor units; at unloading it takes both back.

#include "foundation/framework/services/uService.h"

namespace FitPointsPanes {

inline constexpr const char* FitPointsCUIAlias = "KORAL_FitPoints_CUI";

class TFitPointsCUIService : public BaseRuntime::TService {
    TN_CLASS(TFitPointsCUIService, BaseRuntime::TService)
public:
    static constexpr const char* VersionDescription = "KORAL Fit Points CUI User Interface";
    static constexpr const char* SampleEditorName = "Fit Points Quantification Sample Editor";
    void AfterConstruction() override;

protected:
    void DoAllServicesLoaded() override;
    void DoUnloading() override;
};

} // namespace FitPointsPanes
