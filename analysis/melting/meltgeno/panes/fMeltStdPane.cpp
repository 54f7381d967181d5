/*
 * Fills a read-only pane from one grouping standard. Initialize takes the standard from the model
 * object, and DoTransferFromObject then writes its details into the labels, hands it to two chart
 * designers through Show and feeds its sample list to the table. The designers keep no curve data:
 * they ask the standard for a sample's values whenever a line is built. One selection list is
 * shared by the table and both charts. The designers come into being in AfterConstruction, after
 * the form, and BeforeDestruction takes the links to them away before it deletes them.
 */
#include "analysis/melting/meltgeno/panes/fMeltStdPane.h"

#include "analysis/framework/impStandard.h"
#include "analysis/ui/panes/AnalysisControls.h"
#include "foundation/base/strings/QblStrings.h"
#include "model/uZDutils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/chartkit/Chart.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/samples/uEMTableBroker.h"

#include <cmath>
#include <limits>

using namespace BaseModel;
using namespace BaseStore;
using namespace BaseViews;
using AnalysisModel::IExternalStandardSource;
using GroupingModel::IGroupingStandard;
using GroupingModel::IGroupingStandardSample;
using Rtl::Intf;

namespace MeltGenoPanes {

namespace {
const char* const UnitName = "fMeltStdPane";
// The two bytes are the degree sign in UTF-8. The literal is split before the C because C is a
// hexadecimal digit: in one piece the escape would read on as \xB0C.
const char* const TemperatureTitle = "Temperature (\xC2\xB0" "C)";

// Null comes back for a missing link, a link without a chart and a chart without a chart object,
// so callers test this one result instead of the steps.
ChartKit::TCustomChart* ChartObjectOf(IDesignerLink* link) {
    Intf<IZDDesignedChart> designed = link ? link->GetChart() : nullptr;
    return designed ? designed->GetChartObject() : nullptr;
}

// The lowest and highest Y of the chart's shown series; false without a point.
bool ShownYRange(ChartKit::TCustomChart* chart, double& low, double& high) {
    // The range starts inverted, so the first finite value replaces both ends. If none turns up,
    // low stays above high and the final comparison gives false. A single value of 0.4 gives 0.4
    // for both ends and true, a range of zero width.
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (int s = 0; s < chart->SeriesCount(); ++s) {
        const ChartKit::TChartSeries* series = chart->Series(s);
        if (!series->Visible) continue;
        // Values that are not finite are passed over; one infinite value would make the whole
        // range infinite and useless for an axis step.
        for (double y : series->YValues())
            if (std::isfinite(y)) {
                low = std::min(low, y);
                high = std::max(high, y);
            }
    }
    return low <= high;
}

// Null when there is no standard or when it does not offer the source details; callers then do
// without those details.
Intf<IExternalStandardSource> RecordOf(IGroupingStandard* standard) {
    return standard ? Rtl::Supports<AnalysisModel::IExternalStandardSource>(standard) : nullptr;
}

UiKit::TTreeListColumn Column(const char* name, const char* caption, int width, bool centred, bool readOnly) {
    UiKit::TTreeListColumn c;
    c.Name = name;
    c.Caption = caption;
    c.Width = width;
    c.Centered = centred;
    c.ReadOnly = readOnly;
    return c;
}
} // namespace

// ---- Designers

Intf<IGroupingStandardSample> TGenoStdBaseDesigner::StandardSample(std::int32_t index) {
    // The index is passed on unchecked, so its range is a matter for the caller and the standard.
    // Without a standard the result is null, which the value getters turn into empty lists.
    return FStandard ? FStandard->GetStdSample(index) : nullptr;
}

std::int32_t TGenoStdBaseDesigner::GetLineCount(IDesignerLink*) {
    // The count comes from another interface of the same object than the samples do. A standard
    // that does not support it gives a chart without lines.
    Intf<AnalysisModel::IStandard> standard = FStandard ? Rtl::Supports<AnalysisModel::IStandard>(FStandard) : nullptr;
    return standard ? standard->GetSampleCount() : 0;
}

std::string TGenoStdBaseDesigner::GetLineName(IDesignerLink*, std::int32_t index) {
    Intf<IGroupingStandardSample> sample = StandardSample(index);
    Intf<IEMNamedObject> named = sample ? Rtl::Supports<IEMNamedObject>(sample) : nullptr;
    return named ? named->GetName() : std::string();
}

void TGenoStdBaseDesigner::BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) {
    TLineChartDesigner::BuildLine(index, series, link);
    // Without a standard the line stays as the inherited step built it.
    if (!FStandard || !series) return;
    // Cleared before the test for empty data, so that a sample without values ends up with an
    // empty line and not with the inherited points.
    series->Clear();
    const std::vector<double> ys = GetYValues(index), xs = GetXValues(index);
    if (ys.empty() || xs.empty()) return;
    series->Reserve(static_cast<std::int32_t>(ys.size()));
    // The peaks' numerical noise about zero is drawn on the axis.
    for (std::size_t k = 0; k < ys.size() && k < xs.size(); ++k) series->Add(xs[k], std::fabs(ys[k]) < 0.000001 ? 0.0 : ys[k]);
}

