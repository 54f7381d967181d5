/*
 * Holds the worker threads and the trace routines they report with. A counted thread object is
 * freed either by its last release or by its own finished thread, and both sides settle which
 * under FLifeLock. The waitable thread loops over a copy of its handle list: a change is made
 * under FLock and followed by an event that ends the current wait, so the loop takes a new copy.
 * Timers join the same list, and removed ones are parked until the thread is between waits. The
 * invokable thread needs its method before it starts.
 */
#include "foundation/base/threads/QblImpThreadObjects.h"

#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>

namespace BaseRuntime {

using namespace QblImpThreadObjects;

// ---- Trace routines

void QblImpThreadObjects::TraceFmt(std::string_view format, std::initializer_list<Core::TFormatArg> args) {
    std::string line;
    try {
        // A specifier that does not fit its argument raises EConvertError here, and the
        // unformatted text is written instead.
        line = Core::Format(format, args);
    } catch (const Rtl::EConvertError&) {
        line = std::string(format); // a trace line must never fail its caller
    }
    Core::OutputDebugString(line);
}

void QblImpThreadObjects::Trace(const std::string& text) { Core::OutputDebugString(text); }

namespace {
std::string ThreadPrefix() {
    if (Core::isMainThread()) return "Thread main> ";
    return Core::Format("Thread %x> ", {Core::GetCurrentThreadId()});
}
} // namespace

void QblImpThreadObjects::TraceThreadFmt(std::string_view format, std::initializer_list<Core::TFormatArg> args) {
    std::string prefixed = ThreadPrefix();
    // The prefix is text, not format: its characters are doubled where they would start a specifier.
    std::string escaped;
    for (char c : prefixed) {
        escaped += c;
        if (c == '%') escaped += '%';
    }
    // The arguments belong to the caller's format alone, since the escaped prefix takes none of
    // them. Going through TraceFmt keeps its fallback for a format that does not fit.
    TraceFmt(escaped + std::string(format), args);
}

// Joins the text without Format, so a percent sign in it is printed as it stands.
void QblImpThreadObjects::TraceThread(const std::string& text) { Core::OutputDebugString(ThreadPrefix() + text); }

// ---- TQblThread

TQblThread::TQblThread(bool createSuspended, const std::string& threadName)
    : TQblBaseThread(createSuspended, threadName) {}

TQblThread::~TQblThread() {
    if (!Terminated()) TQblThread::Terminate();
    Core::CloseHandle(FExecutingEvent);
}

void TQblThread::AfterConstruction() {
    // The count starts at 1 so that a reference taken and released during construction does not
    // bring it to zero. This plain decrement, made before counting is switched on, takes it to 0
    // without running the freeing logic of _Release.
    --FRefCount;
    FEnableRefCount = true;
    SetSyncException(false); // exceptions are reported in the failing thread itself
    FExecutingEvent = Core::CreateEvent(false, false);
    if (!FExecutingEvent) Core::RaiseLastOSError();
    inherited::AfterConstruction(); // starts the thread unless it was created suspended
}

void TQblThread::BeforeDestruction() {
    // Stops an explicit Free while somebody still holds a reference. The regular paths pass:
    // _Release frees with the count at 0, and FreeWhenFinished has switched counting off.
    if (FEnableRefCount && FRefCount != 0) throw Rtl::EInvalidPointer(Rtl::Messages::InvalidPointer);
    inherited::BeforeDestruction();
}

Rtl::HRESULT TQblThread::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    return GetInterface(iid, obj) ? Rtl::S_OK : Rtl::E_NOINTERFACE;
}

std::int32_t TQblThread::_AddRef() { return ++FRefCount; }

std::int32_t TQblThread::_Release() {
    bool destroy = false;
    std::int32_t n;
    {
        // Decrement and decision form one step under the lock, so the ending thread in
        // FreeWhenFinished sees either none of it or its outcome. A count of 2 just becomes 1; a
        // count of 1 becomes 0 and one of the three branches below applies.
        std::lock_guard<std::mutex> g(FLifeLock);
        n = --FRefCount;
        if (n == 0 && FEnableRefCount) {
            if (FThreadDone) {
                destroy = true; // finished and kept alive by this reference
            } else if (!InOwnThread() && MayDestroyWhileRunning()) {
                FReleaseDestroys = true; // the destruction terminates the thread and waits for it
                destroy = true;
            } else {
                // Reached when the thread drops the last reference itself, as it cannot wait for
                // its own end, or when MayDestroyWhileRunning refuses, as a safe thread does while
                // it is neither terminated nor suspended.
                FOrphaned = true; // the thread frees the object when it has finished
            }
        }
    }
    // Must come after the lock is given up: destruction waits for a running thread, which itself
    // needs FLifeLock in FreeWhenFinished, and the mutex is a member of the object that goes away.
    // For the same reason the result is returned from a local.
    if (destroy) Free();
    return n;
}

