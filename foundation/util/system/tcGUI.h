#pragma once
// Unit tcGUI: a nesting busy cursor, an idle wait that keeps the program's messages flowing, and a stack of pen
// and brush settings of canvases; and the host through which these and the window routines of tcWindows reach
// the toolkit.
//
// This library draws nothing itself. GUI programs register the Qt Widgets host (library tcGUIQt) at start;
// everything else gets the headless host: it keeps the cursor it was given, runs the main loop's pending calls
// when asked to process messages, and has no windows, canvases, pictures or printer.
//
// The routines belong to the main thread; the busy count and the stack are not locked.

#include <cstdint>
#include <string>
#include <vector>

namespace BaseRuntime::tcGUI {

// What only the registered host knows: a canvas to draw on, a window, a picture. The headless host has none.
class TUiCanvas;
class TUiWindow;
class TUiBitmap;

using TColor = std::int32_t; // 0x00BBGGRR
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle : std::uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

// One entry of the stack: what PushPenBrush saves of a canvas.
struct TPenBrush {
    TColor PenColor = clBlack;
    TPenStyle PenStyle = psSolid;
    std::int32_t PenWidth = 1;
    TColor BrushColor = clWhite;
    TBrushStyle BrushStyle = bsSolid;
    friend bool operator==(const TPenBrush&, const TPenBrush&) = default;
};

using TCursor = std::int32_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHourGlass = -11;

// How a picture is printed: its own size in printer pixels, scaled by the ratio of printer to screen resolution,
// or as large as the page allows.
enum TPrintScale : std::uint8_t { poNone, poProportional, poPrintToFit };

struct TPrintRect {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const TPrintRect&, const TPrintRect&) = default;
};

// The printed size of a picture. Proportional: its size times the printer's pixels per inch over the screen's;
// print to fit: full page height when that leaves the width within the page, else full page width, the other
// side scaled to keep the proportions; no scale: its own size. A picture or a resolution of 0 gives 0 x 0.
TPrintRect CalcPrintSize(std::int32_t bitmapWidth, std::int32_t bitmapHeight, TPrintScale scale,
                         std::int32_t printerPpiX, std::int32_t printerPpiY, std::int32_t screenPpiX,
                         std::int32_t screenPpiY, std::int32_t pageWidth, std::int32_t pageHeight);

// The printer as a document is begun on it.
struct TPrinterPage {
    std::int32_t PageWidth = 0; // in printer pixels
    std::int32_t PageHeight = 0;
    std::int32_t PixelsPerInchX = 0;
    std::int32_t PixelsPerInchY = 0;
};

// What a toolkit does for the routines. Every call comes from the main thread.
class TGuiHost {
public:
    virtual ~TGuiHost() = default;

    virtual TCursor ScreenCursor() = 0;
    virtual void SetScreenCursor(TCursor cursor) = 0;
    // Runs what is waiting: the toolkit's events and the main loop's pending calls.
    virtual void ProcessMessages() = 0;

    // The canvas's pen and brush; false when the host has no such canvas.
    virtual bool GetPenBrush(TUiCanvas* canvas, TPenBrush& value) = 0;
    virtual void SetPenBrush(TUiCanvas* canvas, const TPenBrush& value) = 0;

    // The first window of the application that is of the class or a descendant; null when none.
    virtual TUiWindow* FindSingleForm(const std::string& className) = 0;

    // The active window's client area (repainted, on a white picture of its size) or the whole desktop; null
    // when there is nothing to take. The caller frees it with FreeBitmap.
    virtual TUiBitmap* GrabScreen(bool activeFormOnly) = 0;
    virtual void FreeBitmap(TUiBitmap* bitmap) = 0;
    // False for a null picture.
    virtual bool BitmapSize(TUiBitmap* bitmap, std::int32_t& width, std::int32_t& height) = 0;
    virtual void ScreenPixelsPerInch(std::int32_t& x, std::int32_t& y) = 0;
    // Begins a document on the printer; false when there is no printer to print on.
    virtual bool BeginPrint(TPrinterPage& page) = 0;
    // Draws the picture stretched into (0, 0, width, height) of the current page.
    virtual void StretchDraw(TUiBitmap* bitmap, std::int32_t width, std::int32_t height) = 0;
    virtual void EndPrint() = 0;

