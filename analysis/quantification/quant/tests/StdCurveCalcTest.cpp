// The standard-curve calculators and the fit library binding: the binding's inputs and outputs on a probe library
// of the tests (empty anchors, method codes, log and linear scale, extrapolation flags, failures that keep the
// earlier results, the error text whose only line break ends it, an empty fit error), the binding against a
// direct call of the real library on the same arrays, the calculators' paths (efficiency curves with and without
// anchors, the linear anchor median, extrapolated and relative states, the 40-point line), their readiness,
// 1122, 1129, 7090 with the library's text, 7091 to 7093, and a dilution series of real curve shapes.

#include "analysis/quantification/quant/tests/QuantTestKit.h"

#include "analysis/quantification/quant/DLLStdCurveAlgorithm.h"
#include "analysis/quantification/quant/impStdCurveCalc.h"
#include "analysis/quantification/quant/intStdCurveAlgorithm.h"
#include "model/samples/intMatLabService.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace QuantTests {

// What the probe library recorded of the last call it received. The tests read V as follows: 0 and
// 1 are rows and columns of the known Cps, 5 the first known concentration, 9 and 10 the size of
// the anchor Cps, 11 their first value, 12 and 13 the size of the anchor concentrations, 14 and 18
// their first two values, 19 the number of anchor Cps, 21 the method code. The probe gets bare
// pointers without lengths, so both array sizes must match what it writes.
struct TProbeSeen {
    double V[22] = {};
    char Debug[512] = {};
};
// Reads the record back from the copy of the probe that the binding has already loaded. If the
// probe isn't loaded or lacks the entry point, the result is all zeros and an empty text, so a
// test should also check a value that isn't zero.
TProbeSeen ProbeSeen() {
    TProbeSeen s;
    // The library is looked for beside the test executable, so the working directory doesn't
    // matter.
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libTnStdCurveProbe.so";
    // RTLD_NOLOAD gives a handle only when the library is already in the process. Loading it here
    // would produce a fresh record instead of the one the binding's call filled.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!h) return s;
    if (auto f = reinterpret_cast<void (*)(double*, char*)>(dlsym(h, "TnStdCurveProbeSeen"))) f(s.V, s.Debug);
    // A successful dlopen adds a reference even with RTLD_NOLOAD. Without this close the probe
    // would stay loaded after the binding lets go of it.
    dlclose(h);
    return s;
}

// Runs each test with the math bridge registered and the real fit library selected; a test that
// wants to see the binding's arrays switches to the probe first. The library choice is static
// state of TStdCurveDLL, so it reaches the calculators without being passed to them, and it must
// be put back after each test.
class StdCurveCalcTest : public QuantModelTest {
protected:
    void SetUp() override {
        QuantModelTest::SetUp();
        ResetMathBridgeForTests();
        // Package use is switched on just for registering and fetching the bridge, and off again
        // before the test body runs.
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        UseLibrary("StdCurveFit15");
    }
    // Undoes SetUp from the inside out: the library name first, then the fixture's reference to
    // the bridge before the bridge is reset, and last the base class, which drops the kept model
    // objects and the service.
    void TearDown() override {
        UseLibrary("StdCurveFit15");
        Bridge = nullptr;
        ResetMathBridgeForTests();
        QuantModelTest::TearDown();
    }
    // Releases the current library before the name changes, so that the next calculation goes to
    // the one named here. Call it before the calculation whose inputs are to be inspected.
    static void UseLibrary(const std::string& name) {
        TStdCurveDLL::Release();
        TStdCurveDLL::SetFileNameForTests(name);
    }
    static Intf<IStdCurveAlgorithm> Algorithm() {
        return Rtl::As<IStdCurveAlgorithm>(CreateAlgorithm("StdCurveAlgorithm"));
    }
    // "StdCurveCalc" over sources of the given Cps (positions 0, 1, ...).
    Intf<IStdCurveSampleOutput> Samples(TStdCurve* curve, const std::vector<double>& cps) {
        // The sources carry concentration 0 and are marked as no standards, so the Cp is the one
        // value that varies. The list passed as a raw pointer stays alive until TearDown, because
        // Make puts it in Keep.
        std::vector<TSource> items;
        for (double cp : cps) items.push_back({0, cp, pdcPositive, true, false});
        Intf<ICalculator> calculator = CreateCalculator("StdCurveCalc");
        Intf<IStdCurveSampleInput> input = Rtl::As<IStdCurveSampleInput>(calculator->CreateInput());
        input->SetStdCurve(curve);
        input->SetSampleList(Sources(items).get());
        return Rtl::As<IStdCurveSampleOutput>(calculator->Calculate(input.get()));
    }
    // Runs "StdCurveCpCalc", which takes bare Cps instead of a sample list. Some tests ignore the
    // result and call it just to make the probe record a call.
    Intf<IStdCurveConcOutput> Cps(TStdCurve* curve, const std::vector<double>& cps) {
        Intf<ICalculator> calculator = CreateCalculator("StdCurveCpCalc");
        Intf<IStdCurveCpInput> input = Rtl::As<IStdCurveCpInput>(calculator->CreateInput());
        input->SetStdCurve(curve);
        input->SetCps(cps);
        return Rtl::As<IStdCurveConcOutput>(calculator->Calculate(input.get()));
    }
    // Element i belongs to the i-th Cp given to Samples, so tests can compare by index.
    static std::vector<double> Concentrations(const Intf<IStdCurveSampleOutput>& out) {
        std::vector<double> c;
        for (std::int32_t i = 0; i < out->GetCount(); ++i) c.push_back(out->GetData(i)->GetConcentration());
        return c;
    }
    static std::vector<TConcentrationState> States(const Intf<IStdCurveSampleOutput>& out) {
        std::vector<TConcentrationState> s;
        for (std::int32_t i = 0; i < out->GetCount(); ++i) s.push_back(out->GetData(i)->GetConcentrationState());
        return s;
    }
    // Standards on the ideal line: Cp = 38 - 3.3 log10(c) for c = 10^1 .. 10^6.
    TStdCurve* LineCurve(TStdCurveMethod method = scmLinear) {
        // For k = 3 the standard is 1000 at Cp 38 - 9.9 = 28.1. The six Cps run from 34.7 down to
        // 18.2 and lie exactly on the line, which is why the tests can expect slope -3.3 and
        // intercept 38 within 1e-9.
        std::vector<TSource> items;
        for (int k = 1; k <= 6; ++k) items.push_back({std::pow(10.0, k), 38 - 3.3 * k});
        return CurveOf(items, method);
    }
    // Held from SetUp to TearDown so that the test has its own reference to the bridge.
    Intf<IMatLabService> Bridge;
};

