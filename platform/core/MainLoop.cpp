/*
 * Keeps one process-wide loop object with a queue of calls and a map of timers, filled from any
 * thread and emptied by the main thread. A queued call carries a sequence number and, if its
 * sender waits, a pointer to the state that the sender blocks on. The loop's mutex guards queue,
 * timers, quit flag and handlers, and is released before user code runs, so that code may post,
 * start timers or quit. Each addition ends in Wake, which sets the event that run and pumpUntil
 * sleep on. Sent calls also wake a main thread blocked in another wait, through the registered
 * wait scope.
 */
#include "platform/core/MainLoop.h"

#include "platform/core/DebugOutput.h"
#include "platform/core/Kernel.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <pthread.h>
#include <unistd.h>

namespace Core {

namespace {

using Clock = std::chrono::steady_clock;

// Lives on the sender's stack. Both fields are written and read under the loop's mutex, and the
// sender can't leave send before done is true, so the pointer in TCall stays valid until then.
struct TSendState {
    bool done = false;
    std::exception_ptr error;
};

struct TCall {
    std::uint64_t seq;
    std::function<void()> fn;
    TSendState* sent; // null for a posted call
};

struct TLoopTimer {
    std::uint32_t interval;
    Clock::time_point due;
    std::function<void()> fn;
    bool singleShot;
};

struct TLoop {
    std::mutex m;
    std::condition_variable doneCv; // senders wait here for their call to have run
    std::deque<TCall> queue;
    std::uint64_t nextSeq = 1;
    std::map<TTimerId, TLoopTimer> timers;
    TTimerId nextTimer = 1;
    bool quitRequested = false;
    int exitCode = 0;
    TLoopExceptionHandler onException;
    std::function<void()> onWake;
    // An event set while nobody waits stays set, so an addition between the last look at the queue
    // and the wait ends that wait at once.
    THandle wake = CreateEvent(false, false); // auto-reset: something was added
};

TLoop& L() {
    static TLoop* loop = new TLoop; // never destroyed: workers may still post while the process ends
    return *loop;
}

std::atomic<std::uint32_t> g_mainThread{0};
// Outside the loop object: the kernel asks for it while holding its own lock, when the loop may not exist yet.
std::atomic<int> g_sentPending{0};

// Never destroyed: workers may still send while the process exits.
std::mutex& HookMutex() {
    static auto* m = new std::mutex;
    return *m;
}
// Innermost wait scope of the main thread, null when there is none; guarded by HookMutex.
detail::TMainWaitScope* g_hook = nullptr;

void RequireMainThread(const char* what) {
    if (!isMainThread()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s called from thread $%x, which is NOT the main thread", what,
                      GetCurrentThreadId());
        throw Rtl::EThread(buf);
    }
}

void Wake() {
    TLoop& l = L();
    SetEvent(l.wake);
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> g(l.m);
        // Copied so that it runs without the lock: a handler that posts or swaps the handler would
        // otherwise lock the same mutex twice.
        handler = l.onWake;
    }
    if (handler) handler();
}

void ReportException(std::exception_ptr e) {
    TLoopExceptionHandler handler;
    {
        std::lock_guard<std::mutex> g(L().m);
        handler = L().onException;
    }
    if (handler) {
        handler(e);
        return;
    }
    try {
        std::rethrow_exception(e);
    } catch (const Rtl::Exception& x) {
        OutputDebugString(std::string("Main loop: ") + x.ClassName() + ": " + x.Message());
    } catch (const std::exception& x) {
        OutputDebugString(std::string("Main loop: ") + x.what());
    } catch (...) {
        OutputDebugString("Main loop: unknown exception");
    }
}

// Call it without the loop's mutex held. An exception goes to the waiting sender if there is one,
// otherwise to ReportException.
void RunCall(TCall& call) {
    TLoop& l = L();
    std::exception_ptr error;
    try {
        call.fn();
    } catch (...) {
        error = std::current_exception();
    }
    if (call.sent) {
        call.fn = nullptr; // what the call captured is released before the sender goes on
        std::lock_guard<std::mutex> g(l.m);
        call.sent->error = std::move(error); // handed over whole: no second owner left on this thread
        call.sent->done = true;
        // Notified while still locked, because the sender's state may vanish as soon as the lock
        // is free. All are woken since senders share this variable and each checks its own state.
        l.doneCv.notify_all();
    } else if (error) {
        ReportException(error);
    }
}

