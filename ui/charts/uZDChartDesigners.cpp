// The abstract designers: lines, points, lines with points, per-sample lines, per-program sample data and bars.

#include "ui/charts/uZDChartDesigners.h"

#include "foundation/base/objects/QblDataList.h"
#include "model/intAppPropertyMgr.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cstdio>

namespace BaseViews {

using BaseRuntime::NelkoES_Warning;
using Rtl::Intf;

namespace {

// Replaces the first "%s" only and inserts the text as it is, so percent signs inside a class name
// or unit are not read as format codes. A format without "%s" comes back unchanged.
std::string WithText(const char* format, const std::string& text) {
    std::string s = format;
    const std::size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, text);
    return s;
}

// Asks for the model list first and falls back to the plain data list; a nil format, or one that
// is neither, counts as 0 channels.
std::int32_t ChannelCountOf(IDetectionFormat* format) {
    if (!format) return 0;
    // A detection format is a model list of its channels.
    if (Intf<BaseStore::IEMList> channels = Rtl::Supports<BaseStore::IEMList>(Intf<Rtl::IInterface>(format)))
        return channels->GetCount();
    Intf<BaseRuntime::IQblDataList> list = Rtl::Supports<BaseRuntime::IQblDataList>(Intf<Rtl::IInterface>(format));
    return list ? list->GetCount() : 0;
}

// Shared failure for steps a descendant has to supply. The message names the run-time class, so it
// points at the descendant that lacks the override. Being noreturn, it lets functions with a
// result end in this call without a return statement.
[[noreturn]] void MustOverride(Rtl::TObject* self, const char* step) {
    throw Rtl::EAssertionFailed(std::string("Tried to call ") + std::string(self->ClassName()) + "." + step +
                                ".  This must be overridden by a descendent");
}

// The application property of a chart, nil without a chart.
Intf<IAppProperty> AppPropertyOf(IDesignerLink* link) {
    Intf<IZDDesignedChart> chart = link ? link->GetChart() : nullptr;
    return chart ? chart->GetAppProperty() : nullptr;
}

} // namespace

// ---- Unit routines

std::string FluorCaptionWithUnit(const std::string& unit, bool logarithmic) {
    // Entry 1 of the caption table is the logarithmic form, entry 0 the linear one.
    std::string caption = FLUOR_CAPTION[logarithmic ? 1 : 0];
    if (!unit.empty()) return WithText(caption.c_str(), unit);
    // "Fluorescence ()" tells the reader nothing: without a unit the caption is the bare word.
    const std::size_t at = caption.find(" (%s)");
    // The five characters removed are the space, the two brackets and the "%s" between them. A
    // caption without that exact sequence is returned as it stands.
    if (at != std::string::npos) caption.erase(at, 5);
    return caption;
}

// Takes the unit from the link's channel ratio. A missing link, settings object or ratio shows
// "n/a" as the unit, while a ratio whose text is empty gives the bare caption. The last argument
// has no influence on the result.
std::string MakeFluorCaption(IDesignerLink* link, bool logarithmic, std::int32_t) {
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    Intf<IChannelRatio> ratio = settings ? settings->GetChannelRatio() : nullptr;
    return FluorCaptionWithUnit(ratio ? ratio->AsString() : std::string("n/a"), logarithmic);
}

// A display name counts as a real title only if it differs from both the chart's name and the
// designer's component name; otherwise the default is used. With a nil designer the name is empty,
// so the test stops before designer->GetName() is reached.
std::string DesignerChartTitle(IChartDesigner* designer, const std::string& chartName, const char* defaultTitle) {
    const std::string name = designer ? designer->GetDisplayName() : std::string();
    if (name.empty() || name == chartName || name == designer->GetName()) return defaultTitle;
    return name;
}

// The property manager is asked first and the property's own search is the fallback, so a hit from
// the manager wins when both could answer. A nil property finds nothing.
Intf<IAppProperty> FindChartProperty(IAppProperty* property, const Rtl::TGUID& iid) {
    if (!property) return nullptr;
    Intf<IAppProperty> found = BaseModel::AppPropertyMgr()->FindProperty(property, "", iid);
    return found ? found : property->FindProperty("", iid);
}

// Searches from the inside out: first from the chart's own property, then from its container's. A
// setting found for the chart therefore takes precedence over one of the surrounding view. Each
// stage uses the overload above, which turns a missing property into nil.
Intf<IAppProperty> FindChartProperty(IZDDesignedChart* chart, const Rtl::TGUID& iid) {
    if (!chart) return nullptr;
    Intf<IAppProperty> own = chart->GetAppProperty();
    Intf<IAppProperty> found = FindChartProperty(own.get(), iid);
    if (found) return found;
    Intf<IEMHasAppProperty> has = Rtl::Supports<IEMHasAppProperty>(Intf<Rtl::IInterface>(chart));
    Intf<IAppProperty> container = has ? has->GetContainerProperty() : nullptr;
    return FindChartProperty(container.get(), iid);
}

