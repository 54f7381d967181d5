#include "qt/apphost/AppHostQt.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/AppHints.h"
#include "platform/rtl/Forms.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <string>

namespace AppHostQt {

namespace {

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Runs the main loop's work from Qt's event loop: a queued call whenever something was added (from any thread),
// and a timer for the next due timer of the main loop.
class TLoopDriver : public QObject {
public:
    TLoopDriver() {
        FTimer.setSingleShot(true);
        connect(&FTimer, &QTimer::timeout, this, [this] { Pump(); });
    }
    // Any thread.
    void Wake() {
        if (FQueued.exchange(true)) return;
        QMetaObject::invokeMethod(this, [this] { Pump(); }, Qt::QueuedConnection);
    }

private:
    void Pump() {
        FQueued = false;
        Core::processPending();
        const std::int64_t next = Core::msUntilNextTimer();
        if (next >= 0)
            FTimer.start(static_cast<int>(std::min<std::int64_t>(next, 0x7FFFFFFF)));
        else
            FTimer.stop();
    }
    QTimer FTimer;
    std::atomic<bool> FQueued{false};
};

// Swallows the tool-tip requests of every widget while the program shows no hints.
class TToolTipFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip) return true;
        return QObject::eventFilter(watched, event);
    }
};

// Hands every input event to the application's message event before it is delivered, as a message record; a
// handled message goes no further.
class TMessageFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!Rtl::Application()->OnMessage) {
            const bool help = event->type() == QEvent::WhatsThis ||
                              (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1);
            if (!help || !watched->isWidgetType()) return false;
            AskHelp(static_cast<QWidget*>(watched));
            return true;
        }
        const QEvent::Type type = event->type();
        if (type == QEvent::ApplicationActivate || type == QEvent::ApplicationDeactivate) {
            if (watched != qApp) return false;
            Rtl::TMsg msg;
            msg.Message = Rtl::WM_ACTIVATEAPP;
            msg.WParam = type == QEvent::ApplicationActivate ? 1 : 0;
            return Rtl::Application()->ProcessMessage(msg);
        }
        // Input reaches a widget through its window and climbs to the parents while nobody takes it: the
        // message is the event's first arrival at a widget.
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event == FLast && type == FLastType && FLastWidget && widget != FLastWidget &&
            widget->isAncestorOf(FLastWidget))
            return false;
        FLast = event;
        FLastType = type;
        FLastWidget = widget;
        // The toolkit's help requests (F1 that nobody took, What's This) ask the application for the help of the
        // widget's context: the nearest "helpContext" property up its parents, 0 without one.
        if (type == QEvent::WhatsThis) return AskHelp(widget), true;
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            if (Key(watched, static_cast<QKeyEvent*>(event))) return true;
            AskHelp(widget);
            return true;
        }
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return Key(watched, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
            return Mouse(watched, static_cast<QMouseEvent*>(event));
        case QEvent::Wheel: {
            auto* e = static_cast<QWheelEvent*>(event);
            Rtl::TMsg msg = Base(watched, e);
            msg.Message = Rtl::WM_MOUSEWHEEL;
            msg.WParam = (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(e->angleDelta().y())) << 16) |
                         Buttons(e->buttons(), e->modifiers());
            SetPoints(msg, e->position().toPoint(), e->globalPosition().toPoint());
            return Rtl::Application()->ProcessMessage(msg);
        }
        default:
            return false;
        }
    }

