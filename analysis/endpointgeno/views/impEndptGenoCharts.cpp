/*
 * Draws the endpoint genotyping charts and stores the scatter plot's point preferences. The
 * fluorescence history takes its baseline from the analysis and passes program list and axis
 * changes on to the settings of each active link. The scatter plot turns each row of a list source
 * into a series, placed by the analysis's end-point fluorescence and shaped by the sample's call.
 * It needs both an analysis and a list before it has points, and it subscribes to both so that it
 * can rescale or refresh. Set-up fixes the axes and then scales them, and destruction first drops
 * both subscriptions.
 */
#include "analysis/endpointgeno/views/impEndptGenoCharts.h"

#include "model/intDUDuvModel.h"
#include "platform/ui/chartkit/Chart.h"

#include <algorithm>

namespace EndpointGenoViews {

using namespace BaseViews;
using BaseModel::IChartPointProperty;
using BaseModel::IEMSamplePosition;
using BaseRuntime::IIntfPersistent;
using BaseRuntime::IQblStreamable;
using EndpointGenoModel::IEndptGenoAnalysisSample;
using Rtl::Intf;

// ---- Fluorescence history

TEndptGenoFluorHistDesigner::TEndptGenoFluorHistDesigner(Rtl::TComponent* owner) : TFluorHistDesigner(owner) {
    SetChartBarClass("TFluorHistChartBar");
}

bool TEndptGenoFluorHistDesigner::DisableBaseline() {
    // The analysis's answer replaces the base class's rule; the base is asked only while no
    // analysis is set.
    return FAnalysis ? !FAnalysis->BaselineAvailable() : TFluorHistDesigner::DisableBaseline();
}

bool TEndptGenoFluorHistDesigner::UseBaseline(IDesignerLink* link, std::int32_t) {
    // Availability comes first: a link whose settings ask for the baseline still gets none when
    // DisableBaseline says so. A null link or missing settings also means no baseline.
    if (DisableBaseline()) return false;
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    return settings && settings->GetUseBaseLine();
}

void TEndptGenoFluorHistDesigner::GetExternalBaseline(std::int32_t position, const BaseStore::TFloatMatrix& matrix,
                                                      BaseStore::TFloatArray& baseline) {
    if (!FAnalysis) {
        // The output is emptied, so the caller can't go on with values left from an earlier
        // position.
        baseline.clear();
        return;
    }
    baseline = FAnalysis->GetBaselineCorrectionArray(position, matrix);
}

// Calls f for each active link whose settings support IFluorHistSettings. Null links and links
// with other settings are skipped, and a null link list ends the loop before its first pass. The
// program and axis methods below all go through here, so a change reaches the links in their list
// order.
template <class F>
void TEndptGenoFluorHistDesigner::ForEachHistSettings(F&& f) {
    Intf<IDesignerLinkList> links = GetActiveLinks();
    for (std::int32_t i = 0; links && i < links->GetCount(); ++i) {
        Intf<IDesignerLink> link = links->GetLink(i);
        Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
        if (Intf<IFluorHistSettings> hist = settings ? Rtl::Supports<IFluorHistSettings>(settings) : nullptr) f(*hist);
    }
}

void TEndptGenoFluorHistDesigner::AddProgram(bool cycling, bool temperature, std::int32_t programNo,
                                             const std::string& name, bool selected) {
    // Each call is passed on without a check here for an entry that is already present.
    ForEachHistSettings([&](IFluorHistSettings& s) { s.AddProgram(cycling, temperature, programNo, name, selected); });
}

void TEndptGenoFluorHistDesigner::ClearPrograms() {
    ForEachHistSettings([](IFluorHistSettings& s) { s.GetPrograms()->Clear(); });
}

void TEndptGenoFluorHistDesigner::SetProgramSelection(std::int32_t index, bool selected) {
    ForEachHistSettings([&](IFluorHistSettings& s) {
        TProgramCollection* programs = s.GetPrograms();
        // The range is tested per link, because each link's settings hold their own program list.
        // With three entries, index 2 selects the last one and index 3 changes nothing.
        if (index >= 0 && index < programs->Count()) programs->Items(index).SetSelected(selected);
    });
}

void TEndptGenoFluorHistDesigner::updateAxisType(TFluorHxAxis axis) {
    ForEachHistSettings([&](IFluorHistSettings& s) { s.SetAxisType(axis); });
}

// ---- Scatter plot

namespace {
// Adding and removing both use this binding, so the handler handed over for removal matches the
// one that was registered.
BaseStore::TModificationEvent AnalysisHandlerOf(TEndptGenoScatterDesigner* d) {
    return BaseStore::TModificationEvent::Bind<&TEndptGenoScatterDesigner::HandleAnalysisChanged>(d);
}

// The list source's change kind that only tells a changed selection.
constexpr std::int32_t SelectionChangeKind = 7;

ChartKit::TPointerStyle CallPointStyle(EndpointGenoModel::TEndptGenoCall call) {
    using namespace EndpointGenoModel;
    // The diamond is set before the switch, so the unknown and none calls keep it, as would a
    // value outside the listed ones.
    std::int32_t style = BaseModel::psDiamond;
    switch (call) {
    case epgcWT: style = BaseModel::psTriangle; break;
    case epgcHet: style = BaseModel::psLeftTriangle; break;
    case epgcVar: style = BaseModel::psDownTriangle; break;
    case epgcNeg: style = BaseModel::psCircle; break;
    case epgcUnknown:
    case epgcNone: break;
    }
    return TTeeChartConverter::ConvertPointStyle(style);
}
} // namespace

TEndptGenoScatterDesigner::TEndptGenoScatterDesigner(Rtl::TComponent* owner) : TPointsDesigner(owner) {
    // Must be set before the watch is added to a source, since both of its callbacks go through
    // Owner without testing it.
    FWatch.Owner = this;
}

void TEndptGenoScatterDesigner::BeforeDestruction() {
    // Passing null to the two setters removes the handlers. Without this the analysis and the list
    // source would keep pointers to a destroyed designer.
    SetAnalysis(nullptr);
    SetSampleObjectList(nullptr);
    TPointsDesigner::BeforeDestruction();
}

void TEndptGenoScatterDesigner::SetAnalysis(IEndptGenoAnalysis* value) {
    // Setting the same analysis again returns here, so the handler isn't registered twice.
    if (value == FAnalysis.get()) return;
    // FWatched is a plain pointer into the object that FAnalysis holds, so the handler is removed
    // before FAnalysis lets go of the old analysis.
    if (FWatched) FWatched->RemoveModifiedHandler(AnalysisHandlerOf(this));
    FWatched = nullptr;
    FAnalysis = Intf<IEndptGenoAnalysis>(value);
    // An analysis without IEMRoot is still accepted and drawn, but its changes aren't followed and
    // FWatched stays null.
    if (Intf<BaseStore::IEMRoot> root = FAnalysis ? Rtl::Supports<BaseStore::IEMRoot>(FAnalysis) : nullptr) {
        root->AddModifiedHandler(AnalysisHandlerOf(this));
        FWatched = root.get();
    }
}

void TEndptGenoScatterDesigner::SetSampleObjectList(IEMListObjectSource* list) {
    if (list == FList) return;
    if (FList)
        if (ViewKit::TQblObjectSource* source = FList->GetSourceObject()) source->RemoveNotifiee(&FWatch);
    // The list is held without ownership. The watch's SourceFreed sets FList back to null when the
    // source goes away, after which the designer counts no rows.
    FList = list;
    if (FList)
        if (ViewKit::TQblObjectSource* source = FList->GetSourceObject()) source->AddNotifiee(&FWatch);
}

std::int32_t TEndptGenoScatterDesigner::GetSampleCount() {
    ViewKit::TQblObjectSource* source = FList ? FList->GetSourceObject() : nullptr;
    return source ? source->GetRowCount() : 0;
}

// Coordinates come from the analysis, so a list of five rows still gives zero points until an
// analysis is set.
std::int32_t TEndptGenoScatterDesigner::GetPointsCount() { return FAnalysis ? GetSampleCount() : 0; }

Intf<IEMSamplePosition> TEndptGenoScatterDesigner::SamplePositionInfo(std::int32_t index) {
    ViewKit::TQblObjectSource* source = FList ? FList->GetSourceObject() : nullptr;
    if (!source || index < 0 || index >= source->GetRowCount()) return nullptr;
    Intf<Rtl::IInterface> row = source->GetRowObject(index);
    return row ? Rtl::Supports<IEMSamplePosition>(row) : nullptr;
}

std::string TEndptGenoScatterDesigner::GetPointsName(std::int32_t index) {
    Intf<IEMSamplePosition> position = SamplePositionInfo(index);
    // A position string "A1" and the name "Control" give "A1: Control"; a row without a position
    // gives an empty name.
    return position ? position->GetPosAsStr() + ": " + position->GetName() : std::string();
}

void TEndptGenoScatterDesigner::GetPointSettings(std::int32_t, BaseModel::IAppProperty* appProperty,
                                                 Intf<IChartPointProperty>& property) {
    // The property is looked up by interface, and its one settings object serves every point, so
    // the index is not used.
    Intf<BaseModel::IAppProperty> found = FindChartProperty(appProperty, IScatterChartProperty::IID);
    if (Intf<IScatterChartProperty> scatter = found ? Rtl::Supports<IScatterChartProperty>(found) : nullptr) {
        property = scatter->GetSampleScatterSettings();
        return;
    }
    // No preferences: the points keep the look of their calls (the base would refuse to draw at all).
    property = nullptr;
}

void TEndptGenoScatterDesigner::BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    Intf<IEMSamplePosition> position = SamplePositionInfo(index);
    Intf<IEndptGenoAnalysisSample> sample;
    // The sample is found by the row's position, not by its row index, so the order of the rows
    // doesn't matter: row 0 with position 17 shows the sample at position 17. Negative positions
    // are not looked up.
    if (FAnalysis && position && position->GetPosition() >= 0)
        sample = FAnalysis->GetEndptGenoSampleByPosition(position->GetPosition());
    if (sample) {
        // Clearing first keeps a rebuilt series at a single point. Wt goes to X and Mut to Y,
        // which must agree with the axis titles in DoDisplayDesign and the limits in
        // UpdateScaling.
        series->Clear();
        series->Add(sample->GetPeakWtFluor(), sample->GetPeakMutFluor());
    } else {
        TPointsDesigner::BuildPoints(index, series, link);
    }
    // The selection list may be shorter than the row list, so the index is checked against its
    // count first. Points beyond its end, or without a link, are drawn as unselected.
    Intf<ISelectionList> selections = link ? link->GetSelections() : nullptr;
    if (selections && index < selections->GetXItemCount() && selections->GetXItemSelected(index))
        SetSelectedPointStyle(index, series);
    else
        SetUnselectedPointStyle(index, series);
}

