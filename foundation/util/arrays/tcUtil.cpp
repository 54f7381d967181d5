/*
 * Implements the library's array routines, the byte form of the 80-bit extended real and a few
 * memory helpers. Building and appending go through SetLength, which gives a sharing variable its
 * own storage, whereas the sorts write through Data and so reorder the elements for every variable
 * sharing them. LowerBound and UpperBound refine the index found by one bisection; QuickSort,
 * PairedSort and IndexSort run one core through adapters that read, move and compare elements. The
 * bisection and the set routines rely on ascending input without checking it. The flag choosing
 * the range-error class is the one changeable state kept between calls.
 */
#include "foundation/util/arrays/tcUtil.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace BaseRuntime {

// ---- The extended real's byte form. Built from the parts of the value (frexp/ldexp), so that it gives the
// same bytes on hosts whose long double is not the x87 format.

TExtended TExtended::From(long double value) {
    // For 1.0, frexp gives 0.5 with e = 1, so biased is 16383 (0x3FFF) and the significand is 0.5
    // * 2^64 = 2^63; the bytes are seven 00, then 80 FF 3F. Zero enters no branch and keeps
    // significand and exponent 0, with its sign.
    TExtended r;
    std::uint64_t mant = 0;
    std::uint16_t exp = 0;
    const bool negative = std::signbit(value);
    if (std::isnan(value)) {
        exp = 0x7FFF;
        mant = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        exp = 0x7FFF;
        mant = 0x8000000000000000ull;
    } else if (value != 0) {
        int e = 0;
        const long double m = std::frexp(std::fabs(value), &e); // [0.5, 1)
        // One is taken off e because frexp's fraction lies in [0.5, 1), while the stored
        // significand counts as [1, 2).
        long biased = static_cast<long>(e) - 1 + 16383;
        if (biased >= 1) {
            const long double s = std::nearbyint(std::ldexp(m, 64));
            // A long double with more than 64 significant bits can round up to 2^64, which does
            // not fit. Half of that with the exponent raised by one is the same value.
            if (s >= std::ldexp(1.0L, 64)) {
                mant = 0x8000000000000000ull;
                ++biased;
            } else {
                mant = static_cast<std::uint64_t>(s);
            }
            // Too large for the format, perhaps only through the carry above: stored as infinity.
            if (biased >= 0x7FFF) {
                biased = 0x7FFF;
                mant = 0x8000000000000000ull;
            }
            exp = static_cast<std::uint16_t>(biased);
        } else {
            // Below the smallest normal: the significand is the value in units of 2^-16445.
            const long double s = std::nearbyint(std::ldexp(std::fabs(value), 16445));
            mant = static_cast<std::uint64_t>(s);
            // Rounding can reach 2^63 units, which is the smallest normal number and needs
            // exponent 1.
            if (mant & 0x8000000000000000ull) exp = 1;
        }
    }
    for (int i = 0; i < 8; ++i) r.Bytes[i] = static_cast<std::uint8_t>(mant >> (8 * i));
    const std::uint16_t se = static_cast<std::uint16_t>(exp | (negative ? 0x8000 : 0));
    r.Bytes[8] = static_cast<std::uint8_t>(se);
    r.Bytes[9] = static_cast<std::uint8_t>(se >> 8);
    return r;
}

long double TExtended::Value() const {
    std::uint64_t mant = 0;
    for (int i = 0; i < 8; ++i) mant |= std::uint64_t(Bytes[i]) << (8 * i);
    const std::uint16_t se = static_cast<std::uint16_t>(Bytes[8] | (Bytes[9] << 8));
    const int exp = se & 0x7FFF;
    const bool negative = (se & 0x8000) != 0;
    long double v;
    // The shift drops the explicit integer bit: if nothing else is set the value is infinity,
    // otherwise NaN. Exponent 0 scales like exponent 1. The -63 undoes reading the significand as
    // an integer, so 2^63 with exponent 16383 gives 1.
    if (exp == 0x7FFF)
        v = (mant << 1) == 0 ? HUGE_VALL : std::numeric_limits<long double>::quiet_NaN();
    else if (exp == 0)
        v = std::ldexp(static_cast<long double>(mant), 1 - 16383 - 63);
    else
        v = std::ldexp(static_cast<long double>(mant), exp - 16383 - 63);
    return negative ? -v : v;
}

