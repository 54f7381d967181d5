/*
 * Gives window tests their pictures, event pumping and a PDF round trip; PdfText needs the
 * pdftotext program on the search path.
 */
#include "service/framework/testsupport/ViewsTestSupport.h"

#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/Controls.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QDir>
#include <QWidget>

namespace ViewsTest {

void Shot(UiKit::TControl& control, const char* name) {
    QDir().mkpath(QStringLiteral("screenshots/framework"));
    control.Widget()->grab().save(QStringLiteral("screenshots/framework/%1.png").arg(QString::fromLatin1(name)));
}

void Pump() {
    // One round may queue work for the other loop, so a single pass could leave some undone.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        Core::processPending();
    }
}

void PrintToPdf(const std::string& file, const std::string& text) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    // Declared after the printer, so it is destroyed first and ends the page while the printer
    // still exists.
    QPainter painter(&printer);
    painter.drawText(QPointF(100, 200), QString::fromStdString(text));
}

std::string PdfText(const std::string& file) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QString::fromStdString(file), QStringLiteral("-")});
    // A program that does not start or takes over 10 seconds gives an empty text.
    if (!pdftotext.waitForFinished(10000)) return {};
    return pdftotext.readAllStandardOutput().trimmed().toStdString();
}

} // namespace ViewsTest
