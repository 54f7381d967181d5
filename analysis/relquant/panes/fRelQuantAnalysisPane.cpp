/*
 * Shows a relative quantification on three tabs: the results with their samples and charts, the
 * manual pairing, and the target names. Data runs from the analysis through object sources and
 * table brokers into the tree lists; EMRootChanged connects them to a new analysis and
 * HandleAnalysisChanged answers later changes by property name. The rows chosen in the results
 * fill the shared list SampleInfos, which feeds the sample grid, the curve chart and the command
 * that opens a subordinate quantification. Work that must wait for the layout or the binding to
 * finish is posted to FTarget and comes back in HandleMessage. Pending pair edits are settled
 * before the pane calculates, sleeps or leaves its frame.
 */
#include "analysis/relquant/panes/fRelQuantAnalysisPane.h"

#include "analysis/relquant/panes/fRelQuantDisplay.h"
#include "analysis/relquant/views/RelQuantComps.h"
#include "analysis/relquant/views/impRelQuantCharts.h"
#include "app/basepanes/fListButtonFrame.h"
#include "app/basepanes/fSingleChannelSelectionToolbar.h"
#include "model/intDUDuvModelSvc.h"
#include "ui/shell/samples/fPropertyEditor.h"
#include "ui/viewkit/uCUIMultiButton.h"
#include "model/uZDutils.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/charts/uZDChartDesigners.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/shell/samples/uShellMessages.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <QAbstractItemView>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace RelQuantPanes {

using namespace RelQuantModel;
using Rtl::Intf;

namespace {

// Columns start read-only, and a caller lifts that for a single column. The name is the key for
// the brokers' column maps and for ColumnByName, and band is an index into the bands given to
// NewTreeList.
UiKit::TTreeListColumn Column(const char* name, const char* caption, int width, int band) {
    UiKit::TTreeListColumn column;
    column.Name = name;
    column.Caption = caption;
    column.Width = width;
    column.Band = band;
    column.ReadOnly = true;
    return column;
}

UiKit::TAction* NewAction(Rtl::TComponent* owner, UiKit::TActionList* list, const char* name, const char* caption,
                          const char* category, std::function<void(Rtl::TObject*)> execute) {
    auto* action = Rtl::New<UiKit::TAction>(owner);
    action->SetName(name);
    action->Caption = caption;
    (void)category; // the pairing commands are grouped by their tool bar
    action->SetActionList(list);
    action->OnExecute = std::move(execute);
    return action;
}

// Top and height are fixed, so the buttons of one bar differ only in left edge and width.
UiKit::TButton* NewButton(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, UiKit::TAction* action,
                          int left, int width) {
    auto* button = Rtl::New<ViewKit::TCUIActionButton>(owner);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(left, 4, width, 36);
    button->SetAction(action);
    return button;
}

// The size is a height for panels docked at the top or bottom and a width otherwise; 0 leaves the
// default, as for panels that fill their parent.
UiKit::TPanel* NewPanel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, UiKit::TAlign align,
                        int size = 0) {
    auto* panel = Rtl::New<UiKit::TPanel>(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    panel->SetAlign(align);
    if (size > 0) {
        if (align == UiKit::alTop || align == UiKit::alBottom) panel->SetHeight(size);
        else panel->SetWidth(size);
    }
    return panel;
}

UiKit::TTreeList* NewTreeList(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                              std::vector<std::string> bands) {
    auto* list = Rtl::New<ViewKit::TZtCUIDxTreeList>(owner);
    list->SetName(name);
    list->SetParent(parent);
    list->SetAlign(UiKit::alClient);
    list->Bands = std::move(bands);
    list->ReadOnly = true;
    return list;
}

// No alignment is set here because the two charts differ: SampleChart fills its page, while
// ErrorChart gets explicit bounds from SizeBarChart.
TRelQuantPaneChart* NewChart(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name) {
    auto* chart = Rtl::New<TRelQuantPaneChart>(owner);
    chart->SetName(name);
    chart->SetParent(parent);
    chart->Legend.Visible = false;
    chart->SetShowChartBar(false);
    return chart;
}

// Without a write function the rows cannot be changed through the source: DoSetPropertyValue then
// drops the value.
TRelQuantRowSource* NewRowSource(Rtl::TComponent* owner, const char* name, const char* metaClass,
                                 std::vector<std::string> names, TRowValue value, TRowWrite write = nullptr) {
    auto* source = Rtl::New<TRelQuantRowSource>(owner);
    source->SetName(name);
    source->Setup(metaClass, std::move(names), std::move(value), std::move(write));
    return source;
}

Rtl::Variant Number(double value) { return Rtl::Variant(value); }

// Each column entry reads "tree column=property". The map is rebuilt once the entries and the
// source are known, and the list is attached last, so it meets a broker whose map is complete.
template <class B>
B* NewBroker(Rtl::TComponent* owner, const char* name, BaseViews::TEMListObjectSource* source, UiKit::TTreeList* list,
             std::vector<std::string> columns) {
    auto* broker = Rtl::New<B>(owner);
    broker->SetName(name);
    broker->Columns = std::move(columns);
    broker->SetObjectSource(source);
    broker->RebuildColumnMap();
    broker->SetTreeList(list);
    return broker;
}

Intf<BaseStore::IEMList> EMListOf(Rtl::IInterface* object) {
    return object ? Rtl::Supports<BaseStore::IEMList>(object) : nullptr;
}

// The list refers to samples that belong to someone else; with ownership switched off, emptying or
// releasing it leaves the samples alone.
Intf<BaseModel::ISampleList> NewSampleList() {
    Intf<BaseStore::IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, "");
    if (Intf<BaseStore::IEMList> list = Rtl::Supports<BaseStore::IEMList>(root)) list->SetOwnsItems(false);
    return Rtl::As<BaseModel::ISampleList>(root);
}

// A rule without a text gives an empty string, which UpdateAutoPairCaption takes as a sign to
// leave out the second line.
std::string RuleText(TPairingRule rule) {
    switch (rule) {
    case prOneToOne: return "One-to-One";
    case prAllToAll: return "All-to-All";
    case prAllToMean: return "All-to-Mean";
    case prMeanToAll: return "Mean-to-All";
    default: return {};
    }
}

} // namespace

// The position of a name in the list is the index the function below receives, so the names and
// the cases must be changed together: "Cp" stands at 5 and is answered by case 5.
TRelQuantRowSource* NewSampleInfoSource(Rtl::TComponent* owner, const char* name) {
    return NewRowSource(owner, name, "SampleInfo",
                        {"PosAsStr", "Name", "CombinedType", "ChannelRatio", "TargetName", "Cp", "SampleType"},
                        [](BaseStore::IEMRoot* item, int index) {
                            Intf<IRelQuantSampleInfo> i = Rtl::Supports<IRelQuantSampleInfo>(Intf<BaseStore::IEMRoot>(item));
                            if (!i) return Rtl::Variant::Null();
                            switch (index) {
                            case 0: return Rtl::Variant(i->GetPosAsStr());
                            case 1: return Rtl::Variant(i->GetName());
                            // The type shown combines the gene's target type with the sample type
                            // from the subordinate quantification. Without a sample there the cell
                            // stays empty.
                            case 2: {
                                Intf<IRelQuantSample> sample = i->GetSample();
                                Intf<QuantModel::IQuantAnalysisSample> quant = sample ? sample->GetQuantSample() : nullptr;
                                return Rtl::Variant(quant ? SampleTargetTypeDescription(SampleTargetTypeOf(
                                                                i->GetTargetType(), quant->GetSampleType()))
                                                          : std::string());
                            }
                            case 3: return Rtl::Variant(i->GetChannelRatio());
                            case 4: return Rtl::Variant(i->GetTargetName());
                            case 5: return Number(i->GetCp());
                            default: return Rtl::Variant(i->GetSampleType());
                            }
                        });
}

// ---- Row sources

void TRelQuantRowSource::Setup(const std::string& metaClass, std::vector<std::string> names, TRowValue value,
                               TRowWrite write) {
    FNames = std::move(names);
    FValue = std::move(value);
    FWrite = std::move(write);
    SetMetaClassName(metaClass);
}

