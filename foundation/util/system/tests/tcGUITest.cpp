/*
 * Checks the busy cursor, beeps, the idle wait and the pen-and-brush stack through a host object
 * that stands in for a screen. Three tests register a recording host for their own scope, and the
 * other two work on the default headless one. The busy counter and the stack are reached through
 * free functions that take no host, so the nesting test and the stack test first bring them to
 * zero.
 */
#include "foundation/util/system/tcGUI.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace BaseRuntime::tcGUI;

namespace {

// A host whose canvases are pen-and-brush records, and which counts the message rounds.
class TRecordingHost : public THeadlessGuiHost {
public:
    void ProcessMessages() override {
        ++Rounds;
        THeadlessGuiHost::ProcessMessages();
    }
    bool GetPenBrush(TUiCanvas* canvas, TPenBrush& value) override {
        if (!canvas) return false;
        // The canvas pointer is really the address of a TPenBrush, as made by CanvasOf; any other
        // non-null pointer would be misread here.
        value = *reinterpret_cast<TPenBrush*>(canvas);
        return true;
    }
    void SetPenBrush(TUiCanvas* canvas, const TPenBrush& value) override {
        if (canvas) *reinterpret_cast<TPenBrush*>(canvas) = value;
    }
    int Rounds = 0;
};

// The settings must stay alive while the returned pointer is in use, as nothing is copied.
TUiCanvas* CanvasOf(TPenBrush& settings) { return reinterpret_cast<TUiCanvas*>(&settings); }

} // namespace

TEST(tcGUI, BusyCursorNests) {
    TRecordingHost host;
    TGuiHostRegistration reg(&host);
    IAmReallyNotBusy();
    IAmBusy();
    IAmBusy();
    EXPECT_EQ(BusyCount(), 2);
    EXPECT_EQ(host.ScreenCursor(), crHourGlass);
    IAmNotBusy();
    EXPECT_EQ(host.ScreenCursor(), crHourGlass); // still busy
    IAmNotBusy();
    EXPECT_EQ(host.ScreenCursor(), crDefault);
    EXPECT_EQ(BusyCount(), 0);
    host.SetScreenCursor(-99);
    const int rounds = host.Rounds;
    IAmNotBusy(); // changes nothing but processes the messages
    EXPECT_EQ(BusyCount(), 0);
    IAmBusy();
    IAmBusy();
    // Drops both levels at once, where IAmNotBusy would take two calls.
    IAmReallyNotBusy();
    EXPECT_EQ(BusyCount(), 0);
    EXPECT_EQ(host.ScreenCursor(), crDefault);
    EXPECT_GT(host.Rounds, rounds);
}

TEST(tcGUI, HeadlessHostIsTheDefault) {
    EXPECT_NE(dynamic_cast<THeadlessGuiHost*>(&GuiHost()), nullptr);
    IAmBusy();
    EXPECT_EQ(GuiHost().ScreenCursor(), crHourGlass);
    IAmReallyNotBusy();
    EXPECT_EQ(GuiHost().ScreenCursor(), crDefault);
}

TEST(tcGUI, WithoutASpeakerBeepsAndTonesBecomeDebugLines) {
    TnTest::TTraceCapture trace;
    GuiHost().MessageBeep(0x30);
    GuiHost().MessageBeep(0xFFFFFFFF);
    GuiHost().Tone(880, 150);
    EXPECT_EQ(trace.Get(), (std::vector<std::string>{"MessageBeep(0x30)", "MessageBeep(0xFFFFFFFF)",
                                                     "Tone(880 Hz, 150 ms)"}));
}

TEST(tcGUI, IdleKeepsTheMainLoopRunning) {
    ASSERT_TRUE(Core::isMainThread());
    TRecordingHost host;
    TGuiHostRegistration reg(&host);
    bool ran = false;
    // The lambda writes to a local by reference, so it has to run before the test ends; Idle gives
    // it the chance.
    Core::post([&] { ran = true; });
    const auto start = std::chrono::steady_clock::now();
    Idle(0.05);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(ran);
    // A little under the 50 ms asked for, to leave room for timer rounding.
    EXPECT_GE(waited, std::chrono::milliseconds(45));
    EXPECT_GT(host.Rounds, 1);
    Idle(0); // one round, no wait
    Idle(-1);
}

TEST(tcGUI, PenAndBrushStack) {
    TRecordingHost host;
    TGuiHostRegistration reg(&host);
    while (PenBrushCount() > 0) PopPenBrush(nullptr);
    EXPECT_GE(PenBrushCapacity(), 20);

    TPenBrush canvas{0x0000FF, psDash, 3, 0x00FF00, bsCross};
    const TPenBrush saved = canvas;
    // Push reads the settings through the host's GetPenBrush, and Pop writes them back through
    // SetPenBrush, so the overwritten record must match again.
    PushPenBrush(CanvasOf(canvas));
    canvas = TPenBrush{0x123456, psClear, 7, 0x654321, bsClear};
    PopPenBrush(CanvasOf(canvas));
    EXPECT_EQ(canvas, saved);
    EXPECT_EQ(PenBrushCount(), 0);
    PopPenBrush(CanvasOf(canvas)); // empty: unchanged
    EXPECT_EQ(canvas, saved);

    // The stack grows by doubling and gives the entries back last first.
    const int start = PenBrushCapacity();
    // Five entries past the capacity force exactly one doubling: with 20 places, 25 entries lead
    // to 40.
    for (int i = 0; i < start + 5; ++i) {
        canvas.PenWidth = i;
        PushPenBrush(CanvasOf(canvas));
    }
    EXPECT_EQ(PenBrushCapacity(), start * 2);
    for (int i = start + 4; i >= 0; --i) {
        PopPenBrush(CanvasOf(canvas));
        ASSERT_EQ(canvas.PenWidth, i);
    }
    // A canvas the host does not know saves the defaults and is left alone.
    PushPenBrush(nullptr);
    // GetPenBrush returns false for the null canvas, so defaults were pushed; popping them into a
    // real canvas makes them visible.
    PopPenBrush(CanvasOf(canvas));
    EXPECT_EQ(canvas, TPenBrush{});
}
