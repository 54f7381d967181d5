// The string grid on its canvas.

#include "platform/ui/uikit/Grids.h"

namespace UiKit {

// The lengths of the two size lists carry the column and row counts, so filling them with five
// entries makes the 5 by 5 grid that the published defaults name.
TStringGrid::TStringGrid(Rtl::TComponent* owner) : TCustomControl(owner), FFont(Rtl::New<TFont>()) {
    FColWidths.assign(5, FDefaultColWidth);
    FRowHeights.assign(5, FDefaultRowHeight);
    // A change made to the font object from outside repaints the grid through this handler.
    FFont->OnChange = [this](Rtl::TObject*) { Invalidate(); };
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
}

TStringGrid::~TStringGrid() {
    // Unhooked before the font is freed, so that nothing can call Invalidate on a grid that is
    // being destroyed.
    FFont->OnChange = nullptr;
    Rtl::FreeAndNil(FFont);
}

const Rtl::TPropertyTable& TStringGrid::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using G = TStringGrid;
        // Each Default belongs to the property named just before it. OnDrawCell is merely declared
        // with its type name; no getter or setter is given for it.
        Rtl::TPropertyTableBuilder<G> b;
        b.Property("ColCount", &G::ColCount, &G::SetColCount)
            .Default(5)
            .Property("RowCount", &G::RowCount, &G::SetRowCount)
            .Default(5)
            .Property("FixedCols", &G::FixedCols, &G::SetFixedCols)
            .Default(1)
            .Property("FixedRows", &G::FixedRows, &G::SetFixedRows)
            .Default(1)
            .Property("FixedColor", ColorTypeInfo(), &G::FixedColor, &G::SetFixedColor)
            .Default(clBtnFace)
            .Property("DefaultColWidth", &G::DefaultColWidth, &G::SetDefaultColWidth)
            .Default(64)
            .Property("DefaultRowHeight", &G::DefaultRowHeight, &G::SetDefaultRowHeight)
            .Default(24)
            .Property("DefaultDrawing", &G::DefaultDrawing, &G::SetDefaultDrawing)
            .Default(1)
            .Property("GridLineWidth", &G::GridLineWidth, &G::SetGridLineWidth)
            .Default(1)
            .Property("Options", &G::Options, &G::SetOptions)
            .Property("ScrollBars", &G::ScrollBars, &G::SetScrollBars)
            .Default(ssBoth)
            .Property("Ctl3D", &G::Ctl3D, &G::SetCtl3D)
            .Property("BorderStyle", &G::BorderStyle, &G::SetBorderStyle)
            .Default(bsSingle)
            .Property("Enabled", [](G& c) { return c.Enabled(); }, [](G& c, bool v) { c.SetEnabled(v); })
            .Default(1)
            .Property("TabOrder", [](G& c) { return c.TabOrder(); }, [](G& c, int v) { c.SetTabOrder(v); })
            .Property("Visible", [](G& c) { return c.Visible(); }, [](G& c, bool v) { c.SetVisible(v); })
            .Default(1)
            .Declared("OnDrawCell", Rtl::NamedTypeInfo(Rtl::tkMethod, "TDrawCellEvent"));
        return b.Build();
    }();
    return table;
}

// Keeps at least one column, and at least one that is not fixed. Existing columns keep their
// widths and new ones get the default. The list is resized before MoveCurrent, which clamps to the
// new count: going from 5 to 3 columns takes current column 4 to 2. Cell texts are not removed, so
// they reappear when the grid grows again.
void TStringGrid::SetColCount(int value) {
    value = std::max(1, value);
    FColWidths.resize(static_cast<std::size_t>(value), FDefaultColWidth);
    FFixedCols = std::min(FFixedCols, value - 1);
    MoveCurrent(std::min(FCol, value - 1), FRow);
    Invalidate();
}

// Follows the same rules as SetColCount: one row at least stays outside the fixed ones, and the
// current row is pulled inside the new count.
void TStringGrid::SetRowCount(int value) {
    value = std::max(1, value);
    FRowHeights.resize(static_cast<std::size_t>(value), FDefaultRowHeight);
    FFixedRows = std::min(FFixedRows, value - 1);
    MoveCurrent(FCol, std::min(FRow, value - 1));
    Invalidate();
}

