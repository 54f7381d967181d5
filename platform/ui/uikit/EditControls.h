#pragma once
// Edit controls that other components bind by the names of their published properties and events: a spin edit
// ("Value", "OnSpinned") and a track bar ("Position", "OnChange"), both with "OnExit" and "OnKeyUp". No Qt
// header is needed to use them.

#include "platform/ui/uikit/Controls.h"

#include <cstdint>

namespace UiKit {

// A whole number with up and down buttons; OnSpinned runs after each step of the buttons or the arrow keys.
class TSpinEdit : public TControl {
    TN_CLASS(TSpinEdit, TControl)
public:
    explicit TSpinEdit(Rtl::TComponent* owner = nullptr);
    static const Rtl::TPropertyTable& PublishedProperties();
    std::int32_t Value();
    void SetValue(std::int32_t value);
    std::int32_t MinValue();
    std::int32_t MaxValue();
    void SetRange(std::int32_t minValue, std::int32_t maxValue);
    // One step up (positive) or down, as a click of the buttons does.
    void Spin(int steps);
    TNotifyEvent OnSpinned;
    // The value changed, by the user or by the code (also when a new range moves it).
    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget() override;
    TEventSlot EventSlot(std::string_view name) override;
};

// A slider over a range of whole numbers; OnChange runs whenever the position changes.
class TTrackBar : public TControl {
    TN_CLASS(TTrackBar, TControl)
public:
    explicit TTrackBar(Rtl::TComponent* owner = nullptr);
    static const Rtl::TPropertyTable& PublishedProperties();
    std::int32_t Position();
    void SetPosition(std::int32_t value);
    void SetRange(std::int32_t minValue, std::int32_t maxValue);
    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget() override;
    TEventSlot EventSlot(std::string_view name) override;
};

// A check box with a caption.
class TCheckBox : public TControl {
    TN_CLASS(TCheckBox, TControl)
public:
    explicit TCheckBox(Rtl::TComponent* owner = nullptr);
    bool Checked();
    void SetChecked(bool value);
    void SetCaption(const std::string& value) override;

protected:
    QWidget* CreateWidget() override;
};

// A push button; OnClick when it is pressed.
class TButton : public TControl {
    TN_CLASS(TButton, TControl)
public:
    explicit TButton(Rtl::TComponent* owner = nullptr);
    void SetCaption(const std::string& value) override;
    // Presses the button, as a click does.
    void Click();
    TNotifyEvent OnClick;
    // A small arrow after the caption telling that the button opens a window of its own.
    bool OpenIndicator() const { return FOpenIndicator; }
    void SetOpenIndicator(bool value);

protected:
    QWidget* CreateWidget() override;

private:
    bool FOpenIndicator = false;
};

// A tool-bar button that can stay down: with a group index it toggles by itself (AllowAllUp) or, without
// AllowAllUp, goes down and takes the other buttons of its group and parent up.
class TSpeedButton : public TControl {
    TN_CLASS(TSpeedButton, TControl)
public:
    explicit TSpeedButton(Rtl::TComponent* owner = nullptr) : TControl(owner) {}
    void SetCaption(const std::string& value) override;
    bool Down() const { return FDown; }
    void SetDown(bool value);
    bool AllowAllUp = false;
    int GroupIndex = 0;
    bool Flat = true;
    int Tag = 0;
    // Presses the button as a click does: its state changes as its group says, then OnClick runs.
    void Click();
    TNotifyEvent OnClick;

protected:
    QWidget* CreateWidget() override;

private:
    bool FDown = false;
};

} // namespace UiKit