// Derives the spacing of the left axis from a tenth of the height of the visible lines, rounded by
// veltraFloor before the division. It is run again after a display and after a change of
// selection, as either can change which lines count.
void TGenoStdBaseDesigner::UpdateIncrement(IDesignerLink* link) {
    ChartKit::TCustomChart* chart = ChartObjectOf(link);
    if (!chart) return;
    // The step used when no visible point exists or the calculation yields nothing usable.
    double increment = 2;
    double low = 0, high = 0;
    if (ShownYRange(chart, low, high)) {
        try {
            const double step = BaseModel::uZDutils::veltraFloor(high - low) / 10;
            // A step of zero or less, or one that is not finite, is not taken over, so the axis
            // keeps a positive spacing.
            if (std::isfinite(step) && step > 0) increment = step;
        } catch (const std::exception&) {
            // An empty or flat chart keeps the default step.
        }
    }
    chart->LeftAxis().Increment = increment;
}

void TGenoStdBaseDesigner::DoDisplayDesign(IDesignerLink* link) {
    TLineChartDesigner::DoDisplayDesign(link);
    ChartKit::TCustomChart* chart = ChartObjectOf(link);
    if (!chart) return;
    Intf<IExternalStandardSource> record = RecordOf(FStandard.get());
    Intf<IChannel> numerator = record ? record->GetNumerator() : nullptr;
    // The axis title is written afresh at each display. Without a numerator channel it reads
    // "Fluorescence ()".
    chart->LeftAxis().Title.Text = "Fluorescence (" + (numerator ? numerator->GetWaveLengthsDescription() : std::string()) + ")";
    chart->BottomAxis().Title.Text = TemperatureTitle;
    // Comes after the inherited step so that the range is measured on the chart as that step
    // leaves it.
    UpdateIncrement(link);
    chart->LeftAxis().ValueFormat = "0.000";
}

void TGenoStdBaseDesigner::DoSelectedChanged(IDesignerLink* link, TZDSelDimension dimension, std::int32_t index,
                                             bool selected) {
    TLineChartDesigner::DoSelectedChanged(link, dimension, index, selected);
    // The range counts visible series only, so it is measured again once the inherited step has
    // dealt with the selection.
    UpdateIncrement(link);
}

// Pairs by position with GetXValues below: value k of the curve belongs to temperature k of the
// same sample.
std::vector<double> TGenoStdMeltCurveDesigner::GetYValues(std::int32_t index) {
    Intf<IGroupingStandardSample> s = StandardSample(index);
    return s ? s->GetMeltingCurve() : std::vector<double>();
}

