// Gene scanning: the bindings of the three scanning libraries on a probe library of the test's own (what each
// entry is given, its answers read back, its texts, a missing input) and on the real libraries; the calculators on
// real sorted and smoothed melts of the analysis tests' experiment, seeded plates and the public melts.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/melt/impZDMeltAnalysis.h"
#include "analysis/melting/melt/intMeltDetectorAlgorithm.h"
#include "analysis/melting/scanning/DLLScanAlgorithms.h"
#include "analysis/melting/scanning/impScanCalculators.h"
#include "analysis/melting/scanning/intScanAlgorithms.h"

#include "foundation/testsupport/DynArrays.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/impKORALDynamicDLL.h"
#include "model/samples/testsupport/InputDroppingBridge.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ScanningTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace ScanModel;
using namespace MeltModel;
using GroupingModel::smAutoGroup;
using GroupingModel::smCanonicalGroup;
using GroupingModel::smUseInternal;
using Rtl::Intf;
using TVec = std::vector<double>;

using TnTest::ArrayOf;
using TnTest::MatrixOf;
using TnTest::VectorOf;

// ---- the probe library

const std::string Probe = "TnScanProbe";
// The values go to the probe as plain integers and also index the array of three algorithms in the
// library-text test. A change of order here has to be made there too, or a text scripted for one
// library would be expected from another algorithm.
enum TEntry { Norm = 0, Shift = 1, Scan = 2 };

// Only the name is looked up; the signature F is the caller's word. A cast that differs from the
// exported function would still build, so the types used here and in the probe library have to
// change together.
template <class F> F ProbeFn(const char* name) { return TnTest::ProbeFunction<F>(Probe, name); }
using TScriptFn = void (*)(int, int, const double*, int, int, const char*);
// Output k of an entry's next answer: rows x cols values in column order, or a text.
void Script(TEntry entry, int k, const TVec& values, int rows, int cols) {
    // The null text marks a numeric answer. In column order each column is one sample: {90, 10,
    // 80, 20} as 2 x 2 is read back as the curves 90, 10 and 80, 20.
    ProbeFn<TScriptFn>("TnScanProbeScript")(entry, k, values.data(), rows, cols, nullptr);
}
// A text answer takes the place of the numbers for output k, so null values and a size of 0 x 0 go
// with it.
void ScriptText(TEntry entry, int k, const std::string& text) {
    ProbeFn<TScriptFn>("TnScanProbeScript")(entry, k, nullptr, 0, 0, text.c_str());
}
// What the probe noted of one input. The defaults of -1 keep an input that was not recorded apart
// from an empty one: an empty array is present and its rows times columns are 0, while the
// defaults multiply to 1 and fail such a check.
struct TInputSeen {
    bool Present = false, IsText = false;
    double Rows = -1, Cols = -1;
    std::string Text;
    TVec Values;
    int Calls = 0;
};
// Copies the probe's record of input i of an entry into buffers owned here. The head array
// carries, in order, the present flag, the rows, the columns, the text flag and the number of
// calls; the text and the values come in buffers of their own.
TInputSeen InputSeen(TEntry entry, int i) {
    double head[5] = {};
    char text[512] = {};
    TVec values(8192);
    const int n = ProbeFn<int (*)(int, int, double*, char*, int, double*, int)>("TnScanProbeInput")(
        entry, i, head, text, 512, values.data(), 8192);
    TInputSeen s;
    // Taken before the early return, so the call count is filled even when the probe has no record
    // of the input.
    s.Calls = static_cast<int>(head[4]);
    if (n < 0) return s;
    s.Present = head[0] != 0;
    s.Rows = head[1];
    s.Cols = head[2];
    s.IsText = head[3] != 0;
    s.Text = text;
    // Cuts the buffer to the values received. The limit matters for an input of more than 8192
    // values: without it the resize would append zeros that the library was never given. The 512 x
    // 4 smoothed curves need 2048.
    values.resize(static_cast<std::size_t>(std::min(n, 8192)));
    s.Values = values;
    return s;
}

// The three libraries' base names (the real ones when empty).
void UseLibraries(const std::string& name) {
    // The file names are static state of the three bindings and outlast a test. Each binding is
    // reset before it gets its new name, and a test that changes the names has to put the real
    // ones back, as the fixture's TearDown does.
    TScanNormalizeDLL::ResetForTests();
    TScanTempShiftDLL::ResetForTests();
    TScanningDLL::ResetForTests();
    TScanNormalizeDLL::SetFileNameForTests(name.empty() ? "ScanNormalize1" : name);
    TScanTempShiftDLL::SetFileNameForTests(name.empty() ? "ScanTempShift1" : name);
    TScanningDLL::SetFileNameForTests(name.empty() ? "ScanCore1" : name);
}

// Normalisation answer for four samples on three points: axis 70..72, curves and derivatives, the windows, calls.
void ScriptNormalisation(const TVec& windows = {61, 63, 85, 88}, const TVec& calls = {1, 1, 1, 1}) {
    Script(Norm, 0, {70, 71, 72}, 3, 1);
    // Three rows by four columns, one column per sample: sample 1 reads 100, 60, 0 and sample 3 is
    // zero throughout. The first three curves differ in the middle point alone, so a mix-up of
    // rows and columns or of samples shows at once.
    Script(Norm, 1, {100, 50, 0, 100, 60, 0, 100, 70, 0, 0, 0, 0}, 3, 4);
    Script(Norm, 2, {1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 0}, 3, 4);
    // The width follows the vector, so a test can answer with a wrong number of windows, such as
    // three, and see what the binding does with it.
    Script(Norm, 3, windows, 1, static_cast<int>(windows.size()));
    Script(Norm, 4, {}, 0, 0);
    Script(Norm, 5, calls, 1, static_cast<int>(calls.size()));
    // The message output is rewritten together with the others. A text that an earlier case
    // scripted would otherwise still be answered and make the next calculation fail.
    ScriptText(Norm, 6, "");
}

// Four samples on three points, one for each kind of call, so that one calculation shows how every
// kind is passed. The windows are deliberately left alone: the tests check what the binding sends
// when nobody has set them.
Intf<IScanNormalizeAlgorithm> NewNormalisation() {
    Intf<IScanNormalizeAlgorithm> a = Rtl::As<IScanNormalizeAlgorithm>(CreateAlgorithm("ScanNormalizeAlgorithm"));
    a->SetCall({mdcPositive, mdcWeaklyPositive, mdcNone, mdcNegative});
    a->SetTemps(ArrayOf({60, 61, 62}));
    a->SetFlors(MatrixOf({{3, 2, 1}, {4, 3, 2}, {5, 4, 3}, {6, 5, 4}}));
    a->SetSmoothTemps(ArrayOf({60, 61, 62}));
    a->SetSmoothFlors(MatrixOf({{3, 2, 1}, {4, 3, 2}, {5, 4, 3}, {6, 5, 4}}));
    a->SetDFlors(MatrixOf({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}));
    a->SetMeltNoise(ArrayOf({0.1, 0.2, 0.3, 0.4}));
    a->SetMaxSamples(384);
    return a;
}

// The answer has two points although the temperature shift test sends three, so the sizes read
// back must come from the library's arrays and not from the input.
void ScriptShift() {
    Script(Shift, 0, {70.5, 71.5}, 2, 1);
    Script(Shift, 1, {90, 10, 80, 20}, 2, 2);
    Script(Shift, 2, {-1, -2, -3, -4}, 2, 2);
    ScriptText(Shift, 3, "");
}

// Scanning answer for three samples: groups 1, -3, 0 (non-canonical column 1) and 2, -3, 0 (canonical column 2),
// scores 0.5, 0.6, 0.7; three groups, two in the canonical mode; standards 1, 2, 3 and the canonical one 3.
void ScriptScanning() {
    // The third column is filled with 9 and no expected result contains a 9, so reading a wrong
    // column for the groups or the scores fails the tests. Column four holds the scores.
    Script(Scan, 0, {1, -3, 0, 2, -3, 0, 9, 9, 9, 0.5, 0.6, 0.7}, 3, 4);
    // The first value is the group count of the automatic and internal modes, the second that of
    // the canonical mode.
    Script(Scan, 1, {3, 2, 0}, 1, 3);
    // Two columns of three: 1, 2, 3 for the non-canonical modes and 3, 0, 0 for the canonical one.
    // In that mode the list comes out as the single entry 3, without the zeros that pad the
    // column.
    Script(Scan, 2, {1, 2, 3, 3, 0, 0}, 3, 2);
    ScriptText(Scan, 3, "");
}

// Three samples on two points. No standards are set, which lets the tests check that the four
// standards inputs are still passed, as empty arrays. The temperatures 60 and 90 arrive at the
// library as one input of two values.
Intf<IScanningAlgorithm> NewScanning(GroupingModel::TgrStandardMode mode) {
    Intf<IScanningAlgorithm> a = Rtl::As<IScanningAlgorithm>(CreateAlgorithm("ScanningAlgorithm"));
    a->SetTemps(ArrayOf({70, 71}));
    a->SetFlors(MatrixOf({{100, 0}, {90, 10}, {80, 20}}));
    a->SetCall({mdcPositive, mdcNegative, mdcWeaklyPositive});
    a->SetMinTemp(60);
    a->SetMaxTemp(90);
    a->SetSensitivity(0.3);
    a->SetMethod(mode);
    a->SetMaxSamples(96);
    return a;
}

// Common ground of all three fixtures: the numeric bridge, the scanning libraries pointed at the
// probe, and a count of live arrays taken before and compared after each test. A derived fixture
// that wants the real libraries has to switch them after this SetUp has run.
class ScanBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMathBridgeForTests();
        // Packages are on only while the bridge service is registered and fetched. The fetch has
        // to stand between the two switches, since it is the step that needs the package.
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        // A fatal assertion in SetUp keeps the test body from running, so the bodies can use the
        // bridge and the probe without checking them again.
        ASSERT_TRUE(Bridge);
        ASSERT_TRUE(ProbeFn<TScriptFn>("TnScanProbeScript")) << "lib" << Probe << ".so is missing";
        UseLibraries(Probe);
        // Taken last, so that arrays created while the bridge and the libraries are set up belong
        // to the baseline and not to the test.
        Live = mclLiveArrayCount();
    }
    void TearDown() override {
        // Compared before the libraries and the bridge are put back, because their own clean-up
        // could change the count and hide or fake a leak of the test.
        EXPECT_EQ(mclLiveArrayCount(), Live) << "arrays left alive";
        UseLibraries("");
        // The fixture's own reference goes first, so that it does not keep the old bridge alive
        // past the reset.
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
    long Live = 0;
};

