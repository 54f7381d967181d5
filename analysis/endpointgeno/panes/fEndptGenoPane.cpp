/*
 * Builds and runs the pane that shows an end-point genotyping analysis: a sample list, replicate
 * group statistics, two fluorescence history charts and a scatter plot. BuildForm creates the
 * controls and actions, AfterConstruction connects designers, table brokers and selections, and
 * EMRootChanged binds them to an analysis. User actions write to the analysis, and the Update
 * methods then read its state back into buttons, captions and charts, as they also do when
 * HandleAnalysisChanged reports a change. The sample list and scatter plot share SelectionList,
 * which selecting statistics rows also rewrites. Designers are released in EMRootChanging and
 * filled again by DoTransferFromObject.
 */
#include "analysis/endpointgeno/panes/fEndptGenoPane.h"

#include "analysis/endpointgeno/panes/fEndptGenoSetup.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/impZDChartSettings.h"
#include "ui/charts/uSelectionList.h"
#include "ui/charts/uZDChartDesigners.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"
#include "ui/viewkit/uCUIMultiButton.h"

#include <algorithm>

namespace EndpointGenoPanes {

using namespace EndpointGenoModel;
using Rtl::Intf;

namespace {
// These indexes must follow the order in which BuildForm adds the items to btnStandards, because
// UpdateStandardMode selects an item by number.
constexpr int StdInRunItem = 0;
constexpr int StdAutoGroupItem = 1;

// The band is an index into the Bands of the list that receives the column, so the bands must be
// set up to match. Columns made here are read-only: calls are changed through the New Call
// controls, not in the cells.
UiKit::TTreeListColumn Column(const char* name, const char* caption, int width, int band) {
    UiKit::TTreeListColumn column;
    column.Name = name;
    column.Caption = caption;
    column.Width = width;
    column.Band = band;
    column.ReadOnly = true;
    return column;
}

// An empty execute function is allowed and leaves OnExecute unset, as for actThreshold. The action
// belongs to the owner component; the action list is only the group it joins.
UiKit::TAction* NewAction(Rtl::TComponent* owner, UiKit::TActionList* list, const char* name, const std::string& caption,
                          std::function<void(Rtl::TObject*)> execute) {
    auto* action = Rtl::New<UiKit::TAction>(owner);
    action->SetName(name);
    action->Caption = caption;
    action->SetActionList(list);
    if (execute) action->OnExecute = std::move(execute);
    return action;
}

// Sets the texts and hides the legend but leaves alignment and height to the caller, since the
// charts on the fluorescence page are stacked and the scatter chart fills its page.
TEndptGenoPaneChart* NewChart(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* title,
                              const char* bottom, const char* left) {
    auto* chart = Rtl::New<TEndptGenoPaneChart>(owner);
    chart->SetName(name);
    chart->SetParent(parent);
    chart->Legend.Visible = false;
    chart->Title.Text = title;
    chart->BottomAxis().Title.Text = bottom;
    chart->LeftAxis().Title.Text = left;
    return chart;
}

// The button's current item runs its action.
void RunCurrentItem(ViewKit::TZtCUIMultiButton* button) {
    // The index is checked against both ends, so a button with no selected item or no items does
    // nothing. An item without an action is skipped too.
    const int index = button->ItemIndex();
    if (index >= 0 && index < button->ItemCount())
        if (UiKit::TAction* action = button->Items(index).Action) action->Execute();
}

// A missing ratio gives a null channel, or an empty text in the function below, so callers can
// pass on whatever the analysis returns without checking it first.
Intf<BaseModel::IChannel> Numerator(BaseModel::IChannelRatio* ratio) { return ratio ? ratio->GetNumerator() : nullptr; }
std::string NumeratorText(BaseModel::IChannelRatio* ratio) { return ratio ? ratio->NumeratorAsString() : std::string(); }
} // namespace

// The base class handles the change before the callback runs, because the pane's handler goes on
// to read which rows of dtlStatistics are selected.
void TEndptGenoStatBroker::DoSelectionChanged(int row, bool selected) {
    BaseViews::TDxSelectionAwareTblBroker::DoSelectionChanged(row, selected);
    if (OnSelectionChanged) OnSelectionChanged(this);
}

// ---- TEndptGenoPane

TEndptGenoPane::TEndptGenoPane(Rtl::TComponent* owner) : AnalysisPanes::TSampleAnalysisPane(owner) { BuildForm(); }

// Runs from the constructor and needs no analysis. It builds on panels, lists and the action list
// that the base pane has already created. Within it, order matters: an action must exist before a
// button or menu item is given it.
void TEndptGenoPane::BuildForm() {
    SetName("EndptGenoPane");
    SetWidth(980);
    SetHeight(560);
    pnlSamples->SetWidth(470);
    // The sample list: the fluorescence of both alleles, then the results.
    SampleTreeList->Bands = {"Samples", "", ""};
    // The statistics list sits inside this panel by way of pnlStatistics, so a new panel width
    // means new column widths there.
    pnlSampleList->OnResize = [this](Rtl::TObject* sender) { pnlSampleListResize(sender); };

    // The statistics of the replicate groups: docked below the list, never shown by the pane itself.
    pnlStatistics = Rtl::New<UiKit::TPanel>(this);
    pnlStatistics->SetName("pnlStatistics");
    pnlStatistics->SetParent(pnlSampleList);
    pnlStatistics->SetAlign(UiKit::alBottom);
    pnlStatistics->SetHeight(140);
    pnlStatistics->SetVisible(false);
    splitStats = Rtl::New<UiKit::TSplitter>(this);
    splitStats->SetName("splitStats");
    splitStats->SetParent(pnlSampleList);
    splitStats->SetAlign(UiKit::alBottom);
    splitStats->SetHeight(5);
    splitStats->SetVisible(false);
    pnlStatTitle = Rtl::New<UiKit::TPanel>(this);
    pnlStatTitle->SetName("pnlStatTitle");
    pnlStatTitle->SetParent(pnlStatistics);
    pnlStatTitle->SetAlign(UiKit::alTop);
    pnlStatTitle->SetHeight(20);
    pnlStatTitle->SetCaption("Statistics");
    dtlStatistics = Rtl::New<UiKit::TTreeList>(this);
    dtlStatistics->SetName("dtlStatistics");
    dtlStatistics->SetParent(pnlStatistics);
    dtlStatistics->SetAlign(UiKit::alClient);
    // Bands 1 and 2 stay blank until DoChannelRatioChanged writes the channel names of the two
    // alleles into them. Each spans a Mean and a Std Dev column, which is why those captions can
    // repeat.
    dtlStatistics->Bands = {"", "", ""};
    dtlStatistics->AddColumn(Column("tlcSamples", "Samples", 80, 0));
    dtlStatistics->AddColumn(Column("tlcWTMean", "Mean", 60, 1));
    dtlStatistics->AddColumn(Column("tlcWTStdDev", "Std Dev", 60, 1));
    dtlStatistics->AddColumn(Column("tlcMutMean", "Mean", 60, 2));
    dtlStatistics->AddColumn(Column("tlcMutStdDev", "Std Dev", 60, 2));

    splSidebar = Rtl::New<UiKit::TSplitter>(this);
    splSidebar->SetName("splSidebar");
    splSidebar->SetParent(pnlBody);
    splSidebar->SetAlign(UiKit::alLeft);
    // Placed at the right edge of the sample panel, so that the splitter lies between that panel
    // and pnlRight.
    splSidebar->SetLeft(pnlSamples->Left() + pnlSamples->Width());
    splSidebar->SetWidth(5);
    pnlRight = Rtl::New<UiKit::TPanel>(this);
    pnlRight->SetName("pnlRight");
    pnlRight->SetParent(pnlBody);
    pnlRight->SetAlign(UiKit::alClient);

    pnlNewCall = Rtl::New<UiKit::TPanel>(this);
    pnlNewCall->SetName("pnlNewCall");
    pnlNewCall->SetParent(pnlRight);
    pnlNewCall->SetAlign(UiKit::alBottom);
    pnlNewCall->SetHeight(34);
    lblNewCall = Rtl::New<UiKit::TLabel>(this);
    lblNewCall->SetName("lblNewCall");
    lblNewCall->SetParent(pnlNewCall);
    lblNewCall->SetBounds(8, 8, 64, 20);
    lblNewCall->SetCaption("New Call");
    cbNewCall = Rtl::New<ViewKit::TComboBox>(this);
    cbNewCall->SetName("cbNewCall");
    cbNewCall->SetParent(pnlNewCall);
    cbNewCall->SetBounds(76, 5, 150, 24);
    // Stays disabled until UpdateNewCallActions finds a calculated analysis that the user may
    // edit.
    cbNewCall->SetEnabled(false);
    // The local pointer is kept because the action for this button is created further down and
    // assigned there.
    auto* applyButton = Rtl::New<ViewKit::TCUIActionButton>(this);
    btnApplyChange = applyButton;
    btnApplyChange->SetName("btnApplyChange");
    btnApplyChange->SetParent(pnlNewCall);
    btnApplyChange->SetBounds(234, 4, 75, 26);

    PlotPageCtl = Rtl::New<ViewKit::TCUIPageControl>(this);
    PlotPageCtl->SetName("PlotPageCtl");
    PlotPageCtl->SetParent(pnlRight);
    PlotPageCtl->SetAlign(UiKit::alClient);
    FluorTab = PlotPageCtl->AddPage("Fluorescence");
    FluorTab->SetName("FluorTab");
    ScatterTab = PlotPageCtl->AddPage("Scatter Plot");
    ScatterTab->SetName("ScatterTab");
    FluorChart = NewChart(this, FluorTab, "FluorChart", "Raw Data", "Temperature (\xC2\xB0" "C)", "Fluorescence");
    FluorChart->SetAlign(UiKit::alTop);
    FluorChart->SetHeight(200);
    spltCharts = Rtl::New<UiKit::TSplitter>(this);
    spltCharts->SetName("spltCharts");
    spltCharts->SetParent(FluorTab);
    spltCharts->SetAlign(UiKit::alTop);
    // The top equals the height given to FluorChart above, which puts the splitter directly under
    // that chart; MutFluorChart takes the space that is left.
    spltCharts->SetTop(200);
    spltCharts->SetHeight(5);
    MutFluorChart = NewChart(this, FluorTab, "MutFluorChart", "Raw Data", "Temperature (\xC2\xB0" "C)", "Fluorescence");
    MutFluorChart->SetAlign(UiKit::alClient);
    ScatterChart = NewChart(this, ScatterTab, "ScatterChart", "Endpoint Fluorescence Scatter Plot",
                            "Wild Type Fluorescence", "Variant Fluorescence");
    ScatterChart->SetAlign(UiKit::alClient);
    // Page 1 is the scatter plot, the second page added, so the pane opens on it.
    PlotPageCtl->SetActivePageIndex(1);

    // Actions and the tool bar.
    actFilterCombination = NewAction(this, aclAnalysis, "actFilterCombination", "Filter Comb",
                                     [this](Rtl::TObject* s) { actFilterCombinationExecute(s); });
    actApplyNewCall = NewAction(this, aclAnalysis, "actApplyNewCall", "Apply",
                                [this](Rtl::TObject* s) { actApplyNewCallExecute(s); });
    // The update event recomputes the enabled state, so no other method has to switch the Apply
    // button when rights or calculation state change.
    actApplyNewCall->OnUpdate = [this](Rtl::TObject*) { UpdateNewCallActions(); };
    actStdAutoGroup = NewAction(this, aclAnalysis, "actStdAutoGroup", "Auto Group",
                                [this](Rtl::TObject* s) { actStdAutoGroupExecute(s); });
    actStdInRun = NewAction(this, aclAnalysis, "actStdInRun", "Standards (In Run)",
                            [this](Rtl::TObject* s) { actStdInRunExecute(s); });
    // Offered by no control of this system.
    actThreshold = NewAction(this, aclAnalysis, "actThreshold", "Threshold", nullptr);
    // Both reagent captions are left empty here and filled from kEndptGenoReagentStr in
    // AfterConstruction.
    actReagentHydrolix = NewAction(this, aclAnalysis, "actReagentHydrolix", "",
                                   [this](Rtl::TObject* s) { actReagentHydrolixExecute(s); });
    actReagentVeltra = NewAction(this, aclAnalysis, "actReagentVeltra", "",
                                 [this](Rtl::TObject* s) { actReagentVeltraExecute(s); });
    applyButton->SetAction(actApplyNewCall);

    // The colour compensation, standards, filter and reagent buttons side by side.
    tbarRight->SetWidth(564);
    btnMultiColorComp->SetBounds(4, 4, 120, 36);
    btnStandards = Rtl::New<ViewKit::TZtCUIMultiButton>(this);
    btnStandards->SetName("btnStandards");
    btnStandards->SetParent(tbarRight);
    btnStandards->SetBounds(128, 4, 120, 36);
    btnStandards->AddItem("miStdInRun", "Standards (In Run)", actStdInRun);
    btnStandards->AddItem("miStdAutoGroup", "Auto Group", actStdAutoGroup);
    btnStandards->SetItemIndex(StdInRunItem);
    // A click repeats the action of the item shown. That action sets the mode and then sets the
    // item again from the analysis.
    btnStandards->OnClick = [this](Rtl::TObject*) { RunCurrentItem(btnStandards); };
    auto* filterButton = Rtl::New<ViewKit::TCUIActionButton>(this);
    btnFilterComb = filterButton;
    btnFilterComb->SetName("btnFilterComb");
    btnFilterComb->SetParent(tbarRight);
    btnFilterComb->SetBounds(252, 4, 180, 36);
    filterButton->SetAction(actFilterCombination);
    btnReagent = Rtl::New<ViewKit::TZtCUIMultiButton>(this);
    btnReagent->SetName("btnReagent");
    btnReagent->SetParent(tbarRight);
    btnReagent->SetBounds(436, 4, 120, 36);
    // Hydrolix must stay item 0 and Veltra item 1, because UpdateReagent selects them by number.
    btnReagent->AddItem("miReagentHydrolix", "", actReagentHydrolix);
    btnReagent->AddItem("miReagentVeltra", "", actReagentVeltra);
    btnReagent->SetItemIndex(0);
    btnReagent->OnClick = [this](Rtl::TObject*) { RunCurrentItem(btnReagent); };

    // The source is active from the start but has no list until EMRootChanged hands it the
    // statistics of an analysis.
    StatisticsSource = Rtl::New<BaseViews::TEMListObjectSource>(this);
    StatisticsSource->SetName("StatisticsSource");
    StatisticsSource->SetMetaClassName("EndptGenoStat");
    StatisticsSource->SetActive(true);
}

// Second stage of construction, after the base class has done its own. It uses the sample source,
// the selection list and the sample broker of the base pane, and creates the designers that later
// methods use without a null check.
void TEndptGenoPane::AfterConstruction() {
    AnalysisPanes::TSampleAnalysisPane::AfterConstruction();
    actReagentHydrolix->Caption = kEndptGenoReagentStr[rHydrolix];
    actReagentVeltra->Caption = kEndptGenoReagentStr[rVeltra];
    // Selects the same item again now that its action has a caption; the items were added while
    // the captions were still empty.
    btnReagent->SetItemIndex(btnReagent->ItemIndex());

    FWtHistory = Rtl::New<EndpointGenoViews::TEndptGenoFluorHistDesigner>(this);
    FWtHistory->SetName("WtHistoryDesigner");
    FVarHistory = Rtl::New<EndpointGenoViews::TEndptGenoFluorHistDesigner>(this);
    FVarHistory->SetName("VarHistoryDesigner");
    // Both histories get the same settings and the same sample source. They differ only in their
    // chart: wild type above in FluorChart, variant below in MutFluorChart.
    for (auto [designer, chart] : {std::pair{FWtHistory, FluorChart}, std::pair{FVarHistory, MutFluorChart}}) {
        designer->SetSampleObjectList(SampleObjectSource());
        designer->SetUseEstimatedTime(false);
        designer->SetDisplayName("Fluorescence History");
        BaseViews::TDesignerLink* link = AttachDesignerToChart(designer, chart, true);
        // A link may have no chart settings, so the baseline is switched on only where there are
        // some.
        if (Intf<BaseViews::IChartSettings> settings = link->GetSettings()) settings->SetUseBaseLine(true);
    }
    FScatter = Rtl::New<EndpointGenoViews::TEndptGenoScatterDesigner>(this);
    FScatter->SetName("ScatterDesigner");
    FScatter->SetDisplayName("Terminal Fluorescence Scatter Plot");
    // The scatter page shows no chart bar.
    FScatter->SetChartBarClass("");
    FScatter->SetSampleObjectList(SampleObjectSource());
    // The scatter link is set up by hand rather than through AttachDesignerToChart. It uses the
    // pane's SelectionList, the same one that ApplyGroupEdit reads, so samples picked in the plot
    // can be given a new call. The callback converts between designer indexes and list positions.
    BaseViews::TDesignerLink* scatterLink = ScatterChart->DesignerLinks().Add();
    scatterLink->SetDesigner(FScatter);
    scatterLink->SetSelections(SelectionList);
    scatterLink->SetOnConvertIdxToPos(
        [this](Rtl::TObject* sender, std::int32_t& index) { doDesignerLinksConvertIdxToPos(sender, index); });
    ScatterChart->SetActiveDesigner(FScatter);

    // The designed columns join the base pane's before the broker's map names them.
    SampleTreeList->AddColumn(Column(tlcWtTermFluor, "Allele X", 70, 1));
    SampleTreeList->AddColumn(Column(tlcVarTermFluor, "Allele Y", 70, 1));
    SampleTreeList->AddColumn(Column(tlcCall, "Call", 70, 2));
    SampleTreeList->AddColumn(Column(tlcScore, "Score", 50, 2));
    SampleTreeList->AddColumn(Column(tlcStatus, "Status", 60, 2));
    // Each line maps a tree column, left of the equals sign, to a property of the sample, on the
    // right. The lines are added first, then the map is rebuilt, and only then is the tree list
    // assigned, so that the broker meets the list with a complete map.
    if (BaseViews::TDxSampleAwareTblBroker* broker = SampleTblBroker()) {
        for (const char* line : {"tlcWtTermFluor=PeakWtFluorDisplay", "tlcVarTermFluor=PeakMutFluorDisplay",
                                 "tlcCall=CallDisplay", "tlcScore=ScoreDisplay", "tlcStatus=ManualGroupDisplay"})
            broker->Columns.emplace_back(line);
        broker->RebuildColumnMap();
        broker->SetTreeList(SampleTreeList);
        broker->SetSupplyHints(true);
    }
    btnFilterComb->SetEnabled(true);
    // Looks the column up by name, so it has to come after the status column has been added.
    SetupStatusColumn(SampleTreeList->ColumnByName(tlcStatus));

    // The statistics table has its own broker and its own selection list. Selecting a group
    // therefore does not touch the sample selection directly; the callback below carries it over.
    FStatBroker = Rtl::New<TEndptGenoStatBroker>(this);
    FStatBroker->SetName("cStatisticsTableBroker");
    FStatBroker->Columns.clear();
    // The map names the designed columns as they are spelt: the broker matches names exactly.
    FStatBroker->Columns = {"tlcSamples=SampleIDs", "tlcWTMean=WTMean", "tlcWTStdDev=WTDeviation",
                            "tlcMutMean=VarMean", "tlcMutStdDev=VarDeviation"};
    FStatBroker->CursorName = "StatisticsCursor";
    FStatSelection = Rtl::New<BaseViews::TSelectionList>(this);
    FStatSelection->SetName("StatisticsSelection");
    FStatSelection->SetDefaultXValue(false);
    FStatBroker->SetSelection(FStatSelection);
    FStatBroker->OnSelectionChanged = [this](Rtl::TObject* sender) { StatisticsTableBrokerSelectionChanged(sender); };
    FStatBroker->SetObjectSource(StatisticsSource);
    FStatBroker->RebuildColumnMap();
    FStatBroker->SetTreeList(dtlStatistics);
}

// Gives null when no root is set or the root is of another kind. Nothing is cached: methods ask
// again each time and check the result, so they do not hold on to an analysis that has been
// replaced.
Intf<IEndptGenoAnalysis> TEndptGenoPane::GetEndptGenoAnalysis() {
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    return root ? Rtl::Supports<IEndptGenoAnalysis>(root) : nullptr;
}

// Null when there is no source or it is of another class, so callers must check. The cast depends
// on GetSampleObjectSourceClass naming this same class.
EndpointGenoViews::TEndptGenoObjectSource* TEndptGenoPane::EndptGenoSource() {
    return dynamic_cast<EndpointGenoViews::TEndptGenoObjectSource*>(SampleObjectSource());
}

Rtl::TClass TEndptGenoPane::GetSampleObjectSourceClass() { return &EndpointGenoViews::TEndptGenoObjectSource::StaticClass(); }

Rtl::TClass TEndptGenoPane::GetSampleTableBrokerClass() { return &BaseViews::TColumnHighlightTableBroker::StaticClass(); }

// Wild type comes first, variant second. With an analysis there are two entries, but an entry is
// null when its ratio is missing; without an analysis the result is empty.
std::vector<Intf<BaseModel::IChannel>> TEndptGenoPane::GetChannels() {
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    if (!a) return {};
    return {Numerator(a->GetWtChannelRatio().get()), Numerator(a->GetMutChannelRatio().get())};
}

// Colour compensation is refused only when an analysis is present and GetHasExtExp reports true.
// With no analysis the answer is true.
bool TEndptGenoPane::CanEnableColorComp() {
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    return !(a && a->GetHasExtExp());
}

// Replaces the starting height from BuildForm by an even split. With a tab 505 high and a splitter
// of 5, FluorChart gets 250 and MutFluorChart keeps the other 250.
void TEndptGenoPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    AnalysisPanes::TSampleAnalysisPane::AfterInsertIntoFrame(manager);
    FluorChart->SetHeight((FluorTab->Height() - spltCharts->Height()) / 2);
}

