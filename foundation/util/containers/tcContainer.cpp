/*
 * Implements three lockable lists, of interfaces, of reference-counted objects and of plain
 * objects that may be owned, and thin wrapper classes over them. A shared base keeps an array of
 * slots, each pointing to an entry that its subclass creates through CreateEntry; the subclasses
 * add the typed access. Public operations take the lock, check the index and then call helpers
 * that expect the lock to be held. Each lock covers one call, so a size read in one call may be
 * out of date by the next. The wrappers forward to an interface obtained from the factories and
 * add no locking of their own.
 */
#include "foundation/util/containers/tcContainer.h"

#include "foundation/util/containers/LockGuards.h"
#include "platform/rtl/SysUtils.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace BaseRuntime {

namespace {

// One slot's content. Clearing releases the reference or frees an owned object; it may raise (an object may
// refuse to be freed), so it is a call of its own and not the destructor.
class TtcContainerEntry {
public:
    // Entries are deleted through this base type. The destructor of an object entry does not free
    // the object it points to, so Clear has to run before an entry is dropped.
    virtual ~TtcContainerEntry() = default;
    virtual void Clear() = 0;
};

class TtcInterfaceContainerEntry final : public TtcContainerEntry {
public:
    // Dropping the reference may destroy the object behind it, if this was the last one.
    void Clear() override { Item = nullptr; }
    Rtl::Intf<Rtl::IInterface> Item;
};

// Holds the same object twice: as a typed pointer to hand back to callers, and as an interface
// reference that counts. Both are changed together, in Set and Clear.
class TtcInterfacedObjectContainerEntry final : public TtcContainerEntry {
public:
    void Set(Rtl::TInterfacedObject* item) {
        Holder = item; // takes the new reference before the old one goes
        Item = item;
    }
    void Clear() override {
        Item = nullptr;
        Holder = nullptr;
    }
    Rtl::TInterfacedObject* Item = nullptr;
    Rtl::Intf<Rtl::IInterface> Holder; // keeps Item alive while it is in the container
};

class TtcObjectContainerEntry final : public TtcContainerEntry {
public:
    void Clear() override {
        // The slot is emptied before the object is freed. If Free raises, the entry no longer
        // points to the object and a second Clear does nothing.
        Rtl::TObject* item = std::exchange(Item, nullptr);
        if (item && OwnsObject) item->Free();
    }
    Rtl::TObject* Item = nullptr;
    // Kept per entry, so that ExtractItem can give up one object without touching the ownership of
    // the rest.
    bool OwnsObject = false;
};

using TEntryPtr = std::unique_ptr<TtcContainerEntry>;

using detail::TReadGuard;
using detail::TWriteGuard;

// Capacity starts here and grows eightfold: 64, 512, 4096 and so on. Shrinking can take it down to
// 8, and the next growth then returns it to 64.
constexpr std::int32_t InitialCapacity = 64;

// The common part of the three containers: the slots, their capacity, the lock and the checks. The
// operations of ItcContainer are implemented here; each concrete class answers its interface with them.
class TtcContainer : public Rtl::TInterfacedObject {
    TN_CLASS(TtcContainer, Rtl::TInterfacedObject)
public:
    TtcContainer() : FSlots(std::make_unique<TEntryPtr[]>(InitialCapacity)), FCapacity(InitialCapacity) {}
    // Each entry is cleared in its own try block, so one failure does not keep the later entries
    // from being released. The entries themselves go with the slot array afterwards. No lock is
    // taken: nobody may use the container any more.
    ~TtcContainer() override {
        for (std::int32_t i = 0; i < FCount; ++i) {
            try {
                FSlots[i]->Clear();
            } catch (...) {
                // An object that refuses to go cannot stop the container from going.
            }
        }
    }

    std::int32_t CapacityNow() {
        TReadGuard guard(FLock);
        return FCapacity;
    }

protected:
    // Makes an empty entry of the type the subclass works with. EntryAt casts without a check and
    // relies on this: a subclass must name the same entry type in both places. The slot takes
    // ownership of the result.
    virtual TtcContainerEntry* CreateEntry() = 0;

