/*
 * Shows and edits one fit-points analysis on three pages: cycle range, noise band, and threshold
 * with the standard curve. EMRootChanging detaches the old analysis, EMRootChanged hands the new
 * one to the curve designers, and DoTransferFromObject fills the controls and switches the brokers
 * on. Brokers tie the cycle, noise band and threshold cursors to their edits and properties, while
 * the other controls write through handlers here. Changes come back by property name through
 * HandleAnalysisChanged, which refreshes the matching control. FFitPoints is null while no
 * suitable analysis is loaded, and a nonzero FUpdating marks the pane's own writes to controls.
 */
#include "analysis/quantification/fitpoints/panes/fFitPointsPane.h"

#include "analysis/quantification/fitpoints/impFitPointsAnalysis.h"
#include "analysis/quantification/fitpoints/panes/fBackgroundSettings.h"
#include "analysis/quantification/fitpoints/views/impFitPointsCharts.h"
#include "analysis/quantification/quant/panes/fStdCurveStatistics.h"
#include "analysis/quantification/quant/views/impQuantCharts.h"
#include "model/uZDutils.h"
#include "platform/ui/chartkit/ChartTools.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Graphics.h"
#include "ui/charts/uChartToolEditBroker.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/CUIControls.h"

#include <array>
#include <cmath>

namespace FitPointsPanes {

using FitPointsModel::IFitPointsAnalysis;
using FitPointsModel::IFitPointsSample;
using FitPointsModel::nbAuto;
using FitPointsModel::nbFluor;
using FitPointsModel::nbStdDev;
using FitPointsModel::tmAuto;
using FitPointsModel::tmManual;
using Rtl::Intf;

namespace {
TFitPointsPaneChart* NewChart(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* title,
                              const char* bottom, const char* left, UiKit::TAlign align) {
    auto* chart = Rtl::New<TFitPointsPaneChart>(owner);
    chart->SetName(name);
    chart->SetParent(parent);
    chart->SetAlign(align);
    chart->Legend.Visible = false;
    chart->Title.Text = title;
    chart->BottomAxis().Title.Text = bottom;
    chart->LeftAxis().Title.Text = left;
    return chart;
}
UiKit::TPanel* NewBar(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name) {
    auto* bar = Rtl::New<UiKit::TPanel>(owner);
    bar->SetName(name);
    bar->SetParent(parent);
    bar->SetAlign(UiKit::alTop);
    bar->SetHeight(44);
    return bar;
}
void NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* caption, int left) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetBounds(left, 14, 86, 17);
}
UiKit::TSpinEdit* NewSpin(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, int left) {
    auto* spin = Rtl::New<UiKit::TSpinEdit>(owner);
    spin->SetName(name);
    spin->SetParent(parent);
    spin->SetBounds(left, 10, 60, 24);
    return spin;
}
UiKit::TEdit* NewEdit(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, int left) {
    auto* edit = Rtl::New<UiKit::TEdit>(owner);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetBounds(left, 10, 80, 24);
    return edit;
}
ViewKit::TZtCUIButtonBig* NewBigButton(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, int left,
                                       UiKit::TAction* action) {
    auto* button = Rtl::New<ViewKit::TZtCUIButtonBig>(owner);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(left, 2, 108, 40);
    // The caption is copied once, so whoever changes the action's caption later must set the
    // button's too, as UpdateBackgroundCaption and UpdateThresholdCaption do.
    button->SetCaption(action->Caption);
    button->OnClick = [action](Rtl::TObject*) { action->Execute(); };
    return button;
}
ChartKit::TCursorTool* NewCursor(Rtl::TComponent* owner, const char* name, ChartKit::TCursorToolStyle style,
                                 ChartKit::TCustomChart* chart) {
    auto* cursor = Rtl::New<ChartKit::TCursorTool>(owner);
    cursor->SetName(name);
    cursor->Style = style;
    cursor->Pen.Color = UiKit::clRed;
    cursor->SetParentChart(chart);
    return cursor;
}
// Both ends count as inside. A value that is infinite or not a number is outside every range,
// which keeps a cursor without a usable log value switched off.
bool Between(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }
// The axis's visible range: its set range when it is not automatic, else the range of the last layout.
void VisibleRange(const ChartKit::TChartAxis& axis, double& low, double& high) {
    low = axis.Automatic ? axis.Low() : axis.Minimum;
    high = axis.Automatic ? axis.High() : axis.Maximum;
}
} // namespace