// FValue later gets the index unshifted, so an index matches a position in FNames only as long as
// the base class puts no names of its own in front.
void TRelQuantRowSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    BaseViews::TEMListObjectSourceExt::DoGetAdditionalProperties(names);
    names.insert(names.end(), FNames.begin(), FNames.end());
}

Rtl::Variant TRelQuantRowSource::DoGetPropertyValue(BaseStore::IEMRoot* item, int index) {
    return item && FValue ? FValue(item, index) : Rtl::Variant::Null();
}

// The row is resolved to its object first; a row without an object, or a source set up without a
// write function, ignores the edit.
void TRelQuantRowSource::DoSetPropertyValue(int row, int index, const Rtl::Variant& value) {
    Intf<Rtl::IInterface> object = GetWorkObject(row);
    Intf<BaseStore::IEMRoot> item = object ? Rtl::Supports<BaseStore::IEMRoot>(object) : nullptr;
    if (item && FWrite) FWrite(item.get(), index, value);
}

// The order here is fixed by the switch in DoGetPropertyValue, and "InChart" has to stay first
// because DoSetPropertyValue accepts just that position.
const std::vector<std::string>& TRelQuantPaneResultsSource::OwnColumns() {
    static const std::vector<std::string> columns = {"InChart",  "PairingName", "SampleName",  "TargetName",    "ReferenceName",
                                                     "TargetCP", "TargetCPSTD", "ReferenceCP", "ReferenceCPStd"};
    return columns;
}

void TRelQuantPaneResultsSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    RelQuantViews::TRelQuantResultsObjectSource::DoGetAdditionalProperties(names);
    names.insert(names.end(), OwnColumns().begin(), OwnColumns().end());
}

// The inherited result columns come first and the own columns follow. If ResultColumns had ten
// entries, index 9 would go to the base class, index 10 would be own column 0 (InChart) and index
// 14 own column 4 (ReferenceName).
Rtl::Variant TRelQuantPaneResultsSource::DoGetPropertyValue(BaseStore::IEMRoot* item, int index) {
    const int own = index - static_cast<int>(RelQuantViews::ResultColumns.size());
    if (own < 0) return RelQuantViews::TRelQuantResultsObjectSource::DoGetPropertyValue(item, index);
    Intf<IRelQuantResult> r = item ? Rtl::Supports<IRelQuantResult>(Intf<BaseStore::IEMRoot>(item)) : nullptr;
    if (!r) return Rtl::Variant::Null();
    switch (own) {
    // Handed out as text so that it equals one of the pick items "True" and "False" of the chart
    // column, which DoSetPropertyValue reads back.
    case 0: return Rtl::Variant(std::string(r->GetInChart() ? "True" : "False"));
    case 1: return Rtl::Variant(r->GetPairingName());
    case 2: return Rtl::Variant(r->GetSampleName());
    case 3: return Rtl::Variant(r->GetTargetName());
    case 4: return Rtl::Variant(r->GetReferenceName());
    case 5: return Number(r->GetTargetCp());
    case 6: return Number(r->GetTargetCpSTD());
    case 7: return Number(r->GetReferenceCp());
    case 8: return Number(r->GetReferenceCpSTD());
    default: return Rtl::Variant::Null();
    }
}

// Of the columns handled here only InChart can be written. The comparison ignores case, and a text
// other than "True" takes the result out of the chart.
void TRelQuantPaneResultsSource::DoSetPropertyValue(int row, int index, const Rtl::Variant& value) {
    if (index != static_cast<int>(RelQuantViews::ResultColumns.size())) return;
    Intf<Rtl::IInterface> object = GetWorkObject(row);
    if (Intf<IRelQuantResult> r = object ? Rtl::Supports<IRelQuantResult>(object) : nullptr)
        r->SetInChart(Rtl::SameText(value.AsString(), "True"));
}

// ---- TRelQuantTableBroker

void TRelQuantTableBroker::SetColumnFormat(const std::string& columnName, BaseModel::TZdFormatType kind, bool zeroShown) {
    // Formats are searched in the order they were added and the first match ends the search, so a
    // second format for the same column has no effect.
    FFormats.emplace_back(columnName, TFormat{kind, zeroShown});
}

// Reformats the text that the base class has already put into the cell. The stored value is not
// touched, so sorting out a wrong number starts at the object source, not here.
void TRelQuantTableBroker::doCustomDrawCell(int row, int column, UiKit::TCellStyle& style) {
    BaseViews::TColumnHighlightTableBroker::doCustomDrawCell(row, column, style);
    UiKit::TTreeList* list = TreeList();
    if (!list || column < 0 || column >= list->ColumnCount()) return;
    const std::string& name = list->Column(column).Name;
    for (const auto& [columnName, format] : FFormats) {
        if (columnName != name) continue;
        char* end = nullptr;
        const double value = std::strtod(style.Text.c_str(), &end);
        // A text that does not begin with a number, such as a message, is left as it is.
        if (style.Text.empty() || end == style.Text.c_str()) return;
        // A zero is blanked unless the column asks for it: "0" disappears in a column without
        // ZeroShown, but appears formatted in the two factor columns of the pairing list.
        style.Text = value == 0 && !format.ZeroShown ? std::string() : BaseModel::uZDutils::ztFormatFloat(value, format.Kind);
        return;
    }
}

// The callback comes after the base class has dealt with the change, so a listener that reads the
// list's selection sees the new state.
void TRelQuantTableBroker::DoSelectionChanged(int row, bool selected) {
    BaseViews::TColumnHighlightTableBroker::DoSelectionChanged(row, selected);
    if (OnRowSelected) OnRowSelected(row, selected);
}

// ---- TRelQuantAnalysisPane

TRelQuantAnalysisPane::TRelQuantAnalysisPane(Rtl::TComponent* owner) : AnalysisPanes::TSubsetAnalysisPane(owner) {
    // Created before the lists and controls, so that Post and Resized have a target as soon as the
    // form is being built.
    FTarget = std::make_unique<BaseViews::TShellMessageTarget>([this](const Core::TMessage& m) { HandleMessage(m); });
    // Created once per pane and refilled by UpdateSampleView, not replaced; the sources and the
    // chart designer can therefore stay bound to the same object.
    SampleInfos = Rtl::As<IRelQuantSampleInfoList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("RQSampleInfoList", nullptr, ""));
    TargetContainerSamples = NewSampleList();
    ReferenceContainerSamples = NewSampleList();
    TargetPairable = NewSampleList();
    ReferencePairable = NewSampleList();
    WorkingPairList =
        Rtl::As<IPairingSampleInfoList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("PairSampleInfoList", nullptr, ""));
    // One colour provider serves both the sample grid and the curve chart, which is what makes a
    // row and its curve match.
    SampleColors = Intf<BaseModel::ISampleColorAware>(Rtl::New<BaseViews::TDefaultColorsSampleColor>());
    BuildForm();
}

TRelQuantAnalysisPane::~TRelQuantAnalysisPane() = default;