// Two calculations on one algorithm object: the first checks each input and output, the second
// that state carried over from the first is used again.
TEST_F(ScanBindingTest, NormalisationPassesCallsAsOneOrMinusOneAndTheWindowsAndReadsTheLibrarysBack) {
    // Not-a-number is the telling value among the calls: it compares false with everything, so a
    // test for greater than zero makes it negative, while a test for unequal to zero would call it
    // positive.
    ScriptNormalisation({61, 63, 85, 88}, {0, 0.5, std::numeric_limits<double>::quiet_NaN(), 1});
    Intf<IScanNormalizeAlgorithm> a = NewNormalisation();
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    // The windows 0: passed as they are, the library chooses.
    EXPECT_EQ(InputSeen(Norm, 0).Values, (TVec{0, 0, 0, 0}));
    // Both axes columns, as the curves have them (one column per sample).
    for (int axis : {1, 3}) {
        EXPECT_EQ(InputSeen(Norm, axis).Rows, 3) << axis;
        EXPECT_EQ(InputSeen(Norm, axis).Cols, 1) << axis;
    }
    // Each inner vector of the algorithm's matrix is one sample and becomes one column for the
    // library, so the flattened values list sample after sample: 3, 2, 1 and then 4, 3, 2.
    EXPECT_EQ(InputSeen(Norm, 2).Values, (TVec{3, 2, 1, 4, 3, 2, 5, 4, 3, 6, 5, 4}));
    EXPECT_EQ(InputSeen(Norm, 6).Values, (TVec{0.1, 0.2, 0.3, 0.4}));
    // Positive, weakly positive, no call, negative.
    EXPECT_EQ(InputSeen(Norm, 7).Values, (TVec{1, -1, -1, -1}));
    EXPECT_EQ(InputSeen(Norm, 8).Values, TVec{384});
    // No debug folder: the input is there, and empty.
    EXPECT_TRUE(InputSeen(Norm, 9).Present);
    EXPECT_EQ(InputSeen(Norm, 9).Rows * InputSeen(Norm, 9).Cols, 0);
    // 0 negative, 0.5 positive, not-a-number negative.
    EXPECT_EQ(a->GetCall(), (TMeltDetectorCallArray{mdcNegative, mdcPositive, mdcNegative, mdcPositive}));
    EXPECT_EQ(a->GetPremeltMinTemp(), 61);
    EXPECT_EQ(a->GetPremeltMaxTemp(), 63);
    EXPECT_EQ(a->GetPostmeltMinTemp(), 85);
    EXPECT_EQ(a->GetPostmeltMaxTemp(), 88);
    EXPECT_EQ(VectorOf(a->GetNormalizedTemps()), (TVec{70, 71, 72}));
    ASSERT_EQ(a->GetNormalizedFlors().Length(), 4);
    EXPECT_EQ(VectorOf(a->GetNormalizedFlors()[1]), (TVec{100, 60, 0}));
    EXPECT_EQ(VectorOf(a->GetNormalizedDFlors()[3]), (TVec{0, 0, 0}));
    // A window output of other than four values keeps the windows set.
    ScriptNormalisation({61, 63, 85});
    // Only this window is changed by hand. The other three still hold what the library answered
    // the first time, so the second calculation sends 1, 63, 85, 88: the windows read back become
    // the input of the next run unless they are set anew.
    a->SetPremeltMinTemp(1);
    ASSERT_TRUE(a->Calculate());
    EXPECT_EQ(a->GetPremeltMinTemp(), 1);
    EXPECT_EQ(a->GetPostmeltMaxTemp(), 88);
    EXPECT_EQ(InputSeen(Norm, 0).Values, (TVec{1, 63, 85, 88}));
    EXPECT_EQ(a->GetVersion(), "1.4.2-probe");
}

TEST_F(ScanBindingTest, TemperatureShiftPassesTheAxisAsAColumnTheLevelAndTheCalls) {
    ScriptShift();
    Intf<IScanTempShiftAlgorithm> a = Rtl::As<IScanTempShiftAlgorithm>(CreateAlgorithm("ScanTempShiftAlgorithm"));
    a->SetTemps(ArrayOf({70, 71, 72}));
    a->SetNormalizedFlors(MatrixOf({{100, 50, 0}, {100, 40, 0}}));
    a->SetShiftLevel(5.0);
    // A sample without a call is sent as -1, just as a negative one would be; the library is told
    // only whether a sample is positive or not.
    a->SetCall({mdcPositive, mdcNone});
    a->SetMaxSamples(96);
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    EXPECT_EQ(InputSeen(Shift, 0).Rows, 3);
    EXPECT_EQ(InputSeen(Shift, 0).Cols, 1);
    EXPECT_EQ(InputSeen(Shift, 1).Values, (TVec{100, 50, 0, 100, 40, 0}));
    EXPECT_EQ(InputSeen(Shift, 2).Values, TVec{5.0});
    EXPECT_EQ(InputSeen(Shift, 3).Values, (TVec{1, -1}));
    EXPECT_EQ(InputSeen(Shift, 4).Values, TVec{96});
    EXPECT_TRUE(InputSeen(Shift, 5).Present);
    EXPECT_EQ(VectorOf(a->GetShiftedTemps()), (TVec{70.5, 71.5}));
    // The second column of the answer, that is the second sample: its values are 80, 20 out of 90,
    // 10, 80, 20.
    EXPECT_EQ(VectorOf(a->GetShiftedFlors()[1]), (TVec{80, 20}));
    EXPECT_EQ(VectorOf(a->GetShiftedDFlors()[0]), (TVec{-1, -2}));
}

// Feeds the same scripted answer to each mode, so any difference in the results comes from the
// binding's choice of column, count and codes and not from the library.
TEST_F(ScanBindingTest, ScanningReadsItsGroupColumnCodesAndStandardsByMode) {
    struct TCase {
        GroupingModel::TgrStandardMode Mode;
        std::vector<std::int32_t> Groups, Standards;
        std::int32_t NumGroups;
    };
    // -3 is the "Negative" group's place, 0 the "Unknown" group's: 8 and 7, in the canonical mode 4 and 3.
    const TCase cases[] = {{smAutoGroup, {1, 8, 7}, {1, 2, 3}, 3},
                           {smUseInternal, {1, 8, 7}, {1, 2, 3}, 3},
                           {smCanonicalGroup, {2, 4, 3}, {3}, 2}};
    // Traced for the first sample set: the automatic and internal modes read column one, 1, -3, 0,
    // and give 1, 8, 7 with three groups. The canonical mode reads column two, 2, -3, 0, and gives
    // 2, 4, 3 with two groups. The codes 8 and 7 do not follow from the group count; groups 4 to 6
    // are simply not used here.
    for (const TCase& c : cases) {
        ScriptScanning();
        // A new algorithm for each mode, so no groups or standards of the previous mode can be
        // mistaken for this one's.
        Intf<IScanningAlgorithm> a = NewScanning(c.Mode);
        ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
        EXPECT_EQ(a->GetGroups(), c.Groups) << c.Mode;
        EXPECT_EQ(a->GetGroupStandards(), c.Standards) << c.Mode;
        EXPECT_EQ(a->GetNumGroups(), c.NumGroups) << c.Mode;
        EXPECT_EQ(a->GetScores(), (TVec{0.5, 0.6, 0.7}));
        // The preset 201 and three zeros whatever the mode; the sensitivity is the score factor.
        EXPECT_EQ(InputSeen(Scan, 8).Values, TVec{201.0});
        for (int zero : {9, 10, 11}) EXPECT_EQ(InputSeen(Scan, zero).Values, TVec{0.0}) << zero;
        EXPECT_EQ(InputSeen(Scan, 12).Values, TVec{0.3});
        EXPECT_EQ(InputSeen(Scan, 7).Values, (TVec{60, 90}));
        EXPECT_EQ(InputSeen(Scan, 2).Values, (TVec{1, -1, -1}));
        EXPECT_EQ(InputSeen(Scan, 1).Values, (TVec{100, 0, 90, 10, 80, 20}));
        // No standards: empty arrays, never missing ones.
        for (int empty : {3, 4, 5, 6}) {
            EXPECT_TRUE(InputSeen(Scan, empty).Present) << empty;
            EXPECT_EQ(InputSeen(Scan, empty).Rows * InputSeen(Scan, empty).Cols, 0) << empty;
        }
    }
    // Standards: one column each, groups and names.
    ScriptScanning();
    Intf<IScanningAlgorithm> a = NewScanning(smUseInternal);
    // Each standard brings its own axis, so the axes form a matrix with one row per standard here
    // and one column per standard at the library, in step with the curves, groups and names set
    // below.
    a->SetStdTemps(MatrixOf({{70, 71}, {70, 71}}));
    a->SetStdFluors(MatrixOf({{100, 0}, {80, 20}}));
    a->SetStdGroups({1, 2});
    a->SetStdNames({"WT", "HOM"});
    ASSERT_TRUE(a->Calculate());
    EXPECT_EQ(InputSeen(Scan, 4).Values, (TVec{100, 0, 80, 20}));
    EXPECT_EQ(InputSeen(Scan, 5).Values, (TVec{1, 2}));
    // The names travel as one text array with a row for each name, so WT and HOM give two rows,
    // whatever their lengths.
    EXPECT_EQ(InputSeen(Scan, 6).Rows, 2);
    EXPECT_TRUE(InputSeen(Scan, 6).IsText);
}