TFitPointsPane::TFitPointsPane(Rtl::TComponent* owner) : QuantPanes::TEMBaseQuantPane(owner) {
    lblTitle->SetCaption(TitleCaption);
    // The pages come first because the code further down needs their charts, cursors and edits.
    // The order of the AddPage calls must agree with the page constants, since SetPage, Page and
    // ActivateDesigners use those as tab indexes.
    pcFitPoints = Rtl::New<ViewKit::TCUIPageControl>(this);
    pcFitPoints->SetName("pcFitPoints");
    pcFitPoints->SetParent(pnlGraphPanelContainer);
    pcFitPoints->SetAlign(UiKit::alClient);
    BuildCycleRangePage(pcFitPoints->AddPage("Cycle Range"));
    BuildNoiseBandPage(pcFitPoints->AddPage("Noise Band"));
    BuildAnalysisPage(pcFitPoints->AddPage("Analysis"));
    pcFitPoints->SetActivePageIndex(pgCycleRange);
    // Hooked up after the first page is chosen: ActivateDesigners uses the designers without a
    // null check, and they are created only below.
    pcFitPoints->OnChange = [this](Rtl::TObject*) { ActivateDesigners(); };

    AmpCurveDesigner = Rtl::New<FitPointsViews::TFitPointsAmpCurveDesigner>(this);
    AmpCurveDesigner->SetName("AmpCurveDesigner");
    LogAmpCurveDesigner = Rtl::New<FitPointsViews::TFitPointsLogAmpCurveDesigner>(this);
    LogAmpCurveDesigner->SetName("LogAmpCurveDesigner");
    PostNoiseDesigner = Rtl::New<FitPointsViews::TFitPointsPostNoiseCurveDesigner>(this);
    PostNoiseDesigner->SetName("PostNoiseDesigner");
    // Paired by index with CurveDesigners(): the amplification designer draws on CycleChart, the
    // log designer on NoisebandChart and the post-noise designer on AnalysisChart. A change of
    // order in one list needs the same change in the other.
    const std::array<TFitPointsPaneChart*, 3> charts = {CycleChart, NoisebandChart, AnalysisChart};
    for (std::size_t i = 0; i < charts.size(); ++i) {
        FitPointsViews::TFitPointsAmpCurveDesigner* designer = CurveDesigners()[i];
        TFitPointsPaneChart* chart = charts[i];
        designer->SetDisplayName(chart->Title.Text);
        // Designers start inactive; ActivateDesigners later turns on the one that belongs to the
        // open page.
        designer->SetActive(false);
        BaseViews::TDesignerLink* link = chart->DesignerLinks().Add();
        link->SetDesigner(designer);
        link->SetSelections(SelectionList);
        chart->SetActiveDesigner(designer);
        // A zoom moves the visible range: the cursors outside it rest.
        chart->OnAfterDraw = [this] { UpdateCursors(); };
    }

    AnalysisObjectSource = Rtl::New<BaseViews::TEMRootObjectSource>(this);
    AnalysisObjectSource->SetName("AnalysisObjectSource");
    AnalysisObjectSource->SetMetaClassName(FitPointsPaneKey);
    // Comes last because the brokers take the cursors, the edits, AmpCurveDesigner and
    // AnalysisObjectSource as they are at this moment.
    MakeBrokers();
}

void TFitPointsPane::BuildCycleRangePage(UiKit::TPanel* page) {
    UiKit::TPanel* bar = NewBar(this, page, "pnlCycleRange");
    NewLabel(this, bar, "First Cycle", 8);
    seFirstCycle = NewSpin(this, bar, "seFirstCycle", 90);
    NewLabel(this, bar, "Last Cycle", 166);
    seLastCycle = NewSpin(this, bar, "seLastCycle", 248);
    actBackground = NewAction(this, aclAnalysis, "actBackground", "Background",
                              [this](Rtl::TObject* s) { actBackgroundExecute(s); });
    btnBackground = NewBigButton(this, bar, "btnBackground", 330, actBackground);
    CycleChart = NewChart(this, page, "CycleChart", "Amplification Curves", "Cycles", "Fluoresence", UiKit::alClient);
    CurFirstCycle = NewCursor(this, "CurFirstCycle", ChartKit::cssVertical, CycleChart);
    CurLastCycle = NewCursor(this, "CurLastCycle", ChartKit::cssVertical, CycleChart);
}

