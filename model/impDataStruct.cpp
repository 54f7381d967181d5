/*
 * Orders and searches three containers through Compare and CompareKey overrides that work on
 * untyped element pointers. Compare ranks two stored elements and CompareKey ranks an element
 * against a search key; both must agree on the leading criterion, or a search in a sorted list
 * goes astray. The pair lists hold interface references, so a comparison first gets the pair back
 * out of the element data.
 */
#include "model/impDataStruct.h"

#include "model/uZDutils.h"
#include "platform/rtl/Classes.h"

#include <cstring>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {
double ReadDouble(const void* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
std::int32_t ReadInt32(const void* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Comparing instead of subtracting keeps extreme integers from overflowing: -2147483648 against 1
// gives -1.
template <class T>
int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

// ---- Doubles

TDoubleList::TDoubleList() {
    SetDataSize(sizeof(double));
    SetDuplicates(Rtl::dupAccept);
}

// 1000 and 1000.5 differ by about 0.0005 of their size and compare as 0, while 1000 and 1002 give
// -1. The tolerance test has to come first, because the second return has no equal case.
std::int32_t TDoubleList::Compare(const void* item1, const void* item2) {
    const double a = ReadDouble(item1), b = ReadDouble(item2);
    if (uZDutils::IsAlmostEqual(a, b, 0.001)) return 0;
    return a >= b ? 1 : -1;
}

std::int32_t TDoubleList::CompareKey(const void* item, const void* key) { return Compare(item, key); }

double TDoubleList::GetItems(std::int32_t index) {
    double v = 0;
    Get(index, &v);
    return v;
}

std::vector<double> TDoubleList::GetAsArray() {
    std::vector<double> values;
    for (std::int32_t i = 0; i < GetCount(); ++i) values.push_back(GetItems(i));
    return values;
}

// ---- Integer pairs

TIntegerPairList::TIntegerPairList() { SetDuplicates(Rtl::dupAccept); }

std::int32_t TIntegerPairList::Compare(const void* item1, const void* item2) {
    Intf<IIntegerPair> p = Rtl::Supports<IIntegerPair>(GetInterfaceFromData(item1));
    Intf<IIntegerPair> q = Rtl::Supports<IIntegerPair>(GetInterfaceFromData(item2));
    const int byX = Order(p->GetX(), q->GetX());
    return byX != 0 ? byX : Order(p->GetY(), q->GetY());
}

// The key points to a bare 32-bit X, not to a pair, so Y takes no part: key 2 matches (2, 5) as
// well as (2, 7).
std::int32_t TIntegerPairList::CompareKey(const void* item, const void* key) {
    Intf<IIntegerPair> p = Rtl::Supports<IIntegerPair>(GetInterfaceFromData(item));
    return Order(p->GetX(), ReadInt32(key));
}

Intf<IIntegerPair> TIntegerPairList::GetItems(std::int32_t index) {
    return Rtl::Supports<IIntegerPair>(GetInterfaces(index));
}

std::int32_t TIntegerPairList::AddPair(std::int32_t x, std::int32_t y) {
    // The local reference keeps the new pair alive until the list has taken it.
    Intf<IIntegerPair> pair(Rtl::New<TIntegerPair>(x, y));
    return AddInterface(pair.get());
}

// ---- Number-text pairs

TDoubleStringPairList::TDoubleStringPairList() { SetDuplicates(Rtl::dupAccept); }

std::int32_t TDoubleStringPairList::Compare(const void* item1, const void* item2) {
    Intf<IDoubleStringPair> p = Rtl::Supports<IDoubleStringPair>(GetInterfaceFromData(item1));
    Intf<IDoubleStringPair> q = Rtl::Supports<IDoubleStringPair>(GetInterfaceFromData(item2));
    const int byValue = Order(p->GetDouble(), q->GetDouble());
    if (byValue != 0) return byValue;
    const int byText = Rtl::CompareText(p->GetString(), q->GetString());
    return byText < 0 ? -1 : (byText > 0 ? 1 : 0);
}

std::int32_t TDoubleStringPairList::CompareKey(const void* item, const void* key) {
    Intf<IDoubleStringPair> p = Rtl::Supports<IDoubleStringPair>(GetInterfaceFromData(item));
    return Order(p->GetDouble(), static_cast<double>(ReadInt32(key)));
}

Intf<IDoubleStringPair> TDoubleStringPairList::GetPair(std::int32_t index) {
    return Rtl::Supports<IDoubleStringPair>(GetInterfaces(index));
}

std::int32_t TDoubleStringPairList::AddPair(double value, const std::string& text) {
    Intf<IDoubleStringPair> pair(Rtl::New<TDoubleStringPair>(value, text));
    return AddInterface(pair.get());
}

} // namespace BaseModel
