// The fit-points crossing-point pipeline: the noise band keeping the last stretch, the first-N lines with short,
// flat and falling samples and readings of 0, the threshold of 0, fewer than 10 points, the background modes, the
// automatic threshold (its grid against an Octave reference, ties keeping the lowest threshold, 7242, 7246, 7247)
// and the unsupported method and noise mode (7245, 7248).

#include "analysis/quantification/fitpoints/tests/FitPointsTestKit.h"
#include "platform/testsupport/Raises.h"

#include <cmath>

namespace FitPointsTests {

// Runs the crossing-point pipeline as a whole and, where a rule is easier to see alone, one of its
// steps on hand-made curves. In the first-N method the noise band cuts each curve to its last
// stretch, a line is fitted to the logarithms of the first N points kept, and the threshold's
// place on that line is the crossing point. The results step then fits the standard line through
// the standards, or through an external curve, and the automatic threshold is the one with the
// smallest error of that line. The base fixture loads the matrix bridge, which must be there
// before a line is fitted.
class PipelineTest : public FitLibraryTest {
protected:
    // A pipeline as the fit-points calculator sets it up.
    static Intf<Ttn3_Quantification> Pipeline(const TCurves& curves, const std::vector<double>& conc, double band,
                                              double threshold, std::int32_t n, bool automatic = false) {
        Intf<Ttn3_Quantification> q(Rtl::New<Ttn3_Quantification>());
        const std::size_t count = curves.size();
        q->SetActiveSamples(std::vector<bool>(count, true));
        // The SetMethod call that follows leaves this flag alone when it is given amFirstN, so the
        // fixed and the automatic runs can share the rest of the setup.
        q->AutoThreshold = automatic;
        q->SetMethod(amFirstN);
        q->SetBackground(bgNone);
        q->SetNumFitPoints(n);
        q->SetNumSamples(static_cast<std::int32_t>(count));
        q->SetDSIn(DataSet(curves).get());
        q->SetSampleConcentration(conc);
        // A sample is a standard if it has a concentration above 0. The list may be shorter than
        // the curves: {100, 10, 0} gives two standards and a non-standard, {} gives none.
        std::vector<bool> standard(count);
        for (std::size_t i = 0; i < count; ++i)
            standard[i] = i < conc.size() && conc[i] > 0;
        q->SetSampleIsStandard(standard);
        q->SetNoiseBandYPosition(band);
        q->SetThreshold(threshold);
        q->LastCycle = 40;
        return q;
    }
    // Its logarithm is a straight line with slope log10(factor), so a crossing can be worked out
    // by hand: 0.01 * 2^i reaches 2 at i = 7.64, which is x = 8.64.
    static std::vector<double> Exponential(double start, double factor, std::size_t n) {
        std::vector<double> y(n);
        for (std::size_t i = 0; i < n; ++i)
            y[i] = start * std::pow(factor, static_cast<double>(i));
        return y;
    }
};

TEST_F(PipelineTest, TheNoiseBandKeepsEachCurvesLastStretchAtOrAboveIt) {
    Intf<Ttn3_QuantHorizontalNoiseBand> band(Rtl::New<Ttn3_QuantHorizontalNoiseBand>());
    band->NoiseBand = 1.0;
    band->SetDSIn(DataSet({{0.2, 1.5, 2, 0.5, 1.0, 3, 4}, {0.1, 0.2, 0.99}, {1, 1, 1}}).get());
    band->Calc();
    // A curve with nothing left keeps its place as an empty pair, so sample numbers still match
    // after this step.
    ASSERT_EQ(band->GetDSOut()->GetSize(), 3);
    // Up, down and up again: the final stretch from the point exactly at the band.
    EXPECT_EQ(Ys(band->GetDSOut(), 0), (std::vector<double>{1.0, 3, 4}));
    Intf<ItcVecFloatPair> pair;
    band->GetDSOut()->GetItem(0, pair);
    // The points kept retain their own x: the stretch starts at cycle 5 and is not renumbered from
    // 1.
    EXPECT_DOUBLE_EQ(pair->MinX(), 5);
    EXPECT_TRUE(Ys(band->GetDSOut(), 1).empty());
    EXPECT_EQ(Ys(band->GetDSOut(), 2).size(), 3u);
    // An empty input passes on as the same object.
    band->SetDSIn(CotcDataSet::CreateInstance().get());
    band->Calc();
    EXPECT_TRUE(band->GetDSOut() == band->GetDSIn());
}

TEST_F(PipelineTest, TheArithmeticAgreesWithTheOctaveReference) {
    auto fx = ReadFixture("fitpoints_pipeline.txt");
    ASSERT_FALSE(fx["y"].empty()) << "fixture missing";
    const TCurves curves = fx["y"];
    const std::vector<double> conc = fx["conc"][0];
    const double band = fx["band"][0][0], threshold = fx["threshold"][0][0];
    const auto n = static_cast<std::int32_t>(fx["N"][0][0]);
    {
        SCOPED_TRACE("fixed threshold");
        Intf<Ttn3_Quantification> q = Pipeline(curves, conc, band, threshold, n);
        q->Calc();
        const TtcDoubleArray cps = q->GetCrossingPoint();
        ASSERT_EQ(cps.Length(), 12);
        for (std::int32_t s = 0; s < 12; ++s) {
            Intf<ItcVecFloatPair> kept;
            q->GetFPDSPostNoiseBand()->GetItem(s, kept);
            EXPECT_EQ(kept->GetSize(), static_cast<std::int32_t>(fx["count"][0][static_cast<std::size_t>(s)]));
            ExpectRelative(cps[s], fx["cp"][0][static_cast<std::size_t>(s)]);
        }
        EXPECT_EQ(q->GetIsCPValid(), std::vector<bool>(12, true));
        EXPECT_EQ(q->GetIsCPHigh(), std::vector<bool>(12, false));
        // Exact equality on purpose: a fixed threshold must come back unchanged, while the
        // automatic run below replaces the value it was given.
        EXPECT_EQ(q->GetThreshold(), threshold);
        EXPECT_TRUE(q->GetStdLineValid());
    }
    {
        SCOPED_TRACE("automatic threshold");
        Intf<Ttn3_Quantification> q = Pipeline(curves, conc, band, threshold, n, true);
        q->Calc();
        ExpectRelative(q->GetThreshold(), fx["auto"][0][0]);
        ExpectRelative(q->GetFitError(), fx["fiterror"][0][0]);
        const TtcDoubleArray cps = q->GetCrossingPoint();
        for (std::int32_t s = 0; s < 12; ++s)
            ExpectRelative(cps[s], fx["cpauto"][0][static_cast<std::size_t>(s)]);
    }
    {
        SCOPED_TRACE("the first-N lines");
        Intf<Ttn3_QuantFirstNPoints> step(Rtl::New<Ttn3_QuantFirstNPoints>());
        Intf<Ttn3_QuantMakeResults> results(Rtl::New<Ttn3_QuantMakeResults>());
        Intf<Ttn3_QuantHorizontalNoiseBand> noise(Rtl::New<Ttn3_QuantHorizontalNoiseBand>());
        noise->NoiseBand = band;
        noise->SetDSIn(DataSet(curves).get());
        noise->Calc();
        step->Results = results.get();
        step->SetNumFitPoints(n);
        step->SetDSIn(noise->GetDSOut().get());
        // Prepare alone fits the lines. Calc and a threshold are not needed for the slopes and
        // intercepts, which do not depend on where the threshold lies.
        ASSERT_TRUE(step->Prepare());
        for (std::int32_t s = 0; s < 12; ++s) {
            ExpectRelative(step->Slopes[s], fx["slope"][0][static_cast<std::size_t>(s)]);
            ExpectRelative(step->Intercepts[s], fx["intercept"][0][static_cast<std::size_t>(s)]);
        }
    }
}

TEST_F(PipelineTest, ShortFlatAndFallingSamplesGetNoCrossingPoint) {
    // Reaches the band of 1.0 at its 13th point (1.30) and ends near 22, so eight points are kept
    // and the threshold of 5 is passed at about x = 16.3.
    const std::vector<double> rising = Exponential(0.01, 1.5, 20);
    // The floor of 0.01 lies below the band, so only the values set in the next lines are kept.
    std::vector<double> shortOne(20, 0.01), flat(20, 0.01), falling(20, 0.01);
    shortOne[17] = 2, shortOne[18] = 3, shortOne[19] = 4;          // three kept points, N = 4
    for (std::size_t i = 10; i < 20; ++i) flat[i] = 2;             // ten equal kept points
    // Falls from 20 to 11, always above the band and the threshold. There are points enough for a
    // line, but its slope is negative.
    for (std::size_t i = 10; i < 20; ++i) falling[i] = 30 - static_cast<double>(i);
    Intf<Ttn3_Quantification> q = Pipeline({rising, shortOne, flat, falling}, {}, 1.0, 5.0, 4);
    q->Calc();
    const TtcDoubleArray cps = q->GetCrossingPoint();
    EXPECT_GT(cps[0], 1);
    // A crossing point of 0 stands for none; the validity flags below are what tell it from a
    // result.
    EXPECT_EQ(cps[1], 0);
    EXPECT_EQ(cps[2], 0);
    EXPECT_EQ(cps[3], 0);
    EXPECT_EQ(q->GetIsCPValid(), (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(q->GetCrossingPoints()[2].Status == Ttn3_cpStatuses{cpsUnknown});
    // No standards: no standard line.
    EXPECT_FALSE(q->GetStdLineValid());
}

TEST_F(PipelineTest, AReadingOfZeroEntersTheFitAsMinusThirtyAndAThresholdOfZeroAsMinusThirty) {
    Intf<Ttn3_QuantFirstNPoints> step(Rtl::New<Ttn3_QuantFirstNPoints>());
    Intf<Ttn3_QuantMakeResults> results(Rtl::New<Ttn3_QuantMakeResults>());
    step->Results = results.get();
    step->SetNumFitPoints(3);
    // With N = 3 the 1000 is not used. Both curves enter as -30, 1, 2, since a reading below 0 is
    // treated like one of 0, and so they must give the same line.
    step->SetDSIn(DataSet({{0, 10, 100, 1000}, {-5, 10, 100}}).get());
    step->Threshold = 0;
    step->Calc();
    double a = 0, b = 0;
    ASSERT_TRUE(FitPointsLine(std::vector<double>{1, 2, 3}, std::vector<double>{-30, 1, 2}, a, b));
    EXPECT_DOUBLE_EQ(step->Slopes[0], b);
    EXPECT_DOUBLE_EQ(step->Intercepts[0], a);
    EXPECT_DOUBLE_EQ(step->Slopes[1], b);
    // For the points (1, -30), (2, 1), (3, 2) the line has b = 16 and a = -41, so the crossing is
    // (-30 + 41) / 16 = 0.6875. It is not 1, because the fitted line does not pass through the
    // first point.
    EXPECT_DOUBLE_EQ(step->CrossingPoints[0].Value, (-30 - a) / b);
    EXPECT_TRUE(step->Valid);
    // Fewer than two fit points: the step stays unprepared.
    step->SetNumFitPoints(1);
    EXPECT_FALSE(step->Prepare());
    // Calc does not raise when preparing fails; it takes back the Valid left by the earlier run.
    step->Calc();
    EXPECT_FALSE(step->Valid);
}

TEST_F(PipelineTest, AnActiveSampleOfNinePointsStopsEveryCrossingPoint) {
    // The nine points end at 2.56, above the threshold of 2, and three of them (0.64, 1.28, 2.56)
    // lie above the band, as N = 3 asks. So it is the length alone that stops the run.
    Intf<Ttn3_Quantification> q =
        Pipeline({Exponential(0.01, 2, 20), Exponential(0.01, 2, 9)}, {}, 0.5, 2, 3);
    q->Calc();
    EXPECT_EQ(q->GetCrossingPoints().Length(), 0);
    // The array of records is empty, yet the plain list still has an entry for the sample, with 0
    // in it.
    EXPECT_EQ(q->GetCrossingPoint()[0], 0);
    EXPECT_EQ(q->GetIsCPValid(), (std::vector<bool>{false, false}));
    // Inactive, the short sample does not count.
    q->SetActiveSamples({true, false});
    q->Calc();
    EXPECT_GT(q->GetCrossingPoint()[0], 0);
    // Ten points are enough.
    Intf<Ttn3_Quantification> ten = Pipeline({Exponential(0.01, 2, 20), Exponential(0.01, 2, 10)}, {}, 0.5, 2, 3);
    ten->Calc();
    EXPECT_GT(ten->GetCrossingPoint()[1], 0);
}

TEST_F(PipelineTest, TheBackgroundModesAdjustByTheMeanOfTheSecondToSixthValue) {
    Intf<Ttn3_QuantBaseLine> line(Rtl::New<Ttn3_QuantBaseLine>());
    line->SetDSIn(DataSet({{9, 2, 2, 2, 2, 2, 12}, {1, 2, 3}, {9, -2, -2, -2, -2, -2, -12}}).get());
    line->Calc();
    // The step starts without a background mode and then hands its input on as the same object,
    // not a copy.
    EXPECT_TRUE(line->GetDSOut() == line->GetDSIn());
    line->Background = bgArithmetic;
    line->Calc();
    // The mean of the second to sixth value is b = 2, which is taken off each value: 9 - 2 = 7 and
    // 12 - 2 = 10.
    EXPECT_EQ(Ys(line->GetDSOut(), 0), (std::vector<double>{7, 0, 0, 0, 0, 0, 10}));
    EXPECT_EQ(Ys(line->GetDSOut(), 1), (std::vector<double>{1, 2, 3})); // fewer than 7 values: b = 0
    line->Background = bgProportional;
    line->Calc();
    EXPECT_EQ(Ys(line->GetDSOut(), 0), (std::vector<double>{3.5, 0, 0, 0, 0, 0, 5}));
    // Here b = -2, and the difference is divided by its size without the sign: (9 + 2) / 2 = 5.5
    // and (-12 + 2) / 2 = -5. Dividing by b itself would turn the curve upside down.
    EXPECT_EQ(Ys(line->GetDSOut(), 2), (std::vector<double>{5.5, 0, 0, 0, 0, 0, -5}));
    line->Background = bgNormalized;
    line->Calc();
    // After b is taken off, the largest value, 10, becomes 100 and the 7 becomes 70.
    EXPECT_EQ(Ys(line->GetDSOut(), 0), (std::vector<double>{70, 0, 0, 0, 0, 0, 100}));
    // The pipeline's setter recalculates the step at once.
    Intf<Ttn3_Quantification> q(Rtl::New<Ttn3_Quantification>());
    // No data set has been given yet, so the recalculation must also cope without input.
    q->SetBackground(bgArithmetic);
    EXPECT_EQ(q->GetBackground(), bgArithmetic);
}

// A results step whose fit error is a given function of the threshold tried.
class TScriptedResults : public Ttn3_QuantMakeResults {
public:
    // Stands in for the fit of the standard line. The search must set the step's threshold before
    // it calls this, as the error is read from that threshold.
    void CalcStdLine() override {
        StdLineValid = true;
        FitError = Error(Step->Threshold);
    }
    std::function<double(double)> Error;
    // A plain pointer that owns nothing, as the step already refers to this object through
    // Results. It must be set before a search, or CalcStdLine has no threshold to read.
    Ttn3_QuantFirstNPoints* Step = nullptr;
};

TEST_F(PipelineTest, TheGridSearchKeepsTheLowestOfTiedThresholds) {
    Intf<TScriptedResults> results(Rtl::New<TScriptedResults>());
    Intf<Ttn3_QuantFirstNPoints> step(Rtl::New<Ttn3_QuantFirstNPoints>());
    step->Results = results.get();
    results->Step = step.get();
    step->SetNumFitPoints(3);
    step->SetDSIn(DataSet({Exponential(1, 2, 12)}).get());
    // The error is 1 below 4 and 0 from 4 on: of 0 .. 10 in steps of 1 the grid point 4 wins the ties.
    results->Error = [](double t) { return t < 4 - 1e-9 ? 1.0 : 0.0; };
    double width = 0;
    ASSERT_TRUE(step->FindMinErrorPrim(10, 0, 10, width));
    // The lower bound of 0 is raised to 1e-7, so the grid starts just above 0, and its ten steps
    // are slightly narrower than 1.
    EXPECT_DOUBLE_EQ(width, (10 - 1e-7) / 10);
    // The fifth grid point is 1e-7 + 4 * 0.99999999 = 4.00000006. It is the first with error 0;
    // the later points only tie with it and do not replace it.
    EXPECT_NEAR(step->Threshold, 1e-7 + 4 * width, 1e-12);
    // A valid curve only at the last grid point still counts; invalid at the last point fails.
    results->Error = [](double) { return 0.5; };
    ASSERT_TRUE(step->FindMinErrorPrim(10, 2, 3, width));
    EXPECT_DOUBLE_EQ(step->Threshold, 2);
    // With both bounds at 3 there is no range to search, and the answer is false even though the
    // scripted line is valid.
    EXPECT_FALSE(step->FindMinErrorPrim(10, 3, 3, width));
}

TEST_F(PipelineTest, TheAutomaticThresholdsFailuresCarryTheirNumbersAndPositions) {
    const std::vector<double> a = Exponential(0.01, 1.9, 30), b = Exponential(0.001, 1.9, 30);
    {
        SCOPED_TRACE("two standards");
        // The third sample has concentration 0, so only two standards remain, too few for the
        // automatic threshold.
        Intf<Ttn3_Quantification> q = Pipeline({a, b, a}, {100, 10, 0}, 0.1, 1, 4, true);
        try {
            q->Calc();
            FAIL() << "no exception";
        } catch (const ENoThreshold& e) {
            EXPECT_EQ(e.ErrorNo(), 7242);
            // The failure concerns the run and not one sample, hence -1; the missing line further
            // down reports the sample's index, counted from 0.
            EXPECT_EQ(e.Position, -1);
            EXPECT_EQ(e.Severity(), NelkoES_Warning);
            EXPECT_EQ(std::string(e.Message()), "Unable to auto-calculate threshold.");
        }
    }
    {
        SCOPED_TRACE("an external curve");
        // The third sample now has a concentration, so there are three standards and the external
        // curve is the only thing left to object to.
        Intf<Ttn3_Quantification> q = Pipeline({a, b, a}, {100, 10, 1}, 0.1, 1, 4, true);
        Intf<ItcVecFloatPair> curve = CotcVecFloatPair::CreateInstance();
        curve->AppendArray(std::vector<double>{10, 100, 1000}, std::vector<double>{30, 27, 24});
        q->SetExternalData(curve.get());
        EXPECT_EQ(TnTest::MessageOf<ENoThreshold>([&] { q->Calc(); }),
                  "Cannot Call FindMinError with an external curve.");
        EXPECT_EQ(ErrorNoOf([&] { q->Calc(); }), 7246);
    }
    {
        SCOPED_TRACE("a standard without a line");
        // Lies above the band of 0.1 all along, so all its points are kept, but they give no
        // rising line. The other three are usable standards, so their number is not what fails.
        std::vector<double> flat(30, 0.5);
        Intf<Ttn3_Quantification> q = Pipeline({a, a, flat, b}, {100, 10, 1, 1000}, 0.1, 1, 4, true);
        try {
            q->Calc();
            FAIL() << "no exception";
        } catch (const ENoThreshold& e) {
            EXPECT_EQ(e.ErrorNo(), 7247);
            EXPECT_EQ(e.Position, 2);
            EXPECT_EQ(std::string(e.Message()), "Standard in position 2 has no possible threshold.");
        }
    }
}

TEST_F(PipelineTest, AnExternalCurveGivesTheStandardLineWithoutTheRunsStandards) {
    Intf<Ttn3_Quantification> q = Pipeline({Exponential(0.01, 1.9, 30)}, {0}, 0.1, 1, 4);
    Intf<ItcVecFloatPair> curve = CotcVecFloatPair::CreateInstance();
    // The second value is 0.1 off the straight line through 30, 27 and 24, which makes the fit
    // error greater than 0.
    curve->AppendArray(std::vector<double>{10, 100, 1000}, std::vector<double>{30, 26.9, 24});
    q->SetExternalData(curve.get());
    q->Calc();
    EXPECT_TRUE(q->GetStdLineValid());
    EXPECT_GT(q->GetFitError(), 0);
    // Two points only: no line.
    curve->Delete(2);
    // The curve is not handed over again: the pipeline still refers to the same object, so Calc
    // must read it anew and not keep the earlier line.
    q->Calc();
    EXPECT_FALSE(q->GetStdLineValid());
}

TEST_F(PipelineTest, UnsupportedMethodsAndNoiseModesRaise7245And7248) {
    Intf<Ttn3_Quantification> q = Pipeline({Exponential(0.01, 2, 20)}, {}, 0.5, 2, 3);
    q->SetMethod(amPolygon);
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { q->Calc(); }),
              "Ttn3_QuantFindCrossingPoints.Calc: Method not supported (Ord=4).");
    // The 4 in the message is the method's ordinal, so moving a value within the enumeration
    // changes the text.
    EXPECT_EQ(ErrorNoOf([&] { q->Calc(); }), 7245);
    Intf<Ttn3_QuantRemoveNoise> noise(Rtl::New<Ttn3_QuantRemoveNoise>());
    noise->NoiseMode = nbLinear;
    EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>([&] { noise->Calc(); }),
              "Ttn3_QuantRemoveNoise.Calc: Method not supported (Ord=2).");
    EXPECT_EQ(ErrorNoOf([&] { noise->Calc(); }), 7248);
}

