#include "launchers/common/Launcher.h"

#include "foundation/base/strings/QblEndSession.h"
#include "launchers/typelib/VKTDev.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "qt/apphost/AppHostQt.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace Launchers {

namespace {
// Ctrl+C ends the program the way the end of the session does.
extern "C" void OnInterrupt(int) { ::kill(::getpid(), SIGTERM); }
} // namespace

TLauncherApplication::TLauncherApplication(int& argc, char** argv)
    : FComServer(Rtl::New<Rtl::TComServer>(VKTDev::TypeLibraryName)) {
    FProgramName = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string("launcher");
    for (int i = 1; i < argc; ++i) FArguments.emplace_back(argv[i]);
    if (AppHostQt::HasDisplay()) {
        FQt = std::make_unique<QApplication>(argc, argv);
        FHost = std::make_unique<AppHostQt::TQtApplicationHost>();
    }
}

TLauncherApplication::~TLauncherApplication() {
    FHost.reset();
    FQt.reset();
    // The packages keep their classes and may still refer to the server: it lives as long as the process.
}

bool TLauncherApplication::Initialize() {
    FComServer->Initialize(FArguments);
    VKTDev::DeclareTypeLibrary(*FComServer);
    switch (FComServer->StartMode()) {
    case Rtl::smRegServer:
    case Rtl::smUnregServer:
        std::printf("%s: the automation classes of the type library %s are registered in-process each time the "
                    "program runs; there is no system registry to %s them in. Nothing was done.\n",
                    FProgramName.c_str(), FComServer->TypeLibraryName().c_str(),
                    FComServer->StartMode() == Rtl::smRegServer ? "register" : "unregister");
        std::fflush(stdout);
        return true;
    case Rtl::smAutomation:
    case Rtl::smStandalone:
        break;
    }
    // The end of the session, and Ctrl+C, end the program in order: the controller shuts the services down first.
    BaseRuntime::TEndSessionHandler::SetHaltProc([] { Core::post([] { Rtl::Application()->Terminate(); }); });
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    return false;
}

int TLauncherApplication::Run() {
    const int code = Rtl::Application()->Run();
    Rtl::RunExitProcs();
    return code;
}

} // namespace Launchers
