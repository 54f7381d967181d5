/*
 * Builds the genotyping pane on top of the grouping pane and keeps its controls, charts and
 * analysis in step. User input goes through the slider, combo box and action handlers into the
 * analysis; its change notices come back through HandleAnalysisChanged, which updates the control
 * concerned. The temperature window takes another path: two brokers tie each slider and chart
 * cursor to a property of the analysis. FAnalysis is set and cleared as the root object changes,
 * and the handlers test it because the controls outlive any one analysis.
 */
#include "analysis/melting/meltgeno/panes/fMeltGenoAnalysisPane.h"

#include "analysis/melting/grouping/views/impGroupingCharts.h"
#include "analysis/melting/melt/views/impMeltCharts.h"
#include "analysis/melting/meltgeno/panes/MeltGenoGuiUtils.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <cmath>

namespace MeltGenoPanes {

using GroupingPanes::TTrackbarEditFrame;
using MeltGenoModel::IMeltGenoAnalysis;
using Rtl::Intf;

namespace {
// The action joins the pane's action list; its handler is moved in, so the caller's copy is spent.
UiKit::TAction* NewAction(TMeltGenoPane* pane, const char* name, const char* caption, UiKit::TNotifyEvent execute) {
    auto* action = Rtl::New<UiKit::TAction>(pane);
    action->SetName(name);
    action->Caption = caption;
    action->SetActionList(pane->aclAnalysis);
    action->OnExecute = std::move(execute);
    return action;
}

// The scale of 100 suits the 0 to 1 thresholds; UpdateTempRange replaces it for the two
// temperature sliders.
TTrackbarEditFrame* NewSlider(TMeltGenoPane* pane, UiKit::TWinControl* parent, const char* name, const char* caption,
                              double minimum, double maximum, int top) {
    auto* frame = Rtl::New<TTrackbarEditFrame>(pane);
    frame->SetName(name);
    frame->SetParent(parent);
    frame->SetTop(top);
    frame->SetLeft(8);
    frame->SetCaption(caption);
    frame->SetScale(100);
    frame->SetMinValue(minimum);
    frame->SetMaxValue(maximum);
    return frame;
}

ChartKit::TCursorTool* NewCursor(TMeltGenoPane* pane, const char* name, std::uint32_t color) {
    auto* cursor = Rtl::New<ChartKit::TCursorTool>(pane);
    cursor->SetName(name);
    cursor->Style = ChartKit::cssVertical;
    cursor->Pen.Width = 2;
    cursor->Pen.Color = color;
    cursor->SetParentChart(pane->ZDMeltChart);
    return cursor;
}

// Binds one property of the analysis, named by dataPoint, to a chart cursor. The slider joins
// later, in AfterConstruction, and the broker stays without data until EMRootChanged gives the
// object source a root.
BaseViews::TCursorEditBroker* NewBroker(TMeltGenoPane* pane, const char* name, const char* dataPoint,
                                        ChartKit::TCursorTool* cursor) {
    auto* broker = Rtl::New<BaseViews::TCursorEditBroker>(pane);
    broker->SetName(name);
    broker->SetObjectSource(pane->AnalysisObjectSource);
    broker->SetDataPoint(dataPoint);
    broker->SetCursor(cursor);
    broker->FormatType = BaseModel::zdfMeltTemp;
    broker->TranslateToolType = BaseViews::tcRound;
    // The analysis property and the slider are thus not held back until a drag has ended.
    broker->UpdateToolOnlyWhenDone = false;
    return broker;
}
} // namespace

// The base constructor has already made the inherited controls, such as lblTitle and btnMultiStds,
// which the form building changes.
TMeltGenoPane::TMeltGenoPane(Rtl::TComponent* owner) : GroupingPanes::TBaseGroupingPane(owner) { BuildMeltGenoForm(); }

// The order matters: actions come before the menu items and the button that use them, cursors and
// the object source before the brokers that take them, and each group box before its children.
void TMeltGenoPane::BuildMeltGenoForm() {
    lblTitle->SetCaption(MeltGenoPaneTitle);
    btnMaxPeaks->SetVisible(false);
    btnChemistry->SetVisible(false);

    CurMaxTemp = NewCursor(this, "CurMaxTemp", 0x00FF00);
    CurMinTemp = NewCursor(this, "CurMinTemp", 0xFF0000);
    actStdApplyExternal = NewAction(this, "actStdApplyExternal", "External Stds",
                                    [this](Rtl::TObject* s) { actStdApplyExternalExecute(s); });
    actStdSaveExternal = NewAction(this, "actStdSaveExternal", "Save as ext",
                                   [this](Rtl::TObject* s) { actStdSaveExternalExecute(s); });
    // One update routine sets the enabled state of this action and of the related controls
    // together, so they cannot follow different conditions.
    actStdSaveExternal->OnUpdate = [this](Rtl::TObject*) { aclAnalysisUpdate(); };
    actReset = NewAction(this, "actReset", "Reset", [this](Rtl::TObject* s) { actResetExecute(s); });
    actShowStandards->OnExecute = [this](Rtl::TObject* s) { actShowStandardsExecute(s); };
    // Applying a call can change what the charts show, so they are drawn again once the handler
    // has finished.
    actApplyNewCall->OnExecute = [this](Rtl::TObject* s) {
        actApplyNewCallExecute(s);
        RedrawCharts();
    };
    actStdInRun->Caption = "In-run";

    // "Save as ext", "Auto Group", "In-run", "External", in this order.
    btnMultiStds->Items(0) = {"SaveExternal", "Save as ext", actStdSaveExternal};
    // The positions are fixed: UpdateStandardsButton selects items 1 to 3 by number. Items 0 and 1
    // are assigned over entries that the button already has, the other two are appended.
    btnMultiStds->Items(1) = {"Auto", "Auto Group", actStdAutoGroup};
    btnMultiStds->AddItem("Internal", "In-run", actStdInRun);
    btnMultiStds->AddItem("External", "External", actStdApplyExternal);

    dsnrMeltCurve = Rtl::New<GroupingViews::TGroupingMeltCurveDesigner>(this);
    dsnrMeltCurve->SetName("dsnrMeltCurve");
    // Both designers stay inactive until AfterInsertIntoFrame switches them on.
    dsnrMeltCurve->SetActive(false);
    dsnrMeltPeak = Rtl::New<GroupingViews::TGroupingMeltPeakDesigner>(this);
    dsnrMeltPeak->SetName("dsnrMeltPeak");
    dsnrMeltPeak->SetActive(false);
    struct TLink {
        BaseViews::TSampleObjListAwareDesigner* Designer;
        MeltPanes::TMeltPaneChart* Chart;
    };
    // Both charts get the same SelectionList, so a selection made for one holds for the other.
    for (const TLink& l : {TLink{dsnrMeltCurve, ZDMeltChart}, TLink{dsnrMeltPeak, ZDPeakChart}}) {
        BaseViews::TDesignerLink* link = l.Chart->DesignerLinks().Add();
        link->SetDesigner(l.Designer);
        link->SetSelections(SelectionList);
    }

    AnalysisObjectSource = Rtl::New<BaseViews::TEMRootObjectSource>(this);
    AnalysisObjectSource->SetName("AnalysisObjectSource");
    AnalysisObjectSource->SetMetaClassName(MeltGenoPaneKey);

    gbThresholds = Rtl::New<UiKit::TGroupBox>(this);
    gbThresholds->SetName("gbThresholds");
    gbThresholds->SetParent(sbSettings);
    gbThresholds->SetAlign(UiKit::alTop);
    gbThresholds->SetHeight(222);
    gbThresholds->SetCaption("Settings");
    // The range of 40 to 80 and the positions below are starting values; UpdateTempRange puts in
    // the limits of the analysis.
    tbefMinTemp = NewSlider(this, gbThresholds, "tbefMinTemp", "Minimum Temperature", 40.0, 80.0, 16);
    tbefMaxTemp = NewSlider(this, gbThresholds, "tbefMaxTemp", "Maximum Temperature", 40.0, 80.0, 66);
    for (TTrackbarEditFrame* frame : {tbefMinTemp, tbefMaxTemp}) frame->SetIntegerOnly(true);
    tbefMinTemp->SetPosition(45);
    tbefMaxTemp->SetPosition(75);
    tbefScore = NewSlider(this, gbThresholds, "tbefScore", "Score Threshold", 0.0, 1.0, 116);
    tbefResolution = NewSlider(this, gbThresholds, "tbefResolution", "Resolution Threshold", 0.0, 1.0, 166);
    for (TTrackbarEditFrame* frame : {tbefScore, tbefResolution}) frame->SetFormatType(BaseModel::zdfScore);
    btnReset = Rtl::New<UiKit::TButton>(this);
    btnReset->SetName("btnReset");
    btnReset->SetParent(gbThresholds);
    btnReset->SetBounds(214, 18, 52, 22);
    btnReset->SetCaption(actReset->Caption);
    // The click goes through the action, so button and action share one handler.
    btnReset->OnClick = [this](Rtl::TObject*) { actReset->Execute(); };
    gbSensitivity = Rtl::New<UiKit::TGroupBox>(this);
    gbSensitivity->SetName("gbSensitivity");
    gbSensitivity->SetParent(sbSettings);
    gbSensitivity->SetAlign(UiKit::alTop);
    gbSensitivity->SetHeight(48);
    gbSensitivity->SetCaption("Grouping");
    lblSensitivity = Rtl::New<UiKit::TLabel>(this);
    lblSensitivity->SetName("lblSensitivity");
    lblSensitivity->SetParent(gbSensitivity);
    lblSensitivity->SetBounds(8, 22, 70, 14);
    lblSensitivity->SetCaption("Sensitivity");
    cbSensitivity = Rtl::New<ViewKit::TCUIComboBox>(this);
    cbSensitivity->SetName("cbSensitivity");
    cbSensitivity->SetParent(gbSensitivity);
    cbSensitivity->SetBounds(82, 18, 100, 22);
    cbSensitivity->AddItem("Normal");
    cbSensitivity->AddItem("High");
    cbSensitivity->OnChange = [this](Rtl::TObject* s) { cbSensitivityChange(s); };

    cebMinTemp = NewBroker(this, "cebMinTemp", "MinTemp", CurMinTemp);
    cebMaxTemp = NewBroker(this, "cebMaxTemp", "MaxTemp", CurMaxTemp);
}

// Completes the wiring that needs the finished form. The threshold handlers are attached here,
// after the sliders have received their ranges, so setting up the form does not run them.
void TMeltGenoPane::AfterConstruction() {
    GroupingPanes::TBaseGroupingPane::AfterConstruction();
    // The cast holds because the class passed in is the one that InitChartDesigner is asked to
    // create.
    FFluorHistDesigner = static_cast<MeltViews::TMeltFluorHistDesigner*>(
        InitChartDesigner(&MeltViews::TMeltFluorHistDesigner::StaticClass(), "Fluorescence History", "TFluorHistChartBar"));
    AttachDesignerToChart(FFluorHistDesigner, ZDPeakChart, false);
    InitChartDesigner(dsnrMeltPeak, "Melt Peaks", "TZDChartBar");
    dsnrMeltCurve->SetSampleObjectList(SampleObjectSource());
    dsnrMeltPeak->SetSampleObjectList(SampleObjectSource());
    cebMinTemp->SetEditControl(tbefMinTemp);
    cebMaxTemp->SetEditControl(tbefMaxTemp);
    tbefScore->OnChange = [this](Rtl::TObject* s) { tbefScoreChange(s); };
    tbefResolution->OnChange = [this](Rtl::TObject* s) { tbefResolutionChange(s); };
}

// Brings the pane to life once it sits in a frame: activates the designers, prepares the analysis
// if that is still to be done, fits the layout and starts listening to the selection.
void TMeltGenoPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    GroupingPanes::TBaseGroupingPane::AfterInsertIntoFrame(manager);
    dsnrMeltCurve->SetActive(true);
    dsnrMeltPeak->SetActive(true);
    ZDMeltChart->SetActiveDesigner(dsnrMeltCurve);
    ZDPeakChart->SetActiveDesigner(dsnrMeltPeak);
    // Preparation may take a while, hence the busy cursor; the melting curves are drawn afterwards
    // because they may depend on what it produced.
    if (FAnalysis && !FAnalysis->GetPrepared()) {
        UiKit::TBusyCursor busy;
        FAnalysis->Prepare();
        dsnrMeltCurve->DisplayAllDesigns();
    }
    splSidebar->SetRestorePosition(ShownColumnsWidth(SampleTreeList));
    // The settings page must hold the sensitivity box: the sample selector gives up height, down to half the
    // sample panel.
    const int missing = gbSensitivity->Top() + gbSensitivity->Height() + 10 - tsSettings->ClientHeight();
    if (missing > 0 && pnlSampleSelectorArea) {
        // With the box ending at 270 and a page height of 240, missing is 40. A selector of 200 in
        // a panel of 300 shrinks to max(160, 150) = 160. A selector of 120 would get max(80, 150)
        // = 150, and the outer minimum keeps it at 120, so this step never enlarges it.
        const int height = std::max(pnlSampleSelectorArea->Height() - missing, pnlSamples->ClientHeight() / 2);
        pnlSampleSelectorArea->SetHeight(std::min(pnlSampleSelectorArea->Height(), height));
    }
    // Selections made before this point sent the pane no notice, so UpdateCursorVisibility is
    // called once by hand below.
    SelectionList->AddSubscriber(this);
    UpdateTempRange(tbefMinTemp);
    UpdateTempRange(tbefMaxTemp);
    UpdateCursorVisibility();
}

