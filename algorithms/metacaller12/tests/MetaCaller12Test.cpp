// libMetaCaller12.so loaded by file name: exports, start and stop, argument-count texts; the calls of whole runs
// and the crossing-point test against GNU Octave's transcription (tests/data/metacall_reference.txt); every
// input-check text in the order of the checks, raised to the caller as the run time's error; the worked cases;
// an empty run; the integer range test.

#include "platform/mx/mx.h"
#include "platform/testsupport/AlgorithmLibrary.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace MetaCaller12Tests {

using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                            mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
using TRange = mxArray* (*)(mxArray**, ...);
using TMlx = void (*)(int, mxArray**, int, mxArray**);

// The order is that of the entry's input parameters, since Arg picks by index into this list. The
// names also form the keys of the reference data, as in "mixed_CPRange".
const char* const Names[] = {"Position", "Channel", "ReplicateOf", "Target", "SampleID", "Type",
                             "CPRange", "CP", "CPFlag", "ConcRange", "Conc", "Call"};

// The file is read on first use and kept for the whole program, so all tests share one copy.
// Lookups use at, which makes a missing entry throw and not compare against nothing.
const std::map<std::string, TnTest::TArrayRef>& Ref() {
    static const auto refs = TnTest::LoadArrayReference(TnTest::DataPath(__FILE__, "metacall_reference.txt"));
    return refs;
}

// Values go in column by column, and their count must equal the product of the dimensions because
// the copy takes its length from v. With dimensions {4, 2}, {0,20,0,0,0,30,0,0} makes row 2 equal
// to [20 30]. An empty v is skipped, so no copy is made to an array without data.
mxArray* Matrix(const std::vector<mwSize>& dims, const std::vector<double>& v) {
    mxArray* a = mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}
mxArray* FromRef(const std::string& name) {
    const auto& r = Ref().at(name);
    return Matrix(r.Dims, r.Values);
}
mxArray* Row(const std::vector<double>& v) {
    return Matrix({1, v.size()}, v);
}
// An absent array and one without data both read as an empty list, so a missing result shows up as
// a failed comparison and not as a crash.
std::vector<double> Values(const mxArray* a) {
    if (!a || !mxGetPr(a)) return {};
    return {mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a)};
}
std::vector<mwSize> Dims(const mxArray* a) {
    return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}
// mxArrayToString returns memory that the caller has to free, so the text is copied out first. The
// marker for anything that is not text keeps such a result from matching an expected empty string.
std::string Text(const mxArray* a) {
    if (!a || !mxIsChar(a)) return "(not text)";
    char* t = mxArrayToString(a);
    std::string s = t ? t : "";
    mxFree(t);
    return s;
}

// A global because the error handler is a plain function and can carry no state of its own. SetUp
// empties it, so entries from an earlier test are not mistaken for new ones.
std::vector<std::pair<std::string, int>> Reported;
void CaptureError(const char* text, int isError) {
    Reported.emplace_back(text, isError);
}

// One run's twelve inputs, by name.
struct TRun {
    // A name may map to null, which stands for an absent input; a name left out altogether makes
    // Arg throw. The struct frees nothing: the arrays belong to the context that the fixture
    // opened.
    std::map<std::string, mxArray*> In;
    mxArray* Arg(int k) const { return In.at(Names[k]); }
};

