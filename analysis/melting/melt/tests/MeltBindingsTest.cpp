// The melt algorithm bindings (Tm calling, melt presence, melt-curve validation): on a probe library of the
// tests' own with the three entries, what each entry is given and how its answers come back (shoulders,
// calls, an error text, sample indexes), a missing library or entry, one library object per process and one
// call at a time; and on the real libraries, each binding answering as a direct call of its library on the
// same inputs (the peak model and the public melt curves). Every test ends with as many live arrays as it
// began with.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/melt/DLLMeltCurveValidate.h"
#include "analysis/melting/melt/DLLMeltDetectorAlgorithm.h"
#include "analysis/melting/melt/DLLTmCallingAlgorithm.h"
#include "analysis/melting/melt/intMeltCurveValidate.h"
#include "analysis/melting/melt/intMeltDetectorAlgorithm.h"
#include "analysis/melting/melt/intTmCallingAlgorithm.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "platform/mx/mx.h"
#include "foundation/testsupport/DynArrays.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace MeltBindingsTests {

using namespace BaseModel;
using namespace BaseRuntime;
using MeltModel::mdcNegative;
using MeltModel::mdcPositive;
using MeltModel::mdcWeaklyPositive;
using MeltModel::TMeltDetectorCall;
using MeltModel::TMeltDetectorCallArray;
using TVec = std::vector<double>;

// ---- plain values to and from the model's arrays

using TnTest::ArrayOf;
using TnTest::IntsOf;
using TnTest::MatrixOf;
using TnTest::VectorOf;
// Turns the calls into plain ints, so that a comparison with a literal list prints numbers when it
// fails. The tests rely on mdcPositive being 0, mdcNegative 1 and mdcWeaklyPositive 2, the same
// numbers that go to the libraries.
std::vector<int> CallsOf(const TMeltDetectorCallArray& a) {
    std::vector<int> r;
    for (TMeltDetectorCall c : a)
        r.push_back(static_cast<int>(c));
    return r;
}
TMeltDetectorCallArray CallArray(std::initializer_list<TMeltDetectorCall> calls) {
    return TMeltDetectorCallArray(calls);
}

// ---- the probe library

const std::string Probe = "TnMeltBindProbe";

// F is the caller's word for the signature: the probe's functions are found by name, so a changed
// parameter list in the probe must be changed by hand at each use here.
template <class F> F ProbeFn(const char* name) { return TnTest::ProbeFunction<F>(Probe, name); }

// These numbers cross to the probe as plain ints and pick the entry whose script or inputs are
// meant, so they must agree with the probe's own numbering.
enum TEntryNo { enTmCalling = 0, enMeltDetector = 1, enCurveValidate = 2 };

// Output k of an entry's next answer: values of the given dimensions, or a text.
void Script(TEntryNo entry, int k, const TVec& values, std::vector<mwSize> dims) {
    using F = void (*)(int, int, const double*, int, const mwSize*, int, const char*);
    // A null text as the last argument marks a numeric output. The values are laid out by columns,
    // first dimension fastest, so {5, 2, 3} needs 30 values with the pages next to each other.
    ProbeFn<F>("TnMeltBindProbeScript")(entry, k, values.data(), static_cast<int>(values.size()), dims.data(),
                                        static_cast<int>(dims.size()), nullptr);
}
void ScriptText(TEntryNo entry, int k, const std::string& text) {
    using F = void (*)(int, int, const double*, int, const mwSize*, int, const char*);
    // A text output carries no values, so the dimensions given are 0 x 0; the characters alone
    // make the answer.
    const mwSize none[2] = {0, 0};
    ProbeFn<F>("TnMeltBindProbeScript")(entry, k, nullptr, 0, none, 2, text.c_str());
}

struct TInputSeen {
    bool Present = false, IsText = false;
    // The size starts at -1 x -1, which no array can have. An input that was never seen therefore
    // matches neither an expected shape nor the check for an empty array, since -1 * -1 is 1 and
    // not 0.
    double Rows = -1, Cols = -1;
    std::string Text;
    TVec Values;
};
// Reads back what an entry was given as input i, counted from zero. The probe fills four head
// numbers (present, rows, columns, is text), the text and the values; a negative count means there
// is nothing to report and leaves the defaults, with Present false.
TInputSeen InputSeen(TEntryNo entry, int i) {
    using F = int (*)(int, int, double*, char*, int, double*, int);
    double head[4] = {};
    char text[512] = {};
    TVec values(4096);
    const int n = ProbeFn<F>("TnMeltBindProbeInput")(entry, i, head, text, 512, values.data(), 4096);
    TInputSeen s;
    if (n < 0) return s;
    s.Present = head[0] != 0;
    s.Rows = head[1];
    s.Cols = head[2];
    s.IsText = head[3] != 0;
    s.Text = text;
    // The count may exceed the room offered, so it is cut to the 4096 values that the buffer
    // holds; a larger input would come back with its first 4096 values and its full Rows and Cols.
    values.resize(static_cast<std::size_t>(std::min(n, 4096)));
    s.Values = values;
    return s;
}
// Running totals kept by the probe. They are not set back between tests, so a test takes them
// before and after its work and checks the difference.
struct TCounts {
    int Calls = 0, Overlaps = 0, Starts = 0;
};
TCounts ProbeCounts() {
    TCounts c;
    ProbeFn<void (*)(int*, int*, int*)>("TnMeltBindProbeCounts")(&c.Calls, &c.Overlaps, &c.Starts);
    return c;
}

// ---- the fixture: the matrix bridge as a package, the bindings on the probe library

void UseLibraries(const std::string& tmCaller, const std::string& presence, const std::string& curveCheck) {
    // Each binding is reset before it gets its new file name, so that whatever it had bound is let
    // go and the next use binds the library named here. Nothing is loaded by this function itself;
    // a wrong name shows at the first use.
    MeltModel::TTMCallingDLL::ResetForTests();
    MeltModel::TTMCallingDLL::SetFileNameForTests(tmCaller);
    MeltModel::TMeltDetectorDLL::ResetForTests();
    MeltModel::TMeltDetectorDLL::SetFileNameForTests(presence);
    MeltModel::TMeltCurveValidateDLL::ResetForTests();
    MeltModel::TMeltCurveValidateDLL::SetFileNameForTests(curveCheck);
}
void UseProbe() {
    UseLibraries(Probe, Probe, Probe);
}
void UseRealLibraries() {
    // These are the names TearDown puts back, so that a test which ran on the probe does not leave
    // the probe's name behind for tests that follow in the same process.
    UseLibraries("TmCaller1", "MeltPresence1", "MeltCurveCheck1");
}

