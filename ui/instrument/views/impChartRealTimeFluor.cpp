// The real-time fluorescence chart and the look of its lines.

#include "ui/instrument/views/impChartRealTimeFluor.h"

#include "model/intDUDuvModelSvc.h"
#include "ui/charts/uZDDesignedChart.h"

#include <algorithm>
#include <limits>

namespace DeviceViews {

using namespace BaseModel;
using namespace BaseViews;
using Rtl::Intf;

namespace {

// Each step may be missing: without a link, or a link without a chart, the result is null, which
// GetLineSettings receives as its property source.
Intf<IAppProperty> ChartAppProperty(IDesignerLink* link) {
    Intf<IZDDesignedChart> chart = link ? link->GetChart() : nullptr;
    return chart ? chart->GetAppProperty() : nullptr;
}

// Goes from the chart interface to the object behind it, since SpareEvent and OnUndoZoom are
// reached through the class. Null when the chart is of another class.
TBaseDesignedChart* DesignedChartOf(IDesignerLink* link) {
    Intf<IZDDesignedChart> chart = link ? link->GetChart() : nullptr;
    return chart ? dynamic_cast<TBaseDesignedChart*>(chart->GetChartObject()) : nullptr;
}

} // namespace

// The buffer exists only from here on. Anything the inherited call triggers still finds FSamples
// null, which is why BuildLine and ClearData test it.
void TZDRealTimeFluorDesigner::AfterConstruction() {
    TLineChartDesigner::AfterConstruction();
    FSamples = Rtl::New<BaseRuntime::ZVTFirstInFirstOut>();
}

// The inherited part is taken down while the buffer still exists; then the records go, then the
// buffer. FreeAndNil leaves null behind, so SampleCount answers 0 afterwards.
void TZDRealTimeFluorDesigner::BeforeDestruction() {
    TLineChartDesigner::BeforeDestruction();
    if (FSamples) {
        FSamples->Clear(true);
        Rtl::FreeAndNil(FSamples);
    }
}

// Only the buffer changes here; lines already drawn stay until the next display.
void TZDRealTimeFluorDesigner::ClearData() {
    if (FSamples) FSamples->Clear(true);
}

// Needs the buffer made by AfterConstruction. The values are copied into the record, so the caller
// may reuse its vector. Each call redisplays all designs, and BuildLine then walks the whole
// buffer, so the cost of a sample grows with the number already held.
void TZDRealTimeFluorDesigner::AddSample(double time, double temperature, const std::vector<double>& values) {
    auto* record = Rtl::New<TRealTimeSample>();
    record->Time = time;
    record->Temperature = temperature;
    record->Values = values;
    FSamples->Push(record);
    DisplayAllDesigns();
}

// An unchanged value returns early, which spares the setup. A change goes through SetupDesigns
// because the legend and its check boxes depend on the flag.
void TZDRealTimeFluorDesigner::SetAllowUserLineSelection(bool value) {
    if (value == FAllowUserLineSelection) return;
    FAllowUserLineSelection = value;
    SetupDesigns();
}

Rtl::TClass TZDRealTimeFluorDesigner::GetChartEditorClass() {
    return ChartRegistry()->GetChartEditorClass(RealTimeFluorChartName);
}

// Gives 0 without a link or settings, which leaves the temperature line as the only line.
std::int32_t TZDRealTimeFluorDesigner::ChannelCountOf(IDesignerLink* link) {
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    return settings ? settings->GetChannelCount() : 0;
}

// The extra line is the temperature, always at the last index: 4 channels give 5 lines, with
// indexes 0 to 3 for the channels and 4 for the temperature.
std::int32_t TZDRealTimeFluorDesigner::GetLineCount(IDesignerLink* link) { return ChannelCountOf(link) + 1; }

// The index counts active channels of the detection format, not all channels. An index with no
// active channel behind it gives an empty name rather than an error.
std::string TZDRealTimeFluorDesigner::GetLineName(IDesignerLink* link, std::int32_t index) {
    if (index >= ChannelCountOf(link)) return "Temp";
    Intf<IChannelList> channels = Rtl::Supports<IChannelList>(GetDetectionFormat());
    Intf<IChannel> channel = channels && index < channels->GetActiveCount() ? channels->GetActiveItems(index) : nullptr;
    Intf<IEMNamedObject> named = channel ? Rtl::Supports<IEMNamedObject>(channel) : nullptr;
    return named ? named->GetName() : std::string();
}

// Finds the look of a line in the property's item list. The result is cleared first, so callers
// can take null as "no look found".
void TZDRealTimeFluorDesigner::GetLineSettings(IDesignerLink* link, std::int32_t index, Intf<IChartLineProperty>& property,
                                               IAppProperty* appProperty) {
    property = nullptr;
    Intf<IAppProperty> found = FindChartProperty(appProperty, IChartRealTimeFluorProperty::IID);
    Intf<BaseStore::IAppProperties> items = found ? found->GetProperties() : nullptr;
    if (!items) return;
    // The temperature line takes the last item, whatever its own index. With 2 channels and 7
    // items, index 2 is the temperature and maps to item 6, while indexes 0 and 1 map to
    // themselves.
    const std::int32_t k = index == ChannelCountOf(link) ? items->GetCount() - 1 : index;
    if (k < 0 || k >= items->GetCount()) return;
    if (Intf<IZDSampleProperty> item = Rtl::Supports<IZDSampleProperty>(items->GetItems(k))) property = item->GetLineInfo();
}

// On false the info is left as the caller passed it.
bool TZDRealTimeFluorDesigner::GetSeriesSettings(IDesignerLink* link, std::int32_t position, TSeriesInfo& info) {
    Intf<IChartLineProperty> settings;
    GetLineSettings(link, position, settings, ChartAppProperty(link).get());
    if (!settings) return false;
    info.LineStyle = static_cast<std::uint8_t>(settings->GetStyle());
    info.LineWidth = settings->GetWidth();
    info.Color = settings->GetColor();
    return true;
}

// Sizes the selection list first, then copies the stored visibility into it, then sets up legend,
// titles and axes. DoDisplayDesign later turns the selections into visible series.
void TZDRealTimeFluorDesigner::SetupDesign(IDesignerLink* link) {
    TLineChartDesigner::SetupDesign(link);
    if (Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr)
        settings->SetXSelectionListSize(ChannelCountOf(link) + 1);
    Intf<ISelectionList> selections = link ? link->GetSelections() : nullptr;
    // In design mode the selections are left alone, so stored visibility is applied only in a
    // running program.
    if (selections && !IsDesigning()) {
        Intf<IAppProperty> appProperty = ChartAppProperty(link);
        const std::int32_t items = selections->GetXItemCount();
        // Stops one short of the end, since the last entry belongs to the temperature line and is
        // set separately below.
        for (std::int32_t i = 0; i + 1 < items; ++i) {
            Intf<IChartLineProperty> settings;
            GetLineSettings(link, i, settings, appProperty.get());
            if (settings) selections->SetXItemSelected(i, settings->GetVisible());
        }
        // The temperature line's look is always the seventh item's, whatever the channel count.
        Intf<IChartLineProperty> temperature;
        GetLineSettings(link, 6, temperature, appProperty.get());
        if (items > 0 && temperature) selections->SetXItemSelected(items - 1, temperature->GetVisible());
    }
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    // Counts the series visible at this moment. A legend for a single line says nothing, so it
    // shows only with two or more, or when the user needs its check boxes to pick lines.
    int active = 0;
    for (int i = 0; i < chart->SeriesCount(); ++i)
        if (chart->Series(i)->Visible) ++active;
    chart->Legend.Visible = FAllowUserLineSelection || active > 1;
    chart->Legend.CheckBoxes = FAllowUserLineSelection;
    chart->Title.Text = "Real Time Fluorescence";
    chart->LeftAxis().Title.Text = "Fluorescence";
    chart->BottomAxis().Title.Text = "Time (Seconds)";
    ChartKit::TChartAxis& right = chart->RightAxis();
    right.Title.Text = "Temperature (\xC2\xB0""C)";
    right.Visible = true;
    right.TitleSize = 0;
    right.StartPosition = 6;
    right.EndPosition = 94;
}

// The inherited call comes first, because the visibility and axis settings below work on the
// series present after it.
void TZDRealTimeFluorDesigner::DoDisplayDesign(IDesignerLink* link) {
    TLineChartDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    Intf<ISelectionList> selections = link->GetSelections();
    // Without a selection list every series shows. With one, a series beyond its end is hidden: 5
    // entries and 6 series hide the series at index 5.
    for (int i = 0; i < chart->SeriesCount(); ++i)
        chart->Series(i)->Visible = !selections || (i < selections->GetXItemCount() && selections->GetXItemSelected(i));
    // The temperature is the last series and has its own scale on the right; on the left axis it
    // would share the scale of the fluorescence values.
    if (chart->SeriesCount() > 0) chart->Series(chart->SeriesCount() - 1)->VertAxis = ChartKit::akRight;
    ChartKit::TChartAxis& bottom = chart->BottomAxis();
    // Each display puts the window back to 0 to 200 seconds; only handleUndoZoom moves it further
    // along.
    bottom.Automatic = false;
    bottom.Minimum = 0;
    bottom.Maximum = RealTimeWindowSeconds;
    chart->Invalidate();
}

// Adds the buffered records to the series after the inherited call has prepared it. The channel
// index selects the value within each record, so the order in Values must be the order of the
// lines.
void TZDRealTimeFluorDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TLineChartDesigner::BuildLine(index, series, link);
    if (!series || !FSamples) return;
    // The temperature line is the record's temperature; a channel a record has no value for gets no point
    // from it (it used to take the temperature, a spike in the middle of the fluorescence).
    const bool temperatureLine = index == ChannelCountOf(link);
    Intf<BaseRuntime::ZVIIterator> it = FSamples->GetIterator();
    while (it->HasNext()) {
        auto* record = static_cast<TRealTimeSample*>(it->Next());
        if (temperatureLine)
            series->Add(record->Time, record->Temperature);
        else if (index >= 0 && static_cast<std::size_t>(index) < record->Values.size())
            series->Add(record->Time, record->Values[static_cast<std::size_t>(index)]);
    }
}