void TEndptGenoScatterDesigner::SetupPointStyle(std::int32_t index, ChartKit::TChartSeries* series) {
    Intf<IEMSamplePosition> position = SamplePositionInfo(index);
    // The call is read from the row object itself, not looked up in the analysis as in
    // BuildPoints. A row that isn't an analysis sample keeps the shape and colour its series
    // already has.
    Intf<IEndptGenoAnalysisSample> sample = position ? Rtl::Supports<IEndptGenoAnalysisSample>(position) : nullptr;
    if (!sample) return;
    series->PointerStyle = CallPointStyle(sample->GetCall());
    const std::int32_t at = position->GetPosition();
    // The double remainder keeps the index within 0 to 11 even for a negative position: 14 gives
    // 2, and -1 gives 11. A sample decorator, when there is one, overrides this colour.
    std::int32_t color = BaseModel::DefaultColors[((at % 12) + 12) % 12];
    if (Intf<BaseModel::ISampleDecorationAware> decorators = GetSampleDecorators())
        color = decorators->GetSampleColorByPosition(at);
    series->Color = color;
    series->Pen.Color = color;
}

// Selection shows only in the fill, the outline and the size; shape and colour come from
// SetupPointStyle in both states.
void TEndptGenoScatterDesigner::SetSelectedPointStyle(std::int32_t index, ChartKit::TChartSeries* series) {
    if (!series) return;
    SetupPointStyle(index, series);
    series->PointerPenVisible = false;
    series->PointerFilled = true;
    series->PointerSize = 4;
}

