/*
 * Keeps a list of 32-bit integers and raises an exception for a bad index or for a value outside
 * the allowed range. Add, AddIntegers and Assign end in Insert, so the range check there and in
 * SetItem guards the values that enter. Setting a new bound first checks the values already held,
 * so contents and range keep agreeing. Streaming defines the bounds ahead of the values, which
 * then pass through the same checks.
 */
#include "service/packs/cxcontrols/CXIntList.h"

#include "platform/core/Format.h"
#include "platform/rtl/Filer.h"

namespace CXControls {

TIntegerList::~TIntegerList() { Clear(); }

void TIntegerList::DefineProperties(Rtl::TFiler* filer) {
    filer->DefineProperty(
        "Min", [this](Rtl::TReader& r) { SetMin(r.ReadInteger()); },
        [this](Rtl::TWriter& w) { w.WriteInteger(FMin); }, FMin != 0);
    filer->DefineProperty(
        "Max", [this](Rtl::TReader& r) { SetMax(r.ReadInteger()); },
        [this](Rtl::TWriter& w) { w.WriteInteger(FMax); }, FMax != 0);
    // With an ancestor the values are written when they differ from its own, even if this list is
    // empty: the reader clears the list first, so an empty list can replace inherited values.
    bool hasData;
    if (filer->Ancestor)
        hasData = !filer->Ancestor->Is<TIntegerList>() || !Equals(static_cast<TIntegerList*>(filer->Ancestor));
    else
        hasData = GetCount() > 0;
    filer->DefineProperty(
        "Integers",
        [this](Rtl::TReader& r) {
            Clear();
            r.ReadListBegin();
            while (!r.EndOfList()) Add(r.ReadInteger());
            r.ReadListEnd();
        },
        [this](Rtl::TWriter& w) {
            w.WriteListBegin();
            for (const auto& cell : FItems) w.WriteInteger(*cell);
            w.WriteListEnd();
        },
        hasData);
}

void TIntegerList::Assign(Rtl::TPersistent* source) {
    if (source && source->Is<TIntegerList>()) {
        Clear();
        // The values pass through Add and so through this list's own range; one outside it raises
        // EOutOfRange with the earlier values already in place.
        AddIntegers(static_cast<TIntegerList*>(source));
        return;
    }
    Rtl::TPersistent::Assign(source);
}

void TIntegerList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
}

void TIntegerList::CheckRange(std::int32_t value) const {
    // Equal bounds mean no limit, so a range that admits exactly one value cannot be set.
    if (FMin != FMax && (value < FMin || value > FMax))
        throw EOutOfRange(Core::Format("Value must be within %d..%d", {FMin, FMax}));
}

std::int32_t TIntegerList::GetItem(int index) const {
    CheckIndex(index);
    return *FItems[static_cast<std::size_t>(index)];
}

void TIntegerList::SetItem(int index, std::int32_t value) {
    CheckRange(value);
    CheckIndex(index);
    *FItems[static_cast<std::size_t>(index)] = value;
}

int TIntegerList::Add(std::int32_t value) {
    const int at = GetCount();
    Insert(at, value);
    return at;
}

void TIntegerList::AddIntegers(const TIntegerList* other) {
    for (int i = 0; i < other->GetCount(); ++i) Add(other->GetItem(i));
}

void TIntegerList::Clear() { FItems.clear(); }

void TIntegerList::Delete(int index) {
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

void TIntegerList::Exchange(int i, int j) {
    CheckIndex(i);
    CheckIndex(j);
    std::swap(FItems[static_cast<std::size_t>(i)], FItems[static_cast<std::size_t>(j)]);
}

int TIntegerList::IndexOf(std::int32_t value) const {
    for (int i = 0; i < GetCount(); ++i)
        if (*FItems[static_cast<std::size_t>(i)] == value) return i;
    return -1;
}

void TIntegerList::Insert(int index, std::int32_t value) {
    CheckRange(value);
    if (index < 0 || index > GetCount()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    FItems.insert(FItems.begin() + index, std::make_unique<std::int32_t>(value));
}

void TIntegerList::Move(int from, int to) {
    if (from == to) return;
    CheckIndex(from);
    CheckIndex(to);
    // The target is the index in the finished list, since the cell is taken out first: moving 0 to
    // 2 in a, b, c, d gives b, c, a, d.
    auto cell = std::move(FItems[static_cast<std::size_t>(from)]);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(cell));
}

void TIntegerList::Sort() {
    if (GetCount() > 1) QuickSort(0, GetCount() - 1);
}

// Sorts l..r in place and needs at least one element, which Sort sees to. The pivot is copied as a
// value because its cell may move: 3, 1, 2 has pivot 1, the first swap gives 1, 3, 2, and then
// 1..2 is left to sort.
void TIntegerList::QuickSort(int l, int r) {
    const std::int32_t pivot = *FItems[static_cast<std::size_t>((l + r) / 2)];
    int i = l, j = r;
    auto at = [this](int k) { return *FItems[static_cast<std::size_t>(k)]; };
    do {
        while (at(i) < pivot) ++i;
        while (at(j) > pivot) --j;
        if (i <= j) {
            std::swap(FItems[static_cast<std::size_t>(i)], FItems[static_cast<std::size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (j > l) QuickSort(l, j);
    if (i < r) QuickSort(i, r);
}

void TIntegerList::SetMin(std::int32_t value) {
    if (value == FMin) return;
    for (const auto& cell : FItems)
        if (*cell < value)
            throw EOutOfRange(Core::Format("Unable to set new minimum value.\rList contains values below %d", {value}));
    FMin = value;
    // A minimum above the maximum pulls the maximum up, which leaves the range off until SetMax:
    // from 0 and 0, SetMin(5) gives 5 and 5, and SetMax(10) then gives 5..10.
    if (value > FMax) FMax = value;
}

void TIntegerList::SetMax(std::int32_t value) {
    if (value == FMax) return;
    for (const auto& cell : FItems)
        if (*cell > value)
            throw EOutOfRange(Core::Format("Unable to set new maximum value.\rList contains values above %d", {value}));
    FMax = value;
    if (value < FMin) FMin = value;
}

bool TIntegerList::Equals(const TIntegerList* other) const {
    if (!other || other->GetCount() != GetCount()) return false;
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i) != other->GetItem(i)) return false;
    return true;
}

std::string TIntegerList::GetCommaText() const {
    std::string r;
    for (int i = 0; i < GetCount(); ++i)
        r = i == 0 ? Core::Format("%d", {GetItem(i)}) : Core::Format("%s, %d", {r, GetItem(i)});
    return r;
}

} // namespace CXControls