// The rule for the texts: with a line break the first part is the user message and the rest is the
// error message; without one the whole text is the error message and the user message stays empty.
// Texts that begin with Warning fail the calculation just as those that begin with Error do.
TEST_F(ScanBindingTest, LibraryTextsSplitIntoUserAndErrorMessagesAndLeaveTheOutputs) {
    struct TCase {
        TEntry Entry;
        int ErrorOutput;
        const char* Text;
        const char* User;
        const char* Error;
    };
    const TCase cases[] = {
        {Norm, 6, "Error 6001: Error occured in Scanning Normalization\r\nIncorrect input dimensions",
         "Error 6001: Error occured in Scanning Normalization", "Incorrect input dimensions"},
        {Norm, 6, "Warning 6003: All samples are called negative by Scanning Auto-Normalization", "",
         "Warning 6003: All samples are called negative by Scanning Auto-Normalization"},
        {Norm, 6, "Error 6007: All samples are negative; Can not normalize", "",
         "Error 6007: All samples are negative; Can not normalize"},
        {Shift, 3, "Error 6011: Error occured in Scanning Temperature Shift\r\nIncorrect input dimensions",
         "Error 6011: Error occured in Scanning Temperature Shift", "Incorrect input dimensions"},
        {Shift, 3, "Error 6012: Error occured in Scanning Temperature Shift\r\nIncorrect value of ShiftLevel",
         "Error 6012: Error occured in Scanning Temperature Shift", "Incorrect value of ShiftLevel"},
        {Shift, 3, "Error 6430: Matlab Error occured in Scanning Temperature Shift\r\nIndex exceeds matrix dimensions.",
         "Error 6430: Matlab Error occured in Scanning Temperature Shift", "Index exceeds matrix dimensions."},
        {Scan, 3, "Error 6021: Error occured in Scanning Grouping", "", "Error 6021: Error occured in Scanning Grouping"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // The scripts are written anew for each case, which also clears the message that the
        // previous case gave to one of the entries. The windows 1, 2, 3, 4 are the good outputs
        // that must survive the failure below.
        ScriptNormalisation({1, 2, 3, 4});
        ScriptShift();
        ScriptScanning();
        Intf<IScanNormalizeAlgorithm> norm = NewNormalisation();
        Intf<IScanTempShiftAlgorithm> shift =
            Rtl::As<IScanTempShiftAlgorithm>(CreateAlgorithm("ScanTempShiftAlgorithm"));
        shift->SetTemps(ArrayOf({70, 71}));
        shift->SetNormalizedFlors(MatrixOf({{1, 0}}));
        Intf<IScanningAlgorithm> scan = NewScanning(smAutoGroup);
        Intf<IEMAlgorithm> algorithms[] = {norm, shift, scan};
        // All three have to succeed once before the failure is scripted; otherwise there would be
        // no earlier outputs whose survival could be checked.
        for (Intf<IEMAlgorithm>& a : algorithms) ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
        ScriptText(c.Entry, c.ErrorOutput, c.Text);
        // The next answers differ from the first in every entry: windows of 9, an axis of one
        // point, all groups 5. A failing algorithm that read its outputs before looking at the
        // text would be caught by these values.
        Script(Norm, 3, {9, 9, 9, 9}, 1, 4);
        Script(Shift, 0, {1}, 1, 1);
        Script(Scan, 0, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 3, 4);
        // The entry's number is the index, which is why the array lists normalisation, shift and
        // scanning in the order of the enum.
        IEMAlgorithm* failing = algorithms[c.Entry].get();
        EXPECT_FALSE(failing->Calculate());
        EXPECT_EQ(failing->GetUserMessage(), c.User);
        EXPECT_EQ(failing->GetErrorMessage(), c.Error);
        // The failing one keeps the outputs of its last good calculation, whatever the library answered now.
        EXPECT_EQ(norm->GetPremeltMinTemp(), 1);
        EXPECT_EQ(VectorOf(shift->GetShiftedTemps()), (TVec{70.5, 71.5}));
        EXPECT_EQ(scan->GetGroups(), (std::vector<std::int32_t>{1, 8, 7}));
        // A failure must release the library lock as a success does, or the next calculation that
        // needs the lock would find it taken.
        EXPECT_TRUE(AnalysisKit::MatLabLockIsFree(Bridge.get()));
    }
}

// Runs without the binding fixture because it needs a bridge of its own, one that loses a chosen
// conversion. It therefore does its own resets of the bridge and the libraries at both ends.
TEST(ScanBindingMissingInput, AnInputWithoutArrayGivesTheTextAndNoLibraryCall) {
    using TnTest::TInputDroppingBridge;
    TnTest::TServiceHarness framework;
    ResetMathBridgeForTests();
    framework.Load("TnInputDroppingBridge");
    // A library call would raise: no such library.
    UseLibraries("TnScanProbeMissing");
    struct TCase {
        const char* Conversion;
        int At;
    };
    // The table relies on each of the three algorithms making every one of the five conversions.
    // An algorithm that stopped using one would have nothing dropped in that pass, would go on to
    // the missing library and throw, so its row would have to be limited to the others.
    const TCase cases[] = {{"FloatArrayToMxMatrix", 1}, {"FloatMatrixToMxMatrix", 1}, {"DoubleToPMxArray", 1},
                           {"FloatArrayToMxArray", 1}, {"StringToMxArray", 1}};
    Intf<IEMAlgorithm> algorithms[] = {Rtl::As<IEMAlgorithm>(CreateAlgorithm("ScanNormalizeAlgorithm")),
                                       Rtl::As<IEMAlgorithm>(CreateAlgorithm("ScanTempShiftAlgorithm")),
                                       Rtl::As<IEMAlgorithm>(CreateAlgorithm("ScanningAlgorithm"))};
    for (const TCase& c : cases)
        for (Intf<IEMAlgorithm>& a : algorithms) {
            // The dropping bridge is steered through static members, so each pass sets all of them
            // again and nothing of the previous pass is left.
            TInputDroppingBridge::Drop = c.Conversion;
            TInputDroppingBridge::DropAt = c.At;
            TInputDroppingBridge::Seen.clear();
            // Starts as true so that a calculation that throws, and so never assigns it, also
            // fails the check that follows.
            bool calculated = true;
            EXPECT_NO_THROW(calculated = a->Calculate()) << c.Conversion << " " << a->GetObject()->ClassName();
            EXPECT_FALSE(calculated);
            EXPECT_EQ(a->GetErrorMessage(), "Algorithm input not set.") << c.Conversion << " " << a->GetObject()->ClassName();
            EXPECT_EQ(a->GetUserMessage(), "");
        }
    // With nothing dropped the same algorithms get all their inputs and do reach for the library,
    // which throws. That proves the passes above stopped at the input check and not for some other
    // reason.
    TInputDroppingBridge::Drop.clear();
    for (Intf<IEMAlgorithm>& a : algorithms) EXPECT_THROW(a->Calculate(), EMatLabExpModel);
    UseLibraries("");
    ResetMathBridgeForTests();
}

// ---- the calculators on the analysis tests' experiment

using namespace AnalysisKit;
using namespace AnalysisModel;

class TScanKitMelt : public TEMBaseMeltAnalysis {
    TN_CLASS(TScanKitMelt, TEMBaseMeltAnalysis)
public:
    // The name has to match the identifier under which the sample class is registered below,
    // because the sample class is given by name and not by type.
    std::string GetSampleClass() override { return "ScanKitMeltSample"; }
};
class TScanKitMeltSample : public TMeltAnalysisSample {
    TN_CLASS(TScanKitMeltSample, TMeltAnalysisSample)
};
// Registration runs when the test program starts, before any fixture. The identifiers that follow
// are the names by which the schema, the fixture's SetUp and the sample class lookup find the two
// classes.
inline const Rtl::TClassRegistrar RegisterScanKitMelt(TScanKitMelt::StaticClass());
inline const Rtl::TClassRegistrar RegisterScanKitMeltSample(TScanKitMeltSample::StaticClass());
inline const TModelClassIdsRegistrar ScanKitIds({
    {"ScanKitMelt", "Kit Scan Melt", "Other", &TScanKitMelt::StaticClass()},
    {"ScanKitMeltSample", "Melt sample of the scanning tests", "Other", &TScanKitMeltSample::StaticClass()},
});

// A melt detector of the test that fails with a numbered text of two parts.
class TFailingDetector : public TEMAlgorithm, public IMeltDetectorAlgorithm {
    // The macros supply the reference counting and the algorithm interface from the base class, so
    // only the members of the detector interface have to be written out. The getters return empty
    // arrays, since no calculation of this class ever succeeds.
    TN_CLASS(TFailingDetector, TEMAlgorithm, IMeltDetectorAlgorithm)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    TMeltDetectorCallArray GetCall() override { return {}; }
    TtcDoubleArray GetNegDist() override { return {}; }
    TtcDoubleArray GetNegScore() override { return {}; }
    void SetTemps(const TtcFloatMatrix&) override {}
    void SetFluors(const TtcFloatMatrix&) override {}
    void SetSmoothTemps(const TtcDoubleArray&) override {}
    void SetSmoothFlors(const TtcFloatMatrix&) override {}
    void SetMeltNoise(const TtcDoubleArray&) override {}
    void SetChemistry(const std::string& value) override { Chemistry = value; }
    void SetMaxPossibleSamples(std::int32_t) override {}
    // Static, because the calculator creates the detector itself and the test never holds the
    // instance. The value stays after the object is gone and can be checked then.
    inline static std::string Chemistry;

protected:
    // Failing means leaving an error message, not throwing. The text has two parts, so the test
    // can see which of them the calculator passes on.
    void DoCalculate() override { SetErrorMessage("Error 9: Melt detection failed\r\nNo curves"); }
};
inline const Rtl::TClassRegistrar RegisterFailingDetector(TFailingDetector::StaticClass());

// The 1129 text's property, or "" when nothing was refused.
template <class F> std::string Refused(F change) {
    // Only calculator errors are caught here; any other exception leaves the function and fails
    // the test by itself.
    try {
        change();
    } catch (const ECalcException& e) {
        EXPECT_EQ(e.ErrorNo(), 1129);
        const std::string m = e.Message();
        const auto from = m.find('"');
        // Gives the text between the first two quotation marks, so a message that quotes \"Calls\"
        // yields Calls. Without a quotation mark the whole message is returned, which then shows
        // up in the failed comparison. With a single mark the length overflows and the rest of the
        // message is taken.
        return from == std::string::npos ? m : m.substr(from + 1, m.find('"', from + 1) - from - 1);
    }
    return {};
}

// The number and texts of the calculator error a calculation raised; 0 for none.
struct TRaised {
    std::int32_t Number = 0;
    std::string Message, User;
};
// Turns a calculator error into plain values, so a test can compare number and texts. Other
// exceptions pass through, which is why range errors are checked with a throw expectation instead.
// When nothing is raised the result has number 0 and empty texts.
template <class F> TRaised Raised(F calculate) {
    TRaised r;
    try {
        calculate();
    } catch (const ECalcException& e) {
        r = {e.ErrorNo(), e.Message(), e.UserMessage()};
        // A non-fatal check made on each caught error: whichever calculator raised it, the
        // severity has to be that of a warning.
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
    }
    return r;
}

// Adds an experiment with melt readings to the binding fixture, so the calculators run through the
// experiment's own manager. The helpers build on each other: a plate gives an analysis, its sorted
// and smoothed data feed the normalisation, that output feeds the shift, and the shift output
// feeds the difference curves and the grouping.
class ScanCalculatorTest : public ScanBindingTest {
protected:
    void SetUp() override {
        Core::setMainThread();
        // The schema and the experiment model are loaded before the base SetUp, and the services
        // are told that loading is over only after it, when the numeric bridge is registered as
        // well.
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        ScanBindingTest::SetUp();
        Framework.Manager->AfterLoad();
        // Makes the test's melt analysis available to the kit's experiment. The Melt helper looks
        // the type up by this identifier, so no analysis can be built before this step.
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("ScanKitMelt").get(),
                                                                "Kit Scan Melt", "AnlsKitExperiment", {});
    }
    void TearDown() override {
        // The experiments go first, while the analysis type they were built with is still
        // registered.
        Experiments.clear();
        // The real libraries keep arrays of their own; the bindings' clean-up is the binding tests' to check.
        Live = mclLiveArrayCount();
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("ScanKitMelt", "Kit Scan Melt");
        ScanBindingTest::TearDown();
    }
    // Evenly spaced with both ends included: from 65 to 95, 31 points lie 1 degree apart and 151
    // points 0.2 degrees. At least two points are needed, since a single one would divide zero by
    // zero.
    static TVec Axis(double from, double to, std::size_t points) {
        TVec T;
        for (std::size_t k = 0; k < points; ++k) T.push_back(from + (to - from) * static_cast<double>(k) / (points - 1));
        return T;
    }
    // A melt analysis over the curves.
    TScanKitMelt* Melt(const TVec& T, const std::vector<TVec>& curves) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        // The helper returns a bare pointer to the analysis. This reference to the experiment is
        // what keeps it valid, until TearDown empties the list.
        Experiments.push_back(root);
        WriteMeltReadings(e, T, curves);
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The two casts pick one path to the base interface, which the experiment reaches through
        // more than one parent.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("ScanKitMelt").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("ScanKitMelt").get(), setup.get());
        // The experiment built last becomes the one whose calculators the other helpers use. A
        // test that builds a second plate and returns to the first has to set this member back
        // itself.
        Experiment = e;
        return ObjectOf<TScanKitMelt>(a);
    }
    // A seeded plate of two genotypes whose transitions lie 2 degrees apart (odd wells higher).
    TScanKitMelt* Plate(std::size_t wells, std::size_t points = 151) {
        // The default of 151 points is used for most calculations by the real libraries; 31 points
        // are enough where the probe answers or only the inputs matter. The well number gives the
        // seed, so a plate of the same size has the same curves in every run.
        const TVec T = Axis(65, 95, points);
        std::vector<TVec> curves;
        for (std::size_t p = 0; p < wells; ++p)
            curves.push_back(TnTest::MeltModel::Curve({{p % 2 ? 81.0 : 79.0, 0.8, 1.0}}, T, unsigned(p + 1), 0.0005));
        return Melt(T, curves);
    }
    Intf<ICalculator> Calculator(const char* name) {
        // The calculators belong to the current experiment, so an analysis handed to the helpers
        // should come from that same experiment.
        return Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(static_cast<IEMExperiment*>(Experiment)))
            ->GetCalculatorMgr()
            ->GetCalculator(name);
    }
    Intf<ICalcInput> InputOf(TScanKitMelt* a, const char* calculator) {
        // The calculator makes an input of the type it needs and the analysis fills in what it
        // knows. What is particular to the step, such as calls, windows and upstream outputs, is
        // left to the caller; the first calculator test shows what is then reported as not set.
        Intf<ICalcInput> input = Calculator(calculator)->CreateInput();
        a->SetCalcInputs(input.get());
        return input;
    }
    // The smoothed curves of the analysis as gene scanning asks for them: 512 points, sensitivity 1.
    Intf<ISmoothOutput> Smoothed(TScanKitMelt* a) {
        // Only the three scanning libraries are replaced by the probe. Smoothing has its own
        // calculator, so the curves are calculated for real in the probe tests too.
        Intf<ICalcInput> input = InputOf(a, "MeltSmoothCalculator");
        Rtl::As<ISmoothInput>(input)->SetNumPoints(512);
        Rtl::As<ISmoothInput>(input)->SetSensitivity(1);
        return Rtl::As<ISmoothOutput>(Calculator("MeltSmoothCalculator")->Calculate(input.get()));
    }
    // A normalisation input over the analysis's positions, every call positive.
    Intf<ICalcInput> NormInput(TScanKitMelt* a, const char* calculator, const TVec& windows,
                               Intf<ISortMeltDataOutput> sorted = nullptr, Intf<ISmoothOutput> smoothed = nullptr) {
        Intf<ICalcInput> input = InputOf(a, calculator);
        Intf<IScanNormalizeInput> n = Rtl::As<IScanNormalizeInput>(input);
        const std::int32_t count = Rtl::As<IEMList>(a->GetSampleList())->GetCount();
        n->SetCalls(TMeltDetectorCallArray(static_cast<std::size_t>(count), mdcPositive));
        // The length is set before the positions are written, since they are filled in place
        // through the returned list. Index and position are the same here: sample i stands at
        // position i.
        n->SetPositionsLength(count);
        for (std::int32_t i = 0; i < count; ++i) n->GetPositions()[static_cast<std::size_t>(i)] = i;
        // Sorted and smoothed data are calculated on the spot unless given. A test that compares
        // inputs hands the same objects to each of them, so that only the value under test
        // differs.
        n->SetSortOutput(sorted ? sorted.get() : a->SortData().get());
        n->SetSmoothOutput(smoothed ? smoothed.get() : Smoothed(a).get());
        // Premelt minimum and maximum, then postmelt minimum and maximum. The vector is indexed
        // without a check, so it must have four values; zeros are real values that leave the
        // choice to the library.
        n->SetPremeltMinTemp(windows[0]);
        n->SetPremeltMaxTemp(windows[1]);
        n->SetPostmeltMinTemp(windows[2]);
        n->SetPostmeltMaxTemp(windows[3]);
        return input;
    }
    // Runs the calculator and asks its output for the wanted interface. Errors are not caught
    // here, so a caller can wrap the call in Raised.
    template <class O> Intf<O> Calculate(const char* calculator, ICalcInput* input) {
        return Rtl::As<O>(Calculator(calculator)->Calculate(input));
    }
    Intf<IScanTmShiftOutput> ShiftOf(TScanKitMelt* a, IScanNormalizeOutput* normalized, double level = 5.0) {
        Intf<ICalcInput> input = InputOf(a, "ScanTmShiftCalculator");
        Intf<IScanTmShiftInput> s = Rtl::As<IScanTmShiftInput>(input);
        s->SetNormalizedOutput(normalized);
        // One positive call for each normalised item, with or without data, so that calls and
        // curves keep the same length.
        s->SetCalls(TMeltDetectorCallArray(static_cast<std::size_t>(normalized->GetCount()), mdcPositive));
        s->SetTmShiftLevel(level);
        return Calculate<IScanTmShiftOutput>("ScanTmShiftCalculator", input.get());
    }
    // A shift output of the test: one item per curve at positions 0, 1, ...
    static Intf<IScanTmShiftOutput> ShiftOutput(const std::vector<TVec>& curves, const TVec& temps = {70, 71, 72}) {
        // Built by hand, so the difference and grouping tests know each value and need no library
        // for the steps before. The derivatives are all 1 and each item counts as having data,
        // even one whose curve is zero.
        Intf<TScanTmShiftOutput> out(Rtl::New<TScanTmShiftOutput>());
        for (std::size_t i = 0; i < curves.size(); ++i)
            out->AddData(curves[i], TVec(curves[i].size(), 1.0), temps, static_cast<std::int32_t>(i), true, "");
        return Rtl::As<IScanTmShiftOutput>(out);
    }
    Intf<ICalcInput> ScanningInput(TScanKitMelt* a, IScanTmShiftOutput* shifted, GroupingModel::TgrStandardMode mode,
                                   const std::vector<std::int32_t>& included,
                                   const std::vector<std::int32_t>& standards = {},
                                   const std::vector<std::int32_t>& groups = {}) {
        Intf<ICalcInput> input = InputOf(a, "ScanningCalculator");
        Intf<IScanningInput> s = Rtl::As<IScanningInput>(input);
        // The included and the standard locations are both indexes into the shift output; the
        // standards are not counted within the included list. Locations, groups and names of the
        // standards run in parallel and must have equal lengths.
        s->SetCalls(TMeltDetectorCallArray(static_cast<std::size_t>(shifted->GetCount()), mdcPositive));
        s->GetIncludedLocations() = included;
        s->SetKindOfStandard(mode);
        // Defaults for the hand-made curves. A caller with windows of its own sets both
        // temperatures again before it calculates.
        s->SetMinTemp(70);
        s->SetMaxTemp(90);
        s->SetSensitivity(0.3);
        s->GetStandardLocations() = standards;
        s->GetStandardGroups() = groups;
        for (std::size_t k = 0; k < standards.size(); ++k) s->GetStandardNames().push_back("Std " + std::to_string(k));
        s->SetTmShiftOutput(shifted);
        return input;
    }
    // A bare pointer to the newest experiment; the list below owns it.
    TKitExperiment* Experiment = nullptr;
    std::vector<Intf<IEMRoot>> Experiments;
};