    bool DoGetIsEmpty() {
        TReadGuard guard(FLock);
        return FCount == 0;
    }
    std::int32_t DoGetSize() {
        TReadGuard guard(FLock);
        return FCount;
    }
    void DoSetSize(std::int32_t size) {
        TWriteGuard guard(FLock);
        SetSizeLocked(size);
    }
    // Goes through the size change and not through DeleteRange, so an empty container is no error
    // and the capacity may shrink.
    void DoClearAll() { DoSetSize(0); }
    void DoDeleteItem(std::int32_t index) {
        TWriteGuard guard(FLock);
        CheckIndex(index, "DeleteItem");
        RemoveLocked(index, index);
    }
    void DoDeleteRange(std::int32_t start, std::int32_t stop) {
        TWriteGuard guard(FLock);
        CheckIndex(start, "DeleteRange");
        CheckIndex(stop, "DeleteRange");
        // Both ends are inclusive and have been checked by now: start 2 and stop 2 remove one
        // entry. An empty range cannot be expressed.
        if (stop < start)
            throw Rtl::ERangeError(std::string(ClassName()) + ".DeleteRange: Start index \"" + Rtl::IntToStr(start) +
                                   "\" is greater than stop index \"" + Rtl::IntToStr(stop) + "\".");
        RemoveLocked(start, stop);
    }

    // The entry at a checked index.
    template <class E>
    E& EntryAt(std::int32_t index, const char* operation) {
        CheckIndex(index, operation);
        return static_cast<E&>(*FSlots[index]);
    }
    // For loops that already run from 0 to Count() - 1. Like Count, it takes no lock, so the
    // caller must hold one.
    template <class E>
    E& EntryAtUnchecked(std::int32_t index) {
        return static_cast<E&>(*FSlots[index]);
    }
    std::int32_t Count() const { return FCount; }