// A thread object that was never referenced is not freed here: its creator may be about to take its first
// reference, and a short thread can end before that. Its creator frees it, or the release of a reference taken
// later does.
bool TQblThread::FreeWhenFinished() {
    std::lock_guard<std::mutex> g(FLifeLock);
    // From here on a last release frees the object itself instead of leaving that to the thread.
    FThreadDone = true;
    if (FReleaseDestroys) return false; // the releasing thread destroys the object once we have ended
    // FOrphaned alone is not enough. A reference taken after the count reached 0 leaves the flag
    // set, but the count is then above 0, and the release of that reference frees the object
    // because FThreadDone is set.
    if (FEnableRefCount && FRefCount == 0 && FOrphaned) {
        // With counting off, a reference taken and dropped after this point reaches zero without
        // freeing the object a second time.
        FEnableRefCount = false;
        Core::TThread::SetFreeOnTerminate(true);
        return true;
    }
    return FreeOnTerminate();
}

void TQblThread::SetFreeOnTerminate(bool value) {
    if (FEnableRefCount && value)
        Rtl::Assert(false,
                    "Setting FreeOnTerminate to true in TQblThread and descendant classes is ONLY allowed if "
                    "EnableRefCount is false!",
                    "QblImpThreadObjects, line 519");
    Core::TThread::SetFreeOnTerminate(value);
}

void TQblThread::Terminate() { Core::TThread::Terminate(); }

bool TQblThread::WaitFor(std::uint32_t timeout, std::uint32_t& exitCode) {
    std::uint32_t r = Core::WaitForSingleObject(Handle(), timeout);
    // A failed wait raises, so that the caller does not mistake it for a thread that still runs.
    if (r == Core::WAIT_FAILED) Core::RaiseLastOSError();
    if (r != Core::WAIT_OBJECT_0) {
        exitCode = 0;
        return false;
    }
    if (!Core::GetExitCodeThread(Handle(), exitCode)) {
        std::uint32_t error = Core::GetLastError();
        if (error != 0)
            throw Rtl::EThread(Core::Format("Thread Error: %s (%d)", {Core::SysErrorMessage(error), error}));
    }
    return true;
}

void TQblThread::WaitForExecuting() {
    // The thread's own handle is in the list so that a thread that ends without calling
    // NotifyExecuting still releases the waiter.
    const Core::THandle handles[] = {FExecutingEvent, Handle()};
    if (Core::WaitForAnyObject(handles, Core::INFINITE) == Core::WAIT_FAILED) Core::RaiseLastOSError();
}

void TQblThread::NotifyExecuting() { Core::SetEvent(FExecutingEvent); }

// ---- TQblSafeThread

TQblSafeThread::~TQblSafeThread() {
    if (FExceptObjOwned) FExceptObj = nullptr;
}

void TQblSafeThread::Execute() {
    FExceptObj = nullptr;
    try {
        DoExecute();
    } catch (...) {
        // Every exception is kept, not only the platform's own: C++ code also raises the standard library's,
        // and an owner must not take such a failure for success.
        HandleException();
        FExceptObjOwned = true;
        // Shares ownership of the exception, so it outlives this handler and can be rethrown later
        // by whoever waits for the thread.
        FExceptObj = std::current_exception();
        try {
            // Rethrown on the spot just to learn its type: a std::exception has its address
            // recorded, anything else gets 0. The inner handlers catch everything, so nothing
            // leaves Execute from here.
            throw;
        } catch (const std::exception& e) {
            FExceptAddr = reinterpret_cast<std::intptr_t>(&e);
        } catch (...) {
            FExceptAddr = 0;
        }
    }
}

void TQblSafeThread::DoTerminate() {
    // Also marks a thread whose work simply returned. From then on MayDestroyWhileRunning answers
    // true, so a last release from another thread destroys the object instead of orphaning it.
    Terminate();
    inherited::DoTerminate();
}

