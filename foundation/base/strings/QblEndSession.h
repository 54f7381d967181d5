#pragma once
// Ends the program at once when the operating-system session ends. Here the session's end arrives as SIGTERM,
// which is turned into the end-session message; the handler then halts the program through the normal exit
// path (static destructors and exit handlers run).

#include "platform/rtl/Object.h"

#include <cstdint>
#include <functional>

namespace BaseRuntime {

// The message that tells a program that the session ends.
inline constexpr std::uint32_t WM_ENDSESSION = 22;

struct TMessage {
    std::uint32_t Msg = 0;
    std::uintptr_t WParam = 0; // low 16 bits not 0: the session really ends
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

class TEndSessionHandler : public Rtl::TObject {
    TN_CLASS(TEndSessionHandler, Rtl::TObject)
public:
    // Installs the SIGTERM hook; only the first handler of a process owns it.
    TEndSessionHandler();
    ~TEndSessionHandler() override;

    // Halts the program when the message says that the session ends; the message goes on (false).
    bool HookProc(TMessage& message);

    // The handler the unit created for the process.
    static TEndSessionHandler* Instance();

    // How the program is halted: std::exit(0) unless a program with a main loop installs its own way to quit.
    using THaltProc = std::function<void()>;
    static void SetHaltProc(THaltProc proc);

private:
    bool FOwnsHook = false;
};

} // namespace BaseRuntime
