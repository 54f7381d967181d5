/*
 * Extends a string grid with named headings, cell colours, sized fixed cells, a bevel and fat
 * scroll bars. The settings live in collections that own their items; a changed item reports
 * through its collection's OnChange to the grid, where RecreateWnd applies the settings again. Two
 * TTntCUI objects supply fonts and colours, one for the body and one for the fixed cells, and
 * DoUpdate carries the colours to the grid and the bars. Painting looks up each cell's colour by
 * its position and afterwards decides which bars to show. A moved bar is turned into an arrow key,
 * so scrolling goes through the selection.
 */
#include "service/packs/cuicontrols/CUIStringGrid.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

#include <QKeyEvent>
#include <QWidget>

namespace CUIControls {

using namespace UiKit;

// ---- Collections

std::string TGridItem::DisplayName() const { return std::string(ClassName()); }

// Searches the collection from the start, so the cost grows with the item's position. An item
// without a collection gives -1.
int TGridItem::Index() const {
    if (!FCollection) return -1;
    const auto& items = FCollection->FItems;
    const auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TGridItem::Changed() {
    if (FCollection) FCollection->Changed();
}

// The collection owns its items. The handler is dropped first so that the owner is not called
// while they are being freed.
TGridCollectionBase::~TGridCollectionBase() {
    OnChange = nullptr;
    for (TGridItem* item : FItems) item->Free();
}

TGridItem* TGridCollectionBase::AddItem() {
    TGridItem* item = NewItem();
    // The back pointer is what lets the item's setters report later changes; without it
    // TGridItem::Changed does nothing.
    item->FCollection = this;
    FItems.push_back(item);
    Changed();
    return item;
}

// Changed comes after the list is emptied, because a handler that walked it earlier would meet
// freed items.
void TGridCollectionBase::Clear() {
    for (TGridItem* item : FItems) item->Free();
    FItems.clear();
    Changed();
}

void TGridCollectionBase::Delete(int index) {
    // at() throws std::out_of_range for a bad index, a negative one included, before anything has
    // been removed.
    TGridItem* item = FItems.at(static_cast<std::size_t>(index));
    FItems.erase(FItems.begin() + index);
    item->Free();
    Changed();
}

void TGridCollectionBase::Changed() {
    // The index is marked stale before the handler runs, so that a lookup made from the handler
    // already sees the new items.
    FIndexValid = false;
    if (OnChange) OnChange();
}

// The name-to-item map is made again after each change: the cells look their colours up on every paint.
void TGridCollectionBase::Rebuild() const {
    FIndex.clear();
    // Going backwards lets the first of several items with the same key win: if items 0 and 2
    // share a key, 2 is stored first and then overwritten by 0.
    for (int i = static_cast<int>(FItems.size()) - 1; i >= 0; --i)
        FIndex[KeyOf(FItems[static_cast<std::size_t>(i)])] = i;
    FIndexValid = true;
}

int TGridCollectionBase::IndexOf(const std::string& name) const {
    // The map is built at the first lookup after a change, so a run of changes costs one rebuild.
    if (!FIndexValid) Rebuild();
    const auto it = FIndex.find(name);
    return it == FIndex.end() ? -1 : it->second;
}

// Replaces the items with copies of the source's items. The handler is set aside meanwhile, so the
// owner gets one notification at the end instead of one for each item and property.
void TGridCollectionBase::Assign(Rtl::TPersistent* source) {
    auto* s = dynamic_cast<TGridCollectionBase*>(source);
    if (!s) return Rtl::TPersistent::Assign(source);
    // Clear would free the very items that are to be copied.
    if (s == this) return;
    const auto keep = OnChange;
    OnChange = nullptr;
    Clear();
    for (TGridItem* item : s->FItems) AddItem()->Assign(item);
    OnChange = keep;
    Changed();
}

// Stores the items as a list of lists: each inner list holds pairs of property name and value for
// one item. Reader and writer choose the value's form by the same type kinds, so a kind added to
// one switch must be added to the other. An empty collection is not written.
void TGridCollectionBase::DefineProperties(Rtl::TFiler* filer) {
    filer->DefineProperty(
        "Items",
        [this](Rtl::TReader& r) {
            // As in Assign, the owner is told once, after all items have been read; each
            // notification would make the grid rebuild itself.
            const auto keep = OnChange;
            OnChange = nullptr;
            Clear();
            r.ReadListBegin();
            while (!r.EndOfList()) {
                r.ReadListBegin();
                TGridItem* item = AddItem();
                while (!r.EndOfList()) {
                    const std::string name = r.ReadStr();
                    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(item, name);
                    if (!prop || !prop->PropType) {
                        // The value behind an unknown name must still be consumed, or the reader
                        // would take it for the next property name.
                        r.SkipValue();
                        continue;
                    }
                    switch (prop->PropType->Kind) {
                    case Rtl::tkEnumeration: Rtl::SetEnumProp(item, prop, r.ReadIdent()); break;
                    case Rtl::tkSet: Rtl::SetOrdProp(item, prop, r.ReadSet(prop->PropType)); break;
                    case Rtl::tkInteger: Rtl::SetOrdProp(item, prop, r.ReadInteger()); break;
                    default: Rtl::SetStrProp(item, prop, r.ReadString()); break;
                    }
                }
                r.ReadListEnd();
            }
            r.ReadListEnd();
            OnChange = keep;
            Changed();
        },
        [this](Rtl::TWriter& w) {
            w.WriteListBegin();
            for (TGridItem* item : FItems) {
                w.WriteListBegin();
                if (const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(item->ClassType()))
                    for (const Rtl::TPropInfo* prop : table->Items()) {
                        // A property that cannot be read or has no type information is left out
                        // together with its name, which keeps the pairs complete.
                        if (!prop->Getter || !prop->PropType) continue;
                        w.WriteStr(prop->Name);
                        switch (prop->PropType->Kind) {
                        case Rtl::tkEnumeration: w.WriteIdent(Rtl::GetEnumProp(item, prop)); break;
                        case Rtl::tkSet:
                            w.WriteSet(prop->PropType, static_cast<std::uint32_t>(Rtl::GetOrdProp(item, prop)));
                            break;
                        case Rtl::tkInteger: w.WriteInteger(Rtl::GetOrdProp(item, prop)); break;
                        default: w.WriteWideString(Rtl::GetStrProp(item, prop)); break;
                        }
                    }
                w.WriteListEnd();
            }
            w.WriteListEnd();
        },
        !FItems.empty());
}

const Rtl::TPropertyTable& TGridColumn::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TGridColumn>()
            .Property("Alignment", &TGridColumn::Alignment, &TGridColumn::SetAlignment)
            .Default(taLeftJustify)
            .Property("Name", [](TGridColumn& c) { return c.Name(); },
                      [](TGridColumn& c, const std::string& v) { c.SetName(v); })
            .Build();
    return table;
}
// Copies through the setters, so a value that really differs is reported to the collection. A
// source of another class is passed to the base class.
void TGridColumn::Assign(Rtl::TPersistent* source) {
    auto* s = dynamic_cast<TGridColumn*>(source);
    if (!s) return TGridItem::Assign(source);
    SetAlignment(s->FAlignment);
    SetName(s->FName);
}
void TGridColumn::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Changed();
}
void TGridColumn::SetName(const std::string& value) {
    if (FName == value) return;
    FName = value;
    Changed();
}
// An unnamed item falls back to its class name.
std::string TGridColumn::DisplayName() const { return FName.empty() ? TGridItem::DisplayName() : FName; }

