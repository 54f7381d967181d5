#pragma once
// Worker threads hand work to the main thread through a dispatcher: a worker makes a thread event (an object
// whose dispatch routine is to run on the main thread) and adds it to a dispatcher; the dispatcher thread takes
// the events one by one in the order they were added and runs each on the main thread, waiting for it before it
// takes the next. Added on the main thread itself, an event runs at once.
// Also here: the dispatcher-aware thread that carries the dispatcher it posts to, and the future thread that
// computes one value.

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/threads/QblImpThreadObjects.h"
#include "platform/rtl/InterfaceList.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Variant.h"

#include <exception>

namespace BaseRuntime {

struct IQblThreadEvent;

// Told of an exception of an event's work: the event and the exception.
using TThreadEventExceptMethod = Rtl::TMethod<void(IQblThreadEvent* sender, const std::exception& e)>;
using TThreadEventDispatchMethod = Rtl::TMethod<void()>;

struct IQblThreadEvent : Rtl::IInterface {
    TN_INTERFACE(IQblThreadEvent, "{D4917A9A-AD65-4D0C-B2A0-125C7527F603}");
    // Releases what the event holds.
    virtual void Clear() = 0;
    // The routine to run on the main thread.
    virtual TThreadEventDispatchMethod GetDispatchMethod() = 0;
    virtual TThreadEventExceptMethod GetOnException() = 0;
    virtual void SetOnException(TThreadEventExceptMethod handler) = 0;
};

class TQblThreadEvent : public Rtl::TInterfacedObject, public IQblThreadEvent {
    TN_CLASS(TQblThreadEvent, Rtl::TInterfacedObject, IQblThreadEvent)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Clear() override {}
    TThreadEventDispatchMethod GetDispatchMethod() override;
    TThreadEventExceptMethod GetOnException() override { return FOnException; }
    void SetOnException(TThreadEventExceptMethod handler) override { FOnException = handler; }
    // Runs DoDispatchEvent; what it raises goes to OnException first and is then raised again.
    void DispatchEvent();

protected:
    // The work; empty here.
    virtual void DoDispatchEvent() {}

private:
    TThreadEventExceptMethod FOnException;
};

struct IQblDispatcherThread : virtual IQblSafeThread {
    TN_INTERFACE(IQblDispatcherThread, "{3A37E2A8-FA61-4714-B368-CDF8F6E4A832}");
    // Nothing for null. On the main thread the event runs at once; from any other thread it is queued.
    virtual void AddEvent(IQblThreadEvent* event) = 0;
    // Drops the queued events without running them.
    virtual void ClearEvents() = 0;
    virtual bool GetMoreEvents() = 0;
    virtual std::int32_t GetEventCount() = 0;
    virtual Core::TNotifyEvent GetOnDoneDispatching() = 0;
    virtual void SetOnDoneDispatching(Core::TNotifyEvent handler) = 0;
};

// The queue of a dispatcher: the locked ring of interfaces, handing its items out as thread events.
class TQblEventQueue : public TTSIntfArrayQueue {
    TN_CLASS(TQblEventQueue, TTSIntfArrayQueue)
public:
    explicit TQblEventQueue(std::int32_t capacity = 0) : TTSIntfArrayQueue(capacity) {}
    // The oldest item as a thread event; an empty queue raises "Queue is empty!" (see TIntfArrayQueue), an item
    // that is no thread event EIntfCastError.
    Rtl::Intf<IQblThreadEvent> DequeueEvent();
};

// A queue over the platform's interface list; an alternative to TQblEventQueue that no class here uses.
class TInterfaceListQueue : public Rtl::TInterfaceList {
    TN_CLASS(TInterfaceListQueue, Rtl::TInterfaceList)
public:
    void EnQueue(Rtl::IInterface* item) { Add(item); }
    // Item 0, removed; an empty queue raises EListError.
    Rtl::Intf<IQblThreadEvent> DeQueue();
};

// A list of thread events whose ClearItems clears every event before emptying the list.
class TQblThreadEventList : public Rtl::TInterfaceList {
    TN_CLASS(TQblThreadEventList, Rtl::TInterfaceList)
public:
    void ClearItems();
};

class TQblDispatcherThread;
// Told of an exception of an event in the dispatcher thread; setting reraise ends the dispatcher.
using TDispatchExceptionProc = void (*)(IQblDispatcherThread* sender, const std::exception& e, bool& reraise);

class TQblDispatcherThread : public TQblSafeThread, public virtual IQblDispatcherThread {
    TN_CLASS(TQblDispatcherThread, TQblSafeThread, IQblDispatcherThread)
public:
    static constexpr std::int32_t QueueCapacity = 100;

