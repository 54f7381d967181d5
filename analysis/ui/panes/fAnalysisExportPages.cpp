// The results export's file and analysis-type pages and the search's analysis-type option.

#include "analysis/ui/panes/fAnalysisExportPages.h"

#include "analysis/ui/panes/impZDAnalysisGUI.h"
#include "app/basepanes/bpControls.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/uZDDialogs.h"
#include "ui/viewkit/ViewKitControls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QLabel>
#include <QTreeView>
#include <QWidget>

namespace AnalysisPanes {

using Rtl::Intf;

namespace {

// The edit's own keys and focus: Enter without a shift key and leaving the edit store the name.
class TFileEditWatch : public QObject {
public:
    // Starts without a parent; the page's constructor hands it to the edit's widget, which then
    // deletes it. FPage is not owned and has to be valid whenever the widget delivers an event.
    explicit TFileEditWatch(TExportFileName* page) : QObject(nullptr), FPage(page) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            FPage->edFileNameKeyDown(FPage->edFileName, key->key(), (key->modifiers() & Qt::ShiftModifier) != 0);
        } else if (event->type() == QEvent::FocusOut) {
            FPage->edFileNameExit(FPage->edFileName);
        }
        // False passes the event on, so the edit still handles typing and focus itself.
        return false;
    }

private:
    TExportFileName* FPage;
};

// Null when there is no schema; TypeCount accepts that and returns 0.
Intf<BaseModel::IAnalysisTypeList> RegisteredTypes() {
    Intf<BaseModel::IEMSchema> schema = BaseModel::intDUDuvModelSvc::ExpModelSchema();
    return schema ? schema->GetAnalysisTypes() : nullptr;
}

// The count is read through the IEMList interface of the type list. A null list, or one without
// that interface, counts as empty, so callers can loop up to the result without a check of their
// own.
std::int32_t TypeCount(BaseModel::IAnalysisTypeList* types) {
    Intf<BaseStore::IEMList> list = types ? Rtl::Supports<BaseStore::IEMList>(Intf<BaseModel::IAnalysisTypeList>(types)) : nullptr;
    return list ? list->GetCount() : 0;
}

} // namespace

// ---- "File"

TExportFileName::TExportFileName(Rtl::TComponent* owner) : TBaseExportPane(owner) {
    lblFileName = Rtl::New<UiKit::TLabel>(this);
    lblFileName->SetName("lblFileName");
    lblFileName->SetParent(pnlBody);
    lblFileName->SetBounds(12, 12, 400, 16);
    lblFileName->SetCaption("Select the name and location of the export file:");
    edFileName = Rtl::New<UiKit::TEdit>(this);
    edFileName->SetName("edFileName");
    edFileName->SetParent(pnlBody);
    edFileName->SetBounds(12, 36, 409, 24);
    aclFile = Rtl::New<UiKit::TActionList>(this);
    actBrowse = Rtl::New<UiKit::TAction>(this);
    actBrowse->SetName("actBrowse");
    actBrowse->Caption = "Browse";
    actBrowse->SetActionList(aclFile);
    actBrowse->OnExecute = [this](Rtl::TObject* sender) { actBrowseExecute(sender); };
    BrowseButton = Rtl::New<UiKit::TButton>(this);
    BrowseButton->SetName("BrowseButton");
    BrowseButton->SetParent(pnlBody);
    BrowseButton->SetBounds(432, 36, 64, 28);
    BrowseButton->SetCaption("Browse");
    // The button goes through the action, so both reach actBrowseExecute by the same route.
    BrowseButton->OnClick = [this](Rtl::TObject*) { actBrowse->Execute(); };
    SaveDialog = Rtl::New<BaseViews::TZDSaveDialog>(this);
    SaveDialog->SetName("SaveDialog");
    SaveDialog->Filter = "tab delimited file|*.txt";
    SaveDialog->DefaultExt = "txt";
    // The edit's widget is made here so that its keys and focus reach the page from the start.
    auto* watch = new TFileEditWatch(this);
    QWidget* widget = edFileName->Widget();
    watch->setParent(widget);
    widget->installEventFilter(watch);
    // The edit follows the page's width (it is anchored left, top and right; the button top and right).
    pnlBody->OnResize = [this](Rtl::TObject*) {
        // Keeps 12 pixels right of the button and 11 between edit and button. A body 500 wide puts
        // the button at 424 and makes the edit 424 - 11 - 12 = 401 wide. Below 200 the last layout
        // is kept, which stops the edit from shrinking to nothing or to a negative width.
        const int width = pnlBody->Width();
        if (width < 200) return;
        BrowseButton->SetLeft(width - 64 - 12);
        edFileName->SetWidth(BrowseButton->Left() - 11 - edFileName->Left());
    };
}

