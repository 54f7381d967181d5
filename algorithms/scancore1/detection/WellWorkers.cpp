// The sharing of a plate's wells among threads (see WellWorkers.h).

#include "algorithms/scancore1/detection/WellWorkers.h"

#include "platform/mx/mx.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ScanCore::Detection {

namespace {

// On a worker: fits leave the process-wide warning state alone, and each fit begun is counted.
thread_local bool OnWorker = false;
thread_local std::size_t FitsBegun = 0;

// The cores this process may run on (its affinity), not the machine's: a worker beyond them only waits its turn.
std::size_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Threads kept for the next plate: a fresh thread costs its stack, its allocator arena and the first touch of both,
// which beside a plate of a few milliseconds is not small. One plate at a time uses them (another caller meanwhile
// starts threads of its own); a process made by fork, which does not have them, starts its own each time; the
// library's unloading (or the process's end) stops and joins them.
class TKeptThreads {
public:
    TKeptThreads() : Owner(getpid()) {}
    ~TKeptThreads() {
        if (Owner != getpid()) return;
        {
            std::lock_guard<std::mutex> hold(Lock);
            Stop = true;
        }
        Wake.notify_all();
        for (std::thread& t : Threads) t.join();
    }
    TKeptThreads(const TKeptThreads&) = delete;
    TKeptThreads& operator=(const TKeptThreads&) = delete;

    // Runs job on the calling thread and on at least `extra` kept threads (more when more are kept; the job lets
    // only as many take part as it wants); false, having run nothing, when another caller has them.
    bool Run(std::size_t extra, const std::function<void()>& job) {
        if (Owner != getpid()) return false;
        std::unique_lock<std::mutex> use(InUse, std::try_to_lock);
        if (!use.owns_lock()) return false;
        std::unique_lock<std::mutex> hold(Lock);
        // A thread the system will not give only leaves its share to the others.
        while (Threads.size() < extra) {
            try {
                Threads.emplace_back([this, seen = Generation] { Serve(seen); });
            } catch (const std::system_error&) {
                break;
            }
        }
        Job = &job;
        ++Generation;
        Running = Threads.size();
        hold.unlock();
        Wake.notify_all();
        job();
        hold.lock();
        Done.wait(hold, [this] { return Running == 0; });
        Job = nullptr;
        return true;
    }

private:
    void Serve(unsigned long seen) {
        std::unique_lock<std::mutex> hold(Lock);
        for (;;) {
            Wake.wait(hold, [&] { return Stop || Generation != seen; });
            if (Stop) return;
            seen = Generation;
            const std::function<void()>* job = Job;
            hold.unlock();
            (*job)();
            hold.lock();
            if (--Running == 0) Done.notify_all();
        }
    }

    const pid_t Owner;
    std::mutex InUse, Lock;
    std::condition_variable Wake, Done;
    std::vector<std::thread> Threads;
    const std::function<void()>* Job = nullptr;
    unsigned long Generation = 0;
    std::size_t Running = 0;
    bool Stop = false;
};

TKeptThreads& KeptThreads() {
    static TKeptThreads kept;
    return kept;
}

} // namespace

std::size_t WellWorkers(std::size_t n) {
    // A well's own work shared again would only add threads to a plate already shared.
    if (n < 2 || OnWorker) return 1;
    return std::min(n, UsableCores());
}

TFitWarningsOff::TFitWarningsOff() : Switched(!OnWorker) {
    ++FitsBegun;
    if (Switched) mlfWarningState("off");
}

TFitWarningsOff::~TFitWarningsOff() {
    if (Switched) mlfWarningState("on");
}

void NoteTrappedError(const std::string& text) {
    const int token = mclEnterTryContext();
    try {
        mlfError(text.c_str());
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
    }
}

void ForEachWell(std::size_t n, const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& undo) {
    const std::size_t workers = WellWorkers(n);
    if (workers <= 1) {
        for (std::size_t k = 0; k < n; ++k) work(k);
        return;
    }
    std::atomic<std::size_t> next{0}, failed{n};
    std::vector<char> fitted(n, 0);
    std::mutex lock;
    std::exception_ptr error;
    std::string errorText;
    const auto run = [&] {
        OnWorker = true;
        for (;;) {
            const std::size_t k = next.fetch_add(1);
            if (k >= n || k > failed.load()) break;
            const std::size_t before = FitsBegun;
            // Each well in a trap of its own: an error is the well's, not reported here, and closes what it opened.
            const int token = mclEnterTryContext();
            try {
                work(k);
                mclLeaveTryContext(token);
            } catch (...) {
                mclCatchTryContext(token);
                std::lock_guard<std::mutex> hold(lock);
                if (k < failed.load()) {
                    failed.store(k);
                    error = std::current_exception();
                    errorText = mlfLasterr();
                }
            }
            if (FitsBegun != before) fitted[k] = 1;
        }
        OnWorker = false;
    };
    // As many threads take part as the plate was given (the calling thread one of them).
    std::atomic<long> seats{static_cast<long>(workers)};
    const std::function<void()> take = [&] {
        if (seats.fetch_sub(1) > 0) run();
    };
    if (!KeptThreads().Run(workers - 1, take)) {
        std::vector<std::thread> threads;
        threads.reserve(workers - 1);
        // A thread the system will not give only leaves its share to the others (the calling thread among them).
        for (std::size_t t = 1; t < workers; ++t) {
            try {
                threads.emplace_back(run);
            } catch (const std::system_error&) {
                break;
            }
        }
        run();
        for (std::thread& t : threads) t.join();
    }
    // The plain loop ends at the failed well: what it leaves is what the wells up to it leave.
    const std::size_t last = failed.load();
    for (std::size_t k = 0; k < n && k <= last; ++k)
        if (fitted[k]) {
            mlfWarningState("on");
            break;
        }
    if (last >= n) return;
    if (undo)
        for (std::size_t k = last + 1; k < n; ++k) undo(k);
    try {
        std::rethrow_exception(error);
    } catch (const Mx::ERunTime& e) {
        // Raised again here so that the caller's trap and its last error are those of the plain loop.
        if (errorText == e.what()) mlfError(errorText.c_str());
        throw;
    }
}

} // namespace ScanCore::Detection
