#include "foundation/util/time/DateCalc.h"

#include <gtest/gtest.h>

using namespace BaseRuntime;

TEST(DateCalc, EncodeAndDecodeKnownDays) {
    struct Case {
        int y, m, d;
        double value;
    };
    const Case cases[] = {{1899, 12, 30, 0},     {1899, 12, 29, -1},    {1900, 1, 1, 2},   {1970, 1, 1, 25569},
                          {2000, 2, 29, 36585},  {9999, 12, 31, 2958465}, {1, 1, 1, -693593}};
    for (const Case& c : cases) {
        double v = -1e9;
        ASSERT_TRUE(DateCalc::TryEncodeDate(c.y, c.m, c.d, v)) << c.y;
        EXPECT_EQ(v, c.value);
        const DateCalc::TDateParts p = DateCalc::Decode(v);
        EXPECT_EQ(p.Year, c.y);
        EXPECT_EQ(p.Month, c.m);
        EXPECT_EQ(p.Day, c.d);
    }
    double v;
    EXPECT_FALSE(DateCalc::TryEncodeDate(2006, 2, 29, v));
    EXPECT_FALSE(DateCalc::TryEncodeDate(2006, 13, 1, v));
    EXPECT_FALSE(DateCalc::TryEncodeDate(0, 1, 1, v));
    EXPECT_FALSE(DateCalc::TryEncodeDate(10000, 1, 1, v));
    EXPECT_FALSE(DateCalc::TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_FALSE(DateCalc::TryEncodeTime(0, 0, 60, 0, v));
}

TEST(DateCalc, TimesRoundToTheMillisecondAndCarry) {
    DateCalc::TDateParts p = DateCalc::Decode(-1.25);
    EXPECT_EQ(p.Day, 29);
    EXPECT_EQ(p.Hour, 6);
    p = DateCalc::Decode(36585 + (86400000.0 - 0.4) / 86400000.0);
    EXPECT_EQ(p.Month, 3) << "a time that rounds to midnight carries into the next day";
    EXPECT_EQ(p.Day, 1);
    EXPECT_EQ(p.Hour, 0);
    p = DateCalc::Decode(36585 + 45296789.0 / 86400000.0);
    EXPECT_EQ(p.Hour, 12);
    EXPECT_EQ(p.Minute, 34);
    EXPECT_EQ(p.Second, 56);
    EXPECT_EQ(p.MSec, 789);
    double v;
    ASSERT_TRUE(DateCalc::TryEncode(p, v));
    EXPECT_DOUBLE_EQ(v, 36585 + 45296789.0 / 86400000.0);
    EXPECT_DOUBLE_EQ(DateCalc::Combine(-1, 0.25), -1.25);
}

TEST(DateCalc, EpochSecondsBothWays) {
    int ms = -1;
    EXPECT_EQ(DateCalc::ToEpochSeconds(25569.5, ms), 43200);
    EXPECT_EQ(ms, 0);
    EXPECT_DOUBLE_EQ(DateCalc::FromEpochSeconds(43200, 250), 25569.5 + 250.0 / 86400000.0);
    EXPECT_DOUBLE_EQ(DateCalc::FromEpochSeconds(-86400 * 25569LL, 0), 0);
    EXPECT_EQ(DateCalc::ToEpochSeconds(DateCalc::FromEpochSeconds(-1, 5), ms), -1);
    EXPECT_EQ(ms, 5);
}