std::vector<double> TGenoStdMeltCurveDesigner::GetXValues(std::int32_t index) {
    Intf<IGroupingStandardSample> s = StandardSample(index);
    return s ? s->GetTemperatures() : std::vector<double>();
}

void TGenoStdMeltCurveDesigner::DoDisplayDesign(IDesignerLink* link) {
    TGenoStdBaseDesigner::DoDisplayDesign(link);
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link)) chart->Title.Text = "Melting Curves";
}

// The derivative has a temperature list of its own, GetDiffMeltingTemps. Taking the curve's
// temperatures instead could shift or cut the peaks, as BuildLine pairs the lists purely by
// position.
std::vector<double> TGenoStdMeltPeakDesigner::GetYValues(std::int32_t index) {
    Intf<IGroupingStandardSample> s = StandardSample(index);
    return s ? s->GetDiffMeltingCurve() : std::vector<double>();
}

std::vector<double> TGenoStdMeltPeakDesigner::GetXValues(std::int32_t index) {
    Intf<IGroupingStandardSample> s = StandardSample(index);
    return s ? s->GetDiffMeltingTemps() : std::vector<double>();
}

void TGenoStdMeltPeakDesigner::DoDisplayDesign(IDesignerLink* link) {
    TGenoStdBaseDesigner::DoDisplayDesign(link);
    if (ChartKit::TCustomChart* chart = ChartObjectOf(link)) {
        chart->Title.Text = "Melting Peaks";
        // The prefix goes in front of the title that the base class has just set. As the base
        // class rewrites that title at each display, the prefix does not pile up.
        chart->LeftAxis().Title.Text = "-(d/dT) " + chart->LeftAxis().Title.Text;
    }
}

// ---- The pane

TGenoStdPane::TGenoStdPane(Rtl::TComponent* owner) : TExpModelPane(owner) { BuildForm(); }

// Makes a caption and a value label side by side and returns the value label, whose text is filled
// in later. The caption is reachable only through Captions, where it is the last entry right after
// the call.
UiKit::TLabel* TGenoStdPane::AddRow(const std::string& caption, int top) {
    auto* label = Rtl::New<UiKit::TLabel>(this);
    label->SetParent(pnlInfo);
    label->SetLeft(8);
    label->SetTop(top);
    label->SetWidth(130);
    label->SetCaption(caption);
    Captions.push_back(label);
    auto* value = Rtl::New<UiKit::TLabel>(this);
    value->SetParent(pnlInfo);
    value->SetLeft(144);
    value->SetTop(top);
    value->SetWidth(300);
    return value;
}

