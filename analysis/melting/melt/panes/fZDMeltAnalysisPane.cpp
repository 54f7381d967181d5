/*
 * Builds and runs the common pane of the melting analyses: a sample list on the left and, right of
 * a splitter, either two stacked charts or a page of calculation errors. The controls are made in
 * the constructor, their proportions are measured in AfterConstruction, and Initialize then
 * fetches the analysis. Button clicks write to the analysis and read the value back for display.
 * The share of the height given to the upper chart is remembered, so a resize keeps the split.
 */
#include "analysis/melting/melt/panes/fZDMeltAnalysisPane.h"

#include "analysis/ui/impAnalysisCharts.h"
#include "foundation/base/threads/QblImpThreadObjects.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/samples/fSampleSelector.h"

#include <cmath>

namespace MeltPanes {

using Rtl::Intf;

namespace {
void Trace(const std::string& text) { BaseRuntime::QblImpThreadObjects::Trace(text); }

// The owner is responsible for the menu's lifetime; callers keep a plain pointer.
UiKit::TPopupMenu* SubMenu(Rtl::TComponent* owner, const std::string& name, const std::vector<std::string>& items) {
    auto* menu = Rtl::New<UiKit::TPopupMenu>(owner);
    menu->SetName(name);
    for (const std::string& item : items) menu->Add(item);
    return menu;
}

// The owner governs the chart's lifetime, the parent where it is shown; the two differ here, as
// the pane owns charts that sit on an inner panel.
TMeltPaneChart* NewChart(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::string& name) {
    auto* chart = Rtl::New<TMeltPaneChart>(owner);
    chart->SetName(name);
    chart->SetParent(parent);
    chart->Legend.Visible = false;
    return chart;
}
} // namespace

TEMBaseMeltPane::TEMBaseMeltPane(Rtl::TComponent* owner) : AnalysisPanes::TThreadedAnalysisPane(owner) {
    BuildMeltForm();
}

// Relies on pnlBody, pnlSamples and tbarTemplates, which the base constructor must have made
// already.
void TEMBaseMeltPane::BuildMeltForm() {
    lblTitle->SetCaption("Base Melting Curve Analysis");
    splSidebar = Rtl::New<ViewKit::TdfsSplitter>(this);
    splSidebar->SetName("splSidebar");
    splSidebar->SetParent(pnlBody);
    splSidebar->SetAlign(UiKit::alLeft);
    // Starts where the sample panel ends, so the splitter lies between the samples and the pages.
    splSidebar->SetLeft(pnlSamples->Left() + pnlSamples->Width());
    splSidebar->SetWidth(5);
    splSidebar->OnMoved = [this](Rtl::TObject* s) { splSidebarMoved(s); };

    pcRightSide = Rtl::New<ViewKit::TCUIPageControl>(this);
    pcRightSide->SetName("pcRightSide");
    pcRightSide->SetParent(pnlBody);
    pcRightSide->SetAlign(UiKit::alClient);
    // The order of the pages matters: memoErrorsChange selects them by number, errors as 0 and
    // charts as 1.
    tsErrors = pcRightSide->AddPage("Errors");
    tsErrors->SetName("tsErrors");
    tsCharts = pcRightSide->AddPage("Charts");
    tsCharts->SetName("tsCharts");
    // With no tab height the user sees no tabs, so the page is chosen by code alone, starting with
    // the charts.
    pcRightSide->SetTabHeight(0);
    pcRightSide->SetActivePageIndex(1);

    lblErrors = Rtl::New<UiKit::TLabel>(this);
    lblErrors->SetName("lblErrors");
    lblErrors->SetParent(tsErrors);
    lblErrors->SetAlign(UiKit::alTop);
    lblErrors->SetCaption("Calculation Errors:");
    memoErrors = Rtl::New<AnalysisPanes::TCUIMemo>(this);
    memoErrors->SetName("memoErrors");
    memoErrors->SetParent(tsErrors);
    memoErrors->SetAlign(UiKit::alClient);
    memoErrors->SetReadOnly(true);
    memoErrors->OnChange = [this](Rtl::TObject* s) { memoErrorsChange(s); };

    pnlChartArea = Rtl::New<UiKit::TPanel>(this);
    pnlChartArea->SetName("pnlChartArea");
    pnlChartArea->SetParent(tsCharts);
    pnlChartArea->SetAlign(UiKit::alClient);
    ZDMeltChart = NewChart(this, pnlChartArea, "ZDMeltChart");
    ZDMeltChart->SetAlign(UiKit::alTop);
    ZDMeltChart->SetHeight(200);
    ZDMeltChart->Title.Text = "Melting Curves";
    ZDMeltChart->BottomAxis().Title.Text = AnalysisViews::TemperatureAxisTitle;
    ZDMeltChart->LeftAxis().Title.Text = "Fluorescence";
    ZDMeltChart->LeftAxis().ValueFormat = "0.000";
    dfsSplitter1 = Rtl::New<ViewKit::TdfsSplitter>(this);
    dfsSplitter1->SetName("dfsSplitter1");
    dfsSplitter1->SetParent(pnlChartArea);
    dfsSplitter1->SetAlign(UiKit::alTop);
    // Matches the chart's starting height of 200, which puts the splitter directly below it.
    dfsSplitter1->SetTop(200);
    dfsSplitter1->SetHeight(5);
    dfsSplitter1->OnMoved = [this](Rtl::TObject* s) { dfsSplitter1Moved(s); };
    ZDPeakChart = NewChart(this, pnlChartArea, "ZDPeakChart");
    ZDPeakChart->SetAlign(UiKit::alClient);

    btnMaxPeaks = Rtl::New<ViewKit::TZtCUIButtonBig>(this);
    btnMaxPeaks->SetName("btnMaxPeaks");
    btnMaxPeaks->SetParent(tbarTemplates);
    btnMaxPeaks->SetBounds(352, 4, 108, 36);
    btnMaxPeaks->SetCaption(MaxPeaksTwoCaption);
    btnMaxPeaks->OnClick = [this](Rtl::TObject* s) { MaxPeaksClick(s); };
    btnChemistry = Rtl::New<AnalysisPanes::TZtCUIMultiButton>(this);
    btnChemistry->SetName("btnChemistry");
    btnChemistry->SetParent(tbarTemplates);
    btnChemistry->SetBounds(464, 4, 108, 36);
    // The items must follow the ordinals of TMeltChemistryType, because the item index is cast to
    // the chemistry and back.
    btnChemistry->AddItem("miTwinmark", "Twinmark|Format");
    btnChemistry->AddItem("miSybrGreen", "SYBR Green I|Format");
    btnChemistry->AddItem("miSolomark", "Solomark|Format");
    btnChemistry->OnClick = [this](Rtl::TObject* s) { btnChemistryClick(s); };

    // The axis menu's entries are offered without actions behind them.
    AxisPopupMenu = Rtl::New<UiKit::TPopupMenu>(this);
    AxisPopupMenu->SetName("AxisPopupMenu");
    for (const char* entry : {"Y-Axis", "X-Axis", "Channel", "-", "Properties"}) AxisPopupMenu->Add(entry);
    miYAxis = SubMenu(this, "miYAxis", {"Temperature", "Fluorecense"});
    miXAxis = SubMenu(this, "miXAxis", {"Temperature", "Cycles", "Time"});
    miChannel = SubMenu(this, "miChannel", {"Numerator", "Denominator"});
    miNumerator = SubMenu(this, "miNumerator", {"F1", "F2", "F3", "F4", "F5", "F6"});
    miDenominator = SubMenu(this, "miDenominator", {"F1", "F2", "F3", "F4", "F5", "F6"});
}

// Records the starting proportion of the layout. A chart 200 high in an area of 500 gives a share
// of 0.4; an area without height gives 0 and avoids the division.
void TEMBaseMeltPane::AfterConstruction() {
    AnalysisPanes::TThreadedAnalysisPane::AfterConstruction();
    const int width = Width();
    FRightSideShare = width > 0 ? static_cast<double>(pnlChartArea->Width()) / width : 0;
    const int area = pnlChartArea->Height();
    FMeltChartShare = area > 0 ? static_cast<double>(ZDMeltChart->Height()) / area : 0;
    FResultBand = 1;
}

void TEMBaseMeltPane::Initialize() {
    AnalysisPanes::TThreadedAnalysisPane::Initialize();
    // Stays null without a root object or when the root is no melt analysis, which is why the
    // handlers test it before use.
    FAnalysis = GetEMRoot() ? Rtl::Supports<MeltModel::IEMBaseMeltAnalysis>(GetEMRoot()) : nullptr;
}

void TEMBaseMeltPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    AnalysisPanes::TThreadedAnalysisPane::AfterInsertIntoFrame(manager);
    const int selector = GetSelector() ? GetSelector()->Width() : pnlSamples->Width();
    // The pages get what the selector and splitter leave: 1000 wide with a selector of 250 and a
    // splitter of 5 gives 745. A frame that is too narrow gives 0, not a negative width.
    pcRightSide->SetWidth(std::max(0, ClientWidth() - selector - splSidebar->Width()));
}

