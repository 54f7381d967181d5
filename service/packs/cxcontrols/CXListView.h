#pragma once
// The pack's list view: sorting by column clicks with a smart comparison of dates, times and numbers (or one
// the application chooses per column), column widths and the sort kept in the registry, type-ahead search in
// the sort column, moving items, fitting columns, help per item image; owner-drawn rows of a fixed measured
// height, a header that shows sort arrows or is painted by the application, and a header that refuses column
// resizing. No Qt header is needed to use it.

#include "platform/ui/uikit/ComCtrls.h"
#include "platform/ui/uikit/ScrolledViews.h"
#include "service/packs/cxcontrols/CXStdCtrls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTreeWidgetItem;

namespace CXControls {

enum TAutoColumnSort { acsNoSort, acsSort, acsSortToggle };
TN_ENUM_TYPEINFO(TAutoColumnSort, "TAutoColumnSort", {"acsNoSort", "acsSort", "acsSortToggle"})
enum TAutoSortStyle { assSmart, assDefault };
TN_ENUM_TYPEINFO(TAutoSortStyle, "TAutoSortStyle", {"assSmart", "assDefault"})
enum TSortAs { saNone, saString, saNumeric, saDateTime };
TN_ENUM_TYPEINFO(TSortAs, "TSortAs", {"saNone", "saString", "saNumeric", "saDateTime"})
enum TLVStyle { lvStandard, lvOwnerDrawFixed };
TN_ENUM_TYPEINFO(TLVStyle, "TLVStyle", {"lvStandard", "lvOwnerDrawFixed"})
enum TResizeMethod { rmFitText, rmFitHeader };

// The separators the smart comparison reads texts with (the user's locale at load; programs and tests set
// them).
struct TListSortLocale {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
};
const TListSortLocale& ListSortLocale();
void SetListSortLocale(const TListSortLocale& locale);
// The tests of the smart comparison: a number (the text before the first space, "." or the locale's
// separators); a date, time or both (month/day/year, hours:minutes[:seconds]).
bool ListTextAsNumber(const std::string& text, double& value);
bool ListTextAsDateTime(const std::string& text, double& value);

class TCustomCXListView;

enum TItemState : std::uint8_t { isFocused = 1, isSelected = 2, isDropHilited = 4 };

// An item: its caption and sub-item texts, images and data; its place is the view's row.
class TListItem {
public:
    TCustomCXListView* Owner() const { return FOwner; }
    int Index() const;
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    const std::vector<std::string>& SubItems() const { return FSubItems; }
    void AddSubItem(const std::string& text);
    void SetSubItem(int index, const std::string& text);
    int ImageIndex = -1;
    int StateIndex = -1;
    int OverlayIndex = -1;
    void* Data = nullptr;
    bool Selected() const;
    void SetSelected(bool value);
    bool Focused() const;
    void SetFocused(bool value);
    bool DropHighlighted() const { return FDropHighlighted; }
    void SetDropHighlighted(bool value);
    // Texts, images and data of the other item.
    void Assign(const TListItem& source);

private:
    friend class TCustomCXListView;
    friend class TListRow;
    explicit TListItem(TCustomCXListView* owner) : FOwner(owner) {}
    void Changed();
    TCustomCXListView* FOwner;
    QTreeWidgetItem* FRow = nullptr;
    std::string FCaption;
    std::vector<std::string> FSubItems;
    bool FDropHighlighted = false;
};

struct TListColumn {
    std::string Caption;
    UiKit::TAlignment Alignment = UiKit::taLeftJustify;
    // The width the control keeps for the column (the header's width is the current one).
    int Width = 50;
};

using TLVSortItemsEvent = std::function<void(Rtl::TObject* sender, TListItem* item1, TListItem* item2,
                                             int sortColumn, TSortAs& sortAs, int& compResult)>;
using TLVSortStatusEvent = std::function<void(Rtl::TObject* sender, int sortColumn, bool ascending)>;
using TLVEditCanceled = std::function<void(Rtl::TObject* sender, TListItem* item)>;
using TLVMeasureItemEvent = std::function<void(TCustomCXListView* control, unsigned& height)>;
using TLVDrawItemEvent = std::function<void(TCustomCXListView* control, UiKit::TCanvas*& canvas, int index,
                                            const UiKit::TEdges& rect, TOwnerDrawState state,
                                            bool& defaultDrawing, bool& fullRowSelect)>;
using TLVDrawSubItemEvent =
    std::function<void(TCustomCXListView* control, UiKit::TCanvas*& canvas, int index, int subItem,
                       const UiKit::TEdges& rect, TOwnerDrawState state, bool& defaultDrawing)>;
using TLVAfterDrawItemEvent =
    std::function<void(TCustomCXListView* control, UiKit::TCanvas*& canvas, int index,
                       const UiKit::TEdges& rect, TOwnerDrawState state)>;
using TLVHDrawItemEvent = std::function<void(TCustomCXListView* control, UiKit::TCanvas*& canvas, int index,
                                             UiKit::TEdges& rect, bool selected, bool& defaultDrawing)>;

// Column widths and the sort in the registry below the current user's RegistryKey.
class TCXLVSaveSettings : public Rtl::TPersistent {
    TN_CLASS(TCXLVSaveSettings, Rtl::TPersistent)
public:
    // "AutoSave" (false), "RegistryKey", "SaveColumnSizes" (true), "SaveCurrentSort" (true).
    static const Rtl::TPropertyTable& PublishedProperties();
    bool AutoSave = false;
    std::string RegistryKey;
    bool SaveColumnSizes = true;
    bool SaveCurrentSort = true;
    void StoreColumnSizes(int colCount, const std::vector<int>& sizes);
    // Sizes holds at least colCount entries.
    void ReadColumnSizes(int colCount, std::vector<int>& sizes);
    void StoreCurrentSort(bool ascending, int sortColumn);
    void ReadCurrentSort(bool& ascending, int& sortColumn);
};

class TCustomCXListView : public UiKit::TListView {
    TN_CLASS(TCustomCXListView, UiKit::TListView)
public:
    explicit TCustomCXListView(Rtl::TComponent* owner = nullptr);
    ~TCustomCXListView() override;
    // "AutoColumnSort", "AutoSortStyle", "AutoResort", "AutoSortAscending", "ColumnSearch", "NoColumnResize"
    // (always stored), "ShowSortArrows", "ReverseSortArrows", "SaveSettings", "Style", "Version" (never
    // stored).
    static const Rtl::TPropertyTable& PublishedProperties();

