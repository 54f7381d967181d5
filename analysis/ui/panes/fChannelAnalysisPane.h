#pragma once
// The analysis pane of analyses on a channel ratio: the "Filter Combination" command chooses the numerator and
// denominator channels, every designed chart of the pane gets the analysis' ratio, and the command's caption names
// the numerator channel.

#include "analysis/ui/panes/fSubsetAnalysisPane.h"

#include <vector>

namespace UiKit {
class TButton;
}

namespace AnalysisPanes {

class TChannelAnalysisPane : public TSubsetAnalysisPane {
    TN_CLASS(TChannelAnalysisPane, TSubsetAnalysisPane)
public:
    static constexpr const char* FilterCaptionPrefix = "Filter Comb ";

    explicit TChannelAnalysisPane(Rtl::TComponent* owner = nullptr);

    Rtl::Intf<AnalysisModel::IChannelAnalysis> ChannelAnalysis() const { return FChannelAnalysis; }
    // The channels the pane shows: the ratio's numerator.
    virtual std::vector<Rtl::Intf<BaseModel::IChannel>> GetChannels();
    // The property of the numerator channel (nothing without a channel analysis).
    virtual Rtl::Intf<BaseModel::IProperty> GetSampleProperty(const std::string& propertyTypeName,
                                                              BaseModel::ISampleInfo* info);
    virtual void DoChannelRatioChanged();
    virtual void DoDenominatorChanged() { DoChannelRatioChanged(); }
    virtual void DoNumeratorChanged() { DoChannelRatioChanged(); }
    void UpdateChartChannelRatios();
    void UpdateFilterCaption();
    void actFilterCombinationExecute(Rtl::TObject* sender);
    // The filter-combination dialog of the base panes; true when the user confirmed. Tests may answer otherwise.
    virtual bool ChooseFilterCombination(BaseModel::IDetectionFormat* format, Rtl::Intf<BaseModel::IChannel>& numerator,
                                         Rtl::Intf<BaseModel::IChannel>& denominator);

    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void EvaluateAccessRights() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void TemplateApplied() override;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;

    UiKit::TButton* btnFilterComb = nullptr;
    UiKit::TAction* actFilterCombination = nullptr;

private:
    Rtl::Intf<AnalysisModel::IChannelAnalysis> FChannelAnalysis;
};

} // namespace AnalysisPanes
