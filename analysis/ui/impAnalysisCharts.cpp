// The analysis chart designers: amplification lines with their left-axis rules and zoom, the provider's cycle
// data, analysis curves read under the analysis's data guard, and melt peaks from the melt smoothing calculator.

#include "analysis/ui/impAnalysisCharts.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impExternalData.h"
#include "model/intRun.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impZDSample.h"
#include "model/uZDutils.h"
#include "platform/core/DebugOutput.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AnalysisViews {

using namespace BaseViews;
using BaseModel::IEMSamplePosition;
using Rtl::Intf;

namespace {

// Marked noreturn so that the non-void methods below can end with this call and need no dummy
// return value.
[[noreturn]] void MustOverride(Rtl::TObject* self, const char* what) {
    throw Rtl::EAssertionFailed(std::string(self->ClassName()) + " must override " + what);
}

// The message goes either to the error handler, as a warning, or to the debug output. The last
// line is reached both when no Nelko is installed and when it has no error handler, so the message
// is not lost in either case.
void ReportSilent(std::int32_t errorNo, const std::string& message) {
    if (BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IErrorHandler> handler = BaseRuntime::Nelko()->GetErrorHandler()) {
            handler->SilentError(static_cast<std::uint32_t>(errorNo), BaseRuntime::NelkoES_Warning, message, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + message);
}

// A null link, a link without a chart and a chart without a chart object all come back as nullptr,
// so callers test the result once and need not check the steps in between.
ChartKit::TCustomChart* ChartObjectOf(IDesignerLink* link) {
    Intf<IZDDesignedChart> designed = link ? link->GetChart() : nullptr;
    return designed ? designed->GetChartObject() : nullptr;
}

// The lowest and highest Y of the chart's visible series; false without any point.
bool SeriesYRange(ChartKit::TCustomChart* chart, double& low, double& high) {
    // The range starts inverted, low at plus infinity and high at minus infinity, so the first
    // finite point sets both limits.
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (int s = 0; s < chart->SeriesCount(); ++s) {
        const ChartKit::TChartSeries* series = chart->Series(s);
        if (!series->Visible) continue;
        for (double y : series->YValues()) {
            // NaN and infinite values mark no place on the axis, and an infinite one would stretch
            // the range without end.
            if (!std::isfinite(y)) continue;
            low = std::min(low, y);
            high = std::max(high, y);
        }
    }
    // Without a point the limits are still inverted and this is false. A single point of 3 gives
    // low = high = 3 and counts as a range, so callers must cope with a height of zero.
    return low <= high;
}

// The range the left axis spans: its fixed limits, else what the series give it.
bool LeftAxisRange(ChartKit::TCustomChart* chart, double& low, double& high) {
    // Fixed limits are handed out as they stand, without a check that they are finite or in order.
    // Callers have to test them, or the step they derive from them.
    ChartKit::TChartAxis& axis = chart->LeftAxis();
    if (!axis.Automatic) {
        low = axis.Minimum;
        high = axis.Maximum;
        return true;
    }
    return SeriesYRange(chart, low, high);
}

// Removes the noise around zero: 0.0000005 is drawn as 0, while 0.00001 and -0.00001 stay as they
// are.
double ShownAsZero(double y) { return std::fabs(y) < 1e-6 ? 0.0 : y; }

} // namespace

// ---- Amplification curves

TAmplificationCurveChartDesigner::TAmplificationCurveChartDesigner(Rtl::TComponent* owner)
    : TSampleObjListAwareDesigner(owner) {}

// RestoreZoomHandlers erases the entry it is given, so the loop takes the first entry again and
// again until the map is empty. An iterator kept across the call would be invalid.
void TAmplificationCurveChartDesigner::BeforeDestruction() {
    // No chart keeps a handler that points at a designer that is gone.
    while (!FPreviousZoom.empty()) RestoreZoomHandlers(FPreviousZoom.begin()->first);
    TSampleObjListAwareDesigner::BeforeDestruction();
}

Rtl::TClass TAmplificationCurveChartDesigner::GetChartEditorClass() {
    return ChartRegistry()->GetChartEditorClass(AmpChartName);
}

// This getter and the two below throw here, so a descendant must supply them before any line is
// built. BuildLine asks for the ratio first and returns when it is null, which means the matrices
// are not requested for such a sample.
Intf<IChannelRatio> TAmplificationCurveChartDesigner::GetChannelRatio(std::int32_t) {
    MustOverride(this, "GetChannelRatio");
}

BaseStore::TFloatMatrix TAmplificationCurveChartDesigner::GetSampleCycles(std::int32_t) {
    MustOverride(this, "GetSampleCycles");
}

BaseStore::TFloatMatrix TAmplificationCurveChartDesigner::GetSampleFluor(std::int32_t) {
    MustOverride(this, "GetSampleFluor");
}

// The caption normally comes from the link's settings. The sample count is checked before the
// curves' own ratio is asked for, because row 0 must exist for that call.
std::string TAmplificationCurveChartDesigner::GetFluorCaption(IDesignerLink* link) {
    const bool logarithmic = IsThisLogarithmic(link);
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    Intf<IChannelRatio> shown = settings ? settings->GetChannelRatio() : nullptr;
    // Settings whose ratio names no channel yet: the curves' own ratio names the unit they are drawn in (it was
    // asked for while the lines were built, so a designer with samples answers it).
    if (shown && shown->AsString().empty() && GetSampleCount() > 0)
        if (Intf<IChannelRatio> own = GetChannelRatio(0)) return FluorCaptionWithUnit(own->AsString(), logarithmic);
    return MakeFluorCaption(link, logarithmic);
}

// The chart's axis is the authority here, not the settings. A link without a chart counts as
// linear.
bool TAmplificationCurveChartDesigner::IsThisLogarithmic(IDesignerLink* link) {
    ChartKit::TCustomChart* chart = ChartObjectOf(link);
    return chart && chart->LeftAxis().Logarithmic;
}

// Setting the value it already has returns early and spares a redraw of all designs.
void TAmplificationCurveChartDesigner::SetSameScaleForAllFluor(bool value) {
    if (value == FSameScale) return;
    FSameScale = value;
    DisplayAllDesigns();
}

bool TAmplificationCurveChartDesigner::ValidAxisValue(double value) { return std::isfinite(value); }

// The increment picks the decimal place and the value is rounded to the nearest multiple of it.
// Increment 0.05 gives exponent -2, so 0.537 becomes 53.7, then 54, then 0.54. Increment 20 gives
// exponent 1, so 137 becomes 140. Increments below 0.01 stay at thousandths and those from 100 up
// stay at hundreds.
double TAmplificationCurveChartDesigner::RoundByMagnitude(double increment, double value) {
    int exponent = 2;
    if (increment < 0.01) exponent = -3;
    else if (increment < 0.1) exponent = -2;
    else if (increment < 1) exponent = -1;
    else if (increment < 10) exponent = 0;
    else if (increment < 100) exponent = 1;
    // Multiplying by the exact power for negative exponents keeps 0.15 at 0.15 (1e-2 itself is inexact).
    if (exponent < 0) {
        const double scale = std::pow(10.0, -exponent);
        return std::round(value * scale) / scale;
    }
    const double step = std::pow(10.0, exponent);
    return std::round(value / step) * step;
}

// A tenth of the range goes through veltraFloor, and a logarithmic axis gets five times that step.
// Both callers wrap this in a catch for ENelkoException and set the increment to 0 then.
double TAmplificationCurveChartDesigner::DesiredIncrement(double minimum, double maximum, bool logarithmic) {
    const double step = BaseModel::uZDutils::veltraFloor((maximum - minimum) / 10);
    return logarithmic ? step * 5 : step;
}

// Draws one sample: the ratio turns each fluorescence row into a Y value, and the cycles matrix
// gives the X value from the numerator's column. Leaving early, for a missing or invalid ratio,
// adds no points to what the inherited method prepared.
void TAmplificationCurveChartDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series,
                                                 IDesignerLink* link) {
    TSampleObjListAwareDesigner::BuildLine(index, series, link);
    Intf<IChannelRatio> ratio = GetChannelRatio(index);
    if (!ratio) return;
    const std::int32_t numerator = ratio->GetNumeratorIndex();
    // The numerator is used as a column index below, so a negative one has to stop here. It would
    // turn into a huge number in the cast to size_t.
    if (numerator < 0) {
        ReportSilent(InvalidChannelRatioError, InvalidChannelRatioText);
        return;
    }
    const BaseStore::TFloatMatrix fluor = GetSampleFluor(index);
    const BaseStore::TFloatMatrix cycles = GetSampleCycles(index);
    const bool logarithmic = IsThisLogarithmic(link);
    // A cycles matrix shorter than the fluorescence ends the line where it ends, instead of reading past it.
    const std::size_t rows = std::min(fluor.size(), cycles.size());
    std::vector<double> ys(rows), xs(rows);
    const auto column = static_cast<std::size_t>(numerator);
    for (std::size_t i = 0; i < rows; ++i) {
        double y = ratio->CalcFloRatio(fluor, static_cast<std::int32_t>(i));
        // Written as !(y >= 0) and not y < 0, so that NaN is caught too: on a logarithmic axis
        // both negative values and NaN become 0. On a linear axis negative values are kept, and
        // just those within 1e-6 of zero are flattened.
        if (std::fabs(y) < 1e-6 || (logarithmic && !(y >= 0))) y = 0;
        ys[i] = y;
        // A cycles row too short for the numerator's column gives 0, which is drawn at 1 like a
        // first cycle.
        xs[i] = column < cycles[i].size() ? cycles[i][column] : 0.0;
    }
    BeforePlotFluor(ys, xs, index);
    // Counted again instead of reusing rows: if an override of BeforePlotFluor changes the length
    // of either vector, the loop still ends with the shorter one.
    const std::size_t count = std::min(ys.size(), xs.size());
    series->Reserve(static_cast<int>(count));
    // The stored cycles are shifted by one for display, so cycle 0 appears at 1 on the bottom
    // axis.
    for (std::size_t i = 0; i < count; ++i) series->Add(xs[i] + 1, ys[i]);
}

