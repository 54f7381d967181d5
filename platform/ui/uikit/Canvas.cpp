/*
 * Turns pen, brush and font settings into Qt painter calls, and builds on them the controls that
 * paint themselves. Drawing calls reach a painter only between Begin and End; outside that they
 * draw nothing, while text can still be measured. Pen, brush and font are read from the canvas's
 * objects at each call, so a change to them counts from the next call on. Rectangle is composed of
 * FillRect and Polyline, which in turn steps through LineTo. On the control side a changed colour
 * or shape calls Invalidate, which asks a widget already made for an update, and painting then
 * uses the values current at that time.
 */
#include "platform/ui/uikit/Canvas.h"
#include "platform/ui/uikit/PaintedWidget.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QFont>
#include <QImage>
#include <QPolygon>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace UiKit {

std::string SubstituteFontFamily(const std::string& family) {
    static const struct {
        const char* From;
        const char* To;
    } table[] = {{"MS Sans Serif", "Liberation Sans"}, {"Arial Unicode MS", "Liberation Sans"}};
    // The match is exact, case included; a family without a row comes back unchanged.
    for (const auto& row : table)
        if (family == row.From) return row.To;
    return family;
}

QFont ToQFont(const TFont& font) {
    QFont f(QString::fromStdString(SubstituteFontFamily(font.Name())));
    // The sign of the height is dropped, so -11 and 11 both give 11 pixels; a height of 0 becomes
    // 1 because Qt accepts only sizes above zero.
    f.setPixelSize(std::max(1, std::abs(font.Height())));
    f.setBold(font.Style().Contains(fsBold));
    f.setItalic(font.Style().Contains(fsItalic));
    f.setUnderline(font.Style().Contains(fsUnderline));
    f.setStrikeOut(font.Style().Contains(fsStrikeOut));
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

TCanvas::TCanvas() : FPen(Rtl::New<TPen>()), FBrush(Rtl::New<TBrush>()), FFont(Rtl::New<TFont>()) {}

TCanvas::~TCanvas() {
    Rtl::FreeAndNil(FPen);
    Rtl::FreeAndNil(FBrush);
    Rtl::FreeAndNil(FFont);
}

// Uses the painter without testing it, so callers must have checked FPainter first.
void TCanvas::ApplyPen() {
    QPen pen(ToQColor(FPen->Color()));
    pen.setWidth(std::max(1, FPen->Width()));
    // Qt's default square cap would lengthen a wide line by half its width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (FPen->Style()) {
    case psDash: pen.setStyle(Qt::DashLine); break;
    case psDot: pen.setStyle(Qt::DotLine); break;
    case psDashDot: pen.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    case psClear: pen.setStyle(Qt::NoPen); break;
    default: break;
    }
    FPainter->setPen(pen);
    FPainter->setRenderHint(QPainter::Antialiasing, false);
}

void TCanvas::MoveTo(int x, int y) {
    FPenX = x;
    FPenY = y;
}

// The pen position moves even when nothing is drawn (no painter, clear pen, zero length), so a
// chain of calls keeps its place.
void TCanvas::LineTo(int x, int y) {
    if (FPainter && FPen->Style() != psClear && (x != FPenX || y != FPenY)) {
        const QColor color = ToQColor(FPen->Color());
        if (FPen->Width() <= 1) {
            // One-pixel lines pixel by pixel, as the platform steps them, without the end point.
            int x0 = FPenX, y0 = FPenY;
            const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
            const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
            // err holds the balance between the two axes, with dy kept negative; a step in x adds
            // dy, a step in y adds dx. From (0, 0) to (3, 1), err starts at 2 and the points are
            // (0, 0), (1, 0) and (2, 1); the loop stops on reaching (3, 1) before drawing it.
            int err = dx + dy;
            FPainter->setPen(color);
            while (x0 != x || y0 != y) {
                FPainter->drawPoint(x0, y0);
                const int e2 = 2 * err;
                if (e2 >= dy) {
                    err += dy;
                    x0 += sx;
                }
                if (e2 <= dx) {
                    err += dx;
                    y0 += sy;
                }
            }
        } else {
            ApplyPen();
            FPainter->drawLine(FPenX, FPenY, x, y);
        }
    }
    FPenX = x;
    FPenY = y;
}

