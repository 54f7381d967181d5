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

// ======== The lists built on the core: integer lists, sets and hashes, bit sets; interface, object and event
// lists; byte and interface queues and the stack.

#include "platform/rtl/Bits.h"

#include <bitset>
#include <limits>
#include <mutex>
#include <vector>

namespace Rtl {
class TInterfaceList;
}

// A class whose own interface repeats IIntfPersistent (or IQblDataList) beside a parent that implements it
// forwards the repeated operations to the parent, so that every interface of the object reaches the same code.
// Assign, EquivalentTo (and Move) are left to the class, which often has its own.
#define TN_FORWARD_IINTFPERSISTENT(Parent)                                                                 \
    TN_FORWARD_IINTERFACE(Parent)                                                                          \
public:                                                                                                    \
    void AssignTo(::Rtl::TPersistent* dest) override { Parent::AssignTo(dest); }                          \
    void AssignIntf(::BaseRuntime::IIntfPersistent* source) override { Parent::AssignIntf(source); }      \
    void AssignIntfTo(::Rtl::TPersistent* dest) override { Parent::AssignIntfTo(dest); }                  \
    ::Rtl::Intf<::BaseRuntime::IIntfPersistent> Clone(bool copy) override { return Parent::Clone(copy); } \
    bool Equals(::BaseRuntime::IIntfPersistent* other) override { return Parent::Equals(other); }         \
    ::Rtl::TObject* GetAsObject() override { return this; }                                                \
    bool SameInstance(::Rtl::TObject* obj) override { return obj == this; }                               \
    bool SameInstance(::BaseRuntime::IIntfPersistent* other) override { return Parent::SameInstance(other); } \
    using ::BaseRuntime::TIntfPersistent::SameInstance;                                                    \
                                                                                                           \
private:

#define TN_FORWARD_IQBLDATALIST(Parent)                                                                    \
    TN_FORWARD_IINTFPERSISTENT(Parent)                                                                     \
public:                                                                                                    \
    void Clear() override { Parent::Clear(); }                                                             \
    void Delete(std::int32_t index) override { Parent::Delete(index); }                                   \
    std::int32_t GetCapacity() override { return Parent::GetCapacity(); }                                 \
    void SetCapacity(std::int32_t newCapacity) override { Parent::SetCapacity(newCapacity); }              \
    std::int32_t GetCount() override { return Parent::GetCount(); }                                        \
    void SetCount(std::int32_t newCount) override { Parent::SetCount(newCount); }                         \
    ::Rtl::TDuplicates GetDuplicates() override { return Parent::GetDuplicates(); }                        \
    void SetDuplicates(::Rtl::TDuplicates value) override { Parent::SetDuplicates(value); }                \
                                                                                                           \
private:

namespace BaseRuntime {

using TByteDynArray = std::vector<std::uint8_t>;

// ---- Integer lists, sets and hashes; bit sets

struct IIntegerList : IQblDataList {
    TN_INTERFACE(IIntegerList, "{6FDEB732-95CA-41A7-B5C1-5D413B06AFAC}");
    virtual TIntegerDynArray GetAsArray() = 0;
    virtual std::string GetAsString() = 0;
    virtual std::int32_t GetItems(std::int32_t index) = 0;
    virtual bool GetSorted() = 0;
    virtual void SetItems(std::int32_t index, std::int32_t value) = 0;
    virtual void SetSorted(bool value) = 0;
    virtual std::int32_t AddInteger(std::int32_t value) = 0;
    virtual Rtl::Intf<IIntegerList> Intersection(IIntegerList* other) = 0;
    virtual std::int32_t IndexOfInteger(std::int32_t value) = 0;
    virtual void Sort() = 0;
};

struct IIntegerHash : Rtl::IInterface {
    TN_INTERFACE(IIntegerHash, "{DD3AEDFB-637A-497E-9143-02A6522140CE}");
    virtual Rtl::TDuplicates GetDuplicates() = 0;
    virtual void SetDuplicates(Rtl::TDuplicates value) = 0;
    virtual std::int32_t AddKey(std::int32_t key, std::int32_t value) = 0;
    virtual void Clear() = 0;
    virtual void DeleteKey(std::int32_t key) = 0;
    virtual std::int32_t IntegerAtKey(std::int32_t key) = 0;
    virtual TIntegerDynArray Values() = 0;
};

// A list of 32-bit integers, sorted and without duplicates unless told otherwise: the usual carrier of sample,
// well and channel numbers.
class TIntegerList : public TSortableDataList, public IIntegerList {
    TN_CLASS(TIntegerList, TSortableDataList, IIntegerList)
    TN_FORWARD_IQBLDATALIST(TSortableDataList)
public:
    TIntegerList();