// ---- The binding on the probe library

TEST_F(StdCurveCalcTest, TheBindingHandsTheLibraryRowsAndEmptyArraysForNoAnchors) {
    UseLibrary("TnStdCurveProbe");
    Intf<IStdCurveAlgorithm> a = Algorithm();
    a->SetKnownCrossingPoints({30, 27, 24});
    a->SetKnownConcentrations({10, 100, 1000});
    // The values are picked for what the probe answers: 2 comes back as a logarithm that is easy
    // to check, 10^2 = 100, and the four together give two flags that are false and two that are
    // true.
    a->SetCrossingPointsToCalculate({2, 25, 31, 33});
    a->SetMethod(scmCOF);
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    TProbeSeen s = ProbeSeen();
    EXPECT_EQ(s.V[0], 1); // a row of three Cps
    EXPECT_EQ(s.V[1], 3);
    EXPECT_EQ(s.V[5], 1); // log10(10)
    EXPECT_EQ(s.V[9], 0); // no anchors: empty arrays, not rows of zeros
    EXPECT_EQ(s.V[10], 0);
    EXPECT_EQ(s.V[12], 0);
    EXPECT_EQ(s.V[13], 0);
    EXPECT_EQ(s.V[21], 1); // the COF method's code
    EXPECT_EQ(std::string(s.Debug), "");
    // Output 1 is taken as log10: 2 gives 100; flags of 1 and 2 are true, 0 false.
    const std::vector<double> conc = a->GetCalculatedConcentrations();
    ASSERT_EQ(conc.size(), 4u);
    EXPECT_DOUBLE_EQ(conc[0], 100);
    EXPECT_EQ(a->GetExtrapolated(), (std::vector<bool>{false, false, true, true}));
    // The expected efficiencies are the three known Cps, and the scalars below all differ from one
    // another, so outputs taken in the wrong order would show.
    EXPECT_EQ(a->GetEfficiencies(), (std::vector<double>{30, 27, 24}));
    EXPECT_EQ(a->GetSlope(), -3.5);
    EXPECT_EQ(a->GetYIntercept(), 40);
    EXPECT_EQ(a->GetLinkConc(), 0.25);
    EXPECT_EQ(a->GetVersion(), "15.0.1-probe");
    // Anchor Cps without anchor concentrations: input 4 holds them, input 5 stays empty.
    a->SetAnchorCrossingPoints({26, 27});
    a->SetMethod(scmLinear);
    // The same algorithm object is used again: known Cps, concentrations and the Cps to calculate
    // stay set, and the new call differs just in anchors and method.
    ASSERT_TRUE(a->Calculate());
    s = ProbeSeen();
    EXPECT_EQ(s.V[19], 2);
    EXPECT_EQ(s.V[11], 26);
    // The product is 0 if either dimension is, so both 0 x 0 and 1 x 0 count as empty.
    EXPECT_EQ(s.V[12] * s.V[13], 0);
    EXPECT_EQ(s.V[21], 2);
    EXPECT_EQ(a->GetFitError(), 26);
    // Anchor concentrations go as log10 too, or as given when they are logs already.
    a->SetAnchorConcentrations({1000, 1e4});
    ASSERT_TRUE(a->Calculate());
    // log10(1000) = 3 and log10(1e4) = 4.
    EXPECT_DOUBLE_EQ(ProbeSeen().V[14], 3);
    EXPECT_DOUBLE_EQ(ProbeSeen().V[18], 4);
    // The flag covers the standards as well as the anchors: the first known concentration now
    // arrives as 10, where it was 1 before.
    a->SetConcentrationAlreadyLog(true);
    ASSERT_TRUE(a->Calculate());
    EXPECT_EQ(ProbeSeen().V[14], 1000);
    EXPECT_EQ(ProbeSeen().V[5], 10);
}