// Sets the same three pointer properties as the selected style, so a point that is deselected
// loses its fill and its larger size.
void TEndptGenoScatterDesigner::SetUnselectedPointStyle(std::int32_t index, ChartKit::TChartSeries* series) {
    if (!series) return;
    SetupPointStyle(index, series);
    series->PointerPenVisible = true;
    series->PointerFilled = false;
    series->PointerSize = 3;
}

void TEndptGenoScatterDesigner::updatePointSettings(std::int32_t, ChartKit::TChartSeries* series,
                                                    IChartPointProperty*) {
    if (series) series->Pen.Style = ChartKit::psSolid;
}

void TEndptGenoScatterDesigner::DoDisplayDesign(IDesignerLink* link) {
    TPointsDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart || !FAnalysis) return;
    // A missing ratio gives an empty name, so the title then reads "Fluorescence ()"; a numerator
    // "FAM" gives "Fluorescence (FAM)".
    auto numerator = [](const Intf<BaseModel::IChannelRatio>& ratio) {
        return ratio ? ratio->NumeratorAsString() : std::string();
    };
    chart->LeftAxis().Title.Text = "Fluorescence (" + numerator(FAnalysis->GetMutChannelRatio()) + ")";
    chart->BottomAxis().Title.Text = "Fluorescence (" + numerator(FAnalysis->GetWtChannelRatio()) + ")";
    chart->LeftAxis().ValueFormat = "0.000";
    chart->BottomAxis().ValueFormat = "0.000";
}