// Binds the pane to a new analysis. The base class goes first, and with no end-point genotyping
// analysis nothing more happens. The histories and the scatter designer are not filled here but in
// SetUpDesigners.
void TEndptGenoPane::EMRootChanged(BaseStore::IEMRoot* object) {
    AnalysisPanes::TSampleAnalysisPane::EMRootChanged(object);
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    if (!a) return;
    SetupNewCallCombo();
    if (auto* source = EndptGenoSource()) source->Analysis = a;
    UpdateReagent();
    // Starts with every sample row selected.
    for (int row = 0; row < SampleTreeList->NodeCount(); ++row) SampleTreeList->SetRowSelected(row, true);
    DoChannelRatioChanged();
    UpdateStandardMode();
    Intf<IEndptGenoStatistics> statistics = a->GetStatistics();
    // An analysis without statistics clears the list, so that no groups of an earlier analysis
    // stay on show.
    StatisticsSource->SetEMList(statistics ? Rtl::Supports<BaseStore::IEMList>(statistics).get() : nullptr);
}

// Lets go of the old analysis before the base class moves to the new one. The histories are made
// inactive before their analysis and acquisition provider are taken away, so they are not active
// without data. SetUpDesigners connects them again.
void TEndptGenoPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    ForEachHistory([](EndpointGenoViews::TEndptGenoFluorHistDesigner& d) {
        d.SetActive(false);
        d.SetAnalysis(nullptr);
        d.SetAcquisitionProvider(nullptr);
    });
    StatisticsSource->SetEMList(nullptr);
    AnalysisPanes::TSampleAnalysisPane::EMRootChanging(newObject);
}