void TFitPointsPane::BuildNoiseBandPage(UiKit::TPanel* page) {
    UiKit::TPanel* bar = NewBar(this, page, "pnlNoiseBand");
    NewLabel(this, bar, "STD Multiplier", 8);
    edStdMultiplier = NewEdit(this, bar, "edStdMultiplier", 96);
    NewLabel(this, bar, "Noise Band", 190);
    edNoiseBand = NewEdit(this, bar, "edNoiseBand", 270);
    actNoisebandAuto = NewAction(this, aclAnalysis, "actNoisebandAuto", "Noiseband|(Auto)",
                                 [this](Rtl::TObject*) { actNoisebandExecute(nbAuto); });
    actNoisebandFluor = NewAction(this, aclAnalysis, "actNoisebandFluor", "Noiseband|(Fluoresc)",
                                  [this](Rtl::TObject*) { actNoisebandExecute(nbFluor); });
    actNoisebandStdDev = NewAction(this, aclAnalysis, "actNoisebandStdDev", "Noiseband|(STD Mult)",
                                   [this](Rtl::TObject*) { actNoisebandExecute(nbStdDev); });
    btnNoiseband = Rtl::New<AnalysisPanes::TZtCUIMultiButton>(this);
    btnNoiseband->SetName("btnNoiseband");
    btnNoiseband->SetParent(bar);
    btnNoiseband->SetBounds(362, 2, 120, 40);
    // The items must stand in the order of the TNoisebandMethod values, because
    // UpdateNoisebandButton uses the method's number as the item index.
    btnNoiseband->AddItem("miNoisebandAuto", "Noiseband|(Auto)", actNoisebandAuto);
    btnNoiseband->AddItem("miNoisebandFluor", "Noisband|Fluor", actNoisebandFluor);
    btnNoiseband->AddItem("miNoisebandStdDev", "Noiseband|(STD Mult)", actNoisebandStdDev);
    btnNoiseband->SetItemIndex(0);
    btnNoiseband->OnClick = [](Rtl::TObject* sender) { RunChosenAction(sender); };
    NoisebandChart = NewChart(this, page, "NoisebandChart", "Log Amplification Curves", "Cycles", "Log Fluoresence",
                              UiKit::alClient);
    NoiseBandCursor = NewCursor(this, "NoiseBandCursor", ChartKit::cssHorizontal, NoisebandChart);
    // Leaving the edit and pressing Enter both apply the text, so Enter followed by leaving
    // applies it twice; the second time writes the same text again.
    edStdMultiplier->OnExit = [this](Rtl::TObject*) { edStdMultiplierApply(); };
    edStdMultiplier->OnKeyUp = [this](Rtl::TObject*, std::uint16_t& key) {
        if (key == 13) edStdMultiplierApply();
    };
}

void TFitPointsPane::BuildAnalysisPage(UiKit::TPanel* page) {
    UiKit::TPanel* bar = NewBar(this, page, "pnlAnalysis");
    chkShowFitPoints = Rtl::New<ViewKit::TCUICheckBox>(this);
    chkShowFitPoints->SetName("chkShowFitPoints");
    chkShowFitPoints->SetParent(bar);
    chkShowFitPoints->SetCaption("Show Fit Points");
    chkShowFitPoints->SetBounds(8, 12, 120, 20);
    chkShowFitPoints->OnClick = [this](Rtl::TObject* s) { chkShowFitPointsClick(s); };
    NewLabel(this, bar, "Fit Points", 136);
    seFitPoints = NewSpin(this, bar, "seFitPoints", 200);
    seFitPoints->SetRange(2, 10);
    // Leaving the field or pressing Enter writes the number in every case, while a spin step
    // writes it only if it differs from the analysis's number.
    seFitPoints->OnExit = [this](Rtl::TObject*) { seFitPointsApply(false); };
    seFitPoints->OnKeyUp = [this](Rtl::TObject*, std::uint16_t& key) {
        if (key == 13) seFitPointsApply(false);
    };
    seFitPoints->OnSpinned = [this](Rtl::TObject*) { seFitPointsApply(true); };
    actThreshold = NewAction(this, aclAnalysis, "actThreshold", "Threshold|Auto",
                             [this](Rtl::TObject* s) { actThresholdExecute(s); });
    btnThreshold = NewBigButton(this, bar, "btnThreshold", 276, actThreshold);
    edThreshold = NewEdit(this, bar, "edThreshold", 392);
    AnalysisChart = NewChart(this, page, "AnalysisChart", "Log Amplification Curves", "Cycles", "Log Fluoresence",
                             UiKit::alTop);
    AnalysisChart->SetHeight(300);
    ThresholdCursor = NewCursor(this, "ThresholdCursor", ChartKit::cssHorizontal, AnalysisChart);
    auto* splitter = Rtl::New<UiKit::TSplitter>(this);
    splitter->SetName("splAnalysis");
    splitter->SetParent(page);
    splitter->SetAlign(UiKit::alTop);
    // The bar is 44 high and the chart 300, so a top of 344 puts the splitter directly below both
    // in the stack of top-aligned controls. A new bar or chart height has to be carried over here.
    splitter->SetTop(344);
    splitter->SetHeight(5);
    // Takes the space left under the splitter: the statistics keep a fixed strip on the left and
    // the standard-curve chart fills the rest.
    StdCurvePanel = Rtl::New<UiKit::TPanel>(this);
    StdCurvePanel->SetName("StdCurvePanel");
    StdCurvePanel->SetParent(page);
    StdCurvePanel->SetAlign(UiKit::alClient);
    StdCurvePanel->SetCaption(NoCurveCaption);
    StdCurveStatistics = Rtl::New<QuantPanes::TStdCurveStatistics>(this);
    StdCurveStatistics->SetName("StdCurveStatistics");
    StdCurveStatistics->SetParent(StdCurvePanel);
    StdCurveStatistics->SetAlign(UiKit::alLeft);
    StdCurveStatistics->SetWidth(170);
    StdCurvesChart = NewChart(this, StdCurvePanel, "StdCurvesChart", "Standard Curve", "Log Concentration",
                              "Crossing Point", UiKit::alClient);
}

