// Melt-curve genotyping: the binding of the melt-genotyping library on a probe library of the test's own (what
// the entry is given, its answers read back, its error text, a missing library) and on the real library.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/melt/impZDMeltAnalysis.h"
#include "analysis/melting/melt/intMeltCurveValidate.h"
#include "analysis/melting/meltgeno/DLLMeltTyperAlgorithm.h"
#include "analysis/melting/meltgeno/impMeltGenoCalc.h"
#include "analysis/melting/meltgeno/intMeltGeno.h"
#include "analysis/melting/meltgeno/intMeltTyperAlgorithm.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/intMatLabService.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/mx/mx.h"
#include "foundation/testsupport/DynArrays.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace MeltGenoTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace MeltGenoModel;
using namespace MeltModel;
using TVec = std::vector<double>;

using TnTest::ArrayOf;
using TnTest::IntsOf;
using TnTest::MatrixOf;
using TnTest::VectorOf;

// ---- the probe library

const std::string Probe = "TnMeltTyperProbe";

// The name alone ties the cast to the export, so the function type written at a call must match
// the probe's real signature; the compiler cannot check it.
template <class F> F ProbeFn(const char* name) { return TnTest::ProbeFunction<F>(Probe, name); }

// Output k of the next answer: rows x cols values in column order, or a text.
void Script(int k, const TVec& values, int rows, int cols) {
    // A null text marks the output as numeric. The values must hold rows x cols numbers, as nine
    // for a 3 x 3 answer, since just the pointer and the two sizes cross the border.
    ProbeFn<void (*)(int, const double*, int, int, const char*)>("TnMeltTyperProbeScript")(k, values.data(), rows, cols,
                                                                                           nullptr);
}
void ScriptText(int k, const std::string& text) {
    // Null values with 0 x 0 mark a text. An empty text still goes over as a non-null pointer, so
    // it stays distinct from the null that goes with numbers.
    ProbeFn<void (*)(int, const double*, int, int, const char*)>("TnMeltTyperProbeScript")(k, nullptr, 0, 0,
                                                                                           text.c_str());
}
// Rows and Cols start at -1 so that an input never recorded differs from one recorded as an empty
// 0 x 0 matrix.
struct TInputSeen {
    bool Present = false, IsText = false;
    double Rows = -1, Cols = -1;
    std::string Text;
    TVec Values;
    int Calls = 0;
};
// Asks the probe for what it recorded of input i. The five head numbers come back as presence,
// rows, columns, the text flag and the call count, in that order; the values are in column order.
TInputSeen InputSeen(int i) {
    double head[5] = {};
    char text[512] = {};
    TVec values(4096);
    const int n = ProbeFn<int (*)(int, double*, char*, int, double*, int)>("TnMeltTyperProbeInput")(i, head, text, 512,
                                                                                                   values.data(), 4096);
    TInputSeen s;
    s.Calls = static_cast<int>(head[4]);
    // A negative count means there is nothing to read for this index: the call count is kept and
    // the rest stays at the defaults, so Present is false.
    if (n < 0) return s;
    s.Present = head[0] != 0;
    s.Rows = head[1];
    s.Cols = head[2];
    s.IsText = head[3] != 0;
    s.Text = text;
    // Cutting the vector to the reported count lets a comparison check the length too: a 3 x 4
    // input leaves 12 values. The count is capped at the buffer's 4096 entries.
    values.resize(static_cast<std::size_t>(std::min(n, 4096)));
    s.Values = values;
    return s;
}

// Drops the present binding before naming the library, so the next calculation binds to the new
// name and does not go on with the one already loaded.
void UseLibrary(const std::string& name) {
    TMeltTyperDLL::ResetForTests();
    TMeltTyperDLL::SetFileNameForTests(name);
}

// The answer for three samples (one row each, as the library gives it): groups 1.0, 2.5, 3.5, scores 10, 11,
// 12, resolutions 0.1, 0.2, 0.3; two groups; standards rows 1 and 3; the window 61 to 89; no error.
void ScriptAnswer() {
    // In column order the first three numbers are the groups, the next three the scores and the
    // last three the resolutions, so sample 2 reads 2.5, 11, 0.2 across its row.
    Script(0, {1.0, 2.5, 3.5, 10, 11, 12, 0.1, 0.2, 0.3}, 3, 3);
    Script(1, {2.0}, 1, 1);
    Script(2, {1, 3}, 1, 2);
    Script(3, {61, 89}, 1, 2);
    // An empty error text is what lets Calculate answer true; a test of the failing path replaces
    // just this output and the ones it wants changed.
    ScriptText(4, "");
}

// Goes through the algorithm factory by name, so the registration of the class is exercised along
// with its code.
Rtl::Intf<IMeltTyperAlgorithm> NewMeltTyper() {
    return Rtl::As<IMeltTyperAlgorithm>(CreateAlgorithm("MeltTyperAlgorithm"));
}

// Four samples on a three-point axis, without standards unless given.
void SetInputs(IMeltTyperAlgorithm* a, const TtcFloatMatrix& stdTemps = {}, const TtcFloatMatrix& stdFlors = {}) {
    // The values differ from setter to setter, so two arguments exchanged on the way to the
    // library would show up in what the probe recorded.
    a->SetSmoothTemps(ArrayOf({60, 61, 62}));
    // One inner list is one sample. The library wants samples as columns, so {10, 9, 8} has to
    // arrive as the first column of a 3 x 4 matrix.
    a->SetSmoothFlors(MatrixOf({{10, 9, 8}, {20, 19, 18}, {30, 29, 28}, {40, 39, 38}}));
    a->SetMeltNoise(ArrayOf({0.25, 0.5, 0.75, 1.0}));
    a->SetCall({mdcPositive, mdcNegative, mdcWeaklyPositive, mdcNone});
    // One row per sample with room for two transitions; the samples with a single one carry a 0 in
    // the second place.
    a->SetTm(MatrixOf({{70, 0}, {71, 80}, {72, 0}, {73, 0}}));
    a->SetHeight(MatrixOf({{1, 0}, {2, 3}, {4, 0}, {5, 0}}));
    a->SetStdTemps(stdTemps);
    a->SetStdFlors(stdFlors);
    // The two limits are set apart here but reach the library as one 1 x 2 input, {60, 90}.
    a->SetMinTemp(60);
    a->SetMaxTemp(90);
    a->SetThreshold(0.7);
    a->SetResolution(0.1);
    a->SetSensitivity(1.0);
    a->SetMaxPossibleSamples(384);
}

