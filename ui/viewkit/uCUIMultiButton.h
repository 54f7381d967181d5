#pragma once
// A big button with a drop-down list of items: the button shows the caption of its current item ("|" in a caption
// breaks it into two lines); opening the list, choosing an item and closing the list are events for the owner.
// An item with an action shows the action's caption and runs the action when it is chosen through Execute.
// No Qt header is needed to use it.

#include "platform/ui/uikit/Controls.h"

#include <string>
#include <vector>

namespace ViewKit {

struct TMultiButtonItem {
    std::string Name;
    std::string Caption;
    UiKit::TAction* Action = nullptr;
};

class TZtCUIMultiButton : public UiKit::TControl {
    TN_CLASS(TZtCUIMultiButton, UiKit::TControl)
public:
    explicit TZtCUIMultiButton(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) {}
    int AddItem(const std::string& name, const std::string& caption, UiKit::TAction* action = nullptr);
    int ItemCount() const { return static_cast<int>(FItems.size()); }
    TMultiButtonItem& Items(int index) { return FItems.at(static_cast<std::size_t>(index)); }
    // The caption an item shows: its action's, else its own.
    std::string ItemCaption(int index);
    void SetItemCaption(int index, const std::string& caption);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    // The text the button shows: the current item's caption.
    std::string DisplayCaption();
    bool SelectionOpen() const { return FOpen; }
    // The list opens (OnBeforeSelectionOpen), as a click on the arrow does.
    void OpenSelection();
    // The user chooses an item: it becomes current, OnClick runs, the list closes (OnAfterSelectionClose).
    void Choose(int index);
    // The list closes without a choice.
    void CloseSelection();
    bool WordWrap = true;
    UiKit::TNotifyEvent OnBeforeSelectionOpen;
    UiKit::TNotifyEvent OnAfterSelectionClose;
    UiKit::TNotifyEvent OnClick;

protected:
    QWidget* CreateWidget() override;

private:
    void ShowCaption();
    std::vector<TMultiButtonItem> FItems;
    int FItemIndex = -1;
    bool FOpen = false;
};

} // namespace ViewKit
