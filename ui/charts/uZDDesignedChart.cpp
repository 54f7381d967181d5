// Designed chart, designers and links: wiring, notification paths, current link, deferred refresh, the display
// pipeline, rubber-band selection, chart bars and the chart's application property.

#include "ui/charts/uZDDesignedChart.h"

#include "ui/charts/impZDChartBaseProperties.h"

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/rtl/Exceptions.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace BaseViews {

using BaseRuntime::NelkoES_Warning;
using BaseStore::mtUpdate;
using Rtl::Intf;

namespace {

// Replaces the first "%s" by plain text substitution, so a percent sign inside the argument does
// no harm. A format without "%s" comes back unchanged, and a second "%s" would stay in the text.
std::string Fmt1(const char* format, const std::string& arg) {
    std::string s = format;
    const std::size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, arg);
    return s;
}

// The text is cut at 255 characters, the buffer size less the terminator. The format must take
// exactly two integers, in the order a, b.
std::string Fmt2(const char* format, std::int32_t a, std::int32_t b) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// Cross-casts from the interface to the component behind it. Nil comes back for a nil interface or
// for an object that is no component; callers then skip the free notification, which needs a
// component.
UiKit::TUiComponent* ComponentOf(Rtl::IInterface* intf) { return intf ? dynamic_cast<UiKit::TUiComponent*>(intf) : nullptr; }

// Builds the handler from method and adapter. SetSettings uses it for adding as well as for
// removing, so the pair given to both calls stays the same.
BaseStore::TModificationEvent SettingsHandlerOf(TDesignerLinkAdapter* a) {
    return BaseStore::TModificationEvent::Bind<&TDesignerLinkAdapter::SettingsModified>(a);
}

// The same pairing for the chart's own handler: SetAppProperty adds and removes it through this
// one helper.
BaseStore::TModificationEvent AppHandlerOf(TBaseDesignedChart* c) {
    return BaseStore::TModificationEvent::Bind<&TBaseDesignedChart::AppPropertyModified>(c);
}

BaseStore::TAppRefreshObserver RefreshObserverOf(TBaseDesignedChart* c) {
    return BaseStore::TAppRefreshObserver::Of<&TBaseDesignedChart::AppPropertyRefresh>(c);
}

} // namespace

// ---- Adapter

void TDesignerLinkAdapter::SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index,
                                           bool selected) {
    // The link clears FOwner in its destructor, so a notification that still reaches the adapter
    // after that ends here.
    if (FOwner) FOwner->SelectedChanged(list, dimension, index, selected);
}

void TDesignerLinkAdapter::SettingsModified(Rtl::TObject*, IEMRoot* target, const std::string& propertyName,
                                            TModificationType type) {
    // Passes the link's current settings on rather than the sender, and drops the change once the
    // link has no settings.
    if (FOwner && FOwner->GetSettings()) FOwner->ChartSettingsChanged(FOwner->GetSettings().get(), target, propertyName, type);
}

// ---- Link

TDesignerLink::TDesignerLink(TDesignerLinkList* collection)
    : FCollection(collection), FAdapter(Rtl::New<TDesignerLinkAdapter>()) {
    // The adapter is what gets registered with selection lists and settings, in place of the link.
    // It points back to the link, so the destructor has to cut this connection before the link is
    // gone.
    FAdapter->SetOwner(this);
}

// Leaves the chart as current link first, while designer and selections are still there for the
// chart to detach. The adapter loses its owner last, because the setters above still need it to
// unsubscribe.
TDesignerLink::~TDesignerLink() {
    TBaseDesignedChart* chart = Chart();
    // The test for >= 0 matters for a link outside the collection: its index is -1, which would
    // otherwise equal the -1 of a chart without a current link.
    if (chart && chart->GetLinkIndex() >= 0 && chart->GetLinkIndex() == GetIndex()) chart->SetLinkIndex(-1);
    SetDesigner(nullptr);
    SetSelections(nullptr);
    SetSettings(nullptr);
    FAdapter->SetOwner(nullptr);
    FAdapter = nullptr;
}

Rtl::HRESULT TDesignerLink::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    return GetInterface(iid, obj) ? Rtl::S_OK : Rtl::E_NOINTERFACE;
}

// Nil once the link has left its collection; the methods here treat that as having no chart to
// notify.
TBaseDesignedChart* TDesignerLink::Chart() const { return FCollection ? FCollection->Owner() : nullptr; }

// The index is searched on each call rather than stored, so it stays right after links before this
// one are deleted.
std::int32_t TDesignerLink::GetIndex() { return FCollection ? FCollection->IndexOf(this) : -1; }

// Turns the index of a series on the chart into the position used for its style and colour.
// Without a handler both are the same number; a handler changes the value in place.
std::int32_t TDesignerLink::ConvertIdxToPos(std::int32_t seriesIndex) {
    std::int32_t value = seriesIndex;
    if (FOnConvertIdxToPos) FOnConvertIdxToPos(this, value);
    return value;
}

Intf<IZDDesignedChart> TDesignerLink::GetChart() {
    TBaseDesignedChart* chart = Chart();
    return chart ? Intf<IZDDesignedChart>(chart->AsDesignedChart()) : nullptr;
}

// Active means being the chart's current link. Both numbers can be -1 at once, for a chart without
// a current link and a link that is in no collection, hence the second test.
bool TDesignerLink::GetIsActive() {
    TBaseDesignedChart* chart = Chart();
    return chart && chart->GetLinkIndex() == GetIndex() && GetIndex() >= 0;
}

std::string TDesignerLink::GetDisplayName() {
    if (FDesigner) return FDesigner->GetDisplayName();
    return "TDesignerLink";
}

// Swaps the designer together with the settings, since the settings' class is chosen by the
// designer. The old designer is fully detached before the new one is stored; if this link is the
// chart's current one, the chart also exchanges its bar and the designer's link registration
// through ActiveDesignerChange.
void TDesignerLink::SetDesigner(IChartDesigner* designer) {
    if (designer == FDesigner.get()) return;
    TBaseDesignedChart* chart = Chart();
    if (FDesigner) {
        // The settings lose their link back before the reference is dropped, since somebody else
        // may still hold them.
        if (FSettings) FSettings->SetDesignerLink(nullptr);
        SetSettings(nullptr);
        if (chart)
            if (UiKit::TUiComponent* c = dynamic_cast<UiKit::TUiComponent*>(FDesigner->GetObjRef()))
                chart->RemoveFreeNotification(c);
        // Has to run while FDesigner still holds the old designer: ActiveDesignerChange asks the
        // chart for its active designer and raises 8028 when there is none.
        if (chart && GetIsActive()) chart->ActiveDesignerChange(UiKit::opRemove);
    }
    FDesigner = Intf<IChartDesigner>(designer);
    if (!FDesigner) return;
    // The designer names the class of its settings and the instance is made through that class. A
    // nil class leads to the same error as a class without the interface, with "nil" as the name.
    Rtl::TClass cls = FDesigner->GetChartSettingsClass();
    Rtl::TObject* made = cls ? cls->Create() : nullptr;
    void* found = nullptr;
    // GetInterface has already counted a reference for the pointer it hands out, so it is adopted
    // rather than counted a second time.
    Intf<IChartSettings> settings = made && made->GetInterface(IChartSettings::IID, &found)
                                        ? Intf<IChartSettings>::Adopt(static_cast<IChartSettings*>(found))
                                        : nullptr;
    // The object made has no interface reference to end its life here, so it is freed by hand. The
    // designer is dropped before the throw, which leaves the link empty instead of holding a
    // designer without settings.
    if (!settings) {
        if (made) made->Free();
        FDesigner = nullptr;
        throw BaseModel::EEMException(Fmt1("Class %s does not support the IChartSettings interface!",
                                           cls ? std::string(cls->ClassName()) : std::string("nil")),
                                      8027, NelkoES_Warning);
    }
    // The link is set before SetSettings, because that calls ApplyDefaults and the settings can
    // then already reach their link.
    settings->SetDesignerLink(this);
    SetSettings(settings.get());
    if (chart)
        if (UiKit::TUiComponent* c = dynamic_cast<UiKit::TUiComponent*>(FDesigner->GetObjRef())) chart->FreeNotification(c);
    // Comes last: AddLink runs the designer's SetupDesign, which reads the link's settings.
    if (chart && GetIsActive()) chart->ActiveDesignerChange(UiKit::opInsert);
}

