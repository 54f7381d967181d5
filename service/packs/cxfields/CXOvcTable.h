#pragma once
// Unit CXOvcTable: the table with the pack's look (window colours, its grid pens, no scroll bars) and options,
// the clipboard messages routed to the table's clipboard operations, and sizing a table to what it shows.

#include "platform/ui/uikit/Table.h"

#include <cstdint>

namespace CXFields {

// The options of ordinals 1, 2, 3, 4, 7 and 8 that the pack's table adds.
inline constexpr std::uint32_t CXTableOptions = 0x19E;

class TCXOvcTable : public UiKit::TTable {
    TN_CLASS(TCXOvcTable, UiKit::TTable)
public:
    explicit TCXOvcTable(Rtl::TComponent* owner = nullptr);
    void SetAppearance();
    // The window messages (as the keyboard sends them).
    void WMCut() override { CutToClipboard(); }
    void WMCopy() override { CopyToClipboard(); }
    void WMPaste() override { PasteFromClipboard(); }
};

// Bounds (left, top) and the size of the shown columns (+ 4) and of the shown rows below the row limit (+ 4).
void AutoSizeOvcTable(UiKit::TTable* table, int left, int top);

} // namespace CXFields