void TFitPointsPane::MakeBrokers() {
    // Joins one cursor and one edit to the analysis property with the given name. All four brokers
    // read the analysis from the same AnalysisObjectSource, so giving that source another root
    // moves them all.
    auto make = [this](const char* name, const char* property, ChartKit::TCursorTool* cursor, UiKit::TControl* edit) {
        auto* broker = Rtl::New<BaseViews::TCursorEditBroker>(this);
        broker->SetName(name);
        broker->SetObjectSource(AnalysisObjectSource);
        broker->SetDataPoint(property);
        broker->SetCursor(cursor);
        broker->SetEditControl(edit);
        return broker;
    };
    FirstCycleBroker = make("FirstCycleBroker", "FirstCycle", CurFirstCycle, seFirstCycle);
    LastCycleBroker = make("LastCycleBroker", "LastCycle", CurLastCycle, seLastCycle);
    // Cycles are whole numbers, hence tcRound here and tcNone for the noise band and threshold.
    // The start and done events bracket a drag, so that the standard deviation calculation can be
    // held back while the cursor moves.
    for (BaseViews::TCursorEditBroker* broker : {FirstCycleBroker, LastCycleBroker}) {
        broker->SetDesigner(AmpCurveDesigner);
        broker->TranslateToolType = BaseViews::tcRound;
        broker->OnChangeStart = [this](Rtl::TObject* s) { CycleDragStart(s); };
        broker->OnChangeDone = [this](Rtl::TObject* s) { CycleDragDone(s); };
    }
    NoisebandBroker = make("NoisebandBroker", "Noiseband", NoiseBandCursor, edNoiseBand);
    ThresholdBroker = make("ThresholdBroker", "Threshold", ThresholdCursor, edThreshold);
    for (BaseViews::TCursorEditBroker* broker : {NoisebandBroker, ThresholdBroker}) {
        // The cursors sit on log charts; the value is written once the drag ends.
        broker->ConvertToolValueToLog = true;
        broker->TranslateToolType = BaseViews::tcNone;
        broker->UpdateToolOnlyWhenDone = true;
        broker->FormatType = BaseModel::zdfFitPointsSetting;
    }
}

std::array<FitPointsViews::TFitPointsAmpCurveDesigner*, 3> TFitPointsPane::CurveDesigners() const {
    // The constructor pairs this order with its list of charts.
    return {AmpCurveDesigner, LogAmpCurveDesigner, PostNoiseDesigner};
}

BaseRuntime::TArticleHandler TFitPointsPane::ArticleHandler() {
    // Subscribing and unsubscribing both build their handler here, so both name the same method on
    // the same object.
    return BaseRuntime::TArticleHandler::Bind<&TFitPointsPane::HandleArticles>(this);
}

void TFitPointsPane::AfterConstruction() {
    QuantPanes::TEMBaseQuantPane::AfterConstruction();
    // Without an installed Nelko the publisher stays null; the pane then works without the noise
    // band warnings, and BeforeDestruction has nothing to unsubscribe.
    if (BaseRuntime::NelkoInstalled()) FPublisher = BaseRuntime::Nelko()->GetPublisher();
    if (FPublisher)
        FPublisher->Subscribe(FitPointsModel::TBackFluorNoisebandWarningArticle::Author,
                              FitPointsModel::TBackFluorNoisebandWarningArticle::Name, ArticleHandler());
}