// Each segment leaves out its end, which the next segment draws as its start, so inner points are
// not drawn twice. A single point only moves the pen.
void TCanvas::Polyline(const std::vector<std::pair<int, int>>& points) {
    if (points.empty()) return;
    MoveTo(points[0].first, points[0].second);
    for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].first, points[i].second);
}

namespace {
// Copies pixel by pixel into an opaque image, which serves both as the tile of a pattern brush and
// as the picture Draw puts out.
QImage PatternImage(const TBitmap& b) {
    QImage img(b.Width(), b.Height(), QImage::Format_RGB32);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) img.setPixelColor(x, y, ToQColor(b.Pixel(x, y)));
    return img;
}
} // namespace

void TCanvas::FillRect(const TEdges& r) {
    if (!FPainter || r.Width() <= 0 || r.Height() <= 0) return;
    // A non-empty bitmap goes before the style, so a brush with a pattern fills even when its
    // style is bsClear.
    if (const TBitmap* b = FBrush->Bitmap(); b && !b->Empty()) {
        FPainter->fillRect(r.Left, r.Top, r.Width(), r.Height(), QBrush(PatternImage(*b)));
        return;
    }
    if (FBrush->Style() == bsClear) return;
    FPainter->fillRect(r.Left, r.Top, r.Width(), r.Height(), ToQColor(FBrush->Color()));
}

// Four one-pixel strips through FillRect, so a clear brush without a pattern draws no frame. For
// {0, 0, 5, 4} the bottom strip is row 3 and the right strip column 4, as those edges are
// exclusive.
void TCanvas::FrameRect(const TEdges& r) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    FillRect({r.Left, r.Top, r.Right, r.Top + 1});
    FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
    FillRect({r.Left, r.Top, r.Left + 1, r.Bottom});
    FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
}

void TCanvas::Polygon(const std::vector<std::pair<int, int>>& points) {
    if (!FPainter || points.size() < 2) return;
    QPolygon poly;
    for (const auto& [x, y] : points) poly << QPoint(x, y);
    if (const TBitmap* b = FBrush->Bitmap(); b && !b->Empty())
        FPainter->setBrush(QBrush(PatternImage(*b)));
    else if (FBrush->Style() == bsClear)
        FPainter->setBrush(Qt::NoBrush);
    else
        FPainter->setBrush(ToQColor(FBrush->Color()));
    ApplyPen();
    // Qt joins the last point to the first itself, so the caller need not repeat the first point.
    FPainter->drawPolygon(poly);
    // The brush stays set on the painter, so it is taken off again to keep later outlines from
    // being filled.
    FPainter->setBrush(Qt::NoBrush);
}

void TCanvas::Rectangle(const TEdges& r) {
    if (!FPainter) return;
    const bool pen = FPen->Style() != psClear;
    const int inset = pen ? 1 : 0;
    // With a visible pen the fill leaves the border pixels to the outline: {0, 0, 10, 6} fills
    // columns 1 to 8 and rows 1 to 4, and the outline runs along columns 0 and 9 and rows 0 and 5.
    // With a clear pen the fill takes the whole rectangle.
    FillRect({r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset});
    if (!pen) return;
    // The first corner is repeated at the end to close the outline.
    Polyline({{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1},
              {r.Left, r.Top}});
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    if (!FPainter) return;
    FPainter->setPen(ToQColor(color));
    FPainter->drawPoint(x, y);
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    if (FPainter && !bitmap.Empty()) FPainter->drawImage(x, y, PatternImage(bitmap));
}

