/*
 * Builds the gene-scanning analysis pane and keeps its controls, charts and sample list in step
 * with one IScanningAnalysis, held in FAnalysis between EMRootChanged and EMRootChanging. User
 * input is written to the analysis, and the controls are read back from it by the Update methods,
 * on loading or when HandleAnalysisChanged receives a property name. Drawing goes through
 * UpdateCharts, which picks the designers by the page shown; BeginChartUpdate and EndChartUpdate
 * nest, so that a group of changes draws once. Page switches made in code run LeavePage while the
 * old page index still holds and EnterPage once the new one is set. Manual calls take a separate
 * path: DecideNewCall asks the user, then ApplyNewCall edits the samples and, if so decided,
 * invalidates the calculation.
 */
#include "analysis/melting/scanning/panes/fScanningAnalysisPane.h"

#include "analysis/melting/melt/views/impMeltCharts.h"
#include "analysis/melting/scanning/panes/fSelectBaseCurveDlg.h"
#include "analysis/melting/scanning/views/impScanningCharts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <QWidget>

#include <algorithm>

namespace ScanPanes {

using GroupingModel::IGroupingSample;
using GroupingModel::TgrStandardMode;
using Rtl::Intf;
using ScanModel::IScanningSampleData;

namespace {
// The pane owns the action and lists it in aclAnalysis. The caption matters beyond the action
// itself, because buttons built later copy it from here.
UiKit::TAction* NewAction(TScanningAnalysisPane* pane, const char* name, const char* caption,
                          UiKit::TNotifyEvent execute) {
    auto* action = Rtl::New<UiKit::TAction>(pane);
    action->SetName(name);
    action->Caption = caption;
    action->SetActionList(pane->aclAnalysis);
    action->OnExecute = std::move(execute);
    return action;
}

// Only a top-aligned chart gets a fixed height of 220; one aligned to the client area takes what
// is left, which is how two charts share an expert page.
MeltPanes::TMeltPaneChart* NewChart(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                                    UiKit::TAlign align, const char* leftTitle = "") {
    auto* chart = Rtl::New<MeltPanes::TMeltPaneChart>(owner);
    chart->SetName(name);
    chart->SetParent(parent);
    chart->SetAlign(align);
    if (align == UiKit::alTop) chart->SetHeight(220);
    chart->Legend.Visible = false;
    chart->BottomAxis().Title.Text = "Temperature";
    chart->LeftAxis().Title.Text = leftTitle;
    return chart;
}

// Creates an edit with its label to the left and returns only the edit. The label's name is made
// by dropping the first two characters, so "edPreLow" gives "lblPreLow"; a name therefore needs
// its two-letter prefix. Label and edit together span 156 units: a pair at left 8 ends at 164,
// which leaves room for the next one at 172.
UiKit::TEdit* NewEdit(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption,
                      int left, int top) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetName(std::string("lbl") + (name + 2));
    label->SetParent(parent);
    label->SetBounds(left, top + 3, 92, 14);
    label->SetCaption(caption);
    auto* edit = Rtl::New<UiKit::TEdit>(owner);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetBounds(left + 96, top, 60, 21);
    return edit;
}

// A height of 0 means that the panel keeps its default height.
UiKit::TPanel* NewPanel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, UiKit::TAlign align,
                        int height) {
    auto* panel = Rtl::New<UiKit::TPanel>(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    panel->SetAlign(align);
    if (height) panel->SetHeight(height);
    return panel;
}

// A sample that does not offer IScanningSampleData counts as not negative, so callers need no
// check of their own.
bool IsNegative(IGroupingSample* sample) {
    Intf<IScanningSampleData> data = Rtl::Supports<IScanningSampleData>(sample);
    return data && data->GetIsNegative();
}

// Gives an empty string both for a null object and for one without a name interface, so the result
// can be compared directly with a group name.
std::string NameOf(Rtl::IInterface* object) {
    auto named = object ? Rtl::Supports<BaseStore::IEMNamedObject>(object) : nullptr;
    return named ? named->GetName() : std::string();
}
} // namespace

// Only the controls are built here. Designers and brokers follow in AfterConstruction, since they
// attach to these controls.
TScanningAnalysisPane::TScanningAnalysisPane(Rtl::TComponent* owner) : GroupingPanes::TBaseGroupingPane(owner) {
    BuildScanningForm();
}

