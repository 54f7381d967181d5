/*
 * Adds hidden flags for columns and rows, role colours and clipboard keys to the string grid.
 * KeyDown turns the shortcuts into the virtual WM methods, which call the virtual clipboard
 * methods, so a descendant can step in at either level. Drawing only picks the colours for the
 * canvas and leaves the rest to the base grid.
 */
#include "platform/ui/uikit/Table.h"

#include <QApplication>
#include <QClipboard>

namespace UiKit {

TTable::TTable(Rtl::TComponent* owner) : TStringGrid(owner) {}

bool TTable::ColHidden(int col) const {
    return col >= 0 && static_cast<std::size_t>(col) < FColHidden.size() && FColHidden[static_cast<std::size_t>(col)];
}

void TTable::SetColHidden(int col, bool hidden) {
    if (col < 0) return;
    // The flags grow on demand: hiding column 4 first makes five entries, 0 to 3 false. A column
    // past the end counts as shown.
    if (FColHidden.size() <= static_cast<std::size_t>(col)) FColHidden.resize(static_cast<std::size_t>(col) + 1);
    FColHidden[static_cast<std::size_t>(col)] = hidden;
    Invalidate();
}

bool TTable::RowHidden(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < FRowHidden.size() && FRowHidden[static_cast<std::size_t>(row)];
}

void TTable::SetRowHidden(int row, bool hidden) {
    if (row < 0) return;
    if (FRowHidden.size() <= static_cast<std::size_t>(row)) FRowHidden.resize(static_cast<std::size_t>(row) + 1);
    FRowHidden[static_cast<std::size_t>(row)] = hidden;
    Invalidate();
}

void TTable::CopyToClipboard() { QApplication::clipboard()->setText(QString::fromStdString(Cells(Col(), Row()))); }

void TTable::CutToClipboard() {
    CopyToClipboard();
    SetCells(Col(), Row(), "");
}

void TTable::PasteFromClipboard() {
    const QString text = QApplication::clipboard()->text();
    // Only the text before the first line feed is used: "a\nb" pastes "a". An empty clipboard
    // empties the cell.
    SetCells(Col(), Row(), text.section(QLatin1Char('\n'), 0, 0).toStdString());
}

void TTable::DrawCell(int col, int row, const TEdges& rect, TGridDrawState state) {
    const bool locked = state.Contains(gdFixed);
    // The first match wins, so a fixed cell keeps the locked colours even when focused or
    // selected. Cells with none of these states follow the focus of the whole grid.
    const TTableColorPair& pair = locked                          ? Colors.Locked
                                  : state.Contains(gdFocused)     ? Colors.ActiveFocused
                                  : state.Contains(gdSelected)    ? Colors.Selected
                                  : Focused()                     ? Colors.ActiveFocused
                                                                  : Colors.ActiveUnfocused;
    Canvas().Brush().SetColor(pair.Back);
    Canvas().Font().SetColor(pair.Text);
    TStringGrid::DrawCell(col, row, rect, state);
}

void TTable::KeyDown(std::uint16_t key, TShiftState shift) {
    const bool ctrl = shift.Contains(ssCtrl), sh = shift.Contains(ssShift);
    if ((ctrl && key == 'X') || (sh && key == 46)) return WMCut();
    if ((ctrl && key == 'C') || (ctrl && key == 45)) return WMCopy();
    if ((ctrl && key == 'V') || (sh && key == 45)) return WMPaste();
    TStringGrid::KeyDown(key, shift);
}

} // namespace UiKit
