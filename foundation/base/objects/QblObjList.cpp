#include "foundation/base/objects/QblObjList.h"

#include <new>
#include <utility>

namespace BaseRuntime {

using namespace Rtl;

// ---- TBaseObjectList

TBaseObjectList::~TBaseObjectList() {
    // Normally cleared in BeforeDestruction; what is left (an object deleted without Free) is still let go.
    if (OwnsObjects)
        for (std::int32_t i = 0; i < FCount; ++i)
            if (TObject* o = std::exchange(FItems[static_cast<std::size_t>(i)], nullptr)) o->Free();
}

void TBaseObjectList::BeforeDestruction() {
    TPersistent::BeforeDestruction();
    Clear();
}

void TBaseObjectList::Error(const std::string& message, std::int32_t data) {
    throw BaseRuntime::EListError(Format(message.c_str(), data));
}

void TBaseObjectList::RaiseError(const char* message, std::int32_t data) {
    Error(message, data);
    throw BaseRuntime::EListError(Format(message, data));
}

void TBaseObjectList::CheckIndex(std::int32_t index) {
    if (index < 0 || index >= FCount) RaiseError(Messages::ListIndexError, index);
}

TObject* TBaseObjectList::Get(std::int32_t index) {
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)];
}

void TBaseObjectList::Put(std::int32_t index, TObject* obj) {
    CheckIndex(index);
    FItems[static_cast<std::size_t>(index)] = obj;
}

void TBaseObjectList::FreeItem(std::int32_t index) {
    if (TObject* obj = Get(index)) {
        obj->Free();
        Put(index, nullptr);
    }
}

void TBaseObjectList::Grow() {
    std::int32_t delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
    SetCapacity(FCapacity + delta);
}

std::int32_t TBaseObjectList::Add(TObject* obj) {
    if (FCount == FCapacity) Grow();
    std::int32_t index = FCount;
    FItems[static_cast<std::size_t>(index)] = obj;
    ++FCount;
    return index;
}

void TBaseObjectList::Insert(std::int32_t index, TObject* obj) {
    if (index < 0 || index > FCount) RaiseError(Messages::ListIndexError, index);
    if (FCount == FCapacity) Grow();
    auto first = FItems.begin() + index;
    std::move_backward(first, FItems.begin() + FCount, FItems.begin() + FCount + 1);
    *first = obj;
    ++FCount;
}

void TBaseObjectList::Clear() {
    SetCount(0);
    SetCapacity(0);
}

void TBaseObjectList::Delete(std::int32_t index) {
    CheckIndex(index);
    if (OwnsObjects) FreeItem(index);
    Unlink(index);
}

void TBaseObjectList::Unlink(std::int32_t index) {
    CheckIndex(index);
    std::move(FItems.begin() + index + 1, FItems.begin() + FCount, FItems.begin() + index);
    --FCount;
    FItems[static_cast<std::size_t>(FCount)] = nullptr;
}

std::int32_t TBaseObjectList::Remove(TObject* obj) {
    std::int32_t index = IndexOf(obj);
    if (index >= 0) Delete(index);
    return index;
}

std::int32_t TBaseObjectList::UnlinkObject(TObject* obj) {
    std::int32_t index = IndexOf(obj);
    if (index >= 0) Unlink(index);
    return index;
}

std::int32_t TBaseObjectList::IndexOf(TObject* obj) {
    for (std::int32_t i = 0; i < FCount; ++i)
        if (FItems[static_cast<std::size_t>(i)] == obj) return i;
    return -1;
}

void TBaseObjectList::Exchange(std::int32_t index1, std::int32_t index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(FItems[static_cast<std::size_t>(index1)], FItems[static_cast<std::size_t>(index2)]);
}

void TBaseObjectList::Move(std::int32_t curIndex, std::int32_t newIndex) {
    if (curIndex == newIndex) return;
    if (newIndex < 0 || newIndex >= FCount) RaiseError(Messages::ListIndexError, newIndex);
    TObject* item = Get(curIndex);
    Unlink(curIndex);
    Insert(newIndex, item);
}

TBaseObjectList* TBaseObjectList::Expand() {
    if (FCount == FCapacity) Grow();
    return this;
}

TObject* TBaseObjectList::First() { return Get(0); }

TObject* TBaseObjectList::Last() { return Get(FCount - 1); }