// The chart object is dressed after the inherited display, because updateLeftAxis measures the
// points of the series and needs the lines to be in place.
void TAmplificationCurveChartDesigner::DoDisplayDesign(IDesignerLink* link) {
    TSampleObjListAwareDesigner::DoDisplayDesign(link);
    BuildChartObject(link);
}

void TAmplificationCurveChartDesigner::BuildChartObject(IDesignerLink* link) {
    ChartKit::TCustomChart* chart = ChartObjectOf(link);
    if (!chart) return;
    const bool logarithmic = IsThisLogarithmic(link);
    // A description set for the curves takes precedence over both standard titles.
    if (!FCurveDescription.empty()) chart->Title.Text = FCurveDescription;
    else chart->Title.Text = logarithmic ? "Log Amplification Curves" : "Amplification Curves";
    chart->LeftAxis().Title.Text = GetFluorCaption(link);
    chart->LeftAxis().ValueFormat = "0.000";
    chart->BottomAxis().Title.Text = "Cycles";
    chart->BottomAxis().IntegerLabels = true;
    updateLeftAxis(link);
    chart->Invalidate();
}

// Works in two steps: first it derives the increment from the range shown, then, with FSameScale,
// it fixes the limits using that increment. The order matters, since RoundByMagnitude rounds the
// upper limit by the increment found in the first step.
void TAmplificationCurveChartDesigner::updateLeftAxis(IDesignerLink* link) {
    if (!GetAdjustLeftAxis()) return;
    Intf<IZDDesignedChart> designed = link ? link->GetChart() : nullptr;
    ChartKit::TCustomChart* chart = designed ? designed->GetChartObject() : nullptr;
    if (!chart) return;
    ChartKit::TChartAxis& axis = chart->LeftAxis();
    Intf<BaseModel::IChartAxisScaleProperty> property = Rtl::Supports<BaseModel::IChartAxisScaleProperty>(
        FindChartProperty(designed.get(), BaseModel::IChartAxisScaleProperty::IID));
    Intf<BaseModel::IChartAxisScale> scale = property ? property->GetY() : nullptr;
    // The designer may change the axis when there is no scale property, no Y scale, or a Y scale
    // set to automatic. With a Y scale the user has fixed, neither the increment nor the limits
    // are touched here.
    const bool userLeavesAxis = !scale || scale->GetAutoScale();
    if (userLeavesAxis) {
        double low = 0, high = 0;
        if (LeftAxisRange(chart, low, high) && ValidAxisValue(low) && ValidAxisValue(high)) {
            try {
                axis.Increment = DesiredIncrement(low, high, axis.Logarithmic);
            } catch (const BaseRuntime::ENelkoException&) {
                // An increment of 0 stands for "none found". The same-scale step below then takes
                // NiceStep instead.
                axis.Increment = 0;
            }
        }
    }
    if (FSameScale && userLeavesAxis) {
        // Automatic scaling is switched on before measuring, so a chart without points ends up
        // automatic and does not keep the limits of an earlier pass.
        axis.Automatic = true;
        double low = 0, high = 0;
        if (SeriesYRange(chart, low, high)) {
            const double increment = axis.Increment > 0 ? axis.Increment : ChartKit::NiceStep(high - low, 10);
            // The chart pack has one automatic switch for both limits: the lower one keeps what automatic
            // scaling would give.
            axis.Automatic = false;
            // The axis reaches down to 0 or to the lowest negative value. With points from 0.02 to
            // 0.537 and an increment of 0.05 the limits become 0 and 0.54; with a lowest point of
            // -0.1 the minimum is -0.1.
            axis.Minimum = std::min(low, 0.0);
            axis.Maximum = RoundByMagnitude(increment, high);
            // When rounding leaves no height, as for a curve that is 0 throughout (minimum 0,
            // maximum 0), fixed limits would be unusable and the axis goes back to automatic.
            if (axis.Maximum <= axis.Minimum) axis.Automatic = true;
        }
    }
}

