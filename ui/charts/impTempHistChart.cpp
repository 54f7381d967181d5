// The temperature history: the logged temperature inside the selected program's time window and the store's
// acquisitions, merged where two lie at the same time and temperature.

#include "ui/charts/impTempHistChart.h"

#include "model/uZDutils.h"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace BaseViews {

using Rtl::Intf;

// ---- Settings

void TChartTempHxSettings::ApplyDefaults(IAppProperty* appProperty) {
    TChartSettings::ApplyDefaults(appProperty);
    if (!appProperty) return;
    Intf<IDesignerLink> link = GetDesignerLink();
    Intf<ISelectionList> selections = link ? link->GetSelections() : nullptr;
    // Without a link and its selection list there is nowhere to put the defaults, so nothing
    // changes.
    if (!selections) return;
    Intf<IChartTempHxProperty> property =
        Rtl::Supports<IChartTempHxProperty>(FindChartProperty(appProperty, IChartTempHxProperty::IID));
    if (!property) return;
    // Two x items and no z items: item 0 switches the temperature line, item 1 the acquisition
    // points. The dimensions are set before the items are selected.
    SetXSelectionListSize(2);
    SetZSelectionListSize(0);
    selections->UpdateDimensions(2, 0);
    Intf<IChartLineProperty> line = property->GetTemperatureSettings();
    Intf<IChartPointProperty> points = property->GetAcquisitionSettings();
    // An absent property counts as hidden.
    selections->SetXItemSelected(0, line && line->GetVisible());
    selections->SetXItemSelected(1, points && points->GetVisible());
}

// ---- Base designer

TZDBaseTempHistDesigner::TZDBaseTempHistDesigner(Rtl::TComponent* owner) : TLineAndPointsDesigner(owner) {
    SetChartBarClass("TTempHistChartBar");
}

Rtl::TClass TZDBaseTempHistDesigner::GetChartEditorClass() { return ChartRegistry()->GetChartEditorClass(TempHxChartName); }

void TZDBaseTempHistDesigner::GetLineSettings(IDesignerLink*, std::int32_t, Intf<IChartLineProperty>& property,
                                              IAppProperty* appProperty) {
    Intf<IChartTempHxProperty> found =
        Rtl::Supports<IChartTempHxProperty>(FindChartProperty(appProperty, IChartTempHxProperty::IID));
    // The output is always assigned, so a caller's earlier value is cleared when no property is
    // found.
    property = found ? found->GetTemperatureSettings() : nullptr;
}

void TZDBaseTempHistDesigner::GetPointSettings(std::int32_t, IAppProperty* appProperty,
                                               Intf<IChartPointProperty>& property) {
    Intf<IChartTempHxProperty> found =
        Rtl::Supports<IChartTempHxProperty>(FindChartProperty(appProperty, IChartTempHxProperty::IID));
    property = found ? found->GetAcquisitionSettings() : nullptr;
}

void TZDBaseTempHistDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TLineAndPointsDesigner::BuildLine(index, series, link);
    // The sample figures below are for the preview only; a derived designer adds its real data
    // when not simulating.
    if (!GetIsSimulating()) return;
    for (int i = 0; i < 20; ++i) series->Add(i, i);
}

void TZDBaseTempHistDesigner::BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TLineAndPointsDesigner::BuildPoints(index, series, link);
    if (!GetIsSimulating()) return;
    // Seeded, so that every drawing of the preview shows the same scatter.
    std::minstd_rand generator(20061);
    // Both bounds are included, so the preview point at x = 10 lies between 8 and 11, close to the
    // preview line y = x.
    std::uniform_int_distribution<int> offset(-2, 1);
    for (int i = 0; i < 50; ++i) series->Add(i, i + offset(generator));
}

void TZDBaseTempHistDesigner::AdjustPointSize(ChartKit::TCustomChart* chart) {
    if (!chart) return;
    ChartKit::TChartSeries* points = nullptr;
    ChartKit::TChartSeries* line = nullptr;
    // If a chart holds several series of one kind, the last one found counts.
    for (int i = 0; i < chart->SeriesCount(); ++i) {
        ChartKit::TChartSeries* s = chart->Series(i);
        if (s->Kind() == ChartKit::skPoint) points = s;
        else if (s->Kind() == ChartKit::skLine) line = s;
    }
    // The points grow with the line so that they stay visible on it. The division is an integer
    // one: pen width 1 gives size 3, width 4 gives 4, width 5 gives 5. A width of 0 stays at 3.
    if (points && line) points->PointerSize = 3 + std::max(0, (line->Pen.Width - 1) / 2);
}

