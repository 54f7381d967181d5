// The run-following fluorescence history, the fluorescence history's user property, and the tray.

#include "ui/instrument/views/impRunCharts.h"

#include "instrument/intZDInstrument.h"
#include "model/uZDutils.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace DeviceViews {

using namespace BaseViews;

// The base teardown runs first, then SetActive(false) ends the run subscription through
// FollowRuns. An inactive designer leaves SetActive at its first test, so nothing is unsubscribed
// twice.
void TZDFluorHistDesigner::BeforeDestruction() {
    TFluorHistDesigner::BeforeDestruction();
    SetActive(false);
}

// Couples the active state with the subscription to run articles. The early return keeps
// FollowRuns to one call per real change. The handler is bound to this object, so the subscription
// has to end before the object goes.
void TZDFluorHistDesigner::SetActive(bool value) {
    if (value == GetActive()) return;
    TFluorHistDesigner::SetActive(value);
    // GetActive is read again instead of passing value, so the subscription follows the state the
    // base has actually taken.
    FollowRuns(GetActive(), BaseRuntime::TArticleHandler::Bind<&TZDFluorHistDesigner::ArticleHandler>(this));
}

// Writes the field directly instead of going through SetXaxis, so no change of "Xaxis" is
// announced from here, and the notify argument is ignored.
void TChartFluorHxProperty::DoApplyDefaults(bool) { FXaxis = fhxTime; }

// The base copies its own part for whatever source it is given. The axis follows only when the
// source is of this class, and Modified is then sent with an empty property name even if the axis
// stayed the same.
void TChartFluorHxProperty::Assign(Rtl::TPersistent* source) {
    TChartBaseProperty::Assign(source);
    if (auto* src = dynamic_cast<TChartFluorHxProperty*>(source)) {
        FXaxis = src->FXaxis;
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

// The base comparison has to succeed first. The axis is compared only with an object of this
// class; for another class or null the base's verdict stands.
bool TChartFluorHxProperty::Equals(BaseRuntime::IIntfPersistent* other) {
    if (!TChartBaseProperty::Equals(other)) return false;
    auto* o = other ? dynamic_cast<TChartFluorHxProperty*>(other->GetAsObject()) : nullptr;
    return !o || o->FXaxis == FXaxis;
}

// The base writes its part before "Xaxis", and LoadFromStream reads in that same order. A field
// added here has to be added there at the same place.
void TChartFluorHxProperty::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartBaseProperty::SaveToStream(writer, owner);
    writer->WriteEnum(Rtl::TypeInfo<TFluorHxAxis>(), FXaxis, "Xaxis");
}

void TChartFluorHxProperty::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                           std::uint16_t version) {
    TChartBaseProperty::LoadFromStream(reader, owner, version);
    // The current axis goes in as the reader's third argument. The result stays a plain integer
    // until its range is tested, so an unknown number never becomes a TFluorHxAxis.
    const std::int32_t read = reader->ReadEnum(Rtl::TypeInfo<TFluorHxAxis>(), "Xaxis", FXaxis);
    // A value beyond the axes keeps the current one.
    if (read >= fhxCycles && read <= fhxTemperature) SetXaxis(static_cast<TFluorHxAxis>(read));
}

namespace {

// Ties the registry entry to the lifetime of a namespace-scope object: entered during static
// initialisation, removed at static destruction under the same name.
struct TFluorHxRegistration {
    TFluorHxRegistration() {
        ChartRegistry()->RegisterChartProperty(FluorHxChartName, &TChartFluorHxProperty::StaticClass(),
                                               IChartFluorHxProperty::IID);
    }
    ~TFluorHxRegistration() { ChartRegistry()->UnregisterChartProperty(FluorHxChartName); }
};
// Objects within one source file are constructed in the order of definition and destroyed in
// reverse, so the class is registered before the chart entry that refers to it and outlives that
// entry.
const Rtl::TClassRegistrar FluorHxClassRegistration(TChartFluorHxProperty::StaticClass());
const TFluorHxRegistration FluorHxRegistration;

} // namespace

} // namespace DeviceViews

// ---- Tray of the current fluorescence

