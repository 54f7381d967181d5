/*
 * Turns colours between their 32-bit values, identifiers and text, resolves them to plain RGB and
 * to Qt's colour, and gives fonts, pens, brushes and bitmaps their setters and copying. Text goes
 * through the identifier table first and falls back to numbers, so the named system colours
 * survive a round trip as names. For painting, ToQColor sends a colour through ColorToRGB, which
 * looks system colours up in the fixed palette. The graphics objects store a new value first and
 * then call Changed, so a listener on OnChange already reads the new state.
 */
#include "platform/ui/uikit/Graphics.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QColor>

#include <array>
#include <cstdio>

namespace UiKit {

namespace {

// Searched in both directions, by value when writing and by name when reading. A colour left out
// of here is written as hexadecimal digits instead, and its name is refused on reading.
const Rtl::TIdentMapEntry ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// The kit's fixed system palette (a desktop's usual light colours), as 0x00BBGGRR by system colour index.
constexpr std::array<TColor, 25> SystemPalette = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
    0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF,
};

} // namespace

// Builds the descriptor once, on the first call, and hands out the same pointer from then on. The
// inner objects are static because that pointer outlives the lambda that fills them.
Rtl::PTypeInfo ColorTypeInfo() {
    static const Rtl::PTypeInfo info = [] {
        static Rtl::TTypeInfo type;
        type.Kind = Rtl::tkInteger;
        type.Name = "TColor";
        type.Data.MinValue = INT32_MIN;
        type.Data.MaxValue = INT32_MAX;
        // Ties the two converters to this descriptor, so integer properties published with it can
        // be read and written by colour name. Value is left untouched when the name is unknown.
        static const Rtl::TIntegerConstsRegistrar registrar(
            &type, [](std::string_view ident, std::int64_t& value) {
                TColor c = 0;
                if (!IdentToColor(ident, c)) return false;
                value = c;
                return true;
            },
            [](std::int64_t value, std::string& ident) { return ColorToIdent(static_cast<TColor>(value), ident); });
        return &type;
    }();
    return info;
}

bool ColorToIdent(TColor color, std::string& ident) {
    return Rtl::IntToIdent(color, ident, ColorNames, std::size(ColorNames));
}

// The lookup works on 64-bit integers, hence the local variable. The caller's colour is written
// only after a match, so it keeps its old value on failure.
bool IdentToColor(std::string_view ident, TColor& color) {
    std::int64_t v = 0;
    if (!Rtl::IdentToInt(ident, v, ColorNames, std::size(ColorNames))) return false;
    color = static_cast<TColor>(v);
    return true;
}

std::string ColorToString(TColor color) {
    std::string ident;
    if (ColorToIdent(color, ident)) return ident;
    char buf[16];
    // The cast to unsigned makes values with the top bit set print as eight digits rather than as
    // a negative number. 0x123456 has no name and gives "$00123456", while 255 has already
    // returned as clRed.
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(color));
    return buf;
}

TColor StringToColor(std::string_view text) {
    TColor c = 0;
    if (IdentToColor(text, c)) return c;
    std::int64_t v = 0;
    // The range spans both the signed and the unsigned 32-bit readings, since a system colour may
    // be given either way: 2147483653 and -2147483643 both end as the bits 0x80000005, which is
    // clWindow. Anything wider raises instead of being cut off.
    if (Rtl::TryStrToInt64(text, v) && v >= INT32_MIN && v <= UINT32_MAX)
        return static_cast<TColor>(static_cast<std::uint32_t>(v));
    throw Rtl::EConvertError("'" + std::string(text) + "' is not a valid colour value");
}

TColor ColorToRGB(TColor color) {
    // Has to come before the masking below, which would turn clNone into white (0xFFFFFF) and
    // clDefault into black (0).
    if (color == clNone || color == clDefault) return color;
    auto u = static_cast<std::uint32_t>(color);
    if (u & 0x80000000u) {
        // The low byte is the index into the palette: clBtnFace carries 15 and gives 0xF0F0F0. An
        // index of 25 or more falls back to black instead of reading past the array.
        const std::uint32_t index = u & 0xFF;
        return index < SystemPalette.size() ? SystemPalette[index] : clBlack;
    }
    return static_cast<TColor>(u & 0x00FFFFFF);
}

// A default colour has no control to ask here, so it becomes the button face colour.
QColor ToQColor(TColor color) {
    if (color == clNone) return QColor(Qt::transparent);
    const TColor rgb = color == clDefault ? ColorToRGB(clBtnFace) : ColorToRGB(color);
    // Red sits in the lowest byte, so the parts are taken from the bottom up: 0xFF9933 gives red
    // 51, green 153, blue 255.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// The size is published as Height, not in points, so reading the property back goes through
// SetHeight and its rounding.
const Rtl::TPropertyTable& TFont::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TFont>()
            .Property("Charset", &TFont::Charset, &TFont::SetCharset)
            .Property("Color", ColorTypeInfo(), &TFont::Color, &TFont::SetColor)
            .Property("Height", &TFont::Height, &TFont::SetHeight)
            .Property("Name", [](TFont& f) { return f.Name(); }, [](TFont& f, const std::string& v) { f.SetName(v); })
            .Property("Style", &TFont::Style, &TFont::SetStyle)
            .Build();
    return table;
}

