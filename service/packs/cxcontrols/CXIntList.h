#pragma once
// Unit CXIntList: the pack's list of 32-bit integers with an optional allowed range (none while Min = Max),
// kept with its owner's form as the values "Min", "Max" and "Integers" (a list of integers). A class of its own,
// not the framework's integer list.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CXControls {

TN_DECLARE_EXCEPTION(EOutOfRange, Rtl::EListError);

class TIntegerList : public Rtl::TPersistent {
    TN_CLASS(TIntegerList, Rtl::TPersistent)
public:
    TIntegerList() = default;
    ~TIntegerList() override;

    void DefineProperties(Rtl::TFiler* filer) override;
    // From another integer list: its values (not its range); other sources as the base class says.
    void Assign(Rtl::TPersistent* source) override;

    // A bad index raises EListError "List index out of bounds (<index>)".
    virtual std::int32_t GetItem(int index) const;
    // A value outside Min..Max (while Min <> Max) raises EOutOfRange "Value must be within <Min>..<Max>".
    virtual void SetItem(int index, std::int32_t value);
    virtual int Add(std::int32_t value);
    virtual void AddIntegers(const TIntegerList* other);
    virtual void Clear();
    virtual void Delete(int index);
    virtual void Exchange(int i, int j);
    virtual int IndexOf(std::int32_t value) const;
    virtual void Insert(int index, std::int32_t value);
    virtual void Move(int from, int to);
    virtual void Sort();

    int GetCount() const { return static_cast<int>(FItems.size()); }
    int Count() const { return GetCount(); }
    std::int32_t operator[](int index) const { return GetItem(index); }
    std::int32_t Min() const { return FMin; }
    std::int32_t Max() const { return FMax; }
    void SetMin(std::int32_t value);
    void SetMax(std::int32_t value);
    bool Equals(const TIntegerList* other) const;
    // "1, 2, 3".
    std::string GetCommaText() const;
    void QuickSort(int l, int r);

private:
    void CheckIndex(int index) const;
    void CheckRange(std::int32_t value) const;
    // Each value in a cell of its own, so that exchanges move cells.
    std::vector<std::unique_ptr<std::int32_t>> FItems;
    std::int32_t FMin = 0;
    std::int32_t FMax = 0;
};

} // namespace CXControls