// Makes one good call and then failing ones on the same object, to show that messages change while
// the results of the good call stay readable.
TEST_F(StdCurveCalcTest, AnyErrorTextFailsTheCallAndKeepsTheEarlierResults) {
    UseLibrary("TnStdCurveProbe");
    Intf<IStdCurveAlgorithm> a = Algorithm();
    a->SetKnownCrossingPoints({30, 27, 24});
    a->SetKnownConcentrations({10, 100, 1000});
    // Two Cps here and three in the failing calls: a result of size 2 can then come just from this
    // first call.
    a->SetCrossingPointsToCalculate({2, 31});
    ASSERT_TRUE(a->Calculate());
    struct TCase {
        int Code;
        std::string Error, User;
    };
    // A text whose only line break ends it left no error part, so the call answered true without results:
    // its first line is now the message.
    for (const TCase& c : {TCase{8, "the fit failed", "Error 6520: the head"}, TCase{7, "Only line", "Only line"}}) {
        SCOPED_TRACE(c.Code);
        // These codes are not methods of the model. The binding passes the number on, and the
        // probe answers each with a different kind of failure.
        a->SetMethod(static_cast<TStdCurveMethod>(c.Code));
        a->SetCrossingPointsToCalculate({3, 4, 5});
        EXPECT_FALSE(a->Calculate());
        EXPECT_EQ(a->GetErrorMessage(), c.Error);
        // Code 8 returns a text with a head and an error part, which go to separate messages. Code
        // 7 has a single line, which serves as both.
        EXPECT_EQ(a->GetUserMessage(), c.User);
        EXPECT_EQ(a->GetCalculatedConcentrations().size(), 2u);
        EXPECT_DOUBLE_EQ(a->GetCalculatedConcentrations()[0], 100);
        EXPECT_EQ(a->GetExtrapolated(), (std::vector<bool>{false, true}));
    }
    // An empty fit error is refused by the checked index; nothing of the call is taken.
    a->SetMethod(static_cast<TStdCurveMethod>(9));
    // The three Cps of the loop are still set, so the size of 2 below again shows the first call's
    // results.
    EXPECT_THROW(a->Calculate(), Rtl::ERangeError);
    EXPECT_EQ(a->GetCalculatedConcentrations().size(), 2u);
}

// Follows a library failure one level up: the text that the algorithm returns as its message
// becomes the message of an ECalcException with warning severity.
TEST_F(StdCurveCalcTest, TheCalculatorRaises7090WithTheAlgorithmsMessage) {
    UseLibrary("TnStdCurveProbe");
    Intf<ICalculator> calculator = CreateCalculator("NoStdCurveCalc");
    Intf<INoStdCurveInput> input = Rtl::As<INoStdCurveInput>(calculator->CreateInput());
    input->SetKnownCrossingPoints({30, 27, 24});
    input->SetKnownConcentrations({10, 100, 1000});
    input->SetCpsToCalc({25});
    input->SetMethod(static_cast<TStdCurveMethod>(7));
    try {
        calculator->Calculate(input.get());
        // FAIL records the failure and returns from the test; it isn't caught by the handler
        // below.
        FAIL() << "no exception";
    } catch (const ECalcException& e) {
        EXPECT_EQ(e.ErrorNo(), 7090);
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(e.Message()), "Only line");
    }
}

TEST_F(StdCurveCalcTest, TheRealLibrarysTextReachesTheCaller) {
    Intf<ICalculator> calculator = CreateCalculator("NoStdCurveCalc");
    Intf<INoStdCurveInput> input = Rtl::As<INoStdCurveInput>(calculator->CreateInput());
    input->SetKnownCrossingPoints({30, 27, 24});
    // Five concentrations against three Cps. The mismatch goes through the calculator and the
    // binding unnoticed, so the error that comes back is the library's own wording.
    input->SetKnownConcentrations({10, 100, 1000, 1e4, 1e5});
    input->SetCpsToCalc({25, 26});
    input->SetMethod(scmLinear);
    try {
        calculator->Calculate(input.get());
        FAIL() << "no exception";
    } catch (const ECalcException& e) {
        EXPECT_EQ(e.ErrorNo(), 7090);
        EXPECT_EQ(std::string(e.Message()), "Index exceeds matrix dimensions.");
    }
}

// ---- The binding against the library called directly