void TExportFileName::Initialize() {
    TBaseExportPane::Initialize();
    SetTitle("Target");
}

// Makes no null check of its own; the methods here test GetExporter() before they call it.
Intf<AnalysisModel::IAnalysisBatchExporter> TExportFileName::AnalysisExporter() {
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    return Rtl::As<AnalysisModel::IAnalysisBatchExporter>(exporter);
}

// A new exporter brings its own file name, which replaces the text in the edit.
void TExportFileName::ExporterChanged() {
    TBaseExportPane::ExporterChanged();
    UpdateFileEdit();
}

// Copies the name from the exporter to the edit; UpdateFileName copies it the other way. The
// exporter holds the name that counts, and typed text reaches it only on Enter or when the edit
// loses the focus. Without an exporter the edit keeps its text.
void TExportFileName::UpdateFileEdit() {
    if (!GetExporter()) return;
    edFileName->SetText(AnalysisExporter()->GetFileName());
}

void TExportFileName::UpdateFileName() {
    if (!GetExporter()) return;
    AnalysisExporter()->SetFileName(edFileName->Text());
}

void TExportFileName::edFileNameExit(Rtl::TObject*) { UpdateFileName(); }

void TExportFileName::edFileNameKeyDown(Rtl::TObject*, int key, bool shift) {
    // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, so both
    // are tested.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !shift) UpdateFileName();
}

void TExportFileName::actBrowseExecute(Rtl::TObject*) {
    // A cancelled dialog leaves both the exporter and the edit as they were.
    if (!SaveDialog->Execute()) return;
    if (GetExporter()) AnalysisExporter()->SetFileName(SaveDialog->FileName);
    // The edit is filled from the exporter and not from the dialog, so it shows the name the
    // exporter really holds.
    UpdateFileEdit();
}

// ---- "Analysis Type"

TAnalysisExportType::TAnalysisExportType(Rtl::TComponent* owner) : TBaseExportPane(owner) {
    gbNewAnalysis = Rtl::New<ViewKit::TCUIGroupBox>(this);
    gbNewAnalysis->SetName("gbNewAnalysis");
    gbNewAnalysis->SetParent(pnlBody);
    gbNewAnalysis->SetBounds(6, 6, 250, 200);
    gbNewAnalysis->SetCaption("Select Analysis type to export");
    pnlAnalysisTypes = Rtl::New<UiKit::TPanel>(this);
    pnlAnalysisTypes->SetName("pnlAnalysisTypes");
    pnlAnalysisTypes->SetParent(gbNewAnalysis);
    pnlAnalysisTypes->SetBounds(8, 20, 234, 172);
    tlCreateNewAnalysis = Rtl::New<UiKit::TTreeList>(this);
    tlCreateNewAnalysis->SetName("tlCreateNewAnalysis");
    tlCreateNewAnalysis->SetParent(gbNewAnalysis);
    tlCreateNewAnalysis->SetBounds(8, 20, 234, 172);
    UiKit::TTreeListColumn column;
    column.Caption = "";
    column.FieldName = "tlcAnalysisType";
    column.ReadOnly = true;
    tlCreateNewAnalysis->AddColumn(column);
    tlCreateNewAnalysis->ReadOnly = true;
    // The tree list reads its rows straight from this member, which is why BeforeDestruction has
    // to detach it and Initialize has to refresh the list after changing the rows.
    tlCreateNewAnalysis->SetData(&FRows);
    // One column, no header.
    if (auto* view = tlCreateNewAnalysis->Widget()->findChild<QTreeView*>()) view->setHeaderHidden(true);
    tlCreateNewAnalysis->OnClick = [this](UiKit::TTreeList* sender) { tlCreateNewAnalysisClick(sender); };
    lblNoAddAnalysisReason = Rtl::New<UiKit::TLabel>(this);
    lblNoAddAnalysisReason->SetName("lblNoAddAnalysisReason");
    // Shares its parent and place with the tree list; Initialize shows one or the other, depending
    // on whether there are types.
    lblNoAddAnalysisReason->SetParent(gbNewAnalysis);
    lblNoAddAnalysisReason->SetBounds(12, 20, 200, 16);
    lblNoAddAnalysisReason->SetVisible(false);
}

void TAnalysisExportType::BeforeDestruction() {
    // The tree list outlives the rows it shows (it goes with the page's components).
    tlCreateNewAnalysis->SetData(nullptr);
    TBaseExportPane::BeforeDestruction();
}

