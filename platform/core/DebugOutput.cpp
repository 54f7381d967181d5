#include "platform/core/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Core {

namespace {
// Never destroyed: threads may still write while the process exits.
std::mutex& Lock() {
    static auto* m = new std::mutex;
    return *m;
}
TDebugOutputHandler& Handler() {
    static auto* h = new TDebugOutputHandler;
    return *h;
}

void DefaultOutput(std::string_view text) {
    const char* target = std::getenv("TN_DEBUG_OUTPUT");
    if (!target || !*target) return;
    std::string line(text);
    line += '\n';
    if (std::string_view(target) == "stderr") {
        std::fwrite(line.data(), 1, line.size(), stderr);
        return;
    }
    if (FILE* f = std::fopen(target, "a")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}
} // namespace

void OutputDebugString(std::string_view text) {
    // The handler runs under the lock, so lines from several threads never interleave.
    std::lock_guard<std::mutex> g(Lock());
    if (Handler())
        Handler()(text);
    else
        DefaultOutput(text);
}

TDebugOutputHandler SetDebugOutputHandler(TDebugOutputHandler handler) {
    std::lock_guard<std::mutex> g(Lock());
    std::swap(Handler(), handler);
    return handler;
}

} // namespace Core