void TEndptGenoScatterDesigner::SetupDesign(IDesignerLink* link) {
    TPointsDesigner::SetupDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    chart->Title.Text = "Endpoint Fluorescence Scatter Plot";
    for (ChartKit::TChartAxis* axis : {&chart->LeftAxis(), &chart->BottomAxis()}) {
        // With automatic scaling off, the limits set by UpdateScaling at the end of this method
        // hold. The start and end positions leave a small margin at both ends of each axis.
        axis->Automatic = false;
        axis->StartPosition = 2;
        axis->EndPosition = 98;
    }
    UpdateScaling(link);
}

void TEndptGenoScatterDesigner::UpdateScaling(IDesignerLink* link) {
    if (!FAnalysis || !link) return;
    Intf<IZDDesignedChart> designed = link->GetChart();
    ChartKit::TCustomChart* chart = designed ? designed->GetChartObject() : nullptr;
    if (!chart) return;
    Intf<BaseModel::IAppProperty> found = FindChartProperty(designed.get(), BaseModel::IChartAxisScaleProperty::IID);
    Intf<BaseModel::IChartAxisScaleProperty> scale =
        found ? Rtl::Supports<BaseModel::IChartAxisScaleProperty>(found) : nullptr;
    // Without a stored scale the axes take the data's range: the set-up has switched automatic scaling off, so
    // leaving them alone would keep every point outside the plot.
    const bool stored = scale && scale->GetX() && scale->GetY();
    // The X scale's automatic flag decides for both axes.
    if (!stored || scale->GetX()->GetAutoScale()) {
        // Both axes share one range, so equal fluorescence has equal length on each. Wt from 0.2
        // to 1.5 and Mut from 0.1 to 2.0 give 0.1 to 2.0 on both.
        const double low = std::min(FAnalysis->GetWtMinFluor(), FAnalysis->GetMutMinFluor());
        const double high = std::max(FAnalysis->GetWtMaxFluor(), FAnalysis->GetMutMaxFluor());
        // An empty or reversed range leaves the axes as they are. The negated form also catches a
        // NaN limit, which "low >= high" would let through.
        if (!(low < high)) return;
        chart->BottomAxis().SetMinMax(low, high);
        chart->LeftAxis().SetMinMax(low, high);
        return;
    }
    chart->BottomAxis().SetMinMax(scale->GetX()->GetMinimum(), scale->GetX()->GetMaximum());
    chart->LeftAxis().SetMinMax(scale->GetY()->GetMinimum(), scale->GetY()->GetMaximum());
}

void TEndptGenoScatterDesigner::HandleAnalysisChanged(Rtl::TObject*, BaseStore::IEMRoot*,
                                                      const std::string& propertyName,
                                                      BaseStore::TModificationType type) {
    // Only an update of "Subset" that leaves a subset in place rescales the charts; other changes
    // of the analysis are ignored here.
    if (type != BaseStore::mtUpdate || propertyName != "Subset" || !FAnalysis || !FAnalysis->GetSubset()) return;
    Intf<IDesignerLinkList> links = GetActiveLinks();
    for (std::int32_t i = 0; links && i < links->GetCount(); ++i) UpdateScaling(links->GetLink(i).get());
}

void TEndptGenoScatterDesigner::handleSampleObjectListChange(std::int32_t kind) {
    // A change of selection alone causes no refresh here; any other kind asks each active chart
    // for a delayed one.
    if (kind == SelectionChangeKind) return;
    Intf<IDesignerLinkList> links = GetActiveLinks();
    for (std::int32_t i = 0; links && i < links->GetCount(); ++i)
        if (Intf<IZDDesignedChart> chart = links->GetLink(i)->GetChart()) chart->DelayedRefresh(true);
}

// ---- Scatter chart property

