// The button grid over the kit's string grid (its cell geometry, current cell and scrolling). The caption
// order of smCaption is kept until a button changes, so painting a cell does not sort every button again.

#include "service/packs/cxcontrols/CXButtonGrid.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"

#include <QCursor>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace CXControls {

using UiKit::TEdges;

namespace {
constexpr std::uint16_t kKeyEnter = 13, kKeySpace = 32, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39,
                        kKeyDown = 40;
// Rounds up for counts of zero or more: 5 buttons in 3 columns give (5 + 3 - 1) / 3 = 2 rows, and
// 0 buttons give 0, so an empty group takes no row.
int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}
} // namespace

// ---- Groups

TButtons::~TButtons() {
    for (TEntry& e : FItems)
        delete e.Data;
}

const TButtons::TEntry& TButtons::Entry(int index) const {
    // Both Entry overloads and everything built on them rely on this one range check.
    if (index < 0 || index >= GetCount())
        throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", static_cast<long long>(index)));
    return FItems[static_cast<std::size_t>(index)];
}

TButtons::TEntry& TButtons::Entry(int index) {
    return const_cast<TEntry&>(static_cast<const TButtons*>(this)->Entry(index));
}

int TButtons::Add(const std::string& caption, int image, Rtl::TObject* object) {
    FItems.push_back({caption, new TButtonData(image, object, false, true)});
    FGrid->ButtonsChanged();
    FGrid->ValidateGroupIcon();
    const int cols = FGrid->ColCount(), rows = FGrid->RowCount();
    FGrid->UpdateRowColCount();
    if (cols != FGrid->ColCount() || rows != FGrid->RowCount()) FGrid->Invalidate();
    return GetCount() - 1;
}

void TButtons::Delete(int index) {
    // Entry checks the index before anything is freed or erased, so a bad index throws and leaves
    // the group as it was.
    delete Entry(index).Data;
    FItems.erase(FItems.begin() + index);
    // The caption order holds pointers to button data, so it has to be dropped once an entry is
    // freed, before the next painting reads it.
    FGrid->ButtonsChanged();
    FGrid->ValidateGroupIcon();
    FGrid->Invalidate();
}

void TButtons::Clear() {
    for (TEntry& e : FItems)
        delete e.Data;
    FItems.clear();
    FGrid->ButtonsChanged();
    const int cols = FGrid->ColCount(), rows = FGrid->RowCount();
    FGrid->UpdateRowColCount();
    if (cols != FGrid->ColCount() || rows != FGrid->RowCount()) FGrid->Invalidate();
}

int TButtons::IndexOf(const std::string& caption) const {
    // Letter case is ignored and the first match wins, so with equal captions only the earliest
    // button is found.
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (Rtl::SameText(FItems[i].Caption, caption)) return static_cast<int>(i);
    return -1;
}

void TButtons::SetCaption(int index, const std::string& value) {
    Entry(index).Caption = value;
    FGrid->ButtonsChanged();
    FGrid->Invalidate();
}

void TButtons::SetObjects(int index, Rtl::TObject* value) {
    // No repaint is needed: the object is handed to the events and never drawn.
    Entry(index).Data->Object = value;
}

void TButtons::SetEnabled(int index, bool value) {
    Entry(index).Data->Enabled = value;
    FGrid->Invalidate();
}

void TButtons::SetImageIndex(int value) {
    FImageIndex = value;
    FGrid->ValidateGroupIcon();
    FGrid->Invalidate();
}

void TButtons::SetDown(int index, bool value) {
    TButtonData* d = Entry(index).Data;
    if (d->Down == value) return;
    // SelectButton inverts the state in the two toggle kinds, so the opposite is stored first.
    // Asking for true stores false, and SelectButton then turns it into true.
    d->Down = FGrid->ButtonKind == bkRadioToggle || FGrid->ButtonKind == bkToggleAll ? !value : value;
    const auto& groups = FGrid->ButtonList();
    // A group does not know its own index, so it is found by address; SelectButton takes the index
    // and the caption.
    for (int g = 0; g < groups.GetCount(); ++g)
        if (groups.GetButtons(g) == this) FGrid->SelectButton(g, Entry(index).Caption);
}

TButtonList::~TButtonList() {
    for (TButtons* g : FGroups)
        delete g;
}