// Sets up the service framework, the math bridge and the probe library around a test, and checks
// afterwards that the count of live arrays is back where it began. A test on a library that keeps
// arrays of its own must set Live again after that library has started.
class MeltTyperBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears a bridge left by an earlier test, so the one fetched below comes from the service
        // registered with this test's own framework.
        ResetMathBridgeForTests();
        // Packages are on just while the service is registered and first fetched; they are off
        // again before the test body runs.
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        // Fetching the export as a plain pointer checks that the probe can be loaded and has its
        // entry, before a test calls through it.
        ASSERT_TRUE(ProbeFn<void*>("TnMeltTyperProbeScript")) << "the probe library beside the tests";
        UseLibrary(Probe);
        // Counted last, so arrays made while the bridge and the probe start up belong to the
        // baseline and not to the test.
        Live = mclLiveArrayCount();
    }
    void TearDown() override {
        // Compared before the library and the bridge are reset, so their clean-up cannot hide an
        // array the test left alive.
        EXPECT_EQ(mclLiveArrayCount(), Live) << "arrays left alive";
        // Names the real library again, so the probe does not stay selected for tests that run
        // later in the same process.
        UseLibrary("MeltGenotyper2");
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    TnTest::TServiceHarness Framework;
    Rtl::Intf<IMatLabService> Bridge;
    long Live = 0;
};

// The ordinals are not the numbers the library is given: the calculator sends 3 for gsNormal and 1
// for gsHigh, as a later test checks.
TEST(MeltGenoVocabulary, SensitivitiesAreOneByteOrdinals) {
    EXPECT_EQ(sizeof(TgtSensitivity), 1u);
    EXPECT_EQ(static_cast<int>(gsNormal), 0);
    EXPECT_EQ(static_cast<int>(gsHigh), 1);
}

// Calculates once and reads back inputs 0 to 13 from the probe's record, then calculates again
// with standards to see the two inputs that were empty the first time.
TEST_F(MeltTyperBindingTest, TheEntryIsGivenItsFourteenInputsInOrderWithSamplesAsColumns) {
    ScriptAnswer();
    Rtl::Intf<IMeltTyperAlgorithm> a = NewMeltTyper();
    SetInputs(a.get());
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    struct TCase {
        int Input;
        double Rows, Cols;
        TVec Values;
    };
    // The position in the argument list is the first number of a case. Matrices are listed column
    // by column: {70, 0, 71, 80, ...} with 2 rows means sample 1 has 70 and 0, sample 2 has 71 and
    // 80.
    const TCase cases[] = {
        {0, 3, 1, {60, 61, 62}},
        {1, 3, 4, {10, 9, 8, 20, 19, 18, 30, 29, 28, 40, 39, 38}},
        {2, 4, 1, {0.25, 0.5, 0.75, 1.0}},
        // Positive, negative, weakly positive, no call.
        {3, 1, 4, {1.0, -1.0, 0.0, 0.0}},
        {4, 2, 4, {70, 0, 71, 80, 72, 0, 73, 0}},
        {5, 2, 4, {1, 0, 2, 3, 4, 0, 5, 0}},
        // No standards: empty matrices, never missing arguments.
        {6, 0, 0, {}},
        {7, 0, 0, {}},
        {8, 1, 2, {60.0, 90.0}},
        {9, 1, 1, {0.7}},
        {10, 1, 1, {0.1}},
        {11, 1, 1, {1.0}},
        {12, 1, 1, {384.0}},
    };
    for (const TCase& c : cases) {
        // Exact comparison is right here, because the numbers are handed through without any
        // arithmetic.
        const TInputSeen s = InputSeen(c.Input);
        EXPECT_TRUE(s.Present) << c.Input;
        EXPECT_EQ(s.Rows, c.Rows) << c.Input;
        EXPECT_EQ(s.Cols, c.Cols) << c.Input;
        EXPECT_EQ(s.Values, c.Values) << c.Input;
    }
    const TInputSeen debug = InputSeen(13);
    // No debug folder configured: the input is there, and empty.
    EXPECT_TRUE(debug.Present);
    // The product accepts any empty shape, such as 1 x 0. An input that was never recorded would
    // give -1 x -1 = 1 and fail.
    EXPECT_EQ(debug.Rows * debug.Cols, 0);
    EXPECT_EQ(debug.Text, "");
    // Index 14 would be a fifteenth argument, so its absence fixes the number of inputs at
    // fourteen.
    EXPECT_EQ(InputSeen(14).Present, false);
    // Standards: one row of temperatures and one curve per standard, one column each.
    SetInputs(a.get(), MatrixOf({{60, 61, 62}}), MatrixOf({{5, 4, 3}, {6, 5, 4}}));
    // Must follow SetInputs, which puts the sensitivity back to 1.0.
    a->SetSensitivity(3.0);
    ASSERT_TRUE(a->Calculate());
    // The single row of three temperatures is turned into a 3 x 1 column, in line with the curves,
    // whose readings also run down the column.
    EXPECT_EQ(InputSeen(6).Rows, 3);
    EXPECT_EQ(InputSeen(6).Cols, 1);
    EXPECT_EQ(InputSeen(7).Values, (TVec{5, 4, 3, 6, 5, 4}));
    EXPECT_EQ(InputSeen(11).Values, TVec{3.0});
}