// Several links can share one chart, so the zoom handlers are swapped once per chart and the links
// are counted. DoLinkRemoved counts down and restores the handlers with the last link.
void TAmplificationCurveChartDesigner::DoLinkAdded(IDesignerLink* link) {
    TSampleObjListAwareDesigner::DoLinkAdded(link);
    ChartKit::TCustomChart* chart = ChartObjectOf(link);
    if (!chart) return;
    auto [entry, made] = FPreviousZoom.try_emplace(chart);
    ++entry->second.Links;
    // A second link to the same chart must stop here. Going on would save this designer's own
    // handler as the previous one, and HandleZoom would then call itself without end.
    if (!made) return;
    entry->second.Zoom = chart->OnZoom;
    entry->second.UndoZoom = chart->OnUndoZoom;
    // The lambda holds a bare pointer to this designer, so it has to be taken off the chart before
    // the designer goes; BeforeDestruction does that.
    chart->OnZoom = [this, chart] { HandleZoom(chart); };
    chart->OnUndoZoom = [this, chart] { HandleUndoZoom(chart); };
}

void TAmplificationCurveChartDesigner::DoLinkRemoved(IDesignerLink* link) {
    TSampleObjListAwareDesigner::DoLinkRemoved(link);
    ChartKit::TCustomChart* chart = ChartObjectOf(link);
    auto entry = chart ? FPreviousZoom.find(chart) : FPreviousZoom.end();
    // A link without a chart, or a chart whose handlers have already been restored, has nothing to
    // count down.
    if (entry == FPreviousZoom.end()) return;
    if (--entry->second.Links <= 0) RestoreZoomHandlers(chart);
}

