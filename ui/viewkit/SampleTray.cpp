/*
 * Keeps a grid of square sockets, draws it and lets the user check the wells in it. The container
 * turns rows, columns and a socket size into names, rectangles and hit tests, while the tray holds
 * one state record per socket. A left click goes from the widget through the hit test to
 * ClickSocket and SetChecked, which tells OnSocketModified and asks for a repaint. Draw works in
 * the tray's own pixels, so the screen, PaintTo and Print share it. The record list and the grid
 * must agree in size, which is why the tray replaces its records before the container takes a new
 * layout.
 */
#include "ui/viewkit/SampleTray.h"

#include "platform/rtl/Exceptions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QWidget>

#include <algorithm>

namespace ViewKit {

// ---- TBaseContainer

void TBaseContainer::SetLayout(int rows, int columns) {
    FRows = std::max(0, rows);
    FColumns = std::max(0, columns);
    if (FAutoFit && Widget()) FSocketSize = FitSocketSize();
    LayoutChanged();
}

// Sockets count row by row from 0: with 12 columns, row 1 column 2 is 1 * 12 + 2 = 14. A cell
// outside the grid gives -1.
int TBaseContainer::SocketIndex(int row, int column) const {
    if (row < 0 || column < 0 || row >= FRows || column >= FColumns) return -1;
    return row * FColumns + column;
}

// With 12 columns, index 14 is row 1, column 2 and so "B3". Row 26 gives 'A' + 0 twice, the start
// of the two-letter names.
std::string TBaseContainer::SocketName(int index) const {
    if (index < 0 || index >= SocketCount()) return {};
    const int row = SocketRow(index);
    // Rows past "Z" go on with two letters, as large plates name them ("AA", "AB", ...).
    std::string name = row < 26 ? std::string(1, char('A' + row))
                                : std::string(1, char('A' + row / 26 - 1)) + char('A' + row % 26);
    return name + std::to_string(SocketColumn(index) + 1);
}

void TBaseContainer::SetSocketSize(int value) {
    // Left on, automatic fitting would replace the chosen size at the next resize.
    FAutoFit = false;
    FSocketSize = std::max(MinSocketSize, value);
    LayoutChanged();
}

void TBaseContainer::SetAutoFit(bool value) {
    FAutoFit = value;
    if (value) FitToControl();
}

// The tighter direction decides: 240 pixels over 12 columns give 20, 200 over 8 rows give 25, so
// the size is 20. A grid without rows or columns keeps its size, which also avoids dividing by
// zero.
int TBaseContainer::FitSocketSize() {
    if (FRows <= 0 || FColumns <= 0) return FSocketSize;
    const int width = Width() - 2 * Margin - LabelSize;
    const int height = Height() - 2 * Margin - LabelSize;
    return std::max(MinSocketSize, std::min(width / FColumns, height / FRows));
}

void TBaseContainer::FitToControl() {
    FSocketSize = FitSocketSize();
    LayoutChanged();
}

int TBaseContainer::OptimalWidth() const {
    return 2 * Margin + LabelSize + FColumns * FSocketSize;
}
int TBaseContainer::OptimalHeight() const {
    return 2 * Margin + LabelSize + FRows * FSocketSize;
}

void TBaseContainer::SizeToSockets() {
    const bool fit = FAutoFit;
    // The new size is made for the present sockets: fitting them to it again changes nothing, but rounding
    // must not shrink them.
    FAutoFit = false;
    SetBounds(Left(), Top(), OptimalWidth(), OptimalHeight());
    FAutoFit = fit;
}

UiKit::TRect TBaseContainer::SocketRect(int index) const {
    if (index < 0 || index >= SocketCount()) return {};
    return {Margin + LabelSize + SocketColumn(index) * FSocketSize,
            Margin + LabelSize + SocketRow(index) * FSocketSize, FSocketSize, FSocketSize};
}

int TBaseContainer::SocketAt(int x, int y) const {
    const int left = x - Margin - LabelSize, top = y - Margin - LabelSize;
    // Tested before the division, because integer division rounds towards zero: -5 / 20 is 0 and
    // would hit the first row or column. Points past the far edges are turned away by SocketIndex.
    if (left < 0 || top < 0 || FSocketSize <= 0) return -1;
    return SocketIndex(top / FSocketSize, left / FSocketSize);
}

void TBaseContainer::Resized() {
    if (FAutoFit) {
        FSocketSize = FitSocketSize();
        LayoutChanged();
    }
    UiKit::TControl::Resized();
}

// ---- TSampleTray

class TSampleTrayWidget : public QWidget {
public:
    explicit TSampleTrayWidget(TSampleTray* tray) : FTray(tray) { setMouseTracking(false); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        FTray->Draw(&painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const QPoint p = event->position().toPoint();
        const int index = FTray->SocketAt(p.x(), p.y());
        if (index >= 0) FTray->ClickSocket(index);
    }

private:
    TSampleTray* FTray;
};

TSampleTray::TSampleTray(Rtl::TComponent* owner) : TBaseContainer(owner) {
    SetLayout(8, 12);
}

QWidget* TSampleTray::CreateWidget() {
    return new TSampleTrayWidget(this);
}

void TSampleTray::SetLayout(int rows, int columns) {
    // Each new layout starts from fresh records: wells, checks, colours and captions are dropped
    // without OnSocketModified. This comes first because the inherited call ends in LayoutChanged,
    // which already relies on the new count.
    FSockets.assign(static_cast<std::size_t>(std::max(0, rows) * std::max(0, columns)), TTraySocket{});
    TBaseContainer::SetLayout(rows, columns);
}

// The setters reach their record through this check too, by way of At, so a bad index raises
// before anything changes.
const TTraySocket& TSampleTray::Socket(int index) const {
    if (index < 0 || index >= static_cast<int>(FSockets.size()))
        throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", index));
    return FSockets[static_cast<std::size_t>(index)];
}

TTraySocket& TSampleTray::At(int index) {
    return const_cast<TTraySocket&>(Socket(index));
}

void TSampleTray::Changed() {
    Repaint();
}
void TSampleTray::LayoutChanged() {
    Changed();
}

void TSampleTray::SetHasWell(int index, bool value) {
    TTraySocket& s = At(index);
    if (s.HasWell == value) return;
    s.HasWell = value;
    // An empty socket holds nothing to check.
    if (!value && s.Checked) {
        s.Checked = false;
        if (OnSocketModified) OnSocketModified(this, index);
    }
    Changed();
}

void TSampleTray::SetAllWells(bool value) {
    for (int i = 0; i < SocketCount(); ++i)
        SetHasWell(i, value);
}

// Keeps the rule that only a socket with a well can be checked: asking for it on an empty one
// leaves it unchecked. The event fires on a real change only, after the new state is stored.
// Enabled isn't looked at here; ClickSocket and CheckAll do that.
void TSampleTray::SetChecked(int index, bool value) {
    TTraySocket& s = At(index);
    const bool checked = value && s.HasWell;
    if (s.Checked == checked) return;
    s.Checked = checked;
    if (OnSocketModified) OnSocketModified(this, index);
    Changed();
}

void TSampleTray::CheckAll(bool value) {
    // Disabled sockets keep the mark they have, even when all others are cleared.
    for (int i = 0; i < SocketCount(); ++i)
        if (Socket(i).Enabled) SetChecked(i, value);
}

std::vector<int> TSampleTray::CheckedSockets() const {
    std::vector<int> result;
    for (int i = 0; i < static_cast<int>(FSockets.size()); ++i)
        if (FSockets[static_cast<std::size_t>(i)].Checked) result.push_back(i);
    return result;
}

void TSampleTray::SetSocketEnabled(int index, bool value) {
    At(index).Enabled = value;
    Changed();
}

void TSampleTray::SetSocketColor(int index, std::uint32_t color) {
    At(index).Color = color;
    Changed();
}

void TSampleTray::SetWellColor(int index, std::uint32_t color) {
    At(index).WellColor = color;
    Changed();
}

void TSampleTray::SetSocketCaption(int index, const std::string& caption) {
    At(index).Caption = caption;
    Changed();
}

// A colour of 0 means none was set, so the tray's default applies. Being disabled overrides the
// socket's own colour.
std::uint32_t TSampleTray::DrawnSocketColor(int index) const {
    const TTraySocket& s = Socket(index);
    if (!s.Enabled) return DisabledColor;
    return s.Color ? s.Color : SocketColor;
}

// The check colour wins over the well's own colour, also on a disabled socket.
std::uint32_t TSampleTray::DrawnWellColor(int index) const {
    const TTraySocket& s = Socket(index);
    if (!s.HasWell) return DrawnSocketColor(index);
    if (s.Checked) return CheckedColor;
    return s.WellColor ? s.WellColor : WellColor;
}

// True only when the click was taken and the check switched over.
bool TSampleTray::ClickSocket(int index) {
    if (index < 0 || index >= SocketCount() || !Enabled()) return false;
    const TTraySocket& s = Socket(index);
    if (!s.Enabled || !s.HasWell) return false;
    SetChecked(index, !s.Checked);
    return true;
}

void TSampleTray::Draw(QPainter* painter) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillRect(QRect(0, 0, OptimalWidth(), OptimalHeight()), QColor::fromRgba(BackgroundColor));
    const int size = SocketSize();
    QFont font = painter->font();
    font.setPixelSize(std::max(6, std::min(LabelSize - 5, size - 4)));
    painter->setFont(font);
    painter->setPen(QColor::fromRgba(LabelColor));
    for (int c = 0; c < ColumnCount(); ++c)
        painter->drawText(QRect(Margin + LabelSize + c * size, Margin, size, LabelSize), Qt::AlignCenter,
                          QString::number(c + 1));
    for (int r = 0; r < RowCount(); ++r) {
        const std::string name = SocketName(SocketIndex(r, 0));
        // The name of a row's first socket ends in "1"; cutting that digit leaves the letters,
        // "AA1" giving "AA".
        painter->drawText(QRect(Margin, Margin + LabelSize + r * size, LabelSize, size), Qt::AlignCenter,
                          QString::fromStdString(name.substr(0, name.size() - 1)));
    }
    for (int i = 0; i < SocketCount(); ++i) {
        const UiKit::TRect r = SocketRect(i);
        const QRect square(r.Left, r.Top, r.Width, r.Height);
        painter->setPen(QColor(0x80, 0x80, 0x80));
        painter->setBrush(QColor::fromRgba(DrawnSocketColor(i)));
        // Qt's one-pixel outline reaches one pixel beyond the rectangle's width and height, hence
        // the -1.
        painter->drawRect(square.adjusted(0, 0, -1, -1));
        const TTraySocket& s = Socket(i);
        if (s.HasWell) {
            painter->setPen(s.Enabled ? QColor(0x40, 0x40, 0x40) : QColor(0x70, 0x70, 0x70));
            painter->setBrush(QColor::fromRgba(DrawnWellColor(i)));
            // An eighth of the socket on each side, at least one pixel: 40 gives 5, 7 gives 1.
            const int inset = std::max(1, r.Width / 8);
            painter->drawEllipse(square.adjusted(inset, inset, -inset - 1, -inset - 1));
        }
        if (!s.Caption.empty()) {
            painter->setPen(s.Checked ? QColor(Qt::white) : QColor::fromRgba(LabelColor));
            painter->drawText(square, Qt::AlignCenter, QString::fromStdString(s.Caption));
        }
    }
    painter->restore();
    // Called after the restore, so the handler gets the caller's pen, font and transformation
    // rather than those left by the last socket.
    if (OnAfterDraw) OnAfterDraw(this, painter);
}

void TSampleTray::PaintTo(QPainter* painter, const UiKit::TRect& area) {
    if (OptimalWidth() <= 0 || OptimalHeight() <= 0) return;
    painter->save();
    painter->translate(area.Left, area.Top);
    // One scale for both directions keeps the sockets square: a 300 by 200 tray in a 600 by 600
    // area takes min(2, 3) = 2 and fills 600 by 400 from the top left.
    const double scale = std::min(double(area.Width) / OptimalWidth(), double(area.Height) / OptimalHeight());
    painter->scale(scale, scale);
    Draw(painter);
    painter->restore();
}

bool TSampleTray::Print(const std::string& printerName, const std::string& pdfFile) {
    QPrinter printer(QPrinter::HighResolution);
    // A file name takes precedence, and the printer name is then ignored.
    if (!pdfFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdfFile));
    } else {
        if (!printerName.empty()) printer.setPrinterName(QString::fromStdString(printerName));
        if (!printer.isValid()) return false;
    }
    // Set before painting begins, so the page size read below is that of the turned page. Eight
    // rows by twelve columns print in landscape.
    printer.setPageOrientation(ColumnCount() > RowCount() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    PaintTo(&painter, {0, 0, page.width(), page.height()});
    return painter.end();
}

} // namespace ViewKit
