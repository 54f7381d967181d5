/*
 * Checks the Gaussian curve object: values derived from area, mean and SD, estimates from sampled
 * data, and the tabulated distribution function with its inverse. The setters keep the dependent
 * values current, and Valid tells whether they could be computed. Estimates from samples use
 * weighted sums over an inclusive index range, while those from X and Y data are refined by a
 * least-squares fit. Unusable data leaves a cleared curve instead of raising, but indexes outside
 * the data raise ERangeError.
 */
#include "foundation/util/numerics/tcMath.h"

#include "foundation/testsupport/CapturedLog.h"
#include "RefData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BaseRuntime;

namespace {
// Peak height of a curve with area 1 and SD 1. In general the peak is area * c / SD, so area 10
// and SD 2 give about 1.995.
const double c = 0.398942280401432678;

// The area is a parameter because an estimate that fails on a negative sum still reports that sum,
// while the other values return to zero.
void ExpectCleared(ImathGaussianCurve* g, double area = 0) {
    EXPECT_EQ(g->GetArea(), area);
    EXPECT_EQ(g->GetMean(), 0);
    EXPECT_EQ(g->GetSD(), 0);
    EXPECT_EQ(g->GetCV(), 0);
    EXPECT_FALSE(g->GetValid());
    EXPECT_EQ(g->GetUpper5SD(), 0);
}
} // namespace

TEST(tcMathGaussian, NewCurveAndSetters) {
    auto g = ComathGaussianCurve::CreateInstance();
    ExpectCleared(g.get());
    EXPECT_EQ(g->Evaluate(1), 0); // SD 0
    g->SetArea(10);
    g->SetMean(4);
    g->SetSD(2);
    EXPECT_TRUE(g->GetValid());
    // CV is the SD as a percentage of the mean: 100 * 2 / 4 = 50. The limits are the mean plus or
    // minus 3 or 5 SD, so 4 - 6 = -2 and 4 + 10 = 14.
    EXPECT_EQ(g->GetCV(), 50);
    EXPECT_EQ(g->GetLower3SD(), -2);
    EXPECT_EQ(g->GetUpper3SD(), 10);
    EXPECT_EQ(g->GetLower5SD(), -6);
    EXPECT_EQ(g->GetUpper5SD(), 14);
    EXPECT_DOUBLE_EQ(g->Evaluate(4), 10 * c / 2);
    EXPECT_DOUBLE_EQ(g->Evaluate(6), 10 * c / 2 * std::exp(-0.5));
    EXPECT_TRUE(g->GetValid());
    // Setting the CV recomputes the SD from the current mean, 25 * 4 / 100 = 1, and moves the
    // limits with it.
    g->SetCV(25);
    EXPECT_EQ(g->GetSD(), 1);
    EXPECT_EQ(g->GetUpper3SD(), 7);
    g->SetSD(2);
    // The percentage has no meaning at mean 0, so the CV reads -1 as a marker and the curve
    // remains valid.
    g->SetMean(0);
    EXPECT_EQ(g->GetCV(), -1);
    EXPECT_TRUE(g->GetValid());
    // A value whose dependants cannot be computed leaves Valid false.
    g->SetMean(1e-300);
    // Here the CV would be 100 * 1e300 / 1e-300, which is beyond the range of a double.
    g->SetSD(1e300);
    EXPECT_FALSE(g->GetValid());

    auto copy = g->Clone();
    EXPECT_EQ(copy->GetSD(), g->GetSD());
    EXPECT_EQ(copy->GetMean(), g->GetMean());
    EXPECT_EQ(copy->GetValid(), g->GetValid());
    g->Clear();
    ExpectCleared(g.get());
    EXPECT_NE(copy->GetSD(), 0);
}