    void Assign(Rtl::TPersistent* source) override { TSortableDataList::Assign(source); }
    void Move(std::int32_t fromIndex, std::int32_t toIndex) override { TSortableDataList::Move(fromIndex, toIndex); }

    std::int32_t Compare(const void* item1, const void* item2) override;
    std::int32_t CompareKey(const void* item, const void* key) override;
    // Same count as another integer list and every item of this one present there.
    bool EquivalentTo(IIntfPersistent* other) override;

    // The index of the value; a present value keeps its index and is not added again (unless duplicates are
    // accepted).
    std::int32_t AddInteger(std::int32_t value) override;
    bool FindInteger(std::int32_t value);
    std::int32_t IndexOfInteger(std::int32_t value) override;
    // The index the value had, -1 when absent.
    std::int32_t RemoveInteger(std::int32_t value);
    std::int32_t GetItems(std::int32_t index) override;
    // Overwrites the item without sorting again.
    void SetItems(std::int32_t index, std::int32_t value) override;
    TIntegerDynArray GetAsArray() override;
    // The items in list order joined by ", ".
    std::string GetAsString() override;
    // A new list of the items of this one (in its order) that the other holds too.
    Rtl::Intf<IIntegerList> Intersection(IIntegerList* other) override;
    bool GetSorted() override { return TSortableDataList::GetSorted(); }
    void SetSorted(bool value) override { TSortableDataList::SetSorted(value); }
    void Sort() override { TSortableDataList::Sort(); }

    // Each item as an integer "Item"; read items keep their stream order.
    void ReadItemFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::int32_t index,
                            std::uint16_t version) override;
    void WriteItemToStream(IQblStreamWriter* writer, Rtl::TObject* owner, std::int32_t index) override;
};

TN_DECLARE_EXCEPTION(EIntegerSet, EDataListError);

// The numbers 0 .. 255.
using TByteSet = std::bitset<256>;

// An integer list with bounds and a text form of runs and single values ("1-3, 5, 7-8"), for selections
// typed by a user. The text form is AsString; GetAsString stays the list form of the integer list.
class TIntegerSet : public TIntegerList {
    TN_CLASS(TIntegerSet, TIntegerList)
public:
    // Raises EIntegerSet "<v> is an invalid value, must be in the range <min>-<max>" outside the bounds.
    virtual void Validate(std::int32_t value);

    std::int32_t Include(std::int32_t value);
    void Include(const TIntegerDynArray& values);
    // Every value from low to high; nothing when high < low.
    void IncludeRange(std::int32_t low, std::int32_t high);
    void Exclude(std::int32_t value);
    // Not validated; nothing when high < low.
    void ExcludeRange(std::int32_t low, std::int32_t high);
    bool InSet(std::int32_t value);
    // Every element present (true for none).
    bool InSet(const TIntegerDynArray& values);

    // Runs of consecutive members as "low<delimiter>high", single members alone, joined by ", ".
    std::string AsString();
    // Raises EIntegerSet "Invalid set value: [<text>]!" for a text TryAsString refuses; the set keeps its
    // members then.
    void SetAsString(const std::string& text);
    // Reads the text form; on failure keeps the previous members and returns false.
    bool TryAsString(const std::string& text);
    static bool ValidString(const std::string& text, std::int32_t minValue, std::int32_t maxValue,
                            const std::string& delimiter);
    const std::string& RangeDelimiter() const { return FRangeDelimiter; }
    void SetRangeDelimiter(const std::string& value);
    // The bit (member and 255) of every member.
    TByteSet GetAsByteSet();
    // Copies the members of another set, validated against this set's bounds; bounds and delimiter stay.
    void Assign(Rtl::TPersistent* source) override;