// Does nothing for a chart that is not in the map, so calling it twice is harmless. The entry is
// erased last because both handlers are read from it.
void TAmplificationCurveChartDesigner::RestoreZoomHandlers(ChartKit::TCustomChart* chart) {
    auto entry = FPreviousZoom.find(chart);
    if (entry == FPreviousZoom.end()) return;
    chart->OnZoom = entry->second.Zoom;
    chart->OnUndoZoom = entry->second.UndoZoom;
    FPreviousZoom.erase(entry);
}

void TAmplificationCurveChartDesigner::HandleZoom(ChartKit::TCustomChart* chart) {
    ChartKit::TChartAxis& axis = chart->LeftAxis();
    if (GetAdjustLeftAxis() && ValidAxisValue(axis.Minimum) && ValidAxisValue(axis.Maximum)) {
        try {
            axis.Increment = DesiredIncrement(axis.Minimum, axis.Maximum, false);
        } catch (const BaseRuntime::ENelkoException&) {
            axis.Increment = 0;
        }
    }
    // The handler that was on the chart before is called after the increment is set, so it sees
    // the new axis values. The same chaining is used in HandleUndoZoom.
    auto entry = FPreviousZoom.find(chart);
    if (entry != FPreviousZoom.end() && entry->second.Zoom) entry->second.Zoom();
}

void TAmplificationCurveChartDesigner::HandleUndoZoom(ChartKit::TCustomChart* chart) {
    // The axis rules need a link, which a TBaseDesignedChart can name as its active one. For
    // another kind of chart, or without an active link, the undo goes straight to the previous
    // handler.
    if (auto* designed = dynamic_cast<TBaseDesignedChart*>(chart))
        if (Intf<IDesignerLink> active = designed->GetActiveLink()) updateLeftAxis(active.get());
    auto entry = FPreviousZoom.find(chart);
    if (entry != FPreviousZoom.end() && entry->second.UndoZoom) entry->second.UndoZoom();
}

// ---- Amplification curves of an acquisition provider

void TAcqProviderAmpCurveChartDesigner::SetSampleObjectList(IEMListObjectSource* list) {
    // The inherited setter must run first, because GetCycleData reads the list back through
    // GetSampleObjectList.
    TAmplificationCurveChartDesigner::SetSampleObjectList(list);
    DataChanged();
}

// To be called whenever the provider's data may have changed: the lines are drawn from the fetched
// matrices, so these must be refreshed before the redraw.
void TAcqProviderAmpCurveChartDesigner::DataChanged() {
    GetCycleData();
    DisplayAllDesigns();
}

// Fetches the curves of all samples in one call and indexes them by position. The old data is
// cleared first, so each early return leaves the designer empty: the matrix getters then return
// nothing and the lines get no points, instead of showing the curves of an earlier program.
void TAcqProviderAmpCurveChartDesigner::GetCycleData() {
    FFluor.clear();
    FCycles.clear();
    FSampleNos.clear();
    FSlots.clear();
    Intf<BaseModel::IAcquisitionProvider> provider = GetAcquisitionProvider();
    IEMListObjectSource* source = GetSampleObjectList();
    if (!provider || !source) return;
    const std::int32_t program = GetSelectedProgramNumber();
    const std::vector<std::int32_t> offered = provider->CalcAcqPrograms();
    // The selected program must be among those the provider offers acquisitions for; otherwise no
    // data is requested.
    if (std::find(offered.begin(), offered.end(), program) == offered.end()) return;
    Intf<BaseStore::IEMList> positions =
        Rtl::Supports<BaseStore::IEMList>(BaseRuntime::Schema()->CreateObject("SamplePosList", nullptr, ""));
    if (!positions) return;
    // The list is a temporary one that just tells the provider which samples to read. The samples
    // belong elsewhere, so it must not own them.
    positions->SetOwnsItems(false);
    const std::int32_t rows = GetSampleCount();
    for (std::int32_t i = 0; i < rows; ++i)
        if (Intf<IEMSamplePosition> sample = SamplePositionInfo(i))
            positions->Add(Rtl::Supports<BaseStore::IEMRoot>(sample).get(), false);
    // The three results run in parallel: entry k of FSampleNos is the position whose curves are
    // entry k of FFluor and FCycles.
    provider->GetFluorCycles(program, Rtl::As<BaseModel::ISamplePosList>(positions).get(), FFluor, FCycles, FSampleNos);
    // For a repeated position the first entry wins: positions 3, 7, 3 give slot 0 for 3 and slot 1
    // for 7.
    for (std::size_t k = 0; k < FSampleNos.size(); ++k) FSlots.try_emplace(FSampleNos[k], k);
}