void TEMBaseMeltPane::Resized() {
    AnalysisPanes::TThreadedAnalysisPane::Resized();
    // Skipped while either control is null. Otherwise the stored share sets the height: 0.4 of an
    // area of 650 gives 260.
    if (ZDMeltChart && pnlChartArea)
        ZDMeltChart->SetHeight(static_cast<int>(std::lround(pnlChartArea->Height() * FMeltChartShare)));
}

void TEMBaseMeltPane::FrameResize(Rtl::TObject* sender) {
    AnalysisPanes::TThreadedAnalysisPane::FrameResize(sender);
    ZDMeltChart->SetHeight(static_cast<int>(std::lround(pnlChartArea->Height() * FMeltChartShare)));
}

// Takes over the split the user has dragged, so later resizes scale from it; 300 of 600 becomes
// 0.5. An area without height leaves the old share in place.
void TEMBaseMeltPane::dfsSplitter1Moved(Rtl::TObject*) {
    const int area = pnlChartArea->Height();
    if (area > 0) FMeltChartShare = static_cast<double>(ZDMeltChart->Height()) / area;
}

void TEMBaseMeltPane::splSidebarMoved(Rtl::TObject*) {
    const int width = Width();
    if (width > 0) FRightSideShare = static_cast<double>(pnlChartArea->Width()) / width;
}