void TZDBaseTempHistDesigner::updateLineSettings(std::int32_t position, ChartKit::TChartSeries* series,
                                                 IChartLineProperty* property) {
    TLineAndPointsDesigner::updateLineSettings(position, series, property);
    if (!series) return;
    series->PointerVisible = false;
    if (property) series->Visible = property->GetVisible();
    // Point size depends on the line's pen width, so both update methods recompute it, whichever
    // series is updated first.
    AdjustPointSize(series->ParentChart());
}

void TZDBaseTempHistDesigner::updatePointSettings(ChartKit::TChartSeries* series, IChartPointProperty* property) {
    TLineAndPointsDesigner::updatePointSettings(series, property);
    if (series) AdjustPointSize(series->ParentChart());
}

void TZDBaseTempHistDesigner::SetupDesign(IDesignerLink* link) {
    TLineAndPointsDesigner::SetupDesign(link);
    if (ChartKit::TCustomChart* chart = ChartOf(link)) chart->BottomAxis().LabelsSeparation = 100;
}

bool TZDBaseTempHistDesigner::LineLabelled(IDesignerLink* link) {
    Intf<ISelectionList> selections = link ? link->GetSelections() : nullptr;
    // Z item 0 decides which series carries the time labels: selected means the line, unselected
    // the points. Without a selection list the line has them.
    return selections ? selections->GetZItemSelected(0) : true;
}

std::string TZDBaseTempHistDesigner::GetTempLabel(bool lineLabelled, bool forLine, double scale, double time) {
    // Exactly one of the two series gets labels: a point receives text only if its series is the
    // labelled one, otherwise an empty string.
    if (lineLabelled != forLine) return {};
    // Remembers just the last label, which is enough for neighbouring points at the same time. The
    // scale is part of the comparison because it influences the format.
    if (time != FLastLabelTime || scale != FLastLabelScale) {
        FLastLabel = BaseModel::uZDutils::EMTimeToStr(time, scale);
        FLastLabelTime = time;
        FLastLabelScale = scale;
    }
    return FLastLabel;
}

void TZDBaseTempHistDesigner::DoDisplayDesign(IDesignerLink* link) {
    TLineAndPointsDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    chart->Title.Text = DesignerChartTitle(this, chart->Name(), "Temperature History");
    chart->LeftAxis().Title.Text = "Temperature (\xC2\xB0""C)";
    chart->BottomAxis().Title.Text = TimeAxisLabel();
    // The left axis reaches at least 100 and grows with the first two series: a highest value of
    // 95 leaves it at 100, one of 104.5 raises it to 104.5.
    double maximum = 100;
    for (int i = 0; i < 2 && i < chart->SeriesCount(); ++i) {
        const std::vector<double>& ys = chart->Series(i)->YValues();
        if (!ys.empty()) maximum = std::max(maximum, *std::max_element(ys.begin(), ys.end()));
    }
    ChartKit::TChartAxis& left = chart->LeftAxis();
    left.Automatic = false;
    left.Maximum = maximum;
    // The minimum is kept as it is unless it lies above the new maximum, so the axis range never
    // turns upside down.
    left.Minimum = std::min(maximum, left.Minimum);
    chart->Invalidate();
}

// ---- Run designer

const Rtl::TPropertyTable& TTempHistDesigner::PublishedProperties() {
    // Assigning the log through this property goes through SetTemperatureLog, so it redraws like a
    // direct call.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TTempHistDesigner>()
            .Property(
                "TemperatureLog", [](TTempHistDesigner& d) { return d.GetTemperatureLog(); },
                [](TTempHistDesigner& d, const Intf<BaseModel::IEMTemperatureLog>& v) { d.SetTemperatureLog(v.get()); })
            .Build();
    return table;
}

void TTempHistDesigner::BeforeDestruction() {
    // The references are given up before the base class tears itself down.
    FSamples = nullptr;
    FStore = nullptr;
    FLog = nullptr;
    TZDBaseTempHistDesigner::BeforeDestruction();
}

void TTempHistDesigner::SetSamples(BaseModel::ISampleList* samples) {
    if (samples == FSamples.get()) return;
    FSamples = Intf<BaseModel::ISampleList>(samples);
    DisplayAllDesigns();
}

void TTempHistDesigner::SetTemperatureLog(BaseModel::IEMTemperatureLog* log) {
    if (log == FLog.get()) return;
    FLog = Intf<BaseModel::IEMTemperatureLog>(log);
    DisplayAllDesigns();
}