void TFitPointsPane::BeforeDestruction() {
    // Goes from the outside in: first no more articles can arrive, then the brokers stop, then the
    // designers let go of the analysis and the sample list. Only after that is the pane's own
    // reference dropped and the base class torn down.
    if (FPublisher)
        FPublisher->Unsubscribe(FitPointsModel::TBackFluorNoisebandWarningArticle::Author,
                                FitPointsModel::TBackFluorNoisebandWarningArticle::Name, ArticleHandler());
    FPublisher = nullptr;
    SetBrokersActive(false);
    for (FitPointsViews::TFitPointsAmpCurveDesigner* designer : CurveDesigners())
        if (designer) {
            designer->SetActive(false);
            designer->SetAnalysis(nullptr);
            designer->SetSampleObjectList(nullptr);
        }
    FFitPoints = nullptr;
    QuantPanes::TEMBaseQuantPane::BeforeDestruction();
}

void TFitPointsPane::Initialize() {
    QuantPanes::TEMBaseQuantPane::Initialize();
    pcFitPoints->SetActivePageIndex(pgCycleRange);
}

void TFitPointsPane::SetBrokersActive(bool active) {
    for (BaseViews::TCursorEditBroker* broker : {FirstCycleBroker, LastCycleBroker, NoisebandBroker, ThresholdBroker})
        if (broker) broker->SetActive(active);
}

void TFitPointsPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    QuantPanes::TEMBaseQuantPane::AfterInsertIntoFrame(manager);
    ActivateDesigners();
    AnalysisObjectSource->SetActive(true);
    // The pane can enter a frame before it has an analysis; the brokers then stay off until
    // DoTransferFromObject switches them on.
    SetBrokersActive(FFitPoints != nullptr);
}

void TFitPointsPane::SetPage(TPage page) {
    pcFitPoints->ClickTab(page);
}

TFitPointsPane::TPage TFitPointsPane::Page() const { return static_cast<TPage>(pcFitPoints->ActivePageIndex()); }

void TFitPointsPane::ActivateDesigners() {
    // At most one of the three curve designers is active, and the standard-curve designer shares
    // the analysis page with PostNoiseDesigner. The flags are set even without an analysis, but
    // drawing needs one.
    const int page = pcFitPoints->ActivePageIndex();
    AmpCurveDesigner->SetActive(page == pgCycleRange);
    LogAmpCurveDesigner->SetActive(page == pgNoiseBand);
    PostNoiseDesigner->SetActive(page == pgAnalysis);
    StdCurveDesigner->SetActive(page == pgAnalysis);
    // The sample list's refreshes since the designer last drew may have emptied its chart.
    if (!FFitPoints) return;
    if (page == pgCycleRange) AmpCurveDesigner->DisplayAllDesigns();
    if (page == pgNoiseBand) LogAmpCurveDesigner->DisplayAllDesigns();
    if (page == pgAnalysis) {
        PostNoiseDesigner->DisplayAllDesigns();
        StdCurveDesigner->DisplayAllDesigns();
    }
}

void TFitPointsPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    QuantPanes::TEMBaseQuantPane::EMRootChanging(newObject);
    // The brokers go off before their source loses its root, so no cursor or edit is still working
    // on the outgoing analysis when it is taken away. They stay off here and in EMRootChanged,
    // until DoTransferFromObject has set the new ranges.
    SetBrokersActive(false);
    AnalysisObjectSource->SetEMRoot(nullptr);
    for (FitPointsViews::TFitPointsAmpCurveDesigner* designer : CurveDesigners()) {
        designer->SetAnalysis(nullptr);
        designer->SetSampleObjectList(nullptr);
        designer->SetDetectionFormat(nullptr);
    }
    FFitPoints = nullptr;
}

void TFitPointsPane::EMRootChanged(BaseStore::IEMRoot* object) {
    QuantPanes::TEMBaseQuantPane::EMRootChanged(object);
    // Becomes null for a null root and for a root that is no fit-points analysis. The early return
    // then leaves the designers empty, as EMRootChanging left them.
    FFitPoints = object ? Rtl::Supports<IFitPointsAnalysis>(Intf<BaseStore::IEMRoot>(object)) : nullptr;
    if (!FFitPoints) return;
    // The base gave the standard-curve designer the detection format of the analysis's channel.
    Intf<BaseModel::IDetectionFormat> format = StdCurveDesigner->GetDetectionFormat();
    // The format goes in ahead of the analysis and the samples, and drawing starts only with
    // ActivateDesigners, when each designer has all three.
    for (FitPointsViews::TFitPointsAmpCurveDesigner* designer : CurveDesigners()) {
        designer->SetDetectionFormat(format.get());
        designer->SetAnalysis(FFitPoints.get());
        designer->SetSampleObjectList(SampleObjectSource());
    }
    ActivateDesigners();
    UpdateBackgroundCaption();
    UpdateNoisebandButton();
}

