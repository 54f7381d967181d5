/*
 * Builds the grouping pane on top of the melt pane and keeps it in step with the analysis: result
 * columns, group frames, manual calls, standard mode and the temperature option. Construction
 * makes the controls, AfterConstruction binds the columns and collects the frames, and Initialize
 * fills them from the analysis. User actions write to the analysis or its samples, and
 * HandleAnalysisChanged brings reported changes back into the controls. The order of the group
 * list is shared by the frames, the colours and the call combo, whose entry 0 stands for the
 * automatic call.
 */
#include "analysis/melting/grouping/panes/fGroupingAnalysisPane.h"

#include "analysis/melting/grouping/views/impGroupingComps.h"
#include "analysis/ui/impAnalysisCharts.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/viewkit/ViewKitDialogs.h"

namespace GroupingPanes {

using GroupingModel::IGroupingAnalysis;
using Rtl::Intf;

namespace {
// The action is owned by the pane and listed in the given action list. An empty execute is
// allowed: actShowStandards is made without a handler.
UiKit::TAction* NewAction(TBaseGroupingPane* pane, UiKit::TActionList* list, const char* name, const char* caption,
                          UiKit::TNotifyEvent execute) {
    auto* action = Rtl::New<UiKit::TAction>(pane);
    action->SetName(name);
    action->Caption = caption;
    action->SetActionList(list);
    action->OnExecute = std::move(execute);
    return action;
}

// The colours of the analysis' group filter, in group order.
std::vector<std::int32_t> GroupColors(IGroupingAnalysis* analysis) {
    // Only the first filter controller is asked. Without an analysis, a source or a controller the
    // result is empty, and UpdateGroups then leaves the frames' colours as they are.
    Intf<AnalysisModel::IAnalysisFilterControllerSource> source =
        analysis ? Rtl::Supports<AnalysisModel::IAnalysisFilterControllerSource>(analysis) : nullptr;
    Intf<AnalysisModel::IAnalysisFilterController> filter = source && source->GetCount() > 0 ? source->GetItems(0) : nullptr;
    return filter ? filter->GetColors() : std::vector<std::int32_t>();
}
} // namespace

// The form is built in the constructor's body because it hangs its controls on members of the base
// pane, such as pnlSampleList, tsCharts and tbarTemplates.
TBaseGroupingPane::TBaseGroupingPane(Rtl::TComponent* owner) : MeltPanes::TEMBaseMeltPane(owner) { BuildGroupingForm(); }

void TBaseGroupingPane::BuildGroupingForm() {
    lblTitle->SetCaption(GroupingPaneTitle);
    SampleTreeList->Bands = {"Samples", "Results"};

    pcSamples = Rtl::New<ViewKit::TCUIPageControl>(this);
    pcSamples->SetName("pcSamples");
    pcSamples->SetParent(pnlSampleList);
    pcSamples->SetAlign(UiKit::alClient);
    tsResults = pcSamples->AddPage("Results");
    tsResults->SetName("tsResults");
    tsEdit = pcSamples->AddPage("Groups");
    tsEdit->SetName("tsEdit");
    tsEdit->OnResize = [this](Rtl::TObject* s) { tsEditResize(s); };
    tsSettings = pcSamples->AddPage("Settings");
    tsSettings->SetName("tsSettings");
    // The names matter: AfterConstruction finds the frames by them. They stay hidden until
    // UpdateGroups has a group for them.
    for (int i = 1; i <= GroupFrameCount; ++i) {
        auto* frame = Rtl::New<TGroupFrame>(this);
        frame->SetName("frmGroup" + std::to_string(i));
        frame->SetParent(tsEdit);
        frame->Tag = i;
        // Three frames share a row: 1 to 3 at 4, 4 to 6 at 36. Left and width come from
        // tsEditResize.
        frame->SetTop(4 + ((i - 1) / 3) * 32);
        frame->SetVisible(false);
    }
    sbSettings = Rtl::New<UiKit::TPanel>(this);
    sbSettings->SetName("sbSettings");
    sbSettings->SetParent(tsSettings);
    sbSettings->SetAlign(UiKit::alClient);
    gbTemp = Rtl::New<UiKit::TGroupBox>(this);
    gbTemp->SetName("gbTemp");
    gbTemp->SetParent(sbSettings);
    gbTemp->SetAlign(UiKit::alTop);
    gbTemp->SetHeight(48);
    gbTemp->SetCaption("Temperature Range");
    cbOptTemp = Rtl::New<ViewKit::TCUICheckBox>(this);
    cbOptTemp->SetName("cbOptTemp");
    cbOptTemp->SetParent(gbTemp);
    cbOptTemp->SetBounds(8, 20, 180, 18);
    cbOptTemp->SetCaption("Auto Temperature Range");
    cbOptTemp->OnClick = [this](Rtl::TObject* s) { cbOptTempClick(s); };

    // The actions are made before the buttons and check boxes below, which take their captions
    // from them or are handed them as items.
    actApplyNewCall = NewAction(this, aclAnalysis, "actApplyNewCall", "Apply",
                                [this](Rtl::TObject* s) { actApplyNewCallExecute(s); });
    actStdAutoGroup = NewAction(this, aclAnalysis, "actStdAutoGroup", "Auto Group",
                                [this](Rtl::TObject* s) { actStdAutoGroupExecute(s); });
    actStdInRun = NewAction(this, aclAnalysis, "actStdInRun", "In Run", [this](Rtl::TObject* s) { actStdInRunExecute(s); });
    actShowStandards = NewAction(this, aclAnalysis, "actShowStandards", "Show Standards", nullptr);

    pnlNewCall = Rtl::New<UiKit::TPanel>(this);
    pnlNewCall->SetName("pnlNewCall");
    pnlNewCall->SetParent(tsCharts);
    pnlNewCall->SetAlign(UiKit::alBottom);
    pnlNewCall->SetHeight(30);
    lblNewCall = Rtl::New<UiKit::TLabel>(this);
    lblNewCall->SetName("lblNewCall");
    lblNewCall->SetParent(pnlNewCall);
    lblNewCall->SetBounds(8, 8, 56, 14);
    lblNewCall->SetCaption("New Call");
    cbNewCall = Rtl::New<ViewKit::TCUIComboBox>(this);
    cbNewCall->SetName("cbNewCall");
    cbNewCall->SetParent(pnlNewCall);
    cbNewCall->SetBounds(66, 4, 120, 22);
    btnApplyChange = Rtl::New<UiKit::TButton>(this);
    btnApplyChange->SetName("btnApplyChange");
    btnApplyChange->SetParent(pnlNewCall);
    btnApplyChange->SetBounds(192, 3, 64, 24);
    btnApplyChange->SetCaption(actApplyNewCall->Caption);
    btnApplyChange->OnClick = [this](Rtl::TObject*) { actApplyNewCall->Execute(); };
    cbShowStandards = Rtl::New<ViewKit::TCUICheckBox>(this);
    cbShowStandards->SetName("cbShowStandards");
    cbShowStandards->SetParent(pnlNewCall);
    cbShowStandards->SetBounds(270, 6, 120, 18);
    cbShowStandards->SetCaption(actShowStandards->Caption);
    // Checked is copied before Execute, so that a handler reading the action sees the new state.
    cbShowStandards->OnClick = [this](Rtl::TObject*) {
        actShowStandards->Checked = cbShowStandards->Checked();
        actShowStandards->Execute();
    };

    btnMultiStds = Rtl::New<AnalysisPanes::TZtCUIMultiButton>(this);
    btnMultiStds->SetName("btnMultiStds");
    btnMultiStds->SetParent(tbarTemplates);
    btnMultiStds->SetBounds(576, 4, 108, 36);
    btnMultiStds->AddItem("Auto", "Auto Group", actStdAutoGroup);
    btnMultiStds->AddItem("Internal", "In Run", actStdInRun);
    btnMultiStds->OnBeforeSelectionOpen = [this](Rtl::TObject* s) { doMultiButtonBeforeOpen(s); };
    btnMultiStds->OnAfterSelectionClose = [this](Rtl::TObject* s) { btnMultiStdsAfterSelectionClose(s); };
    // A click runs the action of the item now selected; an index below 0 or an item without an
    // action does nothing.
    btnMultiStds->OnClick = [this](Rtl::TObject*) {
        const int index = btnMultiStds->ItemIndex();
        if (index >= 0 && btnMultiStds->Items(index).Action) btnMultiStds->Items(index).Action->Execute();
    };
}

void TBaseGroupingPane::AfterConstruction() {
    MeltPanes::TEMBaseMeltPane::AfterConstruction();
    // Without a broker the pane gets no result columns at all.
    if (BaseViews::TDxSampleAwareTblBroker* broker = SampleTblBroker()) {
        // The broker rebuilds the list from its entries: the designed columns go in with theirs.
        auto column = [this](const char* name, const char* caption, int width, bool centred) {
            UiKit::TTreeListColumn c;
            c.Name = name;
            c.Caption = caption;
            c.Width = width;
            c.Band = 1;
            c.ReadOnly = true;
            c.Centered = centred;
            SampleTreeList->AddColumn(c);
        };
        column("tlcGroupName", "Group", 60, true);
        column("tlcScore", "Score", 50, false);
        column("tlcRes", "Res", 50, false);
        column("tlcStatus", "Status", 40, false);
        // Each entry pairs a column name with the sample property it shows. The left side must
        // match a name added above.
        for (const char* binding : {"tlcGroupName=GroupName", "tlcScore=Score", "tlcRes=Resolution",
                                    "tlcStatus=ManualGroupDisplay"})
            broker->Columns.push_back(binding);
        // The map is rebuilt after the last binding is in, and the status column is fetched by
        // name only then, so it is the column of the rebuilt list that gets set up.
        broker->RebuildColumnMap();
        SetupStatusColumn(SampleTreeList->ColumnByName("tlcStatus"));
        broker->SetSupplyHints(true);
    }
    // Until this loop has run the frame pointers are null, so UpdateGroups and ResetGroups must
    // not be called earlier.
    for (int i = 1; i <= GroupFrameCount; ++i)
        FGroupFrames[static_cast<std::size_t>(i - 1)] = dynamic_cast<TGroupFrame*>(FindComponent("frmGroup" + std::to_string(i)));
}

void TBaseGroupingPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    MeltPanes::TEMBaseMeltPane::AfterInsertIntoFrame(manager);
    // Restoring the sidebar fits the sample list to its columns.
    splSidebar->SetRestorePosition(ShownColumnsWidth(SampleTreeList));
}