// The texts are compared whole, so the order of the missing items and the separator, a line break
// followed by one space, are part of what is kept. A change of order inside a ready check breaks
// this test even when the same items are named.
TEST_F(ScanCalculatorTest, FreshInputsNameWhatIsNotSetOnALineEach) {
    TScanKitMelt* a = Plate(2, 31);
    struct TCase {
        const char* Calculator;
        const char* Reason;
    };
    const TCase cases[] = {
        {"ScanNormalizeCalculator",
         "Calls not set\r\n Smooth output not set\r\n Sort output not set\r\n Premelt Min Temp not set\r\n Premelt Max "
         "Temp not set\r\n Postmelt Min Temp not set\r\n Postmelt Max Temp not set"},
        {"ScanAutoNormalizeCalculator", "Calls not set\r\n Smooth output not set\r\n Sort output not set\r\n Premelt Min "
                                        "Temp not set\r\n Premelt Max Temp not set\r\n Postmelt Min Temp not set\r\n "
                                        "Postmelt Max Temp not set"},
        {"ScanTmShiftCalculator", "Normalized Output not set"},
        {"DifferenceCalculator", "Basis index not set\r\n No shifted data"},
        {"ScanningCalculator", "Calls not set\r\n No included samples\r\n Postmelt Max Temp not set\r\n Postmelt Min "
                               "Temp not set\r\n Sensitivity not set\r\n No shifted data"},
    };
    for (const TCase& c : cases) {
        // A new input for each calculator with only the analysis's own data set, so each remaining
        // requirement has to appear in the reason.
        Intf<ICalcInput> input = InputOf(a, c.Calculator);
        std::string reason;
        EXPECT_FALSE(Rtl::As<ICalcInputImpl>(input)->ReadyToCalculate(reason)) << c.Calculator;
        EXPECT_EQ(reason, c.Reason) << c.Calculator;
    }
    // The windows at 0 are set: the library chooses them.
    Intf<ICalcInput> norm = NormInput(a, "ScanNormalizeCalculator", {0, 0, 0, 0});
    std::string reason;
    EXPECT_TRUE(Rtl::As<ICalcInputImpl>(norm)->ReadyToCalculate(reason)) << reason;
    // A level of 0 is a level, one below 0 is not.
    Intf<ICalcInput> shift = InputOf(a, "ScanTmShiftCalculator");
    Intf<TScanNormalizeOutput> normalized(Rtl::New<TScanNormalizeOutput>());
    // Neither a shift level nor calls are set here, and the input is ready all the same: the level
    // has a usable starting value and lacking calls are not reported for this calculator.
    Rtl::As<IScanTmShiftInput>(shift)->SetNormalizedOutput(Rtl::As<IScanNormalizeOutput>(normalized).get());
    reason.clear();
    EXPECT_TRUE(Rtl::As<ICalcInputImpl>(shift)->ReadyToCalculate(reason)) << reason;
    Rtl::As<IScanTmShiftInput>(shift)->SetTmShiftLevel(-0.5);
    EXPECT_FALSE(Rtl::As<ICalcInputImpl>(shift)->ReadyToCalculate(reason));
    EXPECT_EQ(reason, "TM Shift Level not set");
    // Internal standards without standards: "No Standards set"; automatic grouping is ready.
    Intf<IScanTmShiftOutput> shifted = ShiftOutput({{1, 0, 0}, {2, 0, 0}});
    Intf<ICalcInput> internal = ScanningInput(a, shifted.get(), smUseInternal, {0, 1});
    // The reason still holds the text of the previous failure here. The exact match below shows
    // that the check replaces the text and does not append to it.
    EXPECT_FALSE(Rtl::As<ICalcInputImpl>(internal)->ReadyToCalculate(reason));
    EXPECT_EQ(reason, "No Standards set");
    Intf<ICalcInput> automatic = ScanningInput(a, shifted.get(), smAutoGroup, {0, 1});
    EXPECT_TRUE(Rtl::As<ICalcInputImpl>(automatic)->ReadyToCalculate(reason)) << reason;
    // External standards are refused by the setter with an assertion, so such an input never gets
    // as far as the ready check or a calculation.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>(
                  [&] { Rtl::As<IScanningInput>(automatic)->SetKindOfStandard(GroupingModel::smUseExternal); }),
              "Illegal Standard Mode in TScanningInput (impScanningCalculator)");
}

// Once calculated, an input describes its output and is locked. The test runs the whole chain on
// real libraries, then tries every setter listed and expects an error that names the property.
TEST_F(ScanCalculatorTest, ACalculatedInputRefusesEveryChangeNamingTheProperty) {
    UseLibraries("");
    TScanKitMelt* a = Plate(4);
    Intf<ICalcInput> norm = NormInput(a, "ScanNormalizeCalculator", {70, 72, 88, 90});
    Intf<IScanNormalizeOutput> normalized = Calculate<IScanNormalizeOutput>("ScanNormalizeCalculator", norm.get());
    Intf<IScanNormalizeInput> n = Rtl::As<IScanNormalizeInput>(norm);
    const std::pair<const char*, std::function<void()>> normChanges[] = {
        {"Calls", [&] { n->SetCalls({}); }},
        {"PositionsLength", [&] { n->SetPositionsLength(1); }},
        {"PremeltMinTemp", [&] { n->SetPremeltMinTemp(1); }},
        {"PremeltMaxTemp", [&] { n->SetPremeltMaxTemp(1); }},
        {"PostmeltMinTemp", [&] { n->SetPostmeltMinTemp(1); }},
        {"PostmeltMaxTemp", [&] { n->SetPostmeltMaxTemp(1); }},
        {"SmoothOutput", [&] { n->SetSmoothOutput(nullptr); }},
        {"SortOutput", [&] { n->SetSortOutput(nullptr); }},
    };
    for (const auto& [name, change] : normChanges) EXPECT_EQ(Refused(change), name);
    // The refused length of 1 has left the four positions alone. This and the checks of old values
    // below show that a setter refuses before it changes anything.
    EXPECT_EQ(n->GetPositions().size(), 4u);
    EXPECT_EQ(n->GetPremeltMinTemp(), 70);
    Intf<ICalcInput> shift = InputOf(a, "ScanTmShiftCalculator");
    Intf<IScanTmShiftInput> s = Rtl::As<IScanTmShiftInput>(shift);
    s->SetNormalizedOutput(normalized.get());
    s->SetCalls(TMeltDetectorCallArray(4, mdcPositive));
    s->SetTmShiftLevel(5);
    Intf<IScanTmShiftOutput> shifted = Calculate<IScanTmShiftOutput>("ScanTmShiftCalculator", shift.get());
    Intf<ICalcInput> difference = InputOf(a, "DifferenceCalculator");
    Intf<IDifferenceInput> d = Rtl::As<IDifferenceInput>(difference);
    d->SetBasisIndex(0);
    d->SetTmShiftOutput(shifted.get());
    // The output is of no interest; the calculation is run because it locks the input.
    Calculator("DifferenceCalculator")->Calculate(difference.get());
    Intf<ICalcInput> scanning = ScanningInput(a, shifted.get(), smAutoGroup, {0, 1, 2, 3});
    Calculator("ScanningCalculator")->Calculate(scanning.get());
    Intf<IScanningInput> g = Rtl::As<IScanningInput>(scanning);
    // The names are those in the message, not those of the setters: the kind of standard is
    // reported as StandardsType. Calls and TmShiftOutput each appear twice because two inputs have
    // such a property.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"Calls", [&] { s->SetCalls({}); }},
        {"NormalizedOutput", [&] { s->SetNormalizedOutput(nullptr); }},
        {"TmShiftLevel", [&] { s->SetTmShiftLevel(1); }},
        {"BasisIndex", [&] { d->SetBasisIndex(1); }},
        {"TmShiftOutput", [&] { d->SetTmShiftOutput(nullptr); }},
        {"Calls", [&] { g->SetCalls({}); }},
        {"StandardsType", [&] { g->SetKindOfStandard(smCanonicalGroup); }},
        {"MaxTemp", [&] { g->SetMaxTemp(1); }},
        {"MinTemp", [&] { g->SetMinTemp(1); }},
        {"Sensitivity", [&] { g->SetSensitivity(1); }},
        {"TmShiftOutput", [&] { g->SetTmShiftOutput(nullptr); }},
    };
    for (const auto& [name, change] : changes) EXPECT_EQ(Refused(change), name);
    EXPECT_EQ(s->GetTmShiftLevel(), 5);
    EXPECT_EQ(d->GetBasisIndex(), 0);
    EXPECT_EQ(g->GetKindOfStandard(), smAutoGroup);
}

