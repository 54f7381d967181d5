/*
 * Carries server notifications and background exceptions from two worker threads to the main
 * thread. The polling thread asks the protocol handler for notifications and adds them to the
 * notification queue, whose own thread sends one ProcessNextNotice call per pending item to the
 * main thread. Exceptions caught in either loop go to the exception queue, which switches its
 * timer on. Shared fields are read and written under each object's read-write lock, and callbacks
 * run after that lock is released.
 */
#include "persistence/client/qdNotification.h"

#include <chrono>

using namespace BaseRuntime;

namespace BaseStore {

namespace {
struct TNotificationReadGuard {
    explicit TNotificationReadGuard(Core::TMultiReadExclusiveWriteSynchronizer& l) : Lock(l) {
        Lock.BeginRead();
    }
    ~TNotificationReadGuard() { Lock.EndRead(); }
    Core::TMultiReadExclusiveWriteSynchronizer& Lock;
};
struct TNotificationWriteGuard {
    explicit TNotificationWriteGuard(Core::TMultiReadExclusiveWriteSynchronizer& l) : Lock(l) {
        Lock.BeginWrite();
    }
    ~TNotificationWriteGuard() { Lock.EndWrite(); }
    Core::TMultiReadExclusiveWriteSynchronizer& Lock;
};
} // namespace

namespace qdNotification {
// A plain join on the main thread could block for good, since the worker may itself be waiting for
// the main thread to run a call it sent. Other threads can join directly.
void JoinServing(std::thread& thread, const std::atomic<bool>& finished)
{
    // A thread that was never started or is already joined ends here, so an explicit Terminate
    // followed by the destructor is fine.
    if (!thread.joinable())
        return;
    if (Core::isMainThread())
        while (!finished.load()) {
            // The loop sleeps only when no sent call was waiting, so a run of calls is served
            // without pauses.
            if (!Core::processSent())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    thread.join();
}
} // namespace qdNotification

// ---- Timer

TqdTimer::TqdTimer(std::uint32_t intervalMs, std::function<void()> onTick)
    : FInterval(intervalMs), FOnTick(std::move(onTick))
{
}

TqdTimer::~TqdTimer() { SetEnabled(false); }

void TqdTimer::SetEnabled(bool enabled)
{
    std::lock_guard<std::mutex> guard(FLock);
    // An FId of 0 means the timer is off, so switching on twice starts no second timer and
    // switching off twice kills nothing.
    if (enabled && FId == 0)
        FId = Core::startTimer(FInterval, FOnTick);
    else if (!enabled && FId != 0) {
        Core::killTimer(FId);
        FId = 0;
    }
}

bool TqdTimer::GetEnabled() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FId != 0;
}

// ---- Exception queue

void TqdExceptionQueue::Append(std::exception_ptr exception)
{
    TNotificationWriteGuard guard(FLock);
    FItems.push_back(std::move(exception));
    if (FTimer)
        FTimer->SetEnabled(true);
}

// Only the raw pointer is kept, so the timer must stay alive until it is replaced or cleared here.
void TqdExceptionQueue::SetTimer(TqdTimer* timer)
{
    TNotificationWriteGuard guard(FLock);
    FTimer = timer;
}

void TqdExceptionQueue::ThrowNextException()
{
    std::exception_ptr next;
    {
        // The exception is taken out under the lock but rethrown after the guard has gone, so a
        // handler can call Append or Count. With two queued, the first call throws the older one
        // and leaves the timer on; the second throws the other and switches it off.
        TNotificationWriteGuard guard(FLock);
        if (FItems.empty()) {
            if (FTimer)
                FTimer->SetEnabled(false);
            return;
        }
        next = FItems.front();
        FItems.pop_front();
        if (FTimer)
            FTimer->SetEnabled(!FItems.empty());
    }
    if (next)
        std::rethrow_exception(next);
}

std::size_t TqdExceptionQueue::Count()
{
    TNotificationReadGuard guard(FLock);
    return FItems.size();
}

// ---- Notification queue

TqdNotificationQueue::TqdNotificationQueue() = default;

TqdNotificationQueue::~TqdNotificationQueue() { Terminate(); }

void TqdNotificationQueue::Start()
{
    // A second Start while the thread is joinable does nothing. FTerminated is not cleared again,
    // so one object serves one run.
    if (!FThread.joinable())
        FThread = std::thread([this] { Execute(); });
}

void TqdNotificationQueue::Terminate()
{
    // The flag is set before the signal, so that the woken thread already sees it and leaves its
    // loop.
    FTerminated = true;
    {
        // Setting FSignalled under the event lock keeps the wake-up from slipping in between the
        // thread's check and its wait.
        std::lock_guard<std::mutex> guard(FEventLock);
        FSignalled = true;
    }
    FEvent.notify_all();
    qdNotification::JoinServing(FThread, FFinished);
}

void TqdNotificationQueue::Add(const TqdNotifications& notifications)
{
    {
        // The items are queued before the signal is given, and the two locks are not nested. Three
        // notifications in one Add give one signal, and Execute then drains all three.
        TNotificationWriteGuard guard(FLock);
        for (const auto& n : notifications)
            FPending.push_back(n);
    }
    {
        std::lock_guard<std::mutex> guard(FEventLock);
        FSignalled = true;
    }
    FEvent.notify_all();
}

void TqdNotificationQueue::Add(IpirnNotification* notification)
{
    Add(TqdNotifications{Intf<IpirnNotification>(notification)});
}

bool TqdNotificationQueue::GetIgnoreNativeNotices()
{
    TNotificationReadGuard guard(FLock);
    return FIgnoreNativeNotices;
}

void TqdNotificationQueue::SetIgnoreNativeNotices(bool ignore)
{
    TNotificationWriteGuard guard(FLock);
    FIgnoreNativeNotices = ignore;
}

void TqdNotificationQueue::SetOnNotify(TqdNotifyEvent onNotify)
{
    TNotificationWriteGuard guard(FLock);
    FOnNotify = std::move(onNotify);
    // Without a receiver the old items have no use, and a receiver set later starts with new ones
    // only.
    if (!FOnNotify)
        FPending.clear();
}

bool TqdNotificationQueue::HasOnNotify()
{
    TNotificationReadGuard guard(FLock);
    return static_cast<bool>(FOnNotify);
}

void TqdNotificationQueue::SetSessionID(const std::string& id)
{
    TNotificationWriteGuard guard(FLock);
    FSessionID = id;
}

void TqdNotificationQueue::SetExceptionQueue(TqdExceptionQueue* queue)
{
    TNotificationWriteGuard guard(FLock);
    FExceptionQueue = queue;
}

std::size_t TqdNotificationQueue::PendingCount()
{
    TNotificationReadGuard guard(FLock);
    return FPending.size();
}

void TqdNotificationQueue::Execute()
{
    while (!FTerminated) {
        try {
            bool signalled;
            {
                std::unique_lock<std::mutex> lock(FEventLock);
                // The predicate also catches a signal given before the wait began. The flag is
                // reset below under the same lock, so each signal is used once.
                FEvent.wait_for(lock, std::chrono::milliseconds(1000), [this] { return FSignalled; });
                signalled = FSignalled;
                FSignalled = false;
            }
            // The count is read again after each call, so items added meanwhile go out in the same
            // pass. No lock is held across the send, because ProcessNextNotice needs the write
            // lock.
            if (signalled && !FTerminated)
                while (!FTerminated && PendingCount() > 0)
                    Core::send([this] { ProcessNextNotice(); });
        } catch (...) {
            // The catch sits inside the loop, so a failure does not end the thread. With no
            // exception queue set, the exception is dropped.
            TqdExceptionQueue* queue;
            {
                TNotificationReadGuard guard(FLock);
                queue = FExceptionQueue;
            }
            if (queue)
                queue->Append(std::current_exception());
        }
    }
    // Set as the last step, when no further call can be sent; JoinServing stops serving once it
    // sees this.
    FFinished = true;
}

void TqdNotificationQueue::ProcessNextNotice()
{
    // Termination may have begun after the call was sent but before it ran.
    if (FTerminated)
        return;
    TqdNotifyEvent callback;
    Intf<IpirnNotification> item;
    bool ignore = false;
    std::string session;
    {
        // Callback, item and filter values are copied in one locked step, so they belong together.
        // The callback runs outside the lock and can therefore call Add or SetOnNotify.
        TNotificationWriteGuard guard(FLock);
        callback = FOnNotify;
        if (!FPending.empty()) {
            item = Rtl::Supports<IpirnNotification>(FPending.front());
            // The item leaves the queue before the filter is applied, so an ignored one is dropped
            // and the loop in Execute moves on.
            FPending.pop_front();
            ignore = FIgnoreNativeNotices;
            session = FSessionID;
        }
    }
    // With the ignore flag on and session "A", an item from "A" is skipped and one from "B" is
    // delivered; with the flag off both are delivered.
    if (item && callback && !FTerminated && (!ignore || item->GetSessionID() != session))
        callback(TqdNotifications{item});
}

// ---- Notification thread

TqdNotificationThread::TqdNotificationThread() = default;

TqdNotificationThread::~TqdNotificationThread() { Terminate(); }

void TqdNotificationThread::Start()
{
    if (!FThread.joinable())
        FThread = std::thread([this] { Execute(); });
}

void TqdNotificationThread::Terminate()
{
    FTerminated = true;
    FSleep.notify_all();
    qdNotification::JoinServing(FThread, FFinished);
}

bool TqdNotificationThread::GetIsRunning()
{
    TNotificationReadGuard guard(FLock);
    return FRunning;
}

void TqdNotificationThread::SetIsRunning(bool running)
{
    {
        TNotificationWriteGuard guard(FLock);
        FRunning = running;
    }
    FSleep.notify_all();
}

std::int32_t TqdNotificationThread::GetNotificationInterval()
{
    TNotificationReadGuard guard(FLock);
    return FInterval;
}

void TqdNotificationThread::SetNotificationInterval(std::int32_t ms)
{
    TNotificationWriteGuard guard(FLock);
    FInterval = ms;
}

void TqdNotificationThread::SetOnError(TqdNotifyError onError)
{
    TNotificationWriteGuard guard(FLock);
    FOnError = std::move(onError);
}

TqdNotifyError TqdNotificationThread::OnError()
{
    TNotificationReadGuard guard(FLock);
    return FOnError;
}

void TqdNotificationThread::SetProtocolHandler(IqdCPIFF* handler)
{
    TNotificationWriteGuard guard(FLock);
    FHandler = handler;
}

void TqdNotificationThread::SetExceptionQueue(TqdExceptionQueue* queue)
{
    TNotificationWriteGuard guard(FLock);
    FExceptionQueue = queue;
}

void TqdNotificationThread::SetNotificationQueue(TqdNotificationQueue* queue)
{
    TNotificationWriteGuard guard(FLock);
    FQueue = queue;
}

Intf<ItcError> TqdNotificationThread::LastError()
{
    TNotificationReadGuard guard(FLock);
    return FLastError;
}

void TqdNotificationThread::Execute()
{
    while (!FTerminated) {
        try {
            if (GetIsRunning())
                FetchNotifications();
            // A negative interval counts as zero, so -5 gives no pause, while 500 gives half a
            // second between polls.
            const auto interval = std::max(GetNotificationInterval(), 0);
            std::unique_lock<std::mutex> lock(FSleepLock);
            FSleep.wait_for(lock, std::chrono::milliseconds(interval), [this] { return FTerminated.load(); });
        } catch (...) {
            TqdExceptionQueue* queue;
            {
                TNotificationReadGuard guard(FLock);
                queue = FExceptionQueue;
            }
            if (queue)
                queue->Append(std::current_exception());
        }
    }
    FFinished = true;
}

void TqdNotificationThread::FetchNotifications()
{
    // The counted reference keeps the handler alive during the flush even if SetProtocolHandler
    // replaces it. The queue is a raw pointer and must outlive this thread. The lock is released
    // before the server is asked, so setters need not wait for the reply.
    Intf<IqdCPIFF> handler;
    TqdNotificationQueue* queue;
    {
        TNotificationReadGuard guard(FLock);
        handler = FHandler;
        queue = FQueue;
    }
    if (!handler || !queue)
        return;
    TqdNotifications notifications;
    Intf<ItcError> error;
    handler->NotificationFlush(notifications, error);
    {
        TNotificationWriteGuard guard(FLock);
        // Stored after success as well, so LastError tells the outcome of the latest fetch and not
        // of the latest failure.
        FLastError = error;
    }
    if (qdUtil::Succeeded(error.get()))
        queue->Add(notifications);
    else if (!FTerminated)
        Core::send([this] { DoNotifyError(); });
}

void TqdNotificationThread::DoNotifyError()
{
    // Both values are read when the call runs, not when it was sent, so each may have been cleared
    // by then.
    auto callback = OnError();
    auto error = LastError();
    if (callback && error)
        callback(error.get());
}

} // namespace BaseStore
