/*
 * Supplies the scanning charts with curve data and titles. A concrete designer names just two
 * sample getters and its titles; the shared base class resolves a series index to a sample, calls
 * the getter and returns the points. An empty array means that the series draws nothing, which is
 * how negative samples and a difference chart without results are left out. The raw-curve designer
 * has another base class and applies the negative test by itself.
 */
#include "analysis/melting/scanning/views/impScanningCharts.h"

#include "analysis/melting/melt/views/impMeltCharts.h"

namespace ScanViews {

using BaseViews::IDesignerLink;
using Rtl::Intf;
using ScanModel::IScanningSampleData;

namespace {
// Accepts a null link and a link without a designed chart, so callers need to test only the
// result.
ChartKit::TCustomChart* ChartObjectOf(IDesignerLink* link) {
    Intf<BaseViews::IZDDesignedChart> designed = link ? link->GetChart() : nullptr;
    return designed ? designed->GetChartObject() : nullptr;
}
} // namespace

// ---- TScanCurveDesigner

BaseRuntime::TtcDoubleArray TScanCurveDesigner::Regular(std::int32_t seriesIndex, TScanCurve curve) {
    // A designer that names no curve, or is not allowed to draw yet, stops here before any sample
    // is looked up.
    if (!curve || !Drawing()) return {};
    Intf<IScanningSampleData> sample = Rtl::Supports<IScanningSampleData>(RegularSample(seriesIndex));
    if (!sample || sample->GetIsNegative()) return {};
    // The curve is a pointer to a member function of the sample interface, so this one helper
    // serves the X and Y values of all derived designers.
    return BaseRuntime::TtcDoubleArray::FromSpan(((*sample).*curve)());
}

// Gives an empty array when the designer names no curve or when the standard at this index offers
// no scanning data.
BaseRuntime::TtcDoubleArray TScanCurveDesigner::Standard(std::int32_t index, TScanCurve curve) {
    Intf<IScanningSampleData> sample = curve ? Rtl::Supports<IScanningSampleData>(StandardSample(index)) : nullptr;
    return sample ? BaseRuntime::TtcDoubleArray::FromSpan(((*sample).*curve)()) : BaseRuntime::TtcDoubleArray();
}

BaseRuntime::TtcDoubleArray TScanCurveDesigner::GetRegularXValues(std::int32_t seriesIndex) {
    return Regular(seriesIndex, XCurve());
}
BaseRuntime::TtcDoubleArray TScanCurveDesigner::GetRegularYValues(std::int32_t seriesIndex) {
    return Regular(seriesIndex, YCurve());
}
BaseRuntime::TtcDoubleArray TScanCurveDesigner::GetStandardXValues(std::int32_t index) { return Standard(index, XCurve()); }
BaseRuntime::TtcDoubleArray TScanCurveDesigner::GetStandardYValues(std::int32_t index) { return Standard(index, YCurve()); }

// The base sets up the chart first, so the titles written afterwards are the ones that remain.
void TScanCurveDesigner::SetupDesign(IDesignerLink* link) {
    GroupingViews::TGroupingDesigner::SetupDesign(link);
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link)) {
        chart->BottomAxis().Title.Text = AnalysisViews::TemperatureAxisTitle;
        chart->Title.Text = ChartTitle();
    }
}

void TScanCurveDesigner::DoDisplayDesign(IDesignerLink* link) {
    GroupingViews::TGroupingDesigner::DoDisplayDesign(link);
    // The axis title is written at every display, after the base has set its own. An empty
    // AxisTitle, as in the smoothed and peak charts, leaves the base's text in place.
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link); chart && *AxisTitle()) chart->LeftAxis().Title.Text = AxisTitle();
}

// ---- The difference chart

bool TZDDifferenceCurveDesigner::Drawing() {
    // The state is asked for at each call and not stored, so the curves appear at the first redraw
    // after a calculation. Without an analysis nothing is drawn.
    Intf<AnalysisModel::IAcqAwareAnalysis> analysis = GetAnalysis();
    Intf<BaseModel::ICoreAnalysis> core = analysis ? Rtl::Supports<BaseModel::ICoreAnalysis>(analysis) : nullptr;
    return core && core->GetCalculated();
}

// ---- The peaks

const char* TScanningMeltPeakDesigner::ChartTitle() const { return MeltViews::MeltPeaksTitle; }

// This designer leaves AxisTitle empty, so the prefix goes in front of the base's title. It relies
// on the base writing that title afresh at each display; otherwise the prefix would pile up with
// every redraw.
void TScanningMeltPeakDesigner::DoDisplayDesign(IDesignerLink* link) {
    TScanCurveDesigner::DoDisplayDesign(link);
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link))
        chart->LeftAxis().Title.Text = MeltViews::MeltPeaksAxisPrefix + chart->LeftAxis().Title.Text;
}

void TScanningMeltPeakDesigner::HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target,
                                                       const std::string& propertyName, BaseStore::TModificationType type) {
    TScanCurveDesigner::HandleAnalysisModified(sender, target, propertyName, type);
    // Other property changes are left to the base handler, which has already run.
    if (propertyName != "CalcState" || !GetAnalysis()) return;
    // Both sides are compared as IEMRoot, because pointers to different interfaces of one object
    // need not be equal. A state change in another analysis causes no redraw here.
    if (target == Rtl::Supports<BaseStore::IEMRoot>(GetAnalysis()).get()) DisplayAllDesigns();
}

// ---- The raw curves

bool TNonNegMeltingCurveDesigner::Negative(std::int32_t seriesIndex) {
    // A sample without scanning data counts as not negative, so its raw curve is still drawn.
    Intf<IScanningSampleData> sample = Rtl::Supports<IScanningSampleData>(RegularSample(seriesIndex));
    return sample && sample->GetIsNegative();
}

// X and Y apply the same test, so a negative sample loses both arrays and their lengths still
// agree.
BaseRuntime::TtcDoubleArray TNonNegMeltingCurveDesigner::GetRegularXValues(std::int32_t seriesIndex) {
    return Negative(seriesIndex) ? BaseRuntime::TtcDoubleArray()
                                 : GroupingViews::TGroupingMeltCurveDesigner::GetRegularXValues(seriesIndex);
}

BaseRuntime::TtcDoubleArray TNonNegMeltingCurveDesigner::GetRegularYValues(std::int32_t seriesIndex) {
    return Negative(seriesIndex) ? BaseRuntime::TtcDoubleArray()
                                 : GroupingViews::TGroupingMeltCurveDesigner::GetRegularYValues(seriesIndex);
}

namespace {
// Registers the concrete designers as the array is constructed. TScanCurveDesigner is left out, as
// it names no curves of its own.
const Rtl::TClassRegistrar RegisterScanningCharts[] = {
    Rtl::TClassRegistrar(TZDDifferenceCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TZDNormalizedCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TZDTmShiftedCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TScanningMeltPeakDesigner::StaticClass()),
    Rtl::TClassRegistrar(TSmoothCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TNonNegMeltingCurveDesigner::StaticClass()),
};
} // namespace

} // namespace ScanViews
