#pragma once
// Independent pieces of a plate's work (wells, groups, blocks) spread over the processors the process may run on,
// on the run time's worker threads. Each piece writes only its own places, so the outcome does not depend on how
// many threads there are or in which order they take the pieces: one thread gives the same bits as many. A piece
// runs on the thread that takes it in a call context and a try context of its own, as a routine of the library that
// started the work; an error it raises is kept, and the caller raises the first one in the order a loop over the
// pieces would have met it (the later pieces' work is then thrown away with the results).

#include "platform/mx/mx.h"

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

namespace CalibFrame {

// What a piece left behind when it failed: the run time's error text, or another exception as it was.
struct TTaskFailure {
    bool Failed = false;
    bool RunTime = false;
    std::string Text;
    std::exception_ptr Other;
};

// Runs task(i) for every i below n; returns each piece's failure.
template <class F> std::vector<TTaskFailure> RunTasks(std::size_t n, F&& task) {
    std::vector<TTaskFailure> failures(n);
    struct TCall {
        F& Task;
        std::vector<TTaskFailure>& Failures;
        const char* Library;
    } call{task, failures, mclCallingLibrary()};
    mclRunTasks(n, [](void* data, std::size_t i) {
        TCall& c = *static_cast<TCall*>(data);
        mclEnterLibraryCall(c.Library);
        mlfEnterNewContext(0, 0);
        const int token = mclEnterTryContext();
        try {
            c.Task(i);
            mclLeaveTryContext(token);
        } catch (const Mx::ERunTime& e) {
            mclCatchTryContext(token);
            c.Failures[i].Failed = c.Failures[i].RunTime = true;
            c.Failures[i].Text = e.what();
        } catch (...) {
            mclCatchTryContext(token);
            c.Failures[i].Failed = true;
            c.Failures[i].Other = std::current_exception();
        }
        mlfRestorePreviousContext(0, 0);
        mclLeaveLibraryCall();
    }, &call);
    return failures;
}

// The failures given raised on the calling thread, the first that failed (a run-time error with its own text).
inline void RaiseFirst(const std::vector<TTaskFailure>& failures) {
    for (const TTaskFailure& f : failures) {
        if (!f.Failed) continue;
        if (f.RunTime) mlfError(f.Text.c_str());
        std::rethrow_exception(f.Other);
    }
}

} // namespace CalibFrame
