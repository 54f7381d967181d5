#include "foundation/base/objects/QblDataList.h"

#include "platform/rtl/TypInfo.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace BaseRuntime {

using namespace Rtl;

namespace {
constexpr std::int32_t MaxDataListSize = 134217727; // 0x7FFFFFF
constexpr const char* DuplicateMessage = "List does not allow duplicates!";

std::int32_t Middle(std::int32_t l, std::int32_t h) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(l) + static_cast<std::uint32_t>(h)) >> 1);
}
} // namespace

// ---- TCustomBaseDataList

TCustomBaseDataList::~TCustomBaseDataList() { std::free(FStorage); }

void TCustomBaseDataList::BeforeDestruction() {
    TStreamableList::BeforeDestruction();
    Clear();
}

void TCustomBaseDataList::Error(const std::string& message, std::int32_t data) {
    throw EDataListError(Format(message.c_str(), data));
}

void TCustomBaseDataList::RaiseError(const char* message, std::int32_t data) {
    Error(message, data);
    throw EDataListError(Format(message, data));
}

void TCustomBaseDataList::CheckIndex(std::int32_t index) {
    if (index < 0 || index >= FCount) RaiseError(Messages::ListIndexError, index);
}

void TCustomBaseDataList::CopyItem(void* dest, const void* source) const {
    if (FDataSize > 0 && dest != source) std::memmove(dest, source, static_cast<std::size_t>(FDataSize));
}

void TCustomBaseDataList::Reallocate(std::int32_t capacity, std::int32_t dataSize) {
    const std::size_t oldBytes = static_cast<std::size_t>(FCapacity) * static_cast<std::size_t>(FDataSize);
    const std::size_t bytes = static_cast<std::size_t>(capacity) * static_cast<std::size_t>(dataSize);
    if (bytes == 0) {
        std::free(FStorage);
        FStorage = nullptr;
        return;
    }
    if (bytes == oldBytes && FStorage) return;
    auto* p = static_cast<unsigned char*>(std::realloc(FStorage, bytes));
    if (!p) throw EOutOfMemory("Out of memory");
    // Bytes that were never stored read as zeros.
    if (bytes > oldBytes) std::memset(p + oldBytes, 0, bytes - oldBytes);
    FStorage = p;
}

void TCustomBaseDataList::SetDataSize(std::int32_t value) {
    if (value == FDataSize) return;
    if (value < 0) RaiseError("Data size out of bounds (%d)", value);
    // The block follows, so that every item of Capacity lies inside it; what it holds is not rearranged.
    Reallocate(FCapacity, value);
    FDataSize = value;
}

void TCustomBaseDataList::CreatedItem(std::int32_t index) {
    if (OnCreateItem) OnCreateItem(this, GetData(index));
}

void TCustomBaseDataList::DestroyingItem(std::int32_t index) {
    if (OnDestroyItem) OnDestroyItem(this, GetData(index));
}

void* TCustomBaseDataList::GetData(std::int32_t index) {
    CheckIndex(index);
    return ItemAt(index);
}

void TCustomBaseDataList::Get(std::int32_t index, void* item) {
    CheckIndex(index);
    CopyItem(item, ItemAt(index));
}

void TCustomBaseDataList::Put(std::int32_t index, const void* item) {
    CheckIndex(index);
    CopyItem(ItemAt(index), item);
}

void TCustomBaseDataList::PutData(std::int32_t index, const void* item) { Put(index, item); }

void TCustomBaseDataList::Grow() {
    std::int32_t delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
    SetCapacity(FCapacity + delta);
}

std::int32_t TCustomBaseDataList::Add(const void* item) {
    if (FDuplicates != dupAccept) {
        std::int32_t found = IndexOf(item);
        if (found >= 0) {
            if (FDuplicates == dupIgnore) return found;
            throw EDuplicateKey(DuplicateMessage);
        }
    }
    // The item may lie inside the block, which growing moves: keep a copy.
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(item),
                                    static_cast<const unsigned char*>(item) + FDataSize);
    if (FCount == FCapacity) Grow();
    const std::int32_t index = FCount;
    ++FCount;
    Put(index, copy.data());
    CreatedItem(index);
    return index;
}