int TButtonList::AddButtons(int imageIndex) {
    TButtons* group = nullptr;
    try {
        group = new TButtons(FGrid);
        // The group has to be in the list before SetImageIndex, because that calls
        // ValidateGroupIcon, which looks through the listed groups.
        FGroups.push_back(group);
        group->SetImageIndex(imageIndex);
    } catch (...) {
        if (group) {
            // Taken out of the list before it is deleted, so no dangling pointer stays behind. The
            // caller sees the failure as -1, not as an exception.
            std::erase(FGroups, group);
            delete group;
        }
        return -1;
    }
    return GetCount() - 1;
}

void TButtonList::DeleteButtons(int index) {
    TButtons* group = GetButtons(index);
    // Removed from the list first, so that the recalculations below no longer meet the group.
    FGroups.erase(FGroups.begin() + index);
    delete group;
    FGrid->ButtonsChanged();
    FGrid->ValidateGroupIcon();
    FGrid->UpdateRowColCount();
    FGrid->Invalidate();
}

void TButtonList::Clear() {
    for (TButtons* g : FGroups)
        delete g;
    FGroups.clear();
    FGrid->ButtonsChanged();
    FGrid->ValidateGroupIcon();
    FGrid->UpdateRowColCount();
    FGrid->Invalidate();
}

// Only the down states are cleared; no select event is raised and the current cell stays.
void TButtonList::ReleaseButtons() {
    for (TButtons* g : FGroups)
        for (int i = 0; i < g->GetCount(); ++i)
            g->IntSetDown(i, false);
    FGrid->Invalidate();
}

void TButtonList::EnableButtons() {
    for (TButtons* g : FGroups)
        for (int i = 0; i < g->GetCount(); ++i)
            g->GetButtonData(i)->Enabled = true;
    FGrid->Invalidate();
}

TButtons* TButtonList::GetButtons(int index) const {
    if (index < 0 || index >= GetCount())
        throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", static_cast<long long>(index)));
    return FGroups[static_cast<std::size_t>(index)];
}

// ---- Grid

TCXButtonGrid::TCXButtonGrid(Rtl::TComponent* owner)
    : TStringGrid(owner), FButtonList(new TButtonList(this)) {
    SetColCount(1);
    SetRowCount(1);
    SetFixedCols(0);
    SetFixedRows(0);
    // The first shown cell is the first one: there are no fixed cells before it.
    SetLeftCol(0);
    SetTopRow(0);
    SetGridLineWidth(0);
    SetOptions({});
    // DrawCell paints the whole cell itself, empty ones included.
    SetDefaultDrawing(false);
    SetScrollBars(UiKit::ssVertical);
    SetDefaultColWidth(75);
    SetDefaultRowHeight(25);
    SetColor(UiKit::clWindow);
    // Moves must arrive without a button held, since MouseMove also keeps the hint up to date.
    Widget()->setMouseTracking(true);
}

TCXButtonGrid::~TCXButtonGrid() {
    // From here on UpdateRowColCount returns at once, so nothing lays out the grid over a button
    // list that is being freed.
    FDestroying = true;
    delete FButtonList;
}

void TCXButtonGrid::SetSortMode(TSortMode value) {
    if (value == FSortMode) return;
    FSortMode = value;
    UpdateRowColCount();
    Invalidate();
}

void TCXButtonGrid::SetDefaultButtonWidth(int value) {
    SetDefaultColWidth(value);
    UpdateRowColCount();
    Invalidate();
}

void TCXButtonGrid::SetDefaultButtonHeight(int value) {
    SetDefaultRowHeight(value);
    UpdateRowColCount();
}

void TCXButtonGrid::SetGridEnabled(bool value) {
    FGridEnabled = value;
    Invalidate();
}

void TCXButtonGrid::SetAlign(UiKit::TAlign value) {
    TStringGrid::SetAlign(value);
    // Alignment decides the size of an aligned grid, so fitting to whole cells is switched off;
    // SetAutoSize likewise ignores calls while an alignment is set.
    if (value != UiKit::alNone) FAutoSize = false;
}

void TCXButtonGrid::SetAutoSize(bool value) {
    if (Align() != UiKit::alNone) return;
    FAutoSize = value;
    const int w = Width(), h = Height();
    // Setting the same size again sends it through CalcWidth and CalcHeight, which snap it to
    // whole cells when the automatic size is on.
    SetWidth(w);
    SetHeight(h);
}