void TEndptGenoPane::DoTransferFromObject() {
    AnalysisPanes::TSampleAnalysisPane::DoTransferFromObject();
    SetUpDesigners();
    StatisticsSource->Refresh();
}

namespace {
// The programs of the run and which of them the analysis uses. Analysed is an index into List, or
// -1 when none is known. AnalysedCycles is true only when that index is valid and the program has
// more than one cycle.
struct TPrograms {
    BaseViews::TRunProgramList List;
    std::int32_t Analysed = -1;
    bool AnalysedCycles = false;
};
// The analysis must not be null. Each object on the way from experiment data to program list may
// be, and a gap at any step leaves the list empty.
TPrograms ProgramsOf(IEndptGenoAnalysis* a) {
    TPrograms p;
    Intf<BaseModel::IExperimentDataSource> data = a->GetExpData();
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    if (programs) p.List = BaseViews::RunProgramListOf(programs.get());
    Intf<AnalysisModel::IProgramAware> info = a->GetProgramInfo();
    p.Analysed = info ? info->GetSelectedProgram() : -1;
    // An index outside the list, including -1, leaves AnalysedCycles false. Callers then treat the
    // run as having no single cycling program to pick out.
    if (p.Analysed >= 0 && static_cast<std::size_t>(p.Analysed) < p.List.Programs.size())
        p.AnalysedCycles = p.List.Programs[static_cast<std::size_t>(p.Analysed)].Cycles > 1;
    return p;
}
} // namespace

