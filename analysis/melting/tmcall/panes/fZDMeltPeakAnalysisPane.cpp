/*
 * Runs the Tm calling pane: a sample table with peak columns, two charts and six edit frames for
 * manual Tm values. BuildPeakForm creates the controls, Initialize ties each frame to its cursor,
 * and CreateDisplay adds the result columns and activates the designers. The selection list and
 * the analysis are the shared state: a finished selection change loads the first selected sample's
 * Tms into the frames, and an edited frame goes through handleValueChange to the analysis, which
 * refits the selected samples. Table, selector and frames are then read again from the model.
 */
#include "analysis/melting/tmcall/panes/fZDMeltPeakAnalysisPane.h"

#include "analysis/melting/melt/views/impMeltCharts.h"
#include "analysis/melting/tmcall/intTMCalculator.h"
#include "analysis/melting/tmcall/views/MeltSampleTblBroker.h"
#include "analysis/melting/tmcall/views/uMeltComps.h"
#include "analysis/ui/impAnalysisCharts.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "platform/core/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/ViewKitDialogs.h"

namespace TmCallPanes {

using Rtl::Intf;
using TmCallModel::IEMMeltPeakAnalysis;
using TmCallModel::IMeltPeakAnalysisSample;
using TmCallModel::mamAutomatic;
using TmCallModel::mamManual;

namespace {
// The cursors' pens, peak 1 to 6 (chart colours, 0xBBGGRR); the third keeps the tool's own colour.
constexpr std::int64_t CursorColors[TEMMeltPeakPane::PeakFrames] = {0x0000FF, 0x00FF00, -1, 0x008000, 0x00FFFF, 0xFF0000};
// Indexed by a display box's Tag, 0 to 3, which is also the kind that UpdateColumns switches on;
// the order here, in BuildPeakForm and in SyncDisplayCheckBoxes must stay the same.
const char* const DisplayPrefixes[] = {"Tm", "Area", "Height", "Width"};

void SilentError(std::uint32_t number, const std::string& text) {
    if (!BaseRuntime::NelkoInstalled()) return;
    if (Intf<BaseRuntime::IErrorHandler> errors = BaseRuntime::Nelko()->GetErrorHandler())
        errors->SilentError(number, BaseRuntime::NelkoES_Error, text, 0);
}

ViewKit::TCUICheckBox* NewBox(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                              const char* caption, int left, int width) {
    auto* box = Rtl::New<ViewKit::TCUICheckBox>(owner);
    box->SetName(name);
    box->SetParent(parent);
    box->SetBounds(left, 18, width, 18);
    box->SetCaption(caption);
    box->SetChecked(false);
    return box;
}
} // namespace

TEMMeltPeakPane::TEMMeltPeakPane(Rtl::TComponent* owner) : MeltPanes::TEMBaseMeltPane(owner) { BuildPeakForm(); }

// Runs from the constructor, so it only creates controls and wires handlers that run later. The
// frames get no cursor or peak number here; Initialize does that, and SelectedDoneChanging does
// nothing until then.
void TEMMeltPeakPane::BuildPeakForm() {
    lblTitle->SetCaption(MeltPeakPaneTitle);
    SampleTreeList->Bands = {"Samples", "Melting Peaks"};

    gbDisplay = Rtl::New<UiKit::TGroupBox>(this);
    gbDisplay->SetName("gbDisplay");
    gbDisplay->SetParent(pnlSampleList);
    gbDisplay->SetAlign(UiKit::alTop);
    gbDisplay->SetHeight(42);
    gbDisplay->SetCaption("Display ");
    cbShowShoulders = NewBox(this, gbDisplay, "cbShowShoulders", "Shoulders", 6, 82);
    cbShowShoulders->OnClick = [this](Rtl::TObject* s) { actShowShouldersExecute(s); };
    cbTm = NewBox(this, gbDisplay, "cbTm", "Tm", 92, 42);
    cbPeakArea = NewBox(this, gbDisplay, "cbPeakArea", "Area", 136, 50);
    cbPeakHeight = NewBox(this, gbDisplay, "cbPeakHeight", "Height", 188, 60);
    cbPeakWidth = NewBox(this, gbDisplay, "cbPeakWidth", "Width", 250, 58);
    int tag = 0;
    for (ViewKit::TCUICheckBox* box : {cbTm, cbPeakArea, cbPeakHeight, cbPeakWidth}) {
        // Tags run 0 to 3 in list order: cbTm 0, cbPeakArea 1, cbPeakHeight 2, cbPeakWidth 3.
        // mnuDisplayClick uses them as its index.
        box->Tag = tag++;
        box->OnClick = [this](Rtl::TObject* s) { mnuDisplayClick(s); };
    }

    // The cursors lie on the peak chart; a frame shows its own when it is checked.
    for (int k = 0; k < PeakFrames; ++k) {
        auto* cursor = Rtl::New<ChartKit::TCursorTool>(this);
        cursor->SetName("curTm" + std::to_string(k + 1));
        cursor->Style = ChartKit::cssVertical;
        cursor->Active = false;
        if (CursorColors[k] >= 0) cursor->Pen.Color = static_cast<std::uint32_t>(CursorColors[k]);
        cursor->Tag = k;
        cursor->SetParentChart(ZDPeakChart);
        FCursors[static_cast<std::size_t>(k)] = cursor;
    }

    pnlSettings = Rtl::New<UiKit::TPanel>(this);
    pnlSettings->SetName("pnlSettings");
    pnlSettings->SetParent(pnlChartArea);
    pnlSettings->SetAlign(UiKit::alBottom);
    pnlSettings->SetHeight(26);
    actManualTmMethod = Rtl::New<UiKit::TAction>(this);
    actManualTmMethod->SetName("actManualTmMethod");
    actManualTmMethod->Caption = "Manual Tm Method";
    actManualTmMethod->Enabled = false;
    actManualTmMethod->SetActionList(aclAnalysis);
    actManualTmMethod->OnExecute = [this](Rtl::TObject* s) { actManualTmMethodExecute(s); };
    actManualTmMethod->OnUpdate = [this](Rtl::TObject*) { aclAnalysisUpdate(); };
    chkTmMethodManual = Rtl::New<ViewKit::TCUICheckBox>(this);
    chkTmMethodManual->SetName("chkTmMethodManual");
    chkTmMethodManual->SetParent(pnlSettings);
    chkTmMethodManual->SetBounds(8, 4, 160, 18);
    chkTmMethodManual->SetCaption(actManualTmMethod->Caption);
    chkTmMethodManual->SetEnabled(false);
    chkTmMethodManual->OnClick = [this](Rtl::TObject*) { actManualTmMethod->Execute(); };

    gbManualTm = Rtl::New<UiKit::TGroupBox>(this);
    gbManualTm->SetName("gbManualTm");
    gbManualTm->SetParent(pnlChartArea);
    gbManualTm->SetAlign(UiKit::alBottom);
    gbManualTm->SetHeight(74);
    gbManualTm->SetCaption("Manual TM");
    gbManualTm->SetVisible(false);
    // Three columns of two: 1 above 2, 3 above 4, 5 above 6.
    for (int k = 0; k < PeakFrames; ++k) {
        auto* frame = Rtl::New<TMeltPeakEditFrame>(this);
        frame->SetName("frmManualTm" + std::to_string(k + 1));
        frame->SetParent(gbManualTm);
        // Peak 4 is k = 3: column 3 / 2 = 1 gives left 148 and row 3 % 2 = 1 gives top 44, just
        // below peak 3 at left 148, top 18.
        frame->SetLeft(8 + (k / 2) * 140);
        frame->SetTop(18 + (k % 2) * 26);
        frame->OnClick = [this](Rtl::TObject* s) { frmManualTmClick(s); };
        FEditFrames[static_cast<std::size_t>(k)] = frame;
    }

    // The form's designers: the melting curves on the upper chart, the peaks on the lower one.
    MeltCurveDesigner = Rtl::New<MeltViews::TZDMeltCurveDesigner>(this);
    MeltCurveDesigner->SetName("MeltCurveDesigner");
    MeltCurveDesigner->SetActive(false);
    MeltPeakDesigner = Rtl::New<MeltViews::TZDMeltPeakDesigner>(this);
    MeltPeakDesigner->SetName("MeltPeakDesigner");
    MeltPeakDesigner->SetActive(false);
    struct TLink {
        BaseViews::TSampleObjListAwareDesigner* Designer;
        MeltPanes::TMeltPaneChart* Chart;
    };
    for (const TLink& l : {TLink{MeltCurveDesigner, ZDMeltChart}, TLink{MeltPeakDesigner, ZDPeakChart}}) {
        BaseViews::TDesignerLink* link = l.Chart->DesignerLinks().Add();
        link->SetDesigner(l.Designer);
        link->SetSelections(SelectionList);
        l.Chart->SetActiveDesigner(l.Designer);
    }
    ZDMeltChart->SetShowChartBar(true);
    ZDPeakChart->Title.Text = "Melting Peaks";
}

void TEMMeltPeakPane::AfterConstruction() {
    MeltPanes::TEMBaseMeltPane::AfterConstruction();
    FFluorHistDesigner = static_cast<MeltViews::TMeltFluorHistDesigner*>(
        InitChartDesigner(&MeltViews::TMeltFluorHistDesigner::StaticClass(), "Fluorescence History", "TFluorHistChartBar"));
    AttachDesignerToChart(FFluorHistDesigner, ZDMeltChart, false);
    FPeakDesigner = static_cast<AnalysisViews::TMeltPeakDesigner*>(
        InitChartDesigner(&AnalysisViews::TMeltPeakDesigner::StaticClass(), "Melting Peaks", "TMeltPeakChartBar"));
    AttachDesignerToChart(FPeakDesigner, ZDMeltChart, false);
    InitChartDesigner(MeltCurveDesigner, "Melting Curves", "TZDChartBar");
    InitChartDesigner(MeltPeakDesigner, "Melting Peaks", "TZDChartBar");
    if (TmCallViews::TDxMeltSampleTblBroker* broker = Broker()) {
        // The broker rebuilds the list from its entries: the designed column goes in with its entry.
        UiKit::TTreeListColumn call;
        call.Name = "tlcCall";
        call.Caption = "Call";
        call.Band = 0;
        call.ReadOnly = true;
        SampleTreeList->AddColumn(call);
        broker->PeakBand = ResultBand();
        broker->Columns.push_back("tlcCall=Call");
        broker->RebuildColumnMap();
        broker->SetSupplyHints(true);
    }
}

void TEMMeltPeakPane::Initialize() {
    MeltPanes::TEMBaseMeltPane::Initialize();
    SetdtlSamples(SampleTreeList);
    for (int k = 0; k < PeakFrames; ++k) {
        ChartKit::TCursorTool* cursor = FCursors[static_cast<std::size_t>(k)];
        cursor->SetXValue(1);
        cursor->SetYValue(1);
        TMeltPeakEditFrame* frame = FEditFrames[static_cast<std::size_t>(k)];
        frame->SetPeakNumber(k + 1);
        // From here on the frame counts as ready: SelectedDoneChanging tests the cursor of the
        // first frame before it touches any of them.
        frame->SetCursorTool(cursor);
        // The handlers come after the peak number and the cursor, so setting those up cannot start
        // a refit through handleValueChange.
        frame->OnValueChange = [this](Rtl::TObject* s, double value, TValueChangeState state) {
            handleValueChange(s, value, state);
        };
        frame->OnNeedNewTM = [this](Rtl::TObject* s, double& minimum, double& maximum) {
            HandleNeedNewTM(s, minimum, maximum);
        };
    }
    SelectionList->AddSubscriber(this);
    // Null without Nelko or a service manager. CreateDisplay reads the configuration through it to
    // decide whether the Call column shows.
    FMeltPeakService = nullptr;
    if (BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager())
            FMeltPeakService = Rtl::Supports<TmCallModel::IEMMeltPeakService>(manager->GetService(TmCallModel::IEMMeltPeakService::IID));
    SampleTreeList->OnSelectionDone = [this](UiKit::TTreeList* sender) { SelectedDoneChanging(sender); };
}

void TEMMeltPeakPane::BeforeDestruction() {
    // Cleared before the inherited teardown, so a selection change during it cannot call
    // SelectedDoneChanging on a pane that is being taken apart. The subscription made in
    // Initialize ends only after that teardown.
    SampleTreeList->OnSelectionDone = nullptr;
    MeltPanes::TEMBaseMeltPane::BeforeDestruction();
    SelectionList->RemoveSubscriber(this);
}

// Null when there is no broker or it is of another class, which is why callers test it.
// GetSampleTableBrokerClass names the class this cast expects; Samples and
// GetSampleObjectSourceClass form the same kind of pair.
TmCallViews::TDxMeltSampleTblBroker* TEMMeltPeakPane::Broker() const {
    return dynamic_cast<TmCallViews::TDxMeltSampleTblBroker*>(SampleTblBroker());
}

TmCallViews::TMeltPeakObjectSource* TEMMeltPeakPane::Samples() const {
    return dynamic_cast<TmCallViews::TMeltPeakObjectSource*>(SampleObjectSource());
}

// Asks the root for the interface on each call, so callers see the current analysis; null when
// there is no root or it is another kind of analysis.
Intf<IEMMeltPeakAnalysis> TEMMeltPeakPane::GetMeltPeakAnalysis() {
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    return root ? Rtl::Supports<IEMMeltPeakAnalysis>(root) : nullptr;
}

Rtl::TClass TEMMeltPeakPane::GetSampleObjectSourceClass() { return &TmCallViews::TMeltPeakObjectSource::StaticClass(); }

Rtl::TClass TEMMeltPeakPane::GetSampleTableBrokerClass() { return &TmCallViews::TDxMeltSampleTblBroker::StaticClass(); }

void TEMMeltPeakPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    // While the base inserts the pane, SelectedDoneChanging returns at once. The flag is cleared
    // on an exception too, otherwise the frames would stop following the selection; after success
    // one call brings them up to date.
    FInserting = true;
    try {
        MeltPanes::TEMBaseMeltPane::AfterInsertIntoFrame(manager);
    } catch (...) {
        FInserting = false;
        throw;
    }
    FInserting = false;
    SelectedDoneChanging(this);
    splSidebar->SetRestorePosition(ShownColumnsWidth(SampleTreeList));
    if (Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis()) {
        UiKit::TBusyCursor busy;
        analysis->Prepare();
    }
}

