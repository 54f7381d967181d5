/*
 * Shows a colour compensation analysis as two charts, compensated data above raw data, and saves
 * the result as a colour compensation object. BuildForm creates the controls and AfterConstruction
 * the two chart designers, so the notifications that can come earlier test for null designers.
 * When the shown object changes, EMRootChanging empties the designers, EMRootChanged takes the new
 * analysis and its format, and DoTransferFromObject loads the data. Calculation events then touch
 * the compensated side, while the raw curves stay as loaded.
 */
#include "analysis/colorcomp/panes/fZDColorCompensationPane.h"

#include "analysis/ui/panes/AnalysisControls.h"
#include "model/intRun.h"
#include "model/samples/impAcquisitionStore.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/ColorCompGuiUtils.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"
#include "ui/viewkit/uCUIMultiButton.h"

#include <cmath>

namespace ColorCompPanes {

using ColorCompModel::IColorCompAnalysis;
using Rtl::Intf;

namespace {
UiKit::TTreeListColumn Column(const char* name, const char* caption, int width, bool readOnly) {
    UiKit::TTreeListColumn column;
    column.Name = name;
    column.Caption = caption;
    column.Width = width;
    column.ReadOnly = readOnly;
    return column;
}

TCCPaneChart* NewChart(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name) {
    auto* chart = Rtl::New<TCCPaneChart>(owner);
    chart->SetName(name);
    chart->SetParent(parent);
    chart->Legend.Visible = false;
    return chart;
}

// Walks from the analysis through experiment, run, protocol and programs to the detection format.
// Each step tests the one before, so a break anywhere, such as an experiment without a run, gives
// null.
Intf<BaseModel::IDetectionFormat> RunFormatOf(IColorCompAnalysis* a) {
    Intf<BaseModel::IExperimentDataSource> data = a ? a->GetExpData() : nullptr;
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    return programs ? programs->GetDetectionFormat() : nullptr;
}
} // namespace

TZDColorCompensationPane::TZDColorCompensationPane(Rtl::TComponent* owner)
    : AnalysisPanes::TChannelAnalysisPane(owner) {
    BuildForm();
}

void TZDColorCompensationPane::BuildForm() {
    SetName("ZDColorCompensationPane");
    SetWidth(980);
    SetHeight(600);
    lblTitle->SetCaption(PaneCaption);

    Splitter2 = Rtl::New<UiKit::TSplitter>(this);
    Splitter2->SetName("Splitter2");
    Splitter2->SetParent(pnlBody);
    Splitter2->SetAlign(UiKit::alLeft);
    // Placing the splitter at the right edge of the samples panel makes it the next left-aligned
    // control after that panel.
    Splitter2->SetLeft(pnlSamples->Left() + pnlSamples->Width());
    Splitter2->SetWidth(5);
    PageControl1 = Rtl::New<ViewKit::TCUIPageControl>(this);
    PageControl1->SetName("PageControl1");
    PageControl1->SetParent(pnlBody);
    PageControl1->SetAlign(UiKit::alClient);
    tsDataDisplay = PageControl1->AddPage("Data Display");
    tsDataDisplay->SetName("tsDataDisplay");
    tsSpectralOverlap = PageControl1->AddPage("Spectral Overlap");
    tsSpectralOverlap->SetName("tsSpectralOverlap");
    // A tab height of zero leaves no tab strip, and page index 0 puts the data display in front.
    PageControl1->SetTabHeight(0);
    PageControl1->SetActivePageIndex(0);

    pnlGraphPanelContainer = Rtl::New<UiKit::TPanel>(this);
    pnlGraphPanelContainer->SetName("pnlGraphPanelContainer");
    pnlGraphPanelContainer->SetParent(tsDataDisplay);
    pnlGraphPanelContainer->SetAlign(UiKit::alClient);
    pnlGraphPanelContainer->SetCaption(NoDataCaption);
    pnlCharts = Rtl::New<UiKit::TPanel>(this);
    pnlCharts->SetName("pnlCharts");
    pnlCharts->SetParent(pnlGraphPanelContainer);
    pnlCharts->SetAlign(UiKit::alClient);
    // The nominal height gives the charts their starting shares: 257 for the compensated chart, 5
    // for the splitter and the remaining 258 for the raw chart.
    pnlCharts->SetHeight(520);
    grCompensatedData = NewChart(this, pnlCharts, "grCompensatedData");
    grCompensatedData->SetAlign(UiKit::alTop);
    grCompensatedData->SetHeight(257);
    splitCharts = Rtl::New<UiKit::TSplitter>(this);
    splitCharts->SetName("splitCharts");
    splitCharts->SetParent(pnlCharts);
    splitCharts->SetAlign(UiKit::alTop);
    // Top-aligned controls stack by their position, so the splitter needs the chart's height as
    // its top to sit below it.
    splitCharts->SetTop(257);
    splitCharts->SetHeight(5);
    grRawData = NewChart(this, pnlCharts, "grRawData");
    grRawData->SetAlign(UiKit::alClient);
    pnlCharts->OnResize = [this](Rtl::TObject* sender) { pnlChartsResize(sender); };
    splitCharts->OnMoved = [this](Rtl::TObject* sender) { splitChartsMoved(sender); };

    // Built as the form has it; nothing fills it.
    tvSpectralOverlap = Rtl::New<UiKit::TTreeList>(this);
    tvSpectralOverlap->SetName("tvSpectralOverlap");
    tvSpectralOverlap->SetParent(tsSpectralOverlap);
    tvSpectralOverlap->SetAlign(UiKit::alClient);
    tvSpectralOverlap->AddColumn(Column("tvSpectralOverlapName", "", 120, true));
    for (const char* check : {"F", "J", "C"}) tvSpectralOverlap->AddColumn(Column(check, check, 30, false));

    actSaveCC = Rtl::New<UiKit::TAction>(this);
    actSaveCC->SetName("actSaveCC");
    actSaveCC->Caption = SaveCCCaption;
    // Joining the pane's action list and using the same update method as the inherited actions
    // keeps the enabled state in one place, aclAnalysisUpdate.
    actSaveCC->SetActionList(aclAnalysis);
    actSaveCC->OnExecute = [this](Rtl::TObject* sender) { actSaveCCExecute(sender); };
    actSaveCC->OnUpdate = [this](Rtl::TObject*) { aclAnalysisUpdate(); };
    auto* save = Rtl::New<ViewKit::TCUIActionButton>(this);
    btnSaveCC = save;
    btnSaveCC->SetName("btnSaveCC");
    btnSaveCC->SetParent(tbarRight);
    btnSaveCC->SetBounds(4, 4, 140, 36);
    save->SetAction(actSaveCC);
    btnMultiColorComp->SetVisible(false);
}

void TZDColorCompensationPane::AfterConstruction() {
    AnalysisPanes::TChannelAnalysisPane::AfterConstruction();
    FRaw = Rtl::New<ColorCompViews::TColorCompFluorTimeChartDesigner>(this);
    FRaw->SetName("RawDesigner");
    FRaw->SetTitle("Raw Data");
    FCompensated = Rtl::New<ColorCompViews::TColorCompFluorTimeChartDesigner>(this);
    FCompensated->SetName("CompensatedDesigner");
    FCompensated->SetTitle("Compensated Data");
    // Each designer is paired with its own chart and stays inactive until DoTransferFromObject has
    // given it samples, data and a format.
    for (auto [designer, chart] : {std::pair{FRaw, grRawData}, std::pair{FCompensated, grCompensatedData}}) {
        designer->SetDisplayName(designer->GetTitle());
        designer->SetChartBarClass("");
        AttachDesignerToChart(designer, chart, true);
        designer->SetActive(false);
    }
    // The designed column joins the base pane's before the broker's map names it.
    UiKit::TTreeListColumn type = Column(tlcSampleType, "Type", 70, false);
    type.Editor = UiKit::ekPick;
    type.PickItems = {"Blank", "Dye", "Empty"};
    SampleTreeList->AddColumn(type);
    if (BaseViews::TDxSampleAwareTblBroker* broker = SampleTblBroker()) {
        // The entry ties the tree column to the SampleTypeDesc property. The map is rebuilt after
        // the entry is added, and the tree list is set again so that the broker works with the new
        // column.
        broker->Columns.emplace_back("tlcSampleType=SampleTypeDesc");
        broker->RebuildColumnMap();
        broker->SetTreeList(SampleTreeList);
    }
    // "Save CC Object" beside the filter-combination button.
    tbarRight->SetWidth(420);
    // The save button spans 4 to 144, so a left edge of 148 leaves a gap of 4; the width of 268
    // ends at 416, which leaves 4 within the bar's 420.
    btnFilterComb->SetBounds(148, 4, 268, 36);
    // Taken last, once the form is built; from here on a resize keeps this proportion.
    StoreChartRatio();
}

// Keeps the compensated chart's share of the panel height, for example 257 / 520, about 0.494. A
// panel without height gives 0, which pnlChartsResize reads as no ratio.
void TZDColorCompensationPane::StoreChartRatio() {
    const int height = pnlCharts->Height();
    FChartRatio = height > 0 ? static_cast<double>(grCompensatedData->Height()) / height : 0.0;
}

void TZDColorCompensationPane::Initialize() {
    AnalysisPanes::TChannelAnalysisPane::Initialize();
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    // Refreshes the analysis from the current root; it becomes null when there is no root or the
    // root is another kind of object.
    FAnalysis = root ? Rtl::Supports<IColorCompAnalysis>(root) : nullptr;
}

void TZDColorCompensationPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    AnalysisPanes::TChannelAnalysisPane::AfterInsertIntoFrame(manager);
    const int selector = GetSelector() ? GetSelector()->GetDesiredMinWidth() : 0;
    // The pages get what the selector and splitter leave: a pane 980 wide with a selector of 300
    // gives 980 - 300 - 5 = 675. The lower bound of 0 covers a pane narrower than both together.
    PageControl1->SetWidth(std::max(0, Width() - selector - Splitter2->Width()));
    Splitter2->SetLeft(selector);
}

void TZDColorCompensationPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    AnalysisPanes::TChannelAnalysisPane::EMRootChanging(newObject);
    for (ColorCompViews::TColorCompFluorTimeChartDesigner* designer : {FRaw, FCompensated}) {
        // The root can change before AfterConstruction has made the designers.
        if (!designer) continue;
        // Switched off first, so that a designer is not active while its samples, object list and
        // format are taken away.
        designer->SetActive(false);
        designer->SetSamples(nullptr);
        designer->SetSampleObjectList(nullptr);
        designer->SetDetectionFormat(nullptr);
    }
}

// Starts from the current root instead of FAnalysis, so the channels can be asked for before that
// field is set.
Intf<BaseModel::IDetectionFormat> TZDColorCompensationPane::AnalysisFormat() {
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    Intf<IColorCompAnalysis> a = root ? Rtl::Supports<IColorCompAnalysis>(root) : nullptr;
    return RunFormatOf(a.get());
}

void TZDColorCompensationPane::EMRootChanged(BaseStore::IEMRoot* object) {
    // The object is shown (and its data transferred) before the pane is initialised: the analysis is taken here
    // too, so the first transfer draws it.
    FAnalysis = object ? Rtl::Supports<IColorCompAnalysis>(Intf<BaseStore::IEMRoot>(object)) : nullptr;
    // The format is stored ahead of the inherited call, because the transfer that follows hands
    // FFormat to both designers.
    if (FAnalysis) FFormat = RunFormatOf(FAnalysis.get());
    AnalysisPanes::TChannelAnalysisPane::EMRootChanged(object);
}