const Rtl::TPropertyTable& TGridRow::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TGridRow>()
            .Property("Name", [](TGridRow& c) { return c.Name(); }, [](TGridRow& c, const std::string& v) { c.SetName(v); })
            .Build();
    return table;
}
void TGridRow::Assign(Rtl::TPersistent* source) {
    auto* s = dynamic_cast<TGridRow*>(source);
    if (!s) return TGridItem::Assign(source);
    SetName(s->FName);
}
void TGridRow::SetName(const std::string& value) {
    if (FName == value) return;
    FName = value;
    Changed();
}
std::string TGridRow::DisplayName() const { return FName.empty() ? TGridItem::DisplayName() : FName; }

const Rtl::TPropertyTable& TCellColor::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TCellColor>()
            .Property("Color", ColorTypeInfo(), &TCellColor::Color, &TCellColor::SetColor)
            .Property("FontColor", ColorTypeInfo(), &TCellColor::FontColor, &TCellColor::SetFontColor)
            .Property("FontStyle", &TCellColor::FontStyle, &TCellColor::SetFontStyle)
            .Property("Name", [](TCellColor& c) { return c.Name(); },
                      [](TCellColor& c, const std::string& v) { c.SetName(v); })
            .Build();
    return table;
}
// The four values are set one after another, so up to four notifications reach the collection;
// callers that copy many items mute the handler, as TGridCollectionBase::Assign does.
void TCellColor::Assign(Rtl::TPersistent* source) {
    auto* s = dynamic_cast<TCellColor*>(source);
    if (!s) return TGridItem::Assign(source);
    SetColor(s->FColor);
    SetFontColor(s->FFontColor);
    SetFontStyle(s->FFontStyle);
    SetName(s->FName);
}
void TCellColor::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    Changed();
}
void TCellColor::SetFontColor(TColor value) {
    if (FFontColor == value) return;
    FFontColor = value;
    Changed();
}
void TCellColor::SetFontStyle(TFontStyles value) {
    if (FFontStyle == value) return;
    FFontStyle = value;
    Changed();
}
void TCellColor::SetName(const std::string& value) {
    if (FName == value) return;
    FName = value;
    Changed();
}
std::string TCellColor::DisplayName() const { return FName.empty() ? TGridItem::DisplayName() : FName; }