class MetaCaller12 : public ::testing::Test {
protected:
    // The library is loaded once for the suite and shared by its tests; each test only gets a
    // fresh context and error list.
    static void SetUpTestSuite() { Lib = std::make_unique<TnTest::TAlgorithmLibrary>("MetaCaller12"); }
    static void TearDownTestSuite() { Lib.reset(); }
    void SetUp() override {
        // The count is taken before the context opens and compared after it closes. Arrays that a
        // test creates or receives can therefore be left to the context, and one that outlives it
        // fails the test.
        Live = mclLiveArrayCount();
        OldHandler = mlfGetErrorHandler();
        Reported.clear();
        mlfSetErrorHandler(CaptureError);
        mlfEnterNewContext(0, 0);
    }
    void TearDown() override {
        // The context has to close before the count below is compared, otherwise the test's own
        // arrays would still be included.
        mlfRestorePreviousContext(0, 0);
        mlfSetErrorHandler(OldHandler);
        EXPECT_EQ(mclLiveArrayCount(), Live);
    }
    // MetaCall comes back as the return value, the other two outputs through pointers, either of
    // which may be null when a test has no use for it.
    static mxArray* Call(const TRun& r, mxArray** control, mxArray** errMsg) {
        return Lib->Get<TEntry>("mlfMetaCall_Interface")(control, errMsg, r.Arg(0), r.Arg(1), r.Arg(2), r.Arg(3),
                                                          r.Arg(4), r.Arg(5), r.Arg(6), r.Arg(7), r.Arg(8), r.Arg(9),
                                                          r.Arg(10), r.Arg(11));
    }
    // Gives the message of the run-time error that the call raises, for comparison with the
    // expected text.
    static std::string Raised(const TRun& r) {
        return TnTest::MessageOf<Mx::ERunTime>([&] { Call(r, nullptr, nullptr); });
    }
    static TRun FromReference(const std::string& run) {
        TRun r;
        for (const char* n : Names)
            r.In[n] = FromRef(run + "_" + n);
        return r;
    }
    // A valid run of four curves: an unknown, a positive and a negative control, an internal control.
    static TRun Valid() {
        // The base that the check tests spoil one input at a time. Curves 1 and 4 share position
        // 1, which leaves three distinct positions, so 3 is the largest replicate label allowed.
        TRun r;
        r.In["Position"] = Row({1, 2, 3, 1});
        r.In["Channel"] = Row({1, 1, 1, 2});
        r.In["ReplicateOf"] = Row({-1, -1, -1, -1});
        r.In["Target"] = Row({1, 1, 1, 1});
        r.In["SampleID"] = Row({1, 1, 1, 1});
        r.In["Type"] = Row({1, 2, 3, 4});
        // Only curve 2, the positive control, gets limits: row 2 is [20 30] and its crossing point
        // of 25 passes. The other rows are [0 0] and mean no limit. The expected meta calls are 1,
        // 3, 3, 3.
        r.In["CPRange"] = Matrix({4, 2}, {0, 20, 0, 0, 0, 30, 0, 0});
        r.In["CP"] = Row({24, 25, 0, 26});
        r.In["CPFlag"] = Row({0, 0, 0, 0});
        r.In["ConcRange"] = Matrix({4, 2}, {0, 0, 0, 0, 0, 0, 0, 0});
        r.In["Conc"] = Row({1, 1, 0, 1});
        r.In["Call"] = Row({1, 1, -1, 1});
        return r;
    }
    static inline std::unique_ptr<TnTest::TAlgorithmLibrary> Lib;
    long Live = 0;
    mlfErrorHandlerFcn OldHandler = nullptr;
};

TEST(MetaCaller12Library, StartsStopsAndExportsItsEntries) {
    // The second argument holds back the start, so the entries can be looked up and tried while
    // the library is still stopped.
    TnTest::TAlgorithmLibrary lib("MetaCaller12", false);
    for (const char* name : {"MetaCaller12Initialize", "MetaCaller12Terminate", "TnFileVersion",
                             "mlfMetaCall_Interface", "mlxMetaCall_Interface", "mlfIsIntInRange", "mlxIsIntInRange"})
        EXPECT_TRUE(lib.Has(name)) << name;
    mxArray* one = mlfScalar(1);
    // The typed null closes the variable argument list; a bare nullptr would not be passed as the
    // mxArray pointer that the entry reads.
    EXPECT_THROW(lib.Get<TRange>("mlfIsIntInRange")(nullptr, one, static_cast<mxArray*>(nullptr)), Mx::ERunTime);
    lib.Start();
    // Starting makes the routines known by name, and stopping has to take them away again, which
    // the lookup after Stop confirms.
    EXPECT_NE(mclFindRoutine("IsIntInRange"), nullptr);
    mxArray* answer = lib.Get<TRange>("mlfIsIntInRange")(nullptr, one, static_cast<mxArray*>(nullptr));
    EXPECT_EQ(Values(answer), std::vector<double>{1});
    mxDestroyArray(answer);
    lib.Stop();
    EXPECT_EQ(mclFindRoutine("MetaCall_Interface"), nullptr);
    // This test has no fixture and so no context to clean up; what it creates or receives it must
    // destroy by hand.
    mxDestroyArray(one);
}

