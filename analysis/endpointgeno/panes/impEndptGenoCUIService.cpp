/*
 * Plugs endpoint genotyping into the surrounding application: its report, the sample editor's
 * property types and workflow, and the answer to requests for an external experiment.
 * DoAllServicesLoaded makes the registrations and DoUnloading takes them back. FRegistered and
 * FPublisher carry between the two what has to be undone. In between, HandleSelectExtExp serves
 * published requests by opening the selection dialog.
 */
#include "analysis/endpointgeno/panes/impEndptGenoCUIService.h"

#include "analysis/endpointgeno/intEndptGenoAnalysis.h"
#include "analysis/endpointgeno/panes/fEndptGenoExtExpSetup.h"
#include "analysis/endpointgeno/views/EndptGenoReport.h"
#include "app/basepanes/bpControls.h"
#include "app/basepanes/fPropEditors.h"
#include "model/intDUDuvModelSvc.h"
#include "ui/reports/intZDReportObject.h"
#include "ui/shell/samples/uSampleEditorFactory.h"

namespace EndpointGenoPanes {

using Rtl::Intf;

namespace {
const Rtl::TClassAliasRegistrar RegisterService(TEndptGenoCUIService::StaticClass(), "KORAL_EndptGeno_CUI");
const Rtl::TClassRegistrar RegisterWorkflowClass(TSampleEditorWorkflowEndPtGeno::StaticClass());

// Null when the schema or its property list is absent; callers test the result and skip that
// property.
Intf<BaseModel::IPropertyType> SampleProperty(const std::string& name) {
    Intf<BaseModel::IEMSchema> schema = BaseModel::intDUDuvModelSvc::ExpModelSchema();
    Intf<BaseModel::IPropertyTypeList> types = schema ? schema->GetSampleProperties() : nullptr;
    return types ? types->FindByName(name) : nullptr;
}

// Checks that the runtime is installed before asking it for a publisher, so callers get null
// instead of using a missing runtime.
Intf<BaseRuntime::IPublisher> Publisher() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    return BaseRuntime::Nelko()->GetPublisher();
}
} // namespace

TSampleEditorWorkflowEndPtGeno::TSampleEditorWorkflowEndPtGeno(Rtl::TComponent* owner)
    : AnalysisPanes::TSampleEditorWorkflowGrouping(owner) {
    rbSTstandard->SetCaption("Standard");
}

void TEndptGenoCUIService::AfterConstruction() {
    BaseRuntime::TService::AfterConstruction();
    FVersionDescription = VersionDescription;
}

void TEndptGenoCUIService::DoAllServicesLoaded() {
    BaseRuntime::TService::DoAllServicesLoaded();
    BaseViews::RegisterReport(&EndpointGenoViews::RegisterEndptGenoReport);
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    // The sample type gets the enumeration editor and column, the genotype below a free text
    // editor. A property the schema does not supply is skipped without stopping the rest.
    if (Intf<BaseModel::IPropertyType> type = SampleProperty(SampleTypePropertyName))
        factory->RegisterPropertyType(type.get(), UiKit::ComponentClass<BasePanes::TPropEditorEnum>(), nullptr,
                                      UiKit::ComponentClass<BaseViews::TEnumColumn>());
    if (Intf<BaseModel::IPropertyType> type = SampleProperty(GenotypePropertyName))
        factory->RegisterPropertyType(type.get(), UiKit::ComponentClass<BasePanes::TPropEditorText>(), nullptr,
                                      UiKit::ComponentClass<BaseViews::TSampleEditorColumn>());
    factory->RegisterWorkflow(BaseViews::WorkflowClass<TSampleEditorWorkflowEndPtGeno>());
    // Set only after every registration has gone through, so DoUnloading does not try to undo an
    // incomplete set.
    FRegistered = true;
    // The publisher is kept so that DoUnloading unsubscribes from the same one; without a
    // publisher the service still works but receives no requests.
    FPublisher = Publisher();
    if (FPublisher)
        FPublisher->Subscribe(ExtExpAuthor, ExtExpArticleName,
                              BaseRuntime::TArticleHandler::Bind<&TEndptGenoCUIService::HandleSelectExtExp>(this));
}

// Clearing FRegistered and FPublisher makes a repeated call skip both blocks.
void TEndptGenoCUIService::DoUnloading() {
    BaseRuntime::TService::DoUnloading();
    if (FRegistered) {
        BaseViews::UnregisterReport(&EndpointGenoViews::UnregisterEndptGenoReport);
        BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
        for (const char* name : {SampleTypePropertyName, GenotypePropertyName})
            if (Intf<BaseModel::IPropertyType> type = SampleProperty(name)) factory->UnregisterPropertyType(type.get());
        // The workflow's code goes with the package: a sample editor opened afterwards must not find it.
        factory->UnregisterWorkflow(BaseViews::WorkflowClass<TSampleEditorWorkflowEndPtGeno>());
        FRegistered = false;
    }
    // Has to name the same author, article and bound handler as the subscription. The handler
    // holds this object, so it must be withdrawn before the service goes away.
    if (FPublisher)
        FPublisher->Unsubscribe(ExtExpAuthor, ExtExpArticleName,
                                BaseRuntime::TArticleHandler::Bind<&TEndptGenoCUIService::HandleSelectExtExp>(this));
    FPublisher = nullptr;
}

void TEndptGenoCUIService::HandleSelectExtExp(BaseRuntime::IPubArticle* article) {
    Intf<EndpointGenoModel::IEndptGenoExtExpArticle> request =
        article ? Rtl::Supports<EndpointGenoModel::IEndptGenoExtExpArticle>(Intf<BaseRuntime::IPubArticle>(article))
                : nullptr;
    // Ignores articles of another kind and requests that a different subscriber has already
    // answered, so the user is not asked twice.
    if (!request || request->GetHandled()) return;
    Intf<BaseModel::IEMExperiment> experiment;
    // Cancelling leaves the request unhandled, with no selection set, and another subscriber may
    // still answer it.
    if (!TEndptGenoExtExpDlg::SelectExtExperiment(experiment, request->GetDetectionFormat().get())) return;
    request->SetHandled(true);
    request->SetSelected(experiment.get());
}

} // namespace EndpointGenoPanes