void TScatterChartProperty::Constructed() {
    Rtl::TClass cls = &TChartPointProperty::StaticClass();
    Intf<BaseStore::IEMRoot> made;
    // The loaded experiment model creates the settings as one of its own objects. Without a model
    // they are created directly from the class, so the property can be used on its own.
    if (BaseModel::intDUDuvModelSvc::ExpModelIsLoaded())
        made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(cls, AsEMRoot(), "");
    else if (auto* object = dynamic_cast<TEMRoot*>(cls->Create()))
        made = Intf<BaseStore::IEMRoot>(object->AsEMRoot());
    FSettings = made ? Rtl::Supports<IChartPointProperty>(made) : nullptr;
    // Runs after FSettings is filled, so the settings are already in place for any override the
    // base may call, such as DoApplyDefaults.
    TChartBaseProperty::Constructed();
}

void TScatterChartProperty::SetSampleScatterSettings(IChartPointProperty* value) {
    if (!value || value == FSettings.get()) return;
    // The values are copied into the existing settings object instead of replacing it, so
    // references given out by GetSampleScatterSettings stay current. Null and the object itself
    // were turned away above.
    Rtl::As<IIntfPersistent>(FSettings)->AssignIntf(Rtl::As<IIntfPersistent>(Intf<IChartPointProperty>(value)).get());
    Modified(AsEMRoot(), ScatterSettingsKey, BaseStore::mtUpdate);
}

void TScatterChartProperty::DoApplyDefaults(bool notify) {
    TChartBaseProperty::DoApplyDefaults(notify);
    if (FSettings) FSettings->ApplyDefaults(notify);
}

void TScatterChartProperty::Assign(Rtl::TPersistent* source) {
    TChartBaseProperty::Assign(source);
    // A source of another class contributes only what the base Assign takes from it; the point
    // settings then stay unchanged.
    if (auto* src = dynamic_cast<TScatterChartProperty*>(source)) {
        Rtl::As<IIntfPersistent>(FSettings)->AssignIntf(Rtl::As<IIntfPersistent>(src->FSettings).get());
        Modified(AsEMRoot(), "", BaseStore::mtUpdate);
    }
}

bool TScatterChartProperty::Equals(IIntfPersistent* other) {
    if (!TChartBaseProperty::Equals(other)) return false;
    auto* o = other ? dynamic_cast<TScatterChartProperty*>(other->GetAsObject()) : nullptr;
    return !o || Rtl::As<IIntfPersistent>(FSettings)->Equals(Rtl::As<IIntfPersistent>(o->FSettings).get());
}

void TScatterChartProperty::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartBaseProperty::SaveToStream(writer, owner);
    // The settings follow the base class's data under ScatterSettingsKey. LoadFromStream reads in
    // the same order with the same key, so the two methods must change together.
    writer->WriteObject(Rtl::As<IQblStreamable>(FSettings).get(), this, ScatterSettingsKey);
}

void TScatterChartProperty::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                           std::uint16_t version) {
    TChartBaseProperty::LoadFromStream(reader, owner, version);
    // Reads into the settings object made in Constructed, so it must exist before loading. The
    // version is used only by the base class.
    reader->ReadObject(Rtl::As<IQblStreamable>(FSettings).get(), this, ScatterSettingsKey);
    // Points hidden by an older preference would leave the plot empty with nothing to switch them on.
    FSettings->SetVisible(true);
}

namespace {
const Rtl::TClassRegistrar RegisterClasses[] = {
    Rtl::TClassRegistrar(TScatterChartProperty::StaticClass()),
    Rtl::TClassRegistrar(TEndptGenoScatterDesigner::StaticClass()),
    Rtl::TClassRegistrar(TEndptGenoFluorHistDesigner::StaticClass()),
};

// Ties the registration to the lifetime of a static object: the chart property is registered at
// start-up and removed when statics are destroyed, so the registry keeps no entry beyond that.
struct TScatterPropertyRegistration {
    TScatterPropertyRegistration() {
        ChartRegistry()->RegisterChartProperty(ScatterChartName, &TScatterChartProperty::StaticClass(),
                                               IScatterChartProperty::IID);
    }
    ~TScatterPropertyRegistration() { ChartRegistry()->UnregisterChartProperty(ScatterChartName); }
};
// Defined after RegisterClasses, and statics of one source file are initialised in order, so the
// class registrars run before the chart property is registered. Destruction runs in reverse.
const TScatterPropertyRegistration Registration;
} // namespace

} // namespace EndpointGenoViews
