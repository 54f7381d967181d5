#pragma once
// The client's background objects for server notifications: the polling thread that asks the server for
// notifications, the queue that delivers them one by one on the main thread, and the queue that carries
// exceptions of both threads over to the main thread, where a main-loop timer raises them.

#include "persistence/client/qdCPIFF.h"
#include "platform/core/MainLoop.h"
#include "platform/core/ReadWriteLock.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace BaseStore {

// A main-loop timer that can be switched on and off from any thread; its ticks run on the main thread.
class TqdTimer {
public:
    TqdTimer(std::uint32_t intervalMs, std::function<void()> onTick);
    ~TqdTimer();
    TqdTimer(const TqdTimer&) = delete;
    TqdTimer& operator=(const TqdTimer&) = delete;
    void SetEnabled(bool enabled);
    bool GetEnabled() const;
    std::uint32_t Interval() const { return FInterval; }

private:
    mutable std::mutex FLock;
    std::uint32_t FInterval;
    std::function<void()> FOnTick;
    Core::TTimerId FId = 0;
};

class TqdExceptionQueue {
public:
    void Append(std::exception_ptr exception);
    void SetTimer(TqdTimer* timer);
    // On the main thread: raises the oldest exception; the timer stays on exactly while more remain.
    void ThrowNextException();
    std::size_t Count();

private:
    Core::TMultiReadExclusiveWriteSynchronizer FLock;
    std::deque<std::exception_ptr> FItems;
    TqdTimer* FTimer = nullptr;
};

class TqdNotificationQueue {
public:
    TqdNotificationQueue();
    ~TqdNotificationQueue();
    void Start();
    // Ends the thread and waits for it, serving the calls it sends to the main thread meanwhile.
    void Terminate();
    void Add(const TqdNotifications& notifications);
    void Add(IpirnNotification* notification);
    bool GetIgnoreNativeNotices();
    void SetIgnoreNativeNotices(bool ignore);
    // Setting none drops what is pending.
    void SetOnNotify(TqdNotifyEvent onNotify);
    bool HasOnNotify();
    void SetSessionID(const std::string& id);
    void SetExceptionQueue(TqdExceptionQueue* queue);
    std::size_t PendingCount();

private:
    void Execute();
    void ProcessNextNotice();

    Core::TMultiReadExclusiveWriteSynchronizer FLock;
    std::deque<Intf<IpirnNotification>> FPending;
    bool FIgnoreNativeNotices = false;
    std::string FSessionID;
    TqdNotifyEvent FOnNotify;
    TqdExceptionQueue* FExceptionQueue = nullptr;
    // The wake-up event: automatic reset, process-local.
    std::mutex FEventLock;
    std::condition_variable FEvent;
    bool FSignalled = false;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

class TqdNotificationThread {
public:
    TqdNotificationThread();
    ~TqdNotificationThread();
    void Start();
    void Terminate();
    bool GetIsRunning();
    void SetIsRunning(bool running);
    std::int32_t GetNotificationInterval();
    void SetNotificationInterval(std::int32_t ms);
    void SetOnError(TqdNotifyError onError);
    void SetProtocolHandler(IqdCPIFF* handler);
    void SetExceptionQueue(TqdExceptionQueue* queue);
    void SetNotificationQueue(TqdNotificationQueue* queue);
    Intf<ItcError> LastError();

private:
    void Execute();
    void FetchNotifications();
    void DoNotifyError();
    TqdNotifyError OnError();

    Core::TMultiReadExclusiveWriteSynchronizer FLock;
    bool FRunning = false;
    std::int32_t FInterval = 500;
    TqdNotifyError FOnError;
    Intf<IqdCPIFF> FHandler;
    TqdExceptionQueue* FExceptionQueue = nullptr;
    TqdNotificationQueue* FQueue = nullptr;
    Intf<ItcError> FLastError;
    std::mutex FSleepLock;
    std::condition_variable FSleep;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

namespace qdNotification {
// Waits for a thread that may be sending calls to the main thread; on the main thread it runs them meanwhile.
void JoinServing(std::thread& thread, const std::atomic<bool>& finished);
} // namespace qdNotification

} // namespace BaseStore