// At least one column stays scrollable: 9 fixed columns asked of a grid of 5 give 4. The first
// shown column is moved past the fixed ones, and the current cell is asked to follow.
void TStringGrid::SetFixedCols(int value) {
    FFixedCols = std::clamp(value, 0, ColCount() - 1);
    FLeftCol = std::max(FLeftCol, FFixedCols);
    MoveCurrent(std::max(FCol, FFixedCols), FRow);
    Invalidate();
}

void TStringGrid::SetFixedRows(int value) {
    FFixedRows = std::clamp(value, 0, RowCount() - 1);
    FTopRow = std::max(FTopRow, FFixedRows);
    MoveCurrent(FCol, std::max(FRow, FFixedRows));
    Invalidate();
}

void TStringGrid::SetFixedColor(TColor value) {
    if (FFixedColor == value) return;
    FFixedColor = value;
    Invalidate();
}

// Overwrites the width of each column, including those set one by one with SetColWidths, so call
// it before setting single widths.
void TStringGrid::SetDefaultColWidth(int value) {
    FDefaultColWidth = value;
    std::fill(FColWidths.begin(), FColWidths.end(), value);
    Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int value) {
    FDefaultRowHeight = value;
    std::fill(FRowHeights.begin(), FRowHeights.end(), value);
    Invalidate();
}

void TStringGrid::SetGridLineWidth(int value) {
    FGridLineWidth = std::max(0, value);
    Invalidate();
}

void TStringGrid::SetOptions(TGridOptions value) {
    FOptions = value;
    Invalidate();
}

void TStringGrid::SetDefaultDrawing(bool value) {
    FDefaultDrawing = value;
    Invalidate();
}

void TStringGrid::SetCtl3D(bool value) {
    FCtl3D = value;
    Invalidate();
}

void TStringGrid::SetBorderStyle(TBorderStyle value) {
    FBorderStyle = value;
    Invalidate();
}

void TStringGrid::SetBorderWidth(int value) {
    FBorderWidth = std::max(0, value);
    Invalidate();
}

// Copies the values into the grid's own font and never keeps the caller's pointer. No Invalidate
// is needed here: the font's OnChange does it when something differs.
void TStringGrid::SetFont(TFont* value) {
    if (value && value != FFont) FFont->Assign(value);
}

void TStringGrid::SetColWidths(int col, int width) {
    // The at call raises std::out_of_range for a column that does not exist; a negative one
    // becomes a huge index and raises too.
    FColWidths.at(static_cast<std::size_t>(col)) = width;
    Invalidate();
}

void TStringGrid::SetRowHeights(int row, int height) {
    FRowHeights.at(static_cast<std::size_t>(row)) = height;
    Invalidate();
}

// Texts are stored only for cells that have one, so a missing entry reads as empty, also for
// positions outside the grid.
std::string TStringGrid::Cells(int col, int row) const {
    const auto it = FCells.find({col, row});
    return it == FCells.end() ? std::string() : it->second;
}

// An empty text removes the entry, which keeps the map down to the filled cells. Positions are not
// checked against the counts.
void TStringGrid::SetCells(int col, int row, const std::string& text) {
    if (text.empty())
        FCells.erase({col, row});
    else
        FCells[{col, row}] = text;
    Invalidate();
}

void TStringGrid::SetCol(int value) { MoveCurrent(value, FRow); }
void TStringGrid::SetRow(int value) { MoveCurrent(FCol, value); }

// Scrolls without moving the current cell, which may therefore leave the view until the next move
// brings it back.
void TStringGrid::SetLeftCol(int value) {
    FLeftCol = std::clamp(value, FFixedCols, std::max(FFixedCols, ColCount() - 1));
    Invalidate();
}

void TStringGrid::SetTopRow(int value) {
    FTopRow = std::clamp(value, FFixedRows, std::max(FFixedRows, RowCount() - 1));
    Invalidate();
}

