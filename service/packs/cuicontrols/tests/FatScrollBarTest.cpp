// The fat scroll bar: setter and geometry rules, held arrows on the timer, dragging, states and pixels.
#include "service/packs/cuicontrols/FatScrollBar.h"

#include "service/packs/cuicontrols/tests/Shots.h"
#include "platform/rtl/SysUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

using namespace CUIControls;
using namespace UiKit;
using CUIControlsTest::Shoot;

namespace {

// Checks the fat scroll bar's defaults, geometry and setters directly, and its behaviour through
// synthetic mouse events sent straight to the widget. Press, Move and Release all go through Send;
// a test has to send them in a sensible order itself, since no real pointer stands behind them.
// WaitFor serves the event loop so that the bar's timer can tick. On the default bar of 150 by 18
// pixels each arrow takes 18 pixels and the scroller starts at 18, which explains most pointer
// positions used.
void Send(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF local(x, y);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// Qt counts the button just pressed among the held ones, but no longer counts it on release, hence
// the different last arguments here and in Release.
void Press(QWidget* w, int x, int y) { Send(w, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton); }
// A move has no button of its own; the held state alone tells dragging from hovering.
void Move(QWidget* w, int x, int y, bool held) {
    Send(w, QEvent::MouseMove, x, y, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton);
}
void Release(QWidget* w, int x, int y) { Send(w, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton); }

// Serves the main loop until the condition holds or the time-out passes.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before any event is served, so one that already holds returns at
    // once. Each round serves events for at most about 5 ms, which keeps the time-out check
    // frequent.
    while (!condition()) {
        if (t.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

TEST(FatScrollBarTest, ConstructionAndGeometry) {
    TFatScrollBar bar;
    EXPECT_EQ(bar.Width(), 150);
    EXPECT_EQ(bar.Height(), 18);
    EXPECT_EQ(bar.Kind(), sbHorizontal);
    EXPECT_EQ(bar.ArrowWidth(), 18);
    EXPECT_EQ(bar.ArrowStretch(), 35);
    EXPECT_EQ(bar.ScrollerWidth(), 18);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.SmallChange(), 1);
    EXPECT_EQ(bar.LargeChange(), 5);
    EXPECT_EQ(bar.GetInterval(), 75);
    EXPECT_FALSE(bar.TimerRunning());
    EXPECT_EQ(bar.StyleArrowButton()->Fill()->Color(asCold), clBtnFace);
    EXPECT_EQ(bar.StyleTrack()->Fill()->Color(asCold), clWindow);
    EXPECT_EQ(bar.StyleScroller()->Fill()->Color(asDown), clWindowText);
    EXPECT_EQ(bar.StyleArrow()->Border()->Color(asHot), clWindow);
    EXPECT_EQ(bar.StyleTrack()->Border()->Style(asDown), bsSolid);
    // The tip comes first, at half height, and the base stands at x 12 from y 6 to 12. The right
    // arrow mirrors this, moved by 150 - 18 = 132.
    const auto& left = bar.Triangle(0);
    EXPECT_EQ(left[0], std::make_pair(6, 9));
    EXPECT_EQ(left[1], std::make_pair(12, 6));
    EXPECT_EQ(left[2], std::make_pair(12, 12));
    const auto& right = bar.Triangle(1);
    EXPECT_EQ(right[0], std::make_pair(12 + 132, 9));
    EXPECT_EQ(right[1], std::make_pair(6 + 132, 6));
    EXPECT_EQ(bar.AreaRect(saArrowUp), (TEdges{132, 0, 150, 18}));
    // At position 0 the scroller touches the left arrow, so the track below it has no width and
    // the track above it takes all the rest, 36 to 132.
    EXPECT_EQ(bar.AreaRect(saScroller), (TEdges{18, 0, 36, 18}));
    EXPECT_EQ(bar.AreaRect(saTrackDown).Width(), 0);
    EXPECT_EQ(bar.AreaRect(saTrackUp), (TEdges{36, 0, 132, 18}));
    bar.SetPosition(50); // (132 - 18 - 18) * 50% = 48
    EXPECT_EQ(bar.AreaRect(saScroller).Left, 18 + 48);
    int l, t, across, along;
    bar.GetScrollerInfo(l, t, across, along);
    // 18 for the arrow plus the offset of 48.
    EXPECT_EQ(l, 66);
    EXPECT_EQ(across, 18);
    EXPECT_EQ(along, 18);
    // The offset does not subtract Min: with Min 20 and Position 20 the scroller stands a fifth along.
    bar.SetMin(20);
    bar.SetPosition(20);
    // The free way is 96 pixels, so 19.2 rounds to 19 and the scroller starts at 37.
    EXPECT_EQ(bar.AreaRect(saScroller).Left, 18 + static_cast<int>(Rtl::RoundHalfEven(96 * 0.2)));
    // Vertical.
    bar.SetKind(sbVertical);
    bar.SetBounds(0, 0, 20, 200);
    EXPECT_EQ(bar.AreaRect(saArrowUp), (TEdges{0, 182, 20, 200}));
    EXPECT_EQ(bar.Triangle(0)[0], std::make_pair(10, 6));
    // The way is now 200 - 3 * 18 = 146 pixels; 29.2 rounds to 29, which puts the top at 47.
    EXPECT_EQ(bar.AreaRect(saScroller).Top, 18 + static_cast<int>(Rtl::RoundHalfEven(146 * 0.2)));
}

TEST(FatScrollBarTest, SetterRules) {
    TFatScrollBar bar;
    int changes = 0;
    bar.OnChange = [&](Rtl::TObject*) { ++changes; };
    // Sizes are pulled into range, here 1 to 100, unlike the numeric limits further down, which
    // ignore a bad value.
    bar.SetArrowStretch(0);
    EXPECT_EQ(bar.ArrowStretch(), 1);
    bar.SetArrowStretch(150);
    EXPECT_EQ(bar.ArrowStretch(), 100);
    bar.SetArrowWidth(200);
    // At most half the length, 150 / 2, so that the two arrows cannot overlap; at least 2.
    EXPECT_EQ(bar.ArrowWidth(), 75);
    bar.SetArrowWidth(1);
    EXPECT_EQ(bar.ArrowWidth(), 2);
    bar.SetArrowWidth(18);
    bar.SetScrollerWidth(500);
    // Both arrows and one pixel of track stay free, giving 113.
    EXPECT_EQ(bar.ScrollerWidth(), 150 - 36 - 1);
    bar.SetScrollerWidth(0);
    EXPECT_EQ(bar.ScrollerWidth(), 2);
    bar.SetPosition(80);
    EXPECT_EQ(changes, 1);
    bar.SetMax(50);
    EXPECT_EQ(bar.Max(), 50);
    // Lowering Max neither moves a position now beyond it nor reports a change.
    EXPECT_EQ(bar.Position(), 80);
    bar.SetMax(-1);
    EXPECT_EQ(bar.Max(), 50);
    bar.SetMin(60);
    EXPECT_EQ(bar.Min(), 0);
    bar.SetMin(-1);
    EXPECT_EQ(bar.Min(), 0);
    bar.SetMin(10);
    bar.SetMax(5);
    // Min is 10, so a Max of 5 is ignored.
    EXPECT_EQ(bar.Max(), 50);
    bar.SetPosition(51);
    bar.SetPosition(9);
    // With the range 10 to 50 both 51 and 9 are refused, and OnChange stays silent.
    EXPECT_EQ(bar.Position(), 80);
    EXPECT_EQ(changes, 1);
    bar.SetSmallChange(5);
    // SmallChange must stay below LargeChange, which is 5, so 5 is refused and 4 accepted.
    EXPECT_EQ(bar.SmallChange(), 1);
    bar.SetSmallChange(4);
    EXPECT_EQ(bar.SmallChange(), 4);
    // Lowered first to make room: LargeChange may equal SmallChange but not go below it.
    bar.SetSmallChange(1);
    bar.SetLargeChange(1);
    EXPECT_EQ(bar.LargeChange(), 1);
    bar.SetLargeChange(0);
    EXPECT_EQ(bar.LargeChange(), 1);
    bar.SetInterval(0);
    bar.SetInterval(10000);
    // Only 1 to 9999 is accepted; 0 and 10000 leave the old interval.
    EXPECT_EQ(bar.GetInterval(), 75);
    bar.SetInterval(9999);
    EXPECT_EQ(bar.GetInterval(), 9999);
    bar.SetInterval(1);
    EXPECT_EQ(bar.GetInterval(), 1);
    // Style changes tell the owner (patterns on every call).
    int styleChanges = 0;
    bar.StyleTrack()->OnChange = [&] { ++styleChanges; };
    bar.StyleTrack()->Fill()->SetColor(asHot, clRed);
    bar.StyleTrack()->Fill()->SetColor(asHot, clRed);
    TBitmap pattern;
    pattern.SetSize(2, 2, clRed);
    bar.StyleTrack()->Border()->SetPattern(asCold, &pattern);
    bar.StyleTrack()->Border()->SetPattern(asCold, &pattern);
    // The repeated colour counts once, the repeated pattern twice: 1 + 2 = 3.
    EXPECT_EQ(styleChanges, 3);
    // The style keeps its own copy of the bitmap, so the caller's may go away.
    EXPECT_NE(bar.StyleTrack()->Border()->Pattern(asCold), &pattern);
    EXPECT_EQ(bar.StyleTrack()->Border()->Pattern(asCold)->Pixel(1, 1), clRed);
    const TStateStyle hot = TFatScrollBar::GetStyleByState(asHot, bar.StyleTrack());
    EXPECT_EQ(hot.FillColor, clRed);
    EXPECT_EQ(hot.BorderColor, clBtnShadow);
}

TEST(FatScrollBarTest, HeldArrowStepsOnTheTimer) {
    TPanel host;
    host.SetBounds(0, 0, 200, 40);
    auto* bar = Rtl::New<TFatScrollBar>(&host);
    bar->SetParent(&host);
    // A short range lets the arrow reach its end after four steps of 1.
    bar->SetMax(4);
    QWidget* w = bar->Widget();
    std::vector<qint64> stepTimes;
    QElapsedTimer clock;
    bar->OnChange = [&](Rtl::TObject*) { stepTimes.push_back(clock.elapsed()); };
    // Started before the press, so the recorded times include the wait for the first tick.
    clock.start();
    Press(w, 140, 9); // saArrowUp
    EXPECT_EQ(bar->AreaState(saArrowUp), asDown);
    EXPECT_EQ(bar->PressedArea(), saArrowUp);
    EXPECT_TRUE(bar->TimerRunning());
    EXPECT_EQ(bar->Position(), 0); // the first step comes with the first tick
    ASSERT_TRUE(WaitFor([&] { return bar->Position() == 4; }));
    ASSERT_EQ(stepTimes.size(), 4u);
    // One interval is 75 ms; the slack of 5 ms here and 20 ms over four steps allows for timer
    // inaccuracy.
    EXPECT_GE(stepTimes[0], 70);
    EXPECT_GE(stepTimes[3], 4 * 75 - 20);
    // At Max the held arrow changes nothing more; the pointer leaving the arrow stops the timer.
    Move(w, 80, 9, true);
    EXPECT_EQ(bar->AreaState(saArrowUp), asCold);
    // The timer need not stop with the move itself, so the test waits for it.
    ASSERT_TRUE(WaitFor([&] { return !bar->TimerRunning(); }));
    // Release outside the pressed area: that area cold, the timer stopped.
    bar->SetPosition(0);
    // The position went back to 0, which gives the arrow room to step again.
    Press(w, 140, 9);
    EXPECT_TRUE(bar->TimerRunning());
    Release(w, 80, 9);
    EXPECT_FALSE(bar->TimerRunning());
    EXPECT_EQ(bar->AreaState(saArrowUp), asCold);
    // The pointer was released over the track at x 80, so that area turns hot while the arrow
    // cools.
    EXPECT_EQ(bar->AreaState(saTrackUp), asHot);
    // The track pages by LargeChange.
    bar->SetMax(100);
    Release(w, 140, 9);
    Press(w, 100, 9); // saTrackUp
    ASSERT_TRUE(WaitFor([&] { return bar->Position() >= 10; }));
    // More than two ticks may pass before the wait ends, so only the multiple of 5 is fixed, not
    // the position.
    EXPECT_EQ(bar->Position() % 5, 0);
    Release(w, 100, 9);
    EXPECT_FALSE(bar->TimerRunning());
}

TEST(FatScrollBarTest, DragClampsAndStatesFollowThePointer) {
    TFatScrollBar bar;
    QWidget* w = bar.Widget();
    int in = 0, out = 0;
    bar.OnMouseIn = [&](Rtl::TObject*) { ++in; };
    bar.OnMouseOut = [&](Rtl::TObject*) { ++out; };
    // The scroller covers x 18 to 36 at position 0, so 25 is inside it.
    Move(w, 25, 9, false);
    EXPECT_EQ(bar.AreaState(saScroller), asHot);
    EXPECT_EQ(bar.AreaState(saArrowDown), asCold);
    Press(w, 25, 9); // 7 pixels into the scroller
    EXPECT_EQ(bar.AreaState(saScroller), asDown);
    // The scroller is dragged, not repeated, so it needs no timer.
    EXPECT_FALSE(bar.TimerRunning());
    // p = (x - 18 - 7) / 96 * 100
    Move(w, 25 + 48, 9, true);
    EXPECT_EQ(bar.Position(), 50);
    Move(w, 25 + 96, 9, true);
    EXPECT_EQ(bar.Position(), 100);
    Move(w, 25 + 86, 9, true);
    const int last = bar.Position();
    // 86 / 96 is 89.58 percent, which rounds to 90. An odd value makes it visible below that the
    // position is kept and not moved to an end.
    EXPECT_EQ(last, static_cast<int>(Rtl::RoundHalfEven(86 / 96.0 * 100)));
    Move(w, 400, 9, true); // beyond the end: ignored
    EXPECT_EQ(bar.Position(), last);
    Move(w, -100, 9, true);
    EXPECT_EQ(bar.Position(), last);
    Release(w, 400, 9);
    // The pressed area is still remembered after the release; only its state goes back to cold.
    EXPECT_EQ(bar.PressedArea(), saScroller); // released outside it
    EXPECT_EQ(bar.AreaState(saScroller), asCold);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
    EXPECT_EQ(out, 1);
    // The loop relies on the areas being consecutive enumerators from saArrowDown to saScroller.
    for (int a = saArrowDown; a <= saScroller; ++a) EXPECT_EQ(bar.AreaState(static_cast<TScrollbarArea>(a)), asCold);
    // No enter event was sent, and moves alone do not raise OnMouseIn.
    EXPECT_EQ(in, 0);
}

TEST(FatScrollBarTest, PaintedAreasPixelsAndScreenshots) {
    TFatScrollBar bar;
    // Puts the scroller at x 66 to 84, so 66 hits its frame, 70 its inside and 40 the track.
    bar.SetPosition(50);
    QImage img = bar.Widget()->grab().toImage();
    EXPECT_EQ(img.pixelColor(2, 2), ToQColor(clBtnFace));       // arrow button fill
    EXPECT_EQ(img.pixelColor(0, 5), ToQColor(clBtnShadow));     // its one-pixel frame
    EXPECT_EQ(img.pixelColor(10, 9), ToQColor(clWindowText));   // inside the arrow triangle
    EXPECT_EQ(img.pixelColor(40, 9), ToQColor(clWindow));       // track
    EXPECT_EQ(img.pixelColor(70, 9), ToQColor(clBtnFace));      // scroller
    EXPECT_EQ(img.pixelColor(66, 9), ToQColor(clBtnShadow));    // scroller frame
    Shoot(bar.Widget(), "fatscrollbar-cold");
    Move(bar.Widget(), 70, 9, false);
    img = bar.Widget()->grab().toImage();
    EXPECT_EQ(img.pixelColor(70, 9), ToQColor(clBtnShadow)); // hot scroller
    Shoot(bar.Widget(), "fatscrollbar-hot");
    Press(bar.Widget(), 70, 9);
    img = bar.Widget()->grab().toImage();
    EXPECT_EQ(img.pixelColor(70, 9), ToQColor(clWindowText)); // down
    // Pressing changes the frame too, from the shadow colour to the window colour.
    EXPECT_EQ(img.pixelColor(66, 9), ToQColor(clWindow));
    Shoot(bar.Widget(), "fatscrollbar-down");
    Release(bar.Widget(), 70, 9);
    // A pattern fills instead of the colour.
    TBitmap pattern;
    pattern.SetSize(2, 2, clRed);
    bar.StyleTrack()->Fill()->SetPattern(asCold, &pattern);
    img = bar.Widget()->grab().toImage();
    // The pointer was last over the scroller, so the track is cold and uses the pattern set for
    // that state.
    EXPECT_EQ(img.pixelColor(40, 9), ToQColor(clRed));
    bar.SetKind(sbVertical);
    bar.SetBounds(0, 0, 24, 160);
    Shoot(bar.Widget(), "fatscrollbar-vertical");
    img = bar.Widget()->grab().toImage();
    // The bar is 24 wide, so x 12 is the middle of the triangle.
    EXPECT_EQ(img.pixelColor(12, 10), ToQColor(clWindowText)); // the upper arrow's triangle
}