// ---- The display

void TEMMeltPeakPane::CreateDisplay() {
    TmCallViews::TDxMeltSampleTblBroker* broker = Broker();
    // A column already in the result band means an earlier call has added them, so a second run
    // adds no duplicates. Without a broker none are added.
    bool hasResults = false;
    for (int i = 0; i < SampleTreeList->ColumnCount(); ++i)
        hasResults = hasResults || SampleTreeList->Column(i).Band == ResultBand();
    if (!hasResults && broker) {
        // The caption Tm1 gives the column tlcTm1 and the broker entry tlcTm1=Tm1; the name must
        // agree in both, as it ties the entry to its column.
        auto add = [&](const std::string& caption, int width, int tag, bool centred) {
            UiKit::TTreeListColumn column;
            column.Name = "tlc" + caption;
            column.Caption = caption;
            column.Width = width;
            column.Band = ResultBand();
            column.Tag = tag;
            column.Visible = true;
            column.Centered = centred;
            column.ReadOnly = true;
            SampleTreeList->AddColumn(column);
            broker->Columns.push_back(column.Name + "=" + caption);
        };
        for (int i = 1; i <= PeakFrames; ++i) {
            const int tag = i + TmCallViews::PeakColumnTagBase;
            add(Core::Format("Tm%d", {i}), 60, tag, true);
            add(Core::Format("Area%d", {i}), 50, tag, true);
            add(Core::Format("Width%d", {i}), 60, tag, true);
            add(Core::Format("Height%d", {i}), 60, tag, true);
        }
        add("Status", 40, StatusColumnTag, false);
        // One rebuild after all 25 columns (6 peaks with 4 each, plus Status); the status column
        // is looked up by name, so it must exist first.
        broker->RebuildColumnMap();
        SetupStatusColumn(SampleTreeList->ColumnByName("tlcStatus"));
    }
    MeltPanes::TEMBaseMeltPane::CreateDisplay();
    Intf<AnalysisModel::IAcqAwareAnalysis> acq =
        GetEMRoot() ? Rtl::Supports<AnalysisModel::IAcqAwareAnalysis>(GetEMRoot()) : nullptr;
    for (AnalysisViews::TAnalysisCurveDesigner* designer :
         {static_cast<AnalysisViews::TAnalysisCurveDesigner*>(MeltCurveDesigner),
          static_cast<AnalysisViews::TAnalysisCurveDesigner*>(MeltPeakDesigner)}) {
        // Each designer gets its samples and its analysis before it is activated; the analysis is
        // passed as null when the root does not offer the interface.
        designer->SetSampleObjectList(SampleObjectSource());
        designer->SetAnalysis(acq.get());
        designer->SetActive(true);
    }
    bool showCalls = false;
    if (Intf<BaseRuntime::IService> service = Rtl::Supports<BaseRuntime::IService>(FMeltPeakService))
        if (Intf<BaseRuntime::IVodConfigFolder> config = service->GetConfiguration())
            showCalls = Rtl::SameText(config->DefaultValueByName(ShowCallsName, "false"), "true");
    const int call = SampleTreeList->ColumnByName("tlcCall");
    if (call >= 0) SampleTreeList->SetColumnVisible(call, showCalls);
    const int name = SampleTreeList->ColumnByName(tlcSampleName);
    if (name >= 0) {
        // Measured after the Call column was shown or hidden, as that changes the total. If the
        // shown columns are wider than the display group, the name column gets 145; otherwise it
        // gets the Call width plus 80, so 130 for a Call column of 50.
        const int callWidth = call >= 0 ? SampleTreeList->ColumnWidth(call) : 0;
        SampleTreeList->SetColumnWidth(name,
                                       gbDisplay->Width() < ShownColumnsWidth(SampleTreeList) ? 145 : callWidth + 80);
    }
}