// ---- TWaitableThread

TWaitableThread::TWaitableThread() : Core::TThread(true) {
    FExecutingEvent = Core::CreateEvent(false, false);
    FTerminateEvent = Core::CreateEvent(false, false);
    FHandlesModifiedEvent = Core::CreateEvent(false, false);
    if (!FExecutingEvent || !FTerminateEvent || !FHandlesModifiedEvent) {
        // Read before the handles are closed, because those calls may replace the last error.
        std::uint32_t error = Core::GetLastError();
        Core::CloseHandle(FExecutingEvent);
        Core::CloseHandle(FTerminateEvent);
        Core::CloseHandle(FHandlesModifiedEvent);
        Core::RaiseLastOSError(error);
    }
    // The order matters: Execute takes wait result 0 for termination and 1 for a changed list.
    // Both are added first and removal keeps the order of the rest, so the callers' handles start
    // at index 2, the value of FFixedHandleCount.
    const Core::THandle fixed[] = {FTerminateEvent, FHandlesModifiedEvent};
    AddHandles(fixed);
    FFixedHandleCount = static_cast<int>(FHandles.size());
}

TWaitableThread::~TWaitableThread() {
    // The thread has ended (BeforeDestruction terminated it and waited) before anything goes.
    Core::CloseHandle(FExecutingEvent);
    Core::CloseHandle(FTerminateEvent);
    Core::CloseHandle(FHandlesModifiedEvent);
    // A timer is in one of the two lists, not in both, since RemoveTimer moves it across. So each
    // is freed once.
    for (TWaitableTimer* t : FTimers) t->Free();
    FreeRemovedTimers();
}

void TWaitableThread::FreeRemovedTimers() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    for (TWaitableTimer* t : FRemovedTimers) t->Free();
    FRemovedTimers.clear();
}

std::string TWaitableThread::HandlesAsString(std::span<const Core::THandle> handles) {
    std::string s;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (i) s += ',';
        s += std::to_string(handles[i]);
    }
    return s;
}

void TWaitableThread::AddHandles(std::span<const Core::THandle> handles) {
    if (handles.empty()) return;
    {
        std::lock_guard<std::recursive_mutex> g(FLock);
        // Checked before anything is inserted, which leaves the list as it was when the limit is
        // exceeded. The two fixed handles count too, so callers have MaxHandles - 2 places.
        if (FHandles.size() + handles.size() > static_cast<std::size_t>(MaxHandles))
            throw Rtl::EListError(Core::Format("TWaitableThread: a wait takes at most %d handles", {MaxHandles}));
        TraceThreadFmt("Old wait handles   : [%s]", {HandlesAsString(FHandles)});
        TraceThreadFmt("Adding wait handles: [%s]", {HandlesAsString(handles)});
        FHandles.insert(FHandles.end(), handles.begin(), handles.end());
        TraceThreadFmt("New wait handles   : [%s]", {HandlesAsString(FHandles)});
    }
    HandlesModified();
}

void TWaitableThread::RemoveHandles(std::span<const Core::THandle> handles) {
    if (handles.empty()) return;
    bool removed;
    {
        std::lock_guard<std::recursive_mutex> g(FLock);
        TraceThreadFmt("Old handles     : [%s]", {HandlesAsString(FHandles)});
        TraceThreadFmt("Removing handles: [%s]", {HandlesAsString(handles)});
        THandleDynArray kept;
        // Builds a new list without the given handles. Removing {7} from {3, 4, 7, 9, 7} keeps {3,
        // 4, 9}; the sizes 3 and 5 differ, so the list is replaced and the thread woken.
        for (Core::THandle h : FHandles)
            if (std::find(handles.begin(), handles.end(), h) == handles.end()) kept.push_back(h);
        removed = kept.size() != FHandles.size();
        if (removed) FHandles = std::move(kept);
        TraceThreadFmt("New handles     : [%s]", {HandlesAsString(FHandles)});
    }
    if (removed) HandlesModified();
}

