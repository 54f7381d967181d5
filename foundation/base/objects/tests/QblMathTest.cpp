/*
 * Pins down the numeric helpers of QblMath by fixed results: comparison, powers, factorials,
 * rounding, check digits, number parsing and array search. The tests call free functions directly
 * and share no state. Their weight lies on the edges: integer wraparound, halves on both sides of
 * zero, values too large for the result type, and malformed text. Failure shows either as an Rtl
 * exception or as a fixed value such as 0 or -1, and the tests fix which of the two a function
 * uses.
 */
#include "foundation/base/objects/QblMath.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace QblMathTests {

using namespace BaseRuntime;
using namespace BaseRuntime::QblMath;

TEST(QblMath, CompareMinMax) {
    EXPECT_EQ(CompareInt(1, 2), -1);
    EXPECT_EQ(CompareInt(2, 1), 1);
    EXPECT_EQ(CompareInt(-5, -5), 0);
    // The extremes lie 2^32 - 1 apart, so comparing by 32-bit subtraction would overflow and give
    // the wrong sign.
    EXPECT_EQ(CompareInt(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()), -1);
    EXPECT_EQ(Max(3, -4), 3);
    EXPECT_EQ(Min(3, -4), -4);
    EXPECT_EQ(MaxR(1.5L, 1.5L), 1.5L);
    EXPECT_EQ(MaxR(1.0L, 2.0L), 2.0L);
    EXPECT_EQ(MinR(2.0L, 1.0L), 1.0L);
    EXPECT_EQ(MinR(1.0L, 2.0L), 1.0L);
    // With a value that is not a number the rules decide by their comparisons: MaxR keeps the second, MinR the first.
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    EXPECT_EQ(MaxR(nan, 3.0L), 3.0L);
    EXPECT_TRUE(std::isnan(MinR(nan, 3.0L)));
}

TEST(QblMath, EksponentWrapsAndTreatsNegativeExponentsAsZero) {
    EXPECT_EQ(Eksponent(2, 10), 1024);
    EXPECT_EQ(Eksponent(7, 0), 1);
    EXPECT_EQ(Eksponent(7, -3), 1);
    EXPECT_EQ(Eksponent(-3, 3), -27);
    EXPECT_EQ(Eksponent(2, 31), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Eksponent(2, 32), 0);
    // 3^20 is 3486784401, above 2^31 - 1; less 2^32 it becomes -808182895. 3^21 wraps further and
    // turns positive again: 10460353203 - 2 * 2^32 = 1870418611.
    EXPECT_EQ(Eksponent(3, 20), static_cast<std::int32_t>(3486784401u)); // wrapped past 2^31
    EXPECT_EQ(Eksponent(3, 21), static_cast<std::int32_t>(10460353203ULL & 0xFFFFFFFFu));
    EXPECT_EQ(Eksponent(1, std::numeric_limits<std::int32_t>::max()), 1);
}

TEST(QblMath, FactorialsAgree) {
    // The values bracket the points where the result changes character: 20! is the last to fit 64
    // bits, 21! is the first to wrap, and 66! is the first whose low 64 bits are zero.
    for (std::uint32_t n : {0u, 1u, 2u, 3u, 10u, 20u, 21u, 25u, 65u, 66u, 100u, 4000000000u}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(FactorialA(n), FactorialB(n));
    }
    EXPECT_EQ(FactorialA(0), 1);
    EXPECT_EQ(FactorialA(5), 120);
    EXPECT_EQ(FactorialB(20), 2432902008176640000LL);
    // 21! no longer fits and wraps round.
    EXPECT_EQ(static_cast<std::uint64_t>(FactorialB(21)), 21u * 2432902008176640000ULL);
    // 66! contains the factor two 33 + 16 + 8 + 4 + 2 + 1 = 64 times, which clears the low 64
    // bits; 65! contains it 63 times.
    EXPECT_EQ(FactorialB(66), 0);
    EXPECT_EQ(FactorialC(1), 1.0L);
    EXPECT_EQ(FactorialC(20), 2432902008176640000.0L);
    EXPECT_NEAR(static_cast<double>(FactorialC(25) / 15511210043330985984000000.0L), 1.0, 1e-15);
    EXPECT_TRUE(std::isinf(FactorialC(4000000000u)));
}