TEST_F(MetaCaller12, FevalEntriesRefuseMoreThanTheDeclaredCounts) {
    // All 13 slots point to the same scalar. That is enough, since these calls are about counts:
    // 12 inputs and 3 outputs are declared, so 13 and 4 are each one too many.
    std::vector<mxArray*> in(13, mlfScalar(1));
    std::vector<mxArray*> out(4, nullptr);
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { Lib->Get<TMlx>("mlxMetaCall_Interface")(4, out.data(), 12, in.data()); }),
              "Run-time Error: File: MetaCall_Interface Line: 173 Column: 1 The function \"MetaCall_Interface\" was "
              "called with more than the declared number of outputs (3).");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { Lib->Get<TMlx>("mlxMetaCall_Interface")(1, out.data(), 13, in.data()); }),
              "Run-time Error: File: MetaCall_Interface Line: 173 Column: 1 The function \"MetaCall_Interface\" was "
              "called with more than the declared number of inputs (12).");
    EXPECT_EQ(TnTest::MessageOf<Mx::ERunTime>([&] { Lib->Get<TMlx>("mlxIsIntInRange")(3, out.data(), 1, in.data()); }),
              "Run-time Error: File: IsIntInRange Line: 1 Column: 1 The function \"IsIntInRange\" was called with "
              "more than the declared number of outputs (2).");
    // Any number of inputs reaches the routine, which reports a wrong count itself.
    Lib->Get<TMlx>("mlxIsIntInRange")(2, out.data(), 3, in.data());
    // The count error strikes before the first input is examined, so the answer is still the
    // initial 0, although the number 1 itself would have given 1.
    EXPECT_EQ(Values(out[0]), std::vector<double>{0});
    EXPECT_EQ(Text(out[1]), "Error: wrong number of input items.");
}

TEST_F(MetaCaller12, RunsAgreeWithOctave) {
    // Results are compared exactly, without a tolerance, because both outputs hold small
    // whole-number codes.
    for (const std::string run : {"mixed", "nocontrols", "internal", "everyone", "overwrite", "zeros"}) {
        SCOPED_TRACE(run);
        const TRun r = FromReference(run);
        mxArray* control = nullptr;
        mxArray* err = nullptr;
        mxArray* meta = Call(r, &control, &err);
        EXPECT_EQ(Values(meta), Ref().at(run + "_MetaCall").Values);
        EXPECT_EQ(Values(control), Ref().at(run + "_Control").Values);
        EXPECT_EQ(Dims(meta), Ref().at(run + "_MetaCall").Dims);
        EXPECT_EQ(Text(err), "");
        // Invariants: an unknown sample is invalid exactly when its control failed.
        const std::vector<double> type = Values(r.Arg(5)), m = Values(meta), c = Values(control);
        // The bounds are those of the code numbering: meta calls from -1 (negative) to 5
        // (ignored), control states from 3 (success) to 6 (none).
        for (std::size_t k = 0; k < m.size(); ++k) {
            EXPECT_TRUE(m[k] >= -1 && m[k] <= 5) << k;
            EXPECT_TRUE(c[k] >= 3 && c[k] <= 6) << k;
            if (type[k] == 1) {
                EXPECT_EQ(m[k] == 2, c[k] == 4) << k;
            }
        }
    }
}