// Reads the same scripted answer through the getters, then shortens it to show that an absent part
// raises at the getter that needs it and leaves the others readable.
TEST_F(MeltTyperBindingTest, TheAnswerGivesGroupsByTheNearestEvenNumberScoresResolutionsStandardsAndWindow) {
    Rtl::Intf<IMeltTyperAlgorithm> a = NewMeltTyper();
    // Nothing calculated yet: the rows and the window are out of range.
    EXPECT_THROW(a->GetGroup(), Rtl::ERangeError);
    EXPECT_THROW(a->GetOutMinTemp(), Rtl::ERangeError);
    ScriptAnswer();
    SetInputs(a.get());
    ASSERT_TRUE(a->Calculate());
    // Halves tell the rounding rules apart: 2.5 becomes 2 and 3.5 becomes 4, where rounding halves
    // up would give 3 and 4.
    EXPECT_EQ(IntsOf(a->GetGroup()), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(VectorOf(a->GetScore()), (TVec{10, 11, 12}));
    EXPECT_EQ(VectorOf(a->GetResolution()), (TVec{0.1, 0.2, 0.3}));
    EXPECT_EQ(a->GetNumGroups(), 2);
    // The numbers of the standards come through as the library gave them, without a shift to a
    // count from zero.
    EXPECT_EQ(IntsOf(a->GetStdSet()), (std::vector<int>{1, 3}));
    EXPECT_EQ(a->GetOutMinTemp(), 61);
    EXPECT_EQ(a->GetOutMaxTemp(), 89);
    EXPECT_EQ(a->GetSampleInfo().Length(), 3);
    // Two rows only: the resolution row is out of range, the others are there.
    Script(0, {1.0, 2.0, 10, 11}, 2, 2);
    // A window of one value still has its lower limit; the upper one is the second entry and is
    // out of range.
    Script(3, {61}, 1, 1);
    // The shortened answer is accepted by the calculation itself. The missing parts are noticed
    // when they are read, not here.
    ASSERT_TRUE(a->Calculate());
    EXPECT_EQ(IntsOf(a->GetGroup()), (std::vector<int>{1, 2}));
    EXPECT_THROW(a->GetResolution(), Rtl::ERangeError);
    EXPECT_EQ(a->GetOutMinTemp(), 61);
    EXPECT_THROW(a->GetOutMaxTemp(), Rtl::ERangeError);
}

// A good calculation comes first, so there are results to keep when the second one answers with an
// error text.
TEST_F(MeltTyperBindingTest, AnErrorTextIsTheMessageAndKeepsTheLastResults) {
    Rtl::Intf<IMeltTyperAlgorithm> a = NewMeltTyper();
    ScriptAnswer();
    SetInputs(a.get());
    ASSERT_TRUE(a->Calculate());
    // The failing answer is filled with numbers unlike the earlier ones, 9 for 1, 7 for 2, 50 and
    // 51 for 61 and 89, so a result taken over despite the error would be seen.
    Script(0, {9, 9, 9}, 3, 1);
    Script(1, {7}, 1, 1);
    Script(2, {2}, 1, 1);
    Script(3, {50, 51}, 1, 2);
    ScriptText(4, "Error 3: Too few curves");
    // An error reported by the library is a false return with a message; a library that cannot be
    // bound raises an exception instead.
    EXPECT_FALSE(a->Calculate());
    EXPECT_EQ(a->GetErrorMessage(), "Error 3: Too few curves");
    EXPECT_EQ(IntsOf(a->GetGroup()), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(a->GetNumGroups(), 2);
    EXPECT_EQ(IntsOf(a->GetStdSet()), (std::vector<int>{1, 3}));
    EXPECT_EQ(a->GetOutMaxTemp(), 89);
    // The failing path has to give back the lock as well, or the next calculation would find it
    // taken.
    EXPECT_TRUE(AnalysisKit::MatLabLockIsFree(Bridge.get()));
}

TEST_F(MeltTyperBindingTest, AMissingLibraryRaises6000LeavesTheLockAndNoArraysAndIsTriedAgain) {
    ScriptAnswer();
    // The answer was scripted in the probe before this switch, and the successful calculation at
    // the end of the test relies on it without scripting anew.
    UseLibrary("TnMeltTyperProbeMissing");
    Rtl::Intf<IMeltTyperAlgorithm> a = NewMeltTyper();
    SetInputs(a.get());
    // Counted after the inputs are set, so what the algorithm holds for them is not taken for a
    // leak of the failing call.
    const long live = mclLiveArrayCount();
    // The second round shows that a failed binding leaves nothing behind that changes the outcome:
    // same error number, same array count, free lock.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Set back to 0 in each round, so a call that raises nothing fails the comparison with
        // 6000 and cannot pass on the number of the round before.
        std::int32_t code = 0;
        try {
            a->Calculate();
        } catch (const EMatLabExpModel& e) {
            code = e.ErrorNo();
        }
        EXPECT_EQ(code, 6000);
        EXPECT_EQ(mclLiveArrayCount(), live);
        EXPECT_TRUE(AnalysisKit::MatLabLockIsFree(Bridge.get()));
    }
    UseLibrary(Probe);
    // The same algorithm object succeeds once the name is good, so the failure was not remembered
    // in the object.
    EXPECT_TRUE(a->Calculate());
    EXPECT_EQ(a->GetVersion(), "2.0.7-probe");
}

TEST_F(MeltTyperBindingTest, TheRealLibraryPutsTwoGenotypesInTwoGroupsAndReplicatesTogether) {
    UseLibrary("MeltGenotyper2");
    // Binds the library ahead of the count below, so arrays made while it loads are part of the
    // baseline.
    TMeltTyperDLL::Binding();
    Live = mclLiveArrayCount();
    TVec T;
    // Both ends are included: j = 0 gives 60 and j = 127 gives 60 + 30 = 90, with steps of about
    // 0.24 degrees.
    for (int j = 0; j < 128; ++j) T.push_back(60.0 + 30.0 * j / 127.0);
    std::vector<TVec> curves;
    for (int rep = 0; rep < 4; ++rep) {
        // The genotypes alternate: even indexes have one transition at 78 degrees, odd ones have
        // two, at 72 and 84. The grouping check below depends on this order.
        curves.push_back(TnTest::MeltModel::Curve({{78, 1.0, 1.0}}, T, static_cast<unsigned>(rep), 0));
        curves.push_back(TnTest::MeltModel::Curve({{72, 1.0, 0.5}, {84, 1.0, 0.5}}, T, static_cast<unsigned>(10 + rep), 0));
    }
    Rtl::Intf<IMeltTyperAlgorithm> a = NewMeltTyper();
    a->SetSmoothTemps(ArrayOf(T));
    a->SetSmoothFlors(MatrixOf(curves));
    // One value per curve. The eight here and in the calls must follow the number of curves, two
    // for each of the four rounds above.
    a->SetMeltNoise(ArrayOf(TVec(8, 0.0005)));
    a->SetCall(TMeltDetectorCallArray(8, mdcPositive));
    a->SetTm({});
    a->SetHeight({});
    a->SetMinTemp(0);
    a->SetMaxTemp(0);
    a->SetThreshold(0.7);
    a->SetResolution(0.1);
    a->SetSensitivity(1.0);
    a->SetMaxPossibleSamples(384);
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    // The library keeps arrays of its own from its first call; every later call leaves none behind.
    Live = mclLiveArrayCount();
    // The same inputs a second time: the results checked below are those of this call, and
    // TearDown compares the array count with the one just taken.
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    EXPECT_EQ(a->GetNumGroups(), 2);
    const std::vector<int> groups = IntsOf(a->GetGroup());
    ASSERT_EQ(groups.size(), 8u);
    // Compares a sample with the first of its own genotype, as 5 with 1 and 6 with 0. The group
    // numbers themselves are left open, since the library may number the groups either way.
    for (std::size_t s = 2; s < 8; ++s) EXPECT_EQ(groups[s], groups[s % 2]) << s;
    // Without this line a single group for all eight curves would satisfy the loop above.
    EXPECT_NE(groups[0], groups[1]);
    EXPECT_FALSE(a->GetVersion().empty());
}

// ---- the genotype calculators

using namespace AnalysisKit;
using namespace AnalysisModel;

// A melt analysis that differs from its base in the sample class it names, so the tests can
// register and create a type of their own.
class TGenoKitMelt : public MeltModel::TEMBaseMeltAnalysis {
    TN_CLASS(TGenoKitMelt, MeltModel::TEMBaseMeltAnalysis)
public:
    // Must be the name under which the sample class is registered further down, as the class is
    // given by name and not by type.
    std::string GetSampleClass() override { return "GenoKitMeltSample"; }
};
class TGenoKitMeltSample : public MeltModel::TMeltAnalysisSample {
    TN_CLASS(TGenoKitMeltSample, MeltModel::TMeltAnalysisSample)
};

// A curve validation of the test: the flags and codes it answers.
struct TValidateScript {
    // The three lists run in parallel: entry k of the codes and of the texts belongs to the sample
    // index in entry k of Flagged.
    std::vector<std::int32_t> Flagged, Codes;
    std::vector<std::string> Texts;
};
// Shared by all instances because the calculator makes its validator through the factory and the
// test never holds it. The fixture empties it before a test.
TValidateScript Validation;
// Stands in for the curve validation: calculating does nothing and the curves are ignored. The
// getters read the shared script when asked, so a test can change the answer between two
// calculations.
class TFakeValidate : public TEMAlgorithm, public MeltModel::IMeltCurveValidate {
    TN_CLASS(TFakeValidate, TEMAlgorithm, MeltModel::IMeltCurveValidate)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    TtcIntegerArray GetSampleIdx() override { return TtcIntegerArray::FromSpan(std::span<const std::int32_t>(Validation.Flagged)); }
    TtcIntegerArray GetErrCodes() override { return TtcIntegerArray::FromSpan(std::span<const std::int32_t>(Validation.Codes)); }
    TtcStringArray GetErrMsgs() override { return TtcStringArray::FromSpan(std::span<const std::string>(Validation.Texts)); }
    void SetTemps(const TtcFloatMatrix&) override {}
    void SetFluors(const TtcFloatMatrix&) override {}

protected:
    void DoCalculate() override {}
    std::string DoGetVersion() override { return "V"; }
};

// The data a genotype sample hands in: its position p, curve (p, p + 1, p + 2), axis (70, 71, 72), call, Tms,
// heights and noise p / 10.
class TKitGenoData : public TEMRoot, public IGenotypeInputData {
    TN_CLASS(TKitGenoData, TEMRoot, IGenotypeInputData)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // Even positions are positive and odd ones negative, with 0 counted as even; the order of the
    // calls sent to the library thus tells which samples were sent.
    TMeltDetectorCall GetCall() override { return Empty ? Call : Position % 2 ? mdcNegative : mdcPositive; }
    std::vector<double> GetDiffMeltingCurve() override { return {}; }
    // Just the first temperature carries the position: sample 3 gives 73, 71, 72. A test can tell
    // from it whose axis was used.
    std::vector<double> GetDiffMeltingTemps() override { return Empty ? Axis : std::vector<double>{70.0 + Position, 71, 72}; }
    std::vector<double> GetHeights() override { return Empty ? std::vector<double>() : std::vector<double>{1.0 * Position}; }
    std::vector<double> GetMeltingCurve() override { return {}; }
    double GetMeltNoise() override { return Position / 10.0; }
    std::int32_t GetPosition() override { return Position; }
    std::vector<double> GetSmoothedMeltingCurve() override {
        // The readings follow from the position too, as 4, 5, 6 for sample 4, so a column in the
        // library's input can be traced to its sample.
        return Empty ? std::vector<double>() : std::vector<double>{1.0 * Position, Position + 1.0, Position + 2.0};
    }
    std::vector<double> GetTms() override { return Empty ? std::vector<double>() : std::vector<double>{60.0 + Position}; }
    std::int32_t Position = 0;
    // Without curves of its own: the call and the axis of the detector instead.
    bool Empty = false;
    // Call and Axis are read just when Empty is set; otherwise the position decides both.
    TMeltDetectorCall Call = mdcNone;
    std::vector<double> Axis;
};

// These registrars run during static initialization, so the classes are known before a fixture
// loads the model and looks them up by name.
inline const Rtl::TClassRegistrar RegisterGenoKitMelt(TGenoKitMelt::StaticClass());
inline const Rtl::TClassRegistrar RegisterGenoKitMeltSample(TGenoKitMeltSample::StaticClass());
inline const Rtl::TClassRegistrar RegisterFakeValidate(TFakeValidate::StaticClass());
// Ties the names to the classes; the lookups of "GenoKitMelt" in the fixture and the sample class
// name given by the analysis depend on these entries.
inline const TModelClassIdsRegistrar GenoKitIds({
    {"GenoKitMelt", "Kit Geno Melt", "Other", &TGenoKitMelt::StaticClass()},
    {"GenoKitMeltSample", "Melt sample of the genotyping tests", "Other", &TGenoKitMeltSample::StaticClass()},
});

// Adds the experiment model to the binding fixture, with helpers that build a melt analysis, run
// the detector on it and fill a genotype input. The probe library is selected unless a test picks
// the real one.
class GenotypeCalculatorTest : public MeltTyperBindingTest {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        MeltTyperBindingTest::SetUp();
        Framework.Manager->AfterLoad();
        // The class is looked up in the schema, so this has to wait until the model is loaded.
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("GenoKitMelt").get(),
                                                                "Kit Geno Melt", "AnlsKitExperiment", {});
        // The script is global and would otherwise carry flags over from the test before.
        Validation = TValidateScript();
    }
    void TearDown() override {
        // Destroying the swaps ends the replacement of the validator, so no later test gets the
        // fake one.
        Swaps.clear();
        // The experiments go while their analysis type is still registered; the type is removed
        // further down.
        Experiments.clear();
        // The melt libraries started here keep arrays of their own; the bindings' own clean-up is the binding
        // tests' to check.
        Live = mclLiveArrayCount();
        // The registration is made in the model's shared schema, so it is undone here, and the
        // next SetUp can register the type anew.
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("GenoKitMelt", "Kit Geno Melt");
        MeltTyperBindingTest::TearDown();
    }
    // Wells of the given temperatures, two genotypes one transition 2 degrees apart (even wells lower).
    TGenoKitMelt* Melt(std::size_t wells, const TVec& T) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = AnalysisKit::ObjectOf<TKitExperiment>(root);
        // This reference keeps the experiment alive. The raw pointers in Experiment and in the
        // returned analysis are good as long as it is held.
        Experiments.push_back(root);
        std::vector<TVec> curves;
        // For an axis from 60 to 90 the middle is 75, so even wells melt at 74 and odd wells at
        // 76.
        const double mid = (T.front() + T.back()) / 2;
        for (std::size_t p = 0; p < wells; ++p)
            curves.push_back(TnTest::MeltModel::Curve({{p % 2 ? mid + 1 : mid - 1, 0.8, 1.0}}, T, unsigned(p + 1), 0.0005));
        AnalysisKit::WriteMeltReadings(e, T, curves);
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The experiment has several interface bases; going by way of IEMExperiment settles which
        // IInterface is meant.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("GenoKitMelt").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("GenoKitMelt").get(), setup.get());
        // Calculator looks here for its manager, so after a second call of Melt it serves the
        // newest experiment and not the earlier one.
        Experiment = e;
        return AnalysisKit::ObjectOf<TGenoKitMelt>(a);
    }
    // Computes a point from its index, so rounding errors do not add up over the axis. The small
    // tolerance keeps the end point: 40 to 55 by 0.5 gives 31 points, and 60 to 90 by 30/127 gives
    // 128.
    static TVec Axis(double from, double to, double step) {
        TVec T;
        for (int k = 0; from + k * step <= to + 1e-9; ++k) T.push_back(from + k * step);
        return T;
    }
    // Needs a call of Melt before it, as Experiment is null until then.
    Intf<ICalculator> Calculator(const char* name) {
        return Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(static_cast<IEMExperiment*>(Experiment)))
            ->GetCalculatorMgr()
            ->GetCalculator(name);
    }
    // The detector on the analysis's curves; the error number it raised, 0 for none.
    std::int32_t Detect(TGenoKitMelt* a, Intf<ICalcOutput>* out = nullptr, std::string* text = nullptr) {
        // Makes a fresh input for a run and lets the analysis fill it. On an error the output is
        // left as the caller passed it and the text, if wanted, is set.
        Intf<ICalculator> c = Calculator("S_GenoDetectCalc");
        Intf<ICalcInput> input = c->CreateInput();
        a->SetCalcInputs(input.get());
        try {
            Intf<ICalcOutput> o = c->Calculate(input.get());
            if (out) *out = o;
        } catch (const ECalcException& e) {
            if (text) *text = e.Message();
            // Checked for all errors caught here: the detector's refusals are warnings in
            // severity, whatever their number.
            EXPECT_EQ(e.Severity(), NelkoES_Warning);
            return e.ErrorNo();
        }
        return 0;
    }
    // A genotype input over the analysis: the kit data of the positions given, the standards at the indexes given.
    Intf<ICalcInput> GenotypeInput(TGenoKitMelt* a, const std::vector<std::int32_t>& positions,
                                   const std::vector<std::int32_t>& standards) {
        Intf<ICalcInput> input = Calculator("S_GenoTypeCalc")->CreateInput();
        a->SetCalcInputs(input.get());
        Intf<IGenotypeInput> g = Rtl::As<IGenotypeInput>(input);
        for (std::int32_t p : positions) {
            Intf<TKitGenoData> d(Rtl::New<TKitGenoData>());
            d->Position = p;
            // The fixture holds the kit data too, so they last beyond the input they are added to.
            Data.push_back(d);
            g->GetInputSamples()->Add(d->AsEMRoot(), false);
        }
        // The getter gives a reference to the input's own list, and assigning through it replaces
        // the list. The entries count from 0 in the order the samples were added.
        g->GetStandardLocations() = standards;
        // A window of 0 to 0 counts as set, so the input is ready; a test may put its own limits
        // in afterwards.
        g->SetMinTemp(0);
        g->SetMaxTemp(0);
        g->SetResThreshold(0.1);
        g->SetScoreThreshold(0.7);
        return input;
    }
    TKitExperiment* Experiment = nullptr;
    std::vector<Intf<IEMRoot>> Experiments;
    std::vector<Intf<TKitGenoData>> Data;
    std::vector<std::unique_ptr<AnalysisKit::TAliasSwap>> Swaps;
};

