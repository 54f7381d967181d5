// The Qt host of GUI programs: the main loop driven by Qt's event loop, the error handler's message boxes and the
// framework's splash package, on Qt's offscreen platform.

#include "foundation/framework/controller/uController.h"
#include "foundation/framework/errors/impErrorHandler.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/AppHints.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Packages.h"
#include "qt/apphost/AppHostQt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <thread>

using namespace BaseRuntime;
using namespace BaseRuntime::ErrorDialogs;
using Rtl::Intf;
using Rtl::Supports;

namespace {

// Acts on the error box once it is up, from the event loop of whatever waits for it; closes every box when it does
// not come up in time, so that a failing test ends.
void WhenBoxUp(std::function<void(QMessageBox*)> act) {
    // The box blocks its caller in a nested event loop, so the test cannot reach it in line; this
    // timer, set up beforehand, fires inside that loop. Timer, clock and action are captured by
    // value because the function returns before the first tick. Whatever the action itself
    // captures by reference must outlive the wait.
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->objectName() == ErrorDialogsQt::DialogName) {
                // Stopped before acting, so a tick during the click cannot run the action twice.
                // The deletion is deferred because the timer is still emitting the signal that
                // runs this lambda.
                timer->stop();
                timer->deleteLater();
                act(box);
                return;
            }
        }
        if (clock->elapsed() > 3000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the box did not come up";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->reject();
        }
    });
    timer->start(5);
}

// Hidden widgets count as absent, so null means closed or never shown, and the same call serves
// the checks for up and for gone.
QWidget* TopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

} // namespace

TEST(QtErrorDialogs, ShowTheBoxWithItsButtonsAndReturnThePressedOne) {
    ErrorDialogsQt::TQtErrorDialogHost host;
    std::string seenTitle, seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    WhenBoxUp([&](QMessageBox* box) {
        seenTitle = box->windowTitle().toStdString();
        seenText = box->text().toStdString();
        seenIcon = box->icon();
        // Yes is the default button, yet the test presses No: getting idNo back then shows that
        // the click was returned and not the default.
        EXPECT_EQ(box->defaultButton(), box->findChild<QPushButton*>(ErrorDialogsQt::YesButtonName));
        box->findChild<QPushButton*>(ErrorDialogsQt::NoButtonName)->click();
    });
    EXPECT_EQ(host.ShowErrorDialog("Thermion 7", "Warning:\r\n\r\nLid open", TErrorDialogIcon::Warning,
                                   TErrorDialogButtons::YesNo, false),
              idNo);
    EXPECT_EQ(seenTitle, "Thermion 7");
    // Each CRLF pair arrives as one line feed: "\r\n\r\n" becomes "\n\n".
    EXPECT_EQ(seenText, "Warning:\n\nLid open");
    EXPECT_EQ(seenIcon, QMessageBox::Warning);

    WhenBoxUp([&](QMessageBox* box) {
        seenIcon = box->icon();
        EXPECT_EQ(box->findChild<QPushButton*>(ErrorDialogsQt::NoButtonName), nullptr);
        box->findChild<QPushButton*>(ErrorDialogsQt::OkButtonName)->click();
    });
    EXPECT_EQ(host.ShowErrorDialog("T", "Fatal error:", TErrorDialogIcon::Error, TErrorDialogButtons::Ok, true), idOk);
    EXPECT_EQ(seenIcon, QMessageBox::Critical);
}

TEST(QtApplicationHost, QtsLoopDrivesTheMainLoopAndTheApplicationQuitsThroughIt) {
    AppHostQt::TQtApplicationHost host;
    EXPECT_NE(dynamic_cast<ErrorDialogsQt::TQtErrorDialogHost*>(&ErrorDialogHost()), nullptr);
    std::vector<std::string> seen;
    // A worker posts; a timer of the main loop fires; then the program is told to end.
    std::thread worker([&] { Core::post([&] { seen.push_back("posted by a worker"); }); });
    // Joined before the loop starts, so the post is already waiting when the timer below is set.
    // Its closure runs later from the loop on this thread, which is why the list needs no lock.
    worker.join();
    Core::startTimer(20, [&] {
        seen.push_back("timer");
        Rtl::Application()->QuitLoopProc(0);
    }, true);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); }); // a safety net only
    // Returns the code of whichever exit came first: 0 from the main loop's timer, or 99 after
    // five seconds if that timer never fired, which fails the check instead of hanging.
    const int code = Rtl::Application()->RunLoopProc();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"posted by a worker", "timer"}));
}