// Checks two kinds of gap: first a position whose smoothed curve is lacking but for which the
// library still answers, then a position for which there are no results at all. Only the second
// ends up without data.
TEST_F(ScanCalculatorTest, NormalisationListsEveryPositionAndGivesTheLibrarysWindowsAndCalls) {
    TScanKitMelt* a = Plate(4, 31);
    // The library answers three of the four positions' curves; position 3 is missing from the smoothed data.
    Intf<ISmoothOutput> full = Smoothed(a);
    Intf<TSmoothOutput> partial(Rtl::New<TSmoothOutput>());
    for (std::int32_t p = 0; p < 3; ++p) {
        // The smoothed output keeps its data twice, as items by position and as whole matrices.
        // Both are filled for positions 0 to 2, so the two views agree that position 3 is lacking.
        partial->AddData(full->GetDiffMeltingCurves()[p], full->GetMeltingTemps(), full->GetMeltingCurves()[p], p, true);
        partial->Diff.push_back(full->GetDiffMeltingCurves()[p]);
        partial->Curves.push_back(full->GetMeltingCurves()[p]);
        // Gives 0.25, 0.5 and 0.75, which are easy to tell from the 0 that the calculator puts in
        // for the fourth position.
        partial->Noise.push_back(0.25 * (p + 1));
    }
    partial->Temps = full->GetMeltingTemps();
    // The last two values show the other negative case: 0 and -1 both come back as a negative
    // call, and only the 1s as positive.
    ScriptNormalisation({61, 63, 85, 88}, {1, 0, 1, -1});
    Intf<ICalcInput> input =
        NormInput(a, "ScanAutoNormalizeCalculator", {0, 0, 0, 0}, nullptr, Rtl::As<ISmoothOutput>(partial));
    Intf<IScanAutoNormalizeOutput> out = Calculate<IScanAutoNormalizeOutput>("ScanAutoNormalizeCalculator", input.get());
    // Windows 0 passed, the chosen ones returned.
    EXPECT_EQ(InputSeen(Norm, 0).Values, (TVec{0, 0, 0, 0}));
    EXPECT_EQ(out->GetPremeltMinTemp(), 61);
    EXPECT_EQ(out->GetPremeltMaxTemp(), 63);
    EXPECT_EQ(out->GetPostmeltMinTemp(), 85);
    EXPECT_EQ(out->GetPostmeltMaxTemp(), 88);
    // The raw curves of 31 points with their axis, the smoothed of 512; the missing position an empty (zero) one.
    EXPECT_EQ(InputSeen(Norm, 2).Rows, 31);
    EXPECT_EQ(InputSeen(Norm, 1).Rows, 31);
    EXPECT_EQ(InputSeen(Norm, 4).Rows, 512);
    EXPECT_EQ(InputSeen(Norm, 4).Cols, 4);
    const TVec smoothed = InputSeen(Norm, 4).Values;
    // The library has to get a column for every position, or its answers would shift against the
    // samples. Column 3 starts at value 1536 of 2048.
    EXPECT_TRUE(std::all_of(smoothed.begin() + 3 * 512, smoothed.end(), [](double v) { return v == 0; }));
    EXPECT_EQ(InputSeen(Norm, 6).Values, (TVec{0.25, 0.5, 0.75, 0.0}));
    ASSERT_EQ(out->GetCount(), 4);
    const TMeltDetectorCall calls[] = {mdcPositive, mdcNegative, mdcPositive, mdcNegative};
    for (std::int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(out->GetNormalizedData(k)->GetPosition(), k);
        // Data are present for position 3 as well, because the library returned four columns; what
        // counts is the answer, not whether the smoothed input was there.
        EXPECT_TRUE(out->GetNormalizedData(k)->GetHasData());
        EXPECT_EQ(out->GetNormalizedData(k)->GetCall(), calls[k]) << k;
        EXPECT_EQ(out->GetNormalizedData(k)->GetNormalizedMeltTemps(), (TVec{70, 71, 72}));
    }
    EXPECT_EQ(out->GetNormalizedData(2)->GetNormalizedMeltCurve(), (TVec{100, 70, 0}));
    // A listed position without results: no data, and negative in the automatic output.
    struct TAccess : TScanAutoNormalizeCalculator {
        using TScanAutoNormalizeCalculator::CreateOutput;
    };
    Intf<TScanNormalizeResults> results(Rtl::New<TScanNormalizeResults>());
    results->SetPositions({0, 2});
    results->SetNormalizedMeltCurves({{1, 2}, {3, 4}});
    results->SetNormalizedMeltTemps({70, 71});
    results->SetCalls({mdcPositive, mdcPositive});
    // The error is given by position, not by index into the results: position 2 is the second
    // result, and the text turns up at item 2.
    results->SetErrorInfo({2}, {"saturated"});
    auto* calculator = static_cast<TAccess*>(dynamic_cast<TScanAutoNormalizeCalculator*>(Calculator("ScanAutoNormalizeCalculator").get()));
    Intf<IScanAutoNormalizeOutput> listed = Rtl::As<IScanAutoNormalizeOutput>(
        calculator->CreateOutput(static_cast<ICalcResults*>(static_cast<TSampleResults*>(results.get()))));
    ASSERT_EQ(listed->GetCount(), 4);
    EXPECT_FALSE(listed->GetNormalizedData(1)->GetHasData());
    // Negative, not without a call, so a position that did not normalise is left out by whatever
    // goes by positive calls. The scan detector's output differs in this and says mdcNone.
    EXPECT_EQ(listed->GetNormalizedData(1)->GetCall(), mdcNegative);
    EXPECT_TRUE(listed->GetNormalizedData(1)->GetNormalizedMeltCurve().empty());
    EXPECT_EQ(listed->GetNormalizedData(2)->GetNormalizedMeltCurve(), (TVec{3, 4}));
    EXPECT_EQ(listed->GetNormalizedData(2)->GetError(), "saturated");
    EXPECT_EQ(listed->GetNormalizedData(0)->GetError(), "");
}

// Each step has its own error number: 7069 for both normalisations, 7070 for the shift and 7071
// for the grouping. The library's own number, such as 6001, stays inside the text, which is
// divided as the bindings divide it.
TEST_F(ScanCalculatorTest, LibraryTextsReachTheAnalysisAsCalculatorErrorsOfTheirNumbers) {
    TScanKitMelt* a = Plate(2, 31);
    ScriptNormalisation();
    // Has to follow the line above, which writes all outputs including the message and would wipe
    // the text again. The same order holds for the shift and the grouping below.
    ScriptText(Norm, 6, "Error 6001: Error occured in Scanning Normalization\r\nIncorrect input dimensions");
    Intf<ICalcInput> norm = NormInput(a, "ScanNormalizeCalculator", {70, 72, 88, 90});
    TRaised r = Raised([&] { Calculator("ScanNormalizeCalculator")->Calculate(norm.get()); });
    EXPECT_EQ(r.Number, 7069);
    EXPECT_EQ(r.Message, "Incorrect input dimensions");
    EXPECT_EQ(r.User, "Error 6001: Error occured in Scanning Normalization");
    ScriptText(Norm, 6, "Warning 6003: All samples are called negative by Scanning Auto-Normalization");
    Intf<ICalcInput> automatic = NormInput(a, "ScanAutoNormalizeCalculator", {0, 0, 0, 0});
    r = Raised([&] { Calculator("ScanAutoNormalizeCalculator")->Calculate(automatic.get()); });
    EXPECT_EQ(r.Number, 7069);
    EXPECT_EQ(r.Message, "Warning 6003: All samples are called negative by Scanning Auto-Normalization");
    EXPECT_EQ(r.User, "");
    ScriptShift();
    ScriptText(Shift, 3, "Error 6012: Error occured in Scanning Temperature Shift\r\nIncorrect value of ShiftLevel");
    Intf<TScanNormalizeOutput> normalized(Rtl::New<TScanNormalizeOutput>());
    // One hand-made curve of two points is enough, because the probe returns the scripted text and
    // does not look at the curve or the level.
    normalized->AddData({100, 0}, {70, 71}, {0, 0}, 0, true, "");
    r = Raised([&] { ShiftOf(a, Rtl::As<IScanNormalizeOutput>(normalized).get(), 120); });
    EXPECT_EQ(r.Number, 7070);
    EXPECT_EQ(r.Message, "Incorrect value of ShiftLevel");
    EXPECT_EQ(r.User, "Error 6012: Error occured in Scanning Temperature Shift");
    ScriptScanning();
    ScriptText(Scan, 3, "Error 6021: Error occured in Scanning Grouping\r\nToo few curves");
    Intf<ICalcInput> scanning = ScanningInput(a, ShiftOutput({{1, 0, 0}, {2, 0, 0}}).get(), smAutoGroup, {0, 1});
    r = Raised([&] { Calculator("ScanningCalculator")->Calculate(scanning.get()); });
    EXPECT_EQ(r.Number, 7071);
    EXPECT_EQ(r.Message, "Too few curves");
    EXPECT_EQ(r.User, "Error 6021: Error occured in Scanning Grouping");
}

