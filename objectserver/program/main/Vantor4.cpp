// Vantor4: the object server program. With a display it lives in its window and tray icon; without one (or with
// the switch "-headless") it writes what the window would show to its error stream. The end of the session
// (SIGTERM) and Ctrl+C (SIGINT) stop it in order: the daemon is released, which ends the connections and
// sessions and closes the database, and the program ends with status 0.

#include "foundation/base/strings/QblEndSession.h"
#include "objectserver/program/fMain.h"
#include "objectserver/program/fMainHeadless.h"
#include "objectserver/program/qt/fMainWindow.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "qt/apphost/AppHostQt.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

extern "C" void OnInterrupt(int) { ::kill(::getpid(), SIGTERM); }

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
    if (Vantor4::fMain::IsHelpRequest(parameters)) {
        std::fputs(Vantor4::fMain::UsageText, stdout);
        return 0;
    }
    bool headless = false;
    parameters = Vantor4::fMain::WithoutHeadlessSwitch(parameters, headless);
    headless = headless || !AppHostQt::HasDisplay();
    Rtl::Application()->Title = Vantor4::fMain::ProgramName;

    std::unique_ptr<QApplication> qt;
    std::unique_ptr<AppHostQt::TQtApplicationHost> host;
    std::unique_ptr<Vantor4::IfrmMainView> view;
    std::unique_ptr<Vantor4::TfrmMain> form;
    if (headless) {
        view = std::make_unique<Vantor4::TfrmMainHeadless>();
        form = std::make_unique<Vantor4::TfrmMain>(*view, parameters);
    } else {
        qt = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        host = std::make_unique<AppHostQt::TQtApplicationHost>();
        auto window = std::make_unique<Vantor4::TfrmMainWindow>();
        form = std::make_unique<Vantor4::TfrmMain>(*window, parameters);
        window->Attach(form.get());
        view = std::move(window);
    }

    // The end of the session and Ctrl+C: a clean stop on the main thread.
    Vantor4::TfrmMain* main = form.get();
    BaseRuntime::TEndSessionHandler::SetHaltProc([main] { Core::post([main] { main->EndProcess(); }); });
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);

    Core::post([main] { main->AfterConstruction(); });
    const int code = Rtl::Application()->Run();
    // The daemon goes before the window and the toolkit.
    BaseRuntime::TEndSessionHandler::SetHaltProc(nullptr);
    form.reset();
    view.reset();
    host.reset();
    qt.reset();
    Rtl::RunExitProcs();
    return code;
}