void TCanvas::DrawTransparent(int x, int y, const TBitmap& bitmap) {
    if (!FPainter || bitmap.Empty()) return;
    // The key colour drops out wherever it occurs, also inside the picture, not just around its
    // edge.
    const TColor key = bitmap.Pixel(0, 0);
    QImage img(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
    for (int py = 0; py < bitmap.Height(); ++py)
        for (int px = 0; px < bitmap.Width(); ++px) {
            const TColor c = bitmap.Pixel(px, py);
            img.setPixelColor(px, py, c == key ? QColor(Qt::transparent) : ToQColor(c));
        }
    FPainter->drawImage(x, y, img);
}

void TCanvas::RoundRect(const TEdges& r, int ellipseWidth, int ellipseHeight) {
    if (!FPainter || r.Width() <= 1 || r.Height() <= 1) return;
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    if (FBrush->Style() == bsClear)
        FPainter->setBrush(Qt::NoBrush);
    else
        FPainter->setBrush(ToQColor(FBrush->Color()));
    if (FPen->Style() == psClear) {
        FPainter->setPen(Qt::NoPen);
        // Qt takes radii where the arguments are the full width and height of the corner ellipse,
        // hence the halving.
        FPainter->drawRoundedRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ellipseWidth / 2.0,
                                  ellipseHeight / 2.0);
    } else {
        ApplyPen();
        // Qt's one-pixel outline falls one pixel beyond the right and bottom of the rectangle it
        // is given, so one is taken off to keep it inside r.
        FPainter->drawRoundedRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1), ellipseWidth / 2.0,
                                  ellipseHeight / 2.0);
    }
    FPainter->setBrush(Qt::NoBrush);
}

void TCanvas::DrawFocusRect(const TEdges& r) {
    if (!FPainter || r.Width() <= 0 || r.Height() <= 0) return;
    FPainter->save();
    // XOR with white inverts the pixel below, which is why a second drawing restores it; save and
    // restore keep this mode from reaching later drawing.
    FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    FPainter->setPen(QColor(Qt::white));
    auto dot = [&](int x, int y) {
        // The pattern counts from the top-left corner of r, so the same rectangle always hits the
        // same pixels; a top edge 5 wide gets dots at offsets 0, 2 and 4.
        if (((x - r.Left) + (y - r.Top)) % 2 == 0) FPainter->drawPoint(x, y);
    };
    for (int x = r.Left; x < r.Right; ++x) {
        dot(x, r.Top);
        // No pixel may be dotted twice, as the second inversion would undo the first: the far edge
        // is skipped when it coincides with the near one, and the side loop leaves out the
        // corners.
        if (r.Bottom - 1 > r.Top) dot(x, r.Bottom - 1);
    }
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
        dot(r.Left, y);
        if (r.Right - 1 > r.Left) dot(r.Right - 1, y);
    }
    FPainter->restore();
}

int TCanvas::TextWidth(const std::string& text) {
    return QFontMetrics(ToQFont(*FFont)).horizontalAdvance(QString::fromStdString(text));
}

// The height comes from the font alone, so an empty text measures as high as any other.
int TCanvas::TextHeight(const std::string& text) { return QFontMetrics(ToQFont(*FFont)).height(); }

int TCanvas::LineHeight() {
    const QFontMetrics fm(ToQFont(*FFont));
    return fm.height() + std::max(0, fm.leading());
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (!FPainter) return;
    const QFont font = ToQFont(*FFont);
    FPainter->setFont(font);
    FPainter->setPen(ToQColor(FFont->Color()));
    // y is the top of the text, while Qt places text by its baseline, so the ascent is added.
    FPainter->drawText(x, y + QFontMetrics(font).ascent(), QString::fromStdString(text));
}

