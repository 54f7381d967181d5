/*
 * Pins down the text that two renderers of long double values give: one with a set number of
 * decimals and optional thousands commas, one with a minimum of integer digits and a range of
 * decimals. Each test walks a table and names the expected text when a case fails.
 */
#include "foundation/util/arrays/FloatFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace F = BaseRuntime::FloatFormat;

TEST(FloatFormat, FixedRoundsHalfAwayFromZeroOnTheDecimalDigits) {
    struct Case {
        long double value;
        int decimals;
        bool thousands;
        const char* text;
    };
    // Rounding can carry into a new group, as 999.96 to one decimal gives 1,000.0, and a negative
    // value that rounds to zero loses its sign.
    const Case cases[] = {
        {2.5L, 0, false, "3"},
        {-2.5L, 0, false, "-3"},
        {0.125, 2, false, "0.13"},
        {1.5, 2, false, "1.50"},
        {1023, 0, true, "1,023"},
        {1234567.891, 2, true, "1,234,567.89"},
        {-1234567.891, 1, true, "-1,234,567.9"},
        {999.96, 1, true, "1,000.0"},
        {0.0004, 3, false, "0.000"},
        {-0.0004, 3, false, "0.000"},
        {0, 2, false, "0.00"},
        {123456, 0, true, "123,456"},
        {12350, 0, true, "12,350"},
        {12345678, 0, true, "12,345,678"},
        {0.05, 3, false, "0.050"},
        {1234.5, 20, true, "1,234.50000000000000000000"},
        {1e20L, 0, false, "1E20"},
        {HUGE_VALL, 2, false, "INF"},
        {-HUGE_VALL, 2, false, "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), 2, false, "NAN"},
    };
    for (const Case& c : cases) EXPECT_EQ(F::Fixed(c.value, c.decimals, c.thousands), c.text) << c.text;
}

TEST(FloatFormat, Patterns) {
    struct Case {
        long double value;
        int minInt, minDec, maxDec;
        const char* text;
    };
    // 59.99996 rounds to 60.0000 at 4 decimals; with minDec 0 the zeros and the point then go,
    // while minDec 2 keeps one zero in 1.20.
    const Case cases[] = {
        {0, 2, 0, 0, "00"},      {5, 2, 0, 0, "05"},        {123, 2, 0, 0, "123"},     {0, 2, 0, 4, "00"},
        {5.5, 2, 0, 4, "05.5"},  {59.99996, 2, 0, 4, "60"}, {7.12345, 2, 0, 4, "07.1235"}, {-3.1, 2, 0, 4, "-03.1"},
        {1.2, 1, 2, 4, "1.20"},
    };
    for (const Case& c : cases) EXPECT_EQ(F::Pattern(c.value, c.minInt, c.minDec, c.maxDec), c.text) << c.text;
}
