#pragma once
// A string grid drawn on its own canvas: cells of text, fixed rows and columns, column widths and row heights, grid
// lines, a current cell moved by the arrow keys and the mouse, the first shown row and column following it, and a
// cell drawing that descendants and the OnDrawCell event take part in.

#include "platform/ui/uikit/Canvas.h"
#include "platform/ui/uikit/StdCtrls.h"

#include <map>
#include <vector>

namespace UiKit {

TN_ENUM_TYPEINFO(TAlign, "TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"})

enum TGridOption {
    goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing,
    goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking
};
TN_ENUM_TYPEINFO(TGridOption, "TGridOption",
                 {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
                  "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving", "goEditing",
                  "goTabs", "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"})
using TGridOptions = Rtl::TSet<TGridOption>;
TN_SET_TYPEINFO(TGridOptions, "TGridOptions")
enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = Rtl::TSet<TGridDrawStateItem>;
using TDrawCellEvent =
    std::function<void(Rtl::TObject* sender, int col, int row, const TEdges& rect, TGridDrawState state)>;

class TStringGrid : public TCustomControl {
    TN_CLASS(TStringGrid, TCustomControl)
public:
    explicit TStringGrid(Rtl::TComponent* owner = nullptr);
    // "ColCount", "RowCount", "FixedCols", "FixedRows", "FixedColor", "DefaultColWidth", "DefaultRowHeight",
    // "DefaultDrawing", "GridLineWidth", "Options", "ScrollBars", "Ctl3D", "BorderStyle", "Enabled", "TabOrder",
    // "Visible", "OnDrawCell".
    static const Rtl::TPropertyTable& PublishedProperties();
    int ColCount() const { return static_cast<int>(FColWidths.size()); }
    void SetColCount(int value);
    int RowCount() const { return static_cast<int>(FRowHeights.size()); }
    void SetRowCount(int value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int value);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor value);
    int DefaultColWidth() const { return FDefaultColWidth; }
    // Every column takes the width.
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int value);
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int value);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value);
    // The native scroll bars (none are drawn: the style is kept for the descendants).
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value) { FScrollBars = value; }
    bool Ctl3D() const { return FCtl3D; }
    virtual void SetCtl3D(bool value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    int ColWidths(int col) const { return FColWidths.at(static_cast<std::size_t>(col)); }
    void SetColWidths(int col, int width);
    int RowHeights(int row) const { return FRowHeights.at(static_cast<std::size_t>(row)); }
    void SetRowHeights(int row, int height);
    std::string Cells(int col, int row) const;
    void SetCells(int col, int row, const std::string& text);
    // The current cell.
    int Col() const { return FCol; }
    void SetCol(int value);
    int Row() const { return FRow; }
    void SetRow(int value);
    // The first non-fixed column and row shown.
    int LeftCol() const { return FLeftCol; }
    void SetLeftCol(int value);
    int TopRow() const { return FTopRow; }
    void SetTopRow(int value);
    // Makes the cell current (as a key or a click would, asking SelectCell) and shows it.
    void FocusCell(int col, int row) { MoveCurrent(col, row); }
    // Where the cell is drawn (empty when it is not shown).
    TEdges CellRect(int col, int row);
    // The cell under the point, false outside the cells.
    bool MouseToCell(int x, int y, int& col, int& row);
    // The font of the cells.
    TFont* Font() const { return FFont; }
    void SetFont(TFont* value);
    TDrawCellEvent OnDrawCell;
    ~TStringGrid() override;

protected:
    void Paint() override;
    // Draws one cell: by default the text at (left + 2, top + 2) in the prepared brush and font, then the
    // decoration and OnDrawCell.
    virtual void DrawCell(int col, int row, const TEdges& rect, TGridDrawState state);
    // The text of the cell at (left + 2, top + 2), clipped to the rectangle.
    void DrawCellText(const std::string& text, const TEdges& rect);
    // What the platform adds to a fixed cell: its raised edge when Ctl3D.
    void DrawCellDecoration(const TEdges& rect, TGridDrawState state);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(std::uint16_t key, TShiftState shift) override;
    void DoEnter() override { Invalidate(); }
    void DoFocusLost() override { Invalidate(); }
    // Whether the cell may become the current one (asked before every move of the current cell).
    virtual bool SelectCell(int, int) { return true; }
    // After the grid handled the key or the release.
    virtual void AfterKeyDown(std::uint16_t) {}
    virtual void AfterMouseUp() {}

private:
    void MoveCurrent(int col, int row);
    void ShowCurrent();
    int VisibleRows();
    int VisibleCols();
    std::vector<int> FColWidths, FRowHeights;
    std::map<std::pair<int, int>, std::string> FCells;
    int FFixedCols = 1, FFixedRows = 1;
    TColor FFixedColor = clBtnFace;
    int FDefaultColWidth = 64, FDefaultRowHeight = 24, FGridLineWidth = 1;
    TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    bool FDefaultDrawing = true;
    TScrollStyle FScrollBars = ssBoth;
    bool FCtl3D = true;
    TBorderStyle FBorderStyle = bsSingle;
    int FBorderWidth = 0;
    int FCol = 1, FRow = 1, FLeftCol = 1, FTopRow = 1;
    TFont* FFont;
};

} // namespace UiKit