void TFitPointsPane::DoTransferFromObject() {
    QuantPanes::TEMBaseQuantPane::DoTransferFromObject();
    if (!FFitPoints) return;
    // A counter rather than a flag, so that nested refreshes stay guarded until the outermost one
    // ends. While it is above zero, the handlers for the multiplier, the number of fit points and
    // the check box write nothing to the analysis.
    ++FUpdating;
    const std::int32_t cycles = FFitPoints->GetCycleCount();
    // With 45 cycles the last cycle may run from 11 to 45 and the first from 1 to 34. The ranges
    // are set before the brokers refresh, so the new values meet this analysis's limits and not
    // those of the one before.
    seLastCycle->SetRange(11, cycles);
    seFirstCycle->SetRange(1, cycles - 11);
    --FUpdating;
    // EMRootChanging emptied the source, so it needs its root back before the brokers are switched
    // on and refreshed from it.
    AnalysisObjectSource->SetEMRoot(Rtl::As<BaseStore::IEMRoot>(FFitPoints).get());
    AnalysisObjectSource->SetActive(true);
    SetBrokersActive(true);
    for (BaseViews::TCursorEditBroker* broker : {FirstCycleBroker, LastCycleBroker, NoisebandBroker, ThresholdBroker})
        if (broker->Active()) broker->Refresh(nullptr);
    ActivateDesigners();
    UpdateStdMultiplier();
    UpdateShowFitPoints();
    UpdateNumFitPoints();
    UpdateThresholdCaption();
    UpdateEnabling();
}

// ---- Refreshes

void TFitPointsPane::UpdateBackgroundCaption() {
    if (!FFitPoints) return;
    // Action and button each hold their own caption, so both are set.
    actBackground->Caption = Rtl::Format("Background|(%s)", FFitPoints->GetBackgroundRange());
    btnBackground->SetCaption(actBackground->Caption);
}

void TFitPointsPane::UpdateNoisebandButton() {
    if (!FFitPoints) return;
    ++FUpdating;
    // Works by number: the method's value is the index of its item in the button's list.
    btnNoiseband->SetItemIndex(static_cast<int>(FFitPoints->GetNoisebandMethod()));
    --FUpdating;
}

void TFitPointsPane::UpdateStdMultiplier() {
    if (!FFitPoints) return;
    ++FUpdating;
    edStdMultiplier->SetText(
        BaseModel::uZDutils::ztFormatFloat(FFitPoints->GetStdDevMultiplier(), BaseModel::zdfFitPointsSetting));
    --FUpdating;
}

void TFitPointsPane::UpdateThresholdCaption() {
    if (!FFitPoints) return;
    actThreshold->Caption = FFitPoints->GetThresholdMethod() == tmManual ? ThresholdManualCaption : ThresholdAutoCaption;
    btnThreshold->SetCaption(actThreshold->Caption);
}

void TFitPointsPane::UpdateShowFitPoints() {
    if (!FFitPoints) return;
    ++FUpdating;
    // Guarded because chkShowFitPointsClick flips the analysis's setting rather than reading the
    // box: if setting the check mark raised a click, an unguarded handler would undo the very
    // value being shown.
    chkShowFitPoints->SetChecked(FFitPoints->GetShowFitPoints());
    --FUpdating;
}

void TFitPointsPane::UpdateNumFitPoints() {
    if (!FFitPoints) return;
    ++FUpdating;
    seFitPoints->SetValue(FFitPoints->GetNumFitPoints());
    --FUpdating;
}

void TFitPointsPane::UpdateEnabling() {
    const bool edit = GetEditAnalysis() && FFitPoints;
    const FitPointsModel::TNoisebandMethod method = FFitPoints ? FFitPoints->GetNoisebandMethod() : nbAuto;
    // The multiplier can be typed only under nbStdDev and the noise band only under nbFluor, so
    // nbAuto locks both edits. The threshold edit opens only in manual mode; its test reads
    // FFitPoints safely because edit is already false when there is no analysis.
    edStdMultiplier->SetEnabled(edit && method == nbStdDev);
    edNoiseBand->SetEnabled(edit && method == nbFluor);
    edThreshold->SetEnabled(edit && FFitPoints->GetThresholdMethod() == tmManual);
    for (UiKit::TControl* control : std::initializer_list<UiKit::TControl*>{seFirstCycle, seLastCycle, seFitPoints,
                                                                            chkShowFitPoints, btnNoiseband,
                                                                            btnBackground, btnThreshold})
        control->SetEnabled(edit);
    // The actions are switched along with the buttons, since each keeps its own enabled state.
    for (UiKit::TAction* action : {actNoisebandAuto, actNoisebandFluor, actNoisebandStdDev, actBackground, actThreshold})
        action->Enabled = edit;
    UpdateCursors();
}

