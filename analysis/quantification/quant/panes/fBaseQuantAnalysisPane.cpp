/*
 * Shows a quantification analysis as a sample table, a list of replicate statistics and a chart,
 * with commands that choose the standard curve and the averaging method. FAnalysis is the state
 * the methods share: Initialize and EMRootChanged set it, and it is null when the root is no
 * quantification analysis. Commands only call the analysis; buttons, captions and chart follow
 * when its change notices reach HandleAnalysisChanged. The constructor builds the controls,
 * AfterConstruction then adds the designers and table brokers that depend on them. When calculated
 * results arrive or lapse, the statistics are read again before their panel is sized.
 */
#include "analysis/quantification/quant/panes/fBaseQuantAnalysisPane.h"

#include "analysis/framework/impAnlsStat.h"
#include "analysis/quantification/quant/impQuantFilterControllers.h"
#include "analysis/quantification/quant/panes/fStdCurveStatistics.h"
#include "analysis/quantification/quant/views/StdCurveGuiUtils.h"
#include "analysis/quantification/quant/views/impQuantCharts.h"
#include "analysis/quantification/quant/views/uBaseQuantComps.h"
#include "analysis/ui/impAnalysisCharts.h"
#include "analysis/ui/panes/fMeltPeakChartBar.h"
#include "app/intZDGUI.h"
#include "model/intRun.h"
#include "model/uZDutils.h"
#include "platform/core/Format.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/fIDChartBar.h"
#include "ui/charts/impFluorHistChart.h"
#include "ui/charts/uSelectionList.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/samples/uShellMessages.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <algorithm>
#include <cstdlib>