// Creates the controls on top of those the base pane has already made, such as pcSamples,
// pcRightSide and ZDMeltChart. The order in which pages and button items are added is part of the
// logic, because later code addresses them by index.
void TScanningAnalysisPane::BuildScanningForm() {
    lblTitle->SetCaption(ScanningPaneTitle);

    // Left: the sensitivity page.
    tsSensitivity = pcSamples->AddPage("Sensitivity");
    tsSensitivity->SetName("tsSensitivity");
    gbSensitivity = Rtl::New<UiKit::TGroupBox>(this);
    gbSensitivity->SetName("gbSensitivity");
    gbSensitivity->SetParent(tsSensitivity);
    gbSensitivity->SetAlign(UiKit::alTop);
    gbSensitivity->SetHeight(100);
    gbSensitivity->SetCaption("Sensitivity");
    for (const auto& [name, caption, left] : {std::tuple{"lblFewerGroups", "Fewer Groups", 8},
                                              std::tuple{"lblMoreGroups", "More Groups", 150}}) {
        auto* label = Rtl::New<UiKit::TLabel>(this);
        label->SetName(name);
        label->SetParent(gbSensitivity);
        label->SetBounds(left, 18, 70, 14);
        label->SetCaption(caption);
    }
    tbefSensitivity = Rtl::New<GroupingPanes::TTrackbarEditFrame>(this);
    tbefSensitivity->SetName("tbefSensitivity");
    tbefSensitivity->SetParent(gbSensitivity);
    tbefSensitivity->SetBounds(8, 34, 204, 47);
    actSensitivityReset = NewAction(this, "actSensitivityReset", "Reset", [this](Rtl::TObject* s) { actSensitivityResetExecute(s); });
    btnSensitivityReset = Rtl::New<UiKit::TButton>(this);
    btnSensitivityReset->SetName("btnSensitivityReset");
    btnSensitivityReset->SetParent(gbSensitivity);
    btnSensitivityReset->SetBounds(216, 52, 52, 22);
    btnSensitivityReset->SetCaption(actSensitivityReset->Caption);
    btnSensitivityReset->OnClick = [this](Rtl::TObject*) { actSensitivityReset->Execute(); };

    // Below the sample list: the base curve.
    actSelectBaseCurve = NewAction(this, "actSelectBaseCurve", "Select base curve",
                                   [this](Rtl::TObject* s) { actSelectBaseCurveExecute(s); });
    // The update handler decides whether the button is visible, while EvaluateAccessRights decides
    // whether it is enabled; the two are independent.
    actSelectBaseCurve->OnUpdate = [this](Rtl::TObject*) { aclAnalysisUpdate(); };
    pnlBaseCurve = NewPanel(this, pnlSampleList, "pnlBaseCurve", UiKit::alBottom, 30);
    btnSelectBaseCurve = Rtl::New<UiKit::TButton>(this);
    btnSelectBaseCurve->SetName("btnSelectBaseCurve");
    btnSelectBaseCurve->SetParent(pnlBaseCurve);
    btnSelectBaseCurve->SetBounds(6, 3, 120, 24);
    btnSelectBaseCurve->SetCaption(actSelectBaseCurve->Caption);
    btnSelectBaseCurve->OnClick = [this](Rtl::TObject*) { actSelectBaseCurve->Execute(); };

    // The charts page: the window on the upper chart.
    auto* pnlTemps = NewPanel(this, pnlChartArea, "pnlTemps", UiKit::alTop, 28);
    edMinTemp = NewEdit(this, pnlTemps, "edMinTemp", "Min Temperature", 8, 3);
    edMaxTemp = NewEdit(this, pnlTemps, "edMaxTemp", "Max Temperature", 180, 3);
    curMinTemp = Rtl::New<ChartKit::TCursorTool>(this);
    curMaxTemp = Rtl::New<ChartKit::TCursorTool>(this);
    for (ChartKit::TCursorTool* cursor : {curMinTemp, curMaxTemp}) {
        cursor->SetName(cursor == curMinTemp ? "curMinTemp" : "curMaxTemp");
        cursor->Style = ChartKit::cssVertical;
        cursor->SetParentChart(ZDMeltChart);
    }

    // The expert page.
    tsExpert = pcRightSide->AddPage("Expert");
    tsExpert->SetName("tsExpert");
    pcExpertCharts = Rtl::New<ViewKit::TCUIPageControl>(this);
    pcExpertCharts->SetName("pcExpertCharts");
    pcExpertCharts->SetParent(tsExpert);
    pcExpertCharts->SetAlign(UiKit::alClient);
    // The order of these four pages must agree with the values of TExpertPage, because
    // ExpertPageShown and SetExpertPage use such a value directly as the page index. Moving a page
    // without changing the enumeration would draw the wrong charts and activate the wrong tools.
    UiKit::TPanel* tsNorm = pcExpertCharts->AddPage("Normalization");
    UiKit::TPanel* tsShift = pcExpertCharts->AddPage("Temperature Shift");
    UiKit::TPanel* tsDiff = pcExpertCharts->AddPage("Difference Plot");
    UiKit::TPanel* tsNeg = pcExpertCharts->AddPage("Negatives");
    auto* pnlNorm = NewPanel(this, tsNorm, "pnlNormSettings", UiKit::alTop, 52);
    auto* gbPre = Rtl::New<UiKit::TGroupBox>(this);
    gbPre->SetName("gbPreMelt");
    gbPre->SetParent(pnlNorm);
    gbPre->SetBounds(4, 0, 340, 50);
    gbPre->SetCaption("Pre-Melt Slider Settings");
    edPreLow = NewEdit(this, gbPre, "edPreLow", "Low", 8, 20);
    edPreHigh = NewEdit(this, gbPre, "edPreHigh", "High", 172, 20);
    auto* gbPost = Rtl::New<UiKit::TGroupBox>(this);
    gbPost->SetName("gbPostMelt");
    gbPost->SetParent(pnlNorm);
    gbPost->SetBounds(350, 0, 340, 50);
    gbPost->SetCaption("Post-Melt Slider Settings");
    edPostLow = NewEdit(this, gbPost, "edPostLow", "Low", 8, 20);
    edPostHigh = NewEdit(this, gbPost, "edPostHigh", "High", 172, 20);
    chtNormMelt = NewChart(this, tsNorm, "chtNormMelt", UiKit::alTop);
    chtNormalized = NewChart(this, tsNorm, "chtNormalized", UiKit::alClient);
    auto* pnlShift = NewPanel(this, tsShift, "pnlShiftSettings", UiKit::alTop, 28);
    edThreshold = NewEdit(this, pnlShift, "edThreshold", "Threshold", 8, 3);
    chtShiftNormalized = NewChart(this, tsShift, "chtShiftNormalized", UiKit::alTop);
    chtShifted = NewChart(this, tsShift, "chtShifted", UiKit::alClient);
    chtResultMelt = NewChart(this, tsDiff, "chtResultMelt", UiKit::alTop, "Fluorescence");
    chtDifference = NewChart(this, tsDiff, "chtDifference", UiKit::alClient);
    chtNegatives = NewChart(this, tsNeg, "chtNegatives", UiKit::alTop, "Fluorescence");
    chtFluorHist = NewChart(this, tsNeg, "chtFluorHist", UiKit::alClient, "Fluorescence");
    cbPreMelt = Rtl::New<ChartKit::TColorBandTool>(this);
    cbPreMelt->SetName("cbPreMelt");
    cbPostMelt = Rtl::New<ChartKit::TColorBandTool>(this);
    cbPostMelt->SetName("cbPostMelt");
    cbPostMelt->Color = 0xC0E0F0;
    // Both bands lie on the same chart, one for the pre-melt and one for the post-melt window, so
    // both windows can be set against the same curves.
    for (ChartKit::TColorBandTool* band : {cbPreMelt, cbPostMelt}) band->SetParentChart(chtNormMelt);
    clThreshold = Rtl::New<ChartKit::TColorLineTool>(this);
    clThreshold->SetName("clThreshold");
    clThreshold->AxisKind = ChartKit::akLeft;
    clThreshold->SetParentChart(chtShiftNormalized);
    // A page change reported by either control runs EnterPage, which shows the charts of the new
    // page, redraws and selects its tools. Both controls need the handler, since the page in view
    // depends on both indexes.
    pcRightSide->OnChange = [this](Rtl::TObject*) { EnterPage(); };
    pcExpertCharts->OnChange = [this](Rtl::TObject*) { EnterPage(); };
    // These two charts carry the bands and the threshold line, so undoing a zoom on them refreshes
    // the object source that the tools' brokers are bound to.
    for (MeltPanes::TMeltPaneChart* chart : {chtNormMelt, chtShiftNormalized})
        chart->OnUndoZoom = [this] { ChartUndoZoom(); };

    // The toolbar: the standards as this analysis offers them, and the method.
    actStdCanonical = NewAction(this, "actStdCanonical", "Comn/Vars", [this](Rtl::TObject* s) { actStdCanonicalExecute(s); });
    // The next four lines replace the handlers of actions that already exist in the base pane.
    // Where the base behaviour is still wanted, as for the auto-group and in-run standards, the
    // new handler calls the base method itself.
    actStdAutoGroup->OnExecute = [this](Rtl::TObject* s) { actStdAutoGroupExecute(s); };
    actStdInRun->OnExecute = [this](Rtl::TObject* s) { actStdInRunExecute(s); };
    actApplyNewCall->OnExecute = [this](Rtl::TObject* s) { actApplyNewCallExecute(s); };
    actShowStandards->OnExecute = [this](Rtl::TObject* s) { actShowStandardsExecute(s); };
    // The first two items of the base button are overwritten and a third is added, giving 0 for
    // auto group, 1 for canonical and 2 for in-run. UpdateKindOfStandard selects by these numbers,
    // so the order must be kept.
    btnMultiStds->Items(0) = {"Auto", "Auto Group", actStdAutoGroup};
    btnMultiStds->Items(1) = {"Canonical", "Comn/Vars", actStdCanonical};
    btnMultiStds->AddItem("Internal", "In Run", actStdInRun);
    btnMultiStds->OnBeforeSelectionOpen = [this](Rtl::TObject* s) { DoMultiButtonBeforeOpen(s); };
    actMethodAuto = NewAction(this, "actMethodAuto", "Auto", [this](Rtl::TObject* s) { actMethodAutoExecute(s); });
    actMethodExpert = NewAction(this, "actMethodExpert", "Expert", [this](Rtl::TObject* s) { actMethodExpertExecute(s); });
    btnMultiMethod = Rtl::New<AnalysisPanes::TZtCUIMultiButton>(this);
    btnMultiMethod->SetName("btnMultiMethod");
    btnMultiMethod->SetParent(tbarTemplates);
    btnMultiMethod->SetBounds(688, 4, 108, 36);
    btnMultiMethod->AddItem("Auto", "Auto", actMethodAuto);
    btnMultiMethod->AddItem("Expert", "Expert", actMethodExpert);
    // Copies each item's own caption back to its action before the list opens, so that the entries
    // read "Auto" and "Expert" whatever the actions' captions were in the meantime.
    btnMultiMethod->OnBeforeSelectionOpen = [this](Rtl::TObject*) {
        for (int i = 0; i < btnMultiMethod->ItemCount(); ++i)
            btnMultiMethod->Items(i).Action->Caption = btnMultiMethod->Items(i).Caption;
    };
    btnMultiMethod->OnAfterSelectionClose = [this](Rtl::TObject* s) { btnMultiMethodAfterSelectionClose(s); };
    // A click on the button itself repeats the action of the selected item; with nothing selected
    // the index is below 0 and the click does nothing.
    btnMultiMethod->OnClick = [this](Rtl::TObject*) {
        const int index = btnMultiMethod->ItemIndex();
        if (index >= 0) btnMultiMethod->Items(index).Action->Execute();
    };

    // The brokers made in MakeBrokers read and write the analysis through this source. It stays
    // without an object until EMRootChanged supplies one.
    AnalysisObjectSource = Rtl::New<BaseViews::TEMRootObjectSource>(this);
    AnalysisObjectSource->SetName("AnalysisObjectSource");
    AnalysisObjectSource->SetMetaClassName(ScanningPaneKey);
}