namespace AppHostHintTests {
// Counts the tool-tip requests that reach it.
class TTipCounter : public QLabel {
public:
    int Tips = 0;
    // Application filters run before the receiver's event(), so a swallowed request leaves the
    // counter alone.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) ++Tips;
        return QLabel::event(e);
    }
};
} // namespace AppHostHintTests

TEST(QtApplicationHost, TheHintSwitchSuppressesToolTipsWhileOff) {
    AppHostQt::TQtApplicationHost host;
    AppHostHintTests::TTipCounter label;
    label.setToolTip("tip");
    auto ask = [&] {
        // Sent directly, so no mouse has to hover and the count is final when the call returns.
        QHelpEvent e(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QApplication::sendEvent(&label, &e);
    };
    ASSERT_TRUE(Rtl::ApplicationShowHint());
    ask();
    EXPECT_EQ(label.Tips, 1);
    Rtl::SetApplicationShowHint(false);
    ask();
    EXPECT_EQ(label.Tips, 1) << "swallowed while hints are off";
    // With the filter off again the third request raises the count from 1 to 2. It also leaves
    // hints on, the state this test asserts at its start.
    Rtl::SetApplicationShowHint(true);
    ask();
    EXPECT_EQ(label.Tips, 2);
}

TEST(QtApplicationHost, TheErrorHandlersBoxIsAQtBox) {
    AppHostQt::TQtApplicationHost host;
    Intf<IErrorHandler> handler(static_cast<IErrorHandler*>(Rtl::New<TErrorHandler>()));
    auto* controller = dynamic_cast<TNelkoController*>(Supports<INelkoIntfRoot>(Nelko())->AsObject());
    ASSERT_TRUE(controller);
    controller->SetState(ctrlsRunning);
    std::string text;
    WhenBoxUp([&](QMessageBox* box) {
        text = box->text().toStdString();
        box->findChild<QPushButton*>(ErrorDialogsQt::YesButtonName)->click();
    });
    handler->ErrorOccured(7, NelkoES_Unknown, "Door open", 0);
    controller->SetState(ctrlsStopped);
    // A search from position 0 backwards can match only at the start, so this is a prefix test;
    // more text may follow the third line break.
    EXPECT_EQ(text.rfind("Error:\n\nDoor open\n", 0), 0u) << text;
    EXPECT_FALSE(Rtl::Application()->QuitPending());
}

TEST(NelkoSplash, ShowsTheTitleWhileTheServicesLoadAndGoesWhenStopped) {
    Rtl::Application()->Title = "Thermion 7";
    Rtl::HMODULE module = Rtl::LoadPackage(Rtl::FindPackageFile(Rtl::PackageFileName("NelkoSplash.bpl")));
    ASSERT_TRUE(module);
    // dlsym returns an untyped pointer, so nothing checks that the cast matches the exported
    // function; both are tested for null before the first call.
    auto start = reinterpret_cast<TStartSplashScreenProc>(dlsym(module, "StartSplashScreen"));
    auto stop = reinterpret_cast<TStopSplashScreenProc>(dlsym(module, "StopSplashScreen"));
    ASSERT_TRUE(start && stop);
    start(Nelko().get());
    QWidget* splash = TopLevel("NelkoSplash");
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->findChild<QLabel*>("Title")->text().toStdString(), "Thermion 7");
    EXPECT_EQ(splash->findChild<QLabel*>("Status")->text().toStdString(), "Starting...");
    stop();
    EXPECT_FALSE(TopLevel("NelkoSplash"));
    // Unloading the package closes a splash that is still up.
    start(Nelko().get());
    EXPECT_TRUE(TopLevel("NelkoSplash"));
    // Both function pointers lead into the package's code and must not be called past this line.
    Rtl::UnloadPackage(module);
    EXPECT_FALSE(TopLevel("NelkoSplash"));
}
