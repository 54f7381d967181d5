/*
 * Runs a check's periodic handler on the main loop and sends table commands through the response
 * holder that belongs to the calling thread. SetEnabled registers or kills the loop timer under a
 * lock, while TObjectCheck::Command picks the main thread's holder or the worker's. Intervals and
 * time-outs are scaled to the check clock before use.
 */
#include "service/checks/objects/CheckTimer.h"

#include "platform/rtl/Exceptions.h"
#include "service/checks/core/DiagnosticJob.h"
#include "service/workbench/commands/CommandTable.h"
#include "service/workbench/commands/GenericCmdScript.h"

#include <algorithm>

namespace CheckObjects {

bool TCheckTimer::Enabled() const {
    std::lock_guard<std::mutex> g(FLock);
    return FId != 0;
}

void TCheckTimer::SetEnabled(bool on) {
    std::lock_guard<std::mutex> g(FLock);
    // Enabling a running timer or disabling a stopped one changes nothing, so repeated calls do
    // not register a second timer.
    if (on && !FId) {
        const int ms = std::max(1, CheckCore::TCheckClock::Scaled(FInterval));
        // A handler's command waits for its reply in the main loop, where the next tick may come due: that tick
        // is left out rather than run inside the handler (which holds its reading and its response holder).
        FId = Core::startTimer(static_cast<std::uint32_t>(ms), [this] {
            if (FInHandler) return;
            FInHandler = true;
            // Clears the flag even when the handler throws; otherwise later ticks would all be
            // left out.
            struct TLeave {
                bool& InHandler;
                ~TLeave() { InHandler = false; }
            } leave{FInHandler};
            FOnTimer();
        });
    } else if (!on && FId) {
        Core::killTimer(FId);
        FId = 0;
    }
}

TMainResponse::~TMainResponse() {
    if (FResponse) FResponse->Free();
}

CommandWorkbench::TTableResp& TMainResponse::Send(CommandWorkbench::TScriptCommand& target, const char* command,
                                                  const std::vector<std::int32_t>& args, int timeoutSeconds) {
    // The reply stays in FResponse, which the destructor frees, so the returned reference must not
    // outlive this object.
    target.Call(command, args, FResponse, timeoutSeconds);
    auto* response = dynamic_cast<CommandWorkbench::TTableResp*>(FResponse);
    if (!response) throw Rtl::Exception(std::string("No response of ") + command);
    return *response;
}

int CommandTimeout(int seconds) {
    // Rounds up to whole seconds: 1500 scaled ms give 2, 1000 give 1, and 0 is raised to 1.
    return std::max(1, (CheckCore::TCheckClock::Scaled(seconds * 1000) + 999) / 1000);
}

CommandWorkbench::TTableResp& TObjectCheck::Command(CommandWorkbench::TScriptCommand& target, const char* command,
                                                    const std::vector<std::int32_t>& args, int timeoutSeconds) {
    if (Core::isMainThread()) return FMainResponse.Send(target, command, args, CommandTimeout(timeoutSeconds));
    return Send(target, command, args, CommandTimeout(timeoutSeconds));
}

} // namespace CheckObjects