// Decides when a stored result may be reused. Inputs are compared with a tolerance for each kind
// of value and upstream data by content, while outputs must agree exactly.
TEST_F(ScanCalculatorTest, InputsAreTheSameWithinTheirTolerancesAndOutputsOnlyExactly) {
    TScanKitMelt* a = Plate(3, 31);
    Intf<ISortMeltDataOutput> sorted = a->SortData();
    Intf<ISmoothOutput> smoothed = Smoothed(a);
    Intf<ICalcInput> first = NormInput(a, "ScanNormalizeCalculator", {72.0, 74, 88, 90}, sorted, smoothed);
    auto* one = dynamic_cast<TScanNormalizeInput*>(first.get());
    struct TCase {
        const char* What;
        double Window;
        bool OtherSort, Same;
    };
    // The window tolerance lies between 0.0004, which passes, and 0.002, which does not. Another
    // sorting does not count as a difference; only the smoothed data stand for the curves.
    const TCase cases[] = {{"equal", 72.0, false, true},
                           {"window 72.0004", 72.0004, false, true},
                           {"window 72.002", 72.002, false, false},
                           {"another sorting", 72.0, true, true}};
    for (const TCase& c : cases) {
        // An empty sort output, so it differs from the real one as much as it can.
        Intf<ISortMeltDataOutput> otherSort(static_cast<ISortMeltDataOutput*>(Rtl::New<TSortMeltDataOutput>()));
        Intf<ICalcInput> second =
            NormInput(a, "ScanNormalizeCalculator", {c.Window, 74, 88, 90}, c.OtherSort ? otherSort : sorted, smoothed);
        EXPECT_EQ(one->SameComputation(*dynamic_cast<TCalcInput*>(second.get())), c.Same) << c.What;
    }
    // One smoothed value off by more than the tolerance: not the same.
    Intf<TSmoothOutput> changed(Rtl::New<TSmoothOutput>());
    // A separate object with the same numbers. It has to count as equal, which shows that contents
    // are compared and not object identity.
    changed->Curves = smoothed->GetMeltingCurves();
    changed->Diff = smoothed->GetDiffMeltingCurves();
    changed->Temps = smoothed->GetMeltingTemps();
    changed->Noise = smoothed->GetMeltNoise();
    Intf<ICalcInput> same = NormInput(a, "ScanNormalizeCalculator", {72.0, 74, 88, 90}, sorted, Rtl::As<ISmoothOutput>(changed));
    EXPECT_TRUE(one->SameComputation(*dynamic_cast<TCalcInput*>(same.get())));
    // The input made above still refers to this object, so a change of a single value by one
    // percent reaches it without setting the output again.
    changed->Curves[1][100] *= 1.01;
    EXPECT_FALSE(one->SameComputation(*dynamic_cast<TCalcInput*>(same.get())));
    // Outputs: exact windows.
    Intf<TScanNormalizeOutput> o1(Rtl::New<TScanNormalizeOutput>()), o2(Rtl::New<TScanNormalizeOutput>());
    for (TScanNormalizeOutput* o : {o1.get(), o2.get()}) {
        o->AddData({100, 50, 0}, {70, 71, 72}, {1, 2, 3}, 0, true, "");
        o->SetPremeltMinTemp(72.0);
    }
    EXPECT_TRUE(o1->SameAs(Rtl::As<ICalcOutput>(o2).get()));
    // The same difference of 0.0004 that two inputs may have makes two outputs different.
    o2->SetPremeltMinTemp(72.0004);
    EXPECT_FALSE(o1->SameAs(Rtl::As<ICalcOutput>(o2).get()));
    // Shift levels 5.0 and 5.004 are the same, 5.01 not; the normalised outputs must be the same.
    auto shiftInput = [&](double level, TScanNormalizeOutput* normalized) {
        Intf<ICalcInput> input = InputOf(a, "ScanTmShiftCalculator");
        Rtl::As<IScanTmShiftInput>(input)->SetTmShiftLevel(level);
        Rtl::As<IScanTmShiftInput>(input)->SetNormalizedOutput(Rtl::As<IScanNormalizeOutput>(Intf<TScanNormalizeOutput>(normalized)).get());
        return input;
    };
    // Makes the second output equal to the first again. Left at 72.0004 it would make the shift
    // inputs differ by itself and the level could not be tested.
    o2->SetPremeltMinTemp(72.0);
    Intf<ICalcInput> s1 = shiftInput(5.0, o1.get());
    auto* shiftOne = dynamic_cast<TCalcInput*>(s1.get());
    // The level tolerance lies between 0.004 and 0.01. The two inputs hold different but equal
    // normalised outputs, so these are compared by content too.
    EXPECT_TRUE(shiftOne->SameComputation(*dynamic_cast<TCalcInput*>(shiftInput(5.004, o2.get()).get())));
    EXPECT_FALSE(shiftOne->SameComputation(*dynamic_cast<TCalcInput*>(shiftInput(5.01, o2.get()).get())));
    // Shift outputs differing in the shifted axis alone are not the same.
    EXPECT_TRUE(ShiftOutput({{1, 2, 3}})->SameAs(Rtl::As<ICalcOutput>(ShiftOutput({{1, 2, 3}})).get()));
    EXPECT_FALSE(ShiftOutput({{1, 2, 3}})->SameAs(Rtl::As<ICalcOutput>(ShiftOutput({{1, 2, 3}}, {70, 71, 73})).get()));
    // Scanning inputs: MaxTemp 90.0 and 90.05 the same, 90.1 not; any difference of the sensitivity differs.
    Intf<IScanTmShiftOutput> shifted = ShiftOutput({{1, 0, 0}, {2, 0, 0}});
    Intf<ICalcInput> g1 = ScanningInput(a, shifted.get(), smAutoGroup, {0, 1});
    auto* scanOne = dynamic_cast<TCalcInput*>(g1.get());
    // The temperature 90.05 is accepted and 90.1 is not. In doubles 90.1 minus 90 comes out
    // slightly below 0.1, so a limit of 0.1 tested with less-than would let the third case
    // through.
    const std::tuple<double, double, bool> scanCases[] = {
        {90.0, 0.3, true}, {90.05, 0.3, true}, {90.1, 0.3, false}, {90.0, 0.3000001, false}};
    for (const auto& [maxTemp, sensitivity, same] : scanCases) {
        Intf<ICalcInput> g2 = ScanningInput(a, shifted.get(), smAutoGroup, {0, 1});
        Rtl::As<IScanningInput>(g2)->SetMaxTemp(maxTemp);
        Rtl::As<IScanningInput>(g2)->SetSensitivity(sensitivity);
        EXPECT_EQ(scanOne->SameComputation(*dynamic_cast<TCalcInput*>(g2.get())), same) << maxTemp << " " << sensitivity;
    }
}

// Needs no library: the curves are subtracted point by point, base minus sample, on the axis of
// the shift output.
TEST_F(ScanCalculatorTest, DifferenceCurvesAreTheBaseCurveMinusEachSample) {
    TScanKitMelt* a = Plate(4, 31);
    // Position 3 of the subset has no shifted curve.
    Intf<IScanTmShiftOutput> shifted = ShiftOutput({{90, 60, 10}, {80, 55, 10}, {0, 0, 0}});
    // Each call makes a new input, because one that has been calculated no longer takes another
    // base or shift output.
    auto difference = [&](std::int32_t basis, IScanTmShiftOutput* from) {
        Intf<ICalcInput> input = InputOf(a, "DifferenceCalculator");
        Rtl::As<IDifferenceInput>(input)->SetBasisIndex(basis);
        Rtl::As<IDifferenceInput>(input)->SetTmShiftOutput(from);
        return Calculate<IDifferenceOutput>("DifferenceCalculator", input.get());
    };
    Intf<IDifferenceOutput> out = difference(0, shifted.get());
    // Four items from three shifted curves: the output lists the positions of the subset, so
    // position 3 appears without data.
    ASSERT_EQ(out->GetCount(), 4);
    EXPECT_EQ(out->GetDifferenceData(0)->GetDifferenceMeltCurve(), (TVec{0, 0, 0}));
    // 90 - 80, 60 - 55 and 10 - 10. The base curve against itself gives zeros, as item 0 shows.
    EXPECT_EQ(out->GetDifferenceData(1)->GetDifferenceMeltCurve(), (TVec{10, 5, 0}));
    // A zero curve stays zero, not the base curve.
    EXPECT_EQ(out->GetDifferenceData(2)->GetDifferenceMeltCurve(), (TVec{0, 0, 0}));
    EXPECT_EQ(out->GetDifferenceData(1)->GetDifferenceMeltTemps(), (TVec{70, 71, 72}));
    EXPECT_FALSE(out->GetDifferenceData(3)->GetHasData());
    EXPECT_EQ(out->GetDifferenceData(3)->GetPosition(), 3);
    EXPECT_TRUE(out->GetDifferenceData(3)->GetDifferenceMeltCurve().empty());
    // A base index outside the rows, or a base row shorter than a sample row, is a calculator error.
    EXPECT_NE(Raised([&] { difference(3, shifted.get()); }).Message.find("Basis index 3"), std::string::npos);
    Intf<IScanTmShiftOutput> uneven = ShiftOutput({{90, 60}, {80, 55, 10}});
    // The base has two points and the second curve three, so there is nothing to subtract from at
    // the last point.
    EXPECT_NE(Raised([&] { difference(0, uneven.get()); }).Message.find("base curve has 2 points"), std::string::npos);
    // The same input: equal indexes and the same shift output.
    Intf<ICalcInput> i1 = InputOf(a, "DifferenceCalculator"), i2 = InputOf(a, "DifferenceCalculator");
    for (ICalcInput* i : {i1.get(), i2.get()}) Rtl::As<IDifferenceInput>(Intf<ICalcInput>(i))->SetBasisIndex(1);
    auto* d1 = dynamic_cast<TCalcInput*>(i1.get());
    // Two inputs that both lack a shift output are not the same, even with equal base indexes.
    // Nothing to compare does not count as equal, so no result is reused for an incomplete input.
    EXPECT_FALSE(d1->SameComputation(*dynamic_cast<TCalcInput*>(i2.get()))) << "no shift output";
    Rtl::As<IDifferenceInput>(i1)->SetTmShiftOutput(shifted.get());
    Rtl::As<IDifferenceInput>(i2)->SetTmShiftOutput(ShiftOutput({{90, 60, 10}, {80, 55, 10}, {0, 0, 0}}).get());
    EXPECT_TRUE(d1->SameComputation(*dynamic_cast<TCalcInput*>(i2.get())));
}

TEST_F(ScanCalculatorTest, TheShiftKeepsTheSubsetsPositionsAndListsOneWithoutResults) {
    TScanKitMelt* a = Plate(3, 31);
    Intf<TScanNormalizeOutput> normalized(Rtl::New<TScanNormalizeOutput>());
    normalized->AddData({100, 50, 0}, {70, 71, 72}, {}, 0, true, "");
    // An item without data in the middle, so a calculator that skipped it would give the third
    // curve to the second position.
    normalized->AddData({}, {}, {}, 1, false, "");
    normalized->AddData({100, 40, 0}, {70, 71, 72}, {}, 2, true, "");
    ScriptShift();
    // Replaces the two columns written just before by three, one for each position; the answer
    // must be as wide as the input for the results to stay in step.
    Script(Shift, 1, {90, 10, 0, 0, 80, 20}, 2, 3);
    Intf<IScanTmShiftOutput> out = ShiftOf(a, Rtl::As<IScanNormalizeOutput>(normalized).get(), 0.0);
    // The axis from the first item; the item without data an empty row (zeros for the library).
    EXPECT_EQ(InputSeen(Shift, 0).Values, (TVec{70, 71, 72}));
    EXPECT_EQ(InputSeen(Shift, 1).Values, (TVec{100, 50, 0, 0, 0, 0, 100, 40, 0}));
    EXPECT_EQ(InputSeen(Shift, 2).Values, TVec{0.0});
    ASSERT_EQ(out->GetCount(), 3);
    EXPECT_EQ(out->GetShiftedData(2)->GetShiftedMeltCurve(), (TVec{80, 20}));
    EXPECT_EQ(out->GetShiftedData(2)->GetShiftedMeltTemps(), (TVec{70.5, 71.5}));
    // Results without a position: an item without data.
    struct TAccess : TScanTmShiftCalculator {
        using TScanTmShiftCalculator::CreateOutput;
    };
    // Results for positions 0 and 2 only. The second row belongs to position 2, so the values 3, 4
    // must appear at item 2 and not at item 1.
    Intf<TScanTmShiftResults> results(Rtl::New<TScanTmShiftResults>());
    results->SetPositions({0, 2});
    results->SetShiftedMeltCurves({{1, 2}, {3, 4}});
    auto* calculator = static_cast<TAccess*>(dynamic_cast<TScanTmShiftCalculator*>(Calculator("ScanTmShiftCalculator").get()));
    Intf<IScanTmShiftOutput> listed = Rtl::As<IScanTmShiftOutput>(
        calculator->CreateOutput(static_cast<ICalcResults*>(static_cast<TSampleResults*>(results.get()))));
    ASSERT_EQ(listed->GetCount(), 3);
    EXPECT_FALSE(listed->GetShiftedData(1)->GetHasData());
    EXPECT_TRUE(listed->GetShiftedData(1)->GetShiftedMeltCurve().empty());
    EXPECT_EQ(listed->GetShiftedData(2)->GetShiftedMeltCurve(), (TVec{3, 4}));
    // An empty normalised output gives an empty axis, which the library refuses.
    Intf<TScanNormalizeOutput> empty(Rtl::New<TScanNormalizeOutput>());
    // From here the real library answers, since the refusal of an empty axis is its own and the
    // probe would accept it.
    UseLibraries("");
    EXPECT_EQ(Raised([&] { ShiftOf(a, Rtl::As<IScanNormalizeOutput>(empty).get()); }).Message,
              "Incorrect input dimensions");
}