namespace DeviceViews {

using namespace BaseModel;
using Rtl::Intf;

namespace {

// 65 is the code of 'A', so row 0 gives "A" and row 7 gives "H". It yields a single character,
// which is a letter for rows 0 to 25.
std::string RowLetter(std::int32_t row) { return std::string(1, static_cast<char>(65 + row)); }

// Replaces the first "%s" with the object's class name. The format must contain one: without it
// find returns npos and replace throws std::out_of_range.
std::string WithClassName(const char* format, Rtl::TObject* object) {
    std::string text = format;
    text.replace(text.find("%s"), 2, object->ClassName());
    return text;
}

template <class Cube>
bool InCube(const Cube& cube, std::int32_t p, std::int32_t a, std::int32_t c) {
    // Negative indices are refused before the casts, which would turn them into huge unsigned
    // numbers. Each level's size is tested before the next level is indexed, so empty and ragged
    // cubes are handled as well.
    if (p < 0 || a < 0 || c < 0 || static_cast<std::size_t>(p) >= cube.size()) return false;
    const auto& matrix = cube[static_cast<std::size_t>(p)];
    return static_cast<std::size_t>(a) < matrix.size() && static_cast<std::size_t>(c) < matrix[static_cast<std::size_t>(a)].size();
}

} // namespace

// The scan starts at bit 1 and turns a channel number into a zero-based index: with 3 and 5
// selected it stops at 3 and returns 2. An empty set gives 0, the same as channel 1, and bit 0 is
// ignored.
std::int32_t ShownChannelIndex(const TChannelSet& selected) {
    for (std::size_t n = 1; n < selected.size(); ++n)
        if (selected.test(n)) return static_cast<std::int32_t>(n) - 1;
    return 0;
}

TZDTrayCurFluorDesigner::TZDTrayCurFluorDesigner(Rtl::TComponent* owner) : TChartDesigner(owner) {
    SetChartBarClass("TTrayCurFluorChartBar");
    // SetupDesign uses this name as the chart title.
    SetDisplayName("Tray current fluorescence");
}

// The programs go through their setter so that the detection format is cleared too, while the base
// is still intact. The store and the samples are dropped directly, which avoids the link updates
// of SetAcquisitionStore during teardown.
void TZDTrayCurFluorDesigner::BeforeDestruction() {
    SetPrograms(nullptr);
    TChartDesigner::BeforeDestruction();
    FStore = nullptr;
    FSamples = nullptr;
}

// Works as in TZDFluorHistDesigner: one FollowRuns call per real change, based on the state the
// base reports afterwards.
void TZDTrayCurFluorDesigner::SetActive(bool value) {
    if (value == GetActive()) return;
    TChartDesigner::SetActive(value);
    FollowRuns(GetActive(), BaseRuntime::TArticleHandler::Bind<&TZDTrayCurFluorDesigner::ArticleHandler>(this));
}

Rtl::TClass TZDTrayCurFluorDesigner::GetChartEditorClass() {
    return ChartRegistry()->GetChartEditorClass(CurFluorChartName);
}

// Gives -1 both without a store and for a store that does not offer IAcquisitionStore.
// SetAcquisitionStore and SetupDesign pass that number on to the chart settings as it is.
std::int32_t TZDTrayCurFluorDesigner::LogicalAcquisitionCount() {
    Intf<IAcquisitionStore> store = FStore ? Rtl::Supports<IAcquisitionStore>(FStore) : nullptr;
    return store ? store->GetLogicalAcquisitionCount() : -1;
}

// The new count goes into the settings of every active link before anything is drawn, because the
// display reads its acquisition number from those settings. Setting the same store again does
// nothing.
void TZDTrayCurFluorDesigner::SetAcquisitionStore(IBaseAcquisitionStore* store) {
    if (store == FStore.get()) return;
    FStore = Intf<IBaseAcquisitionStore>(store);
    const std::int32_t count = LogicalAcquisitionCount();
    Intf<IDesignerLinkList> links = GetActiveLinks();
    for (std::int32_t i = 0; links && i < links->GetCount(); ++i)
        DeviceViews::SetAcquisitionCount(links->GetLink(i)->GetSettings().get(), count);
    // As with the bars: without a store the last tray stays (a display would fail its assertion).
    if (FStore) DisplayAllDesigns();
}

// Passes the default detection format of the program list on to the base. If the list is null,
// lacks IEMRunProgramList or has no formats, the format is set to null, so none is left over from
// the previous list.
void TZDTrayCurFluorDesigner::SetPrograms(IBaseRunProgramList* list) {
    if (list == FPrograms.get()) return;
    FPrograms = Intf<IBaseRunProgramList>(list);
    Intf<DeviceModel::intZDInstrument::IEMRunProgramList> programs =
        FPrograms ? Rtl::Supports<DeviceModel::intZDInstrument::IEMRunProgramList>(FPrograms) : nullptr;
    Intf<IDetectionFormatList> formats = programs ? programs->GetDetectionFormats() : nullptr;
    // The temporary returned by GetDefaultFormat lives until the end of this full statement, which
    // keeps the raw pointer valid during the call.
    SetDetectionFormat(formats ? formats->GetDefaultFormat().get() : nullptr);
}

// A new list repeats the setup, because SetupDesign stops early while there are no samples. A null
// list is just stored and leaves the charts as they are.
void TZDTrayCurFluorDesigner::SetSamples(ISampleList* list) {
    if (list == FSamples.get()) return;
    FSamples = Intf<ISampleList>(list);
    if (FSamples) SetupDesigns();
}

// The row count bounds the cell loop and the row letters, so a change redraws all designs. Drawing
// needs both store and samples, as DoDisplayDesign throws without them.
void TZDTrayCurFluorDesigner::SetRows(std::int32_t value) {
    if (value == FRows) return;
    FRows = value;
    DisplayAllDesigns();
}

// The column count also determines the position of a cell, FCols * row + col, so changing it moves
// every row after the first to other samples.
void TZDTrayCurFluorDesigner::SetCols(std::int32_t value) {
    if (value == FCols) return;
    FCols = value;
    DisplayAllDesigns();
}

// This colour stands for MinFluor and FMaxColor for MaxFluor. Both start as clBlack, and while
// they are equal ValueColor returns the same colour for every value.
void TZDTrayCurFluorDesigner::SetMinColor(ChartKit::TColor value) {
    if (value == FMinColor) return;
    FMinColor = value;
    DisplayAllDesigns();
}

void TZDTrayCurFluorDesigner::SetMaxColor(ChartKit::TColor value) {
    if (value == FMaxColor) return;
    FMaxColor = value;
    DisplayAllDesigns();
}

std::int32_t TZDTrayCurFluorDesigner::GetSampleCount() {
    Intf<IEMList> list = FSamples ? Rtl::Supports<IEMList>(FSamples) : nullptr;
    return list ? list->GetCount() : 0;
}

// A missing list, a missing sample and a sample without a name all give an empty string.
std::string TZDTrayCurFluorDesigner::GetSampleTitle(std::int32_t index) {
    Intf<IEMSample> sample = FSamples ? FSamples->GetSampleItems(index) : nullptr;
    Intf<IEMNamedObject> named = sample ? Rtl::Supports<IEMNamedObject>(sample) : nullptr;
    return named ? named->GetName() : std::string();
}

// After the base has reacted, a change of the current-fluorescence settings redraws the link of
// the affected chart alone. Changes of other settings objects are left to the base.
void TZDTrayCurFluorDesigner::ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings,
                                                   IEMRoot* changed, const std::string& propertyName,
                                                   TModificationType type) {
    TChartDesigner::ChartSettingsChanged(chart, settings, changed, propertyName, type);
    if (chart && changed && Rtl::Supports<IChartCurFluorSettings>(Intf<Rtl::IInterface>(changed)))
        if (Intf<IDesignerLink> link = chart->GetActiveLink()) DoDisplayDesign(link.get());
}

