#pragma once
// The styled combo box: a styled edit with a drop-down button in its margin, a drop-down list in a frameless
// top-level tool window and, when the items do not fit, a second one with a fat scroll bar beside the list.

#include "service/packs/cuicontrols/CUIEdit.h"
#include "service/packs/cuicontrols/FatScrollBar.h"

#include <optional>

namespace CUIControls {

enum TTntCUIComboStyle { csDropDown, csDropDownList };
TN_ENUM_TYPEINFO(TTntCUIComboStyle, "TTntCUIComboStyle", {"csDropDown", "csDropDownList"})

class TTntCUICustomComboBox;

class TTntCUIComboList : public UiKit::TCustomListBox {
    TN_CLASS(TTntCUIComboList, UiKit::TCustomListBox)
public:
    explicit TTntCUIComboList(TTntCUICustomComboBox* combo);
    TTntCUICustomComboBox* Combo() const { return FCombo; }
    // The scroll bar in step with the list.
    void UpdateScrollBar();
    // The scroll bar moved: the list follows.
    void ScrollVertical(Rtl::TObject* sender);

protected:
    void KeyDown(std::uint16_t key, UiKit::TShiftState shift) override;
    void MouseDown(int x, int y) override;
    void MouseUp(int x, int y) override;

private:
    void CopySelection();
    TTntCUICustomComboBox* FCombo;
};

class TTntCUIScrollControl : public UiKit::TWinControl {
    TN_CLASS(TTntCUIScrollControl, UiKit::TWinControl)
public:
    using UiKit::TWinControl::TWinControl;
};

class TTntCUICustomComboBox : public TTntCUICustomEdit {
    TN_CLASS(TTntCUICustomComboBox, TTntCUICustomEdit)
public:
    explicit TTntCUICustomComboBox(Rtl::TComponent* owner = nullptr);
    ~TTntCUICustomComboBox() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    // 0: the system's vertical scroll-bar width. Setting only stores it.
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value) { FButtonWidth = value; }
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value) { FDropDownCount = value; }
    // 0: from the combo box's width.
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int value) { FDropDownWidth = value; }
    // -1 without items; else the item equal to the text (exact comparison), -1 when none is.
    int GetItemIndex();
    void SetItemIndex(int value);
    Rtl::TStrings* GetItems() const { return FList->ItemStrings(); }
    void SetItems(Rtl::TStrings* value) { FList->ItemStrings()->Assign(value); }
    UiKit::TFont* ListFont() const { return FList->Font(); }
    void SetListFont(UiKit::TFont* value) { FList->SetFont(value); }
    bool ListParentFont() const { return FListParentFont; }
    void SetListParentFont(bool value);
    TTntCUIComboStyle Style() const { return FStyle; }
    void SetStyle(TTntCUIComboStyle value) { FStyle = value; }
    UiKit::TNotifyEvent OnButtonClick;
    UiKit::TNotifyEvent OnCloseUp;
    UiKit::TNotifyEvent OnDropDown;

    TTntCUIComboList* List() const { return FList; }
    TTntCUIScrollControl* ScrollControl() const { return FScrollControl; }
    TFatScrollBar* ScrollBar() const { return FScrollBar; }
    bool DroppedDown();
    // The drop-down button in window coordinates.
    UiKit::TEdges ButtonRect();
    bool ButtonHot() const { return FHot; }
    bool ButtonPressed() const { return FPressed; }
    bool ButtonTracking() const { return FTracking; }
    int EffectiveButtonWidth() const;

    virtual void DropDown();
    virtual void CloseUp();
    void DoButtonClick();
    void DoUpdate(Rtl::TObject* sender, bool repainting, TColor foreground, TColor background) override;
    void DoFontChange(Rtl::TObject* sender) override;
    void Loaded() override;

protected:
    void AdjustTextMargins(int& left, int& top, int& right, int& bottom) override;
    void PaintFrame(UiKit::TCanvas& c) override;
    bool PreviewKey(std::uint16_t key, UiKit::TShiftState shift, bool character) override;
    bool EditMouse(UiKit::TEditMouse kind, int x, int y) override;
    void DoFocusLost() override;

private:
    friend class TComboCancelFilter;
    void ForwardKey(int qtKey);
    void RepaintButton();
    TTntCUIComboList* FList;
    TTntCUIScrollControl* FScrollControl;
    TFatScrollBar* FScrollBar;
    class TComboCancelFilter* FCancel;
    int FButtonWidth = UiKit::TSystemMetrics::VScrollWidth + 2;
    int FDropDownCount = 7;
    int FDropDownWidth = 0;
    bool FListParentFont = true;
    TTntCUIComboStyle FStyle = csDropDown;
    bool FHot = false, FPressed = false, FTracking = false;
    bool FClosingOnFocusLoss = false;
    // An index read from a form waits for the items, which are read after it.
    std::optional<int> FLoadedItemIndex;
};

class TTntCUIComboBox : public TTntCUICustomComboBox {
    TN_CLASS(TTntCUIComboBox, TTntCUICustomComboBox)
public:
    using TTntCUICustomComboBox::TTntCUICustomComboBox;
};

} // namespace CUIControls