    std::int32_t MinValue = std::numeric_limits<std::int32_t>::min();
    std::int32_t MaxValue = std::numeric_limits<std::int32_t>::max();

private:
    bool ParseText(const std::string& text);
    std::string FRangeDelimiter = "-";
    std::size_t FDelimiterLength = 1;
};

// A map from integer keys to integer values, kept as a sorted list of pairs searched by halves.
class TIntegerHash : public TSortableDataList, public IIntegerHash {
    TN_CLASS(TIntegerHash, TSortableDataList, IIntegerHash)
    TN_FORWARD_IINTERFACE(TSortableDataList)
public:
    struct TPair {
        std::int32_t Key;
        std::int32_t Value;
    };

    TIntegerHash();
    std::int32_t Compare(const void* item1, const void* item2) override;
    std::int32_t CompareKey(const void* item, const void* key) override;

    // A present key keeps its value (dupIgnore) and its index is returned; dupAccept adds a second pair;
    // dupError raises EDuplicateKey.
    std::int32_t AddKey(std::int32_t key, std::int32_t value) override;
    void DeleteKey(std::int32_t key) override;
    // The value of the key, -1 when there is none (IndexOfKey tells a stored -1 apart).
    std::int32_t IntegerAtKey(std::int32_t key) override;
    // The values in key order.
    TIntegerDynArray Values() override;
    Rtl::TDuplicates GetDuplicates() override { return TSortableDataList::GetDuplicates(); }
    void SetDuplicates(Rtl::TDuplicates value) override { TSortableDataList::SetDuplicates(value); }
    void Clear() override { TSortableDataList::Clear(); }
};

// A bit array with its set or clear bits as index arrays.
class TBitSet : public Rtl::TBits {
    TN_CLASS(TBitSet, Rtl::TBits)
public:
    TBitSet() = default;
    explicit TBitSet(std::int32_t size) { SetSize(size); }
    // The ascending indexes of all bits equal to value.
    TIntegerDynArray GetAsIntegerDynArray(bool value) const;
    // Sets every listed bit to value, growing the array for indexes beyond it.
    void SetAsIntegerDynArray(bool value, const TIntegerDynArray& indexes);
};

// ---- Interface, object and event lists

struct IQblBaseInterfaceList : IQblDataList {
    TN_INTERFACE(IQblBaseInterfaceList, "{D82E648B-FBC2-44EA-8893-893A23D3876B}");
    virtual Rtl::Intf<Rtl::IInterface> FirstInterface() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetInterfaces(std::int32_t index) = 0;
    virtual std::int32_t IndexOfInterface(Rtl::IInterface* item) = 0;
    virtual Rtl::Intf<Rtl::IInterface> LastInterface() = 0;
    virtual std::int32_t RemoveInterface(Rtl::IInterface* item) = 0;
    virtual void SetInterfaces(std::int32_t index, Rtl::IInterface* item) = 0;
};

struct IQblInterfaceList : IQblBaseInterfaceList {
    TN_INTERFACE(IQblInterfaceList, "{523B9EDE-65F3-4121-AD94-7A3166F694E8}");
    virtual std::int32_t AddInterface(Rtl::IInterface* item) = 0;
    virtual bool GetStoreAsIUnknown() = 0;
    virtual void InsertInterface(std::int32_t index, Rtl::IInterface* item) = 0;
    virtual void SetStoreAsIUnknown(bool value) = 0;
};