// ---- Point styles and default decorations

ChartKit::TPointerStyle TTeeChartConverter::ConvertPointStyle(std::int32_t style) {
    // The cast at the end carries the number over unchanged, so it relies on both enumerations
    // listing the shapes in the same order. The range check keeps other values from becoming an
    // undefined pointer style; they raise error 8042 instead.
    if (style < BaseModel::psRectangle || style > BaseModel::psLeftTriangle) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%s was unable to convert pointer style to a TeeChart compatible style (style=%d)",
                      std::string(StaticClass().ClassName()).c_str(), style);
        throw BaseModel::EEMException(text, 8042, NelkoES_Warning);
    }
    return static_cast<ChartKit::TPointerStyle>(style);
}

// The twelve default colours repeat: index 11 takes the last one, 12 starts again at the first and
// 14 gives entry 2. Negative indexes are rejected because the remainder of a negative number is
// zero or negative in C++ and could point before the table.
std::int32_t TDefaultColorsSampleColor::GetSampleColor(std::int32_t index) {
    if (index < 0) throw Rtl::ERangeError("Sample index " + std::to_string(index) + " is outside the colour table");
    return BaseModel::DefaultColors[index % 12];
}

// ---- Line designer

void TLineChartDesigner::CheckLink(IDesignerLink* link, std::int32_t errorNo) {
    // The caller passes the error number, so a descendant can report a nil link under its own code
    // with the same text. The class name in the message is that of the actual designer.
    if (!link) throw EZDChart(WithText("aDesign arg. = nil in %s.DoDisplayDesign!", std::string(ClassName())), errorNo, NelkoES_Warning);
}

void TLineChartDesigner::SetupDesign(IDesignerLink* link) {
    TChartDesigner::SetupDesign(link);
    if (ChartKit::TCustomChart* chart = ChartOf(link)) {
        chart->View3DWalls = false;
        // The vertical grid lines only clutter lines drawn over time or temperature.
        chart->BottomAxis().GridPen.Visible = false;
        chart->MarginRight = 2;
    }
}

void TLineChartDesigner::DoDisplayDesign(IDesignerLink* link) {
    // Checked before the inherited display step, since link is dereferenced without a further test
    // below.
    CheckLink(link, 8041);
    TChartDesigner::DoDisplayDesign(link);
    Intf<ISelectionList> selections = link->GetSelections();
    // The line number i does three jobs: it picks the name, the data in BuildLine and the X flag
    // of the selection list. Descendants must use the same numbering in all their overrides.
    const std::int32_t count = GetLineCount(link);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string name = GetLineName(link, i);
        ChartKit::TChartSeries* series = CreateSeries(link, ChartKit::skLine, true, name);
        try {
            BuildLine(i, series, link);
            // Applied after BuildLine, so the selection has the last word on visibility. Lines
            // beyond the end of the X list keep the visibility they were built with.
            if (selections && i < selections->GetXItemCount()) series->Visible = selections->GetXItemSelected(i);
        } catch (...) {
            // EndUpdate has to run on the failure path too, or an exception from BuildLine would
            // leave the series locked in its update.
            series->EndUpdate();
            throw;
        }
        series->EndUpdate();
    }
}

// The base step only empties the series; a descendant calls it first and adds its data afterwards,
// otherwise the new values would be wiped.
void TLineChartDesigner::BuildLine(std::int32_t, ChartKit::TChartSeries* series, IDesignerLink*) {
    if (series) series->Clear();
}

std::string TLineChartDesigner::GetLineName(IDesignerLink*, std::int32_t) { MustOverride(this, "GetLineName"); }

void TLineChartDesigner::GetLineSettings(IDesignerLink*, std::int32_t, Intf<IChartLineProperty>& property,
                                         IAppProperty*) {
    // The output is cleared before the exception, so a caller that catches it does not go on with
    // a property from an earlier call.
    property = nullptr;
    MustOverride(this, "GetLineSettings");
}

// Picks the cheapest reaction to a change. sdAll rebuilds the design, a collected X notice (index
// -1) asks the chart for a delayed refresh, and a single X item just switches its series on or
// off. Z changes have no effect here; a descendant that shows channels must handle them itself.
void TLineChartDesigner::DoSelectedChanged(IDesignerLink* link, TZDSelDimension dimension, std::int32_t index,
                                           bool selected) {
    if (dimension == sdAll) {
        DisplayDesign(link, false);
        return;
    }
    if (dimension != sdX) return;
    Intf<IZDDesignedChart> chart = link ? link->GetChart() : nullptr;
    if (!chart) return;
    if (index == -1) {
        chart->DelayedRefresh(false);
        return;
    }
    ChartKit::TCustomChart* control = chart->GetChartObject();
    // The X index is used directly as the series position in the chart, so the lines have to
    // occupy the first positions in item order.
    if (control && index >= 0 && index < control->SeriesCount()) {
        control->Series(index)->Visible = selected;
        control->Invalidate();
    }
}

