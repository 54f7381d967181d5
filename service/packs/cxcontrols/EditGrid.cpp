// The edit grid over the kit's string grid, with an editor of ours: a line edit placed over the current cell
// and a list below it for the pick list. Keys typed into the editor that the grid handles (Enter, Esc, Tab,
// the arrows up and down) go to the grid, as an in-place editor hands them on.

#include "service/packs/cxcontrols/EditGrid.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/PaintedWidget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <cmath>

namespace CXControls {

using UiKit::TEdges;

int TImageArray::GetItem(int i) const {
    std::int32_t v;
    return Rtl::TryStrToInt(FItems.Get(i), v) ? v : -1;
}

// Tab and the editor's keys reach the grid before the widgets move the focus or take them.
class TEditGridKeys : public QObject {
public:
    TEditGridKeys(TEditGrid* grid, QObject* parent) : QObject(parent), FGrid(grid) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The grid became visible: the last column takes the room left.
        if (e->type() == QEvent::Show && o == FGrid->Widget()) FGrid->AdjustColWidths();
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const bool fromEditor = FGrid->FEditor && o == FGrid->FEditor->Edit();
        const UiKit::TShiftState shift = UiKit::ShiftOf(k->modifiers());
        switch (k->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            FGrid->KeyDown(9,
                           k->key() == Qt::Key_Backtab ? shift + UiKit::TShiftState{UiKit::ssShift} : shift);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (fromEditor && FGrid->FEditor->ListVisible()) {
                FGrid->FEditor->CloseUp(true);
                return true;
            }
            FGrid->KeyDown(13, shift);
            FGrid->KeyPress(13);
            return true;
        case Qt::Key_Escape:
            if (fromEditor && FGrid->FEditor->ListVisible()) {
                FGrid->FEditor->CloseUp(false);
                return true;
            }
            FGrid->KeyPress(27);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (fromEditor && (k->modifiers() & Qt::AltModifier) && k->key() == Qt::Key_Down) {
                FGrid->FEditor->DropDown();
                return true;
            }
            if (fromEditor) {
                FGrid->KeyDown(UiKit::VirtualKeyOf(k->key()), shift);
                return true;
            }
            return false;
        default:
            // A character typed on the grid opens the editor with it.
            if (!fromEditor && k->text().size() == 1 && k->text()[0].unicode() >= 32 &&
                !(k->modifiers() & Qt::ControlModifier)) {
                FGrid->KeyPress(static_cast<char>(k->text()[0].toLatin1()));
                return true;
            }
            if (fromEditor && k->text().size() == 1 && k->text()[0].unicode() >= 32 &&
                !FGrid->CanEditAcceptKey(static_cast<char>(k->text()[0].toLatin1())))
                return true;
            return false;
        }
    }

private:
    TEditGrid* FGrid;
};

// ---- Editor

TAdvInplaceEditor::TAdvInplaceEditor(TEditGrid* grid) : FGrid(grid), FEdit(new QLineEdit(grid->Widget())) {
    FEdit->hide();
    FEdit->setFrame(false);
    FEdit->installEventFilter(new TEditGridKeys(grid, FEdit));
    QObject::connect(FEdit, &QLineEdit::textEdited, FEdit, [this] { FModified = true; });
}

TAdvInplaceEditor::~TAdvInplaceEditor() {
    delete FList;
    delete FEdit;
}

std::string TAdvInplaceEditor::Text() const {
    return FEdit->text().toStdString();
}
void TAdvInplaceEditor::SetText(const std::string& value) {
    FEdit->setText(QString::fromStdString(value));
}
int TAdvInplaceEditor::MaxLength() const {
    return FEdit->maxLength() == 32767 ? 0 : FEdit->maxLength();
}
int TAdvInplaceEditor::CursorPos() const {
    return FEdit->cursorPosition();
}
bool TAdvInplaceEditor::Visible() const {
    return FEdit->isVisible();
}
bool TAdvInplaceEditor::ListVisible() const {
    return FList && FList->isVisible();
}
int TAdvInplaceEditor::ItemIndex() const {
    return FList ? FList->currentRow() : -1;
}
int TAdvInplaceEditor::ListWidth() const {
    return FList ? FList->viewport()->width() : 0;
}
int TAdvInplaceEditor::Width() const {
    return FEdit->width();
}

