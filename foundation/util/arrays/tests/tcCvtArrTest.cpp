/*
 * Exercises array conversions between bytes, words, longs, quads, doubles and extendeds: exact
 * widening, narrowing that wraps, narrowing that rounds and raises, byte-order changes and
 * unaligned buffers. Whole-vector checks go through Conv, which sizes the destination from the
 * source and returns it for comparison. Extended values are packed by Exts and unpacked by Values,
 * so that they compare as long doubles. The tests share no state.
 */
#include "foundation/util/arrays/tcCvtArr.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace BaseRuntime;
namespace C = BaseRuntime::tcCvtArr;
namespace U = BaseRuntime::tcUtil;

namespace {

// Runs a conversion over a source vector into a destination vector of the same count.
template <class S, class D>
std::vector<D> Conv(void (*f)(const S*, D*, std::uint32_t), const std::vector<S>& src) {
    // f gets one count for both sides and writes through a bare pointer, so the destination must
    // have its full size before the call. When f raises, this vector is lost; a check of partly
    // written output has to call the conversion directly.
    std::vector<D> dst(src.size());
    f(src.data(), dst.data(), static_cast<std::uint32_t>(src.size()));
    return dst;
}

std::vector<TExtended> Exts(std::initializer_list<long double> values) {
    std::vector<TExtended> r;
    for (long double v : values) r.push_back(TExtended::From(v));
    return r;
}

std::vector<long double> Values(const std::vector<TExtended>& e) {
    std::vector<long double> r;
    for (const TExtended& x : e) r.push_back(x.Value());
    return r;
}

} // namespace

TEST(tcCvtArr, WideningConversionsAreExact) {
    const std::vector<std::uint8_t> bytes{0, 1, 200, 255};
    // The flags start as the opposite of the expected results, so a conversion that wrote nothing
    // would fail here.
    bool flags[4] = {true, false, false, false};
    C::Byte2Bool(bytes.data(), flags, 4);
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1] && flags[2] && flags[3]);
    // The stored bytes are read as unsigned char, because testing the bool alone would not tell a
    // stored 1 from another nonzero byte.
    unsigned char raw[3];
    const std::uint8_t some[] = {0, 1, 200};
    C::Byte2Bool(some, reinterpret_cast<bool*>(raw), 3);
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], 1) << "true is stored as 1";
    EXPECT_EQ(raw[2], 1);
    EXPECT_EQ(Conv(C::Byte2Word, bytes), (std::vector<std::uint16_t>{0, 1, 200, 255}));
    EXPECT_EQ(Conv(C::Byte2Long, bytes), (std::vector<std::int32_t>{0, 1, 200, 255}));
    EXPECT_EQ(Conv(C::Byte2Quad, bytes), (std::vector<std::int64_t>{0, 1, 200, 255}));
    EXPECT_EQ(Conv(C::Byte2Dbl, bytes), (std::vector<double>{0, 1, 200, 255}));
    EXPECT_EQ(Values(Conv(C::Byte2Ext, bytes)), (std::vector<long double>{0, 1, 200, 255}));

    const std::vector<std::uint16_t> words{0, 258, 65535};
    EXPECT_EQ(Conv(C::Word2Long, words), (std::vector<std::int32_t>{0, 258, 65535}));
    EXPECT_EQ(Conv(C::Word2Quad, words), (std::vector<std::int64_t>{0, 258, 65535}));
    EXPECT_EQ(Conv(C::Word2Dbl, words), (std::vector<double>{0, 258, 65535}));
    EXPECT_EQ(Values(Conv(C::Word2Ext, words)), (std::vector<long double>{0, 258, 65535}));

    const std::vector<std::int32_t> longs{-1, 0, 2147483647, -2147483647 - 1};
    EXPECT_EQ(Conv(C::Long2Quad, longs), (std::vector<std::int64_t>{-1, 0, 2147483647, -2147483648LL}));
    EXPECT_EQ(Conv(C::Long2Dbl, longs), (std::vector<double>{-1, 0, 2147483647, -2147483648.0}));
    EXPECT_EQ(Values(Conv(C::Long2Ext, longs)), (std::vector<long double>{-1, 0, 2147483647, -2147483648.0L}));

    // 9007199254740993 is 2^53 + 1, which a double cannot hold: the tie goes to the even neighbour
    // ending in 2. The largest 64-bit integer, 2^63 - 1, rounds up to 2^63.
    const std::vector<std::int64_t> quads{-1, 9007199254740993LL, std::numeric_limits<std::int64_t>::max()};
    EXPECT_EQ(Conv(C::Quad2Dbl, quads), (std::vector<double>{-1, 9007199254740992.0, 9223372036854775808.0}));
    EXPECT_EQ(Values(Conv(C::Quad2Ext, quads)),
              (std::vector<long double>{-1, 9007199254740993.0L, 9223372036854775807.0L}))
        << "the extended holds every 64-bit integer exactly";
    // The expected 0.1 is written without the L suffix on purpose of comparison: widening keeps
    // the double's value, which differs from 0.1L.
    const std::vector<double> dbls{0.1, -2.5, 1e300};
    EXPECT_EQ(Values(Conv(C::Dbl2Ext, dbls)), (std::vector<long double>{0.1, -2.5, 1e300}));
}