namespace QuantPanes {

using namespace QuantModel;
using Rtl::Intf;

namespace {
// The height of a row and of the header of the statistics list.
constexpr int StatisticsRowHeight = 20;

// The width of 80 is only a start value, because FitStatisticsColumns shares out the client width
// later.
UiKit::TTreeListColumn StatColumn(const char* name, const char* caption) {
    UiKit::TTreeListColumn c;
    c.Name = name;
    c.Caption = caption;
    c.Width = 80;
    c.Centered = true;
    c.ReadOnly = true;
    return c;
}

// Strips spaces and tabs, so " A1 " becomes "A1". Text made up only of these returns early, since
// substr with a start of npos would throw.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The whole text as a number; false for anything else.
bool ParseNumber(const std::string& text, double& value) {
    // The empty test is needed because strtod stops at the terminator of an empty text, which
    // would pass below as the number 0. Text such as "inf" does parse, so a caller has to check
    // the range itself, as the efficiency command does with ValidEfficiency.
    const std::string trimmed = Trimmed(text);
    if (trimmed.empty()) return false;
    char* end = nullptr;
    value = std::strtod(trimmed.c_str(), &end);
    return end && *end == '\0';
}
} // namespace

// Only controls are made here. Whatever needs the standard curve chart waits for
// AfterConstruction.
TEMBaseQuantPane::TEMBaseQuantPane(Rtl::TComponent* owner) : TEMCyclingPane(owner) { BuildQuantForm(); }

TEMBaseQuantPane::~TEMBaseQuantPane() = default;

void TEMBaseQuantPane::BuildQuantForm() {
    lblTitle->SetCaption("Base Quantification Pane");

    splStatistics = Rtl::New<UiKit::TSplitter>(this);
    splStatistics->SetName("splStatistics");
    splStatistics->SetParent(pnlSampleList);
    splStatistics->SetAlign(UiKit::alBottom);
    splStatistics->SetHeight(5);
    pnlStatistics = Rtl::New<UiKit::TPanel>(this);
    pnlStatistics->SetName("pnlStatistics");
    pnlStatistics->SetParent(pnlSampleList);
    pnlStatistics->SetAlign(UiKit::alBottom);
    pnlStatistics->SetHeight(120);
    pnlStatisticsTitle = Rtl::New<UiKit::TLabel>(this);
    pnlStatisticsTitle->SetName("pnlStatisticsTitle");
    pnlStatisticsTitle->SetParent(pnlStatistics);
    pnlStatisticsTitle->SetAlign(UiKit::alTop);
    pnlStatisticsTitle->SetHeight(18);
    pnlStatisticsTitle->SetCaption("Replicate Statistics");
    dtlStatistics = Rtl::New<UiKit::TTreeList>(this);
    dtlStatistics->SetName("dtlStatistics");
    dtlStatistics->SetParent(pnlStatistics);
    dtlStatistics->SetAlign(UiKit::alClient);
    // These column names are keys: the broker's column map in AfterConstruction and the captions
    // in SetStatModeButton look them up. Rename them in all three places together.
    dtlStatistics->AddColumn(StatColumn("tlcSamples", "Samples"));
    dtlStatistics->AddColumn(StatColumn("tlcCPmean", "Mean Cp"));
    dtlStatistics->AddColumn(StatColumn("tlcCPstdDev", "STD Cp"));
    dtlStatistics->AddColumn(StatColumn("tlcConcMean", "Mean conc"));
    dtlStatistics->AddColumn(StatColumn("tlcConcStdDev", "STD conc"));
    // Selecting statistics rows selects the replicates behind them in the sample table.
    dtlStatistics->OnSelectionChanged = [this](int, bool) { SelectSamplesOfStatistics(); };

    splSidebar = Rtl::New<UiKit::TSplitter>(this);
    splSidebar->SetName("splSidebar");
    splSidebar->SetParent(pnlBody);
    splSidebar->SetAlign(UiKit::alLeft);
    // Starts at the right edge of the sample panel, so the splitter lies between the samples and
    // the chart container.
    splSidebar->SetLeft(pnlSamples->Left() + pnlSamples->Width());
    splSidebar->SetWidth(5);
    // Remembers the chart's part of the pane width for Resized. A chart of 600 in a pane of 1000
    // gives 0.6, which becomes 720 when the pane grows to 1200. The test avoids dividing by a
    // width of zero.
    splSidebar->OnMoved = [this](Rtl::TObject*) {
        if (Width() > 0) FChartShare = static_cast<double>(pnlGraphPanelContainer->Width()) / Width();
    };
    pnlGraphPanelContainer = Rtl::New<UiKit::TPanel>(this);
    pnlGraphPanelContainer->SetName("pnlGraphPanelContainer");
    pnlGraphPanelContainer->SetParent(pnlBody);
    pnlGraphPanelContainer->SetAlign(UiKit::alClient);

    actStdCurveSaveExternal = NewAction(this, aclAnalysis, "actStdCurveSaveExternal", SaveExternalCaption,
                                        [this](Rtl::TObject* s) { actStdCurveSaveExternalExecute(s); });
    // The update of this one action also refreshes the curve button and the visibility of the
    // curve statistics, through aclAnalysisUpdate.
    actStdCurveSaveExternal->OnUpdate = [this](Rtl::TObject*) { aclAnalysisUpdate(); };
    actStdCurveInRun = NewAction(this, aclAnalysis, "actStdCurveInRun", InRunCaption,
                                 [this](Rtl::TObject* s) { actStdCurveInRunExecute(s); });
    actStdCurveExternal = NewAction(this, aclAnalysis, "actStdCurveExternal", ExternalCaption,
                                    [this](Rtl::TObject* s) { actStdCurveExternalExecute(s); });
    actStdCurveSetEfficiency = NewAction(this, aclAnalysis, "actStdCurveSetEfficiency", UseEfficiencyCaption,
                                         [this](Rtl::TObject* s) { actStdCurveSetEfficiencyExecute(s); });
    actStatModeMean = NewAction(this, aclAnalysis, "actStatModeMean", "Mean",
                                [this](Rtl::TObject*) { actStatModeExecute(qsMean); });
    actStatModeMedian = NewAction(this, aclAnalysis, "actStatModeMedian", "Median",
                                  [this](Rtl::TObject*) { actStatModeExecute(qsMedian); });

    btnMultiStdCurve = Rtl::New<AnalysisPanes::TZtCUIMultiButton>(this);
    btnMultiStdCurve->SetName("btnMultiStdCurve");
    btnMultiStdCurve->SetParent(tbarTemplates);
    btnMultiStdCurve->SetBounds(352, 4, 108, 36);
    // The order of the items matters: SetStandardButton selects in-run, external and efficiency by
    // the indexes 1, 2 and 3.
    btnMultiStdCurve->AddItem("miSaveExternal", "", actStdCurveSaveExternal);
    btnMultiStdCurve->AddItem("miInRun", "", actStdCurveInRun);
    btnMultiStdCurve->AddItem("miExternal", "", actStdCurveExternal);
    btnMultiStdCurve->AddItem("miUseEfficiency", "", actStdCurveSetEfficiency);
    btnMultiStdCurve->OnClick = [](Rtl::TObject* sender) { RunChosenAction(sender); };
    // Puts the button back to the curve type in force once the menu closes, because the chosen
    // item may be the save command or a change that was refused or cancelled.
    btnMultiStdCurve->OnAfterSelectionClose = [this](Rtl::TObject*) { SetStandardButton(); };
    btnStatMode = Rtl::New<AnalysisPanes::TZtCUIMultiButton>(this);
    btnStatMode->SetName("btnStatMode");
    btnStatMode->SetParent(tbarTemplates);
    btnStatMode->SetBounds(464, 4, 108, 36);
    // Mean must stay item 0 and median item 1, the indexes SetStatModeButton uses.
    btnStatMode->AddItem("miMean", "", actStatModeMean);
    btnStatMode->AddItem("miMedian", "", actStatModeMedian);
    btnStatMode->OnClick = [](Rtl::TObject* sender) { RunChosenAction(sender); };
    btnNavigation = Rtl::New<UiKit::TButton>(this);
    btnNavigation->SetName("btnNavigation");
    btnNavigation->SetParent(tbarTemplates);
    // Takes the same place as btnStatMode. EnableNavigation and DisableNavigation show one of the
    // two and hide the other.
    btnNavigation->SetBounds(464, 4, 108, 36);
    btnNavigation->SetCaption("Navigation");
    btnNavigation->SetVisible(false);

    // Receives the message a click on the navigation button posts and passes it to
    // HandleNavigationMessage; other messages are ignored.
    FTarget = std::make_unique<BaseViews::TShellMessageTarget>([this](const Core::TMessage& message) {
        if (message.Msg == WM_QUANT_NAVIGATION) HandleNavigationMessage();
    });
}

Rtl::TClass TEMBaseQuantPane::GetSampleObjectSourceClass() { return &QuantViews::TQuantObjectSource::StaticClass(); }

Rtl::TClass TEMBaseQuantPane::GetSampleTableBrokerClass() {
    return &BaseViews::TColumnHighlightTableBroker::StaticClass();
}

void TEMBaseQuantPane::AfterConstruction() {
    TEMCyclingPane::AfterConstruction();
    AddSampleColumn(tlcCalcConc, "Concentration", 90, "ConcDisplay");
    AddSampleColumn(tlcStandard, "Standard", 70, "Concentration");
    AddSampleColumn(tlcCall, "Call", 60, "Call");
    AddSampleColumn(tlcStatus, "Status", 60, "StatusDisplay");
    AddSampleColumn(tlcTargetName, "Target Name", 100, "TargetName");

    // The chart may be null. The designers are created all the same, because EMRootChanged uses
    // them without testing for a chart.
    BaseViews::TBaseDesignedChart* chart = GetStandardCurveChart();
    FluorHistDesigner = Rtl::New<BaseViews::TFluorHistDesigner>(this);
    FluorHistDesigner->SetName("FluorHistDesigner");
    InitChartDesigner(FluorHistDesigner, "Fluorescence History", "TFluorHistChartBar");
    MeltPeakDesigner = Rtl::New<AnalysisViews::TMeltPeakDesigner>(this);
    MeltPeakDesigner->SetName("MeltPeakDesigner");
    InitChartDesigner(MeltPeakDesigner, "Melting Peaks", AnalysisPanes::TMeltPeakChartBar::ClassNameText);
    StdCurveDesigner = Rtl::New<QuantViews::TQuantAnalysisStdCurveDesigner>(this);
    StdCurveDesigner->SetName("StdCurveDesigner");
    StdCurveDesigner->SetDisplayName("Standard Curves");
    StdCurveDesigner->SetChartBarClass(BaseViews::TIDChartBar::ClassNameText);
    StdCurveDesigner->SetAfterDisplayDesign(
        [this](BaseViews::IChartDesigner*, BaseViews::IDesignerLink*) { AfterDisplayStdCurve(); });
    if (chart) {
        AttachDesignerToChart(FluorHistDesigner, chart, false);
        AttachDesignerToChart(MeltPeakDesigner, chart, false);
        // This designer gets its link by hand, so that it shares the pane's SelectionList, and is
        // then made the active one: the chart opens on the standard curves.
        BaseViews::TDesignerLink* link = chart->DesignerLinks().Add();
        link->SetDesigner(StdCurveDesigner);
        link->SetSelections(SelectionList);
        chart->SetActiveDesigner(StdCurveDesigner);
    }

    StatisticsSelection = Rtl::New<BaseViews::TSelectionList>(this);
    StatisticsSelection->SetName("StatisticsSelection");
    StatisticsSource = Rtl::New<BaseViews::TEMListObjectSource>(this);
    StatisticsSource->SetName("StatisticsSource");
    StatisticsSource->SetActive(true);
    // Supplies the fields that are not properties of a statistic, namely those marked with "$" by
    // AddOrShowTargetColumn.
    StatisticsSource->OnCalcValue = [this](Rtl::TObject* sender, int row, const std::string& field,
                                           Rtl::Variant& value) {
        return StatisticsSourceGetCalcValue(sender, row, field, value);
    };
    StatisticsBroker = Rtl::New<BaseViews::TDxSelectionAwareTblBroker>(this);
    StatisticsBroker->SetName(StatisticsBrokerName);
    StatisticsBroker->SetObjectSource(StatisticsSource);
    StatisticsBroker->CursorName = StatisticsCursorName;
    StatisticsBroker->SetSelection(StatisticsSelection);
    // Each entry reads column name = field of the statistic. The map is built from this list, so a
    // change to it takes effect only after RebuildColumnMap.
    StatisticsBroker->Columns = {"tlcSamples=SampleIDs", "tlcCPmean=CPAverage", "tlcCPstdDev=CPDeviation",
                                 "tlcConcMean=ConcAverage", "tlcConcStdDev=ConcDeviation"};
    StatisticsBroker->RebuildColumnMap();
    StatisticsBroker->SetTreeList(dtlStatistics);

    // The button positions are taken while the layout is still the built one. SetShowTemplate
    // moves buttons between these three places.
    FTemplateLeft = btnTemplates->Left();
    FNotesLeft = btnNotes->Left();
    FCalculateLeft = btnCalculate->Left();
    if (Width() > 0) FChartShare = static_cast<double>(pnlGraphPanelContainer->Width()) / Width();
}

// Undoes the links before the base class tears down: the designers drop their data, the broker
// lets go of the tree list, and the display callback, which captures this pane, is removed. The
// analysis is released last.
void TEMBaseQuantPane::BeforeDestruction() {
    DetachDesigners();
    if (StatisticsBroker) StatisticsBroker->SetTreeList(nullptr);
    if (StdCurveDesigner) StdCurveDesigner->SetAfterDisplayDesign(nullptr);
    FAnalysis = nullptr;
    TEMCyclingPane::BeforeDestruction();
}

// ---- Published properties

void TEMBaseQuantPane::SetShowTemplate(bool value) {
    // Closes the gap of a hidden template button by moving notes into its place and calculate into
    // the place of notes. The remembered positions are used rather than the present ones, so
    // repeated calls do not shift the buttons further.
    FShowTemplate = value;
    btnTemplates->SetVisible(value);
    btnNotes->SetLeft(value ? FNotesLeft : FTemplateLeft);
    btnCalculate->SetLeft(value ? FCalculateLeft : FNotesLeft);
}

void TEMBaseQuantPane::SetShowFilterCombination(bool value) {
    FShowFilterCombination = value;
    if (btnFilterComb) btnFilterComb->SetVisible(value);
}

// ---- Navigation

void TEMBaseQuantPane::EnableNavigation(const std::string& caption, TNavigationCallback callback) {
    // Replaces the averaging button by one with the given caption. A click only posts a message,
    // and the callback runs later from HandleNavigationMessage. One call here is good for one run
    // of the callback, since running it uses it up.
    btnStatMode->SetVisible(false);
    btnNavigation->SetCaption(caption);
    // The click handler is bound here each time, so navigation works again after it was disabled.
    btnNavigation->OnClick = [this](Rtl::TObject*) { FTarget->Post(WM_QUANT_NAVIGATION); };
    btnNavigation->SetVisible(true);
    FNavigation = std::move(callback);
}

void TEMBaseQuantPane::DisableNavigation() {
    // Removes the click handler but keeps the stored callback, so a message posted before this
    // call can still run it.
    btnNavigation->OnClick = nullptr;
    btnNavigation->SetVisible(false);
    btnStatMode->SetVisible(true);
}

void TEMBaseQuantPane::HandleNavigationMessage() {
    // The callback is taken out of the member before it runs, so it may call EnableNavigation and
    // store a successor that is not wiped afterwards. The explicit null is needed because a
    // moved-from object need not be empty.
    TNavigationCallback callback = std::move(FNavigation);
    FNavigation = nullptr;
    if (callback) callback(this);
}

// ---- Filter controllers and columns

void TEMBaseQuantPane::ShowControlsInFilter(const std::string& caption) {
    // An empty caption disables the controls of the filter controllers, any other text enables
    // them under that caption. Without an analysis, or with one that offers no controllers,
    // nothing happens, and controllers of another kind are passed over.
    Intf<AnalysisModel::IAnalysisFilterControllerSource> source =
        FAnalysis ? Rtl::Supports<AnalysisModel::IAnalysisFilterControllerSource>(FAnalysis) : nullptr;
    if (!source) return;
    for (std::int32_t i = 0; i < source->GetCount(); ++i) {
        Intf<IQuantFilterController> controller = Rtl::Supports<IQuantFilterController>(source->GetItems(i));
        if (!controller) continue;
        if (caption.empty())
            controller->DisableControls();
        else
            controller->EnableControls(caption);
    }
}

// Keeps the statistics list in step with the sample table, which the base class handles. A column
// that already exists is only made visible, so repeated calls add no duplicate and no second entry
// in the broker's map.
void TEMBaseQuantPane::AddOrShowTargetColumn(const std::string& columnName, const std::string& caption) {
    TEMCyclingPane::AddOrShowTargetColumn(columnName, caption);
    const int existing = dtlStatistics->ColumnByName(columnName);
    if (existing >= 0) {
        dtlStatistics->SetColumnVisible(existing, true);
        return;
    }
    const int nameColumn = SampleTreeList->ColumnByName(tlcSampleName);
    UiKit::TTreeListColumn column;
    column.Name = columnName;
    column.Caption = caption;
    column.Centered = true;
    column.Width = 100;
    column.ReadOnly = true;
    // Follows the band of the sample name column, or band 0 when there is none.
    column.Band = nameColumn >= 0 ? SampleTreeList->Column(nameColumn).Band : 0;
    dtlStatistics->AddColumn(column);
    // The "$" marks the field as a sample property looked up by caption. Column "tlcX" with
    // caption "Dye" is mapped as "tlcX=$Dye", and StatisticsSourceGetCalcValue then asks for the
    // property "Dye".
    StatisticsBroker->Columns.push_back(columnName + "=$" + caption);
    StatisticsBroker->RebuildColumnMap();
}

bool TEMBaseQuantPane::StatisticsSourceGetCalcValue(Rtl::TObject*, int row, const std::string& fieldName,
                                                    Rtl::Variant& value) {
    // False means the field is not one of ours. From here on the answer is true, with an empty
    // text when the analysis, the position or the property is missing, so the cell stays blank.
    if (fieldName.empty() || fieldName[0] != '$') return false;
    value = Rtl::Variant(std::string());
    Intf<AnalysisModel::IAnlsStatistic> stat =
        Rtl::Supports<AnalysisModel::IAnlsStatistic>(StatisticsSource->GetWorkObject(row));
    Intf<BaseModel::IExperimentDataSource> data = FAnalysis ? FAnalysis->GetExpData() : nullptr;
    Intf<BaseModel::IChannelRatio> ratio = FAnalysis ? FAnalysis->GetChannelRatio() : nullptr;
    if (!stat || !data || !ratio) return true;
    Intf<BaseModel::IAnlsAndSampleInfo> infos = data->GetAnlsAndSampleInfo();
    // The sample at the base position speaks for its whole replicate group. The index is checked
    // because the list of sample infos may not reach that far.
    const std::int32_t position = stat->GetBasePosition();
    if (!infos || position < 0 || position >= infos->GetSampleInfoCount()) return true;
    // The channel pane reads sample properties for the numerator channel of the analysis's ratio.
    Intf<BaseModel::ISampleInfo> sample = infos->GetSampleInfo(position);
    if (Intf<BaseModel::IProperty> property = GetSampleProperty(fieldName.substr(1), sample.get()))
        value = Rtl::Variant(property->GetAsString());
    return true;
}

// ---- Life cycle

void TEMBaseQuantPane::Initialize() {
    // The base class goes first, then the analysis is taken from the root. A root of another kind
    // leaves FAnalysis null, which gives an empty statistics list and the mean setting.
    TEMCyclingPane::Initialize();
    FAnalysis = GetEMRoot() ? Rtl::Supports<IBaseQuantAnalysis>(GetEMRoot()) : nullptr;
    const int call = SampleTreeList->ColumnByName(tlcCall);
    if (call >= 0) SampleTreeList->SetColumnVisible(call, GetShowCalls());
    Intf<IQuantStatList> stats = FAnalysis ? FAnalysis->GetStatistics() : nullptr;
    StatisticsSource->SetEMList(stats ? Rtl::Supports<BaseStore::IEMList>(stats).get() : nullptr);
    SetStatModeButton();
    if (TStdCurveStatistics* frame = GetStandardCurveStats()) frame->SetVisible(StdCurveChartVisible());
}

void TEMBaseQuantPane::DetachDesigners() {
    // Each designer is switched off before its inputs are cleared, so none is active with only
    // part of its data. The null tests allow the call when a designer was not created.
    if (StdCurveDesigner) {
        StdCurveDesigner->SetActive(false);
        StdCurveDesigner->SetAnalysis(nullptr);
        StdCurveDesigner->SetDetectionFormat(nullptr);
    }
    if (FluorHistDesigner) {
        FluorHistDesigner->SetActive(false);
        FluorHistDesigner->SetDetectionFormat(nullptr);
        FluorHistDesigner->SetAcquisitionProvider(nullptr);
        FluorHistDesigner->SetProgramList(nullptr);
    }
    if (MeltPeakDesigner) {
        MeltPeakDesigner->SetActive(false);
        MeltPeakDesigner->SetDetectionFormat(nullptr);
        MeltPeakDesigner->SetProgramList(nullptr);
        MeltPeakDesigner->SetExpData(nullptr);
    }
}

void TEMBaseQuantPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    // The designers must let go of the old object's data before the base class goes on with the
    // change. EMRootChanged connects them again.
    DetachDesigners();
    TEMCyclingPane::EMRootChanging(newObject);
}

