#pragma once
// A first-in first-out queue of objects with an iterator. The queue owns what it holds: objects still queued
// when it is destroyed are freed with it.

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <memory>

namespace BaseRuntime {

// Walks a queue from its oldest object to its newest. Handed around by typed references only.
struct ZVIIterator : Rtl::IInterface {
    virtual bool HasNext() = 0;
    virtual Rtl::TObject* Next() = 0;
};

class ZVTFirstInFirstOut : public Rtl::TObject {
    TN_CLASS(ZVTFirstInFirstOut, Rtl::TObject)
public:
    ZVTFirstInFirstOut();
    ~ZVTFirstInFirstOut() override;

    // Appends the object at the end; returns the queue, so that pushes can be chained.
    ZVTFirstInFirstOut* Push(Rtl::TObject* obj);
    // Removes the oldest object and hands it to the caller; null on an empty queue.
    Rtl::TObject* Pop();
    // Pops every object; with freeObjects each popped object is freed.
    void Clear(bool freeObjects);
    std::int32_t GetCount() const { return FCount; }
    // A new iterator positioned at the oldest object. Pushes while it is in use are allowed; after a pop it
    // refuses to go on (EListError), since the node it stands on may be gone.
    Rtl::Intf<ZVIIterator> GetIterator();
    bool OwnsObjects() const { return FOwnsObjects; }

private:
    friend class ZVTFIFOiterator;
    struct TNode {
        Rtl::TObject* Obj = nullptr;
        TNode* Next = nullptr;
        TNode* Prev = nullptr;
    };
    // Shared with the iterators, so that they notice pops and the queue's end without touching freed nodes.
    struct TState {
        std::uint64_t Pops = 0;
        bool Alive = true;
    };

    TNode* FFirst = nullptr;
    TNode* FLast = nullptr;
    std::int32_t FCount = 0;
    const bool FOwnsObjects;
    std::shared_ptr<TState> FState;
};

class ZVTFIFOiterator : public Rtl::TInterfacedObject, public ZVIIterator {
    TN_CLASS(ZVTFIFOiterator, Rtl::TInterfacedObject)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit ZVTFIFOiterator(ZVTFirstInFirstOut* queue);
    bool HasNext() override;
    Rtl::TObject* Next() override;

private:
    void CheckQueue() const;
    ZVTFirstInFirstOut::TNode* FCurrent;
    std::shared_ptr<ZVTFirstInFirstOut::TState> FState;
    std::uint64_t FPops;
};

} // namespace BaseRuntime