void TFitPointsPane::UpdateCursors() {
    // Runs after every draw of the three curve charts as well as from UpdateEnabling, so it only
    // reads the axes and sets flags. The cursors depend on the edit right and the visible range,
    // not on the noise band or threshold method.
    const bool edit = GetEditAnalysis() && FFitPoints;
    double low = 0, high = 0;
    VisibleRange(CycleChart->BottomAxis(), low, high);
    // On an axis zoomed to cycles 10 to 20, a first cycle of 1 switches its cursor off, while a
    // last cycle of 20 keeps its own on. Without an analysis edit is false and FFitPoints is not
    // touched.
    CurFirstCycle->Active = edit && Between(FFitPoints->GetFirstCycle(), low, high);
    CurLastCycle->Active = edit && Between(FFitPoints->GetLastCycle(), low, high);
    VisibleRange(NoisebandChart->LeftAxis(), low, high);
    // Compared as a log value because this chart's left axis is logarithmic; the threshold below
    // is treated the same way.
    NoiseBandCursor->Active = edit && Between(FFitPoints->GetLogNoiseband(), low, high);
    VisibleRange(AnalysisChart->LeftAxis(), low, high);
    ThresholdCursor->Active = edit && Between(FFitPoints->GetLogThreshold(), low, high);
}

void TFitPointsPane::HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                           const std::string& propertyName, BaseStore::TModificationType kind) {
    QuantPanes::TEMBaseQuantPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    if (!FFitPoints) return;
    // The background range is counted from the first cycle, so a cycle change can alter its
    // caption too. The cycle, noise band and threshold edits have no refresh here, because they
    // belong to the brokers.
    if (propertyName == "FirstCycle" || propertyName == "LastCycle" || propertyName == "BackgroundStart" ||
        propertyName == "BackgroundStop")
        UpdateBackgroundCaption();
    else if (propertyName == "NoisebandMethod")
        UpdateNoisebandButton();
    else if (propertyName == "StdDevMultiplier" || propertyName == "StdDev")
        UpdateStdMultiplier();
    else if (propertyName == "ThresholdMethod")
        UpdateThresholdCaption();
    else if (propertyName == "ShowFitPoints")
        UpdateShowFitPoints();
    else if (propertyName == "NumFitPoints")
        UpdateNumFitPoints();
    // Kept outside the chain above, whose branches have already taken both names: a change of
    // method alters a caption or button and also which edits are open.
    if (propertyName == "NoisebandMethod" || propertyName == "ThresholdMethod") UpdateEnabling();
}

void TFitPointsPane::BeforeApplyTemplate() {
    QuantPanes::TEMBaseQuantPane::BeforeApplyTemplate();
    // Holds back the sample selector while the template is applied; TemplateApplied ends the
    // update, so the two calls must stay paired. A pane without a selector skips both.
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) selector->BeginUpdate();
}

void TFitPointsPane::TemplateApplied() {
    QuantPanes::TEMBaseQuantPane::TemplateApplied();
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) selector->EndUpdate(true);
    // Reads the settings again in one go instead of relying on a change notice for each. The
    // refreshes that need an analysis return by themselves when there is none.
    UpdateBackgroundCaption();
    UpdateNoisebandButton();
    UpdateStdMultiplier();
    UpdateNumFitPoints();
    UpdateThresholdCaption();
    UpdateEnabling();
}

void TFitPointsPane::EvaluateAccessRights() {
    QuantPanes::TEMBaseQuantPane::EvaluateAccessRights();
    // The edit right decides about every control and cursor, so a change of rights goes through
    // the full enabling pass.
    UpdateEnabling();
}

// ---- User actions

bool TFitPointsPane::RunBackgroundDialog() { return TBackgroundSettings::Execute(FFitPoints.get()); }

void TFitPointsPane::actBackgroundExecute(Rtl::TObject*) {
    // The dialog's result is not needed: changed offsets reach the caption through
    // HandleAnalysisChanged.
    if (FFitPoints) RunBackgroundDialog();
}

void TFitPointsPane::actNoisebandExecute(FitPointsModel::TNoisebandMethod method) {
    if (!FFitPoints) return;
    FFitPoints->SetNoisebandMethod(method);
    // Refreshed here as well as on the change notice, so button and edits agree with the analysis
    // even if choosing the current method again reports no change.
    UpdateNoisebandButton();
    UpdateEnabling();
}

void TFitPointsPane::actThresholdExecute(Rtl::TObject*) {
    if (!FFitPoints) return;
    // Toggles between the two modes. Caption and edit are not refreshed here; that happens when
    // HandleAnalysisChanged receives ThresholdMethod.
    FFitPoints->SetThresholdMethod(FFitPoints->GetThresholdMethod() == tmManual ? tmAuto : tmManual);
}