// Restyles the existing lines without rebuilding their data, and only when the changed object is a
// line property; other changes are left to the inherited handler.
void TLineChartDesigner::ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings, IEMRoot* changed,
                                              const std::string& propertyName, TModificationType type) {
    TChartDesigner::ChartSettingsChanged(chart, settings, changed, propertyName, type);
    if (!chart || !changed || !Rtl::Supports<IChartLineProperty>(changed)) return;
    ChartKit::TCustomChart* control = chart->GetChartObject();
    if (!control) return;
    Intf<IDesignerLink> link = chart->GetActiveLink();
    Intf<IAppProperty> appProperty = chart->GetAppProperty();
    // k counts line series only, while i runs over all series. GetLineSettings expects the line
    // number used in DoDisplayDesign, so in a chart holding line, point, line the second line has
    // i = 2 but k = 1.
    std::int32_t k = 0;
    for (int i = 0; i < control->SeriesCount(); ++i) {
        ChartKit::TChartSeries* series = control->Series(i);
        if (series->Kind() != ChartKit::skLine) continue;
        Intf<IChartLineProperty> property;
        GetLineSettings(link.get(), k++, property, appProperty.get());
        updateLineSettings(i, series, property.get());
    }
    control->Invalidate();
}

// Copies the property to the series; nil leaves the look untouched. The mark size grows by one for
// every two steps of width: width 1 gives 3, width 3 gives 4 and width 5 gives 5, with integer
// division rounding down between them. The colour goes to both the series and its pen so that
// marks and line match.
void TLineChartDesigner::updateLineSettings(std::int32_t, ChartKit::TChartSeries* series, IChartLineProperty* property) {
    if (!property || !series) return;
    series->Color = property->GetColor();
    series->Pen.Color = property->GetColor();
    series->Pen.Width = property->GetWidth();
    series->Pen.Style = static_cast<ChartKit::TPenStyle>(property->GetStyle());
    // Marks stay visible around thick lines; computed from the default size so that repeats do not grow them.
    series->PointerSize = 3 + std::max(0, (property->GetWidth() - 1) / 2);
}

// ---- Lines and points

void TLineAndPointsDesigner::SetupDesign(IDesignerLink* link) {
    TLineChartDesigner::SetupDesign(link);
    if (ChartKit::TCustomChart* chart = ChartOf(link)) chart->View3DWalls = false;
    if (Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr) {
        settings->SetXSelectionListSize(2);
        // No Z flags are needed, because the inherited selection handler ignores the Z dimension.
        settings->SetZSelectionListSize(0);
    }
}

// Draws the lines through the inherited step first and then adds the point series. Points are
// numbered from 0 on their own, independent of the number of lines, and GetPointsName,
// GetPointSettings and BuildPoints all receive that number.
void TLineAndPointsDesigner::DoDisplayDesign(IDesignerLink* link) {
    TLineChartDesigner::DoDisplayDesign(link);
    Intf<IAppProperty> appProperty = AppPropertyOf(link);
    for (std::int32_t i = 0; i < GetPointsCount(); ++i) {
        ChartKit::TChartSeries* series = CreateSeries(link, ChartKit::skPoint, true, GetPointsName(i));
        try {
            // Hides the pen for the case without a property; with one, updatePointSettings turns
            // it on again in the property's colour.
            series->Pen.Visible = false;
            Intf<IChartPointProperty> property;
            GetPointSettings(i, appProperty.get(), property);
            updatePointSettings(series, property.get());
            BuildPoints(i, series, link);
        } catch (...) {
            series->EndUpdate();
            throw;
        }
        series->EndUpdate();
    }
}

// Clears the series and styles it, so a descendant that calls this first only has to add its
// values. GetLineSettings gets the line number, whereas updateLineSettings gets the position in
// the chart; the two differ as soon as other series stand in front.
void TLineAndPointsDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TLineChartDesigner::BuildLine(index, series, link);
    Intf<IChartLineProperty> property;
    GetLineSettings(link, index, property, AppPropertyOf(link).get());
    ChartKit::TCustomChart* chart = ChartOf(link);
    updateLineSettings(chart ? chart->SeriesIndexOf(series) : 0, series, property.get());
}

// As with BuildLine, the base step empties the series and the descendant fills it after calling
// it.
void TLineAndPointsDesigner::BuildPoints(std::int32_t, ChartKit::TChartSeries* series, IDesignerLink*) {
    if (series) series->Clear();
}

