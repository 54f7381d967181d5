/*
 * Pins down the text forms of numbers, currency, dates and booleans, both what the writing
 * functions produce and what the reading functions accept or refuse. Two forms of floating-point
 * text are contrasted: FloatToStrUS with at most 15 digits, and DoubleToStrUS, which goes up to 17
 * when 15 would lose the value. A refusal shows as an EConvertError, as an empty optional from the
 * Try functions, or as the caller's default from the Def functions.
 */
#include "foundation/base/streams/StreamTexts.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace StreamTextsTests {

using namespace BaseRuntime;
using namespace BaseRuntime::StreamTexts;

// Positional form lasts while the whole part fits in 15 digits, so 1e14 is written out and 1e15
// turns into 1E15; at the small end 0.0001 stays positional and 0.00001 becomes 1E-5.
TEST(StreamTexts, FloatsInGeneralFormatWithFifteenDigits) {
    struct Case {
        Extended value;
        const char* text;
    } cases[] = {
        {0, "0"},          {1, "1"},           {-2.5, "-2.5"},         {0.1, "0.1"},
        {0.0001, "0.0001"}, {0.00001, "1E-5"}, {1.5e-7, "1.5E-7"},     {1e14, "100000000000000"},
        {1e15, "1E15"},    {1e20, "1E20"},     {123.456, "123.456"},   {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},      {-1234567.125, "-1234567.125"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStrUS(c.value), c.text) << c.text;
    EXPECT_EQ(FloatToStrUS(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToStrUS(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(FloatToStrUS(-std::numeric_limits<double>::infinity()), "-INF");
}

// In 15 digits 0.1 + 0.2 would be 0.3, which reads back as a different double, so 17 digits
// appear.
TEST(StreamTexts, DoublesKeepTheirFifteenDigitFormUnlessItLosesTheValue) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123.456, "123.456"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {72.2, "72.2"},
        {1.0 / 3.0, "0.33333333333333331"},
        {2.0 / 3.0, "0.66666666666666663"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases) EXPECT_EQ(DoubleToStrUS(c.value), c.text) << c.text;
    EXPECT_EQ(DoubleToStrUS(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(DoubleToStrUS(-std::numeric_limits<double>::infinity()), "-INF");
    // Every text reads back as the same double: a grid of temperatures and values a step off either side.
    for (int i = 0; i < 2000; ++i) {
        const double t = 60.0 + i * 0.0173;
        // The neighbours of t differ from it by about 1.4e-14 or less, which 15 digits cannot show
        // at this size.
        for (double v : {t, std::nextafter(t, 0.0), std::nextafter(t, 1e9), t * 1e-9, -t * 1e12}) {
            const std::string text = DoubleToStrUS(v);
            ASSERT_EQ(StrToDoubleUS(text), v) << text;
            if (text != FloatToStrUS(v)) {
                EXPECT_NE(StrToDoubleUS(FloatToStrUS(v)), v) << text;
            }
        }
    }
}

// Doubles of every magnitude (bit patterns from a fixed generator): the text reads back as the very double, read
// as a double; it is the 15-digit text exactly when that reads back, else 17 significant digits.
TEST(StreamTexts, DoublesOfEveryMagnitudeReadBackExactlyInTheShortestOfTheTwoForms) {
    // The generator state must not be zero, since shifts and xors would keep it there; the fixed
    // start makes a failure repeatable.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    int fifteen = 0, seventeen = 0;
    for (int i = 0; i < 200000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        double v;
        std::memcpy(&v, &state, sizeof v);
        if (!std::isfinite(v)) continue;
        const std::string text = DoubleToStrUS(v);
        const std::optional<double> back = TryStrToDoubleUS(text);
        // Comparing bytes rather than values also tells -0 from 0.
        ASSERT_TRUE(back && std::memcmp(&*back, &v, sizeof v) == 0) << text;
        const std::string short15 = FloatToStrUS(v);
        const std::optional<double> back15 = TryStrToDoubleUS(short15);
        // Rounding to 15 digits can pass the largest double, as in 1.79769313486232E308, and then
        // there may be no value to compare; the longer form has to serve.
        if (back15 && *back15 == v) {
            ASSERT_EQ(text, short15);
            ++fifteen;
        } else {
            std::size_t digits = 0;
            // Stops at the E so that exponent digits are not counted.
            for (char c : text.substr(0, text.find('E'))) digits += c >= '0' && c <= '9';
            // Leading zeros of a small number in positional form are no significant digits.
            const std::size_t firstNonZero = text.find_first_of("123456789");
            const std::size_t zeros = text.substr(0, firstNonZero).find_first_of("0") == std::string::npos
                                          ? 0
                                          : std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(firstNonZero), '0');
            ASSERT_LE(digits - zeros, 17u) << text;
            // Sixteen is possible when the 17th digit is a zero that is dropped. Two trailing
            // zeros cannot occur, because the 15-digit text would then be the same number and
            // would have read back.
            ASSERT_GE(digits - zeros, 16u) << text;
            ++seventeen;
        }
    }
    EXPECT_GT(fifteen, 0);
    EXPECT_GT(seventeen, 0);
    EXPECT_EQ(StrToDoubleUS(" 0.1 "), 0.1);
    EXPECT_EQ(StrToDoubleUSdef("x", 7), 7);
    EXPECT_THROW(StrToDoubleUS("1e99999"), Rtl::EConvertError);
    // Too small a number becomes zero, while too large a one is an error.
    EXPECT_EQ(StrToDoubleUS("1e-99999"), 0);
}

TEST(StreamTexts, FloatTextsReadBackAndRejectGarbage) {
    EXPECT_EQ(StrToFloatUS("1E20"), 1e20L);
    EXPECT_EQ(StrToFloatUS(" -2.5 "), -2.5L);
    EXPECT_EQ(StrToFloatUS(".5"), 0.5L);
    EXPECT_TRUE(std::isnan(StrToFloatUS("NAN")));
    EXPECT_TRUE(std::isinf(StrToFloatUS("-INF")) && StrToFloatUS("-INF") < 0);
    for (const char* bad : {"", " ", "1,5", "abc", "1e", "--1", "1.2.3", "1e99999"})
        EXPECT_THROW(StrToFloatUS(bad), Rtl::EConvertError) << bad;
    EXPECT_EQ(StrToFloatUSdef("x", 7), 7);
}

TEST(StreamTexts, IntegersAcceptHexAndCheckRange) {
    EXPECT_EQ(StrToInt("  42"), 42);
    EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<std::int32_t>::min());
    // Hexadecimal is taken as a 32-bit pattern, so eight F digits give -1, while a ninth
    // significant digit is out of range. Leading blanks are accepted, trailing ones are not.
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(StrToInt("0x10"), 16);
    for (const char* bad : {"", " ", "2147483648", "12 ", "$", "$100000000", "1.0"})
        EXPECT_THROW(StrToInt(bad), Rtl::EConvertError) << bad;
    EXPECT_EQ(StrToInt64(Int64ToHexText(-1)), -1);
    EXPECT_EQ(Int64ToHexText(-1), "$FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Int64ToHexText(255), "$00000000000000FF");
    EXPECT_EQ(StrToInt64(Int64ToHexText(std::numeric_limits<std::int64_t>::min())),
              std::numeric_limits<std::int64_t>::min());
}

TEST(StreamTexts, CurrencyKeepsFourDecimals) {
    // Scaled counts ten-thousandths: 125000 / 10000 = 12.5.
    EXPECT_EQ(CurrToStrUS({125000}), "12.5");
    EXPECT_EQ(CurrToStrUS({30000}), "3");
    EXPECT_EQ(CurrToStrUS({-1}), "-0.0001");
    // The lowest value has no positive counterpart in 64 bits, so negating it before formatting
    // would overflow.
    EXPECT_EQ(CurrToStrUS({std::numeric_limits<std::int64_t>::min()}), "-922337203685477.5808");
    EXPECT_EQ(StrToCurrUS("12.5").Scaled, 125000);
    EXPECT_EQ(StrToCurrUS("-922337203685477.5808").Scaled, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(StrToCurrUS("1.23456").Scaled, 12346);
    EXPECT_EQ(StrToCurrUS("1E2").Scaled, 1000000);
    // Times 10000 this is 9223372036854780000, just above the 64-bit maximum of
    // 9223372036854775807.
    EXPECT_THROW(StrToCurrUS("922337203685478"), Rtl::EConvertError);
    EXPECT_THROW(StrToCurrUS("x"), Rtl::EConvertError);
}

TEST(StreamTexts, DateTimeTextHasMillisecondsWithTwoDigitsAtLeast) {
    // 2 January 2024 is day 45293 after 30 December 1899.
    const double t = 45293 + (3 * 3600 + 4 * 60 + 5 + 0.006) / 86400.0;
    EXPECT_EQ(DateTimeToStreamText(t), "2024.01.02 03:04:05:06");
    EXPECT_EQ(DateTimeToStreamText(45293 + 0.123 / 86400.0), "2024.01.02 00:00:00:123");
    EXPECT_EQ(DateTimeToStreamText(0), "1899.12.30 00:00:00:00");
    auto back = TryStreamTextToDateTime("2024.01.02 03:04:05:06");
    ASSERT_TRUE(back);
    // The expected value leaves out the 6 milliseconds. They are about 6.9e-8 days, far more than
    // the tolerance, so reading drops the last field.
    EXPECT_NEAR(*back, 45293 + (3 * 3600 + 4 * 60 + 5) / 86400.0, 1e-9);
    EXPECT_EQ(TryStreamTextToDateTime("2024.01.02"), 45293.0);
    for (const char* bad : {"", "2024-01-02", "2024.13.01", "2023.02.29", "2024.01.02 25:00:00", "2024.01.02x"})
        EXPECT_FALSE(TryStreamTextToDateTime(bad)) << bad;
}

TEST(StreamTexts, BooleanTextsAndTrim) {
    // In the first three checks the default is the opposite of the expected answer, so the text
    // must have decided; "maybe" falls back to its default.
    EXPECT_TRUE(StrToBoolDef("TRUE", false));
    EXPECT_FALSE(StrToBoolDef("0", true));
    EXPECT_TRUE(StrToBoolDef("-1", false));
    EXPECT_TRUE(StrToBoolDef("maybe", true));
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
}

} // namespace StreamTextsTests