// A data list whose items hold interface references. For every item that holds one, the list holds exactly one
// counted reference: taken when the item is created, given back before it is destroyed, moved with it.
class TCustomInterfaceList : public TCustomSortableDataList, public IQblBaseInterfaceList {
    TN_CLASS(TCustomInterfaceList, TCustomSortableDataList, IQblBaseInterfaceList)
    TN_FORWARD_IQBLDATALIST(TCustomSortableDataList)
public:
    bool EquivalentTo(IIntfPersistent* other) override { return TCustomSortableDataList::EquivalentTo(other); }
    // Publishes the same properties as TSortableDataList.
    static const Rtl::TPropertyTable& PublishedProperties();

    // The interface an item's bytes hold; this class cannot know and raises EDataListError.
    virtual Rtl::Intf<Rtl::IInterface> GetInterfaceFromData(const void* item);
    Rtl::Intf<Rtl::IInterface> GetInterfaces(std::int32_t index) override;
    void SetInterfaces(std::int32_t index, Rtl::IInterface* item) override = 0;
    // The interface of the item FindKey finds, none when there is none.
    virtual Rtl::Intf<Rtl::IInterface> FindInterface(const void* key);
    Rtl::Intf<Rtl::IInterface> FirstInterface() override;
    // This class cannot search and raises EDataListError.
    std::int32_t IndexOfInterface(Rtl::IInterface* item) override;
    Rtl::Intf<Rtl::IInterface> LastInterface() override;
    // The index the interface had, -1 when absent.
    std::int32_t RemoveInterface(Rtl::IInterface* item) override;

    void Move(std::int32_t fromIndex, std::int32_t toIndex) override;
    // Gives back the references of the own items, copies the source's items and takes a reference for each.
    void Assign(Rtl::TPersistent* source) override;

    void CreatedItem(std::int32_t index) override;
    void DestroyingItem(std::int32_t index) override;
    // Pointer items are sorted as they are, without buffers.
    bool DoSort() override;
    // An item is an object "Item" offering IQblStreamable; reading stores it as the list stores interfaces.
    void ReadItemFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::int32_t index,
                            std::uint16_t version) override;
    void WriteItemToStream(IQblStreamWriter* writer, Rtl::TObject* owner, std::int32_t index) override;
};

// A list of interface references, one reference per item. By default an interface is stored as its object's
// identity (the base interface), so that one object is one item whatever interface it was added through.
class TQblInterfaceList : public TCustomInterfaceList, public IQblInterfaceList {
    TN_CLASS(TQblInterfaceList, TCustomInterfaceList, IQblInterfaceList)
    TN_FORWARD_IQBLDATALIST(TCustomInterfaceList)
public:
    TQblInterfaceList();
    static const Rtl::TPropertyTable& PublishedProperties();

    void Assign(Rtl::TPersistent* source) override { TCustomInterfaceList::Assign(source); }
    bool EquivalentTo(IIntfPersistent* other) override { return TCustomInterfaceList::EquivalentTo(other); }
    void Move(std::int32_t fromIndex, std::int32_t toIndex) override { TCustomInterfaceList::Move(fromIndex, toIndex); }
    Rtl::Intf<Rtl::IInterface> FirstInterface() override { return TCustomInterfaceList::FirstInterface(); }
    Rtl::Intf<Rtl::IInterface> GetInterfaces(std::int32_t index) override {
        return TCustomInterfaceList::GetInterfaces(index);
    }
    Rtl::Intf<Rtl::IInterface> LastInterface() override { return TCustomInterfaceList::LastInterface(); }
    std::int32_t RemoveInterface(Rtl::IInterface* item) override { return TCustomInterfaceList::RemoveInterface(item); }

    // Under the default dupIgnore rule an object already present keeps its item; its index is returned.
    virtual std::int32_t AddInterface(Rtl::IInterface* item) override;
    virtual void InsertInterface(std::int32_t index, Rtl::IInterface* item) override;
    Rtl::Intf<Rtl::IInterface> GetInterfaceFromData(const void* item) override;
    void SetInterfaces(std::int32_t index, Rtl::IInterface* item) override;
    // The interface stored at the index without a reference taken (valid while the list holds it); a bad index
    // raises as GetData does. For walks that ask for every item often.
    Rtl::IInterface* StoredAt(std::int32_t index);
    std::int32_t IndexOfInterface(Rtl::IInterface* item) override;
    bool GetStoreAsIUnknown() override { return FStoreAsIUnknown; }
    // Items already stored are not converted.
    void SetStoreAsIUnknown(bool value) override { FStoreAsIUnknown = value; }

private:
    // The pointer an interface is stored and searched as; the reference keeps it alive meanwhile.
    Rtl::Intf<Rtl::IInterface> Convert(Rtl::IInterface* item);
    bool FStoreAsIUnknown = true;
};