// The order matters: the slider gets its range before its change handler, and the designers exist
// before the brokers, which are given pointers to them.
void TScanningAnalysisPane::AfterConstruction() {
    GroupingPanes::TBaseGroupingPane::AfterConstruction();
    tbefSensitivity->SetCaption("Sensitivity");
    tbefSensitivity->SetScale(100);
    tbefSensitivity->SetMinValue(0.0);
    tbefSensitivity->SetMaxValue(1.0);
    tbefSensitivity->SetFormatType(BaseModel::zdfSensitivity);
    tbefSensitivity->OnChange = [this](Rtl::TObject* s) { tbefSensitivityChange(s); };
    FChartUpdateCount = 0;
    // Removes the designers that the base pane linked to its two charts, so that MakeDesigners
    // starts with none. Deleting index 0 until the count is 0 avoids skipping entries as the list
    // shrinks.
    for (MeltPanes::TMeltPaneChart* chart : {ZDMeltChart, ZDPeakChart})
        while (chart->DesignerLinks().Count() > 0) chart->DesignerLinks().Delete(0);
    MakeDesigners();
    MakeBrokers();
    // Selection changes now arrive in SelectedChanged. BeforeDestruction removes this subscription
    // before the base tears down, so the list does not keep a pointer to a pane that is going
    // away.
    SelectionList->AddSubscriber(this);
}

void TScanningAnalysisPane::BeforeDestruction() {
    SelectionList->RemoveSubscriber(this);
    GroupingPanes::TBaseGroupingPane::BeforeDestruction();
}

// Creates the curve designers and links each to the charts that may show it. One designer can
// serve several charts and one chart can offer several designers; the flag in each pair says
// whether the designer is the active one on that chart.
void TScanningAnalysisPane::MakeDesigners() {
    // Every designer made here also goes into FDesigners, which the pane walks to set up, clear or
    // switch designers. One created without this helper would miss those steps.
    auto make = [this](Rtl::TClass cls, const char* caption, const char* bar) {
        BaseViews::TSampleObjListAwareDesigner* designer = InitChartDesigner(cls, caption, bar);
        FDesigners.push_back(designer);
        return designer;
    };
    auto attach = [this](BaseViews::TSampleObjListAwareDesigner* designer,
                         std::initializer_list<std::pair<MeltPanes::TMeltPaneChart*, bool>> charts) {
        for (const auto& [chart, active] : charts) AttachDesignerToChart(designer, chart, active);
    };
    // The static cast is not checked at run time, so the class named in the cast and the class
    // passed to make must be changed together.
    MeltCurveDesigner = static_cast<ScanViews::TNonNegMeltingCurveDesigner*>(
        make(&ScanViews::TNonNegMeltingCurveDesigner::StaticClass(), "Melting Curves", "TZDChartBar"));
    attach(MeltCurveDesigner, {{ZDMeltChart, false}, {chtResultMelt, false}, {chtNormMelt, false}});
    NegativesDesigner = static_cast<GroupingViews::TGroupingMeltCurveDesigner*>(
        make(&GroupingViews::TGroupingMeltCurveDesigner::StaticClass(), "Melting Curves", ""));
    attach(NegativesDesigner, {{chtNegatives, true}});
    // This designer is linked to no chart here; DoTransferFromObject attaches it to chtFluorHist
    // when that chart has no designer yet.
    FluorHistDesigner = static_cast<MeltViews::TMeltFluorHistDesigner*>(
        make(&MeltViews::TMeltFluorHistDesigner::StaticClass(), "Fluorescence History", "TFluorHistChartBar"));
    MeltPeakDesigner = static_cast<ScanViews::TScanningMeltPeakDesigner*>(
        make(&ScanViews::TScanningMeltPeakDesigner::StaticClass(), "Melting Peaks", "TZDChartBar"));
    attach(MeltPeakDesigner, {{chtDifference, false}});
    DifferenceDesigner = static_cast<ScanViews::TZDDifferenceCurveDesigner*>(
        make(&ScanViews::TZDDifferenceCurveDesigner::StaticClass(), "Normalized and Temp-Shifted Difference Plot", "TZDChartBar"));
    attach(DifferenceDesigner, {{ZDPeakChart, true}, {chtDifference, true}});
    NormalizedDesigner = static_cast<ScanViews::TZDNormalizedCurveDesigner*>(
        make(&ScanViews::TZDNormalizedCurveDesigner::StaticClass(), "Normalized Curves", "TZDChartBar"));
    attach(NormalizedDesigner, {{chtNormalized, true}, {chtShiftNormalized, true}, {chtResultMelt, false}});
    ShiftedDesigner = static_cast<ScanViews::TZDTmShiftedCurveDesigner*>(
        make(&ScanViews::TZDTmShiftedCurveDesigner::StaticClass(), "Normalized and Temp-Shifted Curves", "TZDChartBar"));
    // For chtResultMelt three designers are linked in all, and this is the one marked active. On
    // ZDMeltChart it is linked as inactive and selected explicitly further down.
    attach(ShiftedDesigner, {{chtShifted, true}, {ZDMeltChart, false}, {chtResultMelt, true}});
    SmoothDesigner = static_cast<ScanViews::TSmoothCurveDesigner*>(
        make(&ScanViews::TSmoothCurveDesigner::StaticClass(), "Smooth Melting Curves", "TZDChartBar"));
    attach(SmoothDesigner, {{chtNormMelt, true}});
    // The upper chart shows the shifted curves on the charts page.
    ZDMeltChart->SetActiveDesigner(ShiftedDesigner);
    // All designers start inactive; UpdateCharts activates those that the page in view needs.
    for (BaseViews::TSampleObjListAwareDesigner* designer : FDesigners) designer->SetActive(false);
}

