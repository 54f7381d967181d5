/*
 * Keeps a growable array of counted interface references behind a re-entrant lock, so a method can
 * call another locking method while it holds the lock. FCapacity is the list's own figure for its
 * capacity, kept at or above the item count, and it steers growth and the limit check. Put,
 * Delete, Clear and SetCount move the references they drop into a local declared before the guard,
 * so the release happens after that guard has unlocked.
 */
#include "platform/rtl/InterfaceList.h"

#include "platform/rtl/Lists.h"

namespace Rtl {

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}

TInterfaceList::~TInterfaceList() { Clear(); }

void TInterfaceList::CheckIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(FItems.size())) throw EListError(Format(Messages::ListIndexError, index));
}

Intf<IInterface> TInterfaceList::Get(int index) {
    Guard g(FLock);
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)];
}

Intf<IInterface> TInterfaceList::Last() {
    Guard g(FLock);
    // On an empty list this asks for index -1, which Get refuses with EListError. The lock is held
    // across both steps, so the count cannot change in between.
    return Get(static_cast<int>(FItems.size()) - 1);
}

void TInterfaceList::Put(int index, IInterface* item) {
    Intf<IInterface> previous;
    {
        Guard g(FLock);
        CheckIndex(index);
        previous = std::exchange(FItems[static_cast<std::size_t>(index)], Intf<IInterface>(item));
    }
    // Released outside the lock: the object's destructor may come back to the list.
}

void TInterfaceList::Expand() {
    const int count = static_cast<int>(FItems.size());
    if (count < FCapacity) return;
    // From an empty list the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: steps of 4, then 16, then
    // a quarter.
    const int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    // A step past the limit becomes a request for one more than the limit, which SetCapacity
    // refuses with EListError before the item is stored.
    SetCapacity(FCapacity + delta > MaxListSize ? MaxListSize + 1 : FCapacity + delta);
}

int TInterfaceList::Add(IInterface* item) {
    Guard g(FLock);
    Expand();
    FItems.emplace_back(item);
    return static_cast<int>(FItems.size()) - 1;
}

void TInterfaceList::Insert(int index, IInterface* item) {
    Guard g(FLock);
    if (index < 0 || index > static_cast<int>(FItems.size())) throw EListError(Format(Messages::ListIndexError, index));
    Expand();
    FItems.emplace(FItems.begin() + index, item);
}

void TInterfaceList::Delete(int index) {
    Intf<IInterface> previous;
    {
        Guard g(FLock);
        CheckIndex(index);
        previous = std::move(FItems[static_cast<std::size_t>(index)]);
        FItems.erase(FItems.begin() + index);
    }
}

int TInterfaceList::Remove(IInterface* item) {
    Guard g(FLock);
    int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

int TInterfaceList::IndexOf(IInterface* item) {
    Guard g(FLock);
    // Compares the pointers themselves, so an item is found only through the same interface
    // pointer it was added with.
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item) return static_cast<int>(i);
    return -1;
}

void TInterfaceList::Exchange(int index1, int index2) {
    Guard g(FLock);
    CheckIndex(index1);
    CheckIndex(index2);
    // Swapping the references leaves their counts untouched, so nothing can be destroyed here.
    FItems[static_cast<std::size_t>(index1)].swap(FItems[static_cast<std::size_t>(index2)]);
}

void TInterfaceList::Clear() {
    std::vector<Intf<IInterface>> items;
    {
        Guard g(FLock);
        items.swap(FItems);
        FCapacity = 0;
    }
}

int TInterfaceList::Count() {
    Guard g(FLock);
    return static_cast<int>(FItems.size());
}

void TInterfaceList::SetCount(int newCount) {
    std::vector<Intf<IInterface>> dropped;
    {
        Guard g(FLock);
        if (newCount < 0 || newCount > MaxListSize) throw EListError(Format(Messages::ListCountError, newCount));
        if (newCount < static_cast<int>(FItems.size())) {
            // The tail is moved, not copied, so erasing it below only removes empty references and
            // releases nothing under this guard.
            dropped.assign(std::make_move_iterator(FItems.begin() + newCount), std::make_move_iterator(FItems.end()));
            FItems.erase(FItems.begin() + newCount, FItems.end());
        } else {
            if (newCount > FCapacity) SetCapacity(newCount);
            FItems.resize(static_cast<std::size_t>(newCount));
        }
    }
}

int TInterfaceList::Capacity() {
    Guard g(FLock);
    return FCapacity;
}

void TInterfaceList::SetCapacity(int newCapacity) {
    Guard g(FLock);
    if (newCapacity < static_cast<int>(FItems.size()) || newCapacity > MaxListSize)
        throw EListError(Format(Messages::ListCapacityError, newCapacity));
    // A smaller number lowers only FCapacity, since reserve never shrinks the vector.
    FItems.reserve(static_cast<std::size_t>(newCapacity));
    FCapacity = newCapacity;
}

} // namespace Rtl