TEST_F(StdCurveCalcTest, TheBindingGivesWhatADirectCallOfTheLibraryGivesOnTheSameArrays) {
    // Six ten-fold steps in duplicate, from 10 to 1e6. The Cps are slightly off a straight line,
    // so the three methods have something to fit and the fit error is a real number to compare.
    const std::vector<double> cpStd = {33.1, 33.0, 29.8, 29.7, 26.4, 26.5, 23.2, 23.1, 20.0, 19.8, 17.2, 16.4};
    const std::vector<double> concStd = {10, 10, 100, 100, 1e3, 1e3, 1e4, 1e4, 1e5, 1e5, 1e6, 1e6};
    // 35.0 and 15.0 lie outside the standards' range of 16.4 to 33.1, one on each side; the other
    // three lie inside.
    const std::vector<double> cpOut = {31.5, 25.0, 18.1, 35.0, 15.0};
    // The 1e4 standards have Cps near 23.15, so anchors near 25.05 at the same concentration are
    // about 1.9 cycles later and make the anchored case differ from the plain one.
    const std::vector<double> anchors = {24.9, 25.2};
    for (TStdCurveMethod method : {scmNonLinear, scmCOF, scmLinear}) {
        for (bool anchored : {false, true}) {
            SCOPED_TRACE(std::to_string(method) + (anchored ? " anchored" : ""));
            Intf<IStdCurveAlgorithm> a = Algorithm();
            a->SetKnownCrossingPoints(cpStd);
            a->SetKnownConcentrations(concStd);
            a->SetCrossingPointsToCalculate(cpOut);
            a->SetMethod(method);
            if (anchored) {
                a->SetAnchorCrossingPoints(anchors);
                a->SetAnchorConcentrations({1e4, 1e4});
            }
            ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();

            // Opens the same library that SetUp selected for the binding, so both sides run the
            // same code.
            TnTest::TAlgorithmLibrary lib("StdCurveFit15");
            using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**,
                                        mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
            // Makes a 1 x n matrix, the shape in which the binding hands over its arrays. The
            // caller owns it and must destroy it.
            auto row = [](const std::vector<double>& v) {
                mxArray* m = mxCreateDoubleMatrix(1, v.size(), mxREAL);
                std::memcpy(mxGetPr(m), v.data(), v.size() * sizeof(double));
                return m;
            };
            // The binding takes logarithms itself, so the direct call has to be given them. The
            // anchors' {4, 4} below is log10(1e4) for the same reason.
            std::vector<double> logStd;
            for (double c : concStd) logStd.push_back(std::log10(c));
            // The library creates the output arrays and stores them here; they are destroyed at
            // the end of the round together with the inputs.
            mxArray* out[7] = {};
            mxArray* in[7] = {row(cpStd), row(logStd), row(cpOut),
                              anchored ? row(anchors) : mxCreateDoubleMatrix(0, 0, mxREAL),
                              anchored ? row({4, 4}) : mxCreateDoubleMatrix(0, 0, mxREAL),
                              mxCreateDoubleScalar(method), mxCreateString("")};
            // The first output is the return value and the other seven come through pointers:
            // efficiencies, fit error, extrapolation flags, link concentration, slope, intercept
            // and error text.
            mxArray* logOut = lib.Get<TEntry>("mlfStdCurve_Interface")(&out[0], &out[1], &out[2], &out[3], &out[4],
                                                                       &out[5], &out[6], in[0], in[1], in[2], in[3],
                                                                       in[4], in[5], in[6]);
            // mxArrayToString allocates the text, so it has to be given back with mxFree.
            char* text = mxArrayToString(out[6]);
            EXPECT_STREQ(text, "");
            mxFree(text);
            const std::vector<double> conc = a->GetCalculatedConcentrations();
            ASSERT_EQ(conc.size(), mxGetNumberOfElements(logOut));
            for (std::size_t k = 0; k < conc.size(); ++k) {
                // The library answers in log10 and the binding in concentrations, hence the power
                // of ten. Any flag above 0 counts as extrapolated.
                EXPECT_DOUBLE_EQ(conc[k], std::pow(10.0, mxGetPr(logOut)[k])) << k;
                EXPECT_EQ(a->GetExtrapolated()[k], mxGetPr(out[2])[k] > 0) << k;
            }
            EXPECT_EQ(a->GetEfficiencies(), std::vector<double>(mxGetPr(out[0]), mxGetPr(out[0]) + mxGetNumberOfElements(out[0])));
            EXPECT_EQ(a->GetFitError(), mxGetPr(out[1])[0]);
            EXPECT_EQ(a->GetLinkConc(), mxGetScalar(out[3]));
            EXPECT_EQ(a->GetSlope(), mxGetScalar(out[4]));
            EXPECT_EQ(a->GetYIntercept(), mxGetScalar(out[5]));
            for (mxArray* m : in) mxDestroyArray(m);
            for (mxArray* m : out) mxDestroyArray(m);
            mxDestroyArray(logOut);
        }
    }
}

// ---- The calculators' paths