void TGenoStdPane::BuildForm() {
    SetWidth(760);
    SetHeight(560);
    pnlInfo = Rtl::New<UiKit::TPanel>(this);
    pnlInfo->SetName("pnlInfo");
    pnlInfo->SetParent(pnlBody);
    pnlInfo->SetAlign(UiKit::alTop);
    pnlInfo->SetHeight(236);
    lblInfoTitle = Rtl::New<UiKit::TLabel>(this);
    lblInfoTitle->SetName("lblInfoTitle");
    lblInfoTitle->SetParent(pnlInfo);
    lblInfoTitle->SetLeft(8);
    lblInfoTitle->SetTop(4);
    lblInfoTitle->SetWidth(300);
    lblInfoTitle->SetCaption("Genotyping Standard");
    lblGenoTypeExpName = AddRow("From Experiment", 26);
    // This row is built by hand because its value is a memo and not a label. The caption still
    // goes into Captions, between its neighbours, to keep the list in display order.
    Captions.push_back(Rtl::New<UiKit::TLabel>(this));
    Captions.back()->SetParent(pnlInfo);
    Captions.back()->SetLeft(8);
    Captions.back()->SetTop(48);
    Captions.back()->SetWidth(130);
    Captions.back()->SetCaption("Analysis Notes");
    edNotes = Rtl::New<ViewKit::TCUIMemo>(this);
    edNotes->SetName("edNotes");
    edNotes->SetParent(pnlInfo);
    edNotes->SetLeft(144);
    edNotes->SetTop(46);
    edNotes->SetWidth(300);
    edNotes->SetHeight(40);
    edNotes->SetReadOnly(true);
    edNotes->SetVerticalScrollBar(true);
    lblTestIDdisp = AddRow("Test ID", 92);
    lblInstrIDDisp = AddRow("Instrument ID", 112);
    lblGenoTypeCreatedBy = AddRow("Created by", 132);
    lblGenoTypeCreatedOn = AddRow("Created on", 152);
    lblLotIDDisp = AddRow("Lot No.", 172);
    // Must directly follow the row for the lot: after a further AddRow the last caption would
    // belong to that row.
    lblLotID = Captions.back();
    lblGenotypeFilter = AddRow("Filter Comb", 192);
    lblCCName = AddRow("Color Compensation", 212);
    lblGenoTypeExpName->SetName("lblGenoTypeExpName");
    lblTestIDdisp->SetName("lblTestIDdisp");
    lblInstrIDDisp->SetName("lblInstrIDDisp");
    lblGenoTypeCreatedBy->SetName("lblGenoTypeCreatedBy");
    lblGenoTypeCreatedOn->SetName("lblGenoTypeCreatedOn");
    lblLotIDDisp->SetName("lblLotIDDisp");
    lblGenotypeFilter->SetName("lblGenotypeFilter");
    lblCCName->SetName("lblCCName");

    GenoTreeList = Rtl::New<UiKit::TTreeList>(this);
    GenoTreeList->SetName("GenoTreeList");
    GenoTreeList->SetParent(pnlBody);
    GenoTreeList->SetAlign(UiKit::alLeft);
    // The four column widths and a margin: 40 + 40 + 110 + 70 = 260, plus 4. DoTransferFromObject
    // works the width out again from the columns in the same way.
    GenoTreeList->SetWidth(264);
    GenoTreeList->AddColumn(Column("tlcPos", "Pos", 40, true, true));
    GenoTreeList->AddColumn(Column("tlcColor", "Color", 40, true, false));
    GenoTreeList->AddColumn(Column("tlcName", "Name", 110, false, true));
    GenoTreeList->AddColumn(Column("tlcGenotype", "Genotype", 70, true, true));
    // The two charts one above the other beside the list.
    auto* charts = Rtl::New<UiKit::TPanel>(this);
    charts->SetName("pnlCharts");
    charts->SetParent(pnlBody);
    charts->SetAlign(UiKit::alClient);
    ZDPeakChart = Rtl::New<TGenoStdChart>(this);
    ZDPeakChart->SetName("ZDPeakChart");
    ZDPeakChart->SetParent(charts);
    // The peak chart keeps a fixed height at the bottom, and the melting chart takes whatever
    // height is left above it.
    ZDPeakChart->SetAlign(UiKit::alBottom);
    ZDPeakChart->SetHeight(160);
    ZDMeltChart = Rtl::New<TGenoStdChart>(this);
    ZDMeltChart->SetName("ZDMeltChart");
    ZDMeltChart->SetParent(charts);
    ZDMeltChart->SetAlign(UiKit::alClient);
    // Given to the table broker here and to both chart links in Show, so that the three views work
    // on one selection.
    SampleSelectionList = Rtl::New<BaseViews::TSelectionList>(this);
    SampleSelectionList->SetName("SampleSelectionList");
    SampleObjectSource = Rtl::New<BaseViews::TEMListObjectSource>(this);
    SampleObjectSource->SetName("SampleObjectSource");
    SampleObjectSource->SetMetaClassName("GenoStdSample");
    SampleObjectSource->SetActive(true);
    SampleTblBroker = Rtl::New<BaseViews::TDxSampleAwareTblBroker>(this);
    SampleTblBroker->SetName("SampleTblBroker");
    SampleTblBroker->SetObjectSource(SampleObjectSource);
    SampleTblBroker->SetSelection(SampleSelectionList);
    // An entry joins a tree column to a sample property, as in "tlcPos=PosAsStr"; the colour
    // column names no property. The index 1 in ColorColumns is that column, counted from zero. The
    // map is rebuilt after these settings and before the tree list is attached.
    SampleTblBroker->Columns = {"tlcPos=PosAsStr", "tlcColor", "tlcName=Name", "tlcGenotype=Genotype"};
    SampleTblBroker->ColorColumns = {1};
    SampleTblBroker->RebuildColumnMap();
    SampleTblBroker->SetTreeList(GenoTreeList);
}