// Builds the pages and controls first, then the commands, then the sources and brokers that need
// the finished columns. The chart designers follow in AfterConstruction, and data arrives only
// with EMRootChanged.
void TRelQuantAnalysisPane::BuildForm() {
    SetName("RelQuantAnalysisPane");
    SetWidth(980);
    SetHeight(620);
    MainPageControl = Rtl::New<ViewKit::TCUIPageControl>(this);
    MainPageControl->SetName("MainPageControl");
    MainPageControl->SetParent(pnlBody);
    MainPageControl->SetAlign(UiKit::alClient);
    // The pages are addressed elsewhere by the index constants ResultsPage, PairingPage and
    // TargetNamePage, so the order of these AddPage calls has to agree with them.
    ResultsTabSheet = MainPageControl->AddPage("Results");
    ResultsTabSheet->SetName("ResultsTabSheet");
    PairingTabSheet = MainPageControl->AddPage("Manual Pairing");
    PairingTabSheet->SetName("PairingTabSheet");
    TargetNameTabSheet = MainPageControl->AddPage("Target Name");
    TargetNameTabSheet->SetName("TargetNameTabSheet");
    MainPageControl->OnChange = [this](Rtl::TObject*) {
        // The test looks at the page now active, so arriving on any page other than the pairing
        // one settles the edits, wherever the user came from.
        if (MainPageControl->ActivePageIndex() != PairingPage) SettlePendingEdits();
        UpdateShowAbsQuant();
    };

    // The results on top, the samples and the bar chart below.
    pnlResults = NewPanel(this, ResultsTabSheet, "pnlResults", UiKit::alClient);
    pnlLowerResults = NewPanel(this, pnlResults, "pnlLowerResults", UiKit::alBottom, 280);
    splResults = Rtl::New<UiKit::TSplitter>(this);
    splResults->SetName("splResults");
    splResults->SetParent(pnlResults);
    splResults->SetAlign(UiKit::alBottom);
    splResults->SetHeight(5);
    // The columns refer to these bands by index: 3 is "Target", 4 "Reference" and 5 "Ratios".
    // UpdateColumnsAndChart uses the same three numbers to hide empty bands.
    ResultsTreeList = NewTreeList(this, pnlResults, "ResultsTreeList",
                                  {"Bar", "", "Target Name", "Target", "Reference", "Ratios", ""});
    // The only editable column of the results. Its pick items must be the texts that the results
    // source returns and compares for InChart.
    UiKit::TTreeListColumn chart = Column("InChartColumn", "Chart", 50, 0);
    chart.ReadOnly = false;
    chart.Editor = UiKit::ekPick;
    chart.PickItems = {"True", "False"};
    ResultsTreeList->AddColumn(chart);
    ResultsTreeList->AddColumn(Column("PairingColumn", "Pairing", 90, 1));
    ResultsTreeList->AddColumn(Column("SampleNameColumn", "Sample Name", 110, 1));
    ResultsTreeList->AddColumn(Column("TargetNameColumn", "Targets", 90, 2));
    ResultsTreeList->AddColumn(Column("ReferenceNameColumn", "References", 90, 2));
    ResultsTreeList->AddColumn(Column("TargetCpColumn", "Median Cp", 70, 3));
    ResultsTreeList->AddColumn(Column("TargetCpSTDColumn", "CP Error", 70, 3));
    ResultsTreeList->AddColumn(Column("ReferenceCpColumn", "Median Cp", 70, 4));
    ResultsTreeList->AddColumn(Column("ReferenceCpSTDColumn", "Cp Error", 70, 4));
    ResultsTreeList->AddColumn(Column("ConcRatioColumn", "Target/Ref", 80, 5));
    // This name is looked up with exactly this spelling by the broker's map, the hiding below and
    // UpdateColumnsAndChart, so a change has to be made in all of these places.
    ResultsTreeList->AddColumn(Column("ConcRatioSTDColumm", "Target/Ref Error", 100, 5));
    ResultsTreeList->AddColumn(Column("NormRatioColumn", "Normalized", 80, 5));
    ResultsTreeList->AddColumn(Column("NormRatioSTDColumn", "Normalized Error", 100, 5));
    ResultsTreeList->AddColumn(Column("StatusColumn", "Status", 120, 6));
    // These four start hidden; once an analysis is set, UpdateColumnsAndChart decides by the
    // display options.
    for (const char* hidden : {"TargetCpSTDColumn", "ReferenceCpSTDColumn", "ConcRatioSTDColumm", "NormRatioSTDColumn"})
        ResultsTreeList->SetColumnVisible(ResultsTreeList->ColumnByName(hidden), false);
    // Ctrl+Alt+S exports the summary. The key is set to 0 so that the stroke counts as used up.
    ResultsTreeList->OnKeyDown = [this](UiKit::TTreeList*, int& key, unsigned shift) {
        if ((key == 'S' || key == 's') && (shift & UiKit::skCtrl) && (shift & UiKit::skAlt)) {
            key = 0;
            ExportSummary();
        }
    };

    pcBottom = Rtl::New<ViewKit::TCUIPageControl>(this);
    pcBottom->SetName("pcBottom");
    pcBottom->SetParent(pnlLowerResults);
    pcBottom->SetAlign(UiKit::alClient);
    UiKit::TPanel* sampleView = pcBottom->AddPage("Sample View");
    sampleView->SetName("SampleViewTabSheet");
    UiKit::TPanel* barChart = pcBottom->AddPage("Bar Chart");
    barChart->SetName("BarChartTabSheet");
    pnlSampleHost = NewPanel(this, sampleView, "pnlSampleHost", UiKit::alLeft, 420);
    SampleTreeList = NewTreeList(this, pnlSampleHost, "SampleTreeList", {"Samples for Pairing", "Results"});
    // This column has no entry in the broker's map below; its colours come from SampleColors,
    // which EMRootChanged hands to the broker.
    SampleTreeList->AddColumn(Column("tlcColor", "Color", 40, 0));
    SampleTreeList->AddColumn(Column("tlcPosition", "Pos", 40, 0));
    SampleTreeList->AddColumn(Column("tlcName", "Sample Name", 90, 0));
    SampleTreeList->AddColumn(Column("tlcSampleType", "Type", 90, 0));
    SampleTreeList->AddColumn(Column("tlcChannel", "Filter Comb", 70, 0));
    SampleTreeList->AddColumn(Column("tlcSampleTarget", "Target Name", 80, 0));
    SampleTreeList->AddColumn(Column("tlcCp", "Cp", 50, 1));
    SampleChart = NewChart(this, sampleView, "SampleChart");
    SampleChart->SetAlign(UiKit::alClient);
    BarChartScroll = NewPanel(this, barChart, "BarChartScroll", UiKit::alClient);
    ErrorChart = NewChart(this, BarChartScroll, "ErrorChart");
    // Placed by bounds instead of being aligned, so that SizeBarChart can make the chart wider
    // than the panel that holds it.
    ErrorChart->SetBounds(0, 0, BarChartScroll->ClientWidth(), BarChartScroll->ClientHeight());
    ErrorChart->BottomAxis().Title.Text = "Result set";
    ErrorChart->LeftAxis().Title.Text = "Ratio";

    // The target names with their subordinate quantifications.
    AbsQuantTreeList = NewTreeList(this, TargetNameTabSheet, "AbsQuantTreeList", {""});
    AbsQuantTreeList->AddColumn(Column("tlcTargetID", "Target Name", 110, 0));
    AbsQuantTreeList->AddColumn(Column("tlcAnaChannel", "Filter Combination", 110, 0));
    AbsQuantTreeList->AddColumn(Column("tlcStdEff", "Standards/Efficiency", 150, 0));
    AbsQuantTreeList->AddColumn(Column("tlcEfficiency", "Efficiency Value", 100, 0));

    // The commands.
    actSettings = NewAction(this, aclAnalysis, "actSettings", "Settings", "", [this](Rtl::TObject* s) { actSettingsExecute(s); });
    actShowAbsQuant = NewAction(this, aclAnalysis, "actShowAbsQuant", "Show Abs  Quant", "",
                                [this](Rtl::TObject* s) { actShowAbsQuantExecute(s); });
    actAutoPair = NewAction(this, aclAnalysis, "actAutoPair", "Auto Pair", "Pairing", [this](Rtl::TObject* s) { actAutoPairExecute(s); });
    actClearPairs = NewAction(this, aclAnalysis, "actClearPairs", "Clear", "Pairing", [this](Rtl::TObject* s) { actClearPairsExecute(s); });
    actMultFactor = NewAction(this, aclAnalysis, "actMultFactor", "Multi Factor|1", "Pairing",
                              [this](Rtl::TObject* s) { actMultFactorExecute(s); });
    actCorrFactor = NewAction(this, aclAnalysis, "actCorrFactor", "Corr Factor|1", "Pairing",
                              [this](Rtl::TObject* s) { actCorrFactorExecute(s); });
    actApplyPairing = NewAction(this, aclAnalysis, "actApplyPairing", "&Apply", "Pairing",
                                [this](Rtl::TObject* s) { actApplyPairingExecute(s); });
    actCancelPairing = NewAction(this, aclAnalysis, "actCancelPairing", "Cancel", "Pairing",
                                 [this](Rtl::TObject* s) { actCancelPairingExecute(s); });
    // Each of these actions triggers the same UpdateActions, which sets the state of the whole
    // group, so one update brings all of them into line.
    for (UiKit::TAction* action : {actSettings, actShowAbsQuant, actAutoPair, actClearPairs, actApplyPairing, actCancelPairing})
        action->OnUpdate = [this](Rtl::TObject*) { UpdateActions(); };
    // Replaces the calculate command's handler, so that pending edits are settled before the
    // calculation starts.
    actCalculate->OnExecute = [this](Rtl::TObject* s) { actCalculateExecute(s); };
    // The bar holds three buttons of 120 with gaps of 4: the first runs from 4 to 124, the next
    // starts at 128 and the last at 252, ending at 372 within the 380.
    tbarRight->SetWidth(380);
    btnMultiColorComp->SetBounds(4, 4, 120, 36);
    btnSettings = NewButton(this, tbarRight, "btnSettings", actSettings, 128, 120);
    btnShowAbsQuant = NewButton(this, tbarRight, "btnShowAbsQuant", actShowAbsQuant, 252, 120);

    BuildPairingTab();

    // Sources and brokers.
    ResultsObjectSource = Rtl::New<TRelQuantPaneResultsSource>(this);
    ResultsObjectSource->SetName("ResultsObjectSource");
    ResultsObjectSource->SetMetaClassName(RelQuantViews::ResultsMetaClass);
    ResultsTableBroker = NewBroker<TRelQuantTableBroker>(
        this, "ResultsTableBroker", ResultsObjectSource, ResultsTreeList,
        {"InChartColumn=InChart", "PairingColumn=PairingName", "SampleNameColumn=SampleName",
         "TargetNameColumn=TargetName", "ReferenceNameColumn=ReferenceName", "TargetCpColumn=TargetCP",
         "TargetCpSTDColumn=TargetCPSTD", "ReferenceCpColumn=ReferenceCP", "ReferenceCpSTDColumn=ReferenceCPStd",
         "ConcRatioColumn=ConcRatioDisplay", "ConcRatioSTDColumm=ConcRatioErrDisplay", "NormRatioColumn=NormRatioDisp",
         "NormRatioSTDColumn=NormRatioErrDisp", "StatusColumn=Status"});
    for (const char* name : {"TargetCpColumn", "TargetCpSTDColumn", "ReferenceCpColumn", "ReferenceCpSTDColumn"})
        ResultsTableBroker->SetColumnFormat(name, BaseModel::zdfDefault);
    ResultsTableBroker->SetSupplyHints(true);
    // Both the selection and the focus are watched because UpdateSampleView uses the selected rows
    // when there are several and the focused row otherwise. A move of the focus alone must
    // therefore refill the samples too.
    ResultsTableBroker->OnRowSelected = [this](int, bool) {
        UpdateSampleView();
        UpdateShowAbsQuant();
    };
    ResultsTreeList->OnFocusedRowChanged = [this](UiKit::TTreeList*, int) {
        UpdateSampleView();
        UpdateShowAbsQuant();
    };

    SamplesObjectSource = NewSampleInfoSource(this, "SamplesObjectSource");
    // Shared by the sample grid's broker and, through the designer link made in AfterConstruction,
    // by SampleChart, so that rows and curves have a common selection.
    SampleSelectionList = Rtl::New<BaseViews::TSelectionList>(this);
    SampleSelectionList->SetName("SampleSelectionList");
    // Set up by hand because this broker also needs a cursor name and a selection list, which it
    // gets before the source and the tree list are attached.
    SamplesTableBroker = Rtl::New<BaseViews::TDxSelectionAwareTblBroker>(this);
    SamplesTableBroker->SetName("SamplesTableBroker");
    SamplesTableBroker->CursorName = "Samples";
    SamplesTableBroker->Columns = {"tlcPosition=PosAsStr", "tlcName=Name", "tlcSampleType=CombinedType",
                                   "tlcChannel=ChannelRatio", "tlcSampleTarget=TargetName", "tlcCp=Cp"};
    SamplesTableBroker->SetSelection(SampleSelectionList);
    SamplesTableBroker->SetObjectSource(SamplesObjectSource);
    SamplesTableBroker->RebuildColumnMap();
    SamplesTableBroker->SetTreeList(SampleTreeList);
    SampleTreeList->OnSelectionDone = [this](UiKit::TTreeList*) { UpdateShowAbsQuant(); };
    SampleTreeList->OnFocusedRowChanged = [this](UiKit::TTreeList*, int) { UpdateShowAbsQuant(); };

    // The four names correspond to the indices 0 to 3 of the switch, and the efficiency is
    // answered by the default branch.
    AbsQuantObjectSource = NewRowSource(this, "AbsQuantObjectSource", "RelQuantData",
                                        {"TargetID", "ChannelRatio", "StandardDesc", "Efficiency"},
                                        [](BaseStore::IEMRoot* item, int index) {
                                            Intf<IRelQuantData> d = Rtl::Supports<IRelQuantData>(Intf<BaseStore::IEMRoot>(item));
                                            if (!d) return Rtl::Variant::Null();
                                            switch (index) {
                                            case 0: return Rtl::Variant(d->GetTargetID());
                                            case 1: return Rtl::Variant(d->GetChannelRatio());
                                            case 2: return Rtl::Variant(d->GetStandardDesc());
                                            default: return Number(d->GetEfficiency());
                                            }
                                        });
    AbsQuantTableBroker = NewBroker<TRelQuantTableBroker>(
        this, "AbsQuantTableBroker", AbsQuantObjectSource, AbsQuantTreeList,
        {"tlcTargetID=TargetID", "tlcAnaChannel=ChannelRatio", "tlcStdEff=StandardDesc", "tlcEfficiency=Efficiency"});
    AbsQuantTableBroker->SetColumnFormat("tlcEfficiency", BaseModel::zdfEfficiency);
    AbsQuantTableBroker->RowUpdateOnValueChange = true;
    AbsQuantTableBroker->ShowHints = false;
    AbsQuantTreeList->OnFocusedRowChanged = [this](UiKit::TTreeList*, int) { UpdateShowAbsQuant(); };
}

