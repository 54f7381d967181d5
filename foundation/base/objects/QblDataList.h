#pragma once
// Data lists: growable arrays of fixed-size items held by value in one block, that tell their owner when an item
// is created or destroyed, keep an optional sort order with binary search, and stream themselves as a named list
// of items. The integer, set, object, interface and event lists derive from them.

#include "foundation/base/objects/QblExceptions.h"
#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/base/streams/intSerializer.h"
#include "platform/rtl/Lists.h" // TDuplicates
#include "platform/rtl/Method.h"

#include <cstdint>
#include <string>

namespace Rtl {
struct TPropertyTable;
struct TTypeInfo;
} // namespace Rtl

namespace BaseRuntime {

// Every error of the data lists, unless a narrower class is named.
TN_DECLARE_EXCEPTION(EDataListError, ENonFatalError);

class TCustomBaseDataList;

// Told about an item (its address inside the list) after it is created or before it is destroyed.
using TOnDataEvent = Rtl::TMethod<void(TCustomBaseDataList* list, void* data)>;
// Orders two items: negative, 0, positive for less, equal, greater.
using TCompareEvent = Rtl::TMethod<std::int32_t(const void* data1, const void* data2)>;
// Orders an item against a key whose type the list's owner and its comparison agree on.
using TCompareKeyEvent = Rtl::TMethod<std::int32_t(const void* data, const void* key)>;
// Called for each item by Iterate: returning false stops there and makes that item the result.
using TDataIterateFunc = bool (*)(TCustomBaseDataList* list, void* item, void* data);

struct IQblDataList : IIntfPersistent {
    TN_INTERFACE(IQblDataList, "{C1B37421-AA61-11D4-96F5-00104B2EE61C}");
    virtual void Clear() = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual void Move(std::int32_t fromIndex, std::int32_t toIndex) = 0;
    virtual std::int32_t GetCapacity() = 0;
    virtual void SetCapacity(std::int32_t newCapacity) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual void SetCount(std::int32_t newCount) = 0;
    virtual Rtl::TDuplicates GetDuplicates() = 0;
    virtual void SetDuplicates(Rtl::TDuplicates value) = 0;
};

struct ISortable : Rtl::IInterface {
    TN_INTERFACE(ISortable, "{F9863526-245E-446F-AACF-14805D4B9176}");
    virtual TCompareEvent GetOnCompare() = 0;
    virtual bool GetSorted() = 0;
    virtual void SetOnCompare(const TCompareEvent& handler) = 0;
    virtual void SetSorted(bool value) = 0;
    virtual void Sort() = 0;
};

// A counted persistent list that streams itself; the stream operations are its descendants' to fill.
class TStreamableList : public TIntfPersistent, public IQblStreamable {
    TN_CLASS(TStreamableList, TIntfPersistent, IQblStreamable)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    virtual void AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    virtual void BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    virtual std::string GetClassId() override { return std::string(ClassName()); }
    // An ordinary operation of the object here: descendants with a new layout override it.
    virtual std::uint16_t GetClassVersion() override { return 1; }
    virtual void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {}
    virtual void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override {}
    Rtl::TObject* GetAsObject() override { return this; }
};

// The core of every data list. Items are DataSize bytes each, passed in and out by address; GetData gives the
// address of an item inside the block (valid until the block is reallocated). DataSize is set before the first
// item is stored (descendants set it when constructed).
class TCustomBaseDataList : public TStreamableList, public IQblDataList {
    TN_CLASS(TCustomBaseDataList, TStreamableList, IQblDataList)
    TN_FORWARD_IINTERFACE(TStreamableList)
public:
    TCustomBaseDataList() = default;
    ~TCustomBaseDataList() override;
    // Refuses while references remain; then clears the list (with its notifications) while the object is whole.
    void BeforeDestruction() override;