// Group names can be edited only with the edit right and in auto group mode; in any other mode, or
// without an analysis, the frames are read-only.
bool TBaseGroupingPane::CanEditGroups() {
    Intf<IGroupingAnalysis> analysis = GetGroupingAnalysis();
    return GetEditAnalysis() && analysis && analysis->GetStandardMode() == GroupingModel::smAutoGroup;
}

void TBaseGroupingPane::Initialize() {
    MeltPanes::TEMBaseMeltPane::Initialize();
    SetdtlSamples(SampleTreeList);
    // The sample list moves onto the Results page, beside the pages for groups and settings.
    SampleTreeList->SetParent(tsResults);
    SampleTreeList->SetAlign(UiKit::alClient);
    // Each item is selected once so that its action gets the composed caption that closing the
    // selection would give it. The last item stays selected.
    for (int i = 0; i < btnMultiStds->ItemCount(); ++i) {
        btnMultiStds->SetItemIndex(i);
        btnMultiStdsAfterSelectionClose(btnMultiStds);
    }
    Intf<IGroupingAnalysis> analysis = GetGroupingAnalysis();
    UpdateGroups(analysis ? analysis->GetGroups().get() : nullptr, CanEditGroups());
    pcSamples->SetActivePageIndex(0);
}

void TBaseGroupingPane::EvaluateAccessRights() {
    MeltPanes::TEMBaseMeltPane::EvaluateAccessRights();
    const bool edit = GetEditAnalysis();
    actStdAutoGroup->Enabled = edit;
    actStdInRun->Enabled = edit;
    actShowStandards->Enabled = edit;
    cbOptTemp->SetEnabled(edit);
    // The frames' read-only state depends on the edit right, so the groups are shown again
    // whenever the rights are evaluated.
    Intf<IGroupingAnalysis> analysis = GetGroupingAnalysis();
    UpdateGroups(analysis ? analysis->GetGroups().get() : nullptr, CanEditGroups());
}

