#pragma once
// A grid whose cells are push buttons in groups, as many columns as fit the width: each button with a
// caption, an image, an owned object, a down and an enabled state; plain, radio, releasable radio and toggle
// buttons, sorted by caption or kept by group, painted by the grid, clicks reported through callbacks. No Qt
// header is needed to use it.

#include "platform/ui/uikit/ComCtrls.h"
#include "platform/ui/uikit/Grids.h"

#include <functional>
#include <string>
#include <vector>

namespace CXControls {

enum TSortMode { smGroup, smCaption };
enum TButtonKind { bkNormal, bkRadio, bkRadioToggle, bkToggleAll };

struct TButtonData {
    TButtonData(int image, Rtl::TObject* object, bool down, bool enabled)
        : Image(image), Object(object), Down(down), Enabled(enabled) {}
    ~TButtonData() { delete Object; }
    TButtonData(const TButtonData&) = delete;
    TButtonData& operator=(const TButtonData&) = delete;
    int Image;
    // Owned: freed with the button.
    Rtl::TObject* Object;
    bool Down;
    bool Enabled;
};

class TCXButtonGrid;

// One group: captions in insertion order with their buttons.
class TButtons {
public:
    explicit TButtons(TCXButtonGrid* grid) : FGrid(grid) {}
    ~TButtons();
    TButtons(const TButtons&) = delete;
    TButtons& operator=(const TButtons&) = delete;
    // A new enabled, up button; its index.
    int Add(const std::string& caption, int image, Rtl::TObject* object);
    void Delete(int index);
    void Clear();
    // The first button of that caption, ignoring case; -1 when none.
    int IndexOf(const std::string& caption) const;
    int GetCount() const { return static_cast<int>(FItems.size()); }
    const std::string& GetCaption(int index) const { return Entry(index).Caption; }
    void SetCaption(int index, const std::string& value);
    int GetImage(int index) const { return Entry(index).Data->Image; }
    void SetImage(int index, int value) { Entry(index).Data->Image = value; }
    Rtl::TObject* GetObjects(int index) const { return Entry(index).Data->Object; }
    void SetObjects(int index, Rtl::TObject* value);
    bool GetDown(int index) const { return Entry(index).Data->Down; }
    void SetDown(int index, bool value);
    bool GetEnabled(int index) const { return Entry(index).Data->Enabled; }
    void SetEnabled(int index, bool value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    void IntSetDown(int index, bool value) { Entry(index).Data->Down = value; }
    TButtonData* GetButtonData(int index) const { return Entry(index).Data; }
    int Tag = 0;

private:
    struct TEntry {
        std::string Caption;
        TButtonData* Data;
    };
    const TEntry& Entry(int index) const;
    TEntry& Entry(int index);
    TCXButtonGrid* FGrid;
    std::vector<TEntry> FItems;
    int FImageIndex = -1;
};

// The grid's groups.
class TButtonList {
public:
    explicit TButtonList(TCXButtonGrid* grid) : FGrid(grid) {}
    ~TButtonList();
    TButtonList(const TButtonList&) = delete;
    TButtonList& operator=(const TButtonList&) = delete;
    // The new group's index, -1 when making it failed.
    int AddButtons(int imageIndex);
    void DeleteButtons(int index);
    void Clear();
    void ReleaseButtons();
    void EnableButtons();
    TButtons* GetButtons(int index) const;
    int GetCount() const { return static_cast<int>(FGroups.size()); }
    int GetImage(int index) const { return GetButtons(index)->ImageIndex(); }
    void SetImage(int index, int value) { GetButtons(index)->SetImageIndex(value); }
    int GetTag(int index) const { return GetButtons(index)->Tag; }
    void SetTag(int index, int value) { GetButtons(index)->Tag = value; }

private:
    TCXButtonGrid* FGrid;
    std::vector<TButtons*> FGroups;
};

using TCXButtonGridNotify = std::function<void(Rtl::TObject* sender, const std::string& caption, bool down,
                                               Rtl::TObject* object, UiKit::TShiftState shift)>;
using TCXButtonGridEvt = std::function<void(Rtl::TObject* sender, const std::string& caption, bool down,
                                            Rtl::TObject* object, UiKit::TShiftState shift, bool& canSelect)>;
using TCXButtonGridHintEvt = std::function<void(Rtl::TObject* sender, const std::string& caption,
                                                Rtl::TObject* object, std::string& newHint)>;

class TCXButtonGrid : public UiKit::TStringGrid {
    TN_CLASS(TCXButtonGrid, UiKit::TStringGrid)
public:
    explicit TCXButtonGrid(Rtl::TComponent* owner = nullptr);
    ~TCXButtonGrid() override;
    TButtonList& ButtonList() { return *FButtonList; }

