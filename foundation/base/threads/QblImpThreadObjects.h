#pragma once
// Worker threads of the system.
//   TQblThread / TQblSafeThread: thread objects that are also handed around as interfaces (IQblThread,
//   IQblSafeThread) and live by their reference count: the last release destroys a thread object (a safe thread
//   only once it is terminated; one released while it still runs frees itself when its work is done). A safe
//   thread catches what its work raises, reports it to the thread-exception hook and keeps it for whoever waits
//   (ExceptionRaised, ExceptObj as std::exception_ptr).
//   TWaitableThread: waits on a changing set of handles and timers and calls one handler for each handle that
//   becomes signalled. TInvokableMethodThread: runs one given method once.
//   Trace routines write one line to the debug output (platform/core/DebugOutput.h).
// Thread objects are created with Rtl::New and freed with Free (or by their last interface reference).

#include "foundation/base/threads/QblSyncObjs.h"
#include "platform/core/Format.h"
#include "platform/core/Thread.h"
#include "platform/rtl/Method.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace BaseRuntime {

class TQblThread;

struct IQblThread : Rtl::IInterface {
    TN_INTERFACE(IQblThread, "{1EB292C4-1D97-4992-91BA-F45E475ACDE6}");
    virtual bool GetFreeOnTerminate() = 0;
    virtual Core::TNotifyEvent GetOnTerminate() = 0;
    virtual TQblThread* GetSelf() = 0;
    virtual bool GetSuspended() = 0;
    virtual bool GetTerminated() = 0;
    virtual std::uint32_t GetThreadID() = 0;
    virtual void Resume() = 0;
    virtual void SetFreeOnTerminate(bool value) = 0;
    virtual void SetOnTerminate(Core::TNotifyEvent handler) = 0;
    // Runs method on the main thread and waits for it.
    virtual void Synchronize(const std::function<void()>& method) = 0;
    virtual void Terminate() = 0;
    // Waits without limit for the thread's end; returns its exit code.
    virtual std::uint32_t WaitFor() = 0;
    // Waits up to timeout ms; false (exitCode 0) when the thread still runs. On the main thread the wait keeps
    // running the calls other threads send to it.
    virtual bool WaitFor(std::uint32_t timeout, std::uint32_t& exitCode) = 0;
    // Waits until the thread's work has announced itself (NotifyExecuting) or the thread has ended.
    virtual void WaitForExecuting() = 0;
};

// Interfaces that extend another one inherit it virtually, so that a class implementing both has one of each.
struct IQblSafeThread : virtual IQblThread {
    TN_INTERFACE(IQblSafeThread, "{40E0C9D3-D16A-4AB5-98EC-D544A5015627}");
    virtual std::intptr_t GetExceptAddr() = 0;
    virtual bool GetExceptionRaised() = 0;
    virtual std::exception_ptr GetExceptObj() = 0;
    virtual void SetExceptObj(std::exception_ptr e) = 0;
};

class TQblBaseThread : public Core::TDebugThread {
    TN_CLASS(TQblBaseThread, Core::TDebugThread)
public:
    TQblBaseThread(bool createSuspended, const std::string& threadName)
        : Core::TDebugThread(createSuspended, threadName) {}
};

class TQblThread : public TQblBaseThread, public virtual IQblThread {
    TN_CLASS(TQblThread, TQblBaseThread, IQblThread)
public:
    TQblThread(bool createSuspended, const std::string& threadName);
    ~TQblThread() override;

    // Counting starts here, the executing event is made, and only then does the thread start (unless it was
    // created suspended), so the work never runs on a half-made object.
    void AfterConstruction() override;
    // Raises EInvalidPointer while counting is on and references remain; else terminates and waits for a
    // running thread.
    void BeforeDestruction() override;

    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override;
    std::int32_t _Release() override;