TEST_F(GenotypeCalculatorTest, TheDetectorWantsFifteenDegreesOfTheFirstSample) {
    UseLibrary("MeltGenotyper2");
    TVec shortAxis = Axis(40.0, 54.5, 0.5);
    // The regular points end at 54.5; this one stretches the span to 14.9 degrees, just short of
    // the 15 required.
    shortAxis.push_back(54.9);
    std::string text;
    EXPECT_EQ(Detect(Melt(4, shortAxis), nullptr, &text), 7254);
    EXPECT_EQ(text, "There must be at least 15 degrees of temperature data to create a genotyping analysis.");
    const TVec exact = Axis(40.0, 55.0, 0.5);
    // Steps of 0.5 are exact in binary, so the span is 15 without a rounding error and the next
    // check falls on the limit itself.
    ASSERT_EQ(exact.back() - exact.front(), 15.0);
    // Asks no more than that the limit lets 15 degrees through; how the detector goes on from
    // there is not part of this test.
    EXPECT_NE(Detect(Melt(4, exact)), 7254);
}

TEST_F(GenotypeCalculatorTest, ValidationFlagsStopTheDetectorByTheirCodes) {
    // Must come before the calculator asks for its validator. The swap lasts as long as the object
    // in Swaps does.
    Swaps.push_back(std::make_unique<AnalysisKit::TAliasSwap>(TFakeValidate::StaticClass(), "MeltCurveValidateAlgorithm"));
    TGenoKitMelt* a = Melt(3, Axis(60, 90, 0.5));
    // Sample 0 has code 1 and sample 2 has code -4: the negative code stops the detector with 7098
    // and gives its own text, though it comes second.
    Validation = {{0, 2}, {1, -4}, {"fine", "broken curve"}};
    std::string text;
    EXPECT_EQ(Detect(a, nullptr, &text), 7098);
    EXPECT_EQ(text, "broken curve");
    // All three samples are flagged and no code is negative, with 0 counted as a flag as well. The
    // error is then 7099 with a fixed text and none of the samples' own.
    Validation = {{0, 1, 2}, {0, 1, 2}, {"a", "b", "c"}};
    EXPECT_EQ(Detect(a, nullptr, &text), 7099);
    EXPECT_EQ(text, "All samples contain errors");
    // Warnings on some samples stay with their data.
    Validation = {{1}, {3}, {"noisy"}};
    Intf<ICalcOutput> out;
    // One flagged sample of three with a positive code does not stop the calculation; its text is
    // found on that sample's output and nowhere on sample 0.
    ASSERT_EQ(Detect(a, &out), 0);
    Intf<IGenoDetectOutput> detected = Rtl::As<IGenoDetectOutput>(out);
    ASSERT_EQ(detected->GetCount(), 3);
    EXPECT_EQ(Rtl::As<IBaseOutputData>(detected->GetData(1))->GetError(), "noisy");
    EXPECT_EQ(Rtl::As<IBaseOutputData>(detected->GetData(0))->GetError(), "");
}