// Both designers are created inactive and without an analysis. EMRootChanged supplies the analysis
// and switches them on, so they have no drawing to do before there is data.
void TRelQuantAnalysisPane::AfterConstruction() {
    AnalysisPanes::TSubsetAnalysisPane::AfterConstruction();
    SampleChartDesigner = Rtl::New<RelQuantViews::TRelQuantAmpCurveChartDesigner>(this);
    SampleChartDesigner->SetName("SampleChartDesigner");
    SampleChartDesigner->SetActive(false);
    SampleChartDesigner->SetChartBarClass("");
    // The link between chart and designer has to exist before the designer is made the active one.
    // The selection list belongs to the link, not to the designer.
    BaseViews::TDesignerLink* sampleLink = SampleChart->DesignerLinks().Add();
    sampleLink->SetDesigner(SampleChartDesigner);
    sampleLink->SetSelections(SampleSelectionList);
    SampleChart->SetActiveDesigner(SampleChartDesigner);
    ResultErrorDesigner = Rtl::New<RelQuantViews::TRQResultsErrorComparisonDesigner>(this);
    ResultErrorDesigner->SetName("ResultErrorDesigner");
    ResultErrorDesigner->SetActive(false);
    ResultErrorDesigner->SetChartBarClass("");
    // Called before the bars are designed, so the chart already has the width that the current
    // number of results needs.
    ResultErrorDesigner->SetBeforeDisplayDesign([this](BaseViews::IChartDesigner*, BaseViews::IDesignerLink*) { SizeBarChart(); });
    BaseViews::TDesignerLink* errorLink = ErrorChart->DesignerLinks().Add();
    errorLink->SetDesigner(ResultErrorDesigner);
    ErrorChart->SetActiveDesigner(ResultErrorDesigner);
}

// The target goes after the base class's own teardown. Post and Resized both test FTarget, so a
// call that still arrives afterwards is dropped.
void TRelQuantAnalysisPane::BeforeDestruction() {
    AnalysisPanes::TSubsetAnalysisPane::BeforeDestruction();
    // Messages still waiting go with the target.
    FTarget.reset();
}

void TRelQuantAnalysisPane::Post(std::uint32_t message) {
    if (FTarget) FTarget->Post(message);
}