const Rtl::TPropertyTable& TFixedCell::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TFixedCell>()
            .Property("Cell", [](TFixedCell& c) { return c.Cell(); },
                      [](TFixedCell& c, const std::string& v) { c.SetCell(v); })
            .Property("Height", &TFixedCell::Height, &TFixedCell::SetHeight)
            .Default(0)
            .Property("Width", &TFixedCell::Width, &TFixedCell::SetWidth)
            .Default(0)
            .Build();
    return table;
}
void TFixedCell::Assign(Rtl::TPersistent* source) {
    auto* s = dynamic_cast<TFixedCell*>(source);
    if (!s) return TGridItem::Assign(source);
    SetCell(s->FCell);
    SetHeight(s->FHeight);
    SetWidth(s->FWidth);
}
// Holds a position as "column;row", the order in which ResizeFixed reads it. Blank text or text
// without ";" is stored as "0;0", the top left cell; the two parts are not checked for being
// numbers here.
void TFixedCell::SetCell(const std::string& value) {
    if (value == FCell) return;
    FCell = Rtl::Trim(value).empty() || value.find(';') == std::string::npos ? "0;0" : value;
    Changed();
}
void TFixedCell::SetHeight(int value) {
    if (FHeight == value) return;
    FHeight = value;
    Changed();
}
void TFixedCell::SetWidth(int value) {
    if (FWidth == value) return;
    FWidth = value;
    Changed();
}
std::string TFixedCell::DisplayName() const { return FCell.empty() ? TGridItem::DisplayName() : FCell; }

// ---- Grid

TTntCUICustomStringGrid::TTntCUICustomStringGrid(Rtl::TComponent* owner) : TStringGrid(owner) {
    SetBounds(0, 0, 128, 82);
    TStringGrid::SetCtl3D(false);
    SetBorderStyle(bsNone);
    SetBorderWidth(0);
    TGridOptions options = Options();
    options.Include(goThumbTracking);
    SetOptions(options);
    // Both TTntCUI objects report to this grid through the same handlers. These capture the grid,
    // so the destructor has to detach them.
    const auto hook = [this](TTntCUI* cui) {
        cui->OnUpdateCtrl = [this](Rtl::TObject* s, bool r, TColor fg, TColor bg) { DoUpdate(s, r, fg, bg); };
        cui->Font()->OnChange = [this](Rtl::TObject* s) { DoFontChange(s); };
    };
    FCUI = Rtl::New<TTntCUI>(this);
    hook(FCUI);
    // The handlers are already attached here while later members do not exist yet, which is why
    // DoUpdate, DoFontChange and RecreateWnd test their pointers.
    InitControlCUI(FCUI, csAreaTabSelected);
    FCUIFixed = Rtl::New<TTntCUI>(this);
    hook(FCUIFixed);
    InitControlCUI(FCUIFixed, csAreaActivatable);
    FColumns = Rtl::New<TGridColumns>();
    FColumns->OnChange = [this] { UpdateFixed(); };
    FRows = Rtl::New<TGridRows>();
    FRows->OnChange = [this] { UpdateFixed(); };
    FCellColors = Rtl::New<TCellColors>();
    FCellColors->OnChange = [this] { UpdateCell(); };
    FFixedCells = Rtl::New<TFixedCells>();
    FFixedCells->OnChange = [this] { UpdateFixedCells(); };
    FBars = new TCUIOutsideBars(
        this, [this](Rtl::TObject* sender) { ScrollHorizontal(sender); },
        [this](Rtl::TObject* sender) { ScrollVertical(sender); });
    // The first full build runs here, once the collections, both TTntCUI objects and the bars
    // exist.
    RecreateWnd();
}