void TCustomBaseDataList::Insert(std::int32_t index, const void* item) {
    if (index < 0 || index > FCount) RaiseError(Messages::ListIndexError, index);
    // The item may lie inside the block, which growing moves: keep a copy.
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(item),
                                    static_cast<const unsigned char*>(item) + FDataSize);
    if (FCount == FCapacity) Grow();
    if (index < FCount && FDataSize > 0)
        std::memmove(ItemAt(index + 1), ItemAt(index),
                     static_cast<std::size_t>(FCount - index) * static_cast<std::size_t>(FDataSize));
    ++FCount;
    Put(index, copy.data());
    CreatedItem(index);
}

void TCustomBaseDataList::Delete(std::int32_t index) {
    CheckIndex(index);
    DestroyingItem(index);
    Unlink(index);
}

void TCustomBaseDataList::Unlink(std::int32_t index) {
    CheckIndex(index);
    if (index < FCount - 1 && FDataSize > 0)
        std::memmove(ItemAt(index), ItemAt(index + 1),
                     static_cast<std::size_t>(FCount - 1 - index) * static_cast<std::size_t>(FDataSize));
    --FCount;
}

std::int32_t TCustomBaseDataList::Remove(const void* item) {
    std::int32_t index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

std::int32_t TCustomBaseDataList::IndexOf(const void* item) {
    for (std::int32_t i = 0; i < FCount; ++i)
        if (FDataSize == 0 || std::memcmp(ItemAt(i), item, static_cast<std::size_t>(FDataSize)) == 0) return i;
    return -1;
}

void TCustomBaseDataList::Exchange(std::int32_t index1, std::int32_t index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    if (index1 == index2 || FDataSize == 0) return;
    std::vector<unsigned char> temp(ItemAt(index1), ItemAt(index1) + FDataSize);
    std::memcpy(ItemAt(index1), ItemAt(index2), static_cast<std::size_t>(FDataSize));
    std::memcpy(ItemAt(index2), temp.data(), static_cast<std::size_t>(FDataSize));
}

void TCustomBaseDataList::Move(std::int32_t fromIndex, std::int32_t toIndex) {
    if (fromIndex == toIndex) return;
    if (toIndex < 0 || toIndex >= FCount) RaiseError(Messages::ListIndexError, toIndex);
    std::vector<unsigned char> item(static_cast<std::size_t>(FDataSize));
    Get(fromIndex, item.data());
    Delete(fromIndex);
    Insert(toIndex, item.data());
}

TCustomBaseDataList* TCustomBaseDataList::Expand() {
    if (FCount == FCapacity) Grow();
    return this;
}

void* TCustomBaseDataList::First() { return GetData(0); }

void* TCustomBaseDataList::Last() { return GetData(FCount - 1); }

void* TCustomBaseDataList::Iterate(TDataIterateFunc callback, void* data) {
    const std::int32_t n = FCount;
    for (std::int32_t i = 0; i < n; ++i) {
        void* item = GetData(i);
        if (!callback(this, item, data)) return item;
    }
    return nullptr;
}

void TCustomBaseDataList::Clear() {
    SetCount(0);
    SetCapacity(0);
}

void TCustomBaseDataList::SetCapacity(std::int32_t newCapacity) {
    if (newCapacity < FCount || newCapacity > MaxDataListSize) RaiseError(Messages::ListCapacityError, newCapacity);
    if (newCapacity == FCapacity) return;
    Reallocate(newCapacity, FDataSize);
    FCapacity = newCapacity;
}

void TCustomBaseDataList::SetCount(std::int32_t newCount) {
    for (std::int32_t i = newCount; i < FCount; ++i) {
        CheckIndex(i);
        DestroyingItem(i);
    }
    if (newCount < 0 || newCount > MaxDataListSize) RaiseError(Messages::ListCountError, newCount);
    if (newCount > FCapacity) SetCapacity(newCount);
    if (newCount > FCount && FDataSize > 0)
        std::memset(ItemAt(FCount), 0, static_cast<std::size_t>(newCount - FCount) * static_cast<std::size_t>(FDataSize));
    FCount = newCount;
}

void TCustomBaseDataList::Assign(TPersistent* source) {
    if (auto* src = dynamic_cast<TCustomBaseDataList*>(source)) {
        SetDataSize(src->FDataSize);
        FDuplicates = src->FDuplicates;
        OnDestroyItem = src->OnDestroyItem;
        SetCount(src->FCount);
        for (std::int32_t i = 0; i < FCount; ++i) PutData(i, src->GetData(i));
        return;
    }
    TStreamableList::Assign(source);
}

bool TCustomBaseDataList::EquivalentTo(IIntfPersistent* other) {
    if (!other) return false;
    Intf<IQblDataList> list = Supports<IQblDataList>(other);
    return list && list->GetCount() == FCount;
}

void TCustomBaseDataList::WriteItemToStream(IQblStreamWriter* writer, TObject* owner, std::int32_t index) {
    writer->Write(GetData(index), FDataSize, "Item");
}

void TCustomBaseDataList::ReadItemFromStream(IQblStreamReader* reader, TObject* owner, std::int32_t index,
                                             std::uint16_t version) {
    reader->Read(GetData(index), FDataSize, "Item", nullptr);
}

void TCustomBaseDataList::SaveToStream(IQblStreamWriter* writer, TObject* owner) {
    writer->WriteStartList(FCount, "Items");
    for (std::int32_t i = 0; i < FCount; ++i) WriteItemToStream(writer, owner, i);
    writer->WriteEndList();
}

void TCustomBaseDataList::LoadFromStream(IQblStreamReader* reader, TObject* owner, std::uint16_t version) {
    Clear();
    std::int32_t read = 0;
    try {
        std::int32_t n = reader->ReadStartList("Items");
        if (n < 0) n = 0; // no such list
        SetCount(n);
        for (; read < n; ++read) ReadItemFromStream(reader, owner, read, version);
        reader->ReadEndList();
    } catch (...) {
        // Keep what was read completely; the rest is announced as destroyed.
        if (read < FCount) SetCount(read);
        throw;
    }
}

// ---- TCustomSortableDataList

std::int32_t TCustomSortableDataList::Compare(const void* item1, const void* item2) {
    if (FOnCompare) return FOnCompare(item1, item2);
    if (MemCompare)
        return DataSize() == 0 || std::memcmp(item1, item2, static_cast<std::size_t>(DataSize())) == 0 ? 0 : 1;
    RaiseError("OnCompare event handler is unassigned!", 0);
}

std::int32_t TCustomSortableDataList::CompareKey(const void* item, const void* key) {
    if (OnCompareKey) return OnCompareKey(item, key);
    RaiseError("OnCompareKey event handler is unassigned!", 0);
}

bool TCustomSortableDataList::BinarySearch(const void* itemOrKey, std::int32_t& index, bool isKey) {
    bool result = false;
    std::int32_t l = 0;
    std::int32_t h = Count() - 1;
    while (l <= h) {
        const std::int32_t i = Middle(l, h);
        const void* current = GetData(i);
        const std::int32_t c = isKey ? CompareKey(current, itemOrKey) : Compare(current, itemOrKey);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                result = true;
                if (GetDuplicates() != dupAccept) l = i;
            }
        }
    }
    index = l;
    return result;
}