void TLineAndPointsDesigner::GetPointSettings(std::int32_t, IAppProperty*, Intf<IChartPointProperty>& property) {
    property = nullptr;
    MustOverride(this, "GetPointSettings");
}

std::string TLineAndPointsDesigner::GetPointsName(std::int32_t) { MustOverride(this, "GetPointsName"); }

namespace {
// Size and visible marks are set before the nil test, so a series without a property still shows
// points of size 3. With a property, its visibility, colour and shape replace the series' own. A
// shape number outside the convertible range raises error 8042 from here.
void ApplyPointProperty(ChartKit::TChartSeries* series, IChartPointProperty* property) {
    series->PointerSize = 3;
    series->PointerVisible = true;
    if (!property) return;
    series->Visible = property->GetVisible();
    series->Color = property->GetColor();
    series->PointerStyle = TTeeChartConverter::ConvertPointStyle(property->GetPointStyle());
    series->Pen.Visible = true;
    series->Pen.Color = property->GetColor();
}
} // namespace

void TLineAndPointsDesigner::updatePointSettings(ChartKit::TChartSeries* series, IChartPointProperty* property) {
    if (series) ApplyPointProperty(series, property);
}

// Adds point properties to the inherited handling of line properties. Each part tests the changed
// object for its own interface, so a property of one kind does not restyle series of the other.
void TLineAndPointsDesigner::ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings, IEMRoot* changed,
                                                  const std::string& propertyName, TModificationType type) {
    TLineChartDesigner::ChartSettingsChanged(chart, settings, changed, propertyName, type);
    if (!chart || !changed || !Rtl::Supports<IChartPointProperty>(changed)) return;
    ChartKit::TCustomChart* control = chart->GetChartObject();
    if (!control) return;
    Intf<IAppProperty> appProperty = chart->GetAppProperty();
    // Counts point series only, giving the same number that DoDisplayDesign passed to
    // GetPointSettings. With two lines in front, the first point series has i = 2 and k = 0.
    std::int32_t k = 0;
    for (int i = 0; i < control->SeriesCount(); ++i) {
        ChartKit::TChartSeries* series = control->Series(i);
        if (series->Kind() != ChartKit::skPoint) continue;
        Intf<IChartPointProperty> property;
        GetPointSettings(k++, appProperty.get(), property);
        updatePointSettings(series, property.get());
    }
    control->Invalidate();
}

// ---- Points

void TPointsDesigner::SetupDesign(IDesignerLink* link) {
    TChartDesigner::SetupDesign(link);
    if (ChartKit::TCustomChart* chart = ChartOf(link)) chart->View3DWalls = false;
    if (Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr) {
        // One X flag for each point series, so a selection index, a point number and a series
        // position all mean the same thing in this designer.
        settings->SetXSelectionListSize(GetPointsCount());
        settings->SetZSelectionListSize(0);
    }
}

// The nil test comes first because the link is used by the inherited step and by every series
// created below. Each series is styled before it is filled, and EndUpdate runs on both the normal
// and the failure path.
void TPointsDesigner::DoDisplayDesign(IDesignerLink* link) {
    if (!link) throw EZDChart(WithText("aDesign arg. = nil in %s.DoDisplayDesign!", std::string(ClassName())), 8041, NelkoES_Warning);
    TChartDesigner::DoDisplayDesign(link);
    Intf<IAppProperty> appProperty = AppPropertyOf(link);
    for (std::int32_t i = 0; i < GetPointsCount(); ++i) {
        ChartKit::TChartSeries* series = CreateSeries(link, ChartKit::skPoint, true, GetPointsName(i));
        try {
            series->Pen.Visible = false;
            Intf<IChartPointProperty> property;
            GetPointSettings(i, appProperty.get(), property);
            // Unlike the designer for lines and points, this one also passes the point number, so
            // an override can style single series differently.
            updatePointSettings(i, series, property.get());
            BuildPoints(i, series, link);
        } catch (...) {
            series->EndUpdate();
            throw;
        }
        series->EndUpdate();
    }
}

void TPointsDesigner::BuildPoints(std::int32_t, ChartKit::TChartSeries* series, IDesignerLink*) {
    if (series) series->Clear();
}

void TPointsDesigner::GetPointSettings(std::int32_t, IAppProperty*, Intf<IChartPointProperty>& property) {
    property = nullptr;
    MustOverride(this, "GetPointSettings");
}

std::string TPointsDesigner::GetPointsName(std::int32_t) { MustOverride(this, "GetPointsName"); }

void TPointsDesigner::updatePointSettings(std::int32_t, ChartKit::TChartSeries* series, IChartPointProperty* property) {
    if (series) ApplyPointProperty(series, property);
}