Core::THandle TWaitableThread::AddTimer(std::int32_t firstInterval, std::int32_t interval,
                                         TWaitableTimerMethod onTimer) {
    // Held until the timer is in FTimers. AddHandles below already wakes the thread, which then
    // waits for this lock before it enables the timers and so finds the new one. AddHandles takes
    // the lock again, which needs a recursive mutex.
    std::lock_guard<std::recursive_mutex> g(FLock);
    TraceThreadFmt("Adding timer, FirstInterval=%d, Interval=%d", {firstInterval, interval});
    auto* timer = Rtl::New<TWaitableTimer>(nullptr, false, std::string());
    try {
        timer->SetFirstInterval(firstInterval);
        timer->SetInterval(interval);
        // Without a routine the expiry shows itself just as a signalled handle, which Execute
        // passes to OnEvent.
        if (onTimer) timer->SetOnTimer(TWaitableTimerMethod::Bind<&TWaitableThread::TimerFired>(this));
        const Core::THandle h[] = {timer->Handle()};
        AddHandles(h);
    } catch (...) {
        // Reached, for example, when the wait set is full. The timer is in no list yet, so it has
        // to be freed here.
        timer->Free();
        throw;
    }
    FTimers.push_back(timer);
    // Pushed together with the timer, because TimerFired finds the routine by the timer's index.
    FTimerHandlers.push_back(onTimer);
    return timer->Handle();
}

void TWaitableThread::TimerFired(TWaitableTimer* sender, void* data) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    auto it = std::find(FTimers.begin(), FTimers.end(), sender);
    if (it == FTimers.end()) return; // removed while its expiry was queued
    // Copied before the call: the routine may call RemoveTimer on its own timer, which erases this
    // entry while the routine runs.
    const TWaitableTimerMethod handler = FTimerHandlers[static_cast<std::size_t>(it - FTimers.begin())];
    if (handler) handler(sender, data);
}

void TWaitableThread::RemoveTimer(Core::THandle handle) {
    if (handle == Core::NullHandle) return;
    std::lock_guard<std::recursive_mutex> g(FLock);
    TraceThreadFmt("Removing timer, handle = %d", {handle});
    auto it = std::find_if(FTimers.begin(), FTimers.end(), [&](TWaitableTimer* t) { return t->Handle() == handle; });
    if (it == FTimers.end()) return;
    const Core::THandle h[] = {handle};
    RemoveHandles(h);
    TWaitableTimer* timer = *it;
    // The index is worked out from the iterator, so this must precede the erase in FTimers, which
    // invalidates it. The pointer was saved above for the same reason.
    FTimerHandlers.erase(FTimerHandlers.begin() + (it - FTimers.begin()));
    FTimers.erase(it);
    timer->SetEnabled(false); // no routine of it starts after this
    FRemovedTimers.push_back(timer);
}

void TWaitableThread::ToggleTimers(bool enable) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    for (TWaitableTimer* t : FTimers) t->SetEnabled(enable);
}

// Makes the wait return 1. The loop then enables new timers and copies the list again, so a change
// takes effect with the next wait.
void TWaitableThread::HandlesModified() { Core::SetEvent(FHandlesModifiedEvent); }

void TWaitableThread::Terminate() {
    // The thread may wake before the flag below is set. Execute therefore calls Terminate itself
    // on this event and does not rely on the flag being there already.
    Core::SetEvent(FTerminateEvent);
    Core::TThread::Terminate();
}

void TWaitableThread::WaitForExecuting() {
    const Core::THandle handles[] = {FExecutingEvent, Handle()};
    if (Core::WaitForAnyObject(handles, Core::INFINITE) == Core::WAIT_FAILED) Core::RaiseLastOSError();
}

THandleDynArray TWaitableThread::Handles() {
    // The caller gets a copy, which later changes to the wait set do not touch.
    std::lock_guard<std::recursive_mutex> g(FLock);
    return FHandles;
}

int TWaitableThread::TimerCount() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    return static_cast<int>(FTimers.size());
}

TWaitableTimer* TWaitableThread::Timers(int index) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    // With two timers the indexes 0 and 1 pass, while -1 and 2 raise. The returned timer stays
    // owned by the thread, so hold Lock while using it if it may be removed meanwhile.
    if (index < 0 || index >= static_cast<int>(FTimers.size()))
        throw Rtl::EListError(Core::Format(Rtl::Messages::ListIndexError, {index}));
    return FTimers[static_cast<std::size_t>(index)];
}