// The cast result is kept until EMRootChanged drops it. A root that is no grouping analysis yields
// null and is tried again on the next call.
Intf<IGroupingAnalysis> TBaseGroupingPane::GetGroupingAnalysis() {
    if (!FGroupingAnalysis && GetEMRoot()) FGroupingAnalysis = Rtl::Supports<IGroupingAnalysis>(GetEMRoot());
    return FGroupingAnalysis;
}

void TBaseGroupingPane::EMRootChanged(BaseStore::IEMRoot* object) {
    MeltPanes::TEMBaseMeltPane::EMRootChanged(object);
    // Cleared after the base call, so that an analysis cached while the base handled the change is
    // dropped as well. The next GetGroupingAnalysis casts the new root.
    FGroupingAnalysis = nullptr;
}

Rtl::TClass TBaseGroupingPane::GetSampleObjectSourceClass() { return &GroupingViews::TGroupSampleObjectSource::StaticClass(); }

Rtl::TClass TBaseGroupingPane::GetSampleTableBrokerClass() { return &BaseViews::TColumnHighlightTableBroker::StaticClass(); }

// Rebuilds the call combo and the frames together. With 6 groups, 2 of them fixed, and canEdit
// set, groups 1 to 4 are editable and 5 and 6 read-only, as far as there are frames for them.
void TBaseGroupingPane::UpdateGroups(BaseStore::IEMList* groups, bool canEdit) {
    cbNewCall->Clear();
    const std::int32_t count = groups ? groups->GetCount() : 0;
    const std::int32_t editable = count - GetNumFixedGroups();
    // Fewer than two groups leave nothing to choose between: the combo stays empty, without even
    // the automatic entry, and all frames are hidden.
    if (count < 2) {
        for (std::int32_t p = 1; p <= std::min(count, GroupFrameCount); ++p) GetGroupFrame(p)->SetVisible(false);
    } else {
        cbNewCall->AddItem(AutoCallText);
        const std::vector<std::int32_t> colors = GroupColors(GetGroupingAnalysis().get());
        // The loop runs over all groups, not just those with a frame, so a group beyond
        // GroupFrameCount can still be chosen as a call. Group p lands at combo index p, after the
        // automatic entry at 0.
        for (std::int32_t p = 1; p <= count; ++p) {
            Intf<BaseStore::IEMRoot> group = groups->GetItems(p - 1);
            if (p <= GroupFrameCount) {
                TGroupFrame* frame = GetGroupFrame(p);
                frame->SetGroup(Rtl::Supports<AnalysisModel::IGroupingGroup>(group).get());
                frame->SetGroupList(groups);
                if (static_cast<std::size_t>(p - 1) < colors.size())
                    frame->SetGroupColor(static_cast<UiKit::TColor>(colors[static_cast<std::size_t>(p - 1)]));
                frame->SetCanEdit(p <= editable && canEdit);
                frame->SetVisible(true);
            }
            cbNewCall->AddItem(GroupName(group.get()));
        }
    }
    for (std::int32_t p = std::max(count, 0) + 1; p <= GroupFrameCount; ++p) GetGroupFrame(p)->SetVisible(false);
}