TTntCUICustomStringGrid::~TTntCUICustomStringGrid() {
    // The bars go first, and the handlers are detached before the TTntCUI objects are freed:
    // DoUpdate would otherwise use the deleted bars, as the pointer is not reset.
    delete FBars;
    for (TTntCUI* cui : {FCUI, FCUIFixed}) {
        cui->OnUpdateCtrl = nullptr;
        cui->Font()->OnChange = nullptr;
    }
    Rtl::FreeAndNil(FColumns);
    Rtl::FreeAndNil(FRows);
    Rtl::FreeAndNil(FCellColors);
    Rtl::FreeAndNil(FFixedCells);
    Rtl::FreeAndNil(FCUI);
    Rtl::FreeAndNil(FCUIFixed);
}

const Rtl::TPropertyTable& TTntCUICustomStringGrid::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using G = TTntCUICustomStringGrid;
        Rtl::TPropertyTableBuilder<G> b;
        b.ReadOnly("Align", [](G&) { return alNone; })
            .Property("CellColors", &G::CellColors, &G::SetCellColors)
            .Property("Columns", &G::Columns, &G::SetColumns)
            .Property("Rows", &G::Rows, &G::SetRows)
            .Property("FixedCells", &G::FixedCells, &G::SetFixedCells)
            .Property("CUI", &G::GetCUI, &G::SetCUI)
            .Property("CUIFixed", &G::GetCUIFixed, &G::SetCUIFixed)
            .Property("Font", &G::Font, &G::SetFont)
            .Property("CUIBevel", &G::CUIBevel, &G::SetCUIBevel)
            .Default(0)
            .Property("CUIScrollBars", &G::CUIScrollBars, &G::SetCUIScrollBars)
            .Default(ssNone)
            .Property("ScrollBarWidth", &G::ScrollBarWidth, &G::SetScrollBarWidth)
            .Property("VerticalPosition", &G::VerticalPosition, &G::SetVerticalPosition)
            .Default(vpTop)
            .Declared("OnResize", Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent"));
        return b.Build();
    }();
    return table;
}

// Copies the font's values into the grid's own font object; the caller keeps its object. Null and
// the grid's own font are ignored.
void TTntCUICustomStringGrid::SetFont(TFont* value) {
    if (value && value != Font()) Font()->Assign(value);
}

void TTntCUICustomStringGrid::SetFontFixed(TFont* value) {
    if (!value || value == GetFontFixed()) return;
    GetFontFixed()->Assign(value);
    Invalidate();
}

// Serves the fonts of both TTntCUI objects. The body font is passed on to the base grid, while the
// fixed font is picked up by DrawCell at the repaint.
void TTntCUICustomStringGrid::DoFontChange(Rtl::TObject*) {
    if (FCUI) TStringGrid::SetFont(FCUI->Font());
    Invalidate();
}

// Like the setters below, returns early on an equal value because RecreateWnd goes through
// headings, bars, colours and sizes each time.
void TTntCUICustomStringGrid::SetCUIBevel(bool value) {
    if (value == FCUIBevel) return;
    FCUIBevel = value;
    RecreateWnd();
}

void TTntCUICustomStringGrid::SetCUIScrollBars(TScrollStyle value) {
    if (value == FCUIScrollBars) return;
    FCUIScrollBars = value;
    RecreateWnd();
}

