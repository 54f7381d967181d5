// The package's controls over the user-interface kit.

#include "ui/viewkit/ViewKitControls.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/EditControls.h"

#include <QColorDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace ViewKit {

// ---- TQblDxTableBroker

namespace {
// Turns the removal notice of a watched component into a plain callback. It doesn't look at which
// component is going, so it must be registered with one grid at a time; SetTreeList keeps to that
// by dropping the old registration before it adds the new one.
class TTreeListWatch : public UiKit::TUiComponent {
    TN_CLASS(TTreeListWatch, UiKit::TUiComponent)
public:
    std::function<void()> OnGone;

protected:
    void Notification(UiKit::TUiComponent*, UiKit::TOperation operation) override {
        // Other operations pass through here too; only a removal means the watched grid is going
        // away.
        if (operation == UiKit::opRemove && OnGone) OnGone();
    }
};
} // namespace

// The grid can outlive the broker, and its handlers capture this broker, so each of them is
// cleared here together with the data pointer. If the grid went first, the watch has already set
// FTreeList to null and that part is skipped.
TQblDxTableBroker::~TQblDxTableBroker() {
    if (FTreeListWatch) {
        // The registration is withdrawn while both ends still exist; after that the watch can be
        // freed without the grid holding on to it.
        if (FTreeList) FTreeListWatch->RemoveFreeNotification(FTreeList);
        FTreeListWatch->Free();
    }
    if (FTreeList) {
        FTreeList->SetData(nullptr);
        FTreeList->OnEditing = nullptr;
        FTreeList->OnEditorOpened = nullptr;
        FTreeList->OnEditorCommitted = nullptr;
        FTreeList->OnCellHint = nullptr;
        FTreeList->OnFocusedRowChanged = nullptr;
    }
}

// Moves the broker from one grid to another. The old grid is fully unhooked before the pointer
// changes, then the new one is watched, given its handlers, its columns and finally its data. Null
// just detaches, and TableControlChanged is told in that case too.
void TQblDxTableBroker::SetTreeList(UiKit::TTreeList* treeList) {
    // Setting the same grid again does nothing; in particular it doesn't rebuild the columns.
    if (treeList == FTreeList) return;
    if (FTreeList) {
        FTreeList->SetData(nullptr);
        FTreeList->OnEditing = nullptr;
        FTreeList->OnEditorOpened = nullptr;
        FTreeList->OnEditorCommitted = nullptr;
        FTreeList->OnCellHint = nullptr;
        FTreeList->OnFocusedRowChanged = nullptr;
    }
    if (FTreeList && FTreeListWatch) FTreeListWatch->RemoveFreeNotification(FTreeList);
    FTreeList = treeList;
    if (FTreeList) {
        // The watch is made once, with the first grid, and reused for later ones. Its callback
        // captures the broker, which is sound because the broker's destructor frees the watch.
        if (!FTreeListWatch) {
            auto* watch = Rtl::New<TTreeListWatch>();
            watch->OnGone = [this] { FTreeList = nullptr; };
            FTreeListWatch = watch;
        }
        FTreeListWatch->FreeNotification(FTreeList);
        FTreeList->OnEditing = [this](UiKit::TTreeList* sender, int row, int column, bool& allow) {
            doHandleEditing(sender, row, column, allow);
        };
        // An in-place editor with a representative gets and gives the cell's value itself, not its text.
        FTreeList->OnEditorOpened = [this](QWidget* editor, int row, int column) {
            // A widget that belongs to no control, or to a control without a registered
            // representative, gives a null rep. The handler then returns false to say it has not
            // filled the editor.
            std::unique_ptr<TQblComponentRep> rep = ComponentRepFactory().CreateRep(UiKit::TControl::OfWidget(editor));
            if (!rep) return false;
            rep->SetData(CellValue(row, column));
            return true;
        };
        FTreeList->OnEditorCommitted = [this](QWidget* editor, int row, int column) {
            TQblObjectSource* s = ObjectSource();
            const std::string prop = PropNameFromColIndex(column);
            // A column that maps to no property has nowhere to store the value, so the commit is
            // reported as not handled.
            if (!s || prop.empty()) return false;
            std::unique_ptr<TQblComponentRep> rep = ComponentRepFactory().CreateRep(UiKit::TControl::OfWidget(editor));
            if (!rep) return false;
            LastEditError.clear();
            try {
                s->UpdateValue(this, row, prop, rep->GetData());
            } catch (const std::exception& e) {
                // The message is kept in LastEditError and the exception goes on to the grid.
                // SetCellText differs: it keeps the message but swallows the exception and returns
                // false.
                LastEditError = Rtl::ExceptionMessage(e);
                throw;
            }
            return true;
        };
        FTreeList->OnCellHint = [this](UiKit::TTreeList*, int row, int column) { return CellHint(row, column); };
        FTreeList->OnFocusedRowChanged = [this](UiKit::TTreeList*, int row) { CurrentRowChanged(row); };
        // Columns come before the data, so that the grid already has its column layout when it is
        // handed the broker to read cells from.
        DoRebuildColumnMap();
        FTreeList->SetData(this);
    }
    TableControlChanged(FTreeList);
}

