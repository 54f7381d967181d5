/*
 * Hooks the fit-points report and the sample-editor units into their registries for as long as the
 * service is loaded. DoAllServicesLoaded registers and DoUnloading takes back under the same
 * section name, so a registration added to one needs its counterpart in the other.
 */
#include "analysis/quantification/fitpoints/panes/impFitPointsCUIService.h"

#include "analysis/quantification/fitpoints/views/FitPointsReport.h"
#include "analysis/quantification/quant/panes/impQuantPanes.h"
#include "ui/reports/intZDReportObject.h"

namespace FitPointsPanes {

namespace {
const Rtl::TClassAliasRegistrar RegisterService(TFitPointsCUIService::StaticClass(), FitPointsCUIAlias);
} // namespace

void TFitPointsCUIService::AfterConstruction() {
    TService::AfterConstruction();
    // Replaces whatever description the base construction left, so it must follow the inherited
    // call.
    FVersionDescription = VersionDescription;
}

void TFitPointsCUIService::DoAllServicesLoaded() {
    TService::DoAllServicesLoaded();
    BaseViews::RegisterReport(&FitPointsViews::RegisterFitPointsReport);
    QuantPanes::RegisterUnits(FitPointsViews::FitPointsSectionName, SampleEditorName, FitPointsCUIAlias);
}

void TFitPointsCUIService::DoUnloading() {
    TService::DoUnloading();
    BaseViews::UnregisterReport(&FitPointsViews::UnregisterFitPointsReport);
    QuantPanes::UnregisterUnits(FitPointsViews::FitPointsSectionName);
}

} // namespace FitPointsPanes