// Moves the modification handler from the old settings to the new ones and then lets the new ones
// take their defaults from the chart's application property. Without a chart, ApplyDefaults gets
// nil.
void TDesignerLink::SetSettings(IChartSettings* settings) {
    if (settings == FSettings.get()) return;
    if (FSettings)
        if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FSettings)) root->RemoveModifiedHandler(SettingsHandlerOf(FAdapter.get()));
    FSettings = Intf<IChartSettings>(settings);
    if (!FSettings) return;
    if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FSettings)) root->AddModifiedHandler(SettingsHandlerOf(FAdapter.get()));
    TBaseDesignedChart* chart = Chart();
    // GetAppProperty creates the property on first use, so giving a link its settings can bring
    // the chart's application property into being.
    FSettings->ApplyDefaults(chart ? chart->GetAppProperty().get() : nullptr);
}

// Exchanges the list and both registrations that go with it: the chart's free notification, when
// the list is a component, and the adapter's subscription. Each is undone on the old list before
// the reference is replaced.
void TDesignerLink::SetSelections(ISelectionList* list) {
    if (list == FSelections.get()) return;
    TBaseDesignedChart* chart = Chart();
    if (FSelections) {
        if (chart)
            if (UiKit::TUiComponent* c = ComponentOf(FSelections.get())) chart->RemoveFreeNotification(c);
        FSelections->RemoveSubscriber(FAdapter.get());
    }
    FSelections = Intf<ISelectionList>(list);
    if (!FSelections) return;
    if (chart)
        if (UiKit::TUiComponent* c = ComponentOf(FSelections.get())) chart->FreeNotification(c);
    FSelections->AddSubscriber(FAdapter.get());
    // Defaults are applied again because the settings were first filled while the link had another
    // list or none.
    if (FSettings) FSettings->ApplyDefaults(chart ? chart->GetAppProperty().get() : nullptr);
}

// Takes over the designer and the selection list by reference but copies the settings by value.
// The designer has to come first: SetDesigner makes a fresh settings object of the right class,
// and AssignIntf then fills it. When both links already share the designer, the existing settings
// are filled.
void TDesignerLink::Assign(TDesignerLink* source) {
    if (!source) return;
    SetDesigner(source->FDesigner.get());
    SetSelections(source->FSelections.get());
    if (FSettings && source->FSettings) {
        Intf<BaseRuntime::IIntfPersistent> mine = Rtl::Supports<BaseRuntime::IIntfPersistent>(FSettings);
        Intf<BaseRuntime::IIntfPersistent> theirs = Rtl::Supports<BaseRuntime::IIntfPersistent>(source->FSettings);
        if (mine && theirs) mine->AssignIntf(theirs.get());
    }
}

// Resolves the component names kept in Selections_ and Designer_ through the owner of the chart. A
// name that is not found, or whose component lacks the interface, leaves the reference nil; the
// name is cleared either way, so a second call does not search again.
void TDesignerLink::Loaded() {
    TBaseDesignedChart* chart = Chart();
    Rtl::TComponent* owner = chart ? chart->Owner() : nullptr;
    // Without an owner no name can be looked up, so the link is emptied completely.
    if (!owner) {
        SetDesigner(nullptr);
        SetSelections(nullptr);
        SetSettings(nullptr);
        return;
    }
    // The selections are resolved before the designer, so that attaching the designer, which may
    // set up the chart and create its bar, already finds the list in place.
    if (!Selections_.empty()) {
        Rtl::TComponent* found = owner->FindComponent(Selections_);
        Intf<ISelectionList> list = found ? Rtl::Supports<ISelectionList>(static_cast<Rtl::IInterface*>(found)) : nullptr;
        SetSelections(list.get());
        Selections_.clear();
    }
    if (!Designer_.empty()) {
        Rtl::TComponent* found = owner->FindComponent(Designer_);
        Intf<IChartDesigner> designer =
            found ? Rtl::Supports<IChartDesigner>(static_cast<Rtl::IInterface*>(found)) : nullptr;
        SetDesigner(designer.get());
        Designer_.clear();
    }
}

// Called from the chart's Notification while the component goes away. Clearing the reference
// through the setter also undoes the subscriptions and, for the current link's designer, removes
// the chart bar.
void TDesignerLink::ComponentRemoved(UiKit::TUiComponent* component) {
    if (FDesigner && dynamic_cast<UiKit::TUiComponent*>(FDesigner->GetObjRef()) == component) SetDesigner(nullptr);
    else if (FSelections && ComponentOf(FSelections.get()) == component) SetSelections(nullptr);
}

void TDesignerLink::SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index,
                                    bool selected) {
    // A selection list can serve several links; the links that are not current stay silent, so the
    // chart does not react to a design it isn't showing.
    if (!GetIsActive()) return;
    if (TBaseDesignedChart* chart = Chart()) chart->SelectedChanged(list, dimension, index, selected);
    if (FDesigner) FDesigner->SelectedChanged(this, dimension, index, selected);
}

// Path of a settings change: settings, adapter, this method, then the designer and after it the
// chart, which tells its bar. The bar therefore hears of the change when the designer has already
// dealt with it.
void TDesignerLink::ChartSettingsChanged(IChartSettings* settings, IEMRoot* changed, const std::string& propertyName,
                                         TModificationType type) {
    if (!GetIsActive()) return;
    TBaseDesignedChart* chart = Chart();
    if (FDesigner) FDesigner->ChartSettingsChanged(GetChart().get(), settings, changed, propertyName, type);
    if (chart) chart->ChartSettingsChanged(settings, changed, propertyName, type);
}

// ---- Link list

TDesignerLinkList::~TDesignerLinkList() {
    while (!FItems.empty()) Delete(static_cast<std::int32_t>(FItems.size()) - 1);
}

// The new link belongs to the list, which frees it in Delete. It starts without designer,
// selections and settings, and adding it does not make it current.
TDesignerLink* TDesignerLinkList::Add() {
    FItems.push_back(Rtl::New<TDesignerLink>(this));
    return FItems.back();
}

// The index must be valid; it isn't checked against the count here. The link is emptied while it
// still sits in the collection, because its setters need the chart to take back the free
// notifications.
void TDesignerLinkList::Delete(std::int32_t index) {
    TDesignerLink* link = Items(index);
    // The link leaves the chart as current first, then leaves the collection.
    if (FOwner && FOwner->GetLinkIndex() == index) FOwner->SetLinkIndex(-1);
    link->SetDesigner(nullptr);
    link->SetSelections(nullptr);
    link->SetSettings(nullptr);
    FItems.erase(FItems.begin() + index);
    // The current link itself hasn't changed, only its place, so the field is adjusted directly,
    // without the detaching and attaching of SetLinkIndex. With three links and index 2 current,
    // deleting index 0 makes it 1, still the same link.
    if (FOwner && FOwner->GetLinkIndex() > index) FOwner->FLinkIndex--;
    // Cut before Free, so the link's destructor finds no chart and does not try to change the link
    // index again.
    link->FCollection = nullptr;
    link->Free();
}