// Copies the fields directly rather than through the setters, so a listener hears of one change
// and not of up to five. An equal font, or the font itself, causes no notification, and OnChange
// stays with its own object.
void TFont::Assign(Rtl::TPersistent* source) {
    if (auto* f = dynamic_cast<TFont*>(source)) {
        if (*f == *this) return;
        FName = f->FName;
        FSize = f->FSize;
        FColor = f->FColor;
        FStyle = f->FStyle;
        FCharset = f->FCharset;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TFont::SetName(const std::string& value) {
    // An empty name is ignored, so the font keeps the name it had.
    if (FName == value || value.empty()) return;
    FName = value;
    Changed();
}

void TFont::SetSize(int value) {
    if (FSize == value) return;
    FSize = value;
    Changed();
}

// Derived from the points, not stored: 8 points are 10.67 pixels and give -11.
int TFont::Height() const { return -static_cast<int>(Rtl::RoundHalfEven(FSize * 96.0 / 72.0)); }

// Height -11 is -8.25 points and gives size 8, which reads back as -11. Since whole points are
// stored, not each height survives: -10 reads back as another value.
void TFont::SetHeight(int value) { SetSize(-static_cast<int>(Rtl::RoundHalfEven(value * 72.0 / 96.0))); }

void TFont::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    Changed();
}

void TFont::SetStyle(TFontStyles value) {
    if (FStyle == value) return;
    FStyle = value;
    Changed();
}

void TFont::SetCharset(int value) {
    if (FCharset == value) return;
    FCharset = value;
    Changed();
}

// The defaults repeat the initial values of the members in the class, so a change to one needs the
// same change to the other.
const Rtl::TPropertyTable& TPen::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TPen>()
                                                 .Property("Color", ColorTypeInfo(), &TPen::Color, &TPen::SetColor)
                                                 .Default(clBlack)
                                                 .Property("Style", &TPen::Style, &TPen::SetStyle)
                                                 .Default(psSolid)
                                                 .Property("Width", &TPen::Width, &TPen::SetWidth)
                                                 .Default(1)
                                                 .Build();
    return table;
}

void TPen::Assign(Rtl::TPersistent* source) {
    if (auto* p = dynamic_cast<TPen*>(source)) {
        if (p->FColor == FColor && p->FWidth == FWidth && p->FStyle == FStyle) return;
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TPen::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    Changed();
}

void TPen::SetWidth(int value) {
    if (FWidth == value) return;
    FWidth = value;
    Changed();
}

void TPen::SetStyle(TPenStyle value) {
    if (FStyle == value) return;
    FStyle = value;
    Changed();
}

// The bitmap is not published, so a pattern has to be set by code.
const Rtl::TPropertyTable& TBrush::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TBrush>()
                                                 .Property("Color", ColorTypeInfo(), &TBrush::Color, &TBrush::SetColor)
                                                 .Default(clWhite)
                                                 .Property("Style", &TBrush::Style, &TBrush::SetStyle)
                                                 .Default(bsSolid)
                                                 .Build();
    return table;
}

// Unlike the other Assign methods this one does not compare first: each copy notifies, even of an
// equal image. A null source empties the bitmap.
void TBitmap::Assign(Rtl::TPersistent* source) {
    if (auto* b = dynamic_cast<TBitmap*>(source)) {
        FWidth = b->FWidth;
        FHeight = b->FHeight;
        FPixels = b->FPixels;
        Changed();
        return;
    }
    if (!source) {
        FWidth = FHeight = 0;
        FPixels.clear();
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

// Discards the old pixels and fills the new area. Negative sizes count as 0, and the product is
// formed in size_t so that it does not overflow an int.
void TBitmap::SetSize(int width, int height, TColor fill) {
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    FPixels.assign(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), fill);
    Changed();
}

TColor TBitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clNone;
    // Rows lie one after another: in an image 3 wide, x 1 and y 2 is element 7. The range test
    // above keeps x from running into the next row.
    return FPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) + static_cast<std::size_t>(x)];
}

void TBitmap::SetPixel(int x, int y, TColor color) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    FPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) + static_cast<std::size_t>(x)] = color;
    Changed();
}

// Compares and keeps the pointer alone. The bitmap must outlive its use here, and changing its
// pixels does not raise this brush's OnChange.
void TBrush::SetBitmap(const TBitmap* value) {
    if (FBitmap == value) return;
    FBitmap = value;
    Changed();
}

// The copy shares the source's bitmap pointer, so both brushes then depend on the same image.
void TBrush::Assign(Rtl::TPersistent* source) {
    if (auto* b = dynamic_cast<TBrush*>(source)) {
        if (b->FColor == FColor && b->FStyle == FStyle && b->FBitmap == FBitmap) return;
        FColor = b->FColor;
        FStyle = b->FStyle;
        FBitmap = b->FBitmap;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TBrush::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
    if (FStyle == value) return;
    FStyle = value;
    Changed();
}

} // namespace UiKit
