#pragma once
// Test aid: the calling thread held to one of the cores it may use (the plate analyses share their wells, groups and
// blocks among the cores the calling thread may run on, so held to one they take them in turn on that thread), and
// the number of cores it may use otherwise. Also a run-time error's text made the thread's last error.

#include "platform/mx/mx.h"

#include <sched.h>

#include <string>

namespace TnTest {

// Holds the calling thread to one of the processors it may use until the object ends (then to all of them again).
class TOneCore {
public:
    TOneCore() {
        CPU_ZERO(&FBefore);
        FPinned = sched_getaffinity(0, sizeof FBefore, &FBefore) == 0;
        if (!FPinned) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &FBefore)) {
                CPU_SET(c, &one);
                break;
            }
        FPinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~TOneCore() {
        if (FPinned) sched_setaffinity(0, sizeof FBefore, &FBefore);
    }
    TOneCore(const TOneCore&) = delete;
    TOneCore& operator=(const TOneCore&) = delete;
    bool Pinned() const { return FPinned; }

private:
    cpu_set_t FBefore;
    bool FPinned = false;
};

// work() run with the calling thread held to one core.
template <class F> auto OnOneCore(F&& work) {
    const TOneCore pinned;
    return work();
}

inline int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

// Makes text the calling thread's last run-time error (raised and trapped at once).
inline void SetLastError(const std::string& text) {
    const int token = mclEnterTryContext();
    try {
        mlfError(text.c_str());
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
    }
}

} // namespace TnTest
