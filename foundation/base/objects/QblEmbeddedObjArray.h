#pragma once
// Many small objects of one class kept inline, back to back, in a single heap block: the dense sample and channel
// tables of the models. The array constructs its items in place; an item class cannot be created anywhere else.

#include "platform/rtl/Object.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace BaseRuntime {

class TEmbeddedObjArray;

// The root of the classes an embedded array holds. Every descendant declares itself with TN_EMBEDDED_CLASS
// (instead of TN_CLASS), which gives the class its own in-place allocation and the move that carries an instance
// to a new block when the array grows.
class TEmbeddedObject : public Rtl::TObject {
    TN_CLASS(TEmbeddedObject, Rtl::TObject)
public:
    TEmbeddedObject() = default;

    // Descendants copy their fields; the root has none.
    virtual void Assign(TEmbeddedObject* source) {}

    // Class level: the place of the instance being constructed. Only while an embedded array of the calling
    // thread is constructing an item is there one (and only one); at any other time this raises
    // "Can't create an <class> object outside of the owner embedded table!".
    static void* NewInstance(std::size_t size, const Rtl::TClassInfo& cls);
    // The memory stays with the array; only the instance's own fields were finalised (by its destructor).
    static void FreeInstance(void* p) noexcept {}

    static void* operator new(std::size_t size) { return NewInstance(size, StaticClass()); }
    static void operator delete(void* p) noexcept { FreeInstance(p); }
    static void* operator new[](std::size_t) = delete;
    static void operator delete[](void*) = delete;

    // Moves the instance to `dest` (fresh memory of the instance size), ends it here and returns the moved one.
    // The array calls it when its block moves: objects such as strings may point into themselves, so a plain
    // byte copy is not enough.
    virtual TEmbeddedObject* RelocateTo(void* dest) noexcept;
    // The class that declared the allocation and relocation above; the array checks it is the actual class.
    virtual const Rtl::TClassInfo& EmbeddedClass() const noexcept { return StaticClass(); }

protected:
    // Relocation moves or copies an instance; the object's identity is not copied (there is none to copy).
    TEmbeddedObject(const TEmbeddedObject&) noexcept : Rtl::TObject() {}
    TEmbeddedObject(TEmbeddedObject&&) noexcept : Rtl::TObject() {}
};

// Declares a descendant of TEmbeddedObject inside its body:
//   class TSample : public TEmbeddedObject { TN_EMBEDDED_CLASS(TSample, TEmbeddedObject) ... };
#define TN_EMBEDDED_CLASS(Cls, Parent)                                                                     \
    TN_CLASS(Cls, Parent)                                                                                  \
public:                                                                                                    \
    static void* operator new(std::size_t size) { return ::BaseRuntime::TEmbeddedObject::NewInstance(size, StaticClass()); } \
    static void operator delete(void* p) noexcept { ::BaseRuntime::TEmbeddedObject::FreeInstance(p); }   \
    ::BaseRuntime::TEmbeddedObject* RelocateTo(void* dest) noexcept override {                             \
        static_assert(std::is_nothrow_move_constructible_v<Cls>,                                           \
                      "an embedded object must be movable without exceptions (declare Cls(Cls&&) noexcept)"); \
        static_assert(alignof(Cls) <= alignof(std::max_align_t), "an embedded object cannot be over-aligned"); \
        Cls* moved = ::new (dest) Cls(std::move(*this));                                                   \
        this->~Cls();                                                                                      \
        return moved;                                                                                      \
    }                                                                                                      \
    const ::Rtl::TClassInfo& EmbeddedClass() const noexcept override { return StaticClass(); }            \
                                                                                                           \
private:

using TEmbeddedObjDynArray = std::vector<TEmbeddedObject*>;

class TEmbeddedObjArray : public Rtl::TObject {
    TN_CLASS(TEmbeddedObjArray, Rtl::TObject)
public:
    TEmbeddedObjArray() = default;
    // Destroys the instances (last first) and releases the block.
    ~TEmbeddedObjArray() override;

    virtual void Grow(int minCount);
    virtual void Assign(TEmbeddedObjArray* source);

    // The capacity a growth to `n` items asks for: the larger of n and the capacity, plus 4 up to 8, 16 up to 64,
    // and a GrowthFactor-th beyond.
    int CalcGrowth(int n) const;
    void Clear() { SetCount(0); }
    void Compact() { SetCapacity(FCount); }

    int Capacity() const { return FCapacity; }
    void SetCapacity(int value);
    int Count() const { return FCount; }
    void SetCount(int value);
    int GrowthFactor() const { return FGrowthFactor; }
    void SetGrowthFactor(int value);
    Rtl::TClass ItemClass() const { return FItemClass; }
    void SetItemClass(Rtl::TClass value);

    // The entry at `index` (0 .. Capacity - 1); entries from Count on are null.
    TEmbeddedObject* Items(int index) const;
    const TEmbeddedObjDynArray& ItemList() const { return FItems; }
    void* Heap() const { return FHeap; }
    std::size_t HeapSize() const { return InstanceSize() * static_cast<std::size_t>(FCapacity); }
    std::size_t UsedHeapSize() const { return InstanceSize() * static_cast<std::size_t>(FCount); }

private:
    std::size_t InstanceSize() const { return FItemClass ? FItemClass->InstanceSize : 0; }
    void* SlotAddress(int index) const { return static_cast<std::byte*>(FHeap) + InstanceSize() * static_cast<std::size_t>(index); }
    void DestroyDownTo(int newCount);

    void* FHeap = nullptr;
    int FCapacity = 0;
    int FCount = 0;
    Rtl::TClass FItemClass = nullptr;
    int FGrowthFactor = 4;
    TEmbeddedObjDynArray FItems;
};

} // namespace BaseRuntime