void TEMBaseQuantPane::EMRootChanged(BaseStore::IEMRoot* object) {
    TEMCyclingPane::EMRootChanged(object);
    // With no object, or one that is no quantification analysis, the method stops here and the
    // designers stay as EMRootChanging left them, inactive and without data.
    FAnalysis = object ? Rtl::Supports<IBaseQuantAnalysis>(object) : nullptr;
    if (!FAnalysis) return;
    // Walks from the data through run and protocol to the programs and the detection format. A
    // missing link makes the rest null, and the designers are then given null.
    Intf<BaseModel::IExperimentDataSource> data = FAnalysis->GetExpData();
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    Intf<BaseModel::IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    StdCurveDesigner->SetAnalysis(FAnalysis.get());
    StdCurveDesigner->SetDetectionFormat(format.get());
    // Activation follows the inputs for each of the three designers, the reverse of the order in
    // DetachDesigners.
    StdCurveDesigner->SetActive(true);
    FluorHistDesigner->SetDetectionFormat(format.get());
    FluorHistDesigner->SetProgramList(programs.get());
    // Not every analysis knows an acquisition provider; the history designer then gets null.
    Intf<AnalysisModel::IAcqAwareAnalysis> acquisition = Rtl::Supports<AnalysisModel::IAcqAwareAnalysis>(FAnalysis);
    FluorHistDesigner->SetAcquisitionProvider(acquisition ? acquisition->GetAcquisitionProvider().get() : nullptr);
    FluorHistDesigner->SetActive(true);
    MeltPeakDesigner->SetDetectionFormat(format.get());
    MeltPeakDesigner->SetProgramList(programs.get());
    MeltPeakDesigner->SetExpData(data.get());
    MeltPeakDesigner->SetActive(true);
}