    // The model's user-interface routines. A host without the window or the printer keeps the defaults.
    // Tab stops of a rich text edit, in pixels; false when the host has no such edit.
    virtual bool GetTabStops(TUiWindow* edit, std::vector<std::int32_t>& tabs) { return false; }
    virtual void SetTabStops(TUiWindow* edit, const std::vector<std::int32_t>& tabs) {}
    // Whether the window lays out its children (a scrolling window also sizes its range to them).
    virtual bool GetChildAlignment(TUiWindow* window) { return false; }
    virtual void SetChildAlignment(TUiWindow* window, bool enabled) {}
    // The icon drawn on a new 24-bit picture of its size, the surfaces connected to the top-left and the
    // bottom-right pixel that have that pixel's colour filled with lime (0x00FF00); null for no icon. The
    // caller frees it with FreeBitmap.
    virtual TUiBitmap* IconToImage(TUiBitmap* icon) { return nullptr; }
    // Sounds. The sound is the message-box kind of the beep (0 the default sound, 0x10 the error sound, 0x30
    // the warning, 0x40 the information, 0xFFFFFFFF a plain beep); a tone is a frequency in hertz for a time in
    // milliseconds. A host without a speaker writes a debug-output line, so that code beeping on a machine
    // without sound can still be followed.
    virtual void MessageBeep(std::uint32_t sound);
    virtual void Tone(std::int32_t hz, std::int32_t ms);
    // Whether the named printer can be opened; else false and the reason.
    virtual bool CanOpenPrinter(const std::string& printerName, std::string& error) {
        error = "There is no display, so no printer can be opened.";
        return false;
    }
};

// The host for programs and tests without a display.
class THeadlessGuiHost : public TGuiHost {
public:
    TCursor ScreenCursor() override { return FCursor; }
    void SetScreenCursor(TCursor cursor) override { FCursor = cursor; }
    void ProcessMessages() override;
    bool GetPenBrush(TUiCanvas*, TPenBrush&) override { return false; }
    void SetPenBrush(TUiCanvas*, const TPenBrush&) override {}
    TUiWindow* FindSingleForm(const std::string&) override { return nullptr; }
    TUiBitmap* GrabScreen(bool) override { return nullptr; }
    void FreeBitmap(TUiBitmap*) override {}
    bool BitmapSize(TUiBitmap*, std::int32_t&, std::int32_t&) override { return false; }
    void ScreenPixelsPerInch(std::int32_t& x, std::int32_t& y) override { x = y = 96; }
    bool BeginPrint(TPrinterPage&) override { return false; }
    void StretchDraw(TUiBitmap*, std::int32_t, std::int32_t) override {}
    void EndPrint() override {}

private:
    TCursor FCursor = crDefault;
};

// The registered host, or the built-in headless one when none is.
TGuiHost& GuiHost();
// Registers a host (null goes back to the headless one) and returns the one registered before (null for the
// built-in one). The caller keeps the host alive while it is registered.
TGuiHost* SetGuiHost(TGuiHost* host);

class TGuiHostRegistration {
public:
    explicit TGuiHostRegistration(TGuiHost* host) : FPrevious(SetGuiHost(host)) {}
    ~TGuiHostRegistration() { SetGuiHost(FPrevious); }
    TGuiHostRegistration(const TGuiHostRegistration&) = delete;
    TGuiHostRegistration& operator=(const TGuiHostRegistration&) = delete;

private:
    TGuiHost* FPrevious;
};

// ---- The routines

// BusyCount + 1, the hourglass, messages processed.
void IAmBusy();
// BusyCount - 1 (never below 0); at 0 the default cursor and messages processed.
void IAmNotBusy();
// BusyCount 0, the default cursor, messages processed.
void IAmReallyNotBusy();
std::int32_t BusyCount();
// Processes messages until Seconds have passed.
void Idle(double seconds);

// Saves the canvas's pen colour, style and width and brush colour and style (the defaults for a canvas the host
// does not know).
void PushPenBrush(TUiCanvas* canvas);
// Restores the settings saved last; an empty stack leaves the canvas as it is.
void PopPenBrush(TUiCanvas* canvas);
// The entries on the stack and the room it has (20 at start, doubled whenever it fills).
std::int32_t PenBrushCount();
std::int32_t PenBrushCapacity();

} // namespace BaseRuntime::tcGUI