// Follows the same steps as the line designer, but a single X change switches the series between
// two point styles instead of hiding it, so unselected points can stay on the chart.
void TPointsDesigner::DoSelectedChanged(IDesignerLink* link, TZDSelDimension dimension, std::int32_t index,
                                        bool selected) {
    if (dimension == sdAll) {
        DisplayDesign(link, false);
        return;
    }
    if (dimension != sdX) return;
    Intf<IZDDesignedChart> chart = link ? link->GetChart() : nullptr;
    if (!chart) return;
    if (index == -1) {
        chart->DelayedRefresh(false);
        return;
    }
    ChartKit::TCustomChart* control = chart->GetChartObject();
    // The bounds test is needed because the selection list and the chart may differ in length, for
    // instance while a refresh is still outstanding.
    if (!control || index < 0 || index >= control->SeriesCount()) return;
    if (selected) SetSelectedPointStyle(index, control->Series(index));
    else SetUnselectedPointStyle(index, control->Series(index));
}

void TPointsDesigner::ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings, IEMRoot* changed,
                                           const std::string& propertyName, TModificationType type) {
    TChartDesigner::ChartSettingsChanged(chart, settings, changed, propertyName, type);
    if (!chart || !changed || !Rtl::Supports<IChartPointProperty>(changed)) return;
    ChartKit::TCustomChart* control = chart->GetChartObject();
    if (!control) return;
    Intf<IAppProperty> appProperty = chart->GetAppProperty();
    std::int32_t k = 0;
    for (int i = 0; i < control->SeriesCount(); ++i) {
        ChartKit::TChartSeries* series = control->Series(i);
        if (series->Kind() != ChartKit::skPoint) continue;
        Intf<IChartPointProperty> property;
        GetPointSettings(k, appProperty.get(), property);
        updatePointSettings(k, series, property.get());
        // Raised only after both calls, because GetPointSettings and updatePointSettings must see
        // the same point number. Series of other kinds are skipped above without using up a
        // number.
        ++k;
    }
    control->Invalidate();
}

// ---- Sample-list designer

TSampleObjListAwareDesigner::TSampleObjListAwareDesigner(Rtl::TComponent* owner) : TLineChartDesigner(owner) {
    // The watch is what gets registered with the list's object source, so it must know its
    // designer before a list can be assigned.
    FWatch.Owner = this;
}

void TSampleObjListAwareDesigner::BeforeDestruction() {
    // Removes the watch from the object source while both still exist. Passing nil returns before
    // the redraw, so no chart is rebuilt during destruction.
    SetSampleObjectList(nullptr);
    FSampleInfo = nullptr;
    TLineChartDesigner::BeforeDestruction();
}

// Moves the watch from the old source to the new one, then sets up and redraws all designs.
// Assigning the same list again does nothing, and nil only detaches and leaves the charts as they
// are.
void TSampleObjListAwareDesigner::SetSampleObjectList(BaseViews::IEMListObjectSource* list) {
    if (list == FList) return;
    if (FList)
        if (ViewKit::TQblObjectSource* source = FList->GetSourceObject()) source->RemoveNotifiee(&FWatch);
    FList = list;
    if (!FList) return;
    if (ViewKit::TQblObjectSource* source = FList->GetSourceObject()) source->AddNotifiee(&FWatch);
    // Setup has to come before display: it sizes the selection list to the new number of samples,
    // and the display step reads its flags from there.
    SetupDesigns();
    DisplayAllDesigns();
}

// Only forgets the pointer. SetSampleObjectList(nullptr) would call into the list to remove the
// watch, which must not happen once the list is gone.
void TSampleObjListAwareDesigner::ListFreed() { FList = nullptr; }

// The sample info supplies the look of the series, so a new one redraws everything. Nil just
// releases the old one without a redraw.
void TSampleObjListAwareDesigner::SetSampleInfo(ISampleInfoList* info) {
    if (info == FSampleInfo.get()) return;
    FSampleInfo = Intf<ISampleInfoList>(info);
    if (!FSampleInfo) return;
    SetupDesigns();
    DisplayAllDesigns();
}

// Counts the rows of the object source; without a list or source there are no samples, and setup
// then gives the X list size 0.
std::int32_t TSampleObjListAwareDesigner::GetSampleCount() {
    ViewKit::TQblObjectSource* source = FList ? FList->GetSourceObject() : nullptr;
    return source ? source->GetRowCount() : 0;
}

// Returns nil for a missing source, an index out of range, an empty row or a row that is no sample
// position. The callers below test for nil and supply their own substitute.
Intf<IEMSamplePosition> TSampleObjListAwareDesigner::SamplePositionInfo(std::int32_t index) {
    ViewKit::TQblObjectSource* source = FList ? FList->GetSourceObject() : nullptr;
    if (!source || index < 0 || index >= source->GetRowCount()) return nullptr;
    Intf<Rtl::IInterface> row = source->GetRowObject(index);
    return row ? Rtl::Supports<IEMSamplePosition>(row) : nullptr;
}

