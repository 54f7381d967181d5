/*
 * Carries out GUI requests with Qt Widgets: cursor, pen and brush, window lookup, screen grabs,
 * printing, tab stops and layouts. Opaque canvas, window and bitmap handles are cast back to
 * QPainter, QWidget and QImage, and null handles or widgets of the wrong kind are turned away
 * before use. Printing shares one lazily made printer and one painter: BeginPrint opens the job
 * and reports the page, StretchDraw paints on it, and EndPrint closes it. Images handed out by
 * GrabScreen and IconToImage are heap objects that the caller gives back through FreeBitmap.
 */
#include "qt/gui/tcGUIQt.h"

#include "platform/core/MainLoop.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <vector>

namespace tcGUIQt {

using namespace BaseRuntime::tcGUI;

namespace {

// TColor keeps red in the lowest byte and blue in the third, the reverse of Qt's QRgb order, so
// the bytes are taken apart one by one: 0x0000FF gives red 255 and 0xFF0000 gives blue 255. Alpha
// is not carried in either direction.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
TColor FromQColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// psInsideFrame has no Qt counterpart and is drawn as a solid line, so it reads back through
// FromQt as psSolid.
Qt::PenStyle ToQt(TPenStyle s) {
    switch (s) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    case psSolid:
    case psInsideFrame: break;
    }
    return Qt::SolidLine;
}

TPenStyle FromQt(Qt::PenStyle s) {
    switch (s) {
    case Qt::DashLine: return psDash;
    case Qt::DotLine: return psDot;
    case Qt::DashDotLine: return psDashDot;
    case Qt::DashDotDotLine: return psDashDotDot;
    case Qt::NoPen: return psClear;
    default: return psSolid;
    }
}

Qt::BrushStyle ToQt(TBrushStyle s) {
    switch (s) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    case bsSolid: break;
    }
    return Qt::SolidPattern;
}

TBrushStyle FromQt(Qt::BrushStyle s) {
    switch (s) {
    case Qt::NoBrush: return bsClear;
    case Qt::HorPattern: return bsHorizontal;
    case Qt::VerPattern: return bsVertical;
    case Qt::FDiagPattern: return bsFDiagonal;
    case Qt::BDiagPattern: return bsBDiagonal;
    case Qt::CrossPattern: return bsCross;
    case Qt::DiagCrossPattern: return bsDiagCross;
    // Qt brushes without a counterpart here, such as dense patterns, gradients and textures, are
    // reported as solid.
    default: return bsSolid;
    }
}

} // namespace

TQtGuiHost::TQtGuiHost() = default;

// Ends a job still open while the printer it paints on exists. The cursor is restored only if this
// host overrode it and the application object is still there, since the override belongs to
// QApplication.
TQtGuiHost::~TQtGuiHost() {
    if (FPrintPainter && FPrintPainter->isActive()) FPrintPainter->end();
    if (FCursorOverridden && QApplication::instance()) QApplication::restoreOverrideCursor();
}

// Qt keeps override cursors on a stack, and this host holds at most one entry there. The first
// non-default cursor pushes it, later ones replace it in place, so a single crDefault is enough to
// remove it however many changes came before.
void TQtGuiHost::SetScreenCursor(TCursor cursor) {
    FCursor = cursor;
    if (cursor == crDefault) {
        if (FCursorOverridden) QApplication::restoreOverrideCursor();
        FCursorOverridden = false;
        return;
    }
    // Any cursor other than the hourglass and the default is shown as the arrow.
    const QCursor shape(cursor == crHourGlass ? Qt::WaitCursor : Qt::ArrowCursor);
    if (FCursorOverridden)
        QApplication::changeOverrideCursor(shape);
    else
        QApplication::setOverrideCursor(shape);
    FCursorOverridden = true;
}

void TQtGuiHost::ProcessMessages() {
    QApplication::processEvents();
    // Calls queued for the main loop run only when the caller is on the main thread. Event
    // handlers and queued calls both run inside this call, so state may have changed by the time
    // it returns.
    if (Core::isMainThread()) Core::processPending();
}

