#include "foundation/base/strings/QblEndSession.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace BaseRuntime {

namespace {

std::mutex& HaltLock() {
    static std::mutex m;
    return m;
}
TEndSessionHandler::THaltProc& HaltProc() {
    static TEndSessionHandler::THaltProc proc;
    return proc;
}

std::atomic<TEndSessionHandler*> gHookOwner{nullptr};
int gWakeRead = -1;
int gWakeWrite = -1;
struct sigaction gOldAction;

// The signal handler only wakes the watcher: everything else is done outside the handler.
extern "C" void OnTerminateSignal(int) {
    const int saved = errno;
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(gWakeWrite, &b, 1);
    errno = saved;
}

// Waits for the wake-ups of the signal handler and hands each to the hook owner as the end-session message.
void WatchTerminateSignal(int fd) {
    for (;;) {
        char b;
        ssize_t n = ::read(fd, &b, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        if (TEndSessionHandler* h = gHookOwner.load()) {
            TMessage m;
            m.Msg = WM_ENDSESSION;
            m.WParam = 1;
            h->HookProc(m);
        }
    }
}

} // namespace

TEndSessionHandler::TEndSessionHandler() {
    TEndSessionHandler* expected = nullptr;
    if (!gHookOwner.compare_exchange_strong(expected, this)) return;
    FOwnsHook = true;
    static std::once_flag started;
    std::call_once(started, [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        gWakeRead = fds[0];
        gWakeWrite = fds[1];
        ::fcntl(gWakeWrite, F_SETFL, O_NONBLOCK);
        std::thread(WatchTerminateSignal, gWakeRead).detach();
        struct sigaction sa {};
        sa.sa_handler = OnTerminateSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, &gOldAction);
    });
}

TEndSessionHandler::~TEndSessionHandler() {
    if (!FOwnsHook) return;
    // The hook stays installed (the watcher may not be stopped safely) but no longer reaches this object.
    TEndSessionHandler* self = this;
    gHookOwner.compare_exchange_strong(self, nullptr);
}

bool TEndSessionHandler::HookProc(TMessage& message) {
    if (message.Msg == WM_ENDSESSION && (message.WParam & 0xFFFF) != 0) {
        THaltProc proc;
        {
            std::lock_guard<std::mutex> g(HaltLock());
            proc = HaltProc();
        }
        if (proc)
            proc();
        else
            std::exit(0);
    }
    return false;
}

void TEndSessionHandler::SetHaltProc(THaltProc proc) {
    std::lock_guard<std::mutex> g(HaltLock());
    HaltProc() = std::move(proc);
}

namespace {
// One handler for the process, created when the library loads and never freed.
TEndSessionHandler* gInstance = nullptr;
struct TUnitInit {
    TUnitInit() {
        if (!gInstance) gInstance = Rtl::New<TEndSessionHandler>();
    }
} gUnitInit;
} // namespace

TEndSessionHandler* TEndSessionHandler::Instance() { return gInstance; }

} // namespace BaseRuntime
