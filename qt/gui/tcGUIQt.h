#pragma once
// The Qt Widgets host of the utility library's GUI routines. A GUI program registers it right after making its
// QApplication:
//
//     QApplication app(argc, argv);
//     tcGUIQt::TQtGuiRegistration gui;
//
// and from then on the busy cursor, the pen-and-brush stack, FindSingleForm, ScreenDump and PrintBitmap work on
// real windows, painters and the printer.

#include "foundation/util/system/tcGUI.h"

#include <memory>

class QImage;
class QObject;
class QPainter;
class QPrinter;
class QWidget;

namespace tcGUIQt {

using BaseRuntime::tcGUI::TUiBitmap;
using BaseRuntime::tcGUI::TUiCanvas;
using BaseRuntime::tcGUI::TUiWindow;

// The host's canvases are painters, its windows widgets, its pictures images.
inline QPainter* Painter(TUiCanvas* canvas) { return reinterpret_cast<QPainter*>(canvas); }
inline TUiCanvas* Canvas(QPainter* painter) { return reinterpret_cast<TUiCanvas*>(painter); }
inline QWidget* Widget(TUiWindow* window) { return reinterpret_cast<QWidget*>(window); }
inline TUiWindow* Window(QWidget* widget) { return reinterpret_cast<TUiWindow*>(widget); }
inline QImage* Image(TUiBitmap* bitmap) { return reinterpret_cast<QImage*>(bitmap); }
inline TUiBitmap* Bitmap(QImage* image) { return reinterpret_cast<TUiBitmap*>(image); }

class TQtGuiHost : public BaseRuntime::tcGUI::TGuiHost {
public:
    using TCursor = BaseRuntime::tcGUI::TCursor;
    using TPenBrush = BaseRuntime::tcGUI::TPenBrush;
    using TPrinterPage = BaseRuntime::tcGUI::TPrinterPage;

    // Needs the QApplication.
    TQtGuiHost();
    ~TQtGuiHost() override;

    TCursor ScreenCursor() override { return FCursor; }
    // The hourglass as the application's override cursor; the default cursor removes it.
    void SetScreenCursor(TCursor cursor) override;
    // The application's pending events and the main loop's pending calls.
    void ProcessMessages() override;
    bool GetPenBrush(TUiCanvas* canvas, TPenBrush& value) override;
    void SetPenBrush(TUiCanvas* canvas, const TPenBrush& value) override;
    // The first top-level widget that inherits the class (by Qt class name, for example "QMainWindow").
    TUiWindow* FindSingleForm(const std::string& className) override;
    TUiBitmap* GrabScreen(bool activeFormOnly) override;
    void FreeBitmap(TUiBitmap* bitmap) override;
    bool BitmapSize(TUiBitmap* bitmap, std::int32_t& width, std::int32_t& height) override;
    void ScreenPixelsPerInch(std::int32_t& x, std::int32_t& y) override;
    bool BeginPrint(TPrinterPage& page) override;
    void StretchDraw(TUiBitmap* bitmap, std::int32_t width, std::int32_t height) override;
    void EndPrint() override;
    // Tab stops of a QTextEdit's document; alignment is the widget's layout (and a QScrollArea's resizing);
    // pictures are QImages; printers are the system's print queues.
    bool GetTabStops(TUiWindow* edit, std::vector<std::int32_t>& tabs) override;
    void SetTabStops(TUiWindow* edit, const std::vector<std::int32_t>& tabs) override;
    bool GetChildAlignment(TUiWindow* window) override;
    void SetChildAlignment(TUiWindow* window, bool enabled) override;
    TUiBitmap* IconToImage(TUiBitmap* icon) override;
    bool CanOpenPrinter(const std::string& printerName, std::string& error) override;
    // The toolkit's one beep for every sound and tone: there is no audio library behind it.
    void MessageBeep(std::uint32_t sound) override;
    void Tone(std::int32_t hz, std::int32_t ms) override;

    // The printer the routines print on (the system's default at first); a program may set it up, for example
    // to write a PDF file.
    QPrinter& Printer();

private:
    TCursor FCursor = BaseRuntime::tcGUI::crDefault;
    bool FCursorOverridden = false;
    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<QPainter> FPrintPainter;
};

// Registers a Qt host for its own lifetime.
class TQtGuiRegistration {
public:
    TQtGuiRegistration() : FRegistration(&FHost) {}
    TQtGuiHost& Host() { return FHost; }

private:
    TQtGuiHost FHost;
    BaseRuntime::tcGUI::TGuiHostRegistration FRegistration;
};

} // namespace tcGUIQt