// Fills the designers from scratch on each transfer. ClearPrograms comes before the programs are
// added; otherwise a second call would list them twice.
void TEndptGenoPane::SetUpDesigners() {
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    if (!a) return;
    ForEachHistory([&](EndpointGenoViews::TEndptGenoFluorHistDesigner& d) {
        d.SetAnalysis(a.get());
        d.SetAcquisitionProvider(a->GetAcquisitionProvider().get());
        d.SetActive(true);
        d.ClearPrograms();
    });
    const TPrograms programs = ProgramsOf(a.get());
    for (std::size_t i = 0; i < programs.List.Programs.size(); ++i) {
        const BaseViews::TRunProgramInfo& program = programs.List.Programs[i];
        // Programs without acquisitions have no curve to draw. They are left out, yet the index
        // passed on remains the program's place in the whole run.
        if (!program.HasAcquisitions) continue;
        const bool cycling = program.Cycles > 1;
        // If the analysed program has several cycles, it alone is preselected; otherwise each
        // program with acquisitions is. Take programs of 1, 45 and 1 cycles that all acquire: with
        // program 1 analysed only that one is selected, with program 2 analysed all three are.
        const bool selected = programs.AnalysedCycles ? static_cast<std::int32_t>(i) == programs.Analysed : true;
        ForEachHistory([&](EndpointGenoViews::TEndptGenoFluorHistDesigner& d) {
            d.AddProgram(cycling, !cycling, static_cast<std::int32_t>(i), program.Description, selected);
        });
    }
    // Cycle numbers suit the axis only when the preselected program repeats.
    if (programs.AnalysedCycles) ForEachHistory([](EndpointGenoViews::TEndptGenoFluorHistDesigner& d) { d.UseCycleAxis(); });
    Intf<BaseModel::IExperimentDataSource> data = a->GetExpData();
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> list = run && run->GetProtocol() ? run->GetProtocol()->GetPrograms() : nullptr;
    FScatter->SetAnalysis(a.get());
    FScatter->SetDetectionFormat(list ? list->GetDetectionFormat().get() : nullptr);
    FScatter->SetActive(true);
}