TEST_F(GenotypeCalculatorTest, APositionWithoutDetectorResultsIsListedWithoutDataAndTheStreamKeepsCalls) {
    Intf<TGenoDetectResults> results(Rtl::New<TGenoDetectResults>());
    // The lists set below are parallel to the positions, so entry 1 of each belongs to position 2
    // and nothing belongs to position 1.
    results->SetPositions({0, 2});
    results->SetCalls({mdcNegative, mdcWeaklyPositive});
    results->SetDiffMeltingCurves({{1, 2}, {3, 4}});
    results->SetDiffMeltingTemps({70, 71});
    results->SetMeltNoise({0.5, 0.25});
    TGenoKitMelt* a = Melt(3, Axis(60, 90, 0.5));
    Intf<ICalculator> c = Calculator("S_GenoDetectCalc");
    auto* calculator = dynamic_cast<TGenoDetectorCalculator*>(c.get());
    ASSERT_NE(calculator, nullptr);
    Intf<ICalcOutput> out;
    // Detect fetches the calculator by name again; the test counts on the manager giving the same
    // object, so that this run prepares the one held here.
    ASSERT_EQ(Detect(a, &out), 0) << "the subset positions are known after one calculation";
    // The using declaration gives CreateOutput a public name, so the test can hand it results of
    // its own making.
    struct TAccess : TGenoDetectorCalculator {
        using TGenoDetectorCalculator::CreateOutput;
    };
    Intf<IGenoDetectOutput> listed =
        Rtl::As<IGenoDetectOutput>(static_cast<TAccess*>(calculator)->CreateOutput(static_cast<ICalcResults*>(static_cast<TSampleResults*>(results.get()))));
    // The output follows the subset of three wells, not the two positions that have results.
    ASSERT_EQ(listed->GetCount(), 3);
    Intf<ITMData> missing = Rtl::As<ITMData>(listed->GetData(1));
    EXPECT_EQ(missing->GetCall(), mdcNone);
    EXPECT_FALSE(missing->GetHasData());
    EXPECT_EQ(listed->GetData(1)->GetMeltNoise(), 0.0);
    // Position 2 is entry 1 of the results: the data are matched by position, not by their place
    // in the list.
    EXPECT_EQ(Rtl::As<ITMData>(listed->GetData(2))->GetCall(), mdcWeaklyPositive);
    EXPECT_EQ(listed->GetData(2)->GetMeltNoise(), 0.25);
    // Detector results stream their calls; none give "CallLength" 0 and come back without calls.
    results->SetCalls({});
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IGenoDetectResults*>(results.get()), false, true, false, 0);
    EXPECT_NE(xml.find("<prop name=\"CallLength\">0</prop>"), std::string::npos) << xml;
    Intf<TGenoDetectResults> back(Rtl::New<TGenoDetectResults>());
    // Starts with a call in place, so the empty list checked below shows that reading replaced it.
    back->SetCalls({mdcPositive});
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IGenoDetectResults*>(back.get()), nullptr, true, false, true);
    EXPECT_TRUE(back->GetCalls().empty());
    // The noise still comes through, so leaving out the calls does not disturb what else is
    // streamed.
    EXPECT_EQ(back->GetMeltNoise(), (TVec{0.5, 0.25}));
    // Version 1 is refused before the stream is used, which is why null pointers will do for the
    // other arguments.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { back->LoadFromStream(nullptr, nullptr, 1); }),
              "Cannot read old version. (impMeltGenoCalc)");
}