    // Calls OnCreateItem when assigned.
    virtual void CreatedItem(std::int32_t index);
    // Calls OnDestroyItem when assigned.
    virtual void DestroyingItem(std::int32_t index);
    virtual void* GetData(std::int32_t index);
    // Raises the capacity by 4 below 9, by 16 up to 64, by a quarter above.
    virtual void Grow();
    virtual void PutData(std::int32_t index, const void* item);
    // Reads one item; the base form reads DataSize bytes under "Item".
    virtual void ReadItemFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::int32_t index,
                                    std::uint16_t version);
    void SetCapacity(std::int32_t newCapacity) override;
    // Items beyond the new count are announced as destroyed first; new items are zero bytes and not announced.
    void SetCount(std::int32_t newCount) override;
    // Writes one item; the base form writes its DataSize bytes under "Item".
    virtual void WriteItemToStream(IQblStreamWriter* writer, Rtl::TObject* owner, std::int32_t index);
    // Removes the item without announcing it.
    virtual void Unlink(std::int32_t index);
    // Appends the item; unless duplicates are accepted an equal item present is returned (dupIgnore) or refused
    // with EDuplicateKey (dupError).
    virtual std::int32_t Add(const void* item);
    virtual void Get(std::int32_t index, void* item);
    // The first item whose bytes equal the given ones, -1 when none.
    virtual std::int32_t IndexOf(const void* item);
    // Never looks at the duplicates rule or the order.
    virtual void Insert(std::int32_t index, const void* item);
    virtual void Put(std::int32_t index, const void* item);
    void Clear() override;
    // Announces the item as destroyed, then unlinks it.
    void Delete(std::int32_t index) override;
    // Raises EDataListError with the message formatted with data.
    virtual void Error(const std::string& message, std::int32_t data);
    // Copies the item out, deletes it and inserts the copy at toIndex (so both notifications see it).
    void Move(std::int32_t fromIndex, std::int32_t toIndex) override;

    // From another data list: DataSize, Duplicates, OnDestroyItem and every item.
    void Assign(Rtl::TPersistent* source) override;
    // True for another data list with the same count; the items are not compared here.
    bool EquivalentTo(IIntfPersistent* other) override;
    // The items as a list "Items" of "Item" values; a failed load keeps the items read completely.
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override;

    void Exchange(std::int32_t index1, std::int32_t index2);
    TCustomBaseDataList* Expand();
    void* First();
    void* Last();
    // The address of the first item for which the callback returns false, null when there is none.
    void* Iterate(TDataIterateFunc callback, void* data);
    // IndexOf, then Delete when found; returns the index or -1.
    std::int32_t Remove(const void* item);
    std::int32_t GetCapacity() override { return FCapacity; }
    std::int32_t GetCount() override { return FCount; }
    Rtl::TDuplicates GetDuplicates() override { return FDuplicates; }
    void SetDuplicates(Rtl::TDuplicates value) override { FDuplicates = value; }
    std::int32_t Capacity() const { return FCapacity; }
    std::int32_t Count() const { return FCount; }
    std::int32_t DataSize() const { return FDataSize; }
    // The block is resized to hold Capacity items of the new size; the bytes are not rearranged.
    void SetDataSize(std::int32_t value);

    TOnDataEvent OnDestroyItem;
    TOnDataEvent OnCreateItem;

    // The persistent operations of IQblDataList are those of TIntfPersistent.
    void AssignTo(Rtl::TPersistent* dest) override { TStreamableList::AssignTo(dest); }
    void AssignIntf(IIntfPersistent* source) override { TStreamableList::AssignIntf(source); }
    void AssignIntfTo(Rtl::TPersistent* dest) override { TStreamableList::AssignIntfTo(dest); }
    Rtl::Intf<IIntfPersistent> Clone(bool copy) override { return TStreamableList::Clone(copy); }
    bool Equals(IIntfPersistent* other) override { return TStreamableList::Equals(other); }
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }
    bool SameInstance(IIntfPersistent* other) override { return TStreamableList::SameInstance(other); }
    using TIntfPersistent::SameInstance; // the class-level form of two references

    // The reference as IIntfPersistent (the object has that interface through two of its bases).
    IIntfPersistent* AsIntfPersistent() { return static_cast<TIntfPersistent*>(this); }

protected:
    // Error that does not return even when an override of Error does.
    [[noreturn]] void RaiseError(const char* message, std::int32_t data);
    void CheckIndex(std::int32_t index);
    // The address of an item without a check.
    unsigned char* ItemAt(std::int32_t index) const {
        return FStorage + static_cast<std::size_t>(index) * static_cast<std::size_t>(FDataSize);
    }
    bool HasStorage() const { return FStorage != nullptr; }

