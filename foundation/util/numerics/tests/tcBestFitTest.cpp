/*
 * Tests the simplex search, the regressions with Pearson's correlation, and the
 * Levenberg-Marquardt fitter. Small models are passed in as callbacks, and some of them count
 * their calls or fail on purpose. Results are held against hand-computed values where the
 * arithmetic is simple, and against bestfit.ref for noisy data. Tests that run a whole fit capture
 * the log, since its lines are part of what is checked.
 */
#include "foundation/util/numerics/tcBestFit.h"

#include "foundation/testsupport/CapturedLog.h"
#include "RefData.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace BaseRuntime;
namespace B = BaseRuntime::tcBestFit;

namespace {

using TnTest::MessageOf;

// The minimum is 0 at (1, 1). The factor 100 makes a narrow curved valley that is hard to follow:
// at the start point (-1.2, 1) the value is 100 * 0.44^2 + 2.2^2 = 24.2.
double Rosenbrock(const TtcDoubleArray& p) {
    return 100 * (p[1] - p[0] * p[0]) * (p[1] - p[0] * p[0]) + (1 - p[0]) * (1 - p[0]);
}

// An S-shaped curve rising by a[1] from the baseline a[0], with its midpoint at a[2] and its width
// set by a[3]. For 50, 4000, 20, 3 the value at x = 20 is 50 + 4000 / 2 = 2050. It does not size
// y, so the caller must supply it with the length of x.
void Logistic(std::span<const double> x, TtcDoubleArray& y, std::span<const double> a) {
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = a[0] + a[1] / (1 + std::exp(-(x[i] - a[2]) / a[3]));
}

// Slope a[0] and intercept a[1]; like Logistic, it expects y to have its length already.
void Line(std::span<const double> x, TtcDoubleArray& y, std::span<const double> a) {
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = a[0] * x[i] + a[1];
}

} // namespace

// ---- Simplex

TEST(tcBestFitAmoeba, FindsTheMinimumOfRosenbrocksValley) {
    TtcDoubleArray x{-1.2, 1};
    std::int32_t evaluations = 0;
    ASSERT_TRUE(B::AmoebaEasy(x, 0.5, 1e-12, Rosenbrock, evaluations));
    EXPECT_NEAR(x[0], 1, 1e-4);
    EXPECT_NEAR(x[1], 1, 1e-4);
    // A simplex in two dimensions has three vertices, so the search must have needed more than one
    // value for each.
    EXPECT_GT(evaluations, 3);
    EXPECT_LT(evaluations, 3000);
}

