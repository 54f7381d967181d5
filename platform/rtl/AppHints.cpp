/*
 * Holds one atomic hint flag, true at first; the setter swaps it in one step and calls the
 * installed procedure only when the old value differed.
 */
#include "platform/rtl/AppHints.h"

#include <atomic>

namespace Rtl {

namespace {
std::atomic<bool>& ShowHintValue() {
    static std::atomic<bool> value{true};
    return value;
}
} // namespace

bool ApplicationShowHint() { return ShowHintValue(); }

void SetApplicationShowHint(bool value) {
    if (ShowHintValue().exchange(value) == value) return;
    if (ShowHintProc()) ShowHintProc()(value);
}

std::function<void(bool showHint)>& ShowHintProc() {
    static std::function<void(bool)> proc;
    return proc;
}

} // namespace Rtl
