#pragma once
// The shared dynamic array types of the utility library and the routines that build, copy, search, sort and
// compare them; the CRC-32 of a byte buffer; the byte-order routines for single values; and the selector of the
// exception class that range errors of the library are raised with. The text routines of the same unit are in
// tcUtilFormat.h, the scalar routines in foundation/util/numerics/tcUtilScalar.h.

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace BaseRuntime {

// A reference-counted, zero-based, resizable array that keeps its length with its data. Copying a variable
// shares the storage (element writes are seen through every sharer); SetLength first gives the variable a
// storage of its own when it shares one. New elements are zero. Every element access is bounds-checked and
// raises Rtl::ERangeError outside 0..Length()-1.
template <class T>
class TtcDynArray {
public:
    using value_type = T;

    TtcDynArray() noexcept = default;
    TtcDynArray(std::initializer_list<T> items) { Assign(items.begin(), static_cast<std::ptrdiff_t>(items.size())); }
    // A new array holding a copy of the elements.
    static TtcDynArray FromSpan(std::span<const T> items) {
        TtcDynArray a;
        a.Assign(items.data(), static_cast<std::ptrdiff_t>(items.size()));
        return a;
    }

    std::int32_t Length() const noexcept { return FBlock ? FBlock->Length : 0; }
    std::int32_t High() const noexcept { return Length() - 1; }
    bool Empty() const noexcept { return Length() == 0; }

    // Resizes; a negative length raises Rtl::ERangeError. A shared storage is left to its other sharers.
    void SetLength(std::ptrdiff_t n) {
        if (n < 0 || n > INT32_MAX) throw Rtl::ERangeError(Rtl::Messages::RangeError);
        const auto len = static_cast<std::int32_t>(n);
        if (len == 0) {
            FBlock.reset();
            return;
        }
        if (FBlock && FBlock.use_count() == 1) {
            Block& b = *FBlock;
            if (len <= b.Capacity) {
                // Elements beyond the new end are cleared, so that growing again shows zeros.
                for (std::int32_t i = len; i < b.Length; ++i) b.Items[i] = T{};
                b.Length = len;
                return;
            }
            auto grown = NewBlock(std::max<std::int64_t>(len, std::int64_t(b.Capacity) * 3 / 2), len);
            for (std::int32_t i = 0; i < b.Length; ++i) grown->Items[i] = std::move(b.Items[i]);
            FBlock = std::move(grown);
            return;
        }
        auto own = NewBlock(len, len);
        for (std::int32_t i = 0, m = std::min(len, Length()); i < m; ++i) own->Items[i] = FBlock->Items[i];
        FBlock = std::move(own);
    }

    // A new array of its own with a copy of the elements.
    TtcDynArray Copy() const { return FromSpan(*this); }

    T& operator[](std::ptrdiff_t i) const {
        if (i < 0 || i >= Length()) throw Rtl::ERangeError(Rtl::Messages::RangeError);
        return FBlock->Items[i];
    }

    T* Data() const noexcept { return FBlock ? FBlock->Items.get() : nullptr; }
    T* begin() const noexcept { return Data(); }
    T* end() const noexcept { return Data() + Length(); }
    std::span<T> Span() const noexcept { return {Data(), static_cast<std::size_t>(Length())}; }
    operator std::span<const T>() const noexcept { return {Data(), static_cast<std::size_t>(Length())}; }

    // True when both variables share one storage (an empty array shares nothing).
    bool SharesWith(const TtcDynArray& other) const noexcept { return FBlock && FBlock == other.FBlock; }

private:
    struct Block {
        std::int32_t Length = 0;
        std::int32_t Capacity = 0;
        std::unique_ptr<T[]> Items;
    };
    static std::shared_ptr<Block> NewBlock(std::int64_t capacity, std::int32_t length) {
        auto b = std::make_shared<Block>();
        b->Items = std::make_unique<T[]>(static_cast<std::size_t>(capacity)); // value-initialised: zeros
        b->Capacity = static_cast<std::int32_t>(std::min<std::int64_t>(capacity, INT32_MAX));
        b->Length = length;
        return b;
    }
    void Assign(const T* items, std::ptrdiff_t n) {
        FBlock.reset();
        SetLength(n);
        for (std::ptrdiff_t i = 0; i < n; ++i) FBlock->Items[i] = items[i];
    }

    std::shared_ptr<Block> FBlock;
};

// The x87 80-bit extended real as stored in files and streams: 10 bytes, little-endian (64-bit significand
// with explicit integer bit, then 15-bit exponent and the sign), packed without padding.
struct TExtended {
    std::uint8_t Bytes[10] = {};

    static TExtended From(long double value);
    long double Value() const;
    friend bool operator==(const TExtended& a, const TExtended& b) {
        for (int i = 0; i < 10; ++i)
            if (a.Bytes[i] != b.Bytes[i]) return false;
        return true;
    }
};
static_assert(sizeof(TExtended) == 10 && alignof(TExtended) == 1);

using TtcBooleanArray = TtcDynArray<bool>;
using TtcByteArray = TtcDynArray<std::uint8_t>;
using TtcWordArray = TtcDynArray<std::uint16_t>;
using TtcIntegerArray = TtcDynArray<std::int32_t>;
using TtcLongWordArray = TtcDynArray<std::uint32_t>;
using TtcQuadArray = TtcDynArray<std::int64_t>;
using TtcDoubleArray = TtcDynArray<double>;
using TtcExtendedArray = TtcDynArray<TExtended>;
using TtcStringArray = TtcDynArray<std::string>;
// Matrices are arrays of rows (first index row, second column); each row has its own length and count.
using TtcFloatMatrix = TtcDynArray<TtcDoubleArray>;
using TtcIntegerMatrix = TtcDynArray<TtcIntegerArray>;
using TtcExtendedMatrix = TtcDynArray<TtcExtendedArray>;
using TtcBooleanMatrix = TtcDynArray<TtcBooleanArray>;
using TtcFloatCube = TtcDynArray<TtcFloatMatrix>; // plane, row, column

using TtcCharSet = std::bitset<256>;

enum TIndexSortComparison : std::uint8_t { iscLessThan, iscEqual, iscGreaterThan };
// Compares the caller's items at two indexes.
using TIndexSortFunction = TIndexSortComparison (*)(std::int32_t a, std::int32_t b);
using TIndexSortLessThanMethod = std::function<TIndexSortComparison(std::int32_t a, std::int32_t b)>;
// A bound method without arguments or result.
using Method = std::function<void()>;

// The base of the exceptions that unit tests have the library raise in place of the platform's.
class EtcCustomUnitTestException : public Rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EtcCustomUnitTestException"; }
};
TN_DECLARE_EXCEPTION(EtcUnitTest_RangeError, EtcCustomUnitTestException);

