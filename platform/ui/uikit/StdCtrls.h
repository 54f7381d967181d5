#pragma once
// The label, edit, list box and bevel of owner-styled forms: a label and a single-line edit over Qt's with colour,
// font and the platform's properties, the edit's own border ring painted by the control and its hooks for a button
// in that margin, a list box of whole rows that can be a top-level tool window, a windowless bevel, and the fixed
// system metrics.

#include "platform/ui/uikit/Canvas.h"

#include "platform/rtl/Lists.h"

namespace UiKit {

// The system's sizes that self-drawn controls use (fixed, as one desktop scheme gives them).
struct TSystemMetrics {
    static constexpr int EdgeWidth = 2;     // a 3D edge, across
    static constexpr int EdgeHeight = 2;    // a 3D edge, down
    static constexpr int VScrollWidth = 16; // a vertical scroll bar's width
    static constexpr int HScrollHeight = 16;
};

enum TEditMouse { emDown, emMove, emUp, emLeave };

// Which scroll bars a control shows.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
TN_ENUM_TYPEINFO(TScrollStyle, "TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"})

// A string list of a control stored as "Strings": a list of its texts.
void DefineStringsProperty(Rtl::TFiler* filer, Rtl::TStrings* strings);

// A label with its own colour and font. With ParentColor it shows the parent's colour; setting Color clears it.
class TCustomLabel : public TLabel {
    TN_CLASS(TCustomLabel, TLabel)
public:
    explicit TCustomLabel(Rtl::TComponent* owner = nullptr);
    ~TCustomLabel() override;
    // "Alignment", "AutoSize", "Caption", "Color", "Enabled", "Font", "Layout", "ParentColor", "ParentFont",
    // "ShowAccelChar", "Transparent", "Visible", "WordWrap", "OnClick", "OnDblClick".
    static const Rtl::TPropertyTable& PublishedProperties();
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    // The colour the label shows: its own, or with ParentColor its parent's.
    TColor ShownColor();
    TFont* Font() const { return FFont; }
    void SetFont(TFont* value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value) { FParentFont = value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    // An "&" marks the next character as the access key; off, it shows as itself.
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool value);
    void SetCaption(const std::string& value) override;
    void Invalidate();
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    QWidget* CreateWidget() override;
    TEventSlot EventSlot(std::string_view name) override;
    // Gives the widget the current look (and with AutoSize the text's size).
    void Apply();
    // The font changed (the label's own font object).
    virtual void FontChanged();

private:
    TColor FColor = clBtnFace;
    bool FParentColor = true;
    TFont* FFont;
    bool FParentFont = true;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
    bool FAutoSize = true;
    bool FTransparent = false;
    bool FShowAccelChar = true;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
TN_ENUM_TYPEINFO(TEditCharCase, "TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"})
enum TBorderStyle { bsNone, bsSingle };
TN_ENUM_TYPEINFO(TBorderStyle, "TBorderStyle", {"bsNone", "bsSingle"})

