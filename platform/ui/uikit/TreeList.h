#pragma once
// The grid of the user interface: a tree list of flat rows shown by a QTreeView over a model that asks its data
// provider for every cell. Columns carry the name of the property they show, a width, a band and an editor kind
// (text, spin, pick, or an editor made by the column's own factory); the grid has title lines, header clicks with
// sort marks, cell-draw and include-column hooks, and selection of a range of rows.

#include "platform/ui/uikit/Controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace UiKit {

// What the grid shows: the broker between the grid and its rows.
class ITreeListData {
public:
    virtual int RowCount() = 0;
    virtual std::string CellText(int row, int column) = 0;
    // Stores an edited cell; false refuses the text (the cell keeps its value).
    virtual bool SetCellText(int row, int column, const std::string& text) = 0;

protected:
    ~ITreeListData() = default;
};

enum TEditorKind { ekText, ekSpin, ekPick, ekCustom };
enum TSortMark { smNone, smUp, smDown };

// How a cell is drawn; the cell-draw hook may change it.
struct TCellStyle {
    std::uint32_t Color = 0xFFFFFFFF; // 0xAARRGGBB; fully opaque white is the default
    std::uint32_t FontColor = 0xFF000000;
    bool Bold = false;
    std::string Text;
};

struct TTreeListColumn {
    std::string Caption;
    std::string FieldName;
    int Width = 80;
    int Band = 0;
    bool ReadOnly = false;
    TEditorKind Editor = ekText;
    std::vector<std::string> PickItems;
    int SpinMin = 0, SpinMax = 1000000;
    // For ekCustom: makes the editor widget inside the parent; for an editor that is no line, spin or pick box,
    // how the cell's text goes into it and comes out of it.
    std::function<QWidget*(QWidget* parent)> EditorFactory;
    std::function<void(QWidget* editor, const std::string& text)> SetEditorText;
    std::function<std::string(QWidget* editor)> EditorText;
    TSortMark SortMark = smNone;
    // The grid's cell-paint hook draws this column's cells.
    bool CustomPaint = false;
    // The column's own name (brokers keep a named column's look when they rebuild the grid), a number for the
    // code that made it, whether it is shown, and whether its cells and header are centred.
    std::string Name;
    int Tag = 0;
    bool Visible = true;
    bool Centered = false;
};

// Key states of a key press (several at once).
enum TShiftKey : unsigned { skShift = 1, skAlt = 2, skCtrl = 4 };

// Fonts and colours of a grid; empty families and zero sizes keep the toolkit's.
struct TTreeListLook {
    std::string CellFontFamily;
    int CellFontPixels = 0;
    std::string HeaderFontFamily;
    int HeaderFontPixels = 0;
    bool HeaderBold = false;
    std::uint32_t Background = 0; // 0xAARRGGBB; 0 keeps the toolkit's
    std::uint32_t HeaderColor = 0;
};

class TTreeList : public TWinControl {
    TN_CLASS(TTreeList, TWinControl)
public:
    explicit TTreeList(Rtl::TComponent* owner = nullptr);
    ~TTreeList() override;

    void SetData(ITreeListData* data);
    ITreeListData* Data() const { return FData; }
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    TTreeListColumn& Column(int index) { return FColumns.at(static_cast<std::size_t>(index)); }
    int AddColumn(const TTreeListColumn& column);
    void ClearColumns();
    // The index of the column of that name, or -1.
    int ColumnByName(const std::string& name) const;
    // Shows or hides a column.
    void SetColumnVisible(int index, bool visible);
    bool ColumnShown(int index);
    // Fonts and colours of cells and headers.
    void SetLook(const TTreeListLook& look);
    const TTreeListLook& Look() const { return FLook; }
    void MoveColumn(int from, int to);
    // Automatic column width: the shown columns share the visible width (no horizontal scrolling); off, each
    // column keeps its own width and the grid scrolls.
    bool AutoWidth() const { return FAutoWidth; }
    void SetAutoWidth(bool on);
    // Sizes every column to its header and cells.
    void BestFitColumns();
    int ColumnWidth(int index);
    void SetColumnWidth(int index, int width);
    void SetSortMark(int column, TSortMark mark);
    // Bands: captions over groups of columns.
    std::vector<std::string> Bands;
    // A band is shown unless hidden here.
    bool BandVisible(int band) const;
    void SetBandVisible(int band, bool visible);
    // Title lines above the grid.
    std::vector<std::string> TitleLines();
    void SetTitleLines(const std::vector<std::string>& lines);
    std::string TitleText();

