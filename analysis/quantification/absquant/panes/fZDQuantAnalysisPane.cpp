/*
 * Lays out the two charts, the statistics and the mode button, and connects them to the current
 * analysis. When the root object changes, EMRootChanging detaches the amplification designer from
 * the old analysis and EMRootChanged attaches it to the new one. A mode choice goes from the
 * button's action to the analysis, whose "Mode" notice comes back through HandleAnalysisChanged
 * and sets the button. The analysis therefore holds the mode, and the button only mirrors it.
 */
#include "analysis/quantification/absquant/panes/fZDQuantAnalysisPane.h"

#include "analysis/quantification/quant/panes/fStdCurveStatistics.h"
#include "analysis/quantification/quant/views/impCyclingCharts.h"
#include "analysis/quantification/quant/views/impQuantCharts.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/services/intService.h"
#include "model/intRun.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/chartkit/ChartTools.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/Graphics.h"
#include "analysis/ui/impAnalysisCharts.h"
#include "ui/charts/impFluorHistChart.h"
#include "ui/charts/uSelectionList.h"

namespace AbsQuantPanes {

using AnalysisModel::cmConfidence;
using AnalysisModel::cmSensitivity;
using Rtl::Intf;

namespace {
// Owner and parent are separate because they can differ: the pane owns the standard-curve chart,
// while StdCurvePanel displays it.
TAbsQuantPaneChart* NewChart(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                             const char* bottom, const char* left) {
    auto* chart = Rtl::New<TAbsQuantPaneChart>(owner);
    chart->SetName(name);
    chart->SetParent(parent);
    chart->Legend.Visible = false;
    chart->BottomAxis().Title.Text = bottom;
    chart->LeftAxis().Title.Text = left;
    return chart;
}

// Follows the chain from the analysis to the programs of its run. The first missing link makes all
// later ones null, so an analysis without data or without a run gives a null format instead of
// failing.
Intf<BaseModel::IDetectionFormat> DetectionFormatOf(QuantModel::IBaseQuantAnalysis* analysis) {
    Intf<BaseModel::IExperimentDataSource> data = analysis ? analysis->GetExpData() : nullptr;
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    return programs ? programs->GetDetectionFormat() : nullptr;
}
} // namespace

TAbsQuantPane::TAbsQuantPane(Rtl::TComponent* owner) : QuantPanes::TEMBaseQuantPane(owner) {
    lblTitle->SetCaption(TitleCaption);

    gr2ndDAmpCurves = NewChart(this, pnlGraphPanelContainer, "gr2ndDAmpCurves", "Cycles", "F1");
    gr2ndDAmpCurves->SetAlign(UiKit::alTop);
    gr2ndDAmpCurves->SetHeight(260);
    AmpCurveCursor = Rtl::New<ChartKit::TCursorTool>(this);
    AmpCurveCursor->SetName("AmpCurveCursor");
    AmpCurveCursor->Style = ChartKit::cssHorizontal;
    AmpCurveCursor->Pen.Color = UiKit::clRed;
    AmpCurveCursor->SetParentChart(gr2ndDAmpCurves);
    spl2ndDerivative = Rtl::New<UiKit::TSplitter>(this);
    spl2ndDerivative->SetName("spl2ndDerivative");
    spl2ndDerivative->SetParent(pnlGraphPanelContainer);
    spl2ndDerivative->SetAlign(UiKit::alTop);
    // The chart above is 260 high, so this top places the splitter directly beneath it.
    spl2ndDerivative->SetTop(260);
    spl2ndDerivative->SetHeight(5);
    StdCurvePanel = Rtl::New<UiKit::TPanel>(this);
    StdCurvePanel->SetName("StdCurvePanel");
    StdCurvePanel->SetParent(pnlGraphPanelContainer);
    StdCurvePanel->SetAlign(UiKit::alClient);
    // The statistics and the chart fill this panel, so the caption can be read only while they are
    // hidden.
    StdCurvePanel->SetCaption(NoCurveCaption);
    StdCurveStatistics2nd = Rtl::New<QuantPanes::TStdCurveStatistics>(this);
    StdCurveStatistics2nd->SetName("StdCurveStatistics2nd");
    StdCurveStatistics2nd->SetParent(StdCurvePanel);
    StdCurveStatistics2nd->SetAlign(UiKit::alLeft);
    StdCurveStatistics2nd->SetWidth(170);
    gr2ndDStdCurves = NewChart(this, StdCurvePanel, "gr2ndDStdCurves", "Log Concentration", "Crossing Point");
    gr2ndDStdCurves->SetAlign(UiKit::alClient);
    gr2ndDStdCurves->Title.Text = "Standard Curve";

    AmpCurveDesigner = Rtl::New<QuantViews::TCyclingAmpCurveDesigner>(this);
    AmpCurveDesigner->SetName("AmpCurveDesigner");
    AmpCurveDesigner->SetDisplayName("Amplification Curves");
    // There is no analysis to draw yet; ActivateDesigners switches the designer on once
    // EMRootChanged has assigned one.
    AmpCurveDesigner->SetActive(false);
    BaseViews::TDesignerLink* link = gr2ndDAmpCurves->DesignerLinks().Add();
    link->SetDesigner(AmpCurveDesigner);
    link->SetSelections(SelectionList);
    gr2ndDAmpCurves->SetActiveDesigner(AmpCurveDesigner);

    actModeSensitivity = NewAction(this, aclAnalysis, "actModeSensitivity", SensitivityCaption,
                                       [this](Rtl::TObject* s) { actModeSensitivityExecute(s); });
    actModeConfidence = NewAction(this, aclAnalysis, "actModeConfidence", ConfidenceCaption,
                                      [this](Rtl::TObject* s) { actModeConfidenceExecute(s); });
    btnMode = Rtl::New<AnalysisPanes::TZtCUIMultiButton>(this);
    btnMode->SetName("btnMode");
    btnMode->SetParent(tbarTemplates);
    btnMode->SetBounds(576, 4, 108, 36);
    // The order of these two calls fixes the item indexes, 0 for sensitivity and 1 for confidence,
    // on which UpdateModeButton relies.
    btnMode->AddItem("miModeSensitivity", "", actModeSensitivity);
    btnMode->AddItem("miModeConfidence", "", actModeConfidence);
    btnMode->SetItemIndex(0);
    btnMode->OnClick = [](Rtl::TObject* sender) { RunChosenAction(sender); };
    // Reads the mode back after the list closes, so a choice that did not reach an analysis does
    // not stay on the button. Without an analysis it returns to item 0.
    btnMode->OnAfterSelectionClose = [this](Rtl::TObject*) { UpdateModeButton(); };
}

void TAbsQuantPane::AfterConstruction() {
    QuantPanes::TEMBaseQuantPane::AfterConstruction();
    // The amplification chart can show the fluorescence history and the melting peaks in place of the curves.
    AttachDesignerToChart(FluorHistDesigner, gr2ndDAmpCurves, false);
    AttachDesignerToChart(MeltPeakDesigner, gr2ndDAmpCurves, false);
    // Selects the first link again, the amplification curves set up in the constructor, after the
    // other two designers were attached.
    gr2ndDAmpCurves->SetLinkIndex(0);
}

void TAbsQuantPane::BeforeDestruction() {
    if (AmpCurveDesigner) {
        // The designer was given the analysis as a plain pointer, so it is stopped and detached
        // before the pane drops its own reference below.
        AmpCurveDesigner->SetActive(false);
        AmpCurveDesigner->SetAnalysis(nullptr);
        AmpCurveDesigner->SetSampleObjectList(nullptr);
    }
    FQuantAnalysis = nullptr;
    QuantPanes::TEMBaseQuantPane::BeforeDestruction();
}

void TAbsQuantPane::Initialize() {
    // Stays "No" if any step of the lookup fails: no installed framework, no service manager, no
    // service or no configuration.
    std::string showCalls = "No";
    if (BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager())
            if (Intf<BaseRuntime::IService> service = manager->GetService(AbsQuantModel::ITN3AbsQuantService::IID))
                if (Intf<BaseRuntime::IVodConfigFolder> config = service->GetConfiguration())
                    showCalls = config->DefaultValueByName(ShowCallsName, "No");
    // Case does not matter, so "yes" and "YES" both show the calls; any other text hides them. The
    // flag is set before the base initialization so that GetShowCalls already gives the configured
    // answer there.
    FShowCalls = Rtl::SameText(showCalls, "Yes");
    QuantPanes::TEMBaseQuantPane::Initialize();
}

void TAbsQuantPane::ActivateDesigners() {
    StdCurveDesigner->SetActive(true);
    AmpCurveDesigner->SetActive(true);
}

void TAbsQuantPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    QuantPanes::TEMBaseQuantPane::EMRootChanging(newObject);
    // The old analysis, its format and its samples are all cleared, so nothing of it remains if
    // the new object turns out to be null or of another kind.
    AmpCurveDesigner->SetAnalysis(nullptr);
    AmpCurveDesigner->SetDetectionFormat(nullptr);
    AmpCurveDesigner->SetSampleObjectList(nullptr);
}

