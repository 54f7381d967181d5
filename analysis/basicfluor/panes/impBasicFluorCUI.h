#pragma once
// The service of the basic fluorescence panes ("KORAL_BasicFluor_CUI"): it only makes the package a service; the
// pane and its chart bar register from their own unit.

#include "foundation/framework/services/uService.h"

namespace BasicFluorPanes {

class TBasicFluorCUIService : public BaseRuntime::TService {
    TN_CLASS(TBasicFluorCUIService, BaseRuntime::TService)
public:
    static constexpr const char* VersionDescription = "KORAL Basic Fluorescence CUI Service";
    void AfterConstruction() override;
};

} // namespace BasicFluorPanes