void TTntCUICustomStringGrid::SetScrollBarWidth(int value) {
    if (value == FScrollBarWidth) return;
    FScrollBarWidth = value;
    RecreateWnd();
}

void TTntCUICustomStringGrid::SetVerticalPosition(TVerticalPos value) {
    if (value == FVerticalPosition) return;
    FVerticalPosition = value;
    RecreateWnd();
}

void TTntCUICustomStringGrid::SetCtl3D(bool value) {
    TStringGrid::SetCtl3D(value);
    if (Bevel()) Bevel()->SetVisible(FCUIBevel);
}

void TTntCUICustomStringGrid::SetParent(TWinControl* parent) {
    TStringGrid::SetParent(parent);
    if (FCUI) {
        // The colours are adjusted before RecreateWnd because that passes the colours of the
        // TTntCUI objects on to the grid.
        FCUI->AdjustColor();
        RecreateWnd();
    }
}

void TTntCUICustomStringGrid::UpdateCell() { RecreateWnd(); }
void TTntCUICustomStringGrid::UpdateFixed() { RecreateWnd(); }
void TTntCUICustomStringGrid::UpdateFixedCells() { RecreateWnd(); }

// Applies all settings to the grid again: bevel, headings, bars, colours and fixed sizes, then a
// repaint. It may be called repeatedly, and the change handlers of all four collections end here.
void TTntCUICustomStringGrid::RecreateWnd() {
    // FFixedCells is the last collection the constructor makes, so a null here means that the grid
    // is still being built.
    if (!FFixedCells) return;
    FBars->CreateBevel(FCUIBevel);
    // Column names go into row 0, which becomes fixed; the row count is raised to at least 2
    // first, so that one row remains below the heading. With no columns defined the present column
    // count stays.
    if (FColumns->Count() > 0) {
        SetColCount(FColumns->Count());
        if (RowCount() < 2) SetRowCount(2);
        SetFixedRows(1);
        for (int i = 0; i < FColumns->Count(); ++i) SetCells(i, 0, FColumns->Items(i)->Name());
    }
    if (FRows->Count() > 0) {
        // One row more than there are items, because row 0 is kept for the column headings: four
        // items give five rows, and item 0 names row 1. Column items have no such shift, so column
        // item 0 names the corner cell, column 0.
        SetRowCount(FRows->Count() + 1);
        if (ColCount() < 2) SetColCount(2);
        SetFixedCols(1);
        for (int i = 0; i < FRows->Count(); ++i) SetCells(0, i + 1, FRows->Items(i)->Name());
    }
    if (!IsDesigning()) FBars->Reparent();
    ResizeBevel();
    // Each object is reloaded before its colours are read. DoUpdate looks at both objects, so the
    // second pass leaves the colours of both in force.
    for (TTntCUI* cui : {FCUI, FCUIFixed}) {
        cui->Reload();
        DoUpdate(cui, true, cui->ColorForeground(), cui->ColorBackground());
    }
    ResizeFixed();
    Invalidate();
}

// Rows and columns are first put back to the default size, so that a removed or zeroed entry loses
// its effect. Then the entries apply in order, and a later one for the same row or column wins.
void TTntCUICustomStringGrid::ResizeFixed() {
    for (int r = 0; r < FixedRows(); ++r) SetRowHeights(r, DefaultRowHeight());
    for (int c = 0; c < FixedCols(); ++c) SetColWidths(c, DefaultColWidth());
    for (int i = 0; i < FFixedCells->Count(); ++i) {
        const TFixedCell* f = FFixedCells->Items(i);
        const std::string& cell = f->Cell();
        const auto semi = cell.find(';');
        if (semi == std::string::npos) continue;
        // Gives -1 for text that is not a number, and the entry is then skipped.
        const auto number = [](const std::string& s) {
            std::int64_t v = 0;
            return !s.empty() && TTntCUI::IsNumeric(s) && Rtl::TryStrToInt64(s, v) ? static_cast<int>(v) : -1;
        };
        const int c = number(cell.substr(0, semi)), r = number(cell.substr(semi + 1));
        if (c < 0 || r < 0) continue;
        // Height and width are judged separately. With one fixed row and one fixed column, the
        // entry "3;0" with height 30 and width 60 makes row 0 30 high but leaves column 3 alone,
        // since that column is not fixed.
        if (r < FixedRows() && f->Height() > 0) SetRowHeights(r, f->Height());
        if (c < FixedCols() && f->Width() > 0) SetColWidths(c, f->Width());
    }
}

