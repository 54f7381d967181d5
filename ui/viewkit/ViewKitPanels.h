#pragma once
// The package's styled panels, labels, the maker's logo and a picture control, over the user-interface kit:
// a panel with a frame of its own colour whose anchored children follow its size, a label with its own
// background and text placement, a control that draws a logo by name, and an image sized to its picture.
// Colours are 0xAARRGGBB. No Qt header is needed to use it.

#include "platform/ui/uikit/Controls.h"

#include <cstdint>
#include <string>
#include <vector>

class QImage;
class QPainter;
class QRect;

namespace ViewKit {

// 0xAARRGGBB of an opaque colour.
constexpr std::uint32_t RGB(int r, int g, int b) {
    return 0xFF000000u | (std::uint32_t(r & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8) | std::uint32_t(b & 0xFF);
}

// The sides of its parent a control keeps its distance to when the parent changes size.
enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;
inline constexpr TAnchors akTopLeft = akLeft | akTop;
inline constexpr TAnchors akAll = akLeft | akTop | akRight | akBottom;

// A font as a form states it: face, height in pixels, weight and colour.
struct TFontDef {
    std::string Name;
    int Height = 0; // pixels; 0 keeps the inherited size
    bool Bold = false;
    std::uint32_t Color = 0xFF000000;
};

// A panel: its background colour, a frame of BorderWidth pixels inside its edge that aligned children keep
// free, a font its children take over, and children anchored to its sides.
class TCUIPanel : public UiKit::TPanel {
    TN_CLASS(TCUIPanel, UiKit::TPanel)
public:
    explicit TCUIPanel(Rtl::TComponent* owner = nullptr);
    ~TCUIPanel() override;

    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    std::uint32_t Color() const { return FColor; }
    void SetColor(std::uint32_t value);
    // A panel with a custom colour scheme keeps its own colour whatever scheme the form is coloured with.
    bool CustomColorScheme() const { return FCustomColorScheme; }
    void SetCustomColorScheme(bool value) { FCustomColorScheme = value; }
    const TFontDef& Font() const { return FFont; }
    void SetFont(const TFontDef& font);

    // From now on the child keeps its distance to the anchored sides of this panel as the panel changes size:
    // anchored on both sides of a direction it stretches, on the far side only it moves, else it stays. A
    // child that code moves keeps its new place and follows from there.
    void SetChildAnchors(UiKit::TControl* child, TAnchors anchors);
    TAnchors ChildAnchors(UiKit::TControl* child) const;

protected:
    QWidget* CreateWidget() override;
    void AdjustClientRect(UiKit::TRect& rect) override;
    void Resized() override;
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    struct TAnchored {
        UiKit::TControl* Control;
        TAnchors Anchors;
        int ParentWidth, ParentHeight; // the panel's size when the child was last placed by its anchors
    };
    std::vector<TAnchored> FAnchored;
    int FBorderWidth = 0;
    std::uint32_t FColor = 0xFFF0F0F0;
    bool FCustomColorScheme = false;
    TFontDef FFont;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// A label with its own background colour (unless transparent) and its text placed horizontally by Alignment
// and vertically by Layout.
class TZtCUILabel : public UiKit::TLabel {
    TN_CLASS(TZtCUILabel, UiKit::TLabel)
public:
    explicit TZtCUILabel(Rtl::TComponent* owner = nullptr);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    std::uint32_t Color() const { return FColor; }
    void SetColor(std::uint32_t value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);

private:
    void ApplyLook();
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    std::uint32_t FColor = 0xFFF0F0F0;
    bool FTransparent = false;
};

// The maker's logo by name, drawn at LogoSize pixels high (smaller when the control is lower), right-aligned
// and vertically centred. "LOGO" is the maker's logo; a name the library does not know draws nothing.
class TCUILogo : public UiKit::TControl {
    TN_CLASS(TCUILogo, UiKit::TControl)
public:
    explicit TCUILogo(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) {}
    std::string LogoName() const { return FLogoName; }
    void SetLogoName(const std::string& value);
    int LogoSize() const { return FLogoSize; }
    void SetLogoSize(int value);
    // Whether the library has a logo of that name.
    static bool KnownLogo(const std::string& name);
    // The logo as drawn now (transparent where it draws nothing); empty when nothing is drawn.
    QImage Image();
    // Draws the logo into the area as the control shows it.
    void Paint(QPainter& painter, const QRect& area);

protected:
    QWidget* CreateWidget() override;

private:
    std::string FLogoName;
    int FLogoSize = 32;
};

// A picture, drawn at its own size from the top left; transparent where the picture is. With AutoSize the
// control takes the picture's size when the picture is set.
class TCUIImage : public UiKit::TControl {
    TN_CLASS(TCUIImage, UiKit::TControl)
public:
    explicit TCUIImage(Rtl::TComponent* owner = nullptr);
    ~TCUIImage() override;
    void SetPicture(const QImage& picture);
    QImage Picture() const;
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);

protected:
    QWidget* CreateWidget() override;

private:
    void FitToPicture();
    QImage* FPicture;
    bool FAutoSize = false;
    bool FTransparent = false;
};

// Shows the form and, on a real display, serves the window system's events that map it (not input, two seconds
// at most) until it can be drawn, then draws it: a window shown while the program keeps the main thread busy is
// seen at all. Offscreen a window can be drawn at once.
void ShowDrawn(UiKit::TForm* form);

} // namespace ViewKit
