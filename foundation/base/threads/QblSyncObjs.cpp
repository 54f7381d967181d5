/*
 * Wraps the kernel layer's locks, mutexes, semaphores and waitable timers in classes, turning many
 * failed calls into exceptions through OSCheck or RaiseLastOSError. Both semaphore classes count
 * the threads inside WaitFor, so that closing can release as many permits and the woken threads
 * can report wrAbandoned instead of a real signal. They differ in the closing: TQblSemaphore ends
 * for good with Terminate, while TQblUnsafeSemaphore is switched on and off with SetActive and
 * waits for its waiters to leave. The timer arms itself from its stored settings and rearms when
 * one of them changes.
 */
#include "foundation/base/threads/QblSyncObjs.h"

#include "foundation/base/objects/QblExceptions.h"
#include "platform/core/ReadWriteLock.h"

#include <thread>

namespace BaseRuntime {

using QblSyncObjs::OSCheck;

namespace {
constexpr const char* NotActive = "Semaphore is not active!";

// Reading and writing sides of a TtdReadWriteSync, released on every path.
struct TReading {
    explicit TReading(TtdReadWriteSync* s) : sync(s) { sync->StartReading(); }
    ~TReading() { sync->StopReading(); }
    TtdReadWriteSync* sync;
};
struct TWriting {
    explicit TWriting(TtdReadWriteSync* s) : sync(s) { sync->StartWriting(); }
    ~TWriting() { sync->StopWriting(); }
    TtdReadWriteSync* sync;
};
} // namespace

// Must follow the failed call directly, because another call in between may replace the last OS
// error.
void QblSyncObjs::OSCheck(bool value) {
    if (!value) Core::RaiseLastOSError();
}

// ---- TRTL_MREWSync

TRTL_MREWSync::TRTL_MREWSync() = default;
TRTL_MREWSync::~TRTL_MREWSync() = default;

void TRTL_MREWSync::AfterConstruction() {
    inherited::AfterConstruction();
    // The four methods below use FSync unchecked, so none of them may be called before this step
    // has run.
    FSync = std::make_unique<Core::TMultiReadExclusiveWriteSynchronizer>();
}

void TRTL_MREWSync::StartReading() { FSync->BeginRead(); }
void TRTL_MREWSync::StartWriting() { FSync->BeginWrite(); }
void TRTL_MREWSync::StopReading() { FSync->EndRead(); }
void TRTL_MREWSync::StopWriting() { FSync->EndWrite(); }

// ---- TMutex

TMutex::TMutex(void* securityAttributes, const std::string& name) {
    // The mutex is created without an owner; even the creating thread has to call Acquire.
    FHandle = Core::CreateMutex(false, name);
    OSCheck(FHandle != Core::NullHandle);
}

TMutex::~TMutex() { Core::CloseHandle(FHandle); }

// Reports the outcome without throwing. After wrAbandoned the caller owns the mutex just as after
// wrSignaled and has to release it.
TWaitResult TMutex::WaitFor() {
    switch (Core::WaitForSingleObject(FHandle, FTimeout)) {
    case Core::WAIT_OBJECT_0: return wrSignaled;
    case Core::WAIT_ABANDONED_0: return wrAbandoned;
    case Core::WAIT_TIMEOUT: return wrTimeout;
    default: return wrError;
    }
}

// Returns only when the caller owns the mutex; each other outcome ends in an exception, so a
// matching Release belongs only after a normal return.
void TMutex::Acquire() {
    switch (WaitFor()) {
    case wrSignaled: return;
    case wrTimeout: throw EReadTimeout("Timed out while waiting for mutex!");
    case wrAbandoned:
        // The wait made us the owner: let go, or every other thread would wait for a caller that failed.
        Core::ReleaseMutex(FHandle);
        // An abandoned wait is not a failed call and leaves no error code of its own, so a fixed
        // code is passed instead of whatever the last error happens to be.
        Core::RaiseLastOSError(Core::ERROR_SUCCESS);
    default: Core::RaiseLastOSError();
    }
}

void TMutex::Release() { OSCheck(Core::ReleaseMutex(FHandle)); }

// ---- TQblSemaphore

TQblSemaphore::TQblSemaphore(std::int32_t initialCount, std::int32_t maximumCount, const std::string& name,
                             void* securityAttributes)
    : FInitialCount(initialCount), FMaximumCount(maximumCount), FName(name), FSecurityAttributes(securityAttributes) {
    FGuard = Rtl::New<TtdReadWriteSync>();
    Core::THandle h = Core::CreateSemaphore(initialCount, maximumCount, name);
    if (!h) {
        // Freeing the guard could change the last error, so it is saved first. The guard is freed
        // here because the destructor does not run after a throwing constructor.
        std::uint32_t error = Core::GetLastError();
        FGuard->Free();
        Core::RaiseLastOSError(error);
    }
    FHandle = h;
}

TQblSemaphore::~TQblSemaphore() {
    // Terminate locks FGuard, so it has to run before the guard is freed.
    Terminate();
    FGuard->Free();
}

// Only an early refusal: the semaphore can be terminated right after this check, so Release and
// WaitFor test the flag again later.
void TQblSemaphore::RefuseTerminated() const {
    if (GetTerminated()) throw Rtl::Exception(NotActive);
}

std::int32_t TQblSemaphore::Release(std::int32_t count) {
    RefuseTerminated();
    std::int32_t previous = 0;
    if (!Core::ReleaseSemaphore(FHandle.load(), count, &previous)) {
        if (GetTerminated()) throw Rtl::Exception(NotActive); // closed meanwhile
        Core::RaiseLastOSError();
    }
    return previous;
}

// Throws when the semaphore was terminated before the call, but returns wrAbandoned when that
// happens during it.
TWaitResult TQblSemaphore::WaitFor(std::uint32_t timeout) {
    RefuseTerminated();
    AddWaiter();
    // Flag and count share one guard, so there are two cases: Terminate either counted this waiter
    // and released a permit for it, or had already set the flag, which this second look finds.
    // Without it, a waiter arriving between the two steps would not be noticed.
    if (GetTerminated()) {
        RemoveWaiter();
        return wrAbandoned;
    }
    TWaitResult result;
    switch (Core::WaitForSingleObject(FHandle.load(), timeout)) {
    // The permit may come from Terminate and not from Release; only the flag tells them apart.
    case Core::WAIT_OBJECT_0: result = GetTerminated() ? wrAbandoned : wrSignaled; break;
    case Core::WAIT_ABANDONED_0: result = wrAbandoned; break;
    case Core::WAIT_TIMEOUT: result = wrTimeout; break;
    case Core::WAIT_FAILED:
        // A waiter counted before Terminate whose wait starts after the handle was closed was released too.
        if (GetTerminated()) {
            result = wrAbandoned;
            break;
        }
        FLastError = static_cast<std::int32_t>(Core::GetLastError());
        result = wrError;
        break;
    default: result = wrError;
    }
    RemoveWaiter();
    return result;
}

void TQblSemaphore::Terminate() {
    bool close = false;
    {
        TWriting w(FGuard);
        if (!FTerminated) {
            // Set in the same locked step that reads FWaiters. With three waiters counted, three
            // permits are requested, and a thread woken by one cannot read the flag until the lock
            // is released, by which time it is true.
            FTerminated = true;
            close = true;
            if (FWaiters > 0) Core::ReleaseSemaphore(FHandle.load(), FWaiters);
        }
    }
    // Only the call that set the flag closes the handle, so repeated calls, including the
    // destructor's, do nothing more. The exchange leaves a null handle behind.
    if (close) Core::CloseHandle(FHandle.exchange(Core::NullHandle));
}

bool TQblSemaphore::GetTerminated() const {
    TReading r(FGuard);
    return FTerminated;
}

std::int32_t TQblSemaphore::Waiters() const {
    TReading r(FGuard);
    return FWaiters;
}

void TQblSemaphore::AddWaiter() {
    TWriting w(FGuard);
    ++FWaiters;
}

void TQblSemaphore::RemoveWaiter() {
    TWriting w(FGuard);
    --FWaiters;
}

// ---- TQblUnsafeSemaphore

void TQblUnsafeSemaphore::AfterConstruction() {
    inherited::AfterConstruction();
    // No kernel semaphore exists yet; SetActive(true) creates it. FStateGuard covers the handle
    // and FWaiterGuard the count of waiters.
    FMaximumCount = Rtl::MaxInt;
    FStateGuard = Rtl::New<TtdReadWriteSync>();
    FWaiterGuard = Rtl::New<TtdReadWriteSync>();
}

TQblUnsafeSemaphore::~TQblUnsafeSemaphore() {
    // The guards are created in AfterConstruction, so they are tested in case that step did not
    // complete. SetActive needs both and therefore runs before they are freed.
    if (FStateGuard) SetActive(false);
    if (FStateGuard) FStateGuard->Free();
    if (FWaiterGuard) FWaiterGuard->Free();
}

Core::THandle TQblUnsafeSemaphore::CurrentHandle() const {
    // The lock covers only the copying of the handle and is released before the caller waits on
    // it.
    TReading r(FStateGuard);
    return FHandle;
}

bool TQblUnsafeSemaphore::GetActive() const { return CurrentHandle() != Core::NullHandle; }

void TQblUnsafeSemaphore::SetActive(bool value) {
    if (value == GetActive()) return;
    if (value) {
        Core::THandle h;
        std::uint32_t error;
        {
            TWriting w(FStateGuard);
            h = Core::CreateSemaphore(FInitialCount, FMaximumCount, FName);
            // Read before the guard is released, since unlocking may change the last error; the
            // exception is raised once the lock is gone.
            error = Core::GetLastError();
            FHandle = h;
        }
        if (!h) Core::RaiseLastOSError(error);
        return;
    }
    std::int32_t waiters = Waiters();
    if (waiters > 0) {
        // Set before the permits go out, so a woken WaitFor returns wrAbandoned. With two waiters,
        // two permits are released, and the loop below yields until both have counted themselves
        // out; only then is the handle closed.
        FClosing = true;
        ReleaseEx(waiters);
        while (Waiters() > 0) std::this_thread::yield();
    }
    FClosing = false;
    TWriting w(FStateGuard);
    Core::CloseHandle(FHandle);
    FHandle = Core::NullHandle;
}

std::int32_t TQblUnsafeSemaphore::Release(std::int32_t count) {
    if (!GetActive()) throw Rtl::Exception(NotActive);
    return ReleaseEx(count);
}

// Makes no check of its own and reports a failed release as -1 instead of throwing, unlike an
// inactive semaphore in Release.
std::int32_t TQblUnsafeSemaphore::ReleaseEx(std::int32_t count) {
    std::int32_t previous = 0;
    if (!Core::ReleaseSemaphore(CurrentHandle(), count, &previous)) return -1;
    return previous;
}

TWaitResult TQblUnsafeSemaphore::WaitFor(std::uint32_t timeout) {
    // The handle is read once, so the null check and the wait concern the same value.
    Core::THandle h = CurrentHandle();
    if (!h) throw Rtl::Exception(NotActive);
    AddWaiter();
    TWaitResult result;
    switch (Core::WaitForSingleObject(h, timeout)) {
    case Core::WAIT_OBJECT_0: result = FClosing ? wrAbandoned : wrSignaled; break;
    case Core::WAIT_ABANDONED_0: result = wrAbandoned; break;
    case Core::WAIT_TIMEOUT: result = wrTimeout; break;
    case Core::WAIT_FAILED:
        FLastError = static_cast<std::int32_t>(Core::GetLastError());
        result = wrError;
        break;
    default: result = wrError;
    }
    RemoveWaiter();
    return result;
}

std::int32_t TQblUnsafeSemaphore::Waiters() const {
    TReading r(FWaiterGuard);
    return FWaiters;
}

void TQblUnsafeSemaphore::AddWaiter() {
    TWriting w(FWaiterGuard);
    ++FWaiters;
}

void TQblUnsafeSemaphore::RemoveWaiter() {
    TWriting w(FWaiterGuard);
    --FWaiters;
}

// ---- TWaitableTimer

TWaitableTimer::TWaitableTimer(void* securityAttributes, bool manualReset, const std::string& name) : FName(name) {
    FHandle = Core::CreateWaitableTimer(manualReset, name);
    OSCheck(FHandle != Core::NullHandle);
    // Creating a timer under an existing name succeeds and shows only in the last error. OSCheck
    // makes no call when its argument is true, so the code is still intact here.
    FTimerAlreadyExisted = Core::GetLastError() == Core::ERROR_ALREADY_EXISTS;
}

TWaitableTimer::TWaitableTimer(std::uint32_t desiredAccess, bool inheritHandle, const std::string& name)
    : FName(name) {
    FHandle = Core::OpenWaitableTimer(name);
    OSCheck(FHandle != Core::NullHandle);
    // Opening works only for a timer that already exists, so no test is needed.
    FTimerAlreadyExisted = true;
}

TWaitableTimer::~TWaitableTimer() {
    // A destructor must not let an exception out, so a failure while disabling is dropped and the
    // handle is still closed.
    try {
        SetEnabled(false);
    } catch (...) {
    }
    Core::CloseHandle(FHandle);
}

// Stops the timer but leaves FEnabled as it is; SetEnabled(false) keeps the two in step.
bool TWaitableTimer::Cancel() { return Core::CancelWaitableTimer(FHandle); }

void TWaitableTimer::Reset() {
    if (!FEnabled) return;
    // Switched off and on because SetEnabled ignores an unchanged value. On a disabled timer, new
    // settings simply wait for the next enabling.
    SetEnabled(false);
    SetEnabled(true);
}

bool TWaitableTimer::SetTimer(std::int64_t dueTime, std::int32_t period) {
    return SetTimerApc(dueTime, period, nullptr, nullptr);
}

bool TWaitableTimer::SetTimerApc(std::int64_t dueTime, std::int32_t period, Core::TTimerApcRoutine completionRoutine,
                                 void* argument) {
    return Core::SetWaitableTimer(FHandle, dueTime, period, completionRoutine, argument, FResumeComputer);
}

void TWaitableTimer::TimerCompletion(void* argument, std::uint32_t, std::uint32_t) {
    // The argument is the timer object that SetEnabled passed as this when arming.
    auto* timer = static_cast<TWaitableTimer*>(argument);
    if (timer && timer->FOnTimer) timer->FOnTimer(timer, timer->FTimerEventData);
}

void TWaitableTimer::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    if (!value) {
        Cancel();
        return;
    }
    // The due time is an absolute system time in units of 100 ns, 10000 to the millisecond: a
    // first interval of 250 adds 2500000. The cast comes before the multiplication because a
    // 32-bit product would overflow from 214749 ms on.
    std::int64_t due = Core::GetSystemTimeAsFileTime() + static_cast<std::int64_t>(FFirstInterval) * 10000;
    // Only a timer with a handler gets the completion routine; without one, waiting on the handle
    // is the way to notice it.
    bool ok = FOnTimer ? SetTimerApc(due, FInterval, &TimerCompletion, this) : SetTimer(due, FInterval);
    OSCheck(ok);
}

void TWaitableTimer::SetFirstInterval(std::int32_t value) {
    if (value == FFirstInterval) return;
    FFirstInterval = value;
    Reset();
}

void TWaitableTimer::SetInterval(std::int32_t value) {
    if (value == FInterval) return;
    FInterval = value;
    // Rearming starts over with the first interval, so an unchanged value returns early and leaves
    // the current cycle alone.
    Reset();
}

void TWaitableTimer::SetResumeComputer(bool value) {
    if (value == FResumeComputer) return;
    FResumeComputer = value;
    // The flag reaches the kernel layer only when the timer is armed, so a running timer has to be
    // armed again.
    Reset();
}

void TWaitableTimer::SetOnTimer(TWaitableTimerMethod handler) {
    if (handler.Code() == FOnTimer.Code()) return;
    FOnTimer = handler;
    // SetEnabled chooses between the two ways of arming by whether a handler is set, so a running
    // timer must pass through it again.
    Reset();
}

} // namespace BaseRuntime