void TMeltGenoPane::BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) {
    // Undoes the subscription before the base takes the pane out, so no selection notice arrives
    // during removal.
    SelectionList->RemoveSubscriber(this);
    GroupingPanes::TBaseGroupingPane::BeforeRemoveFromFrame(manager);
}

// Connects the new root to everything that reads from it. An object that is no genotyping analysis
// leaves FAnalysis null and the extra controls unconnected.
void TMeltGenoPane::EMRootChanged(BaseStore::IEMRoot* object) {
    GroupingPanes::TBaseGroupingPane::EMRootChanged(object);
    FAnalysis = object ? Rtl::Supports<IMeltGenoAnalysis>(object) : nullptr;
    if (!FAnalysis) return;
    // The source gets its root before it and the brokers become active, and the refresh comes last
    // so that active brokers receive the first values.
    AnalysisObjectSource->SetEMRoot(object);
    AnalysisObjectSource->SetActive(true);
    cebMinTemp->SetActive(true);
    cebMaxTemp->SetActive(true);
    AnalysisObjectSource->Refresh();
    SetUpDesigner(dsnrMeltCurve);
    SetUpDesigner(dsnrMeltPeak);
    // Each link of this chain may be null; the history chart then gets a null program list.
    Intf<BaseModel::IExperimentDataSource> data = FAnalysis->GetExpData();
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    FFluorHistDesigner->SetProgramList(protocol ? protocol->GetPrograms().get() : nullptr);
    FFluorHistDesigner->SetAcquisitionProvider(FAnalysis->GetAcquisitionProvider().get());
    FFluorHistDesigner->SetActive(true);
}

