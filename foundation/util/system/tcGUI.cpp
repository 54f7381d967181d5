#include "foundation/util/system/tcGUI.h"

#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace BaseRuntime::tcGUI {

TPrintRect CalcPrintSize(std::int32_t bitmapWidth, std::int32_t bitmapHeight, TPrintScale scale,
                         std::int32_t printerPpiX, std::int32_t printerPpiY, std::int32_t screenPpiX,
                         std::int32_t screenPpiY, std::int32_t pageWidth, std::int32_t pageHeight) {
    if (bitmapWidth <= 0 || bitmapHeight <= 0) return {};
    auto muldiv = [](std::int64_t a, std::int64_t b, std::int64_t c) -> std::int32_t {
        if (c == 0) return 0;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(a * b / c, INT32_MIN, INT32_MAX));
    };
    switch (scale) {
    case poProportional:
        if (screenPpiX <= 0 || screenPpiY <= 0) return {};
        return {muldiv(bitmapWidth, printerPpiX, screenPpiX), muldiv(bitmapHeight, printerPpiY, screenPpiY)};
    case poPrintToFit: {
        const std::int32_t widthAtFullHeight = muldiv(bitmapWidth, pageHeight, bitmapHeight);
        if (widthAtFullHeight < pageWidth) return {widthAtFullHeight, pageHeight};
        return {pageWidth, muldiv(bitmapHeight, pageWidth, bitmapWidth)};
    }
    case poNone: break;
    }
    return {bitmapWidth, bitmapHeight};
}

void TGuiHost::MessageBeep(std::uint32_t sound) {
    char line[40];
    std::snprintf(line, sizeof line, "MessageBeep(0x%X)", static_cast<unsigned>(sound));
    Core::OutputDebugString(line);
}

void TGuiHost::Tone(std::int32_t hz, std::int32_t ms) {
    Core::OutputDebugString("Tone(" + std::to_string(hz) + " Hz, " + std::to_string(ms) + " ms)");
}

void THeadlessGuiHost::ProcessMessages() {
    if (Core::isMainThread()) Core::processPending();
}

namespace {

THeadlessGuiHost& Headless() {
    static THeadlessGuiHost host;
    return host;
}
TGuiHost* gHost = nullptr;

std::int32_t gBusyCount = 0;

// The pen-and-brush stack: 20 entries at start, doubled whenever it fills.
struct TPenBrushStack {
    TPenBrushStack() : Entries(20) {}
    std::vector<TPenBrush> Entries;
    std::int32_t Count = 0;
};
TPenBrushStack& Stack() {
    static TPenBrushStack stack;
    return stack;
}
[[maybe_unused]] const bool gStackMade = (Stack(), true); // made while the library loads

} // namespace

TGuiHost& GuiHost() { return gHost ? *gHost : Headless(); }

TGuiHost* SetGuiHost(TGuiHost* host) { return std::exchange(gHost, host); }

void IAmBusy() {
    ++gBusyCount;
    GuiHost().SetScreenCursor(crHourGlass);
    GuiHost().ProcessMessages();
}

void IAmNotBusy() {
    if (gBusyCount > 0) --gBusyCount;
    if (gBusyCount == 0) {
        GuiHost().SetScreenCursor(crDefault);
        GuiHost().ProcessMessages();
    }
}

void IAmReallyNotBusy() {
    gBusyCount = 0;
    GuiHost().SetScreenCursor(crDefault);
    GuiHost().ProcessMessages();
}

std::int32_t BusyCount() { return gBusyCount; }

void Idle(double seconds) {
    const Rtl::TDateTime until = Rtl::Now() + seconds / 86400.0;
    for (;;) {
        GuiHost().ProcessMessages();
        const double left = (until - Rtl::Now()) * 86400.0;
        if (left <= 0 || std::isnan(left)) break;
        // Waiting a little between rounds instead of spinning.
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.002)));
    }
}

void PushPenBrush(TUiCanvas* canvas) {
    TPenBrush entry;
    if (!GuiHost().GetPenBrush(canvas, entry)) entry = TPenBrush{};
    TPenBrushStack& s = Stack();
    if (s.Count == static_cast<std::int32_t>(s.Entries.size())) s.Entries.resize(s.Entries.size() * 2);
    s.Entries[static_cast<std::size_t>(s.Count++)] = entry;
}

void PopPenBrush(TUiCanvas* canvas) {
    TPenBrushStack& s = Stack();
    if (s.Count == 0) return;
    GuiHost().SetPenBrush(canvas, s.Entries[static_cast<std::size_t>(--s.Count)]);
}

std::int32_t PenBrushCount() { return Stack().Count; }
std::int32_t PenBrushCapacity() { return static_cast<std::int32_t>(Stack().Entries.size()); }

} // namespace BaseRuntime::tcGUI