class MeltBindingTest : public ::testing::Test {
protected:
    // Builds the surroundings in a fixed order: a fresh bridge, then the probe bindings, and last
    // the count of live arrays, so that whatever the set-up itself creates is not taken for a leak
    // of the test.
    void SetUp() override {
        ResetMathBridgeForTests();
        // Packages are switched on just while the bridge is fetched, so that MatLabService is
        // resolved through its registered package; they are off again before the test body runs.
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        // Looked up as a bare pointer, just to see whether the probe is there. A failed ASSERT in
        // SetUp keeps the test body from running, so no test calls through a null function.
        ASSERT_TRUE(ProbeFn<void*>("TnMeltBindProbeScript")) << "the probe library beside the tests";
        UseProbe();
        Live = mclLiveArrayCount();
    }
    void TearDown() override {
        // The count comes before the libraries are changed: a library's start makes arrays that
        // live until it stops, so resetting the bindings first could shift the number and blur the
        // comparison.
        EXPECT_EQ(mclLiveArrayCount(), Live) << "arrays left alive";
        UseRealLibraries();
        // The fixture's own reference is given up before the bridge is reset, so that it does not
        // hold on to the old bridge past the reset.
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // The real libraries bound and started (a library's start makes arrays of its own that live until it
    // stops), then the count taken.
    void UseRealLibrariesStarted() {
        UseRealLibraries();
        // Binding() is called for its effect: the first call loads and starts the library. Without
        // these three calls the start would fall inside the test and its lasting arrays would look
        // like a leak.
        MeltModel::TTMCallingDLL::Binding();
        MeltModel::TMeltDetectorDLL::Binding();
        MeltModel::TMeltCurveValidateDLL::Binding();
        // Replaces the count taken in SetUp, which was made before the real libraries had started.
        Live = mclLiveArrayCount();
    }
    TnTest::TServiceHarness Framework;
    Rtl::Intf<IMatLabService> Bridge;
    // The number TearDown must find again. A test that starts libraries with lasting arrays of
    // their own has to take it anew.
    long Live = 0;
};

Rtl::Intf<MeltModel::ITmCallingAlgorithm> NewTmCalling() {
    // The object is made from its name and then asked for the interface, so these tests also fail
    // if the name is no longer known to CreateAlgorithm or the class drops the interface.
    return Rtl::As<MeltModel::ITmCallingAlgorithm>(CreateAlgorithm("TmCallingAlgorithm"));
}
Rtl::Intf<MeltModel::IMeltDetectorAlgorithm> NewMeltDetector() {
    return Rtl::As<MeltModel::IMeltDetectorAlgorithm>(CreateAlgorithm("MeltDetectorAlgorithm"));
}
Rtl::Intf<MeltModel::IMeltCurveValidate> NewCurveValidate() {
    return Rtl::As<MeltModel::IMeltCurveValidate>(CreateAlgorithm("MeltCurveValidateAlgorithm"));
}

// Three samples on a four-point axis, as the Tm caller is given them.
void SetTmInputs(MeltModel::ITmCallingAlgorithm* a, const TMeltDetectorCallArray& calls) {
    // In the model a row is one sample: 3 rows of 4 points. The libraries want the transpose,
    // points by samples, and because the values all differ and 3 is not 4, a missing or doubled
    // transposition shows in both shape and order.
    a->SetSmoothTemps(ArrayOf({60, 61, 62, 63}));
    a->SetSmoothFlors(MatrixOf({{10, 9, 8, 7}, {20, 19, 18, 17}, {30, 29, 28, 27}}));
    a->SetSmoothDFlors(MatrixOf({{-1, -2, -3, -4}, {-5, -6, -7, -8}, {-9, -10, -11, -12}}));
    // Quarters have an exact binary form, so these values can be compared with == after their way
    // through the library's arrays.
    a->SetMeltNoise(ArrayOf({0.25, 0.5, 0.75}));
    a->SetCall(calls);
    a->SetMaxPeaks(6);
    a->SetChemistry("SYBR");
    a->SetMaxPossibleSamples(384);
}

// The Tm caller's answer for 3 samples and 2 peaks: page p, peak k, sample s holds 100 p + 10 k + s, except
// page 5, which holds the shoulder indicators given (peak by peak for each sample); the calls and the peak
// counts given.
void ScriptTmAnswer(const TVec& indicators, const TVec& calls, const TVec& numMelts) {
    // The cube is stored by columns as 5 pages x 2 peaks x 3 samples, so page p, peak k, sample s
    // (from zero) sits at p + 5k + 10s. Page 1, peak 1, sample 2 is element 26 and holds 112. The
    // indicators are read at 2s + k, which takes six of them, and fill the page with p == 4.
    TVec cube(5 * 2 * 3);
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 2; ++k)
            for (int p = 0; p < 5; ++p)
                cube[static_cast<std::size_t>(p + 5 * k + 10 * s)] =
                    p == 4 ? indicators[static_cast<std::size_t>(2 * s + k)] : 100.0 * p + 10.0 * k + s;
    Script(enTmCalling, 0, cube, {5, 2, 3});
    // The peak counts are output 1 and the calls output 2, the reverse of this function's
    // parameters. Their lengths are taken from the vectors and need not be 3, which lets a test
    // send more calls than samples.
    Script(enTmCalling, 1, numMelts, {1, numMelts.size()});
    Script(enTmCalling, 2, calls, {1, calls.size()});
    // An empty text means no error. It is scripted each time because it has to replace an error
    // text that an earlier script may have left in output 3.
    ScriptText(enTmCalling, 3, "");
}

TEST_F(MeltBindingTest, TheTmCallerIsGivenItsNineInputsInTheEntrysOrderWithSamplesAsColumns) {
    // In the first case the calls happen to equal the sample indexes 0, 1, 2. The second, with a
    // repeated call and in another order, tells the two apart: sending indexes would give 0, 1, 2
    // instead of 2, 2, 0.
    const struct {
        TMeltDetectorCallArray Calls;
        TVec Sent;
    } cases[] = {
        {CallArray({mdcPositive, mdcNegative, mdcWeaklyPositive}), {0, 1, 2}},
        {CallArray({mdcWeaklyPositive, mdcWeaklyPositive, mdcPositive}), {2, 2, 0}},
    };
    for (const auto& c : cases) {
        ScriptTmAnswer(TVec(6, 0), {0, 0, 0}, {1, 1, 1});
        auto a = NewTmCalling();
        SetTmInputs(a.get(), c.Calls);
        ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
        // A size of -1 means that a row or a column will do and that the number of elements alone
        // counts. Where the size is given, it is points x samples, or 1 x 1 for a single number.
        // Inputs 6 and 8 are missing from the table because they are looked at separately below.
        const struct {
            int Input;
            double Rows, Cols;
            TVec Values;
        } numeric[] = {
            {0, 4, 1, {60, 61, 62, 63}},
            {1, 4, 3, {10, 9, 8, 7, 20, 19, 18, 17, 30, 29, 28, 27}},
            {2, 4, 3, {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12}},
            {3, -1, -1, {0.25, 0.5, 0.75}},
            {4, -1, -1, c.Sent},
            {5, -1, -1, {6}},
            {7, 1, 1, {384}},
        };
        for (const auto& n : numeric) {
            const TInputSeen s = InputSeen(enTmCalling, n.Input);
            EXPECT_TRUE(s.Present) << n.Input;
            EXPECT_FALSE(s.IsText) << n.Input;
            if (n.Rows >= 0) {
                EXPECT_EQ(s.Rows, n.Rows) << n.Input;
                EXPECT_EQ(s.Cols, n.Cols) << n.Input;
            } else {
                // For a vector of either direction one dimension is 1, so the product is its
                // length: three noise values pass as 1 x 3 or as 3 x 1.
                EXPECT_EQ(s.Rows * s.Cols, static_cast<double>(n.Values.size())) << n.Input;
            }
            // Values come back by columns, so for a 4 x 3 input the first four numbers are the
            // first sample's whole curve.
            EXPECT_EQ(s.Values, n.Values) << n.Input;
        }
        const TInputSeen chemistry = InputSeen(enTmCalling, 6);
        EXPECT_TRUE(chemistry.IsText);
        EXPECT_EQ(chemistry.Text, "SYBR");
        // No debug folder configured: the ninth input is there, and empty.
        const TInputSeen debug = InputSeen(enTmCalling, 8);
        EXPECT_TRUE(debug.Present);
        // The product is zero for 0 x 0 as well as for 1 x 0, so the exact form of the empty input
        // is left open, while its presence is not.
        EXPECT_EQ(debug.Rows * debug.Cols, 0);
        EXPECT_EQ(debug.Text, "");
    }
}

