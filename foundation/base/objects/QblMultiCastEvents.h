#pragma once
// Events with many handlers. TMulticastEvents keeps handlers in the order they were added and broadcasts to
// all of them through a dispatch operation that knows their real signature; THandlerCollection is a locked,
// reference-counted set of handlers that is iterated over snapshots, for sharing between threads.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <mutex>
#include <tuple>
#include <vector>

namespace BaseRuntime {

// A method reference of any signature: its code address and the object it runs on. Equal when both are.
struct TMethodRecord {
    void (*Code)() = nullptr;
    void* Data = nullptr;

    TMethodRecord() = default;
    template <class Sig>
    TMethodRecord(const Rtl::TMethod<Sig>& m) // NOLINT: a typed method reference is a method record
        : Code(reinterpret_cast<void (*)()>(m.Code())), Data(m.Data()) {}

    // The typed method reference again; the caller knows the signature it was made from.
    template <class Sig>
    Rtl::TMethod<Sig> As() const {
        return Rtl::TMethod<Sig>(reinterpret_cast<typename Rtl::TMethod<Sig>::TCode>(Code), Data);
    }
    bool Assigned() const { return Code != nullptr; }
    friend bool operator==(const TMethodRecord& a, const TMethodRecord& b) {
        return a.Code == b.Code && a.Data == b.Data;
    }
};

using TMethodDynArray = std::vector<TMethodRecord>;

class TMulticastEvents;
// Calls one handler with the broadcast's data.
using TBroadcastMethod =
    Rtl::TMethod<void(TMulticastEvents* sender, const TMethodRecord& handler, const void* data)>;

class TMulticastEvents : public Rtl::TObject {
    TN_CLASS(TMulticastEvents, Rtl::TObject)
public:
    // Count (read only) and OnBroadcast (declared).
    static const Rtl::TPropertyTable& PublishedProperties();

    // The index of the handler; an equal one already present keeps its place and is not added again.
    std::int32_t Add(const TMethodRecord& handler);
    // The index the handler had, or -1 when it was not there.
    std::int32_t Remove(const TMethodRecord& handler);
    std::int32_t IndexOfHandler(const TMethodRecord& handler) const;
    std::int32_t GetCount() const { return static_cast<std::int32_t>(FHandlers.size()); }
    // Raises ERangeError for an index outside the handlers.
    TMethodRecord GetEventHandlers(std::int32_t index) const;
    // Calls BroadcastEvent for every handler present when the broadcast starts, in the order they were added.
    // Handlers added or removed meanwhile do not change this pass; an exception ends it.
    void BroadcastAllEvents(const void* data);
    // Calls OnBroadcast; without one raises ENonFatalError. A descendant that knows the handlers' signature
    // overrides it and calls the handler itself.
    virtual void BroadcastEvent(const TMethodRecord& handler, const void* data);

    const TBroadcastMethod& OnBroadcast() const { return FOnBroadcast; }
    void SetOnBroadcast(const TBroadcastMethod& value) { FOnBroadcast = value; }

private:
    TMethodDynArray FHandlers;
    TBroadcastMethod FOnBroadcast;
};

// Multicast events whose handlers all take the arguments A...: Broadcast(args) calls each of them.
template <class... A>
class TMulticastEventsOf : public TMulticastEvents {
    TN_CLASS(TMulticastEventsOf, TMulticastEvents)
public:
    using THandler = Rtl::TMethod<void(A...)>;

    std::int32_t Add(const THandler& handler) { return TMulticastEvents::Add(TMethodRecord(handler)); }
    std::int32_t Remove(const THandler& handler) { return TMulticastEvents::Remove(TMethodRecord(handler)); }
    std::int32_t IndexOfHandler(const THandler& handler) const {
        return TMulticastEvents::IndexOfHandler(TMethodRecord(handler));
    }
    void Broadcast(A... args) {
        const std::tuple<A...> packed(args...);
        BroadcastAllEvents(&packed);
    }
    void BroadcastEvent(const TMethodRecord& handler, const void* data) override {
        const THandler h = handler.As<void(A...)>();
        std::apply([&h](const A&... args) { h(args...); }, *static_cast<const std::tuple<A...>*>(data));
    }
};

// A set of handlers shared between threads. Typed references only: it is never asked for by GUID.
struct IHandlerIterator;
struct IHandlerCollection : Rtl::IInterface {
    // EInvalidArgument when an equal handler is present.
    virtual void Add(const TMethodRecord& handler) = 0;
    // EInvalidArgument when no equal handler is present.
    virtual void Remove(const TMethodRecord& handler) = 0;
    virtual bool Contains(const TMethodRecord& handler) = 0;
    virtual std::int32_t Size() = 0;
    // An iterator over a copy of the handlers as they are now.
    virtual Rtl::Intf<IHandlerIterator> Iterator() = 0;
};

struct IHandlerIterator : Rtl::IInterface {
    // EAssertionFailed for an index outside the snapshot.
    virtual void GetItem(std::int32_t index, TMethodRecord& handler) = 0;
    virtual bool HasHandler(const TMethodRecord& handler) = 0;
    virtual std::int32_t GetCount() = 0;
};

class THandlerCollection : public Rtl::TInterfacedObject, public IHandlerCollection {
    TN_CLASS(THandlerCollection, Rtl::TInterfacedObject)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    THandlerCollection() = default;
    ~THandlerCollection() override;

    void Add(const TMethodRecord& handler) override;
    void Remove(const TMethodRecord& handler) override;
    bool Contains(const TMethodRecord& handler) override;
    std::int32_t Size() override;
    Rtl::Intf<IHandlerIterator> Iterator() override;

    // The collection's lock; re-entrant for the thread that holds it.
    void Lock() { FLock.lock(); }
    void UnLock() { FLock.unlock(); }

private:
    TMethodDynArray FHandlers;
    std::recursive_mutex FLock;
};

class THandlerIterator : public Rtl::TInterfacedObject, public IHandlerIterator {
    TN_CLASS(THandlerIterator, Rtl::TInterfacedObject)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit THandlerIterator(TMethodDynArray handlers) : FHandlers(std::move(handlers)) {}
    THandlerIterator() = default;

    void GetItem(std::int32_t index, TMethodRecord& handler) override;
    bool HasHandler(const TMethodRecord& handler) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FHandlers.size()); }

private:
    TMethodDynArray FHandlers;
};

} // namespace BaseRuntime