// Moves the window only when the newest point has reached its right edge. With the axis at 0 to
// 200 and the newest point at 250 it becomes 50 to 250; with the newest at 120 it stays as it is.
void TZDRealTimeFluorDesigner::handleUndoZoom(TBaseDesignedChart* chart) {
    if (!chart) return;
    double newest = std::numeric_limits<double>::denorm_min();
    for (int i = 0; i < chart->SeriesCount(); ++i) {
        const std::vector<double>& xs = chart->Series(i)->XValues();
        if (!xs.empty()) newest = std::max(newest, *std::max_element(xs.begin(), xs.end()));
    }
    ChartKit::TChartAxis& bottom = chart->BottomAxis();
    if (newest >= bottom.Maximum) {
        bottom.Automatic = false;
        bottom.Minimum = newest - RealTimeWindowSeconds;
        bottom.Maximum = newest;
        chart->Invalidate();
    }
    // The chart's own handler, put aside by DoLinkAdded, runs last and so sees the moved window.
    // It runs even when the window did not move.
    if (chart->SpareEvent) chart->SpareEvent();
}

// Puts the sliding window in front of the chart's own undo-zoom handler. That handler is kept in
// SpareEvent, and one already kept there is not overwritten. The new handler holds plain pointers
// to designer and chart, so it must not outlive either.
void TZDRealTimeFluorDesigner::DoLinkAdded(IDesignerLink* link) {
    TLineChartDesigner::DoLinkAdded(link);
    TBaseDesignedChart* chart = DesignedChartOf(link);
    if (!chart) return;
    if (!chart->SpareEvent) chart->SpareEvent = chart->OnUndoZoom;
    chart->OnUndoZoom = [this, chart] { handleUndoZoom(chart); };
}