void TAbsQuantPane::EMRootChanged(BaseStore::IEMRoot* object) {
    QuantPanes::TEMBaseQuantPane::EMRootChanged(object);
    FQuantAnalysis = object ? Rtl::Supports<AbsQuantModel::IEMQuantAnalysis>(Intf<BaseStore::IEMRoot>(object)) : nullptr;
    // Without the analysis interface the amplification designer stays detached, as EMRootChanging
    // left it.
    if (!FQuantAnalysis) return;
    AmpCurveDesigner->SetAnalysis(FQuantAnalysis.get());
    AmpCurveDesigner->SetDetectionFormat(DetectionFormatOf(FQuantAnalysis.get()).get());
    ActivateDesigners();
    AmpCurveDesigner->SetSampleObjectList(SampleObjectSource());
}

void TAbsQuantPane::DoTransferFromObject() {
    QuantPanes::TEMBaseQuantPane::DoTransferFromObject();
    ActivateDesigners();
    UpdateModeButton();
}

void TAbsQuantPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    QuantPanes::TEMBaseQuantPane::AfterInsertIntoFrame(manager);
    AmpCurveDesigner->DisplayAllDesigns();
    StdCurveDesigner->DisplayAllDesigns();
}

void TAbsQuantPane::actModeSensitivityExecute(Rtl::TObject*) {
    // The button is not touched here. A real change comes back as the "Mode" notice, and choosing
    // the current mode again does nothing.
    if (FQuantAnalysis) FQuantAnalysis->SetMode(cmSensitivity);
}

