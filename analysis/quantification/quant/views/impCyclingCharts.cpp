// The quantification analyses' amplification curves.

#include "analysis/quantification/quant/views/impCyclingCharts.h"

#include "model/uZDutils.h"

namespace QuantViews {

using BaseViews::IDesignerLink;
using Rtl::Intf;

namespace {
// Adding and removing both build the event here, so both name the same method and the same
// designer, and the removal finds what was added.
BaseStore::TModificationEvent HandlerOf(TCyclingAmpCurveDesigner* d) {
    return BaseStore::TModificationEvent::Bind<&TCyclingAmpCurveDesigner::HandleAnalysisModified>(d);
}
} // namespace

void AssignChannelRatio(BaseModel::IChannelRatio* target, BaseModel::IChannelRatio* source) {
    if (!target || !source) return;
    if (!target->GetDetectionFormat()) {
        Intf<BaseModel::IDetectionFormat> format = source->GetDetectionFormat();
        // With no format on either side the target is left wholly as it was; numerator and
        // denominator are not assigned either.
        if (!format) return;
        target->Initialize(format.get(), true, false);
    }
    target->AssignNumerator(source);
    target->AssignDenominator(source);
}

void TCyclingAmpCurveDesigner::BeforeDestruction() {
    // Takes the handler off the analysis and lets it go while the base is still whole, as
    // SetAnalysis also refreshes the data and the designs.
    SetAnalysis(nullptr);
    TAcqProviderAmpCurveChartDesigner::BeforeDestruction();
}

// FWatched holds no reference of its own, so the handler comes off before FAnalysis is replaced
// and the old object may go. Setting the same analysis again is allowed: the handler is removed
// and added once, and the charts are refreshed.
void TCyclingAmpCurveDesigner::SetAnalysis(QuantModel::IBaseQuantAnalysis* analysis) {
    if (FWatched) FWatched->RemoveModifiedHandler(HandlerOf(this));
    FWatched = nullptr;
    FAnalysis = Intf<QuantModel::IBaseQuantAnalysis>(analysis);
    if (Intf<BaseStore::IEMRoot> root = FAnalysis ? Rtl::Supports<BaseStore::IEMRoot>(FAnalysis) : nullptr) {
        root->AddModifiedHandler(HandlerOf(this));
        FWatched = root.get();
    }
    DataChanged();
    SetupDesigns();
}

Intf<BaseModel::IAcquisitionProvider> TCyclingAmpCurveDesigner::GetAcquisitionProvider() {
    return FAnalysis ? FAnalysis->GetAcquisitionProvider() : nullptr;
}

// The index is not used: all curves of the chart show the analysis's one ratio.
Intf<BaseModel::IChannelRatio> TCyclingAmpCurveDesigner::GetChannelRatio(std::int32_t) {
    return FAnalysis ? FAnalysis->GetChannelRatio() : nullptr;
}

// Answers -1 when there is no analysis or it gives no program information.
std::int32_t TCyclingAmpCurveDesigner::GetSelectedProgramNumber() {
    Intf<AnalysisModel::IProgramAware> info = FAnalysis ? FAnalysis->GetProgramInfo() : nullptr;
    return info ? info->GetSelectedProgram() : -1;
}

std::int32_t TCyclingAmpCurveDesigner::GetSamplePosition(std::int32_t index) {
    Intf<BaseModel::IEMSamplePosition> sample = SamplePositionInfo(index);
    return sample ? sample->GetPosition() : -1;
}

void TCyclingAmpCurveDesigner::BeforePlotFluor(std::vector<double>& ys, std::vector<double>& xs, std::int32_t index) {
    TAcqProviderAmpCurveChartDesigner::BeforePlotFluor(ys, xs, index);
    // Runs after the base's step, so the baseline is taken from the values as the base leaves
    // them. Only ys is changed, in place; the cycles in xs stay.
    BaseModel::uZDutils::AdjustBaseline(ys, CyclingBackgroundStart, CyclingBackgroundStop);
}

// Without a link, an analysis or settings the base's setup stands alone. Otherwise the link's
// settings get the analysis's channel count and ratio, which is why a changed ratio needs
// SetupDesigns and not just new data.
void TCyclingAmpCurveDesigner::SetupDesign(IDesignerLink* link) {
    TAcqProviderAmpCurveChartDesigner::SetupDesign(link);
    Intf<BaseViews::IChartSettings> settings = link && FAnalysis ? link->GetSettings() : nullptr;
    if (!settings) return;
    settings->SetZSelectionListSize(FAnalysis->GetChannelCount());
    AssignChannelRatio(settings->GetChannelRatio().get(), FAnalysis->GetChannelRatio().get());
}

void TCyclingAmpCurveDesigner::HandleSampleObjListModified(Rtl::TObject* sender, std::int32_t kind, std::int32_t row,
                                                           std::int32_t column, Rtl::IInterface* changed) {
    // A cursor move leaves the data as it is; anything else may have changed which samples are drawn.
    if (kind != ViewKit::sckCursorMoved) GetCycleData();
    TAcqProviderAmpCurveChartDesigner::HandleSampleObjListModified(sender, kind, row, column, changed);
}

void TCyclingAmpCurveDesigner::HandleAnalysisModified(Rtl::TObject*, BaseStore::IEMRoot* target,
                                                      const std::string& propertyName,
                                                      BaseStore::TModificationType type) {
    // Notices can name another object as their target; only those about the watched analysis
    // itself count.
    if (!FWatched || target != FWatched) return;
    // A new ratio, or a template that may bring one, changes both the data and the links'
    // settings. Colour compensation, handled below, changes only the data, so the designs are not
    // set up again.
    if (type == BaseStore::mtTemplateApplied || (type == BaseStore::mtUpdate &&
                                                 (propertyName == "Numerator" || propertyName == "Denominator"))) {
        DataChanged();
        SetupDesigns();
    } else if (type == BaseStore::mtUpdate && propertyName == "ColorCompensation") {
        DataChanged();
    }
}

namespace {
const Rtl::TClassRegistrar RegisterCyclingCharts(TCyclingAmpCurveDesigner::StaticClass());
} // namespace

} // namespace QuantViews
