/*
 * Declares three list types together with the interfaces through which callers use them. The list
 * of doubles stores raw values, whereas the two pair lists store references to small pair objects
 * that AddPair creates. Storage, sorting and searching come from the base lists; the classes here
 * supply the ordering through Compare and CompareKey and add typed access on top. Callers of a
 * pair list read a pair back by index and get an interface reference, not a copy of the numbers.
 */
#pragma once
// Small containers of the analyses: a list of doubles whose search tolerates small differences, a list of
// integer pairs and a list of (number, text) pairs, each sortable with its own ordering.

#include "foundation/base/objects/QblDataList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

struct IDoubleList : BaseRuntime::IQblDataList {
    TN_INTERFACE(IDoubleList, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000031}");
    // Returns a snapshot in list order; changing the vector does not change the list.
    virtual std::vector<double> GetAsArray() = 0;
    virtual double GetItems(std::int32_t index) = 0;
    virtual bool GetSorted() = 0;
    virtual void SetItems(std::int32_t index, double value) = 0;
    virtual void SetSorted(bool value) = 0;
    virtual std::int32_t AddDouble(double value) = 0;
    // Finds a value by the list's tolerant comparison, so the element at the returned index may
    // differ slightly from the value asked for. Read it back with GetItems if the exact number
    // matters.
    virtual std::int32_t IndexOfDouble(double value) = 0;
};

struct IIntegerPair : Rtl::IInterface {
    TN_INTERFACE(IIntegerPair, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000032}");
    virtual std::int32_t GetX() = 0;
    virtual std::int32_t GetY() = 0;
};

// The list's IQblInterfaceList is asked of the same object.
struct IIntegerPairList : Rtl::IInterface {
    TN_INTERFACE(IIntegerPairList, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000033}");
    // Counts under a name of its own because this interface does not derive from the general list
    // interface.
    virtual std::int32_t GetPairCount() = 0;
    virtual Rtl::Intf<IIntegerPair> GetItems(std::int32_t index) = 0;
    virtual void SetItems(std::int32_t index, IIntegerPair* pair) = 0;
    virtual std::int32_t AddPair(std::int32_t x, std::int32_t y) = 0;
    virtual void Sort() = 0;
};

struct IDoubleStringPair : Rtl::IInterface {
    TN_INTERFACE(IDoubleStringPair, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000034}");
    virtual double GetDouble() = 0;
    virtual std::string GetString() = 0;
};

// The list's IQblInterfaceList is asked of the same object.
struct IDoubleStringPairList : Rtl::IInterface {
    TN_INTERFACE(IDoubleStringPairList, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000035}");
    virtual std::int32_t GetPairCount() = 0;
    virtual Rtl::Intf<IDoubleStringPair> GetPair(std::int32_t index) = 0;
    // Sorting is offered here as a state to switch on, whereas IIntegerPairList offers a one-time
    // Sort.
    virtual bool GetSorted() = 0;
    virtual void SetSorted(bool value) = 0;
    virtual std::int32_t AddPair(double value, const std::string& text) = 0;
};

// Doubles within a relative 0.001 of each other (the denominator at least 1) count as the same value.
class TDoubleList : public BaseRuntime::TSortableDataList, public IDoubleList {
    TN_CLASS(TDoubleList, BaseRuntime::TSortableDataList, IDoubleList)
    TN_FORWARD_IQBLDATALIST(BaseRuntime::TSortableDataList)
public:
    TDoubleList();
    // The qualified calls here and below are needed: the plain name would resolve to this override
    // and recurse without end.
    void Assign(Rtl::TPersistent* source) override { TSortableDataList::Assign(source); }
    void Move(std::int32_t fromIndex, std::int32_t toIndex) override { TSortableDataList::Move(fromIndex, toIndex); }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override { return TSortableDataList::EquivalentTo(other); }

    std::int32_t Compare(const void* item1, const void* item2) override;
    // The key is a pointer to a double, laid out like an element, so it can go through the same
    // Compare.
    std::int32_t CompareKey(const void* item, const void* key) override;

