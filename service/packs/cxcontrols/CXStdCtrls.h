#pragma once
// Unit CXStdCtrls: extended standard controls. A list box that expands tabs at stored tab stops (in average
// character widths of its font) and can scroll sideways; a list box that shows an image of the package beside each
// item and sorts items and image names together; an edit with alignment, a character filter that also applies to
// pasted text, filling with a blank character and trimming on exit; and an entry field for a month and year
// (yyyy/mm) whose date is the last day of that month.

#include "service/packs/cxcontrols/CXIntList.h"

#include "platform/ui/uikit/StdCtrls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CXControls {

class TCXTabListBox;

// The tab stops of a tab list box: non-negative values; setting, deleting and inserting (appending too) refresh
// the list box; clearing, exchanging and moving do not.
class TCXTabStopList : public TIntegerList {
    TN_CLASS(TCXTabStopList, TIntegerList)
public:
    explicit TCXTabStopList(TCXTabListBox* owner = nullptr);
    void SetItem(int index, std::int32_t value) override;
    void Delete(int index) override;
    void Insert(int index, std::int32_t value) override;

private:
    TCXTabListBox* FOwner;
};

class TCXTabListBox : public UiKit::TCustomListBox {
    TN_CLASS(TCXTabListBox, UiKit::TCustomListBox)
public:
    // The most tab stops the window takes.
    static constexpr int MaxTabStops = 1000;
    explicit TCXTabListBox(Rtl::TComponent* owner = nullptr);
    ~TCXTabListBox() override;
    // "HorzExtent", "HorzScrollBar", "TabStops".
    static const Rtl::TPropertyTable& PublishedProperties();
    std::uint16_t HorzExtent() const { return FHorzExtent; }
    void SetHorzExtent(std::uint16_t value);
    bool HorzScrollBar() const { return FHorzScrollBar; }
    void SetHorzScrollBar(bool value);
    TCXTabStopList* TabStops() const { return FTabStops; }
    // Copies the other list's values and range.
    void SetTabStops(TCXTabStopList* value);
    // Gives the window the tab stops (each stop times four dialog units, at most MaxTabStops) and repaints.
    void UpdateTabStops();
    // The window's tab stops in dialog units (a quarter of the font's average character width); empty: the
    // window's default tabs.
    const std::vector<int>& WindowTabStops() const { return FWindowTabStops; }
    // The pixels of a dialog unit of the list's font, as a fraction (average character width / 4).
    double DialogUnit();

private:
    void InitWidget();
    void ApplyExtent();
    std::uint16_t FHorzExtent = 0;
    bool FHorzScrollBar = false;
    TCXTabStopList* FTabStops;
    std::vector<int> FWindowTabStops;
};

// What an item is while it is drawn.
enum TOwnerDrawStateItem { odSelected, odFocused, odDisabled };
using TOwnerDrawState = Rtl::TSet<TOwnerDrawStateItem>;
using TDrawItemEvent =
    std::function<void(Rtl::TObject* sender, int index, const UiKit::TEdges& rect, TOwnerDrawState state)>;