    bool GetFreeOnTerminate() override { return FreeOnTerminate(); }
    Core::TNotifyEvent GetOnTerminate() override { return OnTerminate(); }
    TQblThread* GetSelf() override { return this; }
    bool GetSuspended() override { return Suspended(); }
    bool GetTerminated() override { return Terminated(); }
    std::uint32_t GetThreadID() override { return ThreadID(); }
    void Resume() override { Core::TThread::Resume(); }
    // True only with counting off: a counted thread object is freed by its last reference.
    void SetFreeOnTerminate(bool value) override;
    void SetOnTerminate(Core::TNotifyEvent handler) override { Core::TThread::SetOnTerminate(std::move(handler)); }
    void Synchronize(const std::function<void()>& method) override { Core::TThread::Synchronize(method); }
    void Terminate() override;
    std::uint32_t WaitFor() override { return Core::TThread::WaitFor(); }
    bool WaitFor(std::uint32_t timeout, std::uint32_t& exitCode) override;
    void WaitForExecuting() override;

    bool GetEnableRefCount() const { return FEnableRefCount.load(); }
    void SetEnableRefCount(bool value) { FEnableRefCount.store(value); }
    std::int32_t GetRefCount() const { return FRefCount.load(); }

protected:
    // Signals the executing event; the work's first step.
    void NotifyExecuting();
    bool FreeWhenFinished() override;
    // Whether the last release may destroy the object while its thread has not finished (the destruction then
    // terminates the thread and waits for it).
    virtual bool MayDestroyWhileRunning() { return true; }

private:
    Core::THandle FExecutingEvent = Core::NullHandle;
    std::atomic<std::int32_t> FRefCount{1}; // 1 while constructing
    std::atomic<bool> FEnableRefCount{false};
    // Who frees the object is decided once, under this lock: the last release or the finished thread.
    std::mutex FLifeLock;
    bool FThreadDone = false;
    bool FReleaseDestroys = false;
    bool FOrphaned = false; // the last reference went while the thread ran: it frees the object at its end
};

class TQblSafeThread : public TQblThread, public virtual IQblSafeThread {
    TN_CLASS(TQblSafeThread, TQblThread, IQblSafeThread)
public:
    TQblSafeThread(bool createSuspended, const std::string& threadName)
        : TQblThread(createSuspended, threadName) {}
    ~TQblSafeThread() override;

    std::intptr_t GetExceptAddr() override { return FExceptAddr; }
    bool GetExceptionRaised() override { return FExceptObj != nullptr; }
    std::exception_ptr GetExceptObj() override { return FExceptObj; }
    // Replaces the kept exception only.
    void SetExceptObj(std::exception_ptr e) override { FExceptObj = std::move(e); }

    std::intptr_t ExceptAddr() const { return FExceptAddr; }
    bool ExceptionRaised() const { return FExceptObj != nullptr; }
    std::exception_ptr ExceptObj() const { return FExceptObj; }

protected:
    // Terminate (so Terminated is set by the thread itself), then the platform's DoTerminate.
    void DoTerminate() override;
    // Runs DoExecute and keeps what it raises.
    void Execute() override;
    // The work; empty here.
    virtual void DoExecute() {}
    bool MayDestroyWhileRunning() override { return Terminated() || Suspended(); }

private:
    bool FExceptObjOwned = false;
    std::exception_ptr FExceptObj;
    std::intptr_t FExceptAddr = 0;
};

// ---- The waitable thread and the invokable-method thread

using THandleDynArray = std::vector<Core::THandle>;

class TWaitableThread;
using TWaitEventMethod = Rtl::TMethod<void(TWaitableThread* sender, Core::THandle handle)>;

class TWaitableThread : public Core::TThread {
    TN_CLASS(TWaitableThread, Core::TThread)
public:
    // The most handles one wait takes, the two fixed ones included.
    static constexpr int MaxHandles = Core::MAXIMUM_WAIT_OBJECTS;

    // Created suspended: set OnEvent, add handles and timers, then Resume.
    TWaitableThread();
    ~TWaitableThread() override;

