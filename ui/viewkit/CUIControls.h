#pragma once
// The styled controls of the package that forms of every area share: drop-down lists whose items carry a
// number, check box and radio group that tell user clicks from code, the multi-line edit, the page control (with
// or without tabs), the bottom tool bar,
// buttons bound to actions, the status bar of fixed panels, the font definitions by settings key, and the
// pop-up list click filter. No Qt header is needed to use them.

#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QTabBar;

namespace ViewKit {

// A drop-down list (no free text) whose items carry a number, the index of the entry they stand for. OnChange
// runs when the user picks an item (SelectItem does as the user does); setting the item index in code runs
// nothing, and adding items to a list with nothing picked picks nothing.
class TCUIComboBox : public UiKit::TControl {
    TN_CLASS(TCUIComboBox, UiKit::TControl)
public:
    explicit TCUIComboBox(Rtl::TComponent* owner = nullptr);
    // The position of the new item.
    int AddItem(const std::string& text, std::intptr_t object = 0);
    void Clear();
    int ItemCount();
    int Count() { return ItemCount(); }
    std::string Items(int index);
    std::vector<std::string> ItemTexts();
    std::intptr_t Objects(int index);
    // The position of the first item with that number, -1 when none has it.
    int IndexOfObject(std::intptr_t object);
    // The position of the item of that text, -1 when none.
    int IndexOf(const std::string& text);
    // -1 when nothing is picked.
    int ItemIndex();
    void SetItemIndex(int index);
    // The text of the picked item (empty when none).
    std::string Text();
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value);
    // Picks the item as a person does: the index changes and OnChange runs.
    void SelectItem(int index);
    bool Mandatory = false;
    UiKit::TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget() override;
    // The base panes' list: every change of the picked item is announced, also one made in code, and the
    // first item added to an empty list is picked.
    bool FAnnounceCodeChanges = false;
    bool FPickFirstItem = false;

private:
    bool FFilling = false;
    int FDropDownCount = 8;
};

// The drop-down list of the base panes and their dialogs: as TCUIComboBox, but a change of the picked item
// made in code runs OnChange too, and the first item added is picked.
class TComboBox : public TCUIComboBox {
    TN_CLASS(TComboBox, TCUIComboBox)
public:
    explicit TComboBox(Rtl::TComponent* owner = nullptr);
};

// A status bar of panels of fixed width.
class TCUIStatusBar : public UiKit::TControl {
    TN_CLASS(TCUIStatusBar, UiKit::TControl)
public:
    explicit TCUIStatusBar(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) {}
    // Adds a panel; centred panels show their text in the middle.
    void AddPanel(int width, const std::string& text = {}, bool centred = false);
    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    int PanelWidth(int index);
    std::string PanelText(int index);
    void SetPanelText(int index, const std::string& text);

protected:
    QWidget* CreateWidget() override;

private:
    struct TPanelRec {
        int Width;
        std::string Text;
        bool Centred;
        QWidget* Label;
    };
    std::vector<TPanelRec> FPanels;
};

// The names under which designed forms know the status bar and the splitter.
class TdfsStatusBar : public TCUIStatusBar {
    TN_CLASS(TdfsStatusBar, TCUIStatusBar)
public:
    using TCUIStatusBar::TCUIStatusBar;
};

class TdfsSplitter : public UiKit::TSplitter {
    TN_CLASS(TdfsSplitter, UiKit::TSplitter)
public:
    using UiKit::TSplitter::TSplitter;
};

// The styled panel: its background and text take the colours of a named colour scheme of the style object
// ("csDefault" to start with).
class TZtCUIPanel : public UiKit::TPanel {
    TN_CLASS(TZtCUIPanel, UiKit::TPanel)
public:
    explicit TZtCUIPanel(Rtl::TComponent* owner = nullptr);
    std::string ColorScheme() const { return FScheme; }
    // Raises EConvertError "Unknown colour scheme <name>" for a name the style object does not know.
    void SetColorScheme(const std::string& name);

private:
    std::string FScheme = "csDefault";
};

// A check box whose OnClick runs on the user's clicks only: SetChecked in code runs nothing.
class TCUICheckBox : public UiKit::TCheckBox {
    TN_CLASS(TCUICheckBox, UiKit::TCheckBox)
public:
    explicit TCUICheckBox(Rtl::TComponent* owner = nullptr);
    // Toggles the box as a click does (and runs OnClick); a disabled box does nothing.
    void Click();
    UiKit::TNotifyEvent OnClick;
};