class TCXIconListBox : public UiKit::TCustomListBox {
    TN_CLASS(TCXIconListBox, UiKit::TCustomListBox)
public:
    explicit TCXIconListBox(Rtl::TComponent* owner = nullptr);
    ~TCXIconListBox() override;
    // "IconHeight", "ItemIcons", "Sorted".
    static const Rtl::TPropertyTable& PublishedProperties();
    // Entry i names the image of item i.
    Rtl::TStrings* ItemIcons() const { return FItemIcons; }
    // Copies the names and repaints.
    void SetItems(Rtl::TStrings* value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    int IconHeight() const { return FIconHeight; }
    void SetIconHeight(int value);
    // False (nothing added) when the items hold the text already.
    bool Add(const std::string& iconName, const std::string& text);
    bool RemoveItem(const std::string& text);
    void ClearItems();
    // Draws the item on the canvas (which draws into the list while an item is painted); OnDrawItem alone draws
    // when it is set.
    virtual void DrawItem(int index, const UiKit::TEdges& rect, TOwnerDrawState state);
    UiKit::TCanvas& Canvas() { return FCanvas; }
    TDrawItemEvent OnDrawItem;

private:
    friend class TIconItemDelegate;
    void InitWidget();
    void Sort();
    void QuickSort(int l, int r);
    Rtl::TStringList* FItemIcons;
    bool FSorted = false;
    int FIconHeight = 16;
    UiKit::TCanvas FCanvas;
    void* FPainter = nullptr; // the painter of the item being drawn
};

enum TCharacterSet { scAll, csDataBase, csNumbers };
TN_ENUM_TYPEINFO(TCharacterSet, "TCharacterSet", {"scAll", "csDataBase", "csNumbers"})

// A typed character (a UTF-16 unit); a handler that sets it to 0 drops it.
using TKeyPressEvent = std::function<void(Rtl::TObject* sender, char16_t& key)>;

class TCXEdit : public UiKit::TCustomEdit {
    TN_CLASS(TCXEdit, UiKit::TCustomEdit)
public:
    explicit TCXEdit(Rtl::TComponent* owner = nullptr);
    // "Alignment", "BlankChar", "CharacterSet", "TrimSpaces", "Text".
    static const Rtl::TPropertyTable& PublishedProperties();
    bool TrimSpaces() const { return FTrimSpaces; }
    void SetTrimSpaces(bool value) { FTrimSpaces = value; }
    UiKit::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(UiKit::TAlignment value);
    TCharacterSet CharacterSet() const { return FCharacterSet; }
    // The database and number sets also turn trimming on.
    void setCharacterSet(TCharacterSet value);
    // 0: no filling.
    char16_t BlankChar() const { return FBlankChar; }
    void SetBlankChar(char16_t value) { FBlankChar = value; }
    std::string GetText() { return Text(); }
    // Fills with the blank character up to the maximum length (a non-empty text, a maximum of 1 or more).
    void SetText(const std::string& s);
    // The text as a decimal integer, 0 when it is none.
    std::int32_t GetAsInteger();
    void SetAsInteger(std::int32_t value);
    // Whether the key survives the filter and OnKeyPress (run on a copy).
    bool KeyAccepted(char16_t c);
    bool Modified();
    void SetModified(bool value);
    // Pastes the clipboard's accepted characters over the selection (Ctrl+V, Shift+Insert and the context menu
    // come here); a read-only edit takes nothing and the maximum length is kept.
    void WMPaste();
    TKeyPressEvent OnKeyPress;

protected:
    void DoExit() override;
    // The filter: a dropped key becomes 0; an accepted one goes on to OnKeyPress.
    virtual void KeyPress(char16_t& key);

private:
    void InitWidget();
    std::string Filled(std::string s);
    bool FTrimSpaces = true;
    UiKit::TAlignment FAlignment = UiKit::taLeftJustify;
    TCharacterSet FCharacterSet = scAll;
    char16_t FBlankChar = 0;
};

class TLotDateEdit : public UiKit::TCustomEdit {
    TN_CLASS(TLotDateEdit, UiKit::TCustomEdit)
public:
    static constexpr const char* EmptyDisplay = "    /  ";
    explicit TLotDateEdit(Rtl::TComponent* owner = nullptr);
    // "Epoch".
    static const Rtl::TPropertyTable& PublishedProperties();
    int Epoch() const { return FEpoch; }
    void SetEpoch(int value) { FEpoch = value; }
    std::string Hint() const { return FHint; }
    // The last day of the month entered, 0 when the month is not 1 to 12.
    Rtl::TDateTime GetDate();
    // 0: the empty display; else "yyyy/mm".
    void SetDate(Rtl::TDateTime value);
    bool DateValid();
    // The year part's number completed with the epoch.
    int GetYearInt();
    void SetYearInt(int value);
    int GetMonthInt();
    void SetMonthInt(int value);
    std::string GetYearStr();
    std::string GetMonthStr();
    // The slash's 1-based position; the maximum length (7) when there is none.
    int GetHashPos();
    void Clear();
    void SelectYear();
    void SelectMonth();
    void UpdateDisplay();
    int ResolveEpoch(int year) const;
    // After a form was read: cleared without a change event.
    void Loaded();
    // The clipboard's "year/month" when both parts are valid (else a beep; a read-only field only beeps).
    void WMPaste();
    // The caret's position and the selection (characters).
    int CaretPos();
    TKeyPressEvent OnKeyPress;

protected:
    void DoExit() override;
    // After the base handling; true: the key stops here.
    bool LotKeyDown(std::uint16_t key, UiKit::TShiftState shift);
    void LotKeyPress(char16_t& key);
    void Change();
    void HandleMouseEvent(int x);

private:
    void InitWidget();
    void SetFieldText(const std::string& s);
    std::string SlashOn();
    int FUpdating = 0;
    int FSettingText = 0;
    int FEpoch = 1980;
    std::string FHint;
};

} // namespace CXControls
