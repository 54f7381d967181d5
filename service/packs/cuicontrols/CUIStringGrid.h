/*
 * Declares a grid built on UiKit::TStringGrid together with the small item and collection classes
 * that feed it captions, colours and sizes. Each item keeps a pointer back to its collection, and
 * the collection has a single OnChange hook, which gives a path from an edited item to whoever
 * installed the hook. The grid holds four collections, two TTntCUI style objects and one
 * TCUIOutsideBars, and its setters copy into these objects instead of swapping the pointers. Key
 * presses and mouse releases lead to UpdateScrollBars, while a change of the enabled state goes
 * through RecreateWnd.
 */
#pragma once
// The styled string grid: CUI colours for the normal and the fixed cells, caption collections for columns and
// rows, colours per named cell, sized fixed cells, vertical text placement, and the outside fat scroll bars and
// bevel of the memo that move the selection one cell per change.

#include "service/packs/cuicontrols/CUIOutsideBars.h"

#include "platform/ui/uikit/Grids.h"

#include <functional>
#include <unordered_map>

namespace CUIControls {

enum TVerticalPos { vpTop, vpCenter, vpBottom };
// The names stand in the same order as the enumerators, so a new value needs its name at the
// matching place.
TN_ENUM_TYPEINFO(TVerticalPos, "TVerticalPos", {"vpTop", "vpCenter", "vpBottom"})

class TGridCollectionBase;

// Common base of the things a collection can hold. The friend declaration lets TGridCollectionBase
// reach the protected back pointer and Changed, which stay closed to ordinary callers.
class TGridItem : public Rtl::TPersistent {
    TN_CLASS(TGridItem, Rtl::TPersistent)
public:
    virtual std::string DisplayName() const;
    int Index() const;
    TGridCollectionBase* Collection() const { return FCollection; }

protected:
    friend class TGridCollectionBase;
    void Changed();
    // Null in a freshly built item, so code that runs before the item belongs to a collection must
    // allow for that. Collection() returns it unchecked.
    TGridCollectionBase* FCollection = nullptr;
};

// An owned collection: items made by Add, found by name exactly, each change reported to the owner's hook.
class TGridCollectionBase : public Rtl::TPersistent {
    TN_CLASS(TGridCollectionBase, Rtl::TPersistent)
public:
    ~TGridCollectionBase() override;
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear();
    void Delete(int index);
    // The first item whose name (a fixed cell's Cell) equals the text, letter case counting; -1 when none does.
    int IndexOf(const std::string& name) const;
    // One listener at most: assigning a second handler replaces the first. An unset std::function
    // throws when called, so it has to be tested before use.
    std::function<void()> OnChange;
    void Changed();
    void Assign(Rtl::TPersistent* source) override;
    // Stored as "Items": a list of the items' stored values.
    void DefineProperties(Rtl::TFiler* filer) override;

protected:
    friend class TGridItem;
    // The base returns null because it knows no item type; TGridCollection overrides this to build
    // the right one.
    virtual TGridItem* NewItem() { return nullptr; }
    virtual std::string KeyOf(const TGridItem*) const { return {}; }
    TGridItem* AddItem();
    // The bounds are checked by at(), which throws std::out_of_range. A negative index is caught
    // too, since -1 turns into the largest std::size_t value.
    TGridItem* ItemAt(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    // Plain pointers, so erasing an entry does not free the item; whatever removes one must also
    // delete it.
    std::vector<TGridItem*> FItems;

private:
    void Rebuild() const;
    // Maps an item's key to its position. It is mutable because Rebuild is const and still has to
    // fill it, which lets a const lookup refresh the map. Since it stores positions, removing an
    // item makes the entries of those behind it stale, just as a rename does.
    mutable std::unordered_map<std::string, int> FIndex;
    // False from the start, so the empty map is not taken for a finished one.
    mutable bool FIndexValid = false;
};

// Typed front for the untyped base, adding no data of its own. An Item must derive from TGridItem,
// be buildable by Rtl::New without arguments and offer a Key() method; a type without Key() fails
// to compile.
template <class Item>
class TGridCollection : public TGridCollectionBase {
public:
    // The downcast is unchecked and holds because NewItem below creates an Item. Putting another
    // TGridItem type into FItems would break it, and Items and KeyOf with it.
    Item* Add() { return static_cast<Item*>(AddItem()); }
    Item* Items(int index) const { return static_cast<Item*>(ItemAt(index)); }
    // Copies the item into the one at the index.
    void SetItems(int index, Item* value) { Items(index)->Assign(value); }

protected:
    TGridItem* NewItem() override { return Rtl::New<Item>(); }
    std::string KeyOf(const TGridItem* item) const override { return static_cast<const Item*>(item)->Key(); }
};

class TGridColumn : public TGridItem {
    TN_CLASS(TGridColumn, TGridItem)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    UiKit::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(UiKit::TAlignment value);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value);
    // Found at compile time by TGridCollection::KeyOf, not by a virtual call. As the key is the
    // name itself, a rename changes what IndexOf has to find.
    const std::string& Key() const { return FName; }
    std::string DisplayName() const override;

private:
    UiKit::TAlignment FAlignment = UiKit::taLeftJustify;
    std::string FName;
};

class TGridRow : public TGridItem {
    TN_CLASS(TGridRow, TGridItem)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value);
    const std::string& Key() const { return FName; }
    std::string DisplayName() const override;

private:
    std::string FName;
};