void TEMBaseQuantPane::DoTransferFromObject() {
    TEMCyclingPane::DoTransferFromObject();
    if (BaseViews::TBaseDesignedChart* chart = GetStandardCurveChart()) {
        BaseViews::TDesignerLinkList& links = chart->DesignerLinks();
        for (std::int32_t i = 0; i < links.Count(); ++i) {
            BaseViews::TDesignerLink* link = links.Items(i);
            // Only links of the fluorescence history get the baseline switched on. The cast makes
            // both sides pointers to the same interface, without which the comparison would not be
            // between like addresses.
            if (link->GetDesigner().get() != static_cast<BaseViews::IChartDesigner*>(FluorHistDesigner)) continue;
            if (Intf<BaseViews::IChartSettings> settings = link->GetSettings()) settings->SetUseBaseLine(true);
        }
    }
    StatisticsSource->Refresh();
    SetStandardButton();
}

void TEMBaseQuantPane::TemplateApplied() {
    TEMCyclingPane::TemplateApplied();
    SetStandardButton();
}

void TEMBaseQuantPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    TEMCyclingPane::AfterInsertIntoFrame(manager);
    // From now on Resized may scale the chart, as the pane has its place in the frame.
    FInserted = true;
    int columns = 0;
    for (int i = 0; i < SampleTreeList->ColumnCount(); ++i)
        if (SampleTreeList->ColumnShown(i)) columns += SampleTreeList->ColumnWidth(i);
    // Widens the sample panel until the shown columns fit, but never narrows it.
    pnlSamples->SetWidth(std::max(pnlSamples->Width(), columns));
    AdjustStatisticsPanel();
    int left = pnlSamples->Width();
    if (GetSelector()) left = std::max(left, GetSelector()->Width());
    if (GetSelectorFilter()) left = std::max(left, GetSelectorFilter()->Width());
    // The chart gets what the widest of samples, selector and filter leaves over. With a client
    // width of 1200, samples of 400, a selector of 450 and a splitter of 5 that is 745; the
    // maximum keeps a narrow pane from giving a negative width.
    pnlGraphPanelContainer->SetWidth(std::max(0, ClientWidth() - left - splSidebar->Width()));
    if (Width() > 0) FChartShare = static_cast<double>(pnlGraphPanelContainer->Width()) / Width();
    UpdateConcCaption();
}