std::int32_t TDesignerLinkList::IndexOf(const TDesignerLink* link) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == link) return static_cast<std::int32_t>(i);
    return -1;
}

// Gives the first link that holds the designer; a designer used by two links is found at the lower
// index. A failed search sets the index to -1.
bool TDesignerLinkList::Find(IChartDesigner* designer, std::int32_t& index) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->GetDesigner().get() == designer) {
            index = static_cast<std::int32_t>(i);
            return true;
        }
    index = -1;
    return false;
}

// Both sides are compared as IDesignerLink pointers. The cast is needed because an object with
// several bases can have a different address for each of them.
bool TDesignerLinkList::Find(IDesignerLink* link, std::int32_t& index) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (static_cast<IDesignerLink*>(FItems[i]) == link) {
            index = static_cast<std::int32_t>(i);
            return true;
        }
    index = -1;
    return false;
}

void TDesignerLinkList::Loaded() {
    for (TDesignerLink* link : FItems) link->Loaded();
}

// ---- Reverse link list

std::int32_t TReverseLinkList::IndexOf(IDesignerLink* link) {
    for (std::size_t i = 0; i < FLinks.size(); ++i)
        if (FLinks[i].get() == link) return static_cast<std::int32_t>(i);
    return -1;
}

// Doesn't look for duplicates; adding a link twice lists it twice, and Remove then takes out one
// entry.
std::int32_t TReverseLinkList::Add(IDesignerLink* link) {
    FLinks.emplace_back(link);
    return static_cast<std::int32_t>(FLinks.size()) - 1;
}

// Returns the position the link had, or -1 when it was not listed, which RemoveLink uses to decide
// whether DoLinkRemoved runs.
std::int32_t TReverseLinkList::Remove(IDesignerLink* link) {
    const std::int32_t i = IndexOf(link);
    if (i >= 0) FLinks.erase(FLinks.begin() + i);
    return i;
}

// ---- Designer

TChartDesigner::TChartDesigner(Rtl::TComponent* owner)
    : TNamedComponent(owner), FActiveLinks(Rtl::New<TReverseLinkList>()) {}

void TChartDesigner::BeforeDestruction() {
    // Switched off first, so the display and selection paths, which test FActive, do nothing more
    // while the designer is taken down.
    SetActive(false);
    TNamedComponent::BeforeDestruction();
}

// The display name follows the component name for as long as the two are equal. With both
// "Chart1", a rename to "Chart2" changes both; a display name of "Melting" stays. The comparison
// has to be made before the base changes the name.
void TChartDesigner::SetName(const std::string& value) {
    if (value != Name() && FDisplayName == Name()) FDisplayName = value;
    TNamedComponent::SetName(value);
}

// The way from a link to the control to draw on. Nil for a nil link, a link without a chart or a
// chart without a control, so callers test the result once.
ChartKit::TCustomChart* TChartDesigner::ChartOf(IDesignerLink* link) {
    Intf<IZDDesignedChart> chart = link ? link->GetChart() : nullptr;
    return chart ? chart->GetChartObject() : nullptr;
}

// Called by the chart when this designer becomes current, so FActiveLinks holds the links
// currently shown rather than every link that refers to the designer. Set-up is done at once,
// while the drawing is left to the chart's queue.
std::int32_t TChartDesigner::AddLink(IDesignerLink* link) {
    if (!link) return -1;
    const std::int32_t position = FActiveLinks->Add(link);
    DoLinkAdded(link);
    SetupDesign(link);
    if (Intf<IZDDesignedChart> chart = link->GetChart()) chart->DelayedRefresh(true);
    return position;
}

std::int32_t TChartDesigner::RemoveLink(IDesignerLink* link) {
    const std::int32_t position = FActiveLinks->Remove(link);
    if (position >= 0) DoLinkRemoved(link);
    return position;
}

// Closes one level of nested updates; a call without an open update is ignored. With a count of 2
// the first call only lowers it to 1, and the second reaches 0 and does the set-up and drawing
// that were held back meanwhile.
void TChartDesigner::EndUpdate() {
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount > 0) return;
    SetupDesigns();
    DisplayAllDesigns();
}

void TChartDesigner::SetActive(bool value) {
    if (value == FActive) return;
    FActive = value;
    // Switching off just stops further drawing; what the chart shows stays. Switching on asks for
    // a refresh with set-up, since changes may have been skipped in between.
    if (!FActive) return;
    for (std::int32_t i = 0; i < FActiveLinks->GetCount(); ++i)
        if (Intf<IZDDesignedChart> chart = FActiveLinks->GetLink(i)->GetChart()) chart->DelayedRefresh(true);
}

void TChartDesigner::SetAllowSpecialFeatures(bool value) {
    if (value == FAllowSpecialFeatures) return;
    FAllowSpecialFeatures = value;
    // Panning and zooming are granted in SetupDesign, so the set-up has to be repeated and not
    // just the drawing.
    SetupDesigns();
    DisplayAllDesigns();
}

void TChartDesigner::SetIsSimulating(bool value) {
    if (value == FIsSimulating) return;
    FIsSimulating = value;
    DisplayAllDesigns();
}

void TChartDesigner::SetSampleDecorators(ISampleDecorationAware* value) {
    if (value == FSampleDecorators.get()) return;
    FSampleDecorators = Intf<ISampleDecorationAware>(value);
    DisplayAllDesigns();
}

// Hands the new format to the channel ratio of each attached link's settings. Links attached later
// are not reached by this loop, and no redraw is asked for here.
void TChartDesigner::SetDetectionFormat(IDetectionFormat* value) {
    if (value == FDetectionFormat.get()) return;
    FDetectionFormat = Intf<IDetectionFormat>(value);
    for (std::int32_t i = 0; i < FActiveLinks->GetCount(); ++i)
        if (Intf<IChartSettings> settings = FActiveLinks->GetLink(i)->GetSettings())
            if (Intf<IChannelRatio> ratio = settings->GetChannelRatio()) ratio->Initialize(value, true, true);
}

void TChartDesigner::SelectedChanged(IDesignerLink* link, TZDSelDimension dimension, std::int32_t index,
                                     bool selected) {
    if (FActive && !IsUpdating()) DoSelectedChanged(link, dimension, index, selected);
}

// The set-up reads the chart's application property again, and then the settings take over the
// defaults of the given one, which may be nil.
void TChartDesigner::ChartPropertyModified(IDesignerLink* link, IAppProperty* property) {
    SetupDesign(link);
    if (Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr) settings->ApplyDefaults(property);
}

Rtl::TClass TChartDesigner::GetChartEditorClass() { return ChartRegistry()->GetChartEditorClass("BaseChart"); }

// A bar is described by its own X label, because one bar series can hold many labelled values;
// other kinds use the series title. A bar part with a point index outside the series also falls
// back to the title.
std::string TChartDesigner::GetSeriesHint(const ChartKit::TChartClickedPart& part) {
    if (!part.ASeries) return {};
    if (part.ASeries->Kind() == ChartKit::skBar && part.PointIndex >= 0 && part.PointIndex < part.ASeries->Count())
        return part.ASeries->XLabel(part.PointIndex);
    return part.ASeries->Title;
}

// False means there are no decorators and the info was left untouched, so the series keeps its own
// look. The position is the converted one, not the series index.
bool TChartDesigner::GetSeriesSettings(IDesignerLink*, std::int32_t position, TSeriesInfo& info) {
    if (!FSampleDecorators) return false;
    info.LineStyle = static_cast<std::uint8_t>(FSampleDecorators->GetLineStyle(position));
    info.LineWidth = FSampleDecorators->GetLineWidth(position);
    // The sample's pointer styles and the chart pack's run in the same order.
    info.PointStyle = static_cast<std::uint8_t>(FSampleDecorators->GetPointStyle(position));
    info.Color = FSampleDecorators->GetSampleColorByPosition(position);
    return true;
}