private:
    void Reallocate(std::int32_t capacity, std::int32_t dataSize);
    void CopyItem(void* dest, const void* source) const;

    std::int32_t FCapacity = 0;
    std::int32_t FCount = 0;
    std::int32_t FDataSize = 0;
    Rtl::TDuplicates FDuplicates = Rtl::dupIgnore;
    unsigned char* FStorage = nullptr;
};

// A concrete data list without sorting.
class TBaseDataList : public TCustomBaseDataList {
    TN_CLASS(TBaseDataList, TCustomBaseDataList)
};

// A data list that can keep its items in order. Sorted means Add keeps the order and searches are binary;
// Put, Insert and Exchange can break the order without the list noticing.
class TCustomSortableDataList : public TCustomBaseDataList, public ISortable {
    TN_CLASS(TCustomSortableDataList, TCustomBaseDataList, ISortable)
    TN_FORWARD_IINTERFACE(TCustomBaseDataList)
public:
    // Searches by halves for the item (or, with isKey, the key): index is where it was found or belongs. With
    // dupAccept the search goes on to the first of several equal items.
    virtual bool BinarySearch(const void* itemOrKey, std::int32_t& index, bool isKey);
    // OnCompare; without it, when MemCompare is set, 0 for byte-equal items and 1 otherwise; else EDataListError.
    virtual std::int32_t Compare(const void* item1, const void* item2);
    // OnCompareKey; without it EDataListError.
    virtual std::int32_t CompareKey(const void* item, const void* key);
    // Sorts all items with Compare; true when any item was stored.
    virtual bool DoSort();
    // The address of the item found by IndexOf, null when none.
    virtual void* FindData(const void* item);
    // The address of the item found by IndexOfKey, null when none.
    virtual void* FindKey(const void* key);
    // By CompareKey: linear when not sorted, binary when sorted; -1 when not found.
    virtual std::int32_t IndexOfKey(const void* key);
    // Switching on sorts first (and fails, leaving the flag off, without a comparison).
    void SetSorted(bool value) override;

    // When sorted: inserts in order, or returns the equal item present (dupIgnore) or refuses (dupError).
    std::int32_t Add(const void* item) override;
    // By Compare: linear when not sorted, binary when sorted; -1 when not found.
    std::int32_t IndexOf(const void* item) override;
    // Stores the item and marks the list changed; it does not re-sort.
    void Put(std::int32_t index, const void* item) override;
    // The base assignment; from a sortable list also its comparisons and sort order.
    void Assign(Rtl::TPersistent* source) override;

    TCompareEvent GetOnCompare() override { return FOnCompare; }
    // A new handler is stored and, when sorted, the list sorted with it.
    void SetOnCompare(const TCompareEvent& handler) override;
    bool GetSorted() override { return FSorted; }
    // Sorts when there are items.
    void Sort() override;

    bool MemCompare = false;
    TCompareKeyEvent OnCompareKey;

protected:
    bool FChanged = false;

private:
    bool FSorted = false;
    TCompareEvent FOnCompare;
};

// The sortable data list with its properties published: Capacity, Count, DataSize, Duplicates, OnDestroyItem,
// OnCompare, OnCompareKey, Sorted (the events are declared, not reached through the table).
class TSortableDataList : public TCustomSortableDataList {
    TN_CLASS(TSortableDataList, TCustomSortableDataList)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
};

// The descriptor of the duplicates rule ("TDuplicates": dupIgnore, dupAccept, dupError).
const Rtl::TTypeInfo* DuplicatesTypeInfo();

namespace QblDataList {
// Quicksort of the items first .. last with the comparison, swapping through Get and Put. Not stable.
void QuickSort(TCustomBaseDataList* list, std::int32_t first, std::int32_t last, const TCompareEvent& compare);
// The same for lists whose items are pointers (DataSize the size of a pointer), moving them directly;
// true when anything was swapped.
bool QuickSortOfPointerData(TCustomBaseDataList* list, std::int32_t first, std::int32_t last,
                            const TCompareEvent& compare);
} // namespace QblDataList

} // namespace BaseRuntime
