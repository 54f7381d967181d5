/*
 * Checks the shared dynamic array type and the routines built on it, from creation, appending and
 * slicing through searching and sorting to set operations, checksums and byte order. Results are
 * mostly copied by ToVector into a plain vector and compared whole; sorts are held against
 * std::sort or against properties such as order and permutation. Random input comes from
 * generators with fixed seeds, so runs repeat. State that outlives a call is g_keys, which
 * CompareKeys reads, and the test-exception switch, which the slice test turns on and off again.
 */
#include "foundation/util/arrays/tcUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace BaseRuntime;
namespace U = BaseRuntime::tcUtil;

namespace {

template <class T>
std::vector<T> ToVector(const TtcDynArray<T>& a) {
    // The vector has storage of its own, so it remains a snapshot that a test may sort without
    // disturbing the array.
    return std::vector<T>(a.begin(), a.end());
}

// Draws continue from the state of gen, so adding, removing or reordering calls changes the data
// of the cases that follow.
std::vector<double> RandomDoubles(std::mt19937& gen, int n) {
    std::uniform_real_distribution<double> d(-100, 100);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) x = std::round(d(gen)); // rounded: plenty of repeated values
    return v;
}

} // namespace

// ---- The array type

TEST(tcUtilArrays, AssignmentSharesAndResizingUnshares) {
    TtcIntegerArray a{1, 2, 3};
    TtcIntegerArray b = a;
    b[0] = 10;
    EXPECT_EQ(a[0], 10) << "element writes are seen through every sharer";
    EXPECT_TRUE(a.SharesWith(b));
    // Growing gives b storage of its own with the current contents: the 10 written while shared
    // comes along and the two new elements are 0. The 20 written next therefore leaves a[1] at 2.
    b.SetLength(5);
    EXPECT_FALSE(a.SharesWith(b));
    b[1] = 20;
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(ToVector(b), (std::vector<int>{10, 20, 3, 0, 0}));
    EXPECT_EQ(a.Length(), 3);
}

TEST(tcUtilArrays, NewElementsAreZeroAfterShrinkAndRegrow) {
    TtcStringArray s{"a", "b", "c"};
    // The old "b" and "c" must be gone after the shrink, not merely hidden, or they would reappear
    // when the length returns to 3.
    s.SetLength(1);
    s.SetLength(3);
    EXPECT_EQ(ToVector(s), (std::vector<std::string>{"a", "", ""}));
    TtcFloatMatrix m;
    m.SetLength(2);
    EXPECT_EQ(m[1].Length(), 0) << "new rows are nil";
}

TEST(tcUtilArrays, IndexOutsideTheArrayRaisesRangeError) {
    TtcDoubleArray a{1, 2};
    EXPECT_THROW(a[2], Rtl::ERangeError);
    EXPECT_THROW(a[-1], Rtl::ERangeError);
    EXPECT_THROW(TtcDoubleArray()[0], Rtl::ERangeError);
    EXPECT_THROW(a.SetLength(-1), Rtl::ERangeError);
    // A refused SetLength leaves the array at its former length.
    EXPECT_EQ(a.Length(), 2);
}