// A single-line edit with colour and font. BorderWidth keeps a ring around the text that PaintFrame draws after
// Qt has painted the edit. Enabled and read-only changes "recreate the window": CreateWnd runs again.
class TCustomEdit : public TEdit {
    TN_CLASS(TCustomEdit, TEdit)
public:
    explicit TCustomEdit(Rtl::TComponent* owner = nullptr);
    ~TCustomEdit() override;
    // "AutoSelect", "AutoSize", "BorderStyle", "CharCase", "Color", "Enabled", "Font", "HideSelection",
    // "MaxLength", "PasswordChar", "ReadOnly", "TabOrder", "TabStop", "Text", "Visible", "OnChange", "OnClick",
    // "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyUp".
    static const Rtl::TPropertyTable& PublishedProperties();
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TFont* Font() const { return FFont; }
    void SetFont(TFont* value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value) { FAutoSize = value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value) { FHideSelection = value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    int MaxLength();
    void SetMaxLength(int value);
    std::string PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(const std::string& value);
    void Invalidate();
    // The number of times the edit was painted (for checks of needless repaints).
    int PaintCount() const { return FPaintCount; }
    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TKeyEvent OnKeyDown;

protected:
    QWidget* CreateWidget() override;
    TEventSlot EventSlot(std::string_view name) override;
    // Window creation: runs when the widget is made and again on each recreation.
    virtual void CreateWnd() {}
    void RecreateWnd() { CreateWnd(); }
    // Draws the border ring (window coordinates, the whole widget); nothing by default.
    virtual void PaintFrame(TCanvas&) {}
    // Extra room outside the text beyond BorderWidth (a button beside the text).
    virtual void AdjustTextMargins(int& /*left*/, int& /*top*/, int& /*right*/, int& /*bottom*/) {}
    // Before Qt's handling of a key (character: it types text); true consumes the key.
    virtual bool PreviewKey(std::uint16_t /*key*/, TShiftState, bool /*character*/) { return false; }
    // The pointer over the edit before Qt's handling (window coordinates); true consumes the event.
    virtual bool EditMouse(TEditMouse, int /*x*/, int /*y*/) { return false; }
    virtual void DoFocusLost() {}
    virtual void DoEnter();
    // After Qt's own handling of the key.
    virtual void KeyDown(std::uint16_t& key, TShiftState shift);
    virtual void FontChanged();
    friend class TEditWidget;
    void Apply();

private:
    TColor FColor = clWindow;
    TFont* FFont;
    bool FAutoSelect = true;
    bool FAutoSize = true;
    bool FHideSelection = true;
    TBorderStyle FBorderStyle = bsSingle;
    int FBorderWidth = 0;
    TEditCharCase FCharCase = ecNormal;
    std::string FPasswordChar;
    int FPaintCount = 0;
    bool FWidgetMade = false;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
TN_ENUM_TYPEINFO(TBevelShape, "TBevelShape",
                 {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"})
enum TBevelStyle { bsLowered, bsRaised };
TN_ENUM_TYPEINFO(TBevelStyle, "TBevelStyle", {"bsLowered", "bsRaised"})

// A windowless bevel: a box, frame or line in 3D colours.
class TBevel : public TGraphicControl {
    TN_CLASS(TBevel, TGraphicControl)
public:
    explicit TBevel(Rtl::TComponent* owner = nullptr);
    // "Shape", "Style".
    static const Rtl::TPropertyTable& PublishedProperties();
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle value);

protected:
    void Paint() override;
    // Only drawn: the mouse goes to what lies beneath, as a bevel around an edit or memo must let it.
    QWidget* CreateWidget() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// A list box with its own font, exact look-up, whole rows and a top index; the hooks run after Qt's handling.
class TCustomListBox : public TListBox {
    TN_CLASS(TCustomListBox, TListBox)
public:
    explicit TCustomListBox(Rtl::TComponent* owner = nullptr);
    ~TCustomListBox() override;
    // The items, live: changes go straight to the list.
    Rtl::TStrings* ItemStrings() const { return FStrings; }
    int Count();
    // The first item equal to the text (exact comparison), -1 when none.
    int IndexOfExact(const std::string& text);
    TFont* Font() const { return FFont; }
    void SetFont(TFont* value);
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool value) { FIntegralHeight = value; }
    // A row: the font's height in pixels and its external leading.
    int ItemHeight();
    // The frame's width on each side.
    static constexpr int FrameWidth = 2;
    // Sets the height; with IntegralHeight the rows inside the frame come out whole (rounded down).
    void SetListHeight(int height);
    int TopIndex();
    void SetTopIndex(int index);

protected:
    QWidget* CreateWidget() override;
    friend class TListWidget;
    virtual void KeyDown(std::uint16_t /*key*/, TShiftState) {}
    virtual void MouseDown(int /*x*/, int /*y*/) {}
    virtual void MouseUp(int /*x*/, int /*y*/) {}
    virtual void FocusLost() {}

private:
    void SizeRows();
    Rtl::TStrings* FStrings;
    TFont* FFont;
    bool FIntegralHeight = false;
};

// The control's widget becomes a frameless top-level tool window above the owner's window that takes no focus and
// is shown without activation.
void MakeToolWindow(TControl* control, TControl* owner);

} // namespace UiKit