TEST_F(MeltBindingTest, TheTmCallersAnswerComesBackWithShouldersAboveOneHalfAndCallsByTheNearestEvenNumber) {
    const double nan = std::nan("");
    // Shoulder indicators peak by peak per sample, and what each must give.
    const TVec indicators = {0.5, 0.51, 0, 1, 0.4999, 7};
    // By sample the indicators are (0.5, 0.51), (0, 1) and (0.4999, 7). The first peak thus has
    // 0.5, 0 and 0.4999, all false because 0.5 itself is not above the limit; the second has 0.51,
    // 1 and 7, all true.
    const std::vector<std::vector<bool>> shoulders = {{false, false, false},
                                                      {true, true, true}}; // [peak][sample]
    // Calls: each value, what a fresh object keeps, and what an object whose calls were all negative keeps.
    const struct {
        // Halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. A value
        // whose rounding falls outside 0 to 2 is no call, so 2.6 counts as 3 and is dropped, while
        // -0.4 counts as 0 and is kept. NaN is no call either, and 1e12 does not fit a 32-bit
        // integer, so the range has to be judged before any narrowing.
        double Value;
        int Fresh, Negative;
    } calls[] = {
        {0, mdcPositive, mdcPositive},
        {1, mdcNegative, mdcNegative},
        {2, mdcWeaklyPositive, mdcWeaklyPositive},
        {1.4, mdcNegative, mdcNegative},
        {0.5, mdcPositive, mdcPositive},
        {1.5, mdcWeaklyPositive, mdcWeaklyPositive},
        {2.5, mdcWeaklyPositive, mdcWeaklyPositive},
        {-0.4, mdcPositive, mdcPositive},
        {2.6, mdcPositive, mdcNegative},
        {nan, mdcPositive, mdcNegative},
        {-1, mdcPositive, mdcNegative},
        {3, mdcPositive, mdcNegative},
        {1e12, mdcPositive, mdcNegative},
    };
    TVec values;
    std::vector<int> fresh, negative;
    for (const auto& c : calls) {
        values.push_back(c.Value);
        fresh.push_back(c.Fresh);
        negative.push_back(c.Negative);
    }
    // Thirteen calls come back for three samples, so the length of the new call array must follow
    // the answer and not the inputs.
    ScriptTmAnswer(indicators, values, {2, 0, 1});
    auto a = NewTmCalling();
    SetTmInputs(a.get(), CallArray({mdcPositive, mdcPositive, mdcPositive}));
    // Nothing is held before the first calculation. The elements that get no valid call below are
    // therefore new ones, and they read as mdcPositive, the value 0.
    EXPECT_TRUE(a->GetNewCall().empty());
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    EXPECT_EQ(CallsOf(a->GetNewCall()), fresh);
    EXPECT_EQ(IntsOf(a->GetNumMelts()), (std::vector<int>{2, 0, 1}));
    const TtcFloatCube r = a->GetResults();
    ASSERT_EQ(r.Length(), 5);
    // The getters stand in the order of the cube's first four pages, so pages[p] must be page p.
    // The fifth page has no getter of numbers in this list; it is read as true or false through
    // GetShoulder.
    const std::function<TtcFloatMatrix()> pages[] = {
        [&] { return a->GetTm(); }, [&] { return a->GetWidth(); }, [&] { return a->GetArea(); },
        [&] { return a->GetHeight(); }};
    for (int p = 0; p < 4; ++p) {
        const TtcFloatMatrix page = pages[p]();
        ASSERT_EQ(page.Length(), 2) << p;
        for (int k = 0; k < 2; ++k) {
            // The model's cube is indexed page, peak, sample. For page 1, peak 1, sample 2 the
            // expected value is 112, the number scripted at element 26 of the library's column
            // order.
            ASSERT_EQ(page[k].Length(), 3);
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(page[k][s], 100.0 * p + 10.0 * k + s) << p << " " << k << " " << s;
        }
        // A page getter hands out the page held in the results and not a copy, which holds only
        // while both are read from the same answer.
        EXPECT_TRUE(page.SharesWith(r[p])) << p;
    }
    const TtcBooleanMatrix shoulder = a->GetShoulder();
    ASSERT_EQ(shoulder.Length(), 2);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(shoulder[k].Length(), 3);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(shoulder[k][s], shoulders[static_cast<std::size_t>(k)][static_cast<std::size_t>(s)])
                << "peak " << k << " sample " << s << ": " << r[4][k][s];
    }
    // Again after calls that were all negative: the values that are no call leave the element as it was.
    const TMeltDetectorCallArray held = a->GetNewCall();
    // An answer of 1.0 everywhere makes all thirteen elements negative, so that in the next round
    // an element left alone can be told from one set to 0.
    ScriptTmAnswer(indicators, TVec(values.size(), 1.0), {1, 1, 1});
    ASSERT_TRUE(a->Calculate());
    EXPECT_EQ(CallsOf(a->GetNewCall()), std::vector<int>(values.size(), mdcNegative));
    ScriptTmAnswer(indicators, values, {1, 1, 1});
    ASSERT_TRUE(a->Calculate());
    EXPECT_EQ(CallsOf(a->GetNewCall()), negative);
    // An array read out before is not written through.
    EXPECT_EQ(CallsOf(held), fresh);
}