TEST(tcUtilArrays, ExtendedBytesFollowTheX87Layout) {
    struct Case {
        long double value;
        std::uint8_t bytes[10];
    };
    const Case cases[] = {
        {0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00}},
        {1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.5L, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
        {3.0L, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40}},
        {HUGE_VALL, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        {-HUGE_VALL, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        // Packing and unpacking are checked apart, each against the listed bytes. A round trip
        // alone would miss a mistake made alike in both directions.
        TExtended e = TExtended::From(c.value);
        EXPECT_TRUE(std::equal(e.Bytes, e.Bytes + 10, c.bytes));
        TExtended back;
        std::copy(c.bytes, c.bytes + 10, back.Bytes);
        EXPECT_EQ(back.Value(), c.value);
    }
    // These values check the round trip alone. 0.1L needs more digits than a double has, and
    // 1e-310L lies below the normal range of a double, so a detour through double would lose
    // precision in the first.
    for (long double v : {0.1L, -1e300L, 1e-310L, 123456789.123456789L, std::numeric_limits<double>::denorm_min() * 1.0L})
        EXPECT_EQ(TExtended::From(v).Value(), v);
    // NaN is unequal even to itself, so it cannot join the equality checks above.
    EXPECT_TRUE(std::isnan(TExtended::From(std::numeric_limits<long double>::quiet_NaN()).Value()));
}

// ---- Creation, appending, copying

TEST(tcUtilArrays, CreationAndCopy) {
    const std::vector<double> src{1.5, 2.5};
    TtcDoubleArray a = U::CreateTtcFloatArray(src);
    EXPECT_EQ(ToVector(a), src);
    TtcDoubleArray c;
    U::CopyArrayData(a, c);
    c[0] = 9;
    EXPECT_EQ(a[0], 1.5) << "the copy has storage of its own";
    // Copying an empty array empties the destination, which held two elements until now.
    U::CopyArrayData(TtcDoubleArray(), c);
    EXPECT_EQ(c.Length(), 0);
    TtcFloatMatrix m = U::CreateTtcFloatMatrix(2, 3, 7.0);
    ASSERT_EQ(m.Length(), 2);
    for (const TtcDoubleArray& row : m) EXPECT_EQ(ToVector(row), (std::vector<double>{7, 7, 7}));
    // Element writes reach every sharer, so if the rows shared storage, a write to m[0] would
    // change m[1] too.
    EXPECT_FALSE(m[0].SharesWith(m[1]));
    const bool flags[] = {true, false};
    EXPECT_EQ(ToVector(U::CreateTtcBooleanArray(flags)), (std::vector<bool>{true, false}));
    const std::int32_t ints[] = {-1, 5};
    EXPECT_EQ(ToVector(U::CreateTtcIntegerArray(ints)), (std::vector<std::int32_t>{-1, 5}));
}

TEST(tcUtilArrays, FillSeqWrapsAround) {
    TtcByteArray b;
    // The third element is 250 + 2 * 3 = 256, which wraps to 0 in a byte, and the sequence goes on
    // from there to 3.
    U::FillSeq(b, 250, 3, 4);
    EXPECT_EQ(ToVector(b), (std::vector<std::uint8_t>{250, 253, 0, 3}));
    TtcIntegerArray i;
    // The step past 2147483647 wraps to the smallest integer instead of raising.
    U::FillSeq(i, 2147483646, 1, 3);
    EXPECT_EQ(ToVector(i), (std::vector<std::int32_t>{2147483646, 2147483647, -2147483647 - 1}));
    U::FillSeq(i, 0, 1, 0);
    EXPECT_EQ(i.Length(), 0);
}

TEST(tcUtilArrays, AppendOverloads) {
    std::string s = "ab";
    U::Append(s, "cd");
    EXPECT_EQ(s, "abcd");

    TtcQuadArray q;
    // The whole 64-bit pattern is checked: if -1 were widened as an unsigned 32-bit value, the
    // upper half would be zero.
    U::Append(q, -1);
    EXPECT_EQ(static_cast<std::uint64_t>(q[0]), 0xFFFFFFFFFFFFFFFFull);

    TtcByteArray b{1};
    U::Append(b, std::uint8_t(2));
    U::Append(b, TtcByteArray{3, 4});
    U::Append(b, TtcByteArray());
    const std::uint8_t more[] = {5};
    U::Append(b, std::span<const std::uint8_t>(more));
    // The source is the very array being resized, so the part added has to be the 5 elements held
    // before the call and not the longer array it turns into.
    U::Append(b, b); // appending an array to itself doubles it
    EXPECT_EQ(ToVector(b), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));

    TtcDoubleArray d;
    U::Append(d, 1.0);
    const double ds[] = {2, 3};
    U::Append(d, ds);
    EXPECT_EQ(ToVector(d), (std::vector<double>{1, 2, 3}));

    TtcFloatMatrix m;
    U::Append(m, d);
    EXPECT_FALSE(m[0].SharesWith(d)) << "the appended row is a copy";
    EXPECT_EQ(ToVector(m[0]), ToVector(d));

    TtcStringArray sa{"x"};
    U::Append(sa, "y");
    U::Append(sa, TtcStringArray{"z", "w"});
    EXPECT_EQ(ToVector(sa), (std::vector<std::string>{"x", "y", "z", "w"}));

    TtcExtendedArray e;
    U::Append(e, 1.5L);
    EXPECT_EQ(e[0].Value(), 1.5L);
    TtcBooleanArray ba;
    U::Append(ba, true);
    TtcIntegerArray ia;
    U::Append(ia, -7);
    EXPECT_TRUE(ba[0]);
    EXPECT_EQ(ia[0], -7);
}

