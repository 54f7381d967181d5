#pragma once
// The pane of the cycling analyses: the analysis pane on a channel ratio whose sample list adds the crossing
// point of each sample.

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/ui/panes/fChannelAnalysisPane.h"

namespace QuantPanes {

class TEMCyclingPane : public AnalysisPanes::TChannelAnalysisPane {
    TN_CLASS(TEMCyclingPane, AnalysisPanes::TChannelAnalysisPane)
public:
    static constexpr const char* tlcCrossingPoint = "tlcCrossingPoint";
    explicit TEMCyclingPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void Initialize() override;

protected:
    // A read-only, centred column of the sample list bound to the property. The table's broker makes its grid
    // columns from its bindings and keeps designed ones it names, so the column goes in before its binding.
    void AddSampleColumn(const std::string& name, const std::string& caption, int width, const std::string& property);
};

} // namespace QuantPanes