    // Appends an entry made by the entry factory and returns it.
    TtcContainerEntry& AppendLocked() {
        MakeRoom(FCount + 1);
        // The count goes up only after the entry exists, so a failed creation leaves the container
        // as it was, apart from a larger capacity.
        FSlots[FCount].reset(CreateEntry());
        return *FSlots[FCount++];
    }
    TtcContainerEntry& InsertLocked(std::int32_t index) {
        MakeRoom(FCount + 1);
        // Runs from the end down, so each slot is moved into one that is already vacated.
        // Inserting at 1 among three entries moves slot 2 to 3, then slot 1 to 2. With index equal
        // to the count nothing moves.
        for (std::int32_t i = FCount; i > index; --i) FSlots[i] = std::move(FSlots[i - 1]);
        FSlots[index].reset(CreateEntry());
        ++FCount;
        return *FSlots[index];
    }
    // Destroys the entries First to Last and closes the gap.
    void RemoveLocked(std::int32_t first, std::int32_t last) {
        // The first failure is kept and raised only at the end, so the whole range is removed even
        // when several objects refuse to go. Later failures are dropped.
        std::exception_ptr failure;
        for (std::int32_t i = first; i <= last; ++i) {
            try {
                // Runs under the caller's write lock, so an object freed here is destroyed while
                // the container is locked.
                FSlots[i]->Clear();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
            FSlots[i].reset();
        }
        const std::int32_t removed = last - first + 1;
        // Removing 1 to 2 out of five entries moves slot 3 to 1 and slot 4 to 2, and leaves a
        // count of 3. Moved-from slots are null, so nothing remains beyond the count.
        for (std::int32_t i = last + 1; i < FCount; ++i) FSlots[i - removed] = std::move(FSlots[i]);
        FCount -= removed;
        if (failure) std::rethrow_exception(failure);
    }

    void CheckIndex(std::int32_t index, const char* operation) const {
        if (index >= 0 && index < FCount) return;
        std::string message = std::string(ClassName()) + "." + operation + ": Index \"" + Rtl::IntToStr(index) +
                              "\" out of range. ";
        // An empty container gets its own wording, since the range would otherwise read [0..-1].
        if (FCount == 0)
            message += "Container is empty.";
        else
            message += "Valid range is [0.." + Rtl::IntToStr(FCount - 1) + "].";
        throw Rtl::ERangeError(message);
    }

    // Guards the slots, the count and the capacity, and the ownership flag of the object
    // container. Methods ending in Locked need it held for writing.
    Core::TMultiReadExclusiveWriteSynchronizer FLock;

private:
    void MakeRoom(std::int64_t needed) {
        // Computed in 64 bits, so the multiplication by 8 cannot overflow before the check.
        // Capacities are powers of 8, the largest that fits being 1073741824; one entry more would
        // need 8589934592 and raises.
        std::int64_t capacity = FCapacity;
        while (capacity < needed) capacity = capacity < InitialCapacity ? InitialCapacity : capacity * 8;
        if (capacity > Rtl::MaxInt) throw Rtl::EOutOfMemory(std::string(ClassName()) + ": too many entries.");
        if (capacity != FCapacity) Reallocate(static_cast<std::int32_t>(capacity));
    }
    // Only the pointers move; the entries stay at their addresses. The capacity asked for must be
    // at least the count, which both callers see to.
    void Reallocate(std::int32_t capacity) {
        auto slots = std::make_unique<TEntryPtr[]>(static_cast<std::size_t>(capacity));
        for (std::int32_t i = 0; i < FCount; ++i) slots[i] = std::move(FSlots[i]);
        FSlots = std::move(slots);
        FCapacity = capacity;
    }
    void SetSizeLocked(std::int32_t size) {
        if (size < 0) throw Rtl::ERangeError(std::string(ClassName()) + ".SetSize: Size must be non-negative.");
        if (size < FCount) {
            // The count becomes Size even when a destructor raises; the shrink rule applies all the same.
            std::exception_ptr failure;
            try {
                RemoveLocked(size, FCount - 1);
            } catch (...) {
                failure = std::current_exception();
            }
            // Shrinks by one growth step once less than a 64th is in use: at capacity 4096, a size
            // of 63 or less brings it to 512. The wide gap between the two factors keeps a size
            // that goes up and down from reallocating each time. At capacity 64 only size 0
            // qualifies and gives 8; from 8 there is no further shrinking. Deleting single items
            // or ranges never gets here.
            if (size < FCapacity / 64) Reallocate(FCapacity / 8);
            if (failure) std::rethrow_exception(failure);
        } else if (size > FCount) {
            MakeRoom(size);
            // The new entries hold null. Counting them one at a time keeps the count right if a
            // creation fails midway.
            while (FCount < size) {
                FSlots[FCount].reset(CreateEntry());
                ++FCount;
            }
        }
    }

    std::unique_ptr<TEntryPtr[]> FSlots;
    std::int32_t FCapacity;
    std::int32_t FCount = 0;
};

// Connects the interface's virtual methods to the shared Do methods. The base class does not
// derive from the interface, so each concrete class has to override them itself. The macro ends in
// a private section, which is why public follows it.
#define TC_IMPLEMENT_CONTAINER                                                                             \
public:                                                                                                    \
    bool GetIsEmpty() override { return DoGetIsEmpty(); }                                                  \
    std::int32_t GetSize() override { return DoGetSize(); }                                                \
    void SetSize(std::int32_t size) override { DoSetSize(size); }                                          \
    void ClearAll() override { DoClearAll(); }                                                             \
    void DeleteItem(std::int32_t index) override { DoDeleteItem(index); }                                  \
    void DeleteRange(std::int32_t start, std::int32_t stop) override { DoDeleteRange(start, stop); }       \
                                                                                                           \
private:

class TtcInterfaceContainer final : public TtcContainer, public ItcInterfaceContainer {
    TN_CLASS(TtcInterfaceContainer, TtcContainer, ItcInterfaceContainer, ItcContainer)
    TN_FORWARD_IINTERFACE(TtcContainer)
    TC_IMPLEMENT_CONTAINER
public:
    Rtl::Intf<Rtl::IInterface> GetItems(std::int32_t index) override {
        // The returned reference is taken while the lock is held, so the item stays alive for the
        // caller even if another thread replaces it right afterwards.
        TReadGuard guard(FLock);
        return EntryAt<TtcInterfaceContainerEntry>(index, "GetItems").Item;
    }
    void SetItems(std::int32_t index, Rtl::IInterface* item) override {
        Rtl::Intf<Rtl::IInterface> previous; // released after the lock
        TWriteGuard guard(FLock);
        auto& entry = EntryAt<TtcInterfaceContainerEntry>(index, "SetItemss");
        previous = std::exchange(entry.Item, Rtl::Intf<Rtl::IInterface>(item));
    }
    void Append(Rtl::IInterface* item, bool allowDuplicates) override {
        TWriteGuard guard(FLock);
        // Null counts as an item like any other: after SetSize(3), appending null without
        // duplicates adds nothing, because the empty slots already match.
        if (!allowDuplicates && Find(item) >= 0) return;
        static_cast<TtcInterfaceContainerEntry&>(AppendLocked()).Item = item;
    }
    std::int32_t IndexOf(Rtl::IInterface* item) override {
        TReadGuard guard(FLock);
        return Find(item);
    }

protected:
    TtcContainerEntry* CreateEntry() override { return new TtcInterfaceContainerEntry; }

private:
    std::int32_t Find(Rtl::IInterface* item) {
        // Compares pointers, not contents, from the front, so the first of several equal items is
        // found. The caller holds the lock.
        for (std::int32_t i = 0; i < Count(); ++i)
            if (EntryAtUnchecked<TtcInterfaceContainerEntry>(i).Item.get() == item) return i;
        return -1;
    }
};

class TtcInterfacedObjectContainer final : public TtcContainer, public ItcInterfacedObjectContainer {
    TN_CLASS(TtcInterfacedObjectContainer, TtcContainer, ItcInterfacedObjectContainer, ItcContainer)
    TN_FORWARD_IINTERFACE(TtcContainer)
    TC_IMPLEMENT_CONTAINER
public:
    Rtl::TInterfacedObject* GetItems(std::int32_t index) override {
        // Hands out a plain pointer without a reference of its own. It stays valid only while the
        // container or someone else holds the object.
        TReadGuard guard(FLock);
        return EntryAt<TtcInterfacedObjectContainerEntry>(index, "GetItems").Item;
    }
    void SetItems(std::int32_t index, Rtl::TInterfacedObject* item) override {
        // Declared before the guard, so it is destroyed after the guard has released the lock. If
        // this was the last reference, the old object's destructor runs outside the lock.
        Rtl::Intf<Rtl::IInterface> previous;
        TWriteGuard guard(FLock);
        auto& entry = EntryAt<TtcInterfacedObjectContainerEntry>(index, "SetItemss");
        previous = entry.Holder;
        entry.Set(item);
    }
    void Append(Rtl::TInterfacedObject* item, bool allowDuplicates) override {
        TWriteGuard guard(FLock);
        if (!allowDuplicates && Find(item) >= 0) return;
        static_cast<TtcInterfacedObjectContainerEntry&>(AppendLocked()).Set(item);
    }
    std::int32_t IndexOf(Rtl::TInterfacedObject* item) override {
        TReadGuard guard(FLock);
        return Find(item);
    }

protected:
    TtcContainerEntry* CreateEntry() override { return new TtcInterfacedObjectContainerEntry; }

private:
    std::int32_t Find(Rtl::TInterfacedObject* item) {
        for (std::int32_t i = 0; i < Count(); ++i)
            if (EntryAtUnchecked<TtcInterfacedObjectContainerEntry>(i).Item == item) return i;
        return -1;
    }
};

class TtcObjectContainer final : public TtcContainer, public ItcObjectContainer {
    TN_CLASS(TtcObjectContainer, TtcContainer, ItcObjectContainer, ItcContainer)
    TN_FORWARD_IINTERFACE(TtcContainer)
    TC_IMPLEMENT_CONTAINER
public:
    explicit TtcObjectContainer(bool ownsObjects) : FOwnsObjects(ownsObjects) {}