TEST_F(StdCurveCalcTest, AnEfficiencyCurveWithoutAnchorsIsRelativeToTheSamplesMedian) {
    // No standards are given, just an efficiency, so the result comes from 2^(median - Cp). The
    // median of 20, 21, 22 is 21, which gives 2, 1 and 0.5.
    TStdCurve* curve = NewCurve();
    curve->SetEfficiency(2.0);
    Intf<IStdCurveSampleOutput> out = Samples(curve, {20, 21, 22});
    const std::vector<double> c = Concentrations(out);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[0], 2, 1e-12);
    EXPECT_NEAR(c[1], 1, 1e-12);
    EXPECT_NEAR(c[2], 0.5, 1e-12);
    EXPECT_EQ(States(out), std::vector<TConcentrationState>(3, csRelative));
    EXPECT_EQ(out->GetEfficiency(), 2.0);
    // Nothing is fitted on this path, so the fit error is 0.
    EXPECT_EQ(out->GetFitError(), 0.0);
    EXPECT_EQ(out->GetData(2)->GetPosition(), 2);
    // A Cp of 0 gives no concentration but counts in the median; a NaN does neither.
    const std::vector<double> zero = Concentrations(Samples(curve, {20, 0, 22}));
    EXPECT_EQ(zero[1], 0.0);
    EXPECT_NEAR(zero[0], 1, 1e-12); // the median of 0, 20, 22 is 20
    const std::vector<double> nan = Concentrations(Samples(curve, {20, std::nan(""), 22}));
    EXPECT_EQ(nan[1], 0.0);
    // Without the NaN the median of 20 and 22 is 21, so Cp 20 is one cycle earlier and gives 2.
    EXPECT_NEAR(nan[0], 2, 1e-12);
}

TEST_F(StdCurveCalcTest, AnEfficiencyCurveWithAnchorsIsAbsolute) {
    TStdCurve* curve = NewCurve();
    curve->SetEfficiency(2.0);
    curve->SetAnchorStandards(Sources({{1000, 24.9}, {1000, 25.0}, {1000, 25.1}}).get());
    // With efficiency 2 a ten-fold step takes 1 / log10(2) = 3.32 cycles. The second sample is
    // that much earlier than the anchors' 25.0, so it has ten times their 1000.
    Intf<IStdCurveSampleOutput> out = Samples(curve, {25.0, 25.0 - 1 / std::log10(2.0)});
    const std::vector<double> c = Concentrations(out);
    EXPECT_NEAR(c[0], 1000, 1e-9);
    EXPECT_NEAR(c[1], 10000, 1e-8);
    EXPECT_EQ(States(out), std::vector<TConcentrationState>(2, csNormal));
    // The intercept: 25.0 + 3 / log10(2) = 34.966.
    EXPECT_NEAR(Concentrations(Samples(curve, {25.0 + 3 / std::log10(2.0)}))[0], 1, 1e-9);
    EXPECT_NEAR(25.0 + 3 / std::log10(2.0), 34.966, 1e-3);
}

TEST_F(StdCurveCalcTest, AnInternalCurveIsNormalUnlessExtrapolated) {
    TStdCurve* curve = LineCurve();
    ASSERT_TRUE(curve->GetIsValid());
    // The standards cover 10^1 to 10^6. The first two samples, at 10^2.5 and 10^4, fall inside;
    // the third, at 10^8, lies beyond them and so becomes uncertain.
    Intf<IStdCurveSampleOutput> out = Samples(curve, {38 - 3.3 * 2.5, 38 - 3.3 * 4, 38 - 3.3 * 8});
    const std::vector<double> c = Concentrations(out);
    EXPECT_NEAR(std::log10(c[0]), 2.5, 1e-9);
    EXPECT_NEAR(std::log10(c[1]), 4, 1e-9);
    EXPECT_EQ(States(out), (std::vector<TConcentrationState>{csNormal, csNormal, csUncertain}));
    EXPECT_NEAR(out->GetSlope(), -3.3, 1e-9);
    EXPECT_NEAR(out->GetYIntercept(), 38, 1e-9);
    // The efficiency is 10^(-1 / slope), about 2.009 for a slope of -3.3.
    EXPECT_NEAR(out->GetEfficiency(), std::pow(10.0, 1 / 3.3), 1e-9);
    // The curve's own statistics were refreshed when it was assigned.
    EXPECT_NEAR(curve->GetSlope(), -3.3, 1e-9);
    EXPECT_NEAR(curve->GetFittedEfficiency(), std::pow(10.0, 1 / 3.3), 1e-9);
}

