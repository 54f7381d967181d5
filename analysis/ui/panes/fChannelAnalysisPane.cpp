#include "analysis/ui/panes/fChannelAnalysisPane.h"

#include "analysis/ui/panes/uCUIMultiButton.h"
#include "app/basepanes/fCCDialogs.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "model/intRun.h"
#include "platform/rtl/Lists.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/charts/uZDDesignedChart.h"

using namespace BaseModel;
using namespace AnalysisModel;
using Rtl::Intf;

namespace AnalysisPanes {

namespace {
const Rtl::TClassRegistrar RegisterChannelPane(TChannelAnalysisPane::StaticClass());
} // namespace

TChannelAnalysisPane::TChannelAnalysisPane(Rtl::TComponent* owner) : TSubsetAnalysisPane(owner) {
    btnMultiColorComp->SetLeft(25);
    actFilterCombination = Rtl::New<UiKit::TAction>(this);
    actFilterCombination->SetName("actFilterCombination");
    actFilterCombination->Caption = "Filter Combination";
    actFilterCombination->SetActionList(aclAnalysis);
    actFilterCombination->OnExecute = [this](Rtl::TObject* sender) { actFilterCombinationExecute(sender); };
    btnFilterComb = Rtl::New<UiKit::TButton>(this);
    btnFilterComb->SetName("btnFilterComb");
    btnFilterComb->SetParent(tbarRight);
    btnFilterComb->SetBounds(149, 4, 108, 36);
    btnFilterComb->SetCaption(actFilterCombination->Caption);
    btnFilterComb->OnClick = [this](Rtl::TObject*) { actFilterCombination->Execute(); };
}

std::vector<Intf<IChannel>> TChannelAnalysisPane::GetChannels() {
    Intf<IChannelRatio> ratio = FChannelAnalysis ? FChannelAnalysis->GetChannelRatio() : nullptr;
    Intf<IChannel> numerator = ratio ? ratio->GetNumerator() : nullptr;
    if (!numerator) return {};
    return {numerator};
}

Intf<IProperty> TChannelAnalysisPane::GetSampleProperty(const std::string& propertyTypeName, ISampleInfo* info) {
    Intf<IChannelRatio> ratio = FChannelAnalysis ? FChannelAnalysis->GetChannelRatio() : nullptr;
    if (!ratio || !info) return nullptr;
    return info->PropertyByType(propertyTypeName, ratio->GetNumeratorIndex());
}

void TChannelAnalysisPane::DoChannelRatioChanged() {
    UpdateChartChannelRatios();
    UpdateFilterCaption();
}

void TChannelAnalysisPane::UpdateChartChannelRatios() {
    Intf<IChannelRatio> ratio = FChannelAnalysis ? FChannelAnalysis->GetChannelRatio() : nullptr;
    VisitComponents([&](Rtl::TComponent* component, bool&) {
        if (auto* chart = dynamic_cast<BaseViews::TBaseDesignedChart*>(component)) chart->SetChannelRatio(ratio.get());
    });
}

void TChannelAnalysisPane::UpdateFilterCaption() {
    Intf<IChannelRatio> ratio = FChannelAnalysis ? FChannelAnalysis->GetChannelRatio() : nullptr;
    actFilterCombination->Caption = std::string(FilterCaptionPrefix) + (ratio ? ratio->NumeratorAsString() : std::string());
    if (btnFilterComb->Caption() != actFilterCombination->Caption) btnFilterComb->SetCaption(actFilterCombination->Caption);
}

bool TChannelAnalysisPane::ChooseFilterCombination(IDetectionFormat* format, Intf<IChannel>& numerator,
                                                   Intf<IChannel>& denominator) {
    return BasePanes::SelectFilter(format, numerator, denominator);
}

void TChannelAnalysisPane::actFilterCombinationExecute(Rtl::TObject*) {
    Intf<IChannelRatio> ratio = FChannelAnalysis ? FChannelAnalysis->GetChannelRatio() : nullptr;
    if (!ratio) return;
    Intf<IChannel> numerator = ratio->GetNumerator();
    Intf<IChannel> denominator = ratio->GetDenominator();
    Intf<IExperimentDataSource> data = FChannelAnalysis->GetExpData();
    if (!data) data = GetExpData();
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IDetectionFormat> format = run ? run->GetProtocol()->GetPrograms()->GetDetectionFormat() : nullptr;
    if (!ChooseFilterCombination(format.get(), numerator, denominator)) return;
    // One update bracket: the ratio's notices reach the pane together when it closes.
    Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(ratio);
    if (root) root->BeginUpdate();
    try {
        ratio->SetNumerator(numerator.get());
        ratio->SetDenominator(denominator.get());
    } catch (...) {
        if (root) root->EndUpdate();
        throw;
    }
    if (root) root->EndUpdate();
}

void TChannelAnalysisPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    TSubsetAnalysisPane::AfterInsertIntoFrame(manager);
    UpdateChartChannelRatios();
    UpdateFilterCaption();
}

void TChannelAnalysisPane::EvaluateAccessRights() {
    TSubsetAnalysisPane::EvaluateAccessRights();
    actFilterCombination->Enabled = GetEditAnalysis();
    btnFilterComb->SetEnabled(actFilterCombination->Enabled);
}

void TChannelAnalysisPane::EMRootChanged(BaseStore::IEMRoot* object) {
    // Taken first, so that the channels and sample properties answer for the new analysis during the steps below.
    FChannelAnalysis = object ? Rtl::Supports<IChannelAnalysis>(Intf<BaseStore::IEMRoot>(object)) : nullptr;
    TSubsetAnalysisPane::EMRootChanged(object);
    if (FChannelAnalysis) DoChannelRatioChanged();
}

void TChannelAnalysisPane::TemplateApplied() {
    TSubsetAnalysisPane::TemplateApplied();
    try {
        DoChannelRatioChanged();
    } catch (const BaseRuntime::ENelkoException& e) {
        if (Intf<BaseRuntime::IErrorHandler> handler = BaseRuntime::Nelko()->GetErrorHandler())
            handler->ExceptionOccured(e.ErrorNo(), e.Severity(), std::current_exception(), 0);
    } catch (...) {
        if (Intf<BaseRuntime::IErrorHandler> handler = BaseRuntime::Nelko()->GetErrorHandler())
            handler->ExceptionOccured(0, BaseRuntime::NelkoES_Warning, std::current_exception(), 0);
    }
}

void TChannelAnalysisPane::HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                                 const std::string& propertyName, BaseStore::TModificationType kind) {
    TSubsetAnalysisPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    // The ratio announces its channels as "Numerator"/"Denominator" or by their indexes.
    auto numerator = [](const std::string& name) { return name == "Numerator" || name == "NumeratorIndex"; };
    auto denominator = [](const std::string& name) { return name == "Denominator" || name == "DenominatorIndex"; };
    if (kind == BaseStore::mtUpdate) {
        if (numerator(propertyName))
            DoNumeratorChanged();
        else if (denominator(propertyName))
            DoDenominatorChanged();
        return;
    }
    // An update bracket of the ratio closes with one refresh naming the changed properties: one display change.
    if (kind == BaseStore::mtRefresh) {
        Rtl::TStringList names;
        names.SetCommaText(propertyName);
        for (int i = 0; i < names.Count(); ++i)
            if (numerator(names.Strings(i)) || denominator(names.Strings(i))) {
                DoChannelRatioChanged();
                break;
            }
    }
}

} // namespace AnalysisPanes