// Undoes DoLinkAdded: the kept handler returns to its place and SpareEvent is emptied, so a later
// link starts afresh.
void TZDRealTimeFluorDesigner::DoLinkRemoved(IDesignerLink* link) {
    TLineChartDesigner::DoLinkRemoved(link);
    TBaseDesignedChart* chart = DesignedChartOf(link);
    if (!chart) return;
    chart->OnUndoZoom = chart->SpareEvent;
    chart->SpareEvent = nullptr;
}

// ---- Property

namespace {

struct TLineDefault {
    const char* Name;
    std::int32_t Color;
};
constexpr TLineDefault LineDefaults[TChartRealTimeFluorProperty::LineCount] = {
    {"F1", 0x000000}, {"F2", 0x00FF00}, {"F3", 0xFF00FF}, {"F4", 0xFFFF00},
    {"F5", 0x808080}, {"F6", 0xF0CAA6}, {"F7", 0x0000FF},
};

} // namespace

// Fills the list with its seven items. With the experiment model loaded the model creates them
// under this property; otherwise they are made directly, so the property also works without a
// model.
void TChartRealTimeFluorProperty::Constructed() {
    Intf<BaseStore::IAppProperties> items = GetProperties();
    for (std::int32_t k = 0; k < LineCount; ++k) {
        Intf<IEMRoot> made;
        if (intDUDuvModelSvc::ExpModelIsLoaded())
            made = intDUDuvModelSvc::ExpModel()->CreateObject(&TZDSampleProperty::StaticClass(), AsEMRoot(), "");
        else
            made = Intf<IEMRoot>(Rtl::New<TZDSampleProperty>()->AsEMRoot());
        items->Add(Rtl::As<IAppProperty>(made).get(), true);
    }
    TChartBaseProperty::Constructed();
}

