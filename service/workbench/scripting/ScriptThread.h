#pragma once
// Script threads: a script starts TScriptThread.Create(Form, 'Worker', 'Update', Suspended, FreeOnTerminate);
// the thread runs the script routine Worker(Form, Thread) on a thread of its own; Thread.UpdateUI runs Update(Form,
// Thread) on the user-interface thread and waits, Thread.ShowMessage(Text) shows the text there and waits;
// Thread.Terminated tells the routine it was asked to stop. A thread keeps the engine of the script that made it
// (not the current scripter, which the next script replaces); the runner stops and joins its threads before it
// frees the engine. The global gScripter is the engine of the script started last.

#include "service/workbench/scripting/ScriptEngine.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace CommandWorkbench {

class TScriptThreads {
public:
    // engine: the script's; onError: a routine's error; onShowMessage: on the user-interface thread.
    TScriptThreads(std::weak_ptr<Scripting::TScriptEngine> engine, std::function<void(const Scripting::TScriptError&)> onError,
                   std::function<void(const std::string&)> onShowMessage);
    ~TScriptThreads();
    // TScriptThread and gScripter for the engine's scripts.
    void Register(Scripting::TScriptEngine& engine);
    // Asks every thread to stop and waits for them (serving their calls to the user-interface thread meanwhile).
    void StopAndJoin();
    int Count() const;

    struct TThread;

private:
    std::weak_ptr<Scripting::TScriptEngine> FEngine;
    std::function<void(const Scripting::TScriptError&)> FOnError;
    std::function<void(const std::string&)> FOnShowMessage;
    mutable std::mutex FLock;
    std::vector<std::shared_ptr<TThread>> FThreads;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    friend struct TThreadClass;
};

} // namespace CommandWorkbench