TEST(tcBestFitAmoeba, ConvergedSimplexReturnsAtOnce) {
    // All values equal: converged before any evaluation, best vertex (the first of the ties) at 0.
    TtcFloatMatrix simplex{TtcDoubleArray{0, 0}, TtcDoubleArray{1, 0}, TtcDoubleArray{0, 1}};
    TtcDoubleArray values{5, 5, 5};
    // Starts at -1 so that the 0 expected below proves that Amoeba sets the count itself.
    std::int32_t evaluations = -1;
    int calls = 0;
    ASSERT_TRUE(B::Amoeba(simplex, values, 1e-6, [&](const TtcDoubleArray&) { return ++calls, 5.0; }, evaluations));
    EXPECT_EQ(evaluations, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(simplex[0][0], 0);
    EXPECT_EQ(simplex[0][1], 0);
    // Within the tolerance the lowest vertex moves to index 0; ties keep the first lowest.
    TtcFloatMatrix s2{TtcDoubleArray{0, 0}, TtcDoubleArray{1, 0}, TtcDoubleArray{0, 1}};
    // The values differ by about 1e-7 of their size, well within the tolerance of 1e-3, so no step
    // is taken.
    TtcDoubleArray v2{1.0000001, 1, 1};
    ASSERT_TRUE(B::Amoeba(s2, v2, 1e-3, Rosenbrock, evaluations));
    EXPECT_EQ(evaluations, 0);
    EXPECT_EQ(v2[0], 1);
    EXPECT_EQ(s2[0][0], 1); // vertex 1, not vertex 2
    // The former vertex 0 now stands at index 1: the two vertices were exchanged and none was
    // lost.
    EXPECT_EQ(s2[1][0], 0);
    // Highest and lowest both exactly 0 have converged (no 0 / 0).
    TtcFloatMatrix s3{TtcDoubleArray{1}, TtcDoubleArray{2}};
    TtcDoubleArray v3{0, 0};
    EXPECT_TRUE(B::Amoeba(s3, v3, 1e-6, [](const TtcDoubleArray&) { return 0.0; }, evaluations));
}

TEST(tcBestFitAmoeba, LimitsAndErrors) {
    // A function that never settles: the evaluation limit (1000 x the number of values) ends the search.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> any(1, 2);
    TtcFloatMatrix simplex{TtcDoubleArray{0}, TtcDoubleArray{1}};
    TtcDoubleArray values{1, 2};
    std::int32_t evaluations = 0;
    EXPECT_FALSE(B::Amoeba(simplex, values, 1e-300, [&](const TtcDoubleArray&) { return any(gen); }, evaluations));
    // One dimension has two vertices and so two values, which puts the limit at 2000. The upper
    // bound leaves room for a few evaluations of a step already under way.
    EXPECT_GE(evaluations, 2000);
    EXPECT_LT(evaluations, 2010);
    // NaN values never converge and never hang.
    TtcDoubleArray nanValues{std::nan(""), std::nan("")};
    EXPECT_FALSE(B::Amoeba(simplex, nanValues, 1e-6, [](const TtcDoubleArray&) { return std::nan(""); }, evaluations));

    // Points with two coordinates need a simplex of three vertices, and here there are two.
    TtcFloatMatrix wrong{TtcDoubleArray{0, 0}, TtcDoubleArray{1, 0}};
    TtcDoubleArray two{1, 2};
    EXPECT_THROW(B::Amoeba(wrong, two, 1e-6, Rosenbrock, evaluations), Rtl::EAssertionFailed);
    TtcDoubleArray empty;
    // With no parameters there is nothing to search: the result is false and the count is reset to
    // 0.
    EXPECT_FALSE(B::AmoebaEasy(empty, 1, 1e-6, Rosenbrock, evaluations));
    EXPECT_EQ(evaluations, 0);
    TtcDoubleArray start{3};
    // An exception from the function passes through to the caller, whereas the Marquardt fit turns
    // one from its model into false. The return type is spelled out because a body that only
    // throws would be deduced as void.
    EXPECT_THROW(B::AmoebaEasy(start, 1, 1e-6, [](const TtcDoubleArray&) -> double { throw Rtl::EAbort("stop"); },
                               evaluations),
                 Rtl::EAbort);
}

TEST(tcBestFitAmoeba, MinimisesASumOfSquaresLikeLeastSquares) {
    RefData::TRefFile ref("bestfit.ref");
    const auto x = ref.Vector("line_x"), y = ref.Vector("line_y");
    TtcDoubleArray p{1, 0};
    std::int32_t evaluations = 0;
    // The squared residuals of a line with slope a[0] and intercept a[1], whose minimum is the
    // regression line by definition. Near it the sum changes with the square of the parameter
    // error, so a tolerance of 1e-14 on the sum fixes the parameters far less tightly, and they
    // are compared at 1e-5.
    auto sse = [&](const TtcDoubleArray& a) {
        double s = 0;
        for (std::size_t i = 0; i < x.size(); ++i) s += (y[i] - a[0] * x[i] - a[1]) * (y[i] - a[0] * x[i] - a[1]);
        return s;
    };
    ASSERT_TRUE(B::AmoebaEasy(p, 1, 1e-14, sse, evaluations));
    EXPECT_PRED4(RefData::Near, p[0], ref.Scalar("line_slope"), 1e-5, 1.0);
    EXPECT_PRED4(RefData::Near, p[1], ref.Scalar("line_intercept"), 1e-5, 1.0);
}

// ---- Regressions and correlation

TEST(tcBestFitRegression, AgreesWithReferenceValues) {
    RefData::TRefFile ref("bestfit.ref");
    const auto x = ref.Vector("line_x"), y = ref.Vector("line_y");
    double slope, intercept, meanX, meanY, rss;
    ASSERT_TRUE(B::LinearRegression(x, y, slope, intercept, meanX, meanY, rss));
    EXPECT_PRED4(RefData::Near, slope, ref.Scalar("line_slope"), 1e-12, 1.0);
    EXPECT_PRED4(RefData::Near, intercept, ref.Scalar("line_intercept"), 1e-12, 1.0);
    EXPECT_PRED4(RefData::Near, rss, ref.Scalar("line_rss"), 1e-10, 1.0);
    EXPECT_DOUBLE_EQ(meanX, 10);
    // The noisy line gives back its parameters 1.5 and -4.
    EXPECT_NEAR(slope, 1.5, 0.05);
    EXPECT_NEAR(intercept, -4, 0.5);
    EXPECT_PRED4(RefData::Near, B::PearsonsR(x, y), ref.Scalar("line_r"), 1e-12, 1.0);
    EXPECT_PRED4(RefData::Near, B::PearsonsR(x, ref.Vector("anti_y")), ref.Scalar("anti_r"), 1e-12, 1.0);
}

TEST(tcBestFitRegression, DegenerateInputGivesFalse) {
    struct Case {
        std::vector<double> x, y;
    };
    // In turn: a single point, different lengths, constant x, constant y and no points. The values
    // 0.1 and 0.7 have no exact binary form, so a mean computed from their sum can miss them by a
    // rounding error and leave a tiny spread that is not 0; such data must still count as
    // constant.
    const Case cases[] = {{{1}, {2}},
                          {{1, 2, 3}, {1, 2}},
                          {{0.1, 0.1, 0.1}, {1, 2, 3}},
                          {{1, 2, 3}, {0.7, 0.7, 0.7}},
                          {{}, {}}};
    for (const Case& c : cases) {
        // The 9s show that a failed call overwrites its outputs instead of leaving them alone.
        double slope = 9, intercept = 9, meanX = 9, meanY = 9, rss = 9;
        EXPECT_FALSE(B::LinearRegression(c.x, c.y, slope, intercept, meanX, meanY, rss));
        EXPECT_EQ(slope, 0);
        EXPECT_EQ(intercept, 0);
        EXPECT_EQ(meanX, 0);
        EXPECT_EQ(meanY, 0);
        // A huge residual sum, because 0 would look like a perfect fit.
        EXPECT_EQ(rss, 1.7e308);
        EXPECT_EQ(B::PearsonsR(c.x, c.y), 0);
    }
    // Small numbers that keep the arithmetic exact, hence the comparisons without tolerance. For
    // up the means are 2.5 and 6, the squared deviations of x sum to 5 and the products to 10, so
    // the slope is 2, the intercept 6 - 2 * 2.5 = 1, and r = 10 / sqrt(5 * 20) = 1.
    const std::vector<double> x{1, 2, 3, 4}, up{3, 5, 7, 9}, down{9, 7, 5, 3};
    EXPECT_EQ(B::PearsonsR(x, up), 1);
    EXPECT_EQ(B::PearsonsR(x, down), -1);
    double slope, intercept, meanX, meanY, rss;
    ASSERT_TRUE(B::LinearRegression(x, up, slope, intercept, meanX, meanY, rss));
    EXPECT_EQ(slope, 2);
    EXPECT_EQ(intercept, 1);
    EXPECT_EQ(meanY, 6);
    EXPECT_EQ(rss, 0);
}

TEST(tcBestFitRegression, TwoPoints) {
    double slope = 7, intercept = 7, meanX = 0, meanY = 0;
    // The arguments are both x values, then both y values: the points are (1, 2) and (3, 6), with
    // slope 4 / 2 = 2 and intercept 2 - 2 * 1 = 0.
    B::TwoPointRegression(1, 3, 2, 6, slope, intercept, meanX, meanY);
    EXPECT_EQ(slope, 2);
    EXPECT_EQ(intercept, 0);
    EXPECT_EQ(meanX, 2);
    EXPECT_EQ(meanY, 4);
    // The points (2, 1) and (2, 5) have no finite slope. The means are already set when the
    // exception is raised, while slope and intercept keep the 7 given here.
    slope = intercept = 7;
    EXPECT_EQ(MessageOf<Rtl::EOverflow>([&] { B::TwoPointRegression(2, 2, 1, 5, slope, intercept, meanX, meanY); }),
              "TwoPointRegression: Vertical line.");
    EXPECT_EQ(meanX, 2);
    EXPECT_EQ(meanY, 3);
    EXPECT_EQ(slope, 7);
    EXPECT_EQ(intercept, 7);
}

// ---- Levenberg-Marquardt

TEST(tcBestFitMarquardt, SettersAndDefaults) {
    TMarquardt* m = Rtl::New<TMarquardt>();
    EXPECT_EQ(m->Tolerance(), 1e-10);
    // The limit stays 0 until it is set; passing 0 to the setter then selects 100.
    EXPECT_EQ(m->MaxIterations(), 0);
    EXPECT_EQ(m->PointCount(), 0);
    // A negative tolerance is ignored and the earlier value stays.
    m->SetTolerance(-1);
    EXPECT_EQ(m->Tolerance(), 1e-10);
    m->SetTolerance(1e-6);
    EXPECT_EQ(m->Tolerance(), 1e-6);
    m->SetMaxIterations(0);
    EXPECT_EQ(m->MaxIterations(), 100);
    // Accepted although no Y exists yet; lengths are compared once the other array has been set.
    m->SetX(TtcDoubleArray{1, 2, 3});
    EXPECT_EQ(m->PointCount(), 3);
    EXPECT_EQ(MessageOf<Rtl::Exception>([&] { m->SetY(TtcDoubleArray{1, 2}); }),
              "TMarquardt.SetY: There are 3 points in the X data but 2 in the Y data.");
    m->SetY(TtcDoubleArray{4, 5, 6});
    EXPECT_EQ(MessageOf<Rtl::Exception>([&] { m->SetX(TtcDoubleArray{1, 2, 3, 4}); }),
              "TMarquardt.SetX: There are 4 points in the X data but 3 in the Y data.");
    // Parameters equal to 0 are replaced by 1e-10, and the negative zero is included because it
    // compares equal to 0.
    m->SetParameters(TtcDoubleArray{0, 2, -0.0});
    EXPECT_EQ(m->ParamCount(), 3);
    EXPECT_EQ(m->Parameters()[0], 1e-10);
    EXPECT_EQ(m->Parameters()[1], 2);
    EXPECT_EQ(m->Parameters()[2], 1e-10);
    EXPECT_TRUE(m->SetErrors(TtcDoubleArray()));
    EXPECT_EQ(m->Errors().Length(), 3);
    EXPECT_EQ(m->Errors()[2], 1);
    // Errors that are all 0 are treated like an empty list and become 1. A mixture of zeros and
    // other values is refused with false, yet the values are stored all the same.
    EXPECT_TRUE(m->SetErrors(TtcDoubleArray{0, 0, 0}));
    EXPECT_EQ(m->Errors()[0], 1);
    EXPECT_FALSE(m->SetErrors(TtcDoubleArray{0, 2, 0}));
    EXPECT_EQ(m->Errors()[1], 2);
    m->Free();
}

TEST(tcBestFitMarquardt, ExactLineAndTheLogLines) {
    TnTest::TCapturedLog log;
    // The points lie exactly on y = 2x + 1, so the residuals can shrink to almost nothing.
    const TtcDoubleArray x{0, 1, 2, 3, 4}, y{1, 3, 5, 7, 9};
    TtcDoubleArray a{1, 0}; // the 0 starts at 1e-10
    ASSERT_TRUE(B::Marquardt(Line, x, y, TtcDoubleArray(), a, 0, false, 0));
    EXPECT_NEAR(a[0], 2, 1e-8);
    EXPECT_NEAR(a[1], 1, 1e-8);
    const auto& lines = log.Lines();
    // Stops the test here if lines are missing, since the indexing below would otherwise run past
    // the end.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Marquardt: 5 data points. ");
    EXPECT_EQ(lines[1], "Marquardt: y-errors assumed equally distributed.");
    EXPECT_EQ(lines[2], "Initial set of free parameters:");
    // Finding the text at position 0 means that the line begins with it, which leaves the number
    // of iterations open.
    EXPECT_EQ(lines[3].rfind("After ", 0), 0u);
    EXPECT_NE(lines[3].find(" iterations the fit converged."), std::string::npos);
    EXPECT_EQ(lines[4].rfind("Final sum of squares residuals = ", 0), 0u);
    // An exact fit ends with a chi-square below 1e-10: the absolute change is logged.
    EXPECT_EQ(lines[5].rfind("Abs. change during last iteration = ", 0), 0u);
}

TEST(tcBestFitMarquardt, RecoversAmplificationCurveParameters) {
    RefData::TRefFile ref("bestfit.ref");
    const TtcDoubleArray x = ref.Array("amp_x"), y = ref.Array("amp_y");
    const auto truth = ref.Vector("amp_truth");
    for (bool central : {false, true}) {
        SCOPED_TRACE(central ? "central differences" : "forward differences");
        // A new log for each pass, so that the last line checked below belongs to this fit.
        TnTest::TCapturedLog log;
        TtcDoubleArray a{50, 4000, 20, 3};
        ASSERT_TRUE(B::Marquardt(Logistic, x, y, TtcDoubleArray(), a, 1e-12, central, 200));
        // Forward differences leave the stationary point a little off the true minimum (the derivatives are
        // those of a step of 1e-3): far inside the parameters' uncertainty, but visible at 1e-5.
        EXPECT_VECTOR_NEAR(a, ref.Vector("amp_fit"), central ? 1e-6 : 1e-4, 1.0);
        // Within the noise of the known parameters.
        EXPECT_NEAR(a[0], truth[0], 10);
        EXPECT_NEAR(a[1], truth[1], 50);
        EXPECT_NEAR(a[2], truth[2], 0.1);
        EXPECT_NEAR(a[3], truth[3], 0.05);
        // The noise keeps chi-square well above 0, so the relative change is logged here, unlike
        // in the exact fit above.
        EXPECT_EQ(log.Lines().back().rfind("Rel. change during last iteration = ", 0), 0u);
    }
    // Weighted by the standard error of each point.
    TtcDoubleArray a{50, 4000, 20, 3};
    // The weights change which curve fits best, so this fit has its own reference values.
    ASSERT_TRUE(B::Marquardt(Logistic, x, ref.Array("ampw_y"), ref.Array("ampw_sigma"), a, 1e-12, false, 200));
    EXPECT_VECTOR_NEAR(a, ref.Vector("ampw_fit"), 1e-5, 1.0);
}

TEST(tcBestFitMarquardt, FailuresInsideTheFitGiveFalse) {
    TnTest::TCapturedLog log;
    const TtcDoubleArray x{0, 1, 2, 3, 4}, y{1, 3, 5, 7, 9};
    // Too few standard errors: the fit ends with the start parameters.
    TtcDoubleArray a{1, 1};
    EXPECT_FALSE(B::Marquardt(Line, x, y, TtcDoubleArray{1, 1}, a, 0, false, 0));
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 1);
    // A standard error of 0 for one point only.
    EXPECT_FALSE(B::Marquardt(Line, x, y, TtcDoubleArray{1, 1, 0, 1, 1}, a, 0, false, 0));
    // A model that raises, or overflows.
    EXPECT_FALSE(B::Marquardt([](std::span<const double>, TtcDoubleArray&, std::span<const double>) {
        throw Rtl::EInvalidOp("Invalid floating point operation");
    }, x, y, TtcDoubleArray(), a, 0, false, 0));
    // Parameter 1 at x = 1 gives exp(1000), while a double ends near exp(709). std::exp then
    // returns infinity without throwing, so the fit has to notice the value itself.
    EXPECT_FALSE(B::Marquardt([](std::span<const double> xs, TtcDoubleArray& ys, std::span<const double> p) {
        for (std::size_t i = 0; i < xs.size(); ++i) ys[i] = std::exp(p[0] * 1000 * xs[i]);
    }, x, y, TtcDoubleArray(), a, 0, false, 0));
    // Lengths that differ raise to the caller.
    EXPECT_THROW(B::Marquardt(Line, x, TtcDoubleArray{1, 2}, TtcDoubleArray(), a, 0, false, 0), Rtl::Exception);
}

