#pragma once
// Runs a command with its standard input fed from a list of lines or a file, and its standard output and
// error collected into lists of lines by reader threads.

#include "platform/core/Thread.h"
#include "platform/rtl/Object.h"

#include <cstdarg>
#include <string>
#include <vector>

namespace Rtl {
class TStringList;
}

namespace BaseRuntime {

class TPipe;
class TProcess;

enum class TConsoleInputMode { imNone = 0, imInputData = 1, imInputFile = 2 };
enum class TConsoleOutputMode { omNone = 0, omLog = 1 };
enum class TConsoleErrorMode { emNone = 0, emLog = 1 };

// Reads a pipe into Text until its writing end has gone. Failures end the reading silently.
class TConsoleThread : public Core::TThread {
    TN_CLASS(TConsoleThread, Core::TThread)
public:
    // Created suspended; Resume starts the reading.
    explicit TConsoleThread(TPipe* pipe) : Core::TThread(true), Pipe(pipe) {}

    std::string Text; // everything read so far; read it after WaitFor
    TPipe* Pipe;      // not owned

protected:
    void Execute() override;

private:
    char Buffer[4096];
};

class TConsole : public Rtl::TObject {
    TN_CLASS(TConsole, Rtl::TObject)
public:
    TConsole();
    ~TConsole() override;

    // Runs the command line. A run that collects output or errors always waits for the child.
    void Enter(const std::string& command, bool wait);
    // The same with the program and its arguments given one by one, so that no argument is split or joined.
    void Enter(const std::vector<std::string>& arguments, bool wait);
    // printf-style command line; values that may hold blanks or quotes belong in Sys::QuoteArgument.
    void EnterFmt(bool wait, const char* format, ...) __attribute__((format(printf, 3, 4)));

    void SetStdInput(TConsoleInputMode mode) { FStdInput = mode; }
    void SetStdOutput(TConsoleOutputMode mode) { FStdOutput = mode; }
    void SetStdError(TConsoleErrorMode mode) { FStdError = mode; }
    TConsoleInputMode StdInput() const { return FStdInput; }
    TConsoleOutputMode StdOutput() const { return FStdOutput; }
    TConsoleErrorMode StdError() const { return FStdError; }

    Rtl::TStringList* Output() const { return FOutput; }
    Rtl::TStringList* Errors() const { return FErrors; }
    Rtl::TStringList* Input() const { return FInput; }
    const std::string& InputFile() const { return FInputFile; }
    void SetInputFile(const std::string& fileName) { FInputFile = fileName; }
    bool ClearLines() const { return FClearLines; }
    void SetClearLines(bool value) { FClearLines = value; }
    bool HideWindow() const { return FHideWindow; }
    void SetHideWindow(bool value) { FHideWindow = value; }
    const std::string& WorkDir() const { return FWorkDir; }
    void SetWorkDir(const std::string& dir) { FWorkDir = dir; }
    // The exit code of the last run that was waited for.
    std::uint32_t ExitCode() const { return FExitCode; }

    // Installed as the process's OnCreateProcess when output or errors are collected.
    void HandleCreateProcess(TProcess* process);
    void HandleProcessing(TProcess* process) {}

private:
    void Run(TProcess* process, bool wait);
    TConsoleThread* StartReader(TPipe* pipe);

    TConsoleThread* FOutThread = nullptr;
    TConsoleThread* FErrThread = nullptr;
    TPipe* FErrPipe = nullptr;
    TPipe* FInPipe = nullptr;
    TPipe* FOutPipe = nullptr;
    bool FClearLines = true;
    Rtl::TStringList* FErrors = nullptr;
    bool FHideWindow = false;
    Rtl::TStringList* FInput = nullptr;
    std::string FInputFile;
    Rtl::TStringList* FOutput = nullptr;
    TProcess* FProcess = nullptr;
    TConsoleErrorMode FStdError = TConsoleErrorMode::emNone;
    TConsoleInputMode FStdInput = TConsoleInputMode::imNone;
    TConsoleOutputMode FStdOutput = TConsoleOutputMode::omNone;
    std::string FWorkDir;
    std::uint32_t FExitCode = 0;
};

} // namespace BaseRuntime