std::string TSampleObjListAwareDesigner::GetSampleTitle(std::int32_t index) {
    Intf<IEMSamplePosition> position = SamplePositionInfo(index);
    return position ? position->GetName() : std::string();
}

// Builds the series name from position text, ": " and sample name. The bar designer splits axis
// and point labels at the same ": ", so the separator should be changed in both places or in
// neither.
std::string TSampleObjListAwareDesigner::GetLineName(IDesignerLink*, std::int32_t index) {
    Intf<IEMSamplePosition> position = SamplePositionInfo(index);
    if (!position) return "(unknown)";
    return position->GetPosAsStr() + ": " + position->GetName();
}

// One series stands for one sample here, so the sample index is the position of the clicked series
// in its chart. A click beside every series, or on one that no longer belongs to a chart, gives
// -1.
std::int32_t TSampleObjListAwareDesigner::PartToIndex(const ChartKit::TChartClickedPart& part) {
    if (!part.ASeries || !part.ASeries->ParentChart()) return -1;
    return part.ASeries->ParentChart()->SeriesIndexOf(part.ASeries);
}

void TSampleObjListAwareDesigner::SetupDesign(IDesignerLink* link) {
    if (Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr) {
        // Sample count and channel count change together, so they are put in one update and
        // listeners need not react to a half-adjusted state. EndUpdate also runs when a step
        // throws, or the settings would stay locked.
        settings->BeginUpdate();
        try {
            settings->SetXSelectionListSize(GetSampleCount());
            if (Intf<IChartSampleAwareSettings> aware = Rtl::Supports<IChartSampleAwareSettings>(settings))
                aware->SetChannelCount(ChannelCountOf(GetDetectionFormat().get()));
        } catch (...) {
            settings->EndUpdate();
            throw;
        }
        settings->EndUpdate();
    }
    TLineChartDesigner::SetupDesign(link);
}

// Starts from the inherited values and overwrites just the attributes the sample's own entry
// provides, so a sample with only a colour keeps the inherited width and style. Without a sample,
// info list or entry the inherited result is returned unchanged.
bool TSampleObjListAwareDesigner::GetSeriesSettings(IDesignerLink* link, std::int32_t position, TSeriesInfo& info) {
    bool result = TLineChartDesigner::GetSeriesSettings(link, position, info);
    Intf<IEMSamplePosition> sample = SamplePositionInfo(position);
    if (!sample || !FSampleInfo) return result;
    const std::int32_t count = FSampleInfo->GetSampleCount();
    const std::int32_t at = sample->GetPosition();
    if (count < 1 || at < 0) return result;
    // Entries are chosen by the sample's position, not by its row, so a sample keeps its look when
    // the rows are sorted or filtered. The remainder wraps around: with 32 entries, position 35
    // uses entry 3. The test above rules out a zero divisor and negative positions.
    Intf<BaseModel::ISampleInfo> entry = FSampleInfo->GetSampleInfo(at % count);
    if (!entry) return result;
    if (auto p = Rtl::Supports<BaseModel::ISampleColorProperty>(entry->PropertyByType("Color", -1)))
        info.Color = p->GetColor();
    if (auto p = Rtl::Supports<BaseModel::ISampleWidthProperty>(entry->PropertyByType("Width", -1)))
        info.LineWidth = p->GetWidth();
    if (auto p = Rtl::Supports<BaseModel::ISampleLineStyleProperty>(entry->PropertyByType("Line Style", -1)))
        info.LineStyle = static_cast<std::uint8_t>(p->GetStyle());
    if (auto p = Rtl::Supports<BaseModel::ISamplePointStyleProperty>(entry->PropertyByType("Point Style", -1)))
        info.PointStyle = static_cast<std::uint8_t>(TTeeChartConverter::ConvertPointStyle(p->GetStyle()));
    // True as soon as an entry exists, even if it had none of the four properties and info still
    // holds the inherited values.
    return true;
}

// Called for changes in the sample list. Most kinds ask each chart for a delayed refresh; a cursor
// move leaves the data alone, so it is enough to reapply the selection flags to the existing
// series.
void TSampleObjListAwareDesigner::HandleSampleObjListModified(Rtl::TObject*, std::int32_t kind, std::int32_t,
                                                              std::int32_t, Rtl::IInterface*) {
    Intf<IDesignerLinkList> links = GetActiveLinks();
    for (std::int32_t i = 0; i < links->GetCount(); ++i) {
        Intf<IDesignerLink> link = links->GetLink(i);
        Intf<IZDDesignedChart> chart = link->GetChart();
        if (!chart) continue;
        if (kind != ViewKit::sckCursorMoved) {
            chart->DelayedRefresh(true);
            continue;
        }
        ChartKit::TCustomChart* control = chart->GetChartObject();
        Intf<ISelectionList> selections = link->GetSelections();
        if (!control || !selections) continue;
        // Limited to the shorter of the two, as a chart may hold more series than there are flags,
        // or fewer.
        const std::int32_t n = std::min<std::int32_t>(control->SeriesCount(), selections->GetXItemCount());
        for (std::int32_t j = 0; j < n; ++j) control->Series(j)->Visible = selections->GetXItemSelected(j);
        control->Invalidate();
    }
}

