// The quantification tables' texts and the standard curve's rows.

#include "analysis/quantification/quant/views/uBaseQuantComps.h"
#include "analysis/quantification/quant/views/uStdCurveComps.h"

#include <gtest/gtest.h>

namespace QuantCompsTests {

using namespace QuantViews;

TEST(QuantComps, CpAndConcentrationTextsLineUpWithLeadingBlanks) {
    EXPECT_EQ(CpDisplayText(9.5), "  9.50");
    EXPECT_EQ(CpDisplayText(9.5).size(), 6u);
    EXPECT_EQ(CpDisplayText(12), "12.00");
    // The bound is strict: 9.5 gets two leading blanks, 10 gets none.
    EXPECT_EQ(CpDisplayText(10), "10.00") << "10 is not below 10";
    EXPECT_EQ(CpDisplayText(0), "");
    EXPECT_EQ(CpDisplayText(1000.5), "");
    // Here the large values are padded: 1.5e10 has a two-digit exponent and gets the blanks,
    // 9.99e9 does not.
    EXPECT_EQ(ConcDisplayText(1.5e10), "  1.50E10");
    EXPECT_EQ(ConcDisplayText(9.99e9), "9.99E9");
    EXPECT_EQ(ConcDisplayText(0), "");
    EXPECT_EQ(S_CYC_FIELD_NAMES[0], "CPdisplay");
    EXPECT_EQ(S_ABS_QUANT_FIELD_NAMES[3], "StatusCodes");
}

// Without a curve the source has no rows, yet it still names its four columns, so a table can be
// laid out before a curve is set.
TEST(QuantComps, TheStdCurveSourceIsReadyOnlyWithACurve) {
    TQuantStdCurveObjectSource source;
    EXPECT_FALSE(source.IsReady());
    EXPECT_EQ(source.GetRowCount(), 0);
    EXPECT_EQ(source.PropertyNames(),
              (std::vector<std::string>{"Name", "Position", "CrossingPoint", "Concentration"}));
}

} // namespace QuantCompsTests
