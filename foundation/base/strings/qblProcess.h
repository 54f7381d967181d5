#pragma once
// Starts a child program, optionally with its standard handles redirected, and waits for its exit code.
// The program is started from an argument vector (no shell): the command line is split by the rules of
// Sys::SplitCommandLine, or the arguments are given as a vector.

#include "platform/rtl/Object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace BaseRuntime {

class TProcess;
using TProcessMethod = std::function<void(TProcess* sender)>;

class TProcess : public Rtl::TObject {
    TN_CLASS(TProcess, Rtl::TObject)
public:
    // Show states of the start-up record; a program without a window ignores them.
    static constexpr std::uint16_t SW_HIDE = 0;
    static constexpr std::uint16_t SW_SHOWNORMAL = 1;
    // A standard handle that is not given.
    static constexpr int NoHandle = -1;

    TProcess() = default;

    // Starts the program; with `wait` waits for its end and reads its exit code. A program that cannot be
    // started raises EOSError. A child that is not waited for is reaped in the background when it ends.
    void Execute(bool wait);

    const std::string& Command() const { return FCommand; }
    void SetCommand(const std::string& command) { FCommand = command; }
    // When not empty, the program and its arguments, used instead of splitting Command.
    const std::vector<std::string>& Arguments() const { return FArguments; }
    void SetArguments(const std::vector<std::string>& arguments) { FArguments = arguments; }
    bool InheritHandles() const { return FInheritHandles; }
    void SetInheritHandles(bool value) { FInheritHandles = value; }
    std::uint16_t GetShowWindow() const { return FShowWindow; }
    void SetShowWindow(std::uint16_t value) { FShowWindow = value; }
    const std::string& WorkDir() const { return FWorkDir; }
    void SetWorkDir(const std::string& dir) { FWorkDir = dir; }
    bool UseStandardHandles() const { return FUseStandardHandles; }
    void SetUseStandardHandles(bool value) { FUseStandardHandles = value; }
    // The child's exit code, or 128 + the signal that ended it; 0 until a waited run has ended.
    std::uint32_t ExitCode() const { return FExitCode; }
    // The child of the last run (0 before any).
    pid_t ProcessId() const { return FProcessId; }

    // Descriptors for the child's standard handles (NoHandle: ours).
    int StdInput = NoHandle;
    int StdOutput = NoHandle;
    int StdError = NoHandle;
    // Called right after the child has been created.
    TProcessMethod OnCreateProcess;

private:
    std::string FCommand;
    std::vector<std::string> FArguments;
    std::uint32_t FExitCode = 0;
    bool FInheritHandles = false;
    std::uint16_t FShowWindow = SW_SHOWNORMAL;
    std::string FWorkDir;
    bool FUseStandardHandles = false;
    pid_t FProcessId = 0;
};

} // namespace BaseRuntime