// A data list of object references that may own (free) its objects.
class TBaseDataObjectList : public TSortableDataList {
    TN_CLASS(TBaseDataObjectList, TSortableDataList)
public:
    static const Rtl::TPropertyTable& PublishedProperties();

    virtual Rtl::TObject* GetObjects(std::int32_t index) = 0;
    // Stores the reference; the object stored before is not freed.
    virtual void SetObjects(std::int32_t index, Rtl::TObject* obj) = 0;

    // The object keeps living: only its place changes, whatever OwnsObjects says.
    void Move(std::int32_t fromIndex, std::int32_t toIndex) override;
    // Copies the references (not the objects), and OwnsObjects from another object list. A list and its copy
    // must not both own the same objects: the caller switches OwnsObjects off on one of them.
    void Assign(Rtl::TPersistent* source) override;

    // True: objects that leave by Delete, a shrinking SetCount, Clear or destruction are freed.
    bool OwnsObjects = true;

    // The base notification; then an owned object is freed and its item cleared.
    void DestroyingItem(std::int32_t index) override;
    bool DoSort() override;
    // Object lists are not streamed item by item: both raise EDataListError.
    void ReadItemFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::int32_t index,
                            std::uint16_t version) override;
    void WriteItemToStream(IQblStreamWriter* writer, Rtl::TObject* owner, std::int32_t index) override;

private:
    bool FMoving = false;
};

class TDataObjectList : public TBaseDataObjectList {
    TN_CLASS(TDataObjectList, TBaseDataObjectList)
public:
    TDataObjectList();
    Rtl::TObject* GetObjects(std::int32_t index) override;
    void SetObjects(std::int32_t index, Rtl::TObject* obj) override;
    std::int32_t AddObject(Rtl::TObject* obj);
};

class TPointerNode : public Rtl::TObject {
    TN_CLASS(TPointerNode, Rtl::TObject)
public:
    TPointerNode() = default;
    TPointerNode(std::int32_t key, void* data) : Key(key), Data(data) {}
    std::int32_t Key = 0;
    void* Data = nullptr;
};

// Nodes found by their integer key; the list owns them.
class TPointerList : public TDataObjectList {
    TN_CLASS(TPointerList, TDataObjectList)
public:
    TPointerList();
    // Nodes compare by key, so a node whose key is new is appended.
    std::int32_t Compare(const void* item1, const void* item2) override;
    std::int32_t AddPointer(TPointerNode* node);
    using TDataObjectList::IndexOfKey;
    // The first node with that key (by halves when sorted), -1 when none.
    std::int32_t IndexOfKey(std::int32_t key);

private:
    std::int32_t ComparePointerNodeKey(const void* item, const void* key);
};

// Two unsigned 32-bit values.
struct TEventInfo {
    std::uint32_t First = 0;
    std::uint32_t Second = 0;
};

// A list of event records, ordered by the second value and then the first.
class TQblEventList : public TSortableDataList {
    TN_CLASS(TQblEventList, TSortableDataList)
public:
    TQblEventList();
    std::int32_t Compare(const void* item1, const void* item2) override;
    std::int32_t CompareKey(const void* item, const void* key) override;
    TEventInfo GetItems(std::int32_t index);
    void SetItems(std::int32_t index, const TEventInfo& value);
};

// ---- Byte queues

