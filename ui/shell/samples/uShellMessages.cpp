/*
 * Posts numbered messages to the target's own handle; a single post that finds its number already
 * waiting returns true and drops the new wParam and lParam.
 */
#include "ui/shell/samples/uShellMessages.h"

namespace BaseViews {

bool TShellMessageTarget::PostSingle(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    if (Core::HasMessage(Handle(), msg)) return true;
    return Core::PostMessage(Handle(), msg, wParam, lParam);
}

bool TShellMessageTarget::Post(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return Core::PostMessage(Handle(), msg, wParam, lParam);
}

bool TShellMessageTarget::Waiting(std::uint32_t msg) const { return Core::HasMessage(Handle(), msg); }

} // namespace BaseViews
