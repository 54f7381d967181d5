// VKT1: the program users start. Its configuration file sits beside it: its own path with the extension ".sxc".

#include "foundation/framework/controller/uController.h"
#include "foundation/framework/system/uNelkoBootStrap.h"
#include "launchers/common/Launcher.h"
#include "platform/rtl/Forms.h"

using namespace BaseRuntime;

int main(int argc, char** argv) {
    Launchers::TLauncherApplication app(argc, argv);
    if (app.Initialize()) return 0;
    Rtl::Application()->Title = "Thermion\xC2\xAE 7";
    const std::string configFile = DefaultConfigFileName();
    // Packages stay loaded until the process ends.
    Nelko()->SetUnloadOnShutdown(false);
    NelkoBootStrap(true, true, configFile, app.ComServer(), "BaseRuntime.bpl");
    return app.Run();
}