namespace tcUtil {

// ---- Range-error class

namespace {
// Process-wide and atomic, so one thread may switch it while others raise errors.
std::atomic<bool> g_useTestExceptions{false};
} // namespace

void UseTestExceptions(bool flag) { g_useTestExceptions.store(flag); }

void RaiseSelectedRangeError(const std::string& message) {
    if (g_useTestExceptions.load()) throw EtcUnitTest_RangeError(message);
    throw Rtl::ERangeError(message);
}

// ---- Creation, appending and copying

TtcDoubleArray CreateTtcFloatArray(std::span<const double> items) { return TtcDoubleArray::FromSpan(items); }
TtcIntegerArray CreateTtcIntegerArray(std::span<const std::int32_t> items) {
    return TtcIntegerArray::FromSpan(items);
}
TtcBooleanArray CreateTtcBooleanArray(std::span<const bool> items) { return TtcBooleanArray::FromSpan(items); }

TtcFloatMatrix CreateTtcFloatMatrix(std::int32_t rows, std::int32_t cols, double value) {
    TtcFloatMatrix m;
    m.SetLength(rows);
    for (std::int32_t r = 0; r < rows; ++r) {
        // A fresh array for each row: the assignment to m[r] shares storage instead of copying it,
        // so a single filled row used throughout would show a write to one row in all of them.
        TtcDoubleArray row;
        row.SetLength(cols);
        for (double& x : row) x = value;
        m[r] = row;
    }
    return m;
}

// Copy is needed because plain assignment would make both variables share one storage.
void CopyArrayData(const TtcDoubleArray& source, TtcDoubleArray& dest) { dest = source.Copy(); }
void CopyArrayData(const TtcBooleanArray& source, TtcBooleanArray& dest) { dest = source.Copy(); }
void CopyArrayData(const TtcIntegerArray& source, TtcIntegerArray& dest) { dest = source.Copy(); }

void FillSeq(TtcByteArray& a, std::int32_t start, std::int32_t step, std::int32_t count) {
    a.SetLength(std::max(count, 0));
    // Counting in unsigned arithmetic makes wrap-around well defined where a signed sum could
    // overflow. Start 250, step 3 and count 4 give the bytes 250, 253, 0, 3.
    std::uint32_t v = static_cast<std::uint32_t>(start);
    for (std::uint8_t& x : a) {
        x = static_cast<std::uint8_t>(v);
        v += static_cast<std::uint32_t>(step);
    }
}

void FillSeq(TtcIntegerArray& a, std::int32_t start, std::int32_t step, std::int32_t count) {
    a.SetLength(std::max(count, 0));
    std::uint32_t v = static_cast<std::uint32_t>(start);
    for (std::int32_t& x : a) {
        x = static_cast<std::int32_t>(v);
        v += static_cast<std::uint32_t>(step);
    }
}

TtcDoubleArray fSlice(std::span<const double> a, std::int32_t start, std::int32_t stop) {
    const std::int64_t high = static_cast<std::int64_t>(a.size()) - 1;
    if (stop < start) RaiseSelectedRangeError("fSlice: Start > Stop");
    // Past both tests 0 <= start <= stop <= high holds, so stop - start + 1 is a valid length
    // (1..3 copies three elements). An empty array has high = -1 and raises for any arguments.
    if (start < 0 || stop > high)
        RaiseSelectedRangeError("fSlice: [" + std::to_string(start) + ".." + std::to_string(stop) +
                                "] is not in the range [0.." + std::to_string(high) + "].");
    return TtcDoubleArray::FromSpan(a.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(stop - start + 1)));
}

namespace {
template <class T, class U>
void AppendOne(TtcDynArray<T>& a, U&& value) {
    const std::int32_t n = a.Length();
    // Detaches A from other sharers before the write, so they keep their old length and contents.
    // The spare capacity SetLength adds when it regrows an unshared array keeps repeated appends
    // from copying every time.
    a.SetLength(n + 1);
    a[n] = std::forward<U>(value);
}
template <class T>
void AppendSpan(TtcDynArray<T>& a, std::span<const T> values) {
    if (values.empty()) return;
    // Copy first: the values may be a view of A itself, which the resize can move.
    std::vector<T> copy(values.begin(), values.end());
    const std::int32_t n = a.Length();
    a.SetLength(n + static_cast<std::ptrdiff_t>(copy.size()));
    for (std::size_t i = 0; i < copy.size(); ++i) a[n + static_cast<std::ptrdiff_t>(i)] = std::move(copy[i]);
}
} // namespace