// Replaces the grid's columns with one per entry of the column map, in map order, so that grid
// column i and map column i mean the same property. The other methods rely on that when they pass
// a grid column to PropNameFromColIndex.
void TQblDxTableBroker::DoRebuildColumnMap() {
    if (!FTreeList) return;
    // A grid column made with a name (a designed column) keeps its caption, width, band, tag, visibility and
    // editor when the map names it; the others are made from the map.
    std::vector<UiKit::TTreeListColumn> named;
    // The named columns are copied out first because ClearColumns would lose their settings.
    // Columns made from the map get no Name below, so the next rebuild makes them afresh instead
    // of taking them for designed ones.
    for (int i = 0; i < FTreeList->ColumnCount(); ++i)
        if (!FTreeList->Column(i).Name.empty()) named.push_back(FTreeList->Column(i));
    FTreeList->ClearColumns();
    for (int i = 0; i < ColumnCount(); ++i) {
        UiKit::TTreeListColumn c;
        auto designed = std::find_if(named.begin(), named.end(),
                                     [&](const UiKit::TTreeListColumn& n) { return n.Name == ColumnName(i); });
        if (designed != named.end()) {
            c = *designed;
            c.FieldName = PropNameFromColIndex(i);
            // A designed column that is read-only stays so, even when it has a property; one
            // without a property becomes read-only because an edit could not be stored.
            c.ReadOnly = c.ReadOnly || c.FieldName.empty();
        } else {
            c.Caption = ColumnName(i);
            c.FieldName = PropNameFromColIndex(i);
            c.ReadOnly = c.FieldName.empty();
        }
        FTreeList->AddColumn(c);
    }
}

// Moves a map entry so that it ends at index to, counted in the finished list. With A, B, C, D,
// from 0 and to 2, the erase leaves B, C, D and the insert gives B, C, A, D. An index outside the
// list changes nothing.
void TQblDxTableBroker::MoveColumns(int from, int to) {
    if (from < 0 || to < 0 || from >= static_cast<int>(Columns.size()) || to >= static_cast<int>(Columns.size())) return;
    std::string line = Columns[static_cast<std::size_t>(from)];
    Columns.erase(Columns.begin() + from);
    Columns.insert(Columns.begin() + to, line);
    // The grid moves its column; its cells, widths and selection stay as they are.
    UpdateColumnMap();
    // The grid makes the same move, which keeps its column indexes in step with the map.
    if (FTreeList) FTreeList->MoveColumn(from, to);
}

// Takes the hint from the source when it supplies hints and supports the interface, otherwise from
// the cell's own text. OnGetHint runs after either way, even when the hint is still empty; with
// ShowHints off it isn't called at all.
std::string TQblDxTableBroker::CellHint(int row, int column) {
    if (!ShowHints) return {};
    std::string hint;
    Rtl::Intf<IQblHintSource> hints =
        GetSupplyHints() && ObjectSource() ? Rtl::Supports<IQblHintSource>(ObjectSource()) : nullptr;
    if (hints) {
        // A row outside the table leaves the hint empty instead of asking the source for it.
        if (row >= 0 && row < RowCount()) hint = hints->GetHintByPropertyName(row, PropNameFromColIndex(column));
    } else
        hint = CellText(row, column);
    if (OnGetHint) OnGetHint(this, row, column, hint);
    return hint;
}