void TAdvInplaceEditor::SetItemIndex(int value) {
    if (FList) FList->setCurrentRow(value);
}

int TAdvInplaceEditor::PickListWidth(int editorWidth, const std::vector<int>& textWidths) {
    int widest = 0;
    for (int w : textWidths)
        widest = std::max(widest, static_cast<int>(std::trunc(w * 1.2)));
    return std::max(editorWidth, widest);
}

void TAdvInplaceEditor::Show(const TEdges& rect) {
    FEdit->setGeometry(rect.Left, rect.Top, rect.Width(), rect.Height());
    FEdit->show();
    FEdit->raise();
    FEdit->setFocus();
}

void TAdvInplaceEditor::Hide() {
    if (FList) FList->hide();
    FEdit->hide();
}

void TAdvInplaceEditor::UpdateContents() {
    // The platform's update: the cell's text and style, the pick list.
    SetText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
    FModified = false;
    EditStyle = FGrid->GetEditStyle(FGrid->Col(), FGrid->Row());
    int maxLength = 0;
    if (FGrid->OnMaxEditLength) FGrid->OnMaxEditLength(FGrid, FGrid->Col(), FGrid->Row(), maxLength);
    FEdit->setMaxLength(maxLength > 0 ? maxLength : 32767);
    if (FGrid->OnGetCellCanvas) {
        UiKit::TCanvas scratch;
        FGrid->OnGetCellCanvas(FGrid, FGrid->Col(), FGrid->Row(), scratch);
        QPalette p = FEdit->palette();
        p.setColor(QPalette::Base, UiKit::ToQColor(scratch.Brush().Color()));
        p.setColor(QPalette::Text, UiKit::ToQColor(scratch.Font().Color()));
        FEdit->setPalette(p);
        FEdit->setFont(UiKit::ToQFont(scratch.Font()));
    }
    FEdit->setReadOnly(!FGrid->CanEditModify());
    if (EditStyle == esPickList && !FGrid->CanEditModify()) {
        Show(FGrid->CellRect(FGrid->Col(), FGrid->Row()));
        DropDown();
    }
}

void TAdvInplaceEditor::DropDown() {
    if (EditStyle != esPickList) return;
    QWidget* window = FGrid->Widget()->window();
    if (!FList) {
        FList = new QListWidget(window);
        FList->setFocusPolicy(Qt::NoFocus);
        FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QObject::connect(FList, &QListWidget::itemClicked, FList, [this] { CloseUp(true); });
    }
    FGrid->EditListGetItems(FGrid->Col(), FGrid->Row(), FPickList);
    FList->clear();
    for (int i = 0; i < FPickList.Count(); ++i)
        FList->addItem(QString::fromStdString(FPickList.Get(i)));
    FList->setFont(FEdit->font());
    const QFontMetrics fm(FList->font());
    std::vector<int> widths;
    for (int i = 0; i < FPickList.Count(); ++i)
        widths.push_back(fm.horizontalAdvance(QString::fromStdString(FPickList.Get(i))));
    const int width = PickListWidth(FEdit->width(), widths);
    const int rows = std::max(1, std::min(DropDownRows, FPickList.Count()));
    const QPoint below = FEdit->mapTo(window, QPoint(0, FEdit->height()));
    const int frame = 2 * FList->frameWidth();
    FList->setGeometry(below.x(), below.y(), width + frame, rows * fm.height() + frame + 4);
    const int current = FPickList.IndexOf(Text());
    FList->setCurrentRow(current);
    FList->show();
    FList->raise();
}