void TEMBaseQuantPane::BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) {
    // Cleared before the base class acts, so a resize during removal does not scale the chart.
    FInserted = false;
    TEMCyclingPane::BeforeRemoveFromFrame(manager);
}

void TEMBaseQuantPane::Resized() {
    TEMCyclingPane::Resized();
    // Scales only once a share has been measured and while the pane is in a frame; earlier sizes
    // say nothing about the layout the user set.
    if (pnlGraphPanelContainer && FChartShare > 0 && FInserted)
        pnlGraphPanelContainer->SetWidth(static_cast<int>(Width() * FChartShare));
}

// Puts the analysis's "Units" property into the heading of the calculated concentrations. If any
// object on the way is missing, the caption is made from empty units.
void TEMBaseQuantPane::UpdateConcCaption() {
    std::string units;
    Intf<BaseModel::IExperimentDataSource> data = FAnalysis ? FAnalysis->GetExpData() : nullptr;
    Intf<BaseModel::IAnlsAndSampleInfo> info = data ? data->GetAnlsAndSampleInfo() : nullptr;
    Intf<BaseModel::IPropertyList> properties = info ? info->GetAnalysisProperties() : nullptr;
    if (Intf<BaseModel::IProperty> property = properties ? properties->PropertyByTypeName("Units") : nullptr)
        units = property->GetAsString();
    const int column = SampleTreeList->ColumnByName(tlcCalcConc);
    if (column >= 0) SampleTreeList->Column(column).Caption = BaseAppViews::intZDGUI::MakeConcCaption(units);
    SampleTreeList->Refresh();
}

