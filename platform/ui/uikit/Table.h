#pragma once
// A table over the string grid: colours by cell role (active focused and unfocused, locked, editing, selected),
// a set of four grid pens, options as a bit mask of their ordinals, hidden columns and rows, a row limit, and
// clipboard operations on the current cell that descendants may replace.

#include "platform/ui/uikit/Grids.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace UiKit {

struct TTableColorPair {
    TColor Back = clWindow;
    TColor Text = clWindowText;
    friend bool operator==(const TTableColorPair&, const TTableColorPair&) = default;
};

struct TTableColors {
    TTableColorPair ActiveFocused, ActiveUnfocused, Locked{clBtnFace, clWindowText}, Editing,
        Selected{clHighlight, clHighlightText};
};

// A grid pen: its colour, the second colour of its effect, its style and the ordinal of its effect.
struct TGridPen {
    TColor NormalColor = clSilver;
    TColor SecondColor = clBtnHighlight;
    TPenStyle Style = psSolid;
    int Effect = 0;
    friend bool operator==(const TGridPen&, const TGridPen&) = default;
};

class TTable : public TStringGrid {
    TN_CLASS(TTable, TStringGrid)
public:
    explicit TTable(Rtl::TComponent* owner = nullptr);
    TTableColors Colors;
    // The four pens in the set's order: the normal grid, the cell when focused, the cell while typing, the
    // locked grid.
    std::array<TGridPen, 4> GridPens;
    // Bit n set: the option of ordinal n.
    std::uint32_t TableOptions = 0;
    bool HasOption(int ordinal) const { return (TableOptions >> ordinal) & 1u; }
    bool ColHidden(int col) const;
    void SetColHidden(int col, bool hidden);
    bool RowHidden(int row) const;
    void SetRowHidden(int row, bool hidden);
    // The rows below the limit are the table's rows (the row count by default).
    int RowLimit() const { return RowCount(); }
    // The current cell's text to the clipboard; cut also clears it; paste puts the clipboard's first line in.
    virtual void CopyToClipboard();
    virtual void CutToClipboard();
    virtual void PasteFromClipboard();

protected:
    void DrawCell(int col, int row, const TEdges& rect, TGridDrawState state) override;
    // Ctrl+X, Ctrl+C, Ctrl+V and Shift+Delete, Ctrl+Insert, Shift+Insert: the clipboard messages.
    void KeyDown(std::uint16_t key, TShiftState shift) override;
    virtual void WMCut() { CutToClipboard(); }
    virtual void WMCopy() { CopyToClipboard(); }
    virtual void WMPaste() { PasteFromClipboard(); }

private:
    std::vector<bool> FColHidden, FRowHidden;
};

} // namespace UiKit
