#pragma once
// The wells of a plate are independent: a plate's per-well work may be shared among the processors this process
// may run on (its affinity, so a process held to one core computes on the calling thread alone). A well's work
// is the same arithmetic whichever thread takes it, so one thread gives the same bits as many; the effects that
// reach beyond a well (the first run-time error in well order, the process-wide warning state the spline fit
// switches, the calling thread's last error) are put back as the wells taken one after the other leave them.
// The threads are the run time's worker threads (mclRunTasks), which every library's plate work shares.

#include <cstddef>
#include <functional>
#include <string>

namespace ScanCore::Detection {

// The threads a plate of n wells is shared among (at least 1, at most n).
std::size_t WellWorkers(std::size_t n);

// Calls work(k) for k = 0 .. n - 1. With one worker it is the plain loop on the calling thread. With more, the
// wells are handed out in order; once well k has raised an error no well after k is begun, every well before k
// is finished, undo(j) is called for each well j after k (whatever the caller keeps per well goes back to how
// the plain loop would have left it), and the error is raised again on the calling thread (a run-time error
// with its text as the thread's last error), so the caller's trap sees what the plain loop would have given it.
void ForEachWell(std::size_t n, const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& undo = {});

// The spline fit's switch of the process-wide warning state: off for the fit, on after it. On a worker thread the
// state is left alone (the threads would race for it) and the fit is counted; ForEachWell then leaves the state
// as the plain loop would have.
class TFitWarningsOff {
public:
    TFitWarningsOff();
    ~TFitWarningsOff();
    TFitWarningsOff(const TFitWarningsOff&) = delete;
    TFitWarningsOff& operator=(const TFitWarningsOff&) = delete;

private:
    bool Switched;
};

// Makes text the calling thread's last run-time error, as a trapped error would have.
void NoteTrappedError(const std::string& text);

} // namespace ScanCore::Detection
