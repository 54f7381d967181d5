#pragma once
// A simulator ends with the program that started it. A test process that crashed would otherwise leave its
// simulator running, and the simulator, which inherited the test's output, would keep the test runner waiting for
// that output to end until its time-out.

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace SimSupport {

inline void EndWithParent() {
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The starter may have gone before the request took hold.
    if (getppid() != parent) _exit(1);
}

} // namespace SimSupport