TEST_F(GenotypeCalculatorTest, StandardsLeaveTheInputAndTheRestGoToTheLibraryWithTheSensitivity) {
    TGenoKitMelt* a = Melt(6, Axis(60, 90, 0.5));
    ScriptAnswer();
    // Replaces the sample part of the scripted answer: of six samples two are standards, so there
    // are four rows, with groups 1, 2, 1, 2, scores of 5 and resolutions of 0.1.
    Script(0, {1, 2, 1, 2, 5, 5, 5, 5, 0.1, 0.1, 0.1, 0.1}, 4, 3);
    for (const auto& [sensitivity, value] : {std::pair{gsNormal, 3.0}, {gsHigh, 1.0}}) {
        // Standards given out of order: 3 and 0 of six.
        Intf<ICalcInput> input = GenotypeInput(a, {0, 1, 2, 3, 4, 5}, {3, 0});
        // The input has to be made anew for each sensitivity, because calculating takes the
        // standards out of it.
        Rtl::As<IGenotypeInput>(input)->SetSensitivity(sensitivity);
        Intf<IGenotypeOutput> out = Rtl::As<IGenotypeOutput>(Calculator("S_GenoTypeCalc")->Calculate(input.get()));
        EXPECT_EQ(InputSeen(11).Values, TVec{value});
        // Four test samples in input order, one column each; the standards in their locations' order.
        EXPECT_EQ(InputSeen(1).Values, (TVec{1, 2, 3, 2, 3, 4, 4, 5, 6, 5, 6, 7}));
        // The list {3, 0} is kept in its order: the curve of sample 3 comes first, then that of
        // sample 0, without sorting.
        EXPECT_EQ(InputSeen(7).Values, (TVec{3, 4, 5, 0, 1, 2}));
        // One axis serves both standards, and the 73 in front shows that it is that of the first
        // one listed, sample 3.
        EXPECT_EQ(InputSeen(6).Values, (TVec{73, 71, 72}));
        // Samples 1, 2, 4 and 5 remain: odd, even, even, odd, hence negative, positive, positive,
        // negative.
        EXPECT_EQ(InputSeen(3).Values, (TVec{-1, 1, 1, -1}));
        EXPECT_EQ(InputSeen(8).Values, (TVec{0, 0}));
        EXPECT_EQ(Rtl::As<IGenotypeInput>(input)->GetInputSamples()->GetCount(), 4);
        ASSERT_EQ(out->GetCount(), 4);
        // The outputs keep the positions the samples came with; the gaps left by 0 and 3 are not
        // closed.
        const std::int32_t positions[] = {1, 2, 4, 5};
        for (std::int32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(Rtl::As<IBaseOutputData>(out->GetGenotypeData(k))->GetPosition(), positions[k]);
            EXPECT_EQ(out->GetGenotypeData(k)->GetGroup(), k % 2 ? 2 : 1);
            EXPECT_EQ(out->GetGenotypeData(k)->GetScore(), 5);
        }
        EXPECT_EQ(out->GetNumGroups(), 2);
        // These are the numbers the library answered, 1 and 3, not the list {3, 0} that was given.
        EXPECT_EQ(out->GetStandardLocations(), (std::vector<std::int32_t>{1, 3}));
        EXPECT_EQ(out->GetMinTemp(), 61);
        EXPECT_EQ(out->GetMaxTemp(), 89);
    }
    // No standards: empty matrices.
    Intf<ICalcInput> none = GenotypeInput(a, {0, 1, 2, 3}, {});
    // Four samples without standards again match the four rows still scripted in the probe.
    Calculator("S_GenoTypeCalc")->Calculate(none.get());
    EXPECT_EQ(InputSeen(6).Rows * InputSeen(6).Cols, 0);
    EXPECT_EQ(InputSeen(7).Rows * InputSeen(7).Cols, 0);
    // A standard beyond the input is a range error; the library's error text is 7096.
    Intf<ICalcInput> beyond = GenotypeInput(a, {0, 1}, {2});
    // With two samples the valid indexes are 0 and 1. The range error comes through as it is, not
    // turned into a calculator error.
    EXPECT_THROW(Calculator("S_GenoTypeCalc")->Calculate(beyond.get()), Rtl::ERangeError);
    ScriptText(4, "Error 7: no groups");
    Intf<ICalcInput> failing = GenotypeInput(a, {0, 1, 2, 3}, {});
    // Stays 0 if nothing is raised, so a calculation that passes by mistake fails the check for
    // 7096.
    std::int32_t number = 0;
    try {
        Calculator("S_GenoTypeCalc")->Calculate(failing.get());
    } catch (const ECalcException& e) {
        number = e.ErrorNo();
        EXPECT_EQ(e.Message(), "Error 7: no groups");
    }
    EXPECT_EQ(number, 7096);
}