TObject* TBaseObjectList::Iterate(TObjectIterateFunc callback, void* data) {
    const std::int32_t n = FCount;
    for (std::int32_t i = 0; i < n; ++i) {
        TObject* item = Get(i);
        if (!callback(this, item, data)) return item;
    }
    return nullptr;
}

void TBaseObjectList::Pack() {
    for (std::int32_t i = FCount - 1; i >= 0; --i)
        if (!FItems[static_cast<std::size_t>(i)]) Delete(i);
}

void TBaseObjectList::SetCapacity(std::int32_t newCapacity) {
    if (newCapacity < FCount || newCapacity > MaxListSize) RaiseError(Messages::ListCapacityError, newCapacity);
    if (newCapacity == FCapacity) return;
    try {
        FItems.resize(static_cast<std::size_t>(newCapacity), nullptr);
        FItems.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
    FCapacity = newCapacity;
}

void TBaseObjectList::SetCount(std::int32_t newCount) {
    if (OwnsObjects && newCount < FCount)
        for (std::int32_t i = newCount; i < FCount; ++i) FreeItem(i);
    if (newCount < 0 || newCount > MaxListSize) RaiseError(Messages::ListCountError, newCount);
    if (newCount > FCapacity) SetCapacity(newCount);
    for (std::int32_t i = FCount; i < newCount; ++i) FItems[static_cast<std::size_t>(i)] = nullptr;
    FCount = newCount;
}

// ---- TSortableList

void TSortableList::SetSorted(bool value) {
    if (value == FSorted) return;
    if (value) Sort();
    FSorted = value;
}

bool TSortableList::Find(TObject* obj, std::int32_t& index) {
    Assert(CompareFunc.Assigned(), "Before you use find you must assign the CompareFunc!", "QblObjList");
    bool result = false;
    std::int32_t l = 0;
    std::int32_t h = Count() - 1;
    while (l <= h) {
        std::int32_t i = static_cast<std::int32_t>((static_cast<std::uint32_t>(l) + static_cast<std::uint32_t>(h)) >> 1);
        std::int32_t c = CompareFunc(Get(i), obj);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) result = true;
        }
    }
    index = l;
    return result;
}

bool TSortableList::FindKey(const void* key, std::int32_t& index) {
    Assert(CompareToKey.Assigned(), "Before you use find you must assign the CompareToKey!", "QblObjList");
    bool result = false;
    std::int32_t l = 0;
    std::int32_t h = Count() - 1;
    while (l <= h) {
        std::int32_t i = static_cast<std::int32_t>((static_cast<std::uint32_t>(l) + static_cast<std::uint32_t>(h)) >> 1);
        std::int32_t c = CompareToKey(Get(i), key);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) result = true;
        }
    }
    index = result ? l : -1;
    return result;
}

TObject* TSortableList::FindKeyObject(const void* key) {
    std::int32_t index;
    return FindKey(key, index) ? Get(index) : nullptr;
}

std::int32_t TSortableList::Add(TObject* obj) {
    if (!FSorted) return TBaseObjectList::Add(obj);
    std::int32_t index;
    Find(obj, index);
    Insert(index, obj);
    return index;
}

std::int32_t TSortableList::IndexOf(TObject* obj) {
    std::int32_t index;
    if (FSorted && Find(obj, index)) return index;
    return TBaseObjectList::IndexOf(obj);
}

void TSortableList::Sort() {
    if (Capacity() > 0 && Count() > 0 && CompareFunc.Assigned()) QuickSort(0, Count() - 1);
}

void TSortableList::QuickSort(std::int32_t l, std::int32_t r) {
    // The bounds on the two scans never bind for a consistent comparison; they keep an inconsistent one inside
    // the list.
    std::int32_t i;
    do {
        i = l;
        std::int32_t j = r;
        TObject* pivot = Get(static_cast<std::int32_t>((static_cast<std::uint32_t>(l) + static_cast<std::uint32_t>(r)) >> 1));
        do {
            while (i < r && CompareFunc(Get(i), pivot) < 0) ++i;
            while (j > l && CompareFunc(Get(j), pivot) > 0) --j;
            if (i <= j) {
                Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) QuickSort(l, j);
        l = i;
    } while (i < r);
}

} // namespace BaseRuntime