// Goes from the row of the sample list to the sample's position and from there to the slot of its
// data, since the provider's order need not match the rows. With the slots 3 to 0 and 7 to 1, a
// row whose sample is at position 7 gives 1. A missing sample or a position without data gives -1.
std::int32_t TAcqProviderAmpCurveChartDesigner::SlotOf(std::int32_t index) {
    Intf<IEMSamplePosition> sample = SamplePositionInfo(index);
    if (!sample) return -1;
    auto found = FSlots.find(sample->GetPosition());
    return found == FSlots.end() ? -1 : static_cast<std::int32_t>(found->second);
}

// An empty matrix is the answer for a sample without data, and BuildLine then draws no points. The
// slot is checked against this matrix list itself, as FFluor and FCycles may differ in length.
BaseStore::TFloatMatrix TAcqProviderAmpCurveChartDesigner::GetSampleFluor(std::int32_t index) {
    const std::int32_t slot = SlotOf(index);
    if (slot >= 0 && static_cast<std::size_t>(slot) < FFluor.size()) return FFluor[static_cast<std::size_t>(slot)];
    return {};
}

BaseStore::TFloatMatrix TAcqProviderAmpCurveChartDesigner::GetSampleCycles(std::int32_t index) {
    const std::int32_t slot = SlotOf(index);
    if (slot >= 0 && static_cast<std::size_t>(slot) < FCycles.size())
        return FCycles[static_cast<std::size_t>(slot)];
    return {};
}

// ---- Analysis curves

namespace {
// Adding and removing both take the event from here, so they name the same method and object and
// the removal matches what was added.
BaseStore::TModificationEvent AnalysisHandlerOf(TAnalysisCurveDesigner* d) {
    return BaseStore::TModificationEvent::Bind<&TAnalysisCurveDesigner::HandleAnalysisModified>(d);
}
} // namespace

// Setting no analysis takes the handler off the watched object, so a later change cannot call into
// a destroyed designer. This must precede the inherited teardown, as AnalysisChanged still runs.
void TAnalysisCurveDesigner::BeforeDestruction() {
    SetAnalysis(nullptr);
    TSampleObjListAwareDesigner::BeforeDestruction();
}

void TAnalysisCurveDesigner::SetAnalysis(AnalysisModel::IAcqAwareAnalysis* analysis) {
    // The old handler comes off before FAnalysis is replaced, because that reference may be the
    // last one keeping the old analysis alive. Setting the same analysis again removes and adds
    // once, so the handler is not doubled.
    if (FWatched) FWatched->RemoveModifiedHandler(AnalysisHandlerOf(this));
    FWatched = nullptr;
    FAnalysis = Intf<AnalysisModel::IAcqAwareAnalysis>(analysis);
    if (FAnalysis) {
        Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(FAnalysis);
        if (root) {
            root->AddModifiedHandler(AnalysisHandlerOf(this));
            FWatched = root.get();
        }
    }
    AnalysisChanged();
}

void TAnalysisCurveDesigner::HandleAnalysisModified(Rtl::TObject*, BaseStore::IEMRoot* target,
                                                    const std::string& propertyName, BaseStore::TModificationType type) {
    // Just updates of the watched analysis itself count; notices about other targets are ignored.
    if (type != BaseStore::mtUpdate || !FWatched || target != FWatched) return;
    if (propertyName == "CalcState" || propertyName == "ColorCompensation") DisplayAllDesigns();
}

// Translates a row of the designer's sample list into the index in the analysis's own list, by way
// of the position. Without an analysis, a sample or the ISampleAnalysis interface the row is
// returned unchanged; an analysis that has the interface but no list gives -1.
std::int32_t TAnalysisCurveDesigner::sortedIndex(std::int32_t index) {
    if (!FAnalysis) return index;
    Intf<IEMSamplePosition> sample = SamplePositionInfo(index);
    if (!sample) return index;
    Intf<AnalysisModel::ISampleAnalysis> samples = Rtl::Supports<AnalysisModel::ISampleAnalysis>(FAnalysis);
    if (!samples) return index;
    Intf<AnalysisModel::IAnalysisSampleList> list = samples->GetSampleList();
    return list ? list->IndexOfPosition(sample->GetPosition()) : -1;
}

void TAnalysisCurveDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TSampleObjListAwareDesigner::BuildLine(index, series, link);
    DisplayCurve(index, series);
}

