/*
 * Holds the process-wide factory that makes script runners, behind a lock, and uses it to start
 * the runner for one script's code file.
 */
#include "service/workbench/scripting/Script.h"

#include "platform/rtl/Exceptions.h"

#include <mutex>

namespace CommandWorkbench {

namespace {
std::mutex gRunnerLock;
TScriptRunnerFactory& RunnerFactory() {
    static TScriptRunnerFactory factory;
    return factory;
}
} // namespace

TScriptRunnerFactory SetScriptRunnerFactory(TScriptRunnerFactory factory) {
    std::lock_guard<std::mutex> g(gRunnerLock);
    std::swap(RunnerFactory(), factory);
    return factory;
}

TScript::TScript() : FCode(Rtl::New<Rtl::TStringList>()), FForm(Rtl::New<Rtl::TStringList>()) {}

std::unique_ptr<IScriptRunner> TScript::Perform(ICompositeMethods* composite) const {
    TScriptRunnerFactory factory;
    {
        // Copies the factory under the lock and calls the copy outside it, so a factory that
        // registers another one does not deadlock on gRunnerLock.
        std::lock_guard<std::mutex> g(gRunnerLock);
        factory = RunnerFactory();
    }
    if (!factory) throw Rtl::Exception("No script runner is available to start " + CodeFilename());
    std::unique_ptr<IScriptRunner> runner = factory(CodeFilename(), composite, HasForm());
    runner->Start();
    return runner;
}

} // namespace CommandWorkbench
