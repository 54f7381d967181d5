#include "foundation/base/objects/QblEmbeddedObjArray.h"

#include "foundation/base/objects/QblExceptions.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace BaseRuntime {

namespace {

// The allocation state of the calling thread: set while one of its arrays constructs items, so that arrays of
// different threads allocate at the same time. NextAddress is handed out once per item, so an item constructor
// that tries to create another embedded object directly is refused instead of being placed over itself.
thread_local bool InAllocation = false;
thread_local void* NextAddress = nullptr;
thread_local std::size_t NextSize = 0;

constexpr std::align_val_t HeapAlignment{alignof(std::max_align_t)};

[[noreturn]] void RaiseOutsideTable(const Rtl::TClassInfo& cls) {
    throw Rtl::Exception(Rtl::Format("Can't create an %s object outside of the owner embedded table!", std::string(cls.Name)));
}

// Ends an instance without asking it (used where the array must get rid of it whatever happens).
void Destroy(TEmbeddedObject* item) noexcept { delete item; }

} // namespace

// ---- TEmbeddedObject

void* TEmbeddedObject::NewInstance(std::size_t size, const Rtl::TClassInfo& cls) {
    if (!InAllocation || !NextAddress || size > NextSize) RaiseOutsideTable(cls);
    void* p = std::exchange(NextAddress, nullptr);
    // Fields without an initialiser start at zero, whatever an earlier instance left in the slot.
    std::memset(p, 0, size);
    return p;
}

TEmbeddedObject* TEmbeddedObject::RelocateTo(void* dest) noexcept {
    TEmbeddedObject* moved = ::new (dest) TEmbeddedObject(std::move(*this));
    this->~TEmbeddedObject();
    return moved;
}

// ---- TEmbeddedObjArray

TEmbeddedObjArray::~TEmbeddedObjArray() {
    try {
        SetCount(0);
    } catch (...) {
        // An item refused to be freed: the array goes anyway, and so do its items.
        for (int i = FCount - 1; i >= 0; --i) Destroy(FItems[static_cast<std::size_t>(i)]);
    }
    if (FHeap) ::operator delete(FHeap, HeapAlignment);
}

int TEmbeddedObjArray::CalcGrowth(int n) const {
    long long base = n > FCapacity ? n : FCapacity;
    long long delta = base > 64 ? base / FGrowthFactor : (base > 8 ? 16 : 4);
    long long result = base + delta;
    return result > Rtl::MaxInt ? Rtl::MaxInt : static_cast<int>(result);
}

void TEmbeddedObjArray::Grow(int minCount) { SetCapacity(CalcGrowth(minCount)); }

void TEmbeddedObjArray::SetCapacity(int value) {
    if (value == FCapacity) return;
    if (value < FCount) throw Rtl::Exception("Can't set the acquisition table's capacity lower than the count!");

    const std::size_t size = InstanceSize();
    const std::size_t count = static_cast<std::size_t>(value);
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) throw Rtl::EOutOfMemory("Out of memory");
    const std::size_t bytes = size * count;

    // Everything that can fail comes first, so that a failure leaves the array as it was.
    void* block = nullptr;
    TEmbeddedObjDynArray items;
    try {
        items.assign(FItems.begin(), FItems.begin() + FCount);
        items.resize(count, nullptr);
        if (bytes != 0) block = ::operator new(bytes, HeapAlignment);
    } catch (const std::bad_alloc&) {
        throw Rtl::EOutOfMemory("Out of memory");
    }
    if (block) std::memset(block, 0, bytes);

    for (int i = 0; i < FCount; ++i) {
        void* dest = static_cast<std::byte*>(block) + size * static_cast<std::size_t>(i);
        items[static_cast<std::size_t>(i)] = FItems[static_cast<std::size_t>(i)]->RelocateTo(dest);
    }
    if (FHeap) ::operator delete(FHeap, HeapAlignment);
    FHeap = block;
    FItems.swap(items);
    FCapacity = value;
}