// A null link or null settings is an error and throws, while missing samples or a missing chart
// end the setup quietly.
void TZDTrayCurFluorDesigner::SetupDesign(IDesignerLink* link) {
    TChartDesigner::SetupDesign(link);
    if (!link) throw EZDChart(WithClassName("aDesign not assigned in %s.SetupDesign", this), 8066, BaseRuntime::NelkoES_Warning);
    Intf<IChartSettings> settings = link->GetSettings();
    if (!settings)
        throw EZDChart(WithClassName("aDesign.Settings not assigned in %s.SetupDesign", this), 8067, BaseRuntime::NelkoES_Warning);
    // The titles and axes below wait for the samples; SetSamples runs the setup again once a list
    // arrives.
    if (!FSamples) return;
    DeviceViews::SetAcquisitionCount(settings.get(), LogicalAcquisitionCount());
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    chart->Title.Text = GetDisplayName().empty() ? "Current Fluorescence" : GetDisplayName();
    ChartKit::TChartAxis& left = chart->LeftAxis();
    left.Title.Text.clear();
    left.GridCentered = true;
    left.StartPosition = 0;
    left.EndPosition = 100;
    left.AxisPen.Visible = false;
    left.GridPen.Visible = false;
    left.PositionPercent = -0.5;
    // A plate's row A stands at the top, one label per row.
    left.Inverted = true;
    left.IntegerLabels = true;
    // Column numbers stand on the top axis. DoDisplayDesign attaches its series to akTop, and the
    // two have to agree for the labels to match the cells.
    ChartKit::TChartAxis& top = chart->TopAxis();
    top.AxisPen.Visible = false;
    top.GridPen.Visible = false;
    top.Title.Text.clear();
    top.GridCentered = true;
    top.Visible = true;
}