TEST(tcUtilArrays, SliceAndItsRangeErrors) {
    const double a[] = {0, 1, 2, 3, 4};
    // Both ends belong to the slice: 1..3 gives three elements and 4..4 gives one.
    EXPECT_EQ(ToVector(U::fSlice(a, 1, 3)), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(ToVector(U::fSlice(a, 4, 4)), (std::vector<double>{4}));
    struct Bad {
        int start, stop;
        const char* message;
    };
    // A start behind the stop has a message of its own. Otherwise the text names the range asked
    // for and the valid indices, which are 0..4 for five elements.
    const Bad bad[] = {{3, 1, "fSlice: Start > Stop"},
                       {2, 9, "fSlice: [2..9] is not in the range [0..4]."},
                       {-1, 2, "fSlice: [-1..2] is not in the range [0..4]."}};
    for (const Bad& c : bad) {
        // EXPECT_THROW would check the type alone; catching the exception by hand lets the message
        // be compared. ADD_FAILURE is reached when nothing was raised.
        try {
            U::fSlice(a, c.start, c.stop);
            ADD_FAILURE() << c.message;
        } catch (const Rtl::ERangeError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // While the switch is on, the same mistake raises EtcUnitTest_RangeError. The setting outlives
    // the call, so it has to be turned off before other tests expect the ordinary type.
    U::UseTestExceptions(true);
    EXPECT_THROW(U::fSlice(a, 3, 1), EtcUnitTest_RangeError);
    U::UseTestExceptions(false);
    EXPECT_THROW(U::fSlice(a, 3, 1), Rtl::ERangeError);
}

// ---- Searching and extremes

TEST(tcUtilArrays, LowerAndUpperBound) {
    struct Case {
        std::vector<double> a;
        double x;
        int lower, upper;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The lower result is the first index whose element is at least x, the upper one the last
    // index whose element is at most x, both kept within the array. For 3 in {1, 2, 4, 8} that is
    // 2 and 1; for 9 both are 3. This differs from std::upper_bound. Both are 0 for NaN and for an
    // empty array, where 0 is not a valid index.
    const Case cases[] = {
        {{1, 2, 4, 8}, 3, 2, 1},  {{1, 2, 4, 8}, 0, 0, 0},     {{1, 2, 4, 8}, 9, 3, 3},
        {{1, 2, 4, 8}, 4, 2, 2},  {{1, 2, 4, 8}, 1, 0, 0},     {{1, 2, 4, 8}, 8, 3, 3},
        {{1, 2, 4, 8}, 7.9, 3, 2}, {{1, 2, 4, 8}, nan, 0, 0},  {{}, 5, 0, 0},
        {{5}, 5, 0, 0},           {{1, 3}, 2, 1, 0},           {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 6.5, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x=" << c.x << " n=" << c.a.size());
        EXPECT_EQ(U::LowerBound(c.a, c.x), c.lower);
        EXPECT_EQ(U::UpperBound(c.a, c.x), c.upper);
    }
}

TEST(tcUtilArrays, Extremes) {
    int lo, hi;
    U::MinMaxIndex(std::span<const double>(), lo, hi);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, -1);
    // An empty array raises nothing: the indices are -1 and the values are these limits, so a
    // caller must test for emptiness if it matters.
    EXPECT_EQ(U::MinVal(std::span<const double>()), 1.7e308);
    EXPECT_EQ(U::MaxVal(std::span<const double>()), -1.7e308);
    const double a[] = {3, 1, 5, 1, 5};
    EXPECT_EQ(U::MinIndex(a), 1) << "the first of equal extremes wins";
    EXPECT_EQ(U::MaxIndex(a), 2);
    EXPECT_EQ(U::MinVal(a), 1);
    EXPECT_EQ(U::MaxVal(a), 5);
    const double huge[] = {HUGE_VAL, 2.0}; // +inf is never below +1.7e308
    U::MinMaxIndex(huge, lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 0);
}

TEST(tcUtilArrays, StringSearches) {
    const std::string a[] = {"a", "B", "b"};
    EXPECT_EQ(U::StringIndex("b", a), 2) << "case-sensitive";
    EXPECT_EQ(U::StringIndex("c", a), -1);
    EXPECT_TRUE(U::StringIn("B", a));
    EXPECT_FALSE(U::StringIn("", a));
    const std::string b[] = {"a", "B", "b"};
    const std::string c[] = {"a", "B"};
    EXPECT_TRUE(U::IsEqual(a, b));
    // The arrays agree as far as the shorter one goes, and the difference in length alone makes
    // them unequal.
    EXPECT_FALSE(U::IsEqual(a, c));
}

// ---- Sorting

TEST(tcUtilArrays, QuickSortOfThreeUsesTheSmallRules) {
    // The thresholds lie both below and above the length of three; they may change the way the
    // sort works but not its result.
    for (int threshold : {0, 1, 7, 100}) {
        TtcDoubleArray a{3, 1, 2};
        U::QuickSort(a, threshold);
        EXPECT_EQ(ToVector(a), (std::vector<double>{1, 2, 3}));
    }
    TtcDoubleArray two{2, 1};
    U::QuickSort(two, 7);
    EXPECT_EQ(ToVector(two), (std::vector<double>{1, 2}));
}

TEST(tcUtilArrays, QuickSortAndHeapSortAgreeWithAReferenceSortForEveryThreshold) {
    std::mt19937 gen(12345);
    for (int n : {0, 1, 4, 10, 33, 200}) {
        // The list includes zero, a negative threshold and one above the longest array, 500
        // against 200, so extreme settings have to give the same order too.
        for (int threshold : {-3, 0, 1, 2, 3, 7, 12, 500}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " threshold=" << threshold);
            std::vector<double> v = RandomDoubles(gen, n);
            // The array is filled before v is sorted, so that both sorts start from the same
            // disorder and v can then serve as the reference.
            TtcDoubleArray a = TtcDoubleArray::FromSpan(v);
            U::QuickSort(a, threshold);
            std::sort(v.begin(), v.end());
            EXPECT_EQ(ToVector(a), v);
        }
        std::vector<double> v = RandomDoubles(gen, n);
        TtcDoubleArray h = TtcDoubleArray::FromSpan(v);
        U::HeapSort(h);
        std::sort(v.begin(), v.end());
        EXPECT_EQ(ToVector(h), v);
    }
}

TEST(tcUtilArrays, QuickSortOfUnsignedAndText) {
    // Taken as signed numbers, 0x80000000 and 0xFFFFFFFF would be negative and come first; the
    // unsigned order puts them last.
    TtcLongWordArray w{0x80000000u, 1, 0xFFFFFFFFu, 0, 7, 7, 3, 2, 9, 1};
    U::QuickSort(w, 1);
    EXPECT_EQ(ToVector(w), (std::vector<std::uint32_t>{0, 1, 1, 2, 3, 7, 7, 9, 0x80000000u, 0xFFFFFFFFu}));
    // Text is ordered by unsigned byte value: capitals come before small letters, a prefix before
    // the longer text, and the byte E9 last, where a signed comparison would put it ahead of the
    // letters.
    TtcStringArray s{"b", "ab", "a", "B", "\xE9", "", "abc", "Z", "a"};
    U::QuickSort(s, 1);
    EXPECT_EQ(ToVector(s), (std::vector<std::string>{"", "B", "Z", "a", "a", "ab", "abc", "b", "\xE9"}));
}

TEST(tcUtilArrays, PairedSortMovesTheSecondArrayAlike) {
    std::mt19937 gen(7);
    std::vector<double> v = RandomDoubles(gen, 50);
    TtcDoubleArray a = TtcDoubleArray::FromSpan(v), b;
    b.SetLength(a.Length());
    // Each partner is computed from its key, so a pair separated by the sort shows up afterwards.
    // Equal keys have equal partners, so the check does not depend on which of them ends up first.
    for (int i = 0; i < a.Length(); ++i) b[i] = a[i] * 10 + 0.5;
    U::PairedSort(a, b);
    for (int i = 0; i < a.Length(); ++i) {
        EXPECT_EQ(b[i], a[i] * 10 + 0.5);
        if (i > 0) {
            EXPECT_LE(a[i - 1], a[i]);
        }
    }
    TtcDoubleArray shorter{1};
    try {
        U::PairedSort(a, shorter);
        ADD_FAILURE();
    } catch (const Rtl::EAssertionFailed& e) {
        // The message is searched for the text and not compared whole, so it may carry more around
        // it.
        EXPECT_NE(e.Message().find("PairedSort: Lengths of two arrays differ."), std::string::npos);
    }
}

namespace {
// A plain function has no data of its own, so the comparison finds its keys here. They must cover
// every index below the count before IndexSort is called with CompareKeys.
std::vector<int> g_keys;
TIndexSortComparison CompareKeys(std::int32_t a, std::int32_t b) {
    const int x = g_keys[static_cast<std::size_t>(a)], y = g_keys[static_cast<std::size_t>(b)];
    return x < y ? iscLessThan : x > y ? iscGreaterThan : iscEqual;
}
} // namespace

TEST(tcUtilArrays, IndexSortGivesAPermutationAndLeavesTheDataAlone) {
    // With a count of 0 there is nothing to compare, so this works before g_keys has been filled.
    EXPECT_EQ(U::IndexSort(0, CompareKeys, 7).Length(), 0);
    std::mt19937 gen(99);
    // There are 21 possible keys for 40 indices, so duplicates are certain to occur.
    std::uniform_int_distribution<int> d(0, 20);
    g_keys.resize(40);
    for (int& k : g_keys) k = d(gen);
    const std::vector<int> before = g_keys;
    for (int threshold : {1, 7}) {
        TtcIntegerArray p = U::IndexSort(40, CompareKeys, threshold);
        ASSERT_EQ(p.Length(), 40);
        // The order is checked first, through the indices, because sorting seen afterwards
        // destroys it. That sort must then give 0 to 39 once each, which proves that no index was
        // lost or repeated.
        std::vector<int> seen = ToVector(p);
        for (int i = 1; i < 40; ++i) EXPECT_LE(g_keys[seen[i - 1]], g_keys[seen[i]]);
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < 40; ++i) EXPECT_EQ(seen[i], i);
    }
    EXPECT_EQ(g_keys, before);

    // A bound method that finds everything equal still yields a permutation.
    int calls = 0;
    // This form of comparison can carry state, here the counter that proves it was called.
    TIndexSortLessThanMethod equal = [&](std::int32_t, std::int32_t) {
        ++calls;
        return iscEqual;
    };
    std::vector<int> perm = ToVector(U::IndexSort(25, equal, 2));
    EXPECT_GT(calls, 0);
    std::sort(perm.begin(), perm.end());
    for (int i = 0; i < 25; ++i) EXPECT_EQ(perm[i], i);
}

// ---- Sets, swapping, memory

TEST(tcUtilArrays, UniqueAndIntersect) {
    // Only neighbouring repeats are dropped, so the last 1 survives behind the 2. Input must be
    // sorted first if each value is to remain once.
    EXPECT_EQ(ToVector(U::Unique(TtcLongWordArray{1, 1, 2, 1})), (std::vector<std::uint32_t>{1, 2, 1}));
    EXPECT_EQ(U::Unique(TtcLongWordArray()).Length(), 0);
    EXPECT_EQ(ToVector(U::Unique(TtcStringArray{"a", "a", "A", "a"})), (std::vector<std::string>{"a", "A", "a"}));
    // Both inputs are in ascending order. The 2 that occurs twice on either side also occurs twice
    // in the result, so repeats are kept.
    const std::uint32_t a[] = {1, 2, 2, 5}, b[] = {2, 2, 3, 5};
    EXPECT_EQ(ToVector(U::Intersect(a, b)), (std::vector<std::uint32_t>{2, 2, 5}));
    // These values ascend as unsigned numbers, while as signed ones 0xFFFFFFFF would come before
    // 1.
    const std::uint32_t big[] = {0x80000000u, 0xFFFFFFFFu}, mixed[] = {1, 0xFFFFFFFFu};
    EXPECT_EQ(ToVector(U::Intersect(big, mixed)), (std::vector<std::uint32_t>{0xFFFFFFFFu}));
    EXPECT_EQ(U::Intersect(a, std::span<const std::uint32_t>()).Length(), 0);
}

TEST(tcUtilArrays, Xchg) {
    std::string s1 = "a", s2 = "b";
    U::Xchg(s1, s2);
    EXPECT_EQ(s1 + s2, "ba");
    long double e1 = 1, e2 = 2;
    U::Xchg(e1, e2);
    EXPECT_EQ(e1, 2);
    std::uint16_t w1 = 1, w2 = 2;
    U::Xchg(w1, w2);
    EXPECT_EQ(w1, 2);
}

TEST(tcUtilArrays, MemCmpAndCrc) {
    const std::uint8_t x[] = {1, 2, 0x80}, y[] = {1, 2, 0x7F};
    EXPECT_EQ(U::MemCmp(x, y, 3), 1) << "bytes compare unsigned";
    EXPECT_EQ(U::MemCmp(y, x, 3), -1);
    // The arrays differ in the third byte, which a size of 2 leaves out; a size of 0 compares
    // nothing and counts as equal.
    EXPECT_EQ(U::MemCmp(x, y, 2), 0);
    EXPECT_EQ(U::MemCmp(x, y, 0), 0);
    struct Case {
        const char* text;
        std::uint32_t crc;
    };
    // CRC-32/BZIP2 check values.
    const Case cases[] = {{"123456789", 0xFC891918u}, {"", 0u}, {"a", 0x19939B6Bu}};
    for (const Case& c : cases) {
        // The length comes from strlen, so the terminating zero does not enter the checksum, and
        // the empty text is passed with size 0.
        EXPECT_EQ(U::CRC(c.text, static_cast<std::uint32_t>(std::strlen(c.text))), c.crc) << c.text;
    }
}

TEST(tcUtilArrays, ByteOrderOfSingleValues) {
    EXPECT_EQ(U::Word2n(0x0102), 0x0201);
    EXPECT_EQ(U::n2Word(0x0201), 0x0102);
    EXPECT_EQ(U::Long2N(0x01020304u), 0x04030201u);
    EXPECT_EQ(U::N2Long(0x04030201u), 0x01020304u);
    EXPECT_EQ(U::Quad2NN(0x0102030405060708), 0x0807060504030201);
    // Reversing the bytes twice restores the value, sign included.
    EXPECT_EQ(U::NN2Quad(U::Quad2NN(-2)), -2);
}