// The arguments are ignored: colours are read from both TTntCUI objects, so it does not matter
// which of them reported.
void TTntCUICustomStringGrid::DoUpdate(Rtl::TObject*, bool, TColor, TColor) {
    if (Bevel()) Bevel()->SetCtl3D(Ctl3D() && Enabled());
    // White and the button face colour are the starting values. The fixed cells then take the
    // background of FCUIFixed, and the body takes that of FCUI only while the grid is disabled.
    SetColor(0x00FFFFFF);
    SetFixedColor(clBtnFace);
    if (FCUI && FCUIFixed) {
        FCUI->Font()->SetColor(FCUI->ColorForeground());
        FCUIFixed->Font()->SetColor(FCUIFixed->ColorForeground());
        SetFixedColor(FCUIFixed->ColorBackground());
        if (!Enabled()) SetColor(FCUI->ColorBackground());
    }
    if (FBars) FBars->ApplyColors();
}

// Width of all columns, fixed ones included, with one grid line for each column if vertical lines
// are on: three columns of 64 with a line of 1 give 195. ScrollBarVisible and CalcScrollerWidth
// compare the grid with this.
int TTntCUICustomStringGrid::ColumnsWidth() {
    const int line = Options().Contains(goVertLine) ? GridLineWidth() : 0;
    int w = 0;
    for (int c = 0; c < ColCount(); ++c) w += ColWidths(c) + line;
    return w;
}

int TTntCUICustomStringGrid::RowsHeight() {
    const int line = Options().Contains(goHorzLine) ? GridLineWidth() : 0;
    int h = 0;
    for (int r = 0; r < RowCount(); ++r) h += RowHeights(r) + line;
    return h;
}

// Distance in pixels from the first scrolling column to the left edge of the selected one. With
// one fixed column, widths of 64, lines of 1 and column 3 selected, columns 1 and 2 count and the
// result is 130.
int TTntCUICustomStringGrid::GetHScrollPos() {
    const int line = Options().Contains(goVertLine) ? GridLineWidth() : 0;
    int p = 0;
    for (int c = FixedCols(); c < Col(); ++c) p += ColWidths(c) + line;
    return p;
}

int TTntCUICustomStringGrid::GetVScrollPos() {
    const int line = Options().Contains(goHorzLine) ? GridLineWidth() : 0;
    int p = 0;
    for (int r = FixedRows(); r < Row(); ++r) p += RowHeights(r) + line;
    return p;
}

// A bar is wanted if the scroll style includes its direction and the content is larger than the
// grid; content of exactly the grid's size needs none. At design time there are no bars.
bool TTntCUICustomStringGrid::ScrollBarVisible(TScrollBarKind kind) {
    if (IsDesigning()) return false;
    if (kind == sbHorizontal)
        return (FCUIScrollBars == ssHorizontal || FCUIScrollBars == ssBoth) && Width() < ColumnsWidth();
    return (FCUIScrollBars == ssVertical || FCUIScrollBars == ssBoth) && Height() < RowsHeight();
}

void TTntCUICustomStringGrid::ShowScrollBars() {
    if (!FBars) return;
    if (IsDesigning()) {
        FBars->HideBoth();
        return;
    }
    // The thumb lengths are worked out only when Show returns true.
    if (!FBars->Show(ScrollBarVisible(sbHorizontal), ScrollBarVisible(sbVertical))) return;
    CalcScrollerWidth(FBars->Horz());
    CalcScrollerWidth(FBars->Vert());
}

void TTntCUICustomStringGrid::ResizeScrollBars() {
    if (!FBars) return;
    FBars->Width = FScrollBarWidth;
    FBars->Resize();
}

// The bevel's visibility follows CUIBevel whenever it is placed.
void TTntCUICustomStringGrid::ResizeBevel() {
    if (!Bevel()) return;
    Bevel()->SetVisible(FCUIBevel);
    FBars->ResizeBevel(IsDesigning());
}