// Counterpart of EMRootChanged. FAnalysis goes first, so handlers triggered while the rest is
// taken apart return early, and the brokers are switched off before their source loses its root.
void TMeltGenoPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    GroupingPanes::TBaseGroupingPane::EMRootChanging(newObject);
    FAnalysis = nullptr;
    cebMinTemp->SetActive(false);
    cebMaxTemp->SetActive(false);
    AnalysisObjectSource->SetEMRoot(nullptr);
    ClearDesigner(dsnrMeltCurve);
    ClearDesigner(dsnrMeltPeak);
    FFluorHistDesigner->SetActive(false);
    FFluorHistDesigner->SetProgramList(nullptr);
    FFluorHistDesigner->SetAcquisitionProvider(nullptr);
}

void TMeltGenoPane::RedrawCharts() {
    dsnrMeltCurve->DisplayAllDesigns();
    dsnrMeltPeak->DisplayAllDesigns();
}

// The second argument is true only with the edit right and in automatic grouping. Without an
// analysis the group list is null.
void TMeltGenoPane::RefreshGroups() {
    UpdateGroups(FAnalysis ? FAnalysis->GetGroups().get() : nullptr,
                 GetEditAnalysis() && FAnalysis && FAnalysis->GetStandardMode() == GroupingModel::smAutoGroup);
}

