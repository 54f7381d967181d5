/*
 * Keeps callbacks in a vector of slots where an empty slot is a null pair. Adding fills the first
 * hole, while removing clears a slot and lets AlignMethods shift the later ones down, so the order
 * of the remaining callbacks holds. Indexes run over slots, assigned or not.
 */
#include "service/packs/cxcontrols/CXClasses.h"

#include "platform/rtl/Exceptions.h"

namespace CXControls {

void TMethodList::CheckIndex(int index) const {
    if (index < 0 || index >= Capacity()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
}

void TMethodList::Add(const TMethodPtr& m) {
    for (TMethodPtr& slot : FMethods)
        if (!MethodAssigned(slot)) {
            slot = m;
            return;
        }
    FMethods.push_back(m);
}

void TMethodList::Remove(const TMethodPtr& m) {
    if (!MethodAssigned(m)) return;
    for (int i = 0; i < Capacity(); ++i)
        if (FMethods[static_cast<std::size_t>(i)] == m) {
            FreeMethod(FMethods[static_cast<std::size_t>(i)]);
            AlignMethods(i);
            --i; // the slot now holds the one that followed
        }
}

void TMethodList::Delete(int index) {
    CheckIndex(index);
    FreeMethod(FMethods[static_cast<std::size_t>(index)]);
    AlignMethods(index);
}

// Each pass pulls the next slot into the hole and empties that one: A, hole, B, C becomes A, B, C,
// hole. An assigned slot at index ends it at once, so no callback is overwritten.
void TMethodList::AlignMethods(int index) {
    for (int i = index; i >= 0 && i + 1 < Capacity(); ++i) {
        TMethodPtr& slot = FMethods[static_cast<std::size_t>(i)];
        if (MethodAssigned(slot)) return;
        slot = FMethods[static_cast<std::size_t>(i + 1)];
        FreeMethod(FMethods[static_cast<std::size_t>(i + 1)]);
    }
}

void TMethodList::Clear() {
    for (TMethodPtr& slot : FMethods) FreeMethod(slot);
}

int TMethodList::Count() const {
    int n = 0;
    for (const TMethodPtr& slot : FMethods) n += MethodAssigned(slot);
    return n;
}

int TMethodList::IndexOf(const TMethodPtr& m) const {
    // Plain equality, so an empty pair finds the first empty slot.
    for (int i = 0; i < Capacity(); ++i)
        if (FMethods[static_cast<std::size_t>(i)] == m) return i;
    return -1;
}

TMethodPtr TMethodList::GetItem(int index) const {
    CheckIndex(index);
    return FMethods[static_cast<std::size_t>(index)];
}

} // namespace CXControls
