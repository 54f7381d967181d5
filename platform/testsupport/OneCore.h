#pragma once
// Runs the calling thread on one of the processors it may use until the object ends (then on all of them again):
// work that spreads itself over the processors the thread may use runs on that thread alone.

#include <sched.h>

namespace TnTest {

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

} // namespace TnTest