void TTempHistDesigner::SetEstimatedTime(double milliseconds) {
    if (milliseconds == FEstimatedTime) return;
    FEstimatedTime = milliseconds;
    DisplayAllDesigns();
}

void TTempHistDesigner::SetAcquisitionStore(BaseModel::IBaseAcquisitionStore* store) {
    if (store == FStore.get()) return;
    FStore = Intf<BaseModel::IBaseAcquisitionStore>(store);
    // The window comes from the store's acquisitions, so it is computed again before the redraw,
    // whose BuildLine filters by it.
    if (FStore && FSelectedProgram != -1) UpdateWindow();
    DisplayAllDesigns();
}

void TTempHistDesigner::SetSelectedProgram(std::int32_t programNo) {
    if (programNo == FSelectedProgram) return;
    FSelectedProgram = programNo;
    // Unlike the other setters this one does not redraw; the new window takes effect at the next
    // drawing.
    UpdateWindow();
}

void TTempHistDesigner::UpdateWindow() {
    Intf<BaseModel::IAcquisitionStore> store = FStore ? Rtl::Supports<BaseModel::IAcquisitionStore>(FStore) : nullptr;
    // Program -1 stands for the whole run, so the window is opened fully.
    if (FSelectedProgram == -1 || !FStore) {
        FWindowStart = 0;
        FWindowEnd = WholeRunEnd;
        return;
    }
    // A program without acquisitions gives an empty window.
    FWindowStart = WholeRunEnd;
    // Start and end begin reversed so that the first matching acquisition sets both. Acquisitions
    // at 5000 and 7000 give the window 5000 to 7000.
    FWindowEnd = 0;
    if (!store) return;
    // StartReading and StopReading must stay paired; the catch block ends the reading before it
    // passes the exception on.
    store->StartReading();
    try {
        for (std::int32_t c = 0; c < store->GetCycleCount(); ++c) {
            BaseModel::TCycle* cycle = store->GetCycles(c);
            if (static_cast<std::int32_t>(cycle->ProgramNo) != FSelectedProgram) continue;
            for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
                const std::uint32_t t = cycle->Acquisitions(a)->Time;
                FWindowStart = std::min(FWindowStart, t);
                FWindowEnd = std::max(FWindowEnd, t);
            }
        }
    } catch (...) {
        store->StopReading();
        throw;
    }
    store->StopReading();
}

void TTempHistDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TZDBaseTempHistDesigner::BuildLine(index, series, link);
    if (GetIsSimulating() || !FLog) return;
    // The scale is the log's own maximum time, not the end of the window, so labels keep the same
    // format when a single program is selected.
    const double scale = FLog->GetMaxTime();
    BaseModel::TCardinalDynArray times;
    std::vector<double> temps;
    std::int32_t count = 0;
    if (Intf<BaseModel::IRWTemperatureLog> rw = Rtl::Supports<BaseModel::IRWTemperatureLog>(FLog)) {
        // Count, times and temperatures are fetched under one lock so that they belong together. A
        // log without this interface is read entry by entry instead.
        rw->LockProperties();
        try {
            count = FLog->GetCount();
            times = rw->GetTimesArray();
            temps = rw->GetTemperaturesArray();
        } catch (...) {
            rw->UnlockProperties();
            throw;
        }
        rw->UnlockProperties();
    } else {
        count = FLog->GetCount();
        for (std::int32_t i = 0; i < count; ++i) {
            times.push_back(FLog->GetTimes(i));
            temps.push_back(FLog->GetTemperatures(i));
        }
    }
    // Limits the loop to the shortest of the three, so neither array is read past its end.
    count = std::min<std::int32_t>(count, static_cast<std::int32_t>(std::min(times.size(), temps.size())));
    const bool labelled = LineLabelled(link);
    series->Reserve(count);
    // Points put in earlier are dropped, so the line shows the log alone.
    series->Clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t t = times[static_cast<std::size_t>(i)];
        // Both ends of the window are included, so log entries at the very time of the first or
        // last acquisition are drawn.
        if (t < FWindowStart || t > FWindowEnd) continue;
        // Plotted in seconds, while the label is formatted from milliseconds: an entry at 2500 is
        // drawn at 2.5.
        series->Add(t / 1000.0, temps[static_cast<std::size_t>(i)], GetTempLabel(labelled, true, scale, t));
    }
}