std::int32_t TCustomSortableDataList::Add(const void* item) {
    if (!FSorted) return TCustomBaseDataList::Add(item);
    std::int32_t index;
    if (!BinarySearch(item, index, false) || GetDuplicates() == dupAccept) {
        Insert(index, item);
        return index;
    }
    if (GetDuplicates() == dupError) throw EDuplicateKey(DuplicateMessage);
    return index;
}

std::int32_t TCustomSortableDataList::IndexOf(const void* item) {
    if (FSorted) {
        std::int32_t index;
        return BinarySearch(item, index, false) ? index : -1;
    }
    for (std::int32_t i = 0; i < Count(); ++i)
        if (Compare(GetData(i), item) == 0) return i;
    return -1;
}

std::int32_t TCustomSortableDataList::IndexOfKey(const void* key) {
    if (FSorted) {
        std::int32_t index;
        return BinarySearch(key, index, true) ? index : -1;
    }
    for (std::int32_t i = 0; i < Count(); ++i)
        if (CompareKey(GetData(i), key) == 0) return i;
    return -1;
}

void* TCustomSortableDataList::FindData(const void* item) {
    std::int32_t index = IndexOf(item);
    return index >= 0 ? GetData(index) : nullptr;
}

void* TCustomSortableDataList::FindKey(const void* key) {
    std::int32_t index = IndexOfKey(key);
    return index >= 0 ? GetData(index) : nullptr;
}

void TCustomSortableDataList::Put(std::int32_t index, const void* item) {
    TCustomBaseDataList::Put(index, item);
    FChanged = true;
}

void TCustomSortableDataList::SetSorted(bool value) {
    if (value == FSorted) return;
    if (value) Sort();
    FSorted = value;
}

void TCustomSortableDataList::SetOnCompare(const TCompareEvent& handler) {
    // The same operation of the same object changes nothing; another object's is a new order.
    if (handler == FOnCompare) return;
    FOnCompare = handler;
    if (FSorted) Sort();
}