void TEMMeltPeakPane::ResetDisplay() {
    MeltPanes::TEMBaseMeltPane::ResetDisplay();
    DisplayAllDesigns();
}

void TEMMeltPeakPane::DisplayAllDesigns() {
    MeltCurveDesigner->DisplayAllDesigns();
    MeltPeakDesigner->DisplayAllDesigns();
}

void TEMMeltPeakPane::RefreshSelector() {
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) {
        selector->RefreshSampleList();
        selector->CheckFilterSync();
    }
}

int TEMMeltPeakPane::SelectedXCount() { return SelectionList->GetXItemSelectedCount(); }

void TEMMeltPeakPane::EMRootChanged(BaseStore::IEMRoot* object) {
    MeltPanes::TEMBaseMeltPane::EMRootChanged(object);
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    if (!analysis) return;
    if (TmCallViews::TMeltPeakObjectSource* samples = Samples()) samples->SetAnalysis(analysis.get());
    if (TmCallViews::TDxMeltSampleTblBroker* broker = Broker()) broker->SetAnalysis(analysis.get());
    Intf<BaseModel::IExperimentDataSource> data = analysis->GetExpData();
    // Walks from the experiment data to the run's program list; a missing step makes the later
    // ones null, and the designers then get a null list.
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    FFluorHistDesigner->SetProgramList(programs.get());
    FFluorHistDesigner->SetAcquisitionProvider(analysis->GetAcquisitionProvider().get());
    FFluorHistDesigner->SetActive(true);
    FPeakDesigner->SetProgramList(programs.get());
    FPeakDesigner->SetExpData(data.get());
    FPeakDesigner->SetActive(true);
}

void TEMMeltPeakPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    MeltPanes::TEMBaseMeltPane::EMRootChanging(newObject);
    // The counterpart of EMRootChanged: table and sample source let go of the analysis, then each
    // designer is switched off before its sources are cleared, so it is not active with half of
    // them gone.
    if (TmCallViews::TDxMeltSampleTblBroker* broker = Broker()) broker->SetAnalysis(nullptr);
    if (TmCallViews::TMeltPeakObjectSource* samples = Samples()) samples->SetAnalysis(nullptr);
    FFluorHistDesigner->SetActive(false);
    FFluorHistDesigner->SetProgramList(nullptr);
    FFluorHistDesigner->SetAcquisitionProvider(nullptr);
    FPeakDesigner->SetActive(false);
    FPeakDesigner->SetProgramList(nullptr);
    FPeakDesigner->SetExpData(nullptr);
}

// ---- Transfer from the model

void TEMMeltPeakPane::DoTransferFromObject() {
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    // Checked only with the right to edit and no filter. The call below writes the box back as
    // mfNone or mfNoShoulders, so with that right another method, such as mfRelativeArea, becomes
    // mfNoShoulders.
    cbShowShoulders->SetChecked(GetEditAnalysis() && analysis && analysis->GetFilterMethod() == TmCallModel::mfNone);
    actShowShouldersExecute(cbShowShoulders);
    MeltPanes::TEMBaseMeltPane::DoTransferFromObject();
    DisplayAllDesigns();
    if (!analysis) return;
    setAnalysisMethod(analysis->GetAnalysisMethod());
    std::string errors;
    // Two errors A and B become two lines with no trailing break; an empty or missing list clears
    // the memo.
    if (Rtl::TStrings* list = analysis->GetErrorList())
        for (int i = 0; i < list->Count(); ++i) errors += (i > 0 ? "\n" : "") + list->Strings(i);
    memoErrors->SetText(errors);
    SyncDisplayCheckBoxes();
    if (analysis->GetAnalysisMethod() == mamManual) CheckManualSelection();
}