TEST_F(GenotypeCalculatorTest, TheInputIsReadyByItsWindowAndThresholdsAndRefusesChangesOnceCalculated) {
    EXPECT_TRUE(Schema()->FindObjectClass("GenotypeInput"));
    EXPECT_TRUE(Schema()->FindObjectClass("GenotypeResults"));
    // This input is kept for the refusal at the end; the readiness cases work on inputs of their
    // own.
    Intf<ICalcInput> input = GenotypeInput(Melt(2, Axis(60, 90, 0.5)), {0}, {});
    auto* g = dynamic_cast<TGenotypeInput*>(input.get());
    ASSERT_NE(g, nullptr);
    struct TCase {
        std::int32_t Min, Max;
        double Res, Score;
        const char* Reason;
    };
    // Unset is told by a negative value and not by zero: a single -1 is refused with its own
    // reason, while the case with four zeros is ready.
    const TCase cases[] = {
        {-1, 63, 0.1, 0.1, "Min Temp not set"},         {60, -1, 0.1, 0.1, "MaxTemp not set"},
        {60, 63, -0.5, 0.1, "Resolution Threshold not set"}, {60, 63, 0.1, -1, "Score Threshold not set"},
        {66, 63, 0.1, 0.1, "MaxTemp must be >= MinTemp + 3"}, {65, 63, 0.1, 0.1, ""},
        {60, 62, 0.1, 0.1, ""},                          {0, 0, 0.0, 0.0, ""},
    };
    for (const TCase& c : cases) {
        Intf<ICalcInput> made = GenotypeInput(Melt(1, Axis(60, 90, 0.5)), {0}, {});
        auto* fresh = dynamic_cast<TGenotypeInput*>(made.get());
        fresh->SetMinTemp(c.Min);
        fresh->SetMaxTemp(c.Max);
        fresh->SetResThreshold(c.Res);
        fresh->SetScoreThreshold(c.Score);
        std::string reason;
        // The base class is asked by its qualified name first, so a refusal below can come just
        // from the checks that the genotype input adds.
        ASSERT_TRUE(fresh->TMeltInput::ReadyToCalculate(reason)) << reason;
        std::string own;
        const bool ready = fresh->ReadyToCalculate(own);
        EXPECT_EQ(ready, std::string(c.Reason).empty()) << c.Min << " " << c.Max;
        if (!ready) {
            EXPECT_EQ(own, c.Reason);
        }
    }
    // From here on the input counts as used, and a setter raises an error that names the property.
    g->SetCalculated("S_GenoTypeCalc");
    std::int32_t number = 0;
    try {
        g->SetScoreThreshold(0.5);
    } catch (const Rtl::Exception& e) {
        // An exception of another kind gives 0 here, as does no exception at all, and both fail
        // the check for 1129.
        number = static_cast<std::int32_t>(dynamic_cast<const ECalcException*>(&e) ? dynamic_cast<const ECalcException*>(&e)->ErrorNo() : 0);
        EXPECT_NE(std::string(e.Message()).find("ScoreThreshold"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(number, 1129);
    // Still the 0.7 that GenotypeInput set: the refusal comes before the value is stored.
    EXPECT_EQ(g->GetScoreThreshold(), 0.7);
}

TEST_F(GenotypeCalculatorTest, OnTheRealLibrariesReplicatesShareAGroupAndTwoGenotypesMakeTwo) {
    UseLibrary("MeltGenotyper2");
    // Loads the typing library at the start, before the detector runs.
    TMeltTyperDLL::Binding();
    // 128 readings, as many as the smoothed curves have: the melt detector compares them point by point.
    TGenoKitMelt* a = Melt(8, Axis(60, 90, 30.0 / 127));
    Intf<ICalcOutput> out;
    ASSERT_EQ(Detect(a, &out), 0);
    Intf<IGenoDetectOutput> detected = Rtl::As<IGenoDetectOutput>(out);
    ASSERT_EQ(detected->GetCount(), 8);
    // Filled by hand and not through GenotypeInput, because these samples take their call and axis
    // from the detector's output.
    Intf<ICalcInput> input = Calculator("S_GenoTypeCalc")->CreateInput();
    a->SetCalcInputs(input.get());
    Intf<IGenotypeInput> g = Rtl::As<IGenotypeInput>(input);
    // The samples hand in no smoothed curves: the calculator takes them from the smoothed data.
    for (std::int32_t p = 0; p < 8; ++p) {
        Intf<TKitGenoData> d(Rtl::New<TKitGenoData>());
        d->Position = p;
        // Makes the sample answer with empty curves, Tms and heights, and hand on the two values
        // copied below.
        d->Empty = true;
        Intf<ITMData> detectedData = Rtl::As<ITMData>(detected->GetData(p));
        d->Call = detectedData->GetCall();
        d->Axis = detectedData->GetDiffMeltingTemps();
        Data.push_back(d);
        g->GetInputSamples()->Add(d->AsEMRoot(), false);
    }
    g->SetMinTemp(0);
    g->SetMaxTemp(0);
    g->SetResThreshold(0.1);
    g->SetScoreThreshold(0.7);
    g->SetSensitivity(gsHigh);
    Intf<IGenotypeOutput> typed = Rtl::As<IGenotypeOutput>(Calculator("S_GenoTypeCalc")->Calculate(input.get()));
    ASSERT_EQ(typed->GetCount(), 8);
    // Confirms that the detector found a transition in all the wells, so the grouping below rests
    // on positive samples.
    for (std::int32_t p = 0; p < 8; ++p) EXPECT_EQ(Rtl::As<ITMData>(detected->GetData(p))->GetCall(), mdcPositive) << p;
    EXPECT_EQ(typed->GetNumGroups(), 2);
    // Wells of one parity share a genotype, so 2 to 7 are compared with 0 or 1; which group has
    // which number is left open.
    for (std::int32_t p = 2; p < 8; ++p)
        EXPECT_EQ(typed->GetGenotypeData(p)->GetGroup(), typed->GetGenotypeData(p % 2)->GetGroup()) << p;
    EXPECT_NE(typed->GetGenotypeData(0)->GetGroup(), typed->GetGenotypeData(1)->GetGroup());
    // The sample handed in no curve, so these 128 points were filled in from the smoothed data.
    EXPECT_EQ(typed->GetGenotypeData(0)->GetSmoothedCurve().size(), 128u);
}

} // namespace MeltGenoTests
