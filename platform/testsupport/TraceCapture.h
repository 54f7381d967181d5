#pragma once
// The platform's debug output (Core::DebugOutput, the trace lines of threads and services) captured in memory
// while the guard lives; the previous handler comes back when it goes. Lines may arrive from any thread.

#include "platform/core/DebugOutput.h"

#include <algorithm>
#include <initializer_list>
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
    // Whether this very line was written.
    bool Wrote(const std::string& line) {
        const std::vector<std::string> lines = Get();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The lines written that are in the list, in the order they were written.
    std::vector<std::string> Of(std::initializer_list<std::string> wanted) {
        std::vector<std::string> out;
        for (const std::string& l : Get())
            if (std::find(wanted.begin(), wanted.end(), l) != wanted.end()) out.push_back(l);
        return out;
    }
    // The lines written that begin with the prefix.
    std::vector<std::string> Starting(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : Get())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // Forgets the lines so far; the capture goes on.
    void Clear() {
        std::lock_guard lock(FLock);
        FLines.clear();
    }

private:
    std::mutex FLock;
    std::vector<std::string> FLines;
    Core::TDebugOutputHandler FPrevious;
};

} // namespace TnTest