    // ---- Columns and items
    int AddColumn(const std::string& caption, int width, UiKit::TAlignment alignment = UiKit::taLeftJustify);
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    TListColumn& Column(int index) { return FColumns.at(static_cast<std::size_t>(index)); }
    // The width the header shows, else the kept one.
    int GetCurrentColumnWidth(int index);
    void SetColumnWidth(int index, int width);
    TListItem* AddItem(const std::string& caption);
    TListItem* InsertItem(int index);
    void DeleteItem(int index);
    int ItemCount();
    TListItem* Item(int index);
    void Clear();
    TListItem* Selected();
    TListItem* ItemFocused();
    // The item under the point of the control, or null.
    TListItem* GetItemAt(int x, int y);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool HideSelection = true;
    UiKit::TImageList* SmallImages() const { return FSmallImages; }
    void SetSmallImages(UiKit::TImageList* value);
    UiKit::TImageList* StateImages = nullptr;
    UiKit::TImageList* LargeImages = nullptr;

    // ---- Sorting and searching
    TAutoColumnSort AutoColumnSort() const { return FAutoColumnSort; }
    void SetAutoColumnSort(TAutoColumnSort value);
    TAutoSortStyle AutoSortStyle() const { return FAutoSortStyle; }
    void SetAutoSortStyle(TAutoSortStyle value);
    bool AutoResort() const { return FAutoResort; }
    void SetAutoResort(bool value) { FAutoResort = value; }
    bool AutoSortAscending() const { return FAutoSortAscending; }
    void SetAutoSortAscending(bool value);
    bool CurrentSortAscending() const { return FCurrentSortAscending; }
    void SetCurrentSortAscending(bool value);
    int LastColumnClicked() const { return FLastColumnClicked; }
    void SetLastColumnClicked(int value);
    bool ColumnSearch = false;
    bool NoColumnResize() const { return FNoColumnResize; }
    void SetNoColumnResize(bool value);
    TCXLVSaveSettings* SaveSettings() const { return FSaveSettings; }
    void SetSaveSettings(TCXLVSaveSettings* value);
    std::string GetVersion() const { return "3.60"; }