struct IByteQueue : Rtl::IInterface {
    TN_INTERFACE(IByteQueue, "{67594C6D-9B96-481D-8E06-10576BCBB453}");
    virtual std::int32_t GetCapacity() = 0;
    virtual std::string GetAsString() = 0;
    virtual std::int32_t GetLength() = 0;
    // The first queued byte, null when the queue is empty.
    virtual std::uint8_t* GetHead() = 0;
    virtual void Dequeue(std::int32_t count) = 0;
    virtual std::uint8_t* Enqueue(const void* buffer, std::int32_t length) = 0;
    virtual void Insert(const void* buffer, std::int32_t length) = 0;
};

// A growable queue of bytes. Appending never reuses the room in front of the head; that room is reclaimed
// once the head has passed 512 bytes, so that a consumer taking small pieces causes few moves.
class TByteQueue : public TIntfPersistent, public IByteQueue {
    TN_CLASS(TByteQueue, TIntfPersistent, IByteQueue)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    TByteQueue() = default;

    // Appends length bytes from the buffer (a null buffer reserves them unwritten) and returns the address of
    // the first of them, valid until the queue next changes.
    std::uint8_t* Enqueue(const void* buffer, std::int32_t length) override;
    // Puts the bytes in front of the head.
    void Insert(const void* buffer, std::int32_t length) override;
    // Discards up to count bytes from the head.
    void Dequeue(std::int32_t count) override;
    // Copies up to count bytes from the head into the buffer and discards them; returns how many.
    std::int32_t Dequeue(void* buffer, std::int32_t count);
    TByteDynArray DequeueArray(std::int32_t count);
    // EDataListError "Queue is empty!" on an empty queue.
    std::uint8_t DequeueByte();
    // Copies up to count bytes from the head without removing them; returns how many.
    std::int32_t Peek(void* buffer, std::int32_t count);
    // The byte at that position from the head; EDataListError "Index out bounds (<index>)!" beyond the queue.
    std::uint8_t Peek(std::int32_t index);
    std::uint8_t* GetHead() override;
    std::string GetAsString() override;
    std::int32_t GetLength() override { return FLast - FHead + 1; }
    std::int32_t GetCapacity() override { return static_cast<std::int32_t>(FData.size()); }
    // EDataListError with the capacity message when n would cut queued bytes.
    void SetCapacity(std::int32_t n);
    void Clear() { Dequeue(GetLength()); }
    // Offset of the first queued byte in the storage.
    std::int32_t HeadOffset() const { return FHead; }

private:
    void Grow();
    void Discard(std::int32_t n);
    std::int32_t FHead = 0;
    std::int32_t FLast = -1;
    TByteDynArray FData;
};

// A byte queue behind a lock, shared between threads. Several operations that must run as one step (peek then
// dequeue, or filling the bytes Enqueue reserved) take Lock/Unlock around them; the lock is re-entrant.
class TTSByteQueue : public Rtl::TObject {
    TN_CLASS(TTSByteQueue, Rtl::TObject)
public:
    TTSByteQueue();
    ~TTSByteQueue() override;

    TByteQueue* Lock();
    void Unlock();
    // The address is only good to a caller that holds Lock around the call and its use.
    std::uint8_t* Enqueue(const void* buffer, std::int32_t length);
    void Insert(const void* buffer, std::int32_t length);
    void Dequeue(std::int32_t count);
    void Clear();
    std::int32_t GetCount();
    bool IsEmpty() { return GetCount() == 0; }

private:
    std::recursive_mutex FLock;
    TByteQueue* FQueue;
};

// ---- Interface queues and the stack

struct IQblStack : IIntfPersistent {
    TN_INTERFACE(IQblStack, "{36C7D3F1-87C6-4F5E-B518-7FDEF98882D2}");
    virtual void Clear() = 0;
    virtual std::int32_t GetCapacity() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetItems(std::int32_t index) = 0;
    virtual Rtl::Intf<Rtl::IInterface> Pop() = 0;
    virtual std::int32_t Push(Rtl::IInterface* item) = 0;
    virtual void SetCapacity(std::int32_t value) = 0;
    virtual Rtl::Intf<Rtl::IInterface> Top() = 0;
};