void TCXButtonGrid::SetVertScrollBar(bool value) {
    FVertScrollBar = value;
    SetScrollBars(value ? UiKit::ssVertical : UiKit::ssNone);
    UpdateRowColCount();
}

void TCXButtonGrid::SetWidth(int value) {
    // With the automatic size on, the width asked for is only an upper limit, except that one
    // column is always kept.
    TStringGrid::SetWidth(FAutoSize ? CalcWidth(value) : value);
    Invalidate();
}

void TCXButtonGrid::SetHeight(int value) {
    const int old = Height();
    TStringGrid::SetHeight(FAutoSize ? CalcHeight(value) : value);
    Invalidate();
    // Compared after the base call, so a request that snaps back to the old height raises no
    // event.
    if (Height() != old && OnHeightChanged) OnHeightChanged(this);
}

int TCXButtonGrid::Frame() const {
    if (BorderStyle() != UiKit::bsSingle) return 0;
    return Ctl3D() ? 4 : 2;
}

// The first result is what frame and scroll bar take from the height, the second what they take
// from the width. A vertical bar therefore counts in the horizontal result and a horizontal bar in
// the vertical one.
void TCXButtonGrid::CalcBorders(int& vertical, int& horizontal) const {
    vertical = Frame() + (ScrollBars() == UiKit::ssHorizontal || ScrollBars() == UiKit::ssBoth ? 16 : 0);
    horizontal = Frame() + (FVertScrollBar ? 16 : 0);
}

int TCXButtonGrid::CalcWidth(int value) const {
    int v = 0, h = 0;
    CalcBorders(v, h);
    const int colW = DefaultColWidth();
    // Whole columns plus the border, one column fewer if that is too wide. With 75-pixel columns
    // and a border of 20, 240 gives 3 * 75 + 20 = 245, which is too much, so the result is 170. A
    // request of 50 is raised to the minimum of 95.
    int w = (value / colW) * colW + h;
    if (w > value) w -= colW;
    return std::max(w, colW + h);
}

int TCXButtonGrid::CalcHeight(int value) const {
    int v = 0, h = 0;
    CalcBorders(v, h);
    const int rowH = DefaultRowHeight();
    // The same snapping for rows, with the border added before dividing. With 25-pixel rows and a
    // border of 4, 104 gives (108 / 25) * 25 + 4 = 104 and is kept, while 100 also gives 104, is
    // too tall and drops to 79.
    int r = ((v + value) / rowH) * rowH + v;
    if (r > value) r -= rowH;
    return std::max(r, rowH + v);
}

// Derives the column count from the width and the row count from the buttons, then fits the grid's
// size to them if the automatic size is on and there is no vertical bar. Call it after any change
// to buttons, cell size, sort mode or width.
void TCXButtonGrid::UpdateRowColCount() {
    if (FDestroying || FLayingOut) return;
    // Setting the size below can lead back here through Resized; the flag makes that nested call
    // return instead of laying out again.
    FLayingOut = true;
    const int oldHeight = Height();
    const int border = Frame() + (FVertScrollBar ? 16 : 0);
    // A grid 320 wide with a border of 20 and 75-pixel columns holds 300 / 75 = 4. At least one
    // column is kept, as the divisions by cols here and in GetCellValues need it.
    const int cols = std::max(1, (Width() - border) / DefaultColWidth());
    int rows = 0;
    if (FSortMode == smGroup) {
        // Each group starts on a new row, so its last row is rounded up separately: groups of 4
        // and 2 buttons in 3 columns need 2 + 1 = 3 rows, while the caption order below packs the
        // same 6 into 2.
        for (int g = 0; g < FButtonList->GetCount(); ++g)
            rows += CeilDiv(FButtonList->GetButtons(g)->GetCount(), cols);
    } else {
        int all = 0;
        for (int g = 0; g < FButtonList->GetCount(); ++g)
            all += FButtonList->GetButtons(g)->GetCount();
        rows = CeilDiv(all, cols);
    }
    rows = std::max(1, rows);
    SetColCount(cols);
    SetRowCount(rows);
    if (FAutoSize && !FVertScrollBar) {
        int v = 0, h = 0;
        CalcBorders(v, h);
        // Without a frame the formulas give one column and one row more than there are: the grid takes the
        // counts' own size, so that its re-layout does not make it grow.
        TStringGrid::SetWidth(CalcWidth(DefaultColWidth() * (cols + (h > 0 ? 1 : 0))));
        // With 25-pixel rows, two rows and a border of 4, the request is 3 * 25 = 75. CalcHeight
        // first gets 79, finds it too tall and drops one row to 54, which is exactly 2 * 25 + 4.
        TStringGrid::SetHeight(CalcHeight(DefaultRowHeight() * (rows + (v > 0 ? 1 : 0))));
    }
    FLayingOut = false;
    // Raised only after the flag is cleared, so a handler that changes the grid gets a full
    // layout.
    if (Height() != oldHeight && OnHeightChanged) OnHeightChanged(this);
}