// Carries the grid's focused row to the source's cursor. FFollowingCursor breaks the loop: if the
// user moves to row 5 and the source answers with sckCursorMoved, HandleSourceChanges sees the
// flag and doesn't focus the grid again.
void TQblDxTableBroker::CurrentRowChanged(int row) {
    if (FRefreshing) return;
    TQblObjectSource* s = ObjectSource();
    if (!FFollowingCursor && s && !CursorName.empty()) {
        FFollowingCursor = true;
        try {
            s->CursorByName(CursorName)->SetCurrentRow(row);
        } catch (...) {
            // The flag must be lowered on failure as well; left up, the grid and the cursor would
            // stop following each other.
            FFollowingCursor = false;
            throw;
        }
        FFollowingCursor = false;
    }
    // Told for moves from either side, the user's or the cursor's, except during a refresh.
    if (OnCurrentRowChanged) OnCurrentRowChanged(this, row);
}

// The opposite direction to CurrentRowChanged: the grid takes the cursor's row. The flag is up
// while the focus moves, so the resulting CurrentRowChanged doesn't write the same row back to the
// cursor.
void TQblDxTableBroker::FocusCursorRow() {
    TQblObjectSource* s = ObjectSource();
    if (!FTreeList || !s || CursorName.empty()) return;
    const int row = s->CursorByName(CursorName)->CurrentRow();
    // Already on that row, so the grid isn't touched and no row change is told.
    if (row == FTreeList->FocusedRow()) return;
    FFollowingCursor = true;
    try {
        FTreeList->SetFocusedRow(row);
    } catch (...) {
        FFollowingCursor = false;
        throw;
    }
    FFollowingCursor = false;
}

void TQblDxTableBroker::HandleSourceChanges(TQblObjectSource* sender, int kind, int row, int column,
                                            const Rtl::Variant& data) {
    // A changed value redraws its whole row, so other cells of the row that depend on it are
    // refreshed as well. Without RowUpdateOnValueChange the base class handles the change.
    if (kind == sckValue && RowUpdateOnValueChange) {
        DisplayRow(row);
        return;
    }
    // The data holds the name of the cursor that moved. Moves of other cursors are dropped, and no
    // cursor move reaches the base class.
    if (kind == sckCursorMoved) {
        if (!FFollowingCursor && !CursorName.empty() && Rtl::SameText(Rtl::VarToStr(data), CursorName))
            FocusCursorRow();
        return;
    }
    TQblTableBroker::HandleSourceChanges(sender, kind, row, column, data);
}

// ---- TZtCUIDxTreeList

void TZtCUIDxTreeList::DoCustomDrawCell(int row, int column, UiKit::TCellStyle& style) {
    // A ReadOnlyColor of 0 means no special colour. The base method runs afterwards on the same
    // style, so it has the last word on the colour.
    if (ReadOnlyColor && CellReadOnly(column)) style.Color = ReadOnlyColor;
    UiKit::TTreeList::DoCustomDrawCell(row, column, style);
}

// ---- Grid columns

void TQbcDxTreeListColumn::Setup(UiKit::TTreeListColumn& column) const {
    column.Name = ColumnName;
    column.Caption = Caption;
    column.FieldName = FieldName;
    column.Width = Width;
    column.ReadOnly = ReadOnly;
    // The plain text editor is the default; the column kinds below call this method first and then
    // replace the editor, since the reverse order would undo their choice.
    column.Editor = UiKit::ekText;
}

int TQbcDxTreeListColumn::AddTo(UiKit::TTreeList* treeList) const {
    UiKit::TTreeListColumn column;
    Setup(column);
    return treeList->AddColumn(column);
}