// Brings the pane in line with an applied template. The histories keep the programs added by
// SetUpDesigners; only axis and selection change here. Both axis cases are set explicitly, since
// the template may have moved the analysis from a cycling program to another kind or back.
void TEndptGenoPane::TemplateApplied() {
    AnalysisPanes::TSampleAnalysisPane::TemplateApplied();
    DoChannelRatioChanged();
    if (SampleTblBroker()) SampleTblBroker()->Refresh();
    UpdateStandardMode();
    UpdateReagent();
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    if (!a) return;
    const TPrograms programs = ProgramsOf(a.get());
    ForEachHistory([&](EndpointGenoViews::TEndptGenoFluorHistDesigner& d) {
        if (programs.AnalysedCycles) d.UseCycleAxis();
        else d.UseTimeAxis();
    });
    // Counts only programs with acquisitions, which is the order in which SetUpDesigners added
    // them. If program 0 has none and programs 1 and 2 have some, k is 0 for program 1 and 1 for
    // program 2. The skip condition must stay the same in both methods.
    std::int32_t k = 0;
    for (std::size_t i = 0; i < programs.List.Programs.size(); ++i) {
        if (!programs.List.Programs[i].HasAcquisitions) continue;
        const bool selected = programs.AnalysedCycles ? static_cast<std::int32_t>(i) == programs.Analysed : true;
        ForEachHistory([&](EndpointGenoViews::TEndptGenoFluorHistDesigner& d) { d.SetProgramSelection(k, selected); });
        ++k;
    }
}