TEST_F(MetaCaller12, CrossingPointTestAgreesWithOctave) {
    // One positive control per case, each of its own target and sample: it passes exactly when its crossing
    // point is in range.
    const auto& t = Ref().at("cprange_cases");
    // The reference is a table with one case per row, stored by columns: crossing point, flag,
    // lower limit, upper limit. Row k thus has its flag at n + k and its limits at 2n + k and 3n +
    // k.
    const std::size_t n = t.Dims[0];
    std::vector<double> pos, rep, tgt, type, range, cp, flag, conc, call;
    for (std::size_t k = 0; k < n; ++k) {
        // Separate targets and samples keep one failing control from failing another. Call 1 and
        // concentration 0 without limits satisfy the remaining tests, so the crossing point alone
        // decides.
        pos.push_back(static_cast<double>(k + 1));
        rep.push_back(-1);
        tgt.push_back(static_cast<double>(k + 1));
        type.push_back(2);
        cp.push_back(t.Values[k]);
        flag.push_back(t.Values[n + k]);
        conc.push_back(0);
        call.push_back(1);
    }
    std::vector<double> lo(t.Values.begin() + static_cast<std::ptrdiff_t>(2 * n),
                           t.Values.begin() + static_cast<std::ptrdiff_t>(3 * n));
    std::vector<double> hi(t.Values.begin() + static_cast<std::ptrdiff_t>(3 * n), t.Values.end());
    // [-Inf Inf] is given as [0 0], which the entry turns into no limit.
    for (std::size_t k = 0; k < n; ++k)
        if (std::isinf(lo[k])) lo[k] = hi[k] = 0;
    // All lower limits followed by all upper limits is the column order of the n x 2 matrix built
    // from this list.
    range = lo;
    range.insert(range.end(), hi.begin(), hi.end());
    TRun r;
    r.In = {{"Position", Row(pos)}, {"Channel", Row(pos)}, {"ReplicateOf", Row(rep)}, {"Target", Row(tgt)},
            {"SampleID", Row(tgt)}, {"Type", Row(type)}, {"CPRange", Matrix({n, 2}, range)}, {"CP", Row(cp)},
            {"CPFlag", Row(flag)}, {"ConcRange", Matrix({n, 2}, std::vector<double>(2 * n, 0.0))},
            {"Conc", Row(conc)}, {"Call", Row(call)}};
    const std::vector<double> meta = Values(Call(r, nullptr, nullptr));
    // The reference answer is 1 or not, while the library reports a control as 3 (passed) or 4
    // (failed).
    const auto& answer = Ref().at("cprange_answer").Values;
    for (std::size_t k = 0; k < n; ++k)
        EXPECT_EQ(meta[k], answer[k] == 1 ? 3.0 : 4.0) << "case " << k;
}