    virtual void DoSort(int column, bool ascending);
    virtual void DefaultSort(int column, bool ascending);
    virtual void Resort();
    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    bool SortPending() const { return FSortPending; }
    virtual void ResizeColumns(TResizeMethod method);
    virtual void MoveItem(int fromIndex, int toIndex);
    virtual bool StringSelect(const std::string& findStr, int columnIndex);
    virtual bool SubStringSelect(const std::string& findStr, int columnIndex);
    virtual int ActualColumnIndex(int index) { return index; }
    // The column at the index, or null when the index is not below the column count.
    virtual TListColumn* GetActualColumn(int index);
    virtual std::string GetSubItemText(int index, int subItem);
    // A header click as the header reports it.
    void ColClick(int column);

    // ---- Settings
    virtual bool StoreSettings();
    virtual bool WriteSettings();
    virtual bool LoadSettings();
    virtual bool ReadSettings();
    // The form's loading ended: the count of updates drops to 0, the settings come back, the header is set
    // up.
    void Loaded() override;
    // The window goes away (the form closes, the control goes): the settings are saved.
    void WindowDestroyed();
    // The window is shown for the first time outside form loading: updates are no longer held back.
    void WindowCreated();
    void BeforeDestruction() override;
    // The milliseconds the type-ahead search measures its pause with (a steady clock unless set).
    std::function<std::int64_t()> MilliClock;

    // ---- Drawing
    TLVStyle Style() const { return FStyle; }
    void SetStyle(TLVStyle value);
    bool ShowSortArrows() const { return FShowSortArrows; }
    void SetShowSortArrows(bool value);
    bool ReverseSortArrows() const { return FReverseSortArrows; }
    void SetReverseSortArrows(bool value);
    void SetOnDrawHeader(TLVHDrawItemEvent value);
    const TLVHDrawItemEvent& OnDrawHeader() const { return FOnDrawHeader; }
    // The row height owner-drawn rows have now.
    int RowHeight();
    // The height of "Wy" in the control's font.
    int TextHeightOfFont();
    // The sort arrows (first for ascending, second for descending); empty without ShowSortArrows.
    const UiKit::TBitmap* SortBitmap(int which) const { return which == 0 ? FSortBmps[0] : FSortBmps[1]; }
    bool HeaderOwnerDrawn() const { return FHeaderOwnerDrawn; }
    bool HasDrawCanvas() const { return FCanvas != nullptr; }
    // Where the sort arrow of the section went in the last header paint (empty when none was drawn).
    UiKit::TEdges LastArrowRect() const { return FLastArrowRect; }
    virtual void InvalidateColumnHeader(int index);
    // The row height for a text height and a small images' height (0: none), before OnMeasureItem.
    static int RowHeightFor(int textHeight, int smallImageHeight);
    // The side of the square sort arrows for a text height (0: none).
    static int SortArrowSize(int textHeight);

    // ---- Help
    int HelpContext = 0;
    std::function<void(int helpContext)> OnHelp;
    virtual void HelpRequest(int screenX, int screenY);
    virtual int ListItemToHelpContext(TListItem* item) { return 0; }

