#pragma once
// Buttons that paint themselves on their canvas over real Qt buttons (which keep click, check, focus and keyboard
// handling): a bitmap button with a glyph beside its caption, a radio button painted over after Qt's own paint,
// and an owner-drawn check box. Also the bitmap button's routine that places and draws glyph and caption.

#include "platform/ui/uikit/Canvas.h"

namespace UiKit {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
TN_ENUM_TYPEINFO(TButtonLayout, "TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"})
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
TN_ENUM_TYPEINFO(TCheckBoxState, "TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"})

// Places the glyph (may be null or empty) and the caption inside client moved by the offset: with margin -1
// both are centred together, else the glyph keeps the margin from its side; spacing lies between them. Draws
// the glyph (its top-left colour transparent) and the caption (gray in bsDisabled); answers the caption's
// rectangle. The flags add to a centred caption (DT_WORDBREAK breaks it inside the free width).
TEdges DrawButtonGlyph(TCanvas& canvas, const TEdges& client, int offsetX, int offsetY, const std::string& caption,
                       TButtonLayout layout, int margin, int spacing, TButtonState state, bool transparent,
                       unsigned textFlags, const TBitmap* glyph = nullptr);

// The common part of the buttons: colour, caption wrapping, the click event and the linked action.
class TButtonControl : public TControl, public TPaintTarget {
    TN_CLASS(TButtonControl, TControl)
public:
    explicit TButtonControl(Rtl::TComponent* owner = nullptr);
    ~TButtonControl() override;
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    void SetCaption(const std::string& value) override;
    void Invalidate();
    // Paints now, before the call returns.
    void RepaintNow();
    TEdges ClientEdges();
    // The width of the window's own border; buttons never set one.
    int BorderWidth() const { return 0; }
    // The action's caption, enabled state and checked state show on the button; a click executes it.
    TAction* Action() const { return FAction; }
    void SetAction(TAction* action);
    // A click as the user's (the event, the action).
    virtual void Click();
    TNotifyEvent OnClick;

protected:
    TColor BackgroundColor() const override { return FColor; }
    void SetPaintTransparent(bool value);
    bool WidgetMade() const { return FWidgetMade; }
    void MarkWidgetMade() { FWidgetMade = true; }
    TEventSlot EventSlot(std::string_view name) override;
    void Notification(TUiComponent* component, TOperation operation) override;
    virtual void ActionChanged();

private:
    TColor FColor = clBtnFace;
    bool FWordWrap = false;
    bool FWidgetMade = false;
    TAction* FAction = nullptr;
};

// A push button with a glyph beside its caption.
class TBitBtn : public TButtonControl {
    TN_CLASS(TBitBtn, TButtonControl)
public:
    explicit TBitBtn(Rtl::TComponent* owner = nullptr);
    ~TBitBtn() override;
    // "Action", "Cancel", "Caption", "Default", "Enabled", "Glyph", "Layout", "Margin", "ModalResult",
    // "Spacing", "TabOrder", "Visible", "WordWrap", "OnClick".
    static const Rtl::TPropertyTable& PublishedProperties();
    TBitmap* Glyph() const { return FGlyph; }
    void SetGlyph(TBitmap* value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    // Enter in the button's window presses the default button, Escape the cancel button.
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    // The result a click gives the modal form it sits in (0: none).
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    // Whether the button is held down (pointer or space key).
    bool Pressed();

protected:
    QWidget* CreateWidget() override;
    void Paint() override;

private:
    TBitmap* FGlyph;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
    bool FCancel = false;
    bool FDefault = false;
    int FModalResult = 0;
};

// A radio button: the radio buttons of one parent exclude each other.
class TRadioButton : public TButtonControl {
    TN_CLASS(TRadioButton, TButtonControl)
public:
    explicit TRadioButton(Rtl::TComponent* owner = nullptr);
    // "Alignment", "Caption", "Checked", "Color", "Enabled", "TabOrder", "Visible", "WordWrap", "OnClick".
    static const Rtl::TPropertyTable& PublishedProperties();
    bool Checked();
    void SetChecked(bool value);
    // The caption's side of the circle: taRightJustify (right of it) or taLeftJustify.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);

protected:
    QWidget* CreateWidget() override;

private:
    TAlignment FAlignment = taRightJustify;
};

// A check box whose face the control paints wholly.
class TCustomCheckBox : public TButtonControl {
    TN_CLASS(TCustomCheckBox, TButtonControl)
public:
    explicit TCustomCheckBox(Rtl::TComponent* owner = nullptr);
    // "Alignment", "AllowGrayed", "Caption", "Checked", "Color", "Enabled", "State", "TabOrder", "Visible",
    // "WordWrap", "OnClick".
    static const Rtl::TPropertyTable& PublishedProperties();
    TCheckBoxState State();
    void SetState(TCheckBoxState value);
    bool Checked() { return State() == cbChecked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);

protected:
    QWidget* CreateWidget() override;
    // The platform's face: a framed square with its mark, the caption beside it.
    void Paint() override;

private:
    TAlignment FAlignment = taRightJustify;
    bool FAllowGrayed = false;
};

} // namespace UiKit