TEST_F(StdCurveCalcTest, AnExternalCurveIsRelativeWithoutAnchorsAndUncertainWhenExtrapolated) {
    TStdCurve* curve = LineCurve();
    // Lets the external curve be valid without anchors, which the first half of the test relies
    // on.
    curve->SetExtStdReqAnchor(false);
    curve->SetCurveType(ctExternal);
    ASSERT_TRUE(curve->GetIsValid());
    // The Cps are 28.1, inside the standards, and 8.3, far beyond the highest one.
    const std::vector<double> cps = {38 - 3.3 * 3, 38 - 3.3 * 9};
    EXPECT_EQ(States(Samples(curve, cps)), (std::vector<TConcentrationState>{csRelative, csUncertain}));
    // The anchor has 1000 at Cp 28.6, half a cycle later than the line puts it. On the line
    // without the anchor, Cp 28.6 would be about 705.
    curve->SetAnchorStandards(Sources({{1e3, 38 - 3.3 * 3 + 0.5}}).get());
    Intf<IStdCurveSampleOutput> anchored = Samples(curve, cps);
    EXPECT_EQ(States(anchored), (std::vector<TConcentrationState>{csNormal, csUncertain}));
    // The anchor moves the line: the anchor's own Cp gives the anchor's concentration.
    EXPECT_NEAR(Concentrations(Samples(curve, {38 - 3.3 * 3 + 0.5}))[0], 1e3, 1e-6);
}

TEST_F(StdCurveCalcTest, TheLinearFitIsAnchoredAtTheMedianOfTheAnchorCps) {
    // The input needn't be sorted. For an even number the two middle values are averaged, here 24
    // and 25; an empty list gives NaN.
    EXPECT_EQ(TBaseStdCurveCalculator::Median({24, 26, 25, 23}), 24.5);
    EXPECT_EQ(TBaseStdCurveCalculator::Median({24, 26, 25}), 25);
    EXPECT_TRUE(std::isnan(TBaseStdCurveCalculator::Median({})));
    // The probe is needed because the median is an input of the fit, which the real library
    // doesn't report back.
    UseLibrary("TnStdCurveProbe");
    TStdCurve* curve = LineCurve();
    curve->SetExtStdReqAnchor(false);
    curve->SetCurveType(ctExternal);
    curve->SetAnchorStandards(Sources({{1e3, 24}, {1e3, 26}, {1e3, 25}, {1e3, 23}}).get());
    // The result is dropped; the call is made so that the probe records what the calculator sent.
    Cps(curve, {25});
    TProbeSeen s = ProbeSeen();
    // One Cp goes with four concentrations in the linear case, so the two anchor arrays differ in
    // length on purpose.
    EXPECT_EQ(s.V[19], 1);
    EXPECT_EQ(s.V[11], 24.5);
    EXPECT_EQ(s.V[13], 4); // the anchor concentrations unchanged
    // Other methods get every anchor Cp.
    curve->SetMethod(scmCOF);
    Cps(curve, {25});
    EXPECT_EQ(ProbeSeen().V[19], 4);
    // The Cps arrive in the order given, unsorted, with 24 first.
    EXPECT_EQ(ProbeSeen().V[11], 24);
}

TEST_F(StdCurveCalcTest, TheCountCalculatorSpacesItsPointsOverTheStandards) {
    TStdCurve* curve = CurveOf({{1e6, 15.3}, {1e4, 22}, {1e2, 29}, {10, 36.0}});
    Intf<ICalculator> calculator = CreateCalculator("StdCurveCountCalc");
    Intf<IStdCurveCountInput> input = Rtl::As<IStdCurveCountInput>(calculator->CreateInput());
    input->SetStdCurve(curve);
    input->SetCpCount(40);
    Intf<IStdCurveCountOutput> out = Rtl::As<IStdCurveCountOutput>(calculator->Calculate(input.get()));
    const std::vector<double> cps = out->GetCps();
    ASSERT_EQ(cps.size(), 40u);
    EXPECT_EQ(cps.front(), 15.3);
    // Forty points have 39 gaps between them. The standards span 36.0 - 15.3 = 20.7 cycles, so
    // each gap is about 0.53 and both ends are hit.
    EXPECT_NEAR(cps[1], 15.3 + 20.7 / 39, 1e-12);
    EXPECT_NEAR(cps[1], 15.83, 0.005);
    EXPECT_NEAR(cps.back(), 36.0, 1e-12);
    EXPECT_EQ(out->GetConcentration().size(), 40u);
    // The points start at the lowest Cp, which is the highest concentration.
    EXPECT_GT(out->GetConcentration().front(), out->GetConcentration().back());
}

// Calculate locks the input it was given. A later setter raises 1129 with the quoted field name
// and leaves the old value in place, and this holds even when the same curve is set again.
TEST_F(StdCurveCalcTest, InputsRefuseChangesOnceUsedAndNameTheField) {
    TStdCurve* curve = LineCurve();
    Intf<ICalculator> calculator = CreateCalculator("StdCurveCpCalc");
    Intf<IStdCurveCpInput> input = Rtl::As<IStdCurveCpInput>(calculator->CreateInput());
    input->SetStdCurve(curve);
    input->SetCps({25});
    calculator->Calculate(input.get());
    try {
        input->SetCps({26});
        FAIL() << "no exception";
    } catch (const ECalcException& e) {
        EXPECT_EQ(e.ErrorNo(), 1129);
        EXPECT_NE(std::string(e.Message()).find("\"Cp\""), std::string::npos) << e.Message();
    }
    EXPECT_EQ(ErrorNoOf([&] { input->SetStdCurve(curve); }), 1129);
    EXPECT_EQ(input->GetCps(), std::vector<double>{25});
}