void TWaitableThread::Execute() {
    Core::SetEvent(FExecutingEvent);
    ToggleTimers(true); // enabled here, so that their routines run in this thread
    Core::ResetEvent(FHandlesModifiedEvent);
    if (!FOnEvent) return;
    while (!Terminated()) {
        try {
            FreeRemovedTimers();
            THandleDynArray handles;
            {
                std::lock_guard<std::recursive_mutex> g(FLock);
                // The wait runs on this copy without the lock, so others can change the list
                // meanwhile. The result is an index into the copy and must be looked up there, not
                // in FHandles.
                handles = FHandles;
            }
            const auto n = static_cast<std::uint32_t>(handles.size());
            std::uint32_t r;
            if (n > 0) {
                TraceThreadFmt("Waiting for %d thread handle(s) to be signalled...", {n});
                r = Core::WaitForAnyObject(handles, Core::INFINITE, true);
                TraceThread("Returned from WaitForMultipleObjectsEx, locking...");
            } else {
                TraceThread("Internal error in TWaitableThread, no handles to wait for...");
                TraceThread("Locking...");
                // Leads to the first branch below, which ends the loop.
                r = 0;
            }
            std::uint32_t error = Core::GetLastError();
            // Unlocks on every way out of the round, exceptions included, and traces after the
            // lock is free. The handler at the end of the loop therefore runs without the lock.
            struct TUnlock {
                std::recursive_mutex& lock;
                ~TUnlock() {
                    lock.unlock();
                    TraceThread("Unlocked!");
                }
            };
            FLock.lock();
            TUnlock unlock{FLock};
            const auto fixed = static_cast<std::uint32_t>(FFixedHandleCount);
            if (r == 0) {
                Terminate();
            } else if (r == 1) {
                ToggleTimers(true); // enables timers added meanwhile
            } else if (r == Core::WAIT_IO_COMPLETION) {
                TraceThread("Timer callback function completed?");
            } else if (r >= fixed && r < n &&
                       std::find(FHandles.begin(), FHandles.end(), handles[r]) == FHandles.end()) {
                // Removed while this wait was returning: its owner expects no more calls.
            } else if (r >= fixed && r < n) {
                // The lock is held during the call, so a handle removed by another thread gets no
                // call after RemoveHandles has returned.
                TraceThread("Calling packet station's OnEvent handler");
                FOnEvent(this, handles[r]);
            } else if (r > Core::WAIT_ABANDONED_0 && r < Core::WAIT_ABANDONED_0 + n) {
                // An abandoned result carries the index as an offset: WAIT_ABANDONED_0 + 3 means
                // handles[3]. The handle is taken out so that the next wait does not include it.
                const Core::THandle h[] = {handles[r - Core::WAIT_ABANDONED_0]};
                RemoveHandles(h);
            } else if (error == Core::ERROR_INVALID_HANDLE) {
                // A handle was closed but not removed: try again until its owner removes it.
                Core::Sleep(1);
            } else {
                // Caught just below, so a failed wait is traced and tried again instead of ending
                // the thread.
                Core::RaiseLastOSError(error);
            }
        } catch (const std::exception& e) {
            // The platform's exceptions supply their own class name and message; others derived
            // from std::exception are traced with what().
            auto* x = dynamic_cast<const Rtl::Exception*>(&e);
            TraceThreadFmt("%s raised inside %s.Execute. Message: %s",
                           {x ? x->ClassName() : "std::exception", ClassName(), x ? x->Message() : e.what()});
            Core::Sleep(0);
        }
    }
    ToggleTimers(false);
    FreeRemovedTimers();
}

// ---- TInvokableMethodThread

TInvokableMethodThread::TInvokableMethodThread() : Core::TThread(true) {
    FTerminateEvent = Core::CreateEvent(false, false);
    if (!FTerminateEvent) Core::RaiseLastOSError();
}

TInvokableMethodThread::~TInvokableMethodThread() { Core::CloseHandle(FTerminateEvent); }

void TInvokableMethodThread::Invoke(TInvokableMethod method, Rtl::TObject* data) {
    // A thread that already runs is not suspended, so a second call is ignored and cannot replace
    // the method in use.
    if (!Suspended() || !method) return;
    FMethod = method;
    FData = data;
    // Comes last, because the thread reads both fields as soon as it runs.
    Resume();
}

void TInvokableMethodThread::Terminate() {
    Core::SetEvent(FTerminateEvent);
    Core::TThread::Terminate();
}

void TInvokableMethodThread::Execute() {
    // Covers a thread that was resumed without a successful Invoke.
    if (!FMethod) return;
    try {
        FMethod(this, FData);
    } catch (...) {
    }
}

} // namespace BaseRuntime
