/*
 * Adds the two scanning properties, a workflow and a report section to the shared sample editor
 * factory and report registry, and removes the properties and the section on unloading. Static
 * registrars make the service class known by its alias and the workflow class by itself before any
 * service is loaded. The rest waits for DoAllServicesLoaded, because the property types come from
 * the experiment model's schema. DoUnloading looks the types up again by name, so the service
 * keeps no state between the two calls.
 */
#include "analysis/melting/scanning/panes/impScanningCUI.h"

#include "analysis/melting/scanning/panes/fSampleEditorWorkflowScanning.h"
#include "analysis/melting/scanning/views/ScanningReport.h"
#include "app/basepanes/bpControls.h"
#include "app/basepanes/fPropEditors.h"
#include "model/intDUDuvModelSvc.h"
#include "ui/reports/intZDReportObject.h"
#include "ui/shell/samples/uSampleEditorFactory.h"

namespace ScanPanes {

using Rtl::Intf;

namespace {
const Rtl::TClassAliasRegistrar RegisterService(TScanningCUIService::StaticClass(), ScanningCUIAlias);
const Rtl::TClassRegistrar RegisterWorkflowClass(TSampleEditorWorkflowScanning::StaticClass());

// Gives null when the schema, its channel property list or the name is absent. Callers test the
// result and skip that property, so one absent property does not stop the other registrations.
Intf<BaseModel::IPropertyType> ChannelProperty(const std::string& name) {
    Intf<BaseModel::IEMSchema> schema = BaseModel::intDUDuvModelSvc::ExpModelSchema();
    Intf<BaseModel::IPropertyTypeList> types = schema ? schema->GetSampleChannelProperties() : nullptr;
    return types ? types->FindByName(name) : nullptr;
}
} // namespace

void TScanningCUIService::AfterConstruction() {
    BaseRuntime::TService::AfterConstruction();
    FVersionDescription = VersionDescription;
}

void TScanningCUIService::DoAllServicesLoaded() {
    BaseRuntime::TService::DoAllServicesLoaded();
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    if (Intf<BaseModel::IPropertyType> type = ChannelProperty(ScanningSampleTypeProperty))
        factory->RegisterPropertyType(type.get(), UiKit::ComponentClass<BasePanes::TPropEditorEnum>(), nullptr,
                                      UiKit::ComponentClass<BaseViews::TEnumColumn>());
    if (Intf<BaseModel::IPropertyType> type = ChannelProperty(ScanningGenotypeProperty))
        factory->RegisterPropertyType(type.get(), UiKit::ComponentClass<BasePanes::TPropEditorText>(), nullptr,
                                      UiKit::ComponentClass<BaseViews::TSampleEditorColumn>());
    factory->RegisterWorkflow(BaseViews::WorkflowClass<TSampleEditorWorkflowScanning>());
    BaseViews::RegisterReport(&ScanViews::RegisterScanningReport);
}

// The types are found afresh by name, so a property that has left the schema is passed over.
void TScanningCUIService::DoUnloading() {
    BaseRuntime::TService::DoUnloading();
    BaseViews::UnregisterReport(&ScanViews::UnregisterScanningReport);
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    for (const char* name : {ScanningSampleTypeProperty, ScanningGenotypeProperty})
        if (Intf<BaseModel::IPropertyType> type = ChannelProperty(name)) factory->UnregisterPropertyType(type.get());
}

} // namespace ScanPanes