void TEmbeddedObjArray::SetCount(int value) {
    if (value == FCount) return;
    if (value < 0) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    if (value < FCount) {
        DestroyDownTo(value);
        return;
    }
    if (!FItemClass) throw Rtl::Exception("ItemClass must inherit from TEmbeddedObject!");
    if (InAllocation)
        throw Rtl::Exception("Attempted to perform reentrant access to the embedded object array's memory manager!");
    if (FCapacity < value) Grow(value);

    const std::size_t size = InstanceSize();
    InAllocation = true;
    int i = FCount;
    try {
        for (; i < value; ++i) {
            NextAddress = SlotAddress(i);
            NextSize = size;
            auto* item = static_cast<TEmbeddedObject*>(FItemClass->Create());
            const bool placed = NextAddress == nullptr;
            NextAddress = nullptr;
            if (!placed || &item->EmbeddedClass() != FItemClass) {
                // The class did not declare its own embedded allocation: moving it would slice it.
                if (placed) Destroy(item);
                throw Rtl::Exception(Rtl::Format("%s must be declared as an embedded class (TN_EMBEDDED_CLASS)!",
                                                 std::string(FItemClass->Name)));
            }
            FItems[static_cast<std::size_t>(i)] = item;
        }
    } catch (...) {
        InAllocation = false;
        NextAddress = nullptr;
        // The items this call made go again: the count is unchanged.
        for (int k = i - 1; k >= FCount; --k) {
            Destroy(FItems[static_cast<std::size_t>(k)]);
            FItems[static_cast<std::size_t>(k)] = nullptr;
        }
        throw;
    }
    InAllocation = false;
    FCount = value;
}

void TEmbeddedObjArray::DestroyDownTo(int newCount) {
    // One at a time, so that an item refusing to be freed leaves a consistent array behind.
    while (FCount > newCount) {
        TEmbeddedObject* item = FItems[static_cast<std::size_t>(FCount - 1)];
        item->Free();
        FItems[static_cast<std::size_t>(FCount - 1)] = nullptr;
        --FCount;
    }
}

void TEmbeddedObjArray::SetGrowthFactor(int value) {
    if (value == FGrowthFactor) return;
    if (value <= 0) throw Rtl::Exception("The array's growth factor must be at least 1!");
    FGrowthFactor = value;
}

void TEmbeddedObjArray::SetItemClass(Rtl::TClass value) {
    if (value == FItemClass) return;
    if (value && !value->InheritsFrom(TEmbeddedObject::StaticClass()))
        throw Rtl::Exception("ItemClass must inherit from TEmbeddedObject!");
    if (FCapacity > 0) throw Rtl::Exception("Can't change ItemClass unless Capacity = 0!");
    FItemClass = value;
}

TEmbeddedObject* TEmbeddedObjArray::Items(int index) const {
    if (index < 0 || index >= FCapacity) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return FItems[static_cast<std::size_t>(index)];
}

void TEmbeddedObjArray::Assign(TEmbeddedObjArray* source) {
    if (!source) throw ENullArgument("Must provide an embedded object array to assign from!");
    if (source == this) return;
    // A different item class can only be taken over by an empty array.
    if (source->FItemClass != FItemClass) {
        SetCount(0);
        SetCapacity(0);
        SetItemClass(source->FItemClass);
    }
    // Shrink before lowering the capacity, raise the capacity before growing.
    if (FCount > source->FCapacity) {
        SetCount(source->FCount);
        SetCapacity(source->FCapacity);
    } else {
        SetCapacity(source->FCapacity);
        SetCount(source->FCount);
    }
    SetGrowthFactor(source->FGrowthFactor);
    for (int i = 0; i < FCount; ++i)
        FItems[static_cast<std::size_t>(i)]->Assign(source->FItems[static_cast<std::size_t>(i)]);
}

} // namespace BaseRuntime