private:
    static void AskHelp(QWidget* widget) {
        std::intptr_t context = 0;
        for (QWidget* w = widget; w && !context; w = w->parentWidget())
            context = static_cast<std::intptr_t>(w->property("helpContext").toLongLong());
        Rtl::Application()->HelpContext(context);
    }
    static Rtl::TMsg Base(QObject* watched, QInputEvent* e) {
        Rtl::TMsg msg;
        msg.Target = watched;
        msg.Time = static_cast<std::uint32_t>(e->timestamp());
        return msg;
    }
    static void SetPoints(Rtl::TMsg& msg, QPoint local, QPoint global) {
        msg.LParam = static_cast<std::intptr_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(local.y())) << 16) |
                                                static_cast<std::uint16_t>(local.x()));
        msg.X = global.x();
        msg.Y = global.y();
    }
    static std::uintptr_t Buttons(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
        std::uintptr_t w = 0;
        if (buttons & Qt::LeftButton) w |= 0x0001;
        if (buttons & Qt::RightButton) w |= 0x0002;
        if (mods & Qt::ShiftModifier) w |= 0x0004;
        if (mods & Qt::ControlModifier) w |= 0x0008;
        if (buttons & Qt::MiddleButton) w |= 0x0010;
        return w;
    }
    static std::uint32_t KeyCode(int key) {
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
            return static_cast<std::uint32_t>(key);
        if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return Rtl::VK_F1 + static_cast<std::uint32_t>(key - Qt::Key_F1);
        switch (key) {
        case Qt::Key_Backspace: return Rtl::VK_BACK;
        case Qt::Key_Tab: return Rtl::VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return Rtl::VK_RETURN;
        case Qt::Key_Escape: return Rtl::VK_ESCAPE;
        case Qt::Key_Space: return Rtl::VK_SPACE;
        case Qt::Key_Left: return Rtl::VK_LEFT;
        case Qt::Key_Up: return Rtl::VK_UP;
        case Qt::Key_Right: return Rtl::VK_RIGHT;
        case Qt::Key_Down: return Rtl::VK_DOWN;
        case Qt::Key_Delete: return Rtl::VK_DELETE;
        case Qt::Key_Shift: return 0x10;
        case Qt::Key_Control: return 0x11;
        case Qt::Key_Alt: return 0x12;
        default: return 0;
        }
    }
    // A key press is the key's message and, when it gives text, the character's; either may stop delivery.
    bool Key(QObject* watched, QKeyEvent* e) {
        const bool alt = e->modifiers() & Qt::AltModifier;
        const bool press = e->type() == QEvent::KeyPress;
        Rtl::TMsg msg = Base(watched, e);
        msg.Message = press ? (alt ? Rtl::WM_SYSKEYDOWN : Rtl::WM_KEYDOWN) : (alt ? Rtl::WM_SYSKEYUP : Rtl::WM_KEYUP);
        msg.WParam = KeyCode(e->key());
        msg.LParam = static_cast<std::intptr_t>(1 | ((e->nativeScanCode() & 0xFF) << 16) | (alt ? 1u << 29 : 0u));
        if (Rtl::Application()->ProcessMessage(msg)) return true;
        const QString text = e->text();
        // Ctrl with a letter types a control character (a keyboard-wedge scanner frames its codes so); Enter, Tab,
        // Backspace and Escape stay keys without a character message.
        const bool control = (e->modifiers() & Qt::ControlModifier) && !text.isEmpty() && text.at(0).unicode() < 0x20;
        if (!press || text.isEmpty() || (!text.at(0).isPrint() && !control)) return false;
        msg.Message = alt ? Rtl::WM_SYSCHAR : Rtl::WM_CHAR;
        msg.WParam = text.at(0).unicode();
        return Rtl::Application()->ProcessMessage(msg);
    }
    bool Mouse(QObject* watched, QMouseEvent* e) {
        Rtl::TMsg msg = Base(watched, e);
        const Qt::MouseButton b = e->button();
        switch (e->type()) {
        case QEvent::MouseMove:
            msg.Message = Rtl::WM_MOUSEMOVE;
            break;
        case QEvent::MouseButtonPress:
            msg.Message = b == Qt::RightButton ? Rtl::WM_RBUTTONDOWN : b == Qt::MiddleButton ? Rtl::WM_MBUTTONDOWN : Rtl::WM_LBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            msg.Message = b == Qt::RightButton ? Rtl::WM_RBUTTONUP : b == Qt::MiddleButton ? Rtl::WM_MBUTTONUP : Rtl::WM_LBUTTONUP;
            break;
        case QEvent::MouseButtonDblClick:
            msg.Message = Rtl::WM_LBUTTONDBLCLK;
            break;
        default: // a press on the window's frame
            msg.Message = b == Qt::RightButton ? Rtl::WM_NCRBUTTONDOWN : Rtl::WM_NCLBUTTONDOWN;
            break;
        }
        msg.WParam = Buttons(e->buttons(), e->modifiers());
        SetPoints(msg, e->position().toPoint(), e->globalPosition().toPoint());
        return Rtl::Application()->ProcessMessage(msg);
    }
    // The event last handed on and the widget it came to: the same event at a parent of that widget is the
    // event climbing, not a new one.
    const QEvent* FLast = nullptr;
    QEvent::Type FLastType = QEvent::None;
    QPointer<QWidget> FLastWidget;
};

} // namespace

bool HasDisplay() {
    if (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY")) return true;
    // A platform chosen explicitly shows windows unless it is one of those that draw into memory only.
    if (!EnvSet("QT_QPA_PLATFORM")) return false;
    const std::string platform = std::getenv("QT_QPA_PLATFORM");
    return platform.rfind("offscreen", 0) != 0 && platform.rfind("minimal", 0) != 0;
}

TQtApplicationHost::TQtApplicationHost() : FDriver(new TLoopDriver) {
    // The program ends when it is told to, not when its last window (a splash screen) closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QPointer<QObject> driver(FDriver);
    FOldWake = Core::setWakeHandler([driver] {
        if (driver) static_cast<TLoopDriver*>(driver.data())->Wake();
    });
    Rtl::TApplication* app = Rtl::Application();
    FOldRun = app->RunLoopProc;
    FOldQuit = app->QuitLoopProc;
    FOldShow = app->ShowExceptionProc;
    app->RunLoopProc = [] { return QApplication::exec(); };
    app->QuitLoopProc = [](int code) { QCoreApplication::exit(code); };
    app->ShowExceptionProc = [](const std::string& message) {
        QMessageBox box(QMessageBox::Critical, QString::fromStdString(Rtl::Application()->Title),
                        QString::fromStdString(message).replace("\r\n", "\n"), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.setObjectName("ExceptionDialog");
        box.exec();
    };
    FOldShowHint = Rtl::ShowHintProc();
    auto* tips = new TToolTipFilter(FDriver);
    Rtl::ShowHintProc() = [tips](bool showHint) {
        if (showHint)
            qApp->removeEventFilter(tips);
        else
            qApp->installEventFilter(tips);
    };
    if (!Rtl::ApplicationShowHint()) qApp->installEventFilter(tips);
    qApp->installEventFilter(new TMessageFilter(FDriver));
    // What waits already gets its turn.
    static_cast<TLoopDriver*>(FDriver)->Wake();
}

TQtApplicationHost::~TQtApplicationHost() {
    Core::setWakeHandler(FOldWake);
    Rtl::TApplication* app = Rtl::Application();
    app->RunLoopProc = FOldRun;
    app->QuitLoopProc = FOldQuit;
    app->ShowExceptionProc = FOldShow;
    Rtl::ShowHintProc() = FOldShowHint;
    delete FDriver;
}

} // namespace AppHostQt
