#pragma once
// The locks of the system beyond the plain critical section and events: the re-entrant multi-reader lock over
// the platform's synchroniser, a mutex with a time-out, two counting semaphores (one that can be terminated to
// release its waiters, one that can be switched on and off) and a waitable timer with a periodic callback.

#include "foundation/base/threads/TDRWSync.h"
#include "platform/core/Kernel.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Core {
class TMultiReadExclusiveWriteSynchronizer;
}

namespace BaseRuntime {

using Core::TWaitResult;
using Core::wrAbandoned;
using Core::wrError;
using Core::wrSignaled;
using Core::wrTimeout;

namespace QblSyncObjs {
// Raises the platform's last-OS-error exception when value is false.
void OSCheck(bool value);
} // namespace QblSyncObjs

// The system's usual multi-reader lock: re-entrant for readers and for the writer, the writer may read, a
// reader may ask to write (see platform/core/ReadWriteLock.h).
class TRTL_MREWSync : public TBaseMREWSync {
    TN_CLASS(TRTL_MREWSync, TBaseMREWSync)
public:
    TRTL_MREWSync();
    ~TRTL_MREWSync() override;
    void AfterConstruction() override;

    void StartReading() override;
    void StartWriting() override;
    void StopReading() override;
    void StopWriting() override;

private:
    std::unique_ptr<Core::TMultiReadExclusiveWriteSynchronizer> FSync;
};

// A mutex (re-entrant for its owner) waited for up to Timeout milliseconds. A name shares it with everyone in
// the process who names it.
class TMutex : public Rtl::TObject {
    TN_CLASS(TMutex, Rtl::TObject)
public:
    TMutex(void* securityAttributes, const std::string& name);
    ~TMutex() override;

    TWaitResult WaitFor();
    // Raises EReadTimeout "Timed out while waiting for mutex!" on a time-out and the last-OS-error exception
    // on any other failure (an abandoned mutex is let go again before that).
    void Acquire();
    void Release();

    std::uint32_t Timeout() const { return FTimeout; }
    void SetTimeout(std::uint32_t value) { FTimeout = value; }
    Core::THandle Handle() const { return FHandle; }

private:
    Core::THandle FHandle = Core::NullHandle;
    std::uint32_t FTimeout = 0;
};

// A counting semaphore that can be terminated: Terminate wakes every current waiter with wrAbandoned, and
// every later WaitFor or Release raises "Semaphore is not active!". A name shares it with other processes.
class TQblSemaphore : public Rtl::TObject {
    TN_CLASS(TQblSemaphore, Rtl::TObject)
public:
    TQblSemaphore(std::int32_t initialCount, std::int32_t maximumCount, const std::string& name = {},
                  void* securityAttributes = nullptr);
    ~TQblSemaphore() override;

    // Adds count units; returns the previous count.
    std::int32_t Release(std::int32_t count);
    TWaitResult WaitFor(std::uint32_t timeout);
    void Terminate();
    bool GetTerminated() const;

    std::int32_t InitialCount() const { return FInitialCount; }
    std::int32_t LastError() const { return FLastError.load(); }
    std::int32_t MaximumCount() const { return FMaximumCount; }
    const std::string& Name() const { return FName; }
    bool Terminated() const { return GetTerminated(); }
    std::int32_t Waiters() const;

protected:
    void AddWaiter();
    void RemoveWaiter();

private:
    void RefuseTerminated() const;

    TtdReadWriteSync* FGuard = nullptr;
    std::atomic<Core::THandle> FHandle{Core::NullHandle};
    std::int32_t FInitialCount;
    std::atomic<std::int32_t> FLastError{0};
    std::int32_t FMaximumCount;
    std::string FName;
    void* FSecurityAttributes;
    bool FTerminated = false;
    std::int32_t FWaiters = 0;
};

// A counting semaphore that exists only while Active. Deactivating releases every current waiter (they report
// wrAbandoned) and waits until they have left; the owner keeps new waits away meanwhile. InitialCount,
// MaximumCount and Name take effect at the next activation.
class TQblUnsafeSemaphore : public Rtl::TObject {
    TN_CLASS(TQblUnsafeSemaphore, Rtl::TObject)
public:
    TQblUnsafeSemaphore() = default;
    ~TQblUnsafeSemaphore() override;
    void AfterConstruction() override;

