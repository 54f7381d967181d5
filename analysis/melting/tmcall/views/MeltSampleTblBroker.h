#pragma once
// The broker of the Tm-calling pane's sample list: the band of peak columns shows only when peaks were
// calculated, and a peak column only when its peak exists and its kind (Tm, area, width, height) is switched on.

#include "analysis/melting/tmcall/intZDMeltPeakAnalysis.h"
#include "ui/shell/samples/uEMTableBroker.h"

#include <cstdint>

namespace TmCallViews {

// Peak columns carry the Tag 10 + their peak number.
inline constexpr int PeakColumnTagBase = 10;

class TDxMeltSampleTblBroker : public BaseViews::TColumnHighlightTableBroker {
    TN_CLASS(TDxMeltSampleTblBroker, BaseViews::TColumnHighlightTableBroker)
public:
    using BaseViews::TColumnHighlightTableBroker::TColumnHighlightTableBroker;
    Rtl::Intf<TmCallModel::IEMMeltPeakAnalysis> GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(TmCallModel::IEMMeltPeakAnalysis* analysis);
    std::int32_t PeakBand = 1;

protected:
    void DisplayTable() override;

private:
    Rtl::Intf<TmCallModel::IEMMeltPeakAnalysis> FAnalysis;
};

} // namespace TmCallViews
