// The database grid over the kit's string grid: one grid row per record after the title row, the current
// cell's row following the data set's current record both ways, the selection a list of the data set's
// bookmarks.

#include "service/packs/cxcontrols/CXDBGrids.h"

#include "platform/rtl/Exceptions.h"
#include "service/packs/cxcontrols/CXComCtrls.h"

#include <QEvent>
#include <QImage>
#include <QWidget>

#include <algorithm>

namespace CXControls {

using UiKit::TEdges;
using UiKit::TShiftState;

namespace {

// Windows virtual-key codes, as KeyDown receives them.
constexpr std::uint16_t VK_SPACE = 32, VK_END = 35, VK_HOME = 36, VK_UP = 38, VK_DOWN = 40;

// The glyph's picture from the package, drawn without its transparent colour (the bottom-left pixel's).
void DrawGlyph(UiKit::TCanvas& c, TSortGlyph glyph, const TEdges& rect) {
    // The cast relies on TSortGlyph having the same values in the same order as THeaderIcon; a
    // change to one enum must be made in the other. SortGlyphResourceName depends on this too.
    const QImage bitmap(QString(":/cxcontrols/") + HeaderIconBitmap(static_cast<THeaderIcon>(glyph)) +
                        ".bmp");
    if (bitmap.isNull()) return;
    const int x = rect.Right - bitmap.width() - 6;
    const int y = (rect.Top + rect.Bottom - bitmap.height()) / 2;
    const QRgb transparent = bitmap.pixel(0, bitmap.height() - 1);
    for (int py = 0; py < bitmap.height(); ++py)
        for (int px = 0; px < bitmap.width(); ++px) {
            const QRgb p = bitmap.pixel(px, py);
            if (p != transparent)
                c.SetPixel(x + px, y + py,
                           static_cast<UiKit::TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16)));
        }
}

// Doubles quotes inside the name, so a"b becomes "a""b" and the name cannot end its own quoting.
std::string QuotedIdentifier(const std::string& name) {
    std::string q = "\"";
    for (char ch : name)
        q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

} // namespace

std::string SortGlyphResourceName(TSortGlyph glyph) {
    return glyph == sgNone ? std::string() : HeaderIconBitmap(static_cast<THeaderIcon>(glyph));
}

// ---- Link and bookmark list

// A help request (Qt's WhatsThis) puts the grid in help mode; the default handling goes on.
class TCXGridHelpHook : public QObject {
public:
    // The hook is a child of the watched widget, so Qt deletes it together with the widget.
    TCXGridHelpHook(TCXDBGrid* grid, QObject* parent) : QObject(parent), FGrid(grid) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WhatsThis) FGrid->HelpRequest();
        return false;
    }

private:
    TCXDBGrid* FGrid;
};

// Carries the data set's notices to the grid. Opening, closing and changed data lay out the rows
// again, since the record count may differ; a mere move of the record just shifts the current row.
class TCXGridLink : public TCXDataLink {
public:
    explicit TCXGridLink(TCXDBGrid* grid) : FGrid(grid) {}
    void ActiveChanged() override { FGrid->LayoutRows(); }
    void DataSetScrolled(int distance) override { FGrid->Scroll(distance); }
    void DataSetChanged() override { FGrid->LayoutRows(); }

private:
    TCXDBGrid* FGrid;
};

// Binary search, so FItems must stay sorted and free of duplicates. When the bookmark is missing,
// index is the place to insert it: among 3, 5 and 9, looking for 5 gives 1 and true, looking for 7
// gives 2 and false.
bool TBookmarkList::Find(TBookmark bookmark, int& index) const {
    const auto it = std::lower_bound(FItems.begin(), FItems.end(), bookmark);
    index = static_cast<int>(it - FItems.begin());
    return it != FItems.end() && *it == bookmark;
}

bool TBookmarkList::CurrentRowSelected() const {
    TCXDataSet* ds = FGrid->DataSet();
    int index;
    return ds && ds->Active() && !ds->IsEmpty() && Find(ds->GetBookmark(), index);
}

