// Styled panels, labels, the logo and the picture control of the package.

#include "ui/viewkit/ViewKitPanels.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace ViewKit {

namespace {

// fromRgba keeps the alpha byte; building a QColor straight from the number would make it opaque.
QColor ToColor(std::uint32_t argb) { return QColor::fromRgba(argb); }

// A widget that fills itself with the window colour of its palette (its background), as a panel does.
QWidget* FilledWidget() {
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    return w;
}

// The maker's logo: a rounded blue plate, seven wide to four high, with a white rising S-shaped curve over a
// base line and the three points it was measured at.
void DrawMakerLogo(QPainter& p, const QRectF& r) {
    // Pen, brush and render hint all change below; the save and restore pair hands the painter
    // back as it came.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = r.height() * 0.18;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 110, 199));
    p.drawRoundedRect(r, radius, radius);
    const double left = r.left() + r.width() * 0.12, right = r.right() - r.width() * 0.12;
    const double top = r.top() + r.height() * 0.2, bottom = r.bottom() - r.height() * 0.22;
    // Pen widths and dot size scale with the height but have a lower limit, so a very small logo
    // still shows its lines.
    QPen base(QColor(255, 255, 255, 150), std::max(1.0, r.height() * 0.04));
    p.setPen(base);
    p.drawLine(QPointF(left, bottom), QPointF(right, bottom));
    QPainterPath curve;
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        // A logistic curve centred on t = 0.55: y is about 0.08 at 0.35, 0.5 at 0.55 and 0.92 at
        // 0.75. It is subtracted from the bottom because painter coordinates grow downwards. The
        // dots below repeat this formula to sit on the curve, so change both together.
        const double y = 1.0 / (1.0 + std::exp(-12.0 * (t - 0.55)));
        const QPointF pt(left + t * (right - left), bottom - y * (bottom - top));
        if (i == 0)
            curve.moveTo(pt);
        else
            curve.lineTo(pt);
    }
    p.setPen(QPen(Qt::white, std::max(1.5, r.height() * 0.09), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const double dot = std::max(1.0, r.height() * 0.06);
    for (double t : {0.35, 0.55, 0.75}) {
        const double y = 1.0 / (1.0 + std::exp(-12.0 * (t - 0.55)));
        p.drawEllipse(QPointF(left + t * (right - left), bottom - y * (bottom - top)), dot, dot);
    }
    p.restore();
}

constexpr double LogoAspect = 7.0 / 4.0;

// Paints through the control's own Paint, which Image uses too, so the screen and the exported
// picture cannot differ.
class TLogoWidget : public QWidget {
public:
    explicit TLogoWidget(TCUILogo* owner) : FOwner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        FOwner->Paint(p, rect());
    }

private:
    TCUILogo* FOwner;
};

// Holds the address of the control's QImage, not a copy, so a picture assigned into that object
// shows at the next paint. The object must not be replaced by another one while the widget lives.
class TImageWidget : public QWidget {
public:
    explicit TImageWidget(const QImage* picture) : FPicture(picture) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (FPicture->isNull()) return;
        QPainter p(this);
        p.drawImage(QPoint(0, 0), *FPicture);
    }

private:
    const QImage* FPicture;
};

} // namespace

// ---- TCUIPanel

TCUIPanel::TCUIPanel(Rtl::TComponent* owner) : UiKit::TPanel(owner) {}

TCUIPanel::~TCUIPanel() = default;

QWidget* TCUIPanel::CreateWidget() {
    QWidget* w = FilledWidget();
    QPalette pal = w->palette();
    // Takes over a colour that was set before the widget existed.
    pal.setColor(QPalette::Window, ToColor(FColor));
    w->setPalette(pal);
    return w;
}

void TCUIPanel::SetBorderWidth(int value) {
    value = std::max(0, value);
    if (value == FBorderWidth) return;
    FBorderWidth = value;
    Realign();
}

void TCUIPanel::AdjustClientRect(UiKit::TRect& rect) {
    // Limits the frame to half the smaller side so the rectangle never turns negative. With a
    // border of 8 and a rectangle 10 wide and 30 high, b is 5, leaving width 0 and height 20.
    const int b = std::min({FBorderWidth, rect.Width / 2, rect.Height / 2});
    rect.Left += b;
    rect.Top += b;
    rect.Width -= 2 * b;
    rect.Height -= 2 * b;
}

