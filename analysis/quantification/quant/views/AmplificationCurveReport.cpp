// The printed amplification curves of quantification analyses.

#include "analysis/quantification/quant/views/AmplificationCurveReport.h"

#include "analysis/quantification/quant/views/impCyclingCharts.h"

namespace QuantViews {

using Rtl::Intf;

// Prepares the printed amplification curves: the chart setup copies the analysis's channel ratio
// into the settings of the designer's active links, then hands the designer the analysis. The
// ratio's values go into the ratio object each link already has. A null designer or ratio leaves
// the loop without links to visit, and a link without settings is skipped.
void AssignRatioToActiveLinks(BaseViews::TChartDesigner* designer, BaseModel::IChannelRatio* ratio) {
    Intf<BaseViews::IDesignerLinkList> links = designer && ratio ? designer->GetActiveLinks() : nullptr;
    for (std::int32_t i = 0; links && i < links->GetCount(); ++i) {
        Intf<BaseViews::IChartSettings> settings = links->GetLink(i)->GetSettings();
        if (settings) AssignChannelRatio(settings->GetChannelRatio().get(), ratio);
    }
}

BaseViews::TChartDesigner* TAmplificationCurveDesignerIntf::CreateDesigner() {
    return Rtl::New<TCyclingAmpCurveDesigner>(nullptr);
}

void TAmplificationCurveDesignerIntf::DoSetupAnalysisChart(AnalysisModel::IBaseAnalysis* analysis) {
    TAnalysisDesignerIntf::DoSetupAnalysisChart(analysis);
    Intf<QuantModel::IBaseQuantAnalysis> quant = Rtl::Supports<QuantModel::IBaseQuantAnalysis>(analysis);
    auto* designer = dynamic_cast<TCyclingAmpCurveDesigner*>(Designer());
    // The base setup has already run by now, so an analysis that is not a quantification one, or a
    // designer of another class from an overriding CreateDesigner, keeps that setup alone.
    if (!quant || !designer) return;
    AssignRatioToActiveLinks(designer, quant->GetChannelRatio().get());
    designer->SetAnalysis(quant.get());
}

namespace {
const Rtl::TClassRegistrar RegisterAmpCurveReport(TAmplificationCurveDesignerIntf::StaticClass());
} // namespace

} // namespace QuantViews