void TEMMeltPeakPane::TemplateApplied() {
    MeltPanes::TEMBaseMeltPane::TemplateApplied();
    UpdateChemistryButton();
    SyncDisplayCheckBoxes();
    if (Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis()) cbShowShoulders->SetChecked(analysis->GetShowShoulders());
    actShowShouldersExecute(cbShowShoulders);
}

void TEMMeltPeakPane::SyncDisplayCheckBoxes() {
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    if (!analysis) return;
    // All four settings are read before the loop, because mnuDisplayClick writes the box state
    // back to the analysis. The band's visibility depends on all four boxes, so it settles only
    // with the last pass.
    const bool values[] = {analysis->GetDisplayPeakTemp(), analysis->GetDisplayPeakArea(),
                           analysis->GetDisplayPeakHeight(), analysis->GetDisplayPeakWidth()};
    ViewKit::TCUICheckBox* boxes[] = {cbTm, cbPeakArea, cbPeakHeight, cbPeakWidth};
    for (int i = 0; i < 4; ++i) {
        boxes[i]->SetChecked(values[i]);
        mnuDisplayClick(boxes[i]);
    }
}

// ---- Display switches

void TEMMeltPeakPane::mnuDisplayClick(Rtl::TObject* sender) {
    auto* box = dynamic_cast<ViewKit::TCUICheckBox*>(sender);
    // The tag indexes DisplayPrefixes, so a sender that is no check box or has a tag outside 0 to
    // 3 is ignored.
    if (!box || box->Tag < 0 || box->Tag > 3) return;
    UpdateColumns(static_cast<std::int32_t>(box->Tag), DisplayPrefixes[box->Tag], box->Checked());
}

void TEMMeltPeakPane::UpdateColumns(std::int32_t kind, const std::string& prefix, bool visible) {
    MeltPanes::TEMBaseMeltPane::UpdateColumns(kind, prefix, visible);
    // Band 1 is "Melting Peaks" from BuildPeakForm; it stays visible while at least one of the
    // four boxes is checked.
    SampleTreeList->SetBandVisible(1, cbTm->Checked() || cbPeakArea->Checked() || cbPeakHeight->Checked() ||
                                          cbPeakWidth->Checked());
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    // The columns switch in any case, but the choice is stored in the analysis only with the right
    // to edit.
    if (GetEditAnalysis() && analysis) {
        switch (kind) {
        case 0: analysis->SetDisplayPeakTemp(visible); break;
        case 1: analysis->SetDisplayPeakArea(visible); break;
        case 2: analysis->SetDisplayPeakHeight(visible); break;
        case 3: analysis->SetDisplayPeakWidth(visible); break;
        default: break;
        }
    }
    if (TmCallViews::TDxMeltSampleTblBroker* broker = Broker()) broker->Refresh();
}

void TEMMeltPeakPane::actShowShouldersExecute(Rtl::TObject*) {
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    if (GetEditAnalysis() && analysis)
        analysis->SetFilterMethod(cbShowShoulders->Checked() ? TmCallModel::mfNone : TmCallModel::mfNoShoulders);
    if (TmCallViews::TDxMeltSampleTblBroker* broker = Broker()) broker->Refresh();
    RefreshSelector();
    DisplayAllDesigns();
    if (SelectedXCount() > 0) SelectedDoneChanging(this);
}

// ---- Automatic and manual method

