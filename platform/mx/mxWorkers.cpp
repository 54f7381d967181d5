// The process's worker threads for the libraries' independent pieces of work (a plate's wells, groups, blocks).
// The threads stay from one call to the next, so what each keeps per thread (the run time's spare arrays, a native
// library's working room, the allocator's arenas) is warm when the next plate comes. A call's pieces are taken one
// at a time, in order, by the calling thread and by at most cores - 1 helpers, cores being the processors the
// process may run on at the call; the call returns once every piece has ended. A piece may start pieces of its own
// (its thread then works on those and idle helpers join in), and several threads may start work at once.
//
// A plate's analysis hands out its wells in a few passes with short serial steps between them, and a helper woken
// from its sleep by the system takes longer to start than such a step lasts. So a helper that runs out of work,
// and a caller waiting for its helpers, first watch for a short while (WatchFor) before they sleep.
//
// A thread the system will not give (no room for its stack, too many threads) only leaves its share to the others,
// the calling thread among them. A process made by fork has none of its parent's threads: it starts helpers of its
// own for each call and joins them before the call returns.

#include "platform/mx/mx.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct TJob {
    std::size_t N;
    void (*Task)(void*, std::size_t);
    void* Data;
    std::size_t HelpersLeft;              // helpers that may still join
    std::atomic<std::size_t> Helping{0}; // helpers working on it now (changed under the pool's lock)
    std::atomic<std::size_t> Next{0};
};

// How long a thread out of work watches before it sleeps.
constexpr std::chrono::microseconds WatchFor{150};

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Watches until done() holds or the watch is over; whether it held.
template <class F> bool Watch(F&& done) {
    const auto until = std::chrono::steady_clock::now() + WatchFor;
    for (unsigned k = 1;; ++k) {
        if (done()) return true;
        Relax();
        if (k % 64 == 0 && std::chrono::steady_clock::now() >= until) return done();
    }
}

// The pool's lock is held for a few instructions at a time: one that finds it taken retries for a while instead
// of being put to sleep and woken again.
void Take(std::unique_lock<std::mutex>& lock) {
    if (!Watch([&] { return lock.try_lock(); })) lock.lock();
}

void Work(TJob& job) {
    for (std::size_t i; (i = job.Next.fetch_add(1, std::memory_order_relaxed)) < job.N;) job.Task(job.Data, i);
}

// A thread started for fn, or false when the system will not give one.
template <class F> bool Start(std::vector<std::thread>& threads, F&& fn) {
    try {
        threads.emplace_back(std::forward<F>(fn));
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

class TPool {
public:
    TPool() : FOwner(getpid()) {}
    ~TPool() {
        if (FOwner != getpid()) {
            // A process made by fork: the threads are its parent's, there is nothing to stop or join.
            for (std::thread& t : FThreads) t.detach();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(FLock);
            FStop = true;
            FStopping.store(true);
        }
        FWake.notify_all();
        for (std::thread& t : FThreads) t.join();
    }
    TPool(const TPool&) = delete;
    TPool& operator=(const TPool&) = delete;

    void Run(std::size_t n, void (*task)(void*, std::size_t), void* data, std::size_t helpers) {
        TJob job{n, task, data, helpers};
        if (FOwner != getpid()) {
            // The kept threads (and the state of the lock over them) are the parent's: helpers of the call's own.
            std::vector<std::thread> own;
            own.reserve(helpers);
            for (std::size_t h = 0; h < helpers; ++h)
                if (!Start(own, [&job] { Work(job); })) break;
            Work(job);
            for (std::thread& t : own) t.join();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(FLock);
            while (FThreads.size() < helpers + FBusy)
                if (!Start(FThreads, [this] { Serve(); })) break;
            FJobs.push_back(&job);
            FPosted.fetch_add(1, std::memory_order_release);
        }
        FWake.notify_all();
        Work(job);
        std::unique_lock<std::mutex> lock(FLock, std::defer_lock);
        Take(lock);
        Drop(job);
        // No helper joins it now: those on it are counted, and the last to leave it wakes this thread.
        lock.unlock();
        // A helper leaves the job with its last touch of it (the count going down), so it may go once that is 0.
        if (Watch([&] { return job.Helping.load(std::memory_order_acquire) == 0; })) return;
        lock.lock();
        FDone.wait(lock, [&] { return job.Helping.load(std::memory_order_relaxed) == 0; });
    }

private:
    void Drop(TJob& job) {
        const auto it = std::find(FJobs.begin(), FJobs.end(), &job);
        if (it != FJobs.end()) FJobs.erase(it);
    }
    void Serve() {
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            if (!FStop && FJobs.empty()) {
                const std::uint64_t seen = FPosted.load(std::memory_order_acquire);
                lock.unlock();
                Watch([&] { return FPosted.load(std::memory_order_acquire) != seen || FStopping.load(); });
                Take(lock);
            }
            FWake.wait(lock, [&] { return FStop || !FJobs.empty(); });
            if (FStop) return;
            TJob* job = FJobs.front();
            if (--job->HelpersLeft == 0 || job->Next.load(std::memory_order_relaxed) >= job->N) Drop(*job);
            ++job->Helping;
            ++FBusy;
            lock.unlock();
            Work(*job);
            Take(lock);
            --FBusy;
            if (job->Helping.fetch_sub(1, std::memory_order_acq_rel) == 1) FDone.notify_all();
        }
    }

    const pid_t FOwner;
    std::mutex FLock;
    std::condition_variable FWake, FDone;
    std::deque<TJob*> FJobs;
    std::vector<std::thread> FThreads;
    std::size_t FBusy = 0;
    bool FStop = false;
    std::atomic<bool> FStopping{false};
    std::atomic<std::uint64_t> FPosted{0}; // jobs posted so far, watched by helpers out of work
};

TPool& Pool() {
    static TPool pool;
    return pool;
}

} // namespace

extern "C" {

std::size_t mclUsableCores(void) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(std::max(CPU_COUNT(&set), 1));
    return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

void mclRunTasks(std::size_t n, void (*task)(void*, std::size_t), void* data) {
    if (n == 0 || !task) return;
    const std::size_t helpers = std::min(n, mclUsableCores()) - 1;
    if (helpers == 0) {
        for (std::size_t i = 0; i < n; ++i) task(data, i);
        return;
    }
    Pool().Run(n, task, data, helpers);
}

} // extern "C"