    TQblDispatcherThread(bool createSuspended, const std::string& threadName);
    // Events still queued are released without running.
    ~TQblDispatcherThread() override;

    void AddEvent(IQblThreadEvent* event) override;
    void ClearEvents() override;
    bool GetMoreEvents() override { return GetEventCount() > 0; }
    std::int32_t GetEventCount() override;
    Core::TNotifyEvent GetOnDoneDispatching() override { return FOnDoneDispatching; }
    void SetOnDoneDispatching(Core::TNotifyEvent handler) override { FOnDoneDispatching = std::move(handler); }
    // Also wakes a waiting dispatcher.
    void Terminate() override;

    TDispatchExceptionProc OnDispatchException = nullptr;

protected:
    void DoExecute() override;
    virtual void DoOnException(const std::exception& e, bool& reraise);
    // Runs where the event runs (the main thread) when its work raised; empty here.
    virtual void HandleEventException(IQblThreadEvent* event, const std::exception& e) {}

private:
    void OnEventException(IQblThreadEvent* event, const std::exception& e) { HandleEventException(event, e); }

    Core::THandle FWakeEvent = Core::NullHandle;
    TQblEventQueue* FEventQueue = nullptr;
    Core::TNotifyEvent FOnDoneDispatching;
};

struct IQblDispatcherAwareThread : virtual IQblSafeThread {
    TN_INTERFACE(IQblDispatcherAwareThread, "{E03116FA-88E5-4B72-B897-D8219DCBA856}");
    virtual Rtl::Intf<IQblDispatcherThread> GetDispatcher() = 0;
    virtual void SetDispatcher(IQblDispatcherThread* dispatcher) = 0;
};

class TQblDispatcherAwareThread : public TQblSafeThread, public virtual IQblDispatcherAwareThread {
    TN_CLASS(TQblDispatcherAwareThread, TQblSafeThread, IQblDispatcherAwareThread)
public:
    TQblDispatcherAwareThread(bool createSuspended, const std::string& threadName)
        : TQblSafeThread(createSuspended, threadName) {}
    Rtl::Intf<IQblDispatcherThread> GetDispatcher() override { return FDispatcher; }
    void SetDispatcher(IQblDispatcherThread* dispatcher) override { FDispatcher = dispatcher; }

private:
    Rtl::Intf<IQblDispatcherThread> FDispatcher;
};

// For owners that hand a dispatcher out on request.
using TRequestDispatcherEvent = Rtl::TMethod<Rtl::Intf<IQblDispatcherThread>()>;

struct IQblFutureThread : virtual IQblDispatcherAwareThread {
    TN_INTERFACE(IQblFutureThread, "{8EBE7B8C-A664-466A-B87E-D15389843E97}");
    virtual std::uint32_t GetTimeout() = 0;
    // Waits for the computation and returns its value (raises what the computation raised).
    virtual Rtl::Variant GetValue() = 0;
    virtual void SetTimeout(std::uint32_t value) = 0;
};

class TQblFutureThread : public TQblDispatcherAwareThread, public virtual IQblFutureThread {
    TN_CLASS(TQblFutureThread, TQblDispatcherAwareThread, IQblFutureThread)
public:
    TQblFutureThread(bool createSuspended, const std::string& threadName)
        : TQblDispatcherAwareThread(createSuspended, threadName) {}
    // Kept and reported; GetValue waits without limit.
    std::uint32_t GetTimeout() override { return FTimeout; }
    void SetTimeout(std::uint32_t value) override { FTimeout = value; }
    Rtl::Variant GetValue() override;

protected:
    void DoExecute() override;
    // The computation.
    virtual Rtl::Variant Evaluate() = 0;

private:
    Rtl::Variant FValue;
    std::uint32_t FTimeout = 0;
};

} // namespace BaseRuntime
