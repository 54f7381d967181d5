#include "analysis/ui/panes/fMeltPeakChartBar.h"

#include "app/basepanes/bpControls.h"
#include "platform/ui/uikit/Controls.h"

namespace AnalysisPanes {

void TMeltPeakChartBar::AfterConstruction() {
    BasePanes::TFluorHistChartBar::AfterConstruction();
    // The two controls of the axis choice.
    lblXAxis->SetVisible(false);
    cbXAxis->SetVisible(false);
}

namespace {
const Rtl::TClassRegistrar RegisterBarClass(TMeltPeakChartBar::StaticClass());
// Designers make their chart bar by class name through the kit's registry.
struct TMeltPeakChartBarRegistrar {
    TMeltPeakChartBarRegistrar() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TMeltPeakChartBar>()); }
    ~TMeltPeakChartBarRegistrar() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TMeltPeakChartBar>()); }
};
const TMeltPeakChartBarRegistrar BarRegistrar;
} // namespace

} // namespace AnalysisPanes
