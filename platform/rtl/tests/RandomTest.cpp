/*
 * Checks that random draws stay in range, repeat after the same seed, and give 0 for an empty or
 * negative range.
 */
#include "platform/rtl/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(Random, DrawsStayInRangeAndRepeatAfterTheSameSeed) {
    Rtl::SetRandSeed(42);
    std::vector<std::int32_t> first;
    for (int i = 0; i < 100; ++i) first.push_back(Rtl::Random(7));
    Rtl::SetRandSeed(42);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 100; ++i) {
        std::int32_t v = Rtl::Random(7);
        EXPECT_EQ(v, first[static_cast<std::size_t>(i)]);
        seen.insert(v);
    }
    // The set is sorted, so its ends are the smallest and largest draw: both limits, 0 and 6, must
    // occur.
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 6);
    EXPECT_EQ(Rtl::Random(0), 0);
    EXPECT_EQ(Rtl::Random(-3), 0);
    for (int i = 0; i < 100; ++i) {
        double d = Rtl::Random();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
    Rtl::Randomize();
}