// Second say on the colour, after GetSeriesSettings. On false the colour parameter keeps its
// value; clNone from the decorators counts as having no colour to offer.
bool TChartDesigner::SetSeriesColor(std::int32_t, std::int32_t position, const std::string&, std::int32_t& color) {
    if (!FSampleDecorators) return false;
    const std::int32_t c = FSampleDecorators->GetSampleColorByPosition(position);
    if (c == ChartKit::clNone) return false;
    color = c;
    return true;
}

// The pen and the series body get the same colour. Pointers are switched on for line series only;
// the other kinds keep their pointer settings.
void TChartDesigner::AssignSeriesInfoToSeries(const TSeriesInfo& info, ChartKit::TChartSeries* series) {
    series->Pen.Style = static_cast<ChartKit::TPenStyle>(info.LineStyle);
    series->Pen.Color = info.Color;
    series->Color = info.Color;
    series->Pen.Width = info.LineWidth;
    if (series->Kind() == ChartKit::skLine) {
        series->PointerVisible = true;
        series->PointerStyle = static_cast<ChartKit::TPointerStyle>(info.PointStyle);
    }
}

ChartKit::TChartSeries* TChartDesigner::CreateSeries(IDesignerLink* link, ChartKit::TSeriesKind kind, bool beginUpdate,
                                                     const std::string& title) {
    // Kinds other than bar, point and colour grid become a line series.
    ChartKit::TChartSeries* series = kind == ChartKit::skBar         ? static_cast<ChartKit::TChartSeries*>(new ChartKit::TBarSeries)
                                     : kind == ChartKit::skPoint     ? static_cast<ChartKit::TChartSeries*>(new ChartKit::TPointSeries)
                                     : kind == ChartKit::skColorGrid ? static_cast<ChartKit::TChartSeries*>(new ChartKit::TColorGridSeries)
                                                                     : new ChartKit::TLineSeries;
    return CreateSeries(link, series, beginUpdate, title);
}

// Adds the series to the link's chart, titles it and styles it. The series must be on the chart
// before it is styled, since its index there leads to the position in the decorators. Without a
// chart the index is 0 and the series is returned unattached.
ChartKit::TChartSeries* TChartDesigner::CreateSeries(IDesignerLink* link, ChartKit::TChartSeries* series,
                                                     bool beginUpdate, const std::string& title) {
    ChartKit::TCustomChart* chart = ChartOf(link);
    // Opened before the series joins the chart and not closed here: a caller that passes true has
    // to end the update after adding its points.
    if (beginUpdate) series->BeginUpdate();
    if (chart) chart->AddSeries(series);
    series->Title = title;
    const std::int32_t seriesIndex = chart ? chart->SeriesIndexOf(series) : 0;
    Intf<IZDDesignedChart> designed = link ? link->GetChart() : nullptr;
    Intf<IDesignerLink> current = designed ? designed->GetActiveLink() : nullptr;
    // The translation comes from the chart's current link. With no current link the series index
    // itself is used as the position.
    const std::int32_t position = current ? current->ConvertIdxToPos(seriesIndex) : seriesIndex;
    TSeriesInfo info;
    if (GetSeriesSettings(link, position, info)) AssignSeriesInfoToSeries(info, series);
    std::int32_t color = series->Color;
    // Runs after the info was assigned, so this colour wins for the series body, while the pen
    // keeps the colour from the info.
    if (SetSeriesColor(seriesIndex, position, title, color)) series->Color = color;
    return series;
}

void TChartDesigner::DisplayAllDesigns() {
    if (!FActive || IsUpdating()) return;
    for (std::int32_t i = 0; i < FActiveLinks->GetCount(); ++i) DisplayDesign(FActiveLinks->GetLink(i).get(), false);
}

// Draws one link, provided the designer is active, not in an update and not loading, and the chart
// is displayed. Force lifts just the loading condition; an inactive designer or a hidden chart
// stays undrawn even then.
void TChartDesigner::DisplayDesign(IDesignerLink* link, bool force) {
    if (!FActive || IsUpdating() || (Loading && !force) || !link) return;
    Intf<IZDDesignedChart> chart = link->GetChart();
    if (!chart || !chart->GetIsDisplayed()) return;
    DoBeforeDisplayDesign(link);
    try {
        DoDisplayDesign(link);
    } catch (...) {
        // The after step also runs when drawing fails, so whatever the before handler opened can
        // be closed; the exception then goes on to the caller.
        DoAfterDisplayDesign(link);
        throw;
    }
    DoAfterDisplayDesign(link);
}

void TChartDesigner::DoBeforeDisplayDesign(IDesignerLink* link) {
    if (BeforeDisplayDesign) BeforeDisplayDesign(this, link);
}

void TChartDesigner::DoAfterDisplayDesign(IDesignerLink* link) {
    if (AfterDisplayDesign) AfterDisplayDesign(this, link);
}

// The base drawing starts from an empty chart: the series are freed, so pointers to them kept from
// an earlier drawing are no longer valid afterwards. Descendants build their series on top of
// this.
void TChartDesigner::DoDisplayDesign(IDesignerLink* link) {
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    chart->FreeAllSeries();
    for (int i = 0; i < chart->AxisCount(); ++i) {
        ChartKit::TChartAxis& axis = chart->Axis(i);
        axis.LabelStyle = ChartKit::lsAuto;
        // Each label the chart draws passes through the designer of the last drawing.
        axis.OnGetLabel = [this](ChartKit::TChartAxis& a, double value, std::string& text) {
            handleCustomAxisLabel(a, value, text);
        };
    }
}

// Copies the model's scale to the axis; without a scale the axis stays as it is.
void TChartDesigner::updateAxis(ChartKit::TChartAxis& axis, IChartAxisScale* scale) {
    if (!scale) return;
    axis.Minimum = scale->GetMinimum();
    axis.Maximum = scale->GetMaximum();
    axis.Automatic = scale->GetAutoScale();
    axis.Increment = scale->GetIncrement();
}

// Brings the chart to a known state in two layers: first fixed defaults, then the application
// property's values over them. The order matters, because defaults set afterwards would wipe out
// what the user configured. It draws no series; that is left to DisplayDesign.
void TChartDesigner::SetupDesign(IDesignerLink* link) {
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (chart) {
        chart->ScrollMouseButton = ChartKit::mbLeft;
        chart->AllowPanning = FAllowSpecialFeatures ? ChartKit::pmBoth : ChartKit::pmNone;
        chart->View3DWalls = true;
        for (int i = 0; i < chart->AxisCount(); ++i) {
            ChartKit::TChartAxis& axis = chart->Axis(i);
            axis.MinorTicksPen.Visible = false;
            axis.TicksPen.Visible = false;
            axis.LabelsSize = 0;
            // Reset because another designer may have left the axis logarithmic; a design that
            // wants this must set it after the base set-up.
            axis.Logarithmic = false;
        }
        ChartKit::TChartAxis& left = chart->LeftAxis();
        left.TitleSize = 0;
        left.StartPosition = 6;
        left.EndPosition = 94;
        left.AxisPen.Visible = true;
        left.GridPen.Visible = true;
        left.PositionPercent = 0;
        left.Automatic = true;
        left.ValueFormat.clear();
        chart->BottomAxis().Automatic = true;
        chart->BottomAxis().LabelsAngle = 0;
        chart->BorderWidth = 10;
        chart->Zoom.Allow = FAllowSpecialFeatures;
        chart->Zoom.Animated = true;
        chart->Zoom.Pen.Color = ChartKit::clBlack;
        if (Intf<IZDDesignedChart> designed = link->GetChart()) {
            Intf<IAppProperty> property = designed->GetAppProperty();
            Intf<IEMHasAppProperty> has = Rtl::Supports<IEMHasAppProperty>(designed);
            Intf<IAppProperty> container = has ? has->GetContainerProperty() : nullptr;
            // The chart's own property and that of its container are both handed over; either can
            // be nil.
            ApplyChartBaseProperties(*chart, property.get(), container.get());
        }
        chart->Invalidate();
    }
    if (Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr) {
        // The Z selection gets one entry per channel of the detection format, and 0 entries
        // without a format. The list interface of the model is tried first, then the data list.
        std::int32_t channels = 0;
        // A detection format is a model list of its channels.
        if (Intf<BaseStore::IEMList> formatChannels = FDetectionFormat ? Rtl::Supports<BaseStore::IEMList>(FDetectionFormat) : nullptr)
            channels = formatChannels->GetCount();
        else if (FDetectionFormat)
            if (Intf<BaseRuntime::IQblDataList> list = Rtl::Supports<BaseRuntime::IQblDataList>(FDetectionFormat))
                channels = list->GetCount();
        settings->SetZSelectionListSize(channels);
    }
}