// ApplyGroupEdit turns item n into the call with value n - 1, so the order of this list and the
// values of TEndptGenoCall have to agree. Without an analysis the five call items are still added,
// with empty texts, which keeps the positions unchanged.
void TEndptGenoPane::SetupNewCallCombo() {
    cbNewCall->Clear();
    cbNewCall->AddItem("Auto Call");
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    for (TEndptGenoCall call : {epgcWT, epgcHet, epgcVar, epgcUnknown, epgcNeg})
        cbNewCall->AddItem(a ? a->GetCallNames(call) : std::string());
}

// Gives the chosen call to the selected samples. It leaves without a change when there is no
// analysis or source, when no call is chosen, when nothing is selected, or when the user answers
// No to the standards question.
void TEndptGenoPane::ApplyGroupEdit() {
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    BaseViews::TEMListObjectSource* source = SampleObjectSource();
    const int item = cbNewCall->ItemIndex();
    if (!a || !source || item < 0) return;
    // The samples are gathered before anything is changed, so the question about standards and the
    // edit itself deal with the same set.
    std::vector<Intf<IEndptGenoAnalysisSample>> selected;
    for (int row = 0; row < source->GetRowCount(); ++row)
        if (SelectionList->GetXItemSelected(row))
            if (Intf<IEndptGenoAnalysisSample> sample = Rtl::Supports<IEndptGenoAnalysisSample>(source->GetWorkObject(row)))
                selected.push_back(sample);
    if (selected.empty()) return;
    // Item 0, Auto Call, becomes epgcNone. Item 1 becomes call value 0, item 2 value 1, and so on.
    const TEndptGenoCall call = item == 0 ? epgcNone : static_cast<TEndptGenoCall>(item - 1);
    const bool internal = a->GetStandardMode() == epUseInternal;
    const bool controls = std::any_of(selected.begin(), selected.end(), [](const auto& s) { return s->GetIsControl(); });
    // The question comes up only if the standards are in the run and a control is among the
    // selected samples. Yes does not change the controls: the loop below still skips them and
    // edits the rest.
    if (internal && controls && !ViewKit::CUIYesNo(StandardsQuestion)) return;
    Intf<BaseStore::IEMList> samples = Rtl::Supports<BaseStore::IEMList>(a->GetSampleList());
    // Holds back updates of both the source and the sample list during the edit. Each BeginUpdate
    // needs its EndUpdate on the normal and on the exception path, inner one first; a missed one
    // would leave updates held back.
    source->BeginUpdate();
    try {
        if (samples) samples->BeginUpdate();
        try {
            for (const auto& sample : selected) {
                if (internal && sample->GetIsControl()) continue;
                sample->SetManualCall(call);
                // The name is stored along with the call and comes from the analysis, so both have
                // to be set together.
                sample->SetManualCallName(a->GetCallNames(call));
            }
        } catch (...) {
            if (samples) samples->EndUpdate();
            throw;
        }
        if (samples) samples->EndUpdate();
    } catch (...) {
        source->EndUpdate();
        throw;
    }
    source->EndUpdate();
    // Redraws only after both updates have ended, so the table and the designers show the finished
    // edit.
    if (SampleTblBroker()) SampleTblBroker()->Refresh();
    FWtHistory->DisplayAllDesigns();
    FVarHistory->DisplayAllDesigns();
    FScatter->DisplayAllDesigns();
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) selector->CheckFilterSync();
}

