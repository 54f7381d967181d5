// The add and delete column dialogs of the user-defined analysis pane.

#include "analysis/userdef/panes/fUsrDefColPanes.h"

#include "foundation/framework/services/intService.h"
#include "ui/viewkit/CUIControls.h"

namespace UserDefPanes {

using UserDefModel::IUserDefinedAnalysisService;
using UserDefModel::IUserDefinedColumn;
using UserDefModel::IUserDefinedColumns;
using UserDefModel::IUserDefinedColumnTypes;
using Rtl::Intf;

namespace {
const Rtl::TClassRegistrar RegisterDialogs[] = {
    Rtl::TClassRegistrar(TUsrDefBaseColPane::StaticClass()),
    Rtl::TClassRegistrar(TUsrDefAddColPane::StaticClass()),
    Rtl::TClassRegistrar(TUsrDefDelColPane::StaticClass()),
};

// Puts each reason on its own line and keeps what the base dialog may have written: an empty
// string takes the text alone, a filled one gets a line break first.
void AddReason(std::string& reason, const char* text) {
    if (!reason.empty()) reason += "\r\n";
    reason += text;
}

UiKit::TLabel* NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption,
                        int top) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetName(name);
    label->SetParent(parent);
    label->SetCaption(caption);
    // The label ends at x = 112, which leaves a gap of 8 before the fields that the add dialog
    // places at x = 120.
    label->SetBounds(12, top, 100, 20);
    return label;
}
} // namespace

// ---- TUsrDefBaseColPane

TUsrDefBaseColPane::TUsrDefBaseColPane(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    pnlClient = Rtl::New<UiKit::TPanel>(this);
    pnlClient->SetName("pnlClient");
    pnlClient->SetParent(this);
    pnlClient->SetAlign(UiKit::alClient);
}

Rtl::TComponent* TUsrDefBaseColPane::MainWindow() { return UiKit::TScreen::Instance().MainForm(); }

// Returns null when a link of the chain is absent. A null result is not remembered, because the
// test is on FService itself, so the next call looks again.
Intf<IUserDefinedAnalysisService> TUsrDefBaseColPane::GetAnalysisService() {
    if (!FService) {
        Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
        Intf<BaseRuntime::IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
        Intf<BaseRuntime::IService> service = manager ? manager->GetService(IUserDefinedAnalysisService::IID) : nullptr;
        FService = service ? Rtl::Supports<IUserDefinedAnalysisService>(service) : nullptr;
    }
    return FService;
}

// ---- TUsrDefAddColPane

TUsrDefAddColPane::TUsrDefAddColPane(Rtl::TComponent* owner) : TUsrDefBaseColPane(owner) {
    SetName("UsrDefAddColPane");
    SetCaption("Add user defined analysis column");
    // The button panel's height is added on top, so the client panel keeps 96 for the two rows,
    // the lower of which ends at 50 + 22 = 72.
    SetClientSize(340, 96 + pnlDlgBottom->Height());
    lblName = NewLabel(this, pnlClient, "lblName", "Header caption:", 16);
    editName = Rtl::New<UiKit::TEdit>(this);
    editName->SetName("editName");
    editName->SetParent(pnlClient);
    editName->SetBounds(120, 14, 200, 22);
    lblType = NewLabel(this, pnlClient, "lblType", "Column type:", 52);
    cbType = Rtl::New<ViewKit::TCUIComboBox>(this);
    cbType->SetName("cbType");
    cbType->SetParent(pnlClient);
    cbType->SetBounds(120, 50, 200, 22);
}

// Clearing first keeps a second call from doubling the list. Items go in by registry index, and
// DoApplyChanges relies on that: it uses the selected item's index to look up the type name.
// Without a service the list stays empty and CanClickOK refuses for want of a type.
void TUsrDefAddColPane::Initialize() {
    cbType->Clear();
    Intf<IUserDefinedAnalysisService> service = GetAnalysisService();
    Intf<IUserDefinedColumnTypes> types = service ? service->GetColumnTypes() : nullptr;
    for (std::int32_t i = 0; types && i < types->GetCount(); ++i) cbType->AddItem(types->GetDescriptions(i), i);
    if (cbType->ItemCount() > 0) cbType->SetItemIndex(0);
}

// Both checks run even if the first fails, so the user sees all the reasons together. A dialog
// without an analysis has no columns to ask and counts as an invalid name.
bool TUsrDefAddColPane::CanClickOK(std::string& reason) {
    bool can = TUsrDefBaseColPane::CanClickOK(reason);
    Intf<IUserDefinedColumns> columns = GetAnalysis() ? GetAnalysis()->GetColumns() : nullptr;
    if (!columns || !columns->ValidName(editName->Text())) {
        AddReason(reason, InvalidNameText);
        can = false;
    }
    if (cbType->ItemIndex() < 0) {
        AddReason(reason, NoTypeText);
        can = false;
    }
    return can;
}