bool TQtGuiHost::GetPenBrush(TUiCanvas* canvas, TPenBrush& value) {
    QPainter* p = Painter(canvas);
    if (!p) return false;
    const QPen pen = p->pen();
    const QBrush brush = p->brush();
    value.PenColor = FromQColor(pen.color());
    value.PenStyle = FromQt(pen.style());
    value.PenWidth = pen.width();
    value.BrushColor = FromQColor(brush.color());
    value.BrushStyle = FromQt(brush.style());
    return true;
}

// Builds a new pen rather than altering the painter's current one, so only colour, style and width
// are carried over; cap and join styles return to Qt's defaults.
void TQtGuiHost::SetPenBrush(TUiCanvas* canvas, const TPenBrush& value) {
    QPainter* p = Painter(canvas);
    if (!p) return;
    QPen pen(ToQColor(value.PenColor));
    pen.setStyle(ToQt(value.PenStyle));
    pen.setWidth(value.PenWidth);
    p->setPen(pen);
    p->setBrush(QBrush(ToQColor(value.BrushColor), ToQt(value.BrushStyle)));
}

TUiWindow* TQtGuiHost::FindSingleForm(const std::string& className) {
    // Holds the bytes for the whole loop, because inherits() takes a plain char pointer.
    const QByteArray name = QByteArray::fromStdString(className);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits(name.constData())) return Window(w);
    return nullptr;
}

// Returns a new image owned by the caller, or null when there is no active window, no screen or
// nothing to grab.
TUiBitmap* TQtGuiHost::GrabScreen(bool activeFormOnly) {
    if (activeFormOnly) {
        QWidget* w = QApplication::activeWindow();
        if (!w || w->width() <= 0 || w->height() <= 0) return nullptr;
        // Paints at once instead of waiting for the event loop, so pending updates are in the
        // picture.
        w->repaint();
        auto* image = new QImage(w->size(), QImage::Format_RGB32);
        // A new QImage has undefined pixels; the fill gives a known background wherever the widget
        // paints nothing.
        image->fill(Qt::white);
        w->render(image);
        return Bitmap(image);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return nullptr;
    // Window id 0 stands for the whole screen rather than one window.
    const QPixmap desktop = screen->grabWindow(0);
    if (desktop.isNull()) return nullptr;
    return Bitmap(new QImage(desktop.toImage().convertToFormat(QImage::Format_RGB32)));
}

void TQtGuiHost::FreeBitmap(TUiBitmap* bitmap) { delete Image(bitmap); }

bool TQtGuiHost::BitmapSize(TUiBitmap* bitmap, std::int32_t& width, std::int32_t& height) {
    const QImage* image = Image(bitmap);
    if (!image || image->isNull()) return false;
    width = image->width();
    height = image->height();
    return true;
}

void TQtGuiHost::ScreenPixelsPerInch(std::int32_t& x, std::int32_t& y) {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Rounds to the nearest whole number, so 95.6 becomes 96; without a screen both axes fall back
    // to 96.
    x = screen ? static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInchX())) : 96;
    y = screen ? static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