// A framed group of round buttons, one of them checked. OnClick runs when the user checks one (ClickItem does
// as the user does); SetItemIndex in code runs nothing.
class TCUIRadioGroup : public UiKit::TGroupBox {
    TN_CLASS(TCUIRadioGroup, UiKit::TGroupBox)
public:
    explicit TCUIRadioGroup(Rtl::TComponent* owner = nullptr) : UiKit::TGroupBox(owner) {}
    void SetItems(const std::vector<std::string>& items);
    const std::vector<std::string>& Items() const { return FItems; }
    int ItemCount() const { return static_cast<int>(FItems.size()); }
    // -1 when none is checked.
    int ItemIndex();
    void SetItemIndex(int index);
    void ClickItem(int index);
    // The button of an item (for placing and tests).
    QWidget* ItemButton(int index);
    // The number of columns the items stand in (1 at first).
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    UiKit::TNotifyEvent OnClick;

protected:
    QWidget* CreateWidget() override;
    void Resized() override;

private:
    void Arrange();
    int FColumns = 1;
    std::vector<std::string> FItems;
    std::vector<QWidget*> FButtons;
};

// A multi-line text edit; read-only when asked.
class TCUIMemo : public UiKit::TControl {
    TN_CLASS(TCUIMemo, UiKit::TControl)
public:
    explicit TCUIMemo(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) {}
    std::string Text();
    // A text that differs from the shown one runs OnChange; the same text again does nothing.
    void SetText(const std::string& text);
    UiKit::TNotifyEvent OnChange;
    // The lines the text holds (an empty text holds none; a line break at the end starts none).
    int LineCount();
    bool ReadOnly();
    void SetReadOnly(bool value);
    void SetWordWrap(bool value);
    void SetVerticalScrollBar(bool value);
    // The colour of the text, 0xRRGGBB.
    void SetFontColor(std::uint32_t rgb);
    std::uint32_t FontColor();
    // The height of a text of the edit's font.
    int TextHeight(const std::string& text);

protected:
    QWidget* CreateWidget() override;
};

// Pages under a row of tabs, one page shown at a time; the pages are panels that fill the room under the
// tabs. A tab height of 0 hides the tabs (the pages are then switched in code only, by index or by caption:
// a notebook of pages on top of each other).
class TCUIPageControl : public UiKit::TWinControl {
    TN_CLASS(TCUIPageControl, UiKit::TWinControl)
public:
    explicit TCUIPageControl(Rtl::TComponent* owner = nullptr) : UiKit::TWinControl(owner) {}
    UiKit::TPanel* AddPage(const std::string& caption);
    int PageCount() const { return static_cast<int>(FPages.size()); }
    UiKit::TPanel* Pages(int index) const { return FPages.at(static_cast<std::size_t>(index)); }
    std::string PageCaption(int index) const { return FCaptions.at(static_cast<std::size_t>(index)); }
    int ActivePageIndex() const { return FActive; }
    // Shows the page; runs nothing (OnChange is for the user's tab clicks). An index out of range does nothing.
    void SetActivePageIndex(int index);
    // The same, under the names a notebook's callers use.
    int PageIndex() const { return ActivePageIndex(); }
    void SetPageIndex(int index) { SetActivePageIndex(index); }
    // The caption of the shown page ("" when there is none); showing a page by its caption (the first page of
    // that caption; an unknown caption does nothing).
    std::string ActivePage() const { return FActive >= 0 ? PageCaption(FActive) : std::string(); }
    void SetActivePage(const std::string& caption);
    // The tab as a person clicks it: the page shows and OnChange runs.
    void ClickTab(int index);
    // A hidden tab keeps its page and index; only code shows that page.
    void SetTabVisible(int index, bool visible);
    bool TabVisible(int index);
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int value);
    bool TabsVisible() const { return FTabHeight != 0; }
    UiKit::TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget() override;
    void AdjustClientRect(UiKit::TRect& rect) override;
    void Resized() override;

private:
    QTabBar* Tabs();
    void ShowActivePage();
    std::vector<UiKit::TPanel*> FPages;
    std::vector<std::string> FCaptions;
    int FActive = -1;
    // The tab row's height; -1 takes the style's.
    int FTabHeight = -1;
    bool FSyncing = false;
};