void TMeltGenoPane::ShowSettings() {
    if (FAnalysis) cbOptTemp->SetChecked(FAnalysis->GetAlgoOptimizeMeltTemp());
    UpdateScore();
    UpdateResolution();
    UpdateSensitivity();
    UpdateStandardsButton();
}

void TMeltGenoPane::DoTransferFromObject() {
    GroupingPanes::TBaseGroupingPane::DoTransferFromObject();
    // ShowSettings moves the score slider before the resolution slider, so the new score briefly
    // meets the old resolution. Going from 0.70/0.60 to 0.50/0.30, the handler would see 0.50
    // against 0.60, move the score to 0.61 and show a message. The flag makes both threshold
    // handlers return at once.
    FUpdating = true;
    try {
        RefreshGroups();
        ShowSettings();
    } catch (...) {
        // The flag must fall on this path too, or the threshold sliders would ignore the user from
        // then on.
        FUpdating = false;
        throw;
    }
    FUpdating = false;
    RedrawCharts();
    aclAnalysisUpdate();
}

void TMeltGenoPane::TemplateApplied() {
    GroupingPanes::TBaseGroupingPane::TemplateApplied();
    ShowSettings();
}

// The groups are rebuilt from the new result, and the actions that need a calculated analysis
// become available.
void TMeltGenoPane::AfterCalculation() {
    GroupingPanes::TBaseGroupingPane::AfterCalculation();
    RefreshGroups();
    aclAnalysisUpdate();
}