void TChartDesigner::SetupDesigns() {
    for (std::int32_t i = 0; i < FActiveLinks->GetCount(); ++i) SetupDesign(FActiveLinks->GetLink(i).get());
}

// Applies just the element that changed, without a new set-up or drawing. The first matching
// interface decides; a change of another kind is ignored here and left to the descendants.
void TChartDesigner::ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings*, IEMRoot* changed,
                                          const std::string&, TModificationType) {
    if (!chart || !changed) return;
    ChartKit::TCustomChart* control = chart->GetChartObject();
    if (!control) return;
    if (Intf<IChartTitleProperty> t = Rtl::Supports<IChartTitleProperty>(changed))
        ApplyTitleProperty(*control, t.get(), t->GetAlignment());
    else if (Intf<IChartAxisTitleProperty> t = Rtl::Supports<IChartAxisTitleProperty>(changed))
        ApplyAxisTitleProperty(*control, t.get());
    else if (Intf<IChartAxisLabelProperty> t = Rtl::Supports<IChartAxisLabelProperty>(changed))
        ApplyAxisLabelProperty(*control, t.get());
}

// ---- Chart bar frame

Intf<IDetectionFormat> TZDChartBarFrame::GetDetectionFormat() {
    // The bar keeps no format of its own but asks the chart's current designer, so it follows when
    // the link changes. Without a chart or a designer the answer is nil.
    Intf<IChartDesigner> designer = FChart ? FChart->GetActiveDesigner() : nullptr;
    return designer ? designer->GetDetectionFormat() : nullptr;
}

// DestroyChartBar passes nil to make the bar let go of the chart, so ChartChanged in a descendant
// has to cope with having no chart.
void TZDChartBarFrame::SetChartImpl(IZDDesignedChart* chart) {
    if (chart == FChart.get()) return;
    FChart = Intf<IZDDesignedChart>(chart);
    ChartChanged();
}

Intf<IChannelRatio> TZDChartBarFrame::GetChannelRatio() {
    Intf<IDesignerLink> link = FChart ? FChart->GetActiveLink() : nullptr;
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    return settings ? settings->GetChannelRatio() : nullptr;
}

// The bar sits on the chart itself, aligned to the top, and the chart's top margin is made as high
// as the bar so that the drawing begins below it. With a height of 40 the margin becomes 40. It
// has to run again when the height changes; Resized does that.
void TZDChartBarFrame::setChartMargin() {
    ChartKit::TCustomChart* chart = FChart ? FChart->GetChartObject() : nullptr;
    if (!chart) return;
    if (Parent() != chart) SetParent(chart);
    SetAlign(UiKit::alTop);
    chart->MarginTop = Height();
}

// ---- Chart

TBaseDesignedChart::TBaseDesignedChart(Rtl::TComponent* owner)
    : ChartKit::TCustomChart(owner), FLinks(std::make_unique<TDesignerLinkList>(this)) {
    // The constructor leaves the chart without links and in zoom mode. The select and zoom buttons
    // come later, in AfterConstruction.
    ShowHint = true;
    Color = 14739951;
    BackWall.Color = ChartKit::clWhite;
    BackWall.Transparent = false;
    Legend.Visible = false;
    FActions = Rtl::New<UiKit::TActionList>(this);
    auto makeAction = [&](const char* caption, bool checked) {
        auto* a = Rtl::New<UiKit::TAction>(this);
        a->Caption = caption;
        a->Checked = checked;
        a->SetActionList(FActions);
        return a;
    };
    FSelectAction = makeAction("Select", false);
    FZoomAction = makeAction("Zoom", true);
    FPanAction = makeAction("Pan", false);
    // One radio group: executing one mode checks it and unchecks the others.
    for (UiKit::TAction* a : {FSelectAction, FZoomAction, FPanAction})
        a->OnExecute = [this, a](Rtl::TObject*) {
            for (UiKit::TAction* other : {FSelectAction, FZoomAction, FPanAction}) other->Checked = other == a;
        };
    CreatePopupMenu();
}

TBaseDesignedChart::~TBaseDesignedChart() = default;

// The buttons are made here and not in the constructor, where a virtual call would not yet reach
// the descendant's override.
void TBaseDesignedChart::AfterConstruction() {
    ChartKit::TCustomChart::AfterConstruction();
    CreateSelectZoomButtons();
}

// Abstract step: a concrete chart has to override it, or its construction fails with this
// assertion.
void TBaseDesignedChart::CreateSelectZoomButtons() {
    throw Rtl::EAssertionFailed("Descendents must override CreateSelectZoomButtons.");
}

// Takes the chart down in order: current link, application property, remaining links, waiting
// bars, and the base last. Each step still needs parts that the following ones remove.
void TBaseDesignedChart::BeforeDestruction() {
    // Set before anything else. From here on no refresh is queued, no application property is
    // created on demand, and DestroyChartBar frees the bar at once.
    FDestroying = true;
    if (FLinkIndex != -1 && FLinkIndex < FLinks->Count()) {
        try {
            SetLinkIndex(-1);
        } catch (...) {
            // An error while detaching must not stop the destruction; the index is forced to -1 so
            // that the later steps see no current link.
            FLinkIndex = -1;
        }
    }
    SetAppProperty(nullptr);
    FLinks.reset();
    for (UiKit::TControl* bar : FBarsToFree) RemoveFreeNotification(bar);
    // Bars still waiting go with the chart.
    std::vector<UiKit::TControl*> pending;
    // The field is emptied before the bars are freed, so a removal notification arriving meanwhile
    // cannot alter the list being walked.
    pending.swap(FBarsToFree);
    for (UiKit::TControl* bar : pending) bar->Free();
    ChartKit::TCustomChart::BeforeDestruction();
}

Intf<IDesignerLink> TBaseDesignedChart::GetActiveLink() {
    // The index is checked against the list as well, so a stale or unset one gives nil instead of
    // reaching outside the list.
    if (FLinkIndex < 0 || FLinkIndex >= FLinks->Count()) return nullptr;
    return Intf<IDesignerLink>(static_cast<IDesignerLink*>(FLinks->Items(FLinkIndex)));
}

Intf<IChartDesigner> TBaseDesignedChart::GetActiveDesigner() {
    Intf<IDesignerLink> link = GetActiveLink();
    return link ? link->GetDesigner() : nullptr;
}

Intf<ISelectionList> TBaseDesignedChart::GetActiveSelections() {
    Intf<IDesignerLink> link = GetActiveLink();
    return link ? link->GetSelections() : nullptr;
}