int TCanvas::DrawText(const std::string& text, TEdges& r, unsigned flags) {
    const QFont font = ToQFont(*FFont);
    const QFontMetrics fm(font);
    QString s = QString::fromStdString(text);
    // The pair must go first; otherwise its carriage return would become a second line break.
    s.replace("\r\n", "\n").replace('\r', '\n');
    int qflags = 0;
    if (flags & DT_SINGLELINE) {
        s.replace('\n', ' ');
        qflags |= Qt::TextSingleLine;
    }
    if (flags & DT_WORDBREAK) qflags |= Qt::TextWordWrap;
    if (flags & DT_EXPANDTABS) qflags |= Qt::TextExpandTabs;
    // Centring wins when DT_CENTER and DT_RIGHT are both given.
    qflags |= (flags & DT_CENTER) ? Qt::AlignHCenter : (flags & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical placement counts only together with DT_SINGLELINE; other text starts at the top.
    if (flags & DT_SINGLELINE)
        qflags |= (flags & DT_VCENTER) ? Qt::AlignVCenter : (flags & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        qflags |= Qt::AlignTop;
    const QRect box(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
    // Only wrapped text in a box with some width is measured against that width; other text is
    // measured at its natural size.
    const QRect needed = fm.boundingRect(box.width() > 0 && (flags & DT_WORDBREAK) ? box : QRect(r.Left, r.Top, 0, 0),
                                         qflags, s);
    const int height = s.isEmpty() ? 0 : needed.height();
    if (flags & DT_CALCRECT) {
        // Wrapped text keeps the width it was given and changes only the bottom; otherwise the
        // right edge moves to fit the text.
        if (!(flags & DT_WORDBREAK) || r.Width() <= 0) r.Right = r.Left + needed.width();
        r.Bottom = r.Top + height;
        return height;
    }
    if (FPainter && !s.isEmpty()) {
        FPainter->setFont(font);
        FPainter->setPen(ToQColor(FFont->Color()));
        FPainter->drawText(box, qflags | ((flags & DT_NOCLIP) ? Qt::TextDontClip : 0), s);
    }
    return height;
}

TCustomControl::TCustomControl(Rtl::TComponent* owner) : TWinControl(owner) {}

TCustomControl::~TCustomControl() = default;

const Rtl::TPropertyTable& TCustomControl::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TCustomControl>()
            .Property("Color", ColorTypeInfo(), &TCustomControl::Color, &TCustomControl::SetColor)
            .Default(clBtnFace)
            .Build();
    return table;
}

QWidget* TCustomControl::CreateWidget() {
    // From here on Invalidate may ask for the widget.
    FWidgetMade = true;
    return new TPaintedWidgetOf<QWidget>(this, true);
}

void TCustomControl::SetColor(TColor value) {
    // An unchanged colour also spares the children the notice.
    if (FColor == value) return;
    FColor = value;
    Invalidate();
    // Only direct children that are custom controls are told; what they do with the colour is up
    // to their override.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* child = dynamic_cast<TCustomControl*>(Controls(i))) child->ParentColorChanged(value);
}

// A control whose widget is not made yet has nothing to repaint.
void TCustomControl::Invalidate() {
    if (FWidgetMade) Widget()->update();
}

TEdges TCustomControl::ClientEdges() {
    const TRect r = ClientRect();
    return {0, 0, r.Width, r.Height};
}

void TCustomControl::SetPaintTransparent(bool value) {
    FPaintTransparent = value;
    Invalidate();
}

TGraphicControl::TGraphicControl(Rtl::TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() = default;

QWidget* TGraphicControl::CreateWidget() {
    FWidgetMade = true;
    return new TPaintedWidgetOf<QWidget>(this, false);
}

void TGraphicControl::Invalidate() {
    if (FWidgetMade) Widget()->update();
}

TEdges TGraphicControl::ClientEdges() {
    const TRect r = BoundsRect();
    // Only the size of the bounds is used, so Paint works from (0, 0) wherever the control sits in
    // its parent.
    return {0, 0, r.Width, r.Height};
}

TShape::TShape(Rtl::TComponent* owner) : TGraphicControl(owner), FBrush(Rtl::New<TBrush>()), FPen(Rtl::New<TPen>()) {
    FBrush->SetColor(clWhite);
    // The handlers make a change through Brush() or Pen() repaint the shape; the white is set
    // beforehand, so it triggers no call during construction.
    FBrush->OnChange = [this](Rtl::TObject*) { Invalidate(); };
    FPen->OnChange = [this](Rtl::TObject*) { Invalidate(); };
}

TShape::~TShape() {
    Rtl::FreeAndNil(FBrush);
    Rtl::FreeAndNil(FPen);
}

void TShape::SetShape(TShapeType value) {
    if (value == FShape) return;
    FShape = value;
    Invalidate();
}

void TShape::Paint() {
    TCanvas& canvas = Canvas();
    // The shape's own pen and brush are copied to the canvas at each paint, replacing whatever was
    // set there before.
    canvas.Pen().Assign(FPen);
    canvas.Brush().Assign(FBrush);
    const TEdges r = ClientEdges();
    if (FShape == stRectangle) {
        canvas.Rectangle(r);
        return;
    }
    // A 40 by 20 shape gives 20 / 4 = 5, which RoundRect halves to a radius of 2.5; a side below 4
    // gives 0 and so square corners.
    const int corner = std::min(r.Width(), r.Height()) / 4;
    canvas.RoundRect(r, corner, corner);
}

} // namespace UiKit
