#pragma once
// The debugger output of the platform: one line of text at a time, for trace routines. It goes to the handler a
// program or test installs; without one, to standard error when the environment variable TN_DEBUG_OUTPUT is
// "stderr", appended to the file it names otherwise, and nowhere when it is not set.

#include <functional>
#include <string>
#include <string_view>

namespace Core {

void OutputDebugString(std::string_view text);

using TDebugOutputHandler = std::function<void(std::string_view line)>;
// Installs a handler (an empty one restores the default) and returns the previous one. Safe from any thread.
TDebugOutputHandler SetDebugOutputHandler(TDebugOutputHandler handler);

} // namespace Core
