/*
 * Joins the relative quantification model to the user interface: it answers the model's articles
 * with dialogs and gives the sample editor its property editors, columns and workflow.
 * DoAllServicesLoaded sets FRegistered as its last step, and DoUnloading returns early without it,
 * so an unloading with no completed loading before it, or a second one, takes nothing back.
 * Articles enter through HandleArticle, which picks a handler by name; the handler then queries
 * the article for the interface it needs and returns when that is not supported. Handlers that
 * write an answer into the article also mark it handled, which keeps a second delivery from asking
 * again.
 */
#include "analysis/relquant/panes/impRelQuantCUI.h"

#include "analysis/quantification/quant/panes/impQuantPanes.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "analysis/relquant/panes/fRQExternalRef.h"
#include "analysis/relquant/panes/fSampleEditorWorkflowRelQuant.h"
#include "analysis/relquant/panes/impRelQuantSampleColumns.h"
#include "analysis/relquant/views/RelQuantReport.h"
#include "app/basepanes/fPropEditors.h"
#include "foundation/framework/services/intService.h"
#include "platform/rtl/Lists.h"
#include "ui/reports/intZDReportObject.h"
#include "ui/shell/intZDApplication.h"
#include "ui/shell/samples/uSampleEditorFactory.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <algorithm>
#include <vector>

namespace RelQuantPanes {

using namespace RelQuantModel;
using Rtl::Intf;

namespace {
// Runs during static initialisation, so the class is known under its alias before any function
// here is called.
const Rtl::TClassAliasRegistrar RegisterService(TRelQuantCUIService::StaticClass(), RelQuantCUIAlias);

// The three sample properties with their editors and columns, in the order they are registered.
struct TPropertyRegistration {
    // Looked up in the schema by SchemaSampleType, so it must match the schema's name exactly; a
    // name not found there is skipped.
    const char* Name;
    UiKit::TComponentClass Editor;
    UiKit::TComponentClass Column;
};
// Built anew on each call, by loading and by unloading alike, so that both walk the same list and
// what was registered is also what is taken back.
std::vector<TPropertyRegistration> PropertyRegistrations() {
    return {{TargetTypePropertyName, UiKit::ComponentClass<BasePanes::TPropEditorEnum>(),
             UiKit::ComponentClass<BaseViews::TEnumColumn>()},
            {CombinedColumnName, UiKit::ComponentClass<BasePanes::TPropEditorEnum>(),
             UiKit::ComponentClass<TRelQuantCombinedColumn>()},
            {EfficiencyPropertyName, UiKit::ComponentClass<BasePanes::TPropEditorFloat>(),
             UiKit::ComponentClass<TRelQuantEfficiencyColumn>()}};
}

// Nil while the framework is not installed; the service then loads without a subscription.
Intf<BaseRuntime::IPublisher> Publisher() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    return BaseRuntime::Nelko()->GetPublisher();
}

// Goes from the framework to its service manager to the service, and gives nil as soon as one link
// is missing.
Intf<BaseViews::IEMApplication> EMApplication() {
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    Intf<BaseRuntime::IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
    Intf<BaseRuntime::IService> service = manager ? manager->GetService(BaseViews::IEMApplication::IID) : nullptr;
    return service ? Rtl::Supports<BaseViews::IEMApplication>(service) : nullptr;
}

// Wraps the raw pointer for the query; the result is nil for a null article and for one without
// the interface I.
template <class I>
Intf<I> As(BaseRuntime::IPubArticle* article) {
    return article ? Rtl::Supports<I>(Intf<BaseRuntime::IPubArticle>(article)) : nullptr;
}
} // namespace

void TRelQuantCUIService::AfterConstruction() {
    BaseRuntime::TService::AfterConstruction();
    FVersionDescription = VersionDescription;
}

void TRelQuantCUIService::DoAllServicesLoaded() {
    BaseRuntime::TService::DoAllServicesLoaded();
    BaseViews::RegisterReport(&RelQuantViews::RegisterRelQuantReport);
    // Kept in the field so that unloading unsubscribes from the very publisher subscribed to here.
    FPublisher = Publisher();
    if (FPublisher)
        FPublisher->Subscribe(RelQuantTopic, "*", BaseRuntime::TArticleHandler::Bind<&TRelQuantCUIService::HandleArticle>(this));
    QuantPanes::RegisterUnits("", "", RelQuantCUIAlias);
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    for (const TPropertyRegistration& r : PropertyRegistrations())
        if (Intf<BaseModel::IPropertyType> type = SchemaSampleType(r.Name))
            factory->RegisterPropertyType(type.get(), r.Editor, nullptr, r.Column);
    factory->RegisterWorkflow(BaseViews::WorkflowClass<TSampleEditorWorkflowRelQuant>());
    // Set last: it tells DoUnloading that there is something to take back.
    FRegistered = true;
}