    std::vector<double> GetAsArray() override;
    double GetItems(std::int32_t index) override;
    bool GetSorted() override { return TSortableDataList::GetSorted(); }
    void SetItems(std::int32_t index, double value) override { Put(index, &value); }
    void SetSorted(bool value) override { TSortableDataList::SetSorted(value); }
    // Hands over the address of the parameter, which is valid just for the duration of the call.
    std::int32_t AddDouble(double value) override { return Add(&value); }
    std::int32_t IndexOfDouble(double value) override { return IndexOf(&value); }
};

class TIntegerPair : public BaseRuntime::TIntfPersistent, public IIntegerPair {
    TN_CLASS(TIntegerPair, BaseRuntime::TIntfPersistent, IIntegerPair)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    // The defaults make a pair of (0, 0) when no arguments are given.
    TIntegerPair(std::int32_t x = 0, std::int32_t y = 0) : FX(x), FY(y) {}
    std::int32_t GetX() override { return FX; }
    std::int32_t GetY() override { return FY; }

private:
    // Set by the constructor and not changed by any method of this class, so a pair keeps its
    // place in the order. To change an entry, put a new pair in its place with SetItems.
    std::int32_t FX, FY;
};

class TIntegerPairList : public BaseRuntime::TQblInterfaceList, public IIntegerPairList {
    TN_CLASS(TIntegerPairList, BaseRuntime::TQblInterfaceList, IIntegerPairList)
    TN_FORWARD_IINTERFACE(BaseRuntime::TQblInterfaceList)
public:
    TIntegerPairList();
    // X ascending, then Y ascending; the key is an X.
    std::int32_t Compare(const void* item1, const void* item2) override;
    // Ranks by X alone. This agrees with Compare, which looks at X first, so pairs with the same X
    // stand next to each other in a sorted list and all match the same key.
    std::int32_t CompareKey(const void* item, const void* key) override;

    std::int32_t GetPairCount() override { return GetCount(); }
    Rtl::Intf<IIntegerPair> GetItems(std::int32_t index) override;
    void SetItems(std::int32_t index, IIntegerPair* pair) override { SetInterfaces(index, pair); }
    std::int32_t AddPair(std::int32_t x, std::int32_t y) override;
    void Sort() override { TQblInterfaceList::Sort(); }
};

class TDoubleStringPair : public BaseRuntime::TIntfPersistent, public IDoubleStringPair {
    TN_CLASS(TDoubleStringPair, BaseRuntime::TIntfPersistent, IDoubleStringPair)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    // The text is taken by value and moved into the field, which saves a copy when the caller
    // passes a temporary.
    TDoubleStringPair(double value = 0, std::string text = {}) : FDouble(value), FString(std::move(text)) {}
    double GetDouble() override { return FDouble; }
    std::string GetString() override { return FString; }

private:
    double FDouble;
    std::string FString;
};

class TDoubleStringPairList : public BaseRuntime::TQblInterfaceList, public IDoubleStringPairList {
    TN_CLASS(TDoubleStringPairList, BaseRuntime::TQblInterfaceList, IDoubleStringPairList)
    TN_FORWARD_IINTERFACE(BaseRuntime::TQblInterfaceList)
public:
    TDoubleStringPairList();
    // The numbers exactly, then the texts without regard to case; the key is a 32-bit integer.
    std::int32_t Compare(const void* item1, const void* item2) override;
    // The key must point to a 32-bit integer; passing the address of a double would have its first
    // four bytes read as the number.
    std::int32_t CompareKey(const void* item, const void* key) override;

    std::int32_t GetPairCount() override { return GetCount(); }
    Rtl::Intf<IDoubleStringPair> GetPair(std::int32_t index) override;
    bool GetSorted() override { return TQblInterfaceList::GetSorted(); }
    void SetSorted(bool value) override { TQblInterfaceList::SetSorted(value); }
    std::int32_t AddPair(double value, const std::string& text) override;
};

} // namespace BaseModel