void Append(std::string& s, const std::string& text) { s += text; }
void Append(TtcBooleanArray& a, bool value) { AppendOne(a, value); }
void Append(TtcByteArray& a, std::uint8_t value) { AppendOne(a, value); }
// The element type is spelled out because the compiler cannot deduce it through the array's
// conversion to a span.
void Append(TtcByteArray& a, const TtcByteArray& values) { AppendSpan<std::uint8_t>(a, values); }
void Append(TtcByteArray& a, std::span<const std::uint8_t> values) { AppendSpan(a, values); }
void Append(TtcDoubleArray& a, double value) { AppendOne(a, value); }
void Append(TtcDoubleArray& a, std::span<const double> values) { AppendSpan(a, values); }
void Append(TtcExtendedArray& a, long double value) { AppendOne(a, TExtended::From(value)); }
void Append(TtcFloatMatrix& m, const TtcDoubleArray& row) { AppendOne(m, row.Copy()); }
void Append(TtcIntegerArray& a, std::int32_t value) { AppendOne(a, value); }
void Append(TtcQuadArray& a, std::int32_t value) { AppendOne(a, static_cast<std::int64_t>(value)); }
void Append(TtcStringArray& a, const std::string& value) { AppendOne(a, value); }
void Append(TtcStringArray& a, const TtcStringArray& values) { AppendSpan<std::string>(a, values); }

// ---- Searching and extremes

namespace {
// The bisection shared by LowerBound and UpperBound: an index at or next to X on ascending A. Returns false
// with the result set when X lies outside A (or is NaN).
bool Bisect(std::span<const double> a, double x, std::int32_t& mid) {
    const auto high = static_cast<std::int32_t>(a.size()) - 1;
    if (a.empty() || std::isnan(x) || x < a[0]) {
        mid = 0;
        return false;
    }
    if (x > a[static_cast<std::size_t>(high)]) {
        mid = high;
        return false;
    }
    std::int32_t lo = 0, hi = high;
    mid = (lo + hi) / 2;
    // Keeps a[lo] <= x <= a[hi] and ends on an exact hit or when lo and hi are neighbours, with
    // mid then equal to lo. Since mid rounds down it does not reach hi, so the callers still have
    // to look one step up: in {1, 3} a search for 3 ends at index 0.
    while (a[static_cast<std::size_t>(mid)] != x) {
        if (x > a[static_cast<std::size_t>(mid)])
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
        if (hi - 1 <= lo) break;
    }
    return true;
}
} // namespace

std::int32_t LowerBound(std::span<const double> a, double x) {
    std::int32_t mid;
    if (!Bisect(a, x, mid)) return mid;
    const auto high = static_cast<std::int32_t>(a.size()) - 1;
    auto at = [&](std::int32_t i) { return a[static_cast<std::size_t>(i)]; };
    // Moves off the lower neighbour when x falls in a gap: for x = 4 in {1, 3, 5, 7} the bisection
    // ends at index 1 and this loop steps to 2.
    if (x > at(mid))
        while (mid < high && x > at(mid)) ++mid;
    if (x < at(mid))
        while (mid > 0 && at(mid - 1) >= x) --mid;
    return mid;
}

std::int32_t UpperBound(std::span<const double> a, double x) {
    std::int32_t mid;
    if (!Bisect(a, x, mid)) return mid;
    const auto high = static_cast<std::int32_t>(a.size()) - 1;
    auto at = [&](std::int32_t i) { return a[static_cast<std::size_t>(i)]; };
    // Looks at the next element before stepping, so in a gap mid stays on the lower neighbour: x =
    // 4 in {1, 3, 5, 7} gives 1.
    if (x > at(mid))
        while (mid < high && at(mid + 1) <= x) ++mid;
    if (x < at(mid))
        while (mid > 0 && x < at(mid)) --mid;
    return mid;
}

namespace {
constexpr double kBig = 1.7e308;
}

// Both tests are strict, so the first of equal elements wins, and NaN fails them and is passed
// over. An index stays -1 when no element beats its starting bound, as with an empty array.
void MinMaxIndex(std::span<const double> a, std::int32_t& minIndex, std::int32_t& maxIndex) {
    minIndex = maxIndex = -1;
    double lo = kBig, hi = -kBig;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] < lo) {
            lo = a[i];
            minIndex = static_cast<std::int32_t>(i);
        }
        if (a[i] > hi) {
            hi = a[i];
            maxIndex = static_cast<std::int32_t>(i);
        }
    }
}