void TCXButtonGrid::Resized() {
    TStringGrid::Resized();
    UpdateRowColCount();
    Invalidate();
}

// One group with an icon is enough to set the flag for the whole grid; DrawCell then moves the
// button images of every group one image width to the right, so that they stay in line.
void TCXButtonGrid::ValidateGroupIcon() {
    FGroupIcons = false;
    for (int g = 0; g < FButtonList->GetCount(); ++g)
        if (FButtonList->GetButtons(g)->ImageIndex() >= 0) FGroupIcons = true;
}

const std::vector<TCXButtonGrid::TSorted>& TCXButtonGrid::SortedButtons() {
    if (FSortedValid) return FSorted;
    FSorted.clear();
    for (int g = 0; g < FButtonList->GetCount(); ++g) {
        TButtons* group = FButtonList->GetButtons(g);
        // Captions are copied but the button data is only pointed to, so these entries must not be
        // used once a button has been freed.
        for (int i = 0; i < group->GetCount(); ++i)
            FSorted.push_back({group->GetCaption(i), g, group->GetButtonData(i)});
    }
    // Case is ignored in the comparison. The stable sort keeps equal captions in group order and
    // then button order, so cells do not swap places between rebuilds.
    std::stable_sort(FSorted.begin(), FSorted.end(), [](const TSorted& a, const TSorted& b) {
        return Rtl::CompareText(a.Caption, b.Caption) < 0;
    });
    FSortedValid = true;
    return FSorted;
}

// Maps a cell to its button; false means the cell is blank and the outputs are not to be used.
// Painting, selection, keys and hints all go through here, so its numbering has to match the row
// count from UpdateRowColCount.
bool TCXButtonGrid::GetCellValues(int col, int row, std::string& caption, int& group, TButtonData*& data) {
    const int cols = ColCount();
    const int index = col + cols * row;
    // A column past the edge has to be refused: with 3 columns, column 3 of row 0 would otherwise
    // become index 3, the first cell of row 1.
    if (index < 0 || col < 0 || col >= cols) return false;
    if (FSortMode == smGroup) {
        int start = 0;
        for (int g = 0; g < FButtonList->GetCount(); ++g) {
            TButtons* b = FButtonList->GetButtons(g);
            // Every group occupies whole rows. With 3 columns and groups of 4 and 2 buttons, the
            // first covers indexes 0 to 5, of which 4 and 5 are blank, and the second starts at 6.
            const int next = start + cols * CeilDiv(b->GetCount(), cols);
            // The last group also takes the indexes beyond its rows, which the check on k then
            // reports as blank.
            if (index < next || g == FButtonList->GetCount() - 1) {
                const int k = index - start;
                if (k < 0 || k >= b->GetCount()) return false;
                caption = b->GetCaption(k);
                group = g;
                data = b->GetButtonData(k);
                return true;
            }
            start = next;
        }
        return false;
    }
    const auto& sorted = SortedButtons();
    // In caption order only the end of the last row can be blank.
    if (index >= static_cast<int>(sorted.size())) return false;
    const TSorted& s = sorted[static_cast<std::size_t>(index)];
    caption = s.Caption;
    group = s.Group;
    data = s.Data;
    return true;
}

bool TCXButtonGrid::GetSelectedCellValues(std::string& caption, int& group, Rtl::TObject*& object) {
    TButtonData* data = nullptr;
    if (!GetCellValues(Col(), Row(), caption, group, data)) return false;
    object = data->Object;
    return true;
}