// Makes the thumb's share of the track equal to the visible share of the content. A horizontal bar
// 200 long with arrows of 16 has a track of 168; a grid 200 wide over columns totalling 400 gives
// a thumb of 84. If only fixed cells exist, the present length is the starting point.
void TTntCUICustomStringGrid::CalcScrollerWidth(TFatScrollBar* bar) {
    const bool horizontal = bar->Kind() == sbHorizontal;
    int sw = bar->ScrollerWidth();
    const int track = (horizontal ? bar->Width() : bar->Height()) - 2 * bar->ArrowWidth();
    if (horizontal && ColCount() > FixedCols()) sw = track * Width() / std::max(1, ColumnsWidth());
    if (!horizontal && RowCount() > FixedRows()) sw = track * Height() / std::max(1, RowsHeight());
    // The minimum is applied before the track length, so on a very short bar the track decides and
    // the thumb does not outgrow it.
    sw = std::max(sw, MINSCROLLERWIDTH);
    sw = std::min(sw, track);
    bar->SetScrollerWidth(sw);
}

void TTntCUICustomStringGrid::UpdateScrollBars() {
    if (HorzScrollBar()->Visible() && !Options().Contains(goRowSelect)) {
        const int max = std::max(ColCount() - FixedCols(), 1);
        // The last column is placed at the maximum so that the bar reaches its end. With five
        // columns, one of them fixed, the maximum is 4: columns 1, 2 and 3 give 0, 1 and 2, and
        // column 4 gives 4.
        TCUIOutsideBars::Update(HorzScrollBar(), max, Col() == ColCount() - 1 ? max : Col() - FixedCols());
    }
    if (VertScrollBar()->Visible()) {
        const int max = std::max(RowCount() - FixedRows(), 1);
        TCUIOutsideBars::Update(VertScrollBar(), max, Row() == RowCount() - 1 ? max : Row() - FixedRows());
    }
}

// Moving a bar moves the selection one cell, as an arrow key does.
void TTntCUICustomStringGrid::ScrollHorizontal(Rtl::TObject*) {
    HorzScrollBar()->SetMax(std::max(ColCount() - FixedCols(), 1));
    const int p = HorzScrollBar()->Position();
    // 39 and 37 are the key codes of the right and left arrows. The direction comes from comparing
    // with the position of the previous call, and a jump from 2 to 9 still sends one key.
    if (p > FLastX) KeyDown(39, {});
    if (p < FLastX) KeyDown(37, {});
    FLastX = p;
}

void TTntCUICustomStringGrid::ScrollVertical(Rtl::TObject*) {
    VertScrollBar()->SetMax(std::max(RowCount() - FixedRows(), 1));
    const int p = VertScrollBar()->Position();
    // 40 and 38 are the down and up arrows; FLastY plays the part that FLastX has for the
    // horizontal bar.
    if (p > FLastY) KeyDown(40, {});
    if (p < FLastY) KeyDown(38, {});
    FLastY = p;
}

void TTntCUICustomStringGrid::Paint() {
    TStringGrid::Paint();
    // The bars are shown or hidden after each paint; their places change only with the grid's size.
    if (!FBars->Busy()) {
        // The state from before ShowScrollBars is kept for comparison, so bars and bevel are laid
        // out again only if a bar appeared or disappeared.
        const bool h = HorzScrollBar()->Visible(), v = VertScrollBar()->Visible();
        ShowScrollBars();
        if (h != HorzScrollBar()->Visible() || v != VertScrollBar()->Visible()) {
            ResizeScrollBars();
            ResizeBevel();
        }
    }
}

void TTntCUICustomStringGrid::Resized() {
    TStringGrid::Resized();
    // The constructor sets the bounds before the bars exist, and Busy keeps a size change from
    // starting another layout while the bars are at work.
    if (!FBars || FBars->Busy()) return;
    ShowScrollBars();
    ResizeScrollBars();
    ResizeBevel();
}

// Places bars and bevel anew without deciding again which bars are needed; Paint does that.
void TTntCUICustomStringGrid::PlacedByCode() {
    TStringGrid::PlacedByCode();
    ResizeScrollBars();
    ResizeBevel();
}