void TAdvInplaceEditor::CloseUp(bool accept) {
    if (!ListVisible()) return;
    const int index = FList->currentRow();
    const std::string chosen = index >= 0 && index < FPickList.Count() ? FPickList.Get(index) : std::string();
    if (accept) {
        std::string newValue = chosen;
        if (FGrid->OnPickListItemSelected)
            FGrid->OnPickListItemSelected(FGrid, FGrid->Col(), FGrid->Row(), FPickList, index, newValue);
        if (newValue != Text()) {
            SetText(newValue);
            FModified = true;
            FGrid->CloseEditor();
            FGrid->HideEditor();
        }
    }
    if (FList) FList->hide();
}

// ---- Grid

TEditGrid::TEditGrid(Rtl::TComponent* owner) : TStringGrid(owner) {
    SetFixedCols(0);
    SetLeftCol(0);
    TStringGrid::SetDefaultColWidth(100);
    TStringGrid::SetDefaultRowHeight(16);
    SetRowHeights(0, FTitleHeight);
    SetBounds(Left(), Top(), 306, 300);
    SetOptions({UiKit::goFixedVertLine, UiKit::goFixedHorzLine, UiKit::goVertLine, UiKit::goHorzLine,
                UiKit::goDrawFocusSelected, UiKit::goEditing, UiKit::goThumbTracking});
    SetColor(UiKit::clWindow);
    Widget()->installEventFilter(new TEditGridKeys(this, Widget()));
}

TEditGrid::~TEditGrid() {
    delete FEditor;
    FEditor = nullptr;
}

void TEditGrid::SetAutoSizeLastCol(bool value) {
    if (value == FAutoSizeLastCol) return;
    FAutoSizeLastCol = value;
    AdjustColWidths();
}

void TEditGrid::SetColCount(int value) {
    if (value == ColCount()) return;
    TStringGrid::SetColCount(value);
    AdjustColWidths();
}

void TEditGrid::SetRowCount(int value) {
    TStringGrid::SetRowCount(std::max(2, value));
    AdjustColWidths();
}

void TEditGrid::SetDefaultRowHeight(int value) {
    TStringGrid::SetDefaultRowHeight(value);
    SetRowHeights(0, FTitleHeight);
}

void TEditGrid::SetTitleHeight(int value) {
    FTitleHeight = value;
    SetRowHeights(0, value);
}

bool TEditGrid::CellEnabled(int col, int row) const {
    return FDisabledCols.IndexOf(Rtl::IntToStr(col)) < 0 && FDisabledRows.IndexOf(Rtl::IntToStr(row)) < 0;
}

bool TEditGrid::GetPickList(int col, int row, Rtl::TStrings& pickList, int& dropDownRows) {
    if (!OnGetPickList) return false;
    pickList.Clear();
    pickList.BeginUpdate();
    try {
        OnGetPickList(this, col, row, pickList, dropDownRows);
    } catch (...) {
        pickList.EndUpdate();
        throw;
    }
    pickList.EndUpdate();
    return pickList.Count() > 0;
}

void TEditGrid::EditListGetItems(int col, int row, Rtl::TStrings& items) {
    int rows = 8;
    GetPickList(col, row, items, rows);
    if (FEditor) FEditor->DropDownRows = rows;
}

TEditStyle TEditGrid::GetEditStyle(int col, int row) {
    if (!FEditor) return esSimple;
    int rows = 8;
    return GetPickList(col, row, FEditor->PickList(), rows) ? esPickList : esSimple;
}

std::string TEditGrid::GetEditText(int col, int row) {
    std::string value;
    if (OnGetCellValue) {
        FIcons.Clear();
        OnGetCellValue(this, col, row, FIcons, value);
    }
    return value;
}

bool TEditGrid::CanEditShow() {
    bool can = Options().Contains(UiKit::goEditing) && Row() >= FixedRows() && Col() >= FixedCols() &&
               CellEnabled(Col(), Row());
    if (can && OnCanEditShowCell) OnCanEditShowCell(this, Col(), Row(), can);
    return can;
}

bool TEditGrid::CanEditModify() {
    bool can = Options().Contains(UiKit::goEditing) && CellEnabled(Col(), Row());
    if (can && OnCanEditModifyCell) OnCanEditModifyCell(this, Col(), Row(), can);
    return can;
}