// Draws one tray: finds the fluorescence range of the shown channel, then fills the cells row by
// row for the chosen acquisition. The range covers all acquisitions in the cube, so a colour means
// the same value when the user moves from one acquisition to another.
void TZDTrayCurFluorDesigner::DoDisplayDesign(IDesignerLink* link) {
    AssertStoreAssigned(this, FStore != nullptr);
    TChartDesigner::DoDisplayDesign(link);
    if (!FSamples) throw EZDChart("Samples property = nil in TZDCurFluorDesigner.DoDisplayDesign!", 8065, BaseRuntime::NelkoES_Warning);
    Intf<IChartCurFluorSettings> cur = link ? Rtl::Supports<IChartCurFluorSettings>(link->GetSettings()) : nullptr;
    // Foreign settings or a negative acquisition number end the display before a series is
    // created, which also keeps DisplayFluorescence from throwing its error 8064.
    if (!cur || cur->GetAcqNumber() < 0) return;
    const std::int32_t ch = ShownChannelIndex(cur->GetSelectedChannels());
    TFloatCube fluor, temp;
    TAcqTimeCube time;
    // Fluorescence alone is requested. The other two cubes are there because the call and
    // DisplayFluorescence take them, and the latter does not read them.
    FStore->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, fluor, temp, time);
    // The range lives in the designer, not in the link, and each display overwrites it. It has to
    // be complete before the first cell is drawn, since DisplayFluorescence and ValueColor both
    // read it.
    MinFluor = 1.7e308;
    MaxFluor = std::numeric_limits<double>::denorm_min();
    for (const auto& matrix : fluor)
        for (const auto& values : matrix)
            if (ch >= 0 && static_cast<std::size_t>(ch) < values.size()) {
                MinFluor = std::min(values[static_cast<std::size_t>(ch)], MinFluor);
                MaxFluor = std::max(values[static_cast<std::size_t>(ch)], MaxFluor);
            }
    // One value is enough to bring the minimum down to or below the maximum. They are still
    // crossed only when the channel held no values, and both then become 0.
    if (MinFluor > MaxFluor) MinFluor = MaxFluor = 0;
    ChartKit::TCustomChart* chart = ChartOf(link);
    ChartKit::TChartSeries* series = CreateSeries(link, ChartKit::skColorGrid, true, "");
    try {
        series->Pen.Width = 1;
        series->Pen.Style = ChartKit::psSolid;
        series->Marks.Visible = false;
        series->HorizAxis = ChartKit::akTop;
        if (auto* grid = dynamic_cast<ChartKit::TColorGridSeries*>(series)) {
            grid->StartColor = ChartKit::clBlack;
            grid->EndColor = ChartKit::clWhite;
        }
        // Cells are added in order of position, so the index of a point equals its position. With
        // 12 columns, row 1 and column 2 give 12 * 1 + 2 = 14, the cell labelled B3.
        for (std::int32_t row = 0; row < FRows; ++row)
            for (std::int32_t col = 0; col < FCols; ++col)
                DisplayFluorescence(row, col, chart, series, FCols * row + col, ch, cur->GetAcqNumber(), fluor, temp, time);
        series->Visible = true;
    } catch (...) {
        // DisplayFluorescence and ValueColor can throw, so the update is ended on this path too
        // before the error travels on.
        series->EndUpdate();
        throw;
    }
    series->EndUpdate();
}