void TEMMeltPeakPane::actManualTmMethodExecute(Rtl::TObject*) {
    setAnalysisMethod(chkTmMethodManual->Checked() ? mamManual : mamAutomatic);
}

// Stores the method and switches the controls to it: the calculation tools work only in automatic
// mode, the edit frames show only in manual mode. Both the user's click and DoTransferFromObject
// come here, so it must set the controls whatever the earlier mode was.
void TEMMeltPeakPane::setAnalysisMethod(TmCallModel::TMeltAnalysisMethod method) {
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    if (!analysis) return;
    analysis->SetAnalysisMethod(method);
    chkTmMethodManual->SetChecked(method == mamManual);
    const bool tools = GetEditAnalysis() && method == mamAutomatic;
    btnMaxPeaks->SetEnabled(tools);
    btnChemistry->SetEnabled(tools);
    actFilterCombination->Enabled = tools;
    btnFilterComb->SetEnabled(tools);
    btnMultiColorComp->SetEnabled(tools);
    if (method == mamAutomatic) {
        // Every subscriber hears a selection change.
        if (SelectionList->GetXItemCount() > 0) {
            // Item 0 is flipped and set back, so subscribers are notified while the selection ends
            // as it was. An empty list has no item 0, hence the test.
            const bool first = SelectionList->GetXItemSelected(0);
            SelectionList->SetXItemSelected(0, !first);
            SelectionList->SetXItemSelected(0, first);
        }
        gbManualTm->SetVisible(false);
        // An unchecked frame does not show its cursor, so no manual cursor stays on the peak chart
        // in automatic mode.
        for (TMeltPeakEditFrame* frame : FEditFrames) frame->SetChecked(false);
        cbShowShoulders->SetEnabled(GetEditAnalysis());
    } else {
        cbShowShoulders->SetEnabled(false);
        gbManualTm->SetVisible(true);
        // A first setting for peaks 3 to 6; if SelectedDoneChanging below runs through, it then
        // shows exactly the frames up to the maximum number of peaks.
        for (int k = 2; k < PeakFrames; ++k) FEditFrames[static_cast<std::size_t>(k)]->SetVisible(analysis->GetMaxPeaks() > 2);
        if (TmCallViews::TDxMeltSampleTblBroker* broker = Broker()) broker->Refresh();
        SelectedDoneChanging(this);
    }
}

// Clears the selection of a manual analysis after a transfer, so a later edit reaches only samples
// picked since then. BeginUpdate and EndUpdate must stay paired, so the exception path ends the
// update too.
void TEMMeltPeakPane::CheckManualSelection() {
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    if (!analysis || analysis->GetAnalysisMethod() != mamManual) return;
    SampleTreeList->BeginUpdate();
    try {
        for (std::int32_t i = SelectionList->GetXItemCount() - 1; i >= 0; --i)
            if (SelectionList->GetXItemSelected(i)) SelectionList->SetXItemSelected(i, false);
    } catch (...) {
        SampleTreeList->EndUpdate();
        throw;
    }
    SampleTreeList->EndUpdate();
    // The list tells no finished change inside its bracket: the frames follow the empty selection now.
    SelectedDoneChanging(this);
}

// Loads the frames from the first selected sample, or empties them. They are filled only in manual
// mode, with a selection and the right to include or exclude; otherwise they are disabled, zeroed
// and unchecked. The sender is ignored, so other methods call this directly.
void TEMMeltPeakPane::SelectedDoneChanging(Rtl::TObject*) {
    // Also nothing before the frames have their cursors (the inherited set-up transfers from the model first).
    if (FInserting || !FEditFrames[0]->GetCursorTool()) return;
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    TmCallViews::TMeltPeakObjectSource* samples = Samples();
    if (!analysis || !samples) return;
    const int selected = SelectedXCount();
    bool manual = analysis->GetAnalysisMethod() == mamManual && selected > 0 && GetCanIncludeExclude();
    Intf<IMeltPeakAnalysisSample> sample;
    if (manual) {
        // With several samples selected, the first one in list order supplies the values. A row
        // must exist both in the sample source and in the selection list, so the shorter of the
        // two ends the search.
        for (int row = 0; row < samples->GetRowCount() && row < SelectionList->GetXItemCount(); ++row)
            if (SelectionList->GetXItemSelected(row)) {
                sample = Rtl::Supports<IMeltPeakAnalysisSample>(samples->GetWorkObject(row));
                break;
            }
    }
    // A single excluded sample is treated like no selection. With several selected, an excluded
    // first sample is kept: its values are shown, but no frame is checked.
    if (selected == 1 && sample && !sample->GetIsIncluded()) {
        manual = false;
        sample = nullptr;
    }
    std::int32_t n = analysis->GetMaxPeaks();
    // A maximum above 10 counts without its 10: 12 becomes 2, so only frames 1 and 2 show, while 6
    // stays 6 and shows all six.
    if (n > 10) n -= 10;
    if (sample) {
        const std::vector<double> tms = sample->GetTms();
        for (int k = 0; k < PeakFrames; ++k) {
            TMeltPeakEditFrame* frame = FEditFrames[static_cast<std::size_t>(k)];
            frame->SetEnabled(manual);
            frame->SetVisible(k < n);
            frame->SetValue(static_cast<std::size_t>(k) < tms.size() ? tms[static_cast<std::size_t>(k)] : 0);
            // This comes last because it reads back the enabled state, the visibility and the
            // value just set. A value of 0 means no peak and leaves the frame unchecked.
            frame->SetChecked(sample->GetIsIncluded() && k <= sample->GetPeakCount() && frame->Enabled() &&
                              frame->Visible() && frame->GetValue() != 0);
        }
        DisplayAllDesigns();
    } else {
        for (int k = 0; k < PeakFrames; ++k) {
            TMeltPeakEditFrame* frame = FEditFrames[static_cast<std::size_t>(k)];
            frame->SetEnabled(false);
            frame->SetVisible(k < n);
            frame->SetValue(0);
            frame->SetChecked(false);
        }
    }
}

