#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using namespace Rtl;

namespace {
TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms) { return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms); }
} // namespace

TEST(FormatDateTime, ElementsOfThePattern) {
    const TDateTime t = At(2026, 3, 1, 14, 5, 9, 42); // a Sunday
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"yyyy-mm-dd\"T\"hh\":\"nn\":\"ss.zzz", "2026-03-01T14:05:09.042"},
        {"yy/m/d", "26/3/1"},
        {"ddd dddd mmm mmmm", "Sun Sunday Mar March"},
        {"h:m:s z", "14:5:9 42"},
        {"hh:mm", "14:05"}, // m after an hour element is the minute
        {"hh 'mm' mm", "14 mm 05"},
        {"h am/pm", "2 pm"},
        {"hh:nn AM/PM", "02:05 PM"},
        {"h a/p", "2 p"},
        {"h ampm", "2 PM"},
        {"t|tt", "14:05|14:05:09"},
        {"ddddd", "03/01/2026"},
        {"dddddd", "Sunday, March 1, 2026"},
        {"c", "03/01/2026 14:05:09"},
        {"[x]", "[x]"},
        {"YYYY-MM-DD", "2026-03-01"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, t), c.text) << c.pattern;
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2000, 1, 2)), "01/02/2000");
    EXPECT_EQ(FormatDateTime("h am/pm", At(2000, 1, 1, 0, 0, 0, 0)), "12 am");
}

TEST(FormatDateTime, RoundsToTheMillisecondAndCarriesIntoTheNextDay) {
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", EncodeDate(1999, 12, 31) + 0.9999999999),
              "2000-01-01 00:00:00.000");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", 0), "1899-12-30");
    // Before the epoch the whole part counts back and the fraction is still the time of day.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
}

TEST(Now, IsTheLocalClock) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const TDateTimeParts n = DecodeDateTime(Now());
    EXPECT_EQ(n.Year, local.tm_year + 1900);
    EXPECT_EQ(n.Month, local.tm_mon + 1);
    // Within a few minutes of the C library's local time (the test may straddle a minute).
    const int a = n.Hour * 60 + n.Minute, b = local.tm_hour * 60 + local.tm_min;
    EXPECT_LE(std::abs(a - b) % (24 * 60 - 2), 2);
}
