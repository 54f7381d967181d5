#pragma once
// The main-loop target of a user-interface object: numbered messages posted to it wait in the main loop and reach
// the object's handler; a message posted while the same one still waits is not posted again (single posts), and
// a target that goes takes its waiting messages with it.

#include "platform/core/MessageTarget.h"

#include <cstdint>
#include <functional>

namespace BaseViews {

inline constexpr std::uint32_t WM_SHELL_MSG1 = 0x401;
inline constexpr std::uint32_t WM_SHELL_MSG2 = 0x402;
inline constexpr std::uint32_t WM_SHELL_MSG3 = 0x403;

class TShellMessageTarget : public Core::TMessageTarget {
public:
    explicit TShellMessageTarget(std::function<void(const Core::TMessage&)> handler) : FHandler(std::move(handler)) {}
    void HandleMessage(const Core::TMessage& message) override {
        if (FHandler) FHandler(message);
    }
    // Posts the message unless one with that number waits already.
    bool PostSingle(std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // Posts the message whether or not one waits.
    bool Post(std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    bool Waiting(std::uint32_t msg) const;

private:
    std::function<void(const Core::TMessage&)> FHandler;
};

} // namespace BaseViews
