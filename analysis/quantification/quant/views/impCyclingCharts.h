#pragma once
// The amplification curves of a quantification analysis: the analysis's acquisitions, channel ratio and program,
// each curve's baseline taken off over cycles 2 to 6, redrawn as the analysis's colour compensation and ratio change.

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/ui/impAnalysisCharts.h"

namespace QuantViews {

// The cycles, 1-based, whose mean every curve is lowered by.
inline constexpr int CyclingBackgroundStart = 2;
inline constexpr int CyclingBackgroundStop = 6;

// The target takes the source's numerator and denominator; a target without a detection format first takes the
// source's, as a link made after the designer got its format has none.
void AssignChannelRatio(BaseModel::IChannelRatio* target, BaseModel::IChannelRatio* source);

class TCyclingAmpCurveDesigner : public AnalysisViews::TAcqProviderAmpCurveChartDesigner {
    TN_CLASS(TCyclingAmpCurveDesigner, AnalysisViews::TAcqProviderAmpCurveChartDesigner)
public:
    using TAcqProviderAmpCurveChartDesigner::TAcqProviderAmpCurveChartDesigner;
    void BeforeDestruction() override;

    Rtl::Intf<QuantModel::IBaseQuantAnalysis> GetAnalysis() const { return FAnalysis; }
    virtual void SetAnalysis(QuantModel::IBaseQuantAnalysis* analysis);

    Rtl::Intf<BaseModel::IAcquisitionProvider> GetAcquisitionProvider() override;
    Rtl::Intf<BaseModel::IChannelRatio> GetChannelRatio(std::int32_t index) override;
    std::int32_t GetSelectedProgramNumber() override;
    // The position of the row's sample, -1 when the row is no sample.
    std::int32_t GetSamplePosition(std::int32_t index);
    void BeforePlotFluor(std::vector<double>& ys, std::vector<double>& xs, std::int32_t index) override;
    void SetupDesign(BaseViews::IDesignerLink* link) override;
    void HandleSampleObjListModified(Rtl::TObject* sender, std::int32_t kind, std::int32_t row, std::int32_t column,
                                     Rtl::IInterface* changed) override;
    virtual void HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target,
                                        const std::string& propertyName, BaseStore::TModificationType type);

private:
    Rtl::Intf<QuantModel::IBaseQuantAnalysis> FAnalysis;
    BaseStore::IEMRoot* FWatched = nullptr; // the analysis's model object our handler is on
};

} // namespace QuantViews