    bool GetActive() const;
    void SetActive(bool value);
    // Raises "Semaphore is not active!" when inactive; else ReleaseEx.
    std::int32_t Release(std::int32_t count);
    // Adds count units without checking; returns the previous count, or -1 when the units could not be added
    // (inactive, or beyond the maximum).
    std::int32_t ReleaseEx(std::int32_t count);
    TWaitResult WaitFor(std::uint32_t timeout);

    std::int32_t InitialCount() const { return FInitialCount; }
    void SetInitialCount(std::int32_t value) { FInitialCount = value; }
    std::int32_t MaximumCount() const { return FMaximumCount; }
    void SetMaximumCount(std::int32_t value) { FMaximumCount = value; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value) { FName = value; }
    std::int32_t LastError() const { return FLastError.load(); }
    std::int32_t Waiters() const;

protected:
    void AddWaiter();
    void RemoveWaiter();

private:
    Core::THandle CurrentHandle() const;

    std::atomic<bool> FClosing{false};
    TtdReadWriteSync* FStateGuard = nullptr;
    std::int32_t FWaiters = 0;
    TtdReadWriteSync* FWaiterGuard = nullptr;
    Core::THandle FHandle = Core::NullHandle;
    std::int32_t FInitialCount = 0;
    std::atomic<std::int32_t> FLastError{0};
    std::int32_t FMaximumCount = 0;
    std::string FName;
    void* FSecurityAttributes = nullptr;
};

class TWaitableTimer;
// The timer's callback: the timer and its TimerEventData.
using TWaitableTimerMethod = Rtl::TMethod<void(TWaitableTimer* sender, void* arg)>;

// A waitable timer: enabled, it first expires FirstInterval milliseconds later and then every Interval
// milliseconds (once when Interval is 0). OnTimer runs in the thread that enabled the timer, while that thread
// waits alertably; the handle can be waited for like any other.
class TWaitableTimer : public Rtl::TObject {
    TN_CLASS(TWaitableTimer, Rtl::TObject)
public:
    // Creates a timer (manual-reset or synchronisation kind); a name shares it within the process.
    TWaitableTimer(void* securityAttributes, bool manualReset, const std::string& name);
    // Opens the existing timer of that name.
    TWaitableTimer(std::uint32_t desiredAccess, bool inheritHandle, const std::string& name);
    ~TWaitableTimer() override;

    bool Cancel();
    // When enabled: off and on again, so the schedule restarts from now.
    void Reset();
    // Arms the timer: dueTime as a file time (positive absolute UTC, negative relative), period in ms.
    bool SetTimer(std::int64_t dueTime, std::int32_t period);
    bool SetTimerApc(std::int64_t dueTime, std::int32_t period, Core::TTimerApcRoutine completionRoutine,
                     void* argument);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    std::int32_t FirstInterval() const { return FFirstInterval; }
    void SetFirstInterval(std::int32_t value);
    std::int32_t Interval() const { return FInterval; }
    void SetInterval(std::int32_t value);
    bool ResumeComputer() const { return FResumeComputer; }
    void SetResumeComputer(bool value);
    void* TimerEventData() const { return FTimerEventData; }
    void SetTimerEventData(void* value) { FTimerEventData = value; }
    const TWaitableTimerMethod& OnTimer() const { return FOnTimer; }
    // A handler with other code than the current one restarts an enabled timer.
    void SetOnTimer(TWaitableTimerMethod handler);
    const std::string& Name() const { return FName; }
    bool TimerAlreadyExisted() const { return FTimerAlreadyExisted; }
    Core::THandle Handle() const { return FHandle; }

private:
    static void TimerCompletion(void* argument, std::uint32_t low, std::uint32_t high);

    bool FEnabled = false;
    std::int32_t FFirstInterval = 0;
    Core::THandle FHandle = Core::NullHandle;
    std::int32_t FInterval = 0;
    std::string FName;
    TWaitableTimerMethod FOnTimer;
    bool FResumeComputer = false;
    bool FTimerAlreadyExisted = false;
    void* FTimerEventData = nullptr;
};

} // namespace BaseRuntime