bool TUsrDefAddColPane::DoApplyChanges() {
    if (!TUsrDefBaseColPane::DoApplyChanges()) return false;
    Intf<IUserDefinedAnalysisService> service = GetAnalysisService();
    Intf<IUserDefinedColumnTypes> types = service ? service->GetColumnTypes() : nullptr;
    // Checked before Add, so a failed lookup leaves the analysis without a half-made column.
    if (!types || !GetAnalysis()) return false;
    // The column comes with a default name and then takes the typed one: values entered later belong to it.
    Intf<IUserDefinedColumn> column = GetAnalysis()->GetColumns()->Add(types->GetNames(cbType->ItemIndex()));
    column->SetName(editName->Text());
    return true;
}

// ---- TUsrDefDelColPane

TUsrDefDelColPane::TUsrDefDelColPane(Rtl::TComponent* owner) : TUsrDefBaseColPane(owner) {
    SetName("UsrDefDelColPane");
    SetCaption("Remove user defined analysis column");
    SetClientSize(420, 260 + pnlDlgBottom->Height());
    tlColumns = Rtl::New<UiKit::TTreeList>(this);
    tlColumns->SetName("tlColumns");
    tlColumns->SetParent(pnlClient);
    tlColumns->SetAlign(UiKit::alClient);
    UiKit::TTreeListColumn tick;
    tick.Name = "tlcDelete";
    tick.Caption = "Delete";
    tick.Width = 60;
    tick.Editor = UiKit::ekPick;
    // The two texts must match those in CellText and SetCellText exactly; other text is refused
    // there.
    tick.PickItems = {"True", "False"};
    tlColumns->AddColumn(tick);
    // The order in which columns are added fixes their indexes, which must agree with tlcDelete,
    // tlcName and tlcTypeDesc.
    for (auto [name, caption] : {std::pair{"tlcName", "Header caption"}, std::pair{"tlcTypeDesc", "Column type"}}) {
        UiKit::TTreeListColumn column;
        column.Name = name;
        column.Caption = caption;
        column.Width = 170;
        column.ReadOnly = true;
        tlColumns->AddColumn(column);
    }
    tlColumns->SetData(this);
}

// Takes a copy of the names and types with all ticks off. Later changes to the analysis do not
// reach these rows, which is why DoApplyChanges looks the names up again.
void TUsrDefDelColPane::Initialize() {
    FRows.clear();
    Intf<IUserDefinedColumns> columns = GetAnalysis() ? GetAnalysis()->GetColumns() : nullptr;
    for (std::int32_t i = 0; columns && i < columns->GetCount(); ++i) {
        Intf<IUserDefinedColumn> column = columns->GetItems(i);
        FRows.push_back({false, column->GetName(), column->GetTypeName()});
    }
    tlColumns->Refresh();
}

std::string TUsrDefDelColPane::CellText(int row, int column) {
    if (row < 0 || row >= RowCount()) return {};
    const TRow& r = FRows[static_cast<std::size_t>(row)];
    switch (column) {
    case tlcDelete: return r.Delete ? "True" : "False";
    case tlcName: return r.Name;
    case tlcTypeDesc: return r.Type;
    default: return {};
    }
}

bool TUsrDefDelColPane::SetCellText(int row, int column, const std::string& text) {
    // Only the tick can be written; a refused edit leaves the row as it was.
    if (row < 0 || row >= RowCount() || column != tlcDelete || (text != "True" && text != "False")) return false;
    FRows[static_cast<std::size_t>(row)].Delete = text == "True";
    return true;
}

bool TUsrDefDelColPane::DoApplyChanges() {
    if (!TUsrDefBaseColPane::DoApplyChanges()) return false;
    Intf<IUserDefinedColumns> columns = GetAnalysis() ? GetAnalysis()->GetColumns() : nullptr;
    if (!columns) return true;
    // By name, in row order: a column already gone is skipped.
    for (const TRow& row : FRows) {
        if (!row.Delete) continue;
        // The index is looked up for each row because a deletion moves the later columns down:
        // with A, B, C and ticks on A and C, deleting A moves C from index 2 to 1.
        if (const std::int32_t index = columns->IndexOfName(row.Name); index >= 0) columns->Delete(index);
    }
    return true;
}

} // namespace UserDefPanes
