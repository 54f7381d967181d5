#pragma once
// Colours, fonts, pens and brushes as the controls' published properties keep them: colours in the platform's
// 32-bit encoding (red in the lowest byte, a top byte 0x02 for a palette-relative value, 0x80 for a system
// colour), the colour identifiers of form files, and one conversion to Qt's colours. No Qt header is needed to
// use it.

#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QColor;

namespace UiKit {

using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
// Wildcards and placeholders: no colour, the control's default colour.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
// System colours: 0x80000000 plus the system's colour index.
inline constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;

// The descriptor "TColor" (a 32-bit integer type) that colour properties publish; the colour identifiers are
// registered for it, so a component stream writes clRed rather than 255.
Rtl::PTypeInfo ColorTypeInfo();
// Colour identifiers (clBlack ... clInfoBk, clNone, clDefault), ASCII case-insensitive when read.
bool ColorToIdent(TColor color, std::string& ident);
bool IdentToColor(std::string_view ident, TColor& color);
// The colour text of a form file: an identifier when there is one, else "$" and eight hexadecimal digits.
std::string ColorToString(TColor color);
// Reads an identifier, a decimal number or "$" hexadecimal; raises Rtl::EConvertError for other text.
TColor StringToColor(std::string_view text);
// The plain RGB value: system colours through the kit's fixed system palette, the palette flag dropped;
// clNone and clDefault answer themselves.
TColor ColorToRGB(TColor color);
// The one conversion to Qt's colour (clNone is transparent).
QColor ToQColor(TColor color);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Rtl::TSet<TFontStyle>;
TN_ENUM_TYPEINFO(TFontStyle, "TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})
TN_SET_TYPEINFO(TFontStyles, "TFontStyles")

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
TN_ENUM_TYPEINFO(TPenStyle, "TPenStyle",
                 {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"})
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
TN_ENUM_TYPEINFO(TBrushStyle, "TBrushStyle",
                 {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross",
                  "bsDiagCross"})

using TGraphicsNotify = std::function<void(Rtl::TObject* sender)>;

// Base of font, pen and brush: tells OnChange after each change of a value.
class TGraphicsObject : public Rtl::TPersistent {
    TN_CLASS(TGraphicsObject, Rtl::TPersistent)
public:
    TGraphicsNotify OnChange;

protected:
    void Changed();
};

// A font: "MS Sans Serif" of 8 points in the window text colour at creation.
class TFont : public TGraphicsObject {
    TN_CLASS(TFont, TGraphicsObject)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value);
    int Size() const { return FSize; }
    void SetSize(int value);
    // The height in pixels at 96 pixels an inch, negative for a character height (the size in points).
    int Height() const;
    void SetHeight(int value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles value);
    int Charset() const { return FCharset; }
    void SetCharset(int value);
    friend bool operator==(const TFont& a, const TFont& b) {
        return a.FName == b.FName && a.FSize == b.FSize && a.FColor == b.FColor && a.FStyle == b.FStyle &&
               a.FCharset == b.FCharset;
    }

private:
    std::string FName = "MS Sans Serif";
    int FSize = 8;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    int FCharset = 1; // the default character set
};

class TPen : public TGraphicsObject {
    TN_CLASS(TPen, TGraphicsObject)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    int Width() const { return FWidth; }
    void SetWidth(int value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle value);

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
};

// A small image of colours (a brush pattern); empty at creation.
class TBitmap : public TGraphicsObject {
    TN_CLASS(TBitmap, TGraphicsObject)
public:
    void Assign(Rtl::TPersistent* source) override;
    bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int width, int height, TColor fill = clWhite);
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

private:
    int FWidth = 0, FHeight = 0;
    std::vector<TColor> FPixels;
};

class TBrush : public TGraphicsObject {
    TN_CLASS(TBrush, TGraphicsObject)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle value);
    // A pattern that fills instead of colour and style while it is not empty (not owned).
    const TBitmap* Bitmap() const { return FBitmap; }
    void SetBitmap(const TBitmap* value);

private:
    const TBitmap* FBitmap = nullptr;
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

} // namespace UiKit