// ---- Buttons and visibility

void TEMBaseQuantPane::SetStandardButton() {
    // Shows the type of the curve in force. Item 0, the save command, is never selected here, and
    // without a curve the button keeps its present item.
    Intf<IStdCurve> curve = FAnalysis ? FAnalysis->GetStandardCurve() : nullptr;
    if (!curve) return;
    switch (curve->GetCurveType()) {
    case ctInternal: btnMultiStdCurve->SetItemIndex(1); break;
    case ctExternal: btnMultiStdCurve->SetItemIndex(2); break;
    case ctEfficiency: btnMultiStdCurve->SetItemIndex(3); break;
    }
}

// Without an analysis the mean is shown. Only the captions of the two averages change. The column
// lookups are not tested for failure, so both names must exist in the list.
void TEMBaseQuantPane::SetStatModeButton() {
    const bool median = FAnalysis && FAnalysis->GetStatMethod() == qsMedian;
    btnStatMode->SetItemIndex(median ? 1 : 0);
    const std::string word = median ? "Median" : "Mean";
    dtlStatistics->Column(dtlStatistics->ColumnByName("tlcConcMean")).Caption = word + " conc";
    dtlStatistics->Column(dtlStatistics->ColumnByName("tlcCPmean")).Caption = word + " Cp";
    dtlStatistics->Refresh();
}

bool TEMBaseQuantPane::StdCurveChartVisible() {
    Intf<IStdCurve> curve = FAnalysis ? FAnalysis->GetStandardCurve() : nullptr;
    // The designer's update comes first in the condition because it has to run even when there is
    // no curve. A curve given only by its efficiency counts as not visible.
    return StdCurveDesigner->UpdateStdCurveChartVisibility() && curve && curve->GetCurveType() != ctEfficiency;
}

void TEMBaseQuantPane::UpdateStatisticsVisibility() {
    TStdCurveStatistics* frame = GetStandardCurveStats();
    if (!frame) return;
    BaseViews::TBaseDesignedChart* chart = GetStandardCurveChart();
    Intf<IStdCurve> curve = FAnalysis ? FAnalysis->GetStandardCurve() : nullptr;
    // The statistics frame belongs to the standard curve view, so it is hidden while the chart
    // shows the fluorescence history or the melting peaks.
    const bool active =
        chart && chart->GetActiveDesigner().get() == static_cast<BaseViews::IChartDesigner*>(StdCurveDesigner);
    frame->SetVisible(active && curve && curve->GetCurveType() != ctEfficiency);
}

// Runs each time the designer has drawn a curve. The lines are cleared first, so no figures of an
// earlier curve remain; a curve of type ctEfficiency leaves them as they are.
void TEMBaseQuantPane::AfterDisplayStdCurve() {
    Intf<IStdCurve> curve = FAnalysis ? FAnalysis->GetStandardCurve() : nullptr;
    TStdCurveStatistics* frame = GetStandardCurveStats();
    if (!curve || !frame || curve->GetCurveType() == ctEfficiency) return;
    Rtl::TStrings* lines = frame->GetLines();
    lines->Clear();
    curve->ShowStats(lines);
}

UiKit::TAction* TEMBaseQuantPane::NewAction(Rtl::TComponent* owner, UiKit::TActionList* list, const char* name,
                                            const char* caption, UiKit::TNotifyEvent execute) {
    auto* action = Rtl::New<UiKit::TAction>(owner);
    action->SetName(name);
    action->Caption = caption;
    action->SetActionList(list);
    action->OnExecute = std::move(execute);
    return action;
}

// Works from the sender alone, which lets both multi buttons share it. A button without a chosen
// item, or an item without an action, does nothing.
void TEMBaseQuantPane::RunChosenAction(Rtl::TObject* sender) {
    auto* button = dynamic_cast<AnalysisPanes::TZtCUIMultiButton*>(sender);
    if (!button || button->ItemIndex() < 0) return;
    if (UiKit::TAction* action = button->Items(button->ItemIndex()).Action) action->Execute();
}

void TEMBaseQuantPane::aclAnalysisUpdate() {
    Intf<IStdCurve> curve = FAnalysis ? FAnalysis->GetStandardCurve() : nullptr;
    const bool calculated = FAnalysis && FAnalysis->GetCalculationState() == AnalysisModel::csCalculated;
    // Saving needs a calculated analysis with a valid curve that is not itself external, and it
    // follows the notes action, whatever disabled that.
    actStdCurveSaveExternal->Enabled =
        calculated && curve && curve->GetIsValid() && curve->GetCurveType() != ctExternal && actNotes->Enabled;
    // The button stays usable for someone who may not edit but may save the curve, since saving is
    // one of its items.
    btnMultiStdCurve->SetEnabled(GetEditAnalysis() || actStdCurveSaveExternal->Enabled);
    UpdateStatisticsVisibility();
}

void TEMBaseQuantPane::EvaluateAccessRights() {
    TEMCyclingPane::EvaluateAccessRights();
    const bool edit = GetEditAnalysis();
    // The save action is left out because its conditions differ from the edit right. The closing
    // call to aclAnalysisUpdate sets it, and it needs the rights the base class has just
    // evaluated.
    for (UiKit::TAction* action :
         {actStdCurveInRun, actStdCurveExternal, actStdCurveSetEfficiency, actStatModeMean, actStatModeMedian})
        action->Enabled = edit;
    btnStatMode->SetEnabled(edit);
    aclAnalysisUpdate();
}

// ---- Commands