// Returns the active channels in the format's order, leaving out inactive ones. The result is
// empty when there is no format or it is not a channel list.
std::vector<Intf<BaseModel::IChannel>> TZDColorCompensationPane::GetChannels() {
    std::vector<Intf<BaseModel::IChannel>> channels;
    Intf<BaseModel::IDetectionFormat> format = AnalysisFormat();
    Intf<BaseModel::IChannelList> list = format ? Rtl::Supports<BaseModel::IChannelList>(format) : nullptr;
    if (!list) return channels;
    const std::int32_t count = list->GetActiveCount();
    for (std::int32_t i = 0; i < count; ++i) channels.push_back(list->GetActiveItems(i));
    return channels;
}

void TZDColorCompensationPane::DoTransferFromObject() {
    AnalysisPanes::TChannelAnalysisPane::DoTransferFromObject();
    if (!FAnalysis) return;
    BaseStore::TFloatCube fluor, temp;
    BaseStore::TSampleNoArray numbers;
    Intf<BaseModel::IAcquisitionProvider> provider = FAnalysis->GetAcquisitionProvider();
    Intf<BaseModel::ISampleSubset> subset = FAnalysis->GetSubset();
    Intf<BaseModel::ISampleList> master = subset ? subset->GetMasterList() : nullptr;
    Intf<AnalysisModel::IProgramAware> program = FAnalysis->GetProgramInfo();
    // The raw data are read for the selected program over the master list, not just the subset. If
    // any of the three is absent the cubes stay empty, and the designers are still updated with
    // them.
    if (provider && master && program)
        provider->GetFluorTemp(program->GetSelectedProgram(), master.get(), fluor, temp, numbers);
    Intf<BaseStore::IEMList> shown = GetSelector() ? GetSelector()->SampleList() : nullptr;
    Intf<BaseModel::ISampleList> samples = shown ? Rtl::Supports<BaseModel::ISampleList>(shown) : nullptr;
    // The selector may show the analysis's own rows, which are no model sample list: then the subset's samples.
    if (!samples && subset) samples = subset->GetSampleList();
    DisplayStatusBar(SelectFluorescenceText, 1);
    for (auto* designer : {FRaw, FCompensated}) {
        // The update bracket groups the changes, so that samples, curves, temperatures and numbers
        // are replaced as one set.
        designer->BeginUpdate();
        designer->SetSamples(samples.get());
        designer->SetSampleObjectList(SampleObjectSource());
        // The two designers differ in this cube alone: the raw one gets what the provider read,
        // the other the analysis's compensated values. Temperatures and sample numbers are shared,
        // so both cubes have to follow the same sample order.
        designer->Fluorescence = designer == FRaw ? fluor : FAnalysis->GetCompensatedFluor();
        designer->Temperatures = temp;
        designer->SampleNumbers = numbers;
        designer->SetDetectionFormat(FFormat.get());
        designer->SetActive(true);
        designer->EndUpdate();
    }
    DisplayCharts();
    // Clears the hint that was put in the same status panel before loading.
    DisplayStatusBar("", 1);
}