// Rebuilds the combo alone, for a changed group name. The frames are left untouched, so an edit
// the user is typing in is not disturbed. The automatic entry is added even for a null list.
void TBaseGroupingPane::SetupNewCallCombo(BaseStore::IEMList* groups) {
    cbNewCall->Clear();
    cbNewCall->AddItem(AutoCallText);
    for (std::int32_t i = 0; groups && i < groups->GetCount(); ++i) cbNewCall->AddItem(GroupName(groups->GetItems(i).get()));
}

// Takes the groups out of the frames and empties their names; visibility and edit state stay as
// they are.
void TBaseGroupingPane::ResetGroups() {
    for (TGroupFrame* frame : FGroupFrames) frame->SetGroup(nullptr);
}

void TBaseGroupingPane::tsEditResize(Rtl::TObject*) {
    const int w = tsEdit->ClientWidth();
    // The 7 is a left margin of 4, two gaps of 1 and 1 at the right. A page width of 307 gives
    // columns of 100 at 4, 105 and 206. As the column follows from the child order, the page
    // should hold nothing but the frames.
    const int width = (w - 7) / 3;
    for (int i = 0; i < tsEdit->ControlCount(); ++i) {
        tsEdit->Controls(i)->SetWidth(width);
        tsEdit->Controls(i)->SetLeft((i % 3) * (width + 1) + 4);
    }
}

bool TBaseGroupingPane::AskProtection(const std::string& question) { return ViewKit::CUIYesNo(question); }