// Groups of an outdated result are taken away, and saving a standard or applying a call is
// disabled until the next calculation.
void TMeltGenoPane::DoCalcInvalidated() {
    GroupingPanes::TBaseGroupingPane::DoCalcInvalidated();
    ResetGroups();
    aclAnalysisUpdate();
}

void TMeltGenoPane::DoColourCompensationChanged() {
    GroupingPanes::TBaseGroupingPane::DoColourCompensationChanged();
    RedrawCharts();
}

// Covers the controls that depend on the edit right alone; those that also depend on the
// calculation or the standard mode are left to aclAnalysisUpdate.
void TMeltGenoPane::EvaluateAccessRights() {
    GroupingPanes::TBaseGroupingPane::EvaluateAccessRights();
    const bool edit = GetEditAnalysis();
    actStdApplyExternal->Enabled = edit;
    tbefScore->SetEnabled(edit);
    tbefResolution->SetEnabled(edit);
    cbSensitivity->SetEnabled(edit);
    UpdateCursorVisibility();
    aclAnalysisUpdate();
}

// Derives the enabled states afresh from the edit right, the calculation and the standard mode, so
// it can be called at any time and in any order. Without an analysis the mode is smNotSet and
// saving is off.
void TMeltGenoPane::aclAnalysisUpdate() {
    const bool edit = GetEditAnalysis();
    const bool calculated = FAnalysis && FAnalysis->GetCalculated();
    const GroupingModel::TgrStandardMode mode = FAnalysis ? FAnalysis->GetStandardMode() : GroupingModel::smNotSet;
    // The edit right stands for the base's edit action.
    actStdSaveExternal->Enabled =
        calculated && (mode == GroupingModel::smAutoGroup || mode == GroupingModel::smUseInternal) && edit;
    btnMultiStds->SetEnabled(actStdSaveExternal->Enabled || edit);
    tbefMinTemp->SetEnabled(edit);
    tbefMaxTemp->SetEnabled(edit);
    // The call selector and its button copy the state of the action, so the three agree.
    actApplyNewCall->Enabled = edit && calculated;
    cbNewCall->SetEnabled(actApplyNewCall->Enabled);
    btnApplyChange->SetEnabled(actApplyNewCall->Enabled);
}

// Called for selection notices, for changed access rights and on insertion, since any of these can
// change the answer.
void TMeltGenoPane::UpdateCursorVisibility() {
    // A chart tool is either shown and draggable or neither: it shows for a selection and the edit right.
    const bool shown = SelectionList->GetXItemSelectedCount() > 0 && GetEditAnalysis();
    CurMinTemp->Active = shown;
    CurMaxTemp->Active = shown;
}

