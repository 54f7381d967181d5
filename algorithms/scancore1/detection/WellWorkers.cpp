// The sharing of a plate's wells among threads (see WellWorkers.h), on the run time's worker threads.

#include "algorithms/scancore1/detection/WellWorkers.h"

#include "platform/mx/mx.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

namespace ScanCore::Detection {

namespace {

// On a worker: fits leave the process-wide warning state alone, and each fit begun is counted.
thread_local bool OnWorker = false;
thread_local std::size_t FitsBegun = 0;

// What the threads of one plate share: the wells' work, the first well that failed and its error.
struct TPlateRun {
    std::size_t N;
    const std::function<void(std::size_t)>& Work;
    std::atomic<std::size_t> Failed;
    std::vector<char> Fitted;
    std::mutex Lock;
    std::exception_ptr Error;
    std::string ErrorText;

    TPlateRun(std::size_t n, const std::function<void(std::size_t)>& work) : N(n), Work(work), Failed(n), Fitted(n, 0) {}

    void Well(std::size_t k) {
        // A well after one that failed is not begun: the plain loop would not have reached it.
        if (k > Failed.load()) return;
        const bool wasOnWorker = OnWorker;
        OnWorker = true;
        const std::size_t before = FitsBegun;
        // Each well in a trap of its own: an error is the well's, not reported here, and closes what it opened.
        const int token = mclEnterTryContext();
        try {
            Work(k);
            mclLeaveTryContext(token);
        } catch (...) {
            mclCatchTryContext(token);
            std::lock_guard<std::mutex> hold(Lock);
            if (k < Failed.load()) {
                Failed.store(k);
                Error = std::current_exception();
                ErrorText = mlfLasterr();
            }
        }
        if (FitsBegun != before) Fitted[k] = 1;
        OnWorker = wasOnWorker;
    }
};

} // namespace

std::size_t WellWorkers(std::size_t n) {
    // A well's own work shared again would only add threads to a plate already shared.
    if (n < 2 || OnWorker) return 1;
    return std::min(n, mclUsableCores());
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
    if (WellWorkers(n) <= 1) {
        for (std::size_t k = 0; k < n; ++k) work(k);
        return;
    }
    TPlateRun run(n, work);
    mclRunTasks(n, [](void* data, std::size_t k) { static_cast<TPlateRun*>(data)->Well(k); }, &run);
    // The plain loop ends at the failed well: what it leaves is what the wells up to it leave.
    const std::size_t last = run.Failed.load();
    for (std::size_t k = 0; k < n && k <= last; ++k)
        if (run.Fitted[k]) {
            mlfWarningState("on");
            break;
        }
    if (last >= n) return;
    if (undo)
        for (std::size_t k = last + 1; k < n; ++k) undo(k);
    try {
        std::rethrow_exception(run.Error);
    } catch (const Mx::ERunTime& e) {
        // Raised again here so that the caller's trap and its last error are those of the plain loop.
        if (run.ErrorText == e.what()) mlfError(run.ErrorText.c_str());
        throw;
    }
}

} // namespace ScanCore::Detection