    TButtonKind ButtonKind = bkNormal;
    TSortMode SortMode() const { return FSortMode; }
    void SetSortMode(TSortMode value);
    int DefaultButtonWidth() const { return DefaultColWidth(); }
    void SetDefaultButtonWidth(int value);
    int DefaultButtonHeight() const { return DefaultRowHeight(); }
    void SetDefaultButtonHeight(int value);
    // The grid-enabled flag (not the window's).
    bool GridEnabled() const { return FGridEnabled; }
    void SetGridEnabled(bool value);
    UiKit::TImageList* Images = nullptr;
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    void SetAlign(UiKit::TAlign value);
    bool VertScrollBar() const { return FVertScrollBar; }
    void SetVertScrollBar(bool value);
    // Through CalcWidth and CalcHeight with AutoSize.
    void SetWidth(int value);
    void SetHeight(int value);
    // The hint the grid shows now (its tool tip).
    const std::string& Hint() const { return FHint; }
    bool ShowHint = true;

    UiKit::TNotifyEvent OnHeightChanged;
    TCXButtonGridNotify OnSelect;
    TCXButtonGridEvt OnCanSelect;
    TCXButtonGridHintEvt OnGetHint;

    bool GetCellValues(int col, int row, std::string& caption, int& group, TButtonData*& data);
    bool GetSelectedCellValues(std::string& caption, int& group, Rtl::TObject*& object);
    bool isValidCell(int col, int row);
    void SetButtonsDown(bool value);
    void SelectButton(int group, const std::string& caption);
    void DoSelect(UiKit::TShiftState shift);
    void ValidateGroupIcon();
    void UpdateRowColCount();
    void CalcBorders(int& vertical, int& horizontal) const;
    int CalcWidth(int value) const;
    int CalcHeight(int value) const;
    int GetColCount() const { return ColCount(); }
    int GetRowCount() const { return RowCount(); }
    bool Pressed() const { return FPressed; }
    // The buttons changed: the caption order is made again when it is next needed.
    void ButtonsChanged() { FSortedValid = false; }

protected:
    void DrawCell(int col, int row, const UiKit::TEdges& rect, UiKit::TGridDrawState state) override;
    void KeyDown(std::uint16_t key, UiKit::TShiftState shift) override;
    void KeyUp(std::uint16_t key, UiKit::TShiftState shift) override;
    void MouseDown(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) override;
    void MouseMove(UiKit::TShiftState shift, int x, int y) override;
    void MouseUp(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) override;
    void Resized() override;

private:
    friend class TButtons;
    friend class TButtonList;
    int Frame() const;
    void SetHint(const std::string& value);
    struct TSorted {
        std::string Caption;
        int Group;
        TButtonData* Data;
    };
    const std::vector<TSorted>& SortedButtons();
    TButtonList* FButtonList;
    TSortMode FSortMode = smGroup;
    bool FGridEnabled = true;
    bool FGroupIcons = false;
    int FHintCol = -1, FHintRow = -1;
    bool FPressed = false;
    bool FAutoSize = false;
    bool FVertScrollBar = true;
    bool FDestroying = false;
    bool FLayingOut = false;
    std::string FHint;
    std::vector<TSorted> FSorted;
    bool FSortedValid = false;
};

} // namespace CXControls
