/*
 * Builds the pane in two stages and then binds it to whichever analysis it is given. The
 * constructor lays out panels and charts, and AfterConstruction creates the three designers, links
 * them to the charts and adds the result columns. When the root object changes, SetUpDesigners
 * hands the analysis's data to the designers, which must exist by then. Result cells take another
 * path: the draw handler fetches the row's sample and reads the figure through the getter listed
 * in Results. Static registrars at the end make the classes and the pane known by name.
 */
#include "analysis/basicfluor/panes/fBasicFluorAnalysisPane.h"

#include "model/intRun.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/uZDutils.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/uPaneFactory.h"

#include <functional>

namespace BasicFluorPanes {

using BasicFluorModel::IBasicFluorAnalysis;
using BasicFluorModel::IBasicFluorSample;
using Rtl::Intf;

namespace {
// Ties one tree column to its figure: Name finds the column, Property is what the broker's map
// reads, and Value is the getter used for formatting.
struct TResultColumn {
    const char* Name;
    const char* Caption;
    const char* Property;
    double (IBasicFluorSample::*Value)();
};
// The order here is the order in which the columns are added. The names repeat ResultColumns in
// the header, so a rename has to be made in both places.
const TResultColumn Results[] = {
    {"tlcNoise", "Noise", "Noise", &IBasicFluorSample::GetNoise},
    {"tlcRange", "Range", "FluorRange", &IBasicFluorSample::GetFluorRange},
    {"tlcMax", "Max", "MaxFluor", &IBasicFluorSample::GetMaxFluor},
    {"tlcMin", "Min", "MinFluor", &IBasicFluorSample::GetMinFluor},
    {"tlcInitial", "Initial", "InitialFluor", &IBasicFluorSample::GetInitialFluor},
    {"tlcTerminal", "Terminal", "TerminalFluor", &IBasicFluorSample::GetTerminalFluor},
};

// Sets what both charts share. Alignment and height are left to the caller, because the two charts
// differ in them.
TBasicFluorPaneChart* NewChart(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* title) {
    auto* chart = Rtl::New<TBasicFluorPaneChart>(owner);
    chart->SetName(name);
    chart->SetParent(parent);
    chart->Legend.Visible = false;
    chart->Title.Text = title;
    chart->BottomAxis().Title.Text = "Temperature";
    chart->SetShowChartBar(true);
    return chart;
}

// Walks from the analysis over its data source, run and protocol to the programs. A null at one
// step, or a null analysis, makes the result null, so callers test just the end of the chain.
Intf<BaseModel::IBaseRunProgramList> RunProgramsOf(IBasicFluorAnalysis* a) {
    Intf<BaseModel::IExperimentDataSource> data = a ? a->GetExpData() : nullptr;
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    return protocol ? protocol->GetPrograms() : nullptr;
}
} // namespace

// ---- TBasicFluorHistChartBar

void TBasicFluorHistChartBar::ChartChanged() {
    // The base goes first so that hiding the label has the last word, whatever the base did to it.
    BasePanes::TFluorHistChartBar::ChartChanged();
    if (lblChannel) lblChannel->SetVisible(false);
}

// ---- TBasicFluorAnalysisPane

TBasicFluorAnalysisPane::TBasicFluorAnalysisPane(Rtl::TComponent* owner) : AnalysisPanes::TSampleAnalysisPane(owner) {
    BuildForm();
}

// Runs inside the constructor and relies on the base constructor having made pnlSamples, pnlBody
// and SampleTreeList.
void TBasicFluorAnalysisPane::BuildForm() {
    SetName("BasicFluorAnalysisPane");
    SetWidth(1000);
    SetHeight(640);
    pnlSamples->SetWidth(560);
    // The position in this list is the band number: "Results" is 1, the band that
    // AfterConstruction gives the result columns.
    SampleTreeList->Bands = {"Samples", "Results"};
    splitVert = Rtl::New<UiKit::TSplitter>(this);
    splitVert->SetName("splitVert");
    splitVert->SetParent(pnlBody);
    splitVert->SetAlign(UiKit::alLeft);
    // Places the splitter at the right edge of the samples panel: with that panel at 0 and 560
    // wide, at 560.
    splitVert->SetLeft(pnlSamples->Left() + pnlSamples->Width());
    splitVert->SetWidth(5);
    pnlCharts = Rtl::New<UiKit::TPanel>(this);
    pnlCharts->SetName("pnlCharts");
    pnlCharts->SetParent(pnlBody);
    pnlCharts->SetAlign(UiKit::alClient);
    chrtTop = NewChart(this, pnlCharts, "chrtTop", "Top Chart");
    chrtTop->SetAlign(UiKit::alTop);
    chrtTop->SetHeight(300);
    spltCharts = Rtl::New<UiKit::TSplitter>(this);
    spltCharts->SetName("spltCharts");
    spltCharts->SetParent(pnlCharts);
    spltCharts->SetAlign(UiKit::alTop);
    // Equals the height of the top chart, so that the splitter lies directly below it.
    spltCharts->SetTop(300);
    spltCharts->SetHeight(5);
    chrtBottom = NewChart(this, pnlCharts, "chrtBottom", "Bottom Chart");
    chrtBottom->SetAlign(UiKit::alClient);
}

void TBasicFluorAnalysisPane::AfterConstruction() {
    AnalysisPanes::TSampleAnalysisPane::AfterConstruction();
    FFluorHistory = Rtl::New<BasicFluorViews::TBasicFluorHistDesigner>(this);
    FFluorHistory->SetName("FluorHistoryDesigner");
    InitChartDesigner(FFluorHistory, "Fluorescence History", "TBasicFluorHistChartBar");
    // The fluorescence history is the design the top chart opens with; the derivative is attached
    // further down with false and waits to be chosen.
    AttachDesignerToChart(FFluorHistory, chrtTop, true);

    FTempHistory = Rtl::New<BaseViews::TTempHistDesigner>(this);
    FTempHistory->SetName("TempHistoryDesigner");
    FTempHistory->SetDisplayName("Temperature History");
    // One temperature designer serves both charts through two links. It is the bottom chart's sole
    // design and the second of three on top, where its link also gets the selection list.
    BaseViews::TDesignerLink* bottom = chrtBottom->DesignerLinks().Add();
    bottom->SetDesigner(FTempHistory);
    chrtBottom->SetActiveDesigner(FTempHistory);
    BaseViews::TDesignerLink* second = chrtTop->DesignerLinks().Add();
    second->SetDesigner(FTempHistory);
    second->SetSelections(SelectionList);

    FDerivative = Rtl::New<BasicFluorViews::TBasicFluorDerivativeDesigner>(this);
    FDerivative->SetName("DerivativeDesigner");
    // The pane bases register no plain chart bar by name: the derivative design shows none.
    InitChartDesigner(FDerivative, "Fluorescence Derivative", "");
    AttachDesignerToChart(FDerivative, chrtTop, false);

    // The result columns join the base pane's before the broker's map names them.
    for (const TResultColumn& r : Results) {
        UiKit::TTreeListColumn column;
        column.Name = r.Name;
        column.Caption = r.Caption;
        column.Width = 64;
        column.Band = 1;
        column.ReadOnly = true;
        SampleTreeList->AddColumn(column);
    }
    if (BaseViews::TDxSampleAwareTblBroker* broker = SampleTblBroker()) {
        // Entries have the form column=property, for example "tlcRange=FluorRange". The map is
        // rebuilt after the last entry is in, and the tree list is handed over after that.
        for (const TResultColumn& r : Results) broker->Columns.push_back(std::string(r.Name) + "=" + r.Property);
        broker->RebuildColumnMap();
        broker->SetTreeList(SampleTreeList);
    }
    // The broker draws the cells first; the results then show in fluorescence format.
    std::function<void(int, int, UiKit::TCellStyle&)> drawn = SampleTreeList->OnCustomDrawCell;
    // The lambda holds a copy of the earlier handler, taken before this assignment replaces it.
    // Calling OnCustomDrawCell from inside instead would make the handler call itself.
    SampleTreeList->OnCustomDrawCell = [this, drawn](int row, int column, UiKit::TCellStyle& style) {
        if (drawn) drawn(row, column, style);
        FormatResultCell(row, column, style);
    };
}

// Leaves the broker's text alone for a column outside the list, a column not in Results and a row
// without a basic fluorescence sample.
void TBasicFluorAnalysisPane::FormatResultCell(int row, int column, UiKit::TCellStyle& style) {
    if (column < 0 || column >= SampleTreeList->ColumnCount()) return;
    const std::string& name = SampleTreeList->Column(column).Name;
    for (const TResultColumn& r : Results) {
        if (name != r.Name) continue;
        Intf<Rtl::IInterface> object = SampleObjectSource() ? SampleObjectSource()->GetWorkObject(row) : nullptr;
        Intf<IBasicFluorSample> sample = object ? Rtl::Supports<IBasicFluorSample>(object) : nullptr;
        if (!sample) return;
        // Calls the getter through the member pointer of the matching entry: a cell in "tlcMax"
        // ends in GetMaxFluor. A figure of exactly 0 then gives an empty text.
        const double value = (sample.get()->*r.Value)();
        style.Text = value == 0 ? std::string() : BaseModel::uZDutils::ztFormatFloat(value, BaseModel::zdfFluorescence);
        return;
    }
}

// Null without a root object, and also when the root is some other kind of object.
Intf<IBasicFluorAnalysis> TBasicFluorAnalysisPane::GetBasicFluorAnalysis() {
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    return root ? Rtl::Supports<IBasicFluorAnalysis>(root) : nullptr;
}

void TBasicFluorAnalysisPane::EMRootChanged(BaseStore::IEMRoot* object) {
    AnalysisPanes::TSampleAnalysisPane::EMRootChanged(object);
    SetUpDesigners();
}

// Gives each designer its sources first and activates it last. In a new pane without an analysis,
// all three stay unbound and inactive.
void TBasicFluorAnalysisPane::SetUpDesigners() {
    Intf<IBasicFluorAnalysis> a = GetBasicFluorAnalysis();
    if (!a) return;
    Intf<AnalysisModel::IProgramAware> info = a->GetProgramInfo();
    // Without program information, -1 stands for no selected program.
    const std::int32_t program = info ? info->GetSelectedProgram() : -1;
    Intf<BaseModel::IBaseRunProgramList> programs = RunProgramsOf(a.get());
    Intf<BaseModel::IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    const std::string description = info ? info->GetProgramDesc() : std::string();

    FFluorHistory->SetAcquisitionProvider(a->GetAcquisitionProvider().get());
    FFluorHistory->SetSampleObjectList(SampleObjectSource());
    FFluorHistory->SetUseEstimatedTime(false);
    // At most one of the two flags is true: several cycles set the cycling flag, a selected
    // program with a single cycle sets the temperature flag, and without a selected program both
    // are false.
    FFluorHistory->AddProgram(a->GetCyclingValid(), a->GetTemperatureValid(), program, description);
    FFluorHistory->SetActive(true);

    Intf<BaseModel::IExperimentDataSource> data = a->GetExpData();
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseStore::IEMList> samples = data ? data->GetSamples() : nullptr;
    FTempHistory->SetSamples(samples ? Rtl::Supports<BaseModel::ISampleList>(samples).get() : nullptr);
    FTempHistory->SetTemperatureLog(run ? run->GetTemperatureLog().get() : nullptr);
    Intf<BaseModel::IRunAcquisitions> acquisitions = run ? Rtl::Supports<BaseModel::IRunAcquisitions>(run) : nullptr;
    FTempHistory->SetAcquisitionStore(acquisitions ? acquisitions->GetAcquisitionStore().get() : nullptr);
    FTempHistory->SetDetectionFormat(format.get());
    FTempHistory->SetSelectedProgram(program);
    FTempHistory->SetActive(true);

    FDerivative->SetAnalysis(a.get());
    FDerivative->SetDetectionFormat(format.get());
    FDerivative->SetSampleObjectList(SampleObjectSource());
    FDerivative->SetActive(true);
}

// The base transfers the samples first, so the two histories are redrawn after the list is up to
// date.
void TBasicFluorAnalysisPane::DoTransferFromObject() {
    AnalysisPanes::TSampleAnalysisPane::DoTransferFromObject();
    FTempHistory->DisplayAllDesigns();
    FFluorHistory->DisplayAllDesigns();
}

namespace {
// These are static objects, so the classes are registered as soon as the unit is loaded, without a
// call from elsewhere.
const Rtl::TClassRegistrar RegisterPaneClasses[] = {
    Rtl::TClassRegistrar(TBasicFluorHistChartBar::StaticClass()),
    Rtl::TClassRegistrar(TBasicFluorPaneChart::StaticClass()),
    Rtl::TClassRegistrar(TBasicFluorAnalysisPane::StaticClass()),
};
// A kit component class, so that designers make the bar by its class name.
struct TChartBarRegistrar {
    TChartBarRegistrar() { UiKit::RegisterComponentClass(UiKit::ComponentClass<TBasicFluorHistChartBar>()); }
    // Undoes the registration when the static object is destroyed, so the class does not stay
    // listed after its code is gone.
    ~TChartBarRegistrar() { UiKit::UnregisterComponentClass(UiKit::ComponentClass<TBasicFluorHistChartBar>()); }
};
// Statics of one unit are constructed in the order they are declared, so the bar is registered
// before the pane whose designer names it.
const TChartBarRegistrar ChartBarRegistrar;
const BaseViews::TPaneClassRegistrar RegisterPane(UiKit::ComponentClass<TBasicFluorAnalysisPane>(), PaneKey,
                                                  PaneCaption);
} // namespace

} // namespace BasicFluorPanes