void TEMBaseQuantPane::ShowMessage(const std::string& text) { ViewKit::CUIShowMessage(text, true); }

bool TEMBaseQuantPane::AskYesNo(const std::string& text) { return ViewKit::CUIYesNo(text); }

// An empty result means the text is acceptable. The return value of ValidEfficiency is not needed,
// as its message is what gets handed on.
std::string TEMBaseQuantPane::CheckEfficiencyText(const std::string& text) {
    double value = 0;
    if (!ParseNumber(text, value)) return Core::Format(NotANumberFormat, {text});
    std::string message;
    ValidEfficiency(value, message);
    return message;
}

// The text is both the proposal and the answer. The check function is passed along so that the
// input dialog can judge an entry itself.
bool TEMBaseQuantPane::AskEfficiency(std::string& value) {
    return ViewKit::InputQuery(EfficiencyCaption, EfficiencyPrompt, value, &CheckEfficiencyText);
}

void TEMBaseQuantPane::actStdCurveInRunExecute(Rtl::TObject*) {
    if (FAnalysis) FAnalysis->UseInRunCurve();
}

// First asks whether the analysis accepts an external curve at all, then offers stored curves for
// its channels, colour compensation, concentration range and method. A refusal or a failure is
// shown only when it comes with a message, so cancelling the choice stays silent.
void TEMBaseQuantPane::actStdCurveExternalExecute(Rtl::TObject*) {
    if (!FAnalysis) return;
    std::string message;
    if (!FAnalysis->CanApplyExternalStdCurve(message)) {
        if (!message.empty()) ShowMessage(message);
        return;
    }
    double low = 0, high = 0;
    FAnalysis->GetConcentrationRange(low, high);
    // Ratio, colour compensation and current curve may each be missing. The search then gets null,
    // or false for the linear method.
    Intf<BaseModel::IChannelRatio> ratio = FAnalysis->GetChannelRatio();
    Intf<AnalysisModel::ISubsetAnalysis> subset = Rtl::Supports<AnalysisModel::ISubsetAnalysis>(FAnalysis);
    Intf<BaseModel::IColorCompensation> cc = subset ? subset->GetCC() : nullptr;
    Intf<IStdCurve> current = FAnalysis->GetStandardCurve();
    const bool linear = current && current->GetMethod() == scmLinear;
    Intf<IStdCurve> curve;
    if (QuantViews::OpenStdCurve(curve, message, ratio ? ratio->GetNumerator().get() : nullptr,
                                 ratio ? ratio->GetDenominator().get() : nullptr, cc.get(), linear, low, high) &&
        curve)
        FAnalysis->ApplyExternalStdCurve(curve.get());
    else if (!message.empty())
        ShowMessage(message);
}

// Saves a curve extracted for external use, not the one the analysis works with. The validity is
// tested again here, since the method can be called without going through the enabled state of the
// action.
void TEMBaseQuantPane::actStdCurveSaveExternalExecute(Rtl::TObject*) {
    if (!FAnalysis) return;
    Intf<IStdCurve> curve = FAnalysis->GetStandardCurve();
    if (!curve || !curve->GetIsValid()) {
        ShowMessage(InvalidCurveMessage);
        return;
    }
    Intf<IStdCurve> external;
    FAnalysis->ExtractExternalStdCurve(external);
    std::string message;
    if (!QuantViews::SaveQuantStdCurve(external.get(), message) && !message.empty()) ShowMessage(message);
}

void TEMBaseQuantPane::actStdCurveSetEfficiencyExecute(Rtl::TObject*) {
    if (!FAnalysis) return;
    // A handler, when set, takes over the whole command, including the test whether an efficiency
    // may be used.
    if (OnSetEfficiency) {
        OnSetEfficiency(this, FAnalysis.get());
        return;
    }
    std::string message;
    if (!FAnalysis->CanUseEfficiency(message)) {
        ShowMessage(message);
        return;
    }
    Intf<IStdCurve> curve = FAnalysis->GetStandardCurve();
    // Proposes the efficiency of the present curve when it is positive, otherwise 2.0, a doubling
    // in every cycle.
    const double proposed = curve && curve->GetEfficiency() > 0 ? curve->GetEfficiency() : 2.0;
    std::string text = BaseModel::uZDutils::ztFormatFloat(proposed, BaseModel::zdfEfficiency);
    if (!AskEfficiency(text)) return;
    double value = 0;
    // The accepted text is parsed and checked once more, because AskEfficiency returns text and
    // not a number. Only a value that passes reaches the analysis.
    if (ParseNumber(text, value) && ValidEfficiency(value))
        FAnalysis->UseStandardEfficiency(value, true);
    else
        ShowMessage(text + NotAnEfficiencySuffix);
}

// Nothing is redrawn here. The button and the captions change when the "StatMethod" notice comes
// back.
void TEMBaseQuantPane::actStatModeExecute(TQuantStatMethod method) {
    if (FAnalysis) FAnalysis->SetStatMethod(method);
}

// ---- Notices