void TEMMeltPeakPane::MaxPeaksClick(Rtl::TObject* sender) {
    MeltPanes::TEMBaseMeltPane::MaxPeaksClick(sender);
    if (SelectedXCount() != 1) return;
    // The selected item must be one of the sample list's rows.
    const int rows = Samples() ? std::min(Samples()->GetRowCount(), static_cast<int>(SelectionList->GetXItemCount())) : 0;
    bool found = false;
    for (int row = 0; row < rows && !found; ++row) found = SelectionList->GetXItemSelected(row);
    // One item is selected, so not finding it means that it lies beyond the sample rows; the
    // assertion reports that.
    Rtl::Assert(found, SelectionLogicError, "fZDMeltPeakAnalysisPane");
    SelectedDoneChanging(this);
}

// ---- Manual Tm edits

void TEMMeltPeakPane::HandleNeedNewTM(Rtl::TObject* sender, double& minimum, double& maximum) {
    // The range starts as the span of the peak chart's bottom axis and is narrowed by the
    // neighbouring peaks of the first selected sample, which keeps the Tms in order. The errors
    // below are only reported; the range is still returned.
    minimum = ZDPeakChart->BottomAxis().Low();
    maximum = ZDPeakChart->BottomAxis().High();
    TmCallViews::TMeltPeakObjectSource* samples = Samples();
    auto* frame = dynamic_cast<TMeltPeakEditFrame*>(sender);
    const std::int32_t items = SelectionList->GetXItemCount();
    if (items == 0) {
        SilentError(7231, NoSamplesSelectedText);
    } else if (samples && frame) {
        const int rows = samples->GetRowCount();
        if (rows != items) SilentError(7229, OutOfSyncText);
        // Out of step, only the rows that have an item are walked.
        bool found = false;
        for (int row = 0; row < std::min(rows, static_cast<int>(items)) && !found; ++row) {
            if (!SelectionList->GetXItemSelected(row)) continue;
            found = true;
            Intf<MeltModel::IMeltAnalysisSample> sample =
                Rtl::Supports<MeltModel::IMeltAnalysisSample>(samples->GetWorkObject(row));
            const std::vector<double> tms = sample ? sample->GetTms() : std::vector<double>();
            const int length = static_cast<int>(tms.size());
            const int k = frame->GetPeakNumber() - 1;
            // With Tms 60, 70, 80 and peak 2, k is 1: the maximum becomes 80 and the minimum 60.
            // Peak 3 has no right neighbour, so its maximum stays the axis end and its minimum is
            // 70. A right neighbour of 0 is an empty slot and sets no limit. Peak 5 lies beyond
            // the list, so both axis ends stay.
            if (k < length - 1 && tms[static_cast<std::size_t>(k + 1)] > 0) maximum = tms[static_cast<std::size_t>(k + 1)];
            if (k > 0 && k < length) minimum = tms[static_cast<std::size_t>(k - 1)];
        }
        if (!found) SilentError(7230, SelectedSampleMissingText);
    }
    // Zero or negative limits become 1.0, for example when the left neighbour is an empty slot
    // with Tm 0.
    if (minimum <= 0.0001) minimum = 1.0;
    if (maximum <= 0.0001) maximum = 1.0;
}