bool TEditGrid::CanEditAcceptKey(char key) {
    bool accept = true;
    if (OnCanEditAcceptKey && FEditor)
        OnCanEditAcceptKey(this, Col(), Row(), key, FEditor->Text(), FEditor->CursorPos(), accept);
    return accept;
}

void TEditGrid::ShowEditor() {
    if (!CanEditShow()) return;
    if (!FEditor) FEditor = new TAdvInplaceEditor(this);
    FEditorMode = true;
    FEditor->UpdateContents();
    FEditor->Show(CellRect(Col(), Row()));
}

void TEditGrid::HideEditor() {
    FEditorMode = false;
    if (FEditor) FEditor->Hide();
    if (Widget()->isVisible()) Widget()->setFocus();
}

void TEditGrid::CloseEditor() {
    if (!FEditorMode || !FEditor || !FEditor->Modified()) return;
    if (OnSetCellValue)
        OnSetCellValue(this, Col(), Row(), FEditor->Text(), FEditor->PickList(), FEditor->ItemIndex());
    FEditor->SetModified(false);
}

void TEditGrid::DoSetEditText(int col, int row, const std::string& value) {
    if (OnSetCellValue && FEditor)
        OnSetCellValue(this, col, row, value, FEditor->PickList(), FEditor->ItemIndex());
}

void TEditGrid::AdjustColWidths() {
    if (!FAutoSizeLastCol || !Showing() || FFitting || ColCount() == 0) return;
    FFitting = true;
    try {
        int w = ClientEdges().Width();
        for (int c = 0; c + 1 < ColCount(); ++c)
            w -= ColWidths(c) + GridLineWidth();
        if (w >= 50) SetColWidths(ColCount() - 1, w);
    } catch (...) {
        FFitting = false;
        throw;
    }
    FFitting = false;
}

void TEditGrid::Resized() {
    TStringGrid::Resized();
    AdjustColWidths();
}

void TEditGrid::Loaded() {
    TStringGrid::Loaded();
    try {
        for (int r = Row(); r < RowCount(); ++r)
            if (!CellEnabled(Col(), r)) FocusCell(Col() + 1, r);
    } catch (...) {
    }
}

void TEditGrid::DoFocusLost() {
    TStringGrid::DoFocusLost();
    // Leaving the grid (not for its own editor) closes the edit.
    if (!(FEditor && FEditor->Edit()->hasFocus())) CloseEditor();
}

bool TEditGrid::SelectCell(int col, int row) {
    CloseEditor();
    if (FEditorMode) HideEditor();
    const bool allowed = col >= FixedCols() && row >= FixedRows() && col < ColCount() && row < RowCount() &&
                         CellEnabled(col, row);
    if (allowed) return true;
    if (col == Col() && row == Row()) return false;
    // Moving on from a refused cell; the chain ends after as many moves as there are cells.
    if (FMoveDepth > ColCount() * RowCount()) return false;
    ++FMoveDepth;
    const int lastCol = ColCount() - 1, lastRow = RowCount() - 1;
    auto go = [this](int c, int r) { FocusCell(c, r); };
    try {
        if (FLastKey == 9 && FLastShift.Contains(UiKit::ssShift)) {
            if (col - 1 >= FixedCols())
                go(col - 1, row);
            else if (row - 1 >= FixedRows())
                go(lastCol, row - 1);
            else
                go(lastCol, lastRow);
        } else if (FLastKey == 9) {
            if (col + 1 <= lastCol)
                go(col + 1, row);
            else if (row + 1 <= lastRow)
                go(FixedCols(), row + 1);
            else
                go(FixedCols(), FixedRows());
        } else if (col > Col()) {
            if (col + 1 <= lastCol) go(col + 1, row);
        } else if (col < Col()) {
            if (col - 1 >= 0) go(col - 1, row);
        } else if (row > Row()) {
            if (row + 1 <= lastRow) go(col, row + 1);
        } else if (row < Row()) {
            if (row - 1 >= FixedRows()) go(col, row - 1);
        }
    } catch (...) {
        --FMoveDepth;
        throw;
    }
    --FMoveDepth;
    return false;
}

