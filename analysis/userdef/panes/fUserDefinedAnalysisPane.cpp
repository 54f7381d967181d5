/*
 * Builds the editing pane of the user-defined analysis and binds its value grid to whichever
 * analysis is current. The constructor lays out the controls without looking at an analysis;
 * Initialize then creates the data source, and BindDataSource joins samples, source, broker and
 * grid. When the analysis is swapped, EMRootChanging detaches source and broker from the old one,
 * and EMRootChanged binds the same two objects to the next. Adding and deleting columns is left to
 * separate panes that receive the analysis.
 */
#include "analysis/userdef/panes/fUserDefinedAnalysisPane.h"

#include "analysis/userdef/panes/fUsrDefColPanes.h"
#include "analysis/ui/panes/uCUIMultiButton.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitControls.h"

#include <QWidget>

namespace UserDefPanes {

using UserDefModel::IUserDefinedAnalysis;
using Rtl::Intf;

namespace {
// The grid's colour column shows the colour the sample selector gives each position.
class TSelectorSampleColors : public Rtl::TInterfacedObject, public BaseModel::ISampleColorAware {
    TN_CLASS(TSelectorSampleColors, Rtl::TInterfacedObject, BaseModel::ISampleColorAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The selector is a plain pointer and may be null; every position then gets colour 0.
    explicit TSelectorSampleColors(BaseViews::TfrmSampleSelector* selector = nullptr) : FSelector(selector) {}
    std::int32_t GetSampleColor(std::int32_t position) override {
        return FSelector ? static_cast<std::int32_t>(FSelector->GetSampleColor(position)) : 0;
    }

private:
    BaseViews::TfrmSampleSelector* FSelector;
};

UiKit::TAction* NewAction(Rtl::TComponent* owner, UiKit::TActionList* list, const char* name, const char* caption) {
    auto* action = Rtl::New<UiKit::TAction>(owner);
    action->SetName(name);
    action->Caption = caption;
    action->SetActionList(list);
    return action;
}

ViewKit::TCUIActionButton* NewButton(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                                     UiKit::TAction* action, int left, int width, const char* hint) {
    auto* button = Rtl::New<ViewKit::TCUIActionButton>(owner);
    button->SetName(name);
    button->SetParent(parent);
    // Top 4 and height 26 leave 4 below in the 34 high tool panel (4 + 26 + 4), so a change to
    // either height needs the other.
    button->SetBounds(left, 4, width, 26);
    button->SetAction(action);
    if (hint) button->Widget()->setToolTip(QString::fromUtf8(hint));
    return button;
}

UiKit::TTreeListColumn FixedColumn(const char* name, const char* caption, int width) {
    UiKit::TTreeListColumn column;
    column.Name = name;
    column.Caption = caption;
    column.Width = width;
    column.ReadOnly = true;
    return column;
}
} // namespace

TUserDefinedAnalysisPane::TUserDefinedAnalysisPane(Rtl::TComponent* owner) : AnalysisPanes::TSampleAnalysisPane(owner) {
    BuildForm();
}

TUserDefinedAnalysisPane::~TUserDefinedAnalysisPane() {
    // The source was created without an owner, so no component frees it and the pane has to. It is
    // still null if Initialize never ran.
    if (FDataSource) FDataSource->Free();
    FDataSource = nullptr;
}

void TUserDefinedAnalysisPane::BeforeDestruction() {
    // The grid lets go of its source, and the broker of the analysis, before either goes.
    if (FDataBroker) {
        FDataBroker->SetTreeList(nullptr);
        FDataBroker->SetAnalysis(nullptr);
    }
    AnalysisPanes::TSampleAnalysisPane::BeforeDestruction();
}

void TUserDefinedAnalysisPane::BuildForm() {
    SetName("UserDefinedAnalysisPane");
    SetWidth(1000);
    SetHeight(640);
    // SampleTreeList, pnlBody and pnlSamples are used here without being made, so this relies on
    // the base constructor having run first.
    SampleTreeList->SetAutoWidth(true);
    dfsSplitter1 = Rtl::New<ViewKit::TdfsSplitter>(this);
    dfsSplitter1->SetName("dfsSplitter1");
    dfsSplitter1->SetParent(pnlBody);
    dfsSplitter1->SetAlign(UiKit::alLeft);
    // Starting at the right edge of pnlSamples places the splitter after that panel: a panel at 0
    // with width 250 puts it at 250.
    dfsSplitter1->SetLeft(pnlSamples->Left() + pnlSamples->Width());
    dfsSplitter1->SetWidth(5);
    pnlRight = Rtl::New<UiKit::TPanel>(this);
    pnlRight->SetName("pnlRight");
    pnlRight->SetParent(pnlBody);
    pnlRight->SetAlign(UiKit::alClient);

    pnlChartHost = Rtl::New<UiKit::TPanel>(this);
    pnlChartHost->SetName("pnlChartHost");
    pnlChartHost->SetParent(pnlRight);
    pnlChartHost->SetAlign(UiKit::alBottom);
    pnlChartHost->SetHeight(160);
    pnlChartHost->SetCaption(ChartHostCaption);
    dfsSplitter2 = Rtl::New<ViewKit::TdfsSplitter>(this);
    dfsSplitter2->SetName("dfsSplitter2");
    dfsSplitter2->SetParent(pnlRight);
    dfsSplitter2->SetAlign(UiKit::alBottom);
    dfsSplitter2->SetHeight(5);
    pnlTableHost = Rtl::New<UiKit::TPanel>(this);
    pnlTableHost->SetName("pnlTableHost");
    pnlTableHost->SetParent(pnlRight);
    pnlTableHost->SetAlign(UiKit::alClient);

    aclUsrDef = Rtl::New<UiKit::TActionList>(this);
    aclUsrDef->SetName("aclUsrDef");
    // Importing has no handler yet: the action stays disabled.
    actImportData = NewAction(this, aclUsrDef, "actImportData", "Import data");
    actImportData->Enabled = false;
    actAddColumn = NewAction(this, aclUsrDef, "actAddColumn", "+");
    actAddColumn->OnExecute = [this](Rtl::TObject* sender) { actAddColumnExecute(sender); };
    actDelColumn = NewAction(this, aclUsrDef, "actDelColumn", "\xE2\x88\x92");
    actDelColumn->OnExecute = [this](Rtl::TObject* sender) { actDelColumnExecute(sender); };
    actBestFit = NewAction(this, aclUsrDef, "actBestFit", "Best fit columns");
    actBestFit->OnExecute = [this](Rtl::TObject* sender) { actBestFitExecute(sender); };

    pnlTools = Rtl::New<UiKit::TPanel>(this);
    pnlTools->SetName("pnlTools");
    pnlTools->SetParent(pnlTableHost);
    pnlTools->SetAlign(UiKit::alTop);
    pnlTools->SetHeight(34);
    // The tools are placed by hand, each starting just past the one before: 4 + 100 = 104 before
    // 110, 140 before 144, 174 before 184, 314 before 320. Widening one means moving those to its
    // right.
    btnImportData = NewButton(this, pnlTools, "btnImportData", actImportData, 4, 100, nullptr);
    btnAddColumn = NewButton(this, pnlTools, "btnAddColumn", actAddColumn, 110, 30, "Add column");
    btnDelColumn = NewButton(this, pnlTools, "btnDelColumn", actDelColumn, 144, 30, "Delete column");
    cbxShowAllColumns = Rtl::New<ViewKit::TCUICheckBox>(this);
    cbxShowAllColumns->SetName("cbxShowAllColumns");
    cbxShowAllColumns->SetParent(pnlTools);
    cbxShowAllColumns->SetCaption("Show all columns");
    cbxShowAllColumns->SetBounds(184, 8, 130, 20);
    // Ticked before the handler is attached, because the handler uses dtlSampleData, which is
    // created only further down. The grid's own SetAutoWidth(true) below matches this starting
    // state.
    cbxShowAllColumns->SetChecked(true);
    cbxShowAllColumns->OnClick = [this](Rtl::TObject* sender) { cbxShowAllColumnsClick(sender); };
    btnBestFit = NewButton(this, pnlTools, "btnBestFit", actBestFit, 320, 120, nullptr);

    dtlSampleData = Rtl::New<ViewKit::TZtCUIDxTreeList>(this);
    dtlSampleData->SetName("dtlSampleData");
    dtlSampleData->SetParent(pnlTableHost);
    dtlSampleData->SetAlign(UiKit::alClient);
    // These column names appear again in the map in GetDataTblBroker, so a rename has to be made
    // in both places.
    dtlSampleData->AddColumn(FixedColumn("dlcColor", "Color", 40));
    dtlSampleData->AddColumn(FixedColumn("dlcRotorNumber", "Pos", 40));
    dtlSampleData->AddColumn(FixedColumn("dlcSampleName", "Sample Name", SampleNameLength * 8));
    dtlSampleData->SetAutoWidth(true);
    // The family's colour-compensation choice does not apply to typed values.
    if (btnMultiColorComp) btnMultiColorComp->SetVisible(false);
}

// Makes the broker on the first call and returns the same one afterwards. The pane owns it, unlike
// the data source, so the destructor does not free it.
UserDefViews::TUsrDefTblBroker* TUserDefinedAnalysisPane::GetDataTblBroker() {
    if (!FDataBroker) {
        FDataBroker = Rtl::New<UserDefViews::TUsrDefTblBroker>(this);
        FDataBroker->SetName("DataTblBroker");
        // The grid is made from the map: the colour column is the broker's calculated colour column.
        FDataBroker->Columns = {"dlcColor", "dlcRotorNumber=PosAsStr", "dlcSampleName=Name"};
        // An index into the Columns list above: 0 is "dlcColor". Putting another entry in front of
        // it would make this 1.
        FDataBroker->ColorColumns = {0};
        FDataBroker->RebuildColumnMap();
        FDataBroker->SetTreeList(dtlSampleData);
    }
    return FDataBroker;
}

void TUserDefinedAnalysisPane::Initialize() {
    // Stays null when there is no root or the root is not a user-defined analysis; BindDataSource
    // copes with that by falling back to an empty list.
    FAnalysis = GetEMRoot() ? Rtl::Supports<IUserDefinedAnalysis>(GetEMRoot()) : nullptr;
    // Created once and kept for later analyses. From here on, a non-null source also tells
    // EMRootChanged that it may bind.
    if (!FDataSource) {
        FDataSource = Rtl::New<UserDefViews::TUserDefinedObjSource>(nullptr);
        FDataSource->SetName("DataObjSource");
    }
    AnalysisPanes::TSampleAnalysisPane::Initialize();
    // The handler already on the grid is kept and runs first, so the read-only colour is laid over
    // its result. Taking the copy after the base Initialize includes a handler set there.
    std::function<void(int, int, UiKit::TCellStyle&)> drawn = dtlSampleData->OnCustomDrawCell;
    dtlSampleData->OnCustomDrawCell = [this, drawn](int row, int column, UiKit::TCellStyle& style) {
        if (drawn) drawn(row, column, style);
        dtlSampleDataCustomDrawCell(row, column, style);
    };
    BindDataSource();
}

void TUserDefinedAnalysisPane::EMRootChanged(BaseStore::IEMRoot* object) {
    AnalysisPanes::TSampleAnalysisPane::EMRootChanged(object);
    // The first transfer comes before Initialize; a later analysis is bound here.
    if (FDataSource) {
        FAnalysis = GetEMRoot() ? Rtl::Supports<IUserDefinedAnalysis>(GetEMRoot()) : nullptr;
        BindDataSource();
    }
}

// Runs before the root is replaced, so source and broker let go of the old analysis first. Either
// may still be null, as a change can arrive before Initialize. FAnalysis itself keeps its old
// value until EMRootChanged sets it anew.
void TUserDefinedAnalysisPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    if (FDataBroker) FDataBroker->SetAnalysis(nullptr);
    if (FDataSource) {
        FDataSource->SetEMList(nullptr);
        FDataSource->SetAnalysis(nullptr);
    }
    AnalysisPanes::TSampleAnalysisPane::EMRootChanging(newObject);
}

// Needs FDataSource, which both callers make sure of. It can run repeatedly: each call replaces
// the analysis, list and handlers of the previous one.
void TUserDefinedAnalysisPane::BindDataSource() {
    BaseViews::TEMListObjectSource* samples = SampleObjectSource();
    BaseViews::TfrmSampleSelector* selector = GetSelector();
    FDataSource->SetAnalysis(FAnalysis.get());
    Intf<BaseStore::IEMList> list;
    // The selector's working samples win over the analysis's full sample list. With neither a
    // selector list nor an analysis, list stays null and the source is given no samples.
    if (selector && selector->WorkingSamples()) list = Intf<BaseStore::IEMList>(selector->WorkingSamples());
    else if (FAnalysis) list = Rtl::Supports<BaseStore::IEMList>(FAnalysis->GetSampleList());
    if (samples) {
        // Takes over the sample list's class name and its sort and calculation handlers, so the
        // value grid orders and computes its rows the same way. They are copied at this moment; a
        // handler replaced later arrives with the next bind.
        FDataSource->SetMetaClassName(samples->MetaClassName);
        FDataSource->OnBeforeSort = samples->OnBeforeSort;
        FDataSource->OnAfterSort = samples->OnAfterSort;
        FDataSource->OnNoSort = samples->OnNoSort;
        FDataSource->OnCalcValue = samples->OnCalcValue;
        FDataSource->OnSourceChanged = samples->OnSourceChanged;
    }
    FDataSource->SetSelection(SelectionList);
    FDataSource->SetEMList(list.get());
    FDataSource->SetActive(true);
    // Sorts by the field that the dlcRotorNumber column shows, once the list is set and the source
    // active.
    FDataSource->ChangeSortOrder("PosAsStr");
    UserDefViews::TUsrDefTblBroker* broker = GetDataTblBroker();
    // A new adapter for each bind, because it keeps the selector it was constructed with.
    broker->SetSampleColors(Intf<BaseModel::ISampleColorAware>(Rtl::New<TSelectorSampleColors>(selector)).get());
    broker->SetAnalysis(FAnalysis.get());
    broker->SetObjectSource(FDataSource);
    // The map built when the broker was created knew no analysis, so it is built again now that
    // analysis and source are set.
    broker->RebuildColumnMap();
    broker->Refresh();
}

void TUserDefinedAnalysisPane::dtlSampleDataCustomDrawCell(int, int column, UiKit::TCellStyle& style) {
    // The range test comes first so that CellReadOnly is not asked about a column the grid lacks:
    // with 3 columns, 0 to 2 are looked up, while -1 and 3 are skipped. Cells that can be edited
    // keep the colour they came with.
    if (column >= 0 && column < dtlSampleData->ColumnCount() && dtlSampleData->CellReadOnly(column))
        style.Color = dtlSampleData->ReadOnlyColor;
}

void TUserDefinedAnalysisPane::cbxShowAllColumnsClick(Rtl::TObject*) {
    // The box switches only the grid's auto width; no column is added or removed here.
    dtlSampleData->SetAutoWidth(cbxShowAllColumns->Checked());
}

void TUserDefinedAnalysisPane::actAddColumnExecute(Rtl::TObject*) {
    TUsrDefBaseColPane::Execute<TUsrDefAddColPane>(FAnalysis.get());
}

void TUserDefinedAnalysisPane::actDelColumnExecute(Rtl::TObject*) {
    TUsrDefBaseColPane::Execute<TUsrDefDelColPane>(FAnalysis.get());
}

void TUserDefinedAnalysisPane::actBestFitExecute(Rtl::TObject*) { dtlSampleData->BestFitColumns(); }

namespace {
// Both registrars are constants at namespace scope, so their constructors register the pane during
// static initialization, without a call from elsewhere.
const Rtl::TClassRegistrar RegisterPaneClass(TUserDefinedAnalysisPane::StaticClass());
const BaseViews::TPaneClassRegistrar RegisterPane(UiKit::ComponentClass<TUserDefinedAnalysisPane>(), PaneKey,
                                                  PaneCaption);
} // namespace

} // namespace UserDefPanes