void TAbsQuantPane::actModeConfidenceExecute(Rtl::TObject*) {
    if (FQuantAnalysis) FQuantAnalysis->SetMode(cmConfidence);
}

void TAbsQuantPane::UpdateModeButton() {
    btnMode->SetItemIndex(FQuantAnalysis && FQuantAnalysis->GetMode() == cmConfidence ? 1 : 0);
}

void TAbsQuantPane::HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                          const std::string& propertyName, BaseStore::TModificationType kind) {
    QuantPanes::TEMBaseQuantPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    // The comparison is case-sensitive and must match the name the analysis announces when its
    // mode changes.
    if (propertyName == "Mode") UpdateModeButton();
}

void TAbsQuantPane::TemplateApplied() {
    QuantPanes::TEMBaseQuantPane::TemplateApplied();
    // An applied template may bring another mode, so the button is read again from the analysis.
    UpdateModeButton();
}

void TAbsQuantPane::EvaluateAccessRights() {
    QuantPanes::TEMBaseQuantPane::EvaluateAccessRights();
    const bool edit = GetEditAnalysis();
    btnMode->SetEnabled(edit);
    // The actions are locked as well as the button, because they also belong to the action list
    // and could be run without it.
    actModeSensitivity->Enabled = edit;
    actModeConfidence->Enabled = edit;
}

void TAbsQuantPane::updateYValue(ChartKit::TCursorTool* tool, double value) {
    if (!tool) return;
    // Holds the tool's handler while the value is set. The destructor puts it back on every way
    // out, including an exception from SetYValue.
    struct TSuspended {
        ChartKit::TCursorTool* Tool;
        UiKit::TNotifyEvent Saved;
        ~TSuspended() { Tool->OnChange = std::move(Saved); }
    } suspended{tool, std::move(tool->OnChange)};
    // Moving a handler out does not guarantee that the source is empty, so it is cleared
    // explicitly before the value changes.
    tool->OnChange = nullptr;
    tool->SetYValue(value);
}

namespace {
// Static objects in one source file are initialized in the order of their definitions, so both
// classes are registered before the pane that uses one of them.
const Rtl::TClassRegistrar RegisterPaneClasses[] = {
    Rtl::TClassRegistrar(TAbsQuantPaneChart::StaticClass()),
    Rtl::TClassRegistrar(TAbsQuantPane::StaticClass()),
};
const BaseViews::TPaneClassRegistrar RegisterPane(UiKit::ComponentClass<TAbsQuantPane>(), AbsQuantPaneKey,
                                                  TAbsQuantPane::TitleCaption);
} // namespace

} // namespace AbsQuantPanes