TEST_F(MeltBindingTest, AnErrorTextOfTheTmCallerIsTheMessageAndKeepsTheLastResults) {
    // With a line break, the first line is the message for the user and the rest is the error
    // message. A text of one line goes whole into the error message and leaves the user message
    // empty.
    const struct {
        const char* Text;
        const char* User;
        const char* Error;
    } cases[] = {
        {"Error 6154: Matlab Error occured in Tm Calling\r\nSample 4: index out of range",
         "Error 6154: Matlab Error occured in Tm Calling", "Sample 4: index out of range"},
        {"Error 6150: no samples", "", "Error 6150: no samples"},
    };
    for (const auto& c : cases) {
        ScriptTmAnswer({0, 1, 0, 1, 0, 1}, {1, 2, 0}, {2, 2, 1});
        auto a = NewTmCalling();
        SetTmInputs(a.get(), CallArray({mdcPositive, mdcPositive, mdcPositive}));
        ASSERT_TRUE(a->Calculate());
        // Held so that the check after the failure can ask for the very same storage, which is
        // stricter than comparing equal numbers.
        const TtcFloatCube results = a->GetResults();
        // The failing answer has other outputs of every kind beside its text.
        ScriptTmAnswer({1, 1, 1, 1, 1, 1}, {0, 0, 0, 0}, {1});
        // The cube of the failing answer has one peak and one sample, all nines. Taking over any
        // of it would change the shape as well as the values, so a partial takeover cannot go
        // unnoticed.
        Script(enTmCalling, 0, TVec(5, 9.0), {5, 1, 1});
        ScriptText(enTmCalling, 3, c.Text);
        EXPECT_FALSE(a->Calculate()) << c.Text;
        // Unlike a missing library, an error text is no exception: Calculate returns false and the
        // object carries the two messages.
        EXPECT_TRUE(a->GetHasErrors());
        EXPECT_EQ(a->GetUserMessage(), c.User);
        EXPECT_EQ(a->GetErrorMessage(), c.Error);
        EXPECT_TRUE(a->GetResults().SharesWith(results));
        // First page, second peak, third sample: 0 + 10 + 2 = 12, from the good answer; the
        // failing one has no such element.
        EXPECT_EQ(a->GetTm()[1][2], 12);
        EXPECT_EQ(IntsOf(a->GetNumMelts()), (std::vector<int>{2, 2, 1}));
        EXPECT_EQ(CallsOf(a->GetNewCall()), (std::vector<int>{mdcNegative, mdcWeaklyPositive, mdcPositive}));
        EXPECT_EQ(a->GetShoulder()[1][0], true);
        // The telling one of the two: the good answer has 0 for the first peak, whereas the
        // failing answer scripted a 1 there.
        EXPECT_EQ(a->GetShoulder()[0][0], false);
        // A good answer again clears the message.
        ScriptTmAnswer({0, 0, 0, 0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        EXPECT_TRUE(a->Calculate());
        EXPECT_EQ(a->GetErrorMessage(), "");
        EXPECT_EQ(a->GetUserMessage(), "");
    }
}

TEST_F(MeltBindingTest, TheMeltDetectorIsGivenItsSevenInputsAndItsCallsComeBackAsTheTmCallers) {
    // The three outputs are the calls, the distances and the scores. Two are sent as columns and
    // the third as a row, so the binding must read vectors of either direction. Six values come
    // back for two samples, so again the answer sets the length.
    Script(enMeltDetector, 0, {0, 1, 2, 1.4, 2.6, std::nan("")}, {6, 1});
    Script(enMeltDetector, 1, {0.5, 0.25, 0.125, 1, 2, 3}, {6, 1});
    Script(enMeltDetector, 2, {9, 8, 7, 6, 5, 4}, {1, 6});
    auto a = NewMeltDetector();
    a->SetTemps(MatrixOf({{60, 61, 62}, {60.5, 61.5, 62.5}}));
    a->SetFluors(MatrixOf({{10, 9, 8}, {20, 19, 18}}));
    // The smoothed axis has four points and the raw one three, so swapping the raw and the
    // smoothed inputs would show in the sizes.
    a->SetSmoothTemps(ArrayOf({60, 60.5, 61, 61.5}));
    a->SetSmoothFlors(MatrixOf({{1, 2, 3, 4}, {5, 6, 7, 8}}));
    a->SetMeltNoise(ArrayOf({0.5, 0.75}));
    a->SetChemistry("Simple");
    a->SetMaxPossibleSamples(96);
    ASSERT_TRUE(a->Calculate());
    EXPECT_FALSE(a->GetHasErrors());
    // The rounding is the Tm caller's: 1.4 becomes 1, while 2.6 and NaN are no calls and leave the
    // new elements at mdcPositive.
    EXPECT_EQ(CallsOf(a->GetCall()), (std::vector<int>{mdcPositive, mdcNegative, mdcWeaklyPositive,
                                                       mdcNegative, mdcPositive, mdcPositive}));
    EXPECT_EQ(VectorOf(a->GetNegDist()), (TVec{0.5, 0.25, 0.125, 1, 2, 3}));
    EXPECT_EQ(VectorOf(a->GetNegScore()), (TVec{9, 8, 7, 6, 5, 4}));
    const struct {
        int Input;
        double Rows, Cols;
        TVec Values;
    } numeric[] = {
        {0, 3, 2, {60, 61, 62, 60.5, 61.5, 62.5}},
        {1, 3, 2, {10, 9, 8, 20, 19, 18}},
        {2, -1, -1, {60, 60.5, 61, 61.5}},
        {3, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {4, -1, -1, {0.5, 0.75}},
        {6, 1, 1, {96}},
    };
    for (const auto& n : numeric) {
        const TInputSeen s = InputSeen(enMeltDetector, n.Input);
        EXPECT_FALSE(s.IsText) << n.Input;
        if (n.Rows >= 0) {
            EXPECT_EQ(s.Rows, n.Rows) << n.Input;
            EXPECT_EQ(s.Cols, n.Cols) << n.Input;
        }
        EXPECT_EQ(s.Values, n.Values) << n.Input;
    }
    EXPECT_EQ(InputSeen(enMeltDetector, 5).Text, "Simple");
    // The entry takes seven inputs, numbered 0 to 6, so asking for number 7 must find nothing.
    EXPECT_EQ(InputSeen(enMeltDetector, 7).Present, false) << "no eighth input";
}

TEST_F(MeltBindingTest, TheValidationCountsFlaggedSamplesFromZeroAndIsNoErrorOfTheAlgorithm) {
    // The library numbers samples from one and the binding from zero, so {1, 3} becomes {0, 2}.
    // The codes pass unchanged, negative ones included. The texts arrive as one string divided at
    // the bar, and an empty string must give no texts, not one empty text.
    const struct {
        TVec Index;
        TVec Codes;
        std::string Texts;
        std::vector<int> WantIndex;
        std::vector<std::string> WantTexts;
    } cases[] = {
        {{1, 3},
         {-2, 6},
         "Empty Temperature Array|Temperature range < 15 degrees",
         {0, 2},
         {"Empty Temperature Array", "Temperature range < 15 degrees"}},
        {{}, {}, "", {}, {}},
    };
    for (const auto& c : cases) {
        // With nothing flagged the size is 1 x 0: an empty array is still an answer and must give
        // an empty list.
        Script(enCurveValidate, 0, c.Index, {1, c.Index.size()});
        Script(enCurveValidate, 1, c.Codes, {1, c.Codes.size()});
        ScriptText(enCurveValidate, 2, c.Texts);
        auto a = NewCurveValidate();
        a->SetTemps(MatrixOf({{60, 61}, {70, 71}, {80, 81}}));
        a->SetFluors(MatrixOf({{3, 2}, {5, 4}, {7, 6}}));
        // Flagged samples are the result of this algorithm, so Calculate is true and no error is
        // set even where two samples have failed the check.
        EXPECT_TRUE(a->Calculate());
        EXPECT_FALSE(a->GetHasErrors());
        EXPECT_EQ(IntsOf(a->GetSampleIdx()), c.WantIndex);
        std::vector<int> codes;
        for (double v : c.Codes)
            codes.push_back(static_cast<int>(v));
        EXPECT_EQ(IntsOf(a->GetErrCodes()), codes);
        const TtcStringArray texts = a->GetErrMsgs();
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()), c.WantTexts);
        const TInputSeen t = InputSeen(enCurveValidate, 0), f = InputSeen(enCurveValidate, 1);
        // Three samples of two readings arrive as 2 x 3, again with the samples as columns.
        EXPECT_EQ(t.Rows, 2);
        EXPECT_EQ(t.Cols, 3);
        EXPECT_EQ(t.Values, (TVec{60, 61, 70, 71, 80, 81}));
        EXPECT_EQ(f.Values, (TVec{3, 2, 5, 4, 7, 6}));
    }
}

TEST_F(MeltBindingTest, AMissingLibraryOrEntryRaises6000LeavesTheLockAndNoArraysAndIsTriedAgain) {
    // One row for each binding: the entry name its message must quote, a maker of the algorithm,
    // and a switch that points this binding alone at a library while the other two stay on the
    // probe.
    struct TBinding {
        const char* Entry;
        std::function<Rtl::Intf<IEMAlgorithm>()> Make;
        std::function<void(const std::string&)> Use;
    };
    const TBinding bindings[] = {
        {"mlfTmCalling_Interface",
         [] {
             auto a = NewTmCalling();
             SetTmInputs(a.get(), CallArray({mdcPositive, mdcPositive, mdcPositive}));
             // Returned as the common interface, so the loop below can run Calculate and
             // GetVersion on the three kinds of algorithm alike.
             return Rtl::Intf<IEMAlgorithm>(a);
         },
         [](const std::string& n) { UseLibraries(n, Probe, Probe); }},
        {"mlfMeltDetectorInterface", [] { return Rtl::Intf<IEMAlgorithm>(NewMeltDetector()); },
         [](const std::string& n) { UseLibraries(Probe, n, Probe); }},
        {"mlfMeltCurveValidate", [] { return Rtl::Intf<IEMAlgorithm>(NewCurveValidate()); },
         [](const std::string& n) { UseLibraries(Probe, Probe, n); }},
    };
    // This answer serves the calculation at the end of a case, when the probe is back; the failing
    // attempts do not get as far as an entry.
    ScriptTmAnswer(TVec(6, 0), {0, 0, 0}, {1, 1, 1});
    for (const TBinding& b : bindings) {
        // Starts is the beginning of the message and not all of it, so what follows it is left
        // open. The first library cannot be loaded at all; the second loads but lacks the entry.
        const struct {
            std::string Library, Starts;
        } cases[] = {
            {"TnMeltBindProbeMissing", "Unable to load DLL TnMeltBindProbeMissing!\r\n"},
            {"TnMeltBindProbeNoEntry",
             std::string("Unable to get address of procedure ") + b.Entry + " in TnMeltBindProbeNoEntry!"},
        };
        for (const auto& c : cases) {
            b.Use(c.Library);
            Rtl::Intf<IEMAlgorithm> a = b.Make();
            // Counted anew for each case, after the object and its inputs are made, so the checks
            // below measure what the failed attempts alone leave behind.
            const long live = mclLiveArrayCount();
            // The second attempt must fail in the same way as the first: a half-finished binding
            // must not pass for a finished one.
            for (int attempt = 0; attempt < 2; ++attempt) {
                std::int32_t code = 0;
                std::string message;
                // Caught by hand because both the number and the message are needed. If nothing is
                // thrown, code stays 0 and the check for 6000 fails.
                try {
                    a->Calculate();
                } catch (const EMatLabExpModel& e) {
                    code = e.ErrorNo();
                    message = e.Message();
                }
                EXPECT_EQ(code, 6000) << b.Entry << " " << c.Library;
                // rfind with position 0 looks at the very start of the string only, so a result of
                // 0 means that the message begins with the expected text.
                EXPECT_EQ(message.rfind(c.Starts, 0), 0u) << message;
                EXPECT_EQ(TnTest::MessageOf<EMatLabExpModel>([&] { a->GetVersion(); }).rfind(c.Starts, 0),
                          0u);
                EXPECT_EQ(mclLiveArrayCount(), live) << b.Entry << " " << c.Library;
                // The exception must not leave the lock taken, or calls from other threads would
                // wait for it without end.
                EXPECT_TRUE(AnalysisKit::MatLabLockIsFree(Bridge.get())) << b.Entry << " " << c.Library;
            }
            // The library back in place: the next use binds it.
            b.Use(Probe);
            // It is the same object that failed twice, so neither the object nor the binding may
            // hold on to the failure.
            EXPECT_TRUE(a->Calculate()) << b.Entry;
            EXPECT_EQ(a->GetVersion(), "3.3.1-probe");
        }
    }
}

TEST_F(MeltBindingTest, EachLibraryIsLoadedOncePerProcessWhicheverThreadComesFirst) {
    // The bindings are reset at the start of a round, so the threads race for the first use three
    // times over.
    for (int round = 0; round < 3; ++round) {
        UseProbe();
        // Taken after the reset and before any thread starts, so the difference below counts the
        // starts of this round alone.
        const TCounts before = ProbeCounts();
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        std::vector<const void*> seen(12);
        for (int t = 0; t < 12; ++t)
            threads.emplace_back([&, t] {
                // The threads wait here until all twelve have arrived, so that their first uses
                // fall as close together as possible. The number must equal the number of threads
                // started; with fewer they would spin forever.
                ++ready;
                while (ready.load() < 12)
                    std::this_thread::yield();
                if (t % 3 == 0) {
                    EXPECT_EQ(NewTmCalling()->GetVersion(), "3.3.1-probe");
                    // Each thread writes its own element of a vector that is not resized, so no
                    // lock is needed; the main thread reads them after the joins.
                    seen[static_cast<std::size_t>(t)] = &MeltModel::TTMCallingDLL::Binding();
                } else if (t % 3 == 1) {
                    EXPECT_EQ(NewMeltDetector()->GetVersion(), "3.3.1-probe");
                    seen[static_cast<std::size_t>(t)] = &MeltModel::TMeltDetectorDLL::Binding();
                } else {
                    EXPECT_EQ(NewCurveValidate()->GetVersion(), "3.3.1-probe");
                    seen[static_cast<std::size_t>(t)] = &MeltModel::TMeltCurveValidateDLL::Binding();
                }
            });
        for (auto& t : threads)
            t.join();
        // One start of the library per binding, and one object per binding.
        EXPECT_EQ(ProbeCounts().Starts - before.Starts, 3) << round;
        // Thread t used the same binding as thread t % 3: threads 4, 7 and 10 must have seen the
        // address that thread 1 saw. Addresses are compared within one round only, as a reset lies
        // between rounds.
        for (int t = 3; t < 12; ++t)
            EXPECT_EQ(seen[static_cast<std::size_t>(t)], seen[static_cast<std::size_t>(t % 3)]);
    }
}

TEST_F(MeltBindingTest, CallsFromTwoThreadsTakeTurnsInTheLibraries) {
    ScriptTmAnswer(TVec(6, 0), {0, 0, 0}, {1, 1, 1});
    Script(enMeltDetector, 0, {0, 1}, {2, 1});
    const TCounts before = ProbeCounts();
    auto work = [] {
        // Each thread has objects of its own, so turns cannot come from a lock inside one object;
        // they have to come from the lock that the bindings share.
        auto tm = NewTmCalling();
        SetTmInputs(tm.get(), CallArray({mdcPositive, mdcPositive, mdcPositive}));
        auto md = NewMeltDetector();
        auto cv = NewCurveValidate();
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(tm->Calculate());
            EXPECT_TRUE(md->Calculate());
            EXPECT_TRUE(cv->Calculate());
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    const TCounts after = ProbeCounts();
    // Two threads, five rounds and three entries make 2 * 5 * 3 = 30 calls, which shows that the
    // count of overlaps below rests on calls that really took place.
    EXPECT_EQ(after.Calls - before.Calls, 30);
    EXPECT_EQ(after.Overlaps - before.Overlaps, 0);
}

// ---- the real libraries

void* Library(const std::string& base) {
    // The libraries are looked for beside the test program itself, through the link to the running
    // executable, so the working directory does not matter.
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so");
    // RTLD_NOLOAD gives a handle only if the library is already in the process. The direct call
    // thus uses the very copy the binding has started, which is why UseRealLibrariesStarted must
    // come first.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}
// The values must be m * n numbers already in column order, since they are copied as one block;
// ByColumns puts them so. An empty vector is skipped, as it may have no data pointer to copy from.
mxArray* Matrix(std::size_t m, std::size_t n, const TVec& v) {
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
TVec Values(const mxArray* a) {
    // No array, an array of another class and one without data all give an empty vector, so a
    // caller that needs values has to check the size.
    if (!a || !mxIsDouble(a) || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}
std::string Text(const mxArray* a) {
    char* s = a ? mxArrayToString(a) : nullptr;
    std::string v = s ? s : "";
    // mxArrayToString hands over a string that the caller must free; it has been copied into v by
    // now.
    mxFree(s);
    return v;
}
// Rows one after the other: a points x samples matrix by columns.
TVec ByColumns(const std::vector<TVec>& rows) {
    // With one sample per row, laying the rows end to end makes each sample a column. The rows
    // must be equally long, or later samples would start at the wrong place.
    TVec all;
    for (const TVec& r : rows)
        all.insert(all.end(), r.begin(), r.end());
    return all;
}

// A direct call of a library entry under the bridge's lock in a context of its own; every array destroyed.
class TDirectCall {
public:
    // The lock is taken first and the context opened under it; the destructor goes the other way
    // round. As the arrays end with this object, answers must be copied into plain values before
    // its block closes.
    explicit TDirectCall(IMatLabService* bridge) : FLock(bridge->GetMatLabController()) {
        FLock->Enter();
        mlfEnterNewContext(0, 0);
    }
    ~TDirectCall() {
        // The arrays go while the context and the lock they were made under are still in place.
        for (mxArray* a : FArrays)
            mxDestroyArray(a);
        mlfRestorePreviousContext(0, 0);
        FLock->Leave();
    }
    // Takes over the array and returns the same pointer, so it can be wrapped around an argument
    // where it stands. An array may be handed in once only, because each entry of the list is
    // destroyed.
    mxArray* Keep(mxArray* a) {
        FArrays.push_back(a);
        return a;
    }

private:
    // Belongs to the bridge and is not freed here, so the bridge has to outlive this object.
    Core::TCriticalSection* FLock;
    std::vector<mxArray*> FArrays;
};

using TCalling = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                              mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TPresence = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                               mxArray*, mxArray*);
using TValidate = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*);

TEST_F(MeltBindingTest, TheTmCallerLibraryAnswersThroughTheBindingAsToADirectCall) {
    using TnTest::MeltModel::Curve;
    using TnTest::MeltModel::Derivative;
    UseRealLibrariesStarted();
    // 128 points from 60 to 95 degrees, both ends included: the step is 35 / 127, about 0.276
    // degrees.
    TVec T(128);
    for (std::size_t i = 0; i < 128; ++i)
        T[i] = 60 + 35.0 * static_cast<double>(i) / 127;
    struct TSample {
        std::vector<TnTest::MeltModel::TTransition> Transitions;
        TMeltDetectorCall Call;
    };
    // One and two transitions, a shoulder (a small transition close to the main one), a flat curve.
    const std::vector<TSample> plate = {
        {{{78, 1.0, 1.0}}, mdcPositive},
        {{{72, 1.0, 0.5}, {84, 1.0, 0.5}}, mdcPositive},
        {{{80, 1.0, 0.8}, {83.5, 1.0, 0.2}}, mdcWeaklyPositive},
        {{}, mdcNegative},
        {{{76.4, 0.8, 1.0}}, mdcPositive},
    };
    for (const bool sybr : {false, true})
        for (const std::int32_t maxPeaks : {2, 6}) {
            SCOPED_TRACE(std::string(sybr ? "SYBR " : "Normal ") + std::to_string(maxPeaks));
            std::vector<TVec> flors, dFlors;
            TMeltDetectorCallArray calls;
            calls.resize(plate.size());
            TVec noise, callValues;
            for (std::size_t s = 0; s < plate.size(); ++s) {
                // The seed differs from sample to sample but is fixed, so a failing run can be
                // repeated with the same curves. The 0.0005 is also what goes in as the melt noise
                // below.
                flors.push_back(Curve(plate[s].Transitions, T, 7 + static_cast<unsigned>(s), 0.0005, sybr));
                TVec d = Derivative(flors.back(), T);
                // The derivative is turned over so that a falling curve gives a positive peak. The
                // same turned values feed the binding and the direct call.
                for (double& x : d)
                    x = -x;
                dFlors.push_back(d);
                calls[s] = plate[s].Call;
                // The direct entry takes calls as doubles, so the number behind the enumerator is
                // sent, just as the binding does.
                callValues.push_back(static_cast<double>(plate[s].Call));
                noise.push_back(0.0005);
            }
            const char* chemistry = sybr ? "SYBR" : "Normal";
            auto a = NewTmCalling();
            a->SetSmoothTemps(ArrayOf(T));
            a->SetSmoothFlors(MatrixOf(flors));
            a->SetSmoothDFlors(MatrixOf(dFlors));
            a->SetMeltNoise(ArrayOf(noise));
            a->SetCall(calls);
            a->SetMaxPeaks(maxPeaks);
            a->SetChemistry(chemistry);
            a->SetMaxPossibleSamples(96);
            ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();

            TVec results, numMelts, callOut;
            std::vector<mwSize> dims;
            std::string error;
            {
                // The block ends before the binding's getters are used, so the lock is free again
                // and the direct call's arrays are gone.
                TDirectCall direct(Bridge.get());
                const std::size_t S = plate.size();
                mxArray *num = nullptr, *call = nullptr, *err = nullptr;
                mxArray* res = direct.Keep(
                    reinterpret_cast<TCalling>(dlsym(Library("TmCaller1"), "mlfTmCalling_Interface"))(
                        &num, &call, &err, direct.Keep(Matrix(128, 1, T)),
                        direct.Keep(Matrix(128, S, ByColumns(flors))),
                        direct.Keep(Matrix(128, S, ByColumns(dFlors))), direct.Keep(Matrix(1, S, noise)),
                        direct.Keep(Matrix(1, S, callValues)), direct.Keep(mlfScalar(maxPeaks)),
                        direct.Keep(mxCreateString(chemistry)), direct.Keep(mlfScalar(96)),
                        direct.Keep(mxCreateString(""))));
                // The three further outputs are null until the call has returned, so they can be
                // handed over for destruction only now; the main result was wrapped directly.
                direct.Keep(num);
                direct.Keep(call);
                direct.Keep(err);
                results = Values(res);
                dims.assign(mxGetDimensions(res), mxGetDimensions(res) + mxGetNumberOfDimensions(res));
                numMelts = Values(num);
                callOut = Values(call);
                error = Text(err);
            }
            ASSERT_EQ(error, "");
            ASSERT_EQ(dims.size(), 3u);
            ASSERT_EQ(dims[0], 5u);
            const TtcFloatCube r = a->GetResults();
            ASSERT_EQ(r.Length(), 5);
            // The number of peaks is read from the answer and not taken from maxPeaks, so the test
            // holds whether or not the library fills up to the maximum.
            const std::size_t P = dims[1], S = dims[2];
            ASSERT_EQ(S, plate.size());
            for (std::size_t p = 0; p < 5; ++p) {
                ASSERT_EQ(r[static_cast<std::ptrdiff_t>(p)].Length(), static_cast<std::int32_t>(P));
                for (std::size_t k = 0; k < P; ++k)
                    for (std::size_t s = 0; s < S; ++s) {
                        // Column order again, now with P peaks: with P = 2, page 4, peak 1, sample
                        // 3 is at 4 + 5 + 30 = 39.
                        const double want = results[p + 5 * k + 5 * P * s];
                        const double got = r[static_cast<std::ptrdiff_t>(p)][static_cast<std::ptrdiff_t>(k)]
                                            [static_cast<std::ptrdiff_t>(s)];
                        // NaN is not equal to itself, so a pair of NaNs is accepted by a check of
                        // its own; otherwise the comparison is exact, as the same library worked
                        // on the same numbers.
                        EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
                            << p << " " << k << " " << s << ": " << got << " " << want;
                        if (p == 4) {
                            EXPECT_EQ(a->GetShoulder()[static_cast<std::ptrdiff_t>(k)]
                                                      [static_cast<std::ptrdiff_t>(s)],
                                      want > 0.5);
                        }
                    }
            }
            // The direct answers are cut to ints where the binding rounds, so the comparison rests
            // on the library sending whole numbers.
            std::vector<int> wantNum, wantCall;
            for (double v : numMelts)
                wantNum.push_back(static_cast<int>(v));
            for (double v : callOut)
                wantCall.push_back(static_cast<int>(v));
            EXPECT_EQ(IntsOf(a->GetNumMelts()), wantNum);
            EXPECT_EQ(CallsOf(a->GetNewCall()), wantCall);
            // The single transition is found where the model put it.
            ASSERT_GE(a->GetNumMelts()[0], 1);
            // Agreement with the direct call would not reveal inputs that were wrong on both
            // sides. This ties the answer to the plate: the first sample has one transition, at
            // 78.
            EXPECT_NEAR(a->GetTm()[0][0], 78, 0.5);
            EXPECT_FALSE(a->GetVersion().empty());
            EXPECT_EQ(a->GetVersion(), MeltModel::TTMCallingDLL::Binding().GetFileVersion());
        }
}

TEST_F(MeltBindingTest, TheTmCallerLibrarysErrorTextKeepsTheBindingsLastResults) {
    using TnTest::MeltModel::Curve;
    using TnTest::MeltModel::Derivative;
    UseRealLibrariesStarted();
    TVec T(128);
    for (std::size_t i = 0; i < 128; ++i)
        T[i] = 60 + 35.0 * static_cast<double>(i) / 127;
    std::vector<TVec> flors, dFlors;
    // Four samples with transitions at 77.5, 77.9, 78.3 and 78.7. All are sound at first, so there
    // is a good result to keep when the second run fails.
    for (unsigned s = 0; s < 4; ++s) {
        flors.push_back(Curve({{77.5 + 0.4 * s, 1.0, 1.0}}, T, 20 + s, 0.002, true));
        dFlors.push_back(Derivative(flors.back(), T));
    }
    auto a = NewTmCalling();
    a->SetSmoothTemps(ArrayOf(T));
    a->SetSmoothFlors(MatrixOf(flors));
    a->SetSmoothDFlors(MatrixOf(dFlors));
    a->SetMeltNoise(ArrayOf(TVec(4, 0.002)));
    a->SetCall(CallArray({mdcPositive, mdcPositive, mdcPositive, mdcPositive}));
    a->SetMaxPeaks(6);
    a->SetChemistry("SYBR");
    a->SetMaxPossibleSamples(96);
    ASSERT_TRUE(a->Calculate()) << a->GetErrorMessage();
    const TtcFloatCube results = a->GetResults();
    const std::vector<int> numMelts = IntsOf(a->GetNumMelts());
    // Readings that break off in the fourth sample: the library's numbered text, nothing taken over.
    for (std::size_t j = 40; j < 60; ++j)
        flors[3][j] = dFlors[3][j] = std::nan("");
    // The matrices set before were built from the earlier values, so the damaged curves have to be
    // set again to reach the object.
    a->SetSmoothFlors(MatrixOf(flors));
    a->SetSmoothDFlors(MatrixOf(dFlors));
    EXPECT_FALSE(a->Calculate());
    EXPECT_EQ(a->GetUserMessage(), "Error 6154: Matlab Error occured in Tm Calling");
    // The library counts from one: its sample 4 is flors[3]. The numbered first line has gone to
    // the user message, so the error message begins with the sample.
    EXPECT_EQ(a->GetErrorMessage().rfind("Sample 4: ", 0), 0u) << a->GetErrorMessage();
    EXPECT_TRUE(a->GetResults().SharesWith(results));
    EXPECT_EQ(IntsOf(a->GetNumMelts()), numMelts);
}

TEST_F(MeltBindingTest, TheMeltPresenceLibraryAnswersThroughTheBindingAsToADirectCallOnPublicMelts) {
    UseRealLibrariesStarted();
    for (const char* name : {"C316.melt.hr.tsv", "VIMCFX96_meltcurve.tsv"}) {
        SCOPED_TRACE(name);
        const TnTest::TMeltCurves set =
            TnTest::ReadMeltCurves(TnTest::PublicDataPath(__FILE__, std::string("public-curves/") + name));
        const std::size_t m = set.T.size();
        // A copy of the wells, because the made-up curve is appended to it.
        std::vector<TVec> curves = set.Wells.Curves;
        ASSERT_GE(curves.size(), 2u);
        // A linear drift of the first well's size beside the wells.
        const double hi = *std::max_element(curves[0].begin(), curves[0].end());
        const double lo = *std::min_element(curves[0].begin(), curves[0].end());
        // A straight line from the well's highest reading at the first point to its lowest at the
        // last. It falls as far as the well does but has no step, so it must be called negative:
        // size alone does not make a melt.
        TVec drift(m);
        for (std::size_t i = 0; i < m; ++i)
            drift[i] = hi - (hi - lo) * static_cast<double>(i) / static_cast<double>(m - 1);
        curves.push_back(drift);
        const std::size_t S = curves.size();
        // The raw temperatures are given per sample, so the one axis is repeated for each curve,
        // the drift included.
        const std::vector<TVec> temps(S, set.T);
        auto a = NewMeltDetector();
        a->SetTemps(MatrixOf(temps));
        a->SetFluors(MatrixOf(curves));
        a->SetSmoothTemps(ArrayOf(set.T));
        // The curves go in unsmoothed as the smoothed input too, and likewise in the direct call,
        // since the comparison needs equal inputs and not a real smoothing.
        a->SetSmoothFlors(MatrixOf(curves));
        a->SetMeltNoise(ArrayOf(TVec(S, 0.01)));
        a->SetChemistry("Normal");
        a->SetMaxPossibleSamples(96);
        ASSERT_TRUE(a->Calculate());
        TVec flags, dist, score;
        {
            TDirectCall direct(Bridge.get());
            mxArray *d = nullptr, *sc = nullptr;
            mxArray* f = direct.Keep(
                reinterpret_cast<TPresence>(dlsym(Library("MeltPresence1"), "mlfMeltDetectorInterface"))(
                    &d, &sc, direct.Keep(Matrix(m, S, ByColumns(temps))),
                    direct.Keep(Matrix(m, S, ByColumns(curves))), direct.Keep(Matrix(m, 1, set.T)),
                    direct.Keep(Matrix(m, S, ByColumns(curves))), direct.Keep(Matrix(1, S, TVec(S, 0.01))),
                    direct.Keep(mxCreateString("Normal")), direct.Keep(mlfScalar(96))));
            direct.Keep(d);
            direct.Keep(sc);
            flags = Values(f);
            dist = Values(d);
            score = Values(sc);
        }
        ASSERT_EQ(flags.size(), S);
        std::vector<int> want;
        for (double v : flags)
            want.push_back(static_cast<int>(v));
        EXPECT_EQ(CallsOf(a->GetCall()), want);
        // Distances and scores are compared for exact equality, which holds because both routes
        // run the same library on the same doubles.
        EXPECT_EQ(VectorOf(a->GetNegDist()), dist);
        EXPECT_EQ(VectorOf(a->GetNegScore()), score);
        // Stops one short of the end: the last curve is the drift and is checked by itself below.
        for (std::size_t k = 0; k + 1 < S; ++k)
            EXPECT_EQ(a->GetCall()[static_cast<std::ptrdiff_t>(k)], mdcPositive) << set.Wells.Wells[k];
        EXPECT_EQ(a->GetCall()[static_cast<std::ptrdiff_t>(S - 1)], mdcNegative);
        EXPECT_EQ(a->GetVersion(), MeltModel::TMeltDetectorDLL::Binding().GetFileVersion());
    }
}

TEST_F(MeltBindingTest, TheCurveCheckLibraryAnswersThroughTheBindingAsToADirectCall) {
    UseRealLibrariesStarted();
    const std::size_t M = 40, S = 6;
    std::vector<TVec> temps, fluors;
    for (std::size_t j = 0; j < S; ++j) {
        TVec t(M), f(M);
        for (std::size_t i = 0; i < M; ++i) {
            // Over 39 steps, 0.75 gives a range of 29.25 degrees and 0.3 gives 11.7, which is
            // under the 15 that the library's text names. The other five samples are well above
            // it.
            t[i] = 60 + (j == 4 ? 0.3 : 0.75) * static_cast<double>(i); // sample 5: 11.7 degrees
            f[i] = j == 1 ? 1.0 : 1000 - 2.5 * static_cast<double>(i);  // sample 2: constant
        }
        temps.push_back(t);
        fluors.push_back(f);
    }
    auto a = NewCurveValidate();
    a->SetTemps(MatrixOf(temps));
    a->SetFluors(MatrixOf(fluors));
    ASSERT_TRUE(a->Calculate());
    EXPECT_FALSE(a->GetHasErrors());
    TVec index, codes;
    {
        TDirectCall direct(Bridge.get());
        mxArray *c = nullptr, *t = nullptr;
        mxArray* i = direct.Keep(
            reinterpret_cast<TValidate>(dlsym(Library("MeltCurveCheck1"), "mlfMeltCurveValidate"))(
                &c, &t, direct.Keep(Matrix(M, S, ByColumns(temps))),
                direct.Keep(Matrix(M, S, ByColumns(fluors)))));
        direct.Keep(c);
        direct.Keep(t);
        index = Values(i);
        codes = Values(c);
    }
    std::vector<int> wantIndex, wantCodes;
    // Moves the library's count from one to the binding's count from zero before the two are
    // compared.
    for (double v : index)
        wantIndex.push_back(static_cast<int>(v) - 1);
    for (double v : codes)
        wantCodes.push_back(static_cast<int>(v));
    // The direct answer is pinned first: samples 2 and 5 in the library's count. Without this, two
    // empty lists would agree and the test would show nothing.
    EXPECT_EQ(wantIndex, (std::vector<int>{1, 4}));
    EXPECT_EQ(IntsOf(a->GetSampleIdx()), wantIndex);
    EXPECT_EQ(IntsOf(a->GetErrCodes()), wantCodes);
    const TtcStringArray texts = a->GetErrMsgs();
    // The texts stand in the order of the sample indexes, so the constant curve at index 1 comes
    // before the short range at index 4.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()),
              (std::vector<std::string>{"Fluorescence is constant", "Temperature range < 15 degrees"}));
    EXPECT_EQ(a->GetVersion(), MeltModel::TMeltCurveValidateDLL::Binding().GetFileVersion());
    EXPECT_FALSE(a->GetVersion().empty());
}

} // namespace MeltBindingsTests