// The selector's list is refreshed even when ApplyGroupEdit returned early.
void TEndptGenoPane::actApplyNewCallExecute(Rtl::TObject*) {
    ApplyGroupEdit();
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) selector->RefreshSampleList();
}

// The dialog receives the two ratios of the analysis and reports whether they were changed. With
// no detection format it gets a null channel list.
void TEndptGenoPane::actFilterCombinationExecute(Rtl::TObject*) {
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    if (!a) return;
    Intf<BaseModel::IExperimentDataSource> data = a->GetExpData();
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = run && run->GetProtocol() ? run->GetProtocol()->GetPrograms() : nullptr;
    Intf<BaseModel::IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    bool changed = false;
    // Pane updates are held back while the dialog is open, and released on the exception path as
    // well.
    BeginUpdate();
    try {
        changed = TEndptGenoFilterDlg::SelectFilterCombo(format ? Rtl::Supports<BaseModel::IChannelList>(format).get() : nullptr,
                                                         a->GetWtChannelRatio().get(), a->GetMutChannelRatio().get());
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    if (!changed) return;
    // Results calculated with the old channels no longer apply. They are invalidated before
    // captions, scatter plot and statistics are refreshed.
    a->InvalidateCalculation();
    DoChannelRatioChanged();
    ScatterChart->Refresh();
    FStatBroker->Refresh();
}

// Passes the channels of both alleles to everything that shows them. The sample list has one
// column per allele, so the column captions change; the statistics have two, so there the band
// captions change.
void TEndptGenoPane::DoChannelRatioChanged() {
    UpdateChartChannelRatios();
    UpdateFilterCaption();
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    if (!a) return;
    const std::string wt = NumeratorText(a->GetWtChannelRatio().get());
    const std::string var = NumeratorText(a->GetMutChannelRatio().get());
    SampleTreeList->Column(SampleTreeList->ColumnByName(tlcWtTermFluor)).Caption = wt;
    SampleTreeList->Column(SampleTreeList->ColumnByName(tlcVarTermFluor)).Caption = var;
    dtlStatistics->Bands[1] = wt;
    dtlStatistics->Bands[2] = var;
    SampleTreeList->Refresh();
    dtlStatistics->Refresh();
}

void TEndptGenoPane::UpdateChartChannelRatios() {
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    if (!a) return;
    FluorChart->SetChannelRatio(a->GetWtChannelRatio().get());
    // The scatter chart shows both alleles but takes only the wild type ratio.
    ScatterChart->SetChannelRatio(a->GetWtChannelRatio().get());
    MutFluorChart->SetChannelRatio(a->GetMutChannelRatio().get());
}

// With numerators X and Y the caption reads "Filter Comb X / Y". Without an analysis the action
// keeps its last caption. The button is written only when its text differs from the action's.
void TEndptGenoPane::UpdateFilterCaption() {
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    if (a)
        actFilterCombination->Caption = "Filter Comb " + NumeratorText(a->GetWtChannelRatio().get()) + " / " +
                                        NumeratorText(a->GetMutChannelRatio().get());
    if (btnFilterComb->Caption() != actFilterCombination->Caption) btnFilterComb->SetCaption(actFilterCombination->Caption);
    UpdateSamplesHeader();
}

void TEndptGenoPane::UpdateStandardMode() {
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    // Every mode other than epUseInternal is shown as Auto Group.
    if (a) btnStandards->SetItemIndex(a->GetStandardMode() == epUseInternal ? StdInRunItem : StdAutoGroupItem);
}

// The button is set from the analysis afterwards, not from the click, so it shows the mode the
// analysis really holds. With no analysis nothing changes. The other standards and reagent actions
// work the same way.
void TEndptGenoPane::actStdInRunExecute(Rtl::TObject*) {
    if (Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis()) a->SetStandardMode(epUseInternal);
    UpdateStandardMode();
}

void TEndptGenoPane::actStdAutoGroupExecute(Rtl::TObject*) {
    if (Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis()) a->SetStandardMode(epNoStds);
    UpdateStandardMode();
}

void TEndptGenoPane::UpdateReagent() {
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    // Any reagent other than rHydrolix selects item 1.
    if (a) btnReagent->SetItemIndex(a->GetReagent() == rHydrolix ? 0 : 1);
}

void TEndptGenoPane::actReagentHydrolixExecute(Rtl::TObject*) {
    if (Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis()) a->SetReagent(rHydrolix);
    UpdateReagent();
}

void TEndptGenoPane::actReagentVeltraExecute(Rtl::TObject*) {
    if (Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis()) a->SetReagent(rVeltra);
    UpdateReagent();
}

void TEndptGenoPane::RefreshCharts() {
    ScatterChart->Refresh();
    FluorChart->Refresh();
    MutFluorChart->Refresh();
    if (SampleTblBroker()) SampleTblBroker()->Refresh();
}

// The base class sees every change. The pane itself reacts only to updates of its own analysis
// root and ignores other objects and other kinds of change. Property names are compared exactly,
// so they must match the names the analysis reports.
void TEndptGenoPane::HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                           const std::string& propertyName, BaseStore::TModificationType kind) {
    AnalysisPanes::TSampleAnalysisPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    Intf<BaseStore::IEMRoot> own = GetEMRoot();
    if (kind != BaseStore::mtUpdate || !own || changed != own.get()) return;
    if (propertyName == "NumeratorIndex" || propertyName == "DenominatorIndex" || propertyName == "Numerator" ||
        propertyName == "Denominator")
        DoChannelRatioChanged();
    else if (propertyName == "Reagent")
        UpdateReagent();
    else if (propertyName == "CalcState" || propertyName == "ColorCompensation")
        RefreshCharts();
    else if (propertyName == "StandardMode")
        UpdateStandardMode();
}