void TFitPointsPane::edStdMultiplierApply() {
    if (FUpdating || !FFitPoints || !AnalysisObjectSource->Active()) return;
    try {
        // The raw text goes through the object source, so a conversion error surfaces here as an
        // exception. This is also why the method needs an active source, unlike the handlers that
        // call the analysis directly.
        AnalysisObjectSource->UpdateValue(edStdMultiplier, 0, "StdDevMultiplier", Rtl::Variant(edStdMultiplier->Text()));
    } catch (const std::exception& e) {
        // Text that is no number: the user is told, and the edit shows the multiplier that stays.
        ShowMessage(e.what());
        UpdateStdMultiplier();
    }
}

void TFitPointsPane::seFitPointsApply(bool onlyWhenChanged) {
    if (FUpdating || !FFitPoints) return;
    // If the analysis has 5 points and the spin shows 5, a spin step writes nothing; Enter or
    // leaving the field passes onlyWhenChanged as false and writes the 5 again.
    if (onlyWhenChanged && seFitPoints->Value() == FFitPoints->GetNumFitPoints()) return;
    FFitPoints->SetNumFitPoints(seFitPoints->Value());
}

void TFitPointsPane::chkShowFitPointsClick(Rtl::TObject*) {
    if (FUpdating || !FFitPoints) return;
    // The new state is the opposite of the analysis's own, not the state of the box. Calls made
    // during a refresh must therefore stop at the guard above.
    FFitPoints->SetShowFitPoints(!FFitPoints->GetShowFitPoints());
}

void TFitPointsPane::CycleDragStart(Rtl::TObject*) {
    // Must be matched by CycleDragDone, which clears the delay; otherwise it would remain set on
    // the analysis after the drag.
    if (FFitPoints) FFitPoints->SetDelayStdDevCalc(true);
}

void TFitPointsPane::CycleDragDone(Rtl::TObject*) {
    if (FFitPoints) FFitPoints->SetDelayStdDevCalc(false);
}

void TFitPointsPane::HandleArticles(BaseRuntime::IPubArticle* article) {
    Intf<FitPointsModel::IBackFluorNoisebandWarningArticle> warning =
        article ? Rtl::Supports<FitPointsModel::IBackFluorNoisebandWarningArticle>(Intf<BaseRuntime::IPubArticle>(article))
                : nullptr;
    // The publisher does not know which analysis a pane shows, so the pane compares object
    // identity and stays silent about warnings for other analyses.
    if (!warning || !FFitPoints || warning->GetAnalysis().get() != FFitPoints.get()) return;
    ShowMessage(WarningMessage);
}

// ---- Queries

void TFitPointsPane::FitPoints(std::int32_t sampleIndex, std::int32_t pointIndex, double& cycle, double& fluorescence) {
    // Both results are cleared first, so every early return hands back 0 and 0: no analysis, no
    // sample, an index outside the points, or a point with fewer than two values.
    cycle = 0;
    fluorescence = 0;
    Intf<IFitPointsSample> sample = FFitPoints ? FFitPoints->GetFitPointsSample(sampleIndex) : nullptr;
    if (!sample) return;
    const BaseRuntime::TtcFloatMatrix points = sample->GetFitPoints();
    if (pointIndex < 0 || pointIndex >= points.Length() || points[pointIndex].Length() < 2) return;
    // Each row of the matrix is one point, with the cycle in column 0 and the fluorescence in
    // column 1.
    cycle = points[pointIndex][0];
    fluorescence = points[pointIndex][1];
}

std::int32_t TFitPointsPane::NumberOfFitPoints(std::int32_t sampleIndex) {
    Intf<IFitPointsSample> sample = FFitPoints ? FFitPoints->GetFitPointsSample(sampleIndex) : nullptr;
    // Gives 0 without an analysis or sample, so a loop up to this count never asks FitPoints for a
    // missing point.
    return sample ? sample->GetFitPoints().Length() : 0;
}

double TFitPointsPane::GetStdDev() { return FFitPoints ? FFitPoints->GetStandardDeviation() : 0; }

namespace {
const Rtl::TClassRegistrar RegisterPaneClasses[] = {
    Rtl::TClassRegistrar(TFitPointsPaneChart::StaticClass()),
    Rtl::TClassRegistrar(TFitPointsPane::StaticClass()),
};
// Registers the pane during static initialisation, under the same key that the constructor gives
// AnalysisObjectSource as its meta class name.
const BaseViews::TPaneClassRegistrar RegisterPane(UiKit::ComponentClass<TFitPointsPane>(), FitPointsPaneKey,
                                                  FitPointsPaneCaption);
} // namespace

} // namespace FitPointsPanes
