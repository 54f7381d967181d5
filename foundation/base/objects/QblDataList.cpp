/*
 * Keeps fixed-size items as raw bytes in one block and builds typed lists and sets on that; queues
 * and a stack follow. In the core, Add and Insert store the bytes and then call CreatedItem, while
 * Delete and SetCount call DestroyingItem before an item goes; descendants hook in there to count
 * references or free objects. The sortable layer finds places by binary search through Compare and
 * CompareKey, so both must agree with the order in which the items lie. The queues keep their own
 * head and tail positions, and the TTS classes put a recursive lock around them.
 */
#include "foundation/base/objects/QblDataList.h"

#include "platform/rtl/TypInfo.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace BaseRuntime {

using namespace Rtl;

namespace {
// MaxItems further down holds the same number for the integer sets; the two have to change
// together.
constexpr std::int32_t MaxDataListSize = 134217727; // 0x7FFFFFF
constexpr const char* DuplicateMessage = "List does not allow duplicates!";

// The sum is taken unsigned, so two large indexes cannot overflow. 3 and 6 give 4.
std::int32_t Middle(std::int32_t l, std::int32_t h) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(l) + static_cast<std::uint32_t>(h)) >> 1);
}
} // namespace

// ---- TCustomBaseDataList

TCustomBaseDataList::~TCustomBaseDataList() { std::free(FStorage); }

// The items are cleared here and not in the destructor, because the DestroyingItem of a descendant
// can only be reached while the object is still whole. The destructor then has just the block to
// free.
void TCustomBaseDataList::BeforeDestruction() {
    TStreamableList::BeforeDestruction();
    Clear();
}

void TCustomBaseDataList::Error(const std::string& message, std::int32_t data) {
    throw EDataListError(Format(message.c_str(), data));
}

// Throws by itself should Error ever return. Callers such as Compare count on that: they have no
// return statement after it.
void TCustomBaseDataList::RaiseError(const char* message, std::int32_t data) {
    Error(message, data);
    throw EDataListError(Format(message, data));
}

void TCustomBaseDataList::CheckIndex(std::int32_t index) {
    if (index < 0 || index >= FCount) RaiseError(Messages::ListIndexError, index);
}

// An item size of zero is allowed and copies nothing. memmove is used because source and
// destination may both lie in the block.
void TCustomBaseDataList::CopyItem(void* dest, const void* source) const {
    if (FDataSize > 0 && dest != source) std::memmove(dest, source, static_cast<std::size_t>(FDataSize));
}

// Works from the old FCapacity and FDataSize, so callers must change those fields only afterwards.
// If memory runs out, the old block and both fields are still valid.
void TCustomBaseDataList::Reallocate(std::int32_t capacity, std::int32_t dataSize) {
    const std::size_t oldBytes = static_cast<std::size_t>(FCapacity) * static_cast<std::size_t>(FDataSize);
    const std::size_t bytes = static_cast<std::size_t>(capacity) * static_cast<std::size_t>(dataSize);
    // Covers a capacity of zero as well as an item size of zero; realloc with zero bytes would not
    // give a dependable result.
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
    // Set last, since Reallocate needs the old size to know how many bytes were there.
    FDataSize = value;
}

void TCustomBaseDataList::CreatedItem(std::int32_t index) {
    if (OnCreateItem) OnCreateItem(this, GetData(index));
}

void TCustomBaseDataList::DestroyingItem(std::int32_t index) {
    if (OnDestroyItem) OnDestroyItem(this, GetData(index));
}

// The address points into the block and goes stale as soon as the capacity or the item size
// changes.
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
    // Small lists grow by fixed steps and large ones by a quarter. From empty the capacity runs 4,
    // 8, 12, 28, 44, 60, 76, 95.
    std::int32_t delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
    SetCapacity(FCapacity + delta);
}

// Unless duplicates are accepted, the whole list is searched first. dupIgnore then gives the index
// of the item already there, and dupError raises; nothing is stored in either case.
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
    // Counted before Put, because Put checks the index against FCount.
    ++FCount;
    Put(index, copy.data());
    // Announced last, when the bytes are in place and a descendant can read the item.
    CreatedItem(index);
    return index;
}

// An index equal to the count appends. Neither duplicates nor the sort order are checked here; the
// Add of a sorted list looks up the place first.
void TCustomBaseDataList::Insert(std::int32_t index, const void* item) {
    if (index < 0 || index > FCount) RaiseError(Messages::ListIndexError, index);
    // The item may lie inside the block, which growing moves: keep a copy.
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(item),
                                    static_cast<const unsigned char*>(item) + FDataSize);
    if (FCount == FCapacity) Grow();
    // The items from index on move up one slot before the new bytes are written. The ranges
    // overlap, hence memmove.
    if (index < FCount && FDataSize > 0)
        std::memmove(ItemAt(index + 1), ItemAt(index),
                     static_cast<std::size_t>(FCount - index) * static_cast<std::size_t>(FDataSize));
    ++FCount;
    Put(index, copy.data());
    CreatedItem(index);
}

void TCustomBaseDataList::Delete(std::int32_t index) {
    CheckIndex(index);
    // Announced while the item is still in its slot, so that a descendant can release what it
    // refers to.
    DestroyingItem(index);
    Unlink(index);
}

// Takes the slot out without announcing it. Whatever the item refers to is neither released nor
// freed, which is left to the caller.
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

// Compares bytes and returns the first match. With an item size of zero the items are all alike,
// so a list that is not empty answers 0.
std::int32_t TCustomBaseDataList::IndexOf(const void* item) {
    for (std::int32_t i = 0; i < FCount; ++i)
        if (FDataSize == 0 || std::memcmp(ItemAt(i), item, static_cast<std::size_t>(FDataSize)) == 0) return i;
    return -1;
}

// Swaps bytes only. No item is announced, and the sort order is not looked at.
void TCustomBaseDataList::Exchange(std::int32_t index1, std::int32_t index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    if (index1 == index2 || FDataSize == 0) return;
    std::vector<unsigned char> temp(ItemAt(index1), ItemAt(index1) + FDataSize);
    std::memcpy(ItemAt(index1), ItemAt(index2), static_cast<std::size_t>(FDataSize));
    std::memcpy(ItemAt(index2), temp.data(), static_cast<std::size_t>(FDataSize));
}