// Adds a spin box as the in-place editor. The grid deals in text, so the two text functions
// convert between the cell's text and the box's number.
void TQbcDxTreeListSpinColumn::Setup(UiKit::TTreeListColumn& column) const {
    TQbcDxTreeListColumn::Setup(column);
    column.Editor = UiKit::ekCustom;
    column.SpinMin = MinValue;
    column.SpinMax = MaxValue;
    // The limits are copied into locals so that the factory holds its own values and doesn't
    // depend on this column object living on. An Increment of 0 or less becomes a step of 1.
    const int minValue = MinValue, maxValue = MaxValue, step = std::max(1, Increment);
    column.EditorFactory = [minValue, maxValue, step](QWidget* parent) -> QWidget* {
        auto* spin = new QSpinBox(parent);
        spin->setRange(minValue, maxValue);
        spin->setSingleStep(step);
        return spin;
    };
    column.SetEditorText = [](QWidget* editor, const std::string& text) {
        // Text that is no number converts to 0, and the box then pulls the value into its range:
        // with a range of 5 to 10, "abc" starts at 5.
        static_cast<QSpinBox*>(editor)->setValue(QString::fromStdString(text).toInt());
    };
    column.EditorText = [](QWidget* editor) {
        auto* spin = static_cast<QSpinBox*>(editor);
        // Digits still being typed may not have reached the value yet; interpretText takes them in
        // before it is read.
        spin->interpretText();
        return std::to_string(spin->value());
    };
}

void TQbcDxMemoColumn::Setup(UiKit::TTreeListColumn& column) const {
    TQbcDxTreeListColumn::Setup(column);
    column.Editor = UiKit::ekCustom;
    const int height = EditorHeight;
    column.EditorFactory = [height](QWidget* parent) -> QWidget* {
        auto* memo = new QPlainTextEdit(parent);
        memo->setMinimumHeight(height);
        // Tab leaves the memo, as in other cell editors, instead of putting a tab character into
        // the text.
        memo->setTabChangesFocus(true);
        return memo;
    };
    column.SetEditorText = [](QWidget* editor, const std::string& text) {
        static_cast<QPlainTextEdit*>(editor)->setPlainText(QString::fromStdString(text));
    };
    column.EditorText = [](QWidget* editor) {
        return static_cast<QPlainTextEdit*>(editor)->toPlainText().toStdString();
    };
}

void TZDTreeListTimeColumn::Setup(UiKit::TTreeListColumn& column) const {
    TQbcDxTreeListColumn::Setup(column);
    column.Editor = UiKit::ekCustom;
    // One format serves the display, the parsing and the text given back, so an unchanged time
    // returns as the text it came from.
    const QString format = QString::fromStdString(TimeFormat);
    column.EditorFactory = [format](QWidget* parent) -> QWidget* {
        auto* edit = new QTimeEdit(parent);
        edit->setDisplayFormat(format);
        return edit;
    };
    // A text that is no time of the format starts the editor at midnight.
    column.SetEditorText = [format](QWidget* editor, const std::string& text) {
        const QTime time = QTime::fromString(QString::fromStdString(text), format);
        static_cast<QTimeEdit*>(editor)->setTime(time.isValid() ? time : QTime(0, 0));
    };
    column.EditorText = [format](QWidget* editor) {
        return static_cast<QTimeEdit*>(editor)->time().toString(format).toStdString();
    };
}

// ---- Representatives

bool TQblTextEditRep::Represents(const Rtl::TClassInfo& cls, const Rtl::TClassInfo** represented) {
    // Descendants of TEdit are accepted too. The out parameter is optional, is written only on a
    // match, and names TEdit itself, not the descendant that was asked about.
    if (!cls.InheritsFrom(UiKit::TEdit::StaticClass())) return false;
    if (represented) *represented = &UiKit::TEdit::StaticClass();
    return true;
}

// Reads a TEdit through its own interface first, and falls back to the QLineEdit beneath any other
// control. With neither, the result is an empty string, not a null value.
Rtl::Variant TQblTextEditRep::GetData() {
    if (auto* edit = dynamic_cast<UiKit::TEdit*>(Control())) return Rtl::Variant(edit->Text());
    if (auto* line = Control() ? qobject_cast<QLineEdit*>(Control()->Widget()) : nullptr)
        return Rtl::Variant(line->text().toStdString());
    return Rtl::Variant(std::string());
}

void TQblTextEditRep::SetDataPrim(const Rtl::Variant& value) {
    // Empty and null both show as blank text.
    const std::string text = value.IsEmpty() || value.IsNull() ? std::string() : Rtl::VarToStr(value);
    if (auto* edit = dynamic_cast<UiKit::TEdit*>(Control()))
        edit->SetText(text);
    else if (auto* line = Control() ? qobject_cast<QLineEdit*>(Control()->Widget()) : nullptr)
        line->setText(QString::fromStdString(text));
}