void TZDColorCompensationPane::AfterCalculation() {
    AnalysisPanes::TChannelAnalysisPane::AfterCalculation();
    // A calculation may end before an analysis is taken or the designers exist; there is nothing
    // to draw then.
    if (!FAnalysis || !FCompensated) return;
    if (FAnalysis->GetCalculated()) {
        FCompensated->Fluorescence = FAnalysis->GetCompensatedFluor();
    } else {
        Rtl::TOwned<Rtl::TStringList> errors(Rtl::NewOwned<Rtl::TStringList>());
        // An uncalculated analysis with run errors shows their text in place of the charts;
        // without run errors the charts are left as they are.
        if (FAnalysis->HasRunErrors(errors.get())) {
            grCompensatedData->SetVisible(false);
            splitCharts->SetVisible(false);
            grRawData->SetVisible(false);
            // The memo is made on the first failure and reused later, so repeated failures do not
            // pile up controls in the panel.
            if (!FRunErrors) {
                FRunErrors = Rtl::New<ViewKit::TCUIMemo>(this);
                FRunErrors->SetName("memoRunErrors");
                FRunErrors->SetParent(pnlCharts);
                FRunErrors->SetAlign(UiKit::alClient);
            }
            FRunErrors->SetText(errors->Text());
            FRunErrors->SetVisible(true);
        }
    }
    FCompensated->Fluorescence = FAnalysis->GetCompensatedFluor();
    DisplayCharts();
}

