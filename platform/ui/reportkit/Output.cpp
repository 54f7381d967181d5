/*
 * Sends a report's finished pages to a PDF file, a print queue or a file standing in for a
 * printer. Print generates the pages, settles the device and printer name, and hands the opened
 * device to PaintPages, which has RenderPage draw the pages one by one. Page positions are in
 * millimetres and become device pixels only through the painter's scale. Printer list, file
 * printers and dialog hook live in one shared state behind a lock; the two callbacks are copied
 * out under it and called after its release.
 */
#include "platform/ui/reportkit/Devices.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <map>
#include <mutex>

namespace ReportKit {

namespace {

// Lock guards the other three members. It is not recursive, so no callback may run while it is
// held: one that registers a file printer, for example, would block on its own thread.
struct TDeviceState {
    std::mutex Lock;
    std::function<std::vector<std::string>()> Provider;
    std::map<std::string, std::string> FilePrinters;
    TPrintDialogHook DialogHook;
};
TDeviceState& State() {
    // Built on first use, so a hook or printer can be registered even during static initialisation
    // of another source file.
    static TDeviceState s;
    return s;
}

// Red sits in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255.
// The top byte is ignored.
QColor Color(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Drawing works in hundredths of a millimetre, so that fonts get their size to within a percent.
constexpr double Units = 100.0;

void PaintPages(TRbReport* report, QPagedPaintDevice& device, double pixelsPerMM) {
    QPainter painter;
    // Page size, margins and resolution must be set on the device before this point, as the
    // callers do.
    if (!painter.begin(&device)) throw EReportKitError("Cannot open the output device");
    const auto& pages = report->Pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (report->Cancelled()) break;
        // Beginning to paint already opens the first page, so a break is needed only before the
        // later ones.
        if (i > 0) device.newPage();
        RenderPage(pages[i], painter, pixelsPerMM);
    }
    painter.end();
}

bool DefaultPrintDialog(TRbReport* report, std::string& printerName) {
    QPrinter printer;
    if (!printerName.empty()) printer.setPrinterName(QString::fromStdString(printerName));
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(QString::fromStdString(report->DocumentTitle));
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The name comes in as the preselected printer and is overwritten only when the user accepts.
    if (ok) printerName = printer.printerName().toStdString();
    return ok;
}

} // namespace

std::vector<std::string> PrinterNames() {
    std::function<std::vector<std::string>()> provider;
    {
        std::lock_guard g(State().Lock);
        provider = State().Provider;
    }
    if (provider) return provider();
    std::vector<std::string> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
    return names;
}

bool PrintersInstalled() { return !PrinterNames().empty(); }

void SetPrinterListProvider(std::function<std::vector<std::string>()> provider) {
    std::lock_guard g(State().Lock);
    State().Provider = std::move(provider);
}

void RegisterFilePrinter(const std::string& name, const std::string& fileName) {
    std::lock_guard g(State().Lock);
    // Registering a name again replaces its file. The name is matched exactly, case included, and
    // does not by itself appear in PrinterNames.
    State().FilePrinters[name] = fileName;
}

void UnregisterFilePrinter(const std::string& name) {
    std::lock_guard g(State().Lock);
    State().FilePrinters.erase(name);
}

void SetPrintDialogHook(TPrintDialogHook hook) {
    std::lock_guard g(State().Lock);
    State().DialogHook = std::move(hook);
}

void RenderPage(const TPage& page, QPainter& painter, double pixelsPerMM) {
    // The same painter serves all pages, so without this save and the restore at the end the scale
    // would multiply from page to page.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // One drawing unit is a hundredth of a millimetre. At 300 dpi pixelsPerMM is about 11.81, so a
    // 50 mm width is 5000 units here and about 591 device pixels.
    painter.scale(pixelsPerMM / Units, pixelsPerMM / Units);
    painter.fillRect(QRectF(0, 0, page.Width * Units, page.Height * Units), Qt::white);
    for (const TDrawCommand& c : page.Commands) {
        QRectF r(c.Left * Units, c.Top * Units, c.Width * Units, c.Height * Units);
        switch (c.Kind) {
        case TDrawKind::Text: {
            QFont font(QString::fromStdString(c.Font.Name));
            // Points to units: 12 pt is 12 * 25.4 / 72 * 100 = 423.3, rounded to 423. Qt wants a
            // whole pixel size above zero, hence the lower limit of 1.
            font.setPixelSize(std::max(1, int(c.Font.Size * 25.4 / 72.0 * Units + 0.5)));
            font.setBold(c.Font.Bold);
            font.setItalic(c.Font.Italic);
            painter.setFont(font);
            painter.setPen(Color(c.Font.Color));
            // Text longer than its box runs over the edge instead of being cut off.
            int flags = Qt::AlignTop | Qt::TextDontClip;
            flags |= c.Alignment == taRightJustified ? Qt::AlignRight
                     : c.Alignment == taCentered     ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
            if (c.WordWrap) flags |= Qt::TextWordWrap;
            painter.drawText(r, flags, QString::fromStdString(c.Text));
            break;
        }
        case TDrawKind::Image:
            if (c.Picture && !c.Picture->isNull()) {
                // Stretch fills the box. Otherwise only the box's corner counts, and the picture
                // keeps its natural size: one as many pixels wide as ScreenDpi comes out 25.4 mm
                // wide.
                if (c.Stretch) painter.drawImage(r, *c.Picture);
                else
                    painter.drawImage(QRectF(r.topLeft(), QSizeF(c.Picture->width() * 25.4 / ScreenDpi * Units,
                                                                 c.Picture->height() * 25.4 / ScreenDpi * Units)),
                                      *c.Picture);
            }
            break;
        case TDrawKind::Shape: {
            QPen pen(Color(c.PenColor));
            pen.setWidthF(std::max(0.0, c.PenWidth) * 25.4 / ScreenDpi * Units);
            // Qt draws a pen of width 0 as a line one device pixel wide, so "no outline" has to be
            // asked for explicitly.
            painter.setPen(c.PenWidth > 0 ? pen : QPen(Qt::NoPen));
            painter.setBrush(c.BrushClear ? QBrush(Qt::NoBrush) : QBrush(Color(c.BrushColor)));
            switch (c.Shape) {
            case stRectangle:
                painter.drawRect(r);
                break;
            case stRoundRect:
                painter.drawRoundedRect(r, 2 * Units, 2 * Units);
                break;
            case stEllipse:
                painter.drawEllipse(r);
                break;
            case stHorizontalLine:
                // A line uses one edge of its box, the top one here and the left one for vertical
                // lines; the other dimension has no effect.
                painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
                break;
            case stVerticalLine:
                painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
                break;
            }
            break;
        }
        }
    }
    painter.restore();
}

void TRbReport::Print() {
    Generate();
    if (DeviceType == dtScreen) return;
    if (DeviceType == dtPDF) {
        if (TextFileName.empty()) throw EReportKitError("No file name given for the PDF device");
        QPdfWriter writer(QString::fromStdString(TextFileName));
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QSizeF(PageWidth, PageHeight), QPageSize::Millimeter));
        // Command positions already include the report's margins, so the device must add none.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QString::fromStdString(DocumentTitle));
        writer.setCreator("Thermion 7");
        PaintPages(this, writer, writer.resolution() / 25.4);
        return;
    }
    if (DeviceType != dtPrinter) throw EReportKitError("Unknown device \"" + DeviceType + "\"");
    // Works on a copy, so a choice made in the dialog leaves the report's own PrinterName as it
    // was.
    std::string printerName = PrinterName;
    if (ShowPrintDialog) {
        TPrintDialogHook hook;
        {
            std::lock_guard g(State().Lock);
            hook = State().DialogHook;
        }
        PrintDialogOK = hook ? hook(this, printerName) : DefaultPrintDialog(this, printerName);
        // Both results are stored before the close event, so its handler can read them; the event
        // also comes after a cancelled dialog.
        PrintDialogPrinter = PrintDialogOK ? printerName : std::string();
        if (OnPrintDialogClose) OnPrintDialogClose(this);
        if (!PrintDialogOK) return;
    }
    std::string file;
    {
        std::lock_guard g(State().Lock);
        // Looked up after the dialog, because the user may have picked another printer. With
        // neither a file nor a name, QPrinter stays on the system's default printer.
        auto it = State().FilePrinters.find(printerName);
        if (it != State().FilePrinters.end()) file = it->second;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!file.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file));
    } else if (!printerName.empty()) {
        printer.setPrinterName(QString::fromStdString(printerName));
    }
    printer.setDocName(QString::fromStdString(DocumentTitle));
    printer.setPageSize(QPageSize(QSizeF(PageWidth, PageHeight), QPageSize::Millimeter));
    // Puts the origin at the paper's corner instead of the printable area, matching the zero
    // margins of the PDF device.
    printer.setFullPage(true);
    PaintPages(this, printer, printer.resolution() / 25.4);
}

} // namespace ReportKit
