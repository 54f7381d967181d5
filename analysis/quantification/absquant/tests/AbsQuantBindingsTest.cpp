// The algorithm objects of the second-derivative analysis (crossing-point finder, amplification detector, curve
// check) and their library bindings: on a probe library of the tests' own with the three entries, what each entry
// is given and how its answers come back (calls, Cp states, curve indices, error texts), a missing library or
// entry, one binding per process; every test ends with as many live arrays as it began with and the bridge's lock
// free.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/absquant/DLLCpFinder.h"
#include "analysis/quantification/absquant/DLLPCRDetector.h"
#include "analysis/quantification/absquant/DLLQuantCurveValidate.h"
#include "analysis/quantification/absquant/intCPFinder.h"
#include "analysis/quantification/absquant/intPCRDetector.h"
#include "analysis/quantification/absquant/intQuantCurveValidate.h"
#include "analysis/quantification/absquant/tests/AbsQuantProbe.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impKORALDynamicDLL.h"
#include "model/samples/intMatLabService.h"
#include "platform/mx/mx.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace AbsQuantBindingsTests {

using namespace AbsQuantModel;
using namespace AbsQuantProbe;
using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;

// Runs the three algorithm objects against a scripted probe library and checks both directions of
// each binding: the matrices, calls and scalars an entry receives, and the numbers, states,
// indices and texts the object hands back. A test usually scripts an entry's outputs, sets the
// inputs on a new object, calculates, and then reads through InputSeen what the entry was given.
// Scripted outputs stay in force until scripted again, so an error text has to be cleared with an
// empty one. The bindings belong to the process, not to the object, so the fixture repoints them
// before and after every test.
class AbsQuantBindingTest : public ::testing::Test {
protected:
    // The live-array count is taken last, so arrays that the bridge or the repointing leaves alive
    // are in the baseline and not blamed on the test.
    void SetUp() override {
        ResetMathBridgeForTests();
        // Package use is on only while the bridge service is registered and fetched, and is
        // switched off again before the test body runs.
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        ASSERT_TRUE(ProbeLoaded());
        UseLibraries(Probe, Probe, Probe);
        Live = mclLiveArrayCount();
    }
    // The two checks come first because the lock check needs the bridge still held. The bindings
    // return to the real libraries before the bridge is dropped, so the next test in the process
    // does not inherit the probe.
    void TearDown() override {
        EXPECT_EQ(mclLiveArrayCount(), Live) << "arrays left alive";
        EXPECT_TRUE(AnalysisKit::MatLabLockIsFree(Bridge.get()));
        UseRealLibraries();
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    TnTest::TServiceHarness Framework;
    Rtl::Intf<IMatLabService> Bridge;
    long Live = 0;
};

Rtl::Intf<ICpFinder> NewCpFinder() { return Rtl::As<ICpFinder>(CreateAlgorithm("CrossingPointFinderAlgorithm")); }
Rtl::Intf<IPCRDetector> NewDetector() { return Rtl::As<IPCRDetector>(CreateAlgorithm("PCRDetectorAlgorithm")); }
Rtl::Intf<IQuantCurveValidate> NewCurveCheck() {
    return Rtl::As<IQuantCurveValidate>(CreateAlgorithm("QuantCurveValidateAlgorithm"));
}

// Three curves of four cycles.
const TtcFloatMatrix Cycles = MatrixOf({{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}});
// The tens digit tells the curve and the units digit the cycle, so a transposed matrix would show:
// curve by curve gives 10, 11, 12, 13, the other way round 10, 20, 30.
const TtcFloatMatrix Fluors = MatrixOf({{10, 11, 12, 13}, {20, 21, 22, 23}, {30, 31, 32, 33}});

// The curves went one column per curve; the debug input is an empty array (no debug folder configured).
void ExpectCurvesAndNoDebugFile(TEntryNo entry, int debugInput) {
    // Inputs 0 and 1 are the cycles and the fluorescences for all three entries; only the position
    // of the debug input differs.
    const TInputSeen cycle = InputSeen(entry, 0), fluor = InputSeen(entry, 1);
    EXPECT_EQ(cycle.Rows, 4);
    EXPECT_EQ(cycle.Cols, 3);
    // The flat values run column by column, so with 4 rows and 3 columns each group of four is one
    // curve.
    EXPECT_EQ(cycle.Values, (TVec{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(fluor.Rows, 4);
    EXPECT_EQ(fluor.Cols, 3);
    EXPECT_EQ(fluor.Values, (TVec{10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33}));
    // The curve check is tested with -1, which skips the debug part.
    if (debugInput < 0) return;
    const TInputSeen debug = InputSeen(entry, debugInput);
    EXPECT_TRUE(debug.Present);
    EXPECT_FALSE(debug.IsText);
    // The product is compared because an array is empty as soon as either dimension is 0.
    EXPECT_EQ(debug.Rows * debug.Cols, 0);
}

// There are four calls and early values against three curves, and the tests expect all four to
// arrive unchanged in number. The last call, pdcNotCalculated, is there to show how a state
// without a library value of its own is passed.
void SetFinderInputs(ICpFinder* finder) {
    finder->SetCycles(Cycles);
    finder->SetFluors(Fluors);
    finder->SetCall({pdcNegative, pdcUncertain, pdcPositive, pdcNotCalculated});
    finder->SetEarly(TtcIntegerArray{0, 1, -1, 0});
    finder->SetMaxPossibleSamples(96);
}

TEST_F(AbsQuantBindingTest, TheFinderIsGivenCallsAsMinusOneZeroOneAndNotCalculatedAsNegative) {
    // The finder's outputs are the Cps (0), the state flags (1) and the error text (2); an empty
    // text means success.
    Script(enCpFinder, 0, {21.5, 30.25, 5, 40});
    Script(enCpFinder, 1, {0, 0, 0, 0});
    ScriptText(enCpFinder, 2, "");
    Rtl::Intf<ICpFinder> finder = NewCpFinder();
    SetFinderInputs(finder.get());
    ASSERT_TRUE(finder->Calculate()) << finder->GetErrorMessage();
    ExpectCurvesAndNoDebugFile(enCpFinder, 5);
    EXPECT_EQ(InputSeen(enCpFinder, 2).Values, (TVec{-1, 0, 1, -1}));
    EXPECT_EQ(InputSeen(enCpFinder, 3).Values, (TVec{0, 1, -1, 0}));
    const TInputSeen max = InputSeen(enCpFinder, 4);
    EXPECT_EQ(max.Rows * max.Cols, 1);
    EXPECT_EQ(max.Values, TVec{96});
    EXPECT_EQ(VectorOf(finder->GetCrossingPoints()), (TVec{21.5, 30.25, 5, 40}));
}

TEST_F(AbsQuantBindingTest, TheFindersStatesAreTruncatedFlagsAndAFlagOutsideMinusOneToTwoIsARangeError) {
    Script(enCpFinder, 0, {1, 2, 3, 4, 5, 6});
    // The last two flags tell truncation from rounding: 1.9 becomes 1 (large) and -1.5 becomes -1
    // (small), where rounding would give 2 and -2.
    Script(enCpFinder, 1, {-1, 0, 1, 2, 1.9, -1.5});
    ScriptText(enCpFinder, 2, "");
    Rtl::Intf<ICpFinder> finder = NewCpFinder();
    SetFinderInputs(finder.get());
    ASSERT_TRUE(finder->Calculate());
    EXPECT_EQ(finder->GetCpState(), (TCpStateArray{cpsSmall, cpsNormal, cpsLarge, cpsNone, cpsLarge, cpsSmall}));

    // A flag of 3 (and -2) after two good ones: the Cps are stored, the states only before it.
    for (double bad : {3.0, -2.0}) {
        // The error text is still the empty one from above, so the bad flag alone makes this
        // calculation fail.
        Script(enCpFinder, 0, {7, 8, 9});
        Script(enCpFinder, 1, {1, 0, bad});
        Rtl::Intf<ICpFinder> next = NewCpFinder();
        SetFinderInputs(next.get());
        EXPECT_THROW(next->Calculate(), Rtl::ERangeError) << bad;
        EXPECT_EQ(VectorOf(next->GetCrossingPoints()), (TVec{7, 8, 9}));
        // The state array already has its full length when the bad flag is met, and its third
        // element is still cpsNone.
        EXPECT_EQ(next->GetCpState(), (TCpStateArray{cpsLarge, cpsNormal, cpsNone}));
        // Checked inside the loop, straight after the throw, because the lock has to be given back
        // when Calculate leaves by an exception too.
        EXPECT_TRUE(AnalysisKit::MatLabLockIsFree(Bridge.get()));
    }
}

// One finder object serves all the failing cases, so the 12 and 13 of its only successful run must
// survive each of them.
TEST_F(AbsQuantBindingTest, ALibraryErrorTextFailsTheCallAndKeepsTheEarlierOutputs) {
    Script(enCpFinder, 0, {12, 13});
    Script(enCpFinder, 1, {0, 1});
    ScriptText(enCpFinder, 2, "");
    Rtl::Intf<ICpFinder> finder = NewCpFinder();
    SetFinderInputs(finder.get());
    ASSERT_TRUE(finder->Calculate());
    // The text splits at its line break into the user message before it and the error message
    // after it. Without a break the whole text is the error message and the user message is empty.
    const struct {
        std::string Text, User, Error;
    } cases[] = {
        {"Matlab error in CpFinder", "", "Matlab error in CpFinder"},
        {"Data check\r\nToo few cycles", "Data check", "Too few cycles"},
        // The only line break ends the text: it still fails, its line both parts.
        {"Only line\r\n", "Only line", "Only line"},
        {"\r\n", "", "\r\n"},
    };
    for (const auto& c : cases) {
        // The values 99 and 2 are valid and differ from the first run's, so outputs taken over in
        // spite of the error text would be seen.
        Script(enCpFinder, 0, {99});
        Script(enCpFinder, 1, {2});
        ScriptText(enCpFinder, 2, c.Text);
        EXPECT_FALSE(finder->Calculate()) << c.Text;
        EXPECT_EQ(finder->GetUserMessage(), c.User);
        EXPECT_EQ(finder->GetErrorMessage(), c.Error);
        EXPECT_EQ(VectorOf(finder->GetCrossingPoints()), (TVec{12, 13}));
        EXPECT_EQ(finder->GetCpState(), (TCpStateArray{cpsNormal, cpsLarge}));
    }
    // The detector alike; a new object keeps nothing.
    ScriptText(enDetector, 5, "Unknown instrument type specified.");
    Rtl::Intf<IPCRDetector> detector = NewDetector();
    detector->SetCycles(Cycles);
    detector->SetFluors(Fluors);
    EXPECT_FALSE(detector->Calculate());
    EXPECT_EQ(detector->GetErrorMessage(), "Unknown instrument type specified.");
    EXPECT_TRUE(detector->GetCall().empty());
    EXPECT_EQ(detector->GetEarly().Length(), 0);
}

TEST_F(AbsQuantBindingTest, TheDetectorIsGivenTheTypeBiasCountAndModeAndItsCallsAreRounded) {
    // Calls: -1, 0, 1 as they are; 0.6 rounds to 1; 0.5 to 0 (ties to even); 2, NaN and -3 are negative.
    Script(enDetector, 0, {-1, 0, 1, 0.6, 0.5, 2, std::nan(""), -3});
    Script(enDetector, 1, {0.5, 0.25});
    // The early values are rounded, not truncated: 1.6 becomes 2 and 0.4 becomes 0.
    Script(enDetector, 2, {0, 1.6, -1, 0.4});
    Script(enDetector, 3, {0.75});
    // A flag of exactly 0.5 is still false and 0.51 is true; 2 counts as true like 1.
    Script(enDetector, 4, {0, 0.5, 0.51, 1, 2});
    ScriptText(enDetector, 5, "");
    // Both settings run, so a mode input stuck at one value fails one of the passes.
    for (bool high : {false, true}) {
        Rtl::Intf<IPCRDetector> detector = NewDetector();
        detector->SetCycles(Cycles);
        detector->SetFluors(Fluors);
        detector->SetMachineType("TN 1.3");
        detector->SetBias(-2);
        detector->SetMaxPossibleSamples(384);
        detector->SetHighConfidence(high);
        ASSERT_TRUE(detector->Calculate()) << detector->GetErrorMessage();
        ExpectCurvesAndNoDebugFile(enDetector, 6);
        const TInputSeen type = InputSeen(enDetector, 2);
        EXPECT_TRUE(type.IsText);
        EXPECT_EQ(type.Text, "TN 1.3");
        EXPECT_EQ(InputSeen(enDetector, 3).Values, TVec{-2});
        EXPECT_EQ(InputSeen(enDetector, 4).Values, TVec{384});
        EXPECT_EQ(InputSeen(enDetector, 5).Values, TVec{high ? 1.0 : 0.0});
        EXPECT_EQ(detector->GetCall(), (TPCRCallArray{pdcNegative, pdcUncertain, pdcPositive, pdcPositive,
                                                      pdcUncertain, pdcNegative, pdcNegative, pdcNegative}));
        EXPECT_EQ(VectorOf(detector->GetCallScore()), (TVec{0.5, 0.25}));
        EXPECT_EQ(IntsOf(detector->GetEarly()), (std::vector<int>{0, 2, -1, 0}));
        EXPECT_EQ(VectorOf(detector->GetCertainty()), TVec{0.75});
        EXPECT_EQ(BoolsOf(detector->GetSampleFlag()), (std::vector<bool>{false, false, true, true, true}));
    }
}

TEST_F(AbsQuantBindingTest, TheCurveChecksIndicesComeBackZeroBased) {
    // The library numbers curves from 1, so 3 and 1 come back as 2 and 0. The codes in the next
    // output are rounded but not shifted: -2 stays -2 and 5.4 becomes 5.
    Script(enCurveCheck, 0, {3, 1});
    Script(enCurveCheck, 1, {-2, 5.4});
    ScriptText(enCurveCheck, 2, "No cycles|Flat curve");
    Rtl::Intf<IQuantCurveValidate> check = NewCurveCheck();
    check->SetCycles(Cycles);
    check->SetFluors(Fluors);
    ASSERT_TRUE(check->Calculate());
    ExpectCurvesAndNoDebugFile(enCurveCheck, -1);
    EXPECT_EQ(IntsOf(check->GetSampleIdx()), (std::vector<int>{2, 0}));
    EXPECT_EQ(IntsOf(check->GetErrCodes()), (std::vector<int>{-2, 5}));
    const TtcStringArray texts = check->GetErrMsgs();
    ASSERT_EQ(texts.Length(), 2);
    EXPECT_EQ(texts[0], "No cycles");
    EXPECT_EQ(texts[1], "Flat curve");
}

TEST_F(AbsQuantBindingTest, AMissingLibraryOrEntryRaisesAndIsTriedAgainAndOneBindingServesTheProcess) {
    // Earlier tests in the process may already have made bindings, so the counts are compared with
    // this starting value and not with fixed numbers.
    const int made = TCpFinderDLL::Library().Made();
    TCpFinderDLL::Library().Release();
    TCpFinderDLL::Library().SetFileName("TnNoSuchLibrary");
    // The same object is kept through both failures and the later success, which shows that a
    // failed load does not spoil it.
    Rtl::Intf<ICpFinder> finder = NewCpFinder();
    SetFinderInputs(finder.get());
    try {
        finder->Calculate();
        ADD_FAILURE() << "no load error";
    } catch (const EMatLabExpModel& e) {
        EXPECT_EQ(e.ErrorNo(), 6000);
        EXPECT_NE(std::string(e.what()).find("Unable to load DLL"), std::string::npos) << e.what();
    }
    // A library without the entry.
    TCpFinderDLL::Library().SetFileName("QuantCurveCheck1");
    // This library loads but has no finder entry, so the failure moves from loading to the address
    // lookup. Asking for the version is enough to trigger the binding.
    try {
        finder->GetVersion();
        ADD_FAILURE() << "no entry error";
    } catch (const EMatLabExpModel& e) {
        EXPECT_EQ(e.ErrorNo(), 6000);
        EXPECT_NE(std::string(e.what()).find("Unable to get address of procedure mlfCpFinder_Interface"),
                  std::string::npos)
            << e.what();
    }
    // Neither failed attempt counts as a binding made.
    EXPECT_EQ(TCpFinderDLL::Library().Made(), made);
    // The next use loads again; the version made the binding, which the calculation then uses.
    TCpFinderDLL::Library().SetFileName(Probe);
    const int starts = ProbeCounts().Starts;
    EXPECT_EQ(finder->GetVersion(), "13.2.1-probe");
    EXPECT_EQ(TCpFinderDLL::Library().Made(), made + 1);
    ScriptText(enCpFinder, 2, "");
    // The results do not matter here; the two runs only have to leave the number of bindings as it
    // was.
    for (int i = 0; i < 2; ++i) finder->Calculate();
    EXPECT_EQ(TCpFinderDLL::Library().Made(), made + 1);
    // The version query and both calculations together cost one start of the library.
    EXPECT_EQ(ProbeCounts().Starts, starts + 1);
    EXPECT_EQ(NewDetector()->GetVersion(), "13.2.1-probe");
    EXPECT_EQ(NewCurveCheck()->GetVersion(), "13.2.1-probe");
}

} // namespace AbsQuantBindingsTests
