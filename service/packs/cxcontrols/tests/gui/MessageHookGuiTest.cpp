#include "service/packs/cxcontrols/ApplicationMessageHook.h"

#include "qt/apphost/AppHostQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace MessageHookGuiTests {

using namespace CXControls;

// A handler that records what it saw and may take one kind of message.
struct THook {
    THook(std::string name, std::vector<std::string>* order) : Name(std::move(name)), Order(order) {}
    std::string Name;
    std::vector<std::string>* Order;
    std::uint32_t Takes = 0;
    std::vector<Rtl::TMsg> Seen;
    void Handle(Rtl::TMsg& msg, bool& handled) {
        Order->push_back(Name);
        Seen.push_back(msg);
        if (msg.Message == Takes) handled = true;
    }
    TMessageHandler Method() { return TMessageHandler::Bind<&THook::Handle>(this); }
};

class TCountingWidget : public QWidget {
public:
    int Keys = 0;
    int Releases = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        ++Keys;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        ++Releases;
        e->accept();
    }
};

struct HookFixture : ::testing::Test {
    void SetUp() override {
        DestroyApplicationMessageHook();
        Rtl::Application()->OnMessage = Previous.Method(); // a handler that held the event before the chain
        Widget.resize(200, 100);
        Widget.show();
    }
    void TearDown() override {
        DestroyApplicationMessageHook();
        Rtl::Application()->OnMessage = nullptr;
    }
    void Key(int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&Widget, &e);
    }
    void Release(Qt::MouseButton b) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(10, 20), Widget.mapToGlobal(QPointF(10, 20)), b, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&Widget, &e);
    }
    AppHostQt::TQtApplicationHost Host;
    std::vector<std::string> Order;
    THook Previous{"previous", &Order};
    THook A{"A", &Order};
    THook B{"B", &Order};
    TCountingWidget Widget;
};

TEST_F(HookFixture, HooksSeeEachMessageNewestFirstAndHandledStopsDelivery) {
    AddApplicationMessageHook(A.Method());
    AddApplicationMessageHook(B.Method());
    Key(Qt::Key_X, "x");
    // The key's message, then its character's: each through B, A, then the previous handler.
    EXPECT_EQ(Order, (std::vector<std::string>{"B", "A", "previous", "B", "A", "previous"}));
    ASSERT_EQ(Previous.Seen.size(), 2u);
    EXPECT_EQ(Previous.Seen[0].Message, Rtl::WM_KEYDOWN);
    EXPECT_EQ(Previous.Seen[0].WParam, static_cast<std::uintptr_t>('X'));
    EXPECT_EQ(Previous.Seen[1].Message, Rtl::WM_CHAR);
    EXPECT_EQ(Previous.Seen[1].WParam, static_cast<std::uintptr_t>('x'));
    EXPECT_EQ(Previous.Seen[1].Target, &Widget);
    EXPECT_EQ(Widget.Keys, 1);
    // A takes characters: the previous handler does not see them, nor does the widget get the key.
    Order.clear();
    A.Takes = Rtl::WM_CHAR;
    Key(Qt::Key_Y, "y");
    EXPECT_EQ(Order, (std::vector<std::string>{"B", "A", "previous", "B", "A"}));
    EXPECT_EQ(Widget.Keys, 1);
    // Enter is a key without a character message.
    Order.clear();
    Key(Qt::Key_Return, "\r");
    EXPECT_EQ(B.Seen.back().Message, Rtl::WM_KEYDOWN);
    EXPECT_EQ(B.Seen.back().WParam, Rtl::VK_RETURN);
    EXPECT_EQ(Order.size(), 3u);
    // Removing a hook that was never registered changes nothing; removing B leaves A and the previous one.
    THook stranger{"stranger", &Order};
    RemoveApplicationMessageHook(stranger.Method());
    RemoveApplicationMessageHook(B.Method());
    Order.clear();
    Release(Qt::LeftButton);
    EXPECT_EQ(Order, (std::vector<std::string>{"A", "previous"}));
    EXPECT_EQ(Widget.Releases, 1);
    // A key that a child leaves climbs to its parent, and is still one message.
    QWidget child(&Widget);
    child.show();
    Order.clear();
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "");
    QApplication::sendEvent(&child, &e);
    EXPECT_EQ(Order, (std::vector<std::string>{"A", "previous"}));
    EXPECT_EQ(Widget.Keys, 3); // it did reach the parent (after x and Enter)
    EXPECT_EQ(A.Seen.back().Target, &child);
}

TEST_F(HookFixture, MessagesMadeFromTheQtEvents) {
    AddApplicationMessageHook(A.Method());
    Key(Qt::Key_F, "f", Qt::AltModifier);
    ASSERT_EQ(A.Seen.size(), 2u);
    EXPECT_EQ(A.Seen[0].Message, Rtl::WM_SYSKEYDOWN);
    EXPECT_EQ(A.Seen[1].Message, Rtl::WM_SYSCHAR);
    A.Seen.clear();
    Release(Qt::RightButton);
    ASSERT_EQ(A.Seen.size(), 1u);
    EXPECT_EQ(A.Seen[0].Message, Rtl::WM_RBUTTONUP);
    EXPECT_EQ(A.Seen[0].LParam, (20 << 16) | 10);
    const QPoint global = Widget.mapToGlobal(QPoint(10, 20));
    EXPECT_EQ(A.Seen[0].X, global.x());
    EXPECT_EQ(A.Seen[0].Y, global.y());
    A.Takes = Rtl::WM_LBUTTONUP;
    Release(Qt::LeftButton);
    EXPECT_EQ(A.Seen.back().Message, Rtl::WM_LBUTTONUP);
    EXPECT_EQ(Widget.Releases, 1); // the right button's release only
    QMouseEvent frame(QEvent::NonClientAreaMouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Widget, &frame);
    EXPECT_EQ(A.Seen.back().Message, Rtl::WM_NCLBUTTONDOWN);
    QWheelEvent wheel(QPointF(5, 5), Widget.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Widget, &wheel);
    EXPECT_EQ(A.Seen.back().Message, Rtl::WM_MOUSEWHEEL);
    EXPECT_EQ(static_cast<std::int16_t>(A.Seen.back().WParam >> 16), -120);
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    EXPECT_EQ(A.Seen.back().Message, Rtl::WM_ACTIVATEAPP);
    EXPECT_EQ(A.Seen.back().WParam, 0u);
}

TEST_F(HookFixture, TheChainNoticesWhenItsSlotWasTakenOver) {
    AddApplicationMessageHook(A.Method());
    Rtl::Application()->OnMessage = B.Method();
    EXPECT_THROW(AddApplicationMessageHook(A.Method()), Rtl::EAssertionFailed);
    // Ending the chain leaves the other party's handler in place.
    DestroyApplicationMessageHook();
    EXPECT_EQ(Rtl::Application()->OnMessage, B.Method());
}

} // namespace MessageHookGuiTests