void TMeltGenoPane::HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                          const std::string& propertyName, BaseStore::TModificationType kind) {
    GroupingPanes::TBaseGroupingPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    if (!changed || !FAnalysis) return;
    // A renamed group is reported with the group itself as the changed object, so it must be
    // caught before the test below, which lets only the analysis pass.
    if (Rtl::Supports<AnalysisModel::IGroupingGroup>(changed) && Rtl::SameText(propertyName, "name")) {
        RedrawCharts();
        return;
    }
    // Both sides are compared as IEMRoot, because pointers to different interfaces of one object
    // need not be equal.
    if (Rtl::Supports<BaseStore::IEMRoot>(FAnalysis).get() != changed) return;
    if (propertyName == "MinTemp") UpdateTempRange(tbefMinTemp);
    else if (propertyName == "MaxTemp") UpdateTempRange(tbefMaxTemp);
    else if (propertyName == "Sensitivity") UpdateSensitivity();
    else if (propertyName == "ScoreThreshold") UpdateScore();
    else if (propertyName == "ResThreshold") UpdateResolution();
    else if (propertyName == "AlgoOptimizeTemp") cbOptTemp->SetChecked(FAnalysis->GetAlgoOptimizeMeltTemp());
    else if (propertyName == "StandardMode") UpdateStandardsButton();
    else if (propertyName == "Std Invalid") {
        // This notice asks a question instead of updating a control; a yes opens the same
        // selection as the "External Stds" action.
        if (ViewKit::CUIYesNo(StdInvalidQuestion)) actStdApplyExternal->Execute();
    }
}

// Limits are rounded to whole degrees, halves to the even one by default: 40.4 and 79.6 give 40
// and 80 with a scale of 40, the width of the range. The broker is then refreshed to show its
// value within the new range, but only while active, as it has no root otherwise.
void TMeltGenoPane::UpdateTempRange(TTrackbarEditFrame* frame) {
    if (!FAnalysis) return;
    frame->SetMinValue(std::nearbyint(FAnalysis->GetMinMeltTemp()));
    frame->SetMaxValue(std::nearbyint(FAnalysis->GetMaxMeltTemp()));
    frame->SetScale(static_cast<std::int32_t>(frame->GetMaxValue() - frame->GetMinValue()));
    if (BaseViews::TCursorEditBroker* broker = frame == tbefMinTemp ? cebMinTemp : cebMaxTemp; broker->Active())
        broker->Refresh(nullptr);
}

void TMeltGenoPane::UpdateScore() {
    if (FAnalysis) tbefScore->SetPosition(FAnalysis->GetScoreThreshold());
}

void TMeltGenoPane::UpdateResolution() {
    if (FAnalysis) tbefResolution->SetPosition(FAnalysis->GetResThreshold());
}

void TMeltGenoPane::UpdateSensitivity() {
    if (!FAnalysis) return;
    // The handler is taken off while the index is set, so showing the stored value does not write
    // it back to the analysis.
    UiKit::TNotifyEvent handler = std::exchange(cbSensitivity->OnChange, nullptr);
    cbSensitivity->SetItemIndex(FAnalysis->GetSensitivity() == MeltGenoModel::gsHigh ? 1 : 0);
    cbSensitivity->OnChange = std::move(handler);
}

void TMeltGenoPane::UpdateStandardsButton() {
    const GroupingModel::TgrStandardMode mode = FAnalysis ? FAnalysis->GetStandardMode() : GroupingModel::smAutoGroup;
    // The items' own captions first: the chosen one then carries the title once.
    doMultiButtonBeforeOpen(btnMultiStds);
    // Modes other than internal and external, smNotSet included, show "Auto Group". Item 0 is a
    // command and stands for no mode.
    btnMultiStds->SetItemIndex(mode == GroupingModel::smUseInternal ? 2 : mode == GroupingModel::smUseExternal ? 3 : 1);
    btnMultiStdsAfterSelectionClose(btnMultiStds);
}