void TRelQuantAnalysisPane::Initialize() {
    AnalysisPanes::TSubsetAnalysisPane::Initialize();
    pcBottom->SetActivePageIndex(BarChartPage);
    MainPageControl->SetActivePageIndex(ResultsPage);
    PairFrame->OnAdd = [this](BasePanes::TListButtonFrame* s) { HandleAddPairing(s); };
    PairFrame->OnCopy = [this](BasePanes::TListButtonFrame* s, int row) { HandleCopyPairing(s, row); };
    PairFrame->OnDelete = [this](BasePanes::TListButtonFrame* s, int row) { HandleDeletePairing(s, row); };
    PairFrame->OnRowChange = [this](BasePanes::TListButtonFrame* s, int row) { HandlePairingRowChanged(s, row); };
    // The columns are added once: a further Initialize finds the index already set and does not
    // append them a second time.
    if (MultFactorColumn < 0) {
        MultFactorColumn = PairFrame->AddColumn("MultiplicationFactor", "tlcMultiplicationFactor");
        CorrFactorColumn = PairFrame->AddColumn("CorrectionFactor", "tlcCorrectionFactor");
        for (int column : {MultFactorColumn, CorrFactorColumn}) {
            UiKit::TTreeListColumn& c = PairFrame->tlItems->Column(column);
            c.Caption = column == MultFactorColumn ? "Mult Factor" : "Corr Factor";
            c.Centered = true;
        }
        // The frame's broker is known here only by its base type. If it is of another class, the
        // factor columns appear unformatted. The last argument makes a factor of 0 visible instead
        // of blank.
        if (auto* broker = dynamic_cast<TRelQuantTableBroker*>(PairFrame->Broker)) {
            broker->SetColumnFormat("tlcMultiplicationFactor", BaseModel::zdfRqRatio, true);
            broker->SetColumnFormat("tlcCorrectionFactor", BaseModel::zdfRqRatio, true);
        }
    }
    CreateContainer(dtTarget);
    CreateContainer(dtReference);
    // Used up by the first AfterInsertIntoFrame, which then divides the selectors evenly.
    FirstInsert = true;
    // A double click in the target names shows the gene's quantification, as the command does.
    QWidget* grid = AbsQuantTreeList->Widget();
    auto* view = qobject_cast<QAbstractItemView*>(grid);
    if (!view && grid) view = grid->findChild<QAbstractItemView*>();
    if (view)
        QObject::connect(view, &QAbstractItemView::doubleClicked, view, [this](const QModelIndex&) { actShowAbsQuant->Execute(); });
}

// The handler has to be taken off the old data while FStateData still refers to it; EMRootChanged
// then registers with the new data.
void TRelQuantAnalysisPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    if (FStateData)
        FStateData->RemoveStateEventHandler(
            BaseStore::TPersistentStateChangeMethod::Bind<&TRelQuantAnalysisPane::HandlePersistentState>(this));
    FStateData = nullptr;
    AnalysisPanes::TSubsetAnalysisPane::EMRootChanging(newObject);
}

void TRelQuantAnalysisPane::HandlePersistentState(BaseStore::IEMPersistent* sender, BaseStore::TPersistentState*) {
    // Data no longer managed by the persistence manager (closed or reverted) takes pending pair edits with it.
    if (sender && !sender->GetIsManaged()) FWorkingModified = false;
}

void TRelQuantAnalysisPane::EMRootChanged(BaseStore::IEMRoot* object) {
    AnalysisPanes::TSubsetAnalysisPane::EMRootChanged(object);
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    FAnalysis = root ? Rtl::Supports<IRelQuantAnalysis>(root) : nullptr;
    // Without an analysis the pane lets go of the lists, charts and channel formats of the former
    // one and ends here; the lines below can rely on FAnalysis.
    if (!FAnalysis) {
        UnbindSources();
        cstTargets->SetDetectionFormat(nullptr);
        cstReferences->SetDetectionFormat(nullptr);
        FWorkingModified = false;
        return;
    }
    Intf<BaseModel::IExperimentDataSource> data = FAnalysis->GetExpData();
    FStateData = data ? Rtl::Supports<BaseStore::IEMPersistent>(data) : nullptr;
    if (FStateData)
        FStateData->AddStateEventHandler(
            BaseStore::TPersistentStateChangeMethod::Bind<&TRelQuantAnalysisPane::HandlePersistentState>(this));
    ShowManualPairingTab();
    UpdateColumnsAndChart();
    BindSources();
    UpdateAutoPairCaption();
    UpdateFactorButtons();
    SamplesTableBroker->SetSampleColors(SampleColors.get());
    // Must come before the loop below, which preselects the channel bars from the two indices
    // chosen here.
    ChooseInitialChannels();
    Intf<BaseModel::IDetectionFormat> format = ExpDetectionFormat();
    // For each side the bar gets its format and preselected channel, then the handler.
    // ChannelChanged is called directly at the end, so the sample views are filled without a click
    // by the user.
    for (auto [bar, side] : {std::pair{cstReferences, dtReference}, std::pair{cstTargets, dtTarget}}) {
        bar->SetDetectionFormat(format.get());
        const int channel = side == dtTarget ? FTargetChannel : FReferenceChannel;
        Intf<BaseModel::IChannelList> channels = format ? Rtl::Supports<BaseModel::IChannelList>(format) : nullptr;
        if (channels && channel >= 0) bar->SetSelectedChannel(channels->GetChannelItems(channel).get());
        // A lambda cannot capture a structured binding in C++17, hence the copy.
        const TRelQuantDataType s = side;
        bar->OnChannelChanged = [this, s](BasePanes::TSingleChannelSelectionToolbar*, BaseModel::IChannel* c) {
            Intf<BaseModel::IChannelList> list = ExpChannels();
            Intf<BaseStore::IEMList> all = list ? Rtl::Supports<BaseStore::IEMList>(list) : nullptr;
            int index = -1;
            // Turns the channel object back into its index by comparing pointers. A null channel
            // or one from another format leaves -1, and the current channel stays as it is.
            for (int i = 0; all && c && i < all->GetCount(); ++i)
                if (list->GetChannelItems(i).get() == c) index = i;
            if (index >= 0) SetChannel(s, index);
        };
        ChannelChanged(side);
    }
    // The designers get their analysis, samples and colours first and are activated last, so that
    // they do not start with half of their inputs.
    SampleChartDesigner->SetAnalysis(FAnalysis.get());
    SampleChartDesigner->SetSampleObjectList(SamplesObjectSource);
    SampleChartDesigner->SetSampleDecorators(Rtl::Supports<BaseModel::ISampleDecorationAware>(SampleColors).get());
    SampleChartDesigner->SetActive(true);
    ResultErrorDesigner->SetAnalysis(FAnalysis.get());
    ResultErrorDesigner->SetActive(true);
    if (PairingCount() > 0) SelectedPairChanged(FAnalysis->GetPairings()->GetPairing(0).get());
    // Posted instead of called, so that the binding of the new analysis completes first.
    // HandleMessage tests FAnalysis again because it may be gone by then.
    if (FAnalysis->GetAutoCalc()) Post(WM_AUTO_CALC);
}

// The lists are exchanged in all six sources before any is activated here. SampleInfos belongs to
// the pane, while the others come from the analysis and have to be bound again for each new one.
void TRelQuantAnalysisPane::BindSources() {
    AbsQuantObjectSource->SetEMList(EMListOf(FAnalysis->GetData().get()).get());
    Intf<IRelQuantResultList> results = FAnalysis->GetResults();
    ResultsObjectSource->SetEMList(results ? results->GetEMList().get() : nullptr);
    SamplesObjectSource->SetEMList(EMListOf(SampleInfos.get()).get());
    Intf<IRelQuantPairingList> pairings = FAnalysis->GetPairings();
    PairingObjectSource->SetEMList(pairings ? pairings->GetEMList().get() : nullptr);
    PairTargetSamplesObjectSource->SetEMList(FAnalysis->GetPairableTargetSamples().get());
    PairReferenceSamplesObjectSource->SetEMList(FAnalysis->GetPairableReferenceSamples().get());
    for (BaseViews::TEMListObjectSource* s : std::vector<BaseViews::TEMListObjectSource*>{
             AbsQuantObjectSource, ResultsObjectSource, SamplesObjectSource, PairingObjectSource,
             PairTargetSamplesObjectSource, PairReferenceSamplesObjectSource})
        s->SetActive(true);
}