void TZDTrayCurFluorDesigner::DisplayFluorescence(std::int32_t row, std::int32_t col, ChartKit::TCustomChart*,
                                                  ChartKit::TChartSeries* series, std::int32_t p, std::int32_t c,
                                                  std::int32_t a, const TFloatCube& fluor, const TFloatCube&,
                                                  const TAcqTimeCube&) {
    auto* grid = dynamic_cast<ChartKit::TColorGridSeries*>(series);
    // A grid cell keeps its column as x, its fluorescence as y and its row as z, and GetSeriesHint
    // reads them back from there. Other series kinds have no place for the row.
    auto add = [&](double value, ChartKit::TColor colour) {
        if (grid) grid->AddXYZ(col, value, row, std::to_string(col + 1), colour);
        else series->Add(col, value, std::to_string(col + 1), colour);
    };
    // A position outside the cube gets 0 in the default colour. It bypasses ValueColor, which
    // would throw if 0 lay outside the current range.
    if (p < 0 || static_cast<std::size_t>(p) >= fluor.size()) {
        add(0, ChartKit::TChartSeries::clDefaultColor);
        return;
    }
    if (a < 0) throw EZDChart("Invalid acquisition number: " + std::to_string(a), 8064, BaseRuntime::NelkoES_Warning);
    // InCube takes the acquisition before the channel, while this method's parameters have them
    // the other way round. A position without this acquisition or channel falls back to MinFluor,
    // which passes the range test and takes the minimum colour.
    const double value = InCube(fluor, p, a, c)
                             ? fluor[static_cast<std::size_t>(p)][static_cast<std::size_t>(a)][static_cast<std::size_t>(c)]
                             : MinFluor;
    const ChartKit::TColor colour = ValueColor(value);
    if (series->Count() > p) {
        series->SetYValue(p, value);
        series->SetPointColor(p, colour);
    } else {
        add(value, colour);
    }
}

// Blends the two colours by where the value lies in the range. With a range of 100 to 300, 150
// gives f = 0.25, and a byte running from 0 to 200 becomes 50.
ChartKit::TColor TZDTrayCurFluorDesigner::ValueColor(double value) const {
    // The range must come from the same data as the value; a value outside it means they are out
    // of step and throws.
    if (value < MinFluor || value > MaxFluor) throw Rtl::EAssertionFailed("Fluor min/max is out of sync with current fluor");
    const double span = MaxFluor - MinFluor;
    // A flat range would divide by zero, so it counts as 0 and gives the minimum colour.
    const double f = span > 0 ? (value - MinFluor) / span : 0;
    if (f < 0 || f > 1) throw Rtl::EAssertionFailed("Percentage is out of range.");
    ChartKit::TColor colour = 0;
    // The three low bytes are blended separately and put back in their own places. A byte that
    // falls from low to high works as well, since the difference may be negative.
    for (int shift = 0; shift < 24; shift += 8) {
        const int low = (FMinColor >> shift) & 0xFF, high = (FMaxColor >> shift) & 0xFF;
        // Halves go to the even byte (the default rounding mode).
        const auto byte = static_cast<ChartKit::TColor>(std::nearbyint(low + (high - low) * f));
        colour |= (byte & 0xFF) << shift;
    }
    return colour;
}

