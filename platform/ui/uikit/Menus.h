#pragma once
// A popup menu: items with a caption ("-" for a separator), enabled and visible flags and a click handler;
// OnPopup runs before the menu opens. No Qt header is needed to use it.

#include "platform/ui/uikit/Controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace UiKit {

struct TMenuItem {
    std::string Caption;
    bool Enabled = true;
    bool Visible = true;
    TNotifyEvent OnClick;
    // Radio items: an item of a group that gets the mark takes it from the other radio items of that group.
    int Tag = 0;
    int GroupIndex = 0;
    bool RadioItem = false;
    bool Checked = false;
    // The item's hint, and the index of its image (-1: none).
    std::string Hint;
    int ImageIndex = -1;
};

// Where a menu opens against the point it is given: its left edge, its right edge or its middle there.
enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TUiComponent {
    TN_CLASS(TPopupMenu, TUiComponent)
public:
    explicit TPopupMenu(Rtl::TComponent* owner = nullptr) : TUiComponent(owner) {}
    ~TPopupMenu() override;
    int Add(const std::string& caption, TNotifyEvent onClick = nullptr);
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem& Items(int index) { return FItems.at(static_cast<std::size_t>(index)); }
    // Runs OnPopup, then shows the menu at that point of the control's widget (without waiting for a choice).
    // OnPopup fills the menu afresh with Clear and Add; it must not free the menu (nothing is shown then).
    void Popup(TControl* control, int x, int y);
    // The menu on show now (its captions), for code that drives it; empty when none is shown.
    std::vector<std::string> ShownCaptions() const;
    // Chooses the item of that caption in the menu on show, as a person does; false when there is none.
    bool ChooseShown(const std::string& caption);
    // Runs OnPopup as opening the menu does.
    void Prepare();
    // Runs the item's click handler when it is visible and enabled; true when it ran.
    bool Click(int index);
    // The captions of the items a person sees (visible ones, in order).
    std::vector<std::string> VisibleCaptions() const;
    // Removes every item.
    void Clear();
    // Marks or unmarks the item; marking a radio item unmarks the other radio items of its group.
    void SetChecked(int index, bool checked);
    // The item whose click handler runs (the handler's sender is the menu); -1 outside a click.
    int ClickedIndex() const { return FClicked; }
    TNotifyEvent OnPopup;
    TPopupAlignment Alignment = paLeft;
    // The help context of the menu (0: none).
    int HelpContext = 0;

private:
    std::vector<TMenuItem> FItems;
    QMenu* FMenu = nullptr;
    int FClicked = -1;
    // Gone with the menu: a handler that freed it is noticed.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

} // namespace UiKit