// Created on first use and then kept, so settings made by a program before BeginPrint apply to the
// job.
QPrinter& TQtGuiHost::Printer() {
    if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

bool TQtGuiHost::BeginPrint(TPrinterPage& page) {
    QPrinter& printer = Printer();
    if (!FPrintPainter) FPrintPainter = std::make_unique<QPainter>();
    // A painter that is already active cannot begin again, so an unfinished job is closed first.
    if (FPrintPainter->isActive()) FPrintPainter->end();
    if (!FPrintPainter->begin(&printer)) return false;
    // The page size is the printable area within the margins, in device pixels at the printer's
    // resolution, the same units StretchDraw uses for its target rectangle.
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    page.PageWidth = area.width();
    page.PageHeight = area.height();
    page.PixelsPerInchX = printer.logicalDpiX();
    page.PixelsPerInchY = printer.logicalDpiY();
    return true;
}

void TQtGuiHost::StretchDraw(TUiBitmap* bitmap, std::int32_t width, std::int32_t height) {
    const QImage* image = Image(bitmap);
    if (!image || !FPrintPainter || !FPrintPainter->isActive()) return;
    FPrintPainter->drawImage(QRect(0, 0, width, height), *image);
}

void TQtGuiHost::EndPrint() {
    if (FPrintPainter && FPrintPainter->isActive()) FPrintPainter->end();
}

bool TQtGuiHost::GetTabStops(TUiWindow* edit, std::vector<std::int32_t>& tabs) {
    auto* text = qobject_cast<QTextEdit*>(Widget(edit));
    if (!text) return false;
    tabs.clear();
    // Fractions are cut off, so a stop at 40.7 is returned as 40.
    for (qreal t : text->document()->defaultTextOption().tabArray()) tabs.push_back(static_cast<std::int32_t>(t));
    return true;
}

void TQtGuiHost::SetTabStops(TUiWindow* edit, const std::vector<std::int32_t>& tabs) {
    auto* text = qobject_cast<QTextEdit*>(Widget(edit));
    if (!text) return;
    // Starts from the document's present option so that wrapping, alignment and its other settings
    // survive; only the tab array is replaced.
    QTextOption option = text->document()->defaultTextOption();
    QList<qreal> stops;
    for (std::int32_t t : tabs) stops.push_back(t);
    option.setTabArray(stops);
    text->document()->setDefaultTextOption(option);
}

bool TQtGuiHost::GetChildAlignment(TUiWindow* window) {
    QWidget* w = Widget(window);
    if (!w) return false;
    // A scroll area answers with its resizing flag alone; other widgets need a layout that exists
    // and is enabled.
    if (auto* area = qobject_cast<QScrollArea*>(w)) return area->widgetResizable();
    return w->layout() && w->layout()->isEnabled();
}

void TQtGuiHost::SetChildAlignment(TUiWindow* window, bool enabled) {
    QWidget* w = Widget(window);
    if (!w) return;
    if (auto* area = qobject_cast<QScrollArea*>(w)) area->setWidgetResizable(enabled);
    if (w->layout()) w->layout()->setEnabled(enabled);
}

namespace {
// Fills the 4-connected surface of the seed's colour with the colour (iteratively: icons may be large).
void FloodFill(QImage& image, int x0, int y0, QRgb colour) {
    const QRgb target = image.pixel(x0, y0);
    // Needed for the loop to end: if both colours were equal, painted pixels would still match the
    // target and be pushed for ever.
    if (target == colour) return;
    std::vector<QPoint> stack{QPoint(x0, y0)};
    while (!stack.empty()) {
        QPoint p = stack.back();
        stack.pop_back();
        if (p.x() < 0 || p.y() < 0 || p.x() >= image.width() || p.y() >= image.height()) continue;
        // A pixel can be pushed by several neighbours; once painted it no longer matches, so later
        // copies are dropped here.
        if (image.pixel(p) != target) continue;
        image.setPixel(p, colour);
        stack.push_back(QPoint(p.x() + 1, p.y()));
        stack.push_back(QPoint(p.x() - 1, p.y()));
        stack.push_back(QPoint(p.x(), p.y() + 1));
        stack.push_back(QPoint(p.x(), p.y() - 1));
    }
}
} // namespace

// Draws the icon over white, then turns the areas connected to the top left and bottom right
// corners lime. Transparent pixels become white first, so a clear surround reached from those
// corners ends up lime, while white enclosed by the drawing stays white. The source is left
// unchanged and the caller owns the result.
TUiBitmap* TQtGuiHost::IconToImage(TUiBitmap* icon) {
    QImage* source = Image(icon);
    if (!source || source->isNull()) return nullptr;
    auto* result = new QImage(source->size(), QImage::Format_RGB888);
    result->fill(Qt::white);
    {
        // The inner scope ends the painter before FloodFill reads and writes the pixels directly.
        QPainter painter(result);
        painter.drawImage(0, 0, *source);
    }
    const QRgb lime = qRgb(0, 255, 0);
    FloodFill(*result, 0, 0, lime);
    // If the first fill already reached this corner, its colour is lime and the call returns at
    // once.
    FloodFill(*result, result->width() - 1, result->height() - 1, lime);
    return Bitmap(result);
}

// Looks the name up among the system's printers without starting a job; error is written only on
// failure.
bool TQtGuiHost::CanOpenPrinter(const std::string& printerName, std::string& error) {
    QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printerName));
    if (info.isNull()) {
        error = "The printer \"" + printerName + "\" is not known to the system.";
        return false;
    }
    return true;
}

void TQtGuiHost::MessageBeep(std::uint32_t) { QApplication::beep(); }

void TQtGuiHost::Tone(std::int32_t, std::int32_t) { QApplication::beep(); }

} // namespace tcGUIQt