// Collects the due ids first and looks each one up again before its call, since handlers may start
// or kill timers meanwhile. Timers started by a handler wait for a later round.
bool RunDueTimers() {
    TLoop& l = L();
    bool any = false;
    const auto now = Clock::now();
    std::vector<TTimerId> due;
    {
        std::lock_guard<std::mutex> g(l.m);
        for (auto& [id, t] : l.timers)
            if (t.due <= now) due.push_back(id);
    }
    for (TTimerId id : due) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> g(l.m);
            auto it = l.timers.find(id);
            if (it == l.timers.end()) continue; // killed by an earlier timer of this round
            // A copy, because the handler may kill its own timer and so destroy the stored
            // function while it runs.
            fn = it->second.fn;
            if (it->second.singleShot) {
                l.timers.erase(it);
            } else {
                auto interval = std::chrono::milliseconds(std::max<std::uint32_t>(it->second.interval, 1));
                // Keeps the rhythm when slightly late and merges missed expiries when far behind.
                // With interval 10 and due 100, a round at 104 gives 110; a round at 135 gives
                // 135, so one catch-up call follows in the next round.
                it->second.due = std::max(it->second.due + interval, now);
            }
        }
        any = true;
        try {
            fn();
        } catch (...) {
            ReportException(std::current_exception());
        }
    }
    return any;
}

} // namespace

namespace {
// The process id, asked of the system once per process (a child made by fork asks again): the main-thread test
// runs with every model change.
std::atomic<std::uint32_t> g_processId{0};
std::uint32_t ProcessId() {
    std::uint32_t id = g_processId.load(std::memory_order_relaxed);
    if (id == 0) {
        static const int forgetInChild = pthread_atfork(nullptr, nullptr, [] { g_processId.store(0); });
        (void)forgetInChild;
        id = static_cast<std::uint32_t>(getpid());
        g_processId.store(id, std::memory_order_relaxed);
    }
    return id;
}
} // namespace

std::uint32_t MainThreadID() {
    std::uint32_t id = g_mainThread.load();
    return id ? id : ProcessId(); // the first thread's id is the process id
}

bool isMainThread() { return GetCurrentThreadId() == MainThreadID(); }

void setMainThread() { g_mainThread.store(GetCurrentThreadId()); }

void post(std::function<void()> call) {
    TLoop& l = L();
    {
        std::lock_guard<std::mutex> g(l.m);
        l.queue.push_back({l.nextSeq++, std::move(call), nullptr});
    }
    Wake();
}

void send(std::function<void()> call) {
    if (isMainThread()) {
        call();
        return;
    }
    TLoop& l = L();
    TSendState state;
    {
        std::lock_guard<std::mutex> g(l.m);
        l.queue.push_back({l.nextSeq++, std::move(call), &state});
        // Counted under the same lock as the push, so the counter matches the sent calls in the
        // queue whenever the lock is free.
        ++g_sentPending;
    }
    {
        // Wake the main thread if it waits somewhere else.
        std::lock_guard<std::mutex> g(HookMutex());
        if (g_hook) {
            // WaitServing tests the counter while holding this mutex. The counter is already
            // raised, so the waiter either sees it or is already waiting and gets the
            // notification. HookMutex, held throughout, keeps the scope from being destroyed
            // meanwhile.
            std::lock_guard<std::mutex> g2(*g_hook->Mutex);
            g_hook->Cv->notify_all();
        }
    }
    Wake();
    std::unique_lock<std::mutex> lk(l.m);
    l.doneCv.wait(lk, [&] { return state.done; });
    if (state.error) std::rethrow_exception(state.error);
}

bool processCalls() {
    RequireMainThread("processCalls");
    TLoop& l = L();
    std::uint64_t last;
    {
        std::lock_guard<std::mutex> g(l.m);
        // Limits the round to calls already queued. If nextSeq is 6, last is 5, and a call that
        // posts itself gets 6 and stays for the next round.
        last = l.nextSeq - 1;
    }
    bool any = false;
    for (;;) {
        TCall call;
        {
            std::lock_guard<std::mutex> g(l.m);
            if (l.queue.empty() || l.queue.front().seq > last) break;
            call = std::move(l.queue.front());
            l.queue.pop_front();
            if (call.sent) --g_sentPending;
        }
        any = true;
        RunCall(call);
    }
    return any;
}

bool processPending() {
    RequireMainThread("processPending");
    const bool any = processCalls();
    // RunDueTimers stands first so that the short circuit can't skip the timers when calls ran.
    return RunDueTimers() || any;
}