bool TCXButtonGrid::isValidCell(int col, int row) {
    std::string caption;
    int group;
    TButtonData* data;
    return GetCellValues(col, row, caption, group, data);
}

void TCXButtonGrid::SetButtonsDown(bool value) {
    for (int g = 0; g < FButtonList->GetCount(); ++g) {
        TButtons* b = FButtonList->GetButtons(g);
        // IntSetDown sets the state directly. SetDown would call SelectButton, which itself calls
        // this method.
        for (int i = 0; i < b->GetCount(); ++i)
            b->IntSetDown(i, value);
    }
}

// Applies a press to the down states according to ButtonKind, without raising events; DoSelect
// adds those for the user's input. An unknown caption changes nothing.
void TCXButtonGrid::SelectButton(int group, const std::string& caption) {
    TButtons* b = FButtonList->GetButtons(group);
    const int i = b->IndexOf(caption);
    if (i < 0) return;
    TButtonData* d = b->GetButtonData(i);
    switch (ButtonKind) {
    case bkNormal:
        d->Down = false;
        break;
    case bkRadio:
        SetButtonsDown(false);
        d->Down = true;
        Invalidate();
        break;
    case bkRadioToggle: {
        // The old state is read before all buttons are released, since the release clears it.
        // Pressing the button that is down therefore leaves none down.
        const bool was = d->Down;
        SetButtonsDown(false);
        d->Down = !was;
        Invalidate();
        break;
    }
    case bkToggleAll:
        // Only this button changes, so several can be down at once.
        d->Down = !d->Down;
        Invalidate();
        break;
    }
}

// The shared end of Enter, Space and a mouse click: it acts on the current cell and stops on a
// blank cell, a disabled button or a refusal by OnCanSelect.
void TCXButtonGrid::DoSelect(UiKit::TShiftState shift) {
    std::string caption;
    int group = 0;
    TButtonData* data = nullptr;
    if (!GetCellValues(Col(), Row(), caption, group, data) || !data->Enabled) return;
    bool canSelect = true;
    if (OnCanSelect)
        OnCanSelect(this, caption, data->Down || ButtonKind == bkNormal, data->Object, shift, canSelect);
    if (!canSelect) return;
    SelectButton(group, caption);
    // Here the state is the one after SelectButton, so a toggled button reports its new position
    // and a normal one false.
    if (OnSelect) OnSelect(this, caption, data->Down, data->Object, shift);
}

// ---- Painting

