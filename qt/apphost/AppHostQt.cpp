#include "qt/apphost/AppHostQt.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/AppHints.h"
#include "platform/rtl/Forms.h"

#include <QApplication>
#include <QEvent>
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
