// The sharing of a plate's wells among threads (see WellWorkers.h).

#include "algorithms/scancore1/detection/WellWorkers.h"

#include "platform/mx/mx.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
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
