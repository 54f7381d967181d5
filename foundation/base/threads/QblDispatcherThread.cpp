/*
 * Carries work from worker threads to the main thread. AddEvent queues an event and signals the
 * wake event; DoExecute, on the dispatcher's own thread, then empties the queue and runs the
 * events through Synchronize. An exception from an event's work goes to the event's handler, is
 * raised again and comes back to DoExecute, where DoOnException decides whether the loop goes on.
 * A future thread instead stores one value for GetValue to fetch.
 */
#include "foundation/base/threads/QblDispatcherThread.h"

#include "platform/core/MainLoop.h"

namespace BaseRuntime {

using namespace QblImpThreadObjects;

// ---- TQblThreadEvent

TThreadEventDispatchMethod TQblThreadEvent::GetDispatchMethod() {
    return TThreadEventDispatchMethod::Bind<&TQblThreadEvent::DispatchEvent>(this);
}

void TQblThreadEvent::DispatchEvent() {
    try {
        DoDispatchEvent();
    } catch (const std::exception& e) {
        if (FOnException) FOnException(this, e);
        throw;
    }
}

// ---- Queues and lists

Rtl::Intf<IQblThreadEvent> TQblEventQueue::DequeueEvent() { return Rtl::As<IQblThreadEvent>(Dequeue()); }

Rtl::Intf<IQblThreadEvent> TInterfaceListQueue::DeQueue() {
    // One lock spans reading and deleting, so two threads cannot take the same item.
    Lock();
    try {
        Rtl::Intf<Rtl::IInterface> item = Get(0);
        Delete(0);
        Unlock();
        return Rtl::As<IQblThreadEvent>(item);
    } catch (...) {
        Unlock();
        throw;
    }
}

void TQblThreadEventList::ClearItems() {
    Lock();
    try {
        // Items that are no thread events are skipped here and just dropped with the rest.
        for (int i = 0; i < Count(); ++i)
            if (auto event = Rtl::Supports<IQblThreadEvent>(Get(i))) event->Clear();
        Clear();
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
}

// ---- TQblDispatcherThread

// The queue and the wake event exist before the thread can run: it starts only when construction is complete.
TQblDispatcherThread::TQblDispatcherThread(bool createSuspended, const std::string& threadName)
    : TQblSafeThread(createSuspended, threadName) {
    FEventQueue = Rtl::New<TQblEventQueue>(QueueCapacity);
    FWakeEvent = Core::CreateEvent(false, false);
    if (!FWakeEvent) {
        // Read before Free, which could overwrite it. The queue is freed by hand because a
        // constructor that raises does not run its destructor.
        std::uint32_t error = Core::GetLastError();
        FEventQueue->Free();
        Core::RaiseLastOSError(error);
    }
}

TQblDispatcherThread::~TQblDispatcherThread() {
    Core::CloseHandle(FWakeEvent);
    FEventQueue->Free();
}

void TQblDispatcherThread::AddEvent(IQblThreadEvent* event) {
    if (!event) return;
    event->SetOnException(TThreadEventExceptMethod::Bind<&TQblDispatcherThread::OnEventException>(this));
    if (Core::isMainThread()) {
        // Nothing catches here: an exception reaches AddEvent's caller and DoOnException is not
        // asked.
        event->GetDispatchMethod()();
        return;
    }
    // Queued before the signal; the other way round the dispatcher could wake, find nothing and
    // sleep with the event waiting.
    FEventQueue->Enqueue(event);
    Core::SetEvent(FWakeEvent);
}

void TQblDispatcherThread::ClearEvents() { FEventQueue->Clear(); }

std::int32_t TQblDispatcherThread::GetEventCount() { return FEventQueue->GetCount(); }

void TQblDispatcherThread::Terminate() {
    TQblSafeThread::Terminate();
    // Follows the flag, so the woken loop sees it; without the signal the endless wait would go
    // on.
    Core::SetEvent(FWakeEvent);
}

void TQblDispatcherThread::DoOnException(const std::exception& e, bool& reraise) {
    if (OnDispatchException) OnDispatchException(this, e, reraise);
}

void TQblDispatcherThread::DoExecute() {
    while (!Terminated()) {
        if (Core::WaitForSingleObject(FWakeEvent, Core::INFINITE) != Core::WAIT_OBJECT_0) continue;
        // One wake-up may stand for many events: the batch empties the queue.
        while (!Terminated() && FEventQueue->GetCount() > 0) {
            Rtl::Intf<IQblThreadEvent> event = FEventQueue->DequeueEvent();
            if (!event) continue;
            try {
                TThreadEventDispatchMethod dispatch = event->GetDispatchMethod();
                Synchronize([&] { dispatch(); });
            } catch (const std::exception& e) {
                auto* x = dynamic_cast<const Rtl::Exception*>(&e);
                TraceThread("Dispatcher Exception: " + (x ? x->Message() : std::string(e.what())));
                bool reraise = false;
                DoOnException(e, reraise);
                // Leaves DoExecute; events behind this one stay queued.
                if (reraise) throw;
            }
            event = nullptr;
        }
        // Runs on the dispatcher's thread once per wake-up, not once per event.
        if (FOnDoneDispatching) FOnDoneDispatching(this);
    }
}

// ---- TQblFutureThread

void TQblFutureThread::DoExecute() {
    TQblDispatcherAwareThread::DoExecute();
    FValue = Evaluate();
}

// A computation that failed has no value: what it raised is raised here instead of an empty result.
Rtl::Variant TQblFutureThread::GetValue() {
    // FValue is written on the worker thread without a lock, so it may be read only after this
    // wait.
    WaitFor();
    if (std::exception_ptr e = GetExceptObj()) std::rethrow_exception(e);
    return FValue;
}

} // namespace BaseRuntime