    // Rebuilds every row from the data (after structural changes), or one row or one cell.
    void Refresh();
    void RefreshRow(int row);
    void RefreshCell(int row, int column);
    int NodeCount();
    std::string CellText(int row, int column);
    // The text as drawn: after the cell-draw hook.
    TCellStyle CellStyle(int row, int column);
    // Whether the cell cannot be edited (the grid or its column is read-only).
    bool CellReadOnly(int column);
    // The hint the grid shows over a cell (empty: none), from OnCellHint.
    std::string CellHint(int row, int column);
    std::function<std::string(TTreeList* sender, int row, int column)> OnCellHint;

    // Editing
    bool ReadOnly = false;
    // Opens the editor of a cell; false when the cell cannot be edited.
    bool EditCell(int row, int column);
    QWidget* ActiveEditor();
    // Commits or cancels the open editor.
    void PostEditor();
    void CancelEditor();
    // The message of the last edit the editor or the data refused; empty after an accepted one.
    std::string LastEditError;
    std::function<void(TTreeList* sender, const std::string& message)> OnEditError;

    // Selection
    int FocusedRow();
    void SetFocusedRow(int row);
    bool RowSelected(int row);
    void SetRowSelected(int row, bool value);
    void StartRange(int row);
    void EndRange(int row);
    // The first and last row of the range, or -1 and -1.
    std::pair<int, int> GetRange() const { return {std::min(FRangeStart, FRangeEnd), std::max(FRangeStart, FRangeEnd)}; }
    int GetSelectedRowCount();
    // The columns a range covers (those the include-column hook accepts).
    std::vector<int> RangeColumns();
    // Inside an update bracket the grid is not repainted and column moves are shown once, at its end.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdate > 0; }
    // Clicks a header as a person does.
    void ClickHeader(int column);

    std::function<void(int row, int column, TCellStyle& style)> OnCustomDrawCell;
    std::function<void(TTreeList* sender, int column)> OnHeaderClick;
    std::function<void(TTreeList* sender)> OnClick;
    std::function<void(TTreeList* sender)> OnColumnWidthChanged;
    std::function<bool(TTreeList* sender, int column)> OnIncludeColumn;
    std::function<void(int row, bool selected)> OnSelectionChanged;
    // A selection change of the view has been passed on row by row (not inside an update bracket).
    std::function<void(TTreeList* sender)> OnSelectionDone;
    // The focused row changed (-1: none), by the user or by SetFocusedRow.
    std::function<void(TTreeList* sender, int row)> OnFocusedRowChanged;
    // A key was pressed in the grid (the Qt key code and the TShiftKey states); setting the key to 0 swallows it.
    std::function<void(TTreeList* sender, int& key, unsigned shift)> OnKeyDown;
    // As a person presses a key in the grid.
    void PressKey(int key, unsigned shift);
    std::function<void(TTreeList* sender, int row, int column, bool& allow)> OnEditing;
    // Fills an opened cell editor; true when done (else the grid puts the cell text in).
    std::function<bool(QWidget* editor, int row, int column)> OnEditorOpened;
    // Stores the committed editor's value; true when done (else the grid stores the editor's text). An
    // exception refuses the edit with its message.
    std::function<bool(QWidget* editor, int row, int column)> OnEditorCommitted;
    // Paints a cell itself; true when the cell is fully drawn (the grid draws nothing more).
    std::function<bool(QPainter* painter, const TRect& rect, int row, int column, const TCellStyle& style)>
        OnCustomPaintCell;

protected:
    QWidget* CreateWidget() override;
    // Styles a cell before it is drawn: the base runs OnCustomDrawCell.
    virtual void DoCustomDrawCell(int row, int column, TCellStyle& style);

private:
    struct TImpl;
    friend struct TImpl;
    TImpl* FImpl = nullptr;
    ITreeListData* FData = nullptr;
    std::vector<TTreeListColumn> FColumns;
    int FRangeStart = -1, FRangeEnd = -1;
    int FUpdate = 0;
    bool FColumnsMoved = false;
    bool FAutoWidth = false;
    // Row selections made inside an update bracket (-1: unchanged), given to the view as merged ranges at its end.
    std::vector<signed char> FPendingSelection;
    void ClearPendingSelection() { FPendingSelection.clear(); }
    void ApplyPendingSelection();
    std::vector<int> FHiddenBands;
    void ShowMovedColumns();
    void ApplyColumnLayout();
    TTreeListLook FLook;
};

} // namespace UiKit
