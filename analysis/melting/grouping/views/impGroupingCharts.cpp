/*
 * Draws the melting curves or melting peaks of an analysis and, on request, a dashed line for each
 * sample of its standard. The inherited display pass runs first; TGroupingDesigner then adds the
 * standard's lines, asking virtual methods for their X and Y values. The derived designers choose
 * which arrays of a sample serve as values and set the titles. The peak designer also redraws when
 * the analysis' calculation state changes.
 */
#include "analysis/melting/grouping/views/impGroupingCharts.h"

#include "analysis/framework/impStandard.h"
#include "analysis/melting/melt/views/impMeltCharts.h"

#include <cmath>

namespace GroupingViews {

using BaseViews::IDesignerLink;
using Rtl::Intf;

namespace {
BaseRuntime::TtcDoubleArray ArrayOf(const std::vector<double>& values) {
    return BaseRuntime::TtcDoubleArray::FromSpan(values);
}

// Nil when there is no link or the link has no designed chart; callers test the result before
// touching axes or titles.
ChartKit::TCustomChart* ChartObjectOf(IDesignerLink* link) {
    Intf<BaseViews::IZDDesignedChart> designed = link ? link->GetChart() : nullptr;
    return designed ? designed->GetChartObject() : nullptr;
}

// Holds the read side of an analysis' data guard while the standard's curves are read.
struct TReading {
    // May be null, in which case neither the constructor nor the destructor locks anything.
    BaseRuntime::TRTL_MREWSync* Guard;
    explicit TReading(BaseRuntime::TRTL_MREWSync* guard) : Guard(guard) {
        if (Guard) Guard->StartReading();
    }
    ~TReading() {
        if (Guard) Guard->StopReading();
    }
    // A copy would call StopReading a second time for a single StartReading, so copying is ruled
    // out.
    TReading(const TReading&) = delete;
    TReading& operator=(const TReading&) = delete;
};
} // namespace

// Puts the genotype in place of the "%s", so "mut" gives "Standard for group: mut".
// StandardSeriesTitle must keep its "%s": without it find returns npos and replace throws
// std::out_of_range.
std::string StandardTitle(const std::string& genotype) {
    std::string title = StandardSeriesTitle;
    return title.replace(title.find("%s"), 2, genotype);
}

// ---- TGroupingDesigner

void TGroupingDesigner::SetShowStandards(bool value) {
    // Setting the value already held costs no redraw.
    if (value == FShowStandards) return;
    FShowStandards = value;
    DisplayAllDesigns();
}

Intf<MeltModel::IMeltAnalysisSample> TGroupingDesigner::RegularSample(std::int32_t seriesIndex) {
    return MeltViews::MeltSampleOf(this, seriesIndex);
}

Intf<GroupingModel::IGroupingStandardSample> TGroupingDesigner::StandardSample(std::int32_t index) {
    Intf<GroupingModel::IGroupingAnalysis> grouping = Rtl::Supports<GroupingModel::IGroupingAnalysis>(GetAnalysis());
    Intf<GroupingModel::IGroupingStandard> standard = grouping ? grouping->GetStandard() : nullptr;
    Intf<AnalysisModel::IStandard> samples = Rtl::Supports<AnalysisModel::IStandard>(standard);
    // The count comes from the IStandard interface and the sample from IGroupingStandard, both of
    // the same standard. With three samples the indexes 0 to 2 pass and 3 gives nil.
    if (!samples || index < 0 || index >= samples->GetSampleCount()) return nullptr;
    return standard->GetStdSample(index);
}

void TGroupingDesigner::DoDisplayDesign(IDesignerLink* link) {
    // The inherited pass always runs, so the regular curves appear whether or not standards are
    // shown.
    AnalysisViews::TAnalysisCurveDesigner::DoDisplayDesign(link);
    if (!FShowStandards) return;
    Intf<GroupingModel::IGroupingAnalysis> grouping = Rtl::Supports<GroupingModel::IGroupingAnalysis>(GetAnalysis());
    Intf<GroupingModel::IGroupingStandard> standard = grouping ? grouping->GetStandard() : nullptr;
    Intf<AnalysisModel::IStandard> samples = Rtl::Supports<AnalysisModel::IStandard>(standard);
    ChartKit::TCustomChart* chart = ChartObjectOf(link);
    if (!samples || !chart) return;
    for (std::int32_t i = 0; i < samples->GetSampleCount(); ++i) {
        Intf<GroupingModel::IGroupingStandardSample> sample = StandardSample(i);
        auto* series = new ChartKit::TLineSeries;
        chart->AddSeries(series);
        // A nil sample still gets its series, titled with an empty genotype.
        series->Title = StandardTitle(sample ? sample->GetGenotype() : std::string());
        series->PointerVisible = false;
        series->Pen.Width = 2;
        series->Pen.Style = ChartKit::psDash;
        // Taken anew for each standard sample and released at the end of the loop body, also when
        // the continue below leaves it early. X and Y are read under one lock, so a writer using
        // this guard can't change them in between.
        TReading reading(GetAnalysis()->GetDataGuard());
        const BaseRuntime::TtcDoubleArray ys = GetStandardYValues(i);
        const BaseRuntime::TtcDoubleArray xs = GetStandardXValues(i);
        // The series has already been added, so a standard without values keeps its titled series,
        // only without points.
        if (ys.Empty() || xs.Empty()) continue;
        series->Reserve(ys.Length());
        // A point beyond the X values would read past them: the line ends where the shorter list ends.
        const std::int32_t count = std::min(ys.Length(), xs.Length());
        // Values closer to zero than 1e-6 are drawn as exactly 0: 4e-7 becomes 0.0, while -2e-6
        // stays as it is.
        for (std::int32_t k = 0; k < count; ++k) series->Add(xs[k], std::fabs(ys[k]) < 1e-6 ? 0.0 : ys[k]);
    }
}

// ---- TGroupingMeltCurveDesigner

void TGroupingMeltCurveDesigner::SetupDesign(IDesignerLink* link) {
    TGroupingDesigner::SetupDesign(link);
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link)) {
        chart->BottomAxis().Title.Text = AnalysisViews::TemperatureAxisTitle;
        chart->Title.Text = MeltingCurvesTitle;
    }
}