// Items are styled by their place in the list, and the notification below is sent only after all
// of them have their values.
void TChartRealTimeFluorProperty::ApplyDefaults(bool notify) {
    TChartBaseProperty::ApplyDefaults(notify);
    Intf<BaseStore::IAppProperties> items = GetProperties();
    for (std::int32_t k = 0; items && k < items->GetCount(); ++k)
        ApplyDefaultProperty(Rtl::Supports<IZDSampleProperty>(items->GetItems(k)).get(), k);
    if (notify) Modified(AsEMRoot(), "", mtUpdate);
}

void TChartRealTimeFluorProperty::ApplyDefaultProperty(IZDSampleProperty* item, std::int32_t k) {
    if (!item) return;
    // The modulo keeps the table index in range for a longer list: k = 7 takes the first entry
    // again, though its name becomes "F8".
    const TLineDefault& d = LineDefaults[k % LineCount];
    if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(Intf<Rtl::IInterface>(item))) named->SetName("F" + std::to_string(k + 1));
    if (Intf<IChartLineProperty> line = item->GetLineInfo()) {
        line->SetColor(d.Color);
        line->SetStyle(psSolid);
        line->SetWidth(1);
        line->SetVisible(true);
    }
    item->SetPointStyle(psNothing);
}

namespace {

// Ties the registry entry to the lifetime of a static object: entered when the program starts,
// removed when it ends.
struct TRealTimeRegistration {
    TRealTimeRegistration() {
        ChartRegistry()->RegisterChartProperty(RealTimeFluorChartName, &TChartRealTimeFluorProperty::StaticClass(),
                                               IChartRealTimeFluorProperty::IID);
    }
    ~TRealTimeRegistration() { ChartRegistry()->UnregisterChartProperty(RealTimeFluorChartName); }
};
// Order matters: statics of one file are built top down and destroyed in reverse, so the class is
// registered before the chart entry refers to it, and the entry goes first at the end.
const Rtl::TClassRegistrar RealTimeClassRegistration(TChartRealTimeFluorProperty::StaticClass());
const TRealTimeRegistration RealTimeRegistration;

} // namespace

} // namespace DeviceViews