// Keeps the score strictly above the resolution; equal values are refused too. With a resolution
// of 0.60, a score of 0.55 is moved to 0.61, and that value reaches the analysis.
void TMeltGenoPane::tbefScoreChange(Rtl::TObject*) {
    if (FUpdating || !FAnalysis) return;
    const double score = tbefScore->GetPosition();
    const double resolution = tbefResolution->GetPosition();
    if (resolution >= score) {
        // Moving the slider runs this handler again, which hands the corrected value on.
        tbefScore->SetPosition(resolution + 0.01);
        ViewKit::CUIShowMessage(ThresholdOrderText);
    } else {
        FAnalysis->SetScoreThreshold(score);
    }
}

// Mirror image of tbefScoreChange: here the resolution gives way. With a score of 0.70, a
// resolution of 0.75 goes back to 0.69, and the repeated run of the handler stores it.
void TMeltGenoPane::tbefResolutionChange(Rtl::TObject*) {
    if (FUpdating || !FAnalysis) return;
    const double score = tbefScore->GetPosition();
    const double resolution = tbefResolution->GetPosition();
    if (score > resolution) {
        FAnalysis->SetResThreshold(resolution);
    } else {
        tbefResolution->SetPosition(score - 0.01);
        ViewKit::CUIShowMessage(ThresholdOrderText);
    }
}

void TMeltGenoPane::actStdApplyExternalExecute(Rtl::TObject*) {
    if (!FAnalysis) return;
    // An analysis without ISubsetAnalysis counts as having no colour compensation in the query.
    auto subset = Rtl::Supports<AnalysisModel::ISubsetAnalysis>(FAnalysis);
    Intf<GroupingModel::IGroupingStandard> standard;
    std::string error;
    if (OpenGenotypeStandard(FAnalysis->GetChannelRatio().get(), subset && subset->GetCC(), standard, error))
        FAnalysis->UseStandard(standard.get());
    else if (!error.empty())
        ViewKit::CUIShowMessage(error);
}

// Tests the same calculation and mode conditions as aclAnalysisUpdate once more, so running the
// action in another state gives a message and creates no standard.
void TMeltGenoPane::actStdSaveExternalExecute(Rtl::TObject*) {
    const GroupingModel::TgrStandardMode mode = FAnalysis ? FAnalysis->GetStandardMode() : GroupingModel::smNotSet;
    if (FAnalysis && FAnalysis->GetCalculated() &&
        (mode == GroupingModel::smAutoGroup || mode == GroupingModel::smUseInternal)) {
        Intf<GroupingModel::IGroupingStandard> standard = FAnalysis->CreateStandard();
        std::string error;
        if (!SaveGenotypeStandard(standard.get(), error) && !error.empty()) ViewKit::CUIShowMessage(error);
    } else {
        ViewKit::CUIShowMessage(CannotSaveText);
    }
    // Choosing the save command must not leave it as the button's current item, so the item of the
    // standard mode is selected again whatever the outcome.
    UpdateStandardsButton();
}

void TMeltGenoPane::actResetExecute(Rtl::TObject*) {
    if (FAnalysis) FAnalysis->ResetSettings();
}

void TMeltGenoPane::actShowStandardsExecute(Rtl::TObject*) {
    // Only the peak designer's state is toggled; the curve designer copies the result, so both
    // agree afterwards even if they differed before.
    dsnrMeltPeak->SetShowStandards(!dsnrMeltPeak->GetShowStandards());
    dsnrMeltCurve->SetShowStandards(dsnrMeltPeak->GetShowStandards());
}

void TMeltGenoPane::cbSensitivityChange(Rtl::TObject*) {
    if (!FAnalysis) return;
    // An index other than 1, including no selection, means normal sensitivity.
    FAnalysis->SetSensitivity(cbSensitivity->ItemIndex() == 1 ? MeltGenoModel::gsHigh : MeltGenoModel::gsNormal);
}

namespace {
// These two objects do their work in their constructors during static initialisation: the first
// registers the class, the second ties it to the pane key and caption.
const Rtl::TClassRegistrar RegisterMeltGenoPaneClass(TMeltGenoPane::StaticClass());
const BaseViews::TPaneClassRegistrar RegisterMeltGenoPane(UiKit::ComponentClass<TMeltGenoPane>(), MeltGenoPaneKey,
                                                  MeltGenoPaneCaption);
} // namespace

} // namespace MeltGenoPanes