// Binds each chart tool and its edits to properties of the analysis by name. The names must match
// those the analysis publishes, and the same names appear in the watched list of
// HandleAnalysisChanged, which redraws the charts when one of them changes.
void TScanningAnalysisPane::MakeBrokers() {
    auto prepare = [this](BaseViews::TChartToolEditBroker* broker, const char* name, BaseModel::TZdFormatType format,
                          BaseViews::TSampleObjListAwareDesigner* designer) {
        broker->SetName(name);
        broker->SetObjectSource(AnalysisObjectSource);
        broker->TranslateToolType = BaseViews::tcNone;
        broker->UpdateToolOnlyWhenDone = false;
        broker->FormatType = format;
        broker->SetDesigner(designer);
        // The two events bracket a change made with the tool: the analysis gets
        // BeginNormalizationUpdate at the start and EndNormalizationUpdate at the end, and
        // UpdateCharts draws fewer curves in between.
        broker->OnChangeStart = [this](Rtl::TObject* s) { curChangeStart(s); };
        broker->OnChangeDone = [this](Rtl::TObject* s) { curChangeDone(s); };
    };
    cebMinTemp = Rtl::New<BaseViews::TCursorEditBroker>(this);
    prepare(cebMinTemp, "cebMinTemp", BaseModel::zdfMeltTemp, MeltCurveDesigner);
    // The two cursors edit only the outer limits, the lower end of the pre-melt window and the
    // upper end of the post-melt window. The bands below bind to the same two properties together
    // with the inner limits, so a limit moved on the charts page also moves on the normalization
    // page.
    cebMinTemp->SetDataPoint("PremeltMinTemp");
    cebMinTemp->SetCursor(curMinTemp);
    cebMinTemp->SetEditControl(edMinTemp);
    cebMaxTemp = Rtl::New<BaseViews::TCursorEditBroker>(this);
    prepare(cebMaxTemp, "cebMaxTemp", BaseModel::zdfMeltTemp, MeltCurveDesigner);
    cebMaxTemp->SetDataPoint("PostmeltMaxTemp");
    cebMaxTemp->SetCursor(curMaxTemp);
    cebMaxTemp->SetEditControl(edMaxTemp);
    auto band = [&](const char* name, ChartKit::TColorBandTool* tool, const char* left, const char* right,
                    UiKit::TEdit* low, UiKit::TEdit* high) {
        auto* broker = Rtl::New<BaseViews::TColorBandEditBroker>(this);
        prepare(broker, name, BaseModel::zdfMeltTemp, NegativesDesigner);
        broker->SetColorBand(tool);
        broker->SetLeftDataPoint(left);
        broker->SetRightDataPoint(right);
        broker->SetLeftEditControl(low);
        broker->SetRightEditControl(high);
        return broker;
    };
    cbebPreMelt = band("cbebPreMelt", cbPreMelt, "PremeltMinTemp", "PremeltMaxTemp", edPreLow, edPreHigh);
    cbebPostMelt = band("cbebPostMelt", cbPostMelt, "PostmeltMinTemp", "PostmeltMaxTemp", edPostLow, edPostHigh);
    clebThreshold = Rtl::New<BaseViews::TColorLineEditBroker>(this);
    prepare(clebThreshold, "clebThreshold", BaseModel::zdfTmShift, ShiftedDesigner);
    clebThreshold->SetDataPoint("TmShiftLevel");
    clebThreshold->SetColorLine(clThreshold);
    clebThreshold->SetEditControl(edThreshold);
    // UpdateAnalysisControls switches off everything in this list before it activates the tools of
    // one page. A new broker must be added here, or it would stay active on pages where it does
    // not belong.
    FBrokers = {cebMinTemp, cebMaxTemp, cbebPreMelt, cbebPostMelt, clebThreshold};
}

// Hides the base controls that scanning does not use and sets the charts' starting state. The two
// columns are looked up by name, and one that is not found gives an index below 0 and is passed
// over.
void TScanningAnalysisPane::Initialize() {
    GroupingPanes::TBaseGroupingPane::Initialize();
    btnMaxPeaks->SetVisible(false);
    btnChemistry->SetVisible(false);
    if (btnMultiColorComp) btnMultiColorComp->SetVisible(false);
    btnMultiMethod->SetVisible(false);
    for (const char* column : {"tlcScore", "tlcRes"})
        if (const int index = SampleTreeList->ColumnByName(column); index >= 0) SampleTreeList->SetColumnVisible(index, false);
    gbTemp->SetVisible(false);
    btnMultiMethodAfterSelectionClose(btnMultiMethod);
    // Only the negatives chart starts as displayed. DisplayCharts later switches the charts pair
    // by pair as pages are left and entered.
    for (MeltPanes::TMeltPaneChart* chart : {ZDMeltChart, ZDPeakChart, chtNormMelt, chtNormalized, chtShiftNormalized,
                                             chtShifted, chtResultMelt, chtDifference})
        chart->SetIsDisplayed(false);
    chtNegatives->SetIsDisplayed(true);
}

bool TScanningAnalysisPane::CanEdit() { return GetEditAnalysis(); }

// Lets go of everything tied to the old analysis before the new one arrives: the history
// designer's program list and acquisition provider, the curve designers and the object source.
// FAnalysis is cleared last; from then on methods such as UpdateCharts and UpdateAnalysisControls
// return at once.
void TScanningAnalysisPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    GroupingPanes::TBaseGroupingPane::EMRootChanging(newObject);
    FluorHistDesigner->SetProgramList(nullptr);
    FluorHistDesigner->SetAcquisitionProvider(nullptr);
    for (BaseViews::TSampleObjListAwareDesigner* designer : FDesigners)
        if (auto* curve = dynamic_cast<AnalysisViews::TAnalysisCurveDesigner*>(designer)) ClearDesigner(curve);
    AnalysisObjectSource->SetEMRoot(nullptr);
    FAnalysis = nullptr;
}

// An object that is not a scanning analysis leaves FAnalysis null, and the pane stays idle.
// Otherwise the source and designers are connected first, and only then is the analysis prepared
// and its calls checked.
void TScanningAnalysisPane::EMRootChanged(BaseStore::IEMRoot* object) {
    GroupingPanes::TBaseGroupingPane::EMRootChanged(object);
    FAnalysis = object ? Rtl::Supports<ScanModel::IScanningAnalysis>(object) : nullptr;
    if (!FAnalysis) return;
    AnalysisObjectSource->SetEMRoot(object);
    AnalysisObjectSource->SetActive(true);
    // The fluorescence history designer is left out because it is not set up like the other curve
    // designers: it gets the run's program list and the acquisition provider below.
    for (BaseViews::TSampleObjListAwareDesigner* designer : FDesigners)
        if (auto* curve = dynamic_cast<AnalysisViews::TAnalysisCurveDesigner*>(designer); curve && designer != FluorHistDesigner)
            SetUpDesigner(curve);
    Intf<BaseModel::IExperimentDataSource> data = FAnalysis->GetExpData();
    // Each link from experiment data to run to protocol may be missing; a null at any step is
    // passed on, and the designer then gets no program list.
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    FluorHistDesigner->SetProgramList(protocol ? protocol->GetPrograms().get() : nullptr);
    FluorHistDesigner->SetAcquisitionProvider(FAnalysis->GetAcquisitionProvider().get());
    // Prepare runs only for an analysis that is not prepared yet, so opening the pane again on the
    // same analysis does not repeat the work.
    if (!FAnalysis->GetPrepared()) {
        UiKit::TBusyCursor busy;
        FAnalysis->Prepare();
    }
    FAnalysis->CheckCalls();
}

// Loads the whole pane from the analysis. The updates are bracketed because UpdateAnalysisMode may
// switch the page, which would otherwise draw charts before the remaining controls are filled in.
// The bracket is also closed when an update throws, since a count left above 0 would stop later
// brackets from drawing.
void TScanningAnalysisPane::DoTransferFromObject() {
    GroupingPanes::TBaseGroupingPane::DoTransferFromObject();
    if (chtFluorHist->DesignerLinks().Count() == 0) AttachDesignerToChart(FluorHistDesigner, chtFluorHist, true);
    UpdateChartChannelRatios();
    BeginChartUpdate();
    try {
        UiKit::TBusyCursor busy;
        // Groups can be edited only with edit rights and only in the auto-group and canonical
        // modes; with in-run standards the list is shown read-only.
        UpdateGroupDisplay(CanEdit() && FAnalysis &&
                           (FAnalysis->GetStandardMode() == GroupingModel::smAutoGroup ||
                            FAnalysis->GetStandardMode() == GroupingModel::smCanonicalGroup));
        UpdateKindOfStandard();
        UpdateAnalysisMode();
        UpdateSensitivity();
        UpdateAnalysisControls();
        UpdateMinMaxMeltTemp();
    } catch (...) {
        EndChartUpdate();
        throw;
    }
    EndChartUpdate();
}

