/*
 * Implements a first-in, first-out queue of objects as a linked list, together with an iterator
 * that walks it without removing anything. Push appends at the last node and Pop detaches the
 * first. Queue and iterators share a small state block holding a pop count and an alive flag. An
 * iterator checks that block before it touches a node, so it throws instead of following one that
 * has been deleted.
 */
#include "foundation/base/objects/zvFIFO.h"

namespace BaseRuntime {

using namespace Rtl;

ZVTFirstInFirstOut::ZVTFirstInFirstOut() : FOwnsObjects(true), FState(std::make_shared<TState>()) {}

ZVTFirstInFirstOut::~ZVTFirstInFirstOut() {
    // Free every queued object even when one of them refuses; a destructor cannot pass the refusal on.
    while (FFirst) {
        // Pop unlinks the node before the object is freed, so the loop moves on even when Free()
        // throws.
        TObject* obj = Pop();
        if (obj && FOwnsObjects) {
            try {
                obj->Free();
            } catch (...) {
            }
        }
    }
    // Iterators hold the state block through a shared pointer, so they can still read this flag
    // after the queue is gone.
    FState->Alive = false;
}

ZVTFirstInFirstOut* ZVTFirstInFirstOut::Push(TObject* obj) {
    auto* node = new TNode{obj, nullptr, FLast};
    if (FLast)
        FLast->Next = node;
    else
        FFirst = node;
    FLast = node;
    ++FCount;
    return this;
}

TObject* ZVTFirstInFirstOut::Pop() {
    TNode* node = FFirst;
    if (!node) return nullptr;
    FFirst = node->Next;
    // When the last node leaves, FLast must be cleared too, or the next Push would link to a
    // deleted node.
    if (FFirst)
        FFirst->Prev = nullptr;
    else
        FLast = nullptr;
    --FCount;
    // Invalidates existing iterators, wherever they stand. Push leaves this count alone, so
    // iterators survive it.
    ++FState->Pops;
    TObject* obj = node->Obj;
    delete node;
    return obj;
}

void ZVTFirstInFirstOut::Clear(bool freeObjects) {
    while (FFirst) {
        TObject* obj = Pop();
        // Should Free() throw here, the exception reaches the caller; that object is already off
        // the queue and the rest remain queued.
        if (freeObjects && obj) obj->Free();
    }
}

Intf<ZVIIterator> ZVTFirstInFirstOut::GetIterator() { return Intf<ZVIIterator>(New<ZVTFIFOiterator>(this)); }

// ---- ZVTFIFOiterator

ZVTFIFOiterator::ZVTFIFOiterator(ZVTFirstInFirstOut* queue)
    : FCurrent(queue->FFirst), FState(queue->FState), FPops(queue->FState->Pops) {}

void ZVTFIFOiterator::CheckQueue() const {
    // A pop may have freed the node we stand on: refuse rather than follow it.
    if (!FState->Alive || FState->Pops != FPops)
        throw Rtl::EListError("ZVTFIFOiterator: the queue was popped or destroyed while the iterator was in use");
}

bool ZVTFIFOiterator::HasNext() {
    CheckQueue();
    return FCurrent != nullptr;
}

TObject* ZVTFIFOiterator::Next() {
    CheckQueue();
    if (!FCurrent) return nullptr;
    TObject* obj = FCurrent->Obj;
    // At the last node this becomes null, and further calls return null even if objects are pushed
    // afterwards.
    FCurrent = FCurrent->Next;
    return obj;
}

} // namespace BaseRuntime
