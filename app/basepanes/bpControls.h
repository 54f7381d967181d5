#pragma once
// Small controls the base panes and their dialogs are built from, beside the kit's own: a drop-down list whose
// items carry a number (the index of the entry they stand for), a radio button, a multi-line text and a status
// line. No Qt header is needed to use them.

#include "platform/ui/uikit/Controls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BasePanes {

// A drop-down list of texts, each with a number; OnChange when the user (or SetItemIndex) picks another item.
class TComboBox : public UiKit::TControl {
    TN_CLASS(TComboBox, UiKit::TControl)
public:
    explicit TComboBox(Rtl::TComponent* owner = nullptr);
    int AddItem(const std::string& text, std::intptr_t object = 0);
    void Clear();
    int Count();
    std::string Items(int index);
    std::vector<std::string> ItemTexts();
    std::intptr_t Objects(int index);
    // The position of the first item with that number, -1 when none has it.
    int IndexOfObject(std::intptr_t object);
    int IndexOf(const std::string& text);
    // -1 when nothing is picked.
    int ItemIndex();
    void SetItemIndex(int index);
    std::string Text();
    void SetDropDownCount(int value);
    UiKit::TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget() override;

private:
    bool FFilling = false;
};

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

// Text of several lines; read-only when asked.
class TMemo : public UiKit::TControl {
    TN_CLASS(TMemo, UiKit::TControl)
public:
    using UiKit::TControl::TControl;
    std::string Text();
    void SetText(const std::string& text);
    int LineCount();
    void SetReadOnly(bool value);

protected:
    QWidget* CreateWidget() override;
};

// The texts that are joined by CR LF, one per line (the form in which reasons are handed round).
std::vector<std::string> SplitReasonLines(const std::string& text);
// Adds a line to a reason text (CR LF between lines).
void AddReasonLine(std::string& text, const std::string& line);

} // namespace BasePanes
