#pragma once
// The platform's debug output (Core::DebugOutput, the trace lines of threads and services) captured in memory
// while the guard lives; the previous handler comes back when it goes. Lines may arrive from any thread.

#include "platform/core/DebugOutput.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace TnTest {

class TTraceCapture {
public:
    TTraceCapture()
        : FPrevious(Core::SetDebugOutputHandler([this](std::string_view line) {
              std::lock_guard lock(FLock);
              FLines.emplace_back(line);
          })) {}
    ~TTraceCapture() { Core::SetDebugOutputHandler(FPrevious); }
    TTraceCapture(const TTraceCapture&) = delete;
    TTraceCapture& operator=(const TTraceCapture&) = delete;

    std::vector<std::string> Get() {
        std::lock_guard lock(FLock);
        return FLines;
    }
    int CountContaining(const std::string& part) {
        std::lock_guard lock(FLock);
        return static_cast<int>(std::count_if(FLines.begin(), FLines.end(),
                                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    bool Has(const std::string& part) { return CountContaining(part) > 0; }

private:
    std::mutex FLock;
    std::vector<std::string> FLines;
    Core::TDebugOutputHandler FPrevious;
};

} // namespace TnTest
