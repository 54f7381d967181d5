/*
 * Runs the GUI routines against real Qt objects and checks what Qt then reports. Each test gets
 * its own registered host through the fixture, which needs a QApplication to exist already.
 * Cursor, pen and window tests compare Qt's state directly, while the printing tests send the
 * host's printer to a PDF in a temporary directory and count its pages with the external pdfinfo
 * tool.
 */
#include "foundation/util/system/tcWindows.h"
#include "qt/gui/tcGUIQt.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace BaseRuntime::tcGUI;
using tcGUIQt::Canvas;

namespace {

// pdfinfo's answer for a field of the file ("Pages", "Page size"); run with an argument vector.
std::string PdfInfo(const std::string& file, const std::string& field) {
    QProcess p;
    p.start("pdfinfo", {QString::fromStdString(file)});
    // Also false when the program could not be started, so a machine without pdfinfo fails the
    // comparison with this text instead of an empty answer.
    if (!p.waitForFinished(10000)) return "<pdfinfo did not finish>";
    // The colon is part of the match, so "Page" does not match a "Pages:" line. For "Pages",
    // mid(6) skips the name and colon, and trimming leaves just the number.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QString::fromStdString(field) + ":")) return line.mid(int(field.size()) + 1).trimmed().toStdString();
    return {};
}

class QtGui : public ::testing::Test {
protected:
    // Built and destroyed with each test, so printer settings and the cursor flag do not carry
    // over to the next one.
    tcGUIQt::TQtGuiRegistration Gui;
};

} // namespace

TEST_F(QtGui, BusyCursorIsTheApplicationsOverrideCursor) {
    // Clears any busy count first, so the test starts from no override cursor.
    IAmReallyNotBusy();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    IAmBusy();
    IAmBusy();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Busy calls nest: after two of them, the first release must leave the hourglass up and the
    // second removes it. One release too many has to be harmless.
    IAmNotBusy();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    IAmNotBusy();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    IAmNotBusy();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    IAmBusy();
    IAmReallyNotBusy();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtGui, PenAndBrushOfAPainterAreSavedAndRestored) {
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    QPen pen(QColor(255, 0, 0));
    pen.setStyle(Qt::DashLine);
    pen.setWidth(3);
    painter.setPen(pen);
    painter.setBrush(QBrush(QColor(0, 0, 255), Qt::CrossPattern));
    PushPenBrush(Canvas(&painter));
    // Changes every saved property, so the checks below can pass only if the pop really restores
    // them.
    painter.setPen(QPen(Qt::green, 9, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    PopPenBrush(Canvas(&painter));
    EXPECT_EQ(painter.pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(painter.pen().style(), Qt::DashLine);
    EXPECT_EQ(painter.pen().width(), 3);
    EXPECT_EQ(painter.brush().color(), QColor(0, 0, 255));
    EXPECT_EQ(painter.brush().style(), Qt::CrossPattern);

    TPenBrush read;
    ASSERT_TRUE(Gui.Host().GetPenBrush(Canvas(&painter), read));
    // Red is in the low byte and blue in the third, so the red pen reads as 0x0000FF and the blue
    // brush as 0xFF0000.
    EXPECT_EQ(read, (TPenBrush{0x0000FF, psDash, 3, 0xFF0000, bsCross}));
    painter.end();
}

TEST_F(QtGui, FindsTopLevelWindowsByClass) {
    EXPECT_EQ(BaseRuntime::tcWindows::FindSingleForm("QMainWindow"), nullptr);
    // The window is never shown; hidden top-level widgets are found too.
    auto main = std::make_unique<QMainWindow>();
    EXPECT_EQ(tcGUIQt::Widget(BaseRuntime::tcWindows::FindSingleForm("QMainWindow")), main.get());
    EXPECT_NE(BaseRuntime::tcWindows::FindSingleForm("QWidget"), nullptr); // a descendant counts
    EXPECT_EQ(BaseRuntime::tcWindows::FindSingleForm("QDialog"), nullptr);
}

TEST_F(QtGui, PrintsAPictureToThePrinter) {
    QTemporaryDir dir;
    const std::string pdf = dir.filePath("print.pdf").toStdString();
    // This is the same printer object PrintBitmap reaches through the registered host, so the PDF
    // settings must be made before printing.
    QPrinter& printer = Gui.Host().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    BaseRuntime::tcWindows::PrintBitmap(tcGUIQt::Bitmap(&picture), poPrintToFit);
    // Read while the host is still alive, so the job must have been closed by PrintBitmap and not
    // by the host's destructor.
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
}

TEST_F(QtGui, ScreenDumpOfTheActiveWindow) {
    QWidget window;
    window.resize(120, 80);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    // Some platforms never activate a window, and then there is nothing to grab.
    if (!QApplication::activeWindow()) GTEST_SKIP() << "no active window on this platform";
    TUiBitmap* shot = Gui.Host().GrabScreen(true);
    ASSERT_NE(shot, nullptr);
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(Gui.Host().BitmapSize(shot, w, h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 80);
    // The grab belongs to the caller, so it is released through the host that made it.
    Gui.Host().FreeBitmap(shot);

    QTemporaryDir dir;
    const std::string pdf = dir.filePath("dump.pdf").toStdString();
    Gui.Host().Printer().setOutputFormat(QPrinter::PdfFormat);
    Gui.Host().Printer().setOutputFileName(QString::fromStdString(pdf));
    BaseRuntime::tcWindows::ScreenDump(true, poProportional);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
}