void TAnalysisCurveDesigner::DisplayCurve(std::int32_t index, ChartKit::TChartSeries* series) {
    if (!FAnalysis || !series) return;
    // Cleared before anything is read, so a sample without values ends with an empty line and not
    // with its former one.
    series->Clear();
    BaseRuntime::TRTL_MREWSync* guard = FAnalysis->GetDataGuard();
    // Holds the read lock for the rest of the method, so X and Y are read under one lock, and
    // releases it on the early return and on an exception too. An analysis without a guard is read
    // without locking. The arrays are declared after it and are therefore destroyed before the
    // lock is released.
    struct TReading {
        BaseRuntime::TRTL_MREWSync* G;
        explicit TReading(BaseRuntime::TRTL_MREWSync* g) : G(g) {
            if (G) G->StartReading();
        }
        ~TReading() {
            if (G) G->StopReading();
        }
    } reading(guard);
    const BaseRuntime::TtcDoubleArray ys = GetYValues(index);
    const BaseRuntime::TtcDoubleArray xs = GetXValues(index);
    if (ys.Empty() || xs.Empty()) return;
    const std::int32_t count = std::min(ys.Length(), xs.Length());
    series->Reserve(count);
    for (std::int32_t i = 0; i < count; ++i) series->Add(xs[i], ShownAsZero(ys[i]));
}

void TAnalysisCurveDesigner::DoDisplayDesign(IDesignerLink* link) {
    // The settings learn the analysis's channel count before the inherited display runs, so that
    // drawing works with the current number.
    if (FAnalysis && link)
        if (Intf<IChartSampleAwareSettings> settings = Rtl::Supports<IChartSampleAwareSettings>(link->GetSettings()))
            settings->SetChannelCount(FAnalysis->GetChannelCount());
    TSampleObjListAwareDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartObjectOf(link);
    if (!chart) return;
    chart->LeftAxis().Title.Text = MakeFluorCaption(link, false);
    updateIncrement(link);
    chart->Invalidate();
}

void TAnalysisCurveDesigner::updateIncrement(IDesignerLink* link) {
    ChartKit::TCustomChart* chart = ChartObjectOf(link);
    if (!chart) return;
    // This step stays in place when there is no range, when the range is flat and gives a step of
    // 0, or when veltraFloor throws.
    double increment = 2;
    double low = 0, high = 0;
    if (LeftAxisRange(chart, low, high)) {
        try {
            // Here the whole range is floored first and then divided by ten, unlike
            // DesiredIncrement, which divides first. The finite test also covers fixed axis limits
            // that are not valid numbers.
            const double step = BaseModel::uZDutils::veltraFloor(high - low) / 10;
            if (std::isfinite(step) && step > 0) increment = step;
        } catch (const BaseRuntime::ENelkoException&) {
        }
    }
    chart->LeftAxis().Increment = increment;
}

void TAnalysisCurveDesigner::SetupDesign(IDesignerLink* link) {
    TSampleObjListAwareDesigner::SetupDesign(link);
    ChartKit::TCustomChart* chart = ChartObjectOf(link);
    if (!chart) return;
    chart->LeftAxis().ValueFormat = "0.000";
    chart->BottomAxis().Title.Text = TemperatureAxisTitle;
}

void TAnalysisMeltCurveDesigner::SetupDesign(IDesignerLink* link) {
    TAnalysisCurveDesigner::SetupDesign(link);
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link)) chart->Title.Text = "Melting Curves";
}

// ---- Melt peaks

bool IsMeltPeakProgramName(const std::string& name) {
    // The comparison is exact, including upper and lower case, so a renamed program is not
    // recognised.
    return name == "Melting Curves" || name == "Color Compensation";
}

bool TMeltPeakSettings::UseProgram(const TRunProgramInfo& program) { return IsMeltPeakProgramName(program.Description); }

namespace {

// The names of the list's programs (the name of a named program, else its description).
std::vector<std::string> ProgramNames(BaseModel::IBaseRunProgramList* list) {
    // The result has one entry per program, in list order.
    std::vector<std::string> names;
    if (!list) return names;
    const std::int32_t count = list->GetCount();
    Intf<BaseStore::IEMList> items = Rtl::Supports<BaseStore::IEMList>(Intf<Rtl::IInterface>(list));
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<BaseModel::IEMRunProgram> program;
        if (items && i < items->GetCount()) program = Rtl::Supports<BaseModel::IEMRunProgram>(items->GetItems(i));
        else {
            try {
                program = list->GetPrograms(i);
            } catch (const BaseRuntime::ENelkoException&) {
            }
        }
        if (!program) {
            // A program that cannot be had still gets an empty name, which keeps the later names
            // at their program's index.
            names.emplace_back();
            continue;
        }
        Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(program);
        names.push_back(named ? named->GetName() : program->GetDescription());
    }
    return names;
}

Intf<BaseModel::IBaseRunProgramList> ProgramListOf(BaseModel::IExperimentDataSource* data) {
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    return protocol ? protocol->GetPrograms() : nullptr;
}