// The common path of keys, mouse and code for changing the current cell. The target is clamped
// first, then SelectCell may refuse it, and only then are the fields changed and the view
// scrolled. An unchanged target returns before SelectCell is asked.
void TStringGrid::MoveCurrent(int col, int row) {
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
    // requires. With 5 columns and 1 fixed, -1 becomes 1 and 9 becomes 4.
    col = std::clamp(col, FFixedCols, std::max(FFixedCols, ColCount() - 1));
    row = std::clamp(row, FFixedRows, std::max(FFixedRows, RowCount() - 1));
    if (col == FCol && row == FRow) return;
    if (!SelectCell(col, row)) return;
    FCol = col;
    FRow = row;
    ShowCurrent();
    Invalidate();
}

// Counts the columns that fit completely, starting at the first shown one, after the fixed columns
// have taken their space. With width 320, a single border, no extra border width, one fixed
// column, columns of 64 and lines of 1, the scrolling part starts at 66; three columns end at 260
// and a fourth would need 324 and more, so the answer is 3.
int TStringGrid::VisibleCols() {
    const int origin = (FBorderStyle == bsSingle ? 1 : 0) + FBorderWidth;
    int x = origin, n = 0;
    for (int c = 0; c < FFixedCols; ++c) x += ColWidths(c) + FGridLineWidth;
    for (int c = FLeftCol; c < ColCount() && x + ColWidths(c) <= Width() - origin; ++c, ++n) x += ColWidths(c) + FGridLineWidth;
    // Never 0, so that a view too small for one column still counts as showing one.
    return std::max(1, n);
}

// The same count downwards. It also sets the page step in KeyDown, where the minimum of 1 makes
// sure a page moves at all.
int TStringGrid::VisibleRows() {
    const int origin = (FBorderStyle == bsSingle ? 1 : 0) + FBorderWidth;
    int y = origin, n = 0;
    for (int r = 0; r < FFixedRows; ++r) y += RowHeights(r) + FGridLineWidth;
    for (int r = FTopRow; r < RowCount() && y + RowHeights(r) <= Height() - origin; ++r, ++n) y += RowHeights(r) + FGridLineWidth;
    return std::max(1, n);
}

// The first shown row and column follow the current cell.
void TStringGrid::ShowCurrent() {
    // Upwards the view jumps straight to the row. Downwards it advances row by row, because
    // heights differ and VisibleRows has to be measured again from each new top; it stops at the
    // current row at the latest, even when that row is taller than the view.
    if (FRow < FTopRow) FTopRow = FRow;
    while (FRow >= FTopRow + VisibleRows() && FTopRow < FRow) ++FTopRow;
    if (FCol < FLeftCol) FLeftCol = FCol;
    while (FCol >= FLeftCol + VisibleCols() && FLeftCol < FCol) ++FLeftCol;
}

// Gives the cell's place in the control, or an empty rectangle for a cell that does not exist or
// is not shown. Painting and mouse hits both rely on it, so they agree on the layout.
TEdges TStringGrid::CellRect(int col, int row) {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return {};
    // Cells between the fixed part and the first shown one are scrolled away beneath the fixed
    // part.
    if ((col >= FFixedCols && col < FLeftCol) || (row >= FFixedRows && row < FTopRow)) return {};
    const int origin = (FBorderStyle == bsSingle ? 1 : 0) + FBorderWidth;
    // Adds up the fixed sizes before the index, then those from the first shown one on, skipping
    // what is scrolled away. With origin 1, one fixed column, first shown column 3, widths of 64
    // and lines of 1, column 4 starts at 1 + 65 + 65 = 131.
    const auto along = [&](int index, int fixed, int first, const std::vector<int>& sizes) {
        int p = origin;
        for (int i = 0; i < std::min(index, fixed); ++i) p += sizes[static_cast<std::size_t>(i)] + FGridLineWidth;
        for (int i = first; i < index; ++i) p += sizes[static_cast<std::size_t>(i)] + FGridLineWidth;
        return p;
    };
    const int x = along(col, FFixedCols, FLeftCol, FColWidths), y = along(row, FFixedRows, FTopRow, FRowHeights);
    // A cell starting past the edge counts as not shown. One that is cut by the edge keeps its
    // full size and reaches beyond the control.
    if (x >= Width() || y >= Height()) return {};
    return {x, y, x + ColWidths(col), y + RowHeights(row)};
}