TEST_F(ScanCalculatorTest, ScanningNamesTheBestScoringStandardPerGroupAndMapsIndexesToPositions) {
    TScanKitMelt* a = Plate(6, 31);
    // The first value of each curve is its location plus one, so the library's input shows which
    // curves were picked: 6, 2, 3, 5 stand for the locations 5, 1, 2, 4.
    Intf<IScanTmShiftOutput> shifted = ShiftOutput({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}, {70, 71});
    // Included: locations 5, 1, 2, 4 (positions alike); standards at 1 and 2 (group 1) and 4 (group 2).
    Script(Scan, 0, {3, 1, 1, 2, 0, 0, 0, 0, 9, 9, 9, 9, 0.2, 0.7, 0.9, 0.4}, 4, 4);
    Script(Scan, 1, {3, 2, 0}, 1, 3);
    // The library counts from 1 and within the included samples, not in locations. An entry of 1
    // means the first included sample, which here is location 5.
    Script(Scan, 2, {1, 1, 1, 0, 0, 0}, 3, 2);
    ScriptText(Scan, 3, "");
    struct TCase {
        TVec Scores;
        std::vector<std::int32_t> Standards;
    };
    // 0.7 and 0.9 in group 1: the second; equal scores: the first. Group 3 has no standard: the library's entry.
    const TCase cases[] = {{{0.2, 0.7, 0.9, 0.4}, {2, 4, 5}}, {{0.2, 0.8, 0.8, 0.4}, {1, 4, 5}}};
    for (const TCase& c : cases) {
        Script(Scan, 0, {3, 1, 1, 2, 0, 0, 0, 0, 9, 9, 9, 9, c.Scores[0], c.Scores[1], c.Scores[2], c.Scores[3]}, 4, 4);
        Intf<ICalcInput> input = ScanningInput(a, shifted.get(), smUseInternal, {5, 1, 2, 4}, {1, 2, 4}, {1, 1, 2});
        Intf<IScanningOutput> out = Calculate<IScanningOutput>("ScanningCalculator", input.get());
        EXPECT_EQ(out->GetGroupStandards(), c.Standards);
        EXPECT_EQ(out->GetNumGroups(), 3);
        ASSERT_EQ(out->GetCount(), 4);
        const std::int32_t positions[] = {5, 1, 2, 4}, groups[] = {3, 1, 1, 2};
        for (std::int32_t k = 0; k < 4; ++k) {
            // The included order is kept as given, not sorted, so item 0 is position 5.
            EXPECT_EQ(out->GetScanningData(k)->GetPosition(), positions[k]);
            EXPECT_EQ(out->GetScanningData(k)->GetGroup(), groups[k]);
            EXPECT_EQ(out->GetScanningData(k)->GetScore(), c.Scores[static_cast<std::size_t>(k)]);
        }
        // Included curves in their order, the standards' curves and axes, their groups and names.
        EXPECT_EQ(InputSeen(Scan, 1).Values, (TVec{6, 0, 2, 0, 3, 0, 5, 0}));
        EXPECT_EQ(InputSeen(Scan, 4).Values, (TVec{2, 0, 3, 0, 5, 0}));
        EXPECT_EQ(InputSeen(Scan, 3).Values, (TVec{70, 71, 70, 71, 70, 71}));
        EXPECT_EQ(InputSeen(Scan, 5).Values, (TVec{1, 1, 2}));
        EXPECT_EQ(InputSeen(Scan, 6).Rows, 3);
    }
    // Standards in the "Negative" and "Unknown" places take no part; an entry that is no included index is -1.
    Script(Scan, 0, {8, 7, 1, 2, 0, 0, 0, 0, 9, 9, 9, 9, 0.9, 0.9, 0.1, 0.1}, 4, 4);
    Script(Scan, 2, {0, 9, 3, 0, 0, 0}, 3, 2);
    // The standards are entered with group 1, yet neither becomes the standard of group 1. What
    // counts is the group the library gave to the sample.
    Intf<ICalcInput> coded = ScanningInput(a, shifted.get(), smUseInternal, {5, 1, 2, 4}, {5, 1}, {1, 1});
    Intf<IScanningOutput> out = Calculate<IScanningOutput>("ScanningCalculator", coded.get());
    EXPECT_EQ(out->GetGroupStandards(), (std::vector<std::int32_t>{-1, -1, 2}));
    // Canonical: column 2 and one standard.
    ScriptScanning();
    Intf<ICalcInput> canonical = ScanningInput(a, shifted.get(), smCanonicalGroup, {0, 1, 2});
    out = Calculate<IScanningOutput>("ScanningCalculator", canonical.get());
    // The library's canonical entry is 3, the third included sample, which is location 2.
    EXPECT_EQ(out->GetGroupStandards(), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(out->GetNumGroups(), 2);
    EXPECT_EQ(out->GetScanningData(0)->GetGroup(), 2);
    EXPECT_EQ(out->GetScanningData(1)->GetGroup(), 4);
    EXPECT_EQ(out->GetScanningData(2)->GetGroup(), 3);
    // An included position without results: group -1 and no data.
    struct TAccess : TScanningCalculator {
        using TScanningCalculator::CreateOutput;
    };
    // The output lists the three locations of the canonical input calculated just above, as the
    // results alone name only two. Moving this block before that calculation would change what is
    // listed.
    Intf<TScanningResults> partial(Rtl::New<TScanningResults>());
    partial->SetPositions({0, 2});
    partial->SetGroup({1, 2});
    partial->SetScore({0.5, 0.25});
    partial->SetNumGroups(2);
    partial->SetGroupStandards({1, 3});
    auto* calculator = static_cast<TAccess*>(dynamic_cast<TScanningCalculator*>(Calculator("ScanningCalculator").get()));
    Intf<IScanningOutput> listed = Rtl::As<IScanningOutput>(
        calculator->CreateOutput(static_cast<ICalcResults*>(static_cast<TSampleResults*>(partial.get()))));
    ASSERT_EQ(listed->GetCount(), 3);
    EXPECT_EQ(listed->GetScanningData(1)->GetGroup(), -1);
    EXPECT_FALSE(listed->GetScanningData(1)->GetHasData());
    EXPECT_EQ(listed->GetScanningData(2)->GetGroup(), 2);
    EXPECT_EQ(listed->GetScanningData(2)->GetScore(), 0.25);
    // The entries 1 and 3 turn into the locations 0 and 2 in the same way as a library answer
    // does.
    EXPECT_EQ(listed->GetGroupStandards(), (std::vector<std::int32_t>{0, 2}));
    // A location outside the shift output is a range error.
    Intf<ICalcInput> outside = ScanningInput(a, shifted.get(), smAutoGroup, {0, 6});
    EXPECT_THROW(Calculator("ScanningCalculator")->Calculate(outside.get()), Rtl::ERangeError);
}

TEST_F(ScanCalculatorTest, TheScanDetectorCallsEveryWellWithSybrAndFailsWithoutData) {
    UseLibraries("");
    TScanKitMelt* a = Plate(6);
    // The two plates built further down each become the current experiment, so the first is
    // remembered to return to it.
    TKitExperiment* plate = Experiment;
    Intf<ICalcInput> input = InputOf(a, "ScanDetectCalculator");
    Intf<IScanDetectOutput> out = Calculate<IScanDetectOutput>("ScanDetectCalculator", input.get());
    ASSERT_EQ(out->GetCount(), 6);
    for (std::int32_t p = 0; p < 6; ++p) {
        Intf<ITMData> tm = Rtl::As<ITMData>(out->GetData(p));
        EXPECT_EQ(tm->GetCall(), mdcPositive) << p;
        // The detector step yields calls and smoothed curves but no melting temperatures, so a
        // positive well with a count of 0 is the expected outcome.
        EXPECT_EQ(tm->GetTMCount(), 0);
        EXPECT_EQ(out->GetData(p)->GetSmoothCurve().size(), 512u);
        EXPECT_EQ(out->GetData(p)->GetSmoothTemps().size(), 512u);
        EXPECT_EQ(tm->GetDiffMeltingTemps().size(), 512u);
    }
    // No readings: 7073.
    TScanKitMelt* bare = Melt(Axis(65, 95, 31), std::vector<TVec>(2, TVec(31, 0.0)));
    // Moves the analysis from program 0, with which it was set up, to one without readings. This
    // failure has a number of its own because it is found before any detector runs.
    bare->GetProgramInfo()->SetSelectedProgram(1);
    Intf<ICalcInput> none = InputOf(bare, "ScanDetectCalculator");
    const TRaised r = Raised([&] { Calculator("ScanDetectCalculator")->Calculate(none.get()); });
    EXPECT_EQ(r.Number, 7073);
    EXPECT_EQ(r.Message, "No Fluoresence and Temperature data");
    // A detector failure: 7072 with the detector's error message and no user message; "SYBR" asked for.
    {
        // The scope ends the exchange of the detector, so the calculation near the end of the test
        // gets the real one again.
        TAliasSwap swap(TFailingDetector::StaticClass(), "MeltDetectorAlgorithm");
        // The plate is built first, as an argument, and becomes the current experiment; the input
        // is then made by that experiment's calculator.
        Intf<ICalcInput> failing = InputOf(Plate(2, 31), "ScanDetectCalculator");
        const TRaised f = Raised([&] { Calculator("ScanDetectCalculator")->Calculate(failing.get()); });
        EXPECT_EQ(f.Number, 7072);
        // Only the second part of the detector's text is passed on. Unlike the scanning libraries'
        // errors, the first part does not become the user message.
        EXPECT_EQ(f.Message, "No curves");
        EXPECT_EQ(f.User, "");
        EXPECT_EQ(TFailingDetector::Chemistry, "SYBR");
    }
    // A subset position without results: call mdcNone and no data.
    Experiment = plate;
    struct TAccess : TScanDetectorCalculator {
        using TScanDetectorCalculator::CreateOutput;
    };
    Intf<TScanDetectResults> results(Rtl::New<TScanDetectResults>());
    results->SetPositions({0, 2});
    results->SetCalls({mdcPositive, mdcNegative});
    results->SetDiffMeltingCurves({{1, 2}, {3, 4}});
    results->SetDiffMeltingTemps({70, 71});
    results->SetSmoothCurves({{5, 6}, {7, 8}});
    results->SetSmoothTemps({70, 71});
    // The step below is given only results, so the list of positions has to come from the
    // calculator. Running it on the six wells first provides that list.
    Calculator("ScanDetectCalculator")->Calculate(InputOf(a, "ScanDetectCalculator").get());
    auto* calculator = static_cast<TAccess*>(dynamic_cast<TScanDetectorCalculator*>(Calculator("ScanDetectCalculator").get()));
    Intf<IScanDetectOutput> listed = Rtl::As<IScanDetectOutput>(
        calculator->CreateOutput(static_cast<ICalcResults*>(static_cast<TSampleResults*>(results.get()))));
    ASSERT_EQ(listed->GetCount(), 6);
    // A position without results has no call here, where the automatic normalisation would say
    // negative.
    EXPECT_EQ(Rtl::As<ITMData>(listed->GetData(1))->GetCall(), mdcNone);
    EXPECT_FALSE(Rtl::As<ITMData>(listed->GetData(1))->GetHasData());
    EXPECT_EQ(Rtl::As<ITMData>(listed->GetData(2))->GetCall(), mdcNegative);
    EXPECT_EQ(listed->GetData(2)->GetSmoothCurve(), (TVec{7, 8}));
}

TEST_F(ScanCalculatorTest, InputsAndResultsStreamTheirKeysAndLeaveOutWhatIsNotStored) {
    TScanKitMelt* a = Plate(2, 31);
    // Writes an object to text and reads it into a new one. The receiving objects start out fresh,
    // so any value found in them afterwards must have come through the text, which is returned for
    // further checks.
    auto roundTrip = [](IInterface* from, IInterface* into) {
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(from, false, true, false, 0);
        BaseStore::uZDXML::XMLStringToObject(xml, into, nullptr, true, false, true);
        return xml;
    };
    // Normalisation: the four windows; calls, positions and the upstream outputs are not streamed.
    Intf<ICalcInput> norm = NormInput(a, "ScanNormalizeCalculator", {71.5, 73, 88, 90.25});
    Intf<TScanNormalizeInput> normBack(Rtl::New<TScanNormalizeInput>());
    const std::string normXml = roundTrip(norm.get(), static_cast<IScanNormalizeInput*>(normBack.get()));
    EXPECT_NE(normXml.find("PostmeltMaxTemp"), std::string::npos) << normXml;
    EXPECT_EQ(normBack->GetPremeltMinTemp(), 71.5);
    EXPECT_EQ(normBack->GetPostmeltMaxTemp(), 90.25);
    // Calls and upstream outputs do not survive storing, so a normalisation input that has been
    // read back needs them set again before it can be calculated.
    EXPECT_TRUE(normBack->GetCalls().empty());
    EXPECT_FALSE(normBack->GetSmoothOutput());
    Intf<TScanNormalizeResults> results(Rtl::New<TScanNormalizeResults>());
    results->SetPositions({0, 1});
    results->SetNormalizedMeltCurves({{100, 50.125, 0}, {100, 40, 0}});
    results->SetNormalizedMeltTemps({70, 71, 72});
    results->SetNormalizedDCurves({{1, 2, 3}, {4, 5, 6}});
    results->SetCalls({mdcPositive, mdcNegative});
    results->SetPremeltMaxTemp(73.5);
    Intf<TScanNormalizeResults> resultsBack(Rtl::New<TScanNormalizeResults>());
    roundTrip(static_cast<IScanNormalizeResults*>(results.get()), static_cast<IScanNormalizeResults*>(resultsBack.get()));
    EXPECT_EQ(resultsBack->GetNormalizedMeltCurves(), results->GetNormalizedMeltCurves());
    EXPECT_EQ(resultsBack->GetNormalizedMeltTemps(), (TVec{70, 71, 72}));
    EXPECT_EQ(resultsBack->GetPremeltMaxTemp(), 73.5);
    EXPECT_EQ(resultsBack->GetPositions(), (TPositions{0, 1}));
    // The derivatives and the calls were filled above and come back empty: they are left out on
    // purpose, and code that reads stored results must not count on them.
    EXPECT_TRUE(resultsBack->GetNormalizedDCurves().empty());
    EXPECT_TRUE(resultsBack->GetCalls().empty());
    // Temperature shift: the level and the normalised output as an object of its own.
    Intf<TScanNormalizeOutput> normalized(Rtl::New<TScanNormalizeOutput>());
    normalized->AddData({100, 0}, {70, 71}, {0, 0}, 0, true, "");
    Intf<ICalcInput> shift = InputOf(a, "ScanTmShiftCalculator");
    Rtl::As<IScanTmShiftInput>(shift)->SetTmShiftLevel(12.5);
    Rtl::As<IScanTmShiftInput>(shift)->SetNormalizedOutput(Rtl::As<IScanNormalizeOutput>(normalized).get());
    Intf<TScanTmShiftInput> shiftBack(Rtl::New<TScanTmShiftInput>());
    roundTrip(shift.get(), static_cast<IScanTmShiftInput*>(shiftBack.get()));
    EXPECT_EQ(shiftBack->GetTmShiftLevel(), 12.5);
    // Here the upstream output is stored along with the level, unlike in the normalisation input,
    // which leaves its upstream data out.
    ASSERT_TRUE(shiftBack->GetNormalizedOutput());
    Intf<TScanTmShiftResults> shifted(Rtl::New<TScanTmShiftResults>()), shiftedBack(Rtl::New<TScanTmShiftResults>());
    shifted->SetShiftedMeltCurves({{90, 10}});
    shifted->SetShiftedDCurves({{1, 1}});
    shifted->SetShiftedMeltTemps({70.5, 71.5});
    roundTrip(static_cast<IScanTmShiftResults*>(shifted.get()), static_cast<IScanTmShiftResults*>(shiftedBack.get()));
    EXPECT_EQ(shiftedBack->GetShiftedMeltCurves(), (TScanMatrix{{90, 10}}));
    EXPECT_EQ(shiftedBack->GetShiftedMeltTemps(), (TVec{70.5, 71.5}));
    EXPECT_TRUE(shiftedBack->GetShiftedDCurves().empty());
    // Difference curves: the base index; the results' curves and axis.
    Intf<ICalcInput> difference = InputOf(a, "DifferenceCalculator");
    // The index is not checked when it is set; 7 is beyond the plate's two wells and is stored as
    // it is. Only a calculation compares it with the rows.
    Rtl::As<IDifferenceInput>(difference)->SetBasisIndex(7);
    Intf<TDifferenceInput> differenceBack(Rtl::New<TDifferenceInput>());
    roundTrip(difference.get(), static_cast<IDifferenceInput*>(differenceBack.get()));
    EXPECT_EQ(differenceBack->GetBasisIndex(), 7);
    Intf<TDifferenceResults> d(Rtl::New<TDifferenceResults>()), dBack(Rtl::New<TDifferenceResults>());
    d->SetDifferenceMeltCurves({{10, 5, 0}});
    d->SetDifferenceMeltTemps({70, 71, 72});
    roundTrip(static_cast<IDifferenceResults*>(d.get()), static_cast<IDifferenceResults*>(dBack.get()));
    EXPECT_EQ(dBack->GetDifferenceMeltCurves(), (TScanMatrix{{10, 5, 0}}));
    EXPECT_EQ(dBack->GetDifferenceMeltTemps(), (TVec{70, 71, 72}));
    // The schema knows the streamed classes.
    for (const char* id : {"ScanNormalizeInput", "ScanNormalizeResults", "ScanTmShiftInput", "ScanTmShiftResults",
                           "DifferenceInput", "DifferenceResults", "ScanningInput", "ScanningResults", "ScanDetectResults"})
        EXPECT_TRUE(Schema()->FindObjectClass(id)) << id;
    EXPECT_EQ(Schema()->FindObjectClass("ScanNormalizeInput")->GetDescription(), "Scanning Normalization Calculator Input");
}

// ---- the real libraries end to end

// Normalised (automatic windows), shifted at level 5 and grouped automatically between the windows found.
struct TChain {
    // The automatic calculator's output, kept for its windows and calls. The shift was made from
    // the manual calculator's output, which is not handed out.
    Intf<IScanAutoNormalizeOutput> Normalized;
    Intf<IScanTmShiftOutput> Shifted;
    Intf<IScanningOutput> Grouped;
};

// Runs the complete chain on the real libraries. The base SetUp still needs the probe to be
// present, since it checks for it before the switch.
class ScanLibraryTest : public ScanCalculatorTest {
protected:
    void SetUp() override {
        ScanCalculatorTest::SetUp();
        // Must come after the base SetUp, which points the bindings at the probe.
        UseLibraries("");
    }
    // Runs automatic normalisation, manual normalisation, shift and grouping in this order, each
    // on the result of the one before. The inputs are local; the outputs returned are held by
    // reference and stay valid.
    TChain Chain(TScanKitMelt* a) {
        TChain c;
        // Four zeros ask the library to find the windows itself.
        Intf<ICalcInput> norm = NormInput(a, "ScanAutoNormalizeCalculator", {0, 0, 0, 0});
        c.Normalized = Calculate<IScanAutoNormalizeOutput>("ScanAutoNormalizeCalculator", norm.get());
        // The manual calculator on the windows found, as the analysis runs it.
        Intf<ICalcInput> manual = NormInput(a, "ScanNormalizeCalculator",
                                            {c.Normalized->GetPremeltMinTemp(), c.Normalized->GetPremeltMaxTemp(),
                                             c.Normalized->GetPostmeltMinTemp(), c.Normalized->GetPostmeltMaxTemp()});
        Intf<IScanNormalizeOutput> normalized = Calculate<IScanNormalizeOutput>("ScanNormalizeCalculator", manual.get());
        c.Shifted = ShiftOf(a, normalized.get());
        // Includes every item of the shift output in order, so in the grouping an item's index,
        // its location and its position are the same number.
        std::vector<std::int32_t> included(static_cast<std::size_t>(c.Shifted->GetCount()));
        for (std::size_t i = 0; i < included.size(); ++i) included[i] = static_cast<std::int32_t>(i);
        Intf<ICalcInput> scanning = ScanningInput(a, c.Shifted.get(), smAutoGroup, included);
        // Replaces the fixed 70 to 90 degrees of the helper by the span from the start of the
        // premelt window to the end of the postmelt window, which suits any set of curves.
        Rtl::As<IScanningInput>(scanning)->SetMinTemp(c.Normalized->GetPremeltMinTemp());
        Rtl::As<IScanningInput>(scanning)->SetMaxTemp(c.Normalized->GetPostmeltMaxTemp());
        c.Grouped = Calculate<IScanningOutput>("ScanningCalculator", scanning.get());
        return c;
    }
};

TEST_F(ScanLibraryTest, TheSyntheticPlateFallsIntoItsTwoGenotypesWithAStandardEach) {
    TScanKitMelt* a = Plate(16);
    const TChain c = Chain(a);
    EXPECT_GT(c.Normalized->GetPremeltMinTemp(), 65);
    EXPECT_LT(c.Normalized->GetPremeltMaxTemp(), c.Normalized->GetPostmeltMinTemp());
    for (std::int32_t p = 0; p < 16; ++p) EXPECT_EQ(c.Normalized->GetNormalizedData(p)->GetCall(), mdcPositive) << p;
    ASSERT_EQ(c.Grouped->GetCount(), 16);
    EXPECT_EQ(c.Grouped->GetNumGroups(), 2);
    // Each well is compared with well 0 or well 1 by parity, since even wells melt at 79 degrees
    // and odd ones at 81. Which number a genotype gets is left open.
    for (std::int32_t p = 2; p < 16; ++p)
        EXPECT_EQ(c.Grouped->GetScanningData(p)->GetGroup(), c.Grouped->GetScanningData(p % 2)->GetGroup()) << p;
    // Needed beside the loop, which would also pass if all wells fell into a single group.
    EXPECT_NE(c.Grouped->GetScanningData(0)->GetGroup(), c.Grouped->GetScanningData(1)->GetGroup());
    // Each group's standard is one of its own samples.
    const std::vector<std::int32_t> standards = c.Grouped->GetGroupStandards();
    ASSERT_EQ(standards.size(), 2u);
    for (std::size_t g = 0; g < 2; ++g) {
        // A group without a standard could be listed as -1, so this has to hold before the value
        // is used as an index.
        ASSERT_GE(standards[g], 0);
        // Groups are numbered from 1 while the list starts at 0, so entry g belongs to group g +
        // 1.
        EXPECT_EQ(c.Grouped->GetScanningData(standards[g])->GetGroup(), static_cast<std::int32_t>(g + 1));
    }
}

TEST_F(ScanLibraryTest, PublicMeltsGetAutomaticWindowsEveryWellPositiveAndC316ItsReplicatesInOneGroup) {
    // C317 is read from 70 degrees, where a melt program over its transition reads it: from 50 its long flat start
    // reads as background. Every well of the three sets is called positive; C316's replicates fall into one group.
    for (const auto& [name, from] : {std::pair<const char*, double>{"C316.melt.hr.tsv", 0.0},
                                     {"C317.melt.hr.tsv", 70.0},
                                     {"VIMCFX96_meltcurve.tsv", 0.0}}) {
        const std::string file = TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name);
        SCOPED_TRACE(name);
        TnTest::TMeltCurves set = TnTest::ReadMeltCurves(file);
        // The index of the first reading at or above the limit. A limit of 0 keeps the whole of
        // the curves; if no reading reached the limit, everything would be cut.
        const auto first = static_cast<std::size_t>(
            std::find_if(set.T.begin(), set.T.end(), [&](double t) { return t >= from; }) - set.T.begin());
        // The axis and each curve lose the same number of leading readings, or the values would no
        // longer stand at their temperatures.
        set.T.erase(set.T.begin(), set.T.begin() + static_cast<std::ptrdiff_t>(first));
        for (auto& curve : set.Wells.Curves) curve.erase(curve.begin(), curve.begin() + static_cast<std::ptrdiff_t>(first));
        // Each set becomes an experiment of its own and the current one, so the chain below uses
        // the right calculators. The earlier ones live on until TearDown.
        TScanKitMelt* a = Melt(set.T, set.Wells.Curves);
        const TChain c = Chain(a);
        const auto K = static_cast<std::int32_t>(set.Wells.Curves.size());
        // Windows found inside the axis, in increasing order.
        const double windows[] = {c.Normalized->GetPremeltMinTemp(), c.Normalized->GetPremeltMaxTemp(),
                                  c.Normalized->GetPostmeltMinTemp(), c.Normalized->GetPostmeltMaxTemp()};
        EXPECT_GT(windows[0], set.T.front());
        // Equal neighbours would pass; the test asks for an order of the windows, not for a gap
        // between them.
        EXPECT_TRUE(std::is_sorted(std::begin(windows), std::end(windows)));
        EXPECT_LT(windows[3], set.T.back());
        ASSERT_EQ(c.Normalized->GetCount(), K);
        ASSERT_EQ(c.Grouped->GetCount(), K);
        // Every well of every set normalises.
        for (std::int32_t p = 0; p < K; ++p)
            EXPECT_EQ(c.Normalized->GetNormalizedData(p)->GetCall(), mdcPositive) << set.Wells.Wells[static_cast<std::size_t>(p)];
        // The number of groups is checked for the replicates alone. For the other two sets the
        // chain has to run through and call each well positive, with no claim about how they fall
        // into groups.
        if (std::string(name) != "C316.melt.hr.tsv") continue;
        std::set<std::int32_t> groups;
        for (std::int32_t p = 0; p < K; ++p) groups.insert(c.Grouped->GetScanningData(p)->GetGroup());
        EXPECT_EQ(groups.size(), 1u);
        EXPECT_EQ(c.Grouped->GetNumGroups(), 1);
    }
}

} // namespace ScanningTests
