/*
 * Ties the melt-genotyping registrations to the stages of a service's life. The two sample
 * properties are looked up by name in the experiment schema both when registering and when
 * unregistering, so no reference to them is kept in between. A property that the schema does not
 * know is passed over, while the workflow is registered regardless.
 */
#include "analysis/melting/meltgeno/panes/impMeltGenoCUI.h"

#include "analysis/melting/meltgeno/panes/fSampleEditorWorkflowMeltGeno.h"
#include "analysis/melting/meltgeno/views/MeltGenoReport.h"
#include "app/basepanes/bpControls.h"
#include "app/basepanes/fPropEditors.h"
#include "model/intDUDuvModelSvc.h"
#include "ui/reports/intZDReportObject.h"
#include "ui/shell/samples/uSampleEditorFactory.h"

namespace MeltGenoPanes {

using Rtl::Intf;

namespace {
const Rtl::TClassAliasRegistrar RegisterService(TMeltGenoCUIService::StaticClass(), MeltGenoCUIAlias);

// Null when the schema, its list of channel properties or the name is missing.
Intf<BaseModel::IPropertyType> ChannelProperty(const std::string& name) {
    Intf<BaseModel::IEMSchema> schema = BaseModel::intDUDuvModelSvc::ExpModelSchema();
    Intf<BaseModel::IPropertyTypeList> types = schema ? schema->GetSampleChannelProperties() : nullptr;
    return types ? types->FindByName(name) : nullptr;
}
} // namespace

void TMeltGenoCUIService::AfterConstruction() {
    BaseRuntime::TService::AfterConstruction();
    FVersionDescription = VersionDescription;
}

void TMeltGenoCUIService::DoLoaded() {
    BaseRuntime::TService::DoLoaded();
    BaseViews::RegisterReport(&MeltGenoViews::RegisterQualMutationReport);
}

void TMeltGenoCUIService::DoAllServicesLoaded() {
    BaseRuntime::TService::DoAllServicesLoaded();
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    // The sample type is chosen from an enumeration, whereas the genotype below is edited as text.
    if (Intf<BaseModel::IPropertyType> type = ChannelProperty(MeltGenoSampleTypeProperty))
        factory->RegisterPropertyType(type.get(), UiKit::ComponentClass<BasePanes::TPropEditorEnum>(), nullptr,
                                      UiKit::ComponentClass<BaseViews::TEnumColumn>());
    if (Intf<BaseModel::IPropertyType> type = ChannelProperty(MeltGenoGenotypeProperty))
        factory->RegisterPropertyType(type.get(), UiKit::ComponentClass<BasePanes::TPropEditorText>(), nullptr,
                                      UiKit::ComponentClass<BaseViews::TSampleEditorColumn>());
    factory->RegisterWorkflow(BaseViews::WorkflowClass<TSampleEditorWorkflowMeltGeno>());
}

void TMeltGenoCUIService::DoUnloading() {
    BaseRuntime::TService::DoUnloading();
    BaseViews::UnregisterReport(&MeltGenoViews::UnregisterQualMutationReport);
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    // These must be the same names as in DoAllServicesLoaded; a property added there and not here
    // would stay registered after unloading.
    for (const char* name : {MeltGenoSampleTypeProperty, MeltGenoGenotypeProperty})
        if (Intf<BaseModel::IPropertyType> type = ChannelProperty(name)) factory->UnregisterPropertyType(type.get());
}

} // namespace MeltGenoPanes