void TRelQuantCUIService::DoUnloading() {
    BaseRuntime::TService::DoUnloading();
    if (!FRegistered) return;
    BaseViews::UnregisterReport(&RelQuantViews::UnregisterRelQuantReport);
    // Topic, name pattern and handler repeat those given to Subscribe, so that they identify the
    // same subscription.
    if (FPublisher)
        FPublisher->Unsubscribe(RelQuantTopic, "*", BaseRuntime::TArticleHandler::Bind<&TRelQuantCUIService::HandleArticle>(this));
    FPublisher = nullptr;
    QuantPanes::UnregisterUnits("");
    // The editors, columns and the workflow's code go with the package: a sample editor opened afterwards must
    // not find them.
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    for (const TPropertyRegistration& r : PropertyRegistrations())
        if (Intf<BaseModel::IPropertyType> type = SchemaSampleType(r.Name)) factory->UnregisterPropertyType(type.get());
    factory->UnregisterWorkflow(BaseViews::WorkflowClass<TSampleEditorWorkflowRelQuant>());
    FRegistered = false;
}

void TRelQuantCUIService::HandleArticle(BaseRuntime::IPubArticle* article) {
    if (!article) return;
    const std::string name = article->GetName();
    if (name == "SelectRefExp") SelectRefExp(article);
    else if (name == "MultiTargetStd") ViewKit::CUIShowMessage(StdCurveNoticeText);
    else if (name == "Warnings") StdCurveWarnings(article);
    else if (name == "PairWarnings") PairWarnings(article);
    else if (name == "InvalidPairings") InvalidPairings(article);
    else if (name == "InvalidNegatives") InvalidNegatives(article);
}

void TRelQuantCUIService::SelectRefExp(BaseRuntime::IPubArticle* article) {
    Intf<IRQExternalRefArticle> request = As<IRQExternalRefArticle>(article);
    if (!request || request->GetHandled()) return;
    Intf<BaseModel::IEMExperiment> experiment;
    Intf<BaseModel::ISampleSubset> subset;
    std::int32_t programNo = -1;
    // A choice not made leaves the article as it came, unhandled and with nothing set. The
    // application interface is a temporary that lives to the end of this statement, so it outlasts
    // the dialog.
    if (!SelectExternalRef(EMApplication().get(), experiment, subset, programNo)) return;
    request->SetSelected(experiment.get());
    request->SetSubset(subset.get());
    request->SetProgramNo(programNo);
    request->SetHandled(true);
}

void TRelQuantCUIService::StdCurveWarnings(BaseRuntime::IPubArticle* article) {
    Intf<IRelQuantStdCurveWarning> warning = As<IRelQuantStdCurveWarning>(article);
    if (!warning || warning->GetHandled()) return;
    std::string text = FailedStdCurvesText;
    text += '\n';
    text += warning->GetQuantNames()->CommaText();
    ViewKit::CUIShowMessage(text);
    warning->SetHandled(true);
}

void TRelQuantCUIService::PairWarnings(BaseRuntime::IPubArticle* article) {
    Intf<IRelQuantAutoPairWarning> warning = As<IRelQuantAutoPairWarning>(article);
    if (!warning || warning->GetHandled()) return;
    ViewKit::CUIShowMessage(warning->GetErrorDescription());
    warning->SetHandled(true);
}

void TRelQuantCUIService::InvalidPairings(BaseRuntime::IPubArticle* article) {
    Intf<IRelQuantInvalidPairingsArticle> invalid = As<IRelQuantInvalidPairingsArticle>(article);
    if (!invalid || invalid->GetHandled()) return;
    // The answer travels in the article. "No" counts as handled too, so the question is not put
    // twice.
    invalid->SetOkayToDelete(ViewKit::CUIYesNo(InvalidPairingsQuestion));
    invalid->SetHandled(true);
}

// Turns each entry, a gene index and a sample position, into a sample name and shows all names in
// one message. Without an analysis or its data there is nothing to look up and no message appears.
// The article is not marked handled here.
void TRelQuantCUIService::InvalidNegatives(BaseRuntime::IPubArticle* article) {
    Intf<IRelQuantNegativeFailureArticle> failure = As<IRelQuantNegativeFailureArticle>(article);
    Intf<IRelQuantAnalysis> analysis = failure ? failure->GetAnalysis() : nullptr;
    Intf<IRelQuantDataList> data = analysis ? analysis->GetData() : nullptr;
    if (!data) return;
    Intf<INegativeSampleInfoList> entries = failure->GetSampleInfo();
    Rtl::TStringList names;
    for (std::int32_t i = 0; i < entries->GetCount(); ++i) {
        Intf<INegativeSampleInfo> entry = entries->GetItems(i);
        Intf<IRelQuantData> gene = entry ? data->GetData(entry->GetDataIndex()) : nullptr;
        if (!gene) continue;
        for (std::int32_t s = 0; s < gene->GetSampleCount(); ++s) {
            Intf<IRelQuantSample> sample = gene->GetSample(s);
            Intf<QuantModel::IQuantAnalysisSample> quant = sample ? sample->GetQuantSample() : nullptr;
            // The entry gives a position, not an index into the gene's samples, so the samples are
            // searched for it.
            if (!quant || quant->GetPosition() != entry->GetSamplePosition()) continue;
            // One sample can fail in several genes: entries for genes 0 and 1 at the same position
            // add its name once.
            if (names.IndexOf(quant->GetName()) < 0) names.Add(quant->GetName());
            break;
        }
    }
    if (names.Count() > 0) ViewKit::CUIShowMessage(std::string(FailedNegativesText) + "\n" + names.CommaText());
}

} // namespace RelQuantPanes
