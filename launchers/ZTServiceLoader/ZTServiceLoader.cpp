// ZTServiceLoader: the general loader, which runs whatever services the configuration file named by its "conf"
// parameter lists.

#include "foundation/framework/controller/uController.h"
#include "foundation/framework/system/uNelkoBootStrap.h"
#include "launchers/common/Launcher.h"
#include "platform/rtl/Forms.h"

using namespace BaseRuntime;

int main(int argc, char** argv) {
    Launchers::TLauncherApplication app(argc, argv);
    if (app.Initialize()) return 0;
    Rtl::Application()->Title = "KORAL Service Loader";
    try {
        if (FindParameterString(app.Arguments(), "conf", "").empty())
            throw EConfigFileNotFound("No configuration file was specified on the command line.  This is usually done "
                                      "with the \"conf\" command line parameter in a shortcut.",
                                      NelkoES_Warning, "", 0);
        Nelko()->SetUnloadOnShutdown(false);
        // The boot strap takes the configuration file from the conf parameter itself.
        NelkoBootStrap(true, true, "", app.ComServer(), "BaseRuntime.bpl");
        return app.Run();
    } catch (...) {
        Rtl::Application()->ShowException(std::current_exception());
        Rtl::RunExitProcs();
        return 1;
    }
}