// The constructor has built the form by now. Until the designers exist, DoTransferFromObject
// returns before it touches the labels or charts.
void TGenoStdPane::AfterConstruction() {
    TExpModelPane::AfterConstruction();
    FMeltCurveDesigner = Rtl::New<TGenoStdMeltCurveDesigner>(this);
    FMeltCurveDesigner->SetName("MeltCurveDesigner");
    FMeltPeakDesigner = Rtl::New<TGenoStdMeltPeakDesigner>(this);
    FMeltPeakDesigner->SetName("MeltPeakDesigner");
    Intf<BaseViews::TDefaultColorsSampleColor> colors(Rtl::New<BaseViews::TDefaultColorsSampleColor>());
    // The local reference ends with this method. FSampleColors then holds the colour object that
    // both designers and the table use.
    FSampleColors = Rtl::Supports<ISampleColorAware>(colors);
}

void TGenoStdPane::BeforeDestruction() {
    // Letting go of the object shows it once more: nothing is shown any longer.
    FStandard = nullptr;
    // The table lets go of the tree list while both still exist.
    if (SampleTblBroker) SampleTblBroker->SetTreeList(nullptr);
    // The links point to the designers, so they are removed before the designers are deleted.
    // Removing index 0 until none is left avoids skipping entries that move up.
    for (BaseViews::TBaseDesignedChart* chart : {ZDMeltChart, ZDPeakChart})
        if (chart)
            while (chart->DesignerLinks().Count() > 0) chart->DesignerLinks().Delete(0);
    delete FMeltCurveDesigner;
    delete FMeltPeakDesigner;
    // Cleared because the inherited step still follows: a transfer during it finds no designers
    // and returns at once.
    FMeltCurveDesigner = nullptr;
    FMeltPeakDesigner = nullptr;
    TExpModelPane::BeforeDestruction();
}

void TGenoStdPane::Initialize() {
    // The standard is held before the inherited step shows the object.
    Intf<IEMRoot> object = GetEMRoot();
    // Null both when there is no model object and when it is of another kind; the assertion below
    // catches the two alike.
    FStandard = object ? Rtl::Supports<IGroupingStandard>(object) : nullptr;
    Rtl::Assert(static_cast<bool>(FStandard), std::string(ClassName()) + " has an EMObject that does not implement IGroupingStandard",
                UnitName);
    TExpModelPane::Initialize();
}

std::string TGenoStdPane::MakeAppPropertyPath() {
    Intf<IEMPersistent> persistent = FStandard ? Rtl::Supports<IEMPersistent>(FStandard) : nullptr;
    const std::string uid = persistent ? persistent->GetUID() : std::string();
    // A standard with the identifier X gives "/System/ActiveUser/X". Without an identifier a new
    // one is made at each call, so two calls then return different paths.
    return "/System/ActiveUser/" + (uid.empty() ? BaseRuntime::QblStrings::CreateGUIDStr() : uid);
}

