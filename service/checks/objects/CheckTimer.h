#pragma once
// Unit CheckTimer: the timers of the checks. They fire on the main loop, where the check's form lives, at an
// interval on the check clock (so tests run them faster), and are created disabled. A tick never runs inside
// its own handler: one that comes due while the handler waits in the main loop is left out.
//
// A check's timer queries the instrument while the worker may be in a command of its own, so every command a
// timer (or anything else on the main thread) sends goes through a TMainResponse: a response holder of its own,
// never the worker's, and no check point of the worker (a terminated worker must not end a main-thread call).

#include "service/checks/core/VktCheckBase.h"
#include "service/workbench/commands/ControllerScripts.h"
#include "service/workbench/commands/ModuleScripts.h"

#include "platform/core/MainLoop.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Rtl {
class TPersistent;
}
namespace CommandWorkbench {
class TScriptCommand;
class TTableResp;
} // namespace CommandWorkbench

namespace CheckObjects {

class TCheckTimer {
public:
    TCheckTimer(int intervalMs, std::function<void()> onTimer) : FInterval(intervalMs), FOnTimer(std::move(onTimer)) {}
    ~TCheckTimer() { SetEnabled(false); }
    TCheckTimer(const TCheckTimer&) = delete;
    TCheckTimer& operator=(const TCheckTimer&) = delete;

    bool Enabled() const;
    // From any thread: the worker starts the timers, the main thread stops them.
    void SetEnabled(bool on);
    int Interval() const { return FInterval; }

private:
    int FInterval;
    std::function<void()> FOnTimer;
    mutable std::mutex FLock;
    Core::TTimerId FId = 0;
    bool FInHandler = false; // the main thread's alone, like the handler
};

class TMainResponse {
public:
    TMainResponse() = default;
    ~TMainResponse();
    TMainResponse(const TMainResponse&) = delete;
    TMainResponse& operator=(const TMainResponse&) = delete;

    // The command and its reply; raises when no reply of the command's kind comes.
    CommandWorkbench::TTableResp& Send(CommandWorkbench::TScriptCommand& target, const char* command,
                                       const std::vector<std::int32_t>& args, int timeoutSeconds);

private:
    Rtl::TPersistent* FResponse = nullptr;
};

// A command time-out in seconds on the check clock (at least one second).
int CommandTimeout(int seconds);

// The instrument check base with the main thread's own response holder: Command sends through the worker's
// FCmdResponse on the worker and through the holder on the main thread (timers, ResetCheck).
class TObjectCheck : public CheckCore::TVktCheckBase {
    TN_CLASS(TObjectCheck, CheckCore::TVktCheckBase)
public:
    explicit TObjectCheck(int checkNumber) : CheckCore::TVktCheckBase(checkNumber) {}

protected:
    CommandWorkbench::TTableResp& Command(CommandWorkbench::TScriptCommand& target, const char* command,
                                          const std::vector<std::int32_t>& args,
                                          int timeoutSeconds = CheckCore::TimeoutForCmds);
    // The object tree hands out its controllers and modules as pointers.
    CommandWorkbench::TTableResp& Command(CommandWorkbench::TScriptCommand* target, const char* command,
                                          const std::vector<std::int32_t>& args,
                                          int timeoutSeconds = CheckCore::TimeoutForCmds) {
        return Command(*target, command, args, timeoutSeconds);
    }

private:
    TMainResponse FMainResponse;
};

} // namespace CheckObjects