// Gives the selected samples the group chosen in the combo as their manual group. Nothing happens
// without an analysis, a source, a selected row or a chosen entry.
void TBaseGroupingPane::ApplyGroupEdit() {
    Intf<IGroupingAnalysis> analysis = GetGroupingAnalysis();
    BaseViews::TEMListObjectSource* source = SampleObjectSource();
    const int k = cbNewCall->ItemIndex();
    if (!analysis || !source || SelectionList->GetXItemSelectedCount() == 0 || k < 0) return;
    const GroupingModel::TgrStandardMode mode = analysis->GetStandardMode();
    // In the internal and external standard modes the controls among the selected samples keep
    // their group; in the other modes they are changed like the rest.
    const bool protect = mode == GroupingModel::smUseInternal || mode == GroupingModel::smUseExternal;
    // Null for a row that is not selected or whose object is no grouping sample, so both loops
    // below can skip it with one test.
    auto selectedSample = [&](int row) -> Intf<GroupingModel::IGroupingSample> {
        if (!SelectionList->GetXItemSelected(row)) return nullptr;
        return Rtl::Supports<GroupingModel::IGroupingSample>(source->GetWorkObject(row));
    };
    if (protect)
        for (int row = 0; row < source->GetRowCount(); ++row)
            if (Intf<GroupingModel::IGroupingSample> sample = selectedSample(row); sample && sample->GetIsControl()) {
                // One selected control is enough to ask, and the question comes once. A refusal
                // cancels the whole edit, for the other samples too; it is asked before any update
                // begins, so returning here leaves nothing to undo.
                if (!AskProtection(ProtectionQuestion)) return;
                break;
            }
    Intf<BaseStore::IEMList> samples = Rtl::Supports<BaseStore::IEMList>(analysis->GetSampleList());
    // The source and the sample list are both held in an update while the groups are set. Each
    // BeginUpdate needs its EndUpdate, which is why the catch block ends both before it rethrows.
    source->BeginUpdate();
    if (samples) samples->BeginUpdate();
    try {
        Intf<AnalysisModel::IGroupingGroup> group =
            k == 0 ? nullptr : Rtl::Supports<AnalysisModel::IGroupingGroup>(analysis->GetGroups()->GetItems(k - 1));
        // Entry 0 gives a null group, which takes the manual choice away; entry 3 is the group at
        // list index 2.
        for (int row = 0; row < source->GetRowCount(); ++row) {
            Intf<GroupingModel::IGroupingSample> sample = selectedSample(row);
            // Agreeing to the question does not include the controls: they are still passed over
            // here.
            if (!sample || (protect && sample->GetIsControl())) continue;
            sample->SetManualGroup(group.get());
        }
    } catch (...) {
        source->EndUpdate();
        if (samples) samples->EndUpdate();
        if (BaseViews::TfrmSampleSelector* selector = GetSelector()) selector->CheckFilterSync();
        throw;
    }
    source->EndUpdate();
    if (samples) samples->EndUpdate();
    // The filter is checked only after both updates have ended, on the failing path as well.
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) selector->CheckFilterSync();
}

// ApplyGroupEdit does not report whether it changed anything, so the table and the selector are
// refreshed even after a refused or empty edit.
void TBaseGroupingPane::actApplyNewCallExecute(Rtl::TObject*) {
    ApplyGroupEdit();
    if (BaseViews::TDxSampleAwareTblBroker* broker = SampleTblBroker()) broker->Refresh();
    if (BaseViews::TfrmSampleSelector* selector = GetSelector()) {
        selector->CheckFilterSync();
        RepaintSelector();
    }
}

void TBaseGroupingPane::actStdAutoGroupExecute(Rtl::TObject*) {
    if (Intf<IGroupingAnalysis> analysis = GetGroupingAnalysis()) analysis->SetStandardMode(GroupingModel::smAutoGroup);
}

void TBaseGroupingPane::actStdInRunExecute(Rtl::TObject*) {
    if (Intf<IGroupingAnalysis> analysis = GetGroupingAnalysis()) analysis->SetStandardMode(GroupingModel::smUseInternal);
}

