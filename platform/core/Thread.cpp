/*
 * Runs an object's Execute in a system thread and ties that thread's end to the object's lifetime.
 * The constructor starts the system thread at once, but it waits in ThreadProc until Resume sets
 * go or the destructor sets discard. After Execute come DoTerminate, the optional self-free and,
 * last, the signal that ends WaitFor. Both sides meet in a control block that outlives the object.
 * Debug threads also enter a locked table by thread id and report exceptions through one
 * process-wide hook.
 */
#include "platform/core/Thread.h"

#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"

#include <condition_variable>
#include <execinfo.h>
#include <map>
#include <mutex>
#include <pthread.h>

namespace Core {

// Shared between the object and its system thread, so that the thread's last steps need no object.
struct TThread::TControl {
    std::mutex m;
    std::condition_variable cv;
    bool idKnown = false;
    bool go = false;      // Resume: run the object
    bool discard = false; // the object is gone before it ever ran: end without touching it
    std::uint32_t tid = 0;
    TThread* self = nullptr;
    // The thread reports its end through this, since a self-freed object has already closed
    // FHandle by then.
    detail::TThreadObjectRef* ended = nullptr;
};

namespace {

// Call only inside a catch block: the bare throw raises the current exception again to find its
// type, and with none it would end the process.
void ReportStray(const char* where) {
    try {
        throw;
    } catch (const Rtl::Exception& e) {
        OutputDebugString(std::string(where) + ": " + e.ClassName() + ": " + e.Message());
    } catch (const std::exception& e) {
        OutputDebugString(std::string(where) + ": " + e.what());
    } catch (...) {
        OutputDebugString(std::string(where) + ": unknown exception");
    }
}

} // namespace

TThread::TThread(bool createSuspended) : FControl(std::make_shared<TControl>()), FCreateSuspended(createSuspended) {
    FControl->self = this;
    FHandle = detail::CreateThreadHandle(FControl->ended);
    // The system thread starts now and waits until the object lets it run, so that its id is known from the
    // beginning, as callers expect of a suspended thread.
    FThread = std::thread(&TThread::ThreadProc, FControl);
    std::unique_lock<std::mutex> lk(FControl->m);
    // TDebugThread's constructor registers the object under ThreadID, so the id must be known
    // before this constructor returns.
    FControl->cv.wait(lk, [&] { return FControl->idKnown; });
    FThreadID = FControl->tid;
}

TThread::~TThread() {
    if (FThread.joinable()) {
        if (std::this_thread::get_id() == FThread.get_id()) {
            FThread.detach(); // freed by its own thread at its end
        } else {
            {
                std::lock_guard<std::mutex> g(FControl->m);
                if (!FControl->go) FControl->discard = true;
                FControl->cv.notify_all();
            }
            // Only reached with a running thread when the object was deleted without Free.
            FTerminated = true;
            FThread.join();
        }
    }
    CloseHandle(FHandle);
}

void TThread::AfterConstruction() {
    inherited::AfterConstruction();
    if (!FCreateSuspended) Resume();
}

void TThread::BeforeDestruction() {
    inherited::BeforeDestruction();
    if (InOwnThread()) return; // the thread frees its own object at its end
    std::uint32_t code;
    if (GetExitCodeThread(FHandle, code) && code != STILL_ACTIVE) return;
    if (!Terminated()) Terminate();
    // A thread that never ran is let run now: it sees Terminated, skips Execute and finishes.
    Resume();
    WaitFor();
}

void TThread::Resume() {
    std::lock_guard<std::mutex> g(FControl->m);
    // Checked under the mutex the destructor also takes, so go and discard are never both set; a
    // second call changes nothing.
    if (FControl->go || FControl->discard) return;
    FStarted = true;
    FControl->go = true;
    FControl->cv.notify_all();
}

void TThread::Terminate() { FTerminated = true; }

std::uint32_t TThread::WaitFor() {
    if (InOwnThread()) throw Rtl::EThread("A thread cannot wait for itself");
    // A thread still held back does not signal its handle, so the wait below would have no end.
    if (Suspended()) throw Rtl::EThread("Cannot wait for a thread that was never started");
    if (WaitForSingleObject(FHandle, INFINITE) == WAIT_FAILED) RaiseLastOSError();
    std::uint32_t code = 0;
    if (!GetExitCodeThread(FHandle, code)) RaiseLastOSError();
    return code;
}

void TThread::Synchronize(const std::function<void()>& method) { send(method); }

void TThread::DoTerminate() {
    if (FOnTerminate) Synchronize([this] { FOnTerminate(this); });
}

void TThread::SetSystemThreadName(const std::string& name) {
    // Linux takes 16 bytes with the closing zero and refuses a longer name outright:
    // "BackgroundWorkerThread" is cut to "BackgroundWorke".
    std::string shortName = name.substr(0, 15);
    if (FThread.joinable()) pthread_setname_np(FThread.native_handle(), shortName.c_str());
}

void TThread::ThreadProc(std::shared_ptr<TControl> control) {
    TThread* t;
    {
        std::unique_lock<std::mutex> lk(control->m);
        control->tid = GetCurrentThreadId();
        control->idKnown = true;
        control->cv.notify_all();
        control->cv.wait(lk, [&] { return control->go || control->discard; });
        if (!control->go) {
            lk.unlock();
            detail::ThreadEnded(control->ended, 0);
            return;
        }
        t = control->self;
    }
    try {
        if (!t->Terminated()) t->Execute();
    } catch (...) {
        t->FFatalException = std::current_exception();
    }
    // Copied now because the object may be gone at the end; a value set later, in DoTerminate,
    // does not reach the exit code.
    auto code = static_cast<std::uint32_t>(t->FReturnValue.load());
    // Also set when Execute raised or was skipped, and before DoTerminate, so an OnTerminate
    // handler sees Finished as true.
    t->FFinished = true;
    try {
        t->DoTerminate();
    } catch (...) {
        ReportStray("Thread termination");
    }
    bool freeIt = false;
    try {
        freeIt = t->FreeWhenFinished();
        // The destructor then runs in this thread and detaches instead of joining; t must not be
        // touched afterwards.
        if (freeIt) t->Free();
    } catch (...) {
        ReportStray("Thread release");
    }
    // Comes last, so a waiter wakes only after OnTerminate and the release are over.
    detail::ThreadEnded(control->ended, code);
}

// ---- Debug threads

namespace {

// Never destroyed: a thread that frees itself may still be ending while the process exits.
std::mutex& HookLock() {
    static auto* m = new std::mutex;
    return *m;
}
TThreadExceptionHook& Hook() {
    static auto* h = new TThreadExceptionHook;
    return *h;
}

std::mutex& NamesLock() {
    static auto* m = new std::mutex;
    return *m;
}
struct TNamedThread {
    std::string Name;
    TDebugThread* Thread;
};
std::map<std::uint32_t, TNamedThread>& Names() {
    static auto* n = new std::map<std::uint32_t, TNamedThread>;
    return *n;
}

std::string CallStack() {
    void* frames[64];
    int n = backtrace(frames, 64);
    std::string out;
    if (char** symbols = backtrace_symbols(frames, n)) {
        // Frame 0 is CallStack itself. The symbols come as one allocated block, hence the single
        // free below.
        for (int i = 1; i < n; ++i) {
            out += symbols[i];
            out += '\n';
        }
        std::free(symbols);
    }
    return out;
}

} // namespace

TThreadExceptionHook SetThreadExceptionHook(TThreadExceptionHook hook) {
    std::lock_guard<std::mutex> g(HookLock());
    std::swap(Hook(), hook);
    return hook;
}

std::string RegisteredThreadName(std::uint32_t threadId) {
    std::lock_guard<std::mutex> g(NamesLock());
    auto it = Names().find(threadId);
    return it == Names().end() ? std::string() : it->second.Name;
}

std::vector<TRegisteredThread> RegisteredThreads() {
    std::lock_guard<std::mutex> g(NamesLock());
    std::vector<TRegisteredThread> out;
    out.reserve(Names().size());
    // The Thread pointers are valid here: ~TDebugThread must take this lock to remove its entry
    // before the object goes.
    for (const auto& [id, entry] : Names())
        out.push_back({id, std::string(entry.Thread->ClassName()), entry.Name});
    return out;
}

TDebugThread::TDebugThread(bool createSuspended, const std::string& threadName)
    : TThread(createSuspended), FThreadName(threadName) {
    {
        std::lock_guard<std::mutex> g(NamesLock());
        // The system may reuse an ended thread's id while the old object still exists; the newer
        // entry then replaces the older.
        Names()[ThreadID()] = TNamedThread{threadName, this};
    }
    if (!threadName.empty()) SetSystemThreadName(threadName);
}

TDebugThread::~TDebugThread() {
    std::lock_guard<std::mutex> g(NamesLock());
    auto it = Names().find(ThreadID());
    // With a reused id the entry may belong to a newer thread, which must keep it.
    if (it != Names().end() && it->second.Thread == this) Names().erase(it);
}

void TDebugThread::HandleException() {
    std::exception_ptr error = std::current_exception();
    if (!error) return;
    try {
        // Raised again only to sort out EAbort by type; anything else is caught and reported
        // below.
        std::rethrow_exception(error);
    } catch (const Rtl::EAbort&) {
        return;
    } catch (...) {
    }
    // Taken before any switch to the main thread, whose own stack would not show where the
    // exception was handled.
    std::string stack = CallStack();
    TThreadExceptionHook hook;
    {
        std::lock_guard<std::mutex> g(HookLock());
        // A copy, so that the hook runs without the lock and may itself call
        // SetThreadExceptionHook.
        hook = Hook();
    }
    if (!hook) return;
    if (FSyncException)
        Synchronize([&] { hook(this, error, stack); });
    else
        hook(this, error, stack);
}

} // namespace Core
