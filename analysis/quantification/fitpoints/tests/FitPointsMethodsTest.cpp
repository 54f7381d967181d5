// The pipeline's other crossing-point methods: the threshold crossing (the last crossing, a touch), the fit region
// (levels exchanged), the first derivative's empty answer, and the second-derivative method: no samples, too few
// points, negative curves, the saturation texts, the two-line model against an Octave reference, its D2Max edges
// and 7243, 7244.

#include "analysis/quantification/fitpoints/tests/FitPointsTestKit.h"
#include "analysis/quantification/fitpoints/uTN3QuantDerivative.h"
#include "platform/testsupport/Raises.h"

#include <cmath>

namespace FitPointsTests {

namespace {

// Exercises single crossing-point steps: a typical test wraps curves in a data set, hands it to a
// fresh step, runs Calc and reads CrossingPoints, whose index follows the order of the curves.
// Inside a test the same step is often run again after a property or its input has changed, so the
// order of the statements matters there. Curves are either made up in code, so that the answer can
// be worked out by hand, or read from a fixture together with the expected figures. The two-line
// model is called directly, without a step around it.
Intf<ItcDataSet> Logistic(const std::vector<double>& mids, std::size_t n, double height = 10) {
    TCurves curves;
    for (double mid : mids) {
        std::vector<double> y(n);
        // The data set numbers x from 1, hence i + 1: with mid = 14 the half-height, about 5.05
        // for a height of 10, falls on x = 14. The sine adds a fixed ripple of 0.01, so the curve
        // is not perfectly smooth yet the same on each run.
        for (std::size_t i = 0; i < n; ++i)
            y[i] = 0.05 + height / (1 + std::exp(-(static_cast<double>(i + 1) - mid) / 1.8)) +
                   0.01 * std::sin(1.3 * static_cast<double>(i));
        curves.push_back(y);
    }
    return DataSet(curves);
}

// Callers pass the pointer of a temporary that ends with their statement, so the tests rely on the
// step holding its own reference to the data set.
template <class T>
Intf<T> Step(ItcDataSet* in) {
    Intf<T> step(Rtl::New<T>());
    step->SetDSIn(in);
    return step;
}

} // namespace

TEST(FitPointsMethods, TheThresholdCrossingKeepsTheLastCrossingAndATouch) {
    auto fx = ReadFixture("fitpoints_methods.txt");
    ASSERT_FALSE(fx["y"].empty()) << "fixture missing";
    Intf<Ttn3_QuantThreshold> step = Step<Ttn3_QuantThreshold>(DataSet({fx["y"][0], fx["y2"][0], {1, 2, 1}, {1, 1, 1}}).get());
    step->Threshold = fx["T"][0][0];
    step->Calc();
    ASSERT_EQ(step->CrossingPoints.Length(), 4);
    ExpectRelative(step->CrossingPoints[0].Value, fx["cross"][0][0]);
    ExpectRelative(step->CrossingPoints[1].Value, fx["cross2"][0][0]);
    EXPECT_TRUE(step->CrossingPoints[1].Status == Ttn3_cpStatuses{cpsComplete});
    step->Threshold = 2; // touches the third curve at its second point
    step->Calc();
    EXPECT_DOUBLE_EQ(step->CrossingPoints[2].Value, 2);
    // The flat curve stays at 1 and never gets to 2. Its value of 0 is no crossing; only the
    // status tells the two apart.
    EXPECT_TRUE(step->CrossingPoints[3].Status == Ttn3_cpStatuses{cpsUnknown});
    EXPECT_EQ(step->CrossingPoints[3].Value, 0);
    step->Clear();
    EXPECT_EQ(step->Threshold, 0);
    EXPECT_TRUE(step->Flag);
}

TEST(FitPointsMethods, TheFitRegionTakesItsLevelsInEitherOrder) {
    auto fx = ReadFixture("fitpoints_methods.txt");
    ASSERT_FALSE(fx["y"].empty()) << "fixture missing";
    const double lo = fx["region"][0][0], hi = fx["region"][0][1];
    for (bool exchanged : {false, true}) {
        SCOPED_TRACE(exchanged);
        Intf<Ttn3_QuantFitRegion> step = Step<Ttn3_QuantFitRegion>(DataSet({fx["y"][0], {0.1, 0.2, 0.3}}).get());
        step->SetYPosition(1, exchanged ? hi : lo);
        step->SetYPosition(2, exchanged ? lo : hi);
        step->Calc();
        ExpectRelative(step->CrossingPoints[0].Value, fx["region"][0][2]);
        EXPECT_TRUE(step->CrossingPoints[1].Status == Ttn3_cpStatuses{cpsUnknown}); // never reaches the lower level
        // In the exchanged pass position 1 was given hi, so reading lo back shows that the step's
        // own levels end up in order, not just the result.
        EXPECT_DOUBLE_EQ(step->GetYPosition(1), lo);
    }
}

TEST(FitPointsMethods, TheFirstDerivativeDispatchYieldsAnEmptyArray) {
    Intf<Ttn3_QuantFindCrossingPoints> step = Step<Ttn3_QuantFindCrossingPoints>(Logistic({15}, 30).get());
    step->Method = am1stDerivative;
    step->Calc();
    // An empty array, not one record of unknown status per curve: code that indexes by sample must
    // check the length first.
    EXPECT_EQ(step->CrossingPoints.Length(), 0);
    step->Method = amThreshold;
    step->ThresholdStep->Threshold = 5;
    step->Calc();
    ASSERT_EQ(step->CrossingPoints.Length(), 1);
    // The dispatcher passes on the array of its inner step instead of building a second one. The
    // threshold of 5 lies between the curve's floor near 0 and its top near 10, so there is a
    // crossing to find.
    EXPECT_TRUE(step->CrossingPoints.SharesWith(step->ThresholdStep->CrossingPoints));
}

TEST(FitPointsMethods, SecondDerivativeWithoutSamplesHoldsOneRecordAndStaysUnprepared) {
    Intf<Ttn3_QuantSecondDerivative> step = Step<Ttn3_QuantSecondDerivative>(CotcDataSet::CreateInstance().get());
    step->Calc();
    // The array is one record longer than the number of curves, so no curves still give one; the
    // two curves of the next test give three.
    ASSERT_EQ(step->CrossingPoints.Length(), 1);
    EXPECT_TRUE(step->CrossingPoints[0].Status == Ttn3_cpStatuses{cpsUnknown});
    EXPECT_EQ(step->CrossingPoints[0].Diagnosis.M1.Length(), 11);
    EXPECT_FALSE(step->Prepared);
}

TEST(FitPointsMethods, TooFewPointsKeepTheErrorStatusWithTheCachesMessage) {
    Intf<Ttn3_QuantSecondDerivative> step = Step<Ttn3_QuantSecondDerivative>(
        DataSet({{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}).get());
    step->Calc();
    ASSERT_EQ(step->CrossingPoints.Length(), 3);
    // Eight points and nine points fail in different ways: the shorter curve already fails in the
    // smoothing, the longer one is turned down for its number of points.
    EXPECT_EQ(step->Cache->Records[0].Message, "Unexpected error: Data smoothing failed.");
    EXPECT_EQ(step->Cache->Records[1].Message, "Insufficient number of data points for quantification analysis.");
    EXPECT_EQ(step->Cache->Records[1].Cache, cseError);
    EXPECT_TRUE(step->CrossingPoints[0].Status == Ttn3_cpStatuses{cpsError});
    EXPECT_TRUE(step->CrossingPoints[1].Status == Ttn3_cpStatuses{cpsError});
    EXPECT_EQ(step->CrossingPoints[2].Text, "BG Data");
    // Failed curves do not make the step unprepared; their errors stay in their own records.
    EXPECT_TRUE(step->Prepared);
    // The same data again: nothing recalculated; other data: unprepared.
    step->SetDSIn(DataSet({{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}).get());
    // The set is a new object holding equal numbers, so the input is compared by content, not by
    // identity.
    EXPECT_TRUE(step->Prepared);
    step->SetDSIn(DataSet({{1, 2, 3}}).get());
    EXPECT_FALSE(step->Prepared);
}

TEST(FitPointsMethods, FallingAndStraightCurvesAreNegative) {
    std::vector<double> falling(30), straight(30);
    for (std::size_t i = 0; i < 30; ++i) {
        falling[i] = 100 - 3.0 * static_cast<double>(i);
        // Rises by only 0.1 a point, from 5 to about 7.9, and has no bend apart from the ripple.
        // The other curve drops from 100 to 13.
        straight[i] = 5 + 0.1 * static_cast<double>(i) + 0.01 * std::sin(static_cast<double>(i));
    }
    Intf<Ttn3_QuantSecondDerivative> step = Step<Ttn3_QuantSecondDerivative>(DataSet({falling, straight}).get());
    step->Calc();
    EXPECT_TRUE(step->CrossingPoints[0].Status == Ttn3_cpStatuses{cpsNegative});
    EXPECT_TRUE(step->CrossingPoints[1].Status == Ttn3_cpStatuses{cpsNegative});
}

TEST(FitPointsMethods, TheSaturationFigureGivesTheDiagnosisText) {
    Intf<ItcDataSet> set = Logistic({14}, 30);
    // A degenerate second curve: thirty points all at x = 1 with a reading of 0, so it never
    // rises.
    set->AppendArray(std::vector<double>(30, 1.0), std::vector<double>(30, 0.0));
    Intf<Ttn3_Quant2DScale> scale(Rtl::New<Ttn3_Quant2DScale>());
    scale->Calc(set.get());
    EXPECT_EQ(scale->Saturation[0], -MaxDouble); // reaches 0.35 at once
    EXPECT_EQ(scale->Saturation[1], 101);        // the counter ran past 100
    Intf<Ttn3_QuantSecondDerivative> step = Step<Ttn3_QuantSecondDerivative>(set.get());
    step->Calc();
    // rfind with position 0 matches only at the start of the text, so the prefix is checked and
    // the figure after it is left open.
    EXPECT_EQ(step->CrossingPoints[0].Diagnosis.Text.rfind("Saturated S:N=", 0), 0u)
        << step->CrossingPoints[0].Diagnosis.Text;
    EXPECT_EQ(step->CrossingPoints[1].Diagnosis.Text.rfind("Unsaturated S:N=", 0), 0u)
        << step->CrossingPoints[1].Diagnosis.Text;
    EXPECT_EQ(step->CrossingPoints[2].Diagnosis.Text.rfind("Data used in F background statistics. SD=", 0), 0u);
    // A saturated sigmoid gets a crossing point near its second derivative's maximum, 14 - 1.8 ln(2 + sqrt 3).
    EXPECT_TRUE(step->CrossingPoints[0].Status.Has(cpsComplete));
    // The formula gives 14 - 2.37 = 11.63. The margin of 1.5 leaves room for the ripple and for
    // the step's own processing of the samples.
    EXPECT_NEAR(step->CrossingPoints[0].Value, 14 - 1.8 * std::log(2 + std::sqrt(3.0)), 1.5);
}

TEST(FitPointsMethods, TheTwoLineModelAgreesWithTheOctaveReference) {
    auto fx = ReadFixture("fitpoints_methods.txt");
    ASSERT_EQ(fx["params"].size(), 3u) << "fixture missing";
    Intf<Ttn3_Quant2DSpline> spline(Rtl::New<Ttn3_Quant2DSpline>());
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& p = fx["params"][k];
        // Filled by position: slope and intercept of the first line, the same for the second, then
        // the two knots. Reordering the struct's fields would still compile and would mix them up.
        const TquantD2SplineData d{p[0], p[1], p[2], p[3], p[4], p[5]};
        for (std::size_t j = 0; j < 4; ++j)
            ExpectRelative(spline->C2Fit(d, fx["blendx"][k][j]), fx["blend"][k][j], 1e-11);
        ExpectRelative(Ttn3_Quant2DSpline::D2Max(d), fx["d2max"][k][0]);
    }
}

TEST(FitPointsMethods, D2MaxWithoutARootAnswersTheLowestValue) {
    // Y1 = Y2 = 0 and both slopes 0: q1 = q2 = 0.
    EXPECT_EQ(Ttn3_Quant2DSpline::D2Max({0, 0, 0, 0, 5, 10}), -MaxDouble);
    // The discriminant is a semidefinite form of the lines; one straight line through both knots a unit apart
    // makes it 0, and rounding takes it just below.
    const double s = 0.4896563079259635, i = -2.449309742605783, k1 = 16.948674738744653, k2 = 17.948674738744653;
    const double y1 = i + s * k1, y2 = i + s * k2;
    // In exact arithmetic y2 - y1 = s, so q2 = 360s - 180s - 180s, q1 = -360s + 192s + 168s and q0
    // = 60s - 36s - 24s are all 0. Only rounding residue is left, and its sign hangs on the exact
    // digits above and on the order of the terms.
    const double q2 = -360 * y1 - 180 * s + 360 * y2 - 180 * s, q1 = 360 * y1 + 192 * s - 360 * y2 + 168 * s,
                 q0 = -60 * y1 - 36 * s + 60 * y2 - 24 * s;
    // Checks the premise first: if rounding gave 0 or more here, the next check would no longer
    // reach the case without a real root.
    ASSERT_LT(q1 * q1 - 4 * q2 * q0, 0);
    EXPECT_EQ(Ttn3_Quant2DSpline::D2Max({s, i, s, i, k1, k2}), -MaxDouble);
}

TEST(FitPointsMethods, TheTwoLineModelRefusesArraysOfDifferentLength) {
    Intf<Ttn3_Quant2DSpline> spline(Rtl::New<Ttn3_Quant2DSpline>());
    const TtcDoubleArray x{1, 2, 3}, y{1, 2};
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { spline->Calc(x, y, false); }),
              "Ttn3_Quant2DSpline.Calc:  aX and aY parameters lengths are different.");
    // The call is made afresh for the number, as each helper runs the lambda once and reports one
    // property of the exception.
    EXPECT_EQ(ErrorNoOf([&] { spline->Calc(x, y, false); }), 7243);
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { spline->Calc2(x, y, 1); }),
              "Ttn3_Quant2DSpline.Calc2:  aX and aY parameters lengths are different.");
    EXPECT_EQ(ErrorNoOf([&] { spline->Calc2(x, y, 1); }), 7244);
}

} // namespace FitPointsTests