    // Appends handles to the wait set (a handle already there is appended again) and wakes the thread. More
    // than MaxHandles in all raise Rtl::EListError and change nothing.
    void AddHandles(std::span<const Core::THandle> handles);
    // Removes every occurrence of the given handles; wakes the thread when anything was removed.
    void RemoveHandles(std::span<const Core::THandle> handles);
    // Adds an (unnamed, auto-reset) timer to the wait set; the thread enables it when it sees the set change.
    Core::THandle AddTimer(std::int32_t firstInterval, std::int32_t interval, TWaitableTimerMethod onTimer);
    // Stops the timer at once; it is freed in the thread, between two waits.
    void RemoveTimer(Core::THandle handle);
    void ToggleTimers(bool enable);
    // The decimal handle values joined by "," without blanks.
    static std::string HandlesAsString(std::span<const Core::THandle> handles);
    void HandlesModified();
    // The lock guarding the wait set, the timers and every OnEvent call; re-entrant.
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    void Terminate() override;
    void WaitForExecuting();

    const TWaitEventMethod& OnEvent() const { return FOnEvent; }
    void SetOnEvent(TWaitEventMethod handler) { FOnEvent = handler; }
    THandleDynArray Handles();
    int FixedHandleCount() const { return FFixedHandleCount; }
    int TimerCount();
    TWaitableTimer* Timers(int index);

protected:
    void Execute() override;

private:
    std::recursive_mutex FLock;
    Core::THandle FExecutingEvent = Core::NullHandle;
    int FFixedHandleCount = 0;
    std::vector<TWaitableTimer*> FTimers; // owned
    std::vector<TWaitableTimerMethod> FTimerHandlers; // the caller's routine of each timer, by index
    // Every timer routine comes through here, under the lock, so none runs once RemoveTimer has returned.
    void TimerFired(TWaitableTimer* sender, void* data);
    // Removed but not yet freed: a timer's routine runs in this thread, so only this thread (or the destructor,
    // once it has ended) may free it without pulling it from under a routine that is running.
    std::vector<TWaitableTimer*> FRemovedTimers;
    void FreeRemovedTimers();
    THandleDynArray FHandles;
    Core::THandle FHandlesModifiedEvent = Core::NullHandle;
    TWaitEventMethod FOnEvent;
    Core::THandle FTerminateEvent = Core::NullHandle;
};

class TInvokableMethodThread;
using TInvokableMethod = Rtl::TMethod<void(TInvokableMethodThread* processor, Rtl::TObject* data)>;

class TInvokableMethodThread : public Core::TThread {
    TN_CLASS(TInvokableMethodThread, Core::TThread)
public:
    TInvokableMethodThread();
    ~TInvokableMethodThread() override;

    // Runs method(this, data) in the thread, once: only while the thread has not started and method is
    // assigned; otherwise nothing happens.
    void Invoke(TInvokableMethod method, Rtl::TObject* data);
    void Terminate() override;
    // Signalled by Terminate, for a method that waits.
    Core::THandle TerminateEvent() const { return FTerminateEvent; }

protected:
    // Runs the method; what it raises is swallowed.
    void Execute() override;

private:
    TInvokableMethod FMethod;
    Rtl::TObject* FData = nullptr;
    Core::THandle FTerminateEvent = Core::NullHandle;
};

namespace QblImpThreadObjects {
// One line of Format(format, args) to the debug output (the format itself when it does not fit its arguments).
void TraceFmt(std::string_view format, std::initializer_list<Core::TFormatArg> args);
// The text as it is.
void Trace(const std::string& text);
// Prefixed with "Thread main> " on the main thread and "Thread <id in hex>> " elsewhere.
void TraceThreadFmt(std::string_view format, std::initializer_list<Core::TFormatArg> args);
void TraceThread(const std::string& text);
} // namespace QblImpThreadObjects

} // namespace BaseRuntime