// The sources stay active but hold no list, and the designers forget the analysis, so neither
// keeps showing data that has been closed.
void TRelQuantAnalysisPane::UnbindSources() {
    for (BaseViews::TEMListObjectSource* s : std::vector<BaseViews::TEMListObjectSource*>{
             AbsQuantObjectSource, ResultsObjectSource, SamplesObjectSource, PairingObjectSource,
             PairTargetSamplesObjectSource, PairReferenceSamplesObjectSource})
        s->SetEMList(nullptr);
    SampleChartDesigner->SetAnalysis(nullptr);
    ResultErrorDesigner->SetAnalysis(nullptr);
}

// Takes the first target gene's channel for the target side and the first reference gene's for the
// other. A gene of type dtNone sets both sides, even over an earlier choice. With a target on
// channel 2, a dtNone gene on 4 and a reference on 1, in this order, both sides end at 4. A side
// that finds nothing falls back to channel 0.
void TRelQuantAnalysisPane::ChooseInitialChannels() {
    FTargetChannel = -1;
    FReferenceChannel = -1;
    Intf<IGeneInfoList> genes = FAnalysis->GetGeneInfo();
    Intf<BaseStore::IEMList> list = EMListOf(genes.get());
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Intf<IGeneInfo> gene = genes->GetGeneInfo(i);
        Intf<BaseModel::IChannelRatio> ratio = gene ? gene->GetChannelRatio() : nullptr;
        if (!ratio) continue;
        // Only the numerator of the channel ratio counts; EMRootChanged uses it as an index into
        // the detection format's channels.
        const int channel = ratio->GetNumeratorIndex();
        switch (gene->GetDataType()) {
        case dtTarget:
            if (FTargetChannel < 0) FTargetChannel = channel;
            break;
        case dtReference:
            if (FReferenceChannel < 0) FReferenceChannel = channel;
            break;
        case dtNone:
            FTargetChannel = channel;
            FReferenceChannel = channel;
            break;
        }
    }
    if (FTargetChannel < 0) FTargetChannel = 0;
    if (FReferenceChannel < 0) FReferenceChannel = 0;
}

// The property name is tested before the kind of change, so a named change is handled by its own
// branch and the branches for deleting, clearing and refreshing see the rest.
void TRelQuantAnalysisPane::HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                                  const std::string& propertyName, BaseStore::TModificationType kind) {
    AnalysisPanes::TSubsetAnalysisPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    if (!FAnalysis) return;
    if (propertyName == "ManualPairing") {
        ShowManualPairingTab();
    } else if (propertyName == "DisplayOptions") {
        UpdateColumnsAndChart();
    } else if (propertyName == "CalcState") {
        Intf<BaseStore::IEMRoot> own = GetEMRoot();
        // The underlying objects are compared because a change of CalcState can be reported for
        // another object than this analysis, and two interface pointers to one object need not be
        // equal.
        if (own && changed && changed->GetObject() == own->GetObject()) ResultsObjectSource->Refresh();
    } else if (propertyName == "CorrectionFactor" || propertyName == "MultiplicationFactor") {
        UpdateFactorButtons();
    } else if (propertyName == "PairingRule") {
        UpdateAutoPairCaption();
    } else if (kind == BaseStore::mtDeleted && changed && Rtl::Supports<IRelQuantPairing>(changed)) {
        // While other pairings remain, nothing is reset here; the selection is dropped once the
        // last one is gone.
        if (PairingCount() == 0) SelectedPairChanged(nullptr);
    } else if (kind == BaseStore::mtClear && changed && Rtl::Supports<IRelQuantPairingList>(changed)) {
        SelectedPairChanged(nullptr);
    } else if (kind == BaseStore::mtTemplateApplied ||
               (kind == BaseStore::mtRefresh && changed && Rtl::Supports<IRelQuantPairingList>(changed))) {
        if (PairingCount() > 0) SelectedPairChanged(FAnalysis->GetPairings()->GetPairing(0).get());
    }
}

bool TRelQuantAnalysisPane::CanEnableColorComp() { return FAnalysis && !FAnalysis->GetExtRef(); }

void TRelQuantAnalysisPane::ShowManualPairingTab() {
    MainPageControl->SetTabVisible(PairingPage, FAnalysis && FAnalysis->GetManualPairing());
}

// Brings the results list into line with the statistics method and the display options. If only
// doNormRatio is set, the normalized column is shown, the Cp bands 3 and 4 disappear and band 5
// stays.
void TRelQuantAnalysisPane::UpdateColumnsAndChart() {
    if (!FAnalysis) return;
    const char* cp = FAnalysis->GetStatMethod() == QuantModel::qsMean ? "Mean Cp" : "Median Cp";
    for (const char* name : {"TargetCpColumn", "ReferenceCpColumn"})
        ResultsTreeList->Column(ResultsTreeList->ColumnByName(name)).Caption = cp;
    const TRQDisplayOptionsSet options = FAnalysis->GetDisplayOptions();
    const auto show = [this](const char* name, bool visible) {
        ResultsTreeList->SetColumnVisible(ResultsTreeList->ColumnByName(name), visible);
    };
    show("TargetCpColumn", options.Contains(doMedianCP));
    show("ReferenceCpColumn", options.Contains(doMedianCP));
    show("TargetCpSTDColumn", options.Contains(doMedianCpSTD));
    show("ReferenceCpSTDColumn", options.Contains(doMedianCpSTD));
    show("ConcRatioColumn", options.Contains(doConcRatio));
    show("NormRatioColumn", options.Contains(doNormRatio));
    // One option governs both error columns, whether or not the ratio each belongs to is shown.
    show("ConcRatioSTDColumm", options.Contains(doRatioSTD));
    show("NormRatioSTDColumn", options.Contains(doRatioSTD));
    // A band without a visible column would leave an empty heading, so each of the three is shown
    // only if one of its columns is.
    for (int band : {3, 4, 5}) {
        bool any = false;
        for (int c = 0; c < ResultsTreeList->ColumnCount(); ++c)
            if (ResultsTreeList->Column(c).Band == band && ResultsTreeList->Column(c).Visible) any = true;
        ResultsTreeList->SetBandVisible(band, any);
    }
    ResultsTreeList->Refresh();
    ErrorChart->Refresh();
    // The number of bars per result depends on the display options, so the chart's width has to be
    // worked out again.
    SizeBarChart();
}

// The text goes to the action and also directly to the button, so the new factor shows at once.
// The part after the bar character is the formatted value.
void TRelQuantAnalysisPane::UpdateFactorButtons() {
    if (!FAnalysis) return;
    actMultFactor->Caption =
        "Mult Factor|" + BaseModel::uZDutils::ztFormatFloat(FAnalysis->GetMultiplicationFactor(), BaseModel::zdfRelQuantFactor);
    actCorrFactor->Caption =
        "Corr Factor|" + BaseModel::uZDutils::ztFormatFloat(FAnalysis->GetCorrectionFactor(), BaseModel::zdfRelQuantFactor);
    btnMultFactor->SetCaption(actMultFactor->Caption);
    btnCorrFactor->SetCaption(actCorrFactor->Caption);
}

void TRelQuantAnalysisPane::UpdateAutoPairCaption() {
    const std::string rule = FAnalysis ? RuleText(FAnalysis->GetPairingRule()) : std::string();
    actAutoPair->Caption = rule.empty() ? std::string("Auto Pair") : "Auto Pair\r\n" + rule;
    btnAutoPair->SetCaption(actAutoPair->Caption);
}

// Automatic pairing is offered only while there are no pairings and clearing only while there are
// some, so the two are not enabled together. Apply and Cancel need a changed working list, a
// selected pairing and the right to edit.
void TRelQuantAnalysisPane::UpdateActions() {
    aclAnalysisUpdate();
    const bool edit = GetEditAnalysis();
    const int pairings = PairingCount();
    actApplyPairing->Enabled = FWorkingModified && SelectedPairing && edit;
    actCancelPairing->Enabled = actApplyPairing->Enabled;
    actAutoPair->Enabled = edit && pairings == 0;
    actClearPairs->Enabled = edit && pairings > 0;
    UpdateShowAbsQuant();
}