// Turns one edited frame into a refit of the selected, included samples. The first of them
// supplies the Tm list, the frame's value replaces its own entry, and that one list goes to all
// the positions, so the other samples are refitted at the first one's Tms as well.
void TEMMeltPeakPane::handleValueChange(Rtl::TObject* sender, double value, TValueChangeState state) {
    UiKit::TBusyCursor busy;
    auto* frame = dynamic_cast<TMeltPeakEditFrame*>(sender);
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    TmCallViews::TMeltPeakObjectSource* samples = Samples();
    // Only a finished change counts; otherwise each step on the way would start a refit.
    if (state != vcsDone || SelectionList->GetXItemCount() < 1 || !frame || !analysis || !samples) return;
    std::vector<std::int32_t> positions;
    std::vector<double> tms;
    const int rows = std::min(samples->GetRowCount(), static_cast<int>(SelectionList->GetXItemCount()));
    for (int row = 0; row < rows; ++row) {
        if (!SelectionList->GetXItemSelected(row)) continue;
        Intf<MeltModel::IMeltAnalysisSample> sample =
            Rtl::Supports<MeltModel::IMeltAnalysisSample>(samples->GetWorkObject(row));
        if (!sample || !sample->GetIsIncluded()) continue;
        if (positions.empty()) {
            tms = sample->GetTms();
            const std::size_t peak = static_cast<std::size_t>(std::max(1, frame->GetPeakNumber()));
            // A new peak can lie past the end of the list: Tms 60, 70 with 85 set in frame 4
            // become 60, 70, 0, 85, where 0 marks peak 3 as absent. The lower bound of 1 above
            // keeps peak - 1 from wrapping round when a frame has no number.
            if (tms.size() < peak) tms.resize(peak, 0);
            tms[peak - 1] = value;
        }
        positions.push_back(sample->GetPosition());
    }
    if (positions.empty()) return;
    try {
        analysis->TmsChanged(positions, tms);
    } catch (const TmCallModel::EManualTMError&) {
        // Only a refit that does not match the user's values is reported here; other exceptions
        // pass on to the caller. The return skips the steps below, so table and frames are not
        // reloaded.
        ShowManualTmError(ManualTmErrorText);
        return;
    }
    if (TmCallViews::TDxMeltSampleTblBroker* broker = Broker()) broker->Refresh();
    RefreshSelector();
    // The refit may settle on a Tm other than the one entered, so the frames are read again from
    // the sample.
    SelectedDoneChanging(this);
}

void TEMMeltPeakPane::ShowManualTmError(const std::string& text) { ViewKit::CUIShowMessage(text, true); }

// A click on a frame counts as a finished change with the frame's present value, so it starts the
// same refit as an edit.
void TEMMeltPeakPane::frmManualTmClick(Rtl::TObject* sender) {
    if (auto* frame = dynamic_cast<TMeltPeakEditFrame*>(sender)) handleValueChange(sender, frame->GetValue(), vcsDone);
}

// ---- Rights and templates

void TEMMeltPeakPane::EvaluateAccessRights() {
    MeltPanes::TEMBaseMeltPane::EvaluateAccessRights();
    gbDisplay->SetEnabled(GetEditAnalysis());
    // cbShowShoulders is left out because setAnalysisMethod sets it from the edit right and the
    // method together.
    for (ViewKit::TCUICheckBox* box : {cbTm, cbPeakArea, cbPeakHeight, cbPeakWidth}) box->SetEnabled(GetEditAnalysis());
}

void TEMMeltPeakPane::aclAnalysisUpdate() {
    // Calls TEMBaseAnalysisPane directly and so passes over TEMBaseMeltPane, the direct base; the
    // filter action's state is decided below.
    AnalysisPanes::TEMBaseAnalysisPane::aclAnalysisUpdate();
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    actManualTmMethod->Enabled = analysis && analysis->GetCalculated() && GetEditAnalysis();
    chkTmMethodManual->SetEnabled(actManualTmMethod->Enabled);
    // The same condition as in setAnalysisMethod, so the update does not undo what the method
    // change has set.
    actFilterCombination->Enabled = GetEditAnalysis() && analysis && analysis->GetAnalysisMethod() == mamAutomatic;
    btnFilterComb->SetEnabled(actFilterCombination->Enabled);
}

bool TEMMeltPeakPane::CanEnableColorComp() {
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    // A missing analysis means no here, unlike in the two template tests below, which then leave
    // the answer to the base.
    return analysis && analysis->GetAnalysisMethod() == mamAutomatic;
}

// Manual mode refuses templates whatever the base allows; AllowSaveTemplate follows the same rule.
bool TEMMeltPeakPane::AllowApplyTemplate() {
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    return MeltPanes::TEMBaseMeltPane::AllowApplyTemplate() && !(analysis && analysis->GetAnalysisMethod() == mamManual);
}

bool TEMMeltPeakPane::AllowSaveTemplate() {
    Intf<IEMMeltPeakAnalysis> analysis = GetMeltPeakAnalysis();
    return MeltPanes::TEMBaseMeltPane::AllowSaveTemplate() && !(analysis && analysis->GetAnalysisMethod() == mamManual);
}

// Goes straight to TSampleAnalysisPane, so no step of TEMBaseMeltPane is run in between.
void TEMMeltPeakPane::DoColourCompensationChanged() { AnalysisPanes::TSampleAnalysisPane::DoColourCompensationChanged(); }

namespace {
const Rtl::TClassRegistrar RegisterPaneClass(TEMMeltPeakPane::StaticClass());
const BaseViews::TPaneClassRegistrar RegisterPane(UiKit::ComponentClass<TEMMeltPeakPane>(), MeltPeakPaneKey,
                                                  MeltPeakPaneCaption);
// The same class and caption are registered under a second key, so either key leads to this pane.
const BaseViews::TPaneClassRegistrar RegisterTnPane(UiKit::ComponentClass<TEMMeltPeakPane>(), TnMeltPeakPaneKey,
                                                    MeltPeakPaneCaption);
} // namespace

} // namespace TmCallPanes