void TEMBaseQuantPane::HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                             const std::string& propertyName, BaseStore::TModificationType kind) {
    TEMCyclingPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    // Asked for as IEMRoot so that it can be compared with the sender of the notice, which arrives
    // as that interface.
    Intf<BaseStore::IEMRoot> own = FAnalysis ? Rtl::Supports<BaseStore::IEMRoot>(FAnalysis) : nullptr;
    if (!own) return;
    const bool fromAnalysis = changed == own.get();
    // Handled before the test of the sender, because a standard concentration may be reported by
    // an object other than the analysis.
    if (propertyName == "StandardConc") {
        SampleModified(changed, propertyName);
        return;
    }
    if (!fromAnalysis) return;
    if (propertyName == "CurveType") {
        UpdateStatisticsVisibility();
    } else if (propertyName == "StdCurve") {
        // The designer holds the curve it draws, so it has to be given the new one before
        // visibility and button follow.
        StdCurveDesigner->SetCurve(FAnalysis->GetStandardCurve().get());
        UpdateStatisticsVisibility();
        SetStandardButton();
    } else if (propertyName == "CurveEff") {
        StdCurveDesigner->UpdateStdCurveChartVisibility();
    } else if (propertyName == "CalcState") {
        UpdateStatisticsVisibility();
    } else if (propertyName == "InvalidateCurve") {
        // The chart is given the present curve before the question appears. On yes the external
        // curve command runs, and button and visibility are set afterwards whatever was answered
        // or chosen.
        StdCurveDesigner->SetCurve(FAnalysis->GetStandardCurve().get());
        if (AskYesNo(InvalidateCurveQuestion)) actStdCurveExternalExecute(this);
        SetStandardButton();
        UpdateStatisticsVisibility();
    } else if (propertyName == "StatMethod") {
        SetStatModeButton();
    }
}

// ---- Statistics table

void TEMBaseQuantPane::AfterCalculation() {
    TEMCyclingPane::AfterCalculation();
    // The refresh has to come before the panel is adjusted, since the height depends on the new
    // number of rows.
    StatisticsSource->Refresh();
    AdjustStatisticsPanel();
}

void TEMBaseQuantPane::DoCalcInvalidated() {
    TEMCyclingPane::DoCalcInvalidated();
    // The same steps as after a calculation: when the statistics list has no rows left, the panel
    // disappears.
    StatisticsSource->Refresh();
    AdjustStatisticsPanel();
}

// Hides the panel and its splitter when there are no statistics, otherwise sizes the panel to its
// rows within a limit.
void TEMBaseQuantPane::AdjustStatisticsPanel() {
    const int rows = StatisticsSource->GetRowCount();
    pnlStatistics->SetVisible(rows > 0);
    splStatistics->SetVisible(rows > 0);
    if (rows <= 0) return;
    // One row more for the header. Five rows and a title of 18 want 6 * 20 + 18 + 4 = 142; with a
    // sample list of 400 and a panel of 120 the limit is 520 / 4 = 130, so the panel becomes 130
    // high.
    const int wanted = (rows + 1) * StatisticsRowHeight + pnlStatisticsTitle->Height() + 4;
    const int limit = (SampleTreeList->Height() + pnlStatistics->Height()) / 4;
    pnlStatistics->SetHeight(std::min(wanted, limit));
    FitStatisticsColumns();
}

void TEMBaseQuantPane::FitStatisticsColumns() {
    std::vector<int> shown;
    for (int i = 0; i < dtlStatistics->ColumnCount(); ++i)
        if (dtlStatistics->ColumnShown(i)) shown.push_back(i);
    // Without this test the division below would be by zero when every column is hidden.
    if (shown.empty()) return;
    // A scroll bar that comes or goes changes the client width: fit again until it stays.
    for (int pass = 0; pass < 4; ++pass) {
        const int client = dtlStatistics->ClientWidth();
        const int each = client / static_cast<int>(shown.size());
        for (int i : shown) dtlStatistics->SetColumnWidth(i, each);
        // The first column takes the remainder of the integer division: a client width of 503 with
        // five columns gives four of 100 and a first one of 103, so no gap is left. The number of
        // passes is limited in case the scroll bar keeps coming and going.
        dtlStatistics->SetColumnWidth(shown.front(), client - each * (static_cast<int>(shown.size()) - 1));
        if (dtlStatistics->ClientWidth() == client) break;
    }
}

// Collects the positions of the selected statistics and makes them the selection of the sample
// table. With no statistic selected, the sample selection is cleared.
void TEMBaseQuantPane::SelectSamplesOfStatistics() {
    std::vector<std::string> positions;
    for (int row = 0; row < dtlStatistics->NodeCount(); ++row) {
        if (!dtlStatistics->RowSelected(row)) continue;
        Intf<AnalysisModel::IAnlsStatistic> stat =
            Rtl::Supports<AnalysisModel::IAnlsStatistic>(StatisticsSource->GetWorkObject(row));
        if (!stat) continue;
        const std::string ids = stat->GetSampleIDs();
        for (std::size_t from = 0; from <= ids.size();) {
            // The last entry has no comma, so the end of the text takes its place. "A1,A2" yields
            // "A1" from 0 to 2 and "A2" from 3 to 5, then the start becomes 6 and the loop ends.
            const std::size_t comma = std::min(ids.find(',', from), ids.size());
            positions.push_back(Trimmed(ids.substr(from, comma - from)));
            from = comma + 1;
        }
    }
    // The binary search below needs the positions sorted, and by the same plain string comparison.
    std::sort(positions.begin(), positions.end());
    BaseViews::TEMListObjectSource* samples = SampleObjectSource();
    if (!samples) return;
    // Begins only after the last early return, so each BeginUpdate is matched by its EndUpdate.
    // The old selection is cleared completely before the new one is set.
    SampleTreeList->BeginUpdate();
    for (int row = 0; row < SampleTreeList->NodeCount(); ++row) SampleTreeList->SetRowSelected(row, false);
    for (int row = 0; row < SampleTreeList->NodeCount(); ++row) {
        Intf<AnalysisModel::IAnalysisSample> sample =
            Rtl::Supports<AnalysisModel::IAnalysisSample>(samples->GetWorkObject(row));
        if (sample && std::binary_search(positions.begin(), positions.end(), sample->GetPosAsStr()))
            SampleTreeList->SetRowSelected(row, true);
    }
    SampleTreeList->EndUpdate();
}

namespace {
// Constructed during static initialisation for its side effect of registering the pane class; no
// code here reads the object.
const Rtl::TClassRegistrar RegisterQuantPane(TEMBaseQuantPane::StaticClass());
}

} // namespace QuantPanes
