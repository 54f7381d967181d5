#pragma once
// Test aid: work run with the calling thread held to one of the cores it may use (the plate analyses share their
// wells among the cores the calling thread may run on, so held to one they take the wells in turn), and the
// number of cores it may use otherwise. Also a run-time error's text made the thread's last error.

#include "platform/mx/mx.h"

#include <sched.h>

#include <string>

namespace TnTest {

template <class F> auto OnOneCore(F&& work) {
    cpu_set_t saved, one;
    CPU_ZERO(&saved);
    CPU_ZERO(&one);
    sched_getaffinity(0, sizeof saved, &saved);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &saved)) {
            CPU_SET(c, &one);
            break;
        }
    sched_setaffinity(0, sizeof one, &one);
    struct TRestore {
        cpu_set_t& Saved;
        ~TRestore() { sched_setaffinity(0, sizeof Saved, &Saved); }
    } restore{saved};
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