void TEditGrid::DrawCell(int col, int row, const TEdges& rect, UiKit::TGridDrawState state) {
    UiKit::TCanvas& c = Canvas();
    if (DefaultDrawing()) {
        TEdges text{rect.Left + 4, rect.Top + 1, rect.Right - 4, rect.Bottom};
        FIcons.Clear();
        std::string value;
        c.FillRect(rect);
        if (row == 0) {
            if (OnGetTilteCaption) OnGetTilteCaption(this, FIcons, col, value);
        } else {
            if (!state.Contains(UiKit::gdSelected) && OnGetCellCanvas) {
                OnGetCellCanvas(this, col, row, c);
                c.FillRect(rect);
            }
            if (OnGetCellValue) OnGetCellValue(this, col, row, FIcons, value);
        }
        if (ImageList)
            for (int i = 0; i < FIcons.GetCount(); ++i) {
                if (FIcons.GetItem(i) >= 0)
                    ImageList->Draw(c, text.Left - 3, text.Top - 1, FIcons.GetItem(i));
                text.Left += ImageList->Width();
            }
        c.Brush().SetStyle(UiKit::bsClear);
        c.DrawText(value, text, UiKit::DT_LEFT | UiKit::DT_TOP | UiKit::DT_SINGLELINE);
        c.Brush().SetStyle(UiKit::bsSolid);
        DrawCellDecoration(rect, state);
    }
    if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
}

void TEditGrid::KeyDown(std::uint16_t key, UiKit::TShiftState shift) {
    if (key == 13) key = 9; // Enter moves on as Tab does
    FLastKey = key;
    FLastShift = shift;
    if (key == 9) {
        // The grid's Tab: the next cell in the row, then the next row's first (Shift: backwards).
        const int firstCol = FixedCols(), lastCol = ColCount() - 1;
        int c = Col(), r = Row();
        if (shift.Contains(UiKit::ssShift)) {
            if (c > firstCol) {
                --c;
            } else {
                c = lastCol;
                r = r > FixedRows() ? r - 1 : RowCount() - 1;
            }
        } else if (c < lastCol) {
            ++c;
        } else {
            c = firstCol;
            r = r + 1 < RowCount() ? r + 1 : FixedRows();
        }
        FocusCell(c, r);
        return;
    }
    TStringGrid::KeyDown(key, shift);
}

void TEditGrid::KeyPress(char key) {
    if (key == 13) {
        CloseEditor();
        if (FEditorMode) HideEditor();
        return;
    }
    if (key == 27) {
        if (FEditor && FEditorMode) {
            FEditor->SetModified(false);
            HideEditor();
        }
        return;
    }
    // Another character opens the editor with it.
    if (!FEditorMode) ShowEditor();
    if (FEditorMode && FEditor && CanEditModify() && CanEditAcceptKey(key)) {
        FEditor->SetText(std::string(1, key));
        FEditor->SetModified(true);
    }
}

void TEditGrid::MouseDown(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) {
    TStringGrid::MouseDown(button, shift, x, y);
    CloseEditor();
}

void TEditGrid::MouseUp(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) {
    TStringGrid::MouseUp(button, shift, x, y);
    if (FEditor && FEditor->Visible() && FEditor->Edit()->geometry().contains(x, y)) return;
    if (button != UiKit::mbLeft) return;
    int col = -1, row = -1;
    MouseToCell(x, y, col, row);
    if (row < 0) {
        // Right of the last column the column is -1; the row is found in the first column.
        int c0 = -1;
        MouseToCell(std::max(0, CellRect(0, 0).Left), y, c0, row);
        const TEdges last = CellRect(ColCount() - 1, 0);
        if (x >= last.Right) col = -1;
    }
    if (row < 0) return;
    if (row == 0) {
        if (OnTitleClick) OnTitleClick(this, col, 0);
    } else if (OnCellClick) {
        OnCellClick(this, col, row);
    }
}

} // namespace CXControls
