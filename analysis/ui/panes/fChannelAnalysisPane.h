#pragma once
// The analysis pane of analyses on a channel ratio (a numerator and a denominator channel): the "Filter
// Combination" command, the ratio handed to every chart of the pane, the numerator named in the command's caption
// and in the sample header, and target-information values read for the numerator channel.

#include "analysis/ui/panes/fSampleAnalysisPane.h"

namespace AnalysisPanes {

class TChannelAnalysisPane : public TSampleAnalysisPane {
    TN_CLASS(TChannelAnalysisPane, TSampleAnalysisPane)
public:
    static constexpr const char* FilterCombinationCaption = "Filter Combination";
    static constexpr const char* FilterCombPrefix = "Filter Comb ";
    static constexpr const char* FilterCaptionPrefix = FilterCombPrefix;

    explicit TChannelAnalysisPane(Rtl::TComponent* owner = nullptr);

    Rtl::Intf<AnalysisModel::IChannelAnalysis> ChannelAnalysis() const { return FChannelAnalysis; }

    virtual void DoChannelRatioChanged();
    virtual void DoDenominatorChanged() { DoChannelRatioChanged(); }
    virtual void DoNumeratorChanged() { DoChannelRatioChanged(); }

    void UpdateChartChannelRatios();
    void UpdateFilterCaption();
    void actFilterCombinationExecute(Rtl::TObject* sender);
    // The filter-combination dialog of the base panes; true when the user confirmed. Descendants and tests may
    // answer it otherwise.
    virtual bool ChooseFilterCombination(BaseModel::IDetectionFormat* format, Rtl::Intf<BaseModel::IChannel>& numerator,
                                         Rtl::Intf<BaseModel::IChannel>& denominator);

    UiKit::TButton* btnFilterComb = nullptr;
    UiKit::TAction* actFilterCombination = nullptr;

    std::vector<Rtl::Intf<BaseModel::IChannel>> GetChannels() override;
    Rtl::Intf<BaseModel::IProperty> GetSampleProperty(const std::string& propertyTypeName,
                                                      BaseModel::ISampleInfo* sampleInfo) override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void EvaluateAccessRights() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void TemplateApplied() override;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;

private:
    Rtl::Intf<BaseModel::IChannelRatio> Ratio();
    Rtl::Intf<AnalysisModel::IChannelAnalysis> FChannelAnalysis;
};

} // namespace AnalysisPanes