void TCUIPanel::SetColor(std::uint32_t value) {
    FColor = value;
    if (QWidget* w = Widget()) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, ToColor(value));
        w->setPalette(pal);
    }
}

void TCUIPanel::SetFont(const TFontDef& font) {
    FFont = font;
    QWidget* w = Widget();
    if (!w) return;
    QFont f = w->font();
    // An empty name or a height of 0 keeps what the widget has now, but weight and colour are
    // always taken from the definition.
    if (!font.Name.empty()) f.setFamily(QString::fromStdString(font.Name));
    if (font.Height > 0) f.setPixelSize(font.Height);
    f.setBold(font.Bold);
    w->setFont(f);
    // The text colour: the panel's children take it over like the font.
    QPalette pal = w->palette();
    // Starting from the widget's current palette keeps the background that SetColor put there.
    pal.setColor(QPalette::WindowText, ToColor(font.Color));
    pal.setColor(QPalette::Text, ToColor(font.Color));
    w->setPalette(pal);
}

void TCUIPanel::SetChildAnchors(UiKit::TControl* child, TAnchors anchors) {
    if (!child) return;
    auto it = std::find_if(FAnchored.begin(), FAnchored.end(), [&](const TAnchored& a) { return a.Control == child; });
    // Records the panel's present size as the base from which the next resize is measured.
    const TAnchored entry{child, anchors, Width(), Height()};
    if (it != FAnchored.end()) {
        *it = entry;
        return;
    }
    FAnchored.push_back(entry);
    // Asked for only with a new entry; Notification then drops the entry when the child goes, so
    // no dead pointer stays in the list.
    FreeNotification(child);
}

TAnchors TCUIPanel::ChildAnchors(UiKit::TControl* child) const {
    for (const TAnchored& a : FAnchored)
        if (a.Control == child) return a.Anchors;
    return akTopLeft;
}

// Moves each anchored child by the change in panel size since its entry was last updated. When the
// panel grows from 200 to 250 wide, a child anchored right only moves from 150 to 200, and one
// anchored left and right grows from 100 to 150 wide. Anchors without the right or bottom side
// change nothing in that direction.
void TCUIPanel::Resized() {
    const int w = Width(), h = Height();
    for (TAnchored& a : FAnchored) {
        // From where the child is now: code may have moved it since.
        const int dw = w - a.ParentWidth, dh = h - a.ParentHeight;
        // Updated even for a child skipped below; otherwise one that is aligned or parented
        // elsewhere for a while would later jump by all the changes it missed.
        a.ParentWidth = w;
        a.ParentHeight = h;
        if ((dw == 0 && dh == 0) || a.Control->Parent() != this || a.Control->Align() != UiKit::alNone) continue;
        UiKit::TRect r = a.Control->BoundsRect();
        if ((a.Anchors & akRight) && (a.Anchors & akLeft))
            r.Width += dw;
        else if (a.Anchors & akRight)
            r.Left += dw;
        if ((a.Anchors & akBottom) && (a.Anchors & akTop))
            r.Height += dh;
        else if (a.Anchors & akBottom)
            r.Top += dh;
        a.Control->SetBounds(r.Left, r.Top, r.Width, r.Height);
    }
    UiKit::TPanel::Resized();
}

void TCUIPanel::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TPanel::Notification(component, operation);
    // Compares pointers only and never reaches into the component, which is on its way out.
    if (operation == UiKit::opRemove)
        FAnchored.erase(std::remove_if(FAnchored.begin(), FAnchored.end(),
                                       [&](const TAnchored& a) { return a.Control == component; }),
                        FAnchored.end());
}

// ---- TZtCUILabel

TZtCUILabel::TZtCUILabel(Rtl::TComponent* owner) : UiKit::TLabel(owner) { ApplyLook(); }

void TZtCUILabel::SetAlignment(TAlignment value) {
    FAlignment = value;
    ApplyLook();
}

void TZtCUILabel::SetLayout(TTextLayout value) {
    FLayout = value;
    ApplyLook();
}

void TZtCUILabel::SetColor(std::uint32_t value) {
    FColor = value;
    ApplyLook();
}

void TZtCUILabel::SetTransparent(bool value) {
    FTransparent = value;
    ApplyLook();
}

