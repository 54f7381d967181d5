#pragma once
// The bar above melting-peak charts: the fluorescence-history bar without its X-axis choice (melting peaks are
// always drawn over temperature). Designers create it from its class name.

#include "app/basepanes/fChartBases.h"

namespace AnalysisPanes {

class TMeltPeakChartBar : public BasePanes::TFluorHistChartBar {
    TN_CLASS(TMeltPeakChartBar, BasePanes::TFluorHistChartBar)
public:
    static constexpr const char* ClassNameText = "TMeltPeakChartBar";
    explicit TMeltPeakChartBar(Rtl::TComponent* owner = nullptr) : BasePanes::TFluorHistChartBar(owner) {}
    void AfterConstruction() override;
};

} // namespace AnalysisPanes