std::int32_t MinIndex(std::span<const double> a) {
    std::int32_t lo, hi;
    MinMaxIndex(a, lo, hi);
    return lo;
}

std::int32_t MaxIndex(std::span<const double> a) {
    std::int32_t lo, hi;
    MinMaxIndex(a, lo, hi);
    return hi;
}

void MinMaxVal(std::span<const double> a, double& minValue, double& maxValue) {
    minValue = kBig;
    maxValue = -kBig;
    // The platform's two-value minimum and maximum: the first argument when it wins strictly, else the second.
    for (double x : a) {
        minValue = minValue < x ? minValue : x;
        maxValue = maxValue > x ? maxValue : x;
    }
}

double MinVal(std::span<const double> a) {
    double lo, hi;
    MinMaxVal(a, lo, hi);
    return lo;
}

double MaxVal(std::span<const double> a) {
    double lo, hi;
    MinMaxVal(a, lo, hi);
    return hi;
}

bool StringIn(const std::string& s, std::span<const std::string> a) { return StringIndex(s, a) >= 0; }

std::int32_t StringIndex(const std::string& s, std::span<const std::string> a) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] == s) return static_cast<std::int32_t>(i);
    return -1;
}

bool IsEqual(std::span<const std::string> a, std::span<const std::string> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// ---- Sorting

namespace {

// The element operations the sorts need: Get/Set/Swap by index and the two comparisons on values.
template <class T>
struct ArrayOps {
    using V = T;
    // Raw access without bounds checks: the core must keep its indexes within 0..n-1. Get returns
    // a copy, so a pivot held by the core survives later swaps.
    T* p;
    V Get(std::int32_t i) const { return p[i]; }
    void Set(std::int32_t i, V v) const { p[i] = std::move(v); }
    void Swap(std::int32_t i, std::int32_t j) const { std::swap(p[i], p[j]); }
    static bool Gt(const V& x, const V& y) { return x > y; }
    static bool Lt(const V& x, const V& y) { return x < y; }
};

// Sorts two arrays as one: the first of each pair is the key, and the second moves with it but
// plays no part in comparisons.
struct PairedOps {
    using V = std::pair<double, double>;
    double* a;
    double* b;
    V Get(std::int32_t i) const { return {a[i], b[i]}; }
    void Set(std::int32_t i, const V& v) const {
        a[i] = v.first;
        b[i] = v.second;
    }
    void Swap(std::int32_t i, std::int32_t j) const {
        std::swap(a[i], a[j]);
        std::swap(b[i], b[j]);
    }
    static bool Gt(const V& x, const V& y) { return x.first > y.first; }
    static bool Lt(const V& x, const V& y) { return x.first < y.first; }
};

template <class Compare>
struct IndexOps {
    using V = std::int32_t;
    std::int32_t* p;
    // Held by reference, so the comparison object must outlive the sort. It receives the stored
    // indexes, not positions in p.
    const Compare& cmp;
    V Get(std::int32_t i) const { return p[i]; }
    void Set(std::int32_t i, V v) const { p[i] = v; }
    void Swap(std::int32_t i, std::int32_t j) const { std::swap(p[i], p[j]); }
    bool Gt(V x, V y) const { return cmp(x, y) == iscGreaterThan; }
    bool Lt(V x, V y) const { return cmp(x, y) == iscLessThan; }
};

// Iterative median-of-three quicksort with an explicit stack, straight insertion below the threshold.
// Ranges of fewer than three elements are always left to the insertion sort: the partition needs one element
// on either side of its pivot as sentinels, and a two-element range would come out reversed.
template <class Ops>
void QuickSortCore(const Ops& A, std::int32_t n, std::int32_t threshold, bool smallRules) {
    if (n <= 1) return;
    // Two or three elements are settled by direct exchanges: {3, 2, 1} becomes {2, 3, 1}, {2, 1,
    // 3}, then {1, 2, 3}.
    if (smallRules && n == 2) {
        if (A.Gt(A.Get(0), A.Get(1))) A.Swap(0, 1);
        return;
    }
    if (smallRules && n == 3) {
        if (A.Gt(A.Get(0), A.Get(1))) A.Swap(0, 1);
        if (A.Gt(A.Get(1), A.Get(2))) A.Swap(1, 2);
        if (A.Gt(A.Get(0), A.Get(1))) A.Swap(0, 1);
        return;
    }
    // With at least 2 here, a range reaching the partition has r - l >= 2, that is three elements
    // or more.
    threshold = std::max(threshold, 2);
    std::vector<std::int32_t> stack(50); // slot 0 is never used
    std::size_t top = 0;
    auto push = [&](std::int32_t v) {
        ++top;
        if (top >= stack.size()) {
            std::size_t len = stack.size();
            while (len <= top) len *= 2;
            stack.resize(len);
        }
        stack[top] = v;
    };
    std::int32_t l = 0, r = n - 1;
    for (;;) {
        if (r - l < threshold) {
            for (std::int32_t j = l + 1; j <= r; ++j) {
                auto a = A.Get(j);
                std::int32_t i = j - 1;
                // The strict comparison stops at an equal element, so equal ones are not moved
                // past each other here.
                for (; i >= l && A.Gt(A.Get(i), a); --i) A.Set(i + 1, A.Get(i));
                A.Set(i + 1, std::move(a));
            }
            if (top == 0) return;
            // Popped in the reverse of the push order: the upper bound went in last.
            r = stack[top--];
            l = stack[top--];
        } else {
            // Brings the middle element to l + 1 and orders three, so that A[l] <= A[l + 1] <=
            // A[r]. The pivot at l + 1 and the element at r then stop the two scans, which have no
            // bounds test of their own.
            const std::int32_t k = (l + r) / 2;
            A.Swap(k, l + 1);
            if (A.Gt(A.Get(l), A.Get(r))) A.Swap(l, r);
            if (A.Gt(A.Get(l + 1), A.Get(r))) A.Swap(l + 1, r);
            if (A.Gt(A.Get(l), A.Get(l + 1))) A.Swap(l, l + 1);
            auto a = A.Get(l + 1);
            std::int32_t i = l + 1, j = r;
            for (;;) {
                do ++i;
                while (A.Lt(A.Get(i), a));
                do --j;
                while (A.Gt(A.Get(j), a));
                if (j < i) break;
                A.Swap(i, j);
            }
            // Puts the pivot in its final place j, outside both remaining parts. With threshold 2,
            // {5, 1, 4, 2, 3} is first arranged as {3, 4, 1, 2, 5} with pivot 4; the scans cross
            // at i = 4, j = 3, and this gives {3, 2, 1, 4, 5}.
            A.Set(l + 1, A.Get(j));
            A.Set(j, std::move(a));
            // The larger part is stacked and the smaller one handled next, which keeps the number
            // of waiting ranges to about log2(n).
            if (r - i + 1 < j - l) {
                push(l);
                push(j - 1);
                l = i;
            } else {
                push(i);
                push(r);
                r = j - 1;
            }
        }
    }
}

} // namespace

void QuickSort(TtcDoubleArray& a, std::int32_t threshold) {
    QuickSortCore(ArrayOps<double>{a.Data()}, a.Length(), threshold, true);
}

void QuickSort(TtcLongWordArray& a, std::int32_t threshold) {
    QuickSortCore(ArrayOps<std::uint32_t>{a.Data()}, a.Length(), threshold, true);
}

void QuickSort(TtcStringArray& a, std::int32_t threshold) {
    QuickSortCore(ArrayOps<std::string>{a.Data()}, a.Length(), threshold, true);
}

void HeapSort(TtcDoubleArray& a) {
    const std::int32_t n = a.Length();
    if (n <= 1) return;
    double* A = a.Data() - 1; // 1-based
    // While l > 1, elements from n/2 down to 1 are sifted in to build a heap with the largest on
    // top. After that each round moves the top to position r, shrinks the heap and sifts in the
    // displaced element x.
    std::int32_t l = n / 2 + 1, r = n;
    for (;;) {
        double x;
        if (l > 1) {
            --l;
            x = A[l];
        } else {
            x = A[r];
            A[r] = A[1];
            --r;
            if (r == 1) {
                A[1] = x;
                return;
            }
        }
        std::int32_t i = l, j = 2 * l;
        while (j <= r) {
            // Picks the larger child; j < r guards the case of a single child.
            if (j < r && A[j] < A[j + 1]) ++j;
            if (x >= A[j]) break;
            A[i] = A[j];
            i = j;
            j = 2 * j;
        }
        A[i] = x;
    }
}

void PairedSort(TtcDoubleArray& a, TtcDoubleArray& b) {
    // PairedOps uses the first array's indexes on B unchecked, so the lengths have to agree before
    // sorting.
    Rtl::Assert(a.Length() == b.Length(), "PairedSort: Lengths of two arrays differ.", "tcUtil");
    QuickSortCore(PairedOps{a.Data(), b.Data()}, a.Length(), 7, false);
}

namespace {
template <class Compare>
TtcIntegerArray IndexSortImpl(std::int32_t count, const Compare& compare, std::int32_t threshold) {
    TtcIntegerArray p;
    // Starts from the identity 0..count-1 and sorts those indexes: for items {30, 10, 20} the
    // result is {1, 2, 0}. A count of zero or less gives an empty array.
    FillSeq(p, 0, 1, count);
    QuickSortCore(IndexOps<Compare>{p.Data(), compare}, p.Length(), threshold, false);
    return p;
}
} // namespace

TtcIntegerArray IndexSort(std::int32_t count, TIndexSortFunction compare, std::int32_t threshold) {
    return IndexSortImpl(count, compare, threshold);
}

TtcIntegerArray IndexSort(std::int32_t count, const TIndexSortLessThanMethod& compare, std::int32_t threshold) {
    return IndexSortImpl(count, compare, threshold);
}

// ---- Sets and swapping

namespace {
template <class T>
TtcDynArray<T> UniqueImpl(const TtcDynArray<T>& a) {
    TtcDynArray<T> r;
    if (a.Empty()) return r;
    r.SetLength(a.Length());
    std::int32_t n = 0;
    r[n++] = a[0];
    // Compares with the last kept element alone, so equal values must be adjacent: {1, 1, 2, 1}
    // gives {1, 2, 1}. The result is allocated at full length and trimmed at the end.
    for (std::int32_t i = 1; i < a.Length(); ++i)
        if (!(a[i] == r[n - 1])) r[n++] = a[i];
    r.SetLength(n);
    return r;
}
} // namespace

TtcLongWordArray Unique(const TtcLongWordArray& a) { return UniqueImpl(a); }
TtcStringArray Unique(const TtcStringArray& a) { return UniqueImpl(a); }

TtcLongWordArray Intersect(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    TtcLongWordArray r;
    // The shorter input bounds the result. A match advances both sides, so a value appears as
    // often as in the input that has fewer of it: {1, 2, 2, 3} and {2, 2, 2, 4} give {2, 2}.
    r.SetLength(static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())));
    std::int32_t n = 0;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j])
            ++i;
        else if (b[j] < a[i])
            ++j;
        else {
            r[n++] = a[i];
            ++i;
            ++j;
        }
    }
    r.SetLength(n);
    return r;
}