TEST(tcCvtArr, UncheckedNarrowingKeepsTheLowBits) {
    // -1 has all its bits set, so its low byte is 255; 256 leaves 0 and 257 leaves 1. Nothing is
    // raised, however large the source.
    EXPECT_EQ(Conv(C::Long2Byte, std::vector<std::int32_t>{-1, 256, 257}), (std::vector<std::uint8_t>{255, 0, 1}));
    EXPECT_EQ(Conv(C::Long2Word, std::vector<std::int32_t>{-1, 65536, 65537}),
              (std::vector<std::uint16_t>{65535, 0, 1}));
    EXPECT_EQ(Conv(C::Word2Byte, std::vector<std::uint16_t>{258, 255}), (std::vector<std::uint8_t>{2, 255}));
}

TEST(tcCvtArr, CheckedNarrowingRoundsHalfToEvenAndStopsAtTheFirstMisfit) {
    // The range applies to the rounded value and not to the source: 255.4 becomes 255 and fits a
    // byte, and -0.4 in the next check becomes 0 and fits as well.
    EXPECT_EQ(Conv(C::Dbl2Byte, std::vector<double>{2.5, 3.5, 255.4}), (std::vector<std::uint8_t>{2, 4, 255}));
    EXPECT_EQ(Conv(C::Dbl2Byte, std::vector<double>{-0.4}), (std::vector<std::uint8_t>{0}));
    // 65534.5 is a tie and goes to the even 65534. Rounding halves away from zero would give 65535
    // here and 1 for the 0.5.
    EXPECT_EQ(Conv(C::Dbl2Word, std::vector<double>{65534.5, 0.5}), (std::vector<std::uint16_t>{65534, 0}));
    EXPECT_EQ(Conv(C::Dbl2Long, std::vector<double>{-2.5, -3.5}), (std::vector<std::int32_t>{-2, -4}));
    EXPECT_EQ(Conv(C::Dbl2Quad, std::vector<double>{1e18, -0.5}), (std::vector<std::int64_t>{1000000000000000000, 0}));
    EXPECT_EQ(Conv(C::Ext2Byte, Exts({2.5L, 254.6L})), (std::vector<std::uint8_t>{2, 255}));
    EXPECT_EQ(Conv(C::Ext2Word, Exts({1.5L})), (std::vector<std::uint16_t>{2}));
    // The source lies below the smallest long, yet it rounds to exactly -2147483648 and is
    // accepted.
    EXPECT_EQ(Conv(C::Ext2Long, Exts({-2147483648.4L})), (std::vector<std::int32_t>{-2147483647 - 1}));
    EXPECT_EQ(Conv(C::Ext2Quad, Exts({9223372036854775807.0L})),
              (std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::max()}));
    EXPECT_EQ(Conv(C::Quad2Byte, std::vector<std::int64_t>{0, 255}), (std::vector<std::uint8_t>{0, 255}));
    EXPECT_EQ(Conv(C::Quad2Word, std::vector<std::int64_t>{65535}), (std::vector<std::uint16_t>{65535}));
    EXPECT_EQ(Conv(C::Quad2Long, std::vector<std::int64_t>{-2147483648LL}), (std::vector<std::int32_t>{-2147483647 - 1}));

    // A misfit raises; what came before it is written, what comes after is untouched.
    const std::vector<double> src{1, 255.5, 3};
    // The 9s mark elements that were not written. 1 is stored, 255.5 ties to the even 256 and
    // raises, and the 3 is not reached although it would fit.
    std::vector<std::uint8_t> dst{9, 9, 9};
    EXPECT_THROW(C::Dbl2Byte(src.data(), dst.data(), 3), Rtl::ERangeError);
    EXPECT_EQ(dst, (std::vector<std::uint8_t>{1, 9, 9}));

    EXPECT_THROW(Conv(C::Quad2Long, std::vector<std::int64_t>{2147483648LL}), Rtl::ERangeError);
    EXPECT_THROW(Conv(C::Quad2Byte, std::vector<std::int64_t>{-1}), Rtl::ERangeError);
    EXPECT_THROW(Conv(C::Quad2Word, std::vector<std::int64_t>{65536}), Rtl::ERangeError);
    EXPECT_THROW(Conv(C::Dbl2Word, std::vector<double>{-0.6}), Rtl::ERangeError);
    // The tie goes to the even 2147483648, one above the largest long. Likewise -0.6 in the check
    // before becomes -1, which no word can hold.
    EXPECT_THROW(Conv(C::Dbl2Long, std::vector<double>{2147483647.5}), Rtl::ERangeError);
    EXPECT_THROW(Conv(C::Ext2Byte, Exts({-1})), Rtl::ERangeError);
    // 1e19 and -1e30 are beyond any 64-bit integer, and NaN has no integer value at all; these are
    // expected as EInvalidOp, unlike the misfits above.
    EXPECT_THROW(Conv(C::Dbl2Quad, std::vector<double>{1e19}), Rtl::EInvalidOp);
    EXPECT_THROW(Conv(C::Dbl2Long, std::vector<double>{std::nan("")}), Rtl::EInvalidOp);
    EXPECT_THROW(Conv(C::Ext2Quad, Exts({-1e30L})), Rtl::EInvalidOp);
    EXPECT_THROW(Conv(C::Ext2Dbl, Exts({1e400L})), Rtl::EOverflow);
    // Underflow is not an error, in contrast to the overflow just before: -1e-400 is too small for
    // a double and becomes zero. The comparison does not check the sign of that zero, as 0.0 and
    // -0.0 compare equal.
    EXPECT_EQ(Conv(C::Ext2Dbl, Exts({0.1L, -1e-400L})), (std::vector<double>{0.1, -0.0}));

    std::vector<std::uint8_t> none{7};
    C::Dbl2Byte(src.data(), none.data(), 0);
    EXPECT_EQ(none[0], 7);
}