// ---- Sample-data designer

TRunProgramList RunProgramListOf(IBaseRunProgramList* list) {
    // Turns a program list into plain values that the chart settings can use without the model. A
    // nil list gives no programs and leaves the channel count at its default.
    TRunProgramList result;
    if (!list) return result;
    Intf<IDetectionFormat> format = list->GetDetectionFormat();
    result.ChannelCount = ChannelCountOf(format.get());
    Intf<BaseStore::IEMList> items = Rtl::Supports<BaseStore::IEMList>(Intf<Rtl::IInterface>(list));
    const std::int32_t count = list->GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        TRunProgramInfo info;
        Intf<BaseModel::IEMRunProgram> program;
        // When the list is a model list, programs are taken from there and GetPrograms is not
        // tried, even for an index beyond its end.
        if (items && i < items->GetCount()) {
            program = Rtl::Supports<BaseModel::IEMRunProgram>(items->GetItems(i));
        } else if (!items) {
            // A program list that is no model list hands its programs out by index (or refuses with 1049).
            try {
                program = list->GetPrograms(i);
            } catch (const BaseRuntime::ENelkoException&) {
            }
        }
        if (program) {
            info.HasAcquisitions = program->GetHasAcquisitions();
            info.Cycles = program->GetCycles();
            info.Description = program->GetDescription();
        }
        // An entry is added even if the program could not be read, so that position i in the
        // result still stands for program i. Such an entry keeps the default values of
        // TRunProgramInfo.
        result.Programs.push_back(info);
    }
    return result;
}

TSampleDataDesigner::TSampleDataDesigner(Rtl::TComponent* owner) : TSampleObjListAwareDesigner(owner) {
    SetChartBarClass("TFluorHistChartBar");
}

void TSampleDataDesigner::BeforeDestruction() {
    // Detaches the modification handler while the designer is still complete; otherwise the
    // program list could call ProgramListModified on a destroyed object.
    SetProgramList(nullptr);
    TSampleObjListAwareDesigner::BeforeDestruction();
}

namespace {
// Adding and removing both build the handler here, so that the method and the object bound are the
// same in both calls and the removal can find what was added.
BaseStore::TModificationEvent ProgramHandlerOf(TSampleDataDesigner* d) {
    return BaseStore::TModificationEvent::Bind<&TSampleDataDesigner::ProgramListModified>(d);
}
} // namespace

// Exchanges the program list and brings all active links and the detection format in line with it.
// The handler leaves the old list before FProgramList lets go of it. The same list again is a
// no-op, so the handler is not registered twice.
void TSampleDataDesigner::SetProgramList(IBaseRunProgramList* list) {
    if (list == FProgramList.get()) return;
    if (FProgramList)
        if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FProgramList)) root->RemoveModifiedHandler(ProgramHandlerOf(this));
    FProgramList = Intf<IBaseRunProgramList>(list);
    Intf<IDesignerLinkList> links = GetActiveLinks();
    // Runs for a nil list as well, so that the settings of each link drop the programs of the old
    // list.
    for (std::int32_t i = 0; i < links->GetCount(); ++i) UpdateLinkPrograms(links->GetLink(i).get());
    if (FProgramList) {
        SetDetectionFormat(FProgramList->GetDetectionFormat().get());
        if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FProgramList)) root->AddModifiedHandler(ProgramHandlerOf(this));
    } else {
        SetDetectionFormat(nullptr);
    }
}

// Any modification sends the complete program data to every active link again; which property
// changed is not examined.
void TSampleDataDesigner::ProgramListModified(Rtl::TObject*, IEMRoot*, const std::string&, TModificationType) {
    Intf<IDesignerLinkList> links = GetActiveLinks();
    for (std::int32_t i = 0; i < links->GetCount(); ++i) UpdateLinkPrograms(links->GetLink(i).get());
}

// Links whose settings do not handle sample data are skipped. Without a program list the settings
// receive a nil pointer, which differs from a list with no programs in it.
void TSampleDataDesigner::UpdateLinkPrograms(IDesignerLink* link) {
    Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
    Intf<ISampleDataChartSettings> data = settings ? Rtl::Supports<ISampleDataChartSettings>(settings) : nullptr;
    if (!data) return;
    if (!FProgramList) {
        data->UpdateProgramList(nullptr);
        return;
    }
    const TRunProgramList programs = RunProgramListOf(FProgramList.get());
    // The pointer refers to a local value that ends with this function, so the receiver has to
    // copy what it wants to keep.
    data->UpdateProgramList(&programs);
}