// The one place that switches the current link. Both range checks come before any change, so a
// refused value leaves the chart as it was. With two links the values -1, 0 and 1 are accepted; 2
// raises 8036 and names 1 as the maximum.
void TBaseDesignedChart::SetLinkIndex(std::int32_t value) {
    if (value == FLinkIndex) return;
    if (value < -1)
        throw BaseModel::EEMException(
            Fmt2("New LinkIndex (%d) is smaller than the min. index in the Designers' link list (%d)!", value, -1), 8035,
            NelkoES_Warning);
    if (value >= FLinks->Count())
        throw BaseModel::EEMException(
            Fmt2("New LinkIndex (%d) is larger than the max. index in the Designers' link list (%d)!", value,
                 FLinks->Count() - 1),
            8036, NelkoES_Warning);
    // The old designer is detached while FLinkIndex still points to its link, and the new one
    // attached once the index has moved, because ActiveDesignerChange works on the current link. A
    // link without a designer skips its half, and the chart is then cleared.
    if (GetActiveDesigner()) ActiveDesignerChange(UiKit::opRemove);
    FLinkIndex = value;
    if (GetActiveDesigner()) ActiveDesignerChange(UiKit::opInsert);
    else ClearChart();
}

// Nil switches the chart to no link. A link has to be in the chart's list already; it isn't added
// here.
void TBaseDesignedChart::SetActiveLink(IDesignerLink* link) {
    if (link == GetActiveLink().get()) return;
    if (!link) {
        SetLinkIndex(-1);
        return;
    }
    std::int32_t index = -1;
    if (!FLinks->Find(link, index))
        throw EZDChart(Fmt1("The selected link (%s) is not listed as one of the links for this chart!", link->GetDisplayName()),
                       8033, NelkoES_Warning);
    SetLinkIndex(index);
}

// Selects the first link that holds the designer. When several links share one designer,
// SetActiveLink is the way to choose between them.
void TBaseDesignedChart::SetActiveDesigner(IChartDesigner* designer) {
    if (designer == GetActiveDesigner().get()) return;
    if (!designer) {
        SetLinkIndex(-1);
        return;
    }
    std::int32_t index = -1;
    if (!FLinks->Find(designer, index))
        throw EZDChart(Fmt1("The selected designer (%s) is not listed as one of the designers for this chart!",
                            designer->GetName()),
                       8034, NelkoES_Warning);
    SetLinkIndex(index);
}

// Attaches (opInsert) or detaches (opRemove) the current designer. The caller must make sure that
// the link index and the link's designer fit the operation; otherwise 8028 is raised.
void TBaseDesignedChart::ActiveDesignerChange(UiKit::TOperation operation) {
    Intf<IChartDesigner> designer = GetActiveDesigner();
    if (!designer) throw EZDChart("ActiveDesigner = nil in ActiveDesignerChange method!", 8028, NelkoES_Warning);
    Intf<IDesignerLink> link = GetActiveLink();
    if (operation == UiKit::opInsert) {
        // The designer gets the link before the bar is made, so the bar already finds a chart that
        // is set up and settings that are filled.
        designer->AddLink(link.get());
        CreateChartBar();
        if (FChartBar) FChartBar->SetMaximized(FChartBarMaximized);
    } else {
        // Read before the bar goes, so that the bar of the next designer opens in the same state.
        if (FChartBar) FChartBarMaximized = FChartBar->GetMaximized();
        DestroyChartBar();
        designer->RemoveLink(link.get());
    }
}

// The title falls back to the class name, so a chart without a designer can still be told apart
// from others.
void TBaseDesignedChart::ClearChart() {
    Title.Text = std::string(ClassName());
    FreeAllSeries();
}

// Draws at once instead of through the queue, and with force, so the drawing is not held back by a
// designer that is still loading.
void TBaseDesignedChart::RecreateChart() {
    if (Intf<IChartDesigner> designer = GetActiveDesigner()) designer->DisplayDesign(GetActiveLink().get(), true);
    else ClearChart();
}

void TBaseDesignedChart::Loaded() {
    // Cleared first: AddChartBar refuses to make a bar while the chart is loading, and resolving
    // the links below may already ask for one.
    Loading = false;
    Legend.LegendStyle = ChartKit::lgsSeries;
    FLinks->Loaded();
    RecreateChart();
    // Does nothing if resolving the links has already created the bar.
    CreateChartBar();
    // A chart aligned to an edge never collapses to nothing.
    if (QWidget* w = Widget()) {
        if (Align() == UiKit::alTop || Align() == UiKit::alBottom) w->setMinimumHeight(1);
        if (Align() == UiKit::alLeft || Align() == UiKit::alRight) w->setMinimumWidth(1);
    }
}

// Queues a refresh, so several changes in one go lead to one drawing. Nothing is queued while the
// chart is destroyed, without a designer or during an update; in the last case EndUpdate does the
// set-up and drawing.
void TBaseDesignedChart::DelayedRefresh(bool withSetup) {
    Intf<IChartDesigner> designer = GetActiveDesigner();
    if (FDestroying || !designer || designer->IsUpdating()) return;
    // One waiting request serves a whole burst of changes, whatever it asked for.
    if (Core::HasMessage(Handle(), WM_DELAYED_REFRESH)) return;
    Core::PostMessage(Handle(), WM_DELAYED_REFRESH, withSetup ? 1 : 0, 0);
}

// Serves the two messages the chart posts to itself. The refresh looks up the designer when the
// message arrives, not when it was posted, so a link changed in between is drawn with its new
// designer, or not at all when there is none.
void TBaseDesignedChart::HandleMessage(const Core::TMessage& message) {
    if (message.Msg == WM_DELAYED_REFRESH) {
        Intf<IChartDesigner> designer = GetActiveDesigner();
        if (!designer) return;
        Intf<IDesignerLink> link = GetActiveLink();
        if (message.WParam == 1) designer->SetupDesign(link.get());
        designer->DisplayDesign(link.get(), false);
    } else if (message.Msg == WM_FREE_CHART_BAR) {
        // The pointer may already be dangling, so it is just compared with the waiting bars and
        // not used until it has been found there.
        auto* bar = reinterpret_cast<UiKit::TControl*>(message.WParam);
        auto it = std::find(FBarsToFree.begin(), FBarsToFree.end(), bar);
        if (it == FBarsToFree.end()) return; // its owner freed it first
        FBarsToFree.erase(it);
        // Taken out of the list and deregistered before Free, so the bar's end does not come back
        // here as a notification about a waiting bar.
        RemoveFreeNotification(bar);
        bar->Free();
    }
}

// A component the chart watches is going away: a waiting bar, the current bar, or the designer or
// selection list of a link. The component is just compared by address, as it is already being
// destroyed.
void TBaseDesignedChart::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    ChartKit::TCustomChart::Notification(component, operation);
    if (operation != UiKit::opRemove) return;
    for (auto it = FBarsToFree.begin(); it != FBarsToFree.end(); ++it)
        if (*it == component) {
            FBarsToFree.erase(it);
            // The loop must end here, because erase has made the iterator invalid.
            break;
        }
    if (FChartBar && FChartBar->GetControl() == component) FChartBar = nullptr;
    // The list is already gone once BeforeDestruction has reset it, and notifications may still
    // come in after that.
    if (FLinks)
        for (std::int32_t i = 0; i < FLinks->Count(); ++i) FLinks->Items(i)->ComponentRemoved(component);
}

// The link calls this before it tells the designer, so the bar learns of a selection change first.
// For settings changes the order is the other way round.
void TBaseDesignedChart::SelectedChanged(ISelectionList* list, TZDSelDimension dimension, std::int32_t index,
                                         bool selected) {
    if (FChartBar) FChartBar->SelectedChanged(list, dimension, index, selected);
}