bool TQblSpinEditRep::Represents(const Rtl::TClassInfo& cls, const Rtl::TClassInfo** represented) {
    if (!cls.InheritsFrom(UiKit::TSpinEdit::StaticClass())) return false;
    if (represented) *represented = &UiKit::TSpinEdit::StaticClass();
    return true;
}

// The cast is unchecked: it relies on the factory creating this representative only for classes
// that Represents accepted.
Rtl::Variant TQblSpinEditRep::GetData() { return Rtl::Variant(static_cast<UiKit::TSpinEdit*>(Control())->Value()); }

void TQblSpinEditRep::SetDataPrim(const Rtl::Variant& value) {
    // A spin box can't show "no value", so empty and null become 0.
    static_cast<UiKit::TSpinEdit*>(Control())->SetValue(value.IsEmpty() || value.IsNull() ? 0 : value.AsInteger());
}

bool TQblCheckBoxRep::Represents(const Rtl::TClassInfo& cls, const Rtl::TClassInfo** represented) {
    if (!cls.InheritsFrom(UiKit::TCheckBox::StaticClass())) return false;
    if (represented) *represented = &UiKit::TCheckBox::StaticClass();
    return true;
}

Rtl::Variant TQblCheckBoxRep::GetData() { return Rtl::Variant(static_cast<UiKit::TCheckBox*>(Control())->Checked()); }

void TQblCheckBoxRep::SetDataPrim(const Rtl::Variant& value) {
    // Empty and null count as unchecked; they are tested first so that AsBoolean is asked only of
    // a real value.
    static_cast<UiKit::TCheckBox*>(Control())->SetChecked(!value.IsEmpty() && !value.IsNull() && value.AsBoolean());
}

void TQblComponentRepFactory::Register(TQblRepClass rep) {
    // Null and duplicates are ignored. A class registered again keeps its old place, so this
    // doesn't raise its priority in FindRepClass; unregister it first for that.
    if (rep && !Registered(rep)) FReps.push_back(rep);
}

void TQblComponentRepFactory::Unregister(TQblRepClass rep) {
    FReps.erase(std::remove(FReps.begin(), FReps.end(), rep), FReps.end());
}

bool TQblComponentRepFactory::Registered(TQblRepClass rep) const {
    return std::find(FReps.begin(), FReps.end(), rep) != FReps.end();
}

TQblRepClass TQblComponentRepFactory::FindRepClass(const Rtl::TClassInfo& cls,
                                                    const Rtl::TClassInfo** represented) const {
    // The search runs from the newest registration back, so a later one overrides an earlier one.
    // A representative registered after the three built-in ones and accepting a TEdit descendant
    // wins over TQblTextEditRep for it.
    for (auto it = FReps.rbegin(); it != FReps.rend(); ++it)
        if ((*it)->Represents(cls, represented)) return *it;
    return nullptr;
}

// The caller owns the result. Null comes back for a null control and for a class that no
// registered representative accepts.
std::unique_ptr<TQblComponentRep> TQblComponentRepFactory::CreateRep(UiKit::TControl* control) const {
    if (!control) return nullptr;
    TQblRepClass rep = FindRepClass(control->ClassType());
    return rep ? rep->Create(control) : nullptr;
}

TQblComponentRepFactory& ComponentRepFactory() {
    // Built on the first call, with the standard representatives already in place, so whatever a
    // caller registers comes after them and takes precedence.
    static TQblComponentRepFactory factory = [] {
        TQblComponentRepFactory f;
        f.Register(RepClass<TQblTextEditRep>());
        f.Register(RepClass<TQblSpinEditRep>());
        f.Register(RepClass<TQblCheckBoxRep>());
        return f;
    }();
    return factory;
}

int TQblDxTableBroker::RowCount() {
    TQblObjectSource* s = ObjectSource();
    // A missing or inactive source counts as an empty table.
    return s && s->Active() ? s->GetRowCount() : 0;
}

std::string TQblDxTableBroker::CellText(int row, int column) { return Rtl::VarToStr(CellValue(row, column)); }