    TLVSortItemsEvent OnSortItems;
    TLVSortStatusEvent OnSortBegin;
    TLVSortStatusEvent OnSortFinished;
    TLVEditCanceled OnEditCanceled;
    TLVMeasureItemEvent OnMeasureItem;
    TLVDrawItemEvent OnDrawItem;
    TLVAfterDrawItemEvent OnAfterDefaultDrawItem;
    std::function<void(Rtl::TObject* sender, int column)> OnColumnClick;
    std::function<void(Rtl::TObject* sender, TListItem* item)> OnInsert;
    std::function<void(Rtl::TObject* sender, TListItem* item, std::string& text)> OnEdited;
    // Label editing of the focused item.
    void BeginEditLabel(TListItem* item);
    void EndEditLabel(bool accept, const std::string& text);

protected:
    friend class TListItem;
    friend class TListRow;
    friend class TCXListDelegate;
    friend class TCXListHeader;
    friend class TCXListHook;
    virtual void SortBegin(int column, bool ascending);
    virtual void SortFinished(int column, bool ascending);
    virtual void SortItems(TListItem* item1, TListItem* item2, int sortColumn, int& compResult);
    virtual void EditCanceled(TListItem* item);
    virtual void MeasureItem(unsigned& height);
    virtual void ProcessDrawItemMsg(int index, UiKit::TEdges rect, TOwnerDrawState state,
                                    bool& defaultDrawing, bool& fullRowSelect);
    virtual void DefaultDrawItem(int index, UiKit::TEdges rect, TOwnerDrawState state, bool fullRowSelect);
    virtual void DefaultDrawSubItem(int index, int subItem, UiKit::TEdges rect, TOwnerDrawState state);
    virtual void DrawSubItem(int index, int subItem, const UiKit::TEdges& rect, TOwnerDrawState state,
                             bool& defaultDrawing);
    virtual void DrawItem(int index, const UiKit::TEdges& rect, TOwnerDrawState state, bool& defaultDrawing,
                          bool& fullRowSelect);
    virtual void AfterDrawItem(int index, const UiKit::TEdges& rect, TOwnerDrawState state);
    virtual void ProcessDrawHeaderMsg(int index, UiKit::TEdges rect, bool selected, bool& defaultDrawing);
    virtual void DrawHeader(int index, UiKit::TEdges& rect, bool selected, bool& defaultDrawing);
    virtual void DefaultDrawHeader(UiKit::TCanvas*& canvas, int index, UiKit::TEdges& rect, bool selected);
    virtual void SetColumnsOwnerDrawFlag(bool ownerDraw);
    virtual void CreateSortBmps(UiKit::TBitmap*& first, UiKit::TBitmap*& second);
    void FontChanged() override;
    virtual void KeyUp(std::uint16_t& key, const std::string& text);
    // A key before the view handles it (NoColumnResize turns Ctrl + keypad plus into Ctrl + keypad minus).
    virtual void KeyDownBefore(std::uint16_t& key, UiKit::TShiftState shift);
    // The slot for drawing sub-items (derived classes set it).
    TLVDrawSubItemEvent FOnDrawSubItem;
    UiKit::TCanvas* FCanvas = nullptr;

private:
    TListItem* ItemOfRow(QTreeWidgetItem* row) const;
    bool SelectFirstMatch(int columnIndex, const std::function<bool(const std::string&)>& matches);
    void Reconfigure();
    void ApplyHeaderMode();
    void ItemInserted(TListItem* item);
    void FreeSortBmps();
    TListSortLocale FLocale;
    std::vector<TListColumn> FColumns;
    TAutoColumnSort FAutoColumnSort = acsNoSort;
    TAutoSortStyle FAutoSortStyle = assSmart;
    bool FAutoResort = true;
    bool FAutoSortAscending = true;
    bool FCurrentSortAscending = true;
    int FLastColumnClicked = -1;
    bool FSortPending = false;
    int FUpdateCount = 1;
    bool FNoColumnResize = false;
    bool FShowSortArrows = false;
    bool FReverseSortArrows = false;
    bool FHeaderOwnerDrawn = false;
    bool FMultiSelect = false;
    TLVStyle FStyle = lvStandard;
    TLVHDrawItemEvent FOnDrawHeader;
    UiKit::TBitmap* FSortBmps[2] = {nullptr, nullptr};
    UiKit::TImageList* FSmallImages = nullptr;
    TCXLVSaveSettings* FSaveSettings;
    std::string FSearchText;
    std::int64_t FLastKeyTime = 0;
    TListItem* FEditing = nullptr;
    UiKit::TEdges FLastArrowRect;
};

// Publishes the list view and gives help per item from the image list's help contexts.
class TCXListView : public TCustomCXListView {
    TN_CLASS(TCXListView, TCustomCXListView)
public:
    using TCustomCXListView::TCustomCXListView;
    // The help context of the item's image in the small image list (the large one in the icon view), or 0.
    int ListItemToHelpContext(TListItem* item) override;
};

} // namespace CXControls