void TZDColorCompensationPane::DoCalcInvalidated() {
    AnalysisPanes::TChannelAnalysisPane::DoCalcInvalidated();
    if (!FCompensated) return;
    // Just the compensated curves depend on the calculation, so they alone are emptied and
    // redrawn; the raw chart keeps its data.
    FCompensated->Fluorescence.clear();
    FCompensated->DisplayAllDesigns();
}

void TZDColorCompensationPane::DisplayCharts() {
    for (auto* designer : {FRaw, FCompensated})
        if (designer) designer->DisplayAllDesigns();
}

void TZDColorCompensationPane::DisplayStatusBar(const std::string& text, int panel) {
    // The index is checked against the panel count, so a status bar with fewer panels, or none at
    // all, drops the text silently.
    if (StatusBar && panel >= 0 && panel < StatusBar->PanelCount()) StatusBar->SetPanelText(panel, text);
}

void TZDColorCompensationPane::pnlChartsResize(Rtl::TObject*) {
    if (FChartRatio == 0) return;
    // Applies the stored share to the new height and rounds: with 257 / 520 a panel of 800 gives
    // 395. The raw chart fills whatever remains below the splitter.
    grCompensatedData->SetHeight(static_cast<int>(std::lround(FChartRatio * pnlCharts->Height())));
}

// Moving the splitter sets a new share, which later resizes then keep.
void TZDColorCompensationPane::splitChartsMoved(Rtl::TObject*) { StoreChartRatio(); }

void TZDColorCompensationPane::actSaveCCExecute(Rtl::TObject*) {
    if (!FAnalysis) return;
    Intf<BaseModel::IExternalCC> cc = Rtl::Supports<BaseModel::IExternalCC>(FAnalysis->CreateExternalCC());
    // Without an external compensation object there is nothing to save, and the command ends
    // without a message.
    if (!cc) return;
    Intf<BaseModel::IExperimentDataSource> data = FAnalysis->GetExpData();
    Intf<BaseStore::IEMNamedObject> experiment = data ? Rtl::Supports<BaseStore::IEMNamedObject>(data) : nullptr;
    // The proposed name is the experiment's name with a suffix, so "Plate 7" becomes "Plate 7
    // (CC)".
    const std::string proposed = (experiment ? experiment->GetName() : std::string()) + " (CC)";
    std::string message;
    // A failed save is reported when it supplies a text; a false result with an empty message
    // passes quietly.
    if (!BaseViews::ColorCompGuiUtils::SaveColorCompCalibration(cc.get(), message, proposed) && !message.empty())
        ViewKit::CUIShowMessage(message);
}

void TZDColorCompensationPane::aclAnalysisUpdate() {
    AnalysisPanes::TChannelAnalysisPane::aclAnalysisUpdate();
    // Read after the inherited update, so the template action's current state is used: saving the
    // compensation is held to the same condition as saving a template.
    const bool gate = actSaveTemplate && actSaveTemplate->Enabled;
    // The order of the tests matters: the analysis is asked only if there is one, and for errors
    // only once it is calculated.
    actSaveCC->Enabled = FAnalysis && FAnalysis->GetCalculated() && !FAnalysis->HasError() && gate;
    if (btnSaveCC) btnSaveCC->SetEnabled(actSaveCC->Enabled);
}

namespace {
// Registers the chart and pane classes by name when the module's static objects are constructed.
const Rtl::TClassRegistrar RegisterPaneClasses[] = {
    Rtl::TClassRegistrar(TCCPaneChart::StaticClass()),
    Rtl::TClassRegistrar(TZDColorCompensationPane::StaticClass()),
};
// Enters the pane in the pane factory under PaneKey, with the same caption that BuildForm puts in
// the title.
const BaseViews::TPaneClassRegistrar RegisterPane(UiKit::ComponentClass<TZDColorCompensationPane>(), PaneKey,
                                                  PaneCaption);
} // namespace

} // namespace ColorCompPanes