void TEMBaseMeltPane::CreateDisplay() {
    AnalysisPanes::TThreadedAnalysisPane::CreateDisplay();
    if (!FdtlSamples) return;
    FdtlSamples->BeginUpdate();
    try {
        ResetDisplay();
        // Comes after the reset, so that all rows present at that point start out selected.
        for (int row = 0; row < FdtlSamples->NodeCount(); ++row) FdtlSamples->SetRowSelected(row, true);
        Trace("GUI: CreateDisplay: setup done");
    } catch (...) {
        // Closes the update bracket before passing the exception on, or the list would stay
        // locked.
        FdtlSamples->EndUpdate();
        throw;
    }
    Trace("GUI: CreateDisplay --> dtlSamples.Refresh");
    // Still inside the update bracket, which closes just below.
    FdtlSamples->Refresh();
    Trace("GUI: CreateDisplay --> dtlSamples.EndUpdate");
    FdtlSamples->EndUpdate();
    Trace("GUI: CreateDisplay Done....");
}

void TEMBaseMeltPane::ResetDisplay() {
    Trace("GUI: ResetDisplay");
    AnalysisPanes::TThreadedAnalysisPane::ResetDisplay();
}

void TEMBaseMeltPane::DoTransferFromObject() {
    AnalysisPanes::TThreadedAnalysisPane::DoTransferFromObject();
    // The base has taken over its part by now; both buttons then show the state of the analysis.
    CheckMaxPeaks();
    UpdateChemistryButton();
}

void TEMBaseMeltPane::TemplateApplied() {
    AnalysisPanes::TThreadedAnalysisPane::TemplateApplied();
    CheckMaxPeaks();
}