void TScanningAnalysisPane::UpdateGroupDisplay(bool canEdit) {
    UpdateGroups(FAnalysis ? FAnalysis->GetGroups().get() : nullptr, canEdit);
}

// Maps the standard mode to the button item: in-run to 2, canonical to 1 and everything else,
// including a mode that is not set, to 0. Without an analysis the button shows auto group.
void TScanningAnalysisPane::UpdateKindOfStandard() {
    const TgrStandardMode mode = FAnalysis ? FAnalysis->GetStandardMode() : GroupingModel::smAutoGroup;
    // This is the method spelled with a small d, not the pane's own DoMultiButtonBeforeOpen. The
    // pane's version would also overwrite FLastStandardsIndex, which has to keep the item the user
    // saw on opening the list.
    doMultiButtonBeforeOpen(btnMultiStds);
    btnMultiStds->SetItemIndex(mode == GroupingModel::smUseInternal ? 2 : mode == GroupingModel::smCanonicalGroup ? 1 : 0);
    btnMultiStdsAfterSelectionClose(btnMultiStds);
}

// The mode decides the page as well as the button: expert opens right-side page 2, auto opens page
// 1. If that page is already open, SetRightSidePage does nothing.
void TScanningAnalysisPane::UpdateAnalysisMode() {
    const bool expert = FAnalysis && FAnalysis->GetAnalysisMode() == ScanModel::amExpert;
    btnMultiMethod->SetItemIndex(expert ? 1 : 0);
    SetRightSidePage(expert ? 2 : 1);
    btnMultiMethodAfterSelectionClose(btnMultiMethod);
}

void TScanningAnalysisPane::btnMultiMethodAfterSelectionClose(Rtl::TObject*) {
    DoMultiButtonAfterClose(btnMultiMethod, "Method", "");
}

void TScanningAnalysisPane::UpdateSensitivity() {
    if (FAnalysis) tbefSensitivity->SetPosition(FAnalysis->GetSensitivity());
}

void TScanningAnalysisPane::tbefSensitivityChange(Rtl::TObject*) {
    if (FAnalysis) FAnalysis->SetSensitivity(tbefSensitivity->GetPosition());
}

// Writes only to the analysis; the slider is set again by UpdateSensitivity when a "Sensitivity"
// change reaches HandleAnalysisChanged.
void TScanningAnalysisPane::actSensitivityResetExecute(Rtl::TObject*) {
    if (FAnalysis) FAnalysis->ResetSensitivity();
}

void TScanningAnalysisPane::UpdateMinMaxMeltTemp() {
    // The edits are text edits of the kit (it has no spin edit for fractions): the range shows as their tool tip.
    if (!FAnalysis) return;
    const QString range = QString::fromStdString(
        BaseModel::uZDutils::ztFormatFloat(FAnalysis->GetMinMeltTemp(), BaseModel::zdfMeltTemp) + " - " +
        BaseModel::uZDutils::ztFormatFloat(FAnalysis->GetMaxMeltTemp(), BaseModel::zdfMeltTemp));
    // Every temperature edit shows the same range, since all of them must lie within the lowest
    // and highest melting temperature of the analysis.
    for (UiKit::TEdit* edit : {edMinTemp, edMaxTemp, edPreLow, edPreHigh, edPostLow, edPostHigh})
        edit->Widget()->setToolTip(range);
    edThreshold->Widget()->setToolTip("0 - 100");
}

void TScanningAnalysisPane::actMethodAutoExecute(Rtl::TObject*) {
    if (FAnalysis) FAnalysis->SetAnalysisMode(ScanModel::amAuto);
}

void TScanningAnalysisPane::actMethodExpertExecute(Rtl::TObject*) {
    if (FAnalysis) FAnalysis->SetAnalysisMode(ScanModel::amExpert);
}

void TScanningAnalysisPane::actStdCanonicalExecute(Rtl::TObject*) {
    if (!FAnalysis) return;
    FAnalysis->SetStandardMode(GroupingModel::smCanonicalGroup);
    UpdateGroupDisplay(CanEdit());
}

// The base handler runs even without an analysis; the mode and the group list are touched only
// when there is one.
void TScanningAnalysisPane::actStdAutoGroupExecute(Rtl::TObject* sender) {
    GroupingPanes::TBaseGroupingPane::actStdAutoGroupExecute(sender);
    if (!FAnalysis) return;
    FAnalysis->SetStandardMode(GroupingModel::smAutoGroup);
    UpdateGroupDisplay(CanEdit());
}

void TScanningAnalysisPane::DoMultiButtonBeforeOpen(Rtl::TObject* sender) {
    doMultiButtonBeforeOpen(sender);
    // Keeps the item selected before the user chooses another, so that actStdInRunExecute can put
    // it back if the user answers no.
    FLastStandardsIndex = btnMultiStds->ItemIndex();
}

// Switches to in-run standards. Negative samples that are standard controls with a manual group
// would lose that group, so the user is asked first. The group list becomes read-only in this
// mode.
void TScanningAnalysisPane::actStdInRunExecute(Rtl::TObject* sender) {
    if (!FAnalysis) return;
    // Remembered before the base's handler sets "In Run", so that a refusal restores the mode the user left.
    const TgrStandardMode previous = FAnalysis->GetStandardMode();
    GroupingPanes::TBaseGroupingPane::actStdInRunExecute(sender);
    FAnalysis->SetStandardMode(GroupingModel::smUseInternal);
    UpdateGroupDisplay(false);
    Intf<BaseStore::IEMList> samples = Rtl::Supports<BaseStore::IEMList>(FAnalysis->GetSampleList());
    bool asked = false, cleared = false;
    for (std::int32_t i = 0; samples && i < samples->GetCount(); ++i) {
        Intf<IGroupingSample> sample = FAnalysis->GetSample(i);
        // Only samples that meet all three conditions are affected: a manual group, a standard
        // control, and negative. Others keep their calls and never cause the question.
        if (!sample->GetIsManualGroup() || !sample->GetIsStandardControl() || !IsNegative(sample.get())) continue;
        // The question comes once, at the first affected sample and before any group has been
        // cleared. A refusal therefore leaves the manual groups as they were, and only the mode
        // and the button need restoring. After a yes, the remaining affected samples are cleared
        // without asking again.
        if (!asked) {
            asked = true;
            if (!AskYesNo(InRunQuestion)) {
                FAnalysis->SetStandardMode(previous);
                if (FLastStandardsIndex >= 0) btnMultiStds->SetItemIndex(FLastStandardsIndex);
                btnMultiStdsAfterSelectionClose(btnMultiStds);
                return;
            }
        }
        sample->SetManualGroup(nullptr);
        cleared = true;
    }
    // The sample list is refreshed only if a manual group was really removed.
    if (cleared) RefreshSamples();
}

void TScanningAnalysisPane::RefreshSamples() {
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) {
        selector->RefreshSampleList();
        selector->CheckFilterSync();
    }
}

void TScanningAnalysisPane::curChangeStart(Rtl::TObject*) {
    // The flag must be set while the tool is moving, because UpdateCharts reads it to leave out
    // curves during the drag.
    FDraggingTool = true;
    if (FAnalysis) FAnalysis->BeginNormalizationUpdate();
}

void TScanningAnalysisPane::curChangeDone(Rtl::TObject*) {
    // The flag is cleared and the normalization update ended before the redraw, so this last
    // drawing is a full one and uses the final limits.
    FDraggingTool = false;
    if (FAnalysis) FAnalysis->EndNormalizationUpdate();
    UpdateCharts();
}

// Brackets may nest, and only the outermost EndChartUpdate draws. In SetRightSidePage, for
// example, the count goes to 1, EnterPage raises it to 2 and brings it back to 1, and the final
// call reaches 0 and draws once. A direct call of UpdateCharts ignores the count and draws
// immediately.
void TScanningAnalysisPane::BeginChartUpdate() { ++FChartUpdateCount; }

