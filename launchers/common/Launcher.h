#pragma once
// What both launchers of the operation software do around the boot strap: the application object's start-up
// (the automation server and its switches), a Qt host when there is a display (headless otherwise), the end of
// the session and Ctrl+C turned into the program's orderly end, and the main loop.

#include "platform/rtl/ComServer.h"

#include <memory>
#include <string>
#include <vector>

class QApplication;
namespace AppHostQt {
class TQtApplicationHost;
}

namespace Launchers {

class TLauncherApplication {
public:
    TLauncherApplication(int& argc, char** argv);
    ~TLauncherApplication();
    TLauncherApplication(const TLauncherApplication&) = delete;
    TLauncherApplication& operator=(const TLauncherApplication&) = delete;

    // Starts the automation server. The registration switches have no meaning here: the program says so and the
    // caller ends with exit status 0 (true); otherwise the program goes on (false).
    bool Initialize();
    // Runs the main loop until the program is told to end; then the exit procedures run. The exit status.
    int Run();

    Rtl::TComServer* ComServer() const { return FComServer; }
    bool HasDisplay() const { return static_cast<bool>(FQt); }
    // The arguments after the program path.
    const std::vector<std::string>& Arguments() const { return FArguments; }

private:
    std::string FProgramName;
    std::vector<std::string> FArguments;
    std::unique_ptr<QApplication> FQt;
    std::unique_ptr<AppHostQt::TQtApplicationHost> FHost;
    Rtl::TComServer* FComServer;
};

} // namespace Launchers
