#pragma once
// Lists of object references: a growable list that may own (free) its objects, and a list that can keep itself
// sorted with binary search by a comparison of two objects or of an object with a key.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseRuntime {

// The errors of the object lists (index, count and capacity checks).
TN_DECLARE_EXCEPTION(EListError, Rtl::Exception);

// The largest count and capacity of a list.
inline constexpr std::int32_t MaxListSize = 134217727; // 0x7FFFFFF

class TBaseObjectList;

// Called for each item by Iterate: returning false stops there and makes that item the result.
using TObjectIterateFunc = bool (*)(TBaseObjectList* list, Rtl::TObject* item, void* data);
// Orders two objects: negative, 0, positive for less, equal, greater.
using TCompareObject = Rtl::TMethod<std::int32_t(Rtl::TObject* a, Rtl::TObject* b)>;
// Orders an object against a key whose type the list's owner and its comparison agree on.
using TCompareKey = Rtl::TMethod<std::int32_t(Rtl::TObject* item, const void* key)>;

class TBaseObjectList : public Rtl::TPersistent {
    TN_CLASS(TBaseObjectList, Rtl::TPersistent)
public:
    TBaseObjectList() = default;
    ~TBaseObjectList() override;
    // Clears the list (freeing owned objects) while the object is still whole, so overrides are seen.
    void BeforeDestruction() override;

    // Frees the item (when not null) and stores null in its place.
    virtual void FreeItem(std::int32_t index);
    virtual Rtl::TObject* Get(std::int32_t index);
    // Raises the capacity by 4 up to 8, by 16 up to 64, by a quarter above.
    virtual void Grow();
    // Stores without freeing the object that was there.
    virtual void Put(std::int32_t index, Rtl::TObject* obj);
    // Appends; returns the new item's index.
    virtual std::int32_t Add(Rtl::TObject* obj);
    virtual void Clear();
    // Frees the item when the list owns its objects, then unlinks it.
    virtual void Delete(std::int32_t index);
    // Raises EListError with the message formatted with data.
    virtual void Error(const std::string& message, std::int32_t data);
    // The first index holding this very object, -1 when none.
    virtual std::int32_t IndexOf(Rtl::TObject* obj);
    virtual void Insert(std::int32_t index, Rtl::TObject* obj);

    void Exchange(std::int32_t index1, std::int32_t index2);
    TBaseObjectList* Expand();
    Rtl::TObject* First();
    Rtl::TObject* Last();
    // The first item for which the callback returns false, null when there is none.
    Rtl::TObject* Iterate(TObjectIterateFunc callback, void* data);
    // Takes the item out (without freeing it) and puts it back at newIndex.
    void Move(std::int32_t curIndex, std::int32_t newIndex);
    // Deletes every null entry.
    void Pack();
    // Deletes the object (IndexOf, then Delete); returns its index or -1.
    std::int32_t Remove(Rtl::TObject* obj);
    void SetCapacity(std::int32_t newCapacity);
    // Owned objects beyond the new count are freed first; new entries are null.
    void SetCount(std::int32_t newCount);
    // Removes the entry without freeing the object.
    void Unlink(std::int32_t index);
    // Unlinks the object (IndexOf, then Unlink); returns its index or -1.
    std::int32_t UnlinkObject(Rtl::TObject* obj);

    std::int32_t Count() const { return FCount; }
    std::int32_t Capacity() const { return FCapacity; }
    Rtl::TObject* Items(std::int32_t index) { return Get(index); }

    // True: the list frees the objects it deletes, clears or drops.
    bool OwnsObjects = true;

protected:
    // Error that does not return even when an override of Error does.
    [[noreturn]] void RaiseError(const char* message, std::int32_t data);
    void CheckIndex(std::int32_t index);

private:
    std::vector<Rtl::TObject*> FItems; // capacity entries
    std::int32_t FCount = 0;
    std::int32_t FCapacity = 0;
};

// A list of objects that keeps an order when Sorted: Add inserts in order and IndexOf searches by halves.
// Equal items are allowed and found leftmost.
class TSortableList : public TBaseObjectList {
    TN_CLASS(TSortableList, TBaseObjectList)
public:
    // Switching on sorts first (which does nothing without CompareFunc); then the flag is set.
    virtual void SetSorted(bool value);
    // Binary search with CompareFunc(item, obj): index is the first position whose item is not less than obj.
    // Raises EAssertionFailed when CompareFunc is not assigned.
    virtual bool Find(Rtl::TObject* obj, std::int32_t& index);
    // The same search with CompareToKey(item, key); index is -1 when nothing equal is found.
    virtual bool FindKey(const void* key, std::int32_t& index);
    // The item found by FindKey, or null.
    virtual Rtl::TObject* FindKeyObject(const void* key);
    // When sorted, inserts in front of the first equal item; otherwise appends.
    std::int32_t Add(Rtl::TObject* obj) override;
    // When sorted and found, the index of the first equal item (maybe another object); otherwise the linear
    // search for this very object.
    std::int32_t IndexOf(Rtl::TObject* obj) override;
    // Quicksort by CompareFunc (not stable); nothing without items or without CompareFunc.
    void Sort();

    bool Sorted() const { return FSorted; }

    TCompareObject CompareFunc;
    TCompareKey CompareToKey;

private:
    void QuickSort(std::int32_t l, std::int32_t r);
    bool FSorted = false;
};

} // namespace BaseRuntime
