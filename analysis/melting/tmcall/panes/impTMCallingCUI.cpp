/*
 * Plugs Tm calling into the user interface through the service life cycle. The static registrar
 * ties the class to its alias, so the framework can create the service by name, and the load and
 * unload hooks then add and remove the user-interface parts.
 */
#include "analysis/melting/tmcall/panes/impTMCallingCUI.h"

#include "analysis/melting/tmcall/panes/fSampleEditorWorkflowMeltPeak.h"
#include "analysis/melting/tmcall/views/TMPeakMeltReport.h"
#include "ui/reports/intZDReportObject.h"
#include "ui/shell/samples/uSampleEditorFactory.h"

namespace TmCallPanes {

namespace {
const Rtl::TClassAliasRegistrar RegisterService(TTMCUIService::StaticClass(), TMCallingCUIAlias);
} // namespace

void TTMCUIService::AfterConstruction() {
    TService::AfterConstruction();
    FVersionDescription = VersionDescription;
}

void TTMCUIService::DoAllServicesLoaded() {
    TService::DoAllServicesLoaded();
    BaseViews::RegisterReport(&TmCallViews::RegisterMeltAnalysisReports);
    BaseViews::SampleEditorFactory()->RegisterWorkflow(BaseViews::WorkflowClass<TSampleEditorWorkflowMeltPeak>());
}

void TTMCUIService::DoUnloading() {
    TService::DoUnloading();
    // Must stay paired with the RegisterReport call in DoAllServicesLoaded, otherwise the report
    // section would outlive this service.
    BaseViews::UnregisterReport(&TmCallViews::UnregisterMeltAnalysisReports);
}

} // namespace TmCallPanes