// The colours of the cell named "<row>;<column>".
class TCellColor : public TGridItem {
    TN_CLASS(TCellColor, TGridItem)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor value);
    // Stored, not drawn.
    UiKit::TFontStyles FontStyle() const { return FFontStyle; }
    void SetFontStyle(UiKit::TFontStyles value);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value);
    const std::string& Key() const { return FName; }
    std::string DisplayName() const override;

private:
    // The defaults are the system window colours, so a new entry starts with the ordinary window
    // look until its colours are set.
    TColor FColor = UiKit::clWindow;
    TColor FFontColor = UiKit::clWindowText;
    UiKit::TFontStyles FFontStyle;
    std::string FName;
};

// The size of the fixed row and column of the cell "<column>;<row>".
class TFixedCell : public TGridItem {
    TN_CLASS(TFixedCell, TGridItem)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    const std::string& Cell() const { return FCell; }
    // A blank value or one without a semicolon becomes "0;0".
    void SetCell(const std::string& value);
    int Height() const { return FHeight; }
    void SetHeight(int value);
    int Width() const { return FWidth; }
    void SetWidth(int value);
    const std::string& Key() const { return FCell; }
    std::string DisplayName() const override;

private:
    // Already in the two-part form that SetCell keeps to, so a new item has a usable key before
    // SetCell is called. Note the order given for this class, column first, while the name of a
    // TCellColor puts the row first.
    std::string FCell = "0;0";
    int FHeight = 0;
    int FWidth = 0;
};

// The type macro names TGridCollectionBase as parent and passes over the template in between; the
// three collections below do the same.
class TGridColumns : public TGridCollection<TGridColumn> {
    TN_CLASS(TGridColumns, TGridCollectionBase)
};
class TGridRows : public TGridCollection<TGridRow> {
    TN_CLASS(TGridRows, TGridCollectionBase)
};
class TCellColors : public TGridCollection<TCellColor> {
    TN_CLASS(TCellColors, TGridCollectionBase)
};
class TFixedCells : public TGridCollection<TFixedCell> {
    TN_CLASS(TFixedCells, TGridCollectionBase)
};