TEST(QblMath, PowerAndItsFaults) {
    EXPECT_DOUBLE_EQ(Power(2.0, 10.0), 1024.0);
    EXPECT_DOUBLE_EQ(Power(2.0, -1.0), 0.5);
    EXPECT_DOUBLE_EQ(Power(-2.0, 3.0), -8.0);
    EXPECT_DOUBLE_EQ(Power(9.0, 0.5), 3.0);
    EXPECT_DOUBLE_EQ(Power(0.0, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(Power(0.0, 2.5), 0.0);
    EXPECT_THROW(Power(0.0, -1.0), Rtl::EZeroDivide);
    // A negative base with a fractional exponent has no real result here, since 1.0 / 3.0 is not
    // exactly one third; the call raises instead of giving the cube root -2.
    EXPECT_THROW(Power(-8.0, 1.0 / 3.0), Rtl::EInvalidOp);
}

TEST(QblMath, RoundDecHalvesAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    // Negative decimals round to the left of the point, so 1234 with -2 becomes 1200. 1e300 is far
    // beyond a 64-bit integer and must come back unchanged.
    for (const Case& c : {Case{-1.5, 0, -2.0}, Case{1.25, 1, 1.3}, Case{1.5, 0, 2.0}, Case{2.4, 0, 2.0},
                          Case{-2.4, 0, -2.0}, Case{0.0, 2, 0.0}, Case{123.456, 2, 123.46}, Case{-123.456, 2, -123.46},
                          Case{1234.0, -2, 1200.0}, Case{1e300, 2, 1e300}}) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(RoundDec(c.value, c.decimals), c.expected);
    }
}

TEST(QblMath, CurrencyRounding) {
    struct Case {
        std::int64_t scaled;
        std::int32_t whole;
        std::int64_t cents;
    };
    // Scaled counts ten-thousandths: 12350 is 1.2350 and rounds to 1.24, stored as 12400. Whole
    // units and cents are rounded independently, so 24999 (2.4999) gives 2 whole but 2.50 in
    // cents.
    for (const Case& c : {Case{25000, 3, 25000}, Case{24999, 2, 25000}, Case{-25000, -3, -25000},
                          Case{-24999, -2, -25000}, Case{12345, 1, 12300}, Case{12350, 1, 12400},
                          Case{-12350, -1, -12400}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.scaled);
        EXPECT_EQ(RoundWhole(TCurrency{c.scaled}), c.whole);
        EXPECT_EQ(RoundCurrency(TCurrency{c.scaled}).Scaled, c.cents);
    }
    EXPECT_EQ(RoundWhole(TCurrency{2147483647LL * 10000}), 2147483647);
    EXPECT_THROW(RoundWhole(TCurrency{2147483648LL * 10000}), Rtl::ERangeError);
    EXPECT_THROW(RoundWhole(TCurrency{-2147483649LL * 10000}), Rtl::ERangeError);
}

TEST(QblMath, RoundUpIsTheCeiling) {
    EXPECT_EQ(RoundUp(-1.5), -1);
    EXPECT_EQ(RoundUp(2.0), 2);
    EXPECT_EQ(RoundUp(2.0001), 3);
    EXPECT_EQ(RoundUp(-0.5), 0);
    EXPECT_EQ(RoundUp(2147483646.5), 2147483647);
    // What must fit is the rounded result: 2147483646.5 still yields 2147483647, while this value
    // would need 2147483648.
    EXPECT_THROW(RoundUp(2147483647.5), Rtl::ERangeError);
    EXPECT_THROW(RoundUp(-1e12), Rtl::ERangeError);
    EXPECT_THROW(RoundUp(std::nan("")), Rtl::ERangeError);
    EXPECT_DOUBLE_EQ(RoundUp(1.231, 2), 1.24);
    // The ceiling goes towards positive infinity, so -123.9 hundredths become -123, not -124.
    EXPECT_DOUBLE_EQ(RoundUp(-1.239, 2), -1.23);
    EXPECT_DOUBLE_EQ(RoundUp(1.2, 0), 2.0);
    EXPECT_EQ(RoundUpTo(5, 7.2), 10);
    EXPECT_EQ(RoundUpTo(5, 10.0), 10);
    EXPECT_EQ(RoundUpTo(5, 9.5), 10);
    EXPECT_EQ(RoundUpTo(4, 0.1), 4);
    EXPECT_THROW(RoundUpTo(0, 1.0), Rtl::EDivByZero);
    // The smallest 32-bit integer divided by -1 would be 2147483648, which does not fit in 32
    // bits, so this pair of arguments needs care in any integer division.
    EXPECT_EQ(RoundUpTo(-1, -2147483648.0), std::numeric_limits<std::int32_t>::min());
}

TEST(QblMath, Modulus10IsTheLuhnCheckDigit) {
    // Doubling every second digit from the right and adding the digits of two-digit products gives
    // 2+7+7+9+6+7+4+9+9+7 = 67, and 3 brings that to 70.
    EXPECT_EQ(Modulus10("7992739871"), 3);
    EXPECT_EQ(Modulus10(std::int64_t{7992739871}), 3);
    EXPECT_EQ(Modulus10(std::int64_t{0}), 0);
    EXPECT_EQ(Modulus10(""), 0);
    EXPECT_EQ(Modulus10("0"), 0);
    EXPECT_EQ(Modulus10("1"), 8);
    EXPECT_EQ(Modulus10(std::int64_t{1}), 8);
    for (std::int64_t v : {std::int64_t{12345678}, std::int64_t{9}, std::int64_t{4000000000000000000}})
        EXPECT_EQ(Modulus10(v), Modulus10(std::to_string(v)));
    EXPECT_THROW(Modulus10("12a4"), Rtl::EConvertError);
    EXPECT_THROW(Modulus10("12 4"), Rtl::EConvertError);
    // Negative numbers go through the signed remainders without fault.
    std::int32_t d = Modulus10(std::numeric_limits<std::int64_t>::min());
    EXPECT_GE(d, 0);
    EXPECT_LE(d, 9);
}

TEST(QblMath, X2DecReadsDigitsInAnyBase) {
    EXPECT_EQ(x2dec(16, "1F"), 31);
    EXPECT_EQ(x2dec(16, "1f"), 31);
    // One character that is no digit of the base voids the whole text, so a result of 0 can mean a
    // real zero or unreadable input.
    EXPECT_EQ(x2dec(2, "102"), 0);
    EXPECT_EQ(x2dec(16, "1-F"), 0);
    EXPECT_EQ(x2dec(16, ""), 0);
    EXPECT_EQ(x2dec(36, "ZZ"), 35 * 36 + 35);
    EXPECT_EQ(x2dec(10, "2147483647"), 2147483647);
    EXPECT_EQ(x2dec(8, "777"), 511);
    EXPECT_EQ(x2dec(0, "1"), 0);
    // Only the first 40 characters count.
    EXPECT_EQ(x2dec(2, std::string(39, '0') + "1" + "1111"), 1);
}

TEST(QblMath, GetIntegerIndexFindsTheFirst) {
    std::vector<std::int32_t> v{4, 7, 7, -1};
    EXPECT_EQ(GetIntegerIndex(7, v), 1);
    EXPECT_EQ(GetIntegerIndex(-1, v), 3);
    EXPECT_EQ(GetIntegerIndex(5, v), -1);
    EXPECT_EQ(GetIntegerIndex(5, {}), -1);
}

} // namespace QblMathTests
