#include "foundation/util/numerics/tcSoG.h"

#include "foundation/testsupport/CapturedLog.h"
#include "RefData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BaseRuntime;
namespace G = BaseRuntime::tcSoG;

TEST(tcSoG, CurveFromTriplets) {
    const double c = 0.398942280401432678;
    TtcDoubleArray y;
    G::CreateSOGCurveFromAMS(std::vector<double>{-1, 0, 1}, y, std::vector<double>{2, 0, 1});
    ASSERT_EQ(y.Length(), 3);
    EXPECT_DOUBLE_EQ(y[1], 2 * c);
    EXPECT_DOUBLE_EQ(y[0], 2 * c * std::exp(-0.5));
    EXPECT_DOUBLE_EQ(y[2], 2 * c * std::exp(-0.5));
    TtcDoubleArray twice;
    G::CreateSOGCurveFromAMS(std::vector<double>{-1, 0, 1}, twice, std::vector<double>{2, 0, 1, 2, 0, 1});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(twice[i], 2 * y[i]);
    G::CreateSOGCurveFromAMS(std::span<const double>(), y, std::vector<double>{2, 0, 1});
    EXPECT_EQ(y.Length(), 0);
    // No triplets: a flat zero.
    G::CreateSOGCurveFromAMS(std::vector<double>{1, 2}, y, std::span<const double>());
    EXPECT_EQ(y[1], 0);
    try {
        G::CreateSOGCurveFromAMS(std::vector<double>{0}, y, std::vector<double>{1, 2, 3, 4, 5});
        FAIL() << "no assertion";
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "CreateSOGCurveFromAMS: Expecting parameter triplets encoded as area, mean, S.D.; found "
                               "5 parameters. (tcSoG)");
    }
    EXPECT_THROW(G::CreateSOGCurveFromAMS(std::vector<double>{1}, y, std::vector<double>{1, 0, 0}), Rtl::EZeroDivide);
    EXPECT_THROW(G::CreateSOGCurveFromAMS(std::vector<double>{1}, y, std::vector<double>{1, 0, 1e-310}),
                 Rtl::EOverflow);
}

TEST(tcSoG, FitRecoversTwoPeaks) {
    RefData::TRefFile ref("bestfit.ref");
    const TtcDoubleArray x = ref.Array("sog_x"), y = ref.Array("sog_y");
    const auto truth = ref.Vector("sog_truth");
    for (bool normal : {false, true}) {
        TnTest::TCapturedLog log;
        TtcDoubleArray a{2.5, 2.7, 0.8, 2.5, 6.8, 0.7};
        ASSERT_TRUE(G::SOGMarquardt(x, y, a, normal, 0));
        // Forward differences: close to the exact least-squares solution, and to the known peaks.
        EXPECT_VECTOR_NEAR(a, ref.Vector("sog_fit"), 1e-4, 1.0);
        EXPECT_VECTOR_NEAR(a, truth, 0.01, 1.0);
        ASSERT_GE(log.Lines().size(), 2u);
        EXPECT_EQ(log.Lines()[0], "Marquardt: 101 data points. ");
        EXPECT_EQ(log.Lines()[1], normal ? "Marquardt: y-errors assumed normally distributed."
                                         : "Marquardt: y-errors assumed equally distributed.");
    }
}

TEST(tcSoG, FailuresGiveFalse) {
    TnTest::TCapturedLog log;
    const TtcDoubleArray x{0, 1, 2}, y{1, 2, 1};
    TtcDoubleArray a{1, 1, 1, 1};
    EXPECT_FALSE(G::SOGMarquardt(x, y, a, false, 0)); // not whole triplets: the model's assertion
    EXPECT_EQ(a.Length(), 4);
    TtcDoubleArray b{1, 1, 1};
    EXPECT_THROW(G::SOGMarquardt(x, TtcDoubleArray{1, 2}, b, false, 0), Rtl::Exception);
}
