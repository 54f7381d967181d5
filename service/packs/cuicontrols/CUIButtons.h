#pragma once
// The styled push button (work, global, toggle and tab buttons with named glyphs, automatic captions, a
// colour-blind mode and corner indicators), check box and radio button. Each owns its CUI object for colours and
// font; none reads the scheme file.

#include "service/packs/cuicontrols/CUIGraphicDef.h"
#include "service/packs/cuicontrols/CUIObj.h"

#include "platform/ui/uikit/Buttons.h"

#include <array>

namespace CUIControls {

enum TButtonClass { bcGlobal, bcWork, bcToggle, bcTab };
TN_ENUM_TYPEINFO(TButtonClass, "TButtonClass", {"bcGlobal", "bcWork", "bcToggle", "bcTab"})
enum TButtonType {
    btCustom, btGlobal, btAlarm, btBack, btDMS, btExit, btForward, btHelp, btHome, btLogon, btInfo, btNo, btOnOff,
    btPrint, btSave, btStandby, btStart, btStop, btYes, btPageUp, btPageDown
};
inline constexpr int ButtonTypeCount = btPageDown + 1;
TN_ENUM_TYPEINFO(TButtonType, "TButtonType",
                 {"btCustom", "btGlobal", "btAlarm", "btBack", "btDMS", "btExit", "btForward", "btHelp", "btHome",
                  "btLogon", "btInfo", "btNo", "btOnOff", "btPrint", "btSave", "btStandby", "btStart", "btStop",
                  "btYes", "btPageUp", "btPageDown"})
enum TColorBlindButtonType { cbAlarm, cbHelp, cbNo, cbStandby, cbYes };
TN_ENUM_TYPEINFO(TColorBlindButtonType, "TColorBlindButtonType", {"cbAlarm", "cbHelp", "cbNo", "cbStandby", "cbYes"})
enum TButtonIndicator { biNone, biOpen, biClose, biJump };
TN_ENUM_TYPEINFO(TButtonIndicator, "TButtonIndicator", {"biNone", "biOpen", "biClose", "biJump"})
// The sides at which the button touches a neighbour and has square corners.
enum TButtonAttachmentKind { baLeft, baRight, baTop, baBottom };
TN_ENUM_TYPEINFO(TButtonAttachmentKind, "TButtonAttachmentKind", {"baLeft", "baRight", "baTop", "baBottom"})
using TButtonAttachment = Rtl::TSet<TButtonAttachmentKind>;
TN_SET_TYPEINFO(TButtonAttachment, "TButtonAttachment")

// The type names of the UI file, indexed by TButtonType.
extern const std::array<const char*, ButtonTypeCount> BtnTypeNames;
// The type of the first equal name (case as written); btCustom when none is equal.
TButtonType ButtonTypeFromName(std::string_view name);

class TTntCUICustomButton : public UiKit::TBitBtn {
    TN_CLASS(TTntCUICustomButton, UiKit::TBitBtn)
public:
    explicit TTntCUICustomButton(Rtl::TComponent* owner = nullptr);
    ~TTntCUICustomButton() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    bool AutoCaption() const { return FAutoCaption; }
    // Takes effect at the next InsertGlyph.
    void SetAutoCaption(bool value) { FAutoCaption = value; }
    TButtonAttachment ButtonAttachment() const { return FButtonAttachment; }
    void SetButtonAttachment(TButtonAttachment value);
    TButtonClass ButtonClass() const { return FButtonClass; }
    void SetButtonClass(TButtonClass value);
    TButtonIndicator ButtonIndicator() const { return FButtonIndicator; }
    void SetButtonIndicator(TButtonIndicator value);
    TButtonType ButtonType() const { return FButtonType; }
    void SetButtonType(TButtonType value);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool value);
    bool ColorBlind() const { return FColorBlind; }
    void SetColorBlind(bool value);
    TColorBlindButtonType ColorBlindeButtonType() const { return FColorBlindeButtonType; }
    void SetColorBlindeButtonType(TColorBlindButtonType value);
    TTntCUI* GetCUI() const { return FCUI; }
    void SetCUI(TTntCUI* value) { FCUI->Assign(value); }
    bool Down() const { return FDown; }
    void SetDown(bool value);
    // The CUI font; setting copies into it.
    UiKit::TFont* Font() const { return FCUI->Font(); }
    void SetFont(UiKit::TFont* value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    // Whether the platform's opaque-control flag is set (an opaque button).
    bool Opaque() const { return !FTransparent; }
    bool GetRoundCorners() const { return FCornerSize > 0; }
    void SetRoundCorners(bool value) { FCornerSize = value ? 24 : 0; Invalidate(); }
    int CornerSize() const { return FCornerSize; }
    const UiKit::TBitmap* DisabledGlyph() const { return FDisabledGlyph; }
    // The caption state handed to the caption drawing: up, or exclusive while down.
    UiKit::TButtonState CaptionState() const { return FCaptionState; }

    TDrawDef* BackDef() const { return FBackDef; }
    TDrawDef* BorderDef() const { return FBorderDef; }
    TDrawDef* ForeDef() const { return FForeDef; }
    // The state the definitions draw with now.
    TGraphicDef* StateOf(TDrawDef* def);
    UiKit::TBrush* GetBrush(TDrawDef* def) { return StateOf(def)->Brush(); }
    UiKit::TPen* GetPen(TDrawDef* def) { return StateOf(def)->Pen(); }
    int GetBorderWidth() { return GetPen(FBorderDef)->Width(); }
    TBorderType GetControlBorderType() { return StateOf(FBorderDef)->BorderType(); }
    UiKit::TFont* GetControlFont() { return StateOf(FForeDef)->Font(); }
    UiKit::TEdges GetRectWithoutBorder();
    // The caption, glyph and disabled glyph of the type, size and colour-blind mode; then the font and a repaint.
    void InsertGlyph();
    void DoUpdate(Rtl::TObject* sender, bool repainting, TColor foreground, TColor background);
    void DoFontChange(Rtl::TObject* sender);
    // Where the last painting put the caption and the glyph (no glyph: empty).
    const UiKit::TEdges& TextRect() const { return FTextRect; }
    const UiKit::TEdges& GlyphRect() const { return FGlyphRect; }
    void SetParent(UiKit::TWinControl* parent) override;

protected:
    void Paint() override;
    void PaintButton();
    void PaintBackground();
    void PaintGlyph();
    void PaintBorder();
    void PaintIndicator();
    void PaintText();
    void PaintFocus();
    void MouseDown(UiKit::TMouseButton button, UiKit::TShiftState, int x, int y) override;
    void MouseUp(UiKit::TMouseButton button, UiKit::TShiftState, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void KeyDown(std::uint16_t key, UiKit::TShiftState) override;
    void KeyUp(std::uint16_t key, UiKit::TShiftState) override;
    void DoEnter() override { Invalidate(); }
    void DoFocusLost() override { Invalidate(); }
    void EnabledChanged() override { Invalidate(); }

private:
    void Press();
    void Release();
    void Outline(int x0, int y0, int x1, int y1);
    TTntCUI* FCUI;
    TDrawDef* FBackDef;
    TDrawDef* FBorderDef;
    TDrawDef* FForeDef;
    UiKit::TBitmap* FDisabledGlyph;
    bool FAutoCaption = true;
    TButtonAttachment FButtonAttachment;
    TButtonClass FButtonClass = bcWork;
    TButtonIndicator FButtonIndicator = biNone;
    TButtonType FButtonType = btGlobal;
    bool FChecked = false;
    bool FColorBlind = false;
    TColorBlindButtonType FColorBlindeButtonType = cbAlarm;
    bool FDown = false;
    bool FTransparent = false;
    int FCornerSize = 24;
    UiKit::TButtonLayout FSavedLayout = UiKit::blGlyphLeft;
    bool FMouseInside = false;
    bool FLeftPressed = false;
    bool FPainting = false;
    UiKit::TButtonState FCaptionState = UiKit::bsUp;
    UiKit::TEdges FTextRect, FGlyphRect;
};

class TTntCUIButton : public TTntCUICustomButton {
    TN_CLASS(TTntCUIButton, TTntCUICustomButton)
public:
    using TTntCUICustomButton::TTntCUICustomButton;
};

// What the check box and the radio button share: the CUI object, three definitions and the mark square.
class TCUIMarkLink {
public:
    TCUIMarkLink(UiKit::TButtonControl* control);
    ~TCUIMarkLink();
    TTntCUI* CUI() const { return FCUI; }
    TDrawDef* BackDef() const { return FBackDef; }
    TDrawDef* BorderDef() const { return FBorderDef; }
    TDrawDef* MarkDef() const { return FMarkDef; }
    // The mark square's top-left corner and the caption's rectangle at the last paint.
    int SquareX = 2, SquareY = 0;
    UiKit::TEdges TextRect;
    bool Painting = false;
    void DoUpdate();
    // Places the square and the caption, fills the background and the square.
    void PaintFrame(UiKit::TCanvas& c, UiKit::TAlignment alignment, bool radio);
    // The caption beside the square, with the focus frame around it when focused.
    void PaintCaption(UiKit::TCanvas& c, UiKit::TAlignment alignment);

private:
    UiKit::TButtonControl* FControl;
    TTntCUI* FCUI;
    TDrawDef* FBackDef;
    TDrawDef* FBorderDef;
    TDrawDef* FMarkDef;
};

class TTntCUICustomCheckBox : public UiKit::TCustomCheckBox {
    TN_CLASS(TTntCUICustomCheckBox, UiKit::TCustomCheckBox)
public:
    explicit TTntCUICustomCheckBox(Rtl::TComponent* owner = nullptr);
    static const Rtl::TPropertyTable& PublishedProperties();
    TTntCUI* CUI() const { return FLink.CUI(); }
    void SetCUI(TTntCUI* value) { FLink.CUI()->Assign(value); }
    UiKit::TFont* Font() const { return FLink.CUI()->Font(); }
    // Copies the font; a box lower than the font's height and twice the square's x grows to it.
    void SetFont(UiKit::TFont* value);
    const TCUIMarkLink& Link() const { return FLink; }
    void SetParent(UiKit::TWinControl* parent) override;

protected:
    void Paint() override;
    void DoEnter() override { Invalidate(); }
    void DoFocusLost() override { Invalidate(); }
    void EnabledChanged() override { Invalidate(); }

private:
    TCUIMarkLink FLink{this};
};

class TTntCUICheckBox : public TTntCUICustomCheckBox {
    TN_CLASS(TTntCUICheckBox, TTntCUICustomCheckBox)
public:
    using TTntCUICustomCheckBox::TTntCUICustomCheckBox;
};

class TTntCUICustomRadioButton : public UiKit::TRadioButton {
    TN_CLASS(TTntCUICustomRadioButton, UiKit::TRadioButton)
public:
    explicit TTntCUICustomRadioButton(Rtl::TComponent* owner = nullptr);
    static const Rtl::TPropertyTable& PublishedProperties();
    TTntCUI* CUI() const { return FLink.CUI(); }
    void SetCUI(TTntCUI* value) { FLink.CUI()->Assign(value); }
    UiKit::TFont* Font() const { return FLink.CUI()->Font(); }
    void SetFont(UiKit::TFont* value);
    const TCUIMarkLink& Link() const { return FLink; }
    void SetParent(UiKit::TWinControl* parent) override;

protected:
    // Over the platform's radio button.
    void Paint() override;
    void DoEnter() override { Invalidate(); }
    void DoFocusLost() override { Invalidate(); }
    void EnabledChanged() override { Invalidate(); }

private:
    TCUIMarkLink FLink{this};
};

class TTntCUIRadioButton : public TTntCUICustomRadioButton {
    TN_CLASS(TTntCUIRadioButton, TTntCUICustomRadioButton)
public:
    using TTntCUICustomRadioButton::TTntCUICustomRadioButton;
};

} // namespace CUIControls
