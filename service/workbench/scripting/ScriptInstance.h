#pragma once
// The runner of one script: loads its code file (and its window file), checks it and runs it on the thread that
// calls Start (the main thread): a script without a window runs its routine "Main" at once, one with a window
// opens it and lives until it closes. Script identifiers "Ctrl" and "Module" come from the object tree. Load
// and check errors, and errors while Start runs, fill the error record; later errors (events, timers, script
// threads) are raised as alarms. The main loop keeps running while a script runs, so Stop works.

#include "service/workbench/scripting/Script.h"
#include "service/workbench/scripting/ScriptEngine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CommandWorkbench {

struct ICompositeMethods;
class TScriptWindow;
class TScriptThreads;

struct TScriptErrorRecord {
    std::string UnitName;
    int Line = 0;
    int Column = 0;
    std::string Text;
};

// The runner TScript::Perform makes while this library is loaded.
class TScriptInstance : public IScriptRunner {
public:
    // fileName: the code file (".pas"); with hasForm its window is the file of the same name with ".dfm".
    TScriptInstance(std::string fileName, ICompositeMethods* root, bool hasForm);
    ~TScriptInstance() override;
    TScriptInstance(const TScriptInstance&) = delete;
    TScriptInstance& operator=(const TScriptInstance&) = delete;

    void Start() override;
    // Closes a running script's window (once), stops the engine and its script threads (joined first) and frees
    // it; called while the script runs (from the main loop), the engine goes when Start returns.
    void Stop();
    bool GetHasError() const { return !FError.Text.empty(); }
    const TScriptErrorRecord& Error() const { return FError; }
    bool Running() const { return FRunning; }
    bool Loading() const { return FLoading; }
    const std::string& FileName() const { return FFileName; }
    // The units the script loaded (each one's code file is folder + name + ".pas").
    std::vector<std::string> Units() const;
    TScriptWindow* Window() const { return FWindow.get(); }
    Scripting::TScriptEngine* Engine() const { return FEngine.get(); }

    // Where run-time errors go ("Error in script <unit>, Line: <line> <text> <source line>"); default: an alarm of
    // the framework service (number 0, additional text, caption "DiagnosticRnDScriptsBO").
    std::function<void(const std::string&)> OnAlarm;
    // ShowMessage of the script on the main thread; default: a message box.
    std::function<void(const std::string&)> OnShowMessage;

private:
    void ErrorEvent(const Scripting::TScriptError& e);
    void FormClosed();
    void Release();
    std::string SourceLine(const std::string& unit, int line) const;
    std::string FFileName;
    std::string FFolder;
    ICompositeMethods* FRoot;
    bool FHasForm;
    std::shared_ptr<Scripting::TScriptEngine> FEngine;
    std::unique_ptr<TScriptWindow> FWindow;
    std::shared_ptr<TScriptThreads> FThreads;
    bool FRunning = false;
    bool FLoading = false;
    bool FStarting = false;
    bool FReleaseAfterStart = false;
    TScriptErrorRecord FError;
};

// The engine of the script started last (empty when it is gone).
std::shared_ptr<Scripting::TScriptEngine> CurrentScripter();

} // namespace CommandWorkbench