void TScanningAnalysisPane::EndChartUpdate() {
    Rtl::Assert(FChartUpdateCount > 0, "EndChartUpdate without BeginChartUpdate", "fScanningAnalysisPane");
    if (--FChartUpdateCount == 0) UpdateCharts();
}

// Right-side page 1 is the charts page and page 2 the expert page, the same numbers that
// UpdateAnalysisMode passes to SetRightSidePage.
bool TScanningAnalysisPane::ChartsPageShown() const { return pcRightSide->ActivePageIndex() == 1; }

bool TScanningAnalysisPane::ExpertPageShown(TExpertPage page) const {
    return pcRightSide->ActivePageIndex() == 2 && pcExpertCharts->ActivePageIndex() == page;
}

// Draws only what the visible page needs; a page that matches no branch draws nothing. Designers
// are activated before they are told to display, and this method does not deactivate those of
// other pages.
void TScanningAnalysisPane::UpdateCharts() {
    if (!FAnalysis) return;
    auto show = [](BaseViews::TSampleObjListAwareDesigner* designer) {
        designer->SetActive(true);
        designer->DisplayAllDesigns();
    };
    if (ChartsPageShown()) {
        DifferenceDesigner->SetActive(true);
        ShiftedDesigner->SetActive(true);
        // During a drag the negatives and smooth curves are skipped, which keeps the redraw short.
        // The shifted and difference curves are still drawn, so the user sees the effect of the
        // moving cursor.
        if (!FDraggingTool) {
            show(NegativesDesigner);
            show(SmoothDesigner);
        }
        ShiftedDesigner->DisplayAllDesigns();
        DifferenceDesigner->DisplayAllDesigns();
    } else if (ExpertPageShown(epNegatives)) {
        show(NegativesDesigner);
        show(FluorHistDesigner);
    } else if (ExpertPageShown(epNormalization)) {
        NormalizedDesigner->SetActive(true);
        // Same rule on this page: while a band is dragged only the normalized curves are redrawn,
        // and the smooth ones wait until curChangeDone.
        if (!FDraggingTool) show(SmoothDesigner);
        NormalizedDesigner->DisplayAllDesigns();
    } else if (ExpertPageShown(epTemperatureShift)) {
        ShiftedDesigner->SetActive(true);
        if (!FDraggingTool) show(NormalizedDesigner);
        ShiftedDesigner->DisplayAllDesigns();
    } else if (ExpertPageShown(epDifferencePlot)) {
        // This page redraws all five designers even while a tool is dragged, since its two charts
        // can show any of them.
        for (BaseViews::TSampleObjListAwareDesigner* designer :
             std::initializer_list<BaseViews::TSampleObjListAwareDesigner*>{NormalizedDesigner, MeltCurveDesigner,
                                                                            MeltPeakDesigner, ShiftedDesigner,
                                                                            DifferenceDesigner})
            show(designer);
    }
}

// Switches everything off first and then activates the tools of the visible page. Cursors and
// bands bind to some of the same properties, so at most one of the two sets is active at a time.
// The negatives page has no tools and leaves everything off.
void TScanningAnalysisPane::UpdateAnalysisControls() {
    if (!FAnalysis) return;
    for (BaseViews::TChartToolEditBroker* broker : FBrokers) broker->SetActive(false);
    if (ChartsPageShown() || ExpertPageShown(epDifferencePlot)) {
        cebMinTemp->SetActive(true);
        cebMaxTemp->SetActive(true);
    } else if (ExpertPageShown(epNormalization)) {
        cbebPreMelt->SetActive(true);
        cbebPostMelt->SetActive(true);
    } else if (ExpertPageShown(epTemperatureShift)) {
        clebThreshold->SetActive(true);
    }
}

// The charts are found from the current page indexes, so the result depends on when it is called:
// before the index changes it acts on the old page, afterwards on the new one.
void TScanningAnalysisPane::DisplayCharts(bool displayed) {
    std::vector<MeltPanes::TMeltPaneChart*> charts;
    if (ChartsPageShown()) charts = {ZDMeltChart, ZDPeakChart};
    else if (ExpertPageShown(epNormalization)) charts = {chtNormMelt, chtNormalized};
    else if (ExpertPageShown(epTemperatureShift)) charts = {chtShiftNormalized, chtShifted};
    else if (ExpertPageShown(epDifferencePlot)) charts = {chtResultMelt, chtDifference};
    else if (ExpertPageShown(epNegatives)) charts = {chtNegatives, chtFluorHist};
    for (MeltPanes::TMeltPaneChart* chart : charts) chart->SetIsDisplayed(displayed);
}

// Must run before the page index changes. On the two pages that edit normalization or shift it
// also ends a normalization update, so that one still open does not stay open after its tool has
// left the screen.
void TScanningAnalysisPane::LeavePage() {
    if (FAnalysis && (ExpertPageShown(epNormalization) || ExpertPageShown(epTemperatureShift)))
        FAnalysis->EndNormalizationUpdate();
    DisplayCharts(false);
}

// Must run after the page index has changed. The redraw comes from closing the bracket, or from an
// outer bracket if one is open; the tools and the base curve button are then matched to the new
// page.
void TScanningAnalysisPane::EnterPage() {
    BeginChartUpdate();
    DisplayCharts(true);
    EndChartUpdate();
    UpdateAnalysisControls();
    aclAnalysisUpdate();
}

// Does nothing, not even a redraw, if the page is already open. Callers that need a redraw in any
// case must put their own bracket around the call.
void TScanningAnalysisPane::SetRightSidePage(int page) {
    if (pcRightSide->ActivePageIndex() == page) return;
    BeginChartUpdate();
    LeavePage();
    pcRightSide->SetActivePageIndex(page);
    EnterPage();
    EndChartUpdate();
}

// Sets both indexes between one LeavePage and one EnterPage. Going from the charts page to
// Negatives thus hides the pair on the charts page, opens page 2 with the inner page, shows the
// negatives pair and draws once.
void TScanningAnalysisPane::SetExpertPage(TExpertPage page) {
    if (pcRightSide->ActivePageIndex() == 2 && pcExpertCharts->ActivePageIndex() == page) return;
    BeginChartUpdate();
    LeavePage();
    pcRightSide->SetActivePageIndex(2);
    pcExpertCharts->SetActivePageIndex(page);
    EnterPage();
    EndChartUpdate();
}

void TScanningAnalysisPane::ChartUndoZoom() { AnalysisObjectSource->Refresh(); }

void TScanningAnalysisPane::SelectedChanged(BaseViews::ISelectionList*, BaseViews::TZDSelDimension, std::int32_t, bool) {
    if (FAnalysis) AnalysisObjectSource->Refresh();
}

