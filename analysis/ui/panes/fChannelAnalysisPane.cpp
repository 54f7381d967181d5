/*
 * Keeps a sample analysis pane in step with the channel ratio of its analysis and lets the user
 * pick another filter combination for it. EMRootChanged takes the channel side of the new
 * analysis, and Ratio() asks that for the ratio on every call, so the pane stores no ratio of its
 * own. The command writes the chosen channels into the model and leaves the display alone; charts,
 * caption and sample header follow when the model's notice reaches HandleAnalysisChanged.
 */
#include "analysis/ui/panes/fChannelAnalysisPane.h"

#include "analysis/ui/panes/uCUIMultiButton.h"
#include "app/basepanes/fCCDialogs.h"
#include "model/intRun.h"
#include "platform/rtl/Lists.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/charts/uZDDesignedChart.h"

namespace AnalysisPanes {

using BaseStore::IEMRoot;
using Rtl::Intf;

namespace {
const Rtl::TClassRegistrar RegisterChannelAnalysisPane(TChannelAnalysisPane::StaticClass());
} // namespace

TChannelAnalysisPane::TChannelAnalysisPane(Rtl::TComponent* owner) : TSampleAnalysisPane(owner) {
    // The multicolor button belongs to the inherited pane and may be absent. It is moved to make
    // room in the row and keeps its size.
    if (btnMultiColorComp) btnMultiColorComp->SetBounds(25, 4, btnMultiColorComp->Width(), btnMultiColorComp->Height());
    actFilterCombination = Rtl::New<UiKit::TAction>(this);
    actFilterCombination->SetName("actFilterCombination");
    actFilterCombination->Caption = FilterCombinationCaption;
    actFilterCombination->SetActionList(aclAnalysis);
    actFilterCombination->OnExecute = [this](Rtl::TObject* sender) { actFilterCombinationExecute(sender); };
    btnFilterComb = Rtl::New<UiKit::TButton>(this);
    btnFilterComb->SetName("btnFilterComb");
    btnFilterComb->SetParent(tbarRight);
    btnFilterComb->SetBounds(149, 4, 108, 36);
    btnFilterComb->SetCaption(FilterCombinationCaption);
    // The click goes through the action, so button and action share one handler. Their captions
    // and enabled states are not linked here and have to be set on both.
    btnFilterComb->OnClick = [this](Rtl::TObject*) { actFilterCombination->Execute(); };
}

// Null when there is no analysis or the analysis has no channel side, so each caller checks the
// result before using it.
Intf<BaseModel::IChannelRatio> TChannelAnalysisPane::Ratio() {
    return FChannelAnalysis ? FChannelAnalysis->GetChannelRatio() : nullptr;
}

// Just the numerator is reported, as a list of one; without a ratio the list is empty.
std::vector<Intf<BaseModel::IChannel>> TChannelAnalysisPane::GetChannels() {
    Intf<BaseModel::IChannelRatio> ratio = Ratio();
    if (!ratio) return {};
    return {ratio->GetNumerator()};
}

Intf<BaseModel::IProperty> TChannelAnalysisPane::GetSampleProperty(const std::string& propertyTypeName,
                                                                    BaseModel::ISampleInfo* sampleInfo) {
    Intf<BaseModel::IChannelRatio> ratio = Ratio();
    if (!ratio || !sampleInfo) return nullptr;
    // The numerator's index picks which channel's value is read, so the same sample can answer
    // differently once the numerator changes.
    return sampleInfo->PropertyByType(propertyTypeName, ratio->GetNumeratorIndex());
}

void TChannelAnalysisPane::DoChannelRatioChanged() {
    UpdateChartChannelRatios();
    UpdateFilterCaption();
}

void TChannelAnalysisPane::UpdateChartChannelRatios() {
    Intf<BaseModel::IChannelRatio> ratio = Ratio();
    VisitComponents([&](Rtl::TComponent* component, bool&) {
        // Without a ratio the charts are handed null, which replaces the ratio they were given
        // before.
        if (auto* chart = dynamic_cast<BaseViews::TBaseDesignedChart*>(component)) chart->SetChannelRatio(ratio.get());
    });
}

void TChannelAnalysisPane::UpdateFilterCaption() {
    Intf<BaseModel::IChannelRatio> ratio = Ratio();
    // With a numerator that reads "465-510" the caption becomes "Filter Comb 465-510"; without a
    // ratio just the prefix remains.
    actFilterCombination->Caption = std::string(FilterCombPrefix) + (ratio ? ratio->NumeratorAsString() : std::string());
    if (btnFilterComb->Caption() != actFilterCombination->Caption) btnFilterComb->SetCaption(actFilterCombination->Caption);
    UpdateSamplesHeader();
}

bool TChannelAnalysisPane::ChooseFilterCombination(BaseModel::IDetectionFormat* format,
                                                   Intf<BaseModel::IChannel>& numerator,
                                                   Intf<BaseModel::IChannel>& denominator) {
    return BasePanes::SelectFilter(format, numerator, denominator);
}

void TChannelAnalysisPane::actFilterCombinationExecute(Rtl::TObject*) {
    Intf<BaseModel::IChannelRatio> ratio = Ratio();
    Intf<BaseModel::IExperimentDataSource> data = ExperimentData();
    if (!ratio || !data) return;
    Intf<BaseModel::IChannel> numerator = ratio->GetNumerator();
    Intf<BaseModel::IChannel> denominator = ratio->GetDenominator();
    Intf<BaseModel::IBaseRun> run = data->GetRun();
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    // Each link of the chain from run to format may be missing. The format is then null and the
    // chooser is still called with it.
    Intf<BaseModel::IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    // The chooser works on the two local references, so a cancelled choice leaves the ratio
    // untouched.
    if (!ChooseFilterCombination(format.get(), numerator, denominator)) return;
    // The pane's bracket holds the selector's working list; the ratio's own bracket gives its two changes as one
    // notice, which arrives while the pane's bracket is still open.
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(ratio);
    BeginUpdate();
    try {
        if (root) root->BeginUpdate();
        try {
            ratio->SetNumerator(numerator.get());
            ratio->SetDenominator(denominator.get());
        } catch (...) {
            // Each bracket is closed on the failure path too, the inner one first, before the
            // exception travels on. A bracket left open would hold back later notices.
            if (root) root->EndUpdate();
            throw;
        }
        if (root) root->EndUpdate();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TChannelAnalysisPane::EvaluateAccessRights() {
    // The inherited evaluation has to run first, because GetEditAnalysis is read straight after
    // it.
    TSampleAnalysisPane::EvaluateAccessRights();
    actFilterCombination->Enabled = GetEditAnalysis();
    btnFilterComb->SetEnabled(GetEditAnalysis());
}

void TChannelAnalysisPane::EMRootChanged(IEMRoot* object) {
    // Taken first, so that the channels and the sample property answer for the new analysis while the sample
    // pane fills its columns and header.
    FChannelAnalysis = object ? Rtl::Supports<AnalysisModel::IChannelAnalysis>(object) : nullptr;
    TSampleAnalysisPane::EMRootChanged(object);
    if (GetAnalysis()) DoChannelRatioChanged();
}

void TChannelAnalysisPane::HandleAnalysisChanged(Rtl::TObject* sender, IEMRoot* changed, const std::string& propertyName,
                                                 BaseStore::TModificationType kind) {
    TSampleAnalysisPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    // The ratio announces its channels as "Numerator"/"Denominator" or by their indexes (exact names).
    auto numerator = [](const std::string& name) { return name == "Numerator" || name == "NumeratorIndex"; };
    auto denominator = [](const std::string& name) { return name == "Denominator" || name == "DenominatorIndex"; };
    if (kind == BaseStore::mtUpdate) {
        if (numerator(propertyName))
            DoNumeratorChanged();
        else if (denominator(propertyName))
            DoDenominatorChanged();
        // An update names a single property, so the name is compared as a whole and the list
        // handling below is left to refreshes.
        return;
    }
    // A bracket of the ratio closes with one refresh naming the changed properties: one display change.
    if (kind == BaseStore::mtRefresh) {
        Rtl::TStringList names;
        names.SetCommaText(propertyName);
        for (int i = 0; i < names.Count(); ++i)
            if (numerator(names.Strings(i)) || denominator(names.Strings(i))) {
                // One match is enough: for "Numerator,Denominator" the first name triggers the
                // refresh and the loop ends, so the charts are updated once and not twice.
                DoChannelRatioChanged();
                break;
            }
    }
}

void TChannelAnalysisPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    TSampleAnalysisPane::AfterInsertIntoFrame(manager);
    // The two steps are called directly and not through the virtual DoChannelRatioChanged, so a
    // descendant's override of that method does not run on insertion.
    UpdateChartChannelRatios();
    UpdateFilterCaption();
}

void TChannelAnalysisPane::TemplateApplied() {
    TSampleAnalysisPane::TemplateApplied();
    // The template is already applied at this point, so a failure while refreshing the display is
    // reported here and does not reach the caller. Errors of the inherited step above still do.
    try {
        DoChannelRatioChanged();
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

} // namespace AnalysisPanes