TEST_F(PipelineTest, MethodsSetTheNoiseModeAndTheirNames) {
    Intf<Ttn3_Quantification> q(Rtl::New<Ttn3_Quantification>());
    EXPECT_EQ(q->GetMethod(), amFirstN);
    EXPECT_EQ(q->GetBackground(), bgNone);
    for (Ttn3_QVMethod m : {amThreshold, amFirstN, amRegion, am2ndDerivative, amPolygon, amUnknown, amFirstNAuto,
                            am1stDerivative, amMany}) {
        // Setting amFirstNAuto also switches the automatic threshold on, and the two methods set
        // after it do not switch it off again.
        q->SetMethod(m);
        EXPECT_EQ(q->GetMethod(), m);
    }
    EXPECT_TRUE(q->AutoThreshold); // amFirstNAuto was set
    // The name tables are indexed by the enumeration value, so a method added or moved there needs
    // the same change in both tables.
    EXPECT_STREQ(MethodLongNames[amFirstN], "Fit Points Above Threshold");
    EXPECT_STREQ(MethodShortNames[amFirstNAuto], "Auto");
    EXPECT_STREQ(MethodLongNames[amMany], "Two or More Group Methods");
    Ttn3_CrossingPoints cps;
    InitCrossingPoints(cps, 2);
    EXPECT_EQ(cps.Length(), 2);
    EXPECT_EQ(cps[1].Diagnosis.M2.Length(), 11);
    EXPECT_TRUE(cps[1].Status == Ttn3_cpStatuses{cpsUnknown});
    q->Clear();
    // The last method set was amMany, so Clear really goes back to the default that a new object
    // has.
    EXPECT_EQ(q->GetMethod(), amFirstN);
    EXPECT_EQ(q->GetNoiseBandYPosition(), 0);
}

} // namespace FitPointsTests