// The inherited step comes first, so the axis positions set here win over any that it sets.
void TGroupingMeltCurveDesigner::DoBeforeDisplayDesign(IDesignerLink* link) {
    TGroupingDesigner::DoBeforeDisplayDesign(link);
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link)) {
        chart->BottomAxis().StartPosition = 2;
        chart->BottomAxis().EndPosition = 98;
    }
}

// X and Y of a series are fetched by separate calls and paired by index, so both must come from
// matching lists of the same sample: the temperatures here, the melting curve in
// GetRegularYValues.
BaseRuntime::TtcDoubleArray TGroupingMeltCurveDesigner::GetRegularXValues(std::int32_t seriesIndex) {
    Intf<MeltModel::IMeltAnalysisSample> sample = RegularSample(seriesIndex);
    return sample ? ArrayOf(sample->GetTemperatures()) : BaseRuntime::TtcDoubleArray();
}

BaseRuntime::TtcDoubleArray TGroupingMeltCurveDesigner::GetRegularYValues(std::int32_t seriesIndex) {
    Intf<MeltModel::IMeltAnalysisSample> sample = RegularSample(seriesIndex);
    return sample ? ArrayOf(sample->GetMeltingCurve()) : BaseRuntime::TtcDoubleArray();
}

BaseRuntime::TtcDoubleArray TGroupingMeltCurveDesigner::GetStandardXValues(std::int32_t index) {
    Intf<GroupingModel::IGroupingStandardSample> sample = StandardSample(index);
    return sample ? ArrayOf(sample->GetTemperatures()) : BaseRuntime::TtcDoubleArray();
}

BaseRuntime::TtcDoubleArray TGroupingMeltCurveDesigner::GetStandardYValues(std::int32_t index) {
    Intf<GroupingModel::IGroupingStandardSample> sample = StandardSample(index);
    return sample ? ArrayOf(sample->GetMeltingCurve()) : BaseRuntime::TtcDoubleArray();
}

// ---- TGroupingMeltPeakDesigner

void TGroupingMeltPeakDesigner::DoDisplayDesign(IDesignerLink* link) {
    TGroupingDesigner::DoDisplayDesign(link);
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link)) {
        chart->Title.Text = MeltViews::MeltPeaksTitle;
        chart->LeftAxis().Title.Text = MeltViews::MeltPeaksAxisPrefix + chart->LeftAxis().Title.Text;
    }
}

void TGroupingMeltPeakDesigner::HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target,
                                                       const std::string& propertyName,
                                                       BaseStore::TModificationType type) {
    TGroupingDesigner::HandleAnalysisModified(sender, target, propertyName, type);
    if (propertyName != "CalcState" || !GetAnalysis()) return;
    // Both sides are compared as IEMRoot pointers, so a "CalcState" change reported for another
    // object, such as a sample, causes no redraw here.
    if (target == Rtl::Supports<BaseStore::IEMRoot>(GetAnalysis()).get()) DisplayAllDesigns();
}

// Peaks have a temperature list of their own; pairing the difference curve with GetTemperatures
// would mix two different lists.
BaseRuntime::TtcDoubleArray TGroupingMeltPeakDesigner::GetRegularXValues(std::int32_t seriesIndex) {
    Intf<MeltModel::IMeltAnalysisSample> sample = RegularSample(seriesIndex);
    return sample ? ArrayOf(sample->GetDiffMeltingTemps()) : BaseRuntime::TtcDoubleArray();
}

BaseRuntime::TtcDoubleArray TGroupingMeltPeakDesigner::GetRegularYValues(std::int32_t seriesIndex) {
    Intf<MeltModel::IMeltAnalysisSample> sample = RegularSample(seriesIndex);
    return sample ? ArrayOf(sample->GetDiffMeltingCurves()) : BaseRuntime::TtcDoubleArray();
}

BaseRuntime::TtcDoubleArray TGroupingMeltPeakDesigner::GetStandardXValues(std::int32_t index) {
    Intf<GroupingModel::IGroupingStandardSample> sample = StandardSample(index);
    return sample ? ArrayOf(sample->GetDiffMeltingTemps()) : BaseRuntime::TtcDoubleArray();
}

// The standard sample's accessor is GetDiffMeltingCurve, in the singular, unlike
// GetDiffMeltingCurves of the regular sample.
BaseRuntime::TtcDoubleArray TGroupingMeltPeakDesigner::GetStandardYValues(std::int32_t index) {
    Intf<GroupingModel::IGroupingStandardSample> sample = StandardSample(index);
    return sample ? ArrayOf(sample->GetDiffMeltingCurve()) : BaseRuntime::TtcDoubleArray();
}

namespace {
// Constants at namespace scope, so both classes are registered during static initialisation
// without a call. The common base TGroupingDesigner is not registered here.
const Rtl::TClassRegistrar RegisterGroupingCharts[] = {
    Rtl::TClassRegistrar(TGroupingMeltCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TGroupingMeltPeakDesigner::StaticClass()),
};
} // namespace

} // namespace GroupingViews