// The bar of buttons at the bottom of a form: RecalcControls sets its shown controls in a row from the right
// edge, in the order they were added, at the bar's vertical middle (hidden ones give their room away).
class TCUIBottomToolBar : public UiKit::TPanel {
    TN_CLASS(TCUIBottomToolBar, UiKit::TPanel)
public:
    explicit TCUIBottomToolBar(Rtl::TComponent* owner = nullptr);
    static constexpr int DefaultHeight = 41;
    static constexpr int Margin = 8;
    static constexpr int Spacing = 6;
    void RecalcControls();

protected:
    void Resized() override;
};

// A push button bound to an action: it shows the action's caption and its enabled and visible states whenever
// the action is updated, and a click executes the action.
class TCUIActionButton : public UiKit::TButton {
    TN_CLASS(TCUIActionButton, UiKit::TButton)
public:
    explicit TCUIActionButton(Rtl::TComponent* owner = nullptr);
    ~TCUIActionButton() override;
    UiKit::TAction* Action() const { return FAction; }
    void SetAction(UiKit::TAction* action);
    // Takes caption, enabled and visible from the action.
    void ActionChanged();

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    UiKit::TAction* FAction = nullptr;
};

// The big and small buttons of the forms' tool bars: a "|" in the caption breaks the line (Caption keeps the bar).
class TZtCUIButtonBig : public UiKit::TButton {
    TN_CLASS(TZtCUIButtonBig, UiKit::TButton)
public:
    using UiKit::TButton::TButton;
    void SetCaption(const std::string& value) override;
    // The text the button shows.
    std::string ShownCaption();
};

class TZtCUIButtonSmall : public TZtCUIButtonBig {
    TN_CLASS(TZtCUIButtonSmall, TZtCUIButtonBig)
public:
    using TZtCUIButtonBig::TZtCUIButtonBig;
};

// The forms' one-line edit: OnKeyDown sees every key first (virtual-key codes: 13 Enter, 46 Delete; setting the key
// to 0 swallows it), OnKeyPress every character typed (setting it to 0 drops it; 8 is backspace), OnChange every
// change of the text. SelStart is the caret's position.
class TCUIEdit : public UiKit::TControl {
    TN_CLASS(TCUIEdit, UiKit::TControl)
public:
    explicit TCUIEdit(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) {}
    std::string Text();
    void SetText(const std::string& text);
    static constexpr std::uint16_t VK_BACK = 8;
    static constexpr std::uint16_t VK_RETURN = 13;
    static constexpr std::uint16_t VK_DELETE = 46;
    int SelStart();
    void SetSelStart(int value);
    UiKit::TKeyEvent OnKeyDown;
    std::function<void(Rtl::TObject* sender, char& key)> OnKeyPress;
    UiKit::TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget() override;
};

// A font by settings key.
struct TCUIFontDef {
    std::string Family;
    int PointSize = 0; // 0 keeps the toolkit's
    bool Bold = false;
    bool Italic = false;
    std::uint32_t Color = 0xFF000000; // 0xAARRGGBB
};

// The settings every form shares: the fonts by key ("Default", "Caption", "Header", "Small", "Fixed" to start
// with; a program may define more or change them).
class TCUISingleTonSettings {
public:
    static TCUISingleTonSettings& Instance();
    bool HasFontDef(const std::string& key) const;
    // The definition of the key (case-insensitive); the "Default" one for an unknown key.
    TCUIFontDef FontDef(const std::string& key) const;
    void SetFontDef(const std::string& key, const TCUIFontDef& def);
    // Gives the control the font of the key; false when the key is unknown (the control keeps its font).
    bool InitFontDef(UiKit::TControl* control, const std::string& key) const;

private:
    TCUISingleTonSettings();
    std::map<std::string, TCUIFontDef> FFonts;
};

// Did a click only close a pop-up list? A press while a pop-up (a drop-down list, a menu) is open closes it;
// the control under the mouse must not take that press as its own click. The program's presses are watched
// from the first call of either routine on (a form that asks calls ResetMousePos when it is made).
namespace BetterPopupList {
// True when the last mouse press landed in the control and no pop-up was open at the time.
bool WasControlClicked(UiKit::TControl* control);
// Forgets the last press (after the click was handled).
void ResetMousePos();
} // namespace BetterPopupList

} // namespace ViewKit