// The target is the index the item has afterwards: moving 0 to 2 in A, B, C deletes A and inserts
// it at 2, giving B, C, A. The item passes through DestroyingItem and CreatedItem on the way,
// which is why the interface and object lists wrap this method.
void TCustomBaseDataList::Move(std::int32_t fromIndex, std::int32_t toIndex) {
    if (fromIndex == toIndex) return;
    // Checked before the deletion, as a failing Insert would otherwise lose the item.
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

// On an empty list this asks for index -1 and raises, just as First raises for index 0.
void* TCustomBaseDataList::Last() { return GetData(FCount - 1); }

// The callback returns false to stop, and the item it stopped at is the result; null means that
// the walk reached the end. The count is read once, so a callback that deletes items makes GetData
// raise further on.
void* TCustomBaseDataList::Iterate(TDataIterateFunc callback, void* data) {
    const std::int32_t n = FCount;
    for (std::int32_t i = 0; i < n; ++i) {
        void* item = GetData(i);
        if (!callback(this, item, data)) return item;
    }
    return nullptr;
}

void TCustomBaseDataList::Clear() {
    // The count goes first, because SetCapacity refuses a capacity below the count.
    SetCount(0);
    SetCapacity(0);
}

void TCustomBaseDataList::SetCapacity(std::int32_t newCapacity) {
    if (newCapacity < FCount || newCapacity > MaxDataListSize) RaiseError(Messages::ListCapacityError, newCapacity);
    if (newCapacity == FCapacity) return;
    // FCapacity changes only when the block has been resized, so a failure leaves the two in step.
    Reallocate(newCapacity, FDataSize);
    FCapacity = newCapacity;
}

// Shrinking announces the dropped items from the new end upwards, with the count still covering
// them. Growing adds zeroed items and does not call CreatedItem for them. A negative count fails
// in CheckIndex on the first turn, before any item is announced.
void TCustomBaseDataList::SetCount(std::int32_t newCount) {
    for (std::int32_t i = newCount; i < FCount; ++i) {
        CheckIndex(i);
        DestroyingItem(i);
    }
    if (newCount < 0 || newCount > MaxDataListSize) RaiseError(Messages::ListCountError, newCount);
    if (newCount > FCapacity) SetCapacity(newCount);
    // Slots used earlier still hold the bytes of removed items, so they are zeroed before they
    // count again. Pointer items thus start as null.
    if (newCount > FCount && FDataSize > 0)
        std::memset(ItemAt(FCount), 0, static_cast<std::size_t>(newCount - FCount) * static_cast<std::size_t>(FDataSize));
    FCount = newCount;
}

void TCustomBaseDataList::Assign(TPersistent* source) {
    if (auto* src = dynamic_cast<TCustomBaseDataList*>(source)) {
        // The item size comes first, since the block and the copies below are measured by it.
        SetDataSize(src->FDataSize);
        FDuplicates = src->FDuplicates;
        OnDestroyItem = src->OnDestroyItem;
        SetCount(src->FCount);
        // Bytes are copied without CreatedItem. A list whose items are counted references has to
        // add the counts itself, as TCustomInterfaceList::Assign does.
        for (std::int32_t i = 0; i < FCount; ++i) PutData(i, src->GetData(i));
        return;
    }
    TStreamableList::Assign(source);
}

bool TCustomBaseDataList::EquivalentTo(IIntfPersistent* other) {
    if (!other) return false;
    Intf<IQblDataList> list = Supports<IQblDataList>(other);
    // Only the counts are compared here; TIntegerList goes on to compare the values.
    return list && list->GetCount() == FCount;
}

void TCustomBaseDataList::WriteItemToStream(IQblStreamWriter* writer, TObject* owner, std::int32_t index) {
    // The bytes go out as they lie in memory, which suits items without pointers. Lists of
    // interfaces and objects replace this method and its counterpart for reading.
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

// The stream replaces the old content. The slots are made first, zeroed, and each item is then
// read into its own.
void TCustomBaseDataList::LoadFromStream(IQblStreamReader* reader, TObject* owner, std::uint16_t version) {
    Clear();
    std::int32_t read = 0;
    // The variable read counts the finished items. If the fourth of five fails, it stands at 3, so
    // items 0 to 2 stay, the last two are dropped, and the exception goes on to the caller.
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
    // A handler takes precedence over the byte comparison. The latter says only equal or
    // different, never less, so it serves a search from front to back and not a sorted order.
    if (FOnCompare) return FOnCompare(item1, item2);
    if (MemCompare)
        return DataSize() == 0 || std::memcmp(item1, item2, static_cast<std::size_t>(DataSize())) == 0 ? 0 : 1;
    RaiseError("OnCompare event handler is unassigned!", 0);
}

std::int32_t TCustomSortableDataList::CompareKey(const void* item, const void* key) {
    if (OnCompareKey) return OnCompareKey(item, key);
    RaiseError("OnCompareKey event handler is unassigned!", 0);
}

// Returns whether the item was found and sets index to its place, or to the place where it would
// have to go. In 1, 3, 3, 3, 5 a search for 4 ends at index 4, in front of the 5.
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
            // With duplicates accepted the search goes on to the left and ends at the first equal
            // item: looking for 3 in 1, 3, 3, 3, 5 hits index 2, then narrows down to 1. Otherwise
            // there is just one, and setting l to i ends the loop.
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
    // An accepted duplicate goes in front of its equals, because the search gives the first of
    // them.
    if (!BinarySearch(item, index, false) || GetDuplicates() == dupAccept) {
        Insert(index, item);
        return index;
    }
    if (GetDuplicates() == dupError) throw EDuplicateKey(DuplicateMessage);
    // dupIgnore: the index is that of the item already present.
    return index;
}

// Equality is decided by Compare in both branches, so a sorted and an unsorted list agree on what
// counts as the same item.
std::int32_t TCustomSortableDataList::IndexOf(const void* item) {
    if (FSorted) {
        std::int32_t index;
        return BinarySearch(item, index, false) ? index : -1;
    }
    for (std::int32_t i = 0; i < Count(); ++i)
        if (Compare(GetData(i), item) == 0) return i;
    return -1;
}

// The key need not look like an item; its form is a matter between the caller and CompareKey.
std::int32_t TCustomSortableDataList::IndexOfKey(const void* key) {
    if (FSorted) {
        std::int32_t index;
        return BinarySearch(key, index, true) ? index : -1;
    }
    for (std::int32_t i = 0; i < Count(); ++i)
        if (CompareKey(GetData(i), key) == 0) return i;
    return -1;
}

// Gives the address of the stored item, which may carry more than the part compared, or null when
// there is none.
void* TCustomSortableDataList::FindData(const void* item) {
    std::int32_t index = IndexOf(item);
    return index >= 0 ? GetData(index) : nullptr;
}

void* TCustomSortableDataList::FindKey(const void* key) {
    std::int32_t index = IndexOfKey(key);
    return index >= 0 ? GetData(index) : nullptr;
}

// FChanged is how DoSort learns that items were written. Putting a value into a sorted list does
// not move it to its place, so the caller must keep the order.
void TCustomSortableDataList::Put(std::int32_t index, const void* item) {
    TCustomBaseDataList::Put(index, item);
    FChanged = true;
}

void TCustomSortableDataList::SetSorted(bool value) {
    if (value == FSorted) return;
    // Sorted before the flag is set: if the comparison raises, the list does not pass for sorted
    // and searches still go through it item by item.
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
    // An empty list needs no comparison, so a constructor may switch sorting on before anything is
    // stored.
    if (HasStorage() && Count() > 0) DoSort();
}

bool TCustomSortableDataList::DoSort() {
    FChanged = false;
    // Sorting uses the list's own Compare, the one that searches use, so both follow the same
    // order.
    QblDataList::QuickSort(this, 0, Count() - 1, TCompareEvent::Bind<&TCustomSortableDataList::Compare>(this));
    return FChanged;
}

void TCustomSortableDataList::Assign(TPersistent* source) {
    TCustomBaseDataList::Assign(source);
    if (auto* src = dynamic_cast<TCustomSortableDataList*>(source)) {
        // The handlers come before the flag, as SetSorted may sort at once and needs the
        // comparison by then.
        SetOnCompare(src->FOnCompare);
        OnCompareKey = src->OnCompareKey;
        SetSorted(src->FSorted);
    }
}

// ---- TSortableDataList

PTypeInfo DuplicatesTypeInfo() {
    // The names stand in the order of the enumeration's values, from dupIgnore to dupError. The
    // object is static because its address is handed out.
    static const TTypeInfo info = MakeEnumTypeInfo("TDuplicates", {"dupIgnore", "dupAccept", "dupError"});
    return &info;
}

const TPropertyTable& TSortableDataList::PublishedProperties() {
    using Cls = TSortableDataList;
    // Built on the first call and kept for good. The events are only declared by name and type,
    // with no way to read or write them through the table.
    static const TPropertyTable table =
        TPropertyTableBuilder<Cls>()
            .Property("Capacity", [](Cls& l) { return l.Capacity(); }, [](Cls& l, std::int32_t v) { l.SetCapacity(v); })
            .Property("Count", [](Cls& l) { return l.Count(); }, [](Cls& l, std::int32_t v) { l.SetCount(v); })
            .Property("DataSize", &Cls::DataSize, &Cls::SetDataSize)
            .Property(
                "Duplicates", DuplicatesTypeInfo(), [](Cls& l) { return static_cast<std::int32_t>(l.GetDuplicates()); },
                [](Cls& l, std::int32_t v) {
                    // Checked before the cast, so that a number outside the enumeration never gets
                    // into the list.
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
    // Sorts the range from l to r, both included. It recurses for the left part and loops for the
    // right. Taking 3, 1, 2: the pivot is 1, swapping gives 1, 3, 2, and the next round with pivot
    // 3 swaps the last two to 1, 2, 3.
    if (l >= r) return;
    const auto size = static_cast<std::size_t>(list->DataSize());
    // Allocated for this call and released on every way out of it.
    std::vector<unsigned char> pivot(size), temp(size);
    std::int32_t i;
    do {
        // The pivot is copied out because the swaps below may overwrite its slot.
        std::memcpy(pivot.data(), list->GetData(Middle(l, r)), size);
        i = l;
        std::int32_t j = r;
        do {
            while (i < r && compare(list->GetData(i), pivot.data()) < 0) ++i;
            while (j > l && compare(list->GetData(j), pivot.data()) > 0) --j;
            // When the scans meet on one item it is put back onto itself; both indexes still have
            // to move on or the loop would not end.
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

// The same method as QuickSort, but pointers are swapped in their slots without buffers. The
// result tells whether anything moved; an item meeting itself does not count.
bool QuickSortOfPointerData(TCustomBaseDataList* list, std::int32_t l, std::int32_t r, const TCompareEvent& compare) {
    if (l >= r) return false;
    if (list->DataSize() != static_cast<std::int32_t>(sizeof(void*)))
        throw EDataListError("Pointer sort needs items of pointer size");
    auto at = [list](std::int32_t index) { return static_cast<void**>(list->GetData(index)); };
    bool swapped = false;
    std::int32_t i;
    do {
        // A copy of the pointer, not the slot's address: the swaps may put another pointer into
        // that slot.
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

// ======== The lists built on the core

#include "platform/rtl/InterfaceList.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <new>

namespace BaseRuntime {

using Rtl::Intf;

namespace {
using TGuard = std::lock_guard<std::recursive_mutex>;
// The most items a data list holds.
constexpr std::int32_t MaxItems = 134217727;
} // namespace

// ---- TIntegerList

namespace {

// Compares and does not subtract, since a difference such as -2147483648 minus 1 would overflow.
std::int32_t CompareInt32(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Copied out byte by byte because an item's address need not be aligned for an integer.
std::int32_t ReadInt32(const void* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// Starts as an ascending list without repeats: adding a value that is present returns its index.
// The item size is set before anything can be stored.
TIntegerList::TIntegerList() {
    SetDataSize(sizeof(std::int32_t));
    SetSorted(true);
    SetDuplicates(Rtl::dupIgnore);
}

// The order is fixed by value here, so an OnCompare handler has no effect on it.
std::int32_t TIntegerList::Compare(const void* item1, const void* item2) {
    return CompareInt32(ReadInt32(item1), ReadInt32(item2));
}

std::int32_t TIntegerList::CompareKey(const void* item, const void* key) {
    return CompareInt32(ReadInt32(item), ReadInt32(key));
}

// After the counts, each value of this list has to be found in the other one. The order of the two
// lists does not matter.
bool TIntegerList::EquivalentTo(IIntfPersistent* other) {
    if (!TSortableDataList::EquivalentTo(other)) return false;
    Intf<IIntegerList> list = Rtl::Supports<IIntegerList>(other);
    if (!list) return false;
    for (std::int32_t i = GetCount() - 1; i >= 0; --i)
        if (list->IndexOfInteger(GetItems(i)) < 0) return false;
    return true;
}

std::int32_t TIntegerList::AddInteger(std::int32_t value) { return Add(&value); }

bool TIntegerList::FindInteger(std::int32_t value) { return FindKey(&value) != nullptr; }

std::int32_t TIntegerList::IndexOfInteger(std::int32_t value) { return IndexOf(&value); }

std::int32_t TIntegerList::RemoveInteger(std::int32_t value) { return Remove(&value); }

std::int32_t TIntegerList::GetItems(std::int32_t index) {
    std::int32_t v;
    Get(index, &v);
    return v;
}

// Overwrites in place. In a sorted list the caller must choose a value that fits between its
// neighbours.
void TIntegerList::SetItems(std::int32_t index, std::int32_t value) { Put(index, &value); }

TIntegerDynArray TIntegerList::GetAsArray() {
    TIntegerDynArray result(static_cast<std::size_t>(GetCount()));
    for (std::int32_t i = 0; i < GetCount(); ++i) result[static_cast<std::size_t>(i)] = GetItems(i);
    return result;
}

std::string TIntegerList::GetAsString() {
    std::string s;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        if (i > 0) s += ", ";
        s += std::to_string(GetItems(i));
    }
    return s;
}

// The result keeps this list's order and its sorting flag.
Intf<IIntegerList> TIntegerList::Intersection(IIntegerList* other) {
    if (!other) throw ENullArgument("TIntegerList.Intersection: no list to intersect with");
    auto* result = Rtl::New<TIntegerList>();
    // Holds the new list from the start, so it is released if anything below raises.
    Intf<IIntegerList> keep(result);
    result->SetSorted(GetSorted());
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        const std::int32_t v = GetItems(i);
        if (other->IndexOfInteger(v) >= 0) result->AddInteger(v);
    }
    return keep;
}

void TIntegerList::ReadItemFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::int32_t index,
                                      std::uint16_t version) {
    // Stored as integers, not as raw bytes, and put back in the order in which they were written,
    // without sorting.
    SetItems(index, reader->ReadInteger("Item", 0));
}

void TIntegerList::WriteItemToStream(IQblStreamWriter* writer, Rtl::TObject* owner, std::int32_t index) {
    writer->WriteInteger(GetItems(index), "Item", false);
}

// ---- TIntegerSet

void TIntegerSet::Validate(std::int32_t value) {
    // Both bounds belong to the range.
    if (value < MinValue || value > MaxValue)
        throw EIntegerSet(std::to_string(value) + " is an invalid value, must be in the range " +
                          std::to_string(MinValue) + "-" + std::to_string(MaxValue));
}

std::int32_t TIntegerSet::Include(std::int32_t value) {
    Validate(value);
    const std::int32_t index = IndexOfInteger(value);
    return index >= 0 ? index : AddInteger(value);
}

void TIntegerSet::Include(const TIntegerDynArray& values) {
    // Values are taken one at a time, so when one of them is out of range the earlier ones have
    // already been included.
    for (std::int32_t v : values) {
        Validate(v);
        Include(v);
    }
}

void TIntegerSet::IncludeRange(std::int32_t low, std::int32_t high) {
    Validate(low);
    Validate(high);
    // A reversed range adds nothing, but its bounds are validated all the same.
    if (high < low) return;
    // Refuse a range the list cannot hold before adding any of it, rather than after millions of members.
    std::int64_t present = 0;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        const std::int32_t v = GetItems(i);
        if (v >= low && v <= high) ++present;
    }
    // Members that already lie in the range are not counted twice. With 1, 2, 3 present and the
    // range 2 to 5 this is 3 + 4 - 2 = 5. The sum is 64 bits wide because a full range has more
    // members than 32 bits can count.
    const std::int64_t needed = static_cast<std::int64_t>(GetCount()) + (static_cast<std::int64_t>(high) - low + 1) - present;
    if (needed > MaxItems) Error(Rtl::Messages::ListCapacityError, static_cast<std::int32_t>(std::min<std::int64_t>(needed, Rtl::MaxInt)));
    // The counter is wider than the bounds: with high at the largest integer, a 32-bit one would
    // overflow and not end the loop.
    for (std::int64_t v = low; v <= high; ++v) Include(static_cast<std::int32_t>(v));
}

void TIntegerSet::Exclude(std::int32_t value) { RemoveInteger(value); }

// The bounds are not validated, as values that are not members are simply not found.
void TIntegerSet::ExcludeRange(std::int32_t low, std::int32_t high) {
    for (std::int64_t v = low; v <= high; ++v) Exclude(static_cast<std::int32_t>(v));
}

bool TIntegerSet::InSet(std::int32_t value) { return FindInteger(value); }

// True when every value is a member, hence also for an empty array.
bool TIntegerSet::InSet(const TIntegerDynArray& values) {
    for (std::int32_t v : values)
        if (!InSet(v)) return false;
    return true;
}

// Joins neighbouring members into ranges: 1, 2, 3, 7 becomes "1-3, 7" when the delimiter is "-".
// This relies on ascending order.
std::string TIntegerSet::AsString() {
    const std::int32_t n = GetCount();
    if (n == 0) return "";
    std::string out;
    auto close = [&](std::int64_t s, std::int64_t e) {
        out += ", " + std::to_string(s);
        if (s != e) out += FRangeDelimiter + std::to_string(e);
    };
    // Held in 64 bits, so that e + 1 does not overflow when the largest integer is a member.
    std::int64_t s = GetItems(0), e = s;
    for (std::int32_t i = 1; i < n; ++i) {
        const std::int64_t v = GetItems(i);
        if (v == e + 1) {
            e = v;
        } else {
            close(s, e);
            s = e = v;
        }
    }
    close(s, e);
    // Each part was written with ", " in front; the first of those is cut off.
    return out.substr(2);
}

void TIntegerSet::SetAsString(const std::string& text) {
    if (!TryAsString(text)) throw EIntegerSet("Invalid set value: [" + text + "]!");
}

// The text replaces the members as a whole. If it cannot be read, or memory runs out on the way,
// the former members are put back and the result is false.
bool TIntegerSet::TryAsString(const std::string& text) {
    // The members are kept as values rather than as text, so that they come back whatever the bounds are now.
    const TIntegerDynArray kept = GetAsArray();
    // ParseText only adds, so the old members have to go first.
    Clear();
    bool ok;
    try {
        ok = ParseText(text);
    } catch (const Rtl::Exception&) {
        ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        Clear();
        for (std::int32_t v : kept) AddInteger(v);
    }
    return ok;
}

namespace {

// Blanks around the number are dropped, which lets "1 - 4" be read like "1-4".
bool ToInt(std::string_view text, std::int32_t& value) { return Rtl::TryStrToInt(Rtl::Trim(text), value); }

} // namespace

// Takes items between commas: single numbers, closed ranges and ranges with one open end. It may
// return false, or raise from Include, with part of the text already added; TryAsString undoes
// both.
bool TIntegerSet::ParseText(const std::string& text) {
    const std::string& d = FRangeDelimiter;
    std::string rest = Rtl::Trim(text);
    while (true) {
        std::string item;
        const std::size_t comma = rest.find(',');
        if (comma == std::string::npos) {
            item = Rtl::Trim(rest);
            rest.clear();
        } else {
            item = Rtl::Trim(std::string_view(rest).substr(0, comma));
            rest = Rtl::Trim(std::string_view(rest).substr(comma + 1));
        }
        // Reached after the last item, and at once for an empty text, which gives an empty set.
        // One trailing comma is accepted as well.
        if (item.empty() && rest.empty()) return true;
        // An empty item with more to follow, as in "1,,2", is an error.
        if (item.empty()) return false;

        std::int32_t a, b;
        const std::size_t first = item.find(d);
        const bool endsWith = item.size() >= d.size() && item.compare(item.size() - d.size(), d.size(), d) == 0;
        if (endsWith) {
            // An open upper end, as in "8-".
            const std::size_t pos = first == std::string::npos ? item.size() - d.size() : first;
            // The first delimiter must also be the last thing in the item: "8-" gives pos 1 and a
            // size of 2, while "1-8-" is refused. An open end also needs an upper bound that was
            // actually set, as the range would otherwise run to the largest integer.
            if (pos + FDelimiterLength != item.size() || MaxValue == std::numeric_limits<std::int32_t>::max() ||
                !ToInt(std::string_view(item).substr(0, pos), a))
                return false;
            // A lower end below MinValue is raised to it. One above MaxValue still fails, in the
            // Validate of IncludeRange.
            IncludeRange(std::max(MinValue, a), MaxValue);
        } else if (item.compare(0, d.size(), d) == 0) {
            // An open lower end, as in "-4".
            if (MinValue == std::numeric_limits<std::int32_t>::min() ||
                !ToInt(std::string_view(item).substr(d.size()), b))
                return false;
            // With MinValue 1, "-4" stands for 1 to 4. When the delimiter is "-", a leading minus
            // is therefore never read as a sign.
            IncludeRange(MinValue, std::min(MaxValue, b));
        } else if (first != std::string::npos) {
            // A reversed range such as "6-3" is refused here, because IncludeRange would pass over
            // it without a word.
            if (!ToInt(std::string_view(item).substr(0, first), a) ||
                !ToInt(std::string_view(item).substr(first + d.size()), b) || b < a)
                return false;
            // Ranges are cut to the bounds, single numbers are not: with bounds 1 to 10, "5-20"
            // gives 5 to 10, while "20" alone fails in Include.
            IncludeRange(std::max(MinValue, a), std::min(MaxValue, b));
        } else {
            if (!ToInt(item, a)) return false;
            Include(a);
        }
    }
}

bool TIntegerSet::ValidString(const std::string& text, std::int32_t minValue, std::int32_t maxValue,
                              const std::string& delimiter) {
    // Tries the text on a set of its own, released on return. The bounds and the delimiter have to
    // be set first, because the parser depends on them.
    TIntegerSet* set = Rtl::New<TIntegerSet>();
    Intf<IIntegerList> keep(set);
    set->MinValue = minValue;
    set->MaxValue = maxValue;
    set->SetRangeDelimiter(delimiter);
    return set->TryAsString(text);
}

void TIntegerSet::SetRangeDelimiter(const std::string& value) {
    if (value == FRangeDelimiter) return;
    FRangeDelimiter = value;
    // The length is kept next to the delimiter for ParseText, so the two must change together.
    FDelimiterLength = value.size();
}

TByteSet TIntegerSet::GetAsByteSet() {
    TByteSet result;
    // Only the low eight bits of a member count: 300 sets bit 44.
    for (std::int32_t i = 0; i < GetCount(); ++i) result.set(static_cast<std::size_t>(GetItems(i) & 255));
    return result;
}

void TIntegerSet::Assign(Rtl::TPersistent* source) {
    TIntegerList::Assign(source);
    if (auto* other = dynamic_cast<TIntegerSet*>(source)) {
        // The members go in once more through Include, so that this set's bounds apply to them.
        // The array is taken before Clear, so assigning a set to itself loses nothing.
        const TIntegerDynArray members = other->GetAsArray();
        Clear();
        Include(members);
    }
}

// ---- TIntegerHash

TIntegerHash::TIntegerHash() {
    // Items are key and value pairs, kept in key order for the binary search.
    SetDataSize(sizeof(TPair));
    SetSorted(true);
}

// Reads just the first integer of each pair, which is the key; the value plays no part in order or
// equality.
std::int32_t TIntegerHash::Compare(const void* item1, const void* item2) {
    return CompareInt32(ReadInt32(item1), ReadInt32(item2));
}

std::int32_t TIntegerHash::CompareKey(const void* item, const void* key) {
    return CompareInt32(ReadInt32(item), ReadInt32(key));
}

// A key that is already there is treated as the duplicates setting says. When it is ignored, the
// old value stays.
std::int32_t TIntegerHash::AddKey(std::int32_t key, std::int32_t value) {
    const TPair pair{key, value};
    return Add(&pair);
}

void TIntegerHash::DeleteKey(std::int32_t key) {
    const std::int32_t index = IndexOfKey(&key);
    if (index >= 0) Delete(index);
}

std::int32_t TIntegerHash::IntegerAtKey(std::int32_t key) {
    const std::int32_t index = IndexOfKey(&key);
    // A missing key gives -1, which cannot be told from a stored -1.
    if (index < 0) return -1;
    TPair pair;
    Get(index, &pair);
    return pair.Value;
}

// The values come in key order, not in the order in which they were added.
TIntegerDynArray TIntegerHash::Values() {
    TIntegerDynArray result(static_cast<std::size_t>(GetCount()));
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        TPair pair;
        Get(i, &pair);
        result[static_cast<std::size_t>(i)] = pair.Value;
    }
    return result;
}

// ---- TBitSet

TIntegerDynArray TBitSet::GetAsIntegerDynArray(bool value) const {
    // The indexes come out ascending. Passing false collects the bits that are clear.
    TIntegerDynArray result;
    for (std::int32_t i = 0; i < Size(); ++i)
        if (Bits(i) == value) result.push_back(i);
    return result;
}

void TBitSet::SetAsIntegerDynArray(bool value, const TIntegerDynArray& indexes) {
    // Bits that are not listed keep their state.
    for (std::int32_t i : indexes) SetBits(i, value);
}

// ---- TCustomInterfaceList

namespace {

// Adds no reference: the pointer is good only as long as the slot holds it.
Rtl::IInterface* StoredInterface(const void* item) {
    Rtl::IInterface* p;
    std::memcpy(&p, item, sizeof p);
    return p;
}

std::string MustBeOverridden(const char* method, std::string_view className) {
    return std::string("The TCustomInterfaceList.") + method + " method must be overridden  by the descendant class (" +
           std::string(className) + ")!";
}

} // namespace

Intf<Rtl::IInterface> TCustomInterfaceList::GetInterfaceFromData(const void* item) {
    throw EDataListError(MustBeOverridden("GetInterfaceFromData", ClassName()));
}

Intf<Rtl::IInterface> TCustomInterfaceList::GetInterfaces(std::int32_t index) {
    return GetInterfaceFromData(GetData(index));
}

Intf<Rtl::IInterface> TCustomInterfaceList::FindInterface(const void* key) {
    const void* item = FindKey(key);
    // An unknown key gives an empty reference and does not raise.
    return item ? GetInterfaceFromData(item) : Intf<Rtl::IInterface>();
}

Intf<Rtl::IInterface> TCustomInterfaceList::FirstInterface() { return GetInterfaces(0); }

// Raises on an empty list, as the index is then -1.
Intf<Rtl::IInterface> TCustomInterfaceList::LastInterface() { return GetInterfaces(GetCount() - 1); }

std::int32_t TCustomInterfaceList::IndexOfInterface(Rtl::IInterface* item) {
    throw EDataListError(MustBeOverridden("IndexOfInterface", ClassName()));
}

std::int32_t TCustomInterfaceList::RemoveInterface(Rtl::IInterface* item) {
    const std::int32_t index = IndexOfInterface(item);
    // Delete runs DestroyingItem, which gives up the list's reference.
    if (index >= 0) Delete(index);
    return index;
}

void TCustomInterfaceList::CreatedItem(std::int32_t index) {
    // The bytes were stored without counting, so the list takes its reference here. This comes
    // before the event, so the handler sees an item that is already held.
    if (Intf<Rtl::IInterface> item = GetInterfaceFromData(GetData(index))) item->_AddRef();
    TCustomSortableDataList::CreatedItem(index);
}

void TCustomInterfaceList::DestroyingItem(std::int32_t index) {
    // The event comes first, while the interface is still in its slot; then the slot is emptied
    // and the reference released.
    TCustomSortableDataList::DestroyingItem(index);
    SetInterfaces(index, nullptr);
}

void TCustomInterfaceList::Assign(Rtl::TPersistent* source) {
    // The copy below overwrites the slots as bytes, so the old references have to be released
    // beforehand or they would never be.
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (GetInterfaceFromData(GetData(i))) SetInterfaces(i, nullptr);
    TCustomSortableDataList::Assign(source);
    // The copied pointers are not yet counted for this list; each one that is not null gets its
    // reference now.
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<Rtl::IInterface> item = GetInterfaceFromData(GetData(i))) item->_AddRef();
}

void TCustomInterfaceList::Move(std::int32_t fromIndex, std::int32_t toIndex) {
    // The moved item is deleted and inserted again: our own reference keeps its object alive in between.
    Intf<Rtl::IInterface> keep;
    if (fromIndex != toIndex && fromIndex >= 0 && fromIndex < GetCount()) keep = GetInterfaces(fromIndex);
    TCustomSortableDataList::Move(fromIndex, toIndex);
}

namespace {

// Items of pointer size are sorted as they are, without item buffers. Sorting moves stored references as bytes,
// so every reference stays counted once.
bool SortPointerItems(TCustomSortableDataList* list) {
    // Compare receives the address of a slot, just as it does in a search.
    return QblDataList::QuickSortOfPointerData(list, 0, list->Count() - 1,
                                               TCompareEvent::Bind<&TCustomSortableDataList::Compare>(list));
}

} // namespace

bool TCustomInterfaceList::DoSort() {
    // Items larger or smaller than a pointer cannot be swapped as pointers and take the general
    // way through buffers.
    if (DataSize() != static_cast<std::int32_t>(sizeof(void*))) return TCustomSortableDataList::DoSort();
    FChanged = false;
    return SortPointerItems(this);
}

void TCustomInterfaceList::ReadItemFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::int32_t index,
                                              std::uint16_t version) {
    // Where the stream holds no object, the slot gets null. SetInterfaces takes the list's own
    // reference, so the local ones may go.
    Intf<IQblStreamable> obj = reader->ReadObject(owner, "Item", nullptr);
    Intf<Rtl::IInterface> item = obj ? Rtl::Supports<Rtl::IInterface>(obj) : Intf<Rtl::IInterface>();
    SetInterfaces(index, item.get());
}

void TCustomInterfaceList::WriteItemToStream(IQblStreamWriter* writer, Rtl::TObject* owner, std::int32_t index) {
    Intf<IQblStreamable> obj = Rtl::Supports<IQblStreamable>(GetInterfaces(index));
    // Only objects that can write themselves can be stored, and the first other one stops the
    // saving.
    if (!obj) throw Rtl::Exception("Tried to save an item in the interface list which didn't implement IStreamable!");
    writer->WriteObject(obj.get(), owner, "Item");
}

const Rtl::TPropertyTable& TCustomInterfaceList::PublishedProperties() {
    using Cls = TCustomInterfaceList;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<Cls>()
            .Property("Capacity", [](Cls& l) { return l.Capacity(); }, [](Cls& l, std::int32_t v) { l.SetCapacity(v); })
            .Property("Count", [](Cls& l) { return l.Count(); }, [](Cls& l, std::int32_t v) { l.SetCount(v); })
            .Property("DataSize", &Cls::DataSize, &Cls::SetDataSize)
            .Property(
                "Duplicates", DuplicatesTypeInfo(),
                [](Cls& l) { return static_cast<std::int32_t>(l.GetDuplicates()); },
                [](Cls& l, std::int32_t v) {
                    if (v < Rtl::dupIgnore || v > Rtl::dupError) throw Rtl::ERangeError(Rtl::Messages::RangeError);
                    l.SetDuplicates(static_cast<Rtl::TDuplicates>(v));
                })
            .Declared("OnDestroyItem", Rtl::NamedTypeInfo(Rtl::tkMethod, "TOnDataEvent"))
            .Declared("OnCompare", Rtl::NamedTypeInfo(Rtl::tkMethod, "TCompareEvent"))
            .Declared("OnCompareKey", Rtl::NamedTypeInfo(Rtl::tkMethod, "TCompareKeyEvent"))
            .Property("Sorted", [](Cls& l) { return l.GetSorted(); }, [](Cls& l, bool v) { l.SetSorted(v); })
            .Build();
    return table;
}

// ---- TQblInterfaceList

namespace {
// Streams create the list by its class name.
const Rtl::TClassRegistrar RegisterInterfaceList(TQblInterfaceList::StaticClass());
} // namespace

const Rtl::TPropertyTable& TQblInterfaceList::PublishedProperties() {
    using Cls = TQblInterfaceList;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<Cls>()
            .Property("StoreAsIUnknown", [](Cls& l) { return l.GetStoreAsIUnknown(); },
                      [](Cls& l, bool v) { l.SetStoreAsIUnknown(v); })
            .Build();
    return table;
}

TQblInterfaceList::TQblInterfaceList() {
    SetDataSize(sizeof(Rtl::IInterface*));
    // Two items are the same when their pointers are; the list needs no handler to look up an
    // interface.
    MemCompare = true;
}

// An object may be reached through several interfaces with different addresses. Asking for
// IInterface gives one pointer per object, so storing and searching must both pass through here to
// match.
Intf<Rtl::IInterface> TQblInterfaceList::Convert(Rtl::IInterface* item) {
    if (!item || !FStoreAsIUnknown) return Intf<Rtl::IInterface>(item);
    return Rtl::Supports<Rtl::IInterface>(item);
}

std::int32_t TQblInterfaceList::AddInterface(Rtl::IInterface* item) {
    // This reference keeps the object alive until CreatedItem has taken the list's own. If the
    // item is turned down as a duplicate, it is simply released again.
    Intf<Rtl::IInterface> stored = Convert(item);
    Rtl::IInterface* p = stored.get();
    return Add(&p);
}

void TQblInterfaceList::InsertInterface(std::int32_t index, Rtl::IInterface* item) {
    Intf<Rtl::IInterface> stored = Convert(item);
    Rtl::IInterface* p = stored.get();
    Insert(index, &p);
}

std::int32_t TQblInterfaceList::IndexOfInterface(Rtl::IInterface* item) {
    // Converted in the same way as on storing; a raw comparison could miss an object handed in
    // through another interface.
    Intf<Rtl::IInterface> stored = Convert(item);
    Rtl::IInterface* p = stored.get();
    return IndexOf(&p);
}

// Hands out the pointer without a reference, so it must not outlive the item's stay in the list.
Rtl::IInterface* TQblInterfaceList::StoredAt(std::int32_t index) { return StoredInterface(GetData(index)); }

Intf<Rtl::IInterface> TQblInterfaceList::GetInterfaceFromData(const void* item) {
    return Intf<Rtl::IInterface>(StoredInterface(item));
}

void TQblInterfaceList::SetInterfaces(std::int32_t index, Rtl::IInterface* item) {
    // The new reference is taken before the old one is released, so setting an item to the
    // interface it already holds does not destroy the object.
    Intf<Rtl::IInterface> stored = Convert(item);
    void* slot = GetData(index);
    Rtl::IInterface* previous = StoredInterface(slot);
    Rtl::IInterface* p = stored.Detach(); // the list's reference
    std::memcpy(slot, &p, sizeof p);
    // Released last: the object's destructor may come back to this list.
    if (previous) previous->_Release();
}

// ---- TBaseDataObjectList

const Rtl::TPropertyTable& TBaseDataObjectList::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TBaseDataObjectList>().Property("OwnsObjects", &TBaseDataObjectList::OwnsObjects).Build();
    return table;
}

void TBaseDataObjectList::DestroyingItem(std::int32_t index) {
    // The handler runs first and still finds the object alive.
    TSortableDataList::DestroyingItem(index);
    if (OwnsObjects && !FMoving) {
        Rtl::TObject* obj = GetObjects(index);
        // The slot is emptied before the object is freed, so a destructor that looks into the list
        // finds null and not a dying object.
        SetObjects(index, nullptr);
        if (obj) obj->Free();
    }
}

// The basic Move deletes the item and inserts it again. FMoving keeps DestroyingItem from freeing
// the object in between, and its former value comes back even when the move raises.
void TBaseDataObjectList::Move(std::int32_t fromIndex, std::int32_t toIndex) {
    const bool moving = FMoving;
    FMoving = true;
    try {
        TSortableDataList::Move(fromIndex, toIndex);
    } catch (...) {
        FMoving = moving;
        throw;
    }
    FMoving = moving;
}

void TBaseDataObjectList::Assign(Rtl::TPersistent* source) {
    TSortableDataList::Assign(source);
    if (auto* other = dynamic_cast<TBaseDataObjectList*>(source)) OwnsObjects = other->OwnsObjects;
}

bool TBaseDataObjectList::DoSort() {
    if (DataSize() != static_cast<std::int32_t>(sizeof(void*))) return TSortableDataList::DoSort();
    FChanged = false;
    return SortPointerItems(this);
}

void TBaseDataObjectList::ReadItemFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::int32_t index,
                                             std::uint16_t version) {
    // A bare object pointer means nothing in a stream, so a descendant has to supply both methods
    // to be stored.
    throw EDataListError("Don't know how to stream this type of list (" + std::string(ClassName()) + ")!");
}

void TBaseDataObjectList::WriteItemToStream(IQblStreamWriter* writer, Rtl::TObject* owner, std::int32_t index) {
    throw EDataListError("Don't know how to stream this type of list (" + std::string(ClassName()) + ")!");
}

// ---- TDataObjectList

TDataObjectList::TDataObjectList() { SetDataSize(sizeof(Rtl::TObject*)); }

Rtl::TObject* TDataObjectList::GetObjects(std::int32_t index) {
    Rtl::TObject* obj;
    Get(index, &obj);
    return obj;
}

void TDataObjectList::SetObjects(std::int32_t index, Rtl::TObject* obj) {
    // Writes the slot only. The object that was there is not freed, which DestroyingItem relies on
    // when it empties a slot.
    std::memcpy(GetData(index), &obj, sizeof obj);
}

std::int32_t TDataObjectList::AddObject(Rtl::TObject* obj) { return Add(&obj); }

// ---- TPointerList

namespace {
// The cast is not checked, so the list must hold nothing but TPointerNode objects.
TPointerNode* NodeOf(const void* item) {
    Rtl::TObject* obj;
    std::memcpy(&obj, item, sizeof obj);
    return static_cast<TPointerNode*>(obj);
}
} // namespace

TPointerList::TPointerList() {
    OwnsObjects = true;
    // Searches by key need this handler, since CompareKey raises without one.
    OnCompareKey = TCompareKeyEvent::Bind<&TPointerList::ComparePointerNodeKey>(this);
}

std::int32_t TPointerList::ComparePointerNodeKey(const void* item, const void* key) {
    // The key is passed as the address of a 32-bit integer, as IndexOfKey below does.
    std::int32_t k;
    std::memcpy(&k, key, sizeof k);
    const std::int32_t nodeKey = NodeOf(item)->Key;
    return nodeKey < k ? -1 : (nodeKey > k ? 1 : 0);
}

std::int32_t TPointerList::Compare(const void* item1, const void* item2) {
    // Both items are dereferenced, so null must not be added to a list that compares its items.
    const std::int32_t a = NodeOf(item1)->Key, b = NodeOf(item2)->Key;
    return a < b ? -1 : (a > b ? 1 : 0);
}

std::int32_t TPointerList::AddPointer(TPointerNode* node) { return AddObject(node); }

std::int32_t TPointerList::IndexOfKey(std::int32_t key) { return TDataObjectList::IndexOfKey(&key); }

// ---- TQblEventList

TQblEventList::TQblEventList() {
    SetDataSize(sizeof(TEventInfo));
    // Unsorted, so events stay in the order in which they were added; a repeated one is found by a
    // search through the list and ignored.
    SetSorted(false);
    SetDuplicates(Rtl::dupIgnore);
}

// A key has the form of a whole item here, so one comparison serves both.
std::int32_t TQblEventList::Compare(const void* item1, const void* item2) { return CompareKey(item1, item2); }

std::int32_t TQblEventList::CompareKey(const void* item, const void* key) {
    TEventInfo a, b;
    std::memcpy(&a, item, sizeof a);
    std::memcpy(&b, key, sizeof b);
    // Second decides and First breaks the tie; two events are equal only when both agree.
    if (a.Second != b.Second) return a.Second < b.Second ? -1 : 1;
    if (a.First != b.First) return a.First < b.First ? -1 : 1;
    return 0;
}

TEventInfo TQblEventList::GetItems(std::int32_t index) {
    TEventInfo e;
    Get(index, &e);
    return e;
}

void TQblEventList::SetItems(std::int32_t index, const TEventInfo& value) { Put(index, &value); }

// ---- TByteQueue

namespace {
// The number of bytes that may lie unused before the head until Discard moves the rest to the
// front.
constexpr std::int32_t CompactionThreshold = 512;

[[noreturn]] void InvalidLength(std::int32_t length) {
    throw EDataListError("Invalid length (" + std::to_string(length) + ")!");
}
} // namespace

void TByteQueue::Grow() {
    // Calculated in 64 bits, since three times the capacity may exceed 32. The steps from empty
    // are 128, 192, 288.
    const std::int64_t capacity = GetCapacity();
    std::int64_t grown = capacity == 0 ? 128 : (capacity * 3) >> 1;
    if (grown <= capacity) grown = capacity + 1; // a capacity of 1 would not grow by half
    if (grown > Rtl::MaxInt) grown = Rtl::MaxInt;
    // At the largest size nothing more can be gained, and the loops that call Grow would not end
    // without this exception.
    if (grown == capacity) throw EDataListError(Rtl::Format(Rtl::Messages::ListCapacityError, grown + 1));
    FData.resize(static_cast<std::size_t>(grown));
}

// Returns the address of the first new byte. A null buffer only reserves the room, for the caller
// to fill through that address before the queue changes again.
std::uint8_t* TByteQueue::Enqueue(const void* buffer, std::int32_t length) {
    if (length < 0) InvalidLength(length);
    while (static_cast<std::int64_t>(GetCapacity()) - FLast - 1 < length) Grow();
    // FLast is the index of the last queued byte, so with a capacity of 128 and FLast at 99 there
    // are 28 bytes left. The address is taken after growing, which may move the block.
    std::uint8_t* first = FData.data() + (FLast + 1);
    if (buffer && length > 0) std::memcpy(first, buffer, static_cast<std::size_t>(length));
    FLast += length;
    return first;
}

// Puts bytes in front of those already queued, so they are the next to leave.
void TByteQueue::Insert(const void* buffer, std::int32_t length) {
    if (length < 0) InvalidLength(length);
    if (length == 0) return;
    // There is room before the head: with FHead at 10, four bytes move it to 6 and nothing is
    // shifted.
    if (FHead >= length) {
        FHead -= length;
    } else {
        const std::int32_t queued = GetLength();
        while (static_cast<std::int64_t>(GetCapacity()) - queued < length) Grow();
        // The queued bytes move to make room at the start. With FHead at 2, five bytes queued and
        // four to insert, they go from 2 to 4, and FLast becomes 4 + 5 - 1 = 8.
        std::memmove(FData.data() + length, FData.data() + FHead, static_cast<std::size_t>(queued));
        FHead = 0;
        FLast = length + queued - 1;
    }
    if (buffer) std::memcpy(FData.data() + FHead, buffer, static_cast<std::size_t>(length));
}

// Expects n between 1 and the queued length; callers see to that. Mostly it just moves the head,
// so taking small pieces costs no copying.
void TByteQueue::Discard(std::int32_t n) {
    if (FHead < CompactionThreshold) {
        FHead += n;
        return;
    }
    // Enough unused bytes lie before the head to be worth a move. With FHead at 512, 100 bytes
    // queued and 10 leaving, the other 90 go to the front and FLast becomes 89.
    const std::int32_t remaining = GetLength() - n;
    if (remaining > 0) std::memmove(FData.data(), FData.data() + FHead + n, static_cast<std::size_t>(remaining));
    FHead = 0;
    FLast = remaining - 1;
}

void TByteQueue::Dequeue(std::int32_t count) {
    // Asking for more than there is takes what is there; zero or a negative count takes nothing.
    const std::int32_t n = std::min(count, GetLength());
    if (n > 0) Discard(n);
}

std::int32_t TByteQueue::Dequeue(void* buffer, std::int32_t count) {
    // Copied before anything is discarded, so a null buffer raises with the queue unchanged.
    const std::int32_t n = Peek(buffer, count);
    if (n > 0) Discard(n);
    return n;
}

TByteDynArray TByteQueue::DequeueArray(std::int32_t count) {
    // The lower limit of 0 keeps a negative count from becoming a huge array size.
    const std::int32_t n = std::max(0, std::min(count, GetLength()));
    TByteDynArray result(static_cast<std::size_t>(n));
    if (n > 0) Dequeue(result.data(), n);
    return result;
}

std::uint8_t TByteQueue::DequeueByte() {
    if (GetLength() <= 0) throw EDataListError("Queue is empty!");
    const std::uint8_t b = FData[static_cast<std::size_t>(FHead)];
    Discard(1);
    return b;
}

std::int32_t TByteQueue::Peek(void* buffer, std::int32_t count) {
    const std::int32_t n = std::min(count, GetLength());
    if (n <= 0) return 0;
    // Checked only once there is something to copy; a null buffer on an empty queue just gives 0.
    if (!buffer) throw Rtl::EInvalidPointer(Rtl::Messages::InvalidPointer);
    std::memcpy(buffer, FData.data() + FHead, static_cast<std::size_t>(n));
    return n;
}

// The index counts from the head, so 0 is the next byte to leave.
std::uint8_t TByteQueue::Peek(std::int32_t index) {
    if (index < 0 || index >= GetLength()) throw EDataListError("Index out bounds (" + std::to_string(index) + ")!");
    return FData[static_cast<std::size_t>(FHead + index)];
}

// The address holds until the queue is next changed.
std::uint8_t* TByteQueue::GetHead() { return GetLength() > 0 ? FData.data() + FHead : nullptr; }

std::string TByteQueue::GetAsString() {
    const std::int32_t n = GetLength();
    return n > 0 ? std::string(reinterpret_cast<const char*>(FData.data() + FHead), static_cast<std::size_t>(n))
                 : std::string();
}

void TByteQueue::SetCapacity(std::int32_t n) {
    // The bytes before the head count as well: with FHead at 100 and FLast at 149 there are 50
    // bytes queued, but the capacity cannot go below 150.
    if (n < FLast + 1) throw EDataListError(Rtl::Format(Rtl::Messages::ListCapacityError, n));
    if (n != GetCapacity()) {
        FData.resize(static_cast<std::size_t>(n));
        FData.shrink_to_fit();
    }
}

// ---- TTSByteQueue

TTSByteQueue::TTSByteQueue() : FQueue(Rtl::New<TByteQueue>()) { FQueue->SetEnableRefCount(false); }

TTSByteQueue::~TTSByteQueue() {
    // Waits for a call still running in another thread. The queue is freed by hand, as its
    // reference counting was switched off in the constructor.
    TGuard guard(FLock);
    Rtl::FreeAndNil(FQueue);
}

// Returns with the lock held, so each call needs its Unlock from the same thread. The lock is
// recursive, so that thread may use the other methods meanwhile. Needed whenever several steps
// must belong together.
TByteQueue* TTSByteQueue::Lock() {
    FLock.lock();
    return FQueue;
}

void TTSByteQueue::Unlock() { FLock.unlock(); }

std::uint8_t* TTSByteQueue::Enqueue(const void* buffer, std::int32_t length) {
    TGuard guard(FLock);
    // The returned address points into the queue's block, which another thread may move once the
    // guard is gone. To fill reserved room, hold Lock around both steps.
    return FQueue->Enqueue(buffer, length);
}

void TTSByteQueue::Insert(const void* buffer, std::int32_t length) {
    TGuard guard(FLock);
    FQueue->Insert(buffer, length);
}

void TTSByteQueue::Dequeue(std::int32_t count) {
    TGuard guard(FLock);
    FQueue->Dequeue(count);
}

void TTSByteQueue::Clear() {
    TGuard guard(FLock);
    FQueue->Clear();
}

std::int32_t TTSByteQueue::GetCount() {
    TGuard guard(FLock);
    // The number may be out of date by the time the caller looks at it, unless the caller holds
    // Lock.
    return FQueue->GetLength();
}

// ---- TQblStack

TQblStack::TQblStack() : FList(Rtl::New<Rtl::TInterfaceList>()) {}

TQblStack::~TQblStack() { Rtl::FreeAndNil(FList); }

void TQblStack::Clear() { FList->Clear(); }

std::int32_t TQblStack::GetCapacity() { return FList->Capacity(); }

std::int32_t TQblStack::GetCount() { return FList->Count(); }

// Index 0 is the bottom of the stack.
Intf<Rtl::IInterface> TQblStack::GetItems(std::int32_t index) { return FList->Get(index); }

Intf<Rtl::IInterface> TQblStack::Pop() {
    // One step under the list's lock, so that two threads never pop the same item.
    FList->Lock();
    try {
        Intf<Rtl::IInterface> top = FList->Last();
        // The local reference keeps the item alive when the list drops its own.
        FList->Delete(FList->Count() - 1);
        FList->Unlock();
        return top;
    } catch (...) {
        // Without this an exception would leave the list locked for good.
        FList->Unlock();
        throw;
    }
}

std::int32_t TQblStack::Push(Rtl::IInterface* item) { return FList->Add(item); }

void TQblStack::SetCapacity(std::int32_t value) { FList->SetCapacity(value); }

// Leaves the item on the stack, and gives an empty reference when there is none. The count and the
// item are read under one lock, so they belong together.
Intf<Rtl::IInterface> TQblStack::Top() {
    FList->Lock();
    Intf<Rtl::IInterface> top = FList->Count() > 0 ? FList->Last() : Intf<Rtl::IInterface>();
    FList->Unlock();
    return top;
}

// ---- TIntfArrayQueue

namespace {
[[noreturn]] void QueueIsEmpty(const std::string& method) {
    throw Rtl::Exception("Queue is empty!\r\nMethod: " + (method.empty() ? std::string("-unnamed-") : method));
}
} // namespace

TIntfArrayQueue::TIntfArrayQueue(std::int32_t capacity) : FRing(Rtl::New<TQblInterfaceList>()) {
    // The ring lives by its count like any interface list; this queue holds the one reference.
    FRing->_AddRef();
    SetCapacity(capacity);
}

TIntfArrayQueue::~TIntfArrayQueue() {
    if (FCount != 0) Clear();
    FRing->_Release();
}

// The ring consists of real list slots, with null in the free ones, so the list's count is the
// capacity and FCount the number queued.
std::int32_t TIntfArrayQueue::GetCapacity() { return FRing->GetCount(); }

void TIntfArrayQueue::SetCapacity(std::int32_t value) {
    // Resizing the ring under queued items would cut some of them off or leave them out of order.
    if (FCount != 0) throw EDataListError("The capacity of a queue can only be set while it is empty!");
    FHead = FTail = 0;
    // Values below 2 become 16. A ring of one slot could not grow by half: 1 * 3 / 2 is 1 again.
    FRing->SetCount(value > 1 ? value : 16);
}

void TIntfArrayQueue::Enqueue(Rtl::IInterface* item) {
    FRing->SetInterfaces(FTail, item);
    FTail = (FTail + 1) % GetCapacity();
    ++FCount;
    // The tail meets the head only when the ring has just become full. Growing at once means that
    // between calls equal positions stand for an empty queue.
    if (FTail == FHead) Grow();
}

void TIntfArrayQueue::Grow() {
    const std::int32_t oldCapacity = GetCapacity();
    const std::int32_t k = oldCapacity - FHead; // the items from head to the end of the ring
    // Half as much again, rounded down: 16 becomes 24, and 2 becomes 3.
    const std::int32_t newCapacity = static_cast<std::int32_t>(static_cast<std::int64_t>(oldCapacity) * 3 / 2);
    FRing->SetCount(newCapacity);
    // The new slots lie at the end, but the free room has to be between tail and head. With
    // capacity 4 and both at 2, the items in 2 and 3 go to 4 and 5, the head becomes 4, and slots
    // 2 and 3 are free for the tail.
    if (FHead >= FTail && FCount != 0) {
        // The items from head to the old end move, last first, to the end of the enlarged ring.
        for (std::int32_t j = k; j >= 1; --j) {
            const std::int32_t from = FHead + j - 1;
            const std::int32_t to = newCapacity - (k - j) - 1;
            // Going from the last item down keeps a target from overwriting an item that has not
            // moved yet, when the two stretches overlap.
            FRing->SetInterfaces(to, FRing->GetInterfaces(from).get());
            FRing->SetInterfaces(from, nullptr);
        }
        FHead = newCapacity - k;
    }
}

Intf<Rtl::IInterface> TIntfArrayQueue::Dequeue() {
    if (FCount == 0) QueueIsEmpty("Dequeue");
    Intf<Rtl::IInterface> item = FRing->GetInterfaces(FHead);
    // The ring gives up its reference, and the local one passes to the caller.
    FRing->SetInterfaces(FHead, nullptr);
    FHead = (FHead + 1) % GetCapacity();
    --FCount;
    return item;
}

Intf<Rtl::IInterface> TIntfArrayQueue::Peek(std::int32_t index) {
    if (FCount == 0) QueueIsEmpty("Peek");
    if (index == -1) return FRing->GetInterfaces(FHead);
    if (index == -2) return FRing->GetInterfaces(FTail);
    // Counts from the head and wraps round: with capacity 4 and the head at 3, index 2 is slot 1.
    return FRing->GetInterfaces((index + FHead) % GetCapacity());
}

bool TIntfArrayQueue::Contains(Rtl::IInterface* item) {
    Intf<Rtl::IInterface> identity = Rtl::Supports<Rtl::IInterface>(item);
    const std::int32_t capacity = GetCapacity();
    // Only the occupied slots are searched, from the head on and round the end of the ring.
    for (std::int32_t i = 0; i < FCount; ++i)
        if (FRing->GetInterfaces((FHead + i) % capacity) == identity) return true;
    return false;
}

void TIntfArrayQueue::Clear() {
    const std::int32_t capacity = GetCapacity();
    // Emptying the occupied slots releases the items; the capacity stays as it is.
    for (std::int32_t i = 0; i < FCount; ++i) FRing->SetInterfaces((FHead + i) % capacity, nullptr);
    FHead = FTail = FCount = 0;
}

// ---- TTSIntfArrayQueue

TTSIntfArrayQueue::TTSIntfArrayQueue(std::int32_t capacity) : FQueue(Rtl::New<TIntfArrayQueue>(capacity)) {}

TTSIntfArrayQueue::~TTSIntfArrayQueue() {
    // A call still running in another thread finishes before the queue goes.
    TGuard guard(FLock);
    Rtl::FreeAndNil(FQueue);
}

// The lock stays held until UnlockList, which the same thread must call; the pointer must not be
// used after that.
TIntfArrayQueue* TTSIntfArrayQueue::LockList() {
    FLock.lock();
    return FQueue;
}

void TTSIntfArrayQueue::UnlockList() { FLock.unlock(); }

void TTSIntfArrayQueue::Enqueue(Rtl::IInterface* item) {
    TGuard guard(FLock);
    FQueue->Enqueue(item);
}

Intf<Rtl::IInterface> TTSIntfArrayQueue::Dequeue() {
    TGuard guard(FLock);
    // Raises when the queue is empty, and the guard still releases the lock. To test the count
    // first, hold LockList over both calls, or another thread may take the item in between.
    return FQueue->Dequeue();
}

Intf<Rtl::IInterface> TTSIntfArrayQueue::Peek(std::int32_t index) {
    TGuard guard(FLock);
    return FQueue->Peek(index);
}

void TTSIntfArrayQueue::Clear() {
    TGuard guard(FLock);
    FQueue->Clear();
}

std::int32_t TTSIntfArrayQueue::GetCount() {
    TGuard guard(FLock);
    return FQueue->GetCount();
}

// Swaps the whole queue in one step. The new one belongs to this object from then on, and the old
// one passes to the caller, who has to free it. Null changes nothing and returns null.
TIntfArrayQueue* TTSIntfArrayQueue::ReplaceQueue(TIntfArrayQueue* newQueue) {
    if (!newQueue) return nullptr;
    TGuard guard(FLock);
    return std::exchange(FQueue, newQueue);
}

} // namespace BaseRuntime