void TCustomSortableDataList::Sort() {
    if (HasStorage() && Count() > 0) DoSort();
}

bool TCustomSortableDataList::DoSort() {
    FChanged = false;
    QblDataList::QuickSort(this, 0, Count() - 1, TCompareEvent::Bind<&TCustomSortableDataList::Compare>(this));
    return FChanged;
}

void TCustomSortableDataList::Assign(TPersistent* source) {
    TCustomBaseDataList::Assign(source);
    if (auto* src = dynamic_cast<TCustomSortableDataList*>(source)) {
        SetOnCompare(src->FOnCompare);
        OnCompareKey = src->OnCompareKey;
        SetSorted(src->FSorted);
    }
}

// ---- TSortableDataList

PTypeInfo DuplicatesTypeInfo() {
    static const TTypeInfo info = MakeEnumTypeInfo("TDuplicates", {"dupIgnore", "dupAccept", "dupError"});
    return &info;
}

const TPropertyTable& TSortableDataList::PublishedProperties() {
    using Cls = TSortableDataList;
    static const TPropertyTable table =
        TPropertyTableBuilder<Cls>()
            .Property("Capacity", [](Cls& l) { return l.Capacity(); }, [](Cls& l, std::int32_t v) { l.SetCapacity(v); })
            .Property("Count", [](Cls& l) { return l.Count(); }, [](Cls& l, std::int32_t v) { l.SetCount(v); })
            .Property("DataSize", &Cls::DataSize, &Cls::SetDataSize)
            .Property(
                "Duplicates", DuplicatesTypeInfo(), [](Cls& l) { return static_cast<std::int32_t>(l.GetDuplicates()); },
                [](Cls& l, std::int32_t v) {
                    if (v < dupIgnore || v > dupError) throw ERangeError(Messages::RangeError);
                    l.SetDuplicates(static_cast<TDuplicates>(v));
                })
            .Declared("OnDestroyItem", NamedTypeInfo(tkMethod, "TOnDataEvent"))
            .Declared("OnCompare", NamedTypeInfo(tkMethod, "TCompareEvent"))
            .Declared("OnCompareKey", NamedTypeInfo(tkMethod, "TCompareKeyEvent"))
            .Property("Sorted", [](Cls& l) { return l.GetSorted(); }, [](Cls& l, bool v) { l.SetSorted(v); })
            .Build();
    return table;
}

// ---- Sorting

namespace QblDataList {

// The bounds on the two scans never bind for a consistent comparison; they keep an inconsistent one inside the
// range.
void QuickSort(TCustomBaseDataList* list, std::int32_t l, std::int32_t r, const TCompareEvent& compare) {
    if (l >= r) return;
    const auto size = static_cast<std::size_t>(list->DataSize());
    // Allocated for this call and released on every way out of it.
    std::vector<unsigned char> pivot(size), temp(size);
    std::int32_t i;
    do {
        std::memcpy(pivot.data(), list->GetData(Middle(l, r)), size);
        i = l;
        std::int32_t j = r;
        do {
            while (i < r && compare(list->GetData(i), pivot.data()) < 0) ++i;
            while (j > l && compare(list->GetData(j), pivot.data()) > 0) --j;
            if (i <= j) {
                list->Get(i, temp.data());
                list->Put(i, list->GetData(j));
                list->Put(j, temp.data());
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) QuickSort(list, l, j, compare);
        l = i;
    } while (i < r);
}

bool QuickSortOfPointerData(TCustomBaseDataList* list, std::int32_t l, std::int32_t r, const TCompareEvent& compare) {
    if (l >= r) return false;
    if (list->DataSize() != static_cast<std::int32_t>(sizeof(void*)))
        throw EDataListError("Pointer sort needs items of pointer size");
    auto at = [list](std::int32_t index) { return static_cast<void**>(list->GetData(index)); };
    bool swapped = false;
    std::int32_t i;
    do {
        void* pivot = *at(Middle(l, r));
        i = l;
        std::int32_t j = r;
        do {
            while (i < r && compare(at(i), &pivot) < 0) ++i;
            while (j > l && compare(at(j), &pivot) > 0) --j;
            if (i <= j) {
                if (i != j) {
                    std::swap(*at(i), *at(j));
                    swapped = true;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j && QuickSortOfPointerData(list, l, j, compare)) swapped = true;
        l = i;
    } while (i < r);
    return swapped;
}

} // namespace QblDataList

} // namespace BaseRuntime