void TTntCUICustomStringGrid::DrawCell(int col, int row, const TEdges& rect, TGridDrawState state) {
    TCanvas& c = Canvas();
    // Without default drawing, the OnDrawCell handler at the end is all that draws the cell; with
    // it, the handler draws on top of the finished cell.
    if (DefaultDrawing()) {
        // Cell colours are keyed "row;column", the reverse of the order in TFixedCell: "2;0" here
        // means row 2, column 0.
        const std::string key = std::to_string(row) + ";" + std::to_string(col);
        const int k = FCellColors->IndexOf(key);
        const bool selected = state.Contains(gdSelected) || state.Contains(gdFocused);
        c.Brush().SetStyle(bsSolid);
        // Selection outranks a cell colour. If neither applies, the brush keeps the colour it
        // already had.
        if (selected)
            c.Brush().SetColor(clHighlight);
        else if (k >= 0)
            c.Brush().SetColor(FCellColors->Items(k)->Color());
        c.FillRect(rect);
        const std::string text = Cells(col, row);
        const bool fixed = col < FixedCols() || row < FixedRows();
        if (fixed) {
            c.Pen().SetStyle(psSolid);
            c.Font().Assign(FCUIFixed->Font());
        }
        TEdges r2 = rect;
        const int th = c.TextHeight(text);
        // Top alignment leaves the rectangle alone. In a cell from 0 to 24 with text 16 high,
        // centring moves the top to 4 and bottom alignment to 8.
        if (FVerticalPosition == vpCenter) r2.Top += (r2.Bottom - r2.Top - th) / 2;
        if (FVerticalPosition == vpBottom) r2.Top = r2.Bottom - th;
        if (col < FColumns->Count()) {
            // The text width gets 4 pixels of margin but is capped at the cell width, so overlong
            // text starts at the left edge. In a cell from 100 to 200 with text 36 wide, right
            // alignment starts at 160 and centring at 130.
            const int cw = rect.Right - rect.Left, tw = std::min(c.TextWidth(text) + 4, cw);
            const TAlignment a = FColumns->Items(col)->Alignment();
            if (a == taRightJustify) r2.Left = rect.Right - tw;
            if (a == taCenter) r2.Left = rect.Left + (cw - tw) / 2;
        }
        // Fixed cells keep the font colour of FCUIFixed, even where the background came from a
        // cell colour or the selection.
        if (!fixed) {
            if (selected)
                c.Font().SetColor(clHighlightText);
            else if (k >= 0)
                c.Font().SetColor(FCellColors->Items(k)->FontColor());
        }
        // A clear brush keeps the text output from painting over the background filled above.
        c.Brush().SetStyle(bsClear);
        DrawCellText(text, r2);
        // Of the platform's drawing a fixed cell keeps only its decoration: the text shows once.
        if (fixed) DrawCellDecoration(r2, state);
    }
    if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
}

// Breaks text into lines at blanks, measured with the body font on a canvas of its own, and
// appends them to the list without clearing it. Words are gathered as long as they fit; a single
// word wider than the rectangle gets a line to itself and is not split.
void TTntCUICustomStringGrid::SplitToFit(const std::string& text, const TEdges& rect, Rtl::TStrings* lines) {
    if (!lines) return;
    TCanvas c;
    c.Font().Assign(FCUI->Font());
    const int width = rect.Right - rect.Left;
    std::string rest = text;
    std::string line;
    while (!rest.empty()) {
        const auto blank = rest.find(' ');
        const std::string word = blank == std::string::npos ? rest : rest.substr(0, blank);
        const std::string candidate = line.empty() ? word : line + " " + word;
        // The grid line and 2 pixels are reserved: for a width of 100 and a line of 1, text of 96
        // fits and text of 97 starts a new line.
        if (!line.empty() && c.TextWidth(candidate) + GridLineWidth() + 2 >= width) {
            lines->Add(Rtl::Trim(line));
            line.clear();
            // The word has not been taken off the rest yet, so the next pass tries it again. The
            // line is then empty and accepts any word, which keeps the loop from standing still.
            continue;
        }
        line = candidate;
        rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    }
    // The last line has not met a word that overflowed it, so it is still to be added; blank
    // remains are dropped.
    if (!Rtl::Trim(line).empty()) lines->Add(Rtl::Trim(line));
}

} // namespace CUIControls
