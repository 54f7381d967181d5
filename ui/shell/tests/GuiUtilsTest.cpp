// GUI utilities without a display: the logarithmic axis label handlers.

#include "ui/shell/uZDGUIUtils.h"

#include "platform/ui/chartkit/Chart.h"

#include <gtest/gtest.h>

#include <cmath>

namespace GuiUtilsTests {

using namespace BaseViews::uZDGUIUtils;

TEST(LogAxisLabels, OnlyPowersOfTenAreLabelledOnTheLeftAxis) {
    ChartKit::TChartAxis left(ChartKit::akLeft), bottom(ChartKit::akBottom);
    struct TCase {
        const char* In;
        const char* Format;
        const char* Out;
    };
    // The input text is the exponent. "2.03" is near enough to a whole one to keep a label,
    // 10^2.03 = 107.15 shown as "107", while "2.5" is too far off and is blanked, as is text that
    // is no number. "-1" stands for 0.1, a positive value, so the format's first section applies.
    const TCase cases[] = {{"2", "0.0E-0", "1.0E2"},       {"3", "0", "1000"},          {"2.03", "0", "107"},
                           {"2.5", "0", ""},               {"-1", "0.00E-0;(0.00E-0)", "1.00E-1"},
                           {"-1.5", "0", ""},              {"abc", "0", ""}};
    for (const TCase& c : cases) {
        std::string text = c.In;
        LogCustomChartAxisLabel(left, nullptr, 0, text, c.Format);
        EXPECT_EQ(text, c.Out) << c.In;
        // The call above may have rewritten the text, so it is set again.
        text = c.In;
        LogCustomChartAxisLabel(bottom, nullptr, 0, text, c.Format);
        EXPECT_EQ(text, c.In) << "another axis keeps its label";
    }
}

TEST(LogAxisLabels, NextLabelsFallOnOneToNineTimesEachPowerOfTen) {
    ChartKit::TChartAxis left(ChartKit::akLeft), bottom(ChartKit::akBottom);
    left.SetMinMax(0, 3);
    double v = 2;
    bool stop = false;
    LogGetNextChartAxisLabel(left, 0, v, stop);
    EXPECT_DOUBLE_EQ(v, 2 + std::log10(2.0));
    EXPECT_FALSE(stop);
    // This is 900 on the axis; the next label is 1000, whose exponent 3 equals the maximum.
    v = 2 + std::log10(9.0);
    LogGetNextChartAxisLabel(left, 0, v, stop);
    EXPECT_DOUBLE_EQ(v, 3);
    EXPECT_TRUE(stop) << "the maximum is reached";
    // From 1 the labels run 2, 3, ... 9 times ten, then 100.
    v = 1;
    std::vector<double> seen;
    for (int i = 0; i < 9; ++i) {
        LogGetNextChartAxisLabel(left, i, v, stop);
        seen.push_back(std::pow(10.0, v));
    }
    // The tolerance absorbs the rounding of going through log10 and pow.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(seen[std::size_t(i)], (i + 2) * 10.0, 1e-9) << i;
    // Below the minimum the value stays.
    left.SetMinMax(2.5, 3);
    v = 2;
    LogGetNextChartAxisLabel(left, 0, v, stop);
    EXPECT_DOUBLE_EQ(v, 2);
    v = 2;
    // An earlier call set stop to true; without this reset the last check could not show that the
    // bottom axis leaves it alone.
    stop = false;
    LogGetNextChartAxisLabel(bottom, 0, v, stop);
    EXPECT_DOUBLE_EQ(v, 2);
    EXPECT_FALSE(stop);
}

} // namespace GuiUtilsTests