// The detection format is itself read as a list, whose items are its channels. No format, or one
// that is not a list, counts as 0 channels.
std::int32_t ChannelCountOfFormat(BaseModel::IDetectionFormat* format) {
    Intf<BaseStore::IEMList> channels = format ? Rtl::Supports<BaseStore::IEMList>(Intf<Rtl::IInterface>(format)) : nullptr;
    return channels ? channels->GetCount() : 0;
}

} // namespace

void TMeltPeakDesigner::BeforeDestruction() {
    FOutputs.clear();
    FExpData = nullptr;
    TSampleDataDesigner::BeforeDestruction();
}

void TMeltPeakDesigner::SetExpData(BaseModel::IExperimentDataSource* data) {
    if (data == FExpData.get()) return;
    FExpData = Intf<BaseModel::IExperimentDataSource>(data);
    Intf<BaseModel::IBaseRunProgramList> programs = ProgramListOf(data);
    SetProgramList(programs.get());
    // Display needs both a detection format with at least one channel and a program with a melt
    // peak name; the flag is reset first so that new data cannot inherit the old answer.
    FCanDisplay = false;
    if (programs && ChannelCountOfFormat(programs->GetDetectionFormat().get()) > 0) {
        const std::vector<std::string> names = ProgramNames(programs.get());
        FCanDisplay = std::any_of(names.begin(), names.end(), IsMeltPeakProgramName);
    }
}

// Runs the melt smoothing calculator for one program and one channel. It returns null without
// data, without a calculator or when the output is not an ISmoothOutput, so callers must test the
// result.
Intf<AnalysisModel::ISmoothOutput> TMeltPeakDesigner::CalcSmoothData(std::int32_t programNo, BaseModel::IChannel* channel) {
    Intf<BaseModel::ISaveCursor> cursor = BaseModel::uZDutils::ChangeCursor(BaseRuntime::tcGUI::crHourGlass);
    if (!FExpData) return nullptr;
    Intf<BaseModel::ICalculator> calculator;
    // The calculator comes from the experiment where the data is one, else from the data source
    // info. Data with neither interface leaves it null.
    if (Intf<BaseModel::IEMExperiment> experiment = Rtl::Supports<BaseModel::IEMExperiment>(FExpData))
        calculator = experiment->GetCalculator("MeltSmoothCalculator");
    else if (Intf<BaseModel::IExperimentDataSourceInfo> info = Rtl::Supports<BaseModel::IExperimentDataSourceInfo>(FExpData))
        calculator = info->GetCalculator("MeltSmoothCalculator");
    if (!calculator) return nullptr;
    Intf<BaseModel::IBaseRun> run = FExpData->GetRun();
    Intf<BaseModel::IRunAcquisitions> acquisitions = run ? Rtl::Supports<BaseModel::IRunAcquisitions>(run) : nullptr;
    Intf<BaseModel::IAcquisitionProvider> provider(Rtl::New<BaseModel::TAcquisitionProvider>());
    provider->SetAcquisitionStore(acquisitions ? acquisitions->GetAcquisitionStore().get() : nullptr);
    Intf<BaseModel::ISampleSubsetList> subsets = Rtl::Supports<BaseModel::ISampleSubsetList>(FExpData->GetSubsets());
    Intf<BaseModel::ISampleSubset> subset = subsets ? subsets->GetDefaultSubset() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = GetProgramList();

    Intf<BaseModel::ICalcInput> input = calculator->CreateInput();
    Rtl::As<BaseModel::IAcqProvCalcInput>(input)->Initialize(provider.get(), subset.get());
    Rtl::As<BaseModel::ISubsetCalcInput>(input)->SetMaxPossibleSamples(programs ? programs->GetMaxPossibleSamples() : 0);
    Rtl::As<BaseModel::IProgramCalcInput>(input)->SetProgramNo(programNo);
    Rtl::As<BaseModel::IChannelCalcInput>(input)->SetNumerator(channel);
    Rtl::As<AnalysisModel::ISmoothInput>(input)->SetNumPoints(128);
    Rtl::As<AnalysisModel::ISmoothInput>(input)->SetSensitivity(2);
    Rtl::As<BaseModel::IChannelCalcInput>(input)->SetDetectionFormat(programs ? programs->GetDetectionFormat().get() : nullptr);
    Intf<BaseModel::ICalcOutput> output = calculator->Calculate(input.get());
    return output ? Rtl::Supports<AnalysisModel::ISmoothOutput>(output) : nullptr;
}

void TMeltPeakDesigner::DisplayDesign(IDesignerLink* link, bool force) {
    if (link && !CanDisplayDesign(link)) {
        // The old series are removed as well, so a design that can no longer be shown does not
        // leave its former peaks on the chart.
        if (ChartKit::TCustomChart* chart = ChartObjectOf(link)) {
            chart->FreeAllSeries();
            chart->Invalidate();
        }
        return;
    }
    TSampleDataDesigner::DisplayDesign(link, force);
}