// Finds the column first and then the row. The right and bottom edges are exclusive, so a point on
// a grid line or beyond the last cell leaves -1 and the answer is false.
bool TStringGrid::MouseToCell(int px, int py, int& col, int& row) {
    col = row = -1;
    for (int c = 0; c < ColCount(); ++c) {
        const TEdges r = CellRect(c, c < FFixedCols ? 0 : FRowHeights.empty() ? 0 : std::min(FTopRow, RowCount() - 1));
        if (r.Width() > 0 && px >= r.Left && px < r.Right) col = c;
    }
    for (int rr = 0; rr < RowCount(); ++rr) {
        // Measured in the column just found, whose rectangle was not empty.
        const TEdges r = CellRect(col < 0 ? 0 : col, rr);
        if (r.Height() > 0 && py >= r.Top && py < r.Bottom) row = rr;
    }
    return col >= 0 && row >= 0;
}

void TStringGrid::DrawCellText(const std::string& text, const TEdges& rect) {
    if (text.empty() || rect.Width() <= 0) return;
    TCanvas& c = Canvas();
    TEdges r = rect;
    // Clipped to the cell: a box that starts two pixels in.
    TEdges box{r.Left + 2, r.Top + 2, r.Right, r.Bottom};
    if (box.Width() <= 0 || box.Height() <= 0) return;
    c.DrawText(text, box, DT_SINGLELINE | DT_LEFT | DT_TOP);
}

// Gives fixed cells a raised look with light left and top edges and dark right and bottom ones.
// Other cells, and a grid without Ctl3D, are left alone.
void TStringGrid::DrawCellDecoration(const TEdges& rect, TGridDrawState state) {
    if (!FCtl3D || !state.Contains(gdFixed)) return;
    TCanvas& c = Canvas();
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    c.Pen().SetColor(clBtnHighlight);
    c.Polyline({{rect.Left, rect.Bottom - 1}, {rect.Left, rect.Top}, {rect.Right, rect.Top}});
    c.Pen().SetColor(clBtnShadow);
    c.Polyline({{rect.Right - 1, rect.Top}, {rect.Right - 1, rect.Bottom - 1}, {rect.Left - 1, rect.Bottom - 1}});
}

// OnDrawCell comes last, so a handler paints over the standard drawing. Without default drawing
// nothing has been painted, and the handler finds just the font and brush that Paint prepared.
void TStringGrid::DrawCell(int col, int row, const TEdges& rect, TGridDrawState state) {
    if (FDefaultDrawing) {
        Canvas().FillRect(rect);
        DrawCellText(Cells(col, row), rect);
        DrawCellDecoration(rect, state);
    }
    if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
}