// Turns a change notice into the matching control update. A renamed group is handled first and
// ends the method, because the notice then comes from the group and not from the analysis.
void TScanningAnalysisPane::HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                                  const std::string& propertyName, BaseStore::TModificationType kind) {
    GroupingPanes::TBaseGroupingPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    if (!changed || !FAnalysis) return;
    if (Rtl::Supports<AnalysisModel::IGroupingGroup>(changed) && Rtl::SameText(propertyName, "name")) {
        SetupNewCallCombo(FAnalysis->GetGroups().get());
        if (BaseViews::TDxSampleAwareTblBroker* broker = SampleTblBroker()) broker->Refresh();
        UpdateCharts();
        return;
    }
    // Both sides are compared as IEMRoot pointers. An object may have different addresses for its
    // different interfaces, so comparing FAnalysis itself with the changed object could fail even
    // for the same analysis.
    if (Rtl::Supports<BaseStore::IEMRoot>(FAnalysis).get() != changed) return;
    if (kind == BaseStore::mtRefresh) {
        if (BaseViews::TDxSampleAwareTblBroker* broker = SampleTblBroker()) broker->Refresh();
        RefreshSamples();
    }
    // A property in this list leads to a redraw even if no branch below names it: a new
    // "PremeltMinTemp" or "TmShiftLevel" updates no control here but redraws the curves when the
    // bracket closes. A property missing from the list is ignored from here on.
    static const char* const watched[] = {"PremeltMinTemp", "PremeltMaxTemp", "PostmeltMinTemp", "PostmeltMaxTemp",
                                          "TmShiftLevel",   "StandardMode",   "AnalysisMode",    "Sensitivity",
                                          "MinMaxMeltTemp", "CalcState",      "ScanningSample"};
    if (std::none_of(std::begin(watched), std::end(watched), [&](const char* p) { return Rtl::SameText(propertyName, p); }))
        return;
    BeginChartUpdate();
    try {
        if (Rtl::SameText(propertyName, "StandardMode")) UpdateKindOfStandard();
        else if (Rtl::SameText(propertyName, "AnalysisMode")) UpdateAnalysisMode();
        else if (Rtl::SameText(propertyName, "Sensitivity")) UpdateSensitivity();
        else if (Rtl::SameText(propertyName, "MinMaxMeltTemp")) UpdateMinMaxMeltTemp();
        else if (Rtl::SameText(propertyName, "CalcState")) {
            // Refills the group list only when the calculation has become invalid; after a
            // finished calculation AfterCalculation does this.
            if (!FAnalysis->GetCalculated()) UpdateGroupDisplay(CanEdit());
        } else if (Rtl::SameText(propertyName, "ScanningSample")) {
            // Changed scanning samples bring the user to the negatives page, where the melting
            // curves and fluorescence history are shown.
            SetExpertPage(epNegatives);
        }
    } catch (...) {
        EndChartUpdate();
        throw;
    }
    EndChartUpdate();
}

// Choosing a base curve is offered only on the difference plot page, while the lower chart shows
// the difference curves rather than the melting peaks, with a standard mode set and a finished
// calculation. The null test on FAnalysis comes first, so the later calls are not reached without
// an analysis.
void TScanningAnalysisPane::aclAnalysisUpdate() {
    const TgrStandardMode mode = FAnalysis ? FAnalysis->GetStandardMode() : GroupingModel::smNotSet;
    const bool visible = FAnalysis && ExpertPageShown(epDifferencePlot) &&
                         chtDifference->GetActiveDesigner().get() ==
                             static_cast<BaseViews::IChartDesigner*>(DifferenceDesigner) &&
                         (mode == GroupingModel::smAutoGroup || mode == GroupingModel::smUseInternal ||
                          mode == GroupingModel::smCanonicalGroup) &&
                         FAnalysis->GetCalculated();
    actSelectBaseCurve->Visible = visible;
    btnSelectBaseCurve->SetVisible(visible);
}

bool TScanningAnalysisPane::RunBaseCurveDialog() {
    return TSelectBaseCurveDlg::Execute(FAnalysis.get(), DifferenceDesigner, chtDifference->GetAppProperty().get());
}

void TScanningAnalysisPane::actSelectBaseCurveExecute(Rtl::TObject*) {
    if (!FAnalysis) return;
    RunBaseCurveDialog();
    // The curves are redrawn whether the dialog was accepted or cancelled.
    DifferenceDesigner->DisplayAllDesigns();
}

void TScanningAnalysisPane::actShowStandardsExecute(Rtl::TObject*) {
    BeginChartUpdate();
    const bool show = actShowStandards->Checked;
    // Only grouping designers know about standards; the cast skips the rest. The bracket gives one
    // redraw after all of them have been switched.
    for (BaseViews::TSampleObjListAwareDesigner* designer : FDesigners)
        if (auto* grouping = dynamic_cast<GroupingViews::TGroupingDesigner*>(designer)) grouping->SetShowStandards(show);
    EndChartUpdate();
}

bool TScanningAnalysisPane::AskYesNo(const std::string& question) { return ViewKit::CUIYesNo(question); }

int TScanningAnalysisPane::AskYesNoCancel(const std::string& question) {
    using namespace BaseRuntime::QblForms;
    return ViewKit::CUIMessageDlg(question, TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
}

// Finds out what the chosen combo item would do to the selected samples and asks the user if the
// calculation is at stake. Item 0 removes the manual call and item n stands for group n - 1, the
// last group being treated as the negative one: with four groups, item 4 means negative. Nothing
// is changed here; the result tells ApplyNewCall how to proceed.
TScanningAnalysisPane::TNewCallOutcome TScanningAnalysisPane::DecideNewCall(int item) {
    // Without a finished calculation there is nothing to invalidate, so the call is applied
    // without a question.
    if (!FAnalysis->GetCalculated()) return ncApplyOnly;
    const int last = FAnalysis->GetGroups()->GetCount();
    BaseViews::TEMListObjectSource* source = SampleObjectSource();
    bool toNegative = item == last;
    std::vector<std::string> positions;
    for (int row = 0; source && row < source->GetRowCount(); ++row) {
        if (!SelectionList->GetXItemSelected(row)) continue;
        Intf<IGroupingSample> sample = Rtl::Supports<IGroupingSample>(source->GetWorkObject(row));
        if (!sample) continue;
        if (item == 0) {
            const bool negative = IsNegative(sample.get());
            bool calledNegative = negative;
            if (sample->GetIsManualGroup()) {
                Intf<IScanningSampleData> data = Rtl::Supports<IScanningSampleData>(sample);
                calledNegative = NameOf(sample->GetManualGroup().get()) == "Negative" && data &&
                                 data->GetNormalizedCall() == MeltModel::mdcNegative;
            }
            // With item 0, a sample that is negative now but whose normalized call is not negative
            // owes that state to its manual call. Removing the call would turn it positive, so its
            // position goes into the list shown to the user.
            if (negative && !calledNegative) positions.push_back(sample->GetPosAsStr());
            if (!negative && calledNegative) toNegative = true;
        } else if (item != last && IsNegative(sample.get())) {
            positions.push_back(sample->GetPosAsStr());
        }
    }
    // No sample would leave the negatives. A change to negative still needs the user's consent,
    // because it invalidates the calculation; any other change goes ahead without a question.
    if (positions.empty()) {
        if (!toNegative) return ncApplyOnly;
        return AskYesNo(ToNegativeQuestion) ? ncInvalidate : ncCancel;
    }
    std::string text = toNegative ? "Some calls will be changed to negative.|" : "";
    text += "The following samples will be changed from negative to positive:";
    for (const std::string& p : positions) text += " " + p + ".|";
    text += "This will invalidate the calculation.||Continue?||"
            "Choose Yes to change all selected samples and invalidate the calculation.|"
            "Choose No to change only those samples which will not invalidate the calculation.|"
            "Choose Cancel to abort the change.";
    // Yes changes all selected samples and invalidates. No also returns ncApplyOnly, which makes
    // ApplyNewCall skip the negative samples and so keep the calculation. Any other answer
    // cancels.
    const int answer = AskYesNoCancel(text);
    if (answer == BaseRuntime::QblForms::mrYes) return ncInvalidate;
    if (answer == BaseRuntime::QblForms::mrNo) return ncApplyOnly;
    return ncCancel;
}

// Applies the selected combo item to the selected rows. It returns without changing anything if
// there is no analysis, no sample source, no selection or no chosen item, or if the user cancels.
void TScanningAnalysisPane::ApplyNewCall() {
    BaseViews::TEMListObjectSource* source = SampleObjectSource();
    const int item = cbNewCall->ItemIndex();
    if (!FAnalysis || !source || SelectionList->GetXItemSelectedCount() == 0 || item < 0) return;
    const TNewCallOutcome outcome = DecideNewCall(item);
    if (outcome == ncCancel) return;
    const bool internal = FAnalysis->GetStandardMode() == GroupingModel::smUseInternal;
    auto selected = [&](int row) -> Intf<IGroupingSample> {
        if (!SelectionList->GetXItemSelected(row)) return nullptr;
        return Rtl::Supports<IGroupingSample>(source->GetWorkObject(row));
    };
    // With in-run standards, controls keep their calls. The question is asked once, at the first
    // selected control; a no ends the method before anything has changed, and after a yes the loop
    // below passes over the controls.
    if (internal)
        for (int row = 0; row < source->GetRowCount(); ++row)
            if (Intf<IGroupingSample> sample = selected(row); sample && sample->GetIsControl()) {
                if (!AskYesNo(ControlsQuestion)) return;
                break;
            }
    Intf<BaseStore::IEMList> groups = FAnalysis->GetGroups();
    const int last = groups->GetCount();
    auto group = [&](int index) { return Rtl::Supports<AnalysisModel::IGroupingGroup>(groups->GetItems(index)); };
    Intf<BaseStore::IEMList> samples = Rtl::Supports<BaseStore::IEMList>(FAnalysis->GetSampleList());
    // Read once before the loop, so that all rows are treated by the same rule whatever the
    // assignments do to the state.
    const bool calculated = FAnalysis->GetCalculated();
    source->BeginUpdate();
    if (samples) samples->BeginUpdate();
    // Closes the two updates in the reverse order of opening. It is called on both the normal and
    // the failing path, so neither list stays locked after an exception.
    auto end = [&] {
        if (samples) samples->EndUpdate();
        source->EndUpdate();
    };
    try {
        for (int row = 0; row < source->GetRowCount(); ++row) {
            Intf<IGroupingSample> sample = selected(row);
            if (!sample || (internal && sample->GetIsControl())) continue;
            if (outcome == ncInvalidate) {
                // The manual group is removed first, so that IsNegative below answers from the
                // calculated group and not from the call being replaced.
                sample->SetManualGroup(nullptr);
                if (item == 0) continue;
                const bool negative = IsNegative(sample.get());
                // A manual group is set only where the calculated side differs from the wanted
                // one, and only the side counts, not the exact item. With four groups, item 4 puts
                // a positive sample into group 3, while items 1 to 3 each put a negative sample
                // into group 2. A sample already on the wanted side is left without a manual
                // group.
                if ((negative && item != last) || (!negative && item == last))
                    sample->SetManualGroup(group(item == last ? last - 1 : last - 2).get());
            } else {
                // In a finished calculation negative samples are left alone, because changing them
                // would invalidate it. The others get the chosen group: item 3 gives group 2, and
                // item 0 removes the manual group.
                if (calculated && IsNegative(sample.get())) continue;
                sample->SetManualGroup(item == 0 ? nullptr : group(item - 1).get());
            }
        }
        // Done once after the loop and still inside the update bracket, so every sample has its
        // new call before the calculation is dropped.
        if (outcome == ncInvalidate) FAnalysis->InvalidateCalculation();
    } catch (...) {
        end();
        throw;
    }
    end();
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) selector->CheckFilterSync();
    if (BaseViews::TDxSampleAwareTblBroker* broker = SampleTblBroker()) broker->Refresh();
    UpdateCharts();
}

