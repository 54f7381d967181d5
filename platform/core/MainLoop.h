#pragma once
// The main loop: worker threads hand calls to the main thread, which runs them in the order they came.
//   post(fn)          queue fn for the main thread and return at once
//   send(fn)          run fn on the main thread and wait until it ran (at once when already on the main thread);
//                     what fn raises is raised again in the sender
//   processPending()  run every queued call and every due timer (the main thread's part of the bargain)
//   processCalls()    run every queued call but no timer (for a wait inside a call or a timer's handler, where a
//                     periodic timer would run again in its own handler)
//   processSent()     run only the calls that senders are waiting for
//   startTimer/killTimer, run()/quit(), pumpUntil() for tests.
// Every wait of the kernel layer (Kernel.h) on the main thread runs sent calls while it waits, so a worker that
// sends to the main thread while the main thread waits for that worker still finishes. Posted calls run only
// where the main thread processes its loop (run, processPending, pumpUntil), so they always start from a clean
// stack. A GUI program drives the same loop from its own event loop: it installs a wake handler that asks its
// event loop to call processPending().

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

namespace Core {

// The main thread is the process's first thread unless another one takes the role.
std::uint32_t MainThreadID();
bool isMainThread();
void setMainThread(); // makes the calling thread the main thread

void post(std::function<void()> call);
void send(std::function<void()> call);

// Run on the main thread only (else Rtl::EThread). Both return whether anything ran. Calls queued while they
// run wait for the next round, so a call that posts itself again does not keep them busy forever.
bool processPending();
bool processCalls();
bool processSent();
bool hasPending();

using TTimerId = std::uint32_t;
// A timer calls onTimer on the main thread every intervalMs (once when singleShot), from processPending.
// Returns an id > 0. May be called from any thread.
TTimerId startTimer(std::uint32_t intervalMs, std::function<void()> onTimer, bool singleShot = false);
bool killTimer(TTimerId id);
// Milliseconds until the next timer is due, 0 when one is due now, -1 when there is no timer.
std::int64_t msUntilNextTimer();

// Processes the loop on the main thread until quit() is called (from any thread); returns the exit code.
int run();
void quit(int exitCode = 0);

// Processes the loop on the main thread until done() holds (checked after every round and at least every
// millisecond) or timeoutMs passed; returns done().
bool pumpUntil(const std::function<bool()>& done, std::uint32_t timeoutMs);

// Where exceptions of posted calls and timers go (they have no one to return to). The default writes them to
// the debug output. Returns the previous handler.
using TLoopExceptionHandler = std::function<void(std::exception_ptr)>;
TLoopExceptionHandler setExceptionHandler(TLoopExceptionHandler handler);
// Called from any thread whenever a call or a timer is added or quit() is called. Returns the previous one.
std::function<void()> setWakeHandler(std::function<void()> handler);

namespace detail {
// Whether calls sent from other threads wait to be run.
bool SendsPending();
// While it lives, a wait on the main thread is woken (its condition variable notified under its mutex) when a
// call is sent. Declare it before locking the mutex; it does nothing on other threads.
class TMainWaitScope {
public:
    TMainWaitScope(std::mutex& mutex, std::condition_variable& cv);
    ~TMainWaitScope();
    TMainWaitScope(const TMainWaitScope&) = delete;
    TMainWaitScope& operator=(const TMainWaitScope&) = delete;
    bool Active() const { return FActive; }

    std::mutex* Mutex;
    std::condition_variable* Cv;

private:
    bool FActive;
    TMainWaitScope* FPrevious = nullptr;
};

// Waits on cv (lk holds scope's mutex) until pred() holds; on the main thread runs sent calls meanwhile.
template <class Pred>
void WaitServing(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, const TMainWaitScope& scope,
                 Pred pred) {
    while (!pred()) {
        if (scope.Active() && SendsPending()) {
            lk.unlock();
            processSent();
            lk.lock();
            continue;
        }
        cv.wait(lk);
    }
}
} // namespace detail

} // namespace Core
