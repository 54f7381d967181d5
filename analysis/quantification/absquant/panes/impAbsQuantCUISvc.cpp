/*
 * Ties the registrations of the absolute quantification user interface to the life of a service.
 * The service class and the query tool are registered by static objects at load time. The report,
 * the statistics and the quantification units follow once all services are loaded, and unloading
 * withdraws the report and the units.
 */
#include "analysis/quantification/absquant/panes/impAbsQuantCUISvc.h"

#include "analysis/quantification/absquant/views/AbsQuantReport.h"
#include "analysis/quantification/quant/panes/impQuantPanes.h"
#include "analysis/quantification/quant/views/ZDRBQuantStdCurveStats.h"
#include "analysis/ui/impAnalysisUserQuery.h"
#include "ui/reports/intZDReportObject.h"

namespace AbsQuantPanes {

namespace {
const Rtl::TClassAliasRegistrar RegisterService(TAbsQuantCUIService::StaticClass(), AbsQuantCUIAlias);
// The analysis query tool with the service's unit (the standard-curve user query tool comes with the
// quantification views' package).
struct TQueryToolRegistration {
    // The constructor exists only for its side effect, a call made during static initialization.
    TQueryToolRegistration() { AnalysisViews::RegisterQueryTool(); }
};
const TQueryToolRegistration QueryToolRegistration;
} // namespace

void TAbsQuantCUIService::AfterConstruction() {
    TService::AfterConstruction();
    FVersionDescription = VersionDescription;
}

void TAbsQuantCUIService::DoAllServicesLoaded() {
    TService::DoAllServicesLoaded();
    BaseViews::RegisterReport(&AbsQuantViews::RegisterAbsQuantReport);
    QuantViews::RegisterStats();
    // DoUnloading passes the same section name to withdraw these units, so the two must stay
    // equal.
    QuantPanes::RegisterUnits(AbsQuantViews::AbsQuantSectionName, "Absolute Quantification Sample Editor", AbsQuantCUIAlias);
}

void TAbsQuantCUIService::DoUnloading() {
    TService::DoUnloading();
    BaseViews::UnregisterReport(&AbsQuantViews::UnregisterAbsQuantReport);
    QuantPanes::UnregisterUnits(AbsQuantViews::AbsQuantSectionName);
}

} // namespace AbsQuantPanes
