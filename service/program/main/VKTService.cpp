// VKTService: the technicians' service program. Its settings are machine-wide (the start-up XML path, the two
// service accounts, who logged in); SIGTERM and Ctrl+C close its main window, so the instrument is released and
// the services are shut down as on a normal close.

#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "platform/settings/SettingsStore.h"
#include "qt/apphost/AppHostQt.h"
#include "service/program/VKTmainFrm.h"

#include <QApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<bool> gEndRequested{false};
extern "C" void OnEndSignal(int) { gEndRequested = true; }

void WatchEndSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    Core::startTimer(100, [] {
        if (gEndRequested.exchange(false)) VKTService::CloseProgram();
    });
}
} // namespace

int main(int argc, char** argv) {
    Settings::SetProgramName("VKTService");
    // Without a display the program runs offscreen (it then reports its title on the error stream).
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    AppHostQt::TQtApplicationHost host;
    WatchEndSignals();
    // Without a display nobody sees the window: its title (the instrument state) and its errors go to the error
    // stream.
    if (!AppHostQt::HasDisplay())
        VKTService::TfrmQslMain::OnReport = [](const std::string& text) {
            std::fprintf(stderr, "VKTService: %s\n", text.c_str());
            std::fflush(stderr);
        };
    return VKTService::RunProgram();
}