void TCXButtonGrid::DrawCell(int col, int row, const TEdges& rect, UiKit::TGridDrawState) {
    UiKit::TCanvas& c = Canvas();
    std::string caption;
    int group = 0;
    TButtonData* data = nullptr;
    if (!GetCellValues(col, row, caption, group, data)) {
        // A blank cell is filled with the grid's colour, which also wipes a button that stood
        // there before.
        c.Pen().SetColor(Color());
        c.Brush().SetColor(Color());
        c.Brush().SetStyle(UiKit::bsSolid);
        c.FillRect(rect);
        return;
    }
    const bool selected = col == Col() && row == Row();
    const bool active = FGridEnabled && data->Enabled;
    c.Brush().SetStyle(UiKit::bsSolid);
    c.Brush().SetColor(UiKit::clBtnFace);
    // A button looks sunken while it is down, or for as long as the mouse or Space holds the
    // current one and both it and the grid are enabled.
    const bool pushed = data->Down || (FPressed && selected && data->Enabled && FGridEnabled);
    TEdges work = rect;
    if (selected && FGridEnabled) {
        c.Brush().SetColor(UiKit::clWindowFrame);
        c.FrameRect(rect);
        c.Brush().SetColor(UiKit::clBtnFace);
        // The black selection frame takes the outermost pixel, so the button's edges move in by
        // one.
        work = {rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
    }
    // The push-button frame: two edges, raised or sunken, around the face.
    c.FillRect(work);
    // Draws the left and top sides in one colour and the right and bottom in the other; swapping
    // light and dark turns a raised edge into a sunken one.
    auto edge = [&](const TEdges& r, UiKit::TColor topLeft, UiKit::TColor bottomRight) {
        c.Pen().SetColor(topLeft);
        c.MoveTo(r.Left, r.Bottom - 1);
        c.LineTo(r.Left, r.Top);
        c.LineTo(r.Right - 1, r.Top);
        c.Pen().SetColor(bottomRight);
        c.LineTo(r.Right - 1, r.Bottom - 1);
        c.LineTo(r.Left - 1, r.Bottom - 1);
    };
    const TEdges inner{work.Left + 1, work.Top + 1, work.Right - 1, work.Bottom - 1};
    if (pushed) {
        edge(work, UiKit::clBtnShadow, UiKit::clBtnHighlight);
        edge(inner, UiKit::cl3DDkShadow, UiKit::cl3DLight);
    } else {
        edge(work, UiKit::clBtnHighlight, UiKit::cl3DDkShadow);
        edge(inner, UiKit::cl3DLight, UiKit::clBtnShadow);
    }
    TEdges content = selected && FGridEnabled
                         ? TEdges{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1}
                         : TEdges{inner.Left + 1, inner.Top + 1, inner.Right - 1, inner.Bottom - 1};
    content.Left += 2;
    c.Font().Assign(Font());
    // With a clear brush the text leaves the face, and the first pass of disabled text, visible
    // around the letters.
    c.Brush().SetStyle(UiKit::bsClear);
    // Measured on a fixed letter, so all captions sit at the same height whatever letters they
    // contain.
    const int textHeight = c.TextHeight("X");
    int textLeft = content.Left;
    const int textTop = content.Top + (content.Height() - textHeight) / 2;
    if (Images) {
        const int imageTop = content.Top + (content.Height() - Images->Height()) / 2;
        int imageLeft = content.Left;
        TButtons* b = FButtonList->GetButtons(group);
        if (FGroupIcons && b->ImageIndex() >= 0) Images->Draw(c, imageLeft, imageTop, b->ImageIndex());
        if (data->Image >= 0) {
            if (FGroupIcons) imageLeft += Images->Width();
            Images->Draw(c, imageLeft, imageTop, data->Image);
        }
        textLeft = content.Left + Images->Width() + 7;
    } else {
        textLeft += 2;
    }
    if (active) {
        c.Font().SetColor(Font()->Color());
        c.TextOut(textLeft, textTop, caption);
    } else {
        c.Font().SetColor(UiKit::clBtnHighlight);
        // Disabled text looks engraved: a light copy one pixel down and to the right, then the
        // dark text over it. The order matters, because the dark copy has to end on top.
        c.TextOut(textLeft + 1, textTop + 1, caption);
        c.Font().SetColor(UiKit::clBtnShadow);
        c.TextOut(textLeft, textTop, caption);
    }
    c.Brush().SetStyle(UiKit::bsSolid);
    if (selected && FGridEnabled && Focused())
        c.DrawFocusRect({rect.Left + 4, rect.Top + 4, rect.Right - 4, rect.Bottom - 4});
}

// ---- Keys and mouse

void TCXButtonGrid::KeyDown(std::uint16_t key, UiKit::TShiftState shift) {
    // A disabled grid takes no keys at all, not even those the base grid would handle.
    if (!FGridEnabled) return;
    const int cols = ColCount(), rows = RowCount();
    int col = Col(), row = Row();
    switch (key) {
    case kKeyEnter:
        DoSelect(shift);
        return;
    case kKeySpace:
        // Space only presses here; KeyUp releases and selects. Key repeats while it is held find
        // FPressed set and do nothing.
        if (!FPressed) {
            FPressed = true;
            Invalidate();
        }
        return;
    case kKeyLeft:
        if (col > 0) {
            SetCol(col - 1);
            return;
        }
        // The previous row's last button; no row holds one: nothing moves.
        for (int k = 1; k <= rows; ++k) {
            // Adding rows before the remainder keeps the value from going negative: from row 0 of
            // 3, k = 1 gives (0 - 1 + 3) % 3 = 2, the last row. The final step, k = rows, comes
            // back to the starting row.
            const int r = (row - k + rows) % rows;
            // Searched from the right, since the end of a row may be blank.
            for (int c = cols - 1; c >= 0; --c)
                if (isValidCell(c, r)) {
                    SetRow(r);
                    SetCol(c);
                    return;
                }
        }
        return;
    case kKeyRight:
        if (isValidCell(col + 1, row) && col + 1 < cols) {
            SetCol(col + 1);
        } else {
            // At the row's last button the move goes to the start of the next row, and from the
            // last row to the first. Buttons fill rows from column 0, so that is where a row
            // begins.
            SetRow((row + 1) % rows);
            SetCol(0);
        }
        return;
    case kKeyUp:
    case kKeyDown:
        for (int k = 1; k <= rows; ++k) {
            // Goes round the rows in either direction and skips those blank in this column, such
            // as a group's short last row. If no other row has a button there, the current cell
            // stays.
            const int r = key == kKeyUp ? (row - k + rows) % rows : (row + k) % rows;
            if (r != row && isValidCell(col, r)) {
                SetRow(r);
                return;
            }
        }
        return;
    default:
        TStringGrid::KeyDown(key, shift);
    }
}

void TCXButtonGrid::KeyUp(std::uint16_t key, UiKit::TShiftState shift) {
    if (!FGridEnabled) return;
    if (key == kKeySpace) {
        // Released before DoSelect, so the event handlers do not run with the button still held.
        FPressed = false;
        Invalidate();
        DoSelect(shift);
    }
}

void TCXButtonGrid::MouseDown(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) {
    if (!FGridEnabled) return;
    int col = -1, row = -1;
    const bool onCell = MouseToCell(x, y, col, row);
    // Measured before the base call, which may scroll a partly visible cell into view; afterwards
    // the cut-off height would be lost.
    const int shownHeight = onCell ? CellRect(col, row).Height() : 0;
    TStringGrid::MouseDown(button, shift, x, y);
    // A cell shown cut off has come into view: the pointer follows it to its middle.
    if (onCell && shownHeight < DefaultRowHeight()) {
        const TEdges r = CellRect(Col(), Row());
        QCursor::setPos(Widget()->mapToGlobal(QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)));
    }
    // A press is only marked here; the selection follows in MouseUp, if the pointer has not left
    // the cell by then.
    if (isValidCell(Col(), Row()) && button == UiKit::mbLeft) {
        FPressed = true;
        Invalidate();
    }
}

