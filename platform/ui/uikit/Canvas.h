#pragma once
// Drawing as owner-drawn controls do it: a canvas with pen, brush and font over a Qt painter (lines without
// their end point, rectangles with exclusive right and bottom edges, text by the platform's text-drawing flags),
// and a custom control, a windowed control that paints itself on its canvas. No Qt header is needed to use it.

#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/Graphics.h"

#include <string>

class QPainter;
class QFont;

namespace UiKit {

// Text-drawing flags.
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_TOP = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
TN_ENUM_TYPEINFO(TAlignment, "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"})
enum TTextLayout { tlTop, tlCenter, tlBottom };
TN_ENUM_TYPEINFO(TTextLayout, "TTextLayout", {"tlTop", "tlCenter", "tlBottom"})

// A rectangle by its edges (right and bottom exclusive).
struct TEdges {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TEdges&, const TEdges&) = default;
};

// Font families of the original forms that this system draws with another family of the same metrics.
std::string SubstituteFontFamily(const std::string& family);
// The Qt font of a kit font (pixel height from the point size at 96 pixels an inch).
QFont ToQFont(const TFont& font);

class TCanvas {
public:
    TCanvas();
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    // Drawing goes to the painter while one is given.
    void Begin(QPainter* painter) { FPainter = painter; }
    void End() { FPainter = nullptr; }
    bool Drawing() const { return FPainter != nullptr; }
    TPen& Pen() { return *FPen; }
    TBrush& Brush() { return *FBrush; }
    TFont& Font() { return *FFont; }

    void MoveTo(int x, int y);
    // A line from the pen position to (x, y) without its end point; the pen position moves there.
    void LineTo(int x, int y);
    // Lines between the points, the last point itself not drawn.
    void Polyline(const std::vector<std::pair<int, int>>& points);
    // Fills with the brush (its pattern when it has one).
    void FillRect(const TEdges& r);
    // A one-pixel frame inside r in the brush.
    void FrameRect(const TEdges& r);
    // A filled polygon: outline with the pen, inside with the brush.
    void Polygon(const std::vector<std::pair<int, int>>& points);
    // Outline with the pen, inside with the brush.
    void Rectangle(const TEdges& r);
    void SetPixel(int x, int y, TColor color);
    // Copies the bitmap with its top-left corner at (x, y).
    void Draw(int x, int y, const TBitmap& bitmap);
    // The same, leaving out the pixels of the bitmap's top-left pixel's colour.
    void DrawTransparent(int x, int y, const TBitmap& bitmap);
    // A rectangle with rounded corners of an ellipse of that size: outline with the pen, inside with the brush.
    void RoundRect(const TEdges& r, int ellipseWidth, int ellipseHeight);
    // The dotted focus frame inside r, inverting every other pixel (drawing it twice takes it away).
    void DrawFocusRect(const TEdges& r);
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    // The height of a line of the font with its external leading.
    int LineHeight();
    void TextOut(int x, int y, const std::string& text);
    // Draws (or with DT_CALCRECT only measures, widening or growing r) the text; answers the text's height.
    // A carriage return breaks a line.
    int DrawText(const std::string& text, TEdges& r, unsigned flags);

private:
    void ApplyPen();
    QPainter* FPainter = nullptr;
    TPen* FPen;
    TBrush* FBrush;
    TFont* FFont;
    int FPenX = 0, FPenY = 0;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
TN_ENUM_TYPEINFO(TScrollBarKind, "TScrollBarKind", {"sbHorizontal", "sbVertical"})

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Rtl::TSet<TShiftStateItem>;

// What a painted widget asks of its control.
class TPaintTarget {
public:
    virtual ~TPaintTarget() = default;
    TCanvas& Canvas() { return FCanvas; }

protected:
    template <class> friend class TPaintedWidgetOf;
    virtual void Paint() {}
    virtual TColor BackgroundColor() const = 0;
    virtual void DoEnter() {}
    virtual void DoFocusLost() {}
    virtual void MouseDown(TMouseButton, TShiftState, int /*x*/, int /*y*/) {}
    virtual void MouseMove(TShiftState, int /*x*/, int /*y*/) {}
    virtual void MouseUp(TMouseButton, TShiftState, int /*x*/, int /*y*/) {}
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    // Keys by their virtual-key codes (32 space, 13 Enter, 27 Escape; letters and digits as their characters).
    virtual void KeyDown(std::uint16_t /*key*/, TShiftState) {}
    virtual void KeyUp(std::uint16_t /*key*/, TShiftState) {}
    virtual void EnabledChanged() {}
    TCanvas FCanvas;
    bool FPaintTransparent = false;
};

// A windowed control with its own canvas; Paint draws it. The control's Color fills the background unless the
// control is transparent (then the parent shows through and no repaint of the parent is asked for).
class TCustomControl : public TWinControl, public TPaintTarget {
    TN_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(Rtl::TComponent* owner = nullptr);
    ~TCustomControl() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    void Invalidate();
    TEdges ClientEdges();
    // The parent's colour changed (the colour it carries, for a control without parent).
    virtual void ParentColorChanged(TColor) {}

protected:
    QWidget* CreateWidget() override;
    TColor BackgroundColor() const override { return FColor; }
    // Whether Paint leaves the background for the parent to show.
    void SetPaintTransparent(bool value);

private:
    TColor FColor = clBtnFace;
    bool FWidgetMade = false;
};

// A control without a window of its own in the original platform: it takes no focus and paints on its
// canvas over its parent (nothing is filled for it beforehand).
class TGraphicControl : public TControl, public TPaintTarget {
    TN_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(Rtl::TComponent* owner = nullptr);
    ~TGraphicControl() override;
    void Invalidate();
    TEdges ClientEdges();

protected:
    QWidget* CreateWidget() override;
    TColor BackgroundColor() const override { return clNone; }

private:
    bool FWidgetMade = false;
};

// A figure drawn in the brush with the pen's outline: a rectangle, or one with rounded corners (a quarter of the
// smaller side).
enum TShapeType { stRectangle, stRoundRect };
class TShape : public TGraphicControl {
    TN_CLASS(TShape, TGraphicControl)
public:
    explicit TShape(Rtl::TComponent* owner = nullptr);
    ~TShape() override;
    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType value);
    TBrush& Brush() { return *FBrush; }
    TPen& Pen() { return *FPen; }

protected:
    void Paint() override;

private:
    TShapeType FShape = stRectangle;
    TBrush* FBrush;
    TPen* FPen;
};

} // namespace UiKit