// The calculation is done here, once per selected program, and not in BuildLine, which runs per
// sample and merely looks up its position. The outputs must be complete before the inherited
// method continues.
void TMeltPeakDesigner::DoBeforeDisplayDesign(IDesignerLink* link) {
    FOutputs.clear();
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    Intf<ISampleDataChartSettings> data = settings ? Rtl::Supports<ISampleDataChartSettings>(settings) : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = GetProgramList();
    Intf<BaseModel::IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    if (data && format) {
        Intf<IChannelRatio> ratio = settings->GetChannelRatio();
        // A missing ratio or a numerator of -1 falls back to 0, the first channel. A numerator
        // beyond the last channel leaves the channel null.
        const std::int32_t numerator = std::max(0, ratio ? ratio->GetNumeratorIndex() : 0);
        Intf<BaseStore::IEMList> channels = Rtl::Supports<BaseStore::IEMList>(format);
        Intf<BaseModel::IChannel> channel =
            channels && numerator < channels->GetCount() ? Rtl::Supports<BaseModel::IChannel>(channels->GetItems(numerator)) : nullptr;
        TProgramCollection* items = data->GetPrograms();
        for (std::int32_t i = 0; i < items->Count(); ++i) {
            const TProgramItem& item = items->Items(i);
            if (!item.Selected()) continue;
            TProgramOutput kept;
            kept.Output = CalcSmoothData(item.ProgramIndex, channel.get());
            if (kept.Output)
                for (std::int32_t k = 0; k < kept.Output->Count(); ++k)
                    if (Intf<AnalysisModel::ISmoothedData> d = kept.Output->GetData(k)) kept.ByPosition.try_emplace(d->GetPosition(), k);
            // An entry is kept even without an output. Its ByPosition is empty then, so BuildLine
            // skips it before touching Output.
            FOutputs.push_back(std::move(kept));
        }
    }
    TSampleDataDesigner::DoBeforeDisplayDesign(link);
}

// The outputs serve one display pass and are released after it; a line built outside a pass would
// find no data.
void TMeltPeakDesigner::DoAfterDisplayDesign(IDesignerLink* link) {
    TSampleDataDesigner::DoAfterDisplayDesign(link);
    FOutputs.clear();
}

void TMeltPeakDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TSampleDataDesigner::BuildLine(index, series, link);
    Intf<IEMSamplePosition> sample = SamplePositionInfo(index);
    if (!sample || !series) return;
    const std::int32_t position = sample->GetPosition();
    // The curves of all selected programs are appended to the same series, in the order of the
    // outputs.
    for (const TProgramOutput& kept : FOutputs) {
        auto found = kept.ByPosition.find(position);
        if (found == kept.ByPosition.end()) continue;
        Intf<AnalysisModel::ISmoothedData> d = kept.Output->GetData(found->second);
        if (!d) continue;
        const std::vector<double> xs = d->GetDiffMeltingTemps();
        const std::vector<double> ys = d->GetDiffMeltingCurve();
        const std::size_t count = std::min(xs.size(), ys.size());
        // Counts the points already added by earlier programs: with 100 present and 50 to come,
        // room for 150 is reserved.
        series->Reserve(static_cast<int>(series->Count() + count));
        for (std::size_t i = 0; i < count; ++i) series->Add(xs[i], ShownAsZero(ys[i]));
    }
}

void TMeltPeakDesigner::DoDisplayDesign(IDesignerLink* link) {
    TSampleDataDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartObjectOf(link);
    if (!chart) return;
    chart->Title.Text = DesignerChartTitle(this, chart->Name(), "Melting Peaks");
    // The prefix is needed because the values drawn are those of GetDiffMeltingCurve, the
    // derivative by temperature, and not the fluorescence the caption names.
    chart->LeftAxis().Title.Text = "-(d/dT) " + MakeFluorCaption(link, false);
    chart->BottomAxis().Title.Text = TemperatureAxisTitle;
    chart->Invalidate();
}

void TMeltPeakDesigner::SetupDesign(IDesignerLink* link) {
    TSampleDataDesigner::SetupDesign(link);
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link)) chart->LeftAxis().ValueFormat = "0.000";
}

namespace {
// Nothing reads this array; it exists for its constructors, which register the classes during
// static initialization. A new designer or settings class of this kind needs its own entry.
const Rtl::TClassRegistrar RegisterAnalysisCharts[] = {
    Rtl::TClassRegistrar(TAmplificationCurveChartDesigner::StaticClass()),
    Rtl::TClassRegistrar(TAcqProviderAmpCurveChartDesigner::StaticClass()),
    Rtl::TClassRegistrar(TAnalysisCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TAnalysisMeltCurveDesigner::StaticClass()),
    Rtl::TClassRegistrar(TMeltPeakDesigner::StaticClass()),
    Rtl::TClassRegistrar(TMeltPeakSettings::StaticClass()),
};
} // namespace

} // namespace AnalysisViews