// Works on the data set's current record, so callers move there first. Inserting at the place Find
// returned keeps the list sorted, and setting a state the row already has changes nothing in the
// list.
void TBookmarkList::SetCurrentRowSelected(bool value) {
    TCXDataSet* ds = FGrid->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    const TBookmark b = ds->GetBookmark();
    int index;
    const bool found = Find(b, index);
    if (value && !found) FItems.insert(FItems.begin() + index, b);
    if (!value && found) FItems.erase(FItems.begin() + index);
    FGrid->Invalidate();
}

void TBookmarkList::Clear() {
    // An empty list returns early and so causes no repaint.
    if (FItems.empty()) return;
    FItems.clear();
    FGrid->Invalidate();
}

// ---- Grid

TCXDBGrid::TCXDBGrid(Rtl::TComponent* owner)
    : TStringGrid(owner), FLink(new TCXGridLink(this)), FSelectedRows(this) {
    FOptions = {dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
    SetDefaultRowHeight(18);
    Widget()->installEventFilter(new TCXGridHelpHook(this, Widget()));
    LayoutRows();
}

TCXDBGrid::~TCXDBGrid() {
    // The link must leave the data set before it is deleted, or the data set would go on notifying
    // freed memory.
    if (DataSet()) DataSet()->RemoveLink(FLink);
    delete FLink;
}

void TCXDBGrid::SetDataSource(TCXDataSource* value) {
    // The link leaves the old data set while FDataSource still points to it, and joins the new one
    // after the change.
    if (DataSet()) DataSet()->RemoveLink(FLink);
    FDataSource = value;
    if (DataSet()) DataSet()->AddLink(FLink);
    LayoutRows();
}

bool TCXDBGrid::DataLinkActive() const {
    return DataSet() && DataSet()->Active();
}

void TCXDBGrid::SetOptions(TDBGridOptions value) {
    FOptions = value;
    LayoutRows();
}

TColumn& TCXDBGrid::AddColumn(const std::string& fieldName, int width) {
    // The field name serves as the first title. The ID comes from a running counter that
    // DeleteColumn does not wind back, so it identifies a column even after positions shift.
    FColumns.push_back({fieldName, fieldName, width, FNextColumnID++});
    LayoutRows();
    return FColumns.back();
}

void TCXDBGrid::DeleteColumn(int index) {
    // The index is not checked; it must be from 0 to ColumnCount() - 1.
    FColumns.erase(FColumns.begin() + index);
    LayoutRows();
}

int TCXDBGrid::RecordOfRow(int row) const {
    // Records count from 1, and 0 means the row has none. With a title row, row 0 gives 0 and row
    // 1 gives record 1; without titles row 0 is record 1.
    const int rec = row - TitleRows() + 1;
    return DataLinkActive() && rec >= 1 && rec <= DataSet()->RecordCount() ? rec : 0;
}

// One grid row per record; the grid's current row is the data set's record.
void TCXDBGrid::LayoutRows() {
    // The kit grid's options are built afresh from FOptions on each layout, so options set
    // directly on the base grid do not last.
    UiKit::TGridOptions o{UiKit::goFixedVertLine, UiKit::goFixedHorzLine, UiKit::goThumbTracking};
    if (FOptions.Contains(dgColLines)) o.Include(UiKit::goVertLine);
    if (FOptions.Contains(dgRowLines)) o.Include(UiKit::goHorzLine);
    if (FOptions.Contains(dgRowSelect)) o.Include(UiKit::goRowSelect);
    TStringGrid::SetOptions(o);
    const int records = DataLinkActive() ? DataSet()->RecordCount() : 0;
    SetColCount(std::max(1, IndicatorCols() + ColumnCount()));
    // At least one row stays below the titles: 50 records with titles make 51 rows, and no records
    // make 2.
    SetRowCount(std::max(TitleRows() + 1, TitleRows() + records));
    // At least one column must remain unfixed, so an indicator without data columns is not fixed.
    SetFixedCols(std::min(IndicatorCols(), ColCount() - 1));
    SetFixedRows(TitleRows());
    if (IndicatorCols()) SetColWidths(0, 11);
    for (int i = 0; i < ColumnCount(); ++i)
        SetColWidths(IndicatorCols() + i, FColumns[static_cast<std::size_t>(i)].Width);
    FollowDataSet();
    Invalidate();
}

void TCXDBGrid::FollowDataSet() {
    if (!DataLinkActive() || DataSet()->IsEmpty()) return;
    // The flag tells BaseMouseDown that the row is moving on the data set's behalf, so that it
    // does not move the record in return. RecNo counts from 1: with a title row, record 5 sits in
    // row 5.
    FFollowing = true;
    SetRow(TitleRows() + DataSet()->RecNo() - 1);
    FFollowing = false;
}

void TCXDBGrid::Scroll(int) {
    // The current record's row comes into view; the rows are painted again.
    FollowDataSet();
    Invalidate();
}

TSortGlyph TCXDBGrid::GetSortGlyph(int index) const {
    // The glyph list is created by the first SetSortGlyph, so an index beyond it simply has no
    // glyph.
    if (!FOptions.Contains(dgTitles) || index < 0 || index >= static_cast<int>(FGlyphs.size())) return sgNone;
    return FGlyphs[static_cast<std::size_t>(index)];
}

void TCXDBGrid::SetSortGlyph(int index, TSortGlyph glyph) {
    if (!FOptions.Contains(dgTitles)) return;
    // After columns were added or removed the list no longer fits, and the first call here resets
    // all glyphs to none before setting its own.
    if (static_cast<int>(FGlyphs.size()) != ColumnCount())
        FGlyphs.assign(static_cast<std::size_t>(ColumnCount()), sgNone);
    if (index < 0 || index >= ColumnCount()) return;
    if (FGlyphs[static_cast<std::size_t>(index)] != glyph) {
        FGlyphs[static_cast<std::size_t>(index)] = glyph;
        Invalidate();
    }
}

void TCXDBGrid::DrawCell(int col, int row, const TEdges& rect, UiKit::TGridDrawState state) {
    UiKit::TCanvas& c = Canvas();
    const int colNr = col - IndicatorCols();
    // Kept because state is rewritten below for the multi-selection, while the focus rectangle
    // depends on what the kit grid passed.
    const UiKit::TGridDrawState asPassed = state;
    // The current row of a multi-selection looks unselected unless the user selected it; the other selected
    // rows look selected.
    if (FOptions.Contains(dgMultiSelect) && DataLinkActive() && row >= TitleRows() && colNr >= 0) {
        int index;
        const bool marked = FSelectedRows.Find(DataSet()->BookmarkOfRecord(RecordOfRow(row)), index);
        if (marked) {
            state.Include(UiKit::gdSelected);
        } else {
            state.Exclude(UiKit::gdSelected);
        }
        // The colours must be set before FillRect and DrawCellText use them.
        c.Brush().SetColor(marked ? UiKit::clHighlight : Color());
        c.Font().SetColor(marked ? UiKit::clHighlightText : Font()->Color());
    }
    // The platform grid's painting of the cell: title, indicator or field text.
    c.FillRect(rect);
    std::string text;
    if (row < TitleRows()) {
        if (colNr >= 0) text = FColumns[static_cast<std::size_t>(colNr)].Title;
    } else if (colNr >= 0 && DataLinkActive()) {
        // The field is looked up by name; a column whose field the data set lacks stays blank.
        const int field = DataSet()->FieldIndex(FColumns[static_cast<std::size_t>(colNr)].FieldName);
        if (const int rec = RecordOfRow(row); rec > 0 && field >= 0) text = DataSet()->FieldText(field, rec);
    } else if (colNr < 0 && DataLinkActive() && RecordOfRow(row) == DataSet()->RecNo()) {
        text = ">";
    }
    if (!text.empty()) DrawCellText(text, rect);
    DrawCellDecoration(rect, state);
    if (Focused() && asPassed.Contains(UiKit::gdSelected) && FOptions.Contains(dgRowSelect) && row == Row())
        c.DrawFocusRect({rect.Left - 1, rect.Top, rect.Right + 1, rect.Bottom});
    if (FOptions.Contains(dgTitles) && row == 0 && colNr >= 0) {
        // The list is read only while its length matches the columns, since columns may have
        // changed after the glyphs were set.
        if (static_cast<int>(FGlyphs.size()) == ColumnCount() &&
            FGlyphs[static_cast<std::size_t>(colNr)] != sgNone)
            DrawGlyph(c, FGlyphs[static_cast<std::size_t>(colNr)], rect);
        // Runs last, so the handler can paint over the title and glyph. Its column number leaves
        // out the indicator column.
        if (OnDrawTitle) OnDrawTitle(this, c, rect, colNr, FColumns[static_cast<std::size_t>(colNr)]);
    }
}

// ---- Mouse

void TCXDBGrid::BaseMouseDown(UiKit::TMouseButton button, TShiftState shift, int x, int y) {
    // The kit grid moves its current row first; the data set then follows that row, and the
    // selection below acts on the record just reached.
    TStringGrid::MouseDown(button, shift, x, y);
    int col = 0, row = 0;
    // Holds the grid column, indicator included; MouseUp compares it with the column of the
    // release.
    if (button == UiKit::mbLeft && MouseToCell(x, y, col, row) && row < TitleRows()) FPressedTitle = col;
    if (!DataLinkActive() || FFollowing) return;
    if (const int rec = RecordOfRow(Row()); rec > 0 && rec != DataSet()->RecNo()) DataSet()->SetRecNo(rec);
    // A Ctrl+click toggles the row; any other press of a multi-selection collapses it to the clicked row.
    if (FOptions.Contains(dgMultiSelect) && button == UiKit::mbLeft && row >= TitleRows()) {
        if (shift.Contains(UiKit::ssCtrl)) {
            FSelectedRows.SetCurrentRowSelected(!FSelectedRows.CurrentRowSelected());
        } else {
            FSelectedRows.Clear();
            FSelectedRows.SetCurrentRowSelected(true);
        }
    }
}

void TCXDBGrid::MouseDown(UiKit::TMouseButton button, TShiftState shift, int x, int y) {
    // The press position is the origin from which MouseMove measures the drag distance.
    FPressX = x;
    FPressY = y;
    // Cleared before BaseMouseDown, which sets it again for a press on a title.
    FPressedTitle = -1;
    if (!DataLinkActive()) return;
    FLeftDown = button == UiKit::mbLeft;
    TCXDataSet* ds = DataSet();
    if (FOptions.Contains(dgMultiSelect)) {
        if (button != UiKit::mbLeft || shift.Contains(UiKit::ssCtrl)) {
            BaseMouseDown(button, shift, x, y);
        } else if (shift.Contains(UiKit::ssShift)) {
            ds->DisableControls();
            const TBookmark mark = ds->GetBookmark();
            try {
                // Shift selects from the current record to the clicked one. BaseMouseDown, called
                // without Shift, moves to the clicked record and may select it, hence the second
                // Clear. With record 7 current and record 3 clicked, the walk runs from 3 to 7.
                FSelectedRows.Clear();
                const int start = ds->RecNo();
                BaseMouseDown(button, shift - TShiftState{UiKit::ssShift}, x, y);
                FSelectedRows.Clear();
                const int end = ds->RecNo();
                ds->SetRecNo(std::min(start, end));
                while (ds->RecNo() <= std::max(start, end)) {
                    FSelectedRows.SetCurrentRowSelected(true);
                    ds->Next();
                    // When the range ends at the last record, RecNo cannot go beyond it, so Eof
                    // has to end the loop.
                    if (ds->Eof()) break;
                }
            } catch (...) {
                if (ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
                ds->EnableControls();
                throw;
            }
            // Returns to the record that was current before the press, so the next Shift+click
            // extends from the same place. Controls are enabled after that and show just the final
            // position.
            if (ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
            ds->EnableControls();
        } else if (CheckForDrag(x, y)) {
            // The pressed row is already selected, and collapsing now would lose the rows about to
            // be dragged. Passing Ctrl avoids the collapse but toggles the row off, so it is
            // selected again. If no drag follows, MouseUp does the collapse.
            BaseMouseDown(button, shift + TShiftState{UiKit::ssCtrl}, x, y);
            FSelectedRows.SetCurrentRowSelected(true);
        } else {
            BaseMouseDown(button, shift, x, y);
        }
    } else {
        // Without multi-selection the list holds just the current record, taken after
        // BaseMouseDown has moved to it.
        BaseMouseDown(button, shift, x, y);
        FSelectedRows.Clear();
        FSelectedRows.SetCurrentRowSelected(true);
    }
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TCXDBGrid::MouseUp(UiKit::TMouseButton button, TShiftState shift, int x, int y) {
    int col = 0, row = 0;
    const bool onCell = MouseToCell(x, y, col, row);
    // Set before the title click below, since TitleClick reads it: a release outside the title row
    // raises no click.
    FTitleGate = FOptions.Contains(dgTitles) && y >= 0 && onCell && row == 0;
    FHelpMode = false;
    TStringGrid::MouseUp(button, shift, x, y);
    // The platform grid raises the title click for a press and release on the same title.
    if (button == UiKit::mbLeft && onCell && row < TitleRows() && col == FPressedTitle &&
        col >= IndicatorCols())
        TitleClick(col - IndicatorCols());
    FPressedTitle = -1;
    if (button == UiKit::mbLeft) FLeftDown = false;
    // After a drag the selection stays as it was, so the collapse below is skipped.
    if (FDragging) {
        FDragging = false;
        return;
    }
    if (button == UiKit::mbLeft && !shift.Contains(UiKit::ssShift) && !shift.Contains(UiKit::ssCtrl) &&
        DataLinkActive() && onCell && row >= TitleRows()) {
        int index;
        // The collapse that MouseDown put off for a press on a selected row: a plain click leaves
        // just the current record selected.
        if (FSelectedRows.Find(DataSet()->BookmarkOfRecord(RecordOfRow(row)), index)) {
            FSelectedRows.Clear();
            FSelectedRows.SetCurrentRowSelected(true);
        }
    }
}

void TCXDBGrid::TitleClick(int column) {
    if (FTitleGate && OnTitleClick) OnTitleClick(this, column);
}

void TCXDBGrid::MouseMove(TShiftState shift, int x, int y) {
    // In help mode moves are ignored until a mouse button or key is released.
    if (!DataLinkActive() || FHelpMode) return;
    TStringGrid::MouseMove(shift, x, y);
    const int dx = x - FPressX, dy = y - FPressY;
    // A drag starts beyond 5 pixels, compared as squares: 3 and 4 give 25 and are not enough, 4
    // and 4 give 32 and are. The row under the pointer must also be selected.
    if (DragMode == dmAutomatic && !FDragging && FLeftDown && !shift.Contains(UiKit::ssShift) &&
        !shift.Contains(UiKit::ssCtrl) && dx * dx + dy * dy > 25) {
        int col = 0, row = 0;
        int index;
        if (MouseToCell(x, y, col, row) && row >= TitleRows() &&
            FSelectedRows.Find(DataSet()->BookmarkOfRecord(RecordOfRow(row)), index)) {
            // Cleared so that one press starts at most one drag.
            FLeftDown = false;
            BeginDrag();
        }
    }
}

void TCXDBGrid::BeginDrag() {
    // Stays set until MouseUp, which uses it to leave the selection alone.
    FDragging = true;
    if (OnStartDrag) OnStartDrag(this);
}

bool TCXDBGrid::CheckForDrag(int x, int y) {
    // True for a data row that is already selected. MouseDown asks this before the press changes
    // the selection.
    if (!DataLinkActive()) return false;
    int col = 0, row = 0;
    if (!MouseToCell(x, y, col, row)) return false;
    if (row - TitleRows() < 0) return false;
    int index;
    return FSelectedRows.Find(DataSet()->BookmarkOfRecord(RecordOfRow(row)), index);
}

void TCXDBGrid::MouseClick(int x, int y) {
    MouseDown(UiKit::mbLeft, {}, x, y);
}

// ---- Keys

void TCXDBGrid::KeyDown(std::uint16_t key, TShiftState shift) {
    TCXDataSet* ds = DataSet();
    if (key == VK_SPACE) {
        // Works without a data set too: both calls check for one and then do nothing.
        FSelectedRows.SetCurrentRowSelected(!FSelectedRows.CurrentRowSelected());
        return;
    }
    if ((key == VK_END || key == VK_HOME) && shift.Contains(UiKit::ssShift)) {
        if (!DataLinkActive()) return;
        ds->DisableControls();
        try {
            // Selects from the current record to the end or the start. At record 8 of 10,
            // Shift+End selects 8, 9 and 10; the next step sets Eof and ends the loop. The current
            // record stays at that end.
            FSelectedRows.Clear();
            FSelectedRows.SetCurrentRowSelected(true);
            for (;;) {
                if (key == VK_END)
                    ds->Next();
                else
                    ds->Prior();
                if (key == VK_END ? ds->Eof() : ds->Bof()) break;
                FSelectedRows.SetCurrentRowSelected(true);
            }
        } catch (...) {
            ds->EnableControls();
            throw;
        }
        ds->EnableControls();
        return;
    }
    // The platform grid: up and down move the record; Ctrl+Home and Ctrl+End go to the first and the last.
    if (DataLinkActive()) {
        // Moves the data set, not the grid row; the row follows through the link and Scroll.
        if (key == VK_UP) {
            ds->Prior();
            return;
        }
        if (key == VK_DOWN) {
            ds->Next();
            return;
        }
        if (key == VK_HOME && shift.Contains(UiKit::ssCtrl)) return ds->First();
        if (key == VK_END && shift.Contains(UiKit::ssCtrl)) return ds->Last();
    }
    TStringGrid::KeyDown(key, shift);
}

void TCXDBGrid::KeyUp(std::uint16_t key, TShiftState shift) {
    FHelpMode = false;
    TStringGrid::KeyUp(key, shift);
}

void TCXDBGrid::HelpRequest() {
    FHelpMode = true;
}

void TCXDBGrid::SetGridEnabled(bool value) {
    if (value == Enabled()) return;
    SetEnabled(value);
    Invalidate();
}

// ---- Selection

void TCXDBGrid::SelectAll() {
    if (!DataLinkActive()) return;
    TCXDataSet* ds = DataSet();
    // The walk moves the current record, so its number is kept and restored on both paths before
    // the controls are enabled.
    const int recNo = ds->RecNo();
    UiKit::TBusyCursor busy;
    ds->DisableControls();
    try {
        FSelectedRows.Clear();
        for (ds->First();; ds->Next()) {
            FSelectedRows.SetCurrentRowSelected(true);
            // Compares numbers instead of waiting for Eof, so the walk stops on the last record
            // without stepping past it.
            if (ds->RecNo() >= ds->RecordCount()) break;
        }
    } catch (...) {
        ds->SetRecNo(recNo);
        ds->EnableControls();
        throw;
    }
    ds->SetRecNo(recNo);
    ds->EnableControls();
}

void TCXDBGrid::InstallAfterDeleteEventHandler() {
    TCXDataSet* ds = DataSet();
    if (!ds) throw Rtl::EAssertionFailed("The grid has no data set");
    // The data set's own handler is kept and still called by DataSetAfterDelete. Install and
    // uninstall must be paired: a second install would save the grid's handler as the earlier one,
    // and it would then call itself.
    FSavedAfterDelete = ds->AfterDelete;
    ds->AfterDelete = [this](TCXDataSet* d) { DataSetAfterDelete(d); };
}

void TCXDBGrid::UninstallAfterDeleteEventHandler() {
    TCXDataSet* ds = DataSet();
    if (!ds) throw Rtl::EAssertionFailed("The grid has no data set");
    ds->AfterDelete = FSavedAfterDelete;
    FSavedAfterDelete = nullptr;
}

void TCXDBGrid::DataSetAfterDelete(TCXDataSet* dataSet) {
    // Tells IterateSelections that the action deleted a record; the walk resets it after handling
    // the item.
    FDeleted = true;
    if (FSavedAfterDelete) FSavedAfterDelete(dataSet);
}

void TCXDBGrid::IterateSelections(const TIterateQuery& query, const TIterateAction& action) {
    if (!DataLinkActive() || DataSet()->FieldCount() == 0) return;
    TCXDataSet* ds = DataSet();
    bool markedForWalk = false;
    TBookmark walkMark = NoBookmark;
    // With nothing selected the walk covers the current record, which is marked for the duration
    // and unmarked at the end if it still exists.
    if (FSelectedRows.Count() == 0) {
        FSelectedRows.SetCurrentRowSelected(true);
        markedForWalk = true;
        walkMark = ds->GetBookmark();
    }
    InstallAfterDeleteEventHandler();
    bool disabled = false;
    // Acts on the current record, so the data set must stand on the item meant.
    auto unmark = [&] { FSelectedRows.SetCurrentRowSelected(false); };
    try {
        bool done = false;
        for (int i = 0; !done && i < FSelectedRows.Count();) {
            ds->GotoBookmark(FSelectedRows.Items(i));
            ds->DisableControls();
            disabled = true;
            // Copied because the item leaves the list before the action runs.
            const TBookmark current = FSelectedRows.Items(i);
            TIterateState state = ProcessAll;
            if (query) {
                // The proposal the query may change: of three items the first two are offered
                // ProcessAll and the last Process. Without a query, ProcessAll at the first item
                // handles the whole selection.
                state = i == FSelectedRows.Count() - 1 ? Process : ProcessAll;
                query(this, ds, state);
            }
            switch (state) {
            case Process:
            case UnselectAndProcess:
                if (action) {
                    // The row is unmarked before the action, which may delete the record and would
                    // leave a dead bookmark in the list. The next item slides into this place, so
                    // i steps back to balance the ++i at the end of the loop.
                    unmark();
                    --i;
                    action(this, ds);
                    if (FDeleted) {
                        FDeleted = false;
                    } else if (state == Process) {
                        if (ds->BookmarkValid(current)) ds->GotoBookmark(current);
                        // With Process the row is selected again, so the list regains its length
                        // and the step back is undone. After a deletion or UnselectAndProcess the
                        // step back stands.
                        FSelectedRows.SetCurrentRowSelected(true);
                        ++i;
                    }
                }
                break;
            case ProcessAll:
            case UnselectAndProcessAll:
                if (action)
                    for (int k = FSelectedRows.Count() - 1; k >= i; --k) {
                        // Runs from the last item down to i, so taking an item out does not shift
                        // those still to come: with four items and i at 1, it visits 3, 2 and 1.
                        ds->GotoBookmark(FSelectedRows.Items(k));
                        const TBookmark b = FSelectedRows.Items(k);
                        unmark();
                        action(this, ds);
                        if (!FDeleted && state == ProcessAll && ds->BookmarkValid(b)) {
                            ds->GotoBookmark(b);
                            FSelectedRows.SetCurrentRowSelected(true);
                        }
                        // Reset per item, so one deletion does not keep later rows from being
                        // selected again.
                        FDeleted = false;
                    }
                done = true;
                break;
            case Skip:
                break;
            case UnselectAndSkip:
                unmark();
                --i;
                break;
            case Cancel:
                done = true;
                break;
            case UnselectAndCancel:
                // Empties the whole selection, including items the walk has already passed.
                FSelectedRows.Clear();
                done = true;
                break;
            default:
                throw ECommandError("invalid command assigned");
            }
            if (!done) {
                // Controls are enabled between items. After the final item they stay disabled
                // until the cleanup, and the flag tells it whether a DisableControls is still
                // open.
                ds->EnableControls();
                disabled = false;
                ++i;
            }
        }
    } catch (...) {
        // The same cleanup as on the normal path: the data set's handler returns first, then the
        // temporary mark goes, and last the controls are enabled.
        UninstallAfterDeleteEventHandler();
        if (markedForWalk && ds->BookmarkValid(walkMark)) {
            ds->GotoBookmark(walkMark);
            unmark();
        }
        if (disabled) ds->EnableControls();
        throw;
    }
    UninstallAfterDeleteEventHandler();
    if (markedForWalk && ds->BookmarkValid(walkMark)) {
        ds->GotoBookmark(walkMark);
        unmark();
    }
    if (disabled) ds->EnableControls();
}

// ---- Widths

void TCXDBGrid::CalcColWidth(int colNr, int minWidth) {
    // colNr is compared with the columns' IDs, not their positions.
    if (FColumns.empty()) return;
    std::size_t target = FColumns.size() - 1;
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].ID == colNr) {
            target = i;
            break;
        }
    int others = 0;
    for (const TColumn& c : FColumns)
        if (c.ID != colNr) others += c.Width;
    // Leaves a pixel per column and a fixed 32: a grid 600 wide with 300 in the other columns and
    // 4 columns gives 600 - 300 - 4 - 32 = 264, or minWidth if that is larger.
    FColumns[target].Width = std::max(minWidth, Width() - others - ColumnCount() - 32);
    LayoutRows();
}

void TCXDBGrid::CalcLastColWidth(int minWidth) {
    // Unlike CalcColWidth, which returns quietly, this treats a grid without columns as a caller's
    // error.
    if (FColumns.empty()) throw Rtl::EAssertionFailed("The grid has no columns");
    int others = 0;
    for (std::size_t i = 0; i + 1 < FColumns.size(); ++i)
        others += FColumns[i].Width;
    // Counts one pixel fewer than CalcColWidth: the same grid of 600 with 300 in the others and 4
    // columns gives 265.
    FColumns.back().Width = std::max(minWidth, Width() - others - (ColumnCount() - 1) - 32);
    LayoutRows();
}

// ---- Sort switching

void SetSortModeAndIcon(TCXDBGrid* grid, TColumn& column) {
    int index = -1;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Column(i).ID == column.ID) index = i;
    const TSortGlyph before = grid->GetSortGlyph(index);
    // The glyph marks a column as sortable: one without a sort or choice glyph is ignored. A
    // column not found leaves index at -1, which has no glyph and ends here too.
    if ((before != sgASC && before != sgDESC && before != sgCHOICE) || !grid->DataSet()) return;
    auto* query = dynamic_cast<TCXQuery*>(grid->DataSet());
    if (!query) throw Rtl::Exception("Use setSortOrder only for descendants of TQuery");
    // The clause names a field of the set, quoted as the set spells it: no other text reaches the statement.
    const int field = query->FieldIndex(column.FieldName);
    // Checked before anything is changed, so a failure leaves the query, the selection and the
    // glyphs as they were.
    if (field < 0)
        throw ESortFieldError("The column's field \"" + column.FieldName +
                              "\" is not a field of the data set");
    const std::string name = QuotedIdentifier(query->FieldName(field));
    // Controls the caller has already disabled are left for the caller to enable.
    const bool disable = !query->ControlsDisabled();
    if (disable) query->DisableControls();
    const bool wasOpen = query->Active();
    try {
        grid->SelectedRows().Clear();
        if (wasOpen) query->Close();
        // Just the last line is examined and it is removed whole, so an existing sort clause must
        // stand on a last line of its own.
        if (!query->SQL.empty() && query->SQL.back().find("ORDER BY ") != std::string::npos)
            query->SQL.pop_back();
        // The glyph names the order the next call will apply. From sgCHOICE the clause is
        // descending and the glyph becomes sgASC; the next call sorts ascending and shows sgDESC.
        query->SQL.push_back(before == sgASC ? "ORDER BY " + name : "ORDER BY " + name + " DESC");
        grid->SetSortGlyph(index, before == sgASC ? sgDESC : sgASC);
        // Other columns that showed a direction go back to sgCHOICE, so one column at a time
        // carries it. Columns without a sort glyph stay unsortable.
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (i != index && (grid->GetSortGlyph(i) == sgASC || grid->GetSortGlyph(i) == sgDESC))
                grid->SetSortGlyph(i, sgCHOICE);
        // A query that was closed stays closed and uses the new clause when it is next opened.
        if (wasOpen) query->Open();
    } catch (...) {
        if (disable) query->EnableControls();
        throw;
    }
    if (disable) query->EnableControls();
}

} // namespace CXControls
