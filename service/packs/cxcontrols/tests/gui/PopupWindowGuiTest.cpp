/*
 * Tests the lamp and the popup window by sending Qt events straight to widgets and reading back
 * pixels, geometry, window flags and event counters. The popup tests share a fixture with a shown
 * form, a hidden client panel on it and a popup window that borrows this panel while it is open.
 * Clicks and keys meant for other widgets matter too, because the popup watches them through the
 * application's message hook. That hook belongs to the whole process, so the fixture ends it
 * before and after each test.
 */
#include "service/packs/cxcontrols/ApplicationMessageHook.h"
#include "service/packs/cxcontrols/CXPopupWindow.h"
#include "service/packs/cxcontrols/CxLED.h"

#include "platform/ui/uikit/Controls.h"
#include "qt/apphost/AppHostQt.h"
#include "service/packs/cxcontrols/tests/gui/CxGuiTestAids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace PopupWindowGuiTests {

using namespace CXControls;

using namespace CxGuiTestAids;

// A press and a release at a point of the widget.
void Release(QWidget* w, QPoint local, Qt::MouseButton b = Qt::LeftButton) {
    // The press lists its button as held and the release lists none, as Qt leaves the button that
    // went up out of the state of a release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), QPointF(w->mapToGlobal(local)), b, b, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(local), QPointF(w->mapToGlobal(local)), b, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// ---- The lamp

TEST(CxLedGui, FixedSizeBorderAndGreyedImage) {
    UiKit::TForm form;
    form.SetBounds(10, 10, 100, 60);
    auto* led = Rtl::New<TCxLED>(&form);
    led->SetParent(&form);
    // The lamp keeps its own size: the 40 by 50 asked for here and the width of 10 below both end
    // at 26.
    led->SetBounds(4, 4, 40, 50);
    EXPECT_EQ(led->Width(), 26);
    EXPECT_EQ(led->Height(), 26);
    led->SetWidth(10);
    EXPECT_EQ(led->Width(), 26);
    EXPECT_EQ(led->LedState(), lsGray);
    EXPECT_TRUE(led->Border());
    EXPECT_FALSE(led->Transparent());
    ASSERT_EQ(led->ImageCount(), 8);
    led->SetLedState(lsRed);
    form.Show();
    QImage img = led->Widget()->grab().toImage();
    Shot(led->Widget(), "led-red");
    // Left and top edges are grey, right and bottom ones white, which gives a sunken look. 25 is
    // the last column or row of the 26 pixels.
    EXPECT_EQ(img.pixel(0, 10) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(img.pixel(10, 0) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(img.pixel(25, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(10, 25) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0u); // over black
    const QRgb red = img.pixel(13, 13);
    // (13, 13) is the middle of the lamp. Bounds are used instead of one exact colour, so any
    // clear red passes.
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qGreen(red), 60);
    led->SetEnabled(false);
    img = led->Widget()->grab().toImage();
    Shot(led->Widget(), "led-disabled");
    const QRgb grey = img.pixel(13, 13);
    // Equal red, green and blue make a grey. The lower bound keeps a plain black picture from
    // passing as one.
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
    EXPECT_GT(qRed(grey), 40);
    led->SetEnabled(true);
    led->SetTransparent(true);
    led->SetBorder(false);
    img = led->Widget()->grab().toImage();
    // The corner was black while the lamp was opaque; now something else shows there, and without
    // a border column 0 has lost its edge grey.
    EXPECT_NE(img.pixel(1, 1) & 0xFFFFFF, 0u);
    EXPECT_NE(img.pixel(0, 10) & 0xFFFFFF, 0x808080u);
}

// ---- The popup window

struct PopupFixture : ::testing::Test {
    void SetUp() override {
        DestroyApplicationMessageHook();
        Main = Rtl::New<UiKit::TForm>();
        Main->SetBounds(50, 60, 400, 300);
        Client = Rtl::New<TCountingPanel>(Main);
        Client->SetParent(Main);
        Client->SetBounds(20, 30, 120, 80);
        // Hidden from the start, so that a test can tell whether the popup shows the client and
        // hides it again on closing.
        Client->SetVisible(false);
        Anchor = Rtl::New<UiKit::TPanel>(Main);
        Anchor->SetParent(Main);
        Anchor->SetBounds(200, 40, 50, 20);
        Main->Show();
        // Created without an owner, so TearDown has to delete it. Client and Anchor were created
        // with Main as their owner and are not deleted there.
        Pop = Rtl::New<TCXPopupWindow>();
        Pop->SetName("Pop1");
        Pop->SetClientControl(Client);
        Pop->OnPopup = [this](Rtl::TObject*) { ++Popups; };
        Pop->OnClose = [this](Rtl::TObject*) { ++Closes; };
    }
    void TearDown() override {
        // The popup goes before the form, because closing it hands the client back to Main, which
        // must still exist then. Pop may be null when a test has freed it already.
        delete Pop;
        delete Main;
        Pump(20);
        DestroyApplicationMessageHook();
        // KeysAndHelp installs a handler that refers to a local vector, so it must not outlive the
        // test.
        Rtl::Application()->ShowHelpProc = nullptr;
    }
    // Only the size is returned: the placement tests take the screen's origin as (0, 0).
    QSize Screen() { return QGuiApplication::primaryScreen()->geometry().size(); }
    // Call this only while the popup is shown, as Window() is null after closing.
    QWidget* PopWidget() { return Pop->Window()->Widget(); }
    QPoint PopPos() { return PopWidget()->geometry().topLeft(); }
    AppHostQt::TQtApplicationHost Host;
    UiKit::TForm* Main = nullptr;
    TCountingPanel* Client = nullptr;
    UiKit::TPanel* Anchor = nullptr;
    TCXPopupWindow* Pop = nullptr;
    int Popups = 0, Closes = 0;
};

TEST_F(PopupFixture, DefaultsAndCoupledStyles) {
    EXPECT_EQ(Pop->WindowAlignment(), palAuto);
    EXPECT_EQ(Pop->WindowStyle(), pwsToolWndWhenFocused);
    EXPECT_EQ(Pop->FocusStyle(), pfsWhenClicked);
    EXPECT_EQ(Pop->CloseStyle(), pcsDlgLikeWhenFocused);
    EXPECT_EQ(Pop->TimeOut(), 0u);
    // The two styles pull each other along. Closing like a popup forces the focus style to never,
    // and never forces closing like a popup, while the dialog-like style leaves pfsAlways as it
    // is.
    Pop->SetCloseStyle(pcsPopupLike);
    EXPECT_EQ(Pop->FocusStyle(), pfsNever);
    Pop->SetFocusStyle(pfsAlways);
    Pop->SetCloseStyle(pcsDlgLike);
    EXPECT_EQ(Pop->FocusStyle(), pfsAlways);
    Pop->SetFocusStyle(pfsNever);
    EXPECT_EQ(Pop->CloseStyle(), pcsPopupLike);
}

TEST_F(PopupFixture, PlacedLeftOfThePointAndOnTheScreensBottomNearTheCorner) {
    const QSize s = Screen();
    Pop->Popup(s.width() - 10, s.height() - 10);
    ASSERT_NE(Pop->Window(), nullptr);
    EXPECT_EQ(PopWidget()->size(), QSize(120, 80));
    // Across, the window flips so that its right edge meets the point; down, it only slides up to
    // the screen's bottom. On a screen of 1000 by 800 the point (990, 790) gives (870, 720).
    EXPECT_EQ(PopPos(), QPoint(s.width() - 10 - 120, s.height() - 80));
    EXPECT_TRUE(Client->Visible());
    EXPECT_EQ(Client->Parent(), Pop->Window());
    Shot(PopWidget(), "popupwindow");
    // Needed before the next Popup, which would be ignored while a window is shown.
    Pop->CloseWindow();
    // Away from the edges the point is the top-left corner.
    Pop->Popup(100, 120);
    EXPECT_EQ(PopPos(), QPoint(100, 120));
}

TEST_F(PopupFixture, PlacementTables) {
    // The field point is the place expected from Popup(300, 300), and control the one from
    // Popup(Anchor), both for the client's 120 by 80.
    struct Case {
        TCXPopupWndAlignment a;
        QPoint point, control;
    };
    const QPoint c = Anchor->Widget()->mapToGlobal(QPoint(0, 0)); // L, T; R = L + 50, B = T + 20
    // With a point, the name tells which corner of the window lands on it: palBottomRight gives
    // (300 - 120, 300 - 80) = (180, 220). With a control, the left forms end at its left edge, and
    // the right and auto forms begin at its right edge. The two plain bottom forms start below the
    // control, while palBottomUpAuto ends at its top.
    for (const Case& k : {Case{palTopLeft, {300, 300}, {c.x() - 120, c.y()}},
                          Case{palTopRight, {300 - 120, 300}, {c.x() + 50, c.y()}},
                          Case{palBottomLeft, {300, 300 - 80}, {c.x() - 120, c.y() + 20}},
                          Case{palBottomRight, {300 - 120, 300 - 80}, {c.x() + 50, c.y() + 20}},
                          Case{palTopDownAuto, {300, 300}, {c.x() + 50, c.y()}},
                          Case{palBottomUpAuto, {300, 300 - 80}, {c.x() + 50, c.y() - 80}},
                          Case{palAuto, {300, 300}, {c.x() + 50, c.y()}}}) {
        Pop->SetWindowAlignment(k.a);
        Pop->Popup(300, 300);
        EXPECT_EQ(PopPos(), k.point) << k.a;
        Pop->CloseWindow();
        Pop->Popup(Anchor);
        EXPECT_EQ(PopPos(), k.control) << k.a;
        Pop->CloseWindow();
    }
    // A rectangle: bottom-up puts the window's bottom on the rectangle's bottom.
    Pop->SetWindowAlignment(palBottomUpAuto);
    // The rectangle is left, top, width and height, so its right and bottom are both 340 and the
    // window comes to (340, 260).
    Pop->Popup(UiKit::TRect{300, 300, 40, 40});
    EXPECT_EQ(PopPos(), QPoint(340, 340 - 80));
    Pop->CloseWindow();
    // Near the right edge the auto forms flip to the left.
    Pop->SetWindowAlignment(palTopDownAuto);
    // Only 50 pixels are left beside the point and the window needs 120, so its right edge goes to
    // the point instead.
    Pop->Popup(Screen().width() - 50, 10);
    EXPECT_EQ(PopPos().x(), Screen().width() - 50 - 120);
}

TEST_F(PopupFixture, SecondPopupIsIgnoredAndNoClientRaises) {
    Pop->Popup(100, 100);
    UiKit::TForm* first = Pop->Window();
    // Both forms of Popup do nothing while a window is open: the window, its place and the event
    // count stay as they were.
    Pop->Popup(300, 300);
    Pop->Popup(Anchor);
    EXPECT_EQ(Pop->Window(), first);
    EXPECT_EQ(Popups, 1);
    EXPECT_EQ(PopPos(), QPoint(100, 100));
    Pop->CloseWindow();
    EXPECT_EQ(Closes, 1);
    Pop->CloseWindow(); // nothing shown: nothing happens
    EXPECT_EQ(Closes, 1);
    Pop->SetClientControl(nullptr);
    // Caught by hand instead of with EXPECT_THROW, so that the message with the component's name
    // can be compared.
    try {
        Pop->Popup(100, 100);
        FAIL() << "no exception";
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()), "No ClientControl assigned to Pop1");
    }
    // The failed call counts as well: OnPopup runs before the missing client is noticed, and no
    // window is left behind.
    EXPECT_EQ(Popups, 2);
    EXPECT_EQ(Pop->Window(), nullptr);
}

TEST_F(PopupFixture, OutsideClickByCloseStyle) {
    auto* other = new TCountingWidget;
    other->setGeometry(600, 400, 100, 100);
    other->show();
    // Until it is focused the default closes on an outside click, which goes on.
    Pop->Popup(100, 100);
    Release(other, QPoint(5, 5));
    EXPECT_EQ(Pop->Window(), nullptr);
    // Counts the clicks that got through to the other window: 1 here, still 1 after the two
    // swallowed ones, and 2 at the end.
    EXPECT_EQ(other->Releases, 1);
    // Dialog-like: the click is swallowed and the popup stays.
    Pop->SetCloseStyle(pcsDlgLike);
    Pop->Popup(100, 100);
    Release(other, QPoint(5, 5));
    Release(other, QPoint(6, 6), Qt::RightButton);
    EXPECT_NE(Pop->Window(), nullptr);
    EXPECT_EQ(other->Releases, 1);
    Pop->CloseWindow();
    // Popup-like: the first outside click closes it.
    Pop->SetCloseStyle(pcsPopupLike);
    Pop->Popup(100, 100);
    Release(other, QPoint(5, 5));
    EXPECT_EQ(Pop->Window(), nullptr);
    EXPECT_EQ(other->Releases, 2);
    delete other;
}

TEST_F(PopupFixture, NeverFocusedClosesOnAClickInsideAndSwallowsIt) {
    // This also sets the close style to popup-like, as the two styles are coupled.
    Pop->SetFocusStyle(pfsNever);
    Pop->Popup(100, 100);
    Release(Client->Widget(), QPoint(10, 10));
    EXPECT_EQ(Pop->Window(), nullptr);
    EXPECT_EQ(Client->Counter()->Releases, 0);
}

TEST_F(PopupFixture, TimeOutClosesUnlessAClickInsideStopsIt) {
    Pop->SetTimeout(60);
    Pop->Popup(100, 100);
    EXPECT_TRUE(Pop->TimerRunning());
    // The limit is far above the timeout of 60, so a slow machine still gets to see the window
    // close.
    Pump(1000, [this] { return Pop->Window() == nullptr; });
    EXPECT_EQ(Pop->Window(), nullptr);
    EXPECT_EQ(Closes, 1);
    Pop->Popup(100, 100);
    Release(Client->Widget(), QPoint(10, 10));
    EXPECT_TRUE(Pop->Focused());
    EXPECT_FALSE(Pop->TimerRunning());
    EXPECT_EQ(Client->Counter()->Releases, 1); // the focusing click goes on
    // More than three timeouts long, so a timer that was still running would have closed the
    // window by now.
    Pump(200);
    EXPECT_NE(Pop->Window(), nullptr);
}

TEST_F(PopupFixture, FirstClickMakesAToolWindowInPlaceAndTheClientComesBack) {
    Client->SetAlign(UiKit::alNone);
    Pop->Popup(100, 100);
    EXPECT_FALSE(Pop->ToolWindowDrawn());
    EXPECT_TRUE(PopWidget()->windowFlags() & Qt::FramelessWindowHint);
    const QRect before = PopWidget()->geometry();
    const QPoint clientAt = Client->Widget()->mapToGlobal(QPoint(0, 0));
    Release(Client->Widget(), QPoint(10, 10));
    EXPECT_TRUE(Pop->Activated());
    EXPECT_TRUE(Pop->ToolWindowDrawn());
    EXPECT_FALSE(PopWidget()->windowFlags() & Qt::FramelessWindowHint);
    // Qt hides a widget when its window flags change, so the popup has to be shown again. Its
    // inner area and the client must keep their place on the screen although a frame was added.
    EXPECT_TRUE(PopWidget()->isVisible());
    EXPECT_EQ(PopWidget()->geometry(), before);
    EXPECT_EQ(Client->Widget()->mapToGlobal(QPoint(0, 0)), clientAt);
    Shot(PopWidget(), "popupwindow-tool");
    // Activated: the hook lets everything pass, an arrow or Escape too.
    Key(Main->Widget(), Qt::Key_Left);
    Key(Main->Widget(), Qt::Key_Escape);
    EXPECT_NE(Pop->Window(), nullptr);
    Pop->CloseWindow();
    // Closing undoes what showing changed: the client gets back its parent, bounds, hidden state
    // and alignment, and the popup's focus and activation flags are reset for the next time.
    EXPECT_EQ(Client->Parent(), Main);
    EXPECT_EQ(Client->BoundsRect(), (UiKit::TRect{20, 30, 120, 80}));
    EXPECT_FALSE(Client->Visible());
    EXPECT_EQ(Client->Align(), UiKit::alNone);
    EXPECT_FALSE(Pop->Focused());
    EXPECT_FALSE(Pop->Activated());
}

TEST_F(PopupFixture, KeysAndHelp) {
    Pop->Popup(100, 100);
    // The key goes to the form and not to the popup; the hook sees it whichever widget it is meant
    // for.
    Key(Main->Widget(), Qt::Key_Escape);
    EXPECT_EQ(Pop->Window(), nullptr);
    Pop->Popup(100, 100);
    Key(Main->Widget(), Qt::Key_Down);
    EXPECT_EQ(Pop->Window(), nullptr);
    // Alt with a key closes and is swallowed.
    auto* other = new TCountingWidget;
    other->show();
    Pop->Popup(100, 100);
    Key(other, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(Pop->Window(), nullptr);
    EXPECT_EQ(other->Keys, 0);
    delete other;
    std::vector<std::intptr_t> asked;
    Rtl::Application()->ShowHelpProc = [&](std::intptr_t c) { asked.push_back(c); };
    Pop->HelpContext = 42;
    Pop->Popup(100, 100);
    Key(Main->Widget(), Qt::Key_F1);
    // An ASSERT, because front() on an empty vector is undefined.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), 42);
    // F1 asks for help and leaves the popup open, unlike Escape and the arrow above.
    EXPECT_NE(Pop->Window(), nullptr);
    EXPECT_EQ(PopWidget()->property("helpContext").toInt(), 42);
}

TEST_F(PopupFixture, ActivationAndFreeingWhileShown) {
    Pop->Popup(100, 100);
    EXPECT_TRUE(PopWidget()->testAttribute(Qt::WA_ShowWithoutActivating));
    Pop->CloseWindow();
    Pop->SetFocusStyle(pfsAlways);
    Pop->Popup(100, 100);
    EXPECT_FALSE(PopWidget()->testAttribute(Qt::WA_ShowWithoutActivating));
    // Freeing the component closes the window and gives the client back.
    delete Pop;
    // Keeps TearDown from deleting the popup a second time.
    Pop = nullptr;
    // One close was asked for above, the other comes from the destructor, which still fires
    // OnClose.
    EXPECT_EQ(Closes, 2);
    EXPECT_EQ(Client->Parent(), Main);
    // The hook went with it: a key reaches nobody's hook.
    Key(Main->Widget(), Qt::Key_Escape);
}

TEST_F(PopupFixture, ClientFreedWhileHiddenIsForgotten) {
    // The popup is not told by hand: it has to drop its pointer when the client is destroyed, or
    // it would keep one to freed memory.
    delete Client;
    Client = nullptr;
    EXPECT_EQ(Pop->ClientControl(), nullptr);
}

} // namespace PopupWindowGuiTests