TEST_F(StdCurveCalcTest, ReadinessAndInputInterfacesAreChecked) {
    // Asks a new input for its readiness without calculating and returns the reason, or an empty
    // text when it is ready. setList tells a list that was not set from one that is set but empty,
    // since the two have different messages.
    auto message = [&](TStdCurve* curve, Intf<IEMList> list, bool setList) {
        Intf<ICalculator> calculator = CreateCalculator("StdCurveCalc");
        Intf<IStdCurveSampleInput> input = Rtl::As<IStdCurveSampleInput>(calculator->CreateInput());
        if (curve) input->SetStdCurve(curve);
        if (setList) input->SetSampleList(list.get());
        std::string text;
        Rtl::As<ICalcInputImpl>(input)->ReadyToCalculate(text);
        return text;
    };
    Intf<IEMList> samples = Sources({{0, 25}});
    EXPECT_EQ(message(nullptr, samples, true), "No Standard Curve.");
    // Two standards are too few for this curve to count as valid.
    EXPECT_EQ(message(CurveOf({{1, 20}, {10, 17}}), samples, true), "Standard Curve is not valid.");
    TStdCurve* external = LineCurve();
    // Leaves an external curve that requires anchors and has none. The requirement is off while
    // the anchors are cleared and comes back last, and the message is then about the anchors, not
    // about an invalid curve.
    external->SetCurveType(ctExternal);
    external->SetExtStdReqAnchor(false);
    external->ClearAnchorStandards(true);
    external->SetExtStdReqAnchor(true);
    EXPECT_EQ(message(external, samples, true), "No anchor concentrations.");
    EXPECT_EQ(message(LineCurve(), nullptr, false), "No sample list");
    EXPECT_EQ(message(LineCurve(), Rtl::As<IEMList>(Make("EMList")), true), "No Samples");
    EXPECT_EQ(message(LineCurve(), samples, true), "");
    // A calculation of an input that is not ready fails before anything is computed.
    Intf<ICalculator> calculator = CreateCalculator("StdCurveCalc");
    Intf<IStdCurveSampleInput> input = Rtl::As<IStdCurveSampleInput>(calculator->CreateInput());
    EXPECT_EQ(ErrorNoOf([&] { calculator->Calculate(input.get()); }), 1132);
    // An input of another calculator: 1122 naming the interface.
    Intf<IStdCurveCpInput> other = Rtl::As<IStdCurveCpInput>(CreateCalculator("StdCurveCpCalc")->CreateInput());
    // The curve is set so that the input isn't blank; the complaint is about its type, with the
    // calculator and the interface named.
    other->SetStdCurve(LineCurve());
    EXPECT_EQ(TnTest::MessageOf<ECalcException>([&] { calculator->Calculate(other.get()); }),
              "Input to TSampleStdCurveCalculator.Calculate does not support the IStdCurveSampleInput interface");
}

// Each bad pair is tried twice, once for the text and once for the number. A refused call stores
// nothing, as the empty anchor Cps further down confirm.
TEST_F(StdCurveCalcTest, AnchorStandardsOfPlainArraysMustPair) {
    Intf<INoStdCurveInput> input = Rtl::As<INoStdCurveInput>(CreateCalculator("NoStdCurveCalc")->CreateInput());
    EXPECT_EQ(TnTest::MessageOf<ECalcException>([&] { input->DefineAnchorStandards({}, {1}); }),
              "TNoStdCurveInput.DefineAnchorStandards requires a crossing point");
    EXPECT_EQ(ErrorNoOf([&] { input->DefineAnchorStandards({}, {1}); }), 7091);
    EXPECT_EQ(TnTest::MessageOf<ECalcException>([&] { input->DefineAnchorStandards({25}, {}); }),
              "TNoStdCurveInput.DefineAnchorStandards requires a concentration");
    EXPECT_EQ(ErrorNoOf([&] { input->DefineAnchorStandards({25}, {}); }), 7092);
    EXPECT_EQ(TnTest::MessageOf<ECalcException>([&] { input->DefineAnchorStandards({25, 26}, {1}); }),
              "TNoStdCurveInput.DefineAnchorStandards: (aCrossingPoints, aConcentrations) data points do not match "
              "up. \r\nLength(aCrossingPoints)=2; Length(aConcentrations)=1");
    EXPECT_EQ(ErrorNoOf([&] { input->DefineAnchorStandards({25, 26}, {1}); }), 7093);
    EXPECT_TRUE(input->GetAnchorCps().empty());
    input->DefineAnchorStandards({25, 26}, {1, 2});
    EXPECT_EQ(input->GetAnchorCps(), (std::vector<double>{25, 26}));
    EXPECT_EQ(input->GetAnchorConc(), (std::vector<double>{1, 2}));
}

// ---- A dilution series of real curve shapes

