#pragma once
// Small controls the base panes and their dialogs are built from, beside the kit's own and the control
// library's (whose drop-down list, with items that carry a number, and multi-line text the panes use): a radio
// button. No Qt header is needed to use them.

#include "platform/ui/uikit/Controls.h"
#include "ui/viewkit/CUIControls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BasePanes {

// The drop-down list and the multi-line text of the panes live in the control library.
using ViewKit::TComboBox;
using ViewKit::TCUIMemo;

// A round check mark that excludes its siblings of the same parent; OnClick when the user checks it.
class TRadioButton : public UiKit::TControl {
    TN_CLASS(TRadioButton, UiKit::TControl)
public:
    explicit TRadioButton(Rtl::TComponent* owner = nullptr);
    bool Checked();
    void SetChecked(bool value);
    void SetCaption(const std::string& value) override;
    // Checks it as a click does (and runs OnClick).
    void Click();
    UiKit::TNotifyEvent OnClick;

protected:
    QWidget* CreateWidget() override;
};

// The texts that are joined by CR LF, one per line (the form in which reasons are handed round).
std::vector<std::string> SplitReasonLines(const std::string& text);
// Adds a line to a reason text (CR LF between lines).
void AddReasonLine(std::string& text, const std::string& line);

} // namespace BasePanes