void TSampleDataDesigner::DoLinkAdded(IDesignerLink* link) {
    TSampleObjListAwareDesigner::DoLinkAdded(link);
    // A link added after the program list was assigned would otherwise stay without programs until
    // the next modification.
    if (FProgramList) UpdateLinkPrograms(link);
}

// Works only for program lists that are model lists; for others it returns nil, without the access
// by index that RunProgramListOf falls back to. An index out of range gives nil as well.
Intf<BaseModel::IEMRunProgram> TSampleDataDesigner::RunProgram(std::int32_t index) {
    Intf<BaseStore::IEMList> items = FProgramList ? Rtl::Supports<BaseStore::IEMList>(FProgramList) : nullptr;
    if (!items || index < 0 || index >= items->GetCount()) return nullptr;
    return Rtl::Supports<BaseModel::IEMRunProgram>(items->GetItems(index));
}

// ---- Bar designer

void TChartBaseBarDesigner::SetupDesign(IDesignerLink* link) {
    TChartDesigner::SetupDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (chart) {
        // Automatic scaling is turned off first, so the fixed range 0 to 100 holds and the bars
        // stay comparable while their values change.
        chart->LeftAxis().Automatic = false;
        chart->LeftAxis().SetMinMax(0, 100);
    }
    // Hands the chart a notice that everything changed, in the same form a new subscriber of a
    // selection list receives, so that it takes over the current selection.
    if (Intf<IZDDesignedChart> designed = link ? link->GetChart() : nullptr)
        designed->SelectedChanged(link->GetSelections().get(), sdAll, -1, true);
}

void TChartBaseBarDesigner::DoDisplayDesign(IDesignerLink* link) {
    // Same test as in the other designers, but reported under 8043, so the number tells a bar
    // design from a line or point design.
    if (!link) throw EZDChart(WithText("aDesign arg. = nil in %s.DoDisplayDesign!", std::string(ClassName())), 8043, NelkoES_Warning);
    TChartDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    // Text labels show the names given to the bars instead of numbers; handleCustomAxisLabel
    // shortens them for the axis.
    chart->BottomAxis().LabelStyle = ChartKit::lsText;
    chart->Title.Text = DesignerChartTitle(this, chart->Name(), "Current Fluorescence");
}

// Keeps only the part before the first ": ", so "12: Water" appears as "12" under its bar. Labels
// without the separator and those of vertical axes stay as they are.
void TChartBaseBarDesigner::handleCustomAxisLabel(ChartKit::TChartAxis& axis, double, std::string& text) {
    if (!axis.Horizontal()) return;
    const std::size_t at = text.find(": ");
    if (at != std::string::npos) text.erase(at);
}

// Finds the sample behind a clicked bar from the number in its label, because bars may be fewer
// than samples and the point index then does not match. "12: Water" gives 11, as labels count from
// 1. Whenever the label cannot be used, the plain point index is returned.
std::int32_t TChartBaseBarDesigner::PartToIndex(const ChartKit::TChartClickedPart& part) {
    const std::int32_t own = part.PointIndex;
    if (!part.ASeries || own < 0 || own >= part.ASeries->Count()) return own;
    const std::string& label = part.ASeries->XLabel(own);
    const std::size_t at = label.find(": ");
    if (at == std::string::npos) return own;
    const std::string number = label.substr(0, at);
    // An empty prefix, as in ": Water", falls back before the conversion is tried.
    if (number.empty()) return own;
    std::size_t used = 0;
    try {
        const long value = std::stol(number, &used);
        // std::stol stops at the first character that is no digit, so "3b" would pass as 3.
        // Comparing the characters used with the length accepts whole numbers only.
        if (used != number.size()) return own;
        return static_cast<std::int32_t>(value) - 1;
    } catch (...) {
        // Text that does not start with a number, such as "A3", and numbers too large for long
        // make std::stol throw; both mean the label carries no usable sample number.
        return own;
    }
}

namespace {
// The registrars do their work in their constructors, during static initialisation; the array
// exists only to hold them. A new designer class in this unit needs its own entry here.
const Rtl::TClassRegistrar RegisterDesigners[] = {
    Rtl::TClassRegistrar(TLineChartDesigner::StaticClass()),
    Rtl::TClassRegistrar(TLineAndPointsDesigner::StaticClass()),
    Rtl::TClassRegistrar(TPointsDesigner::StaticClass()),
    Rtl::TClassRegistrar(TSampleObjListAwareDesigner::StaticClass()),
    Rtl::TClassRegistrar(TSampleDataDesigner::StaticClass()),
    Rtl::TClassRegistrar(TChartBaseBarDesigner::StaticClass()),
};
} // namespace

} // namespace BaseViews