// Pushes all the look fields to the Qt label at once; every setter and the constructor end here.
// If there is no QLabel, the fields just keep their values.
void TZtCUILabel::ApplyLook() {
    auto* label = qobject_cast<QLabel*>(Widget());
    if (!label) return;
    const Qt::Alignment h = FAlignment == taRightJustify ? Qt::AlignRight
                            : FAlignment == taCenter     ? Qt::AlignHCenter
                                                         : Qt::AlignLeft;
    const Qt::Alignment v = FLayout == tlCenter ? Qt::AlignVCenter : FLayout == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    label->setAlignment(h | v);
    // Transparency only switches the fill off. The colour still goes into the palette, so it shows
    // again when the fill returns.
    label->setAutoFillBackground(!FTransparent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, ToColor(FColor));
    label->setPalette(pal);
}

// ---- TCUILogo

bool TCUILogo::KnownLogo(const std::string& name) { return name == "LOGO"; }

void TCUILogo::SetLogoName(const std::string& value) {
    FLogoName = value;
    Repaint();
}

void TCUILogo::SetLogoSize(int value) {
    FLogoSize = std::max(1, value);
    Repaint();
}

QWidget* TCUILogo::CreateWidget() { return new TLogoWidget(this); }

// Fits the logo into the area at a fixed 7 to 4 shape. At size 32 in an area of 40 by 40, the
// height 32 asks for a width of 56, so the width drops to 40 and the height to about 22.9.
void TCUILogo::Paint(QPainter& p, const QRect& area) {
    if (!KnownLogo(FLogoName) || area.isEmpty()) return;
    double h = std::min<double>(FLogoSize, area.height());
    double w = h * LogoAspect;
    if (w > area.width()) {
        w = area.width();
        h = w / LogoAspect;
    }
    // QRect::right() is the last pixel column, one less than left plus width, hence the added 1
    // for flush right alignment.
    const QRectF r(area.right() + 1 - w, area.top() + (area.height() - h) / 2, w, h);
    DrawMakerLogo(p, r);
}

QImage TCUILogo::Image() {
    QWidget* w = Widget();
    if (!w || !KnownLogo(FLogoName)) return {};
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    Paint(p, image.rect());
    return image;
}

// ---- TCUIImage

TCUIImage::TCUIImage(Rtl::TComponent* owner) : UiKit::TControl(owner), FPicture(new QImage) {}

TCUIImage::~TCUIImage() { delete FPicture; }

QWidget* TCUIImage::CreateWidget() {
    auto* w = new TImageWidget(FPicture);
    w->setAutoFillBackground(!FTransparent);
    return w;
}

void TCUIImage::SetPicture(const QImage& picture) {
    *FPicture = picture;
    // Fits first, so that the repaint already sees the new size.
    FitToPicture();
    Repaint();
}

QImage TCUIImage::Picture() const { return *FPicture; }

// Switching it on fits a picture already set; switching it off leaves the present size.
void TCUIImage::SetAutoSize(bool value) {
    FAutoSize = value;
    FitToPicture();
}

void TCUIImage::SetTransparent(bool value) {
    FTransparent = value;
    if (QWidget* w = Widget()) w->setAutoFillBackground(!value);
}

void TCUIImage::FitToPicture() {
    // A null picture would shrink the control to nothing, so the bounds stay as they are.
    if (FAutoSize && !FPicture->isNull()) SetBounds(Left(), Top(), FPicture->width(), FPicture->height());
}

// ---- Showing

void ShowDrawn(UiKit::TForm* form) {
    constexpr qint64 MaxWaitMs = 2000;
    form->Show();
    QWidget* w = form->Widget();
    if (QWindow* window = w->windowHandle()) {
        QElapsedTimer waited;
        waited.start();
        while (!window->isExposed() && waited.elapsed() < MaxWaitMs) {
            // Leaves clicks and keys queued, so no input handler runs in the middle of the
            // caller's work.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            // processEvents returns early when nothing is pending; the short sleep stops the loop
            // from spinning at full load.
            if (!window->isExposed()) QThread::msleep(5);
        }
    }
    // repaint draws at once, whereas update would wait for an event loop the busy caller may not
    // reach soon.
    w->repaint();
}

} // namespace ViewKit