void TTempHistDesigner::BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TZDBaseTempHistDesigner::BuildPoints(index, series, link);
    // During a simulation the scatter from the base class is left as the only content.
    if (GetIsSimulating() || !FStore) return;
    Intf<BaseModel::IAcquisitionStore> store = Rtl::Supports<BaseModel::IAcquisitionStore>(FStore);
    if (!store) return;
    std::vector<std::pair<std::uint32_t, double>> records;
    store->StartReading();
    try {
        for (std::int32_t c = 0; c < store->GetCycleCount(); ++c) {
            BaseModel::TCycle* cycle = store->GetCycles(c);
            // With program -1 the points of all cycles are taken, matching the fully open window
            // of the line.
            if (FSelectedProgram != -1 && static_cast<std::int32_t>(cycle->ProgramNo) != FSelectedProgram) continue;
            for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
                const BaseModel::TFloAcquisition* acq = cycle->Acquisitions(a);
                // Copied out so that the store is released before the sorting and drawing begin.
                records.emplace_back(acq->Time, acq->Temperature);
            }
        }
    } catch (...) {
        store->StopReading();
        throw;
    }
    store->StopReading();
    // Sorting by time and then temperature puts equal records side by side, which std::unique
    // needs because it removes only neighbours. From (1000, 60), (1000, 60) and (1000, 61) two
    // points remain.
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    if (records.empty()) return;
    // The records are sorted, so the last one holds the largest time. The check above guarantees
    // that there is one.
    const double scale = records.back().first;
    const bool labelled = LineLabelled(link);
    series->Reserve(static_cast<int>(records.size()));
    series->Clear();
    for (const auto& [time, temperature] : records)
        series->Add(time / 1000.0, temperature, GetTempLabel(labelled, false, scale, time));
}

void TTempHistDesigner::DoDisplayDesign(IDesignerLink* link) {
    TZDBaseTempHistDesigner::DoDisplayDesign(link);
    Intf<IZDDesignedChart> designed = link ? link->GetChart() : nullptr;
    ChartKit::TCustomChart* chart = designed ? designed->GetChartObject() : nullptr;
    if (!chart) return;
    // Time labels in the run's time format, scaled by the line's last time.
    chart->BottomAxis().OnGetLabel = [this, chart](ChartKit::TChartAxis& axis, double value, std::string& text) {
        // The general handler runs first, and its text stands if the chart has no series or the
        // first one is empty.
        handleCustomAxisLabel(axis, value, text);
        if (chart->SeriesCount() == 0 || chart->Series(0)->Count() == 0) return;
        const ChartKit::TChartSeries* first = chart->Series(0);
        // The axis counts in seconds and the formatter in milliseconds, so a tick at 90 is passed
        // as 90000, and the last x value is converted likewise.
        text = BaseModel::uZDutils::EMTimeToStr(value * 1000, first->XValue(first->Count() - 1) * 1000);
    };
    Intf<BaseModel::IChartAxisScaleProperty> scales = Rtl::Supports<BaseModel::IChartAxisScaleProperty>(
        FindChartProperty(designed.get(), BaseModel::IChartAxisScaleProperty::IID));
    Intf<BaseModel::IChartAxisScale> x = scales ? scales->GetX() : nullptr;
    const bool autoScale = !scales || (x && x->GetAutoScale());
    if (autoScale && chart->SeriesCount() > 0) {
        const std::vector<double>& xs = chart->Series(0)->XValues();
        const double largest = xs.empty() ? 0.0 : *std::max_element(xs.begin(), xs.end());
        // An estimate longer than the logged data stretches the axis to the expected end of the
        // run. An estimate of 0 never does, because the times are not negative. The return skips
        // the automatic setting below.
        if (largest < FEstimatedTime / 1000) {
            chart->BottomAxis().Automatic = false;
            chart->BottomAxis().Maximum = FEstimatedTime / 1000;
            chart->Invalidate();
            return;
        }
    }
    // Reached when the estimate does not apply; it also lifts a maximum fixed by an earlier
    // drawing.
    chart->BottomAxis().Automatic = scales ? (x && x->GetAutoScale()) : true;
    chart->Invalidate();
}

namespace {
// These objects register the classes during static initialisation, before any chart is asked for
// one by name.
const Rtl::TClassRegistrar RegisterTempHist[] = {
    Rtl::TClassRegistrar(TChartTempHxSettings::StaticClass()),
    Rtl::TClassRegistrar(TZDBaseTempHistDesigner::StaticClass()),
    Rtl::TClassRegistrar(TTempHistDesigner::StaticClass()),
};
} // namespace

} // namespace BaseViews