TEST(tcBestFitMarquardt, SingularStepsAreRejectedAndTheLimitCounts) {
    TnTest::TCapturedLog log;
    // The model ignores its second parameter: every damped matrix is singular, every step is rejected with
    // the damping growing tenfold until it reaches 1e20, and the fit ends where it started.
    int calls = 0;
    // The derivative with respect to p[1] is 0 at all points, so its diagonal element is 0 too,
    // and damping that scales the diagonal cannot lift it.
    auto model = [&](std::span<const double> xs, TtcDoubleArray& ys, std::span<const double> p) {
        ++calls;
        for (std::size_t i = 0; i < xs.size(); ++i) ys[i] = p[0] * xs[i];
    };
    const TtcDoubleArray x{1, 2, 3}, y{2, 4, 6};
    TtcDoubleArray a{1, 5};
    // True although the parameters did not move towards the exact slope of 2: the result reports
    // an end within the limit and without an error, not a good fit.
    EXPECT_TRUE(B::Marquardt(model, x, y, TtcDoubleArray(), a, 0, false, 0));
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 5);
    // One call for the curve at the start and one for the forward difference of each of the two
    // parameters.
    EXPECT_EQ(calls, 3); // the start only: no trial was ever evaluated

    // One iteration allowed: the loop passes the limit and the result is false, though the log says converged.
    TMarquardt* m = Rtl::New<TMarquardt>();
    m->SetX(RefData::TRefFile("bestfit.ref").Array("amp_x"));
    m->SetY(RefData::TRefFile("bestfit.ref").Array("amp_y"));
    m->SetParameters(TtcDoubleArray{50, 4000, 20, 3});
    m->SetModel(Logistic);
    m->SetMaxIterations(1);
    // Comes after the data, whose point count decides how many errors of 1 are filled in.
    m->SetErrors(TtcDoubleArray());
    m->Fit();
    EXPECT_FALSE(m->WithinIterationLimit());
    // The counter stands at 2, past the limit of 1, and that is what makes WithinIterationLimit
    // false.
    EXPECT_EQ(m->Iterations(), 2);
    // The log ends with the convergence line, the final sum of squares and the last change, so the
    // first of them is third from the end.
    EXPECT_NE(log.Lines().end()[-3].find("converged"), std::string::npos);
    m->Free();
}