void TEndptGenoPane::AfterCalculation() {
    ScatterChart->Refresh();
    AnalysisPanes::TSampleAnalysisPane::AfterCalculation();
    FStatBroker->Refresh();
    // Rebuilds the combo box so that its call names are read from the analysis again.
    SetupNewCallCombo();
}

void TEndptGenoPane::StatisticsTableBrokerSelectionChanged(Rtl::TObject*) { RefreshStatisticsSelection(); }

// Replaces the sample selection by the samples that the selected statistics rows name. With no row
// selected, the sample selection ends up empty. Rows are matched by position text, since a group
// row holds no sample row numbers.
void TEndptGenoPane::RefreshStatisticsSelection() {
    BaseViews::TEMListObjectSource* source = SampleObjectSource();
    if (!source) return;
    // The clearing and the new selection are bracketed as one update, so the empty state in
    // between is not treated as a separate change.
    SelectionList->BeginUpdate();
    SelectionList->UnselectAll(BaseViews::sdX);
    const int samples = dtlStatistics->ColumnByName("tlcSamples");
    for (int row = 0; row < dtlStatistics->NodeCount(); ++row) {
        if (!dtlStatistics->RowSelected(row)) continue;
        const std::string ids = dtlStatistics->CellText(row, samples);
        std::size_t start = 0;
        // Splits the text at commas. For "A1, A2" the first pass takes A1 and moves start to 3,
        // the second trims " A2" to A2 and stops. With a trailing comma start equals the length,
        // which substr accepts; the empty id that results is skipped by the loop condition below.
        while (start <= ids.size()) {
            const std::size_t comma = ids.find(',', start);
            const std::string id = Rtl::Trim(ids.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            for (int r = 0; !id.empty() && r < source->GetRowCount(); ++r)
                if (Intf<AnalysisModel::IAnalysisSample> s = Rtl::Supports<AnalysisModel::IAnalysisSample>(source->GetWorkObject(r));
                    s && s->GetPosAsStr() == id)
                    SelectionList->SetXItemSelected(r, true);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    SelectionList->EndUpdate();
}

void TEndptGenoPane::pnlSampleListResize(Rtl::TObject*) { CalcStatisticsWidths(); }

// Shares the width evenly and gives the remainder to the first column. At 403 pixels and 5 columns
// each gets 80 and the first 83. The early return avoids a division by zero.
void TEndptGenoPane::CalcStatisticsWidths() {
    const int count = dtlStatistics->ColumnCount();
    if (count == 0) return;
    // Two passes at most, so a scroll bar that appears at one width and vanishes at the other
    // cannot keep the loop going.
    for (int pass = 0; pass < 2; ++pass) {
        const int client = dtlStatistics->ClientWidth();
        const int width = client / count;
        for (int i = 0; i < count; ++i) dtlStatistics->SetColumnWidth(i, width + (i == 0 ? client % count : 0));
        // A scroll bar that came or went changes the room once more.
        if (dtlStatistics->ClientWidth() / count == width) break;
    }
}

void TEndptGenoPane::EvaluateAccessRights() {
    AnalysisPanes::TSampleAnalysisPane::EvaluateAccessRights();
    const bool edit = GetEditAnalysis();
    btnStandards->SetEnabled(edit);
    // The actions are switched as well as the button, because menu items and the filter and
    // reagent buttons work through them.
    for (UiKit::TAction* action : {actStdInRun, actStdAutoGroup, actFilterCombination, actReagentHydrolix, actReagentVeltra})
        action->Enabled = edit;
    actFilterCombination->Update();
}

// A new call needs the right to edit, an analysis and calculated results. The combo box has no
// action of its own, so it is switched here together with the Apply action.
void TEndptGenoPane::UpdateNewCallActions() {
    aclAnalysisUpdate();
    Intf<IEndptGenoAnalysis> a = GetEndptGenoAnalysis();
    const bool enabled = GetEditAnalysis() && a && a->GetCalculated();
    actApplyNewCall->Enabled = enabled;
    cbNewCall->SetEnabled(enabled);
}

namespace {
// These static objects register the classes when the program loads. Within a source file such
// objects are initialized in the order they are defined, so the classes come before the pane entry
// below.
const Rtl::TClassRegistrar RegisterPaneClasses[] = {
    Rtl::TClassRegistrar(TEndptGenoPaneChart::StaticClass()),
    Rtl::TClassRegistrar(TEndptGenoStatBroker::StaticClass()),
    Rtl::TClassRegistrar(TEndptGenoPane::StaticClass()),
};
const BaseViews::TPaneClassRegistrar RegisterPane(UiKit::ComponentClass<TEndptGenoPane>(), "EndPtGenotyping",
                                                  "End-point Genotyping Analysis Pane");
} // namespace

} // namespace EndpointGenoPanes