// Joins a designer to its chart. Colours, standard and name are set before the designer is linked
// and made active, so that a display set off by those steps already finds its data.
void TGenoStdPane::Show(TGenoStdBaseDesigner* designer, BaseViews::TBaseDesignedChart* chart, const std::string& displayName) {
    designer->SetSampleDecorators(Rtl::Supports<ISampleDecorationAware>(FSampleColors).get());
    designer->SetStandard(FStandard.get());
    designer->SetDisplayName(displayName);
    TDesignerLinkList& links = chart->DesignerLinks();
    // The first link is used again on a repeated transfer; adding one each time would pile up
    // links on the chart.
    TDesignerLink* link = links.Count() > 0 ? links.Items(0) : links.Add();
    link->SetSelections(SampleSelectionList);
    link->SetDesigner(designer);
    chart->SetActiveDesigner(designer);
    designer->SetActive(true);
}

void TGenoStdPane::DoTransferFromObject() {
    TExpModelPane::DoTransferFromObject();
    // Covers a transfer before AfterConstruction and one during destruction, when the standard and
    // the designers are already gone.
    if (!FStandard || !FMeltCurveDesigner || !FMeltPeakDesigner) return;
    Intf<IEMPersistent> persistent = Rtl::Supports<IEMPersistent>(FStandard);
    if (persistent) {
        // The stored name of the author; their identifier when no name was kept.
        const std::string name = persistent->GetCreatedByName();
        lblGenoTypeCreatedBy->SetCaption(name.empty() ? persistent->GetCreatedBy() : name);
        lblGenoTypeCreatedOn->SetCaption(BaseViews::intZDCoreUI::DateToEMstr(persistent->GetCreated()));
    }
    // Without these details the labels keep the text they had.
    if (Intf<IExternalStandardSource> record = RecordOf(FStandard.get())) {
        lblGenoTypeExpName->SetCaption(record->GetSourceExpName());
        edNotes->SetText(record->GetAnalysisNotes());
        lblInstrIDDisp->SetCaption(record->GetInstrumentID());
        lblTestIDdisp->SetCaption(record->GetChemistryTag());
        lblLotIDDisp->SetCaption(record->GetLotNo());
        lblCCName->SetCaption(record->GetCCUsed() ? record->GetCCName() : std::string("Off"));
        Intf<IChannel> numerator = record->GetNumerator();
        lblGenotypeFilter->SetCaption(numerator ? numerator->GetDescription() : std::string());
    }
    Show(FMeltCurveDesigner, ZDMeltChart, "Melting Curves");
    Show(FMeltPeakDesigner, ZDPeakChart, "Standard Melting Peak");
    SampleTblBroker->SetSampleColors(FSampleColors.get());
    Intf<AnalysisModel::IStandard> standard = Rtl::Supports<AnalysisModel::IStandard>(FStandard);
    // A standard without a sample list empties the table, and the count below becomes 0 to match.
    SampleObjectSource->SetEMList(standard ? standard->GetSampleList().get() : nullptr);
    int width = 0;
    for (int i = 0; i < GenoTreeList->ColumnCount(); ++i) width += GenoTreeList->Column(i).Width;
    GenoTreeList->SetWidth(width + 4);
    const std::int32_t count = standard ? standard->GetSampleCount() : 0;
    // The selection gets its size before everything is selected: six samples make a list of 6 by
    // 1. Both come before the charts are displayed, so the first display already has the full
    // selection.
    SampleSelectionList->UpdateDimensions(count, 1);
    SampleSelectionList->SelectAll(BaseViews::sdX);
    FMeltCurveDesigner->DisplayAllDesigns();
    FMeltPeakDesigner->DisplayAllDesigns();
}

namespace {
// Both registrations happen as static objects are set up, so the pane can be found by its class
// and by the key "GenoStd" without a call from elsewhere.
const Rtl::TClassRegistrar RegisterPane(TGenoStdPane::StaticClass());
const BaseViews::TPaneClassRegistrar PaneKey(UiKit::ComponentClass<TGenoStdPane>(), "GenoStd", "MeltGeno Standard Pane");
} // namespace

} // namespace MeltGenoPanes