void TCXButtonGrid::MouseMove(UiKit::TShiftState shift, int x, int y) {
    if (!FGridEnabled) return;
    int col = -1, row = -1;
    const bool onCell = MouseToCell(x, y, col, row);
    if (shift.Contains(UiKit::ssLeft) && !shift.Contains(UiKit::ssRight) &&
        !shift.Contains(UiKit::ssMiddle)) {
        // Dragging off the pressed button cancels the press for good: coming back does not set
        // FPressed again, so the release selects nothing.
        if (FPressed && (!onCell || col != Col() || row != Row())) {
            FPressed = false;
            Invalidate();
        }
        if (onCell && isValidCell(col, row)) {
            // A drag with only the left button still moves the current cell along with the
            // pointer, passing over blank cells.
            SetRow(row);
            SetCol(col);
        }
    } else {
        TStringGrid::MouseMove(shift, x, y);
    }
    if (x > 0 && x < Width() && y > 0 && y < Height() - 1) {
        std::string caption;
        int group = 0;
        TButtonData* data = nullptr;
        if (ShowHint && OnGetHint && onCell && GetCellValues(col, row, caption, group, data)) {
            // The hint is asked for once per cell, not on every move inside it; the remembered
            // cell also keeps the tip from being hidden and shown again.
            if (col != FHintCol || row != FHintRow) {
                std::string hint;
                OnGetHint(this, caption, data->Object, hint);
                SetHint(hint);
                QToolTip::hideText();
                FHintCol = col;
                FHintRow = row;
            }
            return;
        }
        SetHint({});
        QToolTip::hideText();
    }
    // Forgetting the cell makes the next visit, even to the same button, ask for the hint again.
    FHintCol = FHintRow = -1;
}

void TCXButtonGrid::MouseUp(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) {
    if (!FGridEnabled) return;
    TStringGrid::MouseUp(button, shift, x, y);
    // FPressed is still set only if the press began on a button and the pointer stayed on it,
    // which is what makes it a click.
    if (button == UiKit::mbLeft && FPressed && isValidCell(Col(), Row())) {
        FPressed = false;
        Invalidate();
        DoSelect(shift);
    }
}

void TCXButtonGrid::SetHint(const std::string& value) {
    FHint = value;
    Widget()->setToolTip(QString::fromStdString(value));
}

} // namespace CXControls