// Sets what the access rights alone decide. UpdateActions later narrows the pairing commands by
// the number of pairings and the state of the working list.
void TRelQuantAnalysisPane::EvaluateAccessRights() {
    AnalysisPanes::TSubsetAnalysisPane::EvaluateAccessRights();
    const bool edit = GetEditAnalysis();
    actSettings->Enabled = edit;
    actAutoPair->Enabled = edit;
    btnAutoPair->SetEnabled(edit);
    actMultFactor->Enabled = edit;
    actCorrFactor->Enabled = actMultFactor->Enabled;
    // The containers are made in Initialize, so they can still be missing when the rights are
    // evaluated earlier.
    for (BaseViews::TSampleContainer* c : {TargetContainer, ReferenceContainer})
        if (c) c->SetReadOnly(!edit);
    cstTargets->SetEnabled(edit);
    cstReferences->SetEnabled(edit);
    PairFrame->SetReadOnly(!edit);
}

void TRelQuantAnalysisPane::actAutoPairExecute(Rtl::TObject*) {
    if (FAnalysis) FAnalysis->AutoPair();
}

void TRelQuantAnalysisPane::actClearPairsExecute(Rtl::TObject*) {
    if (FAnalysis && ViewKit::CUIYesNo(ClearQuestion)) FAnalysis->ClearPairs();
}

// Asks once and returns true only for a finite number above 0 that fills the whole text. " 2 "
// gives 2, while "2x", "0" and "inf" are refused with a message. On refusal or cancel, value keeps
// what it had.
bool TRelQuantAnalysisPane::EnterFactor(const std::string& title, double current, double& value) {
    std::string text = Rtl::FloatToStr(current);
    if (!ViewKit::InputQuery(title, "Enter " + title, text)) return false;
    char* end = nullptr;
    const std::string trimmed = Rtl::Trim(text);
    const double typed = std::strtod(trimmed.c_str(), &end);
    // The test for an empty text is needed because strtod stops at once there, and *end is then
    // the terminator just as after a complete number.
    if (trimmed.empty() || *end != '\0' || !std::isfinite(typed) || typed <= 0) {
        ViewKit::CUIShowMessage(text + NotValidText + title);
        return false;
    }
    value = typed;
    return true;
}

// Only the analysis is changed here; the button's caption follows from the "MultiplicationFactor"
// branch of HandleAnalysisChanged.
void TRelQuantAnalysisPane::actMultFactorExecute(Rtl::TObject*) {
    double value = 0;
    if (FAnalysis && EnterFactor(MultiplicationTitle, FAnalysis->GetMultiplicationFactor(), value))
        FAnalysis->SetMultiplicationFactor(value);
}

void TRelQuantAnalysisPane::actCorrFactorExecute(Rtl::TObject*) {
    double value = 0;
    if (FAnalysis && EnterFactor(CorrectionTitle, FAnalysis->GetCorrectionFactor(), value))
        FAnalysis->SetCorrectionFactor(value);
}

bool TRelQuantAnalysisPane::RunSettings() { return TRelQuantDisplay::Execute(FAnalysis.get()); }

void TRelQuantAnalysisPane::actSettingsExecute(Rtl::TObject*) {
    // Called directly because the Cp captions depend on the statistics method, for which
    // HandleAnalysisChanged has no branch.
    if (FAnalysis && RunSettings()) UpdateColumnsAndChart();
}

// The page decides where the quantification comes from: the focused sample on the results page,
// the focused target name on its own page. On the pairing page data stays nil and nothing is
// opened.
void TRelQuantAnalysisPane::actShowAbsQuantExecute(Rtl::TObject*) {
    if (!OnShowAbsQuant || !FAnalysis) return;
    Intf<IRelQuantData> data;
    if (MainPageControl->ActivePageIndex() == ResultsPage) {
        const int row = SampleTreeList->FocusedRow();
        Intf<BaseStore::IEMList> infos = EMListOf(SampleInfos.get());
        if (row >= 0 && infos && row < infos->GetCount())
            if (Intf<IRelQuantSampleInfo> info = SampleInfos->GetSampleInfo(row)) data = info->GetData();
    } else if (MainPageControl->ActivePageIndex() == TargetNamePage) {
        const int row = AbsQuantTreeList->FocusedRow();
        Intf<IRelQuantDataList> list = FAnalysis->GetData();
        Intf<BaseStore::IEMList> items = EMListOf(list.get());
        if (row >= 0 && items && row < items->GetCount()) data = list->GetData(row);
    }
    if (Intf<QuantModel::IBaseQuantAnalysis> quant = data ? data->GetQuant() : nullptr) OnShowAbsQuant(this, quant.get());
}

// On the results page the command needs the selected samples to belong to a single subordinate
// quantification. Rows with the data indices 3 and 3 enable it; 3 and 5 do not, nor does a first
// index of -1.
void TRelQuantAnalysisPane::UpdateShowAbsQuant() {
    bool enabled = false;
    if (MainPageControl->ActivePageIndex() == ResultsPage) {
        Intf<BaseStore::IEMList> infos = EMListOf(SampleInfos.get());
        const int count = infos ? infos->GetCount() : 0;
        // -2 means that no row has been seen yet; it differs from -1 so that a sample without data
        // is still recorded as the first one.
        int first = -2;
        bool same = true;
        for (int row = 0; row < SampleTreeList->NodeCount(); ++row) {
            // Rows beyond the end of SampleInfos are passed over, since the grid and the list are
            // refreshed one after the other.
            if (!SampleTreeList->RowSelected(row) || row >= count) continue;
            const int index = SampleInfos->GetSampleInfo(row)->GetDataIndex();
            if (first == -2) first = index;
            else if (index != first) same = false;
        }
        enabled = SampleTreeList->GetSelectedRowCount() > 0 && first >= 0 && same;
    } else if (MainPageControl->ActivePageIndex() == TargetNamePage) {
        enabled = AbsQuantTreeList->FocusedRow() >= 0;
    }
    actShowAbsQuant->Enabled = enabled;
}

// Works the opposite way to the command: it focuses the row of a given quantification. Rows and
// data indices run in step, and an unknown analysis leaves the focus where it is.
void TRelQuantAnalysisPane::SelectSubordinate(QuantModel::IBaseQuantAnalysis* analysis) {
    if (!FAnalysis || MainPageControl->ActivePageIndex() != TargetNamePage) return;
    const int index = FAnalysis->GetData()->IndexOfQuant(analysis);
    if (index >= 0) AbsQuantTreeList->SetFocusedRow(index);
}

void TRelQuantAnalysisPane::actCalculateExecute(Rtl::TObject*) {
    SettlePendingEdits();
    Calculate();
}

// Selects all result rows, so that UpdateSampleView gathers the samples of every result. The
// update bracket keeps the list from redrawing for each row.
void TRelQuantAnalysisPane::AfterCalculation() {
    AnalysisPanes::TSubsetAnalysisPane::AfterCalculation();
    ResultsTreeList->BeginUpdate();
    for (int row = 0; row < ResultsTreeList->NodeCount(); ++row) ResultsTreeList->SetRowSelected(row, true);
    ResultsTreeList->EndUpdate();
    UpdateSampleView();
    ErrorChart->Refresh();
}

// Refills SampleInfos from the results list. With rows 0 and 2 selected, the samples of these two
// results are added; with one row selected or none, the focused row counts instead. The call to
// UpdateShowAbsQuant at the end is needed because the command depends on the new rows.
void TRelQuantAnalysisPane::UpdateSampleView() {
    if (!FAnalysis) return;
    Intf<BaseStore::IEMList> infos = EMListOf(SampleInfos.get());
    Intf<IRelQuantResultList> results = FAnalysis->GetResults();
    const int count = results ? results->GetCount() : 0;
    infos->BeginUpdate();
    try {
        infos->Clear(true, false);
        std::vector<int> rows;
        if (ResultsTreeList->GetSelectedRowCount() > 1) {
            for (int row = 0; row < ResultsTreeList->NodeCount(); ++row)
                if (ResultsTreeList->RowSelected(row)) rows.push_back(row);
        } else if (ResultsTreeList->FocusedRow() >= 0) {
            rows.push_back(ResultsTreeList->FocusedRow());
        }
        // Right after a recalculation the grid may still have more rows than there are results, so
        // each row is checked before it is used as an index.
        for (int row : rows)
            if (row < count) SampleInfos->AddResult(results->GetResults(row).get());
    } catch (...) {
        // BeginUpdate needs its EndUpdate on this path too, or the list would stay locked after an
        // exception.
        infos->EndUpdate();
        throw;
    }
    infos->EndUpdate();
    SamplesObjectSource->Refresh();
    // The selection list is resized to the new number of samples before everything is selected; in
    // the other order new samples would be missing from the selection and thus from the chart.
    SampleSelectionList->UpdateDimensions(infos->GetCount(), SampleSelectionList->GetZItemCount());
    SampleSelectionList->SelectAll(BaseViews::sdX);
    UpdateShowAbsQuant();
}