void TBaseDesignedChart::ChartSettingsChanged(IChartSettings* settings, IEMRoot* changed, const std::string& propertyName,
                                              TModificationType type) {
    if (FChartBar) FChartBar->ChartSettingsChanged(settings, changed, propertyName, type);
}

void TBaseDesignedChart::ChannelRatioChanged(IChannelRatio* ratio, bool flag) {
    if (FChartBar) FChartBar->ChannelRatioChanged(ratio, flag);
    ChannelRatioChanged();
}

// Copies the ratio into the ratio object of each link's settings, current or not; the object
// itself isn't shared, so later changes to it do not reach the links. With nil nothing is copied,
// but the refresh and the notification still take place.
void TBaseDesignedChart::SetChannelRatio(IChannelRatio* ratio) {
    for (std::int32_t i = 0; i < FLinks->Count(); ++i)
        if (Intf<IChartSettings> settings = FLinks->Items(i)->GetSettings())
            if (Intf<IChannelRatio> own = settings->GetChannelRatio()) {
                Intf<BaseRuntime::IIntfPersistent> mine = Rtl::Supports<BaseRuntime::IIntfPersistent>(own);
                Intf<BaseRuntime::IIntfPersistent> theirs =
                    ratio ? Rtl::Supports<BaseRuntime::IIntfPersistent>(Intf<Rtl::IInterface>(ratio)) : nullptr;
                if (mine && theirs) mine->AssignIntf(theirs.get());
            }
    if (FIsDisplayed && GetActiveLink()) DelayedRefresh(true);
    ChannelRatioChanged(ratio, true);
}

// ---- Chart bar

void TBaseDesignedChart::SetShowChartBar(bool value) {
    if (value == FShowChartBar) return;
    // The old bar goes before the flag changes and the new one comes after, since CreateChartBar
    // reads the flag. A chart that is loading gets its bar later, in Loaded.
    DestroyChartBar();
    FShowChartBar = value;
    CreateChartBar();
}

// Can be called repeatedly: it makes a bar only if bars are wanted, there is a designer and none
// exists yet.
void TBaseDesignedChart::CreateChartBar() {
    Intf<IChartDesigner> designer = GetActiveDesigner();
    if (FShowChartBar && designer && !FChartBar) AddChartBar(designer->GetChartBarClass());
}

// Makes a bar from its registered class name. All three checks on the class precede the creation,
// so a refused class leaves no half-made component behind. An empty name means the designer has no
// bar and is no error.
Intf<IZDChartBar> TBaseDesignedChart::AddChartBar(const std::string& className) {
    if (Loading || className.empty()) return nullptr;
    UiKit::TComponentClass cls = UiKit::FindComponentClass(className);
    if (!cls) throw BaseModel::EEMException(Fmt1("Class %s not registered!", className), 8031, NelkoES_Warning);
    if (!cls->Class->InheritsFrom(UiKit::TFrame::StaticClass()))
        throw BaseModel::EEMException(Fmt1("The %s class does not inherit from TFrame!", className), 8030, NelkoES_Warning);
    if (!cls->Class->Supports(IZDChartBar::IID))
        throw BaseModel::EEMException(Fmt1("The %s class does not implement the IZDChartBar interface", className), 8029,
                                      NelkoES_Warning);
    // The chart's owner owns the bar, not the chart. It may therefore be freed by that owner
    // first, which is why the chart also listens for its removal.
    UiKit::TUiComponent* made = cls->Create(Owner());
    Intf<IZDChartBar> bar = Rtl::Supports<IZDChartBar>(static_cast<Rtl::IInterface*>(made));
    Intf<IChartDesigner> designer = GetActiveDesigner();
    // For a designer named "Melt1" the name is built on "Melt1_ChartBar" and made unique, so two
    // charts with the same designer do not clash.
    const std::string name =
        BaseRuntime::QblForms::MakeUniqueComponentName(made, (designer ? designer->GetName() : std::string()) + "_ChartBar");
    if (!name.empty()) made->SetName(name);
    bar->SetChartImpl(this);
    FChartBar = bar;
    // The margins are set before the event, so a handler finds the bar already in its place.
    setChartMargins();
    if (OnChartBarCreated) OnChartBarCreated(bar.get());
    return bar;
}

void TBaseDesignedChart::DestroyChartBar() {
    if (!FChartBar) return;
    // A bar is a component: no reference may outlive it, so it is held plainly here and forgotten before it goes.
    IZDChartBar* bar = FChartBar.get();
    UiKit::TControl* control = bar->GetControl();
    if (control) {
        // Hidden and taken off the chart at once, so the user no longer sees it although it may
        // live on until the queued message arrives.
        control->SetVisible(false);
        control->SetParent(nullptr);
    }
    // The bar lets go of the chart while it is still alive; after this neither of the two refers
    // to the other.
    bar->SetChartImpl(nullptr);
    FChartBar = nullptr;
    MarginTop = MarginLeft = MarginRight = MarginBottom = 0;
    // A chart being destroyed can't count on receiving its own message any more, so the bar is
    // freed directly.
    if (FDestroying) {
        if (control) control->Free();
        return;
    }
    // Without the bar the border frames the client area again.
    Realign();
    if (!control) return;
    // Freed later from the chart's queue, so a bar may be removed from inside its own handlers.
    FBarsToFree.push_back(control);
    // The bar's owner may free it before the message is handled. The notification then takes it
    // off the waiting list, and the message finds nothing to free, which prevents a double free.
    FreeNotification(control);
    Core::PostMessage(Handle(), WM_FREE_CHART_BAR, reinterpret_cast<std::uintptr_t>(control), 0);
}

// All four margins start from 0, so nothing remains of a previous bar; the bar then claims the
// side it needs.
void TBaseDesignedChart::setChartMargins() {
    MarginTop = MarginLeft = MarginRight = MarginBottom = 0;
    if (FChartBar) FChartBar->setChartMargin();
}

void TBaseDesignedChart::Resized() {
    // Done before the base handles the new size, so that it works with the bar's present height.
    if (FChartBar) FChartBar->setChartMargin();
    ChartKit::TCustomChart::Resized();
}

// With a bar the border is taken out of the client area again, so the bar reaches the chart's
// edges. With a border of 10, a rectangle at 10, 10 sized 380 by 280 becomes 0, 0 sized 400 by
// 300.
void TBaseDesignedChart::AdjustClientRect(UiKit::TRect& rect) {
    ChartKit::TCustomChart::AdjustClientRect(rect);
    if (!FChartBar) return;
    rect.Left -= BorderWidth;
    rect.Top -= BorderWidth;
    rect.Width += 2 * BorderWidth;
    rect.Height += 2 * BorderWidth;
}

// ---- Application property

Intf<IAppProperty> TBaseDesignedChart::GetAppProperty() {
    // Created on first use and named like the chart. It goes through SetAppProperty so that the
    // handlers are attached; the test for destruction keeps a late query from making a new one
    // after BeforeDestruction has dropped it.
    if (!FAppProperty && !FDestroying) {
        Intf<BaseModel::TAppProperty> made(Rtl::New<BaseModel::TAppProperty>());
        made->SetName(Name());
        SetAppProperty(static_cast<IAppProperty*>(made.get()));
    }
    return FAppProperty;
}