void TStringGrid::Paint() {
    TCanvas& c = Canvas();
    const bool focused = Focused();
    // Visits the fixed rows and then those from the first shown row on, stopping at the first one
    // whose rectangle is empty, so rows below the view cost nothing.
    const auto rows = [&](auto&& each) {
        for (int r = 0; r < std::min(FFixedRows, RowCount()); ++r) each(r);
        for (int r = FTopRow; r < RowCount(); ++r) {
            // Measured in a column that is shown (without fixed columns the first shown one).
            const TEdges e = CellRect(FFixedCols > 0 ? 0 : FLeftCol, r);
            if (e.Height() <= 0) break;
            each(r);
        }
    };
    // The inner function answers false for an empty rectangle, which ends the run of scrolling
    // columns below.
    rows([&](int row) {
        const auto cell = [&](int col) {
            const TEdges rect = CellRect(col, row);
            if (rect.Width() <= 0) return false;
            TGridDrawState state;
            const bool fixed = col < FFixedCols || row < FFixedRows;
            if (fixed) state.Include(gdFixed);
            const bool current = col == FCol && row == FRow;
            // Fixed cells are never selected. With goRowSelect the whole scrolling part of the
            // current row is, otherwise the current cell alone.
            if (!fixed && (current || (FOptions.Contains(goRowSelect) && row == FRow))) state.Include(gdSelected);
            if (current && focused) state.Include(gdFocused);
            // Set anew for each cell, because the highlight colours or a handler of the cell
            // before may have changed the canvas.
            c.Font().Assign(FFont);
            c.Brush().SetStyle(bsSolid);
            c.Brush().SetColor(fixed ? FFixedColor : Color());
            // The focused cell keeps its normal colours, with the focus rectangle as its mark,
            // unless goDrawFocusSelected or goRowSelect asks for the highlight. Without focus the
            // selected cell is highlighted.
            if (state.Contains(gdSelected) && (!state.Contains(gdFocused) || FOptions.Contains(goDrawFocusSelected) ||
                                               FOptions.Contains(goRowSelect))) {
                c.Brush().SetColor(clHighlight);
                c.Font().SetColor(clHighlightText);
            }
            DrawCell(col, row, rect, state);
            // The lines right of and below the cell.
            if (FGridLineWidth > 0) {
                const bool vert = FOptions.Contains(fixed ? goFixedVertLine : goVertLine);
                const bool horz = FOptions.Contains(fixed ? goFixedHorzLine : goHorzLine);
                c.Brush().SetStyle(bsSolid);
                c.Brush().SetColor(fixed && !FCtl3D ? clBlack : clSilver);
                // Both lines run on through the corner where they cross, so it is filled even when
                // just one of the two directions is switched on.
                if (vert) c.FillRect({rect.Right, rect.Top, rect.Right + FGridLineWidth, rect.Bottom + FGridLineWidth});
                if (horz) c.FillRect({rect.Left, rect.Bottom, rect.Right + FGridLineWidth, rect.Bottom + FGridLineWidth});
            }
            // A grid that draws its cells itself draws their focus too.
            if (FDefaultDrawing && state.Contains(gdFocused) && !FOptions.Contains(goRowSelect)) c.DrawFocusRect(rect);
            return true;
        };
        for (int col = 0; col < std::min(FFixedCols, ColCount()); ++col) cell(col);
        for (int col = FLeftCol; col < ColCount(); ++col)
            if (!cell(col)) break;
    });
    // Drawn last, over cells that reach the edge; CellRect leaves one pixel for it by starting at
    // 1.
    if (FBorderStyle == bsSingle) {
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(clWindowFrame);
        c.FrameRect(ClientEdges());
    }
}

void TStringGrid::MouseDown(TMouseButton button, TShiftState, int x, int y) {
    // The focus is taken for any button and before the current cell moves, so SelectCell is asked
    // after the grid has tried to get it. A press on a fixed cell goes no further.
    if (CanFocus()) SetFocus();
    int col = 0, row = 0;
    if (button == mbLeft && MouseToCell(x, y, col, row) && col >= FFixedCols && row >= FFixedRows)
        MoveCurrent(col, row);
}

void TStringGrid::MouseUp(TMouseButton, TShiftState, int, int) { AfterMouseUp(); }

// The moves need no range checks, since MoveCurrent clamps: a step left from the first scrolling
// column changes nothing.
void TStringGrid::KeyDown(std::uint16_t key, TShiftState) {
    switch (key) {
    case 37: MoveCurrent(FCol - 1, FRow); break;
    case 39: MoveCurrent(FCol + 1, FRow); break;
    case 38: MoveCurrent(FCol, FRow - 1); break;
    case 40: MoveCurrent(FCol, FRow + 1); break;
    // Pages by the number of completely visible rows: from row 1 with three visible, key 34 goes
    // to row 4, or to the last row if that comes first.
    case 33: MoveCurrent(FCol, FRow - VisibleRows()); break;
    case 34: MoveCurrent(FCol, FRow + VisibleRows()); break;
    case 36: MoveCurrent(FFixedCols, FRow); break;
    case 35: MoveCurrent(ColCount() - 1, FRow); break;
    default: break;
    }
    // Runs for each key, after the move, so it sees the new current cell.
    AfterKeyDown(key);
}

} // namespace UiKit