bool processSent() {
    RequireMainThread("processSent");
    TLoop& l = L();
    std::uint64_t last;
    {
        std::lock_guard<std::mutex> g(l.m);
        last = l.nextSeq - 1;
    }
    bool any = false;
    for (;;) {
        TCall call;
        {
            std::lock_guard<std::mutex> g(l.m);
            // Searches from the front anew each time: the queue may have changed during the call.
            // Sent calls keep their order among themselves but overtake posted ones.
            auto it = std::find_if(l.queue.begin(), l.queue.end(),
                                   [&](const TCall& c) { return c.sent != nullptr && c.seq <= last; });
            if (it == l.queue.end()) break;
            call = std::move(*it);
            l.queue.erase(it);
            --g_sentPending;
        }
        any = true;
        RunCall(call);
    }
    return any;
}

bool hasPending() {
    std::lock_guard<std::mutex> g(L().m);
    return !L().queue.empty();
}

TTimerId startTimer(std::uint32_t intervalMs, std::function<void()> onTimer, bool singleShot) {
    TLoop& l = L();
    TTimerId id;
    {
        std::lock_guard<std::mutex> g(l.m);
        id = l.nextTimer++;
        l.timers[id] = {intervalMs, Clock::now() + std::chrono::milliseconds(intervalMs), std::move(onTimer),
                        singleShot};
    }
    // Lets a sleeping run work out its wait again, as the new timer may be due before the others.
    Wake();
    return id;
}

// False when the id is unknown or a single-shot timer has already fired. A handler that has
// already been copied for its call still runs.
bool killTimer(TTimerId id) {
    std::lock_guard<std::mutex> g(L().m);
    return L().timers.erase(id) != 0;
}

std::int64_t msUntilNextTimer() {
    TLoop& l = L();
    std::lock_guard<std::mutex> g(l.m);
    if (l.timers.empty()) return -1;
    auto next = Clock::time_point::max();
    for (auto& [id, t] : l.timers) next = std::min(next, t.due);
    // Rounded up: with 0.3 ms left, rounding down would give 0 and make run spin until the timer
    // is due.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return std::max<std::int64_t>(ms, 0);
}

int run() {
    RequireMainThread("run");
    TLoop& l = L();
    for (;;) {
        processPending();
        {
            std::lock_guard<std::mutex> g(l.m);
            if (l.quitRequested) {
                // Cleared so that run can be called again. A quit made before run still lets one
                // round of calls and timers pass first.
                l.quitRequested = false;
                return l.exitCode;
            }
        }
        std::int64_t wait = msUntilNextTimer();
        // The cap keeps a long wait from being taken for INFINITE; waking early merely starts
        // another round.
        WaitForSingleObject(l.wake, wait < 0 ? INFINITE : static_cast<std::uint32_t>(std::min<std::int64_t>(wait, 0x7FFFFFFF)));
    }
}

void quit(int exitCode) {
    {
        std::lock_guard<std::mutex> g(L().m);
        L().quitRequested = true;
        L().exitCode = exitCode;
    }
    Wake();
}

bool pumpUntil(const std::function<bool()>& done, std::uint32_t timeoutMs) {
    RequireMainThread("pumpUntil");
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        processPending();
        // Tested before the deadline, so even a timeout of 0 processes one round and can succeed.
        if (done()) return true;
        auto now = Clock::now();
        if (now >= deadline) return false;
        // Done() may turn true without anything being posted: look again every millisecond.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        WaitForSingleObject(L().wake, static_cast<std::uint32_t>(std::min<std::int64_t>(left, 1)));
    }
}

TLoopExceptionHandler setExceptionHandler(TLoopExceptionHandler handler) {
    std::lock_guard<std::mutex> g(L().m);
    // After the swap the parameter holds the previous handler. Passing an empty one brings back
    // the debug output.
    std::swap(L().onException, handler);
    return handler;
}

std::function<void()> setWakeHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> g(L().m);
    std::swap(L().onWake, handler);
    return handler;
}

namespace detail {

bool SendsPending() { return g_sentPending.load() > 0; }

// Scopes nest when a sent call itself waits: each remembers the one before it, so they must end in
// reverse order.
TMainWaitScope::TMainWaitScope(std::mutex& mutex, std::condition_variable& cv)
    : Mutex(&mutex), Cv(&cv), FActive(isMainThread()) {
    if (!FActive) return;
    std::lock_guard<std::mutex> g(HookMutex());
    FPrevious = g_hook;
    g_hook = this;
}

TMainWaitScope::~TMainWaitScope() {
    if (!FActive) return;
    std::lock_guard<std::mutex> g(HookMutex());
    g_hook = FPrevious;
}

} // namespace detail

} // namespace Core