// C317's wells moved later by k log2(10) cycles (k = 0 .. 4, ten-fold steps), crossing points from the
// crossing-point library; twelve wells per step are standards of an internal linear curve, four more are samples.
TEST_F(StdCurveCalcTest, ADilutionSeriesOfRealCurvesComesBackWithinFiveHundredthsOfALogUnit) {
    // The curves are read from a data file; where it can't be found the test is skipped, not
    // failed.
    std::string file;
    try {
        file = TnTest::PublicDataPath(__FILE__, "public-curves/C317.amp.tsv");
    } catch (const std::exception& e) {
        GTEST_SKIP() << e.what();
    }
    const TnTest::TPlateCurves plate = TnTest::ReadPlateCurves(file);
    // Five steps of 12 + 4 wells need 80 curves.
    ASSERT_GE(plate.Curves.size(), 80u);
    const std::size_t m = plate.Curves[0].size();
    constexpr std::size_t Steps = 5, Standards = 12, HeldOut = 4;
    // Both vectors are filled curve by curve, with cycles counted from 1 for each, and the series
    // comes step by step with 16 curves per step. The copy into the matrices and the index
    // arithmetic further down depend on that order.
    std::vector<double> fluor, cycles;
    for (const std::vector<double>& moved : TnTest::DilutionSeries(plate, Steps, Standards + HeldOut)) {
        fluor.insert(fluor.end(), moved.begin(), moved.end());
        for (std::size_t c = 1; c <= m; ++c) cycles.push_back(static_cast<double>(c));
    }
    const std::size_t s = Steps * (Standards + HeldOut);
    TnTest::TAlgorithmLibrary crossing("CrossPoint12");
    using TFinder = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    mxArray *flag = nullptr, *err = nullptr;
    // One column per curve, one row per cycle. MATLAB matrices are stored by column, so the curves
    // laid end to end can be copied in one block, provided each has m points.
    mxArray* cycleA = mxCreateDoubleMatrix(m, s, mxREAL);
    mxArray* fluorA = mxCreateDoubleMatrix(m, s, mxREAL);
    std::memcpy(mxGetPr(cycleA), cycles.data(), cycles.size() * sizeof(double));
    std::memcpy(mxGetPr(fluorA), fluor.data(), fluor.size() * sizeof(double));
    mxArray* ones = mxCreateDoubleMatrix(s, 1, mxREAL);
    mxArray* zeros = mxCreateDoubleMatrix(s, 1, mxREAL);
    // mxCreateDoubleMatrix fills with zeros, so the other vector needs no loop.
    for (std::size_t j = 0; j < s; ++j) mxGetPr(ones)[j] = 1;
    mxArray* wells = mxCreateDoubleScalar(96);
    mxArray* debug = mxCreateString("");
    mxArray* cpA = crossing.Get<TFinder>("mlfCpFinder_Interface")(&flag, &err, cycleA, fluorA, ones, zeros, wells, debug);
    ASSERT_EQ(mxGetNumberOfElements(cpA), s);
    // The crossing points are copied out before the array that holds them is destroyed.
    const std::vector<double> cp(mxGetPr(cpA), mxGetPr(cpA) + s);
    for (mxArray* a : {flag, err, cycleA, fluorA, ones, zeros, wells, debug, cpA}) mxDestroyArray(a);

    std::vector<TSource> standards;
    std::vector<double> heldOutCps, heldOutLogs;
    for (std::size_t j = 0; j < s; ++j) {
        // Integer division gives the step: wells 0 to 15 have log 6, and wells 64 to 79 have log
        // 2.
        const double log = 6.0 - static_cast<double>(j / (Standards + HeldOut));
        // The first 12 of each 16 wells become standards, 60 in all. The other 20 are kept out of
        // the fit, so they test the curve on data it hasn't seen.
        if (j % (Standards + HeldOut) < Standards) {
            standards.push_back({std::pow(10.0, log), cp[j]});
        } else {
            heldOutCps.push_back(cp[j]);
            heldOutLogs.push_back(log);
        }
    }
    TStdCurve* curve = CurveOf(standards, scmLinear);
    ASSERT_TRUE(curve->GetIsValid());
    // Each ten-fold step moves the curves by log2(10) = 3.32 cycles, so a slope close to -3.3 is
    // expected.
    EXPECT_NEAR(curve->GetSlope(), -3.3, 0.3);
    Intf<IStdCurveSampleOutput> out = Samples(curve, heldOutCps);
    ASSERT_EQ(out->GetCount(), static_cast<std::int32_t>(heldOutCps.size()));
    for (std::int32_t i = 0; i < out->GetCount(); ++i) {
        // 0.05 log units is about 12 percent in concentration.
        EXPECT_NEAR(std::log10(out->GetData(i)->GetConcentration()), heldOutLogs[i], 0.05) << i;
        // Only the end steps can land beyond the standards.
        if (heldOutLogs[i] < 6 && heldOutLogs[i] > 2) {
            EXPECT_NE(out->GetData(i)->GetConcentrationState(), csUncertain) << i;
        }
    }
}

} // namespace QuantTests