// The axis is matched by address against the axes of all linked charts to find its owner. The
// base's text stays if no chart owns it or the chart has no series yet.
void TZDTrayCurFluorDesigner::handleCustomAxisLabel(ChartKit::TChartAxis& axis, double value, std::string& text) {
    TChartDesigner::handleCustomAxisLabel(axis, value, text);
    ChartKit::TCustomChart* owner = nullptr;
    Intf<IDesignerLinkList> links = GetActiveLinks();
    for (std::int32_t i = 0; !owner && links && i < links->GetCount(); ++i)
        if (ChartKit::TCustomChart* chart = ChartOf(links->GetLink(i).get()))
            for (int k = 0; k < chart->AxisCount(); ++k)
                if (&chart->Axis(k) == &axis) owner = chart;
    if (!owner || owner->SeriesCount() == 0) return;
    if (axis.LabelIndex < 0) {
        // The text must be a whole number from end to end to become a letter: "0" turns into "A",
        // while "0.5" stays as it is. With 8 rows, "8" first becomes "I" and is then cleared as
        // beyond the last row.
        std::int32_t n = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (error != std::errc() || end != text.data() + text.size()) n = -1;
        if (n >= 0) text = RowLetter(n);
        if (n >= FRows) text.clear();
    } else if (axis.LabelIndex >= FCols) {
        // Every row repeats the same column labels. With 12 columns the indices 0 to 11 keep their
        // text and those from 12 on are blanked.
        text.clear();
    }
}

// Adds sample, position and readings to the base's hint. Whenever the point, its settings, the
// sample or the store cannot be found, the base's hint is returned alone.
std::string TZDTrayCurFluorDesigner::GetSeriesHint(const ChartKit::TChartClickedPart& part) {
    const std::string inherited = TChartDesigner::GetSeriesHint(part);
    if (part.Part != ChartKit::cpSeries || !part.ASeries || part.PointIndex < 0 || part.PointIndex >= part.ASeries->Count())
        return inherited;
    auto* designed = dynamic_cast<TBaseDesignedChart*>(part.ASeries->ParentChart());
    Intf<IDesignerLink> link = designed ? designed->GetActiveLink() : nullptr;
    Intf<IChartCurFluorSettings> cur = link ? Rtl::Supports<IChartCurFluorSettings>(link->GetSettings()) : nullptr;
    if (!cur) return inherited;
    Intf<IEMSample> sample;
    if (part.ASeries->Kind() == ChartKit::skColorGrid && FSamples) {
        const auto z = static_cast<std::int32_t>(std::lround(part.ASeries->ZValue(part.PointIndex)));
        const auto x = static_cast<std::int32_t>(std::lround(part.ASeries->XValue(part.PointIndex)));
        // Rebuilds the position name from the cell's coordinates: z = 1 and x = 2 give "B3".
        sample = FSamples->GetByPositionAsStr(RowLetter(z) + std::to_string(x + 1));
    }
    if (!sample || !FStore) return inherited;
    const std::int32_t ch = ShownChannelIndex(cur->GetSelectedChannels());
    const std::int32_t a = cur->GetAcqNumber();
    TFloatCube fluor, temp;
    TAcqTimeCube time;
    // Temperature and time are requested without fluorescence, because the hint takes that from
    // the point's own y value and so shows what was drawn.
    FStore->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtTemp, aqtTime}, fluor, temp, time);
    const std::int32_t p = sample->GetPosition();
    // -1 marks a missing reading, and any temperature below 0 is shown as "n/a".
    const double temperature =
        InCube(temp, p, a, ch) ? temp[static_cast<std::size_t>(p)][static_cast<std::size_t>(a)][static_cast<std::size_t>(ch)] : -1;
    using uZDutils::ztFormatFloat;
    const std::string temperatureText = temperature >= 0 ? ztFormatFloat(temperature, zdfTemperature) : "n/a";
    const std::string timeText =
        InCube(time, p, a, ch)
            ? ztFormatFloat(time[static_cast<std::size_t>(p)][static_cast<std::size_t>(a)][static_cast<std::size_t>(ch)] / 1000.0, zdfTime)
            : "n/a";
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(sample);
    return (inherited.empty() ? std::string() : inherited + "\r\n") + std::to_string(p + 1) + ": " +
           (named ? named->GetName() : std::string()) + "\r\nPosition: " + sample->GetPosAsStr() +
           "\r\nFluorescence: " + ztFormatFloat(part.ASeries->YValue(part.PointIndex), zdfFluorescence) +
           "\r\nTemperature: " + temperatureText + "\r\nTime: " + timeText;
}

namespace {
const Rtl::TClassRegistrar TrayClassRegistration(TZDTrayCurFluorDesigner::StaticClass());
} // namespace

} // namespace DeviceViews