// Moves both subscriptions, for modifications and for refresh requests, from the old property to
// the new one. The field is set before the designers are told, because their set-up calls
// GetAppProperty and would otherwise create another property.
void TBaseDesignedChart::SetAppProperty(IAppProperty* property) {
    if (property == FAppProperty.get()) return;
    if (FAppProperty) {
        if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FAppProperty)) root->RemoveModifiedHandler(AppHandlerOf(this));
        FAppProperty->RemoveRefreshNotification(RefreshObserverOf(this));
    }
    FAppProperty = Intf<IAppProperty>(property);
    if (!FAppProperty) return;
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FAppProperty);
    if (root) root->AddModifiedHandler(AppHandlerOf(this));
    FAppProperty->AddRefreshNotification(RefreshObserverOf(this));
    // Called directly as if the property had just been modified, so the designers of the links
    // take over its values without waiting for a real change.
    AppPropertyModified(this, root.get(), "", mtUpdate);
    if (Intf<IDesignerLink> link = GetActiveLink())
        if (Intf<IChartSettings> settings = link->GetSettings()) settings->ApplyDefaults(FAppProperty.get());
}

// Reaches the designer of every link, not just the current one. A target that is no application
// property itself is passed on as nil.
void TBaseDesignedChart::AppPropertyModified(Rtl::TObject*, IEMRoot* target, const std::string&, TModificationType) {
    Intf<IAppProperty> changed = target ? Rtl::Supports<IAppProperty>(target) : nullptr;
    if (!FLinks) return;
    for (std::int32_t i = 0; i < FLinks->Count(); ++i) {
        TDesignerLink* link = FLinks->Items(i);
        if (Intf<IChartDesigner> designer = link->GetDesigner()) designer->ChartPropertyModified(link, changed.get());
    }
}

void TBaseDesignedChart::AppPropertyRefresh(IAppProperty*) { DelayedRefresh(true); }

// ---- Mouse, selection and zoom

void TBaseDesignedChart::SetCursor(const std::string& name) { FCursor = name; }

// The buttons need a designer that allows selection and a selection list to work on. When zooming
// is not allowed they still show unless the zoom action is the checked one.
bool TBaseDesignedChart::SelectZoomButtonsVisible() {
    Intf<IChartDesigner> designer = GetActiveDesigner();
    return ShowSelectZoomButtons && designer && designer->GetAllowSelection() && (Zoom.Allow || !FZoomAction->Checked) &&
           GetActiveSelections();
}

void TBaseDesignedChart::DoMouseDown(ChartKit::TMouseButton button, int x, int y) {
    // In pan mode zooming is switched off before the default handling, so the drag does not open a
    // zoom rectangle; DoMouseUp switches it on again.
    Zoom.Allow = !FPanAction->Checked;
    DefaultMouseDown(button, x, y);
    if (FPanAction->Checked) SetCursor("crSizeAll");
    // Kept for DoContextPopup, which uses it to tell a click from a drag.
    FDownX = x;
    FDownY = y;
    Intf<IChartDesigner> designer = GetActiveDesigner();
    if (designer && designer->GetAllowSelection() && FSelectAction->Checked && Zoom.Allow && GetActiveSelections())
        SetCursor("crCross");
}

void TBaseDesignedChart::DoMouseUp(ChartKit::TMouseButton button, int x, int y) {
    Intf<IChartDesigner> designer = GetActiveDesigner();
    // The flag is true just during the default handling below, where it turns the finished
    // rectangle into a selection: CalcZoomPoints and DoUndoZoom look at it. It needs select mode,
    // an open rectangle and the button that draws it.
    FSelecting = designer && designer->GetAllowSelection() && FSelectAction->Checked && Zoom.Active &&
                 button == Zoom.MouseButton;
    if (FSelecting) SetCursor("crDefault");
    DefaultMouseUp(button, x, y);
    FSelecting = false;
    if (FPanAction->Checked) Zoom.Allow = true;
}

// In select mode the rectangle picks series instead of zooming. Its corners are converted from
// pixels to axis values, and a series counts as hit when one of its points lies inside.
void TBaseDesignedChart::CalcZoomPoints(int x0, int y0, int x1, int y1) {
    if (!FSelecting) {
        ChartKit::TCustomChart::CalcZoomPoints(x0, y0, x1, y1);
        return;
    }
    Intf<ISelectionList> list = GetActiveSelections();
    if (!list) return;
    const double vx0 = BottomAxis().CalcValue(x0), vx1 = BottomAxis().CalcValue(x1);
    const double vy0 = LeftAxis().CalcValue(y0), vy1 = LeftAxis().CalcValue(y1);
    // Series i stands for X item i, so the loop stops at the shorter of the two: 5 series and 3
    // items handle 0 to 2. Items without a hit are deselected, so the rectangle replaces the
    // earlier selection of this range.
    const std::int32_t n = std::min(SeriesCount(), list->GetXItemCount());
    for (std::int32_t i = 0; i < n; ++i) list->SetXItemSelected(i, Series(i)->HasPointInRect(vx0, vy0, vx1, vy1));
}

// In select mode the gesture that would undo the zoom selects everything in all dimensions and
// leaves the zoom alone.
void TBaseDesignedChart::DoUndoZoom() {
    if (FSelecting) {
        if (Intf<ISelectionList> list = GetActiveSelections()) list->SelectAll(sdAll);
        return;
    }
    UndoZoom();
    // With the full view back, the pan action is hidden.
    FPanAction->Visible = false;
}

// The hint follows the part under the mouse: the designer's text for a series, or the series title
// without a designer, and the title for an axis. It is set before the default handling and emptied
// over other parts.
void TBaseDesignedChart::DoMouseMove(int x, int y) {
    const ChartKit::TChartClickedPart part = CalcClickedPart(x, y);
    if (part.Part == ChartKit::cpSeries) {
        SetCursor("crHandPoint");
        Intf<IChartDesigner> designer = GetActiveDesigner();
        Hint = designer ? designer->GetSeriesHint(part) : part.ASeries->Title;
        HintVisible = true;
    } else if (part.Part == ChartKit::cpAxis) {
        SetCursor("crHandPoint");
        Hint = part.AAxis->Title.Text;
        HintVisible = true;
    } else {
        Hint.clear();
        HintVisible = false;
    }
    DefaultMouseMove(x, y);
}

bool TBaseDesignedChart::DoContextPopup(int x, int y) {
    // No menu after a drag: with a limit of 16 pixels, a press at x = 100 and a release at 130 is
    // 30 away and counts as one. The limit is the zoom's own, so a movement beyond it in either
    // direction suppresses the menu.
    if (std::abs(x - FDownX) > Zoom.MinimumPixels || std::abs(y - FDownY) > Zoom.MinimumPixels) return false;
    // False is returned over a series as well, which leaves that click to others.
    if (SeriesAt(x, y)) return false;
    if (!ShowPopup || SeriesCount() == 0 || !FPopupMenu) return false;
    FPopupMenu->Popup(this, x, y);
    return true;
}

void TBaseDesignedChart::AfterDraw() {
    if (FButtonContainer) {
        // Visibility and place are worked out again after each drawing, since designer, selections
        // and plot area can change between two of them. With the plot's right edge at 500 and a
        // width of 60 the left edge is 438, 2 pixels inside the plot.
        FButtonContainer->SetVisible(SelectZoomButtonsVisible());
        const TPlotRect r = PlotRect();
        FButtonContainer->SetBounds(r.Right - FButtonContainer->Width() - 2, r.Top + 2, FButtonContainer->Width(),
                                    FButtonContainer->Height());
    }
    ChartKit::TCustomChart::AfterDraw();
}

namespace {
// The array is not read by name here; constructing its elements during static initialisation is
// what matters, so it must not be removed as unused.
const Rtl::TClassRegistrar RegisterDesignerClasses[] = {
    Rtl::TClassRegistrar(TChartDesigner::StaticClass()),
    Rtl::TClassRegistrar(TSelectionList::StaticClass()),
    Rtl::TClassRegistrar(TMultiSelectionList::StaticClass()),
};
} // namespace

} // namespace BaseViews