// A stack of interface references over the platform's locked interface list: item 0 is the bottom.
class TQblStack : public TIntfPersistent, public IQblStack {
    TN_CLASS(TQblStack, TIntfPersistent, IQblStack)
    TN_FORWARD_IINTFPERSISTENT(TIntfPersistent)
public:
    TQblStack();
    void Assign(Rtl::TPersistent* source) override { TIntfPersistent::Assign(source); }
    bool EquivalentTo(IIntfPersistent* other) override { return TIntfPersistent::EquivalentTo(other); }
    ~TQblStack() override;

    virtual void Clear() override;
    std::int32_t GetCapacity() override;
    std::int32_t GetCount() override;
    // Counted from the bottom.
    Rtl::Intf<Rtl::IInterface> GetItems(std::int32_t index) override;
    // The top item, removed; the list's index error on an empty stack.
    Rtl::Intf<Rtl::IInterface> Pop() override;
    std::int32_t Push(Rtl::IInterface* item) override;
    void SetCapacity(std::int32_t value) override;
    // The top item, none on an empty stack.
    Rtl::Intf<Rtl::IInterface> Top() override;

private:
    Rtl::TInterfaceList* FList;
};

// A growable ring of interface references, oldest first. Items are held as their objects' identities (the base
// interface): a caller asks what it dequeues for the interface it needs. One thread at a time.
class TIntfArrayQueue : public Rtl::TObject {
    TN_CLASS(TIntfArrayQueue, Rtl::TObject)
public:
    explicit TIntfArrayQueue(std::int32_t capacity = 0);
    ~TIntfArrayQueue() override;

    void Enqueue(Rtl::IInterface* item);
    // The oldest item, removed. Raises Rtl::Exception "Queue is empty!\r\nMethod: Dequeue" on an empty queue.
    Rtl::Intf<Rtl::IInterface> Dequeue();
    // -1: the oldest item; -2: the slot the next Enqueue fills; another index: the slot that many places from the
    // oldest (not checked against the count). Raises "Queue is empty!\r\nMethod: Peek" on an empty queue.
    Rtl::Intf<Rtl::IInterface> Peek(std::int32_t index = -1);
    // Whether one of the queued items is the same object.
    bool Contains(Rtl::IInterface* item);
    bool IsEmpty() const { return FCount == 0; }
    void Clear();

    std::int32_t GetCount() const { return FCount; }
    std::int32_t GetCapacity();
    // The ring's size becomes value, or 16 for a value below 2. Only for an empty queue: EDataListError else.
    void SetCapacity(std::int32_t value);
    std::int32_t IndexOfHead() const { return FHead; }
    std::int32_t IndexOfTail() const { return FTail; }

private:
    void Grow();
    std::int32_t FCount = 0;
    std::int32_t FHead = 0;
    TQblInterfaceList* FRing;
    std::int32_t FTail = 0;
};

// An interface queue behind a re-entrant lock, shared between threads. Several operations that must run as one
// step take LockList/UnlockList around them.
class TTSIntfArrayQueue : public Rtl::TObject {
    TN_CLASS(TTSIntfArrayQueue, Rtl::TObject)
public:
    explicit TTSIntfArrayQueue(std::int32_t capacity = 0);
    ~TTSIntfArrayQueue() override;

    TIntfArrayQueue* LockList();
    void UnlockList();
    void Enqueue(Rtl::IInterface* item);
    Rtl::Intf<Rtl::IInterface> Dequeue();
    Rtl::Intf<Rtl::IInterface> Peek(std::int32_t index = -1);
    void Clear();
    std::int32_t GetCount();
    bool IsEmpty() { return GetCount() == 0; }
    // Swaps in another queue under the lock and hands the previous one to the caller, who then owns it (so a
    // consumer can drain it without holding the lock). Null changes nothing and returns null.
    TIntfArrayQueue* ReplaceQueue(TIntfArrayQueue* newQueue);

private:
    std::recursive_mutex FLock;
    TIntfArrayQueue* FQueue;
};

} // namespace BaseRuntime