void TAnalysisExportType::Initialize() {
    TBaseExportPane::Initialize();
    SetTitle("Analysis Type");
    // The list is kept because the rows store positions in it. The click handler and
    // ExporterChanged both look types up in this same list.
    FTypeList = RegisteredTypes();
    tlCreateNewAnalysis->BeginUpdate();
    FRows.Clear();
    const std::int32_t count = TypeCount(FTypeList.get());
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<BaseModel::IAnalysisType> type = FTypeList->GetItemsImpl(i);
        Intf<BaseRuntime::IObjectClass> cls = type ? type->GetAnalysisClass() : nullptr;
        // A type without a class still gets a row, with empty text. Row i therefore stands for
        // type i, and ExporterChanged depends on this when it uses a position in the type list as
        // a row number.
        FRows.Add(cls ? cls->GetDescription() : std::string(), i);
    }
    tlCreateNewAnalysis->Refresh();
    tlCreateNewAnalysis->EndUpdate();
    impZDAnalysisGUI::SizeSingleColumnTreeList(gbNewAnalysis, tlCreateNewAnalysis, 0, pnlBody->Height());
    // An empty list with a disabled Next would leave the person guessing: say why there is nothing to choose.
    lblNoAddAnalysisReason->SetCaption(count == 0 ? NoTypesText : "");
    lblNoAddAnalysisReason->SetVisible(count == 0);
    tlCreateNewAnalysis->SetVisible(count > 0);
    if (count == 0) {
        // This has to follow the sizing call above, so that these bounds are the ones that stay.
        // The label gets 360 - 24 = 336 pixels, with word wrap and a height of 48 so that the
        // reason can run over several lines.
        gbNewAnalysis->SetBounds(6, 6, 360, 76);
        if (auto* label = qobject_cast<QLabel*>(lblNoAddAnalysisReason->Widget())) label->setWordWrap(true);
        lblNoAddAnalysisReason->SetBounds(12, 20, gbNewAnalysis->Width() - 24, 48);
    }
}

// Passes the type of the focused row to the exporter and allows moving on. The row is checked
// against the rows because FocusedRow can be negative when nothing is focused. A click without a
// valid row only blocks moving on; the exporter keeps the type it had.
void TAnalysisExportType::tlCreateNewAnalysisClick(Rtl::TObject*) {
    const int row = tlCreateNewAnalysis->FocusedRow();
    if (row >= 0 && row < FRows.RowCount() && FTypeList) {
        Intf<BaseModel::IAnalysisType> type = FTypeList->GetItemsImpl(static_cast<std::int32_t>(FRows.Data[static_cast<std::size_t>(row)]));
        if (GetExporter()) Rtl::As<AnalysisModel::IAnalysisBatchExporter>(GetExporter())->SetAnalysisType(type.get());
        FCanMoveForward = true;
    } else {
        FCanMoveForward = false;
    }
}

// The reverse of the click: finds the row of the type the exporter already has. Initialize must
// have filled FTypeList and the rows by then; without the list no type is found and moving on is
// blocked.
void TAnalysisExportType::ExporterChanged() {
    TBaseExportPane::ExporterChanged();
    Intf<BaseModel::IBatchExporter> exporter = GetExporter();
    if (!exporter) return;
    Intf<AnalysisModel::IAnalysisBatchExporter> results = Rtl::As<AnalysisModel::IAnalysisBatchExporter>(exporter);
    // Clears the focus first, so that a row chosen for an earlier exporter does not stay focused
    // when the new one has no type.
    tlCreateNewAnalysis->SetFocusedRow(-1);
    Intf<BaseModel::IAnalysisType> type = results->GetAnalysisType();
    Intf<BaseStore::IEMList> list = FTypeList ? Rtl::Supports<BaseStore::IEMList>(FTypeList) : nullptr;
    // The list is searched for the type's IEMRoot interface. With no type or no list the index is
    // -1, the same as for a type that is not found.
    const std::int32_t index = type && list ? list->IndexOf(Rtl::Supports<BaseStore::IEMRoot>(type).get()) : -1;
    if (index >= 0) {
        tlCreateNewAnalysis->SetFocusedRow(index);
        tlCreateNewAnalysis->SetRowSelected(index, true);
        FCanMoveForward = true;
    } else {
        FCanMoveForward = false;
    }
}

// ---- "AnlsUserQueryTool"

