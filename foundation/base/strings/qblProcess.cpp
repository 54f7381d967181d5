#include "foundation/base/strings/qblProcess.h"

#include "platform/rtl/SysUtils.h"
#include "platform/sys/Spawn.h"

#include <cerrno>
#include <fcntl.h>

namespace BaseRuntime {

namespace {

// One of our own standard handles, which must be open.
int OwnStandardHandle(int fd) {
    if (::fcntl(fd, F_GETFD) < 0) Rtl::RaiseLastOSError();
    return fd;
}

} // namespace

void TProcess::Execute(bool wait) {
    Sys::SpawnRequest request;
    request.WorkDir = FWorkDir;
    if (FUseStandardHandles && FInheritHandles) {
        request.StdIn = StdInput >= 0 ? StdInput : OwnStandardHandle(0);
        request.StdOut = StdOutput >= 0 ? StdOutput : OwnStandardHandle(1);
        request.StdErr = StdError >= 0 ? StdError : OwnStandardHandle(2);
    }
    request.Argv = FArguments.empty() ? Sys::SplitCommandLine(FCommand) : FArguments;
    FProcessId = Sys::Spawn(request);
    const pid_t pid = FProcessId;
    try {
        if (OnCreateProcess) OnCreateProcess(this);
    } catch (...) {
        Sys::ReapInBackground(pid);
        throw;
    }
    if (wait) {
        FExitCode = static_cast<std::uint32_t>(Sys::WaitForExit(pid));
    } else {
        Sys::ReapInBackground(pid);
    }
}

} // namespace BaseRuntime