void TScanningAnalysisPane::actApplyNewCallExecute(Rtl::TObject*) {
    ApplyNewCall();
    if (FAnalysis) FAnalysis->EndNormalizationUpdate();
    RefreshSamples();
    UpdateCharts();
}

// The base sets its rights first, and the scanning controls are then set on top. Both the actions
// and their controls are switched, since a button that runs its action through OnClick does not
// take over the action's state here.
void TScanningAnalysisPane::EvaluateAccessRights() {
    GroupingPanes::TBaseGroupingPane::EvaluateAccessRights();
    const bool edit = CanEdit();
    for (UiKit::TAction* action : {actApplyNewCall, actMethodAuto, actMethodExpert, actSensitivityReset, actStdCanonical,
                                   actSelectBaseCurve})
        action->Enabled = edit;
    for (UiKit::TControl* control : std::initializer_list<UiKit::TControl*>{
             cbNewCall, btnMultiMethod, btnSensitivityReset, edMinTemp, edMaxTemp, edPreLow, edPreHigh, edPostLow,
             edPostHigh, edThreshold, tbefSensitivity, btnMultiStds, btnSelectBaseCurve})
        control->SetEnabled(edit);
    for (ChartKit::TChartTool* tool : std::initializer_list<ChartKit::TChartTool*>{curMinTemp, curMaxTemp, cbPreMelt, cbPostMelt, clThreshold})
        tool->Active = edit;
    // Beyond being active, a band has two border lines that can be dragged separately, so each
    // needs its own permission.
    for (ChartKit::TColorBandTool* band : {cbPreMelt, cbPostMelt}) {
        band->StartLine()->AllowDrag = edit;
        band->EndLine()->AllowDrag = edit;
    }
    clThreshold->AllowDrag = edit;
}

// The outer bracket ensures a redraw with the new ratios even if the negatives page is already
// open, in which case SetExpertPage returns without drawing.
void TScanningAnalysisPane::DoChannelRatioChanged() {
    GroupingPanes::TBaseGroupingPane::DoChannelRatioChanged();
    BeginChartUpdate();
    SetExpertPage(epNegatives);
    EndChartUpdate();
}

void TScanningAnalysisPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    UpdateCharts();
    GroupingPanes::TBaseGroupingPane::AfterInsertIntoFrame(manager);
    SetExpertPage(epNegatives);
    SetRightSidePage(2);
}

// New groups exist after a calculation, so the group list is refilled under the same editing rule
// as in DoTransferFromObject.
void TScanningAnalysisPane::AfterCalculation() {
    GroupingPanes::TBaseGroupingPane::AfterCalculation();
    UpdateGroupDisplay(CanEdit() && FAnalysis &&
                       (FAnalysis->GetStandardMode() == GroupingModel::smAutoGroup ||
                        FAnalysis->GetStandardMode() == GroupingModel::smCanonicalGroup));
    UpdateCharts();
}

void TScanningAnalysisPane::DoCalcInvalidated() {
    GroupingPanes::TBaseGroupingPane::DoCalcInvalidated();
    UpdateCharts();
}

// The page is switched before the base starts on the template. Leaving the normalization or shift
// page ends its normalization update, so none is left open from there while the template changes
// the settings.
void TScanningAnalysisPane::BeforeApplyTemplate() {
    SetExpertPage(epNegatives);
    GroupingPanes::TBaseGroupingPane::BeforeApplyTemplate();
}

// Reads the settings back after a template has changed them. The bracket joins the updates,
// including a page switch by UpdateAnalysisMode, into one redraw that is done before the base
// method runs.
void TScanningAnalysisPane::TemplateApplied() {
    BeginChartUpdate();
    UpdateKindOfStandard();
    UpdateAnalysisMode();
    UpdateSensitivity();
    UpdateAnalysisControls();
    UpdateMinMaxMeltTemp();
    EndChartUpdate();
    GroupingPanes::TBaseGroupingPane::TemplateApplied();
}

namespace {
// These two objects do their work in their constructors, when the program loads. ScanningPaneKey
// is also the class name given to AnalysisObjectSource, so the pane's registration and its object
// source must keep using the same key.
const Rtl::TClassRegistrar RegisterScanningPaneClass(TScanningAnalysisPane::StaticClass());
const BaseViews::TPaneClassRegistrar RegisterScanningPane(UiKit::ComponentClass<TScanningAnalysisPane>(), ScanningPaneKey,
                                                          ScanningPaneCaption);
} // namespace

} // namespace ScanPanes