TEST(tcMathGaussian, EstimateFromSamples) {
    auto g = ComathGaussianCurve::CreateInstance();
    const double y[] = {0, 1, 2, 1, 0};
    // The indexes serve as X. The area is the sum 4, the mean (1*1 + 2*2 + 3*1) / 4 = 2 and the
    // variance (1 + 0 + 1) / 4 = 0.5.
    g->EstimateFromSamples(0, 4, y);
    EXPECT_TRUE(g->GetValid());
    EXPECT_EQ(g->GetArea(), 4);
    EXPECT_EQ(g->GetMean(), 2);
    EXPECT_DOUBLE_EQ(g->GetSD(), std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(g->GetCV(), 100 * std::sqrt(0.5) / 2);
    EXPECT_DOUBLE_EQ(g->Evaluate(2), 4 * c / std::sqrt(0.5));

    const double zeros[] = {0, 0, 0}, negative[] = {1, -3, 1};
    g->EstimateFromSamples(0, 2, zeros);
    ExpectCleared(g.get());
    g->EstimateFromSamples(0, 2, negative);
    ExpectCleared(g.get(), -1); // the area keeps the sum
    // Centred on index 0: the CV has no finite value.
    const double atZero[] = {2, 1};
    g->EstimateFromSamples(0, 1, atZero);
    EXPECT_NEAR(g->GetMean(), 1.0 / 3, 1e-15);
    const double sym[] = {1, 0, 1};
    g->EstimateFromSamples(0, 2, sym);
    EXPECT_EQ(g->GetMean(), 1);
    // The second argument is an inclusive index: 5 is already past the five samples.
    EXPECT_THROW(g->EstimateFromSamples(0, 5, y), Rtl::ERangeError);
    EXPECT_THROW(g->EstimateFromSamples(-1, 2, y), Rtl::ERangeError);
    // Negative samples inside a positive sum: the spread can come out negative, which no root has.
    const double odd[] = {-1, 1, 3, 1, -1};
    // The sum is 3 and the mean 6 / 3 = 2, but the variance is (-4 + 1 + 0 + 1 - 4) / 3 = -2, so
    // there is no SD.
    g->EstimateFromSamples(0, 4, odd);
    EXPECT_FALSE(g->GetValid());
}

TEST(tcMathGaussian, EstimateFromXYRefinesByLeastSquares) {
    RefData::TRefFile ref("bestfit.ref");
    const auto x = ref.Vector("peak_x"), y = ref.Vector("peak_y");
    // Created before the estimate, because the fit writes its report while it runs. The 33 points
    // in that line are the indexes 4 to 36, both included.
    TnTest::TCapturedLog log;
    auto g = ComathGaussianCurve::CreateInstance();
    g->EstimateFromXY(4, 36, x, y);
    EXPECT_TRUE(g->GetValid());
    const auto fit = ref.Vector("peak_fit_4_36");
    EXPECT_PRED4(RefData::Near, g->GetArea(), fit[0], 1e-4, 1.0);
    EXPECT_PRED4(RefData::Near, g->GetMean(), fit[1], 1e-4, 1.0);
    EXPECT_PRED4(RefData::Near, g->GetSD(), fit[2], 1e-4, 1.0);
    const auto truth = ref.Vector("peak_truth");
    // The fit comes close to the true parameters but need not meet them, hence tolerances wider
    // than those against the stored fit.
    EXPECT_NEAR(g->GetArea(), truth[0], 0.05);
    EXPECT_NEAR(g->GetMean(), truth[1], 0.01);
    EXPECT_NEAR(g->GetSD(), truth[2], 0.01);
    EXPECT_DOUBLE_EQ(g->GetUpper3SD(), g->GetMean() + 3 * g->GetSD());
    EXPECT_EQ(log.Lines()[0], "Marquardt: 33 data points. ");

    const double zx[] = {0, 1, 2}, zy[] = {0, 0, 0};
    g->EstimateFromXY(0, 2, zx, zy);
    ExpectCleared(g.get());
    EXPECT_THROW(g->EstimateFromXY(0, 3, zx, zy), Rtl::ERangeError);
}

TEST(tcMathGaussian, DistributionFunctionByTable) {
    auto g = ComathGaussianCurve::CreateInstance();
    // At -5 and below the function is exactly 0 and at 5 exactly 1, so the inverse maps 0 and 1 to
    // these finite ends.
    EXPECT_EQ(g->GS(0), 0.5);
    EXPECT_EQ(g->GS(-5), 0);
    EXPECT_EQ(g->GS(-7), 0);
    EXPECT_EQ(g->GS(5), 1);
    EXPECT_NEAR(g->GS(1), 0.8413447460685429, 1e-13);
    EXPECT_NEAR(g->GS(-1.96), 0.025, 1e-3);
    EXPECT_THROW(g->GS(std::nan("")), Rtl::EInvalidOp);

    EXPECT_NEAR(g->igs1(0.5), 0, 1.0 / 256);
    EXPECT_EQ(g->igs1(0), -5);
    EXPECT_EQ(g->igs1(1), 5);
    EXPECT_EQ(g->igs1(0.8413447460685429), 1);
    EXPECT_NEAR(g->igs1(0.975), 1.96, 1.0 / 256);
    // Going through the inverse and back has to return the probability to within 0.01, in the
    // tails as well as near the middle.
    for (double p : {0.001, 0.1, 0.3, 0.7, 0.95, 0.999}) EXPECT_NEAR(g->GS(g->igs1(p)), p, 0.01) << p;
    // Reaching FAIL means nothing was raised. Each side of the range 0 to 1 has its own message,
    // so both are tried.
    try {
        g->igs1(-0.1);
        FAIL();
    } catch (const Rtl::ERangeError& e) {
        EXPECT_EQ(e.Message(), "igs1: y<0; must be 0<=y<=1");
    }
    try {
        g->igs1(1.5);
        FAIL();
    } catch (const Rtl::ERangeError& e) {
        EXPECT_EQ(e.Message(), "igs1: y>1; must be 0<=y<=1");
    }
}
