/*
 * Builds a tree list above a row of three buttons and passes the user's requests on to events,
 * changing no items itself. A table broker sits between the object source and the list, and its
 * row changes refresh the buttons before being passed on. Button clicks run the same public
 * methods that code can call. The read-only flag and the current row together decide what is
 * enabled, so each path that may alter either one ends in UpdateButtons.
 */
#include "app/basepanes/fListButtonFrame.h"

#include "platform/ui/uikit/EditControls.h"
#include "ui/viewkit/ViewKitControls.h"

namespace BasePanes {

using namespace ViewKit;

TListButtonFrame::TListButtonFrame(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    pnlButtons = Rtl::New<UiKit::TPanel>(this);
    pnlButtons->SetName("pnlButtons");
    pnlButtons->SetParent(this);
    pnlButtons->SetAlign(UiKit::alBottom);
    pnlButtons->SetHeight(32);
    pnlButtons->SetCaption("");
    // The lambda advances this offset by 80 per button, 75 wide plus a gap of 5, so they start at
    // 4, 84 and 164.
    int left = 4;
    auto button = [this, &left](const char* name, const char* caption, void (TListButtonFrame::*click)()) {
        auto* b = Rtl::New<UiKit::TButton>(this);
        b->SetName(name);
        b->SetParent(pnlButtons);
        b->SetCaption(caption);
        b->SetBounds(left, 4, 75, 24);
        left += 80;
        b->OnClick = [this, click](Rtl::TObject*) { (this->*click)(); };
        return b;
    };
    btnAdd = button("btnAdd", "Add", &TListButtonFrame::Add);
    btnCopy = button("btnCopy", "Copy", &TListButtonFrame::Copy);
    btnDelete = button("btnDelete", "Delete", &TListButtonFrame::Delete);
    tlItems = Rtl::New<TZtCUIDxTreeList>(this);
    tlItems->SetName("tlItems");
    tlItems->SetParent(this);
    tlItems->SetAlign(UiKit::alClient);
    Broker = Rtl::New<TQblDxTableBroker>(this);
    Broker->SetTreeList(tlItems);
    Broker->OnCurrentRowChanged = [this](TQblDxTableBroker*, int row) {
        UpdateButtons();
        if (OnRowChange) OnRowChange(this, row);
    };
    // Must come last: it reads the focused row of tlItems and sets all three buttons.
    UpdateButtons();
}

TQblObjectSource* TListButtonFrame::ObjectSource() const { return Broker->ObjectSource(); }

void TListButtonFrame::SetObjectSource(TQblObjectSource* source) {
    Broker->SetObjectSource(source);
    Broker->RebuildColumnMap();
    Broker->Refresh();
    UpdateButtons();
}

int TListButtonFrame::AddColumn(const std::string& fieldName, const std::string& columnName, Rtl::TClass columnClass) {
    const Rtl::TClassInfo& base = TQbcDxTreeListColumn::StaticClass();
    // A missing or unrelated class falls back to the plain column, which keeps the static_cast
    // below valid.
    if (!columnClass || !columnClass->InheritsFrom(base)) columnClass = &base;
    auto* column = static_cast<TQbcDxTreeListColumn*>(columnClass->Create());
    InsertComponent(column);
    column->ColumnName = columnName;
    column->Caption = columnName;
    column->FieldName = fieldName;
    column->ReadOnly = FReadOnly;
    const int index = column->AddTo(tlItems);
    // The entry has the form name=field, so field Conc under the name Amount gives Amount=Conc. It
    // has to be in place before the map is rebuilt.
    Broker->Columns.push_back(columnName + "=" + fieldName);
    Broker->RebuildColumnMap();
    Broker->Refresh();
    return index;
}

void TListButtonFrame::SetReadOnly(bool value) {
    FReadOnly = value;
    tlItems->ReadOnly = value;
    UpdateButtons();
}

int TListButtonFrame::CurrentRow() {
    const int row = tlItems->FocusedRow();
    // A focused row outside the nodes counts as none: with three nodes, 2 is returned as it is and
    // 3 becomes -1.
    return row >= 0 && row < tlItems->NodeCount() ? row : -1;
}

void TListButtonFrame::SetCurrentRow(int row) {
    tlItems->SetFocusedRow(row);
    UpdateButtons();
}

void TListButtonFrame::Add() {
    if (!FReadOnly && OnAdd) OnAdd(this);
    UpdateButtons();
}

void TListButtonFrame::Copy() {
    const int row = CurrentRow();
    // Read-only and the row are tested again because code can call this without the button. With
    // no handler set, nothing is copied.
    if (!FReadOnly && row >= 0 && OnCopy) OnCopy(this, row);
    UpdateButtons();
}

void TListButtonFrame::Delete() {
    const int row = CurrentRow();
    if (!FReadOnly && row >= 0 && OnDelete) OnDelete(this, row);
    // The handler may have changed the rows, so the buttons are set from the row current
    // afterwards.
    UpdateButtons();
}

void TListButtonFrame::UpdateButtons() {
    const bool row = CurrentRow() >= 0;
    btnAdd->SetEnabled(!FReadOnly);
    btnCopy->SetEnabled(!FReadOnly && row);
    btnDelete->SetEnabled(!FReadOnly && row);
}

} // namespace BasePanes