namespace tcUtil {

// ---- Range-error class

// Selects EtcUnitTest_RangeError (true) or the platform's ERangeError (false, the state at load) for the
// range errors of fSlice and Bind.
void UseTestExceptions(bool flag);
// Raises the selected range-error class with the message.
[[noreturn]] void RaiseSelectedRangeError(const std::string& message);

// ---- Creation, appending and copying

TtcDoubleArray CreateTtcFloatArray(std::span<const double> items);
TtcIntegerArray CreateTtcIntegerArray(std::span<const std::int32_t> items);
TtcBooleanArray CreateTtcBooleanArray(std::span<const bool> items);
// Rows x Cols, every element Value; a negative size raises Rtl::ERangeError.
TtcFloatMatrix CreateTtcFloatMatrix(std::int32_t rows, std::int32_t cols, double value);
// Dest becomes a new array with a copy of Source's elements.
void CopyArrayData(const TtcDoubleArray& source, TtcDoubleArray& dest);
void CopyArrayData(const TtcBooleanArray& source, TtcBooleanArray& dest);
void CopyArrayData(const TtcIntegerArray& source, TtcIntegerArray& dest);
// Count elements Start, Start+Step, ... (bytes modulo 256; integers with 32-bit wrap-around).
void FillSeq(TtcByteArray& a, std::int32_t start, std::int32_t step, std::int32_t count);
void FillSeq(TtcIntegerArray& a, std::int32_t start, std::int32_t step, std::int32_t count);
// A copy of the elements Start..Stop (both included); outside the array the selected range error.
TtcDoubleArray fSlice(std::span<const double> a, std::int32_t start, std::int32_t stop);

void Append(std::string& s, const std::string& text);
void Append(TtcBooleanArray& a, bool value);
void Append(TtcByteArray& a, std::uint8_t value);
void Append(TtcByteArray& a, const TtcByteArray& values);
void Append(TtcByteArray& a, std::span<const std::uint8_t> values);
void Append(TtcDoubleArray& a, double value);
void Append(TtcDoubleArray& a, std::span<const double> values);
void Append(TtcExtendedArray& a, long double value);
void Append(TtcFloatMatrix& m, const TtcDoubleArray& row); // the row is copied, not shared
void Append(TtcIntegerArray& a, std::int32_t value);
void Append(TtcQuadArray& a, std::int32_t value); // sign-extended
void Append(TtcStringArray& a, const std::string& value);
void Append(TtcStringArray& a, const TtcStringArray& values);

// ---- Searching and extremes

// On ascending A: the index of the first element not below X, clamped to 0..High (0 for an empty A or NaN X).
std::int32_t LowerBound(std::span<const double> a, double x);
// On ascending A: the index of the last element not above X, clamped to 0..High.
std::int32_t UpperBound(std::span<const double> a, double x);
// The first smallest and first largest element's indexes; -1 where none qualifies.
void MinMaxIndex(std::span<const double> a, std::int32_t& minIndex, std::int32_t& maxIndex);
std::int32_t MinIndex(std::span<const double> a);
std::int32_t MaxIndex(std::span<const double> a);
// Smallest and largest element, starting from +1.7e308 and -1.7e308.
void MinMaxVal(std::span<const double> a, double& minValue, double& maxValue);
double MinVal(std::span<const double> a);
double MaxVal(std::span<const double> a);
bool StringIn(const std::string& s, std::span<const std::string> a);
std::int32_t StringIndex(const std::string& s, std::span<const std::string> a);
bool IsEqual(std::span<const std::string> a, std::span<const std::string> b);

// ---- Sorting: ascending, in place, not stable

void QuickSort(TtcDoubleArray& a, std::int32_t threshold);
void QuickSort(TtcLongWordArray& a, std::int32_t threshold);
void QuickSort(TtcStringArray& a, std::int32_t threshold); // byte-wise, a proper prefix first
void HeapSort(TtcDoubleArray& a);
// Sorts A and makes every move on B alike; arrays of different lengths fail an assertion.
void PairedSort(TtcDoubleArray& a, TtcDoubleArray& b);
// A permutation of 0..Count-1 ordered by Compare; the caller's data is never touched.
TtcIntegerArray IndexSort(std::int32_t count, TIndexSortFunction compare, std::int32_t threshold);
TtcIntegerArray IndexSort(std::int32_t count, const TIndexSortLessThanMethod& compare, std::int32_t threshold);

// ---- Sets of sorted values and swapping

TtcLongWordArray Unique(const TtcLongWordArray& a);
TtcStringArray Unique(const TtcStringArray& a);
// The multiset intersection of two ascending sequences.
TtcLongWordArray Intersect(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b);

void Xchg(std::uint8_t& x, std::uint8_t& y) noexcept;
void Xchg(std::uint16_t& x, std::uint16_t& y) noexcept;
void Xchg(std::int32_t& x, std::int32_t& y) noexcept;
void Xchg(std::uint32_t& x, std::uint32_t& y) noexcept;
void Xchg(void*& x, void*& y) noexcept;
void Xchg(long double& x, long double& y) noexcept;
void Xchg(double& x, double& y) noexcept;
void Xchg(std::string& x, std::string& y) noexcept;

// ---- Memory

// 0 when the N bytes are equal (and for N <= 0); else -1 or 1 by the first differing byte (unsigned).
std::int32_t MemCmp(const void* p1, const void* p2, std::int32_t n);
// CRC-32/BZIP2 of the N bytes (0 for N = 0).
std::uint32_t CRC(const void* p, std::uint32_t n);

// ---- Byte order of single values: unconditional byte reversal (host to network order and back on the
// little-endian hosts the stored data comes from).

constexpr std::uint16_t Word2n(std::uint16_t w) noexcept { return static_cast<std::uint16_t>((w >> 8) | (w << 8)); }
constexpr std::uint16_t n2Word(std::uint16_t w) noexcept { return Word2n(w); }
constexpr std::uint32_t Long2N(std::uint32_t l) noexcept { return __builtin_bswap32(l); }
constexpr std::uint32_t N2Long(std::uint32_t l) noexcept { return Long2N(l); }
constexpr std::int64_t Quad2NN(std::int64_t q) noexcept {
    return static_cast<std::int64_t>(__builtin_bswap64(static_cast<std::uint64_t>(q)));
}
constexpr std::int64_t NN2Quad(std::int64_t q) noexcept { return Quad2NN(q); }

} // namespace tcUtil
} // namespace BaseRuntime