TAnalysisQueryOpt::TAnalysisQueryOpt(Rtl::TComponent* owner) : TQueryOptionsFrame(owner) {
    gbAnalysis = Rtl::New<ViewKit::TCUIGroupBox>(this);
    gbAnalysis->SetName("gbAnalysis");
    gbAnalysis->SetParent(pnlBody);
    gbAnalysis->SetAlign(UiKit::alTop);
    gbAnalysis->SetHeight(61);
    gbAnalysis->SetCaption("Analysis Search");
    lblType = Rtl::New<UiKit::TLabel>(this);
    lblType->SetName("lblType");
    lblType->SetParent(gbAnalysis);
    lblType->SetBounds(12, 28, 32, 16);
    lblType->SetCaption("Type");
    cbxExpAnalysisType = Rtl::New<BasePanes::TComboBox>(this);
    cbxExpAnalysisType->SetName("cbxExpAnalysisType");
    cbxExpAnalysisType->SetParent(gbAnalysis);
    cbxExpAnalysisType->SetBounds(48, 24, 261, 24);
    gbAnalysis->OnResize = [this](Rtl::TObject*) {
        // 48 is the left edge of the combo box and 11 the margin on its right: a group 320 wide
        // gives 320 - 48 - 11 = 261. At 120 or less the width stays as it is.
        if (gbAnalysis->Width() > 120) cbxExpAnalysisType->SetWidth(gbAnalysis->Width() - 48 - 11);
    };
}

void TAnalysisQueryOpt::Initialize() {
    TQueryOptionsFrame::Initialize();
    cbxExpAnalysisType->Clear();
    Intf<BaseModel::IEMExpModelService> model = BaseModel::intDUDuvModelSvc::ExpModel();
    Intf<BaseModel::IEMSchema> schema = model ? model->GetModelSchema() : nullptr;
    Intf<BaseModel::IAnalysisTypeList> types = schema ? schema->GetAnalysisTypes() : nullptr;
    const std::int32_t count = TypeCount(types.get());
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<BaseModel::IAnalysisType> type = types->GetItemsImpl(i);
        Intf<BaseRuntime::IObjectClass> cls = type ? type->GetAnalysisClass() : nullptr;
        // The type's position is stored with the item, and GetQuery uses that and not the text, so
        // equal or empty names do no harm. A type without a class gets an item with empty text,
        // for which GetQuery returns null.
        cbxExpAnalysisType->AddItem(cls ? cls->GetShortName() : std::string(), i);
    }
    // Preselects the first type, so that a search has a type without the user choosing one.
    if (cbxExpAnalysisType->Count() > 0) cbxExpAnalysisType->SetItemIndex(0);
    cbxExpAnalysisType->SetDropDownCount(cbxExpAnalysisType->Count());
}

void TAnalysisQueryOpt::QueryToolChanged() {
    TQueryOptionsFrame::QueryToolChanged();
    Intf<BaseViews::IUserQueryTool> tool = GetQueryTool();
    // Null for a tool that does not offer the analysis interface. GetQuery takes that as the sign
    // to leave the query to the base class.
    FAnalysisQueryTool = tool ? Rtl::Supports<AnalysisViews::IAnalysisUserQueryTool>(tool) : nullptr;
}

// Builds the query from the selected type. Null means there is none: nothing is selected, the type
// is gone, or it has no class.
Intf<BaseStore::IBaseQuery> TAnalysisQueryOpt::GetQuery() {
    if (!FAnalysisQueryTool) return TQueryOptionsFrame::GetQuery();
    const int item = cbxExpAnalysisType->ItemIndex();
    if (item < 0) return nullptr;
    Intf<BaseModel::IEMExpModelService> model = BaseModel::intDUDuvModelSvc::ExpModel();
    Intf<BaseModel::IEMSchema> schema = model ? model->GetModelSchema() : nullptr;
    Intf<BaseModel::IAnalysisTypeList> types = schema ? schema->GetAnalysisTypes() : nullptr;
    const auto index = static_cast<std::int32_t>(cbxExpAnalysisType->Objects(item));
    // The type list is fetched anew here and may have changed since Initialize filled the combo
    // box, so the stored position is checked against the present count.
    if (!types || index < 0 || index >= TypeCount(types.get())) return nullptr;
    Intf<BaseModel::IAnalysisType> type = types->GetItemsImpl(index);
    Intf<BaseRuntime::IObjectClass> cls = type ? type->GetAnalysisClass() : nullptr;
    // The query takes the class's GetName, not the short name shown in the combo box.
    return cls ? FAnalysisQueryTool->GetAnalysisTypeQuery(cls->GetName()) : nullptr;
}

namespace {
// These static objects register each page class under its key and caption when they are
// constructed, so no explicit call is needed.
const BaseViews::TPaneClassRegistrar RegisterExportFileName(UiKit::ComponentClass<TExportFileName>(),
                                                            TExportFileName::Key, TExportFileName::Caption);
const BaseViews::TPaneClassRegistrar RegisterAnalysisExportType(UiKit::ComponentClass<TAnalysisExportType>(),
                                                                TAnalysisExportType::Key, TAnalysisExportType::Caption);
const BaseViews::TPaneClassRegistrar RegisterAnalysisQueryOpt(UiKit::ComponentClass<TAnalysisQueryOpt>(),
                                                              TAnalysisQueryOpt::Key, TAnalysisQueryOpt::Caption);
} // namespace

} // namespace AnalysisPanes