void TBaseGroupingPane::DoMultiButtonAfterClose(AnalysisPanes::TZtCUIMultiButton* button, const std::string& title,
                                                const std::string& suffix) {
    // The display caption is read before the selection is cleared, since it belongs to the
    // selected item. With an empty suffix, a caption of In Run turns the action's caption into the
    // title followed by |(In Run). The old index is put back at the end, because a click runs the
    // action of the selected item.
    const int remembered = button->ItemIndex();
    if (remembered < 0) return;
    const std::string caption = button->DisplayCaption();
    button->SetItemIndex(-1);
    if (UiKit::TAction* action = button->Items(remembered).Action)
        action->Caption = title + "|(" + caption + suffix + ")";
    button->SetItemIndex(remembered);
}

void TBaseGroupingPane::btnMultiStdsAfterSelectionClose(Rtl::TObject*) {
    DoMultiButtonAfterClose(btnMultiStds, StandardsTitle, "");
}

// The counterpart of DoMultiButtonAfterClose: while the selection is open, the actions carry the
// plain item captions, such as Auto Group, instead of the composed ones.
void TBaseGroupingPane::doMultiButtonBeforeOpen(Rtl::TObject*) {
    for (int i = 0; i < btnMultiStds->ItemCount(); ++i)
        if (UiKit::TAction* action = btnMultiStds->Items(i).Action) action->Caption = btnMultiStds->Items(i).Caption;
}

void TBaseGroupingPane::cbOptTempClick(Rtl::TObject*) {
    if (Intf<IGroupingAnalysis> analysis = GetGroupingAnalysis()) analysis->SetAlgoOptimizeMeltTemp(cbOptTemp->Checked());
}

void TBaseGroupingPane::DoTransferFromObject() {
    MeltPanes::TEMBaseMeltPane::DoTransferFromObject();
    if (Intf<IGroupingAnalysis> analysis = GetGroupingAnalysis()) cbOptTemp->SetChecked(analysis->GetAlgoOptimizeMeltTemp());
}

void TBaseGroupingPane::TemplateApplied() {
    MeltPanes::TEMBaseMeltPane::TemplateApplied();
    // The template may have brought its own temperature setting, so the box is read from the
    // analysis again.
    if (Intf<IGroupingAnalysis> analysis = GetGroupingAnalysis()) cbOptTemp->SetChecked(analysis->GetAlgoOptimizeMeltTemp());
}

void TBaseGroupingPane::HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                              const std::string& propertyName, BaseStore::TModificationType kind) {
    MeltPanes::TEMBaseMeltPane::HandleAnalysisChanged(sender, changed, propertyName, kind);
    Intf<IGroupingAnalysis> analysis = GetGroupingAnalysis();
    if (!changed || !analysis) return;
    // Both the combo and the table show group names, so a rename has to reach them. Typing in a
    // group frame renames at each change, so this branch has to stay cheap and must not reset the
    // frames.
    if (Rtl::Supports<AnalysisModel::IGroupingGroup>(changed) && Rtl::SameText(propertyName, "name")) {
        SetupNewCallCombo(analysis->GetGroups().get());
        if (BaseViews::TDxSampleAwareTblBroker* broker = SampleTblBroker()) broker->Refresh();
        if (GetSelector()) RepaintSelector();
    } else if (changed == Rtl::Supports<BaseStore::IEMRoot>(analysis).get() && propertyName == "AlgoOptimizeTemp") {
        // The analysis is cast to IEMRoot for the comparison because pointers to different
        // interfaces of one object need not be equal. The box then also follows changes that did
        // not start with a click on it.
        cbOptTemp->SetChecked(analysis->GetAlgoOptimizeMeltTemp());
    }
}

void TBaseGroupingPane::SetUpDesigner(AnalysisViews::TAnalysisCurveDesigner* designer) {
    if (!designer) return;
    // Without a root, or with one that is not acquisition aware in this sense, the designer gets a
    // null analysis, the same as ClearDesigner gives it.
    Intf<AnalysisModel::IAcqAwareAnalysis> analysis =
        GetEMRoot() ? Rtl::Supports<AnalysisModel::IAcqAwareAnalysis>(GetEMRoot()) : nullptr;
    designer->SetAnalysis(analysis.get());
}

void TBaseGroupingPane::ClearDesigner(AnalysisViews::TAnalysisCurveDesigner* designer) {
    if (designer) designer->SetAnalysis(nullptr);
}

namespace {
// Nothing reads this array; the class is registered as a side effect of initialising it.
const Rtl::TClassRegistrar RegisterGroupingPanes[] = {
    Rtl::TClassRegistrar(TBaseGroupingPane::StaticClass()),
};
} // namespace

} // namespace GroupingPanes