void TEMBaseMeltPane::MaxPeaksClick(Rtl::TObject*) {
    if (!FAnalysis) return;
    // Toggles between the two permitted limits: 2 becomes 6, and anything else becomes 2. The
    // setter announces the change and invalidates the calculation.
    FAnalysis->SetMaxPeaks(FAnalysis->GetMaxPeaks() == 2 ? 6 : 2);
    CheckMaxPeaks();
}

void TEMBaseMeltPane::CheckMaxPeaks() {
    // The caption for six peaks needs an analysis set to exactly 6; a missing analysis shows the
    // one for two.
    btnMaxPeaks->SetCaption(FAnalysis && FAnalysis->GetMaxPeaks() == 6 ? MaxPeaksSixCaption : MaxPeaksTwoCaption);
}

void TEMBaseMeltPane::btnChemistryClick(Rtl::TObject*) {
    const int index = btnChemistry->ItemIndex();
    // The range test keeps an index such as -1, with nothing selected, from being cast to a
    // chemistry.
    if (FAnalysis && index >= MeltModel::mcNormal && index <= MeltModel::mcSolomark)
        FAnalysis->SetChemistryType(static_cast<MeltModel::TMeltChemistryType>(index));
    // Reads the value back even when nothing was set, so the button returns to the chemistry in
    // force.
    UpdateChemistryButton();
}

void TEMBaseMeltPane::UpdateChemistryButton() {
    if (FAnalysis) btnChemistry->SetItemIndex(static_cast<int>(FAnalysis->GetChemistryType()));
}

void TEMBaseMeltPane::EvaluateAccessRights() {
    AnalysisPanes::TThreadedAnalysisPane::EvaluateAccessRights();
    // Both settings invalidate the calculation, so they are open only to users who may edit the
    // analysis.
    btnMaxPeaks->SetEnabled(GetEditAnalysis());
    btnChemistry->SetEnabled(GetEditAnalysis());
}

void TEMBaseMeltPane::memoErrorsChange(Rtl::TObject*) {
    // The memo's text alone decides the page: any text brings up the errors, and clearing it
    // brings back the charts.
    pcRightSide->SetActivePageIndex(memoErrors->Text().empty() ? 1 : 0);
}

// Hidden columns don't count, and a null list has width 0.
int TEMBaseMeltPane::ShownColumnsWidth(UiKit::TTreeList* list) {
    int width = 0;
    if (list)
        for (int i = 0; i < list->ColumnCount(); ++i)
            if (list->ColumnShown(i)) width += list->ColumnWidth(i);
    return width;
}

// Shows or hides the columns whose caption starts with the prefix and lets the splitter follow if
// it sat exactly at the columns' edge. With 300 of columns and the splitter at 300, showing two
// columns of 40 moves it to 380; a splitter the user had put at 250 stays there.
void TEMBaseMeltPane::UpdateColumns(std::int32_t, const std::string& prefix, bool visible) {
    if (!FdtlSamples) return;
    const int before = ShownColumnsWidth(FdtlSamples);
    const int position = splSidebar->Position();
    const bool hugging = position == before;
    // A maximized splitter keeps its place, but if it would return to the old edge, its restore
    // position is moved to the new one. Both tests need the width from before the change, so they
    // come ahead of the loop.
    const bool restoring = position == splSidebar->MaximizedPosition() && before == splSidebar->RestorePosition();
    // An empty prefix matches every column.
    for (int i = 0; i < FdtlSamples->ColumnCount(); ++i)
        if (FdtlSamples->Column(i).Caption.rfind(prefix, 0) == 0) FdtlSamples->SetColumnVisible(i, visible);
    const int after = ShownColumnsWidth(FdtlSamples);
    if (restoring) splSidebar->SetRestorePosition(after);
    if (hugging) splSidebar->SetPosition(after);
}

namespace {
// Built during static initialisation, so both classes are registered as soon as the module is
// loaded.
const Rtl::TClassRegistrar RegisterMeltPanes[] = {
    Rtl::TClassRegistrar(TMeltPaneChart::StaticClass()),
    Rtl::TClassRegistrar(TEMBaseMeltPane::StaticClass()),
};
} // namespace

} // namespace MeltPanes