// Stores the text through the source and reports failure by returning false, with the reason in
// LastEditError. A false without a source or property leaves LastEditError as it was.
bool TQblDxTableBroker::SetCellText(int row, int column, const std::string& text) {
    TQblObjectSource* s = ObjectSource();
    std::string prop = PropNameFromColIndex(column);
    if (!s || prop.empty()) return false;
    try {
        LastEditError.clear();
        s->UpdateValue(this, row, prop, Rtl::Variant(text));
        return true;
    } catch (const std::exception& e) {
        LastEditError = Rtl::ExceptionMessage(e);
        return false;
    }
}

void TQblDxTableBroker::doHandleEditing(UiKit::TTreeList* sender, int row, int column, bool& allow) {
    TQblObjectSource* s = ObjectSource();
    // Can only withdraw permission: a refusal already in allow stands, whatever the source's
    // state.
    allow = allow && s && s->Active() && s->IsReady() && !PropNameFromColIndex(column).empty();
}

void TQblDxTableBroker::DisplayTable() {
    TQblTableBroker::DisplayTable();
    if (!FTreeList) return;
    // The grid loses its current row while it is shown again and gets the cursor's back: no move to tell.
    FRefreshing = true;
    try {
        FTreeList->Refresh();
        FocusCursorRow();
    } catch (...) {
        // Lowered on failure too, or CurrentRowChanged would ignore the user's later moves.
        FRefreshing = false;
        throw;
    }
    FRefreshing = false;
}

void TQblDxTableBroker::DisplayRow(int row) {
    if (FTreeList) FTreeList->RefreshRow(row);
}

void TQblDxTableBroker::DisplayCell(int row, int column) {
    if (FTreeList) FTreeList->RefreshCell(row, column);
}

// ---- TQblEditBroker

TQblEditBroker::~TQblEditBroker() {
    if (FSource) FSource->RemoveNotifiee(this);
}

// Leaves the old source before joining the new one, so the broker is notified by one source at a
// time, then shows the new source's value.
void TQblEditBroker::SetObjectSource(TQblObjectSource* source) {
    if (source == FSource) return;
    if (FSource) FSource->RemoveNotifiee(this);
    FSource = source;
    if (FSource) FSource->AddNotifiee(this);
    Display();
}

// Hooks the edit so that finishing an edit commits it, and asks for notice of its removal so that
// FEdit never dangles. The previous edit is released from both first.
void TQblEditBroker::SetEdit(UiKit::TEdit* edit) {
    if (FEdit) {
        FEdit->OnEditingDone = nullptr;
        RemoveFreeNotification(FEdit);
    }
    FEdit = edit;
    if (FEdit) {
        FreeNotification(FEdit);
        FEdit->OnEditingDone = [this](Rtl::TObject*) { Commit(); };
    }
    Display();
}

void TQblEditBroker::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TUiComponent::Notification(component, operation);
    if (operation == UiKit::opRemove && component == FEdit) FEdit = nullptr;
}

// The row being shown, or -1 when there is none. Without a cursor name it is row 0; on a source
// with no rows even that fails the range test (0 < 0) and gives -1.
int TQblEditBroker::Row() {
    if (!FSource || !FSource->Active()) return -1;
    int row = CursorName.empty() ? 0 : FSource->CursorByName(CursorName)->CurrentRow();
    return row >= 0 && row < FSource->GetRowCount() ? row : -1;
}

void TQblEditBroker::Display() {
    if (!FEdit) return;
    const int row = Row();
    FEdit->SetText(row < 0 ? std::string() : Rtl::VarToStr(FSource->GetValueByName(row, PropertyName)));
    // With no row to write to, the edit is blank and disabled.
    FEdit->SetEnabled(row >= 0);
}

void TQblEditBroker::Commit() {
    const int row = Row();
    if (!FEdit || row < 0) return;
    const std::string text = FEdit->Text();
    // Editing can end without a change; an equal text is not sent, so the source isn't updated for
    // nothing.
    if (text == Rtl::VarToStr(FSource->GetValueByName(row, PropertyName))) return;
    try {
        LastError.clear();
        FSource->UpdateValue(this, row, PropertyName, Rtl::Variant(text));
    } catch (const std::exception& e) {
        LastError = Rtl::ExceptionMessage(e);
        // The source refused the text, so the edit goes back to the stored value while LastError
        // keeps the reason.
        Display();
    }
}

