// The trace filter: number lists and ranges, text lists, the date tests and the order of the checks.
#include "platform/rtl/DateTimeFormat.h"
#include "service/framework/trace/TraceFilter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TraceKit;

namespace {

// Switches the filter on and gives a list to one item only, so a rejection in a test can come only
// from that item.
TFilterObj Active(const std::string& text, TFilterItem item) {
    TFilterObj f;
    f.SetFilterActive(true);
    f.SetFilter(text, item);
    return f;
}

// Fixes the arguments that the number tests do not vary. The trace ID and the date have defaults
// that a test can override when it checks them through the whole filter.
bool Passes(const TFilterObj& f, int level, int msgClass, int msgType, const std::string& traceId = "X",
            Rtl::TDateTime date = 46000) {
    return f.CheckFilter(level, msgClass, msgType, date, "user", "app", "pc", traceId, "text");
}

} // namespace

TEST(TraceFilterTest, NumberListsAndRanges) {
    struct {
        const char* Text;
        TFilterItem Item;
        int Value;
        bool Pass;
    } cases[] = {
        {"0..39, 42, 100", fiTraceLevel, 5, true},   {"0..39, 42, 100", fiTraceLevel, 39, true},
        {"0..39, 42, 100", fiTraceLevel, 40, false}, {"0..39, 42, 100", fiTraceLevel, 42, true},
        {"0..39, 42, 100", fiTraceLevel, 50, false}, {"0..39, 42, 100", fiTraceLevel, 100, true},
        {"0..5", fiMsgType, 7, false},               {"0..5", fiMsgType, 14, true}, // above 13: not tested
        {"0..5", fiMsgType, 13, false},              {"0, 4", fiMsgClass, 2, false},
        {"0, 4", fiMsgClass, 4, true},               {"0, 4", fiMsgClass, 7, true}, // above 4: not tested
        {"abc, 3", fiTraceLevel, 3, true},           {"abc", fiTraceLevel, 0, false},
        {"1..x", fiTraceLevel, 1, false},            {"", fiTraceLevel, 77, true},
    };
    // The value goes to the argument its item tests, and the other two get 1. With "0..39, 42,
    // 100", level 39 is the inclusive end of the range, 40 falls in the gap and 42 matches a
    // single number.
    for (const auto& c : cases) {
        const TFilterObj f = Active(c.Text, c.Item);
        const int level = c.Item == fiTraceLevel ? c.Value : 1;
        const int msgClass = c.Item == fiMsgClass ? c.Value : 1;
        const int msgType = c.Item == fiMsgType ? c.Value : 1;
        EXPECT_EQ(Passes(f, level, msgClass, msgType), c.Pass) << c.Text << " / " << c.Value;
    }
    // An entry that is no number still takes a place in the list, in upper case and without a
    // range. That is why "abc" alone rejects level 0, while an empty text sets no restriction.
    const TFilterObj f = Active("0..39, 42, abc", fiTraceLevel);
    ASSERT_TRUE(f.Filter(fiTraceLevel).has_value());
    const auto& list = *f.Filter(fiTraceLevel);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Text, "Range");
    EXPECT_EQ(list[0].Range->High(), 39);
    EXPECT_EQ(list[2].Text, "ABC");
    EXPECT_FALSE(list[2].Range);
}

TEST(TraceFilterTest, QuotedTextEntriesMatchWholeIdsWithoutCase) {
    // The quotes keep the blank inside one entry. Without them the ID could not be told from
    // separate words.
    const TFilterObj f = Active("\"TraceId 1\", ORDERS", fiTraceID);
    EXPECT_TRUE(Passes(f, 1, 1, 1, "traceid 1"));
    EXPECT_TRUE(Passes(f, 1, 1, 1, "orders"));
    EXPECT_FALSE(Passes(f, 1, 1, 1, "order"));
    EXPECT_FALSE(Passes(f, 1, 1, 1, "TraceId"));
}

TEST(TraceFilterTest, InactiveFilterPassesEverythingAndClearingDropsLists) {
    TTraceFilterProperties p;
    p.FilterActive = false;
    p.TraceLevel = "1";
    p.TraceID = "A";
    p.TraceClass = "9";
    TFilterObj f;
    EXPECT_FALSE(f.GetFilterActive());
    EXPECT_FALSE(f.Filter(fiTraceLevel).has_value());
    f.SetFilters(p);
    EXPECT_EQ(f.GetFilters().TraceID, "A");
    // Level 200, class 3 and ID "B" each miss their list, yet the record passes because the
    // properties switched the filter off.
    EXPECT_TRUE(Passes(f, 200, 3, 3, "B"));
    f.SetFilterActive(true);
    EXPECT_FALSE(Passes(f, 200, 3, 3, "B"));
    EXPECT_FALSE(f.CheckStrFilter("B", fiTraceID));
    // The same text passes once its list is gone, so a missing list accepts everything and does
    // not reject it.
    f.ClearFilter(fiTraceID);
    EXPECT_TRUE(f.CheckStrFilter("B", fiTraceID));
    // Clearing all filters also switches the filter off, so a caller has to activate it again
    // before setting new lists.
    f.ClearFilters();
    EXPECT_FALSE(f.GetFilterActive());
    EXPECT_FALSE(f.Filter(fiTraceLevel).has_value());
}

TEST(TraceFilterTest, DateFilters) {
    const Rtl::TDateTime now = Rtl::Now();
    TFilterObj f;
    f.SetFilterActive(true);
    // Index 1 uses the two bounds. The probes lie a whole day either side of the 100 day limit, so
    // the time the test itself takes cannot tip the result.
    f.SetDateFilter(now - 1, 0, 1, 0); // only a lower bound: up to 100 days ahead
    EXPECT_TRUE(f.CheckDateFilter(now + 99));
    EXPECT_FALSE(f.CheckDateFilter(now + 101));
    EXPECT_FALSE(f.CheckDateFilter(now - 2));
    // Dates 0 and 1.0 pass although they are below the lower bound. Continuation records carry
    // date 0 and would otherwise be cut off from their message.
    EXPECT_TRUE(f.CheckDateFilter(0)); // a continuation record
    EXPECT_TRUE(f.CheckDateFilter(1.0));
    f.SetDateFilter(0, now - 10, 1, 0); // only an upper bound
    EXPECT_TRUE(f.CheckDateFilter(1.5));
    EXPECT_FALSE(f.CheckDateFilter(now - 9));
    // Bounds of 0.5 and 1.0 count as unset, just like 0.
    f.SetDateFilter(0.5, 1.0, 1, 0); // no bounds
    EXPECT_TRUE(f.CheckDateFilter(now + 1000));
    // Index 2 counts back from midnight, not from the present time. 0.001 of a day is about 86
    // seconds before that limit.
    f.SetDateFilter(0, 0, 2, 3); // previous days: from the start of the day three days ago
    EXPECT_TRUE(f.CheckDateFilter(std::floor(now) - 3));
    EXPECT_FALSE(f.CheckDateFilter(std::floor(now) - 3 - 0.001));
    EXPECT_FALSE(Passes(f, 1, 1, 1, "X", std::floor(now) - 4));
    // Index 0 ignores the bounds: 5 lies outside 10 to 20 and still passes.
    f.SetDateFilter(10, 20, 0, 0);
    EXPECT_TRUE(f.CheckDateFilter(5));
    f.ClearFilter(fiDate);
    // An index outside the known choices, here 7, applies no date test.
    f.SetDateFilter(0, 0, 7, 0);
    EXPECT_TRUE(f.CheckDateFilter(5));
}