// The grid reaches its style objects, collections and bars through plain pointers that are null
// until they are filled in, and many of the inline accessors use them without a test. Those
// accessors therefore need a fully constructed grid.
class TTntCUICustomStringGrid : public UiKit::TStringGrid {
    TN_CLASS(TTntCUICustomStringGrid, UiKit::TStringGrid)
public:
    explicit TTntCUICustomStringGrid(Rtl::TComponent* owner = nullptr);
    ~TTntCUICustomStringGrid() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    TTntCUI* GetCUI() const { return FCUI; }
    // Copies the settings into the grid's own object. The caller's object is not kept in FCUI, and
    // pointers obtained earlier from GetCUI stay the current ones.
    void SetCUI(TTntCUI* value) { FCUI->Assign(value); }
    TTntCUI* GetCUIFixed() const { return FCUIFixed; }
    void SetCUIFixed(TTntCUI* value) { FCUIFixed->Assign(value); }
    // Uses the style object's font once there is one and the inherited font before that.
    // GetFontFixed has no such fallback and needs FCUIFixed to exist.
    UiKit::TFont* Font() const { return FCUI ? FCUI->Font() : UiKit::TStringGrid::Font(); }
    void SetFont(UiKit::TFont* value);
    UiKit::TFont* GetFontFixed() const { return FCUIFixed->Font(); }
    void SetFontFixed(UiKit::TFont* value);
    TGridColumns* Columns() const { return FColumns; }
    void SetColumns(TGridColumns* value) { FColumns->Assign(value); }
    TGridRows* Rows() const { return FRows; }
    void SetRows(TGridRows* value) { FRows->Assign(value); }
    TCellColors* CellColors() const { return FCellColors; }
    void SetCellColors(TCellColors* value) { FCellColors->Assign(value); }
    TFixedCells* FixedCells() const { return FFixedCells; }
    void SetFixedCells(TFixedCells* value) { FFixedCells->Assign(value); }
    bool CUIBevel() const { return FCUIBevel; }
    void SetCUIBevel(bool value);
    UiKit::TScrollStyle CUIScrollBars() const { return FCUIScrollBars; }
    void SetCUIScrollBars(UiKit::TScrollStyle value);
    int ScrollBarWidth() const { return FScrollBarWidth; }
    void SetScrollBarWidth(int value);
    TVerticalPos VerticalPosition() const { return FVerticalPosition; }
    void SetVerticalPosition(TVerticalPos value);
    // Needs FBars, unlike Bevel below, which answers null while there are no bars.
    TFatScrollBar* HorzScrollBar() const { return FBars->Horz(); }
    TFatScrollBar* VertScrollBar() const { return FBars->Vert(); }
    TTntCUIBevel* Bevel() const { return FBars ? FBars->Bevel() : nullptr; }

    int ColumnsWidth();
    int RowsHeight();
    int GetHScrollPos();
    int GetVScrollPos();
    bool ScrollBarVisible(UiKit::TScrollBarKind kind);
    // Breaks the text into lines that fit the rectangle's width with the CUI font.
    void SplitToFit(const std::string& text, const UiKit::TEdges& rect, Rtl::TStrings* lines);
    virtual void DoFontChange(Rtl::TObject* sender);
    virtual void DoUpdate(Rtl::TObject* sender, bool repainting, TColor foreground, TColor background);
    void UpdateCell();
    void UpdateFixed();
    void UpdateFixedCells();
    // Window creation: bevel, captions, bars on the parent, colours, fixed sizes.
    void RecreateWnd();
    void ResizeFixed();
    void ShowScrollBars();
    void ResizeScrollBars();
    void ResizeBevel();
    void CalcScrollerWidth(TFatScrollBar* bar);
    void UpdateScrollBars();
    void ScrollHorizontal(Rtl::TObject* sender);
    void ScrollVertical(Rtl::TObject* sender);
    void SetParent(UiKit::TWinControl* parent) override;
    void SetCtl3D(bool value) override;

protected:
    void Paint() override;
    void DrawCell(int col, int row, const UiKit::TEdges& rect, UiKit::TGridDrawState state) override;
    void Resized() override;
    void PlacedByCode() override;
    // Enabling or disabling repeats the whole window set-up, so RecreateWnd has to bear being run
    // many times on one grid.
    void EnabledChanged() override { RecreateWnd(); }
    // Keys can move the selection, so the bars are brought up to date after each one, whichever
    // key it was.
    void AfterKeyDown(std::uint16_t) override { UpdateScrollBars(); }
    void AfterMouseUp() override { UpdateScrollBars(); }

private:
    TTntCUI* FCUI = nullptr;
    TTntCUI* FCUIFixed = nullptr;
    TGridColumns* FColumns = nullptr;
    TGridRows* FRows = nullptr;
    TCellColors* FCellColors = nullptr;
    TFixedCells* FFixedCells = nullptr;
    TCUIOutsideBars* FBars = nullptr;
    bool FCUIBevel = false;
    UiKit::TScrollStyle FCUIScrollBars = UiKit::ssNone;
    // The same 18 that the TFatScrollBar constructor uses for its initial height.
    int FScrollBarWidth = 18;
    TVerticalPos FVerticalPosition = vpTop;
    int FLastX = 0, FLastY = 0;
};

// Adds no behaviour: it inherits the constructors and registers a class name of its own.
class TTntCUIStringGrid : public TTntCUICustomStringGrid {
    TN_CLASS(TTntCUIStringGrid, TTntCUICustomStringGrid)
public:
    using TTntCUICustomStringGrid::TTntCUICustomStringGrid;
};

} // namespace CUIControls