void Xchg(std::uint8_t& x, std::uint8_t& y) noexcept { std::swap(x, y); }
void Xchg(std::uint16_t& x, std::uint16_t& y) noexcept { std::swap(x, y); }
void Xchg(std::int32_t& x, std::int32_t& y) noexcept { std::swap(x, y); }
void Xchg(std::uint32_t& x, std::uint32_t& y) noexcept { std::swap(x, y); }
void Xchg(void*& x, void*& y) noexcept { std::swap(x, y); }
void Xchg(long double& x, long double& y) noexcept { std::swap(x, y); }
void Xchg(double& x, double& y) noexcept { std::swap(x, y); }
void Xchg(std::string& x, std::string& y) noexcept { x.swap(y); }

// ---- Memory

std::int32_t MemCmp(const void* p1, const void* p2, std::int32_t n) {
    // Tested before the cast, which would turn a negative N into a huge size.
    if (n <= 0) return 0;
    const int c = std::memcmp(p1, p2, static_cast<std::size_t>(n));
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

namespace {
struct CrcTable {
    std::uint32_t T[256];
    CrcTable() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            // Pushes the byte's eight bits out at the top, folding in the polynomial for each 1
            // that leaves. For i = 1 that happens at the last step, so T[1] is 0x04C11DB7.
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            T[i] = c;
        }
    }
};
} // namespace

std::uint32_t CRC(const void* p, std::uint32_t n) {
    // The formula would also give 0 here; returning early leaves p unread and the table unbuilt.
    if (n == 0) return 0;
    static const CrcTable table;
    const auto* b = static_cast<const std::uint8_t*>(p);
    std::uint32_t crc = 0xFFFFFFFFu;
    // The top byte of the running value combined with the next input byte picks the table entry,
    // so eight bits are handled at once, highest bit first.
    for (std::uint32_t i = 0; i < n; ++i) crc = table.T[(crc >> 24) ^ b[i]] ^ (crc << 8);
    return ~crc;
}

} // namespace tcUtil
} // namespace BaseRuntime
