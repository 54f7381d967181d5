/*
 * Exercises the conversions between text and numbers, rounding, currency, booleans, trimming and
 * system error texts. The Try functions report failure by their result, while the plain ones raise
 * EConvertError or, for the integer with a default, return that default. The float test switches
 * the locale of the whole process and has to put it back.
 */
#include "platform/rtl/SysUtils.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <limits>

using namespace Rtl;

TEST(SysUtils, IntegersParseDecimalAndHexWithRangeChecks) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    // Blanks are accepted in front but not behind, and a sign may precede either hex prefix. Both
    // ends of the 32-bit range parse, while 2147483648 is one too many and fails.
    const Case cases[] = {
        {"0", true, 0},           {"  42", true, 42},      {"-17", true, -17},     {"+5", true, 5},
        {"$FF", true, 255},       {"0x10", true, 16},      {"-$10", true, -16},    {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},           {"2147483648", false, 0},
        {"", false, 0},           {"-", false, 0},         {"12a", false, 0},      {"1.5", false, 0},
        {"12 ", false, 0},        {"$", false, 0},
    };
    for (const Case& c : cases) {
        std::int32_t v = -999;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        // On failure only the result is checked; nothing is expected of the value.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    std::int64_t big;
    EXPECT_TRUE(TryStrToInt64("-9223372036854775808", big));
    EXPECT_EQ(big, std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", big));
    try {
        StrToInt("x1");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
    }
    EXPECT_EQ(StrToIntDef("zz", 7), 7);
}

TEST(SysUtils, FloatsUseThePointWhateverTheLocale) {
    // A locale with a decimal comma, when the system has one, must not change anything.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because the next setlocale call may overwrite the returned text. If the system lacks
    // the German locale, that call fails and leaves the current one in place.
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    struct Case {
        double value;
        const char* text;
    };
    // Plain notation runs from 0.0001 to 1e14, and beyond that on either side the exponent form is
    // used. One third shows the limit of 15 significant digits.
    const Case cases[] = {{0, "0"},       {1.5, "1.5"},      {-2.25, "-2.25"},   {0.1, "0.1"},  {1e15, "1E15"},
                          {1e14, "100000000000000"},          {0.0001, "0.0001"}, {1e-5, "1E-5"}, {1.5e-7, "1.5E-7"},
                          {123456789.125, "123456789.125"}, {1.0 / 3, "0.333333333333333"}};
    for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
    EXPECT_EQ(FloatToStr(std::nan("")), "NAN");
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");

    double v = 0;
    // Unlike the integers, floats accept blanks on both sides.
    EXPECT_TRUE(TryStrToFloat(" 1.25 ", v));
    EXPECT_EQ(v, 1.25);
    EXPECT_TRUE(TryStrToFloat("-3e2", v));
    EXPECT_EQ(v, -300);
    EXPECT_TRUE(TryStrToFloat(".5", v));
    EXPECT_EQ(v, 0.5);
    EXPECT_FALSE(TryStrToFloat("1,5", v));
    EXPECT_FALSE(TryStrToFloat("inf", v));
    EXPECT_FALSE(TryStrToFloat("", v));
    EXPECT_FALSE(TryStrToFloat("1.5x", v));
    EXPECT_THROW(StrToFloat("abc"), EConvertError);

    std::setlocale(LC_ALL, saved.c_str());
}

TEST(SysUtils, RoundingCurrencyAndBooleans) {
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
    // The value is far too large for the integer result, so the call raises instead of wrapping
    // round.
    EXPECT_THROW(RoundHalfEven(1e300), EInvalidOp);

    // Currency is held as an integer count of ten-thousandths, so 15000 is 1.5 and -1 is the
    // smallest step below zero.
    EXPECT_EQ(CurrToStr(15000), "1.5");
    EXPECT_EQ(CurrToStr(-1), "-0.0001");
    EXPECT_EQ(CurrToStr(120000), "12");
    std::int64_t c;
    EXPECT_TRUE(TryStrToCurr("12.34567", c));
    // 12.34567 is 123456.7 ten-thousandths, which rounds to 123457.
    EXPECT_EQ(c, 123457);

    // Without the second argument true is written as -1; with it, words are used.
    EXPECT_EQ(BoolToStr(true), "-1");
    EXPECT_EQ(BoolToStr(false, true), "False");
    bool b = false;
    EXPECT_TRUE(TryStrToBool("true", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(TryStrToBool("FALSE", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(TryStrToBool("-1", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(TryStrToBool("yes", b));
}

TEST(SysUtils, TrimAndCase) {
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  x "), "x ");
    EXPECT_EQ(TrimRight("  x "), "  x");
    EXPECT_EQ(UpperCase("abc\xC3\xA4"), "ABC\xC3\xA4"); // ASCII only
    EXPECT_EQ(LowerCase("ABC"), "abc");
}

TEST(SysUtils, OSErrorsCarryTheCodeAndTheSystemText) {
    try {
        // The code is passed in, so the test does not depend on what errno holds.
        RaiseLastOSError(ENOENT);
        FAIL();
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode, ENOENT);
        EXPECT_EQ(e.Message(), "System Error.  Code: " + std::to_string(ENOENT) + ".\n" + SysErrorMessage(ENOENT));
    }
    EXPECT_FALSE(SysErrorMessage(ENOENT).empty());
}