// Stored words and longs reach us in either byte order: the element conversions read the host (little-endian)
// image, the network-order routines the big-endian one, and the single-value routines turn one into the other.
TEST(tcCvtArr, BothByteOrdersOfTheData) {
    static_assert(std::endian::native == std::endian::little, "the stored images below are host images");
    const std::uint32_t values[] = {258, 0x01020304u, 0xFFFFFFFEu, 0};
    for (std::uint32_t v : values) {
        SCOPED_TRACE(v);
        // Shifts spell out the bytes without relying on the host's order: 0x01020304 gives 04 03
        // 02 01 here and 01 02 03 04 in be32.
        const unsigned char le32[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                       static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        const unsigned char be32[4] = {le32[3], le32[2], le32[1], le32[0]};
        std::uint32_t fromLe = 0, fromBe = 0, netRaw = 0;
        std::memcpy(&fromLe, le32, 4);
        // netRaw is the network image as this host reads it, 0x04030201 for the value 0x01020304.
        // Long2N has to produce that number and N2Long has to undo it.
        std::memcpy(&netRaw, be32, 4);
        C::NBOL2Long(&netRaw, &fromBe, 1);
        EXPECT_EQ(fromLe, v);
        EXPECT_EQ(fromBe, v);
        EXPECT_EQ(U::N2Long(netRaw), v);
        EXPECT_EQ(U::Long2N(v), netRaw);

        // The word checks use the low 16 bits. 0xFFFFFFFE gives 0xFFFE, whose top bit is set, so
        // widening it with a sign would yield a negative long instead of 65534.
        const auto w = static_cast<std::uint16_t>(v);
        const unsigned char le16[2] = {le32[0], le32[1]};
        const unsigned char be16[2] = {le32[1], le32[0]};
        std::uint16_t hostWord = 0, netWord = 0, word = 0;
        std::memcpy(&hostWord, le16, 2);
        std::memcpy(&netWord, be16, 2);
        C::NBOW2Word(&netWord, &word, 1);
        EXPECT_EQ(word, w);
        EXPECT_EQ(hostWord, w);
        EXPECT_EQ(U::n2Word(netWord), w);
        // The nonzero start value shows whether the upper half is really cleared when a word is
        // widened into it.
        std::uint32_t widened = 0xDEADBEEF;
        C::NBOW2Long(&netWord, &widened, 1);
        EXPECT_EQ(widened, w);
        std::int32_t asLong = 0;
        C::Word2Long(&hostWord, &asLong, 1);
        EXPECT_EQ(asLong, w);
    }
    // The edge cases as plain bytes.
    const unsigned char b0102[] = {0x01, 0x02}, b00000102[] = {0, 0, 1, 2};
    // Loaded on this host the bytes 01 02 make 0x0201 = 513, while read in network order they make
    // 1 * 256 + 2 = 258.
    std::uint16_t raw16;
    std::uint32_t raw32, out32 = 0;
    std::uint16_t out16 = 0;
    std::memcpy(&raw16, b0102, 2);
    std::memcpy(&raw32, b00000102, 4);
    C::NBOW2Long(&raw16, &out32, 1);
    EXPECT_EQ(out32, 258u);
    C::NBOW2Word(&raw16, &out16, 1);
    EXPECT_EQ(out16, 258);
    C::NBOL2Long(&raw32, &out32, 1);
    EXPECT_EQ(out32, 258u);
    // Read the other way round, the same bytes give the host-order value.
    C::Word2Long(&raw16, reinterpret_cast<std::int32_t*>(&out32), 1);
    EXPECT_EQ(out32, 0x0201u);
}

TEST(tcCvtArr, UnalignedBuffers) {
    // The elements begin one byte into each buffer, so their addresses need not be multiples of 8
    // or 4, and the conversion must not count on alignment.
    unsigned char src[1 + 3 * sizeof(double)];
    const double values[] = {1.5, 2.5, 300};
    std::memcpy(src + 1, values, sizeof values);
    unsigned char dst[1 + 3 * sizeof(std::int32_t)];
    C::Dbl2Long(reinterpret_cast<const double*>(src + 1), reinterpret_cast<std::int32_t*>(dst + 1), 3);
    std::int32_t out[3];
    // The result is copied out by memcpy, since reading it in place through an int32 pointer would
    // need the alignment that is missing here.
    std::memcpy(out, dst + 1, sizeof out);
    // 1.5 and 2.5 both give 2, as each is a tie that goes to the even neighbour.
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 300);
}