    Rtl::TObject* GetItems(std::int32_t index) override {
        TReadGuard guard(FLock);
        return EntryAt<TtcObjectContainerEntry>(index, "GetItems").Item;
    }
    bool GetOwnsObjects() override {
        TReadGuard guard(FLock);
        return FOwnsObjects;
    }
    void SetItems(std::int32_t index, Rtl::TObject* item) override {
        TWriteGuard guard(FLock);
        auto& entry = EntryAt<TtcObjectContainerEntry>(index, "SetItems");
        if (entry.Item == item) return; // freeing it first would leave a dangling entry
        // The old object is freed first, if owned. Should that raise, the slot stays empty and the
        // new item is not stored. The entry's ownership flag survives, so the new item is owned as
        // the old one was.
        entry.Clear();
        entry.Item = item;
    }
    void SetOwnsObjects(bool value) override {
        TWriteGuard guard(FLock);
        FOwnsObjects = value;
        // Entries carry their own flag, so the existing ones have to be updated along with the
        // value for later ones. The change thus applies to objects already in the container.
        for (std::int32_t i = 0; i < Count(); ++i) EntryAtUnchecked<TtcObjectContainerEntry>(i).OwnsObject = value;
    }
    void Append(Rtl::TObject* item, bool allowDuplicates) override {
        TWriteGuard guard(FLock);
        if (!allowDuplicates && Find(item) >= 0) return;
        static_cast<TtcObjectContainerEntry&>(AppendLocked()).Item = item;
    }
    Rtl::TObject* ExtractItem(std::int32_t index) override {
        TWriteGuard guard(FLock);
        auto& entry = EntryAt<TtcObjectContainerEntry>(index, "ExtractItem");
        // Flag and pointer are cleared before the entry is removed, so the removal frees nothing
        // and the caller takes over the object.
        entry.OwnsObject = false;
        Rtl::TObject* item = std::exchange(entry.Item, nullptr);
        RemoveLocked(index, index);
        return item;
    }
    std::int32_t IndexOf(Rtl::TObject* item) override {
        TReadGuard guard(FLock);
        return Find(item);
    }
    void Insert(std::int32_t index, Rtl::TObject* item, bool allowDuplicates) override {
        TWriteGuard guard(FLock);
        // Comes before the index check: an item already present is ignored even when the index is
        // out of range. An index equal to the count is allowed and appends.
        if (!allowDuplicates && Find(item) >= 0) return;
        if (index != Count()) CheckIndex(index, "Insert");
        static_cast<TtcObjectContainerEntry&>(InsertLocked(index)).Item = item;
    }

protected:
    TtcContainerEntry* CreateEntry() override {
        auto* entry = new TtcObjectContainerEntry;
        entry->OwnsObject = FOwnsObjects;
        return entry;
    }

private:
    std::int32_t Find(Rtl::TObject* item) {
        for (std::int32_t i = 0; i < Count(); ++i)
            if (EntryAtUnchecked<TtcObjectContainerEntry>(i).Item == item) return i;
        return -1;
    }
    // The ownership given to entries created from now on; SetOwnsObjects keeps it equal to the
    // flag in the existing ones.
    bool FOwnsObjects;
};

} // namespace

// The concrete classes are local to this unit, so the factories are the way to get one, and
// callers see just the interface.
Rtl::Intf<ItcInterfaceContainer> CotcInterfaceContainer::CreateInstance() {
    return Rtl::Intf<ItcInterfaceContainer>(Rtl::New<TtcInterfaceContainer>());
}

Rtl::Intf<ItcInterfacedObjectContainer> CotcInterfacedObjectContainer::CreateInstance() {
    return Rtl::Intf<ItcInterfacedObjectContainer>(Rtl::New<TtcInterfacedObjectContainer>());
}

Rtl::Intf<ItcObjectContainer> CotcObjectContainer::CreateInstance(bool ownsObjects) {
    return Rtl::Intf<ItcObjectContainer>(Rtl::New<TtcObjectContainer>(ownsObjects));
}

namespace tcContainer {
std::int32_t Capacity(ItcContainer* container) {
    // Returns -1 for null and for an implementation of the interface from elsewhere, which a real
    // capacity can never be.
    if (!container) return -1;
    // The object behind the interface: every container of this unit answers ItcContainer through the same
    // family, so the interface pointer leads back to it.
    if (auto* c = dynamic_cast<TtcContainer*>(container)) return c->CapacityNow();
    return -1;
}
} // namespace tcContainer

// ---- Wrappers

TtcCustomContainer::TtcCustomContainer(Rtl::Intf<ItcContainer> container) : FContainer(std::move(container)) {}

// These calls need no item type and go straight to the common interface. The typed wrappers below
// reach their own interface through Held, which has to name the kind their constructor created.
void TtcCustomContainer::ClearAll() { FContainer->ClearAll(); }
void TtcCustomContainer::DeleteItem(std::int32_t index) { FContainer->DeleteItem(index); }
void TtcCustomContainer::DeleteRange(std::int32_t start, std::int32_t stop) { FContainer->DeleteRange(start, stop); }
bool TtcCustomContainer::GetIsEmpty() { return FContainer->GetIsEmpty(); }
std::int32_t TtcCustomContainer::GetSize() { return FContainer->GetSize(); }
void TtcCustomContainer::SetSize(std::int32_t size) { FContainer->SetSize(size); }

TtcCustomInterfaceContainer::TtcCustomInterfaceContainer()
    : TtcCustomContainer(CotcInterfaceContainer::CreateInstance()) {}
void TtcCustomInterfaceContainer::Append(Rtl::IInterface* item, bool allowDuplicates) {
    Held<ItcInterfaceContainer>()->Append(item, allowDuplicates);
}
Rtl::Intf<Rtl::IInterface> TtcCustomInterfaceContainer::GetItems(std::int32_t index) {
    return Held<ItcInterfaceContainer>()->GetItems(index);
}
std::int32_t TtcCustomInterfaceContainer::IndexOf(Rtl::IInterface* item) {
    return Held<ItcInterfaceContainer>()->IndexOf(item);
}
void TtcCustomInterfaceContainer::SetItems(std::int32_t index, Rtl::IInterface* item) {
    Held<ItcInterfaceContainer>()->SetItems(index, item);
}

TtcCustomInterfacedObjectContainer::TtcCustomInterfacedObjectContainer()
    : TtcCustomContainer(CotcInterfacedObjectContainer::CreateInstance()) {}
void TtcCustomInterfacedObjectContainer::Append(Rtl::TInterfacedObject* item, bool allowDuplicates) {
    Held<ItcInterfacedObjectContainer>()->Append(item, allowDuplicates);
}
Rtl::TInterfacedObject* TtcCustomInterfacedObjectContainer::GetItems(std::int32_t index) {
    return Held<ItcInterfacedObjectContainer>()->GetItems(index);
}
std::int32_t TtcCustomInterfacedObjectContainer::IndexOf(Rtl::TInterfacedObject* item) {
    return Held<ItcInterfacedObjectContainer>()->IndexOf(item);
}
void TtcCustomInterfacedObjectContainer::SetItems(std::int32_t index, Rtl::TInterfacedObject* item) {
    Held<ItcInterfacedObjectContainer>()->SetItems(index, item);
}

// Starts out owning: removed or replaced objects are freed unless SetOwnsObjects(false) is called
// or the object is taken out with ExtractItem.
TtcCustomObjectContainer::TtcCustomObjectContainer() : TtcCustomContainer(CotcObjectContainer::CreateInstance(true)) {}
void TtcCustomObjectContainer::Append(Rtl::TObject* item, bool allowDuplicates) {
    Held<ItcObjectContainer>()->Append(item, allowDuplicates);
}
Rtl::TObject* TtcCustomObjectContainer::ExtractItem(std::int32_t index) {
    return Held<ItcObjectContainer>()->ExtractItem(index);
}
Rtl::TObject* TtcCustomObjectContainer::GetItems(std::int32_t index) { return Held<ItcObjectContainer>()->GetItems(index); }
bool TtcCustomObjectContainer::GetOwnsObjects() { return Held<ItcObjectContainer>()->GetOwnsObjects(); }
std::int32_t TtcCustomObjectContainer::IndexOf(Rtl::TObject* item) { return Held<ItcObjectContainer>()->IndexOf(item); }
void TtcCustomObjectContainer::SetItems(std::int32_t index, Rtl::TObject* item) {
    Held<ItcObjectContainer>()->SetItems(index, item);
}
void TtcCustomObjectContainer::SetOwnsObjects(bool value) { Held<ItcObjectContainer>()->SetOwnsObjects(value); }

} // namespace BaseRuntime