void TQblEditBroker::SourceChanged(TQblObjectSource*, int kind, int row, int, const Rtl::Variant&) {
    // A change to one row matters only if it is the row shown. Other kinds, such as a cursor move,
    // may change which row that is, so they always redisplay.
    if (kind == sckRow || kind == sckValue) {
        if (row == Row()) Display();
        return;
    }
    Display();
}

void TQblEditBroker::SourceFreed(TQblObjectSource* sender) {
    if (sender != FSource) return;
    // The pointer is cleared before Display, so that Row gives -1 and the edit goes blank without
    // the dying source being asked for anything.
    FSource = nullptr;
    Display();
}

// ---- TCUI

namespace {
// Name, background and foreground, the colours as 0xAARRGGBB. In csHeader, 0xFF3C5A8C is opaque
// with red 60, green 90 and blue 140, under white text.
const TCUI::TColorScheme Schemes[] = {
    {"csDefault", 0xFFF0F0F0, 0xFF000000},      {"csArea", 0xFFE8ECF4, 0xFF000000},
    {"csAreaTabSelected", 0xFFFFFFFF, 0xFF000000}, {"csAreaTab", 0xFFD8E0EC, 0xFF000000},
    {"csHeader", 0xFF3C5A8C, 0xFFFFFFFF},       {"csWarning", 0xFFFFF4C0, 0xFF000000},
};
} // namespace

int TCUI::SchemeCount() { return static_cast<int>(std::size(Schemes)); }
// The index isn't checked; it must be from 0 to SchemeCount() - 1, so a -1 from IndexOfScheme has
// to be caught beforehand.
const TCUI::TColorScheme& TCUI::Scheme(int index) { return Schemes[index]; }
int TCUI::IndexOfScheme(const std::string& name) {
    for (int i = 0; i < SchemeCount(); ++i)
        if (Rtl::SameText(Schemes[i].Name, name)) return i;
    return -1;
}

// ---- TCUIFormColorController

void TCUIFormColorController::SetColorScheme(const std::string& name) {
    // Checked before FScheme changes: an unknown name leaves the present scheme in force, and
    // Apply can look up the stored name without getting -1.
    if (TCUI::IndexOfScheme(name) < 0) throw Rtl::EConvertError("Unknown colour scheme " + name);
    FScheme = name;
    Apply();
}

void TCUIFormColorController::Apply() {
    auto* control = dynamic_cast<UiKit::TControl*>(Owner());
    // Nothing is painted while the owner is no control or has no widget yet; the name stays stored
    // for a later Apply.
    if (!control || !control->Widget()) return;
    const TCUI::TColorScheme& s = TCUI::Scheme(TCUI::IndexOfScheme(FScheme));
    QWidget* w = control->Widget();
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor::fromRgba(s.Background));
    p.setColor(QPalette::WindowText, QColor::fromRgba(s.Foreground));
    w->setPalette(p);
    // A child widget doesn't fill its own background by default, so the palette's Window colour
    // might not show without this.
    w->setAutoFillBackground(true);
    if (FontScheme == fsProportional) {
        QFont f = w->font();
        f.setStyleHint(QFont::SansSerif);
        w->setFont(f);
    }
}

// ---- TZTColorDialog

void TZTColorDialog::SetupColors(const std::vector<std::uint32_t>& colors) {
    // At most 16 colours are taken: of 20 given, the last 4 are dropped. With fewer, the remaining
    // slots of the dialog keep what they had, and since Qt holds custom colours for the whole
    // application, other colour dialogs show them too.
    FCustom.assign(colors.begin(), colors.begin() + std::min<std::size_t>(colors.size(), 16));
    for (std::size_t i = 0; i < FCustom.size(); ++i)
        QColorDialog::setCustomColor(static_cast<int>(i), QColor::fromRgba(FCustom[i]));
}

bool TZTColorDialog::Execute() {
    QColorDialog dialog(QColor::fromRgba(Color));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // exec blocks, so the call is queued and runs once the dialog's event loop has started. Tying
    // the timer to the dialog cancels it if the dialog is gone by then.
    if (OnDialogShown) QTimer::singleShot(0, &dialog, [this, &dialog] { OnDialogShown(&dialog); });
    // Cancelling leaves Color as it was.
    if (dialog.exec() != QDialog::Accepted) return false;
    Color = dialog.selectedColor().rgba();
    return true;
}

} // namespace ViewKit
