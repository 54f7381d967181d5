/*
 * Dresses a table in the pack's colours, grid pens and options at construction, and sizes any
 * table to the columns and rows it shows.
 */
#include "service/packs/cxfields/CXOvcTable.h"

namespace CXFields {

using namespace UiKit;

TCXOvcTable::TCXOvcTable(Rtl::TComponent* owner) : TTable(owner) {
    SetAppearance();
    // Added with an or, so options the base class has already set stay on.
    TableOptions |= CXTableOptions;
}

void TCXOvcTable::SetAppearance() {
    SetColor(clWindow);
    Colors.ActiveFocused = {clWindow, clWindowText};
    Colors.ActiveUnfocused = {clWindow, clWindowText};
    Colors.Locked = {clBtnFace, clWindowText};
    Colors.Editing = {clWindow, clWindowText};
    Colors.Selected = {clHighlight, clHighlightText};
    GridPens = {TGridPen{clSilver, static_cast<TColor>(0xC0C0C0), psSolid, 3},
                TGridPen{clWindowText, clWindow, psSolid, 4}, TGridPen{clGrayText, clBtnHighlight, psDot, 3},
                TGridPen{clBlack, clBtnHighlight, psClear, 3}};
    SetScrollBars(ssNone);
}

void AutoSizeOvcTable(TTable* table, int left, int top) {
    int width = 0, height = 0;
    for (int c = 0; c < table->ColCount(); ++c)
        if (!table->ColHidden(c)) width += table->ColWidths(c);
    for (int r = 0; r < table->RowLimit(); ++r)
        if (!table->RowHidden(r)) height += table->RowHeights(r);
    // Shown columns of 30, 40 and 60 give a width of 134; with nothing shown the size is 4 by 4.
    table->SetBounds(left, top, width + 4, height + 4);
}

} // namespace CXFields