// Makes the panel just wide enough for the visible columns plus the list's left offset on both
// sides. The widths from BuildForm add up to 460, so with an offset of 2 the panel gets 464.
void TRelQuantAnalysisPane::SizeSampleHost() {
    int width = 0;
    for (int c = 0; c < SampleTreeList->ColumnCount(); ++c)
        if (SampleTreeList->Column(c).Visible) width += SampleTreeList->ColumnWidth(c);
    pnlSampleHost->SetClientWidth(width + 2 * SampleTreeList->Left());
}

// The chart fills the panel until more than InChartLimit results are marked for it, and then grows
// with the number of bars. Twenty such results with both ratios shown make 40 bars, so the width
// is 40 * BarWidth plus the left margin and 10, but not less than the panel.
void TRelQuantAnalysisPane::SizeBarChart() {
    int width = BarChartScroll->ClientWidth();
    if (FAnalysis && FAnalysis->GetCalculated()) {
        const TRQDisplayOptionsSet options = FAnalysis->GetDisplayOptions();
        const int kinds = (options.Contains(doConcRatio) ? 1 : 0) + (options.Contains(doNormRatio) ? 1 : 0);
        Intf<IRelQuantResultList> results = FAnalysis->GetResults();
        int inChart = 0;
        for (int i = 0; results && i < results->GetCount(); ++i)
            if (results->GetResults(i)->GetInChart()) ++inChart;
        if (inChart > InChartLimit)
            width = std::max(width, BarWidth * inChart * kinds + ErrorChart->MarginLeft + 10);
    }
    ErrorChart->SetBounds(0, 0, width, BarChartScroll->ClientHeight());
}

// The charts are sized from the message, after the resize itself has returned and the panels have
// their new dimensions.
void TRelQuantAnalysisPane::Resized() {
    AnalysisPanes::TSubsetAnalysisPane::Resized();
    if (FTarget) FTarget->PostSingle(WM_RESET_SIZE);
}

// The heights are known only once the pane sits in a frame, so the panels are divided here. With a
// client height of 405 and a splitter of 5 each half gets 200; the lower bound of 0 covers a panel
// that is still too small.
void TRelQuantAnalysisPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    AnalysisPanes::TSubsetAnalysisPane::AfterInsertIntoFrame(manager);
    if (FirstInsert) {
        FirstInsert = false;
        pnlTargetSide->SetHeight(std::max(0, (pnlSelectors->ClientHeight() - splSelectors->Height()) / 2));
    }
    pnlLowerResults->SetHeight(std::max(0, (pnlResults->ClientHeight() - splResults->Height()) / 2));
    // Posted so that the tables are marked after the insertion has finished.
    if (PairingCount() > 0) Post(WM_UPDATE_SELECTION);
    ResultsTableBroker->HighlightColumn = ResultsTreeList->ColumnByName("StatusColumn");
    SizeSampleHost();
}

// The edits are settled first, while the pane still has its place and its data.
void TRelQuantAnalysisPane::BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) {
    SettlePendingEdits();
    AnalysisPanes::TSubsetAnalysisPane::BeforeRemoveFromFrame(manager);
}

std::string TRelQuantAnalysisPane::getAncestorAppPropertyPath() { return ParentAppPropertyPath(); }

// Going to sleep settles the pending edits and does nothing else. On waking, the lists, channels
// and charts are read again, since the analysis may have changed meanwhile; the pairing is
// reselected last, when the sample tables it refers to are filled.
void TRelQuantAnalysisPane::SleepingChanged() {
    AnalysisPanes::TSubsetAnalysisPane::SleepingChanged();
    if (GetSleeping()) {
        SettlePendingEdits();
        return;
    }
    if (!FAnalysis) return;
    PairTargetSamplesObjectSource->SetEMList(FAnalysis->GetPairableTargetSamples().get());
    PairReferenceSamplesObjectSource->SetEMList(FAnalysis->GetPairableReferenceSamples().get());
    ChannelChanged(dtReference);
    ChannelChanged(dtTarget);
    ShowCalibrators();
    SizeSampleHost();
    UpdateSampleView();
    ReselectPairing();
}

// The former pairing is looked up by name, because its row may have moved: if it now stands at
// index 3, row 3 becomes current. If it no longer exists, the selection is cleared; if none was
// selected, the first row is taken.
void TRelQuantAnalysisPane::ReselectPairing() {
    if (PairingCount() == 0) {
        SelectedPairChanged(nullptr);
        return;
    }
    Intf<IRelQuantPairingList> pairings = FAnalysis->GetPairings();
    int row = 0;
    if (SelectedPairing) {
        row = pairings->IndexOfName(Rtl::As<BaseStore::IEMNamedObject>(SelectedPairing)->GetName());
        if (row < 0) {
            SelectedPairChanged(nullptr);
            return;
        }
    }
    PairFrame->SetCurrentRow(row);
}

// A template can replace factors, options and pairings together, so each view is brought up to
// date. The first pairing is selected, or the selection is cleared when the template brought none.
void TRelQuantAnalysisPane::TemplateApplied() {
    AnalysisPanes::TSubsetAnalysisPane::TemplateApplied();
    PairFrame->tlItems->Refresh();
    UpdateFactorButtons();
    UpdateColumnsAndChart();
    ChannelChanged(dtReference);
    ChannelChanged(dtTarget);
    SelectedPairChanged(PairingCount() > 0 ? FAnalysis->GetPairings()->GetPairing(0).get() : nullptr);
    UpdateInformation();
}

// Time passes between Post and this call, so each case works with the present state and does not
// rely on what was true when the message was sent.
void TRelQuantAnalysisPane::HandleMessage(const Core::TMessage& message) {
    switch (message.Msg) {
    case WM_UPDATE_SELECTION:
        MarkTablesFromPairing(PairingCount() > 0 ? FAnalysis->GetPairings()->GetPairing(0).get() : nullptr);
        break;
    case WM_SELECT_FROM_WORKING_LIST: MarkTablesFromWorkingList(); break;
    case WM_AUTO_CALC:
        if (FAnalysis) Calculate();
        break;
    // A resize also puts the two selector halves back to equal heights, with the same calculation
    // as the first insertion.
    case WM_RESET_SIZE:
        SizeBarChart();
        pnlTargetSide->SetHeight(std::max(0, (pnlSelectors->ClientHeight() - splSelectors->Height()) / 2));
        break;
    default: break;
    }
}

namespace {
// Static objects whose constructors run at program start, so the classes are registered before a
// form or pane asks for them.
const Rtl::TClassRegistrar RegisterClasses[] = {
    Rtl::TClassRegistrar(TRelQuantTableBroker::StaticClass()),
    Rtl::TClassRegistrar(TRelQuantPaneChart::StaticClass()),
    Rtl::TClassRegistrar(TRelQuantRowSource::StaticClass()),
    Rtl::TClassRegistrar(TRelQuantPaneResultsSource::StaticClass()),
    Rtl::TClassRegistrar(TRelQuantAnalysisPane::StaticClass()),
};
// Files the pane under AnalysisPaneKey; this key connects the analysis with this pane, so both
// sides must use the same one.
const BaseViews::TPaneClassRegistrar RegisterPane(UiKit::ComponentClass<TRelQuantAnalysisPane>(), AnalysisPaneKey,
                                                  "Rel Quant Pane");
} // namespace

} // namespace RelQuantPanes
