#pragma once
// The platform's thread class: an object whose Execute runs in a thread of its own.
//   - Create with Rtl::New: the thread starts when construction is complete (AfterConstruction), unless it was
//     created suspended; then Resume starts it. A thread never runs before its object is whole.
//   - Terminate only sets Terminated; Execute checks it. WaitFor waits for the end (on the main thread it keeps
//     running the calls other threads send, see MainLoop.h).
//   - Free (not delete) a thread object: Free first terminates a running thread and waits for it while the
//     object is still whole, then destroys it. With FreeOnTerminate the finished thread frees its object itself.
//   - Exceptions that leave Execute are kept in FatalException; DoTerminate then calls OnTerminate on the main
//     thread.
// TDebugThread adds a name (registered for diagnostics and given to the system thread) and HandleException,
// which reports an exception with its call stack to the program's thread-exception hook.

#include "platform/core/Kernel.h"
#include "platform/rtl/Object.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Core {

using TNotifyEvent = std::function<void(Rtl::TObject* sender)>;

class TThread : public Rtl::TObject {
    TN_CLASS(TThread, Rtl::TObject)
public:
    explicit TThread(bool createSuspended);
    ~TThread() override;

    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Starts a thread that was created suspended; nothing once it runs.
    void Resume();
    void Start() { Resume(); }
    // Asks Execute to stop: sets Terminated.
    virtual void Terminate();
    // Waits without limit for the thread's end and returns its exit code (ReturnValue). Raises EThread when
    // called by the thread itself or for a thread that was never started.
    std::uint32_t WaitFor();
    // Runs method on the main thread and waits for it; what it raises is raised again here.
    void Synchronize(const std::function<void()>& method);

    bool Terminated() const { return FTerminated.load(); }
    bool Suspended() const { return !FStarted.load(); }
    // True once Execute has returned.
    bool Finished() const { return FFinished.load(); }
    bool FreeOnTerminate() const { return FFreeOnTerminate.load(); }
    void SetFreeOnTerminate(bool value) { FFreeOnTerminate.store(value); }
    const TNotifyEvent& OnTerminate() const { return FOnTerminate; }
    void SetOnTerminate(TNotifyEvent handler) { FOnTerminate = std::move(handler); }
    std::uint32_t ThreadID() const { return FThreadID; }
    // Signalled when the thread has ended; usable in the waits of Kernel.h.
    THandle Handle() const { return FHandle; }
    std::exception_ptr FatalException() const { return FFatalException; }
    std::int32_t ReturnValue() const { return FReturnValue.load(); }

protected:
    virtual void Execute() = 0;
    // Runs in the thread after Execute: calls OnTerminate on the main thread when it is assigned.
    virtual void DoTerminate();
    // Decides, after DoTerminate, whether the finished thread frees its object. The default: FreeOnTerminate.
    virtual bool FreeWhenFinished() { return FreeOnTerminate(); }
    void SetReturnValue(std::int32_t value) { FReturnValue.store(value); }
    // Names the system thread (the first 15 bytes show in debuggers and process lists).
    void SetSystemThreadName(const std::string& name);
    // Whether the caller is this object's own thread.
    bool InOwnThread() const { return GetCurrentThreadId() == FThreadID; }

private:
    struct TControl;
    static void ThreadProc(std::shared_ptr<TControl> control);

    std::shared_ptr<TControl> FControl;
    std::thread FThread;
    std::uint32_t FThreadID = 0;
    THandle FHandle = NullHandle;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FFreeOnTerminate{false};
    std::atomic<std::int32_t> FReturnValue{0};
    bool FCreateSuspended;
    TNotifyEvent FOnTerminate;
    std::exception_ptr FFatalException;
};

// Receives the exceptions that debug threads report: the thread, the exception and the call stack recorded
// where it was handled (one frame a line).
using TThreadExceptionHook =
    std::function<void(TThread* thread, std::exception_ptr error, const std::string& callStack)>;
// Installs the hook and returns the previous one.
TThreadExceptionHook SetThreadExceptionHook(TThreadExceptionHook hook);

class TDebugThread : public TThread {
    TN_CLASS(TDebugThread, TThread)
public:
    TDebugThread(bool createSuspended, const std::string& threadName);
    ~TDebugThread() override;

    const std::string& ThreadName() const { return FThreadName; }
    // Whether HandleException reports on the main thread (waiting for it) rather than in this thread.
    bool SyncException() const { return FSyncException; }
    void SetSyncException(bool value) { FSyncException = value; }

protected:
    // Call inside a catch block: records the call stack and reports the current exception to the
    // thread-exception hook. Aborts (Rtl::EAbort) are not reported.
    void HandleException();

private:
    std::string FThreadName;
    bool FSyncException = true;
};

// The name a debug thread registered for a system thread id; empty when there is none.
std::string RegisteredThreadName(std::uint32_t threadId);

// A debug thread as the diagnostics list it: system thread id, class name and registered name.
struct TRegisteredThread {
    std::uint32_t ThreadID;
    std::string ClassName;
    std::string Name;
};
// Every debug thread that exists now, by thread id.
std::vector<TRegisteredThread> RegisteredThreads();

} // namespace Core
