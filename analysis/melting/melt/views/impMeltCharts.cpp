/*
 * Supplies the melt charts with their points and captions. For curves and peaks the designer asks
 * for X and Y values per series, and both calls go through MeltSampleOf to the same sample, so the
 * two arrays belong together; a series without a sample gets empty arrays. The peak designer also
 * adjusts the captions and redraws when its analysis loses its results. The fluorescence history
 * designer works on link settings instead, choosing programs and axis when a link is added.
 */
#include "analysis/melting/melt/views/impMeltCharts.h"

namespace MeltViews {

using BaseViews::IDesignerLink;
using Rtl::Intf;

namespace {
BaseRuntime::TtcDoubleArray ArrayOf(const std::vector<double>& values) {
    return BaseRuntime::TtcDoubleArray::FromSpan(values);
}

ChartKit::TCustomChart* ChartObjectOf(IDesignerLink* link) {
    Intf<BaseViews::IZDDesignedChart> designed = link ? link->GetChart() : nullptr;
    return designed ? designed->GetChartObject() : nullptr;
}
} // namespace

Intf<MeltModel::IMeltAnalysisSample> MeltSampleOf(AnalysisViews::TAnalysisCurveDesigner* designer,
                                                  std::int32_t seriesIndex) {
    // The displayed rows can be in another order than the analysis' samples, so the series number
    // must be mapped first: with four samples shown in reverse, series 0 yields index 3. A
    // negative index means no matching sample.
    const std::int32_t index = designer->sortedIndex(seriesIndex);
    if (index < 0) return nullptr;
    Intf<MeltModel::IEMBaseMeltAnalysis> melt = Rtl::Supports<MeltModel::IEMBaseMeltAnalysis>(designer->GetAnalysis());
    return melt ? melt->GetMeltSample(index) : nullptr;
}

// ---- TZDMeltCurveDesigner

BaseRuntime::TtcDoubleArray TZDMeltCurveDesigner::GetXValues(std::int32_t seriesIndex) {
    Intf<MeltModel::IMeltAnalysisSample> sample = MeltSampleOf(this, seriesIndex);
    return sample ? ArrayOf(sample->GetTemperatures()) : BaseRuntime::TtcDoubleArray();
}

BaseRuntime::TtcDoubleArray TZDMeltCurveDesigner::GetYValues(std::int32_t seriesIndex) {
    Intf<MeltModel::IMeltAnalysisSample> sample = MeltSampleOf(this, seriesIndex);
    return sample ? ArrayOf(sample->GetMeltingCurve()) : BaseRuntime::TtcDoubleArray();
}

// ---- TZDMeltPeakDesigner

void TZDMeltPeakDesigner::SetupDesign(IDesignerLink* link) {
    AnalysisViews::TAnalysisCurveDesigner::SetupDesign(link);
    // Written after the base set-up, so a title set there does not win.
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link)) chart->Title.Text = MeltPeaksTitle;
}

void TZDMeltPeakDesigner::DoDisplayDesign(IDesignerLink* link) {
    AnalysisViews::TAnalysisCurveDesigner::DoDisplayDesign(link);
    // The prefix goes before the caption found after the base display; this relies on that caption
    // being written anew on each display, or prefixes would pile up.
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link))
        chart->LeftAxis().Title.Text = MeltPeaksAxisPrefix + chart->LeftAxis().Title.Text;
}

BaseRuntime::TtcDoubleArray TZDMeltPeakDesigner::GetXValues(std::int32_t seriesIndex) {
    Intf<MeltModel::IMeltAnalysisSample> sample = MeltSampleOf(this, seriesIndex);
    return sample ? ArrayOf(sample->GetDiffMeltingTemps()) : BaseRuntime::TtcDoubleArray();
}

BaseRuntime::TtcDoubleArray TZDMeltPeakDesigner::GetYValues(std::int32_t seriesIndex) {
    Intf<MeltModel::IMeltAnalysisSample> sample = MeltSampleOf(this, seriesIndex);
    return sample ? ArrayOf(sample->GetDiffMeltingCurves()) : BaseRuntime::TtcDoubleArray();
}

void TZDMeltPeakDesigner::HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target,
                                                 const std::string& propertyName, BaseStore::TModificationType type) {
    AnalysisViews::TAnalysisCurveDesigner::HandleAnalysisModified(sender, target, propertyName, type);
    if (type != BaseStore::mtUpdate || propertyName != "CalcState" || !GetAnalysis()) return;
    // Both sides are compared as IEMRoot pointers, so a change to another object is ignored.
    if (target != Rtl::Supports<BaseStore::IEMRoot>(GetAnalysis()).get()) return;
    Intf<AnalysisModel::IBaseAnalysis> analysis = Rtl::Supports<AnalysisModel::IBaseAnalysis>(GetAnalysis());
    // The base has already handled the change; this extra redraw is for a state other than
    // csCalculated.
    if (analysis && analysis->GetCalculationState() != AnalysisModel::csCalculated) DisplayAllDesigns();
}

// ---- TMeltFluorHistDesigner

void TMeltFluorHistDesigner::DoLinkAdded(IDesignerLink* link) {
    BaseViews::TFluorHistDesigner::DoLinkAdded(link);
    Intf<BaseViews::IFluorHistSettings> settings =
        link ? Rtl::Supports<BaseViews::IFluorHistSettings>(link->GetSettings()) : nullptr;
    if (!settings) return;
    if (Intf<BaseViews::IChartSettings> chart = Rtl::Supports<BaseViews::IChartSettings>(settings))
        chart->SetUseBaseLine(true);
    // With cycling data, Cycling flags {true, false, true} select programs 0 and 2; without it the
    // negated flag selects the lot.
    const bool cycling = settings->GetCyclingValid();
    if (BaseViews::TProgramCollection* programs = settings->GetPrograms())
        for (std::int32_t i = 0; i < programs->Count(); ++i)
            programs->Items(i).SetSelected(!cycling || programs->Items(i).Cycling);
    settings->SetDefaultAxisType(cycling ? BaseViews::fhxCycles : BaseViews::fhxTemperature);
}

namespace {
const Rtl::TClassRegistrar RegisterMeltCharts[] = {
    Rtl::TClassRegistrar(TZDMeltCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TZDMeltPeakDesigner::StaticClass()),
    Rtl::TClassRegistrar(TMeltFluorHistDesigner::StaticClass()),
};
} // namespace

} // namespace MeltViews