TEST_F(MetaCaller12, EveryCheckTextInOrderReachesTheCaller) {
    struct TCase {
        std::function<void(TRun&)> Spoil;
        const char* Text;
    };
    // The cases follow the order of the checks in the routine. The CPRange case of 2 x 4 has the
    // right number of elements and fails on shape alone. Replicate labels 4 and -2 lie just
    // outside the limits of -1 and 3, and 0 lies inside them but is refused separately. Labels 2,
    // -1, -1, -1 clash because curves 1 and 4 share a position.
    const std::vector<TCase> cases = {
        {[](TRun& r) { r.In["Position"] = Matrix({2, 3}, {1, 2, 3, 4, 5, 6}); }, "Position must be vector"},
        {[](TRun& r) { r.In["Channel"] = Row({1, 1, 1}); }, "Different number of Channel and Position labels."},
        {[](TRun& r) { r.In["Target"] = Row({1, 1}); }, "Different number of Target and Position labels."},
        {[](TRun& r) { r.In["SampleID"] = Row({1, 1, 1, 1, 1}); }, "Different number of SampleID and Position labels."},
        {[](TRun& r) { r.In["Type"] = Row({1, 2, 3}); }, "Different number of Type and Position labels."},
        {[](TRun& r) { r.In["Type"] = Row({1, 2, 6, 4}); }, "Invalid Type value"},
        {[](TRun& r) { r.In["Type"] = Row({1, 2.5, 3, 4}); }, "Invalid Type value"},
        {[](TRun& r) { r.In["CPRange"] = Matrix({2, 4}, std::vector<double>(8, 0.0)); }, "Incorrect size/shape of CPRange"},
        {[](TRun& r) { r.In["CPRange"] = Matrix({4, 2}, {0, 35, 0, 0, 0, 20, 0, 0}); },
         "Upper limit of CPRange greater than lower limit"},
        {[](TRun& r) { r.In["CPRange"] = Matrix({4, 2}, {0, -1, 0, 0, 0, 40, 0, 0}); },
         "Negative CPRange limits not allowed"},
        {[](TRun& r) { r.In["CP"] = Row({24, 25, 0}); }, "Different number of CP values and Positions."},
        {[](TRun& r) { r.In["CP"] = Row({24, -25, 0, 1}); }, "Negative CP not allowed"},
        {[](TRun& r) { r.In["CPFlag"] = Row({0, 0}); }, "Different number of CPFlag values and Positions."},
        {[](TRun& r) { r.In["CPFlag"] = Row({0, 3, 0, 0}); }, "Invalid CPFlag value"},
        {[](TRun& r) { r.In["ConcRange"] = Matrix({4, 1}, std::vector<double>(4, 0.0)); }, "Incorrect size/shape of ConcRange"},
        {[](TRun& r) { r.In["ConcRange"] = Matrix({4, 2}, {0, 35, 0, 0, 0, 20, 0, 0}); },
         "Upper limit of ConcRange greater than lower limit"},
        {[](TRun& r) { r.In["ConcRange"] = Matrix({4, 2}, {-1, 0, 0, 0, 40, 0, 0, 0}); },
         "Negative ConcRange limits not allowed"},
        {[](TRun& r) { r.In["Conc"] = Row({1}); }, "Different number of Concentration values and Positions."},
        {[](TRun& r) { r.In["Conc"] = Row({1, -1, 0, 1}); }, "Negative Concentration not allowed"},
        {[](TRun& r) { r.In["Call"] = Row({1, 1, -1}); }, "Different number of Call values and Positions."},
        {[](TRun& r) { r.In["Call"] = Row({1, 2, -1, 1}); }, "Invalid Call value"},
        {[](TRun& r) { r.In["ReplicateOf"] = Row({-1, -1}); }, "Different number of ReplicateOf and Position labels."},
        {[](TRun& r) { r.In["ReplicateOf"] = Row({-1, 0, -1, -1}); }, "Invalid replicate label"},
        {[](TRun& r) { r.In["ReplicateOf"] = Row({-1, 4, -1, -1}); }, "Invalid replicate label"},
        {[](TRun& r) { r.In["ReplicateOf"] = Row({-1, -2, -1, -1}); }, "Invalid replicate label"},
        {[](TRun& r) { r.In["ReplicateOf"] = Row({2, -1, -1, -1}); },
         "All curves in a Sample Position must be replicates of the same Sample"},
        {[](TRun& r) { r.In["ReplicateOf"] = Row({2, 3, -1, 2}); }, "Samples may not be Replicates of Replicates"},
        // Two faults: the earlier check speaks.
        {[](TRun& r) {
             // Call 2 and crossing point -25 are both invalid. CP is checked first, so its text is
             // expected even though Call is spoiled first here.
             r.In["Call"] = Row({1, 2, -1, 1});
             r.In["CP"] = Row({24, -25, 0, 1});
         },
         "Negative CP not allowed"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Each case starts from a new valid run, so the damage done by one case does not carry
        // over into the next.
        TRun r = Valid();
        c.Spoil(r);
        // Clearing right before the call ensures that the last reported entry belongs to this
        // case.
        Reported.clear();
        EXPECT_EQ(Raised(r), c.Text);
        // The text reaches the caller's error handler as it stands: no number, no prefix.
        ASSERT_FALSE(Reported.empty());
        EXPECT_EQ(Reported.back().first, c.Text);
        EXPECT_EQ(Reported.back().second, 1);
    }
    // An absent input is the run time's undefined-variable error at its first use.
    TRun r = Valid();
    // The key stays in the map with a null value, so the null reaches the library. The error must
    // name the input, which is why only the part "CP" is looked for.
    r.In["CP"] = nullptr;
    EXPECT_NE(Raised(r).find("CP"), std::string::npos);
    // The valid run passes.
    EXPECT_EQ(Values(Call(Valid(), nullptr, nullptr)), (std::vector<double>{1, 3, 3, 3}));
}

TEST_F(MetaCaller12, WorkedCasesOfThePositiveControlAndAnEmptyRun) {
    // With limits [20 30] and concentration 10 inside [5 20], only the call and crossing point
    // vary: 25 passes, 31 lies above the limit, and a call of 0 fails although 25 is in range.
    struct TCase {
        double Call, CP;
        double Expected;
    } cases[] = {{1, 25, 3}, {1, 31, 4}, {0, 25, 4}};
    for (const TCase& c : cases) {
        TRun r;
        r.In = {{"Position", Row({1})},        {"Channel", Row({1})},   {"ReplicateOf", Row({-1})},
                {"Target", Row({1})},          {"SampleID", Row({1})},  {"Type", Row({2})},
                {"CPRange", Row({20, 30})},    {"CP", Row({c.CP})},     {"CPFlag", Row({0})},
                {"ConcRange", Row({5, 20})},   {"Conc", Row({10})},     {"Call", Row({c.Call})}};
        // A control counts among its own related controls, so its control state follows its
        // verdict even when it is alone in the run.
        mxArray* control = nullptr;
        EXPECT_EQ(Values(Call(r, &control, nullptr)), std::vector<double>{c.Expected});
        EXPECT_EQ(Values(control), std::vector<double>{c.Expected == 3 ? 3.0 : 4.0});
    }
    // A failed positive control of target 2 invalidates the unknowns of target 2 only and fails its peers.
    TRun r;
    // Curve 1 fails with 31 above 30. Curve 2, an unknown of the same target, becomes invalid, and
    // curve 4, a negative control of the same target and sample, fails with it. Curve 3 has
    // another target and no control that applies, so it keeps its call of -1 with state 6. Curve 5
    // belongs to sample 2 and is not reached by the failure.
    r.In = {{"Position", Row({1, 2, 3, 4, 5})},
            {"Channel", Row({1, 1, 1, 1, 1})},
            {"ReplicateOf", Row({-1, -1, -1, -1, -1})},
            {"Target", Row({2, 2, 1, 2, 2})},
            {"SampleID", Row({1, 1, 1, 1, 2})},
            {"Type", Row({2, 1, 1, 3, 5})},
            {"CPRange", Matrix({5, 2}, {20, 0, 0, 0, 0, 30, 0, 0, 0, 0})},
            {"CP", Row({31, 22, 23, 0, 25})},
            {"CPFlag", Row({0, 0, 0, 0, 0})},
            {"ConcRange", Matrix({5, 2}, std::vector<double>(10, 0.0))},
            {"Conc", Row({0, 0, 0, 0, 0})},
            {"Call", Row({1, 1, -1, -1, 1})}};
    mxArray* control = nullptr;
    EXPECT_EQ(Values(Call(r, &control, nullptr)), (std::vector<double>{4, 2, -1, 4, 3}));
    EXPECT_EQ(Values(control), (std::vector<double>{4, 4, 6, 4, 3}));
    // C = 0.
    TRun empty;
    for (const char* n : Names)
        empty.In[n] = mclCreateEmptyArray();
    // The two ranges need 0 rows but still 2 columns, because the shape is checked even when there
    // are no curves.
    empty.In["CPRange"] = Matrix({0, 2}, {});
    empty.In["ConcRange"] = Matrix({0, 2}, {});
    mxArray* ctl = nullptr;
    mxArray* err = nullptr;
    // With no curves the check loops have nothing to refuse, so the run must succeed with empty
    // results and not raise.
    mxArray* meta = Call(empty, &ctl, &err);
    EXPECT_EQ(mxGetNumberOfElements(meta), 0u);
    EXPECT_EQ(mxGetNumberOfElements(ctl), 0u);
    EXPECT_EQ(Text(err), "");
}

TEST_F(MetaCaller12, IntegerRangeTest) {
    const auto f = Lib->Get<TRange>("mlfIsIntInRange");
    mxArray* nul = nullptr;
    struct TCase {
        std::vector<mxArray*> In;
        std::vector<double> Answer;
        const char* Err;
    };
    const double inf = mxGetInf(), nan = mxGetNaN();
    // Where a range is refused, the expected answer is the whole-number result alone: 7.5 gives 0
    // and 7 gives 1, though neither was compared with any limits. A range may be a row or a
    // column. An empty array gives an empty answer without an error.
    const std::vector<TCase> cases = {
        {{mlfScalar(2.5)}, {0}, ""},
        {{Row({1, 2, 3}), Row({0, 2})}, {1, 1, 0}, ""},
        {{Row({-1, 0, 2}), Row({-1, 2})}, {1, 1, 1}, ""},
        {{Row({nan, inf})}, {0, 1}, ""},
        {{Row({inf}), Row({0, 5})}, {0}, ""},
        {{mxCreateString("ab")}, {0}, ""},
        {{Row({1, 7}), Matrix({2, 1}, {0, 5})}, {1, 0}, ""},
        {{Row({1, 7}), Row({5, 0})}, {1, 1}, "Error: invalid range."},
        {{Row({1, 7}), Row({0, 5, 9})}, {1, 1}, "Error: invalid range."},
        {{Row({1, 7.5}), mxCreateString("ab")}, {1, 0}, "Error: invalid range."},
        {{}, {0}, "Error: wrong number of input items."},
        {{mlfScalar(1), Row({0, 1}), mlfScalar(1)}, {0}, "Error: wrong number of input items."},
        {{Matrix({0, 0}, {})}, {}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Err);
        mxArray* err = nullptr;
        std::vector<mxArray*> in = c.In;
        // The longest case has three inputs, so padding to four leaves at least one null to end
        // the list. The case without inputs starts with a null and is read as an empty list.
        in.resize(4, nul);
        mxArray* a = f(&err, in[0], in[1], in[2], in[3]);
        EXPECT_EQ(Values(a), c.Answer);
        EXPECT_EQ(Text(err), c.Err);
    }
}

// Random runs of the Octave transcription: every role, targets and sample identities 0 to 2, ranges with and
// without limits, every flag and call, curves sharing positions.
TEST_F(MetaCaller12, RandomRunsAgreeWithOctave) {
    // The number of runs comes from the reference data, so runs can be added there without a
    // change here. The assertion below stops the test from passing on zero runs.
    const auto count = static_cast<int>(Ref().at("random_count").Values.at(0));
    ASSERT_GT(count, 0);
    std::size_t curves = 0, invalid = 0, passed = 0;
    for (int q = 1; q <= count; ++q) {
        const std::string run = "random" + std::to_string(q);
        SCOPED_TRACE(run);
        const TRun r = FromReference(run);
        mxArray* control = nullptr;
        mxArray* err = nullptr;
        mxArray* meta = Call(r, &control, &err);
        EXPECT_EQ(Values(meta), Ref().at(run + "_MetaCall").Values);
        EXPECT_EQ(Values(control), Ref().at(run + "_Control").Values);
        EXPECT_EQ(Dims(meta), Ref().at(run + "_MetaCall").Dims);
        EXPECT_EQ(Dims(control), Ref().at(run + "_Control").Dims);
        EXPECT_EQ(Text(err), "");
        // Code 2 occurs only for unknown samples and code 3 only for controls, so the two counters
        // tell the roles apart without looking at the types.
        for (double v : Values(meta)) {
            ++curves;
            invalid += v == 2;
            passed += v == 3;
        }
    }
    // The runs reach both outcomes of the controls and of the unknown samples.
    EXPECT_GT(invalid, 0u);
    EXPECT_GT(passed, 0u);
    // Some curves must end in another way as well, such as a failed control, an ignored curve or
    // an unknown that keeps its call.
    EXPECT_GT(curves, invalid + passed);
}

} // namespace MetaCaller12Tests
